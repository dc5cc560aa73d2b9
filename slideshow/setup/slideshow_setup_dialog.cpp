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
#include "slideshow/model/effect_files.h"
#include "slideshow/model/title_paint.h"
#include "slideshow/setup/document_profiles.h"
#include "slideshow/setup/effect_tree_dialog.h"
#include "slideshow/setup/music_files_dialog.h"
#include "slideshow/setup/shape_tree_dialog.h"
#include "slideshow/setup/slideshow_general_page.h"
#include "slideshow/setup/text_layout_dialog.h"
#include "slideshow/setup/text_properties_dialog.h"
#include "slideshow/setup/transition_tree_dialog.h"

#include <algorithm>

namespace {

constexpr DWORD kHelpShowMode = 7800;
constexpr UINT kCloseText = 59637;

// The sample slide of the preview: a landscape in three bands, drawn, not loaded; the
// profile's title over it when the show writes one.
void PaintSample(HDC dc, const RECT& area, const CSlideShowProfile& profile)
{
    const int w = area.right - area.left, h = area.bottom - area.top;
    RECT slide { area.left + w / 8, area.top + h / 8, area.right - w / 8, area.bottom - h / 8 };
    const int sh = slide.bottom - slide.top;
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
    if (profile.settings.showTitle) {
        // The title as large against the preview as it is against the screen.
        CTextBlock title = profile.settings.title;
        const int screen = std::max(1, GetSystemMetrics(SM_CYSCREEN));
        LONG& height = title.font.lf.lfHeight; // 0: the painter's own share of the area
        if (height != 0)
            height = height < 0 ? std::min<LONG>(-1, height * (area.bottom - area.top) / screen)
                                : std::max<LONG>(1, height * (area.bottom - area.top) / screen);
        title.font.lf.lfWidth = title.font.lf.lfWidth * (area.bottom - area.top) / screen;
        PaintTitle(dc, title, area, &slide, TitleText(title, nullptr));
    }
}

} // namespace

BOOL CSlideShowSetupPage::CreatePage(CWnd* parent)
{
    const DLGTEMPLATE* dialog = FindSlideshowSetupDialog(m_templateId);
    if (!dialog)
        dialog = FindSlideshowPageDialog(m_templateId);
    return CreateIndirect(dialog, parent);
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

CSlideShowSetupDlg::~CSlideShowSetupDlg() = default;

INT_PTR CSlideShowSetupDlg::DoModal()
{
    if (!m_target)
        return -1;
    InitModalIndirect(FindSlideshowSetupDialog(IDD_SLIDESHOW_SETUP), m_pParentWnd);
    return CContextHelpDialog::DoModal();
}

CSlideShowSetupPage* CSlideShowSetupDlg::GetPage(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<size_t>(index)].get();
}

