// storage/stg_element.cpp
//
// The storage element: child lookups by id through the bucket chains, creation and
// destruction of children, lookups by name (without regard to case) over the children of
// one kind in ascending id, and enumerations over a copy of the child index.
#include "storage/internal/stg_element.h"

#include "storage/internal/stream_element.h"
#include "storage/internal/table_storage.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <strings.h>

namespace {

// The fields are packed without padding: kind at byte 0, id at 4, first page at 12, deleted at 20.
// MarkDeleted, DestroyElement, AddEntry and SetChild write single fields at offsets 12 and 20 on
// their own, so a change of layout has to reach them and GetEntry too.
void PutEntry(BYTE out[KDSTG_ENTRY_SIZE], const ChildEntry& e)
{
    std::memcpy(out, &e.kind, 4);
    std::memcpy(out + 4, &e.id, 8);
    std::memcpy(out + 12, &e.firstPage, 8);
    std::memcpy(out + 20, &e.deleted, 4);
}

// The reverse of PutEntry. Copying with memcpy matters because the 8-byte fields start at offsets
// 4 and 12, and entries lie back to back in a buffer, so their addresses need not be aligned.
ChildEntry GetEntry(const BYTE in[KDSTG_ENTRY_SIZE])
{
    ChildEntry e;
    std::memcpy(&e.kind, in, 4);
    std::memcpy(&e.id, in + 4, 8);
    std::memcpy(&e.firstPage, in + 12, 8);
    std::memcpy(&e.deleted, in + 20, 4);
    return e;
}

bool SameName(const std::string& a, const char* b)
{
    // The comparison ends at the first zero byte, so a stored name with a zero inside it matches
    // on the part before that byte.
    return strcasecmp(a.c_str(), b) == 0;
}

// Names are any bytes, the empty name too (it is found like any other); only a missing one is
// refused.
bool UsableName(const char* name)
{
    return name != nullptr;
}

// An element has at least one bucket; N + 1 pages are allocated, so N cannot be the largest
// count.
bool UsableBuckets(DWORD buckets)
{
    return buckets != 0 && buckets != 0xFFFFFFFFu;
}

// Every field of a new table: a name given once, a type the records can hold.
bool UsableFields(const FieldDefinition* fields)
{
    if (!fields)
        return false;
    std::set<std::string> names;
    // The array has no count: its last element is the one whose more is 0, so a table has at least
    // one field and the caller must end the array that way. Names are compared byte for byte here,
    // so "Key" and "key" count as two fields.
    for (const FieldDefinition* f = fields;; ++f) {
        // A catalogue that names a field twice could never be opened again.
        if (!UsableName(f->name) || !names.insert(f->name).second)
            return false;
        // A range check, which relies on the field types being numbered without a break from
        // STGFT_INT16 to STGFT_BLOB.
        if (f->type < STGFT_INT16 || f->type > STGFT_BLOB)
            return false;
        if (f->more == 0)
            return true;
    }
}

bool UsableKind(DWORD kind)
{
    return kind == STGKIND_STORAGE || kind == STGKIND_STREAM || kind == STGKIND_TABLE
        || kind == STGKIND_RECORD;
}

} // namespace

// Reads a name whose length came from the file. The string grows by at most 4096 bytes per read,
// so a damaged length ends in E_FAIL where the chain runs out and does not first allocate up to 4
// GB. A length of 10000 is read as 4096, 4096 and 1808. The chain is left just after the name,
// where ReadHeader goes on.
std::string ReadCounted(CPagedFile& chain, DWORD length)
{
    std::string s;
    while (s.size() < length) {
        const size_t at = s.size();
        const DWORD n = static_cast<DWORD>(std::min<size_t>(length - at, 4096));
        s.resize(at + n);
        chain.ReadExact(s.data() + at, n);
    }
    return s;
}

// The copy comes from CoTaskMemAlloc, so the receiver frees it with CoTaskMemFree. All bytes of
// the name are copied and a closing zero is added; when memory runs out, out is not written.
HRESULT CopyName(const std::string& name, char** out)
{
    char* copy = static_cast<char*>(CoTaskMemAlloc(name.size() + 1));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, name.data(), name.size());
    copy[name.size()] = 0;
    *out = copy;
    return S_OK;
}

// --- CDirectory: creation and opening -----------------------------------------------------------

