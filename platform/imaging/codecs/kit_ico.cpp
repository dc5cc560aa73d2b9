// platform/imaging/codecs/kit_ico.cpp
//
// ICO and CUR files: a directory of pictures, each a DIB of doubled height (the colour rows,
// then the AND mask) or a whole PNG. Pages are the directory's entries; the DIBs go through
// kit_bmp.cpp and the PNG pictures through the PNG codec. Writing makes one entry of the
// bitmap's own depth (256 pixels a side at most).
//
//   ICO  reserved:2 type:2 (1 icon, 2 cursor) count:2 | count x {w h colours reserved
//        planes|hotX bits|hotY bytes:4 offset:4} | DIBs of doubled height or PNGs
#include "platform/imaging/codecs/kit_codec.h"

#include <algorithm>

namespace glimmora::kit {
namespace {

struct IconEntry {
    size_t offset = 0;
    size_t bytes = 0;
};

int IconDirectory(const BYTE* d, size_t n, int* type, std::vector<IconEntry>* entries)
{
    ByteReader r { d, n, true };
    if (!r.Has(0, 6) || r.U16(0) != 0 || (r.U16(2) != 1 && r.U16(2) != 2) || r.U16(4) == 0)
        return KIT_ERROR_FILE_FORMAT;
    *type = r.U16(2);
    int count = r.U16(4);
    if (!r.Has(6, size_t(count) * 16))
        return KIT_ERROR_FILE_READ;
    for (int i = 0; i < count; ++i) {
        size_t e = 6 + size_t(i) * 16;
        IconEntry entry { r.U32(e + 12), r.U32(e + 8) };
        if (!r.Has(entry.offset, entry.bytes) || entry.bytes < 12)
            return KIT_ERROR_FILE_READ;
        entries->push_back(entry);
    }
    return KIT_SUCCESS;
}

bool IsPngBlock(const BYTE* d, size_t n)
{
    return n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0;
}

bool IcoSniff(const BYTE* d, size_t n)
{
    int type;
    std::vector<IconEntry> entries;
    return n >= 22 && d[0] == 0 && d[1] == 0 && IconDirectory(d, n, &type, &entries) == KIT_SUCCESS;
}

int IcoInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    int type;
    std::vector<IconEntry> entries;
    int rc = IconDirectory(d, n, &type, &entries);
    if (rc != KIT_SUCCESS)
        return rc;
    if (page < 1 || page > int(entries.size()))
        return KIT_ERROR_PAGE_NOT_FOUND;
    const IconEntry& e = entries[size_t(page - 1)];
    if (IsPngBlock(d + e.offset, e.bytes)) {
        rc = kPngCodec.info(d + e.offset, e.bytes, 1, info);
    } else {
        rc = IconDibInfo(d + e.offset, e.bytes, info);
    }
    if (rc != KIT_SUCCESS)
        return rc;
    info->Format = type == 2 ? KIT_FMT_WIN_CUR : KIT_FMT_WIN_ICO;
    info->TotalPages = int(entries.size());
    info->PageNumber = page;
    return KIT_SUCCESS;
}

int IcoLoad(LoadRequest& req, KitBitmap* bitmap)
{
    int type;
    std::vector<IconEntry> entries;
    int rc = IconDirectory(req.data, req.size, &type, &entries);
    if (rc != KIT_SUCCESS)
        return rc;
    if (req.page < 1 || req.page > int(entries.size()))
        return KIT_ERROR_PAGE_NOT_FOUND;
    const IconEntry& e = entries[size_t(req.page - 1)];
    if (IsPngBlock(req.data + e.offset, e.bytes)) {
        LoadRequest sub = req;
        sub.data = req.data + e.offset;
        sub.size = e.bytes;
        sub.page = 1;
        return kPngCodec.load(sub, bitmap);
    }
    rc = DibLoad(req.data + e.offset, e.bytes, bitmap, false, true);
    if (rc == KIT_SUCCESS)
        rc = ReportRows(req, bitmap, 0, bitmap->Height);
    return rc;
}

int IcoSave(const KitBitmap* b, const SaveRequest& req, std::vector<BYTE>* out)
{
    if (b->Width > 256 || b->Height > 256)
        return KIT_ERROR_INV_RANGE;
    std::vector<BYTE> dib = DibBytes(b, false, BI_RGB, true);
    const bool cursor = req.format == KIT_FMT_WIN_CUR;
    out->clear();
    Put16(*out, 0);
    Put16(*out, cursor ? 2 : 1);
    Put16(*out, 1);
    out->push_back(BYTE(b->Width & 0xFF));
    out->push_back(BYTE(b->Height & 0xFF));
    out->push_back(BYTE(b->BitsPerPixel < 8 ? 1 << b->BitsPerPixel : 0));
    out->push_back(0);
    Put16(*out, cursor ? 0 : 1); // hot spot x, or planes
    Put16(*out, cursor ? 0 : uint32_t(b->BitsPerPixel)); // hot spot y, or bits
    Put32(*out, uint32_t(dib.size()));
    Put32(*out, 22);
    out->insert(out->end(), dib.begin(), dib.end());
    return KIT_SUCCESS;
}

} // namespace

const Codec kIcoCodec = { "ICO", IcoSniff, IcoInfo, IcoLoad, IcoSave, nullptr };

} // namespace glimmora::kit
