// tests/album/thumbnail_cache_cleaning_test.cpp
//
// Cleaning the thumbnail cache of the Data folder: mosaic files that hold only what can be
// made again go with their map entries and folder markers; files with the user's work keep
// everything but their thumbnails; map entries of folders that are gone are pruned, except
// where the folder may only be out of reach; damaged files go, album files and files in use
// stay.
#include "album/thumbnails/thumbnail_cache_cleaning.h"

#include "album/album_storage.h"
#include "album/document_settings.h"
#include "album/internal/archive_helpers.h"
#include "album/mosaic_files.h"
#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "platform/ole/com_ptr.h"
#include "tests/album/mosaic_storage.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using album_test::OpenMosaic;
using album_test::Release;
using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

struct MadeMosaic {
    std::string folder;
    CString file; // full path in the Data folder
    CString marker;
};

// A folder with one item in its mosaic, shaped by edit, and a THUMBS storage in the file.
MadeMosaic MakeMosaic(
    const char* name, const std::function<void(CAlbumStorage*, CImageItem*)>& edit)
{
    MadeMosaic made;
    made.folder = HomePath(name);
    std::filesystem::create_directories(made.folder);
    CAlbumStorage* storage = OpenMosaic(made.folder);
    auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
    item->m_path = "IMG_1.JPG";
    if (edit)
        edit(storage, item.Get());
    EXPECT_TRUE(storage->StoreItem(item.Get()));
    CDWordArray ids;
    ids.Add(item->m_id);
    EXPECT_TRUE(storage->SaveItemIds(ids));
    storage->EnsureFolderMarker();
    CString path;
    DWORD serial = 0;
    storage->GetStorageFileInfo(made.file, path, serial);
    Release(storage);
    auto root = ComPtr<IStorage>::Adopt(OpenStorageFileEx(made.file, 0));
    EXPECT_TRUE(root);
    auto thumbs = ComPtr<IStorage>::Adopt(CreateSubStorageEx(root.Get(), "THUMBS", 0));
    EXPECT_TRUE(thumbs);
    thumbs.Reset();
    CommitStorage(root.Get());
    made.marker = CombinePath(made.folder.c_str(), GetFileName(made.file, TRUE) + ".kdl");
    EXPECT_TRUE(IsExistingFile(made.marker));
    return made;
}

BOOL HasThumbs(const CString& file)
{
    auto root = ComPtr<IStorage>::Adopt(OpenStorageFileEx(file, STG_MODE_READONLY));
    return root
        && ComPtr<IStorage>::Adopt(OpenSubStorageEx(root.Get(), "THUMBS", STG_MODE_READONLY));
}

void ReadMap(CMapStringToString& map)
{
    map.RemoveAll();
    EXPECT_TRUE(ReadMosaicMap(map, FALSE, nullptr));
}

BOOL MapNames(const CMapStringToString& map, const CString& file)
{
    const CString name = GetFileName(file);
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString key, value;
        map.GetNextAssoc(pos, key, value);
        if (value.CompareNoCase(name) == 0)
            return TRUE;
    }
    return FALSE;
}

CString DataFile(const char* name)
{
    return CombinePath(GetDataFolder(), name);
}

} // namespace

TEST(ThumbnailCacheCleaning, FilesWithTheUsersWorkKeepAllButThumbnailsTheOthersGo)
{
    const MadeMosaic plain = MakeMosaic("Photos/Plain", nullptr);
    const MadeMosaic commented = MakeMosaic("Photos/Commented",
        [](CAlbumStorage*, CImageItem* item) { item->m_fields.comments = "Grandma's garden"; });
    const MadeMosaic linked = MakeMosaic("Photos/Linked",
        [](CAlbumStorage*, CImageItem* item) { item->m_fields.url = "https://x"; });
    const MadeMosaic ordered
        = MakeMosaic("Photos/Ordered", [](CAlbumStorage* storage, CImageItem*) {
              CDWordArray order;
              order.Add(2);
              EXPECT_TRUE(storage->SaveCustomOrder("Mine", order));
          });
    const MadeMosaic sequenced
        = MakeMosaic("Photos/Sequenced", [](CAlbumStorage* storage, CImageItem*) {
              DocumentSettings settings;
              settings.lastSortKey = 1;
              EXPECT_TRUE(storage->SaveSettings(settings));
          });
    const MadeMosaic sortedByName
        = MakeMosaic("Photos/ByName", [](CAlbumStorage* storage, CImageItem*) {
              DocumentSettings settings;
              settings.lastSortKey = 2;
              EXPECT_TRUE(storage->SaveSettings(settings));
          });

    ThumbnailCacheCleaning done;
    CleanThumbnailCache(&done);

    CMapStringToString map;
    ReadMap(map);
    for (const MadeMosaic* gone : { &plain, &sortedByName }) {
        SCOPED_TRACE(gone->folder);
        EXPECT_FALSE(IsExistingFile(gone->file));
        EXPECT_FALSE(IsExistingFile(gone->marker));
        EXPECT_FALSE(MapNames(map, gone->file));
    }
    for (const MadeMosaic* kept : { &commented, &linked, &ordered, &sequenced }) {
        SCOPED_TRACE(kept->folder);
        ASSERT_TRUE(IsExistingFile(kept->file));
        EXPECT_FALSE(HasThumbs(kept->file));
        EXPECT_TRUE(IsExistingFile(kept->marker));
        EXPECT_TRUE(MapNames(map, kept->file));
    }
    EXPECT_EQ(done.deleted, 2);
    EXPECT_EQ(done.kept, 4);

    // The records the user wrote are still there.
    CAlbumStorage* storage = OpenMosaic(commented.folder);
    CDWordArray ids;
    ASSERT_TRUE(storage->LoadItemIds(ids));
    ASSERT_EQ(ids.GetSize(), 1);
    auto item = ComPtr<CImageItem>::Adopt(storage->LoadItem(ids[0], nullptr));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->m_fields.comments, "Grandma's garden");
    Release(storage);
}

