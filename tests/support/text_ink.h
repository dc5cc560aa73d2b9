// tests/support/text_ink.h
//
// Whether a text a window shows is whole: the pixel columns of a window's surface that hold a
// text's ink, against the columns the same text takes drawn alone in the same font. A text cut
// by the edge of its box shows fewer. Counting columns, not comparing pictures, leaves the
// text's place out: a test need not know where a control puts it.
#pragma once

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace glimmora::test {

// The columns of r in dc (a window's or a memory device context) with a pixel that stands
// out from background by more than a faint edge of anti-aliasing does.
inline int InkColumns(HDC dc, const RECT& r, COLORREF background)
{
    int columns = 0;
    for (LONG x = r.left; x < r.right; ++x)
        for (LONG y = r.top; y < r.bottom; ++y) {
            const COLORREF c = GetPixel(dc, x, y);
            const int d = std::max({ std::abs(GetRValue(c) - GetRValue(background)),
                std::abs(GetGValue(c) - GetGValue(background)),
                std::abs(GetBValue(c) - GetBValue(background)) });
            if (d > 48) {
                ++columns;
                break;
            }
        }
    return columns;
}

// The ink columns of one line of text drawn alone in font, dark on light; format as the
// window draws it (without DT_NOPREFIX a '&' underlines the next character).
inline int TextInkColumns(HFONT font, const std::string& text, UINT format = 0)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT size {};
    DrawText(dc, text.c_str(), -1, &size, format | DT_SINGLELINE | DT_CALCRECT);
    const RECT all { 0, 0, size.right + 20, size.bottom + 4 };
    HBITMAP bitmap = CreateCompatibleBitmap(screen, all.right, all.bottom);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT at { 10, 2, all.right, all.bottom };
    DrawText(dc, text.c_str(), -1, &at, format | DT_SINGLELINE);
    const int columns = InkColumns(dc, all, RGB(255, 255, 255));
    DeleteObject(white);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return columns;
}

} // namespace glimmora::test
