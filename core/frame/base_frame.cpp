// core/frame/base_frame.cpp
//
// CBaseFrame: registration with the master window, broadcasts, the boss key, the end of the
// frame's thread, the splitters of the pane layout with their sizes, and the shared commands
// that open windows, recent items and pages. The menus themselves are in frame_menus.cpp.
#include "core/frame/base_frame.h"

#include "core/corva_doc.h"
#include "core/dialogs/help_dialog.h"
#include "core/dialogs/help_window.h"
#include "core/dialogs/options_dialog.h"
#include "core/frame/master_frame.h"
#include "core/frame/pane_layout.h"
#include "core/frame/splash.h"
#include "core/frame/ui_threads.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/recent_lists.h"
#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "platform/afx/win_thread.h"
#include "platform/imaging/kit_paint.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/shell/shell.h"

#include <algorithm>
#include <strings.h>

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
constexpr RunCommand kRunCommands[] = {
    { ID_RUN_ALBUM_MANAGER, kOpenAlbumManager },
    { ID_RUN_EXPLORER, kOpenExplorer },
    { ID_RUN_SEARCH, kOpenSearch },
    { ID_RUN_ZOOM, kOpenMagnifier },
    { ID_RUN_WALLPAPER_CHANGER, kOpenWallpaperChanger },
};

constexpr UINT kCannotOpenAlbum = 59539;

} // namespace

BEGIN_MESSAGE_MAP(CBaseFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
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
ON_MESSAGE(WM_MEASUREITEM, OnMeasureItemMessage)
ON_MESSAGE(WM_DRAWITEM, OnDrawItemMessage)
ON_MESSAGE(WM_MENUCHAR, OnMenuCharMessage)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelectMessage)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChangeMessage)
ON_MESSAGE(WM_SETTINGCHANGE, OnSysColorChangeMessage)
ON_COMMAND(ID_APP_ABOUT_BOX, OnAboutBox)
ON_COMMAND_RANGE(ID_SUPPORT_PAGE, ID_HOME_PAGE, OnMakerPage)
ON_COMMAND(ID_VIEW_TOOLBARS, OnViewToolbars)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBARS, OnUpdateViewToolbars)
ON_COMMAND(ID_ALWAYS_ON_TOP, OnAlwaysOnTop)
ON_UPDATE_COMMAND_UI(ID_ALWAYS_ON_TOP, OnUpdateAlwaysOnTop)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_COMMAND_RANGE(ID_FAVORITE_FIRST, ID_FAVORITE_LAST, OnFavorite)
ON_COMMAND(ID_FILE_TYPES, OnFileTypes)
ON_UPDATE_COMMAND_UI(ID_FILE_TYPES, OnUpdateFileTypes)
ON_COMMAND(ID_FAVORITES_ADD, OnAddFavorites)
ON_COMMAND(ID_FAVORITES_ORGANIZE, OnOrganizeFavorites)
ON_COMMAND(ID_FAVORITES_MORE, OnMoreFavorites)
ON_UPDATE_COMMAND_UI_RANGE(ID_FAVORITES_ADD, ID_FAVORITES_ORGANIZE, OnUpdateFavoritesCommand)
ON_UPDATE_COMMAND_UI(ID_FAVORITES_MORE, OnUpdateFavoritesCommand)
ON_COMMAND(ID_PREFERENCES, OnPreferences)
ON_COMMAND(ID_CHECK_FOR_UPDATE, OnCheckForUpdate)
ON_COMMAND(ID_PRINT_SETUP, OnPrintSetup)
ON_UPDATE_COMMAND_UI(ID_PRINT_SETUP, OnUpdatePrintSetup)
ON_COMMAND_RANGE(ID_HELP_TOPIC, ID_HELP_TOPIC, OnHelpCommand)
ON_COMMAND_RANGE(ID_HELP_CONTENTS, ID_HELP_CONTENTS, OnHelpCommand)
ON_COMMAND_RANGE(ID_HELP_HOW_TO, ID_HELP_HOW_TO, OnHelpCommand)
ON_COMMAND_RANGE(ID_HELP_KEYBOARD, ID_HELP_KEYBOARD, OnHelpCommand)
ON_MESSAGE(WM_HELP, OnHelpRequest)
ON_MESSAGE(WM_COMMANDHELP, OnHelpRequest)
ON_COMMAND(ID_CUSTOMIZE_SHELL_COMMANDS, OnCustomizeShellCommands)
ON_NOTIFY(TBN_DROPDOWN, kBaseMainBarId, OnToolBarDropDown)
ON_NOTIFY(TBN_DROPDOWN, kBaseImageBarId, OnToolBarDropDown)
ON_NOTIFY(TBN_DROPDOWN, kBaseFileListBarId, OnToolBarDropDown)
END_MESSAGE_MAP()

int CBaseFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    RegisterWindow(m_hWnd);
    return 0;
}

namespace {

// A person typing into an edit box in the frame (a field of the in-place list, a search text)
// expects the box to take the keys it understands: characters, Space, Del and the caret keys,
// and Ctrl with the clipboard and undo letters. Function keys and other Ctrl or Alt keys still
// reach the frame's commands.
bool KeyBelongsToFocusedEdit(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR)
        return false;
    char name[16] = {};
    HWND focus = ::GetFocus();
    if (!focus || !::GetClassName(focus, name, sizeof name) || strcasecmp(name, "Edit") != 0)
        return false;
    if (msg.message == WM_KEYDOWN && msg.wParam >= VK_F1 && msg.wParam <= VK_F12)
        return false;
    if (::GetKeyState(VK_MENU) < 0)
        return false;
    if (::GetKeyState(VK_CONTROL) >= 0)
        return true;
    switch (msg.wParam) {
    case 'A':
    case 'C':
    case 'V':
    case 'X':
    case 'Z':
    case VK_INSERT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_BACK:
    case VK_DELETE:
        return true;
    default:
        return false;
    }
}

} // namespace

BOOL CBaseFrame::PreTranslateMessage(MSG* pMsg)
{
    if (m_hAccelTable && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST
        && ::IsWindowEnabled(m_hWnd) && !KeyBelongsToFocusedEdit(*pMsg)
        && ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(pMsg);
}

HINSTANCE FrameResourceModule()
{
    return AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr;
}

BOOL CBaseFrame::BuildPanes(CCreateContext* pContext)
{
    auto* doc = pContext ? dynamic_cast<CCorvaDoc*>(pContext->m_pCurrentDoc) : nullptr;
    if (!doc)
        return FALSE;
    CPaneLayout layout(this, doc);
    if (!layout.CanBuild())
        return FALSE;
    // A view that fails leaves the panes made before it: the window still opens, with the
    // views' menus and bars.
    if (!layout.Build())
        layout.UpdateFrameChrome();
    return TRUE;
}

BOOL CBaseFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    if (BuildPanes(pContext))
        return TRUE;
    return CFrameWnd::OnCreateClient(lpcs, pContext);
}

void CBaseFrame::OnClose()
{
    // The frame object may be gone once the framework has closed it: only locals after that.
    auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument());
    const bool shared = doc && !doc->m_bAutoDelete;
    // The document outlives the frame, whose views hold no reference.
    const ComPtr<CCorvaDoc> keep(shared ? doc : nullptr);
    const HWND window = m_hWnd;
    CFrameWnd::OnClose();
    if (!shared)
        return;
    if (!::IsWindow(window)) // not when the document refused to let the frame close
        doc->OnCloseDocument();
}

void CBaseFrame::OnDestroy()
{
    UnregisterWindow(m_hWnd);
    ForgetSingleFrame(this);
    CFrameWnd::OnDestroy();
}

