// album/maintenance/album_sync.cpp
//
// The folder watch thread, the periodic timer and the synchronisation run; see album_sync.h.
//
// Watch thread states:
//
//   idle --change--> quiet (timeout 500 ms) --change--> quiet (timer restarts)
//     ^                    |
//     +----timeout---------+  (notice sent when the monitor-notify flag is set)
//   any state --stop event or a failed wait/re-arm--> ended
#include "album/maintenance/album_sync.h"

#include "album/album_storage.h"
#include "album/maintenance/path_repair.h"
#include "core/registered_messages.h"
#include "core/string_resources.h"

namespace {

constexpr DWORD kWatchFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE;

// The working value is written by the watch thread and read and cleared by the window's.
std::atomic_ref<DWORD> WorkingMark(SyncFolder& folder)
{
    // While an atomic_ref to this value exists, the language requires every access to go through
    // one, so code on either thread must use this helper and not folder.working directly.
    return std::atomic_ref<DWORD>(folder.working);
}

} // namespace

CAlbumSync::CAlbumSync(IAlbumMaintenanceDoc& doc)
    : m_doc(doc)
{
    m_stopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
}

CAlbumSync::~CAlbumSync()
{
    // The watch thread waits on m_stopEvent, so it has to end before that handle is closed.
    StopMonitoring();
    CloseHandle(m_stopEvent);
}

void CAlbumSync::StartMonitoring(HWND frame)
{
    SyncSettings* sync = m_doc.GetDocumentSettings().sync.get();
    if (!sync)
        return;
    std::lock_guard<std::mutex> guard(m_monitorLock);
    // A call made while m_watchThread is set leaves the running watch as it is; changed folder
    // settings take effect after StopMonitoring and a new start. With no folder to watch, the
    // thread still starts and waits on the stop event alone.
    if (sync->monitoring && !m_watchThread && frame) {
        m_notifyWnd = frame;
        m_watched.clear();
        for (const auto& folder : sync->folders) {
            if (static_cast<int>(m_watched.size()) >= kMaxWatchedFolders)
                break;
            if (!folder->selected || folder->path.IsEmpty())
                continue;
            HANDLE h = FindFirstChangeNotification(
                folder->path, sync->includeSubfolders != 0, kWatchFilter);
            if (h == INVALID_HANDLE_VALUE || !h)
                continue; // missing folders wait for the next start
            m_watched.push_back({ folder->path, h, FALSE });
        }
        // Created suspended so that the priority and m_watchThread are set before Run begins. From
        // then until the thread has been waited for, m_watched must not grow or shrink, because
        // Run uses it without the lock.
        HANDLE thread = CreateThread(nullptr, 0, ThreadMain, this, CREATE_SUSPENDED, nullptr);
        if (thread) {
            SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
            m_watchThread = thread;
            ResumeThread(thread);
        } else {
            for (const Watched& w : m_watched)
                FindCloseChangeNotification(w.handle);
            m_watched.clear();
        }
    }
    if (sync->periodic && frame && !m_syncTimer) {
        // A period of 0 counts as one minute: 0 gives 60000 ms, 5 gives 300000 ms.
        const DWORD minutes = sync->period ? sync->period : 1;
        m_syncTimer = SetTimer(frame, kSyncTimerId, minutes * 60000u, nullptr);
        m_timerWnd = m_syncTimer ? frame : nullptr;
    }
}

void CAlbumSync::StopMonitoring()
{
    // The lock is held while waiting for the thread to end. That works because Run and
    // NotifyChanged do not take m_monitorLock; taking it there would deadlock here.
    std::lock_guard<std::mutex> guard(m_monitorLock);
    if (m_watchThread) {
        SetEvent(m_stopEvent);
        WaitForSingleObject(m_watchThread, INFINITE);
        CloseHandle(m_watchThread);
        m_watchThread = nullptr;
        // Run may have ended by itself after a failed wait, which leaves the auto-reset event
        // signalled. Without this reset the next watch thread would stop at once.
        ResetEvent(m_stopEvent);
    }
    for (const Watched& w : m_watched)
        FindCloseChangeNotification(w.handle);
    m_watched.clear();
    if (m_syncTimer) {
        KillTimer(m_timerWnd, m_syncTimer);
        m_syncTimer = 0;
        m_timerWnd = nullptr;
    }
}

BOOL CAlbumSync::IsWatching()
{
    std::lock_guard<std::mutex> guard(m_monitorLock);
    return m_watchThread != nullptr;
}

