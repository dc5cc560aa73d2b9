// imagefile/formats/icon_reader.cpp
//
// Icon and cursor files: the directory and one image's data read through the kernel layer
// (an entry whose data would pass the file's end is refused before anything is allocated),
// and the image composed the way a screen draws an icon: the AND mask keeps the background
// where it is set, and the colour bits are combined with it by exclusive or.
#include "imagefile/formats/icon_reader.h"

#include "imagefile/internal/tiff_byte_order.h"

#include "core/color_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/kit_page.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Reads one image of an icon or cursor file and turns it into a kit bitmap. ReadIconImage walks
// the directory, the entry table and the data block in file order and hands back the raw bytes;
// ReadIconInfo keeps only the description. LoadIconImage takes the same bytes and either gives a
// PNG stream to the kit or lets ReadLayout locate palette, colour rows and mask, builds a packed
// DIB and has ApplyMask blend in the background. ApplyMask runs only when HasAlpha finds no alpha,
// and its layout must already describe the packed copy's 40-byte header.
constexpr HRESULT kBadFormat = HRESULT_FROM_WIN32(ERROR_BAD_FORMAT);

// Little-endian numbers, as the TIFF readers read "II" files.
WORD Word(const BYTE* p)
{
    return imagefile::TiffWord(p, false);
}

DWORD Dword(const BYTE* p)
{
    return imagefile::TiffDword(p, false);
}

HRESULT LastError()
{
    const DWORD error = GetLastError();
    // A zero error code would become S_OK through HRESULT_FROM_WIN32 and pass for success, so it
    // is turned into E_FAIL.
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// Exactly n bytes, or the system's error (the end of the file for a short read).
HRESULT ReadExact(HANDLE file, void* buffer, DWORD n)
{
    DWORD got = 0;
    if (!ReadFile(file, buffer, n, &got, nullptr))
        return LastError();
    // ReadFile succeeds at the end of the file with fewer bytes, so the count has to be compared
    // as well.
    return got == n ? S_OK : HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
}

// Closes the file on every return after it is set up; it is created only once the handle has been
// tested, so it never holds INVALID_HANDLE_VALUE.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { CloseHandle(handle); }
};

bool IsPngStream(const BYTE* data, DWORD size)
{
    return size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
}

// The layout of an image's DIB: its header with the colour image's height, and where the
// palette, colour rows and mask rows lie in the data.
struct IconLayout {
    BITMAPINFOHEADER header {};
    DWORD colors = 0;
    size_t colourOffset = 0, colourStride = 0;
    size_t maskOffset = 0, maskStride = 0;
    bool bitsFit = false; // colour rows and mask inside the data
};

// Returns false only for a header that cannot be used. Rows that run past the data still give true
// with bitsFit false, so a caller must test bitsFit before it reads colour or mask rows. Example,
// 32 x 32 at 4 bits with 16 colours and a 40-byte header: the colours start at 40 + 64 = 104, the
// mask at 104 + 16 * 32 = 616, and the data must hold 616 + 4 * 32 = 744 bytes.
bool ReadLayout(const BYTE* data, DWORD size, IconLayout* layout)
{
    // The header may be longer than 40 bytes; its own size field, not sizeof, says where the
    // palette begins.
    if (size < 40 || Dword(data) < 40 || Dword(data) > size)
        return false;
    BITMAPINFOHEADER& h = layout->header;
    std::memcpy(&h, data, sizeof h);
    // The stored height covers colour rows and mask rows together, so 64 means a picture 32 high.
    // Negative (top-down) heights are refused below, which lets colour and mask rows be paired by
    // the same y.
    const LONG width = h.biWidth, height = h.biHeight / 2;
    const WORD bits = h.biBitCount;
    if (width <= 0 || height <= 0 || h.biCompression != 0
        || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        || !KitIsSizeAllowed(width, height, bits))
        return false;
    h.biHeight = height;
    // Capping at 2^bits keeps the count at 256 or less, which the fixed table in LoadIconImage and
    // the BYTE result of NearestIndex depend on.
    layout->colors = bits <= 8 ? std::min<DWORD>(GetDibColorCount(&h), 1u << bits) : 0;
    h.biClrUsed = layout->colors;
    // Rows are padded to whole 32-bit units: 17 pixels at 4 bits are 68 bits, so (68 + 31) / 32 *
    // 4 = 12 bytes, and the mask row of the same width takes 4.
    layout->colourStride = (size_t(bits) * size_t(width) + 31) / 32 * 4;
    layout->maskStride = (size_t(width) + 31) / 32 * 4;
    h.biSizeImage = DWORD(layout->colourStride * size_t(height));
    layout->colourOffset = size_t(Dword(data)) + 4 * size_t(layout->colors);
    layout->maskOffset = layout->colourOffset + layout->colourStride * size_t(height);
    layout->bitsFit = layout->maskOffset + layout->maskStride * size_t(height) <= size;
    return true;
}

