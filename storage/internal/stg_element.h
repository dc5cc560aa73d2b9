// storage/internal/stg_element.h
//
// Storage elements: the directory objects of a storage file. A storage is a header chain
// followed by N bucket chains of 24-byte child entries; CDirectory holds that part (header
// fields, bucket lookups, the in-memory index of children, enumerations) and CStgElement
// exposes it as IStgElement and IStgElementControl. Tables (table_storage.h) reuse CDirectory
// for their records.
//
// Header chain:  u32 N | u64 id | u32 L | L name bytes | N x u64 bucket first pages
//                (a table adds u64 field catalogue page)
// Child entry:   0 u32 kind | 4 u64 id | 12 u64 first page | 20 u32 deleted   (bucket id % N)
#pragma once

#include "platform/ole/ref_counted.h"
#include "storage/internal/paged_file.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#define KDSTG_ENTRY_SIZE 24u

using ChildEntry = ChildEntryRecord;

// Reads a length-counted piece of a chain (a name, a text) without trusting the length:
// the bytes arrive in bounded pieces and a short read fails before more memory is taken.
std::string ReadCounted(CPagedFile& chain, DWORD length);

// A task-allocator copy of a single-byte name.
HRESULT CopyName(const std::string& name, char** out);

class CDirectory {
public:
    explicit CDirectory(RegistryPtr registry)
        : m_registry(std::move(registry))
    {
    }

    // --- Creation and opening (throwing) ---
    void CreateAt(ULONGLONG firstPage, DWORD pageCount, ULONGLONG id, const std::string& name);
    // Reads the header from the chain; a table's also names its field catalogue.
    void ReadHeader(CPagedFile& header, bool table);
    void OpenAt(ULONGLONG firstPage, bool loadIndex, bool table);
    void LoadIndex();

    // --- Buckets (throwing) ---
    struct Found {
        DWORD kind = 0; // 0: no live entry with that id
        ULONGLONG firstPage = 0;
        ULONGLONG entryPos = 0;
        ComPtr<CPagedFile> bucket; // when wanted: positioned after the entry
        bool exclusive = false;
    };
    Found FindChild(ULONGLONG id, bool exclusive, bool wantBucket);
    void ReleaseBucket(Found& found);
    ComPtr<CPagedFile> OpenBucket(ULONGLONG id, bool exclusive);
    void AddEntry(const ChildEntry& entry, CPagedFile& bucket);
    // Cuts the bucket after its last live entry (nothing for a bucket of one entry).
    void TrimBucket(CPagedFile& bucket);
    void MarkDeleted(ULONGLONG id); // the entry, the index, the bucket trimmed

    // --- IStgElement operations (throwing; the caller holds the file lock) ---
    HRESULT BeginEnum(StgEnumEntry* entry);
    HRESULT EndEnum(StgEnumEntry* entry);
    HRESULT NextEnum(StgEnumEntry* entry);
    HRESULT GetChildName(ULONGLONG id, char** name);
    HRESULT GetName(char** name);
    HRESULT OpenStorageById(ULONGLONG id, IStgElement** out);
    HRESULT OpenStorage(const char* name, IStgElement** out);
    HRESULT CreateStorage(
        const char* name, DWORD buckets, IStgElement** out, ULONGLONG* id, DWORD* detail);
    HRESULT DestroyElement(ULONGLONG id, DWORD* detail);
    HRESULT OpenStreamById(ULONGLONG id, IStgStream** out);
    HRESULT OpenStream(const char* name, IStgStream** out);
    HRESULT CreateStream(const char* name, IStgStream** out, ULONGLONG* id, DWORD* detail);
    HRESULT CreateTable(const char* name, DWORD buckets, const FieldDefinition* fields,
        IDbTableSource** out, ULONGLONG* id, DWORD* detail);
    HRESULT OpenTable(const char* name, IDbTableSource** out);

    // --- IStgElementControl operations ---
    HRESULT SetChild(ULONGLONG id, IUnknown* chain, DWORD kind, DWORD* detail);
    HRESULT DestroyStorage();
    HRESULT DestroyAllChildren(DWORD* detail);

