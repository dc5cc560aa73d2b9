// tests/core/menu_painter_test.cpp
//
// Owner-drawn menus: items turned owner-drawn when a popup opens and back when the menu
// closes (texts with their accelerator bars restored, foreign items untouched), tool-bar
// images where the first tool bar wins, mnemonics, the plain form with the option off, a
// real popup tracked through the automation interface and saved as a picture, and the widest
// item of a popup shown whole, with and without tool-bar images.
#include "core/frame/menu_painter.h"

#include "core/dialogs/dialog_functions.h"
#include "core/options.h"

#include "platform/win32/user/automation.h"
#include "tests/support/text_ink.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

// The values run on from 500, so each command has a distinct, non-zero id. Zero is left for
// separators, both in the menus and in the tool-bar id lists below.
enum : UINT { ID_DELETE = 500, ID_ROTATE, ID_RENAME, ID_REFRESH, ID_FOREIGN };

// Reads by position, since a separator has no command id to look it up by. The buffer starts
// zeroed, so an item without text gives an empty string.
std::string ItemText(HMENU menu, int pos)
{
    char text[256] = {};
    GetMenuString(menu, pos, text, sizeof(text), MF_BYPOSITION);
    return text;
}

// Yields the item's application data: the address of a MenuItemRecord while the painter owns the
// item, zero for a plain item. The structure starts zeroed, so a failed query reads as zero too.
ULONG_PTR ItemData(HMENU menu, int pos)
{
    MENUITEMINFO info {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    GetMenuItemInfo(menu, pos, TRUE, &info);
    return info.dwItemData;
}

// Stands for data that another owner hung on an item. It is no valid address, so a painter that
// took it for a MenuItemRecord without checking would read through a wild pointer.
const DWORD kForeignData = 0x12345678;

// Builds the popup most tests share, and they rely on its positions: 0 Delete, 1 Rotate (checked),
// 2 separator, 3 Rename (no accelerator), 4 Refresh (grayed), 5 Foreign. The caller destroys the
// menu.
HMENU MakePopup()
{
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, ID_DELETE, "&Delete|Del");
    AppendMenu(menu, MF_STRING | MF_CHECKED, ID_ROTATE, "&Rotate 90\xC2\xB0 Left|Ctrl+L");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, ID_RENAME, "Re&name");
    AppendMenu(menu, MF_STRING | MF_GRAYED, ID_REFRESH, "&Refresh|F5");
    AppendMenu(menu, MF_STRING, ID_FOREIGN, "Foreign");
    MENUITEMINFO info {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    info.dwItemData = kForeignData;
    // Only position 5 gets data before the painter sees the menu, and that marks it as somebody
    // else's item, which must stay unconverted.
    SetMenuItemInfo(menu, 5, TRUE, &info);
    return menu;
}

// A strip of solid images, one colour per image.
HBITMAP MakeStrip(int count, int size, COLORREF base)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen DC because a new memory DC holds a monochrome one, and a
    // bitmap compatible with that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, count * size, size);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int i = 0; i < count; ++i) {
        // The step goes into the red byte, the lowest of a COLORREF: a base of RGB(200, 0, 0)
        // gives reds of 200 and 240. A third image on that base would reach 280 and carry into
        // green.
        HBRUSH brush = CreateSolidBrush(base + static_cast<COLORREF>(i * 40));
        RECT r { i * size, 0, (i + 1) * size, size };
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    // The strip has to be out of the DC before it is handed on, as a bitmap can be selected into
    // only one DC at a time. The caller deletes it.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// g_CoolMenu is global to the process, so it is put back after each test. Otherwise the test that
// turns it off would change how later ones behave.
class MenuPainterTest : public ::testing::Test {
protected:
    void SetUp() override { saved = g_CoolMenu; }
    void TearDown() override { g_CoolMenu = saved; }
    BOOL saved = TRUE;
};

