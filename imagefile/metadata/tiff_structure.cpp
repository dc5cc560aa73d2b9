// imagefile/metadata/tiff_structure.cpp
//
// The TIFF structure reader: IFD chain, pages, pixel analysis, LZW and row conversion.
#include "imagefile/metadata/tiff_structure.h"

#include "imagefile/internal/tiff_byte_order.h"
#include "imagefile/metadata/exif_fields.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

namespace {

// Reads TIFF files directly: it describes a page, collects its text tags, or decodes it into a
// bottom-up DIB in global memory. Each of the three path-based readers goes through PreparePage,
// which opens the file, loads the IFD entries its Filter keeps, groups the IFDs into pages and
// picks one. For pixels, AnalysePixels turns the tags into a PixelLayout, which sizes the DIB and
// steers the palette and row conversion. DecodeIfd then works strip by strip: read, unpack, undo
// the predictor, convert each row.
constexpr int kOk = 0;
// The one positive code: a warning that the IFD chain broke off after a usable start. Tests for rc
// < 0 let it pass, so keep failures negative.
constexpr int kChainCut = 16;
constexpr int kBadArgument = -16;
constexpr int kCannotOpen = -7;
constexpr int kReadFailed = -1;
constexpr int kMalformed = -8;
constexpr int kNoImage = -3;
constexpr int kNoPage = -17;
constexpr int kTagMissing = -9;
constexpr int kUnsupported = -256;
constexpr int kNoMemory = -2;

struct TiffEntry {
    WORD tag;
    WORD type;
    DWORD count;
    std::vector<BYTE> data; // host-order units; empty when the entry has no value
};

// One directory. byTag holds positions in entries, and a tag that occurs twice resolves to its
// later entry.
struct TiffIfd {
    std::vector<TiffEntry> entries;
    std::map<WORD, size_t> byTag;
    DWORD compression = 1;

    // An entry without data counts as missing. That covers an unknown type, a count of zero and a
    // size larger than the file.
    const TiffEntry* Find(WORD tag) const
    {
        auto it = byTag.find(tag);
        return it == byTag.end() || entries[it->second].data.empty() ? nullptr
                                                                     : &entries[it->second];
    }
    // Reads one unsigned number whatever integer type the file used, since TIFF writers store the
    // same tag as SHORT or LONG. A missing tag, an index past the count or another type gives
    // fallback. Data that is not empty holds at least count units, so the index test is enough to
    // stay inside it.
    DWORD Value(WORD tag, DWORD index, DWORD fallback) const
    {
        const TiffEntry* e = Find(tag);
        if (!e || index >= e->count)
            return fallback;
        switch (e->type) {
        case kTiffByte:
        case kTiffUndefined:
            return e->data[index];
        case kTiffShort: {
            WORD v;
            std::memcpy(&v, &e->data[2 * index], 2);
            return v;
        }
        case kTiffLong: {
            DWORD v;
            std::memcpy(&v, &e->data[4 * index], 4);
            return v;
        }
        default:
            return fallback;
        }
    }
    bool Has(WORD tag) const { return Find(tag) != nullptr; }
};

// Limits what ReadIfds loads: Describe for ReadTiffInfo, Text for ReadTiffTextTags, All for
// decoding.
enum class Filter { Describe, Text, All };

// Entries refused here look absent afterwards, so a tag newly used by ReadTiffInfo, AnalysePixels
// or DpiOf must also be listed under Describe.
bool Keeps(Filter filter, WORD tag, WORD type)
{
    switch (filter) {
    case Filter::All:
        return true;
    case Filter::Text:
        // Tags 254 and 255 are no texts, but ClassifyPages needs them to tell full images from
        // thumbnails.
        return tag == 254 || tag == 255 || tag == 297 || type == kTiffAscii;
    case Filter::Describe:
        switch (tag) {
        case 254:
        case 255:
        case 256:
        case 257:
        case 258:
        case 259:
        case 262:
        case 277:
        case 282:
        case 283:
        case 284:
        case 296:
        case 297:
            return true;
        default:
            return false;
        }
    }
    return false;
}

// Owns the file handle and closes it when destroyed. Its size, taken in Open, bounds the reads
// made through ReadAt.
class TiffFile {
public:
    ~TiffFile()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    int Open(LPCSTR path)
    {
        if (!path || !*path)
            return kBadArgument;
        m_file
            = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            return kCannotOpen;
        LARGE_INTEGER size {};
        if (!GetFileSizeEx(m_file, &size))
            return kReadFailed;
        m_size = static_cast<ULONGLONG>(size.QuadPart);
        return kOk;
    }
    bool ReadAt(ULONGLONG offset, void* buffer, DWORD size)
    {
        if (size == 0)
            return true;
        // Refuses a range past the end before seeking, so damaged offsets fail here instead of
        // giving a partial buffer.
        if (offset + size > m_size)
            return false;
        LARGE_INTEGER to {};
        to.QuadPart = static_cast<LONGLONG>(offset);
        DWORD read = 0;
        return SetFilePointerEx(m_file, to, nullptr, FILE_BEGIN)
            && ReadFile(m_file, buffer, size, &read, nullptr) && read == size;
    }
    ULONGLONG Size() const { return m_size; }
    // Set by ReadIfds from the file's first two bytes; U16 and U32 give correct values only after
    // that.
    bool motorola = false;

