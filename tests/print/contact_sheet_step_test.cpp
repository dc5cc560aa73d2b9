// tests/print/contact_sheet_step_test.cpp
//
// The contact sheet step of a batch run: page files and image maps written into the
// destination (through temporary files, none left behind), the destination step's values
// given back, first-page-only, existing files kept, a destination that cannot be made, the
// stored block, and the pages printed to the PDF printer and compared with what was laid out.
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/memory_stream.h"
#include "batch/param_bag.h"
#include "core/file_functions.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "mosaic/mosaic_print.h"
#include "platform/ole/com_ptr.h"
#include "print/contact_sheet_function.h"
#include "print/print_services.h"
#include "print/print_sources.h"
#include "print/printer_settings.h"
#include "tests/print/layout_fixtures.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using glimmora::test::FilesIn;
using glimmora::test::HomePath;
using glimmora::test::PhotoColour;

namespace {

// Picture i is named p(10 + i).png and filled with PhotoColour(i). Starting at 10 keeps the names
// of up to 90 pictures at two digits, so their order by name is their order by number.
std::vector<std::string> Pictures(int count)
{
    CreateFolderPath(nullptr, HomePath("src").c_str(), FALSE, FALSE);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // The colour is packed with red in the high byte, while RGB builds a value with red in the
        // low byte. The parts are therefore taken out one by one: 0x112233 gives RGB(0x11, 0x22,
        // 0x33).
        const std::uint32_t rgb = PhotoColour(i);
        KitBitmapPtr b = NewBitmap(
            80, 60, 24, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), nullptr);
        const std::string path = HomePath("src/p" + std::to_string(10 + i) + ".png");
        KitSaveFile(path.c_str(), b.Get(), KIT_FMT_PNG, 24, 0, 0, nullptr);
        paths.push_back(path);
    }
    return paths;
}

// The outcome of one run together with the bag's destination values read after it.
struct StepRun {
    HRESULT hr = E_FAIL;
    int outcome = 0;
    CStringArray results;
    CString message;
    CString destAfter;
    // 99 differs from the 1 that RunStep puts into the bag, and it is also the fallback when the
    // bag is read, so a value that was lost shows up as 99.
    DWORD overwriteAfter = 99;
    DWORD retainAfter = 99;
};

// Runs the step over the pictures with a 4 x 3 grid into HomePath(dest), the destination
// step's values in the bag being "/elsewhere", 1 and 1.
StepRun RunStep(const std::vector<std::string>& pictures, const std::string& dest,
    const std::function<void(ContactSheetLayout&)>& setup = nullptr)
{
    RegisterContactSheetFunction();
    ComPtr<IScenarioFunction> step;
    EXPECT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncContactSheet), S_OK);
    auto* sheet = static_cast<CContactSheetFunction*>(step.Get());
    // A reference into the step, valid only while step holds it.
    ContactSheetLayout& layout = sheet->Layout();
    layout.destFolder = HomePath(dest).c_str();
    layout.filePrefix = "sheet";
    layout.columns = 4;
    layout.rows = 3;
    // With four columns and three rows on 400 x 300 pixels, a cell has at most 100 x 100 pixels.
    layout.pageWidth = 400;
    layout.pageHeight = 300;
    layout.imageMap = TRUE;
    // Given without an ending: the files come out as map1.htm and map2.htm, the page number
    // following the name.
    layout.imageMapName = "map";
    layout.showFirstPage = FALSE;
    layout.openImageMap = FALSE;
    layout.thumbParams.borderKind = 0;
    InitStepSaveOptions(sheet->GetSaveFormatFunction()->saveOptions, KIT_FMT_PNG, 24);
    sheet->GetSaveFormatFunction()->extension = "png";
    // Runs after the defaults, so a test can replace each of them; without a setup they stand as
    // they are.
    if (setup)
        setup(layout);
    const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    // Another folder than the step's own. Pages found in HomePath(dest) show that the layout's
    // folder was used, and finding this text again after the run shows that the bag was put back.
    bag->PutString(kBagDestFolder, "/elsewhere");
    bag->PutDword(kBagOverwriteFile, 1);
    bag->PutDword(kBagRetainFolderStructure, 1);
    CPtrArray items;
    for (const auto& p : pictures)
        items.Add(new CBatchItem(p.c_str()));
    CBatchProcessor processor;
    ProgressContext context;
    context.processor = &processor;
    StepRun run;
    sheet->Prepare(bag.Get(), nullptr);
    // The callback's 1 lets the run go on. The items, the bag and the context are only lent to the
    // call and stay with this function.
    run.hr = sheet->ProcessAll(
        &items, bag.Get(), &run.results, [](int, int, ProgressContext*) { return 1; }, &context,
        &run.message, &run.outcome);
    // Read whatever the run returned, because the values must be back after a failure as well.
    bag->GetString(kBagDestFolder, run.destAfter);
    run.overwriteAfter = bag->GetDwordOr(kBagOverwriteFile, 99);
    run.retainAfter = bag->GetDwordOr(kBagRetainFolderStructure, 99);
    DeleteBatchItems(&items);
    return run;
}

} // namespace

