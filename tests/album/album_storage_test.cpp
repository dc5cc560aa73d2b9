// tests/album/album_storage_test.cpp
//
// Album files through CAlbumStorage: a filled album read back whole by another process, the
// item list and category versions, open failures that never show an unreadable album as an
// empty one, read-only albums, reference counts, compaction, orphans, thumbnails and raw
// entries, ids never handed out twice, and albums killed at random moments while they commit.
#include "album/album_storage.h"

#include "album/internal/archive_helpers.h"
#include "core/compound_file.h"
#include "core/settings.h"
#include "platform/ole/storage.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "tests/album/test_thumbnail.h"
#include "tests/support/file_read_counter.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::RunInChild;
using glimmora::test::WriteFileBytes;

namespace {

// Opens an album and releases it at scope end.
class OpenAlbum {
public:
    explicit OpenAlbum(const std::string& path, BOOL readOnly = FALSE)
        : m_storage(new CAlbumStorage)
    {
        m_opened = m_storage->Open(path.c_str(), TRUE, FALSE, readOnly);
        m_result = m_storage->GetOpenResult();
        if (!m_opened) {
            CString ignored;
            m_storage->AddRef(); // the count is 0 after a failed open
            m_storage->Release(ignored);
            m_storage = nullptr;
        }
    }
    ~OpenAlbum()
    {
        CString path;
        if (m_storage)
            m_storage->Release(path);
    }
    CAlbumStorage* operator->() const { return m_storage; }
    CAlbumStorage* get() const { return m_storage; }
    BOOL opened() const { return m_opened; }
    HRESULT result() const { return m_result; }

private:
    CAlbumStorage* m_storage;
    BOOL m_opened = FALSE;
    HRESULT m_result = S_OK;
};

std::string NewAlbum(const char* name = "test.kda")
{
    const std::string path = HomePath(name);
    EXPECT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
    return path;
}

// Writes a raw stream of versioned DWORD ids straight into a file.
// cut: bytes left off the end, as a save cut short leaves the list.
void PutIds(IStorage* file, const char* name, const std::vector<DWORD>& ids, size_t cut = 0)
{
    auto stream = ComPtr<IStream>::Adopt(CreateStorageStream(file, name));
    ASSERT_NE(stream.Get(), nullptr);
    const std::vector<BYTE> bytes = album_archive::StoreToBytes([&](CArchive& ar) {
        ar << DWORD(0x10009);
        CDWordArray a;
        for (DWORD id : ids)
            a.Add(id);
        a.Serialize(ar);
    });
    ASSERT_LE(cut, bytes.size());
    WriteStorageStream(stream.Get(), bytes.data(), static_cast<DWORD>(bytes.size() - cut));
}

std::vector<DWORD> Ids(const CDWordArray& a)
{
    return std::vector<DWORD>(a.begin(), a.end());
}

CAlbumItem* MakeItem(const char* path, const char* label)
{
    auto* item = new CAlbumItem;
    item->m_path = path;
    item->m_fields.thumbLabel = label;
    item->SetThumbnailBitmap(album_test::MakeThumbnailBitmap(8, 6));
    return item;
}

} // namespace

