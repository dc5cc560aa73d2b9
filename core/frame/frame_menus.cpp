// core/frame/frame_menus.cpp
//
// CBaseFrame's menus: the menu bar built from the window kind's menu, the views' menus and the
// "&Run" menu; the popups filled as they open (shell commands, favourites, the fields to sort
// by, saved search results and orders, saved batch scenarios, recent items) and the enabling
// of every item by whoever answers its command; the favourites and file types commands that
// reach the layers above through their hooks; and the menus the tool-bar buttons drop down.
#include "core/frame/base_frame.h"

#include "core/corva_doc.h"
#include "core/frame/frame_hooks.h"
#include "core/options.h"
#include "core/recent_lists.h"
#include "core/shell_commands.h"
#include "core/string_resources.h"
#include "platform/afx/win_thread.h"
#include "resources/corvan/frame_menus.h"
#include "resources/corvan/image_window_resources.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace {

constexpr UINT kRunMenuText = 59456; // "&Run"
constexpr int kRunRecentFirst = 6; // the popups of recent lists 0, 1 and 2 stand at 6, 7, 8
// The ids the recent popups carry so that the menu painter finds their tool-bar images.
constexpr UINT kRunRecentImageIds[3] = { 36415, 57601, 33299 };
constexpr UINT kFavoritesMenuText = 59729; // "Fav&orites"
constexpr UINT kToolsMenuText = 59524; // "&Tools"
constexpr UINT kFrameMenusCannotRunFavorite = 59728;
constexpr int kFavoritesPerColumn = 20;

std::mutex g_frameMenusHooksLock;
FrameCommandHooks g_frameMenusHooks; // guarded by g_hooksLock

CString MenuText(HMENU menu, int position)
{
    char text[256] = {};
    ::GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return CString(text);
}

BOOL IsSeparator(HMENU menu, int position)
{
    return (::GetMenuState(menu, static_cast<UINT>(position), MF_BYPOSITION) & MF_SEPARATOR) != 0;
}

// The sub-popup whose text is the given one, compared without regard to case; null for none.
HMENU FindSubMenu(HMENU menu, LPCTSTR text)
{
    for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i)
        if (HMENU sub = ::GetSubMenu(menu, i); sub && MenuText(menu, i).CompareNoCase(text) == 0)
            return sub;
    return nullptr;
}

// Inserts the first popup of a menu resource at the position, with its text; FALSE when the
// resource has none.
BOOL InsertFirstPopup(HMENU target, UINT position, UINT resourceId, LPCTSTR text = nullptr)
{
    HMENU source = ::LoadMenu(FrameResourceModule(), MAKEINTRESOURCE(resourceId));
    if (!source)
        return FALSE;
    HMENU popup = ::GetSubMenu(source, 0);
    BOOL inserted = FALSE;
    if (popup) {
        const CString caption = text ? CString(text) : MenuText(source, 0);
        ::RemoveMenu(source, 0, MF_BYPOSITION); // the popup now belongs to the target
        inserted = ::InsertMenu(
            target, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), caption);
        if (!inserted)
            ::DestroyMenu(popup);
    }
    ::DestroyMenu(source);
    return inserted;
}

// Deletes the items whose ids lie in first..last, and every separator when asked.
void DeleteItems(HMENU popup, UINT first, UINT last, BOOL separators)
{
    for (int i = ::GetMenuItemCount(popup) - 1; i >= 0; --i) {
        const UINT id = ::GetMenuItemID(popup, i);
        if ((separators && IsSeparator(popup, i)) || (id >= first && id <= last))
            ::DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
    }
}

