// platform/imaging/kit_effects.cpp
//
// Gradients, bevelled frames, effect text and device-bitmap read-back over the GDI layer.
#include "platform/imaging/kit_effects.h"

#include "platform/imaging/internal/kit_effect_families.h"
#include "platform/imaging/internal/kit_internal.h"
#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/gdi/surface_dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Paints GDI effects on a device context and moves pictures between device bitmaps and kit
// bitmaps. Gradients, frames and the wipe wand are built from solid rectangles, and effect text is
// the same text drawn in several shifted, coloured passes. A transition picks a shape from the
// effect code, then paints successive distance ranges, while family codes are handed to the kit's
// own family painter. A prepared random effect waits in a mutex-guarded global until the next
// random run takes it. The bitmap DC pair copies pixels out to a new DC and back again, and the
// release call destroys that DC.
void FillSolid(HDC hdc, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour)
{
    if (right <= left || bottom <= top)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old = SelectObject(hdc, brush);
    PatBlt(hdc, left, top, right - left, bottom - top, PATCOPY);
    SelectObject(hdc, old);
    DeleteObject(brush);
}

// Linear blend of a towards b at step i of n, with both ends exact: i = 0 gives a and i = n - 1
// gives b. From 0 to 255 in 4 steps it yields 0, 85, 170, 255. The max keeps a single step from
// dividing by zero, which then yields a.
BYTE Mix(BYTE a, BYTE b, int i, int n)
{
    return static_cast<BYTE>(a + (static_cast<int>(b) - a) * i / std::max(1, n - 1));
}

