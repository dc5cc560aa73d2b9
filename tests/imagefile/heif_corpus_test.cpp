// tests/imagefile/heif_corpus_test.cpp
//
// HEIF and AVIF files made at test time by libheif's heif-enc and libavif's avifenc (8, 10 and
// 12 bits, alpha, odd sizes, rotated and mirrored), each opened the way a person opens it
// (LoadImageFile) and compared with the writer's own decode (heif-convert, avifdec) by size
// and PSNR. avifdec gives the pixels as stored, so the rotation and mirroring the file asks
// for are made on its decode here. A HEIC with a rotation is made by adding an irot property
// to a file heif-enc wrote (heif-enc has no option for it). Beside them: damaged files, the
// embedded thumbnail, the EXIF block (its date and an orientation that must not turn the
// picture again), and files the program writes, read back by the other decoders.
#include "imagefile/image_loading.h"

#include "core/settings.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_saving.h"
#include "imagefile/metadata/exif_reader.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagefile/save_preview_dialog.h"
#include "platform/imaging/kit_file.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unistd.h>

// A namespace of its own: the corpus program is built as one unit with the other corpus
// tests, whose helpers have the same names.
namespace heif_corpus {

using namespace glimmora::test;

struct BitmapOwner {
    KitBitmap* bitmap = nullptr;
    BitmapOwner() = default;
    explicit BitmapOwner(KitBitmapPtr b)
        : bitmap(b.Detach())
    {
    }
    BitmapOwner(const BitmapOwner&) = delete;
    BitmapOwner& operator=(const BitmapOwner&) = delete;
    ~BitmapOwner() { FreeBitmap(bitmap); }
};

// A decoded picture: 0x00RRGGBB and alpha per pixel, top row first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::vector<int> alpha; // empty: opaque
};

int AlphaOf(const KitBitmap* b, int x, int y)
{
    if (b->BitsPerPixel != 32 || !b->HasAlpha)
        return 255;
    const int stored = (b->ViewPerspective & 2) ? b->Height - 1 - y : y;
    return b->Data[size_t(stored) * size_t(b->BytesPerLine) + size_t(x) * 4 + 3];
}

Picture PictureOf(const KitBitmap* b)
{
    Picture p;
    p.width = b->Width;
    p.height = b->Height;
    const bool alpha = b->BitsPerPixel == 32 && b->HasAlpha;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const COLORREF c = KitGetPixelColor(b, y, x);
            p.pixels.push_back(uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c));
            if (alpha)
                p.alpha.push_back(AlphaOf(b, x, y));
        }
    return p;
}

// The writer's PNG, read by libpng (through the kit's PNG reader, which keeps 16-bit samples'
// high bytes).
bool ReadPng(const std::string& path, Picture* out)
{
    KitBitmap b {};
    if (KitLoadFile(path.c_str(), &b, 0, KIT_ORDER_BGR, 0, nullptr, nullptr, nullptr, nullptr)
        != KIT_SUCCESS)
        return false;
    *out = PictureOf(&b);
    KitFreeBitmap(&b);
    return true;
}

// The picture turned 90 degrees anticlockwise `quarters` times, then mirrored.
Picture Turned(const Picture& in, int quarters)
{
    Picture p = in;
    for (int q = 0; q < quarters; ++q) {
        Picture t;
        t.width = p.height;
        t.height = p.width;
        t.pixels.resize(p.pixels.size());
        if (!p.alpha.empty())
            t.alpha.resize(p.alpha.size());
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                // New top row is the old right column.
                const size_t from = size_t(x) * size_t(p.width) + size_t(p.width - 1 - y);
                const size_t to = size_t(y) * size_t(t.width) + size_t(x);
                t.pixels[to] = p.pixels[from];
                if (!p.alpha.empty())
                    t.alpha[to] = p.alpha[from];
            }
        p = t;
    }
    return p;
}

Picture MirroredLeftRight(const Picture& in)
{
    Picture p = in;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const size_t from = size_t(y) * size_t(p.width) + size_t(p.width - 1 - x);
            p.pixels[size_t(y) * size_t(p.width) + size_t(x)] = in.pixels[from];
            if (!p.alpha.empty())
                p.alpha[size_t(y) * size_t(p.width) + size_t(x)] = in.alpha[from];
        }
    return p;
}

double Psnr(const Picture& a, const Picture& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : { 16, 8, 0 }) {
            const int d = int((a.pixels[i] >> shift) & 0xFF) - int((b.pixels[i] >> shift) & 0xFF);
            sum += double(d) * d;
        }
    const double mse = sum / (3.0 * double(a.pixels.size()));
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

