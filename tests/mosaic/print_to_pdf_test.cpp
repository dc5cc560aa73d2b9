// tests/mosaic/print_to_pdf_test.cpp
//
// The print commands of a mosaic view through the real print layer and its dialogs, to the
// PDF printer: what the dialogs choose (layout, header text, margins, orientation) is what
// the PDF shows, read back with poppler's tools; the PDF printer asks where its file goes and
// replaces an existing one only when told to; photos go into the PDF at the size the page
// needs; and cancelling in the progress dialog leaves no file at all.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/frame/frame_hooks.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "imageedit/image_print.h"
#include "imagefile/bitmap_helpers.h"
#include "mosaic/mosaic_commands.h"
#include "mosaic/mosaic_print.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_file.h"
#include "platform/spool/spool.h"
#include "platform/win32/comctl/comctl.h"
#include "print/print_preview.h"
#include "print/print_services.h"
#include "print/printer_settings.h"
#include "resources/corvan/print_dialogs.h"
#include "tests/support/pump_until.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

using namespace mosaic_test;
using glimmora::test::HomePath;
using glimmora::test::RunTool;
using glimmora::test::ToolField;

namespace {

HWND Item(HWND dialog, int id)
{
    return ::GetDlgItem(dialog, id);
}

// A button of a dialog run over another window: automation's clicks go only to windows
// whose owner takes input, and a modal dialog's owner is disabled while it runs, so the
// button's own notice is sent (or posted, to act once the caller has returned) instead.
void Press(HWND dialog, int id)
{
    ::SendMessage(
        dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}
void PostPress(HWND dialog, int id)
{
    ::PostMessage(
        dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(dialog, id)));
}
// A radio button or check box as a click sets it.
void Tick(HWND dialog, int id)
{
    ::SendMessage(Item(dialog, id), BM_SETCHECK, BST_CHECKED, 0);
    Press(dialog, id);
}

// The file chooser's answer: the path typed into its name box, then Save.
void AnswerFileChooser(const std::string& path)
{
    automation::PushDialogResponder([path](HWND chooser) {
        automation::SetText(Item(chooser, edt1), path);
        PostPress(chooser, IDOK);
    });
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

long long FileSize(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The files of a folder whose names contain part.
int CountFiles(const std::string& folder, const std::string& part)
{
    int n = 0;
    WIN32_FIND_DATA data {};
    HANDLE find = FindFirstFile((folder + "/*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    do {
        if (std::string(data.cFileName).find(part) != std::string::npos)
            ++n;
    } while (FindNextFile(find, &data));
    FindClose(find);
    return n;
}

// A picture as a camera makes it: smooth light and colour with a little sensor noise, which
// a lossless page image cannot squeeze.
KitBitmapPtr PhotoBitmap(LONG w, LONG h, int seed)
{
    KitBitmapPtr b = NewBitmap(w, h, 24, RGB(0, 0, 0), nullptr);
    // Light that changes across and down, worked out once a column and once a row.
    std::vector<int> across(static_cast<size_t>(w)), down(static_cast<size_t>(h));
    for (LONG x = 0; x < w; ++x)
        across[x] = int(90 * std::sin(6.0 * x / w + seed));
    for (LONG y = 0; y < h; ++y)
        down[y] = int(80 * std::cos(5.0 * y / h + seed * 0.7));
    unsigned noise = 2463534242u + static_cast<unsigned>(seed);
    // Plain pointers and comparisons: megapixels of this run in the unoptimised sanitizer
    // builds, where each operator[] and std::clamp is a call.
    const int* light = across.data();
    for (LONG y = 0; y < h; ++y) {
        BYTE* row = b->Data + y * b->BytesPerLine;
        const int d = down[y];
        for (LONG x = 0; x < w; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int n = static_cast<int>(noise % 13) - 6;
            const int base[3] = { 120 + light[x], 110 + d, 100 + (light[x] + d) / 2 };
            for (int c = 0; c < 3; ++c) {
                const int v = base[c] + n;
                row[x * 3 + c] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
            }
        }
    }
    return b;
}

class MosaicPrintToPdfTest : public MosaicViewTest {
protected:
    void SetUp() override
    {
        MosaicViewTest::SetUp();
        // The loader is what the main library adds to its start; naming it links it in here.
        void (*volatile loader)() = &LoadPrintSettings;
        ASSERT_NE(loader, nullptr);
        ASSERT_TRUE(LoadAllSettings());
        ASSERT_TRUE(HasMosaicPrintHooks());
        PrinterList list;
        list.Enumerate();
        PrinterSettings printer;
        ASSERT_TRUE(printer.SelectPrinter(&list, glimmora::spool::kPdfPrinterName));
        printer.SetResolution(150, 150);
        printer.Save(nullptr);
    }
    void TearDown() override
    {
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        SetMosaicPrintHooks(nullptr);
        SetImagePrintHook(nullptr);
        InstallFrameCommandHooks(nullptr);
        MosaicViewTest::TearDown();
    }

    // A folder mosaic of count pictures of w x h made by make, in a grid.
    void OpenPictures(int count, LONG w, LONG h, KitBitmapPtr (*make)(LONG, LONG, int))
    {
        folder = HomePath("pictures");
        CreateFolderPath(nullptr, folder.c_str(), FALSE, FALSE);
        MakeDocument(count);
        doc->SetPathName(folder.c_str(), FALSE);
        CPtrArray items;
        doc->GetAllItems(items);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            // GetAllItems's reference
            const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i]));
            const KitBitmapPtr b = make(w, h, static_cast<int>(i));
            const CString name = item->m_path;
            KitSaveFile((folder + "/" + name.GetString()).c_str(), b.Get(), KIT_FMT_JFIF, 24, 0, 0,
                nullptr);
        }
        OpenView(700, 500);
    }

