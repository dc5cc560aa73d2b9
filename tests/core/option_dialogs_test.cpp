// tests/core/option_dialogs_test.cpp
//
// The dialogs the options pages open, driven as a person would: the caption setup (its
// place and transparency checked, its template edited in the text-template dialog), the
// text-template dialog (Ctrl+Enter breaks a line, Enter confirms), the copy-name template
// dialog (an unusable template refused with the focus on it) and the colour picker. And the
// templates of every page and dialog: inside their dialog, no two controls on one another,
// every label wide enough for its text in the dialog's font.
#include "core/color_functions.h"
#include "core/corva_doc.h"
#include "core/dialogs/caption_setup_dialog.h"
#include "core/dialogs/color_picker_dialog.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/text_template_dialog.h"
#include "core/log_font.h"
#include "core/options.h"
#include "resources/corvan/options_dialogs.h"

#include "platform/afx/win_thread.h"
#include "platform/imaging/kit.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

void Pump(HWND dialog)
{
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!::IsWindow(dialog) || !::IsDialogMessage(dialog, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
}

class OptionDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { LoadOptions(); }
    void TearDown() override
    {
        InstallOptionsDialogHooks(nullptr);
        automation::ClearDialogResponders();
        automation::ClearShownMessageBoxes();
        CWnd::DeleteTempMap();
    }
    CCorvaDoc document; // a document for the template dialogs: they need one
};