int MostAlphaDifference(const Picture& a, const Picture& b)
{
    int most = 0;
    for (size_t i = 0; i < a.alpha.size() && i < b.alpha.size(); ++i)
        most = std::max(most, std::abs(a.alpha[i] - b.alpha[i]));
    return most;
}

// --- Sources and files -----------------------------------------------------------------------

// Smooth ramps with some edges, as a photo has: lossy coders keep them well.
COLORREF SourceColour(LONG x, LONG y, LONG w, LONG h)
{
    return RGB(BYTE(x * 255 / std::max<LONG>(w - 1, 1)), BYTE(y * 255 / std::max<LONG>(h - 1, 1)),
        BYTE(((x / 8 + y / 8) % 2) ? 180 : 70));
}

void MakeSourcePng(const std::string& path, LONG w, LONG h, bool alpha)
{
    BitmapPtr picture = MakePicture(w, h, [&](LONG x, LONG y) { return SourceColour(x, y, w, h); });
    if (!alpha) {
        SaveBitmap(path, picture.get(), KIT_FMT_PNG);
        return;
    }
    KitBitmap rgba {};
    ASSERT_EQ(KitColorResBitmap(picture.get(), &rgba, 32, 0, nullptr, 0), KIT_SUCCESS);
    rgba.HasAlpha = TRUE;
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const LONG stored = (rgba.ViewPerspective & 2) ? h - 1 - y : y;
            // Opaque left half, a ramp on the right: the coder's alpha plane is smooth.
            rgba.Data[size_t(stored) * size_t(rgba.BytesPerLine) + size_t(x) * 4 + 3]
                = BYTE(x < w / 2 ? 255 : 255 - (x - w / 2) * 200 / std::max<LONG>(w / 2, 1));
        }
    SaveBitmap(path, &rgba, KIT_FMT_PNG);
    KitFreeBitmap(&rgba);
}

bool RunWriter(const std::vector<std::string>& argv)
{
    std::string said;
    const int rc = RunTool(argv, &said);
    if (rc != 0)
        ADD_FAILURE() << argv.front() << " failed (" << rc << "): " << said;
    return rc == 0;
}

// --- An irot property added to a HEIF file ---------------------------------------------------

uint32_t Be32(const std::string& d, size_t at)
{
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16
        | uint32_t(uint8_t(d[at + 2])) << 8 | uint8_t(d[at + 3]);
}
void PutBe32(std::string& d, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[at + size_t(i)] = char(v >> (24 - 8 * i));
}
uint64_t BeN(const std::string& d, size_t at, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | uint8_t(d[at + size_t(i)]);
    return v;
}
void PutBeN(std::string& d, size_t at, int n, uint64_t v)
{
    for (int i = 0; i < n; ++i)
        d[at + size_t(i)] = char(v >> (8 * (n - 1 - i)));
}

struct Box {
    size_t at = 0, size = 0;
    std::string type;
};

std::vector<Box> Children(const std::string& d, size_t from, size_t to)
{
    std::vector<Box> boxes;
    while (from + 8 <= to) {
        Box b { from, Be32(d, from), d.substr(from + 4, 4) };
        if (b.size < 8 || b.size > to - from)
            break;
        boxes.push_back(b);
        from += b.size;
    }
    return boxes;
}

const Box* Find(const std::vector<Box>& boxes, const char* type)
{
    for (const Box& b : boxes)
        if (b.type == type)
            return &b;
    return nullptr;
}

