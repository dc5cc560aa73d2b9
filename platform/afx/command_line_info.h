// platform/afx/command_line_info.h
//
// CCommandLineInfo: what the framework reads from a command line, and the parser hook a
// subclass overrides to read words of its own. ParseCommandLine splits a command line the way
// the host joins it (blanks separate, double quotes group, backslashes escape quotes) and hands
// every element but the first (the program) to ParseParam, a leading '-' or '/' stripped and
// reported as a flag.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"

class CCommandLineInfo : public CObject {
public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    };

    CCommandLineInfo() = default;
    ~CCommandLineInfo() override = default;

    // One element; bFlag: it began with '-' or '/', which pszParam no longer holds.
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
};

// The elements of a command line, program first.
void AfxSplitCommandLine(LPCTSTR lpszCommandLine, CStringArray& elements);

// Feeds every element after the program to info.ParseParam, the last one marked as last.
void AfxParseCommandLine(LPCTSTR lpszCommandLine, CCommandLineInfo& info);
