// storage/internal/paged_file.h
//
// Chains of pages as byte streams. CPagedFile is the one shared object of a chain (the
// registry makes sure every user of a chain gets the same one): stream operations with one
// current position, the chain operations, and the reader and exclusive counts. A
// CPageStreamView gives one user a position of its own over a paged file. CElementRegistry
// (one per open file) maps a chain's first page to its paged file, gives the elements the
// page manager and new element ids, and owns the file's lock: every interface call of an
// object of the file holds it, so the objects of one file are used one call at a time.
#pragma once

#include "platform/ole/ref_counted.h"
#include "storage/internal/page_manager.h"
#include "storage/internal/stg_error.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class CStgFileFactory;

// A 24-byte child entry as a bucket holds it.
struct ChildEntryRecord {
    DWORD kind = 0;
    ULONGLONG id = 0;
    ULONGLONG firstPage = 0;
    DWORD deleted = 0;
};
class CElementRegistry;
using RegistryPtr = std::shared_ptr<CElementRegistry>;

// A page of a chain handed from one paged file to another (LoadFirstPage, SetFirstPage):
// engine-internal, so that a page object never leaves the file it was read from.
// {5A1C8D10-7E2B-4F4C-9C1D-3B6E2A9F0D41}
extern const IID IID_IStgPage;
struct IStgPage : public IUnknown {
    STDMETHOD_(ULONGLONG, GetNumber)() PURE;

protected:
    ~IStgPage() = default;
};
template <> inline constexpr const IID* kInterfaceId<IStgPage> = &IID_IStgPage;

class CStgPage final : public CRefCounted<Implements<IStgPage, IID_IStgPage>> {
public:
    CStgPage(RegistryPtr registry, PagePtr page)
        : m_registry(std::move(registry))
        , m_page(std::move(page))
    {
    }
    const RegistryPtr& Registry() const { return m_registry; }
    const PagePtr& Page() const { return m_page; }
    STDMETHODIMP_(ULONGLONG) GetNumber() override { return m_page->Number(); }

private:
    ~CStgPage() = default;
    RegistryPtr m_registry;
    PagePtr m_page;
};

