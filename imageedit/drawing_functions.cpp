// imageedit/drawing_functions.cpp
//
// The functions that draw onto the picture: 3D border (the thumbnails' bevelled edge drawn by
// the image-file layer), red eye reduction (pupils found by their hue inside the selection
// and grown through neighbouring reddish pixels) and draw text (one text through the GDI
// layer on a device context over the bitmap).
#include "imageedit/drawing_functions.h"
#include "imageedit/internal/function_parameters.h"
#include "imageedit/internal/image_function_base.h"
#include "imageedit/internal/palette_keeper.h"
#include "imageedit/selection/bitmap_region.h"
#include "imageedit/selection/selection_region.h"

#include "core/color_functions.h"
#include "core/log_font.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/resize_and_border.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_effects.h"
#include "platform/win32/gdi/gdi.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Creates the functions that paint into the bitmap itself, chosen by id in CreateDrawingFunction.
// The border is drawn by the image-file layer between the two halves of CPaletteKeeper: the
// constructor notes depth and palette beforehand, and Restore brings the bitmap back to them
// afterwards. Red eye reduction first builds a map of how red each selected pixel is, grows the
// pupils in that map, and only then rewrites the rows. Draw text borrows a device context from the
// kit, places the text by its alignment, and gives the context back before it reports a result.
CPaletteKeeper::CPaletteKeeper(const KitBitmap* bitmap)
{
    if (!bitmap || bitmap->BitsPerPixel > 8)
        return;
    m_bits = bitmap->BitsPerPixel;
    m_palette.reset(GetBitmapPalette(bitmap, &m_colors));
}

int CPaletteKeeper::Restore(KitBitmap* bitmap) const
{
    // The orientation is put right for bitmaps of every depth, including those for which no
    // palette was kept.
    if (bitmap->ViewPerspective != KIT_VIEW_TOP_LEFT)
        KitChangeViewPerspective(bitmap, KIT_VIEW_TOP_LEFT);
    // Without a kept palette, or when the drawing left the depth alone, there is nothing to
    // convert.
    if (!m_palette || bitmap->BitsPerPixel == m_bits)
        return KIT_SUCCESS;
    // The bitmap is both source and target, so it is converted in place, onto the colours it had
    // before.
    return KitColorResBitmap(
        bitmap, bitmap, m_bits, KIT_CRF_USER_PALETTE, m_palette.get(), m_colors);
}

namespace {

using namespace function_parameters;

// --- 1000 3D Border -----------------------------------------------------------------------

// The record the image-file layer draws thumbnail borders from; eight of its fields are the
// function's parameters, the others keep their defaults.
class C3DBorder : public CImageFunction {
public:
    using Params = ResizeParams;
    Params m_params;

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool progress, CParamBag*, CBatchItem*) override
    {
        // A border wider than the picture or a light source off the four corners would ask
        // the drawing for what it cannot do.
        ResizeParams record = m_params;
        // Limits apply to the copy, so SaveParameters still stores what was set: a width of 500
        // draws as 100, and a light corner of 7 as corner 0.
        record.borderSize = std::min<DWORD>(record.borderSize, 100);
        record.lightCorner = record.lightCorner > 3 ? 0 : record.lightCorner;
        // Must be created before the drawing, because it records the depth and palette as they are
        // at this moment.
        const CPaletteKeeper keeper(b);
        Apply3DBorder(b, record, progress ? TRUE : FALSE);
        // The code of the conversion goes to m_lastKitResult only; the method returns S_OK
        // whatever it is.
        m_lastKitResult = keeper.Restore(b);
        return S_OK;
    }
    void LoadParameters(IPropertySet* s) override
    {
        // The record's DWORD fields load as colours do: a 32-bit value as it is.
        LoadColor(s, PID_BORDER_STYLE, m_params.borderKind);
        LoadColor(s, PID_BORDER_LIGHT, m_params.lightCorner);
        LoadColor(s, PID_BORDER_WIDTH, m_params.borderSize);
        LoadInt(s, PID_BORDER_LIT, m_params.litVertical);
        LoadInt(s, PID_BORDER_HALF_LIT, m_params.litHorizontal);
        LoadInt(s, PID_BORDER_SHADOW, m_params.shadowVertical);
        LoadInt(s, PID_BORDER_HALF_SHADOW, m_params.shadowHorizontal);
        LoadColor(s, PID_BORDER_BACKGROUND, m_params.fillColor);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        s->SetUInt32ById(PID_BORDER_STYLE, m_params.borderKind);
        s->SetUInt32ById(PID_BORDER_LIGHT, m_params.lightCorner);
        s->SetUInt32ById(PID_BORDER_WIDTH, m_params.borderSize);
        SaveInt(s, PID_BORDER_LIT, m_params.litVertical);
        SaveInt(s, PID_BORDER_HALF_LIT, m_params.litHorizontal);
        SaveInt(s, PID_BORDER_SHADOW, m_params.shadowVertical);
        SaveInt(s, PID_BORDER_HALF_SHADOW, m_params.shadowHorizontal);
        s->SetUInt32ById(PID_BORDER_BACKGROUND, m_params.fillColor);
    }
};

