// fuzz/imagefile/icon_seeds.cpp
//
// Seeds of the icon fuzzer, made by the icon reader tests' writer: an icon of three depths
// with masks, and a 32-bit cursor with alpha.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"
#include "tests/support/small_format_writers.h"

using namespace glimmora::fuzz;
using namespace glimmora::test;

namespace {

int MakeSeeds(const std::string& folder)
{
    auto image = [](int side, int bits) {
        IconImageSpec spec;
        spec.width = spec.height = side;
        spec.bits = bits;
        if (bits <= 8)
            for (uint32_t i = 0; i < (1u << bits); ++i)
                spec.palette.push_back(i * 0x010203u);
        spec.colour = [bits](int x, int y) {
            return uint32_t(x + 3 * y) % (bits <= 8 ? 1u << bits : 0xFFFFFFu);
        };
        spec.transparent = [](int x, int y) { return (x + y) % 5 == 0; };
        return spec;
    };
    WriteAll(folder + "/three.ico", WriteIconFile({ image(16, 4), image(24, 8), image(12, 24) }));
    IconImageSpec alpha = image(8, 32);
    alpha.colour = [](int x, int) { return uint32_t(x * 30) << 24 | 0x00406080u; };
    WriteAll(folder + "/alpha.cur", WriteIconFile({ alpha, image(8, 1) }, 2));
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_icon", MakeSeeds);