class CPagedFile final : public CRefCounted<Implements<IPageStream, IID_IPageStream>,
                             Implements<IPagedFile, IID_IPagedFile>> {
public:
    CPagedFile(RegistryPtr registry, ULONGLONG firstPage);

    // --- Engine side (caller holds the file lock; failures throw) ---
    ULONGLONG FirstPage() const { return m_firstPage; }
    DWORD ReadBytes(void* buffer, DWORD count); // fewer at the end of the chain
    void ReadExact(void* buffer, DWORD count); // throws on a short read
    DWORD WriteBytes(const void* buffer, DWORD count); // throws when a page cannot be had
    ULONGLONG SeekTo(LONGLONG offset, DWORD origin);
    ULONGLONG Size(); // the used bytes of the whole chain
    void CommitHere(); // the stream ends at the current position
    void WriteCurrent(); // writes the current page (the first when none) when it changed
    void Destroy(); // frees the whole chain
    void WriteAtPosition(ULONGLONG position, const void* data, DWORD count);
    // Changes bytes that the chain already holds in the page buffers only, writing nothing
    // and leaving the position alone: undoes a change whose write to the file failed, so
    // that a later write of the page cannot carry it to the file.
    void PatchInMemory(ULONGLONG position, const void* data, DWORD count);
    bool Modified() const { return m_modified; }
    bool Destroyed() const { return m_destroyed; }
    RegistryPtr Registry() const { return m_registry; }

    struct State {
        PagePtr page; // null: the next operation starts at the first page
        DWORD inPage = 0;
        ULONGLONG position = 0;
    };
    State SaveState() const { return { m_cur, m_inPage, m_position }; }
    void RestoreState(const State& state);

    void AddReaderCount();
    void RemoveReaderCount(); // never below 0
    void LockExclusiveCount() { ++m_exclusive; }
    void UnlockExclusiveCount();
    LONG Readers() const { return m_readers; }
    LONG ExclusiveHolds() const { return m_exclusive; }

    // --- IPageStream ---
    STDMETHODIMP Read(void* buffer, DWORD count, DWORD* read) override;
    STDMETHODIMP Write(const void* buffer, DWORD count, DWORD* written) override;
    STDMETHODIMP Seek(LONG offset, DWORD origin, DWORD* newPosition) override;
    STDMETHODIMP Commit() override;
    // --- IPagedFile ---
    STDMETHODIMP_(DWORD) IsModified() override;
    STDMETHODIMP_(ULONGLONG) GetFirstPageNumber() override;
    STDMETHODIMP LoadFirstPage(IStgPage** page) override;
    STDMETHODIMP AddReader() override;
    STDMETHODIMP RemoveReader() override;
    STDMETHODIMP LockExclusive() override;
    STDMETHODIMP UnlockExclusive() override;
    STDMETHODIMP Unregister() override;
    STDMETHODIMP WriteCurrentPage() override;
    STDMETHODIMP WriteAt(DWORD position, DWORD count, const void* data, DWORD* written) override;
    STDMETHODIMP DestroyChain() override;
    STDMETHODIMP SetFirstPage(IStgPage* page) override;
    STDMETHODIMP TouchFirstPage() override;
    STDMETHODIMP GetPositionState(ULONGLONG* page, DWORD* positionInPage, DWORD* position) override;
    STDMETHODIMP SetPositionState(ULONGLONG page, DWORD positionInPage, DWORD position) override;
    STDMETHODIMP EnterStream() override;
    STDMETHODIMP LeaveStream() override;
    STDMETHODIMP SetCaching(DWORD caching) override;
    STDMETHODIMP EnterModify() override;
    STDMETHODIMP LockWriterGate() override;
    STDMETHODIMP LeaveModify() override;

private:
    ~CPagedFile();
    CPageManager& Pages() const;
    void Start(); // makes the first page current when none is
    void MoveTo(PagePtr page); // writes the page left behind when it changed
    void Hop(ULONGLONG& hops) const; // guards walks against circular chains
    void Forward(ULONGLONG n);
    void Backward(ULONGLONG n);
    void AppendPage();
    // At the end of the chain, on a full page, with remaining bytes to write: the pages the
    // bytes fill whole (all but the last page they need) are laid out and written as runs
    // without page objects; the last one is appended as AppendPage does and becomes
    // current. The bytes taken.
    DWORD AppendFullPages(const BYTE* in, DWORD remaining);
    void WriteLeftPage(const PagePtr& page); // now, or with the batch of the running write

    // Pages a running write has finished with: written together when it ends, so that a
    // stream's consecutive pages reach the file in one call.
    std::vector<PagePtr>* m_batch = nullptr;

    RegistryPtr m_registry;
    ULONGLONG m_firstPage;
    PagePtr m_cur; // current page, null before the first operation
    DWORD m_inPage = 0; // position within the current page
    ULONGLONG m_position = 0; // absolute position in the stream
    bool m_modified = false; // set by every write
    bool m_destroyed = false;
    LONG m_readers = 0;
    LONG m_exclusive = 0;
};

class CPageStreamView final : public CRefCounted<Implements<IPageStream, IID_IPageStream>> {
public:
    // Takes a reference on file; the view starts at the beginning of the stream.
    CPageStreamView(CPagedFile* file, bool readOnly);

    STDMETHODIMP Read(void* buffer, DWORD count, DWORD* read) override;
    STDMETHODIMP Write(const void* buffer, DWORD count, DWORD* written) override;
    STDMETHODIMP Seek(LONG offset, DWORD origin, DWORD* newPosition) override;
    STDMETHODIMP Commit() override;

private:
    ~CPageStreamView();
    template <class Op> HRESULT Run(Op&& op);

    ComPtr<CPagedFile> m_file;
    bool m_readOnly;
    CPagedFile::State m_state;
};

struct IElementRegistry {
protected:
    ~IElementRegistry() = default;
};

