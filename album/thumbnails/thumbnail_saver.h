// album/thumbnails/thumbnail_saver.h
//
// CThumbnailSaver: the low-priority thread of a mosaic document that writes the thumbnails
// made on the views' threads into the storage's THUMBS sub-storage, committing every 100,
// and after ten idle minutes removes the item and thumbnail streams no item owns any more.
// Thumbnails made from embedded previews are never queued: the real one follows.
//
//   stopped --StartThumbnailSaver--> running --StopThumbnailSaver--> stopped (queue flushed)
//   running: waits for the queue event (write the queue), the stop event (leave) or the idle
//            time-out (purge orphan streams)
#pragma once

#include "album/item_records.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

class CAlbumStorage;

class CThumbnailSaver {
public:
    // Thumbnails written between two commits.
    static constexpr int kCommitEvery = 100;
    // Idle time before orphan streams are purged.
    static constexpr DWORD kPurgeIdleMs = 600000;

    // Collects the ids of every item of the document (under its lock); FALSE when the walk
    // gave up because stopEvent was set.
    using ItemIdCollector = std::function<BOOL(CDWordArray& ids, HANDLE stopEvent)>;

    // storage is the document's (borrowed; it outlives the saver's thread, which
    // StopThumbnailSaver ends). collectIds may be empty: no purge then.
    CThumbnailSaver(CAlbumStorage* storage, ItemIdCollector collectIds);
    ~CThumbnailSaver(); // stops the thread and flushes the queue
    CThumbnailSaver(const CThumbnailSaver&) = delete;
    CThumbnailSaver& operator=(const CThumbnailSaver&) = delete;

    BOOL StartThumbnailSaver();
    // Stops the thread and waits for it, then writes what is still queued.
    void StopThumbnailSaver();
    // Queues the item (one reference) unless its thumbnail came from a preview.
    void QueueThumbnailSave(CImageItem* item);
    // Writes every queued thumbnail on the calling thread and commits.
    void FlushThumbnailQueue();
    // Removes the item and thumbnail streams of ids no item has; nothing on a read-only
    // storage or when stopEvent is set.
    void PurgeOrphanStreams(HANDLE stopEvent);

    BOOL IsRunning() const;
    INT_PTR GetQueueLength() const;
    LONG GetPurgeCount() const { return m_purges.load(); }
    // For tests: a shorter idle time before purges.
    void SetPurgeIdleTime(DWORD ms) { m_idleMs = ms; }

private:
    static DWORD SaverThread(LPVOID param);
    void Run();
    // Takes the head of the queue (its reference moves to the caller), or NULL.
    ComPtr<CImageItem> TakeHead();

    CAlbumStorage* m_storage;
    ItemIdCollector m_collectIds;
    mutable std::mutex m_saverLock; // starting and stopping
    mutable std::mutex m_queueLock; // m_queue
    std::deque<ComPtr<CImageItem>> m_queue;
    HANDLE m_thread = nullptr; // under m_saverLock
    HANDLE m_stopEvent = nullptr; // auto-reset
    HANDLE m_queueEvent = nullptr; // manual-reset
    std::atomic<bool> m_stopFlag { false };
    std::atomic<LONG> m_purges { 0 };
    DWORD m_idleMs = kPurgeIdleMs;
};

// Marks every item that has a picture to be made again (size, compression or quality
// changed); the pictures stay shown until then. The caller holds the document lock.
void ResetThumbnails(const CPtrArray& items);