// Smallest sum of squared channel differences; on a tie the lower index stays, and an empty
// palette gives 0. The largest possible distance, 3 * 255 * 255 = 195075, is below the starting
// value, so the first entry is always taken.
BYTE NearestIndex(const RGBQUAD* palette, DWORD colors, COLORREF colour)
{
    BYTE best = 0;
    int bestDistance = 1 << 30;
    for (DWORD i = 0; i < colors; ++i) {
        const int dr = palette[i].rgbRed - GetRValue(colour);
        const int dg = palette[i].rgbGreen - GetGValue(colour);
        const int db = palette[i].rgbBlue - GetBValue(colour);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = BYTE(i);
        }
    }
    return best;
}

// Where the mask is set the screen keeps the background, combined with the colour bits by
// exclusive or (black colour bits: the background itself).
void ApplyMask(BYTE* dib, const BYTE* data, const IconLayout& layout, COLORREF background)
{
    const BITMAPINFOHEADER& h = layout.header;
    const auto* palette = reinterpret_cast<const RGBQUAD*>(dib + h.biSize);
    BYTE* colour = dib + h.biSize + 4 * layout.colors;
    const BYTE bgRed = GetRValue(background), bgGreen = GetGValue(background),
               bgBlue = GetBValue(background);
    for (LONG y = 0; y < h.biHeight; ++y) {
        const BYTE* mask = data + layout.maskOffset + size_t(y) * layout.maskStride;
        BYTE* row = colour + size_t(y) * layout.colourStride;
        for (LONG x = 0; x < h.biWidth; ++x) {
            // The leftmost pixel is the highest bit of its mask byte; a clear bit means an opaque
            // pixel, left as it is.
            if (!(mask[x / 8] & (0x80 >> (x % 8))))
                continue;
            switch (h.biBitCount) {
            case 1:
            case 4:
            case 8: {
                const int bits = h.biBitCount;
                const int perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives byte 1 and
                // shift (2 - 1 - 1) * 4 = 0, the low half of that byte.
                const int shift = (perByte - 1 - x % perByte) * bits;
                BYTE& cell = row[x / perByte];
                const DWORD index = (cell >> shift) & ((1u << bits) - 1);
                // A pixel can hold an index past a short palette; it counts as black, so the
                // background shows there unchanged.
                const RGBQUAD c = index < layout.colors ? palette[index] : RGBQUAD {};
                const COLORREF shown
                    = RGB(c.rgbRed ^ bgRed, c.rgbGreen ^ bgGreen, c.rgbBlue ^ bgBlue);
                // The palette is not extended, so the background can only be approximated: for a
                // black pixel over RGB(250, 250, 250), a white entry is at distance 75 and wins
                // unless a closer one exists.
                const BYTE nearest = NearestIndex(palette, layout.colors, shown);
                cell = BYTE((cell & ~(((1u << bits) - 1) << shift)) | (DWORD(nearest) << shift));
                break;
            }
            case 16: { // 5-5-5
                WORD value = Word(row + 2 * x);
                // The background is cut to 5 bits a channel before the exclusive or: white becomes
                // 0x7FFF, pure red 0x7C00.
                value ^= WORD((bgRed >> 3) << 10 | (bgGreen >> 3) << 5 | bgBlue >> 3);
                row[2 * x] = BYTE(value);
                row[2 * x + 1] = BYTE(value >> 8);
                break;
            }
            default: { // 24 and 32 bits without alpha
                BYTE* p = row + size_t(x) * (h.biBitCount / 8);
                p[0] ^= bgBlue;
                p[1] ^= bgGreen;
                p[2] ^= bgRed;
                break;
            }
            }
        }
    }
}

