// core/base_frame.cpp
//
// CBaseFrame: registration with the master window, broadcasts, the boss key, the end of the
// frame's thread, and the splitters of the pane layout with their sizes.
#include "core/base_frame.h"

#include "core/corva_doc.h"
#include "core/master_frame.h"
#include "core/open_request.h"
#include "core/pane_layout.h"
#include "core/recent_lists.h"
#include "core/registered_messages.h"
#include "core/shell_commands.h"
#include "core/splash.h"
#include "core/string_resources.h"
#include "core/ui_threads.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/shell/shell.h"
#include "resources/corvan/frame_menus.h"

#include <algorithm>

// Gives the frame windows their common behaviour. Between creation and destruction a frame is
// registered for broadcasts, and its end also ends the message loop of its thread. BuildFrameMenu
// puts the menu bar together once per layout, and OnInitMenuPopup brings its changing parts up to
// date as they open. Splitter sizes pass between the splitters and m_windowLayout as width and
// height pairs, where -1 means not set. SaveSplitterLayout has to run before RemoveSplitters,
// because it stores -1 for a splitter that is gone.
IMPLEMENT_DYNCREATE(CBaseFrame, CFrameWnd)

// One command of the "&Run" menu: handled and always enabled.
#define ON_RUN_COMMAND(id)                                                                         \
    ON_COMMAND_RANGE(id, id, OnRunCommand)                                                         \
    ON_UPDATE_COMMAND_UI(id, OnUpdateRunCommand)

namespace {

// The window kind each command of the "&Run" menu opens.
struct RunCommand {
    UINT id;
    int kind;
};
// OnRunCommand finds the window kind here. A new command also needs its ON_RUN_COMMAND line in the
// message map, or it never reaches that handler.
constexpr RunCommand kRunCommands[] = {
    { ID_RUN_ALBUM_MANAGER, kOpenAlbumManager },
    { ID_RUN_EXPLORER, kOpenExplorer },
    { ID_RUN_SEARCH, kOpenSearch },
    { ID_RUN_ZOOM, kOpenMagnifier },
    { ID_RUN_WALLPAPER_CHANGER, kOpenWallpaperChanger },
};

constexpr UINT kCannotOpenAlbum = 59539;
constexpr UINT kRunMenuText = 59456; // "&Run"
// Zero-based positions within the Run popup. OnInitMenuPopup addresses the items by them, so they
// must follow any change to the order in that menu's resource.
constexpr int kRunRecentFirst = 6; // the popups of recent lists 0, 1 and 2 stand at 6, 7, 8
// The ids the recent popups carry so that the menu painter finds their tool-bar images.
constexpr UINT kRunRecentImageIds[3] = { 36415, 57601, 33299 };
constexpr UINT kFavoritesMenuText = 59729; // "Fav&orites"
constexpr UINT kToolsMenuText = 59524; // "&Tools"

HINSTANCE ResourceModule()
{
    return AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr;
}

CString MenuText(HMENU menu, int position)
{
    // Zeroed, so an item without text gives an empty string; a longer text is cut to fit the
    // buffer.
    char text[256] = {};
    ::GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return CString(text);
}

// Inserts the first popup of a menu resource at the position, with its text; FALSE when the
// resource has none.
BOOL InsertFirstPopup(HMENU target, UINT position, UINT resourceId, LPCTSTR text = nullptr)
{
    HMENU source = ::LoadMenu(ResourceModule(), MAKEINTRESOURCE(resourceId));
    if (!source)
        return FALSE;
    HMENU popup = ::GetSubMenu(source, 0);
    BOOL inserted = FALSE;
    if (popup) {
        // The caption belongs to the item in the source menu, so it is read before RemoveMenu
        // takes that item away.
        const CString caption = text ? CString(text) : MenuText(source, 0);
        ::RemoveMenu(source, 0, MF_BYPOSITION); // the popup now belongs to the target
        inserted = ::InsertMenu(
            target, position, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), caption);
        // Removed from the source and not taken by the target, the popup has no owner left and
        // must be destroyed here. In the normal case the target menu destroys it.
        if (!inserted)
            ::DestroyMenu(popup);
    }
    ::DestroyMenu(source);
    return inserted;
}

} // namespace