    const RegistryPtr& Registry() const { return m_registry; }
    DWORD Buckets() const { return m_buckets; }
    ULONGLONG Id() const { return m_id; }
    const std::string& Name() const { return m_name; }
    ULONGLONG HeaderPage() const { return m_headerPage; }
    const std::vector<ULONGLONG>& BucketPages() const { return m_bucketPages; }
    ULONGLONG CatalogPage() const { return m_catalogPage; }
    std::map<ULONGLONG, DWORD> Index() const { return m_index; }

private:
    // Calls visit(entry, position) for each whole entry of the bucket until it returns true;
    // returns the number of entries seen.
    ULONGLONG ScanBucket(
        CPagedFile& bucket, const std::function<bool(const ChildEntry&, ULONGLONG)>& visit);
    std::vector<ULONGLONG> ChildrenOfKind(DWORD kind) const;
    // Makes a child element over buckets + 1 new pages and adds its entry; make builds the
    // element on its pages. Should the entry fail, the element's pages are given back.
    HRESULT AddElement(DWORD kind, DWORD buckets, DWORD existsDetail, ULONGLONG* id, DWORD* detail,
        const std::function<CDirectory*(ULONGLONG first, ULONGLONG id)>& make);
    // The bucket's entries, read once and kept while the chain does not change.
    const std::vector<ChildEntry>& Entries(CPagedFile& bucket);

    RegistryPtr m_registry;
    DWORD m_buckets = 0; // N, 1 or more in every element we open or make
    ULONGLONG m_id = 0;
    std::string m_name;
    bool m_hasName = false;
    std::vector<ULONGLONG> m_bucketPages;
    ULONGLONG m_headerPage = 0;
    ULONGLONG m_catalogPage = 0; // tables only
    std::map<ULONGLONG, DWORD> m_index; // child id -> kind, ascending
    bool m_loaded = false;
    struct Enumeration {
        std::vector<std::pair<ULONGLONG, DWORD>> children;
        size_t next = 0;
    };
    std::map<DWORD, Enumeration> m_enums;
};

class CStgElement final : public CRefCounted<Implements<IStgElement>,
                              Implements<IStgElementControl, IID_IStgElementControl>> {
public:
    explicit CStgElement(RegistryPtr registry)
        : m_dir(std::move(registry))
    {
    }

    // A new storage over pageCount consecutive pages from firstPage (throwing).
    static ComPtr<CStgElement> CreateAt(const RegistryPtr& registry, ULONGLONG firstPage,
        DWORD pageCount, ULONGLONG id, const std::string& name);
    static ComPtr<CStgElement> OpenAt(
        const RegistryPtr& registry, ULONGLONG firstPage, bool loadIndex);

    CDirectory& Directory() { return m_dir; }

    // IStgElement
    STDMETHODIMP BeginEnum(StgEnumEntry* entry) override;
    STDMETHODIMP EndEnum(StgEnumEntry* entry) override;
    STDMETHODIMP NextEnum(StgEnumEntry* entry) override;
    STDMETHODIMP GetChildName(ULONGLONG id, char** name) override;
    STDMETHODIMP GetName(char** name) override;
    STDMETHODIMP OpenStorageById(ULONGLONG id, IStgElement** out) override;
    STDMETHODIMP OpenStorage(const char* name, IStgElement** out) override;
    STDMETHODIMP CreateStorage(
        const char* name, DWORD buckets, IStgElement** out, ULONGLONG* id, DWORD* detail) override;
    STDMETHODIMP DestroyElement(ULONGLONG id, DWORD* detail) override;
    STDMETHODIMP OpenStreamById(ULONGLONG id, IStgStream** out) override;
    STDMETHODIMP OpenStream(const char* name, IStgStream** out) override;
    STDMETHODIMP CreateStream(
        const char* name, IStgStream** out, ULONGLONG* id, DWORD* detail) override;
    STDMETHODIMP CreateTable(const char* name, DWORD buckets, const FieldDefinition* fields,
        IDbTableSource** out, ULONGLONG* id, DWORD* detail) override;
    STDMETHODIMP OpenTable(const char* name, IDbTableSource** out) override;
    // IStgElementControl
    STDMETHODIMP SetChild(ULONGLONG id, IUnknown* chain, DWORD kind, DWORD* detail) override;
    STDMETHODIMP Open(ULONGLONG firstPage, IElementRegistry* registry, DWORD loadIndex) override;
    STDMETHODIMP DestroyStorage() override;
    STDMETHODIMP DestroyAllChildren(DWORD* detail) override;

private:
    ~CStgElement() = default;
    template <class Op> HRESULT Locked(DWORD* detail, Op&& op);

    CDirectory m_dir;
};

// Runs op under the file lock of registry, turning errors into results.
template <class Op> HRESULT RunLocked(const RegistryPtr& registry, DWORD* detail, Op&& op)
{
    if (!registry)
        return E_FAIL;
    auto lock = registry->Lock();
    return StgGuard(detail, static_cast<Op&&>(op));
}
