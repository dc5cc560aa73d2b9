// core/frame/base_frame.h
//
// CBaseFrame: what every document frame of the library does for the application as a whole.
// It registers with the master window when it is created and unregisters when it goes, so
// broadcasts reach it; it acknowledges every broadcast record once it has read it; it hides
// and shows itself for the boss key; and as the main window of its user-interface thread it
// ends that thread's message loop when it is destroyed. It owns the splitters of its pane
// layout (core/frame/pane_layout.h), up to three nesting levels, and sizes their first row and
// column from the document's window layout record. It makes the frame's bars (the status bar
// with its fixed panes, the kind's main bar, the File list and Image bars), shows and hides
// them, keeps their dock state in the settings or the layout record, and applies and captures
// the window's placement.
#pragma once

#include "core/frame/menu_painter.h"
#include "platform/afx/tool_bar.h"

#include <vector>

struct BroadcastRecord;
struct FrameChrome;
struct WindowPlacementRecord;
class CPaneSplitter;
class CWindowLayout;

// Commands every frame answers.
enum : UINT {
    ID_RUN_ALBUM_MANAGER = 32913,
    ID_RUN_SEARCH = 32914,
    ID_RUN_ZOOM = 32915,
    ID_RUN_EXPLORER = 32917,
    ID_RUN_WALLPAPER_CHANGER = 36750,
    ID_RECENT_ALBUM_FIRST = 33000,
    ID_RECENT_IMAGE_FIRST = 33100,
    ID_RECENT_FOLDER_FIRST = 33200,
    ID_RECENT_LAST = 33299,
    ID_FRAME_CLOSE_WINDOW = 33446,
    ID_HOME_PAGE = 36215,
    ID_SUPPORT_PAGE = 36214,
    ID_APP_ABOUT_BOX = 57664,
    ID_SHELL_OPEN = 36559, // the first item of the Shell popup
    ID_SHELL_COMMAND_FIRST = 36563,
    ID_SHELL_COMMAND_LAST = 36572,
    ID_CUSTOMIZE_SHELL_COMMANDS = 36562,
    ID_VIEW_TOOLBARS = 59392, // "&Toolbar": shows or hides the bars
    ID_ALWAYS_ON_TOP = 32828,
    ID_FAVORITES_ADD = 36573, // the first item of the "Fav&orites" popup
    ID_FAVORITES_ORGANIZE = 36574,
    ID_FAVORITE_FIRST = 36575,
    ID_FAVORITE_LAST = 36635,
    ID_FAVORITES_MORE = 36636,
    ID_PREFERENCES = 33420,
    ID_FILE_TYPES = 36640,
    ID_CHECK_FOR_UPDATE = 36447,
    ID_PRINT_SETUP = 33438,
    ID_HELP_TOPIC = 57670,
    ID_HELP_CONTENTS = 57667,
    ID_HELP_HOW_TO = 37119,
    ID_HELP_KEYBOARD = 36213,
    ID_SORT_FIELD_FIRST = 36648, // "Other Field": one item per field
    ID_SORT_FIELD_LAST = 36749,
    ID_SAVED_RESULTS_NONE = 36904, // the placeholder of an empty list
    ID_SAVED_RESULTS_LAST = 37004,
    ID_SAVED_ORDER_NONE = 37007, // likewise
    ID_SAVED_ORDER_LAST = 37107,
    ID_BATCH_STAMP = 36774, // the first item of the "&Batch Scenarios" popup
    ID_SCENARIO_EDITOR = 36448,
    ID_SCENARIO_FIRST = 36776,
    ID_SCENARIO_LAST = 36876,
};

// Tool-bar buttons whose arrow drops a menu down.
enum : UINT {
    ID_DROPDOWN_ZOOM = 33419,
    ID_DROPDOWN_FORWARD = 37146,
    ID_DROPDOWN_BACK = 37147,
    ID_DROPDOWN_SELECTION = 36540,
    ID_DROPDOWN_ROTATE = 36769,
    ID_DROPDOWN_SORT = 33432,
    ID_DROPDOWN_LAYOUT = 33435,
    ID_DROPDOWN_STYLE = 33447,
    ID_DROPDOWN_CUSTOMIZE = 33452,
};

// The shared commands that stay disabled because what they open is not part of the product
// here: the options dialog, the update check dialog, print setup and the help file.
const UINT* GetUnavailableFrameCommands(size_t* count);

