// tests/slideshow/slide_decorations_test.cpp
//
// The transition fill and the shape of a slide: their choices deal every checked variant once
// a round (a gradient entry standing for its gradients) and give no fill or no shape when
// nothing is checked; the fill paints its pattern or gradient in the dealt colours; the shape
// is drawn in its share of the slide with its fill, border, shadow and 3D frame, and leaves
// the rest of the slide alone.
#include "show/slide_surface.h"
#include "slideshow/model/slide_decorations.h"

#include "core/color_pairs.h"
#include "platform/imaging/kit_codes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

// Cycles through 0..32767 in steps that reach every index of a small deck.
RandomSource DecorationStepping()
{
    auto next = std::make_shared<int>(0);
    return [next] { return (*next = (*next + 9001) % 32768); };
}

// 0x00RRGGBB of a COLORREF, as the surfaces hold it.
DWORD Rgb(COLORREF c)
{
    return (static_cast<DWORD>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// A surface of w x h in one colour.
std::unique_ptr<CSlideSurface> Plain(LONG w, LONG h, COLORREF colour)
{
    auto surface = std::make_unique<CSlideSurface>();
    EXPECT_TRUE(surface->Create(w, h));
    std::fill(surface->Bits(), surface->Bits() + w * h, Rgb(colour));
    return surface;
}

} // namespace

TEST(TransitionFill, AGradientEntryDealsEachGradientOnceARound)
{
    CSlideTransition t;
    t.fillChoices = { { 1000, 1 } };
    t.gradientChoices = { { 2000, 1 }, { 3000, 1 }, { 4001, 1 }, { 5000, 0 } };
    const RandomSource random = DecorationStepping();
    for (int round = 0; round < 3; ++round) {
        std::set<DWORD> gradients;
        for (int slide = 0; slide < 3; ++slide) {
            t.ChooseNext(nullptr, random);
            ASSERT_TRUE(TransitionHasFill(t));
            EXPECT_EQ(t.fillStyle, 1000u);
            gradients.insert(t.gradientId);
        }
        EXPECT_EQ(gradients, (std::set<DWORD> { 2000, 3000, 4001 })) << "round " << round;
    }
}

TEST(TransitionFill, StylesComeOnceARoundAndNothingCheckedPaintsNoFill)
{
    CSlideTransition t;
    t.fillChoices = { { 0, 1 }, { 3, 1 }, { 5, 0 } };
    const RandomSource random = DecorationStepping();
    for (int round = 0; round < 2; ++round) {
        std::multiset<DWORD> styles;
        for (int slide = 0; slide < 2; ++slide) {
            t.ChooseNext(nullptr, random);
            EXPECT_TRUE(TransitionHasFill(t));
            styles.insert(t.fillStyle);
        }
        EXPECT_EQ(styles, (std::multiset<DWORD> { 0, 3 }));
    }
    // Solid (style 0) is a fill; having nothing left to deal is not.
    CSlideTransition none;
    none.fillChoices = { { 0, 0 } };
    none.ChooseNext(nullptr, random);
    EXPECT_FALSE(TransitionHasFill(none));
    none.fillChoices = { { 0, 1 } };
    none.ChooseNext(nullptr, random);
    EXPECT_FALSE(TransitionHasFill(none)) << "stays without fill for the rest of the show";
    CSlideTransition off;
    off.fillChoices = { { 0, 1 } };
    off.canChoose = FALSE;
    off.ChooseNext(nullptr, random);
    EXPECT_FALSE(TransitionHasFill(off));
}

TEST(TransitionFill, PaintsThePatternOrTheGradientInTheDealtColours)
{
    ColorPairList* pairs = GetColorPairList(1);
    ASSERT_NE(pairs, nullptr);
    const ColorPairList saved = *pairs;
    pairs->push_back(ColorPair { RGB(250, 20, 20), RGB(20, 20, 250), 777, 1 });
    CSlideTransition t;
    t.pairIds = { 777 };
    t.fillChoices = { { 0, 1 } };
    t.ChooseNext(nullptr, DecorationStepping());
    EXPECT_EQ(t.color1, RGB(250, 20, 20));
    EXPECT_EQ(t.color2, RGB(20, 20, 250));
    *pairs = saved;

    auto solid = Plain(64, 48, RGB(255, 255, 255));
    ASSERT_EQ(PaintTransitionFill(solid->GetDC(), t, RECT { 0, 0, 64, 48 }, nullptr), KIT_SUCCESS);
    EXPECT_EQ(solid->Pixel(0, 0), Rgb(t.color1));
    EXPECT_EQ(solid->Pixel(63, 47), Rgb(t.color1));

    // A left-to-right gradient starts in the first colour and ends in the second.
    t.fillStyle = 1000;
    t.gradientId = 1000;
    t.stepsFrom = 64;
    auto gradient = Plain(64, 48, RGB(255, 255, 255));
    ASSERT_EQ(
        PaintTransitionFill(gradient->GetDC(), t, RECT { 0, 0, 64, 48 }, nullptr), KIT_SUCCESS);
    const DWORD left = gradient->Pixel(0, 24), right = gradient->Pixel(63, 24);
    EXPECT_GT((left >> 16) & 0xFF, 200u);
    EXPECT_GT(right & 0xFF, 200u);
    EXPECT_LT(right >> 16 & 0xFF, 60u);
}

TEST(TransitionFill, RandomStepsStayBetweenTheBounds)
{
    EXPECT_EQ(DecorationSteps(1, 100, 100, DecorationStepping()), 100);
    EXPECT_EQ(DecorationSteps(0, 40, 200, DecorationStepping()), 40);
    const RandomSource random = DecorationStepping();
    for (int i = 0; i < 20; ++i) {
        const int steps = DecorationSteps(1, 10, 20, random);
        EXPECT_GE(steps, 10);
        EXPECT_LE(steps, 20);
    }
}

TEST(SlideShape, EachCheckedShapeComesOnceARoundAndNoneLeavesTheSlideAlone)
{
    CSlideShapes s;
    s.shapeChoices = { { 1000, 1 }, { 7000, 1 }, { 9001, 1 }, { 11000, 0 } };
    s.fillChoices = { { 0, 1 }, { 6, 1 } };
    s.borderChoices = {};
    const RandomSource random = DecorationStepping();
    for (int round = 0; round < 2; ++round) {
        std::set<DWORD> shapes;
        for (int slide = 0; slide < 3; ++slide) {
            s.ChooseNext(random);
            shapes.insert(s.shape);
            EXPECT_TRUE(s.fillStyle == 0 || s.fillStyle == 6);
            EXPECT_EQ(s.borderStyle, 1u) << "nothing checked: the solid border";
        }
        EXPECT_EQ(shapes, (std::set<DWORD> { 1000, 7000, 9001 }));
    }
    CSlideShapes none;
    none.shapeChoices = { { 1000, 0 } };
    none.ChooseNext(random);
    EXPECT_EQ(none.shape, 0u);
    auto slide = Plain(80, 60, RGB(10, 200, 10));
    EXPECT_FALSE(PaintSlideShape(slide->GetDC(), none, RECT { 0, 0, 80, 60 }, nullptr));
    EXPECT_EQ(slide->Pixel(40, 30), Rgb(RGB(10, 200, 10)));
}

TEST(SlideShape, TheShareOfTheAreaLeavesRoomForTheShadow)
{
    struct Case {
        RECT area;
        DWORD percent;
        LONG sx, sy;
        RECT expected;
    };
    const Case kCases[] = {
        { { 0, 0, 200, 100 }, 100, 0, 0, { 0, 0, 200, 100 } },
        { { 0, 0, 200, 100 }, 50, 0, 0, { 50, 25, 150, 75 } },
        { { 0, 0, 200, 100 }, 100, 4, 6, { 2, 3, 198, 97 } },
        { { 20, 10, 220, 110 }, 50, 4, 4, { 72, 37, 168, 83 } },
    };
    for (const Case& c : kCases) {
        const RECT r = ShrinkRectToPercent(c.area, c.percent, c.sx, c.sy);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

// A rectangle in the middle half of the slide: its solid fill inside, its shadow right of and
// below it, the slide untouched outside; with a 3D frame, the frame's colours along its edge.
TEST(SlideShape, TheShapeIsDrawnInItsShareWithFillShadowAndFrame)
{
    constexpr COLORREF kSlide = RGB(10, 200, 10), kFill = RGB(240, 200, 0),
                       kShadow = RGB(40, 40, 40), kBorder = RGB(0, 0, 250);
    CSlideShapes s;
    s.shape = 2000;
    s.backStyle = 1;
    s.fillStyle = 0;
    s.fillColor1 = kFill;
    s.borderStyle = 1;
    s.borderWidth = 2;
    s.borderColor = kBorder;
    s.shadowX = s.shadowY = 4;
    s.shadowColor = kShadow;
    s.occupyPercent = 50;
    s.border3DInner.style = s.border3DOuter.style = 0;
    auto slide = Plain(200, 100, kSlide);
    ASSERT_TRUE(PaintSlideShape(slide->GetDC(), s, RECT { 0, 0, 200, 100 }, nullptr));
    const RECT r = ShrinkRectToPercent(RECT { 0, 0, 200, 100 }, 50, 4, 4);
    EXPECT_EQ(slide->Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), Rgb(kFill));
    EXPECT_EQ(slide->Pixel(r.left, (r.top + r.bottom) / 2), Rgb(kBorder));
    EXPECT_EQ(slide->Pixel(r.right + 1, r.bottom + 1), Rgb(kShadow));
    EXPECT_EQ(slide->Pixel(5, 5), Rgb(kSlide));
    EXPECT_EQ(slide->Pixel(r.right + 10, (r.top + r.bottom) / 2), Rgb(kSlide));

    // With a raised outer bevel of 3 pixels the edge takes the bevel's highlight, the border
    // follows inside it, and the fill still fills the middle.
    s.border3DOuter = Border3DPart { 2, RGB(255, 255, 255), RGB(0, 0, 0), 3 };
    auto framed = Plain(200, 100, kSlide);
    ASSERT_TRUE(PaintSlideShape(framed->GetDC(), s, RECT { 0, 0, 200, 100 }, nullptr));
    EXPECT_EQ(framed->Pixel(r.left, r.top + 10), Rgb(RGB(255, 255, 255)));
    EXPECT_EQ(framed->Pixel(r.left + 3, r.top + 10), Rgb(kBorder));
    EXPECT_EQ(framed->Pixel((r.left + r.right) / 2, (r.top + r.bottom) / 2), Rgb(kFill));
    EXPECT_EQ(framed->Pixel(r.right + 1, r.bottom + 1), Rgb(kShadow));

    // A gradient background is the shape's picture: it runs across the shape.
    s.border3DOuter.style = 0;
    s.backStyle = 5;
    s.fillStyle = 1; // none
    s.gradientId = 1000;
    s.gradientColor1 = RGB(255, 0, 0);
    s.gradientColor2 = RGB(0, 0, 255);
    s.stepsFrom = 64;
    auto gradient = Plain(200, 100, kSlide);
    ASSERT_TRUE(PaintSlideShape(gradient->GetDC(), s, RECT { 0, 0, 200, 100 }, nullptr));
    const DWORD left = gradient->Pixel(r.left + 4, 50), right = gradient->Pixel(r.right - 4, 50);
    EXPECT_GT((left >> 16) & 0xFF, 180u);
    EXPECT_GT(right & 0xFF, 180u);
}
