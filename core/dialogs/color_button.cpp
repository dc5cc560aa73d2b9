// core/dialogs/color_button.cpp
//
// The colour buttons and the pair list dialogs. The buttons take their own BN_CLICKED and
// WM_DRAWITEM back from the parent (reflection), so any dialog can hold them without code of
// its own. The list dialog works on copies of the pairs and writes them back only on OK.
#include "core/dialogs/color_button.h"

#include "core/color_functions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/registered_messages.h"
#include "resources/corvan/dialog_table.h"

#include "platform/win32/gdi/gdi.h"

namespace {

// Used for the answer to WM_MEASUREITEM and for LB_SETITEMHEIGHT. The check squares follow from
// it: 20 pixels less 2 on each side gives 16.
constexpr int kPairItemHeight = 20;

void FillColor(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// The text colour is chosen against face, the colour already painted below, so the caption stays
// readable on whatever colour was picked.
void DrawCenteredText(HDC dc, RECT rect, LPCSTR text, COLORREF face)
{
    if (!text || !*text)
        return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ContrastTextColor(face));
    DrawText(dc, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// A dotted frame, the keyboard focus mark of the owner-drawn items.
void DrawFocusFrame(HDC dc, RECT rect)
{
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // Rectangle also fills its inside. The null brush keeps what the item has already drawn there.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// The parent gets the control's id and the new value: a colour from CColorCtrl, an index from
// CColorPairCtrl. Within one thread the parent's handler runs before this returns, so callers must
// have stored the new value first.
void NotifyChanged(HWND control, LPARAM value)
{
    if (HWND parent = GetParent(control))
        SendNotifyMessage(parent, CORVA_COLORCTRL_CHANGED, GetDlgCtrlID(control), value);
}

} // namespace

// With two colours each half is width / 2 wide with a pixel between them. For left 0 and right 100
// the halves are 0 to 50 and 51 to 101; the inset of 2 turns them into 2 to 48 and 53 to 99, back
// inside rect. With one colour the whole rect is used and the second colour and text are ignored.
void DrawColorPair(HDC dc, const RECT& rect, COLORREF first, COLORREF second, BOOL twoColors,
    LPCSTR firstText, LPCSTR secondText)
{
    const int width = rect.right - rect.left;
    RECT parts[2] = { rect, rect };
    if (twoColors) {
        parts[0].right = rect.left + width / 2;
        parts[1].left = parts[0].right + 1;
        parts[1].right = parts[1].left + width / 2;
    }
    const COLORREF colors[2] = { first, second };
    const LPCSTR texts[2] = { firstText, secondText };
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int i = 0; i < (twoColors ? 2 : 1); ++i) {
        RECT r = parts[i];
        InflateRect(&r, -2, -2);
        HBRUSH brush = CreateSolidBrush(colors[i]);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        // The brush must leave the DC before it is deleted; a selected one cannot be freed.
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        DrawCenteredText(dc, r, texts[i], colors[i]);
    }
    SelectObject(dc, oldPen);
}

// ---- COwnerButton ------------------------------------------------------------------------------

BOOL COwnerButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM) {
        // DrawItem and OnClicked are where the derived buttons differ; this method only routes the
        // parent's messages to them.
        DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        *pResult = TRUE;
        return TRUE;
    }
    // Returning TRUE ends the command here, so the parent's own click handlers do not see it. The
    // parent learns of a change through CORVA_COLORCTRL_CHANGED instead.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        OnClicked();
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CColorCtrl -------------------------------------------------------------------------------

void CColorCtrl::SetColor(COLORREF color)
{
    // Setting a colour from code neither sets m_changed nor tells the parent; only a pick by the
    // user does. It may be called before the window exists.
    m_color = color;
    if (m_hWnd)
        Invalidate(FALSE);
}

// Serves buttons created directly. One from a dialog template exists before it is attached and
// never passes here, so DDX_ColorCtrl applies the same styles afterwards.
BOOL CColorCtrl::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.dwExStyle |= WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE;
    // Keeps just these four style bits. Everything else asked for, the button type included, gives
    // way to owner drawing.
    cs.style = (cs.style & (WS_GROUP | WS_TABSTOP | WS_CHILD | WS_VISIBLE)) | BS_OWNERDRAW;
    return CButton::PreCreateWindow(cs);
}