// The file with an irot property (quarters of 90 degrees anticlockwise) on its primary item:
// the box goes at the end of ipco, its association into ipma, the boxes around them grow, and
// the item locations after the meta box move by as much. Empty when the layout is not one this
// knows (heif-enc's: iloc before iprp, the data after meta).
std::string WithRotation(std::string d, int quarters)
{
    const std::vector<Box> top = Children(d, 0, d.size());
    const Box* meta = Find(top, "meta");
    if (!meta)
        return {};
    const std::vector<Box> inMeta = Children(d, meta->at + 12, meta->at + meta->size);
    const Box* pitm = Find(inMeta, "pitm");
    const Box* iloc = Find(inMeta, "iloc");
    const Box* iprp = Find(inMeta, "iprp");
    if (!pitm || !iloc || !iprp || d[pitm->at + 8] != 0 || iloc->at > iprp->at)
        return {};
    const uint32_t primary = uint32_t(BeN(d, pitm->at + 12, 2));
    const std::vector<Box> inIprp = Children(d, iprp->at + 8, iprp->at + iprp->size);
    const Box* ipco = Find(inIprp, "ipco");
    const Box* ipma = Find(inIprp, "ipma");
    if (!ipco || !ipma || ipma->at < ipco->at)
        return {};
    const size_t property = Children(d, ipco->at + 8, ipco->at + ipco->size).size() + 1;
    // The primary's association list in ipma.
    const int version = uint8_t(d[ipma->at + 8]);
    const bool wide = (uint8_t(d[ipma->at + 11]) & 1) != 0;
    const uint32_t entries = Be32(d, ipma->at + 12);
    size_t at = ipma->at + 16, countAt = 0, listEnd = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t item = uint32_t(BeN(d, at, version < 1 ? 2 : 4));
        at += version < 1 ? 2 : 4;
        const size_t count = uint8_t(d[at]);
        const size_t end = at + 1 + count * (wide ? 2 : 1);
        if (item == primary) {
            countAt = at;
            listEnd = end;
        }
        at = end;
    }
    if (!countAt || (!wide && property > 127))
        return {};
    std::string association = wide ? std::string { char(0x80 | (property >> 8)), char(property) }
                                   : std::string { char(0x80 | property) };
    const std::string irot = { 0, 0, 0, 9, 'i', 'r', 'o', 't', char(quarters & 3) };
    const size_t grow = irot.size() + association.size();
    const size_t moved = ipco->at + ipco->size; // everything from here on moves
    // Later places first, so that the earlier ones stay where they were.
    d.insert(listEnd, association);
    d[countAt] = char(uint8_t(d[countAt]) + 1);
    PutBe32(d, ipma->at, uint32_t(ipma->size + association.size()));
    d.insert(ipco->at + ipco->size, irot);
    PutBe32(d, ipco->at, uint32_t(ipco->size + irot.size()));
    PutBe32(d, iprp->at, uint32_t(iprp->size + grow));
    PutBe32(d, meta->at, uint32_t(meta->size + grow));
    // Item locations: file offsets past the insertions move.
    const int v = uint8_t(d[iloc->at + 8]);
    const int offsetSize = uint8_t(d[iloc->at + 12]) >> 4;
    const int lengthSize = uint8_t(d[iloc->at + 12]) & 15;
    const int baseSize = uint8_t(d[iloc->at + 13]) >> 4;
    const int indexSize = (v == 1 || v == 2) ? uint8_t(d[iloc->at + 13]) & 15 : 0;
    at = iloc->at + 14;
    const uint32_t items = uint32_t(BeN(d, at, v < 2 ? 2 : 4));
    at += v < 2 ? 2 : 4;
    auto shift = [&](size_t where, int n) {
        const uint64_t value = BeN(d, where, n);
        if (n && value >= moved)
            PutBeN(d, where, n, value + grow);
    };
    for (uint32_t i = 0; i < items; ++i) {
        at += v < 2 ? 2 : 4; // item id
        int method = 0;
        if (v == 1 || v == 2) {
            method = uint8_t(d[at + 1]) & 15;
            at += 2;
        }
        at += 2; // data reference index
        const uint64_t base = BeN(d, at, baseSize);
        if (method == 0)
            shift(at, baseSize);
        at += size_t(baseSize);
        const uint32_t extents = uint32_t(BeN(d, at, 2));
        at += 2;
        for (uint32_t e = 0; e < extents; ++e) {
            at += size_t(indexSize);
            if (method == 0 && base == 0)
                shift(at, offsetSize);
            at += size_t(offsetSize + lengthSize);
        }
    }
    return d;
}

// --- The corpus ------------------------------------------------------------------------------

enum class Source { Rgb, Rgb16, Rgba, Odd };

struct HeifRow {
    const char* name;
    const char* file;
    Source source;
    std::vector<std::string> make; // {src} and {out} replaced
    int quarters; // rotation the file asks for, anticlockwise; -1: added to the HEIC here
    bool mirrored; // mirrored left to right
    DWORD format;
    const char* compression; // as the information tells it
};