TEST_F(MenuPainterTest, PopupsTurnOwnerDrawnAndBack)
{
    g_CoolMenu = TRUE;
    CMenuPainter painter;
    HMENU menu = MakePopup();
    painter.OnInitMenuPopup(menu, 0, FALSE);
    for (int pos : { 0, 1, 2, 3, 4 }) {
        EXPECT_TRUE(GetMenuState(menu, pos, MF_BYPOSITION) & MF_OWNERDRAW) << pos;
        const auto* record = reinterpret_cast<const MenuItemRecord*>(ItemData(menu, pos));
        // The null check comes first and ends the test, because the next line reads the magic
        // number through this pointer.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->magic, MenuItemRecord::kMagic);
    }
    const auto* del = reinterpret_cast<const MenuItemRecord*>(ItemData(menu, 0));
    // The record holds the text as it is drawn, with the bar turned into a tab, while the menu
    // gets its bar back on closing. With no tool bar added, the image index is -1.
    EXPECT_EQ(std::string(del->text), "&Delete\tDel");
    EXPECT_EQ(del->image, -1);
    EXPECT_FALSE(GetMenuState(menu, 5, MF_BYPOSITION) & MF_OWNERDRAW);
    EXPECT_EQ(ItemData(menu, 5), kForeignData);
    // The system menu is left alone.
    HMENU system = MakePopup();
    painter.OnInitMenuPopup(system, 0, TRUE);
    EXPECT_FALSE(GetMenuState(system, 0, MF_BYPOSITION) & MF_OWNERDRAW);

    // Not the end of the menu: nothing changes.
    painter.OnMenuSelect(ID_DELETE, MF_HILITE, menu);
    EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_OWNERDRAW);
    // Flags of 0xFFFF with a null menu are how WM_MENUSELECT reports that the menu has closed.
    // This is the painter's only cue here to turn the items back.
    painter.OnMenuSelect(0, 0xFFFF, nullptr);
    for (int pos : { 0, 1, 2, 3, 4 }) {
        EXPECT_FALSE(GetMenuState(menu, pos, MF_BYPOSITION) & MF_OWNERDRAW) << pos;
        // The data must be zero again, so that nothing left in the menu points at a record of the
        // painter's.
        EXPECT_EQ(ItemData(menu, pos), 0u);
    }
    EXPECT_EQ(ItemText(menu, 0), "&Delete|Del");
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(ItemData(menu, 5), kForeignData);
    DestroyMenu(menu);
    DestroyMenu(system);
}

TEST_F(MenuPainterTest, MeasuringAndDrawingOnlyTheirOwnItems)
{
    CMenuPainter painter;
    HMENU menu = MakePopup();
    // Converts the menu directly, without the popup and close messages, so the outcome does not
    // hang on g_CoolMenu.
    painter.ConvertMenu(menu, FALSE, TRUE);
    MEASUREITEMSTRUCT mis { ODT_MENU, 0, ID_DELETE, 0, 0, ItemData(menu, 0) };
    ASSERT_TRUE(painter.MeasureItem(&mis));
    EXPECT_GE(static_cast<int>(mis.itemHeight), GetSystemMetrics(SM_CYMENU));
    EXPECT_GT(mis.itemWidth, 0u);
    MEASUREITEMSTRUCT sep { ODT_MENU, 0, 0, 0, 0, ItemData(menu, 2) };
    ASSERT_TRUE(painter.MeasureItem(&sep));
    EXPECT_EQ(static_cast<int>(sep.itemHeight), GetSystemMetrics(SM_CYMENU) / 2);
    EXPECT_EQ(sep.itemWidth, 0u);
    // A refusal returns FALSE, which lets a window procedure pass the message on to whoever owns
    // the item.
    MEASUREITEMSTRUCT foreign { ODT_MENU, 0, ID_FOREIGN, 0, 0, kForeignData };
    EXPECT_FALSE(painter.MeasureItem(&foreign));
    // The data is a genuine record this time, so only the control type can make the painter
    // decline.
    MEASUREITEMSTRUCT list { ODT_LISTBOX, 1, 0, 0, 0, ItemData(menu, 0) };
    EXPECT_FALSE(painter.MeasureItem(&list));
    // The structure carries no device context, so the painter has to recognise the foreign data
    // before it draws anything.
    DRAWITEMSTRUCT dis {};
    dis.CtlType = ODT_MENU;
    dis.itemData = kForeignData;
    EXPECT_FALSE(painter.DrawItem(&dis));
    painter.ConvertMenu(menu, FALSE, FALSE);
    DestroyMenu(menu);
}

