// platform/imaging/codecs/kit_psd.cpp
//
// Photoshop files (PSD, and PSB's wider lengths): the composite picture the file keeps after
// its layers, read here for grey, indexed and RGB pictures of 8 or 16 bits, plain or
// PackBits coded; when the file says it keeps no composite, its first layer alone. The
// layers are never decoded for a composite (a 24-megapixel file's layers cost several times
// its picture). Other files (CMYK, Lab, duotone, bitmap, multichannel, 32-bit samples, extra
// channels, deflated layers) go to ImageMagick's reader (kit_magick.cpp), which also takes
// the ones whose pictures it can give when these cannot.
//
//   0 "8BPS" | 4 version 1 (PSD) or 2 (PSB) | 12 channels:2 | 14 rows:4 | 18 columns:4
//   22 depth:2 | 24 mode:2 | 26 colour mode data (length:4; indexed: 256 reds, greens, blues)
//   image resources (length:4; blocks "8BIM" id:2 name (Pascal, padded even) size:4 data,
//   padded even; 0x03ED resolution, 0x0421 version info: byte 4 says a real composite is kept)
//   layer and mask information (length:4, PSB 8) | composite: compression:2, then each channel
//   whole; PackBits: the byte counts of every row of every channel (2 bytes, PSB 4) first.
//   All numbers big-endian.
#include "platform/imaging/codecs/kit_codec.h"

#include <algorithm>

