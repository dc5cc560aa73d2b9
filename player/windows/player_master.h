// player/windows/player_master.h
//
// The player program's application object and entry: one player at a time (the named mutex
// "GlimmoraPlayer"), the command line, the choice of show (the one attached to the program
// itself, else the one named on the command line), and the run. On a display the show plays
// full screen in the player's window (player_frame.h); without one the run is headless: the
// show's items are listed, one line each, and then the show is played as a frame would play
// it (headless_play.h), one line per slide shown.
//
// On a display the main thread runs only the master window, hidden, of class
// "KdxPlayerMaster"; each player frame runs on a user-interface thread of its own. The
// master keeps the frames whose threads run, joins each thread once it has ended and ends
// the program when no frame is left. It is also the image loader's notification window:
// the results of preloads come to it and go back into the loader's cache.
//
// A frame's life as the master sees it:
//
//   started --RemoveFrame (frame thread)--> ending --OnMasterRot (main thread)--> joined
//   in the frame set                        one record in the pending-join        waited for
//                                           table; WM_KDX_MASTER_ROT sent         and released
//
// The frame joins the set before its thread runs, so its end always finds it there. Every
// ending frame gets a record, with or without a master window to tell: Shutdown joins
// whatever is left, so no frame thread outlives the program unjoined.
//
// In screen-saver mode (kdplayss) the master window and the image loader are all Start
// makes: the saver's window runs on the main thread itself, and the master window neither
// ends the loop (no WM_QUIT) nor closes itself; Shutdown(TRUE) destroys it.
//
// Locks: m_frameLock guards the frame set and the master window's handle as frame threads
// see it; the pending-join table has its own. Order: the frame lock, then the table's.
//
// The command line is a list of words (argv), and a switch is a whole word: a show whose
// path merely contains "/install" or "/silent" is played, never taken for a request to
// install or to remove the player.
//
// Exit codes:
//   0           the show was walked or played, or could not be opened (the reason is on
//               stderr, or in the player's window)
//   1           the command line was carried out (help, installation requests) or no show
//               was named
//   2           headless: the show was refused (see kExitRefused)
//   0x800700B7  another player runs
//   0x80004005  the master window cannot be made
//   0x8000FFFF  an unexpected failure, or the player's window could not be made
#pragma once

#include "player/windows/frame_thread.h"

#include "player/engine/image_loader.h"
#include "player/engine/notify_registry.h"
#include "player/engine/show_source.h"

#include "platform/afx/cstring.h"
#include "platform/atl/atl_window.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

inline constexpr HRESULT kExitAlreadyRunning = static_cast<HRESULT>(0x800700B7u);
inline constexpr HRESULT kExitUnexpected = static_cast<HRESULT>(0x8000FFFFu);
// A show that was refused (missing, damaged, locked, of another version): a script tells it
// from a show that played, as it tells a usage error (1).
inline constexpr HRESULT kExitRefused = 2;

struct PlayerCommandLine {
    CString showPath; // the one word that is not a switch, surrounding quotes removed
    BOOL screensaver = FALSE;
    BOOL install = FALSE;
    BOOL uninstall = FALSE;
    BOOL silent = FALSE;
    BOOL help = FALSE;
    std::string error; // why the words make no command line (two show paths)
};

PlayerCommandLine ParsePlayerCommandLine(const std::vector<std::string>& words);

// RegisterWindowMessage("WM_KDX_MASTER_ROT"), asked once: a frame's thread has ended and
// the master must join it (wParam the pending-join table's key, kMasterRotKey; lParam 0).
UINT GetMasterRotMessage();
inline constexpr DWORD kMasterRotKey = 1;

class CPlayerMaster final : public CWindowImpl<CPlayerMaster> {
public:
    // Never shown: the background is system colour 0's.
    DECLARE_WND_CLASS_EX("KdxPlayerMaster", 0, 0 + 1)

    CPlayerMaster(FILE* out = stdout, FILE* err = stderr)
        : m_out(out)
        , m_err(err)
    {
    }
    ~CPlayerMaster() override;

    // Where the program's messages go.
    void SetStreams(FILE* out, FILE* err)
    {
        m_out = out;
        m_err = err;
    }

    // 0: go on with Start; 1: the command line has been carried out, the program ends.
    int ProcessCommandLine(const std::vector<std::string>& words);
    // S_OK: the show was walked (headless) or its frame has started, or in screen-saver mode
    // the master window exists; 1: there is no show to play; a failure code otherwise.
    HRESULT Start();
    // Cancels the loader's work, joins every frame thread left, and with destroyMasterWindow
    // destroys the master window.
    void Shutdown(BOOL destroyMasterWindow);

    const PlayerCommandLine& CommandLine() const { return m_commandLine; }
    BOOL IsScreenSaver() const { return m_commandLine.screensaver; }

    // The hidden window of the main thread and the loader's notification window; FALSE when
    // it cannot be made. Start makes it.
    BOOL CreateMasterWindow();

    // The frame set. AddFrame: a frame whose thread is about to run (on the thread that
    // starts it). RemoveFrame: the frame's own thread, its last step; a frame not in the set
    // changes nothing.
    void AddFrame(IFrameThread* frame);
    void RemoveFrame(IFrameThread* frame);
    size_t GetFrameCount();
    // Joins every frame still in the set (waiting outside the frame lock, so a frame thread
    // that is ending can still pass RemoveFrame) and empties it.
    void CloseAllFrames();
    // Joins and releases every frame of the pending-join table: each has left its loop, so
    // the waits are short.
    void ClearPendingJoins();
    size_t GetPendingJoinCount() { return m_pendingJoins.Count(); }

    // A frame's thread could not make its window: the program tells it and ends with
    // kExitUnexpected once its frames are gone.
    void OnFrameWindowFailed();
    BOOL FrameWindowFailed() const { return m_frameWindowFailed.load(); }

    BEGIN_MSG_MAP(CPlayerMaster)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(GetMasterRotMessage(), OnMasterRot)
    MESSAGE_HANDLER(GetImageLoadNotifyMessage(), OnImageLoadNotify)
    END_MSG_MAP()

private:
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMasterRot(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnImageLoadNotify(UINT, WPARAM, LPARAM, BOOL&);
    // Waits for the oldest ended frame that the master window has not joined yet, and
    // releases it.
    void JoinFinishedFrame();

    // Opens the show and writes its items; FALSE with the reason on the error stream.
    BOOL WalkShow(const CString& path);
    // A show source for the path given (a player copy's own show whatever it is), and the
    // path it plays; null (said on the error stream) when none can be made.
    ComPtr<IShowSource> MakeSource(const CString& givenPath, CString& path);
    // Starts the show in a player frame on a thread of its own.
    HRESULT PlayInFrame(const CString& path);

    FILE* m_out;
    FILE* m_err;
    PlayerCommandLine m_commandLine;

    std::mutex m_frameLock; // guards the two fields below
    std::map<IFrameThread*, ComPtr<IFrameThread>> m_frames; // the frames whose threads run
    HWND m_masterWindow = nullptr; // m_hWnd as the frame threads may read it
    // Frames whose threads are ending, under kMasterRotKey, for the master window to join.
    CNotifyRegistry<ComPtr<IFrameThread>> m_pendingJoins { &GetMasterRotMessage };
    std::atomic<bool> m_frameWindowFailed { false };
};

// The application object of the process, made on first use.
CPlayerMaster* GetPlayerMaster();

// The program's entry: the whole run, with the exit code as the result.
int PlayerMain(const std::vector<std::string>& words, FILE* out, FILE* err);
