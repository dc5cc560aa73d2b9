// tests/album/keyword_sync_test.cpp
//
// The keyword index (split and case rules, the background rebuild, the stored list), the
// folder watch (folders watched, one notice after a burst, the monitor-notify flag, marks)
// and the synchronisation run (only changed folders, reload, re-entry, broken links).
#include "album/keyword_index.h"
#include "album/maintenance/album_sync.h"

#include "core/registered_messages.h"
#include "tests/album/fake_album_doc.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using album_test::FakeAlbumDoc;
using album_test::NewAlbumPath;
using glimmora::test::HomePath;
using glimmora::test::PumpUntil;
using glimmora::test::WriteFileBytes;

namespace {

// Sorting makes the comparisons independent of the order in which the index hands out its words.
// The order is by byte value, so capitals come first: "Sea" sorts before "beach".
std::vector<std::string> Sorted(const CStringArray& a)
{
    std::vector<std::string> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        v.emplace_back(a[i]);
    std::sort(v.begin(), v.end());
    return v;
}

// Collects the words in the order the callback receives them. They are not sorted here, so the
// split test also checks order.
std::vector<std::string> Split(const char* text)
{
    std::vector<std::string> words;
    SplitKeywords(CString(text), [&](const CString& w) { words.emplace_back(w); });
    return words;
}

} // namespace

