// tests/storage/engine/mends_test.cpp
//
// The engine's own consistency rules: a failed first save of a record leaves no entry that
// names a free page; elements without buckets are refused; a connection's inner path that
// names no storage fails; reader counts never go below 0; and a change that fails half way
// (every write call made to fail in turn) leaves either the old or the new content.
#include "tests/storage/engine/engine_fixture.h"

#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace glimmora::test;
using namespace glimmora::test::storage;
using glimmora::os::Call;
using glimmora::os::ScopedFailure;

namespace {

// The tables that tests build themselves use these fields; MakeSampleFile brings its own. A record
// need not set both: the retry test fills only F_NUM.
const FieldDefinition kFields[] = {
    { "F_NAME", STGFT_LONGTEXT, 0, 0, 0, 1 },
    { "F_NUM", STGFT_INT32, 0, 0, 0, 0 },
};

// Reports a failed open with EXPECT, not ASSERT, because ASSERT can only be used in functions that
// return void. The test therefore runs on, and a caller that would dereference the result has to
// check it first.
ComPtr<IDbTableSource> OpenTable(IStgElement* root, const char* name)
{
    ComPtr<IDbTableSource> table;
    EXPECT_EQ(root->OpenTable(name, table.GetAddressOf()), S_OK);
    return table;
}

// Every live entry of every bucket of the table names a page that the bitmap marks used,
// and every record the cursor walks opens.
void ExpectConsistent(const std::string& path, const char* tableName, int* records)
{
    // The first half checks the bytes on disk without the engine, so callers release their own
    // root before coming here. A fatal assertion returns early and leaves *records unwritten.
    const RawFile raw = RawFile::Load(path);
    const ChildEntry table = FindRootChild(raw, tableName);
    ASSERT_EQ(table.kind, STGKIND_TABLE);
    const RawHeader header = ReadHeader(raw, table.firstPage, true);
    int live = 0;
    for (uint64_t bucket : header.bucketPages) {
        for (const ChildEntry& e : BucketEntries(raw, bucket)) {
            // Deleted entries and entries of kind 0 hold no live record, so their page may rightly
            // be free and they must not add to the count.
            if (e.deleted || e.kind == 0)
                continue;
            ++live;
            EXPECT_TRUE(raw.MarkedUsed(e.firstPage))
                << "record " << e.id << " names free page " << e.firstPage;
            // Bit 0 of the page's own flags has to agree with the bitmap; a page marked in only
            // one of the two places fails here.
            EXPECT_EQ(raw.Flags(e.firstPage) & 1u, 1u) << "record " << e.id;
        }
    }
    ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ);
    ASSERT_TRUE(root);
    ComPtr<IDbTableSource> source = OpenTable(root.Get(), tableName);
    ASSERT_TRUE(source);
    ComPtr<IDbTable> cursor;
    ASSERT_EQ(source->OpenCursor(cursor.GetAddressOf()), S_OK);
    // Ties the two views together: the engine's record count must equal the live entries found in
    // the raw buckets, so an entry that only one side sees is caught.
    DWORD count = 0;
    cursor->GetRecordCount(&count);
    EXPECT_EQ(static_cast<int>(count), live);
    *records = live;
}

} // namespace

