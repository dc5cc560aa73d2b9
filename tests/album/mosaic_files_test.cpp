// tests/album/mosaic_files_test.cpp
//
// Folder mosaic files: the mosaic map and its older form, folder markers, names that are
// never shared by two folders, the older "Mosaic.kdm", damaged mosaic files, and a folder
// that cannot be read keeping its stored data.
#include "album/album_storage.h"
#include "album/mosaic_files.h"

#include "album/internal/archive_helpers.h"
#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "tests/album/mosaic_storage.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

using album_test::OpenMosaic;
using album_test::Release;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

std::string MakeFolder(const char* name)
{
    const std::string path = HomePath(name);
    std::filesystem::create_directories(path);
    return path;
}

CString WorkingFile(CAlbumStorage* storage)
{
    CString working, path;
    DWORD serial = 0;
    storage->GetStorageFileInfo(working, path, serial);
    return working;
}

void WriteMap(DWORD version, std::initializer_list<std::pair<const char*, const char*>> entries)
{
    CMapStringToString map;
    for (const auto& e : entries)
        map[e.first] = e.second;
    const std::vector<BYTE> bytes = album_archive::StoreToBytes([&](CArchive& ar) {
        ar << version;
        map.Serialize(ar);
    });
    WriteFileBytes(CombinePath(GetDataFolder(), kMosaicMapName).GetString(),
        std::string(bytes.begin(), bytes.end()));
}

} // namespace

TEST(MosaicFiles, FolderGetsAFileInTheDataFolderAndKeepsIt)
{
    const std::string folder = MakeFolder("Photos/Summer");
    CAlbumStorage* storage = OpenMosaic(folder);
    const CString working = WorkingFile(storage);
    EXPECT_EQ(GetFileFolder(working), GetDataFolder());
    EXPECT_EQ(GetFileExtension(working), ".kdm");
    auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
    item->m_path = "IMG_1.JPG";
    ASSERT_TRUE(storage->StoreItem(item.Get()));
    EXPECT_EQ(item->m_id, 2u); // a new mosaic file's counter starts at 1
    storage->EnsureFolderMarker();
    Release(storage);
    const CString marker = CombinePath(folder.c_str(), GetFileName(working, TRUE) + ".kdl");
    EXPECT_TRUE(IsExistingFile(marker));

    storage = OpenMosaic(folder);
    EXPECT_EQ(WorkingFile(storage), working);
    auto back = ComPtr<CImageItem>::Adopt(storage->LoadItem(2, nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_path, "IMG_1.JPG");
    Release(storage);

    // The folder moved: its marker leads the new path to the same file.
    const std::string moved = HomePath("Photos/Moved");
    std::filesystem::rename(folder, moved);
    storage = OpenMosaic(moved);
    EXPECT_EQ(WorkingFile(storage), working);
    Release(storage);
}

TEST(MosaicFiles, TwoFoldersNeverShareAFile)
{
    const std::string a = MakeFolder("A");
    const std::string b = MakeFolder("B");
    CString fileA, fileB;
    ResolveMosaicFile(a.c_str(), 1, FALSE, fileA);
    ResolveMosaicFile(b.c_str(), 1, FALSE, fileB);
    EXPECT_NE(fileA, fileB); // shown within the same second

    // A copy of A made with its marker gets a file of its own while A still exists.
    CAlbumStorage* storage = OpenMosaic(a);
    storage->EnsureFolderMarker();
    const CString working = WorkingFile(storage);
    Release(storage);
    const std::string copy = HomePath("A copy");
    std::filesystem::copy(a, copy);
    storage = OpenMosaic(copy);
    EXPECT_NE(WorkingFile(storage), working);
    Release(storage);
    storage = OpenMosaic(a);
    EXPECT_EQ(WorkingFile(storage), working);
    Release(storage);
}

TEST(MosaicFiles, OlderMapFormIsConverted)
{
    WriteMap(0x10001,
        { { "c:\\photos:305419896", "c:\\old\\data\\3f1a2b3c.kdm" },
            { "/srv/pics:16", "/var/x/ab.kdm" } });
    CMapStringToString map;
    BOOL changed = FALSE;
    ASSERT_TRUE(ReadMosaicMap(map, FALSE, &changed));
    EXPECT_TRUE(changed);
    CString value;
    EXPECT_TRUE(map.Lookup("c:\\photos|12345678", value));
    EXPECT_EQ(value, "3f1a2b3c.kdm");
    EXPECT_TRUE(map.Lookup("/srv/pics|10", value));
    EXPECT_EQ(value, "ab.kdm");

    // A marker naming a file the map does not know for this folder: the map gains it.
    const std::string folder = MakeFolder("Marked");
    WriteFileBytes(folder + "/3f1a2b3c.kdl", "");
    CString resolved;
    ResolveMosaicFile(folder.c_str(), 0x77, FALSE, resolved);
    EXPECT_EQ(GetFileName(resolved), "3f1a2b3c.kdm");
    CMapStringToString after;
    ASSERT_TRUE(ReadMosaicMap(after, FALSE, &changed));
    EXPECT_FALSE(changed);
    CString key;
    MakeMosaicMapKey(key, folder.c_str(), 0x77);
    EXPECT_TRUE(after.Lookup(key, value));
    EXPECT_TRUE(after.Lookup("c:\\photos|12345678", value)); // converted and written back
}

TEST(MosaicFiles, DamagedMosaicFileIsMovedAsideAndTheOldFileRead)
{
    const std::string folder = MakeFolder("Old");
    // The older kind of mosaic file inside the folder, with one item and counter 5.
    {
        auto old = ComPtr<IStorage>::Adopt(CreateStorageFile((folder + "/Mosaic.kdm").c_str()));
        SetItemCounter(old.Get(), 5);
        CommitStorage(old.Get());
        old.Reset();
        auto* storage = new CAlbumStorage;
        // Write the item through an album-kind open of the file itself.
        ASSERT_TRUE(storage->Open((folder + "/Mosaic.kdm").c_str(), TRUE, FALSE, FALSE));
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        item->m_path = "a.jpg";
        item->m_id = 3;
        ASSERT_TRUE(storage->WriteItem(item.Get(), TRUE));
        Release(storage);
    }
    CString resolved;
    ResolveMosaicFile(folder.c_str(), 0, FALSE, resolved);
    WriteFileBytes(resolved.GetString(), std::string(700, 'x'));

    CAlbumStorage* storage = OpenMosaic(folder);
    EXPECT_EQ(ReadFileBytes(resolved.GetString() + std::string("_")), std::string(700, 'x'));
    EXPECT_EQ(storage->NewItemId(), 7u); // the old counter + 1, then the next id
    auto item = ComPtr<CImageItem>::Adopt(storage->LoadItem(3, nullptr));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->m_path, "a.jpg");
    Release(storage);
    EXPECT_FALSE(IsExistingFile((folder + "/Mosaic.kdm").c_str()));
}

