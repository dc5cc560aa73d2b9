// tests/platform/win32/user/icon_test.cpp
//
// Icons: made from a colour and a mask bitmap (the mask or the colour's own alpha saying what
// shows), read back, drawn blended and scaled, loaded from a module's resources at the size
// asked, and shown by buttons and statics; a window's icons kept by WM_SETICON.
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface_dc.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using glimmora::user::GetIconPixels;
using glimmora::user::IconResource;
using glimmora::user::RegisterIconResources;
using glimmora::user::RegisterIconResourcesOnFirstUse;

// An icon of w x h from colour pixels (0xAARRGGBB) and mask pixels (white: transparent).
HICON MakeIcon(int w, int h, const std::vector<DWORD>& colour, const std::vector<DWORD>& mask)
{
    HBITMAP c = CreateBitmap(w, h, 1, 32, colour.data());
    HBITMAP m = CreateBitmap(w, h, 1, 32, mask.data());
    ICONINFO info { TRUE, 0, 0, m, c };
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(c);
    DeleteObject(m);
    return icon;
}

// A memory DC over a white w x h bitmap; Pixel reads it back.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    Canvas(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        std::vector<DWORD> white(static_cast<size_t>(w) * h, 0x00FFFFFF);
        bitmap = CreateBitmap(w, h, 1, 32, white.data());
        old = SelectObject(dc, bitmap);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    DWORD Pixel(int x, int y) const { return glimmora::gdi::DCSurface(dc)->Pixel(x, y) & 0xFFFFFF; }
};

} // namespace

