// platform/imaging/codecs/kit_g3_fax.cpp
//
// Raw Group 3 fax whose layout nobody told the kit: the files fax programs, netpbm's
// pbmtog3 and ImageMagick's FAX and G3 writers make. Such a file is bare Modified Huffman
// (one-dimensional) rows, each ended by an EOL code, with neither size nor bit order stored.
// Both are found from the data, as netpbm's g3topbm finds them: the rows are decoded code by
// code up to their EOLs, and the bit order (most significant bit first, or least, as libtiff
// writes by default) is the one under which the rows decode cleanly; the width is that of the
// longest clean row (1728, 2048 or 2432 for the paper sizes) and the height the count of rows.
// Data that decodes cleanly under neither order is not a fax.
//
//   row:   white run, black run, white run, ... each run a chain of make-up codes (64 and up)
//          ended by a terminating code (0..63); the row's runs add up to its width
//   EOL:   0000 0000 0001, after any number of fill zeros; RTC (the page's end): six EOLs
//
// A damaged row keeps the pixels decoded before the damage (the rest white) and decoding
// goes on at the next EOL, as a fax machine does with a line lost in transmission.
#include "platform/imaging/codecs/kit_codec.h"

#include <algorithm>

namespace glimmora::kit {
namespace {

// --- The Modified Huffman codes --------------------------------------------------------------

struct FaxCode {
    uint16_t bits; // the code, right-aligned
    uint8_t length; // in bits
    uint16_t run; // pixels
};

// clang-format off
const FaxCode kWhiteCodes[] = {
    { 0x35, 8, 0 }, { 0x07, 6, 1 }, { 0x07, 4, 2 }, { 0x08, 4, 3 }, { 0x0B, 4, 4 },
    { 0x0C, 4, 5 }, { 0x0E, 4, 6 }, { 0x0F, 4, 7 }, { 0x13, 5, 8 }, { 0x14, 5, 9 },
    { 0x07, 5, 10 }, { 0x08, 5, 11 }, { 0x08, 6, 12 }, { 0x03, 6, 13 }, { 0x34, 6, 14 },
    { 0x35, 6, 15 }, { 0x2A, 6, 16 }, { 0x2B, 6, 17 }, { 0x27, 7, 18 }, { 0x0C, 7, 19 },
    { 0x08, 7, 20 }, { 0x17, 7, 21 }, { 0x03, 7, 22 }, { 0x04, 7, 23 }, { 0x28, 7, 24 },
    { 0x2B, 7, 25 }, { 0x13, 7, 26 }, { 0x24, 7, 27 }, { 0x18, 7, 28 }, { 0x02, 8, 29 },
    { 0x03, 8, 30 }, { 0x1A, 8, 31 }, { 0x1B, 8, 32 }, { 0x12, 8, 33 }, { 0x13, 8, 34 },
    { 0x14, 8, 35 }, { 0x15, 8, 36 }, { 0x16, 8, 37 }, { 0x17, 8, 38 }, { 0x28, 8, 39 },
    { 0x29, 8, 40 }, { 0x2A, 8, 41 }, { 0x2B, 8, 42 }, { 0x2C, 8, 43 }, { 0x2D, 8, 44 },
    { 0x04, 8, 45 }, { 0x05, 8, 46 }, { 0x0A, 8, 47 }, { 0x0B, 8, 48 }, { 0x52, 8, 49 },
    { 0x53, 8, 50 }, { 0x54, 8, 51 }, { 0x55, 8, 52 }, { 0x24, 8, 53 }, { 0x25, 8, 54 },
    { 0x58, 8, 55 }, { 0x59, 8, 56 }, { 0x5A, 8, 57 }, { 0x5B, 8, 58 }, { 0x4A, 8, 59 },
    { 0x4B, 8, 60 }, { 0x32, 8, 61 }, { 0x33, 8, 62 }, { 0x34, 8, 63 },
    // make-up
    { 0x1B, 5, 64 }, { 0x12, 5, 128 }, { 0x17, 6, 192 }, { 0x37, 7, 256 }, { 0x36, 8, 320 },
    { 0x37, 8, 384 }, { 0x64, 8, 448 }, { 0x65, 8, 512 }, { 0x68, 8, 576 }, { 0x67, 8, 640 },
    { 0xCC, 9, 704 }, { 0xCD, 9, 768 }, { 0xD2, 9, 832 }, { 0xD3, 9, 896 }, { 0xD4, 9, 960 },
    { 0xD5, 9, 1024 }, { 0xD6, 9, 1088 }, { 0xD7, 9, 1152 }, { 0xD8, 9, 1216 },
    { 0xD9, 9, 1280 }, { 0xDA, 9, 1344 }, { 0xDB, 9, 1408 }, { 0x98, 9, 1472 },
    { 0x99, 9, 1536 }, { 0x9A, 9, 1600 }, { 0x18, 6, 1664 }, { 0x9B, 9, 1728 },
};

const FaxCode kBlackCodes[] = {
    { 0x37, 10, 0 }, { 0x02, 3, 1 }, { 0x03, 2, 2 }, { 0x02, 2, 3 }, { 0x03, 3, 4 },
    { 0x03, 4, 5 }, { 0x02, 4, 6 }, { 0x03, 5, 7 }, { 0x05, 6, 8 }, { 0x04, 6, 9 },
    { 0x04, 7, 10 }, { 0x05, 7, 11 }, { 0x07, 7, 12 }, { 0x04, 8, 13 }, { 0x07, 8, 14 },
    { 0x18, 9, 15 }, { 0x17, 10, 16 }, { 0x18, 10, 17 }, { 0x08, 10, 18 }, { 0x67, 11, 19 },
    { 0x68, 11, 20 }, { 0x6C, 11, 21 }, { 0x37, 11, 22 }, { 0x28, 11, 23 }, { 0x17, 11, 24 },
    { 0x18, 11, 25 }, { 0xCA, 12, 26 }, { 0xCB, 12, 27 }, { 0xCC, 12, 28 }, { 0xCD, 12, 29 },
    { 0x68, 12, 30 }, { 0x69, 12, 31 }, { 0x6A, 12, 32 }, { 0x6B, 12, 33 }, { 0xD2, 12, 34 },
    { 0xD3, 12, 35 }, { 0xD4, 12, 36 }, { 0xD5, 12, 37 }, { 0xD6, 12, 38 }, { 0xD7, 12, 39 },
    { 0x6C, 12, 40 }, { 0x6D, 12, 41 }, { 0xDA, 12, 42 }, { 0xDB, 12, 43 }, { 0x54, 12, 44 },
    { 0x55, 12, 45 }, { 0x56, 12, 46 }, { 0x57, 12, 47 }, { 0x64, 12, 48 }, { 0x65, 12, 49 },
    { 0x52, 12, 50 }, { 0x53, 12, 51 }, { 0x24, 12, 52 }, { 0x37, 12, 53 }, { 0x38, 12, 54 },
    { 0x27, 12, 55 }, { 0x28, 12, 56 }, { 0x58, 12, 57 }, { 0x59, 12, 58 }, { 0x2B, 12, 59 },
    { 0x2C, 12, 60 }, { 0x5A, 12, 61 }, { 0x66, 12, 62 }, { 0x67, 12, 63 },
    // make-up
    { 0x0F, 10, 64 }, { 0xC8, 12, 128 }, { 0xC9, 12, 192 }, { 0x5B, 12, 256 },
    { 0x33, 12, 320 }, { 0x34, 12, 384 }, { 0x35, 12, 448 }, { 0x6C, 13, 512 },
    { 0x6D, 13, 576 }, { 0x4A, 13, 640 }, { 0x4B, 13, 704 }, { 0x4C, 13, 768 },
    { 0x4D, 13, 832 }, { 0x72, 13, 896 }, { 0x73, 13, 960 }, { 0x74, 13, 1024 },
    { 0x75, 13, 1088 }, { 0x76, 13, 1152 }, { 0x77, 13, 1216 }, { 0x52, 13, 1280 },
    { 0x53, 13, 1344 }, { 0x54, 13, 1408 }, { 0x55, 13, 1472 }, { 0x5A, 13, 1536 },
    { 0x5B, 13, 1600 }, { 0x64, 13, 1664 }, { 0x65, 13, 1728 },
};

// Make-up codes of wide pages, the same for both colours.
const FaxCode kWideCodes[] = {
    { 0x08, 11, 1792 }, { 0x0C, 11, 1856 }, { 0x0D, 11, 1920 }, { 0x12, 12, 1984 },
    { 0x13, 12, 2048 }, { 0x14, 12, 2112 }, { 0x15, 12, 2176 }, { 0x16, 12, 2240 },
    { 0x17, 12, 2304 }, { 0x1C, 12, 2368 }, { 0x1D, 12, 2432 }, { 0x1E, 12, 2496 },
    { 0x1F, 12, 2560 },
};
// clang-format on

constexpr int kLongestCode = 13;

// Every code of a colour, looked up by the next 13 bits of the data.
struct CodeTable {
    struct Entry {
        uint16_t run = 0;
        uint8_t length = 0; // 0: no code starts with these bits
    };
    Entry entries[1 << kLongestCode];

