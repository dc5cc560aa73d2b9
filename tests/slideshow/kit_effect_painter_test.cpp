// tests/slideshow/kit_effect_painter_test.cpp
//
// Effects painted through the imaging kit on a memory surface: the surface after every step
// is compared with what that step should show (the old picture, the new one where the
// effect has reached, the wand ahead of the edge), with a small colour tolerance, and the
// last step with the new picture painted plainly.
#include "slideshow/model/kit_effect_painter.h"

#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_effects.h"
#include "platform/imaging/kit_paint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kW = 64;
constexpr int kH = 48;
constexpr COLORREF kOld = RGB(255, 0, 0);
constexpr COLORREF kWand = RGB(0, 255, 0);

using Grid = std::vector<COLORREF>; // kW x kH, row by row

bool Near(COLORREF a, COLORREF b)
{
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= 2
        && std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= 2
        && std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= 2;
}

// A memory DC over a 32-bit bitmap of kW x kH.
struct Surface {
    Surface()
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, kW, kH);
        old = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Fill(COLORREF c)
    {
        HBRUSH brush = CreateSolidBrush(c);
        RECT all { 0, 0, kW, kH };
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    Grid Read() const
    {
        Grid g(kW * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                g[y * kW + x] = GetPixel(dc, x, y);
        return g;
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// The new picture: every pixel a colour of its own place, none near the old colour or the
// wand, so a pixel painted from the wrong place shows.
struct Picture {
    Picture()
    {
        KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, kW, kH, 24, KIT_ORDER_BGR, nullptr,
            KIT_VIEW_TOP_LEFT);
        std::vector<BYTE> row(kW * 3);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                row[x * 3 + 0] = 200; // blue
                row[x * 3 + 1] = static_cast<BYTE>(y * 5);
                row[x * 3 + 2] = static_cast<BYTE>(x * 3);
            }
            KitPutBitmapRow(&bitmap, row.data(), y, row.size());
        }
    }
    ~Picture() { KitFreeBitmap(&bitmap); }
    COLORREF At(int x, int y) const { return RGB(x * 3, y * 5, 200); }
    KitBitmap bitmap {};
};

struct Painted {
    int result = 0;
    std::vector<Grid> steps;
};

Painted Paint(int code, UINT grain, UINT wand = 0, int stopAfter = -1)
{
    Surface surface;
    surface.Fill(kOld);
    Picture picture;
    CKitEffectPainter painter(surface.dc, &picture.bitmap);
    Painted run;
    const KitEffectPass pass { code, grain, 0, 1, 1, wand, kWand, RECT { 0, 0, kW, kH } };
    const EffectStatus status = [&]() {
        run.steps.push_back(surface.Read());
        return static_cast<int>(run.steps.size()) == stopAfter ? 0 : 1;
    };
    run.result = painter.PaintKitPass(pass, status);
    if (run.steps.empty() || run.result == 1)
        run.steps.push_back(surface.Read()); // what the effect leaves
    return run;
}

// Counts the pixels that show the new picture at their own place.
int NewPixels(const Grid& g, const Picture& p)
{
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            n += Near(g[y * kW + x], p.At(x, y)) ? 1 : 0;
    return n;
}

TEST(KitEffectPainter, WipeStepsShowExactlyTheColumnsReached)
{
    const Painted run = Paint(2000, 8);
    ASSERT_EQ(run.result, 1);
    Picture p;
    ASSERT_EQ(run.steps.size(), 8u + 1u) << "64 columns, 8 a step";
    for (size_t k = 0; k < 8; ++k) {
        const Grid& g = run.steps[k];
        const int reached = static_cast<int>(8 * (k + 1));
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_TRUE(Near(g[y * kW + x], x < reached ? p.At(x, y) : kOld))
                    << "step " << k << " at " << x << "," << y;
    }
}

// Every stepped effect: each pixel is old or new at its own place (slides excepted, whose
// picture moves), what is new stays new, every step adds some, and the end is the picture.
TEST(KitEffectPainter, SteppedEffectsGrowTowardsThePicture)
{
    Picture p;
    for (int code : { 2000, 2001, 2002, 2003, 3000, 3001, 11000, 11001 }) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(KitPaintsEffectInSteps(code));
        const Painted run = Paint(code, 3);
        ASSERT_EQ(run.result, 1);
        ASSERT_GE(run.steps.size(), 3u);
        int before = 0;
        Grid previous(kW * kH, kOld);
        for (size_t k = 0; k + 1 < run.steps.size(); ++k) {
            const Grid& g = run.steps[k];
            for (int i = 0; i < kW * kH; ++i) {
                const COLORREF want = p.At(i % kW, i / kW);
                ASSERT_TRUE(Near(g[i], kOld) || Near(g[i], want)) << "step " << k << " pixel " << i;
                if (Near(previous[i], want))
                    ASSERT_TRUE(Near(g[i], want)) << "step " << k << " pixel " << i;
            }
            const int now = NewPixels(g, p);
            EXPECT_GT(now, before) << "step " << k;
            before = now;
            previous = g;
        }
        EXPECT_EQ(NewPixels(run.steps.back(), p), kW * kH);
    }
}

