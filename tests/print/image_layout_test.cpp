// tests/print/image_layout_test.cpp
//
// The one-image-per-page layout: pages and frames of multi-frame files, the progress total,
// the picture area in margin and dimension mode, the file-name line and the field block, and
// its margin check.
#include "print/print_sources.h"

#include "core/settings.h"
#include "tests/print/layout_fixtures.h"

#include <gtest/gtest.h>

using glimmora::test::PhotoSet;

namespace {

// The pages stay usable here after the source that built them is released at the end of Lay. hr
// starts as E_FAIL, so a layout that never reached BuildPages cannot pass for a success.
struct Layout {
    HRESULT hr = E_FAIL;
    PrintPageList pages;
    std::vector<int> totals; // the progress callback's totals
    DWORD single = 0;
    LONG line = 0; // the file-name line on the page's device
};

// Lays out entries on a Letter page of the PDF printer at 300 dpi, with the settings of
// "PrintImages" written first; masks may be null.
std::unique_ptr<Layout> Lay(const CPrintImageArray& entries,
    const std::function<void()>& settings = nullptr, FieldMaskSet* masks = nullptr,
    BOOL landscape = FALSE)
{
    // Settings go into the store before LoadSettings below reads them; written later, they would
    // not reach this source.
    if (settings)
        settings();
    auto out = std::make_unique<Layout>();
    ComPtr<IPrintImagesSetup> setup;
    EXPECT_EQ(CreatePrintImagesSource(setup.GetAddressOf()), S_OK);
    // A refused Init with null entries does not use up the source: the next call still succeeds.
    // After that one success a further Init returns E_FAIL, even with the same arguments.
    EXPECT_EQ(setup->Init(nullptr, nullptr, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(setup->Init(&entries, nullptr, masks, 0), S_OK);
    EXPECT_EQ(setup->Init(&entries, nullptr, masks, 0), E_FAIL);
    ComPtr<IPrintSource> source;
    setup.As(IID_IPrintSource, &source);
    source->LoadSettings(nullptr);
    source->GetSinglePage(&out->single);
    PageInfo page = glimmora::test::PdfLetterPage(landscape);
    LOGFONT font;
    InitPrintLogFont(&font);
    // The line is measured in pixels on the same device the layout gets, then turned into twips,
    // so tests can compare positions exactly. At 300 dpi a pixel is 4.8 twips: a line of 50 pixels
    // becomes 240.
    out->line = MulDiv(glimmora::test::LineHeightPx(page.hdc, font), 1440, 300);
    // The lambda captures nothing, so that it can convert to a plain callback; the Layout reaches
    // it through the data pointer given to BuildPages.
    PrintLayoutCallback progress
        = [](IPrintSource*, PrintPageList*, void* data, int total, const RECT*) -> BOOL {
        static_cast<Layout*>(data)->totals.push_back(total);
        return TRUE;
    };
    out->hr = source->BuildPages(&out->pages, &page, progress, out.get());
    // The device context belongs to the caller of PdfLetterPage. It must live through BuildPages,
    // the last call that is given the page.
    DeleteDC(page.hdc);
    return out;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a tail
    // longer than s. An empty tail matches every string.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(ImageLayout, EveryFrameOfAMultiFrameFileIsAPage)
{
    PhotoSet photos(1, 40, 30);
    CPrintImageArray entries = photos.Images();
    // The PNG on disk holds one picture. The count is set by hand on the item, together with
    // filled, so the layout sees three frames without a real multi-frame file.
    entries[0].item->m_fileInfo.pageCount = 3;
    entries[0].item->m_fileInfo.filled = 1;
    auto all = Lay(entries);
    ASSERT_EQ(all->hr, S_OK);
    EXPECT_EQ(all->single, 0u);
    ASSERT_EQ(all->pages.GetCount(), 3);
    // With one entry the total is known from the start: three calls, each reporting 3, not a count
    // that grows.
    EXPECT_EQ(all->totals, (std::vector<int> { 3, 3, 3 }));
    for (int p = 0; p < 3; ++p) {
        const PageContents c = all->pages.GetPage(p)->Describe();
        ASSERT_EQ(c.texts.size(), 1u);
        EXPECT_TRUE(EndsWith(c.texts[0].text, " (frame " + std::to_string(p + 1) + "/3)"))
            << c.texts[0].text;
        EXPECT_EQ(c.texts[0].align, static_cast<UINT>(TA_CENTER));
        ASSERT_EQ(c.pictures.size(), 1u);
        EXPECT_EQ(c.pictures[0].imagePage, static_cast<DWORD>(p + 1));
    }

    // Only the entry's page: page 0 means the first; the job is a single page.
    auto one = Lay(entries, [] { WriteSettingDword("PrintImages", "PrintAllPages", 0); });
    EXPECT_EQ(one->single, 1u);
    ASSERT_EQ(one->pages.GetCount(), 1);
    EXPECT_EQ(one->totals, (std::vector<int> { 1 }));
    const PageContents c = one->pages.GetPage(0)->Describe();
    EXPECT_EQ(c.pictures[0].imagePage, 1u);
    EXPECT_EQ(c.texts[0].text, std::string(entries[0].item->m_path)) << "no frame numbers";
}

TEST(ImageLayout, SeveralEntriesReportAnUnknownTotalAndBitmapsAreOnePage)
{
    PhotoSet photos(3, 40, 30);
    CPrintImageArray entries = photos.Images();
    for (auto& e : entries) {
        e.item->m_fileInfo.pageCount = 2;
        e.item->m_fileInfo.filled = 1;
    }
    KitBitmap edited {};
    KitCreateBitmap(
        &edited, KIT_MEMORY_CONVENTIONAL, 8, 8, 24, KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT);
    // This entry prints the bitmap in place of its file, so it takes one page although its item
    // claims two. The first entry fills pages 0 and 1, which puts the bitmap on page 2.
    entries[1].bitmap = &edited;
    auto layout = Lay(entries);
    EXPECT_EQ(layout->pages.GetCount(), 5) << "2 + 1 + 2";
    for (int total : layout->totals)
        EXPECT_EQ(total, -1);
    const PageContents bitmapPage = layout->pages.GetPage(2)->Describe();
    ASSERT_EQ(bitmapPage.pictures.size(), 1u);
    EXPECT_TRUE(bitmapPage.pictures[0].path.empty());
    // The layout goes before the bitmap is freed, so that no page outlives pixels it may still
    // refer to.
    layout.reset();
    KitFreeBitmap(&edited);
}

TEST(ImageLayout, DimensionModePlacesAndEnlargesThePictureInTheGivenRectangle)
{
    PhotoSet photos(1, 40, 30);
    auto layout = Lay(photos.Images(), [] {
        WriteSettingDword("PrintImages", "UseMargins", 1);
        WriteSettingDword("PrintImages", "PrintAllPages", 0);
        WriteSettingDword("PrintImages", "MarginLeft", 1440);
        WriteSettingDword("PrintImages", "MarginTop", 1440);
        // With UseMargins at 1, MarginRight and MarginBottom act as width and height, not as
        // distances from the sheet's edges: the right edge is 1440 + 4320 = 5760 and the bottom
        // edge 1440 + 2880 = 4320.
        WriteSettingDword("PrintImages", "MarginRight", 4320);
        WriteSettingDword("PrintImages", "MarginBottom", 2880);
    });
    ASSERT_EQ(layout->pages.GetCount(), 1);
    const PageContents c = layout->pages.GetPage(0)->Describe();
    ASSERT_EQ(c.texts.size(), 1u);
    EXPECT_EQ(c.texts[0].y, 1440) << "the file name stands at the rectangle's top";
    // The name is centred over the rectangle, so its x is the middle, 3600, not the left edge.
    EXPECT_EQ(c.texts[0].x, (1440 + 5760) / 2);
    const RECT& frame = c.pictures[0].frame;
    EXPECT_EQ(frame.left, 1440);
    EXPECT_EQ(frame.top, 1440 + layout->line) << "one line lower";
    EXPECT_EQ(frame.right, 5760);
    EXPECT_EQ(frame.bottom, 4320);
    EXPECT_EQ(c.pictures[0].flags, 0x1000 | 4 | 1);
}

TEST(ImageLayout, FieldsStayInTheLowerThreeQuartersAndWithinTheArea)
{
    PhotoSet photos(1, 40, 30);
    FieldMaskSet masks;
    CDWordArray ids;
    // Eight printable fields are more than the short area below can take, which forces the layout
    // to drop some.
    for (DWORD id = 1; id <= 8; ++id) {
        ids.Add(id);
        masks.SetPrintField(static_cast<int>(id), TRUE);
    }
    masks.SetFieldList(kUsePrint, ids, nullptr);
    // A short area: 2 inches high below a one-inch top margin.
    auto layout = Lay(
        photos.Images(),
        [] {
            WriteSettingDword("PrintImages", "PrintDataFields", 1);
            WriteSettingDword("PrintImages", "PrintAllPages", 0);
            WriteSettingDword("PrintImages", "HorzAlign", 2);
            WriteSettingDword("PrintImages", "PrintFieldNames", 0);
            WriteSettingDword("PrintImages", "MarginTop", 1440);
            // Without dimension mode this is a true margin, measured up from the sheet's bottom:
            // 15840 - 1440 - 2880 = 11520, which puts the area's lower edge at 4320.
            WriteSettingDword("PrintImages", "MarginBottom", 15840 - 1440 - 2880);
        },
        &masks);
    ASSERT_EQ(layout->pages.GetCount(), 1);
    const PageContents c = layout->pages.GetPage(0)->Describe();
    const LONG top = 1440 + layout->line; // below the file name
    const LONG bottom = 1440 + 2880;
    const LONG fieldsTop = c.pictures[0].frame.bottom;
    // The picture's bottom edge is where the fields begin, and the picture keeps at least the top
    // quarter of the space under the file name. With a line of 240 twips, top is 1680 and bottom
    // 4320, so the fields start at 1680 + 2640 / 4 = 2340.
    EXPECT_EQ(fieldsTop, top + (bottom - top) / 4) << "raised no higher than a quarter";
    int fieldLines = 0;
    for (const auto& t : c.texts) {
        // The name is told apart by its y alone; this works because the field lines start well
        // below the area's top.
        if (t.y == 1440)
            continue; // the file name
        ++fieldLines;
        EXPECT_GE(t.y, fieldsTop);
        EXPECT_LE(t.y + layout->line, bottom) << "no line passes the bottom";
        EXPECT_EQ(t.x, 720) << "right-aligned values without names stand at the area's left";
        EXPECT_EQ(t.align, static_cast<UINT>(TA_RIGHT));
    }
    EXPECT_GT(fieldLines, 0);
    EXPECT_LT(fieldLines, 8) << "the lines that would pass the bottom are left out";
}

TEST(ImageLayout, MarginCheckCountsTheFileNameLineExceptInDimensionMode)
{
    PhotoSet photos(1, 40, 30);
    const CPrintImageArray entries = photos.Images();
    struct Case {
        DWORD useMargins;
        DWORD top;
        DWORD bottom;
        bool passes;
    };
    LOGFONT font;
    InitPrintLogFont(&font);
    const LONG line = PrintFontLineHeightTwips(&font);
    // Margins and name line together may take 99 percent of the page height. 15840 * 99 / 100 is
    // 15681.6, which MulDiv rounds to 15682.
    const LONG limit = MulDiv(15840, 99, 100);
    // The second and third cases stand one twip apart on either side of the limit: with a line of
    // 240, a bottom margin of 14722 passes and 14723 fails. In the last case 720 + 15682 is more
    // than the whole sheet, yet it passes in dimension mode.
    const Case cases[] = {
        { 0, 720, 720, true },
        { 0, 720, static_cast<DWORD>(limit - 720 - line), true },
        { 0, 720, static_cast<DWORD>(limit - 720 - line + 1), false },
        { 1, 720, static_cast<DWORD>(limit), true },
    };
    for (const auto& c : cases) {
        // Each round writes all three values, so no case inherits from the one before, and makes a
        // new source, since Init succeeds only once on each.
        WriteSettingDword("PrintImages", "UseMargins", c.useMargins);
        WriteSettingDword("PrintImages", "MarginTop", c.top);
        WriteSettingDword("PrintImages", "MarginBottom", c.bottom);
        ComPtr<IPrintImagesSetup> setup;
        CreatePrintImagesSource(setup.GetAddressOf());
        setup->Init(&entries, nullptr, nullptr, 0);
        ComPtr<IPrintSource> source;
        setup.As(IID_IPrintSource, &source);
        source->LoadSettings(nullptr);
        PageInfo page = glimmora::test::LetterPage();
        CString message;
        EXPECT_EQ(source->CheckMargins(&message, &page) != FALSE, c.passes) << c.bottom;
        if (!c.passes)
            EXPECT_STREQ(message,
                "Sum of top, bottom margins and filename line height exceeds page height.");
    }
}
