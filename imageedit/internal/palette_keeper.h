// imageedit/internal/palette_keeper.h
//
// Functions that draw in colour (3D border, frame) work on a deeper copy of an indexed
// picture; the keeper takes the palette before the drawing and brings the result back to the
// former depth with that palette afterwards, so the bitmap keeps its bits per pixel.
#pragma once

#include "platform/imaging/kit_bitmap.h"

#include <memory>

class CPaletteKeeper {
public:
    // Takes a copy of the palette of a bitmap of at most 8 bits per pixel.
    explicit CPaletteKeeper(const KitBitmap* bitmap);
    // The bitmap in the top-left row order, then back at the former depth with the kept
    // palette; the kit's code of the depth change (KIT_SUCCESS when none was needed).
    int Restore(KitBitmap* bitmap) const;

private:
    int m_bits = 0;
    int m_colors = 0;
    std::unique_ptr<RGBQUAD[]> m_palette;
};