void CColorCtrl::DrawItem(const DRAWITEMSTRUCT* dis)
{
    GetWindowText(m_caption);
    // A disabled button hides its colour behind the dialog's grey, but m_color keeps it.
    const COLORREF face = (dis->itemState & ODS_DISABLED) ? GetSysColor(COLOR_BTNFACE) : m_color;
    FillColor(dis->hDC, dis->rcItem, face);
    DrawCenteredText(dis->hDC, dis->rcItem, m_caption, face);
    if (dis->itemState == ODS_FOCUS) {
        RECT focus = dis->rcItem;
        InflateRect(&focus, -1, -1);
        DrawFocusFrame(dis->hDC, focus);
    }
}

void CColorCtrl::OnClicked()
{
    // The picker works on a copy, so cancelling leaves both m_color and m_changed untouched.
    COLORREF color = m_color;
    if (!PickColor(m_hWnd, &color))
        return;
    // Stored before the parent is notified, since its handler may ask for the colour at once.
    m_color = color;
    m_changed = TRUE;
    Invalidate(FALSE);
    NotifyChanged(m_hWnd, static_cast<LPARAM>(m_color));
}

namespace {

// The low four bits hold the button type as a number, not as flags, so they are cleared first.
// Type 6 merely combined with BS_OWNERDRAW (11) would give 15, another type.
void MakeOwnerDrawn(HWND hwnd)
{
    const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((style & ~0x0Fu) | BS_OWNERDRAW));
}

} // namespace

