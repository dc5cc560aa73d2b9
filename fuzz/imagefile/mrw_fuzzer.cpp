// fuzz/imagefile/mrw_fuzzer.cpp
//
// The MRW reader over arbitrary bytes: the description, the metadata and, for small sensors,
// the development by each interpolation.
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/formats/mrw_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = glimmora::fuzz::FuzzPath("raw.mrw");
    static bool cleanup = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)cleanup;
    if (!glimmora::fuzz::WriteFuzzFile(path, data, size))
        return 0;
    DWORD values[6] = {};
    ReadMrwFileInfo(path.c_str(), values);
    CMetaTagList list;
    ReadMrwMetadata(path.c_str(), &list);
    // The sensor size is at bytes 24..27; the development's time grows with it.
    if (size < 28
        || (long(data[24]) << 8 | data[25]) * (long(data[26]) << 8 | data[27]) > 512 * 512)
        return 0;
    for (DWORD mode : { kMrwInterpolateFine, kMrwInterpolateQuick, kMrwInterpolateNone }) {
        MrwSettings settings;
        settings.interpolation = mode;
        settings.whiteBalanceMode = mode;
        HGLOBAL dib = nullptr;
        if (SUCCEEDED(LoadMrwFile(path.c_str(), &dib, &settings, mode != 1, nullptr, nullptr)))
            GlobalFree(dib);
    }
    return 0;
}
