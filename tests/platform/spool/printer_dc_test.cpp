// tests/platform/spool/printer_dc_test.cpp
//
// Printing through printer DCs: documents written by the PDF and file printers, checked with
// poppler's pdfinfo and pdftoppm; mapping modes at the printer's resolution; jobs that fail
// (aborted, a full disk, a bad device mode) leave no output file behind.
#include "platform/display/surface.h"
#include "platform/spool/spool.h"
#include "platform/win32/gdi/surface_dc.h"

#include "tests/support/picture_compare.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

using glimmora::test::HomePath;
using glimmora::test::RunTool;

namespace {

// dmFields names the members that carry a value; the rest stay zero. dmSize has to be the
// structure's true size, or creating the DC is refused.
DEVMODEA Mode(short paper, short orientation, short dpi)
{
    DEVMODEA m {};
    m.dmSize = sizeof m;
    m.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
    m.dmPaperSize = paper;
    m.dmOrientation = orientation;
    m.dmPrintQuality = dpi;
    return m;
}

bool PrinterDcExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Files in a folder whose name starts with prefix (left-over temporaries).
int FilesStartingWith(const std::string& folder, const std::string& prefix)
{
    int count = 0;
    // A folder that cannot be opened gives 0, the same as one without matches. The finished file
    // counts too if its name starts with prefix.
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
                ++count;
        closedir(dir);
    }
    return count;
}

// A page with a frame, a filled block and a line of text, different on each page.
void DrawPage(HDC dc, int page)
{
    // Everything is placed relative to the printable area, so the same drawing suits any paper and
    // resolution.
    const int w = GetDeviceCaps(dc, HORZRES);
    const int h = GetDeviceCaps(dc, VERTRES);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // The hollow brush keeps Rectangle() from painting the inside of the frame.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 10, 10, w - 10, h - 10);
    HBRUSH fill = CreateSolidBrush(page == 0 ? RGB(200, 30, 30) : RGB(30, 30, 200));
    // The second page's block starts where the first one's ends. With w = 1000 and h = 800, page 0
    // fills x 250 to 500 and y 200 to 400, page 1 the same columns and y 400 to 600. Callers pass
    // only 0 or 1.
    RECT block { w / 4, h / 4 + page * h / 4, w / 2, h / 2 + page * h / 4 };
    FillRect(dc, &block, fill);
    // FillRect() takes the brush as an argument and never selects it into the DC, so it can be
    // deleted at once.
    DeleteObject(fill);
    LOGFONT lf {};
    // A negative height asks for the character height without internal leading. 18 points at 300
    // dots per inch are 18 x 300 / 72 = 75 pixels, so lfHeight is -75.
    lf.lfHeight = -MulDiv(18, GetDeviceCaps(dc, LOGPIXELSY), 72);
    std::strcpy(lf.lfFaceName, "DejaVu Sans");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    const char* text = page == 0 ? "First page" : "Second page";
    TextOutA(dc, w / 10, h / 10, text, static_cast<int>(std::strlen(text)));
    // The font must be out of the DC before it is deleted; GDI objects are not to be deleted while
    // selected.
    SelectObject(dc, old);
    DeleteObject(font);
}

// The part of a picture that another one of nearly its size also covers.
struct Overlap {
    // Only references are held, so both surfaces must outlive the Overlap.
    const glimmora::display::Surface& picture;
    const glimmora::display::Surface& other;
    // The smaller of both sizes: swapping picture and other gives a view of equal size onto the
    // second picture, which is how the pairs to compare are built.
    int Width() const { return std::min(picture.Width(), other.Width()); }
    int Height() const { return std::min(picture.Height(), other.Height()); }
    std::uint32_t Pixel(int x, int y) const { return picture.Pixel(x, y); }
};

} // namespace