TEST(KeywordIndex, SplitsAtBlanksAndCommasKeepingCase)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    // A run of separators counts as one gap: ", " in the first case yields no empty word, and text
    // made only of separators yields no words at all. A tab splits like a blank. "sea" and "Sea"
    // both come through, as splitting does not merge words.
    const Case cases[] = {
        { "sea, beach,Sea", { "sea", "beach", "Sea" } },
        { "  ,, ", {} },
        { "one", { "one" } },
        { "a,b c\td", { "a", "b", "c", "d" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.words) << c.text;
}

TEST(KeywordIndex, RebuildsFromItemsAndKeepsCaseAsDistinctKeys)
{
    FakeAlbumDoc doc(NewAlbumPath());
    doc.AddItem("/p/a.jpg", [](CImageItem& i) { i.m_fields.keywords = "sea, beach"; });
    doc.AddItem("/p/b.jpg", [](CImageItem& i) { i.m_fields.keywords = "Sea,beach"; });
    CKeywordIndex index(doc);
    ASSERT_TRUE(index.StartKeywordIndex());
    // The rebuild runs in the background, so the words may be read only once this wait has
    // succeeded.
    ASSERT_TRUE(index.WaitForRebuild(10000));
    CStringArray words;
    index.GetKeywords(words);
    // The two items hold four words. "beach" is shared and appears once, while "sea" and "Sea"
    // stay apart, which leaves three.
    EXPECT_EQ(Sorted(words), (std::vector<std::string> { "Sea", "beach", "sea" }));
    index.StopKeywordIndex();
}

TEST(KeywordIndex, SavedListIsLoadedByTheNextIndexAndRebuildDropsUnusedWords)
{
    // Both documents open this same path; it is the only link between the first index and the
    // second.
    const std::string path = NewAlbumPath();
    {
        // The inner scope ends the first index and then its document before the second document
        // opens the album.
        FakeAlbumDoc doc(path);
        doc.AddItem("/p/a.jpg", [](CImageItem& i) { i.m_fields.keywords = "old"; });
        CKeywordIndex index(doc);
        index.StartKeywordIndex();
        ASSERT_TRUE(index.WaitForRebuild(10000));
        ASSERT_TRUE(index.SaveKeywords());
    }
    FakeAlbumDoc doc(path);
    CMapStringToPtr stored;
    // Reads the list straight from storage, before a second index exists, so the count of 1 can
    // only come from what SaveKeywords wrote.
    ASSERT_TRUE(doc.GetAlbumStorage()->LoadKeywords(stored));
    EXPECT_EQ(stored.GetCount(), 1);
    // This document never calls AddItem, so the lookup depends on the item coming back from the
    // album at the shared path.
    doc.Item("/p/a.jpg")->m_fields.keywords = "new";
    CKeywordIndex index(doc);
    index.StartKeywordIndex();
    ASSERT_TRUE(index.WaitForRebuild(10000));
    CStringArray words;
    index.GetKeywords(words);
    // "old" was in the stored list, but no item uses it any more, so the rebuild must drop it.
    EXPECT_EQ(Sorted(words), (std::vector<std::string> { "new" }));
}

TEST(KeywordIndex, FillsAListBox)
{
    FakeAlbumDoc doc(NewAlbumPath());
    doc.AddItem("/p/a.jpg", [](CImageItem& i) { i.m_fields.keywords = "x,y"; });
    CKeywordIndex index(doc);
    // Called directly, without StartKeywordIndex or a wait: the words are expected to be there as
    // soon as it returns.
    index.Rebuild();
    HWND list = CreateWindowEx(
        0, "LISTBOX", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    index.FillKeywordList(list);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
    DestroyWindow(list);
}

// --- Folder watch and synchronisation ---------------------------------------------------------

namespace {

// The result of mkdir is ignored, so a folder that already exists does no harm.
std::string KeywordSyncMakeFolder(const std::string& name)
{
    const std::string path = HomePath(name);
    mkdir(path.c_str(), 0755);
    return path;
}

// Only enters the path in the album's settings, which take ownership of the entry. Nothing is
// created on disk, so a test can list a folder that does not exist.
void AddSyncFolder(FakeAlbumDoc& doc, const std::string& path, DWORD selected = 1)
{
    auto folder = std::make_unique<SyncFolder>();
    folder->path = path.c_str();
    folder->selected = selected;
    doc.GetDocumentSettings().sync->folders.push_back(std::move(folder));
}

// A window that counts the watch notices it receives.
struct NoticeWindow {
    // Static because the window procedure has no instance to count in. The constructor resets it,
    // so each test starts from zero.
    static inline int notices = 0;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_CORVA_MONITORING_NOTIFY)
            ++notices;
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    NoticeWindow()
    {
        notices = 0;
        WNDCLASS wc {};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "AlbumSyncTestFrame";
        // Several tests register this class in one process. A repeated registration fails without
        // harm, since the class already there has the same procedure.
        RegisterClass(&wc);
        hwnd = CreateWindowEx(0, "AlbumSyncTestFrame", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
            nullptr, nullptr);
    }
    ~NoticeWindow() { DestroyWindow(hwnd); }
    // Pumps messages for ms milliseconds, whatever comes.
    void Pump(DWORD ms)
    {
        // The condition is never true, so the pump runs for the full time and a late notice would
        // still be counted.
        PumpUntil([] { return false; }, ms);
    }
    HWND hwnd = nullptr;
};

} // namespace

// 72 folders are listed, but the missing and the unselected one take up no place. The limit of 63
// is therefore filled from f0 to f62 in list order, and f63 to f69 are left out.
TEST(AlbumSync, WatchesAtMost63SelectedExistingFolders)
{
    FakeAlbumDoc doc(NewAlbumPath());
    doc.GetDocumentSettings().sync->monitoring = 1;
    AddSyncFolder(doc, HomePath("missing"));
    AddSyncFolder(doc, KeywordSyncMakeFolder("unselected"), 0);
    for (int i = 0; i < 70; ++i)
        AddSyncFolder(doc, KeywordSyncMakeFolder("f" + std::to_string(i)));
    // Declared before the sync object, so the window outlives it when the test ends.
    NoticeWindow frame;
    CAlbumSync sync(doc);
    sync.StartMonitoring(frame.hwnd);
    const std::vector<CString> watched = sync.GetWatchedFolders();
    // An assertion rather than an expectation, because front() and back() need a list that is not
    // empty.
    ASSERT_EQ(static_cast<int>(watched.size()), CAlbumSync::kMaxWatchedFolders);
    EXPECT_EQ(std::string(watched.front()), HomePath("f0"));
    EXPECT_EQ(std::string(watched.back()), HomePath("f62"));
    sync.StopMonitoring();
    EXPECT_FALSE(sync.IsWatching());
}

TEST(AlbumSync, BurstOfChangesGivesOneNoticeAndMarksTheFolder)
{
    FakeAlbumDoc doc(NewAlbumPath());
    doc.GetDocumentSettings().sync->monitoring = 1;
    const std::string a = KeywordSyncMakeFolder("a");
    const std::string b = KeywordSyncMakeFolder("b");
    AddSyncFolder(doc, a);
    AddSyncFolder(doc, b);
    NoticeWindow frame;
    CAlbumSync sync(doc);
    sync.StartMonitoring(frame.hwnd);
    for (int i = 0; i < 10; ++i)
        WriteFileBytes(a + "/img" + std::to_string(i) + ".jpg", "x");
    ASSERT_TRUE(PumpUntil([] { return NoticeWindow::notices >= 1; }));
    frame.Pump(3 * CAlbumSync::kQuietTimeMs); // well past the quiet time, no second notice
    EXPECT_EQ(NoticeWindow::notices, 1);
    // The marks live in the document's settings, so they can be read here without asking the sync
    // object.
    auto& folders = doc.GetDocumentSettings().sync->folders;
    EXPECT_EQ(folders[0]->working, 1u);
    EXPECT_EQ(folders[1]->working, 0u);

    // With the views' own copying under way, a change gives no notice.
    sync.SetMonitorNotify(FALSE);
    WriteFileBytes(b + "/own.jpg", "x");
    frame.Pump(1200);
    EXPECT_EQ(NoticeWindow::notices, 1);

    // A later change of B names A again: a folder once seen to change stays marked.
    sync.SetMonitorNotify(TRUE);
    folders[0]->working = 0; // as a run clears them
    WriteFileBytes(b + "/later.jpg", "x");
    ASSERT_TRUE(PumpUntil([] { return NoticeWindow::notices >= 2; }));
    // The count goes from 1 to 2, so the change made while notices were off does not turn up later
    // as an extra one.
    EXPECT_EQ(NoticeWindow::notices, 2);
    // Only B was written to since A's mark was cleared, so this 1 must have been set again by the
    // second notice.
    EXPECT_EQ(folders[0]->working, 1u);
    EXPECT_EQ(folders[1]->working, 1u);
    sync.StopMonitoring();
}

TEST(AlbumSync, PeriodicTimerIsSetOnTheFrame)
{
    FakeAlbumDoc doc(NewAlbumPath());
    doc.GetDocumentSettings().sync->periodic = 1;
    doc.GetDocumentSettings().sync->period = 5;
    NoticeWindow frame;
    CAlbumSync sync(doc);
    sync.StartMonitoring(frame.hwnd);
    EXPECT_FALSE(sync.IsWatching()); // monitoring is off: the timer alone
    // KillTimer succeeds only if the window has a timer with this id, so the call doubles as the
    // check that it was set.
    EXPECT_TRUE(KillTimer(frame.hwnd, CAlbumSync::kSyncTimerId));
    sync.StopMonitoring();
}

TEST(AlbumSync, RunScansChangedFoldersOrAllAndReloadsOnlyWhenItemsCame)
{
    FakeAlbumDoc doc(NewAlbumPath());
    AddSyncFolder(doc, "/one");
    AddSyncFolder(doc, "/two");
    AddSyncFolder(doc, "/three", 0);
    auto& sync = *doc.GetDocumentSettings().sync;
    sync.bookmarkNew = 1;
    // The mark is set by hand in place of a folder watch. With the fourth argument FALSE, only
    // marked folders are scanned, so "/two" alone is expected.
    sync.folders[1]->working = 1;
    CAlbumSync engine(doc);

    EXPECT_EQ(engine.Synchronise(nullptr, sync.initialValues, TRUE, FALSE, nullptr), 0);
    ASSERT_EQ(doc.scanned.size(), 1u);
    EXPECT_EQ(std::string(doc.scanned[0]), "/two");
    EXPECT_EQ(doc.scanBookmarks[0], 1u);
    EXPECT_EQ(sync.folders[1]->working, 0u);
    EXPECT_EQ(doc.reloads, 0);

    doc.scanned.clear();
    // Makes the fake scan bring in items; in the first run it brought none and no reload followed.
    doc.scanAdds = 2;
    // No folder is marked any more, so it is the fourth argument, TRUE, that brings in both
    // selected folders. The two scans together cause a single reload.
    engine.Synchronise(nullptr, sync.initialValues, TRUE, TRUE, nullptr);
    EXPECT_EQ(doc.scanned.size(), 2u); // the unselected folder is never scanned
    EXPECT_EQ(doc.reloads, 1);
    EXPECT_TRUE(doc.HasHint(kHintDisplayChanged));
}

TEST(AlbumSync, RunIsNotReenteredAndMarksMissingFiles)
{
    FakeAlbumDoc doc(NewAlbumPath());
    const std::string present = HomePath("present.jpg");
    WriteFileBytes(present, "x");
    doc.AddItem(present);
    // This file is never written to disk, which makes the item's link a broken one.
    doc.AddItem(HomePath("gone.jpg"));
    auto& sync = *doc.GetDocumentSettings().sync;
    sync.markBrokenLinks = 1;
    CAlbumSync engine(doc);

    // A progress whose text callback starts a second run while the first is under way.
    struct Reenter : IMaintenanceProgress {
        CAlbumSync* engine;
        ItemInitialValues* values;
        // Holds the nested run's result and also guards against starting another: -1 means that
        // none has returned yet.
        int inner = -1;
        void SetText(LPCTSTR) override
        {
            // The nested run gets no progress object, so it cannot call back into this function
            // while inner is still -1.
            if (inner < 0)
                inner = engine->Synchronise(nullptr, *values, TRUE, TRUE, nullptr);
        }
        BOOL IsCancelled() override { return FALSE; }
    } progress;
    progress.engine = &engine;
    progress.values = &sync.initialValues;
    engine.Synchronise(nullptr, sync.initialValues, FALSE, TRUE, &progress);
    // A refused run returns 1, whereas a completed one returns 0, as the previous test shows. The
    // outer run still goes on to mark the links.
    EXPECT_EQ(progress.inner, 1);
    EXPECT_EQ(doc.Item(present)->m_brokenLink, 0u);
    EXPECT_EQ(doc.Item(HomePath("gone.jpg"))->m_brokenLink, 1u);
    EXPECT_TRUE(doc.HasHint(kHintRedrawAll));
}