// The Shell popup: its fixed items, a separator, the user's commands and, after them, one
// more separator.
void FillShellPopup(HMENU popup)
{
    DeleteItems(popup, ID_SHELL_COMMAND_FIRST, ID_SHELL_COMMAND_LAST, TRUE);
    ::InsertMenu(popup, 2, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    CPtrArray commands;
    LoadShellCommands(&commands);
    UINT position = 3;
    UINT id = ID_SHELL_COMMAND_FIRST;
    for (INT_PTR i = 0; i < commands.GetSize() && id <= ID_SHELL_COMMAND_LAST; ++i) {
        const auto* command = static_cast<const ShellCommand*>(commands[i]);
        if (command->name.IsEmpty() || command->commandLine.IsEmpty())
            break;
        ::InsertMenu(popup, position++, MF_BYPOSITION | MF_STRING, id++, command->name);
    }
    if (position > 3)
        ::InsertMenu(popup, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    FreeShellCommands(commands);
}

// The "Fav&orites" popup: its fixed items, then as many favourites as the option allows in
// columns of twenty, then "More..." when some were left out.
void FillFavoritesPopup(HMENU popup)
{
    DeleteItems(popup, ID_FAVORITE_FIRST, ID_FAVORITES_MORE, TRUE);
    const FrameCommandHooks hooks = GetFrameCommandHooks();
    CStringArray texts;
    if (!hooks.listFavorites || FAILED(hooks.listFavorites(&texts)) || texts.GetSize() == 0)
        return;
    ::InsertMenu(popup, 2, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    const INT_PTR idRoom = ID_FAVORITE_LAST - ID_FAVORITE_FIRST + 1;
    const INT_PTR shown = std::min<INT_PTR>(
        std::min<INT_PTR>(texts.GetSize(), static_cast<INT_PTR>(g_FavoritesInMenu)), idRoom);
    UINT position = 3;
    for (INT_PTR i = 0; i < shown; ++i) {
        const CString text = texts[i].IsEmpty() ? CString("<Unknown>") : texts[i];
        const UINT flags = (i + 2) % kFavoritesPerColumn == 0 ? MF_MENUBARBREAK : 0;
        ::InsertMenu(popup, position++, MF_BYPOSITION | MF_STRING | flags,
            ID_FAVORITE_FIRST + static_cast<UINT>(i), text);
    }
    if (texts.GetSize() > shown)
        ::InsertMenu(popup, position, MF_BYPOSITION | MF_STRING, ID_FAVORITES_MORE, "More...");
}

// The "&Batch Scenarios" popup: the saved scenarios above "&Scenario Editor...", the one
// saved last at the top, with a separator between them and the editor.
void FillScenariosPopup(HMENU popup)
{
    BOOL deletedOne = FALSE;
    for (int i = 0; i < ::GetMenuItemCount(popup);) {
        const UINT id = ::GetMenuItemID(popup, i);
        if (id >= ID_SCENARIO_FIRST && id <= ID_SCENARIO_LAST) {
            ::DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
            deletedOne = TRUE;
        } else if (deletedOne && IsSeparator(popup, i)) {
            ::DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
            break;
        } else {
            ++i;
        }
    }
    int editor = -1;
    for (int i = 0; i < ::GetMenuItemCount(popup) && editor < 0; ++i)
        if (::GetMenuItemID(popup, i) == ID_SCENARIO_EDITOR)
            editor = i;
    const FrameCommandHooks hooks = GetFrameCommandHooks();
    if (editor < 0 || !hooks.listSavedScenarios)
        return;
    CStringArray names;
    hooks.listSavedScenarios(&names);
    const UINT room = ID_SCENARIO_LAST - ID_SCENARIO_FIRST;
    UINT inserted = 0;
    for (INT_PTR i = 0; i < names.GetSize() && inserted < room; ++i)
        ::InsertMenu(popup, static_cast<UINT>(editor), MF_BYPOSITION | MF_STRING,
            ID_SCENARIO_FIRST + inserted++, names[i]);
    if (inserted)
        ::InsertMenu(
            popup, static_cast<UINT>(editor) + inserted, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

// The popups the active document fills: recognised by their first item (the fields' first id;
// a list's placeholder or its first entry), emptied of their range, then filled.
struct DocumentPopup {
    UINT first;
    UINT last;
    BOOL entryFirst; // the first entry (first + 1) may stand first too
    void (CCorvaDoc::*build)(HMENU);
};
const DocumentPopup kDocumentPopups[] = {
    { ID_SORT_FIELD_FIRST, ID_SORT_FIELD_LAST, FALSE, &CCorvaDoc::BuildSortMenu },
    { ID_SAVED_RESULTS_NONE, ID_SAVED_RESULTS_LAST, TRUE, &CCorvaDoc::BuildSavedResultsMenu },
    { ID_SAVED_ORDER_NONE, ID_SAVED_ORDER_LAST, TRUE, &CCorvaDoc::BuildSavedOrdersMenu },
};

const DocumentPopup* FindDocumentPopup(UINT firstItem)
{
    for (const DocumentPopup& popup : kDocumentPopups)
        if (firstItem == popup.first || (popup.entryFirst && firstItem == popup.first + 1))
            return &popup;
    return nullptr;
}

// Applies a command update to an item of a popup, by position.
class CMenuItemCmdUI : public CCmdUI {
public:
    explicit CMenuItemCmdUI(HMENU menu)
        : m_menu(menu)
    {
        m_hMenu = menu;
    }
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        ::EnableMenuItem(m_menu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        ::CheckMenuItem(m_menu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCTSTR lpszText) override
    {
        CCmdUI::SetText(lpszText);
        const UINT state = ::GetMenuState(m_menu, m_nIndex, MF_BYPOSITION);
        ::ModifyMenu(m_menu, m_nIndex,
            MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_CHECKED | MF_MENUBARBREAK)), m_nID,
            lpszText);
    }

private:
    HMENU m_menu;
};

} // namespace

void InstallFrameCommandHooks(const FrameCommandHooks* hooks)
{
    std::lock_guard<std::mutex> guard(g_frameMenusHooksLock);
    if (!hooks) {
        g_frameMenusHooks = FrameCommandHooks {};
        return;
    }
    if (hooks->editFileTypes)
        g_frameMenusHooks.editFileTypes = hooks->editFileTypes;
    if (hooks->listFavorites)
        g_frameMenusHooks.listFavorites = hooks->listFavorites;
    if (hooks->resolveFavorite)
        g_frameMenusHooks.resolveFavorite = hooks->resolveFavorite;
    if (hooks->addFavorites)
        g_frameMenusHooks.addFavorites = hooks->addFavorites;
    if (hooks->organizeFavorites)
        g_frameMenusHooks.organizeFavorites = hooks->organizeFavorites;
    if (hooks->chooseFavorite)
        g_frameMenusHooks.chooseFavorite = hooks->chooseFavorite;
    if (hooks->listSavedScenarios)
        g_frameMenusHooks.listSavedScenarios = hooks->listSavedScenarios;
    if (hooks->printSetup)
        g_frameMenusHooks.printSetup = hooks->printSetup;
}

FrameCommandHooks GetFrameCommandHooks()
{
    std::lock_guard<std::mutex> guard(g_frameMenusHooksLock);
    return g_frameMenusHooks;
}

const UINT* GetUnavailableFrameCommands(size_t* count)
{
    // Every command of the frames has its handler now.
    if (count)
        *count = 0;
    return nullptr;
}

// ---- the menu bar
// --------------------------------------------------------------------------------

void CBaseFrame::BuildFrameMenu(const std::vector<UINT>& menuIds)
{
    RegisterFrameMenus(FrameResourceModule());
    if (m_builtMenu) {
        if (::GetMenu(m_hWnd) == m_builtMenu)
            ::SetMenu(m_hWnd, nullptr);
        ::DestroyMenu(m_builtMenu);
        m_builtMenu = nullptr;
    }
    const UINT kindMenu = GetResourceId();
    HMENU menu = kindMenu ? ::LoadMenu(FrameResourceModule(), MAKEINTRESOURCE(kindMenu)) : nullptr;
    if (!menu)
        return;

    // The views' menus go before the favourites or tools, else before the help menu.
    const CString favorites = LoadResString(kFavoritesMenuText);
    const CString tools = LoadResString(kToolsMenuText);
    const int count = ::GetMenuItemCount(menu);
    int insertAt = count > 0 ? count - 1 : 0;
    for (int i = 0; i < count; ++i) {
        const CString text = MenuText(menu, i);
        if (text.CompareNoCase(favorites) == 0 || text.CompareNoCase(tools) == 0) {
            insertAt = i;
            break;
        }
    }
    // Each goes in at the same place, so the last of the list stands first.
    for (UINT id : menuIds)
        InsertFirstPopup(menu, static_cast<UINT>(insertAt), id);

    const int total = ::GetMenuItemCount(menu);
    InsertFirstPopup(menu, static_cast<UINT>(total > 0 ? total - 1 : 0), IDR_RUN_MENU,
        LoadResString(kRunMenuText));
    ::SetMenu(m_hWnd, menu);
    ::DrawMenuBar(m_hWnd);
    m_builtMenu = menu;
    m_runMenuPrepared = FALSE;
}

// ---- popups as they open
// -------------------------------------------------------------------------

LRESULT CBaseFrame::OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam)
{
    const auto popup = reinterpret_cast<HMENU>(wParam);
    OnInitMenuPopup(popup, LOWORD(lParam), HIWORD(lParam));
    // The painter's two steps come last, over the filled popup: the accelerator written
    // after a '|' shows in its own column, painted or not.
    m_menuPainter.PrepareMenuTexts(popup, LOWORD(lParam), HIWORD(lParam));
    m_menuPainter.OnInitMenuPopup(popup, LOWORD(lParam), HIWORD(lParam));
    return 0;
}

LRESULT CBaseFrame::OnMeasureItemMessage(WPARAM, LPARAM lParam)
{
    if (m_menuPainter.MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)))
        return TRUE;
    return Default();
}

