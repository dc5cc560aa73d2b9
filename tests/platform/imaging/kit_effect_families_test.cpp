// tests/platform/imaging/kit_effect_families_test.cpp
//
// The transition families painted by the kit on a memory surface, read back after every
// step: reveals show only the old colour or the new picture at each pixel's own place, what
// is new stays new, and the end is the picture; movements (pushes, slides, rolls, rotations,
// zooms) end with the picture and show their parts where they move; the random effect, a
// stop from the callback, and the catalogue codes the kit paints in steps.
#include "platform/imaging/internal/kit_effect_families.h"
#include "platform/imaging/kit_codes.h"
#include "platform/imaging/kit_effects.h"
#include "platform/win32/gdi/memory_bitmap.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kKitEffectFamiliesW = 64;
constexpr int kKitEffectFamiliesH = 48;
constexpr COLORREF kOld = RGB(255, 0, 0);

using Grid = std::vector<COLORREF>;

bool KitEffectFamiliesNear(COLORREF a, COLORREF b)
{
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= 2
        && std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= 2
        && std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= 2;
}

COLORREF PictureAt(int x, int y)
{
    return RGB(x * 3, y * 5, 200);
}

struct Painted {
    int result = 0;
    std::vector<Grid> steps; // after every step, then what the effect left
};