// --- 1010 Red eye reduction -----------------------------------------------------------------

struct RedEyeParams {
    COLORREF colorFrom = RGB(255, 0, 0);
    COLORREF colorTo = 0;
    // Compared with RedDistance, whose unit is 1/240 of the hue circle, so 48 reaches 72 degrees
    // to either side of red. Values up to 255 keep kNotRed out, as the comparison is strict.
    int threshold = 48;
};

// A pixel's distance from pure red in hue units (0..120) when red outweighs green and blue
// together; 255 for any other pixel and for pixels outside the selection.
constexpr BYTE kNotRed = 255;
constexpr BYTE kPupil = 7; // a pixel this close to red starts a pupil

BYTE RedDistance(BYTE r, BYTE g, BYTE b)
{
    // RGB 200, 90, 80 passes since 200 exceeds 170; 200, 120, 90 does not, since the others sum to
    // 210.
    if (int(r) <= int(g) + int(b))
        return kNotRed;
    int hue = 0, lightness = 0, saturation = 0;
    RgbToHls(RGB(r, g, b), &hue, &lightness, &saturation);
    // Hue runs round a circle of 240 with red at both ends, so the shorter way counts: hue 5 gives
    // 5 and hue 230 gives 10.
    return BYTE(std::min(hue, 240 - hue));
}

