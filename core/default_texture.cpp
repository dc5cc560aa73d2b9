// core/default_texture.cpp
//
// The default background texture (see the header): a linen weave drawn from numbers alone.
// Every part repeats every 128 pixels (the noise lattice wraps, the threads are indexed
// modulo the tile), so the tile meets itself at each edge and a tiled background shows no
// seams. The same picture comes out on every machine: the noise is a fixed integer hash.
#include "core/default_texture.h"

#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr LONG kTile = 128;
constexpr LPCTSTR kTextureName = "texture1.jpg";

// A well-mixed 32-bit hash of two integers, as a value in [-1, 1].
double Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<double>(h & 0xFFFFu) / 32767.5 - 1.0;
}

// Smooth noise whose lattice of cells x cells wraps around the tile.
double TiledNoise(LONG x, LONG y, int cells, std::uint32_t seed)
{
    const double cell = static_cast<double>(kTile) / cells;
    const double fx = x / cell, fy = y / cell;
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = (x0 + 1) % cells, y1 = (y0 + 1) % cells;
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    const double tx = smooth(fx - x0), ty = smooth(fy - y0);
    const double top = Hash(x0, y0, seed) * (1 - tx) + Hash(x1, y0, seed) * tx;
    const double bottom = Hash(x0, y1, seed) * (1 - tx) + Hash(x1, y1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

} // namespace

int DrawDefaultTexture(KitBitmap* bitmap)
{
    const int made = KitCreateBitmap(bitmap, KIT_MEMORY_CONVENTIONAL, kTile, kTile, 24,
        KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (made != KIT_SUCCESS)
        return made;
    // Warm light grey linen: a cloudy shade, threads of slightly different thickness in each
    // direction, and the over-and-under of the weave every two pixels.
    for (LONG y = 0; y < kTile; ++y) {
        BYTE* row = bitmap->Data + y * bitmap->BytesPerLine;
        for (LONG x = 0; x < kTile; ++x) {
            const double cloud = 7 * TiledNoise(x, y, 4, 1) + 3 * TiledNoise(x, y, 16, 2);
            const double warp = 5 * Hash(static_cast<std::uint32_t>(x), 0, 3);
            const double weft = 5 * Hash(0, static_cast<std::uint32_t>(y), 4);
            const bool over = ((x / 2) + (y / 2)) % 2 == 0;
            const double thread = over ? warp + 3 : weft - 3;
            const double shade = cloud + thread;
            auto channel = [&](double base) {
                return static_cast<BYTE>(std::clamp(std::lround(base + shade), 0L, 255L));
            };
            row[3 * x + 0] = channel(178); // blue
            row[3 * x + 1] = channel(198); // green
            row[3 * x + 2] = channel(211); // red
        }
    }
    return KIT_SUCCESS;
}

CString GetDefaultTexturePath()
{
    const CString path = CombinePath(GetClipartFolder(), kTextureName);
    if (IsExistingFile(path))
        return path;
    KitScopedBitmap texture;
    // The kit writes beside the file and renames it into place: never half a picture.
    if (DrawDefaultTexture(&texture) == KIT_SUCCESS)
        KitSaveFile(path, &texture, KIT_FMT_JFIF, 24, 0, KIT_SAVE_OVERWRITE, nullptr);
    return path;
}