    WORD U16(const BYTE* b) const { return imagefile::TiffWord(b, motorola); }
    DWORD U32(const BYTE* b) const { return imagefile::TiffDword(b, motorola); }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    ULONGLONG m_size = 0;
};

void ToHost(std::vector<BYTE>& d, WORD type, bool motorola)
{
    imagefile::TiffUnitsToHost(d.data(), d.size(), type, motorola);
}

struct TiffReader {
    TiffFile file;
    std::vector<TiffIfd> ifds;
    std::vector<std::array<int, 4>> pages; // IFD index per slot, -1 when empty

    // Walks the IFD chain from the header and fills ifds, then pages. Failure before the first
    // directory is an error; a later break keeps the directories already read and returns
    // kChainCut.
    int ReadIfds(Filter filter)
    {
        BYTE header[8];
        if (!file.ReadAt(0, header, 8))
            return kReadFailed;
        if (header[0] == 'M' && header[1] == 'M')
            file.motorola = true;
        else if (!(header[0] == 'I' && header[1] == 'I'))
            return kMalformed;
        DWORD offset = file.U32(header + 4);
        // The header itself takes 8 bytes, so a smaller offset, zero included, cannot be a
        // directory.
        if (offset < 8)
            return kReadFailed;
        std::set<DWORD> visited;
        int result = kOk;
        while (offset != 0) {
            if (!visited.insert(offset).second || static_cast<int>(ifds.size()) >= kMaxTiffIfdCount)
                break; // a chain that comes back on itself ends here
            BYTE countBytes[2];
            if (!file.ReadAt(offset, countBytes, 2)) {
                if (ifds.empty())
                    return kReadFailed;
                result = kChainCut;
                break;
            }
            WORD count = file.U16(countBytes);
            // A directory is its count of 12-byte entries followed by the 4-byte offset of the
            // next one: 10 entries take 124 bytes here, with the link at 120.
            std::vector<BYTE> raw(size_t(count) * 12 + 4);
            if (!file.ReadAt(ULONGLONG(offset) + 2, raw.data(), DWORD(raw.size()))) {
                if (ifds.empty()
                    && !file.ReadAt(ULONGLONG(offset) + 2, raw.data(), DWORD(count) * 12))
                    return kReadFailed;
                result = kChainCut;
                break;
            }
            TiffIfd ifd;
            for (WORD i = 0; i < count; ++i) {
                const BYTE* e = raw.data() + 12 * i;
                TiffEntry entry { file.U16(e), file.U16(e + 2), file.U32(e + 4), {} };
                if (!Keeps(filter, entry.tag, entry.type))
                    continue;
                // The unit size is 0 for a type the reader does not know; such an entry is kept
                // without data.
                DWORD unit = TiffTypeUnitSize(entry.type);
                ULONGLONG size = ULONGLONG(unit) * entry.count;
                // Checking the size against the file's length stops a damaged count from causing a
                // huge allocation.
                if (unit != 0 && size != 0 && size <= file.Size()) {
                    entry.data.assign(size, 0);
                    // Values of up to 4 bytes sit in the entry's own offset field, starting at its
                    // first byte. Two SHORTs fit there; three need 6 bytes and are read from the
                    // offset.
                    if (size <= 4)
                        std::memcpy(entry.data.data(), e + 8, size);
                    else if (!file.ReadAt(file.U32(e + 8), entry.data.data(), DWORD(size)))
                        std::fill(entry.data.begin(), entry.data.end(), 0);
                    // Swapped once here, so Value and DpiOf can copy numbers straight out. Strip
                    // data is read elsewhere and stays in file order.
                    ToHost(entry.data, entry.type, file.motorola);
                    // The added zero ends a text the file left unterminated. It makes data one
                    // byte longer than count says.
                    if (entry.type == kTiffAscii)
                        entry.data.push_back(0);
                }
                ifd.byTag[entry.tag] = ifd.entries.size();
                ifd.entries.push_back(std::move(entry));
            }
            ifds.push_back(std::move(ifd));
            offset = file.U32(raw.data() + 12 * count);
        }
        ClassifyPages();
        return result;
    }

    // Sorts the IFDs into pages of four slots: 0 full image, 1 reduced image, 2 mask, 3 reduced
    // mask. A new page starts when the wanted slot is already taken. Subfile types 0, 1, 0 give
    // two pages, the first with IFDs 0 and 1 and the second with IFD 2.
    void ClassifyPages()
    {
        for (size_t i = 0; i < ifds.size(); ++i) {
            int slot = 0;
            if (ifds[i].Has(254)) {
                DWORD v = ifds[i].Value(254, 0, 0);
                // Bit 0 marks a reduced image and bit 2 a mask, so a value of 5 lands in slot 3.
                // The older tag 255 is consulted only when 254 is absent.
                slot = ((v & 1) ? 1 : 0) + ((v & 4) ? 2 : 0);
            } else if (ifds[i].Value(255, 0, 1) == 2) {
                slot = 1;
            }
            if (pages.empty() || pages.back()[slot] != -1)
                pages.push_back({ -1, -1, -1, -1 });
            pages.back()[slot] = static_cast<int>(i);
        }
    }

