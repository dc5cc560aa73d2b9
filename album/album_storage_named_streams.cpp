// album/album_storage_named_streams.cpp
//
// CAlbumStorage's named streams beside the items: the document's settings and window layout,
// field names, categories, the music list, searches and found items, the slide show's
// settings; custom orders and filters, keywords, raw entries by name or id, the playlist.
#include "album/album_storage.h"

#include "album/internal/archive_helpers.h"

using namespace album_archive;

namespace {

// Stores and reads the album's data that is not an item record, as streams of a compound file.
// Loads open their stream under m_pRead; saves of root streams go through SaveRootStream, while
// the keywords go to WriteStorage() and custom orders, filters and blobs into child storages
// opened by OpenChildForWrite. A small function given to ReadStream, WriteStream or SaveRootStream
// does the field work on a CArchive, so each load must take its fields in the order its save put
// them. Methods that open a child storage hold m_lock from the open to the last read or write.
constexpr const char* kCustomOrders = "CustomOrders";
constexpr const char* kCustomFilters = "CustomFilters";
constexpr const char* kPlaylistItems = "PLItems";
constexpr const char* kPlaylistMap = "PLMap";

// Hands the stream's bytes to the caller in a new[] buffer, which the caller frees with delete[].
// On failure the buffer is freed here and *data and *size stay untouched, so a caller may not read
// them after FALSE.
BOOL ReadWholeStream(IStream* stream, BYTE** data, DWORD* size)
{
    const DWORD length = GetStreamLength(stream);
    if (length == static_cast<DWORD>(-1))
        return FALSE;
    // An empty stream is a success: one byte is allocated so that *data is not null, nothing is
    // read, and *size becomes 0.
    BYTE* buffer = new BYTE[length ? length : 1];
    UINT got = 0;
    const BOOL ok = RunArchive(
        stream, CArchive::load, [&](CArchive& ar) { got = length ? ar.Read(buffer, length) : 0; });
    // A short read counts as failure. With a length of 100 and only 60 bytes read, got is 60 and
    // the buffer is dropped, not handed out with a wrong size.
    if (!ok || got != length) {
        delete[] buffer;
        return FALSE;
    }
    *data = buffer;
    *size = length;
    return TRUE;
}

} // namespace

// --- Named streams ---------------------------------------------------------------------------

BOOL CAlbumStorage::LoadSettings(DocumentSettings& settings)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const BOOL ok = ReadStream(
        m_pRead.Get(), "Settings", [&](CArchive& ar) { settings.Serialize(ar, m_album); });
    // The storage keeps its own copy of the flag, taken over only from settings that were really
    // read; a failed load leaves the earlier value in force.
    if (m_pRead && ok)
        m_saveThumbs = settings.saveThumbs;
    return ok;
}

BOOL CAlbumStorage::SaveSettings(DocumentSettings& settings)
{
    return SaveRootStream("Settings", [&](CArchive& ar) { settings.Serialize(ar, m_album); });
}

// The layout reads and writes its own format; no version word is put before it here, unlike the
// streams that go through Versioned.
BOOL CAlbumStorage::LoadWindowLayout(CWindowLayout& layout)
{
    return ReadStream(m_pRead.Get(), "WINDOW", [&](CArchive& ar) { layout.Serialize(ar); });
}

BOOL CAlbumStorage::SaveWindowLayout(CWindowLayout& layout)
{
    return SaveRootStream("WINDOW", [&](CArchive& ar) { layout.Serialize(ar); });
}

namespace {

// A stream of one array (CStringArray, CDWordArray) after the record version, which a reader
// skips.
template <typename Array> std::function<void(CArchive&)> Versioned(Array& a)
{
    // The returned function holds a reference to the array, not a copy, so it must be used while
    // the array lives. The callers here pass it straight to the read or write.
    return [&a](CArchive& ar) {
        // One function serves both directions: storing puts kRecordVersion first, loading reads a
        // word and drops it. Without that read, the array would take the version for the start of
        // its own data.
        if (ar.IsStoring())
            ar << kRecordVersion;
        else
            ReadDword(ar);
        a.Serialize(ar);
    };
}

} // namespace

BOOL CAlbumStorage::LoadFieldNames(CStringArray& names)
{
    return ReadStream(m_pRead.Get(), "Fields", Versioned(names));
}

BOOL CAlbumStorage::SaveFieldNames(const CStringArray& names)
{
    // Serialize is not const because it also loads. The cast is sound here since the archive is
    // storing and the array is only read.
    return SaveRootStream("Fields", Versioned(const_cast<CStringArray&>(names)));
}

