// imagefile/formats/gif_reader.cpp
//
// GIF parsing, the LZW decoder, the animation list and the information record. The file is
// read whole into memory and parsed from there; every read is bounds-checked, so a cut or
// damaged file gives the frames and rows read so far, never a read past its end.
#include "imagefile/formats/gif_reader.h"

#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_extension.h"
#include "imagefile/kit_page.h"

#include <algorithm>
#include <cstring>

namespace {

// Parses a GIF into extension and image blocks, then decodes chosen frames into bottom-up DIBs
// with their palettes. Read walks the bytes with a Cursor and files blocks in order; the mode and
// frame arguments decide which blocks keep their sub-block data. DecodeBlock later feeds that kept
// data through CodeReader and DecodeLzw into a PixelWriter over the DIB's rows. Decoding therefore
// needs an earlier load in kGifLoadAll mode, since the other modes leave the colour tables and
// image data empty. The entry points at the end wrap these steps for page information, single
// frames, animations and comments.
constexpr int kMaxCodes = 4096;

// Fails on a missing file, one larger than kMaxGifFileSize or a short read. The size is checked
// before the buffer is allocated. An empty file succeeds with no bytes, and Read then refuses it
// for want of a header.
bool ReadWholeFile(LPCTSTR path, std::vector<BYTE>* bytes)
{
    HANDLE file
        = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0
        && static_cast<ULONGLONG>(size.QuadPart) <= kMaxGifFileSize;
    if (ok) {
        bytes->resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = bytes->empty()
            || (ReadFile(file, bytes->data(), DWORD(bytes->size()), &got, nullptr)
                && got == bytes->size());
    }
    CloseHandle(file);
    return ok;
}

// A cursor over the file's bytes.
struct Cursor {
    const BYTE* data;
    size_t size;
    size_t at = 0;

    bool Byte(BYTE* b)
    {
        if (at >= size)
            return false;
        *b = data[at++];
        return true;
    }
    bool Bytes(void* out, size_t n)
    {
        if (n > size - at)
            return false;
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    }
    bool Skip(size_t n)
    {
        if (n > size - at)
            return false;
        at += n;
        return true;
    }
};

// How a run of sub-blocks ended: at its zero-length terminator, at the end of the bytes after at
// least one sub-block, or at the end of the bytes before any. Complete can still come with a count
// of zero, when the terminator is the first byte, so callers test the count as well.
enum class SubBlocks { Complete, CutShort, None };

// Sub-blocks until a zero length; kept (length byte first) or skipped. A sub-block cut short by
// the end of the file is kept with its missing bytes zeroed.
SubBlocks ReadSubBlocks(Cursor& c, bool keep, std::vector<std::string>* out, int* count)
{
    *count = 0;
    for (;;) {
        BYTE length = 0;
        if (!c.Byte(&length))
            return *count ? SubBlocks::CutShort : SubBlocks::None;
        if (length == 0)
            return SubBlocks::Complete;
        // A length of 200 with 50 bytes left gives 50 here: the kept block is still 201 bytes
        // long, the last 150 of them zero, and the result is CutShort.
        const size_t available = std::min<size_t>(length, c.size - c.at);
        if (keep) {
            std::string block(size_t(length) + 1, '\0');
            block[0] = char(length);
            std::memcpy(&block[1], c.data + c.at, available);
            out->push_back(std::move(block));
        }
        c.at += available;
        // The cut sub-block is counted too, so an image whose data breaks off in its first
        // sub-block is still accepted as a frame.
        ++*count;
        if (available < length)
            return SubBlocks::CutShort;
    }
}

// Grey ramp for files without a global table.
std::vector<BYTE> GreyRamp(int entries)
{
    std::vector<BYTE> table(size_t(entries) * 3);
    for (int i = 0; i < entries; ++i) {
        // Spreads the entries evenly from 0 to 255 with rounding: four entries give 0, 85, 170 and
        // 255. With 256 entries the index is already the grey level.
        const BYTE v
            = entries == 256 ? BYTE(i) : BYTE((255 * i + (entries - 1) / 2) / (entries - 1));
        table[size_t(i) * 3] = table[size_t(i) * 3 + 1] = table[size_t(i) * 3 + 2] = v;
    }
    return table;
}

// Rounds up to a depth that a palette DIB can have: 8 colours need 3 bits and get 4, 32 colours
// need 5 and get 8.
int DibBits(int entries)
{
    return entries <= 2 ? 1 : entries <= 16 ? 4 : 8;
}

// LSB-first codes out of the kept data sub-blocks.
class CodeReader {
public:
    explicit CodeReader(const std::vector<std::string>& blocks)
        : m_blocks(blocks)
    {
    }
    // Tops up the bit buffer a byte at a time until `width` bits are there, then takes the lowest
    // ones. With width 9, the bytes 0x00 0x01 make 0x100, so the code is 256 and 7 bits stay for
    // the next call. False means the data ended within a code; the leftover bits are not returned.
    bool Read(int width, int* code)
    {
        while (m_count < width) {
            if (!NextByte())
                return false;
        }
        *code = int(m_bits & ((1u << width) - 1));
        m_bits >>= width;
        m_count -= width;
        return true;
    }

private:
    // Adds the next data byte above the bits already held, stepping to the following sub-block
    // when one is used up, so a code may straddle two sub-blocks. With widths up to 12 at most 11
    // bits are waiting, so the buffer holds no more than 19 of its 32 bits.
    bool NextByte()
    {
        while (m_block < m_blocks.size()) {
            const std::string& b = m_blocks[m_block];
            if (m_offset < b.size()) {
                m_bits |= uint32_t(BYTE(b[m_offset++])) << m_count;
                m_count += 8;
                return true;
            }
            ++m_block;
            m_offset = 1; // past the length byte
        }
        return false;
    }

