// mosaic/edit_list_view.cpp
//
// The in-place editing list: the edit box over the selected row's data cell, the text moving
// with the selection, the grey "<multiple values>" cells, and the popup choice list.
#include "mosaic/edit_list_view.h"

#include "core/registered_messages.h"

#include <algorithm>

// Works from window messages: ShowEditor makes the box, and after that LVN_ITEMCHANGING stores its
// text in the row being left, while LVN_ITEMCHANGED loads the newly selected row and PlaceEditor
// moves the box there. Until the box exists, the handlers skip their editing steps. Typed text
// stays in the box alone until the selection moves, a column drag begins or TransferEditText(TRUE)
// is called, so a cell read earlier still holds its old text. The popup list writes into the edit
// box it was given and closes by losing the focus.
IMPLEMENT_DYNAMIC(CInPlaceEdit, CEdit)
IMPLEMENT_DYNCREATE(CEditListView, CListCtrl)

namespace {

BOOL SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

CString WindowText(HWND hwnd)
{
    // The buffer has one character more than the text for the terminating NUL, and is then cut to
    // the count really copied: a length of 5 gives a buffer of 6 and a string of 5. A count of 0
    // gives an empty string.
    const int length = ::GetWindowTextLength(hwnd);
    std::string buffer(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    const int got = ::GetWindowText(hwnd, buffer.data(), length + 1);
    buffer.resize(static_cast<size_t>(std::max(got, 0)));
    return CString(std::move(buffer));
}

} // namespace

// ---- the edit box -------------------------------------------------------------------------

LRESULT CInPlaceEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The user walks the rows while typing; the list moves the text with the selection.
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && m_list
        && m_list->GetSafeHwnd())
        return m_list->SendMessage(WM_KEYDOWN, wParam, lParam);
    return CEdit::WindowProc(message, wParam, lParam);
}

// ---- the list -----------------------------------------------------------------------------

CEditListView::CEditListView()
    : m_edit(this)
    , m_editTextColor(::GetSysColor(COLOR_WINDOWTEXT))
{
}

CEditListView::~CEditListView() = default;

// Runs once, from WM_CREATE. A width that a derived class set beforehand is kept; a zero one comes
// from the window: 400 pixels give a quarter of 100, so 99 for the field and 299 for the data.
void CEditListView::InitColumns()
{
    SetExtendedStyle(LVS_EX_FULLROWSELECT);
    RECT window {};
    GetWindowRect(&window);
    const int quarter = (window.right - window.left) / 4;
    if (m_fieldWidth == 0)
        m_fieldWidth = quarter - 1;
    if (m_dataWidth == 0)
        m_dataWidth = 3 * quarter - 1;
    InsertColumn(0, "Field", LVCFMT_LEFT, m_fieldWidth);
    InsertColumn(1, "Data", LVCFMT_LEFT, m_dataWidth);
}

void CEditListView::GetColumnWidths(int& fieldWidth, int& dataWidth) const
{
    // Asks the control and not m_fieldWidth and m_dataWidth, which hold only the starting widths
    // and do not follow the user's dragging.
    fieldWidth = static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, 0));
    dataWidth = static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, 1));
}

void CEditListView::SetGrayMultipleValues(BOOL gray)
{
    // The flag must be set first: both UpdateEditColor and the custom drawing of the rows read it.
    m_grayMultiple = gray;
    UpdateEditColor();
    if (m_hWnd)
        Invalidate();
}

void CEditListView::ShowEditor(BOOL editable)
{
    if (!m_hWnd)
        return;
    if (!m_edit.GetSafeHwnd()) {
        const DWORD style = editable
            ? WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER | ES_AUTOHSCROLL
            : WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | ES_READONLY | ES_AUTOHSCROLL;
        // The box starts with an empty rectangle; PlaceEditor below gives it its real place once a
        // row is selected.
        const RECT none = { 0, 0, 0, 0 };
        if (!m_edit.Create(style, none, this, kEditId))
            return;
        m_edit.SendMessage(WM_SETFONT, static_cast<WPARAM>(SendMessage(WM_GETFONT)), FALSE);
        // When this newly selects row 0, the control's change notices already run OnItemChanged,
        // since the box exists by now.
        SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        TransferEditText(FALSE); // row 0 may have been selected before the box existed
        m_edit.SetFocus();
    }
    PlaceEditor();
}

