// tests/storage/api/streams_test.cpp
//
// Stream elements through IStgStream and IPageStream: how written bytes fill pages, seeks,
// truncating commits, rewrites shorter and longer (a new chain, the old one freed), rewrites
// abandoned without a commit, views with their own positions, the never-opened stream, and
// destroying a stream.
#include "tests/storage/api/api_helpers.h"
#include "tests/storage/api/raw_file.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using namespace glimmora::test;

namespace {

// The data chain's first page of the root's stream with that id.
uint64_t DataPage(const std::string& path, ULONGLONG id)
{
    // The file is loaded afresh on each call, so the answer is what the library has written so
    // far, even while the tests still hold the file open.
    RawStorageFile raw = RawStorageFile::Load(path);
    for (const auto& e : raw.ReadChildren(raw.ReadStorageHeader(raw.RootPage()))) {
        if (e.id == id && e.deleted == 0 && e.kind == STGKIND_STREAM)
            return raw.ReadStreamDataPage(e.firstPage);
    }
    // A stream without a data chain also gives 0, so the recorded failure is what tells an unknown
    // id from a stream that was never opened.
    ADD_FAILURE() << "no stream " << id;
    return 0;
}

// Collects the fill count of each page in chain order, so a test can compare a whole chain with
// one list.
std::vector<uint32_t> UsedFields(const RawStorageFile& raw, uint64_t first)
{
    std::vector<uint32_t> used;
    for (uint64_t n : raw.ChainPages(first))
        used.push_back(raw.Trailer(n).used);
    return used;
}

// Checks the page split in the file first, then seeks and reads over the same data, where the page
// boundary at 4072 must not show.
TEST(StorageStreams, BytesFillEveryPageButTheLast)
{
    const std::string path = HomePath("fill.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    const std::string data = RandomBytes(5000, 11);
    const ULONGLONG id = NewStream(root.Get(), "s", data);
    const uint64_t first = DataPage(path, id);
    RawStorageFile raw = RawStorageFile::Load(path);
    // A 4096-byte page keeps 24 bytes for its trailer, which leaves 4072 for data: 5000 bytes fill
    // the first page and leave 5000 - 4072 = 928 for the second.
    EXPECT_EQ(UsedFields(raw, first), (std::vector<uint32_t> { 4072, 928 }));
    EXPECT_EQ(raw.ReadChain(first), data);
    const auto pages = raw.ChainPages(first);
    // Pages also link backwards; 0 marks the start of the chain.
    EXPECT_EQ(raw.Trailer(pages[0]).previous, 0u);
    EXPECT_EQ(raw.Trailer(pages[1]).previous, pages[0]);

    ComPtr<IStgStream> s = OpenStreamByName(root.Get(), "s");
    ComPtr<IPageStream> view;
    ASSERT_EQ(s->OpenStream(view.ReleaseAndGetAddressOf(), TRUE), S_OK);
    struct SeekCase {
        LONG offset;
        DWORD origin;
        DWORD position;
    };
    // The cases share one view and depend on their order, because origin 1 counts from where the
    // case before stopped: 100 + 4000 = 4100, then 4100 - 4050 = 50, then 50 - 100 is held at 0.
    // Origin 0 counts from the start and 2 from the end.
    const SeekCase seeks[] = {
        { 0, 2, 5000 }, { -10, 2, 4990 }, { 100, 0, 100 },
        { 4000, 1, 4100 }, // across the page boundary
        { -4050, 1, 50 }, { -100, 1, 0 }, // stops at the start
    };
    for (const auto& c : seeks) {
        // Preset to a value that no case expects, so a Seek that leaves the position unwritten
        // fails.
        DWORD position = 0xFFFFFFFF;
        EXPECT_EQ(view->Seek(c.offset, c.origin, &position), S_OK);
        EXPECT_EQ(position, c.position) << c.offset << " from " << c.origin;
    }
    char buf[8];
    DWORD read = 0;
    // 4068 is four bytes before the end of the first page's data, so the eight bytes come half
    // from each page.
    view->Seek(4068, 0, nullptr);
    ASSERT_EQ(view->Read(buf, 8, &read), S_OK);
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(std::string(buf, 8), data.substr(4068, 8));
    // From 4997 only three of the eight bytes exist. The next read gives S_OK with 0 bytes, so a
    // caller must find the end by the count and not by the result code.
    view->Seek(-3, 2, nullptr);
    ASSERT_EQ(view->Read(buf, 8, &read), S_OK);
    EXPECT_EQ(read, 3u); // a short read at the end is no failure
    ASSERT_EQ(view->Read(buf, 8, &read), S_OK);
    EXPECT_EQ(read, 0u);
    // A read-only view takes no writes.
    DWORD written = 1;
    EXPECT_EQ(view->Write("x", 1, &written), E_FAIL);
    EXPECT_EQ(view->Commit(), E_FAIL);
}

// Each case gets a file of its own, so the pages freed and taken in one cannot affect the checks
// of another.
TEST(StorageStreams, RewritesGoToANewChainAndFreeTheOldOne)
{
    struct RewriteCase {
        const char* what;
        size_t before, after;
    };
    // In pages of 4072 data bytes, 9000 bytes need three, 30000 need eight, and 4072 fill exactly
    // one without starting a second.
    const RewriteCase cases[] = {
        { "shorter", 100, 10 },
        { "longer", 10, 9000 },
        { "many pages to one", 30000, 4072 },
        { "to one byte", 5000, 1 },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = HomePath("rewrite" + std::to_string(n++) + ".kds");
        ComPtr<IStgElement> root = CreateStorageFile(path);
        ASSERT_TRUE(root);
        const ULONGLONG id = NewStream(root.Get(), "s", RandomBytes(c.before, 1));
        const uint64_t oldFirst = DataPage(path, id);
        // The page list has to be taken before the rewrite; afterwards the header names the new
        // chain and the old one can no longer be found from it.
        const auto oldPages = RawStorageFile::Load(path).ChainPages(oldFirst);

        ComPtr<IStgStream> s = OpenStreamByName(root.Get(), "s");
        ASSERT_TRUE(s);
        const std::string data = RandomBytes(c.after, 2);
        RewriteStream(s.Get(), data);
        EXPECT_EQ(ReadStream(s.Get()), data);

        // Loaded while the stream and the root are still open: the rewrite must be in the file by
        // now, not only after closing.
        RawStorageFile raw = RawStorageFile::Load(path);
        const uint64_t newFirst = DataPage(path, id);
        EXPECT_NE(newFirst, oldFirst);
        EXPECT_EQ(raw.ReadChain(newFirst), data);
        // A freed page shows in two places, its bit in the bitmap and the lowest flag bit in its
        // own trailer, and both must be cleared.
        for (uint64_t page : oldPages) {
            EXPECT_FALSE(raw.IsMarkedUsed(page)) << "old page " << page;
            EXPECT_EQ(raw.Trailer(page).flags & 1, 0u) << "old page " << page;
        }
        const auto newPages = raw.ChainPages(newFirst);
        // Rounds up to whole pages: (9000 + 4071) / 4072 = 3, and (4072 + 4071) / 4072 = 1. The
        // lower bound of 1 stands for an empty stream, which would still have one page.
        EXPECT_EQ(newPages.size(), std::max<size_t>(1, (c.after + 4071) / 4072));
        for (uint64_t page : newPages)
            EXPECT_TRUE(raw.IsMarkedUsed(page));
        s.Reset();
        root.Reset();

        // Read back after reopening.
        root = OpenStorageFile(path, kReadOnly);
        ASSERT_TRUE(root);
        ComPtr<IStgStream> again = OpenStreamByName(root.Get(), "s");
        ASSERT_TRUE(again);
        EXPECT_EQ(ReadStream(again.Get()), data);
        ExpectSound(path);
    }
}

// The rewrite writes its replacement but leaves out the commit; the old chain must stay the
// stream's data, both in the open file and after reopening.
TEST(StorageStreams, ARewriteWithoutCommitKeepsTheOldData)
{
    const std::string path = HomePath("revert.kds");
    const std::string original = RandomBytes(6000, 5);
    {
        ComPtr<IStgElement> root = CreateStorageFile(path);
        ASSERT_TRUE(root);
        const ULONGLONG id = NewStream(root.Get(), "s", original);
        const uint64_t first = DataPage(path, id);
        ComPtr<IStgStream> s = OpenStreamByName(root.Get(), "s");
        RewriteStream(s.Get(), "replacement that is never committed", false);
        // The stream object goes before the checks, so they also cover what happens when an
        // uncommitted rewrite is released.
        s.Reset();
        EXPECT_EQ(DataPage(path, id), first);
        ComPtr<IStgStream> again = OpenStreamByName(root.Get(), "s");
        EXPECT_EQ(ReadStream(again.Get()), original);
    }
    ComPtr<IStgElement> root = OpenStorageFile(path, kReadOnly);
    ASSERT_TRUE(root);
    ComPtr<IStgStream> s = OpenStreamByName(root.Get(), "s");
    ASSERT_TRUE(s);
    EXPECT_EQ(ReadStream(s.Get()), original);
}

// A commit at position 100 after writing 5000 bytes cuts the stream to 100 bytes and gives back
// the page that is no longer needed.
TEST(StorageStreams, CommitEndsTheStreamAtThePosition)
{
    const std::string path = HomePath("truncate.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ComPtr<IStgStream> s;
    ULONGLONG id = 0;
    ASSERT_EQ(root->CreateStream("s", s.ReleaseAndGetAddressOf(), &id, nullptr), S_OK);
    const std::string data = RandomBytes(5000, 9);
    uint64_t usedBeforeCommit = 0;
    {
        ComPtr<IPageStream> view;
        ASSERT_EQ(s->OpenStream(view.ReleaseAndGetAddressOf(), FALSE), S_OK);
        DWORD written = 0;
        ASSERT_EQ(view->Write(data.data(), 5000, &written), S_OK);
        // Counted between the write and the commit, while both pages of the 5000 bytes are still
        // taken; the last check compares with this number.
        usedBeforeCommit = RawStorageFile::Load(path).CountMarkedUsed();
        DWORD position = 0;
        ASSERT_EQ(view->Seek(100, 0, &position), S_OK);
        EXPECT_EQ(position, 100u);
        // The view is committed first, at its position, and then the stream, while the view still
        // exists.
        EXPECT_EQ(view->Commit(), S_OK);
        ASSERT_EQ(s->Commit(), S_OK);
    }
    RawStorageFile raw = RawStorageFile::Load(path);
    const uint64_t first = DataPage(path, id);
    EXPECT_EQ(UsedFields(raw, first), (std::vector<uint32_t> { 100 }));
    EXPECT_EQ(ReadStream(s.Get()), data.substr(0, 100));
    // The second page went back to the bitmap.
    EXPECT_EQ(raw.CountMarkedUsed(), usedBeforeCommit - 1);
}

TEST(StorageStreams, ViewsKeepTheirOwnPositions)
{
    const std::string path = HomePath("views.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    const std::string data = RandomBytes(10000, 4);
    NewStream(root.Get(), "s", data);
    ComPtr<IStgStream> s = OpenStreamByName(root.Get(), "s");
    ComPtr<IPageStream> a, b;
    ASSERT_EQ(s->OpenStream(a.ReleaseAndGetAddressOf(), TRUE), S_OK);
    ASSERT_EQ(s->OpenStream(b.ReleaseAndGetAddressOf(), TRUE), S_OK);
    char x[10], y[10];
    DWORD read = 0;
    ASSERT_EQ(a->Read(x, 10, &read), S_OK);
    ASSERT_EQ(b->Read(y, 10, &read), S_OK);
    EXPECT_EQ(std::string(x, 10), data.substr(0, 10));
    EXPECT_EQ(std::string(y, 10), data.substr(0, 10));
    // Moves only the first view, and onto the second page, since 5000 lies beyond 4072. The other
    // view must still go on at byte 10.
    a->Seek(5000, 0, nullptr);
    ASSERT_EQ(b->Read(y, 10, &read), S_OK);
    EXPECT_EQ(std::string(y, 10), data.substr(10, 10));
    ASSERT_EQ(a->Read(x, 10, &read), S_OK);
    EXPECT_EQ(std::string(x, 10), data.substr(5000, 10));

    // The same stream opened twice by name: its own objects, the same data.
    ComPtr<IStgStream> s2 = OpenStreamByName(root.Get(), "S");
    // The stream was created as "s" and is opened as "S": element names match without regard to
    // case, unlike the field names of a table.
    EXPECT_EQ(ReadStream(s2.Get()), data);
}

TEST(StorageStreams, ANeverOpenedStream)
{
    const std::string path = HomePath("never.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ComPtr<IStgStream> s;
    ULONGLONG id = 0;
    DWORD detail = 1;
    ASSERT_EQ(root->CreateStream("never", s.ReleaseAndGetAddressOf(), &id, &detail), S_OK);
    EXPECT_EQ(detail, 0u);
    // CreateStream writes only the header; a first page of 0 there means that no data page has
    // been taken.
    EXPECT_EQ(DataPage(path, id), 0u); // no data chain yet
    {
        ComPtr<IPageStream> view;
        ASSERT_EQ(s->OpenStream(view.ReleaseAndGetAddressOf(), TRUE), S_OK);
        ASSERT_TRUE(view);
        // The first opening makes an empty chain and a writable view, whatever was asked.
        DWORD read = 1;
        char c;
        // An empty chain reads as a plain end of data, S_OK with 0 bytes, and is not an error.
        ASSERT_EQ(view->Read(&c, 1, &read), S_OK);
        EXPECT_EQ(read, 0u);
        DWORD written = 0;
        EXPECT_EQ(view->Write("abc", 3, &written), S_OK);
        EXPECT_EQ(written, 3u);
        // The chain is recorded in the header, but a commit after a read-only opening fails.
        EXPECT_EQ(s->Commit(), E_FAIL);
    }
    // Although the commit failed, the header now names the chain's first page. The bitmap must
    // agree, or the file would not pass the soundness check below.
    const uint64_t first = DataPage(path, id);
    EXPECT_NE(first, 0u);
    EXPECT_TRUE(RawStorageFile::Load(path).IsMarkedUsed(first));
    s.Reset();
    root.Reset();
    ExpectSound(path);
}

TEST(StorageStreams, AStreamBeyondTheBitmapGrowsIt)
{
    // With 100-byte data areas the four bitmap pages describe 4 x 100 x 8 = 3,200 pages; a
    // stream of 350,000 bytes needs 3,500 of them.
    const std::string path = HomePath("grow.kds");
    // The page size of 124 less the 24-byte trailer gives the 100-byte data areas, so 350,000
    // bytes take 3,500 data pages.
    const std::string data = RandomBytes(350000, 6);
    {
        ComPtr<IStgElement> root = CreateStorageFile(path, 124);
        ASSERT_TRUE(root);
        NewStream(root.Get(), "big", data);
    }
    RawStorageFile raw = RawStorageFile::Load(path);
    const auto bitmap = raw.ChainPages(raw.BitmapPage());
    // One more bitmap page is enough: 5 x 100 x 8 = 4,000 pages described. The new page is itself
    // page 3201, so its own bit is the first one it holds.
    ASSERT_EQ(bitmap.size(), 5u);
    EXPECT_EQ(bitmap[4], 3201u); // the first page beyond the described range
    EXPECT_TRUE(raw.IsMarkedUsed(3201));
    EXPECT_EQ(raw.DescribedPages(), 4000u);
    std::vector<std::string> problems;
    raw.ReachablePages(problems);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(problems.empty()) << problems.front();

    ComPtr<IStgElement> root = OpenStorageFile(path, kReadOnly);
    ASSERT_TRUE(root);
    ComPtr<IStgStream> s = OpenStreamByName(root.Get(), "big");
    ASSERT_TRUE(s);
    EXPECT_EQ(ReadStream(s.Get()), data);
}

TEST(StorageStreams, DestroyingAStreamFreesItsData)
{
    const std::string path = HomePath("destroy.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    const ULONGLONG keep = NewStream(root.Get(), "keep", RandomBytes(100, 1));
    const ULONGLONG doomed = NewStream(root.Get(), "doomed", RandomBytes(9000, 2));
    // Noted before the stream is destroyed, since its header is the only way to its pages: 9000
    // bytes make three.
    const auto pages = RawStorageFile::Load(path).ChainPages(DataPage(path, doomed));
    ASSERT_EQ(pages.size(), 3u);
    DWORD detail = 1;
    ASSERT_EQ(root->DestroyElement(doomed, &detail), S_OK);
    EXPECT_EQ(detail, 0u);
    RawStorageFile raw = RawStorageFile::Load(path);
    for (uint64_t page : pages)
        EXPECT_FALSE(raw.IsMarkedUsed(page)) << page;
    // Stays null through both refused openings, by name and by id, which shows that a failed open
    // hands out no object.
    IStgStream* out = nullptr;
    EXPECT_EQ(root->OpenStream("doomed", &out), E_FAIL);
    EXPECT_EQ(root->OpenStreamById(doomed, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    const std::vector<std::pair<ULONGLONG, DWORD>> expected = { { keep, STGKIND_STREAM } };
    EXPECT_EQ(Children(root.Get()), expected);
}

} // namespace
