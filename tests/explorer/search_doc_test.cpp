// tests/explorer/search_doc_test.cpp
//
// The search document and its worker: folders by name pattern and subfolder, albums by text,
// date and category, the notices the frame receives in their order, a stop that ends the
// worker at once in a search over 100,000 items, taking results in, and saving them as an
// album; keyword searches through the album's keyword index against reading every item.
#include "explorer/search_doc.h"

#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "album/keyword_item_index.h"
#include "core/frame/master_frame.h"
#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "core/start_entry.h"
#include "platform/win32/kernel/byte_order.h"
#include "platform/win32/user/user.h"
#include "tests/core/master_test_support.h"
#include "tests/support/old_keyword_items.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using glimmora::test::HomePath;
using glimmora::test::PumpUntil;
using glimmora::test::WriteFileBytes;

namespace {

constexpr DWORD kGuardMs = 120000; // only against a hang

// Stands in for the image type lookup: jpg and png are known in any letter case, everything else
// is refused. The name given back is the extension as it was spelled, so "PNG" stays "PNG". The
// fixture installs it for each test and removes it afterwards.
BOOL KnownImageTypes(LPCTSTR extension, CString& name)
{
    const CString ext = extension;
    if (ext.CompareNoCase("jpg") != 0 && ext.CompareNoCase("png") != 0)
        return FALSE;
    name = ext;
    return TRUE;
}

// A window that records the search notices it receives.
struct Notice {
    WPARAM code;
    LPARAM value;
};
// Guards g_notices. RecorderProc takes it for each notice, so it must not be held while messages
// are being dispatched on the same thread.
std::mutex g_noticesLock;
std::vector<Notice> g_notices;

// Keeps the code and value of each search notice in order of arrival. Posted notices get here only
// when the thread that made the window handles its messages, which is why the tests pump before
// they look.
LRESULT CALLBACK RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CORVA_SEARCH_ACTION) {
        std::lock_guard<std::mutex> lock(g_noticesLock);
        g_notices.push_back({ wParam, lParam });
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND MakeRecorder()
{
    WNDCLASS wc {};
    wc.lpfnWndProc = RecorderProc;
    wc.lpszClassName = "SearchNoticeRecorder";
    // The result is not looked at: the class may still be registered from an earlier test in the
    // process, and the window is then made from that one.
    RegisterClass(&wc);
    std::lock_guard<std::mutex> lock(g_noticesLock);
    // The list is shared by all tests, so it is emptied before the new window can receive
    // anything.
    g_notices.clear();
    return CreateWindowEx(0, "SearchNoticeRecorder", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
        nullptr, nullptr, nullptr);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Makes the folders on the way, as "sub/deep/f.png" needs.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileBytes(path, bytes);
}

// Dispatches what is queued now and returns without waiting for more.
void Pump()
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

std::vector<Notice> Notices()
{
    // Has to come before the lock. Dispatching runs RecorderProc on this thread, which takes the
    // same mutex, and std::mutex cannot be locked twice by one thread.
    Pump();
    std::lock_guard<std::mutex> lock(g_noticesLock);
    // A copy, so callers can go through it or filter it while further notices arrive.
    return g_notices;
}

// Whether a notice of the code has come.
bool Noticed(DWORD code)
{
    const std::vector<Notice> seen = Notices();
    return std::any_of(
        seen.begin(), seen.end(), [code](const Notice& n) { return n.code == code; });
}

// Turns Unix seconds into a FILETIME, which counts steps of 100 nanoseconds from 1601; the
// constant added is the distance from 1601 to 1970. For 1262304000 the sum is 129067776000000000,
// split into its low and high 32 bits.
FILETIME FileTimeOf(time_t t)
{
    const ULONGLONG ticks = static_cast<ULONGLONG>(t) * 10000000ULL + 116444736000000000ULL;
    return FILETIME { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
}

// The master window on the test's thread: album storages are borrowed from it, so a worker
// that opens one is answered while the test pumps. Saving results opens the new album in a
// window of its own thread: when the test ends, what it opened is closed and the master waits
// for those threads before it goes, so that the next test in the process can make its own.
class MasterHere : public glimmora::test::MasterOnTestThread {
public:
    // Handles messages until done holds, for at most kGuardMs. Waiting has to go through here when
    // a worker needs the master window, since the master answers only while this thread handles
    // messages.
    bool Pump(const std::function<bool()>& done) { return PumpUntil(done, kGuardMs); }
};

// The queues an album search shares with its window, made and let go by the test.
struct Queues {
    // 0 lets the search run; the tests set it to 1 to stop it.
    std::atomic<DWORD> cancel { 0 };
    CStringArray paths;
    // Holds a reference to each result, given back in the destructor.
    CPtrArray results;
    CRITICAL_SECTION pathsLock;
    CRITICAL_SECTION resultsLock;
    Queues()
    {
        InitializeCriticalSection(&pathsLock);
        InitializeCriticalSection(&resultsLock);
    }
    // The search has to be over by now: SearchShared holds plain pointers into this object, so a
    // worker still running would use deleted locks and arrays. Results that are wanted longer have
    // to be copied out before.
    ~Queues()
    {
        ReleaseItems(results);
        DeleteCriticalSection(&pathsLock);
        DeleteCriticalSection(&resultsLock);
    }
    // Pointers to the members and no copies, so the object must outlive each search it is lent to.
    SearchShared Shared(HWND frame)
    {
        return SearchShared { frame, &cancel, &paths, &results, &pathsLock, &resultsLock };
    }
};

// The paths as a set, so two results with one path count as one. ResultRecords is the stricter
// comparison, which keeps repeats.
std::set<std::string> ResultPaths(CSearchDoc* doc)
{
    CPtrArray items;
    doc->GetAllItems(items);
    std::set<std::string> out;
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        out.insert(static_cast<CImageItem*>(items[i])->m_path.GetString());
    // Gives back the references GetAllItems handed out; without it the items would outlive the
    // document.
    ReleaseItems(items);
    return out;
}

// Declared ahead because SearchAlone in the fixture calls it. The definition stands in the later
// unnamed namespace, which is the same namespace within one source file.
std::multiset<std::string> ResultRecords(CMosaicDoc* results);

// Holds at most one document at a time in doc. Tests that need several release one and set doc to
// null before the next NewDoc. The master window is made only when a test needs albums.
class SearchDocTest : public ::testing::Test {
protected:
    void SetUp() override { SetImageTypeNameResolver(&KnownImageTypes); }
    void WithMaster() { here = std::make_unique<MasterHere>(); }
    // Runs before the fixture's members are destroyed, so the document goes while the master
    // window still exists. doc may be null here, when a test has already released its document.
    void TearDown() override
    {
        ComPtr<CSearchDoc>::Adopt(doc).Reset(); // the reference NewDoc made
        SetImageTypeNameResolver(nullptr);
    }
    // Waits for the worker to end by itself, answering the master window meanwhile (the
    // worker borrows album storages from it).
    bool WaitForWorker()
    {
        // WaitForSearch(0) only asks and returns at once. A blocking wait would keep this thread
        // from answering the master's messages, and a worker waiting for a storage would then not
        // end.
        return here->Pump([&] { return doc->WaitForSearch(0) != FALSE; });
    }
    CSearchDoc* NewDoc()
    {
        // Overwrites doc, so a document still held there has to be released first or its reference
        // is lost.
        doc = new CSearchDoc;
        // Keeps the framework from deleting the document by itself; its life ends with the
        // reference released in TearDown or by the test.
        doc->m_bAutoDelete = FALSE;
        return doc;
    }
    // An album at path holding one item per record {path, keywords, time, category}.
    struct Record {
        std::string path;
        std::string keywords;
        // Unix seconds, turned into the item's file time by FileTimeOf.
        time_t time;
        // 1 for "Beach", 2 for "Family", 0 for no category.
        DWORD category;
    };
    // Writes the records through a real album document, so the file gets what storing items also
    // keeps up, such as the keyword index. A failed ASSERT leaves only this function; the calling
    // test goes on.
    void MakeAlbum(const std::string& path, const std::vector<Record>& records)
    {
        // Album storages are borrowed from the master window, so one is made on first need and
        // kept for the rest of the test.
        if (!here)
            WithMaster();
        ASSERT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
        auto album = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
        // FALSE opens the album for writing; the places that only read pass TRUE.
        ASSERT_TRUE(album->OpenStorage(path.c_str(), FALSE));
        CStringArray names;
        CDWordArray ids;
        names.Add("Beach");
        ids.Add(1);
        names.Add("Family");
        ids.Add(2);
        // Names and ids run in parallel: entry i of one belongs to entry i of the other.
        album->SetCategories(names, ids);
        CDWordArray order;
        DWORD position = 0;
        for (const Record& r : records) {
            auto item = ComPtr<CImageItem>::Adopt(album->CreateItem());
            item->m_path = r.path.c_str();
            item->m_fields.keywords = r.keywords.c_str();
            item->m_fileTime = FileTimeOf(r.time);
            item->m_fileSize = 1000;
            item->m_orderPosition = position++;
            if (r.category)
                item->m_fields.categoryIds.Add(r.category);
            ASSERT_TRUE(album->GetStorage()->StoreItem(item.Get()));
            // Taken after the item is stored, so the list gets the id its record has.
            order.Add(item->m_id);
        }
        // The stored list says which items the album has and in which order. LoadItemIds gives it
        // back later, and tests take ids[0], ids[1] and so on from it as the records in the order
        // given.
        album->GetStorage()->SaveItemIds(order);
        // Gives the storage back before the document goes, so that the searches that follow open
        // the album from its file.
        album->ReleaseStorage();
        album.Reset();
    }

    // The records a search with these criteria finds, in a document of its own that is gone
    // again afterwards.
    std::multiset<std::string> SearchAlone(CSearchParams& criteria)
    {
        NewDoc();
        doc->StartSearch(&criteria);
        EXPECT_TRUE(WaitForWorker());
        doc->StopSearch();
        // Takes in results the worker has handed over but the document has not yet added. Without
        // it the list read next could be short.
        doc->FlushResults();
        std::multiset<std::string> found = ResultRecords(doc);
        // The exchange sets doc to null, so TearDown does not release the same reference a second
        // time.
        ComPtr<CSearchDoc>::Adopt(std::exchange(doc, nullptr)).Reset();
        return found;
    }

    // Album searches borrow storages from the master window; folder searches run without one,
    // so that a stop, which waits for the worker on this thread, never waits for this thread.
    std::unique_ptr<MasterHere> here;
    // Owns one reference although it is a plain pointer; null when there is no document.
    CSearchDoc* doc = nullptr;
};

} // namespace

// Searches a small folder tree by two name patterns and checks the files found, what each result
// says of its source, and the order of the notices.
TEST_F(SearchDocTest, FolderSearchListsEachPatternAndSubfoldersWithoutFoundInAlbum)
{
    const std::string root = HomePath("photos");
    for (const char* name : { "a.jpg", "b.PNG", "c.txt", "d.gif", "sub/e.jpg", "sub/deep/f.png" })
        WriteFile(root + "/" + name, "x");
    CSearchParams criteria;
    criteria.m_searchFolders = 1;
    criteria.m_folders = root.c_str();
    // Patterns are separated by semicolons and ignore letter case: "b.PNG" is expected through
    // "*.png", while "c.txt" and "d.gif" match neither.
    criteria.m_namePatterns = "*.jpg;*.png";
    NewDoc();
    const HWND recorder = MakeRecorder();
    doc->SetNotifyWindow(recorder);
    doc->StartSearch(&criteria);
    ASSERT_TRUE(doc->IsSearching());
    // Waits for the finish notice itself. No album is searched, so the worker needs no master
    // window, and none is made here.
    const bool finished = PumpUntil([] { return Noticed(kSearchActionFinished); }, kGuardMs);
    ASSERT_TRUE(finished);
    doc->StopSearch();
    doc->FlushResults();
    const std::set<std::string> expected
        = { root + "/a.jpg", root + "/b.PNG", root + "/sub/e.jpg", root + "/sub/deep/f.png" };
    EXPECT_EQ(ResultPaths(doc), expected);

    CPtrArray items;
    doc->GetAllItems(items);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CSearchItem*>(items[i]);
        // A file found in a folder belongs to no album. The storage path asked for below is then
        // the folder of the file instead of an album path.
        EXPECT_TRUE(item->m_foundIn.IsEmpty());
        CString storage;
        EXPECT_TRUE(doc->GetItemStoragePath(item, storage));
        EXPECT_EQ(storage, GetFileFolder(item->m_path));
        EXPECT_TRUE(doc->HasSource(item, FALSE));
        EXPECT_FALSE(doc->HasSource(item, TRUE));
        EXPECT_NE(item->m_id, 0u);
    }
    ReleaseItems(items);
    EXPECT_TRUE(doc->HasUnsavedResults());

    // Started (3, 0) first; finished after state (3, 1); the stop says (3, 1) again.
    const std::vector<Notice> seen = Notices();
    // Asserted because front and back of an empty list must not be read.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen.front().code, kSearchActionState);
    EXPECT_EQ(seen.front().value, 0);
    EXPECT_EQ(seen.back().code, kSearchActionState);
    EXPECT_EQ(seen.back().value, 1);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(),
        [](const Notice& n) { return n.code == kSearchActionFolderResults; }));
    DestroyWindow(recorder);
}

