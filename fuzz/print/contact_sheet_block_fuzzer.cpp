// fuzz/print/contact_sheet_block_fuzzer.cpp
//
// The contact sheet step's stored block (layout, then the inner save-format block twice) over
// arbitrary bytes, as scenario files from anywhere bring it: whatever loads must save and load
// into another step to the same bytes, and a small preview page must draw from it.
#include "batch/memory_stream.h"
#include "print/contact_sheet_function.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Saved(IScenarioFunction* step)
{
    ComPtr<IStream> stream = NewMemoryStream();
    if (!stream || FAILED(step->Save(stream.Get())))
        std::abort();
    return MemoryStreamBytes(stream.Get());
}

// Two steps kept for the whole run: each step writes its colour pairs back when it goes.
IScenarioFunction* Step()
{
    IScenarioFunction* step = nullptr;
    if (FAILED(CreateContactSheetFunction(&step)))
        std::abort();
    return step;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static IScenarioFunction* first = Step();
    static IScenarioFunction* second = Step();
    ComPtr<IStream> stream = NewMemoryStream(data, size);
    if (!stream)
        std::abort();
    if (FAILED(first->Load(stream.Get())))
        return 0;
    const std::vector<uint8_t> once = Saved(first);
    ComPtr<IStream> back = NewMemoryStream(once.data(), once.size());
    if (FAILED(second->Load(back.Get())) || Saved(second) != once)
        std::abort();
    // A preview of at most 160 x 120 pixels, without the images the block names.
    ContactSheetLayout& layout = static_cast<CContactSheetFunction*>(first)->Layout();
    layout.pageWidth = std::clamp(layout.pageWidth, -1, 160);
    layout.pageHeight = std::clamp(layout.pageHeight, -1, 120);
    layout.backImage.Empty();
    layout.frameImage.Empty();
    for (ContactSheetTextBlock* block :
        { &layout.header, &layout.footer, &layout.folderName, &layout.thumbText })
        block->style.imagePath.Empty();
    KitScopedBitmap page;
    TemplateValueList values;
    RenderContactSheetPage(&page, nullptr, 0, &layout, nullptr, &values, nullptr, nullptr, nullptr,
        nullptr, 0, nullptr, nullptr);
    return 0;
}
