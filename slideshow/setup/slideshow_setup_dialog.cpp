// slideshow/setup/slideshow_setup_dialog.cpp
//
// The slideshow setup dialog: opening (working copy, pages, the remembered tab), the tabs
// that follow the general page's switches, checking every page before a tab change, OK,
// Start, the profile's save and reload, and the preview of the background and a sample.
#include "slideshow/setup/slideshow_setup_dialog.h"

#include "core/dialogs/help_dialog.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "resources/corvan/slideshow_setup_dialogs.h"
#include "slideshow/model/document_profiles.h"
#include "slideshow/model/effect_files.h"
#include "slideshow/model/slide_decorations.h"
#include "slideshow/model/title_paint.h"
#include "slideshow/setup/effect_tree_dialog.h"
#include "slideshow/setup/music_files_dialog.h"
#include "slideshow/setup/shape_tree_dialog.h"
#include "slideshow/setup/slide_item_settings_dialog.h"
#include "slideshow/setup/slideshow_general_page.h"
#include "slideshow/setup/text_layout_dialog.h"
#include "slideshow/setup/text_properties_dialog.h"
#include "slideshow/setup/transition_tree_dialog.h"

#include <algorithm>

namespace {

// Runs the slideshow setup on a working copy of the caller's profile, for a whole show or for a
// single item. The pages hold pointers into that copy and write to it when their checks pass; a
// successful exchange of the dialog then copies it to the target. All pages exist from the start,
// while tabs come and go with the switches, so a tab finds its page through the pointer it
// carries. The first exchange must fill the copy before the pages are built.
constexpr DWORD kHelpShowMode = 7800;
constexpr DWORD kHelpItemMode = 12300;
constexpr DWORD kHelpItemEffects = 9600;
constexpr UINT kCloseText = 59637;
constexpr UINT kItemTitleText = 59670;

// The sample slide of the preview: a landscape in three bands, drawn, not loaded, over the
// transition's fill, with the profile's shape and title over it when the show draws them.
void PaintSample(HDC dc, const RECT& area, const CSlideShowProfile& profile)
{
    const int w = area.right - area.left, h = area.bottom - area.top;
    // An eighth is left free on each side. In an area of 160 by 80 the slide runs from 20 to 140
    // across and from 10 to 70 down, so sh is 60.
    RECT slide { area.left + w / 8, area.top + h / 8, area.right - w / 8, area.bottom - h / 8 };
    const int sh = slide.bottom - slide.top;
    // The transition's fill is what the screen shows around the coming slide.
    if (profile.settings.showTransitions)
        PaintTransitionFill(dc, profile.settings.transition, area, nullptr);
    // Edges in tenths of the slide's height. With a height of 60 the bands cover 0 to 30, 30 to 42
    // and 42 to 60; each starts where the one before ends, so rounding leaves no gap.
    const struct {
        int from, to;
        COLORREF color;
    } kBands[] = { { 0, 5, RGB(110, 160, 220) }, { 5, 7, RGB(70, 120, 60) },
        { 7, 10, RGB(150, 120, 70) } };
    for (const auto& band : kBands) {
        RECT r { slide.left, slide.top + sh * band.from / 10, slide.right,
            slide.top + sh * band.to / 10 };
        HBRUSH brush = CreateSolidBrush(band.color);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    // Drawn after the bands and before the title, so the title ends up on top.
    if (profile.settings.showShapes)
        PaintSlideShape(dc, profile.settings.shapes, area, &slide);
    if (profile.settings.showTitle) {
        // The title as large against the preview as it is against the screen.
        CTextBlock title = profile.settings.title;
        // At least 1, as it is the divisor below.
        const int screen = std::max(1, GetSystemMetrics(SM_CYSCREEN));
        // Refers to the local copy of the title, so the scaling does not reach the profile.
        LONG& height = title.font.lf.lfHeight; // 0: the painter's own share of the area
        // The sign tells character height from cell height and must survive the scaling. A height
        // of -48 on a 1080 line screen becomes -4 in a preview 90 high. A height of -6 would round
        // to 0, which means something else, so it is held at -1.
        if (height != 0)
            height = height < 0 ? std::min<LONG>(-1, height * (area.bottom - area.top) / screen)
                                : std::max<LONG>(1, height * (area.bottom - area.top) / screen);
        // A width of 0 stays 0, which leaves the choice of width to the font mapper.
        title.font.lf.lfWidth = title.font.lf.lfWidth * (area.bottom - area.top) / screen;
        PaintTitle(dc, title, area, &slide, TitleText(title, nullptr));
    }
}

} // namespace

BOOL CSlideShowSetupPage::CreatePage(CWnd* parent)
{
    // Page templates live in two tables; the setup table is asked first and the page table only
    // when it has no such id.
    const DLGTEMPLATE* dialog = FindSlideshowSetupDialog(m_templateId);
    if (!dialog)
        dialog = FindSlideshowPageDialog(m_templateId);
    return CreateIndirect(dialog, parent);
}

// Must be called before CreatePage, which picks the template by the id replaced here. The flags
// stay owned by the caller and have to outlive the page; a null pointer means the page has no such
// box to exchange.
void CSlideShowSetupPage::SetItemMode(UINT templateId, BOOL* useOwn, BOOL* enabled)
{
    m_templateId = templateId;
    m_itemMode = TRUE;
    m_useOwn = useOwn;
    m_itemEnabled = enabled;
}

void CSlideShowSetupPage::DoDataExchange(CDataExchange* pDX)
{
    CContextHelpDialog::DoDataExchange(pDX);
    if (!m_itemMode)
        return;
    // Both the flag and the box have to be there, as item templates may come without one of them.
    if (m_useOwn && ::GetDlgItem(m_hWnd, IDC_ITEM_USE_OWN)) {
        // DDX_Check works on an int, so the flag goes through a local. When showing, the value
        // comes back unchanged and the flag is merely normalized to TRUE or FALSE.
        int own = *m_useOwn ? 1 : 0;
        DDX_Check(pDX, IDC_ITEM_USE_OWN, own);
        *m_useOwn = own == BST_CHECKED;
    }
    if (m_itemEnabled && ::GetDlgItem(m_hWnd, IDC_ITEM_DISABLE)) {
        // The box says the opposite of the flag: an enabled part gives 0 and a clear box, and a
        // ticked box stores FALSE.
        int disabled = *m_itemEnabled ? 0 : 1;
        DDX_Check(pDX, IDC_ITEM_DISABLE, disabled);
        *m_itemEnabled = disabled != BST_CHECKED;
    }
}

BOOL CSlideShowSetupPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Both boxes decide what the rest of the page may do, so a click on either recalculates the
    // whole page.
    if (m_itemMode && HIWORD(wParam) == BN_CLICKED
        && (LOWORD(wParam) == IDC_ITEM_USE_OWN || LOWORD(wParam) == IDC_ITEM_DISABLE)) {
        ApplyItemEnabling();
        return TRUE;
    }
    return CContextHelpDialog::OnCommand(wParam, lParam);
}

