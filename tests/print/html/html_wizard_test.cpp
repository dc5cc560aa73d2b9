// tests/print/html/html_wizard_test.cpp
//
// The HTML gallery as a person makes it: the Batch menu's "HTML Generator" of a folder's
// thumbnail window opens the wizard, its pages take a title, headings and a caption template
// full of markup characters, quotes and non-Latin text, and Finish writes a gallery of a few
// hundred photos whose pages validate with tidy, link only to files that exist and show every
// text escaped. Each settings page and advanced dialog gives back what it was filled with.
// Bad input: an output folder nobody may write to, and a caption template of a megabyte: the
// user is told and no gallery file is written.
#include "batch/batch_commands.h"
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/batch_services.h"
#include "batch/builtin_functions.h"
#include "batch/memory_stream.h"
#include "batch/param_bag.h"
#include "batch/wizard_messages.h"
#include "core/corva_doc.h"
#include "core/file_functions.h"
#include "core/settings.h"
#include "imagefile/image_file_services.h"
#include "mosaic/mosaic_batch.h"
#include "mosaic/mosaic_windows.h"
#include "platform/afx/frame_wnd.h"
#include "platform/imaging/kit_file.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "print/html/html_generator_function.h"
#include "print/html/html_pages.h"
#include "resources/corvan/batch_dialogs.h"
#include "resources/corvan/html_gallery_dialogs.h"
#include "tests/core/master_test_support.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace glimmora::test;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

// Only against a hang: the run of 240 photos took over two minutes on a machine running
// sixteen sanitized test programs at once.
constexpr DWORD kWindowGuardMs = 300000;
// The page count follows from these two lines: 240 / (5 * 6) = 8. The gallery test compares
// against a literal 8, so a change to the photo count or to the rows and columns needs that number
// changed with it.
constexpr int kPhotos = 240;
constexpr int kRows = 5, kColumns = 6; // 30 a page: 8 pages

// UTF-8 written as byte escapes, with angle brackets, an ampersand and quotes in between. The
// gallery test spells out the escaped form of this same text in its title check, so the two have
// to be changed together.
const char kTitle[]
    = "Trip <2024> & \"friends\" \xE2\x80\x94 Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC";
// The <b> pair is here to be escaped. The gallery test demands that no page holds a raw "<b>", so
// header text written out unescaped would show at once.
const char kHeader[] = "Caf\xC3\xA9 & <b>bar</b>";
// <Name> is the placeholder that the photo's file name replaces, and the rest is plain text. For
// "Tom & Jerry.jpg" the page is expected to hold "Tom &amp; Jerry.jpg &amp;", then the Greek
// letter and &quot;q&quot;.
const char kCaption[] = "<Name> & \xCE\x94 \"q\"";
// Names that carry markup, an ampersand, a quote and non-Latin letters into the pages.
const std::vector<std::string> kOddNames = { "Tom & Jerry.jpg", "x<b>y.jpg", "quote\"d.jpg",
    "\xC3\x9Cml\xC3\xA4ut \xE6\x9D\xB1\xE4\xBA\xAC.jpg" };

// Loads the image file settings for a scope and unloads them at its end. The tests declare it
// ahead of MasterOnTestThread, so by C++ destruction order the unloading comes after the
// application object is gone.
struct ImageFiles {
    ImageFiles() { LoadImageFileSettings(); }
    ~ImageFiles() { UnloadImageFileSettings(); }
};

// Walks from the frame down through nested first panes and returns the innermost one, which here
// is the thumbnail list. The result is null when the frame has no such pane.
HWND FirstPane(HWND frame)
{
    HWND pane = automation::FindWindowByControlId(frame, AFX_IDW_PANE_FIRST);
    // The null test inside the condition covers a frame without a pane, and the loop stops at the
    // first pane that contains no further one.
    while (
        HWND inner = pane ? automation::FindWindowByControlId(pane, AFX_IDW_PANE_FIRST) : nullptr)
        pane = inner;
    return pane;
}

// Clicks and then dispatches what the click has queued, so that the next statement of the caller
// sees its effects. ASSERT_TRUE returns from this helper alone: after a failed click the calling
// test or responder carries on, with the failure recorded.
void ClickAndRun(HWND button)
{
    ASSERT_TRUE(automation::Click(button)) << automation::WindowText(button);
    glimmora::test::DispatchQueued();
}

// The page walkers below depend on the null result: they find out which wizard page is showing by
// asking for a control id that belongs to it.
HWND Control(HWND under, int id)
{
    return automation::FindWindowByControlId(under, id);
}

