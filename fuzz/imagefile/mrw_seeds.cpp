// fuzz/imagefile/mrw_seeds.cpp
//
// Seeds of the MRW fuzzer, made by the MRW reader tests' writer: 16-bit and packed 12-bit
// samples, the TTW block first and last.
#include "fuzz/imagefile/seed_writers.h"
#include "tests/support/mrw_writer.h"

using namespace glimmora::fuzz;
using namespace glimmora::test;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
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
