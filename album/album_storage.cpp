// album/album_storage.cpp
//
// CAlbumStorage: opening (albums, the parking album, folder mosaics with their older
// "Mosaic.kdm"), the stream access pattern (stream, CStreamFile, archive with a 4096-byte
// buffer), items and thumbnails. The named streams, orders, filters, keywords and raw entries
// are in album_storage_named_streams.cpp.
#include "album/album_storage.h"

#include "album/internal/archive_helpers.h"
#include "album/mosaic_files.h"
#include "core/file_functions.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

using namespace album_archive;

namespace {

constexpr const char* kThumbs = "THUMBS";
constexpr const char* kOldMosaicName = "Mosaic.kdm";

// TRUE only for a folder that can be listed now and holds no file but the program's own
// markers: a folder that cannot be read (a share that is down, a medium taken out) or that
// holds files again is not an empty folder.
BOOL FolderIsReadableAndEmpty(LPCTSTR folder)
{
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile(CombinePath(folder, "*"), &found);
    if (find == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL empty = TRUE;
    do {
        const CString name = found.cFileName;
        if (name == "." || name == ".." || GetFileExtension(name).CompareNoCase(".kdl") == 0
            || name.CompareNoCase(kOldMosaicName) == 0)
            continue;
        empty = FALSE;
        break;
    } while (FindNextFile(find, &found));
    FindClose(find);
    return empty;
}

BOOL EventSignalled(HANDLE event)
{
    return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}
} // namespace

namespace album_archive {

BOOL RunArchive(IStream* stream, UINT mode, const std::function<void(CArchive&)>& body)
{
    BOOL ok = TRUE;
    CStreamFile file(stream);
    // The archive's buffer lives here: an archive making its own allocates 4 KB for every
    // record, and on a worker thread (the search's) the allocator grows and trims its heap
    // for each one: a tenth of searching an album of 100,000 items.
    BYTE buffer[4096];
    try {
        CArchive ar(&file, mode, static_cast<int>(sizeof buffer), buffer);
        body(ar);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        ok = FALSE;
    } catch (const std::exception&) {
        ok = FALSE;
    }
    if (mode == CArchive::store)
        file.Close();
    file.Detach();
    return ok;
}

} // namespace album_archive

BOOL MoveFileAside(LPCTSTR path)
{
    CString target = CString(path) + "_";
    for (int n = 2; IsExistingFile(target) && n < 1000; ++n)
        target.Format("%s_%d", path, n);
    return MoveFile(path, target);
}

// --- Life ------------------------------------------------------------------------------------

CAlbumStorage::CAlbumStorage()
{
    m_transacted = ReadSettingDword("General", "Transacted", 0) != 0;
}

CAlbumStorage::~CAlbumStorage() = default;

BOOL CAlbumStorage::Open(LPCTSTR path, BOOL album, BOOL noMarker, BOOL readOnly)
{
    m_album = album;
    m_path = path ? path : "";
    m_noMarker = noMarker;
    m_readOnlyAsked = readOnly;
    m_openResult = S_OK;
    const CString working = album ? m_path : CombinePath(m_path, kOldMosaicName);
    const BOOL parking = IsParkingAlbumPath(working);
    if (album && !parking && !IsExistingFile(working)) {
        m_openResult = STG_E_FILENOTFOUND;
        return FALSE;
    }

    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_openStamp = TakeRecordStamp();
    m_recordStamps.clear();
    m_highestIdInUse = 0;
    m_idsInUseKnown = FALSE;
    ResetKeywordItems();
    m_readOnly = m_removable = m_cdrom = m_network = m_folderWritable = FALSE;
    m_serial = 0;
    m_writeBlocked = FALSE;
    m_damage = 0;
    GetPathProperties(
        working, &m_readOnly, &m_removable, &m_cdrom, &m_network, &m_serial, &m_folderWritable);

    if (!working.IsEmpty()) {
        if (album) {
            const BOOL readOnlyOpen = m_readOnly || readOnly;
            // A caller that asks for reading only borrows the album for a few of its records
            // (a search, a thumbnail, a path): the file is read as far as they need. Not the
            // parking album, which is set aside when its file turns out damaged at the open.
            const DWORD onDemand = readOnly && !parking ? STG_MODE_ONDEMAND : 0;
            const DWORD mode = readOnlyOpen ? STG_MODE_READONLY | onDemand
                                            : (m_transacted ? STG_MODE_TRANSACTED : 0);
            HRESULT hr = S_OK;
            m_pRead.Attach(OpenStorageFileEx(working, mode, &hr));
            // Damage a write would go through or spread: the album is read as far as it can
            // be, and nothing is written into it until it is repaired.
            if (!m_pRead && hr == STG_E_DOCFILECORRUPT && !readOnlyOpen && !parking) {
                m_pRead.Attach(OpenStorageFileEx(working, STG_MODE_READONLY, nullptr));
                if (m_pRead) {
                    DWORD found = 0;
                    StgGetDamage(m_pRead.Get(), &found);
                    m_damage = (found & STGDAMAGE_DUPLICATENAME) ? kAlbumDamageNames : 0;
                    if ((found & STGDAMAGE_CHAIN) || !m_damage)
                        m_damage |= kAlbumDamageChains;
                }
            }
            if (m_pRead && !readOnlyOpen && !parking && !m_damage) {
                CDWordArray listed;
                LoadItemIds(listed);
                if (!ListedIdsSound(m_pRead.Get(), listed)) {
                    m_damage = kAlbumDamageIds;
                    m_pRead.Reset();
                    m_pRead.Attach(OpenStorageFileEx(working, STG_MODE_READONLY, &hr));
                }
            }
            if (!m_pRead && parking && IsExistingFile(working) && hr != STG_E_SHAREVIOLATION
                && hr != STG_E_LOCKVIOLATION) {
                // A parking album that cannot be read is kept beside the new one, so that
                // its links can still be recovered.
                if (MoveFileAside(working))
                    m_pRead.Attach(CreateStorageFileEx(working, 0));
            }
            if (!m_pRead && (!parking || IsExistingFile(working))) {
                m_openResult = FAILED(hr) ? hr : E_FAIL;
                return FALSE;
            }
            m_writeBlocked = readOnlyOpen || m_damage != 0;
        } else {
            m_pRead.Attach(OpenStorageFileEx(working, STG_MODE_READONLY, nullptr));
            if (m_pRead) {
                m_oldMosaic = TRUE;
                m_oldMosaicPath = working;
            }
        }
    }
    m_workingPath = working;

    CString resolved = working;
    if (!album)
        ResolveMosaicFile(m_path, m_serial, album, resolved);
    if (!resolved.IsEmpty() && resolved != working) {
        HRESULT hr = S_OK;
        m_pWrite.Attach(OpenStorageFileEx(resolved, 0, &hr));
        if (!m_pWrite && (hr == STG_E_DOCFILECORRUPT || hr == STG_E_FILEALREADYEXISTS)
            && !IsAlbumFile(resolved))
            MoveFileAside(resolved);
        // A file is made anew only where there is none: one that exists but could not be
        // opened (held elsewhere, unreadable) is never written over.
        if (!m_pWrite && !IsExistingFile(resolved)) {
            m_pWrite.Attach(CreateStorageFileEx(resolved, 0));
            if (m_pWrite)
                SetItemCounter(m_pWrite.Get(), (m_pRead ? ReadItemCounter(m_pRead.Get()) : 0) + 1);
        }
        if (!m_pWrite) {
            m_openResult = FAILED(hr) ? hr : E_FAIL;
            m_writeBlocked = TRUE;
        }
        m_workingPath = resolved;
    } else if (!album && resolved.IsEmpty()) {
        m_writeBlocked = TRUE; // no mosaic file of its own: read only
    } else {
        m_pWrite = m_pRead;
    }
    if (!m_pRead && m_pWrite)
        m_pRead = m_pWrite;
    m_refCount = 1;
    return TRUE;
}

LONG CAlbumStorage::AddRef()
{
    return ++m_refCount;
}

BOOL CAlbumStorage::Release(CString& path)
{
    if (--m_refCount != 0)
        return FALSE;
    Close();
    if (m_deleteOnRelease && !m_workingPath.IsEmpty()) {
        // A folder mosaic is given up only when its folder can be read and is empty; one
        // that cannot be listed now keeps its stored data.
        if (m_album || FolderIsReadableAndEmpty(m_path))
            DeleteFile(m_workingPath);
    }
    if (!m_album && m_oldMosaic && !m_oldMosaicPath.IsEmpty() && OldMosaicCarriedOver())
        DeleteFile(m_oldMosaicPath);
    path = m_path;
    delete this;
    return TRUE;
}

// TRUE when every item record of the older mosaic file also lives in the new one, so that
// deleting the older file loses nothing.
BOOL CAlbumStorage::OldMosaicCarriedOver()
{
    auto old = ComPtr<IStorage>::Adopt(OpenStorageFileEx(m_oldMosaicPath, STG_MODE_READONLY));
    auto current = ComPtr<IStorage>::Adopt(OpenStorageFileEx(m_workingPath, STG_MODE_READONLY));
    BOOL carried = old && current;
    ElementEnum e;
    if (carried && BeginEnumElements(old.Get(), &e)) {
        while (carried && NextStorageElement(&e)) {
            DWORD id = 0;
            if (!e.isStream || !ElementNameToId(e.name, &id))
                continue;
            auto copy = ComPtr<IStream>::Adopt(
                OpenStorageStreamEx(current.Get(), e.name, STG_MODE_READONLY));
            carried = copy != nullptr;
        }
        EndEnumElements(&e);
    }
    return carried;
}

void CAlbumStorage::Close()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    SaveKeywordItems();
    // The index may still read from the file's stream: it goes with the file.
    ResetKeywordItems();
    // Writers that do not commit (keywords, filters, raw entries) become durable in a
    // transacted album with the next commit of the root: closing is the last chance for one.
    if (m_transacted && WriteStorage())
        CommitRoot();
    // The writer goes first; when it is the reader too, the file closes with the reader.
    m_pWrite.Reset();
    m_pRead.Reset();
    m_unlisted.clear();
    m_savedIdsKnown = FALSE;
    m_savedIds.RemoveAll();
    m_savedRefCount = m_refCount.load();
}

