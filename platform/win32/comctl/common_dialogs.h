// platform/win32/comctl/common_dialogs.h
//
// The common dialogs of comdlg32: the open and save file choosers, the colour chooser and
// the font chooser, with CommDlgExtendedError. Each is a modal dialog built from a template
// of this toolkit, so tests answer it through the automation responders like any dialog.
//
// Paths are the file system's own: folders are separated by '/'. A multiple selection comes
// back as the folder, then each name, each ending in NUL, with one more NUL at the end (the
// explorer-style form; it is used with and without OFN_EXPLORER).
#pragma once

#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

// --- Control ids the dialogs use (a hook or a custom template refers to them) -------------
#define chx1 0x0410
#define chx2 0x0411
#define psh1 0x0400
#define psh2 0x0401
#define pshHelp 0x040e
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define stc5 0x0444
#define stc32 0x045f
#define lst1 0x0460
#define cmb1 0x0470
#define cmb2 0x0471
#define cmb3 0x0472
#define cmb4 0x0473
#define edt1 0x0480
#define edt2 0x0481
#define edt3 0x0482
#define grp1 0x0430
#define grp2 0x0431

// --- Extended errors ---------------------------------------------------------------------
#define CDERR_DIALOGFAILURE 0xFFFFu
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define CDERR_NOTEMPLATE 0x0003u
#define CDERR_NOHINSTANCE 0x0004u
#define CDERR_FINDRESFAILURE 0x0006u
#define CDERR_NOHOOK 0x000Bu
#define FNERR_SUBCLASSFAILURE 0x3001u
#define FNERR_INVALIDFILENAME 0x3002u
#define FNERR_BUFFERTOOSMALL 0x3003u
#define CFERR_NOFONTS 0x2001u
#define CFERR_MAXLESSTHANMIN 0x2002u

// The error of the calling thread's last common dialog that returned FALSE; 0 when the
// person cancelled (or the last one succeeded).
DWORD CommDlgExtendedError();

// --- File choosers -----------------------------------------------------------------------
#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_SHOWHELP 0x00000010u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_ENABLETEMPLATE 0x00000040u
#define OFN_ENABLETEMPLATEHANDLE 0x00000080u
#define OFN_NOVALIDATE 0x00000100u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_EXTENSIONDIFFERENT 0x00000400u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_NOTESTFILECREATE 0x00010000u
#define OFN_EXPLORER 0x00080000u
#define OFN_NODEREFERENCELINKS 0x00100000u
#define OFN_LONGNAMES 0x00200000u
#define OFN_ENABLESIZING 0x00800000u

// An explorer-style hook: the procedure of the child dialog (the custom template, or an
// empty one) that sits inside the chooser. It gets WM_INITDIALOG with the OPENFILENAME and
// the CDN_* notices as WM_NOTIFY; an answer stored in DWLP_MSGRESULT counts for CDN_FILEOK.
using LPOFNHOOKPROC = UINT_PTR (*)(HWND hdlg, UINT msg, WPARAM wParam, LPARAM lParam);

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    // With OFN_ENABLETEMPLATE, the module whose dialog resources hold lpTemplateName; with
    // OFN_ENABLETEMPLATEHANDLE, the child template itself (a const DLGTEMPLATE*).
    HINSTANCE hInstance;
    // Pairs of description and pattern list ("*.jpg;*.jpeg"), each ending in NUL, the whole
    // ending in a second NUL. A description without its pattern ends the list.
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex; // 1-based; 0 or past the end picks the first
    LPSTR lpstrFile; // in: the initial name (or path); out: the chosen path(s)
    DWORD nMaxFile; // characters of lpstrFile, its NUL included
    LPSTR lpstrFileTitle; // out, optional: the chosen name without its folder
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset; // out: where the name starts in lpstrFile
    WORD nFileExtension; // out: where the extension starts (after the dot); 0 for none
    LPCSTR lpstrDefExt; // appended, after a dot, to a typed name that has no extension
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
using OPENFILENAMEA = OPENFILENAME;
using LPOPENFILENAME = OPENFILENAME*;
using LPOPENFILENAMEA = OPENFILENAME*;

// The record of a CDN_* notice.
struct OFNOTIFY {
    NMHDR hdr;
    LPOPENFILENAME lpOFN;
    LPSTR pszFile;
};
using LPOFNOTIFY = OFNOTIFY*;

#define CDN_FIRST (0u - 601u)
#define CDN_INITDONE (CDN_FIRST - 0u)
#define CDN_SELCHANGE (CDN_FIRST - 1u)
#define CDN_FOLDERCHANGE (CDN_FIRST - 2u)
#define CDN_SHAREVIOLATION (CDN_FIRST - 3u)
#define CDN_HELP (CDN_FIRST - 4u)
#define CDN_FILEOK (CDN_FIRST - 5u)
#define CDN_TYPECHANGE (CDN_FIRST - 6u)

// Messages a hook sends to the chooser (the child dialog's parent).
#define CDM_FIRST (WM_USER + 100)
#define CDM_GETSPEC (CDM_FIRST + 0x0000) // the name typed (wParam: buffer size, lParam: buffer)
#define CDM_GETFILEPATH (CDM_FIRST + 0x0001) // the folder and that name
#define CDM_GETFOLDERPATH (CDM_FIRST + 0x0002)
#define CDM_SETCONTROLTEXT (CDM_FIRST + 0x0004) // wParam: control id, lParam: text
#define CDM_HIDECONTROL (CDM_FIRST + 0x0005) // wParam: control id
#define CDM_SETDEFEXT (CDM_FIRST + 0x0006)

