// fuzz/platform/imaging/kit_info_fuzzer.cpp
//
// The kit's entry points on a memory block, as callers use them: file information (which
// picks the reader by signature), then a load at 8 bits in RGB order when the picture is
// not huge.
#include "platform/imaging/kit.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KitFileInfo info {};
    if (KitFileInformationMemory(data, size, &info, nullptr) != KIT_SUCCESS)
        return 0;
    if (uint64_t(info.Width) * uint64_t(info.Height) > (16u << 20))
        return 0;
    KitScopedBitmap b;
    KitLoadOptions options {};
    options.Page = info.TotalPages > 1 ? 2 : 1;
    if (KitLoadMemory(data, size, &b, 8, KIT_ORDER_RGB, 0, nullptr, nullptr, &options, nullptr)
            == KIT_SUCCESS
        && b.BitsPerPixel != 8)
        __builtin_trap();
    return 0;
}