BOOL CAlbumStorage::Reopen()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const LONG saved = m_savedRefCount;
    const CString path = m_path;
    // Reopened as it was first opened: an album lent out read-only stays read-only.
    const BOOL ok = Open(path, m_album, m_noMarker, m_readOnlyAsked);
    m_refCount = saved;
    return ok;
}

BOOL CAlbumStorage::Compact(HWND owner, BOOL* compacted)
{
    BOOL done = FALSE;
    BOOL reopened = FALSE;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        const CString file = m_workingPath;
        Close();
        done = CompactStorageFile(file);
        reopened = Reopen();
    }
    if (done && owner)
        AppMessageBox(owner, LoadResString(59582), MB_OK | MB_ICONINFORMATION);
    if (compacted)
        *compacted = done;
    return reopened;
}

void CAlbumStorage::GetStorageFileInfo(CString& workingPath, CString& path, DWORD& serial) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    workingPath = m_workingPath;
    path = m_path;
    serial = m_serial;
}

// --- Stream pattern --------------------------------------------------------------------------

BOOL CAlbumStorage::ReadStream(
    IStorage* storage, LPCTSTR name, const std::function<void(CArchive&)>& body)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamEx(storage, name, STG_MODE_READONLY));
    if (!stream)
        return FALSE;
    return RunArchive(stream.Get(), CArchive::load, body);
}

