// platform/afx/dialog.cpp
//
// CDialog over the dialog manager, and the exchange and checks of dialog data.
#include "platform/afx/dialog.h"

#include "platform/afx/win_thread.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <string>

// Runs dialogs over the system's dialog manager and moves values between their controls and
// program variables. DoModal and CreateFromTemplate hook window creation so that the new window is
// tied to its CDialog object, and HandleInitDialog then drops the hook, lets OnInitDialog fill the
// controls and centres a dialog that has not moved. The DDX functions work in the direction given
// by m_bSaveAndValidate, and the DDV functions test the value just read. Both share the last
// control prepared in CDataExchange, so a check has to follow the exchange of its own control. A
// failed check shows a message, puts the focus back on that control and throws, which ends the
// exchange.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_COMMAND(ID_HELP, OnHelp)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_MESSAGE(WM_HELP, OnHelpInfo)
END_MESSAGE_MAP()

INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    // FALSE leaves the message to the default handling of the dialog manager; the dialog's own
    // handling sits in the message map above.
    return FALSE;
}

// The help ID starts out equal to the template ID, so a dialog built from a resource has a help
// context without further setup.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate)
    , m_nIDTemplate(nIDTemplate)
    , m_pParentWnd(pParentWnd)
{
}

// Offers WM_COMMANDHELP to this dialog first and then outwards, window by window, until one
// returns nonzero. If none does, the application's help finder opens.
void CDialog::OnHelp()
{
    for (HWND hwnd = m_hWnd; hwnd;) {
        if (::SendMessage(hwnd, WM_COMMANDHELP, 0, 0))
            return;
        // A child window passes the request to its parent, a top-level window to its owner; the
        // walk ends when there is no next window.
        hwnd = (::GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(hwnd)
                                                             : ::GetWindow(hwnd, GW_OWNER);
    }
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(0, HELP_FINDER);
}

// Answers the request sent by OnHelp. A context in lParam wins; with none, it is HID_BASE_RESOURCE
// plus the dialog's help ID. Returning FALSE when there is no context or no application lets
// OnHelp go on to the next window.
LRESULT CDialog::OnCommandHelp(WPARAM, LPARAM lParam)
{
    DWORD_PTR context = static_cast<DWORD_PTR>(lParam);
    if (!context && m_nIDHelp)
        context = HID_BASE_RESOURCE + m_nIDHelp;
    CWinApp* app = AfxGetApp();
    if (!context || !app)
        return FALSE;
    app->WinHelp(context, HELP_CONTEXT);
    return TRUE;
}

LRESULT CDialog::OnHelpInfo(WPARAM, LPARAM)
{
    OnHelp();
    return TRUE;
}

CDialog::~CDialog()
{
    // A modeless dialog still up goes with its object.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

// Picks the owner window: the given parent, else the main window of the current thread, else none.
// The test against this keeps a dialog that is itself the main window from being named as its own
// owner.
HWND CDialog::ParentHandle(CWnd* pParentWnd) const
{
    if (pParentWnd)
        return pParentWnd->m_hWnd;
    CWinThread* thread = AfxGetThread();
    if (thread && thread->m_pMainWnd && thread->m_pMainWnd != this)
        return thread->m_pMainWnd->m_hWnd;
    return nullptr;
}

namespace {

HINSTANCE ResourceModule()
{
    CWinApp* app = AfxGetApp();
    return app ? app->m_hInstance : nullptr;
}

LPCDLGTEMPLATE TemplateById(UINT nID)
{
    return glimmora::user::FindDialogResource(ResourceModule(), MAKEINTRESOURCE(nID));
}

} // namespace

// Keeps the pointer, not a copy of the template, so the memory must stay valid until DoModal has
// used it. A null parent leaves the one given to the constructor in place.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    return lpDialogTemplate != nullptr;
}

// Returns the value passed to EndDialog, or -1 when the object already has a window, no template
// is found or creation fails. A template in memory takes precedence over the resource ID.
INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
        return -1; // already running
    HWND parent = ParentHandle(m_pParentWnd);
    InitCommonControls(); // a template may hold any of the common controls
    // Must come directly before the creation call, since the hook ties the next window created to
    // this object.
    AfxHookWindowCreate(this);
    INT_PTR result = -1;
    if (m_lpDialogTemplate)
        result = ::DialogBoxIndirectParam(
            ResourceModule(), m_lpDialogTemplate, parent, &AfxDlgProc, 0);
    else if (m_nIDTemplate && TemplateById(m_nIDTemplate))
        result = ::DialogBoxParam(
            ResourceModule(), MAKEINTRESOURCE(m_nIDTemplate), parent, &AfxDlgProc, 0);
    // HandleInitDialog normally has unhooked already; this covers a creation that failed before
    // WM_INITDIALOG, which would otherwise leave the hook waiting for an unrelated window.
    AfxUnhookWindowCreate();
    // The dialog is gone; an object it never let go of (a failed creation) lets go here.
    if (m_hWnd && !::IsWindow(m_hWnd))
        Detach();
    return result;
}