TEST(ContactSheetStep, TwentyPicturesOnAFourByThreeGridMakeTwoPagesWithMaps)
{
    const auto pictures = Pictures(20);
    const StepRun run = RunStep(pictures, "out");
    ASSERT_EQ(run.hr, S_OK) << (LPCTSTR)run.message;
    EXPECT_EQ(run.outcome, 0);
    // Compared as a whole set, so one file too many fails just as one missing does.
    EXPECT_EQ(FilesIn(HomePath("out")),
        (std::set<std::string> { "sheet1.png", "sheet2.png", "map1.htm", "map2.htm" }))
        << "no temporary file is left behind";
    ASSERT_EQ(run.results.GetSize(), 2);
    EXPECT_EQ(std::string(run.results[0]), HomePath("out/sheet1.png"));
    // The second page holds 8 pictures: its map has 8 areas, the first picture being p22.
    const std::string map2 = glimmora::test::ReadFileBytes(HomePath("out/map2.htm"));
    size_t areas = 0;
    // The step past the found position is needed; without it the search would find the same area
    // for ever.
    for (size_t at = 0; (at = map2.find("<area ", at)) != std::string::npos; ++at)
        ++areas;
    EXPECT_EQ(areas, 8u);
    // The pictures are in another folder than the map: every link leads to its picture.
    EXPECT_NE(map2.find("href=\"../src/p22.png\""), std::string::npos);
    for (const std::string map : { "map1.htm", "map2.htm" }) {
        const std::string text = glimmora::test::ReadFileBytes(HomePath("out/" + map));
        size_t links = 0;
        // The loop's own step counts links, while the position moves on in the body: 6 characters
        // past href=" to the first one of the link, from where the next quote ends it.
        for (size_t at = 0; (at = text.find("href=\"", at)) != std::string::npos; ++links) {
            at += 6;
            const std::string href = text.substr(at, text.find('"', at) - at);
            // The links are relative to the map's folder, so "../src/p22.png" is looked up as
            // out/../src/p22.png.
            EXPECT_TRUE(IsExistingFile(HomePath("out/" + href).c_str())) << map << ": " << href;
        }
        EXPECT_EQ(links, map == "map1.htm" ? 12u : 8u);
    }
    // The closing tag has 6 characters and must be the very end of the file, which shows that the
    // map was written to its end.
    EXPECT_EQ(map2.rfind("</map>"), map2.size() - 6);
    // The page itself: the first picture of page 2 in the top-left cell.
    KitBitmapPtr page = LoadImageFile(HomePath("out/sheet2.png").c_str(), nullptr);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Width, 400);
    // The point lies inside the first cell, which is at most 100 pixels wide and high. The colour
    // is then packed again with red on top to match PhotoColour; picture 12 is the first after the
    // twelve of page 1.
    const COLORREF c = KitGetPixelColor(page.Get(), 40, 50);
    EXPECT_EQ((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c), PhotoColour(12));
    // The destination step's values are back.
    EXPECT_EQ(CString(run.destAfter), "/elsewhere");
    EXPECT_EQ(run.overwriteAfter, 1u);
    EXPECT_EQ(run.retainAfter, 1u);
}

