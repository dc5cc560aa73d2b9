// tests/core/context_help_test.cpp
//
// The help of the library's windows and dialogs. Every page the help tables name is installed
// beside the programs with every page and picture it links to; every dialog template, and
// every topic and control context id the sources give a dialog, leads to an installed page or
// text. Through dialogs: F1 opens the dialog's page in the desktop's browser (a script stands
// in for it) or, with no browser there, in the program's own help window; the Help button of
// a sheet opens the page showing; Shift+F1 on a control shows its pop-up text, which the next
// key takes away.
#include "core/dialogs/base_sheet.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/help_dialog.h"
#include "core/dialogs/help_window.h"
#include "core/dialogs/shell_commands_dlg.h"
#include "core/settings.h"
#include "resources/corvan/help_pages.h"
#include "resources/corvan/help_texts.h"
#include "resources/corvan/options_dialogs.h"
#include "resources/corvan/shared_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/build_folders.h"
#include "tests/support/fake_browser.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace automation = glimmora::automation;
namespace fs = std::filesystem;
using namespace glimmora::test;

namespace {

const std::string& HelpFolder()
{
    static const std::string folder = BuiltFile("help");
    return folder;
}

bool IsFile(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- the pages and tables ------------------------------------------------------------------

TEST(HelpPages, EveryPageIsInstalledWithThePagesAndPicturesItLinksTo)
{
    size_t count = 0;
    const char* const* pages = ListHelpPages(&count);
    ASSERT_GT(count, 0u);
    std::set<std::string> named(pages, pages + count);
    EXPECT_TRUE(named.count(kHelpContentsPage));
    // Links within the help: a page or picture beside it, perhaps with a place in the page.
    const std::regex link(R"re((?:href|src)="([^"]*)")re");
    for (const std::string& page : named) {
        SCOPED_TRACE(page);
        const std::string path = HelpFolder() + "/" + page;
        ASSERT_TRUE(IsFile(path));
        const std::string text = ReadText(path);
        EXPECT_NE(text.find("<title>"), std::string::npos);
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            std::string target = (*it)[1].str();
            if (target.find(':') != std::string::npos || target.empty() || target[0] == '#')
                continue;
            target = target.substr(0, target.find('#'));
            EXPECT_TRUE(IsFile(HelpFolder() + "/" + target)) << target;
        }
    }
}

struct TemplateSeen {
    UINT id;
    LPCDLGTEMPLATE dialogTemplate;
    const char* page;
};

TEST(HelpPages, EveryDialogTemplateLeadsToAnInstalledPage)
{
    WriteSettingString("General", "HelpFolder", HelpFolder().c_str());
    std::vector<TemplateSeen> seen;
    ForEachLibraryDialog(
        [](UINT id, LPCDLGTEMPLATE dialogTemplate, const char* page, void* context) {
            static_cast<std::vector<TemplateSeen>*>(context)->push_back(
                { id, dialogTemplate, page });
        },
        &seen);
    ASSERT_FALSE(seen.empty());
    std::map<UINT, int> families; // how many tables hold a template of the id
    for (const TemplateSeen& t : seen)
        ++families[t.id];
    for (const TemplateSeen& t : seen) {
        SCOPED_TRACE(t.id);
        // The template found by its address is the same as by its id.
        EXPECT_EQ(HelpPageForTemplate(t.dialogTemplate), t.page);
        if (!t.page)
            continue; // answered for by the window that opens it
        EXPECT_TRUE(IsFile(HelpFolder() + "/" + t.page)) << t.page;
        // The topic 0x20000 + the template's id opens the template's page, where no other
        // table uses the id.
        if (families[t.id] == 1)
            EXPECT_EQ(
                std::string(FindHelpPage(kDialogHelpBase + t.id)), HelpFolder() + "/" + t.page);
    }
}

TEST(HelpPages, EveryWindowKindHasAPageOfItsOwn)
{
    WriteSettingString("General", "HelpFolder", HelpFolder().c_str());
    const std::string contents = HelpFolder() + "/" + kHelpContentsPage;
    std::set<std::string> kinds;
    for (DWORD kind = 1; kind <= 10; ++kind) {
        const std::string page(FindHelpPage(HelpTopicForWindowKind(kind)));
        EXPECT_NE(page, contents) << kind;
        kinds.insert(page);
    }
    EXPECT_EQ(std::string(FindHelpPage(kHelpContents)), contents);
    // A topic no table knows is answered by the contents, not by nothing.
    EXPECT_EQ(std::string(FindHelpPage(99999)), contents);
}

// ---- what the sources set --------------------------------------------------------------------

struct SourceNumber {
    std::string where; // file:line
    long value;
};

// The numbers an expression names: literals, and constants the same file defines as one.
std::vector<long> NumbersIn(const std::string& expression, const std::string& file)
{
    std::vector<long> out;
    const std::regex token(R"(-?\b\d+\b|\b[A-Za-z_]\w*\b)");
    for (std::sregex_iterator it(expression.begin(), expression.end(), token), end; it != end;
         ++it) {
        const std::string t = it->str();
        if (std::isdigit(static_cast<unsigned char>(t.back()))
            && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-')) {
            out.push_back(std::stol(t));
            continue;
        }
        const std::regex definition("\\b" + t + R"(\s*=\s*(?:static_cast<\w+>\()?(-?\d+))");
        std::smatch m;
        if (std::regex_search(file, m, definition))
            out.push_back(std::stol(m[1].str()));
    }
    return out;
}

// The folders of the product's own sources: every folder of the tree built from a
// CMakeLists.txt, but the platform layers, the resources and what is not the product.
std::vector<fs::path> ProductFolders()
{
    static const std::set<std::string> notProduct
        = { "platform", "resources", "tests", "bench", "fuzz", "cmake", "scripts", "docs" };
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(SourceFolder())) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && !notProduct.count(name) && name.rfind("build", 0) != 0
            && fs::exists(entry.path() / "CMakeLists.txt"))
            out.push_back(entry.path());
    }
    return out;
}

