// explorer/search_dialog.cpp
//
// The Search dialog: its pages for the album context (categories, text, attributes with
// folder patterns, looks like) or for other documents (attributes, text, looks like), the use
// rule, the remembered tab, profiles and the persistent set.
#include "explorer/search_dialog.h"

#include "album/saved_settings_files.h"
#include "core/settings.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"

#include <algorithm>

namespace {

// The prefix is what tells a persistent set from a saved profile: the constructor puts it before
// the set's name, and IsPersistentSetName looks for it wherever a name is loaded, saved or
// deleted.
constexpr const char* kPersistentPrefix = "Persistent Set: ";

// The window's rectangle comes in screen coordinates, but a child is moved in those of its parent.
// The 2 maps both corners of the rectangle in one call.
RECT ChildPlace(HWND parent, HWND child)
{
    RECT r {};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

// The criteria are copied, so the caller's record is not changed by this dialog. The two lists of
// names are kept by pointer and must live as long as the dialog does.
CSearchDlg::CSearchDlg(BOOL useFlagsExplicit, const CSearchParams& criteria,
    const CStringArray* documentCustomNames, BOOL albumContext, LPCTSTR persistentSet,
    const CStringArray* documentCategoryNames, CWnd* parent)
    : CDialog(IDD_SEARCH_DIALOG, parent)
    , m_useFlagsExplicit(useFlagsExplicit)
    , m_albumContext(albumContext)
    , m_pCustomNames(documentCustomNames)
    , m_pCategoryNames(documentCategoryNames)
{
    m_criteria.Copy(criteria);
    // A persistent set counts only when the caller has not fixed the use flags itself. A second
    // copy of the criteria is kept so that the set can be chosen again after another profile has
    // overwritten m_criteria.
    if (persistentSet && *persistentSet && !useFlagsExplicit) {
        m_profileName = CString(kPersistentPrefix) + persistentSet;
        m_persistentBackup.Copy(criteria);
        m_persistentGiven = TRUE;
    } else {
        m_profileName = RememberedProfile();
    }
}

CSearchDlg::~CSearchDlg()
{
    // A tab control does not destroy the image list it was given, so the dialog has to. The list
    // is missing if the dialog was never opened.
    if (m_tabImages)
        ImageList_Destroy(m_tabImages);
}

// The name lives in a static, so it is shared by all search dialogs of the running program and
// carries over from one opening to the next.
CString& CSearchDlg::RememberedProfile()
{
    static CString name;
    return name;
}

// The prefix may stand anywhere in the text, and null is no persistent set.
BOOL CSearchDlg::IsPersistentSetName(LPCTSTR text)
{
    return text && CString(text).Find(kPersistentPrefix) >= 0;
}

INT_PTR CSearchDlg::DoModal()
{
    // The template is handed over in memory, and this must come before the base call, which builds
    // the window from it.
    InitModalIndirect(FindSearchDialog(IDD_SEARCH_DIALOG), m_pParentWnd);
    return CDialog::DoModal();
}

// ---- tabs and use boxes ------------------------------------------------------------------------

int CSearchDlg::UseBoxOfTab(int tab) const
{
    // The order in these arrays must match the order in which OnInitDialog adds the pages, because
    // the same tab number picks both the page and its box. Tab 0 is the categories in an album and
    // the attributes elsewhere.
    static const int kAlbum[]
        = { IDC_USE_CATEGORIES, IDC_USE_TEXT, IDC_USE_ATTRIBUTES, IDC_USE_LOOKS_LIKE };
    static const int kOther[] = { IDC_USE_ATTRIBUTES, IDC_USE_TEXT, IDC_USE_LOOKS_LIKE };
    // The tab control reports -1 when no tab is selected.
    if (tab < 0)
        return 0;
    if (m_albumContext)
        return tab < 4 ? kAlbum[tab] : 0;
    return tab < 3 ? kOther[tab] : 0;
}

// The pointer leads into m_criteria, so writing through it changes the record itself. It is null
// for a number that has no tab; loops that stop at GetTabCount don't meet that case once the pages
// are made.
DWORD* CSearchDlg::UseFlagOfTab(int tab)
{
    switch (UseBoxOfTab(tab)) {
    case IDC_USE_CATEGORIES:
        return &m_criteria.m_useCategories;
    case IDC_USE_TEXT:
        return &m_criteria.m_useText;
    case IDC_USE_ATTRIBUTES:
        return &m_criteria.m_useAttributes;
    case IDC_USE_LOOKS_LIKE:
        return &m_criteria.m_useLooksLike;
    default:
        return nullptr;
    }
}

// Each context remembers its tab separately, since the same number means another page in the other
// one.
LPCTSTR CSearchDlg::TabSetting() const
{
    return m_albumContext ? "CurrentSearchTabAlbum" : "CurrentSearchTab";
}

int CSearchDlg::GetTabCount() const
{
    return static_cast<int>(m_pages.size());
}

int CSearchDlg::GetCurrentTab() const
{
    return static_cast<int>(
        ::SendMessage(::GetDlgItem(m_hWnd, IDC_SEARCH_TAB), TCM_GETCURSEL, 0, 0));
}

void CSearchDlg::RefreshTabImage(int tab)
{
    TCITEM item {};
    item.mask = TCIF_IMAGE;
    // Image 0 marks a part in use and image 1 one that is not. The box is read rather than the
    // criteria, so it has to be set before this is called.
    item.iImage = ::IsDlgButtonChecked(m_hWnd, UseBoxOfTab(tab)) == BST_CHECKED ? 0 : 1;
    ::SendMessage(::GetDlgItem(m_hWnd, IDC_SEARCH_TAB), TCM_SETITEM, static_cast<WPARAM>(tab),
        reinterpret_cast<LPARAM>(&item));
}

// A box that was not chosen explicitly follows the shown tab. With nothing explicit, going from
// tab 0 to tab 2 clears the first box and ticks the third; had box 0 been ticked by hand, both
// would be ticked.
void CSearchDlg::ApplyUseRule()
{
    const int shown = GetCurrentTab();
    for (int tab = 0; tab < GetTabCount(); ++tab) {
        if (!m_explicitUse[static_cast<size_t>(tab)])
            ::CheckDlgButton(m_hWnd, UseBoxOfTab(tab), tab == shown ? BST_CHECKED : 0);
        RefreshTabImage(tab);
    }
}

void CSearchDlg::SelectTab(int tab)
{
    if (tab < 0 || tab >= GetTabCount())
        return;
    // The focus is noted before the page is hidden, while it is still there to be found. The page
    // is also disabled, so that its controls and their access keys do not answer while another
    // page shows.
    if (m_pCurrentPage) {
        m_pCurrentPage->SaveFocus();
        m_pCurrentPage->ShowWindow(SW_HIDE);
        m_pCurrentPage->EnableWindow(FALSE);
    }
    HWND tabs = ::GetDlgItem(m_hWnd, IDC_SEARCH_TAB);
    ::SendMessage(tabs, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    // Setting the selection by message sends no TCN_SELCHANGE, so this method is not entered again
    // through OnNotify.
    m_pCurrentPage = m_pages[static_cast<size_t>(tab)].get();
    m_pCurrentPage->EnableWindow(TRUE);
    ::SetWindowPos(
        m_pCurrentPage->m_hWnd, tabs, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    m_pCurrentPage->RestoreFocus();
    // The rule reads the selected tab from the control, so it comes after the selection was moved.
    ApplyUseRule();
}

// If no box is ticked the shown tab stays.
void CSearchDlg::ShowFirstUsedTabIfClear()
{
    const int current = GetCurrentTab();
    if (current >= 0 && ::IsDlgButtonChecked(m_hWnd, UseBoxOfTab(current)) == BST_CHECKED)
        return;
    for (int tab = 0; tab < GetTabCount(); ++tab)
        if (::IsDlgButtonChecked(m_hWnd, UseBoxOfTab(tab)) == BST_CHECKED) {
            SelectTab(tab);
            return;
        }
}

// ---- set-up ------------------------------------------------------------------------------------

BOOL CSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The use boxes for the context: in an album "&Categories" and "&File attributes" swap
    // places; elsewhere "&Categories" goes and "&Looks like" takes its place.
    HWND categories = ::GetDlgItem(m_hWnd, IDC_USE_CATEGORIES);
    HWND attributes = ::GetDlgItem(m_hWnd, IDC_USE_ATTRIBUTES);
    HWND looksLike = ::GetDlgItem(m_hWnd, IDC_USE_LOOKS_LIKE);
    // Both places are read before anything moves; otherwise the second control would be put where
    // the first had just gone.
    const RECT categoriesPlace = ChildPlace(m_hWnd, categories);
    const RECT attributesPlace = ChildPlace(m_hWnd, attributes);
    auto moveTo = [](HWND h, const RECT& r) {
        ::SetWindowPos(h, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    if (m_albumContext) {
        moveTo(categories, attributesPlace);
        moveTo(attributes, categoriesPlace);
    } else {
        ::ShowWindow(categories, SW_HIDE);
        ::EnableWindow(categories, FALSE);
        moveTo(looksLike, categoriesPlace);
    }
    ::CheckDlgButton(m_hWnd, IDC_SEARCH_TO_FOUND, m_toFound ? BST_CHECKED : 0);

    HWND combo = ::GetDlgItem(m_hWnd, IDC_SEARCH_PROFILE);
    FillProfileCombo(combo);
    if (!m_profileName.IsEmpty()) {
        // A remembered profile may have been deleted since, so it is selected only if the box
        // still lists it. A persistent set is not looked for there first.
        if (IsPersistentSetName(m_profileName)
            || ::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(m_profileName)))
                >= 0)
            SelectProfileInCombo(combo, m_profileName);
    }

    if (m_albumContext) {
        m_pages.push_back(std::make_unique<CCategoriesCriteriaPage>(
            IDD_SEARCH_CATEGORIES_ALBUM, m_pCategoryNames));
        m_pages.push_back(
            std::make_unique<CTextCriteriaPage>(IDD_SEARCH_TEXT_ALBUM, m_pCustomNames));
        m_pages.push_back(std::make_unique<CAttributesCriteriaPage>(IDD_SEARCH_ATTRIBUTES_PATHS));
    } else {
        m_pages.push_back(std::make_unique<CAttributesCriteriaPage>(IDD_SEARCH_ATTRIBUTES));
        m_pages.push_back(std::make_unique<CTextCriteriaPage>(IDD_SEARCH_TEXT_OTHER, nullptr));
    }
    m_pages.push_back(std::make_unique<CLooksLikeCriteriaPage>());
    // One entry for each tab, and it must be there before OnProfileChosen, which writes to all of
    // them.
    m_explicitUse.assign(m_pages.size(), 0);

    HWND tabs = ::GetDlgItem(m_hWnd, IDC_SEARCH_TAB);
    m_tabImages = MakeSearchTabImages();
    ::SendMessage(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_tabImages));
    LONG width = 0, height = 0;
    for (auto& page : m_pages) {
        // All pages work on the same record, the dialog's m_criteria. Profiles are therefore
        // copied into it and the pages refilled, instead of another record being put in its place.
        page->CreatePage(this, &m_criteria);
        TCITEM item {};
        item.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE;
        CString title = page->GetTitle();
        // A page title carries the mark of an access key, which the tab is to show without:
        // "&Data" becomes "Data".
        title.Remove('&');
        item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(title));
        item.lParam = reinterpret_cast<LPARAM>(page.get());
        item.iImage = 1;
        ::SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(GetTabCount()),
            reinterpret_cast<LPARAM>(&item));
        RECT r {};
        ::GetWindowRect(page->m_hWnd, &r);
        width = std::max(width, r.right - r.left);
        height = std::max(height, r.bottom - r.top);
        page->ShowWindow(SW_HIDE);
        page->EnableWindow(FALSE);
    }
    // The tab holds the largest page; every page stands in its display area.
    const RECT place = ChildPlace(m_hWnd, tabs);
    RECT display { place.left, place.top, place.left + width, place.top + height };
    ::SendMessage(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&display));
    ::SetWindowPos(tabs, nullptr, place.left, place.top, display.right - display.left,
        display.bottom - display.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The first adjustment turned the size of a page into the size of the whole tab control. This
    // one goes back from the control at 0, 0 to find where its display area begins, and that
    // offset is added to the control's place for the pages.
    RECT area { 0, 0, display.right - display.left, display.bottom - display.top };
    ::SendMessage(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (auto& page : m_pages)
        ::SetWindowPos(page->m_hWnd, tabs, place.left + area.left, place.top + area.top, 0, 0,
            SWP_NOSIZE | SWP_NOACTIVATE);

    // This needs the pages, which it fills, and comes before a page is current, so it does not
    // switch tabs itself. The tab is picked below, once the use boxes are set.
    OnProfileChosen();
    // A stored number that is too large for this context falls back to the first tab.
    DWORD remembered = ReadSettingDword("General", TabSetting(), 0);
    if (remembered >= static_cast<DWORD>(GetTabCount()))
        remembered = 0;
    // The remembered tab unless its box is clear: then the first tab in use, else the first.
    auto inUse
        = [&](int tab) { return ::IsDlgButtonChecked(m_hWnd, UseBoxOfTab(tab)) == BST_CHECKED; };
    int shown = static_cast<int>(remembered);
    if (!inUse(shown)) {
        shown = 0;
        for (int tab = 0; tab < GetTabCount(); ++tab)
            if (inUse(tab)) {
                shown = tab;
                break;
            }
    }
    SelectTab(shown);
    // FALSE keeps the dialog manager from moving the focus that SelectTab has just placed.
    return FALSE;
}

// ---- profiles ----------------------------------------------------------------------------------

CString CSearchDlg::ProfileText() const
{
    return GetProfileComboText(::GetDlgItem(m_hWnd, IDC_SEARCH_PROFILE));
}

// Brings the pages and the use boxes into line with m_criteria. The tab images are not touched
// here, so the caller refreshes them afterwards.
void CSearchDlg::RefillPages()
{
    for (auto& page : m_pages)
        page->FillFromParameters();
    for (int tab = 0; tab < GetTabCount(); ++tab)
        if (DWORD* flag = UseFlagOfTab(tab))
            ::CheckDlgButton(m_hWnd, UseBoxOfTab(tab), *flag ? BST_CHECKED : 0);
}

// Runs once while the dialog opens and again at each choice in the box. It loads the criteria,
// refills the pages, and then settles which use boxes count as explicit, in that order because
// each step reads the one before.
void CSearchDlg::OnProfileChosen()
{
    const CString name = ProfileText();
    if (name != kNewSearchProfile) {
        BOOL refill = TRUE;
        if (IsPersistentSetName(name))
            m_criteria.Copy(m_persistentBackup);
        else
            refill = LoadSavedSearch(name, m_criteria);
        if (refill)
            RefillPages();
        // The parts a profile uses count as chosen by hand, so they stay ticked when another tab
        // is shown.
        for (int tab = 0; tab < GetTabCount(); ++tab)
            m_explicitUse[static_cast<size_t>(tab)] = *UseFlagOfTab(tab) ? 1 : 0;
    } else {
        // The first choice of "New search" (made while opening) keeps the caller's criteria.
        if (!m_firstNewSearch)
            m_criteria.Reset(m_albumContext);
        // For a new search the boxes follow the shown tab, unless the caller fixed the use flags
        // and this is the first pass. The mark is cleared after the loop because the loop still
        // reads it.
        RefillPages();
        for (int tab = 0; tab < GetTabCount(); ++tab)
            m_explicitUse[static_cast<size_t>(tab)]
                = m_firstNewSearch && m_useFlagsExplicit && *UseFlagOfTab(tab) ? 1 : 0;
        m_firstNewSearch = FALSE;
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_DELETE),
        name != kNewSearchProfile && !IsPersistentSetName(name));
    for (int tab = 0; tab < GetTabCount(); ++tab)
        RefreshTabImage(tab);
    // There is no current page while the dialog is opening, and OnInitDialog then picks the tab.
    if (m_pCurrentPage)
        ShowFirstUsedTabIfClear();
}

