// fuzz/slideshow/export_options_seeds.cpp
//
// Writes export options made by our own writer into the folder it is given.
#include "fuzz/seed_registry.h"
#include "slideshow/export/show_export_options.h"

#include <cstdio>
#include <string>

namespace {

int MakeSeeds(const std::string& folder)
{
    CShowExportOptions options;
    options.titleText = "Trip";
    options.outputPath = "/out/trip.exe";
    options.imagesFolder = "Images";
    options.showThumbnails = TRUE;
    const std::vector<BYTE> bytes
        = slideshow_forms::StoreToBytes([&](CArchive& ar) { options.Serialize(ar); });
    FILE* f = std::fopen((folder + "/options").c_str(), "wb");
    if (!f)
        return 1;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_slideshow_export_options", MakeSeeds);
