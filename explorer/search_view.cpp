// explorer/search_view.cpp
//
// The search form: its pages on tabs, the use rule, profiles, and the state switch between
// idle and searching that the document's notices drive (kHintSearchState).
#include "explorer/search_view.h"

#include "album/saved_settings_files.h"
#include "core/corva_doc.h"
#include "core/dialogs/dialog_functions.h"
#include "core/registered_messages.h"
#include "explorer/search_doc.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"

#include <algorithm>
#include <cstdlib>

// The form edits one CSearchParams through five child pages, which are created once and shown one
// at a time on the tabs. Choosing a profile fills the record and RefillAll carries it into the
// controls; StoreAll takes the controls back into the record before a search starts or a profile
// is saved. Four use boxes say which kinds of criteria count, and a box not set explicitly follows
// the tab shown. Start and Stop only call the document, whose state hint then switches the form
// between searching and idle. The categories tab comes and goes with a registered message telling
// whether albums are searched.
IMPLEMENT_DYNCREATE(CSearchView, CFormView)

namespace {

constexpr const char* kNewSearch = kNewSearchProfile;
// The order is shared with UseFlag and the tabs: entry i belongs to tab i + 1, as the where page
// on tab 0 has no use box. Changing one order means changing all three.
constexpr int kUseBoxes[kSearchUseCount]
    = { IDC_USE_ATTRIBUTES, IDC_USE_TEXT, IDC_USE_LOOKS_LIKE, IDC_USE_CATEGORIES };

// The controls right of the tab control, moved right as the tab grows.
constexpr int kRightControls[] = { IDC_SEARCH_PROFILE_GROUP, IDC_SEARCH_PROFILE, IDC_SEARCH_SAVE_AS,
    IDC_SEARCH_DELETE, IDC_SEARCH_START, IDC_SEARCH_STOP, IDC_SEARCH_CLEAR,
    IDC_SEARCH_ADD_TO_RESULTS, IDC_SEARCH_USE_GROUP, IDC_USE_ATTRIBUTES, IDC_USE_TEXT,
    IDC_USE_LOOKS_LIKE, IDC_USE_CATEGORIES };

DWORD* UseFlag(CSearchParams& c, int index)
{
    // In the order of kUseBoxes. The index is not checked, so it must lie in 0 .. kSearchUseCount
    // - 1.
    DWORD* flags[kSearchUseCount]
        = { &c.m_useAttributes, &c.m_useText, &c.m_useLooksLike, &c.m_useCategories };
    return flags[index];
}

} // namespace

void GetLayoutIndexRange(DWORD panes, DWORD* first, DWORD* last)
{
    if (!first || !last)
        return;
    // The last index for 1 to 4 panes, the first being 0 for each: 3 panes give 0 .. 5, 4 panes
    // give 0 .. 13. Any other count keeps the caller's own values, cut to their low 16 bits.
    static const DWORD kLast[] = { 0, 1, 5, 13 };
    if (panes >= 1 && panes <= 4) {
        *first = 0;
        *last = kLast[panes - 1];
        return;
    }
    *first &= 0xFFFF;
    *last &= 0xFFFF;
}

CSearchView::CSearchView()
    : CFormView(FindSearchDialog(IDD_SEARCH_FORM))
    , m_attributesPage(IDD_SEARCH_ATTRIBUTES_PATHS)
{
    m_criteria.Reset(FALSE);
}

CSearchView::~CSearchView()
{
    // A tab control does not destroy the image list it was given, so the view does.
    if (m_tabImages)
        ImageList_Destroy(m_tabImages);
}

CSearchDoc* CSearchView::GetSearchDoc() const
{
    // Null when the view has no document or one of another class; the callers test for it.
    return dynamic_cast<CSearchDoc*>(m_pDocument);
}

// ---- set-up ------------------------------------------------------------------------------------

