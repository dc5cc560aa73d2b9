// player/windows/about_dialog.cpp
//
// The player's About box (see about_dialog.h).
#include "player/windows/about_dialog.h"

#include "player/engine/show_player.h"

#include <iterator>

namespace {

const char kWebSite[] = "https://glimmora.example/player";
const char kMail[] = "player@glimmora.example";

const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const DLGITEMTEMPLATE kAboutItems[] = {
    { "Edit", "", kAboutShowTextId, WS_VISIBLE | ES_MULTILINE | ES_CENTER | ES_READONLY,
        WS_EX_STATICEDGE, 7, 7, 276, 44 },
    { "Static", "", 0xFFFF, WS_VISIBLE | SS_ETCHEDHORZ, 0, 7, 57, 276, 1 },
    { "Static", "Glimmora Slideshow Player 1.9.4", 0xFFFF, WS_VISIBLE, 0, 40, 64, 240, 8 },
    { "Edit", "", kAboutBuildLineId, WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 0, 40, 75, 240,
        10 },
    { "Static", "Copyright the Glimmora authors", 0xFFFF, WS_VISIBLE, 0, 40, 87, 240, 8 },
    { "Static", "This software is based in part on the work of the Independent JPEG Group.", 0xFFFF,
        WS_VISIBLE, 0, 40, 98, 240, 8 },
    { "Static", "Web site:", 0xFFFF, WS_VISIBLE, 0, 40, 110, 40, 8 },
    { "Static", kWebSite, 1037, WS_VISIBLE, 0, 82, 110, 200, 8 },
    { "Static", "Email:", 0xFFFF, WS_VISIBLE, 0, 40, 121, 40, 8 },
    { "Static", kMail, 1038, WS_VISIBLE, 0, 82, 121, 200, 8 },
    { "Static", "", 0xFFFF, WS_VISIBLE | SS_ETCHEDHORZ, 0, 7, 134, 276, 1 },
    { "Button", "OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 233, 141, 50, 14 },
};

const DLGTEMPLATE kAboutDialog
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, "About", 8,
          "Sans", 0, 0, 290, 162, kAboutItems, static_cast<WORD>(std::size(kAboutItems)) };

} // namespace

CString FormatShowInfo(const ShowSettings& settings)
{
    return ShowTitleText(settings) + "\r\n" + ShowCreationText(settings);
}

CString AboutShowText(const ShowSettings* settings)
{
    if (!settings)
        return CString("\r\nThis application plays slideshows created by Glimmora\r\n") + kWebSite;
    CString version;
    version.Format("%u.%u", static_cast<unsigned>(settings->ver >> 16),
        static_cast<unsigned>(settings->ver & 0xFFFFu));
    return "\r\n" + FormatShowInfo(*settings) + "\r\nProduced by Glimmora " + version;
}

INT_PTR CAboutDlg::DoModal(HWND owner)
{
    return DialogBoxIndirectParam(
        nullptr, &kAboutDialog, owner, &CAboutDlg::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CAboutDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* self = reinterpret_cast<const CAboutDlg*>(lParam);
        SetDlgItemText(dialog, kAboutShowTextId, AboutShowText(self ? self->m_settings : nullptr));
        // The compiler's date is "Mmm dd yyyy", the day padded with a blank.
        SetDlgItemText(dialog, kAboutBuildLineId, "Build date: " __DATE__);
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE; // the focus is set
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}