// One nonzero fourth byte makes the whole image an alpha image. If they are all zero, the bytes
// are taken as unused and the AND mask decides instead; otherwise such a picture would come out
// fully transparent.
bool HasAlpha(const BYTE* data, const IconLayout& layout)
{
    if (layout.header.biBitCount != 32)
        return false;
    for (LONG y = 0; y < layout.header.biHeight; ++y) {
        const BYTE* row = data + layout.colourOffset + size_t(y) * layout.colourStride;
        for (LONG x = 0; x < layout.header.biWidth; ++x)
            if (row[4 * x + 3])
                return true;
    }
    return false;
}

} // namespace

// The outputs are nulled before the arguments are checked, so a caller may delete[] *data after
// any failure. info is filled step by step and can be partly set when a later read fails.
HRESULT ReadIconImage(LPCTSTR path, int index, IconImageInfo* info, BYTE** data, DWORD* size)
{
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (!path || !*path || !info || !data)
        return E_INVALIDARG;
    std::memset(info, 0, sizeof *info);
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return LastError();
    HandleCloser closer { file };
    const int page = GetKitPage();
    // A page set in the kit overrides the caller's index; pages count from 1, so page 3 reads
    // entry 2.
    if (page > 0)
        index = page - 1;

    BYTE directory[6];
    if (HRESULT rc = ReadExact(file, directory, 6); FAILED(rc))
        return rc;
    const WORD type = Word(directory + 2), count = Word(directory + 4);
    if ((type != 1 && type != 2) || count == 0)
        return kBadFormat;
    if (index < 0 || index >= count)
        return E_INVALIDARG;
    std::unique_ptr<BYTE[]> entries(new (std::nothrow) BYTE[size_t(count) * 16]);
    if (!entries)
        return E_OUTOFMEMORY;
    if (HRESULT rc = ReadExact(file, entries.get(), DWORD(count) * 16); FAILED(rc))
        return rc;
    const BYTE* entry = entries.get() + size_t(index) * 16;
    info->isIcon = type == 1 ? 1 : 0;
    info->width = entry[0];
    info->height = entry[1];
    info->imageCount = count;
    info->imageSize = Dword(entry + 8);
    const DWORD offset = Dword(entry + 12);

    LARGE_INTEGER fileSize {};
    if (!GetFileSizeEx(file, &fileSize))
        return LastError();
    // The sum is made in 64 bits, so a large offset plus a large size cannot wrap round and pass
    // the test.
    if (LONGLONG(offset) + info->imageSize > fileSize.QuadPart)
        return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    if (SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) != offset)
        return LastError();
    // At least one byte is allocated, so an entry of size 0 still gives a valid block to delete.
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[std::max<DWORD>(info->imageSize, 1)]());
    if (!block)
        return E_OUTOFMEMORY;
    if (HRESULT rc = ReadExact(file, block.get(), info->imageSize); FAILED(rc))
        return rc;
    // Bytes 14 and 15 are the bit count of a BITMAPINFOHEADER. In a PNG stream byte 24 is the bit
    // depth and byte 25 the colour type: depth 8 with type 6 gives 8 * 4 = 32, with type 2 it
    // gives 24.
    if (info->imageSize >= 16 && !IsPngStream(block.get(), info->imageSize))
        info->bitsPerPixel = Word(block.get() + 14);
    else if (IsPngStream(block.get(), info->imageSize) && info->imageSize >= 33)
        info->bitsPerPixel = block[24] * (block[25] == 6 ? 4 : block[25] == 2 ? 3 : 1);
    *data = block.release();
    if (size)
        *size = info->imageSize;
    return S_OK;
}

