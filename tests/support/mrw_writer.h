// tests/support/mrw_writer.h
//
// Minolta MRW raw files made by code for the MRW reader's tests and its fuzzer's seeds: the
// MRM and PRD blocks, WBG, RIF and TTW in either order, and the Bayer samples as 16-bit words
// or packed 12-bit by the model code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace glimmora::test {

struct MrwSpec {
    std::string model = "27660001"; // 16-bit words; "21810002" packs 12 bits
    int sensorWidth = 16, sensorHeight = 12, imageWidth = 12, imageHeight = 8;
    bool ttwFirst = true;
    bool withWbg = true;
    uint8_t wbCodes[4] = { 2, 2, 2, 2 }; // divisors 256
    uint16_t wbGains[4] = { 256, 256, 256, 256 };
    std::string rif = std::string(60, '\0');
    std::string ttw; // a TIFF structure (offsets from its first byte)
    std::function<uint16_t(int x, int y)> sample = [](int, int) { return uint16_t(2048); };
};

inline std::string MrwBe(uint32_t v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s += char((v >> (8 * i)) & 0xFF);
    return s;
}

inline std::string MrwBlock(const char* tag, const std::string& data)
{
    return std::string(1, '\0') + tag + MrwBe(uint32_t(data.size()), 4) + data;
}

inline std::string WriteMrw(const MrwSpec& spec)
{
    std::string prd = spec.model.substr(0, 8);
    prd.resize(8, '0');
    prd += MrwBe(uint32_t(spec.sensorHeight), 2) + MrwBe(uint32_t(spec.sensorWidth), 2)
        + MrwBe(uint32_t(spec.imageHeight), 2) + MrwBe(uint32_t(spec.imageWidth), 2);
    prd += std::string { char(12), char(0x59) } + std::string(6, '\0');
    std::string wbg;
    for (uint8_t code : spec.wbCodes)
        wbg += char(code);
    for (uint16_t gain : spec.wbGains)
        wbg += MrwBe(gain, 2);
    const std::string ttw = MrwBlock("TTW", spec.ttw);
    const std::string middle
        = (spec.withWbg ? MrwBlock("WBG", wbg) : std::string()) + MrwBlock("RIF", spec.rif);
    const std::string blocks = MrwBlock("PRD", prd) + (spec.ttwFirst ? ttw + middle : middle + ttw);
    std::string samples;
    const bool packed
        = spec.model == "27820001" || spec.model == "27200001" || spec.model == "21810002";
    uint32_t bits = 0;
    int count = 0;
    for (int y = 0; y < spec.sensorHeight; ++y)
        for (int x = 0; x < spec.sensorWidth; ++x) {
            const uint16_t v = spec.sample(x, y);
            if (!packed) {
                samples += MrwBe(v, 2);
                continue;
            }
            bits = bits << 12 | (v & 0xFFF);
            count += 12;
            while (count >= 8) {
                samples += char((bits >> (count - 8)) & 0xFF);
                count -= 8;
            }
        }
    if (count > 0)
        samples += char((bits << (8 - count)) & 0xFF);
    while (packed && samples.size() % 6)
        samples += '\0';
    return MrwBlock("MRM", blocks) + samples;
}

} // namespace glimmora::test