// Common path of the two modeless creators. It refuses a null template or an object that already
// has a window, and does not wait for the dialog to close.
BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATE lpTemplate, CWnd* pParentWnd)
{
    if (!lpTemplate || m_hWnd)
        return FALSE;
    m_pParentWnd = pParentWnd;
    InitCommonControls();
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParam(
        ResourceModule(), lpTemplate, ParentHandle(pParentWnd), &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    // A creation that failed after the hook had attached the object leaves a dead handle in
    // m_hWnd; detaching lets the object be used for another attempt.
    if (!hWnd && m_hWnd && !::IsWindow(m_hWnd))
        Detach();
    return hWnd != nullptr;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    return CreateFromTemplate(TemplateById(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    m_lpDialogTemplate = lpDialogTemplate;
    return CreateFromTemplate(lpDialogTemplate, pParentWnd);
}

void CDialog::EndDialog(int nResult)
{
    ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    // The hook has done its work: later windows of this thread are not this dialog.
    AfxUnhookWindowCreate();
    // The position is taken before OnInitDialog runs, so that a move or resize made there can be
    // told from an untouched window.
    RECT before {};
    ::GetWindowRect(m_hWnd, &before);
    const BOOL result = OnInitDialog();
    // A dialog that placed itself stays where it went; a page or a form inside another
    // window is its parent's to place.
    if (!::IsWindow(m_hWnd) || (::GetWindowLong(m_hWnd, GWL_STYLE) & WS_CHILD))
        return result;
    RECT after {};
    ::GetWindowRect(m_hWnd, &after);
    // Any difference in position or size counts as the dialog having placed itself. Only an
    // unchanged rectangle is centred.
    if (EqualRect(&before, &after))
        glimmora::user::CentreDialogOverOwner(m_hWnd);
    return result;
}

// Fills the controls from the variables. TRUE lets the dialog manager set the initial focus; an
// override that sets the focus itself returns FALSE.
BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

// Reads and checks the controls first. If that fails the dialog stays open, so the user can
// correct the entry.
void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// With lParam 0, wParam is a direction: 0 moves the focus to the next control, and 1, as in
// PrevDlgCtrl, to the previous one.
void CDialog::NextDlgCtrl() const
{
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

// With lParam 1, wParam is the handle of the control to focus. Going through the dialog manager
// rather than SetFocus also keeps the default button's look in step.
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl && pWndCtrl->m_hWnd)
        ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}

void CDialog::SetDefID(UINT nID)
{
    ::SendMessage(m_hWnd, DM_SETDEFID, nID, 0);
}

// Returns the raw answer to DM_GETDEFID: the ID is in the low word, and the high word holds
// DC_HASDEFID when there is a default button.
DWORD CDialog::GetDefID() const
{
    return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0));
}

