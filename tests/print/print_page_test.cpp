// tests/print/print_page_test.cpp
//
// Recorded pages: what recording keeps, and what a replay draws at a device's scale (fonts
// in points, pictures as 96-dpi pixels, the one-pixel step off the printable edge) and puts
// back afterwards; the preview's cache of the last four pages' pictures.
#include "print/print_page.h"

#include "imagefile/bitmap_helpers.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/spool/spool.h"
#include "platform/win32/gdi/surface_dc.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// A white memory DC of w x h pixels.
struct MemoryDc {
    // Selects a new bitmap into the DC and keeps the one it replaces, which the destructor needs.
    MemoryDc(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bitmap);
        RECT all { 0, 0, w, h };
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~MemoryDc()
    {
        // The old bitmap goes back first, because GDI does not delete a bitmap that is still
        // selected into a DC.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// The box of the pixels that are not white.
RECT Ink(const glimmora::display::Surface& s)
{
    // The box starts inside out, so on a blank surface left stays at the width and right at 0.
    // Callers recognise "nothing drawn" by left >= right.
    RECT box { s.Width(), s.Height(), 0, 0 };
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x)
            if ((s.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom are one past the last inked pixel, so right - left is the width
                // in pixels.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

LOGFONT Font(LONG points)
{
    LOGFONT lf {};
    // The height is in points, not in device pixels as GDI would take it; the replay scales it to
    // the resolution.
    lf.lfHeight = -points;
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    return lf;
}

// A black kit bitmap of w x h.
KitBitmap* BlackBitmap(LONG w, LONG h)
{
    // The caller owns the result and gives it back to DeleteBitmap.
    auto* b = new KitBitmap {};
    KitCreateBitmap(
        b, KIT_MEMORY_CONVENTIONAL, w, h, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    KitFillBitmap(b, RGB(0, 0, 0));
    return b;
}

// Undoes BlackBitmap: the kit frees what it allocated for the bitmap, then the structure itself is
// deleted.
void DeleteBitmap(KitBitmap* b)
{
    KitFreeBitmap(b);
    delete b;
}

// Runs body on a page of the PDF printer at 300 dpi, between StartPage and EndPage; the
// document is dropped afterwards.
void OnPrinterPage(const std::function<void(HDC)>& body)
{
    DEVMODEA mode {};
    mode.dmSize = sizeof mode;
    // The driver heeds only the DEVMODE members named in dmFields, so the resolution and the paper
    // size both need their flag.
    mode.dmFields = DM_PRINTQUALITY | DM_PAPERSIZE;
    mode.dmPrintQuality = 300;
    mode.dmPaperSize = DMPAPER_LETTER;
    HDC dc = CreateDCA(nullptr, glimmora::spool::kPdfPrinterName, nullptr, &mode);
    // A failed ASSERT leaves only this function: the body is not run, but the calling test goes
    // on.
    ASSERT_NE(dc, nullptr);
    const std::string out = glimmora::test::HomePath("page.pdf");
    DOCINFOA doc { sizeof(DOCINFOA), "test", out.c_str(), nullptr, 0 };
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    body(dc);
    AbortDoc(dc);
    DeleteDC(dc);
}

} // namespace

TEST(PrintPage, StateChangesAreRecordedOnlyWhenTheyChangeSomething)
{
    struct Case {
        const char* what;
        std::function<void(PrintPage&, int)> set; // value 0 or 1
    };
    const Case cases[] = {
        { "text colour", [](PrintPage& p, int v) { p.SetTextColor(v ? RGB(255, 0, 0) : 0); } },
        { "alignment", [](PrintPage& p, int v) { p.SetTextAlign(v ? TA_CENTER : TA_LEFT); } },
        { "font",
            [](PrintPage& p, int v) {
                LOGFONT lf = Font(v ? 12 : 10);
                p.SelectFont(&lf);
            } },
        { "pen", [](PrintPage& p, int v) { p.SelectPen(PS_SOLID, v, 0); } },
        { "brush",
            [](PrintPage& p, int v) {
                LOGBRUSH b { BS_SOLID, static_cast<COLORREF>(v ? RGB(0, 0, 255) : 0), 0 };
                p.SelectBrush(&b);
            } },
    };
    for (const auto& c : cases) {
        PrintPage same;
        // The first setting is recorded even when its value is 0, as a new page assumes no state
        // of its own. The repeat adds nothing.
        c.set(same, 0);
        c.set(same, 0);
        EXPECT_EQ(same.GetCommandCount(), 1) << c.what;
        PrintPage changing;
        c.set(changing, 0);
        c.set(changing, 1);
        // Going back to 0 is recorded again, because a value is compared with the latest one and
        // not with all those set before.
        c.set(changing, 0);
        EXPECT_EQ(changing.GetCommandCount(), 3) << c.what;
    }
}

TEST(PrintPage, TextIsCopiedByItsLength)
{
    PrintPage page;
    // A null text and a length of 0 both record no command.
    page.AddText(0, 0, nullptr, -1);
    page.AddText(0, 0, "abc", 0);
    EXPECT_EQ(page.GetCommandCount(), 0);
    std::string text = "Hello";
    page.AddText(0, 0, text.c_str(), -1);
    page.AddText(0, 0, text.c_str(), 2);
    text = "XXXXX"; // the page keeps its own copy
    EXPECT_EQ(page.GetCommandCount(), 2);

    MemoryDc whole(400, 100);
    MemoryDc part(400, 100);
    for (auto* target : { &whole, &part }) {
        PrintPage p;
        LOGFONT lf = Font(20);
        p.SelectFont(&lf);
        // -1 takes the text up to its terminator, 1 takes only the "H".
        p.AddText(0, 0, "Hello", target == &whole ? -1 : 1);
        RenderContext c;
        // The scale is 96 pixels to 1440 twips both ways, which is 96 dpi.
        c.Init(target->dc, FALSE, nullptr, 96, 1440, 96, 1440, 0, 0, 0, 0, nullptr);
        p.Replay(&c);
    }
    const RECT all = Ink(*glimmora::gdi::DCSurface(whole.dc));
    const RECT two = Ink(*glimmora::gdi::DCSurface(part.dc));
    // Here "two" is the box of the single "H". Five letters come out more than three times as
    // wide, so the length was kept in the replay.
    EXPECT_GT(all.right - all.left, 3 * (two.right - two.left));
}

TEST(PrintPage, FontHeightsArePointsAtEveryResolution)
{
    // "H" of a 12-point font: its cap height scales with the resolution.
    int capHeight[2] = {};
    const int dpis[2] = { 300, 600 };
    for (int i = 0; i < 2; ++i) {
        MemoryDc m(400, 400);
        PrintPage page;
        LOGFONT lf = Font(12);
        page.SelectFont(&lf);
        page.AddText(0, 0, "H", -1);
        RenderContext c;
        // Only the resolution differs between the two passes; the recorded page is the same.
        c.Init(m.dc, FALSE, nullptr, dpis[i], 1440, dpis[i], 1440, 0, 0, 0, 0, nullptr);
        // Taken before the replay, to see afterwards that the page's own font is no longer
        // selected.
        HGDIOBJ before = GetCurrentObject(m.dc, OBJ_FONT);
        ASSERT_EQ(page.Replay(&c), 1);
        EXPECT_EQ(GetCurrentObject(m.dc, OBJ_FONT), before) << "the replay put the font back";
        const RECT ink = Ink(*glimmora::gdi::DCSurface(m.dc));
        capHeight[i] = ink.bottom - ink.top;
    }
    // 12 points at 300 dpi is a 50-pixel em; DejaVu's capitals are 0.73 em.
    EXPECT_NEAR(capHeight[0], 36, 3);
    // At 600 dpi the em is 12 x 600 / 72 = 100 pixels and the capital about 73, twice the height
    // at 300 dpi.
    EXPECT_NEAR(capHeight[1], 2 * capHeight[0], 3);
}

TEST(PrintPage, ReplayRestoresWhatItChanged)
{
    MemoryDc m(100, 100);
    // The colour and the alignment differ from a new DC's defaults, so a replay that merely reset
    // them to the defaults would fail the checks below.
    SetTextColor(m.dc, RGB(1, 2, 3));
    SetTextAlign(m.dc, TA_RIGHT);
    HGDIOBJ pen = GetCurrentObject(m.dc, OBJ_PEN);
    HGDIOBJ brush = GetCurrentObject(m.dc, OBJ_BRUSH);
    PrintPage page;
    page.SetTextColor(RGB(255, 0, 0));
    page.SetTextAlign(TA_CENTER);
    page.SelectPen(PS_SOLID, 2, RGB(0, 0, 255));
    // With two pens in a row, the pen to put back is the DC's own and not the first recorded one.
    page.SelectPen(PS_SOLID, 3, RGB(0, 255, 0));
    page.SelectHollowBrush();
    RECT r { 100, 100, 1000, 1000 };
    page.AddRectangle(&r);
    RenderContext c;
    c.Init(m.dc, FALSE, nullptr, 96, 1440, 96, 1440, 0, 0, 0, 0, nullptr);
    ASSERT_EQ(page.Replay(&c), 1);
    EXPECT_EQ(GetTextColor(m.dc), RGB(1, 2, 3));
    EXPECT_EQ(GetTextAlign(m.dc), static_cast<UINT>(TA_RIGHT));
    EXPECT_EQ(GetCurrentObject(m.dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(m.dc, OBJ_BRUSH), brush);
    // 100 twips is pixel 6 or 7 at 96 dpi; the last pen (green) drew it.
    EXPECT_EQ(GetPixel(m.dc, 7, 30), RGB(0, 255, 0));
}

TEST(PrintPage, AnInvertedRectangleDrawsNothing)
{
    MemoryDc m(100, 100);
    PrintPage page;
    // Left is greater than right, while top and bottom are in order.
    RECT inverted { 1000, 100, 100, 1000 };
    page.AddRectangle(&inverted);
    RenderContext c;
    c.Init(m.dc, FALSE, nullptr, 96, 1440, 96, 1440, 0, 0, 0, 0, nullptr);
    page.Replay(&c);
    const RECT ink = Ink(*glimmora::gdi::DCSurface(m.dc));
    // No pixel changed the box Ink starts with, so left is still 100 and right still 0.
    EXPECT_GE(ink.left, ink.right);
}

TEST(PrintPage, PicturesPrintAs96DpiPixelsAndStepOffThePrintableEdge)
{
    // The page only refers to the picture, so the bitmap has to outlive the replay and is deleted
    // here afterwards.
    KitBitmap* picture = BlackBitmap(100, 50);
    OnPrinterPage([&](HDC dc) {
        PrintPage page;
        // Four inches square, larger than the picture, and starting at the very corner of the
        // printable area.
        RECT frame { 0, 0, 1440 * 4, 1440 * 4 };
        page.AddBitmap(picture, &frame, 0, 1);
        RenderContext c;
        c.InitForPrinting(dc, nullptr);
        ASSERT_EQ(page.Replay(&c), 1);
        const RECT ink = Ink(*glimmora::gdi::DCSurface(dc));
        // The frame begins at 0, yet the picture begins at pixel 1: this is the step off the edge.
        EXPECT_EQ(ink.left, 1);
        EXPECT_EQ(ink.top, 1);
        // 100 pixels at 96 dpi are 100/96 inch, 312 pixels at 300 dpi.
        EXPECT_NEAR(ink.right - ink.left, MulDiv(100, 300, 96), 1);
        // 50 x 300 / 96 = 156.25, so 156 pixels with one to spare for rounding.
        EXPECT_NEAR(ink.bottom - ink.top, MulDiv(50, 300, 96), 1);
    });
    DeleteBitmap(picture);
}

TEST(PrintPage, EveryPictureMethodFillsTheSameDestination)
{
    // One picture serves all four pages and is deleted once at the end, since a page does not take
    // it over.
    KitBitmap* picture = BlackBitmap(40, 20);
    RECT boxes[4];
    for (DWORD method = 0; method < 4; ++method)
        OnPrinterPage([&](HDC dc) {
            PrintPage page;
            // At 300 dpi this frame runs from pixel 300 to 900 both ways, a square of 600 pixels.
            RECT frame { 1440, 1440, 1440 * 3, 1440 * 3 };
            page.AddBitmap(picture, &frame, 0x1005, method);
            RenderContext c;
            c.InitForPrinting(dc, nullptr);
            page.Replay(&c);
            boxes[method] = Ink(*glimmora::gdi::DCSurface(dc));
        });
    for (DWORD method = 0; method < 4; ++method) {
        // Scaled up to the 2-inch frame's width, centred down.
        EXPECT_NEAR(boxes[method].left, 300, 1) << method;
        EXPECT_NEAR(boxes[method].right, 900, 1) << method;
        // Widened from 40 to 600 pixels, the 20 rows become 300. That leaves 300 of the frame's
        // height, 150 above and 150 below, so the picture runs from 450 to 750.
        EXPECT_NEAR(boxes[method].top, 450, 1) << method;
        EXPECT_NEAR(boxes[method].bottom, 750, 1) << method;
    }
    DeleteBitmap(picture);
}

TEST(PrintPage, AMissingPictureIsCrossedOut)
{
    OnPrinterPage([&](HDC dc) {
        PrintPage page;
        // One inch square, from pixel 300 to 600, so its middle is at 450.
        RECT frame { 1440, 1440, 2880, 2880 };
        page.AddImageFile(glimmora::test::HomePath("missing.jpg").c_str(), nullptr, &frame, 5, 1, 0,
            nullptr, 0, 1, nullptr);
        RenderContext c;
        c.InitForPrinting(dc, nullptr);
        page.Replay(&c);
        // The diagonal's red through the frame's middle.
        EXPECT_EQ(GetPixel(dc, 450, 450), RGB(255, 0, 0));
        // Ten pixels below the corner on the left edge. The diagonal has moved on to x = 310 in
        // this row, so its red doesn't cover the outline.
        EXPECT_EQ(GetPixel(dc, 300, 310), RGB(0, 0, 0)) << "the frame's outline";
    });
}

TEST(PreviewBitmapCache, KeepsThePicturesOfTheLastFourPages)
{
    auto picture = std::make_shared<glimmora::display::Surface>(32, 24, 0x00336699u);
    const std::string path = glimmora::test::HomePath("Picture.png");
    ASSERT_TRUE(picture->SavePng(path));
    PrintPageList list;
    // Five pages, one more than the cache keeps.
    for (int i = 0; i < 5; ++i)
        list.Add(std::make_unique<PrintPage>());
    PreviewBitmapCache& cache = list.Cache();
    RECT frame { 0, 0, 100, 100 };
    const DWORD noFit[2] = { 0, 0 };
    KitBitmap* first
        = cache.Get(path.c_str(), list.GetPage(0), nullptr, nullptr, nullptr, 0, noFit, &frame);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width, 32);
    // The same page asks again with a path of other case: the same bitmap, not a new load.
    std::string upper = path;
    // "Picture.png" has 11 characters, so this turns its first 7 into capitals and leaves the
    // folder and the extension alone.
    upper.replace(upper.size() - 11, 7, "PICTURE");
    // This call also passes 1 where the first one passed 0. Both mean the file's first picture, so
    // the cached bitmap still fits.
    EXPECT_EQ(
        cache.Get(upper.c_str(), list.GetPage(0), nullptr, nullptr, nullptr, 1, noFit, &frame),
        first);
    // Pages 2 to 4 fill the cache beside page 1, and page 5 pushes page 1 out.
    for (int i = 1; i < 5; ++i)
        ASSERT_NE(
            cache.Get(path.c_str(), list.GetPage(i), nullptr, nullptr, nullptr, 0, noFit, &frame),
            nullptr);
    EXPECT_FALSE(cache.Holds(list.GetPage(0))) << "page 1 made room for page 5";
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(cache.Holds(list.GetPage(i)));
    // 32 x 24 has to shrink to fit 16 x 16. Halving both sides keeps the proportions and gives 16
    // x 12.
    const SIZE limit { 16, 16 };
    KitBitmap* small
        = cache.Get(path.c_str(), list.GetPage(0), nullptr, nullptr, &limit, 0, noFit, &frame);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->Width, 16);
    EXPECT_EQ(small->Height, 12);
    // Page 1 was loaded again for the limited picture and needed a place, which it took from page
    // 2, the oldest one left.
    EXPECT_FALSE(cache.Holds(list.GetPage(1))) << "the least recently used page went";
    list.Clear();
    EXPECT_FALSE(cache.Holds(list.GetPage(0)));
}

TEST(PrintPage, APictureIsLoadedFromThePageItNames)
{
    // Pages count from 1 (0 also meaning the first), as the image-file layer counts them.
    const std::string tiff = glimmora::test::HomePath("two.tif");
    const COLORREF colours[] = { RGB(255, 0, 0), RGB(0, 0, 255) };
    for (int i = 0; i < 2; ++i) {
        KitBitmapPtr b = NewBitmap(8, 8, 24, colours[i], nullptr);
        // The first save replaces any older file and the second appends, so the file has exactly
        // two pages, red and then blue.
        ASSERT_EQ(KitSaveFile(tiff.c_str(), b.Get(), KIT_FMT_TIF, 24, 0,
                      i ? KIT_SAVE_APPEND : KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
    }
    const DWORD fit[2] = { 0, 0 };
    const struct {
        DWORD page;
        COLORREF colour;
    } cases[] = { { 0, colours[0] }, { 1, colours[0] }, { 2, colours[1] } };
    // Pages 0 and 1 both have to give red, and 2 blue. Taking the number as an index from 0 would
    // give blue for page 1.
    for (const auto& c : cases) {
        KitBitmap* picture
            = LoadPrintBitmap(tiff.c_str(), nullptr, nullptr, nullptr, c.page, fit, nullptr);
        ASSERT_NE(picture, nullptr) << c.page;
        EXPECT_EQ(KitGetPixelColor(picture, 4, 4), c.colour) << "page " << c.page;
        // LoadPrintBitmap hands the bitmap over to its caller, who frees it with FreeBitmap.
        FreeBitmap(picture);
    }
}
