// fuzz/slideshow/effects_fuzzer.cpp
//
// The effect file reader ("effects.dat", "teffects.dat") over arbitrary bytes; the first
// byte picks the kind. What was read must write and read back as the same table.
#include "slideshow/model/effect_files.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const DWORD kind = (data[0] & 1) ? kEffectKindTransform : kEffectKindKit;
    EffectTable table;
    LoadEffectSetBytes(table, kind, data + 1, size - 1);
    const std::vector<BYTE> again = StoreEffectSetBytes(table);
    EffectTable back;
    LoadEffectSetBytes(back, kind, again.data(), again.size());
    if (back.GetSize() != table.GetSize() || StoreEffectSetBytes(back) != again)
        __builtin_trap(); // what the writer wrote, the reader must read
    return 0;
}
