// tests/print/contact_sheet_pages_test.cpp
//
// The contact sheet's settings pages: what a person sets on them comes back from the stored
// block onto fresh pages; the unit, kind and switch rules; the preview only once the step
// filled the pages; an empty or read-only destination told at Next; the background page's
// gradient and border buttons open the fill dialogs and what is chosen there reaches the
// sheet. Bad input to the run: a read-only destination, a caption that expands to a megabyte.
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/memory_stream.h"
#include "batch/param_bag.h"
#include "core/dialogs/check_tree.h"
#include "core/file_functions.h"
#include "core/settings.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/imaging/kit_file.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "print/contact_sheet_function.h"
#include "print/contact_sheet_pages.h"
#include "resources/corvan/contact_sheet_dialogs.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "tests/support/control_tips.h"
#include "tests/support/temp_home.h"
#include "tests/support/text_fit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using glimmora::test::CutLabels;
using glimmora::test::EditShowsItsText;
using glimmora::test::FilesIn;
using glimmora::test::HomePath;
namespace automation = glimmora::automation;
namespace fs = std::filesystem;

namespace {

// Searches below the given window by control id. An id is unique within one page at most:
// IDC_CS_WIDTH stands on pages 0 and 2, IDC_CS_PREFIX on pages 0 and 3. Callers therefore pass the
// page, not the host.
HWND Control(HWND under, int id)
{
    return automation::FindWindowByControlId(under, id);
}

// BM_SETCHECK changes the mark without notifying the parent, so the BN_CLICKED notice of a real
// click is sent by hand afterwards. Without it the page could not react to the new state. The
// notice goes to the button's direct parent, which need not be the window that was searched.
void Tick(HWND under, int id, bool on)
{
    HWND button = Control(under, id);
    ::SendMessage(button, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessage(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(button));
}

// Selects the entry and then sends CBN_SELCHANGE to the list's own parent. The unit and kind
// checks depend on that notice: they read labels, enabled states and the layout directly after
// this call.
void Choose(HWND under, int id, int index)
{
    HWND combo = Control(under, id);
    automation::Select(combo, index);
    ::SendMessage(::GetParent(combo), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
        reinterpret_cast<LPARAM>(combo));
}

bool Checked(HWND under, int id)
{
    return ::SendMessage(Control(under, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The step with its pages made on a plain window, as the wizard's function page holds them.
class PagesTest : public ::testing::Test {
protected:
    // The step is registered before anything else because NewStep asks CreateScenarioFunction for
    // it by kFuncContactSheet. The host window has to exist before Show makes a page on it.
    void SetUp() override
    {
        RegisterContactSheetFunction();
        m_host = ::CreateWindowEx(0, "Static", "host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
            nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_host, nullptr);
        m_bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    }
    // Steps are locals of the test body, so they are already released here, and the host window
    // goes after them.
    void TearDown() override
    {
        // A responder left over from a test whose dialog never opened would otherwise answer a
        // dialog of the next test.
        automation::ClearMessageBoxResponders();
        m_bag.Reset();
        ::DestroyWindow(m_host);
        CWnd::DeleteTempMap(); // what the idle time of a user-interface thread does
    }

    // Detach gives up the interface pointer's reference without releasing it and Adopt takes it
    // over without adding one, so the step dies with the returned pointer. The downcast holds
    // because the step was asked for as kFuncContactSheet.
    static ComPtr<CContactSheetFunction> NewStep()
    {
        ComPtr<IScenarioFunction> step;
        EXPECT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncContactSheet), S_OK);
        // The made step's reference, kept under its own class.
        return ComPtr<CContactSheetFunction>::Adopt(
            static_cast<CContactSheetFunction*>(step.Detach()));
    }

    // The page made and filled as the wizard does when it shows it.
    HWND Show(const ComPtr<CContactSheetFunction>& step, int page)
    {
        HWND dialog = nullptr;
        // SUCCEEDED and not S_OK, since a page that already exists is answered with S_FALSE and
        // the same window. That lets a test call Show again for a page, as the tips test does for
        // page 2.
        EXPECT_TRUE(SUCCEEDED(step->CreateSettingsDialog(m_host, &dialog, m_bag.Get(), page)));
        // Making a page does not fill it. This second call puts the layout's values into the
        // controls, so a test that sets the layout directly does so before Show.
        EXPECT_EQ(step->SetDialogValues(dialog, m_bag.Get(), page), S_OK);
        return dialog;
    }

    HWND m_host = nullptr;
    ComPtr<CParamBag> m_bag;
};

// The layout page's labels and values fit their boxes: "Bottom:" beside its margin and the
// spacing "10 pix" beside its spin buttons among them.
TEST_F(PagesTest, TheLayoutPagesTextsFitTheirBoxes)
{
    ComPtr<CContactSheetFunction> step = NewStep();
    HWND layout = Show(step, 1);
    // Compared with an empty list, not merely tested for emptiness, so that a failure prints the
    // labels that were cut.
    EXPECT_EQ(CutLabels(layout), std::vector<std::string> {});
    for (int id : { IDC_CS_MARGIN_LEFT, IDC_CS_MARGIN_TOP, IDC_CS_MARGIN_RIGHT,
             IDC_CS_MARGIN_BOTTOM, IDC_CS_SPACING_X, IDC_CS_SPACING_Y }) {
        HWND edit = Control(layout, id);
        EXPECT_TRUE(EditShowsItsText(edit)) << id << " '" << automation::WindowText(edit) << "'";
    }
}

// What a person reads off the five pages: every check box, list and text the pages hold.
struct Reading {
    // Both the page number given to the step and the index into the arrays of page windows.
    int page;
    int id;
    enum { kCheck, kText, kList, kLength } kind;
};
// A row's position here is its index in each vector ReadAll returns. A new row also needs a step
// in the round-trip test that moves its control off the default, because that test demands a
// difference for every row.
const Reading kReadings[] = {
    { 0, IDC_CS_DEST_FOLDER, Reading::kText },
    { 0, IDC_CS_NEW_NAME, Reading::kCheck },
    { 0, IDC_CS_PREFIX, Reading::kText },
    { 0, IDC_CS_FIRST_ONLY, Reading::kCheck },
    { 0, IDC_CS_SIZE_CUSTOM, Reading::kCheck },
    { 0, IDC_CS_WIDTH, Reading::kLength },
    { 0, IDC_CS_HEIGHT, Reading::kLength },
    { 0, IDC_CS_IMAGE_MAP, Reading::kCheck },
    { 0, IDC_CS_MAP_NAME, Reading::kText },
    { 0, IDC_CS_EXPAND, Reading::kCheck },
    { 1, IDC_CS_COLUMNS, Reading::kText },
    { 1, IDC_CS_ROWS, Reading::kText },
    { 1, IDC_CS_MARGIN_LEFT, Reading::kLength },
    { 1, IDC_CS_MARGIN_BOTTOM, Reading::kLength },
    { 1, IDC_CS_SPACING_X, Reading::kLength },
    { 1, IDC_CS_DRAW_LINES, Reading::kCheck },
    { 2, IDC_CS_PAGE_KIND, Reading::kList },
    { 2, IDC_CS_FRAME, Reading::kCheck },
    { 2, IDC_CS_WIDTH, Reading::kLength },
    { 2, IDC_CS_FRAME_KIND, Reading::kList },
    { 2, IDC_CS_EQUAL_SIZE, Reading::kCheck },
    { 2, IDC_CS_TEXT_WITHIN, Reading::kCheck },
    { 2, IDC_CS_BORDER, Reading::kCheck },
    { 2, IDC_CS_BORDER_WIDTH, Reading::kLength },
    { 3, IDC_CS_SHOW_HEADER, Reading::kCheck },
    { 3, IDC_CS_HEADER_ALIGN, Reading::kList },
    { 3, IDC_CS_SHOW_FOOTER, Reading::kCheck },
    { 3, IDC_CS_FOLDER_NAME, Reading::kCheck },
    { 3, IDC_CS_SHOW_CAPTION, Reading::kCheck },
    { 3, IDC_CS_CAPTION_ALIGN, Reading::kList },
    { 3, IDC_CS_CAPTION_POS, Reading::kList },
    { 3, IDC_CS_PREFIX, Reading::kText },
    { 5, IDC_CS_SHOW_FIRST, Reading::kCheck },
    { 5, IDC_CS_OPEN_MAP, Reading::kCheck },
    { 5, IDC_CS_PRINT_SHEETS, Reading::kCheck },
};

// Turns a control's state into text so that checks, lists and boxes can share one vector and one
// comparison. A list without a selection reads "-1", the value of CB_ERR.
std::string Read(HWND page, const Reading& r)
{
    HWND control = Control(page, r.id);
    switch (r.kind) {
    case Reading::kCheck:
        return Checked(page, r.id) ? "on" : "off";
    case Reading::kList:
        return std::to_string(::SendMessage(control, CB_GETCURSEL, 0, 0));
    case Reading::kLength: // the number without the unit the spin shows after it
        // atof stops at the first character that is not part of the number, so "12" as typed and
        // "12 pix" as shown both become "12.000000".
        return std::to_string(std::atof(automation::WindowText(control).c_str()));
    default:
        return automation::WindowText(control);
    }
}

// Every page named in kReadings must have been made; index 4 is not used by the table and may stay
// null.
std::vector<std::string> ReadAll(const HWND pages[6])
{
    std::vector<std::string> out;
    for (const Reading& r : kReadings)
        out.push_back(Read(pages[r.page], r));
    return out;
}

// Three readings are compared: the defaults, the pages after the changes, and the pages of a
// second step that loaded the first one's stored block.
TEST_F(PagesTest, WhatIsSetOnThePagesComesBackFromTheStoredBlock)
{
    const std::string dest = HomePath("sheets");
    fs::create_directories(dest);
    ComPtr<CContactSheetFunction> step = NewStep();
    // Indexed by page number, so there are six slots although page 4 is not shown here and its
    // slot stays null.
    HWND pages[6] = {};
    for (int page : { 0, 1, 2, 3, 5 })
        pages[page] = Show(step, page);
    const std::vector<std::string> defaults = ReadAll(pages);

    // Every page away from its defaults.
    automation::SetText(Control(pages[0], IDC_CS_DEST_FOLDER), dest);
    Tick(pages[0], IDC_CS_NEW_NAME, true);
    // BM_SETCHECK marks one button and leaves its neighbours alone, so the choice being replaced
    // is cleared in a call of its own. The fixed size and the custom size below are swapped in the
    // same way.
    Tick(pages[0], IDC_CS_WARN, false);
    automation::SetText(Control(pages[0], IDC_CS_PREFIX), "trip");
    Tick(pages[0], IDC_CS_FIRST_ONLY, true);
    Tick(pages[0], IDC_CS_SIZE_640, false);
    Tick(pages[0], IDC_CS_SIZE_CUSTOM, true);
    // The width and height boxes are enabled only for the custom size, hence the order: first the
    // size choice, then the numbers.
    automation::SetText(Control(pages[0], IDC_CS_WIDTH), "1500");
    automation::SetText(Control(pages[0], IDC_CS_HEIGHT), "1000");
    Tick(pages[0], IDC_CS_IMAGE_MAP, true);
    automation::SetText(Control(pages[0], IDC_CS_MAP_NAME), "index.html");
    Tick(pages[0], IDC_CS_EXPAND, false);
    automation::SetText(Control(pages[1], IDC_CS_COLUMNS), "5");
    automation::SetText(Control(pages[1], IDC_CS_ROWS), "4");
    automation::SetText(Control(pages[1], IDC_CS_MARGIN_LEFT), "20");
    automation::SetText(Control(pages[1], IDC_CS_MARGIN_BOTTOM), "30");
    automation::SetText(Control(pages[1], IDC_CS_SPACING_X), "12");
    Tick(pages[1], IDC_CS_DRAW_LINES, true);
    // Entry 2 is the gradient, as the kind table of the next test shows.
    Choose(pages[2], IDC_CS_PAGE_KIND, 2);
    Tick(pages[2], IDC_CS_FRAME, true);
    // On this page the id is the frame's width, checked below as frameWidth 7; on page 0 it was
    // the page width.
    automation::SetText(Control(pages[2], IDC_CS_WIDTH), "7");
    Choose(pages[2], IDC_CS_FRAME_KIND, 1);
    Tick(pages[2], IDC_CS_EQUAL_SIZE, false);
    Tick(pages[2], IDC_CS_TEXT_WITHIN, true);
    Tick(pages[2], IDC_CS_BORDER, true);
    automation::SetText(Control(pages[2], IDC_CS_BORDER_WIDTH), "3");
    Tick(pages[3], IDC_CS_SHOW_HEADER, true);
    Choose(pages[3], IDC_CS_HEADER_ALIGN, 1);
    Tick(pages[3], IDC_CS_SHOW_FOOTER, true);
    Tick(pages[3], IDC_CS_FOLDER_NAME, true);
    Tick(pages[3], IDC_CS_SHOW_CAPTION, true);
    Choose(pages[3], IDC_CS_CAPTION_ALIGN, 2);
    Choose(pages[3], IDC_CS_CAPTION_POS, 3);
    // On page 3 this id belongs to another box than the file prefix: the 3 arrives in the layout
    // as thumbTextLines.
    automation::SetText(Control(pages[3], IDC_CS_PREFIX), "3");
    Tick(pages[5], IDC_CS_SHOW_FIRST, false);
    Tick(pages[5], IDC_CS_OPEN_MAP, false);
    Tick(pages[5], IDC_CS_PRINT_SHEETS, true);
    // TRUE asks for the check made at Next, which refuses page 0 without a usable destination. The
    // folder was therefore created at the start of the test.
    for (int page : { 0, 1, 2, 3, 5 })
        ASSERT_EQ(step->GetDialogValues(pages[page], m_bag.Get(), page, TRUE), S_OK) << page;
    // Taken from the controls and not from the typed strings, so the later comparison is between
    // two readings made by the same code.
    const std::vector<std::string> set = ReadAll(pages);

    // The values reached the layout itself, in pixels.
    const ContactSheetLayout& l = step->Layout();
    EXPECT_EQ(std::string(l.destFolder), dest);
    // 2 stands for making a new name for a file that already exists, the choice ticked on page 0.
    EXPECT_EQ(l.existingFiles, 2u);
    EXPECT_EQ(l.pageWidth, 1500);
    EXPECT_EQ(l.pageHeight, 1000);
    EXPECT_EQ(l.columns, 5);
    EXPECT_EQ(l.rows, 4);
    EXPECT_EQ(l.marginBottom, 30);
    EXPECT_EQ(l.frameWidth, 7);
    EXPECT_EQ(l.thumbTextPos, 3u);
    EXPECT_EQ(l.thumbTextLines, 3);
    EXPECT_TRUE(l.printSheets);
    // The destination history starts with the folder used.
    EXPECT_EQ(std::string(ReadSettingString("General", "LRUDestFolder0", "")), dest);

    ComPtr<IStream> stream = NewMemoryStream();
    ASSERT_EQ(step->Save(stream.Get()), S_OK);
    // The first step and its pages are gone before the second step is made, so no window of the
    // old step can be handed back for the new one.
    for (int page : { 0, 1, 2, 3, 5 })
        step->DestroySettingsDialog(pages[page], page);
    step.Reset();
    LARGE_INTEGER zero {};
    // Save leaves the stream's position behind the block, and Load reads from the current
    // position, so the stream is rewound in between.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    const ComPtr<CContactSheetFunction> loaded = NewStep();
    ASSERT_EQ(loaded->Load(stream.Get()), S_OK);
    HWND again[6] = {};
    for (int page : { 0, 1, 2, 3, 5 })
        again[page] = Show(loaded, page);
    const std::vector<std::string> shown = ReadAll(again);
    for (size_t i = 0; i < std::size(kReadings); ++i) {
        // Guards the test itself: a control left at its default would match after loading even if
        // its value were never stored.
        EXPECT_NE(set[i], defaults[i]) << "page " << kReadings[i].page << " control "
                                       << kReadings[i].id << " was not changed by the test";
        EXPECT_EQ(shown[i], set[i])
            << "page " << kReadings[i].page << " control " << kReadings[i].id;
    }
}

TEST_F(PagesTest, UnitsKindsAndSwitchesEnableWhatTheyGovern)
{
    ComPtr<CContactSheetFunction> step = NewStep();
    HWND output = Show(step, 0);
    // Inches: 640 pixels read 6.67, and the fixed sizes are relabelled.
    Choose(output, IDC_CS_UNIT, 1);
    // The sheet counts 96 pixels to the inch: 640 / 96 = 6.67 and 480 / 96 = 5.00.
    EXPECT_EQ(automation::WindowText(Control(output, IDC_CS_SIZE_640)), "6.67x5.00");
    // rfind with position 0 asks whether the text starts with "6.67"; what follows the number,
    // such as a unit, does not matter.
    EXPECT_EQ(automation::WindowText(Control(output, IDC_CS_WIDTH)).rfind("6.67", 0), 0u);
    EXPECT_EQ(automation::WindowText(Control(output, IDC_CS_SIZE_GROUP)), "Page size (inches)");
    EXPECT_FALSE(automation::IsEnabled(Control(output, IDC_CS_WIDTH))); // only for Custom
    EXPECT_FALSE(automation::IsEnabled(Control(output, IDC_CS_MAP_NAME)));

    HWND background = Show(step, 2);
    // For each page kind, which controls may be used: kind 0 the colour, kind 1 the image with its
    // browse button, kind 2 the gradient.
    struct KindCase {
        int kind;
        bool color, gradient, image;
    };
    for (const KindCase& c : { KindCase { 0, true, false, false },
             KindCase { 1, false, false, true }, KindCase { 2, false, true, false } }) {
        Choose(background, IDC_CS_PAGE_KIND, c.kind);
        EXPECT_EQ(automation::IsEnabled(Control(background, IDC_CS_PAGE_COLOR)), c.color) << c.kind;
        EXPECT_EQ(automation::IsEnabled(Control(background, IDC_CS_PAGE_GRADIENT)), c.gradient)
            << c.kind;
        EXPECT_EQ(automation::IsEnabled(Control(background, IDC_CS_PAGE_IMAGE)), c.image) << c.kind;
        EXPECT_EQ(automation::IsEnabled(Control(background, IDC_CS_BROWSE)), c.image) << c.kind;
        EXPECT_EQ(step->Layout().backKind, static_cast<DWORD>(c.kind)); // saved as it changes
    }
    // Without the frame its controls rest; with it, its kind's controls come back.
    for (int id : { IDC_CS_WIDTH, IDC_CS_FRAME_KIND, IDC_CS_FRAME_COLOR })
        EXPECT_FALSE(automation::IsEnabled(Control(background, id))) << id;
    // A fresh layout's frame is of the plain colour kind, so switching the frame on brings back
    // the colour button and leaves the gradient button disabled.
    Tick(background, IDC_CS_FRAME, true);
    EXPECT_TRUE(automation::IsEnabled(Control(background, IDC_CS_FRAME_COLOR)));
    EXPECT_FALSE(automation::IsEnabled(Control(background, IDC_CS_FRAME_GRADIENT)));
    step.Reset(); // its pages go before the next step's are made

    // For an album the folder heading is neither drawn nor offered.
    step = NewStep();
    // Set before Show, because the album rule has to be known when the page is filled.
    step->Layout().sourceIsAlbum = TRUE;
    HWND text = Show(step, 3);
    EXPECT_FALSE(automation::IsEnabled(Control(text, IDC_CS_FOLDER_NAME)));
    EXPECT_FALSE(automation::IsEnabled(Control(text, IDC_CS_FOLDER_STYLE)));
}

namespace {

// A button of the page pressed as a person would: only when it is enabled.
void Press(HWND under, int id)
{
    HWND button = Control(under, id);
    // A failing ASSERT leaves only this helper, not the test that called it. No notice is sent
    // then, and a waiting dialog responder stays queued, which the callers' checks on
    // PendingDialogResponders report.
    ASSERT_TRUE(automation::IsEnabled(button)) << id;
    ::SendMessage(::GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(button));
}

// A gradient kind picked in the fill dialog's tree by its group and name.
void PickKind(HWND dialog, const std::string& group, const std::string& name)
{
    HWND tree = ::GetDlgItem(dialog, IDC_GRAD_TREE);
    HTREEITEM found = nullptr;
    std::string inGroup;
    // Relies on a group being visited before its children: depth 0 sets inGroup, and each deeper
    // item is judged by the group last seen. The group is compared as well as the name, so equal
    // names in two groups are not confused; the first match wins.
    ForEachTreeItem(tree, [&](HTREEITEM item, int depth) {
        char buffer[64] = {};
        TVITEM data {};
        data.mask = TVIF_TEXT | TVIF_HANDLE;
        data.hItem = item;
        // The tree copies at most 64 characters, the ending zero included, into this buffer. A
        // longer name would arrive cut and never match.
        data.pszText = buffer;
        data.cchTextMax = sizeof buffer;
        ::SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&data));
        if (depth == 0)
            inGroup = buffer;
        else if (!found && inGroup == group && name == buffer)
            found = item;
    });
    // Selecting the caret item below notifies the dialog as a click on the item would, so the
    // dialog takes over the kind before its OK or Cancel is sent.
    ASSERT_NE(found, nullptr) << group << " / " << name;
    ::SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(found));
}

// The counterpart of Choose for a fill dialog, whose controls are its direct children: the notice
// goes to the dialog itself.
void ChooseIn(HWND dialog, int id, int index)
{
    ::SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
        reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

} // namespace

// The small picture buttons say what they do when the pointer rests on them.
TEST_F(PagesTest, ThePictureButtonsHaveTips)
{
    ComPtr<CContactSheetFunction> step = NewStep();
    const struct {
        int page;
        int id;
        const char* tip;
    } kTips[] = {
        { 0, IDC_CS_BROWSE, "Browse" },
        { 2, IDC_CS_BROWSE, "Browse" },
        { 2, IDC_CS_FRAME_BROWSE, "Browse" },
        { 2, IDC_CS_PAGE_GRADIENT, "Gradient properties" },
        { 2, IDC_CS_FRAME_GRADIENT, "Gradient properties" },
    };
    for (const auto& c : kTips) {
        // The first call for a page makes it; the later rows of page 2 get the same window, filled
        // again.
        HWND page = Show(step, c.page);
        EXPECT_EQ(glimmora::test::TipOf(page, Control(page, c.id)), c.tip)
            << "page " << c.page << " control " << c.id;
        // Besides the buttons named in the table, this finds a picture button on the page that has
        // no tip at all.
        EXPECT_TRUE(glimmora::test::PictureButtonsWithoutTips(page).empty()) << c.page;
    }
}

TEST_F(PagesTest, TheBackgroundButtonsOpenTheFillDialogsAndWhatIsChosenReachesTheSheet)
{
    const ComPtr<CContactSheetFunction> step = NewStep();
    ContactSheetLayout& l = step->Layout();
    // The layout is given exactly two colour pairs with the second one in use. The check for
    // backPair 1 further down would notice a dialog that falls back to pair 0.
    FreeColorPairs(l.backPairs);
    AddColorPair(l.backPairs);
    AddColorPair(l.backPairs);
    l.backPairs[1].crFirst = RGB(10, 20, 30);
    l.backPairs[1].crSecond = RGB(40, 50, 60);
    l.backPair = 1;
    l.backStyle = 1000;
    l.backSteps = 255;
    l.framePair = 0;
    l.frameStyle = 1000;
    l.frameSteps = 255;
    l.unit = 1; // inches: the border dialog shows its widths in the sheet's unit
    // 48 pixels are 48 / 96 = 0.5 inch, the text expected in the border dialog below.
    l.innerWidth = 48;
    HWND background = Show(step, 2);

    // The page's gradient: another kind and fewer steps, the pair kept.
    Choose(background, IDC_CS_PAGE_KIND, 2);
    std::string title, pairShown;
    // Queued before the button is pressed, because the responder has to run while the dialog is
    // open. It closes the dialog itself, and the layout can be checked as soon as Press returns.
    automation::PushDialogResponder([&](HWND d) {
        title = automation::WindowText(d);
        PickKind(d, "Elliptical gradients", "From Center");
        ::SetDlgItemText(d, IDC_GRAD_STEPS, "40");
        ::SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    Press(background, IDC_CS_PAGE_GRADIENT);
    // Zero means the responder was used up, so the dialog did open. Without this check, untouched
    // values could be mistaken for the dialog's work.
    EXPECT_EQ(automation::PendingDialogResponders(), 0u) << "the button opened no dialog";
    EXPECT_EQ(title, "Gradient fill preferences");
    EXPECT_EQ(l.backStyle, 4001);
    EXPECT_EQ(l.backSteps, 40);
    EXPECT_EQ(l.backPair, 1);
    EXPECT_EQ(l.frameSteps, 255) << "the frame's gradient is its own";

    // The frame's gradient goes into the frame's values; Cancel leaves them.
    Tick(background, IDC_CS_FRAME, true);
    // The frame's gradient button needs both the frame switched on and its kind set to 2;
    // otherwise Press would stop at its check for an enabled button.
    Choose(background, IDC_CS_FRAME_KIND, 2);
    automation::PushDialogResponder([&](HWND d) {
        PickKind(d, "Conical gradients", "From Top");
        ::SendMessage(d, WM_COMMAND, IDCANCEL, 0);
    });
    Press(background, IDC_CS_FRAME_GRADIENT);
    // The kind was picked in the tree before Cancel, yet the old style stands: the dialog's choice
    // reaches the layout only through OK.
    EXPECT_EQ(l.frameStyle, 1000);
    automation::PushDialogResponder([&](HWND d) {
        PickKind(d, "Conical gradients", "From Top");
        ::SetDlgItemText(d, IDC_GRAD_STEPS, "12");
        ::SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    Press(background, IDC_CS_FRAME_GRADIENT);
    EXPECT_EQ(l.frameStyle, 5002);
    EXPECT_EQ(l.frameSteps, 12);
    EXPECT_EQ(l.backStyle, 4001);

    // The cell's bevels: widths shown and typed in inches, kept in pixels.
    Tick(background, IDC_CS_BORDER, true);
    std::string innerShown;
    title.clear();
    automation::PushDialogResponder([&](HWND d) {
        title = automation::WindowText(d);
        innerShown = automation::WindowText(::GetDlgItem(d, IDC_B3D_INNER_WIDTH));
        ChooseIn(d, IDC_B3D_OUTER_STYLE, 2);
        ::SetDlgItemText(d, IDC_B3D_OUTER_WIDTH, "0.25");
        ::SendMessage(d, WM_COMMAND, IDOK, 0);
    });
    Press(background, IDC_CS_BEVELS);
    EXPECT_EQ(automation::PendingDialogResponders(), 0u) << "the button opened no dialog";
    EXPECT_EQ(title, "3D Border Properties");
    // The responder stored this text while the dialog was open; afterwards the control no longer
    // exists to be read.
    EXPECT_EQ(innerShown.rfind("0.5", 0), 0u) << innerShown;
    EXPECT_EQ(l.outerStyle, 2u);
    // 0.25 inch typed at 96 pixels to the inch gives 24 pixels.
    EXPECT_EQ(l.outerWidth, 24);
    // The inner width was not edited, but it was shown as 0.5 inch and confirmed with OK, so 48
    // pixels must survive the way to inches and back.
    EXPECT_EQ(l.innerWidth, 48);
}

TEST_F(PagesTest, ThePreviewIsRenderedOnlyOnceTheStepFilledThePage)
{
    const ComPtr<CContactSheetFunction> step = NewStep();
    HWND dialog = nullptr;
    ASSERT_EQ(step->CreateSettingsDialog(m_host, &dialog, m_bag.Get(), 1), S_OK);
    // The page exists but SetDialogValues has not run, so a change in one of its boxes must not
    // start a preview.
    automation::SetText(Control(dialog, IDC_CS_COLUMNS), "3");
    EXPECT_EQ(step->Layout().preview, nullptr);
    ASSERT_EQ(step->SetDialogValues(dialog, m_bag.Get(), 1), S_OK);
    ASSERT_NE(step->Layout().preview, nullptr);
    // The preview is as wide as the sheet itself in pixels, not scaled to the control that shows
    // it.
    EXPECT_EQ(step->Layout().preview->Width, step->Layout().pageWidth);
    // Asked again for the same page, the step gives the page it shows.
    HWND same = nullptr;
    EXPECT_EQ(step->CreateSettingsDialog(m_host, &same, m_bag.Get(), 1), S_FALSE);
    EXPECT_EQ(same, dialog);
}

TEST_F(PagesTest, AnEmptyOrReadOnlyDestinationIsToldAtNextAndLiveUpdatesPass)
{
    const ComPtr<CContactSheetFunction> step = NewStep();
    HWND output = Show(step, 0);
    automation::SetText(Control(output, IDC_CS_DEST_FOLDER), "");
    // Boxes recorded earlier are dropped, so the count of two below belongs to the two refused
    // calls with TRUE; the live update with FALSE shows none.
    automation::ClearShownMessageBoxes();
    EXPECT_EQ(step->GetDialogValues(output, m_bag.Get(), 0, FALSE), S_OK); // a live update
    EXPECT_EQ(step->GetDialogValues(output, m_bag.Get(), 0, TRUE), E_FAIL);
    const std::string locked = HomePath("locked");
    fs::create_directories(locked);
    // Mode 0555 leaves the folder readable but takes away the right to write into it.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    automation::SetText(Control(output, IDC_CS_DEST_FOLDER), locked);
    EXPECT_EQ(step->GetDialogValues(output, m_bag.Get(), 0, TRUE), E_FAIL);
    const auto boxes = automation::ShownMessageBoxes();
    // ASSERT, because the lines below index both boxes.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Please, specify destination folder!");
    EXPECT_NE(boxes[1].text.find(locked), std::string::npos) << boxes[1].text;
    EXPECT_NE(boxes[1].text.find("read-only"), std::string::npos) << boxes[1].text;
    ::chmod(locked.c_str(), 0755);
}

// ---- bad input -------------------------------------------------------------------------------

struct SheetRun {
    // What one run left behind, copied out so that a test can check it after the step, the bag and
    // the items are gone.
    HRESULT hr = E_FAIL;
    int outcome = 0;
    CStringArray results;
    CString message;
};

// Makes the source pictures, runs a 4 x 3 sheet step over them and returns its results. The setup
// runs after the defaults, so a test can override each of them; the page size stays the layout's
// own.
SheetRun RunSheets(
    int count, const std::string& dest, const std::function<void(ContactSheetLayout&)>& setup)
{
    RegisterContactSheetFunction();
    const std::string source = HomePath("src");
    fs::create_directories(source);
    CPtrArray items;
    for (int i = 0; i < count; ++i) {
        // Each picture gets another red value; the remainder keeps it within a byte, so picture 13
        // has 260 % 256 = 4.
        KitBitmapPtr b = NewBitmap(40, 30, 24, RGB(20 * i % 256, 90, 160), nullptr);
        const std::string path = source + "/p" + std::to_string(i) + ".png";
        KitSaveFile(path.c_str(), b.Get(), KIT_FMT_PNG, 24, 0, 0, nullptr);
        // The array holds bare pointers and does not own them; DeleteBatchItems frees them after
        // the run.
        items.Add(new CBatchItem(path.c_str()));
    }
    ComPtr<IScenarioFunction> step;
    EXPECT_EQ(CreateScenarioFunction(step.GetAddressOf(), kFuncContactSheet), S_OK);
    auto* sheet = static_cast<CContactSheetFunction*>(step.Get());
    ContactSheetLayout& layout = sheet->Layout();
    layout.destFolder = dest.c_str();
    layout.filePrefix = "sheet";
    layout.columns = 4;
    layout.rows = 3;
    layout.showFirstPage = FALSE;
    layout.openImageMap = FALSE;
    // The format and the extension are separate values and have to agree: one decides what is
    // written, the other how the file's name ends.
    InitStepSaveOptions(sheet->GetSaveFormatFunction()->saveOptions, KIT_FMT_PNG, 24);
    sheet->GetSaveFormatFunction()->extension = "png";
    setup(layout);
    const auto bag = ComPtr<CParamBag>::Adopt(CParamBag::Create());
    CBatchProcessor processor;
    ProgressContext context;
    // The context only points to the processor, so both must outlive the ProcessAll call.
    context.processor = &processor;
    SheetRun run;
    sheet->Prepare(bag.Get(), nullptr);
    run.hr = sheet->ProcessAll(
        &items, bag.Get(), &run.results, [](int, int, ProgressContext*) { return 1; }, &context,
        &run.message, &run.outcome);
    DeleteBatchItems(&items);
    return run;
}

TEST(ContactSheetBadInput, AReadOnlyDestinationIsAnErrorAndNothingIsWritten)
{
    const std::string locked = HomePath("locked");
    fs::create_directories(locked);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // Twenty pictures would fill two sheets, and with the image map on there are two kinds of file
    // that could be written; neither may appear.
    const SheetRun run = RunSheets(20, locked, [](ContactSheetLayout& l) { l.imageMap = TRUE; });
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(run.hr, E_FAIL);
    EXPECT_EQ(run.outcome, kOutcomeError);
    EXPECT_NE(std::string(run.message).find("read-only"), std::string::npos)
        << (LPCTSTR)run.message;
    EXPECT_EQ(run.results.GetSize(), 0);
    EXPECT_TRUE(FilesIn(locked).empty());
}

TEST(ContactSheetBadInput, ACaptionOfAMegabyteDrawsItsPagesAndWritesThemWhole)
{
    const std::string dest = HomePath("out");
    // Fourteen pictures on twelve cells give two pages, 12 + 2.
    const SheetRun run = RunSheets(14, dest, [](ContactSheetLayout& l) {
        l.showThumbText = TRUE;
        l.thumbTextLines = 3;
        std::string huge;
        // Each piece has 20 characters, so the loop ends after 52429 rounds with 1048580
        // characters, before the file names are put in.
        while (huge.size() < 1024 * 1024)
            huge += "caption <File name> ";
        l.thumbTextTemplate = huge.c_str();
    });
    EXPECT_EQ(run.hr, S_OK) << (LPCTSTR)run.message;
    ASSERT_EQ(run.results.GetSize(), 2);
    for (INT_PTR i = 0; i < run.results.GetSize(); ++i) {
        KitFileInfo info {};
        EXPECT_EQ(KitFileInformation(run.results[i], &info, nullptr), KIT_SUCCESS);
        // RunSheets sets no page size, so this is the layout's default width.
        EXPECT_EQ(info.Width, 640);
    }
    // Only the two pages: no temporary file left beside them.
    EXPECT_EQ(FilesIn(dest).size(), 2u);
}

} // namespace
