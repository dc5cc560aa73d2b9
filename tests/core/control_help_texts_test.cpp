// tests/core/control_help_texts_test.cpp
//
// What Shift+F1 tells of each control of the dialogs a person meets most: every control that
// can be used (an edit, a list, a check box, a button ...) has a sentence or two of its own,
// not its caption or label again. Each dialog is made from its template as its window makes
// it, with the context ids its window gives its controls, and each control is asked for its
// text; Shift+F1 through the windows of some of them shows the same texts.
#include "core/dialogs/base_sheet.h"
#include "core/dialogs/border_3d_dialog.h"
#include "core/dialogs/color_button.h"
#include "core/dialogs/help_dialog.h"
#include "core/settings.h"
#include "resources/corvan/album_manager_resources.h"
#include "resources/corvan/batch_dialogs.h"
#include "resources/corvan/contact_sheet_dialogs.h"
#include "resources/corvan/dialog_table.h"
#include "resources/corvan/filter_dialogs.h"
#include "resources/corvan/help_texts.h"
#include "resources/corvan/html_gallery_dialogs.h"
#include "resources/corvan/image_file_dialogs.h"
#include "resources/corvan/image_function_dialogs.h"
#include "resources/corvan/item_dialogs.h"
#include "resources/corvan/mosaic_dialog_table.h"
#include "resources/corvan/options_dialogs.h"
#include "resources/corvan/print_dialogs.h"
#include "resources/corvan/search_dialog_table.h"
#include "resources/corvan/shared_dialogs.h"
#include "resources/corvan/slideshow_page_dialogs.h"

#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/support/build_folders.h"
#include "tests/support/fake_browser.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

// These two tables' control ids clash with the options table's; the tests name controls by
// number.
const DLGTEMPLATE* FindAlbumDialog(UINT id);
const DLGTEMPLATE* FindSlideshowSetupDialog(UINT id);

namespace automation = glimmora::automation;
using namespace glimmora::test;

