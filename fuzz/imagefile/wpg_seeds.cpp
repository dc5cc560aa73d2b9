// fuzz/imagefile/wpg_seeds.cpp
//
// Seeds of the WPG fuzzer, made by the WPG reader tests' writer: a drawing with every record
// the renderer knows, a version 2 file, and a record with a long variable-width length.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"
#include "tests/support/wpg_writer.h"

using namespace glimmora::fuzz;
using namespace glimmora::test;

namespace {

int MakeSeeds(const std::string& folder)
{
    const std::string drawing = WpgHeader() + WpgStart(2400, 1200)
        + WpgColourMap(240, std::string(48, '\x40')) + WpgLineStyle(1, 3, 24) + WpgFill(14, 1)
        + WpgRectangle(0, 0, 600, 300) + WpgFill(23, 241) + WpgPolygon({ 0, 0, 600, 900, 1200, 0 })
        + WpgLine(0, 0, 2400, 1200) + WpgEllipse(1800, 600, 300, 300, 0, 360)
        + WpgTextStyle(240, 3568, 1, 1, 4) + WpgText(100, 600, "Seed", 4) + WpgEnd();
    WriteAll(folder + "/drawing.wpg", drawing);

    std::string start(23, '\0');
    start.replace(5, 8, WpgWords({ 100, 200, 2500, 1400 }));
    WriteAll(folder + "/version2.wpg", WpgHeader(2) + WpgRecord2(1, start) + WpgRecord2(2, ""));

    WriteAll(folder + "/long.wpg",
        WpgHeader() + WpgStart(600, 600) + WpgRecord1(8, WpgLe16(70000 / 4) + std::string(300, 'x'))
            + WpgEnd());
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_wpg", MakeSeeds);