    // Runs the command; the dialogs answer as the responders pushed before say.
    void Print(UINT command) { view->SendMessage(WM_COMMAND, command, 0); }

    std::string folder;
};

KitBitmapPtr Flat(LONG w, LONG h, int i)
{
    return NewBitmap(w, h, 24, RGB(40 * i, 200, 90), nullptr);
}

TEST_F(MosaicPrintToPdfTest, ThumbnailsDialogChoicesReachThePdf)
{
    if (!glimmora::test::HaveTool("pdfinfo") || !glimmora::test::HaveTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) is not installed";
    OpenPictures(4, 80, 60, Flat);
    const std::string out = HomePath("garden.pdf");

    std::string title;
    bool setupOffersPrint = false;
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(dialog);
        automation::Select(Item(dialog, IDC_PRN_COLUMNS), 2);
        automation::Select(Item(dialog, IDC_PRN_ROWS), 2);
        automation::SetText(Item(dialog, IDC_PRN_MARGIN_LEFT), "2.00");
        Tick(dialog, IDC_PRN_HEADER);
        Press(dialog, IDC_PRN_EDIT_HEADER);
        Press(dialog, IDC_PRN_SETUP);
        Press(dialog, IDOK);
    });
    automation::PushDialogResponder([](HWND editor) {
        automation::SetText(Item(editor, IDC_HF_CENTER), "Garden trip");
        Press(editor, IDOK);
    });
    automation::PushDialogResponder([&](HWND setup) {
        setupOffersPrint = automation::IsVisible(Item(setup, IDC_PRN_PRINT)); // a job to print
        Tick(setup, IDC_PRN_LANDSCAPE);
        Press(setup, IDOK);
    });
    AnswerFileChooser(out);

    Print(ID_PRINT_THUMBNAILS);

    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_TRUE(setupOffersPrint);
    EXPECT_EQ(title, "Print thumbnails - " + folder + " (4 files)");
    ASSERT_TRUE(IsExistingFile(out.c_str()));
    std::string info;
    ASSERT_EQ(RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(ToolField(info, "Pages"), "1");
    // Landscape Letter: 11 x 8.5 inches.
    EXPECT_NE(ToolField(info, "Page size").find("792 x 612"), std::string::npos) << info;
    // The header text and the columns were stored with the layout's options.
    EXPECT_STREQ(ReadSettingString("PrintMosaic", "HeaderCenter", "").GetString(), "Garden trip");
    EXPECT_EQ(ReadSettingDword("PrintMosaic", "Columns", 0), 2u);
    EXPECT_EQ(ReadSettingDword("PrintMosaic", "Rows", 0), 2u);

    // Read back at 72 dpi: nothing is printed left of the 2-inch margin, and the header
    // text stands in the middle of the top band.
    const std::string png = HomePath("garden");
    ASSERT_EQ(RunTool({ "pdftoppm", "-r", "72", "-png", "-singlefile", out, png }), 0);
    auto page = glimmora::display::LoadPng(png + ".png");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->Width(), 792);
    int leftmost = page->Width();
    int headerInk = 0;
    for (int y = 0; y < page->Height(); ++y)
        for (int x = 0; x < page->Width(); ++x) {
            const std::uint32_t p = page->Row(y)[x] & 0xFFFFFF;
            const bool ink
                = ((p >> 16) & 0xFF) < 200 || ((p >> 8) & 0xFF) < 200 || (p & 0xFF) < 200;
            if (ink)
                leftmost = std::min(leftmost, x);
            if (ink && y < 72 && x > 396 - 60 && x < 396 + 60)
                ++headerInk;
        }
    EXPECT_GE(leftmost, 144 - 2);
    EXPECT_GT(headerInk, 20);
}