TEST(AlbumStorage, NewAlbumHoldsOnlyTheCounter)
{
    const std::string path = NewAlbum();
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
    ASSERT_NE(file.Get(), nullptr);
    EXPECT_EQ(ReadItemCounter(file.Get()), 1u);
    ElementEnum e;
    ASSERT_TRUE(BeginEnumElements(file.Get(), &e));
    std::vector<std::string> names;
    while (NextStorageElement(&e))
        names.push_back(e.name);
    EndEnumElements(&e);
    file.Reset();
    EXPECT_EQ(names, std::vector<std::string> { "Abracadabra" });

    OpenAlbum album(path);
    ASSERT_TRUE(album.opened());
    auto item = ComPtr<CAlbumItem>::Adopt(MakeItem("/p/a.jpg", ""));
    ASSERT_TRUE(album->StoreItem(item.Get()));
    EXPECT_EQ(item->m_id, 2u);
    EXPECT_EQ(item->m_dirty, 0u);
    auto back = ComPtr<CImageItem>::Adopt(album->LoadItem(2, nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_path, "/p/a.jpg");
    EXPECT_EQ(album->LoadItem(99, nullptr), nullptr);
}

TEST(AlbumStorage, FilledAlbumIsReadBackWholeByAnotherProcess)
{
    const std::string path = NewAlbum();
    {
        OpenAlbum album(path);
        ASSERT_TRUE(album.opened());
        CDWordArray ids;
        for (int i = 0; i < 3; ++i) {
            CString itemPath, label;
            itemPath.Format("/Photos/Img_%d.JPG", i);
            label.Format("Label %d", i);
            auto item = ComPtr<CAlbumItem>::Adopt(MakeItem(itemPath, label));
            item->m_fields.categoryIds.Add(1);
            item->m_fields.customValues.Add("Paris");
            ASSERT_TRUE(album->StoreItem(item.Get()));
            ASSERT_TRUE(album->SaveThumbnail(item.Get(), TRUE));
            ids.Add(item->m_id);
        }
        EXPECT_TRUE(album->SaveItemIds(ids));

        DocumentSettings settings(1);
        settings.albumName = "Trip";
        settings.pictureItem = 3;
        EXPECT_TRUE(album->SaveSettings(settings));
        CWindowLayout layout;
        layout.layoutWin = 2;
        EXPECT_TRUE(album->SaveWindowLayout(layout));
        CStringArray fields;
        fields.Add("Place");
        EXPECT_TRUE(album->SaveFieldNames(fields));
        CMapStringToPtr cats;
        cats["Family"] = reinterpret_cast<void*>(1);
        CStringArray catNames;
        catNames.Add("Family");
        EXPECT_TRUE(album->SaveCategories(cats, catNames));
        CStringArray music;
        music.Add("/m/a.mid");
        EXPECT_TRUE(album->SaveMusicList(music));
        CStoredBlob search;
        search.bytes = { 1, 2, 3 };
        EXPECT_TRUE(album->SaveSearch(search));
        CDWordArray found;
        found.Add(3);
        EXPECT_TRUE(album->SaveFoundItems(found));
        CStoredBlob show;
        show.bytes = { 9, 8, 7, 6 };
        EXPECT_TRUE(album->SaveSlideshowSettings(show));
        CDWordArray order;
        order.Add(4);
        order.Add(2);
        EXPECT_TRUE(album->SaveCustomOrder("By date", order));
        EXPECT_TRUE(album->SaveCustomFilter("Paris only", order, search));
        CMapStringToPtr keywords;
        keywords["sea"] = nullptr;
        keywords["sun"] = nullptr;
        EXPECT_TRUE(album->SaveKeywords(keywords));
        const BYTE raw[] = { 5, 6, 7 };
        EXPECT_TRUE(album->WriteBlobByName("song.mp3", raw, 3, "Audio"));
        EXPECT_TRUE(album->WritePlaylistItem(12, raw, 2));
        CMapStringToPtr plMap;
        plMap["/m/a.mid"] = reinterpret_cast<void*>(12);
        EXPECT_TRUE(album->SavePlaylistMap(plMap));
    }

    const int status = RunInChild([&]() {
        OpenAlbum album(path);
        EXPECT_TRUE(album.opened());
        if (!album.opened())
            return 1;
        CDWordArray ids;
        EXPECT_TRUE(album->LoadItemIds(ids));
        EXPECT_EQ(Ids(ids), (std::vector<DWORD> { 2, 3, 4 }));
        for (DWORD id : ids) {
            auto item = ComPtr<CImageItem>::Adopt(album->LoadItem(id, nullptr));
            EXPECT_TRUE(item);
            if (!item)
                return 2;
            EXPECT_NE(dynamic_cast<CAlbumItem*>(item.Get()), nullptr);
            CString expected;
            expected.Format("Label %lu", static_cast<unsigned long>(id - 2));
            EXPECT_EQ(item->m_fields.thumbLabel, expected);
            EXPECT_EQ(item->m_fields.customValues[0], "Paris");
            EXPECT_TRUE(album->LoadThumbnail(item.Get()));
            EXPECT_TRUE(item->GetThumbnailBitmap() && item->GetThumbnailBitmap()->Width == 8);
        }
        DocumentSettings settings(1);
        EXPECT_TRUE(album->LoadSettings(settings));
        EXPECT_EQ(settings.albumName, "Trip");
        EXPECT_EQ(settings.pictureItem, 3u);
        CWindowLayout layout;
        EXPECT_TRUE(album->LoadWindowLayout(layout));
        EXPECT_EQ(layout.layoutWin, 2u);
        CStringArray fields;
        EXPECT_TRUE(album->LoadFieldNames(fields));
        EXPECT_EQ(fields[0], "Place");
        CMapStringToPtr cats;
        CStringArray catNames;
        EXPECT_TRUE(album->LoadCategories(cats, catNames));
        void* id = nullptr;
        EXPECT_TRUE(cats.Lookup("Family", id));
        EXPECT_EQ(catNames.GetSize(), 1);
        CStringArray music;
        EXPECT_TRUE(album->LoadMusicList(music));
        EXPECT_EQ(music[0], "/m/a.mid");
        CStoredBlob search;
        EXPECT_TRUE(album->LoadSearch(search));
        EXPECT_EQ(search.bytes, (std::vector<BYTE> { 1, 2, 3 }));
        CDWordArray found;
        EXPECT_TRUE(album->LoadFoundItems(found));
        EXPECT_EQ(Ids(found), std::vector<DWORD> { 3 });
        CStoredBlob show;
        EXPECT_TRUE(album->LoadSlideshowSettings(show));
        EXPECT_EQ(show.bytes, (std::vector<BYTE> { 9, 8, 7, 6 }));
        CStringArray orders;
        album->ListCustomOrders(orders);
        EXPECT_EQ(orders.GetSize(), 1);
        CDWordArray order;
        EXPECT_TRUE(album->LoadCustomOrder("By date", order));
        EXPECT_EQ(Ids(order), (std::vector<DWORD> { 4, 2 }));
        CStringArray filters;
        album->ListCustomFilters(filters);
        EXPECT_EQ(filters.GetSize(), 1);
        CDWordArray filterIds;
        CStoredBlob criteria;
        EXPECT_TRUE(album->LoadCustomFilter("Paris only", filterIds, criteria));
        EXPECT_EQ(criteria.bytes, (std::vector<BYTE> { 1, 2, 3 }));
        CMapStringToPtr keywords;
        EXPECT_TRUE(album->LoadKeywords(keywords));
        EXPECT_EQ(keywords.GetCount(), 2);
        BYTE* data = nullptr;
        DWORD size = 0;
        EXPECT_TRUE(album->ReadBlobByName("song.mp3", &data, &size, "Audio"));
        EXPECT_EQ(size, 3u);
        delete[] data;
        EXPECT_TRUE(album->ReadPlaylistItem(12, &data, &size));
        EXPECT_EQ(size, 2u);
        delete[] data;
        CMapStringToPtr plMap;
        EXPECT_TRUE(album->LoadPlaylistMap(plMap));
        EXPECT_EQ(plMap.GetCount(), 1);
        return ::testing::Test::HasFailure() ? 3 : 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(AlbumStorage, ItemListComesFromDirOrDirSave)
{
    // Each row: "Dir" and "DirSave" contents (empty list: the stream is missing), result.
    const struct {
        std::vector<DWORD> dir, dirSave;
        bool haveDir, haveDirSave;
        BOOL result;
        std::vector<DWORD> expected;
        size_t dirSaveCut = 0; // "DirSave" cut short by this many bytes
    } kRows[] = {
        { { 3, 1, 2 }, { 3, 1, 2, 4 }, true, true, TRUE, { 3, 1, 2, 4 } },
        { { 1, 2 }, { 2, 1 }, true, true, TRUE, { 1, 2 } },
        { {}, { 5 }, false, true, TRUE, { 5 } },
        { {}, {}, false, false, FALSE, { 77 } },
        // A "DirSave" whose count differs but whose ids are cut short cannot stand in.
        { { 3, 1, 2 }, { 3, 1, 2, 4 }, true, true, TRUE, { 3, 1, 2 }, 2 },
        { {}, { 5, 6 }, false, true, FALSE, { 77 }, 1 },
    };
    int n = 0;
    for (const auto& row : kRows) {
        CString name;
        name.Format("ids%d.kda", n++);
        const std::string path = NewAlbum(name);
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
        ASSERT_NE(file.Get(), nullptr);
        if (row.haveDir)
            PutIds(file.Get(), "Dir", row.dir);
        if (row.haveDirSave)
            PutIds(file.Get(), "DirSave", row.dirSave, row.dirSaveCut);
        CommitStorage(file.Get());
        file.Reset();

        OpenAlbum album(path);
        CDWordArray ids;
        ids.Add(77);
        EXPECT_EQ(album->LoadItemIds(ids), row.result) << n;
        EXPECT_EQ(Ids(ids), row.expected) << n;
    }
}

TEST(AlbumStorage, ItemListReadsDirSaveOnlyWhenItCanStandIn)
{
    // "Dir" and "DirSave" of one length: the list is "Dir"'s, and of "DirSave" only the
    // count that heads it is read. Of another length, "DirSave" is read whole.
    std::vector<DWORD> many(20000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<DWORD>(i + 1);
    std::vector<DWORD> other = many;
    other.back() = 99999;
    std::vector<DWORD> longer = many;
    longer.push_back(99999);
    const size_t listBytes = many.size() * 4;
    int n = 0;
    for (const std::vector<DWORD>* saved : { &other, &longer }) {
        CString name;
        name.Format("both%d.kda", n++);
        const std::string path = NewAlbum(name);
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
        ASSERT_NE(file.Get(), nullptr);
        PutIds(file.Get(), "Dir", many);
        PutIds(file.Get(), "DirSave", *saved);
        CommitStorage(file.Get());
        file.Reset();

        glimmora::test::FileReadCounter reads(path);
        OpenAlbum album(path, TRUE);
        ASSERT_TRUE(album.opened());
        reads.Reset();
        CDWordArray ids;
        ASSERT_TRUE(album->LoadItemIds(ids));
        EXPECT_EQ(Ids(ids), saved == &other ? many : longer) << n;
        EXPECT_GE(reads.BytesRead(), listBytes) << n;
        if (saved == &other)
            EXPECT_LT(reads.BytesRead(), listBytes + listBytes / 4) << n;
        else
            EXPECT_GE(reads.BytesRead(), 2 * listBytes) << n;
    }
}

TEST(AlbumStorage, CategoriesBefore0x10008HaveNoNameList)
{
    const std::string path = NewAlbum();
    for (DWORD version : { 0x10007u, 0x10009u }) {
        {
            auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
            auto s = ComPtr<IStream>::Adopt(CreateStorageStream(file.Get(), "Cats"));
            const std::vector<BYTE> bytes = album_archive::StoreToBytes([&](CArchive& ar) {
                ar << version << DWORD(1) << CString("Family") << DWORD(4) << DWORD(1)
                   << CString("Family");
            });
            WriteStorageStream(s.Get(), bytes.data(), static_cast<DWORD>(bytes.size()));
            s.Reset();
            CommitStorage(file.Get());
        }
        OpenAlbum album(path);
        CMapStringToPtr cats;
        CStringArray names;
        EXPECT_TRUE(album->LoadCategories(cats, names));
        EXPECT_EQ(cats.GetCount(), 1);
        EXPECT_EQ(names.GetSize(), version >= 0x10008 ? 1 : 0);
    }
}

TEST(AlbumStorage, UnreadableAlbumsFailToOpenAndStayUntouched)
{
    OpenAlbum missing(HomePath("missing.kda"));
    EXPECT_FALSE(missing.opened());

    // Damaged: the open fails with the engine's reason and the bytes stay as they were.
    const std::string damaged = HomePath("damaged.kda");
    WriteFileBytes(damaged, std::string(1024, '\x55'));
    auto* storage = new CAlbumStorage;
    EXPECT_FALSE(storage->Open(damaged.c_str(), TRUE, FALSE, FALSE));
    EXPECT_TRUE(FAILED(storage->GetOpenResult()));
    storage->AddRef(); // the count is 0 after a failed open
    CString ignored;
    storage->Release(ignored);
    EXPECT_EQ(ReadFileBytes(damaged), std::string(1024, '\x55'));

    // Held open elsewhere: no empty album that drops what is saved into it.
    const std::string path = NewAlbum("held.kda");
    {
        OpenAlbum first(path);
        ASSERT_TRUE(first.opened());
        const std::string before = ReadFileBytes(path);
        const int status = RunInChild([&]() {
            auto* other = new CAlbumStorage;
            const BOOL opened = other->Open(path.c_str(), TRUE, FALSE, FALSE);
            const HRESULT hr = other->GetOpenResult();
            if (!opened) {
                other->AddRef(); // the count is 0 after a failed open
            }
            CString p;
            other->Release(p);
            return (!opened && FAILED(hr)) ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ReadFileBytes(path), before);
    }
}

TEST(AlbumStorage, ParkingAlbumIsMadeOrKeptAside)
{
    const std::string parking = HomePath("parking.kdr");
    {
        OpenAlbum missing(parking);
        ASSERT_TRUE(missing.opened());
        EXPECT_FALSE(missing->HasStorage());
        EXPECT_EQ(missing->NewItemId(), static_cast<DWORD>(-1));
    }
    WriteFileBytes(parking, "not an album at all, but links the user had");
    {
        OpenAlbum damaged(parking);
        ASSERT_TRUE(damaged.opened());
        EXPECT_TRUE(damaged->HasStorage());
    }
    EXPECT_EQ(ReadFileBytes(parking + "_"), "not an album at all, but links the user had");
}

TEST(AlbumStorage, ReadOnlyAlbumsWriteNothing)
{
    const std::string path = NewAlbum();
    const std::string before = ReadFileBytes(path);
    {
        OpenAlbum album(path, TRUE);
        ASSERT_TRUE(album.opened());
        EXPECT_TRUE(album->IsReadOnly());
        DocumentSettings settings(1);
        EXPECT_FALSE(album->SaveSettings(settings));
        auto item = ComPtr<CAlbumItem>::Adopt(MakeItem("/x.jpg", ""));
        EXPECT_FALSE(album->StoreItem(item.Get()));
        EXPECT_EQ(item->m_id, 0u);
    }
    EXPECT_EQ(ReadFileBytes(path), before);

    chmod(path.c_str(), 0444);
    {
        OpenAlbum album(path);
        ASSERT_TRUE(album.opened());
        EXPECT_TRUE(album->IsReadOnly());
        CStringArray names;
        EXPECT_FALSE(album->SaveFieldNames(names));
    }
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(AlbumStorage, ReferenceCountsAndReopen)
{
    const std::string path = NewAlbum();
    auto* storage = new CAlbumStorage;
    ASSERT_TRUE(storage->Open(path.c_str(), TRUE, FALSE, FALSE));
    storage->AddRef(); // the storage's own count, given back through Release(path) below
    EXPECT_EQ(storage->GetRefCount(), 2);
    storage->Close();
    EXPECT_FALSE(storage->HasStorage());
    ASSERT_TRUE(storage->Reopen());
    EXPECT_EQ(storage->GetRefCount(), 2);
    EXPECT_TRUE(storage->HasStorage());
    CString handedBack = "untouched";
    EXPECT_FALSE(storage->Release(handedBack));
    EXPECT_EQ(handedBack, "untouched");
    EXPECT_TRUE(storage->Release(handedBack));
    EXPECT_EQ(handedBack, path.c_str());
}

TEST(AlbumStorage, CompactionKeepsTheAlbumWhenAWriteFails)
{
    const std::string path = NewAlbum();
    OpenAlbum album(path);
    ASSERT_TRUE(album.opened());
    CDWordArray ids;
    for (int i = 0; i < 20; ++i) {
        auto item = ComPtr<CAlbumItem>::Adopt(MakeItem("/p/x.jpg", "kept"));
        item->m_encodedThumb.assign(4000, static_cast<BYTE>(i));
        ASSERT_TRUE(album->StoreItem(item.Get()));
        album->SaveThumbnail(item.Get(), TRUE);
        ids.Add(item->m_id);
    }
    for (int i = 0; i < 15; ++i)
        album->DeleteItem(ids[i]);
    album->Close();
    album->Reopen();
    const std::string before = ReadFileBytes(path);

    BOOL compacted = TRUE;
    {
        glimmora::os::ScopedFailure full(glimmora::os::Call::Write, 1, ENOSPC, 0);
        glimmora::os::ScopedFailure fullP(glimmora::os::Call::PWrite, 1, ENOSPC, 0);
        EXPECT_TRUE(album->Compact(nullptr, &compacted));
    }
    EXPECT_FALSE(compacted);
    EXPECT_EQ(ReadFileBytes(path), before);
    auto survivor = ComPtr<CImageItem>::Adopt(album->LoadItem(ids[19], nullptr));
    ASSERT_TRUE(survivor);
    EXPECT_EQ(survivor->m_fields.thumbLabel, "kept");

    EXPECT_TRUE(album->Compact(nullptr, &compacted));
    EXPECT_TRUE(compacted);
    EXPECT_LE(ReadFileBytes(path).size(), before.size());
    auto again = ComPtr<CImageItem>::Adopt(album->LoadItem(ids[19], nullptr));
    ASSERT_TRUE(again);
    BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(album->ReadThumbnailData(again->m_id, &data, &size));
    EXPECT_EQ(size, 4000u);
    delete[] data;
}

// The records a repair removes are exactly those the list to keep does not name, whatever the
// list's order, repeats or ids the album does not hold; the kept ones keep their thumbnails.
TEST(AlbumStorage, RemoveOrphanItemsKeepsExactlyTheListed)
{
    const std::string path = NewAlbum();
    OpenAlbum album(path);
    std::vector<DWORD> all;
    for (int i = 0; i < 60; ++i) {
        auto item = ComPtr<CAlbumItem>::Adopt(MakeItem("/p/o.jpg", ""));
        ASSERT_TRUE(album->StoreItem(item.Get()));
        ASSERT_TRUE(album->SaveThumbnail(item.Get(), TRUE));
        all.push_back(item->m_id);
    }
    CDWordArray keep;
    std::set<DWORD> expected;
    for (size_t i = all.size(); i-- > 0;) {
        if (i % 3 == 0 || i % 7 == 0) {
            keep.Add(all[i]);
            expected.insert(all[i]);
            if (i % 2 == 0)
                keep.Add(all[i]); // named twice
        }
    }
    keep.Add(*std::max_element(all.begin(), all.end()) + 1000); // no such record
    ASSERT_TRUE(album->RemoveOrphanItems(keep, nullptr));
    CDWordArray listed;
    album->ListItemIds(listed);
    const std::vector<DWORD> left = Ids(listed);
    EXPECT_EQ(std::set<DWORD>(left.begin(), left.end()), expected);
    EXPECT_EQ(left.size(), expected.size());
    for (DWORD id : all) {
        BYTE* data = nullptr;
        DWORD size = 0;
        const BOOL has = album->ReadThumbnailData(id, &data, &size);
        delete[] data;
        EXPECT_EQ(has != FALSE, expected.count(id) != 0) << id;
    }
}

TEST(AlbumStorage, OrphansThumbnailsAndBlobs)
{
    const std::string path = NewAlbum();
    OpenAlbum album(path);
    CDWordArray keep;
    for (int i = 0; i < 4; ++i) {
        auto item = ComPtr<CAlbumItem>::Adopt(MakeItem("/p/y.jpg", ""));
        album->StoreItem(item.Get());
        album->SaveThumbnail(item.Get(), TRUE);
        if (i % 2 == 0)
            keep.Add(item->m_id);
    }
    HANDLE stop = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_FALSE(album->RemoveOrphanItems(keep, stop)); // stopped at once: nothing removed
    CDWordArray listed;
    album->ListItemIds(listed);
    EXPECT_EQ(listed.GetSize(), 4);
    ResetEvent(stop);
    EXPECT_TRUE(album->RemoveOrphanItems(keep, stop));
    CloseHandle(stop);
    listed.RemoveAll();
    album->ListItemIds(listed);
    EXPECT_EQ(Ids(listed).size(), 2u);

    // Thumbnail data: nothing for 4 bytes, the rest after the first 4 otherwise.
    auto small = ComPtr<CAlbumItem>::Adopt(MakeItem("/s.jpg", ""));
    small->SetThumbnailBitmap(nullptr);
    album->StoreItem(small.Get());
    album->SaveThumbnail(small.Get(), TRUE);
    BYTE* data = nullptr;
    DWORD size = 0;
    EXPECT_FALSE(album->ReadThumbnailData(small->m_id, &data, &size));
    auto big = ComPtr<CAlbumItem>::Adopt(MakeItem("/b.jpg", ""));
    big->m_encodedThumb.assign(996, 7);
    album->StoreItem(big.Get());
    album->SaveThumbnail(big.Get(), TRUE);
    ASSERT_TRUE(album->ReadThumbnailData(big->m_id, &data, &size));
    EXPECT_EQ(size, 996u);
    delete[] data;
    EXPECT_TRUE(album->DeleteThumbnail(big->m_id));
    EXPECT_FALSE(album->ReadThumbnailData(big->m_id, &data, &size));

    // The album's own switch turns thumbnail saving off.
    album->SetSaveThumbnails(FALSE);
    big->m_encodedThumb.assign(10, 1);
    EXPECT_FALSE(album->SaveThumbnail(big.Get(), TRUE));

    EXPECT_TRUE(album->WriteBlobById(5, nullptr, 0, "Images"));
    data = nullptr;
    ASSERT_TRUE(album->ReadBlobById(5, &data, &size, "Images"));
    EXPECT_EQ(size, 0u);
    delete[] data;
    CMapStringToPtr map;
    map["kept"] = reinterpret_cast<void*>(1);
    album->SavePlaylistMap(CMapStringToPtr());
    EXPECT_TRUE(album->LoadPlaylistMap(map));
    EXPECT_EQ(map.GetCount(), 1);
    CStringArray filters;
    album->ListCustomFilters(filters);
    EXPECT_EQ(filters.GetSize(), 0);

    CDWordArray a, b;
    a.Add(1);
    b.Add(2);
    album->SaveCustomOrder("one", a);
    album->SaveCustomOrder("two", b);
    b.Add(3);
    album->SaveCustomOrder("two", b);
    CDWordArray out;
    album->LoadCustomOrder("one", out);
    EXPECT_EQ(Ids(out), std::vector<DWORD> { 1 });
    album->LoadCustomOrder("two", out);
    EXPECT_EQ(Ids(out), (std::vector<DWORD> { 2, 3 }));
    EXPECT_TRUE(album->DeleteCustomOrder("one"));
    CStringArray orders;
    album->ListCustomOrders(orders);
    EXPECT_EQ(orders.GetSize(), 1);

    CMapStringToPtr keywords;
    keywords["sea"] = nullptr;
    album->SaveKeywords(keywords);
    keywords["sea"] = reinterpret_cast<void*>(5);
    album->LoadKeywords(keywords);
    void* value = reinterpret_cast<void*>(1);
    keywords.Lookup("sea", value);
    EXPECT_EQ(value, nullptr);
}

TEST(AlbumStorage, DamagedItemRecordComesBackDirty)
{
    const std::string path = NewAlbum();
    {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
        auto s = ComPtr<IStream>::Adopt(CreateStorageStream(file.Get(), "9"));
        WriteStorageStream(s.Get(), "\x09\x00\x01\x00\x05/a.jp", 10);
        s.Reset();
        CommitStorage(file.Get());
    }
    OpenAlbum album(path);
    auto item = ComPtr<CImageItem>::Adopt(album->LoadItem(9, nullptr));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->m_dirty, 1u);
}

TEST(AlbumStorage, ItemsThatAreAlbums)
{
    const std::string path = NewAlbum("inner.kda");
    DWORD coverId = 0;
    {
        OpenAlbum album(path);
        auto cover = ComPtr<CAlbumItem>::Adopt(MakeItem("/photos/cover.jpg", ""));
        ASSERT_TRUE(album->StoreItem(cover.Get()));
        ASSERT_TRUE(album->SaveThumbnail(cover.Get(), TRUE));
        coverId = cover->m_id;
        DocumentSettings settings(1);
        settings.albumName = "Inner";
        settings.pictureItem = coverId;
        settings.itemRoot = "/";
        album->SaveSettings(settings);
    }
    CString name;
    EXPECT_EQ(GetAlbumCoverId(path.c_str(), name), coverId);
    EXPECT_EQ(name, "Inner");
    KitBitmap* coverThumbnail = LoadAlbumCoverThumbnail(path.c_str());
    ASSERT_NE(coverThumbnail, nullptr);
    EXPECT_EQ(coverThumbnail->Height, 6);
    FreeThumbnailBitmap(coverThumbnail);

    auto found = ComPtr<CSearchItem>::Adopt(new CSearchItem);
    found->m_id = coverId;
    EXPECT_TRUE(found->LoadThumbnailFromAlbum(path.c_str()));
    EXPECT_TRUE(found->HasThumbnail());

    auto albumItem = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    CString cover;
    albumItem->GetAlbumCoverPath(cover, path.c_str());
    EXPECT_EQ(albumItem->m_albumStamp, coverId);
    EXPECT_EQ(cover, "/photos/cover.jpg");

    EXPECT_EQ(GetAlbumCoverId(HomePath("none.kda").c_str(), name), static_cast<DWORD>(-1));
    auto missing = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    missing->GetAlbumCoverPath(cover, HomePath("none.kda").c_str());
    EXPECT_TRUE(cover.IsEmpty());
}

// The ids NewItemId hands out in an album damaged before: its counter below the ids its list
// holds, a record and a thumbnail of ids the list lost. Each id is new, and the counter ends
// above every id in use; in direct and transacted albums alike, the list read first or not.
TEST(AlbumStorage, NewItemIdsPassOverEveryIdInUse)
{
    for (const DWORD transacted : { 0u, 1u }) {
        for (const bool listReadFirst : { true, false }) {
            SCOPED_TRACE(std::string(transacted ? "transacted" : "direct")
                + (listReadFirst ? ", list read first" : ", list not read"));
            WriteSettingDword("General", "Transacted", transacted);
            const std::string path = NewAlbum();
            {
                auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
                ASSERT_TRUE(file);
                PutIds(file.Get(), "Dir", { 2, 3, 9 });
                PutIds(file.Get(), "DirSave", { 2, 3, 9 });
                for (DWORD id : { 2u, 3u, 9u, 10u }) // 10: a record the list lost
                    ASSERT_TRUE(ComPtr<IStream>::Adopt(CreateStorageStreamById(file.Get(), id, 0)));
                auto thumbs = ComPtr<IStorage>::Adopt(CreateSubStorage(file.Get(), "THUMBS"));
                ASSERT_TRUE(thumbs); // 12: a thumbnail whose record went
                ASSERT_TRUE(ComPtr<IStream>::Adopt(CreateStorageStreamById(thumbs.Get(), 12, 0)));
                ASSERT_TRUE(SetItemCounter(file.Get(), 2));
            }
            std::vector<DWORD> given;
            {
                OpenAlbum album(path);
                ASSERT_TRUE(album.opened());
                if (listReadFirst) {
                    CDWordArray ids;
                    ASSERT_TRUE(album->LoadItemIds(ids));
                }
                for (int i = 0; i < 3; ++i)
                    given.push_back(album->NewItemId());
                CDWordArray ids;
                for (DWORD id : { 2u, 3u, 9u })
                    ids.Add(id);
                for (DWORD id : given)
                    ids.Add(id);
                ASSERT_TRUE(album->SaveItemIds(ids));
            }
            EXPECT_EQ(given, (std::vector<DWORD> { 11, 13, 14 }));
            auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path.c_str(), STG_MODE_READONLY));
            ASSERT_TRUE(file);
            EXPECT_EQ(ReadItemCounter(file.Get()), 14u);
            file.Reset();
            std::filesystem::remove(path);
        }
    }
}

TEST(AlbumStorage, TransactedAlbumsKeepEveryWrite)
{
    WriteSettingDword("General", "Transacted", 1);
    const std::string path = NewAlbum();
    {
        OpenAlbum album(path);
        ASSERT_TRUE(album.opened());
        auto item = ComPtr<CAlbumItem>::Adopt(MakeItem("/t/a.jpg", "transacted"));
        ASSERT_TRUE(album->StoreItem(item.Get()));
        ASSERT_TRUE(album->SaveThumbnail(item.Get(), TRUE));
        CMapStringToPtr keywords;
        keywords["late"] = nullptr;
        EXPECT_TRUE(album->SaveKeywords(keywords)); // commits nothing itself
        CStoredBlob criteria;
        CDWordArray ids;
        EXPECT_TRUE(album->SaveCustomFilter("f", ids, criteria));
    }
    const int status = RunInChild([&]() {
        OpenAlbum album(path);
        auto item = ComPtr<CImageItem>::Adopt(album->LoadItem(2, nullptr));
        EXPECT_TRUE(item && item->m_fields.thumbLabel == "transacted");
        EXPECT_TRUE(item && album->LoadThumbnail(item.Get()));
        CMapStringToPtr keywords;
        EXPECT_TRUE(album->LoadKeywords(keywords));
        CStringArray filters;
        album->ListCustomFilters(filters);
        EXPECT_EQ(filters.GetSize(), 1);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
}

// Adding an item in a transacted album (its record, its thumbnail, the list that names it)
// reaches the disk in one commit, as many flushes as any single commit takes, and is whole
// after a kill that follows it. New items stored without a list still commit now and then,
// so that adding many holds bounded memory.
TEST(AlbumStorage, AddingAnItemIsOneCommit)
{
    using glimmora::os::Call;
    WriteSettingDword("General", "Transacted", 1);
    const std::string path = NewAlbum();
    const int status = RunInChild([&]() {
        OpenAlbum album(path);
        if (!album.opened())
            return 2;
        CDWordArray ids;
        auto flushesOf = [](const std::function<void()>& f) {
            glimmora::os::ScopedFailure counter(Call::Fsync, 1000000, EIO);
            f();
            return counter.CallsSeen();
        };
        auto add = [&](const char* label) {
            auto item = ComPtr<CAlbumItem>::Adopt(MakeItem("/t/a.jpg", label));
            EXPECT_TRUE(album->StoreItem(item.Get()));
            EXPECT_TRUE(album->SaveThumbnail(item.Get(), TRUE));
            ids.Add(item->m_id);
            EXPECT_TRUE(album->SaveItemIds(ids));
        };
        // Enough items that commits go in place, and a journal kept from an earlier one.
        for (int i = 0; i < 40; ++i)
            add("first");
        CStringArray music;
        music.Add("walk.mid");
        album->SaveMusicList(music);
        music.Add("run.mid");
        const unsigned oneCommit = flushesOf([&] { album->SaveMusicList(music); });
        EXPECT_GT(oneCommit, 0u);
        EXPECT_EQ(flushesOf([&] { add("second"); }), oneCommit);
        // Stored without a list: the pending records are committed before they pile up.
        EXPECT_GT(flushesOf([&] {
            for (int i = 0; i < 1000; ++i) {
                auto item = ComPtr<CAlbumItem>::Adopt(MakeItem("/t/b.jpg", "unlisted"));
                EXPECT_TRUE(album->StoreItem(item.Get()));
            }
        }),
            0u);
        if (::testing::Test::HasFailure())
            return 1;
        raise(SIGKILL); // after the commits: no close, no last commit
        return 3;
    });
    ASSERT_EQ(status, 128 + SIGKILL);
    OpenAlbum album(path);
    ASSERT_TRUE(album.opened());
    CDWordArray ids;
    ASSERT_TRUE(album->LoadItemIds(ids));
    ASSERT_EQ(ids.GetSize(), 41);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(album->LoadItem(ids[i], nullptr));
        ASSERT_TRUE(item);
        EXPECT_EQ(
            std::string(item->m_fields.thumbLabel), i + 1 < ids.GetSize() ? "first" : "second");
        EXPECT_TRUE(album->LoadThumbnail(item.Get()));
    }
}

// An item list saved again after it grew at its end has its count and its new ids written;
// any other change writes it whole. Either way both streams hold the bytes a whole write
// gives, in direct and transacted albums, across the count's change of form at 0xFFFF too.
TEST(AlbumStorage, SavedItemListHoldsWhatAWholeWriteGives)
{
    auto range = [](DWORD from, DWORD to) {
        std::vector<DWORD> v;
        for (DWORD i = from; i < to; ++i)
            v.push_back(i);
        return v;
    };
    struct Case {
        const char* what;
        std::vector<std::vector<DWORD>> saves; // in order, through one open
    };
    const Case cases[] = {
        { "grown by one, twice", { { 1, 2, 3 }, { 1, 2, 3, 4 }, { 1, 2, 3, 4, 9 } } },
        { "grown from empty", { {}, { 7 }, range(7, 2000) } },
        { "reordered, then grown", { { 1, 2, 3 }, { 2, 1, 3 }, { 2, 1, 3, 5 } } },
        { "shrunk, then grown", { range(2, 900), range(2, 800), range(2, 801) } },
        { "the count changes form", { range(2, 0xFFFF), range(2, 0x10002), range(2, 0x10009) } },
    };
    auto encoded = [](const std::vector<DWORD>& ids) {
        CDWordArray a;
        for (DWORD id : ids)
            a.Add(id);
        return album_archive::StoreToBytes([&](CArchive& ar) {
            ar << kRecordVersion;
            a.Serialize(ar);
        });
    };
    auto stored = [](const std::string& path, const char* name) {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path.c_str(), STG_MODE_READONLY));
        auto stream
            = ComPtr<IStream>::Adopt(OpenStorageStreamEx(file.Get(), name, STG_MODE_READONLY));
        std::vector<BYTE> bytes(stream ? GetStreamLength(stream.Get()) : 0);
        if (stream && !bytes.empty())
            ReadStorageStream(stream.Get(), bytes.data(), static_cast<DWORD>(bytes.size()));
        return bytes;
    };
    for (DWORD transacted : { 0u, 1u }) {
        WriteSettingDword("General", "Transacted", transacted);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (transacted ? ", transacted" : ", direct"));
            const std::string path = NewAlbum();
            {
                OpenAlbum album(path);
                ASSERT_TRUE(album.opened());
                for (const auto& ids : c.saves) {
                    CDWordArray a;
                    for (DWORD id : ids)
                        a.Add(id);
                    ASSERT_TRUE(album->SaveItemIds(a));
                    CDWordArray back;
                    ASSERT_TRUE(album->LoadItemIds(back));
                    ASSERT_EQ(Ids(back), ids);
                }
            }
            const std::vector<BYTE> whole = encoded(c.saves.back());
            EXPECT_TRUE(stored(path, "Dir") == whole);
            EXPECT_TRUE(stored(path, "DirSave") == whole);
            std::remove(path.c_str());
        }
    }
}

namespace {

// Criteria that record which form they were read in.
class FormRecorder : public CObject, public IOlderFormReader {
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << value;
            return;
        }
        ar >> value;
        form = "current";
    }
    void SerializeOlderForm(CArchive& ar, DWORD version) override
    {
        ar >> value;
        form = "older";
        olderVersion = version;
    }
    DWORD value = 0;
    std::string form;
    DWORD olderVersion = 0;
};

} // namespace

