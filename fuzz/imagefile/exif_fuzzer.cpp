// fuzz/imagefile/exif_fuzzer.cpp
//
// The EXIF reader and writer over arbitrary bytes taken as a JPEG or TIFF file: read every
// field, read one tag, then rebuild with a new Artist and remove a date; what the writer
// wrote, the reader must read back.
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/metadata/exif_reader.h"
#include "imagefile/metadata/exif_writer.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = glimmora::fuzz::FuzzPath("exif.bin");
    static bool cleanup = (std::atexit([] { unlink(path.c_str()); }), true);
    (void)cleanup;
    if (!glimmora::fuzz::WriteFuzzFile(path, data, size))
        return 0;
    CMetaTagList list;
    ReadExifMetadata(path.c_str(), list);
    WORD orientation = 0;
    ReadExifOrientation(path.c_str(), &orientation);

    const char* artist = "Fuzzed artist name, longer than most";
    if (WriteExifTags(path.c_str(), { SetAsciiTagValue(315, artist) }, kExifTargetIfd0, TRUE)
        == S_OK) {
        list.RemoveAll();
        if (ReadExifMetadata(path.c_str(), list) != S_OK)
            __builtin_trap();
        // The text, then its terminator (an in-place write pads the old space with zeros).
        const MetaFieldRecord* r = list.FindById(kMetaArtist);
        const std::string stored = r ? std::string(r->data.begin(), r->data.end()) : "";
        if (stored.find('\0') != std::strlen(artist)
            || stored.compare(0, std::strlen(artist), artist) != 0)
            __builtin_trap();
    }
    WriteExifShortTag(path.c_str(), 274, 3, kExifTargetIfd0, FALSE);
    RemoveExifTags(path.c_str(), { 36867 }, kExifTargetExifIfd);
    return 0;
}