TEST(MosaicFiles, UnreadableFolderKeepsItsStoredData)
{
    const std::string folder = MakeFolder("Share");
    CAlbumStorage* storage = OpenMosaic(folder);
    const CString working = WorkingFile(storage);
    storage->SetDeleteOnRelease(TRUE);
    // The folder goes away (a share that is down) before the document lets go.
    std::filesystem::remove(folder);
    Release(storage);
    EXPECT_TRUE(IsExistingFile(working));

    // Nor does one that holds files again by the time the document lets go.
    const std::string refilled = MakeFolder("Refilled");
    storage = OpenMosaic(refilled);
    const CString refilledFile = WorkingFile(storage);
    storage->SetDeleteOnRelease(TRUE);
    WriteFileBytes(refilled + "/new.jpg", "x");
    Release(storage);
    EXPECT_TRUE(IsExistingFile(refilledFile));

    // A folder that is readable and empty (but for its marker) gives its file up.
    const std::string empty = MakeFolder("Empty");
    storage = OpenMosaic(empty);
    storage->EnsureFolderMarker();
    const CString emptyFile = WorkingFile(storage);
    storage->SetDeleteOnRelease(TRUE);
    Release(storage);
    EXPECT_FALSE(IsExistingFile(emptyFile));
}

TEST(MosaicFiles, ForgettingAFolder)
{
    const std::string folder = MakeFolder("Gone");
    const std::string sub = MakeFolder("Gone/Sub");
    CString file, subFile;
    ResolveMosaicFile(folder.c_str(), 3, FALSE, file);
    ResolveMosaicFile(sub.c_str(), 3, FALSE, subFile);
    WriteFileBytes(file.GetString(), "x");
    WriteFileBytes(subFile.GetString(), "y");

    CStringArray subs;
    subs.Add(sub.c_str());
    ForgetFolderMosaic(file, "", 3, subs); // no folder: nothing at all
    EXPECT_TRUE(IsExistingFile(file));
    ForgetFolderMosaic(file, folder.c_str(), 3, subs);
    EXPECT_FALSE(IsExistingFile(file));
    EXPECT_FALSE(IsExistingFile(subFile));
    CMapStringToString map;
    ASSERT_TRUE(ReadMosaicMap(map, FALSE, nullptr));
    EXPECT_EQ(map.GetCount(), 0);
}

TEST(MosaicFiles, NoMarkerForAlbumsOrWhenAskedNot)
{
    const std::string folder = MakeFolder("NoMarker");
    auto* storage = new CAlbumStorage;
    ASSERT_TRUE(storage->Open(folder.c_str(), FALSE, TRUE, FALSE));
    storage->EnsureFolderMarker();
    const CString working = WorkingFile(storage);
    Release(storage);
    EXPECT_FALSE(IsExistingFile(CombinePath(folder.c_str(), GetFileName(working, TRUE) + ".kdl")));
}

TEST(MosaicFiles, ThumbnailsFollowTheSaveMosaicOption)
{
    const std::string folder = MakeFolder("Thumbs");
    CAlbumStorage* storage = OpenMosaic(folder);
    auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
    item->m_path = "a.jpg";
    item->m_encodedThumb = { 1, 2, 3, 4, 5 };
    ASSERT_TRUE(storage->StoreItem(item.Get()));
    storage->SetSaveThumbnails(FALSE); // an album's own switch: not for folder mosaics
    g_SaveMosaic = FALSE;
    EXPECT_FALSE(storage->SaveThumbnail(item.Get(), TRUE));
    g_SaveMosaic = TRUE;
    EXPECT_TRUE(storage->SaveThumbnail(item.Get(), TRUE));
    item->m_fromPreview = 1; // made from an embedded preview: shown, never stored
    EXPECT_FALSE(storage->SaveThumbnail(item.Get(), TRUE));
    Release(storage);
}