void CSearchView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    FillProfileCombo(::GetDlgItem(m_hWnd, IDC_SEARCH_PROFILE));

    HWND tab = ::GetDlgItem(m_hWnd, IDC_SEARCH_TAB);
    m_tabImages = MakeSearchTabImages();
    ::SendMessage(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_tabImages));
    // The array order gives the tab numbers that the rest of the form counts on: where 0,
    // attributes 1, text 2, looks like 3.
    CSearchPageBase* tabbed[] = { &m_wherePage, &m_attributesPage, &m_textPage, &m_looksLikePage };
    for (CSearchPageBase* page : tabbed) {
        page->CreatePage(this, &m_criteria);
        TCITEM item {};
        item.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE;
        CString title = page->GetTitle();
        title.Remove('&');
        item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(title));
        // The tab carries its page as a pointer, which GetPageOfTab reads back. The pages are
        // members of the view, so the pointer holds as long as the view does.
        item.lParam = reinterpret_cast<LPARAM>(page);
        // No image yet. RefreshTabImage sets one on the tabs with a use box; the where tab has
        // none and stays without.
        item.iImage = -1;
        ::SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(GetTabCount()),
            reinterpret_cast<LPARAM>(&item));
    }
    // Created with the others but given no tab; ShowAlbumsSearched adds one once albums are
    // searched.
    m_categoriesPage.CreatePage(this, &m_criteria);
    // Measures all five windows, so every page must exist by now.
    PlacePages();
    for (int i = 0; i < kSearchUseCount; ++i)
        RefreshTabImage(i);
    // Sets the record, the controls and the explicit flags, which SelectTab needs for the use
    // rule, so it comes first.
    OnProfileChosen(); // "New search"
    SelectTab(0);
    SetSearching(FALSE);
}