const std::vector<HeifRow>& Corpus()
{
    static const std::vector<HeifRow> rows = {
        { "HEIC, 8 bits", "rgb.heic", Source::Rgb,
            { "heif-enc", "-q", "95", "-o", "{out}", "{src}" }, 0, false, kFormatHeif,
            "HEVC 8-bit" },
        { "HEIC, 10 bits", "deep.heic", Source::Rgb16,
            { "heif-enc", "-b", "10", "-q", "95", "-o", "{out}", "{src}" }, 0, false, kFormatHeif,
            "HEVC 10-bit" },
        { "HEIC, alpha", "alpha.heic", Source::Rgba,
            { "heif-enc", "-q", "95", "-o", "{out}", "{src}" }, 0, false, kFormatHeif,
            "HEVC 8-bit" },
        { "HEIC, 33 x 17", "odd.heic", Source::Odd,
            { "heif-enc", "-q", "95", "-o", "{out}", "{src}" }, 0, false, kFormatHeif,
            "HEVC 8-bit" },
        { "HEIC, turned by irot", "turned.heic", Source::Rgb,
            { "heif-enc", "-q", "95", "-o", "{out}", "{src}" }, -1, false, kFormatHeif,
            "HEVC 8-bit" },
        { "AVIF, 8 bits", "rgb.avif", Source::Rgb,
            { "avifenc", "--min", "0", "--max", "8", "{src}", "{out}" }, 0, false, kFormatAvif,
            "AV1 8-bit" },
        { "AVIF, 10 bits", "deep10.avif", Source::Rgb,
            { "avifenc", "-d", "10", "--min", "0", "--max", "8", "{src}", "{out}" }, 0, false,
            kFormatAvif, "AV1 10-bit" },
        { "AVIF, 12 bits", "deep12.avif", Source::Rgb,
            { "avifenc", "-d", "12", "--min", "0", "--max", "8", "{src}", "{out}" }, 0, false,
            kFormatAvif, "AV1 12-bit" },
        { "AVIF, alpha", "alpha.avif", Source::Rgba,
            { "avifenc", "--min", "0", "--max", "8", "{src}", "{out}" }, 0, false, kFormatAvif,
            "AV1 8-bit" },
        { "AVIF, 33 x 17", "odd.avif", Source::Odd,
            { "avifenc", "--min", "0", "--max", "8", "{src}", "{out}" }, 0, false, kFormatAvif,
            "AV1 8-bit" },
        { "AVIF, turned by irot", "turned.avif", Source::Rgb,
            { "avifenc", "--irot", "1", "--min", "0", "--max", "8", "{src}", "{out}" }, 1, false,
            kFormatAvif, "AV1 8-bit" },
        { "AVIF, mirrored by imir", "mirrored.avif", Source::Rgb,
            { "avifenc", "--imir", "1", "--min", "0", "--max", "8", "{src}", "{out}" }, 0, true,
            kFormatAvif, "AV1 8-bit" },
    };
    return rows;
}

std::string SourceFile(Source source)
{
    switch (source) {
    case Source::Rgb:
        return HomePath("rgb.png");
    case Source::Rgb16:
        return HomePath("rgb16.png");
    case Source::Rgba:
        return HomePath("rgba.png");
    case Source::Odd:
        return HomePath("odd.png");
    }
    return {};
}

class HeifCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool :
            { "heif-enc", "heif-convert", "avifenc", "avifdec", "convert", "exiftool" })
            if (!HaveTool(tool))
                GTEST_SKIP() << tool << " is not installed (scripts/deps.sh installs it)";
        // Sizes compare with the writers' own.
        WriteSettingDword("Image", "ResolutionCorrect", 0);
        MakeSourcePng(SourceFile(Source::Rgb), 64, 48, false);
        MakeSourcePng(SourceFile(Source::Rgba), 64, 48, true);
        MakeSourcePng(SourceFile(Source::Odd), 33, 17, false);
        // heif-enc writes 10 bits from a 16-bit source only.
        ASSERT_TRUE(RunWriter({ "convert", SourceFile(Source::Rgb), "-depth", "16",
            "PNG48:" + SourceFile(Source::Rgb16) }));
    }

    // Makes the row's file; the writer's decode of it, as the file asks it shown, in *ref.
    bool Make(const HeifRow& row, const std::string& path, Picture* ref)
    {
        std::vector<std::string> argv;
        for (const std::string& a : row.make)
            argv.push_back(a == "{src}" ? SourceFile(row.source) : a == "{out}" ? path : a);
        if (!RunWriter(argv))
            return false;
        const std::string decoded = path + ".png";
        const bool heic = row.format == kFormatHeif;
        if (!RunWriter({ heic ? "heif-convert" : "avifdec", path, decoded })
            || !ReadPng(decoded, ref))
            return false;
        if (row.quarters < 0) {
            const std::string turned = WithRotation(ReadFileBytes(path), 1);
            if (turned.empty()) {
                ADD_FAILURE() << "the HEIC's boxes are not laid out as expected";
                return false;
            }
            glimmora::test::WriteFileBytes(path, turned);
            *ref = Turned(*ref, 1);
        } else {
            *ref = Turned(*ref, row.quarters);
        }
        if (row.mirrored)
            *ref = MirroredLeftRight(*ref);
        return true;
    }
};