TEST_F(MenuPainterTest, MnemonicsExecuteOrSelectTheNextMatch)
{
    CMenuPainter painter;
    HMENU menu = MakePopup();
    painter.ConvertMenu(menu, FALSE, TRUE);
    // The result packs the item's position in the low word and the action in the high word. Case
    // is ignored: 'd' finds "&Delete" at 0 and 'N' finds "Re&name" at 3. A sole match is executed
    // at once, and 'x', matching nothing, gives 0.
    EXPECT_EQ(painter.OnMenuChar('d', 0, menu), MAKELRESULT(0, MNC_EXECUTE));
    EXPECT_EQ(painter.OnMenuChar('N', 0, menu), MAKELRESULT(3, MNC_EXECUTE));
    EXPECT_EQ(painter.OnMenuChar('x', 0, menu), 0);
    // "&Rotate" and "&Refresh": the first after the highlighted item, else the first.
    EXPECT_EQ(painter.OnMenuChar('r', 0, menu), MAKELRESULT(1, MNC_SELECT));
    // Sets by hand the highlight that the menu loop would give Rotate, so that the search for 'r'
    // starts after position 1 and reaches Refresh at 4.
    MENUITEMINFO hilite {};
    hilite.cbSize = sizeof(hilite);
    hilite.fMask = MIIM_STATE;
    hilite.fState = MFS_HILITE;
    SetMenuItemInfo(menu, 1, TRUE, &hilite);
    EXPECT_EQ(painter.OnMenuChar('r', 0, menu), MAKELRESULT(4, MNC_SELECT));
    painter.ConvertMenu(menu, FALSE, FALSE);
    DestroyMenu(menu);
}

TEST_F(MenuPainterTest, ToolBarImagesFirstToolBarWins)
{
    CMenuPainter painter;
    HBITMAP first = MakeStrip(2, 16, RGB(200, 0, 0));
    HBITMAP second = MakeStrip(3, 16, RGB(0, 0, 200));
    HBITMAP big = MakeStrip(1, 24, RGB(0, 200, 0));
    // A zero is a separator on the tool bar and uses up no image, so the ids after it map to the
    // next image in the strip: here Delete has image 0 and Rotate image 1.
    const WORD firstIds[] = { ID_DELETE, 0, ID_ROTATE };
    const WORD secondIds[] = { ID_ROTATE, ID_RENAME, 0, ID_REFRESH };
    const WORD bigIds[] = { ID_FOREIGN };
    EXPECT_TRUE(painter.AddToolBarImages(1, first, 16, 16, firstIds, 3));
    EXPECT_TRUE(painter.AddToolBarImages(2, second, 16, 16, secondIds, 4));
    // The images already held are 16 by 16, so a tool bar of another size is refused whole and its
    // command stays without an image.
    EXPECT_FALSE(painter.AddToolBarImages(3, big, 24, 24, bigIds, 1));
    EXPECT_EQ(painter.ImageOf(ID_DELETE), 0);
    EXPECT_EQ(painter.ImageOf(ID_ROTATE), 1); // from the first tool bar
    // The second strip is appended entire, the duplicate Rotate included: its images become 2, 3
    // and 4, and Rename, second in the strip, gets 3.
    EXPECT_EQ(painter.ImageOf(ID_RENAME), 3);
    EXPECT_EQ(painter.ImageOf(ID_REFRESH), 4);
    EXPECT_EQ(painter.ImageOf(ID_FOREIGN), -1);
    // A colour change reloads the same images in the same order.
    painter.OnSysColorChange();
    EXPECT_EQ(painter.ImageOf(ID_ROTATE), 1);
    EXPECT_EQ(painter.ImageOf(ID_REFRESH), 4);
    painter.Clear();
    EXPECT_EQ(painter.ImageOf(ID_DELETE), -1);
    EXPECT_FALSE(painter.LoadToolBarImages(999));
    DeleteObject(first);
    DeleteObject(second);
    DeleteObject(big);
}