void CSearchView::PlacePages()
{
    HWND tab = ::GetDlgItem(m_hWnd, IDC_SEARCH_TAB);
    LONG width = 0, height = 0;
    for (CSearchPageBase* page : std::initializer_list<CSearchPageBase*> {
             &m_wherePage, &m_attributesPage, &m_textPage, &m_looksLikePage, &m_categoriesPage }) {
        RECT r {};
        ::GetWindowRect(page->m_hWnd, &r);
        // Width and height are taken separately, so the area fits every page even when the widest
        // is not the tallest.
        width = std::max(width, r.right - r.left);
        height = std::max(height, r.bottom - r.top);
    }
    const RECT before = ChildRect(m_hWnd, tab);
    // A display area of the wanted size goes in, and TCM_ADJUSTRECT with TRUE turns it into the
    // window size the tab needs around it. Only the size of the result is used.
    RECT display { before.left, before.top, before.left + width, before.top + height };
    ::SendMessage(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&display));
    // The tab keeps its corner; its display area holds the largest page.
    const LONG tabWidth = display.right - display.left;
    const LONG tabHeight = display.bottom - display.top;
    ::SetWindowPos(
        tab, nullptr, before.left, before.top, tabWidth, tabHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // The opposite direction: from a window at 0,0 the message gives the display area, whose left
    // and top are the offset of the pages inside the tab.
    RECT area { 0, 0, tabWidth, tabHeight };
    ::SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (CSearchPageBase* page : std::initializer_list<CSearchPageBase*> {
             &m_wherePage, &m_attributesPage, &m_textPage, &m_looksLikePage, &m_categoriesPage })
        ::SetWindowPos(page->m_hWnd, tab, before.left + area.left, before.top + area.top, 0, 0,
            SWP_NOSIZE | SWP_NOACTIVATE);
    // Measured against the old width: a tab going from 300 to 340 moves the right-hand controls by
    // 40, and a narrower one moves them left. When the size already fits, the growth is 0 and
    // nothing shifts.
    const LONG growth = tabWidth - (before.right - before.left);
    for (int id : kRightControls) {
        HWND child = ::GetDlgItem(m_hWnd, id);
        const RECT r = ChildRect(m_hWnd, child);
        ::SetWindowPos(child, nullptr, r.left + growth, r.top, 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(child, nullptr, TRUE);
    }
    // Read after the moves above, so the scroll range covers the controls in their final places.
    // OnUpdate reports this same size to whoever asks for the form's size.
    const RECT clear = ChildRect(m_hWnd, ::GetDlgItem(m_hWnd, IDC_SEARCH_CLEAR));
    const RECT placed = ChildRect(m_hWnd, tab);
    SetScrollSizes(MM_TEXT,
        SIZE { placed.right + placed.left + (clear.right - clear.left) + 10,
            placed.bottom + placed.top });
}

// ---- tabs and the use rule ---------------------------------------------------------------------

int CSearchView::GetTabCount() const
{
    return static_cast<int>(
        ::SendMessage(::GetDlgItem(m_hWnd, IDC_SEARCH_TAB), TCM_GETITEMCOUNT, 0, 0));
}

int CSearchView::GetCurrentTab() const
{
    // -1 when no tab is selected; ApplyUseRule then matches no box.
    return static_cast<int>(
        ::SendMessage(::GetDlgItem(m_hWnd, IDC_SEARCH_TAB), TCM_GETCURSEL, 0, 0));
}

CSearchPageBase* CSearchView::GetPageOfTab(int tab) const
{
    TCITEM item {};
    item.mask = TCIF_PARAM;
    // Fails for an index without a tab, such as -1, and the caller gets null.
    if (!::SendMessage(::GetDlgItem(m_hWnd, IDC_SEARCH_TAB), TCM_GETITEM, static_cast<WPARAM>(tab),
            reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<CSearchPageBase*>(item.lParam);
}

void CSearchView::RefreshTabImage(int useIndex)
{
    const int tab = useIndex + 1;
    // The categories box has index 3 and so tab 4, which does not exist while only four tabs are
    // shown; there is then no image to set.
    if (tab >= GetTabCount())
        return;
    TCITEM item {};
    item.mask = TCIF_IMAGE;
    // Image 0 marks a kind in use, 1 one that is not. The box is asked, not the record, because
    // the record gets the flags only in StoreAll.
    item.iImage = ::IsDlgButtonChecked(m_hWnd, kUseBoxes[useIndex]) == BST_CHECKED ? 0 : 1;
    ::SendMessage(::GetDlgItem(m_hWnd, IDC_SEARCH_TAB), TCM_SETITEM, static_cast<WPARAM>(tab),
        reinterpret_cast<LPARAM>(&item));
}

void CSearchView::ApplyUseRule()
{
    const int shown = GetCurrentTab();
    for (int i = 0; i < kSearchUseCount; ++i) {
        // A box set explicitly is left alone; the others are checked only while their own tab is
        // shown. With no explicit box, going from tab 2 to tab 3 clears the text box and checks
        // the looks-like box.
        if (!m_explicitUse[i])
            ::CheckDlgButton(m_hWnd, kUseBoxes[i], shown == i + 1 ? BST_CHECKED : 0);
        RefreshTabImage(i);
    }
}

void CSearchView::LeaveTab()
{
    CSearchPageBase* page = m_pCurrentPage;
    if (!page)
        return;
    // The focus is noted before the page is hidden, because hiding takes it away. m_pCurrentPage
    // is left as it is; the callers set it.
    page->SaveFocus();
    page->ShowWindow(SW_HIDE);
    page->EnableWindow(FALSE);
    // The where page is written back at once, since SelectTab reads m_searchAlbums from the record
    // to set up the next page.
    if (page == &m_wherePage)
        m_wherePage.UpdateData(TRUE);
    // While no album is searched, the page is refilled from the record, which drops entries not
    // yet stored.
    if (page == &m_categoriesPage && !m_criteria.m_searchAlbums)
        m_categoriesPage.FillFromParameters();
}

void CSearchView::SelectTab(int tab)
{
    if (tab < 0 || tab >= GetTabCount())
        return;
    CSearchPageBase* page = GetPageOfTab(tab);
    // Setting the selection by message sends no TCN_SELCHANGING, so the old page is left here.
    // After a click OnNotify has already left it and m_pCurrentPage is null, which makes this
    // LeaveTab return at once.
    if (page != m_pCurrentPage)
        LeaveTab();
    ::SendMessage(::GetDlgItem(m_hWnd, IDC_SEARCH_TAB), TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    m_pCurrentPage = page;
    if (page) {
        // A page chosen during a search is shown but stays disabled; SetSearching enables it when
        // the search ends.
        page->EnableWindow(!m_searching);
        // Right after the tab in the sibling order, as a property sheet places its pages.
        ::SetWindowPos(page->m_hWnd, ::GetDlgItem(m_hWnd, IDC_SEARCH_TAB), 0, 0, 0, 0,
            SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        page->SetAlbumsSearched(m_criteria.m_searchAlbums);
        page->RestoreFocus();
    }
    // Last, because the rule reads the tab now selected.
    ApplyUseRule();
}

void CSearchView::ShowAlbumsSearched(BOOL searched)
{
    m_textPage.SetAlbumsSearched(searched);
    m_categoriesPage.SetAlbumsSearched(searched);
    m_attributesPage.ShowFolderPatterns(searched);
    HWND tab = ::GetDlgItem(m_hWnd, IDC_SEARCH_TAB);
    HWND box = ::GetDlgItem(m_hWnd, IDC_USE_CATEGORIES);
    if (searched) {
        // The message may come again with the same state; the flag keeps a second tab from being
        // added.
        if (!m_categoriesTab) {
            TCITEM item {};
            item.mask = TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE;
            CString title = m_categoriesPage.GetTitle();
            item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(title));
            item.lParam = reinterpret_cast<LPARAM>(&m_categoriesPage);
            item.iImage = 1;
            ::SendMessage(tab, TCM_INSERTITEM, static_cast<WPARAM>(GetTabCount()),
                reinterpret_cast<LPARAM>(&item));
            m_categoriesTab = TRUE;
        }
        ::ShowWindow(box, SW_SHOW);
        ::EnableWindow(box, !m_searching);
        RefreshTabImage(3);
        return;
    }
    if (m_categoriesTab) {
        const BOOL wasShown = m_pCurrentPage == &m_categoriesPage;
        // The page is left while its tab still exists. The pointer is then cleared so that
        // SelectTab(0) below does not leave it a second time.
        if (wasShown) {
            LeaveTab();
            m_pCurrentPage = nullptr;
        }
        ::SendMessage(tab, TCM_DELETEITEM, static_cast<WPARAM>(GetTabCount() - 1), 0);
        // The tab was appended behind the other four, so the last tab is the one deleted.
        m_categoriesTab = FALSE;
        if (wasShown)
            SelectTab(0);
    }
    ::ShowWindow(box, SW_HIDE);
    ::EnableWindow(box, FALSE);
}

// ---- storing and refilling ---------------------------------------------------------------------

void CSearchView::StoreAll()
{
    // Hidden pages are stored too, as only the where page is written back when its tab is left.
    // Each page writes its own part of the shared record.
    for (CSearchPageBase* page : std::initializer_list<CSearchPageBase*> {
             &m_wherePage, &m_attributesPage, &m_textPage, &m_looksLikePage, &m_categoriesPage })
        page->UpdateData(TRUE);
    for (int i = 0; i < kSearchUseCount; ++i)
        *UseFlag(m_criteria, i) = ::IsDlgButtonChecked(m_hWnd, kUseBoxes[i]) == BST_CHECKED ? 1 : 0;
}

void CSearchView::RefillAll()
{
    // The flag stands only while the controls are being filled from the record.
    m_filling = TRUE;
    for (CSearchPageBase* page : std::initializer_list<CSearchPageBase*> {
             &m_attributesPage, &m_textPage, &m_looksLikePage, &m_categoriesPage, &m_wherePage })
        page->FillFromParameters();
    for (int i = 0; i < kSearchUseCount; ++i) {
        ::CheckDlgButton(m_hWnd, kUseBoxes[i], *UseFlag(m_criteria, i) ? BST_CHECKED : 0);
        RefreshTabImage(i);
    }
    m_filling = FALSE;
}

// ---- profiles ----------------------------------------------------------------------------------

CString CSearchView::ProfileText() const
{
    return GetProfileComboText(::GetDlgItem(m_hWnd, IDC_SEARCH_PROFILE));
}

void CSearchView::SelectProfile(LPCTSTR name)
{
    SelectProfileInCombo(::GetDlgItem(m_hWnd, IDC_SEARCH_PROFILE), name);
}

void CSearchView::OnProfileChosen()
{
    const CString name = ProfileText();
    // A new search starts from the defaults, so nothing of the profile chosen before it remains in
    // the members that Reset sets.
    if (name == kNewSearch)
        m_criteria.Reset(FALSE);
    else
        LoadSavedSearch(name, m_criteria); // a failed load leaves the criteria as they were
    RefillAll();
    for (int i = 0; i < kSearchUseCount; ++i) {
        // The kinds a profile uses count as chosen by the user and stay checked on every tab. A
        // new search has only attributes in use, so that box stays on, while the text box is on
        // only as long as its tab is shown.
        m_explicitUse[i] = *UseFlag(m_criteria, i) ? 1 : 0;
        RefreshTabImage(i);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_DELETE), name != kNewSearch && !m_searching);
}

void CSearchView::OnDeleteProfile()
{
    const CString name = ProfileText();
    if (name == kNewSearch)
        return;
    DeleteSavedSearch(name);
    HWND combo = ::GetDlgItem(m_hWnd, IDC_SEARCH_PROFILE);
    // The row is looked up before SelectProfile moves the selection, or the wrong entry would be
    // deleted.
    const LRESULT index = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (index >= 0)
        ::SendMessage(combo, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SelectProfile(kNewSearch);
    // Changing the selection by message sends no CBN_SELCHANGE, so the criteria are reset by a
    // direct call.
    OnProfileChosen();
}

void CSearchView::OnSaveAs()
{
    // The record may lag behind the controls until now; storing first makes the saved profile
    // match what the form shows.
    StoreAll();
    // After a save the combo stands on a named profile, which can be deleted, unless a search is
    // running.
    if (AskAndSaveProfile(this, ::GetDlgItem(m_hWnd, IDC_SEARCH_PROFILE), m_criteria))
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_DELETE), !m_searching);
}

// ---- the search --------------------------------------------------------------------------------

void CSearchView::OnStart()
{
    CSearchDoc* doc = GetSearchDoc();
    if (!doc)
        return;
    // Must precede both the saving and the start, which read the record.
    StoreAll();
    if (::IsDlgButtonChecked(m_hWnd, IDC_SEARCH_ADD_TO_RESULTS) != BST_CHECKED)
        doc->ClearResults();
    const CString profile = ProfileText();
    // Starting under a named profile overwrites it with the criteria as they now stand; "New
    // search" is never saved.
    if (profile != kNewSearch)
        SaveSavedSearch(profile, m_criteria);
    // The form is not switched here. The document's kHintSearchState does that, so the buttons
    // follow the real state of the search.
    doc->StartSearch(&m_criteria);
}

void CSearchView::OnStop()
{
    if (CSearchDoc* doc = GetSearchDoc())
        doc->StopSearch();
}

void CSearchView::OnClear()
{
    if (CSearchDoc* doc = GetSearchDoc())
        doc->ClearResults();
}

void CSearchView::SetSearching(BOOL searching)
{
    // Kept because SelectTab, ShowAlbumsSearched and the profile functions consult it when they
    // enable controls later.
    m_searching = searching;
    const BOOL idle = !searching;
    for (int id : { IDC_SEARCH_START, IDC_SEARCH_CLEAR, IDC_SEARCH_TAB, IDC_SEARCH_ADD_TO_RESULTS,
             IDC_SEARCH_PROFILE_GROUP, IDC_SEARCH_PROFILE, IDC_SEARCH_SAVE_AS })
        ::EnableWindow(::GetDlgItem(m_hWnd, id), idle);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_DELETE), idle && ProfileText() != kNewSearch);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SEARCH_STOP), searching);
    // The group box fills its inside when its state changes: what lies in it is drawn again.
    for (int id : { IDC_SEARCH_PROFILE, IDC_SEARCH_SAVE_AS, IDC_SEARCH_DELETE })
        ::InvalidateRect(::GetDlgItem(m_hWnd, id), nullptr, TRUE);
    // Only the shown page needs switching: LeaveTab has disabled the one before it, and SelectTab
    // sets the state of the next.
    if (m_pCurrentPage)
        m_pCurrentPage->EnableWindow(idle);
}

