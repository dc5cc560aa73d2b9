// tests/platform/win32/user/layered_test.cpp
//
// Layered windows: a layered child is blended over what lies under it at its alpha, whether
// it or the parent paints last; moving, hiding or destroying it shows what was under it; a
// layered window's own children are part of it; the attributes need WS_EX_LAYERED.
#include "tests/platform/win32/user/test_window.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include "platform/display/surface.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <memory>

using namespace glimmora::test;

namespace {

// Fills its whole client area with its colour on WM_PAINT.
struct Solid {
    COLORREF colour;
    TestWindow window;
    explicit Solid(COLORREF c)
        : colour(c)
    {
        window.handler = [this](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_ERASEBKGND)
                return 1;
            if (m != WM_PAINT)
                return std::nullopt;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT client;
            GetClientRect(h, &client);
            HBRUSH brush = CreateSolidBrush(colour);
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            EndPaint(h, &ps);
            return 0;
        };
    }
};

HWND Make(Solid& s, DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND parent = nullptr)
{
    RegisterTestClass("LayeredSolid");
    return CreateWindowEx(
        exStyle, "LayeredSolid", "", style, x, y, w, h, parent, nullptr, nullptr, &s.window);
}

// The colour the root's surface shows at a point (what the display shows).
std::uint32_t Shown(HWND root, int x, int y)
{
    const std::string path = HomePath("layered.png");
    if (!glimmora::automation::SaveWindowPng(root, path))
        return 0xFFFFFFFFu;
    auto image = glimmora::display::LoadPng(path);
    return image ? image->Pixel(x, y) : 0xFFFFFFFFu;
}

