// imagefile/image_signature.h
//
// A small fingerprint of a decoded picture for the similar-image search: the mean luminance of
// each cell of a 32 x 32 grid, and a distance between two fingerprints that can tolerate a
// change of brightness and a crop. Luminance weights red 75, green 150, blue 30 (of 255).
#pragma once

#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"

#include <memory>

struct ImageSignature {
    // A grid of columns x rows; 0 means 32.
    explicit ImageSignature(WORD gridColumns = 0, WORD gridRows = 0);

    WORD columns;
    WORD rows;
    WORD sourceWidth; // low 16 bits of the bitmap's width
    WORD sourceHeight;
    WORD mean; // 0..255
    std::unique_ptr<BYTE[]> cells; // columns x rows, row by row from the top

    BYTE Cell(int column, int row) const
    {
        return cells[static_cast<size_t>(row) * columns + column];
    }
};

// Comparison flags.
inline constexpr DWORD kSignatureBrightness = 0x1;
inline constexpr DWORD kSignatureCrop = 0x2;

// 1 and *signature on success; -2 (and null) for null arguments or a bitmap that has no
// signature (more than 16,777,216 pixels, smaller than the grid, an unusable depth).
int CreateImageSignature(const KitBitmap* bitmap, ImageSignature** signature);
// The same picture mirrored left to right; null for null.
ImageSignature* CreateMirroredSignature(const ImageSignature* signature);
// 1 and the distance (0 identical); -2 for null or incomparable signatures (distance 65535).
int CompareImageSignatures(
    const ImageSignature* a, const ImageSignature* b, WORD* distance, DWORD flags);
int FreeImageSignature(ImageSignature* signature);
