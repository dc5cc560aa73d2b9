// fuzz/slideshow/seed_file.h
//
// Writes one seed file for the slideshow fuzzers: the byte that picks the parser, then the
// bytes our own writers made. A seed that cannot be written is skipped; the fuzzer still runs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline void SaveSeed(
    const std::string& path, unsigned char pick, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fputc(pick, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