// Runs one four-item album through text, date and category criteria, alone and combined, and
// checks that each result names the album as the place it was found in.
TEST_F(SearchDocTest, AlbumSearchMatchesTextDatesAndCategoriesAndNamesTheAlbum)
{
    const time_t day = 86400;
    const time_t base = 1262304000; // 2010-01-01
    const std::string albumPath = HomePath("trip.kda");
    MakeAlbum(albumPath,
        { { "/p/1.jpg", "beach sunset", base, 1 }, { "/p/2.jpg", "mountain", base + 10 * day, 2 },
            { "/p/3.jpg", "beach party", base + 20 * day, 2 },
            { "/p/4.jpg", "city", base + 30 * day, 0 } });
    struct Case {
        const char* what;
        const char* text; // null: no text criterion
        // Both ends of the range as Unix seconds; only from decides whether a date criterion is
        // set.
        time_t from, to; // 0: no date criterion
        const char* category; // null: no categories
        std::set<std::string> expected;
    };
    // The items lie on days 0, 10, 20 and 30. The range from day 5 to day 25 takes the second and
    // third; adding the word "beach" leaves only the third. The category is written "family" to
    // show that its name is matched without regard to case.
    const Case cases[] = {
        { "keyword", "beach", 0, 0, nullptr, { "/p/1.jpg", "/p/3.jpg" } },
        { "date range", nullptr, base + 5 * day, base + 25 * day, nullptr,
            { "/p/2.jpg", "/p/3.jpg" } },
        { "text and date", "beach", base + 5 * day, base + 25 * day, nullptr, { "/p/3.jpg" } },
        { "category by name", nullptr, 0, 0, "family", { "/p/2.jpg", "/p/3.jpg" } },
        { "nothing", "volcano", 0, 0, nullptr, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSearchParams criteria;
        criteria.m_searchAlbums = 1;
        criteria.m_albumPaths.Add(albumPath.c_str());
        if (c.text) {
            criteria.m_useText = 1;
            criteria.m_textFields = kTextKeywords;
            criteria.m_searchText = c.text;
        }
        if (c.from) {
            criteria.m_dateRange.m_mode = kDateBetween;
            // In this mode m_before carries the lower end of the range and m_after the upper one,
            // which is easily turned around when going by the names.
            criteria.m_dateRange.m_before = c.from;
            criteria.m_dateRange.m_after = c.to;
        }
        if (c.category) {
            criteria.m_useCategories = 1;
            criteria.m_categoryNames.Add(c.category);
        }
        NewDoc();
        doc->StartSearch(&criteria);
        ASSERT_TRUE(WaitForWorker());
        doc->StopSearch(); // a stop after the end changes nothing
        doc->FlushResults();
        EXPECT_EQ(ResultPaths(doc), c.expected);
        CPtrArray items;
        doc->GetAllItems(items);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            auto* item = static_cast<CSearchItem*>(items[i]);
            EXPECT_EQ(std::string(item->m_foundIn), albumPath);
            CString storage;
            doc->GetItemStoragePath(item, storage);
            EXPECT_EQ(std::string(storage), albumPath);
        }
        ReleaseItems(items);
        // Each case gets a document of its own, so no result of one case can show up in the next.
        ComPtr<CSearchDoc>::Adopt(std::exchange(doc, nullptr)).Reset();
    }
}

