// The MRW reader on files built by code: block orders, models, sizes, the tone curve and white
// balance, the three interpolations on flat fields, the black-and-white flag from the maker
// note, metadata, and refusals of damaged files.
#include "imagefile/formats/mrw_reader.h"

#include "core/options.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/metadata_reading.h"
#include "tests/imagefile/tiff_builder.h"
#include "tests/support/mrw_writer.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace glimmora::test;

// A Motorola TTW structure: Make, and when asked an Exif IFD with a Minolta maker note whose
// camera settings give the colour mode.
std::string Ttw(int colourMode = -1)
{
    TiffBuilder tiff(true);
    tiff.ifds[0].entries.push_back(tiff.Ascii(271, "Minolta Co., Ltd."));
    if (colourMode < 0)
        return tiff.Build();
    const int exif = tiff.AddIfd();
    tiff.ifds[0].entries.push_back(tiff.Pointer(34665, exif));
    // The maker note must hold the offset of the settings, which follow the structure, so the
    // offset is known only once the structure is built. It is therefore built twice: with 0 to
    // learn the size, then with the real offset. The size can't change, as the offset always takes
    // four bytes. Each build works on a copy, so the Exif IFD gets just one note.
    auto build = [&](uint32_t settingsAt) {
        // The note is a big-endian IFD of two entries. The first holds the four bytes "MLT0" in
        // its value field; the second describes 41 * 4 = 164 bytes, too many for that field, so it
        // holds their offset instead.
        std::string note = MrwBe(2, 2);
        note += MrwBe(0, 2) + MrwBe(7, 2) + MrwBe(4, 4) + "MLT0";
        note += MrwBe(1, 2) + MrwBe(7, 2) + MrwBe(41 * 4, 4) + MrwBe(settingsAt, 4);
        TiffBuilder copy = tiff;
        copy.ifds[size_t(exif)].entries.push_back(copy.Undefined(37500, note));
        return copy.Build();
    };
    // Rounds up to a multiple of four: a size of 205 would give 208. The resize below fills the
    // gap with zeros, so that the settings start exactly at this offset.
    const uint32_t at = uint32_t((build(0).size() + 3) / 4 * 4);
    std::string structure = build(at);
    structure.resize(at, '\0');
    // The settings are 41 big-endian 32-bit values, all zero but the last, index 40, which is the
    // colour mode.
    for (int i = 0; i < 41; ++i)
        structure += MrwBe(i == 40 ? uint32_t(colourMode) : 0, 4);
    return structure;
}

std::string MrwReaderWrite(const std::string& name, const MrwSpec& spec)
{
    const std::string path = HomePath(name);
    WriteFileBytes(path, WriteMrw(spec));
    return path;
}

// White balance mode 7 applies no gains, so by default the expected pixels follow from the samples
// and the tone curve alone.
MrwSettings Plain(DWORD interpolation, DWORD whiteBalance = 7)
{
    MrwSettings s;
    s.interpolation = interpolation;
    s.whiteBalanceMode = whiteBalance;
    s.contrast = DWORD(-2); // k = 1: the mosaic keeps its tone-curve values
    return s;
}

// The developed picture as a kit bitmap; null when the load failed.
struct Developed {
    HRESULT result;
    KitBitmap bitmap {};
    BITMAPINFOHEADER header {};
    Developed(const std::string& path, const MrwSettings& settings, BOOL colour = TRUE)
    {
        HGLOBAL dib = nullptr;
        result = LoadMrwFile(path.c_str(), &dib, &settings, colour, nullptr, nullptr);
        // After a failed load the handle is null and the bitmap stays zeroed, which is what the
        // refusal tests check. The header is copied before the conversion, because the resolution
        // is later checked on it.
        if (dib) {
            std::memcpy(&header, GlobalLock(dib), sizeof header);
            GlobalUnlock(dib);
            EXPECT_EQ(KitChangeFromDIB(&bitmap, dib), KIT_SUCCESS);
        }
    }
    ~Developed() { KitFreeBitmap(&bitmap); }
    // The kit takes the row first, so the coordinates are swapped here and the tests can write x,
    // y.
    COLORREF At(LONG x, LONG y) const { return KitGetPixelColor(&bitmap, y, x); }
};

