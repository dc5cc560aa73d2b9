// platform/afx/property_sheet.cpp
//
// The framework's property sheet: the pages' records are handed to the common controls'
// sheet, each with a creation callback that hooks the page's object to the window about to
// be made; the sheet's own window is hooked when the sheet starts.
#include "platform/afx/property_sheet.h"

#include "platform/afx/win_thread.h"

#include <vector>

// Collects page objects and plain records into one array for the system's modal PropertySheet
// call, then routes the PSN_* notifications that come back to the page's virtual functions. Page
// and sheet point at each other: AddPage makes the link, and whichever of the two is destroyed
// first clears it. Before DoModal, title and start page are kept in members; while the window
// exists the same calls turn into PSM_* messages. Page activations update m_activeIndex, which
// still answers after the window has gone.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

// ---- pages ------------------------------------------------------------------------------------

CPropertyPage::CPropertyPage(UINT nIDTemplate)
    : CDialog(nIDTemplate)
{
    Init();
    m_psp.pszTemplate = MAKEINTRESOURCE(nIDTemplate);
}

CPropertyPage::CPropertyPage(LPCDLGTEMPLATE lpTemplate)
{
    m_lpDialogTemplate = lpTemplate;
    // Init assigns dwFlags outright, so it has to run before PSP_DLGINDIRECT is added; the other
    // order would lose that flag.
    Init();
    m_psp.dwFlags |= PSP_DLGINDIRECT;
    m_psp.pResource = lpTemplate;
}

CPropertyPage::~CPropertyPage()
{
    // A sheet that outlives the page drops its entry here and keeps no dangling pointer. If the
    // sheet went first, its destructor has already set m_pSheet to null.
    if (m_pSheet)
        m_pSheet->RemovePage(this);
}

void CPropertyPage::Init()
{
    m_psp.dwSize = sizeof(m_psp);
    m_psp.dwFlags = PSP_USECALLBACK;
    CWinApp* app = AfxGetApp();
    m_psp.hInstance = app ? app->m_hInstance : nullptr;
    m_psp.pfnDlgProc = &AfxDlgProc;
    // PageCallback gets only the record, so lParam is its way back to the page object.
    m_psp.lParam = reinterpret_cast<LPARAM>(this);
    m_psp.pfnCallback = &CPropertyPage::PageCallback;
}

