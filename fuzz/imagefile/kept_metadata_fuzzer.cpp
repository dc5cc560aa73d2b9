// fuzz/imagefile/kept_metadata_fuzzer.cpp
//
// The kept-metadata segment walk and rewrite over arbitrary bytes. An input is a source JPEG
// and a target JPEG: four bytes (little-endian) giving the source's length, the source, then
// the target; a shorter input is both. The source's Exif and profile segments are read, then
// put into the target file (a save's temporary file renamed over it); what the rewrite wrote,
// the walk must read back: the kept profile segments as they were, the kept Exif block of the
// same length.
#include "fuzz/imagefile/fuzz_file.h"
#include "imagefile/kept_metadata.h"

#include "fuzz/imagefile/seed_writers.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string source = glimmora::fuzz::FuzzPath("kept_source.jpg");
    static const std::string target = glimmora::fuzz::FuzzPath("kept_target.jpg");
    static bool cleanup = (std::atexit([] {
        unlink(source.c_str());
        unlink(target.c_str());
        unlink((target + ".kept").c_str());
    }),
        true);
    (void)cleanup;

    const uint8_t* sourceBytes = data;
    size_t sourceSize = size;
    const uint8_t* targetBytes = data;
    size_t targetSize = size;
    if (size >= 4) {
        const size_t length = size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16
            | size_t(data[3]) << 24;
        if (length <= size - 4) {
            sourceBytes = data + 4;
            sourceSize = length;
            targetBytes = data + 4 + length;
            targetSize = size - 4 - length;
        }
    }
    if (!glimmora::fuzz::WriteFuzzFile(source, sourceBytes, sourceSize)
        || !glimmora::fuzz::WriteFuzzFile(target, targetBytes, targetSize))
        return 0;

    KeptMetadata kept;
    if (!ReadKeptMetadata(source.c_str(), &kept)) {
        if (!kept.IsEmpty())
            __builtin_trap(); // a failed read leaves nothing behind
        return 0;
    }
    const std::string before = glimmora::fuzz::ReadAll(target);
    const int applied = ApplyKeptMetadata(target.c_str(), kept);
    const std::string after = glimmora::fuzz::ReadAll(target);
    if (applied != 1) {
        if (after != before)
            __builtin_trap(); // nothing done or a failure leaves the target as it was
        return 0;
    }
    KeptMetadata back;
    if (!ReadKeptMetadata(target.c_str(), &back))
        __builtin_trap();
    if (!kept.icc.empty() && back.icc != kept.icc)
        __builtin_trap();
    if (!kept.exif.empty() && back.exif.size() != kept.exif.size())
        __builtin_trap();
    return 0;
}
