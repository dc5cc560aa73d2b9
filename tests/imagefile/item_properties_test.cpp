// tests/imagefile/item_properties_test.cpp
//
// The item properties sheet driven as a person reads it: the Image page's texts, its page
// controls hidden for one page and stepping through the pages of a TIFF file, the File
// comments page listing the file's tags and copying them all, and the text that copy makes.
#include "imagefile/item_properties.h"

#include "album/item_records.h"
#include "imagefile/image_saving.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/help_texts.h"
#include "resources/corvan/item_dialogs.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/support/control_help_popups.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"
#include "tests/support/text_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

namespace automation = glimmora::automation;
using namespace glimmora::test;

// Takes the sheet's own handle even for controls that sit on one of its pages; the lookup by
// control id finds them there.
std::string Text(HWND sheet, WORD id)
{
    return automation::WindowText(automation::FindWindowByControlId(sheet, id));
}

// The first column of a report list.
std::vector<std::string> ListViewRows(HWND list)
{
    std::vector<std::string> rows;
    const LRESULT count = ::SendMessage(list, LVM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[256] = {};
        // A fresh zeroed buffer for each row, so a row whose text is not delivered yields an empty
        // string and not the text of the row before. Longer texts are cut to 255 characters and
        // the terminating null.
        LVITEM item {};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessage(
            list, LVM_GETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        rows.push_back(text);
    }
    return rows;
}

// Gives an empty string when the clipboard cannot be opened or holds no text, so a failed copy
// shows up as a missing line in the caller's check.
std::string ClipboardText()
{
    std::string text;
    if (!OpenClipboard(nullptr))
        return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            // The text is copied while the memory is locked. The handle belongs to the clipboard:
            // it is unlocked but not freed, and is not used after CloseClipboard.
            text = p;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// Keeps the image item alive while a sheet shows it. ShowItemProperties gets a raw pointer from
// Item, and m_item holds the reference behind it until the test resets it, asks for another item
// or ends.
class ItemProperties : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A responder that was never used would otherwise answer the first dialog of a later test.
        automation::ClearDialogResponders();
        m_item.Reset();
    }
    // Replaces the item of an earlier call, so a pointer returned before must no longer be used.
    // Only the path is set; the sheet has to find everything else from the file.
    CImageItem* Item(const std::string& path)
    {
        m_item = ComPtr<CImageItem>::Adopt(new CImageItem);
        m_item->m_path = path.c_str();
        return m_item.Get();
    }
    ComPtr<CImageItem> m_item;
};

