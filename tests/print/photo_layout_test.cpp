// tests/print/photo_layout_test.cpp
//
// The photo layout: pages and cells, gaps and margins, selection, the layout's failures, and
// a whole job printed to the PDF printer and read back with pdfinfo and pdftoppm.
#include "print/print_sources.h"

#include "core/settings.h"
#include "tests/print/layout_fixtures.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using glimmora::test::ColourAt;
using glimmora::test::LetterPage;
using glimmora::test::PhotoColour;
using glimmora::test::PhotoSet;

namespace {

// The result and the pages are returned together because the failing cases check both: the code,
// and that no page was left behind.
struct Built {
    HRESULT hr;
    PrintPageList pages;
};

// Lays out the photos with the settings written to "PrintPhotos" first.
std::unique_ptr<Built> PhotoLayoutLay(const CPrintItemArray& entries, const PageInfo& page,
    const std::function<void()>& settings = nullptr)
{
    // What settings writes stays in the store after this call, so a later layout in the same test
    // sees it too unless the test puts it back.
    if (settings)
        settings();
    ComPtr<IPrintPhotosSetup> setup;
    EXPECT_EQ(CreatePrintPhotosSource(setup.GetAddressOf()), S_OK);
    EXPECT_EQ(setup->Init(&entries, nullptr, nullptr, 0, "Photos"), S_OK);
    EXPECT_EQ(setup->Init(&entries, nullptr, nullptr, 0, "Photos"), E_FAIL);
    ComPtr<IPrintSource> source;
    EXPECT_EQ(setup.As(IID_IPrintSource, &source), S_OK);
    source->LoadSettings(nullptr);
    auto built = std::make_unique<Built>();
    // BuildPages takes a pointer it could write through, so it gets a copy and the caller's page
    // stays as it was.
    PageInfo info = page;
    built->hr = source->BuildPages(&built->pages, &info, nullptr, nullptr);
    return built;
}

} // namespace

TEST(PhotoLayout, FivePhotosTwoByTwoMakeTwoPagesFillingTheSheet)
{
    PhotoSet photos(5, 60, 40);
    auto built = PhotoLayoutLay(photos.Items(), LetterPage());
    ASSERT_EQ(built->hr, S_OK);
    ASSERT_EQ(built->pages.GetCount(), 2);
    EXPECT_EQ(built->pages.GetCompleteCount(), 2);
    // Four photos fill the first page; the fifth is alone on the second, whose only command draws
    // it.
    EXPECT_EQ(built->pages.GetPage(1)->GetCommandCount(), 1);
    const int dpi = 36;
    auto first = glimmora::test::RenderPage(*built->pages.GetPage(0), 12240, 15840, dpi);
    // Borderless: each cell is a quarter of the sheet, filled by its photo.
    const LONG qx[2] = { 3060, 9180 };
    // The sample points are the cell centres. Half the sheet is 6120 wide and 7920 high, which
    // gives 3060 and 9180 across, 3960 and 11880 down.
    const LONG qy[2] = { 3960, 11880 };
    // Cells fill row by row: i % 2 is the column and i / 2 the row, so photo 2 stands at the lower
    // left.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ColourAt(*first, qx[i % 2], qy[i / 2], dpi), PhotoColour(i)) << i;
    // This point lies inside the default margin of 720 twips, so finding the photo's colour here
    // shows that margins are not applied.
    EXPECT_EQ(ColourAt(*first, 100, 100, dpi), PhotoColour(0)) << "no margin";
    auto second = glimmora::test::RenderPage(*built->pages.GetPage(1), 12240, 15840, dpi);
    EXPECT_EQ(ColourAt(*second, qx[0], qy[0], dpi), PhotoColour(4));
    EXPECT_EQ(ColourAt(*second, qx[1], qy[1], dpi), 0xFFFFFFu);
}