TEST(AlbumStorage, SearchCriteriaFormFollowsTheVersionWord)
{
    const std::string path = NewAlbum();
    // Each row: the version word in "SEARCH" and the form it is read in.
    const struct {
        DWORD version;
        const char* form;
    } kRows[] = { { 0x10005, "older" }, { 0x10007, "older" }, { 0x10008, "current" },
        { 0x10009, "current" } };
    for (const auto& row : kRows) {
        {
            auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
            auto s = ComPtr<IStream>::Adopt(CreateStorageStream(file.Get(), "SEARCH"));
            const std::vector<BYTE> bytes = album_archive::StoreToBytes(
                [&](CArchive& ar) { ar << row.version << DWORD(31); });
            WriteStorageStream(s.Get(), bytes.data(), static_cast<DWORD>(bytes.size()));
            s.Reset();
            CommitStorage(file.Get());
        }
        OpenAlbum album(path);
        FormRecorder criteria;
        EXPECT_TRUE(album->LoadSearch(criteria));
        EXPECT_EQ(criteria.form, row.form) << row.version;
        EXPECT_EQ(criteria.value, 31u);
        // A stand-in keeps the bytes and their version, and writes both back.
        CStoredBlob blob;
        EXPECT_TRUE(album->LoadSearch(blob));
        EXPECT_EQ(blob.version, row.version);
        EXPECT_TRUE(album->SaveSearch(blob));
        CStoredBlob again;
        EXPECT_TRUE(album->LoadSearch(again));
        EXPECT_EQ(again.version, row.version);
        EXPECT_EQ(again.bytes, blob.bytes);
    }
}

