// storage/internal/page_manager.h
//
// Pages of one storage file: page buffers with their 24-byte trailers, the page manager that
// reads and writes whole pages through the file object at (number - 1) x P, keeps up to 500
// recently used pages, and the allocation bitmap that hands out and takes back page numbers.
// Knows nothing about elements; paged_file.h turns chains of pages into byte streams.
//
// Trailer (last 24 bytes of each page):   P-24 u64 previous | P-16 u64 next
//                                         P-8  u32 used     | P-4  u32 flags (bit 0 allocated)
//
// Every page a chain names comes from outside: LoadPage refuses 0 and numbers beyond the
// container (PageLimit), and walks along next links stop after PageLimit hops.
#pragma once

#include "storage/internal/stg_file.h"

#include "platform/win32/kernel/kernel.h"

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#define KDSTG_TRAILER_SIZE 24u
#define KDSTG_PAGE_CACHE_LIMIT 500u

class CPageManager;

class CPageBuffer {
public:
    CPageBuffer(ULONGLONG number, DWORD pageSize); // own buffer, zero-filled
    // A read-only page of a run of pages read at once, kept alive by the run.
    CPageBuffer(ULONGLONG number, DWORD pageSize, std::shared_ptr<BYTE[]> run, BYTE* at);
    ~CPageBuffer();
    CPageBuffer(const CPageBuffer&) = delete;
    CPageBuffer& operator=(const CPageBuffer&) = delete;

    ULONGLONG Number() const { return m_number; }
    DWORD PageSize() const { return m_size; }
    DWORD Capacity() const { return m_size - KDSTG_TRAILER_SIZE; }
    const BYTE* Data() const { return m_data; }
    BYTE* MutableData(); // marks dirty; refused for read-only pages
    bool IsMapped() const { return m_own == nullptr; } // a read-only page of a mapped file

    ULONGLONG Previous() const;
    ULONGLONG Next() const;
    DWORD Used() const; // never above Capacity(), whatever the file says
    DWORD Flags() const;
    void SetPrevious(ULONGLONG number);
    void SetNext(ULONGLONG number);
    void SetUsed(DWORD used);
    // Allocated pages start empty (used 0); freed ones keep their links.
    void SetAllocated(bool allocated);
    // Copies n bytes at pos of the data area (pos + n <= Capacity()) and raises used to the
    // end of them.
    void WriteData(DWORD pos, const void* data, DWORD n);
    void Reset(); // zero the whole page (a page number handed out again)

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty);

private:
    friend class CPageManager;

    ULONGLONG ReadU64(DWORD at) const;
    DWORD ReadU32(DWORD at) const;
    void WriteU64(DWORD at, ULONGLONG v);
    void WriteU32(DWORD at, DWORD v);

    ULONGLONG m_number;
    DWORD m_size;
    std::unique_ptr<BYTE[]> m_own; // null for read-only pages
    std::shared_ptr<BYTE[]> m_run; // the run a read-only page lies in
    BYTE* m_data;
    bool m_dirty = false; // changed since last written
    // The manager of a writable file that shares this page through its cache: told when the
    // page turns dirty or clean, so that it knows whether memory is ahead of the file. Null
    // for read-only pages and once the manager has closed.
    CPageManager* m_owner = nullptr;
};
using PagePtr = std::shared_ptr<CPageBuffer>;

class CAllocationBitmap {
public:
    explicit CAllocationBitmap(CPageManager& manager)
        : m_manager(manager)
    {
    }

    // A new bitmap of count pages from firstPage on, with page 1 and its own pages in use.
    void Init(DWORD pageSize, ULONGLONG firstPage, DWORD count);
    void Load(DWORD pageSize, ULONGLONG firstPage);
    // Writes every word into its bitmap page and writes the pages.
    void Flush();
    void Release();

    bool MarkUsed(ULONGLONG page); // grows once when the page lies beyond the described range
    bool Free(ULONGLONG page);
    ULONGLONG Allocate(DWORD count); // first page of count consecutive pages, 0 when none
    void WriteBack(ULONGLONG page, DWORD count);
    void WriteDirty(); // the bitmap pages changed since they were last written