void CDirectory::CreateAt(
    ULONGLONG firstPage, DWORD pageCount, ULONGLONG id, const std::string& name)
{
    if (pageCount < 2)
        ThrowStg(E_INVALIDARG); // an element without buckets could not hold a child
    // One page of the run is the header and the rest are buckets. With firstPage 40 and pageCount
    // 5 the header is page 40 and the four buckets are pages 41 to 44.
    const DWORD n = pageCount - 1;
    m_buckets = n;
    m_id = id;
    m_name = name;
    m_hasName = true;
    m_headerPage = firstPage;
    m_bucketPages.clear();
    for (DWORD k = 0; k < n; ++k)
        m_bucketPages.push_back(firstPage + 1 + k);

    ComPtr<CPagedFile> header = m_registry->OpenExclusiveByPage(firstPage);
    // The header chain holds the bucket count (4 bytes), the id (8), the name length (4), the
    // name, and then 8 bytes for each bucket page. ReadHeader reads in the same order, so both
    // must change together.
    BYTE fixed[16];
    const DWORD length = static_cast<DWORD>(name.size());
    std::memcpy(fixed, &n, 4);
    std::memcpy(fixed + 4, &id, 8);
    std::memcpy(fixed + 12, &length, 4);
    header->WriteBytes(fixed, 16);
    header->WriteBytes(name.data(), length);
    // The buckets are opened and written out before the header lists their page numbers. Each hold
    // taken by OpenExclusiveByPage is paired with a ReleaseExclusive.
    for (ULONGLONG page : m_bucketPages) {
        ComPtr<CPagedFile> bucket = m_registry->OpenExclusiveByPage(page);
        bucket->WriteCurrent();
        m_registry->ReleaseExclusive(bucket);
    }
    for (ULONGLONG page : m_bucketPages)
        header->WriteBytes(&page, 8);
    // WriteBytes writes out the pages it leaves, but the page it ends on stays dirty in memory.
    // Without this call the end of the bucket list would not reach the file here.
    header->WriteCurrent();
    m_registry->ReleaseExclusive(header);
    m_loaded = true;
}

// Expects the chain at position 0, where OpenShared puts it. Members are filled as they are read,
// so a throw can leave the directory half filled; that is why CStgElement::Open reads into a fresh
// one.
void CDirectory::ReadHeader(CPagedFile& header, bool table)
{
    BYTE fixed[16];
    header.ReadExact(fixed, 16);
    DWORD n, length;
    std::memcpy(&n, fixed, 4);
    std::memcpy(&m_id, fixed + 4, 8);
    std::memcpy(&length, fixed + 12, 4);
    if (n == 0)
        ThrowStg(E_FAIL); // lookups would address a bucket that does not exist
    m_name = ReadCounted(header, length);
    m_hasName = true;
    m_bucketPages.clear();
    const ULONGLONG limit = m_registry->Pages().PageLimit();
    // The list grows one page at a time and is not sized from n, so a damaged count fails in
    // ReadExact at the end of the chain.
    for (DWORD k = 0; k < n; ++k) {
        ULONGLONG page;
        header.ReadExact(&page, 8);
        if (page == 0 || page > limit)
            ThrowStg(E_FAIL);
        m_bucketPages.push_back(page);
    }
    // Set after the whole list has been read. OpenBucket refuses a directory whose count and list
    // size differ, so a fresh directory whose header broke off cannot be used for lookups.
    m_buckets = n;
    // A table's header carries one more number after the bucket list. Callers that want just the
    // name or the children pass false and leave it unread.
    if (table)
        header.ReadExact(&m_catalogPage, 8);
}

// With loadIndex false just the header is read, which is enough for the name probes in
// GetChildName, OpenStorage and OpenTable. The index costs a pass over all buckets.
void CDirectory::OpenAt(ULONGLONG firstPage, bool loadIndex, bool table)
{
    ComPtr<CPagedFile> header = m_registry->OpenShared(firstPage, false);
    m_headerPage = firstPage;
    ReadHeader(*header, table);
    m_registry->ReleaseShared(header);
    if (loadIndex)
        LoadIndex();
}

// Calls visit for each entry, deleted ones included, with its byte offset in the bucket. The
// visitor returns true to stop. The result is the number of entries passed before the stop, which
// is also the slot of the entry it stopped at, or the number of whole entries if it ran to the
// end.
ULONGLONG CDirectory::ScanBucket(
    CPagedFile& bucket, const std::function<bool(const ChildEntry&, ULONGLONG)>& visit)
{
    // Whole pages' worth of entries per read: buckets of big tables hold thousands.
    constexpr DWORD kChunk = 170 * KDSTG_ENTRY_SIZE;
    std::vector<BYTE> buffer(kChunk);
    // The paged file is one object shared by everyone who has this chain open, so its position may
    // be anywhere. The scan moves it again, and code that writes afterwards has to seek first.
    bucket.SeekTo(0, STREAM_SEEK_SET);
    ULONGLONG count = 0;
    for (;;) {
        const DWORD got = bucket.ReadBytes(buffer.data(), kChunk);
        // Bytes at the end that do not make up a whole entry are ignored.
        const DWORD whole = got / KDSTG_ENTRY_SIZE;
        for (DWORD i = 0; i < whole; ++i) {
            const ChildEntry e = GetEntry(buffer.data() + i * KDSTG_ENTRY_SIZE);
            if (visit(e, count * KDSTG_ENTRY_SIZE))
                return count;
            ++count;
        }
        // A short read means the chain has ended. A bucket of exactly 340 entries takes two full
        // reads of 170 and a third that returns nothing.
        if (got < kChunk)
            return count;
    }
}

