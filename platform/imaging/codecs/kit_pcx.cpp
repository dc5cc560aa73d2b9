// platform/imaging/codecs/kit_pcx.cpp
//
// PCX pictures and DCX collections of them (pages). Planes are run-length coded per
// scan line: a byte of 0xC0 or more repeats the next byte (its low six bits) times.
//
//   0 manufacturer 0x0A | 1 version | 2 encoding 1 | 3 bits per plane | 4 xmin ymin xmax ymax
//   (4 x 2) | 12 dpi x, y | 16 palette 16 x 3 | 65 planes | 66 bytes per plane line | ... 128
//   8-bit pictures end with 0x0C and 256 x 3 palette bytes. DCX: 0x3ADE68B1, page offsets.
#include "platform/imaging/codecs/kit_codec.h"

namespace glimmora::kit {
namespace {

// Equals 0x3ADE68B1. Read little-endian, so a collection starts with the bytes B1 68 DE 3A.
constexpr uint32_t kDcxMagic = 987654321;

// Filled by ParseHeader and relied on only when that returns KIT_SUCCESS, since a refused header
// leaves it partly set. lineBytes covers one plane of one row, so a whole row takes lineBytes
// times planes.
struct PcxHeader {
    int bits = 0, planes = 0;
    LONG width = 0, height = 0;
    size_t lineBytes = 0;
    LONG xdpi = 0, ydpi = 0;
};

// The PCX picture of page `page` inside data (DCX aware).
int PcxPage(const BYTE* d, size_t n, int page, const BYTE** pcx, size_t* size, int* pages)
{
    ByteReader r { d, n, true };
    if (r.Has(0, 4) && r.U32(0) == kDcxMagic) {
        std::vector<uint32_t> offsets;
        // The offset table ends at the first zero entry, at 1023 entries or where the data runs
        // out, whichever comes first.
        for (size_t i = 4; r.Has(i, 4) && offsets.size() < 1023; i += 4) {
            uint32_t o = r.U32(i);
            if (o == 0)
                break;
            offsets.push_back(o);
        }
        *pages = int(offsets.size());
        // An empty table means the file is no usable collection; otherwise the page number is just
        // out of range. The page count is already set in both cases.
        if (page < 1 || page > int(offsets.size()))
            return offsets.empty() ? KIT_ERROR_FILE_FORMAT : KIT_ERROR_PAGE_NOT_FOUND;
        size_t start = offsets[size_t(page - 1)];
        // No page lengths are read: a page ends where the next one starts, and the last at the end
        // of the data. With offsets 4100 and 9000, page 1 is 4900 bytes long. Offsets must
        // therefore rise from a page to the next, or that page is refused below.
        size_t end = size_t(page) < offsets.size() ? offsets[size_t(page)] : n;
        if (start >= n || end > n || end <= start)
            return KIT_ERROR_FILE_READ;
        *pcx = d + start;
        *size = end - start;
        return KIT_SUCCESS;
    }
    *pages = 1;
    if (page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    *pcx = d;
    *size = n;
    return KIT_SUCCESS;
}

int ParseHeader(const BYTE* d, size_t n, PcxHeader* h)
{
    ByteReader r { d, n, true };
    if (!r.Has(0, 128))
        return KIT_ERROR_FILE_READ;
    // These checks decide whether the bytes are PCX at all. PcxSniff tells their
    // KIT_ERROR_FILE_FORMAT from the other errors, so the choice of code matters here.
    if (d[0] != 0x0A || d[2] != 1 || d[1] > 5)
        return KIT_ERROR_FILE_FORMAT;
    h->bits = d[3];
    h->planes = d[65];
    int xmin = r.U16(4), ymin = r.U16(6), xmax = r.U16(8), ymax = r.U16(10);
    if (xmax < xmin || ymax < ymin)
        return KIT_ERROR_INV_RANGE;
    // The corners are inclusive: xmin 0 and xmax 639 make 640 columns. Working in int keeps 0 to
    // 65535 from wrapping to a width of 0.
    h->width = xmax - xmin + 1;
    h->height = ymax - ymin + 1;
    h->xdpi = r.U16(12);
    h->ydpi = r.U16(14);
    // Some writers (netpbm's, old paint programs) store the picture's or the screen's size
    // there, not a resolution: the picture's own size says nothing of its pixels' shape.
    if (h->xdpi == h->width && h->ydpi == h->height)
        h->xdpi = h->ydpi = 0;
    h->lineBytes = r.U16(66);
    // Planar 1-bit (one plane: black and white; two, three or four: 4, 8 or 16 colours of the
    // header's palette, as EGA cards and netpbm's -planes write them), packed 2- and 4-bit (CGA
    // and what netpbm and ImageMagick write), 8-bit indexed and 24/32-bit planar colour.
    bool known = (h->bits == 1 && h->planes >= 1 && h->planes <= 4)
        || ((h->bits == 2 || h->bits == 4) && h->planes == 1)
        || (h->bits == 8 && (h->planes == 1 || h->planes == 3 || h->planes == 4));
    if (!known)
        return KIT_ERROR_IMAGE_TYPE;
    // PcxLoad indexes each plane by pixel without further checks and depends on this bound. A
    // 1-bit row of 10 pixels needs (10 + 7) / 8 = 2 bytes; a larger value is padding and is
    // accepted.
    if (h->lineBytes < (size_t(h->width) * size_t(h->bits) + 7) / 8)
        return KIT_ERROR_FILE_FORMAT;
    return KIT_SUCCESS;
}

// The PCX picture of a page, as PcxPage finds it, and its header.
int PcxPageHeader(
    const BYTE* d, size_t n, int page, const BYTE** pcx, size_t* size, int* pages, PcxHeader* h)
{
    const int rc = PcxPage(d, n, page, pcx, size, pages);
    return rc != KIT_SUCCESS ? rc : ParseHeader(*pcx, *size, h);
}

// Two or three 1-bit planes and packed 2-bit pixels are widened to 4 bits, so PcxLoad has to
// repack those rows rather than copy them.
int OutBits(const PcxHeader& h)
{
    if (h.bits == 1)
        return h.planes == 1 ? 1 : 4;
    if (h.bits == 2 || h.bits == 4)
        return 4;
    return h.planes == 1 ? 8 : h.planes == 3 ? 24 : 32;
}

// A header that is PCX but has an unsupported depth or reversed corners is still claimed, so that
// reading it reports the precise error instead of an unknown format.
bool PcxSniff(const BYTE* d, size_t n)
{
    if (n >= 8 && ByteReader { d, n, true }.U32(0) == kDcxMagic)
        return true;
    PcxHeader h;
    return n >= 128 && ParseHeader(d, n, &h) != KIT_ERROR_FILE_FORMAT && d[0] == 0x0A;
}

// Reads the header alone, so damaged or truncated pixel data goes unnoticed until PcxLoad decodes
// it.
int PcxInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    const BYTE* p;
    size_t size;
    int pages;
    PcxHeader h;
    const int rc = PcxPageHeader(d, n, page, &p, &size, &pages, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    info->Format = KIT_FMT_PCX;
    info->Width = h.width;
    info->Height = h.height;
    info->BitsPerPixel = OutBits(h);
    info->Order = KIT_ORDER_BGR;
    info->XResolution = h.xdpi;
    info->YResolution = h.ydpi;
    info->TotalPages = pages;
    info->PageNumber = page;
    SetCompression(info, "RLE");
    return KIT_SUCCESS;
}

int PcxLoad(LoadRequest& req, KitBitmap* bitmap)
{
    const BYTE* p;
    size_t size;
    int pages;
    PcxHeader h;
    int rc = PcxPageHeader(req.data, req.size, req.page, &p, &size, &pages, &h);
    if (rc != KIT_SUCCESS)
        return rc;
    KitBitmap b;
    rc = KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, h.width, h.height, OutBits(h), KIT_ORDER_BGR,
        nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    b.XResolution = h.xdpi;
    b.YResolution = h.ydpi;
    if (b.BitsPerPixel == 1) {
        b.Palette[0] = RGBQUAD { 0, 0, 0, 0 };
        b.Palette[1] = RGBQUAD { 255, 255, 255, 0 };
    } else if (b.BitsPerPixel == 4) {
        // The file stores red, green, blue, while RGBQUAD is laid out blue, green, red, hence the
        // reversed indices. ParseHeader has made sure the 128 header bytes are there.
        for (int i = 0; i < 16; ++i)
            b.Palette[i] = RGBQUAD { p[16 + 3 * i + 2], p[16 + 3 * i + 1], p[16 + 3 * i], 0 };
    } else if (b.BitsPerPixel == 8) {
        // The trailer is one marker byte and 768 colour bytes, 769 in all, counted back from the
        // end of this page rather than of the collection. The size test keeps it from overlapping
        // the header. Without the marker, the palette stays as KitCreateBitmap left it.
        if (size >= 128 + 769 && p[size - 769] == 0x0C) {
            const BYTE* pal = p + size - 768;
            for (int i = 0; i < 256; ++i)
                b.Palette[i] = RGBQUAD { pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0 };
        }
    }
    // All planes of a row are decoded into one buffer, one after another, so a run that crosses
    // from one plane to the next still decodes.
    const size_t line = h.lineBytes * size_t(h.planes);
    std::vector<BYTE> scan(line);
    std::vector<BYTE> idx(static_cast<size_t>(h.width));
    size_t i = 128;
    for (LONG y = 0; y < h.height; ++y) {
        size_t k = 0;
        while (k < line) {
            if (i >= size) {
                KitFreeBitmap(&b);
                return KIT_ERROR_FILE_READ;
            }
            BYTE c = p[i++];
            size_t count = 1;
            if ((c & 0xC0) == 0xC0) {
                // The low six bits are the count: C5 07 gives five bytes of 07. A count of zero
                // writes nothing, but its two bytes are consumed, so the loop still moves on.
                count = c & 0x3F;
                if (i >= size) {
                    KitFreeBitmap(&b);
                    return KIT_ERROR_FILE_READ;
                }
                c = p[i++];
            }
            // The second condition keeps a run inside the row buffer; whatever is left of it at
            // the end of the row is dropped.
            for (; count && k < line; --count)
                scan[k++] = c;
        }
        BYTE* d = RowPtr(&b, y);
        if (b.BitsPerPixel == 1 || b.BitsPerPixel == 8 || (h.bits == 4 && h.planes == 1)) {
            // These layouts need no repacking. File rows and bitmap rows may be padded
            // differently, so the shorter length is copied.
            std::memcpy(d, scan.data(), std::min(size_t(b.BytesPerLine), h.lineBytes));
        } else if (h.bits == 2) {
            // Four pixels share a byte, the leftmost in the top bits: pixel 5 is in byte 1,
            // shifted right by 4.
            for (LONG x = 0; x < h.width; ++x)
                idx[size_t(x)] = BYTE((scan[size_t(x >> 2)] >> (6 - 2 * (x & 3))) & 3);
            PackIndices(idx.data(), d, h.width, 4);
        } else if (b.BitsPerPixel == 4) {
            // Plane n gives bit n of the palette index.
            for (LONG x = 0; x < h.width; ++x) {
                // Pixel 10 is bit 5 of byte 1 in each plane; set in planes 0 and 2 only, it gives
                // index 5.
                BYTE v = 0;
                for (int pl = 0; pl < h.planes; ++pl)
                    v |= BYTE(
                        ((scan[size_t(pl) * h.lineBytes + size_t(x >> 3)] >> (7 - (x & 7))) & 1)
                        << pl);
                idx[size_t(x)] = v;
            }
            PackIndices(idx.data(), d, h.width, 4);
        } else {
            // Planes come as red, green, blue and, with four of them, alpha; the bitmap
            // interleaves them as B, G, R, A. The alpha plane lies one lineBytes past blue.
            const int n = b.BitsPerPixel / 8;
            const BYTE* r = scan.data();
            const BYTE* g = r + h.lineBytes;
            const BYTE* bl = g + h.lineBytes;
            for (LONG x = 0; x < h.width; ++x) {
                d[n * x] = bl[x];
                d[n * x + 1] = g[x];
                d[n * x + 2] = r[x];
                if (n == 4)
                    d[4 * x + 3] = bl[h.lineBytes + size_t(x)];
            }
            b.HasAlpha = n == 4;
        }
        // Rows are reported in blocks of 64, with a shorter last one: at height 100, row 63
        // reports 0 to 63 and row 99 reports the 36 rows from 64. Any result but KIT_SUCCESS ends
        // the load.
        if (((y + 1) & 63) == 0 || y + 1 == h.height) {
            LONG first = y & ~63;
            rc = ReportRows(req, &b, first, y + 1 - first);
            if (rc != KIT_SUCCESS) {
                KitFreeBitmap(&b);
                return rc;
            }
        }
    }
    // This method hands over the bitmap only once every row is decoded; the earlier exits in the
    // row loop free it instead.
    KitMoveBitmap(bitmap, &b);
    return KIT_SUCCESS;
}

void EncodeLine(const BYTE* s, size_t n, std::vector<BYTE>* out)
{
    size_t i = 0;
    while (i < n) {
        BYTE v = s[i];
        size_t run = 1;
        // A count has six bits, so a run stops at 63: 70 equal bytes v become FF v C7 v.
        while (i + run < n && run < 63 && s[i + run] == v)
            ++run;
        // A lone byte of 0xC0 or more would be read as a count, so it gets a count of one: C8 is
        // written as C1 C8.
        if (run > 1 || (v & 0xC0) == 0xC0)
            out->push_back(BYTE(0xC0 | run));
        out->push_back(v);
        i += run;
    }
}

// Writes 4-bit bitmaps as four 1-bit planes and 24-bit ones as three 8-bit planes. Depths outside
// the switch, 32-bit among them, are refused before the output is touched.
int PcxSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    int bits = 1, planes = 1;
    switch (b->BitsPerPixel) {
    case 1:
        break;
    case 4:
        planes = 4;
        break;
    case 8:
        bits = 8;
        break;
    case 24:
        bits = 8;
        planes = 3;
        break;
    default:
        return KIT_ERROR_BITS_PER_PIXEL;
    }
    size_t lineBytes = (size_t(b->Width) * size_t(bits) + 7) / 8;
    // Rounds the plane line up to an even length: 17 pixels at 1 bit need 3 bytes and get 4.
    lineBytes += lineBytes & 1;
    // Drops what the vector held and leaves xmin and ymin zero, so the maximum corners below are
    // size minus one.
    out->assign(128, 0);
    // Valid only until the vector grows, so the header has to be complete before EncodeLine
    // appends the first row.
    BYTE* h = out->data();
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = BYTE(bits);
    h[8] = BYTE(b->Width - 1);
    h[9] = BYTE((b->Width - 1) >> 8);
    h[10] = BYTE(b->Height - 1);
    h[11] = BYTE((b->Height - 1) >> 8);
    h[12] = BYTE(b->XResolution);
    h[13] = BYTE(b->XResolution >> 8);
    h[14] = BYTE(b->YResolution);
    h[15] = BYTE(b->YResolution >> 8);
    if (b->BitsPerPixel <= 4)
        for (int i = 0; i < (1 << b->BitsPerPixel); ++i) {
            h[16 + 3 * i] = b->Palette[i].rgbRed;
            h[16 + 3 * i + 1] = b->Palette[i].rgbGreen;
            h[16 + 3 * i + 2] = b->Palette[i].rgbBlue;
        }
    h[65] = BYTE(planes);
    h[66] = BYTE(lineBytes);
    h[67] = BYTE(lineBytes >> 8);
    h[68] = 1;
    std::vector<BYTE> scan(lineBytes * size_t(planes));
    std::vector<BYTE> idx(static_cast<size_t>(b->Width));
    std::vector<BYTE> bgra(size_t(b->Width) * 4);
    for (LONG y = 0; y < b->Height; ++y) {
        // The 4-bit branch only sets bits, so those of the previous row must go first; this also
        // zeroes the padding.
        std::fill(scan.begin(), scan.end(), 0);
        const BYTE* s = RowPtr(b, y);
        if (b->BitsPerPixel == 1 || b->BitsPerPixel == 8) {
            std::memcpy(scan.data(), s, std::min(lineBytes, size_t(b->BytesPerLine)));
        } else if (b->BitsPerPixel == 4) {
            // Reverses the plane split in PcxLoad: index 5 at x = 0 sets 0x80 in planes 0 and 2.
            UnpackIndices(s, idx.data(), b->Width, 4);
            for (LONG x = 0; x < b->Width; ++x)
                for (int pl = 0; pl < 4; ++pl)
                    if (idx[size_t(x)] & (1 << pl))
                        scan[size_t(pl) * lineBytes + size_t(x >> 3)] |= BYTE(0x80 >> (x & 7));
        } else {
            // RowToBgra gives four bytes a pixel, from which red, green and blue go to planes 0, 1
            // and 2.
            RowToBgra(b, s, bgra.data());
            for (LONG x = 0; x < b->Width; ++x) {
                scan[size_t(x)] = bgra[4 * size_t(x) + 2];
                scan[lineBytes + size_t(x)] = bgra[4 * size_t(x) + 1];
                scan[2 * lineBytes + size_t(x)] = bgra[4 * size_t(x)];
            }
        }
        // Runs never cross planes, so each plane is coded apart.
        for (int pl = 0; pl < planes; ++pl)
            EncodeLine(scan.data() + size_t(pl) * lineBytes, lineBytes, out);
    }
    if (b->BitsPerPixel == 8) {
        // Has to follow the last row directly and end the output, because PcxLoad finds the
        // palette by counting back from the end.
        out->push_back(0x0C);
        for (int i = 0; i < 256; ++i) {
            out->push_back(b->Palette[i].rgbRed);
            out->push_back(b->Palette[i].rgbGreen);
            out->push_back(b->Palette[i].rgbBlue);
        }
    }
    (void)req;
    return KIT_SUCCESS;
}

} // namespace

// No entry takes a LoadRequest to describe a picture, as the other two codecs have: the size comes
// from the header and no load option changes it.
const Codec kPcxCodec = { "PCX", PcxSniff, PcxInfo, PcxLoad, PcxSave, nullptr };

} // namespace glimmora::kit