// The stream holds a version, a count with name and id pairs, and from version 0x10008 on a second
// count with names alone. Entries are added to what the caller passes in: a name already in the
// map gets the new id, and the names go to the end of the array.
BOOL CAlbumStorage::LoadCategories(CMapStringToPtr& nameToId, CStringArray& names)
{
    return ReadStream(m_pRead.Get(), "Cats", [&](CArchive& ar) {
        const DWORD version = ReadDword(ar);
        const DWORD n = ReadDword(ar);
        for (DWORD i = 0; i < n; ++i) {
            CString name;
            ar >> name;
            const DWORD id = ReadDword(ar);
            // The map can hold only pointers, so the id itself is kept as the pointer's value. It
            // must never be followed; SaveCategories turns it back into a DWORD.
            nameToId[name] = reinterpret_cast<void*>(static_cast<UINT_PTR>(id));
        }
        // Older streams end after the pairs. Reading a second count would run past their end, so
        // the read finishes here with names unchanged.
        if (version < 0x10008)
            return;
        const DWORD m = ReadDword(ar);
        for (DWORD i = 0; i < m; ++i) {
            CString name;
            ar >> name;
            names.Add(name);
        }
    });
}

BOOL CAlbumStorage::SaveCategories(const CMapStringToPtr& nameToId, const CStringArray& names)
{
    return SaveRootStream("Cats", [&](CArchive& ar) {
        ar << kRecordVersion << static_cast<DWORD>(nameToId.GetCount());
        // The pairs go out in the map's own order, which means nothing; the order that counts is
        // that of the names array written after them.
        for (POSITION pos = nameToId.GetStartPosition(); pos;) {
            CString name;
            void* id = nullptr;
            nameToId.GetNextAssoc(pos, name, id);
            ar << name << static_cast<DWORD>(reinterpret_cast<UINT_PTR>(id));
        }
        ar << static_cast<DWORD>(names.GetSize());
        for (const CString& name : names)
            ar << name;
    });
}

BOOL CAlbumStorage::LoadMusicList(CStringArray& files)
{
    return ReadStream(m_pRead.Get(), "MIDI", Versioned(files));
}

BOOL CAlbumStorage::SaveMusicList(const CStringArray& files)
{
    return SaveRootStream("MIDI", Versioned(const_cast<CStringArray&>(files)));
}

namespace {

// Reads the criteria that follow a version word: the current form from 0x10008 on, else the
// older form when the record can read it. A stand-in record keeps its bytes and version.
void ReadCriteria(CArchive& ar, DWORD version, CObject& criteria)
{
    if (auto* blob = dynamic_cast<CStoredBlob*>(&criteria)) {
        blob->version = version;
        blob->Serialize(ar);
        return;
    }
    if (version >= 0x10008) {
        criteria.Serialize(ar);
        return;
    }
    if (auto* older = dynamic_cast<IOlderFormReader*>(&criteria)) {
        older->SerializeOlderForm(ar, version);
        return;
    }
    // An old version that the record cannot read is refused before any of its bytes are taken for
    // the current form.
    AfxThrowArchiveException(CArchiveException::badSchema);
}

DWORD CriteriaVersion(CObject& criteria)
{
    if (auto* blob = dynamic_cast<CStoredBlob*>(&criteria))
        return blob->version;
    return kRecordVersion;
}

} // namespace

BOOL CAlbumStorage::LoadSearch(CObject& criteria)
{
    return ReadStream(
        m_pRead.Get(), "SEARCH", [&](CArchive& ar) { ReadCriteria(ar, ReadDword(ar), criteria); });
}

BOOL CAlbumStorage::SaveSearch(CObject& criteria)
{
    return SaveRootStream("SEARCH", [&](CArchive& ar) {
        ar << CriteriaVersion(criteria);
        criteria.Serialize(ar);
    });
}

// The found items are an id list in the same form as a custom order: version word, then the array.
BOOL CAlbumStorage::LoadFoundItems(CDWordArray& ids)
{
    return ReadStream(m_pRead.Get(), "FOUND", Versioned(ids));
}

BOOL CAlbumStorage::SaveFoundItems(const CDWordArray& ids)
{
    return SaveRootStream("FOUND", Versioned(const_cast<CDWordArray&>(ids)));
}

BOOL CAlbumStorage::LoadSlideshowSettings(CObject& profile)
{
    return ReadStream(m_pRead.Get(), "SLIDESHOW", [&](CArchive& ar) { profile.Serialize(ar); });
}

BOOL CAlbumStorage::SaveSlideshowSettings(CObject& profile)
{
    return SaveRootStream("SLIDESHOW", [&](CArchive& ar) { profile.Serialize(ar); });
}

// --- Orders, filters, keywords, raw entries --------------------------------------------------

