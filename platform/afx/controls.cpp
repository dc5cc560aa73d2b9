// platform/afx/controls.cpp
//
// The control classes' run-time classes, the members that read text back out of a control,
// and CMenu's handle map.
#include "platform/afx/controls.h"

#include "platform/afx/win_thread.h"

#include <functional>
#include <string>
#include <unordered_map>

// Wraps control messages in typed members and keeps track of which CMenu object stands for which
// menu handle. The members that insert or set fill a structure and mark in its mask the fields
// that count, where the message uses one. Those that read text either ask for the length first and
// go through ReadText, or retry with larger buffers. Menus use two maps per thread: permanent
// objects, entered by Attach and removed by Detach, and temporary ones that FromHandle makes on
// demand and DeleteTempMap frees.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CImageList, CObject)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CMenu, CObject)

CScrollBar* AfxScrollBarFromHandle(HWND hWnd)
{
    // Null both for a handle with no permanent object and for one whose object is of another
    // class.
    return dynamic_cast<CScrollBar*>(CWnd::FromHandlePermanent(hWnd));
}

namespace {

// Reads a text of known length through a message that fills a buffer.
CString ReadText(int length, const std::function<void(char*, int)>& fill)
{
    // The length messages report errors as -1, so a bad index ends here with an empty string and
    // fill is not called.
    if (length <= 0)
        return CString();
    // One character more than the length, for the terminating zero the control writes.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    fill(text.data(), length + 1);
    // Measured again up to the first zero, since the text copied may be shorter than the length
    // announced.
    text.resize(std::char_traits<char>::length(text.c_str()));
    return CString(std::move(text));
}

} // namespace

void CListBox::GetText(int nIndex, CString& rString) const
{
    // LB_GETTEXT takes no buffer size, so the room depends wholly on the length asked for just
    // before; the size argument is ignored for that reason.
    rString = ReadText(GetTextLen(nIndex), [&](char* buffer, int) {
        SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buffer));
    });
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    rString = ReadText(GetLBTextLen(nIndex), [&](char* buffer, int) {
        SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buffer));
    });
}

