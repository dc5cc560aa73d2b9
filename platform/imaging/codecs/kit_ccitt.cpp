// platform/imaging/codecs/kit_ccitt.cpp
//
// Bilevel pictures held as bare CCITT data, decoded through libtiff (DecodeCcitt):
//
// Raw fax (66 Group 3 1-D, 67 Group 3 2-D, 68 Group 4): headerless, read only when the caller
// names the format. The program answers the kit's raw fax question (KitSetRawFaxCallback)
// with the coding, size and resolution it saved the file with; without an answer the file
// is Group 3 1-D from another program, whose width and bit order the data tells
// (kit_g3_fax.cpp).
//
// IBM IOCA (71-73 inside MO:DCA, 77-79 bare): structured fields around an image segment.
//   MO:DCA field: 5A, length:2 (big-endian, from here), id:3 (D3 EE FB image picture data,
//                 D3 A6 FB image data descriptor, ...), flags:1, sequence:2, data
//   IOCA segment: self-defining fields, an id byte and a length byte (ids FE xx: 2 of each)
//     70 begin segment (name)       91 begin image content (FF)
//     94 image size: unit base:1 (0 ten inches, 1 ten centimetres), x and y resolution:2,
//        width and height:2 (pixels)
//     95 image encoding: compression:1 (01, 82 Group 4; 80 Group 3 1-D; 81 Group 3 2-D;
//        03 none), recording:1, [bit order:1 (0 most significant bit first)]
//     96 bits per element:1 (1)     FE92 image data (length:2), any number of them
//     93 end image content          71 end segment
#include "platform/imaging/codecs/kit_codec.h"

#include <atomic>

