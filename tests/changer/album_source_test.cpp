// tests/changer/album_source_test.cpp
//
// The changer album read from a real album file: the pictures in the album's sort order, only
// the found ones when the album shows only those, the attached sound, a picture turned into a
// BMP, and no profile or a missing one refused.
#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "changer/internal/album_producer.h"
#include "core/settings.h"
#include "tests/support/gif_writer.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using namespace corvace;
using glimmora::test::HomePath;

namespace {

// An album whose directory holds c, a, b (in that order), b with a sound; sorted by name.
std::string MakeProfile(bool onlyFound)
{
    const std::string path = HomePath("Default.kdw");
    EXPECT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
    auto* album = new CAlbumStorage;
    EXPECT_TRUE(album->Open(path.c_str(), TRUE, FALSE, FALSE));
    CDWordArray ids;
    DWORD idOfB = 0;
    for (const char* name : { "c.gif", "a.gif", "b.gif" }) {
        auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        item->m_path = CString(HomePath(name).c_str());
        if (std::string(name) == "b.gif") {
            item->m_fields.sound = "/music/b.wav";
        }
        EXPECT_TRUE(album->StoreItem(item.Get()));
        if (std::string(name) == "b.gif")
            idOfB = item->m_id;
        ids.Add(item->m_id);
    }
    EXPECT_TRUE(album->SaveItemIds(ids));
    DocumentSettings settings(1);
    settings.lastSortKey = kSortName;
    settings.foundFilterA = onlyFound ? 1 : 0;
    EXPECT_TRUE(album->SaveSettings(settings));
    CDWordArray found;
    found.Add(idOfB);
    EXPECT_TRUE(album->SaveFoundItems(found));
    CString ignored;
    album->Release(ignored);
    WriteSettingString("Wallpaper Changer", "CurWPCFile", path.c_str());
    return path;
}

std::vector<std::string> Names(const std::vector<AlbumPicture>& pictures)
{
    std::vector<std::string> names;
    for (const auto& p : pictures)
        names.push_back(p.path.substr(p.path.find_last_of('/') + 1));
    return names;
}

} // namespace

TEST(ChangerAlbumSource, PicturesInTheAlbumsOrder)
{
    MakeProfile(false);
    auto source = MakeChangerAlbumSource();
    std::vector<AlbumPicture> pictures;
    ASSERT_EQ(source->Pictures(pictures), S_OK);
    EXPECT_EQ(Names(pictures), (std::vector<std::string> { "a.gif", "b.gif", "c.gif" }));
    // Full paths, which the picture's conversion opens: a bare name would be looked for in
    // whatever folder the host runs in.
    EXPECT_EQ(pictures[0].path, HomePath("a.gif"));
    EXPECT_EQ(pictures[1].music, "/music/b.wav");
    EXPECT_EQ(pictures[0].music, "");

    size_t index = 0;
    ASSERT_EQ(ChooseAlbumPicture(0, pictures[2].path, pictures, index), S_OK);
    EXPECT_EQ(index, 0u);
}

TEST(ChangerAlbumSource, OnlyTheFoundItemsWhenTheAlbumShowsThose)
{
    MakeProfile(true);
    std::vector<AlbumPicture> pictures;
    ASSERT_EQ(MakeChangerAlbumSource()->Pictures(pictures), S_OK);
    EXPECT_EQ(Names(pictures), (std::vector<std::string> { "b.gif" }));
}

TEST(ChangerAlbumSource, NoProfileOrAMissingOneIsRefused)
{
    std::vector<AlbumPicture> pictures;
    WriteSettingString("Wallpaper Changer", "CurWPCFile", "");
    EXPECT_EQ(MakeChangerAlbumSource()->Pictures(pictures), E_FAIL);
    WriteSettingString("Wallpaper Changer", "CurWPCFile", HomePath("gone.kdw").c_str());
    EXPECT_EQ(MakeChangerAlbumSource()->Pictures(pictures), E_FAIL);
}

TEST(ChangerAlbumSource, APictureBecomesAnUncompressedBitmap)
{
    glimmora::test::GifSpec gif;
    gif.width = 8;
    gif.height = 6;
    gif.globalTable = { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 };
    gif.frames = { glimmora::test::MakeGifFrame(0, 0, 8, 6, 4) };
    const std::string picture = HomePath("p.gif");
    glimmora::test::WriteFileBytes(picture, glimmora::test::WriteGif(gif));
    auto source = MakeChangerAlbumSource();
    const std::string bitmap = HomePath("out.bmp");
    ASSERT_EQ(source->ToBitmap(picture, bitmap), S_OK);
    const std::string bytes = glimmora::test::ReadFileBytes(bitmap);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(bytes[30], 0); // BI_RGB: no compression

    glimmora::test::WriteFileBytes(HomePath("bad.gif"), "GIF89a not really");
    EXPECT_EQ(source->ToBitmap(HomePath("bad.gif"), HomePath("bad.bmp")), E_FAIL);
}