    // Within one engine step (a stream write of many pages, a chain freed) each changed
    // word goes to the file once, when the step ends, instead of once per page; neighbouring
    // words of one bitmap page go in one write.
    class Deferral {
    public:
        explicit Deferral(CAllocationBitmap& bitmap)
            : m_bitmap(bitmap)
        {
            ++m_bitmap.m_deferDepth;
        }
        ~Deferral(); // on an error: writes what it can, quietly
        void Finish(); // throws when a word cannot be written
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;

    private:
        CAllocationBitmap& m_bitmap;
        bool m_finished = false;
    };

    ULONGLONG Described() const { return static_cast<ULONGLONG>(m_words.size()) * 32; }
    bool IsUsed(ULONGLONG page) const;
    DWORD Hint() const { return m_hint; }
    size_t PageCount() const { return m_pages.size(); }
    ULONGLONG FirstPage() const { return m_pages.empty() ? 0 : m_pages.front()->Number(); }

private:
    ULONGLONG Search(DWORD count);
    bool Grow();
    void WriteWord(size_t w) { WriteWords(w, 1); }
    void WriteWords(size_t w, size_t n); // n consecutive words of one bitmap page

    CPageManager& m_manager;
    std::vector<PagePtr> m_pages; // the bitmap chain in order
    std::vector<DWORD> m_words; // (P - 24) / 4 words per bitmap page
    DWORD m_wordsPerPage = 0;
    DWORD m_hint = 0; // word at which the last successful search ended
    int m_deferDepth = 0;
    std::vector<size_t> m_deferred; // words changed while deferring, not yet written
};

// The pager's states. Every change reaches the file when it is made (there is no journal), so
// the states say whether memory is ahead of the file and whether a write is under way:
//
//                   OpenExisting(GENERIC_READ)
//        CLOSED -------------------------------------> READER
//          |  ^                                          |
//          |  +------------------ Close -----------------+
//          |  (and from every writer state but WRITING)
//          v  OpenForCreate, OpenExisting(read-write)
//     WRITER_CLEAN <------------------------> WRITER_DIRTY
//            \                                  /
//             +-----------> WRITING <----------+
//                            |   ^
//                            v   |
//                            ERROR
//
// Transitions, and the function that makes each:
//   CLOSED -> READER, WRITER_CLEAN         Opened (from OpenExisting, OpenForCreate)
//   every state but WRITING -> CLOSED      Close, CloseAndDelete
//   WRITER_CLEAN -> WRITER_DIRTY           PageDirtied (a page of ours turns dirty)
//   WRITER_DIRTY, ERROR -> WRITER_CLEAN    PageCleaned (the last dirty page written or dropped)
//   WRITER_*, ERROR -> WRITING             WriteScope (WritePage, WritePages, WritePagePart)
//   WRITING -> WRITER_CLEAN, WRITER_DIRTY  ~WriteScope: written, by whether pages are dirty
//   WRITING -> ERROR                       ~WriteScope: the write failed, or it succeeded while
//                                          pages are dirty since an earlier failure
//
// CLOSED        no file; no page cached or alive under this manager; nothing dirty.
// READER        a read-only file; pages are handed out uncached and are never dirty or written.
// WRITER_CLEAN  a read-write file whose every page in memory is what the file holds.
// WRITER_DIRTY  some page in memory (a new chain page, a page changed for a write still to
//               come) differs from the file; the page's user writes it.
// WRITING       one call to the file is under way; pages are neither loaded nor made meanwhile.
// ERROR         a write failed since memory and file last agreed: the file may lack a change
//               that memory holds. Callers that undo a change in memory (PatchInMemory) or
//               retry keep working; the state clears once no page is dirty any more.
//
// In every writer state the cache and its index agree, hold at most KDSTG_PAGE_CACHE_LIMIT
// pages, and every page alive under the manager is in m_live with m_owner set; m_dirtyPages
// counts the dirty ones among them.
enum class PagerState { Closed, Reader, WriterClean, WriterDirty, Writing, Error };

class CPageManager {
public:
    CPageManager()
        : m_bitmap(*this)
    {
    }
    ~CPageManager() { Close(); }
    CPageManager(const CPageManager&) = delete;
    CPageManager& operator=(const CPageManager&) = delete;

    PagerState State() const { return m_state; }

