// core/dialogs/small_dialogs.cpp
//
// The shared small dialogs. Each takes its template from the library's dialog table and
// changes nothing but its own members; the caller reads them after OK.
#include "core/dialogs/small_dialogs.h"

#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "resources/corvan/dialog_table.h"

#include "platform/win32/comctl/comctl.h"

#include <strings.h>

namespace {

// The limit is inclusive: a strict name of 31 characters passes and one of 32 is refused.
constexpr int kStrictNameMax = 31;

// Letters A-Z and a-z, digits, blanks and underscores only.
bool IsPlainName(const CString& name)
{
    // Stops at the first character outside the set. An empty name has none and passes, and a byte
    // above 127, such as an accented letter, is refused.
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
            || (c >= '0' && c <= '9') || c == ' ' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

// Shows the message with a stop icon and fails the exchange on the control.
[[noreturn]] void FailWith(CDataExchange* pDX, const CString& text)
{
    // The message has to come first, because Fail leaves by an exception and nothing after it
    // runs. The exception also keeps the dialog open, so the user can correct the text.
    AppMessageBox(pDX->m_pDlgWnd->GetSafeHwnd(), text, MB_OK | MB_ICONSTOP);
    pDX->Fail();
}

} // namespace

// ---- CRenameFileDlg ---------------------------------------------------------------------------

CRenameFileDlg::CRenameFileDlg(CWnd* parent)
{
    InitModalIndirect(FindCorvanDialog(IDD_RENAME_FILE), parent);
    m_nIDHelp = 3100;
}

void CRenameFileDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_NAME_EDIT, m_fileName);
}

BOOL CRenameFileDlg::OnInitDialog()
{
    // The base call runs the data exchange that puts m_fileName into the edit. Selecting before it
    // would select nothing, since the text would not be there yet.
    CDialog::OnInitDialog();
    HWND edit = ::GetDlgItem(m_hWnd, IDC_NAME_EDIT);
    ::SetFocus(edit);
    ::SendMessage(edit, EM_SETSEL, 0, -1);
    ::SendMessage(edit, EM_SCROLLCARET, 0, 0);
    return FALSE; // the focus is set
}

// ---- CEnterNameDlg ----------------------------------------------------------------------------

CEnterNameDlg::CEnterNameDlg(
    CWnd* parent, LPCSTR caption, const CStringArray* usedNames, DWORD helpContext, BOOL strict)
    : m_caption(caption ? caption : "")
    , m_helpContext(helpContext)
    , m_usedNames(usedNames)
    , m_strict(strict)
{
    InitModalIndirect(FindCorvanDialog(IDD_ENTER_NAME), parent);
    m_nIDHelp = helpContext;
}

BOOL CEnterNameDlg::OnInitDialog()
{
    SetWindowText(m_caption);
    HFONT gui = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Walks the direct children and gives them the stock interface font. No redraw is asked for,
    // as the dialog is still being set up, and a stock font must not be deleted afterwards.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(gui), FALSE);
    return CDialog::OnInitDialog();
}

void CEnterNameDlg::DoDataExchange(CDataExchange* pDX)
{
    // On OK the member takes the typed text before the checks below, so m_name may hold a refused
    // name while the dialog stays open.
    DDX_Text(pDX, IDC_NAME_EDIT, m_name);
    if (!pDX->m_bSaveAndValidate)
        return;
    // Length is tested before characters, so a name that breaks both rules gets the message about
    // length.
    if (m_strict) {
        if (m_name.GetLength() > kStrictNameMax)
            FailWith(pDX, LoadResString(59888));
        if (!IsPlainName(m_name))
            FailWith(pDX, LoadResString(59889));
    }
    // This check applies with or without strict; a null list skips it. Case is ignored: with
    // "Draft" in the list, "draft" is refused, and the message quotes the name as typed.
    if (m_usedNames) {
        for (INT_PTR i = 0; i < m_usedNames->GetSize(); ++i) {
            if (strcasecmp(m_usedNames->GetAt(i), m_name) == 0) {
                const char* inserts[] = { m_name };
                FailWith(pDX, FormatMessageText(LoadResString(59698), inserts, 1));
            }
        }
    }
}

// ---- CSearchCriteriaPage ----------------------------------------------------------------------

LRESULT CSearchCriteriaPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The system sends WM_ENABLE when the page itself is enabled or disabled. Disabling records
    // the state of the direct children before greying them, so a child that was grey already comes
    // back grey. A child with no record, such as one added in the meantime, is left alone on
    // enabling.
    if (message == WM_ENABLE) {
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            if (!wParam) {
                m_childStates[child] = ::IsWindowEnabled(child);
                ::EnableWindow(child, FALSE);
            } else if (auto it = m_childStates.find(child); it != m_childStates.end()) {
                ::EnableWindow(child, it->second);
            }
        }
        // A group box that changes state paints its whole inside again, over the controls it
        // frames; those that kept their state would not paint again on their own.
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CSearchCriteriaPage::EnableAllChildren()
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::EnableWindow(child, TRUE);
    // Without this, the next WM_ENABLE that enables the page would put the old recorded states
    // back and could grey children enabled here.
    m_childStates.clear();
}