void CSearchView::PrepareSimilarSearch(const CStringArray& pair)
{
    // The first string is the folder, the second the sample picture, with "|" and a page number
    // behind it if wanted. With either one empty the form stays as it is.
    if (pair.GetSize() < 2 || pair[0].IsEmpty() || pair[1].IsEmpty())
        return;
    m_criteria.Reset(FALSE);
    m_criteria.m_folders = pair[0];
    m_criteria.m_searchFolders = 1;
    m_criteria.m_includeSubfolders = 1;
    m_criteria.m_useLooksLike = 1;
    // A file name cannot contain '|', so the first one ends the path: "C:\a.tif|3" gives
    // "C:\a.tif" and page 3. Page 0 or text that is no number becomes 1, and without a bar the
    // page stays at the 1 set by Reset.
    const int bar = pair[1].Find('|');
    m_criteria.m_sampleImage = bar >= 0 ? pair[1].Left(bar) : pair[1];
    if (bar >= 0)
        m_criteria.m_samplePage = static_cast<DWORD>(std::max(1L, std::atol(pair[1].Mid(bar + 1))));
    // Before SelectTab, because leaving the where page writes its controls into the record and the
    // old folders would replace the new one.
    RefillAll();
    // The looks-like tab, so the use rule leaves its box checked.
    SelectTab(3);
}

