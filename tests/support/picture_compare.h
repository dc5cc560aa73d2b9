// tests/support/picture_compare.h
//
// How far a picture a test made is from the one kept in tests/data: the share of pixels that
// differ by more than a small amount in any colour channel. Fonts and anti-aliasing move a
// few pixels between machines, so look tests compare with a tolerance, not to the bit. A
// template over the picture type (Width, Height and 0x00RRGGBB Pixel(x, y)) keeps this
// folder free of the display layer.
#pragma once

#include <cstdint>

namespace glimmora::test {

// Pixels differing by more than a small amount in any channel, as a share of all pixels.
// Both pictures are the same size.
template <typename Picture> double DifferentShare(const Picture& a, const Picture& b)
{
    long different = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            std::uint32_t p = a.Pixel(x, y);
            std::uint32_t q = b.Pixel(x, y);
            for (int shift : { 0, 8, 16 }) {
                int d
                    = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                if (d > 40 || d < -40) {
                    ++different;
                    break;
                }
            }
        }
    return static_cast<double>(different) / (static_cast<double>(a.Width()) * a.Height());
}

} // namespace glimmora::test
