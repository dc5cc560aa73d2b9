// tests/support/color_profiles.h
//
// ICC profiles made at test time with lcms2 (Display P3 and Adobe RGB (1998) from their
// published primaries, white point and tone curves), pictures of colour blocks tagged with
// them by ImageMagick, and the conversion to sRGB that lcms2 itself makes, which a program's
// colour management is compared with. lcms2 is reached through dlopen: a test program that
// links it would map it from its start, and the tests of what maps lcms2 could not be told
// apart from that.
#pragma once

#include "tests/support/run_tool.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace glimmora::test {

class TestLcms {
public:
    // The library's functions, or null when lcms2 is not installed.
    static const TestLcms* Get()
    {
        static TestLcms* lcms = Load();
        return lcms;
    }

    // The profile of an RGB space: white and primaries as xy, a parametric tone curve (type
    // and parameters as cmsBuildParametricToneCurve takes them).
    std::vector<std::uint8_t> RgbProfile(const double white[2], const double primaries[6],
        int curveType, const std::vector<double>& curve) const
    {
        struct XyY {
            double x, y, Y;
        };
        const XyY w { white[0], white[1], 1.0 };
        const XyY p[3] = { { primaries[0], primaries[1], 1.0 }, { primaries[2], primaries[3], 1.0 },
            { primaries[4], primaries[5], 1.0 } };
        void* tone = buildParametric(nullptr, curveType, curve.data());
        void* tones[3] = { tone, tone, tone };
        void* profile = createRgb(&w, p, tones);
        std::vector<std::uint8_t> bytes;
        unsigned size = 0;
        if (profile && saveToMem(profile, nullptr, &size) && size) {
            bytes.resize(size);
            saveToMem(profile, bytes.data(), &size);
        }
        if (profile)
            closeProfile(profile);
        freeTone(tone);
        return bytes;
    }

    // 8-bit RGB triplets from one profile to another (empty bytes: sRGB), perceptual intent.
    std::vector<std::uint8_t> Convert(const std::vector<std::uint8_t>& from,
        const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& to = {}) const
    {
        void* in = from.empty() ? createSrgb() : openFromMem(from.data(), unsigned(from.size()));
        void* out = to.empty() ? createSrgb() : openFromMem(to.data(), unsigned(to.size()));
        std::vector<std::uint8_t> result(rgb.size());
        // TYPE_RGB_8: colour space RGB (4), three channels, one byte each.
        constexpr unsigned kRgb8 = (4u << 16) | (3u << 3) | 1u;
        void* t = in && out ? createTransform(in, kRgb8, out, kRgb8, 0, 0) : nullptr;
        if (t) {
            doTransform(t, rgb.data(), result.data(), unsigned(rgb.size() / 3));
            deleteTransform(t);
        } else {
            result.clear();
        }
        if (in)
            closeProfile(in);
        if (out)
            closeProfile(out);
        return result;
    }

private:
    static TestLcms* Load()
    {
        void* lib = dlopen("liblcms2.so.2", RTLD_NOW | RTLD_GLOBAL);
        if (!lib)
            return nullptr;
        auto* l = new TestLcms;
        l->buildParametric = reinterpret_cast<decltype(buildParametric)>(
            dlsym(lib, "cmsBuildParametricToneCurve"));
        l->freeTone = reinterpret_cast<decltype(freeTone)>(dlsym(lib, "cmsFreeToneCurve"));
        l->createRgb = reinterpret_cast<decltype(createRgb)>(dlsym(lib, "cmsCreateRGBProfile"));
        l->saveToMem = reinterpret_cast<decltype(saveToMem)>(dlsym(lib, "cmsSaveProfileToMem"));
        l->closeProfile = reinterpret_cast<decltype(closeProfile)>(dlsym(lib, "cmsCloseProfile"));
        l->createSrgb = reinterpret_cast<decltype(createSrgb)>(dlsym(lib, "cmsCreate_sRGBProfile"));
        l->openFromMem
            = reinterpret_cast<decltype(openFromMem)>(dlsym(lib, "cmsOpenProfileFromMem"));
        l->createTransform
            = reinterpret_cast<decltype(createTransform)>(dlsym(lib, "cmsCreateTransform"));
        l->doTransform = reinterpret_cast<decltype(doTransform)>(dlsym(lib, "cmsDoTransform"));
        l->deleteTransform
            = reinterpret_cast<decltype(deleteTransform)>(dlsym(lib, "cmsDeleteTransform"));
        return l;
    }

