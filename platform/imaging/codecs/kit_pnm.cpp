// platform/imaging/codecs/kit_pnm.cpp
//
// Portable bitmaps, greymaps and pixmaps: "P1".."P6", a text header of width, height and
// (except bitmaps) the largest sample value, '#' comments, then text or binary samples.
// Samples above 255 are two bytes, most significant first; every sample is scaled to 8 bits.
#include "platform/imaging/codecs/kit_codec.h"

#include <cctype>
#include <cstdio>

namespace glimmora::kit {
namespace {

// Reads the six PNM kinds and writes three of them, reached through kPnmCodec, which the
// PostScript loader also calls for its rendered page. KitPnmParseHeader uses Number to read the
// text header and leaves dataStart at the samples; PnmInfo reports from that header alone, and
// PnmLoad goes on to decode row by row into a new bitmap. Both take the output depth from
// KitPnmOutBits, so they agree. PnmSave picks the kind from the bitmap's depth and palette.
struct PnmHeader {
    int kind = 0; // 1..6
    LONG width = 0, height = 0;
    unsigned maxval = 1;
    size_t dataStart = 0;
};

// Next decimal number, skipping white space and comments; false at the end or on junk.
bool Number(const BYTE* d, size_t n, size_t* pos, unsigned* value)
{
    // Works on a copy, so *pos moves only when a number was read.
    size_t i = *pos;
    for (;;) {
        while (i < n && std::isspace(d[i]))
            ++i;
        if (i < n && d[i] == '#') {
            while (i < n && d[i] != '\n' && d[i] != '\r')
                ++i;
            // Back to the white-space test, because the line end that closed the comment is still
            // unread and another comment may follow.
            continue;
        }
        break;
    }
    if (i >= n || !std::isdigit(d[i]))
        return false;
    uint64_t v = 0;
    while (i < n && std::isdigit(d[i])) {
        v = v * 10 + unsigned(d[i] - '0');
        // Tested after each digit, so v cannot overflow however long the run of digits is. The
        // largest number accepted is 16777215.
        if (v > 0xFFFFFFu)
            return false;
        ++i;
    }
    *value = unsigned(v);
    *pos = i;
    return true;
}

int KitPnmParseHeader(const BYTE* d, size_t n, PnmHeader* h)
{
    if (n < 3 || d[0] != 'P' || d[1] < '1' || d[1] > '6')
        return KIT_ERROR_FILE_FORMAT;
    h->kind = d[1] - '0';
    size_t pos = 2;
    // Kinds 1 and 4 carry no largest sample value, so maxval keeps 1 for them.
    unsigned w, ht, maxval = 1;
    if (!Number(d, n, &pos, &w) || !Number(d, n, &pos, &ht))
        return KIT_ERROR_FILE_READ;
    if (h->kind != 1 && h->kind != 4) {
        if (!Number(d, n, &pos, &maxval))
            return KIT_ERROR_FILE_READ;
        if (maxval == 0 || maxval > 65535)
            return KIT_ERROR_FILE_FORMAT;
    }
    if (w == 0 || ht == 0 || w > unsigned(kMaxSide) || ht > unsigned(kMaxSide))
        return KIT_ERROR_INV_RANGE;
    // One white-space byte ends the header of the binary kinds.
    if (pos < n)
        ++pos;
    h->width = LONG(w);
    h->height = LONG(ht);
    h->maxval = maxval;
    h->dataStart = pos;
    return KIT_SUCCESS;
}

int KitPnmOutBits(int kind)
{
    return kind == 1 || kind == 4 ? 1 : kind == 2 || kind == 5 ? 8 : 24;
}

// Wants white space after the digit, which keeps other data that merely begins with P and a digit
// from being claimed.
bool PnmSniff(const BYTE* d, size_t n)
{
    return n >= 3 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6' && std::isspace(d[2]);
}

int PnmInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    PnmHeader h;
    int rc = KitPnmParseHeader(d, n, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    info->Format = KIT_FMT_PNM;
    info->Width = h.width;
    info->Height = h.height;
    info->BitsPerPixel = KitPnmOutBits(h.kind);
    info->Order = KIT_ORDER_BGR;
    if (h.kind != 3 && h.kind != 6)
        info->Flags |= KIT_FILEINFO_GRAYSCALE;
    SetCompression(info, h.kind <= 3 ? "ASCII" : "None");
    info->TotalPages = 1;
    info->PageNumber = 1;
    return KIT_SUCCESS;
}

int PnmLoad(LoadRequest& req, KitBitmap* bitmap)
{
    PnmHeader h;
    int rc = KitPnmParseHeader(req.data, req.size, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    KitBitmap b;
    rc = KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, h.width, h.height, KitPnmOutBits(h.kind),
        KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    // The file's 1 bits mean black. Swapping the palette rather than the bits lets the rows be
    // stored as they come.
    if (b.BitsPerPixel == 1) {
        b.Palette[0] = RGBQUAD { 255, 255, 255, 0 }; // 0 is white in a bitmap
        b.Palette[1] = RGBQUAD { 0, 0, 0, 0 };
    }
    const BYTE* d = req.data;
    const size_t n = req.size;
    size_t pos = h.dataStart;
    const int channels = h.kind == 3 || h.kind == 6 ? 3 : 1;
    const size_t sampleBytes = h.maxval > 255 ? 2 : 1;
    // Holds one row of 8-bit samples in file order and is reused for each row.
    std::vector<BYTE> samples(size_t(h.width) * size_t(channels));
    // Once the bitmap exists, failing exits go through here so that its memory is released.
    auto fail = [&](int code) {
        KitFreeBitmap(&b);
        return code;
    };
    for (LONG y = 0; y < h.height; ++y) {
        BYTE* row = RowPtr(&b, y);
        if (h.kind == 4) {
            // Binary bitmap rows are padded to whole bytes: a width of 10 takes 2 bytes. The
            // bitmap's own line may be longer, so only these bytes are copied.
            size_t bytes = (size_t(h.width) + 7) / 8;
            // Testing pos > n first keeps n - pos from wrapping.
            if (pos > n || n - pos < bytes)
                return fail(KIT_ERROR_FILE_READ);
            std::memcpy(row, d + pos, bytes);
            pos += bytes;
            continue;
        }
        if (h.kind == 1) {
            std::vector<BYTE> idx(static_cast<size_t>(h.width));
            for (LONG x = 0; x < h.width; ++x) {
                // Digits of a text bitmap may stand together, as in 0110, so each one is a pixel.
                // Number would read such a run as a single value, hence the separate scan.
                while (pos < n && (std::isspace(d[pos]) || d[pos] == '#')) {
                    if (d[pos] == '#')
                        while (pos < n && d[pos] != '\n')
                            ++pos;
                    else
                        ++pos;
                }
                if (pos >= n || (d[pos] != '0' && d[pos] != '1'))
                    return fail(KIT_ERROR_FILE_READ);
                idx[size_t(x)] = BYTE(d[pos++] - '0');
            }
            PackIndices(idx.data(), row, h.width, 1);
            continue;
        }
        for (size_t s = 0; s < samples.size(); ++s) {
            unsigned v;
            if (h.kind <= 3) {
                if (!Number(d, n, &pos, &v))
                    return fail(KIT_ERROR_FILE_READ);
                // Samples above the declared maximum are lowered to it, so the scaled value fits a
                // BYTE.
                v = std::min(v, h.maxval);
            } else {
                if (pos > n || n - pos < sampleBytes)
                    return fail(KIT_ERROR_FILE_READ);
                v = sampleBytes == 2 ? unsigned(d[pos] << 8 | d[pos + 1]) : d[pos];
                v = std::min(v, h.maxval);
                pos += sampleBytes;
            }
            // Adding half of maxval rounds to the nearest value: 16 of 31 gives (4080 + 15) / 31 =
            // 132, where plain division gives 131. At the maximum of 65535 the product still fits
            // 32 bits.
            samples[s] = BYTE((v * 255u + h.maxval / 2) / h.maxval);
        }
        if (channels == 1) {
            std::memcpy(row, samples.data(), size_t(h.width));
        } else {
            for (LONG x = 0; x < h.width; ++x) {
                // The file stores red, green, blue, while the bitmap was created in BGR order.
                row[3 * x] = samples[3 * size_t(x) + 2];
                row[3 * x + 1] = samples[3 * size_t(x) + 1];
                row[3 * x + 2] = samples[3 * size_t(x)];
            }
        }
    }
    // Rows are reported once, after the whole picture is decoded; a refusal discards it.
    rc = ReportRows(req, &b, 0, b.Height);
    if (rc != KIT_SUCCESS)
        return fail(rc);
    KitMoveBitmap(bitmap, &b);
    return KIT_SUCCESS;
}

// Writes 1-bit pictures as P4, 8-bit grey ramps as P5 and everything else as P6, so other indexed
// pictures come out as full colour. Alpha is not kept.
int PnmSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    const bool grey = b->BitsPerPixel == 8 && IsGreyRamp(b->Palette, 256);
    const bool mono = b->BitsPerPixel == 1;
    int kind = mono ? 4 : grey ? 5 : 6;
    char head[64];
    int n = std::snprintf(head, sizeof(head), "P%d\n%ld %ld\n%s", kind, long(b->Width),
        long(b->Height), mono ? "" : "255\n");
    out->assign(head, head + n);
    std::vector<BYTE> bgra(size_t(b->Width) * 4);
    std::vector<BYTE> idx(static_cast<size_t>(b->Width));
    for (LONG y = 0; y < b->Height; ++y) {
        const BYTE* s = RowPtr(b, y);
        if (mono) {
            // 1 means black: an index counts as black when its colour is the darker one.
            auto lum = [&](int i) {
                return b->Palette[i].rgbRed + b->Palette[i].rgbGreen + b->Palette[i].rgbBlue;
            };
            // With black at index 0 and white at 1 the sums are 0 and 765, so the indices are
            // flipped and a white pixel is written as 0. Equal colours are not flipped.
            const bool invert = lum(1) > lum(0);
            UnpackIndices(s, idx.data(), b->Width, 1);
            for (auto& v : idx)
                v = BYTE(invert ? v ^ 1 : v);
            // Packed into a buffer of exactly the file's row size, so no line padding of the
            // bitmap gets into the output.
            std::vector<BYTE> packed((size_t(b->Width) + 7) / 8);
            PackIndices(idx.data(), packed.data(), b->Width, 1);
            out->insert(out->end(), packed.begin(), packed.end());
        } else if (grey) {
            // Takes Width bytes only, leaving out padding at the end of the line. The indices
            // serve as samples because the palette is a grey ramp.
            out->insert(out->end(), s, s + b->Width);
        } else {
            // Brings the remaining depths to one four-byte layout, from which red, green and blue
            // are picked in file order.
            RowToBgra(b, s, bgra.data());
            for (LONG x = 0; x < b->Width; ++x) {
                out->push_back(bgra[4 * size_t(x) + 2]);
                out->push_back(bgra[4 * size_t(x) + 1]);
                out->push_back(bgra[4 * size_t(x)]);
            }
        }
    }
    (void)req;
    return KIT_SUCCESS;
}

} // namespace

// The last entry is null because this codec offers no comment reader.
const Codec kPnmCodec = { "PNM", PnmSniff, PnmInfo, PnmLoad, PnmSave, nullptr };

} // namespace glimmora::kit