TEST_F(ItemProperties, OnePageHidesThePageControlsAndSeveralAreSteppedThrough)
{
    const std::string jpeg = HomePath("one.jpg");
    SaveBitmap(jpeg, MakeBitmap(48, 32, RGB(1, 2, 3)).get(), KIT_FMT_JFIF);
    std::string title, width, height;
    // Starts as true so that the check for false also proves that the responder ran.
    bool pageShown = true;
    // The responder is queued before the sheet opens, because ShowItemProperties returns only once
    // the sheet is closed. It runs inside that call, stores the texts in the test's locals and
    // ends with Cancel; without that click the sheet would stay open.
    automation::PushDialogResponder([&](HWND sheet) {
        title = automation::WindowText(sheet);
        width = Text(sheet, IDC_ITEM_WIDTH);
        height = Text(sheet, IDC_ITEM_HEIGHT);
        pageShown = automation::IsVisible(automation::FindWindowByControlId(sheet, IDC_ITEM_PAGE));
        automation::Click(automation::FindWindowByControlId(sheet, IDCANCEL));
    });
    EXPECT_FALSE(ShowItemProperties(nullptr, Item(jpeg), nullptr, 0));
    EXPECT_EQ(title, "Properties");
    EXPECT_NE(width.find("48"), std::string::npos) << width;
    EXPECT_NE(height.find("32"), std::string::npos) << height;
    EXPECT_FALSE(pageShown);
    // Lets go of the JPEG's item before the TIFF file gets its own.
    m_item.Reset();

    // Three pages of 10, 20 and 30 pixels across.
    const std::string tiff = HomePath("pages.tif");
    CImageSaveOptions options;
    options.SelectFormat(3, 24, nullptr);
    const PagePlacement append = { kPlaceAppend, 0 };
    // The first pass creates the file and the next two append to it. Each page has its own width,
    // so the width text tells which page is shown: 10 for page 1, 20 for page 2, 30 for page 3.
    for (LONG w : { 10, 20, 30 })
        ASSERT_EQ(SaveImageFile(tiff.c_str(), MakeBitmap(w, 8, RGB(9, 9, 9)).get(), &options,
                      nullptr, nullptr, &append, nullptr, nullptr),
            1);
    std::vector<std::string> widths;
    std::string group, pages;
    automation::PushDialogResponder([&](HWND sheet) {
        HWND edit = automation::FindWindowByControlId(sheet, IDC_ITEM_PAGE);
        pages = Text(sheet, IDC_ITEM_PAGES);
        widths.push_back(Text(sheet, IDC_ITEM_WIDTH)); // page 2 was asked for
        automation::SetText(edit, "3");
        // Handles the messages queued by the new page number before the width is read; otherwise
        // the text could still be that of the page before.
        glimmora::test::DispatchQueued();
        widths.push_back(Text(sheet, IDC_ITEM_WIDTH));
        group = Text(sheet, IDC_ITEM_GROUP);
        automation::SetText(edit, "9"); // no such page: nothing changes
        glimmora::test::DispatchQueued();
        widths.push_back(Text(sheet, IDC_ITEM_WIDTH));
        automation::Click(automation::FindWindowByControlId(sheet, IDCANCEL));
    });
    // The last argument is the page to open with, counted from 1: with 2 the first width read is
    // 20.
    ShowItemProperties(nullptr, Item(tiff), nullptr, 2);
    EXPECT_EQ(pages, "3");
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_NE(widths[0].find("20"), std::string::npos) << widths[0];
    EXPECT_NE(widths[1].find("30"), std::string::npos) << widths[1];
    // Compared with the whole earlier text, so page 9 of 3 must leave the width exactly as page 3
    // showed it.
    EXPECT_EQ(widths[2], widths[1]);
    EXPECT_EQ(group, "Page: 3");
}

// Shift+F1 on the controls of the pages tells what each does: the page number of a file of
// several pages, the list of the file's fields and Copy All.
TEST_F(ItemProperties, ShiftF1OnThePagesControlsShowsTheirTexts)
{
    const std::string tiff = HomePath("two pages.tif");
    CImageSaveOptions options;
    options.SelectFormat(3, 24, nullptr);
    const PagePlacement append = { kPlaceAppend, 0 };
    for (LONG w : { 10, 20 })
        ASSERT_EQ(SaveImageFile(tiff.c_str(), MakeBitmap(w, 8, RGB(9, 9, 9)).get(), &options,
                      nullptr, nullptr, &append, nullptr, nullptr),
            1);
    // Help texts by control id. A control that gave no help reads as an empty string through
    // operator[] and fails the comparison.
    std::map<int, std::string> image, comments;
    automation::PushDialogResponder([&](HWND sheet) {
        // Help is asked of the page that holds the control, not of the sheet, so the page is found
        // as the control's parent.
        const HWND imagePage = ::GetParent(automation::FindWindowByControlId(sheet, IDC_ITEM_PAGE));
        image = AskControlHelp(imagePage, { IDC_ITEM_PAGE });
        ::SendMessage(sheet, PSM_SETCURSEL, 1, 0);
        // The sheet has just been switched to its second page, index 1 counted from 0, so that the
        // comments page is the current one when its controls are asked.
        const HWND commentsPage
            = ::GetParent(automation::FindWindowByControlId(sheet, IDC_ITEM_COPY_ALL));
        comments = AskControlHelp(commentsPage, { IDC_ITEM_COMMENTS_LIST, IDC_ITEM_COPY_ALL });
        automation::Click(automation::FindWindowByControlId(sheet, IDCANCEL));
    });
    ShowItemProperties(nullptr, Item(tiff), nullptr, 0);
    // The expected text comes from the dialog's resource table, so rewording the help does not
    // break the test. The null check must come first, since a std::string cannot be compared with
    // a null pointer.
    const char* pageText = FindControlHelpText(FindItemDialog(IDD_ITEM_IMAGE), IDC_ITEM_PAGE);
    ASSERT_NE(pageText, nullptr);
    EXPECT_EQ(image[IDC_ITEM_PAGE], pageText);
    for (int id : { IDC_ITEM_COMMENTS_LIST, IDC_ITEM_COPY_ALL }) {
        SCOPED_TRACE(id);
        const char* expected = FindControlHelpText(FindItemDialog(IDD_ITEM_COMMENTS), id);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(comments[id], expected);
    }
}

