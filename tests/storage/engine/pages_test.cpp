// tests/storage/engine/pages_test.cpp
//
// The page layer: bitmap addressing and allocation, bitmap growth, the page cache, chains
// walked, truncated and freed, and the pager's states as a file is used.
#include "tests/storage/engine/engine_fixture.h"

#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

using namespace glimmora::test;
using namespace glimmora::test::storage;
using glimmora::os::Call;
using glimmora::os::ScopedFailure;

namespace {

// Runs body with the page manager of a new file (page size P) under the file lock; the file
// is closed when body returns.
template <class Body> void WithNewFile(const std::string& path, DWORD pageSize, Body&& body)
{
    ComPtr<IStgElement> root = MakeFile(path, pageSize);
    ASSERT_TRUE(root);
    auto lock = Lock(root.Get());
    body(Pages(root.Get()));
}

} // namespace

TEST(StoragePages, BitmapBitsOfPages32And33)
{
    // Pages 1 to 7 are in use in a new file, so single allocations hand out 8, 9, ...
    const std::string path = HomePath("bits.kds");
    WithNewFile(path, 4096, [](CPageManager& pages) {
        for (ULONGLONG expect = 8; expect <= 31; ++expect)
            ASSERT_EQ(pages.AllocatePages(1), expect);
        EXPECT_EQ(pages.AllocatePages(1), 32u);
        EXPECT_EQ(pages.Bitmap().Hint(), 0u);
        EXPECT_EQ(pages.AllocatePages(1), 33u);
        EXPECT_EQ(pages.Bitmap().Hint(), 1u);
        // Their users write allocated pages; here nobody does but us.
        for (ULONGLONG p = 8; p <= 33; ++p)
            pages.WritePage(*pages.LoadPage(p));
        for (ULONGLONG p : { 8, 9 })
            pages.FreeChain(p);
    });
    struct Case {
        ULONGLONG page;
        bool used;
    };
    const Case cases[] = { { 7, true }, { 8, false }, { 9, false }, { 10, true }, { 31, true },
        { 32, true }, { 33, true }, { 34, false } };
    RawFile raw = RawFile::Load(path);
    const size_t word0 = raw.PagePos(2), word1 = word0 + 4;
    EXPECT_EQ(raw.U32(word0), 0xFFFFFE7Fu); // page 8 is bit 7; page 32 is bit 31 of word 0
    EXPECT_EQ(raw.U32(word1), 0x00000001u); // page 33 is bit 0 of word 1
    for (const Case& c : cases)
        EXPECT_EQ(raw.MarkedUsed(c.page), c.used) << "page " << c.page;
    // Freed pages keep their links, lose used and flag bit 0.
    EXPECT_EQ(raw.Flags(8), 0u);
    EXPECT_EQ(raw.Flags(10), 1u);

    // Freeing page 32 clears bit 31 of word 0 in the file at once.
    {
        ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ | GENERIC_WRITE);
        ASSERT_TRUE(root);
        auto lock = Lock(root.Get());
        Pages(root.Get()).FreeChain(32);
    }
    EXPECT_EQ(RawFile::Load(path).U32(word0), 0x7FFFFE7Fu);
}

TEST(StoragePages, RunsOfPagesAndTheSearchHint)
{
    const std::string path = HomePath("runs.kds");
    WithNewFile(path, 4096, [](CPageManager& pages) {
        // Pages 8 to 30 taken, 34 taken: the first run of three clear bits is 31, 32, 33,
        // from bit 30 of word 0 to bit 0 of word 1.
        ASSERT_EQ(pages.AllocatePages(23), 8u);
        ASSERT_TRUE(pages.Bitmap().MarkUsed(34));
        EXPECT_EQ(pages.AllocatePages(3), 31u);
        EXPECT_EQ(pages.Bitmap().Hint(), 1u); // the run ended in word 1
        // A page freed behind the hint is not handed out again until the file is reopened.
        pages.FreeChain(8);
        EXPECT_EQ(pages.AllocatePages(1), 35u);
    });
    ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(root);
    auto lock = Lock(root.Get());
    EXPECT_EQ(Pages(root.Get()).AllocatePages(1), 8u);
}