// The handle is good for one step. Every Next may bring another page, so the loops ask again on
// each turn.
HWND CurrentPage(HWND sheet)
{
    return reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

// Small photos, "photo NNN.jpg", and the odd names first.
std::vector<std::string> MakePhotos(const std::string& folder, int count)
{
    // Creates the parent folders too, and accepts a folder that already exists.
    fs::create_directories(folder);
    // The four odd names take the first places and the numbered ones go on from there: a count of
    // 6 gives the odd names, "photo 004.jpg" and "photo 005.jpg". Tests that use "photo 005.jpg"
    // rely on this. A count below four still yields all four odd names.
    std::vector<std::string> names = kOddNames;
    for (int i = static_cast<int>(names.size()); i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo %03d.jpg", i);
        names.push_back(name);
    }
    for (size_t i = 0; i < names.size(); ++i) {
        // One bitmap is created, filled, saved and freed per photo, so the 240 of them are not in
        // memory together.
        KitBitmap bitmap {};
        EXPECT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 64, 48, 24, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        // The colour changes with the index so that neighbours differ, and the remainders keep
        // each part within a byte: red runs from 40 to 239 and blue from 200 down to 51. Photo 239
        // gets red 79 and blue 111.
        KitFillBitmap(&bitmap, RGB(40 + i % 200, 90, 200 - i % 150));
        // EXPECT and not ASSERT: the fatal form does a plain return, which does not compile in a
        // function that returns a value. A photo that fails to save therefore shows up as a
        // failure while the loop goes on.
        EXPECT_EQ(KitSaveFile((folder + "/" + names[i]).c_str(), &bitmap, KIT_FMT_JFIF, 24, 0,
                      KIT_SAVE_OVERWRITE, nullptr),
            KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
    return names;
}

// Asks with a list-view message, so the window handed in has to be the list itself and not the
// frame around it. FirstPane supplies that window.
int Rows(HWND grid)
{
    return static_cast<int>(SendMessage(grid, LVM_GETITEMCOUNT, 0, 0));
}

// Opens the folder and waits twice, first for the new frame and then for its list to hold the
// expected number of rows. Returns null when either wait runs out of time, so callers check the
// result before they use the window.
HWND OpenFolderWindow(MasterOnTestThread& app, const std::string& folder, int rows)
{
    // Taken before the window is started, because the wait below recognises the new frame by the
    // count having grown by exactly one.
    const size_t before = app.Frames().size();
    StartMosaicWindow(folder.c_str(), nullptr);
    if (!app.PumpUntil([&] { return app.Frames().size() == before + 1; }, kWindowGuardMs))
        return nullptr;
    app.Barrier();
    HWND frame = app.Frames().back();
    // The pane is looked up afresh on each poll, so the wait also works while the frame is still
    // building its panes. The row count must match exactly: a folder with other files in it would
    // time out here.
    if (!app.PumpUntil([&] { return Rows(FirstPane(frame)) == rows; }, kWindowGuardMs))
        return nullptr;
    return frame;
}

// With GLIMMORA_KEEP_HTML_PNG naming a folder, a window is saved there as it shows.
void Shot(HWND window, const std::string& name)
{
    const char* keep = std::getenv("GLIMMORA_KEEP_HTML_PNG");
    if (!keep)
        return;
    // Pending messages and painting are finished first, so the picture shows the state after the
    // last action. The name "type" ends up as "html-type.png".
    glimmora::test::DispatchQueued();
    UpdateWindow(window);
    automation::SaveWindowPng(window, std::string(keep) + "/html-" + name + ".png");
}

// What the dialog responders see, handed back to the test body. The responders hold it through a
// shared_ptr, so it lives as long as any of them does. The test waits for done before it looks at
// the other fields; titles, boxes and stayed are filled while the wizard is open, the result texts
// after the run.
struct WizardLook {
    std::vector<std::string> titles;
    std::vector<std::string> boxes;
    std::string resultProcessed, resultErrors, resultMessage;
    bool stayed = false;
    std::atomic<bool> done { false };
};

// Queues answers for the two dialogs that follow Finish. The first is left alone; on the second,
// the result dialog, the three texts are read before OK is pressed, because the controls are
// needed for reading them. It has to be called before Finish is clicked.
void AnswerRunDialogs(const std::shared_ptr<WizardLook>& look)
{
    automation::PushDialogResponder([](HWND) {});
    automation::PushDialogResponder([look](HWND result) {
        look->resultProcessed = automation::WindowText(GetDlgItem(result, IDC_RESULT_PROCESSED));
        look->resultErrors = automation::WindowText(GetDlgItem(result, IDC_RESULT_ERRORS));
        look->resultMessage = automation::WindowText(GetDlgItem(result, IDC_RESULT_MESSAGE));
        ClickAndRun(GetDlgItem(result, IDOK));
        // Set last, since the test body starts comparing the texts as soon as it sees this flag.
        look->done = true;
    });
}

// Tells whether the wizard has come to its last page. Both conditions are tested because a button
// can be hidden or merely disabled while there are still pages to go.
bool Finishable(HWND sheet)
{
    HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
    return automation::IsVisible(finish) && automation::IsEnabled(finish);
}

// tidy's status: 0 clean, 1 warnings, 2 errors; -1 when it could not run.
int Tidy(const std::string& page)
{
    // The quotes keep a path with spaces together as one argument. What tidy prints is thrown
    // away, since its exit status is all that is used.
    const std::string command = "tidy -q -e '" + page + "' >/dev/null 2>&1";
    // std::system returns a wait status that has to be unpacked before it can be compared. A shell
    // that cannot find tidy exits with 127, which would read as a failed page, so the gallery test
    // asks TidyRuns first.
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both conditions are needed: the shell must have ended normally, and the version query must have
// returned 0, which it does not when the program is not installed.
bool TidyRuns()
{
    const int status = std::system("tidy -v >/dev/null 2>&1");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Turns the escaped value of an attribute back into plain text, so that it can be compared with a
// name on disk.
std::string Unescape(std::string text)
{
    // The ampersand comes last on purpose. "&amp;lt;" stands for the text "&lt;"; were &amp;
    // replaced first, the result would be taken for an entity and turned into "<".
    const std::pair<const char*, const char*> entities[]
        = { { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" }, { "&amp;", "&" } };
    for (const auto& [entity, plain] : entities)
        for (size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, strlen(entity), plain);
    return text;
}

// Collects the web pages under a folder, subfolders included. A folder that does not exist gives
// an empty list, where the directory iterator would throw, so the result can be tested with
// empty() even when nothing was written. Sorting gives the pages a fixed order, which the file
// system does not promise.
std::vector<std::string> PagesIn(const std::string& folder)
{
    std::vector<std::string> pages;
    if (!fs::exists(folder))
        return pages;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".htm" || entry.path().extension() == ".html")
            pages.push_back(entry.path().string());
    std::sort(pages.begin(), pages.end());
    return pages;
}

// Gives each test the registered generator, the batch commands and an empty queue of prepared
// answers. Tests queue responders before they open a dialog, and TearDown turns a responder that
// nobody used into a failure.
class HtmlWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answers left in the queue by an earlier test would otherwise be given to the first
        // dialogs of this one.
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        RegisterHtmlGeneratorFunction();
        InstallBatchCommands();
        LoadBatchSettings();
        RegisterMosaicWindowKinds();
    }
    void TearDown() override
    {
        // The call returns how many responders were still waiting. Message box answers are dropped
        // below without such a check, so a test that cares about them has to ask for the pending
        // number itself, as the gallery test does.
        EXPECT_EQ(automation::ClearDialogResponders(), 0u)
            << "a dialog the test expected never came";
        automation::ClearMessageBoxResponders();
        SetMosaicBatchHooks(nullptr);
    }
};

} // namespace

// The whole wizard is operated inside a responder queued before the menu command is chosen. The
// test body then waits for the flag set by the result dialog, and after that judges the run by the
// result texts and by the files on disk.
TEST_F(HtmlWizardTest, TheBatchMenuMakesAGalleryThatValidatesAndLinksOnlyExistingFiles)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos"), output = HomePath("Gallery");
    const std::vector<std::string> names = MakePhotos(folder, kPhotos);
    // The log is switched on so that the check for zero errors can print it when it fails.
    WriteSettingDword("General", "LogToFile", 1);
    WriteSettingString("General", "LogFileName", HomePath("run.log").c_str());
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, kPhotos);
    ASSERT_NE(frame, nullptr);

    auto look = std::make_shared<WizardLook>();
    // The output folder and its two subfolders do not exist yet: each is offered.
    for (int i = 0; i < 3; ++i)
        automation::PushMessageBoxAnswer(IDYES);
    // The output path is captured by value and the look by shared pointer, so the responder does
    // not depend on the locals of the test body for either.
    automation::PushDialogResponder([look, output](HWND sheet) {
        AnswerRunDialogs(look);
        // The limit of twelve turns ends the loop if a page refuses Next; the final clicks and
        // checks then report the failure in place of an endless wait.
        for (int guard = 0; guard < 12 && !Finishable(sheet); ++guard) {
            HWND page = CurrentPage(sheet);
            // Recorded before the page is filled and left, so titles[0] belongs to the opening
            // page and titles[1] to the one after the first Next.
            look->titles.push_back(automation::WindowText(sheet));
            // Each branch recognises its page by a control id found on it. Pages with none of
            // these ids, the opening page among them, fall through to the last branch, where they
            // are only pictured under the number of the turn.
            if (HWND table = Control(page, 1627)) {
                ClickAndRun(table);
                Shot(sheet, "type");
            } else if (HWND box = Control(page, 1632)) {
                automation::SetText(box, output);
                ClickAndRun(Control(page, 2096));
                Shot(sheet, "output");
            } else if (Control(page, 1656)) {
                automation::SetText(Control(page, 1652), kTitle);
                automation::SetText(Control(page, 1653), kHeader);
                automation::SetText(Control(page, 1655), "Footer \xE2\x80\x94 'single'");
                automation::Select(Control(page, 2118), 26); // Multilingual (Unicode UTF-8)
                // Takes the tick off the launch box when it is set, so the test does not open a
                // browser. A click toggles the box, hence the look at its state first.
                if (automation::CheckState(Control(page, 1659)) == BST_CHECKED)
                    ClickAndRun(Control(page, 1659));
                Shot(sheet, "base");
            } else if (Control(page, 1687)) {
                automation::SetText(Control(page, 1687), std::to_string(kRows));
                automation::SetText(Control(page, 1689), std::to_string(kColumns));
                automation::SetText(Control(page, 2594), kCaption);
                Shot(sheet, "table");
            } else {
                Shot(sheet, "page" + std::to_string(guard));
            }
            ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
        }
        // The loop ends before it records the last page, so its title is added here. At least four
        // titles therefore mean that Next was pressed three times or more.
        look->titles.push_back(automation::WindowText(sheet));
        Shot(sheet, "last");
        ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(frame, IDM_BATCH_HTML));
    ASSERT_TRUE(app.PumpUntil([&] { return look->done.load(); }, kWindowGuardMs));
    // All three prepared answers are used up, which shows that a question came for the output
    // folder and for each of its two subfolders.
    EXPECT_EQ(automation::PendingMessageBoxResponders(), 0u);
    EXPECT_EQ(look->resultProcessed, std::to_string(kPhotos)) << "each photo counted once";
    EXPECT_EQ(look->resultErrors, "0") << ReadFileBytes(HomePath("run.log"));
    EXPECT_EQ(look->resultMessage, "Completed successfully.");
    ASSERT_GE(look->titles.size(), 4u);
    EXPECT_NE(look->titles[1].find("Select the type of generator"), std::string::npos)
        << look->titles[1];
    // The gallery's thumbnails are sized on a page of their own on the way.
    EXPECT_TRUE(std::any_of(look->titles.begin(), look->titles.end(),
        [](const std::string& t) { return t.find("Thumbnail parameters") != std::string::npos; }));

    // 240 photos at 5 x 6: eight pages, every photo and its thumbnail copied.
    const std::vector<std::string> pages = PagesIn(output);
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_EQ(FilesIn(output + "/Images").size(), names.size());
    EXPECT_EQ(FilesIn(output + "/Thumbs").size(), names.size());

    // Without tidy the other page checks still run, and the message tells the reader of the test
    // output which part was left out.
    const bool tidy = TidyRuns();
    if (!tidy)
        std::cerr << "tidy cannot be run here: the pages are not validated with it\n";
    // The value ends at the first double quote. If the name quote"d.jpg were written without
    // escaping, the match would stop after "quote", and the check for an existing file would fail.
    const std::regex link("(?:href|src|background)=\"([^\"]*)\"");
    std::string all;
    for (const std::string& page : pages) {
        if (tidy)
            EXPECT_LE(Tidy(page), 1) << page << ": tidy found errors";
        const std::string text = ReadFileBytes(page);
        // The pages are joined for the caption checks after the loop, which need not know on which
        // page a photo has landed.
        all += text;
        // The title and the headings as typed, escaped once.
        EXPECT_NE(text.find("<title>Trip &lt;2024&gt; &amp; &quot;friends&quot; \xE2\x80\x94 "
                            "Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC</title>"),
            std::string::npos)
            << page;
        EXPECT_NE(text.find("Caf\xC3\xA9 &amp; &lt;b&gt;bar&lt;/b&gt;"), std::string::npos);
        // Covers the typed header and the photo "x<b>y.jpg" in one go. It presumes that the
        // gallery's own markup uses no plain <b> tag.
        EXPECT_EQ(text.find("<b>"), std::string::npos) << page;
        EXPECT_NE(text.find("charset=utf-8"), std::string::npos);
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            // Group 1 is the address between the quotes. Entities are undone but percent escapes
            // are not, so apart from its entities a link has to spell the name as it is on disk:
            // "Tom &amp; Jerry.jpg" is looked up as "Tom & Jerry.jpg".
            const std::string url = Unescape((*it)[1]);
            // Links to the web cannot be checked against the disk, so they are passed over.
            if (url.rfind("https://", 0) == 0)
                continue;
            // Links have to be relative, or the gallery would break when moved. They are all
            // resolved against the output folder, which presumes that the pages lie directly in it
            // and not in a subfolder.
            EXPECT_NE(url.front(), '/') << url;
            EXPECT_TRUE(fs::exists(output + "/" + url)) << page << " -> " << url;
        }
    }
    // Each photo's caption: its name and the typed text, escaped.
    EXPECT_NE(all.find("Tom &amp; Jerry.jpg &amp; \xCE\x94 &quot;q&quot;"), std::string::npos);
    // The ampersand after the name comes from the caption template, so these checks find the
    // captions and are not satisfied by a link that merely holds the file name.
    EXPECT_NE(all.find("x&lt;b&gt;y.jpg &amp;"), std::string::npos);
    EXPECT_NE(all.find("quote&quot;d.jpg &amp;"), std::string::npos);
    EXPECT_NE(
        all.find("\xC3\x9Cml\xC3\xA4ut \xE6\x9D\xB1\xE4\xBA\xAC.jpg &amp;"), std::string::npos);
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}

// In two halves: first the wizard is refused at the output page and at the caption and then
// cancelled, and after that the generator is run directly from settings, past the limits that the
// dialogs enforce.
TEST_F(HtmlWizardTest, AFolderNobodyMayWriteAndAMegabyteCaptionAreToldAndWriteNothing)
{
    ImageFiles imageFiles;
    const std::string folder = HomePath("Photos");
    MakePhotos(folder, 6);
    // Root writes anywhere but into /proc.
    std::string locked = HomePath("locked");
    fs::create_directories(locked);
    chmod(locked.c_str(), 0555);
    if (geteuid() == 0)
        locked = "/proc";
    const std::string writable = HomePath("Gallery");
    // Both subfolders exist beforehand so that the second, accepted output folder raises no
    // questions. The test expects exactly three message boxes, and extra ones would upset their
    // order.
    fs::create_directories(writable + "/Images");
    fs::create_directories(writable + "/Thumbs");
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, 6);
    ASSERT_NE(frame, nullptr);

    auto look = std::make_shared<WizardLook>();
    // The three box responders are used in the order in which they are queued: the offer to make
    // the images folder, the report that it could not be made, and the limit on the caption. Each
    // keeps the text for the checks below.
    automation::PushMessageBoxResponder([look](const automation::MessageBoxRecord& box) {
        look->boxes.push_back(box.text);
        return IDYES; // make the images folder: it cannot be made
    });
    automation::PushMessageBoxResponder([look](const automation::MessageBoxRecord& box) {
        look->boxes.push_back(box.text);
        return IDOK;
    });
    automation::PushMessageBoxResponder([look](const automation::MessageBoxRecord& box) {
        look->boxes.push_back(box.text);
        return IDOK;
    });
    automation::PushDialogResponder([look, locked, writable](HWND sheet) {
        for (int guard = 0; guard < 12; ++guard) {
            HWND page = CurrentPage(sheet);
            if (HWND box = Control(page, 1632)) {
                automation::SetText(box, locked);
                // Next is expected to be refused here, after the first two boxes. The focus is
                // read straight afterwards, before the picture and the new text can disturb it.
                ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
                // The page stays, with the focus in the images subfolder's box.
                HWND focus = automation::FocusedWindow();
                HWND images = Control(page, 1633);
                // The focus counts as right on the control itself or on a direct child of it,
                // because a composite control passes the focus to its inner edit box.
                look->stayed
                    = CurrentPage(sheet) == page && (focus == images || GetParent(focus) == images);
                Shot(sheet, "locked-folder");
                // With the usable folder filled in, the turn goes on to the Next at the end of the
                // loop, which now leaves the page.
                automation::SetText(box, writable);
            } else if (Control(page, 1656)) {
                if (automation::CheckState(Control(page, 1659)) == BST_CHECKED)
                    ClickAndRun(Control(page, 1659));
            } else if (HWND caption = Control(page, 2594)) {
                // Pasted past the box's limit (the megabyte comes from a stored scenario
                // below: the edit control lays out every character it is given).
                automation::SetText(caption, std::string(4096, 'x') + "<Name>");
                // The text is 4096 + 6 = 4102 characters long, well over the 1024 that the message
                // names, so this Next has to be refused as well.
                ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
                // Combined with the earlier result, so the flag is true in the end only if both
                // refusals kept their page.
                look->stayed = look->stayed && CurrentPage(sheet) == page;
                Shot(sheet, "megabyte-caption");
                // Leaves the loop without the Next below; the wizard is then cancelled, so no run
                // starts and no result dialog needs an answer.
                break;
            }
            ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
        }
        ClickAndRun(GetDlgItem(sheet, IDCANCEL));
        look->done = true;
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(frame, IDM_BATCH_HTML));
    ASSERT_TRUE(app.PumpUntil([&] { return look->done.load(); }, kWindowGuardMs));
    EXPECT_TRUE(look->stayed);
    // Fatal, because the checks that follow index all three texts.
    ASSERT_EQ(look->boxes.size(), 3u);
    EXPECT_NE(look->boxes[0].find("does not exist"), std::string::npos) << look->boxes[0];
    EXPECT_NE(look->boxes[1].find("Cannot create the folder"), std::string::npos) << look->boxes[1];
    EXPECT_EQ(look->boxes[2], "Enter no more than 1024 characters.");
    EXPECT_FALSE(fs::exists(locked + "/Images"));
    EXPECT_TRUE(PagesIn(writable).empty());
    EXPECT_TRUE(FilesIn(writable + "/Thumbs").empty());
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
    // Gives back the write permission taken at the start. The path is built anew because the
    // variable may by now name /proc.
    chmod(HomePath("locked").c_str(), 0755);

    // From a stored scenario the run refuses, before it makes any folder, thumbnail or page,
    // a template of a megabyte and a short one that expands to more than a page can hold.
    std::string deep = HomePath("deep");
    // Each turn adds 24 characters, so the path ends up at 3000 or slightly more, which still fits
    // the 4096 that Linux allows for a path.
    while (deep.size() < 3000)
        deep += "/folder with a long name";
    fs::create_directories(deep);
    fs::copy_file(folder + "/photo 005.jpg", deep + "/photo.jpg");
    std::string folders;
    // Fills the template with as many 13-character placeholders as fit in 1024: 78 of them, 1014
    // characters. It is thus within the length the dialog accepts, and it is the expansion that
    // grows too large: 78 times a folder path of 3000 characters is 234,000.
    while (folders.size() + 13 <= 1024)
        folders += "<Folder name>";
    // One run that must be refused: the text for the failure trace, the photo to process and the
    // caption template.
    struct Refused {
        const char* what;
        std::string source;
        std::string caption;
    };
    const Refused refused[] = {
        { "a megabyte template", folder + "/photo 005.jpg", std::string(1 << 20, 'x') + "<Name>" },
        { "folder names past 64 KB", deep + "/photo.jpg", folders },
    };
    // The folder is not created here. Its absence after each run is the proof that the refusal
    // came before any output.
    const std::string fresh = HomePath("Fresh");
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        ComPtr<IScenarioFunction> step;
        ASSERT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncHtmlGenerator), S_OK);
        auto* function = static_cast<CHtmlGeneratorFunction*>(step.Get());
        // A reference to the generator's own record, so the assignments below act on the step
        // directly and no dialog gets to check them.
        HtmlGeneratorSettings& s = function->GetGenerator()->Settings;
        s.OutputBase = fresh.c_str();
        s.LaunchBrowser = false;
        s.ThumbnailText = r.caption.c_str();
        struct FolderDoc : CCorvaDoc {
            explicit FolderDoc(const std::string& f)
                : folder(f.c_str())
            {
            }
            void GetSourcePath(CString& out) override { out = folder; }
            CString folder;
        };
        const auto document = ComPtr<FolderDoc>::Adopt(new FolderDoc(folder));
        const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
        // The bag is handed a bare pointer. The document is declared outside the call and lives to
        // the end of this turn of the loop, past EndRun.
        bag->PutPointer(kBagDocument, document.Get());
        CPtrArray items;
        // The array holds plain pointers and does not delete what they point to, so
        // DeleteBatchItems has to be called on it at the end.
        items.Add(new CBatchItem(r.source.c_str()));
        CBatchProcessor processor;
        ProgressContext context;
        context.processor = &processor;
        CString message;
        CStringArray created;
        int outcome = 0;
        // The generator is driven in the sequence of a run: Prepare, ProcessAll, EndRun. EndRun is
        // called after a refusal too, and the checks come after it, so files made at that stage
        // would also be noticed.
        function->Prepare(bag.Get(), nullptr);
        EXPECT_EQ(function->ProcessAll(&items, bag.Get(), &created,
                      CBatchProcessor::ProgressCallbackProc, &context, &message, &outcome),
            E_INVALIDARG);
        function->EndRun(bag.Get());
        EXPECT_EQ(created.GetSize(), 0);
        EXPECT_FALSE(fs::exists(fresh));
        DeleteBatchItems(&items);
    }
}