// The frame's bars.
enum : UINT {
    kBaseMainBarId = 59392,
    kBaseStatusBarId = 59393,
    kBaseImageBarId = 59396,
    kBaseFileListBarId = 59397,
};

// Status pane 1's second value when it counts the whole list, not search results.
constexpr DWORD_PTR kStatusTotalOnly = 0xFFFFFFFF;

// The maker's pages the help menu opens; an empty address opens nothing.
inline constexpr const char* kMakerHomePage = "https://www.glimmora.example/";
inline constexpr const char* kMakerSupportPage = "https://www.glimmora.example/support.htm";

// Gives a tool bar's button of that command the drop-down style; nothing without one.
void SetToolBarDropDown(CToolBar& bar, UINT commandId);
// The module whose resources the frames load: the application's.
HINSTANCE FrameResourceModule();

class CBaseFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CBaseFrame)
public:
    CBaseFrame();
    ~CBaseFrame() override;

    // A broadcast arrived (code 3 and above); the record is acknowledged after this returns.
    virtual void OnBroadcast(DWORD code, const BroadcastRecord& record);

    // The window kind (1 explorer and the base ... 10 magnifier) and the string id of its
    // title, the main bar's caption; 0 for none.
    virtual DWORD GetWindowKind() const { return 1; }
    virtual UINT GetTitleStringId() const { return 0; }

    int OnCreate(LPCREATESTRUCT lpcs);
    // The panes of the creation context's document from its layout code when its first pane's
    // view class is there; otherwise the framework's one view of the context's class.
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void OnDestroy();
    // Closes the window; a document shared by reference (not deleted with its last frame) is
    // then closed and let go as well, which the framework's close would leave undone.
    void OnClose();
    LRESULT OnBroadcastNotification(WPARAM wParam, LPARAM lParam);
    LRESULT OnBossKey(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override;

    // ---- panes ----------------------------------------------------------------------------
    // Splitter of nesting level 1-3; NULL when absent. The frame owns what it is given.
    CPaneSplitter* GetSplitter(int level) const;
    void SetSplitter(int level, CPaneSplitter* splitter);
    // Destroys the splitter windows, level 3 first, and deletes them.
    void RemoveSplitters();
    CView* GetMosaicView() const { return m_mosaicView; }
    void SetMosaicView(CView* view) { m_mosaicView = view; }
    // The document's record of how the window looks; NULL for a kind without one.
    CWindowLayout* GetWindowLayoutRecord() const { return m_windowLayout; }
    void SetWindowLayoutRecord(CWindowLayout* record) { m_windowLayout = record; }
    // Unset sizes of the record (-1) from the layout's divisions of the client area between
    // the bars; then each splitter's first row and column from the record.
    virtual void ApplySplitterLayout();
    // The splitters' first row heights and column widths into the record; -1 for a level
    // without a splitter.
    void SaveSplitterLayout();
    // The views' status panes, menus and bars after the panes were built: the base builds the
    // menu bar with the views' menus; the kinds with bars show them.
    virtual void ApplyFrameChrome(const FrameChrome& chrome);

    // ---- bars ------------------------------------------------------------------------------
    // The status bar, the main bar of resourceId (0: none), the File list and Image bars
    // where the kind has them, docked on one row; FALSE when one cannot be made or loaded
    // (the caller then fails its creation).
    BOOL CreateBars(UINT resourceId);
    // The status bar alone, with only the message pane, for a kind without tool bars.
    BOOL CreateStatusBar();
    CStatusBar& GetStatusBar() { return m_statusBar; }
    CToolBar& GetMainBar() { return m_mainBar; }
    CToolBar& GetImageBar() { return m_imageBar; }
    CToolBar& GetFileListBar() { return m_fileListBar; }
    // The panes (1-8) behind the message pane, ascending; unknown ids are left out.
    void SetStatusPanes(const std::vector<UINT>& paneIds);
    // A pane's text (and icon) from two values, as each pane shows them; nothing when the
    // status bar has no window or does not show the pane.
    void SetStatusPane(UINT paneId, DWORD_PTR a, DWORD_PTR b);
    void ClearStatusPane(UINT paneId);
    // The icon a pane shows (1: the search icon, 3: the file's, 8: the newest of the stack).
    HICON GetStatusPaneIcon(UINT paneId) const;
    // The Image and File list bars after the views' wishes, at once.
    void ShowViewBars(const FrameChrome& chrome);
    // The Image bar for editing (530) or viewing (396).
    BOOL SetImageBarMode(BOOL editing);
    // The command of the button under a screen point in the first visible bar that has one
    // (main, Image, File list); 0 for none.
    UINT CommandFromToolBarPoint(POINT screen) const;
    // The screen rectangle of a command's button in the first visible bar that has it.
    BOOL GetToolBarButtonRect(UINT commandId, RECT* out) const;
    // The bars' dock state in a byte value of settings section "Docks"; a missing or damaged
    // value leaves the bars as they are.
    void LoadDockState(LPCTSTR valueName);
    void SaveDockState(LPCTSTR valueName);

    // ---- placement ---------------------------------------------------------------------------
    // The record's placement (the default placement when unset; not while the window is
    // docked to a screen edge), dock state, splitter sizes and Always on Top.
    virtual void ApplyWindowSettings(CWindowLayout* record);
    // The placement, splitter sizes and dock state into the record, as the kinds keep it when
    // their window closes: the placement and splitter sizes only while the window is neither
    // minimised nor docked to a screen edge, with WPF_RESTORETOMAXIMIZED when it is maximised.
    void CaptureWindowSettings();
    // The window's placement when the record holds none: where it stands now.
    virtual int GetDefaultPlacement(WindowPlacementRecord* placement);
    // The value "WindowPos" of a settings section ("flags:show:minX:minY:maxX:maxY:left:top:
    // right:bottom"): into out, or applied to the window when out is NULL; FALSE unless it
    // holds exactly ten numbers.
    BOOL LoadWindowPos(LPCTSTR section, WindowPlacementRecord* out);
    // Writes it while the window is neither minimised nor maximised.
    void SaveWindowPos(LPCTSTR section);
    // A placement with its normal rectangle brought onto the work area when it lies off it.
    static void PlaceOnWorkArea(WINDOWPLACEMENT& placement);
    // The stored placement applied to the window, brought onto the work area when it lies off
    // it.
    void ApplyPlacement(const WindowPlacementRecord& placement);
    // The framework's activation. The first one shows a window whose record holds a stored
    // place (and that is not docked to a screen edge) there and in its stored state, in one
    // step: the window manager learns its normal place and size when the window is first
    // mapped, instead of a default place the window is then moved away from.
    void ActivateFrame(int nCmdShow = -1) override;
    // The record whose place the window's first show takes: the one given, if any; the kinds
    // that keep their place give their document's before the window is shown.
    virtual CWindowLayout* GetPlacementRecord() { return m_windowLayout; }

    void OnViewToolbars();
    void OnUpdateViewToolbars(CCmdUI* pCmdUI);
    void OnAlwaysOnTop();
    void OnUpdateAlwaysOnTop(CCmdUI* pCmdUI);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);

    // ---- menus -----------------------------------------------------------------------------
    // The menu, tool bar and accelerator resource id of the window kind; 0 for none.
    virtual UINT GetResourceId() const { return 0; }
    // The keys the frame turns into commands before any of its windows sees them; the kinds
    // that have a table load it. A label being edited in a view takes it aside meanwhile, so
    // that keys such as Del and F2 reach the edit. Null for none.
    HACCEL m_hAccelTable = nullptr;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The window's menu bar: the kind's menu with the first popup of each extra menu resource
    // inserted before "Fav&orites" or "&Tools" (else before the last menu), in reverse list
    // order, and the "&Run" menu before the last menu. Without the kind's menu the window
    // keeps no menu this function built.
    void BuildFrameMenu(const std::vector<UINT>& menuIds);
    // A popup about to open: the Shell popup gets the user's shell commands; the "&Run"
    // menu's recent albums, images and folders are filled from their lists, and enabled only
    // when their lists hold something.
    void OnInitMenuPopup(HMENU popup, UINT index, BOOL systemMenu);
    LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);
    // The menu painter draws and measures the items it made owner-drawn, answers their
    // mnemonics and takes them back when the menu closes; the rest keeps the default handling.
    LRESULT OnMeasureItemMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawItemMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnMenuCharMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnMenuSelectMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysColorChangeMessage(WPARAM wParam, LPARAM lParam);
    // A command's status-line sentence and tip: the library's string of the command's id.
    CString GetCommandString(UINT nID) const override;
    // The framework's part of a popup's opening: each plain item enabled, checked and named by
    // whoever answers its command; an item nobody answers is disabled.
    void UpdatePopupItems(HMENU popup);
    // The "&Run" menu opening: its recent popups carry their image ids, are enabled when their
    // lists hold something and filled from them as they open.
    void PrepareRunMenu(HMENU popup);

    // ---- shared commands -------------------------------------------------------------------
    void OnRunCommand(UINT id);
    void OnUpdateRunCommand(CCmdUI* pCmdUI);
    void OnRecentItem(UINT id);
    void OnUpdateRecentPopup(CCmdUI* pCmdUI);
    void OnCloseWindowCommand();
    void OnAboutBox();
    void OnPreferences();
    void OnMakerPage(UINT id);
    void OnFavorite(UINT id);
    // The favourites' add dialog, organiser and chooser (frame_favorites.cpp); enabled when
    // the favourites are installed.
    void OnAddFavorites();
    void OnOrganizeFavorites();
    void OnMoreFavorites();
    void OnUpdateFavoritesCommand(CCmdUI* pCmdUI);
    void OnFileTypes();
    void OnUpdateFileTypes(CCmdUI* pCmdUI);
    void OnUpdateUnavailable(CCmdUI* pCmdUI);
    void OnPrintSetup();
    void OnUpdatePrintSetup(CCmdUI* pCmdUI);
    void OnCheckForUpdate();
    void OnCustomizeShellCommands();
    // The help menu's topics: the page of the window kind, how to, keys, contents and index.
    void OnHelpCommand(UINT id);
    DWORD HelpTopicOfCommand(UINT id) const;
    // F1 in a view or pane, and help a window of the frame's left unanswered: the page of
    // the window kind.
    LRESULT OnHelpRequest(WPARAM, LPARAM);
    // A tool-bar button's arrow: its menu tracked at the cursor; 1 when it has none.
    void OnToolBarDropDown(NMHDR* pNMHDR, LRESULT* pResult);
    // The popup a drop-down button shows, loaded for the purpose (*loaded, destroyed by the
    // caller) or part of the window's menu; null when there is none.
    HMENU FindDropDownMenu(UINT command, HMENU* loaded);

