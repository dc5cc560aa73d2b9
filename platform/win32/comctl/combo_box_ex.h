// platform/win32/comctl/combo_box_ex.h
//
// The extended combo box ("ComboBoxEx32"): a combo box whose items show a picture of an
// image list before their text. It holds an owner-drawn combo box of the user layer as its
// child (CBEM_GETCOMBOCONTROL), draws its items, passes the CB_* messages on to it and
// reports the child's WM_COMMAND notifications to its own parent under its own id.
#pragma once

#include "platform/win32/comctl/common_controls.h"

#define WC_COMBOBOXEX "ComboBoxEx32"

#define CBEIF_TEXT 0x00000001u
#define CBEIF_IMAGE 0x00000002u
#define CBEIF_SELECTEDIMAGE 0x00000004u
#define CBEIF_OVERLAY 0x00000008u
#define CBEIF_INDENT 0x00000010u
#define CBEIF_LPARAM 0x00000020u

// One item; iItem -1 inserts at the end. An image index below 0 shows no picture (the text
// keeps its place after the picture's room).
struct COMBOBOXEXITEM {
    UINT mask;
    INT_PTR iItem;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int iOverlay;
    int iIndent; // in steps of 10 pixels
    LPARAM lParam;
};
using PCOMBOBOXEXITEM = COMBOBOXEXITEM*;

#define CBEM_INSERTITEM (WM_USER + 1) // lParam COMBOBOXEXITEM*; the index or -1
#define CBEM_SETIMAGELIST (WM_USER + 2) // lParam HIMAGELIST (not owned); the previous one
#define CBEM_GETIMAGELIST (WM_USER + 3)
#define CBEM_GETITEM (WM_USER + 4) // lParam COMBOBOXEXITEM* with mask and iItem; TRUE
#define CBEM_SETITEM (WM_USER + 5) // lParam COMBOBOXEXITEM*; TRUE
#define CBEM_DELETEITEM CB_DELETESTRING // wParam the index; the count left or CB_ERR
#define CBEM_GETCOMBOCONTROL (WM_USER + 6)

namespace glimmora::comctl {
bool RegisterComboBoxExClass();
}
