// album/album_storage_keyword_items.cpp
//
// CAlbumStorage's keyword-to-items index: what it knows of the album's records since the
// file opened, when it trusts the stored index, and writing it back.
//
// Trust rests on a stamp. The album keeps a random 64-bit value in the stream "ItemsStamp",
// and the index stream "KeywordItems" carries the value it was written under. Before the
// first change to any item record after a stored index was trusted, "ItemsStamp" gets a new
// value, in the same commit as the change (a direct-mode file reaches the disk whole or not
// at all, its writes in order), so a file never holds changed records beside an index that
// still matches them. The index is written at the close, with a new value in both streams.
// A reader trusts the stored index only when the stamps agree and the stream is whole and
// intact; otherwise it starts from nothing, and every record it does not know is read.
// A read-only storage (a search's) reads of the stored index only the parts its words need,
// the stream staying open meanwhile; a part found damaged then makes the index know nothing,
// and the search borrows the album writable after it. A writable storage reads the index
// whole at its first use, so a damaged part is found there and the index rebuilt from the
// records read. An index in the old form is trusted as well and written in the current form
// by the next writable close that used it.
// Files from before the index, and copies of the file, follow the same rule. A read-only
// storage never writes the index; a search that met none borrows the album writable after
// it (RefreshKeywordItems, album_storage_sharing.cpp) so that the next search is quick.
#include "album/album_storage.h"

#include "album/keyword_item_index.h"
#include "platform/win32/kernel/byte_order.h"

#include <random>

namespace {

constexpr const char* kKeywordItemsStream = "KeywordItems";
constexpr const char* kItemsStampStream = "ItemsStamp";

std::uint64_t NewItemsStamp()
{
    std::random_device device;
    std::uint64_t stamp = 0;
    while (stamp == 0)
        stamp = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return stamp;
}

std::vector<BYTE> ItemsStampBytes(std::uint64_t stamp)
{
    std::vector<BYTE> bytes(8);
    byte_order::StoreLE64(bytes.data(), stamp);
    return bytes;
}

BOOL ReadKeywordItemsStream(IStorage* root, LPCTSTR name, std::vector<BYTE>& bytes)
{
    bytes.clear();
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamEx(root, name, STG_MODE_READONLY));
    if (!stream)
        return FALSE;
    const DWORD length = GetStreamLength(stream.Get());
    if (length == static_cast<DWORD>(-1))
        return FALSE;
    bytes.resize(length);
    return length == 0 || ReadStorageStream(stream.Get(), bytes.data(), length) == length;
}

std::uint64_t ReadItemsStamp(IStorage* root)
{
    std::vector<BYTE> bytes;
    if (!ReadKeywordItemsStream(root, kItemsStampStream, bytes) || bytes.size() != 8)
        return 0;
    return byte_order::LoadLE64(bytes.data());
}

} // namespace

struct CAlbumStorage::KeywordItemsState {
    CKeywordItemIndex index;
    BOOL storedTrusted = FALSE; // the file holds an index that describes its records
    BOOL changed = FALSE; // the index knows what the stored one does not say
};

void CAlbumStorage::KeywordItemsDeleter::operator()(KeywordItemsState* state) const
{
    delete state;
}

void CAlbumStorage::ResetKeywordItems()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_keywordItems.reset();
}