// Three outcomes: without own settings all controls but that box are off, including the disable
// box; with own settings and the part disabled, the two boxes stay on; otherwise everything is on
// and the page's own rules narrow it down.
void CSlideShowSetupPage::ApplyItemEnabling()
{
    if (!m_itemMode)
        return;
    const BOOL own = ::IsDlgButtonChecked(m_hWnd, IDC_ITEM_USE_OWN) == BST_CHECKED;
    const BOOL off = ::IsDlgButtonChecked(m_hWnd, IDC_ITEM_DISABLE) == BST_CHECKED;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        if (id == IDC_ITEM_USE_OWN)
            continue;
        ::EnableWindow(child, id == IDC_ITEM_DISABLE ? own : own && !off);
    }
    // After the loop, because the loop has just enabled every control and would undo what the
    // page's rules switch off.
    if (own && !off)
        ApplyPageRules();
}

// Lets one page class serve templates with and without a radio group. Where the group is missing,
// the value stays untouched.
void CSlideShowSetupPage::DDX_OptionalRadio(CDataExchange* pDX, int nIDC, int& value)
{
    if (::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC))
        DDX_Radio(pDX, nIDC, value);
}

BEGIN_MESSAGE_MAP(CSlideShowSetupDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_SETUP_START, OnStart)
ON_BN_CLICKED(IDC_SETUP_SHOW, OnShowPreview)
ON_REGISTERED_MESSAGE(WM_CORVA_TAB_STATUS, OnTabStatus)
ON_REGISTERED_MESSAGE(WM_CORVA_SAVE_PROFILE, OnSaveProfile)
ON_REGISTERED_MESSAGE(WM_CORVA_RELOAD_PROFILE, OnReloadProfile)
ON_NOTIFY(TCN_SELCHANGING, IDC_SETUP_TABS, OnTabSelChanging)
ON_NOTIFY(TCN_SELCHANGE, IDC_SETUP_TABS, OnTabSelChange)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSlideShowSetupDlg::CSlideShowSetupDlg(CSlideShowProfile* target, CStringArray* oldMusic,
    BOOL album, CCorvaDoc* document, BOOL screenSaver, CWnd* parent)
    : m_working(TRUE)
    , m_target(target)
    , m_oldMusic(oldMusic)
    , m_screenSaver(screenSaver)
    , m_album(album)
    , m_document(document)
{
    m_pParentWnd = parent;
    m_nIDHelp = kHelpShowMode;
}

