// imageedit/caption_painter.cpp
//
// The painter reads the options at every Draw, so a change made in the options dialog shows
// on the next repaint without telling the painters.
#include "imageedit/caption_painter.h"

#include "core/options.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace {

// Once set, stays set for the process: a blend that failed once is not tried again.
std::atomic<bool> g_blendingUnavailable { false };

// A copy of the options for one Draw. OptionsOfKind fills it by position, so the order of the
// fields must match both of its initialiser lists.
struct CaptionOptions {
    RECT percent; // left, top, width, height
    COLORREF text;
    COLORREF background;
    BOOL useBackground;
    LOGFONT font;
    // 0 is left, 1 centre and 2 right; for alignVert 0 is top, 1 middle and any other value
    // bottom.
    DWORD alignHorz;
    DWORD alignVert;
    DWORD transparency;
};

// Kind 1 has its own set of options, the others share the general one. Kind 3 then overrides its
// copy, leaving the globals alone: the whole area, top left, and a font height of -9, where the
// minus sign asks for character height instead of cell height.
CaptionOptions OptionsOfKind(int kind)
{
    if (kind == 1)
        return { g_ImageViewRelativeRect, g_ImageViewTextColor, g_ImageViewTextBkColor,
            g_ImageViewUseBkColor != 0, g_ImageViewTextFont, g_ImageViewAlignHorz,
            g_ImageViewAlignVert, g_ImageCaptionsTransparency };
    CaptionOptions o { g_RelativeRect, g_TextColor, g_TextBkColor, g_UseClrBk != 0, g_TextFont,
        g_AlignHorz, g_AlignVert, g_CaptionsTransparency };
    if (kind == 3) {
        o.percent = RECT { 0, 0, 100, 100 };
        o.font.lfHeight = -9;
        o.alignHorz = 0;
        o.alignVert = 0;
    }
    return o;
}

// Blends a band of colour over rect of dc with the constant alpha; false when the blend
// failed.
bool BlendBand(HDC dc, const RECT& band, COLORREF colour, BYTE alpha)
{
    const int w = band.right - band.left, h = band.bottom - band.top;
    // An empty band counts as success; returning false would make Draw switch blending off for the
    // whole process.
    if (w <= 0 || h <= 0)
        return true;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    bool ok = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        HBRUSH brush = CreateSolidBrush(colour);
        const RECT all { 0, 0, w, h };
        FillRect(memory, &all, brush);
        DeleteObject(brush);
        // With no per-pixel alpha format, the constant alone sets the strength: 0 leaves dc as it
        // was, 255 covers it fully.
        BLENDFUNCTION blend { AC_SRC_OVER, 0, alpha, 0 };
        // An exception is turned into a plain failure so that the clean-up below still runs.
        try {
            ok = AlphaBlend(dc, band.left, band.top, w, h, memory, 0, 0, w, h, blend) != FALSE;
        } catch (...) {
            ok = false;
        }
        // The bitmap has to leave the memory DC before it can be deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    if (memory)
        DeleteDC(memory);
    return ok;
}

} // namespace

BOOL IsCaptionBlendingUnavailable()
{
    return g_blendingUnavailable.load() ? TRUE : FALSE;
}

// Lets the next Draw try blending again, for all painters at once, since the flag is shared.
void ResetCaptionBlending()
{
    g_blendingUnavailable = false;
}

// Blending needs a reported major version of at least 5; a failed version query counts as too old.
CCaptionPainter::CCaptionPainter()
{
    if (!g_blendingUnavailable.load()) {
        OSVERSIONINFO version {};
        version.dwOSVersionInfoSize = sizeof(version);
        if (!GetVersionEx(&version) || version.dwMajorVersion < 5)
            g_blendingUnavailable = true;
    }
}