// Attaches the control and gives it its look, on loading only. The colour is not exchanged: the
// dialog moves it itself with SetColor and GetColor, as CColorPairDlg does.
void DDX_ColorCtrl(CDataExchange* pDX, int id, CColorCtrl& control)
{
    DDX_Control(pDX, id, control);
    if (pDX->m_bSaveAndValidate)
        return;
    HWND hwnd = control.GetSafeHwnd();
    MakeOwnerDrawn(hwnd);
    SetWindowLong(hwnd, GWL_EXSTYLE,
        GetWindowLong(hwnd, GWL_EXSTYLE)
            | static_cast<LONG>(WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE));
    // Resizing makes the new frame take effect.
    RECT rc {};
    GetWindowRect(hwnd, &rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // Two calls, because one at the unchanged size would not make the window work out its frame
    // again. The second restores the width.
    SetWindowPos(hwnd, nullptr, 0, 0, w + 1, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Leaves the extended styles alone, so the control keeps the edge its template gave it.
void DDX_ColorCtrlPlain(CDataExchange* pDX, int id, CColorCtrl& control)
{
    DDX_Control(pDX, id, control);
    if (!pDX->m_bSaveAndValidate)
        MakeOwnerDrawn(control.GetSafeHwnd());
}

// ---- CColorPairCtrl ---------------------------------------------------------------------------

void CColorPairCtrl::SetPairs(ColorPairList* pairs, CDWordArray* checkedIds, int selection)
{
    // Both lists are kept by pointer, not copied. They must live as long as the control uses them,
    // and an OK in the list dialog writes straight into them.
    m_pairs = pairs;
    m_checkedIds = checkedIds;
    const int count = pairs ? static_cast<int>(pairs->size()) : 0;
    // An index out of range falls back to 0, also for an empty or null list; DrawItem and
    // OnClicked guard against there being nothing at 0.
    m_selection = (selection >= 0 && selection < count) ? selection : 0;
    if (m_hWnd)
        Invalidate(FALSE);
}

int CColorPairCtrl::GetCurSel(int* selection) const
{
    if (selection)
        *selection = m_selection;
    return m_selection;
}

// Splits the window text at the first bar: in "Text|Back" the bar is at 4, giving "Text" and
// "Back". Without a bar everything belongs to the first half. This happens once, so a later change
// of the window text has no effect.
void CColorPairCtrl::ReadTexts()
{
    if (m_textsRead || !m_hWnd)
        return;
    CString caption;
    GetWindowText(caption);
    const int bar = caption.Find('|');
    m_firstText = bar < 0 ? caption : caption.Left(bar);
    m_secondText = bar < 0 ? CString() : caption.Mid(bar + 1);
    m_textsRead = TRUE;
}

void CColorPairCtrl::DrawItem(const DRAWITEMSTRUCT* dis)
{
    ReadTexts();
    const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
    const COLORREF back = GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW);
    FillColor(dis->hDC, dis->rcItem, back);
    // Checked at each drawing, because the owner can shorten the shared list after SetPairs.
    const bool valid
        = m_pairs && m_selection >= 0 && m_selection < static_cast<int>(m_pairs->size());
    // When disabled or without a valid pair, both halves take the background colour and just their
    // outlines and texts remain.
    const ColorPair pair = valid && !disabled ? (*m_pairs)[m_selection] : ColorPair { back, back };
    DrawColorPair(
        dis->hDC, dis->rcItem, pair.crFirst, pair.crSecond, m_twoColors, m_firstText, m_secondText);
    if (dis->itemState == ODS_FOCUS) {
        RECT focus = dis->rcItem;
        InflateRect(&focus, -1, -1);
        DrawFocusFrame(dis->hDC, focus);
    }
}

void CColorPairCtrl::OnClicked()
{
    if (!m_pairs)
        return;
    ReadTexts();
    RECT rc {};
    ::GetWindowRect(m_hWnd, &rc);
    // Opens right below the button. The dialog gets the list pointers and updates the lists itself
    // on OK, so only the selection has to be fetched back; after a cancel nothing has changed.
    CColorPairListDlg dlg(this, POINT { rc.left, rc.bottom + 1 });
    dlg.m_pairs = m_pairs;
    dlg.m_checkedIds = m_checkedIds;
    dlg.m_selection = m_selection;
    dlg.m_twoColors = m_twoColors;
    dlg.m_checkMode = m_checkMode;
    dlg.m_firstText = m_firstText;
    dlg.m_secondText = m_secondText;
    if (dlg.DoModal() != IDOK)
        return;
    m_selection = dlg.m_selection;
    Invalidate(FALSE);
    // The value sent is the index of the pair, which can be the same as before although the pairs
    // have been edited.
    NotifyChanged(m_hWnd, m_selection);
}

// ---- CColorPairListDlg ------------------------------------------------------------------------

CColorPairListDlg::CColorPairListDlg(CWnd* parent, POINT position)
    : m_position(position)
{
    InitModalIndirect(FindCorvanDialog(IDD_COLOR_PAIR_LIST), parent);
    m_list.owner = this;
}

CColorPairListDlg::~CColorPairListDlg()
{
    FreeRecords();
}

// A square as wide as the item is high, inset by 2: an item from 0 to 20 gives 2 to 18. Drawing
// and clicking both use it, so the visible box is the one that reacts.
RECT CColorPairListDlg::CheckSquare(const RECT& item)
{
    RECT square { item.left, item.top, item.left + (item.bottom - item.top), item.bottom };
    InflateRect(&square, -2, -2);
    return square;
}

// Null for a negative index, a missing window, an index the list refuses, and an item whose data
// is still 0 or has been cleared. Callers must check before reading.
ColorPair* CColorPairListDlg::Record(int index) const
{
    if (!m_list.GetSafeHwnd() || index < 0)
        return nullptr;
    const LRESULT data = ::SendMessage(m_list.GetSafeHwnd(), LB_GETITEMDATA, index, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<ColorPair*>(data);
}

// Runs at WM_DESTROY and again from the destructor. Clearing each item's data after the delete
// makes a repeated call harmless.
void CColorPairListDlg::FreeRecords()
{
    if (!m_list.GetSafeHwnd())
        return;
    const int count = m_list.GetCount();
    for (int i = 0; i < count; ++i) {
        delete Record(i);
        ::SendMessage(m_list.GetSafeHwnd(), LB_SETITEMDATA, i, 0);
    }
}

BOOL CColorPairListDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The records are reached through m_list, so it must be attached before the first item is
    // added.
    m_list.SubclassWindow(::GetDlgItem(m_hWnd, IDC_COLOR_PAIR_LIST));
    // The buttons become icon squares when the icons are there; else they keep their text.
    const struct {
        int id;
        UINT icon;
    } buttons[] = { { IDC_COLOR_PAIR_ADD, 562 }, { IDC_COLOR_PAIR_DELETE, 563 }, { IDOK, 564 },
        { IDCANCEL, 565 } };
    for (const auto& b : buttons) {
        if (!LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(b.icon)))
            continue;
        RECT r {};
        GetDlgItemRect(m_hWnd, b.id, &r);
        // OK and Cancel shrink towards their right edge, the others towards their left. With its
        // right edge at 100, OK ends up from 80 to 100.
        const bool keepRight = b.id == IDOK || b.id == IDCANCEL;
        ::SetWindowPos(::GetDlgItem(m_hWnd, b.id), nullptr, keepRight ? r.right - 20 : r.left,
            r.top, 20, 20, SWP_NOZORDER | SWP_NOACTIVATE);
        SetButtonIcon(m_hWnd, b.id, b.icon, 12, 12);
    }
    // Drop down from the button: keep the width, end 4 pixels below the Cancel button.
    RECT cancel {}, window {}, client {};
    GetDlgItemRect(m_hWnd, IDCANCEL, &cancel);
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    // The height of title and borders. The Cancel button is measured inside the client area, so
    // this is added to get the outer height: 150 for its bottom, 4 and a frame of 8 make 162.
    const int frame = (window.bottom - window.top) - (client.bottom - client.top);
    RECT placed { m_position.x, m_position.y, m_position.x + (window.right - window.left),
        m_position.y + cancel.bottom + 4 + frame };
    FitRectToWorkArea(&placed, FALSE);
    ::MoveWindow(m_hWnd, placed.left, placed.top, placed.right - placed.left,
        placed.bottom - placed.top, TRUE);

    HWND list = m_list.GetSafeHwnd();
    ::SendMessage(list, LB_SETITEMHEIGHT, 0, kPairItemHeight);
    if (m_pairs) {
        for (const ColorPair& pair : *m_pairs) {
            // Each list item owns its copy, freed by OnDelete or FreeRecords. Edits and ticks
            // touch the copies only, which is what makes Cancel work.
            auto* copy = new ColorPair(pair);
            // In check mode with a list of ids, that list decides the ticks and overrides what the
            // pair carried. Pairs are matched by dwId, so those sharing an id are ticked together.
            if (m_checkMode && m_checkedIds) {
                copy->dwTicked = 0;
                for (INT_PTR i = 0; i < m_checkedIds->GetSize(); ++i) {
                    if (m_checkedIds->GetAt(i) == pair.dwId)
                        copy->dwTicked = 1;
                }
            }
            // The item is added with data 0 and gets its record in the next step. A drawing
            // request in between finds no record and is skipped.
            const LRESULT index = ::SendMessage(list, LB_ADDSTRING, 0, 0);
            ::SendMessage(list, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(copy));
        }
    }
    ::SendMessage(list, LB_SETCURSEL, m_selection, 0);
    return TRUE;
}

void CColorPairListDlg::DrawListItem(const DRAWITEMSTRUCT* dis)
{
    // An empty list asks for item -1 to show the focus; Record answers null and nothing is drawn.
    const ColorPair* pair = Record(static_cast<int>(dis->itemID));
    if (!pair)
        return;
    if (dis->itemAction == ODA_FOCUS) {
        DrawFocusFrame(dis->hDC, dis->rcItem);
        return;
    }
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    FillColor(dis->hDC, dis->rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    RECT pairRect = dis->rcItem;
    if (m_checkMode) {
        const RECT square = CheckSquare(dis->rcItem);
        FillColor(dis->hDC, square, RGB(255, 255, 255));
        HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
        FrameRect(dis->hDC, &square, frame);
        DeleteObject(frame);
        if (pair->dwTicked) {
            // A tick drawn with two strokes inside the square.
            HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
            HGDIOBJ old = SelectObject(dis->hDC, pen);
            // For a square of 16 the tick runs from 3 right and 8 down, to 6 right and 4 above the
            // bottom, then up to 3 from the right and 4 down.
            const int w = square.right - square.left, h = square.bottom - square.top;
            MoveToEx(dis->hDC, square.left + w / 5, square.top + h / 2, nullptr);
            LineTo(dis->hDC, square.left + w * 2 / 5, square.bottom - h / 4);
            LineTo(dis->hDC, square.right - w / 5, square.top + h / 4);
            SelectObject(dis->hDC, old);
            DeleteObject(pen);
        }
        // Moves the pair right by the item's height, the full width taken by the square and its
        // margins.
        pairRect.left += dis->rcItem.bottom - dis->rcItem.top;
    }
    DrawColorPair(
        dis->hDC, pairRect, pair->crFirst, pair->crSecond, m_twoColors, m_firstText, m_secondText);
    if (dis->itemState & ODS_FOCUS)
        DrawFocusFrame(dis->hDC, dis->rcItem);
}

LRESULT CColorPairListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Owner-drawn lists send their measure and draw requests to the parent, so they are answered
    // here and not in CPairList.
    if (message == WM_MEASUREITEM && wParam == IDC_COLOR_PAIR_LIST) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kPairItemHeight;
        return TRUE;
    }
    if (message == WM_DRAWITEM && wParam == IDC_COLOR_PAIR_LIST) {
        DrawListItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    // A window gets this message before its children are destroyed. The list still exists and can
    // hand out its records; later they would be out of reach.
    if (message == WM_DESTROY)
        FreeRecords();
    return CDialog::WindowProc(message, wParam, lParam);
}

LRESULT CColorPairListDlg::CPairList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Outside check mode the press goes straight to the list box.
    if (message == WM_LBUTTONDOWN && owner && owner->m_checkMode) {
        const POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        const int count = GetCount();
        // Starts at the first visible item and stops at the one whose square was hit. The item
        // rectangles are in the list's client coordinates, like the click.
        for (int i = static_cast<int>(SendMessage(LB_GETTOPINDEX)); i >= 0 && i < count; ++i) {
            RECT item {};
            if (SendMessage(LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&item)) == LB_ERR)
                break;
            const RECT square = CheckSquare(item);
            if (PtInRect(&square, pt)) {
                if (ColorPair* pair = owner->Record(i))
                    pair->dwTicked = pair->dwTicked ? 0 : 1;
                ::InvalidateRect(m_hWnd, &item, FALSE);
                break;
            }
        }
    }
    // Passed on in every case, so a click on a square also selects its item.
    return CListBox::WindowProc(message, wParam, lParam);
}