// Recent items share one handler over the whole id range, while the first id of each list alone
// has an update handler. The two registered messages get their numbers at run time, hence their
// own kind of entry.
BEGIN_MESSAGE_MAP(CBaseFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_REGISTERED_MESSAGE(WM_CORVA_BROADCAST_NOTIFICATION, OnBroadcastNotification)
ON_REGISTERED_MESSAGE(WM_CORVA_BOSSKEY, OnBossKey)
ON_RUN_COMMAND(ID_RUN_ALBUM_MANAGER)
ON_RUN_COMMAND(ID_RUN_EXPLORER)
ON_RUN_COMMAND(ID_RUN_SEARCH)
ON_RUN_COMMAND(ID_RUN_ZOOM)
ON_RUN_COMMAND(ID_RUN_WALLPAPER_CHANGER)
ON_COMMAND_RANGE(ID_RECENT_ALBUM_FIRST, ID_RECENT_LAST, OnRecentItem)
ON_UPDATE_COMMAND_UI(ID_RECENT_ALBUM_FIRST, OnUpdateRecentPopup)
ON_UPDATE_COMMAND_UI(ID_RECENT_IMAGE_FIRST, OnUpdateRecentPopup)
ON_UPDATE_COMMAND_UI(ID_RECENT_FOLDER_FIRST, OnUpdateRecentPopup)
ON_COMMAND(ID_FRAME_CLOSE_WINDOW, OnCloseWindowCommand)
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopupMessage)
ON_COMMAND(ID_APP_ABOUT_BOX, OnAboutBox)
ON_COMMAND_RANGE(ID_SUPPORT_PAGE, ID_HOME_PAGE, OnMakerPage)
ON_COMMAND(ID_VIEW_TOOLBARS, OnViewToolbars)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBARS, OnUpdateViewToolbars)
ON_COMMAND(ID_ALWAYS_ON_TOP, OnAlwaysOnTop)
ON_UPDATE_COMMAND_UI(ID_ALWAYS_ON_TOP, OnUpdateAlwaysOnTop)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
END_MESSAGE_MAP()

int CBaseFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    // Registered once the base class has succeeded; a failed creation returns before this.
    RegisterWindow(m_hWnd);
    return 0;
}

void CBaseFrame::OnDestroy()
{
    // Taken off the register while the handle is still valid, before the base class handles the
    // destruction.
    UnregisterWindow(m_hWnd);
    ForgetSingleFrame(this);
    CFrameWnd::OnDestroy();
}

// Ignores the broadcast. OnBroadcastNotification marks the record received all the same.
void CBaseFrame::OnBroadcast(DWORD code, const BroadcastRecord& record)
{
    (void)code;
    (void)record;
}

LRESULT CBaseFrame::OnBroadcastNotification(WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<BroadcastRecord*>(lParam);
    if (!record)
        return 0;
    // The reference is good for the length of this call, so a handler must copy whatever it wants
    // to keep from the record.
    OnBroadcast(static_cast<DWORD>(wParam), *record);
    record->MarkReceived(); // the record may be freed from here on
    return 0;
}

LRESULT CBaseFrame::OnBossKey(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument());
    // A non-zero lParam hides the frame, zero brings it back. The visibility is noted before
    // hiding, so a window that was hidden already is not shown on return. The document is told
    // before the window disappears and, on the way back, after it has reappeared; without an
    // active document that step falls away.
    if (lParam) {
        m_bossWasVisible = IsWindowVisible();
        if (doc)
            doc->Notify(nullptr, kHintBossHide, 0);
        ShowWindow(SW_HIDE);
    } else {
        if (m_bossWasVisible)
            ShowWindow(SW_SHOW);
        if (doc)
            doc->Notify(nullptr, kHintBossShow, 0);
    }
    return 0;
}

void CBaseFrame::PostNcDestroy()
{
    // The library lives in another program's process, so the framework leaves the thread's
    // loop running when its main window goes; the frame ends it.
    PostQuitMessage(0);
    // The framework's frame window deletes itself in this call, so it comes last and no member may
    // be used after it.
    CFrameWnd::PostNcDestroy();
}

CBaseFrame::~CBaseFrame()
{
    for (CPaneSplitter*& splitter : m_splitters) {
        delete splitter;
        splitter = nullptr;
    }
    if (m_fileIcon)
        ::DestroyIcon(m_fileIcon);
    // The icon stack is emptied while the lock is held, and the lock is deleted last, since it
    // cannot be entered after that.
    EnterCriticalSection(&m_iconLock);
    m_iconStack.clear();
    LeaveCriticalSection(&m_iconLock);
    DeleteCriticalSection(&m_iconLock);
}

