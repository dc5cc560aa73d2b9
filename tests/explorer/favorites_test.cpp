// tests/explorer/favorites_test.cpp
//
// Favourites: the stored form of "Fav.dat", adding, reading back, updating, resolving and
// damaged files.
#include "explorer/favorites.h"

#include "core/compound_file.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using glimmora::test::ReadFileBytes;
using glimmora::test::TempHome;
using glimmora::test::WriteFileBytes;

namespace {

// Tests the favourites both through their functions and through the raw bytes of the file they are
// kept in. MainStream reads the stored "Main" stream and WriteMainStream puts chosen bytes in its
// place, so a test can check the exact layout or plant damage and then load it. The state the
// steps share is the file at GetFavoritesFilePath, and each step builds on what the one before
// left there. Lists and entries that were loaded are given back with ClearFavoriteList and
// ReleaseFavoriteEntry.
std::vector<BYTE> MainStream()
{
    std::vector<BYTE> bytes;
    ComPtr<IStorage> file;
    file.Attach(OpenStorageFileEx(GetFavoritesFilePath(), STG_MODE_READONLY | STG_MODE_DENYWRITE));
    // A file that cannot be opened gives an empty vector, not a failure; a test below relies on
    // this to show that nothing was saved.
    if (!file)
        return bytes;
    ComPtr<IStream> stream;
    stream.Attach(OpenStorageStreamEx(file.Get(), "Main", STG_MODE_READONLY | STG_MODE_EXCLUSIVE));
    if (!stream)
        return bytes;
    bytes.resize(GetStreamLength(stream.Get()));
    ReadStorageStream(stream.Get(), bytes.data(), static_cast<DWORD>(bytes.size()));
    return bytes;
}

void WriteMainStream(const std::vector<BYTE>& bytes)
{
    ComPtr<IStorage> file;
    file.Attach(CreateStorageFile(GetFavoritesFilePath()));
    // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void.
    ASSERT_TRUE(file);
    ComPtr<IStream> stream;
    stream.Attach(CreateStorageStream(file.Get(), "Main"));
    ASSERT_TRUE(stream);
    WriteStorageStream(stream.Get(), bytes.data(), static_cast<DWORD>(bytes.size()));
    CommitStorage(file.Get());
}

std::vector<std::string> Texts(FavoriteList& list)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        CString text;
        GetFavoriteText(static_cast<FavoriteEntry*>(list[i]), &text);
        out.push_back(std::string(text));
    }
    return out;
}

DWORD Dword(const std::vector<BYTE>& b, size_t at)
{
    // Lowest byte first: AA C2 00 00 gives 0xC2AA. The top byte is widened to DWORD before the
    // shift, since as an int a value of 0x80 or more would run into the sign bit. The caller makes
    // sure that four bytes are there.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
}

} // namespace

TEST(Favorites, MissingFileIsAnEmptyListAndAnEmptySaveIsTheHeader)
{
    FavoriteList list;
    EXPECT_EQ(LoadFavorites(&list), S_OK);
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(LoadFavorites(nullptr), E_INVALIDARG);
    EXPECT_EQ(SaveFavorites(&list), S_OK);
    const std::vector<BYTE> main = MainStream();
    // Twelve bytes even with no entries: the magic at 0 and the count, here zero, at 8.
    EXPECT_EQ(main, std::vector<BYTE>({ 0xAA, 0xC2, 0, 0, 0x09, 0x00, 0x01, 0x00, 0, 0, 0, 0 }));
    EXPECT_EQ(LoadFavorites(&list), S_OK);
    EXPECT_EQ(list.GetSize(), 0);
}

TEST(Favorites, AddedFavoritesReadBackInOrder)
{
    const std::string album = TempHome() + "/trip.kda";
    WriteFileBytes(album, "x");
    CArray<NewFavorite> added;
    added.Add({ kFavoriteAlbum, album.c_str(), "Trip" });
    added.Add({ kFavoriteFolder, TempHome().c_str(), "" });
    added.Add({ kFavoriteFile, "", "refused: no path" });
    EXPECT_NE(AddFavorites(added), S_OK); // the last record failed: nothing is saved
    EXPECT_TRUE(MainStream().empty());
    // Without the third record the same two succeed, so it alone caused the refusal.
    added.RemoveAt(2);
    EXPECT_EQ(AddFavorites(added), S_OK);

    FavoriteList list;
    ASSERT_EQ(LoadFavorites(&list), S_OK);
    // Two and not four: the refused call left nothing behind.
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(static_cast<FavoriteEntry*>(list[0])->kind, kFavoriteAlbum);
    // The folder was added without a name, so its path serves as its text.
    EXPECT_EQ(Texts(list), std::vector<std::string>({ "Trip", TempHome() }));
    CString path;
    EXPECT_EQ(GetFavoritePath(static_cast<FavoriteEntry*>(list[0]), &path), S_OK);
    EXPECT_EQ(path, CString(album.c_str()));
    ClearFavoriteList(&list);

    const std::vector<BYTE> main = MainStream();
    // Twelve bytes of header, four for the first kind and 0x4C for the link's header make 92,
    // enough for the reads below, which reach byte 35.
    ASSERT_GE(main.size(), 16u + 0x4C);
    EXPECT_EQ(Dword(main, 0), kFavoritesMagic);
    EXPECT_EQ(Dword(main, 8), 2u);
    EXPECT_EQ(Dword(main, 12), kFavoriteAlbum);
    EXPECT_EQ(Dword(main, 16), 0x4Cu); // the link's header size, then its class id
    EXPECT_EQ(main[20], 0x01);
    EXPECT_EQ(main[21], 0x14);
    EXPECT_EQ(main[20 + 15], 0x46);
}