// ---- messages ----------------------------------------------------------------------------------

void CSearchView::OnUpdate(CView* pSender, LPARAM lHint, CObject* /*pHint*/)
{
    auto* hint = reinterpret_cast<ViewHint*>(lHint);
    // An ordinary update has a hint of 0 and is ignored, as is one this view sent itself. The
    // query codes below answer by writing into the sender's hint.
    if (!hint || pSender == this)
        return;
    switch (hint->code) {
    case kHintQueryPane:
        hint->param = m_viewValue;
        break;
    case kHintQueryViewStyle:
        hint->param = 8; // the search form's view style
        break;
    case kHintSetPane:
        m_viewValue = static_cast<DWORD>(hint->param);
        break;
    case kHintAlbumRemoved:
        if (auto* path = reinterpret_cast<LPCTSTR>(hint->param))
            m_wherePage.AlbumRemoved(path);
        break;
    case kHintSearchAlbumRenamed:
        if (auto* pair = reinterpret_cast<const CStringArray*>(hint->param);
            pair && pair->GetSize() >= 2)
            m_wherePage.AlbumRenamed((*pair)[0], (*pair)[1]);
        break;
    case kHintSearchState:
        // The parameter is 0 while a search runs, hence the reversed test.
        SetSearching(hint->param == 0);
        break;
    case kHintQueryFormSize:
        if (auto* rect = reinterpret_cast<RECT*>(hint->param)) {
            // Only the right and bottom edges are set, counted from the caller's own left and top.
            const SIZE total = GetTotalSize();
            rect->right = rect->left + total.cx;
            rect->bottom = rect->top + total.cy;
        }
        break;
    case kHintPrepareSimilarSearch:
        if (auto* pair = reinterpret_cast<const CStringArray*>(hint->param))
            PrepareSimilarSearch(*pair);
        break;
    default:
        break;
    }
}