TEST(StoragePages, AFullBitmapGrowsByThePageAfterItsRange)
{
    // 124-byte pages: 25 words per bitmap page, four pages describe 3200 pages.
    const std::string path = HomePath("grow.kds");
    WithNewFile(path, 124, [](CPageManager& pages) {
        CAllocationBitmap& bitmap = pages.Bitmap();
        ASSERT_EQ(bitmap.Described(), 3200u);
        for (ULONGLONG p = 8; p <= 3200; ++p)
            ASSERT_TRUE(bitmap.MarkUsed(p));
        EXPECT_EQ(pages.AllocatePages(1), 3202u);
        EXPECT_EQ(bitmap.Described(), 4000u);
        EXPECT_EQ(bitmap.PageCount(), 5u);
        EXPECT_TRUE(bitmap.IsUsed(3201));
    });
    const RawFile raw = RawFile::Load(path);
    EXPECT_EQ(raw.Next(5), 3201u);
    EXPECT_EQ(raw.Previous(3201), 5u);
    EXPECT_EQ(raw.Flags(3201), 1u);
    EXPECT_TRUE(raw.MarkedUsed(3201));
    EXPECT_TRUE(raw.MarkedUsed(3202));
    EXPECT_FALSE(raw.MarkedUsed(3203));
    // Marking a page beyond even the grown range fails.
    ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(root);
    auto lock = Lock(root.Get());
    EXPECT_EQ(Pages(root.Get()).Bitmap().Described(), 4000u);
    EXPECT_FALSE(Pages(root.Get()).Bitmap().MarkUsed(4801));
    EXPECT_FALSE(Pages(root.Get()).Bitmap().Free(4801));
}

TEST(StoragePages, TheCacheKeepsTheMostRecentlyUsed500Pages)
{
    const std::string path = HomePath("cache.kds");
    WithNewFile(path, 124, [](CPageManager& pages) {
        const ULONGLONG first = pages.AllocatePages(600);
        ASSERT_EQ(first, 8u);
        for (ULONGLONG p = first; p < first + 600; ++p)
            pages.WritePage(*pages.LoadPage(p));
        ASSERT_EQ(pages.CachedCount(), KDSTG_PAGE_CACHE_LIMIT);
        // The 500 most recent: pages 108 to 607.
        EXPECT_FALSE(pages.IsCached(107));
        EXPECT_TRUE(pages.IsCached(108));
        pages.LoadPage(108); // used again: now the most recent
        pages.LoadPage(7); // long evicted: a 501st distinct page enters
        EXPECT_TRUE(pages.IsCached(108));
        EXPECT_FALSE(pages.IsCached(109));
        // Two loads of one page share one buffer.
        PagePtr a = pages.LoadPage(300), b = pages.LoadPage(300);
        EXPECT_EQ(a.get(), b.get());
    });
}

TEST(StoragePages, PageNumbersOutsideTheContainerAreRefused)
{
    const std::string path = HomePath("limits.kds");
    WithNewFile(path, 4096, [](CPageManager&) {});
    for (DWORD access : { GENERIC_READ, GENERIC_READ | GENERIC_WRITE }) {
        ComPtr<IStgElement> root = OpenStgFile(path, access);
        ASSERT_TRUE(root);
        auto lock = Lock(root.Get());
        CPageManager& pages = Pages(root.Get());
        EXPECT_EQ(pages.PageLimit(), 7u);
        for (ULONGLONG n : { 0ull, 8ull, 1ull << 40 }) {
            EXPECT_THROW(pages.LoadPage(n), StgError) << n << " access " << access;
        }
        EXPECT_NO_THROW(pages.LoadPage(7));
    }
}