TEST(AlbumStorage, DamagedNamedStreamsFailTheirReaders)
{
    const std::string path = NewAlbum();
    {
        OpenAlbum album(path);
        DocumentSettings settings(1);
        settings.albumName = "Kept";
        album->SaveSettings(settings);
        CWindowLayout layout;
        album->SaveWindowLayout(layout);
        CStringArray names;
        names.Add("one");
        names.Add("two");
        album->SaveFieldNames(names);
        album->SaveMusicList(names);
        CMapStringToPtr cats;
        cats["c"] = reinterpret_cast<void*>(2);
        album->SaveCategories(cats, names);
        album->SaveKeywords(cats);
        CDWordArray ids;
        ids.Add(1);
        ids.Add(2);
        album->SaveFoundItems(ids);
        album->SaveItemIds(ids);
        album->SaveCustomOrder("o", ids);
        album->SavePlaylistMap(cats);
    }
    // Cut every stream to half its length.
    {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFile(path.c_str()));
        for (const char* name : { "Settings", "WINDOW", "Fields", "MIDI", "Cats", "Keywords_List",
                 "FOUND", "Dir", "DirSave" }) {
            auto s = ComPtr<IStream>::Adopt(OpenStorageStream(file.Get(), name));
            ASSERT_NE(s.Get(), nullptr) << name;
            SetStreamSize(s.Get(), GetStreamLength(s.Get()) / 2);
        }
        auto orders = ComPtr<IStorage>::Adopt(OpenSubStorage(file.Get(), "CustomOrders"));
        auto s = ComPtr<IStream>::Adopt(OpenStorageStream(orders.Get(), "o"));
        SetStreamSize(s.Get(), 5);
        s.Reset();
        orders.Reset();
        auto pl = ComPtr<IStorage>::Adopt(OpenSubStorage(file.Get(), "PLItems"));
        s.Attach(OpenStorageStream(pl.Get(), "PLMap"));
        SetStreamSize(s.Get(), 6);
        s.Reset();
        pl.Reset();
        CommitStorage(file.Get());
    }
    OpenAlbum album(path);
    DocumentSettings settings(1);
    EXPECT_FALSE(album->LoadSettings(settings));
    EXPECT_EQ(settings.albumName, "Kept"); // what was read before the damage stays
    CWindowLayout layout;
    EXPECT_FALSE(album->LoadWindowLayout(layout));
    CStringArray names;
    EXPECT_FALSE(album->LoadFieldNames(names));
    EXPECT_FALSE(album->LoadMusicList(names));
    CMapStringToPtr map;
    EXPECT_FALSE(album->LoadCategories(map, names));
    EXPECT_FALSE(album->LoadKeywords(map));
    CDWordArray ids;
    EXPECT_FALSE(album->LoadFoundItems(ids));
    EXPECT_FALSE(album->LoadItemIds(ids));
    EXPECT_FALSE(album->LoadCustomOrder("o", ids));
    EXPECT_FALSE(album->LoadPlaylistMap(map));
}

