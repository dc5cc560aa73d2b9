// tests/core/disabled_image_test.cpp
//
// Disabled images: an image of a list drawn embossed (shadow shape over a highlight copy one
// pixel right and down, background and highlight pixels left out), a part of a DC turned into
// the disabled look, refusals, and a disabled menu entry's icon through the menu painter.
#include "core/frame/disabled_image.h"
#include "core/frame/menu_painter.h"
#include "core/options.h"

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

namespace automation = glimmora::automation;

namespace {

constexpr COLORREF kMaskColour = RGB(255, 0, 255);
constexpr int kIcon = 16;

COLORREF Menu()
{
    return GetSysColor(COLOR_MENU);
}
COLORREF Highlight()
{
    return GetSysColor(COLOR_3DHIGHLIGHT);
}
COLORREF Shadow()
{
    return GetSysColor(COLOR_3DSHADOW);
}

void Fill(HDC dc, RECT r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// One 16x16 image: transparent, with a dark red square at (4,4)-(10,10) and one pixel of the
// highlight colour at (12, 12).
HIMAGELIST MakeImages()
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kIcon, kIcon);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Fill(dc, RECT { 0, 0, kIcon, kIcon }, kMaskColour);
    Fill(dc, RECT { 4, 4, 10, 10 }, RGB(160, 0, 0));
    SetPixel(dc, 12, 12, Highlight());
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    HIMAGELIST images = ImageList_Create(kIcon, kIcon, ILC_COLOR32 | ILC_MASK, 1, 1);
    ImageList_AddMasked(images, bitmap, kMaskColour);
    DeleteObject(bitmap);
    return images;
}

class DisabledImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "DisabledImageWindow";
        RegisterClass(&wc);
        m_window = CreateWindowEx(0, "DisabledImageWindow", "disabled", WS_POPUP, 0, 0, 48, 32,
            nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_dc = GetDC(m_window);
        Fill(m_dc, RECT { 0, 0, 48, 32 }, Menu());
        m_images = MakeImages();
        ASSERT_NE(m_images, nullptr);
    }
    void TearDown() override
    {
        ImageList_Destroy(m_images);
        ReleaseDC(m_window, m_dc);
        DestroyWindow(m_window);
    }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y) & 0xFFFFFF; }

    HWND m_window = nullptr;
    HDC m_dc = nullptr;
    HIMAGELIST m_images = nullptr;
};

TEST_F(DisabledImageTest, ImageIsDrawnAsShadowOverHighlight)
{
    ASSERT_TRUE(DrawDisabledImageListImage(m_images, m_dc, 0, 8, 8));
    // The square in the shadow colour at its place...
    for (int y = 12; y < 18; ++y)
        for (int x = 12; x < 18; ++x)
            EXPECT_EQ(At(x, y), Shadow()) << x << "," << y;
    // ...its highlight copy showing one pixel right and down of it...
    for (int i = 13; i <= 18; ++i) {
        EXPECT_EQ(At(18, i), Highlight()) << i;
        EXPECT_EQ(At(i, 18), Highlight()) << i;
    }
    // ...and neither where the image is transparent, nor for its highlight-coloured pixel.
    EXPECT_EQ(At(8, 8), Menu());
    EXPECT_EQ(At(11, 17), Menu());
    EXPECT_EQ(At(20, 20), Menu());
    EXPECT_EQ(At(21, 21), Menu());
    automation::SaveWindowPng(m_window, ::testing::TempDir() + "disabled_icon.png");
}

TEST_F(DisabledImageTest, ColourMaskGivesTheSamePicture)
{
    ASSERT_TRUE(DrawDisabledImageListImage(m_images, m_dc, 0, 0, 0));
    ASSERT_TRUE(DrawDisabledImageListImage(m_images, m_dc, 0, 24, 0, TRUE));
    for (int y = 0; y < kIcon + 1; ++y)
        for (int x = 0; x < kIcon + 1; ++x)
            ASSERT_EQ(At(x, y), At(24 + x, y)) << x << "," << y;
}

TEST_F(DisabledImageTest, RefusalsDrawNothing)
{
    EXPECT_FALSE(DrawDisabledImageListImage(nullptr, m_dc, 0, 0, 0));
    EXPECT_FALSE(DrawDisabledImageListImage(m_images, nullptr, 0, 0, 0));
    EXPECT_FALSE(DrawDisabledImageListImage(m_images, m_dc, 1, 0, 0));
    EXPECT_FALSE(DrawDisabledImageListImage(m_images, m_dc, -1, 0, 0));
    RECT r { 0, 0, 10, 10 };
    HBRUSH white = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    EXPECT_FALSE(DrawDisabledImage(nullptr, &r, white));
    EXPECT_FALSE(DrawDisabledImage(m_dc, nullptr, white));
    EXPECT_FALSE(DrawDisabledImage(m_dc, &r, nullptr));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            ASSERT_EQ(At(x, y), Menu());
}

TEST_F(DisabledImageTest, PartOfADCTurnsDisabled)
{
    Fill(m_dc, RECT { 6, 6, 10, 10 }, RGB(0, 0, 200));
    RECT r { 2, 2, 14, 14 };
    // A brush that is set everywhere: the menu-coloured pixels inside turn highlight.
    ASSERT_TRUE(DrawDisabledImage(m_dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    EXPECT_EQ(At(3, 3), Highlight());
    EXPECT_EQ(At(12, 12), Highlight());
    EXPECT_EQ(At(7, 7), RGB(0, 0, 200)); // the picture's own pixels stay
    EXPECT_EQ(At(2, 2), Menu()); // the outer pixel row is left alone
    EXPECT_EQ(At(13, 13), Menu());
    // A brush that is clear everywhere changes only highlight-coloured pixels (none here).
    Fill(m_dc, RECT { 20, 2, 34, 14 }, Menu());
    RECT clear { 20, 2, 34, 14 };
    ASSERT_TRUE(
        DrawDisabledImage(m_dc, &clear, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
    EXPECT_EQ(At(25, 7), Menu());
}

TEST_F(DisabledImageTest, DisabledMenuEntryShowsItsIconEmbossed)
{
    const BOOL saved = g_CoolMenu;
    g_CoolMenu = TRUE;
    CMenuPainter painter;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP strip = CreateCompatibleBitmap(screen, kIcon, kIcon);
    HGDIOBJ old = SelectObject(dc, strip);
    Fill(dc, RECT { 0, 0, kIcon, kIcon }, RGB(0, 120, 215));
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    const WORD ids[] = { 700 };
    painter.AddToolBarImages(1, strip, kIcon, kIcon, ids, 1);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING | MF_GRAYED, 700, "&Refresh");
    painter.OnInitMenuPopup(menu, 0, FALSE);
    MENUITEMINFO info {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    GetMenuItemInfo(menu, 0, TRUE, &info);

    DRAWITEMSTRUCT dis {};
    dis.CtlType = ODT_MENU;
    dis.itemID = 700;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_GRAYED;
    dis.hDC = m_dc;
    dis.rcItem = RECT { 0, 0, 48, 24 };
    dis.itemData = info.dwItemData;
    ASSERT_TRUE(painter.DrawItem(&dis));
    // The icon's colour is gone; its shape is in the shadow colour.
    int shadow = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            EXPECT_NE(At(x, y), RGB(0, 120, 215));
            shadow += At(x, y) == Shadow();
        }
    EXPECT_GE(shadow, kIcon * kIcon - 2 * kIcon);
    painter.OnMenuSelect(0, 0xFFFF, nullptr);
    DestroyMenu(menu);
    DeleteObject(strip);
    g_CoolMenu = saved;
}

} // namespace