    // --- Open and close ---
    HRESULT OpenForCreate(const char* path, DWORD* detail);
    HRESULT OpenExisting(const char* path, DWORD access, DWORD baseOffset, DWORD* detail);
    HRESULT ReadFileHeader(BYTE header[16], BYTE block[92], DWORD* detail);
    void Close();
    void CloseAndDelete();
    bool IsWritable() const;
    bool IsReadOnly() const { return m_readOnly; }
    HRESULT FlushFile(DWORD* detail);
    void SetPageSize(DWORD pageSize) { m_pageSize = pageSize; }
    DWORD PageSize() const { return m_pageSize; }
    CAllocationBitmap& Bitmap() { return m_bitmap; }

    // --- Pages (every failure throws StgError) ---
    PagePtr LoadPage(ULONGLONG number);
    // A zero-filled allocated page (used 0, flags 1) for a number just handed out; kept in
    // the cache, written by its user.
    PagePtr NewPage(ULONGLONG number);
    void WritePage(CPageBuffer& page);
    void WritePageIfDirty(CPageBuffer& page);
    // Writes the pages that are still dirty, in the order given; runs of consecutive page
    // numbers go to the file in one write.
    void WritePages(const std::vector<PagePtr>& pages);
    // Writes n bytes of a page that lie at pos of the page (a part of a page).
    void WritePagePart(CPageBuffer& page, DWORD pos, DWORD n);
    PagePtr NextPage(const CPageBuffer& page); // null at the end of the chain
    // Mapped files only: up to count consecutive pages from number on, read in one call
    // (fewer where the container ends; throws where LoadPage would).
    bool ReadsRuns() const;
    std::vector<PagePtr> LoadRun(ULONGLONG number, DWORD count);

    // --- Allocation ---
    ULONGLONG AllocatePages(DWORD count); // 0 when none can be had
    PagePtr AllocateChain(DWORD count); // linked in order; throws when none
    // One page number for a page its caller lays out and writes itself with WriteFreshRun,
    // without a page object; 0 when none can be had.
    ULONGLONG AllocateUncached();
    // Writes count whole pages laid out by the caller from page first on, in one call. A
    // page object still alive for one of them takes the same bytes, so that no older copy
    // can later be written over them.
    void WriteFreshRun(ULONGLONG first, const BYTE* data, DWORD count);
    void FreeChain(ULONGLONG firstPage);

    // The highest page number a chain may name: the pages of the container, and in a file
    // open for writing also those allocated since.
    ULONGLONG PageLimit() const;

    // --- Cache (tests look at it) ---
    size_t CachedCount() const { return m_lru.size(); }
    bool IsCached(ULONGLONG number) const { return m_index.count(number) != 0; }

private:
    friend class CPageBuffer;
    void Cache(const PagePtr& page);
    PagePtr FindLive(ULONGLONG number);
    // Transitions (see the diagram above).
    void Opened(); // CLOSED -> READER or WRITER_CLEAN
    void PageDirtied(); // a page of ours turned dirty
    void PageCleaned(); // a page of ours was written, or went while dirty
    void WriteWhole(CPageBuffer& page); // one page to the file, inside a write
    class WriteScope; // WRITING for the length of one call to the file
    void DropPages(); // the cache, the live pages and the bitmap's pages let go
#if GLIMMORA_ASSERTIONS
    // The conditions of the current state; thorough also counts the dirty pages alive.
    // Only used inside GLIMMORA_ASSERT.
    bool AssertPagerState(bool thorough = false) const;
#endif

    std::unique_ptr<IStgFile> m_file;
    DWORD m_pageSize = 0;
    bool m_readOnly = false;
    CAllocationBitmap m_bitmap;
    ULONGLONG m_highestAllocated = 0;
    // Most recently used first; the cache holds one reference to each page in it.
    std::list<PagePtr> m_lru;
    std::unordered_map<ULONGLONG, std::list<PagePtr>::iterator> m_index;
    // Every page object alive in a writable file, cached or not, so that all users of a page
    // share one buffer.
    std::unordered_map<ULONGLONG, std::weak_ptr<CPageBuffer>> m_live;
    PagerState m_state = PagerState::Closed;
    PagerState m_beforeWrite = PagerState::Closed; // where WRITING returns on success
    ULONGLONG m_dirtyPages = 0; // dirty pages with m_owner == this
};