// The two albums that fail come first and the good one last, so its item is found only if the
// worker goes on after each failure.
TEST_F(SearchDocTest, AlbumThatCannotBeOpenedCountsAsSearched)
{
    const std::string good = HomePath("good.kda");
    MakeAlbum(good, { { "/p/x.jpg", "beach", 1262304000, 0 } });
    const std::string damaged = HomePath("damaged.kda");
    WriteFileBytes(damaged, "not an album at all");
    CSearchParams criteria;
    criteria.m_searchAlbums = 1;
    criteria.m_albumPaths.Add(HomePath("missing.kda").c_str());
    criteria.m_albumPaths.Add(damaged.c_str());
    criteria.m_albumPaths.Add(good.c_str());
    NewDoc();
    doc->StartSearch(&criteria);
    ASSERT_TRUE(WaitForWorker());
    doc->StopSearch();
    doc->FlushResults();
    EXPECT_EQ(ResultPaths(doc), std::set<std::string>({ "/p/x.jpg" }));
}

// Runs the item search twice over the same list: once to its end on this thread, for the full
// count of matches, and once on a worker that is cancelled at the first sign of progress.
TEST_F(SearchDocTest, SearchOfAHundredThousandItemsShowsProgressAndStopsAtOnce)
{
    constexpr int kItems = 100000;
    CPtrArray items;
    for (int i = 0; i < kItems; ++i) {
        auto* item = new CAlbumItem;
        item->m_path.Format("/photos/%06d.jpg", i);
        // Matches are items 0, 1000, 2000 up to 99000, which makes 100.
        item->m_fields.keywords = (i % 1000 == 0) ? "needle" : "hay";
        items.Add(item);
    }
    CSearchParams criteria;
    criteria.m_useText = 1;
    criteria.m_textFields = kTextKeywords;
    criteria.m_searchText = "needle";

    // The whole run: every item looked at, one match in a thousand.
    {
        // In a block of its own, so the first run's results are released before the second run
        // begins.
        Queues queues;
        // Returns 0 when every item was looked at. Neither a document nor a window is given, so
        // the items alone have to be enough and no notice is sent.
        EXPECT_EQ(SearchAlbumItems(nullptr, items, criteria, queues.Shared(nullptr), "/a.kda"), 0u);
        EXPECT_EQ(queues.results.GetSize(), kItems / 1000);
        EXPECT_LE(queues.paths.GetSize(), 1); // the progress queue never grows
    }

    // On a worker, stopped as soon as the first progress notice arrives.
    const HWND recorder = MakeRecorder();
    Queues queues;
    const SearchShared shared = queues.Shared(recorder);
    std::atomic<DWORD> status { 0 };
    std::atomic<bool> done { false };
    // Captures locals by reference, so the worker has to be joined before any of them goes.
    std::thread worker([&] {
        status = SearchAlbumItems(nullptr, items, criteria, shared, "/a.kda");
        // Set after status, so the wait below can also end when the search is over.
        done = true;
    });
    bool progress = false;
    // The second condition ends the wait if the worker finishes without a progress notice being
    // seen; the test then fails on progress at once instead of sitting out the guard time.
    PumpUntil([&] { return (progress = Noticed(kSearchActionPath)) || done; }, kGuardMs);
    // The worker is still running and may change the paths, so they are read under their lock.
    EnterCriticalSection(&queues.pathsLock);
    const bool shownPath = queues.paths.GetSize() == 1 && queues.paths[0].Find("/photos/") == 0;
    LeaveCriticalSection(&queues.pathsLock);
    queues.cancel = 1;
    // status and the results are read without a lock below, which is possible only after the
    // worker has ended.
    worker.join();
    EXPECT_TRUE(progress);
    EXPECT_TRUE(shownPath);
    EXPECT_EQ(status.load(), kAlbumSearchCancelled);
    // Stopped long before the end: far fewer matches than a whole run gives.
    EXPECT_LT(queues.results.GetSize(), kItems / 1000);
    // SearchAlbumItems leaves the list's references alone, so they are given back here, once no
    // worker reads the items any more.
    ReleaseItems(items);
    DestroyWindow(recorder);
}