    // The first existing slot of the page in the given order; negative code when none.
    int Choose(int page, const int (&order)[4], int* ifd) const
    {
        // Asking for page 0 of a file without pages means there is no image at all; a wrong number
        // in a file that has pages gets kNoPage.
        if (page < 0 || page >= static_cast<int>(pages.size()))
            return page == 0 || pages.empty() ? kNoImage : kNoPage;
        for (int slot : order) {
            if (pages[page][slot] != -1) {
                *ifd = pages[page][slot];
                return kOk;
            }
        }
        return kNoImage;
    }
};

enum class Kind {
    Bilevel,
    Palette,
    Grey,
    Grey16,
    Data16,
    Rgb,
    Cmy,
    Rgb16,
    RgbExtra,
    Cmyk,
    CmykExtra
};

struct PixelLayout {
    Kind kind;
    DWORD samples;
    DWORD bitsPerSample; // of the first sample
    DWORD sourceBits; // per pixel, all samples
    DWORD dibBits;
    DWORD paletteEntries;
    DWORD photometric;
};

// Decides from the tags how a pixel is stored and which DIB depth receives it, or refuses the
// file. *out is written only on success. One or two samples of up to 16 bits give a palette or
// 16-bit DIB; other accepted layouts give 24 bits.
int AnalysePixels(const TiffIfd& ifd, PixelLayout* out)
{
    if (!ifd.Has(262))
        return kTagMissing;
    DWORD photometric = ifd.Value(262, 0, 0);
    // Only interleaved samples are handled; separate colour planes are refused.
    if (ifd.Value(284, 0, 1) != 1)
        return kUnsupported;
    // The count is a SHORT; a damaged entry typed LONG could otherwise size the list of bit
    // depths below at gigabytes.
    DWORD samples = ifd.Value(277, 0, 1);
    if (samples == 0 || samples > 0xFFFF)
        return kMalformed;
    std::vector<DWORD> bits(samples, 1);
    if (const TiffEntry* e = ifd.Find(258)) {
        // Each sample needs its own depth, so a list of another length is refused.
        if (e->count != samples)
            return kMalformed;
        for (DWORD i = 0; i < samples; ++i)
            bits[i] = ifd.Value(258, i, 1);
    }
    DWORD total = 0;
    for (DWORD b : bits)
        total += b;
    PixelLayout p { Kind::Grey, samples, bits[0], total, 0, 0, photometric };
    bool same8 = std::all_of(bits.begin(), bits.end(), [](DWORD b) { return b == 8; });
    DWORD b = bits[0];
    if (samples <= 2 && b <= 16) {
        if (b == 1) {
            if (samples != 1 && photometric != 3 && photometric > 1)
                return kUnsupported;
            if (photometric <= 1)
                p.kind = Kind::Bilevel;
            else if (photometric == 3)
                p.kind = Kind::Palette;
            else
                return kUnsupported;
            if (p.kind == Kind::Bilevel && samples != 1)
                return kUnsupported;
            p.dibBits = 1;
        } else if (b >= 2 && b <= 8) {
            // Photometric 0 and 1 are both grey. The difference, which end is white, is settled in
            // the palette by DecodeIfd.
            if (photometric <= 1)
                p.kind = Kind::Grey;
            else if (photometric == 3)
                p.kind = Kind::Palette;
            else
                return kUnsupported;
            // DIBs have no 2, 3, 5, 6 or 7 bit rows, so values go into the next larger cell
            // unscaled: 2-bit samples use 4-bit cells with a 4-entry palette.
            p.dibBits = b <= 4 ? 4 : 8;
        } else if (b == 16) {
            // 16-bit grey is cut to its high byte and so needs 256 entries; a table of 1 << 16
            // would not fit an 8-bit DIB.
            p.kind = photometric <= 1 ? Kind::Grey16 : Kind::Data16;
            p.dibBits = photometric <= 1 ? 8 : 16;
            if (p.kind == Kind::Grey16)
                p.paletteEntries = 256;
        } else {
            return kUnsupported;
        }
        if (p.dibBits <= 8 && p.kind != Kind::Grey16)
            p.paletteEntries = 1u << b;
        // Counts the second sample too, although ConvertRow shows just the first, because it sets
        // the distance between pixels in the file.
        p.sourceBits = b * samples;
        *out = p;
        return kOk;
    }
    DWORD pixelBits = samples <= 2 ? b : total;
    // With one or two samples of more than 16 bits, a sample is taken as a packed pixel: one
    // 24-bit sample counts as three colour bytes.
    bool bytes = samples <= 2 || same8;
    if (samples == 3 && bits[0] == 16 && bits[1] == 16 && bits[2] == 16 && photometric == 2) {
        p.kind = Kind::Rgb16;
    } else if (!bytes) {
        return kUnsupported;
    } else if (pixelBits == 24 && (photometric == 2 || photometric == 5)) {
        p.kind = photometric == 2 ? Kind::Rgb : Kind::Cmy;
    } else if (pixelBits == 32 && (photometric == 2 || photometric == 5)) {
        p.kind = photometric == 2 ? Kind::RgbExtra : Kind::Cmyk;
    } else if ((pixelBits == 40 || (samples <= 2 && pixelBits == 48)) && photometric == 5) {
        p.kind = Kind::CmykExtra;
    } else {
        return kUnsupported;
    }
    p.sourceBits = samples <= 2 ? b * samples : total;
    p.dibBits = 24;
    *out = p;
    return kOk;
}

DWORD RowBytesFor(DWORD bits, DWORD width)
{
    // Rounds up to whole bytes, so 10 pixels of 1 bit take 2. The sum is made in 64 bits and
    // capped, so a huge width cannot wrap to a small row.
    ULONGLONG bytes = (ULONGLONG(width) * bits + 7) / 8;
    return static_cast<DWORD>(std::min<ULONGLONG>(bytes, 0xFFFFFFF0ull));
}

// The resolution of one axis in dots per inch, rounded, or 0 when the tag is missing, has a zero
// denominator or carries no absolute unit. A missing unit tag means inches.
DWORD DpiOf(const TiffIfd& ifd, WORD tag)
{
    const TiffEntry* e = ifd.Find(tag);
    if (!e || e->type != kTiffRational || e->data.size() < 8)
        return 0;
    DWORD num, den;
    std::memcpy(&num, e->data.data(), 4);
    std::memcpy(&den, e->data.data() + 4, 4);
    if (den == 0)
        return 0;
    DWORD unit = ifd.Value(296, 0, 2);
    if (unit == 2)
        return static_cast<DWORD>((ULONGLONG(num) + den / 2) / den);
    // Dots per centimetre times 2.54, in whole numbers: 118/1 gives (29972 + 50) / 100 = 300.
    if (unit == 3)
        return static_cast<DWORD>(
            (ULONGLONG(num) * 254 + ULONGLONG(den) * 50) / (ULONGLONG(den) * 100));
    return 0;
}

void Resolution(const TiffIfd& ifd, DWORD* x, DWORD* y)
{
    *x = DpiOf(ifd, 282);
    *y = DpiOf(ifd, 283);
    // One unusable axis replaces both with 96, so the pair is never a mix of a real and an assumed
    // value.
    if (*x == 0 || *y == 0)
        *x = *y = 96;
}

// TIFF 6.0 LZW of one strip into out (at most its size).
size_t TiffStructureDecodeLzw(const BYTE* in, size_t inSize, BYTE* out, size_t outSize)
{
    // A string is stored as the code of its beginning plus one last byte. Keeping first and length
    // spares walking the chain to find them.
    struct Code {
        int prefix;
        BYTE first;
        BYTE last;
        int length;
    };
    std::vector<Code> table(4096);
    for (int i = 0; i < 256; ++i)
        table[i] = { -1, BYTE(i), BYTE(i), 1 };
    // Codes 256 (clear) and 257 (end) are reserved, so new strings start at 258. A previous of -1
    // means no string has come since the last clear.
    int next = 258, width = 9, previous = -1;
    size_t bitPos = 0, written = 0;
    std::vector<BYTE> scratch;
    auto emit = [&](int code) {
        int len = table[code].length;
        scratch.resize(len);
        // The chain runs from the last byte to the first, so the scratch buffer is filled from its
        // end.
        for (int c = code, i = len - 1; i >= 0; c = table[c].prefix, --i)
            scratch[i] = table[c].last;
        size_t n = std::min(scratch.size(), outSize - written);
        std::memcpy(out + written, scratch.data(), n);
        written += n;
    };
    while (written < outSize && bitPos + width <= inSize * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bitPos)
            code = (code << 1) | ((in[bitPos >> 3] >> (7 - (bitPos & 7))) & 1);
        if (code == 257)
            break;
        if (code == 256) {
            next = 258;
            width = 9;
            previous = -1;
            continue;
        }
        // Stops on a full table or a code that cannot exist yet and keeps what was written so far.
        if (next >= 4096 || code > next || (code == next && previous < 0))
            break;
        // The new entry is added before emitting because the code may be that very entry. After
        // code 65, code 258 takes the first byte of the previous string: entry 258 becomes 'A' 'A'
        // and is then written out.
        if (previous >= 0) {
            int firstOf = code < next ? table[code].first : table[previous].first;
            table[next]
                = { previous, table[previous].first, BYTE(firstOf), table[previous].length + 1 };
            ++next;
        }
        emit(code);
        previous = code;
        // TIFF widens codes one entry early: once entry 510 exists, next is 511 and the following
        // code is read with 10 bits. The width stays at 12 after the last step.
        if (next == 511 || next == 1023 || next == 2047)
            ++width;
    }
    return written;
}