// Run the chooser. TRUE with the path(s) in lpstrFile; FALSE when cancelled (error 0) or on
// bad input: CDERR_STRUCTSIZE, CDERR_INITIALIZATION (no file buffer), CDERR_NOHOOK,
// CDERR_FINDRESFAILURE / CDERR_NOTEMPLATE, FNERR_INVALIDFILENAME (an initial name longer
// than a path), FNERR_BUFFERTOOSMALL (the chosen path(s) do not fit: the first two bytes of
// lpstrFile then hold the characters needed, when it has room for them).
BOOL GetOpenFileName(LPOPENFILENAME lpofn);
BOOL GetSaveFileName(LPOPENFILENAME lpofn);
#define GetOpenFileNameA GetOpenFileName
#define GetSaveFileNameA GetSaveFileName

// The name part of a path (what follows the last '/'): how many characters it takes, its NUL
// included, copied into buf when cchSize allows; negative on bad input.
short GetFileTitle(LPCSTR lpszFile, LPSTR buf, WORD cchSize);
#define GetFileTitleA GetFileTitle

// --- Colour chooser ----------------------------------------------------------------------
#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_PREVENTFULLOPEN 0x00000004u
#define CC_SHOWHELP 0x00000008u
#define CC_ENABLEHOOK 0x00000010u
#define CC_ENABLETEMPLATE 0x00000020u
#define CC_ENABLETEMPLATEHANDLE 0x00000040u
#define CC_SOLIDCOLOR 0x00000080u
#define CC_ANYCOLOR 0x00000100u

// Ids of the colour chooser's controls.
#define COLOR_BASIC_GRID 0x02D0 // the 48 basic colours
#define COLOR_CUSTOM_GRID 0x02D1 // the 16 custom colours
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_ADD 712
#define COLOR_MIX 719

using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLOR {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors; // 16 colours, read and written back
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
};
using CHOOSECOLORA = CHOOSECOLOR;
using LPCHOOSECOLOR = CHOOSECOLOR*;

// TRUE with rgbResult; FALSE when cancelled, or CDERR_STRUCTSIZE, CDERR_INITIALIZATION (no
// custom colours), CDERR_NOHOOK. The hook gets WM_INITDIALOG with the CHOOSECOLOR and then
// the dialog's messages first; a non-zero answer means it handled them.
BOOL ChooseColor(LPCHOOSECOLOR lpcc);
#define ChooseColorA ChooseColor

// --- Font chooser ------------------------------------------------------------------------
#define CF_SCREENFONTS 0x00000001u
#define CF_PRINTERFONTS 0x00000002u
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004u
#define CF_ENABLEHOOK 0x00000008u
#define CF_ENABLETEMPLATE 0x00000010u
#define CF_ENABLETEMPLATEHANDLE 0x00000020u
#define CF_INITTOLOGFONTSTRUCT 0x00000040u
#define CF_USESTYLE 0x00000080u
#define CF_EFFECTS 0x00000100u
#define CF_APPLY 0x00000200u
#define CF_ANSIONLY 0x00000400u
#define CF_SCRIPTSONLY CF_ANSIONLY
#define CF_NOVECTORFONTS 0x00000800u
#define CF_NOSIMULATIONS 0x00001000u
#define CF_LIMITSIZE 0x00002000u
#define CF_FIXEDPITCHONLY 0x00004000u
#define CF_WYSIWYG 0x00008000u
#define CF_FORCEFONTEXIST 0x00010000u
#define CF_SCALABLEONLY 0x00020000u
#define CF_TTONLY 0x00040000u
#define CF_NOFACESEL 0x00080000u
#define CF_NOSTYLESEL 0x00100000u
#define CF_NOSIZESEL 0x00200000u

#define SCREEN_FONTTYPE 0x2000
#define REGULAR_FONTTYPE 0x0400
#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200

using LPCFHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSEFONT {
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LPLOGFONT lpLogFont; // in with CF_INITTOLOGFONTSTRUCT; out always
    INT iPointSize; // out: tenths of a point
    DWORD Flags;
    COLORREF rgbColors; // with CF_EFFECTS
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook;
    LPCSTR lpTemplateName;
    HINSTANCE hInstance;
    LPSTR lpszStyle;
    WORD nFontType;
    WORD ___MISSING_ALIGNMENT__;
    INT nSizeMin; // with CF_LIMITSIZE
    INT nSizeMax;
};
using CHOOSEFONTA = CHOOSEFONT;
using LPCHOOSEFONT = CHOOSEFONT*;

// TRUE with *lpLogFont, iPointSize and (with CF_EFFECTS) rgbColors; FALSE when cancelled, or
// CDERR_STRUCTSIZE, CDERR_INITIALIZATION (no LOGFONT), CDERR_NOHOOK, CFERR_MAXLESSTHANMIN.
// The hook gets WM_INITDIALOG with the CHOOSEFONT and then the dialog's messages first.
BOOL ChooseFont(LPCHOOSEFONT lpcf);
#define ChooseFontA ChooseFont