// The page windows of a preview dialog, left to right.
std::vector<HWND> PreviewPages(HWND preview)
{
    std::vector<HWND> found;
    ::EnumChildWindows(
        preview,
        [](HWND child, LPARAM data) -> BOOL {
            char name[64] = {};
            ::GetClassName(child, name, sizeof name);
            if (std::string(name) == "CORVA_WCN_PPREVIEWPAGE")
                reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    std::sort(found.begin(), found.end(), [](HWND a, HWND b) {
        RECT ra {}, rb {};
        ::GetWindowRect(a, &ra);
        ::GetWindowRect(b, &rb);
        return ra.left < rb.left;
    });
    return found;
}

// The share of 8 x 8 blocks whose average colour differs by more than 40 in a channel between
// a page window's picture (its one-pixel border left out) and a page read back from the PDF
// at the client's size. Averaging over blocks forgives what two renderers draw differently at
// the pixel (hairlines, glyph edges) but not a picture or a colour that differs.
double DifferingBlocks(
    const glimmora::display::Surface& window, const glimmora::display::Surface& page)
{
    constexpr int kBlock = 8;
    const int w = std::min(window.Width() - 2, page.Width());
    const int h = std::min(window.Height() - 2, page.Height());
    int blocks = 0;
    int differing = 0;
    for (int by = 0; by + kBlock <= h; by += kBlock)
        for (int bx = 0; bx + kBlock <= w; bx += kBlock) {
            int sum[2][3] = {};
            for (int y = by; y < by + kBlock; ++y)
                for (int x = bx; x < bx + kBlock; ++x) {
                    const std::uint32_t p[2] = { window.Row(y + 1)[x + 1], page.Row(y)[x] };
                    for (int k = 0; k < 2; ++k)
                        for (int c = 0; c < 3; ++c)
                            sum[k][c] += static_cast<int>((p[k] >> (8 * c)) & 0xFF);
                }
            bool differs = false;
            for (int c = 0; c < 3; ++c)
                differs |= std::abs(sum[0][c] - sum[1][c]) > 40 * kBlock * kBlock;
            ++blocks;
            differing += differs ? 1 : 0;
        }
    return blocks ? static_cast<double>(differing) / blocks : 1.0;
}

TEST_F(MosaicPrintToPdfTest, ThePreviewShowsThePagesThatPrint)
{
    if (!glimmora::test::HaveTool("pdfinfo") || !glimmora::test::HaveTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftoppm) is not installed";
    OpenPictures(6, 160, 120, Flat);
    const std::string out = HomePath("previewed.pdf");

    // The print dialog's Preview; in the preview, once the pages are laid out, each page
    // window's picture is kept, then its Print prints.
    std::vector<std::string> shots;
    std::string status, back, next;
    automation::PushDialogResponder([](HWND dialog) {
        automation::Select(Item(dialog, IDC_PRN_COLUMNS), 2);
        automation::Select(Item(dialog, IDC_PRN_ROWS), 2);
        Press(dialog, IDC_PRN_PREVIEW);
    });
    automation::PushDialogResponder([&](HWND preview) {
        const bool done = glimmora::test::PumpUntil([&] {
            return automation::WindowText(Item(preview, IDOK)) == "&Print"
                && ::IsWindowEnabled(Item(preview, IDOK));
        });
        EXPECT_TRUE(done);
        status = automation::WindowText(Item(preview, IDC_PPV_STATUS));
        back = automation::WindowText(Item(preview, IDC_PPV_BACK));
        next = automation::WindowText(Item(preview, IDC_PPV_NEXT));
        glimmora::test::DispatchQueued(); // the pages painted
        const std::vector<HWND> pages = PreviewPages(preview);
        for (size_t i = 0; i < pages.size(); ++i) {
            shots.push_back(HomePath("preview" + std::to_string(i) + ".png"));
            EXPECT_TRUE(automation::SaveWindowPng(pages[i], shots.back()));
        }
        PostPress(preview, IDOK);
    });
    AnswerFileChooser(out);

    Print(ID_PRINT_THUMBNAILS);

    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
    EXPECT_EQ(status.rfind("Preview is completed.", 0), 0u) << status;
    EXPECT_EQ(back, "&<< 1/2");
    EXPECT_EQ(next, "2/2 >&>");
    ASSERT_EQ(shots.size(), 2u); // two pages side by side
    std::string info;
    ASSERT_EQ(RunTool({ "pdfinfo", out }, &info), 0) << info;
    ASSERT_EQ(ToolField(info, "Pages"), "2");

    // Each preview page against each printed page read back at the window's size: a page
    // matches the one it previews and not the other.
    double difference[2][2] = {};
    for (int shown = 0; shown < 2; ++shown) {
        auto window = glimmora::display::LoadPng(shots[shown]);
        ASSERT_NE(window, nullptr);
        for (int printed = 0; printed < 2; ++printed) {
            const std::string png = HomePath("printed" + std::to_string(printed));
            const std::string number = std::to_string(printed + 1);
            ASSERT_EQ(RunTool({ "pdftoppm", "-f", number, "-l", number, "-png", "-singlefile",
                          "-scale-to-x", std::to_string(window->Width() - 2), "-scale-to-y",
                          std::to_string(window->Height() - 2), out, png }),
                0);
            auto page = glimmora::display::LoadPng(png + ".png");
            ASSERT_NE(page, nullptr);
            difference[shown][printed] = DifferingBlocks(*window, *page);
        }
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(difference[i][i], 0.04) << "page " << i + 1;
        EXPECT_GT(difference[i][1 - i], 0.08) << "page " << i + 1;
    }
}

TEST_F(MosaicPrintToPdfTest, PhotosGoIntoThePdfAtTheSizeThePageNeeds)
{
    if (!glimmora::test::HaveTool("pdfinfo"))
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    // 12 photos of a megapixel, four a page, at the printer's 300 dpi.
    PrinterList list;
    list.Enumerate();
    PrinterSettings printer;
    ASSERT_TRUE(printer.SelectPrinter(&list, glimmora::spool::kPdfPrinterName));
    printer.SetResolution(300, 300);
    printer.Save(nullptr);
    OpenPictures(12, 1200, 900, PhotoBitmap);
    const std::string out = HomePath("photos.pdf");
    automation::PushDialogResponder([](HWND dialog) {
        automation::Select(Item(dialog, IDC_PRN_ROWS), 1);
        automation::Select(Item(dialog, IDC_PRN_COLUMNS), 1);
        Press(dialog, IDOK);
    });
    AnswerFileChooser(out);

    Print(ID_PRINT_PHOTOS);

    std::string info;
    ASSERT_EQ(RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(ToolField(info, "Pages"), "3");
    // Lossless pages of these photos took about 15 MB a page.
    EXPECT_LT(FileSize(out), 6LL * 1024 * 1024) << FileSize(out);
}

TEST_F(MosaicPrintToPdfTest, ThePdfPrinterAsksWhereAndReplacesOnlyWhenTold)
{
    OpenPictures(2, 80, 60, Flat);
    const std::string out = HomePath("kept.pdf");
    {
        std::ofstream file(out);
        file << "an earlier print";
    }
    // Print, name the existing file, refuse to replace it, cancel the chooser.
    automation::PushDialogResponder([](HWND dialog) { Press(dialog, IDOK); });
    AnswerFileChooser(out);
    std::string question;
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
        question = box.text;
        PostPress(box.owner, IDCANCEL);
        return IDNO;
    });
    Print(ID_PRINT_THUMBNAILS);
    EXPECT_NE(question.find("kept.pdf"), std::string::npos) << question;
    EXPECT_EQ(ReadFile(out), "an earlier print");
    EXPECT_EQ(CountFiles(HomePath(""), ".part"), 0);

    // Again, and this time agree.
    automation::PushDialogResponder([](HWND dialog) { Press(dialog, IDOK); });
    AnswerFileChooser(out);
    automation::PushMessageBoxAnswer(IDYES);
    Print(ID_PRINT_THUMBNAILS);
    EXPECT_EQ(ReadFile(out).substr(0, 5), "%PDF-");
    // Nothing went to the data folder's Output on the way.
    EXPECT_EQ(CountFiles(GetOutputFolder().GetString(), ".pdf"), 0);
}

TEST_F(MosaicPrintToPdfTest, AFolderThatCannotTakeThePdfIsToldAndAnotherChosenWithTheSameChoices)
{
    OpenPictures(5, 80, 60, Flat);
    const std::string locked = HomePath("locked");
    CreateFolderPath(nullptr, locked.c_str(), FALSE, FALSE);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const std::string out = HomePath("photos.pdf");
    // Four photos a page, then the locked folder, told why, then a folder that takes it.
    automation::PushDialogResponder([](HWND dialog) {
        automation::Select(Item(dialog, IDC_PRN_ROWS), 1);
        automation::Select(Item(dialog, IDC_PRN_COLUMNS), 1);
        Press(dialog, IDOK);
    });
    AnswerFileChooser(locked + "/out.pdf");
    AnswerFileChooser(out);
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK);

    Print(ID_PRINT_PHOTOS);

    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(automation::PendingDialogResponders(), 0u) << "the chooser was not asked again";
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(locked), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("read-only"), std::string::npos) << boxes[0].text;
    EXPECT_TRUE(std::filesystem::is_empty(locked));
    ASSERT_EQ(ReadFile(out).substr(0, 5), "%PDF-");
    if (glimmora::test::HaveTool("pdfinfo")) {
        std::string info;
        ASSERT_EQ(RunTool({ "pdfinfo", out }, &info), 0) << info;
        EXPECT_EQ(ToolField(info, "Pages"), "2") << "the print dialog's choices were lost";
    }
}