// Returns the bucket's entries from the registry's cache, which is kept by first page and so
// shared by all directories of the registry. Writes to a chain touch its first page, and a version
// that no longer matches causes a new scan. Deleted entries stay in the list, so index i is also
// slot i in the file. The reference points into the cache and must not be relied on after the
// bucket is written and read again.
const std::vector<ChildEntry>& CDirectory::Entries(CPagedFile& bucket)
{
    const ULONGLONG page = bucket.FirstPage();
    auto& cache = m_registry->BucketCache(page);
    if (cache.version != m_registry->Version(page)) {
        cache.entries.clear();
        ScanBucket(bucket, [&](const ChildEntry& e, ULONGLONG) {
            cache.entries.push_back(e);
            return false;
        });
        // Stored after the scan has succeeded: if ScanBucket throws, the old version stays and the
        // next call scans again, so a partial list is not taken as current.
        cache.version = m_registry->Version(page);
    }
    return cache.entries;
}

void CDirectory::LoadIndex()
{
    for (ULONGLONG page : m_bucketPages) {
        ComPtr<CPagedFile> bucket = m_registry->OpenShared(page, false);
        // The index maps the id of each live child to its kind. Entries of kind 0 and deleted ones
        // are left out, as FindChild skips them too. Nothing is cleared first, so this is meant
        // for a directory whose index is still empty.
        for (const ChildEntry& e : Entries(*bucket))
            if (e.kind != 0 && e.deleted == 0)
                m_index.emplace(e.id, e.kind);
        m_registry->ReleaseShared(bucket);
    }
    m_loaded = true;
}

// --- CDirectory: buckets -------------------------------------------------------------------------

ComPtr<CPagedFile> CDirectory::OpenBucket(ULONGLONG id, bool exclusive)
{
    // Guards the modulo below against a zero count, and the list against an index past its end.
    if (m_buckets == 0 || m_bucketPages.size() != m_buckets)
        ThrowStg(E_FAIL);
    // The id alone picks the bucket: with 8 buckets, id 23 is in m_bucketPages[7]. The bucket
    // count therefore cannot change while the element has children.
    const ULONGLONG page = m_bucketPages[id % m_buckets];
    return exclusive ? m_registry->OpenExclusive(page) : m_registry->OpenShared(page, false);
}

// Looks an id up in its bucket, not in m_index. A kind of 0 in the result means there is no such
// child. With wantBucket the bucket comes back held even when nothing was found, so that the
// caller can add the entry, and the caller must give it to ReleaseBucket. Without it the bucket
// has already been released.
CDirectory::Found CDirectory::FindChild(ULONGLONG id, bool exclusive, bool wantBucket)
{
    Found found;
    found.bucket = OpenBucket(id, exclusive);
    found.exclusive = exclusive;
    const std::vector<ChildEntry>& entries = Entries(*found.bucket);
    for (size_t i = 0; i < entries.size(); ++i) {
        const ChildEntry& e = entries[i];
        if (e.deleted == 0 && e.id == id && e.kind != 0) {
            found.kind = e.kind;
            found.firstPage = e.firstPage;
            // Slot times entry size is the offset in the file because Entries keeps the deleted
            // slots in place.
            found.entryPos = i * KDSTG_ENTRY_SIZE;
            break;
        }
    }
    if (found.kind != 0 && wantBucket)
        found.bucket->SeekTo(
            static_cast<LONGLONG>(found.entryPos + KDSTG_ENTRY_SIZE), STREAM_SEEK_SET);
    if (!wantBucket)
        ReleaseBucket(found);
    return found;
}

// Undoes the hold of the same sort that OpenBucket took; mixing the two would leave the reader and
// exclusive counts wrong. The pointer is emptied as well, so a second call does nothing.
void CDirectory::ReleaseBucket(Found& found)
{
    if (found.exclusive)
        m_registry->ReleaseExclusive(found.bucket);
    else
        m_registry->ReleaseShared(found.bucket);
}

// Puts the entry into the first deleted slot, or after the last entry if there is none. With live,
// deleted, live the new entry goes to slot 1 and the bucket does not grow. It does not look for an
// entry with the same id; AddElement and SetChild do that beforehand with FindChild.
void CDirectory::AddEntry(const ChildEntry& entry, CPagedFile& bucket)
{
    size_t slot;
    {
        const std::vector<ChildEntry>& entries = Entries(bucket);
        slot = entries.size();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].deleted != 0) {
                slot = i;
                break;
            }
        }
    }
    const ULONGLONG page = bucket.FirstPage();
    // Entries has just brought the cache up to date, so this is the version the cached list
    // belongs to. The write below moves the version on.
    const ULONGLONG before = m_registry->Version(page);
    BYTE bytes[KDSTG_ENTRY_SIZE];
    PutEntry(bytes, entry);
    try {
        bucket.WriteAtPosition(slot * KDSTG_ENTRY_SIZE, bytes, KDSTG_ENTRY_SIZE);
        // WriteAtPosition leaves the last page it wrote dirty in memory; this puts the entry into
        // the file.
        bucket.WriteCurrent();
    } catch (...) {
        // The page in memory may hold the entry although the file does not: mark it deleted
        // there, so that a later write of the page cannot bring it to life.
        try {
            const DWORD one = 1;
            bucket.PatchInMemory(slot * KDSTG_ENTRY_SIZE + 20, &one, 4);
        } catch (...) {
        }
        // The first error is the one reported. PatchInMemory throws too when the slot does not
        // exist in memory, and that second error is dropped.
        throw;
    }
    auto& cache = m_registry->BucketCache(page);
    // If the cached list described the bucket just before the write, making the same change to it
    // and taking over the new version saves a scan of the whole bucket for each child added.
    if (cache.version == before) {
        if (slot < cache.entries.size())
            cache.entries[slot] = entry;
        else
            cache.entries.push_back(entry);
        cache.version = m_registry->Version(page);
    }
    if (entry.kind != 0)
        m_index[entry.id] = entry.kind;
}

