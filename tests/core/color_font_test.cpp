// tests/core/color_font_test.cpp
//
// Colour arithmetic, the stored custom colours and font descriptions with their registry
// form, including values too short or missing; picking a colour from the screen.
#include "core/color_functions.h"
#include "core/log_font.h"
#include "core/settings.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

TEST(RgbToHlsTest, MatchesTheColourDialogScale)
{
    struct Case {
        COLORREF color;
        int h, l, s;
    };
    const Case cases[] = {
        { RGB(255, 0, 0), 0, 120, 240 },
        { RGB(0, 255, 0), 80, 120, 240 },
        { RGB(0, 0, 255), 160, 120, 240 },
        { RGB(0x80, 0x80, 0x80), 160, 120, 0 },
        { RGB(255, 255, 255), 160, 240, 0 },
        { RGB(0, 0, 0), 160, 0, 0 },
        { RGB(255, 0, 255), 200, 120, 240 },
    };
    for (const Case& c : cases) {
        int h = -1, l = -1, s = -1;
        RgbToHls(c.color, &h, &l, &s);
        EXPECT_EQ(h, c.h) << std::hex << c.color;
        EXPECT_EQ(l, c.l) << std::hex << c.color;
        EXPECT_EQ(s, c.s) << std::hex << c.color;
        EXPECT_GE(h, 0);
        EXPECT_LE(h, 240);
    }
}

TEST(ColorFunctionsTest, ContrastCountsAndDivisors)
{
    EXPECT_EQ(ContrastTextColor(RGB(128, 128, 130)), RGB(255, 255, 255));
    EXPECT_EQ(ContrastTextColor(RGB(129, 129, 129)), RGB(0, 0, 0));

    BITMAPINFOHEADER h {};
    h.biSize = 40;
    for (auto [bits, count] : { std::pair { 1, 2u }, { 4, 16u }, { 8, 256u }, { 24, 0u } }) {
        h.biBitCount = static_cast<WORD>(bits);
        EXPECT_EQ(GetDibColorCount(&h), count);
    }
    h.biBitCount = 8;
    h.biClrUsed = 20;
    EXPECT_EQ(GetDibColorCount(&h), 20u);
    h.biSize = 12; // an old header has no colours-used field
    EXPECT_EQ(GetDibColorCount(&h), 256u);
    EXPECT_EQ(GetDibColorCount(nullptr), 0u);

    EXPECT_EQ(Gcd(1920, 1080), 120);
    EXPECT_EQ(Gcd(0, 7), 7);
    EXPECT_EQ(Gcd(7, 0), 7);
}

TEST(CustomColorsTest, RoundTripAndShortValues)
{
    COLORREF colors[kCustomColorCount];
    LoadCustomColors(colors);
    for (COLORREF c : colors)
        EXPECT_EQ(c, 0x00FFFFFFu);
    for (int i = 0; i < kCustomColorCount; ++i)
        colors[i] = RGB(i, 2 * i, 3 * i);
    SaveCustomColors(colors);
    COLORREF back[kCustomColorCount] {};
    LoadCustomColors(back);
    EXPECT_EQ(std::memcmp(colors, back, sizeof(colors)), 0);

    const BYTE shortValue[60] {};
    WriteSettingBinary("General", "CustomColors", shortValue, sizeof(shortValue));
    LoadCustomColors(back);
    for (COLORREF c : back)
        EXPECT_EQ(c, 0x00FFFFFFu);
}

TEST(FontSpecTest, RegistryFormRoundTripsAndShortValuesAreSafe)
{
    FontSpec spec;
    InitDefaultLogFont(&spec.lf);
    EXPECT_EQ(spec.lf.lfHeight, -12);
    EXPECT_STREQ(spec.lf.lfFaceName, "Arial");
    spec.color = RGB(10, 20, 30);
    spec.Save("Fonts", "Caption");

    BYTE* data = nullptr;
    ASSERT_EQ(ReadSettingBinary("Fonts", "Caption", &data), 68u);
    DWORD used = 0;
    std::memcpy(&used, data, 4);
    EXPECT_EQ(used, 64u);
    delete[] data;

    FontSpec back;
    ASSERT_EQ(back.Load("Fonts", "Caption"), S_OK);
    EXPECT_EQ(std::memcmp(&back.lf, &spec.lf, sizeof(LOGFONT)), 0);
    EXPECT_EQ(back.color, spec.color);

    EXPECT_EQ(FontSpec {}.Load("Fonts", "Missing"), E_FAIL);

    // Exactly 4 bytes: nothing copied, still success.
    const BYTE four[4] = { 64, 0, 0, 0 };
    WriteSettingBinary("Fonts", "Four", four, sizeof(four));
    FontSpec keep = spec;
    EXPECT_EQ(keep.Load("Fonts", "Four"), S_OK);
    EXPECT_EQ(std::memcmp(&keep.lf, &spec.lf, sizeof(LOGFONT)), 0);

    // A value claiming 64 bytes but holding 8 copies only what it holds.
    BYTE eight[8] = { 64, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF };
    WriteSettingBinary("Fonts", "Short", eight, sizeof(eight));
    keep = spec;
    EXPECT_EQ(keep.Load("Fonts", "Short"), S_OK);
    EXPECT_EQ(keep.lf.lfHeight, -16);
    EXPECT_STREQ(keep.lf.lfFaceName, "Arial");
}