    // A reference, not a copy: the image block must outlive the reader.
    const std::vector<std::string>& m_blocks;
    size_t m_block = 0;
    // Starts at 1 because byte 0 of a kept sub-block is its length.
    size_t m_offset = 1;
    uint32_t m_bits = 0;
    int m_count = 0;
};

// Writes decoded indices into the DIB rows in picture order (interlaced or not).
class PixelWriter {
public:
    PixelWriter(BYTE* rows, size_t stride, LONG canvasHeight, int bits, LONG left, LONG top,
        LONG width, LONG height, bool interlaced)
        : m_rows(rows)
        , m_stride(stride)
        , m_canvasHeight(canvasHeight)
        , m_bits(bits)
        , m_left(left)
        , m_top(top)
        , m_width(width)
        , m_height(height)
        , m_interlaced(interlaced)
    {
    }
    // False once the picture is complete (the pixel is not written).
    bool Put(BYTE index)
    {
        if (m_done)
            return false;
        Set(m_left + m_x, m_top + m_row, index);
        if (++m_x == m_width) {
            m_x = 0;
            NextRow();
        }
        return true;
    }
    // Pixels [from, to) of canvas row y: whole bytes at once, so a large canvas fills fast.
    void Fill(LONG y, LONG from, LONG to, BYTE index) const
    {
        const int perByte = 8 / m_bits;
        // Single pixels up to a byte boundary at both ends, so the memset below touches whole
        // bytes alone. At 1 bit, the span from 3 to 21 sets pixels 3 to 7 and 16 to 20 one by one,
        // leaving byte 1 for the memset.
        while (from < to && from % perByte != 0)
            Set(from++, y, index);
        while (to > from && to % perByte != 0)
            Set(--to, y, index);
        if (from >= to)
            return;
        const BYTE value = BYTE(index & ((1 << m_bits) - 1));
        // Repeats the index across a byte: at 4 bits, index 10 becomes 0xAA; at 1 bit, index 1
        // becomes 0xFF.
        const BYTE pattern = m_bits == 8 ? value
            : m_bits == 4                ? BYTE(value * 0x11)
            : value                      ? 0xFF
                                         : 0;
        BYTE* row = m_rows + size_t(m_canvasHeight - 1 - y) * m_stride;
        std::memset(row + from / perByte, pattern, size_t(to - from) / size_t(perByte));
    }
    void Set(LONG x, LONG y, BYTE index) const
    {
        // The DIB is bottom-up, so canvas row 0 lies last in memory.
        BYTE* row = m_rows + size_t(m_canvasHeight - 1 - y) * m_stride;
        // Drops the bits of an index that the depth cannot hold, so a stray index does not spill
        // into neighbouring pixels.
        const BYTE value = BYTE(index & ((1 << m_bits) - 1));
        if (m_bits == 8) {
            row[x] = value;
        } else if (m_bits == 4) {
            BYTE& b = row[x / 2];
            // The left pixel of a pair (even x) is the high half of the byte; the other half is
            // kept.
            b = (x & 1) ? BYTE((b & 0xF0) | value) : BYTE((b & 0x0F) | value << 4);
        } else {
            BYTE& b = row[x / 8];
            const BYTE mask = BYTE(0x80 >> (x & 7));
            b = value ? BYTE(b | mask) : BYTE(b & ~mask);
        }
    }

private:
    void NextRow()
    {
        if (!m_interlaced) {
            m_done = ++m_row >= m_height;
            return;
        }
        // The four interlace passes. For a height of 10 the rows come as 0, 8, then 4, then 2, 6,
        // then 1, 3, 5, 7, 9.
        static const LONG kStart[4] = { 0, 4, 2, 1 };
        static const LONG kStep[4] = { 8, 8, 4, 2 };
        m_row += kStep[m_pass];
        // A loop rather than a test, because a low picture can have passes with no rows: at height
        // 3, pass 1 would start at row 4, so it is passed over and pass 2 starts at row 2.
        while (m_row >= m_height) {
            if (++m_pass == 4) {
                m_done = true;
                return;
            }
            m_row = kStart[m_pass];
        }
    }

