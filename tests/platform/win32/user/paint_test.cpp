// tests/platform/win32/user/paint_test.cpp
//
// Painting: WM_PAINT for visible windows with something to repaint, the erase, the area
// BeginPaint hands out, children drawn on their top-level window's surface at their
// offsets, surfaces saved as PNG, and the screen's DC showing the visible windows.
#include "tests/platform/win32/user/test_window.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include "platform/display/surface.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/screen_picture.h"

#include <gtest/gtest.h>

using namespace glimmora::test;

namespace {

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override { MessageLog::Get().Clear(); }
};

// Paints the client area with a brush and remembers the area it was given.
struct Painter {
    COLORREF colour;
    RECT lastPaint {};
    std::string text;
    TestWindow window;
    explicit Painter(COLORREF c, std::string t = {})
        : colour(c)
        , text(std::move(t))
    {
        window.handler = [this](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT)
                return std::nullopt;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            lastPaint = ps.rcPaint;
            RECT client;
            GetClientRect(h, &client);
            InflateRect(&client, -2, -2);
            HBRUSH brush = CreateSolidBrush(colour);
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            if (!text.empty()) {
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, RGB(0, 0, 0));
                TextOut(dc, 6, 6, text.c_str(), static_cast<int>(text.size()));
            }
            EndPaint(h, &ps);
            return 0;
        };
    }
};

