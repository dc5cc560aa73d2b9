// tests/imageedit/caption_painter_test.cpp
//
// The caption painter over a window of the headless display: the caption box from the
// percent options, vertical and horizontal placement, the translucent band and the opaque
// background when blending is off or unavailable, the three kinds, refusals, and a caption
// over a picture saved as PNG.
#include "imageedit/caption_painter.h"

#include "core/options.h"

#include "platform/ole/com_ptr.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

namespace {

constexpr int kW = 400, kH = 300;
constexpr COLORREF kBlue = 0xFF0000; // COLORREF: blue

class CaptionPainterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = { g_ImageViewRelativeRect, g_ImageViewAlignHorz, g_ImageViewAlignVert,
            g_ImageCaptionsTransparency, g_ImageViewUseBkColor, g_ImageViewTextBkColor,
            g_ImageViewTextColor, g_RealCaptionsTransparency };
        g_ImageViewRelativeRect = RECT { 0, 80, 100, 20 };
        g_ImageViewAlignHorz = 1;
        g_ImageViewAlignVert = 2;
        g_ImageCaptionsTransparency = 96;
        g_ImageViewUseBkColor = 1;
        g_ImageViewTextBkColor = kBlue;
        g_ImageViewTextColor = 0xFFFFFF;
        g_RealCaptionsTransparency = 96;
        ResetCaptionBlending();
        WNDCLASS wc {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "CaptionPainterWindow";
        RegisterClass(&wc);
        m_window = CreateWindowEx(0, "CaptionPainterWindow", "caption", WS_POPUP, 0, 0, kW, kH,
            nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_dc = GetDC(m_window);
        Clear(RGB(255, 255, 255));
        ASSERT_EQ(CreateCaptionPainter(m_painter.GetAddressOf()), S_OK);
        ASSERT_NE(m_painter.Get(), nullptr);
    }
    void TearDown() override
    {
        m_painter.Reset();
        ReleaseDC(m_window, m_dc);
        DestroyWindow(m_window);
        g_ImageViewRelativeRect = m_saved.rect;
        g_ImageViewAlignHorz = m_saved.horz;
        g_ImageViewAlignVert = m_saved.vert;
        g_ImageCaptionsTransparency = m_saved.transparency;
        g_ImageViewUseBkColor = m_saved.useBk;
        g_ImageViewTextBkColor = m_saved.bk;
        g_ImageViewTextColor = m_saved.text;
        g_RealCaptionsTransparency = m_saved.alpha;
        ResetCaptionBlending();
    }
    void Clear(COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT all { 0, 0, kW, kH };
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y) & 0xFFFFFF; }
    RECT Area() const { return RECT { 0, 0, kW, kH }; }
    // Pixels of the colour in the rows of r, across the whole width.
    int CountInRows(const RECT& r, COLORREF colour) const
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = 0; x < kW; ++x)
                n += At(x, y) == colour;
        return n;
    }
    // Pixels of the row that are not white.
    int Marked(int y, int from = 0, int to = kW) const
    {
        int n = 0;
        for (int x = from; x < to; ++x)
            n += At(x, y) != RGB(255, 255, 255);
        return n;
    }

    struct Saved {
        RECT rect;
        DWORD horz, vert, transparency, useBk, bk, text, alpha;
    } m_saved {};
    HWND m_window = nullptr;
    HDC m_dc = nullptr;
    ComPtr<CCaptionPainter> m_painter;
};

TEST_F(CaptionPainterTest, DefaultCaptionSitsAtTheBottomCentredOnATranslucentBand)
{
    const RECT area = Area();
    RECT placed {};
    ASSERT_EQ(m_painter->Draw(m_dc, &area, &placed, "Caption"), S_OK);
    // The box is (0, 240, 400, 300); one line of text sits at its bottom, as wide as the box.
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.right, kW);
    EXPECT_EQ(placed.bottom, kH);
    EXPECT_GT(placed.top, 240);
    EXPECT_LT(placed.top, kH - 8);
    // Above the text nothing is drawn.
    for (int y = 0; y < placed.top; y += 7)
        ASSERT_EQ(Marked(y), 0) << y;
    // The band is blue blended over white at 96 of 255, centred and about as wide as the
    // text; the rest of the row stays white.
    const int y = placed.top + 1;
    const COLORREF band = At(kW / 2, placed.top);
    EXPECT_NEAR(GetRValue(band), 255 * (255 - 96) / 255, 2);
    EXPECT_NEAR(GetGValue(band), 255 * (255 - 96) / 255, 2);
    EXPECT_EQ(GetBValue(band), 255);
    EXPECT_EQ(At(5, y), RGB(255, 255, 255));
    EXPECT_EQ(At(kW - 5, y), RGB(255, 255, 255));
    const int marked = Marked(y);
    EXPECT_GT(marked, 20);
    EXPECT_LT(marked, kW / 2);
    // Centred: as much white on either side, within a pixel or two.
    int left = 0;
    while (At(left, y) == RGB(255, 255, 255))
        ++left;
    int right = kW - 1;
    while (At(right, y) == RGB(255, 255, 255))
        --right;
    EXPECT_NEAR(left, kW - 1 - right, 3);
    EXPECT_FALSE(IsCaptionBlendingUnavailable());
}

