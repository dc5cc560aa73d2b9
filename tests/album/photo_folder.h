// tests/album/photo_folder.h
//
// Folders of small photos for the window tests, and the image-file layer as the main
// library's start installs it.
#pragma once

#include "imagefile/image_file_services.h"
#include "platform/imaging/kit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace album_test {

// The picture types known for the life of a test.
struct ImageFileSettings {
    ImageFileSettings() { LoadImageFileSettings(); }
    ~ImageFileSettings() { UnloadImageFileSettings(); }
    ImageFileSettings(const ImageFileSettings&) = delete;
    ImageFileSettings& operator=(const ImageFileSettings&) = delete;
};

// count small photos "photo N.jpg" of one colour each in folder.
inline void MakePhotoFolder(const std::string& folder, int count)
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 64, 48, 24, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, RGB(40 * i % 256, 200, 90));
        const std::string path = folder + "/photo " + std::to_string(i) + ".jpg";
        EXPECT_EQ(
            KitSaveFile(path.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
}

} // namespace album_test