// Apart from the names of the other context help tests built with it.
namespace control_texts {
namespace {

using Finder = const DLGTEMPLATE* (*)(UINT id);

// One row of the table: find is called with templateId to get the template, and what names the row
// in a failure message. contextIds belongs to the row because control numbers repeat between
// dialogs: 1014 is given 4902 in the scan folder dialog but 2204 on the General page of the album
// setup. An empty map means the dialog's controls are asked without any id being set on them
// first.
struct DialogCase {
    const char* what;
    Finder find;
    UINT templateId;
    std::map<int, DWORD> contextIds; // the ids the dialog's window gives its controls
};

// The table is built at the first call and then shared by reference, so the loop over it and the
// final check of its size see the same rows.
const std::vector<DialogCase>& Dialogs()
{
    // Rows do not depend on each other, since each gets a dialog of its own. Two controls may
    // share one context id where they belong together: the width and height fields of the
    // thumbnail size page both carry 7207. To cover another dialog, add a row with the finder that
    // knows its template and the ids its window sets.
    static const std::vector<DialogCase> dialogs = {
        { "slideshow setup", FindSlideshowSetupDialog, 544, {} },
        { "slideshow setup: General", FindSlideshowSetupDialog, 546, {} },
        { "slideshow setup: Effects", FindSlideshowPageDialog, 545, {} },
        { "slideshow setup: Transitions", FindSlideshowPageDialog, 547, {} },
        { "slideshow setup: Music", FindSlideshowSetupDialog, 550, {} },
        { "slideshow setup: Captions", FindSlideshowSetupDialog, 554, {} },
        { "slideshow: a picture's own settings", FindSlideshowSetupDialog, 688, {} },
        { "slideshow creator: Music and sounds", FindSlideshowSetupDialog, 713, {} },
        { "slideshow creator: Captions", FindSlideshowSetupDialog, 714, {} },
        { "scan folder", FindSharedDialog, IDD_SCAN_FOLDER,
            { { 1013, 4901 }, { 1014, 4902 }, { 2112, 2606 }, { 1140, 4903 }, { 1147, 4904 } } },
        { "album setup: General", FindAlbumDialog, 239,
            { { 1382, 2201 }, { 1010, 2202 }, { 1045, 2203 }, { 1014, 2204 }, { 1047, 2205 },
                { 1472, 2206 } } },
        { "album setup: Synchronize", FindAlbumDialog, 758, {} },
        { "album manager: Synchronize", FindAlbumDialog, 759, {} },
        { "options: General", FindOptionsDialog, IDD_OPTIONS_GENERAL, {} },
        { "options: File operations", FindOptionsDialog, IDD_OPTIONS_FILE_OPERATIONS, {} },
        { "options: Thumbnails", FindOptionsDialog, IDD_OPTIONS_THUMBNAILS, {} },
        { "options: Image", FindOptionsDialog, IDD_OPTIONS_IMAGE, {} },
        { "options: Full screen", FindOptionsDialog, IDD_OPTIONS_FULL_SCREEN, {} },
        { "batch: destination folder", FindBatchDialog, IDD_BATCH_DEST_FOLDER,
            { { IDC_DEST_FOLDER, 7101 }, { IDC_DEST_BROWSE, 7101 } } },
        { "batch: save format", FindBatchDialog, IDD_BATCH_SAVE_FORMAT,
            { { IDC_FORMAT_GROUP, 7701 }, { IDC_FORMAT_SUBFORMAT, 4701 },
                { IDC_FORMAT_DEPTH, 4702 }, { 1292, 4703 }, { 1294, 4704 },
                { IDC_FORMAT_QUALITY_SLIDER, 4705 }, { IDC_FORMAT_QUALITY, 4705 }, { 1290, 4706 },
                { 1291, 4706 }, { IDC_FORMAT_PROGRESSIVE, 4707 }, { 1299, 4708 } } },
        { "batch: thumbnail size", FindBatchDialog, IDD_BATCH_RESIZE,
            { { IDC_RESIZE_KEEP_ASPECT, 7202 }, { IDC_RESIZE_FIT, 7203 }, { IDC_RESIZE_FILL, 7204 },
                { IDC_RESIZE_COLOR, 7204 }, { IDC_RESIZE_BY_WIDTH, 7205 },
                { IDC_RESIZE_BY_HEIGHT, 7206 }, { IDC_RESIZE_WIDTH, 7207 },
                { IDC_RESIZE_HEIGHT, 7207 }, { IDC_RESIZE_GROW, 7208 }, { IDC_RESIZE_HQ, 7209 },
                { IDC_RESIZE_APPEARANCE, 7211 } } },
        { "batch: general", FindBatchDialog, IDD_BATCH_GENERAL, {} },
        { "batch: output file name", FindBatchDialog, IDD_BATCH_OUTPUT_NAME, {} },
        { "batch: prefix and suffix", FindBatchDialog, IDD_BATCH_NAME_PREFIX, {} },
        { "batch: renumbering", FindBatchDialog, IDD_BATCH_NAME_RENUMBER, {} },
        { "batch: find and replace", FindBatchDialog, IDD_BATCH_NAME_REPLACE, {} },
        { "batch: file operation", FindBatchDialog, IDD_BATCH_FILE_OPERATION, {} },
        { "batch: thumbnail export", FindBatchDialog, IDD_BATCH_THUMB_EXPORT, {} },
        { "batch: scanner options", FindBatchDialog, IDD_BATCH_TWAIN_OPTIONS,
            { { IDC_TWAINOPT_ADVANCED, 7604 } } },
        { "batch: multi-page output", FindBatchDialog, IDD_BATCH_MULTIPAGE_OUTPUT, {} },
        { "batch: external command", FindBatchDialog, IDD_BATCH_COMMAND, {} },
        { "saving a picture: its options", FindImageFileDialog, IDD_SAVE_IMAGE_PANEL, {} },
        { "saving a picture: the preview", FindImageFileDialog, IDD_SAVE_PREVIEW, {} },
        { "contact sheet: output", FindContactSheetDialog, IDD_CS_OUTPUT, {} },
        { "contact sheet: background", FindContactSheetDialog, IDD_CS_BACKGROUND, {} },
        { "contact sheet: text", FindContactSheetDialog, IDD_CS_TEXT, {} },
        { "contact sheet: layout", FindContactSheetDialog, IDD_CS_LAYOUT, {} },
        { "contact sheet: when done", FindContactSheetDialog, IDD_CS_ACTION, {} },
        { "web gallery: kind", FindHtmlGalleryDialog, IDD_HTML_TYPE, {} },
        { "web gallery: output", FindHtmlGalleryDialog, IDD_HTML_OUTPUT, {} },
        { "web gallery: pages", FindHtmlGalleryDialog, IDD_HTML_BASE, {} },
        { "web gallery: table", FindHtmlGalleryDialog, IDD_HTML_TABLE, {} },
        { "web gallery: slideshow", FindHtmlGalleryDialog, IDD_HTML_SLIDESHOW, {} },
        { "album setup: Categories", FindAlbumDialog, 240,
            { { 1021, 2001 }, { 1017, 2002 }, { 1027, 2003 } } },
        { "album setup: Custom fields", FindAlbumDialog, 241,
            { { 1076, 2101 }, { 1017, 2102 }, { 1018, 2103 }, { 1014, 2106 }, { 1252, 2107 } } },
        { "new album: the album file", FindAlbumDialog, 289,
            { { 1010, 6201 }, { 1013, 6202 }, { 1014, 6202 } } },
        { "new album: general", FindAlbumDialog, 286,
            { { 1045, 6101 }, { 1014, 6101 }, { 1143, 6102 }, { 1136, 6102 }, { 1141, 6103 },
                { 1149, 6104 }, { 1471, 2206 }, { 2112, 2606 } } },
        { "new album: categories", FindAlbumDialog, 743,
            { { 1021, 2001 }, { 1017, 2002 }, { 1027, 2003 } } },
        { "new album: custom fields", FindAlbumDialog, 288,
            { { 1076, 6001 }, { 1017, 6002 }, { 1018, 6003 }, { 1014, 6004 }, { 1252, 6005 } } },
        { "album: backup", FindAlbumDialog, 616, {} },
        { "album: prepare for a CD", FindAlbumDialog, 622, {} },
        { "album: restore", FindAlbumDialog, 617, {} },
        { "album: merge", FindAlbumDialog, 624, {} },
        { "album: data conflict", FindAlbumDialog, 621, {} },
        { "album: fields mapping", FindAlbumDialog, 618, {} },
        { "album: search folder", FindAlbumDialog, 284,
            { { 1013, 2701 }, { 1014, 2702 }, { 1140, 2703 } } },
        { "options: Captions", FindOptionsDialog, IDD_OPTIONS_CAPTIONS, {} },
        { "options: Movie", FindOptionsDialog, IDD_OPTIONS_MOVIE, {} },
        { "options: Resolutions", FindOptionsDialog, IDD_OPTIONS_RESOLUTIONS, {} },
        { "options: Gamma", FindOptionsDialog, IDD_OPTIONS_GAMMA, {} },
        { "options: Minolta MRW", FindOptionsDialog, IDD_OPTIONS_MRW, {} },
        { "caption setup", FindOptionsDialog, IDD_CAPTION_SETUP, {} },
        { "change template", FindOptionsDialog, IDD_CHANGE_TEMPLATE, {} },
        { "text template", FindOptionsDialog, IDD_TEXT_TEMPLATE, {} },
        { "colour picker", FindOptionsDialog, IDD_COLOR_PICKER, {} },
        { "check for update", FindSharedDialog, IDD_CHECK_UPDATE, {} },
        { "shell commands", FindSharedDialog, IDD_SHELL_COMMANDS, {} },
        { "change path", FindSharedDialog, IDD_CHANGE_PATH,
            { { 1466, 6601 }, { 1467, 6602 }, { 1468, 6603 }, { 1469, 6603 } } },
        { "web gallery: advanced", FindHtmlGalleryDialog, IDD_HTML_ADVANCED, {} },
        { "web gallery: frames", FindHtmlGalleryDialog, IDD_HTML_FRAMES, {} },
        { "web gallery: frame settings", FindHtmlGalleryDialog, IDD_HTML_FRAME_SETTINGS, {} },
        { "web gallery: slideshow advanced", FindHtmlGalleryDialog, IDD_HTML_SLIDESHOW_ADVANCED,
            {} },
        { "web gallery: properties", FindHtmlGalleryDialog, IDD_HTML_PROPERTIES, {} },
        { "slideshow setup: Shapes", FindSlideshowPageDialog, 548, {} },
        { "slideshow setup: Title", FindSlideshowPageDialog, 549, {} },
        { "slideshow creator: Transitions", FindSlideshowPageDialog, 716, {} },
        { "batch: a step's page", FindBatchDialog, IDD_BATCH_FUNCTION_PAGE, {} },
        { "batch: the scenario editor", FindBatchDialog, IDD_BATCH_EDITOR_PAGE, {} },
        { "album import: choose the kind", FindFilterDialog, IDD_SELECT_PLUGIN, {} },
        { "data export preferences", FindFilterDialog, IDD_EXPORT_PREFS, {} },
        { "album manager: create albums", FindAlbumManagerDialog, 283,
            { { 1045, 2601 }, { 1014, 2605 }, { 2112, 2606 }, { 1141, 2602 }, { 1471, 2206 },
                { 1475, 2603 }, { 1137, 2604 }, { 1135, 2604 }, { 1136, 2605 } } },
        { "customize a grid window", FindMosaicDialog, 223, {} },
        { "customize pane", FindMosaicDialog, 224, {} },
        { "customize thumbnails", FindMosaicDialog, 391, {} },
        { "show fields", FindMosaicDialog, 324, {} },
        { "thumbnail appearance", FindMosaicDialog, 455, {} },
        { "thumbnail size", FindMosaicDialog, 600, {} },
        { "thumbnail colours", FindMosaicDialog, 760, {} },
        { "initial values of new items", FindSharedDialog, IDD_INITIAL_VALUES, {} },
        { "album manager: disconnect albums", FindAlbumManagerDialog, 640, {} },
        { "print setup", FindPrintDialog, IDD_PRINT_SETUP, {} },
        { "print pictures", FindPrintDialog, IDD_PRINT_IMAGES, {} },
        { "print thumbnails", FindPrintDialog, IDD_PRINT_THUMBNAILS, {} },
        { "print photos", FindPrintDialog, IDD_PRINT_PHOTOS, {} },
        { "print: header and footer", FindPrintDialog, IDD_HEADER_FOOTER, {} },
        { "tile with", FindPrintDialog, IDD_TILE_WITH, {} },
        { "batch: functions", FindBatchDialog, IDD_BATCH_FUNCTIONS, {} },
        { "batch: load a scenario", FindBatchDialog, IDD_BATCH_LOAD_SCENARIO, {} },
        { "batch: save a scenario", FindBatchDialog, IDD_BATCH_SAVE_SCENARIO, {} },
        { "batch: scenario manager", FindBatchDialog, IDD_BATCH_SCENARIO_MANAGER, {} },
        { "frame positions", FindImageFunctionDialog, IDD_FRAME_POSITIONS, {} },
        { "3D border", FindSlideshowPageDialog, IDD_BORDER_3D, {} },
        { "gradient", FindSlideshowPageDialog, IDD_GRADIENT_FILL, {} },
        { "gradient of a show", FindSlideshowPageDialog, IDD_GRADIENT_FILL_SHOW, {} },
        { "colour pairs", FindCorvanDialog, IDD_COLOR_PAIR_LIST, {} },
        { "new colour pair", FindCorvanDialog, IDD_NEW_COLOR_PAIR, {} },
        { "search: where", FindSearchDialog, IDD_SEARCH_WHERE, {} },
        { "search: date range", FindSearchDialog, IDD_SEARCH_DATE_RANGE, {} },
        { "search: attributes", FindSearchDialog, IDD_SEARCH_ATTRIBUTES, {} },
        { "search: attributes with folders", FindSearchDialog, IDD_SEARCH_ATTRIBUTES_PATHS, {} },
        { "search: text of the search form", FindSearchDialog, IDD_SEARCH_TEXT_FORM, {} },
        { "search: text of an album", FindSearchDialog, IDD_SEARCH_TEXT_ALBUM, {} },
        { "search: text of another document", FindSearchDialog, IDD_SEARCH_TEXT_OTHER, {} },
        { "search: looks like", FindSearchDialog, IDD_SEARCH_LOOKS_LIKE, {} },
        { "search: categories of the search form", FindSearchDialog, IDD_SEARCH_CATEGORIES_FORM,
            {} },
        { "search: categories of an album", FindSearchDialog, IDD_SEARCH_CATEGORIES_ALBUM, {} },
        { "properties: Image", FindItemDialog, IDD_ITEM_IMAGE, {} },
        { "properties: Image from a disc", FindItemDialog, IDD_ITEM_IMAGE_VOLUME, {} },
        { "properties: Album", FindItemDialog, IDD_ITEM_ALBUM, {} },
        { "properties: Movie", FindItemDialog, IDD_ITEM_MOVIE, {} },
        { "properties: File comments", FindItemDialog, IDD_ITEM_COMMENTS, {} },
        { "Exif editor: Orientation", FindImageFileDialog, IDD_EXIF_ORIENTATION, {} },
        { "Exif editor: Miscellaneous", FindImageFileDialog, IDD_EXIF_MISC, {} },
        { "Exif editor: Dates", FindImageFileDialog, IDD_EXIF_DATES, {} },
    };
    return dialogs;
}

std::string ClassOf(HWND hwnd)
{
    // The zeroed buffer makes the result an empty string if the call fails, which then matches no
    // class name. A name of more than 63 characters would be cut, far above the length of those
    // compared here.
    char name[64] = {};
    ::GetClassName(hwnd, name, sizeof name);
    return name;
}

std::string TextOf(HWND hwnd)
{
    // Holds 511 characters and the closing zero; longer text is cut. For an edit control of this
    // process the call returns what is typed in it, so the "caption" of an edit is its contents.
    char text[512] = {};
    ::GetWindowText(hwnd, text, sizeof text);
    return text;
}

// A caption or label as a person reads it: without mnemonic marks, trailing colon or dots.
std::string Plain(const std::string& text)
{
    // A single mark is dropped and a doubled one becomes one, as it is drawn: "&Delay:" gives
    // "Delay", and "Cut && &Paste" gives "Cut & Paste". Of a pair, the first mark is kept because
    // another follows it, and the second is dropped because none does.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '&' || (i + 1 < text.size() && text[i + 1] == '&'))
            out += text[i];
    // Works from the end only, in any mixture, so "Browse..." gives "Browse" and "Name : " gives
    // "Name", while dots inside the text stay. A text made of nothing but these characters becomes
    // empty, which callers treat as having no caption.
    while (!out.empty() && (out.back() == ':' || out.back() == '.' || out.back() == ' '))
        out.pop_back();
    return out;
}

bool SameText(const std::string& a, const std::string& b)
{
    // Case is ignored, and Plain removes the closing full stop, so a help text "Delay." still
    // counts as a repeat of the label "&Delay:". Two empty texts are also equal, so callers must
    // first check that the caption or label is not empty.
    return strcasecmp(Plain(a).c_str(), Plain(b).c_str()) == 0;
}

// A control a person uses: not a label, a frame, a spin (its buddy is asked) or a picture.
bool IsUsable(HWND control)
{
    // The style bits are read instead of asking IsWindowVisible, because that also looks at the
    // parents, and the host window of the first test is never shown: every control would then look
    // hidden.
    const LONG style = ::GetWindowLong(control, GWL_STYLE);
    // A control that the template or OnInitDialog leaves hidden or disabled is passed over, since
    // a person cannot use it in that state.
    if (!(style & WS_VISIBLE) || (style & WS_DISABLED))
        return false;
    const std::string cls = ClassOf(control);
    // Group boxes are of the class Button too, so the type in the low four bits has to tell them
    // apart: BS_GROUPBOX is 7, a push button is 0 and an automatic check box is 3. The mask is
    // needed because the higher bits hold other styles, such as the tab stop.
    if (strcasecmp(cls.c_str(), "Button") == 0)
        return (style & 0xF) != BS_GROUPBOX;
    // Window class names do not depend on case, hence strcasecmp. The whole name must match, so a
    // control of a class missing from this list is not asked for a text; a dialog with a new kind
    // of input control needs its class added here.
    for (const char* used : { "Edit", "ComboBox", "ListBox", "SysListView32", "SysTreeView32",
             "msctls_trackbar32", "SysTabControl32" })
        if (strcasecmp(cls.c_str(), used) == 0)
            return true;
    return false;
}

// The label before a control, as a person reads it beside it.
std::string LabelBefore(HWND control)
{
    // Siblings are created in template order, so going to the previous window goes back through
    // the template, towards the label written just before the control.
    for (HWND previous = ::GetWindow(control, GW_HWNDPREV); previous;
         previous = ::GetWindow(previous, GW_HWNDPREV)) {
        // Another control in between means that any label further back belongs to that one. For
        // the order label, edit, button, the button gets no label.
        if (strcasecmp(ClassOf(previous).c_str(), "Static") != 0)
            return std::string();
        // Statics without text, such as lines and pictures, are stepped over to reach a label
        // behind them. The text is returned with its marks and colon still in it; SameText removes
        // them when comparing.
        if (!Plain(TextOf(previous)).empty())
            return TextOf(previous);
    }
    return std::string();
}

// A dialog of the library's base over a template, as its window makes it: the context ids
// given in OnInitDialog.
class CTemplateDialog : public CContextHelpDialog {
public:
    // The ids are only stored here, because the controls do not exist until the dialog is created.
    explicit CTemplateDialog(std::map<int, DWORD> contextIds)
        : m_contextIds(std::move(contextIds))
    {
    }
    // Runs while CreateIndirect or DoModal creates the window, so the ids are in place before a
    // test asks a control for its text.
    BOOL OnInitDialog() override
    {
        // The base goes first, so an id from the map is the one that stays if both set one for the
        // same control.
        CContextHelpDialog::OnInitDialog();
        // A number with no control in this template is skipped without a failure.
        for (const auto& [control, context] : m_contextIds)
            if (HWND item = ::GetDlgItem(m_hWnd, control))
                ::SetWindowContextHelpId(item, context);
        // TRUE leaves it to the system to put the focus on the first control that can take it.
        return TRUE;
    }

private:
    // An own copy, needed because OnInitDialog reads it after the constructor has returned.
    std::map<int, DWORD> m_contextIds;
};

// Asks for each text directly, without keys or a popup, which lets it go through the whole table.
// The tests further down go through the keyboard for a few dialogs and compare with the same
// lookups.
TEST(ControlHelpTexts, EveryControlOfTheDialogsTellsWhatItDoesInASentenceOfItsOwn)
{
    // Pages are child windows: they are made inside a window of their own, as in their sheet.
    HWND host = ::CreateWindowEx(
        0, "Static", "host", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(host, nullptr);
    CWnd hostWnd;
    // CreateIndirect takes its parent as a CWnd, so the raw handle is wrapped for the length of
    // the loop.
    hostWnd.Attach(host);
    size_t dialogs = 0;
    size_t controls = 0;
    for (const DialogCase& c : Dialogs()) {
        // Adds the row's name to each failure reported until the end of this pass.
        SCOPED_TRACE(c.what);
        const DLGTEMPLATE* dialogTemplate = c.find(c.templateId);
        // An ASSERT leaves the whole test, so a row whose template is not found stops the run
        // there and the rows after it are not checked. The EXPECT checks on the controls below let
        // the loop go on.
        ASSERT_NE(dialogTemplate, nullptr);
        CTemplateDialog dialog(c.contextIds);
        // The dialog is modeless: the call returns once it is made and OnInitDialog has run, and
        // no message loop is needed to read its controls.
        ASSERT_TRUE(dialog.CreateIndirect(dialogTemplate, &hostWnd));
        ++dialogs;
        // Visits the direct children only, so the edit inside a combo box is not counted as a
        // control of its own.
        for (HWND control = ::GetWindow(dialog.m_hWnd, GW_CHILD); control;
             control = ::GetWindow(control, GW_HWNDNEXT)) {
            if (!IsUsable(control))
                continue;
            ++controls;
            const int id = ::GetDlgCtrlID(control);
            const std::string caption = TextOf(control);
            const std::string label = LabelBefore(control);
            // The id is read back from the window, so this follows the same path for rows with
            // context ids and for those without.
            const std::string text(
                ControlHelpText(control, ::GetWindowContextHelpId(control)).GetString());
            // Names the control in a failure by number, caption and label, for example 1041 ""
            // [&Delay:] for an empty edit after that label.
            SCOPED_TRACE(std::to_string(id) + " \"" + caption + "\" [" + label + "]");
            EXPECT_FALSE(text.empty());
            // The missing text has just been reported; going on would call back() on an empty
            // string, which is undefined.
            if (text.empty())
                continue;
            // The caption must be non-empty before it is compared, as many controls, such as lists
            // and sliders, have none. The text is printed with the failure so that it can be found
            // among the help texts.
            EXPECT_FALSE(!Plain(caption).empty() && SameText(text, caption)) << text;
            EXPECT_FALSE(!Plain(label).empty() && SameText(text, label)) << text;
            EXPECT_EQ(text.back(), '.') << text;
            // A sentence or two, not a page.
            EXPECT_LE(text.size(), 240u) << text;
        }
        // Destroyed before the next row, so only one dialog of the table exists at a time.
        dialog.DestroyWindow();
    }
    // Detached first, so that hostWnd does not keep the handle of a window that is about to be
    // destroyed.
    hostWnd.Detach();
    ::DestroyWindow(host);
    std::printf("%zu dialogs, %zu controls\n", dialogs, controls);
    // Each row that gets its dialog adds one, so equality means the loop went through the whole
    // table.
    EXPECT_EQ(dialogs, Dialogs().size());
}

// ---- through the windows ---------------------------------------------------------------------

class ControlHelpThroughWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before each test opens a dialog, so that help is looked for in the built help
        // folder.
        WriteSettingString("General", "HelpFolder", BuiltFile("help").c_str());
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test before its own clean-up, and a responder still waiting
        // would then act on a dialog of the next test.
        automation::ClearDialogResponders();
        // Drops the temporary CWnd objects made for handles during the test, whose windows are
        // gone by now.
        CWnd::DeleteTempMap();
    }
    // Looks for a top-level window by class alone and gives null if there is none. It cannot tell
    // one popup from another, so a popup has to be closed before the next is asked for.
    static HWND Popup() { return ::FindWindow("GlimmoraHelpPopup", nullptr); }
    static bool PumpDialogUntil(HWND dialog, const std::function<bool()>& done)
    {
        // IsDialogMessage gets each message first, as in a dialog's own loop, and one it has
        // handled must not be dispatched a second time. The wait ends at kWaitLimit if the
        // condition never holds.
        return PumpUntil(done, kWaitLimit, [dialog](MSG& m) {
            if (!::IsDialogMessage(dialog, &m))
                TranslateAndDispatch(m);
        });
    }
    // Shift+F1 on each control of the dialog page; the texts shown, by control.
    static std::map<int, std::string> AskEach(HWND page, const std::vector<int>& ids)
    {
        std::map<int, std::string> shown;
        // A page is a child of its sheet, so the keys and the waiting use the top-level window;
        // for a plain dialog the root is the dialog itself.
        HWND root = ::GetAncestor(page, GA_ROOT);
        // The pointer is moved 40 pixels past the lower right corner, so that it rests on no
        // control while the focused one is asked: for a window ending at 640, 480 the target is
        // 680, 520.
        RECT r {};
        ::GetWindowRect(root, &r);
        ::SetCursorPos(r.right + 40, r.bottom + 40);
        for (int id : ids) {
            HWND control = ::GetDlgItem(page, id);
            // A missing control gets no entry. The caller's shown[id] then creates an empty
            // string, which fails the comparison with the expected text, so the gap is still
            // reported.
            if (!control)
                continue;
            ::EnableWindow(control, TRUE);
            ::SetFocus(control);
            // The control was enabled and focused just before because a disabled window cannot
            // take the focus, and Shift+F1 is meant for the control that has it.
            automation::PressKeys(root, MOD_SHIFT, VK_F1);
            // If no popup comes within the limit, the id is left out and the remaining controls
            // are still asked.
            if (!PumpDialogUntil(root, [] { return Popup() != nullptr; }))
                continue;
            // Read while the popup is open, since Escape closes it on the next line.
            shown[id] = automation::WindowText(Popup());
            automation::PressKeys(Popup(), 0, VK_ESCAPE);
            // Without this wait the next pass could find the old popup still open and record its
            // text for the wrong control.
            PumpDialogUntil(root, [] { return Popup() == nullptr; });
        }
        return shown;
    }

