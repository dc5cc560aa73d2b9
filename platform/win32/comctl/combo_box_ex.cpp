// platform/win32/comctl/combo_box_ex.cpp
//
// The extended combo box. The child combo box keeps the texts (so typing a letter and the
// closed field work as in any combo box); this control keeps what the child cannot hold
// (pictures, indents, item data) in a list parallel to the child's, and draws each item.
#include "platform/win32/comctl/combo_box_ex.h"

#include "platform/win32/comctl/image_list.h"
#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <string>
#include <vector>

namespace glimmora::comctl {
namespace {

// Wraps an ordinary owner-drawn combo box so that its entries can carry a picture and an indent.
// OnMessage is the hub: it answers the CBEM_* and item-data messages from its own rows and hands
// the text queries and remaining CB_* messages to the child. Insert, Get and Set split an item
// between the child, which has its text, and m_items, which has the rest. When the child asks for
// a row to be painted, DrawItem joins the two again by index. Create has to succeed before items
// can be added, since Insert refuses without a child.
constexpr int kIndentStep = 10;

class ComboBoxEx final : public Control {
public:
    using Control::Control;

    // The row height depends on the font, so the rows are refitted after the child has the new
    // one. Before the child exists both steps do nothing.
    void OnFontChanged(WPARAM wParam, LPARAM lParam) override
    {
        if (m_combo)
            SendMessage(m_combo, WM_SETFONT, wParam, lParam);
        FitItemHeight();
    }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            return Create(*reinterpret_cast<CREATESTRUCT*>(lParam)) ? 0 : -1;
        // Only the width follows the new size. The height stays the one from creation, because a
        // drop-down combo box counts its list in its window height.
        case WM_SIZE:
            if (m_combo)
                SetWindowPos(m_combo, nullptr, 0, 0, LOWORD(lParam), m_dropHeight,
                    SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        case WM_SETFOCUS:
            if (m_combo)
                SetFocus(m_combo);
            return 0;
        case WM_ENABLE:
            if (m_combo)
                EnableWindow(m_combo, static_cast<BOOL>(wParam));
            return 0;
        // Commands from menus and accelerators have lParam 0, which would equal a null m_combo,
        // hence the second test.
        case WM_COMMAND:
            // The child's notifications are the control's own to its parent.
            if (reinterpret_cast<HWND>(lParam) == m_combo && m_combo)
                return SendMessage(GetParent(m_hwnd), WM_COMMAND,
                    MAKEWPARAM(GetDlgCtrlID(m_hwnd), HIWORD(wParam)),
                    reinterpret_cast<LPARAM>(m_hwnd));
            return 0;
        // This can arrive while Create is still inside CreateWindowEx, before m_combo is set, so
        // ItemHeight works without the child.
        case WM_MEASUREITEM:
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight
                = static_cast<UINT>(ItemHeight());
            return TRUE;
        case WM_DRAWITEM:
            DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_ERASEBKGND:
            return 1; // the child covers all of it
        // Neither list is destroyed here: the old one goes back to the caller. Rows are refitted
        // before the repaint because the picture height counts in ItemHeight.
        case CBEM_SETIMAGELIST: {
            HIMAGELIST old = m_images;
            m_images = reinterpret_cast<HIMAGELIST>(lParam);
            FitItemHeight();
            if (m_combo)
                InvalidateRect(m_combo, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case CBEM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(m_images);
        case CBEM_GETCOMBOCONTROL:
            return reinterpret_cast<LRESULT>(m_combo);
        case CBEM_INSERTITEM:
            return Insert(reinterpret_cast<const COMBOBOXEXITEM*>(lParam));
        case CBEM_GETITEM:
            return Get(reinterpret_cast<COMBOBOXEXITEM*>(lParam));
        case CBEM_SETITEM:
            return Set(reinterpret_cast<const COMBOBOXEXITEM*>(lParam));
        // Must stay ahead of the default branch, which would pass the deletion to the child alone
        // and leave m_items one row too long. CBEM_DELETEITEM is the same message and ends here
        // too.
        case CB_DELETESTRING: {
            if (wParam >= m_items.size())
                return CB_ERR;
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(wParam));
            return SendMessage(m_combo, CB_DELETESTRING, wParam, 0);
        }
        case CB_RESETCONTENT:
            m_items.clear();
            return SendMessage(m_combo, CB_RESETCONTENT, 0, 0);
        // Item data is answered from m_items and the child is not asked. A stored value of -1
        // reads the same as CB_ERR.
        case CB_GETITEMDATA:
            return wParam < m_items.size() ? m_items[wParam].data : CB_ERR;
        case CB_SETITEMDATA:
            if (wParam >= m_items.size())
                return CB_ERR;
            m_items[wParam].data = lParam;
            return TRUE;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            return m_combo ? SendMessage(m_combo, msg, wParam, lParam) : 0;
        default:
            // The other combo box messages act on the child.
            if (msg >= CB_GETEDITSEL && msg <= CB_GETCOMBOBOXINFO && m_combo)
                return SendMessage(m_combo, msg, wParam, lParam);
            return DefWindowProc(m_hwnd, msg, wParam, lParam);
        }
    }

private:
    struct Item {
        int image = -1;
        int selectedImage = -1;
        int indent = 0;
        LPARAM data = 0;
    };