void CEditListView::TransferEditText(BOOL toCell)
{
    // With several rows selected, this is the first of them.
    const int row = GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || !m_edit.GetSafeHwnd())
        return;
    if (toCell) {
        SetItemText(row, 1, WindowText(m_edit.m_hWnd));
        return;
    }
    // SetWindowText sends EN_CHANGE before it returns. The flag tells the WM_COMMAND handler that
    // this is no edit by the user, so the parent is not notified; it must be cleared only after
    // the call.
    m_settingText = TRUE;
    m_edit.SetWindowText(GetItemText(row, 1));
    m_settingText = FALSE;
    UpdateEditColor();
}

BOOL CEditListView::CalcEditorRect(RECT& out, int fieldWidth) const
{
    const int row = GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || !m_edit.GetSafeHwnd())
        return FALSE;
    RECT bounds {};
    // LVM_GETITEMRECT reads the wanted part of the item from the left member and then overwrites
    // the rectangle.
    bounds.left = LVIR_BOUNDS;
    if (!SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds)))
        return FALSE;
    if (fieldWidth < 0)
        fieldWidth = static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, 0));
    RECT client {};
    GetClientRect(&client);
    // Starts where the field column ends and reaches the client edge, one pixel taller than the
    // row above and below. A row at left 0, top 20, bottom 36 with a field 99 wide in a client 396
    // wide gives 99, 19, 396, 37. Scrolled sideways by 30, bounds.left is -30 and the box starts
    // at 69.
    out = RECT { bounds.left + fieldWidth, bounds.top - 1, client.right, bounds.bottom + 1 };
    return TRUE;
}

void CEditListView::PlaceEditor(int fieldWidth)
{
    RECT place {};
    if (!CalcEditorRect(place, fieldWidth))
        return;
    // Remembered so that WM_CHECK_EDIT_POS can tell whether the row has moved since.
    m_editorRect = place;
    m_edit.SetWindowPos(nullptr, place.left, place.top, place.right - place.left,
        place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
}

void CEditListView::UpdateEditColor()
{
    if (!m_edit.GetSafeHwnd())
        return;
    // Only the exact text counts, so the first character the user changes brings the normal colour
    // back through EN_CHANGE.
    const BOOL gray = m_grayMultiple && WindowText(m_edit.m_hWnd) == kMultipleValuesText;
    const COLORREF color = ::GetSysColor(gray ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    if (color == m_editTextColor)
        return;
    m_editTextColor = color;
    m_edit.Invalidate();
}

void CEditListView::OnItemChanging(const NMLISTVIEW& nm)
{
    // Only a change of the selected bit matters; focus and other state changes leave the box
    // alone.
    if (!(nm.uChanged & LVIF_STATE) || !((nm.uOldState ^ nm.uNewState) & LVIS_SELECTED))
        return;
    if (!m_edit.GetSafeHwnd() || GetNextItem(-1, LVNI_SELECTED) < 0)
        return;
    // The selection has not moved yet, so the text still goes to the row being left.
    TransferEditText(TRUE);
    // The caret position is renewed only from a text longer than the remembered one. With 8
    // remembered, passing a row of 3 characters keeps 8, so the next long row gets its caret at 8
    // again and not at 3.
    if (::GetWindowTextLength(m_edit.m_hWnd) > m_caretPos) {
        int start = 0, end = 0;
        m_edit.GetSel(start, end);
        m_caretPos = start;
    }
}

void CEditListView::OnItemChanged(const NMLISTVIEW& nm)
{
    if (!(nm.uChanged & LVIF_STATE) || !(nm.uNewState & LVIS_SELECTED)
        || (nm.uOldState & LVIS_SELECTED) || !m_edit.GetSafeHwnd())
        return;
    TransferEditText(FALSE);
    m_edit.SetSel(m_caretPos, m_caretPos);
    m_edit.SendMessage(EM_SCROLLCARET);
    PlaceEditor();
    // Checked again once the control has settled (scrolled the new row into view).
    PostMessage(WM_CHECK_EDIT_POS);
}

void CEditListView::OnHeaderNotify(const NMHDR& hdr)
{
    const auto& nm = reinterpret_cast<const NMHEADER&>(hdr);
    switch (hdr.code) {
    case HDN_BEGINTRACK:
        if (!m_edit.GetSafeHwnd())
            return;
        // The text is stored before the box is hidden, so the cell shows it during the drag.
        TransferEditText(TRUE);
        if (::GetFocus() == m_edit.m_hWnd)
            ::SetFocus(nullptr);
        m_edit.ShowWindow(SW_HIDE);
        break;
    case HDN_ENDTRACK:
        if (!m_edit.GetSafeHwnd())
            return;
        // The control takes the new width only after this notice: place by the notice's.
        PlaceEditor(nm.iItem == 0 && nm.pitem && (nm.pitem->mask & HDI_WIDTH) ? nm.pitem->cxy : -1);
        m_edit.ShowWindow(SW_SHOW);
        m_edit.SetFocus();
        break;
    case HDN_DIVIDERDBLCLICK:
        if (nm.iItem == 0)
            PlaceEditor();
        break;
    default:
        break;
    }
}

BOOL CEditListView::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message != WM_NOTIFY || !lParam)
        return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    switch (hdr->code) {
    case LVN_ITEMCHANGING:
        OnItemChanging(*reinterpret_cast<const NMLISTVIEW*>(lParam));
        // FALSE from here lets the notice go on to the parent; TRUE would end it with *pResult as
        // the answer.
        return FALSE; // the parent may still refuse the change
    case LVN_ITEMCHANGED:
        OnItemChanged(*reinterpret_cast<const NMLISTVIEW*>(lParam));
        return FALSE; // and still learns of it
    case NM_CUSTOMDRAW: {
        if (!m_grayMultiple)
            return FALSE;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
        // The list sends notices for single items only if the answer to the first stage asks for
        // them.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
            *pResult = CDRF_NOTIFYITEMDRAW;
            return TRUE;
        }
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            const BOOL multiple
                = GetItemText(static_cast<int>(cd->nmcd.dwItemSpec), 1) == kMultipleValuesText;
            // No subitem stage is asked for, so the colour holds for the whole row, the field name
            // included.
            cd->clrText = ::GetSysColor(multiple ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
            *pResult = CDRF_DODEFAULT;
            return TRUE;
        }
        return FALSE;
    }
    default:
        return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
    }
}