HWND CreatePainted(const char* cls, Painter& p, DWORD style, int x, int y, int w, int h,
    HWND parent = nullptr, int id = 0)
{
    RegisterTestClass(cls, reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
    return CreateWindowEx(0, cls, "painted", style, x, y, w, h, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, &p.window);
}

TEST_F(PaintTest, VisibleWindowsArePaintedOnceTheQueueIsEmpty)
{
    Painter frame(RGB(200, 0, 0), "Glimmora");
    Painter child(RGB(0, 0, 200));
    HWND w = CreatePainted("PaintFrame", frame, 0, 0, 0, 160, 80);
    HWND c = CreatePainted("PaintChild", child, WS_CHILD | WS_VISIBLE, 100, 20, 40, 40, w, 1);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(MessageLog::Get().Count(w, WM_PAINT), 0u); // hidden: nothing to paint
    ShowWindow(w, SW_SHOW);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(MessageLog::Get().Count(w, WM_PAINT), 1u);
    EXPECT_EQ(MessageLog::Get().Count(c, WM_PAINT), 1u);
    EXPECT_EQ(MessageLog::Get().Count(w, WM_ERASEBKGND), 1u);
    auto paints = MessageLog::Get().Only({ WM_PAINT });
    ASSERT_EQ(paints.size(), 2u);
    EXPECT_EQ(paints[0].hwnd, w); // the parent first, its child over it
    EXPECT_EQ(frame.lastPaint.right, 160);

    std::string path = HomePath("frame.png");
    ASSERT_TRUE(glimmora::automation::SaveWindowPng(w, path));
    auto image = glimmora::display::LoadPng(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 160);
    EXPECT_EQ(image->Height(), 80);
    EXPECT_EQ(image->Pixel(0, 0), 0xFFFFFFu); // the class background (COLOR_WINDOW)
    EXPECT_EQ(image->Pixel(50, 60), 0xC80000u); // the frame's fill
    EXPECT_EQ(image->Pixel(120, 40), 0x0000C8u); // the child's fill, at its offset
    EXPECT_EQ(image->Pixel(100, 20), 0xFFFFFFu); // the child's own background edge
    int dark = 0;
    for (int y = 6; y < 26; ++y)
        for (int x = 6; x < 95; ++x)
            dark += (image->Pixel(x, y) & 0xFF0000u) < 0x600000u ? 1 : 0;
    EXPECT_GT(dark, 20); // the text
    std::string childPath = HomePath("child.png");
    ASSERT_TRUE(glimmora::automation::SaveWindowPng(c, childPath));
    auto childImage = glimmora::display::LoadPng(childPath);
    ASSERT_NE(childImage, nullptr);
    EXPECT_EQ(childImage->Width(), 40);
    EXPECT_EQ(childImage->Pixel(20, 20), 0x0000C8u);
    DestroyWindow(w);
}

TEST_F(PaintTest, InvalidationCollectsOneAreaAndUpdateWindowPaintsAtOnce)
{
    Painter frame(RGB(0, 128, 0));
    HWND w = CreatePainted("PaintAreas", frame, WS_VISIBLE, 0, 0, 100, 100);
    glimmora::test::DispatchQueued();
    MessageLog::Get().Clear();
    RECT a { 10, 10, 20, 20 };
    RECT b { 50, 60, 70, 65 };
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    RECT pending;
    ASSERT_TRUE(GetUpdateRect(w, &pending, FALSE));
    EXPECT_EQ(pending.left, 10);
    EXPECT_EQ(pending.bottom, 65);
    EXPECT_TRUE(UpdateWindow(w)); // sent now, not queued
    EXPECT_EQ(MessageLog::Get().Count(w, WM_PAINT), 1u);
    EXPECT_EQ(MessageLog::Get().Count(w, WM_ERASEBKGND), 0u); // no erase was asked for
    EXPECT_EQ(frame.lastPaint.left, 10);
    EXPECT_EQ(frame.lastPaint.right, 70);
    EXPECT_FALSE(GetUpdateRect(w, &pending, FALSE));
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    InvalidateRect(w, nullptr, TRUE);
    ValidateRect(w, nullptr);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    DestroyWindow(w);
}

// Two areas of a parent to update make one rectangle that the parent repaints whole; a child
// lying between them is under that repaint and is painted again over it (a wizard that hid a
// page at its top and a button at its bottom lost the buttons in between).
TEST_F(PaintTest, AChildBetweenTwoUpdatedAreasIsPaintedAgain)
{
    Painter frame(RGB(0, 128, 0));
    Painter top(RGB(200, 0, 0)), middle(RGB(0, 0, 200)), bottom(RGB(200, 200, 0));
    HWND w = CreatePainted("PaintBetween", frame, WS_VISIBLE, 0, 0, 100, 100);
    HWND a = CreatePainted("PaintBetweenA", top, WS_CHILD | WS_VISIBLE, 10, 10, 30, 20, w, 1);
    HWND b = CreatePainted("PaintBetweenB", middle, WS_CHILD | WS_VISIBLE, 10, 40, 30, 20, w, 2);
    HWND c = CreatePainted("PaintBetweenC", bottom, WS_CHILD | WS_VISIBLE, 60, 70, 30, 20, w, 3);
    glimmora::test::DispatchQueued();
    MessageLog::Get().Clear();
    ShowWindow(a, SW_HIDE);
    ShowWindow(c, SW_HIDE);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(MessageLog::Get().Count(w, WM_PAINT), 1u);
    EXPECT_EQ(MessageLog::Get().Count(b, WM_PAINT), 1u);
    const std::string path = HomePath("between.png");
    ASSERT_TRUE(glimmora::automation::SaveWindowPng(w, path));
    auto image = glimmora::display::LoadPng(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Pixel(25, 50), 0x0000C8u); // the middle child, not the parent's green
    DestroyWindow(w);
}

// A loop filtered on a window takes the paints of its children too; finding them once held
// the window table's lock twice.
TEST_F(PaintTest, AWindowFilterTakesThePaintOfAChild)
{
    Painter frame(RGB(0, 0, 128));
    Painter child(RGB(128, 0, 0));
    HWND w = CreatePainted("PaintFiltered", frame, WS_VISIBLE, 0, 0, 100, 100);
    HWND c
        = CreatePainted("PaintFilteredChild", child, WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, w, 1);
    glimmora::test::DispatchQueued();
    InvalidateRect(c, nullptr, FALSE);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, c);
    glimmora::test::DispatchQueued();
    DestroyWindow(w);
}

TEST_F(PaintTest, AWindowDCDrawsOnTheSurfaceClippedToTheWindow)
{
    Painter frame(RGB(255, 255, 255));
    Painter inner(RGB(255, 255, 255));
    HWND w = CreatePainted("PaintDC", frame, WS_VISIBLE, 0, 0, 60, 40);
    HWND c = CreatePainted("PaintDC", inner, WS_CHILD | WS_VISIBLE, 10, 10, 20, 10, w, 3);
    glimmora::test::DispatchQueued();
    HDC dc = GetDC(c);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), c);
    RECT everything { -100, -100, 100, 100 };
    HBRUSH black = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FillRect(dc, &everything, black);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 20, 0), CLR_INVALID); // outside the child
    EXPECT_EQ(ReleaseDC(c, dc), 1);
    HDC parentDc = GetDC(w);
    EXPECT_EQ(GetPixel(parentDc, 10, 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(parentDc, 30, 10), RGB(255, 255, 255)); // beside the child: untouched
    EXPECT_EQ(GetPixel(parentDc, 9, 9), RGB(255, 255, 255));
    ReleaseDC(w, parentDc);
    // Growing the window keeps what was drawn and repaints the whole of it.
    MoveWindow(w, 0, 0, 80, 50, TRUE);
    MessageLog::Get().Clear();
    glimmora::test::DispatchQueued();
    EXPECT_EQ(MessageLog::Get().Count(w, WM_PAINT), 1u);
    EXPECT_EQ(frame.lastPaint.right, 80);
    DestroyWindow(w);
}