BOOL CAlbumStorage::WriteStream(
    IStorage* storage, LPCTSTR name, const std::function<void(CArchive&)>& body)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto stream = ComPtr<IStream>::Adopt(CreateStorageStreamEx(storage, name, WriteStreamMode()));
    if (!stream)
        return FALSE;
    return RunArchive(stream.Get(), CArchive::store, body);
}

BOOL CAlbumStorage::SaveRootStream(LPCTSTR name, const std::function<void(CArchive&)>& body)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const BOOL ok = WriteStream(WriteStorage(), name, body);
    CommitIfTransacted();
    return ok;
}

ComPtr<IStorage> CAlbumStorage::OpenChildForWrite(LPCTSTR name, DWORD mode, BOOL create)
{
    IStorage* root = WriteStorage();
    if (!root)
        return nullptr;
    auto child = ComPtr<IStorage>::Adopt(OpenSubStorageEx(root, name, mode));
    if (!child && create)
        child.Attach(CreateSubStorageEx(root, name, mode));
    return child;
}

// --- Items -----------------------------------------------------------------------------------

DWORD CAlbumStorage::NewItemId()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    IStorage* root = WriteStorage();
    if (!root)
        return static_cast<DWORD>(-1);
    // The counter of an album damaged before (its last change half written) may lag behind the
    // ids its list and records hold: handed out as it stands, an id would be given twice and
    // the new item's record written over an item's own.
    if (!m_idsInUseKnown) {
        CDWordArray listed;
        LoadItemIds(listed);
    }
    for (;;) {
        DWORD id = NextItemCounter(root, 0);
        if (id != 0 && id <= m_highestIdInUse) {
            if (!SetItemCounter(root, m_highestIdInUse))
                return 0;
            id = NextItemCounter(root, 0);
        }
        if (id == 0 || !IdTaken(root, id))
            return id;
        NoteIdInUse(id); // a record or thumbnail the list lost: passed over
    }
}

