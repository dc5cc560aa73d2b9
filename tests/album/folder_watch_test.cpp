// tests/album/folder_watch_test.cpp
//
// The folder listing, the folder watch and the two rescans of a folder mosaic, run against a
// small stand-in document over a real folder mosaic storage in the test's home folder.
#include "album/album_storage.h"
#include "album/folder_listing.h"
#include "album/folder_watch.h"

#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "platform/win32/user/user.h"
#include "tests/album/mosaic_storage.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using glimmora::test::HomePath;
using glimmora::test::PumpUntil;
using glimmora::test::RunInChild;
using glimmora::test::TempHome;
using glimmora::test::WriteFileBytes;

namespace {

// Generous: the waits end as soon as what they wait for happens.
constexpr DWORD kPatienceMs = 20000;

BOOL KnowsImageTypes(LPCTSTR extension, CString& name)
{
    const CString ext(extension);
    if (ext.CompareNoCase("jpg") == 0 || ext.CompareNoCase("png") == 0) {
        name = ext;
        return TRUE;
    }
    return FALSE;
}

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override { SetImageTypeNameResolver(&KnowsImageTypes); }
    void TearDown() override { SetImageTypeNameResolver(nullptr); }
};

std::string MakeFolder(const char* name)
{
    const std::string path = HomePath(name);
    std::filesystem::create_directories(path);
    return path;
}

// A folder mosaic as the rescans see it: a map of file name -> item and, optionally, the
// folder's mosaic storage. It counts what the rescans asked of it.
class StandInDoc final : public IMosaicFolderDocument {
public:
    explicit StandInDoc(const std::string& folder, BOOL withStorage = TRUE)
        : m_path(folder.c_str())
    {
        if (withStorage)
            m_storage = album_test::OpenMosaic(folder);
    }
    ~StandInDoc()
    {
        m_items.clear(); // before the storage, as the document lets its items go
        m_known.clear();
        if (m_storage)
            album_test::Release(m_storage);
    }

    const CString& GetPathName() const override { return m_path; }
    void GetAllItems(CPtrArray& items) override
    {
        for (auto& [name, item] : m_items)
            items.Add(ComPtr<CImageItem>(item).Detach()); // the caller's reference
    }
    CImageItem* FindItem(LPCTSTR path) override
    {
        auto it = m_items.find(GetFileName(path).GetString());
        if (it == m_items.end())
            return nullptr;
        return ComPtr<CImageItem>(it->second).Detach(); // the caller's reference
    }
    CImageItem* CreateItem() const override { return new CImageItem; }
    void MapItem(CImageItem* item) override
    {
        ComPtr<CImageItem>& slot = m_items[GetFileName(item->m_path).GetString()];
        if (slot != item)
            slot = ComPtr<CImageItem>(item);
        item->m_dirty = 1;
    }
    void UnmapItem(LPCTSTR path) override
    {
        auto it = m_items.find(GetFileName(path).GetString());
        if (it == m_items.end())
            return;
        m_items.erase(it);
        ++unmapped;
    }
    int GetItemCount() override { return static_cast<int>(m_items.size()); }
    void SetLayoutModified() override { layoutModified = TRUE; }
    BOOL SaveItemOrder() override
    {
        ++orderSaves;
        savedOrder.clear();
        std::vector<CImageItem*> items;
        for (auto& [name, item] : m_items)
            items.push_back(item.Get());
        std::stable_sort(items.begin(), items.end(),
            [](CImageItem* a, CImageItem* b) { return a->m_orderPosition < b->m_orderPosition; });
        CDWordArray ids;
        for (CImageItem* item : items) {
            savedOrder.push_back(item->m_path.GetString());
            if (m_storage && item->m_id == 0)
                m_storage->StoreItem(item);
            ids.Add(item->m_id);
        }
        return !m_storage || m_storage->SaveItemIds(ids);
    }
    BOOL WriteItem(CImageItem* item) override
    {
        ++writes;
        return m_storage ? m_storage->StoreItem(item) : TRUE;
    }
    CAlbumStorage* GetStorage() override { return m_storage; }
    CImageItem* GetItemForFile(LPCTSTR path) override
    {
        auto it = m_known.find(path);
        if (it == m_known.end())
            return nullptr;
        return ComPtr<CImageItem>(it->second).Detach(); // the caller's reference
    }

    // Another window's record of a file (full path); takes the caller's reference.
    void Know(const std::string& path, CImageItem* item)
    {
        m_known[path] = ComPtr<CImageItem>::Adopt(item);
    }
    CImageItem* Item(const std::string& name)
    {
        auto it = m_items.find(name);
        return it == m_items.end() ? nullptr : it->second.Get();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (auto& [name, item] : m_items)
            names.push_back(name);
        return names;
    }