// Cuts deleted entries off the end of a bucket. Deleted slots with a live entry after them stay
// for AddEntry to fill, since moving entries would change their offsets. With live, live, deleted,
// deleted the walk stops at slot 1 and the bucket is cut after two entries.
void CDirectory::TrimBucket(CPagedFile& bucket)
{
    // A copy, since the cut below changes the chain the cached list stands for. The caller has
    // just written a deleted flag, so this call scans the bucket again and sees it.
    const std::vector<ChildEntry> entries = Entries(bucket);
    if (entries.size() < 2)
        return; // a bucket of one entry is left as it is
    size_t i = entries.size() - 1;
    bool passed = false;
    for (;;) {
        if (entries[i].deleted == 0) {
            if (!passed)
                return;
            bucket.SeekTo(static_cast<LONGLONG>((i + 1) * KDSTG_ENTRY_SIZE), STREAM_SEEK_SET);
            break;
        }
        passed = true;
        // Every entry is deleted, so the bucket is cut to nothing. Its first page remains, because
        // CommitHere frees just the pages after the current one, and the header goes on naming it.
        if (i == 0) {
            bucket.SeekTo(0, STREAM_SEEK_SET);
            break;
        }
        --i;
    }
    // Ends the chain at the position set above: the pages after it are freed and the current
    // page's used count drops to that point.
    bucket.CommitHere();
    bucket.WriteCurrent();
}

// Removes the entry but frees none of the child's pages. An id without an entry is no error.
void CDirectory::MarkDeleted(ULONGLONG id)
{
    Found found = FindChild(id, true, true);
    if (found.kind != 0) {
        const DWORD one = 1;
        found.bucket->WriteAtPosition(found.entryPos + 20, &one, 4);
        found.bucket->WriteCurrent();
        // The index changes after the flag has been written, so a write that throws leaves the
        // child listed. Trimming comes last because it needs to find the flag set.
        m_index.erase(id);
        TrimBucket(*found.bucket);
    }
    ReleaseBucket(found);
}

// The ids come out ascending because m_index is an ordered map, so the lookups by name settle on
// the lowest id when two children share a name. The result is a copy and stays valid if the index
// changes.
std::vector<ULONGLONG> CDirectory::ChildrenOfKind(DWORD kind) const
{
    std::vector<ULONGLONG> ids;
    for (const auto& [id, k] : m_index)
        if (k == kind)
            ids.push_back(id);
    return ids;
}

// --- CDirectory: IStgElement ---------------------------------------------------------------------

HRESULT CDirectory::BeginEnum(StgEnumEntry* entry)
{
    if (!entry)
        return E_POINTER;
    // The handle only has to be free within this directory: the tick count is a starting point,
    // and if 5000 is in use 5001 is tried next.
    DWORD handle = GetTickCount();
    while (m_enums.count(handle))
        ++handle;
    Enumeration& en = m_enums[handle];
    en.children.assign(m_index.begin(), m_index.end());
    entry->handle = handle;
    // The first child is returned by BeginEnum itself, so a caller handles this entry before it
    // calls NextEnum.
    return NextEnum(entry);
}

HRESULT CDirectory::EndEnum(StgEnumEntry* entry)
{
    if (!entry)
        return E_POINTER;
    // Reaching the end does not drop an enumeration; its copy of the children stays until this
    // call. An unknown handle is accepted.
    m_enums.erase(entry->handle);
    return S_OK;
}

HRESULT CDirectory::NextEnum(StgEnumEntry* entry)
{
    if (!entry)
        return E_POINTER;
    auto it = m_enums.find(entry->handle);
    if (it == m_enums.end())
        return E_FAIL;
    Enumeration& en = it->second;
    if (en.next < en.children.size()) {
        // This comes from the copy made in BeginEnum, so a child destroyed since then is still
        // handed out and opening it can fail.
        entry->id = en.children[en.next].first;
        entry->kind = en.children[en.next].second;
        ++en.next;
    } else {
        // The end is a success with id 0, not an error code, and further calls give the same
        // answer.
        entry->id = 0;
        entry->kind = STGKIND_NONE;
    }
    return S_OK;
}

HRESULT CDirectory::GetChildName(ULONGLONG id, char** name)
{
    if (!name)
        return E_POINTER;
    Found found = FindChild(id, false, false);
    // Storages and tables begin with the same header, so a directory without its index can read
    // the name of either.
    if (found.kind == STGKIND_STORAGE || found.kind == STGKIND_TABLE) {
        CDirectory child(m_registry);
        child.OpenAt(found.firstPage, false, false);
        return CopyName(child.Name(), name);
    }
    if (found.kind == STGKIND_STREAM) {
        ComPtr<CPagedFile> header = m_registry->OpenShared(found.firstPage, false);
        // A stream's header starts with the name length and the name, without the bucket count and
        // id of a directory header.
        DWORD length;
        header->ReadExact(&length, 4);
        const std::string s = ReadCounted(*header, length);
        m_registry->ReleaseShared(header);
        return CopyName(s, name);
    }
    *name = nullptr;
    return S_OK;
}