    void* (*buildParametric)(void*, int, const double*) = nullptr;
    void (*freeTone)(void*) = nullptr;
    void* (*createRgb)(const void*, const void*, void* const*) = nullptr;
    int (*saveToMem)(void*, void*, unsigned*) = nullptr;
    int (*closeProfile)(void*) = nullptr;
    void* (*createSrgb)() = nullptr;
    void* (*openFromMem)(const void*, unsigned) = nullptr;
    void* (*createTransform)(void*, unsigned, void*, unsigned, unsigned, unsigned) = nullptr;
    void (*doTransform)(void*, const void*, void*, unsigned) = nullptr;
    void (*deleteTransform)(void*) = nullptr;
};

// Display P3: the DCI-P3 primaries with a D65 white and the sRGB tone curve.
inline std::vector<std::uint8_t> DisplayP3Profile()
{
    const double white[2] = { 0.3127, 0.3290 };
    const double primaries[6] = { 0.680, 0.320, 0.265, 0.690, 0.150, 0.060 };
    return TestLcms::Get()->RgbProfile(
        white, primaries, 4, { 2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045 });
}

// Adobe RGB (1998): its primaries, D65 and a pure gamma of 563/256.
inline std::vector<std::uint8_t> AdobeRgbProfile()
{
    const double white[2] = { 0.3127, 0.3290 };
    const double primaries[6] = { 0.640, 0.330, 0.210, 0.710, 0.150, 0.060 };
    return TestLcms::Get()->RgbProfile(white, primaries, 1, { 563.0 / 256.0 });
}

// Saturated and mid colours, where wide-gamut numbers and sRGB numbers part most, as RGB
// triplets; a block picture shows each in a square of kColorBlock pixels, in a row.
constexpr int kColorBlock = 16;
inline std::vector<std::uint8_t> ColorBlockColors()
{
    return { 230, 30, 30, 30, 200, 40, 40, 40, 220, 240, 220, 30, 128, 128, 128, 200, 120, 60, 20,
        180, 190, 250, 250, 250 };
}

// The block picture as a binary PPM.
inline bool WriteColorBlocksPpm(const std::string& path)
{
    const std::vector<std::uint8_t> colors = ColorBlockColors();
    const int blocks = int(colors.size() / 3);
    const int width = blocks * kColorBlock;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << kColorBlock << "\n255\n";
    for (int y = 0; y < kColorBlock; ++y)
        for (int x = 0; x < width; ++x)
            out.write(reinterpret_cast<const char*>(&colors[size_t(x / kColorBlock) * 3]), 3);
    return bool(out);
}

// The block picture in a file ImageMagick writes (the name's extension picks the format),
// tagged with the profile; extra: more of convert's options (quality, compression).
inline bool WriteTaggedColorBlocks(const std::string& path, const std::vector<std::uint8_t>& icc,
    const std::vector<std::string>& extra = {})
{
    const std::string ppm = path + ".ppm";
    const std::string profile = path + ".icc";
    if (!WriteColorBlocksPpm(ppm))
        return false;
    std::ofstream(profile, std::ios::binary)
        .write(reinterpret_cast<const char*>(icc.data()), std::streamsize(icc.size()));
    std::vector<std::string> argv = { "convert", ppm, "-profile", profile };
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(path);
    std::string said;
    const bool made = RunTool(argv, &said) == 0;
    std::remove(ppm.c_str());
    std::remove(profile.c_str());
    return made;
}

// The numbers the file stores at the middle of each block, read by ImageMagick's own decoder
// (which does not convert colours on the way to PPM).
inline std::vector<std::uint8_t> StoredBlockColors(const std::string& path)
{
    std::string ppm;
    // -strip: no comment lines in the header (it converts no colours).
    if (RunToolForData({ "convert", path, "-strip", "-depth", "8", "ppm:-" }, &ppm) != 0)
        return {};
    // "P6\n<w> <h>\n255\n" then the pixels.
    size_t at = 0;
    int fields = 0;
    while (fields < 4 && at < ppm.size()) {
        while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at])))
            ++at;
        ++fields;
    }
    ++at; // the one white space before the pixels
    const int blocks = int(ColorBlockColors().size() / 3);
    const size_t width = size_t(blocks) * kColorBlock;
    std::vector<std::uint8_t> out;
    for (int b = 0; b < blocks; ++b) {
        const size_t pixel
            = at + ((kColorBlock / 2) * width + size_t(b) * kColorBlock + kColorBlock / 2) * 3;
        if (pixel + 3 > ppm.size())
            return {};
        for (int c = 0; c < 3; ++c)
            out.push_back(static_cast<std::uint8_t>(ppm[pixel + size_t(c)]));
    }
    return out;
}

} // namespace glimmora::test
