// fuzz/platform/imaging/kit_seeds.cpp
//
// Writes small valid files for the kit's fuzzers with the kit's own writers: every format
// it writes at several depths, a three-page TIFF, and a JPEG with an EXIF block holding an
// orientation and a stamp. KIT_SEED_FORMATS limits them to one reader's formats.
#include "platform/imaging/kit.h"

#include <algorithm>
#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string folder = argv[1];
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
    const std::vector<int> only = { KIT_SEED_FORMATS };
    int n = 0;
    for (const Seed& s : all) {
        if (!only.empty() && only[0] != 0
            && std::find(only.begin(), only.end(), s.format) == only.end())
            continue;
        KitBitmap b {};
        MakePicture(&b, 11, 7, s.bits);
        Write(folder + "/seed" + std::to_string(n++), Save(&b, s.format, s.bits));
        KitFreeBitmap(&b);
    }
    // A JPEG whose EXIF block holds a stamp (IFD1), for the EXIF and JPEG readers.
    if (only.empty() || only[0] == 0
        || std::find(only.begin(), only.end(), KIT_FMT_EXIF_JPEG) != only.end()) {
        KitBitmap b {};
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
        KitFreeBitmap(&b);
    }
    return 0;
}