    bool Create(const CREATESTRUCT& cs)
    {
        m_dropHeight = cs.cy;
        const DWORD kind = static_cast<DWORD>(cs.style) & 0x3u; // simple, drop-down or list
        // CBS_HASSTRINGS makes the child keep copies of the texts, which DrawItem and Get read
        // back with CB_GETLBTEXT; an owner-drawn combo box without it keeps only the caller's
        // pointer value.
        m_combo = CreateWindowEx(0, "ComboBox", "",
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | kind | CBS_OWNERDRAWFIXED
                | CBS_HASSTRINGS,
            0, 0, cs.cx, cs.cy, m_hwnd,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(GetDlgCtrlID(m_hwnd))), nullptr, nullptr);
        return m_combo != nullptr;
    }

    int ImageWidth() const
    {
        int cx = 0, cy = 0;
        return m_images && ImageList_GetIconSize(m_images, &cx, &cy) ? cx : 0;
    }

    // The taller of font and picture plus 2 pixels: a font of 13 with pictures of 16 gives 18.
    // Without an image list cy stays 0 and the font decides.
    int ItemHeight() const
    {
        int cx = 0, cy = 0;
        if (m_images)
            ImageList_GetIconSize(m_images, &cx, &cy);
        return std::max(fontHeight(), cy) + 2;
    }

    void FitItemHeight()
    {
        if (!m_combo)
            return;
        // Index 0 sets the height of all list rows, as the child is of the fixed owner-drawn kind;
        // index -1 sets the closed field, which is sized separately.
        SendMessage(m_combo, CB_SETITEMHEIGHT, 0, ItemHeight());
        SendMessage(m_combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), ItemHeight());
    }

    // Copies just the fields named in the mask, so Set leaves the others as they were and Insert
    // keeps the defaults of Item. An image given without a selected image serves for both: iImage
    // 3 alone stores 3 and 3, while 3 with iSelectedImage 4 stores 3 and 4.
    static void Take(Item& item, const COMBOBOXEXITEM& from)
    {
        if (from.mask & CBEIF_IMAGE)
            item.image = from.iImage;
        if (from.mask & CBEIF_SELECTEDIMAGE)
            item.selectedImage = from.iSelectedImage;
        else if (from.mask & CBEIF_IMAGE)
            item.selectedImage = from.iImage;
        if (from.mask & CBEIF_INDENT)
            item.indent = std::max(from.iIndent, 0);
        if (from.mask & CBEIF_LPARAM)
            item.data = from.lParam;
    }

