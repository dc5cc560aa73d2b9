// imagefile/formats/small_format_readers.cpp
//
// The clipboard, MDC, PNM and ECC readers. Files are read through the kernel layer's file
// calls; every size a file states is checked against what the file holds before memory is
// allocated for it, so that a damaged header cannot ask for gigabytes.
#include "imagefile/formats/small_format_readers.h"

#include "imagefile/internal/tiff_byte_order.h"

#include "core/color_functions.h"
#include "core/file_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/format_tables.h"
#include "imagefile/kit_guards.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// 150 / 0.0254 is 5905.5 pixels per metre, rounded up.
constexpr LONG kSmallFormatReadersPelsPerMeter150 = 5906; // 150 dpi

// An open file read through the kernel layer, closed when it goes.
class InputFile {
public:
    // A null or empty path gives INVALID_HANDLE_VALUE without a call to CreateFile, so IsOpen
    // covers that case and a failed open alike. FILE_SHARE_READ matters to the ECC reader, which
    // hands the same path to the kit while this handle is still open.
    explicit InputFile(LPCTSTR path)
        : m_handle(path && *path ? CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                                 : INVALID_HANDLE_VALUE)
    {
    }
    ~InputFile()
    {
        if (IsOpen())
            CloseHandle(m_handle);
    }
    // A copy would close the same handle a second time.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Handle() const { return m_handle; }
    // ReadFile reports success with fewer bytes at the end of the file, so the count is compared
    // as well; a partial read is a failure.
    bool Read(void* buffer, DWORD n)
    {
        DWORD got = 0;
        return ReadFile(m_handle, buffer, n, &got, nullptr) && got == n;
    }
    // Reads one byte; -1 at the end.
    int Byte()
    {
        BYTE b = 0;
        return Read(&b, 1) ? b : -1;
    }
    // Windows lets the pointer go past the end of the file, so success here does not mean that
    // data follow; the next Read or Remaining finds that out.
    bool Seek(LONGLONG offset)
    {
        LARGE_INTEGER to {}, at {};
        to.QuadPart = offset;
        return SetFilePointerEx(m_handle, to, &at, FILE_BEGIN) && at.QuadPart == offset;
    }
    LONGLONG Position()
    {
        LARGE_INTEGER zero {}, at {};
        return SetFilePointerEx(m_handle, zero, &at, FILE_CURRENT) ? at.QuadPart : -1;
    }
    LONGLONG Size()
    {
        LARGE_INTEGER size {};
        return GetFileSizeEx(m_handle, &size) ? size.QuadPart : -1;
    }
    // -1 when the size or the position cannot be had, and negative too when the pointer stands
    // past the end. Callers compare it as a signed number with the bytes they need, so both cases
    // are refused.
    LONGLONG Remaining()
    {
        const LONGLONG size = Size(), at = Position();
        return size < 0 || at < 0 ? -1 : size - at;
    }

private:
    HANDLE m_handle;
};

// Little-endian numbers, as the TIFF readers read "II" files.
WORD SmallFormatReadersWord(const BYTE* p)
{
    return imagefile::TiffWord(p, false);
}

DWORD SmallFormatReadersDword(const BYTE* p)
{
    return imagefile::TiffDword(p, false);
}

// The size the own readers give a DIB: header, palette and padded rows; 0 when it passes
// 32 bits.
DWORD DibSize(ULONGLONG bits, ULONGLONG width, ULONGLONG height, ULONGLONG paletteEntries)
{
    // Rows are rounded up to whole 32-bit units. For 768 x 494 at 24 bits, (18432 + 31) / 32 = 576
    // units, or 2304 bytes a row, and 40 + 2304 * 494 = 1138216.
    const ULONGLONG size = 40 + 4 * paletteEntries + 4 * height * ((bits * width + 31) / 32);
    return size > 0xFFFFFFFFull ? 0 : DWORD(size);
}

