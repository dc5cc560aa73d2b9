// platform/imaging/codecs/kit_metafile.cpp
//
// Enhanced metafiles, drawn by the GDI layer's metafile player (platform/win32/gdi/
// metafile.h): the picture's frame at the load resolution (KitLoadOptions::RenderDpi, the
// metafile resolution the kit shares with Windows metafiles), on white, as a 24-bit bitmap.
// No library here reads enhanced metafiles; Windows metafiles are ImageMagick's
// (kit_magick.cpp) first, and the loader plays them through the same player when that fails.
//
//   0   type 1 (the header record)    4  its size        8  bounds (device units)
//   24  frame (0.01 mm: left, top, right, bottom)        40 " EMF"
//   72  reference device in pixels    80 and in millimetres
#include "platform/imaging/codecs/kit_codec.h"

#include "platform/imaging/kit_effects.h"

#include <cmath>

namespace glimmora::kit {
namespace {

// Drawn pictures past these are refused rather than drawn for minutes.
constexpr LONG kMaxDrawnSide = 32768;
constexpr uint64_t kMaxDrawnPixels = uint64_t(128) << 20;

bool EmfSniff(const BYTE* d, size_t n)
{
    ByteReader r { d, n, true };
    return n >= 88 && r.U32(0) == 1 && r.U32(40) == ENHMETA_SIGNATURE;
}

// The picture's size at dpi: the frame, or (without a usable one) the bounds at the
// reference device's resolution.
int SizeAt(const ENHMETAHEADER& h, LONG dpi, LONG* width, LONG* height)
{
    double w = (h.rclFrame.right - double(h.rclFrame.left)) / 2540.0 * dpi;
    double ht = (h.rclFrame.bottom - double(h.rclFrame.top)) / 2540.0 * dpi;
    if (!(w > 0) || !(ht > 0)) {
        double perInchX = 96, perInchY = 96;
        if (h.szlDevice.cx > 0 && h.szlMillimeters.cx > 0 && h.szlDevice.cy > 0
            && h.szlMillimeters.cy > 0) {
            perInchX = h.szlDevice.cx * 25.4 / h.szlMillimeters.cx;
            perInchY = h.szlDevice.cy * 25.4 / h.szlMillimeters.cy;
        }
        w = (h.rclBounds.right - double(h.rclBounds.left) + 1) * dpi / perInchX;
        ht = (h.rclBounds.bottom - double(h.rclBounds.top) + 1) * dpi / perInchY;
    }
    if (!(w >= 0.5) || !(ht >= 0.5) || w > kMaxDrawnSide || ht > kMaxDrawnSide
        || w * ht > double(kMaxDrawnPixels))
        return KIT_ERROR_INV_RANGE;
    *width = LONG(std::lround(w));
    *height = LONG(std::lround(ht));
    return KIT_SUCCESS;
}

LONG DpiOf(const LoadRequest& req)
{
    return req.renderDpi > 0 ? std::min<LONG>(req.renderDpi, 1440) : 96;
}

int EmfDescribe(LoadRequest& req, KitFileInfo* info)
{
    ENHMETAHEADER header;
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(std::min<size_t>(req.size, 0xFFFFFFFFu)), req.data);
    if (!emf)
        return KIT_ERROR_FILE_FORMAT;
    const bool read = GetEnhMetaFileHeader(emf, sizeof(header), &header) == sizeof(header);
    DeleteEnhMetaFile(emf);
    if (!read || req.page != 1)
        return read ? KIT_ERROR_PAGE_NOT_FOUND : KIT_ERROR_FILE_FORMAT;
    const LONG dpi = DpiOf(req);
    const int rc = SizeAt(header, dpi, &info->Width, &info->Height);
    if (rc != KIT_SUCCESS)
        return rc;
    info->Format = KIT_FMT_EMF;
    info->BitsPerPixel = 24;
    info->Order = KIT_ORDER_BGR;
    info->XResolution = dpi;
    info->YResolution = dpi;
    info->TotalPages = 1;
    info->PageNumber = 1;
    SetCompression(info, "Vector");
    return KIT_SUCCESS;
}

int EmfInfo(const BYTE* d, size_t n, int page, KitFileInfo* info)
{
    LoadRequest req;
    req.data = d;
    req.size = n;
    req.page = page;
    return EmfDescribe(req, info);
}

int EmfLoad(LoadRequest& req, KitBitmap* bitmap)
{
    KitFileInfo info {};
    int rc = EmfDescribe(req, &info);
    if (rc != KIT_SUCCESS)
        return rc;
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(std::min<size_t>(req.size, 0xFFFFFFFFu)), req.data);
    if (!emf)
        return KIT_ERROR_FILE_FORMAT;
    KitBitmap b;
    std::memset(&b, 0, sizeof(b));
    rc = KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, info.Width, info.Height, 24, KIT_ORDER_BGR,
        nullptr, KIT_VIEW_TOP_LEFT);
    if (rc == KIT_SUCCESS) {
        std::memset(b.Data, 0xFF, b.Size); // a drawing starts on white paper
        b.XResolution = info.XResolution;
        b.YResolution = info.YResolution;
        HDC dc = KitGetBitmapDC(&b);
        if (!dc) {
            rc = KIT_ERROR_NO_MEMORY;
        } else {
            const RECT frame { 0, 0, info.Width, info.Height };
            const BOOL played = PlayEnhMetaFile(dc, emf, &frame);
            rc = KitReleaseBitmapDC(&b, dc);
            // A metafile whose records are damaged, or that a bound stopped, is not a whole
            // picture.
            if (rc == KIT_SUCCESS && !played)
                rc = KIT_ERROR_FILE_READ;
        }
    }
    DeleteEnhMetaFile(emf);
    return FinishWholeLoad(req, &b, rc, bitmap);
}

} // namespace

const Codec kMetafileCodec = { "EMF", EmfSniff, EmfInfo, EmfLoad, nullptr, nullptr, EmfDescribe };

} // namespace glimmora::kit
