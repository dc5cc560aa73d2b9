// tests/print/thumbnail_layout_test.cpp
//
// The thumbnail layout: pages of a grid, header and footer fields, page ranges and the
// selected-only mode, automatic rows and columns, the name line, and its failures.
#include "print/print_sources.h"

#include "core/settings.h"
#include "tests/print/layout_fixtures.h"

#include <gtest/gtest.h>

using glimmora::test::PhotoSet;

namespace {

// What one layout run leaves behind. The line height is in twips, the unit of the page contents,
// and hr starts as a failure so that a run that never reached BuildPages cannot look successful.
struct ThumbnailLayoutLayout {
    HRESULT hr = E_FAIL;
    PrintPageList pages;
    LONG line = 0;
    BOOL marginsPass = FALSE;
    CString message;
};

// Lays out the entries on a Letter page at 300 dpi with "PrintMosaic" written first and the
// dialog's range applied.
std::unique_ptr<ThumbnailLayoutLayout> ThumbnailLayoutLay(const CPrintItemArray& entries,
    const std::function<void()>& settings, DWORD rangeMode = 0, const char* from = "",
    const char* to = "", BOOL landscape = FALSE)
{
    // The settings must be written before LoadSettings below reads them.
    if (settings)
        settings();
    auto out = std::make_unique<ThumbnailLayoutLayout>();
    ComPtr<IPrintThumbnailsSetup> setup;
    EXPECT_EQ(CreatePrintThumbnailsSource(setup.GetAddressOf()), S_OK);
    EXPECT_EQ(setup->Init(&entries, nullptr, nullptr, 1, "Holidays"), S_OK);
    ComPtr<IPrintSource> source;
    setup.As(IID_IPrintSource, &source);
    source->LoadSettings(nullptr);
    PrintThumbnailsDialogData dialog;
    // The dialog data is filled from the loaded settings first. FromDialog takes the whole
    // structure back, so starting from an empty one would overwrite what the test has just
    // written.
    setup->ToDialog(&dialog);
    dialog.rangeMode = rangeMode;
    dialog.from = from;
    dialog.to = to;
    setup->FromDialog(&dialog);
    PageInfo page = glimmora::test::PdfLetterPage(landscape);
    LOGFONT font;
    InitPrintLogFont(&font);
    // Converts pixels at 300 dpi to twips; 50 pixels would be 50 * 1440 / 300 = 240.
    out->line = MulDiv(glimmora::test::LineHeightPx(page.hdc, font), 1440, 300);
    // The outcome is only recorded and does not stop the layout, so a test can check the margin
    // message and the result of BuildPages separately.
    out->marginsPass = source->CheckMargins(&out->message, &page);
    out->hr = source->BuildPages(&out->pages, &page, nullptr, nullptr);
    // The device context is needed for measuring until the pages are built, so it is deleted last.
    DeleteDC(page.hdc);
    return out;
}

void Templates(const char* headerRight, const char* footerRight)
{
    // Switches the custom header and footer on along with writing the two right-hand texts.
    WriteSettingDword("PrintMosaic", "CustomHeaderFooter", 1);
    WriteSettingString("PrintMosaic", "HeaderRight", headerRight);
    WriteSettingString("PrintMosaic", "FooterRight", footerRight);
}

// The text placed at the right of the printable area at height y.
std::string RightTextAt(const PageContents& c, int y)
{
    for (const auto& t : c.texts)
        if (t.y == y && t.align == static_cast<UINT>(TA_RIGHT))
            return t.text;
    return "<none>";
}

} // namespace

