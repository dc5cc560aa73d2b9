// fuzz/imagefile/mrw_seeds.cpp
//
// Seeds of the MRW fuzzer, made by the MRW reader tests' writer: 16-bit and packed 12-bit
// samples, the TTW block first and last.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"
#include "tests/support/mrw_writer.h"

using namespace glimmora::fuzz;
using namespace glimmora::test;

namespace {

int MakeSeeds(const std::string& folder)
{
    MrwSpec spec;
    spec.ttw = EmptyTiff(true);
    spec.sample = [](int x, int y) { return uint16_t((x * 97 + y * 131) % 4096); };
    WriteAll(folder + "/words.mrw", WriteMrw(spec));
    spec.model = "21810002";
    spec.ttwFirst = false;
    spec.imageWidth = spec.sensorWidth;
    WriteAll(folder + "/packed.mrw", WriteMrw(spec));
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_mrw", MakeSeeds);