UINT CPropertyPage::PageCallback(HWND, UINT message, PROPSHEETPAGE* ppsp)
{
    // The sheet makes the page's window right after this answer: that window is this page.
    if (message == PSPCB_CREATE && ppsp)
        AfxHookWindowCreate(reinterpret_cast<CPropertyPage*>(ppsp->lParam));
    // Nonzero lets the sheet go on and make the page; zero in answer to PSPCB_CREATE would stop
    // it.
    return 1;
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    // Before the page has a window there is no sheet to tell, so the call does nothing.
    if (!m_hWnd)
        return;
    HWND sheet = ::GetParent(m_hWnd);
    ::SendMessage(
        sheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    // The controls are not read here: the sheet sends PSN_KILLACTIVE to the showing page before
    // PSN_APPLY, so OnKillActive has already taken the values.
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

LRESULT CPropertyPage::OnWizardBack()
{
    return 0;
}

LRESULT CPropertyPage::OnWizardNext()
{
    return 0;
}

BOOL CPropertyPage::OnWizardFinish()
{
    return TRUE;
}

void CPropertyPage::OnOK() { }

void CPropertyPage::OnCancel() { }

LRESULT CPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam && m_hWnd) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        // A page's own controls send WM_NOTIFY too. Just those from the parent window, the sheet,
        // are handled here; the rest go on to CDialog.
        if (hdr->hwndFrom == ::GetParent(m_hWnd)) {
            switch (hdr->code) {
            case PSN_SETACTIVE:
                // A refusal returns before the index is stored, so m_activeIndex keeps naming the
                // last page that accepted.
                if (!OnSetActive())
                    return -1;
                // Remembered for the sheet's owner after the sheet has gone.
                if (m_pSheet)
                    m_pSheet->m_activeIndex = m_pSheet->GetPageIndex(this);
                return 0;
            case PSN_KILLACTIVE:
                // The notification's sense is the reverse of the virtual's: TRUE means stay.
                // PSN_QUERYCANCEL and PSN_WIZFINISH below are turned round for the same reason.
                return OnKillActive() ? FALSE : TRUE;
            case PSN_APPLY:
                return OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
            case PSN_RESET:
                OnReset();
                return 0;
            case PSN_QUERYCANCEL:
                return OnQueryCancel() ? FALSE : TRUE;
            case PSN_WIZBACK:
                return OnWizardBack();
            case PSN_WIZNEXT:
                return OnWizardNext();
            case PSN_WIZFINISH:
                return OnWizardFinish() ? FALSE : TRUE;
            case PSN_HELP:
                // The sheet's Help button: the page's topic, as F1 on the page gives it.
                SendMessage(WM_COMMAND, ID_HELP, 0);
                return TRUE;
            default:
                break;
            }
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the sheet --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_caption(pszCaption ? pszCaption : "")
    , m_pParentWnd(pParentWnd)
    , m_activeIndex(static_cast<int>(iSelectPage))
{
    m_psh.dwSize = sizeof(m_psh);
    m_psh.dwFlags = PSH_PROPSHEETPAGE;
    m_psh.nStartPage = iSelectPage;
}

CPropertySheet::~CPropertySheet()
{
    // The links are cleared first, so that a page destroyed later does not call RemovePage on a
    // sheet that is gone.
    for (const Entry& entry : m_pages)
        if (entry.page)
            entry.page->m_pSheet = nullptr;
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    // A null page or one already in the list is ignored, so a page object has at most one entry
    // and one index.
    if (!pPage || GetPageIndex(pPage) >= 0)
        return;
    m_pages.push_back(Entry { pPage, {} });
    pPage->m_pSheet = this;
}

void CPropertySheet::AddPage(const PROPSHEETPAGE& record)
{
    // Without a page object there is no back link and no notification routing; DoModal passes the
    // record on as it was given.
    m_pages.push_back(Entry { nullptr, record });
}

void CPropertySheet::RemovePage(CPropertyPage* pPage)
{
    const int index = GetPageIndex(pPage);
    if (index < 0)
        return;
    // Later entries move down: after index 1 of three is removed, the third page has index 1.
    m_pages.erase(m_pages.begin() + index);
    pPage->m_pSheet = nullptr;
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    if (nPage < 0 || nPage >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(nPage)].page;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* pPage) const
{
    // Plain records hold a null page, so without the pPage test a null argument would match the
    // first of them instead of giving -1.
    for (int i = 0; i < GetPageCount(); ++i)
        if (pPage && m_pages[static_cast<size_t>(i)].page == pPage)
            return i;
    return -1;
}

int CPropertySheet::GetActiveIndex() const
{
    // The live window is asked first; the stored index answers when there is no window, no current
    // page or no valid index.
    if (m_hWnd) {
        HWND page = reinterpret_cast<HWND>(::SendMessage(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
        if (page) {
            const int index = static_cast<int>(
                ::SendMessage(m_hWnd, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
            if (index >= 0)
                return index;
        }
    }
    return m_activeIndex;
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    // With no window yet, the choice is kept as the start page that DoModal will use.
    if (!m_hWnd) {
        m_psh.nStartPage = static_cast<UINT>(nPage);
        m_activeIndex = nPage;
        return TRUE;
    }
    return static_cast<BOOL>(::SendMessage(m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(nPage), 0));
}

void CPropertySheet::SetTitle(LPCTSTR lpszText)
{
    m_caption = lpszText ? lpszText : "";
    if (m_hWnd)
        ::SendMessage(m_hWnd, PSM_SETTITLE, 0, reinterpret_cast<LPARAM>(m_caption.GetString()));
}

void CPropertySheet::SetWizardButtons(DWORD dwFlags)
{
    // Posted rather than sent, so a call from OnSetActive takes effect after the page change has
    // finished.
    if (m_hWnd)
        ::PostMessage(m_hWnd, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(dwFlags));
}

CWnd* CPropertySheet::GetTabControl() const
{
    if (!m_hWnd)
        return nullptr;
    return FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, PSM_GETTABCONTROL, 0, 0)));
}

void CPropertySheet::PressButton(int nButton)
{
    if (m_hWnd)
        ::SendMessage(m_hWnd, PSM_PRESSBUTTON, static_cast<WPARAM>(nButton), 0);
}

INT_PTR CPropertySheet::DoModal()
{
    // Refuses a second run while the window exists, and a sheet without pages.
    if (m_hWnd || GetPageCount() == 0)
        return -1;
    std::vector<PROPSHEETPAGE> records;
    records.reserve(static_cast<size_t>(GetPageCount()));
    for (const Entry& entry : m_pages)
        records.push_back(entry.page ? entry.page->m_psp : entry.record);
    // The run works on a copy, so the caller's m_psh is not altered by the values filled in below.
    PROPSHEETHEADER header = m_psh;
    header.dwSize = sizeof(header);
    // PSH_MODELESS is taken out because the records live in this function: a modeless sheet would
    // return at once and outlast them.
    header.dwFlags = (m_psh.dwFlags | PSH_PROPSHEETPAGE) & ~PSH_MODELESS;
    header.nPages = static_cast<UINT>(records.size());
    header.ppsp = records.data();
    header.pszCaption = m_caption.GetString();
    // An index past the end falls back to the first page: with three pages, 5 becomes 0.
    if (header.nStartPage >= header.nPages)
        header.nStartPage = 0;
    m_activeIndex = static_cast<int>(header.nStartPage);
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!parent) {
        CWinThread* thread = AfxGetThread();
        if (thread && thread->m_pMainWnd)
            parent = thread->m_pMainWnd->m_hWnd;
    }
    header.hwndParent = parent;
    CWinApp* app = AfxGetApp();
    header.hInstance = app ? app->m_hInstance : nullptr;
    InitCommonControls();
    AfxHookWindowCreate(this);
    const INT_PTR result = ::PropertySheet(&header);
    AfxUnhookWindowCreate();
    // If the window has gone but the object still holds its handle, letting go of it here allows
    // another DoModal and makes GetActiveIndex use the stored index.
    if (m_hWnd && !::IsWindow(m_hWnd))
        Detach();
    if (result < 0)
        return -1;
    // Any positive result counts as OK; zero is Cancel.
    return result > 0 ? IDOK : IDCANCEL;
}

LRESULT CPropertySheet::HandleInitDialog(WPARAM, LPARAM)
{
    // The sheet lays itself out and shows its start page first.
    const LRESULT answer = Default();
    OnInitDialog();
    // The sheet's own answer goes back; the result of OnInitDialog is not used.
    return answer;
}

BOOL CPropertySheet::OnInitDialog()
{
    return TRUE;
}