HRESULT CDirectory::GetName(char** name)
{
    if (!name)
        return E_POINTER;
    if (!m_hasName)
        return E_FAIL;
    return CopyName(m_name, name);
}

HRESULT CDirectory::OpenStorageById(ULONGLONG id, IStgElement** out)
{
    if (!out)
        return E_POINTER;
    Found found = FindChild(id, false, false);
    // A missing id or a child of another kind gives S_OK with out left as it was, so the caller
    // has to set out to null beforehand to tell. OpenStreamById returns E_FAIL in that case.
    if (found.kind != STGKIND_STORAGE)
        return S_OK;
    ComPtr<CStgElement> child = CStgElement::OpenAt(m_registry, found.firstPage, true);
    *out = static_cast<IStgElement*>(child.Detach());
    return S_OK;
}

HRESULT CDirectory::OpenStorage(const char* name, IStgElement** out)
{
    if (!name)
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    // Holds the result of the last child tried. When no name matches, that is S_OK or the last
    // child's error, and out is not written, so S_OK alone does not mean a storage was found.
    HRESULT last = S_OK;
    for (ULONGLONG id : ChildrenOfKind(STGKIND_STORAGE)) {
        // Each child has its own guard, so one with an unreadable header does not end the search.
        // The probe reads just the name; the index is loaded for the match alone.
        last = StgGuard([&] {
            Found found = FindChild(id, false, false);
            if (found.kind != STGKIND_STORAGE)
                return S_OK;
            CDirectory probe(m_registry);
            probe.OpenAt(found.firstPage, false, false);
            if (!SameName(probe.Name(), name))
                return S_OK;
            ComPtr<CStgElement> child = CStgElement::OpenAt(m_registry, found.firstPage, true);
            *out = static_cast<IStgElement*>(child.Detach());
            return S_FALSE; // found: stop
        });
        if (last == S_FALSE)
            return S_OK;
    }
    return last;
}

HRESULT CDirectory::AddElement(DWORD kind, DWORD buckets, DWORD existsDetail, ULONGLONG* id,
    DWORD* detail, const std::function<CDirectory*(ULONGLONG first, ULONGLONG id)>& make)
{
    GLIMMORA_ASSERT(UsableBuckets(buckets)); // the callers checked their arguments
    CPageManager& pages = m_registry->Pages();
    // The pages first: a run the file cannot give fails before an id is used.
    const ULONGLONG first = pages.AllocatePages(buckets + 1);
    if (first == 0)
        return E_FAIL;
    // The order is id, then the child's own pages through make, then the entry in the bucket.
    // Since the entry comes last, a child is not listed before it has been built.
    ULONGLONG newId = 0;
    CDirectory* made = nullptr;
    HRESULT hr = StgGuard(detail, [&] {
        try {
            newId = m_registry->NewElementId();
        } catch (...) {
            // The run is buckets + 1 separate pages, each freed as a chain of its own: 4 buckets
            // mean 5 calls. Each call is guarded so that a failure does not keep the others from
            // being freed, and the first error is thrown on.
            for (DWORD i = 0; i <= buckets; ++i)
                StgGuard([&] {
                    pages.FreeChain(first + i);
                    return S_OK;
                });
            throw;
        }
        made = make(first, newId);
        // Expected to find nothing, since the id is new. The bucket comes back held either way,
        // and AddEntry then writes into it.
        Found found = FindChild(newId, true, true);
        if (found.kind != 0) {
            ReleaseBucket(found);
            ThrowStg(E_FAIL, existsDetail);
        }
        AddEntry({ kind, newId, first, 0 }, *found.bucket);
        ReleaseBucket(found);
        return S_OK;
    });
    if (FAILED(hr)) {
        // Frees the buckets and header that make had set up. The object behind this pointer is
        // kept alive by the caller's ComPtr, which the make function filled.
        if (made)
            made->DestroyStorage();
        return hr;
    }
    if (id)
        *id = newId;
    if (detail)
        *detail = 0;
    return S_OK;
}

HRESULT CDirectory::CreateStorage(
    const char* name, DWORD buckets, IStgElement** out, ULONGLONG* id, DWORD* detail)
{
    if (!UsableName(name) || !UsableBuckets(buckets))
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    ComPtr<CStgElement> child;
    HRESULT hr = AddElement(STGKIND_STORAGE, buckets, KDSTG_DETAIL_STORAGE_EXISTS, id, detail,
        [&](ULONGLONG first, ULONGLONG newId) {
            // Assigning to the outer child keeps the element alive after this function returns, as
            // AddElement still uses the directory pointer to clean up on failure.
            child = CStgElement::CreateAt(m_registry, first, buckets + 1, newId, name);
            return &child->Directory();
        });
    if (FAILED(hr))
        return hr;
    *out = static_cast<IStgElement*>(child.Detach());
    return S_OK;
}

