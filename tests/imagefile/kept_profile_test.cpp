// tests/imagefile/kept_profile_test.cpp
//
// Save As from a picture whose file carries an ICC colour profile. While colour management is
// off the pixels are the file's stored numbers, and the WebP and JPEG XL files written keep
// the profile (an ICCP chunk, the JPEG XL colour encoding), so the picture's colours mean what
// they meant; while it is on, the pixels were converted from it and the file written carries
// none (the kit writes sRGB). The source is a JPEG tagged by ImageMagick with a profile
// Ghostscript installs; a WebP file's profile must be the source's byte for byte, and jxlinfo
// must find it in the JPEG XL file.
#include "imagefile/image_loading.h"

#include "imagefile/bitmap_helpers.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_saving.h"
#include "imagefile/kept_metadata.h"
#include "imagefile/save_preview_dialog.h"
#include "platform/imaging/kit_file.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kept_profile_test {

using namespace glimmora::test;

constexpr const char* kProfile = "/usr/share/color/icc/ghostscript/a98.icc";

// Colour management set for a test and put back after it.
class ColorManagementSet {
public:
    explicit ColorManagementSet(BOOL on)
        : m_was(KitGetColorManagement())
    {
        KitSetColorManagement(on);
    }
    ~ColorManagementSet() { KitSetColorManagement(m_was); }
    ColorManagementSet(const ColorManagementSet&) = delete;
    ColorManagementSet& operator=(const ColorManagementSet&) = delete;

private:
    BOOL m_was;
};

TEST(KeptProfile, SaveAsIntoWebpAndJpegXlKeepsTheSourcesProfile)
{
    if (!HaveTool("convert") || !HaveTool("exiftool") || !HaveTool("jxlinfo")
        || access(kProfile, R_OK) != 0)
        GTEST_SKIP() << "ImageMagick, exiftool, jxlinfo or Ghostscript's profiles are missing";
    std::string ppm = "P6\n32 24\n255\n";
    for (int i = 0; i < 32 * 24; ++i) {
        ppm += char(i % 32 * 8);
        ppm += char(i / 32 * 10);
        ppm += char(120);
    }
    WriteFileBytes(HomePath("plain.ppm"), ppm);
    const std::string source = HomePath("tagged.jpg");
    std::string said;
    ASSERT_EQ(RunTool({ "convert", HomePath("plain.ppm"), "-profile", kProfile, source }, &said), 0)
        << said;
    std::vector<BYTE> original;
    ASSERT_EQ(KitReadProfile(source.c_str(), &original), KIT_SUCCESS);
    ASSERT_GT(original.size(), 128u);

    // Converted on loading: the profile no longer describes the pixels and is not kept.
    {
        const ColorManagementSet managed(TRUE);
        const SourceMetadata kept(source.c_str());
        KitBitmapPtr converted = LoadImageFile(source.c_str(), nullptr);
        ASSERT_NE(converted, nullptr);
        CImageSaveOptions options;
        options.SelectFormatCode(kFormatWebp);
        options.m_bitsPerPixel = 24;
        SaveImageChoices choices;
        choices.bitmap = converted.Get();
        choices.options = &options;
        choices.kept = &kept;
        ASSERT_EQ(SaveWithChoices(HomePath("converted.webp").c_str(), choices), 1);
        std::vector<BYTE> none;
        KitReadProfile(HomePath("converted.webp").c_str(), &none);
        EXPECT_TRUE(none.empty()) << "sRGB pixels labelled with the source's profile";
    }

    const ColorManagementSet stored(FALSE);
    const SourceMetadata kept(source.c_str());
    KitBitmapPtr picture = LoadImageFile(source.c_str(), nullptr);
    ASSERT_NE(picture, nullptr);
    for (DWORD format : { kFormatWebp, kFormatWebpLossless, kFormatJxl }) {
        SCOPED_TRACE(format);
        const std::string path = HomePath(
            "saved" + std::to_string(format) + (format == kFormatJxl ? ".jxl" : ".webp"));
        CImageSaveOptions options;
        options.SelectFormatCode(format);
        options.m_bitsPerPixel = 24;
        SaveImageChoices choices;
        choices.bitmap = picture.Get();
        choices.options = &options;
        choices.kept = &kept;
        ASSERT_EQ(SaveWithChoices(path.c_str(), choices), 1);
        if (format == kFormatJxl) {
            // A lossy JPEG XL file codes its colours in a space of its own and keeps the
            // profile as the picture's original one, which jxlinfo describes.
            ASSERT_EQ(RunTool({ "jxlinfo", path }, &said), 0) << said;
            EXPECT_NE(said.find("Color space: " + std::to_string(original.size()) + "-byte ICC"),
                std::string::npos)
                << said;
        } else {
            std::vector<BYTE> back;
            EXPECT_EQ(KitReadProfile(path.c_str(), &back), KIT_SUCCESS);
            EXPECT_TRUE(back == original) << "the profile read back is not the source's";
            ASSERT_EQ(RunTool({ "exiftool", "-s3", "-ProfileDescription", path }, &said), 0);
            EXPECT_EQ(said, "Artifex Software A98 ICC Profile\n");
        }
    }
    // Without a source, nothing is kept: the next save is untagged.
    CImageSaveOptions options;
    options.SelectFormatCode(kFormatWebp);
    options.m_bitsPerPixel = 24;
    SaveImageChoices choices;
    choices.bitmap = picture.Get();
    choices.options = &options;
    ASSERT_EQ(SaveWithChoices(HomePath("untagged.webp").c_str(), choices), 1);
    std::vector<BYTE> none;
    KitReadProfile(HomePath("untagged.webp").c_str(), &none);
    EXPECT_TRUE(none.empty());
}

} // namespace kept_profile_test
