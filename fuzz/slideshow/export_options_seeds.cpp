// fuzz/slideshow/export_options_seeds.cpp
//
// Writes export options made by our own writer into the folder given as the only argument.
#include "slideshow/export/show_export_options.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    CShowExportOptions options;
    options.titleText = "Trip";
    options.outputPath = "/out/trip.exe";
    options.imagesFolder = "Images";
    options.showThumbnails = TRUE;
    const std::vector<BYTE> bytes
        = slideshow_forms::StoreToBytes([&](CArchive& ar) { options.Serialize(ar); });
    FILE* f = std::fopen((std::string(argv[1]) + "/options").c_str(), "wb");
    if (!f)
        return 1;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return 0;
}