int CListCtrl::InsertColumn(
    int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN column {};
    column.mask = LVCF_FMT | LVCF_TEXT;
    column.fmt = nFormat;
    column.pszText = const_cast<LPSTR>(lpszColumnHeading);
    // -1 stands for "not given": the mask bit stays off and the control does not read the field.
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return static_cast<int>(SendMessage(
        LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&column)));
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    LVITEM item {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    // The structure also serves for reading text, so its pointer is not const; inserting an item
    // does not write through it.
    item.pszText = const_cast<LPSTR>(lpszItem);
    if (nImage != -1) {
        item.mask |= LVIF_IMAGE;
        item.iImage = nImage;
    }
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    // LVM_SETITEMTEXT takes the item from wParam and needs no mask, so only the column and the
    // text are filled in.
    LVITEM item {};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText);
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // The control answers with the length it copied; grow until the text fits.
    for (int size = 256; size <= (1 << 20); size *= 4) {
        // The sizes tried run 256, 1024, 4096 and on to 1048576.
        std::string buffer(static_cast<size_t>(size), '\0');
        LVITEM item {};
        item.iSubItem = nSubItem;
        item.pszText = buffer.data();
        item.cchTextMax = size;
        const int got = static_cast<int>(SendMessage(
            LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
        // A text that fills the buffer cannot be told from one that was cut, so it counts as too
        // long: 255 characters in the buffer of 256 lead to another try with 1024.
        if (got < size - 1) {
            buffer.resize(static_cast<size_t>(got > 0 ? got : 0));
            return CString(std::move(buffer));
        }
    }
    // A text too long for the largest buffer gives an empty string, not a shortened one.
    return CString();
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    // Only the state bits set in nMask change; the others keep their values.
    LVITEM item {};
    item.state = nState;
    item.stateMask = nMask;
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

int CListCtrl::GetSelectedCount() const
{
    int count = 0;
    // The search starts after -1 so that item 0 is included, and ends when no further selected
    // item is found. The cost grows with the selection.
    for (int i = GetNextItem(-1, LVNI_SELECTED); i >= 0; i = GetNextItem(i, LVNI_SELECTED))
        ++count;
    return count;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEM item {};
    // With this mask alone, the item's text, image and state are left as they are.
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM item {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // Failure gives 0, the same as an item whose stored value is 0.
    if (!SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
        return 0;
    return static_cast<DWORD_PTR>(item.lParam);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCT insert {};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPSTR>(lpszItem);
    return InsertItem(&insert);
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    for (int size = 256; size <= (1 << 20); size *= 4) {
        std::string buffer(static_cast<size_t>(size), '\0');
        TVITEM item {};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = hItem;
        item.pszText = buffer.data();
        item.cchTextMax = size;
        // TVM_GETITEM answers with success or failure, not a length, so a failed request ends the
        // search at once and a good one is measured by its terminating zero.
        if (!SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)))
            return CString();
        const size_t got = std::char_traits<char>::length(buffer.c_str());
        if (got < static_cast<size_t>(size - 1)) {
            buffer.resize(got);
            return CString(std::move(buffer));
        }
    }
    return CString();
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    TCITEM item {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>(lpszItem);
    return static_cast<LONG>(
        SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CStatusBarCtrl::GetText(int nPane, int* pType) const
{
    // One message gives both answers: the length in the low word and the drawing type in the high
    // word. 0x01000005 means 5 characters and type 0x0100, which is SBT_NOBORDERS.
    const LRESULT info = SendMessage(SB_GETTEXTLENGTH, static_cast<WPARAM>(nPane));
    if (pType)
        *pType = HIWORD(info);
    return ReadText(LOWORD(info), [&](char* buffer, int) {
        SendMessage(SB_GETTEXT, static_cast<WPARAM>(nPane), reinterpret_cast<LPARAM>(buffer));
    });
}

// ---- menus ------------------------------------------------------------------------------------

namespace {

// Objects in temporary belong to this structure and are deleted by it; those in permanent belong
// to whoever made them and are merely listed.
struct MenuMaps {
    // A thread that ends without an idle turn gives its temporary objects back here.
    ~MenuMaps() { DeleteTemporaries(); }

    void DeleteTemporaries()
    {
        for (auto& [hMenu, menu] : temporary) {
            // Clearing the handle first makes the DestroyMenu call in the CMenu destructor return
            // without effect, so the menu itself lives on.
            menu->m_hMenu = nullptr; // a temporary object never destroys the menu
            delete menu;
        }
        temporary.clear();
    }

    std::unordered_map<HMENU, CMenu*> permanent;
    std::unordered_map<HMENU, CMenu*> temporary;
};

MenuMaps& ThreadMenuMaps()
{
    // Each thread has its own maps, so an object attached on one thread is not found by FromHandle
    // on another.
    static thread_local MenuMaps maps;
    return maps;
}

} // namespace

// Takes the attached menu with it; call Detach first if the menu has to outlive the object.
CMenu::~CMenu()
{
    DestroyMenu();
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    MenuMaps& maps = ThreadMenuMaps();
    // An attached object wins over a temporary one, so callers get back the very object the
    // program made.
    if (auto it = maps.permanent.find(hMenu); it != maps.permanent.end())
        return it->second;
    // Indexing creates an empty slot for a new handle, which is filled at once. Later calls with
    // the same handle return the same object until DeleteTempMap runs.
    auto& slot = maps.temporary[hMenu];
    if (!slot) {
        slot = new CMenu;
        slot->m_hMenu = hMenu;
    }
    return slot;
}

// Pointers to temporary objects obtained from FromHandle on this thread are invalid afterwards and
// must not be kept.
void CMenu::DeleteTempMap()
{
    ThreadMenuMaps().DeleteTemporaries();
}

BOOL CMenu::Attach(HMENU hMenu)
{
    // An object holds one menu at a time, so a second is refused. Refusing null lets LoadMenu pass
    // a failed load straight in and return FALSE.
    if (!hMenu || m_hMenu)
        return FALSE;
    m_hMenu = hMenu;
    ThreadMenuMaps().permanent[hMenu] = this;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU hMenu = m_hMenu;
    if (hMenu) {
        auto& permanent = ThreadMenuMaps().permanent;
        // The entry is erased only if it names this object; a temporary object for the same handle
        // must not remove the permanent one. The caller gets the handle and has to see to the menu
        // from here on.
        if (auto it = permanent.find(hMenu); it != permanent.end() && it->second == this)
            permanent.erase(it);
    }
    m_hMenu = nullptr;
    return hMenu;
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    CWinApp* app = AfxGetApp();
    return Attach(::LoadMenu(app ? app->m_hInstance : nullptr, MAKEINTRESOURCE(nIDResource)));
}

// Detach runs before the menu is destroyed, so the map holds no entry for a dead handle that the
// system might give out again.
BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // A temporary object may stand for this menu's sub-menus: they go with it.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // The first call, without a buffer, only asks for the length; the second fills the string.
    // Both need the same nFlags, which say whether nIDItem is an id or a position. An item with no
    // text gives an empty string and 0.
    const int length = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    rString = ReadText(length,
        [&](char* buffer, int size) { ::GetMenuString(m_hMenu, nIDItem, buffer, size, nFlags); });
    return rString.GetLength();
}