struct Dib {
    HGLOBAL handle = nullptr;
    BYTE* bits = nullptr;
    BYTE* palette = nullptr;
    DWORD rowBytes = 0;
};

// Fills a 40-byte BITMAPINFOHEADER at fixed offsets. The positive height makes the DIB bottom-up,
// and 3780 pixels per metre is 96 dpi, which DecodeIfd replaces when the file gives both
// resolutions.
void WriteHeader(BYTE* p, DWORD bpp, DWORD entries, DWORD width, DWORD height, DWORD imageSize)
{
    auto put32 = [&](int at, DWORD v) { std::memcpy(p + at, &v, 4); };
    auto put16 = [&](int at, WORD v) { std::memcpy(p + at, &v, 2); };
    put32(0, 40);
    put32(4, width);
    put32(8, height);
    put16(12, 1);
    put16(14, WORD(bpp));
    put32(16, 0);
    put32(20, imageSize);
    put32(24, 3780);
    put32(28, 3780);
    put32(32, entries);
    put32(36, 0);
}

// DIB palette entries are stored blue first, with a zero fourth byte.
void SetPalette(BYTE* pal, DWORD i, BYTE r, BYTE g, BYTE b)
{
    pal[4 * i] = b;
    pal[4 * i + 1] = g;
    pal[4 * i + 2] = r;
    pal[4 * i + 3] = 0;
}

