// tests/platform/win32/comctl/sheet_look_test.cpp
//
// What a person meets: an options sheet of three pages (check boxes, edits, a combo box and
// group boxes) run modally and answered by automation, its surface compared (with a
// tolerance) with the picture in tests/data that was looked at and found plain and readable;
// and a frame window with a toolbar above a list and a status bar below, checked where the
// eye goes first.
#include "tests/platform/win32/comctl/look_scene.h"
#include "tests/support/build_folders.h"
#include "tests/support/picture_compare.h"
#include "tests/support/temp_home.h"

#include "platform/display/surface.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Static dialog templates describe three pages, and one dialog procedure fills whichever page it
// is given by looking for that page's controls. FillOptionsPages joins templates and procedure in
// the page array that the sheet and wizard tests hand to PropertySheet. The modal sheet blocks its
// caller, so the work on it is done in a responder registered beforehand; the wizard is modeless
// and is examined directly. The frame test draws its own toolbar pictures and reads pixels back
// from the bar. Messages are drained before a picture is saved, so that posted input and pending
// paints show in it.
constexpr DWORD kSheetLookChild = WS_CHILD | WS_VISIBLE;
// Ids run on from 1100 and are unique across the three pages, because OptionsPageProc tells the
// pages apart by which ids exist. A number reused on another page would get that page filled with
// the wrong values.
enum : WORD {
    kOpenLast = 1100,
    kTips,
    kFolderLabel,
    kFolder,
    kSizeLabel,
    kSize,
    kStartGroup,
    kFolderGroup,
    kSeconds,
    kSecondsLabel,
    kLoop,
    kShuffle,
    kTransitionLabel,
    kTransition,
    kShowGroup,
    kMargins,
    kMarginsLabel,
    kCaptions,
    kPrintGroup,
};

// A label stands directly before its edit or combo box, since a static's mnemonic moves the focus
// to the next control that takes it. A combo box's height includes its dropped list, so 97 + 60 =
// 157 may pass the page's height of 132.
const DLGITEMTEMPLATE kGeneralItems[] = {
    { "Button", "When the program starts", kStartGroup, kSheetLookChild | BS_GROUPBOX, 0, 7, 7, 198,
        48 },
    { "Button", "&Open the last album", kOpenLast, kSheetLookChild | BS_AUTOCHECKBOX | WS_TABSTOP,
        0, 14, 20, 170, 10 },
    { "Button", "Show &tips", kTips, kSheetLookChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 14, 36, 170,
        10 },
    { "Button", "Albums", kFolderGroup, kSheetLookChild | BS_GROUPBOX, 0, 7, 62, 198, 62 },
    { "Static", "&Default folder:", kFolderLabel, kSheetLookChild | SS_LEFT, 0, 14, 77, 60, 8 },
    { "Edit", "", kFolder, kSheetLookChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0, 78, 75,
        120, 12 },
    { "Static", "Thumbnail &size:", kSizeLabel, kSheetLookChild | SS_LEFT, 0, 14, 99, 60, 8 },
    { "ComboBox", "", kSize, kSheetLookChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 78,
        97, 120, 60 },
};
// Here too the combo box reaches 39 + 60 = 99, past the group box's end at 7 + 78 = 85; closed, it
// shows just its one-line field.
const DLGITEMTEMPLATE kShowItems[] = {
    { "Button", "Timing", kShowGroup, kSheetLookChild | BS_GROUPBOX, 0, 7, 7, 198, 78 },
    { "Static", "&Seconds per picture:", kSecondsLabel, kSheetLookChild | SS_LEFT, 0, 14, 22, 80,
        8 },
    { "Edit", "", kSeconds, kSheetLookChild | WS_BORDER | WS_TABSTOP, 0, 98, 20, 40, 12 },
    { "Static", "&Transition:", kTransitionLabel, kSheetLookChild | SS_LEFT, 0, 14, 41, 80, 8 },
    { "ComboBox", "", kTransition, kSheetLookChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0,
        98, 39, 100, 60 },
    { "Button", "&Loop", kLoop, kSheetLookChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 14, 60, 80, 10 },
    { "Button", "S&huffle", kShuffle, kSheetLookChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 98, 60, 80,
        10 },
};
const DLGITEMTEMPLATE kPrintItems[] = {
    { "Button", "Page", kPrintGroup, kSheetLookChild | BS_GROUPBOX, 0, 7, 7, 198, 58 },
    { "Static", "&Margins (mm):", kMarginsLabel, kSheetLookChild | SS_LEFT, 0, 14, 22, 70, 8 },
    { "Edit", "", kMargins, kSheetLookChild | WS_BORDER | WS_TABSTOP, 0, 88, 20, 40, 12 },
    { "Button", "Print &captions", kCaptions, kSheetLookChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 14,
        42, 120, 10 },
};
// With no title flag set on the property page, the template's caption becomes the tab's text. The
// three pages share the size 212 x 132, and the item count is taken from the array, so adding a
// control needs no second edit.
const DLGTEMPLATE kGeneral { WS_CHILD | DS_SETFONT, 0, "General", 8, "MS Shell Dlg", 0, 0, 212, 132,
    kGeneralItems, static_cast<WORD>(std::size(kGeneralItems)) };