// A 32-bit memory surface of w x h showing the old colour, read back from its pixels.
struct Surface {
    explicit Surface(LONG width = kKitEffectFamiliesW, LONG height = kKitEffectFamiliesH)
        : w(width)
        , h(height)
    {
        BITMAPINFO info {};
        info.bmiHeader = { sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
        void* pixels = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        old = SelectObject(dc, bitmap);
        bits = static_cast<const DWORD*>(pixels);
        HBRUSH brush = CreateSolidBrush(kOld);
        RECT all { 0, 0, w, h };
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Grid Read() const
    {
        Grid g(size_t(w) * size_t(h));
        for (size_t i = 0; i < g.size(); ++i) // 0x00RRGGBB to a COLORREF
            g[i] = RGB(bits[i] >> 16 & 0xFF, bits[i] >> 8 & 0xFF, bits[i] & 0xFF);
        return g;
    }
    LONG w, h;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    const DWORD* bits = nullptr;
};

struct Capture {
    Surface* surface;
    Painted* run;
    int stopAfter;
};

int Record(void* data)
{
    auto* c = static_cast<Capture*>(data);
    c->run->steps.push_back(c->surface->Read());
    return int(c->run->steps.size()) == c->stopAfter ? 0 : 1;
}

Painted Paint(int code, UINT grain, int stopAfter = -1, LONG w = kKitEffectFamiliesW,
    LONG h = kKitEffectFamiliesH)
{
    KitBitmap picture {};
    KitCreateBitmap(
        &picture, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    std::vector<BYTE> row(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            row[size_t(x * 3)] = 200;
            row[size_t(x * 3 + 1)] = BYTE(y * 5);
            row[size_t(x * 3 + 2)] = BYTE(x * 3);
        }
        KitPutBitmapRow(&picture, row.data(), y, row.size());
    }
    Surface surface(w, h);
    Painted run;
    Capture capture { &surface, &run, stopAfter };
    const KitEffectOptions options { code, grain, 0, 0, 0 };
    const RECT dest { 0, 0, w, h };
    run.result = KitPaintEffect(surface.dc, &picture, &dest, &options, Record, &capture);
    run.steps.push_back(surface.Read());
    KitFreeBitmap(&picture);
    return run;
}

int NewPixels(const Grid& g)
{
    int n = 0;
    for (int i = 0; i < kKitEffectFamiliesW * kKitEffectFamiliesH; ++i)
        n += KitEffectFamiliesNear(
            g[size_t(i)], PictureAt(i % kKitEffectFamiliesW, i / kKitEffectFamiliesW));
    return n;
}

// Every code of the ranges given.
std::vector<int> Codes(std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<int> codes;
    for (const auto& [first, last] : ranges)
        for (int c = first; c <= last; ++c)
            codes.push_back(c);
    return codes;
}

TEST(KitEffectFamilies, RevealsShowTheNewPictureInPlaceAndKeepIt)
{
    const std::vector<int> codes = Codes(
        { { 2004, 2040 }, { 3002, 3005 }, { 4000, 4029 }, { 10000, 10003 }, { 11002, 11006 },
            { 12000, 12009 }, { 13000, 13007 }, { 14000, 14007 }, { 16000, 16035 } });
    for (int code : codes) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(KitPaintsEffectInSteps(code));
        const Painted run = Paint(code, 6);
        ASSERT_EQ(run.result, KIT_SUCCESS);
        ASSERT_GE(run.steps.size(), 4u);
        Grid previous(kKitEffectFamiliesW * kKitEffectFamiliesH, kOld);
        int grew = 0, before = 0;
        for (size_t k = 0; k < run.steps.size(); ++k) {
            const Grid& g = run.steps[k];
            for (int i = 0; i < kKitEffectFamiliesW * kKitEffectFamiliesH; ++i) {
                const COLORREF want = PictureAt(i % kKitEffectFamiliesW, i / kKitEffectFamiliesW);
                ASSERT_TRUE(KitEffectFamiliesNear(g[size_t(i)], kOld)
                    || KitEffectFamiliesNear(g[size_t(i)], want))
                    << "step " << k << " pixel " << i;
                if (KitEffectFamiliesNear(previous[size_t(i)], want))
                    ASSERT_TRUE(KitEffectFamiliesNear(g[size_t(i)], want))
                        << "step " << k << " pixel " << i;
            }
            const int now = NewPixels(g);
            grew += now > before;
            before = now;
            previous = g;
        }
        EXPECT_GE(grew, 3);
        EXPECT_EQ(NewPixels(run.steps.back()), kKitEffectFamiliesW * kKitEffectFamiliesH);
        // Half way the effect has shown some of the picture and not all of it.
        const int middle = NewPixels(run.steps[run.steps.size() / 2]);
        EXPECT_GT(middle, 0);
        EXPECT_LT(middle, kKitEffectFamiliesW * kKitEffectFamiliesH);
    }
}

// The blinds worked out the slow way, pixel by pixel: where in its course (0..1) each pixel's
// blind opens. Growing blinds open band by band, the later bands further on; crossed blinds
// open every 16-pixel cell from its top-left corner.
double BlindCourse(int code, double x, double y, LONG w, LONG h)
{
    const double u = x / w, v = y / h;
    if (code <= 11005) {
        const bool across = code <= 11003, forward = code == 11002 || code == 11004;
        const double p = across ? (forward ? u : 1 - u) : (forward ? v : 1 - v);
        const double inBand
            = std::fmod(across ? x : y, double(KIT_EFFECT_BLIND)) / KIT_EFFECT_BLIND;
        return p * 0.7 + inBand * 0.3;
    }
    return std::max(std::fmod(x, double(KIT_EFFECT_BLIND)) / KIT_EFFECT_BLIND,
        std::fmod(y, double(KIT_EFFECT_BLIND)) / KIT_EFFECT_BLIND);
}

// Each step of the blinds shows the picture exactly at the pixels whose blind has opened by
// then (the course scaled to the width, or the height, and cut into steps of the grain) and
// the old picture everywhere else; on a small destination, and on one large enough for the
// crossed blinds to open their pieces by the thousand.
TEST(KitEffectFamilies, BlindsOpenEachPixelAtItsOwnStep)
{
    struct Size {
        LONG w, h;
        int firstCode;
        std::vector<UINT> grains;
    };
    const Size kSizes[] = { { kKitEffectFamiliesW, kKitEffectFamiliesH, 11002, { 1, 3, 7 } },
        { 300, 280, 11006, { 9, 23 } } };
    for (const Size& size : kSizes) {
        const LONG w = size.w, h = size.h;
        for (int code = size.firstCode; code <= 11006; ++code) {
            const LONG length = code <= 11003 ? w : h;
            std::vector<double> course(size_t(w) * size_t(h));
            double top = 0;
            for (size_t i = 0; i < course.size(); ++i) {
                course[i] = BlindCourse(code, LONG(i) % w + 0.5, LONG(i) / w + 0.5, w, h);
                top = std::max(top, course[i]);
            }
            for (const UINT grain : size.grains) {
                SCOPED_TRACE(::testing::Message() << code << " grain " << grain << " " << w);
                const Painted run = Paint(code, grain, -1, w, h);
                ASSERT_EQ(run.result, KIT_SUCCESS);
                ASSERT_EQ(run.steps.size(), size_t((length + LONG(grain) - 1) / LONG(grain)) + 1);
                for (size_t k = 0; k + 1 < run.steps.size(); ++k) {
                    const LONG shown = std::min<LONG>(length, LONG(k + 1) * LONG(grain));
                    for (size_t i = 0; i < course.size(); ++i) {
                        const LONG step
                            = std::min(length - 1, LONG(course[i] / top * double(length)));
                        const COLORREF want
                            = step < shown ? PictureAt(LONG(i) % w, LONG(i) / w) : kOld;
                        ASSERT_TRUE(KitEffectFamiliesNear(run.steps[k][i], want))
                            << "step " << k << " pixel " << i % size_t(w) << "," << i / size_t(w);
                    }
                }
            }
        }
    }
}

TEST(KitEffectFamilies, MovementsEndWithThePicture)
{
    const std::vector<int> codes
        = Codes({ { 5000, 5007 }, { 6004, 6013 }, { 7000, 7007 }, { 8000, 8003 }, { 9000, 9001 } });
    for (int code : codes) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(KitPaintsEffectInSteps(code));
        const Painted run = Paint(code, 6);
        ASSERT_EQ(run.result, KIT_SUCCESS);
        ASSERT_GE(run.steps.size(), 4u);
        EXPECT_EQ(NewPixels(run.steps.back()), kKitEffectFamiliesW * kKitEffectFamiliesH);
        // The old colour gives way as the effect goes on.
        auto old = [](const Grid& g) {
            int n = 0;
            for (COLORREF c : g)
                n += KitEffectFamiliesNear(c, kOld);
            return n;
        };
        const Grid& first = run.steps.front();
        EXPECT_GT(old(first), 0);
        EXPECT_LT(old(run.steps[run.steps.size() - 2]), old(first) + 1);
    }
}