// Reads a sample from a row seen as one string of bits, highest bit first. With 4-bit samples,
// index 1 starts at bit 4 and gives the low half of byte 0.
DWORD Extract(const BYTE* row, DWORD index, DWORD bits)
{
    ULONGLONG bit = ULONGLONG(index) * bits;
    DWORD v = 0;
    for (DWORD i = 0; i < bits; ++i, ++bit)
        v = (v << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1);
    return v;
}

// Turns one unpacked file row into one DIB row. Palette and grey pixels stay indexes into the
// palette DecodeIfd built; colour is reordered to blue, green, red. Where a pixel has further
// samples than its kind needs, they are stepped over.
void ConvertRow(const PixelLayout& p, bool motorola, const BYTE* src, BYTE* dst, DWORD width)
{
    switch (p.kind) {
    case Kind::Bilevel:
    case Kind::Palette:
    case Kind::Grey:
        if (p.bitsPerSample == 8) {
            for (DWORD x = 0; x < width; ++x)
                dst[x] = src[x * p.samples];
        } else if (p.bitsPerSample == 1 || p.bitsPerSample == 4) {
            // File and DIB pack 1-bit and 4-bit pixels alike, first pixel in the highest bits, so
            // a single-sample row is copied whole.
            if (p.samples == 1)
                std::memcpy(dst, src, RowBytesFor(p.bitsPerSample, width));
            else
                for (DWORD x = 0; x < width; ++x) {
                    DWORD v = Extract(src, x * p.samples, p.bitsPerSample);
                    if (p.bitsPerSample == 1)
                        dst[x >> 3]
                            = BYTE((dst[x >> 3] & ~(0x80 >> (x & 7))) | (v ? 0x80 >> (x & 7) : 0));
                    else
                        dst[x >> 1] = BYTE(
                            (x & 1) ? (dst[x >> 1] & 0xF0) | v : (dst[x >> 1] & 0x0F) | (v << 4));
                }
        } else if (p.dibBits == 4) {
            for (DWORD x = 0; x < width; ++x) {
                // Two pixels share a byte, the even one in the high half, so each write keeps the
                // other half.
                DWORD v = Extract(src, x * p.samples, p.bitsPerSample);
                dst[x >> 1]
                    = BYTE((x & 1) ? (dst[x >> 1] & 0xF0) | v : (dst[x >> 1] & 0x0F) | (v << 4));
            }
        } else {
            for (DWORD x = 0; x < width; ++x)
                dst[x] = BYTE(Extract(src, x * p.samples, p.bitsPerSample));
        }
        break;
    case Kind::Grey16:
        // The high byte comes first in a Motorola file and second in an Intel one. This row data
        // was not swapped on reading, so the choice is made here.
        for (DWORD x = 0; x < width; ++x)
            dst[x] = src[2 * x * p.samples + (motorola ? 0 : 1)];
        break;
    case Kind::Data16:
        for (DWORD x = 0; x < width; ++x) {
            dst[2 * x] = src[2 * x * p.samples];
            dst[2 * x + 1] = src[2 * x * p.samples + 1];
        }
        break;
    case Kind::Rgb16:
        for (DWORD x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                dst[3 * x + 2 - c] = src[6 * x + 2 * c + (motorola ? 0 : 1)];
        break;
    default: {
        DWORD step = p.sourceBits / 8;
        for (DWORD x = 0; x < width; ++x) {
            const BYTE* s = src + step * x;
            BYTE r, g, b;
            if (p.kind == Kind::Rgb || p.kind == Kind::RgbExtra) {
                r = s[0];
                g = s[1];
                b = s[2];
            } else if (p.kind == Kind::Cmy) {
                r = BYTE(255 - s[0]);
                g = BYTE(255 - s[1]);
                b = BYTE(255 - s[2]);
            } else {
                // Black scales down each inverted ink: cyan 0 with black 55 gives k = 200 and red
                // 255 * 200 / 255 = 200.
                DWORD k = 255 - s[3];
                r = BYTE((255 - s[0]) * k / 255);
                g = BYTE((255 - s[1]) * k / 255);
                b = BYTE((255 - s[2]) * k / 255);
            }
            dst[3 * x] = b;
            dst[3 * x + 1] = g;
            dst[3 * x + 2] = r;
        }
    }
    }
}

// Turns stored differences back into values, in place and from left to right, adding the same
// sample of the pixel before. A row of 10, 5, 3 with one sample becomes 10, 15, 18. It must run
// before ConvertRow, which changes the sample order and size.
void UndoPredictor(const PixelLayout& p, bool motorola, BYTE* row, DWORD width)
{
    bool wide = p.kind == Kind::Grey16 || p.kind == Kind::Data16 || p.kind == Kind::Rgb16;
    DWORD samples = wide ? p.sourceBits / 16 : p.sourceBits / 8;
    // Zero for pixels narrower than a byte; those rows are left as they are.
    if (samples == 0)
        return;
    if (!wide) {
        for (DWORD i = samples; i < width * samples; ++i)
            row[i] = BYTE(row[i] + row[i - samples]);
        return;
    }
    // 16-bit samples are summed as whole numbers in the file's byte order, so a carry from the low
    // byte reaches the high one.
    auto get = [&](DWORD i) {
        return motorola ? WORD((row[2 * i] << 8) | row[2 * i + 1])
                        : WORD(row[2 * i] | (row[2 * i + 1] << 8));
    };
    auto set = [&](DWORD i, WORD v) {
        row[2 * i] = BYTE(motorola ? v >> 8 : v);
        row[2 * i + 1] = BYTE(motorola ? v : v >> 8);
    };
    for (DWORD i = samples; i < width * samples; ++i)
        set(i, WORD(get(i) + get(i - samples)));
}

// Checks the tags first, then allocates the DIB, then fills it. Once allocated, the DIB stays in
// *out even when a later step fails, and the caller must free it.
int DecodeIfd(
    TiffReader& r, const TiffIfd& ifd, HGLOBAL* out, TiffProgressCallback progress, void* data)
{
    DWORD compression = ifd.Value(259, 0, 1);
    if (compression != 1 && compression != 5)
        return kUnsupported;
    bool predictor = ifd.Value(317, 0, 1) == 2;
    if (!ifd.Has(256) || !ifd.Has(257))
        return kTagMissing;
    DWORD width = ifd.Value(256, 0, 0), height = ifd.Value(257, 0, 0);
    if (width == 0 || height == 0)
        return kMalformed;
    PixelLayout p;
    if (int rc = AnalysePixels(ifd, &p); rc != kOk)
        return rc;
    DWORD rps = ifd.Value(278, 0, 0xFFFFFFFFu);
    if (rps == 0)
        return kMalformed;
    // A missing tag means one strip for the whole image, which this turns into height. With height
    // 100 and 32 rows per strip there are 131 / 32 = 4 strips, the last holding 4 rows.
    rps = std::min(rps, height);
    DWORD strips = (height + rps - 1) / rps;
    const TiffEntry* offsets = ifd.Find(273);
    if (!offsets || offsets->count != strips)
        return kMalformed;
    std::vector<ULONGLONG> counts(strips);
    const TiffEntry* countEntry = ifd.Find(279);
    if (countEntry) {
        if (countEntry->count != strips)
            return kMalformed;
        for (DWORD i = 0; i < strips; ++i)
            counts[i] = ifd.Value(279, i, 0);
    } else {
        // Without byte counts a single strip can still be read: it is taken to run to the end of
        // the file.
        if (strips != 1)
            return kMalformed;
        ULONGLONG at = ifd.Value(273, 0, 0);
        counts[0] = at < r.file.Size() ? r.file.Size() - at : 0;
    }
    DWORD srcRow = RowBytesFor(p.sourceBits, width);
    if (compression == 1 && p.sourceBits == 16) {
        ULONGLONG sum = 0, want = 2ull * width * height;
        for (ULONGLONG c : counts)
            sum += c;
        if (sum != want) {
            if (want % strips != 0)
                return kMalformed;
            std::fill(counts.begin(), counts.end(), want / strips);
        }
    }
    for (ULONGLONG c : counts)
        if (c == 0)
            return kMalformed;

    DWORD imageSize = 0, entries = 0;
    ULONGLONG total
        = DibSizeForDepth(p.dibBits, p.paletteEntries, width, height, &imageSize, &entries);
    // The strip buffer is held to the same limit as the DIB, since its size also comes from the
    // file.
    if (total == 0 || total > kMaxTiffDibBytes || ULONGLONG(srcRow) * rps > kMaxTiffDibBytes)
        return kNoMemory;
    BYTE* base = nullptr;
    // Zero-filled: rows a damaged or stopped decode leaves are black, never old heap bytes.
    HGLOBAL handle = CreateTiffDib(p.dibBits, entries, width, height, TRUE, &base);
    if (!handle)
        return kNoMemory;
    *out = handle;
    DWORD xDpi = DpiOf(ifd, 282), yDpi = DpiOf(ifd, 283);
    if (xDpi && yDpi) {
        // Dots per inch become pixels per metre: 300 gives 11811. Offsets 24 and 28 are the
        // header's two resolution fields.
        DWORD xp = DWORD((xDpi * 10000.0) / 254 + 0.5), yp = DWORD((yDpi * 10000.0) / 254 + 0.5);
        std::memcpy(base + 24, &xp, 4);
        std::memcpy(base + 28, &yp, 4);
    }
    BYTE* palette = base + 40;
    BYTE* bits = palette + 4 * entries;
    DWORD dibRow = imageSize / height;
    int rc = kOk;
    if (p.kind == Kind::Palette) {
        const TiffEntry* map = ifd.Find(320);
        if (!map)
            rc = kTagMissing;
        else if (map->type != kTiffShort || map->count != 3 * (1u << p.bitsPerSample))
            rc = kUnsupported;
        else {
            // The colour map holds all reds, then all greens, then all blues. For 8 bits, colour i
            // is at i, 256 + i and 512 + i, and each 16-bit value is scaled to 0..255 with
            // rounding.
            DWORD n = 1u << p.bitsPerSample;
            for (DWORD i = 0; i < n && i < entries; ++i) {
                auto c
                    = [&](DWORD k) { return BYTE((ifd.Value(320, k, 0) * 255 + 32767) / 65535); };
                SetPalette(palette, i, c(i), c(n + i), c(2 * n + i));
            }
        }
    } else if (entries) {
        DWORD n = p.kind == Kind::Grey16 ? 256 : (1u << p.bitsPerSample);
        for (DWORD i = 0; i < n && i < entries; ++i) {
            // An even ramp from black to white: with 16 entries, entry 5 is (1275 + 7) / 15 = 85.
            // When photometric is 0 the ramp is turned round, so the pixels need no change.
            BYTE v = BYTE((i * 255 + (n - 1) / 2) / (n - 1));
            if (p.photometric == 0)
                v = BYTE(255 - v);
            SetPalette(palette, i, v, v, v);
        }
    }
    std::vector<BYTE> strip, raw;
    DWORD y = 0;
    for (DWORD s = 0; s < strips && rc == kOk; ++s) {
        DWORD rows = std::min(rps, height - y);
        size_t want = size_t(srcRow) * rows;
        ULONGLONG at = ifd.Value(273, s, 0);
        // Tested before the buffer is sized, so a damaged count cannot ask for more memory than
        // the file is long.
        if (counts[s] > r.file.Size()) {
            rc = kReadFailed;
            break;
        }
        raw.resize(static_cast<size_t>(counts[s]));
        if (!r.file.ReadAt(at, raw.data(), DWORD(raw.size()))) {
            rc = kReadFailed;
            break;
        }
        // Zeros first: when the strip unpacks to fewer bytes than its rows need, the rest stays
        // defined.
        strip.assign(want, 0);
        if (compression == 5)
            TiffStructureDecodeLzw(raw.data(), raw.size(), strip.data(), want);
        else
            std::memcpy(strip.data(), raw.data(), std::min(want, raw.size()));
        for (DWORD k = 0; k < rows; ++k, ++y) {
            // Asked every 64 rows with a rounded percentage: row 64 of 200 reports 32. A return of
            // 0 stops the decode, which counts as success and leaves the remaining rows zero.
            if (progress && y % 64 == 0
                && progress(int((ULONGLONG(y) * 100 + height / 2) / height), data) == 0) {
                GlobalUnlock(handle);
                return kOk;
            }
            BYTE* src = strip.data() + size_t(srcRow) * k;
            if (predictor)
                UndoPredictor(p, r.file.motorola, src, width);
            // File rows run from the top and DIB rows from the bottom, so file row 0 goes into the
            // last DIB row.
            ConvertRow(p, r.file.motorola, src, bits + size_t(dibRow) * (height - 1 - y), width);
        }
    }
    GlobalUnlock(handle);
    return rc;
}

int Prepare(TiffReader& r, LPCSTR path, Filter filter)
{
    int rc = r.file.Open(path);
    if (rc != kOk)
        return rc;
    return r.ReadIfds(filter);
}

// Prepare, then the IFD of `page` taken in `order` of its slots: Prepare's code (a warning
// at most) or the first failure.
int PreparePage(
    TiffReader& r, LPCSTR path, Filter filter, int page, const int (&order)[4], int* index)
{
    int rc = Prepare(r, path, filter);
    if (rc < 0)
        return rc;
    if (int c = r.Choose(page, order, index); c < 0)
        return c;
    return rc;
}

// The slots of a page in their own order: the full image before its thumbnail.
constexpr int kFileOrder[4] = { 0, 1, 2, 3 };

} // namespace

