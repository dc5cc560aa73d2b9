// fuzz/imagefile/icon_fuzzer.cpp
//
// The icon and cursor reader over arbitrary bytes: the description, the data and the drawing
// of the first images.
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/formats/icon_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = glimmora::fuzz::FuzzPath("icon.ico");
    static bool cleanup = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)cleanup;
    if (!glimmora::fuzz::WriteFuzzFile(path, data, size))
        return 0;
    for (int index = 0; index < 3; ++index) {
        IconImageInfo info {};
        if (FAILED(ReadIconInfo(path.c_str(), &info, index)))
            break;
        KitScopedBitmap bitmap;
        LoadIconImage(path.c_str(), &bitmap, index, RGB(1, 2, 3));
    }
    return 0;
}
