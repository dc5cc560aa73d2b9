// core/open_request.cpp
//
// COpenRequest as a record: the command-line words and the archive form. Sending, receiving
// and dispatching, which need windows and threads, are in open_request_dispatch.cpp.
//
// Paths keep their case: the file system is case-sensitive, so only the words are matched on
// a lower-cased copy.
#include "core/open_request.h"

#include "core/archive_values.h"
#include "core/path_functions.h"
#include "platform/win32/kernel/kernel.h"

#include <cstdlib>
#include <cstring>

namespace {

using glimmora::ReadWord;

// Path words of a flag element and the array each one fills, in the order they are looked for.
struct PathWord {
    const char* word;
    CStringArray COpenRequest::*paths;
};
const PathWord kPathWords[] = {
    { "explorer:", &COpenRequest::m_explorerPaths },
    { "mosaic:", &COpenRequest::m_mosaicPaths },
    { "album:", &COpenRequest::m_albumPaths },
    { "image:", &COpenRequest::m_imagePaths },
};

// Flag words, matched at the beginning of a flag element; each sets its field once.
struct FlagWord {
    const char* word;
    DWORD COpenRequest::*flag;
};
const FlagWord kFlagWords[] = {
    { "albumman", &COpenRequest::m_albumManager },
    { "search", &COpenRequest::m_search },
    { "zoom", &COpenRequest::m_magnifier },
    { "data", &COpenRequest::m_dataWindow },
    { "nologo", &COpenRequest::m_noLogo },
    { "wpc", &COpenRequest::m_wallpaperChanger },
};

BOOL BeginsWith(const CString& text, const char* word)
{
    return text.Find(word) == 0;
}

// The canonical form of a path with its double quotes removed; FALSE when it cannot be made.
BOOL LongFormWithoutQuotes(CString path, CString& out)
{
    path.Remove('"');
    return GetLongPathForm(path, out);
}

void WriteWord(CArchive& ar, DWORD value)
{
    ar << static_cast<WORD>(value);
}

} // namespace

void COpenRequest::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast)
{
    (void)bLast;
    if (!pszParam)
        return;
    const CString element(pszParam);
    CString lower(element);
    lower.MakeLower();

    if (!bFlag) {
        CString path;
        if (!LongFormWithoutQuotes(element, path))
            return;
        const DWORD attributes = GetFileAttributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            m_explorerPaths.Add(path);
        else if (IsAlbumFile(path))
            m_albumPaths.Add(path);
        else
            m_imagePaths.Add(path);
        return;
    }

    for (const PathWord& w : kPathWords) {
        const int at = lower.Find(w.word);
        if (at < 0)
            continue;
        // Lower-casing keeps byte offsets, so the path is taken from the element itself.
        CString path;
        if (LongFormWithoutQuotes(element.Mid(at + static_cast<int>(strlen(w.word))), path))
            (this->*w.paths).Add(path);
    }
    for (const FlagWord& w : kFlagWords) {
        if (!(this->*w.flag) && BeginsWith(lower, w.word))
            this->*w.flag = 1;
    }
    if (BeginsWith(lower, "edit"))
        m_imageFlags |= kImageFlagEdit;
}

void COpenRequest::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kOpenRequestVersion;
        WriteWord(ar, m_bShowSplash);
        WriteWord(ar, m_bRunEmbedded);
        WriteWord(ar, m_bRunAutomated);
        ar << m_strFileName << m_strPrinterName << m_strDriverName << m_strPortName;
        WriteWord(ar, m_albumManager);
        WriteWord(ar, m_search);
        WriteWord(ar, m_magnifier);
        WriteWord(ar, m_dataWindow);
        ar << m_imageArgument << m_imageFlags << m_argument << m_searchText;
        ar << m_wallpaperChanger << m_parking;
    } else {
        m_explorerPaths.RemoveAll();
        m_mosaicPaths.RemoveAll();
        m_albumPaths.RemoveAll();
        m_imagePaths.RemoveAll();
        DWORD version = 0;
        ar >> version; // not compared: every version has this layout
        m_bShowSplash = static_cast<BOOL>(ReadWord(ar));
        m_bRunEmbedded = static_cast<BOOL>(ReadWord(ar));
        m_bRunAutomated = static_cast<BOOL>(ReadWord(ar));
        ar >> m_strFileName >> m_strPrinterName >> m_strDriverName >> m_strPortName;
        m_albumManager = ReadWord(ar);
        m_search = ReadWord(ar);
        m_magnifier = ReadWord(ar);
        m_dataWindow = ReadWord(ar);
        ar >> m_imageArgument >> m_imageFlags >> m_argument >> m_searchText;
        ar >> m_wallpaperChanger >> m_parking;
    }
    m_explorerPaths.Serialize(ar);
    m_mosaicPaths.Serialize(ar);
    m_albumPaths.Serialize(ar);
    m_imagePaths.Serialize(ar);
}

BOOL COpenRequest::StoreToBytes(CByteArray& bytes)
{
    bytes.RemoveAll();
    const std::vector<BYTE> stored = ::StoreToBytes([&](CArchive& ar) { Serialize(ar); });
    // A request always writes its version first: nothing back means the archive failed.
    if (stored.empty())
        return FALSE;
    bytes.SetSize(static_cast<INT_PTR>(stored.size()));
    memcpy(bytes.GetData(), stored.data(), stored.size());
    return TRUE;
}

BOOL COpenRequest::LoadFromBytes(const BYTE* data, DWORD size)
{
    return ::LoadFromBytes(data, size, [&](CArchive& ar) { Serialize(ar); });
}

BOOL COpenRequest::IsMagnifierOnly() const
{
    return m_explorerPaths.IsEmpty() && m_mosaicPaths.IsEmpty() && m_albumPaths.IsEmpty()
        && m_imagePaths.IsEmpty() && !m_albumManager && !m_search && m_magnifier;
}