TEST_F(MosaicPrintToPdfTest, CancelWhilePrintingStopsTheJobAndLeavesNoFile)
{
    OpenPictures(12, 320, 240, PhotoBitmap);
    const std::string out = HomePath("cancelled.pdf");
    automation::PushDialogResponder([](HWND dialog) {
        automation::Select(Item(dialog, IDC_PRN_ROWS), 0);
        automation::Select(Item(dialog, IDC_PRN_COLUMNS), 0);
        Press(dialog, IDOK);
    });
    AnswerFileChooser(out);
    // A person presses Cancel as soon as the progress shows and says No; once printing has
    // begun after that answer, they press it again and say Yes.
    std::atomic<bool> saidNo { false };
    std::thread person([&saidNo] {
        HWND progress = nullptr;
        glimmora::test::WaitUntil([&] {
            progress = automation::FindWindowByTitle("Glimmora printing...");
            return progress != nullptr;
        });
        if (!progress)
            return;
        PostPress(progress, IDCANCEL);
        glimmora::test::WaitUntil([&] {
            return !::IsWindow(progress)
                || (saidNo
                    && automation::WindowText(Item(progress, IDC_PRN_PROGRESS_TEXT))
                            .rfind("Printing page", 0)
                        == 0);
        });
        PostPress(progress, IDCANCEL);
    });
    std::vector<std::string> statuses;
    for (int answer : { IDNO, IDYES })
        automation::PushMessageBoxResponder([&, answer](const automation::MessageBoxRecord& box) {
            statuses.push_back(automation::WindowText(Item(box.owner, IDC_PRN_PROGRESS_TEXT)));
            saidNo = true;
            return answer;
        });

    Print(ID_PRINT_PHOTOS);
    person.join();

    // No went on with the job (the second question comes while pages print); Yes ended it.
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[1].rfind("Printing page", 0), 0u) << statuses[1];
    EXPECT_FALSE(IsExistingFile(out.c_str()));
    EXPECT_EQ(CountFiles(HomePath(""), ".part"), 0);
    automation::ClearMessageBoxResponders();
}

