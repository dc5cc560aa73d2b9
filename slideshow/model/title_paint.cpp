// slideshow/model/title_paint.cpp
//
// The title's choosing of variants and its painting (title_paint.h).
#include "slideshow/model/title_paint.h"

#include "slideshow/model/decoration_decks.h"

#include "show/slide_surface.h"

#include "platform/imaging/kit_bitmap.h"
#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_effects.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>

namespace {

// Chooses how a title looks and paints it. ChooseNext deals the colours, text style and background
// into the block; PaintTitle later reads those fields and changes nothing in the block. Painting
// draws the text in its colour first, and for an image or gradient background then replaces the
// letters' face pixel by pixel through a mask. Because the plain text is already there, a failure
// in preparing the fill still leaves a readable title.
constexpr int kTextPairList = 5; // "colortext"
constexpr int kGradientPairList = 6; // "colorgradienttext"
constexpr DWORD kBackImage = 1;
constexpr DWORD kBackGradient = 2;
constexpr DWORD kNoGradient = 1000;
constexpr DWORD kWordWrapFlag = 0x1000;

// The order flags of the block, by what they order.
enum : int {
    kStyleOrder = 0,
    kBackOrder = 1,
    kGradientOrder = 2,
    kTextPairOrder = 3,
    kGradientPairOrder = 4
};

// The face fill of an image or gradient background, at the size of the text rectangle.
bool PaintFaceFill(const CTextBlock& block, CSlideSurface& fill)
{
    const RECT all { 0, 0, fill.Width(), fill.Height() };
    if (block.backStyle == kBackGradient) {
        // Keeps the step count within 1 to 256: a stored 0 becomes 1 and 1000 becomes 256.
        const int steps = static_cast<int>(std::clamp<DWORD>(block.stepsFrom, 1, 256));
        return KitGradientFill(fill.GetDC(), &all, static_cast<int>(block.gradientId),
                   block.gradientColor1, block.gradientColor2, steps)
            == KIT_SUCCESS;
    }
    // Before a show deals a picture (the preview, a first paint) a single file is its own.
    const CString path = !block.currentImage.IsEmpty() ? block.currentImage
        : block.imageSource == 1                       ? block.imagePath
                                                       : CString();
    if (block.backStyle != kBackImage || path.IsEmpty())
        return false;
    const KitBitmapPtr owner = KitBitmapPtr::New();
    KitBitmap& picture = *owner;
    if (KitLoadFile(path, &picture, 24, KIT_ORDER_BGR, 0, nullptr, nullptr, nullptr, nullptr)
        != KIT_SUCCESS)
        return false;
    HBRUSH free = CreateSolidBrush(block.freeSpaceColor);
    FillRect(fill.GetDC(), &all, free);
    DeleteObject(free);
    const RECT source { 0, 0, picture.Width, picture.Height };
    // A picture side of 0 would keep the loops from advancing, hence the size test. A 100 x 60
    // picture on a 250 x 90 fill is painted at x 0, 100, 200 and y 0, 60; the parts past the edge
    // are clipped by the DC.
    if (block.imageTiled && picture.Width > 0 && picture.Height > 0) {
        for (LONG y = 0; y < fill.Height(); y += picture.Height)
            for (LONG x = 0; x < fill.Width(); x += picture.Width) {
                const RECT tile { x, y, x + picture.Width, y + picture.Height };
                KitPaintDC(fill.GetDC(), &picture, &source, nullptr, &tile, nullptr, SRCCOPY);
            }
    } else {
        KitPaintDC(fill.GetDC(), &picture, &source, nullptr, &all, nullptr, SRCCOPY);
    }
    return true;
}

} // namespace

// ---- choosing ----------------------------------------------------------------------------------

void CTextBlock::ChooseNext(const RandomSource& random)
{
    // A block that cannot choose gets style 0 and counts as exhausted; its colours and background
    // stay as they were.
    if (!canChoose) {
        textStyle = 0;
        stylesExhausted = TRUE;
        return;
    }
    // Both colour pairs are picked before the style is dealt, so they change even when the style
    // deal below ends the call early. In that case the background style, picture and gradient keep
    // their earlier values.
    const auto text = PickColorPair(
        textPairDeck, kTextPairList, textPairIds, orderFlags[kTextPairOrder], random);
    textColor = text.first;
    borderColor = text.second;
    const auto gradient = PickColorPair(gradientPairDeck, kGradientPairList, gradientPairIds,
        orderFlags[kGradientPairOrder], random);
    gradientColor1 = gradient.first;
    gradientColor2 = gradient.second;

    if (!DealVariant(styleDeck, textStyleChoices, stylesExhausted, orderFlags[kStyleOrder], random,
            textStyle, 0))
        return;

    if (!backsExhausted) {
        if (backDeck.empty())
            RefillDeck(backDeck, backChoices);
        // Still empty after the refill means there is no background to deal: the style becomes 0,
        // and the flag keeps later calls from trying again.
        if (backDeck.empty()) {
            backStyle = 0;
            backsExhausted = TRUE;
        } else {
            backStyle = TakeWithGradientWeight(
                backDeck, gradientDeck, kBackGradient, orderFlags[kBackOrder], random);
        }
    }
    // A background picture: the file itself, or one of a folder's pictures at random. An
    // album as the source names no files here: the face keeps the text colour.
    if (backStyle == kBackImage)
        currentImage = PickBackgroundPicture(imageSource, imagePath, random);
    // The gradient deck is dealt from here only when the background is a gradient, so other
    // backgrounds do not use up its entries in this step.
    if (backStyle == kBackGradient)
        DealVariant(gradientDeck, gradientChoices, gradientsExhausted, orderFlags[kGradientOrder],
            random, gradientId, kNoGradient);
}

