// fuzz/imagefile/kept_metadata_seeds.cpp
//
// Seeds of the kept-metadata fuzzer: pairs of a source and a target JPEG that the kit wrote,
// the source given an Exif block by the tag writer (with an orientation to set upright) and a
// colour profile segment, the target the kit's own Exif block or none.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"

using namespace glimmora::fuzz;

namespace {

std::string Pair(const std::string& source, const std::string& target)
{
    const size_t n = source.size();
    std::string length { char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF),
        char(n >> 24 & 0xFF) };
    return length + source + target;
}

std::string WithProfile(const std::string& jpeg)
{
    const std::string payload = std::string("ICC_PROFILE\0\1\1", 14) + "seed-profile-bytes";
    const std::string icc = std::string("\xFF\xE2") + char((payload.size() + 2) >> 8)
        + char((payload.size() + 2) & 0xFF) + payload;
    return jpeg.size() < 2 ? jpeg : jpeg.substr(0, 2) + icc + jpeg.substr(2);
}

int MakeSeeds(const std::string& folder)
{
    const std::string work = folder + "/kept_work.jpg";
    std::string camera, plain, commented;
    for (bool mm : { false, true }) {
        if (!SaveKitPicture(work, KIT_FMT_JFIF, 24, false))
            return 1;
        std::string bytes = ReadAll(work);
        const std::string tiff = EmptyTiff(mm);
        const std::string segment = std::string("\xFF\xE1", 2) + char(0) + char(tiff.size() + 8)
            + std::string("Exif\0\0", 6) + tiff;
        WriteAll(work, bytes.substr(0, 2) + segment + bytes.substr(2));
        GrowStructure(work);
        camera = WithProfile(ReadAll(work));
        WriteAll(folder + (mm ? "/camera_mm.jpg" : "/camera_ii.jpg"), camera);
    }
    if (!SaveKitPicture(work, KIT_FMT_JFIF, 24, false))
        return 1;
    plain = ReadAll(work);
    if (!SaveKitPicture(work, KIT_FMT_JFIF, 24, true))
        return 1;
    commented = ReadAll(work);
    std::remove(work.c_str());
    WriteAll(folder + "/camera_into_plain.bin", Pair(camera, plain));
    WriteAll(folder + "/camera_into_commented.bin", Pair(camera, commented));
    WriteAll(folder + "/commented_into_camera.bin", Pair(commented, camera));
    WriteAll(folder + "/profile_into_commented.bin", Pair(WithProfile(plain), commented));
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_kept_metadata", MakeSeeds);