TEST(KitEffectFamilies, APushMovesBothPictures)
{
    // Left to right, 16 a step: after two steps the left 32 columns show the picture's right
    // 32, the rest the old picture moved along (all of one colour here).
    const Painted run = Paint(5001, 16);
    ASSERT_EQ(run.result, KIT_SUCCESS);
    const Grid& g = run.steps[1];
    for (int y = 0; y < kKitEffectFamiliesH; y += 5)
        for (int x = 0; x < kKitEffectFamiliesW; ++x)
            ASSERT_TRUE(KitEffectFamiliesNear(
                g[size_t(y * kKitEffectFamiliesW + x)], x < 32 ? PictureAt(x + 32, y) : kOld))
                << x << "," << y;
}

// A roll shows the picture wherever it has rolled out so far, the picture squeezed into its
// roll (a sixteenth of the way wide) at the edge, and the old picture beyond: at every step,
// each way it can go, with steps narrower than the roll so that each step rolls out part of
// the last step's roll.
TEST(KitEffectFamilies, ARollShowsThePictureWhereverItHasRolledOut)
{
    struct Case {
        int code;
        bool alongX;
        bool fromStart; // enters at the left or top edge
    };
    const Case kCases[] = { { 7000, true, true }, { 7001, true, false }, { 7002, false, true },
        { 7003, false, false } };
    constexpr LONG kGrain = 3;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        const Painted run = Paint(c.code, kGrain);
        ASSERT_EQ(run.result, KIT_SUCCESS);
        const LONG along = c.alongX ? kKitEffectFamiliesW : kKitEffectFamiliesH;
        const LONG roll = along / 16;
        ASSERT_EQ(run.steps.size(), size_t((along + kGrain - 1) / kGrain + 1));
        for (size_t k = 0; k < run.steps.size(); ++k) {
            const LONG shown = std::min(along, LONG(k + 1) * kGrain);
            const Grid& g = run.steps[k];
            for (int y = 0; y < kKitEffectFamiliesH; ++y)
                for (int x = 0; x < kKitEffectFamiliesW; ++x) {
                    const LONG at = c.alongX ? x : y;
                    const LONG d = c.fromStart ? at : along - 1 - at;
                    const COLORREF seen = g[size_t(y * kKitEffectFamiliesW + x)];
                    if (d < shown)
                        ASSERT_TRUE(KitEffectFamiliesNear(seen, PictureAt(x, y)))
                            << "step " << k << " at " << x << "," << y;
                    else if (d >= shown + roll)
                        ASSERT_TRUE(KitEffectFamiliesNear(seen, kOld))
                            << "step " << k << " at " << x << "," << y;
                }
        }
    }
}