CPaneSplitter* CBaseFrame::GetSplitter(int level) const
{
    // Levels count from 1 to 3 and the array from 0 to 2; any other level answers null.
    return level >= 1 && level <= 3 ? m_splitters[level - 1] : nullptr;
}

void CBaseFrame::SetSplitter(int level, CPaneSplitter* splitter)
{
    // The frame takes ownership and deletes the splitter in RemoveSplitters or in its destructor.
    // A splitter already in the slot is not deleted here, so it must be removed first. With a
    // level out of range nothing is stored and the object stays with the caller.
    if (level >= 1 && level <= 3)
        m_splitters[level - 1] = splitter;
}

void CBaseFrame::RemoveSplitters()
{
    // Goes from level 3 down to 1, the reverse of the order in which the layout is applied.
    for (int level = 3; level >= 1; --level) {
        CPaneSplitter*& splitter = m_splitters[level - 1];
        if (!splitter)
            continue;
        // The window goes before its object, unless it is gone already. The slot is then cleared,
        // so the destructor does not delete the splitter again and the layout methods pass over
        // it.
        if (splitter->GetSafeHwnd())
            splitter->DestroyWindow();
        delete splitter;
        splitter = nullptr;
    }
}

void CBaseFrame::ApplySplitterLayout()
{
    if (!m_windowLayout)
        return;
    // The client area left between the bars is what the first pane gets once they are placed.
    RECT client {};
    // Without a window the rectangle stays empty, and default sizes worked out from it are 0.
    if (m_hWnd) {
        RecalcLayout();
        if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST)) {
            pane->GetWindowRect(&client);
            ScreenToClient(&client);
        } else {
            GetClientRect(&client);
        }
    }
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    LONG* sizes = m_windowLayout->splitter;
    for (int level = 1; level <= 3; ++level) {
        // These are references into the stored layout, level 2 for instance using sizes[2] and
        // sizes[3]. A default computed below is thus kept in m_windowLayout and not worked out
        // again next time.
        LONG& w = sizes[2 * (level - 1)];
        LONG& h = sizes[2 * (level - 1) + 1];
        // One missing value is enough to have both replaced.
        if (w == -1 || h == -1) {
            int widthDivisor = 2;
            int heightDivisor = 2;
            GetSplitterDivisions(m_windowLayout->layoutMosaic, level, widthDivisor, heightDivisor);
            // In a client area of 1000 x 700 with divisors 2 and 3, the first pane gets 500 x 233.
            // The lower bound of 1 keeps a zero divisor from dividing.
            w = width / std::max(widthDivisor, 1);
            h = height / std::max(heightDivisor, 1);
        }
        if (CPaneSplitter* splitter = m_splitters[level - 1]) {
            // Only row 0 and column 0 are set, with a minimum of 10; the splitter gives what is
            // left to its last row and column.
            splitter->SetRowInfo(0, static_cast<int>(h), 10);
            splitter->SetColumnInfo(0, static_cast<int>(w), 10);
            splitter->RecalcLayout();
        }
    }
}

void CBaseFrame::SaveSplitterLayout()
{
    if (!m_windowLayout)
        return;
    for (int level = 1; level <= 3; ++level) {
        // A level without a splitter is stored as -1, which makes ApplySplitterLayout use its
        // default share the next time.
        int w = -1;
        int h = -1;
        if (CPaneSplitter* splitter = m_splitters[level - 1]) {
            // GetRowInfo and GetColumnInfo insist on returning a minimum; it is not stored.
            int minimum = 0;
            splitter->GetRowInfo(0, h, minimum);
            splitter->GetColumnInfo(0, w, minimum);
        }
        m_windowLayout->splitter[2 * (level - 1)] = w;
        m_windowLayout->splitter[2 * (level - 1) + 1] = h;
    }
}

void CBaseFrame::ApplyFrameChrome(const FrameChrome& chrome)
{
    SetStatusPanes(chrome.statusPanes);
    ShowViewBars(chrome);
    BuildFrameMenu(chrome.menuIds);
}

// ---- shared commands ---------------------------------------------------------------------------

void CBaseFrame::OpenWindowRequest(int kind, LPCTSTR path)
{
    RequestOpenWindow(kind, path, nullptr, 0);
}

