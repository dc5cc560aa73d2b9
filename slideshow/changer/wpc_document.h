// slideshow/changer/wpc_document.h
//
// The wallpaper changer window (window kind 8): CWPCDoc edits one changer profile, an album
// file ".kdw" in the WPC folder whose items are the pictures the changer shows, with one more
// root stream "ChangerEngine" holding the engine's bindings. The options of the engine are
// global, in "Global.sav" of the same folder. While the window is open its document owns a
// changer engine of its own: it takes it over from the tray program with the named mutex and
// the broadcast, and gives it back when it closes, or earlier, when the person starts the
// changer from the window (RunChangerFromProfile): from then on the tray program runs the
// profile's events while the window edits, and each save of the profile reaches it.
//
// CWPCFrame is the album frame under resource 601; CWPCView (wpc_view.h) is the form with the
// profile list, the options and the engine's own settings page.
#pragma once

#include "album/album_document.h"
#include "album/album_frame.h"
#include "changer/changer.h"
#include "platform/ole/com_ptr.h"

// The name of the hand-over mutex and broadcast, and of the site messages of the page.
inline constexpr const char* kChangerSyncMutex = "KDX_CHANGER_SYNC_MUTEX";
inline constexpr const char* kChangerSyncMessage = "KDX_CHANGER_SYNC_MESSAGE";
inline constexpr const char* kChangerSetImageMessage = "KDX_CHANGER_SITE_SETIMAGE_MESSAGE";
inline constexpr const char* kChangerFindImageMessage = "KDX_CHANGER_SITE_FINDIMAGE_MESSAGE";

// Posted to the changer frame when its document has a problem with the engine to tell.
inline constexpr UINT WM_CHANGER_PROBLEM = WM_APP + 0x162;

// The current profile: "CurWPCFile" when that file exists, else "Default.kdw" of the WPC
// folder, made as an empty album when missing. FALSE when that could not be made.
BOOL GetCurrentWpcFile(CString& path);
// The WPC folder joined with name and ".kdw".
CString WpcProfilePath(LPCTSTR name);

class CWPCDoc : public CAlbumDoc {
    DECLARE_DYNCREATE(CWPCDoc)
public:
    CWPCDoc(); // takes the engine (StartEngine)
    ~CWPCDoc() override;

    BOOL IsWallpaperChangerDocument() override { return TRUE; }
    DWORD GetDocumentKind() override { return 8; }
    CImageItem* CreateItem() override { return new CWallpaperItem; }
    CImageItem* CreateItem() const override { return new CWallpaperItem; }

    // In the open-window list as kind 8 under the path while the document has a frame.
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    // "Wallpaper Changer - <profile>".
    void UpdateTitle(LPCTSTR name) override;
    CString GetTitleName() override;
    // The album, then the global options and the profile's engine state.
    BOOL LoadContents() override;
    // The album, then the global options and the engine state; failures are skipped. While the
    // tray program runs the profile, it is stopped for the save (so that it writes nothing
    // over it) and started again on what was saved.
    void SaveContents() override;
    // Start Changer: the profile saved and made the current one, and the engine's mutex let go
    // so that the tray program runs this profile's events now; FALSE when the window had no
    // engine to save with.
    BOOL RunChangerFromProfile();
    // The page's edits into the engine, the album closed and saved, "CurWPCFile" written.
    void CloseContents() override;
    // The engine given back to the tray program, then the album document's close.
    void OnCloseDocument() override;

    // The engine with a reference for the caller: E_INVALIDARG for null, E_FAIL without one.
    HRESULT GetEngine(IKdxChanger** engine);
    // The full path of the focused picture into *out (left untouched when there is none).
    void GetCurrentImage(BSTR* out);
    // The views select the item of that path; a null path beeps.
    void FindImage(LPCOLESTR path);
    // Another profile: the one left is released without saving, the new one loaded.
    void SwitchProfile(LPCTSTR path);
    // What went wrong when the engine was taken or loaded ("" when nothing).
    const CString& GetEngineProblem() const { return m_engineProblem; }

protected:
    const KindSettings& GetKindSettings() const override;

private:
    void StartEngine();
    void GiveEngineBack();
    // The tray program told to save and stop its engine, and the mutex taken.
    void TakeMutexFromTray();
    // The mutex let go and the tray program told to run its engine again.
    void LetTrayRun();
    // The user's own desktop settings as the tray program's engine last captured them.
    void TakeCapturedDesktop();
    void SaveProfile();

    ComPtr<IKdxChanger> m_engine; // null without an engine
    HANDLE m_syncMutex = nullptr;
    BOOL m_ownsMutex = FALSE;
    BOOL m_trayRuns = FALSE; // Start Changer let the tray program run the profile's events
    BOOL m_listed = FALSE; // in the open-window list as kind 8 under m_strPathName
    CString m_engineProblem;
};

class CWPCFrame : public CAlbumFrame {
    DECLARE_DYNCREATE(CWPCFrame)
public:
    DWORD GetWindowKind() const override { return 8; }
    UINT GetResourceId() const override { return 601; }
    UINT GetTitleStringId() const override { return 59741; }

    // The pictures' commands reach the grid whichever pane has the focus: the settings form
    // beside it answers none of them.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

protected:
    // The document's engine problem, shown once the window is up.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Gives the changer window's classes to the window threads and offers the engine's class in
// this process; run when the main library loads.
void RegisterChangerWindowKind();