TEST(Icons, TheMaskOrTheColoursAlphaSaysWhatShows)
{
    // Without alpha in the colour: the mask's white is transparent.
    HICON masked = MakeIcon(2, 1, { 0x00FF0000, 0x0000FF00 }, { 0x00000000, 0x00FFFFFF });
    ASSERT_NE(masked, nullptr);
    int cx = 0, cy = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(GetIconPixels(masked, &cx, &cy, &pixels));
    EXPECT_EQ(cx, 2);
    EXPECT_EQ(cy, 1);
    EXPECT_EQ(pixels, (std::vector<DWORD> { 0xFFFF0000, 0x0000FF00 }));
    // With alpha: the colour's alpha holds, the mask is not asked.
    HICON alpha = MakeIcon(2, 1, { 0x80FF0000, 0xFF0000FF }, { 0x00FFFFFF, 0x00FFFFFF });
    ASSERT_TRUE(GetIconPixels(alpha, &cx, &cy, &pixels));
    EXPECT_EQ(pixels, (std::vector<DWORD> { 0x80FF0000, 0xFF0000FF }));

    // Read back as bitmaps of the icon's size, and a copy that outlives the original.
    ICONINFO info {};
    ASSERT_TRUE(GetIconInfo(alpha, &info));
    BITMAP bm {};
    ASSERT_EQ(GetObject(info.hbmColor, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 2);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_TRUE(info.hbmMask);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    HICON copy = CopyIcon(alpha);
    EXPECT_TRUE(DestroyIcon(alpha));
    EXPECT_FALSE(GetIconPixels(alpha, &cx, &cy, &pixels)) << "a destroyed icon has no pixels";
    EXPECT_TRUE(GetIconPixels(copy, &cx, &cy, &pixels));
    EXPECT_TRUE(DestroyIcon(copy));
    EXPECT_TRUE(DestroyIcon(masked));

    // Bad input.
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
    ICONINFO noMask { TRUE, 0, 0, nullptr, nullptr };
    EXPECT_EQ(CreateIconIndirect(&noMask), nullptr);
    EXPECT_FALSE(DrawIconEx(nullptr, 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL));
    // The system's icons stay fixed handles.
    HICON system = LoadIcon(nullptr, IDI_APPLICATION);
    EXPECT_NE(system, nullptr);
    EXPECT_EQ(CopyIcon(system), system);
    EXPECT_TRUE(DestroyIcon(system));
}

TEST(Icons, DrawingBlendsAndScales)
{
    // Opaque red, half-covering blue, transparent.
    HICON icon = MakeIcon(3, 1, { 0xFFFF0000, 0x800000FF, 0x0000FF00 }, { 0, 0, 0 });
    ASSERT_NE(icon, nullptr);
    Canvas c(8, 4);
    ASSERT_TRUE(DrawIconEx(c.dc, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(c.Pixel(1, 1), 0xFF0000u);
    const DWORD half = c.Pixel(2, 1);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 0xFF, 2); // blue over white stays full
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 0x7F, 3); // red and green halve
    EXPECT_EQ(c.Pixel(3, 1), 0xFFFFFFu); // transparent: the white shows
    EXPECT_EQ(c.Pixel(0, 1), 0xFFFFFFu); // nothing outside

    // Twice the size: each pixel a 2 x 2 block.
    Canvas big(8, 4);
    ASSERT_TRUE(DrawIconEx(big.dc, 0, 0, icon, 6, 2, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(big.Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(big.Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(big.Pixel(4, 0), 0xFFFFFFu);
    // The mask alone: black where the icon is.
    Canvas mask(4, 2);
    ASSERT_TRUE(DrawIconEx(mask.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_MASK));
    EXPECT_EQ(mask.Pixel(0, 0), 0u);
    EXPECT_EQ(mask.Pixel(2, 0), 0xFFFFFFu);
    DestroyIcon(icon);
}

TEST(Icons, ResourcesLoadAtTheSizeAsked)
{
    static const std::vector<DWORD> small(16 * 16, 0xFF00FF00); // green
    static const std::vector<DWORD> large(32 * 32, 0xFF0000FF); // blue
    const IconResource rows[] = { { 700, 16, 16, small.data() }, { 700, 32, 32, large.data() } };
    ASSERT_TRUE(RegisterIconResources(nullptr, rows, std::size(rows)));
    EXPECT_FALSE(RegisterIconResources(nullptr, nullptr, 0));

    struct Case {
        int cx, cy;
        int gotCx;
        DWORD colour;
    };
    const Case cases[] = {
        { 16, 16, 16, 0xFF00FF00 }, // the size it has
        { 32, 32, 32, 0xFF0000FF }, { 24, 24, 24, 0xFF0000FF }, // the largest, scaled
        { 0, 0, 32, 0xFF0000FF }, // its own largest size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cx);
        HICON icon = static_cast<HICON>(
            LoadImage(nullptr, MAKEINTRESOURCE(700), IMAGE_ICON, c.cx, c.cy, 0));
        ASSERT_NE(icon, nullptr);
        int cx = 0, cy = 0;
        std::vector<DWORD> pixels;
        ASSERT_TRUE(GetIconPixels(icon, &cx, &cy, &pixels));
        EXPECT_EQ(cx, c.gotCx);
        EXPECT_EQ(pixels.front(), c.colour);
        DestroyIcon(icon);
    }
    // A module's own handle and the program's null name the same resources.
    HICON viaModule
        = LoadIcon(reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr)), MAKEINTRESOURCE(700));
    EXPECT_NE(viaModule, nullptr);
    DestroyIcon(viaModule);
    SetLastError(0);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(701)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(700), IMAGE_BITMAP, 0, 0, 0), nullptr);
}

// Icons made on first need: nothing is made when they are registered, the first load of any
// of their ids makes them all once (whichever thread asks), and other ids never make them.
std::atomic<int> g_madeOnFirstUse { 0 };
BOOL MakeFirstUseIcons(HINSTANCE module)
{
    static const std::vector<DWORD> red(16 * 16, 0xFFFF0000);
    static const std::vector<DWORD> grey(16 * 16, 0x80808080);
    const IconResource rows[] = { { 720, 16, 16, red.data() }, { 721, 16, 16, grey.data() } };
    ++g_madeOnFirstUse;
    return RegisterIconResources(module, rows, std::size(rows));
}

TEST(Icons, IconsRegisteredForFirstUseAreMadeOnceWhenFirstLoaded)
{
    const UINT ids[] = { 720, 721, 722 }; // 722: the maker turns out not to make it
    EXPECT_FALSE(RegisterIconResourcesOnFirstUse(nullptr, nullptr, 0, MakeFirstUseIcons));
    EXPECT_FALSE(RegisterIconResourcesOnFirstUse(nullptr, ids, std::size(ids), nullptr));
    ASSERT_TRUE(RegisterIconResourcesOnFirstUse(nullptr, ids, std::size(ids), MakeFirstUseIcons));
    EXPECT_EQ(g_madeOnFirstUse, 0);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(723)), nullptr); // not one of them
    EXPECT_EQ(g_madeOnFirstUse, 0);

    // Several threads ask for the second icon at once: it is made once, and each gets it.
    std::vector<std::thread> threads;
    std::vector<DWORD> firstPixel(4, 0);
    for (size_t i = 0; i < firstPixel.size(); ++i)
        threads.emplace_back([&firstPixel, i] {
            HICON icon = LoadIcon(
                reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr)), MAKEINTRESOURCE(721));
            int cx = 0, cy = 0;
            std::vector<DWORD> pixels;
            if (icon && GetIconPixels(icon, &cx, &cy, &pixels) && cx == 16 && cy == 16)
                firstPixel[i] = pixels.front();
            DestroyIcon(icon);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(g_madeOnFirstUse, 1);
    for (DWORD pixel : firstPixel)
        EXPECT_EQ(pixel, 0x80808080u);

    HICON red = static_cast<HICON>(LoadImage(nullptr, MAKEINTRESOURCE(720), IMAGE_ICON, 0, 0, 0));
    int cx = 0, cy = 0;
    std::vector<DWORD> pixels;
    ASSERT_TRUE(GetIconPixels(red, &cx, &cy, &pixels));
    EXPECT_EQ(pixels.front(), 0xFFFF0000u);
    DestroyIcon(red);
    SetLastError(0);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(722)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(g_madeOnFirstUse, 1);
}