// No interface is offered, whatever the id; the caller's pointer is cleared so that it holds
// nothing stale.
HRESULT CCaptionPainter::QueryInterface(REFIID, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

// A kind outside 1 to 3 is ignored but still returned: SetKind(7) keeps the old kind and returns
// 7.
int CCaptionPainter::SetKind(int kind)
{
    if (kind >= 1 && kind <= 3)
        m_kind = kind;
    return kind;
}

// Places the text box, lays a blended band behind the text if it can, then draws the text and
// restores the DC settings it changed. A failed blend is not an error: the same call falls back to
// the plain background.
HRESULT CCaptionPainter::Draw(HDC dc, const RECT* area, RECT* textRect, const char* text)
{
    if (!area || !text)
        return E_INVALIDARG;
    const CaptionOptions o = OptionsOfKind(m_kind);

    const int areaW = area->right - area->left, areaH = area->bottom - area->top;
    RECT box;
    // The percentages are of the area's size: in an area 200 wide, a left of 10 and a width of 80
    // give a box from 20 to 180.
    box.left = area->left + MulDiv(areaW, o.percent.left, 100);
    box.top = area->top + MulDiv(areaH, o.percent.top, 100);
    box.right = box.left + MulDiv(areaW, o.percent.right, 100);
    box.bottom = box.top + MulDiv(areaH, o.percent.bottom, 100);

    HFONT font = CreateFontIndirect(&o.font);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    UINT format = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    if (o.alignHorz == 1)
        format |= DT_CENTER;
    else if (o.alignHorz == 2)
        format |= DT_RIGHT;

    RECT placed = box;
    // DrawText aligns vertically only for single lines, so the wrapped height is measured on a
    // copy, which DT_CALCRECT overwrites. In a box 100 high, text 30 high goes to 35 for the
    // middle or 70 for the bottom; text that does not fit starts at the top.
    if (o.alignVert != 0) {
        RECT measure = box;
        DrawText(dc, text, -1, &measure, format | DT_CALCRECT);
        const LONG textH = measure.bottom - measure.top, boxH = box.bottom - box.top;
        if (textH < boxH) {
            placed.top = o.alignVert == 1 ? box.top + (boxH - textH) / 2 : box.bottom - textH;
            placed.bottom = placed.top + textH;
        }
    }
    // For top alignment, or text too tall, this is the whole box and not the measured text.
    if (textRect)
        *textRect = placed;

    bool blended = false;
    if (o.transparency < 255 && !g_blendingUnavailable.load()) {
        RECT exact = placed;
        DrawText(dc, text, -1, &exact, format | DT_CALCRECT);
        const LONG tw = exact.right - exact.left, th = exact.bottom - exact.top;
        RECT band = placed;
        // The band hugs the text with a small margin. Centred text 96 wide in a box 200 wide gets
        // a band from 50 to 150, two pixels more on each side.
        if (o.alignHorz == 0) {
            band.right = placed.left + tw + 2;
        } else if (o.alignHorz == 2) {
            band.left = placed.right - tw - 2;
        } else {
            band.left = placed.left + ((box.right - box.left) - tw - 4) / 2;
            band.right = band.left + tw + 4;
        }
        // Top-aligned text still has the full box height here, so the band is cut to the text.
        if (o.alignVert == 0)
            band.bottom = placed.top + th;
        // Clamped before narrowing, as 256 would otherwise wrap to 0.
        const BYTE alpha = static_cast<BYTE>(std::min<DWORD>(g_RealCaptionsTransparency, 255));
        blended = BlendBand(dc, band, o.useBackground ? o.background : RGB(0, 0, 0), alpha);
        if (!blended)
            g_blendingUnavailable = true;
    }

    const COLORREF oldColour = SetTextColor(dc, o.text);
    int oldMode = 0;
    COLORREF oldBk = CLR_INVALID;
    // A blended band already is the background, so the text then goes over it transparently. Just
    // one of oldBk and oldMode is set, which tells the restoring code below what to undo.
    if (!blended && o.useBackground)
        oldBk = SetBkColor(dc, o.background);
    else
        oldMode = SetBkMode(dc, TRANSPARENT);
    DrawText(dc, text, -1, &placed, format);
    SetTextColor(dc, oldColour);
    if (oldBk != CLR_INVALID)
        SetBkColor(dc, oldBk);
    if (oldMode)
        SetBkMode(dc, oldMode);
    // The old font goes back first, because a font still selected into a DC must not be deleted.
    if (oldFont)
        SelectObject(dc, oldFont);
    if (font)
        DeleteObject(font);
    return S_OK;
}

// On success the caller owns the new painter; when memory runs out, *out is null.
HRESULT CreateCaptionPainter(CCaptionPainter** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CCaptionPainter;
    return *out ? S_OK : E_OUTOFMEMORY;
}
