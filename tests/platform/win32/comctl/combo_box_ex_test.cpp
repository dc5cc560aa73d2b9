// tests/platform/win32/comctl/combo_box_ex_test.cpp
//
// The extended combo box: items with a picture of the image list before their text, their
// data and texts kept beside the child combo box's entries, the child's notices reported
// under the control's own id, and the closed field drawing the chosen item's picture.
#include "tests/platform/win32/comctl/control_host.h"

#include "platform/win32/gdi/gdi.h"

#include <gtest/gtest.h>

#include <vector>

using namespace glimmora::test;

namespace {

LRESULT InsertItem(HWND box, int at, const char* text, int image, LPARAM data)
{
    COMBOBOXEXITEM item {};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM;
    item.iItem = at;
    item.pszText = const_cast<char*>(text);
    item.iImage = image;
    item.lParam = data;
    return SendMessage(box, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
}

std::string ComboBoxExItemText(HWND box, int index, int* image = nullptr)
{
    char text[64] = "";
    COMBOBOXEXITEM item {};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE;
    item.iItem = index;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!SendMessage(box, CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
        return "<none>";
    if (image)
        *image = item.iImage;
    return text;
}

TEST(ComboBoxEx, ItemsKeepTheirPicturesDataAndTextsInOrder)
{
    InitCommonControls();
    ControlHost host;
    HWND box = host.Create(WC_COMBOBOXEX, CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 120, 77);
    ASSERT_NE(box, nullptr);
    HWND combo = reinterpret_cast<HWND>(SendMessage(box, CBEM_GETCOMBOCONTROL, 0, 0));
    ASSERT_NE(combo, nullptr);
    HIMAGELIST images = SolidImages({ RGB(200, 0, 0), RGB(0, 0, 200) });
    EXPECT_EQ(SendMessage(box, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)), 0);
    EXPECT_EQ(InsertItem(box, -1, "Red", 0, 11), 0);
    EXPECT_EQ(InsertItem(box, -1, "Blue", 1, 22), 1);
    EXPECT_EQ(InsertItem(box, 0, "Plain", -1, 33), 0); // before the others
    EXPECT_EQ(InsertItem(box, 99, "Last", 0, 44), 3); // past the end: at the end
    EXPECT_EQ(SendMessage(box, CB_GETCOUNT, 0, 0), 4);
    int image = 0;
    EXPECT_EQ(ComboBoxExItemText(box, 0, &image), "Plain");
    EXPECT_EQ(image, -1);
    EXPECT_EQ(ComboBoxExItemText(box, 2, &image), "Blue");
    EXPECT_EQ(image, 1);
    EXPECT_EQ(ComboBoxExItemText(box, 4), "<none>");
    EXPECT_EQ(SendMessage(box, CB_GETITEMDATA, 1, 0), 11);
    EXPECT_EQ(SendMessage(box, CB_GETITEMDATA, 9, 0), CB_ERR);

    // A new text for the selected item keeps it selected.
    SendMessage(box, CB_SETCURSEL, 2, 0);
    COMBOBOXEXITEM change {};
    change.mask = CBEIF_TEXT;
    change.iItem = 2;
    change.pszText = const_cast<char*>("Navy");
    EXPECT_TRUE(SendMessage(box, CBEM_SETITEM, 0, reinterpret_cast<LPARAM>(&change)));
    EXPECT_EQ(ComboBoxExItemText(box, 2, &image), "Navy");
    EXPECT_EQ(image, 1);
    EXPECT_EQ(SendMessage(box, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessage(box, CBEM_DELETEITEM, 0, 0), 3);
    EXPECT_EQ(SendMessage(box, CB_GETITEMDATA, 0, 0), 11) << "the data moved with the items";
    EXPECT_EQ(SendMessage(box, CBEM_DELETEITEM, 7, 0), CB_ERR);

    // The child's notices come from the control, under its own id.
    host.commands.clear();
    SetFocus(combo);
    SendMessage(combo, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(SendMessage(box, CB_GETCURSEL, 0, 0), 2);
    bool reported = false;
    for (const HostEvent& e : host.commands)
        reported = reported || (e.code == 77 && e.from == box && e.pos == CBN_SELCHANGE);
    EXPECT_TRUE(reported);
    DestroyWindow(box);
    ImageList_Destroy(images);
}

// The closed field shows the chosen item's picture before its text; an item without one
// shows none.
TEST(ComboBoxEx, TheFieldShowsTheChosenItemsPicture)
{
    InitCommonControls();
    ControlHost host(400, 300, true);
    HWND box = host.Create(WC_COMBOBOXEX, CBS_DROPDOWNLIST | WS_VSCROLL, 10, 10, 150, 120);
    ASSERT_NE(box, nullptr);
    HIMAGELIST images = SolidImages({ RGB(200, 0, 0), RGB(0, 0, 200) });
    SendMessage(box, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    InsertItem(box, -1, "None", -1, 0);
    InsertItem(box, -1, "Blue", 1, 0);
    HWND combo = reinterpret_cast<HWND>(SendMessage(box, CBEM_GETCOMBOCONTROL, 0, 0));
    auto pictureColour = [&] {
        RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        RECT r {};
        GetClientRect(combo, &r);
        HDC dc = GetDC(combo);
        const COLORREF c = GetPixel(dc, 12, r.bottom / 2); // inside the picture's square
        ReleaseDC(combo, dc);
        return c;
    };
    SendMessage(box, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(pictureColour(), RGB(0, 0, 200));
    SendMessage(box, CB_SETCURSEL, 0, 0);
    EXPECT_NE(pictureColour(), RGB(0, 0, 200));
    DestroyWindow(box);
    ImageList_Destroy(images);
}

} // namespace
