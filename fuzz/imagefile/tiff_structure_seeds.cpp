// fuzz/imagefile/tiff_structure_seeds.cpp
//
// Seeds of the TIFF structure fuzzer: pictures the kit saves as uncompressed and LZW TIFF,
// one with text tags added by the tag writer.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"

using namespace glimmora::fuzz;

namespace {

int MakeSeeds(const std::string& folder)
{
    SaveKitPicture(folder + "/rgb.tif", KIT_FMT_TIF, 24, false);
    SaveKitPicture(folder + "/lzw.tif", KIT_FMT_TIFLZW, 24, false);
    SaveKitPicture(folder + "/grey.tif", KIT_FMT_TIF, 8, false);
    SaveKitPicture(folder + "/bilevel.tif", KIT_FMT_TIFLZW, 1, false);
    if (SaveKitPicture(folder + "/texts.tif", KIT_FMT_TIF, 24, true))
        GrowStructure(folder + "/texts.tif");
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_tiff_structure", MakeSeeds);
