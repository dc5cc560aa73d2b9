// fuzz/imagefile/one_way_fuzzer.cpp
//
// The one way in for a file over arbitrary bytes: the first byte picks the name the file goes
// by (so a signature meets every name, and a name every signature), the rest is the file.
// The decision, the information and a full and a thumbnail load through one descriptor.
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/image_file_descriptor.h"
#include "imagefile/image_loading.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kNames[] = { ".jpg", ".png", ".gif", ".tif", ".tga", ".nef", ".crw",
        ".wpg", ".ico", ".ppm", ".ecc", ".mrw", ".bin" };
    static std::vector<std::string> paths;
    static bool made = [] {
        const std::string base = glimmora::fuzz::FuzzPath("oneway");
        for (const char* name : kNames)
            paths.push_back(base + name);
        std::atexit([] {
            for (const std::string& path : paths)
                unlink(path.c_str());
        });
        return true;
    }();
    (void)made;
    if (size < 1)
        return 0;
    const std::string& path = paths[data[0] % paths.size()];
    if (!glimmora::fuzz::WriteFuzzFile(path, data + 1, size - 1))
        return 0;
    ImageFileDescriptor file;
    if (DescribeImageFile(path.c_str(), &file) != 1)
        return 0;
    CImageFileInfo info;
    if (GetImageFileInfo(file, &info) < 1)
        return 0;
    LoadImageFileEx(file, &info, FALSE, FALSE, nullptr, nullptr, nullptr, FALSE).Reset();
    CImageFileInfo fresh;
    LoadThumbnailImage(file, &fresh, 32, 32, TRUE, nullptr).Reset();
    return 0;
}