TEST(Favorites, GetUpdateAndResolve)
{
    const std::string target = TempHome() + "/a.jpg";
    WriteFileBytes(target, "x");
    CArray<NewFavorite> added;
    added.Add({ kFavoriteFile, target.c_str(), "" });
    ASSERT_EQ(AddFavorites(added), S_OK);

    FavoriteEntry entry;
    EXPECT_EQ(GetFavorite(1, &entry), E_INVALIDARG);
    EXPECT_EQ(GetFavorite(-1, &entry), E_INVALIDARG);
    ASSERT_EQ(GetFavorite(0, &entry), S_OK);
    CString path;
    // Starts at a value other than the expected one, so that a 0 afterwards shows the call has
    // written it.
    BYTE changed = 9;
    EXPECT_EQ(ResolveFavorite(nullptr, &entry, &path, &changed), S_OK);
    EXPECT_EQ(path, CString(target.c_str()));
    EXPECT_EQ(changed, 0);

    entry.link->SetDescription("Renamed");
    // The kind is stored as given, although the link still points at a file.
    entry.kind = kFavoriteFolder;
    EXPECT_EQ(UpdateFavorite(0, &entry), S_OK);
    ReleaseFavoriteEntry(&entry);
    FavoriteList list;
    ASSERT_EQ(LoadFavorites(&list), S_OK);
    EXPECT_EQ(Texts(list), std::vector<std::string>({ "Renamed" }));
    EXPECT_EQ(static_cast<FavoriteEntry*>(list[0])->kind, kFavoriteFolder);
    ClearFavoriteList(&list);

    unlink(target.c_str());
    // Reading the entry still works, as only resolving it needs the target.
    ASSERT_EQ(GetFavorite(0, &entry), S_OK);
    EXPECT_NE(ResolveFavorite(nullptr, &entry, &path, nullptr), S_OK); // the target is gone
    ReleaseFavoriteEntry(&entry);
}

TEST(Favorites, DamagedFilesStopAtTheDamageAndAreNotOverwritten)
{
    CArray<NewFavorite> added;
    added.Add({ kFavoriteFolder, "/one", "" });
    added.Add({ kFavoriteFolder, "/two", "" });
    ASSERT_EQ(AddFavorites(added), S_OK);
    std::vector<BYTE> main = MainStream();

    // The second link cut short: the first stays readable.
    std::vector<BYTE> cut(main.begin(), main.end() - 6);
    WriteMainStream(cut);
    FavoriteList list;
    // The load fails yet keeps the entries read before the damage, so the list must be cleared
    // after a failure too.
    EXPECT_EQ(LoadFavorites(&list), E_FAIL);
    EXPECT_EQ(Texts(list), std::vector<std::string>({ "/one" }));
    ClearFavoriteList(&list);

    // A wrong magic, then adding: nothing is added and the file stays as it was.
    std::vector<BYTE> wrong = main;
    wrong[0] = 0x00;
    WriteMainStream(wrong);
    EXPECT_EQ(LoadFavorites(&list), E_INVALIDARG);
    // The whole file is compared, not just the stream, so any rewriting of the container would
    // show as well.
    const std::string before = ReadFileBytes(std::string(GetFavoritesFilePath()));
    CArray<NewFavorite> more;
    more.Add({ kFavoriteFile, "/three", "" });
    EXPECT_NE(AddFavorites(more), S_OK);
    EXPECT_EQ(ReadFileBytes(std::string(GetFavoritesFilePath())), before);

    // A count far beyond the data.
    std::vector<BYTE> many = { 0xAA, 0xC2, 0, 0, 0x09, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF };
    WriteMainStream(many);
    // The count promises 0xFFFFFFFF records and none follows, so loading has to stop at the first.
    EXPECT_EQ(LoadFavorites(&list), E_FAIL);
    EXPECT_EQ(list.GetSize(), 0);
}
