// fuzz/print/html/html_settings_seeds.cpp
//
// Writes, into the folder it is given, the settings block of each gallery kind as our
// writer stores it.
#include "batch/memory_stream.h"
#include "fuzz/seed_registry.h"
#include "print/html/html_settings.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int MakeSeeds(const std::string& folder)
{
    for (DWORD kind = 1; kind <= 3; ++kind) {
        HtmlGeneratorSettings s;
        s.Kind = kind;
        ComPtr<IStream> stream = NewMemoryStream();
        if (FAILED(SaveHtmlSettings(s, stream.Get())))
            return 1;
        const std::vector<unsigned char> bytes = MemoryStreamBytes(stream.Get());
        const std::string path = folder + "/kind" + std::to_string(kind) + ".bin";
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            std::fclose(out);
        }
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_html_settings", MakeSeeds);