BOOL CAlbumStorage::IdTaken(IStorage* root, DWORD id)
{
    if (ComPtr<IStream>::Adopt(OpenStorageStreamById(root, id, STG_MODE_READONLY)))
        return TRUE;
    auto thumbs = ComPtr<IStorage>::Adopt(OpenSubStorageEx(root, kThumbs, STG_MODE_READONLY));
    return thumbs
        && ComPtr<IStream>::Adopt(OpenStorageStreamById(thumbs.Get(), id, STG_MODE_READONLY));
}

BOOL CAlbumStorage::ListedIdsSound(IStorage* root, const CDWordArray& ids)
{
    const DWORD bound = HighestIdHandedOut(ReadItemCounter(root), ids.GetSize());
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        const DWORD id = ids[i];
        if (id > kMaxItemId)
            return FALSE;
        // Past that bound only an id whose record the file holds: one looked up by name, and
        // only for such ids.
        if (id > bound
            && !ComPtr<IStream>::Adopt(OpenStorageStreamById(root, id, STG_MODE_READONLY)))
            return FALSE;
    }
    return TRUE;
}

void CAlbumStorage::NoteIdsInUse(const CDWordArray& ids)
{
    const DWORD* begin = ids.GetData();
    if (ids.GetSize() > 0)
        NoteIdInUse(*std::max_element(begin, begin + ids.GetSize()));
}

BOOL CAlbumStorage::StoreItem(CBaseItem* item)
{
    if (!item)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (item->m_id != 0)
        return WriteItem(item, TRUE);
    const DWORD id = NewItemId();
    // A failed counter leaves the item without an id rather than with a false one.
    if (id == 0 || id == static_cast<DWORD>(-1))
        return FALSE;
    item->m_id = id;
    // A new item belongs to the album once a saved item list names it: its record (and its
    // thumbnail) reach the disk with that list, in one commit. Lost before, it was never
    // part of the album.
    const BOOL ok = WriteItem(item, FALSE);
    if (m_transacted) {
        if (m_unlisted.size() < kMaxUnlisted)
            m_unlisted.insert(id);
        else
            CommitRoot();
    }
    return ok;
}

