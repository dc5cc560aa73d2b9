// tests/imagefile/reference_pictures.cpp
#include "tests/imagefile/reference_pictures.h"

#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

namespace glimmora::test {

// PAM with 8-bit samples (P7: grey, grey and alpha, RGB, RGB and alpha), as the PIL decodes
// below write it.
bool ParsePam(const std::string& bytes, ReferencePicture* out)
{
    const size_t end = bytes.find("ENDHDR\n");
    // rfind with position 0 can match only at the start, so it tests the prefix without searching
    // the rest.
    if (bytes.rfind("P7\n", 0) != 0 || end == std::string::npos)
        return false;
    std::map<std::string, long> fields;
    std::istringstream header(bytes.substr(3, end - 3));
    std::string key;
    long value = 0;
    while (header >> key) {
        // The value of TUPLTYPE is text. Read as a number it would put the stream in the failed
        // state and end the loop, losing the fields after it, so the rest of the line is read away
        // with key as scratch space.
        if (key == "TUPLTYPE") {
            std::getline(header, key);
            continue;
        }
        if (header >> value)
            fields[key] = value;
    }
    // A field the header lacks is created as 0 by the map, and the check below then refuses the
    // picture.
    out->width = int(fields["WIDTH"]);
    out->height = int(fields["HEIGHT"]);
    const long depth = fields["DEPTH"];
    // "ENDHDR\n" is 7 bytes long; the samples start right behind it.
    const size_t at = end + 7;
    const size_t count = size_t(out->width) * size_t(out->height);
    // The signs are tested first, so a count made from a negative size is never used. The length
    // test makes sure that the loop below stays inside bytes.
    if (out->width <= 0 || out->height <= 0 || depth < 1 || depth > 4 || fields["MAXVAL"] != 255
        || bytes.size() < at + count * size_t(depth))
        return false;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    const bool grey = depth <= 2, withAlpha = depth == 2 || depth == 4;
    out->pixels.assign(count, 0);
    // Without an alpha channel the vector is left empty, not filled with opaque values.
    out->alpha.assign(withAlpha ? count : 0, 0);
    for (size_t i = 0; i < count; ++i, d += depth) {
        // A grey sample is copied into all three channels: 0x80 * 0x010101 is 0x808080. The RGB
        // samples 1, 2, 3 give 0x010203.
        out->pixels[i] = grey ? d[0] * 0x010101u : uint32_t(d[0]) << 16 | d[1] << 8 | d[2];
        // Alpha is the last sample of a pixel, d[1] at depth 2 and d[3] at depth 4.
        if (withAlpha)
            out->alpha[i] = d[depth - 1];
    }
    return true;
}

// Binary PNM (P4, P5, P6; samples of one or two bytes) as the netpbm and ImageMagick
// decoders write it, or PAM.
bool ParsePnm(const std::string& bytes, ReferencePicture* out)
{
    if (bytes.rfind("P7", 0) == 0)
        return ParsePam(bytes, out);
    size_t at = 0;
    // Skips white space and comments up to the line's end, then reads decimal digits and stops on
    // the first byte that is none. With no digit there it returns 0, which the size and maxval
    // check refuses.
    auto token = [&]() -> long {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n')
                    ++at;
            } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
                ++at;
            } else {
                break;
            }
        }
        long v = 0;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
            v = v * 10 + (bytes[at++] - '0');
        return v;
    };
    if (bytes.size() < 3 || bytes[0] != 'P' || bytes[1] < '4' || bytes[1] > '6')
        return false;
    const char kind = bytes[1];
    at = 2;
    out->width = int(token());
    out->height = int(token());
    // A P4 header has no maxval, so calling token here would eat into the samples.
    const long maxval = kind == '4' ? 1 : token();
    ++at; // the one whitespace byte before the samples
    if (out->width <= 0 || out->height <= 0 || maxval < 1 || maxval > 65535)
        return false;
    const size_t sampleBytes = maxval > 255 ? 2 : 1;
    const size_t channels = kind == '6' ? 3 : 1;
    // P4 packs eight pixels into a byte and starts each row on a new byte: a width of 10 takes (10
    // + 7) / 8 = 2 bytes.
    const size_t rowBytes
        = kind == '4' ? size_t(out->width + 7) / 8 : size_t(out->width) * channels * sampleBytes;
    if (bytes.size() < at + rowBytes * size_t(out->height))
        return false;
    const auto* d = reinterpret_cast<const unsigned char*>(bytes.data());
    // Scales a sample to 0..255 with rounding; samples of two bytes have the high byte first. With
    // maxval 1023, 512 gives (130560 + 511) / 1023 = 128.
    auto sample = [&](const unsigned char* s) -> uint32_t {
        const long v = sampleBytes == 2 ? (long(s[0]) << 8 | s[1]) : s[0];
        return uint32_t((v * 255 + maxval / 2) / maxval);
    };
    out->pixels.assign(size_t(out->width) * size_t(out->height), 0);
    for (int y = 0; y < out->height; ++y) {
        const unsigned char* row = d + at + rowBytes * size_t(y);
        for (int x = 0; x < out->width; ++x) {
            uint32_t p;
            if (kind == '4') {
                // The leftmost pixel is the highest bit, and a set bit is black. Pixel 10 is bit 5
                // of byte 1.
                p = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 0xFFFFFF;
            } else if (kind == '5') {
                p = sample(row + size_t(x) * sampleBytes) * 0x010101u;
            } else {
                const unsigned char* s = row + size_t(x) * 3 * sampleBytes;
                p = sample(s) << 16 | sample(s + sampleBytes) << 8 | sample(s + 2 * sampleBytes);
            }
            out->pixels[size_t(y) * size_t(out->width) + size_t(x)] = p;
        }
    }
    return true;
}