TEST(MrwReader, DescribesAndLoadsInEitherBlockOrder)
{
    MrwSpec spec;
    spec.ttw = Ttw();
    const std::string first = MrwReaderWrite("first.mrw", spec);
    spec.ttwFirst = false;
    const std::string last = MrwReaderWrite("last.mrw", spec);
    for (const std::string& path : { first, last }) {
        CImageFileInfo info;
        ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1) << path;
        EXPECT_EQ(info.format, kFormatMrw);
        EXPECT_EQ(info.width, 12u);
        EXPECT_EQ(info.height, 8u);
        EXPECT_EQ(info.xResolution, 150u);
        EXPECT_EQ(info.grayscale, 0u);
        // A 40-byte bitmap header plus 8 rows of 12 pixels at 3 bytes; 36 is already a multiple of
        // four, so the rows need no padding.
        EXPECT_EQ(info.imageSize, 40u + 8 * 36);
        Developed d(path, Plain(kMrwInterpolateQuick));
        ASSERT_EQ(d.result, S_OK) << path;
        // 150 dots per inch are 150 / 0.0254 = 5905.5 per metre, rounded up.
        EXPECT_EQ(d.header.biXPelsPerMeter, 5906);
        EXPECT_EQ(d.bitmap.Width, 12);
        EXPECT_EQ(d.At(5, 5), RGB(221, 221, 221)); // 2048 through the tone curve
        CMetaTagList list;
        ASSERT_EQ(ReadImageMetadata(path.c_str(), kFormatMrw, list), S_OK);
        ASSERT_NE(list.FindById(kMetaMake), nullptr);
        EXPECT_STREQ(list.FindById(kMetaMake)->text, "Minolta Co., Ltd.");
    }
    // Starts as a non-null value to show that the call clears the handle even though it answers
    // E_NOTIMPL.
    HGLOBAL dib = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(LoadMrwThumbnail(first.c_str(), &dib, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(dib, nullptr);
}

TEST(MrwReader, ModelsSizesAndRefusals)
{
    MrwSpec spec;
    spec.ttw = Ttw();
    // Neighbouring samples differ, by 97 along a row and 131 down a column until they wrap at
    // 4096, so a sample unpacked into the wrong place would show in the comparison of the two
    // pictures.
    spec.sample = [](int x, int y) { return uint16_t((x * 97 + y * 131) % 4096); };
    const std::string words = MrwReaderWrite("words.mrw", spec);
    // Changes only how the same samples are stored. The spec keeps this model from here on, so the
    // damaged files below are made from the packed form.
    spec.model = "21810002";
    const std::string packed = MrwReaderWrite("packed.mrw", spec);
    Developed a(words, Plain(kMrwInterpolateFine)), b(packed, Plain(kMrwInterpolateFine));
    ASSERT_EQ(a.result, S_OK);
    ASSERT_EQ(b.result, S_OK);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 12; ++x)
            EXPECT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;

    MrwSpec wide;
    wide.ttw = Ttw();
    wide.sensorWidth = 2568;
    wide.imageWidth = 2568;
    wide.sensorHeight = 6;
    wide.imageHeight = 4;
    DWORD values[6] = {};
    ASSERT_EQ(ReadMrwFileInfo(MrwReaderWrite("wide.mrw", wide).c_str(), values), S_OK);
    // This width is reported 8 columns short. That is not a rule for every picture as wide as its
    // sensor: InterpolationsKeepFlatColours reads such a picture to its last column.
    EXPECT_EQ(values[0], 2560u);

    struct Case {
        const char* what;
        std::string bytes;
    };
    MrwSpec unknown = spec;
    unknown.model = "27000001";
    MrwSpec noWbg = spec;
    noWbg.withWbg = false;
    const std::string whole = WriteMrw(spec);
    const Case kRefused[] = {
        { "an eighth model", WriteMrw(unknown) },
        { "no WBG block", WriteMrw(noWbg) },
        { "samples cut short", whole.substr(0, whole.size() - 5) },
        { "no MRM tag", "X" + whole.substr(1) },
        { "cut header", whole.substr(0, 30) },
    };
    for (const Case& c : kRefused) {
        const std::string path = HomePath("bad.mrw");
        WriteFileBytes(path, c.bytes);
        Developed d(path, Plain(kMrwInterpolateFine));
        EXPECT_EQ(d.result, E_FAIL) << c.what;
        EXPECT_EQ(d.bitmap.Data, nullptr) << c.what;
    }
    // The description refuses an unknown model just as the load does.
    EXPECT_EQ(ReadMrwFileInfo(MrwReaderWrite("unknown.mrw", unknown).c_str(), values), E_FAIL);
    EXPECT_EQ(Developed(words, Plain(7)).result, E_FAIL); // no such interpolation

    // A stopped load gives nothing.
    HGLOBAL dib = nullptr;
    // The progress callback below returns 0, which stops the load.
    const MrwSettings settings = Plain(kMrwInterpolateFine);
    EXPECT_EQ(LoadMrwFile(
                  words.c_str(), &dib, &settings, TRUE, [](int, void*) { return 0; }, nullptr),
        E_FAIL);
    EXPECT_EQ(dib, nullptr);
}