// ---- the message box -----------------------------------------------------------------------

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT)
{
    // The active window owns the box, so it is the one disabled meanwhile; without one, the
    // thread's main window takes that part.
    HWND owner = ::GetActiveWindow();
    if (!owner) {
        CWinThread* thread = AfxGetThread();
        if (thread && thread->m_pMainWnd)
            owner = thread->m_pMainWnd->m_hWnd;
    }
    CWinApp* app = AfxGetApp();
    LPCTSTR caption = app && app->m_pszAppName ? app->m_pszAppName : nullptr;
    // An icon chosen by the caller is kept. Otherwise the buttons decide: MB_YESNO gets the
    // question mark, while plain MB_OK gets the exclamation mark.
    if ((nType & MB_ICONMASK) == 0) {
        const UINT buttons = nType & MB_TYPEMASK;
        nType |= (buttons == MB_OKCANCEL || buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
            ? MB_ICONQUESTION
            : MB_ICONEXCLAMATION;
    }
    return ::MessageBox(owner, lpszText, caption, nType);
}

// ---- data exchange ---------------------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate)
    , m_pDlgWnd(pDlgWnd)
{
}

// Finds the control and records it for Fail and DDV_MaxChars. A missing control throws, so callers
// can use the handle without testing it.
HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (!control)
        AfxThrowNotSupportedException();
    m_idLastControl = control;
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND control = PrepareCtrl(nIDC);
    // Has to follow PrepareCtrl, which resets the flag to FALSE.
    m_bEditLastControl = TRUE;
    return control;
}

// Never returns: both paths throw. When saving, the focus first goes to the last prepared control,
// and the text of an edit is selected whole so that typing replaces it.
void CDataExchange::Fail()
{
    if (!m_bSaveAndValidate)
        AfxThrowUserException(); // filling the controls has nobody to tell
    if (m_idLastControl) {
        ::SetFocus(m_idLastControl);
        if (m_bEditLastControl)
            ::SendMessage(m_idLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

namespace {

CString ControlText(HWND control)
{
    CWnd tmp;
    tmp.m_hWnd = control;
    CString text;
    tmp.GetWindowText(text);
    // The handle is only borrowed, so it is taken back out before the temporary CWnd is destroyed.
    tmp.m_hWnd = nullptr;
    return text;
}

// Reads a whole number: blanks around it allowed, nothing else; FALSE when the text is not
// one or lies outside [lo, hi].
BOOL ParseInteger(const CString& text, long long lo, long long hi, long long& out)
{
    CString t = text;
    t.Trim();
    if (t.IsEmpty())
        return FALSE;
    // strtoll reports overflow through errno and does not clear it on success, so a value left by
    // an earlier call would look like a failure.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(t, &end, 10);
    // The number must use up the whole text: " 42 " is trimmed and accepted, while "12x" stops at
    // the x and is refused. On failure out keeps its old value.
    if (errno != 0 || !end || *end != '\0' || v < lo || v > hi)
        return FALSE;
    out = v;
    return TRUE;
}

// Shows the message before Fail moves the focus. As Fail throws, code after a call to this
// function does not run.
void FailWith(CDataExchange* pDX, LPCTSTR text)
{
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

template <class T>
void TextAsInteger(CDataExchange* pDX, int nIDC, T& value, long long lo, long long hi,
    LPCTSTR prompt, bool isSigned)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        if (!ParseInteger(ControlText(control), lo, hi, v))
            FailWith(pDX, prompt);
        // Reached only with v inside [lo, hi], which the callers set to the limits of T, so the
        // cast loses nothing. After bad input the variable keeps its old value.
        value = static_cast<T>(v);
    } else {
        CString text;
        if (isSigned)
            text.Format("%lld", static_cast<long long>(value));
        else
            text.Format("%llu", static_cast<unsigned long long>(value));
        ::SetWindowText(control, text);
    }
}

} // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ControlText(control);
    else
        ::SetWindowText(control, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    TextAsInteger(pDX, nIDC, value, INT_MIN, INT_MAX, "Please enter an integer.", true);
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    TextAsInteger(pDX, nIDC, value, LONG_MIN, LONG_MAX, "Please enter an integer.", true);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    TextAsInteger(pDX, nIDC, value, 0, UINT_MAX, "Please enter a positive integer.", false);
}

void DDX_Text(CDataExchange* pDX, int nIDC, double& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString t = ControlText(control);
        t.Trim();
        errno = 0;
        char* end = nullptr;
        // An empty text skips strtod and is refused by the next test. That test also refuses
        // trailing characters, a range error such as "1e999", and NaN, the one value unequal to
        // itself.
        const double v = t.IsEmpty() ? 0.0 : std::strtod(t, &end);
        if (t.IsEmpty() || errno != 0 || !end || *end != '\0' || v != v)
            FailWith(pDX, "Please enter a number.");
        value = v;
    } else {
        CString text;
        // DBL_DIG is 15 significant digits, so 0.1 shows as "0.1" and not as 0.10000000000000001.
        // A value needing more digits, such as one third, reads back slightly changed.
        text.Format("%.*g", DBL_DIG, value);
        ::SetWindowText(control, text);
    }
}

// The value is the button state: 0 unchecked, 1 checked, 2 indeterminate. When filling, a value
// outside that range is also reset to 0 in the caller's variable.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessage(control, BM_GETCHECK, 0, 0));
    } else {
        if (value < 0 || value > 2)
            value = 0; // nothing else is a state of a check box
        ::SendMessage(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
    }
}

