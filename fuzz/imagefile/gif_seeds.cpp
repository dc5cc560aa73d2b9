// fuzz/imagefile/gif_seeds.cpp
//
// Seeds of the GIF fuzzer, made by the GIF reader tests' writer: a still picture, an
// interlaced bilevel frame, and an animation with comments, a loop count, offset frames,
// transparency and disposal.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"
#include "tests/support/gif_writer.h"

using namespace glimmora::fuzz;
using namespace glimmora::test;

namespace {

int MakeSeeds(const std::string& folder)
{
    const std::vector<uint8_t> four = { 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255 };

    GifSpec still;
    still.width = 12;
    still.height = 9;
    still.globalTable = four;
    still.frames = { MakeGifFrame(0, 0, 12, 9, 4) };
    WriteAll(folder + "/still.gif", WriteGif(still));

    GifSpec bilevel;
    bilevel.width = 16;
    bilevel.height = 11;
    bilevel.globalTable = { 0, 0, 0, 255, 255, 255 };
    bilevel.frames = { MakeGifFrame(0, 0, 16, 11, 2) };
    bilevel.frames[0].interlaced = true;
    WriteAll(folder + "/interlaced.gif", WriteGif(bilevel));

    GifSpec animation;
    animation.width = 10;
    animation.height = 8;
    animation.globalTable = four;
    animation.background = 2;
    animation.loop = 3;
    animation.comments = { "seed" };
    animation.frames = { MakeGifFrame(1, 1, 6, 5, 4), MakeGifFrame(3, 2, 4, 4, 4) };
    animation.frames[1].control = true;
    animation.frames[1].delay = 7;
    animation.frames[1].transparent = 1;
    animation.frames[1].disposal = 2;
    animation.frames[1].localTable = four;
    WriteAll(folder + "/animation.gif", WriteGif(animation));
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_gif", MakeSeeds);