TEST(AlbumStorage, RecordStampsTellWhichRecordsChangedSinceTheyWereRead)
{
    const std::string path = NewAlbum();
    const std::uint64_t beforeOpen = CAlbumStorage::TakeRecordStamp();
    OpenAlbum album(path);
    ASSERT_TRUE(album.opened());
    std::vector<DWORD> ids;
    for (int i = 0; i < 3; ++i) {
        const auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        item->m_path.Format("/p/%d.jpg", i);
        ASSERT_TRUE(album->StoreItem(item.Get()));
        ids.push_back(item->m_id);
    }
    const std::uint64_t read = CAlbumStorage::TakeRecordStamp();
    // One record written again, one deleted; the third stays as it was read.
    auto again
        = ComPtr<CAlbumItem>::Adopt(static_cast<CAlbumItem*>(album->LoadItem(ids[0], nullptr)));
    ASSERT_NE(again.Get(), nullptr);
    again->m_fields.comments = "changed";
    ASSERT_TRUE(album->WriteItem(again.Get(), TRUE));
    again.Reset();
    ASSERT_TRUE(album->DeleteItem(ids[1]));
    EXPECT_FALSE(album->RecordUnchangedSince(ids[0], read));
    EXPECT_FALSE(album->RecordUnchangedSince(ids[1], read));
    EXPECT_TRUE(album->RecordUnchangedSince(ids[2], read));
    // A stamp from before the file was opened knows nothing of it.
    EXPECT_FALSE(album->RecordUnchangedSince(ids[2], beforeOpen));
    const std::uint64_t later = CAlbumStorage::TakeRecordStamp();
    EXPECT_TRUE(album->RecordUnchangedSince(ids[0], later));
    // Closed and opened again, the file may have been written by anyone meanwhile.
    album->Close();
    EXPECT_FALSE(album->RecordUnchangedSince(ids[2], later));
    ASSERT_TRUE(album->Reopen());
    EXPECT_FALSE(album->RecordUnchangedSince(ids[2], later));
    EXPECT_TRUE(album->RecordUnchangedSince(ids[2], CAlbumStorage::TakeRecordStamp()));
}

