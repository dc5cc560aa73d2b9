// core/base_frame.h
//
// CBaseFrame: what every document frame of the library does for the application as a whole.
// It registers with the master window when it is created and unregisters when it goes, so
// broadcasts reach it; it acknowledges every broadcast record once it has read it; it hides
// and shows itself for the boss key; and as the main window of its user-interface thread it
// ends that thread's message loop when it is destroyed. It owns the splitters of its pane
// layout (core/pane_layout.h), up to three nesting levels, and sizes their first row and
// column from the document's window layout record. Menus, bars and the shared commands of
// the frames join it with the frame work.
#pragma once

#include "platform/afx/frame_wnd.h"

#include <vector>

struct BroadcastRecord;
struct FrameChrome;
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
};

// The maker's pages the help menu opens; an empty address opens nothing.
inline constexpr const char* kMakerHomePage = "https://www.glimmora.example/";
inline constexpr const char* kMakerSupportPage = "https://www.glimmora.example/support.htm";

class CBaseFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CBaseFrame)
public:
    CBaseFrame() = default;
    ~CBaseFrame() override;

    // A broadcast arrived (code 3 and above); the record is acknowledged after this returns.
    virtual void OnBroadcast(DWORD code, const BroadcastRecord& record);

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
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

    // ---- menus -----------------------------------------------------------------------------
    // The menu, tool bar and accelerator resource id of the window kind; 0 for none.
    virtual UINT GetResourceId() const { return 0; }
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

    // ---- shared commands -------------------------------------------------------------------
    void OnRunCommand(UINT id);
    void OnUpdateRunCommand(CCmdUI* pCmdUI);
    void OnRecentItem(UINT id);
    void OnUpdateRecentPopup(CCmdUI* pCmdUI);
    void OnCloseWindowCommand();
    void OnAboutBox();
    void OnMakerPage(UINT id);

protected:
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
};