// Counts references to show who owns an item after SearchAndReleaseAlbumItems. A finished run has
// given back each reference of the list; a run cancelled at the start has given back none.
TEST_F(SearchDocTest, TestedItemsAreGivenBackWhenAskedAndMatchesHandedOverAsCopies)
{
    // Each item held twice: by the list handed to the search and by the test.
    std::vector<ComPtr<CAlbumItem>> held;
    CPtrArray items;
    for (int i = 0; i < 6; ++i) {
        held.push_back(ComPtr<CAlbumItem>::Adopt(new CAlbumItem));
        held.back()->m_path.Format("/photos/%d.jpg", i);
        held.back()->m_fields.keywords = i % 2 ? "needle" : "hay";
        // The list's own reference. Each count is 2 from here: one for held, one for items.
        held.back()->AddRef();
        items.Add(held.back().Get());
    }
    CSearchParams criteria;
    criteria.m_useText = 1;
    criteria.m_textFields = kTextKeywords;
    criteria.m_searchText = "needle";
    {
        Queues queues;
        EXPECT_EQ(
            SearchAndReleaseAlbumItems(nullptr, items, criteria, queues.Shared(nullptr), "/a.kda"),
            0u);
        for (INT_PTR i = 0; i < items.GetSize(); ++i)
            EXPECT_EQ(items[i], nullptr);
        // From 2 down to 1, which leaves the reference in held. A count of 0 would mean the item
        // was released twice, and 2 that the list's reference was lost.
        for (const auto& item : held)
            EXPECT_EQ(item->GetRefCount(), 1u); // the list's reference was given back
        // Items 1, 3 and 5 hold "needle".
        ASSERT_EQ(queues.results.GetSize(), 3);
        for (INT_PTR i = 0; i < queues.results.GetSize(); ++i) {
            auto* result = static_cast<CSearchItem*>(queues.results[i]);
            EXPECT_EQ(std::string(result->m_fields.keywords), "needle");
            EXPECT_EQ(std::string(result->m_foundIn), "/a.kda");
            // Each result is a new object and none of the tested items, so it does not depend on
            // how long those live. Both sides are cast to the common base so that like pointers
            // are compared.
            for (const auto& item : held)
                EXPECT_NE(static_cast<CBaseItem*>(result), static_cast<CBaseItem*>(item.Get()));
        }
    }
    // Cancelled before the first item: the list keeps every reference it was handed.
    for (const auto& item : held) {
        item->AddRef();
        items.Add(item.Get());
    }
    // The list holds 12 entries at this point, the 6 nulls of the first run followed by the 6 new
    // ones; this drops the nulls.
    items.RemoveAt(0, 6); // the entries the first run emptied
    Queues queues;
    queues.cancel = 1;
    EXPECT_EQ(
        SearchAndReleaseAlbumItems(nullptr, items, criteria, queues.Shared(nullptr), "/a.kda"),
        kAlbumSearchCancelled);
    ASSERT_EQ(items.GetSize(), 6);
    // One reference in held and one still in the list, which the test then gives back itself.
    for (const auto& item : held)
        EXPECT_EQ(item->GetRefCount(), 2u);
    ReleaseItems(items);
}