LRESULT CEditListView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message id of 0 would match WM_NULL, hence the second test.
    if (message == WM_CHECK_EDIT_POS && WM_CHECK_EDIT_POS != 0) {
        RECT place {};
        if (CalcEditorRect(place) && !SameRect(place, m_editorRect))
            PlaceEditor();
        return 0;
    }
    switch (message) {
    case WM_CREATE: {
        // The base class handles the creation first; the columns need the finished control.
        const LRESULT created = CListCtrl::WindowProc(message, wParam, lParam);
        if (created != -1)
            InitColumns();
        return created;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_SIZE:
    case WM_MOUSEWHEEL: {
        // The control scrolls or resizes first, because PlaceEditor measures the row where it then
        // stands.
        const LRESULT answer = CListCtrl::WindowProc(message, wParam, lParam);
        PlaceEditor();
        return answer;
    }
    case WM_SETFOCUS:
        // The list hands the focus to its visible box; while the box is hidden, the list takes it
        // itself.
        if (m_edit.GetSafeHwnd() && m_edit.IsWindowVisible()) {
            m_edit.SetFocus();
            return 0;
        }
        break;
    case WM_ENABLE:
        if (m_edit.GetSafeHwnd()) {
            m_edit.ShowWindow(wParam ? SW_SHOW : SW_HIDE);
            m_edit.EnableWindow(static_cast<BOOL>(wParam));
        }
        break;
    case WM_COMMAND:
        if (m_edit.GetSafeHwnd() && reinterpret_cast<HWND>(lParam) == m_edit.m_hWnd) {
            if (HIWORD(wParam) == EN_CHANGE) {
                UpdateEditColor();
                CWnd* parent = GetParent();
                // The parent gets EN_CHANGE under the list's own id and window, as if the list
                // were an edit control. The box's other notices end here.
                if (!m_settingText && parent)
                    parent->SendMessage(WM_COMMAND,
                        MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), EN_CHANGE),
                        reinterpret_cast<LPARAM>(m_hWnd));
            }
            return 0;
        }
        break;
    // A read-only edit box asks for its colours with WM_CTLCOLORSTATIC, an editable one with
    // WM_CTLCOLOREDIT.
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (m_edit.GetSafeHwnd() && reinterpret_cast<HWND>(lParam) == m_edit.m_hWnd) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, m_editTextColor);
            ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        break;
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!hdr || hdr->hwndFrom == m_hWnd)
            break;
        // The header's notices: the box leaves before a drag and comes back after it.
        if (hdr->code == HDN_BEGINTRACK)
            OnHeaderNotify(*hdr);
        // A drag's begin is handled before the base class, its end and a divider double click
        // after it, so that a double click is placed by the width the control has by then.
        const LRESULT answer = CListCtrl::WindowProc(message, wParam, lParam);
        if (hdr->code == HDN_ENDTRACK || hdr->code == HDN_DIVIDERDBLCLICK)
            OnHeaderNotify(*hdr);
        return answer;
    }
    default:
        break;
    }
    return CListCtrl::WindowProc(message, wParam, lParam);
}