// Twenty pictures would need two pages. The set shows that neither the second page nor its map is
// written.
TEST(ContactSheetStep, FirstPageOnlyMakesOnePage)
{
    const StepRun run
        = RunStep(Pictures(20), "first", [](ContactSheetLayout& l) { l.firstPageOnly = TRUE; });
    EXPECT_EQ(run.hr, S_OK);
    EXPECT_EQ(FilesIn(HomePath("first")), (std::set<std::string> { "sheet1.png", "map1.htm" }));
}

TEST(ContactSheetStep, ExistingPagesAndMapsAreKeptUnderWarnAndKeep)
{
    CreateFolderPath(nullptr, HomePath("keep").c_str(), FALSE, FALSE);
    // Both names are the ones the run would use for its first page, so the page and the map each
    // meet an existing file.
    glimmora::test::WriteFileBytes(HomePath("keep/sheet1.png"), "mine");
    glimmora::test::WriteFileBytes(HomePath("keep/map1.htm"), "my map");
    // The setup leaves existingFiles at its default, the one that keeps what is there.
    const StepRun run = RunStep(Pictures(3), "keep");
    EXPECT_EQ(run.outcome, kOutcomeError);
    EXPECT_EQ(glimmora::test::ReadFileBytes(HomePath("keep/sheet1.png")), "mine");
    EXPECT_EQ(glimmora::test::ReadFileBytes(HomePath("keep/map1.htm")), "my map");
    EXPECT_EQ(run.results.GetSize(), 0);
    // With "generate a new name" both come out beside the user's files.
    const StepRun renamed
        = RunStep(Pictures(3), "keep", [](ContactSheetLayout& l) { l.existingFiles = 2; });
    EXPECT_EQ(renamed.hr, S_OK);
    // The user's two files, one new page and one new map; three pictures fit on one sheet.
    EXPECT_EQ(FilesIn(HomePath("keep")).size(), 4u);
    EXPECT_EQ(glimmora::test::ReadFileBytes(HomePath("keep/sheet1.png")), "mine");
}

TEST(ContactSheetStep, ADestinationThatCannotBeMadeIsReportedAsAnError)
{
    // A plain file takes the name of the parent folder, so "afile/sub" cannot be created whatever
    // the permissions are.
    glimmora::test::WriteFileBytes(HomePath("afile"), "x");
    const StepRun run = RunStep(Pictures(2), "afile/sub");
    EXPECT_EQ(run.hr, E_FAIL);
    EXPECT_EQ(run.outcome, kOutcomeError);
    EXPECT_NE(std::string(run.message).find("afile/sub"), std::string::npos);
    // The bag's values come back on the failing path too.
    EXPECT_EQ(CString(run.destAfter), "/elsewhere");
}

