// fuzz/platform/imaging/kit_raw_fax_fuzzer.cpp
//
// Raw fax data through libtiff's fax decoders, as the kit reads a file the program remembers:
// the first byte picks the coding (Group 3 1-D, 2-D or Group 4), the next two the width
// (1 to 4096); the rest is the data. The height is the data's own (the answer leaves it 0).
#include "platform/imaging/codecs/kit_codec.h"

using namespace glimmora::kit;

namespace {

thread_local DWORD t_answer[8];

int Answer(void*, DWORD* words)
{
    std::memcpy(words, t_answer, sizeof(t_answer));
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const DWORD width = 1 + ((DWORD(data[1]) | DWORD(data[2]) << 8) % 4096);
    const DWORD answer[8] = { DWORD(KIT_FMT_FAX_G3_1D + data[0] % 3), width, 0, 1, 204, 196, 0, 1 };
    std::memcpy(t_answer, answer, sizeof(answer));
    KitSetRawFaxCallback(Answer);
    LoadRequest req;
    req.data = data + 3;
    req.size = size - 3;
    req.format = KIT_FMT_FAX_G3_1D;
    KitFileInfo info {};
    info.Format = KIT_FMT_FAX_G3_1D;
    req.info = &info;
    KitScopedBitmap b;
    if (kCcittCodec.load(req, &b) == KIT_SUCCESS
        && b.Size < size_t(b.BytesPerLine) * size_t(b.Height))
        __builtin_trap();
    KitSetRawFaxCallback(nullptr);
    return 0;
}
