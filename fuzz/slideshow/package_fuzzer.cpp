// fuzz/slideshow/package_fuzzer.cpp
//
// Whole show packages over arbitrary bytes: the bytes become a package file in a private
// temporary folder, which is opened read-only as a player opens it and read table by table,
// its stream forms parsed.
#include "slideshow/export/show_package_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/glimmora-package-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = Folder() + "/show.kds";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    CShowPackageReader reader;
    if (reader.Open(path.c_str()) == 0) {
        std::vector<BYTE> bytes;
        if (reader.ReadStream("S_GENERAL", bytes)) {
            ShowGeneral general;
            ParseShowGeneral(bytes.data(), bytes.size(), general);
        }
        if (reader.ReadStream("S_TRANSITIONS", bytes)) {
            ShowTransitions transitions;
            ParseShowTransitions(bytes.data(), bytes.size(), transitions);
        }
        reader.ReadStream("S_TEXTURE", bytes);
        std::vector<ShowPackageEntry> slides;
        reader.ReadSlides(slides);
        for (const ShowPackageEntry& slide : slides) {
            ShowTransitionEntry entry;
            ParseItemTransition(slide.transition.data(), slide.transition.size(), entry);
        }
        std::vector<ShowPackageMusic> music;
        reader.ReadMusic(music);
        reader.Close();
    }
    std::remove(path.c_str());
    return 0;
}
