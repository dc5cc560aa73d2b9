// fuzz/imagefile/one_way_seeds.cpp
//
// Seeds of the one-way fuzzer: pictures the kit saves, each behind the byte that names it as
// itself and behind one that names it as something else.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"

using namespace glimmora::fuzz;

namespace {

int MakeOneWaySeeds(const std::string& folder)
{
    struct Seed {
        const char* name;
        int format;
        char ownName; // index of its name in the fuzzer's list
        char otherName;
    };
    const Seed kSeeds[] = {
        { "photo", KIT_FMT_JFIF, 0, 2 },
        { "picture", KIT_FMT_PNG, 1, 0 },
        { "scan", KIT_FMT_TIF, 3, 5 },
        { "targa", KIT_FMT_TGA, 4, 12 },
    };
    for (const Seed& seed : kSeeds) {
        const std::string saved = folder + "/" + seed.name + ".tmp";
        if (!SaveKitPicture(saved, seed.format, 24, false))
            return 1;
        const std::string bytes = ReadAll(saved);
        std::remove(saved.c_str());
        WriteAll(folder + "/" + seed.name + "-own", std::string(1, seed.ownName) + bytes);
        WriteAll(folder + "/" + seed.name + "-other", std::string(1, seed.otherName) + bytes);
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_one_way", MakeOneWaySeeds);
