// platform/win32/gdi/internal/gdi_internal.h
//
// The objects behind GDI handles and the table that maps handles to them. Private to the
// layer.
#pragma once

#include "platform/display/surface.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/internal/region_shape.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace glimmora::gdi {

struct GdiObject {
    explicit GdiObject(DWORD type)
        : type(type)
    {
    }
    virtual ~GdiObject() = default;
    DWORD type; // OBJ_*
    bool stock = false;
};

struct Brush final : GdiObject {
    Brush()
        : GdiObject(OBJ_BRUSH)
    {
    }
    bool hollow = false;
    COLORREF color = 0;
    UINT style = BS_SOLID;
    int hatch = 0; // HS_*, for BS_HATCHED
    std::shared_ptr<const display::Surface> pattern; // BS_PATTERN; never changed once made
};

struct Pen final : GdiObject {
    Pen()
        : GdiObject(OBJ_PEN)
    {
    }
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Font final : GdiObject {
    Font()
        : GdiObject(OBJ_FONT)
    {
    }
    LOGFONT lf {};
};

struct Bitmap final : GdiObject {
    Bitmap()
        : GdiObject(OBJ_BITMAP)
    {
    }
    std::shared_ptr<display::Surface> surface;
    bool dibSection = false; // its pixels are the caller's too (CreateDIBSection)
};

struct Region final : GdiObject {
    Region()
        : GdiObject(OBJ_REGION)
    {
    }
    RegionShape shape;
};

struct DCState {
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr; // memory DCs
    COLORREF textColor = 0;
    COLORREF bkColor = 0x00FFFFFF;
    int bkMode = OPAQUE;
    UINT textAlign = TA_TOP | TA_LEFT;
    POINT viewportOrg { 0, 0 };
    // Logical to device: (l - windowOrg) * viewportExt / windowExt + viewportOrg.
    int mapMode = 1; // MM_TEXT
    POINT windowOrg { 0, 0 };
    SIZE windowExt { 1, 1 };
    SIZE viewportExt { 1, 1 };
    RECT clip {}; // surface pixels; the clip region's box when there is one
    // The clip the program selected, in surface pixels and within the DC's own clip; null
    // when it selected none. Shared and never changed, so saved states copy it cheaply.
    std::shared_ptr<const RegionShape> clipRegion;
    int stretchMode = 1; // BLACKONWHITE; how StretchDIBits samples (dib_blit.cpp)
    HPALETTE palette = nullptr; // selected logical palette; null: the default one
    int rop2 = 13; // R2_COPYPEN
    int polyFillMode = 1; // ALTERNATE
    POINT position { 0, 0 }; // MoveToEx and LineTo, logical
};

// The printer side of a printer DC (printer_dc.cpp).
struct PrinterLink {
    std::unique_ptr<PrintDevice> device; // null for an information context
    PrintDeviceCaps caps;
    enum class Doc { None, Open, InPage } doc = Doc::None;
    ABORTPROC abort = nullptr;
};

struct DeviceContext final : GdiObject {
    DeviceContext()
        : GdiObject(OBJ_DC)
    {
    }
    std::shared_ptr<display::Surface> surface;
    POINT origin { 0, 0 }; // surface position of logical (0,0) before the viewport origin
    RECT baseClip {}; // the DC's own clip (window's paint area, bitmap's bounds), surface pixels
    HWND window = nullptr;
    bool memory = false;
    DCState state;
    std::vector<DCState> saved;
    std::function<void(HDC)> onRelease;
    int dpiX = 96; // device pixels an inch: the screen's, or the printer's
    int dpiY = 96;
    std::shared_ptr<PrinterLink> printer; // printer DCs and information contexts only
};

// GetDeviceCaps of a printer DC or information context.
int PrinterDeviceCaps(const PrintDeviceCaps& caps, int index);

// The table. Lookups return a reference that keeps the object alive while it is used.
HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> LookupObject(const void* h);
template <typename T> std::shared_ptr<T> LookupAs(const void* h)
{
    return std::dynamic_pointer_cast<T>(LookupObject(h));
}
bool RemoveObject(const void* h);

// The colour a brush paints with: false for a hollow brush or an unknown handle.
bool BrushColour(HBRUSH brush, COLORREF* colour);

// How a brush paints surface pixels, with a binary raster operation (R2_*) between it and
// what is there. Settled once per drawing call from the brush and the DC.
struct BrushPaint {
    enum class Kind { Hollow, Solid, Hatch, Pattern };
    Kind kind = Kind::Hollow;
    std::uint32_t colour = 0;
    std::uint32_t back = 0; // hatch gaps, when opaque
    bool opaque = false;
    int hatch = 0;
    std::shared_ptr<const display::Surface> pattern;
    int rop2 = 13;
    // Paints pixels [left, right) of surface row y (row points at its first pixel).
    void Span(std::uint32_t* row, LONG y, LONG left, LONG right) const;
    // The brush's own pixel at a surface point, as raster operations take it: hatch gaps are
    // the background colour, a hollow brush black.
    std::uint32_t At(LONG x, LONG y) const;
};
BrushPaint PaintFor(const DeviceContext& dc, HBRUSH brush, int rop2);
// The binary raster operation of pen (or brush) pixel p over destination d.
std::uint32_t Rop2(int rop2, std::uint32_t p, std::uint32_t d);
// Paints a shape in surface pixels, within the DC's clip. Surface lock held.
void PaintShape(DeviceContext& dc, const RegionShape& shape, const BrushPaint& paint);

// The surface rectangle a DC may draw on (its clip), intersected with the surface.
RECT DeviceClip(const DeviceContext& dc);
// The surface rectangles a DC may draw on: DeviceClip, cut by the clip region if any.
std::vector<RECT> DeviceClipRects(const DeviceContext& dc);
// Whether a surface pixel is inside the DC's clip.
bool InDeviceClip(const DeviceContext& dc, LONG x, LONG y);
// Makes shape (surface pixels) the DC's clip region, within its own clip; the kind.
int SetClipShape(DeviceContext& dc, const RegionShape& shape);
// Logical to device coordinates (the DC's own pixels, before its origin on the surface).
// Results past the range of a coordinate are clamped.
POINT LogicalToDevice(const DCState& state, long long x, long long y);
// Device to logical coordinates.
POINT DeviceToLogical(const DCState& state, long long x, long long y);
// Logical to surface coordinates.
inline POINT ToSurface(const DeviceContext& dc, int x, int y)
{
    if (dc.state.mapMode == 1 && dc.state.windowOrg.x == 0 && dc.state.windowOrg.y == 0)
        return POINT { x + dc.origin.x + dc.state.viewportOrg.x,
            y + dc.origin.y + dc.state.viewportOrg.y };
    POINT d = LogicalToDevice(dc.state, x, y);
    return POINT { d.x + dc.origin.x, d.y + dc.origin.y };
}

inline std::uint32_t ToPixel(COLORREF c)
{
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF FromPixel(std::uint32_t p)
{
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

} // namespace glimmora::gdi
