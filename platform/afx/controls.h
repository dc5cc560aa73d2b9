// platform/afx/controls.h
//
// The framework's control classes: thin CWnd wrappers that turn member calls into the
// controls' messages, over the standard controls (CButton ... CScrollBar), the common
// controls (CListCtrl ... CStatusBarCtrl), image lists and menus. An object gets its control
// by Create, or by DDX_Control/SubclassWindow on a dialog's control.
#pragma once

#include "platform/afx/wnd.h"
#include "platform/win32/comctl/comctl.h"

#include <string>

// Creates a child control of a class: the shared shape of every control's Create. CWnd's
// general Create stays out of the control's interface.
#define AFX_CONTROL_CREATE(className)                                                              \
private:                                                                                           \
    using CWnd::Create;                                                                            \
                                                                                                   \
public:                                                                                            \
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)                       \
    {                                                                                              \
        return CWnd::Create(className, nullptr, dwStyle, rect, pParentWnd, nID);                   \
    }

// The label goes in as the window text at creation, so this class writes its own Create: the
// shared macro passes null there.
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
    using CWnd::Create;

public:
    // The default id 0xFFFF is the usual one for labels that nobody looks up, and many statics may
    // share it. A label whose text changes later needs an id of its own to be found by.
    BOOL Create(
        LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF)
    {
        return CWnd::Create("Static", lpszText, dwStyle, rect, pParentWnd, nID);
    }
};

// Push buttons, check boxes, radio buttons and group boxes are one window class here; the BS_ bits
// in dwStyle choose between them.
class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
    using CWnd::Create;

public:
    BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CWnd::Create("Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
    }
    // 0 is unchecked, 1 checked and 2 the indeterminate state of a three-state box, so a plain
    // truth test takes 2 for checked.
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    // Sets this one control and sends the parent no click. With radio buttons the caller must also
    // clear the one that was set before.
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
    // A bit mask, not a single value: checked (0x1) while pressed (0x4) reads 0x5. Mask out the
    // bits wanted before comparing.
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    // Changes only the pressed look; the check state stays and no click is reported.
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
    // The BS_ bits live in the low 16 bits of the window style, the WS_ bits above them. A visible
    // child check box with style 0x50010003 gives 0x0003.
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFFu; }
    // Goes through the control's own message, since a button has to adopt a new style and not
    // merely store it. The redraw flag travels as the LPARAM.
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE)
    {
        SendMessage(BM_SETSTYLE, nStyle, bRedraw);
    }
};

// Positions are zero-based character offsets into the whole text, and a selection's end is one
// past its last character.
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    AFX_CONTROL_CREATE("Edit")
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE)
    {
        (void)bNoScroll;
        // SetSel(2, 5) selects characters 2, 3 and 4. SetSel(0, -1) selects everything, and a
        // start of -1 removes the selection.
        SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    }
    void GetSel(int& nStartChar, int& nEndChar) const
    {
        // The message writes a full DWORD through each pointer. Its return value packs both
        // positions into 16-bit halves, so a position such as 70000 can only be read this way.
        DWORD start = 0, end = 0;
        SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        // Equal values mean that nothing is selected and give the caret's place.
        nStartChar = static_cast<int>(start);
        nEndChar = static_cast<int>(end);
    }
    // Without a selection the text goes in at the caret. To append, first put both ends of the
    // selection at the text's length with SetSel. Unless bCanUndo is set, Undo can't take the
    // change back.
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        SendMessage(
            EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
    }
    // 0 asks for the control's own largest limit, not for an empty field. The limit holds back
    // typing and pasting, not text that the program sets.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
    void SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
    // The flag is raised by the user's edits and stays up until it is cleared, for instance by
    // SetModify(FALSE) after a save.
    BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
    void SetModify(BOOL bModified = TRUE)
    {
        SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified));
    }
    // The result tells whether the change worked, not what the previous setting was.
    BOOL SetReadOnly(BOOL bReadOnly = TRUE)
    {
        return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)));
    }
    // Counts lines as displayed, so wrapping adds to it; an empty control still reports 1.
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    // The standard edit control keeps one step, so a second Undo brings back what the first
    // removed.
    BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
};