// ---- painting ----------------------------------------------------------------------------------

CString TitleText(const CTextBlock& block, const CString* fieldText)
{
    if (block.textSource == 0)
        return block.text;
    if (!fieldText || block.fieldId == -1)
        return "Sample";
    return *fieldText;
}

RECT TitleTextRect(const CTextBlock& block, const RECT& area)
{
    const LONG percent = static_cast<LONG>(std::min<DWORD>(block.occupyPercent, 100));
    const LONG w = area.right - area.left, h = area.bottom - area.top;
    // Half of an 800 x 600 area at the origin is 400 x 300, placed at 200, 150.
    const LONG nw = w * percent / 100, nh = h * percent / 100;
    RECT r;
    // The lower bound is the DC's coordinate 0, not the area's edge. With an area from -300 to 100
    // at 50 percent, the centred left of -200 becomes 0 and the right edge 200, since the width is
    // kept.
    r.left = std::max<LONG>(area.left + (w - nw) / 2, 0);
    r.top = std::max<LONG>(area.top + (h - nh) / 2, 0);
    r.right = r.left + nw;
    r.bottom = r.top + nh;
    return r;
}

BOOL PaintTitle(
    HDC dc, const CTextBlock& block, const RECT& target, const RECT* image, LPCTSTR text)
{
    if (!dc || !text || !*text)
        return FALSE;
    const RECT area = block.fitToImage && image ? *image : target;
    const RECT rect = TitleTextRect(block, area);
    const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0)
        return FALSE;
    LOGFONT lf = block.font.lf;
    // A negative height asks GDI for the character height rather than the cell height. An area 600
    // high gives -60; one 90 high gives -12, the minimum. The whole area counts here, not the
    // smaller text rectangle.
    if (lf.lfHeight == 0)
        lf.lfHeight = -std::max<LONG>(12, (area.bottom - area.top) / 10);
    HFONT font = CreateFontIndirect(&lf);
    const DWORD flags = (block.textStyle & KIT_TEXT_KIND_MASK) | block.hAlignFlags
        | block.vAlignFlags | (block.wordWrap ? kWordWrapFlag : 0);
    // The slide and the mask are both drawn through this, with the same font, angle and offsets,
    // so that the mask's letters match those on the slide. The kit takes the angle times ten: 45
    // is passed as 450.
    const auto draw = [&](HDC into, const RECT& where, DWORD style, COLORREF face) {
        return block.angle == 0
            ? KitDrawEffectText(into, text, &where, style, block.shadowX, block.shadowY, face,
                block.shadowColor, block.borderColor, font, nullptr)
            : KitDrawRotatedEffectText(into, text, &where, style,
                static_cast<int>(block.angle * 10), block.shadowX, block.shadowY, face,
                block.shadowColor, block.borderColor, font, nullptr);
    };
    const BOOL drawn = draw(dc, rect, flags, block.textColor) == KIT_SUCCESS;
    // An image or a gradient fills the letters' face: the face drawn white on black gives
    // the mask through which the fill replaces what the text colour painted.
    if (drawn && (block.backStyle == kBackImage || block.backStyle == kBackGradient)) {
        CSlideSurface fill, mask, slide;
        if (fill.Create(w, h) && mask.Create(w, h) && slide.Create(w, h)
            && PaintFaceFill(block, fill)) {
            const RECT local { 0, 0, w, h };
            // The mask must start black, because any pixel that is not black afterwards counts as
            // face.
            FillRect(mask.GetDC(), &local, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            // Clears the kind bits but keeps alignment and word wrap, so the lines break and sit
            // as they do on the slide.
            const DWORD faceOnly = (flags & ~KIT_TEXT_KIND_MASK);
            draw(mask.GetDC(), local, faceOnly, RGB(255, 255, 255));
            // Copied after the text was drawn, so the pixels outside the mask, shadow and border
            // included, go back unchanged.
            BitBlt(slide.GetDC(), 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
            const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
            // The three surfaces have the same size, so one index means the same pixel in each.
            // The top byte is ignored in the test, and even a faint edge pixel such as 0x010101
            // takes the fill completely.
            for (size_t i = 0; i < count; ++i)
                if (mask.Bits()[i] & 0x00FFFFFF)
                    slide.Bits()[i] = fill.Bits()[i];
            BitBlt(dc, rect.left, rect.top, w, h, slide.GetDC(), 0, 0, SRCCOPY);
        }
    }
    DeleteObject(font);
    return drawn;
}
