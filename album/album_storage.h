// album/album_storage.h
//
// CAlbumStorage: one open album file (".kda", the parking album "parking.kdr", the wallpaper
// changer's ".kdw") or folder mosaic file, with one operation per named element. Layout of
// the root storage:
//
//   <decimal id>     stream   one item record
//   "Dir", "DirSave" stream   version + DWORD array: the item ids in album order
//   "THUMBS"         storage  one thumbnail record per item, named by the item id
//   "Settings"       stream   DocumentSettings (no version word of this layer)
//   "WINDOW"         stream   CWindowLayout (no version word of this layer)
//   "Fields", "MIDI" stream   version + string array
//   "Cats"           stream   version, n x {name, DWORD id}, from 0x10008 m names
//   "SEARCH"         stream   version + search criteria (current form from 0x10008)
//   "FOUND"          stream   version + DWORD array
//   "SLIDESHOW"      stream   the slideshow profile (no version word of this layer)
//   "CustomOrders"   storage  version + DWORD array per saved order
//   "CustomFilters"  storage  version + DWORD array + search criteria per saved filter
//   "Keywords_List"  stream   version, n, n strings (written in byte order)
//   "KeywordItems"   stream   the keyword-to-items index (album/keyword_item_index.h)
//   "ItemsStamp"     stream   8 bytes: the stamp an index must carry to be trusted
//   "Abracadabra"    stream   the item counter
//   "PLItems" and other named storages: raw byte streams ("PLMap": n x {key, DWORD})
//
// In transacted mode every operation commits what it wrote, except that a new item's record
// and thumbnail wait for the next saved item list (the one that names the item) and reach
// the disk in its commit: adding one item is one durable commit.
//
// Every operation runs under the object's recursive lock; readers catch the errors of a
// short or damaged stream and return FALSE, keeping what they read. Album files that exist
// but cannot be opened (held open elsewhere, damaged) make Open fail with the engine's
// result in GetOpenResult(): such an album is never shown as an empty, writable one.
#pragma once

#include "album/document_settings.h"
#include "album/item_records.h"
#include "core/compound_file.h"
#include "platform/afx/collections.h"
#include "platform/ole/com_ptr.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

struct KeywordItemsChanges;
struct KeywordItemsQuery;

// The document side of LoadItem: makes the item kind the document keeps.
class IItemCreator {
public:
    virtual CImageItem* CreateItem() const = 0;

protected:
    ~IItemCreator() = default;
};

// What an open found damaged in an album file that a write would go through or spread
// (CAlbumStorage::GetDamage): such an album opens for reading only, until it is repaired.
enum AlbumDamage : DWORD {
    kAlbumDamageChains = 1, // a stream's sectors run on past its end, into itself or another's
    kAlbumDamageNames = 2, // two elements of one storage have one name
    kAlbumDamageIds = 4, // the item list names ids no counter could have handed out
};
// The highest item id an album hands out: the counter stays far from wrapping round to 0 and
// -1, the ids that mean "none" and "failed".
constexpr DWORD kMaxItemId = 0x7FFFFFFF;
// The highest id an album's list of count ids can name without its record, when its counter
// says counter: a change half written (its list saved, its counter not) leaves the counter
// behind by at most the ids that change handed out, which the list names; an id further on
// was never handed out (the list's bytes were written over).
inline DWORD HighestIdHandedOut(DWORD counter, INT_PTR count)
{
    const std::uint64_t bound = std::uint64_t { counter } + static_cast<std::uint64_t>(count);
    return static_cast<DWORD>(std::min<std::uint64_t>(bound, kMaxItemId));
}

class CAlbumStorage {
public:
    CAlbumStorage();
    CAlbumStorage(const CAlbumStorage&) = delete;
    CAlbumStorage& operator=(const CAlbumStorage&) = delete;