// Items are addressed by zero-based index, and failures come back as negative LB_ codes, so test
// results against those and not against zero. An index holds good only until an insertion or
// deletion before it.
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    AFX_CONTROL_CREATE("ListBox")
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    // Meant for single-selection lists, where LB_ERR (-1) means no choice. Multiple-selection
    // lists are read with GetSel and GetSelCount.
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    // Passing -1 clears the selection and returns LB_ERR although it worked. The parent gets no
    // LBN_SELCHANGE, so the caller must do whatever that handler would.
    int SetCurSel(int nSelect)
    {
        return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect)));
    }
    // Positive when selected, 0 when not, LB_ERR for a bad index. Compare with > 0, because -1
    // also passes as true.
    int GetSel(int nIndex) const
    {
        return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(nIndex)));
    }
    // For multiple-selection lists. The flag is the WPARAM and the index the LPARAM, the reverse
    // of the neighbouring calls; index -1 applies the flag to the whole list.
    int SetSel(int nIndex, BOOL bSelect = TRUE)
    {
        return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(bSelect), nIndex));
    }
    // A single-selection list answers LB_ERR here, not 0 or 1.
    int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    // Returns where the item landed. With LBS_SORT that may be anywhere, so use this index for
    // SetItemData and not the old count.
    int AddString(LPCTSTR lpszItem)
    {
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)));
    }
    // Index -1 appends. The position is obeyed even under LBS_SORT, so mixing this with AddString
    // can leave a sorted list out of order.
    int InsertString(int nIndex, LPCTSTR lpszItem)
    {
        return static_cast<int>(SendMessage(
            LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem)));
    }
    // Returns the number of items left. Those after the deleted one move down by one, so a loop
    // that deletes several should run from the highest index to the lowest.
    int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    // Matches the start of an item without regard to case. The search begins after nStartAfter and
    // wraps round to the top; -1 searches from the first item.
    int FindString(int nStartAfter, LPCTSTR lpszItem) const
    {
        return static_cast<int>(SendMessage(
            LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
    }
    // Searches like FindString, but the whole item must match, still ignoring case.
    int FindStringExact(int nStartAfter, LPCTSTR lpszItem) const
    {
        return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nStartAfter),
            reinterpret_cast<LPARAM>(lpszItem)));
    }
    // Finds by prefix as FindString does, then selects the match. With no match it returns LB_ERR
    // and the selection stays as it was.
    int SelectString(int nStartAfter, LPCTSTR lpszItem)
    {
        return static_cast<int>(SendMessage(
            LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
    }
    // A bad index yields LB_ERR cast to DWORD_PTR, which looks the same as a stored value of -1.
    DWORD_PTR GetItemData(int nIndex) const
    {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
    }
    // The list keeps the bare value. If it is a pointer, the caller still owns the object and must
    // free it before the item goes.
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return static_cast<int>(SendMessage(
            LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
    }
    // The length leaves out the terminating zero, so a raw buffer needs one more character. LB_ERR
    // marks a bad index.
    int GetTextLen(int nIndex) const
    {
        return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)));
    }
    void GetText(int nIndex, CString& rString) const;
};

// Follows the list box call for call with CB_ messages and CB_ERR, but has a single selection and,
// depending on style, an edit field that follows it.
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    AFX_CONTROL_CREATE("ComboBox")
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    // CB_ERR also comes back when the user has typed into the edit field without picking an item.
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // -1 clears both the selection and the edit field. The parent gets no CBN_SELCHANGE.
    int SetCurSel(int nSelect)
    {
        return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect)));
    }
    // With CBS_SORT the returned index is the sorted place, not the end of the list.
    int AddString(LPCTSTR lpszString)
    {
        return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
    }
    int InsertString(int nIndex, LPCTSTR lpszString)
    {
        return static_cast<int>(SendMessage(
            CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszString)));
    }
    int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int FindString(int nStartAfter, LPCTSTR lpszString) const
    {
        return static_cast<int>(SendMessage(
            CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
    }
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
    {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart),
            reinterpret_cast<LPARAM>(lpszFind)));
    }
    // A match also puts the item's text in the edit field; without one both stay as they were.
    int SelectString(int nStartAfter, LPCTSTR lpszString)
    {
        return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter),
            reinterpret_cast<LPARAM>(lpszString)));
    }
    DWORD_PTR GetItemData(int nIndex) const
    {
        return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
    }
    // As in the list box, only the value is held, so what a pointer refers to stays the caller's
    // to free.
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return static_cast<int>(SendMessage(
            CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
    }
    int GetLBTextLen(int nIndex) const
    {
        return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)));
    }
    void GetLBText(int nIndex, CString& rString) const;
};

