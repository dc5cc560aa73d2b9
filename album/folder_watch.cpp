// album/folder_watch.cpp
//
// The folder watch thread and the two rescans of a folder mosaic. The thread touches only its
// events, the change handle, the notify flag and the notify window; every item change runs
// on the thread that calls the rescans (the frame's, on the posted notice).
#include "album/folder_watch.h"

#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "album/folder_listing.h"
#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

namespace {

// Releases every item of a GetAllItems array on scope exit.
struct ItemArrayReleaser {
    CPtrArray& items;
    ~ItemArrayReleaser()
    {
        ReleaseItems(items);
        items.RemoveAll();
    }
};

BOOL DiffersFromFile(const CImageItem* item, const WIN32_FIND_DATA& file)
{
    return CompareFileTime(&file.ftLastWriteTime, &item->m_fileTime) != 0
        || file.nFileSizeLow != item->m_fileSize;
}

void TakeFileFacts(CImageItem* item, const WIN32_FIND_DATA& file)
{
    item->m_fileTime = file.ftLastWriteTime;
    item->m_fileSize = file.nFileSizeLow;
}

// The thumbnail and file information of an item whose file changed: all to be made again.
// Under the item lock.
void ForgetThumbnail(CImageItem* item)
{
    item->SetThumbnailBitmap(nullptr);
    item->m_madeThumbnail = 0;
    item->m_thumbWidth = 0;
    item->m_thumbHeight = 0;
    item->m_fileInfo.Clear();
}

// An item whose file changed takes the file's facts and must make its thumbnail (and, with
// clearMetadata, read its metadata) again; its stored thumbnail goes. The storage is called
// after the item lock is let go: the storage takes item locks under its own.
void ForgetChangedFile(
    CImageItem* item, const WIN32_FIND_DATA& file, CAlbumStorage* storage, BOOL clearMetadata)
{
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        item->m_dirty = 1;
        if (clearMetadata)
            item->ClearMetadata();
        TakeFileFacts(item, file);
        ForgetThumbnail(item);
    }
    if (storage && item->m_id != 0)
        storage->DeleteThumbnail(item->m_id);
}

// Calls gone(item) for each mapped item whose file the listing lacks, and listed(item, file)
// for the others.
template <class Gone, class Listed>
void ForEachItem(
    IMosaicFolderDocument& doc, const CFolderListing& listing, Gone gone, Listed listed)
{
    CPtrArray items;
    doc.GetAllItems(items);
    ItemArrayReleaser release { items };
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        if (const WIN32_FIND_DATA* file = listing.Find(GetFileName(item->m_path)))
            listed(item, *file);
        else
            gone(item);
    }
}

// Calls add(file) for each file of the listing that no item maps, in listing order.
template <class Add>
void ForEachNewFile(IMosaicFolderDocument& doc, CFolderListing& listing, Add add)
{
    for (const WIN32_FIND_DATA* file = listing.GetFirst(); file; file = listing.GetNext()) {
        if (ComPtr<CImageItem>::Adopt(doc.FindItem(file->cFileName)))
            continue;
        add(*file);
    }
}

// A new item for a file of the listing, not yet mapped. What another open window already
// knows of the file (its fields, adjustments) comes along when given; this folder's own facts
// are set after it.
CImageItem* NewFileItem(
    IMosaicFolderDocument& doc, const WIN32_FIND_DATA& file, const CImageItem* known = nullptr)
{
    CImageItem* item = doc.CreateItem();
    if (!item)
        return nullptr;
    if (known)
        item->CopyFrom(*known);
    item->m_id = 0;
    item->SetDateAdded(LocalFileTimeNow());
    item->m_path = file.cFileName;
    item->m_dirty = 1;
    TakeFileFacts(item, file);
    item->m_albumFile = IsAlbumFile(file.cFileName) ? 1 : 0;
    return item;
}

} // namespace

BOOL RefreshFromFolder(IMosaicFolderDocument& doc)
{
    CFolderListing listing;
    if (!listing.Read(doc.GetPathName()))
        return FALSE;
    BOOL changed = FALSE;
    CAlbumStorage* storage = doc.GetStorage();
    ForEachItem(
        doc, listing,
        [&](CImageItem* item) {
            changed = TRUE;
            doc.UnmapItem(item->m_path);
            doc.SetLayoutModified();
        },
        [&](CImageItem* item, const WIN32_FIND_DATA& file) {
            if (!DiffersFromFile(item, file))
                return;
            changed = TRUE;
            // An album in the folder keeps its picture until the full refill compares its
            // stamp: its own file changing says nothing about the picture standing for it.
            if (!item->m_albumFile)
                ForgetChangedFile(item, file, storage, FALSE);
        });

    DWORD next = static_cast<DWORD>(doc.GetItemCount());
    ForEachNewFile(doc, listing, [&](const WIN32_FIND_DATA& file) {
        changed = TRUE;
        auto known = ComPtr<CImageItem>::Adopt(
            doc.GetItemForFile(CombinePath(doc.GetPathName(), file.cFileName)));
        const auto item = ComPtr<CImageItem>::Adopt(NewFileItem(doc, file, known.Get()));
        if (!item)
            return;
        item->m_orderPosition = next++;
        doc.MapItem(item.Get());
        doc.WriteItem(item.Get());
        doc.SetLayoutModified();
    });
    if (changed)
        doc.SaveItemOrder();
    return changed;
}

