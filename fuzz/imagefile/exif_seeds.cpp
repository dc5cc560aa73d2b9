// fuzz/imagefile/exif_seeds.cpp
//
// Seeds of the EXIF fuzzer, written into the folder it is given: TIFF structures in both byte
// orders and JPEGs whose Exif segment the kit and the tag writer made.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"

using namespace glimmora::fuzz;

namespace {

int MakeSeeds(const std::string& folder)
{
    for (bool mm : { false, true }) {
        std::string path = folder + (mm ? "/structure_mm.tif" : "/structure_ii.tif");
        WriteAll(path, EmptyTiff(mm));
        GrowStructure(path);
    }
    std::string jpeg = folder + "/kit_exif.jpg";
    if (SaveKitPicture(jpeg, KIT_FMT_JFIF, 24, true))
        GrowStructure(jpeg);
    // A JPEG given an empty "MM" Exif segment, which the writer then fills.
    std::string plain = folder + "/plain.jpg";
    if (SaveKitPicture(plain, KIT_FMT_JFIF, 24, false)) {
        std::string bytes = ReadAll(plain);
        std::string tiff = EmptyTiff(true);
        std::string segment = std::string("\xFF\xE1", 2) + char(0) + char(tiff.size() + 8)
            + std::string("Exif\0\0", 6) + tiff;
        WriteAll(folder + "/motorola.jpg", bytes.substr(0, 2) + segment + bytes.substr(2));
        GrowStructure(folder + "/motorola.jpg");
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_exif", MakeSeeds);