BOOL CColorPairListDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Add and delete are taken here; OK and Cancel go on to the base class.
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_COLOR_PAIR_ADD) {
            OnAdd();
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_COLOR_PAIR_DELETE) {
            OnDelete();
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CColorPairListDlg::OnAdd()
{
    ColorPair pair;
    if (m_twoColors) {
        CColorPairDlg dlg(this);
        dlg.m_firstText = m_firstText;
        dlg.m_secondText = m_secondText;
        if (dlg.DoModal() != IDOK)
            return;
        // The tick count serves as the new pair's id, and the pair starts out ticked.
        pair = { dlg.m_first, dlg.m_second, GetTickCount(), 1 };
    } else {
        COLORREF color = RGB(255, 0, 0);
        if (!PickColor(m_hWnd, &color))
            return;
        // With single colours the second one is a fixed filler that is not drawn, and each colour
        // added this way gets the same id.
        pair = { color, RGB(0, 0, 255), 0xFFFFFFFF, 1 };
    }
    // The new record belongs to the list item from here on and becomes part of m_pairs only on OK.
    HWND list = m_list.GetSafeHwnd();
    const LRESULT index = ::SendMessage(list, LB_ADDSTRING, 0, 0);
    ::SendMessage(list, LB_SETITEMDATA, index, reinterpret_cast<LPARAM>(new ColorPair(pair)));
    ::SendMessage(list, LB_SETCURSEL, index, 0);
}

void CColorPairListDlg::OnDelete()
{
    const int count = m_list.GetCount();
    const int sel = m_list.GetCurSel();
    // A list never becomes empty.
    if (count < 2 || sel < 0) {
        MessageBeep(MB_ICONHAND);
        return;
    }
    // Freed while sel still points to it: after the item is removed, the same index means the next
    // one.
    delete Record(sel);
    ::SendMessage(m_list.GetSafeHwnd(), LB_DELETESTRING, sel, 0);
    // Selects the item that moved up, or the new last one. Of three items, deleting 0 selects 0
    // again and deleting 2 selects 1.
    m_list.SetCurSel(sel < count - 1 ? sel : sel - 1);
}

// The only place where the caller's lists change. Both are rebuilt from the records in list order,
// and this must come before the base call closes the dialog and the records are freed.
void CColorPairListDlg::OnOK()
{
    const int count = m_list.GetCount();
    if (m_pairs) {
        // Clearing invalidates pointers and references the owner still holds into the list.
        m_pairs->clear();
        for (int i = 0; i < count; ++i) {
            if (const ColorPair* pair = Record(i))
                m_pairs->push_back(*pair);
        }
    }
    if (m_checkedIds) {
        m_checkedIds->RemoveAll();
        for (int i = 0; i < count; ++i) {
            const ColorPair* pair = Record(i);
            if (pair && pair->dwTicked)
                m_checkedIds->Add(pair->dwId);
        }
    }
    // Read from the list after the rebuild, so the index fits the new m_pairs.
    m_selection = m_list.GetCurSel();
    CDialog::OnOK();
}

// ---- CColorPairDlg ----------------------------------------------------------------------------

CColorPairDlg::CColorPairDlg(CWnd* parent)
{
    InitModalIndirect(FindCorvanDialog(IDD_NEW_COLOR_PAIR), parent);
}

void CColorPairDlg::DoDataExchange(CDataExchange* pDX)
{
    // The controls must be attached first: setting the captions below needs their windows.
    DDX_ColorCtrlPlain(pDX, IDC_FIRST_COLOR, m_firstCtrl);
    DDX_ColorCtrlPlain(pDX, IDC_SECOND_COLOR, m_secondCtrl);
    // Colours are moved by hand in both directions, because DDX_ColorCtrlPlain handles only the
    // control. After a cancel m_first and m_second stay as they were.
    if (pDX->m_bSaveAndValidate) {
        m_first = m_firstCtrl.GetColor();
        m_second = m_secondCtrl.GetColor();
    } else {
        m_firstCtrl.SetColor(m_first);
        m_secondCtrl.SetColor(m_second);
        m_firstCtrl.SetWindowText(m_firstText);
        m_secondCtrl.SetWindowText(m_secondText);
    }
}