TEST(PrinterDc, PdfPrinterWritesPagesThatPopplerReadsBack)
{
    if (!glimmora::test::HaveTool("pdfinfo") || !glimmora::test::HaveTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) is not installed";
    // The resolution is the same 150 that pdftoppm gets below, so a rendered pixel can be compared
    // directly with a drawn one.
    const DEVMODEA mode = Mode(DMPAPER_A5, DMORIENT_LANDSCAPE, 150);
    HDC dc = CreateDCA(nullptr, glimmora::spool::kPdfPrinterName, nullptr, &mode);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 150);
    // A5 landscape: 210 x 148 mm.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), MulDiv(2100, 150, 254));
    // Sizes are in tenths of a millimetre, 254 to the inch: 2100 x 150 / 254 = 1240.2, rounded to
    // 1240, and 1480 x 150 / 254 gives 874.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), MulDiv(1480, 150, 254));

    const std::string out = HomePath("two pages.pdf");
    DOCINFOA doc { sizeof(DOCINFOA), "Two pages", out.c_str(), nullptr, 0 };
    ASSERT_GT(StartDocA(dc, &doc), 0);
    std::vector<std::shared_ptr<glimmora::display::Surface>> expected;
    for (int page = 0; page < 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        DrawPage(dc, page);
        // The pixels are copied while the page is still open, as the DC goes on to another page
        // and is deleted before the comparison. Copying row by row works even if the two surfaces
        // pad their rows differently; a pixel takes 4 bytes.
        auto drawn = glimmora::gdi::DCSurface(dc);
        auto copy = std::make_shared<glimmora::display::Surface>(drawn->Width(), drawn->Height());
        for (int y = 0; y < drawn->Height(); ++y)
            std::memcpy(copy->Row(y), drawn->Row(y), drawn->Width() * 4);
        expected.push_back(copy);
        ASSERT_GT(EndPage(dc), 0);
        EXPECT_FALSE(PrinterDcExists(out))
            << "nothing is at the destination before the document ends";
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    std::string info;
    ASSERT_EQ(RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(glimmora::test::ToolField(info, "Pages"), "2") << info;
    // 210 x 148 mm in points: 210 / 25.4 x 72 = 595.276 and 148 / 25.4 x 72 = 419.528.
    EXPECT_EQ(glimmora::test::ToolField(info, "Page size"), "595.276 x 419.528 pts") << info;
    EXPECT_EQ(glimmora::test::ToolField(info, "Title"), "Two pages") << info;

    const std::string prefix = HomePath("page");
    ASSERT_EQ(RunTool({ "pdftoppm", "-r", "150", "-png", out, prefix }), 0);
    for (int page = 0; page < 2; ++page) {
        // pdftoppm numbers its files from 1, so page 0 is read from "page-1.png".
        auto rendered
            = glimmora::display::LoadPng(prefix + "-" + std::to_string(page + 1) + ".png");
        ASSERT_NE(rendered, nullptr);
        // The renderer rounds a page of 1240.2 pixels up.
        ASSERT_LE(std::abs(rendered->Width() - expected[page]->Width()), 1);
        ASSERT_LE(std::abs(rendered->Height() - expected[page]->Height()), 1);
        // With a rendering 1241 pixels wide and a drawn page of 1240, both views are 1240 wide and
        // the extra column is left out.
        const Overlap got { *rendered, *expected[page] };
        // Up to 1 % may differ. The check after it, against the other page with index 1 - page,
        // shows that the measure does notice wrong content and that the pages are not swapped.
        EXPECT_LT(glimmora::test::DifferentShare(got, Overlap { *expected[page], *rendered }), 0.01)
            << page;
        // The pages differ where the blocks are: each rendering matches its own page.
        EXPECT_GT(
            glimmora::test::DifferentShare(got, Overlap { *expected[1 - page], *rendered }), 0.02)
            << page;
    }
}

TEST(PrinterDc, TwipsMapToThePrintersResolution)
{
    const DEVMODEA mode = Mode(DMPAPER_LETTER, DMORIENT_PORTRAIT, 300);
    HDC dc = CreateICA(nullptr, glimmora::spool::kPdfPrinterName, nullptr, &mode);
    ASSERT_NE(dc, nullptr);
    // Letter paper is 8.5 x 11 inches: 8.5 x 300 = 2550 and 11 x 300 = 3300.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2550);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 3300);
    SetMapMode(dc, MM_TWIPS);
    // A twip is 1/1440 inch and y grows upwards in MM_TWIPS. So 1440 is one inch to the right, 300
    // pixels, and -2880 is two inches down, which is +600 in device coordinates.
    POINT p { 1440, -2880 };
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 300);
    EXPECT_EQ(p.y, 600);
    DOCINFOA doc { sizeof(DOCINFOA), "x", nullptr, nullptr, 0 };
    EXPECT_EQ(StartDocA(dc, &doc), SP_ERROR) << "an information context cannot print";
    DeleteDC(dc);
}

