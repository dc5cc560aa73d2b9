// imagefile/formats/mrw_reader.cpp
//
// The MRW reader and its development. Samples are read straight from a read-only mapping of
// the file, after checking that the file holds all of them; neighbours beyond the sensor's
// edge are reflected back inside it (keeping their colour site), so that a picture area
// close to the edge is developed rather than read outside the buffers.
#include "imagefile/formats/mrw_reader.h"

#include "imagefile/bitmap_helpers.h"
#include "imagefile/internal/tiff_byte_order.h"
#include "imagefile/metadata/exif_reader.h"
#include "platform/win32/kernel/byte_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Block tags are four bytes with a leading zero byte, held here in the order byte_order::LoadBE32
// returns them, so a header can be checked with one integer comparison.
constexpr DWORD kTagMrm = 0x004D524D;
constexpr DWORD kTagPrd = 0x00505244;
constexpr DWORD kTagWbg = 0x00574247;
constexpr DWORD kTagRif = 0x00524946;
constexpr DWORD kTagTtw = 0x00545457;
// 150 pixels per inch divided by 0.0254 metres per inch gives 5905.5, rounded up to 5906 for the
// DIB header.
constexpr LONG kPelsPerMeter150 = 5906;
constexpr int kMakerNoteColourMode = 300;

// One supported model: code is compared as exactly eight characters without its terminator, and
// packed tells Develop whether two samples share three bytes or each takes two.
struct ModelRow {
    const char* code;
    bool packed;
};

const ModelRow kModels[] = {
    { "27730001", false },
    { "27660001", false },
    { "27790001", false },
    { "27780001", false },
    { "27820001", true },
    { "27200001", true },
    { "21810002", true },
};

// What the header and blocks tell; one per operation.
class MrwReader {
public:
    // Closing here lets Open return at whichever step fails without releasing the handle itself.
    ~MrwReader() { Close(); }

    // The header and blocks: forLoad reads WBG and RIF (skipping a leading TTW block); the
    // information and metadata need only the TTW block's place.
    HRESULT Open(LPCTSTR path, bool forLoad)
    {
        // The handle stays open after Open returns, because WalkTiff reads through it and Develop
        // maps it.
        m_file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            return E_FAIL;
        LARGE_INTEGER size {};
        if (!GetFileSizeEx(m_file, &size))
            return E_FAIL;
        m_fileSize = ULONGLONG(size.QuadPart);
        BYTE head[8];
        if (!Read(head, 8) || byte_order::LoadBE32(head) != kTagMrm)
            return E_FAIL;
        // The stored length counts from the end of this eight-byte header, so a length of 1000
        // puts the first sample at file offset 1008. The sum is done in 64 bits so that a length
        // close to 4 GB does not wrap.
        m_dataOffset = ULONGLONG(byte_order::LoadBE32(head + 4)) + 8;
        // These 32 bytes are the block's own eight-byte header plus 24 bytes of fields, which
        // leaves the file pointer at offset 40, the value of afterPrd below.
        BYTE prd[32];
        if (!Read(prd, 32) || byte_order::LoadBE32(prd) != kTagPrd)
            return E_FAIL;
        const ModelRow* model = nullptr;
        for (const ModelRow& row : kModels)
            if (std::memcmp(prd + 8, row.code, 8) == 0)
                model = &row;
        // An unknown code is refused because the model row is what decides how the samples are
        // unpacked.
        if (!model)
            return E_FAIL;
        m_packed = model->packed;
        m_sensorHeight = byte_order::LoadBE16(prd + 16);
        m_sensorWidth = byte_order::LoadBE16(prd + 18);
        m_imageHeight = byte_order::LoadBE16(prd + 20);
        m_imageWidth = byte_order::LoadBE16(prd + 22);
        // Both special widths lose eight columns. Develop centres the picture on the sensor, so
        // the columns come off evenly, four at each side.
        if (m_imageWidth == 2568)
            m_imageWidth = 2560;
        else if (m_imageWidth == 1544)
            m_imageWidth = 1536;

        // TTW first, else WBG, RIF and then TTW.
        DWORD length = 0;
        // 8 bytes of file header plus 32 bytes of PRD. A failed probe for TTW has already consumed
        // eight bytes, so the other block order has to seek back here before it reads WBG.
        const ULONGLONG afterPrd = 40;
        if (ReadBlockHeader(kTagTtw, &length)) {
            m_ttwOffset = afterPrd + 8;
            m_ttwLength = length;
            if (!forLoad)
                return S_OK;
            // With TTW in front, the white balance block starts right after its payload; the jump
            // also proves that the payload ends inside the file.
            return Seek(m_ttwOffset + length) && ReadWbg() && ReadRif() ? S_OK : E_FAIL;
        }
        // In this order WBG and RIF are read even when forLoad is false, since their headers are
        // what lead to the TTW block.
        if (!Seek(afterPrd) || !ReadWbg() || !ReadRif() || !ReadBlockHeader(kTagTtw, &length))
            return E_FAIL;
        // The header has just been consumed, so the current position is the start of the payload,
        // the same meaning m_ttwOffset has in the branch above.
        m_ttwOffset = Tell();
        m_ttwLength = length;
        return S_OK;
    }