// A DIB block locked while it is filled; freed unless handed out.
class DibBlock {
public:
    DibBlock(LONG width, LONG height, int bits, int colors)
        : m_handle(NewLockedDib(
            width, height, bits, colors, kSmallFormatReadersPelsPerMeter150, &m_header))
    {
    }
    // Releases the block on every early return of a loader. After Detach the handle is null and
    // nothing happens here.
    ~DibBlock()
    {
        if (m_handle) {
            GlobalUnlock(m_handle);
            GlobalFree(m_handle);
        }
    }
    bool IsValid() const { return m_handle != nullptr; }
    BITMAPINFOHEADER* Header() { return m_header; }
    RGBQUAD* Palette() { return reinterpret_cast<RGBQUAD*>(m_header + 1); }
    // Counts rows in memory order, which is bottom row first, so callers pass height - 1 - row for
    // a row counted from the top. The pixels begin after biClrUsed palette entries. A row 5 pixels
    // wide at 24 bits takes (120 + 31) / 32 * 4 = 16 bytes, one of them padding.
    BYTE* Row(LONG dibRow)
    {
        const size_t stride = (size_t(m_header->biWidth) * m_header->biBitCount + 31) / 32 * 4;
        return reinterpret_cast<BYTE*>(Palette() + m_header->biClrUsed) + size_t(dibRow) * stride;
    }
    // Hands the block to the caller, unlocked.
    HGLOBAL Detach()
    {
        // Pointers from Header, Palette and Row must not be used after this unlock.
        GlobalUnlock(m_handle);
        // Nulling the member passes ownership on; otherwise the destructor would free the block
        // the caller now holds.
        return std::exchange(m_handle, nullptr);
    }

private:
    // Must stay declared before m_handle. Members are initialised in this order, and NewLockedDib
    // writes this pointer while m_handle is initialised; the other way round, the nullptr here
    // would wipe it out.
    BITMAPINFOHEADER* m_header = nullptr;
    HGLOBAL m_handle;
};

// Clears the caller's DIB pointer; false for a missing path or pointer.
bool StartDibLoad(LPCTSTR path, HGLOBAL* dib)
{
    // Cleared before the path is looked at, so the caller finds null after any failure, a missing
    // path included.
    if (dib)
        *dib = nullptr;
    return path && *path && dib;
}

bool GoOn(RawProgressFunc progress, void* data, int done, int total)
{
    return !progress || progress(MulDiv(done, 100, total), data) != 0;
}

// --- Windows clipboard files --------------------------------------------------------------------

constexpr WORD kClipboardDib = 8; // CF_DIB

// Positions the file at the first CF_DIB entry's data; its length in *length.
HRESULT FindClipboardDib(InputFile& file, DWORD* length)
{
    BYTE header[4];
    // The second word is the number of entries; a file with none is refused.
    if (!file.Read(header, 4) || SmallFormatReadersWord(header + 2) == 0)
        return E_FAIL;
    const WORD count = SmallFormatReadersWord(header + 2);
    for (WORD i = 0; i < count; ++i) {
        // Entries follow one another in blocks of 89 bytes: the format in a word, then the data's
        // length and offset in a dword each. The other 79 bytes are not used.
        BYTE entry[89];
        if (!file.Read(entry, sizeof entry))
            return E_FAIL;
        if (SmallFormatReadersWord(entry) != kClipboardDib)
            continue;
        *length = SmallFormatReadersDword(entry + 2);
        // Less than 40 bytes cannot hold a BITMAPINFOHEADER. The offset counts from the start of
        // the file. The first CF_DIB entry decides: when it is bad the search fails, and later
        // entries are not tried.
        if (*length < 40 || !file.Seek(SmallFormatReadersDword(entry + 6)))
            return E_FAIL;
        return S_OK;
    }
    return E_FAIL;
}

// --- MDC camera pictures ------------------------------------------------------------------------