    BYTE* m_rows;
    size_t m_stride;
    LONG m_canvasHeight;
    int m_bits;
    LONG m_left, m_top, m_width, m_height;
    bool m_interlaced;
    LONG m_x = 0, m_row = 0;
    int m_pass = 0;
    bool m_done = false;
};

// Why decoding stopped. Pixels written by then stay in the DIB whatever the value; DecodeBlock
// uses it to decide whether to paint the margins around the frame.
enum class LzwEnd { EndCode, FullTable, InvalidCode, DataRanOut, PastLastRow };

// Each table entry is a string held as the code of its beginning (prefix) plus one last index
// (suffix); codes below `clear` stand for themselves. The caller must have limited codeSize to 11,
// so that the first width is no more than 12 bits and `clear` lies inside the table.
LzwEnd DecodeLzw(const GifImageBlock& block, PixelWriter& out)
{
    const int minimum = block.codeSize;
    const int clear = 1 << minimum, end = clear + 1;
    std::vector<WORD> prefix(kMaxCodes);
    std::vector<BYTE> suffix(kMaxCodes);
    std::vector<BYTE> stack(kMaxCodes);
    for (int i = 0; i < clear && i < kMaxCodes; ++i)
        suffix[size_t(i)] = BYTE(i);
    int width = minimum + 1, next = clear + 2, previous = -1;
    BYTE first = 0;
    CodeReader reader(block.data);
    for (;;) {
        int code = 0;
        if (!reader.Read(width, &code))
            return LzwEnd::DataRanOut;
        // A clear code forgets the strings by resetting `next`; the old entries can stay in the
        // arrays because a code above `next` is refused. Clear and end are tested before the
        // full-table check, so both still work when all 4096 codes are taken, while any other code
        // then ends the decoding.
        if (code == clear) {
            width = minimum + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            return LzwEnd::EndCode;
        if (next >= kMaxCodes)
            return LzwEnd::FullTable;
        // The first code after a clear has no predecessor to extend, so it must be a plain index
        // and adds no entry.
        if (previous < 0) {
            if (code >= clear)
                return LzwEnd::InvalidCode;
            if (!out.Put(BYTE(code)))
                return LzwEnd::PastLastRow;
            previous = code;
            first = BYTE(code);
            continue;
        }
        if (code > next)
            return LzwEnd::InvalidCode;
        size_t depth = 0;
        int current = code;
        // The code may name the entry that this very step is about to add. Its string is the
        // previous string followed by that string's own first index, so `first` goes on the stack
        // as the last pixel. With codeSize 2, the codes 4, 1, 6 give a clear, then index 1, then 1
        // 1, and entry 6 becomes 1 1.
        if (code == next) {
            stack[depth++] = first;
            current = previous;
        }
        // Follows the prefixes back to a plain index, collecting the string last pixel first;
        // popping the stack then writes it in order. A prefix is smaller than the entry it belongs
        // to, so the walk comes to an end.
        while (current >= clear && depth < stack.size()) {
            stack[depth++] = suffix[size_t(current)];
            current = prefix[size_t(current)];
        }
        if (depth >= stack.size())
            return LzwEnd::InvalidCode;
        stack[depth++] = BYTE(current);
        first = BYTE(current);
        while (depth > 0)
            if (!out.Put(stack[--depth]))
                return LzwEnd::PastLastRow;
        prefix[size_t(next)] = WORD(previous);
        suffix[size_t(next)] = first;
        ++next;
        // Codes widen as soon as the next free code no longer fits: with codeSize 2 the width goes
        // from 3 to 4 when `next` reaches 8. At 12 bits it stays, as the table ends at 4096.
        if (next == (1 << width) && width < 12)
            ++width;
        previous = code;
    }
}

// Appends an image block's frame to the file's list while reading; -1, 1 or 2 as the parse
// needs them.
int ReadImageBlock(Cursor& c, int mode, bool keepData, GifImageBlock* block)
{
    BYTE d[9];
    if (!c.Bytes(d, 9))
        return -1;
    block->left = WORD(d[0] | d[1] << 8);
    block->top = WORD(d[2] | d[3] << 8);
    block->width = WORD(d[4] | d[5] << 8);
    block->height = WORD(d[6] | d[7] << 8);
    block->flags = d[8];
    if (block->flags & 0x80) {
        // Three bytes per colour: a size field of 1 means 4 colours and 12 bytes, 7 means 256
        // colours and 768 bytes.
        const size_t tableBytes = size_t(3) << ((block->flags & 7) + 1);
        if (keepData && mode == kGifLoadAll) {
            block->localTable.resize(tableBytes);
            if (!c.Bytes(block->localTable.data(), tableBytes))
                return -1;
        } else if (!c.Skip(tableBytes)) {
            return -1;
        }
    }
    if (!c.Byte(&block->codeSize))
        return -1;
    int count = 0;
    const SubBlocks result
        = ReadSubBlocks(c, keepData && mode == kGifLoadAll, &block->data, &count);
    if (count == 0)
        return -1;
    return result == SubBlocks::Complete ? 1 : 2;
}

COLORREF TableColour(const std::vector<BYTE>& table, int index)
{
    const size_t at = size_t(index) * 3;
    // An index outside the table gives black.
    return at + 2 < table.size() ? RGB(table[at], table[at + 1], table[at + 2]) : 0;
}

} // namespace

// --- Blocks ------------------------------------------------------------------------------------

WORD GifExtensionBlock::GetLoopCount() const
{
    // Sizes include the leading length byte: 12 is the 11-character name, and 4 is a 3-byte
    // sub-block whose count follows one other byte. Zero is also the answer for an extension of
    // another kind or one whose data was not kept.
    if (label != 255 || data.size() < 2 || data[0].size() != 12
        || data[0].compare(1, 11, "NETSCAPE2.0") != 0 || data[1].size() != 4)
        return 0;
    return BYTE(data[1][2]); // the count's low byte
}

int GifExtensionBlock::GetComment(CString& text) const
{
    text.Empty();
    if (label != 254)
        return 0;
    std::string joined;
    // Leaves out each sub-block's length byte, so a comment longer than 255 characters comes out
    // in one piece.
    for (const std::string& b : data)
        joined.append(b, 1, std::string::npos);
    // Assigned as a C string, so the text ends at its first zero byte; the zero padding of a cut
    // sub-block is dropped this way.
    text = joined.c_str();
    return text.GetLength();
}

// --- GifFile -----------------------------------------------------------------------------------

void GifFile::Clear()
{
    std::memset(m_header, 0, sizeof(m_header));
    m_globalTable.clear();
    m_loopCount = 0;
    m_blocks.clear();
}

int GifFile::Open(LPCTSTR path, int mode, int frame)
{
    std::vector<BYTE> bytes;
    if (!path || !*path || !ReadWholeFile(path, &bytes))
        return -1;
    const int result = Read(bytes.data(), bytes.size(), mode, frame);
    // m_path changes on success alone; Clear does not reset it.
    if (result > 0)
        m_path = path;
    return result;
}

// Returns 1 once at least one image block has been read (in header mode, once the header has),
// else -1. A frame of -1 takes in the whole file. Otherwise parsing stops after that frame:
// earlier frames are filed without data so that indices still count from the file's start. A file
// with fewer frames still returns 1, and Frame then gives nullptr for the missing one.
int GifFile::Read(const BYTE* bytes, size_t size, int mode, int frame)
{
    Clear();
    // Null bytes are treated as an empty input, which fails at the header.
    Cursor c { bytes, bytes ? size : 0 };
    if (!c.Bytes(m_header, 13) || std::memcmp(m_header, "GIF", 3) != 0)
        return -1;
    if (mode == kGifHeaderOnly)
        return 1;
    // The header's size field gives the colour count even when the file has no global table; the
    // grey ramp is then made to that size.
    const int entries = 2 << (m_header[10] & 7);
    if (m_header[10] & 0x80) {
        if (mode == kGifLoadAll) {
            m_globalTable.resize(size_t(entries) * 3);
            if (!c.Bytes(m_globalTable.data(), m_globalTable.size()))
                return -1;
        } else if (!c.Skip(size_t(entries) * 3)) {
            return -1;
        }
    } else if (mode == kGifLoadAll) {
        m_globalTable = GreyRamp(entries);
    }
    int result = -1;
    int frames = 0;
    for (;;) {
        BYTE introducer = 0;
        // A byte that introduces neither an extension nor an image falls through both tests below
        // and is passed over, so stray bytes between blocks do not end the parse.
        if (!c.Byte(&introducer) || introducer == ';')
            break;
        if (introducer == '!') {
            auto block = std::make_unique<GifExtensionBlock>();
            if (!c.Byte(&block->label))
                break;
            const bool keep
                = mode == kGifLoadAll || (mode == kGifCommentsOnly && block->label == 254);
            int count = 0;
            ReadSubBlocks(c, keep, &block->data, &count);
            if (count == 0)
                break;
            // The first non-zero count is the one kept.
            if (m_loopCount == 0)
                m_loopCount = block->GetLoopCount();
            m_blocks.push_back(std::move(block));
        } else if (introducer == ',') {
            auto block = std::make_unique<GifImageBlock>();
            const bool wanted = frame < 0 || frame == frames;
            const int read = ReadImageBlock(c, mode, wanted, block.get());
            if (read < 0)
                break;
            result = 1;
            m_blocks.push_back(std::move(block));
            ++frames;
            if ((frame >= 0 && frames == frame + 1) || read == 2)
                break;
        }
    }
    return result;
}

int GifFile::CountFrames() const
{
    return int(std::count_if(m_blocks.begin(), m_blocks.end(),
        [](const std::unique_ptr<GifBlock>& b) { return b->GetKind() == 44; }));
}

const GifImageBlock* GifFile::Frame(int index) const
{
    // The index goes down at image blocks alone, because && skips the decrement for extensions.
    for (const auto& b : m_blocks)
        if (b->GetKind() == 44 && index-- == 0)
            return static_cast<const GifImageBlock*>(b.get());
    return nullptr;
}

// Gives the block's own table if its flags announce one, else the global one. The entry count
// comes from the flags, not from the loaded table, so compare it with the table's size before
// indexing, as DecodeBlock does.
const std::vector<BYTE>& GifFile::TableOf(const GifImageBlock& block, int* entries) const
{
    if (block.flags & 0x80) {
        *entries = 2 << (block.flags & 7);
        return block.localTable;
    }
    *entries = 2 << (m_header[10] & 7);
    return m_globalTable;
}

// Returns a DIB the caller must free, or nullptr when the block has no kept data, no area, too
// large a code size or an incomplete colour table. Damaged LZW data is not a failure: the rows
// decoded before the damage are returned.
HGLOBAL GifFile::DecodeBlock(const GifImageBlock& block, bool firstFrame) const
{
    int entries = 0;
    const std::vector<BYTE>& table = TableOf(block, &entries);
    if (block.data.empty() || block.width == 0 || block.height == 0 || block.codeSize > 11
        || table.size() < size_t(entries) * 3)
        return nullptr;
    const int bits = DibBits(entries);
    LONG width = block.width, height = block.height, left = 0, top = 0;
    // The first frame is laid on a canvas of at least the screen size unless it covers the screen
    // already; later frames keep their own size. On a 100x80 screen, a 100x50 frame at 10,20 gets
    // a canvas of 110x80.
    const bool composed = firstFrame
        && !(block.left == 0 && block.top == 0 && block.width >= ScreenWidth()
            && block.height >= ScreenHeight());
    if (composed) {
        width = std::max<LONG>(ScreenWidth(), block.left + block.width);
        height = std::max<LONG>(ScreenHeight(), block.top + block.height);
        left = block.left;
        top = block.top;
    }
    BITMAPINFOHEADER* header = nullptr;
    HGLOBAL dib = NewLockedDib(width, height, bits, entries, 3780, &header); // 96 dpi
    if (!dib)
        return nullptr;
    // Rows are padded to 4 bytes: 110 pixels at 4 bits are 55 bytes, stored as 56.
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    const size_t paletteBytes = size_t(entries) * 4;
    auto* palette = reinterpret_cast<BYTE*>(header + 1);
    for (int i = 0; i < entries; ++i) {
        // The file stores red, green, blue; a DIB palette wants blue first.
        palette[4 * i] = table[size_t(i) * 3 + 2];
        palette[4 * i + 1] = table[size_t(i) * 3 + 1];
        palette[4 * i + 2] = table[size_t(i) * 3];
    }
    BYTE* rows = palette + paletteBytes;
    PixelWriter writer(rows, stride, height, bits, left, top, block.width, block.height,
        (block.flags & 0x40) != 0);
    const LzwEnd ended = DecodeLzw(block, writer);
    // Paints the canvas around the frame with the background index after the decode, leaving the
    // frame's own rectangle alone. This happens when decoding ended on an end code, a full table
    // or an invalid code.
    if (composed && ended != LzwEnd::DataRanOut && ended != LzwEnd::PastLastRow) {
        const int background = m_header[11] < entries ? m_header[11] : 0;
        for (LONG y = 0; y < height; ++y) {
            if (y < top || y >= top + block.height) {
                writer.Fill(y, 0, width, BYTE(background));
            } else {
                writer.Fill(y, 0, left, BYTE(background));
                writer.Fill(y, left + block.width, width, BYTE(background));
            }
        }
    }
    GlobalUnlock(dib);
    return dib;
}

HGLOBAL GifFile::DecodeFrame(int index) const
{
    const GifImageBlock* block = Frame(index);
    return block ? DecodeBlock(*block, index == 0) : nullptr;
}

// Returns 1 when the frame has a transparent index inside its colour table. The extension that
// counts is the latest control block before the frame, even if another frame came between them.
int GifFile::GetFrameTransparency(int index, COLORREF* colour, DWORD* control) const
{
    const GifExtensionBlock* lastControl = nullptr;
    int frame = 0;
    for (const auto& b : m_blocks) {
        if (b->GetKind() == 33) {
            const auto* e = static_cast<const GifExtensionBlock*>(b.get());
            if (e->label == 249 && !e->data.empty() && e->data[0].size() >= 5)
                lastControl = e;
        } else if (frame++ == index) {
            const auto* image = static_cast<const GifImageBlock*>(b.get());
            if (!lastControl || !(BYTE(lastControl->data[0][1]) & 1))
                return 0;
            const std::string& c = lastControl->data[0];
            int entries = 0;
            const std::vector<BYTE>& table = TableOf(*image, &entries);
            const int transparent = BYTE(c[4]);
            if (transparent >= entries)
                return 0;
            if (colour)
                *colour = TableColour(table, transparent);
            // Packs flags, delay and index from the low byte up: flags 5, delay 10 and index 7
            // give 0x07000A05. LoadGifAnimation takes the index back with a shift by 24.
            if (control)
                *control = DWORD(BYTE(c[1])) | DWORD(BYTE(c[2])) << 8 | DWORD(BYTE(c[3])) << 16
                    | DWORD(BYTE(c[4])) << 24;
            return 1;
        }
    }
    return 0;
}

BOOL GifFile::GetComments(CString& text) const
{
    text.Empty();
    BOOL any = FALSE;
    for (const auto& b : m_blocks) {
        if (b->GetKind() != 33)
            continue;
        CString comment;
        if (static_cast<const GifExtensionBlock*>(b.get())->label != 254)
            continue;
        static_cast<const GifExtensionBlock*>(b.get())->GetComment(comment);
        if (any)
            text += "\r\n";
        text += comment;
        any = TRUE;
    }
    return any;
}

COLORREF GifFile::GetBackgroundColour() const
{
    // The flag is tested so that a grey ramp standing in for a missing table does not supply a
    // background colour.
    if (!(m_header[10] & 0x80) || m_globalTable.empty())
        return 0;
    const int entries = 2 << (m_header[10] & 7);
    return TableColour(m_globalTable, m_header[11] < entries ? m_header[11] : 0);
}

// --- Entry points ------------------------------------------------------------------------------

BOOL IsGifFile(LPCTSTR path)
{
    return HasExtension(path, ".gif");
}

namespace {

// Page 0 is described by the screen size and the global colour depth, later pages by their own
// block. A page the file does not have clears the record and returns -1.
int DescribeGifPage(GifFile& file, int page, CImageFileInfo* info)
{
    const int frames = file.CountFrames();
    DWORD width = file.ScreenWidth(), height = file.ScreenHeight();
    DWORD bits = DWORD(file.Header()[10] & 7) + 1;
    if (page > 0) {
        const GifImageBlock* block = file.Frame(page);
        if (!block) {
            info->Clear();
            return -1;
        }
        width = block->width;
        height = block->height;
        if (block->flags & 0x80)
            bits = DWORD(block->flags & 7) + 1;
    }
    info->format = 2;
    info->width = width;
    info->height = height;
    info->bitsPerPixel = WORD(bits);
    info->SetCompression("LZW");
    info->xResolution = info->yResolution = 96;
    info->pageCount = DWORD(frames);
    info->filled = 1;
    // Header, palette and padded rows, in 64 bits so that large sizes can be capped below. 100x50
    // at 8 bits gives 40 + 1024 + 50 * 100 = 6064. The depth is the colour table's own, so 8
    // colours count as 3 bits here, not the 4 of DibBits.
    const ULONGLONG size = 40 + 4 * (ULONGLONG(1) << bits)
        + ULONGLONG(height) * 4 * ((ULONGLONG(width) * bits + 31) / 32);
    info->imageSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : DWORD(size);
    return 1;
}

} // namespace

int ReadGifPageInfo(LPCTSTR path, int page, CImageFileInfo* info)
{
    if (!info)
        return -2;
    info->Clear();
    GifFile file;
    if (file.Open(path, kGifStructure, -1) < 1)
        return -1;
    return DescribeGifPage(file, page, info);
}

int ReadGifPageInfoBytes(const BYTE* bytes, size_t size, int page, CImageFileInfo* info)
{
    if (!info)
        return -2;
    info->Clear();
    GifFile file;
    if (size > kMaxGifFileSize || file.Read(bytes, size, kGifStructure, -1) < 1)
        return -1;
    return DescribeGifPage(file, page, info);
}

int ReadGifInfo(LPCTSTR path, CImageFileInfo* info)
{
    return ReadGifPageInfo(path, 0, info);
}

int ReadGifInfoForLoadPage(LPCTSTR path, CImageFileInfo* info)
{
    const int page = GetKitPage();
    // The kit counts pages from 1 and this reader from 0: page 3 becomes 2, while 0 and 1 both
    // mean the first.
    return ReadGifPageInfo(path, page > 1 ? page - 1 : 0, info);
}

namespace {

int DecodeGifFrame(GifFile& file, int frame, KitBitmap* bitmap)
{
    HGLOBAL dib = file.DecodeFrame(std::max(frame, 0));
    if (!dib)
        return KIT_ERROR_FILE_FORMAT;
    const int result = KitChangeFromDIB(bitmap, dib);
    // The DIB is freed here only if the bitmap did not take it.
    if (result != KIT_SUCCESS)
        GlobalFree(dib);
    return result;
}

} // namespace

int LoadGifFrame(LPCTSTR path, int frame, KitBitmap* bitmap)
{
    if (!path || !*path)
        return -8;
    if (!bitmap)
        return -2;
    GifFile file;
    // Asking for one frame spares keeping the data of the others; a negative frame means the
    // first.
    if (file.Open(path, kGifLoadAll, std::max(frame, 0)) < 1)
        return KIT_ERROR_FILE_FORMAT;
    return DecodeGifFrame(file, frame, bitmap);
}

int LoadGifFrameBytes(const BYTE* bytes, size_t size, int frame, KitBitmap* bitmap)
{
    if (!bitmap)
        return -2;
    GifFile file;
    if (size > kMaxGifFileSize || file.Read(bytes, size, kGifLoadAll, std::max(frame, 0)) < 1)
        return KIT_ERROR_FILE_FORMAT;
    return DecodeGifFrame(file, frame, bitmap);
}

BOOL SetDibPaletteEntry(HGLOBAL dib, int index, COLORREF colour)
{
    auto* header = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
    if (!header)
        return FALSE;
    BOOL set = FALSE;
    if (header->biBitCount <= 8) {
        // A zero biClrUsed means the full palette for the depth, such as 256 entries at 8 bits.
        const DWORD entries = header->biClrUsed ? header->biClrUsed : 1u << header->biBitCount;
        if (index >= 0 && DWORD(index) < entries) {
            auto* palette = reinterpret_cast<RGBQUAD*>(header + 1);
            palette[index] = { GetBValue(colour), GetGValue(colour), GetRValue(colour), 0 };
            set = TRUE;
        }
    }
    GlobalUnlock(dib);
    return set;
}

// Uses up the file's blocks: each is taken out and released after its turn, so compressed data
// shrinks while the bitmaps grow. Count frames before calling this. The top byte of options is a
// mode and the low 24 bits a colour. A kit failure or the size limit ends the loop, and the list
// is returned with the frames inserted so far.
HKITBITMAPLIST BuildGifAnimation(GifFile& file, DWORD options)
{
    HKITBITMAPLIST list = nullptr;
    if (KitCreateBitmapList(&list) != KIT_SUCCESS)
        return nullptr;
    const int mode = int(options >> 24);
    const COLORREF colour = options & 0xFFFFFF;
    BYTE control[4] = {};
    bool first = true;
    // Every frame stays in memory: the list together holds no more than one picture may.
    constexpr size_t kMaxListBytes = size_t(1) << 30;
    size_t listBytes = 0;
    auto& blocks = file.Blocks();
    while (!blocks.empty()) {
        std::unique_ptr<GifBlock> block = std::move(blocks.front());
        blocks.erase(blocks.begin());
        if (block->GetKind() == 33) {
            const auto* e = static_cast<const GifExtensionBlock*>(block.get());
            // The four control bytes are flags, delay low, delay high and transparent index. They
            // stay in force for later frames until another control block replaces them.
            if (e->label == 249 && !e->data.empty() && e->data[0].size() >= 5)
                std::memcpy(control, e->data[0].data() + 1, 4);
            continue;
        }
        const auto& image = static_cast<const GifImageBlock&>(*block);
        HGLOBAL dib = file.DecodeBlock(image, first);
        // `first` stays true here, so if the opening frame cannot be decoded, the next one is
        // composed on the screen canvas in its place.
        if (!dib)
            continue;
        int entries = 0;
        file.TableOf(image, &entries);
        // Mode 1 makes the first frame opaque.
        const bool transparent = (control[0] & 1) && !(first && mode == 1);
        const int backgroundIndex = file.Header()[11];
        const bool backgroundCounts = backgroundIndex < entries;
        const int disposal = (control[0] >> 2) & 7;
        // Mode 2 puts the caller's colour in the background's palette entry for transparent frames
        // with disposal 2. It must be done before the DIB is handed to the bitmap.
        if (mode == 2 && backgroundCounts && transparent && disposal == 2)
            SetDibPaletteEntry(dib, backgroundIndex, colour);
        KitScopedBitmap bitmap;
        if (KitChangeFromDIB(&bitmap, dib) != KIT_SUCCESS) {
            GlobalFree(dib);
            break;
        }
        bitmap.Transparent = transparent ? control[3] : -1;
        bitmap.UserInput = (control[0] & 2) != 0;
        // The first frame's offset is already drawn into its canvas, so using it again would shift
        // the picture twice.
        bitmap.Left = first ? 0 : image.left;
        bitmap.Top = first ? 0 : image.top;
        const DWORD delay = DWORD(control[1] | control[2] << 8);
        // Hundredths of a second become milliseconds, with a floor of 100: a delay of 3 gives 100,
        // and 25 gives 250.
        bitmap.Delay = 10 * std::max<DWORD>(delay, 10);
        bitmap.Background = backgroundCounts ? backgroundIndex : 0;
        bitmap.Disposal = disposal >= 1 && disposal <= 3 ? disposal : 0;
        first = false;
        listBytes += bitmap.Size;
        if (listBytes > kMaxListBytes || KitInsertBitmapListItem(list, -1, &bitmap) != KIT_SUCCESS)
            break;
    }
    return list;
}

int LoadGifAnimation(LPCTSTR path, GifAnimationInfo* info, DWORD options)
{
    if (!info)
        return -1;
    // The caller's bitmap pointer is saved across the reset, which would otherwise lose it.
    KitBitmap* callerBitmap = info->bitmap;
    *info = GifAnimationInfo {};
    info->bitmap = callerBitmap;
    GifFile file;
    if (file.Open(path, kGifLoadAll, -1) < 1)
        return -1;
    const int frames = file.CountFrames();
    info->frameCount = WORD(frames);
    if (frames == 1) {
        // A bitmap made here is deleted again on failure, while the caller's own is left in place.
        // Files with several frames fill info->animation instead.
        const bool own = !info->bitmap;
        if (own)
            info->bitmap = new KitBitmap {};
        HGLOBAL dib = file.DecodeFrame(0);
        if (!dib || KitChangeFromDIB(info->bitmap, dib) != KIT_SUCCESS) {
            if (dib)
                GlobalFree(dib);
            if (own) {
                delete info->bitmap;
                info->bitmap = nullptr;
            }
            return -1;
        }
        info->bitmap->Transparent = -1;
        DWORD control = 0;
        if (file.GetFrameTransparency(0, nullptr, &control))
            info->bitmap->Transparent = int(control >> 24);
    } else if (frames >= 2) {
        info->loopCount = file.LoopCount();
        info->animation = BuildGifAnimation(file, options);
        if (!info->animation)
            return -1;
    } else {
        return -1;
    }
    // Still valid after BuildGifAnimation has emptied the blocks, as it needs just the header and
    // the global table.
    info->background = file.GetBackgroundColour();
    return 1;
}

HRESULT ReadGifComments(LPCTSTR path, CMetaTagList& list)
{
    list.RemoveAll();
    if (!path || !*path)
        return E_INVALIDARG;
    GifFile file;
    // Even in this mode Read wants at least one image block, so a file with comments but no
    // picture gives E_FAIL. A picture without comments gives S_OK and an empty list.
    if (file.Open(path, kGifCommentsOnly, -1) < 1)
        return E_FAIL;
    CString text;
    if (file.GetComments(text)) {
        MetaFieldRecord& record = list.AddTail();
        record.id = 3;
        record.name = "Description";
        record.text = text;
        record.type = 2;
    }
    return S_OK;
}