protected:
    // The panes of the document from its layout code; FALSE (nothing made) for an unknown code
    // or a first pane whose view class this program lacks.
    BOOL BuildPanes(CCreateContext* pContext);
    // Asks the master window for a window of the kind (RequestOpenWindow).
    virtual void OpenWindowRequest(int kind, LPCTSTR path);
    // Opens an address with the shell's "open" verb.
    virtual void OpenAddress(LPCTSTR address);

    DECLARE_MESSAGE_MAP()

    BOOL m_bossWasVisible = FALSE; // visible when the boss key hid it
    CPaneSplitter* m_splitters[3] = { nullptr, nullptr, nullptr };
    CView* m_mosaicView = nullptr;
    CWindowLayout* m_windowLayout = nullptr;
    HMENU m_builtMenu = nullptr; // the menu bar BuildFrameMenu made last
    BOOL m_runMenuPrepared = FALSE; // the Run menu's recent popups carry their image ids
    BOOL m_layoutChanged = FALSE; // the user toggled Always on Top
    BOOL m_activatedOnce = FALSE; // shown by ActivateFrame once, at its stored place if any

    CStatusBar m_statusBar;
    CToolBar m_mainBar;
    CToolBar m_imageBar;
    CToolBar m_fileListBar;
    CMenuPainter m_menuPainter;
    HICON m_searchIcon = nullptr;
    HICON m_fileIcon = nullptr; // pane 3's; destroyed when replaced
    struct PaneIcon {
        DWORD tag;
        HICON icon;
    };
    CRITICAL_SECTION m_iconLock; // guards m_iconStack and m_paneIcons
    std::vector<PaneIcon> m_iconStack; // pane 8, newest last
    HICON m_paneIcons[9] = {}; // the icon each pane shows

private:
    void SetPaneIcon(UINT paneId, HICON icon);
    void DropFileIcon(); // pane 3's icon taken off and destroyed
    BOOL MakeBar(CToolBar& bar, UINT resourceId, UINT barId, LPCTSTR caption);
    void DockRightOf(CToolBar& bar, CToolBar& neighbour);
};