TEST(Icons, ButtonsStaticsAndWindowsShowTheirIcons)
{
    HICON icon = MakeIcon(8, 8, std::vector<DWORD>(64, 0xFFC00000), std::vector<DWORD>(64, 0));
    ASSERT_NE(icon, nullptr);
    HWND top = CreateWindowEx(0, "Static", "host", WS_POPUP | WS_VISIBLE, 0, 0, 120, 60, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    HWND button = CreateWindowEx(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_ICON,
        4, 4, 40, 30, top, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND still = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ICON, 60, 4, 16, 16,
        top, reinterpret_cast<HMENU>(2), nullptr, nullptr);
    SendMessage(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    SendMessage(still, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    RedrawWindow(
        top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    HDC dc = GetDC(top);
    EXPECT_EQ(GetPixel(dc, 4 + 20, 4 + 15), RGB(0xC0, 0, 0)) << "the button's icon, centred";
    EXPECT_EQ(GetPixel(dc, 60 + 1, 4 + 1), RGB(0xC0, 0, 0)) << "the static's icon, top left";
    EXPECT_NE(GetPixel(dc, 60 + 12, 4 + 12), RGB(0xC0, 0, 0)) << "at its own size";
    // Disabled, the button shows its picture grey, as it shows a text: it does not look
    // as if it could be pressed.
    EnableWindow(button, FALSE);
    RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    const COLORREF greyed = GetPixel(dc, 4 + 20, 4 + 15);
    EXPECT_EQ(GetRValue(greyed), GetGValue(greyed)) << std::hex << greyed;
    EXPECT_EQ(GetGValue(greyed), GetBValue(greyed)) << std::hex << greyed;
    EnableWindow(button, TRUE);
    RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(GetPixel(dc, 4 + 20, 4 + 15), RGB(0xC0, 0, 0)) << "enabled again";
    ReleaseDC(top, dc);

    // WM_SETICON keeps each size and answers with the one it replaced.
    EXPECT_EQ(SendMessage(top, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(top, WM_GETICON, ICON_BIG, 0)), icon);
    EXPECT_EQ(SendMessage(top, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(top, WM_GETICON, ICON_SMALL2, 0)), icon);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(top, WM_SETICON, ICON_BIG, 0)), icon);
    DestroyWindow(top);
    DestroyIcon(icon);
}