TEST(PrinterDc, FilePrinterWritesPostScriptOnlyToANamedFile)
{
    HDC dc = CreateDCA(nullptr, glimmora::spool::kFilePrinterName, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA unnamed { sizeof(DOCINFOA), "Doc", nullptr, nullptr, 0 };
    // This printer has no place of its own to write to, so a document without an output name is
    // refused. The DC stays usable: the named document below starts on the same one.
    EXPECT_EQ(StartDocA(dc, &unnamed), SP_ERROR);
    const std::string out = HomePath("doc.ps");
    DOCINFOA doc { sizeof(DOCINFOA), "Doc", out.c_str(), nullptr, 0 };
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // With a start position of 0, rfind() can match only at the very beginning, so 0 means the
    // file starts with the PostScript signature.
    EXPECT_EQ(glimmora::test::ReadFileBytes(out).rfind("%!PS", 0), 0u);
    // An ordinary file: readable by others as the umask allows, not its owner's alone.
    const mode_t mask = umask(022);
    struct stat st { };
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // The mask drops the file-type bits of st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(0644)) << std::oct << st.st_mode;
    // Printed again over a file the person made private, the file stays private.
    ASSERT_EQ(chmod(out.c_str(), 0600), 0);
    dc = CreateDCA(nullptr, glimmora::spool::kFilePrinterName, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(StartDocA(dc, &doc), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, static_cast<mode_t>(0600)) << std::oct << st.st_mode;
    umask(mask);
}

TEST(PrinterDc, AbortedDocumentsLeaveNoFile)
{
    // Static so that the lambda can read it without a capture; only a lambda without captures
    // converts to the plain function pointer SetAbortProc() takes.
    static bool s_goOn = true;
    // Three ways to end a document early: 0 calls AbortDoc() after a complete page, 1 has the
    // abort procedure return FALSE, 2 deletes the DC with a page still open.
    for (int way = 0; way < 3; ++way) {
        HDC dc = CreateDCA(nullptr, glimmora::spool::kPdfPrinterName, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        s_goOn = false;
        if (way == 1)
            SetAbortProc(dc, [](HDC, int) -> BOOL { return s_goOn; });
        const std::string out = HomePath("aborted.pdf");
        DOCINFOA doc { sizeof(DOCINFOA), "Aborted", out.c_str(), nullptr, 0 };
        ASSERT_GT(StartDocA(dc, &doc), 0);
        ASSERT_GT(StartPage(dc), 0);
        DrawPage(dc, 0);
        if (way == 0) {
            EndPage(dc);
            EXPECT_EQ(AbortDoc(dc), 1);
        } else if (way == 1) {
            // The abort procedure's FALSE surfaces here, and the document ends with it, so there
            // is nothing left for EndDoc() to finish.
            EXPECT_EQ(EndPage(dc), SP_APPABORT);
            EXPECT_EQ(EndDoc(dc), SP_ERROR) << "the document is already over";
        }
        // way 2: the DC goes away in the middle of the document.
        DeleteDC(dc);
        EXPECT_FALSE(PrinterDcExists(out)) << way;
        // Also catches a temporary file named after the output with something appended.
        EXPECT_EQ(FilesStartingWith(glimmora::test::TempHome(), "aborted.pdf"), 0) << way;
    }
}

TEST(PrinterDc, AFullDiskEndsTheJobWithoutAHalfWrittenFile)
{
    const std::string out = HomePath("full.pdf");
    // The file-size limit stands for a full disk: writes past it fail as they would there.
    const int status = glimmora::test::RunInChild([&] {
        // Run in a child process because the signal setting and the limit hold for the whole
        // process. By default SIGXFSZ would kill it at the limit; ignored, the write fails with an
        // error the printer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit { 4096, 4096 };
        setrlimit(RLIMIT_FSIZE, &limit);
        HDC dc = CreateDCA(nullptr, glimmora::spool::kPdfPrinterName, nullptr, nullptr);
        DOCINFOA doc { sizeof(DOCINFOA), "Full", out.c_str(), nullptr, 0 };
        // The child's exit code tells the cases apart: 1 if the document did not start, 2 if it
        // ended with another result than SP_OUTOFDISK, 0 if all went as expected.
        if (StartDocA(dc, &doc) <= 0)
            return 1;
        int result = 1;
        // The error may appear at any page or only at the end, depending on when data is written
        // out. The loop stops at the first failure and keeps its code; EndDoc() is called only if
        // every page succeeded.
        for (int page = 0; page < 3 && result > 0; ++page) {
            StartPage(dc);
            DrawPage(dc, page % 2);
            result = EndPage(dc);
        }
        if (result > 0)
            result = EndDoc(dc);
        DeleteDC(dc);
        return result == SP_OUTOFDISK ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    // Checked in the parent, after the child is gone, so nothing it could still have cleaned up
    // later is counted.
    EXPECT_FALSE(PrinterDcExists(out));
    EXPECT_EQ(FilesStartingWith(glimmora::test::TempHome(), "full.pdf"), 0);
}

TEST(PrinterDc, ADeviceModeOfTheWrongSizeIsRefused)
{
    DEVMODEA mode = Mode(DMPAPER_A4, DMORIENT_PORTRAIT, 300);
    // Neither value is the size Mode() stores. The error is cleared in each round so that the
    // second cannot pass on the code of the first.
    for (WORD size : { WORD(12), WORD(200) }) {
        mode.dmSize = size;
        SetLastError(0);
        EXPECT_EQ(CreateDCA(nullptr, glimmora::spool::kPdfPrinterName, nullptr, &mode), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // An unknown printer fails with a different code than a bad mode, so callers can tell the two
    // apart.
    EXPECT_EQ(CreateDCA(nullptr, "No Such Printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

TEST(PrinterDc, UnnamedPdfDocumentsNeverReplaceAnEarlierOne)
{
    const std::string output = HomePath("data/Output");
    // An ASSERT in the lambda leaves only the lambda, not the test; the checks on the files
    // afterwards still run.
    auto print = [](const char* title) {
        HDC dc = CreateDCA(nullptr, glimmora::spool::kPdfPrinterName, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        DOCINFOA doc { sizeof(DOCINFOA), title, nullptr, nullptr, 0 };
        ASSERT_GT(StartDocA(dc, &doc), 0);
        ASSERT_GT(StartPage(dc), 0);
        DrawPage(dc, 0);
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0);
        DeleteDC(dc);
    };
    print("Contact sheet");
    struct stat first { };
    ASSERT_EQ(stat((output + "/Contact sheet.pdf").c_str(), &first), 0);
    print("Contact sheet");
    print("Contact sheet");
    // A title already taken gets a number, starting at 2: the three jobs end as "Contact sheet",
    // "Contact sheet (2)" and "Contact sheet (3)".
    EXPECT_TRUE(PrinterDcExists(output + "/Contact sheet (2).pdf"));
    EXPECT_TRUE(PrinterDcExists(output + "/Contact sheet (3).pdf"));
    struct stat again { };
    ASSERT_EQ(stat((output + "/Contact sheet.pdf").c_str(), &again), 0);
    // The same inode means no new file was moved over the first one, and the same modification
    // time speaks against it having been rewritten in place.
    EXPECT_EQ(again.st_ino, first.st_ino);
    EXPECT_EQ(again.st_mtime, first.st_mtime);
    // Exactly the three documents, so no temporary file with this title stays in the folder
    // either.
    EXPECT_EQ(FilesStartingWith(output, "Contact sheet"), 3);
}

TEST(PrinterDc, APageOfPhotographsGoesInAsJpegAndAPageOfLinesStaysExact)
{
    if (!glimmora::test::HaveTool("pdfimages"))
        GTEST_SKIP() << "poppler-utils (pdfimages) is not installed";
    const DEVMODEA mode = Mode(DMPAPER_A5, DMORIENT_PORTRAIT, 150);
    HDC dc = CreateDCA(nullptr, glimmora::spool::kPdfPrinterName, nullptr, &mode);
    ASSERT_NE(dc, nullptr);
    const std::string out = HomePath("mixed.pdf");
    DOCINFOA doc { sizeof(DOCINFOA), "Mixed", out.c_str(), nullptr, 0 };
    ASSERT_GT(StartDocA(dc, &doc), 0);
    // Page 1: lines, a block and text. Page 2: smooth light with sensor noise, as a photo.
    ASSERT_GT(StartPage(dc), 0);
    DrawPage(dc, 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    auto page = glimmora::gdi::DCSurface(dc);
    unsigned noise = 12345;
    for (int y = 0; y < page->Height(); ++y)
        for (int x = 0; x < page->Width(); ++x) {
            // A generator with a fixed seed, so each run draws the same picture. The remainder is
            // 0 to 12, which makes n run from -6 to 6.
            noise = noise * 1103515245u + 12345u;
            const int n = static_cast<int>((noise >> 16) % 13) - 6;
            auto level = [&](int base) {
                return static_cast<std::uint32_t>(std::clamp(base + n, 0, 255));
            };
            // Written straight into the page's surface. Over the width the first value climbs from
            // 60 to 209, over the height the second from 40 to 219, and the third stays at 120;
            // each shares the pixel's noise n. The results stay between 34 and 225, so the clamp
            // does not flatten the noise.
            page->Row(y)[x] = level(60 + x * 150 / page->Width()) << 16
                | level(40 + y * 180 / page->Height()) << 8 | level(120);
        }
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    std::string list;
    ASSERT_EQ(RunTool({ "pdfimages", "-list", out }, &list), 0) << list;
    std::vector<std::string> encodings;
    std::istringstream lines(list);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string pageNo, num, type, width, height, color, comp, bpc, enc;
        // The table's heading has "type" in the third column and the dashed rule below it has too
        // few fields, so both drop out. Masks are listed under other types and are not counted.
        if (fields >> pageNo >> num >> type >> width >> height >> color >> comp >> bpc >> enc
            && type == "image")
            encodings.push_back(enc);
    }
    // One image for each page, in page order. pdfimages prints "image" for a picture not stored in
    // a format of its own such as JPEG, so the page of lines was not put through lossy JPEG.
    EXPECT_EQ(encodings, (std::vector<std::string> { "image", "jpeg" })) << list;
}