// The mode for one item. It builds on the show's constructor with no old music list and no screen
// saver, then changes the mode before any window exists.
CSlideShowSetupDlg::CSlideShowSetupDlg(
    CSlideShowProfile* target, BOOL album, CCorvaDoc* document, CWnd* parent)
    : CSlideShowSetupDlg(target, nullptr, album, document, FALSE, parent)
{
    m_showMode = FALSE;
    m_canStart = FALSE;
    m_nIDHelp = kHelpItemMode;
}

CSlideShowSetupDlg::~CSlideShowSetupDlg() = default;

INT_PTR CSlideShowSetupDlg::DoModal()
{
    // Nothing to edit, so no window is opened and the caller gets the usual failure value.
    if (!m_target)
        return -1;
    InitModalIndirect(FindSlideshowSetupDialog(IDD_SLIDESHOW_SETUP), m_pParentWnd);
    return CContextHelpDialog::DoModal();
}

// Null stands for an index out of range and also for a page whose window could not be created, so
// callers test the result.
CSlideShowSetupPage* CSlideShowSetupDlg::GetPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<size_t>(index)].get();
}

// The base call runs the first exchange, which attaches the tab control and fills the working
// copy. The pages are built after it because they read their values from that copy when their
// windows open.
BOOL CSlideShowSetupDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    if (!m_showMode)
        ::SetWindowText(m_hWnd, LoadResString(kItemTitleText));
    // Start is offered for a show that the caller allows to start, and neither for an item nor for
    // the screen saver.
    if (!m_showMode || m_screenSaver || !m_canStart) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SETUP_START), FALSE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SETUP_START), SW_HIDE);
    }
    if (m_showMode)
        CreatePages();
    else
        CreateItemPages();
    // The number of tabs depends on the switches, so a remembered tab may be out of range this
    // time; the first one is taken instead.
    int tab = static_cast<int>(ReadSettingDword("Presentation", TabSetting(), 0));
    if (tab < 0 || tab >= m_tabs.GetItemCount())
        tab = 0;
    m_tabs.SetCurSel(tab);
    // Selecting a tab from code sends no notifications, so the page has to be brought up by hand
    // here and wherever else SetCurSel is used.
    ShowCurrentPage();
    return TRUE;
}