TEST(StorageMends, AFailedFirstSaveLeavesNoEntryOnAFreePage)
{
    // Each write call of the save fails in turn; the table must stay consistent each time.
    bool completed = false;
    // Fails write call 1, then 2, and so on, until a save finishes without reaching the failing
    // call. If a save makes 5 write calls, rounds 1 to 5 fail and round 6 completes. The 200 only
    // bounds the loop.
    for (unsigned nth = 1; nth < 200 && !completed; ++nth) {
        SCOPED_TRACE("write call " + std::to_string(nth) + " fails");
        const std::string path = HomePath("first" + std::to_string(nth) + ".kds");
        HRESULT saved = E_FAIL;
        {
            ComPtr<IStgElement> root = MakeFile(path);
            ASSERT_TRUE(root);
            ComPtr<IDbTableSource> table;
            ULONGLONG id = 0;
            DWORD detail = 0;
            // The 1 is the number of buckets, not of fields; the test that passes 0 here expects a
            // refusal.
            ASSERT_EQ(root->CreateTable("T", 1, kFields, table.GetAddressOf(), &id, &detail), S_OK);
            ComPtr<IDbRecord> record;
            ASSERT_EQ(table->CreateRecord(record.GetAddressOf()), S_OK);
            const TypedValue name = Text(u"a name long enough to matter");
            const TypedValue num = Int32(7);
            record->SetValue("F_NAME", &name);
            record->SetValue("F_NUM", &num);
            // Created right before Save so that the writes of MakeFile and CreateTable are not
            // counted. Being declared last, it is destroyed first, so the record, table and root
            // are released with writes working again.
            ScopedFailure failure(Call::PWrite, nth, ENOSPC);
            saved = record->Save();
            completed = failure.Failures() == 0;
            if (completed)
                EXPECT_EQ(saved, S_OK);
            else
                EXPECT_TRUE(FAILED(saved));
        }
        // Stays -1 if ExpectConsistent stops early, which matches neither of the expected counts,
        // 0 and 1.
        int records = -1;
        ExpectConsistent(path, "T", &records);
        EXPECT_EQ(records, SUCCEEDED(saved) ? 1 : 0);
    }
    // Shows that the loop ended because a save got through, not because it ran into its bound;
    // otherwise some write calls would have gone untested.
    EXPECT_TRUE(completed);
}

TEST(StorageMends, ARetriedSaveAfterAFailureStoresTheRecordOnce)
{
    const std::string path = HomePath("retry.kds");
    {
        ComPtr<IStgElement> root = MakeFile(path);
        ComPtr<IDbTableSource> table;
        ULONGLONG id = 0;
        DWORD detail = 0;
        ASSERT_EQ(root->CreateTable("T", 1, kFields, table.GetAddressOf(), &id, &detail), S_OK);
        ComPtr<IDbRecord> record;
        ASSERT_EQ(table->CreateRecord(record.GetAddressOf()), S_OK);
        const TypedValue num = Int32(42);
        record->SetValue("F_NUM", &num);
        {
            // Three write calls succeed and the fourth fails, so the save breaks off with part of
            // its work already in the file. The inner scope ends the failure before the retry.
            ScopedFailure failure(Call::PWrite, 4, ENOSPC);
            EXPECT_TRUE(FAILED(record->Save()));
        }
        // Uses the same record object, so whatever state the failed save left in it must still
        // allow a full save.
        EXPECT_EQ(record->Save(), S_OK);
    }
    int records = -1;
    ExpectConsistent(path, "T", &records);
    // Zero would mean the retry stored nothing, two that the first attempt left an entry behind.
    EXPECT_EQ(records, 1);
}

TEST(StorageMends, ElementsWithoutBucketsAreRefused)
{
    const std::string path = HomePath("buckets.kds");
    ComPtr<IStgElement> root = MakeFile(path);
    ASSERT_TRUE(root);
    const std::string before = ReadFileBytes(path);
    // Marker values that are never dereferenced: a refused call must leave its output pointers
    // untouched. They are raw pointers because a ComPtr would try to release address 1 when it
    // goes out of scope.
    IStgElement* storage = reinterpret_cast<IStgElement*>(0x1);
    IDbTableSource* table = reinterpret_cast<IDbTableSource*>(0x1);
    ULONGLONG id = 0;
    DWORD detail = 0;
    EXPECT_EQ(root->CreateStorage("s", 0, &storage, &id, &detail), E_INVALIDARG);
    EXPECT_EQ(root->CreateTable("t", 0, kFields, &table, &id, &detail), E_INVALIDARG);
    EXPECT_EQ(storage, reinterpret_cast<IStgElement*>(0x1));
    EXPECT_EQ(table, reinterpret_cast<IDbTableSource*>(0x1));
    // Nothing was allocated, no id was used and no entry added.
    EXPECT_EQ(ReadFileBytes(path), before);
    // On an empty root BeginEnum still returns S_OK; the kind STGKIND_NONE is what says there is
    // no entry.
    StgEnumEntry entry {};
    ASSERT_EQ(root->BeginEnum(&entry), S_OK);
    EXPECT_EQ(entry.kind, STGKIND_NONE);
    root->EndEnum(&entry);
}