namespace {

// Every element below stg: "a/b" -> stream bytes, "a/" -> "" for a storage; "!<result>" when
// a call failed.
void WalkFile(IStorage* stg, const std::string& prefix, std::map<std::string, std::string>& out)
{
    ElementEnum e;
    if (!BeginEnumElements(stg, &e)) {
        out[prefix + "!"] = "enum";
        return;
    }
    while (NextStorageElement(&e)) {
        const std::string where = prefix + e.name;
        if (!e.isStream) {
            auto sub = ComPtr<IStorage>::Adopt(OpenSubStorageEx(stg, e.name, STG_MODE_READONLY));
            out[where + "/"] = sub ? "" : "!open";
            if (sub)
                WalkFile(sub.Get(), where + "/", out);
            continue;
        }
        auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamEx(stg, e.name, STG_MODE_READONLY));
        const DWORD length = stream ? GetStreamLength(stream.Get()) : 0;
        std::string bytes(length, '\0');
        const DWORD got = stream ? ReadStorageStream(stream.Get(), bytes.data(), length) : 0;
        out[where] = stream && got == length ? bytes : "!read";
    }
    EndEnumElements(&e);
}

} // namespace

// An album borrowed for reading only reads its file on demand: it must answer as one read
// whole, the file's elements (listings and stream contents) and the album's records alike.
TEST(AlbumStorage, ReadOnlyBorrowingAnswersAsAWholeReading)
{
    const std::string path = NewAlbum();
    CDWordArray ids;
    {
        OpenAlbum album(path);
        ASSERT_TRUE(album.opened());
        for (int i = 0; i < 300; ++i) {
            CString itemPath, label;
            itemPath.Format("/Photos/%d/Img_%d.JPG", i / 50, i);
            label.Format("Label %d", i);
            auto item = ComPtr<CAlbumItem>::Adopt(MakeItem(itemPath, label));
            item->m_fields.keywords = i % 7 == 3 ? "needle sea" : "sea";
            ASSERT_TRUE(album->StoreItem(item.Get()));
            ASSERT_TRUE(album->SaveThumbnail(item.Get(), TRUE));
            ids.Add(item->m_id);
        }
        ASSERT_TRUE(album->SaveItemIds(ids));
        DocumentSettings settings(1);
        settings.albumName = "Trip";
        ASSERT_TRUE(album->SaveSettings(settings));
    }
    std::map<std::string, std::string> whole, onDemand;
    {
        auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path.c_str(), STG_MODE_READONLY));
        ASSERT_TRUE(file);
        WalkFile(file.Get(), "", whole);
    }
    {
        auto file = ComPtr<IStorage>::Adopt(
            OpenStorageFileEx(path.c_str(), STG_MODE_READONLY | STG_MODE_ONDEMAND));
        ASSERT_TRUE(file);
        WalkFile(file.Get(), "", onDemand);
    }
    EXPECT_GT(whole.size(), 600u);
    EXPECT_TRUE(whole == onDemand);

    // The records through the album, by id (found by name, no listing first), each line an
    // item's record; one open at a time (both deny the others).
    auto records = [&](BOOL readOnly) {
        std::vector<std::string> lines;
        OpenAlbum album(path, readOnly);
        EXPECT_TRUE(album.opened());
        if (!album.opened())
            return lines;
        CDWordArray listed;
        EXPECT_TRUE(album->LoadItemIds(listed));
        for (DWORD id : Ids(listed)) {
            auto item = ComPtr<CImageItem>::Adopt(album->LoadItem(id, nullptr));
            if (!item) {
                lines.push_back("missing " + std::to_string(id));
                continue;
            }
            lines.push_back(std::to_string(id) + " " + static_cast<const char*>(item->m_path) + " "
                + static_cast<const char*>(item->m_fields.thumbLabel) + " "
                + static_cast<const char*>(item->m_fields.keywords) + " "
                + (album->LoadThumbnail(item.Get()) ? "thumbnail" : "none"));
        }
        auto missing = ComPtr<CImageItem>::Adopt(album->LoadItem(100000, nullptr));
        EXPECT_FALSE(missing);
        DocumentSettings settings(1);
        EXPECT_TRUE(album->LoadSettings(settings));
        lines.push_back(static_cast<const char*>(settings.albumName));
        return lines;
    };
    const std::vector<std::string> writable = records(FALSE);
    EXPECT_EQ(writable.size(), static_cast<size_t>(ids.GetSize()) + 1);
    EXPECT_EQ(records(TRUE), writable);
}

