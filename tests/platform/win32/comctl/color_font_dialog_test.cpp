// tests/platform/win32/comctl/color_font_dialog_test.cpp
//
// The colour and font choosers answered through automation: picking a swatch, opening the
// full part and typing values, adding a custom colour, choosing a face, style, size and
// effects, a hook hiding controls, refused sizes, and bad input.
#include "tests/platform/win32/comctl/chooser_test.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

// Runs ChooseColor and ChooseFont with no user: each test queues a responder, and the call hands
// it the open dialog. The responder works the controls, saves what it saw in the test's locals and
// ends with a click on OK or Cancel, after which the call returns and the test checks the
// structure and those locals. Responders must therefore be queued before the call they answer. The
// last test queues none, as its calls fail before a dialog opens.
class ChooserTest : public ChooserFixture { };

// Clicks the centre of cell index of a swatch grid of columns columns and rows rows.
void ClickCell(HWND grid, int index, int columns, int rows)
{
    RECT r {};
    GetClientRect(grid, &r);
    int w = r.right / columns;
    int h = r.bottom / rows;
    // Row-major index: with 8 columns, index 45 is column 5 (45 % 8), row 5 (45 / 8), both from
    // zero. Half a cell is added so that the click lands clear of the cell's edges.
    automation::ClickAt(grid, (index % columns) * w + w / 2, (index / columns) * h + h / 2);
    glimmora::test::DispatchQueued();
}

