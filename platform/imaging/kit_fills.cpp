// platform/imaging/kit_fills.cpp
//
// A gradient is a position t in [0, 1] for every pixel centre, cut into bands; the pixels
// are written into one 32-bit picture and painted with a single StretchDIBits. Patterns
// are hatch brushes over a solid background.
#include "platform/imaging/kit_fills.h"

#include "platform/imaging/kit_codes.h"
#include "platform/win32/gdi/memory_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace {

constexpr double kKitFillsPi = 3.14159265358979323846;

// Where a pixel at (u, v) (0..1 across the rectangle) lies along the gradient; negative for
// an unknown kind.
double GradientPosition(int gradient, double u, double v)
{
    // Both are 0 on the centre line and 1 at the edges, so u = 0.25 and u = 0.75 each give cu =
    // 0.5. The two-way, rectangular and elliptical kinds are built on them.
    const double cu = std::fabs(2 * u - 1), cv = std::fabs(2 * v - 1);
    switch (gradient) {
    case 1000:
        return u;
    case 1001:
        return 1 - u;
    case 1002:
        return v;
    case 1003:
        return 1 - v;
    case 1004:
        return (u + v) / 2;
    case 1005:
        return (u + 1 - v) / 2;
    case 1006:
        return (1 - u + v) / 2;
    case 1007:
        return (2 - u - v) / 2;
    case 1008:
        return 1 - cu;
    case 1009:
        return cu;
    case 1010:
        return 1 - cv;
    case 1011:
        return cv;
    case 1012:
        // u + v is 1 along the diagonal from right-top to left-bottom, so t peaks at 1 there and
        // falls to 0 in the other two corners.
        return 1 - std::fabs(u + v - 1);
    case 1013:
        return std::fabs(u + v - 1);
    case 1014:
        return 1 - std::fabs(u - v);
    case 1015:
        return std::fabs(u - v);
    default:
        break;
    }
    if (gradient >= 2000 && gradient <= 2007) {
        // Distance from the corner in the larger of the two directions: L-shaped bands.
        static const int kLeft[] = { 1, 1, 0, 0 }, kTop[] = { 1, 0, 1, 0 };
        // Both groups of four list the corners in the same order, so 2001 and 2005 share c = 1,
        // left-bottom. At u = 0.2, v = 0.9 that gives du = 0.2, dv = 0.1 and d = 0.2: t is 0.8 for
        // 2001 and 0.2 for 2005.
        const int c = (gradient - 2000) % 4;
        const double du = kLeft[c] ? u : 1 - u, dv = kTop[c] ? v : 1 - v;
        const double d = std::max(du, dv);
        return gradient < 2004 ? 1 - d : d; // towards a corner ends there in the second colour
    }
    if (gradient == 3000 || gradient == 3001) {
        const double d = std::max(cu, cv);
        return gradient == 3000 ? 1 - d : d;
    }
    if (gradient == 4000 || gradient == 4001) {
        // The ellipse touches the middle of each side. The corners lie beyond it at up to sqrt(2),
        // and the cap gives them the colour of the rim.
        const double d = std::min(1.0, std::sqrt(cu * cu + cv * cv));
        return gradient == 4000 ? 1 - d : d;
    }
    if (gradient >= 5000 && gradient <= 5007) {
        // The angle round the centre, measured clockwise from the side or corner named.
        static const double kStart[] = { 180, 0, 270, 90, 225, 135, 315, 45 };
        // v grows downwards, so atan2 turns clockwise on screen from 0 at the right. For 5002 a
        // pixel straight above the centre has -90 - 270 = -360, which wraps to 0 and starts the
        // sweep.
        double a = std::atan2(v - 0.5, u - 0.5) * 180 / kKitFillsPi - kStart[gradient - 5000];
        while (a < 0)
            a += 360;
        // A tiny negative angle can round to exactly 360 when 360 is added; this brings it back to
        // 0 and keeps t below 1.
        while (a >= 360)
            a -= 360;
        return a / 360;
    }
    return -1;
}

BYTE KitFillsMix(BYTE a, BYTE b, int i, int n)
{
    // The difference is taken in int because it may be negative. Band 0 is exactly a and band n -
    // 1 exactly b: 0 to 255 in three bands gives 0, 127, 255. A single band divides by 1 and stays
    // a.
    return static_cast<BYTE>(a + (static_cast<int>(b) - a) * i / std::max(1, n - 1));
}

} // namespace

BOOL KitIsGradientStyle(int gradient)
{
    // Every known kind has a position of 0 or more at the centre, so GradientPosition remains the
    // one list of valid kinds.
    return GradientPosition(gradient, 0.5, 0.5) >= 0 ? TRUE : FALSE;
}