namespace {

// What a page owns of the settings, as text, to compare two records by.
using View = std::function<std::string(const HtmlGeneratorSettings&)>;

// The commas matter to the comparison: without them the pairs 1, 12 and 11, 2 would read the same.
std::string Format(const HtmlTableFormat& f)
{
    std::ostringstream out;
    out << f.ImageBorder << "," << f.TableBorder << "," << f.CellPadding << "," << f.CellSpacing;
    return out.str();
}

// Covers what the frame dialogs are compared by. The page prefix of a frame is left out here and
// compared in the view of the frames page.
std::string FrameView(const HtmlFrameSettings& f)
{
    std::ostringstream out;
    out << f.NoResize << "|" << f.Scrolling << "|" << f.MarginHeight << "|" << f.MarginWidth << "|"
        << Format(f.TableFormat);
    return out.str();
}

// Settings unlike the defaults in every field a page shows.
HtmlGeneratorSettings Unusual(DWORD kind)
{
    // Starts from the defaults, so a field added to the record later keeps its default until it is
    // given a value here, and a page that loses it would go unnoticed.
    HtmlGeneratorSettings s;
    s.Kind = kind;
    s.OutputToFolder = true;
    // The page test creates this folder with its "pics" and "small" subfolders, so the three names
    // have to agree with it.
    s.OutputBase = HomePath("out").c_str();
    s.OutputImages = "pics";
    s.OutputThumbs = "small";
    s.OverwriteMode = 2;
    s.PagePrefix = "Seite";
    s.PageExtension = "html";
    s.Alignment = 3;
    s.NavigationBar = 2;
    s.Title = "T <&> \"\xE6\x9D\xB1\"";
    s.HeaderText = "H";
    s.CommentText = "C";
    s.FooterText = "F";
    s.Charset = "utf-8";
    s.LaunchBrowser = false;
    s.HomeEndLinks = false;
    s.PageNumbering = false;
    s.HomeImage = "/h.gif";
    s.PrevImage = "/p.gif";
    s.NextImage = "/n.gif";
    s.EndImage = "/e.gif";
    s.BkImage = "/bk.jpg";
    s.HeaderFile = "/head.txt";
    s.FooterFile = "/foot.txt";
    s.BackgroundColor = kHtmlNoColor;
    s.FixedBackground = true;
    s.FontFace = "Verdana";
    s.FontSize = 5;
    s.FontColor = 0x00123456;
    s.Rows = 7;
    s.Columns = 9;
    s.TableFormat = { 3, 4, 5, -1 };
    s.ThumbnailText = "<Name> & co";
    s.ImageText = "<Name> \xCE\x94";
    s.LinkToImages = false;
    s.FrameLayout = 2;
    s.ThumbsPerPage = 1;
    // Both 16-bit halves are filled, 0x0096 = 150 in the low one and 1 in the high one, so a page
    // that gave back just one of them would fail the comparison.
    s.ThumbsFrameSize = 0x00010096;
    s.FrameSpacing = 4;
    s.FrameBorder = false;
    s.ThumbsFrame.PagePrefix = "Th";
    s.ImageFrame.PagePrefix = "Im";
    s.ImagesDirect = false;
    s.ThumbsFrame.NoResize = true;
    s.ThumbsFrame.Scrolling = 2;
    s.ThumbsFrame.MarginHeight = 6;
    s.ThumbsFrame.MarginWidth = 7;
    // The two frames get different numbers, here and below, so that a dialog which writes to the
    // wrong frame is noticed.
    s.ThumbsFrame.TableFormat = { 1, 2, 3, 4 };
    s.ImageFrame.Scrolling = 1;
    s.ImageFrame.MarginWidth = 9;
    s.ImageFrame.TableFormat = { 2, 0, -1, 8 };
    s.SlideDelay = 3;
    s.Loop = true;
    s.ForceWidth = 640;
    s.ForceHeight = 0;
    s.UseDhtml = true;
    s.Transition = 2;
    s.RevealTransition = 7;
    s.TransitionDuration = 9;
    s.PauseButton = true;
    s.PauseImage = "/pause.gif";
    s.ResumeImage = "/resume.gif";
    s.BkMusic = "/tune.mid";
    return s;
}

// One settings page to check: the generator kind and page number that bring it up, and the view
// that picks the fields it has to give back. The view should list just the fields of that page,
// because the others are reset to defaults before the comparison.
struct PageCase {
    const char* what;
    DWORD kind;
    int page; // of the step; -1: a modal dialog opened from page 3 or 2
    View view;
};

} // namespace