    LRESULT Insert(const COMBOBOXEXITEM* from)
    {
        if (!from || !m_combo)
            return -1;
        // A negative index or one past the end appends: with 3 items, -1 and 7 both become 3,
        // while 1 stays 1.
        const size_t at = from->iItem < 0 || static_cast<size_t>(from->iItem) > m_items.size()
            ? m_items.size()
            : static_cast<size_t>(from->iItem);
        const char* text = (from->mask & CBEIF_TEXT) && from->pszText ? from->pszText : "";
        const LRESULT index = SendMessage(
            m_combo, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        // The child goes first and m_items grows only if it accepted the text, so a refused
        // insertion leaves both sides unchanged.
        if (index < 0)
            return -1;
        Item item;
        Take(item, *from);
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), item);
        return index;
    }

    LRESULT Get(COMBOBOXEXITEM* out) const
    {
        if (!out || out->iItem < 0 || static_cast<size_t>(out->iItem) >= m_items.size())
            return FALSE;
        const Item& item = m_items[static_cast<size_t>(out->iItem)];
        if ((out->mask & CBEIF_TEXT) && out->pszText && out->cchTextMax > 0) {
            // CB_GETLBTEXT takes no buffer size, so the length is asked first: 5 characters need 6
            // bytes. An error of -1 is raised to 0 and leaves a one-byte buffer.
            const LRESULT length = SendMessage(m_combo, CB_GETLBTEXTLEN, out->iItem, 0);
            std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
            SendMessage(m_combo, CB_GETLBTEXT, out->iItem, reinterpret_cast<LPARAM>(text.data()));
            CopyText(text.c_str(), out->pszText, out->cchTextMax);
        }
        if (out->mask & CBEIF_IMAGE)
            out->iImage = item.image;
        if (out->mask & CBEIF_SELECTEDIMAGE)
            out->iSelectedImage = item.selectedImage;
        if (out->mask & CBEIF_INDENT)
            out->iIndent = item.indent;
        if (out->mask & CBEIF_LPARAM)
            out->lParam = item.data;
        return TRUE;
    }

    LRESULT Set(const COMBOBOXEXITEM* from)
    {
        if (!from || from->iItem < 0 || static_cast<size_t>(from->iItem) >= m_items.size())
            return FALSE;
        Take(m_items[static_cast<size_t>(from->iItem)], *from);
        if ((from->mask & CBEIF_TEXT) && from->pszText) {
            // The child has no call to change a text: the entry is put back with the new one.
            const LRESULT selected = SendMessage(m_combo, CB_GETCURSEL, 0, 0);
            // Sent straight to the child: going through this control's own CB_DELETESTRING would
            // also erase the m_items row that Take has just updated.
            SendMessage(m_combo, CB_DELETESTRING, from->iItem, 0);
            SendMessage(
                m_combo, CB_INSERTSTRING, from->iItem, reinterpret_cast<LPARAM>(from->pszText));
            // Deleting the selected entry clears the child's selection, so it is set again once
            // the entry is back at the same index.
            if (selected == from->iItem)
                SendMessage(m_combo, CB_SETCURSEL, selected, 0);
        }
        InvalidateRect(m_combo, nullptr, TRUE);
        return TRUE;
    }

    void DrawItem(const DRAWITEMSTRUCT& d) const
    {
        const bool selected = (d.itemState & ODS_SELECTED) != 0;
        const bool field = (d.itemState & ODS_COMBOBOXEDIT) != 0;
        FillSys(d.hDC, d.rcItem, selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        // An empty closed field is drawn with itemID -1. The background is already filled by then,
        // so returning here leaves a blank row.
        if (d.itemID == static_cast<UINT>(-1) || d.itemID >= m_items.size())
            return;
        const Item& item = m_items[d.itemID];
        RECT r = d.rcItem;
        // The closed field ignores the indent. In the list, indent 2 starts at 2 + 20 = 22 pixels;
        // a picture 16 wide then puts the text at 22 + 16 + 4 = 42.
        r.left += 2 + (field ? 0 : item.indent * kIndentStep);
        if (m_images) {
            int cx = 0, cy = 0;
            ImageList_GetIconSize(m_images, &cx, &cy);
            // The closed field keeps the normal picture even when highlighted; the selected one
            // appears only in the list.
            const int image = selected && !field ? item.selectedImage : item.image;
            if (image >= 0)
                ImageList_Draw(m_images, image, d.hDC, r.left, r.top + (r.bottom - r.top - cy) / 2,
                    ILD_TRANSPARENT);
            r.left += cx + 4;
        }
        const LRESULT length = SendMessage(m_combo, CB_GETLBTEXTLEN, d.itemID, 0);
        std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
        SendMessage(m_combo, CB_GETLBTEXT, d.itemID, reinterpret_cast<LPARAM>(text.data()));
        HGDIOBJ old = SelectObject(d.hDC, font());
        DrawCellText(d.hDC, r, text.c_str(), Align::Left,
            GetSysColor(selected ? COLOR_HIGHLIGHTTEXT
                                 : (IsWindowEnabled(m_hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT)));
        SelectObject(d.hDC, old);
    }

    HWND m_combo = nullptr;
    HIMAGELIST m_images = nullptr;
    int m_dropHeight = 0;
    // Get and DrawItem pair row i with the child's entry i, so code that adds or removes entries
    // has to change both sides.
    std::vector<Item> m_items;
};

} // namespace

bool RegisterComboBoxExClass()
{
    return RegisterControlClass(WC_COMBOBOXEX, ControlProc<ComboBoxEx>, -1);
}

} // namespace glimmora::comctl