    // Made anew for each test, before SetUp runs, and destroyed after TearDown.
    FakeBrowser browser;
};

// The pages in a sheet, as the options and the slideshow setup show them.
TEST_F(ControlHelpThroughWindows, ShiftF1OnAPagesControlsShowsTheirTexts)
{
    // Lists only some controls of each page; their numbers must exist on that page, or the
    // comparison at the end fails.
    struct Case {
        const char* what;
        Finder find;
        UINT page;
        std::vector<int> controls;
    } cases[] = {
        { "slideshow setup: General (Delay, Manual, Effects ...)", FindSlideshowSetupDialog, 546,
            { 1041, 2057, 1831, 1470, 1187 } },
        { "slideshow setup: Effects", FindSlideshowPageDialog, 545, { 1829, 1045, 2065 } },
        { "options: General", FindOptionsDialog, IDD_OPTIONS_GENERAL, { 1356, 1453, 1264, 1362 } },
        { "options: Full screen", FindOptionsDialog, IDD_OPTIONS_FULL_SCREEN,
            { 1836, 1068, 2705, 2379 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DLGTEMPLATE* pageTemplate = c.find(c.page);
        // Declared before the sheet, so it outlives the sheet that shows it.
        CContextHelpPage page(pageTemplate);
        CBaseSheet sheet(kSheetHelp, 0, nullptr, 0);
        sheet.AddPage(&page);
        std::map<int, std::string> shown;
        // Has to be pushed before DoModal, which does not return until the sheet closes; the
        // responder does the asking while it is open. It captures by reference, which holds
        // because page, shown and c all live past that call.
        automation::PushDialogResponder([&](HWND hwnd) {
            // The page has a window only while the sheet is open, so its handle is read inside the
            // responder. The cancel command sent afterwards closes the sheet and lets DoModal
            // return.
            shown = AskEach(page.m_hWnd, c.controls);
            ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
        });
        sheet.DoModal();
        for (int id : c.controls) {
            SCOPED_TRACE(id);
            // Looked up by template and control number, with no window involved, and so
            // independent of what the popup showed.
            const char* expected = FindControlHelpText(pageTemplate, id);
            ASSERT_NE(expected, nullptr);
            // One side is a std::string, so the characters are compared, not the pointers.
            EXPECT_EQ(shown[id], expected);
        }
        // Keeps a responder that was not used from answering the sheet of the next case.
        automation::ClearDialogResponders();
    }
}

TEST_F(ControlHelpThroughWindows, ShiftF1OnTheScanFolderDialogsControlsShowsTheirTexts)
{
    const DLGTEMPLATE* scanTemplate = FindSharedDialog(IDD_SCAN_FOLDER);
    // Only control 1140 is given a context id, so both ways to a text are tried in one dialog: by
    // context id for this one, by template and control number for the others.
    CTemplateDialog dialog(std::map<int, DWORD> { { 1140, 4903 } });
    dialog.InitModalIndirect(scanTemplate, nullptr);
    // The dialog's own help id, set before it opens. It differs from the 4903 of control 1140, so
    // the two can be told apart.
    dialog.m_nIDHelp = 4900;
    std::map<int, std::string> shown;
    automation::PushDialogResponder([&](HWND hwnd) {
        shown = AskEach(hwnd, { 1140, 2847, 2730, IDOK });
        ::EndDialog(hwnd, IDCANCEL);
    });
    // DoModal returns the value passed to EndDialog, so this also shows that the dialog was closed
    // by the responder.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // This control has a context id, and its text is expected to be the one filed under that id.
    EXPECT_EQ(shown[1140], FindHelpText(4903));
    // The cast makes every element an int, as a braced list in a range for needs a single type.
    for (int id : { 2847, 2730, static_cast<int>(IDOK) }) {
        SCOPED_TRACE(id);
        const char* expected = FindControlHelpText(scanTemplate, id);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(shown[id], expected);
    }
}

// Dialogs of the platform's plain base gave no text: Shift+F1 on their controls opened the
// dialog's page, or nothing. The library's own dialogs answer with the control's text.
TEST_F(ControlHelpThroughWindows, ShiftF1OnTheControlsOfTheSmallSharedDialogsShowsTheirTexts)
{
    struct Case {
        const char* what;
        // A function, because the dialog must be made and run after the responder is pushed, and
        // the two dialogs have different constructors.
        std::function<INT_PTR()> run;
        const DLGTEMPLATE* dialogTemplate;
        std::vector<int> controls;
    };
    // Shared by the cases and written by each responder, so it is cleared at the start of every
    // pass; otherwise a text from the case before could stand in for one that was not shown.
    std::map<int, std::string> shown;
    const Case cases[] = {
        { "3D border",
            [] {
                // Declared before the dialog that is given its address, so it is still there when
                // the dialog is destroyed.
                Border3DValues values {};
                C3DBorderDlg dialog(&values, kBorderUnitPixels, FALSE, nullptr);
                return dialog.DoModal();
            },
            FindSlideshowPageDialog(IDD_BORDER_3D), { 2035, 1992, 2001, 2036, 2007 } },
        { "new colour pair",
            [] {
                CColorPairDlg dialog;
                return dialog.DoModal();
            },
            FindCorvanDialog(IDD_NEW_COLOR_PAIR), { 1974, 1975 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        automation::PushDialogResponder([&](HWND hwnd) {
            // Here the dialog is itself the top-level window, so its handle serves as the page
            // too.
            shown = AskEach(hwnd, c.controls);
            ::EndDialog(hwnd, IDCANCEL);
        });
        // The responder runs inside this call, so shown is filled by the time it returns.
        EXPECT_EQ(c.run(), IDCANCEL);
        for (int id : c.controls) {
            SCOPED_TRACE(id);
            const char* expected = FindControlHelpText(c.dialogTemplate, id);
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(shown[id], expected);
        }
        automation::ClearDialogResponders();
    }
}

} // namespace
} // namespace control_texts