// Maps a group of radio buttons to a zero-based index; nIDC names the first control of the group.
// When saving, -1 means that none is checked; when filling, -1 clears them all.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    for (HWND c = control; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        // The next control with WS_GROUP starts another group. The first control is exempt, as it
        // normally carries that style itself.
        if (c != control && (::GetWindowLong(c, GWL_STYLE) & WS_GROUP))
            break;
        // Controls that are not radio buttons are passed over without counting: with a radio
        // button, a label and a checked radio button, the result is 1.
        const UINT code = static_cast<UINT>(::SendMessage(c, WM_GETDLGCODE, 0, 0));
        if (!(code & DLGC_RADIOBUTTON))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessage(c, BM_GETCHECK, 0, 0) == BST_CHECKED && value < 0)
                value = index;
        } else {
            ::SendMessage(c, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

// The index is -1 for no selection in both directions.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(control, CB_GETCURSEL, 0, 0));
    else
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {

CString ListText(HWND control, UINT lenMsg, UINT textMsg, int index)
{
    const LRESULT len = ::SendMessage(control, lenMsg, static_cast<WPARAM>(index), 0);
    if (len < 0)
        return CString();
    // One byte more than the reported length leaves room for the terminator that the control
    // writes; the resize below drops it again.
    std::string text(static_cast<size_t>(len) + 1, '\0');
    ::SendMessage(
        control, textMsg, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(len));
    return CString(std::move(text));
}

// Shared by the two combo box exchanges, which differ in findMsg. A value found in the list is
// selected; one not found goes into the edit part, or clears the selection of a drop-down list,
// which has no edit.
void ComboString(CDataExchange* pDX, int nIDC, CString& value, UINT findMsg)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    // The low two bits hold the kind as a number: simple 1, drop-down 2, drop-down list 3. They
    // are compared as a whole because 3 contains the bits of the other two.
    const bool dropList = (::GetWindowLong(control, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST;
    if (pDX->m_bSaveAndValidate) {
        if (dropList) {
            const int sel = static_cast<int>(::SendMessage(control, CB_GETCURSEL, 0, 0));
            value = sel < 0 ? CString() : ListText(control, CB_GETLBTEXTLEN, CB_GETLBTEXT, sel);
        } else {
            value = ControlText(control);
        }
        return;
    }
    // An empty value selects nothing, though every item begins with it.
    const LRESULT found = value.IsEmpty() ? -1
                                          : ::SendMessage(control, findMsg, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(value.GetString()));
    if (found >= 0)
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    else if (!dropList)
        ::SetWindowText(control, value);
    else
        ::SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Without a selection the value read is empty. When filling, a value that is not found clears the
// selection.
void ListString(CDataExchange* pDX, int nIDC, CString& value, UINT findMsg)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        const int sel = static_cast<int>(::SendMessage(control, LB_GETCURSEL, 0, 0));
        value = sel < 0 ? CString() : ListText(control, LB_GETTEXTLEN, LB_GETTEXT, sel);
        return;
    }
    // An empty value selects nothing, though every item begins with it.
    const LRESULT found = value.IsEmpty() ? -1
                                          : ::SendMessage(control, findMsg, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(value.GetString()));
    ::SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(found >= 0 ? found : -1), 0);
}

} // namespace

// Finds an item by its beginning: "Red" can select "Reddish", and a later save then returns
// "Reddish". DDX_CBStringExact needs the whole text to match.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    ComboString(pDX, nIDC, value, CB_FINDSTRING);
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    ComboString(pDX, nIDC, value, CB_FINDSTRINGEXACT);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessage(control, LB_GETCURSEL, 0, 0));
    else
        ::SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    ListString(pDX, nIDC, value, LB_FINDSTRING);
}