TEST(ThumbnailLayout, TenImagesOnThreeByTwoMakeTwoPagesWithTheirFields)
{
    PhotoSet photos(10, 40, 30);
    auto layout = ThumbnailLayoutLay(photos.Items(), [] {
        WriteSettingDword("PrintMosaic", "Rows", 2);
        WriteSettingDword("PrintMosaic", "Columns", 3);
        Templates("<Page number>/<Total pages> of <Album name>", "<Image index> of <Total images>");
    });
    ASSERT_EQ(layout->hr, S_OK);
    ASSERT_EQ(layout->pages.GetCount(), 2);
    const PageContents first = layout->pages.GetPage(0)->Describe();
    const PageContents second = layout->pages.GetPage(1)->Describe();
    // Two rows of three hold 6 images, so 10 images fill one page and leave 4 for the second.
    EXPECT_EQ(first.pictures.size(), 6u);
    EXPECT_EQ(second.pictures.size(), 4u);
    EXPECT_EQ(RightTextAt(first, 720), "1/2 of Holidays");
    EXPECT_EQ(RightTextAt(second, 720), "2/2 of Holidays");
    // The footer starts one line above the bottom margin: 15840 twips is the 11-inch page and 720
    // the half-inch margin. The image index there is that of the last image on the page, hence 6
    // and then 10.
    EXPECT_EQ(RightTextAt(first, 15840 - 720 - layout->line), "6 of 10");
    EXPECT_EQ(RightTextAt(second, 15840 - 720 - layout->line), "10 of 10");
    EXPECT_EQ(first.lines, 2) << "the rules under the header and over the footer";
    EXPECT_EQ(first.rectangles.size(), 6u) << "borders";
    // The spare space goes into the gaps: the first column touches the area's left, the
    // last its right.
    LONG left = 99999;
    LONG right = 0;
    for (const auto& p : first.pictures) {
        left = std::min(left, p.frame.left);
        right = std::max(right, p.frame.right);
    }
    EXPECT_EQ(left, 720);
    EXPECT_EQ(right, 12240 - 720);
}

TEST(ThumbnailLayout, PageRangesAndTheSelectedOnlyMode)
{
    PhotoSet photos(10, 40, 30);
    auto settings = [] {
        WriteSettingDword("PrintMosaic", "Rows", 2);
        WriteSettingDword("PrintMosaic", "Columns", 2);
        Templates("", "<Image index>");
    };
    auto inverted = ThumbnailLayoutLay(photos.Items(), settings, 1, "3", "2");
    EXPECT_FALSE(inverted->marginsPass);
    EXPECT_STREQ(
        inverted->message, "Page range is incorrect, Page From (3) is greater than Page To (2).");
    // Four images to a page make 3 pages out of 10 images. The count stays 3 with a start at page
    // 2, so the page before the range is still in the list, while an end at page 2 below cuts the
    // list to 2.
    EXPECT_EQ(ThumbnailLayoutLay(photos.Items(), settings, 1, "2", "0")->pages.GetCount(), 3)
        << "to the end";
    EXPECT_EQ(ThumbnailLayoutLay(photos.Items(), settings, 1, "1", "9")->pages.GetCount(), 3)
        << "no more";
    EXPECT_EQ(ThumbnailLayoutLay(photos.Items(), settings, 1, "1", "2")->pages.GetCount(), 2);

    // Every third image selected: 4 of 10, numbered 1 to 4.
    auto selected = ThumbnailLayoutLay(photos.Items(3), settings, 2);
    ASSERT_EQ(selected->pages.GetCount(), 1);
    const PageContents c = selected->pages.GetPage(0)->Describe();
    ASSERT_EQ(c.pictures.size(), 4u);
    // Items 0, 3, 6 and 9 are selected, so the second picture is photo 3.
    EXPECT_EQ(c.pictures[1].path, photos.Path(3));
    // The index counts printed images only: the last one is photo 9 but carries number 4.
    EXPECT_EQ(RightTextAt(c, 15840 - 720 - selected->line), "4");
}

TEST(ThumbnailLayout, AutomaticRowsAndColumnsFitThePage)
{
    PhotoSet photos(40, 40, 30);
    // Rows 2, Columns automatic on a landscape page: square cells half the area high.
    auto wide = ThumbnailLayoutLay(
        photos.Items(),
        [] {
            WriteSettingDword("PrintMosaic", "Rows", 2);
            WriteSettingDword("PrintMosaic", "PrintFileName", 0);
        },
        0, "", "", TRUE);
    const PageContents c = wide->pages.GetPage(0)->Describe();
    const RECT& cell = c.pictures[0].frame;
    const LONG side = cell.bottom - cell.top;
    EXPECT_EQ(cell.right - cell.left, side);
    const LONG areaW = 15840 - 1440;
    // With n columns there are n - 1 gaps of 144 twips, so n * side + (n - 1) * 144 must fit the
    // width. Adding one gap to both sides gives this division. A side of 4000, for example, would
    // give 14544 / 4144 = 3 columns.
    const LONG cols = (areaW + 144) / (side + 144);
    // Holds only for a full page, which is why the test uses 40 photos.
    EXPECT_EQ(static_cast<LONG>(c.pictures.size()), 2 * cols);

    // Both automatic on an area narrower than 1.5 inch: one column as wide as the area.
    auto narrow = ThumbnailLayoutLay(photos.Items(), [] {
        WriteSettingDword("PrintMosaic", "Rows", 0);
        // 12240 - 2 * 5100 leaves 2040 twips, just under the 2160 of an inch and a half.
        WriteSettingDword("PrintMosaic", "MarginLeft", 5100); // 2040 twips across
        WriteSettingDword("PrintMosaic", "MarginRight", 5100);
    });
    const PageContents n = narrow->pages.GetPage(0)->Describe();
    for (const auto& p : n.pictures) {
        EXPECT_EQ(p.frame.left, 5100);
        EXPECT_EQ(p.frame.right, 12240 - 5100);
    }
}