// Each case fills a page from unusual settings, resets the record, reads the page back and
// compares. Because of the reset in between, a field the page does not return shows up as a
// default value.
TEST_F(HtmlWizardTest, EachPageGivesBackTheSettingsItWasFilledWith)
{
    // The wizard asks about output folders that do not exist, and no answer is prepared here.
    // Creating them first lets the output page be read with its check switched on.
    fs::create_directories(HomePath("out/pics"));
    fs::create_directories(HomePath("out/small"));
    const PageCase cases[] = {
        { "type", 2, 0, [](const HtmlGeneratorSettings& s) { return std::to_string(s.Kind); } },
        { "output", 1, 1,
            [](const HtmlGeneratorSettings& s) {
                return std::string(s.OutputBase) + "|" + s.OutputImages.GetString() + "|"
                    + s.OutputThumbs.GetString() + "|" + std::to_string(s.OverwriteMode) + "|"
                    + std::to_string(s.OutputToFolder);
            } },
        { "base", 1, 2,
            [](const HtmlGeneratorSettings& s) {
                std::ostringstream out;
                out << s.PagePrefix << "|" << s.PageExtension << "|" << s.Alignment << "|"
                    << s.NavigationBar << "|" << s.Title << "|" << s.HeaderText << "|"
                    << s.CommentText << "|" << s.FooterText << "|" << s.Charset << "|"
                    << s.LaunchBrowser;
                return out.str();
            } },
        { "table", 1, 3,
            [](const HtmlGeneratorSettings& s) {
                std::ostringstream out;
                out << s.Rows << "|" << s.Columns << "|" << Format(s.TableFormat) << "|"
                    << s.ThumbnailText << "|" << s.LinkToImages;
                return out.str();
            } },
        { "frames", 2, 3,
            [](const HtmlGeneratorSettings& s) {
                std::ostringstream out;
                out << s.FrameLayout << "|" << s.ThumbsPerPage << "|" << s.ThumbsFrameSize << "|"
                    << s.FrameSpacing << "|" << s.FrameBorder << "|" << s.ThumbnailText << "|"
                    << s.ThumbsFrame.PagePrefix << "|" << s.ImagesDirect << "|" << s.ImageText
                    << "|" << s.ImageFrame.PagePrefix;
                return out.str();
            } },
        { "slideshow", 3, 3,
            [](const HtmlGeneratorSettings& s) {
                std::ostringstream out;
                out << s.SlideDelay << "|" << s.Loop << "|" << s.ForceWidth << "|" << s.ForceHeight
                    << "|" << s.UseDhtml << "|" << s.Transition << "|" << s.RevealTransition << "|"
                    << s.TransitionDuration << "|" << s.PauseButton << "|" << s.PauseImage << "|"
                    << s.ResumeImage << "|" << s.BkMusic;
                return out.str();
            } },
    };
    // A plain window that serves as parent for the pages, so each can be tested without walking
    // through the wizard.
    HWND host = CreateWindowEx(0, "Static", "host", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IScenarioFunction> step;
        ASSERT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncHtmlGenerator), S_OK);
        auto* function = static_cast<CHtmlGeneratorFunction*>(step.Get());
        HtmlGeneratorSettings& settings = function->GetGenerator()->Settings;
        const HtmlGeneratorSettings unusual = Unusual(c.kind);
        // A view that reads the same for defaults and for the unusual settings could not tell a
        // working page from one that returns nothing, so such a case fails right away.
        ASSERT_NE(c.view(unusual), c.view(HtmlGeneratorSettings())) << "a case that shows nothing";
        settings = unusual;
        HWND dialog = nullptr;
        ASSERT_EQ(function->CreateSettingsDialog(host, &dialog, bag.Get(), c.page), S_OK);
        ASSERT_EQ(function->SetDialogValues(dialog, bag.Get(), c.page), S_OK);
        // Properties of a slideshow asks the wizard for Finish (no thumbnail pages follow);
        // every other page for Next.
        CHtmlPageDlg* shown
            = c.page == 3 ? function->GetPropertiesPage() : function->GetPage(c.page);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(SendMessage(shown->m_hWnd, GetWizardButtonStatusMessage(), 0, 0),
            c.kind == 3 && c.page == 3 ? 6 : 3);
        Shot(dialog, std::string("page-") + c.what);
        // What the controls hold comes back into a fresh record (the kind stays: it picks
        // the Properties page).
        settings = HtmlGeneratorSettings();
        // The type page is the one that sets the kind, so it starts from 1 and has to bring back
        // the 2 it was filled with. For the other pages the kind is restored, as it is not theirs
        // to give back.
        settings.Kind = c.page == 0 ? 1 : c.kind;
        ASSERT_EQ(function->GetDialogValues(dialog, bag.Get(), c.page, TRUE), S_OK);
        EXPECT_EQ(c.view(settings), c.view(unusual));
        ASSERT_EQ(function->DestroySettingsDialog(dialog, c.page), S_OK);
    }
    DestroyWindow(host);
    CWnd::DeleteTempMap(); // the host stood in for a framework window
}

