// fuzz/platform/imaging/kit_g3_fax_fuzzer.cpp
//
// Raw fax of another program, as the kit reads a file the program knows nothing of: Group 3
// whose width and bit order the reader finds from the data. The whole input is the data.
#include "platform/imaging/codecs/kit_codec.h"

using namespace glimmora::kit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KitSetRawFaxCallback(nullptr);
    LoadRequest req;
    req.data = data;
    req.size = size;
    req.format = KIT_FMT_FAX_G3_1D;
    KitFileInfo info {};
    info.Format = KIT_FMT_FAX_G3_1D;
    req.info = &info;
    KitScopedBitmap b;
    if (kCcittCodec.load(req, &b) == KIT_SUCCESS
        && (b.Size < size_t(b.BytesPerLine) * size_t(b.Height) || b.Width > kMaxCcittSide
            || b.Height > kMaxCcittSide))
        __builtin_trap();
    return 0;
}