TEST_F(HeifCorpus, EachFileOpensAsItsWriterDecodesIt)
{
    for (const HeifRow& row : Corpus()) {
        SCOPED_TRACE(row.name);
        const std::string path = HomePath(row.file);
        Picture ref;
        if (!Make(row, path, &ref))
            continue;
        CImageFileInfo info;
        ASSERT_GT(GetImageFileInfo(path.c_str(), &info), 0);
        EXPECT_EQ(info.format, row.format);
        EXPECT_EQ(info.width, DWORD(ref.width));
        EXPECT_EQ(info.height, DWORD(ref.height));
        EXPECT_STREQ(info.compression, row.compression);

        BitmapOwner loaded(LoadImageFile(path.c_str(), nullptr));
        ASSERT_NE(loaded.bitmap, nullptr);
        ASSERT_EQ(loaded.bitmap->Width, ref.width);
        ASSERT_EQ(loaded.bitmap->Height, ref.height);
        const Picture got = PictureOf(loaded.bitmap);
        EXPECT_GE(Psnr(got, ref), 45.0);
        EXPECT_EQ(loaded.bitmap->HasAlpha != FALSE, !ref.alpha.empty());
        if (!ref.alpha.empty()) {
            EXPECT_EQ(loaded.bitmap->BitsPerPixel, 32);
            EXPECT_LE(MostAlphaDifference(got, ref), 2);
        }
    }
}

// Deep samples are rounded to 8 bits, not cut: a 10-bit grey of 11 (of 1023, 2.74 of 255)
// loads as 3, as avifdec's own 8-bit output has it; cut to its high bits it would be 2.
TEST_F(HeifCorpus, DeepSamplesRoundToTheNearestEightBitValue)
{
    const std::string source = HomePath("flat16.png");
    const std::string path = HomePath("flat.avif");
    ASSERT_TRUE(RunWriter(
        { "convert", "-size", "16x16", "xc:gray(1.0757%)", "-depth", "16", "PNG48:" + source }));
    ASSERT_TRUE(RunWriter({ "avifenc", "-l", "-d", "10", source, path }));
    const std::string decoded = HomePath("flat.png");
    ASSERT_TRUE(RunWriter({ "avifdec", "-d", "8", path, decoded }));
    Picture ref;
    ASSERT_TRUE(ReadPng(decoded, &ref));
    ASSERT_EQ(ref.pixels[0], 0x030303u);
    BitmapOwner loaded(LoadImageFile(path.c_str(), nullptr));
    ASSERT_NE(loaded.bitmap, nullptr);
    const Picture got = PictureOf(loaded.bitmap);
    for (uint32_t pixel : got.pixels)
        ASSERT_EQ(pixel, 0x030303u);
}

// A cut or damaged file is refused with the kit's error, never a crash or a picture.
TEST_F(HeifCorpus, DamagedFilesAreRefusedCleanly)
{
    for (const char* name : { "rgb.heic", "rgb.avif" }) {
        SCOPED_TRACE(name);
        const HeifRow* row = nullptr;
        for (const HeifRow& r : Corpus())
            if (std::strcmp(r.file, name) == 0)
                row = &r;
        ASSERT_NE(row, nullptr);
        const std::string path = HomePath(name);
        Picture ref;
        ASSERT_TRUE(Make(*row, path, &ref));
        const std::string whole = ReadFileBytes(path);
        struct Damage {
            const char* what;
            std::string bytes;
        };
        std::string scrambled = whole;
        for (size_t i = whole.size() / 2; i < whole.size(); i += 3)
            scrambled[i] = char(scrambled[i] ^ 0x5A);
        std::string badBox = whole;
        PutBe32(badBox, Be32(whole, 0), 0xFFFFFFF0u); // the meta box claims 4 GiB
        const Damage damages[] = {
            { "the signature alone", whole.substr(0, 32) },
            { "cut in half", whole.substr(0, whole.size() / 2) },
            { "the last bytes missing", whole.substr(0, whole.size() - 8) },
            { "the coded picture scrambled", scrambled },
            { "a box larger than the file", badBox },
        };
        for (const Damage& damage : damages) {
            SCOPED_TRACE(damage.what);
            const std::string cut = HomePath(std::string("damaged-") + name);
            glimmora::test::WriteFileBytes(cut, damage.bytes);
            BitmapOwner loaded(LoadImageFile(cut.c_str(), nullptr));
            KitBitmap b {};
            const int rc = KitLoadFile(
                cut.c_str(), &b, 0, KIT_ORDER_BGR, 0, nullptr, nullptr, nullptr, nullptr);
            if (rc == KIT_SUCCESS) {
                // A decoder may conceal damage in the coded data; the picture is still whole.
                EXPECT_EQ(b.Width, ref.width);
                EXPECT_EQ(b.Height, ref.height);
                EXPECT_NE(loaded.bitmap, nullptr);
                KitFreeBitmap(&b);
            } else {
                EXPECT_LT(rc, 0);
                EXPECT_EQ(loaded.bitmap, nullptr);
            }
        }
    }
}

