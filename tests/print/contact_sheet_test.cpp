// tests/print/contact_sheet_test.cpp
//
// Contact sheets: the layout record (defaults, stored form, units), page counting, the image
// map text, pages drawn from coloured pictures (where every picture lands, frames, captions,
// the preview, a stop), the batch step writing pages and maps into a folder, and the pages
// printed to the PDF printer and read back with pdfinfo and pdftoppm.
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/function_base.h"
#include "batch/memory_stream.h"
#include "batch/param_bag.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/ole/com_ptr.h"
#include "print/contact_sheet_function.h"
#include "print/print_sources.h"
#include "print/printer_settings.h"
#include "tests/print/layout_fixtures.h"
#include "tests/support/picture_compare.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

using glimmora::test::HomePath;
using glimmora::test::PhotoColour;

namespace {

// Pictures of one colour each, as PNG files in a folder of the test's home.
std::vector<std::string> MakePictures(
    const std::string& folder, int count, int w = 60, int h = 40, int firstColour = 0)
{
    CreateFolderPath(nullptr, HomePath(folder).c_str(), FALSE, FALSE);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        // PhotoColour gives 0xRRGGBB while a COLORREF keeps red in its lowest byte, so the
        // channels are taken apart and packed again: 0x123456 becomes 0x563412. Passing the number
        // straight on would swap red and blue.
        const std::uint32_t rgb = PhotoColour(firstColour + i);
        const COLORREF colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
        KitBitmapPtr bitmap = NewBitmap(w, h, 24, colour, nullptr);
        // Counting from 100 keeps each number three digits wide, so sorting the names gives the
        // same order as the index: pic100.png, pic101.png and so on.
        const std::string path = HomePath(folder + "/pic" + std::to_string(100 + i) + ".png");
        // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and
        // can't be used in a function that returns one. A failed save marks the test as failed,
        // but the path is still added to the result.
        EXPECT_EQ(
            KitSaveFile(path.c_str(), bitmap.Get(), KIT_FMT_PNG, 24, 0, 0, nullptr), KIT_SUCCESS);
        paths.push_back(path);
    }
    return paths;
}

// Builds one batch item per path, in the same order, and hands them all to DeleteBatchItems when
// it goes out of scope. Cell lists in the tests hold the bare pointers taken from operator[], so
// an Items object has to outlive every render that uses those cells.
struct Items {
    CPtrArray array;
    explicit Items(const std::vector<std::string>& paths)
    {
        for (const auto& p : paths)
            array.Add(new CBatchItem(p.c_str()));
    }
    ~Items() { DeleteBatchItems(&array); }
    CBatchItem* operator[](int i) const { return static_cast<CBatchItem*>(array.GetAt(i)); }
};