// SB_CTL makes the API calls address the window itself as the bar, not a scroll bar on a window's
// edge.
class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    AFX_CONTROL_CREATE("ScrollBar")
    int GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
    // Returns the previous position. A scroll bar doesn't keep the thumb where the user drags it:
    // the parent's scroll handler has to call this with the new position.
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE)
    {
        return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw);
    }
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE)
    {
        SendMessage(SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
        // The range message doesn't repaint. Pass FALSE when more settings follow, so that only
        // the last one draws.
        if (bRedraw)
            Invalidate();
    }
    void GetScrollRange(int* lpMinPos, int* lpMaxPos) const
    {
        SendMessage(
            SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
    }
};

// ---- common controls ------------------------------------------------------------------------

class CImageList : public CObject {
    // Holds at most one image list and owns it: Attach takes a handle over, Detach gives it up,
    // and the destructor destroys what is still held.
    DECLARE_DYNAMIC(CImageList)
public:
    CImageList() = default;
    ~CImageList() override { DeleteImageList(); }
    // A copy would hold the same handle, and both destructors would then destroy it.
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Change this through Attach and Detach; assigning to it directly would lose a list already
    // held.
    HIMAGELIST m_hImageList = nullptr;
    operator HIMAGELIST() const { return m_hImageList; }
    HIMAGELIST GetSafeHandle() const { return m_hImageList; }
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
    {
        // Attach turns a failed creation (null) into FALSE. It also refuses while a list is held,
        // so the object must be empty before this call.
        return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
    }
    BOOL Attach(HIMAGELIST hImageList)
    {
        if (!hImageList || m_hImageList)
            return FALSE;
        m_hImageList = hImageList;
        return TRUE;
    }
    // From here the caller has to destroy the list. An empty object gives null.
    HIMAGELIST Detach()
    {
        HIMAGELIST h = m_hImageList;
        m_hImageList = nullptr;
        return h;
    }
    BOOL DeleteImageList()
    {
        if (!m_hImageList)
            return FALSE;
        // Detach clears the member before the destroy call, so the object is empty whatever that
        // call returns, and a second DeleteImageList just gives FALSE.
        return ImageList_Destroy(Detach());
    }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    // Returns the index of the first new image, or -1. The width decides how many are added: a
    // bitmap 64 wide in a list of 16-wide images gives 4. The pixels are copied, so the caller
    // still deletes its bitmaps.
    int Add(HBITMAP hbmImage, HBITMAP hbmMask)
    {
        return ImageList_Add(m_hImageList, hbmImage, hbmMask);
    }
    // Builds the mask from the bitmap: pixels of crMask become transparent, provided the list was
    // created with ILC_MASK.
    int Add(HBITMAP hbmImage, COLORREF crMask)
    {
        return ImageList_AddMasked(m_hImageList, hbmImage, crMask);
    }
    // Images after the removed one move down by one, so indices stored in controls must follow. -1
    // removes them all.
    BOOL Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
    BOOL Replace(int nImage, HBITMAP hbmImage, HBITMAP hbmMask)
    {
        return ImageList_Replace(m_hImageList, nImage, hbmImage, hbmMask);
    }
    // Returns the previous colour. CLR_NONE makes masked images draw transparently.
    COLORREF SetBkColor(COLORREF cr) { return ImageList_SetBkColor(m_hImageList, cr); }
    COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
    BOOL Draw(HDC hDC, int nImage, POINT pt, UINT nStyle)
    {
        return ImageList_Draw(m_hImageList, nImage, hDC, pt.x, pt.y, nStyle);
    }
};

// A row is an item and a column a subitem; subitem 0 is the item's own label.
class CListCtrl : public CWnd {
    DECLARE_DYNAMIC(CListCtrl)
public:
    AFX_CONTROL_CREATE(WC_LISTVIEW)
    int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT,
        int nWidth = -1, int nSubItem = -1);
    // Besides pixels, cx may be LVSCW_AUTOSIZE or LVSCW_AUTOSIZE_USEHEADER, which fit the column
    // to its contents or its heading.
    BOOL SetColumnWidth(int nCol, int cx)
    {
        return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), cx));
    }
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage = -1);
    // The item's iSubItem must be 0; other columns are filled afterwards with SetItemText. Use the
    // returned index from then on, as a sorted list may not place the item at the one asked for.
    int InsertItem(const LVITEM* pItem)
    {
        return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(pItem)));
    }
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    // Later items move down by one index, so delete several from the bottom up.
    BOOL DeleteItem(int nItem)
    {
        return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem)));
    }
    BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
    // Start with -1 and feed each result back in until -1 returns. With LVNI_SELECTED and items 2
    // and 5 selected, the calls give 2, 5, -1.
    int GetNextItem(int nItem, int nFlags) const
    {
        return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), nFlags));
    }
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    int GetSelectedCount() const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    // The zero WPARAM is the mask and means every extended style is replaced: bits left out of
    // dwNewStyle are switched off. Returns the previous set.
    DWORD SetExtendedStyle(DWORD dwNewStyle)
    {
        return static_cast<DWORD>(
            SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
    }
    // Returns the previous list; a null pImageList removes the current one. The list view destroys
    // its image lists with itself unless it has LVS_SHAREIMAGELISTS, so a CImageList that keeps
    // ownership needs that style.
    HIMAGELIST SetImageList(CImageList* pImageList, int nImageListType)
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr)));
    }
};