namespace {

// Storages nest as deep as their files say; a damaged file can make a storage its own
// descendant, so destruction stops at a depth no real tree reaches.
constexpr int kDeepestDestroy = 256;
thread_local int t_destroyDepth = 0;

// Counts the nested DestroyElement calls of one thread. An object whose constructor throws gets no
// destructor call, so the constructor takes its own step back first: the 257th level raises the
// count to 257, sets it back to 256 and fails.
struct DestroyDepth {
    DestroyDepth()
    {
        if (++t_destroyDepth > kDeepestDestroy) {
            --t_destroyDepth;
            ThrowStg(E_FAIL);
        }
    }
    ~DestroyDepth() { --t_destroyDepth; }
};

} // namespace

// Frees what the child owns and then marks its entry deleted. In this order a child whose
// destruction fails keeps its entry and can still be found.
HRESULT CDirectory::DestroyElement(ULONGLONG id, DWORD* detail)
{
    DestroyDepth depth;
    Found found = FindChild(id, true, true);
    if (found.kind == 0) {
        ReleaseBucket(found);
        return E_FAIL;
    }
    switch (found.kind) {
    case STGKIND_STORAGE: {
        // The index must be loaded, because DestroyAllChildren walks it. The children go before
        // the storage's own pages, since their entries lie in the buckets that DestroyStorage
        // frees.
        ComPtr<CStgElement> child = CStgElement::OpenAt(m_registry, found.firstPage, true);
        HRESULT hr = child->Directory().DestroyAllChildren(detail);
        if (FAILED(hr))
            return hr;
        hr = child->Directory().DestroyStorage();
        if (FAILED(hr))
            return hr;
        break;
    }
    case STGKIND_STREAM: {
        ComPtr<CPagedFile> header = m_registry->OpenShared(found.firstPage, true);
        ComPtr<CTransactedElement> stream
            = CTransactedElement::OpenExisting(m_registry, std::move(header));
        stream->DestroyDataImpl();
        stream->DetachImpl();
        break;
    }
    case STGKIND_RECORD: {
        ComPtr<CPagedFile> chain = m_registry->OpenExclusive(found.firstPage);
        // A record is a single chain. CloseAndDestroy also gives back the exclusive hold, so no
        // ReleaseExclusive follows.
        m_registry->CloseAndDestroy(*chain);
        break;
    }
    default: // a table's pages stay where they are
        break;
    }
    // The same steps as in MarkDeleted, done here on the entry and bucket that are already held.
    const DWORD one = 1;
    found.bucket->WriteAtPosition(found.entryPos + 20, &one, 4);
    found.bucket->WriteCurrent();
    m_index.erase(id);
    TrimBucket(*found.bucket);
    ReleaseBucket(found);
    if (detail)
        *detail = 0;
    return S_OK;
}

HRESULT CDirectory::OpenStreamById(ULONGLONG id, IStgStream** out)
{
    if (!out)
        return E_POINTER;
    Found found = FindChild(id, false, false);
    if (found.kind != STGKIND_STREAM)
        return E_FAIL;
    // With true as the second argument OpenShared adds no reader count, so there is none to give
    // back when the header passes to the stream element.
    ComPtr<CPagedFile> header = m_registry->OpenShared(found.firstPage, true);
    ComPtr<CTransactedElement> stream
        = CTransactedElement::OpenExisting(m_registry, std::move(header));
    *out = static_cast<IStgStream*>(stream.Detach());
    return S_OK;
}