int KitPaintGradient(
    HDC hdc, const RECT* rect, int gradient, COLORREF first, COLORREF second, int steps)
{
    if (!hdc || !rect || !KitIsGradientStyle(gradient))
        return KIT_ERROR_INV_PARAMETER;
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (w <= 0 || h <= 0)
        return KIT_SUCCESS;
    // Only the part the DC shows is computed: positions stay those of the whole rectangle.
    RECT visible {};
    // An empty clip box is not an error here; it leaves through the x1 <= x0 test below.
    if (GetClipBox(hdc, &visible) == RGN_ERROR)
        visible = *rect;
    // The four bounds are offsets within rect: with rect from 100 to 300 and 150 to 200 visible,
    // x0 is 50 and x1 is 100.
    const LONG x0 = std::max(rect->left, visible.left) - rect->left;
    const LONG y0 = std::max(rect->top, visible.top) - rect->top;
    const LONG x1 = std::min(rect->right, visible.right) - rect->left;
    const LONG y1 = std::min(rect->bottom, visible.bottom) - rect->top;
    if (x1 <= x0 || y1 <= y0)
        return KIT_SUCCESS;
    // Zero or negative steps become one band, a flat fill in the first colour.
    const int bands = std::clamp(steps, 1, 256);
    std::vector<std::uint32_t> colours(static_cast<size_t>(bands));
    // Blue goes in the low byte, as 32-bit DIB pixels need; a COLORREF holds red there.
    for (int i = 0; i < bands; ++i)
        colours[size_t(i)]
            = std::uint32_t(KitFillsMix(GetBValue(first), GetBValue(second), i, bands))
            | std::uint32_t(KitFillsMix(GetGValue(first), GetGValue(second), i, bands)) << 8
            | std::uint32_t(KitFillsMix(GetRValue(first), GetRValue(second), i, bands)) << 16;
    const LONG pw = x1 - x0, ph = y1 - y0;
    std::vector<std::uint32_t> pixels;
    try {
        pixels.resize(static_cast<size_t>(pw) * static_cast<size_t>(ph));
    } catch (const std::bad_alloc&) {
        return KIT_ERROR_NO_MEMORY;
    }
    for (LONG y = 0; y < ph; ++y) {
        // Adding y0 and dividing by the full height makes a partial repaint match its
        // surroundings.
        const double v = (y0 + y + 0.5) / h;
        std::uint32_t* row = pixels.data() + static_cast<size_t>(y) * size_t(pw);
        for (LONG x = 0; x < pw; ++x) {
            const double t = GradientPosition(gradient, (x0 + x + 0.5) / w, v);
            // With 4 bands, t = 0.6 picks band 2; t = 1 would pick band 4, so it is clamped to 3.
            row[x] = colours[size_t(std::clamp(static_cast<int>(t * bands), 0, bands - 1))];
        }
    }
    const BITMAPINFO info = glimmora::gdi::TopDownBitmapInfo(pw, ph);
    // Source and destination sizes are equal, so nothing is scaled.
    StretchDIBits(hdc, rect->left + x0, rect->top + y0, pw, ph, 0, 0, pw, ph, pixels.data(), &info,
        DIB_RGB_COLORS, SRCCOPY);
    return KIT_SUCCESS;
}

int KitPaintPattern(HDC hdc, const RECT* rect, int pattern, COLORREF lines, COLORREF background)
{
    if (!hdc || !rect || pattern < KIT_PATTERN_SOLID || pattern > KIT_PATTERN_LAST)
        return KIT_ERROR_INV_PARAMETER;
    // The solid style takes the lines colour and ignores background.
    HBRUSH solid = CreateSolidBrush(pattern == KIT_PATTERN_SOLID ? lines : background);
    FillRect(hdc, rect, solid);
    DeleteObject(solid);
    if (pattern != KIT_PATTERN_SOLID) {
        // Styles 1-6 are the hatch kinds in their order.
        HBRUSH hatch = CreateHatchBrush(pattern - 1, lines);
        // In opaque mode the gaps between the hatch lines would be filled with the DC's own
        // background colour, covering the fill just painted. The caller's mode is put back
        // afterwards.
        const int oldMode = SetBkMode(hdc, TRANSPARENT);
        FillRect(hdc, rect, hatch);
        SetBkMode(hdc, oldMode);
        DeleteObject(hatch);
    }
    return KIT_SUCCESS;
}

// Draws the fill into a temporary 24-bit bitmap of the rectangle's size, then lets KitPaintEffect
// bring that bitmap onto hdc. Note that color2 comes before color1 in the parameters, while color1
// is the line colour or the gradient's start.
int KitPaintFillEffect(HDC hdc, int style, COLORREF color2, COLORREF color1, int steps,
    const RECT* rect, const KitEffectOptions* options, KitEffectCallback callback, void* data)
{
    const bool pattern = style >= KIT_PATTERN_SOLID && style <= KIT_PATTERN_LAST;
    if (!hdc || !rect || !options || (!pattern && !KitIsGradientStyle(style)))
        return KIT_ERROR_INV_PARAMETER;
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    // Unlike KitPaintGradient, which treats an empty rectangle as success, this refuses it before
    // a bitmap is created.
    if (w <= 0 || h <= 0)
        return KIT_ERROR_INV_PARAMETER;
    KitBitmap fill {};
    int rc = KitCreateBitmap(
        &fill, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    if (rc != KIT_SUCCESS)
        return rc;
    HDC dc = KitGetBitmapDC(&fill);
    if (!dc) {
        KitFreeBitmap(&fill);
        return KIT_ERROR_NO_MEMORY;
    }
    // The bitmap has its own origin, so the fill is drawn from 0, 0 and not at rect's position.
    const RECT all { 0, 0, w, h };
    if (pattern)
        KitPaintPattern(dc, &all, style, color1, color2);
    else
        KitPaintGradient(dc, &all, style, color1, color2, steps);
    // The DC is given back before the effect uses the bitmap. If that fails, the effect is skipped
    // and the error is returned, with the bitmap still freed below.
    rc = KitReleaseBitmapDC(&fill, dc);
    if (rc == KIT_SUCCESS)
        rc = KitPaintEffect(hdc, &fill, rect, options, callback, data);
    KitFreeBitmap(&fill);
    return rc;
}