TEST_F(MosaicPrintToPdfTest, PrintSetupOfTheFramesKeepsOnlyWhatOkConfirms)
{
    const auto setup = GetFrameCommandHooks().printSetup;
    ASSERT_NE(setup, nullptr);
    auto orientation = [] {
        PrinterSettings stored;
        stored.Load(nullptr);
        const DEVMODEA* mode = AsDevMode(stored.m_devMode);
        return mode ? mode->dmOrientation : 0;
    };
    ASSERT_EQ(orientation(), DMORIENT_PORTRAIT);

    bool printShown = true;
    automation::PushDialogResponder([&](HWND dialog) {
        printShown = automation::IsVisible(Item(dialog, IDC_PRN_PRINT));
        Tick(dialog, IDC_PRN_LANDSCAPE);
        Press(dialog, IDCANCEL);
    });
    EXPECT_EQ(setup(nullptr), IDCANCEL);
    EXPECT_FALSE(printShown); // without a job to print, no Print button
    EXPECT_EQ(orientation(), DMORIENT_PORTRAIT);

    automation::PushDialogResponder([](HWND dialog) {
        Tick(dialog, IDC_PRN_LANDSCAPE);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(setup(nullptr), IDOK);
    EXPECT_EQ(orientation(), DMORIENT_LANDSCAPE);
}

TEST_F(MosaicPrintToPdfTest, TheImageWindowsPictureReachesThePdfThroughItsDialog)
{
    if (!glimmora::test::HaveTool("pdfinfo"))
        GTEST_SKIP() << "poppler-utils (pdfinfo) is not installed";
    const auto print = GetImagePrintHook();
    ASSERT_NE(print, nullptr);
    OpenPictures(1, 400, 300, Flat);
    CPtrArray items;
    doc->GetAllItems(items);
    ASSERT_EQ(items.GetSize(), 1);
    // GetAllItems's reference
    const auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[0]));
    item->m_path = (folder + "/picture 000.jpg").c_str();
    const std::string out = HomePath("one.pdf");
    std::string title;
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(dialog);
        Press(dialog, IDOK);
    });
    AnswerFileChooser(out);

    ImagePrintRequest request;
    request.item = item.Get();
    request.page = 1;
    EXPECT_GE(print(nullptr, request), 0);

    EXPECT_EQ(title, "Print image - " + folder + "/picture 000.jpg");
    std::string info;
    ASSERT_EQ(RunTool({ "pdfinfo", out }, &info), 0) << info;
    EXPECT_EQ(ToolField(info, "Pages"), "1");
}

} // namespace