namespace glimmora::kit {

namespace {

std::atomic<KitRawFaxCallback> g_rawFaxCallback { nullptr };

bool IsRawFaxFormat(int format)
{
    return format == KIT_FMT_FAX_G3_1D || format == KIT_FMT_FAX_G3_2D || format == KIT_FMT_FAX_G4;
}

bool IsIocaFormat(int format)
{
    return (format >= KIT_FMT_ICA_G3_1D && format <= KIT_FMT_ICA_G4)
        || (format >= KIT_FMT_RAWICA_G3_1D && format <= KIT_FMT_RAWICA_G4);
}

CcittCoding CodingOfFax(int format)
{
    return format == KIT_FMT_FAX_G4   ? CcittCoding::Group4
        : format == KIT_FMT_FAX_G3_2D ? CcittCoding::Group3TwoD
                                      : CcittCoding::Group3OneD;
}

const char* CompressionText(CcittCoding coding)
{
    switch (coding) {
    case CcittCoding::Group3OneD:
        return "CCITT G3";
    case CcittCoding::Group3TwoD:
        return "CCITT G3 2D";
    case CcittCoding::Group4:
        return "CCITT G4";
    default:
        return "Uncompressed";
    }
}

void Describe(int format, const KitBitmap& b, CcittCoding coding, KitFileInfo* info)
{
    info->Format = format;
    info->Width = b.Width;
    info->Height = b.Height;
    info->BitsPerPixel = 1;
    info->Order = KIT_ORDER_BGR;
    info->XResolution = b.XResolution;
    info->YResolution = b.YResolution;
    info->TotalPages = 1;
    info->PageNumber = 1;
    info->Flags |= KIT_FILEINFO_GRAYSCALE;
    SetCompression(info, CompressionText(coding));
}

// --- Raw fax -----------------------------------------------------------------------------------

// The program's answer for the file being read: format, width, height, 1, x and y dpi, 0, 1.
bool AskRawFax(CcittLayout* layout, int* format)
{
    KitRawFaxCallback ask = g_rawFaxCallback.load();
    if (!ask)
        return false;
    DWORD words[8] = {};
    ask(nullptr, words);
    if (!IsRawFaxFormat(int(words[0])) || words[1] == 0 || words[1] > DWORD(kMaxCcittSide)
        || words[2] > DWORD(kMaxCcittSide))
        return false;
    *format = int(words[0]);
    layout->coding = CodingOfFax(*format);
    layout->width = LONG(words[1]);
    layout->height = LONG(words[2]);
    if (words[4] > 0 && words[4] < 100000)
        layout->xDpi = LONG(words[4]);
    if (words[5] > 0 && words[5] < 100000)
        layout->yDpi = LONG(words[5]);
    return true;
}

// Decodes a raw fax file: as the program saved it when it knows, else as fax machines and
// other programs write it (Group 3 1-D, its width and bit order found from the data).
int DecodeRawFax(LoadRequest& req, KitBitmap* out, int* format, CcittCoding* coding)
{
    CcittLayout layout;
    if (AskRawFax(&layout, format)) {
        *coding = layout.coding;
        return DecodeCcitt(req.data, req.size, layout, out);
    }
    *format = KIT_FMT_FAX_G3_1D;
    *coding = CcittCoding::Group3OneD;
    return DecodeG3Fax(req.data, req.size, out);
}

// --- IOCA --------------------------------------------------------------------------------------

bool IsModcaField(const BYTE* d, size_t n)
{
    return n >= 9 && d[0] == 0x5A && d[3] == 0xD3;
}

bool IsIocaSegment(const BYTE* d, size_t n)
{
    // Begin segment (with or without its name), then begin image content.
    if (n < 5 || d[0] != 0x70 || (d[1] != 0 && d[1] != 4))
        return false;
    const size_t next = 2 + d[1];
    return n >= next + 3 && d[next] == 0x91 && d[next + 1] == 0x01;
}

bool IocaSniff(const BYTE* d, size_t n)
{
    return IsModcaField(d, n) || IsIocaSegment(d, n);
}

struct IocaImage {
    CcittLayout layout;
    std::vector<BYTE> data;
    bool wrapped = false;
    bool sized = false;
    bool encoded = false;
};

// The image picture data of the first image object of a MO:DCA document, joined.
bool UnwrapModca(const BYTE* d, size_t n, std::vector<BYTE>* segment)
{
    size_t at = 0;
    bool inImage = false;
    while (at + 9 <= n && d[at] == 0x5A) {
        const size_t length = size_t(d[at + 1]) << 8 | d[at + 2];
        if (length < 8 || length > n - at - 1)
            return false;
        const BYTE* id = d + at + 3;
        const BYTE* data = d + at + 9;
        const size_t dataSize = length - 8;
        if (id[0] == 0xD3 && id[1] == 0xA8 && id[2] == 0xFB)
            inImage = true; // begin image
        else if (id[0] == 0xD3 && id[1] == 0xA9 && id[2] == 0xFB && inImage)
            return !segment->empty(); // end image
        else if (id[0] == 0xD3 && id[1] == 0xEE && id[2] == 0xFB) {
            segment->insert(segment->end(), data, data + dataSize);
            if (segment->size() > (size_t(256) << 20))
                return false;
        }
        at += 1 + length;
    }
    return !segment->empty();
}

int ParseSegment(const BYTE* d, size_t n, IocaImage* image)
{
    size_t at = 0;
    while (at < n) {
        const BYTE id = d[at];
        if (id == 0xFE) {
            if (at + 4 > n)
                return KIT_ERROR_FILE_READ;
            const BYTE sub = d[at + 1];
            const size_t length = size_t(d[at + 2]) << 8 | d[at + 3];
            if (length > n - at - 4)
                return KIT_ERROR_FILE_READ;
            if (sub == 0x92) {
                image->data.insert(image->data.end(), d + at + 4, d + at + 4 + length);
            }
            at += 4 + length;
            continue;
        }
        if (at + 2 > n)
            return KIT_ERROR_FILE_READ;
        const size_t length = d[at + 1];
        if (length > n - at - 2)
            return KIT_ERROR_FILE_READ;
        const BYTE* v = d + at + 2;
        switch (id) {
        case 0x94: // image size
            if (length >= 9) {
                // Resolutions are pixels per ten inches, or per ten centimetres.
                const bool metric = v[0] == 1;
                const auto dpi = [metric](LONG res) {
                    return metric ? (res * 254 + 500) / 1000 : (res + 5) / 10;
                };
                const LONG xRes = LONG(v[1]) << 8 | v[2], yRes = LONG(v[3]) << 8 | v[4];
                image->layout.width = LONG(v[5]) << 8 | v[6];
                image->layout.height = LONG(v[7]) << 8 | v[8];
                if (dpi(xRes) > 0 && dpi(yRes) > 0) {
                    image->layout.xDpi = dpi(xRes);
                    image->layout.yDpi = dpi(yRes);
                }
                image->sized = true;
            }
            break;
        case 0x95: // image encoding
            if (length >= 2) {
                switch (v[0]) {
                case 0x01:
                case 0x82:
                    image->layout.coding = CcittCoding::Group4;
                    break;
                case 0x80:
                    image->layout.coding = CcittCoding::Group3OneD;
                    break;
                case 0x81:
                    image->layout.coding = CcittCoding::Group3TwoD;
                    break;
                case 0x03:
                    image->layout.coding = CcittCoding::None;
                    break;
                default:
                    return KIT_ERROR_IMAGE_TYPE; // JPEG, ABIC, ... are not bilevel fax data
                }
                image->layout.lsbFirst = length >= 3 && v[2] == 1;
                image->encoded = true;
            }
            break;
        case 0x96: // bits per element: bilevel only
            if (length >= 1 && v[0] != 1)
                return KIT_ERROR_IMAGE_TYPE;
            break;
        default:
            break;
        }
        at += 2 + length;
        if (id == 0x71)
            break; // end segment
    }
    return image->sized && image->encoded && !image->data.empty() && image->layout.width > 0
            && image->layout.height > 0
        ? KIT_SUCCESS
        : KIT_ERROR_FILE_FORMAT;
}

int ReadIoca(const BYTE* d, size_t n, IocaImage* image)
{
    image->layout.xDpi = image->layout.yDpi = 200;
    if (IsModcaField(d, n)) {
        std::vector<BYTE> segment;
        if (!UnwrapModca(d, n, &segment))
            return KIT_ERROR_FILE_FORMAT;
        image->wrapped = true;
        return ParseSegment(segment.data(), segment.size(), image);
    }
    if (!IsIocaSegment(d, n))
        return KIT_ERROR_FILE_FORMAT;
    return ParseSegment(d, n, image);
}

int IocaFormat(const IocaImage& image)
{
    const int base = image.wrapped ? KIT_FMT_ICA_G3_1D : KIT_FMT_RAWICA_G3_1D;
    switch (image.layout.coding) {
    case CcittCoding::Group3TwoD:
        return base + 1;
    case CcittCoding::Group4:
        return base + 2;
    default:
        return base;
    }
}

// Uncompressed IOCA data: rows of packed bits, 1 black.
int DecodeUncompressed(const IocaImage& image, KitBitmap* out)
{
    const CcittLayout& l = image.layout;
    const size_t packed = (size_t(l.width) + 7) / 8;
    if (l.width > kMaxCcittSide || l.height > kMaxCcittSide
        || image.data.size() < packed * size_t(l.height))
        return KIT_ERROR_FILE_READ;
    KitBitmap b;
    const int rc = CreateBilevel(l, l.height, &b);
    if (rc != KIT_SUCCESS)
        return rc;
    for (LONG y = 0; y < l.height; ++y) {
        BYTE* row = RowPtr(&b, y);
        for (size_t i = 0; i < packed; ++i)
            row[i] = BYTE(~image.data[size_t(y) * packed + i]);
    }
    KitMoveBitmap(out, &b);
    return KIT_SUCCESS;
}

int DecodeIoca(LoadRequest& req, KitBitmap* out, int* format, CcittCoding* coding)
{
    IocaImage image;
    int rc = ReadIoca(req.data, req.size, &image);
    if (rc != KIT_SUCCESS)
        return rc;
    *format = IocaFormat(image);
    *coding = image.layout.coding;
    if (image.layout.coding == CcittCoding::None)
        return DecodeUncompressed(image, out);
    return DecodeCcitt(image.data.data(), image.data.size(), image.layout, out);
}

// --- The codec ---------------------------------------------------------------------------------

int Decode(LoadRequest& req, KitBitmap* out, int* format, CcittCoding* coding)
{
    if (req.page != 1)
        return KIT_ERROR_PAGE_NOT_FOUND;
    if (IocaSniff(req.data, req.size))
        return DecodeIoca(req, out, format, coding);
    const int named = req.info && req.info->Format ? req.info->Format : req.format;
    if (IsRawFaxFormat(named))
        return DecodeRawFax(req, out, format, coding);
    return KIT_ERROR_FILE_FORMAT;
}

// Coded data tells its height only by being decoded: the description decodes it too.
int CcittDescribe(LoadRequest& req, KitFileInfo* info)
{
    KitBitmap b;
    std::memset(&b, 0, sizeof(b));
    int format = 0;
    CcittCoding coding = CcittCoding::Group3OneD;
    req.format = req.format ? req.format : info->Format;
    const int rc = Decode(req, &b, &format, &coding);
    if (rc == KIT_SUCCESS)
        Describe(format, b, coding, info);
    KitFreeBitmap(&b);
    return rc;
}

int CcittInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    LoadRequest req;
    req.data = d;
    req.size = n;
    req.page = page;
    return CcittDescribe(req, info);
}

int CcittLoad(LoadRequest& req, KitBitmap* bitmap)
{
    KitBitmap b;
    std::memset(&b, 0, sizeof(b));
    int format = 0;
    CcittCoding coding = CcittCoding::Group3OneD;
    const int rc = Decode(req, &b, &format, &coding);
    return FinishWholeLoad(req, &b, rc, bitmap);
}

} // namespace

bool IsCcittFormat(int format)
{
    return IsRawFaxFormat(format) || IsIocaFormat(format);
}

const Codec kCcittCodec
    = { "CCITT", IocaSniff, CcittInfo, CcittLoad, nullptr, nullptr, CcittDescribe };

} // namespace glimmora::kit

KitRawFaxCallback KitSetRawFaxCallback(KitRawFaxCallback callback)
{
    return glimmora::kit::g_rawFaxCallback.exchange(callback);
}