// Two things in turn: the values typed on page 4 reach the thumbnail function, and they survive a
// save and a load into a second step.
TEST_F(HtmlWizardTest, TheThumbnailPageSizesTheGallerysThumbnailsAndIsKeptWithTheScenario)
{
    HWND host = CreateWindowEx(0, "Static", "host", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    ShowWindow(host, SW_SHOW); // the page takes clicks as shown
    const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    ComPtr<IScenarioFunction> step;
    ASSERT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncHtmlGenerator), S_OK);
    auto* function = static_cast<CHtmlGeneratorFunction*>(step.Get());
    CString title;
    ASSERT_EQ(function->GetPageTitle(&title, 4), S_OK);
    EXPECT_EQ(title, CString("Thumbnail parameters"));
    // Only the kinds with thumbnails show the page.
    for (DWORD kind : { 1u, 2u, 3u }) {
        function->GetGenerator()->Settings.Kind = kind;
        BOOL enabled = FALSE;
        function->IsPageEnabled(&enabled, bag.Get(), 4);
        EXPECT_EQ(enabled != FALSE, kind != 3) << kind;
    }
    // The loop above ends with kind 3, which does not show this page, so a kind with thumbnails is
    // chosen before the page is created.
    function->GetGenerator()->Settings.Kind = 2;

    HWND dialog = nullptr;
    ASSERT_EQ(function->CreateSettingsDialog(host, &dialog, bag.Get(), 4), S_OK);
    ASSERT_EQ(function->SetDialogValues(dialog, bag.Get(), 4), S_OK);
    automation::SetText(Control(dialog, IDC_RESIZE_WIDTH), "96");
    automation::SetText(Control(dialog, IDC_RESIZE_HEIGHT), "72");
    automation::Click(Control(dialog, IDC_RESIZE_BY_WIDTH));
    automation::Click(Control(dialog, IDC_RESIZE_GROW));
    // The clicks' messages have to be handled before the enabled state of the boxes is looked at.
    glimmora::test::DispatchQueued();
    // Width preferable: the height is not asked for.
    EXPECT_FALSE(::IsWindowEnabled(Control(dialog, IDC_RESIZE_HEIGHT)));
    EXPECT_TRUE(::IsWindowEnabled(Control(dialog, IDC_RESIZE_WIDTH)));
    Shot(dialog, "page-thumbnail");
    ASSERT_EQ(function->GetDialogValues(dialog, bag.Get(), 4, TRUE), S_OK);
    const ResizeParams& taken = function->GetThumbnailFunction()->params;
    EXPECT_EQ(taken.width, 96u);
    // The height is taken although its box is disabled: choosing the width turns the box off but
    // does not discard the number in it.
    EXPECT_EQ(taken.height, 72u);
    EXPECT_EQ(taken.fitSide, 1u);
    EXPECT_EQ(taken.allowGrow, 1u);
    ASSERT_EQ(function->DestroySettingsDialog(dialog, 4), S_OK);

    // The scenario's stored form carries the page's values.
    ComPtr<IStream> stream = NewMemoryStream();
    ASSERT_EQ(step->Save(stream.Get()), S_OK);
    const std::vector<unsigned char> bytes = MemoryStreamBytes(stream.Get());
    ComPtr<IScenarioFunction> loaded;
    ASSERT_EQ(CreateScenarioFunction(loaded.GetAddressOf(), kFuncHtmlGenerator), S_OK);
    // The bytes go into a second stream, which is read from its start, whereas the first one
    // stands at its end after the save. The loaded step is a new object, so values that match can
    // only have come through the stream.
    ComPtr<IStream> back = NewMemoryStream(bytes.data(), bytes.size());
    ASSERT_EQ(loaded->Load(back.Get()), S_OK);
    const ResizeParams& restored
        = static_cast<CHtmlGeneratorFunction*>(loaded.Get())->GetThumbnailFunction()->params;
    EXPECT_EQ(restored.width, 96u);
    EXPECT_EQ(restored.height, 72u);
    EXPECT_EQ(restored.fitSide, 1u);
    EXPECT_EQ(restored.allowGrow, 1u);
    DestroyWindow(host);
    CWnd::DeleteTempMap();
}