void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    ListString(pDX, nIDC, value, LB_FINDSTRINGEXACT);
}

// Attaches the object to its control on the first exchange in either direction. Later exchanges
// find the handle set and do nothing.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd)
        return;
    HWND control = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(control))
        AfxThrowNotSupportedException(); // the control already has an object
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessage(control, TBM_GETPOS, 0, 0));
    else
        ::SendMessage(control, TBM_SETPOS, TRUE, value);
}

// SB_CTL addresses the control as a scroll bar in its own right, not a scroll bar on the edge of a
// window.
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ::GetScrollPos(control, SB_CTL);
    else
        ::SetScrollPos(control, SB_CTL, value, TRUE);
}

// ---- checks --------------------------------------------------------------------------------

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    DDV_MinMaxLong(pDX, value, minVal, maxVal);
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal)
{
    // Checks run only when saving, and both limits are allowed values.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString prompt;
    prompt.Format("Please enter an integer between %ld and %ld.", minVal, maxVal);
    FailWith(pDX, prompt);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal)
{
    DDV_MinMaxDWord(pDX, value, minVal, maxVal);
}

void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString prompt;
    // The casts match the arguments to %lu whatever integer type DWORD is.
    prompt.Format("Please enter an integer between %lu and %lu.",
        static_cast<unsigned long>(minVal), static_cast<unsigned long>(maxVal));
    FailWith(pDX, prompt);
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal)
{
    // NaN fails both comparisons and so is refused when saving.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString prompt;
    prompt.Format("Please enter a number between %.*g and %.*g.", DBL_DIG, minVal, DBL_DIG, maxVal);
    FailWith(pDX, prompt);
}

// Call it right after the DDX_Text of the same edit: when filling, the limit is sent to the last
// prepared control.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (!pDX->m_bSaveAndValidate) {
        // Filling the dialog: the edit itself refuses more.
        if (pDX->m_idLastControl && pDX->m_bEditLastControl)
            ::SendMessage(pDX->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
        return;
    }
    // GetLength counts bytes, so a UTF-8 character such as "é" uses two of nChars. A length equal
    // to nChars passes.
    if (value.GetLength() <= nChars)
        return;
    CString prompt;
    prompt.Format("Enter no more than %d characters.", nChars);
    FailWith(pDX, prompt);
}
