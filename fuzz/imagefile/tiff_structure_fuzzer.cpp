// fuzz/imagefile/tiff_structure_fuzzer.cpp
//
// The TIFF structure reader over arbitrary bytes: describe, text tags, and decode the first
// page both ways.
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/metadata/tiff_structure.h"
#include "platform/win32/kernel/kernel.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = glimmora::fuzz::FuzzPath("tiff.bin");
    static bool cleanup = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)cleanup;
    if (!glimmora::fuzz::WriteFuzzFile(path, data, size))
        return 0;
    TiffPageInfo info;
    ReadTiffInfo(path.c_str(), &info, 0);
    TiffTextTags tags;
    ReadTiffTextTags(path.c_str(), &tags, 0);
    FreeTiffTextTags(&tags);
    for (BOOL thumbnail : { FALSE, TRUE }) {
        HGLOBAL dib = nullptr;
        LoadTiffPage(path.c_str(), &dib, 0, thumbnail, nullptr, nullptr);
        if (dib)
            GlobalFree(dib);
    }
    return 0;
}