    // --- Life --------------------------------------------------------------------------------
    // FALSE when an album file (other than the parking album) does not exist or cannot be
    // opened; GetOpenResult() then tells why (STG_E_FILENOTFOUND, STG_E_SHAREVIOLATION,
    // STG_E_DOCFILECORRUPT, ...). A folder mosaic always opens; when its mosaic file cannot be
    // opened for writing it is read-only.
    BOOL Open(LPCTSTR path, BOOL album, BOOL noMarker, BOOL readOnly);
    LONG AddRef();
    // At the last reference: closes, deletes what is to be deleted, hands back the path,
    // destroys the object and returns TRUE.
    BOOL Release(CString& path);
    void Close();
    BOOL Reopen();
    // Compacts the working file (never losing it on failure) and reopens it; the result is
    // that of the reopen, *compacted (optional) tells whether the file was compacted.
    BOOL Compact(HWND owner, BOOL* compacted = nullptr);
    void SetDeleteOnRelease(BOOL on) { m_deleteOnRelease = on; }
    BOOL IsLocationWritable() const { return m_folderWritable; }
    void GetStorageFileInfo(CString& workingPath, CString& path, DWORD& serial) const;
    BOOL IsReadOnly() const { return m_readOnly || m_writeBlocked; }
    // The file itself takes no writes (its write bits, a read-only medium), however it was
    // opened: an album that opens read-only in its window too.
    BOOL IsFileReadOnly() const { return m_readOnly; }
    BOOL IsAlbum() const { return m_album; }
    BOOL HasStorage() const { return m_pRead != nullptr; }
    HRESULT GetOpenResult() const { return m_openResult; }
    // AlbumDamage bits: what the last open found damaged (the album is then read-only).
    DWORD GetDamage() const { return m_damage; }
    // Writes a damaged album anew, beside it and renamed over it once whole: every record that
    // can still be read, the item list without the ids it cannot trust or that have no
    // record and with the records it lost, the counter above the ids kept; then opens it
    // again (for writing). *kept: the records the list names now; *lost: the items the
    // counter handed out that the list names but whose records could not be kept. FALSE, the
    // file left as it is, when it could not be done.
    BOOL Repair(DWORD* kept, DWORD* lost);
    LONG GetRefCount() const { return m_refCount.load(); }
    void SetSaveThumbnails(BOOL on) { m_saveThumbs = on; }
    void EnsureFolderMarker();

    // --- Items, thumbnails and the item list ---------------------------------------------------
    // -1 without a write storage, 0 when the counter failed. Never an id in use: above every
    // id of the item list and of the records this object has read or written, and none that
    // a record or a thumbnail of the file has (a damaged album's counter may lag behind).
    DWORD NewItemId();
    BOOL StoreItem(CBaseItem* item);
    BOOL WriteItem(CBaseItem* item, BOOL commit);
    CImageItem* LoadItem(DWORD id, const IItemCreator* creator);
    BOOL DeleteItem(DWORD id);
    BOOL SaveThumbnail(CImageItem* item, BOOL commit);
    // Destroys the storage of every item's thumbnail; FALSE when there was none to destroy.
    BOOL DropThumbnails();
    BOOL LoadThumbnail(CImageItem* item);
    // The bytes after the thumbnail stream's first 4, in a new[] buffer the caller frees.
    BOOL ReadThumbnailData(DWORD id, BYTE** data, DWORD* size);
    BOOL DeleteThumbnail(DWORD id);
    BOOL CommitIfTransacted();
    // Everything written so far onto the disk, in either mode (a direct-mode file otherwise
    // reaches it only when it is let go): for a reader in another program while the file stays
    // open here. FALSE without a write storage or when the write failed.
    BOOL CommitToDisk();
    // The ids of the list; commits, with the records and thumbnails of new items.
    BOOL SaveItemIds(const CDWordArray& ids);
    BOOL LoadItemIds(CDWordArray& ids);
    void ListItemIds(CDWordArray& ids);
    BOOL RemoveOrphanItems(const CDWordArray& keep, HANDLE stopEvent);
    // Changes to item records: a document that read the records after taking a stamp rereads
    // only those written or deleted through this object since (nothing else writes the file
    // while this object holds it open). Every stamp is new, and one taken before this object
    // last opened its file finds every record changed.
    static std::uint64_t TakeRecordStamp();
    BOOL RecordUnchangedSince(DWORD id, std::uint64_t stamp) const;
    // The ids of the records written or deleted since stamp, in no order, so that a reload
    // can look at those alone; FALSE, and nothing listed, when every record counts as changed.
    BOOL RecordsChangedSince(std::uint64_t stamp, std::vector<DWORD>& ids) const;

    // --- Named streams of the root ------------------------------------------------------------
    BOOL LoadSettings(DocumentSettings& settings);
    BOOL SaveSettings(DocumentSettings& settings);
    BOOL LoadWindowLayout(CWindowLayout& layout);
    BOOL SaveWindowLayout(CWindowLayout& layout);
    BOOL LoadFieldNames(CStringArray& names);
    BOOL SaveFieldNames(const CStringArray& names);
    BOOL LoadCategories(CMapStringToPtr& nameToId, CStringArray& names);
    BOOL SaveCategories(const CMapStringToPtr& nameToId, const CStringArray& names);
    BOOL LoadMusicList(CStringArray& files);
    BOOL SaveMusicList(const CStringArray& files);
    // The criteria: any record whose Serialize reads and writes their current form; a stream
    // from before 0x10008 is read through IOlderFormReader when the record offers it.
    BOOL LoadSearch(CObject& criteria);
    BOOL SaveSearch(CObject& criteria);
    BOOL LoadFoundItems(CDWordArray& ids);
    BOOL SaveFoundItems(const CDWordArray& ids);
    BOOL LoadSlideshowSettings(CObject& profile);
    BOOL SaveSlideshowSettings(CObject& profile);