// Opens each dialog three times from its button and compares the settings afterwards, which shows
// both that OK takes a change and that merely opening or cancelling a dialog changes nothing.
TEST_F(HtmlWizardTest, TheAdvancedDialogsTakeTheirValuesOnOkOnly)
{
    // One dialog reached by a button on a page. When field is empty, nothing is typed and edit
    // goes unused, and all three rounds then expect the view to stay as it was.
    struct ModalCase {
        const char* what;
        DWORD kind;
        int page;
        int button; // on the page
        int edit; // a number box of the dialog
        std::function<long(const HtmlGeneratorSettings&)> field; // what that box sets
        std::function<std::string(const HtmlGeneratorSettings&)> view; // the rest it shows
    };
    const ModalCase cases[] = {
        { "advanced", 1, 2, 2119, 1675, nullptr,
            [](const HtmlGeneratorSettings& s) {
                std::ostringstream out;
                out << s.HomeEndLinks << s.PageNumbering << s.HomeImage << s.PrevImage
                    << s.NextImage << s.EndImage << s.BkImage << s.HeaderFile << s.FooterFile
                    << s.BackgroundColor << s.FixedBackground << s.FontFace << s.FontSize
                    << s.FontColor;
                return out.str();
            } },
        { "thumbnails frame", 2, 3, 1717, 1724,
            [](const HtmlGeneratorSettings& s) { return long(s.ThumbsFrame.MarginWidth); },
            [](const HtmlGeneratorSettings& s) {
                return FrameView(s.ThumbsFrame) + "/" + FrameView(s.ImageFrame);
            } },
        { "image frame", 2, 3, 1718, 1730,
            [](const HtmlGeneratorSettings& s) {
                return long(s.ImageFrame.TableFormat.TableBorder);
            },
            [](const HtmlGeneratorSettings& s) {
                return FrameView(s.ThumbsFrame) + "/" + FrameView(s.ImageFrame);
            } },
        { "slideshow advanced", 3, 3, 1754, 1808,
            [](const HtmlGeneratorSettings& s) { return long(s.TableFormat.TableBorder); },
            [](const HtmlGeneratorSettings& s) {
                return Format(s.TableFormat) + "|" + s.ImageText.GetString();
            } },
    };
    HWND host = CreateWindowEx(0, "Static", "host", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    for (const ModalCase& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IScenarioFunction> step;
        ASSERT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncHtmlGenerator), S_OK);
        auto* function = static_cast<CHtmlGeneratorFunction*>(step.Get());
        HtmlGeneratorSettings& settings = function->GetGenerator()->Settings;
        settings = Unusual(c.kind);
        // Taken before the page is created, so a change made by just filling the page or opening
        // the dialog would also be found.
        const std::string before = c.view(settings);
        HWND dialog = nullptr;
        ASSERT_EQ(function->CreateSettingsDialog(host, &dialog, bag.Get(), c.page), S_OK);
        ASSERT_EQ(function->SetDialogValues(dialog, bag.Get(), c.page), S_OK);
        // For page 3 the button sits on the inner Properties page, which depends on the kind, and
        // not directly on the dialog that CreateSettingsDialog returns.
        HWND page = c.page == 3 ? function->GetPropertiesPage()->m_hWnd : dialog;
        // OK with the values as shown changes nothing; Cancel after a change changes nothing;
        // OK after a change takes it.
        for (int round = 0; round < 3; ++round) {
            // The case is captured by reference, which holds because the responder runs during the
            // click below, while the loop variables still exist.
            automation::PushDialogResponder([&, round](HWND modal) {
                if (round == 0)
                    Shot(modal, std::string("dialog-") + c.what);
                // 42 differs from what Unusual puts in these fields, the thumbnail frame's margin
                // width of 7 for one, so a value wrongly taken on Cancel would change the view.
                if (round > 0 && c.field)
                    automation::SetText(Control(modal, c.edit), "42");
                ClickAndRun(GetDlgItem(modal, round == 1 ? IDCANCEL : IDOK));
            });
            ClickAndRun(Control(page, c.button));
            // Zero left shows that the button really opened a dialog; otherwise the unchanged
            // settings of the first two rounds would prove nothing.
            EXPECT_EQ(automation::PendingDialogResponders(), 0u);
            if (round < 2 || !c.field)
                EXPECT_EQ(c.view(settings), before) << "round " << round;
            else
                EXPECT_EQ(c.field(settings), 42);
        }
        function->DestroySettingsDialog(dialog, c.page);
    }
    DestroyWindow(host);
    CWnd::DeleteTempMap(); // the host stood in for a framework window
}