constexpr LONG kMdcWidth = 768, kMdcHeight = 494;
// The 984 lines read first end at 512 + 984 * 768 = 756224. The last four lines start 492 lines
// further on, so LoadMdcImage has to seek to reach them.
constexpr LONGLONG kMdcFirstLine = 512, kMdcLastLines = 1134080;
// 984 lines are twelve blocks of 82.
constexpr int kMdcLines = 984, kMdcBlockLines = 82;

// Leaves the file at the first picture line, where LoadMdcImage starts reading, so nothing may
// move the pointer between this call and that loop.
HRESULT CheckMdcHeader(InputFile& file)
{
    if (!file.IsOpen())
        return E_INVALIDARG;
    BYTE magic[4];
    if (!file.Read(magic, 4) || file.Size() < kMdcFirstLine || !file.Seek(kMdcFirstLine))
        return E_FAIL;
    return S_OK;
}

// One line of a plane into its picture row: green, or red and blue pairs.
void PutMdcLine(DibBlock& dib, const BYTE* line, LONG row, bool green)
{
    // Row 0 is the top of the picture and goes into the last row of the bottom-up DIB.
    BYTE* out = dib.Row(kMdcHeight - 1 - row);
    // A pixel is complete after two calls for its row, one with green and one without. Each call
    // writes its own bytes, so their order does not matter.
    for (LONG k = 0; k < kMdcWidth; ++k) {
        if (green) {
            out[3 * k + 1] = line[k];
        } else {
            // Red and blue have half the horizontal resolution, so two neighbouring pixels share a
            // pair: pixels 4 and 5 both take red from line[4] and blue from line[5].
            const LONG pair = k / 2 * 2;
            out[3 * k + 2] = line[pair]; // red
            out[3 * k] = line[pair + 1]; // blue
        }
    }
}

// --- Portable pixmaps and greymaps --------------------------------------------------------------

struct PnmHeader {
    bool colour;
    DWORD width, height, maxValue;
};

// A decimal number after at most 128 other bytes; at most 11 digits, the byte that ends a
// shorter number consumed with it.
bool ReadPnmNumber(InputFile& file, DWORD* value)
{
    int c = file.Byte();
    // Any byte that is not a digit counts as a separator. The limit of 128 keeps the search from
    // running through a whole file that has no number.
    for (int skipped = 0; c >= 0 && (c < '0' || c > '9'); ++skipped) {
        if (skipped >= 128)
            return false;
        c = file.Byte();
    }
    if (c < 0)
        return false;
    // Eleven digits fit easily in 64 bits, so the number cannot wrap before it is compared with
    // the 32-bit limit below.
    ULONGLONG number = 0;
    int digits = 0;
    while (c >= '0' && c <= '9') {
        number = number * 10 + ULONGLONG(c - '0');
        if (++digits == 11)
            break;
        // The byte after the number is used up here. After the last header number that is the
        // single separator, so the file then stands at the first sample. The end of the file also
        // ends a number, which is still accepted.
        c = file.Byte();
    }
    if (number > 0xFFFFFFFFull)
        return false;
    *value = DWORD(number);
    return true;
}

bool ReadPnmHeader(InputFile& file, PnmHeader* header)
{
    char magic[2];
    if (!file.Read(magic, 2) || magic[0] != 'P' || (magic[1] != '5' && magic[1] != '6'))
        return false;
    header->colour = magic[1] == '6';
    // The numbers are read in file order, and && keeps that order. A maximum of at most 255 means
    // one byte per sample, and at least 1 keeps the scaling in LoadPnmImage from dividing by zero.
    return ReadPnmNumber(file, &header->width) && ReadPnmNumber(file, &header->height)
        && ReadPnmNumber(file, &header->maxValue) && header->maxValue >= 1
        && header->maxValue <= 255 && header->width > 0 && header->height > 0;
}

DWORD PnmBits(const PnmHeader& header)
{
    return header.colour ? 24 : 8;
}

// --- ECC files ----------------------------------------------------------------------------------

const BYTE kPngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