// A bevel of width w along rect: top and left in one colour, bottom and right in the other;
// rect narrows by w.
void Bevel(HDC hdc, RECT& r, int w, COLORREF topLeft, COLORREF bottomRight)
{
    if (w <= 0)
        return;
    // Each turn draws a one-pixel ring and shrinks r, so the caller's next bevel starts inside
    // this one. The loop also stops once either side is down to one pixel, so a width too large
    // for the rectangle cannot turn it inside out.
    for (int i = 0; i < w && r.right - r.left > 1 && r.bottom - r.top > 1; ++i) {
        FillSolid(hdc, r.left, r.top, r.right, r.top + 1, topLeft);
        FillSolid(hdc, r.left, r.top, r.left + 1, r.bottom, topLeft);
        // Drawn after the top and left edges, so the shared top right and bottom left corner
        // pixels end up in the bottomRight colour.
        FillSolid(hdc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
        FillSolid(hdc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
        ++r.left;
        ++r.top;
        --r.right;
        --r.bottom;
    }
}

} // namespace

// Fills rect with bands of solid colour running from first to second. An odd style runs the bands
// left to right, an even one top to bottom. An empty rectangle counts as success and paints
// nothing.
int KitGradientFill(
    HDC hdc, const RECT* rect, int style, COLORREF first, COLORREF second, int steps)
{
    if (!hdc || !rect)
        return KIT_ERROR_INV_PARAMETER;
    const bool across = (style % 2) != 0;
    const LONG length = across ? rect->right - rect->left : rect->bottom - rect->top;
    if (length <= 0)
        return KIT_SUCCESS;
    // At most 256 bands and never more than there are pixels, so every band is at least one pixel
    // thick.
    const int bands = static_cast<int>(std::clamp<LONG>(std::clamp(steps, 1, 256), 1, length));
    for (int i = 0; i < bands; ++i) {
        // Both edges come from the same formula, so one band's end is the next one's start and
        // rounding leaves no gap. A length of 10 in 4 bands gives edges at 0, 2, 5, 7 and 10.
        const LONG from = length * i / bands;
        const LONG to = length * (i + 1) / bands;
        const COLORREF c = RGB(Mix(GetRValue(first), GetRValue(second), i, bands),
            Mix(GetGValue(first), GetGValue(second), i, bands),
            Mix(GetBValue(first), GetBValue(second), i, bands));
        if (across)
            FillSolid(hdc, rect->left + from, rect->top, rect->left + to, rect->bottom, c);
        else
            FillSolid(hdc, rect->left, rect->top + from, rect->right, rect->top + to, c);
    }
    return KIT_SUCCESS;
}

// Draws three nested rings, outer bevel, flat border, inner bevel, by passing one shrinking
// rectangle through Bevel. A raised bevel has its highlight at the top left, a sunken one its
// shadow there. A ring of width zero or less is skipped without moving the next one.
int KitDraw3DFrame(HDC hdc, RECT* rect, DWORD flags, int borderWidth, COLORREF borderColor,
    int innerWidth, COLORREF innerShadow, COLORREF innerHighlight, int outerWidth,
    COLORREF outerShadow, COLORREF outerHighlight)
{
    if (!hdc || !rect)
        return KIT_ERROR_INV_PARAMETER;
    RECT r = *rect;
    if (flags & KIT_FRAME_OUTER_RAISED)
        Bevel(hdc, r, outerWidth, outerHighlight, outerShadow);
    else
        Bevel(hdc, r, outerWidth, outerShadow, outerHighlight);
    Bevel(hdc, r, borderWidth, borderColor, borderColor);
    if (flags & KIT_FRAME_INNER_RAISED)
        Bevel(hdc, r, innerWidth, innerHighlight, innerShadow);
    else
        Bevel(hdc, r, innerWidth, innerShadow, innerHighlight);
    // The caller's rectangle changes only on request; it then holds the area left inside all three
    // rings, ready for content.
    if (flags & KIT_FRAME_NARROW)
        *rect = r;
    return KIT_SUCCESS;
}

namespace {

// One pass of styled text: the text drawn moved by (dx, dy) in a colour.
struct TextLayer {
    int dx;
    int dy;
    COLORREF colour;
};

// Moves each channel the given percentage of the way to towards, 0 for darker or 255 for lighter.
// At 60 percent a channel of 100 becomes 193 towards 255 and 40 towards 0.
COLORREF Shade(COLORREF c, int towards, int percent)
{
    auto part = [&](BYTE v) { return BYTE(v + (towards - v) * percent / 100); };
    return RGB(part(GetRValue(c)), part(GetGValue(c)), part(GetBValue(c)));
}

// The passes of a text style, back to front; the text itself comes last.
std::vector<TextLayer> TextLayers(
    DWORD style, int xOffset, int yOffset, COLORREF text, COLORREF shadow, COLORREF border)
{
    std::vector<TextLayer> layers;
    const COLORREF light = Shade(text, 255, 60);
    switch (style) {
    case 1:
    case 2:
    case 8:
    case 9:
    case 3:
    case 4:
    case 10:
    case 11: {
        // The eight bevel styles differ in three ways: inset or raised, the caller's shadow colour
        // or a darkened text colour, and a depth of one or two pixels. Style 9, for example, is
        // inset, uses the shadow colour and is two pixels deep, which makes four edge passes
        // before the text.
        const bool inset = style == 1 || style == 2 || style == 8 || style == 9;
        const bool heavy = style == 2 || style == 4 || style == 9 || style == 11;
        const int depth = style >= 8 ? 2 : 1;
        const COLORREF dark = heavy ? shadow : Shade(text, 0, 60);
        // Light from the top left: an inset text's top left edge is in shadow.
        const COLORREF topLeft = inset ? dark : light, bottomRight = inset ? light : dark;
        // The deepest pair goes first so that the nearer pair, and finally the text, cover it.
        for (int d = depth; d >= 1; --d) {
            layers.push_back({ -d, -d, topLeft });
            layers.push_back({ d, d, bottomRight });
        }
        break;
    }
    // A zero offset would put the shadow exactly under the text, so that pass is dropped.
    case 5:
        if (xOffset || yOffset)
            layers.push_back({ xOffset, yOffset, shadow });
        break;
    case 6:
    case 7: {
        // The block below takes one pass per pixel of the longer offset, so clamping the offsets
        // bounds how many times the text is drawn.
        const int x = std::clamp(xOffset, -KIT_TEXT_MAX_BLOCK, KIT_TEXT_MAX_BLOCK);
        const int y = std::clamp(yOffset, -KIT_TEXT_MAX_BLOCK, KIT_TEXT_MAX_BLOCK);
        const int n = std::max(std::abs(x), std::abs(y));
        // Walks from the far end of the block back to the text in steps of at most one pixel on
        // each axis, which makes the shadow look solid. Offsets 4 and 2 give (4,2), (3,1), (2,1),
        // (1,0). With both offsets zero n is 0, so the loop and its division never run.
        for (int i = n; i >= 1; --i)
            layers.push_back({ x * i / n, y * i / n, shadow });
        // Style 7 adds an outline: the text in the border colour at its eight neighbouring
        // positions, over the block and under the text.
        if (style == 7)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy)
                        layers.push_back({ dx, dy, border });
        break;
    }
    default:
        break;
    }
    layers.push_back({ 0, 0, text });
    return layers;
}

// Reads from the background DC's origin, not from area's position, so the background must hold the
// picture for area starting at (0, 0). A null background leaves what is already on hdc.
void CopyBackground(HDC hdc, const RECT& area, HDC background)
{
    if (background)
        BitBlt(hdc, area.left, area.top, area.right - area.left, area.bottom - area.top, background,
            0, 0, SRCCOPY);
}

} // namespace