    // The TTW block's tags into list.
    HRESULT WalkTiff(CMetaTagList* list)
    {
        ExifIfdReader reader;
        // Both positions passed are absolute file offsets: the start of the TTW payload and the
        // first byte after it.
        reader.Attach(m_file, DWORD(m_ttwOffset), list, m_ttwOffset + m_ttwLength);
        return reader.Walk(FALSE, nullptr, 0, nullptr, 0, 0);
    }

    HRESULT Develop(const MrwSettings& settings, BOOL colour, RawProgressFunc progress,
        void* progressData, HGLOBAL* dib);

    void PictureSize(DWORD size[2]) const
    {
        size[0] = DWORD(m_imageWidth);
        size[1] = DWORD(m_imageHeight);
    }

private:
    bool Read(void* buffer, DWORD n)
    {
        // A short read counts as a failure, so a truncated file is refused instead of leaving part
        // of the buffer unset.
        DWORD got = 0;
        return ReadFile(m_file, buffer, n, &got, nullptr) && got == n;
    }
    bool Seek(ULONGLONG offset)
    {
        // Windows accepts a file pointer beyond the end of the file, so the offset is compared
        // with the file size first. An offset equal to the size is allowed, as a block may end
        // exactly there.
        LARGE_INTEGER to {}, at {};
        to.QuadPart = LONGLONG(offset);
        return offset <= m_fileSize && SetFilePointerEx(m_file, to, &at, FILE_BEGIN)
            && at.QuadPart == to.QuadPart;
    }
    ULONGLONG Tell()
    {
        // Moving by zero bytes from the current position reports that position without changing
        // it.
        LARGE_INTEGER zero {}, at {};
        SetFilePointerEx(m_file, zero, &at, FILE_CURRENT);
        return ULONGLONG(at.QuadPart);
    }
    bool ReadBlockHeader(DWORD tag, DWORD* length)
    {
        // Eight bytes are consumed even when the tag does not match; a caller that wants to try
        // another tag must seek back first. length is written on success alone.
        BYTE head[8];
        if (!Read(head, 8) || byte_order::LoadBE32(head) != tag)
            return false;
        *length = byte_order::LoadBE32(head + 4);
        return true;
    }
    bool ReadWbg()
    {
        DWORD length = 0;
        BYTE wbg[12];
        if (!ReadBlockHeader(kTagWbg, &length) || !Read(wbg, sizeof wbg))
            return false;
        // The first four bytes are divisor codes: 0 to 4 select a power of two from 64 to 1024,
        // and a larger code is the divisor itself. The four 16-bit gains follow. With code 2 and
        // gain 384 the factor becomes 384 / 256 = 1.5. The order of the four is that of
        // SiteChannel, by which Develop indexes them.
        static const double kDivisors[] = { 64, 128, 256, 512, 1024 };
        for (int i = 0; i < 4; ++i) {
            m_wbDivisor[i] = wbg[i] <= 4 ? kDivisors[wbg[i]] : double(wbg[i]);
            m_wbGain[i] = byte_order::LoadBE16(wbg + 4 + 2 * i);
        }
        return true;
    }
    bool ReadRif()
    {
        DWORD length = 0;
        if (!ReadBlockHeader(kTagRif, &length))
            return false;
        // Kept and unused; a short block keeps what it has.
        const DWORD kept = std::min<DWORD>(length, sizeof m_rif);
        // Skipping the remainder puts the file pointer on the next block's header, which Open may
        // read straight afterwards. Of a 100-byte block, 60 bytes are kept and 40 skipped.
        return Read(m_rif, kept) && Seek(Tell() + (length - kept));
    }
    void Close()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }

    // CreateFile reports failure with this same value, so Close needs a single test for both a
    // reader not yet opened and one that failed to open.
    HANDLE m_file = INVALID_HANDLE_VALUE;
    ULONGLONG m_fileSize = 0;
    // Absolute file offset of the first sensor sample.
    ULONGLONG m_dataOffset = 0;
    ULONGLONG m_ttwOffset = 0;
    DWORD m_ttwLength = 0;
    bool m_packed = false;
    LONG m_sensorWidth = 0, m_sensorHeight = 0, m_imageWidth = 0, m_imageHeight = 0;
    // Divisors and gains are indexed by SiteChannel, and Develop uses gain / divisor.
    double m_wbDivisor[4] = { 1, 1, 1, 1 };
    double m_wbGain[4] = { 1, 1, 1, 1 };
    BYTE m_rif[60] = {};
};