// Reads a pixel as 0xRRGGBB, the form PhotoColour uses. Colours set on a layout are COLORREFs with
// the opposite byte order, so a layout colour of 0x0000FF is read here as 0xFF0000.
// KitGetPixelColor takes the row before the column, hence y before x in the call.
std::uint32_t PixelAt(const KitBitmap& b, LONG x, LONG y)
{
    const COLORREF c = KitGetPixelColor(&b, y, x);
    return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// Samples the one pixel in the middle, where a centred picture shows whatever its size: for { 10,
// 10, 100, 80 } that is (55, 45).
std::uint32_t Centre(const KitBitmap& b, const RECT& r)
{
    return PixelAt(b, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// A small page: 2 x 2 cells of 90 x 70 with margins 10 and spacing 10, white.
void SmallGrid(ContactSheetLayout& layout)
{
    // The sizes add up exactly: 10 + 90 + 10 + 90 + 10 = 210 across and 10 + 70 + 10 + 70 + 10 =
    // 170 down. The spacing isn't set here but comes from the layout's defaults, so a change to
    // those moves every cell position the drawing tests expect.
    layout.pageWidth = 210;
    layout.pageHeight = 170;
    layout.marginLeft = layout.marginTop = layout.marginRight = layout.marginBottom = 10;
    layout.columns = 2;
    layout.rows = 2;
    layout.thumbParams.borderKind = 0;
}

// Collects everything one render gives back and frees the page at the end of the scope. The result
// starts as E_FAIL, so a render that never ran can't pass for a good one, and the page starts
// zeroed because the destructor frees it even when the render was refused.
struct Rendered {
    HRESULT hr = E_FAIL;
    int outcome = 0;
    KitBitmap page {};
    ContactSheetRectList rects;
    CStringArray links;
    ~Rendered() { KitFreeBitmap(&page); }
};

// Draws one page with a fresh set of template values, starting at image index 0. Null cells ask
// for the preview instead of pictures. The layout is not const because the renderer may write
// limited values back into it, which the test with huge lengths checks.
void Render(Rendered& out, ContactSheetLayout& layout, const ContactSheetCellList* cells,
    ProgressCallback callback = nullptr)
{
    TemplateValueList values;
    AddSpecialTemplateFields(values, 0x3FF, TRUE, FALSE);
    // A fixed number for templates that use the page number field; the field list has to be filled
    // first.
    SetTemplateValue(values, kTemplatePageNumber, "3");
    ProgressContext context;
    auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    out.hr = RenderContactSheetPage(&out.page, cells, 0, &layout, nullptr, &values, &out.rects,
        &out.links, callback, &context, 0, &out.outcome, bag.Get());
    bag.Reset();
    // The list holds plain pointers to TemplateValue, so its entries must be freed explicitly. A
    // test that wants to look at the values after drawing can't use this helper and calls the
    // renderer itself.
    FreeTemplateValues(values);
    // GLIMMORA_KEEP_SHEETS names a folder that keeps every drawn page, to look at.
    if (const char* keep = std::getenv("GLIMMORA_KEEP_SHEETS")) {
        // The counter lasts for the whole process, so pages from different tests get different
        // names: page-1.png, page-2.png and on. A new run starts at 1 again and writes to the same
        // names.
        static int n = 0;
        const std::string path = std::string(keep) + "/page-" + std::to_string(++n) + ".png";
        KitSaveFile(path.c_str(), &out.page, KIT_FMT_PNG, 24, 0, 0, nullptr);
    }
}

// A positive answer lets the render carry on to the end of the page.
int GoOn(int, int, ProgressContext*)
{
    return 1;
}
// A negative answer ends the render, which then reports E_FAIL with kOutcomeStopped.
int Stop(int, int, ProgressContext*)
{
    return -1;
}

} // namespace

// --- The layout record ----------------------------------------------------------------------

TEST(ContactSheetLayout, StartsAsAWhite640By480PageOfEightBySixCells)
{
    ContactSheetLayout layout;
    EXPECT_EQ(layout.pageWidth, 640);
    EXPECT_EQ(layout.pageHeight, 480);
    // Capacity is columns times rows: 8 * 6 = 48.
    EXPECT_EQ(layout.Capacity(), 48);
    EXPECT_EQ(layout.backColor, 0xFFFFFFu);
    EXPECT_FALSE(layout.frame || layout.border || layout.showThumbText);
    EXPECT_EQ(layout.thumbTextPos, 1u);
    EXPECT_TRUE(layout.expandPages && layout.showFirstPage && layout.openImageMap);
    EXPECT_FALSE(layout.printSheets);
    // Each text block starts with one pair in each list; the layout's lists are never empty.
    for (const ContactSheetTextBlock* b :
        { &layout.header, &layout.footer, &layout.folderName, &layout.thumbText }) {
        EXPECT_EQ(b->backPairs.size(), 1u);
        EXPECT_EQ(b->textPairs.size(), 1u);
        EXPECT_EQ(b->style.textStyle, 0u);
        EXPECT_EQ(b->style.font.lf.lfQuality, 2);
    }
    // The comparison is on signed numbers. With negative heights, which GDI takes as character
    // heights, the smaller number is the larger type.
    EXPECT_LT(layout.header.style.font.lf.lfHeight, layout.thumbText.style.font.lf.lfHeight);
    EXPECT_FALSE(layout.backPairs.empty());
    EXPECT_FALSE(layout.textPairs.empty());
}

// Writes one layout through the archive, rewinds the stream and reads it into a second layout. The
// values are set apart from the defaults, such as 5 by 7 cells against 8 by 6, so a field that was
// skipped on the way would show up as its default.
TEST(ContactSheetLayout, StoredFormGivesBackEverySetting)
{
    ContactSheetLayout a;
    a.destFolder = "/out/sheets";
    a.existingFiles = 2;
    a.filePrefix = "sheet";
    a.firstPageOnly = TRUE;
    a.imageMap = TRUE;
    a.pageSizeChoice = 3;
    a.imageMapName = "map.html";
    a.columns = 5;
    a.rows = 7;
    a.backKind = 2;
    a.frameImage = "/f.png";
    a.header.style.textColor = 0x123456;
    a.headerTemplate = "Page <Page number>";
    a.thumbParams.width = 77;
    a.thumbTextTemplate = "<Name>";
    a.thumbTextLines = 3;
    a.outerWidth = 9;
    a.printSheets = TRUE;
    // An empty list is stored on purpose: the number of pairs in a block may differ from the usual
    // one when it is written.
    a.header.backPairs.clear();
    ComPtr<IStream> stream = NewMemoryStream();
    ASSERT_TRUE(RunStreamArchive(stream.Get(), TRUE, [&](CArchive& ar) { a.Serialize(ar); }));
    LARGE_INTEGER zero {};
    // Writing leaves the stream's position after the data, so reading without going back to the
    // start would find nothing.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ContactSheetLayout b;
    // The footer now has two pairs before loading. The checks at the end expect one, which shows
    // that loading replaces the list rather than adding to it.
    b.footer.textPairs.push_back(ColorPair {});
    ASSERT_TRUE(RunStreamArchive(stream.Get(), FALSE, [&](CArchive& ar) { b.Serialize(ar); }));
    EXPECT_EQ(CString(b.destFolder), "/out/sheets");
    EXPECT_EQ(b.existingFiles, 2u);
    EXPECT_EQ(b.firstPageOnly, TRUE);
    EXPECT_EQ(b.imageMap, TRUE);
    EXPECT_EQ(b.pageSizeChoice, 3u);
    EXPECT_EQ(CString(b.imageMapName), "map.html");
    EXPECT_EQ(b.columns, 5);
    EXPECT_EQ(b.rows, 7);
    EXPECT_EQ(b.backKind, 2u);
    EXPECT_EQ(CString(b.frameImage), "/f.png");
    EXPECT_EQ(b.header.style.textColor, 0x123456u);
    EXPECT_EQ(CString(b.headerTemplate), "Page <Page number>");
    EXPECT_EQ(b.thumbParams.width, 77u);
    EXPECT_EQ(CString(b.thumbTextTemplate), "<Name>");
    EXPECT_EQ(b.thumbTextLines, 3);
    EXPECT_EQ(b.outerWidth, 9);
    EXPECT_EQ(b.printSheets, TRUE);
    // A block read back holds exactly one default pair in each list.
    EXPECT_EQ(b.footer.textPairs.size(), 1u);
    // The default pair runs from black to white.
    EXPECT_EQ(b.footer.textPairs[0].crFirst, 0x000000u);
    EXPECT_EQ(b.footer.textPairs[0].crSecond, 0xFFFFFFu);
}

// Zero and negative counts are both raised to 1 on the way through the stored form, so code that
// divides by the capacity of a loaded layout has at least one cell to work with.
TEST(ContactSheetLayout, ADamagedGridComesBackWithAtLeastOneCell)
{
    ContactSheetLayout a;
    a.columns = 0;
    a.rows = -4;
    ComPtr<IStream> stream = NewMemoryStream();
    ASSERT_TRUE(RunStreamArchive(stream.Get(), TRUE, [&](CArchive& ar) { a.Serialize(ar); }));
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ContactSheetLayout b;
    ASSERT_TRUE(RunStreamArchive(stream.Get(), FALSE, [&](CArchive& ar) { b.Serialize(ar); }));
    EXPECT_EQ(b.columns, 1);
    EXPECT_EQ(b.rows, 1);
    // The unclamped record still counts pages without dividing by zero.
    Items items(std::vector<std::string>(3, "/x/a.png"));
    // A grid of 0 by -4 is counted as one cell per page, so three single-page items need three
    // pages.
    EXPECT_EQ(CountContactSheetPages(&items.array, &a), 3);
}

TEST(ContactSheetLayout, ATruncatedStoredFormIsAnErrorNotACrash)
{
    ContactSheetLayout a;
    ComPtr<IStream> stream = NewMemoryStream();
    ASSERT_TRUE(RunStreamArchive(stream.Get(), TRUE, [&](CArchive& ar) { a.Serialize(ar); }));
    STATSTG stat {};
    stream->Stat(&stat, 0);
    // The stream's own length sizes the buffer, so the test keeps working when fields are added to
    // the stored form.
    std::vector<BYTE> bytes(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    // Only the first half is handed over, so loading is bound to run out of data. RunStreamArchive
    // has to turn that into a false result; an exception getting out of it would fail the test.
    ComPtr<IStream> shortStream = NewMemoryStream(bytes.data(), bytes.size() / 2);
    ContactSheetLayout b;
    EXPECT_FALSE(
        RunStreamArchive(shortStream.Get(), FALSE, [&](CArchive& ar) { b.Serialize(ar); }));
}

// Assignment carries over plain settings such as the column count but not the pair lists: the
// source has four pairs, the target keeps its own two. Code that wants the pairs as well must copy
// them separately.
TEST(ContactSheetLayout, CopyingLeavesTheTargetsOwnPairsAndPreview)
{
    ContactSheetLayout a, b;
    a.columns = 3;
    a.backPairs.assign(4, ColorPair {});
    b.backPairs.assign(2, ColorPair {});
    b = a;
    EXPECT_EQ(b.columns, 3);
    EXPECT_EQ(b.backPairs.size(), 2u);
    EXPECT_EQ(b.preview, nullptr);
}

TEST(ContactSheetLayout, MeasuresConvertBetweenPixelsInchesAndCentimetres)
{
    // Unit 0 is pixels, 1 inches and 2 centimetres, at 96 pixels to the inch: 640 / 96 = 6.667
    // inches, times 2.54 = 16.933 cm. Rounding only adds a half and leaves the cut to the caller,
    // so one inch gives 96.5. An unknown unit skips the half too, so 5 stays 5.
    struct Case {
        DWORD from, to;
        double value;
        BOOL round;
        double expected;
    } cases[] = {
        { 0, 1, 640, FALSE, 6.6666666 }, { 0, 2, 640, FALSE, 16.9333333 }, { 1, 0, 1, TRUE, 96.5 },
        { 2, 1, 2.54, FALSE, 1.0 }, { 1, 2, 1, FALSE, 2.54 },
        { 7, 0, 5, TRUE, 5 }, // an unknown unit leaves the value as it is
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ConvertMeasure(c.from, c.to, c.value, c.round), c.expected, 1e-6)
            << c.from << "->" << c.to;
    // The cast drops the fraction and completes the rounding: 96.5 becomes 96 pixels.
    EXPECT_EQ(static_cast<int>(ConvertMeasure(1, 0, 1, TRUE)), 96);
    EXPECT_EQ(GetMeasureDecimals(1), 2);
    EXPECT_DOUBLE_EQ(GetMeasureStep(2), 0.1);
    EXPECT_STREQ(GetMeasureSuffix(2), " cm");
    EXPECT_STREQ(GetMeasureSuffix(9), "");
}

// --- Counting and the image map -------------------------------------------------------------

TEST(ContactSheetPages, CountFollowsCapacityGroupingAndPageExpansion)
{
    // With 4 by 2 cells a page holds 8, so ten pictures take two pages. Grouping starts a new page
    // for each folder and ignores letter case: /a has three pictures, /B and /b together five,
    // giving two pages where case-sensitive folders would give three. With the default page
    // expansion, a five-page file and a single picture fill six cells, or two pages of four.
    struct Case {
        std::vector<std::string> paths;
        int columns, rows;
        BOOL group;
        int pagesOfFirst; // page count of the first item
        int expected;
    } cases[] = {
        { std::vector<std::string>(10, "/a/x.png"), 4, 2, FALSE, 1, 2 },
        { std::vector<std::string>(8, "/a/x.png"), 4, 2, TRUE, 1, 1 },
        { { "/a/1", "/a/2", "/a/3", "/B/4", "/B/5", "/b/6", "/b/7", "/b/8" }, 4, 2, TRUE, 1, 2 },
        { std::vector<std::string>(9, "/a/x.png"), 4, 2, TRUE, 1, 2 },
        { { "/a/multi.tif", "/a/2" }, 2, 2, FALSE, 5, 2 }, // 5 + 1 cells
        { {}, 2, 2, FALSE, 1, 0 },
    };
    for (const auto& c : cases) {
        ContactSheetLayout layout;
        layout.columns = c.columns;
        layout.rows = c.rows;
        layout.groupByFolder = c.group;
        Items items(c.paths);
        // The last case has no items, so there is no first one to give a page count.
        if (!c.paths.empty())
            items[0]->SetPageCount(c.pagesOfFirst);
        EXPECT_EQ(CountContactSheetPages(&items.array, &layout), c.expected) << c.paths.size();
    }
    EXPECT_EQ(CountContactSheetPages(nullptr, nullptr), 0);
}

TEST(ContactSheetPages, ImageMapLinksEveryPictureInCellOrder)
{
    // Links and rectangles are matched by position, so both lists must keep the same order.
    // Without a folder argument a link goes into the map as it stands, which is why the space in
    // the second name is not encoded. The map's name is the sheet's file name without its
    // extension.
    CStringArray links;
    links.Add("a.png");
    links.Add("b c.jpg");
    ContactSheetRectList rects { { 1, 2, 3, 4 }, { 10, 20, 30, 40 } };
    CString out;
    ASSERT_TRUE(BuildImageMap("sheet1.jpg", &links, &rects, &out));
    EXPECT_EQ(std::string(out),
        "<img src=\"sheet1.jpg\" border=\"0\" usemap=\"#sheet1\">\r\n"
        "<map name=\"sheet1\">\r\n"
        "<area href=\"a.png\" shape=\"rect\" coords=\"1,2,3,4\" alt=\"a.png\">\r\n"
        "<area href=\"b c.jpg\" shape=\"rect\" coords=\"10,20,30,40\" alt=\"b c.jpg\">\r\n"
        "</map>");
    // A refused call must leave the caller's string alone; the marker text shows whether it was
    // touched.
    CString untouched = "x";
    EXPECT_FALSE(BuildImageMap(nullptr, &links, &rects, &untouched));
    EXPECT_FALSE(BuildImageMap("a", nullptr, &rects, &untouched));
    EXPECT_EQ(CString(untouched), "x");
}

TEST(ContactSheetPages, MapLinksLeadFromTheMapsFolderToEachPicture)
{
    // Links are relative to the folder of the map: from /home/u/contact to /home/u/Photos/Mine the
    // shared part is /home/u, so one step up is enough. A trailing slash on the folder changes
    // nothing. Characters such as # and ? are percent-encoded because a browser would otherwise
    // read them as the start of a fragment or a query, and non-ASCII names are encoded byte by
    // byte.
    struct Case {
        const char* folder;
        const char* picture;
        const char* href;
    };
    const Case cases[] = {
        { "/home/u/contact", "/home/u/contact/p2.jpg", "p2.jpg" },
        { "/home/u/contact", "/home/u/Photos/Mine/p2.jpg", "../Photos/Mine/p2.jpg" },
        { "/home/u/contact/", "/home/u/contact/sub/p2.jpg", "sub/p2.jpg" },
        { "/out", "/data/a b#1?.jpg", "../data/a%20b%231%3F.jpg" },
        { "/out", "/data/50%\"x\".jpg", "../data/50%25%22x%22.jpg" },
        { "/out", "/data/caf\xC3\xA9.jpg", "../data/caf%C3%A9.jpg" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(MakeImageMapLink(c.folder, c.picture)), c.href) << c.picture;
    EXPECT_EQ(std::string(MakeImageMapLink("/out", "")), "");

    // Written into a map, the link is the href and the picture's own name its text.
    CStringArray links;
    // The ampersand and the quotes need different treatment in the two attributes: percent codes
    // in the address, HTML entities in the alternative text. A raw quote would end either
    // attribute early.
    links.Add("/data/a&b \"1\".jpg");
    ContactSheetRectList rects { { 1, 2, 3, 4 } };
    CString out;
    // Passing the map's folder is what turns full paths into relative, encoded links and cuts the
    // alternative text down to the file name.
    ASSERT_TRUE(BuildImageMap("sheet1.jpg", &links, &rects, &out, "/out"));
    EXPECT_NE(std::string(out).find(
                  "<area href=\"../data/a%26b%20%221%22.jpg\" shape=\"rect\" coords=\"1,2,3,4\" "
                  "alt=\"a&amp;b &quot;1&quot;.jpg\">"),
        std::string::npos)
        << (LPCTSTR)out;
}

// --- Drawing --------------------------------------------------------------------------------

TEST(ContactSheetRender, EveryPictureLandsInItsCellInRowOrder)
{
    const auto paths = MakePictures("grid", 3);
    Items items(paths);
    // A cell pairs an item with a zero-based page of its file. The list order is the drawing
    // order, left to right and then down.
    ContactSheetCellList cells;
    for (int i = 0; i < 3; ++i)
        cells.push_back({ items[i], 0 });
    ContactSheetLayout layout;
    SmallGrid(layout);
    Rendered r;
    Render(r, layout, &cells, GoOn);
    ASSERT_EQ(r.hr, S_OK);
    ASSERT_EQ(r.page.Width, 210);
    ASSERT_EQ(r.page.Height, 170);
    ASSERT_EQ(r.rects.size(), 3u);
    ASSERT_EQ(r.links.GetSize(), 3);
    // The cells worked out by hand from the small grid. The third starts the second row at y = 10
    // + 70 + 10 = 90.
    const RECT cellsAt[] = { { 10, 10, 100, 80 }, { 110, 10, 200, 80 }, { 10, 90, 100, 160 } };
    for (int i = 0; i < 3; ++i) {
        // The colour is looked up both through the reported rectangle and at the place worked out
        // by hand. The first check alone would still pass if picture and rectangle were wrong
        // together.
        EXPECT_EQ(Centre(r.page, r.rects[i]), PhotoColour(i)) << i;
        EXPECT_EQ(Centre(r.page, cellsAt[i]), PhotoColour(i)) << i;
        EXPECT_EQ(std::string(r.links[i]), paths[static_cast<size_t>(i)]);
    }
    // The empty fourth cell, the margins and the gaps stay the background.
    EXPECT_EQ(PixelAt(r.page, 155, 125), 0xFFFFFFu);
    // x = 105 lies in the gap between the columns, which runs from 100 to 110, and (3, 3) lies in
    // the top left margin.
    EXPECT_EQ(PixelAt(r.page, 105, 40), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(r.page, 3, 3), 0xFFFFFFu);
}

// A work item's picture being worked on belongs to one page of its file: the sheet borrows it
// for that page's cell and gives it back for that page, never as another page's.
TEST(ContactSheetRender, AWorkingPictureIsGivenBackForItsOwnPage)
{
    const auto paths = MakePictures("working", 1);
    Items items(paths);
    // The file on disk has colour 0 and the working picture colour 5, so the pixel in the cell
    // tells which of the two was drawn.
    const std::uint32_t rgb = PhotoColour(5);
    items[0]->SetBitmap(
        NewBitmap(60, 40, 24, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), nullptr), 1);
    ContactSheetCellList cells { { items[0], 1 } };
    ContactSheetLayout layout;
    SmallGrid(layout);
    Rendered r;
    Render(r, layout, &cells, GoOn);
    ASSERT_EQ(r.hr, S_OK);
    ASSERT_EQ(r.rects.size(), 1u);
    EXPECT_EQ(Centre(r.page, r.rects[0]), rgb) << "the cell shows the working picture";
    // The picture has to be back with the item once the page is drawn, or later work on the item
    // would have lost it.
    EXPECT_NE(items[0]->GetBitmap(1), nullptr);
    EXPECT_EQ(items[0]->GetBitmap(0), nullptr) << "page 0 must not answer with page 1's picture";
}

TEST(ContactSheetRender, FramesHugThePictureWhenCellsAreNotEqualSized)
{
    const auto paths = MakePictures("hug", 1, 30, 20);
    Items items(paths);
    ContactSheetCellList cells { { items[0], 0 } };
    ContactSheetLayout layout;
    SmallGrid(layout);
    layout.frame = TRUE;
    layout.frameColor = 0x0000FF; // red
    layout.frameWidth = 4;
    layout.borderWidth = 0;
    // The same picture is drawn both ways: with equal sizes the frame follows the cell, without
    // them it follows the picture.
    for (BOOL equal : { TRUE, FALSE }) {
        layout.equalSize = equal;
        Rendered r;
        Render(r, layout, &cells);
        ASSERT_EQ(r.hr, S_OK);
        // A picture smaller than its cell is never enlarged; it sits in the middle. When the
        // frame hugs the picture's own place, the picture shrinks to the room inside it.
        ASSERT_EQ(r.rects.size(), 1u);
        // In the second case the 30 pixel width loses the frame on both sides and 4 more: 30 - 8 -
        // 4 = 18.
        EXPECT_EQ(r.rects[0].right - r.rects[0].left, equal ? 30 : 30 - 2 * 4 - 4);
        EXPECT_EQ(Centre(r.page, r.rects[0]), PhotoColour(0));
        // The cell's corner is frame when the frame fills the cell, background otherwise.
        EXPECT_EQ(PixelAt(r.page, 12, 12), equal ? 0xFF0000u : 0xFFFFFFu) << equal;
        // Two pixels left of the picture is frame colour in both cases. With equal sizes the
        // picture is far from the cell's edge, so this also shows that the frame colour fills the
        // cell right up to the picture.
        EXPECT_EQ(PixelAt(r.page, r.rects[0].left - 2, r.rects[0].top), 0xFF0000u) << equal;
    }
}

TEST(ContactSheetRender, BevelsAndBorderAreDrawnAroundTheCell)
{
    // The picture is larger than its cell, so it is scaled down to the room left inside the bevel
    // and border.
    const auto paths = MakePictures("bevel", 1, 200, 200);
    Items items(paths);
    ContactSheetCellList cells { { items[0], 0 } };
    ContactSheetLayout layout;
    SmallGrid(layout);
    layout.border = TRUE;
    layout.outerStyle = 2; // raised: highlight at the top left, shadow at the bottom right
    layout.outerWidth = 2;
    layout.outerHighlight = 0x00FF00;
    layout.outerShadow = 0x0000FF;
    layout.borderWidth = 1;
    layout.borderColor = 0xFF0000;
    Rendered r;
    Render(r, layout, &cells);
    ASSERT_EQ(r.hr, S_OK);
    // From the top of the cell, rows 10 and 11 are the bevel and row 12 is the border, so the
    // picture can't start before row 13. The cell's bottom is 80, exclusive, which makes 79 its
    // last row. The expected values have red and blue swapped against the layout's colours because
    // of the byte order.
    EXPECT_EQ(PixelAt(r.page, 50, 10), 0x00FF00u); // top edge of the cell
    EXPECT_EQ(PixelAt(r.page, 50, 79), 0xFF0000u); // bottom edge
    EXPECT_EQ(PixelAt(r.page, 50, 12), 0x0000FFu); // the plain border inside the bevel
    ASSERT_EQ(r.rects.size(), 1u);
    EXPECT_GE(r.rects[0].top, 13);
    EXPECT_EQ(Centre(r.page, r.rects[0]), PhotoColour(0));
}

TEST(ContactSheetRender, PreviewDrawsGreyBoxesHeadingAndHeader)
{
    ContactSheetLayout layout;
    SmallGrid(layout);
    layout.groupByFolder = TRUE;
    layout.showHeader = TRUE;
    layout.headerTemplate = "Page <Page number>";
    layout.showThumbText = TRUE;
    layout.thumbTextLines = 1;
    layout.thumbTextTemplate = "<Name>";
    Rendered r;
    // With null cells the renderer draws sample boxes, and no picture rectangles are reported.
    Render(r, layout, nullptr);
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_TRUE(r.rects.empty());
    // A grey box in each of the four cells, below the header and heading.
    auto greyIn = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        int grey = 0;
        for (LONG y = y0; y < y1; ++y)
            for (LONG x = x0; x < x1; ++x)
                grey += PixelAt(r.page, x, y) == 0x808080u;
        return grey;
    };
    // The header and the folder heading take the top of the page, so no box may reach above y =
    // 40. The four areas below are split at y = 105 and between the columns, one for each cell.
    EXPECT_EQ(greyIn(0, 0, 210, 40), 0);
    EXPECT_GT(greyIn(10, 40, 100, 105), 50);
    EXPECT_GT(greyIn(110, 40, 200, 105), 50);
    EXPECT_GT(greyIn(10, 105, 100, 170), 50);
    EXPECT_GT(greyIn(110, 105, 200, 170), 50);
    // Counts pixels that are neither background nor box colour, which leaves the text. The count
    // is only a lower limit, as the exact number depends on the font.
    int dark = 0;
    for (LONG y = 10; y < 40; ++y)
        for (LONG x = 10; x < 200; ++x)
            dark += PixelAt(r.page, x, y) != 0xFFFFFFu && PixelAt(r.page, x, y) != 0x808080u;
    EXPECT_GT(dark, 20) << "the header and the heading are drawn above the cells";
}

TEST(ContactSheetRender, AStopEndsThePageButKeepsWhatWasDrawn)
{
    const auto paths = MakePictures("stop", 2);
    Items items(paths);
    ContactSheetCellList cells { { items[0], 0 }, { items[1], 0 } };
    ContactSheetLayout layout;
    SmallGrid(layout);
    Rendered r;
    Render(r, layout, &cells, Stop);
    // The stop comes before the first picture is placed, so no rectangles are reported, yet the
    // page already has its full size and must still be freed.
    EXPECT_EQ(r.hr, E_FAIL);
    EXPECT_EQ(r.outcome, kOutcomeStopped);
    EXPECT_EQ(r.page.Width, 210);
    EXPECT_TRUE(r.rects.empty());
}

TEST(ContactSheetRender, AnUnreadablePictureIsAnErrorAndItsCellStaysEmpty)
{
    const auto paths = MakePictures("bad", 1);
    glimmora::test::WriteFileBytes(HomePath("bad/broken.png"), "not a picture");
    // The broken file comes first, so the test also shows that drawing goes on to the next cell
    // after an error.
    Items items({ HomePath("bad/broken.png"), paths[0] });
    ContactSheetCellList cells { { items[0], 0 }, { items[1], 0 } };
    ContactSheetLayout layout;
    SmallGrid(layout);
    Rendered r;
    Render(r, layout, &cells);
    EXPECT_EQ(r.hr, S_OK);
    // A bad picture does not fail the call: the result stays S_OK and only the outcome tells of
    // the error. Callers have to look at both.
    EXPECT_EQ(r.outcome, kOutcomeError);
    // Skipped cells add no rectangle, so positions in this list are not cell numbers: entry 0 here
    // belongs to the second cell.
    ASSERT_EQ(r.rects.size(), 1u);
    EXPECT_EQ(Centre(r.page, r.rects[0]), PhotoColour(0));
}

TEST(ContactSheetRender, BadPageSizesAndArgumentsAreRefused)
{
    ContactSheetLayout layout;
    for (auto [w, h] :
        { std::pair { 0, 100 }, std::pair { 100, -1 }, std::pair { 1 << 30, 1 << 30 } }) {
        // In the last case each side alone fits an int, but 2^30 * 2^30 = 2^60 pixels does not,
        // and cut to 32 bits the product would be 0. The sides must therefore be checked without a
        // 32-bit multiplication.
        layout.pageWidth = w;
        layout.pageHeight = h;
        Rendered r;
        Render(r, layout, nullptr);
        EXPECT_EQ(r.hr, E_INVALIDARG) << w << "x" << h;
    }
    EXPECT_EQ(RenderContactSheetPage(nullptr, nullptr, 0, &layout, nullptr, nullptr, nullptr,
                  nullptr, nullptr, nullptr, 0, nullptr, nullptr),
        E_INVALIDARG);
    // Margins that leave no room give a page without cells, not a crash.
    ContactSheetLayout tight;
    SmallGrid(tight);
    // The left margin alone is wider than the 210 pixel page, so the width left for cells is
    // negative.
    tight.marginLeft = 300;
    Rendered r;
    Render(r, tight, nullptr);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(PixelAt(r.page, 100, 100), 0xFFFFFFu);
}

TEST(ContactSheetRender, CaptionsCarryTheCellsIndexAndPageAndShowAmpersands)
{
    const auto paths = MakePictures("cap", 2);
    Items items(paths);
    items[1]->SetPageCount(5);
    ContactSheetCellList cells { { items[0], 0 }, { items[1], 3 } };
    ContactSheetLayout layout;
    SmallGrid(layout);
    layout.showThumbText = TRUE;
    layout.thumbTextLines = 1;
    layout.thumbTextTemplate = "<Image index>|<Image page>|<Total image pages> & <Name>";
    // The values are kept in the test instead of going through Render, because they are read after
    // the page is drawn.
    TemplateValueList values;
    AddSpecialTemplateFields(values, 0x3FF, TRUE, FALSE);
    ProgressContext context;
    KitBitmap page {};
    // The start index is 7, as if seven pictures had gone onto earlier pages. The lists of
    // rectangles and links, the callback, the outcome and the bag may all be null.
    ASSERT_EQ(RenderContactSheetPage(&page, &cells, 7, &layout, nullptr, &values, nullptr, nullptr,
                  nullptr, &context, 0, nullptr, nullptr),
        S_OK);
    // After the page the per-cell values are those of the last cell: index 7 + 1 + 1, page 4
    // of its 5.
    auto valueOf = [&](DWORD kind) {
        for (INT_PTR i = 0; i < values.GetSize(); ++i) {
            auto* v = static_cast<TemplateValue*>(values[i]);
            if (v->name == GetSpecialFieldName(kind))
                return std::string(v->value);
        }
        return std::string("?");
    };
    EXPECT_EQ(valueOf(kTemplateImageIndex), "9");
    EXPECT_EQ(valueOf(kTemplateImagePage), "4");
    EXPECT_EQ(valueOf(kTemplateTotalImagePages), "5");
    // The caption is drawn under the picture (default position: bottom), in its text colour.
    int text = 0;
    // Rows 60 to 79 are the lower part of the first cell. Pixels that are neither background nor
    // picture colour there belong to the caption.
    for (LONG y = 60; y < 80; ++y)
        for (LONG x = 10; x < 100; ++x)
            text += PixelAt(page, x, y) != 0xFFFFFFu && PixelAt(page, x, y) != PhotoColour(0);
    EXPECT_GT(text, 20);
    KitFreeBitmap(&page);
    FreeTemplateValues(values);
}

TEST(ContactSheetRender, HugeLengthsOfADamagedLayoutDrawAPageWithoutOverflow)
{
    // Each of these lengths fits an int, but ordinary sums with them do not: twice a frame width
    // of 2000000000 is already beyond 2147483647. They have to be limited before any arithmetic is
    // done.
    ContactSheetLayout layout;
    SmallGrid(layout);
    layout.marginLeft = -1852394638;
    layout.marginRight = 1549558791;
    layout.spacingX = 2000000000;
    layout.spacingY = -2000000000;
    layout.frameWidth = 2000000000;
    layout.thumbTextLines = 1 << 30;
    layout.showThumbText = TRUE;
    layout.thumbText.style.shadowX = 0x7FFFFFFF;
    layout.thumbText.style.textStyle = 7;
    // The smallest 32-bit value has no positive counterpart, so simply negating it to get a font
    // size would overflow. It is written as a subtraction because 2147483648 does not fit an int.
    layout.thumbText.style.font.lf.lfHeight = -2147483647 - 1;
    Rendered r;
    Render(r, layout, nullptr);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.page.Width, 210);
    // The limits are written back into the caller's layout: the spacing comes down to 32767 at
    // most and the negative margin up to 0 or more. Callers that need the original numbers must
    // keep a copy.
    EXPECT_LE(layout.spacingX, 32767);
    EXPECT_GE(layout.marginLeft, 0);
}