// Draws the layers back to front with DrawText, each in a copy of the area moved by the layer's
// offset. The font, background mode and text colour of hdc are restored before returning.
int KitDrawEffectText(HDC hdc, LPCTSTR text, const RECT* rect, DWORD flags, int xOffset,
    int yOffset, COLORREF textColor, COLORREF shadowColor, COLORREF borderColor, HFONT font,
    HDC background)
{
    if (!hdc || !text || !rect)
        return KIT_ERROR_INV_PARAMETER;
    RECT area = *rect;
    CopyBackground(hdc, area, background);
    HGDIOBJ oldFont = font ? SelectObject(hdc, font) : nullptr;
    // With an opaque background each pass would wipe out the passes beneath it.
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(hdc);
    UINT format = DT_NOPREFIX | DT_EXTERNALLEADING;
    if (flags & KIT_TEXT_WORDBREAK)
        format |= DT_WORDBREAK;
    if (flags & KIT_TEXT_CENTER)
        format |= DT_CENTER;
    else if (flags & KIT_TEXT_RIGHT)
        format |= DT_RIGHT;
    // Vertical placement is done by hand: the text is measured with the same format flags and the
    // area's top moves down by half the spare height, or by all of it for bottom alignment.
    // DT_CALCRECT rewrites its rectangle, hence the copy. Text taller than the area stays at the
    // top. If both flags are set, centring wins.
    if (flags & (KIT_TEXT_WHOLE_AREA | KIT_TEXT_BOTTOM)) {
        RECT measure = area;
        DrawText(hdc, text, -1, &measure, format | DT_CALCRECT);
        const LONG spare = (area.bottom - area.top) - (measure.bottom - measure.top);
        if (spare > 0)
            area.top += (flags & KIT_TEXT_WHOLE_AREA) ? spare / 2 : spare;
    }
    for (const TextLayer& layer : TextLayers(
             flags & KIT_TEXT_KIND_MASK, xOffset, yOffset, textColor, shadowColor, borderColor)) {
        RECT r = area;
        r.left += layer.dx;
        r.right += layer.dx;
        r.top += layer.dy;
        r.bottom += layer.dy;
        SetTextColor(hdc, layer.colour);
        DrawText(hdc, text, -1, &r, format);
    }
    SetTextColor(hdc, oldColour);
    SetBkMode(hdc, oldMode);
    if (oldFont)
        SelectObject(hdc, oldFont);
    return KIT_SUCCESS;
}