void CBaseFrame::OnBroadcast(DWORD code, const BroadcastRecord& record)
{
    (void)record;
    if (code == kBroadcastGammaChanged) {
        // The options changed the display gamma: pictures are drawn through it from now on.
        auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument());
        if (!doc)
            return;
        KitSetDisplayGamma(g_Gamma);
        doc->Notify(nullptr, kHintGammaChanged, 0);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

void CBaseFrame::OnPreferences()
{
    ShowOptionsDialog(this, dynamic_cast<CCorvaDoc*>(GetActiveDocument()));
}

LRESULT CBaseFrame::OnBroadcastNotification(WPARAM wParam, LPARAM lParam)
{
    auto* record = reinterpret_cast<BroadcastRecord*>(lParam);
    if (!record)
        return 0;
    OnBroadcast(static_cast<DWORD>(wParam), *record);
    record->MarkReceived(); // the record may be freed from here on
    return 0;
}

LRESULT CBaseFrame::OnBossKey(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    auto* doc = dynamic_cast<CCorvaDoc*>(GetActiveDocument());
    if (lParam) {
        m_bossWasVisible = IsWindowVisible();
        if (doc)
            doc->Notify(nullptr, kHintFilesBusy, 0);
        ShowWindow(SW_HIDE);
    } else {
        if (m_bossWasVisible)
            ShowWindow(SW_SHOW);
        if (doc)
            doc->Notify(nullptr, kHintFilesFree, 0);
    }
    return 0;
}

void CBaseFrame::PostNcDestroy()
{
    // The library lives in another program's process, so the framework leaves the thread's
    // loop running when its main window goes; the frame ends it.
    PostQuitMessage(0);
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
    EnterCriticalSection(&m_iconLock);
    m_iconStack.clear();
    LeaveCriticalSection(&m_iconLock);
    DeleteCriticalSection(&m_iconLock);
}

CPaneSplitter* CBaseFrame::GetSplitter(int level) const
{
    return level >= 1 && level <= 3 ? m_splitters[level - 1] : nullptr;
}

void CBaseFrame::SetSplitter(int level, CPaneSplitter* splitter)
{
    if (level >= 1 && level <= 3)
        m_splitters[level - 1] = splitter;
}

void CBaseFrame::RemoveSplitters()
{
    for (int level = 3; level >= 1; --level) {
        CPaneSplitter*& splitter = m_splitters[level - 1];
        if (!splitter)
            continue;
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
        LONG& w = sizes[2 * (level - 1)];
        LONG& h = sizes[2 * (level - 1) + 1];
        if (w == -1 || h == -1) {
            int widthDivisor = 2;
            int heightDivisor = 2;
            GetSplitterDivisions(m_windowLayout->layoutMosaic, level, widthDivisor, heightDivisor);
            w = width / std::max(widthDivisor, 1);
            h = height / std::max(heightDivisor, 1);
        }
        if (CPaneSplitter* splitter = m_splitters[level - 1]) {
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
        int w = -1;
        int h = -1;
        if (CPaneSplitter* splitter = m_splitters[level - 1]) {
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
    const HINSTANCE result
        = ::ShellExecute(m_hWnd, "open", address, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(result) > 32)
        return;
    // Without a browser a help page (a file of ours) shows in the program's own help window;
    // for anything else the user hears why nothing opened.
    if (address && address[0] == '/' && ShowHelpWindow(m_hWnd, address))
        return;
    AppMessageBox(m_hWnd, FormatResString(kNoBrowserText, address), MB_OK | MB_ICONEXCLAMATION);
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
    SendMessage(WM_CLOSE);
}

void CBaseFrame::OnAboutBox()
{
    ShowAboutBox(m_hWnd);
}

void CBaseFrame::OnMakerPage(UINT id)
{
    const char* address = id == ID_HOME_PAGE ? kMakerHomePage : kMakerSupportPage;
    if (address && *address)
        OpenAddress(address);
}
