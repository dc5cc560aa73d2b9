// fuzz/imagewindow/function_settings_fuzzer.cpp
//
// Stored image function settings (registry values, batch and slideshow settings) over
// arbitrary bytes: the first byte picks a row of the function table, the rest is read as the
// function's stored parameters. Whatever loads must save, load into a fresh object to the
// same bytes, and apply to a small picture (with and without a selection) without harm.
// Settings may ask for any output size (a Resize of 250,000 percent is a valid setting and
// takes minutes): pictures past 64 MB are refused here as on a machine short of memory.
#include "imageedit/image_function.h"
#include "imageedit/selection/selection_region.h"
#include "platform/imaging/kit.h"
#include "platform/ole/hglobal_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

ComPtr<IStream> StreamOver(const uint8_t* data, size_t size)
{
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
        std::abort();
    auto owned = ComPtr<IStream>::Adopt(stream);
    ULONG written = 0;
    if (size)
        owned->Write(data, ULONG(size), &written);
    LARGE_INTEGER zero {};
    owned->Seek(zero, STREAM_SEEK_SET, nullptr);
    return owned;
}

std::vector<BYTE> Saved(IImageFunction* f)
{
    IStream* raw = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &raw)))
        std::abort();
    auto stream = ComPtr<IStream>::Adopt(raw);
    if (FAILED(f->SaveToStream(stream.Get())))
        std::abort(); // parameters that loaded must be storable
    LARGE_INTEGER zero {};
    ULARGE_INTEGER end {};
    stream->Seek(zero, STREAM_SEEK_END, &end);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::vector<BYTE> bytes(size_t(end.QuadPart));
    ULONG read = 0;
    if (!bytes.empty())
        stream->Read(bytes.data(), ULONG(bytes.size()), &read);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    KitLimitPictureBytesForTesting(64ull << 20);
    const ImageFunctionInfo* info = GetImageFunctionInfo(data[0] % GetImageFunctionCount());
    IImageFunction* raw = nullptr;
    if (FAILED(CreateImageFunction(&raw, info->id)))
        std::abort();
    auto f = ComPtr<IImageFunction>::Adopt(raw);
    const std::vector<BYTE> defaults = Saved(f.Get());
    ComPtr<IStream> input = StreamOver(data + 1, size - 1);
    if (FAILED(f->LoadFromStream(input.Get()))) {
        if (Saved(f.Get()) != defaults)
            std::abort(); // a failed load keeps the parameters
        return 0;
    }
    const std::vector<BYTE> loaded = Saved(f.Get());
    raw = nullptr;
    CreateImageFunction(&raw, info->id);
    auto fresh = ComPtr<IImageFunction>::Adopt(raw);
    ComPtr<IStream> again = StreamOver(loaded.data(), loaded.size());
    if (FAILED(fresh->LoadFromStream(again.Get())) || Saved(fresh.Get()) != loaded)
        std::abort();

    KitScopedBitmap bitmap;
    if (KitCreateBitmap(
            &bitmap, KIT_MEMORY_CONVENTIONAL, 6, 5, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return 0;
    for (size_t i = 0; i < bitmap.Size; ++i)
        bitmap.Data[i] = BYTE(i * 7);
    f->Execute(&bitmap, nullptr, nullptr, nullptr, nullptr, nullptr);
    ComPtr<ISelectionRegion> region;
    if (SUCCEEDED(CreateSelectionRegion(region.GetAddressOf()))) {
        const RECT box { 1, 1, 4, 4 };
        region->AddEllipse(&box, 0);
        f->Execute(&bitmap, region.Get(), nullptr, nullptr, nullptr, nullptr);
        region.Reset();
    }
    return 0;
}