    void Add(const FaxCode* codes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const FaxCode& c = codes[i];
            const int spare = kLongestCode - c.length;
            const size_t first = size_t(c.bits) << spare;
            for (size_t k = 0; k < (size_t(1) << spare); ++k)
                entries[first + k] = Entry { c.run, c.length };
        }
    }
};

const CodeTable& WhiteTable()
{
    static const CodeTable* table = [] {
        auto* t = new CodeTable;
        t->Add(kWhiteCodes, std::size(kWhiteCodes));
        t->Add(kWideCodes, std::size(kWideCodes));
        return t;
    }();
    return *table;
}

const CodeTable& BlackTable()
{
    static const CodeTable* table = [] {
        auto* t = new CodeTable;
        t->Add(kBlackCodes, std::size(kBlackCodes));
        t->Add(kWideCodes, std::size(kWideCodes));
        return t;
    }();
    return *table;
}

// --- Reading the rows -----------------------------------------------------------------------

// The data's bits, most significant first (an LSB-first file is turned round beforehand).
class BitReader {
public:
    BitReader(const BYTE* data, size_t size)
        : m_data(data)
        , m_bits(size * 8)
    {
    }
    bool AtEnd() const { return m_at >= m_bits; }
    size_t Left() const { return m_bits - m_at; }
    size_t Position() const { return m_at; }
    // The next count bits (at most 16), zeros past the end.
    uint32_t Peek(int count) const
    {
        uint32_t v = 0;
        size_t at = m_at;
        for (int i = 0; i < count; ++i, ++at) {
            const uint32_t bit = at < m_bits ? (m_data[at >> 3] >> (7 - (at & 7))) & 1 : 0;
            v = v << 1 | bit;
        }
        return v;
    }
    void Skip(size_t count) { m_at = std::min(m_bits, m_at + count); }
    // Past the zeros that follow; true when a 1 ends them, with the count of zeros.
    bool SkipZeros(size_t* zeros)
    {
        *zeros = 0;
        while (m_at < m_bits && ((m_data[m_at >> 3] >> (7 - (m_at & 7))) & 1) == 0) {
            ++m_at;
            ++*zeros;
        }
        return m_at < m_bits;
    }

private:
    const BYTE* m_data;
    size_t m_bits;
    size_t m_at = 0;
};

// How one row ended.
enum class RowEnd {
    Eol, // its EOL: a clean row
    DataEnd, // the data ended after a whole run, with nothing but fill zeros left
    Damaged, // a bit pattern that is no code, a run past the widest page, or data cut short
};

constexpr size_t kEolZeros = 11; // an EOL is 11 zeros (or more: fill) and a 1

// Reads the next EOL (its leading zeros at the reader); false when the zeros are too few or
// run to the end of the data.
bool ReadEol(BitReader& bits, bool* dataEnd)
{
    size_t zeros = 0;
    const bool one = bits.SkipZeros(&zeros);
    *dataEnd = !one;
    if (!one)
        return false;
    bits.Skip(1);
    return zeros >= kEolZeros;
}

// Goes on to the next EOL after damage; false when the data ends first.
bool Resynchronise(BitReader& bits)
{
    while (!bits.AtEnd()) {
        size_t zeros = 0;
        if (!bits.SkipZeros(&zeros))
            return false;
        bits.Skip(1);
        if (zeros >= kEolZeros)
            return true;
    }
    return false;
}

// One row: its runs, white first (each a pixel count), and how it ended.
RowEnd ReadRow(BitReader& bits, std::vector<uint32_t>* runs)
{
    runs->clear();
    bool white = true;
    uint32_t run = 0; // of the colour being read, its make-up codes so far
    uint64_t width = 0;
    bool inRun = false;
    for (;;) {
        if (bits.AtEnd())
            return inRun ? RowEnd::Damaged : RowEnd::DataEnd;
        // No code starts with eight zeros: this is fill and an EOL, or the data's end.
        if (bits.Peek(8) == 0) {
            bool dataEnd = false;
            const bool eol = ReadEol(bits, &dataEnd);
            if (inRun)
                return RowEnd::Damaged;
            if (eol)
                return RowEnd::Eol;
            return dataEnd ? RowEnd::DataEnd : RowEnd::Damaged;
        }
        const CodeTable& table = white ? WhiteTable() : BlackTable();
        const CodeTable::Entry& e = table.entries[bits.Peek(kLongestCode)];
        if (e.length == 0 || e.length > bits.Left())
            return RowEnd::Damaged;
        bits.Skip(e.length);
        run += e.run;
        width += e.run;
        if (width > uint64_t(kMaxCcittSide))
            return RowEnd::Damaged;
        if (e.run >= 64) {
            inRun = true;
            continue;
        }
        runs->push_back(run);
        run = 0;
        inRun = false;
        white = !white;
    }
}

uint32_t RowWidth(const std::vector<uint32_t>& runs)
{
    uint32_t w = 0;
    for (uint32_t r : runs)
        w += r;
    return w;
}

// What a pass over the data found.
struct G3Scan {
    LONG width = 0; // the longest clean row
    LONG rows = 0; // rows with pixels, clean or damaged
    LONG cleanRows = 0;
    LONG damagedRows = 0;
    LONG endedRows = 0; // clean rows ended by their EOL (the last may end with the data)
    LONG fullRows = 0; // clean rows of the page's width
    // Bits of the data read as clean rows and EOLs, less those lost to damage: all of a fax
    // read in its own order, little of one read in the other.
    int64_t score = 0;
    bool rtc = false; // the page ended with its RTC
};

// Reads every row of the data (MSB first); each row with pixels goes to paint when given.
// Empty rows (EOLs in a row, as RTC has them) are no rows; RTC ends the page.
template <typename Paint> G3Scan ScanRows(const BYTE* data, size_t size, Paint paint)
{
    G3Scan scan;
    BitReader bits(data, size);
    std::vector<uint32_t> runs;
    int emptyRows = 0;
    while (!bits.AtEnd() && scan.rows < kMaxCcittSide) {
        const size_t start = bits.Position();
        const RowEnd end = ReadRow(bits, &runs);
        const uint32_t width = RowWidth(runs);
        if (width == 0 && end != RowEnd::Damaged) {
            scan.score += int64_t(bits.Position() - start);
            if (end == RowEnd::DataEnd)
                break;
            if (++emptyRows >= 5 && scan.rows > 0) {
                scan.rtc = true;
                break;
            }
            continue;
        }
        emptyRows = 0;
        if (width > 0) {
            paint(scan.rows, runs);
            ++scan.rows;
        }
        if (end == RowEnd::Damaged) {
            ++scan.damagedRows;
            const bool more = Resynchronise(bits);
            scan.score -= int64_t(bits.Position() - start);
            if (!more)
                break;
        } else {
            ++scan.cleanRows;
            scan.score += int64_t(bits.Position() - start);
            if (end == RowEnd::Eol)
                ++scan.endedRows;
            if (LONG(width) > scan.width) {
                scan.width = LONG(width);
                scan.fullRows = 0;
            }
            if (LONG(width) == scan.width)
                ++scan.fullRows;
        }
    }
    return scan;
}

G3Scan Measure(const BYTE* data, size_t size)
{
    return ScanRows(data, size, [](LONG, const std::vector<uint32_t>&) {});
}

// A pass decodes as a fax: rows ended by EOLs, more clean rows than damaged ones, and most
// clean rows as wide as the page. Bytes that are no fax decode as codes for a while too (most
// bit patterns are some code), but rarely meet an EOL on a code's end, and their rows come out
// of every width.
bool Plausible(const G3Scan& s)
{
    return s.endedRows > 0 && s.width > 0 && s.cleanRows >= s.damagedRows
        && s.fullRows * 2 >= s.cleanRows;
}

std::vector<BYTE> Reversed(const BYTE* data, size_t size)
{
    std::vector<BYTE> out(size);
    for (size_t i = 0; i < size; ++i) {
        BYTE b = data[i], r = 0;
        for (int k = 0; k < 8; ++k)
            r = BYTE(r << 1 | ((b >> k) & 1));
        out[i] = r;
    }
    return out;
}

// Black runs into a row that starts all white (index 1), clipped to the page's width.
void PaintRow(KitBitmap* b, LONG y, const std::vector<uint32_t>& runs)
{
    BYTE* row = RowPtr(b, y);
    const uint32_t width = uint32_t(b->Width);
    uint32_t x = 0;
    for (size_t i = 0; i < runs.size() && x < width; ++i) {
        const uint32_t end = std::min(width, x + runs[i]);
        if (i % 2 == 1)
            for (uint32_t p = x; p < end; ++p)
                row[p >> 3] = BYTE(row[p >> 3] & ~(0x80 >> (p & 7)));
        x = end;
    }
}

} // namespace