    // --- Orders, filters, keywords and raw entries --------------------------------------------
    void ListCustomOrders(CStringArray& names);
    BOOL LoadCustomOrder(LPCTSTR name, CDWordArray& ids);
    BOOL SaveCustomOrder(LPCTSTR name, const CDWordArray& ids);
    BOOL DeleteCustomOrder(LPCTSTR name);
    void ListCustomFilters(CStringArray& names);
    BOOL LoadCustomFilter(LPCTSTR name, CDWordArray& ids, CObject& criteria);
    BOOL SaveCustomFilter(LPCTSTR name, const CDWordArray& ids, CObject& criteria);
    BOOL DeleteCustomFilter(LPCTSTR name);
    BOOL LoadKeywords(CMapStringToPtr& keywords);
    BOOL SaveKeywords(const CMapStringToPtr& keywords);
    BOOL WriteBlobByName(LPCTSTR name, const BYTE* data, DWORD size, LPCTSTR storage);
    BOOL WriteBlobById(DWORD id, const BYTE* data, DWORD size, LPCTSTR storage);
    // A new[] buffer the caller frees; TRUE only when every byte was read.
    BOOL ReadBlobByName(LPCTSTR name, BYTE** data, DWORD* size, LPCTSTR storage);
    BOOL ReadBlobById(DWORD id, BYTE** data, DWORD* size, LPCTSTR storage);
    // A stream of the root read or written whole (another layer's own record, such as the
    // wallpaper changer's engine state in a profile); same ownership as ReadBlobByName.
    BOOL ReadRootBlob(LPCTSTR name, BYTE** data, DWORD* size);
    BOOL WriteRootBlob(LPCTSTR name, const BYTE* data, DWORD size);
    BOOL WritePlaylistItem(DWORD id, const BYTE* data, DWORD size);
    BOOL ReadPlaylistItem(DWORD id, BYTE** data, DWORD* size);
    BOOL SavePlaylistMap(const CMapStringToPtr& map);
    BOOL LoadPlaylistMap(CMapStringToPtr& map);

    // --- The keyword-to-items index (album_storage_keyword_items.cpp) ------------------------
    // For each position of ids (the item list as read), read[i] = 1 when the item there has
    // to be read to answer a search of the keywords exactly; TRUE when the index knew every
    // record of the list (else the records read teach it the rest).
    BOOL KeywordItemsToRead(
        const CDWordArray& ids, const KeywordItemsQuery& query, std::vector<BYTE>& read);
    // TRUE when the file held an index that describes its records as they were opened.
    BOOL HasStoredKeywordItems();
    // TRUE when that index is in the form albums were written with before: a writable
    // borrowing that reads it (LearnAllKeywordItems) writes it in the current form.
    BOOL StoredKeywordItemsOld();
    // Bytes of the stored index read since the file opened (the tests see what a query reads).
    size_t KeywordItemsBytesRead();
    // Reads every record of the item list the index does not know, so that the close writes
    // an index of the whole album. FALSE without a write storage.
    BOOL LearnAllKeywordItems();

private:
    ~CAlbumStorage();

    IStorage* WriteStorage() const { return m_writeBlocked ? nullptr : m_pWrite.Get(); }
    DWORD WriteStreamMode() const { return m_transacted ? STG_MODE_TRANSACTED : 0; }
    DWORD WriteChildMode() const
    {
        return m_transacted ? STG_MODE_TRANSACTED | STG_MODE_EXCLUSIVE : 0;
    }
    BOOL ReadStream(IStorage* storage, LPCTSTR name, const std::function<void(CArchive&)>& body);
    BOOL WriteStream(IStorage* storage, LPCTSTR name, const std::function<void(CArchive&)>& body);
    // Commits the root storage: everything written so far reaches the disk.
    BOOL CommitRoot();
    BOOL AppendItemIds(const CDWordArray& ids);
    // Writes a named stream of the root, then commits the root when transacted.
    BOOL SaveRootStream(LPCTSTR name, const std::function<void(CArchive&)>& body);
    ComPtr<IStorage> OpenChildForWrite(LPCTSTR name, DWORD mode, BOOL create);
    void ListStreamsOf(LPCTSTR child, CStringArray& names);
    BOOL ReadItemFrom(
        IStorage* storage, DWORD id, const IItemCreator* creator, ComPtr<CImageItem>& out);
    BOOL ThumbnailsWanted() const;
    void NoteRecordChanged(DWORD id);
    void NoteIdInUse(DWORD id) { m_highestIdInUse = std::max(m_highestIdInUse, id); }
    void NoteIdsInUse(const CDWordArray& ids);
    // Whether the file has a record or a thumbnail of that id.
    BOOL IdTaken(IStorage* root, DWORD id);
    BOOL OldMosaicCarriedOver();
    // Whether every id of the item list is one the album's counter could have handed out
    // (HighestIdHandedOut, or further on where the file has its record).
    BOOL ListedIdsSound(IStorage* root, const CDWordArray& ids);