    int unmapped = 0;
    int orderSaves = 0;
    int writes = 0;
    BOOL layoutModified = FALSE;
    std::vector<std::string> savedOrder;

private:
    CString m_path;
    CAlbumStorage* m_storage = nullptr;
    std::map<std::string, ComPtr<CImageItem>> m_items;
    std::map<std::string, ComPtr<CImageItem>> m_known;
};

void SetMTime(const std::string& path, time_t when)
{
    struct timespec times[2] = { { when, 0 }, { when, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::vector<std::string> ListedNames(CFolderListing& listing)
{
    std::vector<std::string> names;
    for (const WIN32_FIND_DATA* f = listing.GetFirst(); f; f = listing.GetNext())
        names.push_back(f->cFileName);
    std::sort(names.begin(), names.end());
    return names;
}

// --- The listing ----------------------------------------------------------------------------

TEST_F(FolderTest, ListingKeepsImagesAndAlbumsOnly)
{
    const std::string folder = MakeFolder("Photos");
    for (const char* name : { "a.jpg", "B.PNG", "notes.txt", "trip.kda", "noext" })
        WriteFileBytes(folder + "/" + name, "x");
    std::filesystem::create_directories(folder + "/sub.jpg");

    CFolderListing listing;
    ASSERT_TRUE(listing.Read(folder.c_str()));
    EXPECT_EQ(ListedNames(listing), (std::vector<std::string> { "B.PNG", "a.jpg", "trip.kda" }));
    const WIN32_FIND_DATA* found = listing.Find("B.PNG");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->nFileSizeLow, 1u);
    // Names are told apart by case, as the file system tells them apart.
    EXPECT_EQ(listing.Find("b.png"), nullptr);
    EXPECT_EQ(listing.Find("notes.txt"), nullptr);
    // Iteration starts again at GetFirst and ends with NULL.
    EXPECT_NE(listing.GetFirst(), nullptr);
    while (listing.GetNext()) { }
    EXPECT_EQ(listing.GetNext(), nullptr);
}

TEST_F(FolderTest, ListingOfAFolderThatCannotBeListedFailsEmpty)
{
    CFolderListing listing;
    EXPECT_FALSE(listing.Read(HomePath("missing").c_str()));
    EXPECT_EQ(listing.GetCount(), 0);
    EXPECT_EQ(listing.GetFirst(), nullptr);
    EXPECT_EQ(listing.GetReadError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(listing.Read(""));

    // An empty folder is listed, and is empty.
    EXPECT_TRUE(listing.Read(MakeFolder("Empty").c_str()));
    EXPECT_EQ(listing.GetCount(), 0);
}

TEST_F(FolderTest, ManyFilesAndNamesThatAreNotUtf8AreAllListed)
{
    const std::string folder = MakeFolder("Many");
    // Enough to show the listing and the refresh stay linear; 100,000 takes four times as long.
    constexpr int kFiles = 25000;
    std::vector<std::string> odd = {
        "caf\xe9.jpg", // Latin-1
        "\xff\xfe.jpg", // no text at all
        "\xc3(.jpg", // a broken two-byte sequence
        "ok\xe2\x82.jpg", // a cut-off three-byte sequence
    };
    char name[32];
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(name, sizeof(name), "/p%06d.jpg", i);
        const int fd = open((folder + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << folder + name;
        close(fd);
    }
    for (const std::string& n : odd)
        WriteFileBytes(folder + "/" + n, "x");

    CFolderListing listing;
    ASSERT_TRUE(listing.Read(folder.c_str()));
    ASSERT_EQ(listing.GetCount(), kFiles + static_cast<INT_PTR>(odd.size()));
    for (const std::string& n : odd)
        EXPECT_NE(listing.Find(n.c_str()), nullptr) << "not found by its own bytes: " << n;
    EXPECT_NE(listing.Find("p000000.jpg"), nullptr);
    std::snprintf(name, sizeof(name), "p%06d.jpg", kFiles - 1);
    EXPECT_NE(listing.Find(name), nullptr);

    // A refresh maps every one of them, under the same bytes.
    StandInDoc doc(folder, FALSE);
    EXPECT_TRUE(RefreshFromFolder(doc));
    EXPECT_EQ(doc.GetItemCount(), kFiles + static_cast<int>(odd.size()));
    for (const std::string& n : odd)
        EXPECT_NE(doc.Item(n), nullptr) << "lost: " << n;
    // A second refresh finds nothing new.
    EXPECT_FALSE(RefreshFromFolder(doc));
}

// --- The rescans ----------------------------------------------------------------------------

TEST_F(FolderTest, RefreshAddsUpdatesAndDropsItemsAndRewritesTheOrder)
{
    const std::string folder = MakeFolder("Photos");
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" }) {
        WriteFileBytes(folder + "/" + name, "first");
        SetMTime(folder + "/" + name, 1000000);
    }
    StandInDoc doc(folder);
    RefillFromFolder(doc, FALSE);
    ASSERT_EQ(doc.GetItemCount(), 3);
    EXPECT_EQ(doc.savedOrder.size(), 3u);
    EXPECT_FALSE(RefreshFromFolder(doc)); // nothing changed since

    // b.jpg gets a thumbnail and a stored copy of it, then its file changes (time only).
    CImageItem* b = doc.Item("b.jpg");
    ASSERT_NE(b, nullptr);
    b->m_madeThumbnail = 1;
    b->m_thumbWidth = 80;
    b->m_thumbHeight = 60;
    b->m_fileInfo.width = 6000;
    SetMTime(folder + "/b.jpg", 2000000);
    // c.jpg is deleted, d.jpg arrives, and another window already knows d.jpg.
    std::filesystem::remove(folder + "/c.jpg");
    WriteFileBytes(folder + "/d.jpg", "new");
    auto* known = new CImageItem;
    known->m_path = (folder + "/d.jpg").c_str();
    known->m_fields.keywords = "beach";
    known->m_id = 77;
    doc.Know(folder + "/d.jpg", known);

    const int savesBefore = doc.orderSaves;
    EXPECT_TRUE(RefreshFromFolder(doc));
    EXPECT_EQ(doc.Names(), (std::vector<std::string> { "a.jpg", "b.jpg", "d.jpg" }));
    EXPECT_EQ(doc.orderSaves, savesBefore + 1);
    EXPECT_EQ(doc.savedOrder.back(), "d.jpg"); // new files come after the others
    EXPECT_EQ(doc.savedOrder.size(), 3u);
    EXPECT_TRUE(doc.layoutModified);

    // The changed file's item takes the file's facts and must make its thumbnail again.
    b = doc.Item("b.jpg");
    EXPECT_EQ(b->m_madeThumbnail, 0u);
    EXPECT_EQ(b->m_thumbWidth, 0u);
    EXPECT_EQ(b->m_fileInfo.width, 0u);
    EXPECT_EQ(glimmora::TimeTFromFileTime(b->m_fileTime), 2000000);
    // The new item is the known record under this folder's name, with an id of its own.
    CImageItem* d = doc.Item("d.jpg");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_path, "d.jpg");
    EXPECT_EQ(d->m_fields.keywords, "beach");
    EXPECT_NE(d->m_id, 77u);
    EXPECT_EQ(d->m_fileSize, 3u);

    // The stored order is the new one.
    CDWordArray ids;
    ASSERT_TRUE(doc.GetStorage()->LoadItemIds(ids));
    EXPECT_EQ(ids.GetSize(), 3);
}

TEST_F(FolderTest, AlbumInTheFolderIsReportedButKeepsItsPictureUntilTheRefill)
{
    const std::string folder = MakeFolder("Photos");
    WriteFileBytes(folder + "/trip.kda", "not really an album");
    StandInDoc doc(folder);
    RefillFromFolder(doc, FALSE);
    CImageItem* album = doc.Item("trip.kda");
    ASSERT_NE(album, nullptr);
    EXPECT_EQ(album->m_albumFile, 1u);
    album->m_madeThumbnail = 1;
    const FILETIME before = album->m_fileTime;

    WriteFileBytes(folder + "/trip.kda", "still not an album, longer");
    EXPECT_TRUE(RefreshFromFolder(doc));
    EXPECT_EQ(album->m_madeThumbnail, 1u);
    EXPECT_EQ(CompareFileTime(&album->m_fileTime, &before), 0);
}

// Runs the two rescans against a folder the process cannot list and checks that nothing
// was dropped, written or reordered.
int RescansChangeNothing(StandInDoc& doc, const std::string& folder)
{
    CFolderListing listing;
    if (listing.Read(folder.c_str())) {
        std::fprintf(stderr, "the folder could still be listed: %s\n", folder.c_str());
        return 2;
    }
    const int saves = doc.orderSaves;
    if (RefreshFromFolder(doc) || RefillFromFolder(doc, FALSE)) {
        std::fprintf(stderr, "a rescan of an unlistable folder reported success\n");
        return 3;
    }
    if (doc.GetItemCount() != 2 || doc.unmapped != 0 || doc.orderSaves != saves
        || doc.writes != 0) {
        std::fprintf(stderr, "items %d, unmapped %d, order saves %d, writes %d\n",
            doc.GetItemCount(), doc.unmapped, doc.orderSaves - saves, doc.writes);
        return 4;
    }
    return 0;
}

TEST_F(FolderTest, FolderThatCannotBeListedKeepsItsStoredData)
{
    const std::string folder = MakeFolder("Share");
    WriteFileBytes(folder + "/a.jpg", "a");
    WriteFileBytes(folder + "/b.jpg", "b");
    StandInDoc doc(folder);
    RefillFromFolder(doc, FALSE);
    ASSERT_EQ(doc.GetItemCount(), 2);
    CDWordArray storedBefore;
    ASSERT_TRUE(doc.GetStorage()->LoadItemIds(storedBefore));

    // Permissions removed. The superuser reads any folder, so the check then runs in a child
    // that has given up its rights.
    ASSERT_EQ(chmod(folder.c_str(), 0), 0);
    const int status = RunInChild([&]() {
        if (geteuid() == 0) {
            chmod(TempHome().c_str(), 0711);
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return 5;
        }
        return RescansChangeNothing(doc, folder);
    });
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(status, 0) << "see the child's message above";

    // The folder gone altogether (a share that is down, a disc taken out).
    std::filesystem::rename(folder, HomePath("Elsewhere"));
    EXPECT_EQ(RescansChangeNothing(doc, folder), 0);
    CDWordArray storedAfter;
    ASSERT_TRUE(doc.GetStorage()->LoadItemIds(storedAfter));
    EXPECT_EQ(storedAfter.GetSize(), storedBefore.GetSize());
}

// --- The watch ------------------------------------------------------------------------------

std::vector<DWORD> g_notices; // tick counts of the notices received by the test window

LRESULT CALLBACK NoticeWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CORVA_MONITORING_NOTIFY) {
        g_notices.push_back(GetTickCount());
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeNoticeWindow()
{
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = &NoticeWindowProc;
        wc.lpszClassName = "FolderWatchTestWindow";
        return RegisterClass(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    return CreateWindowEx(0, "FolderWatchTestWindow", nullptr, WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
        nullptr, nullptr, nullptr);
}

TEST_F(FolderTest, BurstOfCopiesGivesOneNoticeAfterTheFolderSettles)
{
    const std::string folder = MakeFolder("Watched");
    HWND window = MakeNoticeWindow();
    ASSERT_NE(window, nullptr);
    g_notices.clear();

    CFolderWatch watch;
    EXPECT_FALSE(watch.StartMonitoring(folder.c_str(), nullptr)); // nobody to tell
    EXPECT_FALSE(watch.IsMonitoring());
    ASSERT_TRUE(watch.StartMonitoring(folder.c_str(), window));
    EXPECT_TRUE(watch.StartMonitoring(folder.c_str(), window)); // runs already

    // Ten files copied in well under a second.
    char name[32];
    for (int i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof(name), "/copy%d.jpg", i);
        WriteFileBytes(folder + name, std::string(4096, 'x'));
    }
    const DWORD lastCopy = GetTickCount();
    ASSERT_TRUE(PumpUntil([] { return !g_notices.empty(); }, kPatienceMs))
        << "no notice after the copies";
    std::printf(
        "notice %lu ms after the last copy\n", static_cast<unsigned long>(g_notices[0] - lastCopy));
    // Well past the settle time, no second notice has come.
    PumpUntil([] { return false; }, 3 * CFolderWatch::kSettleMs);
    EXPECT_EQ(g_notices.size(), 1u);

    // With notices off, changes are seen but nobody is told.
    watch.SetMonitorNotify(FALSE);
    WriteFileBytes(folder + "/quiet.jpg", "q");
    PumpUntil([] { return false; }, 3 * CFolderWatch::kSettleMs);
    EXPECT_EQ(g_notices.size(), 1u);
    watch.SetMonitorNotify(TRUE);

    watch.StopMonitoring();
    EXPECT_FALSE(watch.IsMonitoring());
    WriteFileBytes(folder + "/late.jpg", "l");
    PumpUntil([] { return false; }, 3 * CFolderWatch::kSettleMs);
    EXPECT_EQ(g_notices.size(), 1u);
    DestroyWindow(window);
}

TEST_F(FolderTest, FolderThatCannotBeWatchedSendsNothing)
{
    HWND window = MakeNoticeWindow();
    ASSERT_NE(window, nullptr);
    g_notices.clear();
    CFolderWatch watch;
    EXPECT_FALSE(watch.StartMonitoring(HomePath("missing").c_str(), window));
    EXPECT_FALSE(watch.IsMonitoring());
    watch.StopMonitoring(); // nothing to stop
    EXPECT_TRUE(g_notices.empty());
    DestroyWindow(window);
}

} // namespace
