// album/maintenance/album_sync.h
//
// Keeping an album in step with its synchronised folders: the folder watch thread (one per
// album, up to 63 folders, one notice after a 500 ms quiet time), the periodic timer on the
// album frame, and the synchronisation run that scans the changed folders (or all of them)
// and marks items whose files are gone.
//
// Threads: the album window's thread starts and stops the watch and runs Synchronise; the
// watch thread reads the folder list and the monitor-notify flag, marks changed folders in
// their working values (atomically: the window's thread reads and clears them) and tells
// the notify window with SendNotifyMessage, which never waits for it. m_monitorLock
// serialises start and stop; a run is not re-entered (m_synchronising).
#pragma once

#include "album/maintenance/album_maintenance_doc.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <atomic>
#include <mutex>
#include <vector>

class CAlbumSync {
public:
    static constexpr UINT_PTR kSyncTimerId = 300;
    static constexpr int kMaxWatchedFolders = MAXIMUM_WAIT_OBJECTS - 1; // one for the stop event
    static constexpr DWORD kQuietTimeMs = 500;

    explicit CAlbumSync(IAlbumMaintenanceDoc& doc);
    CAlbumSync(const CAlbumSync&) = delete;
    CAlbumSync& operator=(const CAlbumSync&) = delete;
    ~CAlbumSync(); // stops the watch

    // With Monitoring set and a frame: the watch thread (notices go to the frame); with
    // periodic set: timer 300 on the frame every period minutes.
    void StartMonitoring(HWND frame);
    void StopMonitoring();
    BOOL IsWatching();
    // The views clear it while they copy or move files into the watched folders themselves.
    void SetMonitorNotify(BOOL on) { m_monitorNotify = on != FALSE; }
    // The folders the running watch thread covers, in list order (tests and diagnostics).
    std::vector<CString> GetWatchedFolders();

    // One run over the selected folders that changed (or all of them), then the missing-file
    // check. 1 at once while a run is in progress; 0 after a run.
    int Synchronise(HWND owner, ItemInitialValues& initialValues, BOOL silent, BOOL allFolders,
        IMaintenanceProgress* progress);

private:
    struct Watched {
        CString path;
        HANDLE handle;
        BOOL changed;
    };
    static DWORD WINAPI ThreadMain(LPVOID self);
    DWORD Run();
    void NotifyChanged();

    IAlbumMaintenanceDoc& m_doc;
    std::mutex m_monitorLock; // start and stop of the watch and the timer
    HANDLE m_watchThread = nullptr;
    HANDLE m_stopEvent = nullptr; // auto-reset
    HWND m_notifyWnd = nullptr;
    HWND m_timerWnd = nullptr;
    UINT_PTR m_syncTimer = 0;
    std::atomic<bool> m_monitorNotify { true };
    std::vector<Watched> m_watched; // made before the thread starts; its marks are the thread's
    std::mutex m_syncLock; // held for a whole run
    std::atomic<bool> m_synchronising { false };
};
