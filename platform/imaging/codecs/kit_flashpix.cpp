// platform/imaging/codecs/kit_flashpix.cpp
//
// FlashPix: a compound file (read by platform/ole) holding one picture at several
// resolutions, each in 64 x 64 tiles, uncompressed, of one colour, or JPEG. The largest
// resolution is loaded unless KitLoadOptions::FpxResolution names another (thumbnails take
// the stored one nearest their size). No library here reads FlashPix; the layout is public.
//
//   "Data Object Store 000001"        storage of the picture
//     "\005Image Contents"            property set: 0x01000000 resolution count,
//                                     0x02nn0000 / 0x02nn0001 width / height of resolution nn,
//                                     0x02nn0002 its colours (blob: -, channel count, one
//                                     colour space << 16 per channel: 1 grey, 2 PhotoYCC,
//                                     3 RGB), 0x03nn0001 JPEG tables nn (blob)
//     "Resolution 00nn"               storage of resolution nn
//       "Subimage 0000 Header"        28-byte stream header, then: header length, width,
//                                     height, tile count, tile width, tile height, channels,
//                                     tile table offset (+28), table entry length; entries of
//                                     tile offset (+28 in the data), size, compression (0 none,
//                                     1 one colour held in the subtype, 2 JPEG), subtype (JPEG:
//                                     interleave, subsampling, colour conversion, tables nn)
//       "Subimage 0000 Data"          the tiles
#include "platform/imaging/codecs/kit_codec.h"

#include "platform/ole/com_ptr.h"
#include "platform/ole/storage.h"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <map>