BOOL CAlbumStorage::WriteItem(CBaseItem* item, BOOL commit)
{
    if (!item || item->m_id == 0)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    IStorage* root = WriteStorage();
    NoteRecordChanged(item->m_id);
    NoteIdInUse(item->m_id);
    KeywordItemsChanging();
    // The keyword index notes what the record holds: the item's lock keeps a thumbnail
    // worker's rename from falling between the record and the note.
    CString path, keywords;
    const BOOL ok = WriteStream(root, ElementNameFromId(item->m_id), [&](CArchive& ar) {
        std::lock_guard<std::recursive_mutex> itemLock(item->m_lock);
        item->Serialize(ar);
        path = item->m_path;
        keywords = item->m_fields.keywords;
    });
    NoteKeywordItemWritten(item->m_id, ok ? &path : nullptr, ok ? &keywords : nullptr);
    if (ok) {
        // The window's thread marks the item changed while a thumbnail worker stores it.
        std::lock_guard<std::recursive_mutex> itemLock(item->m_lock);
        item->m_dirty = 0;
    }
    if (m_transacted && commit)
        CommitRoot();
    return ok;
}

BOOL CAlbumStorage::ReadItemFrom(
    IStorage* storage, DWORD id, const IItemCreator* creator, ComPtr<CImageItem>& out)
{
    out.Reset();
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamById(storage, id, STG_MODE_READONLY));
    if (!stream)
        return FALSE;
    auto item = ComPtr<CImageItem>::Adopt(
        creator ? creator->CreateItem() : (m_album ? new CAlbumItem : new CImageItem));
    if (!item)
        return FALSE;
    if (!RunArchive(stream.Get(), CArchive::load, [&](CArchive& ar) { item->Serialize(ar); }))
        item->m_dirty = 1; // written anew at the next save
    out = std::move(item);
    return TRUE;
}

CImageItem* CAlbumStorage::LoadItem(DWORD id, const IItemCreator* creator)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ComPtr<CImageItem> item;
    if (ReadItemFrom(m_pRead.Get(), id, creator, item))
        NoteIdInUse(id);
    NoteKeywordItemRead(id, item.Get());
    if (!m_album && m_pWrite && m_pWrite != m_pRead) {
        ComPtr<CImageItem> newer;
        if (ReadItemFrom(m_pWrite.Get(), id, creator, newer)) {
            item = std::move(newer);
            WriteItem(item.Get(), TRUE);
        } else if (item && !item->m_dirty) {
            // Read from the older mosaic file only: carried over now, since that file is
            // deleted when the last user lets go.
            WriteItem(item.Get(), TRUE);
        }
    }
    return item.Detach();
}

std::uint64_t CAlbumStorage::TakeRecordStamp()
{
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

void CAlbumStorage::NoteRecordChanged(DWORD id)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_recordStamps[id] = TakeRecordStamp();
}

BOOL CAlbumStorage::RecordUnchangedSince(DWORD id, std::uint64_t stamp) const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (stamp <= m_openStamp || !m_pRead)
        return FALSE;
    const auto changed = m_recordStamps.find(id);
    return changed == m_recordStamps.end() || changed->second < stamp;
}

BOOL CAlbumStorage::RecordsChangedSince(std::uint64_t stamp, std::vector<DWORD>& ids) const
{
    ids.clear();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (stamp <= m_openStamp || !m_pRead)
        return FALSE;
    for (const auto& [id, changed] : m_recordStamps)
        if (changed >= stamp)
            ids.push_back(id);
    return TRUE;
}

BOOL CAlbumStorage::DeleteItem(DWORD id)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    IStorage* root = WriteStorage();
    if (!root)
        return FALSE;
    NoteRecordChanged(id);
    KeywordItemsChanging();
    const BOOL ok = DeleteStorageElementById(root, id);
    NoteKeywordItemRemoved(id, ok);
    if (m_transacted)
        CommitRoot();
    auto thumbs = ComPtr<IStorage>::Adopt(OpenSubStorageEx(root, kThumbs, WriteChildMode()));
    if (thumbs) {
        DeleteStorageElementById(thumbs.Get(), id);
        if (m_transacted) {
            CommitStorage(thumbs.Get());
            CommitRoot();
        }
    }
    return ok;
}

