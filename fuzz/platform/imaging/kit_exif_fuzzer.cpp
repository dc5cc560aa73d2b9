// fuzz/platform/imaging/kit_exif_fuzzer.cpp
//
// The EXIF and TIFF structure readers: orientation, the embedded stamp, and every tag of
// the first IFDs through the bounded IFD walker, on JPEG EXIF blocks and bare TIFF data.
#include "platform/imaging/codecs/kit_codec.h"

using namespace glimmora::kit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KitReadOrientationMemory(data, size);
    KitScopedBitmap stamp;
    KitLoadStampMemory(data, size, &stamp, 0, 0);
    const BYTE* exif = nullptr;
    size_t exifSize = 0;
    TiffBlock block;
    if (FindJpegExif(data, size, &exif, &exifSize) ? block.Open(exif, exifSize)
                                                   : block.Open(data, size)) {
        int n = block.IfdCount();
        for (int i = 0; i < n && i < 4; ++i) {
            uint32_t ifd = block.IfdOffset(i);
            for (uint16_t tag : { 256, 257, 270, 274, 513, 514, 34665 }) {
                IfdEntry e;
                if (block.Find(ifd, tag, &e) && e.valueBytes
                    && block.Reader().U8(e.valueOffset + e.valueBytes - 1) == 0xFE)
                    (void)e;
                uint32_t v;
                block.Number(ifd, tag, &v);
            }
            block.SubIfd(ifd, 34665);
        }
    }
    const BYTE* text;
    size_t textSize;
    FindJpegComment(data, size, &text, &textSize);
    return 0;
}