// An album large enough that its file lists FAT sectors past the header's (a DIFAT), opened,
// given a few items and closed again and again, as Add Files does: no close copies the file's
// cold sectors out of the way (every such close copied 4 MB of them), each writes about what
// it adds, and the album reads back whole.
TEST(AlbumStorage, ClosesOfAGrowingLargeAlbumCopyNoColdSectors)
{
    WriteSettingDword("General", "Transacted", 0);
    const std::string path = NewAlbum();
    auto thumbOf = [](INT_PTR i) {
        std::vector<BYTE> bytes(6000);
        unsigned x = static_cast<unsigned>(i) * 2654435761u + 1;
        for (BYTE& b : bytes) {
            x = x * 1103515245u + 12345u;
            b = static_cast<BYTE>(x >> 16);
        }
        return bytes;
    };
    CDWordArray ids;
    auto add = [&](OpenAlbum& album, int count) {
        for (int i = 0; i < count; ++i) {
            auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
            item->m_path = ("/photos/img_" + std::to_string(ids.GetSize()) + ".jpg").c_str();
            item->m_fields.keywords = "river";
            item->m_encodedThumb = thumbOf(ids.GetSize());
            ASSERT_TRUE(album->StoreItem(item.Get()));
            ASSERT_TRUE(album->SaveThumbnail(item.Get(), FALSE));
            ids.Add(item->m_id);
        }
        ASSERT_TRUE(album->SaveItemIds(ids));
    };
    {
        OpenAlbum album(path);
        ASSERT_TRUE(album.opened());
        add(album, 1500);
    }
    ASSERT_GE(static_cast<BYTE>(ReadFileBytes(path)[72]), 1) << "DIFAT sectors";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        StgCommitCounts before {}, after {};
        StgGetCommitCounts(&before);
        {
            OpenAlbum album(path);
            ASSERT_TRUE(album.opened());
            CDWordArray stored;
            ASSERT_TRUE(album->LoadItemIds(stored));
            ASSERT_EQ(stored.GetSize(), ids.GetSize());
            add(album, 25);
        }
        StgGetCommitCounts(&after);
        EXPECT_GE(after.commits - before.commits, 1u) << "committed in place";
        EXPECT_EQ(after.sectorsCopied - before.sectorsCopied, 0u);
        // 25 thumbnails of 12 sectors, their records, the lists' ends and the tables.
        EXPECT_LE(after.sectorsWritten - before.sectorsWritten, 1000u);
    }
    OpenAlbum album(path);
    ASSERT_TRUE(album.opened());
    CDWordArray stored;
    ASSERT_TRUE(album->LoadItemIds(stored));
    ASSERT_EQ(Ids(stored), Ids(ids));
    for (INT_PTR i = 0; i < stored.GetSize(); i += 97) {
        BYTE* data = nullptr;
        DWORD size = 0;
        ASSERT_TRUE(album->ReadThumbnailData(stored[i], &data, &size));
        const std::vector<BYTE> bytes(data, data + size);
        delete[] data;
        EXPECT_EQ(bytes, thumbOf(i)) << "item " << i;
    }
}