class CRedEyeReduction : public CImageFunction {
public:
    using Params = RedEyeParams;
    Params m_params;

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion* pRegion, bool, CParamBag*, CBatchItem*) override
    {
        // The function works only inside a selection; without one the bitmap stays untouched and
        // the caller gets S_FALSE.
        if (!pRegion)
            return S_FALSE;
        CBitmapRegion region;
        RECT r {};
        if (FAILED(pRegion->AddToBitmap(b, &region)) || !region.GetBounds(&r))
            return E_FAIL;
        // The loops below need separate blue, green and red bytes in each pixel, which other
        // depths do not offer here.
        if (b->BitsPerPixel != 24 && b->BitsPerPixel != 32)
            return E_FAIL;
        // The map and the row buffer cover only the bounds of the selection, so their indexes
        // count from r.left and r.top and not from the corner of the picture.
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        const size_t n = size_t(b->BitsPerPixel / 8);
        // Sample offsets of blue, green and red in a stored pixel.
        const size_t red = b->Order == KIT_ORDER_RGB ? 0 : 2, blue = 2 - red;
        // Starting everything at kNotRed means that pixels outside the selection, and rows that
        // are never read, cannot be flagged at the usual thresholds.
        std::vector<BYTE> value(size_t(w) * size_t(h), kNotRed);
        std::vector<BYTE> row(size_t(w) * n);
        for (LONG y = 0; y < h; ++y) {
            if (KitGetBitmapRowCol(b, row.data(), r.top + y, r.left, row.size()) < 0)
                break;
            for (LONG x = 0; x < w; ++x) {
                // The bounds are a rectangle while the selection may have another shape, so each
                // pixel is tested by itself.
                if (!region.Contains(r.left + x, r.top + y))
                    continue;
                const BYTE* p = &row[size_t(x) * n];
                value[size_t(y) * size_t(w) + size_t(x)] = RedDistance(p[red], p[1], p[blue]);
            }
        }
        // Needs the finished map, as a pupil can grow upwards as well as down; hence the separate
        // pass for writing.
        const std::vector<bool> flagged = GrowPupils(value, w, h);
        for (LONG y = 0; y < h; ++y) {
            // Read again because the buffer holds a single row and the first pass has overwritten
            // it since.
            if (KitGetBitmapRowCol(b, row.data(), r.top + y, r.left, row.size()) < 0)
                break;
            for (LONG x = 0; x < w; ++x) {
                if (flagged[size_t(y) * size_t(w) + size_t(x)]) {
                    BYTE* p = &row[size_t(x) * n];
                    // Lowering red to the level of blue takes away the red cast and keeps the
                    // other two samples: RGB 200, 60, 50 becomes 50, 60, 50.
                    p[red] = p[blue];
                }
            }
            KitPutBitmapRowCol(b, row.data(), r.top + y, r.left, row.size());
        }
        return S_OK;
    }
    // The pixels close to red, with every pixel below the threshold reached from them through
    // left, right, upper and lower neighbours below the threshold.
    std::vector<bool> GrowPupils(const std::vector<BYTE>& value, LONG w, LONG h) const
    {
        // A flood fill with its own stack instead of recursion, so a large red area cannot exhaust
        // the call stack. Pixels are flagged when they are pushed, which lets each enter the stack
        // at most once and makes the loop end.
        std::vector<bool> flagged(value.size(), false);
        std::vector<size_t> pending;
        for (size_t i = 0; i < value.size(); ++i) {
            // These starting pixels are flagged whatever the threshold is; a threshold of 0 leaves
            // them alone without any growth.
            if (value[i] < kPupil) {
                flagged[i] = true;
                pending.push_back(i);
            }
        }
        while (!pending.empty()) {
            const size_t i = pending.back();
            pending.pop_back();
            // Turns the index back into a position: with w = 10, index 23 is column 3 of row 2.
            const LONG x = LONG(i % size_t(w)), y = LONG(i / size_t(w));
            // At an edge the missing neighbour is replaced by the pixel itself, which is already
            // flagged and therefore skipped. Without this, i - 1 in column 0 would step to the end
            // of the row above.
            const size_t around[4] = { x > 0 ? i - 1 : i, x + 1 < w ? i + 1 : i,
                y > 0 ? i - size_t(w) : i, y + 1 < h ? i + size_t(w) : i };
            for (size_t j : around) {
                if (!flagged[j] && int(value[j]) < m_params.threshold) {
                    flagged[j] = true;
                    pending.push_back(j);
                }
            }
        }
        return flagged;
    }
    void LoadParameters(IPropertySet* s) override
    {
        LoadColor(s, PID_REDEYE_COLOR_FROM, m_params.colorFrom);
        LoadColor(s, PID_REDEYE_COLOR_TO, m_params.colorTo);
        LoadInt(s, PID_REDEYE_THRESHOLD, m_params.threshold);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        s->SetUInt32ById(PID_REDEYE_COLOR_FROM, m_params.colorFrom);
        s->SetUInt32ById(PID_REDEYE_COLOR_TO, m_params.colorTo);
        SaveInt(s, PID_REDEYE_THRESHOLD, m_params.threshold);
    }
};

// --- 1020 Draw text -------------------------------------------------------------------------

LOGFONT DefaultCaptionFont()
{
    LOGFONT lf {};
    InitDefaultLogFont(&lf);
    return lf;
}

struct DrawTextParams {
    CString text;
    LOGFONT font = DefaultCaptionFont();
    COLORREF color = 0;
    bool autoFit = false;
    // Distance from the left edge, or from the right edge when aligned right; centred text is
    // placed without it.
    int x = 0;
    // Distance from the top edge, or from the bottom edge when aligned to the bottom; vertical
    // centring does not use it.
    int y = 0;
    int horizontal = 0; // 0 left, 1 centre, 2 right
    int vertical = 0; // 0 top, 1 centre, 2 bottom
};

