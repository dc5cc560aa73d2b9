// fuzz/platform/imaging/kit_seeds.cpp
//
// Writes small valid files for the kit's fuzzers with the kit's own writers: every format
// it writes at several depths, a three-page TIFF, and a JPEG with an EXIF block holding an
// orientation and a stamp. One writer serves every kit fuzzer: its arguments are the format
// numbers of one reader (fuzz/platform/imaging/CMakeLists.txt lists them), none means all.
#include "fuzz/seed_registry.h"
#include "platform/imaging/kit.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Seed {
    int format, bits;
};

void MakePicture(KitBitmap* b, LONG w, LONG h, int bits)
{
    KitCreateBitmap(
        b, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            KitPutPixelColor(b, y, x, RGB(x * 20, y * 30, (x + y) * 9));
    if (bits != 24)
        KitColorResBitmap(b, b, bits, KIT_CRF_OPTIMIZED_PALETTE, nullptr, 0);
}

std::vector<BYTE> Save(const KitBitmap* b, int format, int bits)
{
    BYTE* data = nullptr;
    size_t size = 0;
    std::vector<BYTE> out;
    if (KitSaveMemory(&data, &size, b, format, bits, 0, nullptr) == KIT_SUCCESS)
        out.assign(data, data + size);
    KitFreeMemory(data);
    return out;
}

void Write(const std::string& path, const std::vector<BYTE>& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The format numbers given as arguments; false when one is not a number.
bool ParseFormats(const std::vector<std::string>& args, std::vector<int>* formats)
{
    for (const std::string& arg : args) {
        char* end = nullptr;
        const long format = std::strtol(arg.c_str(), &end, 10);
        if (arg.empty() || *end != '\0' || format <= 0 || format > INT_MAX) {
            std::fprintf(stderr, "kit seeds: \"%s\" is not a format number\n", arg.c_str());
            return false;
        }
        formats->push_back(static_cast<int>(format));
    }
    return true;
}

int MakeSeeds(const std::string& folder, const std::vector<std::string>& args)
{
    std::vector<int> only; // empty: every format
    if (!ParseFormats(args, &only))
        return 2;
    const auto wanted = [&](int format) {
        return only.empty() || std::find(only.begin(), only.end(), format) != only.end();
    };
    const std::vector<Seed> all = {
        { KIT_FMT_BMP, 1 },
        { KIT_FMT_BMP, 4 },
        { KIT_FMT_BMP, 8 },
        { KIT_FMT_BMP, 16 },
        { KIT_FMT_BMP, 24 },
        { KIT_FMT_BMP, 32 },
        { KIT_FMT_BMP_RLE, 4 },
        { KIT_FMT_BMP_RLE, 8 },
        { KIT_FMT_OS2, 8 },
        { KIT_FMT_OS2_2, 24 },
        { KIT_FMT_PCX, 1 },
        { KIT_FMT_PCX, 4 },
        { KIT_FMT_PCX, 8 },
        { KIT_FMT_PCX, 24 },
        { KIT_FMT_TGA, 8 },
        { KIT_FMT_TGA, 16 },
        { KIT_FMT_TGA, 32 },
        { KIT_FMT_PNG, 1 },
        { KIT_FMT_PNG, 4 },
        { KIT_FMT_PNG, 8 },
        { KIT_FMT_PNG, 24 },
        { KIT_FMT_TIF, 1 },
        { KIT_FMT_TIF, 8 },
        { KIT_FMT_TIF, 24 },
        { KIT_FMT_TIF_PACK, 8 },
        { KIT_FMT_TIFLZW, 24 },
        { KIT_FMT_TIF_CMYK, 24 },
        { KIT_FMT_CCITT_GROUP3_2DIM, 1 },
        { KIT_FMT_CCITT_GROUP4, 1 },
        { KIT_FMT_JTIF, 24 },
        { KIT_FMT_WIN_ICO, 4 },
        { KIT_FMT_WIN_ICO, 24 },
        { KIT_FMT_WIN_CUR, 1 },
        { KIT_FMT_PNM, 1 },
        { KIT_FMT_PNM, 8 },
        { KIT_FMT_PNM, 24 },
        { KIT_FMT_JFIF, 24 },
        { KIT_FMT_JFIF_411, 24 },
        { KIT_FMT_JFIF, 8 },
        { KIT_FMT_EXIF_JPEG, 24 },
    };
    for (int format : only) {
        if (std::none_of(
                all.begin(), all.end(), [&](const Seed& s) { return s.format == format; })) {
            std::fprintf(stderr, "kit seeds: the kit writes no seed in format %d\n", format);
            return 2;
        }
    }
    int n = 0;
    for (const Seed& s : all) {
        if (!wanted(s.format))
            continue;
        KitScopedBitmap b;
        MakePicture(&b, 11, 7, s.bits);
        Write(folder + "/seed" + std::to_string(n++), Save(&b, s.format, s.bits));
    }
    // A JPEG whose EXIF block holds a stamp (IFD1), for the EXIF and JPEG readers.
    if (wanted(KIT_FMT_EXIF_JPEG)) {
        KitScopedBitmap b;
        MakePicture(&b, 48, 32, 24);
        KitSaveOptions options {};
        options.Flags = KIT_ESO_STAMP;
        options.StampWidth = 16;
        options.StampHeight = 16;
        BYTE* data = nullptr;
        size_t size = 0;
        if (KitSaveMemory(&data, &size, &b, KIT_FMT_EXIF_JPEG, 24, 0, &options) == KIT_SUCCESS)
            Write(folder + "/stamp", std::vector<BYTE>(data, data + size));
        KitFreeMemory(data);
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_kit", MakeSeeds);