// Lays the lines out as an upright block around the centre of rect, then turns each line's start
// point by angle and draws it with a font tilted by the same angle. The block is always centred
// vertically; the alignment flags act only along the lines. Lines break at newline characters,
// with no word wrapping.
int KitDrawRotatedEffectText(HDC hdc, LPCTSTR text, const RECT* rect, DWORD flags, int angle,
    int xOffset, int yOffset, COLORREF textColor, COLORREF shadowColor, COLORREF borderColor,
    HFONT font, HDC background)
{
    if (!hdc || !text || !rect)
        return KIT_ERROR_INV_PARAMETER;
    CopyBackground(hdc, *rect, background);
    LOGFONT lf {};
    // A null font, or a handle GetObject cannot read, falls back to the default GUI font.
    if (!font || !GetObject(font, sizeof lf, &lf))
        GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    HFONT upright = CreateFontIndirect(&lf);
    // LOGFONT angles are in tenths of a degree, counterclockwise, so 900 is a quarter turn. The
    // radian conversion further down divides by 1800 for the same reason.
    lf.lfEscapement = lf.lfOrientation = angle;
    HFONT turned = CreateFontIndirect(&lf);
    // Both fonts are made before either is selected, so this exit has no DC state to restore.
    if (!upright || !turned) {
        if (upright)
            DeleteObject(upright);
        if (turned)
            DeleteObject(turned);
        return KIT_ERROR_NO_MEMORY;
    }

    // The lines and their widths, measured upright.
    std::vector<std::string> lines;
    // Splits at each newline and drops a carriage return before it. Empty lines are kept so that
    // they still take up height, and the text after the last newline is always added, so there is
    // at least one line.
    for (const char *p = text, *q = text;; ++q)
        if (*q == '\n' || *q == '\0') {
            std::string line(p, size_t(q - p));
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
            if (!*q)
                break;
            p = q + 1;
        }
    HGDIOBJ oldFont = SelectObject(hdc, upright);
    TEXTMETRIC tm {};
    GetTextMetrics(hdc, &tm);
    const int lineHeight = tm.tmHeight + tm.tmExternalLeading;
    std::vector<int> widths;
    for (const std::string& line : lines) {
        SIZE size {};
        GetTextExtentPoint32(hdc, line.c_str(), int(line.size()), &size);
        widths.push_back(size.cx);
    }

    // Angle in radians; the layout that follows works in coordinates relative to the centre of
    // rect and rounds only when drawing, so rounding errors do not build up from line to line.
    const double a = angle * 3.14159265358979323846 / 1800.0;
    const double c = std::cos(a), s = std::sin(a);
    const double cx = (rect->left + rect->right) / 2.0, cy = (rect->top + rect->bottom) / 2.0;
    const double halfWidth = (rect->right - rect->left) / 2.0;
    // Half the block lies above the centre: three lines of height 20 start at -30.
    const double blockTop = -double(lineHeight) * double(lines.size()) / 2;
    SelectObject(hdc, turned);
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldColour = GetTextColor(hdc);
    for (const TextLayer& layer : TextLayers(
             flags & KIT_TEXT_KIND_MASK, xOffset, yOffset, textColor, shadowColor, borderColor)) {
        SetTextColor(hdc, layer.colour);
        for (size_t i = 0; i < lines.size(); ++i) {
            // The line's top left relative to the centre, upright, then turned
            // counterclockwise on the screen (y grows downwards).
            double x = -halfWidth;
            if (flags & KIT_TEXT_CENTER)
                x = -widths[i] / 2.0;
            else if (flags & KIT_TEXT_RIGHT)
                x = halfWidth - widths[i];
            const double y = blockTop + double(lineHeight) * double(i);
            // For a quarter turn c is 0 and s is 1, so a line starting at (-50, 0) moves to (0,
            // 50): it begins below the centre and reads upwards. The layer offset is added after
            // the turn, so shadows fall in the same screen direction at every angle.
            const double tx = x * c + y * s, ty = -x * s + y * c;
            TextOut(hdc, int(std::lround(cx + tx)) + layer.dx, int(std::lround(cy + ty)) + layer.dy,
                lines[i].c_str(), int(lines[i].size()));
        }
    }
    SetTextColor(hdc, oldColour);
    SetBkMode(hdc, oldMode);
    // The turned font must be out of the DC before it is deleted.
    SelectObject(hdc, oldFont);
    DeleteObject(upright);
    DeleteObject(turned);
    return KIT_SUCCESS;
}