TEST(StoragePages, ChainsAreTruncatedAtTheCommitAndTheRestFreed)
{
    const std::string path = HomePath("truncate.kds");
    ULONGLONG first = 0;
    WithNewFile(path, 124, [&](CPageManager& pages) { (void)pages; });
    {
        ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ | GENERIC_WRITE);
        auto lock = Lock(root.Get());
        RegistryPtr registry = Impl(root.Get())->Directory().Registry();
        ComPtr<CPagedFile> chain = registry->CreateElement(1);
        first = chain->FirstPage();
        const std::string bytes(250, 'x'); // three pages of 100 bytes
        ASSERT_EQ(chain->WriteBytes(bytes.data(), 250), 250u);
        EXPECT_EQ(chain->SeekTo(0, STREAM_SEEK_END), 250u);
        EXPECT_EQ(chain->SeekTo(-60, STREAM_SEEK_END), 190u);
        EXPECT_EQ(chain->SeekTo(-500, STREAM_SEEK_CUR), 0u); // clamps at the start
        EXPECT_EQ(chain->SeekTo(70, STREAM_SEEK_SET), 70u);
        chain->CommitHere();
        EXPECT_EQ(chain->Size(), 70u);
    }
    const RawFile raw = RawFile::Load(path);
    EXPECT_EQ(raw.Used(first), 70u);
    EXPECT_EQ(raw.Next(first), 0u);
    EXPECT_TRUE(raw.MarkedUsed(first));
    EXPECT_FALSE(raw.MarkedUsed(first + 1));
    EXPECT_FALSE(raw.MarkedUsed(first + 2));
    EXPECT_EQ(raw.Flags(first + 1), 0u);
    EXPECT_EQ(raw.Used(first + 2), 0u);
}

TEST(StoragePages, ChainsThatRunInACircleEndInFailure)
{
    const std::string path = HomePath("circle.kds");
    ULONGLONG first = 0;
    {
        ComPtr<IStgElement> root = MakeFile(path, 124);
        auto lock = Lock(root.Get());
        RegistryPtr registry = Impl(root.Get())->Directory().Registry();
        ComPtr<CPagedFile> chain = registry->CreateElement(1);
        first = chain->FirstPage();
        const std::string bytes(250, 'y');
        chain->WriteBytes(bytes.data(), 250);
        chain->CommitHere();
    }
    RawFile raw = RawFile::Load(path);
    raw.SetNext(first + 2, first); // the last page leads back to the first
    raw.Save(path);
    struct Case {
        const char* what;
        DWORD access;
    };
    for (const Case& c : { Case { "read-only", GENERIC_READ },
             Case { "read-write", GENERIC_READ | GENERIC_WRITE } }) {
        SCOPED_TRACE(c.what);
        ComPtr<IStgElement> root = OpenStgFile(path, c.access);
        ASSERT_TRUE(root);
        auto lock = Lock(root.Get());
        RegistryPtr registry = Impl(root.Get())->Directory().Registry();
        ComPtr<CPagedFile> chain = registry->Open(first);
        EXPECT_THROW(chain->Size(), StgError);
        EXPECT_THROW(chain->SeekTo(0, STREAM_SEEK_END), StgError);
        std::string sink(1 << 20, '\0');
        EXPECT_THROW(chain->SeekTo(0, STREAM_SEEK_SET);
                     chain->ReadBytes(sink.data(), 1 << 20), StgError);
        IPageStream* stream = chain.Get();
        DWORD got = 0;
        stream->Seek(0, STREAM_SEEK_SET, nullptr);
        HRESULT hr = S_OK;
        for (int i = 0; i < 1000 && SUCCEEDED(hr); ++i)
            hr = stream->Read(sink.data(), 4096, &got);
        EXPECT_EQ(hr, E_FAIL);
        if (c.access != GENERIC_READ) {
            EXPECT_THROW(Pages(root.Get()).FreeChain(first), StgError);
        }
    }
}