// Each number the sources give in a statement naming name: `m_nIDHelp = ...;`, or the last
// argument of `SetItemHelpId(...)`.
std::vector<SourceNumber> NumbersTheSourcesSet(const char* name, const std::regex& statement)
{
    std::vector<SourceNumber> out;
    const std::vector<fs::path> folders = ProductFolders();
    // The folders of the dialogs themselves are among them.
    for (const char* folder : { "album", "batch", "core", "mosaic", "slideshow" })
        EXPECT_NE(std::find(folders.begin(), folders.end(), fs::path(SourceFolder()) / folder),
            folders.end())
            << folder;
    for (const fs::path& root : folders) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string text = ReadText(entry.path().string());
            if (text.find(name) == std::string::npos)
                continue;
            for (std::sregex_iterator it(text.begin(), text.end(), statement), end; it != end;
                 ++it) {
                const std::string expression = (*it)[1].str();
                // A sum of a number and a value known at run time names no number.
                if (expression.find('+') != std::string::npos)
                    continue;
                const size_t line
                    = 1 + std::count(text.begin(), text.begin() + it->position(), '\n');
                const std::string where = fs::relative(entry.path(), SourceFolder()).string() + ":"
                    + std::to_string(line);
                const bool lessBase = expression.find("kDialogHelpBase") != std::string::npos;
                for (long n : NumbersIn(expression, text))
                    out.push_back({ where, lessBase ? n - static_cast<long>(kDialogHelpBase) : n });
            }
        }
    }
    return out;
}

TEST(HelpPages, EveryTopicADialogOfTheSourcesSetsHasAPage)
{
    const auto topics
        = NumbersTheSourcesSet("m_nIDHelp", std::regex(R"(m_nIDHelp\s*=\s*([^;=][^;]*);)"));
    ASSERT_FALSE(topics.empty());
    for (const SourceNumber& t : topics) {
        // A topic kept less 0x20000 is negative.
        const DWORD topic = static_cast<DWORD>(t.value < 0 ? t.value + kDialogHelpBase : t.value);
        const char* page = topic >= kDialogHelpBase
            ? HelpPageForTemplate(static_cast<UINT>(topic - kDialogHelpBase))
            : HelpPageForTopic(topic);
        EXPECT_NE(page, nullptr) << t.where << ": topic " << topic;
        if (page)
            EXPECT_TRUE(IsFile(HelpFolder() + "/" + page)) << t.where << ": " << page;
    }
}

TEST(HelpPages, EveryContextIdTheSourcesGiveAControlHasItsText)
{
    const auto ids = NumbersTheSourcesSet(
        "SetItemHelpId", std::regex(R"(SetItemHelpId\([^;]*,\s*([^,;]+)\);)"));
    ASSERT_FALSE(ids.empty());
    for (const SourceNumber& id : ids)
        EXPECT_NE(FindHelpText(static_cast<DWORD>(id.value)), nullptr)
            << id.where << ": context id " << id.value;
}