void CAlbumStorage::ListStreamsOf(LPCTSTR child, CStringArray& names)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto storage
        = ComPtr<IStorage>::Adopt(OpenSubStorageEx(m_pRead.Get(), child, STG_MODE_READONLY));
    ElementEnum e;
    if (!BeginEnumElements(storage.Get(), &e))
        return;
    while (NextStorageElement(&e)) {
        if (e.isStream)
            names.Add(e.name);
    }
    EndEnumElements(&e);
}

void CAlbumStorage::ListCustomOrders(CStringArray& names)
{
    ListStreamsOf(kCustomOrders, names);
}

BOOL CAlbumStorage::LoadCustomOrder(LPCTSTR name, CDWordArray& ids)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto orders = ComPtr<IStorage>::Adopt(
        OpenSubStorageEx(m_pRead.Get(), kCustomOrders, STG_MODE_READONLY));
    return orders && ReadStream(orders.Get(), name, Versioned(ids));
}

// Each order is a stream of its own, named by the order, inside the CustomOrders storage.
BOOL CAlbumStorage::SaveCustomOrder(LPCTSTR name, const CDWordArray& ids)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ComPtr<IStorage> orders = OpenChildForWrite(kCustomOrders, WriteChildMode(), TRUE);
    if (!orders)
        return FALSE;
    const BOOL ok = WriteStream(orders.Get(), name, Versioned(const_cast<CDWordArray&>(ids)));
    // In transacted mode a child's commit only passes its changes up to its parent; the root's
    // commit makes them lasting. The child must therefore come first, or the root would commit
    // without the new order.
    if (m_transacted) {
        CommitStorage(orders.Get());
        CommitRoot();
    }
    return ok;
}

// FALSE means that the orders storage could not be opened or that the element was not deleted.
BOOL CAlbumStorage::DeleteCustomOrder(LPCTSTR name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ComPtr<IStorage> orders = OpenChildForWrite(kCustomOrders, 0, FALSE);
    return orders && DeleteStorageElement(orders.Get(), name);
}

void CAlbumStorage::ListCustomFilters(CStringArray& names)
{
    ListStreamsOf(kCustomFilters, names);
}

BOOL CAlbumStorage::LoadCustomFilter(LPCTSTR name, CDWordArray& ids, CObject& criteria)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto filters = ComPtr<IStorage>::Adopt(
        OpenSubStorageEx(m_pRead.Get(), kCustomFilters, STG_MODE_READONLY));
    return filters && ReadStream(filters.Get(), name, [&](CArchive& ar) {
        const DWORD version = ReadDword(ar);
        ids.Serialize(ar);
        if (auto* blob = dynamic_cast<CStoredBlob*>(&criteria))
            blob->version = version;
        criteria.Serialize(ar);
    });
}

BOOL CAlbumStorage::SaveCustomFilter(LPCTSTR name, const CDWordArray& ids, CObject& criteria)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ComPtr<IStorage> filters = OpenChildForWrite(kCustomFilters, 0, TRUE);
    return filters && WriteStream(filters.Get(), name, [&](CArchive& ar) {
        ar << kRecordVersion;
        const_cast<CDWordArray&>(ids).Serialize(ar);
        criteria.Serialize(ar);
    });
}

BOOL CAlbumStorage::DeleteCustomFilter(LPCTSTR name)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ComPtr<IStorage> filters = OpenChildForWrite(kCustomFilters, 0, FALSE);
    return filters && DeleteStorageElement(filters.Get(), name);
}

// The map serves as a set: only the keys matter and the values are null. Keywords join those
// already in the map, and a repeated one changes nothing.
BOOL CAlbumStorage::LoadKeywords(CMapStringToPtr& keywords)
{
    return ReadStream(m_pRead.Get(), "Keywords_List", [&](CArchive& ar) {
        ReadDword(ar);
        const DWORD n = ReadDword(ar);
        for (DWORD i = 0; i < n; ++i) {
            CString keyword;
            ar >> keyword;
            keywords[keyword] = nullptr;
        }
    });
}

BOOL CAlbumStorage::SaveKeywords(const CMapStringToPtr& keywords)
{
    // In byte order: a set gives the same bytes however its map was filled (a rebuild from
    // every item, or the words of items added since), where the map's own order follows the
    // order the words came in.
    std::vector<const CString*> sorted;
    // The vector points at the map's own keys instead of copying them, so the map must not change
    // until the stream is written.
    sorted.reserve(static_cast<size_t>(keywords.GetCount()));
    for (const auto* entry = keywords.PGetFirstAssoc(); entry;
         entry = keywords.PGetNextAssoc(entry))
        sorted.push_back(&entry->key);
    std::sort(sorted.begin(), sorted.end(),
        [](const CString* a, const CString* b) { return a->StdString() < b->StdString(); });
    return WriteStream(WriteStorage(), "Keywords_List", [&](CArchive& ar) {
        ar << kRecordVersion << static_cast<DWORD>(sorted.size());
        for (const CString* keyword : sorted)
            ar << *keyword;
    });
}