TEST(FontHeightTest, HeightsFollowTheFont)
{
    LOGFONT lf;
    InitGuiLogFont(&lf, "DejaVu Sans");
    EXPECT_EQ(lf.lfHeight, -8);
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    lf.lfHeight = -13;
    EXPECT_EQ(GetFontCharHeight(lf), 13);
    lf.lfHeight = 20;
    const int ch = GetFontCharHeight(lf);
    EXPECT_GT(ch, 0);
    EXPECT_LE(ch, 20);
    EXPECT_GE(GetFontLineHeight(lf), 20);
    EXPECT_EQ(PixelsToPoints(PointsToPixels(72)), 72);
}

// A window of one colour; the messages it was handed, for the ones the picker passes on.
constexpr COLORREF kPainted = RGB(12, 134, 56);
std::vector<UINT> g_handed;

LRESULT CALLBACK PaintedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_handed.push_back(message);
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(kPainted);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

HWND CreatePainted()
{
    WNDCLASS wc {};
    wc.lpfnWndProc = PaintedProc;
    wc.lpszClassName = "PickScreenColorTest";
    RegisterClass(&wc);
    HWND w = CreateWindowEx(0, "PickScreenColorTest", "", WS_POPUP | WS_VISIBLE, 200, 150, 80, 60,
        nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(w);
    return w;
}

void CALLBACK TakeCapture(HWND hwnd, UINT, UINT_PTR id, DWORD)
{
    KillTimer(hwnd, id);
    SetCapture(hwnd);
}

// A left click reads the screen under the pointer (here a window painted in one colour);
// messages before it go to their windows; cursor and capture are as they were afterwards.
TEST(PickScreenColorTest, ALeftClickTakesThePixelUnderThePointer)
{
    HWND w = CreatePainted();
    ASSERT_NE(w, nullptr);
    HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_ARROW));
    HCURSOR pipette = LoadCursor(nullptr, IDC_CROSS);
    g_handed.clear();
    PostMessage(w, WM_USER + 7, 0, 0);
    PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 20));
    COLORREF color = RGB(0, 0, 0);
    EXPECT_TRUE(PickScreenColor(w, pipette, &color));
    EXPECT_EQ(color, kPainted);
    EXPECT_NE(std::find(g_handed.begin(), g_handed.end(), WM_USER + 7u), g_handed.end())
        << "other messages are dispatched meanwhile";
    EXPECT_EQ(std::find(g_handed.begin(), g_handed.end(), UINT(WM_LBUTTONDOWN)), g_handed.end())
        << "the picking click is the picker's own";
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));

    // A click beside the window takes the desktop there, not the window's colour.
    PostMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-40), 20));
    EXPECT_TRUE(PickScreenColor(w, pipette, &color));
    EXPECT_NE(color, kPainted);
    SetCursor(before);
    DestroyWindow(w);
}

// Escape, the right or the middle button, a lost capture or the program ending give FALSE and
// leave the colour; the end of the program is still seen by the loop that waits for it.
TEST(PickScreenColorTest, CancellingLeavesTheColour)
{
    HWND w = CreatePainted();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {
        { "Escape", WM_KEYDOWN, VK_ESCAPE },
        { "right button", WM_RBUTTONDOWN, MK_RBUTTON },
        { "middle button", WM_MBUTTONDOWN, MK_MBUTTON },
        { "capture lost", WM_CANCELMODE, 0 },
        { "program ending", WM_QUIT, 3 },
    };
    HCURSOR pipette = LoadCursor(nullptr, IDC_CROSS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HCURSOR before = GetCursor();
        HWND other = nullptr;
        if (c.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(c.wParam));
        } else if (c.message == WM_CANCELMODE) {
            // Another window takes the mouse while the picker waits.
            other = CreatePainted();
            SetTimer(other, 1, 0, TakeCapture);
        } else {
            PostMessage(w, c.message, c.wParam, MAKELPARAM(30, 20));
        }
        COLORREF color = RGB(1, 2, 3);
        EXPECT_FALSE(PickScreenColor(w, pipette, &color));
        if (other)
            DestroyWindow(other);
        EXPECT_EQ(color, RGB(1, 2, 3));
        EXPECT_NE(GetCapture(), w);
        EXPECT_EQ(GetCursor(), before);
        MSG quit {};
        EXPECT_EQ(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE,
            c.message == WM_QUIT);
        if (c.message == WM_QUIT)
            EXPECT_EQ(quit.wParam, c.wParam);
        ReleaseCapture();
    }
    DestroyWindow(w);
}

} // namespace