// Creates a 24-bit, top-down BGR kit bitmap the size of ddb and copies its pixels in, dropping the
// top byte of each surface word. The palette argument is not used.
int KitChangeFromDDB(HDC hdc, KitBitmap* bitmap, HBITMAP ddb, HPALETTE)
{
    if (!bitmap || !ddb)
        return KIT_ERROR_INV_PARAMETER;
    HDC work = nullptr;
    HGDIOBJ old = nullptr;
    HDC source = hdc;
    // GDI lets a bitmap be selected into one DC at a time, so when hdc already holds ddb it is
    // read directly. Otherwise a temporary memory DC carries it and is released below.
    if (!hdc || GetCurrentObject(hdc, OBJ_BITMAP) != reinterpret_cast<HGDIOBJ>(ddb)) {
        work = CreateCompatibleDC(hdc);
        if (!work)
            return KIT_ERROR_INV_PARAMETER;
        old = SelectObject(work, ddb);
        source = work;
    }
    auto surface = glimmora::gdi::DCSurface(source);
    int rc = KIT_ERROR_INV_PARAMETER;
    if (surface && surface->Width() > 0 && surface->Height() > 0) {
        rc = KitCreateBitmap(bitmap, KIT_MEMORY_CONVENTIONAL, surface->Width(), surface->Height(),
            24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
        if (rc == KIT_SUCCESS) {
            auto lock = surface->Lock();
            for (int y = 0; y < surface->Height(); ++y) {
                const std::uint32_t* in = surface->Row(y);
                // Rows are placed by BytesPerLine rather than by width times 3, because the stored
                // row may be padded.
                BYTE* out = bitmap->Data + static_cast<size_t>(y) * bitmap->BytesPerLine;
                for (int x = 0; x < surface->Width(); ++x) {
                    out[3 * x] = static_cast<BYTE>(in[x] & 0xFF);
                    out[3 * x + 1] = static_cast<BYTE>((in[x] >> 8) & 0xFF);
                    out[3 * x + 2] = static_cast<BYTE>((in[x] >> 16) & 0xFF);
                }
            }
        }
    }
    if (work) {
        SelectObject(work, old);
        DeleteDC(work);
    }
    return rc;
}

// --- Transitions -------------------------------------------------------------------------------
//
// Every effect is a distance t that grows by the grain from 0 to the effect's length; a step
// paints only what the picture newly covers between the last distance and the next (a slide
// repaints what shows, since the picture moves), so a step costs the area it changes.

namespace {

enum class EffectFamily { None, Wipe, Rectangle, Slide, Blind };

struct EffectShape {
    EffectFamily family = EffectFamily::None;
    int direction
        = 0; // 0 towards +x, 1 towards -x, 2 towards +y, 3 towards -y; rectangles: 0 in, 1 out
};

// Maps an effect code to a family and direction. Unknown codes give the None family, whose length
// is zero, and KitPaintEffect then paints the picture in one go.
EffectShape ShapeOf(int code)
{
    if (code >= 2000 && code <= 2003)
        return { EffectFamily::Wipe, code - 2000 };
    if (code == 3000 || code == 3001)
        return { EffectFamily::Rectangle, code - 3000 };
    if (code >= 6000 && code <= 6003) {
        static const int kTowards[] = { 1, 0, 3, 2 }; // "right to left" moves towards -x
        return { EffectFamily::Slide, kTowards[code - 6000] };
    }
    if (code == 11000)
        return { EffectFamily::Blind, 2 };
    if (code == 11001)
        return { EffectFamily::Blind, 0 };
    return {};
}

RECT Rect(LONG l, LONG t, LONG r, LONG b)
{
    return RECT { l, t, r, b };
}

// r cut to within, FALSE when nothing is left.
bool Clip(RECT& r, const RECT& within)
{
    r.left = std::max(r.left, within.left);
    r.top = std::max(r.top, within.top);
    r.right = std::min(r.right, within.right);
    r.bottom = std::min(r.bottom, within.bottom);
    return r.left < r.right && r.top < r.bottom;
}

RECT Moved(RECT r, LONG dx, LONG dy)
{
    return Rect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

// The part of dest between distances a and b along the direction, for a band that starts at
// the edge the direction leaves from.
RECT Band(const RECT& dest, int direction, LONG a, LONG b)
{
    switch (direction) {
    case 0:
        return Rect(dest.left + a, dest.top, dest.left + b, dest.bottom);
    case 1:
        return Rect(dest.right - b, dest.top, dest.right - a, dest.bottom);
    case 2:
        return Rect(dest.left, dest.top + a, dest.right, dest.top + b);
    default:
        return Rect(dest.left, dest.bottom - b, dest.right, dest.bottom - a);
    }
}

// A rectangle centred in dest, scaled by n / d of its size.
RECT Centred(const RECT& dest, LONG n, LONG d)
{
    const LONG w = dest.right - dest.left, h = dest.bottom - dest.top;
    const LONG cw = d > 0 ? w * n / d : w, ch = d > 0 ? h * n / d : h;
    const LONG l = dest.left + (w - cw) / 2, t = dest.top + (h - ch) / 2;
    return Rect(l, t, l + cw, t + ch);
}

class EffectPainter {
public:
    EffectPainter(HDC hdc, const KitBitmap* bitmap, const RECT& dest, const KitEffectOptions& o)
        : m_hdc(hdc)
        , m_bitmap(bitmap)
        , m_dest(dest)
        , m_options(o)
        , m_shape(ShapeOf(o.code))
    {
    }

    // Wipes and slides cross the whole extent along their direction. A rectangle moves all sides
    // at once, so half the longer side, rounded up, is enough: 101 pixels take 51. Blinds run in
    // parallel, so one blind's width is the length, or less in a narrower destination.
    LONG Length() const
    {
        const LONG w = m_dest.right - m_dest.left, h = m_dest.bottom - m_dest.top;
        switch (m_shape.family) {
        case EffectFamily::Wipe:
        case EffectFamily::Slide:
            return m_shape.direction < 2 ? w : h;
        case EffectFamily::Rectangle:
            return (std::max(w, h) + 1) / 2;
        case EffectFamily::Blind:
            return std::min<LONG>(KIT_EFFECT_BLIND, m_shape.direction < 2 ? w : h);
        default:
            return 0;
        }
    }

    // Paints what changes between distances a and b (a < b <= Length()).
    void Step(LONG a, LONG b)
    {
        const LONG length = Length();
        switch (m_shape.family) {
        case EffectFamily::Wipe:
            Paint(Band(m_dest, m_shape.direction, a, b));
            // The wand lies just ahead of the new edge. The next step's picture band and wand
            // together cover the old wand, and at the full length the wand falls outside the
            // destination and is clipped away.
            Wand(Band(m_dest, m_shape.direction, b, b + static_cast<LONG>(m_options.wandWidth)));
            break;
        case EffectFamily::Rectangle: {
            // Out: the centred rectangle grows from nothing; in: the uncovered centre shrinks.
            const RECT outer = m_shape.direction == 1 ? Centred(m_dest, b, length)
                                                      : Centred(m_dest, length - a, length);
            const RECT inner = m_shape.direction == 1 ? Centred(m_dest, a, length)
                                                      : Centred(m_dest, length - b, length);
            // The ring between outer and inner as four strips that do not overlap: top and bottom
            // at full width, left and right between them. One step's inner or outer rectangle is
            // the next step's other one, so no gap opens between steps. Strips without area are
            // skipped by Paint.
            Paint(Rect(outer.left, outer.top, outer.right, inner.top));
            Paint(Rect(outer.left, inner.bottom, outer.right, outer.bottom));
            Paint(Rect(outer.left, inner.top, inner.left, inner.bottom));
            Paint(Rect(inner.right, inner.top, outer.right, inner.bottom));
            break;
        }
        case EffectFamily::Slide: {
            // The picture enters from the side the direction leaves from, t pixels of it shown.
            const LONG w = m_dest.right - m_dest.left, h = m_dest.bottom - m_dest.top;
            static const LONG kX[] = { 1, -1, 0, 0 }, kY[] = { 0, 0, 1, -1 };
            const int d = m_shape.direction;
            // The picture is shifted back by the part not yet shown. With a width of 100 and b =
            // 30 in direction 0 it sits 70 pixels to the left, and its last 30 columns fill the
            // first 30 of the destination.
            const LONG hidden = (d < 2 ? w : h) - b;
            const RECT at = Moved(m_dest, -kX[d] * hidden, -kY[d] * hidden);
            const RECT shown = Band(m_dest, m_shape.direction, 0, b);
            KitPaintDC(m_hdc, m_bitmap, nullptr, nullptr, &at, &shown, SRCCOPY);
            break;
        }
        case EffectFamily::Blind: {
            if (a == 0 && b >= length) {
                // Every blind whole at once (the catalogue's grain does it in one step): one
                // copy, not one for each blind's narrow band.
                Whole();
                break;
            }
            const bool across = m_shape.direction == 0;
            const LONG extent = across ? m_dest.right - m_dest.left : m_dest.bottom - m_dest.top;
            // Each blind advances by the same a to b range within its own strip. Clamping to end
            // handles a narrower last blind and stops the wand from covering columns of the next
            // blind that earlier steps have already painted.
            for (LONG start = 0; start < extent; start += KIT_EFFECT_BLIND) {
                const LONG end = std::min(start + KIT_EFFECT_BLIND, extent);
                const LONG from = std::min(start + a, end), to = std::min(start + b, end);
                const LONG wand = std::min(to + static_cast<LONG>(m_options.wandWidth), end);
                Paint(Band(m_dest, m_shape.direction, from, to));
                Wand(Band(m_dest, m_shape.direction, to, wand));
            }
            break;
        }
        default:
            break;
        }
    }

    void Whole() { Paint(m_dest); }

private:
    void Paint(RECT clip)
    {
        if (!Clip(clip, m_dest))
            return;
        // The full destination goes along with each clip, so the picture keeps the same position
        // and scale in every step and the pieces join up.
        KitPaintDC(m_hdc, m_bitmap, nullptr, nullptr, &m_dest, &clip, SRCCOPY);
    }
    void Wand(RECT r)
    {
        if (m_options.wandWidth == 0 || !Clip(r, m_dest))
            return;
        FillSolid(m_hdc, r.left, r.top, r.right, r.bottom, m_options.wandColor);
    }

    HDC m_hdc;
    const KitBitmap* m_bitmap;
    RECT m_dest;
    KitEffectOptions m_options;
    EffectShape m_shape;
};

} // namespace

BOOL KitPaintsEffectInSteps(int code)
{
    return ShapeOf(code).family != EffectFamily::None || glimmora::kit::IsEffectFamilyCode(code)
        ? TRUE
        : FALSE;
}

namespace {

// The effect a random run will paint, dealt when the run was prepared so that what it needs
// could be made ahead. Kept for the next run at that size only; any other run deals anew.
struct RandomPick {
    int code = 0;
    LONG width = 0;
    LONG height = 0;
};

std::mutex g_randomPickLock;
RandomPick g_randomPick;

// The code list must not be empty, since its size is the divisor. Draws on the process-wide rand
// sequence.
int DealRandomEffect()
{
    const std::vector<int>& codes = glimmora::kit::SteppedEffectCodes();
    return codes[size_t(std::rand()) % codes.size()];
}

int TakeRandomEffect(LONG width, LONG height)
{
    RandomPick pick;
    {
        std::lock_guard<std::mutex> hold(g_randomPickLock);
        // Taking and clearing happen under one lock, so two runs cannot use the same pick. It is
        // cleared even when the size turns out not to match.
        pick = std::exchange(g_randomPick, RandomPick {});
    }
    if (pick.code != 0 && pick.width == width && pick.height == height)
        return pick.code;
    return DealRandomEffect();
}

} // namespace

// Lets a caller have a family effect's data made before the paint call. For the random code the
// effect is dealt here and remembered with its size, so preparation and painting agree on it; a
// second call replaces the earlier pick. An empty size does nothing.
void KitPrepareEffect(int code, LONG width, LONG height)
{
    if (width <= 0 || height <= 0)
        return;
    if (code == KIT_EFFECT_RANDOM) {
        code = DealRandomEffect();
        // The lock ends with this block, so preparing the family below does not hold up another
        // thread taking a pick.
        std::lock_guard<std::mutex> hold(g_randomPickLock);
        g_randomPick = RandomPick { code, width, height };
    }
    if (glimmora::kit::IsEffectFamilyCode(code))
        glimmora::kit::PrepareEffectFamily(code, width, height);
}

// Runs a whole transition synchronously, sleeping between steps on the calling thread. The
// callback is asked after each step, and a zero return stops the run with the picture partly
// painted.
int KitPaintEffect(HDC hdc, const KitBitmap* bitmap, const RECT* dest,
    const KitEffectOptions* options, KitEffectCallback callback, void* data)
{
    if (!hdc || !dest || !options || dest->right <= dest->left || dest->bottom <= dest->top)
        return KIT_ERROR_INV_PARAMETER;
    if (!bitmap || !bitmap->Data || bitmap->Width <= 0 || bitmap->Height <= 0)
        return KIT_ERROR_INV_BITMAP;
    KitEffectOptions chosen = *options;
    if (chosen.code == KIT_EFFECT_RANDOM)
        chosen.code = TakeRandomEffect(dest->right - dest->left, dest->bottom - dest->top);
    // The family painter receives the resolved code, so a random pick reaches it as a concrete
    // effect.
    if (glimmora::kit::IsEffectFamilyCode(chosen.code))
        return glimmora::kit::PaintEffectFamily(hdc, bitmap, *dest, chosen, callback, data);
    EffectPainter painter(hdc, bitmap, *dest, chosen);
    const LONG length = painter.Length();
    // Codes without a shape are painted at once, without asking the callback.
    if (length <= 0) {
        painter.Whole();
        return KIT_SUCCESS;
    }
    // A grain of zero would never advance the loop, so it counts as 1; the upper bound keeps the
    // value inside a LONG. A length of 100 with a grain of 30 stops at 30, 60, 90 and 100.
    const LONG grain = static_cast<LONG>(std::clamp<UINT>(options->grain, 1, 0x7FFFFFFF));
    for (LONG a = 0; a < length;) {
        const LONG b = std::min(length, a + grain);
        painter.Step(a, b);
        a = b;
        if (callback && callback(data) == 0)
            return KIT_ERROR_USER_ABORT;
        // No wait after the last step, when there is nothing left to paint.
        if (options->delay != 0 && a < length)
            Sleep(options->delay);
    }
    return KIT_SUCCESS;
}

// --- Drawing onto a bitmap -------------------------------------------------------------------

namespace {

using glimmora::kit::BgraToRow;
using glimmora::kit::PaletteMatcher;
using glimmora::kit::RowPtr;
using glimmora::kit::RowToBgra;

// Surface pixels are 0x00RRGGBB words; the kit's working rows are B, G, R, A bytes.
void BgraToSurface(const BYTE* bgra, std::uint32_t* out, LONG width)
{
    for (LONG x = 0; x < width; ++x, bgra += 4)
        out[x]
            = std::uint32_t(bgra[0]) | std::uint32_t(bgra[1]) << 8 | std::uint32_t(bgra[2]) << 16;
}

void SurfaceToBgra(const std::uint32_t* in, BYTE* bgra, LONG width)
{
    for (LONG x = 0; x < width; ++x, bgra += 4) {
        bgra[0] = BYTE(in[x] & 0xFF);
        bgra[1] = BYTE((in[x] >> 8) & 0xFF);
        bgra[2] = BYTE((in[x] >> 16) & 0xFF);
    }
}

} // namespace

// Returns a new memory DC holding a copy of the bitmap's pixels, or null on failure. Drawing on it
// does not touch the bitmap until KitReleaseBitmapDC copies the pixels back; that call also frees
// the DC and its device bitmap.
HDC KitGetBitmapDC(const KitBitmap* bitmap)
{
    if (!glimmora::kit::IsValidBitmap(bitmap))
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return nullptr;
    HBITMAP ddb = CreateCompatibleBitmap(dc, bitmap->Width, bitmap->Height);
    auto surface = ddb ? (SelectObject(dc, ddb), glimmora::gdi::DCSurface(dc)) : nullptr;
    // The surface must match the bitmap exactly, because the copy below walks both by the same row
    // and column counts.
    if (!surface || surface->Width() != bitmap->Width || surface->Height() != bitmap->Height) {
        // The DC goes first, since a bitmap still selected into a DC cannot be deleted.
        DeleteDC(dc);
        if (ddb)
            DeleteObject(ddb);
        return nullptr;
    }
    std::vector<BYTE> bgra(size_t(bitmap->Width) * 4);
    auto lock = surface->Lock();
    for (LONG y = 0; y < bitmap->Height; ++y) {
        RowToBgra(bitmap, RowPtr(bitmap, y), bgra.data());
        BgraToSurface(bgra.data(), surface->Row(int(y)), bitmap->Width);
    }
    return dc;
}

// Copies the DC's pixels back into the bitmap and destroys the DC and its device bitmap. Both are
// destroyed even if the bitmap is invalid or its size no longer matches, so hdc must not be used
// again after the call.
int KitReleaseBitmapDC(KitBitmap* bitmap, HDC hdc)
{
    if (!hdc)
        return KIT_ERROR_INV_PARAMETER;
    // Fetched while the DC still exists, because the device bitmap is known only through it.
    HGDIOBJ ddb = GetCurrentObject(hdc, OBJ_BITMAP);
    auto surface = glimmora::gdi::DCSurface(hdc);
    int rc = KIT_ERROR_INV_BITMAP;
    if (glimmora::kit::IsValidBitmap(bitmap) && surface && surface->Width() == bitmap->Width
        && surface->Height() == bitmap->Height) {
        std::vector<BYTE> bgra(size_t(bitmap->Width) * 4);
        // Built once from the bitmap's palette and shared by all rows.
        PaletteMatcher matcher(bitmap->Palette, bitmap->Colors);
        auto lock = surface->Lock();
        for (LONG y = 0; y < bitmap->Height; ++y) {
            BYTE* row = RowPtr(bitmap, y);
            // The row is read first because the surface carries no fourth byte: SurfaceToBgra then
            // overwrites just blue, green and red, and the old fourth byte goes back with the new
            // colours.
            RowToBgra(bitmap, row, bgra.data()); // keeps the fourth byte
            SurfaceToBgra(surface->Row(int(y)), bgra.data(), bitmap->Width);
            BgraToRow(bitmap, bgra.data(), row, &matcher);
        }
        rc = KIT_SUCCESS;
    }
    DeleteDC(hdc);
    if (ddb)
        DeleteObject(ddb);
    return rc;
}
