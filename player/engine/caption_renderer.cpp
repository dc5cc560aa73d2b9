// player/engine/caption_renderer.cpp
//
// CCaptionRenderer. The GDI layer always has AlphaBlend, so the box is never left out for
// want of it; a blend that fails leaves the text on its background colour for that call.
#include "player/engine/caption_renderer.h"

#include "platform/ole/ref_counted.h"

#include <atomic>
#include <cstring>
#include <new>

// {07E2C5D3-A6E1-44F8-AD81-F30EB0BF9AD7}
const IID IID_ICaptionRenderer
    = { 0x07E2C5D3, 0xA6E1, 0x44F8, { 0xAD, 0x81, 0xF3, 0x0E, 0xB0, 0xBF, 0x9A, 0xD7 } };

namespace {

// Draws or measures a caption with GDI, in a style the object holds by value. Draw makes the font
// when there is none, then either measures and stops, or places the rectangle, tries the
// translucent box and writes the text over it. SetStyle drops the font so that the next Draw
// builds one from the new style. All renderers share one transparency value, which is read afresh
// for each box. A back colour equal to kNoColor means that the text gets no background colour.
constexpr DWORD kNoColor = 0xFFFFFFFFu;
std::atomic<DWORD> g_transparency { 96 }; // the low byte is every box's constant alpha

class CCaptionRenderer final
    : public CRefCounted<Implements<ICaptionRenderer, IID_ICaptionRenderer>> {
public:
    CCaptionRenderer() { DefaultCaptionStyle(m_style); }

    STDMETHODIMP_(void) SetStyle(const CaptionStyle* style) override
    {
        if (style)
            m_style = *style;
        else
            DefaultCaptionStyle(m_style);
        // Draw makes a font only when m_font is null, so without this it would go on using the old
        // style's font.
        DropFont();
    }

    STDMETHODIMP_(void) GetStyle(CaptionStyle* style) override
    {
        if (style)
            *style = m_style;
    }

    STDMETHODIMP_(void) Draw(HDC hdc, const RECT* rect, RECT* measure, LPCSTR text) override
    {
        // A null rect also does nothing, and measure is then left as it was.
        if (!text || !rect)
            return;
        RECT r = *rect;
        if (!m_font) {
            LOGFONT lf;
            // The style's font member must hold at least a whole LOGFONT, as that many bytes are
            // copied.
            std::memcpy(&lf, m_style.font, sizeof lf);
            m_font = CreateFontIndirect(&lf);
        }
        // When no font could be made, the context's current one serves and there is nothing to put
        // back.
        HGDIOBJ oldFont = m_font ? SelectObject(hdc, m_font) : nullptr;
        // The style's 0, 1 and 2 are the values of DT_LEFT, DT_CENTER and DT_RIGHT, so they go
        // straight into the flags. DT_NOPREFIX lets an ampersand show as itself.
        const UINT flags = m_style.horizontal | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
        if (measure) {
            *measure = r;
            const int height = DrawText(hdc, text, -1, measure, flags | DT_CALCRECT);
            measure->bottom = measure->top + height;
            if (oldFont)
                SelectObject(hdc, oldFont);
            return;
        }
        // Must come before DrawBox, which builds its box from the moved rectangle.
        Place(hdc, text, flags, r);
        const bool boxed = m_style.opacity < kOpaqueCaption && DrawBox(hdc, text, flags, r);

        const COLORREF oldText = SetTextColor(hdc, m_style.textColor);
        // A blended box takes the place of coloured cells; if the blend failed, boxed is false and
        // the cells come back.
        const bool colouredCells = m_style.backColor != kNoColor && !boxed;
        COLORREF oldBack = 0;
        int oldMode = 0;
        if (colouredCells) {
            oldBack = SetBkColor(hdc, m_style.backColor);
        } else {
            oldMode = SetBkMode(hdc, TRANSPARENT);
        }
        DrawText(hdc, text, -1, &r, flags);
        SetTextColor(hdc, oldText);
        if (colouredCells)
            SetBkColor(hdc, oldBack);
        else
            SetBkMode(hdc, oldMode);
        if (oldFont)
            SelectObject(hdc, oldFont);
    }

private:
    ~CCaptionRenderer() override { DropFont(); }

    void DropFont()
    {
        if (m_font)
            DeleteObject(m_font);
        // Null keeps a second call from deleting twice and tells Draw to make a new font.
        m_font = nullptr;
    }

    // Moves r to the vertical placement; a caption taller than r keeps the whole of it.
    void Place(HDC hdc, LPCSTR text, UINT flags, RECT& r) const
    {
        if (m_style.vertical == 0)
            return;
        RECT m = r;
        DrawText(hdc, text, -1, &m, flags | DT_CALCRECT);
        const LONG height = m.bottom - m.top;
        const LONG room = r.bottom - r.top;
        if (height >= room)
            return;
        if (m_style.vertical == 1) {
            // An odd remainder goes above the text: with room 100 and height 31, (100 - 31 + 1) /
            // 2 puts 35 rows above and leaves 34 below.
            const LONG top = r.top + (room - height + 1) / 2;
            r = RECT { r.left, top, r.right, top + height };
        } else {
            r = RECT { r.left, r.bottom - height, r.right, r.bottom };
        }
    }

    // The translucent box behind the text's lines; TRUE when it was blended.
    bool DrawBox(HDC hdc, LPCSTR text, UINT flags, const RECT& r) const
    {
        RECT b = r;
        DrawText(hdc, text, -1, &b, flags | DT_CALCRECT);
        const LONG w = b.right - b.left;
        RECT box { r.left, r.top, r.right, r.bottom };
        // Leaves a margin beside the text. For r from 0 to 200 and w 60, left gives 0 to 62,
        // centre 68 to 132 and right 138 to 200.
        switch (m_style.horizontal) {
        case 0:
            box.right = r.left + w + 2;
            break;
        case 1:
            box.left = r.left + (r.right - r.left - w - 4) / 2;
            box.right = box.left + w + 4;
            break;
        case 2:
            box.left = r.right - w - 2;
            break;
        }
        // At the top, Place left r at its full height, so the box is cut to the text here;
        // otherwise r has already been fitted where there was room.
        if (m_style.vertical == 0)
            box.bottom = r.top + (b.bottom - b.top);
        const int width = box.right - box.left;
        const int height = box.bottom - box.top;
        if (width <= 0 || height <= 0)
            return false;
        HDC memory = CreateCompatibleDC(hdc);
        // Made from hdc and not from memory: a new memory context holds a monochrome bitmap, and a
        // bitmap compatible with it would lose the colour.
        HBITMAP bitmap = CreateCompatibleBitmap(hdc, width, height);
        HBRUSH brush = CreateSolidBrush(m_style.backColor == kNoColor ? 0 : m_style.backColor);
        bool drawn = false;
        if (memory && bitmap && brush) {
            HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
            HGDIOBJ oldBrush = SelectObject(memory, brush);
            PatBlt(memory, 0, 0, width, height, PATCOPY);
            // The alpha counts out of 255: 96 lays about 38 percent of the box colour over the
            // picture.
            const BLENDFUNCTION blend { AC_SRC_OVER, 0,
                static_cast<BYTE>(g_transparency.load() & 0xFF), 0 };
            drawn = AlphaBlend(
                hdc, box.left, box.top, width, height, memory, 0, 0, width, height, blend);
            // The context's own objects go back first, since GDI doesn't delete a bitmap that is
            // still selected.
            SelectObject(memory, oldBrush);
            SelectObject(memory, oldBitmap);
        }
        if (brush)
            DeleteObject(brush);
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
        return drawn;
    }

    CaptionStyle m_style;
    HFONT m_font = nullptr; // made from the style on the first Draw after a change
};

} // namespace

HRESULT CreateCaptionRenderer(ICaptionRenderer** renderer)
{
    return NewObject<CCaptionRenderer>(renderer);
}

DWORD GetCaptionsTransparency()
{
    return g_transparency.load();
}

void SetCaptionsTransparency(DWORD value)
{
    // Kept whole, though boxes use only the low byte: 300 reads back as 300 but blends as 44.
    // Boxes already drawn don't change.
    g_transparency.store(value);
}