TEST(MrwReader, ToneCurveAndWhiteBalance)
{
    MrwSpec spec;
    spec.ttw = Ttw();
    // Only the column matters. The picture starts at sensor column 2, so its columns 0 to 5 hold
    // 1024, 6 to 9 hold 4095 and 10 to 11 hold 0; the pixels checked below are picked from these
    // bands.
    spec.sample = [](int x, int) { return uint16_t(x < 8 ? 1024 : x < 12 ? 4095 : 0); };
    spec.wbCodes[0] = 3; // red gain 1024 / 512
    spec.wbGains[0] = 1024;
    // Code 3 above stands for the divisor 512, while 200 is used as it is, so blue gets 100 / 200
    // = 0.5. The entries 1 and 2 keep the writer's own values.
    spec.wbCodes[3] = 200; // blue divisor 200 itself
    spec.wbGains[3] = 100;
    const std::string path = MrwReaderWrite("wb.mrw", spec);
    // Picture (0, 0) is sensor (2, 2): a red site; (1, 0) green; (1, 1) blue. "none" keeps
    // each site's own channel only.
    struct Case {
        DWORD mode;
        int red, green, blue;
    };
    const Case kCases[] = {
        { 7, 168, 168, 168 }, // no balance: 1024 gives 168
        { 3, 159, 168, 234 }, // tungsten: red x 0.87109375, blue x 2.4375
        { 0, 221, 168, 123 }, // as camera: red x 2, blue x 0.5
    };
    for (const Case& c : kCases) {
        Developed d(path, Plain(kMrwInterpolateNone, c.mode));
        ASSERT_EQ(d.result, S_OK);
        EXPECT_EQ(d.At(0, 0), RGB(c.red, 0, 0)) << c.mode;
        EXPECT_EQ(d.At(1, 0), RGB(0, c.green, 0)) << c.mode;
        EXPECT_EQ(d.At(1, 1), RGB(0, 0, c.blue)) << c.mode;
    }
    // 4095 and more is full, 0 nothing.
    Developed unbalanced(path, Plain(kMrwInterpolateNone, 7));
    EXPECT_EQ(unbalanced.At(8, 0), RGB(255, 0, 0));
    EXPECT_EQ(unbalanced.At(10, 0), RGB(0, 0, 0));
    Developed tungsten(path, Plain(kMrwInterpolateNone, 3));
    EXPECT_EQ(tungsten.At(7, 1), RGB(0, 0, 255)); // 4095 x 2.4375, capped
    // Mode 5 takes its gains from the settings, with red at index 0 and blue at 3. Given the
    // tungsten figures, it must reach tungsten's 159 at the red site.
    MrwSettings custom = Plain(kMrwInterpolateNone, 5);
    custom.whiteBalance[0] = 0.87109375;
    custom.whiteBalance[3] = 2.4375;
    Developed d(path, custom);
    EXPECT_EQ(d.At(0, 0), RGB(159, 0, 0));
    // The channel comes first, then the mode. Mode 9 answers with the neutral gain 1.0 rather than
    // an error.
    EXPECT_EQ(GetMrwPresetWbGain(0, 3), 0.87109375);
    EXPECT_EQ(GetMrwPresetWbGain(3, 3), 2.4375);
    EXPECT_EQ(GetMrwPresetWbGain(1, 2), 1.0);
    EXPECT_EQ(GetMrwPresetWbGain(0, 9), 1.0);
}