// ---- ending ------------------------------------------------------------------------------------

void CSearchDlg::StoreAndEnd(INT_PTR result)
{
    // The pages write their parts into m_criteria first, then the use flags are added, because the
    // record may be saved as a profile further down.
    for (auto& page : m_pages)
        page->UpdateData(TRUE);
    for (int tab = 0; tab < GetTabCount(); ++tab)
        *UseFlagOfTab(tab) = ::IsDlgButtonChecked(m_hWnd, UseBoxOfTab(tab)) == BST_CHECKED ? 1 : 0;
    m_toFound = ::IsDlgButtonChecked(m_hWnd, IDC_SEARCH_TO_FOUND) == BST_CHECKED ? 1 : 0;
    // Without a selected tab the number is -1, which is stored as 0.
    WriteSettingDword("General", TabSetting(), static_cast<DWORD>(std::max(0, GetCurrentTab())));
    const CString name = ProfileText();
    // A new search makes the program forget the remembered profile. A named one is remembered and
    // saved again with the criteria as they now stand, so changes made in the pages go into it. A
    // persistent set does neither.
    if (name == kNewSearchProfile) {
        RememberedProfile().Empty();
    } else if (!IsPersistentSetName(name)) {
        RememberedProfile() = name;
        SaveSavedSearch(name, m_criteria);
    }
    EndDialog(static_cast<int>(result));
}