// The total of header, palette and pixels, or 0 for an unsupported depth or pixel data beyond 32
// bits. A non-zero wanted can shorten the palette but not lengthen it.
ULONGLONG DibSizeForDepth(
    DWORD bpp, DWORD wanted, DWORD width, DWORD height, DWORD* imageSize, DWORD* paletteEntries)
{
    ULONGLONG row;
    DWORD entries = 0;
    switch (bpp) {
    case 1:
        row = (ULONGLONG(width) + 7) / 8;
        entries = 2;
        break;
    case 4:
        row = (ULONGLONG(width) + 1) / 2;
        entries = 16;
        break;
    case 8:
        row = width;
        entries = 256;
        break;
    case 16:
        row = 2ull * width;
        break;
    case 24:
        row = 3ull * width;
        break;
    default:
        return 0;
    }
    if (entries && wanted && wanted < entries)
        entries = wanted;
    // DIB rows are padded to 4 bytes. At 24 bits a width of 10 takes 30, padded to 32; with 5 rows
    // that makes 160 bytes, 200 with the header.
    row = (row + 3) & ~3ull;
    ULONGLONG image = row * height;
    if (image > 0xFFFFFFFFull)
        return 0;
    if (imageSize)
        *imageSize = DWORD(image);
    if (paletteEntries)
        *paletteEntries = entries;
    return image + 4ull * entries + 40;
}