TEST(PhotoLayout, GapsAndMarginsPlaceTheCells)
{
    PhotoSet photos(4, 261, 351); // the cells' own proportions: nothing is cropped away
    // Half-inch margins leave 7.5 x 10 inches; quarter-inch gaps give 5220 x 7020-twip cells
    // at pitches of 5580 and 7380.
    auto built = PhotoLayoutLay(photos.Items(), LetterPage(), [] {
        WriteSettingDword("PrintPhotos", "Borderless", 0);
        // This is the gap between columns, not an outer margin. The area is 12240 - 2 * 720 =
        // 10800 wide, so each cell gets (10800 - 360) / 2 = 5220; down the page, (14400 - 360) / 2
        // = 7020.
        WriteSettingDword("PrintPhotos", "MarginHorizontal", 360);
        WriteSettingDword("PrintPhotos", "MarginVertical", 360);
    });
    ASSERT_EQ(built->hr, S_OK);
    const int dpi = 72; // 20 twips a pixel
    auto page = glimmora::test::RenderPage(*built->pages.GetPage(0), 12240, 15840, dpi);
    // The first cell begins at 720 twips, pixel 36. The samples at 700 and 760 are pixels 35 and
    // 38, just outside and just inside it.
    EXPECT_EQ(ColourAt(*page, 700, 700, dpi), 0xFFFFFFu) << "margin";
    EXPECT_EQ(ColourAt(*page, 760, 760, dpi), PhotoColour(0));
    // Colour samples keep 40 twips, two pixels, away from the cell edges so that rounding cannot
    // tip them over. The first cell ends at 5940, the gap's middle is 6120 and the second cell
    // begins at 6300.
    EXPECT_EQ(ColourAt(*page, 720 + 5220 - 40, 3000, dpi), PhotoColour(0));
    EXPECT_EQ(ColourAt(*page, 720 + 5400, 3000, dpi), 0xFFFFFFu) << "the gap";
    EXPECT_EQ(ColourAt(*page, 720 + 5580 + 40, 3000, dpi), PhotoColour(1));
    // The same test down the page: the cell ends at 7740, the gap's middle is 7920 and the next
    // row begins at 8100, where photo 2 stands.
    EXPECT_EQ(ColourAt(*page, 3000, 720 + 7020 - 40, dpi), PhotoColour(0));
    EXPECT_EQ(ColourAt(*page, 3000, 720 + 7200, dpi), 0xFFFFFFu);
    EXPECT_EQ(ColourAt(*page, 3000, 720 + 7380 + 40, dpi), PhotoColour(2));
}

TEST(PhotoLayout, LayoutsThatCannotBeMadeGiveNoPages)
{
    PhotoSet photos(3, 30, 40);
    // A case that changes a setting not yet put back at the end of the loop must add it there, or
    // the cases after it run with the changed value.
    struct Case {
        const char* what;
        std::function<void()> settings;
        int selectedEvery;
        HRESULT hr;
    };
    // Two gaps of 6120 twips take 12240, more than the 10800 between the margins. Side margins of
    // 7000 each make 14000 on a sheet 12240 wide. An empty selection is no error: it gives S_OK,
    // but no pages.
    const Case cases[] = {
        { "three columns with half-page gaps",
            [] {
                WriteSettingDword("PrintPhotos", "Borderless", 0);
                WriteSettingDword("PrintPhotos", "Columns", 3);
                WriteSettingDword("PrintPhotos", "MarginHorizontal", 6120);
            },
            0, E_INVALIDARG },
        { "margins that leave no area",
            [] {
                WriteSettingDword("PrintPhotos", "Borderless", 0);
                WriteSettingDword("PrintPhotos", "MarginLeft", 7000);
                WriteSettingDword("PrintPhotos", "MarginRight", 7000);
            },
            0, E_INVALIDARG },
        { "only selected, none selected",
            [] { WriteSettingDword("PrintPhotos", "SelectedOnly", 1); }, 0, S_OK },
    };
    for (const auto& c : cases) {
        auto built = PhotoLayoutLay(photos.Items(c.selectedEvery), LetterPage(), c.settings);
        EXPECT_EQ(built->hr, c.hr) << c.what;
        EXPECT_EQ(built->pages.GetCount(), 0) << c.what;
        // Each case starts from the defaults again.
        WriteSettingDword("PrintPhotos", "Borderless", 1);
        WriteSettingDword("PrintPhotos", "Columns", 2);
        WriteSettingDword("PrintPhotos", "MarginHorizontal", 0);
        WriteSettingDword("PrintPhotos", "MarginLeft", 720);
        WriteSettingDword("PrintPhotos", "MarginRight", 720);
        WriteSettingDword("PrintPhotos", "SelectedOnly", 0);
    }
}

TEST(PhotoLayout, BorderlessIgnoresMarginsButTheCheckStillTestsThem)
{
    PhotoSet photos(1, 30, 40);
    const CPrintItemArray entries = photos.Items();
    // Together the margins are 14000 twips, wider than the 12240 of the sheet. Borderless keeps
    // its default, so BuildPages still makes its page, while CheckMargins looks at the stored
    // margins and refuses them.
    WriteSettingDword("PrintPhotos", "MarginLeft", 7000);
    WriteSettingDword("PrintPhotos", "MarginRight", 7000);
    ComPtr<IPrintPhotosSetup> setup;
    ASSERT_EQ(CreatePrintPhotosSource(setup.GetAddressOf()), S_OK);
    setup->Init(&entries, nullptr, nullptr, 0, nullptr);
    ComPtr<IPrintSource> source;
    setup.As(IID_IPrintSource, &source);
    source->LoadSettings(nullptr);
    PageInfo page = LetterPage();
    PrintPageList pages;
    EXPECT_EQ(source->BuildPages(&pages, &page, nullptr, nullptr), S_OK);
    EXPECT_EQ(pages.GetCount(), 1);
    CString message;
    EXPECT_FALSE(source->CheckMargins(&message, &page));
    EXPECT_STREQ(message, "Sum of left and right margins exceeds page width.");
}