BOOL RefillFromFolder(IMosaicFolderDocument& doc, BOOL keepOrder)
{
    CFolderListing listing;
    if (!listing.Read(doc.GetPathName()))
        return FALSE;
    CAlbumStorage* storage = doc.GetStorage();
    ForEachItem(
        doc, listing, [&](CImageItem* item) { doc.UnmapItem(item->m_path); },
        [&](CImageItem* item, const WIN32_FIND_DATA& file) {
            if (item->m_albumFile) {
                CString albumName;
                const DWORD stamp
                    = GetAlbumCoverId(CombinePath(doc.GetPathName(), file.cFileName), albumName);
                if (stamp == item->m_albumStamp)
                    return;
                doc.SetLayoutModified();
                std::lock_guard<std::recursive_mutex> guard(item->m_lock);
                item->m_dirty = 1;
                item->SetThumbnailBitmap(nullptr);
                TakeFileFacts(item, file);
                item->m_thumbWidth = 0;
                item->m_thumbHeight = 0;
                item->m_albumStamp = stamp;
                return;
            }
            if (!DiffersFromFile(item, file))
                return;
            doc.SetLayoutModified();
            ForgetChangedFile(item, file, storage, TRUE);
        });

    DWORD next = static_cast<DWORD>(doc.GetItemCount());
    ForEachNewFile(doc, listing, [&](const WIN32_FIND_DATA& file) {
        const auto item = ComPtr<CImageItem>::Adopt(NewFileItem(doc, file));
        if (!item)
            return;
        item->m_orderPosition = next++;
        doc.MapItem(item.Get());
        doc.SetLayoutModified();
    });
    if (!keepOrder)
        doc.SaveItemOrder();
    return TRUE;
}

// --- The watch thread ----------------------------------------------------------------------

CFolderWatch::CFolderWatch()
    : m_stopEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr))
{
}

CFolderWatch::~CFolderWatch()
{
    StopMonitoring();
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
}

BOOL CFolderWatch::StartMonitoring(LPCTSTR folder, HWND notifyWindow)
{
    std::lock_guard<std::mutex> guard(m_monitorLock);
    if (m_thread)
        return TRUE;
    if (!notifyWindow || !folder || !*folder || !m_stopEvent)
        return FALSE;
    // Armed here, before the thread runs, so that a change made as soon as this returns is
    // seen however late the thread gets to run.
    HANDLE change = FindFirstChangeNotification(
        folder, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    if (change == INVALID_HANDLE_VALUE)
        return FALSE; // a folder that cannot be watched sends nothing
    m_change = change;
    m_notifyWindow = notifyWindow;
    HANDLE thread
        = CreateThread(nullptr, 0, &CFolderWatch::WatchThread, this, CREATE_SUSPENDED, nullptr);
    if (!thread) {
        FindCloseChangeNotification(change);
        m_change = nullptr;
        return FALSE;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
    m_thread = thread;
    ResumeThread(thread);
    return TRUE;
}

void CFolderWatch::StopMonitoring()
{
    std::lock_guard<std::mutex> guard(m_monitorLock);
    if (!m_thread)
        return;
    SetEvent(m_stopEvent);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    FindCloseChangeNotification(m_change);
    m_change = nullptr;
    ResetEvent(m_stopEvent);
}

BOOL CFolderWatch::IsMonitoring() const
{
    std::lock_guard<std::mutex> guard(m_monitorLock);
    return m_thread != nullptr;
}

DWORD CFolderWatch::WatchThread(LPVOID param)
{
    static_cast<CFolderWatch*>(param)->Watch();
    return 0;
}

void CFolderWatch::Watch()
{
    HANDLE change = m_change;
    const HANDLE handles[2] = { m_stopEvent, change };
    DWORD timeout = INFINITE;
    for (;;) {
        const DWORD wait = WaitForMultipleObjects(2, handles, FALSE, timeout);
        if (wait == WAIT_OBJECT_0 + 1) {
            // Each further change of a burst starts the quiet time again.
            timeout = kSettleMs;
            if (!FindNextChangeNotification(change))
                break;
        } else if (wait == WAIT_TIMEOUT) {
            if (m_notify.load())
                SendNotifyMessage(m_notifyWindow, WM_CORVA_MONITORING_NOTIFY, 0, 0);
            timeout = INFINITE;
        } else {
            break;
        }
    }
}