namespace glimmora::kit {
namespace {

// The size limit is checked before a stream is read into memory: 512 << 20 is 536,870,912 bytes.
// The pixel limit of 268,435,456 keeps a header from asking for an enormous bitmap even when each
// side alone is within kMaxSide.
constexpr size_t kMaxStreamBytes = size_t(512) << 20;
constexpr uint64_t kMaxPixels = uint64_t(256) << 20;

bool FpxSniff(const BYTE* d, size_t n)
{
    // The eight bytes are the signature of any compound file, so a match does not yet mean a
    // FlashPix picture. OpenPicture settles that when it looks for the picture's storage. The 512
    // bytes are the length of a compound file's header.
    return n >= 512 && std::memcmp(d, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

// Widens byte by byte, so it suits the ASCII names used here. The optional leading character 5 is
// the prefix that OLE gives to property set streams.
std::u16string Name(const char* text, bool fifth = false)
{
    std::u16string name;
    if (fifth)
        name.push_back(u'\x05');
    for (const char* p = text; *p; ++p)
        name.push_back(char16_t(*p));
    return name;
}

const OLECHAR* Ole(const std::u16string& s)
{
    // The pointer belongs to s and is good only while s lives. A temporary passed straight from
    // Name lasts until the end of the full call expression, which is long enough for the open
    // calls below.
    return reinterpret_cast<const OLECHAR*>(s.c_str());
}

bool ReadStream(IStorage* storage, const std::u16string& name, std::vector<BYTE>* out)
{
    ComPtr<IStream> stream;
    // Compound files demand exclusive sharing for child streams and storages, even when they are
    // opened only to read.
    if (FAILED(storage->OpenStream(
            Ole(name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.GetAddressOf())))
        return false;
    STATSTG stat {};
    // The limit is tested before the resize, and it also guarantees that the size fits the ULONG
    // passed to Read.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > kMaxStreamBytes)
        return false;
    out->resize(size_t(stat.cbSize.QuadPart));
    ULONG got = 0;
    // An empty stream counts as read, without a call to Read. A short read is a failure, so
    // callers never see a tail of zero bytes that did not come from the file.
    return out->empty()
        || (SUCCEEDED(stream->Read(out->data(), ULONG(out->size()), &got)) && got == out->size());
}

// Returns an empty pointer on failure, which callers must test before they use it.
ComPtr<IStorage> OpenChild(IStorage* parent, const std::u16string& name)
{
    ComPtr<IStorage> child;
    if (FAILED(parent->OpenStorage(Ole(name), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
            child.GetAddressOf())))
        return {};
    return child;
}

// A property set's first section: id -> the bytes of its value (type first).
std::map<DWORD, std::pair<size_t, size_t>> ReadProperties(const std::vector<BYTE>& set)
{
    std::map<DWORD, std::pair<size_t, size_t>> values;
    ByteReader r { set.data(), set.size(), true };
    if (r.U16(0) != 0xFFFE || r.U32(24) < 1)
        return values;
    // The first section's offset stands at byte 44. The section opens with its length and property
    // count, followed by 8-byte pairs of id and offset, the offset being counted from the start of
    // the section.
    const size_t section = r.U32(44);
    const DWORD length = r.U32(section), count = r.U32(section + 4);
    if (!r.Has(section, length) || count > 65536 || !r.Has(section + 8, size_t(count) * 8))
        return values;
    for (DWORD i = 0; i < count; ++i) {
        const DWORD id = r.U32(section + 8 + i * 8);
        const size_t at = section + r.U32(section + 12 + i * 8);
        // Eight bytes must be present: the type and the first four bytes of the value. Number and
        // Blob rely on this and read both without a check of their own. When an id occurs twice,
        // the later entry replaces the earlier one.
        if (r.Has(at, 8) && at < section + length)
            values[id] = { at, section + length - at };
    }
    return values;
}

// An opened picture. The property map holds offsets into contents, not copies, so contents must
// stay unchanged once ReadProperties has run. OpenPicture fills the members in order: root, store,
// contents, properties, resolutions.
struct Picture {
    std::vector<BYTE> contents; // the property set
    std::map<DWORD, std::pair<size_t, size_t>> properties;
    ComPtr<IStorage> root, store;
    int resolutions = 0;

    bool Number(DWORD id, DWORD* value) const
    {
        auto found = properties.find(id);
        if (found == properties.end())
            return false;
        ByteReader r { contents.data(), contents.size(), true };
        const DWORD type = r.U32(found->second.first);
        // Accepts the integer types VT_UI4, VT_I4, VT_I2 and VT_UI2. A property of another type is
        // treated like a missing one.
        if (type != 0x13 && type != 3 && type != 2 && type != 0x12)
            return false;
        *value = r.U32(found->second.first + 4);
        return true;
    }
    bool Blob(DWORD id, const BYTE** data, size_t* size) const
    {
        auto found = properties.find(id);
        if (found == properties.end())
            return false;
        ByteReader r { contents.data(), contents.size(), true };
        const size_t at = found->second.first;
        const DWORD length = r.U32(at + 4);
        // A blob (VT_BLOB) is its type, a 4-byte length and then the bytes, hence the 8. The
        // pointer handed out leads into contents and must not outlive the Picture.
        if (r.U32(at) != 0x41 || !r.Has(at + 8, length))
            return false;
        *data = contents.data() + at + 8;
        *size = length;
        return true;
    }
    // Width and height of resolution nn.
    bool Size(int nn, LONG* width, LONG* height) const
    {
        DWORD w = 0, h = 0;
        // The resolution index sits in the second highest byte of the id: for nn = 3 the ids are
        // 0x02030000 and 0x02030001. Sides above kMaxSide are refused while still unsigned, before
        // the conversion to LONG.
        if (!Number(0x02000000u | DWORD(nn) << 16, &w) || !Number(0x02000001u | DWORD(nn) << 16, &h)
            || w == 0 || h == 0 || w > DWORD(kMaxSide) || h > DWORD(kMaxSide))
            return false;
        *width = LONG(w);
        *height = LONG(h);
        return true;
    }
    // The colour space of resolution nn's channels (1 grey, 2 PhotoYCC, 3 RGB) and their count.
    void Colour(int nn, int* space, int* channels) const
    {
        const BYTE* blob = nullptr;
        size_t size = 0;
        *space = 3;
        *channels = 3;
        // Without a usable blob the RGB defaults stand, so a missing colour property does not stop
        // the load. Twelve bytes reach just to the end of the first channel's entry, the only one
        // read.
        if (!Blob(0x02000002u | DWORD(nn) << 16, &blob, &size) || size < 12)
            return;
        ByteReader r { blob, size, true };
        *channels = int(std::clamp<DWORD>(r.U32(4), 1, 4));
        *space = int((r.U32(8) & 0x7FFFFFFFu) >> 16);
    }
};

// Opens the compound file and reads the property set; the tiles are left to ReadTiles. The stream
// name is tried with its OLE prefix first, then without it.
int OpenPicture(const BYTE* d, size_t n, Picture* picture)
{
    if (FAILED(StgOpenStorageOnMemory(d, n, picture->root.GetAddressOf())))
        return KIT_ERROR_FILE_FORMAT;
    picture->store = OpenChild(picture->root.Get(), Name("Data Object Store 000001"));
    if (!picture->store
        || (!ReadStream(picture->store.Get(), Name("Image Contents", true), &picture->contents)
            && !ReadStream(picture->store.Get(), Name("Image Contents"), &picture->contents)))
        return KIT_ERROR_FILE_FORMAT;
    picture->properties = ReadProperties(picture->contents);
    DWORD count = 0;
    // The limit of 64 bounds the loop in StoredSizes and keeps each index within the one byte that
    // the property ids have for it.
    if (!picture->Number(0x01000000u, &count) || count == 0 || count > 64)
        return KIT_ERROR_FILE_FORMAT;
    picture->resolutions = int(count);
    return KIT_SUCCESS;
}

// The stored resolutions, smallest first, as (index nn, width, height).
struct Stored {
    int nn;
    LONG width, height;
};
std::vector<Stored> StoredSizes(const Picture& picture)
{
    std::vector<Stored> sizes;
    for (int nn = 0; nn < picture.resolutions; ++nn) {
        Stored s { nn, 0, 0 };
        // A resolution without a valid size is left out, so a position in the result can differ
        // from nn. That is why Stored carries nn along.
        if (picture.Size(nn, &s.width, &s.height))
            sizes.push_back(s);
    }
    std::sort(sizes.begin(), sizes.end(),
        [](const Stored& a, const Stored& b) { return a.width < b.width; });
    return sizes;
}

// The resolution a request asks for: 1.. counts from the smallest, 0 (or past the last) is
// the largest.
bool Chosen(const Picture& picture, const LoadRequest& req, Stored* out)
{
    const std::vector<Stored> sizes = StoredSizes(picture);
    if (sizes.empty())
        return false;
    // With three stored sizes, 1 gives the smallest, 2 the middle one and 3 the largest, while 0,
    // 4 or a negative number also gives the largest.
    const int wanted = req.fpxResolution;
    *out = wanted >= 1 && size_t(wanted) <= sizes.size() ? sizes[size_t(wanted - 1)] : sizes.back();
    return true;
}

// One resolution's two streams and the fields of its header. The size here comes from the subimage
// header and is the one reported and loaded; the size in Stored only serves to choose a
// resolution.
struct Tiles {
    std::vector<BYTE> header, data;
    LONG width = 0, height = 0, tileWidth = 0, tileHeight = 0;
    DWORD count = 0, channels = 0;
    size_t table = 0, entry = 0;
};

// Reads both streams and checks the header against them, so that DecodeTile and FormatOf can index
// the tile table for any i below count.
int ReadTiles(const Picture& picture, int nn, Tiles* tiles)
{
    char name[32];
    // The index is written in decimal with four digits: nn = 2 gives "Resolution 0002".
    std::snprintf(name, sizeof(name), "Resolution %04d", nn);
    ComPtr<IStorage> resolution = OpenChild(picture.store.Get(), Name(name));
    if (!resolution || !ReadStream(resolution.Get(), Name("Subimage 0000 Header"), &tiles->header)
        || !ReadStream(resolution.Get(), Name("Subimage 0000 Data"), &tiles->data))
        return KIT_ERROR_FILE_FORMAT;
    ByteReader r { tiles->header.data(), tiles->header.size(), true };
    tiles->width = LONG(r.U32(32));
    tiles->height = LONG(r.U32(36));
    tiles->count = r.U32(40);
    tiles->tileWidth = LONG(r.U32(44));
    tiles->tileHeight = LONG(r.U32(48));
    tiles->channels = r.U32(52);
    // The stored offset does not count the 28-byte stream header, whereas the reader's positions
    // do.
    tiles->table = size_t(r.U32(56)) + 28;
    tiles->entry = r.U32(60);
    // A stored value of 2^31 or more turns negative as a LONG and is refused by the tests for zero
    // or less. An entry needs at least 16 bytes for its four 32-bit fields; a longer one is
    // stepped over by its stated length.
    if (tiles->width <= 0 || tiles->height <= 0 || tiles->width > kMaxSide
        || tiles->height > kMaxSide || uint64_t(tiles->width) * uint64_t(tiles->height) > kMaxPixels
        || tiles->tileWidth <= 0 || tiles->tileWidth > 1024 || tiles->tileHeight <= 0
        || tiles->tileHeight > 1024 || tiles->channels < 1 || tiles->channels > 4
        || tiles->entry < 16)
        return KIT_ERROR_FILE_FORMAT;
    const uint64_t across = (uint64_t(tiles->width) + tiles->tileWidth - 1) / tiles->tileWidth;
    const uint64_t down = (uint64_t(tiles->height) + tiles->tileHeight - 1) / tiles->tileHeight;
    // The count must match the grid exactly. A 200 x 130 picture in 64 x 64 tiles has (200 + 63) /
    // 64 = 4 across and (130 + 63) / 64 = 3 down, so 12 tiles. FpxLoad depends on this: each tile
    // then starts inside the bitmap.
    if (tiles->count != across * down || !r.Has(tiles->table, size_t(tiles->count) * tiles->entry))
        return KIT_ERROR_FILE_FORMAT;
    return KIT_SUCCESS;
}

// The format code of a resolution: JPEG when any tile is, else uncompressed when any tile
// is, else one colour.
int FormatOf(const Tiles& tiles)
{
    ByteReader r { tiles.header.data(), tiles.header.size(), true };
    bool raw = false;
    for (DWORD i = 0; i < tiles.count; ++i) {
        // The compression type is the third field of an entry, 8 bytes in. One JPEG tile settles
        // the answer, so the loop can stop there, while an uncompressed one must wait for the
        // rest.
        const DWORD type = r.U32(tiles.table + i * tiles.entry + 8);
        if (type == 2)
            return KIT_FMT_FPX_JPEG;
        raw = raw || type == 0;
    }
    return raw ? KIT_FMT_FPX : KIT_FMT_FPX_SINGLE_COLOR;
}

// --- One JPEG tile ---------------------------------------------------------------------------
struct JpegError {
    // Must stay the first member: libjpeg knows only the address of pub, and JpegFail casts that
    // address back to the whole JpegError.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void JpegFail(j_common_ptr cinfo)
{
    // libjpeg requires that error_exit does not return, and its own version ends the process. The
    // jump lands in the setjmp of DecodeJpegTile, whose frame is still active.
    longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Drops warnings and trace messages. A tile with damage that libjpeg only warns about is therefore
// still decoded and accepted.
void JpegQuiet(j_common_ptr, int) { }

// Decodes a tile of exactly width x height, components as stored (converted from YCbCr
// when the JPEG coded them so), into out (width * height * components bytes). Nothing with
// a destructor lives across the longjmp.
bool DecodeJpegTile(
    const BYTE* d, size_t n, bool converted, int components, LONG width, LONG height, BYTE* out)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegFail;
    err.pub.emit_message = JpegQuiet;
    // The first pass returns 0 and goes on. After a libjpeg error control comes back here with 1,
    // and the decoder's memory is released before the failure is reported.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, const_cast<BYTE*>(d), static_cast<unsigned long>(n));
    // The caller sized out from the tile header, so a JPEG with other dimensions or another
    // component count is refused before a row is written.
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.num_components != components
        || LONG(cinfo.image_width) != width || LONG(cinfo.image_height) != height) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (components == 3) {
        // Overrides the colour space libjpeg guessed from the markers, because the tile's subtype
        // decides. With JCS_RGB on both sides the components pass through unchanged, which also
        // lets PhotoYCC data reach FpxLoad untouched.
        cinfo.jpeg_color_space = converted ? JCS_YCbCr : JCS_RGB;
        cinfo.out_color_space = JCS_RGB;
    } else {
        cinfo.jpeg_color_space = JCS_GRAYSCALE;
        cinfo.out_color_space = JCS_GRAYSCALE;
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + size_t(cinfo.output_scanline) * size_t(width) * size_t(components);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

BYTE Clamp8(double v)
{
    // Adding 0.5 before the cast cuts off the fraction rounds to nearest: 135.84 becomes 136. The
    // clamp comes before the cast because converting a double outside the range of BYTE is
    // undefined.
    return BYTE(std::clamp(v + 0.5, 0.0, 255.0));
}

// PhotoYCC (luma scaled by 1.3584, chroma centred on 156 and 137) to RGB.
void FromPhotoYcc(BYTE* p)
{
    // With neutral chroma the three results are equal: 100, 156, 137 gives l = 135.84 and c1 = c2
    // = 0, so red, green and blue are all 136. A luma of 200 gives 271.68 and is clamped to 255.
    const double l = 1.3584 * p[0];
    const double c1 = 2.2179 * (p[1] - 156.0), c2 = 1.8215 * (p[2] - 137.0);
    p[0] = Clamp8(l + c2);
    p[1] = Clamp8(l - 0.194 * c1 - 0.509 * c2);
    p[2] = Clamp8(l + c1);
}

// Tile i as tileWidth x tileHeight pixels of `channels` bytes, colour as stored.
int DecodeTile(const Picture& picture, const Tiles& tiles, DWORD i, std::vector<BYTE>* tile)
{
    ByteReader r { tiles.header.data(), tiles.header.size(), true };
    const size_t at = tiles.table + size_t(i) * tiles.entry;
    const size_t offset = size_t(r.U32(at)) + 28, size = r.U32(at + 4);
    const DWORD type = r.U32(at + 8), subtype = r.U32(at + 12);
    const size_t pixels = size_t(tiles.tileWidth) * size_t(tiles.tileHeight);
    const size_t channels = tiles.channels;
    // The buffer holds a full tile even at the picture's right and bottom edges; FpxLoad cuts off
    // the surplus. Using assign lets the caller pass the same vector for each tile.
    tile->assign(pixels * channels, 0xFF);
    ByteReader data { tiles.data.data(), tiles.data.size(), true };
    switch (type) {
    case 0:
        // The length needed follows from the tile's dimensions, not from the size field of its
        // entry.
        if (!data.Has(offset, pixels * channels))
            return KIT_ERROR_FILE_READ;
        std::memcpy(tile->data(), tiles.data.data() + offset, pixels * channels);
        return KIT_SUCCESS;
    case 1:
        // Channel c is byte c of the subtype, lowest first: 0x00112233 with three channels fills
        // each pixel with 0x33, 0x22, 0x11.
        for (size_t p = 0; p < pixels; ++p)
            for (size_t c = 0; c < channels; ++c)
                (*tile)[p * channels + c] = BYTE(subtype >> (8 * c));
        return KIT_SUCCESS;
    case 2: {
        if (channels != 1 && channels != 3)
            return KIT_ERROR_IMAGE_TYPE;
        // Besides the range check, the minimum of 4 bytes makes it valid to skip the first two
        // when the tables are joined on below.
        if (!data.Has(offset, size) || size < 4)
            return KIT_ERROR_FILE_READ;
        // The top byte numbers the shared tables, and the byte below it tells whether the colours
        // were converted to YCbCr. A subtype of 0x01010000 means tables 1, converted. Number 0
        // means the tile brings its own tables.
        const int table = int(subtype >> 24);
        const bool converted = ((subtype >> 16) & 0xFF) == 1;
        std::vector<BYTE> stream(
            tiles.data.begin() + long(offset), tiles.data.begin() + long(offset + size));
        const BYTE* tables = nullptr;
        size_t tablesSize = 0;
        if (table != 0) {
            // The shared tables (SOI, tables, EOI) go before the tile's abbreviated stream.
            if (!picture.Blob(0x03000001u | DWORD(table) << 16, &tables, &tablesSize)
                || tablesSize < 4)
                return KIT_ERROR_FILE_READ;
            // Drops the two-byte EOI that ends the tables, and the next line drops the tile's own
            // two-byte SOI. The result is one ordinary JPEG stream; with either marker left in,
            // libjpeg would meet an end or a second start in the middle.
            std::vector<BYTE> joined(tables, tables + tablesSize - 2);
            joined.insert(joined.end(), stream.begin() + 2, stream.end());
            stream.swap(joined);
        }
        return DecodeJpegTile(stream.data(), stream.size(), converted, int(channels),
                   tiles.tileWidth, tiles.tileHeight, tile->data())
            ? KIT_SUCCESS
            : KIT_ERROR_FILE_READ;
    }
    default:
        return KIT_ERROR_FILE_READ;
    }
}

// The picture, the resolution the request asks for and its tiles.
int OpenResolution(const LoadRequest& req, Picture* picture, Stored* chosen, Tiles* tiles)
{
    int rc = OpenPicture(req.data, req.size, picture);
    if (rc != KIT_SUCCESS)
        return rc;
    // A FlashPix file counts as a single page, its resolutions being chosen by fpxResolution. The
    // test follows OpenPicture, so an unreadable file reports a format error whatever page was
    // asked for.
    if (req.page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    if (!Chosen(*picture, req, chosen))
        return KIT_ERROR_FILE_FORMAT;
    return ReadTiles(*picture, chosen->nn, tiles);
}

// Reads the headers and the tile table but decodes no tile, so a damaged tile shows up only when
// loading. It shares OpenResolution with FpxLoad, which makes both settle on the same resolution.
int FpxDescribe(LoadRequest& req, KitFileInfo* info)
{
    Picture picture;
    Stored chosen {};
    Tiles tiles;
    const int rc = OpenResolution(req, &picture, &chosen, &tiles);
    if (rc != KIT_SUCCESS)
        return rc;
    info->Format = FormatOf(tiles);
    info->Width = tiles.width;
    info->Height = tiles.height;
    // One or two channels give 8-bit grey, three or four give 24-bit colour. FpxLoad applies the
    // same rule, and the two must change together.
    info->BitsPerPixel = tiles.channels <= 2 ? 8 : 24;
    info->Order = KIT_ORDER_BGR;
    info->TotalPages = 1;
    info->PageNumber = 1;
    if (info->BitsPerPixel == 8)
        info->Flags |= KIT_FILEINFO_GRAYSCALE;
    SetCompression(info,
        info->Format == KIT_FMT_FPX_JPEG  ? "JPEG"
            : info->Format == KIT_FMT_FPX ? "Uncompressed"
                                          : "Single color");
    return KIT_SUCCESS;
}

// Wraps its arguments in a request and leaves the other fields at their defaults, so the work is
// done in FpxDescribe alone.
int FpxInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    LoadRequest req;
    req.data = d;
    req.size = n;
    req.page = page;
    return FpxDescribe(req, info);
}

int FpxLoad(LoadRequest& req, KitBitmap* bitmap)
{
    Picture picture;
    Stored chosen {};
    Tiles tiles;
    int rc = OpenResolution(req, &picture, &chosen, &tiles);
    if (rc != KIT_SUCCESS)
        return rc;
    int space = 3, declared = 3;
    // Only the colour space is used from here on. The number of bytes per pixel comes from the
    // tile header, since that is how DecodeTile lays out its buffer.
    picture.Colour(chosen.nn, &space, &declared);
    const bool grey = tiles.channels <= 2;
    KitBitmap b;
    std::memset(&b, 0, sizeof(b));
    rc = KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, tiles.width, tiles.height, grey ? 8 : 24,
        KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    if (grey)
        FillGreyPalette(b.Palette, 256);
    // Must be the same rounding up as in ReadTiles, because tiles are numbered row by row across
    // this grid.
    const LONG across = (tiles.width + tiles.tileWidth - 1) / tiles.tileWidth;
    std::vector<BYTE> tile;
    for (DWORD i = 0; i < tiles.count && rc == KIT_SUCCESS; ++i) {
        rc = DecodeTile(picture, tiles, i, &tile);
        if (rc != KIT_SUCCESS)
            break;
        // With 4 tiles across, tile 6 lies in column 6 % 4 = 2 and row 6 / 4 = 1, so its corner is
        // at (128, 64) for 64 x 64 tiles.
        const LONG x0 = LONG(i % DWORD(across)) * tiles.tileWidth;
        const LONG y0 = LONG(i / DWORD(across)) * tiles.tileHeight;
        // Edge tiles are cut to the picture: at a width of 200 the last column starts at 192 and
        // only 8 of its 64 pixels are copied.
        const LONG w = std::min(tiles.tileWidth, tiles.width - x0);
        const LONG h = std::min(tiles.tileHeight, tiles.height - y0);
        for (LONG y = 0; y < h; ++y) {
            BYTE* row = RowPtr(&b, y0 + y) + size_t(x0) * (grey ? 1 : 3);
            // The source step is the full tile width even when fewer pixels are copied, since the
            // decoded tile is never narrowed.
            const BYTE* from = tile.data() + size_t(y) * size_t(tiles.tileWidth) * tiles.channels;
            for (LONG x = 0; x < w; ++x, from += tiles.channels) {
                // A second channel beside grey, or a fourth beside colour, is passed over by the
                // step of from and does not reach the bitmap.
                if (grey) {
                    *row++ = from[0];
                    continue;
                }
                BYTE p[3] = { from[0], from[1], from[2] };
                // The conversion needs the components in stored order, so it runs before they are
                // written out reversed as blue, green, red.
                if (space == 2)
                    FromPhotoYcc(p);
                *row++ = p[2];
                *row++ = p[1];
                *row++ = p[0];
            }
        }
    }
    // After a failed tile the loop has stopped, and the bitmap goes on with the error code and the
    // tiles painted so far.
    return FinishWholeLoad(req, &b, rc, bitmap);
}

} // namespace

// Lists the sizes smallest first, in the order Chosen counts them: the entry at index 0 is what a
// request for resolution 1 loads. The list is cleared first, so a failure leaves it empty.
int FpxStoredSizes(const BYTE* d, size_t n, std::vector<std::pair<LONG, LONG>>* sizes)
{
    sizes->clear();
    if (!FpxSniff(d, n))
        return KIT_ERROR_FEATURE_NOT_SUPPORTED;
    Picture picture;
    const int rc = OpenPicture(d, n, &picture);
    if (rc != KIT_SUCCESS)
        return rc;
    for (const Stored& s : StoredSizes(picture))
        sizes->push_back({ s.width, s.height });
    return sizes->empty() ? KIT_ERROR_FILE_FORMAT : KIT_SUCCESS;
}

// FpxDescribe is given beside FpxInfo because it takes the whole request and can report the
// resolution asked for, which the plain arguments of FpxInfo cannot name.
const Codec kFlashPixCodec
    = { "FlashPix", FpxSniff, FpxInfo, FpxLoad, nullptr, nullptr, FpxDescribe };

} // namespace glimmora::kit