const DLGTEMPLATE kShow { WS_CHILD | DS_SETFONT, 0, "Slide show", 8, "MS Shell Dlg", 0, 0, 212, 132,
    kShowItems, static_cast<WORD>(std::size(kShowItems)) };
const DLGTEMPLATE kPrint { WS_CHILD | DS_SETFONT, 0, "Printing", 8, "MS Shell Dlg", 0, 0, 212, 132,
    kPrintItems, static_cast<WORD>(std::size(kPrintItems)) };

// Serves every page. Returning FALSE leaves other messages, the sheet's notifications among them,
// to default handling; TRUE for WM_INITDIALOG lets the dialog manager set the first focus.
INT_PTR OptionsPageProc(HWND page, UINT msg, WPARAM, LPARAM)
{
    if (msg != WM_INITDIALOG)
        return FALSE;
    // GetDlgItem gives null on a page without this control, so the block is skipped there.
    if (GetDlgItem(page, kSize)) {
        for (const char* s : { "Small", "Medium", "Large" })
            SendDlgItemMessage(page, kSize, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // The list is unsorted, so index 1 is the second string added, "Medium". The strings have
        // to be in place before the selection is set.
        SendDlgItemMessage(page, kSize, CB_SETCURSEL, 1, 0);
        SetDlgItemText(page, kFolder, "Pictures/Albums");
        // kTips is left clear on purpose for the sheet test: its one click must turn the box on.
        CheckDlgButton(page, kOpenLast, BST_CHECKED);
    }
    if (GetDlgItem(page, kTransition)) {
        for (const char* s : { "Fade", "Slide", "None" })
            SendDlgItemMessage(page, kTransition, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        // Index 0 is "Fade". These values appear in the wizard's first page as well as in the
        // sheet's second.
        SendDlgItemMessage(page, kTransition, CB_SETCURSEL, 0, 0);
        SetDlgItemText(page, kSeconds, "5");
        CheckDlgButton(page, kLoop, BST_CHECKED);
    }
    if (GetDlgItem(page, kMargins))
        SetDlgItemText(page, kMargins, "10");
    return TRUE;
}

// One page of pages for each template, all run by OptionsPageProc.
void FillOptionsPages(PROPSHEETPAGE* pages, std::initializer_list<const DLGTEMPLATE*> templates)
{
    // The caller's array needs at least as many entries as there are templates, and must be
    // zeroed, because fields not set here keep what they held. The template's address is stored,
    // so the template must outlive the sheet.
    for (const DLGTEMPLATE* t : templates) {
        pages->dwSize = sizeof *pages;
        // This flag makes the page read pResource, a template in memory, in place of a resource
        // name.
        pages->dwFlags = PSP_DLGINDIRECT;
        pages->pResource = t;
        pages->pfnDlgProc = OptionsPageProc;
        ++pages;
    }
}

// Handles what is queued for the whole thread and returns once the queue is empty, without
// waiting. IsDialogMessage goes first so that dialog keys such as Tab work; a message it has
// handled must not be dispatched a second time.
void PumpDialog(HWND dialog)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
}

// PropertySheet does not return until the sheet closes, so the responder is pushed first and ends
// by pressing OK. What it captures by reference lives in this function and so outlasts the call.
TEST(SheetLook, OptionsSheetIsFilledInAndLooksAsExpected)
{
    InitCommonControls();
    // Has to come before the push below, or it would clear that responder too.
    automation::ClearDialogResponders();
    PROPSHEETPAGE pages[3] {};
    FillOptionsPages(pages, { &kGeneral, &kShow, &kPrint });
    PROPSHEETHEADER h {};
    h.dwSize = sizeof h;
    // PSH_PROPSHEETPAGE says that ppsp points at page structures and not at page handles.
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOCONTEXTHELP;
    h.pszCaption = "Options";
    h.nPages = 3;
    h.ppsp = pages;
    std::string shot = HomePath("options.png");
    bool tipsChecked = false;
    automation::PushDialogResponder([&](HWND sheet) {
        // Visit the second page and come back as a person would, by clicking its tab.
        HWND tab = automation::FindWindowByClass(WC_TABCONTROL, sheet);
        automation::PressKeys(sheet, MOD_CONTROL, VK_TAB);
        PumpDialog(sheet);
        RECT item {};
        // The rectangle is in the tab control's own coordinates, hence the click on its middle is
        // aimed at tab and not at the sheet.
        SendMessage(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
        automation::ClickAt(tab, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
        PumpDialog(sheet);
        // The template spells this "Show &tips"; the search text goes without the mnemonic mark.
        HWND tips = automation::FindWindowByText(sheet, "Show tips");
        automation::Click(tips);
        PumpDialog(sheet);
        // Read after the pump, when the click has been handled. The box began clear, so a checked
        // state shows that the click arrived.
        tipsChecked = automation::CheckState(tips) == BST_CHECKED;
        // A change enables Apply.
        HWND page = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        // OptionsPageProc ignores the check box's command message and so does not report the
        // change itself; the test does it on the page's behalf.
        SendMessage(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        // A fixed focus keeps the focus mark in the same place from one picture to the next.
        SetFocus(tips);
        UpdateWindow(sheet);
        PumpDialog(sheet);
        // EXPECT and not ASSERT: a failed ASSERT would leave the lambda before OK is clicked, and
        // the modal sheet would stay open.
        EXPECT_TRUE(automation::SaveWindowPng(sheet, shot));
        automation::Click(automation::FindWindowByText(sheet, "OK"));
        PumpDialog(sheet);
    });
    // 1 is the result for a sheet closed with its changes accepted.
    EXPECT_EQ(PropertySheet(&h), 1);
    EXPECT_TRUE(tipsChecked);

    auto picture = glimmora::display::LoadPng(shot);
    ASSERT_NE(picture, nullptr);
    // Saved before the comparison, so the copy can be had even when the expected picture is absent
    // or differs.
    if (const char* keep = std::getenv("GLIMMORA_KEEP_SHEET_PNG"))
        picture->SavePng(keep); // how the expectation in tests/data is made again
    auto expected
        = glimmora::display::LoadPng(glimmora::test::TestDataFolder() + "/options_sheet.png");
    ASSERT_NE(expected, nullptr) << "tests/data/options_sheet.png is missing";
    // Equal sizes are required first, as the comparison sets the two pictures side by side.
    ASSERT_EQ(picture->Width(), expected->Width());
    ASSERT_EQ(picture->Height(), expected->Height());
    // Glyph edges may shift with the font library; the layout and colours may not.
    EXPECT_LT(DifferentShare(*picture, *expected), 0.01);
}

TEST(SheetLook, WizardShowsOnePageOverALineAndItsButtons)
{
    InitCommonControls();
    PROPSHEETPAGE pages[2] {};
    FillOptionsPages(pages, { &kShow, &kPrint });
    PROPSHEETHEADER h {};
    h.dwSize = sizeof h;
    // PSH_MODELESS makes PropertySheet return the window at once, so no responder is needed and
    // the test must destroy the window itself.
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD | PSH_MODELESS;
    h.pszCaption = "New slide show";
    h.nPages = 2;
    h.ppsp = pages;
    HWND wizard = reinterpret_cast<HWND>(PropertySheet(&h));
    ASSERT_NE(wizard, nullptr);
    // Naming Next without Back leaves Back disabled, which is checked at the end.
    SendMessage(wizard, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
    UpdateWindow(wizard);
    glimmora::test::DispatchQueued();
    std::string png = HomePath("wizard.png");
    ASSERT_TRUE(automation::SaveWindowPng(wizard, png));
    if (const char* keep = std::getenv("GLIMMORA_KEEP_WIZARD_PNG"))
        automation::SaveWindowPng(wizard, keep);
    // Rectangles are in screen coordinates; the client corner below is converted to match before
    // they are compared.
    auto rectOf = [&](int id) {
        RECT r {};
        GetWindowRect(GetDlgItem(wizard, id), &r);
        return r;
    };
    RECT back = rectOf(ID_WIZBACK), next = rectOf(ID_WIZNEXT), cancel = rectOf(IDCANCEL);
    RECT page {}, client {};
    GetWindowRect(reinterpret_cast<HWND>(SendMessage(wizard, PSM_GETCURRENTPAGEHWND, 0, 0)), &page);
    GetClientRect(wizard, &client);
    POINT corner { client.right, client.bottom };
    ClientToScreen(wizard, &corner);
    EXPECT_EQ(back.right, next.left); // Back and Next sit together
    EXPECT_GT(cancel.left, next.right); // Cancel keeps a gap
    EXPECT_EQ(back.top, cancel.top);
    EXPECT_GT(back.top, page.bottom); // below the page
    EXPECT_LT(cancel.right, corner.x);
    EXPECT_LT(cancel.bottom, corner.y);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(wizard, ID_WIZBACK)));
    DestroyWindow(wizard);
}

// Eight 16 x 16 pictures drawn in flat colours over a magenta mask colour.
HIMAGELIST ToolbarImages()
{
    // Pixels left in this colour become transparent when the strip is added, so no picture may use
    // it as ink.
    constexpr COLORREF kMask = RGB(255, 0, 255);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 8, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC, because a fresh memory DC holds a monochrome bitmap and would
    // yield one without colours.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 16 * 8, 16);
    HGDIOBJ old = SelectObject(dc, bmp);
    // FillRect leaves out the right and bottom edges: (3, 1, 13, 15) paints 10 x 14 pixels.
    auto fill = [&](int l, int t, int r, int b, COLORREF c) {
        RECT rc { l, t, r, b };
        HBRUSH brush = CreateSolidBrush(c);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
    };
    fill(0, 0, 128, 16, kMask);
    const COLORREF ink = RGB(40, 40, 40);
    fill(3, 1, 13, 15, ink); // new: a sheet of paper
    // White 8 x 12 inside ink 10 x 14 leaves a border one pixel wide.
    fill(4, 2, 12, 14, RGB(255, 255, 255));
    // Picture n starts at x = 16 * n, so the folder, picture 1, spans 16 to 31.
    fill(16 + 1, 4, 16 + 15, 14, RGB(200, 160, 40)); // open: a folder
    fill(16 + 1, 2, 16 + 7, 4, RGB(200, 160, 40));
    fill(32 + 2, 2, 32 + 14, 14, RGB(40, 70, 160)); // save: a disk
    fill(32 + 5, 3, 32 + 11, 7, RGB(230, 230, 230));
    fill(48 + 2, 2, 48 + 14, 14, RGB(60, 140, 70)); // slide show: a picture
    fill(48 + 3, 9, 48 + 13, 13, RGB(30, 90, 40));
    fill(64 + 6, 2, 64 + 10, 14, ink); // rotate left/right: arrows as bars
    fill(64 + 2, 2, 64 + 10, 5, ink);
    fill(80 + 6, 2, 80 + 10, 14, ink);
    fill(80 + 6, 2, 80 + 14, 5, ink);
    fill(96 + 2, 6, 96 + 14, 13, RGB(90, 90, 90)); // print
    fill(96 + 4, 2, 96 + 12, 6, RGB(255, 255, 255));
    fill(112 + 2, 2, 112 + 14, 6, RGB(70, 110, 180)); // view
    fill(112 + 2, 8, 112 + 14, 10, RGB(70, 110, 180));
    fill(112 + 2, 12, 112 + 14, 14, RGB(70, 110, 180));
    // The bitmap must be out of the DC before the image list reads it and before it is deleted.
    SelectObject(dc, old);
    // The 128-pixel strip is cut into 128 / 16 = 8 pictures, which the list copies; the caller
    // owns the list returned.
    ImageList_AddMasked(list, bmp, kMask);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return list;
}

TEST(SheetLook, FrameHasAToolbarAboveTheListAndAStatusBarBelow)
{
    InitCommonControls();
    ControlHost host(760, 440, true);
    LookScene s = BuildLookScene(host, 760, 440);
    DestroyWindow(s.progress);
    HWND tb = host.Create(TOOLBARCLASSNAME, TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, 0, 0, 0, 0, 7);
    // The toolbar must know the structure's size before buttons are added.
    SendMessage(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(tb, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    HIMAGELIST images = ToolbarImages();
    SendMessage(tb, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    auto button = [](int image, int id, BYTE style, BYTE state = TBSTATE_ENABLED) {
        TBBUTTON b {};
        b.iBitmap = image;
        b.idCommand = id;
        b.fsState = state;
        b.fsStyle = style;
        return b;
    };
    // Separators take an index too, so item index, picture and command differ: print is item 8,
    // picture 6, command 7. Its state of 0 leaves it disabled. The two neighbouring check-group
    // buttons form one group, with item 5 pressed.
    TBBUTTON buttons[] = { button(0, 1, BTNS_BUTTON), button(1, 2, BTNS_BUTTON),
        button(2, 3, BTNS_BUTTON), button(0, 0, BTNS_SEP), button(3, 4, BTNS_BUTTON),
        button(4, 5, BTNS_CHECKGROUP, TBSTATE_ENABLED | TBSTATE_CHECKED),
        button(5, 6, BTNS_CHECKGROUP), button(0, 0, BTNS_SEP), button(6, 7, BTNS_BUTTON, 0),
        button(7, 8, BTNS_DROPDOWN) };
    SendMessage(tb, TB_ADDBUTTONS, std::size(buttons), reinterpret_cast<LPARAM>(buttons));
    // Sent after the images and buttons, which decide the height, and before that height is
    // measured.
    SendMessage(tb, TB_AUTOSIZE, 0, 0);
    RECT tr {};
    GetWindowRect(tb, &tr);
    // With a bar of 28 and a status bar of 20, for example, the list would get 440 - 28 - 20 =
    // 392.
    int barH = tr.bottom - tr.top;
    RECT lr {};
    GetWindowRect(s.list, &lr);
    RECT sr {};
    GetWindowRect(s.status, &sr);
    // The list fills what the two bars leave.
    MoveWindow(s.list, 0, barH, 760, 440 - barH - (sr.bottom - sr.top), TRUE);
    // The pointer rests on Open.
    RECT open {};
    SendMessage(tb, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&open));
    PostMessage(tb, WM_MOUSEMOVE, 0, MAKELPARAM(open.left + 5, open.top + 5));
    // The move is handled first, so that the hot button is part of what UpdateWindow then paints.
    glimmora::test::DispatchQueued();
    UpdateWindow(host.hwnd);
    glimmora::test::DispatchQueued();
    std::string png = HomePath("frame.png");
    ASSERT_TRUE(automation::SaveWindowPng(host.hwnd, png));
    if (const char* keep = std::getenv("GLIMMORA_KEEP_FRAME_PNG"))
        automation::SaveWindowPng(host.hwnd, keep);

    // The DC covers the toolbar's client area, so item rectangles serve as pixel positions
    // unchanged.
    HDC dc = GetDC(tb);
    // The bar is the face colour; the checked button shows the light fill; the hot one an
    // edge in the highlight colour; the pictures are drawn.
    EXPECT_EQ(GetPixel(dc, 700, barH / 2), GetSysColor(COLOR_BTNFACE));
    RECT checked {};
    SendMessage(tb, TB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&checked));
    // Two pixels in from the corner is past the button's edge but short of its picture.
    EXPECT_EQ(GetPixel(dc, checked.left + 2, checked.top + 2), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(GetPixel(dc, open.left, open.top + 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT save {};
    SendMessage(tb, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&save));
    int cx = (save.left + save.right) / 2, cy = (save.top + save.bottom) / 2;
    // The disk fills rows 2 to 13 with a pale label in rows 3 to 6. Four below the centre of a
    // centred picture is about row 12, clear of the label and still blue.
    EXPECT_EQ(GetPixel(dc, cx, cy + 4), RGB(40, 70, 160));
    // The disabled one (print) shows its shape embossed: the shadow colour over the highlight.
    RECT print {};
    SendMessage(tb, TB_GETITEMRECT, 8, reinterpret_cast<LPARAM>(&print));
    int inked = 0, coloured = 0;
    // One pixel is left off at each side, keeping the button's border out of the counts.
    for (int y = print.top + 1; y < print.bottom - 1; ++y)
        for (int x = print.left + 1; x < print.right - 1; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            inked += c == GetSysColor(COLOR_BTNSHADOW);
            // Counts anything outside the three embossing colours, so the picture's own grey
            // showing through would fail the test.
            coloured += c != GetSysColor(COLOR_BTNSHADOW) && c != GetSysColor(COLOR_BTNFACE)
                && c != GetSysColor(COLOR_BTNHIGHLIGHT);
        }
    // The printer's body is 12 x 7 = 84 pixels, so 40 leaves room for parts the highlight covers.
    EXPECT_GT(inked, 40);
    EXPECT_EQ(coloured, 0);
    ReleaseDC(tb, dc);
    POINT at { tr.left, tr.top };
    ScreenToClient(host.hwnd, &at);
    EXPECT_EQ(at.y, 0);
    DestroyWindow(tb);
    // A toolbar does not own its image list, so the test frees it, once the bar is gone.
    ImageList_Destroy(images);
}

} // namespace