TEST(StorageMends, AnInnerPathThatNamesNoStorageFails)
{
    const std::string path = HomePath("inner.kds");
    MakeSampleFile(path);
    struct Case {
        const char* inner;
        bool opens;
        bool seesTableT; // T lives in the root only
    };
    // Null and the empty string both mean the root. A path fails as a whole if any part of it
    // does: "S" opens, but "S\missing" and "S\" with nothing after the separator do not.
    const Case cases[] = {
        { nullptr, true, true }, { "", true, true }, { "S", true, false },
        { "s", true, false }, // names compare without regard to case
        { "missing", false, false }, { "S\\missing", false, false }, { "S\\", false, false },
        { "st", false, false }, // a stream is not a storage
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner ? c.inner : "(null)");
        IUnknown* connection = reinterpret_cast<IUnknown*>(0x1);
        const DWORD detail
            = kdStgOpenDBConnection(path.c_str(), c.inner, GENERIC_READ, 0, &connection);
        // A refusal returns a nonzero detail and leaves the marker in place. The continue matters,
        // as the code below would otherwise wrap address 1 in a ComPtr.
        if (!c.opens) {
            EXPECT_NE(detail, 0u);
            EXPECT_EQ(connection, reinterpret_cast<IUnknown*>(0x1));
            continue;
        }
        ASSERT_EQ(detail, 0u);
        auto hold = ComPtr<IUnknown>::Adopt(connection);
        ComPtr<IDbConnection> db;
        ASSERT_EQ(connection->QueryInterface(
                      IID_IDbConnection, reinterpret_cast<void**>(db.GetAddressOf())),
            S_OK);
        ComPtr<IDbTableSource> table;
        // Used as a probe for which storage was opened: a connection to "S" succeeds, yet it must
        // not find T, which would show that the path had been ignored.
        const HRESULT hr = db->OpenTable("T", table.GetAddressOf());
        EXPECT_EQ(SUCCEEDED(hr) && table, c.seesTableT);
    }
}

TEST(StorageMends, ReaderCountsNeverGoBelowZero)
{
    const std::string path = HomePath("readers.kds");
    MakeSampleFile(path);
    ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ);
    ASSERT_TRUE(root);
    ComPtr<IStgStream> stream;
    ASSERT_EQ(root->OpenStream("st", stream.GetAddressOf()), S_OK);
    ULONGLONG dataPage = 0;
    {
        ComPtr<IPageStream> a, b;
        ASSERT_EQ(stream->OpenStream(a.GetAddressOf(), 1), S_OK);
        ASSERT_EQ(stream->OpenStream(b.GetAddressOf(), 1), S_OK);
        EXPECT_EQ(ReadView(a.Get()), ReadView(b.Get()));
        // Noted while the views are open; it is the key by which the registry finds the same chain
        // below. Leaving this scope releases both views, so their two readers must be gone by the
        // first count.
        dataPage = static_cast<CTransactedElement*>(stream.Get())->DataPage();
    }
    auto lock = Lock(root.Get());
    ComPtr<CPagedFile> chain = Impl(root.Get())->Directory().Registry()->Open(dataPage);
    EXPECT_EQ(chain->Readers(), 0);
    IPagedFile* paged = chain.Get();
    EXPECT_EQ(paged->RemoveReader(), S_OK); // a release that no reader matches
    EXPECT_EQ(chain->Readers(), 0);
    // The count must now read 1. Had the unmatched release been stored as -1 and merely shown as
    // 0, adding a reader would give 0.
    paged->AddReader();
    EXPECT_EQ(chain->Readers(), 1);
    paged->RemoveReader();
    EXPECT_EQ(chain->Readers(), 0);
}