namespace glimmora::kit {
// Its own namespace: the kit's readers are compiled together, and their file-local names meet.
namespace psd {
namespace {

enum PsdMode { kGreyMode = 1, kIndexedMode = 2, kRgbMode = 3 };
enum PsdCompression { kRaw = 0, kPackBits = 1 };

struct Section {
    size_t at = 0; // first byte after the length field
    size_t size = 0;
};

struct PsdFile {
    int version = 1;
    int channels = 0;
    LONG width = 0, height = 0;
    int depth = 0, mode = 0;
    Section palette, resources, layers;
    size_t composite = 0; // the composite's compression word
    bool realComposite = true; // the version info does not deny it
    LONG xdpi = 0, ydpi = 0;
};

// One channel of one picture to decode: rows of width samples.
struct ChannelData {
    int id = 0; // 0.. colour channels, -1 transparency, -2 and below masks
    const BYTE* data = nullptr; // after the compression word
    size_t size = 0;
    int compression = kRaw;
};

// The first layer: its place on the canvas and its channels.
struct PsdLayer {
    LONG left = 0, top = 0, width = 0, height = 0;
    std::vector<ChannelData> channels;
};

ByteReader BigEndian(const BYTE* d, size_t n)
{
    return ByteReader { d, n, false };
}

uint64_t Length(const ByteReader& r, size_t at, bool wide)
{
    return wide ? uint64_t(r.U32(at)) << 32 | r.U32(at + 4) : r.U32(at);
}

// The section whose length field is at *at; *at moves past it.
bool NextSection(const ByteReader& r, size_t* at, bool wide, Section* section)
{
    const size_t field = wide ? 8 : 4;
    if (!r.Has(*at, field))
        return false;
    const uint64_t length = Length(r, *at, wide);
    section->at = *at + field;
    if (length > r.size - section->at)
        return false;
    section->size = size_t(length);
    *at = section->at + section->size;
    return true;
}

bool PsdSniff(const BYTE* d, size_t n)
{
    return n >= 26 && std::memcmp(d, "8BPS", 4) == 0 && d[4] == 0 && (d[5] == 1 || d[5] == 2);
}

void ReadResources(const ByteReader& r, PsdFile* f)
{
    size_t at = f->resources.at;
    const size_t end = at + f->resources.size;
    while (end - at >= 12 && std::memcmp(r.data + at, "8BIM", 4) == 0) {
        const uint16_t id = r.U16(at + 4);
        const size_t name = (size_t(r.U8(at + 6)) + 2) & ~size_t(1);
        const size_t sizeAt = at + 6 + name;
        if (sizeAt > end || end - sizeAt < 4)
            break;
        const size_t size = r.U32(sizeAt);
        const size_t data = sizeAt + 4;
        if (size > end - data)
            break;
        if (id == 0x0421 && size >= 5)
            f->realComposite = r.U8(data + 4) != 0;
        if (id == 0x03ED && size >= 16) {
            // Fixed 16.16 pixels per inch, whatever unit the writer shows them in.
            f->xdpi = LONG((r.U32(data) + 0x8000u) >> 16);
            f->ydpi = LONG((r.U32(data + 8) + 0x8000u) >> 16);
        }
        at = data + ((size + 1) & ~size_t(1));
        if (at > end)
            break;
    }
}

// The file's structure; *cut (when asked) tells that the bytes end inside the layers, as the
// front of a file read for its information does.
int ParsePsd(const BYTE* d, size_t n, PsdFile* f, bool* cut = nullptr)
{
    const ByteReader r = BigEndian(d, n);
    if (!PsdSniff(d, n))
        return KIT_ERROR_FILE_FORMAT;
    f->version = r.U16(4);
    f->channels = r.U16(12);
    f->height = LONG(std::min<uint32_t>(r.U32(14), uint32_t(kMaxSide) + 1));
    f->width = LONG(std::min<uint32_t>(r.U32(18), uint32_t(kMaxSide) + 1));
    f->depth = r.U16(22);
    f->mode = r.U16(24);
    if (f->channels < 1 || f->channels > 56)
        return KIT_ERROR_FILE_FORMAT;
    if (f->width < 1 || f->height < 1 || f->width > kMaxSide || f->height > kMaxSide)
        return KIT_ERROR_INV_RANGE;
    size_t at = 26;
    const bool wide = f->version == 2;
    if (!NextSection(r, &at, false, &f->palette) || !NextSection(r, &at, false, &f->resources))
        return KIT_ERROR_FILE_READ;
    ReadResources(r, f);
    if (!NextSection(r, &at, wide, &f->layers)) {
        if (cut)
            *cut = r.Has(at, wide ? 8 : 4);
        return KIT_ERROR_FILE_READ;
    }
    f->composite = at;
    return KIT_SUCCESS;
}

// Colour channels a picture of the mode has.
int BaseChannels(int mode)
{
    return mode == kRgbMode ? 3 : 1;
}

// The modes and depths read here; the rest is ImageMagick's.
bool OwnPicture(const PsdFile& f)
{
    switch (f.mode) {
    case kGreyMode:
    case kRgbMode:
        return f.depth == 8 || f.depth == 16;
    case kIndexedMode:
        return f.depth == 8 && f.palette.size >= 768;
    default:
        return false;
    }
}

bool HasComposite(const PsdFile& f, size_t n)
{
    return f.realComposite && n - f.composite >= 2;
}

int OutBits(const PsdFile& f, bool alpha)
{
    if (f.mode != kRgbMode)
        return 8;
    return alpha ? 32 : 24;
}

// --- Channels ----------------------------------------------------------------------------------

// One row of a channel decoded into row (rowBytes bytes): PackBits runs, within the row's
// own byte count.
bool UnpackBitsRow(const BYTE* s, size_t n, BYTE* row, size_t rowBytes)
{
    size_t i = 0, k = 0;
    while (k < rowBytes) {
        if (i >= n)
            return false;
        const int c = int8_t(s[i++]);
        if (c >= 0) {
            const size_t count = size_t(c) + 1;
            if (count > n - i || count > rowBytes - k)
                return false;
            std::memcpy(row + k, s + i, count);
            i += count;
            k += count;
        } else if (c != -128) {
            const size_t count = size_t(1 - c);
            if (i >= n || count > rowBytes - k)
                return false;
            std::memset(row + k, s[i++], count);
            k += count;
        }
    }
    return true;
}

// Where a decoded channel's samples go: byte `offset` of each pixel of `pixelBytes` in the
// bitmap, from canvas column `left` and row `top` on, clipped to the bitmap.
struct Placement {
    KitBitmap* bitmap;
    size_t offset, pixelBytes;
    LONG left, top;
    int depth; // 8 or 16 bits a sample
};

// Sixteen-bit samples to eight as ImageMagick rounds them, so both readers agree.
inline BYTE Narrow(unsigned v)
{
    return BYTE(((v + 128) - ((v + 128) >> 8)) >> 8);
}

void PlaceRow(const Placement& p, LONG y, const BYTE* row, LONG width)
{
    const LONG canvasY = p.top + y;
    if (canvasY < 0 || canvasY >= p.bitmap->Height)
        return;
    const LONG from = std::max<LONG>(0, -p.left);
    const LONG to = std::min<LONG>(width, p.bitmap->Width - p.left);
    BYTE* dst = RowPtr(p.bitmap, canvasY) + p.offset;
    if (p.depth == 8) {
        for (LONG x = from; x < to; ++x)
            dst[size_t(p.left + x) * p.pixelBytes] = row[x];
    } else {
        for (LONG x = from; x < to; ++x)
            dst[size_t(p.left + x) * p.pixelBytes]
                = Narrow(unsigned(row[2 * x]) << 8 | row[2 * x + 1]);
    }
}

// Decodes `rows` rows of a channel and places them. PackBits rows take their byte counts
// from counts (2 bytes each, PSB 4), the data starting at data.
int DecodeChannel(const ByteReader& counts, bool wide, const BYTE* data, size_t size,
    int compression, LONG width, LONG rows, const Placement& p)
{
    const size_t rowBytes = size_t(width) * size_t(p.depth / 8);
    std::vector<BYTE> row(rowBytes);
    size_t at = 0;
    for (LONG y = 0; y < rows; ++y) {
        if (compression == kRaw) {
            if (rowBytes > size - at)
                return KIT_ERROR_FILE_READ;
            PlaceRow(p, y, data + at, width);
            at += rowBytes;
            continue;
        }
        const size_t field = wide ? 4 : 2;
        const size_t count = wide ? counts.U32(size_t(y) * field) : counts.U16(size_t(y) * field);
        if (!counts.Has(size_t(y) * field, field) || count > size - at
            || !UnpackBitsRow(data + at, count, row.data(), rowBytes))
            return KIT_ERROR_FILE_READ;
        PlaceRow(p, y, row.data(), width);
        at += count;
    }
    return KIT_SUCCESS;
}

// Where channel `id`'s samples go in a bitmap of `bits`, or false for channels not shown.
bool ChannelPlace(int id, int bits, size_t* offset, size_t* pixelBytes)
{
    *pixelBytes = size_t(bits / 8);
    if (bits == 8 && id == 0) {
        *offset = 0;
        return true;
    }
    if (bits >= 24 && id >= 0 && id <= 2) {
        *offset = size_t(2 - id); // R, G, B to B, G, R
        return true;
    }
    if (bits == 32 && id == -1) {
        *offset = 3;
        return true;
    }
    return false;
}

// --- Pictures ---------------------------------------------------------------------------------

// A bitmap of the file's size and kind: the indexed palette or a grey ramp, resolution, and
// white paper under a layer that may not cover it.
int CreatePicture(const PsdFile& f, const BYTE* d, int bits, KitBitmap* b)
{
    int rc = KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, f.width, f.height, bits, KIT_ORDER_BGR,
        nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    b->XResolution = f.xdpi;
    b->YResolution = f.ydpi;
    if (f.mode == kIndexedMode) {
        const BYTE* pal = d + f.palette.at;
        for (int i = 0; i < 256; ++i)
            b->Palette[i] = RGBQUAD { pal[512 + i], pal[256 + i], pal[i], 0 };
    } else if (bits == 8) {
        FillGreyPalette(b->Palette, 256);
    }
    if (bits == 32) {
        b->HasAlpha = TRUE;
        for (LONG y = 0; y < b->Height; ++y) {
            BYTE* row = RowPtr(b, y);
            for (LONG x = 0; x < b->Width; ++x) {
                row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 255;
                row[4 * x + 3] = 0;
            }
        }
    } else if (bits == 24) {
        std::memset(b->Data, 0xFF, b->Size);
    }
    return KIT_SUCCESS;
}

// The composite: one compression word, then the channels in order.
bool OwnComposite(const PsdFile& f, const BYTE* d, size_t n)
{
    const int compression = BigEndian(d, n).U16(f.composite);
    return f.channels == BaseChannels(f.mode) && (compression == kRaw || compression == kPackBits);
}

int LoadComposite(const PsdFile& f, const BYTE* d, size_t n, KitBitmap* b)
{
    const ByteReader r = BigEndian(d, n);
    const int compression = r.U16(f.composite);
    const bool wide = f.version == 2;
    int rc = CreatePicture(f, d, OutBits(f, false), b);
    if (rc != KIT_SUCCESS)
        return rc;
    size_t at = f.composite + 2;
    ByteReader counts { nullptr, 0, false };
    if (compression == kPackBits) {
        const size_t table = size_t(f.height) * size_t(f.channels) * (wide ? 4 : 2);
        if (!r.Has(at, table))
            return KIT_ERROR_FILE_READ;
        counts = ByteReader { d + at, table, false };
        at += table;
    }
    const size_t rowTable = size_t(f.height) * (wide ? 4 : 2);
    for (int c = 0; c < f.channels && rc == KIT_SUCCESS; ++c) {
        Placement p { b, 0, 1, 0, 0, f.depth };
        ChannelPlace(c, b->BitsPerPixel, &p.offset, &p.pixelBytes);
        const ByteReader rowCounts { counts.data ? counts.data + size_t(c) * rowTable : nullptr,
            counts.data ? rowTable : 0, false };
        // The channel's length: all that is left for raw data, the sum of its row counts for
        // PackBits.
        size_t length = n - at;
        if (compression == kPackBits) {
            length = 0;
            for (LONG y = 0; y < f.height; ++y)
                length += wide ? rowCounts.U32(size_t(y) * 4) : rowCounts.U16(size_t(y) * 2);
            if (length > n - at)
                return KIT_ERROR_FILE_READ;
        } else {
            length = std::min(length, size_t(f.width) * size_t(f.depth / 8) * size_t(f.height));
        }
        rc = DecodeChannel(rowCounts, wide, d + at, length, compression, f.width, f.height, p);
        at += length;
    }
    return rc;
}

// The first layer's record and where its channels' data are. The records of all layers come
// first, then the channel data of each layer in turn.
int FindFirstLayer(const PsdFile& f, const BYTE* d, PsdLayer* layer)
{
    const ByteReader r = BigEndian(d, f.layers.at + f.layers.size);
    const bool wide = f.version == 2;
    size_t at = f.layers.at;
    Section info;
    if (!NextSection(r, &at, wide, &info) || info.size < 2)
        return KIT_ERROR_FILE_READ;
    const ByteReader li = BigEndian(d, info.at + info.size);
    const int count = std::abs(int(int16_t(li.U16(info.at))));
    if (count == 0)
        return KIT_ERROR_FILE_READ;
    size_t rec = info.at + 2;
    std::vector<std::pair<int, uint64_t>> first; // channel id and data length
    for (int i = 0; i < count; ++i) {
        if (!li.Has(rec, 18))
            return KIT_ERROR_FILE_READ;
        const int channels = li.U16(rec + 16);
        if (i == 0) {
            const int32_t top = int32_t(li.U32(rec)), left = int32_t(li.U32(rec + 4));
            const int32_t bottom = int32_t(li.U32(rec + 8)), right = int32_t(li.U32(rec + 12));
            const int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
            if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
                return KIT_ERROR_INV_RANGE;
            layer->left = left, layer->top = top;
            layer->width = LONG(width), layer->height = LONG(height);
        }
        rec += 18;
        const size_t entry = wide ? 10 : 6;
        for (int c = 0; c < channels; ++c, rec += entry) {
            if (!li.Has(rec, entry))
                return KIT_ERROR_FILE_READ;
            if (i == 0)
                first.push_back({ int(int16_t(li.U16(rec))), Length(li, rec + 2, wide) });
        }
        // Blend mode signature and key, opacity, clipping, flags, filler; extra data.
        if (!li.Has(rec, 16))
            return KIT_ERROR_FILE_READ;
        const size_t extra = li.U32(rec + 12);
        rec += 16;
        if (extra > li.size - rec)
            return KIT_ERROR_FILE_READ;
        rec += extra;
    }
    size_t data = rec;
    for (const auto& [id, length] : first) {
        if (length < 2 || length > li.size - data)
            return KIT_ERROR_FILE_READ;
        layer->channels.push_back({ id, d + data + 2, size_t(length) - 2, int(li.U16(data)) });
        data += size_t(length);
    }
    return KIT_SUCCESS;
}

bool OwnLayer(const PsdFile& f, const PsdLayer& layer)
{
    int colours = 0;
    for (const ChannelData& c : layer.channels) {
        if (c.id < -1 || c.id >= BaseChannels(f.mode))
            continue;
        if (c.compression != kRaw && c.compression != kPackBits)
            return false;
        if (c.id >= 0)
            ++colours;
    }
    return colours == BaseChannels(f.mode);
}

bool LayerHasAlpha(const PsdLayer& layer)
{
    return std::any_of(layer.channels.begin(), layer.channels.end(),
        [](const ChannelData& c) { return c.id == -1; });
}

// The first layer at its place on a canvas of the file's size: white paper where it does not
// reach, transparent there when the layer has transparency.
int LoadFirstLayer(const PsdFile& f, const BYTE* d, const PsdLayer& layer, KitBitmap* b)
{
    const bool alpha = LayerHasAlpha(layer) && f.mode == kRgbMode;
    int rc = CreatePicture(f, d, OutBits(f, alpha), b);
    const bool wide = f.version == 2;
    for (const ChannelData& c : layer.channels) {
        if (rc != KIT_SUCCESS)
            break;
        Placement p { b, 0, 1, layer.left, layer.top, f.depth };
        if (!ChannelPlace(c.id, b->BitsPerPixel, &p.offset, &p.pixelBytes))
            continue;
        ByteReader counts { nullptr, 0, false };
        const BYTE* data = c.data;
        size_t size = c.size;
        if (c.compression == kPackBits) {
            const size_t table = size_t(layer.height) * (wide ? 4 : 2);
            if (table > size)
                return KIT_ERROR_FILE_READ;
            counts = ByteReader { data, table, false };
            data += table;
            size -= table;
        }
        rc = DecodeChannel(counts, wide, data, size, c.compression, layer.width, layer.height, p);
    }
    return rc;
}

// What this reader gives for the bytes: the composite, the first layer, or nothing (the file
// is ImageMagick's).
enum class Source { Composite, FirstLayer, Magick };

Source SourceOf(const PsdFile& f, const BYTE* d, size_t n, PsdLayer* layer)
{
    if (!OwnPicture(f))
        return Source::Magick;
    if (HasComposite(f, n))
        return OwnComposite(f, d, n) ? Source::Composite : Source::Magick;
    if (FindFirstLayer(f, d, layer) == KIT_SUCCESS && OwnLayer(f, *layer))
        return Source::FirstLayer;
    return Source::Magick;
}

int Describe(const PsdFile& f, const PsdLayer& layer, Source source, KitFileInfo* info)
{
    info->Format = KIT_FMT_PSD;
    info->Width = f.width;
    info->Height = f.height;
    info->BitsPerPixel
        = OutBits(f, source == Source::FirstLayer && f.mode == kRgbMode && LayerHasAlpha(layer));
    info->Order = KIT_ORDER_BGR;
    info->XResolution = f.xdpi;
    info->YResolution = f.ydpi;
    info->TotalPages = 1; // the composite (or the first layer), never the layers
    info->PageNumber = 1;
    if (f.mode == kGreyMode)
        info->Flags |= KIT_FILEINFO_GRAYSCALE;
    if (info->BitsPerPixel == 32)
        info->Flags |= KIT_FILEINFO_TRANSPARENCY;
    SetCompression(info, "RLE");
    return KIT_SUCCESS;
}

int PsdDescribe(LoadRequest& req, KitFileInfo* info)
{
    PsdFile f;
    bool cut = false;
    const int rc = ParsePsd(req.data, req.size, &f, &cut);
    // The kit asks with the front of a file first: the header and the resources tell all the
    // information says of a composite read here, and the layers (most of a layered file) need
    // not be read for it.
    if (cut && OwnPicture(f) && f.realComposite && f.channels == BaseChannels(f.mode))
        return req.page != 1 ? KIT_ERROR_PAGE_NOT_FOUND
                             : Describe(f, PsdLayer {}, Source::Composite, info);
    if (rc != KIT_SUCCESS)
        return rc == KIT_ERROR_FILE_FORMAT ? kMagickCodec.describe(req, info) : rc;
    PsdLayer layer;
    const Source source = SourceOf(f, req.data, req.size, &layer);
    if (source == Source::Magick)
        return kMagickCodec.describe(req, info);
    if (req.page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    return Describe(f, layer, source, info);
}

int PsdInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    LoadRequest req;
    req.data = d;
    req.size = n;
    req.page = page;
    return PsdDescribe(req, info);
}

int PsdLoad(LoadRequest& req, KitBitmap* bitmap)
{
    PsdFile f;
    int rc = ParsePsd(req.data, req.size, &f);
    if (rc != KIT_SUCCESS)
        return rc == KIT_ERROR_FILE_FORMAT ? kMagickCodec.load(req, bitmap) : rc;
    PsdLayer layer;
    const Source source = SourceOf(f, req.data, req.size, &layer);
    if (source == Source::Magick)
        return kMagickCodec.load(req, bitmap);
    if (req.page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    KitBitmap b;
    std::memset(&b, 0, sizeof(b));
    rc = source == Source::Composite ? LoadComposite(f, req.data, req.size, &b)
                                     : LoadFirstLayer(f, req.data, layer, &b);
    return FinishWholeLoad(req, &b, rc, bitmap);
}

} // namespace
} // namespace psd

const Codec kPsdCodec
    = { "PSD", psd::PsdSniff, psd::PsdInfo, psd::PsdLoad, nullptr, nullptr, psd::PsdDescribe };

} // namespace glimmora::kit