// Each case spoils a single box of the Properties page and expects three things when the page is
// read with its check on: the message, the focus in that box and settings left alone.
TEST_F(HtmlWizardTest, WrongNumbersAndEmptyPrefixesAreToldAtTheirBox)
{
    struct Bad {
        const char* what;
        DWORD kind;
        int box;
        const char* text;
        const char* message;
    };
    const Bad cases[] = {
        { "no rows", 1, 1687, "0", "The value must be greater than zero!" },
        { "no columns", 1, 1689, "", "The value must be greater than zero!" },
        { "no thumbnails per page", 2, 1705, "0", "The value must be greater than zero!" },
        { "no image page prefix", 2, 1708, "", "Please specify the prefix!" },
        { "no delay", 3, 1773, "0", "The value must be greater than zero!" },
    };
    HWND host = CreateWindowEx(0, "Static", "host", WS_OVERLAPPEDWINDOW, 0, 0, 700, 500, nullptr,
        nullptr, nullptr, nullptr);
    const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IScenarioFunction> step;
        ASSERT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncHtmlGenerator), S_OK);
        auto* function = static_cast<CHtmlGeneratorFunction*>(step.Get());
        HtmlGeneratorSettings& settings = function->GetGenerator()->Settings;
        // Apart from the kind the record keeps its defaults, so the box filled below is the one
        // with the wrong value.
        settings.Kind = c.kind;
        HWND dialog = nullptr;
        ASSERT_EQ(function->CreateSettingsDialog(host, &dialog, bag.Get(), 3), S_OK);
        ASSERT_EQ(function->SetDialogValues(dialog, bag.Get(), 3), S_OK);
        HWND inner = function->GetPropertiesPage()->m_hWnd;
        automation::SetText(Control(inner, c.box), c.text);
        std::string shown;
        automation::PushMessageBoxResponder([&shown](const automation::MessageBoxRecord& box) {
            shown = box.text;
            return IDOK;
        });
        // A copy, because settings refers to the live record that the page would write to.
        const HtmlGeneratorSettings before = settings;
        EXPECT_EQ(function->GetDialogValues(dialog, bag.Get(), 3, TRUE), E_FAIL);
        EXPECT_EQ(shown, c.message);
        EXPECT_EQ(automation::FocusedWindow(), Control(inner, c.box));
        // Nothing was taken.
        EXPECT_EQ(settings.Rows, before.Rows);
        EXPECT_EQ(settings.ThumbsPerPage, before.ThumbsPerPage);
        // "Image" is the default prefix, so the case that empties its box must not have got
        // through to the record.
        EXPECT_EQ(std::string(settings.ImageFrame.PagePrefix), "Image");
        EXPECT_EQ(settings.SlideDelay, before.SlideDelay);
        // Back takes the values without the check.
        EXPECT_EQ(function->GetDialogValues(dialog, bag.Get(), 3, FALSE), S_OK);
        function->DestroySettingsDialog(dialog, 3);
    }
    DestroyWindow(host);
    CWnd::DeleteTempMap(); // the host stood in for a framework window
}