TEST_F(OptionDialogsTest, CaptionSetupRefusesPlacesOutOfRangeAndEditsItsTemplate)
{
    CaptionBlock block = ReadImageCaptionBlock();
    const CaptionBlock before = block;
    // Out of range: refused, the focus on the field, the dialog still up.
    const struct {
        int id;
        const char* text;
    } refused[] = { { IDC_CAP_TRANSPARENCY, "300" }, { IDC_CAP_HEIGHT, "101" } };
    for (const auto& c : refused) {
        bool stayed = false, focused = false;
        automation::PushDialogResponder([&](HWND dialog) {
            automation::SetText(::GetDlgItem(dialog, c.id), c.text);
            automation::Click(::GetDlgItem(dialog, IDOK));
            Pump(dialog);
            stayed = ::IsWindow(dialog) != FALSE;
            focused = ::GetFocus() == ::GetDlgItem(dialog, c.id);
            automation::Click(::GetDlgItem(dialog, IDCANCEL));
        });
        EXPECT_FALSE(EditCaptionBlock(nullptr, &document, block)) << c.text;
        EXPECT_TRUE(stayed) << c.text;
        EXPECT_TRUE(focused) << c.text;
        EXPECT_EQ(block.transparency, before.transparency);
    }
    EXPECT_EQ(automation::ShownMessageBoxes().size(), std::size(refused));

    // In range, with the template changed in the text-template dialog on top.
    automation::PushDialogResponder([&](HWND dialog) {
        automation::SetText(::GetDlgItem(dialog, IDC_CAP_TRANSPARENCY), "200");
        automation::Click(::GetDlgItem(dialog, IDC_CAP_TEMPLATE_CHANGE));
        Pump(dialog);
        automation::Click(::GetDlgItem(dialog, IDOK));
    });
    automation::PushDialogResponder([&](HWND dialog) {
        automation::SetText(::GetDlgItem(dialog, IDC_TEXT_TEMPLATE_EDIT), "<Name> by day");
        automation::Click(::GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(EditCaptionBlock(nullptr, &document, block));
    EXPECT_EQ(block.transparency, 200u);
    EXPECT_STREQ(block.templ, "<Name> by day");
    // The block reaches the image window's options and the store.
    WriteImageCaptionBlock(block);
    SaveOptions();
    LoadOptions();
    EXPECT_STREQ(g_ImageViewTemplate, "<Name> by day");
    EXPECT_EQ(g_ImageCaptionsTransparency, 200u);
}

TEST_F(OptionDialogsTest, TextTemplateTakesCtrlEnterAsANewLineAndEnterAsOk)
{
    CString templ = "<Name>";
    automation::PushDialogResponder([&](HWND dialog) {
        HWND edit = ::GetDlgItem(dialog, IDC_TEXT_TEMPLATE_EDIT);
        EXPECT_EQ(::GetFocus(), edit);
        ::SendMessage(edit, EM_SETSEL, 6, 6);
        automation::PressKeys(edit, MOD_CONTROL, VK_RETURN);
        automation::TypeToFocus(dialog, "<Size>");
        Pump(dialog);
        automation::PressKeys(edit, 0, VK_RETURN);
    });
    ASSERT_TRUE(EditTextTemplate(nullptr, &document, 6, 0, 0, TRUE, templ));
    EXPECT_STREQ(templ, "<Name>\r\n<Size>");

    // Cancel, and no document at all, keep the template.
    automation::PushDialogResponder([&](HWND dialog) {
        automation::SetText(::GetDlgItem(dialog, IDC_TEXT_TEMPLATE_EDIT), "x");
        automation::PressKeys(dialog, 0, VK_ESCAPE);
    });
    EXPECT_FALSE(EditTextTemplate(nullptr, &document, 6, 0, 0, TRUE, templ));
    EXPECT_FALSE(EditTextTemplate(nullptr, nullptr, 6, 0, 0, TRUE, templ));
    EXPECT_STREQ(templ, "<Name>\r\n<Size>");
    EXPECT_EQ(automation::PendingDialogResponders(), 0u);
}

TEST_F(OptionDialogsTest, AnUnusableCopyNameTemplateIsRefused)
{
    OptionsDialogHooks hooks;
    hooks.validateNameTemplate = [](LPCTSTR templ, CString& examples) {
        examples = "Copy of MyImage.jpg";
        return CString(templ).Find('*') >= 0 ? 1 : 0;
    };
    InstallOptionsDialogHooks(&hooks);
    bool stayed = false, focused = false;
    std::string shown;
    CChangeTemplateDlg dlg(nullptr);
    dlg.m_template = "Copy of *";
    automation::PushDialogResponder([&](HWND dialog) {
        HWND edit = ::GetDlgItem(dialog, IDC_TPL_EDIT);
        automation::SetText(edit, "plain");
        automation::Click(::GetDlgItem(dialog, IDOK));
        Pump(dialog);
        stayed = ::IsWindow(dialog) != FALSE;
        focused = ::GetFocus() == edit;
        automation::Click(::GetDlgItem(dialog, IDC_TPL_DEFAULT));
        automation::Click(::GetDlgItem(dialog, IDC_TPL_TEST));
        Pump(dialog);
        shown = automation::WindowText(::GetDlgItem(dialog, IDC_TPL_RESULT));
        automation::Click(::GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(automation::ShownMessageBoxes()[0].text, "Invalid template!");
    EXPECT_EQ(shown, "Copy of MyImage.jpg");
    EXPECT_STREQ(dlg.m_template, kDefaultCopyNameTemplate);
}

TEST_F(OptionDialogsTest, TheColorPickerTakesTheColorUnderAClickOnThePicture)
{
    COLORREF color = 0x123456;
    EXPECT_FALSE(RunColorPickerDialog(nullptr, nullptr, &color));

    // Left half red, right half blue.
    KitBitmap bitmap {};
    ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 40, 20, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    for (LONG row = 0; row < 20; ++row)
        for (LONG col = 0; col < 40; ++col)
            KitPutPixelColor(&bitmap, row, col, col < 20 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    automation::ClearPlayedBeeps();
    automation::PushDialogResponder([&](HWND dialog) {
        HWND picture = ::GetDlgItem(dialog, IDC_PICKER_PICTURE);
        RECT client {};
        ::GetClientRect(picture, &client);
        // The picture is smaller than the control: shown at its size, centred. Ten pixels
        // right of its middle lie in its blue half.
        const int midX = client.right / 2, midY = client.bottom / 2;
        automation::ClickAt(picture, midX + 10, midY);
        // Above the fitted picture: nothing to take.
        automation::ClickAt(picture, midX, 1);
        Pump(dialog);
        automation::Click(::GetDlgItem(dialog, IDOK));
    });
    EXPECT_TRUE(RunColorPickerDialog(nullptr, &bitmap, &color));
    EXPECT_EQ(color, RGB(0, 0, 255));
    EXPECT_EQ(automation::PlayedBeeps().size(), 1u);
    KitFreeBitmap(&bitmap);
}

// Every template of the pages and their dialogs, made as a dialog: controls lie inside it,
// none covers another (a group box may hold others), and a label's text fits its width.
TEST_F(OptionDialogsTest, NoControlIsClippedOrCoversAnother)
{
    const DLGTEMPLATE* templates[32] = {};
    size_t count = 0;
    ListOptionsDialogs(templates, &count, std::size(templates));
    ASSERT_GT(count, 0u);
    InitCommonControls();
    for (size_t t = 0; t < count; ++t) {
        DLGTEMPLATE tmpl = *templates[t];
        tmpl.style = (tmpl.style & ~(WS_CHILD | DS_CONTROL)) | WS_POPUP;
        HWND dialog = ::CreateDialogIndirectParam(
            nullptr, &tmpl, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; },
            0);
        ASSERT_NE(dialog, nullptr) << t;
        SCOPED_TRACE(tmpl.caption && *tmpl.caption ? tmpl.caption : "page");
        RECT client {};
        ::GetClientRect(dialog, &client);
        struct Item {
            HWND hwnd;
            RECT rect;
            bool group;
        };
        std::vector<Item> items;
        for (HWND child = ::GetWindow(dialog, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT r {};
            ::GetWindowRect(child, &r);
            ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            const std::string cls = automation::WindowClassName(child);
            const LONG style = ::GetWindowLong(child, GWL_STYLE);
            const bool group = cls == "Button" && (style & 0x0F) == BS_GROUPBOX;
            // A combo box's rectangle takes in its dropped list; the closed box is what shows.
            if (cls == "ComboBox") {
                RECT shown {};
                ::SendMessage(child, CB_GETDROPPEDCONTROLRECT, 0, 0);
                ::GetClientRect(child, &shown);
                r.bottom = r.top + std::min<LONG>(shown.bottom, 24);
            }
            EXPECT_TRUE(
                r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << automation::WindowText(child) << " id " << ::GetDlgCtrlID(child);
            // Labels: the text in the dialog's font fits (check boxes and radios after
            // their box, about 16 pixels).
            const std::string text = automation::WindowText(child);
            if (!text.empty() && !group && text.find('\n') == std::string::npos
                && (cls == "Static" || cls == "Button")) {
                std::string shown;
                for (size_t i = 0; i < text.size(); ++i)
                    if (text[i] != '&' || (i + 1 < text.size() && text[i + 1] == '&'))
                        shown += text[i];
                HDC dc = ::GetDC(child);
                HGDIOBJ old = ::SelectObject(
                    dc, reinterpret_cast<HGDIOBJ>(::SendMessage(child, WM_GETFONT, 0, 0)));
                SIZE extent {};
                ::GetTextExtentPoint32(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
                ::SelectObject(dc, old);
                ::ReleaseDC(child, dc);
                const int box = (style & 0x0F) == BS_AUTOCHECKBOX
                        || (style & 0x0F) == BS_AUTORADIOBUTTON || (style & 0x0F) == BS_CHECKBOX
                        || (style & 0x0F) == BS_RADIOBUTTON
                    ? 16
                    : 0;
                const bool push = cls == "Button" && box == 0;
                EXPECT_LE(extent.cx + box + (push ? 4 : 0), r.right - r.left)
                    << "\"" << shown << "\" is clipped";
            }
            items.push_back({ child, r, group });
        }
        for (size_t i = 0; i < items.size(); ++i)
            for (size_t j = i + 1; j < items.size(); ++j) {
                if (items[i].group || items[j].group)
                    continue;
                RECT both {};
                EXPECT_FALSE(::IntersectRect(&both, &items[i].rect, &items[j].rect))
                    << automation::WindowText(items[i].hwnd) << " ("
                    << ::GetDlgCtrlID(items[i].hwnd) << ") and "
                    << automation::WindowText(items[j].hwnd) << " ("
                    << ::GetDlgCtrlID(items[j].hwnd) << ") overlap";
            }
        ::DestroyWindow(dialog);
    }
}

} // namespace

namespace {

TEST(ColorAndFontFunctions, PaletteNeighboursAveragesAndTheFontDialog)
{
    // An 8-bit grey picture: the nearest palette entry; a 24-bit one keeps the colour.
    KitBitmap grey {};
    ASSERT_EQ(KitCreateBitmap(&grey, KIT_MEMORY_CONVENTIONAL, 4, 2, 8, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    EXPECT_EQ(GetNearestPaletteColor(&grey, RGB(10, 12, 11)), RGB(11, 11, 11));
    KitBitmap colour {};
    ASSERT_EQ(KitCreateBitmap(&colour, KIT_MEMORY_CONVENTIONAL, 2, 1, 24, KIT_ORDER_BGR, nullptr,
                  KIT_VIEW_TOP_LEFT),
        KIT_SUCCESS);
    EXPECT_EQ(GetNearestPaletteColor(&colour, RGB(10, 12, 11)), RGB(10, 12, 11));
    // Two pixels: the means round half up.
    KitPutPixelColor(&colour, 0, 0, RGB(255, 0, 10));
    KitPutPixelColor(&colour, 0, 1, RGB(0, 0, 11));
    EXPECT_EQ(GetAverageColor(&colour), RGB(128, 0, 11));
    EXPECT_EQ(GetAverageColor(nullptr), 0u);
    KitFreeBitmap(&grey);
    KitFreeBitmap(&colour);

    // The font dialog: cancelled changes nothing; confirmed takes the font, in points when
    // the description keeps points.
    FontSpec font {};
    InitDefaultLogFont(&font.lf);
    font.lf.lfHeight = 10; // points
    font.color = RGB(1, 2, 3);
    const FontSpec before = font;
    automation::PushDialogResponder(
        [](HWND dialog) { automation::PressKeys(dialog, 0, VK_ESCAPE); });
    EXPECT_EQ(font.Choose(nullptr, kChooseFontEffects | kChooseFontPoints), 2);
    EXPECT_EQ(std::memcmp(&font.lf, &before.lf, sizeof font.lf), 0);
    EXPECT_EQ(font.color, before.color);
    automation::PushDialogResponder(
        [](HWND dialog) { automation::Click(::GetDlgItem(dialog, IDOK)); });
    EXPECT_EQ(font.Choose(nullptr, kChooseFontEffects | kChooseFontPoints), 1);
    EXPECT_EQ(font.lf.lfHeight, -10);
    automation::ClearDialogResponders();
}

TEST(DialogFunctions, HelpIdsAndTheRegisteredOwner)
{
    CString owner;
    EXPECT_FALSE(GetRegisteredOwner(owner));
    HKEY key = nullptr;
    ASSERT_EQ(
        ::RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const char name[] = "Ada Lovelace";
    ::RegSetValueEx(
        key, "RegisteredOwner", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
    ::RegCloseKey(key);
    EXPECT_TRUE(GetRegisteredOwner(owner));
    EXPECT_STREQ(owner, "Ada Lovelace");

    DLGTEMPLATE tmpl = *FindOptionsDialog(IDD_CHANGE_TEMPLATE);
    HWND dialog = ::CreateDialogIndirectParam(
        nullptr, &tmpl, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetItemHelpId(dialog, IDC_TPL_EDIT), 0u);
    SetItemHelpId(dialog, IDC_TPL_EDIT, 26300);
    EXPECT_EQ(GetItemHelpId(dialog, IDC_TPL_EDIT), 26300u);
    ::DestroyWindow(dialog);
}

} // namespace
