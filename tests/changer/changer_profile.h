// tests/changer/changer_profile.h
//
// The changer's pictures as the tests give them: one-colour photos that tell each other
// apart by their colour, and a profile (the album the changer shows) of such files made the
// current one, as the changer window leaves it.
#pragma once

#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "core/settings.h"
#include "tests/support/gif_writer.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace changer_test {

// Photo i's colour, 0xRRGGBB.
inline uint32_t PhotoColour(int i)
{
    return static_cast<uint32_t>(((i * 12 + 10) << 16) | ((250 - i * 11) << 8) | (i * 7 + 30));
}

// Photo i: an 8 x 6 GIF of its colour in the test's home; its path.
inline std::string WritePhoto(int i)
{
    glimmora::test::GifSpec gif;
    gif.width = 8;
    gif.height = 6;
    const uint32_t c = PhotoColour(i);
    gif.globalTable = { static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
        static_cast<uint8_t>(c), 0, 0, 0 };
    gif.frames = { glimmora::test::MakeGifFrame(0, 0, 8, 6, 1) };
    char name[32];
    std::snprintf(name, sizeof name, "photo %02d.gif", i);
    const std::string path = glimmora::test::HomePath(name);
    glimmora::test::WriteFileBytes(path, glimmora::test::WriteGif(gif));
    return path;
}

// A profile of the files at path, shown by name.
inline void MakeProfileAt(const std::string& path, const std::vector<std::string>& files)
{
    EXPECT_TRUE(CreateAlbumFile(nullptr, path.c_str()));
    auto* album = new CAlbumStorage;
    EXPECT_TRUE(album->Open(path.c_str(), TRUE, FALSE, FALSE));
    CDWordArray ids;
    for (const std::string& file : files) {
        auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        item->m_path = CString(file.c_str());
        EXPECT_TRUE(album->StoreItem(item.Get()));
        ids.Add(item->m_id);
    }
    EXPECT_TRUE(album->SaveItemIds(ids));
    DocumentSettings settings(1);
    settings.lastSortKey = kSortName; // the album shows its pictures by name
    EXPECT_TRUE(album->SaveSettings(settings));
    CString ignored;
    album->Release(ignored);
}

// A profile of the files in the test's home, shown by name, made the current one; its path.
inline std::string MakeProfile(const std::string& name, const std::vector<std::string>& files)
{
    const std::string path = glimmora::test::HomePath(name);
    MakeProfileAt(path, files);
    WriteSettingString("Wallpaper Changer", "CurWPCFile", path.c_str());
    return path;
}

} // namespace changer_test