void CBaseFrame::OpenAddress(LPCTSTR address)
{
    ::ShellExecute(m_hWnd, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

void CBaseFrame::OnRunCommand(UINT id)
{
    for (const RunCommand& command : kRunCommands)
        if (command.id == id)
            OpenWindowRequest(command.kind, nullptr);
}

void CBaseFrame::OnUpdateRunCommand(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CBaseFrame::OnRecentItem(UINT id)
{
    // Each list owns a block of 100 ids: ID_RECENT_ALBUM_FIRST + 137 gives list 1, the images. The
    // full id goes on to GetRecentMenuPath, which finds the item. An id without a path opens
    // nothing.
    const int list = static_cast<int>((id - ID_RECENT_ALBUM_FIRST) / 100);
    const CString path = GetRecentMenuPath(list, id);
    if (path.IsEmpty())
        return;
    switch (list) {
    case 0:
        // The list keeps an album that has gone; the user is told and nothing opens.
        if (::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
            AppMessageBox(m_hWnd, FormatResString(kCannotOpenAlbum, path), MB_OK | MB_ICONSTOP);
            return;
        }
        OpenWindowRequest(kOpenAlbum, path);
        break;
    case 1:
        OpenWindowRequest(kOpenImage, path);
        break;
    default:
        // List 2, the folders, ends here. Unlike an album, an image or a folder is passed on
        // without checking that it still exists.
        OpenWindowRequest(kOpenExplorer, path);
        break;
    }
}

void CBaseFrame::OnUpdateRecentPopup(CCmdUI* pCmdUI)
{
    // The first id stands for the whole popup of its list: an empty list has nothing to open.
    const int list = static_cast<int>((pCmdUI->m_nID - ID_RECENT_ALBUM_FIRST) / 100);
    pCmdUI->Enable(!IsRecentListEmpty(list));
}

void CBaseFrame::OnCloseWindowCommand()
{
    // Sent as WM_CLOSE, so it takes the same way as closing by the title bar. The frame may no
    // longer exist when this returns, so nothing may follow.
    SendMessage(WM_CLOSE);
}

void CBaseFrame::OnAboutBox()
{
    ShowAboutBox(m_hWnd);
}

void CBaseFrame::OnMakerPage(UINT id)
{
    // An id in the range other than ID_HOME_PAGE leads to the support page; a null or empty
    // address opens nothing.
    const char* address = id == ID_HOME_PAGE ? kMakerHomePage : kMakerSupportPage;
    if (address && *address)
        OpenAddress(address);
}

// ---- menus -------------------------------------------------------------------------------------

void CBaseFrame::BuildFrameMenu(const std::vector<UINT>& menuIds)
{
    // Comes before the LoadMenu calls here and in InsertFirstPopup, which look in the same module.
    RegisterFrameMenus(ResourceModule());
    if (m_builtMenu) {
        // The old menu is detached before it is destroyed, so the window never holds a dead
        // handle. If the window shows some other menu by now, that one is left in place.
        if (::GetMenu(m_hWnd) == m_builtMenu)
            ::SetMenu(m_hWnd, nullptr);
        ::DestroyMenu(m_builtMenu);
        m_builtMenu = nullptr;
    }
    const UINT kindMenu = GetResourceId();
    // A frame kind without a menu resource ends up with no built menu, as the old one is already
    // gone.
    HMENU menu = kindMenu ? ::LoadMenu(ResourceModule(), MAKEINTRESOURCE(kindMenu)) : nullptr;
    if (!menu)
        return;

    // The views' menus go before the favourites or tools, else before the help menu.
    const CString favorites = LoadResString(kFavoritesMenuText);
    const CString tools = LoadResString(kToolsMenuText);
    const int count = ::GetMenuItemCount(menu);
    // The fallback is the place of the last menu, Help. With File, Edit, Favorites, Tools and Help
    // the fallback is 4, but the loop stops at Favorites and gives 2.
    int insertAt = count > 0 ? count - 1 : 0;
    for (int i = 0; i < count; ++i) {
        const CString text = MenuText(menu, i);
        // Captions are compared as stored, "&" included, so the strings and the menu resource must
        // agree on it.
        if (text.CompareNoCase(favorites) == 0 || text.CompareNoCase(tools) == 0) {
            insertAt = i;
            break;
        }
    }
    // Each goes in at the same place, so the last of the list stands first.
    for (UINT id : menuIds)
        InsertFirstPopup(menu, static_cast<UINT>(insertAt), id);

    // Counted again because the views' menus have been added. Two of them make the five menus of
    // the example seven, so Run goes in at 6, just before Help, where OnInitMenuPopup looks for
    // it.
    const int total = ::GetMenuItemCount(menu);
    InsertFirstPopup(menu, static_cast<UINT>(total > 0 ? total - 1 : 0), IDR_RUN_MENU,
        LoadResString(kRunMenuText));
    ::SetMenu(m_hWnd, menu);
    ::DrawMenuBar(m_hWnd);
    m_builtMenu = menu;
    // The new Run popup has the ids of its resource again, so OnInitMenuPopup must set the image
    // ids once more.
    m_runMenuPrepared = FALSE;
}

LRESULT CBaseFrame::OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam)
{
    // The low word of lParam is the popup's position in its parent menu, the high word is non-zero
    // for the window's system menu.
    OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam));
    return 0;
}