CAlbumStorage::KeywordItemsState& CAlbumStorage::KeywordItems()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_keywordItems)
        return *m_keywordItems;
    m_keywordItems.reset(new KeywordItemsState);
    KeywordItemsState& state = *m_keywordItems;
    const std::uint64_t current = ReadItemsStamp(m_pRead.Get());
    ComPtr<IStream> stream;
    if (current != 0) {
        stream = ComPtr<IStream>::Adopt(
            OpenStorageStreamEx(m_pRead.Get(), kKeywordItemsStream, STG_MODE_READONLY));
    }
    const DWORD length = stream ? GetStreamLength(stream.Get()) : 0;
    std::uint64_t stamp = 0;
    // The index keeps the stream open while it reads from it (until it is read whole, found
    // damaged or cleared). Every read runs under m_lock, as every use of the index does.
    const auto source = [stream](size_t offset, size_t size, BYTE* out) -> BOOL {
        if (offset > 0x7FFFFFFFu || size > 0xFFFFFFFFu
            || SeekStorageStream(stream.Get(), static_cast<LONG>(offset), 0)
                != static_cast<DWORD>(offset))
            return FALSE;
        return ReadStorageStream(stream.Get(), out, static_cast<DWORD>(size)) == size;
    };
    if (stream && length != static_cast<DWORD>(-1)
        && CKeywordItemIndex::Open(source, length, stamp, state.index) && stamp == current) {
        state.storedTrusted = TRUE;
        state.changed = state.index.OldForm();
        // A writer reads the index whole at once: it is about to change it, and a damaged
        // part is found now and written anew rather than kept for the next search to meet.
        if (WriteStorage() && !state.index.ReadWhole()) {
            state.storedTrusted = FALSE;
            state.changed = FALSE;
        }
    } else {
        state.index.Clear();
    }
    return state;
}

BOOL CAlbumStorage::WriteKeywordItemsStream(LPCTSTR name, const std::vector<BYTE>& bytes)
{
    auto stream
        = ComPtr<IStream>::Adopt(CreateStorageStreamEx(WriteStorage(), name, WriteStreamMode()));
    if (!stream)
        return FALSE;
    const DWORD size = static_cast<DWORD>(bytes.size());
    const BOOL ok = WriteStorageStream(stream.Get(), bytes.data(), size) == size;
    CommitStorageStream(stream.Get());
    return ok;
}

void CAlbumStorage::KeywordItemsChanging()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_album || !WriteStorage())
        return;
    KeywordItemsState& state = KeywordItems();
    if (!state.storedTrusted)
        return;
    // What the stream says is read before the stream changes.
    state.index.ReadWhole();
    // The stored index stops describing the file before any record moves away from it.
    // A stamp that could not be changed leaves no index behind to be trusted.
    if (!WriteKeywordItemsStream(kItemsStampStream, ItemsStampBytes(NewItemsStamp()))) {
        DeleteStorageElement(WriteStorage(), kKeywordItemsStream);
        state.index.KeepStored(FALSE); // nothing to build on
    }
    state.storedTrusted = FALSE;
    state.changed = TRUE;
}

void CAlbumStorage::NoteKeywordItemWritten(DWORD id, const CString* path, const CString* keywords)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_album)
        return;
    KeywordItemsState& state = KeywordItems();
    if (path && keywords)
        state.index.NoteRecord(id, *path, *keywords);
    else
        state.index.Forget(id); // what the failed write left is read again when needed
    state.changed = TRUE;
}

void CAlbumStorage::NoteKeywordItemRemoved(DWORD id, BOOL removed)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_album)
        return;
    KeywordItemsState& state = KeywordItems();
    if (removed)
        state.index.NoteNoRecord(id);
    else
        state.index.Forget(id);
    state.changed = TRUE;
}

void CAlbumStorage::NoteKeywordItemRead(DWORD id, const CImageItem* item)
{
    if (!m_album || !item)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    KeywordItemsState& state = KeywordItems();
    // Reading the album whole teaches the index every record; a record it knows it knows
    // exactly already.
    if (state.index.Knows(id))
        return;
    state.index.NoteRecord(id, item->m_path, item->m_fields.keywords);
    state.changed = TRUE;
}