// Both the layout and the extension are checked each time, because the extension belongs to the
// save format function inside the step and has to be stored and copied along with the layout.
TEST(ContactSheetStep, StoredBlockAndCopyKeepTheLayoutAndTheFormat)
{
    RegisterContactSheetFunction();
    ComPtr<IScenarioFunction> step;
    ASSERT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncContactSheet), S_OK);
    auto* sheet = static_cast<CContactSheetFunction*>(step.Get());
    sheet->Layout().columns = 3;
    sheet->Layout().filePrefix = "cs";
    sheet->GetSaveFormatFunction()->extension = "png";
    ComPtr<IStream> stream = NewMemoryStream();
    ASSERT_EQ(step->Save(stream.Get()), S_OK);
    LARGE_INTEGER zero {};
    // After Save the position is at the end of the block; Load starts where the stream stands.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ComPtr<IScenarioFunction> loaded;
    ASSERT_EQ(CreateScenarioFunction(loaded.GetAddressOf(), kFuncContactSheet), S_OK);
    ASSERT_EQ(loaded->Load(stream.Get()), S_OK);
    auto* other = static_cast<CContactSheetFunction*>(loaded.Get());
    EXPECT_EQ(other->Layout().columns, 3);
    EXPECT_EQ(CString(other->Layout().filePrefix), "cs");
    EXPECT_EQ(CString(other->GetSaveFormatFunction()->extension), "png");
    ComPtr<IScenarioFunction> copy;
    ASSERT_EQ(step->CopyTo(copy.GetAddressOf()), S_OK);
    EXPECT_EQ(static_cast<CContactSheetFunction*>(copy.Get())->Layout().columns, 3);
    EXPECT_EQ(
        CString(
            static_cast<CContactSheetFunction*>(copy.Get())->GetSaveFormatFunction()->extension),
        "png");
    int pages = 0;
    step->GetPageCount(&pages);
    EXPECT_EQ(pages, 6);
    CString title;
    // With six pages the valid numbers are 0 to 5, so 6 is the first one refused.
    EXPECT_EQ(step->GetPageTitle(&title, 6), E_INVALIDARG);
    EXPECT_EQ(step->GetPageTitle(nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(step->ProcessAll(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
        E_INVALIDARG);
    // A stream cut short is an error, not a crash.
    ComPtr<IStream> empty = NewMemoryStream();
    EXPECT_NE(loaded->Load(empty.Get()), S_OK);
}

TEST(ContactSheetStep, PagesPrintedToThePdfPrinterMatchTheLaidOutPages)
{
    // The comparison needs both tools to read the PDF, so a machine without them skips the test.
    if (!glimmora::test::HaveTool("pdfinfo") || !glimmora::test::HaveTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) is not installed";
    PrinterList list;
    list.Enumerate();
    PrinterSettings printer;
    ASSERT_TRUE(printer.SelectPrinter(&list, glimmora::spool::kPdfPrinterName));
    printer.SetResolution(150, 150);
    // The choice of printer and resolution is saved because the step is not given this object; it
    // has to find the settings in the store.
    printer.Save(nullptr);
    const std::string out = HomePath("sheets.pdf");
    // The printing has no dialog to ask for a file name here, so the output file is set beforehand
    // in the contact sheet's own section.
    WriteSettingDword("PrintImages_ContactSheet", "PrintToFile", 1);
    WriteSettingString("PrintImages_ContactSheet", "PrintToFileName", out.c_str());

    const StepRun run = RunStep(Pictures(20), "pdf", [](ContactSheetLayout& l) {
        l.printSheets = TRUE;
        l.imageMap = FALSE;
        l.showHeader = TRUE;
        l.headerTemplate = "Sheet <Page number> of <Total pages>";
        l.drawLines = TRUE;
        l.frame = TRUE;
        l.frameKind = 2; // gradient
        l.frameWidth = 5;
    });
    ASSERT_EQ(run.hr, S_OK) << (LPCTSTR)run.message;
    std::string info;
    ASSERT_EQ(glimmora::test::RunTool({ "pdfinfo", out }, &info), 0) << info;
    // Twenty pictures on twelve cells make two sheets, one printed page for each.
    EXPECT_EQ(glimmora::test::ToolField(info, "Pages"), "2");
    // 612 x 792 points at 72 to the inch are 8.5 x 11 inches.
    EXPECT_EQ(glimmora::test::ToolField(info, "Page size"), "612 x 792 pts (letter)");

    // The same pages laid out again, to compare the printed raster with.
    std::vector<ComPtr<CImageItem>> records;
    CPrintImageArray entries; // records'
    for (INT_PTR i = 0; i < run.results.GetSize(); ++i) {
        auto record = ComPtr<CImageItem>::Adopt(new CImageItem);
        record->m_path = run.results[i];
        entries.push_back(PrintImageEntry { record.Get(), 0, CString(), nullptr });
        records.push_back(std::move(record));
    }
    WriteSettingDword("PrintImages_ContactSheet", "PrintToFile", 1);
    // Another output file for the second job, so that the PDF printed by the step stays as it is
    // for the comparison.
    WriteSettingString(
        "PrintImages_ContactSheet", "PrintToFileName", HomePath("again.pdf").c_str());
    ComPtr<IPrintJob> job;
    ASSERT_EQ(StartPrintImagesJob(
                  nullptr, &entries, nullptr, nullptr, 0, "ContactSheet", job.GetAddressOf()),
        S_OK);
    PrintPageList* pages = job->GetPages();
    ASSERT_EQ(pages->GetCount(), 2);
    // 150 matches the resolution the printer was set to, so the PDF is turned into pixels at the
    // scale it was printed for.
    const auto shares = glimmora::test::PdfPageDifferences(out, *pages, 150, HomePath("sheet"));
    ASSERT_EQ(shares.size(), 2u);
    for (size_t p = 0; p < shares.size(); ++p) {
        // Each share must lie from 0 up to but not including 0.01, so a negative result fails as
        // well as a page that differs too much.
        EXPECT_GE(shares[p], 0.0) << p;
        EXPECT_LT(shares[p], 0.01) << p;
    }
    // GLIMMORA_KEEP_SHEETS names a folder that keeps the printed pages, to look at.
    if (const char* keep = std::getenv("GLIMMORA_KEEP_SHEETS"))
        for (int p = 1; p <= 2; ++p)
            glimmora::test::RunTool({ "cp", HomePath("sheet-" + std::to_string(p) + ".png"),
                std::string(keep) + "/printed-" + std::to_string(p) + ".png" });
}

TEST(ContactSheetStep, SavingAllSheetsInOneFileNeedsAFormatThatHoldsPages)
{
    // PNG holds one page: each sheet still gets its own numbered file.
    RegisterContactSheetFunction();
    // Fourteen pictures on a 3 x 3 grid give two sheets, 9 + 5.
    const auto pictures = Pictures(14);
    ComPtr<IScenarioFunction> step;
    ASSERT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncContactSheet), S_OK);
    auto* sheet = static_cast<CContactSheetFunction*>(step.Get());
    sheet->Layout().destFolder = HomePath("multi").c_str();
    sheet->Layout().filePrefix = "s";
    sheet->Layout().columns = sheet->Layout().rows = 3;
    sheet->Layout().showFirstPage = sheet->Layout().openImageMap = FALSE;
    InitStepSaveOptions(sheet->GetSaveFormatFunction()->saveOptions, KIT_FMT_PNG, 24);
    sheet->GetSaveFormatFunction()->extension = "png";
    const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    // Asks for all pages in one file; the two names expected below show that PNG output does not
    // follow it.
    bag->PutDword(kBagSaveMultiPage, 1);
    CPtrArray items;
    for (const auto& p : pictures)
        items.Add(new CBatchItem(p.c_str()));
    CStringArray results;
    int outcome = 0;
    // The step runs without a progress callback, a context or a message to fill, and without
    // Prepare before it.
    EXPECT_EQ(
        sheet->ProcessAll(&items, bag.Get(), &results, nullptr, nullptr, nullptr, &outcome), S_OK);
    EXPECT_EQ(FilesIn(HomePath("multi")), (std::set<std::string> { "s1.png", "s2.png" }));
    EXPECT_EQ(results.GetSize(), 2);
    DeleteBatchItems(&items);
}

