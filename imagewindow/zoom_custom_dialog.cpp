// imagewindow/zoom_custom_dialog.cpp
//
// The "Zoom Custom" dialog: its template, the up-down control joined to the edit, and the
// range check that keeps it open on a value outside 1..6000.
#include "imagewindow/zoom_custom_dialog.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"

#include <iterator>

namespace {

// Asks for a zoom percentage in a small modal dialog built from an in-memory template. The number
// passes through m_percent, into the edit on opening and back on OK, and the caller gets it as the
// return value.
constexpr int kMinPercent = 1;
constexpr int kMaxPercent = 6000;

// The order matters: UDS_AUTOBUDDY joins the up-down control to the control just before it, so the
// edit must directly precede it.
const DLGITEMTEMPLATE kItems[] = {
    { "Static", "&Zoom to:", 0xFFFF, WS_VISIBLE, 0, 7, 9, 40, 8 },
    { "Edit", "", IDC_ZOOM_PERCENT, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 50, 7, 40,
        12 },
    { UPDOWN_CLASS, "", IDC_ZOOM_SPIN,
        WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0, 90, 7, 10,
        12 },
    { "Static", "%", 0xFFFF, WS_VISIBLE, 0, 94, 9, 10, 8 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 112, 6, 50, 14 },
    { "Button", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 112, 23, 50, 14 },
};

const DLGTEMPLATE kTemplate = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
    "Zoom Custom", 8, "MS Shell Dlg", 0, 0, 170, 44, kItems, static_cast<WORD>(std::size(kItems)) };

class CZoomCustomDlg : public CDialog {
public:
    CZoomCustomDlg(CWnd* parent, int percent)
        : m_percent(percent)
    {
        InitModalIndirect(&kTemplate, parent);
    }
    // Without a range of its own an up-down control runs between 100 and 0, with the up arrow
    // counting down.
    BOOL OnInitDialog() override
    {
        ::SendDlgItemMessage(m_hWnd, IDC_ZOOM_SPIN, UDM_SETRANGE32, kMinPercent, kMaxPercent);
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_ZOOM_PERCENT, m_percent);
        // The check must directly follow the transfer of the same box, since a failure returns the
        // focus to the control last exchanged.
        DDV_MinMaxInt(pDX, m_percent, kMinPercent, kMaxPercent);
    }
    int m_percent;
};

} // namespace

int ZoomCustomDialog(CWnd* parent, int initialPercent)
{
    CZoomCustomDlg dialog(parent, initialPercent);
    // 0 lies below kMinPercent, so the caller can tell a cancelled dialog from an accepted value.
    return dialog.DoModal() == IDOK ? dialog.m_percent : 0;
}