// Items are known by handle, not index; a handle stays good while others come and go, until its
// own item or an ancestor is deleted.
class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    AFX_CONTROL_CREATE(WC_TREEVIEW)
    HTREEITEM InsertItem(
        LPCTSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(LPTVINSERTSTRUCT lpInsertStruct)
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
    }
    // Takes the whole branch below the item with it, so handles to its descendants die too.
    // TVI_ROOT therefore empties the tree.
    BOOL DeleteItem(HTREEITEM hItem)
    {
        return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem)));
    }
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
    // The other navigation calls are this one with a fixed code, and null ends each walk. To visit
    // a branch, take GetChildItem and then GetNextSiblingItem until null.
    HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
    }
    // Gives the first top-level item; the others are its siblings.
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
    HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    // Unlike the list box, the tree notifies its parent of the change, and the parent can refuse
    // it. Null clears the selection.
    BOOL SelectItem(HTREEITEM hItem)
    {
        return static_cast<BOOL>(
            SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem)));
    }
    // nCode is a TVE_ action such as expand, collapse or toggle.
    BOOL Expand(HTREEITEM hItem, UINT nCode)
    {
        return static_cast<BOOL>(SendMessage(TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)));
    }
    CString GetItemText(HTREEITEM hItem) const;
    // The tree keeps only the handle and doesn't destroy it, so the CImageList must outlive its
    // use here.
    HIMAGELIST SetImageList(CImageList* pImageList, int nImageListType)
    {
        return reinterpret_cast<HIMAGELIST>(
            SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr)));
    }
};

class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    AFX_CONTROL_CREATE(WC_HEADER)
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    // The mask in phdi tells which of its fields count. An nPos at or past the count appends, and
    // -1 means failure.
    int InsertItem(int nPos, HDITEM* phdi)
    {
        return static_cast<int>(
            SendMessage(HDM_INSERTITEM, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(phdi)));
    }
};