// What FindEccStream learns about the file. The kit's information supplies the depth that
// LoadEccImage asks for; the offset stays 0 for a plain PNG.
struct EccStream {
    bool plainPng = false;
    DWORD offset = 0; // of the PNG stream
    KitFileInfo kit {};
};

HRESULT FindEccStream(InputFile& file, LPCTSTR path, EccStream* stream)
{
    // 33 bytes are the PNG signature (8) and the whole IHDR chunk (25), which holds the picture's
    // size and depth.
    BYTE head[33];
    if (!file.Read(head, sizeof head))
        return E_FAIL;
    if (std::memcmp(head, kPngSignature, 8) == 0) {
        stream->plainPng = true;
        return KitFileInformation(path, &stream->kit, nullptr) == KIT_SUCCESS ? S_OK : E_FAIL;
    }
    // The search has to start at the beginning again, because the read above has moved the pointer
    // 33 bytes on.
    if (std::memcmp(head, "ECCH", 4) != 0 || !file.Seek(0))
        return E_FAIL;
    BYTE work[4096];
    if (FAILED(SeekToPattern(file.Handle(), kPngSignature, sizeof kPngSignature, work, sizeof work,
            &stream->offset)))
        return E_FAIL;
    // Reads from where the search left the file, which has to be the signature itself for the kit
    // to recognise these bytes.
    if (!file.Read(head, sizeof head))
        return E_FAIL;
    return KitFileInformationMemory(head, sizeof head, &stream->kit, nullptr) == KIT_SUCCESS
        ? S_OK
        : E_FAIL;
}

} // namespace

HRESULT LoadClipboardFile(LPCTSTR path, HGLOBAL* dib)
{
    if (!StartDibLoad(path, dib))
        return E_INVALIDARG;
    InputFile file(path);
    if (!file.IsOpen())
        return E_FAIL;
    DWORD length = 0;
    if (HRESULT rc = FindClipboardDib(file, &length); FAILED(rc))
        return rc;
    // FindClipboardDib has placed the file at the data, so what remains is what the entry can
    // really hold. This must come before the allocation, whose size the file states.
    if (file.Remaining() < LONGLONG(length))
        return E_FAIL;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, length);
    if (!block)
        return E_OUTOFMEMORY;
    // A failed lock counts as a failed read, so the block is freed below and the caller's pointer
    // stays null.
    void* bytes = GlobalLock(block);
    const bool read = bytes && file.Read(bytes, length);
    GlobalUnlock(block);
    if (!read) {
        GlobalFree(block);
        return E_FAIL;
    }
    *dib = block;
    return S_OK;
}

// Reads just the 40 header bytes of the entry, not its pixels.
HRESULT ReadClipboardInfo(LPCTSTR path, CImageFileInfo* info)
{
    if (!path || !*path || !info)
        return E_INVALIDARG;
    InputFile file(path);
    if (!file.IsOpen())
        return E_FAIL;
    DWORD length = 0;
    BYTE bytes[40];
    if (FAILED(FindClipboardDib(file, &length)) || !file.Read(bytes, sizeof bytes))
        return E_FAIL;
    BITMAPINFOHEADER header {};
    std::memcpy(&header, bytes, sizeof header);
    const ULONGLONG width = ULONGLONG(std::abs(LONGLONG(header.biWidth)));
    // A negative height marks a top-down DIB. Widening before abs matters, since the lowest LONG
    // has no positive counterpart in 32 bits.
    const ULONGLONG height = ULONGLONG(std::abs(LONGLONG(header.biHeight)));
    const DWORD size = DibSize(header.biBitCount, width, height, WORD(GetDibColorCount(&header)));
    if (!size || width > 0xFFFFFFFFull || height > 0xFFFFFFFFull)
        return E_FAIL;
    // Pixels per metre times 0.0254 gives dots per inch: 5906 * 254 / 10000 rounds to 150.
    FillOwnReaderInfo(info, kFormatClp, DWORD(width), DWORD(height), header.biBitCount,
        DWORD(MulDiv(header.biXPelsPerMeter, 254, 10000)),
        DWORD(MulDiv(header.biYPelsPerMeter, 254, 10000)), size);
    return S_OK;
}

