// show/image_zoom.h
//
// CImageZoom places a shown image in a client rectangle for a zoom setting and converts
// rectangles between image and window coordinates. It knows nothing of windows or bitmaps:
// every call is given the client rectangle. Zoom: 0 best fit (shrink only, centred), -1 fit
// to width, -2 fit to height, 1 or more a percentage (100 actual size). All scaling is
// MulDiv (64-bit product, rounded).
#pragma once

#include "platform/win32/kernel/kernel.h"

class CImageZoom {
public:
    static constexpr int kBestFit = 0;
    static constexpr int kFitWidth = -1;
    static constexpr int kFitHeight = -2;

    CImageZoom() = default;

    void SetImageSize(SIZE size)
    {
        m_width = size.cx;
        m_height = size.cy;
    }
    void GetImageSize(SIZE& size) const { size = SIZE { m_width, m_height }; }
    // A negative value other than -1 and -2 is ignored.
    void SetZoom(int zoom);
    int GetZoom() const { return m_zoom; }

    // The image's size after zooming: (0, 0) without an image or at best fit; fit to width
    // gives width 0 and the scaled height, fit to height height 0 and the scaled width.
    void GetScaledSize(SIZE& size, LONG left, LONG top, LONG right, LONG bottom) const;

    // direction 1: image to window coordinates; 0: window to image coordinates. The
    // rectangle is left alone when the image has no size.
    void GetImageRect(int direction, RECT& rc, LONG left, LONG top, LONG right, LONG bottom) const;

    // The effective percentage in that client rectangle; 0 without an image.
    int GetZoomPercent(LONG left, LONG top, LONG right, LONG bottom) const;

    // What a scrolling view paints: the destination and source rectangles (the source
    // clipped to the image, widened by a pixel so rounding leaves no seam) and where the
    // whole image lies in the window.
    void GetPaintRects(const RECT& client, const RECT& imageArea, POINT scroll, RECT& dest,
        RECT& source, RECT& image) const;

private:
    struct Scale {
        int num;
        int den;
        int x;
        int y;
    };
    Scale GetScale(LONG left, LONG top, LONG right, LONG bottom) const;

    LONG m_width = 0;
    LONG m_height = 0;
    int m_zoom = kBestFit;
};
