// fuzz/imagefile/fuzz_file.h
//
// The image-file readers take paths: each input is written to a file of this process in the
// temporary folder first (removed at exit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace glimmora::fuzz {

inline std::string FuzzPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/glimmora-fuzz-"
        + std::to_string(getpid()) + "-" + name;
}

inline bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace glimmora::fuzz