TEST(ThumbnailLayout, ANameLineTallerThanTheCellLeavesNoImageBox)
{
    PhotoSet photos(2, 40, 30);
    auto layout = ThumbnailLayoutLay(photos.Items(), [] {
        WriteSettingDword("PrintMosaic", "Rows", 16);
        WriteSettingDword("PrintMosaic", "Columns", 1);
        // The margins leave 15840 - 12000 = 3840 twips for 16 rows, at most 240 each even before
        // header, footer and gaps are taken off, which is too little for a name line and a
        // picture.
        WriteSettingDword("PrintMosaic", "MarginTop", 6000);
        WriteSettingDword("PrintMosaic", "MarginBottom", 6000);
    });
    ASSERT_EQ(layout->hr, S_OK);
    const PageContents c = layout->pages.GetPage(0)->Describe();
    // The box collapses to zero height and must not turn negative, while the layout as a whole
    // still succeeds.
    EXPECT_EQ(c.pictures[0].frame.bottom, c.pictures[0].frame.top);
}

TEST(ThumbnailLayout, MarginsThatLeaveNoAreaGiveNoPages)
{
    PhotoSet photos(2, 40, 30);
    auto layout = ThumbnailLayoutLay(photos.Items(), [] {
        // The margins add up to 15600 of 15840 twips, so they fit by themselves. The 240 left are
        // too few once the header and footer lines are added.
        WriteSettingDword("PrintMosaic", "MarginTop", 7800);
        WriteSettingDword("PrintMosaic", "MarginBottom", 7800);
    });
    EXPECT_EQ(layout->hr, E_INVALIDARG);
    EXPECT_EQ(layout->pages.GetCount(), 0);
    EXPECT_FALSE(layout->marginsPass);
    EXPECT_STREQ(
        layout->message, "Sum of top, bottom margins and text lines height exceeds page height.");
}

TEST(ThumbnailLayout, ThePreviewMayShrinkPicturesToTheImageBox)
{
    PhotoSet photos(3, 40, 30);
    // Kept in a named variable because Init is given its address and the layout runs later.
    const CPrintItemArray entries = photos.Items();
    WriteSettingDword("PrintMosaic", "Rows", 3);
    WriteSettingDword("PrintMosaic", "Columns", 2);
    ComPtr<IPrintThumbnailsSetup> setup;
    ASSERT_EQ(CreatePrintThumbnailsSource(setup.GetAddressOf()), S_OK);
    setup->Init(&entries, nullptr, nullptr, 0, nullptr);
    ComPtr<IPrintSource> source;
    setup.As(IID_IPrintSource, &source);
    source->LoadSettings(nullptr);
    PageInfo page = glimmora::test::PdfLetterPage();
    DWORD use = 0;
    SIZE size {};
    ASSERT_EQ(source->GetPreviewBitmapLimit(&use, &size, &page), S_OK);
    EXPECT_EQ(use, 1u);
    PrintPageList pages;
    ASSERT_EQ(source->BuildPages(&pages, &page, nullptr, nullptr), S_OK);
    // The limit has to equal the frame that BuildPages gives for the same page and settings; a
    // smaller one would make the preview shrink pictures below the size they are drawn at.
    const RECT box = pages.GetPage(0)->Describe().pictures[0].frame;
    EXPECT_EQ(size.cx, box.right - box.left);
    EXPECT_EQ(size.cy, box.bottom - box.top);
    // Without a page that can be laid out: a small square.
    PageInfo none { nullptr, 100, 100, FALSE };
    // A page of 100 x 100 twips is smaller than a single margin, so no image box can be worked out
    // and the fallback of 144 x 144 is returned.
    source->GetPreviewBitmapLimit(&use, &size, &none);
    EXPECT_EQ(size.cx, 144);
    EXPECT_EQ(size.cy, 144);
    DeleteDC(page.hdc);
}
