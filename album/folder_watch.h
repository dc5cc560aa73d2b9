// album/folder_watch.h
//
// Keeping a folder mosaic in step with its folder:
//   CFolderWatch        a worker thread per document that waits for changes in the folder and,
//                       half a second after the last change of a burst, posts
//                       WM_CORVA_MONITORING_NOTIFY to the document's frame;
//   RefreshFromFolder   the live refresh the frame runs on that notice: adds, updates and drops
//                       items against a fresh CFolderListing and rewrites the stored order;
//   RefillFromFolder    the full refill after the stored items were loaded (stricter tests).
// The document is reached through IMosaicFolderDocument, whose members carry the names the
// mosaic document gives them, so the document implements it directly.
//
// A folder that cannot be listed (removed, unmounted, no permission) changes nothing: its
// items and their stored records stay as they are until the folder can be read again.
#pragma once

#include "album/item_records.h"
#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <mutex>

class CAlbumStorage;

// What the rescans need of a mosaic document. Items handed out carry one added reference the
// caller releases; the item map is keyed by the file name of a folder mosaic's item.
class IMosaicFolderDocument {
public:
    // The folder the mosaic shows.
    virtual const CString& GetPathName() const = 0;
    // Appends every mapped item, each AddRef'ed.
    virtual void GetAllItems(CPtrArray& items) = 0;
    // The item mapped under the file name of path, AddRef'ed, or NULL.
    virtual CImageItem* FindItem(LPCTSTR path) = 0;
    // A new item of the document's kind (one reference, the caller's).
    virtual CImageItem* CreateItem() const = 0;
    // Maps the item under its path (the map takes its own reference) and marks it dirty.
    virtual void MapItem(CImageItem* item) = 0;
    // Releases and forgets the item mapped under path.
    virtual void UnmapItem(LPCTSTR path) = 0;
    virtual int GetItemCount() = 0;
    virtual void SetLayoutModified() = 0;
    // Writes the item directory in order-position order; FALSE when the write failed.
    virtual BOOL SaveItemOrder() = 0;
    // Writes the item's record into the storage and commits.
    virtual BOOL WriteItem(CImageItem* item) = 0;
    // The shared storage, or NULL.
    virtual CAlbumStorage* GetStorage() = 0;
    // The record other open documents keep for this full path, AddRef'ed, or NULL.
    virtual CImageItem* GetItemForFile(LPCTSTR path) = 0;

protected:
    ~IMosaicFolderDocument() = default;
};

// The live refresh. TRUE when anything changed (and the order was saved). FALSE, with
// nothing changed, when the folder cannot be listed.
BOOL RefreshFromFolder(IMosaicFolderDocument& doc);
// The full refill; unless keepOrder the order is saved. FALSE, with nothing changed, when the
// folder cannot be listed.
BOOL RefillFromFolder(IMosaicFolderDocument& doc, BOOL keepOrder);

// The folder watch of one document.
//
//   stopped --StartMonitoring(window)--> watching --StopMonitoring--> stopped
//   watching: no change yet --change--> settling (500 ms) --change--> settling (again 500 ms)
//             settling --500 ms quiet--> one notice (when notices are on), back to no change
class CFolderWatch {
public:
    // How long a folder must stay quiet before the notice goes.
    static constexpr DWORD kSettleMs = 500;

    CFolderWatch();
    ~CFolderWatch(); // stops the thread
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    // Starts watching folder unless the watch runs; notices go to notifyWindow. The folder is
    // watched from the moment this returns TRUE. Without a window nothing starts (a document
    // without a frame has nobody to tell); FALSE too when the folder cannot be watched
    // (removed, no access) or the thread could not be started.
    BOOL StartMonitoring(LPCTSTR folder, HWND notifyWindow);
    // Stops the thread and waits for it.
    void StopMonitoring();
    BOOL IsMonitoring() const;

    // The monitor-notify flag: while off, changes are still watched but no notice is sent.
    void SetMonitorNotify(BOOL on) { m_notify.store(on != FALSE); }
    BOOL GetMonitorNotify() const { return m_notify.load(); }

private:
    static DWORD WatchThread(LPVOID param);
    void Watch();

    mutable std::mutex m_monitorLock; // the monitor lock: starting and stopping
    HANDLE m_thread = nullptr; // the watch thread, or NULL (under m_monitorLock)
    HANDLE m_stopEvent = nullptr; // auto-reset
    HANDLE m_change = nullptr; // the folder's change handle while the thread runs
    HWND m_notifyWindow = nullptr; // set before the thread starts
    std::atomic<bool> m_notify { true };
};