TEST_F(CaptionPainterTest, OpaqueSettingDrawsTheTextOnItsBackgroundColour)
{
    g_ImageCaptionsTransparency = 255;
    const RECT area = Area();
    RECT placed {};
    ASSERT_EQ(m_painter->Draw(m_dc, &area, &placed, "Caption"), S_OK);
    // No band (which over white would be a lighter blue): the text cell is filled with the
    // pure background colour, and the row beside it stays white.
    EXPECT_GT(CountInRows(placed, kBlue), 100);
    EXPECT_EQ(At(5, placed.top + 2), RGB(255, 255, 255));
    EXPECT_EQ(At(kW - 5, placed.top + 2), RGB(255, 255, 255));
}

TEST_F(CaptionPainterTest, WithoutBackgroundTheBandIsBlackAndOpaqueTextIsTransparent)
{
    g_ImageViewUseBkColor = 0;
    const RECT area = Area();
    RECT placed {};
    ASSERT_EQ(m_painter->Draw(m_dc, &area, &placed, "Caption"), S_OK);
    const COLORREF band = At(kW / 2, placed.top);
    EXPECT_NEAR(GetRValue(band), 159, 2);
    EXPECT_NEAR(GetBValue(band), 159, 2);

    Clear(RGB(255, 255, 255));
    g_ImageCaptionsTransparency = 255;
    g_ImageViewTextColor = RGB(0, 0, 0);
    ASSERT_EQ(m_painter->Draw(m_dc, &area, &placed, "Caption"), S_OK);
    for (int y = placed.top; y < placed.bottom; ++y)
        for (int x = 0; x < kW; ++x) {
            const COLORREF c = At(x, y);
            ASSERT_TRUE(GetRValue(c) == GetBValue(c) && GetRValue(c) == GetGValue(c))
                << x << "," << y;
        }
    EXPECT_GT(Marked(placed.top + (placed.bottom - placed.top) / 2), 5);
}

TEST_F(CaptionPainterTest, VerticalPlacementAndTallText)
{
    const RECT area = Area();
    RECT placed {};
    g_ImageCaptionsTransparency = 255;
    g_ImageViewAlignVert = 0;
    m_painter->Draw(m_dc, &area, &placed, "Top");
    EXPECT_EQ(placed.top, 240);
    EXPECT_EQ(placed.bottom, kH);
    g_ImageViewAlignVert = 1;
    m_painter->Draw(m_dc, &area, &placed, "Middle");
    const LONG h = placed.bottom - placed.top;
    EXPECT_LT(h, 60);
    EXPECT_NEAR(placed.top - 240, kH - placed.bottom, 1);
    // A text taller than the box is the box, drawn from its top.
    g_ImageViewAlignVert = 2;
    std::string tall;
    for (int i = 0; i < 12; ++i)
        tall += "line\n";
    m_painter->Draw(m_dc, &area, &placed, tall.c_str());
    EXPECT_EQ(placed.top, 240);
    EXPECT_EQ(placed.bottom, kH);
}