class CTabCtrl : public CWnd {
    DECLARE_DYNAMIC(CTabCtrl)
public:
    AFX_CONTROL_CREATE(WC_TABCONTROL)
    int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
    // Returns the previously selected tab, or -1. No TCN_SELCHANGE is sent, so the caller must
    // show the matching page itself.
    int SetCurSel(int nItem)
    {
        return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem)));
    }
    LONG InsertItem(int nItem, LPCTSTR lpszItem);
};

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    AFX_CONTROL_CREATE(UPDOWN_CLASS)
    void SetRange(short nLower, short nUpper)
    {
        // UDM_SETRANGE wants the upper limit in the low word, the reverse of the slider and
        // progress bar: 0 to 100 packs as 0x00000064. Swapping them turns the arrows' direction
        // round.
        SendMessage(UDM_SETRANGE, 0, MAKELONG(nUpper, nLower));
    }
    int SetPos(int nPos)
    {
        // The position travels as 16 bits with a zero high word, so nPos must lie in
        // -32768..32767; 40000 would arrive as -25536.
        return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELONG(static_cast<short>(nPos), 0)));
    }
    // The raw message result: the position is the low word, and a nonzero high word reports an
    // error. Take the low word as a short, since -1 arrives as 0xFFFF.
    int GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS)); }
    // Returns the previous buddy. FromHandle may answer with a temporary object, so use the
    // pointer at once and don't store it.
    CWnd* SetBuddy(CWnd* pWndBuddy)
    {
        return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(
            UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy ? pWndBuddy->m_hWnd : nullptr))));
    }
    CWnd* GetBuddy() const
    {
        return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)));
    }
};

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    AFX_CONTROL_CREATE(TRACKBAR_CLASS)
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE)
    {
        // Both limits share one LPARAM, minimum in the low word, so each has 16 bits: 0 to 100
        // packs as 0x00640000.
        SendMessage(TBM_SETRANGE, static_cast<WPARAM>(bRedraw), MAKELONG(nMin, nMax));
    }
    int GetRangeMin() const { return static_cast<int>(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return static_cast<int>(SendMessage(TBM_GETRANGEMAX)); }
    int GetPos() const { return static_cast<int>(SendMessage(TBM_GETPOS)); }
    // The TRUE asks for a redraw. The parent gets no scroll message for a position set this way.
    void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    AFX_CONTROL_CREATE(PROGRESS_CLASS)
    void SetRange(short nLower, short nUpper)
    {
        // Lower limit in the low word, unlike the spin button's range message.
        SendMessage(PBM_SETRANGE, 0, MAKELONG(nLower, nUpper));
    }
    // Returns the position before the change, as OffsetPos and StepIt do.
    int SetPos(int nPos)
    {
        return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos)));
    }
    int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
    int OffsetPos(int nPos)
    {
        return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos)));
    }
    // Sets how far StepIt advances and returns the former step; a new bar steps by 10.
    int SetStep(int nStep)
    {
        return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep)));
    }
    // Stepping past the upper limit starts the bar over instead of stopping at the end.
    int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class CDateTimeCtrl : public CWnd {
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    AFX_CONTROL_CREATE(DATETIMEPICK_CLASS)
    // GDT_VALID with the time, GDT_NONE when the check box is cleared.
    DWORD GetTime(SYSTEMTIME* pTimeDest) const
    {
        // GDT_VALID is 0, so compare with the constant and don't test for truth. With GDT_NONE the
        // structure holds no usable time.
        return static_cast<DWORD>(
            SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(pTimeDest)));
    }
    // Null: no value (with DTS_SHOWNONE).
    BOOL SetTime(const SYSTEMTIME* pTimeNew = nullptr)
    {
        return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, pTimeNew ? GDT_VALID : GDT_NONE,
            reinterpret_cast<LPARAM>(pTimeNew)));
    }
    // The GDTR_* limits set; each out may be null.
    DWORD GetRange(SYSTEMTIME* pMinRange, SYSTEMTIME* pMaxRange) const
    {
        // Zeroed first, so a limit that isn't set is copied out as zeros. The returned flags tell
        // which of the two are real.
        SYSTEMTIME range[2] {};
        auto flags
            = static_cast<DWORD>(SendMessage(DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)));
        if (pMinRange)
            *pMinRange = range[0];
        if (pMaxRange)
            *pMaxRange = range[1];
        return flags;
    }
    // A null limit is no limit.
    BOOL SetRange(const SYSTEMTIME* pMinRange, const SYSTEMTIME* pMaxRange)
    {
        SYSTEMTIME range[2] { pMinRange ? *pMinRange : SYSTEMTIME {},
            pMaxRange ? *pMaxRange : SYSTEMTIME {} };
        // Only the halves named here count. With just a minimum, flags is GDTR_MIN and the zeroed
        // range[1] is ignored; with two nulls it is 0, which lifts both limits.
        WPARAM flags = (pMinRange ? GDTR_MIN : 0) | (pMaxRange ? GDTR_MAX : 0);
        return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(range)));
    }
    // Null goes back to the control's default format. Literal text inside a format stands between
    // single quotes.
    BOOL SetFormat(LPCTSTR pstrFormat)
    {
        return static_cast<BOOL>(
            SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(pstrFormat)));
    }
};