TEST(KitEffectFamilies, ZoomFromTheCentreGrowsThePicture)
{
    const Painted run = Paint(9001, 8); // 48 long: six steps
    ASSERT_EQ(run.result, KIT_SUCCESS);
    const Grid& g = run.steps[2]; // half size
    EXPECT_TRUE(KitEffectFamiliesNear(g[0], kOld));
    EXPECT_FALSE(KitEffectFamiliesNear(
        g[size_t(kKitEffectFamiliesH / 2 * kKitEffectFamiliesW + kKitEffectFamiliesW / 2)], kOld));
    EXPECT_TRUE(
        KitEffectFamiliesNear(g[size_t(kKitEffectFamiliesH / 2 * kKitEffectFamiliesW + 2)], kOld));
}

// Zooming to the centre, the old picture shrinks over the new one: at every step the new
// picture everywhere the old one no longer covers, the old one inside its shrunken place.
TEST(KitEffectFamilies, ZoomToTheCentreShowsThePictureWhereTheOldOneLeft)
{
    constexpr LONG kGrain = 3;
    const Painted run = Paint(9000, kGrain);
    ASSERT_EQ(run.result, KIT_SUCCESS);
    const LONG length = kKitEffectFamiliesH;
    ASSERT_EQ(run.steps.size(), size_t((length + kGrain - 1) / kGrain + 1));
    for (size_t k = 0; k < run.steps.size(); ++k) {
        const double left = 1 - double(std::min(length, LONG(k + 1) * kGrain)) / double(length);
        const LONG zw = std::lround(left * kKitEffectFamiliesW);
        const LONG zh = std::lround(left * kKitEffectFamiliesH);
        const LONG zx = (kKitEffectFamiliesW - zw) / 2, zy = (kKitEffectFamiliesH - zh) / 2;
        const Grid& g = run.steps[k];
        for (int y = 0; y < kKitEffectFamiliesH; ++y)
            for (int x = 0; x < kKitEffectFamiliesW; ++x) {
                const bool old = x >= zx && x < zx + zw && y >= zy && y < zy + zh;
                ASSERT_TRUE(KitEffectFamiliesNear(
                    g[size_t(y * kKitEffectFamiliesW + x)], old ? kOld : PictureAt(x, y)))
                    << "step " << k << " at " << x << "," << y;
            }
    }
}

TEST(KitEffectFamilies, TheCallbackStopsAnEffectWhereItIs)
{
    for (int code : { 2004, 4000, 5002, 13000 }) {
        const Painted run = Paint(code, 4, 2);
        EXPECT_EQ(run.result, KIT_ERROR_USER_ABORT) << code;
        EXPECT_EQ(run.steps.size(), 3u) << code; // two steps, then what was left
        EXPECT_LT(NewPixels(run.steps.back()), kKitEffectFamiliesW * kKitEffectFamiliesH) << code;
    }
}

TEST(KitEffectFamilies, TheRandomEffectIsOneOfTheSteppedOnes)
{
    EXPECT_FALSE(KitPaintsEffectInSteps(KIT_EFFECT_RANDOM));
    EXPECT_FALSE(KitPaintsEffectInSteps(1000));
    EXPECT_FALSE(KitPaintsEffectInSteps(15000));
    for (int i = 0; i < 5; ++i) {
        const Painted run = Paint(KIT_EFFECT_RANDOM, 8);
        ASSERT_EQ(run.result, KIT_SUCCESS);
        EXPECT_GE(run.steps.size(), 3u);
        EXPECT_EQ(NewPixels(run.steps.back()), kKitEffectFamiliesW * kKitEffectFamiliesH);
    }
}