// Puts what changed into the stream as it stands (CKeywordItemIndex::StoreChanges): its
// header, and its notes from where its base ends, the stream cut after them. The rest of the
// stream is neither read nor written: an album of 100,000 items wrote its whole index (some
// 400 KB) at every close that changed one record's keywords.
BOOL CAlbumStorage::WriteKeywordItemsChanges(const KeywordItemsChanges& changes)
{
    auto stream = ComPtr<IStream>::Adopt(
        OpenStorageStreamEx(WriteStorage(), kKeywordItemsStream, WriteStreamMode()));
    if (!stream || GetStreamLength(stream.Get()) != changes.expectedSize
        || changes.notesAt > 0x7FFFFFFFu || changes.notes.size() > 0x7FFFFFFFu - changes.notesAt)
        return FALSE;
    const DWORD notesAt = static_cast<DWORD>(changes.notesAt);
    const DWORD notesSize = static_cast<DWORD>(changes.notes.size());
    const DWORD headerSize = static_cast<DWORD>(changes.header.size());
    BOOL ok = SetStreamSize(stream.Get(), notesAt)
        && SeekStorageStream(stream.Get(), 0, STREAM_SEEK_SET) == 0
        && WriteStorageStream(stream.Get(), changes.header.data(), headerSize) == headerSize
        && SeekStorageStream(stream.Get(), static_cast<LONG>(notesAt), STREAM_SEEK_SET) == notesAt
        && WriteStorageStream(stream.Get(), changes.notes.data(), notesSize) == notesSize;
    ok = CommitStorageStream(stream.Get()) && ok;
    return ok;
}

void CAlbumStorage::SaveKeywordItems()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_album || !m_keywordItems || !m_keywordItems->changed || !WriteStorage()
        || m_deleteOnRelease)
        return;
    // The index first, then the stamp that makes it trusted: a stamp written alone would
    // trust the index that was there before. What changed goes into the stream as it stands
    // when it can; otherwise (no index there this one was read from, or its notes grown
    // large) the index is written whole.
    CKeywordItemIndex& index = m_keywordItems->index;
    const std::uint64_t stamp = NewItemsStamp();
    KeywordItemsChanges changes;
    BOOL written = index.StoreChanges(stamp, changes) && WriteKeywordItemsChanges(changes);
    if (!written)
        written = WriteKeywordItemsStream(kKeywordItemsStream, index.Store(stamp));
    index.KeepStored(written);
    if (written && WriteKeywordItemsStream(kItemsStampStream, ItemsStampBytes(stamp))) {
        m_keywordItems->storedTrusted = TRUE;
        m_keywordItems->changed = FALSE;
    }
}

BOOL CAlbumStorage::HasStoredKeywordItems()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_album && m_pRead && KeywordItems().storedTrusted;
}

BOOL CAlbumStorage::StoredKeywordItemsOld()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_album && m_pRead && KeywordItems().storedTrusted && KeywordItems().index.OldForm();
}

size_t CAlbumStorage::KeywordItemsBytesRead()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_keywordItems ? m_keywordItems->index.BytesRead() : 0;
}

BOOL CAlbumStorage::LearnAllKeywordItems()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_album || !WriteStorage())
        return FALSE;
    CDWordArray ids;
    if (!LoadItemIds(ids))
        ListItemIds(ids);
    // A query of no words names exactly the records the index does not know.
    std::vector<BYTE> unknown;
    KeywordItemsToRead(ids, KeywordItemsQuery(), unknown);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        if (unknown[static_cast<size_t>(i)]) {
            // Reading a record is what enters it in the index; the item itself is not kept.
            const auto item = ComPtr<CImageItem>::Adopt(LoadItem(ids[i], nullptr));
        }
    }
    return TRUE;
}

BOOL CAlbumStorage::KeywordItemsToRead(
    const CDWordArray& ids, const KeywordItemsQuery& query, std::vector<BYTE>& read)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_album || !m_pRead) {
        read.assign(static_cast<size_t>(ids.GetSize()), 1);
        return FALSE;
    }
    KeywordItemsState& state = KeywordItems();
    const BOOL known = state.index.ItemsToRead(ids, query, read);
    if (state.index.Damaged())
        state.storedTrusted = FALSE; // found damaged past its opening
    return known;
}
