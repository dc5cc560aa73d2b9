// show/image_zoom.cpp
//
// The scale and offset of each zoom setting, and the rectangle conversions built on them.
#include "show/image_zoom.h"

#include "core/picture_frame.h"

namespace {

void Offset(RECT& rc, LONG dx, LONG dy)
{
    rc.left += dx;
    rc.right += dx;
    rc.top += dy;
    rc.bottom += dy;
}

// Edges are half-open, so rectangles that only touch count as empty. An empty result becomes all
// zeros, so callers never meet a rectangle with right before left.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT rc { a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
        a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom };
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        rc = RECT { 0, 0, 0, 0 };
    return rc;
}

// A picture at least as large as the client starts at 0. A smaller one gets half the spare room:
// client 800 and scaled 500 give 150.
LONG Centre(LONG client, LONG scaled)
{
    return scaled < client ? (client - scaled) / 2 : 0;
}

} // namespace

void CImageZoom::SetZoom(int zoom)
{
    if (zoom < 0 && zoom != kFitWidth && zoom != kFitHeight)
        return;
    m_zoom = zoom;
}

void CImageZoom::GetScaledSize(SIZE& size, LONG left, LONG top, LONG right, LONG bottom) const
{
    size = SIZE { 0, 0 };
    // The width is tested first because fit to width divides by it. The height is a divisor only
    // for fit to height, which tests it itself.
    if (m_width == 0 || m_zoom == kBestFit)
        return;
    if (m_zoom == kFitWidth) {
        size.cy = MulDiv(m_height, right - left, m_width);
        return;
    }
    if (m_zoom == kFitHeight) {
        size.cx = m_height == 0 ? 0 : MulDiv(m_width, bottom - top, m_height);
        return;
    }
    if (m_zoom == 100) {
        size = SIZE { m_width, m_height };
        return;
    }
    size = SIZE { MulDiv(m_width, m_zoom, 100), MulDiv(m_height, m_zoom, 100) };
}

// The result reads as window = image * num / den + (x, y), with x and y relative to the client's
// left top corner. den can be the image's width or height, so callers must rule out a zero size
// first, as GetImageRect does.
CImageZoom::Scale CImageZoom::GetScale(LONG left, LONG top, LONG right, LONG bottom) const
{
    const LONG clientWidth = right - left;
    const LONG clientHeight = bottom - top;
    SIZE scaled;
    GetScaledSize(scaled, left, top, right, bottom);
    switch (m_zoom) {
    case kFitWidth:
        return Scale { clientWidth, m_width, 0, Centre(clientHeight, scaled.cy) };
    case kFitHeight:
        return Scale { clientHeight, m_height, Centre(clientWidth, scaled.cx), 0 };
    case kBestFit: {
        const RECT client { left, top, right, bottom };
        RECT fitted {};
        FitRectToFrame(&fitted, &client, m_width, m_height, FIT_HCENTER | FIT_VCENTER);
        // An image that exceeds the client on neither side keeps 100/100. Otherwise one ratio
        // serves both axes: a fitted width of 800 for an image 1600 wide gives 800/1600.
        Scale s { 100, 100, fitted.left - left, fitted.top - top };
        if (m_width > clientWidth) {
            s.num = fitted.right - fitted.left;
            s.den = m_width;
        } else if (m_height > clientHeight) {
            s.num = fitted.bottom - fitted.top;
            s.den = m_height;
        }
        return s;
    }
    default:
        // A 400x300 image at 50 in an 800x600 client scales to 200x150 and so starts at (300,
        // 225).
        return Scale { m_zoom, 100, Centre(clientWidth, scaled.cx),
            Centre(clientHeight, scaled.cy) };
    }
}

void CImageZoom::GetImageRect(
    int direction, RECT& rc, LONG left, LONG top, LONG right, LONG bottom) const
{
    if (m_width == 0 || m_height == 0)
        return;
    const Scale s = GetScale(left, top, right, bottom);
    // Scaling comes before the offset here, and the inverse below undoes them in the opposite
    // order. With 50/100 and x = 300, image 100 becomes 50 + 300 = 350, and back (350 - 300) * 100
    // / 50 = 100.
    if (direction == 1) {
        rc = RECT { MulDiv(rc.left, s.num, s.den), MulDiv(rc.top, s.num, s.den),
            MulDiv(rc.right, s.num, s.den), MulDiv(rc.bottom, s.num, s.den) };
        Offset(rc, s.x, s.y);
        return;
    }
    // A client without width at fit to width, or without height at fit to height, makes num 0,
    // which the inverse would divide by.
    if (s.num == 0)
        return;
    Offset(rc, -s.x, -s.y);
    rc = RECT { MulDiv(rc.left, s.den, s.num), MulDiv(rc.top, s.den, s.num),
        MulDiv(rc.right, s.den, s.num), MulDiv(rc.bottom, s.den, s.num) };
}

int CImageZoom::GetZoomPercent(LONG left, LONG top, LONG right, LONG bottom) const
{
    if (m_width == 0 || m_height == 0)
        return 0;
    RECT rc { 0, 0, m_width, m_height };
    GetImageRect(1, rc, left, top, right, bottom);
    // The offset cancels in the difference, leaving only the scale: 400 pixels shown 800 wide give
    // 200.
    return MulDiv(rc.right - rc.left, 100, m_width);
}

void CImageZoom::GetPaintRects(const RECT& client, const RECT& imageArea, POINT scroll, RECT& dest,
    RECT& source, RECT& image) const
{
    const bool bestFit = m_zoom == kBestFit;
    RECT c = client;
    RECT a = imageArea;
    Offset(c, scroll.x, scroll.y);
    Offset(a, scroll.x, scroll.y);
    if (bestFit) {
        // At best fit only the image area counts, and both rectangles are moved so that the area
        // starts at 0, since GetScale's offsets are relative to that corner.
        c = Intersect(c, a);
        const LONG ax = a.left;
        const LONG ay = a.top;
        Offset(c, -ax, -ay);
        Offset(a, -ax, -ay);
    }
    GetImageRect(0, c, a.left, a.top, a.right, a.bottom);
    // One pixel more on every side, so that rounding never leaves an unpainted seam.
    Offset(c, -1, -1);
    // Together with the shift above, left and top end 3 pixels further out and right and bottom 1.
    c.left -= 2;
    c.top -= 2;
    c.right += 2;
    c.bottom += 2;
    source = Intersect(c, RECT { 0, 0, m_width, m_height });

    const LONG dx = -scroll.x + (bestFit ? imageArea.left : 0);
    const LONG dy = -scroll.y + (bestFit ? imageArea.top : 0);
    // The destination is computed from the clipped source rather than from the client, so both
    // describe the same whole image pixels.
    dest = source;
    GetImageRect(1, dest, a.left, a.top, a.right, a.bottom);
    Offset(dest, dx, dy);
    image = RECT { 0, 0, m_width, m_height };
    GetImageRect(1, image, a.left, a.top, a.right, a.bottom);
    Offset(image, dx, dy);
}