HRESULT CDirectory::OpenStream(const char* name, IStgStream** out)
{
    if (!name)
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    for (ULONGLONG id : ChildrenOfKind(STGKIND_STREAM)) {
        ComPtr<IStgStream> stream;
        // Each stream is opened in full to learn its name. One that cannot be opened is skipped,
        // and one with another name is released when the pointer leaves the loop body.
        if (FAILED(StgGuard([&] { return OpenStreamById(id, stream.GetAddressOf()); })) || !stream)
            continue;
        auto* element = static_cast<CTransactedElement*>(stream.Get());
        if (SameName(element->Name(), name)) {
            *out = stream.Detach();
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CDirectory::CreateStream(const char* name, IStgStream** out, ULONGLONG* id, DWORD* detail)
{
    if (!UsableName(name))
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    return StgGuard(detail, [&] {
        // CreateElement returns the new header page with an exclusive hold, and the hold passes to
        // the stream element along with the pointer. The entry is added after the element exists.
        // Nothing compares the name with those of other children, so two streams may share one.
        ComPtr<CPagedFile> header = m_registry->CreateElement(1);
        const ULONGLONG first = header->FirstPage();
        const ULONGLONG newId = m_registry->NewElementId();
        ComPtr<CTransactedElement> stream
            = CTransactedElement::CreateNew(m_registry, std::move(header), name);
        ComPtr<CPagedFile> bucket = OpenBucket(newId, true);
        AddEntry({ STGKIND_STREAM, newId, first, 0 }, *bucket);
        m_registry->ReleaseExclusive(bucket);
        if (id)
            *id = newId;
        if (detail)
            *detail = 0;
        *out = static_cast<IStgStream*>(stream.Detach());
        return S_OK;
    });
}

HRESULT CDirectory::CreateTable(const char* name, DWORD buckets, const FieldDefinition* fields,
    IDbTableSource** out, ULONGLONG* id, DWORD* detail)
{
    if (!UsableName(name) || !UsableBuckets(buckets) || !UsableFields(fields))
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    ComPtr<CTableStorage> table;
    HRESULT hr = AddElement(STGKIND_TABLE, buckets, KDSTG_DETAIL_TABLE_EXISTS, id, detail,
        [&](ULONGLONG first, ULONGLONG newId) {
            table = CTableStorage::CreateAt(m_registry, first, buckets + 1, newId, name, fields);
            return &table->Directory();
        });
    if (FAILED(hr))
        return hr;
    *out = static_cast<IDbTableSource*>(table.Detach());
    return S_OK;
}

HRESULT CDirectory::OpenTable(const char* name, IDbTableSource** out)
{
    if (!name)
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    for (ULONGLONG id : ChildrenOfKind(STGKIND_TABLE)) {
        // A different name and an unreadable child both give E_FAIL, and the loop goes on to the
        // next id. Unlike OpenStorage, a search that finds nothing fails.
        HRESULT hr = StgGuard([&] {
            Found found = FindChild(id, false, false);
            if (found.kind != STGKIND_TABLE)
                return E_FAIL;
            CDirectory probe(m_registry);
            probe.OpenAt(found.firstPage, false, false);
            if (!SameName(probe.Name(), name))
                return E_FAIL;
            ComPtr<CTableStorage> table = CTableStorage::OpenAt(m_registry, found.firstPage, true);
            *out = static_cast<IDbTableSource*>(table.Detach());
            return S_OK;
        });
        if (hr == S_OK)
            return hr;
    }
    return E_FAIL;
}

// --- CDirectory: IStgElementControl
// ----------------------------------------------------------------

HRESULT CDirectory::SetChild(ULONGLONG id, IUnknown* chain, DWORD kind, DWORD* detail)
{
    // Id 0 ends enumerations and the root has 1: neither is ever a child.
    if (id <= 1 || !UsableKind(kind))
        return E_INVALIDARG;
    // Accepts a paged file of this registry and nothing else, as page numbers have a meaning just
    // within their own container.
    CPagedFile* file = AsPagedFile(chain, m_registry.get());
    if (!file)
        return E_INVALIDARG;
    const ULONGLONG first = file->FirstPage();
    Found found = FindChild(id, true, true);
    // An existing child is pointed at the new chain and keeps its kind; the kind argument counts
    // for new entries alone. The pages of the old chain are not freed here.
    if (found.kind != 0) {
        const ULONGLONG page = found.bucket->FirstPage();
        const ULONGLONG before = m_registry->Version(page);
        try {
            found.bucket->WriteAtPosition(found.entryPos + 12, &first, 8);
            found.bucket->WriteCurrent();
            auto& cache = m_registry->BucketCache(page);
            const size_t i = found.entryPos / KDSTG_ENTRY_SIZE;
            // The cached list was current before the write, so correcting one field and taking
            // over the new version avoids a new scan, as in AddEntry.
            if (cache.version == before && i < cache.entries.size()) {
                cache.entries[i].firstPage = first;
                cache.version = m_registry->Version(page);
            }
        } catch (...) {
            // The file still names the old chain; so must the page in memory.
            try {
                // Offset 12 is the first page field, and found still holds the number read before
                // the write.
                found.bucket->PatchInMemory(found.entryPos + 12, &found.firstPage, 8);
            } catch (...) {
            }
            throw;
        }
    } else {
        AddEntry({ kind, id, first, 0 }, *found.bucket);
    }
    ReleaseBucket(found);
    if (detail)
        *detail = 0;
    return S_OK;
}

// Frees the element's own pages and not those of its children, so DestroyAllChildren comes first
// where there are any. The header goes last: if a bucket cannot be freed, the header that names
// the buckets is still there.
HRESULT CDirectory::DestroyStorage()
{
    if (m_bucketPages.empty())
        return E_FAIL;
    for (ULONGLONG page : m_bucketPages) {
        ComPtr<CPagedFile> bucket = m_registry->OpenExclusive(page);
        m_registry->CloseAndDestroy(*bucket);
    }
    ComPtr<CPagedFile> header = m_registry->OpenExclusive(m_headerPage);
    m_registry->CloseAndDestroy(*header);
    return S_OK;
}

HRESULT CDirectory::DestroyAllChildren(DWORD* detail)
{
    // A copy, because DestroyElement erases each child from m_index while this loop runs. The loop
    // ends at the first child that fails.
    const std::map<ULONGLONG, DWORD> children = m_index;
    HRESULT hr = S_OK;
    for (const auto& [id, kind] : children) {
        hr = DestroyElement(id, detail);
        if (FAILED(hr))
            break;
    }
    m_index.clear();
    return hr;
}

// --- CStgElement
// -----------------------------------------------------------------------------------

ComPtr<CStgElement> CStgElement::CreateAt(const RegistryPtr& registry, ULONGLONG firstPage,
    DWORD pageCount, ULONGLONG id, const std::string& name)
{
    auto element = ComPtr<CStgElement>::Adopt(new CStgElement(registry));
    element->m_dir.CreateAt(firstPage, pageCount, id, name);
    return element;
}

ComPtr<CStgElement> CStgElement::OpenAt(
    const RegistryPtr& registry, ULONGLONG firstPage, bool loadIndex)
{
    auto element = ComPtr<CStgElement>::Adopt(new CStgElement(registry));
    element->m_dir.OpenAt(firstPage, loadIndex, false);
    return element;
}

// The methods of CDirectory take no lock themselves and some of them throw, so the interface
// methods below reach them through here, on the registry shared with the paged files. Methods
// without a detail argument pass null.
template <class Op> HRESULT CStgElement::Locked(DWORD* detail, Op&& op)
{
    return RunLocked(m_dir.Registry(), detail, static_cast<Op&&>(op));
}

STDMETHODIMP CStgElement::BeginEnum(StgEnumEntry* entry)
{
    return Locked(nullptr, [&] { return m_dir.BeginEnum(entry); });
}
STDMETHODIMP CStgElement::EndEnum(StgEnumEntry* entry)
{
    return Locked(nullptr, [&] { return m_dir.EndEnum(entry); });
}
STDMETHODIMP CStgElement::NextEnum(StgEnumEntry* entry)
{
    return Locked(nullptr, [&] { return m_dir.NextEnum(entry); });
}
STDMETHODIMP CStgElement::GetChildName(ULONGLONG id, char** name)
{
    return Locked(nullptr, [&] { return m_dir.GetChildName(id, name); });
}
STDMETHODIMP CStgElement::GetName(char** name)
{
    return Locked(nullptr, [&] { return m_dir.GetName(name); });
}
STDMETHODIMP CStgElement::OpenStorageById(ULONGLONG id, IStgElement** out)
{
    return Locked(nullptr, [&] { return m_dir.OpenStorageById(id, out); });
}
STDMETHODIMP CStgElement::OpenStorage(const char* name, IStgElement** out)
{
    return Locked(nullptr, [&] { return m_dir.OpenStorage(name, out); });
}
STDMETHODIMP CStgElement::CreateStorage(
    const char* name, DWORD buckets, IStgElement** out, ULONGLONG* id, DWORD* detail)
{
    return Locked(detail, [&] { return m_dir.CreateStorage(name, buckets, out, id, detail); });
}
STDMETHODIMP CStgElement::DestroyElement(ULONGLONG id, DWORD* detail)
{
    return Locked(detail, [&] { return m_dir.DestroyElement(id, detail); });
}
STDMETHODIMP CStgElement::OpenStreamById(ULONGLONG id, IStgStream** out)
{
    return Locked(nullptr, [&] { return m_dir.OpenStreamById(id, out); });
}
STDMETHODIMP CStgElement::OpenStream(const char* name, IStgStream** out)
{
    return Locked(nullptr, [&] { return m_dir.OpenStream(name, out); });
}
STDMETHODIMP CStgElement::CreateStream(
    const char* name, IStgStream** out, ULONGLONG* id, DWORD* detail)
{
    return Locked(detail, [&] { return m_dir.CreateStream(name, out, id, detail); });
}
STDMETHODIMP CStgElement::CreateTable(const char* name, DWORD buckets,
    const FieldDefinition* fields, IDbTableSource** out, ULONGLONG* id, DWORD* detail)
{
    return Locked(
        detail, [&] { return m_dir.CreateTable(name, buckets, fields, out, id, detail); });
}
STDMETHODIMP CStgElement::OpenTable(const char* name, IDbTableSource** out)
{
    return Locked(nullptr, [&] { return m_dir.OpenTable(name, out); });
}
STDMETHODIMP CStgElement::SetChild(ULONGLONG id, IUnknown* chain, DWORD kind, DWORD* detail)
{
    return Locked(detail, [&] { return m_dir.SetChild(id, chain, kind, detail); });
}
STDMETHODIMP CStgElement::Open(ULONGLONG firstPage, IElementRegistry* registry, DWORD loadIndex)
{
    // Only the registry this element was made with can be opened through.
    if (!registry || static_cast<IElementRegistry*>(m_dir.Registry().get()) != registry)
        return E_INVALIDARG;
    if (firstPage == 0)
        return E_INVALIDARG;
    return Locked(nullptr, [&] {
        // Read into a fresh directory: a header that cannot be read leaves this one as it was.
        CDirectory opened(m_dir.Registry());
        // With loadIndex 0 the index stays empty: enumerations and lookups by name then find no
        // children, while lookups by id still work because they read the buckets.
        opened.OpenAt(firstPage, loadIndex != 0, false);
        m_dir = std::move(opened);
        return S_OK;
    });
}
STDMETHODIMP CStgElement::DestroyStorage()
{
    return Locked(nullptr, [&] { return m_dir.DestroyStorage(); });
}
STDMETHODIMP CStgElement::DestroyAllChildren(DWORD* detail)
{
    return Locked(detail, [&] { return m_dir.DestroyAllChildren(detail); });
}