void CSlideShowSetupDlg::CreateItemPages()
{
    // The pages receive addresses inside m_working, which is a member and keeps its place when its
    // contents are replaced. That is why a reload can fill it anew without rebuilding the pages.
    CSlideShowSettings& s = m_working.settings;
    m_pages.clear();
    m_pages.resize(kItemPageCount);
    m_pages[kItemPageGeneral] = std::make_unique<CSlideItemSettingsDlg>(&m_working);
    auto transitions
        = std::make_unique<CTransitionTreeDlg>(&s.transition, &m_working.transitionEffectTable);
    transitions->SetItemMode(
        IDD_ITEM_TRANSITIONS, &s.transition.itemUseOwn, &s.transition.itemEnabled);
    m_pages[kItemPageTransitions] = std::move(transitions);
    auto effects = std::make_unique<CEffectTreeDlg>(
        &s.imageEffect, &m_wholeFrame, &m_working.effectTable, FALSE, kHelpItemEffects);
    effects->SetItemMode(IDD_ITEM_EFFECTS, &s.imageEffect.itemUseOwn, &s.imageEffect.itemEnabled);
    m_pages[kItemPageEffects] = std::move(effects);
    auto shapes = std::make_unique<CShapeTreeDlg>(&s.shapes);
    shapes->SetItemMode(IDD_ITEM_SHAPES, &s.shapes.itemUseOwn, &s.shapes.itemEnabled);
    m_pages[kItemPageShapes] = std::move(shapes);
    auto title = std::make_unique<CTextPropertiesDlg>(&s.title, m_document, m_album);
    title->SetItemMode(IDD_ITEM_TITLE, &s.title.itemUseOwn, &s.title.itemEnabled);
    m_pages[kItemPageTitle] = std::move(title);
    // Creates the windows, so every SetItemMode call has to stand above this line.
    PlacePages();
    // Every page of an item has its tab, in page order.
    for (int index = 0; index < kItemPageCount; ++index)
        AddTab(index, m_tabs.GetItemCount());
}

// Pages are made for switched-off parts too. Ticking a switch later then only has to add a tab.
void CSlideShowSetupDlg::CreatePages()
{
    m_pages.clear();
    m_pages.resize(kSetupPageCount);
    m_pages[kSetupPageGeneral] = std::make_unique<CSlideShowGeneralPage>(&m_working, m_album);
    m_pages[kSetupPageMusic]
        = std::make_unique<CMusicFilesDlg>(&m_working.settings.musicFiles, m_document);
    m_pages[kSetupPageTransitions] = std::make_unique<CTransitionTreeDlg>(
        &m_working.settings.transition, &m_working.transitionEffectTable);
    m_pages[kSetupPageEffects] = std::make_unique<CEffectTreeDlg>(
        &m_working.settings.imageEffect, &m_wholeFrame, &m_working.effectTable);
    m_pages[kSetupPageShapes] = std::make_unique<CShapeTreeDlg>(&m_working.settings.shapes);
    m_pages[kSetupPageTitle]
        = std::make_unique<CTextPropertiesDlg>(&m_working.settings.title, m_document, m_album);
    m_pages[kSetupPageCaptions] = std::make_unique<CTextLayoutDlg>(&m_working, m_document);
    PlacePages();
    // The general tab goes in first and stays at position 0; OnTabStatus refuses to remove it and
    // OnReloadProfile relies on its place.
    AddTab(kSetupPageGeneral, 0);
    AddTabsBySwitches();
}