TEST(HelpPages, ADialogsTopicIsItsHelpIdReadTheWayItKeepsIt)
{
    struct Case {
        const char* what;
        UINT templateId;
        UINT helpId;
        DWORD topic;
    } cases[] = {
        { "a topic as it is", 0, 2600, 2600 },
        { "a topic kept less 0x20000", 0, static_cast<UINT>(6400 - 0x20000), 6400 },
        { "only its template's id", 290, 290, kDialogHelpBase + 290 },
        { "none", 0, 0, 0 },
    };
    for (const Case& c : cases) {
        CDialog dialog(c.templateId);
        dialog.m_nIDHelp = c.helpId;
        EXPECT_EQ(DialogHelpTopic(dialog), c.topic) << c.what;
    }
}

// ---- through dialogs -------------------------------------------------------------------------

// A dialog of the library's base over one of the library's templates, with the help id and
// control context ids it is given.
class CTemplateDialog : public CContextHelpDialog {
public:
    CTemplateDialog(
        LPCDLGTEMPLATE dialogTemplate, UINT helpId, std::map<int, DWORD> contextIds = {})
        : m_contextIds(std::move(contextIds))
    {
        InitModalIndirect(dialogTemplate, nullptr);
        m_nIDHelp = helpId;
    }
    BOOL OnInitDialog() override
    {
        CContextHelpDialog::OnInitDialog();
        for (const auto& [control, context] : m_contextIds)
            SetItemHelpId(m_hWnd, control, context);
        return TRUE;
    }

private:
    std::map<int, DWORD> m_contextIds;
};

class CTemplatePage : public CContextHelpPage {
public:
    explicit CTemplatePage(LPCDLGTEMPLATE dialogTemplate)
        : CContextHelpPage(dialogTemplate)
    {
    }
};

class DialogHelpTest : public ::testing::Test {
protected:
    explicit DialogHelpTest(bool browserInstalled = true)
        : browser(browserInstalled)
    {
    }
    void SetUp() override
    {
        WriteSettingString("General", "HelpFolder", HelpFolder().c_str());
        automation::ClearShownMessageBoxes();
    }
    void TearDown() override
    {
        automation::ClearMessageBoxResponders();
        automation::ClearDialogResponders();
        CWnd::DeleteTempMap();
    }
    // Keys go through the dialog's keyboard interface, as its modal loop hands them.
    static bool PumpDialogUntil(HWND dialog, const std::function<bool()>& done)
    {
        return PumpUntil(done, kWaitLimit, [dialog](MSG& m) {
            if (!::IsDialogMessage(dialog, &m))
                TranslateAndDispatch(m);
        });
    }
    // The pointer away from every control, so that F1 asks for the page.
    static void PointerAway(HWND dialog)
    {
        RECT r {};
        ::GetWindowRect(dialog, &r);
        ::SetCursorPos(r.right + 40, r.bottom + 40);
    }
    static HWND Popup() { return ::FindWindow("GlimmoraHelpPopup", nullptr); }
    static std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> out;
        for (const auto& box : automation::ShownMessageBoxes())
            out.push_back(box.text);
        return out;
    }

    FakeBrowser browser;
};