// The loops run over the reference's size, so bitmap must be at least that large and the reference
// must not be empty.
double Psnr(const KitBitmap* bitmap, const ReferencePicture& ref)
{
    double sum = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const COLORREF c = KitGetPixelColor(bitmap, y, x);
            const uint32_t r = ref.pixels[size_t(y) * size_t(ref.width) + size_t(x)];
            const int d[3] = { int(GetRValue(c)) - int((r >> 16) & 0xFF),
                int(GetGValue(c)) - int((r >> 8) & 0xFF), int(GetBValue(c)) - int(r & 0xFF) };
            for (int k : d)
                sum += double(k) * k;
        }
    const double mse = sum / (3.0 * ref.width * ref.height);
    // Equal pictures have an error of 0, which cannot be divided by, so 99 stands for them. If
    // every channel is off by one, the mean is 1 and the result about 48.1.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The alpha of a pixel: the fourth byte of a 32-bit bitmap that carries alpha, else opaque.
int AlphaAt(const KitBitmap* bitmap, int y, int x)
{
    if (bitmap->BitsPerPixel != 32 || !bitmap->HasAlpha)
        return 255;
    // With bit 2 set the rows are stored bottom first: in a bitmap 20 rows high, row 0 from the
    // top is stored row 19. Data is read directly here, so the turn has to be made by hand.
    const int stored = (bitmap->ViewPerspective & 2) ? bitmap->Height - 1 - y : y;
    return bitmap->Data[size_t(stored) * size_t(bitmap->BytesPerLine) + size_t(x) * 4 + 3];
}

// Pixels whose alpha differs from the reference's.
int AlphaDifferences(const KitBitmap* bitmap, const ReferencePicture& ref)
{
    // The reference must hold an alpha value for every pixel; a picture read without alpha has
    // none to index. Each unequal pair adds 1.
    int differences = 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x)
            differences
                += AlphaAt(bitmap, y, x) != ref.alpha[size_t(y) * size_t(ref.width) + size_t(x)];
    return differences;
}

} // namespace glimmora::test