// This ending and the IDC_SEARCH_OK button store the same things and differ in the result the
// caller gets.
void CSearchDlg::OnOK()
{
    StoreAndEnd(IDOK);
}

BOOL CSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_SEARCH_OK:
            StoreAndEnd(kSearchDialogOk);
            return TRUE;
        case IDC_SEARCH_SAVE_AS:
            // The record must hold what the controls show before it is saved, just as when the
            // dialog ends, but here the dialog stays open. Delete is opened once a profile has
            // really been saved.
            for (auto& page : m_pages)
                page->UpdateData(TRUE);
            for (int tab = 0; tab < GetTabCount(); ++tab)
                *UseFlagOfTab(tab)
                    = ::IsDlgButtonChecked(m_hWnd, UseBoxOfTab(tab)) == BST_CHECKED ? 1 : 0;
            if (AskAndSaveProfile(this, ::GetDlgItem(m_hWnd, IDC_SEARCH_PROFILE), m_criteria))
                ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_DELETE), TRUE);
            return TRUE;
        case IDC_SEARCH_DELETE: {
            const CString name = ProfileText();
            // A new search and a persistent set are no saved profiles, so there is nothing to
            // delete.
            if (name == kNewSearchProfile || IsPersistentSetName(name))
                return TRUE;
            DeleteSavedSearch(name);
            HWND combo = ::GetDlgItem(m_hWnd, IDC_SEARCH_PROFILE);
            const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
            if (index >= 0)
                ::SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
            SelectProfileInCombo(combo, kNewSearchProfile);
            // Without this, a dialog still waiting for its first new search would keep the deleted
            // profile's criteria; now OnProfileChosen resets them.
            m_firstNewSearch = FALSE;
            OnProfileChosen();
            return TRUE;
        }
        default:
            break;
        }
        // A box ticked by hand becomes explicit and stays ticked on a change of tab. Clearing it
        // hands it back to the rule, so it is ticked again the next time its tab is selected.
        for (int tab = 0; tab < GetTabCount(); ++tab)
            if (id == UseBoxOfTab(tab)) {
                m_explicitUse[static_cast<size_t>(tab)]
                    = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED ? 1 : 0;
                RefreshTabImage(tab);
                return TRUE;
            }
    }
    if (id == IDC_SEARCH_PROFILE && code == CBN_SELCHANGE) {
        OnProfileChosen();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSearchDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_SEARCH_TAB && header->code == TCN_SELCHANGE) {
        // The control has already moved its selection when this notice comes, so the current tab
        // is the new one. SelectTab sets it once more and swaps the pages.
        SelectTab(GetCurrentTab());
        *pResult = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
}