    // The keyword-to-items index: the hooks of the item writers and readers, and its streams.
    struct KeywordItemsState;
    struct KeywordItemsDeleter {
        void operator()(KeywordItemsState* state) const;
    };
    KeywordItemsState& KeywordItems(); // read from the file at the first use after Open
    void ResetKeywordItems();
    void KeywordItemsChanging(); // before an item record is written or deleted
    void NoteKeywordItemWritten(DWORD id, const CString* path, const CString* keywords);
    void NoteKeywordItemRemoved(DWORD id, BOOL removed);
    void NoteKeywordItemRead(DWORD id, const CImageItem* item);
    void SaveKeywordItems(); // at the close, before its commit
    BOOL WriteKeywordItemsStream(LPCTSTR name, const std::vector<BYTE>& bytes);
    BOOL WriteKeywordItemsChanges(const KeywordItemsChanges& changes);

    CString m_path; // as given at open: the album file, or the folder of a mosaic
    CString m_workingPath; // where writes go
    // Counted by hand, not through CCounted: the count starts at 0 and is set by Open, Reopen
    // puts back what Close saved, and the last Release closes the file and hands back its path.
    std::atomic<LONG> m_refCount { 0 };
    BOOL m_removable = FALSE;
    BOOL m_cdrom = FALSE;
    BOOL m_network = FALSE;
    DWORD m_serial = 0;
    BOOL m_saveThumbs = TRUE;
    BOOL m_noMarker = FALSE;
    BOOL m_readOnlyAsked = FALSE; // the open asked for reading only
    mutable std::recursive_mutex m_lock;
    BOOL m_readOnly = FALSE; // the file or its medium is read-only
    BOOL m_writeBlocked = FALSE; // opened for reading only: every write fails quietly
    BOOL m_deleteOnRelease = FALSE;
    BOOL m_album = FALSE;
    BOOL m_folderWritable = FALSE;
    BOOL m_transacted = FALSE;
    ComPtr<IStorage> m_pRead;
    ComPtr<IStorage> m_pWrite; // the same storage as m_pRead when the album is written in place
    LONG m_savedRefCount = 0;
    BOOL m_oldMosaic = FALSE;
    CString m_oldMosaicPath;
    HRESULT m_openResult = S_OK;
    DWORD m_damage = 0; // AlbumDamage bits found by the last open
    // New items stored since the last commit of the root, whose commit waits for the item
    // list; at most kMaxUnlisted of them, so that adding many items holds bounded memory.
    std::set<DWORD> m_unlisted;
    static constexpr size_t kMaxUnlisted = 256;
    // The item list as this object last saved it (the same in "Dir" and "DirSave"), so that
    // saving a list grown at its end writes what changed.
    CDWordArray m_savedIds;
    BOOL m_savedIdsKnown = FALSE;
    // The highest item id seen in use since the open (item lists, records), and whether the
    // item list was read since: NewItemId hands out ids above it.
    DWORD m_highestIdInUse = 0;
    BOOL m_idsInUseKnown = FALSE;
    // The stamp of the last open, and of each record's last write or delete since.
    std::uint64_t m_openStamp = 0;
    std::unordered_map<DWORD, std::uint64_t> m_recordStamps;
    std::unique_ptr<KeywordItemsState, KeywordItemsDeleter> m_keywordItems; // null until used
};

// Creates a new, empty album file (asking before it replaces one); FALSE with the user told
// why when it cannot.
BOOL CreateAlbumFile(HWND owner, LPCTSTR path);

// Moves a file that could not be opened aside, to its path followed by "_" (or "_2", "_3",
// ... when that name is taken), so that nothing is written over it. FALSE when it stayed.
BOOL MoveFileAside(LPCTSTR path);