TEST(ContactSheetStep, AMultiPageFileContinuesOnTheNextSheet)
{
    // A 10-page TIFF of ten colours, then two single pictures, on a 3 x 3 grid.
    const std::string tiff = HomePath("src/ten.tif");
    CreateFolderPath(nullptr, HomePath("src").c_str(), FALSE, FALSE);
    // The first picture starts the file afresh and the other nine are appended, so page i has
    // PhotoColour(i). A failed save ends the test, since the page count below relies on all ten.
    for (int i = 0; i < 10; ++i) {
        const std::uint32_t rgb = PhotoColour(i);
        KitBitmapPtr b = NewBitmap(
            60, 45, 24, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), nullptr);
        ASSERT_EQ(KitSaveFile(tiff.c_str(), b.Get(), KIT_FMT_TIF, 24, 0,
                      i ? KIT_SAVE_APPEND : KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
    }
    std::vector<std::string> pictures { tiff };
    for (const auto& p : Pictures(2))
        pictures.push_back(p);
    RegisterContactSheetFunction();
    ComPtr<IScenarioFunction> step;
    ASSERT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncContactSheet), S_OK);
    auto* sheet = static_cast<CContactSheetFunction*>(step.Get());
    ContactSheetLayout& layout = sheet->Layout();
    layout.destFolder = HomePath("tenpages").c_str();
    layout.filePrefix = "s";
    layout.columns = layout.rows = 3;
    layout.imageMap = TRUE;
    // Here the name has its ending already, and the page number goes before it: m1.htm and m2.htm.
    layout.imageMapName = "m.htm";
    layout.showFirstPage = layout.openImageMap = FALSE;
    layout.thumbParams.borderKind = 0;
    InitStepSaveOptions(sheet->GetSaveFormatFunction()->saveOptions, KIT_FMT_PNG, 24);
    sheet->GetSaveFormatFunction()->extension = "png";
    const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    CPtrArray items;
    for (const auto& p : pictures)
        items.Add(new CBatchItem(p.c_str()));
    // The page count is set on the item by hand. The ten pages take ten cells, the two pictures
    // one each: 12 cells, nine on the first sheet and three on the second.
    static_cast<CBatchItem*>(items[0])->SetPageCount(10);
    CStringArray results;
    int outcome = 0;
    EXPECT_EQ(
        sheet->ProcessAll(&items, bag.Get(), &results, nullptr, nullptr, nullptr, &outcome), S_OK);
    EXPECT_EQ(outcome, 0);
    ASSERT_EQ(results.GetSize(), 2);
    // Counts the links that match exactly; the closing quote in the search keeps a longer path
    // with the same start from being counted.
    auto areas = [](const std::string& map, const std::string& link) {
        size_t n = 0;
        for (size_t at = 0; (at = map.find("href=\"" + link + "\"", at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    const std::string m1 = glimmora::test::ReadFileBytes(HomePath("tenpages/m1.htm"));
    const std::string m2 = glimmora::test::ReadFileBytes(HomePath("tenpages/m2.htm"));
    // The file's first nine pages fill sheet 1. Its tenth page comes first on sheet 2, before the
    // two single pictures.
    EXPECT_EQ(areas(m1, "../src/ten.tif"), 9u);
    EXPECT_EQ(areas(m2, "../src/ten.tif"), 1u);
    EXPECT_EQ(areas(m2, "../src/p10.png") + areas(m2, "../src/p11.png"), 2u);
    // The first cell of sheet 2 shows the file's tenth page.
    KitBitmapPtr page = LoadImageFile(results[1], nullptr);
    ASSERT_NE(page, nullptr);
    // On three columns a 640 pixel wide sheet gives cells of about 213 pixels, so the point is in
    // the first one. Pages are counted from 0, so the tenth has PhotoColour(9).
    const COLORREF c = KitGetPixelColor(page.Get(), 80, 110);
    EXPECT_EQ((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c), PhotoColour(9));
    DeleteBatchItems(&items);
}

TEST(PrintServices, TheStartRegistersTheContactSheetStep)
{
    // The loader is what the main library adds to its start; naming it links it in here.
    void (*volatile loader)() = &LoadPrintSettings;
    ASSERT_NE(loader, nullptr);
    ASSERT_TRUE(LoadAllSettings());
    ComPtr<IScenarioFunction> step;
    // Unlike the tests above, this one does not call RegisterContactSheetFunction itself; the step
    // is asked for after LoadAllSettings has run.
    ASSERT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncContactSheet), S_OK);
    ASSERT_NE(step.Get(), nullptr);
    step.Reset();
    // The mosaic views' Print menu gets its jobs from the same start.
    EXPECT_TRUE(HasMosaicPrintHooks());
}