// A grain as wide as a blind opens every blind in the one step: the whole picture, and no
// wand left where the blinds met.
TEST(KitEffectPainter, AGrainAsWideAsABlindOpensEveryBlindInOneStep)
{
    Picture p;
    for (int code : { 11000, 11001 })
        for (UINT grain : { UINT(KIT_EFFECT_BLIND), UINT(KIT_EFFECT_BLIND + 5) }) {
            SCOPED_TRACE(::testing::Message() << code << " grain " << grain);
            const Painted run = Paint(code, grain, 3);
            ASSERT_EQ(run.result, 1);
            ASSERT_EQ(run.steps.size(), 2u); // the step, then what the effect left
            EXPECT_EQ(NewPixels(run.steps.front(), p), kW * kH);
            EXPECT_EQ(NewPixels(run.steps.back(), p), kW * kH);
        }
}

TEST(KitEffectPainter, SlidesBringThePictureInFromTheirSide)
{
    Picture p;
    const Painted run = Paint(6001, 16); // left to right: the picture's right part shows first
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.steps.size(), 4u + 1u);
    for (size_t k = 0; k < 4; ++k) {
        const int shown = static_cast<int>(16 * (k + 1));
        const Grid& g = run.steps[k];
        for (int y = 0; y < kH; y += 7)
            for (int x = 0; x < kW; ++x)
                ASSERT_TRUE(Near(g[y * kW + x], x < shown ? p.At(x + kW - shown, y) : kOld))
                    << "step " << k << " at " << x << "," << y;
    }
    EXPECT_EQ(NewPixels(run.steps.back(), p), kW * kH);
    for (int code : { 6000, 6002, 6003 })
        EXPECT_EQ(NewPixels(Paint(code, 5).steps.back(), p), kW * kH) << code;
}

TEST(KitEffectPainter, TheWandRunsAheadOfTheEdgeAndIsGoneAtTheEnd)
{
    Picture p;
    const Painted run = Paint(2002, 8, 3); // top to bottom
    ASSERT_EQ(run.result, 1);
    const Grid& second = run.steps[1];
    for (int x = 0; x < kW; x += 5) {
        EXPECT_TRUE(Near(second[15 * kW + x], p.At(x, 15)));
        for (int y = 16; y < 19; ++y)
            EXPECT_TRUE(Near(second[y * kW + x], kWand)) << x << "," << y;
        EXPECT_TRUE(Near(second[19 * kW + x], kOld));
    }
    EXPECT_EQ(NewPixels(run.steps.back(), p), kW * kH);
}

TEST(KitEffectPainter, AStatusOfZeroStopsWhereTheEffectIs)
{
    Picture p;
    const Painted run = Paint(2000, 8, 0, 3);
    EXPECT_EQ(run.result, KIT_ERROR_USER_ABORT);
    ASSERT_EQ(run.steps.size(), 3u);
    EXPECT_EQ(NewPixels(run.steps.back(), p), 24 * kH);
}

TEST(KitEffectPainter, OtherEffectsPaintThePictureAtOnce)
{
    Picture p;
    for (int code : { 1000, 15000, 99999 }) {
        const Painted run = Paint(code, 1);
        EXPECT_EQ(run.result, 1) << code;
        EXPECT_EQ(run.steps.size(), 1u) << "no step asked about: " << code;
        EXPECT_EQ(NewPixels(run.steps.back(), p), kW * kH) << code;
    }
}

// The effect selection decides the timing; the kit paints: a full wipe through CEffectSet.
TEST(KitEffectPainter, AnEffectSetPaintsThroughTheKit)
{
    Surface surface;
    surface.Fill(kOld);
    Picture p;
    CKitEffectPainter painter(surface.dc, &p.bitmap);
    CEffectSet set(kEffectKindKit, 1, 2001, 4, 0, 2, kWand, 2);
    int steps = 0;
    EXPECT_EQ(set.Paint(painter, SIZE { kW, kH }, RECT { 0, 0, kW, kH },
                  [&]() {
                      ++steps;
                      return 1;
                  }),
        1);
    EXPECT_GT(steps, 2);
    EXPECT_EQ(NewPixels(surface.Read(), p), kW * kH);

    EXPECT_EQ(KitPaintEffect(nullptr, &p.bitmap, nullptr, nullptr, nullptr, nullptr),
        KIT_ERROR_INV_PARAMETER);
    KitBitmap empty {};
    const KitEffectOptions options { 2000, 1, 0, 0, 0 };
    const RECT r { 0, 0, kW, kH };
    EXPECT_EQ(
        KitPaintEffect(surface.dc, &empty, &r, &options, nullptr, nullptr), KIT_ERROR_INV_BITMAP);
}

} // namespace