TEST(StorageMends, AChangeThatFailsHalfWayKeepsTheOldOrTheNewContent)
{
    // Rows: the change made, and the two contents the file may hold afterwards.
    struct Change {
        // An empty before means that the old content is read from the untouched sample file
        // instead of being written out here.
        const char* what;
        std::function<HRESULT(IStgElement*)> apply;
        std::function<std::string(IStgElement*)> read;
        std::string before, after;
    };
    // Reads the record a fresh cursor stands on. Errors come back as text such as "no table",
    // which equals neither "100" nor "555", so a damaged file fails the comparison instead of
    // crashing the test.
    const auto readNum = [](IStgElement* root) -> std::string {
        ComPtr<IDbTableSource> table = OpenTable(root, "T");
        ComPtr<IDbTable> cursor;
        if (!table || FAILED(table->OpenCursor(cursor.GetAddressOf())))
            return "no table";
        TypedValue v {};
        if (FAILED(cursor->GetValue("F_NUM", &v)))
            return "no value";
        return std::to_string(v.i32);
    };
    const Change changes[] = {
        { "a record updated through a cursor",
            [](IStgElement* root) {
                ComPtr<IDbTableSource> table = OpenTable(root, "T");
                ComPtr<IDbTable> cursor;
                table->OpenCursor(cursor.GetAddressOf());
                const TypedValue num = Int32(555);
                cursor->SetValue("F_NUM", &num);
                return cursor->Update();
            },
            readNum, "100", "555" },
        { "a stream rewritten",
            [](IStgElement* root) {
                ComPtr<IStgStream> stream;
                root->OpenStream("st", stream.GetAddressOf());
                ComPtr<IPageStream> view;
                // The view opened with 0 is the one written through; the reader count test passes
                // 1 for views it only reads.
                HRESULT hr = stream->OpenStream(view.GetAddressOf(), 0);
                if (FAILED(hr))
                    return hr;
                const std::string text(6000, 'n');
                DWORD written = 0;
                // Commit is reached only if the whole write reported success. After a failed write
                // the stream is released uncommitted, and the old content should still be
                // readable.
                hr = view->Write(text.data(), static_cast<DWORD>(text.size()), &written);
                return FAILED(hr) ? hr : stream->Commit();
            },
            [](IStgElement* root) {
                // An exception here would end the test at the first bad round; the word returned
                // instead matches neither content and is reported with the trace of the failing
                // write call.
                try {
                    return ReadStream(root, "st").substr(0, 6000);
                } catch (...) {
                    return std::string("unreadable");
                }
            },
            "", std::string(6000, 'n') },
    };
    const std::string sample = HomePath("sample.kds");
    MakeSampleFile(sample);
    const std::string sampleBytes = ReadFileBytes(sample);
    for (const Change& c : changes) {
        std::string before = c.before;
        if (before.empty()) {
            ComPtr<IStgElement> root = OpenStgFile(sample, GENERIC_READ);
            before = c.read(root.Get());
        }
        bool completed = false;
        for (unsigned nth = 1; nth < 300 && !completed; ++nth) {
            SCOPED_TRACE(std::string(c.what) + ", write call " + std::to_string(nth) + " fails");
            const std::string path = HomePath("change.kds");
            // Every round starts from the same bytes, so damage from one failed write cannot carry
            // over into the next.
            WriteFileBytes(path, sampleBytes);
            HRESULT hr = E_FAIL;
            {
                ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ | GENERIC_WRITE);
                ASSERT_TRUE(root);
                // Set after the file is open and lifted before root is released, so only the
                // writes made by the change itself are counted and failed.
                ScopedFailure failure(Call::PWrite, nth, EIO);
                hr = c.apply(root.Get());
                completed = failure.Failures() == 0;
            }
            // Opened anew so that the content comes from the file, not from pages the writing
            // instance held in memory.
            ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ);
            ASSERT_TRUE(root);
            const std::string now = c.read(root.Get());
            // A change that reports success must show the new content, even if a write failed on
            // the way. One that reports failure may show either, since the write that failed can
            // come after the one that made the change take effect.
            if (SUCCEEDED(hr))
                EXPECT_EQ(now, c.after);
            else
                EXPECT_TRUE(now == before || now == c.after) << now.substr(0, 40);
            EXPECT_EQ(WalkFile(path, GENERIC_READ).hr, S_OK);
        }
        EXPECT_TRUE(completed) << c.what;
    }
}