BOOL CAlbumStorage::DropThumbnails()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    IStorage* root = WriteStorage();
    if (!root || !DeleteStorageElement(root, kThumbs))
        return FALSE;
    if (m_transacted)
        CommitRoot();
    return TRUE;
}

BOOL CAlbumStorage::ThumbnailsWanted() const
{
    if (m_album && !m_readOnly && !m_cdrom)
        return m_saveThumbs;
    return g_SaveMosaic;
}

BOOL CAlbumStorage::SaveThumbnail(CImageItem* item, BOOL commit)
{
    if (!item || item->m_id == 0 || item->m_fromPreview || !ThumbnailsWanted())
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ComPtr<IStorage> thumbs = OpenChildForWrite(kThumbs, WriteChildMode(), TRUE);
    if (!thumbs)
        return FALSE;
    BOOL ok = FALSE;
    {
        auto stream = ComPtr<IStream>::Adopt(
            CreateStorageStreamById(thumbs.Get(), item->m_id, WriteStreamMode()));
        if (stream)
            ok = RunArchive(stream.Get(), CArchive::store,
                [&](CArchive& ar) { item->SerializeThumbnail(ar, item->m_encodedSize); });
    }
    if (ok)
        item->m_thumbDirty = 0;
    if (m_transacted) {
        CommitStorage(thumbs.Get());
        // A new item's thumbnail waits for the list that names the item, with its record.
        if (commit && m_unlisted.count(item->m_id) == 0)
            CommitRoot();
    }
    return ok;
}

BOOL CAlbumStorage::LoadThumbnail(CImageItem* item)
{
    if (!item)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto thumbs
        = ComPtr<IStorage>::Adopt(OpenSubStorageEx(m_pRead.Get(), kThumbs, STG_MODE_READONLY));
    if (!thumbs)
        return FALSE;
    auto stream = ComPtr<IStream>::Adopt(
        OpenStorageStreamById(thumbs.Get(), item->m_id, STG_MODE_READONLY));
    if (!stream)
        return FALSE;
    const DWORD length = GetStreamLength(stream.Get());
    if (length == static_cast<DWORD>(-1))
        return FALSE;
    RunArchive(
        stream.Get(), CArchive::load, [&](CArchive& ar) { item->SerializeThumbnail(ar, length); });
    return item->HasThumbnail();
}

BOOL CAlbumStorage::ReadThumbnailData(DWORD id, BYTE** data, DWORD* size)
{
    if (!data || !size)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto thumbs
        = ComPtr<IStorage>::Adopt(OpenSubStorageEx(m_pRead.Get(), kThumbs, STG_MODE_READONLY));
    auto stream
        = ComPtr<IStream>::Adopt(OpenStorageStreamById(thumbs.Get(), id, STG_MODE_READONLY));
    if (!stream)
        return FALSE;
    const DWORD length = GetStreamLength(stream.Get());
    if (length == static_cast<DWORD>(-1) || length <= 4)
        return FALSE;
    BYTE* buffer = new BYTE[length - 4];
    BOOL whole = FALSE;
    RunArchive(stream.Get(), CArchive::load, [&](CArchive& ar) {
        BYTE skipped[4];
        whole = ar.Read(skipped, 4) == 4 && ar.Read(buffer, length - 4) == length - 4;
    });
    if (!whole) {
        delete[] buffer;
        return FALSE;
    }
    *data = buffer;
    *size = length - 4;
    return TRUE;
}

BOOL CAlbumStorage::DeleteThumbnail(DWORD id)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ComPtr<IStorage> thumbs
        = OpenChildForWrite(kThumbs, m_transacted ? WriteChildMode() : STG_MODE_EXCLUSIVE, FALSE);
    if (!thumbs)
        return FALSE;
    const BOOL ok = DeleteStorageElementById(thumbs.Get(), id);
    if (m_transacted) {
        CommitStorage(thumbs.Get());
        CommitRoot();
    }
    return ok;
}

