// fuzz/print/html/html_settings_fuzzer.cpp
//
// The HTML gallery settings block over arbitrary bytes: whatever loads must save and load
// into a fresh record to the same bytes, and the page writer must run on it without harm.
#include "batch/memory_stream.h"
#include "print/html/html_generator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

ComPtr<IStream> StreamOver(const uint8_t* data, size_t size)
{
    ComPtr<IStream> stream = NewMemoryStream(data, size);
    if (!stream)
        std::abort();
    return stream;
}

std::vector<uint8_t> Saved(HtmlGeneratorSettings& s)
{
    ComPtr<IStream> stream = StreamOver(nullptr, 0);
    if (FAILED(SaveHtmlSettings(s, stream.Get())))
        std::abort();
    return MemoryStreamBytes(stream.Get());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    ComPtr<CHtmlGenerator> generator;
    if (FAILED(CHtmlGenerator::Create(generator.GetAddressOf())))
        std::abort();
    ComPtr<IStream> stream = StreamOver(data, size);
    if (SUCCEEDED(generator->Load(stream.Get()))) {
        const std::vector<uint8_t> once = Saved(generator->Settings);
        HtmlGeneratorSettings again;
        ComPtr<IStream> back = StreamOver(once.data(), once.size());
        if (FAILED(LoadHtmlSettings(again, back.Get())) || Saved(again) != once)
            std::abort();
        // The include files are paths of the settings: leave the file system alone.
        generator->Settings.HeaderFile.Empty();
        generator->Settings.FooterFile.Empty();
        CString page;
        generator->WriteHtmlStart(page);
        generator->WriteHead(nullptr, page);
        generator->WriteBodyStart(nullptr, page);
        generator->WriteHeadings(page);
        generator->WriteNavigationBar(1, 3, page);
        generator->WriteTableStart(generator->Settings.TableFormat, page);
        generator->WriteTableEnd(TRUE, page);
        generator->WriteEndTexts(page);
        generator->WriteHtmlEnd(FALSE, page);
        generator->WriteFrameset(page);
        generator->WriteSlideshowScript(page);
    }
    return 0;
}
