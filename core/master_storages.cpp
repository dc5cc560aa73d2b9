// core/master_storages.cpp
//
// The master window's side of shared album storages: every album file or folder mosaic is
// opened once in the process, lent to the documents that ask for it with
// WM_CORVA_STORAGE_OPER and closed when the last of them gives it back. All operations run on
// the master thread (the message is sent); the storage lock also guards the maps against the
// master's own walks (close all, reopen all) and is always taken before a storage's own lock.
#include "core/corva_doc.h"
#include "core/frame/master_frame.h"
#include "core/path_functions.h"
#include "platform/ole/com_ptr.h"

#include <atomic>

namespace {

std::atomic<const SharedStorageOps*> g_storageOps { nullptr };

CPtrArray* UsersOf(CMapPtrToPtr& map, void* storage)
{
    void* value = nullptr;
    return map.Lookup(storage, value) ? static_cast<CPtrArray*>(value) : nullptr;
}

// Leaves the storage lock on every way out of a scope.
class StorageLockScope {
public:
    explicit StorageLockScope(CRITICAL_SECTION& lock)
        : m_lock(lock)
    {
        EnterCriticalSection(&m_lock);
    }
    ~StorageLockScope() { LeaveCriticalSection(&m_lock); }
    StorageLockScope(const StorageLockScope&) = delete;
    StorageLockScope& operator=(const StorageLockScope&) = delete;

private:
    CRITICAL_SECTION& m_lock;
};

} // namespace

void SetSharedStorageOps(const SharedStorageOps* ops)
{
    g_storageOps = ops;
}

CString SharedStorageKey(LPCTSTR path)
{
    CString canonical;
    if (path && *path && GetLongPathForm(path, canonical))
        return canonical;
    return path ? CString(path) : CString();
}

LRESULT CMasterFrame::OnStorageOper(WPARAM wParam, LPARAM lParam)
{
    auto* request = reinterpret_cast<StorageRequest*>(lParam);
    if (!request || !g_storageOps.load())
        return 0;
    switch (wParam) {
    case kStorageAcquire:
        return reinterpret_cast<LRESULT>(AcquireStorage(*request));
    case kStorageRelease:
        ReturnStorage(*request);
        return 0;
    case kStorageFind:
        return reinterpret_cast<LRESULT>(FindStorageDocument(*request));
    case kStorageCompact:
        return CompactStorage(*request);
    case kStorageCount:
        return StorageUserCount(*request);
    default:
        return 0;
    }
}

void* CMasterFrame::AcquireStorage(StorageRequest& request)
{
    const SharedStorageOps* ops = g_storageOps.load();
    if (!IsRunning() || !request.path || !*request.path)
        return nullptr;
    StorageLockScope lock(m_storageLock);
    const CString key = SharedStorageKey(request.path);
    void* storage = nullptr;
    if (m_pathToStorage.Lookup(key, storage)) {
        // The first opener's album, marker and read-only choices stay for every later user.
        ops->addRef(storage);
    } else {
        storage = ops->open(
            key, request.isAlbum, request.noMarker, request.readOnly, &request.openResult);
        if (storage)
            m_pathToStorage.SetAt(key, storage);
    }
    AddStorageUser(storage, request.document);
    return storage;
}

void CMasterFrame::AddStorageUser(void* storage, CCorvaDoc* document)
{
    if (!storage || !document)
        return;
    CPtrArray* users = UsersOf(m_storageToDocuments, storage);
    if (!users) {
        users = new CPtrArray;
        m_storageToDocuments.SetAt(storage, users);
    }
    users->Add(ComPtr<CCorvaDoc>(document).Detach()); // the users list holds a reference
}

