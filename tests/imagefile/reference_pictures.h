// tests/imagefile/reference_pictures.h
//
// The decodes of other programs' tools that the corpus tests compare the program's loader with:
// the picture in memory, the PAM and PNM their decoders write, and the measures of likeness
// (PSNR over the colours, pixels whose alpha differs).
#pragma once

#include "platform/imaging/kit_bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glimmora::test {

// A decoded reference picture: 0x00RRGGBB per pixel, top row first; alpha per pixel when the
// decoder gave it.
struct ReferencePicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> alpha;
};

// PAM with 8-bit samples (P7: grey, grey and alpha, RGB, RGB and alpha).
bool ParsePam(const std::string& bytes, ReferencePicture* out);
// Binary PNM (P4, P5, P6; samples of one or two bytes) as the netpbm and ImageMagick decoders
// write it, or PAM.
bool ParsePnm(const std::string& bytes, ReferencePicture* out);
// The colours' PSNR of bitmap against the reference, 99 when they are the same.
double Psnr(const KitBitmap* bitmap, const ReferencePicture& ref);
// The alpha of a pixel: the fourth byte of a 32-bit bitmap that carries alpha, else opaque.
int AlphaAt(const KitBitmap* bitmap, int y, int x);
// Pixels whose alpha differs from the reference's.
int AlphaDifferences(const KitBitmap* bitmap, const ReferencePicture& ref);

} // namespace glimmora::test