// A JPEG's sub-format ("YUV ... color space, compression: JPEG") is the longest value the sheet
// shows; it and every other text fit their boxes.
TEST_F(ItemProperties, EveryTextOfTheSheetFitsItsBox)
{
    const std::string jpeg = HomePath("whole.jpg");
    SaveBitmap(jpeg, MakeBitmap(48, 32, RGB(200, 20, 20)).get(), KIT_FMT_JFIF);
    std::string subformat;
    std::vector<std::string> cut;
    automation::PushDialogResponder([&](HWND sheet) {
        subformat = Text(sheet, IDC_ITEM_SUBFORMAT);
        // Collected while the sheet is still open, because the windows to be measured are gone
        // after Cancel.
        cut = CutLabels(sheet);
        automation::Click(automation::FindWindowByControlId(sheet, IDCANCEL));
    });
    ShowItemProperties(nullptr, Item(jpeg), nullptr, 0);
    // Makes sure the long value was really on the sheet; with an empty box the fit check below
    // would prove little.
    EXPECT_NE(subformat.find("compression"), std::string::npos) << subformat;
    // Compared with an empty list rather than by its size, so a failure prints the texts that do
    // not fit.
    EXPECT_EQ(cut, std::vector<std::string> {});
}

// A resolution the file states in inches or centimetres is shown in dots per inch; one whose
// unit is none (a JFIF or Exif aspect ratio, a TIFF without unit) is no resolution at all and
// shows as none: neither its bare number nor a made-up 96 dpi.
TEST_F(ItemProperties, ResolutionWithoutAUnitIsUnknown)
{
    REQUIRE_EXIFTOOL();
    struct Case {
        const char* name;
        int format;
        std::vector<std::string> tags; // exiftool's arguments
        const char* shown;
    };
    // The four cases are no unit in either JFIF or Exif, no JFIF unit but 72 per inch in Exif, 300
    // per inch in JFIF, and a TIFF without a unit. In the second case the Exif value wins over the
    // JFIF ratio of 1, giving "72 dpi"; the first and last must show nothing.
    const Case kCases[] = {
        { "aspect.jpg", KIT_FMT_JFIF,
            { "-JFIF:ResolutionUnit=None", "-JFIF:XResolution=1", "-JFIF:YResolution=1",
                "-EXIF:ResolutionUnit=None", "-EXIF:XResolution=1", "-EXIF:YResolution=1" },
            "" },
        { "exif72.jpg", KIT_FMT_JFIF,
            { "-JFIF:ResolutionUnit=None", "-JFIF:XResolution=1", "-JFIF:YResolution=1",
                "-EXIF:ResolutionUnit=inches", "-EXIF:XResolution=72", "-EXIF:YResolution=72" },
            "72 dpi" },
        { "jfif300.jpg", KIT_FMT_JFIF,
            { "-JFIF:ResolutionUnit=inches", "-JFIF:XResolution=300", "-JFIF:YResolution=300" },
            "300 dpi" },
        { "aspect.tif", KIT_FMT_TIF, { "-ResolutionUnit=None", "-XResolution=2", "-YResolution=2" },
            "" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = HomePath(c.name);
        // The picture is saved first and its tags are changed afterwards by exiftool, since saving
        // writes the file anew.
        SaveBitmap(path, MakeBitmap(40, 30, RGB(20, 120, 40)).get(), c.format);
        ASSERT_TRUE(RunExifToolWrite(path, c.tags));
        // Two cases expect an empty text, so the start value must be something else; otherwise
        // they would pass even if the responder never ran.
        std::string resolution = "?";
        automation::PushDialogResponder([&](HWND sheet) {
            resolution = Text(sheet, IDC_ITEM_RESOLUTION);
            automation::Click(automation::FindWindowByControlId(sheet, IDCANCEL));
        });
        ShowItemProperties(nullptr, Item(path), nullptr, 0);
        EXPECT_EQ(resolution, c.shown);
        // Each case drops its item, so the next file starts with a new one.
        m_item.Reset();
    }
}

TEST_F(ItemProperties, FileCommentsListTheTagsAndCopyThemAll)
{
    REQUIRE_EXIFTOOL();
    const std::string jpeg = HomePath("tagged.jpg");
    SaveBitmap(jpeg, MakeBitmap(16, 16, RGB(1, 2, 3)).get(), KIT_FMT_JFIF);
    ASSERT_TRUE(RunExifToolWrite(jpeg, { "-Artist=Ann Example", "-Copyright=Free" }));
    std::vector<std::string> rows;
    bool copyEnabled = false;
    automation::PushDialogResponder([&](HWND sheet) {
        HWND list = automation::FindWindowByControlId(sheet, IDC_ITEM_COMMENTS_LIST);
        rows = ListViewRows(list);
        HWND copy = automation::FindWindowByControlId(sheet, IDC_ITEM_COPY_ALL);
        // Read before the button is clicked, so it tells the state in which the page offered it.
        copyEnabled = automation::IsEnabled(copy);
        ::SendMessage(copy, BM_CLICK, 0, 0);
        automation::Click(automation::FindWindowByControlId(sheet, IDCANCEL));
    });
    ShowItemProperties(nullptr, Item(jpeg), nullptr, 0);
    EXPECT_TRUE(copyEnabled);
    // The file has fields of its own besides the two written here, so the name is searched for and
    // the number or order of rows is left open.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Artist"), rows.end());
    // Read after the sheet has closed: the copied text has to outlive the dialog that put it on
    // the clipboard.
    const std::string copied = ClipboardText();
    // Each field is one line of name, tab and value ending in CR LF, the form a spreadsheet pastes
    // as two columns.
    EXPECT_NE(copied.find("Artist\tAnn Example\r\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("Copyright\tFree\r\n"), std::string::npos) << copied;
}

TEST(FileCommentsText, ValuesWithTabsOrLineFeedsAreQuoted)
{
    // Two parallel arrays: the value at an index belongs to the name at the same index, so both
    // must grow together.
    CStringArray names, values;
    const char* kRows[][2]
        = { { "Artist", "Ann" }, { "Comment", "two\tcolumns" }, { "Note", "line\nbreak" } };
    for (const auto& row : kRows) {
        names.Add(row[0]);
        values.Add(row[1]);
    }
    // Quotes are put only around values that hold a tab or line feed, so the tab in "two\tcolumns"
    // is not taken for the column separator. The line feed inside the note stays a bare one, while
    // rows end in CR LF.
    EXPECT_EQ(std::string(FormatFileCommentsText(names, values)),
        "Artist\tAnn\r\nComment\t\"two\tcolumns\"\r\nNote\t\"line\nbreak\"\r\n");
    // No fields give an empty text, without even a line end.
    EXPECT_EQ(std::string(FormatFileCommentsText(CStringArray(), CStringArray())), "");
}

} // namespace