LRESULT CBaseFrame::OnDrawItemMessage(WPARAM, LPARAM lParam)
{
    if (m_menuPainter.DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)))
        return TRUE;
    return Default();
}

LRESULT CBaseFrame::OnMenuCharMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT answer
        = m_menuPainter.OnMenuChar(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
    return answer ? answer : Default();
}

LRESULT CBaseFrame::OnMenuSelectMessage(WPARAM wParam, LPARAM lParam)
{
    CFrameWnd::OnMenuSelect(wParam, lParam);
    m_menuPainter.OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
    return 0;
}

LRESULT CBaseFrame::OnSysColorChangeMessage(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    m_menuPainter.OnSysColorChange();
    return result;
}

CString CBaseFrame::GetCommandString(UINT nID) const
{
    return LoadResString(nID);
}

void CBaseFrame::OnInitMenuPopup(HMENU popup, UINT index, BOOL systemMenu)
{
    (void)index;
    if (systemMenu || !popup)
        return;
    const UINT first = ::GetMenuItemCount(popup) > 0 ? ::GetMenuItemID(popup, 0) : 0;
    auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument());
    switch (first) {
    case ID_SHELL_OPEN:
        FillShellPopup(popup);
        break;
    case ID_FAVORITES_ADD:
        FillFavoritesPopup(popup);
        break;
    case ID_BATCH_STAMP:
        FillScenariosPopup(popup);
        break;
    default:
        if (const DocumentPopup* filled = FindDocumentPopup(first)) {
            DeleteItems(popup, filled->first, filled->last, FALSE);
            if (doc)
                (doc->*filled->build)(popup);
        } else {
            PrepareRunMenu(popup);
        }
        break;
    }
    UpdatePopupItems(popup);
}