// The registry's invariants, checked (AssertRegistryState) where a chain object is made,
// released, destroyed or forgotten:
//
//   one object per chain   m_files maps a chain's first page to the one paged file of that
//                          chain; every user of the chain (element, view, record, value)
//                          holds that object, so there is one position and one set of counts
//                          per chain. A page just allocated has no registered chain.
//   links                  a registered paged file names the key as its first page, belongs
//                          to this registry and has not been destroyed (Destroy forgets it);
//                          records, record elements and cursors belong to the registry of the
//                          table they were made for.
//   open counts            every engine release of a reader or an exclusive hold matches
//                          an AddReaderCount or LockExclusiveCount (RemoveReader and
//                          UnlockExclusive through the interface come from outside and are
//                          clamped at 0 instead). A record's list of new chains and a value
//                          naming one of them hold it each.
class CElementRegistry final : public IElementRegistry,
                               public std::enable_shared_from_this<CElementRegistry> {
public:
    CElementRegistry(std::shared_ptr<CStgFileFactory> factory, CPageManager& pages);
    ~CElementRegistry();

    std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock(m_mutex); }
    std::recursive_mutex& Mutex() { return m_mutex; }
    CPageManager& Pages() { return m_pages; }
    DWORD PageSize() const { return m_pages.PageSize(); }
    bool ReadOnly() const { return m_pages.IsReadOnly(); }

    // Chains by first page (every failure throws).
    ComPtr<CPagedFile> Open(ULONGLONG firstPage);
    ComPtr<CPagedFile> OpenShared(ULONGLONG firstPage, bool writerGate);
    ComPtr<CPagedFile> OpenExclusive(ULONGLONG firstPage);
    ComPtr<CPagedFile> OpenExclusiveByPage(ULONGLONG firstPage);
    ComPtr<CPagedFile> CreateElement(DWORD count); // a new chain of count pages, exclusive
    void CloseAndDestroy(CPagedFile& file);
    // The released side of OpenShared / OpenExclusive.
    void ReleaseShared(ComPtr<CPagedFile>& file);
    void ReleaseExclusive(ComPtr<CPagedFile>& file);
    ULONGLONG NewElementId(); // throws when the counter cannot be stored

    void Forget(CPagedFile* file); // the paged file goes or its chain was freed
    // A registered paged file's chain now starts at page to: it is found by that page from
    // here on. False, nothing changed, when another paged file is registered there.
    bool Restart(CPagedFile* file, ULONGLONG to);

    // Every change to a chain counts up its version, so that what was read from a chain
    // (a bucket's entries) can be kept while the chain stays the same.
    void Touch(ULONGLONG firstPage) { ++m_versions[firstPage]; }
    ULONGLONG Version(ULONGLONG firstPage) const
    {
        auto it = m_versions.find(firstPage);
        return it == m_versions.end() ? 0 : it->second;
    }
    struct BucketEntries {
        ULONGLONG version = ~0ull;
        std::vector<ChildEntryRecord> entries; // in bucket order
    };
    // The entries last read from the bucket chain at firstPage (the caller checks the version).
    BucketEntries& BucketCache(ULONGLONG firstPage) { return m_buckets[firstPage]; }
    size_t RegisteredCount() const { return m_files.size(); }
    bool IsRegistered(ULONGLONG firstPage) const { return m_files.count(firstPage) != 0; }
#if GLIMMORA_ASSERTIONS
    // The invariants above over every registered chain. Only used inside GLIMMORA_ASSERT.
    bool AssertRegistryState() const;
#endif

private:
    std::recursive_mutex m_mutex;
    std::shared_ptr<CStgFileFactory> m_factory;
    CPageManager& m_pages; // owned by the factory
    std::map<ULONGLONG, CPagedFile*> m_files; // not held: a paged file leaves when it goes
    std::unordered_map<ULONGLONG, ULONGLONG> m_versions; // chain first page -> changes
    std::unordered_map<ULONGLONG, BucketEntries> m_buckets;
};

// Converts an object that came through an interface into our paged file (null when it is
// not one of this file's).
CPagedFile* AsPagedFile(IUnknown* object, const CElementRegistry* registry);