TEST(StorageMends, AReplacedStreamValueFreesItsOldChainOnceTheRecordIsSaved)
{
    const std::string path = HomePath("replace.kds");
    MakeSampleFile(path);
    // The first record's stream value.
    const auto streamPages = [&](const std::string& p) {
        ComPtr<IStgElement> root = OpenStgFile(p, GENERIC_READ);
        ComPtr<IDbTableSource> table = OpenTable(root.Get(), "T");
        ComPtr<IDbTable> cursor;
        table->OpenCursor(cursor.GetAddressOf());
        TypedValue v {};
        EXPECT_EQ(cursor->GetValue("F_STREAM", &v), S_OK);
        auto view = ComPtr<IPageStream>::Adopt(static_cast<IPageStream*>(v.stream));
        return ReadView(view.Get());
    };
    const std::string old = streamPages(path);
    ASSERT_EQ(old, std::string(300, 'a'));
    RawFile before = RawFile::Load(path);
    // Page numbers start at 1, hence the inclusive upper bound; each used page adds 1 to the sum.
    const size_t usedBefore = [&] {
        size_t n = 0;
        for (uint64_t p = 1; p <= before.PageCount(); ++p)
            n += before.MarkedUsed(p);
        return n;
    }();
    {
        ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ | GENERIC_WRITE);
        ComPtr<IDbTableSource> table = OpenTable(root.Get(), "T");
        ComPtr<IDbTable> cursor;
        table->OpenCursor(cursor.GetAddressOf());
        // Declared ahead of the value that points into it, so the buffer outlives both SetValue
        // and Update.
        const std::string payload(9000, 'z'); // three pages where the old value had one
        TypedValue bytes {};
        bytes.type = STGVT_BYTES;
        // For STGVT_BYTES the length travels in aux, beside the data pointer.
        bytes.aux = static_cast<DWORD>(payload.size());
        bytes.data = reinterpret_cast<BYTE*>(const_cast<char*>(payload.data()));
        ASSERT_EQ(cursor->SetValue("F_STREAM", &bytes), S_OK);
        ASSERT_EQ(cursor->Update(), S_OK);
    }
    EXPECT_EQ(streamPages(path), std::string(9000, 'z'));
    RawFile after = RawFile::Load(path);
    size_t usedAfter = 0;
    for (uint64_t p = 1; p <= after.PageCount(); ++p)
        usedAfter += after.MarkedUsed(p);
    // Three new value pages and a new record chain in use; the old value page and the old
    // record chain are free again.
    EXPECT_EQ(usedAfter, usedBefore + 3 + 1 - 1 - 1);
    EXPECT_EQ(WalkFile(path, GENERIC_READ).hr, S_OK);
}

TEST(StorageMends, PageSizesThatCouldNotBeOpenedAgainAreRefused)
{
    struct Case {
        DWORD pageSize;
        DWORD detail;
    };
    // 123 and 124 pin the lower limit exactly. At the upper end 65536 is accepted and 16777217
    // refused, so the cases leave open where between them the limit lies.
    const Case cases[] = { { 123, KDSTG_DETAIL_PAGE_SIZE }, { 124, 0 }, { 65536, 0 },
        { (16u << 20) + 1, KDSTG_DETAIL_PAGE_SIZE }, { 0xFFFFFFFFu, KDSTG_DETAIL_PAGE_SIZE } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pageSize);
        // A file name for each size keeps the existence check below from finding a file that
        // another case created.
        const std::string path = HomePath("size" + std::to_string(c.pageSize) + ".kds");
        ComPtr<IStgElement> root;
        EXPECT_EQ(kdStgCreateFile(path.c_str(), c.pageSize, root.GetAddressOf()), c.detail);
        root.Reset(); // closed before the file is looked at
        // A refused size must not leave a file behind, so the file exists exactly when the detail
        // is 0.
        EXPECT_EQ(GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES, c.detail == 0);
        if (c.detail == 0) {
            EXPECT_EQ(WalkFile(path, GENERIC_READ).hr, S_OK);
        }
    }
}