// Follows two matching records from the album into the results and compares keywords, size, time
// and category with what MakeAlbum wrote.
TEST_F(SearchDocTest, AlbumResultsCarryTheRecordsFieldsAndIdsOfTheirOwn)
{
    const std::string albumPath = HomePath("fields.kda");
    MakeAlbum(albumPath,
        { { "/p/a.jpg", "beach sand", 1262304000, 1 }, { "/p/b.jpg", "beach", 1262390400, 2 },
            { "/p/c.jpg", "snow", 1262476800, 0 } });
    CSearchParams criteria;
    criteria.m_searchAlbums = 1;
    criteria.m_albumPaths.Add(albumPath.c_str());
    criteria.m_useText = 1;
    criteria.m_textFields = kTextKeywords;
    criteria.m_textMode = kTextAnyWord;
    criteria.m_exactWords = 1;
    criteria.m_searchText = "beach";
    NewDoc();
    doc->StartSearch(&criteria);
    ASSERT_TRUE(WaitForWorker());
    doc->StopSearch();
    doc->FlushResults();
    CPtrArray items;
    doc->GetAllItems(items);
    ASSERT_EQ(items.GetSize(), 2);
    std::set<DWORD> ids;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CSearchItem*>(items[i]);
        // Tells the two expected records apart, since the order of the results is not relied on.
        const bool a = std::string(item->m_path) == "/p/a.jpg";
        EXPECT_EQ(std::string(item->m_fields.keywords), a ? "beach sand" : "beach");
        EXPECT_EQ(item->m_fileSize, 1000u);
        // The second time is 86400 seconds after the first, so results with swapped times would be
        // noticed.
        const FILETIME written = FileTimeOf(a ? 1262304000 : 1262390400);
        EXPECT_EQ(CompareFileTime(&item->m_fileTime, &written), 0);
        ASSERT_EQ(item->m_fields.categoryIds.GetSize(), 1);
        EXPECT_EQ(item->m_fields.categoryIds[0], a ? 1u : 2u);
        EXPECT_EQ(std::string(item->m_foundIn), albumPath);
        ids.insert(item->m_id);
        EXPECT_EQ(item->GetMetadataState(), 0); // what the record read, not carried over
    }
    EXPECT_EQ(ids.size(), 2u); // the document's own ids
    EXPECT_EQ(ids.count(0), 0u);
    ReleaseItems(items);
}

// Stops a folder search in progress and checks the notices left behind. The search may win the
// race and list all 400 files first, so the check on the finish notice depends on the count of
// results.
TEST_F(SearchDocTest, StopDuringAFolderSearchEndsTheWorkerAndSendsNoFinish)
{
    const std::string root = HomePath("many");
    for (int i = 0; i < 400; ++i)
        WriteFile(root + "/f" + std::to_string(i) + ".jpg", "x");
    CSearchParams criteria;
    criteria.m_searchFolders = 1;
    criteria.m_folders = root.c_str();
    NewDoc();
    const HWND recorder = MakeRecorder();
    doc->SetNotifyWindow(recorder);
    doc->StartSearch(&criteria);
    // Waits for the first path notice, so that the stop meets a worker that is already going
    // through files.
    PumpUntil([] { return Noticed(kSearchActionPath); }, kGuardMs);
    doc->StopSearch();
    EXPECT_FALSE(doc->IsSearching());
    // The stop's own notice reaches the window at once, the worker's posted ones after it:
    // the last state notice says the search is over.
    std::vector<Notice> seen = Notices();
    // Keeps only the state notices, so the last entry is the last word on whether a search is
    // running.
    seen.erase(std::remove_if(seen.begin(), seen.end(),
                   [](const Notice& n) { return n.code != kSearchActionState; }),
        seen.end());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().value, 1);
    // The stop waited for the worker, so whatever it posted is queued by now: taken in, a
    // search the stop cut short (fewer than 400 results) shows no finish among them. One that
    // had already listed every file before the stop may have finished.
    glimmora::test::ServeMessages(std::chrono::milliseconds(0));
    seen = Notices();
    const bool finished = std::any_of(
        seen.begin(), seen.end(), [](const Notice& n) { return n.code == kSearchActionFinished; });
    // The count below decides which outcome is checked, so results still waiting have to be taken
    // in first.
    doc->FlushResults();
    if (doc->GetItemCount() < 400)
        EXPECT_FALSE(finished) << doc->GetItemCount() << " results";
    DestroyWindow(recorder);
}

TEST_F(SearchDocTest, ClearedResultsAndMergedFieldNames)
{
    NewDoc();
    CStringArray names;
    names.Add("Place");
    names.Add("place");
    names.Add("Person");
    doc->MergeFieldNames(names);
    // A second merge of the same names adds nothing. "place" was already dropped in the first,
    // since names are compared without case and the first spelling stays.
    doc->MergeFieldNames(names);
    ASSERT_EQ(doc->GetCustomFieldNames().GetSize(), 2);
    EXPECT_EQ(doc->GetCustomFieldNames()[0], "Place");
    EXPECT_EQ(doc->GetCustomFieldNames()[1], "Person");
    EXPECT_EQ(doc->GetTitleName(), "Global Search");
    doc->ClearResults();
    EXPECT_EQ(doc->GetItemCount(), 0);
    // Clearing drops the field names too, not just the items.
    EXPECT_EQ(doc->GetCustomFieldNames().GetSize(), 0);
    const CString name = CSearchDoc::MakeResultsAlbumName();
    EXPECT_EQ(name.Find("Search_results_ "), 0);
    // The prefix "Search_results_ " has 16 characters with its closing space, and the date and
    // time have 16 more.
    EXPECT_EQ(name.GetLength(), 16 + 16); // "MM_DD_YYYY_HH_MM"
}

// Searches with no criterion but the album, so both of its items are found, then saves them and
// reads the new album's file list back.
TEST_F(SearchDocTest, SavedResultsBecomeAnAlbumWithFreshIds)
{
    const std::string source = HomePath("source.kda");
    MakeAlbum(
        source, { { "/p/1.jpg", "beach", 1262304000, 1 }, { "/p/2.jpg", "beach", 1262304000, 0 } });
    CSearchParams criteria;
    criteria.m_searchAlbums = 1;
    criteria.m_albumPaths.Add(source.c_str());
    NewDoc();
    doc->StartSearch(&criteria);
    ASSERT_TRUE(WaitForWorker());
    doc->StopSearch();
    doc->FlushResults();
    ASSERT_EQ(doc->GetItemCount(), 2);
    const std::string target = HomePath("results.kda");
    EXPECT_TRUE(doc->SaveResultsAsAlbum(target.c_str()));
    // A successful save marks the results as saved; until then a search with results reports them
    // as unsaved.
    EXPECT_FALSE(doc->HasUnsavedResults());

    CStringArray listed;
    ListDocumentFiles(TRUE, target.c_str(), listed);
    std::set<std::string> paths;
    for (INT_PTR i = 0; i < listed.GetSize(); ++i)
        paths.insert(listed[i].GetString());
    EXPECT_EQ(paths, std::set<std::string>({ "/p/1.jpg", "/p/2.jpg" }));
    // The folder does not exist, so the album cannot be made and the failure is returned.
    EXPECT_FALSE(doc->SaveResultsAsAlbum(HomePath("no/such/folder/x.kda").c_str()));
}