namespace {

// Its own process (APART): the desktop's default applications are read once per process, and
// this one is to have none for web pages.
class HtmlGalleryWithoutBrowserTest : public HtmlWizardTest { };

} // namespace

// "Launch browser after" ticked on a desktop that has no application for web pages: the
// gallery is written, each photo counted once, and the result says why nothing opened and
// where the gallery is, in place of a plain success.
TEST_F(HtmlGalleryWithoutBrowserTest, TheResultSaysWhenNoBrowserCouldShowTheGallery)
{
    // Both folders stay empty, so a search for desktop entries or default applications through the
    // variables set below finds none.
    const std::string empty = HomePath("no-applications");
    fs::create_directories(empty + "/config");
    fs::create_directories(empty + "/data");
    // The home and the system-wide variables are all redirected, since each is a place where a
    // default for web pages could be found. This has to come before the application starts, as the
    // lookup is done once per process.
    setenv("XDG_CONFIG_HOME", (empty + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (empty + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (empty + "/data").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (empty + "/config").c_str(), 1);
    // The desktop's name can select a list of defaults of its own, so it is removed as well.
    unsetenv("XDG_CURRENT_DESKTOP");
    ImageFiles imageFiles;
    constexpr int kGalleryPhotos = 12;
    const std::string folder = HomePath("Photos"), output = HomePath("Gallery");
    MakePhotos(folder, kGalleryPhotos);
    MasterOnTestThread app;
    const HWND frame = OpenFolderWindow(app, folder, kGalleryPhotos);
    ASSERT_NE(frame, nullptr);

    auto look = std::make_shared<WizardLook>();
    // Three questions are answered in advance. The gallery folder is new to this test, so it and
    // both subfolders have to be made.
    for (int i = 0; i < 3; ++i)
        automation::PushMessageBoxAnswer(IDYES); // the output folder and its two subfolders
    // Shows that the run really was asked to launch a browser; without the tick the message
    // checked at the end would not be due.
    bool launchTicked = false;
    automation::PushDialogResponder([&, look](HWND sheet) {
        AnswerRunDialogs(look);
        for (int guard = 0; guard < 12 && !Finishable(sheet); ++guard) {
            HWND page = CurrentPage(sheet);
            if (HWND table = Control(page, 1627)) {
                ClickAndRun(table);
            } else if (HWND box = Control(page, 1632)) {
                automation::SetText(box, output);
                ClickAndRun(Control(page, 2096));
            } else if (HWND launch = Control(page, 1659)) {
                // Clicks only an unticked box, since a click on a ticked one would clear it, and
                // then reads the state again to confirm it.
                if (automation::CheckState(launch) != BST_CHECKED)
                    ClickAndRun(launch);
                launchTicked = automation::CheckState(launch) == BST_CHECKED;
            }
            ClickAndRun(GetDlgItem(sheet, ID_WIZNEXT));
        }
        ClickAndRun(GetDlgItem(sheet, ID_WIZFINISH));
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(frame, IDM_BATCH_HTML));
    ASSERT_TRUE(app.PumpUntil([&] { return look->done.load(); }, kWindowGuardMs));
    EXPECT_TRUE(launchTicked);
    EXPECT_FALSE(PagesIn(output).empty()) << "the gallery is written";
    EXPECT_EQ(look->resultProcessed, std::to_string(kGalleryPhotos));
    // The browser that could not be started is not counted as an error: the photos all went
    // through, and the failure is told in the message alone.
    EXPECT_EQ(look->resultErrors, "0");
    EXPECT_NE(look->resultMessage.find("no web browser could be started"), std::string::npos)
        << look->resultMessage;
    // The message has to hold the output folder's path, so the user can find the gallery and open
    // it by hand.
    EXPECT_NE(look->resultMessage.find(output), std::string::npos) << look->resultMessage;
    EXPECT_TRUE(app.CloseAllAndWaitForEnd());
}