class CDrawText : public CImageFunction {
public:
    using Params = DrawTextParams;
    Params m_params;

protected:
    HRESULT Apply(KitBitmap* b, ISelectionRegion*, bool, CParamBag*, CBatchItem*) override
    {
        const Params& p = m_params;
        const LONG width = b->Width, height = b->Height;
        // Empty text or an offset past the right or bottom edge counts as done, before a device
        // context is requested.
        if (p.text.IsEmpty() || p.x >= width || p.y >= height)
            return S_OK;
        // From here on there is no early return, so that the old settings, the font and the
        // context are given back on every path.
        HDC dc = KitGetBitmapDC(b);
        if (!dc)
            return KitResult(KIT_ERROR_NO_MEMORY);
        const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColor = SetTextColor(dc, p.color);
        HFONT font = CreateFontIndirect(&p.font);
        // If the font cannot be created, the text is drawn in the one the context already has.
        HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
        // DT_NOPREFIX draws an ampersand as it stands, and DT_NOCLIP lets long text run past its
        // rectangle.
        UINT format = DT_NOPREFIX | DT_EXTERNALLEADING | DT_NOCLIP;
        if (p.horizontal == 1)
            format |= DT_CENTER;
        else if (p.horizontal == 2)
            format |= DT_RIGHT;
        RECT r { p.x, p.y, width, height };
        // Text at the left and top needs no measuring, because the rectangle already starts at x,
        // y.
        if (p.horizontal != 0 || p.vertical != 0) {
            RECT measured { 0, 0, width, height };
            // Only measures, with the same format flags as the real drawing so that the height
            // agrees.
            DrawText(dc, p.text, -1, &measured, format | DT_CALCRECT);
            const LONG textHeight = measured.bottom - measured.top;
            if (p.horizontal == 1) {
                r.left = 0;
            } else if (p.horizontal == 2) {
                // The rectangle spans from the left edge to x pixels before the right one: in a
                // picture 800 wide, x = 20 gives 0..780.
                r.left = 0;
                r.right = width - p.x;
            }
            // In a picture 600 high, text 40 high starts at 280 when centred, and at 550 at the
            // bottom with y = 10.
            if (p.vertical == 1)
                r.top = (height - textHeight) / 2;
            else if (p.vertical == 2)
                r.top = height - p.y - textHeight;
        }
        const int drawn = DrawText(dc, p.text, -1, &r, format);
        // The font has to be out of the context before DeleteObject below can free it.
        if (oldFont)
            SelectObject(dc, oldFont);
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
        SetTextAlign(dc, oldAlign);
        if (font)
            DeleteObject(font);
        const int rc = KitReleaseBitmapDC(b, dc);
        // A failed release is reported ahead of the outcome of the drawing, since the kit's code
        // tells more.
        if (rc != KIT_SUCCESS)
            return KitResult(rc);
        return drawn < 1 ? E_FAIL : S_OK;
    }
    void LoadParameters(IPropertySet* s) override
    {
        CString text;
        if (s->TryGetStringById(PID_TEXT_TEXT, text))
            m_params.text = text;
        PropertyValue* v = nullptr;
        // Font and colour share one block, the LOGFONT followed by four colour bytes. A block of
        // another size is ignored as a whole, so the two never come from different sources.
        if (s->GetValueById(PID_TEXT_FONT, &v) && v && v->kind == PVK_BINARY && v->binary
            && v->BufferLength() == kTextFontBlockSize) {
            std::memcpy(&m_params.font, v->binary, sizeof(LOGFONT));
            std::memcpy(&m_params.color, v->binary + sizeof(LOGFONT), 4);
            // A stored face name need not end inside its field.
            m_params.font.lfFaceName[sizeof(m_params.font.lfFaceName) - 1] = 0;
        }
        LoadBool(s, PID_TEXT_AUTOFIT, m_params.autoFit);
        LoadInt(s, PID_TEXT_X, m_params.x);
        LoadInt(s, PID_TEXT_Y, m_params.y);
        LoadInt(s, PID_TEXT_HALIGN, m_params.horizontal);
        LoadInt(s, PID_TEXT_VALIGN, m_params.vertical);
    }
    void SaveParameters(IPropertySet* s) const override
    {
        s->SetStringById(PID_TEXT_TEXT, m_params.text, -1);
        // Same layout as LoadParameters expects; a change to one side needs the same change to the
        // other.
        BYTE block[kTextFontBlockSize];
        std::memcpy(block, &m_params.font, sizeof(LOGFONT));
        std::memcpy(block + sizeof(LOGFONT), &m_params.color, 4);
        s->SetBinaryById(PID_TEXT_FONT, block, kTextFontBlockSize);
        s->SetBoolById(PID_TEXT_AUTOFIT, m_params.autoFit);
        SaveInt(s, PID_TEXT_X, m_params.x);
        SaveInt(s, PID_TEXT_Y, m_params.y);
        SaveInt(s, PID_TEXT_HALIGN, m_params.horizontal);
        SaveInt(s, PID_TEXT_VALIGN, m_params.vertical);
    }
};

} // namespace

// Null tells the caller that the id is not one of the drawing functions.
CImageFunction* CreateDrawingFunction(DWORD id)
{
    switch (id) {
    case 1000:
        return MakeFunction<C3DBorder>();
    case 1010:
        return MakeFunction<CRedEyeReduction>();
    case 1020:
        return MakeFunction<CDrawText>();
    default:
        return nullptr;
    }
}