BOOL CAlbumStorage::CommitIfTransacted()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_transacted ? CommitRoot() : TRUE;
}

BOOL CAlbumStorage::CommitToDisk()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return WriteStorage() && CommitRoot();
}

BOOL CAlbumStorage::CommitRoot()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!CommitStorage(WriteStorage()))
        return FALSE;
    m_unlisted.clear();
    return TRUE;
}

BOOL CAlbumStorage::SaveItemIds(const CDWordArray& ids)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const BOOL appended = AppendItemIds(ids);
    BOOL ok = appended;
    if (!appended) {
        auto body = [&](CArchive& ar) {
            ar << kRecordVersion;
            const_cast<CDWordArray&>(ids).Serialize(ar);
        };
        ok = WriteStream(WriteStorage(), "Dir", body)
            & WriteStream(WriteStorage(), "DirSave", body);
    }
    m_savedIdsKnown = ok;
    NoteIdsInUse(ids);
    if (appended) {
        for (INT_PTR i = m_savedIds.GetSize(); i < ids.GetSize(); ++i)
            m_savedIds.Add(ids[i]);
    } else if (ok) {
        m_savedIds.Copy(ids);
    }
    // A transaction that does not reach the disk leaves the file with the list before: the
    // list is not saved, whatever the streams took in memory.
    if (m_transacted && !CommitRoot())
        ok = FALSE;
    return ok;
}

// The stored list is the version word, the count (a WORD, or 0xFFFF and a DWORD from 0xFFFF
// items on) and the ids. A list that only grew at its end since this object saved it has its
// count and its new ids written, the same bytes a whole write gives.
BOOL CAlbumStorage::AppendItemIds(const CDWordArray& ids)
{
    const size_t had = static_cast<size_t>(m_savedIds.GetSize());
    const size_t now = static_cast<size_t>(ids.GetSize());
    if (!m_savedIdsKnown || now < had || (had < 0xFFFF) != (now < 0xFFFF)
        || (had && std::memcmp(ids.GetData(), m_savedIds.GetData(), had * sizeof(DWORD)) != 0))
        return FALSE;
    std::vector<BYTE> count;
    auto put = [](std::vector<BYTE>& out, DWORD v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    if (now < 0xFFFF) {
        put(count, static_cast<DWORD>(now), 2);
    } else {
        put(count, 0xFFFF, 2);
        put(count, static_cast<DWORD>(now), 4);
    }
    std::vector<BYTE> tail;
    tail.reserve((now - had) * sizeof(DWORD));
    for (size_t i = had; i < now; ++i)
        put(tail, ids[static_cast<INT_PTR>(i)], 4);
    const DWORD idsAt = sizeof(DWORD) + static_cast<DWORD>(count.size());
    for (LPCTSTR name : { "Dir", "DirSave" }) {
        auto stream
            = ComPtr<IStream>::Adopt(OpenStorageStreamEx(WriteStorage(), name, WriteStreamMode()));
        if (!stream || GetStreamLength(stream.Get()) != idsAt + had * sizeof(DWORD))
            return FALSE;
        if (SeekStorageStream(stream.Get(), sizeof(DWORD), STREAM_SEEK_SET) != sizeof(DWORD)
            || WriteStorageStream(stream.Get(), count.data(), static_cast<DWORD>(count.size()))
                != count.size())
            return FALSE;
        if (!tail.empty()
            && (SeekStorageStream(stream.Get(), 0, STREAM_SEEK_END) != idsAt + had * sizeof(DWORD)
                || WriteStorageStream(stream.Get(), tail.data(), static_cast<DWORD>(tail.size()))
                    != tail.size()))
            return FALSE;
    }
    return TRUE;
}

BOOL CAlbumStorage::LoadItemIds(CDWordArray& ids)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto reader = [](CDWordArray& into) {
        return [&into](CArchive& ar) {
            ReadDword(ar);
            into.Serialize(ar);
        };
    };
    const BOOL dirOk = ReadStream(m_pRead.Get(), "Dir", reader(ids));
    // "DirSave" stands in when "Dir" could not be read, or when it lists another number of
    // items (a save cut short between the two). Where "Dir" was read, the count that heads
    // "DirSave" tells whether it can stand in: its ids are read only then (a list of
    // 100,000 items is 400 KB, read for every search of the album).
    if (dirOk) {
        DWORD_PTR savedCount = 0;
        const auto countOnly = [&savedCount](CArchive& ar) {
            ReadDword(ar);
            savedCount = ar.ReadCount();
        };
        if (!ReadStream(m_pRead.Get(), "DirSave", countOnly)
            || savedCount == static_cast<DWORD_PTR>(ids.GetSize())) {
            NoteIdsInUse(ids);
            m_idsInUseKnown = TRUE;
            return TRUE;
        }
    }
    CDWordArray saved;
    const BOOL savedOk = ReadStream(m_pRead.Get(), "DirSave", reader(saved));
    if (savedOk && (!dirOk || saved.GetSize() != ids.GetSize()))
        ids.Copy(saved);
    NoteIdsInUse(ids);
    NoteIdsInUse(saved);
    m_idsInUseKnown = TRUE;
    return dirOk || savedOk;
}

