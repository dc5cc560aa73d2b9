// fuzz/imagewindow/user_filter_fuzzer.cpp
//
// User filter files over arbitrary bytes: a file that is refused leaves the filter as it was;
// one that is read writes back to a file that reads into a fresh filter with the same
// parameters, and the filter applies to a small picture without harm.
#include "imageedit/image_function.h"
#include "imageedit/user_filter_file.h"
#include "platform/imaging/kit.h"
#include "platform/ole/hglobal_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

ComPtr<IImageFunction> NewFilter()
{
    IImageFunction* raw = nullptr;
    if (FAILED(CreateImageFunction(&raw, 900)))
        std::abort();
    return ComPtr<IImageFunction>::Adopt(raw);
}

std::vector<BYTE> Saved(IImageFunction* f)
{
    std::vector<BYTE> bytes;
    if (FAILED(WriteUserFilter(f, bytes)))
        std::abort(); // parameters that were read must be writable
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto filter = NewFilter();
    const std::vector<BYTE> defaults = Saved(filter.Get());
    if (FAILED(ReadUserFilter(data, size, filter.Get()))) {
        if (Saved(filter.Get()) != defaults)
            std::abort(); // a refused file changes nothing
        return 0;
    }
    const std::vector<BYTE> written = Saved(filter.Get());
    auto fresh = NewFilter();
    if (FAILED(ReadUserFilter(written.data(), written.size(), fresh.Get()))
        || Saved(fresh.Get()) != written)
        std::abort();

    KitScopedBitmap bitmap;
    if (KitCreateBitmap(
            &bitmap, KIT_MEMORY_CONVENTIONAL, 7, 5, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return 0;
    for (size_t i = 0; i < bitmap.Size; ++i)
        bitmap.Data[i] = BYTE(i * 13);
    filter->Execute(&bitmap, nullptr, nullptr, nullptr, nullptr, nullptr);
    return 0;
}