void CBaseFrame::PrepareRunMenu(HMENU popup)
{
    // The "&Run" menu stands before the last menu of the bar.
    HMENU bar = ::GetMenu(m_hWnd);
    const int count = bar ? ::GetMenuItemCount(bar) : 0;
    HMENU run = count >= 2 ? ::GetSubMenu(bar, count - 2) : nullptr;
    if (!run || ::GetMenuItemID(run, 0) != ID_RUN_ALBUM_MANAGER)
        return;
    if (!m_runMenuPrepared) {
        for (int list = 0; list < 3; ++list) {
            MENUITEMINFO info {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_ID;
            info.wID = kRunRecentImageIds[list];
            ::SetMenuItemInfo(run, static_cast<UINT>(kRunRecentFirst + list), TRUE, &info);
        }
        m_runMenuPrepared = TRUE;
    }
    for (int list = 0; list < 3; ++list) {
        const int position = kRunRecentFirst + list;
        HMENU recent = ::GetSubMenu(run, position);
        if (!recent)
            continue;
        if (popup == run)
            ::EnableMenuItem(run, static_cast<UINT>(position),
                MF_BYPOSITION | (IsRecentListEmpty(list) ? MF_GRAYED : MF_ENABLED));
        else if (popup == recent)
            FillRecentMenu(list, recent);
    }
}

void CBaseFrame::UpdatePopupItems(HMENU popup)
{
    CMenuItemCmdUI state(popup);
    // An update may fill the popup it is asked in (the recent folders, the albums to link
    // to): the count is read again for every item.
    for (int i = 0; i < ::GetMenuItemCount(popup); ++i) {
        const UINT id = ::GetMenuItemID(popup, i);
        // Separators and sub-popups: the popups that need it are enabled by their filling.
        if (id == 0 || id == static_cast<UINT>(-1) || ::GetSubMenu(popup, i))
            continue;
        // A placeholder the document greyed says so itself.
        if (id == ID_SAVED_RESULTS_NONE || id == ID_SAVED_ORDER_NONE)
            continue;
        state.m_nID = id;
        state.m_nIndex = static_cast<UINT>(i);
        state.DoUpdate(this, id < 0xF000);
    }
}

// ---- favourites and file types -----------------------------------------------------------------

void CBaseFrame::OnFavorite(UINT id)
{
    const FrameCommandHooks hooks = GetFrameCommandHooks();
    if (!hooks.resolveFavorite || id < ID_FAVORITE_FIRST || id > ID_FAVORITE_LAST)
        return;
    DWORD kind = 0;
    CString path;
    const HRESULT hr = hooks.resolveFavorite(m_hWnd, id - ID_FAVORITE_FIRST, &kind, &path);
    if (FAILED(hr)) {
        AppMessageBox(
            m_hWnd, LoadResString(kFrameMenusCannotRunFavorite), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (hr != S_OK)
        return;
    if (auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument()))
        doc->OpenWindowForKind(static_cast<int>(kind), path);
}

void CBaseFrame::OnFileTypes()
{
    if (const auto edit = GetFrameCommandHooks().editFileTypes)
        edit(m_hWnd);
}

void CBaseFrame::OnUpdateFileTypes(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetFrameCommandHooks().editFileTypes != nullptr);
}

void CBaseFrame::OnPrintSetup()
{
    if (const auto setup = GetFrameCommandHooks().printSetup)
        setup(m_hWnd);
}

void CBaseFrame::OnUpdatePrintSetup(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetFrameCommandHooks().printSetup != nullptr);
}