TEST(ThumbnailCacheCleaning, MapEntriesOfFoldersThatAreGoneArePruned)
{
    const MadeMosaic kept = MakeMosaic(
        "Photos/Kept", [](CAlbumStorage*, CImageItem* item) { item->m_fields.comments = "kept"; });
    // Files for entries written by hand: a copy of a file the cleaning keeps.
    const std::vector<char> bytes = [&] {
        std::vector<char> b(std::filesystem::file_size(kept.file.GetString()));
        FILE* f = fopen(kept.file, "rb");
        EXPECT_EQ(fread(b.data(), 1, b.size(), f), b.size());
        fclose(f);
        return b;
    }();
    const auto copyAs = [&](const char* name) {
        WriteFileBytes(DataFile(name).GetString(), std::string(bytes.begin(), bytes.end()));
    };
    copyAs("nofolder.kdm");
    copyAs("gone.kdm");
    copyAs("unplugged.kdm");
    copyAs("network.kdm");
    copyAs("shared.kdm");
    const std::string sharing = HomePath("Photos/Sharing");
    std::filesystem::create_directories(sharing);

    CMapStringToString map;
    ReadMap(map);
    const struct {
        std::string folder;
        DWORD serial;
        const char* file;
        bool entryStays;
        bool fileStays;
    } cases[] = {
        { "", 0, "nofolder.kdm", false, false }, // no folder part
        { HomePath("Photos/Gone"), 0, "gone.kdm", false, false }, // a local folder that is gone
        { HomePath("Photos/Unplugged"), 0x1234, "unplugged.kdm", true, true }, // a volume away
        { "//server/share/Photos", 0, "network.kdm", true, true }, // a network folder
        { HomePath("Photos/GoneToo"), 0, "shared.kdm", false, true }, // shared with...
        { sharing, 0x99, "shared.kdm", true, true }, // ...a folder that still exists
    };
    for (const auto& c : cases) {
        CString key;
        MakeMosaicMapKey(key, c.folder.c_str(), c.serial);
        map[key] = c.file;
    }
    ASSERT_TRUE(WriteMosaicMap(map));

    CleanThumbnailCache();

    CMapStringToString after;
    ReadMap(after);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.file);
        CString key, value;
        MakeMosaicMapKey(key, c.folder.c_str(), c.serial);
        EXPECT_EQ(after.Lookup(key, value) != FALSE, c.entryStays);
        EXPECT_EQ(IsExistingFile(DataFile(c.file)) != FALSE, c.fileStays);
    }
    EXPECT_TRUE(IsExistingFile(kept.file));
}

TEST(ThumbnailCacheCleaning, DamagedFilesGoFilesInUseAndMissingMapsAreLeftAlone)
{
    WriteFileBytes(DataFile("junk.kdm").GetString(), std::string(4096, 'x'));
    const MadeMosaic plain = MakeMosaic("Photos/Plain", nullptr);
    const MadeMosaic cut = MakeMosaic("Photos/Cut",
        [](CAlbumStorage*, CImageItem* item) { item->m_fields.comments = "cut short"; });
    std::filesystem::resize_file(cut.file.GetString(), 1000);
    // Without a map the files are still checked, and no map is made.
    DeleteFile(DataFile(kMosaicMapName));
    ThumbnailCacheCleaning done;
    CleanThumbnailCache(&done);
    EXPECT_FALSE(IsExistingFile(DataFile("junk.kdm")));
    EXPECT_FALSE(IsExistingFile(plain.file));
    EXPECT_FALSE(IsExistingFile(cut.file));
    EXPECT_FALSE(IsExistingFile(DataFile(kMosaicMapName)));
    EXPECT_EQ(done.deleted, 3);

    // A file a grid holds open cannot be opened here: it is left as it is.
    const MadeMosaic open = MakeMosaic("Photos/Open", nullptr);
    CAlbumStorage* storage = OpenMosaic(open.folder);
    CleanThumbnailCache(&done);
    EXPECT_TRUE(IsExistingFile(open.file));
    EXPECT_EQ(done.leftAlone, 1);
    Release(storage);
}