// Channel of a mosaic site: 0 red, 1 green on red rows, 2 green on blue rows, 3 blue.
int SiteChannel(LONG y, LONG x)
{
    // The parity of row and column gives the number: row 1, column 0 is 2, green on a blue row.
    // The arguments must be sensor coordinates; picture coordinates would shift the colours
    // whenever the picture's offset is odd.
    return (y & 1) * 2 + (x & 1);
}

// The 8-bit mosaic with reflected reads beyond its edges.
class Mosaic {
public:
    // The samples are held by reference, so the vector must outlive this object and keep its size.
    Mosaic(LONG width, LONG height, std::vector<BYTE>& bytes)
        : m_width(width)
        , m_height(height)
        , m_bytes(bytes)
    {
    }
    static LONG Reflect(LONG v, LONG size)
    {
        // The mirror lies on the edge sample itself, so -1 becomes 1 and, for size 8, 8 becomes 6.
        // Both forms change v by an even amount, which keeps its parity and so its colour. The
        // loop ends for sizes of 2 or more; Develop refuses sensors under 4.
        while (v < 0 || v >= size)
            v = v < 0 ? -v : 2 * (size - 1) - v;
        return v;
    }
    int At(LONG y, LONG x) const
    {
        return m_bytes[size_t(Reflect(y, m_height)) * size_t(m_width)
            + size_t(Reflect(x, m_width))];
    }
    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }

private:
    LONG m_width, m_height;
    std::vector<BYTE>& m_bytes;
};

BYTE Clamp(int v)
{
    // Results are limited before the conversion, because a plain BYTE conversion would wrap: 300
    // would turn into 44 instead of 255.
    return BYTE(std::clamp(v, 0, 255));
}

// The caller's progress function with its data, shared by the passes of one load. Row 0 is also a
// multiple of 128, so each pass that asks does so at its start; without a function the load runs
// through.
struct MrwReaderProgress {
    RawProgressFunc function;
    void* data;
    // false when the caller stopped the load; asked at every 128th row.
    bool Row(LONG row) const { return row % 128 != 0 || !function || function(-1, data) != 0; }
};

// The green-ratio rule: colour C at a pixel of green g from neighbour a and neighbour b
// (b the left, upper, lower-left or upper-left one).
BYTE GreenRatio(int g, int ca, int ga, int cb, int gb)
{
    // When g lies strictly between the two greens, the colour is interpolated linearly: g 100, a
    // (60, green 80) and b (90, green 120) give (-20 * -30) / -40 + 90 = 75. The strict test also
    // excludes ga equal to gb, which would divide by zero. Otherwise the mean colour is shifted by
    // half of g's distance from the mean green: g 130 gives 75 + 15 = 90.
    const int low = std::min(ga, gb), high = std::max(ga, gb);
    if (!(g > low && g < high))
        return Clamp(((ca + cb) >> 1) + ((2 * g - ga - gb) >> 2));
    return Clamp((g - gb) * (ca - cb) / (ga - gb) + cb);
}

