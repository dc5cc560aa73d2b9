// platform/afx/command_line_info.cpp
//
// The framework's command-line record and the splitting of a command line into elements.
#include "platform/afx/command_line_info.h"

#include "platform/win32/kernel/kernel.h"

#include <cstring>

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast)
{
    (void)bLast;
    if (!pszParam)
        return;
    if (bFlag) {
        CString word(pszParam);
        word.MakeLower();
        if (word == "embedding" || word == "automation") {
            m_bShowSplash = FALSE;
            (word == "embedding" ? m_bRunEmbedded : m_bRunAutomated) = TRUE;
            m_nShellCommand = FileNothing;
        } else if (word == "p") {
            m_nShellCommand = FilePrint;
        }
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    }
}

// Blanks and tabs separate elements outside quotes; "..." groups; 2n backslashes before a
// quote are n backslashes and the quote is a delimiter, 2n+1 give n and a literal quote;
// other backslashes are literal. The host joins its argv this way, so the split is exact.
void AfxSplitCommandLine(LPCTSTR lpszCommandLine, CStringArray& elements)
{
    elements.RemoveAll();
    if (!lpszCommandLine)
        return;
    const char* p = lpszCommandLine;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        CString element;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                size_t backslashes = 0;
                while (*p == '\\') {
                    ++backslashes;
                    ++p;
                }
                if (*p == '"') {
                    element += CString('\\', static_cast<int>(backslashes / 2));
                    if (backslashes % 2) {
                        element += '"';
                        ++p;
                    }
                } else if (backslashes) {
                    element += CString('\\', static_cast<int>(backslashes));
                }
                continue;
            }
            if (*p == '"') {
                quoted = !quoted;
                ++p;
                continue;
            }
            element += *p++;
        }
        elements.Add(element);
    }
}

namespace {

// '-' always marks a flag. '/' also begins every absolute path here, so it marks a flag only
// when the element names nothing that exists: "/album:x" is a flag, "/home/a.jpg" a path.
BOOL IsFlagElement(const CString& e)
{
    if (e.IsEmpty())
        return FALSE;
    if (e[0] == '-')
        return TRUE;
    return e[0] == '/' && GetFileAttributes(e) == INVALID_FILE_ATTRIBUTES;
}

} // namespace

void AfxParseCommandLine(LPCTSTR lpszCommandLine, CCommandLineInfo& info)
{
    CStringArray elements;
    AfxSplitCommandLine(lpszCommandLine, elements);
    const INT_PTR n = elements.GetSize();
    for (INT_PTR i = 1; i < n; ++i) {
        const CString& e = elements[i];
        const BOOL flag = IsFlagElement(e);
        info.ParseParam(flag ? e.GetString() + 1 : e.GetString(), flag, i == n - 1);
    }
}