HRESULT ReadIconInfo(LPCTSTR path, IconImageInfo* info, int index)
{
    // The whole image is read because the bit depth is taken from the image data; the block is
    // then dropped.
    BYTE* data = nullptr;
    const HRESULT rc = ReadIconImage(path, index, info, &data, nullptr);
    delete[] data;
    return rc;
}

// The picture is built in a local bitmap and moved to the caller's only at the end, so a failure
// leaves bitmap untouched.
HRESULT LoadIconImage(LPCTSTR path, KitBitmap* bitmap, int index, COLORREF background)
{
    if (!bitmap)
        return E_INVALIDARG;
    IconImageInfo info {};
    BYTE* raw = nullptr;
    DWORD size = 0;
    const HRESULT rc = ReadIconImage(path, index, &info, &raw, &size);
    if (FAILED(rc))
        return rc;
    std::unique_ptr<BYTE[]> data(raw);
    if (IsPngStream(data.get(), size)) {
        // An image stored as a PNG stream carries its own transparency: kept as stored.
        KitScopedBitmap loaded;
        if (KitLoadMemory(data.get(), size, &loaded, 0, KIT_ORDER_BGR, KIT_LOAD_ALLOCATE, nullptr,
                nullptr, nullptr, nullptr)
            != KIT_SUCCESS)
            return E_FAIL;
        KitMoveBitmap(bitmap, &loaded);
        return S_OK;
    }
    IconLayout layout;
    if (!ReadLayout(data.get(), size, &layout))
        return E_FAIL;
    const BITMAPINFOHEADER& h = layout.header;
    const auto* palette = layout.colors
        ? reinterpret_cast<const RGBQUAD*>(data.get() + Dword(data.get()))
        : nullptr;
    // The palette is copied only when it lies wholly inside the data; otherwise the blank picture
    // gets a black table.
    if (!layout.bitsFit || layout.colourOffset > size) {
        // A malformed image: nothing of it is drawn.
        RGBQUAD table[256] = {};
        if (palette && layout.colourOffset <= size)
            std::memcpy(table, palette, 4 * size_t(layout.colors));
        KitScopedBitmap blank;
        if (!PrepareBitmap(&blank, h.biWidth, h.biHeight, h.biBitCount, background,
                layout.colors ? table : nullptr))
            return E_OUTOFMEMORY;
        KitMoveBitmap(bitmap, &blank);
        return S_OK;
    }

    // The colour image as a packed DIB of its own depth, the mask applied to it.
    const size_t paletteBytes = 4 * size_t(layout.colors);
    const size_t colourBytes = layout.colourStride * size_t(h.biHeight);
    std::unique_ptr<BYTE[]> dib(new (std::nothrow) BYTE[40 + paletteBytes + colourBytes]);
    if (!dib)
        return E_OUTOFMEMORY;
    BITMAPINFOHEADER header = h;
    // Any header bytes beyond the first 40 are left out, so the palette can follow directly at
    // offset 40.
    header.biSize = 40;
    std::memcpy(dib.get(), &header, 40);
    std::memcpy(dib.get() + 40, data.get() + Dword(data.get()), paletteBytes);
    std::memcpy(dib.get() + 40 + paletteBytes, data.get() + layout.colourOffset, colourBytes);
    // h refers to this same header; the palette offset in the file data has been used by now, and
    // ApplyMask needs the new size.
    layout.header.biSize = 40; // the packed copy's header
    const bool alpha = HasAlpha(data.get(), layout);
    if (!alpha)
        ApplyMask(dib.get(), data.get(), layout, background);
    KitScopedBitmap loaded;
    if (KitConvertFromDIB(&loaded, dib.get(), 40 + paletteBytes + colourBytes) != KIT_SUCCESS)
        return E_FAIL;
    if (h.biBitCount == 32) {
        loaded.HasAlpha = alpha;
        if (!alpha) // no alpha: the fourth bytes mean nothing, the picture is opaque
            for (LONG y = 0; y < loaded.Height; ++y)
                for (LONG x = 0; x < loaded.Width; ++x)
                    loaded.Data[size_t(y) * size_t(loaded.BytesPerLine) + 4 * size_t(x) + 3] = 255;
    }
    KitMoveBitmap(bitmap, &loaded);
    return S_OK;
}
