// fuzz/imagefile/wpg_fuzzer.cpp
//
// The WPG reader over arbitrary bytes: the description at two resolutions and, for drawings
// of a size that renders quickly, the whole record walk and rendering.
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/formats/wpg_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = glimmora::fuzz::FuzzPath("drawing.wpg");
    static bool cleanup = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)cleanup;
    if (!glimmora::fuzz::WriteFuzzFile(path, data, size))
        return 0;
    WpgImageInfo info {};
    ReadWpgImageInfo(path.c_str(), &info, 1200);
    if (ReadWpgImageInfo(path.c_str(), &info, 96) != 0 || info.width > 1024 || info.height > 1024)
        return 0;
    KitScopedBitmap bitmap;
    RenderWpgFile(path.c_str(), &bitmap, 96);
    return 0;
}