// ---- the popup choice list ----------------------------------------------------------------

namespace {

// Must be created with new, as it deletes itself when its window is gone; a pointer to it is good
// only until then.
class CInPlaceListBox : public CListBox {
public:
    CInPlaceListBox(CEdit* edit, int insertPos, int replacedEnd)
        : m_edit(edit)
        , m_insertPos(insertPos)
        , m_replacedEnd(replacedEnd)
    {
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // Gives the focus back to the edit box, which brings WM_KILLFOCUS here and so
                // closes the list.
                InsertChoice();
                return 0;
            }
            if (wParam == VK_ESCAPE) {
                ReturnFocus();
                return 0;
            }
            break;
        case WM_LBUTTONDBLCLK: {
            const LRESULT answer = CListBox::WindowProc(message, wParam, lParam);
            InsertChoice();
            return answer;
        }
        case WM_KILLFOCUS: {
            const LRESULT answer = CListBox::WindowProc(message, wParam, lParam);
            // Not while the window is already going (the focus leaves a dying window too).
            if (m_hWnd && !m_destroying) {
                m_destroying = TRUE;
                // Posted, not destroyed at once: the focus often leaves from within InsertChoice
                // or ReturnFocus, and the object must outlive the handlers still running.
                PostMessage(WM_CLOSE);
            }
            return answer;
        }
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        default:
            break;
        }
        return CListBox::WindowProc(message, wParam, lParam);
    }

    void PostNcDestroy() override { delete this; }

private:
    void ReturnFocus()
    {
        if (m_edit && m_edit->GetSafeHwnd())
            m_edit->SetFocus();
    }

    void InsertChoice()
    {
        const int selected = GetCurSel();
        // Without a selected entry the text stays as it is, and the focus still goes back.
        if (selected >= 0 && m_edit && m_edit->GetSafeHwnd()) {
            CString entry;
            GetText(selected, entry);
            const CString old = WindowText(m_edit->m_hWnd);
            const int length = old.GetLength();
            CString text;
            int start = length;
            if (m_insertPos == -1) {
                text = old + entry;
            } else {
                // Positions past the text stand at its end; nothing replaced keeps the rest.
                start = std::clamp(m_insertPos, 0, length);
                const int end
                    = m_replacedEnd == -1 ? start : std::clamp(m_replacedEnd, start, length);
                // With "red, blue", positions 5 and 9 and the entry "green", this gives "red,
                // green" and 5 to 10 is selected below. With a replacedEnd of -1 it gives "red,
                // greenblue" and selects nothing.
                text = old.Left(start) + entry + old.Mid(end);
            }
            // m_settingText is not set here, so when the edit is the list's own box the parent
            // hears of the choice as of typing.
            m_edit->SetWindowText(text);
            if (m_replacedEnd != -1) {
                m_edit->SetSel(start, start + entry.GetLength());
                m_edit->SendMessage(EM_SCROLLCARET);
            }
        }
        ReturnFocus();
    }

    CEdit* m_edit;
    int m_insertPos;
    int m_replacedEnd;
    // Set with the first posted WM_CLOSE, so that losing the focus again posts no second one.
    BOOL m_destroying = FALSE;
};

} // namespace

CListBox* CreateInPlaceListBox(CWnd* parent, CEdit* edit, int insertPos, int replacedEnd)
{
    if (!edit || !edit->GetSafeHwnd())
        return nullptr;
    RECT box {};
    // Screen coordinates, as a popup window needs them.
    edit->GetWindowRect(&box);
    auto* list = new CInPlaceListBox(edit, insertPos, replacedEnd);
    if (!list->CreateEx(0, "ListBox", nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER | LBS_SORT,
            box.left, box.bottom + 1, box.right - box.left, 100,
            parent ? parent->GetSafeHwnd() : nullptr, nullptr))
        return nullptr; // a failed window has deleted its object (PostNcDestroy)
    list->SendMessage(WM_SETFONT, static_cast<WPARAM>(edit->SendMessage(WM_GETFONT)), FALSE);
    // The keys go to the list while it is open; leaving it closes it.
    list->SetFocus();
    // The list is still empty: the caller adds the entries, which LBS_SORT puts in order, and must
    // not delete it.
    return list;
}