void CAlbumStorage::ListItemIds(CDWordArray& ids)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ElementEnum e;
    if (!BeginEnumElements(m_pRead.Get(), &e))
        return;
    while (NextStorageElement(&e)) {
        DWORD id = 0;
        if (e.isStream && ElementNameToId(e.name, &id))
            ids.Add(id);
    }
    EndEnumElements(&e);
}

BOOL CAlbumStorage::RemoveOrphanItems(const CDWordArray& keep, HANDLE stopEvent)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    IStorage* root = WriteStorage();
    if (!root)
        return FALSE;
    CDWordArray orphans;
    // Looked up by hash: an album of 100,000 items searched the whole list once per record.
    std::unordered_set<DWORD> kept;
    kept.reserve(static_cast<size_t>(keep.GetSize()));
    for (DWORD k : keep)
        kept.insert(k);
    ElementEnum e;
    if (!BeginEnumElements(root, &e))
        return FALSE;
    BOOL stopped = FALSE;
    while (NextStorageElement(&e)) {
        DWORD id = 0;
        if (e.isStream && ElementNameToId(e.name, &id) && !kept.count(id))
            orphans.Add(id);
        if (EventSignalled(stopEvent)) {
            stopped = TRUE;
            break;
        }
    }
    EndEnumElements(&e);
    if (stopped || EventSignalled(stopEvent))
        return FALSE;
    ComPtr<IStorage> thumbs
        = OpenChildForWrite(kThumbs, m_transacted ? WriteChildMode() : STG_MODE_EXCLUSIVE, FALSE);
    for (DWORD id : orphans) {
        NoteRecordChanged(id);
        KeywordItemsChanging();
        NoteKeywordItemRemoved(id, DeleteStorageElementById(root, id));
        DeleteStorageElementById(thumbs.Get(), id);
        if (EventSignalled(stopEvent))
            break;
    }
    if (m_transacted) {
        CommitStorage(thumbs.Get());
        CommitRoot();
    }
    return TRUE;
}

// --- New album files -------------------------------------------------------------------------

BOOL CreateAlbumFile(HWND owner, LPCTSTR path)
{
    if (!path || !*path)
        return FALSE;
    if (IsExistingFile(path)) {
        const CString text = FormatResString(59530, path);
        if (AppMessageBox(owner, text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
            return FALSE;
    }
    const UINT kind = GetPathDriveType(path);
    if (kind == DRIVE_CDROM || kind == DRIVE_REMOTE) {
        AppMessageBox(owner, LoadResString(59533), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    auto storage = ComPtr<IStorage>::Adopt(CreateStorageFileEx(path, 0));
    if (!storage) {
        AppMessageBox(owner, LoadResString(59431), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetItemCounter(storage.Get(), 1);
    return CommitStorage(storage.Get());
}
