// fuzz/slideshow/seed_maker.h
//
// What the slideshow seed makers share: the plug-in transform they put into profiles and
// effect tables, and writing one seed file (the byte that picks the parser, then the bytes our
// own writers made). A seed that cannot be written is skipped; the fuzzer still runs.
#pragma once

#include "slideshow/model/effect_set.h"

#include <cstdio>
#include <string>
#include <vector>

// A transform named by a class id, as a plug-in effect is.
inline EffectKey PluginTransformKey()
{
    EffectKey key;
    key.kind = kEffectKindTransform;
    key.setting.SetClsid(CLSID { 1, 2, 3, { 4, 5, 6, 7, 8, 9, 10, 11 } });
    return key;
}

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