namespace {

// What the search window's results hold: each item's path and keywords.
std::multiset<std::string> ResultRecords(CMosaicDoc* results)
{
    CPtrArray items;
    results->GetAllItems(items);
    // A multiset, so an item delivered twice makes the comparison fail.
    std::multiset<std::string> out;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto* item = static_cast<CImageItem*>(items[i]);
        out.insert(std::string(item->m_path) + "|" + std::string(item->m_fields.keywords));
    }
    ReleaseItems(items);
    return out;
}

// The album read whole and every item tested: the search as it was before the album kept a
// keyword index, the answer the index must give again.
std::multiset<std::string> ScanResults(const std::string& albumPath, CSearchParams& criteria)
{
    auto album = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    std::multiset<std::string> out;
    // An album that cannot be opened gives an empty set, just as one without matches does.
    if (album->OpenStorage(albumPath.c_str(), TRUE)) {
        album->LoadDocData();
        // The qualified name calls the base class version directly, past any override.
        album->CDocument::SetPathName(albumPath.c_str(), FALSE);
        album->Rescan(0, TRUE);
        CArray<CImageItem*, CImageItem*> ordered;
        album->GetAllItems(ordered);
        // The search takes a CPtrArray, so the pointers are moved over. Their references go with
        // them and are given back once, through items.
        CPtrArray items;
        for (INT_PTR i = 0; i < ordered.GetSize(); ++i)
            items.Add(ordered[i]);
        // Releases the result copies when the block ends, so the records are built as strings
        // before that.
        Queues queues;
        SearchAlbumItems(album.Get(), items, criteria, queues.Shared(nullptr), albumPath.c_str());
        for (INT_PTR i = 0; i < queues.results.GetSize(); ++i) {
            auto* item = static_cast<CImageItem*>(queues.results[i]);
            out.insert(std::string(item->m_path) + "|" + std::string(item->m_fields.keywords));
        }
        ReleaseItems(items);
        album->ReleaseStorage();
    }
    album.Reset();
    return out;
}

// Whether the album's stored keyword index knows every item of its list.
bool IndexKnowsEveryItem(const std::string& albumPath)
{
    auto album = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    bool known = false;
    if (album->OpenStorage(albumPath.c_str(), TRUE)) {
        CDWordArray ids;
        album->GetStorage()->LoadItemIds(ids);
        KeywordItemsQuery query;
        // The word does not matter: what is asked is whether the index can answer for the whole id
        // list, not which items it would name.
        query.words.Add("X");
        std::vector<BYTE> read;
        // FALSE means the index cannot be relied on for these ids; the list in read is ignored
        // here.
        known = album->GetStorage()->KeywordItemsToRead(ids, query, read) != FALSE;
        album->ReleaseStorage();
    }
    album.Reset();
    return known;
}

// Text criteria over the keywords of the album at path.
struct KeywordCase {
    const char* what;
    const char* text;
    DWORD mode;
    DWORD exactWords;
    DWORD caseSensitive;
    DWORD fields; // text fields
    // 1 turns the text criterion around, to find the items that do not hold it.
    DWORD without;
};

void SetKeywordCriteria(CSearchParams& criteria, const std::string& path, const KeywordCase& c)
{
    criteria.m_searchAlbums = 1;
    // Adds to the list of albums, so each call needs a fresh CSearchParams; a second call on the
    // same one would name the album twice.
    criteria.m_albumPaths.Add(path.c_str());
    criteria.m_useText = 1;
    criteria.m_textFields = c.fields;
    criteria.m_searchText = c.text;
    criteria.m_textMode = c.mode;
    criteria.m_exactWords = c.exactWords;
    criteria.m_caseSensitive = c.caseSensitive;
    criteria.m_without = c.without;
}

} // namespace

// Runs each case twice, through the document's search, which can use the keyword index, and
// through ScanResults, which tests every item, and expects the same records from both.
TEST_F(SearchDocTest, KeywordSearchThroughTheIndexGivesWhatReadingEveryItemGives)
{
    const time_t base = 1262304000;
    const std::string albumPath = HomePath("words.kda");
    MakeAlbum(albumPath,
        { { "/p/1.jpg", "Beach, sunset", base, 0 }, { "/p/2.jpg", "beachside party", base, 0 },
            { "/p/3.jpg", "sea;BEACH", base, 0 }, { "/p/4.jpg", "mountain snow", base, 0 },
            { "/p/5.jpg", "st.louis", base, 0 }, { "/p/6.jpg", "tab\tbeach", base, 0 },
            { "/p/7.jpg", "needles needle", base, 0 }, { "/p/dup.jpg", "beach", base, 0 },
            { "/p/dup.jpg", "city", base, 0 }, { "/p/8.jpg", "", base, 0 } });
    // Without a usable index the search would read every item too, and the comparison would prove
    // nothing about the index.
    ASSERT_TRUE(IndexKnowsEveryItem(albumPath));
    // The cases aim at where an index of words could differ from a test of the text. "each unse"
    // has to find "Beach, sunset", for instance, because "each" lies within "Beach" and "unse"
    // within "sunset", though neither is a word of its own.
    const KeywordCase cases[] = {
        { "whole word, case ignored", "beach", kTextAnyWord, 1, 0, kTextKeywords, 0 },
        { "part of a word", "beach", kTextAnyWord, 0, 0, kTextKeywords, 0 },
        { "case kept", "BEACH", kTextAnyWord, 1, 1, kTextKeywords, 0 },
        { "all words", "beach sunset", kTextAllWords, 1, 0, kTextKeywords, 0 },
        { "all words, parts", "each unse", kTextAllWords, 0, 0, kTextKeywords, 0 },
        { "any word", "snow city", kTextAnyWord, 1, 0, kTextKeywords, 0 },
        { "phrase inside a word", "each", kTextExactPhrase, 1, 0, kTextKeywords, 0 },
        { "phrase of two words", "mountain snow", kTextExactPhrase, 1, 0, kTextKeywords, 0 },
        { "word holding a separator", "st.louis", kTextAnyWord, 1, 0, kTextKeywords, 0 },
        { "only its first place counts", "needle", kTextAnyWord, 1, 0, kTextKeywords, 0 },
        { "a tab is part of a word", "tab", kTextAnyWord, 1, 0, kTextKeywords, 0 },
        { "the later item of a path", "city", kTextAnyWord, 1, 0, kTextKeywords, 0 },
        { "without the word", "beach", kTextAnyWord, 1, 0, kTextKeywords, 1 },
        { "other fields too", "beach", kTextAnyWord, 1, 0, kTextKeywords | kTextComments, 0 },
        { "nothing", "volcano", kTextAnyWord, 1, 0, kTextKeywords, 0 },
    };
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSearchParams criteria;
        SetKeywordCriteria(criteria, albumPath, c);
        NewDoc();
        doc->StartSearch(&criteria);
        ASSERT_TRUE(WaitForWorker());
        doc->StopSearch();
        doc->FlushResults();
        // A second set of criteria for the scan, so nothing the search did to the first can
        // influence it.
        CSearchParams again;
        SetKeywordCriteria(again, albumPath, c);
        EXPECT_EQ(ResultRecords(doc), ScanResults(albumPath, again));
        ComPtr<CSearchDoc>::Adopt(std::exchange(doc, nullptr)).Reset();
    }
    // The table compares something: a tab is no word separator, so "tab\tbeach" holds no
    // whole "beach", and the later item of "/p/dup.jpg" hides the earlier.
    CSearchParams criteria;
    SetKeywordCriteria(criteria, albumPath, cases[0]);
    EXPECT_EQ(ScanResults(albumPath, criteria),
        std::multiset<std::string>({ "/p/1.jpg|Beach, sunset", "/p/3.jpg|sea;BEACH" }));
}