class CStatusBarCtrl : public CWnd {
    DECLARE_DYNAMIC(CStatusBarCtrl)
public:
    AFX_CONTROL_CREATE(STATUSCLASSNAME)
    BOOL SetParts(int nParts, int* pWidths)
    {
        // The values are right edges in client coordinates, despite the name, and -1 runs to the
        // bar's end: {100, 200, -1} makes panes 0-100, 100-200 and the rest.
        return static_cast<BOOL>(SendMessage(
            SB_SETPARTS, static_cast<WPARAM>(nParts), reinterpret_cast<LPARAM>(pWidths)));
    }
    // Returns the bar's full number of panes, while nParts only limits how many edges are copied
    // to pParts.
    int GetParts(int nParts, int* pParts) const
    {
        return static_cast<int>(SendMessage(
            SB_GETPARTS, static_cast<WPARAM>(nParts), reinterpret_cast<LPARAM>(pParts)));
    }
    BOOL SetText(LPCTSTR lpszText, int nPane, int nType)
    {
        // Pane and drawing type share the WPARAM: the pane in the low byte, the SBT_ bits above
        // it. Pane 2 with SBT_NOBORDERS (0x100) gives 0x102, so nPane must stay under 256.
        return static_cast<BOOL>(SendMessage(
            SB_SETTEXT, static_cast<WPARAM>(nPane | nType), reinterpret_cast<LPARAM>(lpszText)));
    }
    CString GetText(int nPane, int* pType = nullptr) const;
    BOOL GetRect(int nPane, LPRECT lpRect) const
    {
        return static_cast<BOOL>(
            SendMessage(SB_GETRECT, static_cast<WPARAM>(nPane), reinterpret_cast<LPARAM>(lpRect)));
    }
    // The new height shows only after the bar next handles WM_SIZE.
    void SetMinHeight(int nMin) { SendMessage(SB_SETMINHEIGHT, static_cast<WPARAM>(nMin)); }
    // Simple mode shows one pane across the bar; the parts and their texts are kept for when it is
    // switched off.
    void SetSimple(BOOL bSimple = TRUE) { SendMessage(SB_SIMPLE, static_cast<WPARAM>(bSimple)); }
};

// ---- menus ------------------------------------------------------------------------------------

class CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    CMenu() = default;
    ~CMenu() override; // destroys a menu still attached
    // Each object may destroy its menu, so two must not share a handle through a copy.
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    // The object attached to a menu, else a temporary one (gone at the thread's next idle
    // time, with CWnd's temporaries).
    static CMenu* FromHandle(HMENU hMenu);
    static void DeleteTempMap();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    // The object should hold no menu yet; the result is Attach's answer for the new handle.
    BOOL CreateMenu() { return Attach(::CreateMenu()); }
    BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
    BOOL LoadMenu(UINT nIDResource);
    BOOL DestroyMenu();

    // With MF_POPUP, nIDNewItem is a submenu's handle and the parent menu takes ownership of it.
    // Detach it from its CMenu, or it is destroyed while still in use here.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr)
    {
        return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
    }
    // nPosition is a command id unless nFlags has MF_BYPOSITION, when it is a zero-based index.
    // The new item goes in front of the one named.
    BOOL InsertMenu(
        UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr)
    {
        return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    // Replaces the whole item, so state such as a check mark or greying must be given again in
    // nFlags. A submenu on the old item is destroyed.
    BOOL ModifyMenu(
        UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr)
    {
        return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
    }
    // Destroys the item's submenu with it; use RemoveMenu to keep the submenu.
    BOOL DeleteMenu(UINT nPosition, UINT nFlags)
    {
        return ::DeleteMenu(m_hMenu, nPosition, nFlags);
    }
    // Takes the item out but leaves its submenu alive, to be reused or destroyed by whoever holds
    // the handle.
    BOOL RemoveMenu(UINT nPosition, UINT nFlags)
    {
        return ::RemoveMenu(m_hMenu, nPosition, nFlags);
    }
    // Returns the former check state, or 0xFFFFFFFF when there is no such item. nCheck also says
    // whether the first argument is an id or a position.
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
    {
        return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck);
    }
    // The -1 for a missing item becomes 0xFFFFFFFF in the cast. After a change to a window's menu
    // bar, the bar must be redrawn to show it.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
    {
        return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
    }
    // Checks nIDItem and clears the rest of the range in one call. nFlags decides for all three
    // values whether they are ids or positions.
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
    {
        return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
    }
    // A menu has at most one default item, shown in bold; a uItem of -1 leaves it without one.
    BOOL SetDefaultItem(UINT uItem, BOOL fByPos = FALSE)
    {
        return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos);
    }
    // For an item with a submenu, the low byte holds the flags and the high byte the submenu's
    // item count. 0xFFFFFFFF means no such item.
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
    UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
    // Separators give 0 and items that open a submenu give 0xFFFFFFFF, so neither is a command id.
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    // The submenu still belongs to this menu. The wrapper may be a temporary one, so fetch it
    // again rather than store it.
    CMenu* GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }
    // Shows the menu as a pop-up for pWnd; with TPM_RETURNCMD the chosen command comes back,
    // otherwise it reaches pWnd as WM_COMMAND.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr) const
    {
        // x and y are screen coordinates. With TPM_RETURNCMD the BOOL really carries the command
        // id, and 0 means that nothing was chosen.
        return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
    }
};