TEST_F(ChooserTest, ColourPickedFromTheBasicGrid)
{
    COLORREF custom[16] {};
    CHOOSECOLOR cc {};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    bool fullPartHidden = false;
    automation::PushDialogResponder([&](HWND dialog) {
        // Read before any click, since COLOR_MIX would open the full part.
        fullPartHidden = !automation::IsVisible(GetDlgItem(dialog, COLOR_RED));
        ClickCell(GetDlgItem(dialog, COLOR_BASIC_GRID), 45, 8, 6);
        ClickAndRun(GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_TRUE(fullPartHidden);
    // Column 5 of a grey ramp running from 0 to 255 in seven steps: 5 * 255 / 7 is 182.
    EXPECT_EQ(cc.rgbResult, RGB(182, 182, 182)); // the sixth grey of eight
    EXPECT_EQ(automation::ShownDialogs().at(0).title, "Color");
}

TEST_F(ChooserTest, ColourTypedInTheFullPartAndAddedToTheCustomColours)
{
    COLORREF custom[16];
    for (COLORREF& c : custom)
        c = RGB(255, 255, 255);
    CHOOSECOLOR cc {};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    cc.rgbResult = RGB(10, 20, 30);
    // CC_RGBINIT makes rgbResult the starting colour; the 10 read back from the red field and the
    // untouched blue of 30 both depend on it.
    cc.Flags = CC_RGBINIT | CC_ANYCOLOR;
    std::string initialRed;
    automation::PushDialogResponder([&](HWND dialog) {
        ClickAndRun(GetDlgItem(dialog, COLOR_MIX));
        initialRed = automation::WindowText(GetDlgItem(dialog, COLOR_RED));
        automation::SetText(GetDlgItem(dialog, COLOR_RED), "200");
        automation::SetText(GetDlgItem(dialog, COLOR_GREEN), "999"); // held at 255
        // Lets whatever the two edits queued run before the colour is added.
        glimmora::test::DispatchQueued();
        ClickAndRun(GetDlgItem(dialog, COLOR_ADD));
        ClickAndRun(GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(initialRed, "10");
    EXPECT_EQ(cc.rgbResult, RGB(200, 255, 30));
    EXPECT_EQ(custom[0], RGB(200, 255, 30));
    EXPECT_EQ(custom[1], RGB(255, 255, 255));

    // Cancelled: the colour stays, the custom colour added is kept.
    automation::PushDialogResponder([&](HWND dialog) {
        // The same cc is used again, so this dialog starts from 200, 255, 30; picking another
        // colour makes a wrongly stored result visible after Cancel.
        ClickCell(GetDlgItem(dialog, COLOR_BASIC_GRID), 0, 8, 6);
        ClickAndRun(GetDlgItem(dialog, COLOR_MIX));
        ClickAndRun(GetDlgItem(dialog, COLOR_ADD));
        ClickAndRun(GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_FALSE(ChooseColor(&cc));
    // Zero tells a cancel from a failure, since ChooseColor returns FALSE for both.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(cc.rgbResult, RGB(200, 255, 30));
    // Adding starts at the first slot again in a new dialog, so the colour stored by the first run
    // is replaced.
    EXPECT_EQ(custom[0], RGB(255, 153, 153)); // the first basic colour, a light red
}

TEST_F(ChooserTest, FontChosenWithStyleSizeAndEffects)
{
    LOGFONT lf {};
    lf.lfHeight = -16; // 12 points at 96 pixels per inch
    std::strcpy(lf.lfFaceName, "Tahoma");
    CHOOSEFONT cf {};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
    cf.rgbColors = RGB(0, 0, 128);
    std::string face, size, colour;
    automation::PushDialogResponder([&](HWND dialog) {
        face = automation::WindowText(GetDlgItem(dialog, cmb1));
        size = automation::WindowText(GetDlgItem(dialog, cmb3));
        colour = automation::WindowText(GetDlgItem(dialog, cmb4));
        automation::Select(GetDlgItem(dialog, cmb2), 3); // Bold Italic
        automation::SetText(GetDlgItem(dialog, cmb3), "24");
        ClickAndRun(GetDlgItem(dialog, chx2));
        ClickAndRun(GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_EQ(face, "Tahoma");
    EXPECT_EQ(size, "12");
    EXPECT_EQ(colour, "Navy");
    EXPECT_STREQ(lf.lfFaceName, "Tahoma");
    // 24 points at 96 pixels per inch is 24 * 96 / 72 = 32, negative because it is a character
    // height.
    EXPECT_EQ(lf.lfHeight, -32);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_TRUE(lf.lfUnderline);
    EXPECT_FALSE(lf.lfStrikeOut);
    // iPointSize counts tenths of a point.
    EXPECT_EQ(cf.iPointSize, 240);
    EXPECT_EQ(cf.rgbColors, RGB(0, 0, 128));
    EXPECT_TRUE(cf.nFontType & BOLD_FONTTYPE);
    EXPECT_TRUE(cf.nFontType & ITALIC_FONTTYPE);
}

UINT_PTR HideColourHook(HWND dialog, UINT msg, WPARAM, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        ShowWindow(GetDlgItem(dialog, stc4), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, cmb4), SW_HIDE);
        return TRUE;
    }
    return FALSE;
}

TEST_F(ChooserTest, FontHookHidesTheColourAndBadSizesAreRefused)
{
    LOGFONT lf {};
    CHOOSEFONT cf {};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    // CF_EFFECTS asks for the colour controls, so only the hook can account for their being
    // hidden. CF_LIMITSIZE puts nSizeMin and nSizeMax into force.
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_ENABLEHOOK | CF_FIXEDPITCHONLY | CF_LIMITSIZE;
    cf.lpfnHook = HideColourHook;
    cf.nSizeMin = 8;
    cf.nSizeMax = 72;
    bool colourHidden = false;
    std::vector<std::string> faces;
    bool stayedOpen = false;
    automation::PushDialogResponder([&](HWND dialog) {
        colourHidden = !automation::IsVisible(GetDlgItem(dialog, cmb4))
            && !automation::IsVisible(GetDlgItem(dialog, stc4));
        faces = automation::ListItems(GetDlgItem(dialog, cmb1));
        // Queued ahead of the click, because the refusal's message box opens while the click is
        // being run and needs its answer waiting.
        automation::PushMessageBoxAnswer(IDOK);
        automation::SetText(GetDlgItem(dialog, cmb3), "big");
        ClickAndRun(GetDlgItem(dialog, IDOK));
        automation::PushMessageBoxAnswer(IDOK);
        automation::SetText(GetDlgItem(dialog, cmb3), "96");
        ClickAndRun(GetDlgItem(dialog, IDOK));
        // Taken after both refusals and before the valid size closes the dialog.
        stayedOpen = IsWindowVisible(dialog) != FALSE;
        automation::SetText(GetDlgItem(dialog, cmb3), "9");
        ClickAndRun(GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_TRUE(colourHidden);
    EXPECT_TRUE(stayedOpen);
    // An empty list would let the loop below pass without checking a face.
    ASSERT_FALSE(faces.empty());
    for (const std::string& face : faces)
        EXPECT_TRUE(
            face.find("Mono") != std::string::npos || face.find("Courier") != std::string::npos)
            << face;
    EXPECT_EQ(cf.iPointSize, 90);
    auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Size must be a number.");
    EXPECT_EQ(boxes[1].text, "Size must be between 8 and 72 points.");
}

TEST_F(ChooserTest, BadInputFailsWithItsError)
{
    COLORREF custom[16] {};
    CHOOSECOLOR cc {};
    // Each step repairs the previous fault before making the next, so every error code has a
    // single cause.
    cc.lStructSize = 4;
    cc.lpCustColors = custom;
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    cc.lpCustColors = custom;
    // The flag is set while lpfnHook is still null.
    cc.Flags = CC_ENABLEHOOK;
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));

    LOGFONT lf {};
    CHOOSEFONT cf {};
    cf.lStructSize = sizeof cf;
    // lpLogFont is still null here.
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    cf.lpLogFont = &lf;
    cf.Flags = CF_LIMITSIZE;
    cf.nSizeMin = 20;
    cf.nSizeMax = 10;
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_MAXLESSTHANMIN));
    EXPECT_FALSE(ChooseFont(nullptr));
    EXPECT_FALSE(ChooseColor(nullptr));
    // SetUp emptied this list, so an empty one shows that every call above failed before opening a
    // dialog.
    EXPECT_TRUE(automation::ShownDialogs().empty());
}

} // namespace