// The effect a random run paints is dealt when the run is prepared, so that what it needs is
// made ahead for it: the run at that size paints it whatever is dealt later, and only that run.
TEST(KitEffectFamilies, ARandomRunPreparedAheadPaintsTheEffectDealtThen)
{
    const std::vector<int>& codes = glimmora::kit::SteppedEffectCodes();
    const auto dealt = [&](unsigned seed) {
        std::srand(seed);
        return codes[size_t(std::rand()) % codes.size()];
    };
    // Two seeds dealing two different effects that paint alike every run (not a random shape).
    const auto same = [](int code) {
        return !(code >= 10000 && code <= 10003) && !(code >= 12000 && code <= 12009);
    };
    unsigned seed = 1;
    while (!same(dealt(seed)) || !same(dealt(seed + 1000)) || dealt(seed) == dealt(seed + 1000))
        ++seed;
    const int ahead = dealt(seed), later = dealt(seed + 1000);
    const Painted aheadRun = Paint(ahead, 8), laterRun = Paint(later, 8);
    const Painted laterSmall = Paint(later, 8, -1, 40, 30);

    std::srand(seed);
    KitPrepareEffect(KIT_EFFECT_RANDOM, kKitEffectFamiliesW, kKitEffectFamiliesH);
    std::srand(seed + 1000);
    const Painted prepared = Paint(KIT_EFFECT_RANDOM, 8);
    EXPECT_EQ(prepared.result, KIT_SUCCESS);
    EXPECT_TRUE(prepared.steps == aheadRun.steps) << "the run prepared paints " << ahead;
    std::srand(seed + 1000);
    EXPECT_TRUE(Paint(KIT_EFFECT_RANDOM, 8).steps == laterRun.steps) << "the next one deals anew";

    // Prepared at one size, run at another: dealt anew, and the effect dealt ahead is gone.
    std::srand(seed);
    KitPrepareEffect(KIT_EFFECT_RANDOM, kKitEffectFamiliesW, kKitEffectFamiliesH);
    std::srand(seed + 1000);
    EXPECT_TRUE(Paint(KIT_EFFECT_RANDOM, 8, -1, 40, 30).steps == laterSmall.steps);
    std::srand(seed + 1000);
    EXPECT_TRUE(Paint(KIT_EFFECT_RANDOM, 8).steps == laterRun.steps);
}

} // namespace

// A reveal run again at a size it ran at last takes the pieces worked out then: every step
// shows what the first run showed, whether the same effect ran just before, another size came
// between and the pieces are worked out anew, or they were worked out ahead.
TEST(KitEffectFamilies, ARevealRunAgainStepsAsTheFirstRunDid)
{
    const int kCodes[] = { 2004, 2030, 3005, 4016, 11002, 13002, 14004, 16011 };
    for (int code : kCodes) {
        SCOPED_TRACE(code);
        const Painted first = Paint(code, 3);
        ASSERT_EQ(first.result, KIT_SUCCESS);
        const Painted again = Paint(code, 3);
        EXPECT_EQ(again.result, KIT_SUCCESS);
        EXPECT_TRUE(again.steps == first.steps) << "run again at once";
        Paint(code, 3, -1, 40, 30);
        const Painted later = Paint(code, 3);
        EXPECT_EQ(later.result, KIT_SUCCESS);
        EXPECT_TRUE(later.steps == first.steps) << "run again after another size";
        // Worked out ahead (between two slides), and nothing for what needs nothing.
        Paint(code, 3, -1, 40, 30);
        KitPrepareEffect(code, 0, kKitEffectFamiliesH);
        KitPrepareEffect(-7, kKitEffectFamiliesW, kKitEffectFamiliesH);
        KitPrepareEffect(code, kKitEffectFamiliesW, kKitEffectFamiliesH);
        const Painted prepared = Paint(code, 3);
        EXPECT_EQ(prepared.result, KIT_SUCCESS);
        EXPECT_TRUE(prepared.steps == first.steps) << "prepared ahead";
    }
}

namespace {

// An effect painted on a surface of w x h at dest, optionally with one pixel (hole) taken out
// of the DC's clip: then the DC's pixels cannot be written straight and every step goes
// through GDI copies. The surface after every step, then what the effect left.
std::vector<Grid> PaintAt(
    int code, UINT grain, LONG w, LONG h, const RECT& dest, const POINT* hole = nullptr)
{
    const LONG pw = dest.right - dest.left, ph = dest.bottom - dest.top;
    KitBitmap picture {};
    KitCreateBitmap(
        &picture, KIT_MEMORY_CONVENTIONAL, pw, ph, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    std::vector<BYTE> row(size_t(pw) * 3);
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            row[size_t(x * 3)] = BYTE(x + y);
            row[size_t(x * 3 + 1)] = BYTE(y * 5);
            row[size_t(x * 3 + 2)] = BYTE(x * 3);
        }
        KitPutBitmapRow(&picture, row.data(), y, row.size());
    }
    Surface surface(w, h);
    if (hole)
        ExcludeClipRect(surface.dc, hole->x, hole->y, hole->x + 1, hole->y + 1);
    // The part of the destination on the surface: its pixels can be had without the hole.
    const RECT shown { std::max<LONG>(dest.left, 0), std::max<LONG>(dest.top, 0),
        std::min(dest.right, w), std::min(dest.bottom, h) };
    glimmora::gdi::DCPixels pixels;
    EXPECT_EQ(pixels.Lock(surface.dc, shown), hole == nullptr);
    pixels.Unlock();
    Painted run;
    Capture capture { &surface, &run, -1 };
    const KitEffectOptions options { code, grain, 0, 0, 0 };
    run.result = KitPaintEffect(surface.dc, &picture, &dest, &options, Record, &capture);
    EXPECT_EQ(run.result, KIT_SUCCESS);
    run.steps.push_back(surface.Read());
    KitFreeBitmap(&picture);
    return run.steps;
}

} // namespace

