// slideshow/model/slide_decorations.cpp
//
// The transition fill's and the shape's choosing and painting (slide_decorations.h).
#include "slideshow/model/slide_decorations.h"

#include "show/slide_surface.h"

#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_effects.h"
#include "platform/imaging/kit_file.h"
#include "platform/imaging/kit_fills.h"
#include "platform/imaging/kit_paint.h"
#include "platform/imaging/kit_shapes.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>

namespace {

// Deals the variants of the transition fill and the slide's shape, and paints what was dealt. The
// two ChooseNext methods draw from decks that are refilled from the permitted choices when they
// run empty, and leave the result in the object's fields; the painting functions take those fields
// as they are, so choosing has to come first. Gradient band counts are the exception, drawn at
// random while painting. A shape is made in two stages: its background goes into a memory surface,
// which the kit then uses as the background of the shape it draws on the slide.
constexpr int kTransitionPairList = 1; // "colortransitions"
constexpr int kShapeFillPairList = 2;
constexpr int kShapeBorderPairList = 3;
constexpr int kShapeGradientPairList = 4;
// Shares the deck with the ordinary pattern styles; when it is drawn, the actual gradient comes
// from a second deck.
constexpr DWORD kFillGradient = 1000; // the fill deck's entry for "a gradient"
constexpr DWORD kShapeNoGradient = 1000;

// The shapes' background styles beyond the kit's own: the gradient ones, drawn as pictures.
constexpr DWORD kShapeBackGradient = 5;
constexpr DWORD kBackTranslucentGradient = 6;

// The order flags of the shapes, by what they order.
enum : int {
    // These are indexes into CSlideShapes::orderFlags, one for each deck, so every deck is dealt
    // by its own flag.
    kFillPairOrder = 0,
    kBorderPairOrder = 1,
    kShapeGradientPairOrder = 2,
    kShapeOrder = 3,
    kShapeBackOrder = 4,
    kFillOrder = 5,
    kBorderOrder = 6,
    kShapeGradientOrder = 7
};

bool IsPictureBack(DWORD style)
{
    return style == KIT_SHAPE_BACK_IMAGE || style == KIT_SHAPE_BACK_TRANSLUCENT_IMAGE;
}

bool IsGradientBack(DWORD style)
{
    return style == kShapeBackGradient || style == kBackTranslucentGradient;
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// (width, height) fitted into (intoWidth, intoHeight) keeping its proportions, centred.
RECT FitInto(LONG width, LONG height, const RECT& into)
{
    // The proportions are compared by cross-multiplying in 64 bits, which avoids fractions and
    // overflow. For 400 x 300 into 200 x 200, 80000 exceeds 60000, so the width stays 200, the
    // height becomes 300 * 200 / 400 = 150 and the result starts 25 below the top. A size without
    // positive width and height takes the whole rectangle.
    const LONG iw = into.right - into.left, ih = into.bottom - into.top;
    LONG w = iw, h = ih;
    if (width > 0 && height > 0) {
        if (static_cast<LONGLONG>(width) * ih > static_cast<LONGLONG>(height) * iw)
            h = static_cast<LONG>(static_cast<LONGLONG>(height) * iw / width);
        else
            w = static_cast<LONG>(static_cast<LONGLONG>(width) * ih / height);
    }
    const LONG x = into.left + (iw - w) / 2, y = into.top + (ih - h) / 2;
    // A very flat or narrow picture could round to zero; each side keeps at least one pixel.
    return RECT { x, y, x + std::max<LONG>(w, 1), y + std::max<LONG>(h, 1) };
}

// The shadow of a rectangle as the two strips that show right of and below it.
void FillShadowOffset(HDC dc, const RECT& r, LONG dx, LONG dy, COLORREF colour)
{
    if (dx == 0 && dy == 0)
        return;
    // For a rectangle (10, 10, 110, 60) and offsets 4 and 3, the right strip is (110, 13, 114, 63)
    // and the lower one (14, 60, 114, 63). They overlap in the corner, which does no harm with one
    // solid colour.
    const RECT right { std::min(r.right, r.right + dx), r.top + dy, std::max(r.right, r.right + dx),
        r.bottom + dy };
    const RECT below { r.left + dx, std::min(r.bottom, r.bottom + dy), r.right + dx,
        std::max(r.bottom, r.bottom + dy) };
    FillSolid(dc, right, colour);
    FillSolid(dc, below, colour);
}

// The shape's background at the shape's size: its picture, gradient or colour. The picture
// may give the shape its own proportions (shape: moved inside the rectangle it had).
void PaintShapeBackground(
    const CSlideShapes& s, CSlideSurface& back, RECT& shape, const RandomSource& random)
{
    const RECT all { 0, 0, back.Width(), back.Height() };
    // A gradient is painted into the surface here, and black stands in when the kit cannot paint
    // it.
    if (IsGradientBack(s.backStyle)) {
        const int steps = DecorationSteps(s.randomSteps, s.stepsFrom, s.stepsTo, random);
        if (KitPaintGradient(back.GetDC(), &all, static_cast<int>(s.gradientId), s.gradientColor1,
                s.gradientColor2, steps)
            != KIT_SUCCESS)
            FillSolid(back.GetDC(), all, 0);
        return;
    }
    if (!IsPictureBack(s.backStyle)) {
        FillSolid(back.GetDC(), all, s.backStyle <= KIT_SHAPE_BACK_OPAQUE ? s.fillColor2 : 0);
        return;
    }
    // Laid down first because it shows around a picture that does not fill the surface, and is all
    // that remains when no picture can be loaded.
    FillSolid(back.GetDC(), all, s.freeSpaceColor);
    const KitBitmapPtr owner = KitBitmapPtr::New();
    KitBitmap& picture = *owner;
    if (s.currentImage.IsEmpty()
        || KitLoadFile(
               s.currentImage, &picture, 24, KIT_ORDER_BGR, 0, nullptr, nullptr, nullptr, nullptr)
            != KIT_SUCCESS)
        return; // the area stays as filled
    const RECT source { 0, 0, picture.Width, picture.Height };
    if (s.imageTiled) {
        // The shape takes the picture's proportions and the picture fills it.
        const RECT fitted = FitInto(picture.Width, picture.Height, shape);
        // Changes the caller's rectangle, so the shape itself is later drawn at the fitted place.
        // The picture goes to the surface's origin, since the surface has its own coordinates and
        // keeps the size it was created with.
        shape = fitted;
        const RECT whole { 0, 0, fitted.right - fitted.left, fitted.bottom - fitted.top };
        KitPaintDC(back.GetDC(), &picture, &source, nullptr, &whole, nullptr, SRCCOPY);
    } else {
        // Here the shape keeps its rectangle and the picture is centred in the surface, with the
        // free-space colour around it.
        const RECT fitted = FitInto(picture.Width, picture.Height, all);
        KitPaintDC(back.GetDC(), &picture, &source, nullptr, &fitted, nullptr, SRCCOPY);
    }
}

// Translates the dealt fields into the kit's option record. The gradient styles 5 and 6 become 3
// and 4, so the kit treats the prepared surface as a picture; other styles beyond the kit's own
// become no background. The record holds the surface's device context, so the surface must live
// until the shape is drawn.
KitShapeOptions ShapeOptions(const CSlideShapes& s, HDC background, LONG width, LONG height)
{
    KitShapeOptions o {};
    o.fillColor1 = s.fillColor1;
    o.fillColor2 = s.fillColor2;
    o.background = background;
    o.backgroundRect = RECT { 0, 0, width, height };
    // The gradient is in the background picture already.
    o.backgroundStyle = static_cast<int>(IsGradientBack(s.backStyle) ? s.backStyle - 2
            : s.backStyle <= KIT_SHAPE_BACK_TRANSLUCENT_IMAGE        ? s.backStyle
                                                                     : KIT_SHAPE_BACK_NONE);
    o.fillStyle = static_cast<int>(s.fillStyle);
    o.borderColor = s.borderColor;
    o.borderStyle = static_cast<int>(s.borderStyle);
    // The stored width applies to solid borders only; the other styles are drawn one pixel wide.
    o.borderWidth = s.borderStyle == KIT_SHAPE_BORDER_SOLID ? static_cast<int>(s.borderWidth) : 1;
    o.innerHighlight = s.border3DInner.highlight;
    o.innerShadow = s.border3DInner.shadow;
    o.innerStyle = static_cast<int>(s.border3DInner.style);
    o.innerWidth = static_cast<int>(s.border3DInner.width);
    o.outerHighlight = s.border3DOuter.highlight;
    o.outerShadow = s.border3DOuter.shadow;
    o.outerStyle = static_cast<int>(s.border3DOuter.style);
    o.outerWidth = static_cast<int>(s.border3DOuter.width);
    o.shadowX = static_cast<int>(s.shadowX);
    o.shadowY = static_cast<int>(s.shadowY);
    o.shadowColor = s.shadowColor;
    return o;
}

// The width of a 3D frame part: nothing unless its style is inset (1) or raised (2).
int FrameWidth(const Border3DPart& part)
{
    return part.style == 1 || part.style == 2 ? static_cast<int>(part.width) : 0;
}

// The plain square and rectangle with a solid border and a 3D frame (rect leaves room for
// the shadow already): the shadow as two strips, the bevelled frame (outer bevel, border, inner
// bevel) along the shape's rectangle and the shape inside it without border or shadow.
BOOL DrawFramedShape(HDC dc, const CSlideShapes& s, RECT rect, KitShapeOptions o)
{
    if (s.shape == 1000) {
        // The square is as wide as the shorter side and centred: (0, 0, 200, 100) becomes (50, 0,
        // 150, 100). The far edges are the near ones plus the side, not centre plus half, so an
        // odd side does not lose a pixel to rounding.
        const LONG side = std::min(rect.right - rect.left, rect.bottom - rect.top);
        const LONG cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
        rect = RECT { cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side };
    }
    // Follows the squaring, so that the strips border the square and not the wider rectangle.
    FillShadowOffset(dc, rect, s.shadowX, s.shadowY, s.shadowColor);
    DWORD flags = KIT_FRAME_NARROW;
    if (s.border3DInner.style == 2)
        flags |= KIT_FRAME_INNER_RAISED;
    if (s.border3DOuter.style == 2)
        flags |= KIT_FRAME_OUTER_RAISED;
    // A copy, because the frame call narrows it to the area within the frame, while the outer
    // rectangle is still needed to work out the shift below.
    RECT inside = rect;
    KitDraw3DFrame(dc, &inside, flags, static_cast<int>(s.borderWidth), s.borderColor,
        FrameWidth(s.border3DInner), s.border3DInner.shadow, s.border3DInner.highlight,
        FrameWidth(s.border3DOuter), s.border3DOuter.shadow, s.border3DOuter.highlight);
    // Border, bevels and shadow are on the slide by now; left in the options, they would be drawn
    // a second time inside the frame.
    o.borderStyle = KIT_SHAPE_BORDER_NONE;
    o.shadowX = o.shadowY = 0;
    o.innerStyle = o.outerStyle = 0;
    // The background picture stays where it was: the inner rectangle shows its middle.
    o.backgroundRect.left += inside.left - rect.left;
    o.backgroundRect.top += inside.top - rect.top;
    return KitDrawShape(dc, static_cast<int>(s.shape), &inside, &o) == KIT_SUCCESS;
}

} // namespace

// ---- choosing ----------------------------------------------------------------------------------

void CSlideTransition::ChooseNext(const EffectTable* table, const RandomSource& random)
{
    effect.NextEffect(table, random);
    // Cleared first, so each early return below leaves the transition without a fill; only a dealt
    // pattern or gradient sets it again.
    fillDealt = FALSE;
    if (canChoose) {
        const auto pair = PickColorPair(pairDeck, kTransitionPairList, pairIds, pairCycle, random);
        color1 = pair.first;
        color2 = pair.second;
    }
    // The exhausted flag is not reset in this method, so once it is set later calls end here too.
    const auto none = [&] {
        fillStyle = 0;
        fillExhausted = TRUE;
    };
    if (!canChoose || fillExhausted)
        return none();
    if (fillDeck.empty())
        RefillDeck(fillDeck, fillChoices);
    // Still empty after the refill means there are no choices at all.
    if (fillDeck.empty())
        return none();
    // The gradient entry weighs as much as the gradients it stands for together.
    fillStyle = TakeWithGradientWeight(fillDeck, gradientDeck, kFillGradient, fillCycle, random);
    if (fillStyle != kFillGradient) {
        fillDealt = TRUE;
        return;
    }
    // The gradient entry was drawn but there is nothing behind it: this change goes without a
    // fill, while patterns can still be dealt next time.
    if (gradientExhausted) {
        fillStyle = 0;
        return;
    }
    if (gradientDeck.empty()) {
        // A new round of gradients; the gradient entry has had its turn in this round.
        const auto entry = std::find(fillDeck.begin(), fillDeck.end(), kFillGradient);
        // Without this the entry could be drawn again from the same fill deck after its gradients
        // had all been used.
        if (entry != fillDeck.end())
            fillDeck.erase(entry);
        RefillDeck(gradientDeck, gradientChoices);
        if (gradientDeck.empty()) {
            fillStyle = 0;
            gradientExhausted = TRUE;
            return;
        }
    }
    // fillStyle keeps the gradient entry's value, which tells PaintTransitionFill to use
    // gradientId.
    gradientId = TakeFromDeck(gradientDeck, gradientCycle, random);
    fillDealt = TRUE;
}

void CSlideShapes::ChooseNext(const RandomSource& random)
{
    // Shape 0 is what makes PaintSlideShape return FALSE.
    if (!canChoose) {
        shape = 0;
        shapesExhausted = TRUE;
        return;
    }
    const auto fill = PickColorPair(
        fillPairDeck, kShapeFillPairList, fillPairIds, orderFlags[kFillPairOrder], random);
    fillColor1 = fill.first;
    fillColor2 = fill.second;
    borderColor = PickColorPair(
        borderPairDeck, kShapeBorderPairList, borderPairIds, orderFlags[kBorderPairOrder], random)
                      .first;
    const auto gradient = PickColorPair(gradientPairDeck, kShapeGradientPairList, gradientPairIds,
        orderFlags[kShapeGradientPairOrder], random);
    gradientColor1 = gradient.first;
    gradientColor2 = gradient.second;

    // Without a shape the remaining choices do not matter, so their decks are left untouched.
    if (!DealVariant(
            shapeDeck, shapeChoices, shapesExhausted, orderFlags[kShapeOrder], random, shape, 0))
        return;

    if (!backsExhausted) {
        if (backDeck.empty())
            RefillDeck(backDeck, backChoices);
        if (backDeck.empty()) {
            backStyle = 0;
            backsExhausted = TRUE;
        } else {
            // Both gradient backgrounds together weigh as much as the gradients they stand
            // for; past the deck one of them is taken, each as likely.
            const int n = static_cast<int>(backDeck.size());
            const bool withGradient = std::any_of(
                backDeck.begin(), backDeck.end(), [](DWORD id) { return IsGradientBack(id); });
            // The gradients still in their deck count as extra places after the backgrounds. With
            // three backgrounds and four gradients left, indexes 0 to 2 take a background and 3 to
            // 6 mean a gradient one.
            const int g = withGradient ? static_cast<int>(gradientDeck.size()) : 0;
            const int at = PickDeckIndex(n + g, orderFlags[kShapeBackOrder], random);
            if (at < n) {
                backStyle = backDeck[static_cast<size_t>(at)];
                // Only a background drawn by its own place leaves the deck; one reached through
                // the extra places does not.
                backDeck.erase(backDeck.begin() + at);
            } else {
                // MulDiv rounds to the nearest, so 0 to 16383 give 0 and 16384 to 32767 give 1: an
                // even split.
                const int r = (random ? random() : DefaultRandom()) & 0x7FFF;
                backStyle = MulDiv(r, 1, 32767) != 0 ? kBackTranslucentGradient : kShapeBackGradient;
            }
        }
        // Runs after the background is settled, since a gradient is used up only when the
        // background needs one.
        if (IsGradientBack(backStyle))
            DealVariant(gradientDeck, gradientChoices, gradientsExhausted,
                orderFlags[kShapeGradientOrder], random, gradientId, kShapeNoGradient);
    }
    if (IsPictureBack(backStyle))
        currentImage = PickBackgroundPicture(imageSource, imagePath, random);

    DealVariant(fillDeck, fillChoices, fillsExhausted, orderFlags[kFillOrder], random, fillStyle,
        KIT_SHAPE_FILL_NONE);
    DealVariant(borderDeck, borderChoices, bordersExhausted, orderFlags[kBorderOrder], random,
        borderStyle, KIT_SHAPE_BORDER_SOLID);
}

// ---- painting ----------------------------------------------------------------------------------

int DecorationSteps(DWORD randomSteps, DWORD from, DWORD to, const RandomSource& random)
{
    DWORD steps = from;
    if (randomSteps && from < to) {
        const int r = (random ? random() : DefaultRandom()) & 0x7FFF;
        // From 10 to 20 the product runs from 0 to 11, and the top result, 21, is brought back to
        // 20 by the next line.
        steps = from + static_cast<DWORD>(MulDiv(r, static_cast<int>(to - from + 1), 32767));
        steps = std::min(steps, to);
    }
    // Applies to fixed counts as well, so a stored 0 becomes one band.
    return static_cast<int>(std::clamp<DWORD>(steps, 1, 256));
}

BOOL TransitionHasFill(const CSlideTransition& transition)
{
    return transition.fillDealt && !transition.fillExhausted;
}

int PaintTransitionFill(
    HDC dc, const CSlideTransition& t, const RECT& rect, const RandomSource& random)
{
    // The gradient entry is only a marker, so the gradient dealt for it is passed to the kit in
    // its place.
    const int style = static_cast<int>(t.fillStyle == kFillGradient ? t.gradientId : t.fillStyle);
    const KitEffectOptions atOnce { static_cast<int>(kEffectNormal), 256, 0, 0, 0 };
    return KitPaintFillEffect(dc, style, t.color2, t.color1,
        DecorationSteps(t.randomSteps, t.stepsFrom, t.stepsTo, random), &rect, &atOnce, nullptr,
        nullptr);
}

RECT ShrinkRectToPercent(const RECT& area, DWORD percent, LONG shadowX, LONG shadowY)
{
    // Values above 100 count as 100, so the size taken never exceeds the area.
    const LONG p = static_cast<LONG>(std::min<DWORD>(percent, 100));
    const LONG w = area.right - area.left, h = area.bottom - area.top;
    const LONG nw = w * p / 100, nh = h * p / 100;
    RECT r;
    // The shadow is taken off the size and half of it added to the start, which centres the shape
    // itself. With a width of 200, 50 percent and a shadow of 10, left is (200 + 10 - 100) / 2 =
    // 55 and right is 55 + 100 - 10 = 145; the shadow then reaches 155.
    r.left = std::max<LONG>(area.left + (w + shadowX - nw) / 2, 0);
    r.right = r.left + nw - shadowX;
    r.top = std::max<LONG>(area.top + (h + shadowY - nh) / 2, 0);
    r.bottom = r.top + nh - shadowY;
    return r;
}

BOOL PaintSlideShape(HDC dc, const CSlideShapes& s, const RECT& target, const RECT* image,
    const RandomSource& random)
{
    if (!dc || s.shape == 0 || !KitIsShape(static_cast<int>(s.shape)))
        return FALSE;
    const RECT area = s.fitToImage && image ? *image : target;
    RECT rect = ShrinkRectToPercent(area, s.occupyPercent, s.shadowX, s.shadowY);
    CSlideSurface back;
    // A small percentage with a large shadow can leave no width or height, and then nothing is
    // drawn.
    if (rect.right <= rect.left || rect.bottom <= rect.top
        || !back.Create(rect.right - rect.left, rect.bottom - rect.top))
        return FALSE;
    // Must precede the drawing, not only to fill the surface: a tiled picture also changes rect,
    // which the calls below use.
    PaintShapeBackground(s, back, rect, random);
    KitShapeOptions options = ShapeOptions(s, back.GetDC(), back.Width(), back.Height());
    const bool plain = s.shape == 1000 || s.shape == 2000;
    const bool framed = plain && (FrameWidth(s.border3DInner) || FrameWidth(s.border3DOuter));
    if (!plain) {
        // Bevels are kept for the two plain shapes, 1000 and 2000.
        options.innerStyle = options.outerStyle = 0;
    } else if (framed && s.borderStyle == KIT_SHAPE_BORDER_SOLID) {
        return DrawFramedShape(dc, s, rect, options);
    } else if (framed) {
        // Another border: the shadow as strips, and no frame.
        FillShadowOffset(dc, rect, s.shadowX, s.shadowY, s.shadowColor);
        // The strips have already painted the shadow, so the kit must not add its own.
        options.shadowX = options.shadowY = 0;
        options.innerStyle = options.outerStyle = 0;
    }
    return KitDrawShape(dc, static_cast<int>(s.shape), &rect, &options) == KIT_SUCCESS;
}