// "fine": a directional green pass over the area and a ring of one pixel, then red and blue
// by the green-ratio rule. out: the area's pixels as red, green, blue.
bool InterpolateFine(const Mosaic& m, LONG x0, LONG y0, LONG w, LONG h,
    const MrwReaderProgress& progress, std::vector<BYTE>& out)
{
    // The second pass reads green one pixel outside the area in all directions, so the plane is
    // two larger each way and its first element is the pixel at (y0 - 1, x0 - 1). greenAt takes
    // sensor coordinates and adds that offset.
    const LONG gw = w + 2, gh = h + 2;
    std::vector<BYTE> green(size_t(gw) * size_t(gh));
    auto greenAt = [&](LONG y, LONG x) -> int {
        return green[size_t(y - y0 + 1) * size_t(gw) + size_t(x - x0 + 1)];
    };
    for (LONG gy = 0; gy < gh; ++gy) {
        if (!progress.Row(gy))
            return false;
        const LONG y = y0 - 1 + gy;
        for (LONG gx = 0; gx < gw; ++gx) {
            const LONG x = x0 - 1 + gx;
            const int X = m.At(y, x);
            int value = X;
            if (((y + x) & 1) == 0) { // red or blue site
                const int n1 = m.At(y - 1, x), n2 = m.At(y - 2, x), s1 = m.At(y + 1, x),
                          s2 = m.At(y + 2, x), w1 = m.At(y, x - 1), w2 = m.At(y, x - 2),
                          e1 = m.At(y, x + 1), e2 = m.At(y, x + 2);
                // One cost each for up, right, left and down: the change of green across the pixel
                // plus twice the change of the pixel's own colour in that direction. sums below
                // must keep this order, as pick indexes both; on a tie the earlier direction wins.
                const int gradients[4] = { std::abs(n1 - s1) + 2 * std::abs(n2 - X),
                    std::abs(w1 - e1) + 2 * std::abs(X - e2),
                    std::abs(w1 - e1) + 2 * std::abs(w2 - X),
                    std::abs(n1 - s1) + 2 * std::abs(s2 - X) };
                const int pick = int(std::min_element(gradients, gradients + 4) - gradients);
                // The nearest green in the chosen direction counts three times and the opposite
                // one once, corrected by the change in the pixel's own colour. With n1 100, n2 80,
                // s1 60 and X 120 this is (300 - 80 + 60 + 120) / 4 = 100. The weights add up to
                // 4, so a flat area keeps its value. At sharp edges the sum can leave 0 to 255,
                // hence the Clamp.
                const int sums[4] = { 3 * n1 - n2 + s1 + X, 3 * e1 - e2 + w1 + X,
                    3 * w1 - w2 + e1 + X, 3 * s1 - s2 + n1 + X };
                value = Clamp(sums[pick] >> 2);
            }
            green[size_t(gy) * size_t(gw) + size_t(gx)] = BYTE(value);
        }
    }
    out.assign(size_t(w) * size_t(h) * 3, 0);
    for (LONG py = 0; py < h; ++py) {
        if (!progress.Row(py))
            return false;
        const LONG y = y0 + py;
        for (LONG px = 0; px < w; ++px) {
            const LONG x = x0 + px;
            const int X = m.At(y, x), g = greenAt(y, x);
            BYTE rgb[3] = { 0, BYTE(g), 0 };
            const int channel = SiteChannel(y, x);
            if (channel == 1 || channel == 2) {
                // Same-row neighbours carry the row's colour; above and below the other.
                const int rowColour = channel == 1 ? 0 : 2;
                rgb[rowColour] = GreenRatio(
                    g, m.At(y, x + 1), greenAt(y, x + 1), m.At(y, x - 1), greenAt(y, x - 1));
                // Index 2 - rowColour swaps red (0) and blue (2).
                rgb[2 - rowColour] = GreenRatio(
                    g, m.At(y + 1, x), greenAt(y + 1, x), m.At(y - 1, x), greenAt(y - 1, x));
            } else {
                const int own = channel == 0 ? 0 : 2;
                rgb[own] = BYTE(X);
                // At a red or blue site the opposite colour sits on the four diagonal neighbours.
                // Each diagonal's cost adds up the changes of the pixel's own colour, of the
                // opposite colour and of green along it, and the pair on the smoother diagonal is
                // used.
                const int mainDiagonal = std::abs(m.At(y - 2, x - 2) - X)
                    + std::abs(X - m.At(y + 2, x + 2))
                    + std::abs(m.At(y - 1, x - 1) - m.At(y + 1, x + 1))
                    + std::abs(greenAt(y - 1, x - 1) - g) + std::abs(g - greenAt(y + 1, x + 1));
                const int otherDiagonal = std::abs(m.At(y + 2, x - 2) - X)
                    + std::abs(X - m.At(y - 2, x + 2))
                    + std::abs(m.At(y + 1, x - 1) - m.At(y - 1, x + 1))
                    + std::abs(greenAt(y + 1, x - 1) - g) + std::abs(g - greenAt(y - 1, x + 1));
                if (mainDiagonal >= otherDiagonal) // b: the lower-left of (-1,+1), (+1,-1)
                    rgb[2 - own] = GreenRatio(g, m.At(y - 1, x + 1), greenAt(y - 1, x + 1),
                        m.At(y + 1, x - 1), greenAt(y + 1, x - 1));
                else // b: the upper-left of (-1,-1), (+1,+1)
                    rgb[2 - own] = GreenRatio(g, m.At(y + 1, x + 1), greenAt(y + 1, x + 1),
                        m.At(y - 1, x - 1), greenAt(y - 1, x - 1));
            }
            std::memcpy(&out[(size_t(py) * size_t(w) + size_t(px)) * 3], rgb, 3);
        }
    }
    return true;
}