void CSearchCriteriaPage::SaveFocus()
{
    HWND focus = ::GetFocus();
    // Focus outside the page is stored as null, which makes RestoreFocus fall back to the first
    // tab stop.
    m_focus = focus && ::IsChild(m_hWnd, focus) ? focus : nullptr;
}

void CSearchCriteriaPage::RestoreFocus()
{
    // The remembered control may have been destroyed since SaveFocus, or its handle may now belong
    // to a window elsewhere, so both are checked before it gets the focus.
    if (m_focus && ::IsWindow(m_focus) && ::IsChild(m_hWnd, m_focus)) {
        ::SetFocus(m_focus);
        return;
    }
    if (HWND first = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE))
        ::SetFocus(first);
}

// ---- CScanningDlg -----------------------------------------------------------------------------

CScanningDlg::CScanningDlg(CWnd* parent, BOOL* cancel, LPCSTR caption)
    : m_caption(caption ? caption : "")
    , m_cancel(cancel)
{
    // Kept for Create, which makes the window later; until then the setters below do nothing
    // because m_hWnd is null.
    m_pParentWnd = parent;
}

BOOL CScanningDlg::Create()
{
    return CreateIndirect(FindCorvanDialog(IDD_SCANNING), m_pParentWnd);
}

BOOL CScanningDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // An empty caption leaves the title of the template in place.
    if (!m_caption.IsEmpty())
        SetWindowText(m_caption);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

void CScanningDlg::SetText(LPCSTR text)
{
    if (m_hWnd)
        ::SetDlgItemText(m_hWnd, IDC_SCANNING_TEXT, text ? text : "");
}

void CScanningDlg::EnableCancel(BOOL enable)
{
    if (m_hWnd)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDCANCEL), enable);
}

void CScanningDlg::HideCancel()
{
    if (!m_hWnd)
        return;
    // Hiding alone is not enough: the dialog manager still turns Escape into a cancel command
    // while the button is enabled.
    HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
    ::EnableWindow(cancel, FALSE);
    ::ShowWindow(cancel, SW_HIDE);
}

void CScanningDlg::OnCancel()
{
    // The owner decides when the work stops and destroys the dialog.
    if (m_cancel)
        *m_cancel = TRUE;
}

// ---- CProcessingDlg ---------------------------------------------------------------------------

CProcessingDlg::CProcessingDlg(CWnd* parent, BOOL* stop, HANDLE upEvent)
    : m_stop(stop)
    , m_upEvent(upEvent)
{
    InitModalIndirect(FindCorvanDialog(IDD_PROCESSING), parent);
}

BOOL CProcessingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Signalled once the window and its controls exist, so a worker that waits for the event can
    // send its notifications from then on.
    if (m_upEvent)
        SetEvent(m_upEvent);
    return TRUE;
}

void CProcessingDlg::OnCancel()
{
    // The flag is set before the modal loop ends. The worker learns of the cancel through it, so
    // the caller must keep the flag alive until the worker has finished.
    if (m_stop)
        *m_stop = TRUE;
    CDialog::OnCancel();
}

LRESULT CProcessingDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_BATCH_PROCESS_NOTIFICATION)
        return CDialog::WindowProc(message, wParam, lParam);
    HWND bar = ::GetDlgItem(m_hWnd, IDC_PROCESSING_BAR);
    HWND text = ::GetDlgItem(m_hWnd, IDC_PROCESSING_TEXT);
    switch (static_cast<int>(wParam)) {
    case 0:
    case 4:
        // A nonzero lParam is the upper end of the bar's range; with zero the bar stays as it is.
        if (lParam != 0) {
            ::EnableWindow(bar, TRUE);
            ::ShowWindow(bar, SW_SHOW);
            ::SendMessage(bar, PBM_SETRANGE32, 0, lParam);
        }
        break;
    case 5:
        // Restarts the count, then falls through to show position 0 and leave the counter at 1.
        m_position = 0;
        [[fallthrough]];
    case 1:
    case 2:
    case 3:
        ::SendMessage(bar, PBM_SETPOS, m_position, 0);
        // The position is shown before it is raised, so the third step after a restart, counting
        // the restart itself, puts the bar at 2.
        ++m_position;
        break;
    // lParam is a pointer to text that is read while the message is handled, so the sender must
    // keep the text valid until then.
    case 6:
        ::SetWindowText(text, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        ::InvalidateRect(text, nullptr, TRUE);
        break;
    case -1:
        ::SetWindowText(text, LoadResString(59602));
        // Ends with 0, which the caller can tell from IDOK and from the IDCANCEL of OnCancel.
        EndDialog(0);
        break;
    default:
        break;
    }
    return 0;
}