// Allocates the DIB and writes its header; palette and pixels are left to the caller, who owns the
// handle. With locked given, the block stays locked and the caller must also call GlobalUnlock.
HGLOBAL CreateTiffDib(
    DWORD bpp, DWORD entries, DWORD width, DWORD height, BOOL zeroFill, BYTE** locked)
{
    DWORD imageSize = 0, palette = 0;
    ULONGLONG total = DibSizeForDepth(bpp, entries, width, height, &imageSize, &palette);
    if (total == 0 || total > kMaxTiffDibBytes)
        return nullptr;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | (zeroFill ? GMEM_ZEROINIT : 0), SIZE_T(total));
    if (!h)
        return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    if (!p) {
        GlobalFree(h);
        return nullptr;
    }
    WriteHeader(p, bpp, palette, width, height, imageSize);
    if (locked)
        *locked = p;
    else
        GlobalUnlock(h);
    return h;
}

// Decodes one page, taking its thumbnail first in thumbnailMode. On a negative result *dib can
// still hold a partly filled DIB, which belongs to the caller.
int LoadTiffPage(LPCSTR path, HGLOBAL* dib, int page, BOOL thumbnailMode,
    TiffProgressCallback progress, void* data)
{
    if (!dib)
        return kBadArgument;
    *dib = nullptr;
    TiffReader r;
    // Thumbnail before full image, then the masks in the same order, so a page without a thumbnail
    // still gives a picture.
    static const int kThumbOrder[4] = { 1, 0, 3, 2 };
    int ifd = -1;
    int rc
        = PreparePage(r, path, Filter::All, page, thumbnailMode ? kThumbOrder : kFileOrder, &ifd);
    if (rc < 0)
        return rc;
    rc = DecodeIfd(r, r.ifds[ifd], dib, progress, data);
    int full = r.pages[page][0];
    // A thumbnail that cannot be decoded gives way to the full image. Its partial DIB is freed
    // first, and the second decode runs without progress, so it cannot be stopped.
    if (rc < 0 && thumbnailMode && ifd != full && full != -1) {
        if (*dib)
            GlobalFree(*dib);
        *dib = nullptr;
        rc = DecodeIfd(r, r.ifds[full], dib, nullptr, nullptr);
    }
    return rc;
}