// "quick": each 2 x 2 cell's colours spread over it, then away from the sensor's edge the
// missing values are means of the neighbours that have them.
bool InterpolateQuick(const Mosaic& m, LONG x0, LONG y0, LONG w, LONG h,
    const MrwReaderProgress& progress, std::vector<BYTE>& out)
{
    const LONG sw = m.Width(), sh = m.Height();
    out.assign(size_t(w) * size_t(h) * 3, 0);
    for (LONG py = 0; py < h; ++py) {
        if (!progress.Row(py))
            return false;
        const LONG y = y0 + py;
        for (LONG px = 0; px < w; ++px) {
            const LONG x = x0 + px;
            BYTE* rgb = &out[(size_t(py) * size_t(w) + size_t(px)) * 3];
            const LONG cy = y & ~1, cx = x & ~1; // the cell's upper-left site
            // The cell values are written first, so pixels on the sensor's outermost rows and
            // columns already have a complete colour when the loop skips them. For (3, 5) the cell
            // starts at (2, 4): red from (2, 4), green from (3, 4) in the pixel's own row, blue
            // from (3, 5).
            rgb[0] = BYTE(m.At(cy, cx));
            rgb[1] = BYTE(m.At(y, (y & 1) ? cx : cx + 1));
            rgb[2] = BYTE(m.At(cy + 1, cx + 1));
            if (y < 1 || x < 1 || y >= sh - 1 || x >= sw - 1)
                continue;
            const int channel = SiteChannel(y, x);
            // The four possible means are worked out once and the site's channel decides which of
            // them hold red, green or blue. Shifts drop the fraction.
            const int across = (m.At(y, x - 1) + m.At(y, x + 1)) >> 1;
            const int upDown = (m.At(y - 1, x) + m.At(y + 1, x)) >> 1;
            const int diagonal = (m.At(y - 1, x - 1) + m.At(y - 1, x + 1) + m.At(y + 1, x - 1)
                                     + m.At(y + 1, x + 1))
                >> 2;
            const int direct
                = (m.At(y - 1, x) + m.At(y + 1, x) + m.At(y, x - 1) + m.At(y, x + 1)) >> 2;
            switch (channel) {
            // A red site has green at its four direct neighbours and blue at its diagonals; the
            // default case is the mirror image for blue.
            case 0:
                rgb[0] = BYTE(m.At(y, x));
                rgb[1] = BYTE(direct);
                rgb[2] = BYTE(diagonal);
                break;
            // On a red row the red samples lie left and right and the blue ones above and below;
            // case 2 swaps the two.
            case 1:
                rgb[0] = BYTE(across);
                rgb[1] = BYTE(m.At(y, x));
                rgb[2] = BYTE(upDown);
                break;
            case 2:
                rgb[0] = BYTE(upDown);
                rgb[1] = BYTE(m.At(y, x));
                rgb[2] = BYTE(across);
                break;
            default:
                rgb[0] = BYTE(diagonal);
                rgb[1] = BYTE(direct);
                rgb[2] = BYTE(m.At(y, x));
                break;
            }
        }
    }
    return true;
}