TEST_F(DialogHelpTest, F1OpensTheDialogsPageInTheBrowser)
{
    struct Case {
        const char* what;
        std::function<INT_PTR()> run;
        const char* page;
    } cases[] = {
        { "a dialog of the help base with its topic",
            [] {
                CShellCommandsDlg dialog(nullptr);
                return dialog.DoModal();
            },
            "explorer.htm" },
        { "a dialog with a topic of its own",
            [] {
                CTemplateDialog dialog(FindSharedDialog(IDD_SCAN_FOLDER), 28700);
                return dialog.DoModal();
            },
            "albums.htm" },
        { "a dialog with its topic kept less 0x20000",
            [] {
                CTemplateDialog dialog(
                    FindSharedDialog(IDD_SCAN_FOLDER), static_cast<UINT>(27300 - 0x20000));
                return dialog.DoModal();
            },
            "image.htm" },
        { "a dialog of the platform's base with a topic (the scenario dialogs)",
            [] {
                CDialog dialog;
                dialog.InitModalIndirect(FindSharedDialog(IDD_SCAN_FOLDER), nullptr);
                dialog.m_nIDHelp = 9000;
                return dialog.DoModal();
            },
            "batch.htm" },
        { "a dialog without a topic: its template's family",
            [] {
                CTemplateDialog dialog(FindOptionsDialog(IDD_TEXT_TEMPLATE), 0);
                return dialog.DoModal();
            },
            "options.htm" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        browser.Clear();
        bool opened = false;
        automation::PushDialogResponder([&](HWND dialog) {
            PointerAway(dialog);
            automation::PressKeys(dialog, 0, VK_F1);
            opened = PumpDialogUntil(dialog, [&] { return IsFile(HomePath("browser-opened")); });
            ::EndDialog(dialog, IDCANCEL);
        });
        EXPECT_EQ(c.run(), IDCANCEL);
        EXPECT_TRUE(opened);
        EXPECT_EQ(browser.OpenedPage(), HelpFolder() + "/" + c.page);
    }
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(DialogHelpTest, ShiftF1ShowsAControlsTextAndTheNextKeyTakesItAway)
{
    struct Case {
        const char* what;
        int control;
        std::string text;
    } cases[] = {
        { "a control with a context id", IDC_SCAN_SUBFOLDERS, FindHelpText(4903) },
        { "a box with a label before it", IDC_SCAN_FILTER, "Filter" },
        { "a check box without an id: its dialog's text for it", IDC_SCAN_BOOKMARK,
            FindControlHelpText(FindSharedDialog(IDD_SCAN_FOLDER), IDC_SCAN_BOOKMARK) },
        { "the dialog's Cancel", IDCANCEL,
            "Closes the window and leaves everything as it was before it opened." },
        { "a button that says nothing of itself: its tool tip", IDC_SCAN_BROWSE, "Browse" },
    };
    CTemplateDialog dialog(FindSharedDialog(IDD_SCAN_FOLDER), 4900,
        { { IDC_SCAN_SUBFOLDERS, 4903 }, { IDC_SCAN_FOLDER, 4901 } });
    automation::PushDialogResponder([&](HWND hwnd) {
        PointerAway(hwnd);
        // The browse button ("...") has a tip, as the library's small buttons do.
        HWND tip = ::CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0,
            0, hwnd, nullptr, nullptr, nullptr);
        TTTOOLINFO tool {};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd;
        tool.uId = reinterpret_cast<UINT_PTR>(::GetDlgItem(hwnd, IDC_SCAN_BROWSE));
        tool.lpszText = const_cast<char*>("Browse");
        ::SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            HWND control = ::GetDlgItem(hwnd, c.control);
            ::SetFocus(control);
            automation::PressKeys(hwnd, MOD_SHIFT, VK_F1);
            ASSERT_TRUE(PumpDialogUntil(hwnd, [] { return Popup() != nullptr; }));
            EXPECT_EQ(automation::WindowText(Popup()), c.text);
            EXPECT_TRUE(automation::IsVisible(Popup()));
            // Any key closes it and gives the keyboard back to the control.
            automation::PressKeys(Popup(), 0, VK_ESCAPE);
            ASSERT_TRUE(PumpDialogUntil(hwnd, [] { return Popup() == nullptr; }));
            EXPECT_TRUE(::GetFocus() == control || ::IsChild(control, ::GetFocus()));
        }
        ::EndDialog(hwnd, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // No page was opened meanwhile.
    EXPECT_FALSE(IsFile(HomePath("browser-opened")));
}

TEST_F(DialogHelpTest, TheHelpButtonOfASheetOpensThePageShowing)
{
    CTemplatePage page(FindOptionsDialog(IDD_OPTIONS_GENERAL));
    CBaseSheet sheet(kSheetHelp, 0, nullptr, 0);
    sheet.AddPage(&page);
    bool opened = false;
    automation::PushDialogResponder([&](HWND hwnd) {
        HWND help = ::GetDlgItem(hwnd, IDHELP);
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(automation::Click(help));
        opened = PumpUntil([&] { return IsFile(HomePath("browser-opened")); });
        ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
    });
    sheet.DoModal();
    EXPECT_TRUE(opened);
    EXPECT_EQ(browser.OpenedPage(), HelpFolder() + "/options.htm");
}

class NoBrowserTest : public DialogHelpTest {
protected:
    NoBrowserTest()
        : DialogHelpTest(false)
    {
    }
};

TEST_F(NoBrowserTest, F1ShowsTheDialogsPageInTheProgramsHelpWindow)
{
    std::string title;
    automation::PushDialogResponder([&](HWND dialog) {
        PointerAway(dialog);
        automation::PressKeys(dialog, 0, VK_F1);
        HWND help = nullptr;
        PumpDialogUntil(
            dialog, [&] { return (help = ::FindWindow(kHelpWindowClass, nullptr)) != nullptr; });
        title = help ? automation::WindowText(help) : std::string();
        if (help)
            ::DestroyWindow(help);
        ::EndDialog(dialog, IDCANCEL);
    });
    CShellCommandsDlg dialog(nullptr);
    dialog.DoModal();
    EXPECT_EQ(title, "The Explorer - Glimmora Help");
    EXPECT_TRUE(BoxTexts().empty()) << "the page shows: nothing to apologise for";
}

} // namespace