// The bytes are written bare, with neither version nor length before them; ReadBlobByName takes
// the length from the stream's size. A size of 0 gives an empty stream, and data is then not
// touched.
BOOL CAlbumStorage::WriteBlobByName(LPCTSTR name, const BYTE* data, DWORD size, LPCTSTR storage)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ComPtr<IStorage> child = OpenChildForWrite(storage, 0, TRUE);
    return child && WriteStream(child.Get(), name, [&](CArchive& ar) {
        if (size)
            ar.Write(data, size);
    });
}

BOOL CAlbumStorage::WriteBlobById(DWORD id, const BYTE* data, DWORD size, LPCTSTR storage)
{
    return WriteBlobByName(ElementNameFromId(id), data, size, storage);
}

// On TRUE the caller owns *data and frees it with delete[], even when *size is 0.
BOOL CAlbumStorage::ReadBlobByName(LPCTSTR name, BYTE** data, DWORD* size, LPCTSTR storage)
{
    if (!data || !size)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto child
        = ComPtr<IStorage>::Adopt(OpenSubStorageEx(m_pRead.Get(), storage, STG_MODE_READONLY));
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamEx(child.Get(), name, STG_MODE_READONLY));
    return stream && ReadWholeStream(stream.Get(), data, size);
}

// The id becomes a name through ElementNameFromId, the same way as in WriteBlobById, so either
// form of access reaches the same stream.
BOOL CAlbumStorage::ReadBlobById(DWORD id, BYTE** data, DWORD* size, LPCTSTR storage)
{
    return ReadBlobByName(ElementNameFromId(id), data, size, storage);
}

BOOL CAlbumStorage::ReadRootBlob(LPCTSTR name, BYTE** data, DWORD* size)
{
    if (!data || !size)
        return FALSE;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto stream
        = ComPtr<IStream>::Adopt(OpenStorageStreamEx(m_pRead.Get(), name, STG_MODE_READONLY));
    return stream && ReadWholeStream(stream.Get(), data, size);
}

// The root counterpart of WriteBlobByName; going through SaveRootStream, it is saved in the same
// way as the settings.
BOOL CAlbumStorage::WriteRootBlob(LPCTSTR name, const BYTE* data, DWORD size)
{
    return SaveRootStream(name, [&](CArchive& ar) {
        if (size)
            ar.Write(data, size);
    });
}

BOOL CAlbumStorage::WritePlaylistItem(DWORD id, const BYTE* data, DWORD size)
{
    return WriteBlobById(id, data, size, kPlaylistItems);
}

BOOL CAlbumStorage::ReadPlaylistItem(DWORD id, BYTE** data, DWORD* size)
{
    return ReadBlobById(id, data, size, kPlaylistItems);
}

// The map lies in the same child storage as the playlist items, under a fixed name beside their
// id-made names. Its stream starts directly with the count, with no version word, and
// LoadPlaylistMap relies on that.
BOOL CAlbumStorage::SavePlaylistMap(const CMapStringToPtr& map)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ComPtr<IStorage> child = OpenChildForWrite(kPlaylistItems, 0, TRUE);
    return child && WriteStream(child.Get(), kPlaylistMap, [&](CArchive& ar) {
        ar << static_cast<DWORD>(map.GetCount());
        for (POSITION pos = map.GetStartPosition(); pos;) {
            CString key;
            void* value = nullptr;
            map.GetNextAssoc(pos, key, value);
            // The value is a number held in a pointer, and only its low 32 bits are stored, so
            // values have to fit a DWORD.
            ar << key << static_cast<DWORD>(reinterpret_cast<UINT_PTR>(value));
        }
    });
}

BOOL CAlbumStorage::LoadPlaylistMap(CMapStringToPtr& map)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto child = ComPtr<IStorage>::Adopt(
        OpenSubStorageEx(m_pRead.Get(), kPlaylistItems, STG_MODE_READONLY));
    return child && ReadStream(child.Get(), kPlaylistMap, [&](CArchive& ar) {
        const DWORD n = ReadDword(ar);
        for (DWORD i = 0; i < n; ++i) {
            CString key;
            ar >> key;
            // A key that is already in the map has its value replaced; other entries the caller
            // had remain.
            map[key] = reinterpret_cast<void*>(static_cast<UINT_PTR>(ReadDword(ar)));
        }
    });
}