// Where the destination's pixels can be written straight a reveal writes its pieces there,
// and interlaced strips sliding along the columns are written there a row at a time; where
// they cannot (a clip of more than one rectangle) they are copied through GDI. Both show the
// same at every step: at the corner of the surface, inside it, and half off it; with few
// pieces a step and with the thousands the crossed blinds open at once.
TEST(KitEffectFamilies, AnEffectWrittenStraightStepsAsOneCopiedThroughGdi)
{
    struct Case {
        RECT dest;
        POINT hole; // outside dest, beside its rows
    };
    const Case kCases[] = {
        { RECT { 0, 0, 300, 280 }, POINT { 320, 100 } },
        { RECT { 17, 9, 317, 289 }, POINT { 3, 100 } },
        { RECT { 140, -60, 440, 220 }, POINT { 3, 100 } }, // off the right and the top
    };
    const int kCodes[] = { 2004, 2032, 11006, 4016, 14004, 16011, 6009 };
    for (const Case& c : kCases)
        for (int code : kCodes) {
            SCOPED_TRACE(::testing::Message() << code << " at " << c.dest.left << "," << c.dest.top);
            const std::vector<Grid> straight = PaintAt(code, 11, 340, 300, c.dest);
            const std::vector<Grid> copied = PaintAt(code, 11, 340, 300, c.dest, &c.hole);
            ASSERT_EQ(straight.size(), copied.size());
            ASSERT_GE(straight.size(), 4u);
            for (size_t k = 0; k < straight.size(); ++k)
                ASSERT_TRUE(straight[k] == copied[k]) << "step " << k;
            // Nothing outside the destination changed.
            const Grid& last = straight.back();
            for (LONG y = 0; y < 300; ++y)
                for (LONG x = 0; x < 340; ++x) {
                    const bool inside = x >= c.dest.left && x < c.dest.right
                        && y >= c.dest.top && y < c.dest.bottom;
                    if (!inside)
                        ASSERT_EQ(last[size_t(y * 340 + x)], kOld) << x << "," << y;
                }
        }
}

// The shapes dealt at random are dealt anew for every run, whether worked out ahead or not.
TEST(KitEffectFamilies, RandomRevealsDiffer)
{
    for (int code : { 10000, 12002, 12005, 12008 }) {
        SCOPED_TRACE(code);
        std::vector<std::vector<Grid>> runs;
        for (int i = 0; i < 4; ++i) {
            if (i % 2 == 0)
                KitPrepareEffect(code, kKitEffectFamiliesW, kKitEffectFamiliesH);
            const Painted run = Paint(code, 3);
            ASSERT_EQ(run.result, KIT_SUCCESS);
            runs.push_back(run.steps);
        }
        for (size_t i = 0; i < runs.size(); ++i)
            for (size_t j = i + 1; j < runs.size(); ++j)
                EXPECT_FALSE(runs[i] == runs[j]) << i << " and " << j;
    }
}

// The kit's effects may run on any thread: a reveal and a movement made ahead on one thread
// and run on another step as they do on the first.
TEST(KitEffectFamilies, EffectsStepAlikeOnAnotherThread)
{
    for (int code : { 2004, 11006, 5002 }) {
        SCOPED_TRACE(code);
        const Painted here = Paint(code, 5);
        ASSERT_EQ(here.result, KIT_SUCCESS);
        KitPrepareEffect(code, kKitEffectFamiliesW, kKitEffectFamiliesH);
        Painted there;
        std::thread([&] { there = Paint(code, 5); }).join();
        EXPECT_EQ(there.result, KIT_SUCCESS);
        EXPECT_TRUE(there.steps == here.steps);
    }
}