std::vector<CString> CAlbumSync::GetWatchedFolders()
{
    std::lock_guard<std::mutex> guard(m_monitorLock);
    std::vector<CString> paths;
    for (const Watched& w : m_watched)
        paths.push_back(w.path);
    return paths;
}

DWORD WINAPI CAlbumSync::ThreadMain(LPVOID self)
{
    return static_cast<CAlbumSync*>(self)->Run();
}

DWORD CAlbumSync::Run()
{
    // handles[0] is the stop event and handles[i + 1] belongs to m_watched[i]. When several are
    // signalled the wait reports the lowest index, so a stop wins over a folder change.
    std::vector<HANDLE> handles { m_stopEvent };
    for (const Watched& w : m_watched)
        handles.push_back(w.handle);
    DWORD timeout = INFINITE;
    for (;;) {
        const DWORD r = WaitForMultipleObjects(
            static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
        if (r == WAIT_OBJECT_0)
            break;
        if (r > WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + handles.size()) {
            // A result of WAIT_OBJECT_0 + 3 means handles[3], which is m_watched[2].
            Watched& w = m_watched[r - WAIT_OBJECT_0 - 1];
            w.changed = TRUE;
            timeout = kQuietTimeMs;
            if (!FindNextChangeNotification(w.handle))
                break;
            continue;
        }
        if (r != static_cast<DWORD>(WAIT_TIMEOUT))
            break;
        // The quiet time has passed. With the notify flag off the notice is skipped, but the
        // changed marks stay in m_watched and go out with the next one.
        timeout = INFINITE;
        if (m_monitorNotify)
            NotifyChanged();
    }
    return 0;
}

// Marks are kept after a notice: a folder once seen to change is named again at every
// later notice while the thread runs (a rescan of it finds nothing new and costs little).
void CAlbumSync::NotifyChanged()
{
    SyncSettings* sync = m_doc.GetDocumentSettings().sync.get();
    if (!sync)
        return;
    for (const Watched& w : m_watched) {
        if (!w.changed)
            continue;
        for (auto& folder : sync->folders) {
            if (folder->path.CompareNoCase(w.path) == 0)
                WorkingMark(*folder).store(1);
        }
    }
    // The working marks are stored before the message goes out, so the window finds them when it
    // handles it.
    SendNotifyMessage(m_notifyWnd, WM_CORVA_MONITORING_NOTIFY, 0, 0);
}

int CAlbumSync::Synchronise(HWND owner, ItemInitialValues& initialValues, BOOL silent,
    BOOL allFolders, IMaintenanceProgress* progress)
{
    // The flag, not the mutex, turns away a second call: exchange returns the old value, so a call
    // made during a run, even from the same thread, leaves before it reaches the lock.
    if (m_synchronising.exchange(true))
        return 1;
    std::lock_guard<std::mutex> guard(m_syncLock);
    if (owner)
        EnableWindow(owner, FALSE);
    DocumentSettings& settings = m_doc.GetDocumentSettings();
    settings.cancel = 0;
    IMaintenanceProgress* dialog = silent ? nullptr : progress;
    if (dialog)
        dialog->SetText(LoadResString(59439));
    // progress is asked even in a silent run, where dialog is null.
    auto cancelled = [&] { return settings.cancel || (progress && progress->IsCancelled()); };

    SyncSettings* sync = settings.sync.get();
    BOOL added = FALSE;
    if (sync) {
        for (auto& folder : sync->folders) {
            // Folders not reached because of a cancel keep their mark, so the next run takes them
            // up.
            if (cancelled())
                break;
            if (!folder->selected || (!allFolders && WorkingMark(*folder).load() != 1))
                continue;
            initialValues.flag = sync->bookmarkNew;
            added |= m_doc.ScanFolder(
                folder->path, sync->includeSubfolders, sync->filter, initialValues);
            WorkingMark(*folder).store(0);
        }
    }
    if (added) {
        m_doc.ReloadItems();
        m_doc.Notify(nullptr, kHintDisplayChanged, 0);
        m_doc.PostBroadcast(kBroadcastAlbumChanged, m_doc.GetPathName());
    }
    if (sync && sync->markBrokenLinks
        && MarkMissingFiles(m_doc, dialog, LoadResString(59715), TRUE))
        m_doc.Notify(nullptr, kHintRedrawAll, 0);
    if (dialog)
        dialog->SetText(LoadResString(59567));
    if (owner)
        EnableWindow(owner, TRUE);
    m_synchronising = false;
    return 0;
}