TEST(StoragePages, ThePagerStatesFollowTheFile)
{
    const std::string path = HomePath("states.kds");
    MakeSampleFile(path);
    {
        ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ);
        ASSERT_TRUE(root);
        EXPECT_EQ(Pages(root.Get()).State(), PagerState::Reader);
    }
    ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(root);
    auto lock = Lock(root.Get());
    CPageManager& pages = Pages(root.Get());
    // Page 1 is rebuilt in memory on opening and written on closing: until then it is the
    // one page memory holds ahead of the file.
    EXPECT_EQ(pages.State(), PagerState::WriterDirty);
    pages.WritePage(*pages.LoadPage(1));
    EXPECT_EQ(pages.State(), PagerState::WriterClean);

    // A change in memory makes the pager dirty until the page is written.
    PagePtr page = pages.LoadPage(KDSTG_ROOT_PAGE);
    const BYTE same = page->Data()[0];
    page->MutableData()[0] = same;
    EXPECT_EQ(pages.State(), PagerState::WriterDirty);
    pages.WritePage(*page);
    EXPECT_EQ(pages.State(), PagerState::WriterClean);

    // A write that fails leaves memory ahead of the file until the page is written after all.
    page->MutableData()[0] = same;
    {
        ScopedFailure failure(Call::PWrite, 1, EIO);
        EXPECT_THROW(pages.WritePage(*page), StgError);
        EXPECT_EQ(failure.Failures(), 1u);
    }
    EXPECT_EQ(pages.State(), PagerState::Error);
    EXPECT_TRUE(page->IsDirty());
    pages.WritePage(*page);
    EXPECT_EQ(pages.State(), PagerState::WriterClean);

    // A dirty page dropped by its last user takes its change with it: nothing is dirty after.
    page->MutableData()[0] = same;
    EXPECT_EQ(pages.State(), PagerState::WriterDirty);
    pages.WritePage(*page);
    page.reset();
    EXPECT_EQ(pages.State(), PagerState::WriterClean);
}

TEST(StoragePages, AStreamWrittenInOneCallMakesTheFileOfOneWrittenPageByPage)
{
    // Small pages: the bitmap grows inside the writes, so a bitmap page comes between the
    // chain's pages; a chain freed first leaves cached pages that the new chain reuses.
    constexpr DWORD kPageSize = 124;
    constexpr DWORD kCapacity = kPageSize - 24;
    std::string bytes(kCapacity * 2500 + 37, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 7));
    ULONGLONG first = 0;
    auto make = [&](const std::string& path, DWORD piece) {
        ComPtr<IStgElement> root = MakeFile(path, kPageSize);
        auto lock = Lock(root.Get());
        RegistryPtr registry = Impl(root.Get())->Directory().Registry();
        {
            ComPtr<CPagedFile> freed = registry->CreateElement(1);
            freed->WriteBytes(bytes.data(), kCapacity * 30);
            registry->CloseAndDestroy(*freed);
        }
        ComPtr<CPagedFile> chain = registry->CreateElement(1);
        first = chain->FirstPage();
        const DWORD head = 7; // the first page is part-filled by a write of its own
        ASSERT_EQ(chain->WriteBytes(bytes.data(), head), head);
        for (size_t at = head; at < bytes.size();) {
            const DWORD n = static_cast<DWORD>(std::min<size_t>(piece, bytes.size() - at));
            ASSERT_EQ(chain->WriteBytes(bytes.data() + at, n), n);
            at += n;
        }
        chain->CommitHere();
        chain->WriteCurrent();
        EXPECT_EQ(chain->Size(), bytes.size());
        chain->SeekTo(0, STREAM_SEEK_SET);
        std::string back(bytes.size(), '\0');
        EXPECT_EQ(chain->ReadBytes(back.data(), static_cast<DWORD>(back.size())), back.size());
        EXPECT_TRUE(back == bytes);
    };
    const std::string whole = HomePath("whole.kds"), paged = HomePath("paged.kds");
    make(whole, static_cast<DWORD>(bytes.size()));
    make(paged, kCapacity);
    const RawFile a = RawFile::Load(whole), b = RawFile::Load(paged);
    ASSERT_EQ(a.bytes.size(), b.bytes.size());
    EXPECT_TRUE(a.bytes == b.bytes) << "the files differ";
    EXPECT_EQ(WalkFile(whole, GENERIC_READ).hr, S_OK);
    // Every page of the chain is marked in the bitmap as the file holds it.
    size_t pages = 0;
    for (uint64_t page = first; page != 0 && pages <= bytes.size(); page = a.Next(page), ++pages)
        ASSERT_TRUE(a.MarkedUsed(page)) << page;
    EXPECT_EQ(pages, (bytes.size() + kCapacity - 1) / kCapacity);
}