namespace {

// How many kills of each mode the test below makes: a few in every run, as many as
// GLIMMORA_ALBUM_KILLS says when it is set (GLIMMORA_ALBUM_KILLS=250 album_tests
// --gtest_filter='*KilledAtRandomMoments*' for the long run).
int KillRounds()
{
    const char* set = std::getenv("GLIMMORA_ALBUM_KILLS");
    return set && std::atoi(set) > 0 ? std::atoi(set) : 10;
}

// The killed child's writes, flushes and renames of files, counted: the one numbered
// g_albumKillAt kills it, a write after doing a part of it, as a kill that comes during a large
// write leaves it: the system copies a write into the file's pages one page after another and
// gives up before the next page when the process is killed, so a write is cut where a page of
// the file ends (g_albumKillPart pages on at most), never inside one.
glimmora::os::OsCallTable g_albumKillReal;
int g_albumKillAt = 0;
int g_albumKillCalls = 0;
size_t g_albumKillPart = 0;
bool AlbumKillNow()
{
    return ++g_albumKillCalls == g_albumKillAt;
}
ssize_t AlbumKillingPWrite(int fd, const void* buf, size_t n, off_t at)
{
    if (AlbumKillNow()) {
        constexpr uint64_t kPageBytes = 4096;
        const uint64_t from = static_cast<uint64_t>(at);
        const uint64_t cut = (from / kPageBytes + g_albumKillPart % 64) * kPageBytes;
        if (cut > from)
            g_albumKillReal.pwrite(
                fd, buf, static_cast<size_t>(std::min<uint64_t>(n, cut - from)), at);
        raise(SIGKILL);
    }
    return g_albumKillReal.pwrite(fd, buf, n, at);
}
ssize_t AlbumKillingWrite(int fd, const void* buf, size_t n)
{
    if (AlbumKillNow())
        raise(SIGKILL);
    return g_albumKillReal.write(fd, buf, n);
}
int AlbumKillingFsync(int fd)
{
    if (AlbumKillNow())
        raise(SIGKILL);
    return g_albumKillReal.fsync(fd);
}
int AlbumKillingFdatasync(int fd)
{
    if (AlbumKillNow())
        raise(SIGKILL);
    return g_albumKillReal.fdatasync(fd);
}
int AlbumKillingRename(const char* from, const char* to)
{
    if (AlbumKillNow())
        raise(SIGKILL);
    return g_albumKillReal.rename(from, to);
}

// Whether the album at path holds together: it opens, its list names each id once, each
// listed id has its record and thumbnail, and its counter is above every listed id.
void ExpectWholeAlbum(const std::string& path)
{
    std::set<DWORD> listed;
    DWORD counter = 0;
    {
        OpenAlbum album(path);
        ASSERT_TRUE(album.opened()) << std::hex << album.result();
        CDWordArray ids;
        ASSERT_TRUE(album->LoadItemIds(ids));
        for (DWORD id : ids) {
            EXPECT_TRUE(listed.insert(id).second) << "id " << id << " listed twice";
            auto item = ComPtr<CImageItem>::Adopt(album->LoadItem(id, nullptr));
            ASSERT_TRUE(item) << "no record of listed id " << id;
            EXPECT_TRUE(album->LoadThumbnail(item.Get())) << "no thumbnail of id " << id;
        }
    }
    auto file = ComPtr<IStorage>::Adopt(OpenStorageFileEx(path.c_str(), STG_MODE_READONLY));
    ASSERT_TRUE(file);
    counter = ReadItemCounter(file.Get());
    if (!listed.empty())
        EXPECT_GE(counter, *listed.rbegin());
}

} // namespace

// A process that adds items to an album, a commit at a time, is killed at random moments (at a
// write, flush or rename of its files drawn at random, a write left part done), over and over,
// in transacted mode (a commit with each item) and in direct mode (a commit as each opening of
// the album is let go). After each kill, before anything of ours opens the file, libgsf's
// `gsf` lists it and reads its item list; then a copy of the file alone, taken elsewhere,
// opens as a whole album, and the album takes the next round's items.
TEST(AlbumStorage, KilledAtRandomMomentsTheAlbumStaysWhole)
{
    if (!glimmora::test::HaveTool("gsf"))
        GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    const int rounds = KillRounds();
    std::mt19937 random(20240611);
    for (const DWORD transacted : { 1u, 0u }) {
        SCOPED_TRACE(transacted ? "transacted" : "direct");
        WriteSettingDword("General", "Transacted", transacted);
        const std::string path = HomePath(transacted ? "kill-t.kda" : "kill-d.kda");
        const std::string copy = HomePath("elsewhere/copy.kda");
        std::filesystem::create_directories(HomePath("elsewhere"));
        EXPECT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
        {
            // Enough items that commits go in place.
            OpenAlbum album(path);
            CDWordArray ids;
            for (int i = 0; i < 40; ++i) {
                auto item = ComPtr<CAlbumItem>::Adopt(MakeItem("/k/first.jpg", "first"));
                ASSERT_TRUE(album->StoreItem(item.Get()));
                ASSERT_TRUE(album->SaveThumbnail(item.Get(), TRUE));
                ids.Add(item->m_id);
            }
            ASSERT_TRUE(album->SaveItemIds(ids));
        }
        int killed = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(round);
            const int killAt = std::uniform_int_distribution<int>(1, 120)(random);
            const size_t part = std::uniform_int_distribution<size_t>(0, 1u << 16)(random);
            const int status = RunInChild([&]() {
                auto& calls = glimmora::os::Calls();
                g_albumKillReal = calls;
                g_albumKillAt = killAt;
                g_albumKillCalls = 0;
                g_albumKillPart = part;
                calls.pwrite = AlbumKillingPWrite;
                calls.write = AlbumKillingWrite;
                calls.fsync = AlbumKillingFsync;
                calls.fdatasync = AlbumKillingFdatasync;
                calls.rename = AlbumKillingRename;
                for (int opening = 0; opening < 200; ++opening) {
                    OpenAlbum album(path);
                    if (!album.opened())
                        return 2;
                    CDWordArray ids;
                    album->LoadItemIds(ids);
                    for (int i = 0; i < 3; ++i) {
                        auto item = ComPtr<CAlbumItem>::Adopt(MakeItem("/k/more.jpg", "more"));
                        album->StoreItem(item.Get());
                        album->SaveThumbnail(item.Get(), TRUE);
                        ids.Add(item->m_id);
                        album->SaveItemIds(ids);
                    }
                }
                return 0;
            });
            ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
            killed += status == 128 + SIGKILL ? 1 : 0;
            // Another reader first, on the file as the kill left it.
            std::string listing, dir;
            ASSERT_EQ(glimmora::test::RunToolForData({ "gsf", "list", path }, &listing), 0);
            EXPECT_NE(listing.find(" Dir\n"), std::string::npos) << listing;
            EXPECT_NE(listing.find(" Abracadabra\n"), std::string::npos) << listing;
            EXPECT_EQ(glimmora::test::RunToolForData({ "gsf", "cat", path, "Dir" }, &dir), 0);
            EXPECT_GE(dir.size(), 6u);
            // The file alone, elsewhere (no journal, no lock, another folder).
            std::filesystem::copy_file(
                path, copy, std::filesystem::copy_options::overwrite_existing);
            ExpectWholeAlbum(copy);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        EXPECT_GT(killed, rounds / 2) << "the kills came while the child worked";
        ExpectWholeAlbum(path);
    }
}