TEST_F(CaptionPainterTest, KindsTakeTheirOwnOptions)
{
    EXPECT_EQ(m_painter->Kind(), 1);
    EXPECT_EQ(m_painter->SetKind(4), 4);
    EXPECT_EQ(m_painter->Kind(), 1);
    EXPECT_EQ(m_painter->SetKind(0), 0);
    EXPECT_EQ(m_painter->Kind(), 1);
    EXPECT_EQ(m_painter->SetKind(3), 3);
    EXPECT_EQ(m_painter->Kind(), 3);
    // Kind 3: the whole area, from the top left.
    const RECT area { 10, 20, 210, 220 };
    RECT placed {};
    ASSERT_EQ(m_painter->Draw(m_dc, &area, &placed, "Small"), S_OK);
    EXPECT_EQ(placed.left, 10);
    EXPECT_EQ(placed.top, 20);
    EXPECT_EQ(placed.right, 210);
    EXPECT_EQ(placed.bottom, 220);
    EXPECT_GT(Marked(22, 10, 40), 0);
    // Kind 2 reads the slideshow's box.
    const RECT saved = g_RelativeRect;
    g_RelativeRect = RECT { 10, 10, 50, 50 };
    m_painter->SetKind(2);
    const RECT whole = Area();
    g_AlignVert = 0;
    m_painter->Draw(m_dc, &whole, &placed, "Slide");
    EXPECT_EQ(placed.left, 40);
    EXPECT_EQ(placed.top, 30);
    EXPECT_EQ(placed.right, 240);
    EXPECT_EQ(placed.bottom, 180);
    g_AlignVert = 2;
    g_RelativeRect = saved;
}

TEST_F(CaptionPainterTest, RefusalsAndReferences)
{
    const RECT area = Area();
    EXPECT_EQ(m_painter->Draw(m_dc, nullptr, nullptr, "x"), E_INVALIDARG);
    EXPECT_EQ(m_painter->Draw(m_dc, &area, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(CreateCaptionPainter(nullptr), E_INVALIDARG);
    int dummy = 0;
    void* object = &dummy;
    EXPECT_EQ(m_painter->QueryInterface(IID_IUnknown, &object), E_NOTIMPL);
    EXPECT_EQ(object, nullptr);
    // The count itself is checked: one more and back to the fixture's.
    EXPECT_EQ(m_painter->AddRef(), 2u);
    EXPECT_EQ(m_painter->Release(), 1u);
    for (int y = 0; y < kH; y += 10)
        ASSERT_EQ(Marked(y), 0);
}

TEST_F(CaptionPainterTest, AFailedBlendTurnsBlendingOffAndTheBackgroundBecomesOpaque)
{
    const RECT area = Area();
    // No device to blend onto: the blend fails, and blending stays off for the process.
    EXPECT_EQ(m_painter->Draw(nullptr, &area, nullptr, "Caption"), S_OK);
    EXPECT_TRUE(IsCaptionBlendingUnavailable());
    RECT placed {};
    ASSERT_EQ(m_painter->Draw(m_dc, &area, &placed, "Caption"), S_OK);
    EXPECT_GT(CountInRows(placed, kBlue), 100);
    // A new painter does not try again.
    ComPtr<CCaptionPainter> other;
    ASSERT_EQ(CreateCaptionPainter(other.GetAddressOf()), S_OK);
    EXPECT_TRUE(IsCaptionBlendingUnavailable());
}

TEST_F(CaptionPainterTest, CaptionOverAPictureLooksRight)
{
    // A picture of vertical colour bars, the default caption over it.
    for (int i = 0; i < 8; ++i) {
        HBRUSH brush = CreateSolidBrush(RGB(i * 32, 200 - i * 20, 120 + i * 16));
        RECT bar { i * kW / 8, 0, (i + 1) * kW / 8, kH };
        FillRect(m_dc, &bar, brush);
        DeleteObject(brush);
    }
    const COLORREF under = At(kW / 2 + 2, kH - 2);
    const RECT area = Area();
    RECT placed {};
    ASSERT_EQ(m_painter->Draw(m_dc, &area, &placed, "IMG_0042.JPG - 3 of 12"), S_OK);
    const std::string path = ::testing::TempDir() + "caption_over_picture.png";
    ASSERT_TRUE(glimmora::automation::SaveWindowPng(m_window, path));
    // The band lets the picture through: its colour moves towards blue, not replaced by it.
    const COLORREF mixed = At(kW / 2 + 2, kH - 2);
    EXPECT_NE(mixed, under);
    EXPECT_NE(mixed, kBlue);
    EXPECT_NEAR(GetRValue(mixed), GetRValue(under) * 159 / 255, 3);
    EXPECT_GE(GetBValue(mixed), GetBValue(under));
}

} // namespace