namespace {

// The Shell popup: its fixed items, a separator, the user's commands and, after them, one
// more separator.
void FillShellPopup(HMENU popup)
{
    // Removes what the previous fill added, from the end so that the positions still to be visited
    // do not shift.
    for (int i = ::GetMenuItemCount(popup) - 1; i >= 0; --i) {
        const UINT id = ::GetMenuItemID(popup, i);
        const BOOL separator
            = (::GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
        if (separator || (id >= ID_SHELL_COMMAND_FIRST && id <= ID_SHELL_COMMAND_LAST))
            ::DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
    }
    ::InsertMenu(popup, 2, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    CPtrArray commands;
    LoadShellCommands(&commands);
    // Two fixed items are expected at 0 and 1, with the separator at 2. Three commands then take 3
    // to 5 and the closing separator goes to 6.
    UINT position = 3;
    UINT id = ID_SHELL_COMMAND_FIRST;
    for (INT_PTR i = 0; i < commands.GetSize() && id <= ID_SHELL_COMMAND_LAST; ++i) {
        const auto* command = static_cast<const ShellCommand*>(commands[i]);
        // An incomplete command ends the list; it is not skipped. The id less
        // ID_SHELL_COMMAND_FIRST therefore equals the command's index in the loaded list.
        if (command->name.IsEmpty() || command->commandLine.IsEmpty())
            break;
        ::InsertMenu(popup, position++, MF_BYPOSITION | MF_STRING, id++, command->name);
    }
    // Without a command the position is still 3, and no second separator follows the first.
    if (position > 3)
        ::InsertMenu(popup, position, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    FreeShellCommands(commands);
}

} // namespace

void CBaseFrame::OnInitMenuPopup(HMENU popup, UINT index, BOOL systemMenu)
{
    (void)index;
    if (systemMenu || !popup)
        return;
    // The Shell popup is known by the id of its first item. It is rebuilt at each opening, so
    // changed commands show up without a new menu bar.
    if (::GetMenuItemCount(popup) > 0 && ::GetMenuItemID(popup, 0) == ID_SHELL_OPEN) {
        FillShellPopup(popup);
        return;
    }
    // The "&Run" menu stands before the last menu of the bar.
    HMENU bar = ::GetMenu(m_hWnd);
    const int count = bar ? ::GetMenuItemCount(bar) : 0;
    // The place alone does not prove that this is Run, so its first item is checked too; a bar
    // with fewer than two menus has none.
    HMENU run = count >= 2 ? ::GetSubMenu(bar, count - 2) : nullptr;
    if (!run || ::GetMenuItemID(run, 0) != ID_RUN_ALBUM_MANAGER)
        return;
    // Done once for each built menu, as the ids stay with the items until BuildFrameMenu replaces
    // the bar.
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
        // Two moments are served here. When Run itself opens, its recent entries are greyed or
        // enabled; when one of the recent popups opens, that one is filled, so it shows the list
        // as it is now. Any other popup leaves the loop without effect.
        if (popup == run)
            ::EnableMenuItem(run, static_cast<UINT>(position),
                MF_BYPOSITION | (IsRecentListEmpty(list) ? MF_GRAYED : MF_ENABLED));
        else if (popup == recent)
            FillRecentMenu(list, recent);
    }
}