void CMasterFrame::ReturnStorage(StorageRequest& request)
{
    if (!request.storage)
        return;
    StorageLockScope lock(m_storageLock);
    CString path;
    const BOOL gone = g_storageOps.load()->release(request.storage, path);
    RemoveStorageUser(request.storage, request.document);
    if (gone) {
        // The object is gone: whatever spelling opened it, its entry goes.
        for (POSITION pos = m_pathToStorage.GetStartPosition(); pos;) {
            CString key;
            void* value = nullptr;
            m_pathToStorage.GetNextAssoc(pos, key, value);
            if (value == request.storage) {
                m_pathToStorage.RemoveKey(key);
                break;
            }
        }
        // Users still listed released it without saying so; the object is gone, so their
        // entries go (their references stay: a document may be on its way out right now).
        if (CPtrArray* users = UsersOf(m_storageToDocuments, request.storage)) {
            delete users;
            m_storageToDocuments.RemoveKey(request.storage);
        }
    }
}

void CMasterFrame::RemoveStorageUser(void* storage, CCorvaDoc* document)
{
    if (!storage || !document)
        return;
    CPtrArray* users = UsersOf(m_storageToDocuments, storage);
    if (!users)
        return;
    for (INT_PTR i = 0; i < users->GetSize(); ++i) {
        if ((*users)[i] != document)
            continue;
        users->RemoveAt(i);
        if (users->GetSize() == 0) {
            delete users;
            m_storageToDocuments.RemoveKey(storage);
        }
        // Only a reference that an acquisition added is dropped.
        ComPtr<CCorvaDoc>::Adopt(document).Reset();
        return;
    }
}

CCorvaDoc* CMasterFrame::FindStorageDocument(StorageRequest& request)
{
    if (!request.path)
        return nullptr;
    StorageLockScope lock(m_storageLock);
    void* storage = nullptr;
    if (!m_pathToStorage.Lookup(SharedStorageKey(request.path), storage))
        return nullptr;
    CPtrArray* users = UsersOf(m_storageToDocuments, storage);
    if (!users || users->GetSize() == 0)
        return nullptr;
    auto* first = static_cast<CCorvaDoc*>((*users)[0]);
    CCorvaDoc* found = nullptr;
    if (StorageUserCount(request) == 1) {
        found = first;
    } else {
        for (INT_PTR i = 0; i < users->GetSize() && !found; ++i) {
            auto* doc = static_cast<CCorvaDoc*>((*users)[i]);
            if ((doc->IsBrowser() ? 1u : 0u) == (request.kind & 1u))
                found = doc;
        }
    }
    return ComPtr<CCorvaDoc>(found).Detach(); // the caller's reference
}

LRESULT CMasterFrame::CompactStorage(StorageRequest& request)
{
    if (!request.path)
        return 0;
    StorageLockScope lock(m_storageLock);
    void* storage = nullptr;
    if (!m_pathToStorage.Lookup(SharedStorageKey(request.path), storage))
        return 0;
    return g_storageOps.load()->compact(storage);
}

LRESULT CMasterFrame::StorageUserCount(StorageRequest& request)
{
    // Read without the lock: the answer is a snapshot either way. Called from Find under it.
    void* storage = request.storage;
    if (!storage && request.path) {
        if (!m_pathToStorage.Lookup(SharedStorageKey(request.path), storage))
            return 0;
    }
    CPtrArray* users = UsersOf(m_storageToDocuments, storage);
    if (!users)
        return 0;
    LRESULT distinct = 0;
    for (INT_PTR i = 0; i < users->GetSize(); ++i) {
        BOOL seen = FALSE;
        for (INT_PTR j = 0; j < i && !seen; ++j)
            seen = (*users)[j] == (*users)[i];
        if (!seen)
            ++distinct;
    }
    return distinct;
}

void CMasterFrame::CloseAllStorages()
{
    ForEachSharedStorage(g_storageOps.load() ? g_storageOps.load()->close : nullptr);
}

void CMasterFrame::ReopenAllStorages()
{
    ForEachSharedStorage(g_storageOps.load() ? g_storageOps.load()->reopen : nullptr);
}

void CMasterFrame::ForEachSharedStorage(void (*operation)(void* storage))
{
    StorageLockScope lock(m_storageLock);
    for (POSITION pos = m_pathToStorage.GetStartPosition(); pos && operation;) {
        CString key;
        void* storage = nullptr;
        m_pathToStorage.GetNextAssoc(pos, key, storage);
        operation(storage);
    }
}
