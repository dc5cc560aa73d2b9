// fuzz/slideshow/export_options_fuzzer.cpp
//
// The export options reader (kept in the slideshow creator's stored data) over arbitrary
// bytes; what was read must write and read back.
#include "slideshow/export/show_export_options.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CShowExportOptions options;
    if (!slideshow_forms::LoadFromBytes(data, size, [&](CArchive& ar) { options.Serialize(ar); }))
        return 0;
    const std::vector<BYTE> again
        = slideshow_forms::StoreToBytes([&](CArchive& ar) { options.Serialize(ar); });
    CShowExportOptions back;
    if (!slideshow_forms::LoadFromBytes(
            again.data(), again.size(), [&](CArchive& ar) { back.Serialize(ar); }))
        __builtin_trap(); // what the writer wrote, the reader must read
    return 0;
}
