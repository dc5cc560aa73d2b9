// fuzz/imagefile/xmp_fuzzer.cpp
//
// The XMP reader over arbitrary bytes: taken as a packet, then as a file (a JPEG, WebP, JPEG XL
// or HEIF holding one) whose values are added to a tag list. An accepted packet's date, when
// it has one, becomes an EXIF date of 19 characters.
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/metadata/xmp_reader.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = glimmora::fuzz::FuzzPath("xmp.bin");
    static bool cleanup = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)cleanup;
    XmpValues values;
    if (ParseXmpPacket(reinterpret_cast<const char*>(data), size, &values)) {
        std::string date;
        if (XmpDateToExif(values.dateTaken, &date) && date.size() != 19)
            __builtin_trap();
    } else if (!values.description.empty() || !values.keywords.empty() || values.rating != -1
        || !values.dateTaken.empty()) {
        __builtin_trap(); // a refused packet gives nothing
    }
    if (!glimmora::fuzz::WriteFuzzFile(path, data, size))
        return 0;
    CMetaTagList list;
    AddXmpMetadata(path.c_str(), list);
    return 0;
}