void CSlideShowSetupDlg::PlacePages()
{
    // The pages sit in the tab control's display area, after the preview's label.
    RECT area {};
    ::GetWindowRect(m_tabs.m_hWnd, &area);
    ::SendMessage(m_tabs.m_hWnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // GetWindowRect gave screen coordinates, while SetWindowPos places a child relative to its
    // parent's client area.
    ScreenToClient(&area);
    HWND label = ::GetDlgItem(m_hWnd, IDC_SETUP_PREVIEW_LABEL);
    for (auto& page : m_pages) {
        if (!page)
            continue;
        // A page that cannot be created leaves an empty slot, so the others keep their page
        // numbers. AddTab later skips it.
        if (!page->CreatePage(this)) {
            page.reset();
            continue;
        }
        ::SetWindowPos(page->m_hWnd, label, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        ::EnableWindow(page->m_hWnd, FALSE);
        ::ShowWindow(page->m_hWnd, SW_HIDE);
    }
}

void CSlideShowSetupDlg::AddTabsBySwitches()
{
    // Rows are appended one after another, so their order here is the order of the tabs on opening
    // and after a reload.
    const CSlideShowSettings& s = m_working.settings;
    const struct {
        int page;
        DWORD on;
    } kSwitches[]
        = { { kSetupPageMusic, m_working.playMusic }, { kSetupPageTransitions, s.showTransitions },
              { kSetupPageEffects, s.showEffects }, { kSetupPageShapes, s.showShapes },
              { kSetupPageTitle, s.showTitle }, { kSetupPageCaptions, s.showCaptions } };
    for (const auto& row : kSwitches)
        if (row.on)
            AddTab(row.page, m_tabs.GetItemCount());
}

void CSlideShowSetupDlg::AddTab(int pageIndex, int position)
{
    CSlideShowSetupPage* page = GetPage(pageIndex);
    // The FindTab test keeps a page from getting a second tab when it is asked for twice.
    if (!page || !page->m_hWnd || FindTab(page) >= 0)
        return;
    const CString text = LoadResString(page->GetTabTextId());
    TCITEM item {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    // The structure wants a writable pointer, but inserting only reads the text, and the control
    // keeps its own copy after the local string is gone.
    item.pszText = const_cast<LPSTR>(text.GetString());
    // The tab borrows the page owned by m_pages. TabPage turns the value back into a pointer, so a
    // page must not go away while its tab exists.
    item.lParam = reinterpret_cast<LPARAM>(page);
    ::SendMessage(m_tabs.m_hWnd, TCM_INSERTITEM, static_cast<WPARAM>(position),
        reinterpret_cast<LPARAM>(&item));
}

CSlideShowSetupPage* CSlideShowSetupDlg::TabPage(int tab) const
{
    TCITEM item {};
    item.mask = TCIF_PARAM;
    if (!::SendMessage(
            m_tabs.m_hWnd, TCM_GETITEM, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<CSlideShowSetupPage*>(item.lParam);
}

// Tab positions shift whenever a tab is added or removed, so a page's position is looked up when
// needed. The result is -1 for a page without a tab.
int CSlideShowSetupDlg::FindTab(const CSlideShowSetupPage* page) const
{
    const int count = m_tabs.GetItemCount();
    for (int i = 0; i < count; ++i)
        if (TabPage(i) == page)
            return i;
    return -1;
}

int CSlideShowSetupDlg::InsertPosition(int pageIndex) const
{
    // The tab goes before the first later page that has one, keeping the page order.
    for (int later = pageIndex + 1; later < kSetupPageCount; ++later)
        if (const CSlideShowSetupPage* page = GetPage(later)) {
            // With tabs for pages 0, 2 and 5, adding page 3 skips page 4, which has none, and
            // finds page 5 at tab 2. The new tab takes position 2 and page 5 moves on to 3.
            const int tab = FindTab(page);
            if (tab >= 0)
                return tab;
        }
    return m_tabs.GetItemCount();
}

void CSlideShowSetupDlg::ShowCurrentPage()
{
    // The page shown before (its tab may be gone by now) is hidden.
    for (const auto& page : m_pages)
        if (page && page->m_hWnd && ::IsWindowVisible(page->m_hWnd)) {
            ::EnableWindow(page->m_hWnd, FALSE);
            ::ShowWindow(page->m_hWnd, SW_HIDE);
        }
    // Remembered because OnTabSelChanging needs the page the user is about to leave.
    m_shownTab = m_tabs.GetCurSel();
    if (m_shownTab < 0)
        return;
    CSlideShowSetupPage* page = TabPage(m_shownTab);
    if (!page || !page->m_hWnd)
        return;
    ::SetWindowPos(page->m_hWnd, ::GetDlgItem(m_hWnd, IDC_SETUP_PREVIEW_LABEL), 0, 0, 0, 0,
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::EnableWindow(page->m_hWnd, TRUE);
    ::ShowWindow(page->m_hWnd, SW_SHOW);
}

// Asked before the selection moves. A page that passes has written its values to the working copy
// by then; a nonzero result holds the selection where it is.
void CSlideShowSetupDlg::OnTabSelChanging(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (m_shownTab < 0)
        return;
    CSlideShowSetupPage* page = TabPage(m_shownTab);
    if (page && page->m_hWnd && !page->UpdateDataWithCheck(TRUE, TRUE))
        *result = 1; // the page keeps its tab until its values pass
}

void CSlideShowSetupDlg::OnTabSelChange(NMHDR*, LRESULT* result)
{
    *result = 0;
    ShowCurrentPage();
}

// Comes from the general page when one of its tab switches is clicked. Removing a tab leaves the
// page and its window alive, so its values are still there if the switch is ticked again.
LRESULT CSlideShowSetupDlg::OnTabStatus(WPARAM pageIndex, LPARAM add)
{
    CSlideShowSetupPage* page = GetPage(static_cast<int>(pageIndex));
    if (!page || pageIndex == kSetupPageGeneral)
        return 0;
    if (add) {
        // The selection is not moved, so the user stays on the general page while the tab appears.
        AddTab(static_cast<int>(pageIndex), InsertPosition(static_cast<int>(pageIndex)));
        return 0;
    }
    const int tab = FindTab(page);
    if (tab < 0)
        return 0;
    // Taken before the deletion, since deleting the selected tab leaves the control with no
    // selection.
    const int selected = m_tabs.GetCurSel();
    ::SendMessage(m_tabs.m_hWnd, TCM_DELETEITEM, static_cast<WPARAM>(tab), 0);
    if (selected == tab || m_tabs.GetCurSel() < 0)
        m_tabs.SetCurSel(0);
    // Needed even when the selected page stays the same: a removed tab shifts those after it, and
    // m_shownTab has to follow.
    ShowCurrentPage();
    return 0;
}

// Passing pages store their values in the working copy as they are checked. The first one that
// fails ends the loop, so pages after it are not read.
BOOL CSlideShowSetupDlg::ValidatePages()
{
    for (const auto& owned : m_pages) {
        CSlideShowSetupPage* page = owned.get();
        if (!page || !page->m_hWnd)
            continue;
        if (page->UpdateDataWithCheck(TRUE, TRUE))
            continue;
        // Brings the failing page to the front, unless it is there already or has no tab.
        const int tab = FindTab(page);
        if (tab >= 0 && tab != m_tabs.GetCurSel()) {
            m_tabs.SetCurSel(tab);
            ShowCurrentPage();
        }
        return FALSE;
    }
    // Done after the loop because the pages' exchanges are what update the enabled flags.
    if (!m_showMode) {
        // An item's switches are its parts' enabled flags.
        CSlideShowSettings& s = m_working.settings;
        s.showEffects = s.imageEffect.itemEnabled ? 1 : 0;
        s.showTransitions = s.transition.itemEnabled ? 1 : 0;
        s.showShapes = s.shapes.itemEnabled ? 1 : 0;
        s.showTitle = s.title.itemEnabled ? 1 : 0;
    }
    return TRUE;
}

void CSlideShowSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CContextHelpDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SETUP_STOP_HINT, m_message);
    DDX_Control(pDX, IDC_SETUP_TABS, m_tabs);
    if (!pDX->m_bSaveAndValidate) {
        // All editing happens on this copy, so cancelling leaves the target as it was.
        m_working = *m_target;
        StringList& music = m_working.settings.musicFiles;
        // Older sources fill in only when the profile has no music list: first the old list, then
        // the single legacy file. Two old entries and a legacy name give a list of three.
        if (music.empty()) {
            if (m_oldMusic)
                for (INT_PTR i = 0; i < m_oldMusic->GetSize(); ++i)
                    music.push_back(m_oldMusic->GetAt(i));
            if (!m_working.legacyMusicFile.IsEmpty())
                music.push_back(m_working.legacyMusicFile);
        }
        if (!m_showMode) {
            // The pages show an item's switches as their parts' enabled flags.
            CSlideShowSettings& s = m_working.settings;
            const CSlideShowSettings& t = m_target->settings;
            s.imageEffect.itemEnabled = t.showEffects ? TRUE : FALSE;
            s.transition.itemEnabled = t.showTransitions ? TRUE : FALSE;
            s.shapes.itemEnabled = t.showShapes ? TRUE : FALSE;
            s.title.itemEnabled = t.showTitle ? TRUE : FALSE;
        }
        // Kept beside the copy because the effects page works on a BOOL through a pointer; the
        // saving half writes it back to the target.
        m_wholeFrame = m_target->settings.effectWholeFrame ? TRUE : FALSE;
        return;
    }
    // Fail leaves by an exception, so the target is not touched unless every page has passed.
    if (!ValidatePages())
        pDX->Fail();
    *m_target = m_working;
    // The old entries are dropped along with the legacy name below. Left in place, they would come
    // back at the next opening if the user had emptied the music list.
    if (m_oldMusic)
        m_oldMusic->RemoveAll();
    m_target->legacyMusicFile.Empty();
    if (!m_showMode) {
        CSlideShowSettings& t = m_target->settings;
        t.showEffects = t.imageEffect.itemEnabled ? 1 : 0;
        t.showTransitions = t.transition.itemEnabled ? 1 : 0;
        t.showShapes = t.shapes.itemEnabled ? 1 : 0;
        t.showTitle = t.title.itemEnabled ? 1 : 0;
    }
    m_target->settings.effectWholeFrame = m_wholeFrame ? 1 : 0;
    // Having no selection gives -1 and is stored as the first tab.
    WriteSettingDword(
        "Presentation", TabSetting(), static_cast<DWORD>(std::max(0, m_tabs.GetCurSel())));
}

// Show and item dialogs have different sets of tabs, so each remembers its own position.
const char* CSlideShowSetupDlg::TabSetting() const
{
    return m_showMode ? "CurrentTab" : "CurrentTabItem";
}

void CSlideShowSetupDlg::OnOK()
{
    // Runs the saving exchange and closes the dialog if it passes; otherwise the dialog stays open
    // and control still comes back here.
    CContextHelpDialog::OnOK();
    // The effect tables are kept whether or not the pages passed; a table no page loaded is
    // empty and must not replace the file.
    if (m_working.effectTable.GetSize() > 0)
        SaveEffectSetFile(m_working.effectTable, kEffectKindKit);
    if (m_working.transitionEffectTable.GetSize() > 0)
        SaveEffectSetFile(m_working.transitionEffectTable, kEffectKindTransform);
}

void CSlideShowSetupDlg::OnStart()
{
    m_startRequested = TRUE;
    OnOK();
}

LRESULT CSlideShowSetupDlg::OnSaveProfile(WPARAM, LPARAM)
{
    // A full exchange of the dialog, so the target takes the new values here as well, before any
    // OK. Cancelling afterwards does not take them back.
    if (!UpdateDataWithCheck(TRUE, TRUE))
        return 0;
    // Without a document no profile is saved, though the checked values have already reached the
    // target.
    if (m_document) {
        SaveDocumentSlideshowProfile(m_document, m_working, m_screenSaver);
        ::SetDlgItemText(m_hWnd, IDCANCEL, LoadResString(kCloseText));
    }
    return 0;
}

LRESULT CSlideShowSetupDlg::OnReloadProfile(WPARAM, LPARAM)
{
    // Copied out first, because the load writes into the same object these two come from.
    const DWORD type = m_working.profileType;
    const CString name = m_working.profileName;
    LoadProfileFromSource(m_document, type, name, m_working);
    // Deletes at position 1 until the general tab is left. Each deletion moves the next tab into
    // that place, so four tabs take three rounds.
    while (m_tabs.GetItemCount() > 1)
        ::SendMessage(m_tabs.m_hWnd, TCM_DELETEITEM, 1, 0);
    for (const auto& page : m_pages)
        if (page && page->m_hWnd) {
            // Loads the controls from the new profile without range checks. The message after it
            // lets a page update what the exchange does not cover, so it has to come second.
            page->UpdateDataWithCheck(FALSE, FALSE);
            ::SendMessage(page->m_hWnd, WM_CORVA_RELOAD_PROFILE, 0, 0);
        }
    AddTabsBySwitches();
    // The tab selected before may have been among those deleted.
    if (m_tabs.GetCurSel() < 0)
        m_tabs.SetCurSel(0);
    ShowCurrentPage();
    return 0;
}

void CSlideShowSetupDlg::OnShowPreview()
{
    // The preview plays what the pages hold, so they are checked first.
    for (const auto& page : m_pages)
        if (page && page->m_hWnd && !page->UpdateDataWithCheck(TRUE, TRUE)) {
            // As in ValidatePages, the page with the wrong value is shown, and the preview does
            // not run.
            const int tab = FindTab(page.get());
            if (tab >= 0) {
                m_tabs.SetCurSel(tab);
                ShowCurrentPage();
            }
            return;
        }
    ::EnableWindow(m_message.m_hWnd, TRUE);
    ::ShowWindow(m_message.m_hWnd, SW_SHOW);
    ::UpdateWindow(m_message.m_hWnd);
    // UpdateWindow paints before it returns, so the flag is set for just this one drawing; a later
    // ordinary repaint finds it FALSE.
    m_animating = TRUE;
    HWND preview = ::GetDlgItem(m_hWnd, IDC_SETUP_PREVIEW);
    ::InvalidateRect(preview, nullptr, TRUE);
    ::UpdateWindow(preview);
    m_animating = FALSE;
    ::EnableWindow(m_message.m_hWnd, FALSE);
    ::ShowWindow(m_message.m_hWnd, SW_HIDE);
}

void CSlideShowSetupDlg::DrawPreview(const DRAWITEMSTRUCT& draw)
{
    // An ordinary repaint fills the background in any case. A preview run does so only if the
    // profile asks for it.
    if (!m_animating || m_working.fillBackground) {
        const CSlideShowSettings& s = m_working.settings;
        m_textures.Fill(draw.hDC, draw.rcItem,
            s.backgroundUseTexture ? s.backgroundTexture : CString(), m_working.backgroundColor);
    }
    PaintSample(draw.hDC, draw.rcItem, m_working);
}

BOOL CSlideShowSetupDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Caught ahead of the base class's dispatch. The structure is valid only during this message,
    // so the drawing is done at once.
    if (message == WM_DRAWITEM && wParam == IDC_SETUP_PREVIEW && lParam) {
        DrawPreview(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        // The caller may pass no place for a result.
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_SETUP_HELP) {
        // The topic was set by the constructor and differs between a show and an item.
        ShowHelpTopic(m_hWnd, m_nIDHelp);
        return TRUE;
    }
    return CContextHelpDialog::OnWndMsg(message, wParam, lParam, pResult);
}

// Ends the pages' windows before the dialog's own handling. The page objects stay in m_pages and
// are released with the dialog object.
void CSlideShowSetupDlg::OnDestroy()
{
    for (const auto& page : m_pages)
        if (page && page->m_hWnd)
            page->DestroyWindow();
    CContextHelpDialog::OnDestroy();
}