int DecodeG3Fax(const BYTE* data, size_t size, KitBitmap* bitmap)
{
    if (!data || size == 0)
        return KIT_ERROR_FILE_FORMAT;
    // Most significant bit first is the fax and netpbm order, the other libtiff's default fill
    // order. Data read in the wrong order can meet a few EOLs by chance, even an RTC that ends
    // the page early: the order that ends the page with an RTC wins, else the one under which
    // more of the data reads cleanly.
    const G3Scan msb = Measure(data, size);
    std::vector<BYTE> turned = Reversed(data, size);
    const G3Scan lsb = Measure(turned.data(), turned.size());
    G3Scan found = msb;
    const auto better = [](const G3Scan& a, const G3Scan& b) {
        return a.rtc != b.rtc ? a.rtc : a.score > b.score;
    };
    if (Plausible(lsb) && (!Plausible(msb) || better(lsb, msb)))
        found = lsb;
    else
        turned.clear();
    if (!Plausible(found))
        return KIT_ERROR_FILE_FORMAT;
    CcittLayout layout;
    layout.width = found.width;
    layout.lsbFirst = !turned.empty();
    KitBitmap b;
    int rc = CreateBilevel(layout, found.rows, &b);
    if (rc != KIT_SUCCESS)
        return rc;
    for (LONG y = 0; y < b.Height; ++y)
        std::memset(RowPtr(&b, y), 0xFF, size_t(b.BytesPerLine));
    const BYTE* bits = turned.empty() ? data : turned.data();
    ScanRows(bits, turned.empty() ? size : turned.size(),
        [&b](LONG y, const std::vector<uint32_t>& runs) {
            if (y < b.Height)
                PaintRow(&b, y, runs);
        });
    KitMoveBitmap(bitmap, &b);
    return KIT_SUCCESS;
}

} // namespace glimmora::kit
