// fuzz/imagefile/small_format_seeds.cpp
//
// Seeds of the small-format fuzzer, made by the readers' tests' writers: a clipboard file
// with a DIB as its third format, a greymap and a pixmap, and an ECC file around a PNG saved
// by the kit.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"
#include "tests/support/small_format_writers.h"

using namespace glimmora::fuzz;
using namespace glimmora::test;

namespace {

int MakeSeeds(const std::string& folder)
{
    const std::string dib = DibHeader(5, 3, 8, 4, 3780) + std::string(16, '\x40')
        + DibRows(5, 3, 8, [](int x, int y) { return uint32_t(x + y) % 4; });
    WriteAll(
        folder + "/three.clp", WriteClipboardFile({ { 1, "text" }, { 2, "handle" }, { 8, dib } }));
    WriteAll(folder + "/grey.pgm", WritePnm("P5", "\n# seed\n4 3\n15\n", std::string(12, '\x07')));
    WriteAll(folder + "/colour.ppm", WritePnm("P6", " 2 2 255 ", std::string(12, '\x70')));
    const std::string png = folder + "/picture.png";
    if (SaveKitPicture(png, KIT_FMT_PNG, 24, false)) {
        WriteAll(folder + "/wrapped.ecc", "ECCH" + std::string(40, 'e') + ReadAll(png));
        std::remove(png.c_str());
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_small_formats", MakeSeeds);