// A file that says its picture is larger than the kit can hold (40000 x 30000, 3.6 GB of
// pixels) is refused by its size before anything is decoded or allocated for it.
TEST_F(HeifCorpus, PicturesTooLargeToHoldAreRefusedByTheirSize)
{
    for (const char* name : { "rgb.heic", "rgb.avif" }) {
        SCOPED_TRACE(name);
        const HeifRow* row = nullptr;
        for (const HeifRow& r : Corpus())
            if (std::strcmp(r.file, name) == 0)
                row = &r;
        ASSERT_NE(row, nullptr);
        const std::string path = HomePath(name);
        Picture ref;
        ASSERT_TRUE(Make(*row, path, &ref));
        std::string bytes = ReadFileBytes(path);
        // Every size property (heif-enc may write one per item it makes).
        size_t found = 0;
        for (size_t ispe = bytes.find("ispe"); ispe != std::string::npos;
             ispe = bytes.find("ispe", ispe + 4), ++found) {
            PutBe32(bytes, ispe + 8, 40000);
            PutBe32(bytes, ispe + 12, 30000);
        }
        ASSERT_GT(found, 0u);
        glimmora::test::WriteFileBytes(path, bytes);
        KitBitmap b {};
        EXPECT_EQ(
            KitLoadFile(path.c_str(), &b, 0, KIT_ORDER_BGR, 0, nullptr, nullptr, nullptr, nullptr),
            KIT_ERROR_INV_RANGE);
        KitFreeBitmap(&b);
        BitmapOwner loaded(LoadImageFile(path.c_str(), nullptr));
        EXPECT_EQ(loaded.bitmap, nullptr);
    }
}

// The grid's quick thumbnail is the file's own thumbnail picture; without previews, the
// picture itself.
TEST_F(HeifCorpus, QuickThumbnailTakesTheEmbeddedThumbnail)
{
    const std::string path = HomePath("thumbed.heic");
    ASSERT_TRUE(
        RunWriter({ "heif-enc", "-q", "90", "-t", "24", "-o", path, SourceFile(Source::Rgb) }));
    CImageFileInfo info;
    ASSERT_GT(GetImageFileInfo(path.c_str(), &info), 0);
    EXPECT_TRUE(info.flags & CImageFileInfo::kFlagHasStamp);
    BitmapOwner quick(LoadThumbnailImage(path.c_str(), &info, 24, 24, TRUE, nullptr));
    ASSERT_NE(quick.bitmap, nullptr);
    EXPECT_EQ(quick.bitmap->Width, 24);
    EXPECT_EQ(quick.bitmap->Height, 18);
    EXPECT_TRUE(info.fromStamp);

    CImageFileInfo whole;
    ASSERT_GT(GetImageFileInfo(path.c_str(), &whole), 0);
    BitmapOwner full(LoadThumbnailImage(path.c_str(), &whole, 24, 24, FALSE, nullptr));
    ASSERT_NE(full.bitmap, nullptr);
    EXPECT_EQ(full.bitmap->Width, 64);
    EXPECT_EQ(full.bitmap->Height, 48);
}

// The EXIF block of a HEIC is read for the Exif pane and the date; its orientation tag does
// not turn a picture its container already shows upright.
TEST_F(HeifCorpus, ExifIsReadAndItsOrientationIsNotAppliedAgain)
{
    const std::string path = HomePath("dated.heic");
    ASSERT_TRUE(RunWriter({ "heif-enc", "-q", "90", "-o", path, SourceFile(Source::Rgb) }));
    ASSERT_TRUE(RunWriter({ "exiftool", "-q", "-overwrite_original",
        "-DateTimeOriginal=2021:05:06 07:08:09", "-Orientation#=6", "-Model=Pocket Phone", path }));
    CMetaTagList list;
    ASSERT_TRUE(SUCCEEDED(ReadImageMetadata(path.c_str(), kFormatHeif, list)));
    const MetaFieldRecord* date = list.FindById(22);
    ASSERT_NE(date, nullptr);
    EXPECT_NE(date->text.Find("2021"), -1) << date->text.GetString();
    WORD orientation = 0;
    EXPECT_TRUE(SUCCEEDED(ReadExifOrientation(path.c_str(), &orientation)));
    EXPECT_EQ(orientation, 6);
    BitmapOwner loaded(LoadImageFile(path.c_str(), nullptr));
    ASSERT_NE(loaded.bitmap, nullptr);
    EXPECT_EQ(loaded.bitmap->Width, 64) << "turned by the EXIF tag";
    EXPECT_EQ(loaded.bitmap->Height, 48);
}

