// core/frame/disabled_image.cpp
//
// Disabled images are made of masks: white where the picture shows background (the menu
// colour or the 3-D highlight), black where it shows the image. The GDI layer keeps every
// bitmap at 32 bits, so a "monochrome" bitmap here holds only pure white and black, and the
// colour-to-monochrome conversion a blit into one would make (the source's background colour
// becomes white, every other colour black) is done by MatchColour below.
#include "core/frame/disabled_image.h"

#include "platform/win32/user/user.h"

namespace {

constexpr DWORD kMaskedPatternCopy = 0x00B8074A; // pattern where the source is black
constexpr DWORD kDestAndNotSource = 0x00220326; // black where the source is white
constexpr DWORD kDestOrPatternAndSource = 0x00EA02E9; // pattern where the source is white

COLORREF Rgb(COLORREF c)
{
    return c & 0x00FFFFFF;
}

// Combines into dst, by rop, the mask of src's pixels of colour key: white where they have
// it, black elsewhere.
void MatchColour(
    HDC dst, int dx, int dy, int w, int h, HDC src, int sx, int sy, COLORREF key, DWORD rop)
{
    HDC work = CreateCompatibleDC(dst);
    HBITMAP bits = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(work, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixel(work, x, y,
                Rgb(GetPixel(src, sx + x, sy + y)) == Rgb(key) ? RGB(255, 255, 255) : RGB(0, 0, 0));
    BitBlt(dst, dx, dy, w, h, work, 0, 0, rop);
    SelectObject(work, old);
    DeleteObject(bits);
    DeleteDC(work);
}

// What a colour brush leaves in a monochrome bitmap: each pixel white or black by its
// brightness.
void ToMonochrome(HDC dc, int w, int h)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            const int light = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
            SetPixel(dc, x, y, light >= 128 ? RGB(255, 255, 255) : RGB(0, 0, 0));
        }
}

} // namespace

BOOL DrawDisabledImageListImage(
    HIMAGELIST images, HDC target, int index, int x, int y, BOOL colorMask)
{
    int cx = 0, cy = 0;
    if (!images || !target || index < 0 || index >= ImageList_GetImageCount(images)
        || !ImageList_GetIconSize(images, &cx, &cy) || cx <= 0 || cy <= 0)
        return FALSE;

    HDC maskDC = CreateCompatibleDC(target);
    HDC workDC = CreateCompatibleDC(target);
    HBITMAP mask
        = colorMask ? CreateCompatibleBitmap(target, cx, cy) : CreateBitmap(cx, cy, 1, 1, nullptr);
    HBITMAP work = CreateCompatibleBitmap(target, cx, cy);
    const BOOL ready = maskDC && workDC && mask && work;
    if (ready) {
        HGDIOBJ oldMask = SelectObject(maskDC, mask);
        HGDIOBJ oldWork = SelectObject(workDC, work);

        const RECT all { 0, 0, cx, cy };
        FillRect(workDC, &all, GetSysColorBrush(COLOR_MENU));
        ImageList_Draw(images, index, workDC, 0, 0, ILD_TRANSPARENT);

        // Background is the menu colour, and the highlight colour too, since the highlight
        // copy underneath would otherwise show through the image's own light pixels.
        PatBlt(maskDC, 0, 0, cx, cy, WHITENESS);
        MatchColour(maskDC, 0, 0, cx, cy, workDC, 0, 0, GetSysColor(COLOR_MENU), SRCCOPY);
        MatchColour(maskDC, 0, 0, cx, cy, workDC, 0, 0, GetSysColor(COLOR_3DHIGHLIGHT), SRCPAINT);

        const COLORREF oldBk = SetBkColor(target, RGB(255, 255, 255));
        HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_3DHIGHLIGHT));
        HGDIOBJ oldBrush = SelectObject(target, highlight);
        BitBlt(target, x + 1, y + 1, cx, cy, maskDC, 0, 0, kMaskedPatternCopy);
        HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_3DSHADOW));
        SelectObject(target, shadow);
        BitBlt(target, x, y, cx, cy, maskDC, 0, 0, kMaskedPatternCopy);
        SelectObject(target, oldBrush);
        SetBkColor(target, oldBk);
        DeleteObject(highlight);
        DeleteObject(shadow);

        SelectObject(maskDC, oldMask);
        SelectObject(workDC, oldWork);
    }
    if (mask)
        DeleteObject(mask);
    if (work)
        DeleteObject(work);
    if (maskDC)
        DeleteDC(maskDC);
    if (workDC)
        DeleteDC(workDC);
    return ready;
}

BOOL DrawDisabledImage(HDC target, const RECT* rect, HBRUSH brush)
{
    if (!target || !rect || !brush)
        return FALSE;
    const int left = rect->left + 1, top = rect->top + 1;
    const int w = (rect->right - rect->left) - 2, h = (rect->bottom - rect->top) - 2;
    if (w <= 0 || h <= 0)
        return TRUE;

    HDC monoDC = CreateCompatibleDC(target);
    HBITMAP mono = CreateBitmap(w, h, 1, 1, nullptr);
    if (!monoDC || !mono) {
        if (mono)
            DeleteObject(mono);
        if (monoDC)
            DeleteDC(monoDC);
        return FALSE;
    }
    HGDIOBJ oldBitmap = SelectObject(monoDC, mono);
    HGDIOBJ oldMonoBrush = SelectObject(monoDC, brush);
    PatBlt(monoDC, 0, 0, w, h, PATCOPY);
    ToMonochrome(monoDC, w, h);

    const COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
    const COLORREF oldBk = SetBkColor(target, GetSysColor(COLOR_MENU));
    MatchColour(monoDC, 0, 0, w, h, target, left, top, GetSysColor(COLOR_MENU), SRCAND);
    SetBkColor(target, GetSysColor(COLOR_3DHIGHLIGHT));
    MatchColour(monoDC, 0, 0, w, h, target, left, top, GetSysColor(COLOR_3DHIGHLIGHT), SRCPAINT);

    // Expanding the mask with the target's colours (white text on black, then black text on
    // the highlight colour) clears the marked pixels and then paints them in the highlight
    // colour; as the mask holds pure white and black, both are plain raster operations.
    SetTextColor(target, RGB(255, 255, 255));
    SetBkColor(target, RGB(0, 0, 0));
    BitBlt(target, left, top, w, h, monoDC, 0, 0, kDestAndNotSource);
    SetBkColor(target, GetSysColor(COLOR_3DHIGHLIGHT));
    SetTextColor(target, RGB(0, 0, 0));
    HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_3DHIGHLIGHT));
    HGDIOBJ oldTargetBrush = SelectObject(target, highlight);
    BitBlt(target, left, top, w, h, monoDC, 0, 0, kDestOrPatternAndSource);
    SelectObject(target, oldTargetBrush);
    DeleteObject(highlight);

    SetTextColor(target, oldText);
    SetBkColor(target, oldBk);
    SelectObject(monoDC, oldMonoBrush);
    SelectObject(monoDC, oldBitmap);
    DeleteObject(mono);
    DeleteDC(monoDC);
    return TRUE;
}