// The value each channel takes: over at alpha, under at the rest, rounded.
std::uint32_t Mix(std::uint32_t under, std::uint32_t over, unsigned alpha)
{
    std::uint32_t out = 0;
    for (int shift : { 16, 8, 0 }) {
        const unsigned u = (under >> shift) & 0xFF, o = (over >> shift) & 0xFF;
        out |= ((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

constexpr std::uint32_t kRed = 0xC80000u; // RGB(200, 0, 0) on the surface
constexpr std::uint32_t kBlue = 0x0000C8u;
constexpr std::uint32_t kGreen = 0x00B400u;

class LayeredTest : public ::testing::Test { };

TEST_F(LayeredTest, AChildIsBlendedOverItsParentAtItsAlpha)
{
    for (unsigned alpha : { 0u, 1u, 96u, 128u, 254u, 255u }) {
        SCOPED_TRACE(alpha);
        Solid parentPaint(RGB(200, 0, 0));
        Solid childPaint(RGB(0, 0, 200));
        HWND parent = Make(parentPaint, 0, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
        HWND child = Make(childPaint, WS_EX_LAYERED, WS_CHILD | WS_VISIBLE, 20, 20, 60, 40, parent);
        ASSERT_TRUE(SetLayeredWindowAttributes(child, 0, static_cast<BYTE>(alpha), LWA_ALPHA));
        DispatchQueued();
        EXPECT_EQ(Shown(parent, 40, 40), Mix(kRed, kBlue, alpha)) << "under the child";
        EXPECT_EQ(Shown(parent, 5, 5), kRed) << "beside it";
        if (alpha == 255)
            EXPECT_EQ(Shown(parent, 40, 40), kBlue) << "opaque";
        DestroyWindow(parent);
    }
}

TEST_F(LayeredTest, WhatIsPaintedUnderTheChildKeepsTheBlend)
{
    Solid parentPaint(RGB(200, 0, 0));
    Solid childPaint(RGB(0, 0, 200));
    HWND parent = Make(parentPaint, 0, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
    HWND child = Make(childPaint, WS_EX_LAYERED, WS_CHILD | WS_VISIBLE, 20, 20, 60, 40, parent);
    ASSERT_TRUE(SetLayeredWindowAttributes(child, 0, 128, LWA_ALPHA));
    DispatchQueued();
    // The parent paints again in WM_PAINT: the child is blended over the new colour, never
    // over the old blend.
    for (int round = 0; round < 3; ++round) {
        parentPaint.colour = RGB(0, 180, 0);
        InvalidateRect(parent, nullptr, TRUE);
        UpdateWindow(parent);
        EXPECT_EQ(Shown(parent, 40, 40), Mix(kGreen, kBlue, 128));
    }
    // The child paints again: the same.
    InvalidateRect(child, nullptr, TRUE);
    UpdateWindow(child);
    EXPECT_EQ(Shown(parent, 40, 40), Mix(kGreen, kBlue, 128));
    // The parent draws through a DC of its own outside WM_PAINT, over the child's place.
    HDC dc = GetDC(parent);
    HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
    RECT all { 0, 0, 120, 80 };
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(parent, dc);
    EXPECT_EQ(Shown(parent, 40, 40), Mix(kRed, kBlue, 128));
    EXPECT_EQ(Shown(parent, 100, 70), kRed);
    // What the parent's DC reads is the parent's own painting, without the child.
    dc = GetDC(parent);
    EXPECT_EQ(GetPixel(dc, 40, 40), RGB(200, 0, 0));
    ReleaseDC(parent, dc);
    DestroyWindow(parent);
}

TEST_F(LayeredTest, MovingHidingOrDestroyingTheChildShowsWhatWasUnderIt)
{
    Solid parentPaint(RGB(200, 0, 0));
    Solid childPaint(RGB(0, 0, 200));
    HWND parent = Make(parentPaint, 0, WS_POPUP | WS_VISIBLE, 0, 0, 160, 80);
    HWND child = Make(childPaint, WS_EX_LAYERED, WS_CHILD | WS_VISIBLE, 10, 10, 40, 40, parent);
    ASSERT_TRUE(SetLayeredWindowAttributes(child, 0, 100, LWA_ALPHA));
    DispatchQueued();
    const std::uint32_t blend = Mix(kRed, kBlue, 100);
    EXPECT_EQ(Shown(parent, 20, 20), blend);

    SetWindowPos(child, nullptr, 100, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Shown(parent, 20, 20), kRed) << "the old place at once, nothing painted";
    DispatchQueued();
    EXPECT_EQ(Shown(parent, 20, 20), kRed);
    EXPECT_EQ(Shown(parent, 110, 20), blend);

    ShowWindow(child, SW_HIDE);
    EXPECT_EQ(Shown(parent, 110, 20), kRed);
    ShowWindow(child, SW_SHOW);
    DispatchQueued();
    EXPECT_EQ(Shown(parent, 110, 20), blend);

    // Sized, it keeps its blend over the whole of its new rectangle.
    SetWindowPos(child, nullptr, 0, 0, 60, 60, SWP_NOMOVE | SWP_NOZORDER);
    DispatchQueued();
    EXPECT_EQ(Shown(parent, 150, 60), blend);

    DestroyWindow(child);
    EXPECT_EQ(Shown(parent, 110, 20), kRed);
    EXPECT_EQ(Shown(parent, 150, 60), kRed);
    DestroyWindow(parent);
}

TEST_F(LayeredTest, TheChildsOwnChildrenAreBlendedWithIt)
{
    Solid parentPaint(RGB(200, 0, 0));
    Solid childPaint(RGB(0, 0, 200));
    Solid innerPaint(RGB(0, 180, 0));
    HWND parent = Make(parentPaint, 0, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
    HWND child = Make(childPaint, WS_EX_LAYERED, WS_CHILD | WS_VISIBLE, 20, 20, 80, 40, parent);
    HWND inner = Make(innerPaint, 0, WS_CHILD | WS_VISIBLE, 40, 10, 20, 20, child);
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(SetLayeredWindowAttributes(child, 0, 64, LWA_ALPHA));
    DispatchQueued();
    EXPECT_EQ(Shown(parent, 25, 25), Mix(kRed, kBlue, 64));
    EXPECT_EQ(Shown(parent, 70, 40), Mix(kRed, kGreen, 64)) << "the inner window, blended too";
    // The inner window paints alone: still blended over the parent, not over the last blend.
    InvalidateRect(inner, nullptr, TRUE);
    UpdateWindow(inner);
    EXPECT_EQ(Shown(parent, 70, 40), Mix(kRed, kGreen, 64));
    DestroyWindow(parent);
}

TEST_F(LayeredTest, AColourKeyLetsWhatIsUnderShowThrough)
{
    Solid parentPaint(RGB(200, 0, 0));
    Solid childPaint(RGB(0, 0, 200));
    HWND parent = Make(parentPaint, 0, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
    HWND child = Make(childPaint, WS_EX_LAYERED, WS_CHILD | WS_VISIBLE, 20, 20, 60, 40, parent);
    ASSERT_TRUE(SetLayeredWindowAttributes(child, RGB(0, 0, 200), 255, LWA_COLORKEY));
    DispatchQueued();
    EXPECT_EQ(Shown(parent, 40, 40), kRed);
    DestroyWindow(parent);
}

TEST_F(LayeredTest, TheAttributesNeedTheLayeredStyleAndReadBack)
{
    Solid paint(RGB(200, 0, 0));
    HWND plain = Make(paint, 0, WS_POPUP, 0, 0, 50, 50);
    SetLastError(0);
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetLayeredWindowAttributes(plain, nullptr, nullptr, nullptr));

    HWND layered = Make(paint, WS_EX_LAYERED, WS_POPUP, 0, 0, 50, 50);
    EXPECT_FALSE(GetLayeredWindowAttributes(layered, nullptr, nullptr, nullptr))
        << "nothing set yet";
    EXPECT_FALSE(SetLayeredWindowAttributes(layered, 0, 128, 0x80)) << "an unknown flag";
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, RGB(1, 2, 3), 77, LWA_ALPHA | LWA_COLORKEY));
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(1, 2, 3));
    EXPECT_EQ(alpha, 77);
    EXPECT_EQ(flags, LWA_ALPHA | LWA_COLORKEY);
    EXPECT_FALSE(SetLayeredWindowAttributes(nullptr, 0, 1, LWA_ALPHA));
    DestroyWindow(layered);
    DestroyWindow(plain);
}

} // namespace