BOOL CSlideShowSetupDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    if (m_screenSaver || !m_canStart) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SETUP_START), FALSE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_SETUP_START), SW_HIDE);
    }
    CreatePages();
    int tab = static_cast<int>(ReadSettingDword("Presentation", "CurrentTab", 0));
    if (tab < 0 || tab >= m_tabs.GetItemCount())
        tab = 0;
    m_tabs.SetCurSel(tab);
    ShowCurrentPage();
    return TRUE;
}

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

    // The pages sit in the tab control's display area, after the preview's label.
    RECT area {};
    ::GetWindowRect(m_tabs.m_hWnd, &area);
    ::SendMessage(m_tabs.m_hWnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    ScreenToClient(&area);
    HWND label = ::GetDlgItem(m_hWnd, IDC_SETUP_PREVIEW_LABEL);
    for (int index = 0; index < kSetupPageCount; ++index) {
        CSlideShowSetupPage* page = GetPage(index);
        if (!page)
            continue;
        if (!page->CreatePage(this)) {
            m_pages[static_cast<size_t>(index)].reset();
            continue;
        }
        ::SetWindowPos(page->m_hWnd, label, area.left, area.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        ::EnableWindow(page->m_hWnd, FALSE);
        ::ShowWindow(page->m_hWnd, SW_HIDE);
    }
    AddTab(kSetupPageGeneral, 0);
    AddTabsBySwitches();
}

void CSlideShowSetupDlg::AddTabsBySwitches()
{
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
    if (!page || !page->m_hWnd || FindTab(page) >= 0)
        return;
    const CString text = LoadResString(page->GetTabTextId());
    TCITEM item {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<LPSTR>(text.GetString());
    item.lParam = reinterpret_cast<LPARAM>(page);
    ::SendMessage(m_tabs.m_hWnd, TCM_INSERTITEM, static_cast<WPARAM>(position),
        reinterpret_cast<LPARAM>(&item));
}

int CSlideShowSetupDlg::FindTab(const CSlideShowSetupPage* page) const
{
    const int count = m_tabs.GetItemCount();
    for (int i = 0; i < count; ++i) {
        TCITEM item {};
        item.mask = TCIF_PARAM;
        if (::SendMessage(
                m_tabs.m_hWnd, TCM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))
            && item.lParam == reinterpret_cast<LPARAM>(page))
            return i;
    }
    return -1;
}

int CSlideShowSetupDlg::InsertPosition(int pageIndex) const
{
    // The tab goes before the first later page that has one, keeping the page order.
    for (int later = pageIndex + 1; later < kSetupPageCount; ++later)
        if (const CSlideShowSetupPage* page = GetPage(later)) {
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
    m_shownTab = m_tabs.GetCurSel();
    if (m_shownTab < 0)
        return;
    TCITEM item {};
    item.mask = TCIF_PARAM;
    ::SendMessage(m_tabs.m_hWnd, TCM_GETITEM, static_cast<WPARAM>(m_shownTab),
        reinterpret_cast<LPARAM>(&item));
    auto* page = reinterpret_cast<CSlideShowSetupPage*>(item.lParam);
    if (!page || !page->m_hWnd)
        return;
    ::SetWindowPos(page->m_hWnd, ::GetDlgItem(m_hWnd, IDC_SETUP_PREVIEW_LABEL), 0, 0, 0, 0,
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::EnableWindow(page->m_hWnd, TRUE);
    ::ShowWindow(page->m_hWnd, SW_SHOW);
}

void CSlideShowSetupDlg::OnTabSelChanging(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (m_shownTab < 0)
        return;
    TCITEM item {};
    item.mask = TCIF_PARAM;
    ::SendMessage(m_tabs.m_hWnd, TCM_GETITEM, static_cast<WPARAM>(m_shownTab),
        reinterpret_cast<LPARAM>(&item));
    auto* page = reinterpret_cast<CSlideShowSetupPage*>(item.lParam);
    if (page && page->m_hWnd && !page->UpdateDataWithCheck(TRUE, TRUE))
        *result = 1; // the page keeps its tab until its values pass
}

void CSlideShowSetupDlg::OnTabSelChange(NMHDR*, LRESULT* result)
{
    *result = 0;
    ShowCurrentPage();
}

LRESULT CSlideShowSetupDlg::OnTabStatus(WPARAM pageIndex, LPARAM add)
{
    CSlideShowSetupPage* page = GetPage(static_cast<int>(pageIndex));
    if (!page || pageIndex == kSetupPageGeneral)
        return 0;
    if (add) {
        AddTab(static_cast<int>(pageIndex), InsertPosition(static_cast<int>(pageIndex)));
        return 0;
    }
    const int tab = FindTab(page);
    if (tab < 0)
        return 0;
    const int selected = m_tabs.GetCurSel();
    ::SendMessage(m_tabs.m_hWnd, TCM_DELETEITEM, static_cast<WPARAM>(tab), 0);
    if (selected == tab || m_tabs.GetCurSel() < 0)
        m_tabs.SetCurSel(0);
    ShowCurrentPage();
    return 0;
}

BOOL CSlideShowSetupDlg::ValidatePages()
{
    for (int index = 0; index < kSetupPageCount; ++index) {
        CSlideShowSetupPage* page = GetPage(index);
        if (!page || !page->m_hWnd)
            continue;
        if (page->UpdateDataWithCheck(TRUE, TRUE))
            continue;
        const int tab = FindTab(page);
        if (tab >= 0 && tab != m_tabs.GetCurSel()) {
            m_tabs.SetCurSel(tab);
            ShowCurrentPage();
        }
        return FALSE;
    }
    return TRUE;
}

void CSlideShowSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CContextHelpDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SETUP_STOP_HINT, m_message);
    DDX_Control(pDX, IDC_SETUP_TABS, m_tabs);
    if (!pDX->m_bSaveAndValidate) {
        m_working = *m_target;
        StringList& music = m_working.settings.musicFiles;
        if (music.empty()) {
            if (m_oldMusic)
                for (INT_PTR i = 0; i < m_oldMusic->GetSize(); ++i)
                    music.push_back(m_oldMusic->GetAt(i));
            if (!m_working.legacyMusicFile.IsEmpty())
                music.push_back(m_working.legacyMusicFile);
        }
        m_wholeFrame = m_target->settings.effectWholeFrame ? TRUE : FALSE;
        return;
    }
    if (!ValidatePages())
        pDX->Fail();
    *m_target = m_working;
    if (m_oldMusic)
        m_oldMusic->RemoveAll();
    m_target->legacyMusicFile.Empty();
    m_target->settings.effectWholeFrame = m_wholeFrame ? 1 : 0;
    WriteSettingDword(
        "Presentation", "CurrentTab", static_cast<DWORD>(std::max(0, m_tabs.GetCurSel())));
}

void CSlideShowSetupDlg::OnOK()
{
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
    if (!UpdateDataWithCheck(TRUE, TRUE))
        return 0;
    if (m_document) {
        SaveDocumentSlideshowProfile(m_document, m_working);
        ::SetDlgItemText(m_hWnd, IDCANCEL, LoadResString(kCloseText));
    }
    return 0;
}

LRESULT CSlideShowSetupDlg::OnReloadProfile(WPARAM, LPARAM)
{
    const DWORD type = m_working.profileType;
    const CString name = m_working.profileName;
    LoadProfileFromSource(m_document, type, name, m_working);
    while (m_tabs.GetItemCount() > 1)
        ::SendMessage(m_tabs.m_hWnd, TCM_DELETEITEM, 1, 0);
    for (const auto& page : m_pages)
        if (page && page->m_hWnd) {
            page->UpdateDataWithCheck(FALSE, FALSE);
            ::SendMessage(page->m_hWnd, WM_CORVA_RELOAD_PROFILE, 0, 0);
        }
    AddTabsBySwitches();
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
    if (!m_animating || m_working.fillBackground) {
        HBRUSH brush = CreateSolidBrush(m_working.backgroundColor);
        FillRect(draw.hDC, &draw.rcItem, brush);
        DeleteObject(brush);
    }
    PaintSample(draw.hDC, draw.rcItem, m_working);
}

BOOL CSlideShowSetupDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM && wParam == IDC_SETUP_PREVIEW && lParam) {
        DrawPreview(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_SETUP_HELP) {
        ShowHelpTopic(m_hWnd, m_nIDHelp);
        return TRUE;
    }
    return CContextHelpDialog::OnWndMsg(message, wParam, lParam, pResult);
}

void CSlideShowSetupDlg::OnDestroy()
{
    for (const auto& page : m_pages)
        if (page && page->m_hWnd)
            page->DestroyWindow();
    CContextHelpDialog::OnDestroy();
}