TEST(PhotoLayout, SelectedOnlyPrintsTheSelectedPhotosInOrder)
{
    PhotoSet photos(6, 30, 40);
    auto built = PhotoLayoutLay(
        photos.Items(2), LetterPage(), [] { WriteSettingDword("PrintPhotos", "SelectedOnly", 1); });
    ASSERT_EQ(built->pages.GetCount(), 1);
    const int dpi = 36;
    auto page = glimmora::test::RenderPage(*built->pages.GetPage(0), 12240, 15840, dpi);
    // Items(2) selects photos 0, 2 and 4. They move up into the first three cells with no holes
    // for the skipped ones, and the fourth cell stays white.
    EXPECT_EQ(ColourAt(*page, 3060, 3960, dpi), PhotoColour(0));
    EXPECT_EQ(ColourAt(*page, 9180, 3960, dpi), PhotoColour(2));
    EXPECT_EQ(ColourAt(*page, 3060, 11880, dpi), PhotoColour(4));
    EXPECT_EQ(ColourAt(*page, 9180, 11880, dpi), 0xFFFFFFu);
}

TEST(PhotoLayout, AJobOnThePdfPrinterMatchesTheLaidOutPages)
{
    if (!glimmora::test::HaveTool("pdfinfo") || !glimmora::test::HaveTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) is not installed";
    PhotoSet photos(5, 90, 60);
    // The printer: the PDF printer at 150 dpi; the output: a file.
    PrinterList list;
    // SelectPrinter looks the name up in this list, so the list must be filled first.
    list.Enumerate();
    PrinterSettings printer;
    ASSERT_TRUE(printer.SelectPrinter(&list, glimmora::spool::kPdfPrinterName));
    // The PDF is rastered at the same 150 dpi below, so both pictures have the same size and can
    // be compared pixel by pixel.
    printer.SetResolution(150, 150);
    // The job is never handed this object, so the choice of printer has to be saved before the job
    // starts.
    printer.Save(nullptr);
    const std::string out = glimmora::test::HomePath("photos.pdf");
    WriteSettingDword("PrintPhotos", "PrintToFile", 1);
    WriteSettingString("PrintPhotos", "PrintToFileName", out.c_str());
    WriteSettingDword("PrintPhotos", "Borderless", 0);
    WriteSettingDword("PrintPhotos", "MarginHorizontal", 360);

    const CPrintItemArray entries = photos.Items();
    ComPtr<IPrintJob> job;
    EXPECT_EQ(
        StartPrintPhotosJob(nullptr, nullptr, nullptr, nullptr, 0, nullptr, job.GetAddressOf()),
        E_INVALIDARG);
    ASSERT_EQ(StartPrintPhotosJob(
                  nullptr, &entries, nullptr, nullptr, 0, "Photos", job.ReleaseAndGetAddressOf()),
        S_OK);
    ASSERT_NE(job.Get(), nullptr);
    // Run is refused, yet the finished file is read right after it: the whole print takes place
    // inside StartPrintPhotosJob.
    EXPECT_EQ(job->Run(), E_NOTIMPL);
    // The page list is a plain pointer obtained from the job, so job must stay alive until the
    // comparison below is done.
    PrintPageList* pages = job->GetPages();
    ASSERT_EQ(pages->GetCount(), 2);

    std::string info;
    ASSERT_EQ(glimmora::test::RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(glimmora::test::ToolField(info, "Pages"), "2");
    // A point is 20 twips, so the 12240 x 15840 sheet comes out as 612 x 792 points.
    EXPECT_EQ(glimmora::test::ToolField(info, "Page size"), "612 x 792 pts (letter)");
    const auto shares
        = glimmora::test::PdfPageDifferences(out, *pages, 150, glimmora::test::HomePath("photos"));
    // Without this check an empty list, the sign that pdftoppm failed, would skip the loop and let
    // the test pass.
    ASSERT_EQ(shares.size(), 2u);
    for (size_t p = 0; p < shares.size(); ++p) {
        // The lower bound is needed as well: the -1 for a missing or wrongly sized raster would
        // pass the test for less than 0.01.
        EXPECT_GE(shares[p], 0.0) << p;
        EXPECT_LT(shares[p], 0.01) << p;
    }
}