// "none": each pixel only its own sample in its own channel.
void InterpolateNone(const Mosaic& m, LONG x0, LONG y0, LONG w, LONG h, std::vector<BYTE>& out)
{
    // Maps SiteChannel's four values to the output index, with both greens going to 1.
    static const int kChannelColour[4] = { 0, 1, 1, 2 };
    out.assign(size_t(w) * size_t(h) * 3, 0);
    for (LONG py = 0; py < h; ++py)
        for (LONG px = 0; px < w; ++px)
            out[(size_t(py) * size_t(w) + size_t(px)) * 3
                + size_t(kChannelColour[SiteChannel(y0 + py, x0 + px)])]
                = BYTE(m.At(y0 + py, x0 + px));
}

// Releases the view and then the mapping when Develop returns, whichever way it ends.
struct MappedFile {
    HANDLE mapping = nullptr;
    const BYTE* view = nullptr;
    ~MappedFile()
    {
        if (view)
            UnmapViewOfFile(view);
        if (mapping)
            CloseHandle(mapping);
    }
};

HRESULT MrwReader::Develop(const MrwSettings& settings, BOOL colour, RawProgressFunc progress,
    void* progressData, HGLOBAL* dib)
{
    const LONG sw = m_sensorWidth, sh = m_sensorHeight, w = m_imageWidth, h = m_imageHeight;
    // A sensor side of at least 4 keeps Mosaic::Reflect finite, and a picture no larger than the
    // sensor keeps the centring offsets from going negative.
    if (sw < 4 || sh < 4 || w <= 0 || h <= 0 || w > sw || h > sh)
        return E_FAIL;
    if (settings.interpolation > kMrwInterpolateNone)
        return E_FAIL;
    const ULONGLONG samples = ULONGLONG(sw) * ULONGLONG(sh);
    // Packed samples are counted in groups of four taking six bytes, the last group rounded up: 10
    // samples need 18 bytes. The offset is compared with the file size first, because the unsigned
    // subtraction after it would otherwise wrap.
    const ULONGLONG bytes = m_packed ? (samples + 3) / 4 * 6 : samples * 2;
    if (m_dataOffset > m_fileSize || bytes > m_fileSize - m_dataOffset)
        return E_FAIL; // the samples are not all in the file

    BITMAPINFOHEADER* header = nullptr;
    HGLOBAL block = NewLockedDib(w, h, 24, 0, kPelsPerMeter150, &header);
    if (!block)
        return E_OUTOFMEMORY;
    // From here on, an early return has to go through this function, which unlocks and frees the
    // DIB; *dib is set at the very end, so the caller does not receive a half-made picture.
    auto fail = [&](HRESULT rc) {
        GlobalUnlock(block);
        GlobalFree(block);
        return rc;
    };
    // DIB rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and occupy 16.
    header->biSizeImage = DWORD((size_t(w) * 3 + 3) / 4 * 4 * size_t(h));

    MappedFile mapped;
    // The view covers the whole file, since a view may start only at a multiple of the system's
    // allocation granularity and the samples can begin at any offset.
    mapped.mapping = CreateFileMapping(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    mapped.view = mapped.mapping
        ? static_cast<const BYTE*>(MapViewOfFile(mapped.mapping, FILE_MAP_READ, 0, 0, 0))
        : nullptr;
    if (!mapped.view)
        return fail(E_FAIL);
    const BYTE* raw = mapped.view + m_dataOffset;

    // Mode 0 takes the file's own balance, 1 to 4 a preset, 5 the caller's four factors; other
    // modes leave the samples unscaled.
    double factor[4] = { 1, 1, 1, 1 };
    if (settings.whiteBalanceMode == 0)
        for (int i = 0; i < 4; ++i)
            factor[i] = m_wbGain[i] / m_wbDivisor[i];
    else if (settings.whiteBalanceMode == 5)
        std::copy_n(settings.whiteBalance, 4, factor);
    else if (settings.whiteBalanceMode >= 1 && settings.whiteBalanceMode <= 4)
        for (int i = 0; i < 4; ++i)
            factor[i] = GetMrwPresetWbGain(i, int(settings.whiteBalanceMode));

    const MrwReaderProgress steps { progress, progressData };
    // The mosaic covers the whole sensor, so pixels at the picture's border are interpolated from
    // real samples where the sensor extends further.
    std::vector<BYTE> mosaic(static_cast<size_t>(samples));
    double luminance = 0;
    // The position runs on across row ends, as packed rows are not realigned to a byte.
    ULONGLONG bit = 0; // of the packed stream
    for (LONG y = 0; y < sh; ++y) {
        if (!steps.Row(y))
            return fail(E_FAIL);
        for (LONG x = 0; x < sw; ++x) {
            unsigned sample;
            if (m_packed) {
                // Three bytes hold two samples: AB CD EF gives ABC at an even position and DEF at
                // the following one, which starts in the middle of the second byte.
                const BYTE* p = raw + bit / 8;
                sample = bit % 8 == 0 ? unsigned(p[0]) << 4 | p[1] >> 4
                                      : unsigned(p[0] & 0x0F) << 8 | p[1];
                bit += 12;
            } else {
                const size_t at = (size_t(y) * size_t(sw) + size_t(x)) * 2;
                sample = unsigned(raw[at]) << 8 | raw[at + 1];
            }
            const int channel = SiteChannel(y, x);
            // The balanced sample is capped at the 12-bit maximum and sent through a quarter
            // circle of radius 255 (65025 is 255 squared), which lifts the dark tones: 0 stays 0,
            // 1024 gives 168, 2048 gives 221 and 4095 gives 255.
            const double v = std::min(4095.0, sample * factor[channel]);
            const double t = std::max(0.0, 255.0 - v / 16.0);
            const BYTE b = BYTE(std::sqrt(65025.0 - t * t));
            mosaic[size_t(y) * size_t(sw) + size_t(x)] = b;
            // The weights of one 2 x 2 cell, 75 + 75 + 75 + 30, add up to 255, so dividing the
            // total by the number of cells gives the mean grey, with the same proportions as the
            // grey conversion below.
            luminance += b * (channel == 3 ? 30.0 : 75.0) / 255.0;
        }
    }

    // Brightness and contrast about the mean.
    const int brightness = int(LONG(settings.brightness));
    const double k = (12 + int(LONG(settings.contrast))) / 10.0; // 1.2 + 0.1 x contrast
    const ULONGLONG quarter = std::max<ULONGLONG>(1, samples / 4);
    const double mean = luminance / double(quarter);
    for (LONG y = 0; y < sh; ++y) {
        if (!steps.Row(y))
            return fail(E_FAIL);
        BYTE* row = &mosaic[size_t(y) * size_t(sw)];
        // The mean is the fixed point: with mean 100, brightness 0 and contrast 3, k is 1.5, so
        // 140 becomes 160, 60 becomes 40 and 100 stays. It was summed before this pass, so it does
        // not depend on the brightness setting.
        for (LONG x = 0; x < sw; ++x)
            row[x] = Clamp(int(std::trunc((row[x] + brightness) * k + mean * (1 - k))));
    }

    const Mosaic m(sw, sh, mosaic);
    // Sensor coordinates of the picture's upper-left pixel: a 2560-wide picture on a 2568-wide
    // sensor starts at column 4.
    const LONG x0 = (sw - w) / 2, y0 = (sh - h) / 2;
    std::vector<BYTE> picture;
    bool done = true;
    if (settings.interpolation == kMrwInterpolateFine)
        done = InterpolateFine(m, x0, y0, w, h, steps, picture);
    else if (settings.interpolation == kMrwInterpolateQuick)
        done = InterpolateQuick(m, x0, y0, w, h, steps, picture);
    else
        InterpolateNone(m, x0, y0, w, h, picture);
    if (!done)
        return fail(E_FAIL);

    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    // A 24-bit DIB made without a colour table has its pixels directly after the header.
    BYTE* bits = reinterpret_cast<BYTE*>(header + 1);
    for (LONG py = 0; py < h; ++py) {
        // The rows are stored bottom-up, so the picture's top row goes to the last place in the
        // block.
        BYTE* out = bits + size_t(h - 1 - py) * stride;
        for (LONG px = 0; px < w; ++px) {
            const BYTE* rgb = &picture[(size_t(py) * size_t(w) + size_t(px)) * 3];
            if (colour) {
                // DIB pixels are ordered blue, green, red, the reverse of picture.
                out[3 * px] = rgb[2];
                out[3 * px + 1] = rgb[1];
                out[3 * px + 2] = rgb[0];
            } else {
                // The weights sum to 255, so white stays exactly 255.
                const BYTE grey = BYTE((75 * rgb[0] + 150 * rgb[1] + 30 * rgb[2]) / 255);
                out[3 * px] = out[3 * px + 1] = out[3 * px + 2] = grey;
            }
        }
    }
    // The block is handed over unlocked, and the caller owns it from here.
    GlobalUnlock(block);
    *dib = block;
    return S_OK;
}

} // namespace