TEST_F(PaintTest, AFocusRectangleInvertsEveryOtherEdgePixelAndDrawingItAgainTakesItAway)
{
    Painter frame(RGB(255, 255, 255));
    HWND w = CreatePainted("PaintFocus", frame, WS_VISIBLE, 0, 0, 60, 40);
    glimmora::test::DispatchQueued();
    HDC dc = GetDC(w);
    const RECT r { 10, 10, 30, 20 };
    ASSERT_TRUE(DrawFocusRect(dc, &r));
    // Along the top edge every other pixel is inverted; inside and outside nothing is.
    int inverted = 0;
    for (int x = r.left; x < r.right; ++x)
        inverted += GetPixel(dc, x, r.top) == RGB(0, 0, 0);
    EXPECT_EQ(inverted, (r.right - r.left) / 2);
    EXPECT_EQ(GetPixel(dc, 20, 15), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 9, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 30, 10), RGB(255, 255, 255));
    ASSERT_TRUE(DrawFocusRect(dc, &r));
    for (int y = 8; y < 22; ++y)
        for (int x = 8; x < 32; ++x)
            ASSERT_EQ(GetPixel(dc, x, y), RGB(255, 255, 255)) << x << "," << y;
    // A one-pixel-wide rectangle inverts each of its pixels once; an empty one draws nothing.
    const RECT thin { 40, 5, 41, 9 };
    ASSERT_TRUE(DrawFocusRect(dc, &thin));
    EXPECT_EQ(GetPixel(dc, 40, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 40, 6), RGB(255, 255, 255));
    const RECT empty { 5, 5, 5, 20 };
    EXPECT_TRUE(DrawFocusRect(dc, &empty));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
    EXPECT_FALSE(DrawFocusRect(dc, nullptr));
    ReleaseDC(w, dc);
    DestroyWindow(w);
}

} // namespace

namespace {

// Composed, the screen's DC shows the windows where they are, the upper one over the lower, on
// the desktop's colour elsewhere; a hidden window is not there.
TEST_F(PaintTest, TheScreenDCShowsTheVisibleWindowsInTheirOrder)
{
    Painter lower(RGB(200, 0, 0));
    Painter upper(RGB(0, 0, 200));
    Painter hidden(RGB(0, 200, 0));
    HWND a = CreatePainted("ScreenLower", lower, WS_POPUP | WS_VISIBLE, 300, 200, 100, 100);
    HWND b = CreatePainted("ScreenUpper", upper, WS_POPUP | WS_VISIBLE, 350, 250, 100, 100);
    HWND c = CreatePainted("ScreenHidden", hidden, WS_POPUP, 500, 500, 50, 50);
    glimmora::test::DispatchQueued();
    auto colourAt = [](int x, int y) {
        glimmora::user::ComposeScreen();
        HDC screen = GetDC(nullptr);
        const COLORREF c = GetPixel(screen, x, y);
        ReleaseDC(nullptr, screen);
        return c;
    };
    EXPECT_EQ(colourAt(320, 220), RGB(200, 0, 0));
    EXPECT_EQ(colourAt(370, 270), RGB(0, 0, 200)) << "the upper window covers the lower";
    EXPECT_EQ(colourAt(420, 320), RGB(0, 0, 200));
    const COLORREF desktop = colourAt(520, 520);
    EXPECT_NE(desktop, RGB(0, 200, 0)) << "a hidden window is not on the screen";
    // Moved, the window is seen at its new place.
    SetWindowPos(a, nullptr, 600, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(colourAt(320, 220), desktop);
    EXPECT_EQ(colourAt(620, 620), RGB(200, 0, 0));
    DestroyWindow(c);
    DestroyWindow(b);
    DestroyWindow(a);
}

} // namespace