void CBaseFrame::OnUpdateUnavailable(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

// ---- tool-bar drop-downs
// -------------------------------------------------------------------------

HMENU CBaseFrame::FindDropDownMenu(UINT command, HMENU* loaded)
{
    *loaded = nullptr;
    RegisterFrameMenus(FrameResourceModule());
    auto firstPopupOf = [&](UINT resource) -> HMENU {
        *loaded = ::LoadMenu(FrameResourceModule(), MAKEINTRESOURCE(resource));
        return *loaded ? ::GetSubMenu(*loaded, 0) : nullptr;
    };
    // The window's own menu: a top-level menu, then its sub-popup.
    auto ownMenu = [&](LPCTSTR top, LPCTSTR sub) -> HMENU {
        return FindSubMenu(FindSubMenu(::GetMenu(m_hWnd), top), sub);
    };
    switch (command) {
    case ID_DROPDOWN_ZOOM:
        return FindSubMenu(firstPopupOf(IDR_ZOOM_DROPDOWN), "&Zoom");
    case ID_DROPDOWN_FORWARD:
    case ID_DROPDOWN_BACK: {
        auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument());
        if (!doc)
            return nullptr;
        HMENU popup = firstPopupOf(IDR_HISTORY_DROPDOWN_MENU);
        if (popup)
            doc->Notify(nullptr,
                command == ID_DROPDOWN_FORWARD ? kHintForwardHistoryMenu : kHintBackHistoryMenu,
                reinterpret_cast<DWORD_PTR>(popup));
        return popup;
    }
    case ID_DROPDOWN_SELECTION:
        return firstPopupOf(IDR_SELECTION_DROPDOWN_MENU);
    case ID_DROPDOWN_ROTATE:
        return firstPopupOf(IDR_ROTATE_DROPDOWN_MENU);
    case ID_DROPDOWN_SORT:
        return ownMenu("&Data", "&Sort");
    case ID_DROPDOWN_LAYOUT:
        return ownMenu("&View", "&Layout");
    case ID_DROPDOWN_STYLE:
        return ownMenu("&View", "Styl&e");
    case ID_DROPDOWN_CUSTOMIZE:
        return ownMenu("&Tools", "&Customize");
    default:
        return nullptr;
    }
}

void CBaseFrame::OnToolBarDropDown(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* toolbar = reinterpret_cast<const NMTOOLBAR*>(pNMHDR);
    HMENU loaded = nullptr;
    HMENU popup = FindDropDownMenu(static_cast<UINT>(toolbar->iItem), &loaded);
    if (!popup) {
        if (loaded)
            ::DestroyMenu(loaded);
        *pResult = TBDDRET_NODEFAULT;
        return;
    }
    POINT at {};
    ::GetCursorPos(&at);
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    if (loaded)
        ::DestroyMenu(loaded);
    *pResult = TBDDRET_DEFAULT;
}