double GetMrwPresetWbGain(int channel, int preset)
{
    static const double kRed[] = { 1.59375, 1.71484375, 0.87109375, 1.703125 };
    static const double kBlue[] = { 1.37109375, 1.32421875, 2.4375, 2.10546875 };
    // This test comes before the table lookups, which index with preset - 1. Channel 3 with preset
    // 3, for example, returns 2.4375.
    if (preset < 1 || preset > 4 || channel == 1 || channel == 2 || channel < 0 || channel > 3)
        return 1.0;
    return channel == 0 ? kRed[preset - 1] : kBlue[preset - 1];
}

HRESULT LoadMrwFile(LPCTSTR path, HGLOBAL* dib, const MrwSettings* settings, BOOL colour,
    RawProgressFunc progress, void* progressData)
{
    // Cleared before the arguments are checked, so a caller sees null after each kind of failure.
    if (dib)
        *dib = nullptr;
    if (!path || !*path || !dib || !settings)
        return E_INVALIDARG;
    MrwReader reader;
    if (FAILED(reader.Open(path, true)))
        return E_FAIL;
    return reader.Develop(*settings, colour, progress, progressData, dib);
}

HRESULT ReadMrwFileInfo(LPCTSTR path, DWORD values[6])
{
    if (!path || !*path || !values)
        return E_INVALIDARG;
    // Zeroed before the file is opened, so a failure later on leaves six zeros.
    std::fill_n(values, 6, 0);
    MrwReader reader;
    if (FAILED(reader.Open(path, false)))
        return E_FAIL;
    CMetaTagList list;
    const HRESULT rc = reader.WalkTiff(&list);
    if (FAILED(rc))
        return rc;
    const MetaFieldRecord* note = list.FindById(kMetaMakerNote);
    const MetaFieldRecord* mode = list.FindById(kMakerNoteColourMode);
    DWORD sizes[2] = {};
    // This is the width after Open's adjustment, so it agrees with the DIB that LoadMrwFile
    // produces, as do the 24 bits and 150 dpi below.
    reader.PictureSize(sizes);
    values[0] = sizes[0];
    values[1] = sizes[1];
    values[2] = 24;
    values[3] = values[4] = 150;
    // The flag needs both the maker note and the colour mode entry, and HasData is asked before
    // the first element is read; a file lacking either is reported as colour.
    values[5] = note && mode && mode->HasData() && mode->data[0] == 1 ? 1 : 0;
    return rc;
}

HRESULT ReadMrwMetadata(LPCTSTR path, CMetaTagList* list)
{
    if (!path || !*path || !list)
        return E_INVALIDARG;
    MrwReader reader;
    if (FAILED(reader.Open(path, false)))
        return E_FAIL;
    return reader.WalkTiff(list);
}

HRESULT LoadMrwThumbnail(LPCTSTR, HGLOBAL* dib, RawProgressFunc, void*)
{
    if (dib)
        *dib = nullptr;
    return E_NOTIMPL;
}