HRESULT LoadMdcImage(LPCTSTR path, HGLOBAL* dib, RawProgressFunc progress, void* progressData)
{
    if (!StartDibLoad(path, dib))
        return E_INVALIDARG;
    InputFile file(path);
    if (!file.IsOpen())
        return E_FAIL;
    if (HRESULT rc = CheckMdcHeader(file); FAILED(rc))
        return rc;
    DibBlock out(kMdcWidth, kMdcHeight, 24, 0);
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    std::unique_ptr<BYTE[]> line(new (std::nothrow) BYTE[kMdcWidth]);
    if (!line)
        return E_OUTOFMEMORY;
    for (int i = 0; i < kMdcLines; ++i) {
        if (i % 128 == 0 && !GoOn(progress, progressData, i, kMdcLines))
            return E_FAIL;
        if (!file.Read(line.get(), kMdcWidth))
            return E_FAIL;
        // Twelve blocks of 82 lines: block q holds plane q % 2 of rows 6p + q / 2.
        const int q = i / kMdcBlockLines, p = i % kMdcBlockLines;
        PutMdcLine(out, line.get(), 6 * p + q / 2, q % 2 == 0);
    }
    if (!file.Seek(kMdcLastLines))
        return E_FAIL;
    // Rows 492 and 493 lie outside the twelve blocks; the file keeps their two green lines before
    // their two red and blue ones.
    const struct {
        LONG row;
        bool green;
    } kLast[] = { { 492, true }, { 493, true }, { 492, false }, { 493, false } };
    for (const auto& last : kLast) {
        if (!file.Read(line.get(), kMdcWidth))
            return E_FAIL;
        PutMdcLine(out, line.get(), last.row, last.green);
    }
    *dib = out.Detach();
    return S_OK;
}

HRESULT ReadMdcInfo(LPCTSTR path, CImageFileInfo* info)
{
    if (!path || !*path || !info)
        return E_INVALIDARG;
    info->Clear();
    InputFile file(path);
    if (!file.IsOpen() || FAILED(CheckMdcHeader(file)))
        return E_FAIL;
    // All MDC pictures have the same size, so nothing is read from the file beyond the header
    // check.
    FillOwnReaderInfo(info, kFormatMdc, kMdcWidth, kMdcHeight, 24, 150, 150,
        DibSize(24, kMdcWidth, kMdcHeight, 0));
    return S_OK;
}

HRESULT LoadPnmImage(LPCTSTR path, HGLOBAL* dib, RawProgressFunc progress, void* progressData)
{
    if (!StartDibLoad(path, dib))
        return E_INVALIDARG;
    InputFile file(path);
    PnmHeader header {};
    if (!file.IsOpen() || !ReadPnmHeader(file, &header))
        return E_FAIL;
    const DWORD channels = header.colour ? 3 : 1;
    // Computed in 64 bits, since three times a 32-bit width may not fit in 32.
    const ULONGLONG rowBytes = ULONGLONG(header.width) * channels;
    // The samples must be in the file before a picture is made for them.
    if (!DibSize(PnmBits(header), header.width, header.height, 0) || header.width > 0x7FFFFFFF
        || header.height > 0x7FFFFFFF || file.Remaining() < LONGLONG(rowBytes * header.height))
        return E_FAIL;
    DibBlock out(
        LONG(header.width), LONG(header.height), int(PnmBits(header)), header.colour ? 0 : 256);
    if (!out.IsValid())
        return E_OUTOFMEMORY;
    // Grey pictures are stored as 8-bit indexes, so the palette maps each index to the grey of the
    // same value.
    if (!header.colour) {
        for (int i = 0; i < 256; ++i)
            out.Palette()[i] = RGBQUAD { BYTE(i), BYTE(i), BYTE(i), 0 };
        out.Header()->biClrImportant = 256;
    }
    BYTE scale[256];
    // Stretches 0..maxValue to 0..255 with rounding. With a maximum of 15, sample 7 becomes (1785
    // + 7) / 15 = 119 and 15 becomes 255. A sample above the maximum is held at 255; without the
    // limit the cast to BYTE would wrap.
    for (DWORD s = 0; s < 256; ++s)
        scale[s] = BYTE(std::min<DWORD>(255, (s * 255 + header.maxValue / 2) / header.maxValue));
    const LONG height = LONG(header.height);
    for (LONG row = 0; row < height; ++row) {
        if (row % 128 == 0 && !GoOn(progress, progressData, row, height))
            return E_FAIL;
        BYTE* out_row = out.Row(height - 1 - row);
        // The file's rows have no padding, so just rowBytes are read and the DIB row's padding is
        // left alone.
        if (!file.Read(out_row, DWORD(rowBytes)))
            return E_FAIL;
        for (ULONGLONG k = 0; k < rowBytes; ++k)
            out_row[k] = scale[out_row[k]];
        if (header.colour)
            for (DWORD x = 0; x < header.width; ++x)
                std::swap(out_row[3 * x], out_row[3 * x + 2]); // to blue, green, red
    }
    *dib = out.Detach();
    return S_OK;
}

