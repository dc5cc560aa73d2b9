// tests/platform/win32/comctl/look_test.cpp
//
// What a person sees of a details window (look_scene.h): saved as PNG through automation,
// and checked where the eye goes first: the selection is the highlight colour with its
// text in the highlight-text colour, other rows are plain window colour with dark text,
// grid lines are faint, the header, progress bar and status bar use the face and highlight
// colours, and every colour drawn comes from the system colours.
#include "tests/platform/win32/comctl/look_scene.h"
#include "tests/support/temp_home.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

using namespace glimmora::test;

namespace {

// Counts pixels of one colour in a rectangle of a DC.
int CountColour(HDC dc, const RECT& r, COLORREF colour)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += GetPixel(dc, x, y) == colour;
    return n;
}

TEST(Look, DetailsWindowShowsSelectionGridAndBarsInSystemColours)
{
    InitCommonControls();
    ControlHost host(760, 440, true);
    LookScene s = BuildLookScene(host, 760, 440);
    UpdateWindow(host.hwnd);
    glimmora::test::DispatchQueued();
    std::string png = HomePath("details.png");
    ASSERT_TRUE(glimmora::automation::SaveWindowPng(host.hwnd, png));
    EXPECT_EQ(ReadFileBytes(png).substr(1, 3), "PNG");

    HDC dc = GetDC(s.list);
    RECT selected { LVIR_BOUNDS, 0, 0, 0 };
    SendMessage(s.list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&selected));
    RECT plain { LVIR_BOUNDS, 0, 0, 0 };
    SendMessage(s.list, LVM_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&plain));
    int area = (selected.right - selected.left) * (selected.bottom - selected.top);
    // The selected row is mostly highlight, with light text on it; a plain row is mostly
    // window colour with dark text.
    EXPECT_GT(CountColour(dc, selected, GetSysColor(COLOR_HIGHLIGHT)), area * 7 / 10);
    EXPECT_GT(CountColour(dc, selected, GetSysColor(COLOR_HIGHLIGHTTEXT)), 20);
    EXPECT_GT(CountColour(dc, plain, GetSysColor(COLOR_WINDOW)), area * 7 / 10);
    EXPECT_GT(CountColour(dc, plain, GetSysColor(COLOR_WINDOWTEXT)), 20);
    EXPECT_EQ(CountColour(dc, plain, GetSysColor(COLOR_HIGHLIGHT)), 0);
    // Grid lines: the row's last pixel line, in the faint 3-D light colour.
    RECT line { plain.left, plain.bottom - 1, plain.right, plain.bottom };
    EXPECT_GT(
        CountColour(dc, line, GetSysColor(COLOR_3DLIGHT)), (plain.right - plain.left) * 9 / 10);
    ReleaseDC(s.list, dc);

    // The progress bar is filled with the highlight colour up to its position (62%).
    HDC pdc = GetDC(s.progress);
    RECT pr;
    GetClientRect(s.progress, &pr);
    int y = pr.bottom / 2;
    EXPECT_EQ(GetPixel(pdc, pr.right * 30 / 100, y), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(pdc, pr.right * 90 / 100, y), GetSysColor(COLOR_3DLIGHT));
    ReleaseDC(s.progress, pdc);

    // The status bar's face, with its texts in button-text colour.
    HDC sdc = GetDC(s.status);
    RECT sr;
    GetClientRect(s.status, &sr);
    RECT first { 0, 2, 170, sr.bottom };
    EXPECT_GT(CountColour(sdc, first, GetSysColor(COLOR_BTNFACE)), 170 * (sr.bottom - 2) * 7 / 10);
    EXPECT_GT(CountColour(sdc, first, GetSysColor(COLOR_BTNTEXT)), 10);
    ReleaseDC(s.status, sdc);

    // The header: window colour behind dark titles, a shadow line along its bottom.
    HWND header = reinterpret_cast<HWND>(SendMessage(s.list, LVM_GETHEADER, 0, 0));
    HDC hdc = GetDC(header);
    RECT hr;
    GetClientRect(header, &hr);
    RECT title { 0, 0, 190, hr.bottom - 1 };
    EXPECT_GT(CountColour(hdc, title, GetSysColor(COLOR_WINDOW)), 190 * (hr.bottom - 1) * 7 / 10);
    EXPECT_GT(CountColour(hdc, title, GetSysColor(COLOR_BTNTEXT)), 10);
    RECT bottom { 0, hr.bottom - 1, 600, hr.bottom };
    EXPECT_EQ(CountColour(hdc, bottom, GetSysColor(COLOR_BTNSHADOW)), 600);
    ReleaseDC(header, hdc);
}

} // namespace