int ReadTiffInfo(LPCSTR path, TiffPageInfo* info, int page)
{
    if (!info)
        return kBadArgument;
    std::memset(info, 0, sizeof *info);
    TiffReader r;
    int index = -1;
    int rc = PreparePage(r, path, Filter::Describe, page, kFileOrder, &index);
    if (rc < 0)
        return rc;
    TiffIfd& ifd = r.ifds[index];
    if (!ifd.Has(256) || !ifd.Has(257))
        return kReadFailed;
    ifd.compression = ifd.Value(259, 0, 1);
    info->width = ifd.Value(256, 0, 0);
    info->height = ifd.Value(257, 0, 0);
    Resolution(ifd, &info->xResolution, &info->yResolution);
    PixelLayout p;
    if (int c = AnalysePixels(ifd, &p); c < 0)
        return c;
    // A 48-bit pixel that is not three 16-bit samples is reported as 32 bits.
    info->bitsPerPixel = (p.sourceBits == 48 && p.kind != Kind::Rgb16) ? 32 : p.sourceBits;
    DWORD imageSize = 0, entries = 0;
    ULONGLONG total = DibSizeForDepth(
        p.dibBits, p.paletteEntries, info->width, info->height, &imageSize, &entries);
    // Zero when the DIB's size cannot be computed; a total beyond 32 bits is capped.
    info->dibSize = DWORD(std::min<ULONGLONG>(total, 0xFFFFFFFFull));
    info->grey = p.photometric <= 1;
    info->thumbnail = r.pages[page][1] != -1;
    info->pages = DWORD(r.pages.size());
    return rc;
}

int ReadTiffTextTags(LPCSTR path, TiffTextTags* out, int page)
{
    if (!out)
        return kBadArgument;
    // Emptied before the file is opened, so the caller can pass out to FreeTiffTextTags whatever
    // the result.
    out->count = 0;
    out->tags = nullptr;
    TiffReader r;
    int index = -1;
    int rc = PreparePage(r, path, Filter::Text, page, kFileOrder, &index);
    if (rc < 0)
        return rc;
    static const struct {
        WORD tag;
        const char* name;
    } kText[] = { { 315, "Artist" }, { 33432, "Copyright" }, { 306, "Date/Time" },
        { 270, "Description" }, { 316, "Host computer" }, { 271, "Manufacturer" }, { 272, "Model" },
        { 269, "Document name" }, { 285, "Page name" }, { 305, "Software" } };
    // One place for each row of kText; the two must grow together. Names point to string literals,
    // while each value is allocated separately and belongs to out.
    out->tags = new (std::nothrow) TiffTextTag[10];
    if (!out->tags)
        return kNoMemory;
    const TiffIfd& ifd = r.ifds[index];
    for (const auto& t : kText) {
        const TiffEntry* e = ifd.Find(t.tag);
        if (!e || e->type != kTiffAscii)
            continue;
        // Stops at the first zero, so of several strings packed into one entry only the first is
        // kept.
        size_t length = strnlen(reinterpret_cast<const char*>(e->data.data()), e->data.size());
        char* value = new (std::nothrow) char[length + 1];
        // A text that finds no memory is left out, and the others are still returned.
        if (!value)
            continue;
        std::memcpy(value, e->data.data(), length);
        value[length] = 0;
        out->tags[out->count++] = { t.tag, t.name, value };
    }
    return rc;
}

int FreeTiffTextTags(TiffTextTags* tags)
{
    if (!tags)
        return kBadArgument;
    // An array with a count of zero is valid, being what a page without texts gives. A count
    // without an array is refused.
    if ((tags->count != 0) != (tags->tags != nullptr) && !(tags->count == 0 && tags->tags))
        return kBadArgument;
    if (tags->tags) {
        for (DWORD i = 0; i < tags->count; ++i)
            delete[] tags->tags[i].value;
        delete[] tags->tags;
    }
    // Resetting both fields makes a second call harmless.
    tags->tags = nullptr;
    tags->count = 0;
    return kOk;
}