BOOL CSearchView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_SEARCH_START:
            OnStart();
            return TRUE;
        case IDC_SEARCH_STOP:
            OnStop();
            return TRUE;
        case IDC_SEARCH_CLEAR:
            OnClear();
            return TRUE;
        case IDC_SEARCH_SAVE_AS:
            OnSaveAs();
            return TRUE;
        case IDC_SEARCH_DELETE:
            OnDeleteProfile();
            return TRUE;
        default:
            break;
        }
        for (int i = 0; i < kSearchUseCount; ++i)
            if (id == kUseBoxes[i]) {
                // Only a user's click gets here, as CheckDlgButton sends no notice. A box switched
                // on holds on all tabs; one switched off follows the tabs again from the next tab
                // change.
                m_explicitUse[i] = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED ? 1 : 0;
                RefreshTabImage(i);
                return TRUE;
            }
    }
    if (id == IDC_SEARCH_PROFILE && code == CBN_SELCHANGE) {
        OnProfileChosen();
        return TRUE;
    }
    return CFormView::OnCommand(wParam, lParam);
}

BOOL CSearchView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_SEARCH_TAB) {
        // Sent while the old tab is still selected. The page is left and forgotten here, and the
        // result 0 lets the change go on to TCN_SELCHANGE, where the new page is shown.
        if (header->code == TCN_SELCHANGING) {
            LeaveTab();
            m_pCurrentPage = nullptr;
            *pResult = 0;
            return TRUE;
        }
        if (header->code == TCN_SELCHANGE) {
            SelectTab(GetCurrentTab());
            *pResult = 0;
            return TRUE;
        }
    }
    return CFormView::OnNotify(wParam, lParam, pResult);
}

LRESULT CSearchView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message that could not be registered has the number 0, which is also WM_NULL; the second
    // test keeps that message from being taken for this one.
    if (message == WM_CORVA_ALBUM_IN_SEARCH && WM_CORVA_ALBUM_IN_SEARCH != 0) {
        ShowAlbumsSearched(wParam != 0);
        return 0;
    }
    return CFormView::WindowProc(message, wParam, lParam);
}