// Checks the same search at three stages: on a new album, after items were changed, removed and
// added, and after the stored index was spoiled in three ways.
TEST_F(SearchDocTest, KeywordSearchFollowsChangesAndNeverTrustsAStaleOrDamagedIndex)
{
    const time_t base = 1262304000;
    const std::string albumPath = HomePath("changes.kda");
    MakeAlbum(albumPath,
        { { "/p/1.jpg", "beach", base, 0 }, { "/p/2.jpg", "city", base, 0 },
            { "/p/3.jpg", "beach forest", base, 0 } });
    const KeywordCase beach { "beach", "beach", kTextAnyWord, 1, 0, kTextKeywords, 0 };
    // Builds its criteria and document anew for each call, so a repeated search depends only on
    // the state of the album.
    auto search = [&] {
        CSearchParams criteria;
        SetKeywordCriteria(criteria, albumPath, beach);
        return SearchAlone(criteria);
    };
    EXPECT_EQ(search(), std::multiset<std::string>({ "/p/1.jpg|beach", "/p/3.jpg|beach forest" }));

    // Changed, removed and added while the album is open: the search borrows the same storage.
    auto album = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    ASSERT_TRUE(album->OpenStorage(albumPath.c_str(), FALSE));
    CAlbumStorage* storage = album->GetStorage();
    CDWordArray ids;
    storage->LoadItemIds(ids);
    auto city = ComPtr<CImageItem>::Adopt(storage->LoadItem(ids[1], nullptr));
    // Item 2 did not match before and does now, with the word in capitals since the search ignores
    // case.
    city->m_fields.keywords = "city, BEACH";
    ASSERT_TRUE(storage->WriteItem(city.Get(), TRUE));
    ASSERT_TRUE(storage->DeleteItem(ids[0]));
    auto added = ComPtr<CImageItem>::Adopt(album->CreateItem());
    added->m_path = "/p/4.jpg";
    added->m_fields.keywords = "beach";
    ASSERT_TRUE(storage->StoreItem(added.Get()));
    // The new list leaves out the deleted ids[0] and ends with the added item. The deletion and
    // the addition are in the album's list only once this is saved.
    CDWordArray now;
    now.Add(ids[1]);
    now.Add(ids[2]);
    now.Add(added->m_id);
    ASSERT_TRUE(storage->SaveItemIds(now));
    const std::multiset<std::string> expected
        = { "/p/2.jpg|city, BEACH", "/p/3.jpg|beach forest", "/p/4.jpg|beach" };
    // Searched while the album is still open for writing, so the changes have to be seen through
    // the borrowed storage.
    EXPECT_EQ(search(), expected);
    album->ReleaseStorage();
    album.Reset();
    // The same once the album is closed, now from what the file holds.
    EXPECT_EQ(search(), expected);
    EXPECT_TRUE(IndexKnowsEveryItem(albumPath));

    // A damaged index, one of another stamp, and none at all are read around.
    const std::function<void(IStorage*)> damages[] = {
        [](IStorage* root) {
            auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(root, "KeywordItems"));
            const std::string junk(64, 'j');
            WriteStorageStream(stream.Get(), junk.data(), static_cast<DWORD>(junk.size()));
        },
        [](IStorage* root) {
            auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(root, "ItemsStamp"));
            // The index itself stays whole here. It carries the stamp it was written under, and
            // that no longer agrees with this one.
            const BYTE stamp[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
            WriteStorageStream(stream.Get(), stamp, 8);
        },
        [](IStorage* root) {
            DeleteStorageElement(root, "KeywordItems");
            DeleteStorageElement(root, "ItemsStamp");
        },
    };
    for (const auto& damage : damages) {
        {
            // Closed again at the end of the block, before the album is opened by the check that
            // follows.
            auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(albumPath.c_str()));
            ASSERT_NE(file.Get(), nullptr);
            damage(file.Get());
            // The change has to be committed, or the file would still hold the good index and the
            // check below would fail.
            ASSERT_TRUE(CommitStorage(file.Get()));
        }
        // Shows that the damage took effect; otherwise the search after it would prove nothing.
        EXPECT_FALSE(IndexKnowsEveryItem(albumPath));
        EXPECT_EQ(search(), expected);
        // The search that met it left a true index behind.
        EXPECT_TRUE(IndexKnowsEveryItem(albumPath));
        // This time the answer comes with the rewritten index in place, so that index is tested
        // too.
        EXPECT_EQ(search(), expected);
    }
}