TEST_F(MenuPainterTest, WithTheOptionOffBarsBecomeTabs)
{
    g_CoolMenu = FALSE;
    CMenuPainter painter;
    EXPECT_FALSE(painter.IsActive());
    HMENU menu = MakePopup();
    // Called in the same order as in PaintedMenuProc. With the option off, the bars still have to
    // become tabs, as the system draws these items itself and lines up accelerators at a tab.
    painter.PrepareMenuTexts(menu, 0, FALSE);
    painter.OnInitMenuPopup(menu, 0, FALSE);
    EXPECT_EQ(ItemText(menu, 1), "&Rotate 90\xC2\xB0 Left\tCtrl+L");
    EXPECT_EQ(ItemText(menu, 3), "Re&name");
    EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(menu, 4, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(GetMenuItemID(menu, 1), static_cast<UINT>(ID_ROTATE));
    EXPECT_FALSE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_OWNERDRAW);
    DestroyMenu(menu);
}

// --- A popup shown by a window that hands its menu messages to the painter -----------------

CMenuPainter* g_painter = nullptr;

// Reaches the painter through g_painter, so a test must set that before it tracks a popup and keep
// the painter alive until the popup has closed. Messages for items the painter declines fall
// through to DefWindowProc.
LRESULT CALLBACK PaintedMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITMENUPOPUP:
        g_painter->PrepareMenuTexts(
            reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam));
        g_painter->OnInitMenuPopup(reinterpret_cast<HMENU>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_MEASUREITEM:
        if (g_painter->MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)))
            return TRUE;
        break;
    case WM_DRAWITEM:
        if (g_painter->DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)))
            return TRUE;
        break;
    case WM_MENUSELECT:
        // Passes on the closing notice as well as ordinary selections; without it the items would
        // stay owner-drawn after the popup has gone.
        g_painter->OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        return 0;
    case WM_MENUCHAR:
        return g_painter->OnMenuChar(
            LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(MenuPainterTest, TrackedPopupIsPaintedAndRestoredWhenItCloses)
{
    g_CoolMenu = TRUE;
    CMenuPainter painter;
    g_painter = &painter;
    HBITMAP strip = MakeStrip(1, 16, RGB(0, 120, 215));
    const WORD ids[] = { ID_RENAME };
    painter.AddToolBarImages(1, strip, 16, 16, ids, 1);
    ASSERT_TRUE(RegisterWndClass("GlimmoraPaintedMenu", nullptr, PaintedMenuProc));
    HWND wnd = CreateWindowEx(0, "GlimmoraPaintedMenu", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    HMENU menu = MakePopup();
    std::vector<std::string> shown;
    // TrackPopupMenu does not return until the popup closes, so the input has to be arranged
    // beforehand. The responder runs while the popup is open, which is why it can check the
    // owner-drawn state; its references to locals stay valid for that time.
    automation::PushPopupInputResponder([&](HWND popup) {
        shown = automation::PopupMenuItems(popup);
        EXPECT_TRUE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_OWNERDRAW);
        automation::SaveWindowPng(popup, ::testing::TempDir() + "painted_menu.png");
        // The keys are posted, so the menu's own loop takes them after the responder returns. The
        // first Down selects Delete, the second Rotate, and Return chooses it.
        for (UINT key : { VK_DOWN, VK_DOWN, VK_RETURN })
            PostMessage(popup, WM_KEYDOWN, key, 0);
    });
    // TPM_RETURNCMD makes the call return the chosen command id in place of posting WM_COMMAND,
    // hence the cast from BOOL.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, 40, 40, 0, wnd, nullptr));
    EXPECT_EQ(chosen, static_cast<UINT>(ID_ROTATE));
    EXPECT_FALSE(shown.empty());
    EXPECT_FALSE(GetMenuState(menu, 0, MF_BYPOSITION) & MF_OWNERDRAW);
    EXPECT_EQ(ItemText(menu, 0), "&Delete|Del");
    DestroyMenu(menu);
    DestroyWindow(wnd);
    DeleteObject(strip);
    g_painter = nullptr;
}

// The widest item of a painted popup shows whole, its shortcut in its own column: the columns
// its ink takes on the popup are those its texts take drawn alone in the menu's font. The
// frames that paint their menus without tool-bar images (the image window's) measured their
// items with no box where a check mark's box is drawn, and cut the widest by a few pixels.
// Each item is the only one, so the widest, of its popup.
TEST_F(MenuPainterTest, TheWidestItemShowsWholeWithItsShortcut)
{
    g_CoolMenu = TRUE;
    ASSERT_TRUE(RegisterWndClass("GlimmoraPaintedMenu", nullptr, PaintedMenuProc));
    HWND wnd = CreateWindowEx(0, "GlimmoraPaintedMenu", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
        10, 10, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    // A stock object, so it is not deleted at the end.
    HFONT menuFont = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    struct Item {
        const char* text; // as the menu resource writes it
        const char* label; // and its two columns
        const char* shortcut;
    };
    const Item kItems[] = {
        { "&Technical Support Page", "&Technical Support Page", "" },
        { "&Home Page", "&Home Page", "" },
        { "Ro&tate the Picture 90\xC2\xB0 Left|Ctrl+Shift+L", "Ro&tate the Picture 90\xC2\xB0 Left",
            "Ctrl+Shift+L" },
    };
    HBITMAP strip = MakeStrip(1, 16, RGB(0, 120, 215));
    for (const bool images : { false, true })
        for (const Item& item : kItems) {
            SCOPED_TRACE(std::string(item.label) + (images ? ", with tool-bar images" : ""));
            // A fresh painter for each popup, so the rounds without images cannot pick any up from
            // another round.
            CMenuPainter painter;
            g_painter = &painter;
            const WORD ids[] = { ID_FOREIGN }; // a command of no item: the box stays empty
            if (images)
                painter.AddToolBarImages(1, strip, 16, 16, ids, 1);
            HMENU menu = CreatePopupMenu();
            AppendMenu(menu, MF_STRING, ID_DELETE, item.text);
            // No count of columns can be -1, so the comparison fails if the responder never ran or
            // gave up before measuring.
            int shown = -1;
            automation::PushPopupInputResponder([&](HWND popup) {
                // Forces any pending paint through now; otherwise the pixels could be read before
                // the item is drawn.
                UpdateWindow(popup);
                RECT r {};
                ASSERT_TRUE(automation::PopupMenuItemRect(popup, 0, &r));
                // The item's rectangle comes in screen coordinates, while the popup's DC counts
                // from its client area. Both corners are converted as two points.
                MapWindowPoints(nullptr, popup, reinterpret_cast<POINT*>(&r), 2);
                HDC dc = GetDC(popup);
                shown = glimmora::test::InkColumns(dc, r, GetSysColor(COLOR_MENU));
                ReleaseDC(popup, dc);
                // Closes the popup without choosing anything, which lets TrackPopupMenu return.
                PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 0);
            });
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, 40, 40, 0, wnd, nullptr);
            // Only columns with ink count, so the gap between label and shortcut does not matter
            // and the two widths simply add up. A cut label or overlapping columns would make the
            // shown count smaller. The shortcut is measured with DT_NOPREFIX, as an ampersand in
            // it would be no mnemonic.
            const int alone = glimmora::test::TextInkColumns(menuFont, item.label)
                + (*item.shortcut
                        ? glimmora::test::TextInkColumns(menuFont, item.shortcut, DT_NOPREFIX)
                        : 0);
            EXPECT_EQ(shown, alone);
            DestroyMenu(menu);
            g_painter = nullptr;
        }
    DeleteObject(strip);
    DestroyWindow(wnd);
}

} // namespace