// Save As offers AVIF, and HEIF where libheif has an HEVC encoder (as here: Debian's has
// x265), and writes them at the quality chosen, with the picture's dates and texts in the
// file's EXIF block and its alpha; avifdec, heif-convert and exiftool read what it wrote.
TEST_F(HeifCorpus, SavedFilesOpenInTheOtherProgramsWithTheirDatesAndAlpha)
{
    CString filter;
    CSaveFormatList list;
    BuildSaveFormatList(filter, list, FALSE, nullptr);
    EXPECT_NE(filter.Find("AV1 Image File Format (*.avif)"), -1) << filter.GetString();
    EXPECT_NE(filter.Find("High Efficiency Image File Format (*.heic)"), -1) << filter.GetString();

    struct Case {
        const char* file;
        DWORD format;
        const char* decoder;
        bool alpha;
    };
    const Case cases[] = {
        { "saved.avif", kFormatAvif, "avifdec", false },
        { "saved.heic", kFormatHeif, "heif-convert", false },
        { "saved-alpha.avif", kFormatAvif, "avifdec", true },
        { "saved-alpha.heic", kFormatHeif, "heif-convert", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = c.alpha ? SourceFile(Source::Rgba) : SourceFile(Source::Rgb);
        BitmapOwner picture(LoadImageFile(source.c_str(), nullptr));
        ASSERT_NE(picture.bitmap, nullptr);
        const Picture original = PictureOf(picture.bitmap);
        CMetaTagList metadata;
        MetaFieldRecord& date = metadata.AddTail();
        date.id = 22;
        date.type = kTiffAscii;
        date.text = "2020:01:02 03:04:05";
        MetaFieldRecord& artist = metadata.AddTail();
        artist.id = 0;
        artist.type = kTiffAscii;
        artist.text = "Ann Example";

        std::uintmax_t sizes[2] = {};
        const WORD factors[2] = { 2, 200 }; // the best, then a small file
        for (int i = 0; i < 2; ++i) {
            CImageSaveOptions options;
            options.SelectFormat(c.format, c.alpha ? 32 : 24, nullptr);
            ASSERT_EQ(options.m_format, c.format);
            ASSERT_EQ(options.m_bitsPerPixel, c.alpha ? 32 : 24);
            ASSERT_TRUE(options.m_codeRow && (options.m_codeRow->flags & kFormatHasQuality));
            options.m_qFactor = factors[i];
            const std::string path = HomePath(std::to_string(i) + c.file);
            ASSERT_EQ(SaveImageFile(path.c_str(), picture.bitmap, &options, nullptr, &metadata,
                          nullptr, nullptr, nullptr),
                1);
            sizes[i] = ReadFileBytes(path).size();
            if (i == 1)
                continue;
            const std::string decoded = path + ".png";
            ASSERT_TRUE(RunWriter({ c.decoder, path, decoded }));
            Picture ref;
            ASSERT_TRUE(ReadPng(decoded, &ref));
            ASSERT_EQ(ref.width, original.width);
            ASSERT_EQ(ref.height, original.height);
            EXPECT_GE(Psnr(ref, original), 35.0);
            EXPECT_EQ(ref.alpha.empty(), !c.alpha);
            if (c.alpha)
                EXPECT_LE(MostAlphaDifference(ref, original), 8);
            std::string said;
            ASSERT_EQ(
                RunTool({ "exiftool", "-s3", "-DateTimeOriginal", "-Artist", path }, &said), 0);
            EXPECT_EQ(said, "2020:01:02 03:04:05\nAnn Example\n");
            BitmapOwner back(LoadImageFile(path.c_str(), nullptr));
            ASSERT_NE(back.bitmap, nullptr);
            EXPECT_EQ(back.bitmap->HasAlpha != FALSE, c.alpha);
        }
        EXPECT_GT(sizes[0], sizes[1]) << "the quality chosen makes no difference";
    }
}

// Save As keeps the camera's whole EXIF block and colour profile across the formats: a
// camera JPEG saved as AVIF or HEIF, and a phone's HEIC saved as JPEG, keep the exposure
// (which no comment of the kit carries) and the profile, with the orientation made normal as
// the saved pixels are upright. Colour management is off: the pixels are the stored numbers,
// which the profile describes (converted on loading, the profile goes, as kept_profile_test.cpp
// shows).
TEST_F(HeifCorpus, SaveAsKeepsTheCamerasExifAndProfile)
{
    const BOOL managing = KitGetColorManagement();
    KitSetColorManagement(FALSE);
    struct Restore {
        BOOL on;
        ~Restore() { KitSetColorManagement(on); }
    } restore { managing };
    const std::string profile = "/usr/share/color/icc/ghostscript/srgb.icc";
    if (access(profile.c_str(), R_OK) != 0)
        GTEST_SKIP() << profile << " is missing (ghostscript installs it)";
    const std::string camera = HomePath("camera.jpg");
    BitmapPtr picture
        = MakePicture(64, 48, [&](LONG x, LONG y) { return SourceColour(x, y, 64, 48); });
    SaveBitmap(camera, picture.get(), KIT_FMT_JFIF);
    ASSERT_TRUE(RunWriter({ "exiftool", "-q", "-overwrite_original", "-FNumber=2.8",
        "-ExposureTime=1/125", "-Make=Example Optics", "-icc_profile<=" + profile, camera }));
    const std::string phone = HomePath("phone.heic");
    ASSERT_TRUE(RunWriter({ "heif-enc", "-q", "90", "-o", phone, SourceFile(Source::Rgb) }));
    ASSERT_TRUE(RunWriter({ "exiftool", "-q", "-overwrite_original", "-FNumber=1.8",
        "-ExposureTime=1/60", "-Orientation#=6", phone }));

    struct Case {
        const char* from;
        const char* to;
        DWORD format;
        const char* fnumber;
        bool profile;
    };
    const Case cases[] = {
        { "camera.jpg", "camera.avif", kFormatAvif, "2.8", true },
        { "camera.jpg", "camera.heic", kFormatHeif, "2.8", true },
        { "phone.heic", "phone.jpg", 10, "1.8", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string from = HomePath(c.from);
        const std::string to = HomePath(c.to);
        BitmapOwner loaded(LoadImageFile(from.c_str(), nullptr));
        ASSERT_NE(loaded.bitmap, nullptr);
        const SourceMetadata kept(from.c_str(), TRUE);
        CImageSaveOptions options;
        options.SelectFormat(c.format, 24, nullptr);
        ASSERT_EQ(options.m_format, c.format);
        SaveImageChoices choices;
        choices.bitmap = loaded.bitmap;
        choices.options = &options;
        choices.value = kept.Records();
        choices.kept = &kept;
        ASSERT_GE(SaveWithChoices(to.c_str(), choices), 1);
        std::string said;
        ASSERT_EQ(
            RunTool({ "exiftool", "-s3", "-FNumber", "-Orientation#", "-ProfileDescription", to },
                &said),
            0);
        EXPECT_EQ(said.substr(0, said.find('\n')), c.fnumber) << said;
        EXPECT_EQ(said.find("\n6\n"), std::string::npos) << "turned again: " << said;
        if (c.profile)
            EXPECT_NE(said.find("sRGB"), std::string::npos) << said;
        BitmapOwner back(LoadImageFile(to.c_str(), nullptr));
        ASSERT_NE(back.bitmap, nullptr);
        EXPECT_EQ(back.bitmap->Width, 64);
        EXPECT_EQ(back.bitmap->Height, 48);
    }
}

// The batch save step keeps the source's records with the orientation option off, as the
// pixels then stay in the stored order; a HEIC's pixels are upright whatever the option says,
// so its EXIF orientation must not go into the TIFF the step writes (whose reader would turn it
// a second time).
TEST_F(HeifCorpus, AHeicsOrientationIsNotWrittenIntoAFileMadeOfIt)
{
    const std::string phone = HomePath("turned-phone.heic");
    ASSERT_TRUE(RunWriter({ "heif-enc", "-q", "90", "-o", phone, SourceFile(Source::Rgb) }));
    ASSERT_TRUE(RunWriter({ "exiftool", "-q", "-overwrite_original", "-Orientation#=6", phone }));
    BitmapOwner loaded(LoadImageFile(phone.c_str(), nullptr));
    ASSERT_NE(loaded.bitmap, nullptr);
    const SourceMetadata kept(phone.c_str(), FALSE); // the option off
    CImageSaveOptions options;
    options.SelectFormat(3, 24, nullptr);
    ASSERT_EQ(options.m_format, 3u);
    const std::string target = HomePath("from-phone.tif");
    {
        const KeptSaveScope scope(kept.Kept());
        ASSERT_EQ(SaveImageFile(target.c_str(), loaded.bitmap, &options, nullptr, kept.Records(),
                      nullptr, nullptr, nullptr),
            1);
    }
    kept.KeepIn(target.c_str());
    std::string said;
    ASSERT_EQ(RunTool({ "exiftool", "-s3", "-Orientation#", target }, &said), 0);
    EXPECT_NE(said, "6\n") << "the TIFF would be turned a second time";
    BitmapOwner back(LoadImageFile(target.c_str(), nullptr));
    ASSERT_NE(back.bitmap, nullptr);
    EXPECT_EQ(back.bitmap->Width, 64);
}

} // namespace heif_corpus