TEST(StoragePages, AWholePageRunThatCannotBeWrittenLeavesAFileThatReads)
{
    // Three thousand small pages go out in several runs (and around a bitmap page): whichever
    // write fails, the write throws, the chain is let go, and the file still reads whole.
    const std::string bytes(100 * 3000, 'z');
    for (unsigned nth : { 1u, 2u, 4u }) {
        SCOPED_TRACE(nth);
        const std::string path = HomePath("fails" + std::to_string(nth) + ".kds");
        {
            ComPtr<IStgElement> root = MakeFile(path, 124);
            auto lock = Lock(root.Get());
            RegistryPtr registry = Impl(root.Get())->Directory().Registry();
            ComPtr<CPagedFile> chain = registry->CreateElement(1);
            {
                ScopedFailure failure(Call::PWrite, nth, ENOSPC);
                EXPECT_THROW(
                    chain->WriteBytes(bytes.data(), static_cast<DWORD>(bytes.size())), StgError);
                EXPECT_EQ(failure.Failures(), 1u);
            }
            EXPECT_NO_THROW(registry->CloseAndDestroy(*chain));
        }
        EXPECT_EQ(WalkFile(path, GENERIC_READ).hr, S_OK);
        EXPECT_EQ(WalkFile(path, GENERIC_READ | GENERIC_WRITE).hr, S_OK);
    }
}

// A chain's first page handed from one paged file to another: LoadFirstPage gives the page
// object, SetFirstPage makes another paged file start its chain there (its position back at
// the start, the registry finding it by that page), as long as no other paged file stands
// for that chain.
TEST(StoragePages, AChainsFirstPageIsHandedToAnotherPagedFile)
{
    const std::string path = HomePath("first.kds");
    ComPtr<IStgElement> root = MakeFile(path, 124);
    ASSERT_TRUE(root);
    auto lock = Lock(root.Get());
    RegistryPtr registry = Impl(root.Get())->Directory().Registry();
    ComPtr<CPagedFile> a = registry->CreateElement(1);
    const ULONGLONG first = a->FirstPage();
    const std::string bytes(250, 'a'); // three pages of 100 bytes
    ASSERT_EQ(a->WriteBytes(bytes.data(), 250), 250u);
    a->CommitHere();
    ComPtr<CPagedFile> b = registry->CreateElement(1);
    ASSERT_EQ(b->WriteBytes("bee", 3), 3u);
    b->CommitHere();

    ComPtr<IStgPage> page;
    ASSERT_EQ(a->LoadFirstPage(page.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetNumber(), first);
    // The chain has its paged file: another one does not take it over.
    EXPECT_EQ(b->SetFirstPage(page.Get()), E_FAIL);
    EXPECT_EQ(registry->Open(first).Get(), a.Get());
    a.Reset();
    const ULONGLONG before = b->FirstPage();
    EXPECT_EQ(b->SetFirstPage(page.Get()), S_OK);
    EXPECT_EQ(b->GetFirstPageNumber(), first);
    EXPECT_EQ(registry->Open(first).Get(), b.Get());
    EXPECT_FALSE(registry->IsRegistered(before));
    std::string read(300, '\0');
    EXPECT_EQ(b->ReadBytes(read.data(), 300), 250u);
    EXPECT_EQ(read.substr(0, 250), bytes);
    // Its own page again, and nothing else.
    ComPtr<IStgPage> own;
    ASSERT_EQ(b->LoadFirstPage(own.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(b->SetFirstPage(own.Get()), S_OK);
    EXPECT_EQ(b->SetFirstPage(nullptr), E_POINTER);
    EXPECT_EQ(b->LoadFirstPage(nullptr), E_POINTER);
    // A destroyed chain has no first page to give.
    b->Destroy();
    EXPECT_EQ(b->LoadFirstPage(own.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_FALSE(own);
}