// Puts an index of the older form, and then one with a single changed bit, into the album. Each
// time the search has to give the right records and leave a usable index in the file.
TEST_F(SearchDocTest, KeywordSearchReadsAnOldFormOrPartlyDamagedIndexAndLeavesACurrentOne)
{
    const time_t base = 1262304000;
    const std::string albumPath = HomePath("old.kda");
    // "/p/3.jpg" stands twice and its later item counts, so "Beach; forest" is not expected.
    // "beaches" is there because it holds "beach" only as part of a word.
    const std::vector<std::pair<const char*, const char*>> items
        = { { "/p/1.jpg", "beach" }, { "/p/2.jpg", "city" }, { "/p/3.jpg", "Beach; forest" },
              { "/p/3.jpg", "beach" }, { "/p/4.jpg", "beaches" } };
    std::vector<Record> records;
    for (const auto& [path, keywords] : items)
        records.push_back({ path, keywords, base, 0 });
    const KeywordCase beach { "beach", "beach", kTextAnyWord, 1, 0, kTextKeywords, 0 };
    auto search = [&] {
        CSearchParams criteria;
        SetKeywordCriteria(criteria, albumPath, beach);
        return SearchAlone(criteria);
    };
    // The raw bytes of the stored index, or an empty vector when the file or the stream is not
    // there.
    auto stream = [&] {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(albumPath.c_str()));
        std::vector<BYTE> bytes;
        auto s = ComPtr<IStream>::Adopt(
            file ? OpenStorageStream(file.Get(), "KeywordItems") : nullptr);
        bytes.resize(s ? GetStreamLength(s.Get()) : 0);
        if (!bytes.empty())
            ReadStorageStream(s.Get(), bytes.data(), static_cast<DWORD>(bytes.size()));
        return bytes;
    };
    auto put = [&](const std::vector<BYTE>& bytes) {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(albumPath.c_str()));
        // In a lambda a failed ASSERT leaves only the lambda, and the test goes on.
        ASSERT_NE(file.Get(), nullptr);
        auto s = ComPtr<IStream>::Adopt(CreateStorageStream(file.Get(), "KeywordItems"));
        WriteStorageStream(s.Get(), bytes.data(), static_cast<DWORD>(bytes.size()));
        // The stream is let go before the storage it belongs to is committed.
        s.Reset();
        ASSERT_TRUE(CommitStorage(file.Get()));
    };
    // The old form of the album's records, under its stamp.
    auto oldForm = [&] {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(albumPath.c_str()));
        auto s = ComPtr<IStream>::Adopt(OpenStorageStream(file.Get(), "ItemsStamp"));
        // The index must carry the stamp now in the file, or it would be passed over as stale
        // instead of being read as an old form.
        BYTE stamp[8] = {};
        ReadStorageStream(s.Get(), stamp, 8);
        s.Reset();
        // Both are let go before the album document opens the same file.
        file.Reset();
        auto album = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
        std::vector<glimmora::test::OldKeywordRecord> old;
        // EXPECT and not ASSERT, because the lambda returns a value and ASSERT can only leave a
        // function that returns none.
        EXPECT_TRUE(album->OpenStorage(albumPath.c_str(), TRUE));
        CDWordArray ids;
        album->GetStorage()->LoadItemIds(ids);
        for (DWORD id : ids) {
            auto item = ComPtr<CImageItem>::Adopt(album->GetStorage()->LoadItem(id, nullptr));
            glimmora::test::OldKeywordRecord r;
            r.id = id;
            // Hash and words come from the index class's own functions, so the old stream differs
            // from a current one in its form and not in how paths and words are taken apart.
            r.pathHash = CKeywordItemIndex::HashPath(item->m_path);
            CKeywordItemIndex::SplitWords(item->m_fields.keywords, r.words);
            old.push_back(r);
        }
        album->ReleaseStorage();
        album.Reset();
        // Put in order of id, since the album's list gives them in item order.
        std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
        return glimmora::test::OldKeywordItemsStream(byte_order::LoadLE64(stamp), old);
    };

    MakeAlbum(albumPath, records);
    const std::multiset<std::string> expected
        = { "/p/1.jpg|beach", "/p/3.jpg|beach" }; // the later item of /p/3.jpg
    CSearchParams scan;
    SetKeywordCriteria(scan, albumPath, beach);
    // Settles the expected records by reading every item before any result of the index is
    // compared with them.
    ASSERT_EQ(ScanResults(albumPath, scan), expected);
    EXPECT_EQ(search(), expected);
    const std::vector<BYTE> current = stream();
    // The bytes read and changed further down lie at offsets 4 and 16 and beyond 64, so the stream
    // has to be longer than that.
    ASSERT_GT(current.size(), 64u);
    // The little-endian number at byte 4 tells the form: 2 for the current one, 1 for the old.
    ASSERT_EQ(byte_order::LoadLE32(current.data() + 4), 2u);

    put(oldForm());
    // Makes sure the old form is really in the file, so that the 2 found after the search shows a
    // rewrite.
    ASSERT_EQ(byte_order::LoadLE32(stream().data() + 4), 1u);
    ASSERT_TRUE(IndexKnowsEveryItem(albumPath));
    EXPECT_EQ(search(), expected);
    // The search wrote it again in the current form.
    EXPECT_EQ(byte_order::LoadLE32(stream().data() + 4), 2u);
    EXPECT_EQ(search(), expected);

    // A damaged posting list ("BEACH", the first word's) passes the opening.
    std::vector<BYTE> damaged = stream();
    // Flips one bit in the second byte of the list, whose place is 64 plus the number stored at
    // byte 16. The length and the bytes before it stay as they were, so the damage shows only when
    // this list is read.
    damaged[64 + byte_order::LoadLE32(damaged.data() + 16) + 1] ^= 0x10;
    put(damaged);
    EXPECT_EQ(search(), expected);
    // The stored bytes are no longer the damaged ones, so the search replaced the index instead of
    // merely reading around it.
    EXPECT_NE(stream(), damaged);
    EXPECT_TRUE(IndexKnowsEveryItem(albumPath));
    EXPECT_EQ(search(), expected);
}