TEST(MrwReader, InterpolationsKeepFlatColours)
{
    // Red sites 4095, greens 2048, blue sites 0: every method gives (255, 221, 0) inside, and
    // "none" exactly one channel per pixel. The picture fills the sensor to its edges.
    MrwSpec spec;
    spec.ttw = Ttw();
    spec.imageWidth = spec.sensorWidth;
    spec.imageHeight = spec.sensorHeight;
    spec.sample = [](int x, int y) {
        return uint16_t((y % 2 == 0 && x % 2 == 0) ? 4095 : (y % 2 == 1 && x % 2 == 1) ? 0 : 2048);
    };
    const std::string path = MrwReaderWrite("flat.mrw", spec);
    for (DWORD mode : { kMrwInterpolateFine, kMrwInterpolateQuick }) {
        Developed d(path, Plain(mode));
        ASSERT_EQ(d.result, S_OK);
        // The loops take in the outermost rows and columns, where a pixel lacks neighbours on one
        // side, so the interpolation must give the same colour there too.
        for (LONG y = 0; y < spec.imageHeight; ++y)
            for (LONG x = 0; x < spec.imageWidth; ++x)
                EXPECT_EQ(d.At(x, y), RGB(255, 221, 0)) << mode << " at " << x << "," << y;
        Developed grey(path, Plain(mode), FALSE);
        // The weights 75, 150 and 30 add up to 255, so white would stay 255. Here (19125 + 33150 +
        // 0) / 255 = 205.
        const int g = (75 * 255 + 150 * 221 + 30 * 0) / 255;
        EXPECT_EQ(grey.At(3, 3), RGB(g, g, g));
    }
    Developed none(path, Plain(kMrwInterpolateNone));
    for (LONG y = 0; y < spec.imageHeight; ++y)
        for (LONG x = 0; x < spec.imageWidth; ++x) {
            const COLORREF c = none.At(x, y);
            // At most one channel rather than exactly one, because the blue sites hold 0 and come
            // out black.
            EXPECT_LE((GetRValue(c) != 0) + (GetGValue(c) != 0) + (GetBValue(c) != 0), 1);
        }
}

TEST(MrwReader, ColourModeFollowsTheMakerNote)
{
    MrwSpec spec;
    spec.ttw = Ttw(1);
    // Red sites are far brighter than the others, so a colour load can't look grey by chance.
    spec.sample = [](int x, int y) { return uint16_t((y % 2 == 0 && x % 2 == 0) ? 4095 : 1024); };
    const std::string path = MrwReaderWrite("bw.mrw", spec);
    CImageFileInfo info;
    ASSERT_EQ(GetImageFileInfo(path.c_str(), &info), 1);
    EXPECT_EQ(info.grayscale, 1u);
    // LoadImageFile takes no MRW settings, so the choice is made through this global: 0 follows
    // the flag in the maker note, 1 gives colour in spite of it.
    const DWORD saved = g_MrwColorMode;
    g_MrwColorMode = 0; // as shot: grey
    KitBitmapPtr grey = LoadImageFile(path.c_str(), nullptr);
    ASSERT_NE(grey, nullptr);
    const COLORREF g = KitGetPixelColor(grey.Get(), 4, 4);
    EXPECT_TRUE(GetRValue(g) == GetGValue(g) && GetGValue(g) == GetBValue(g));
    g_MrwColorMode = 1; // colour
    KitBitmapPtr colour = LoadImageFile(path.c_str(), nullptr);
    ASSERT_NE(colour, nullptr);
    const COLORREF c = KitGetPixelColor(colour.Get(), 4, 4);
    // The file and the pixel are the same as in the grey load; only the global has changed.
    EXPECT_NE(GetRValue(c), GetBValue(c));
    g_MrwColorMode = saved;

    // The samples stay as they were and only the maker note differs, so the grey flag is shown to
    // come from the note and not from the pixels.
    spec.ttw = Ttw(0);
    ASSERT_EQ(GetImageFileInfo(MrwReaderWrite("colour.mrw", spec).c_str(), &info), 1);
    EXPECT_EQ(info.grayscale, 0u);
}

} // namespace