// Works from the header alone, so success does not promise that LoadPnmImage will find all the
// samples.
HRESULT ReadPnmInfo(LPCTSTR path, CImageFileInfo* info)
{
    if (!path || !*path || !info)
        return E_INVALIDARG;
    info->Clear();
    InputFile file(path);
    PnmHeader header {};
    if (!file.IsOpen() || !ReadPnmHeader(file, &header))
        return E_FAIL;
    const DWORD size = DibSize(PnmBits(header), header.width, header.height, 0);
    if (!size)
        return E_FAIL;
    FillOwnReaderInfo(
        info, kFormatPnm, header.width, header.height, PnmBits(header), 150, 150, size);
    info->grayscale = header.colour ? 0 : 1;
    return S_OK;
}

HRESULT LoadEccImage(LPCTSTR path, KitBitmap* bitmap)
{
    if (!path || !*path || !bitmap)
        return E_INVALIDARG;
    InputFile file(path);
    EccStream stream;
    if (!file.IsOpen() || FAILED(FindEccStream(file, path, &stream)))
        return E_FAIL;
    int result;
    if (stream.plainPng) {
        result = GuardedLoadFile(path, bitmap, stream.kit.BitsPerPixel, KIT_ORDER_BGR,
            KIT_LOAD_ALLOCATE | KIT_LOAD_STORE, nullptr, nullptr);
    } else {
        const LONGLONG size = file.Size();
        // The kit gets everything from the signature to the end of the file, and that length must
        // be above zero and fit a DWORD.
        if (size <= LONGLONG(stream.offset) || size - stream.offset > 0xFFFFFFFFll)
            return E_FAIL;
        result = GuardedLoadFileAtOffset(file.Handle(), stream.offset, DWORD(size - stream.offset),
            bitmap, stream.kit.BitsPerPixel, KIT_ORDER_BGR, KIT_LOAD_ALLOCATE | KIT_LOAD_STORE,
            nullptr, nullptr);
    }
    return result == KIT_SUCCESS ? S_OK : E_FAIL;
}

HRESULT ReadEccInfo(LPCTSTR path, CImageFileInfo* info)
{
    if (!path || !*path || !info)
        return E_INVALIDARG;
    info->Clear();
    InputFile file(path);
    EccStream stream;
    if (!file.IsOpen() || FAILED(FindEccStream(file, path, &stream)))
        return E_FAIL;
    ConvertKitFileInfo(&stream.kit, info);
    // A plain PNG keeps the format the kit reported; just the wrapped stream is marked as ECC.
    if (!stream.plainPng)
        info->format = kFormatEcc;
    return S_OK;
}
