// explorer/record_list.cpp
//
// The data list: the columnar view's list box with rows of variable heights, the rows
// measured and painted from the text template, scrolled by rows of several heights, and the
// selection a person makes reported a burst at a time.
#include "explorer/record_list.h"

#include "album/field_mask_set.h"
#include "album/item_template_fields.h"
#include "album/mosaic_frame.h"
#include "core/dialogs/text_template_dialog.h"
#include "core/options.h"
#include "core/registered_messages.h"
#include "mosaic/mosaic_commands.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <mutex>

// Shows items as list box rows, each with a thumbnail and a text expanded from a template.
// SetRowValues and then ExpandFor produce that text for measuring as well as painting, and both
// use the same font and flags so that the heights agree. The list box keeps the heights, so a
// change of template, cell size or row count must end in RemeasureAll. Base class calls do the
// general work, and their place before or after the code here matters.
IMPLEMENT_DYNCREATE(CDataList, CColumnarView)

BEGIN_MESSAGE_MAP(CDataList, CColumnarView)
ON_COMMAND(ID_FIELDS, OnTemplateFields)
END_MESSAGE_MAP()

namespace {

// Shared by measuring and painting. An ampersand in a value is shown as it is, and a word that
// does not fit ends in an ellipsis.
constexpr UINT kTextFlags = DT_NOPREFIX | DT_WORD_ELLIPSIS;
// A list box accepts no row higher than 255 pixels.
constexpr int kMaxRowHeight = 255;

CString Decimal(int value)
{
    CString text;
    text.Format("%d", value);
    return text;
}

} // namespace

void RegisterDataListView()
{
    SetMosaicViewClass(2, RUNTIME_CLASS(CDataList));
}

// The variable owner-draw style makes the list box ask for the height of each row. Without
// integral height a row can be cut by the bottom edge, which the mouse handling in WindowProc
// deals with.
CDataList::CDataList()
    : CColumnarView("ListBox",
        WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_EXTENDEDSEL | LBS_NOTIFY
            | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL | WS_CLIPSIBLINGS)
{
    // Without an engine the view still works: ExpandFor returns empty text and the rows show their
    // thumbnails.
    if (FAILED(CreateTextTemplateEngine(m_engine.GetAddressOf())))
        m_engine = nullptr;
}

CDataList::~CDataList()
{
    FreeTemplateValues(m_values);
}

CDataList::CellLayout CDataList::CellLayoutOfStyle(DWORD viewStyle, int numberWidth)
{
    if (viewStyle == 2)
        return CellLayout { 2, TRUE, 7, 7 + numberWidth, 7, 7 };
    if (viewStyle == 3)
        return CellLayout { 1, FALSE, 3, 3 + numberWidth, 5, 5 };
    return CellLayout { 1, FALSE, 4, 4 + numberWidth, 6, 6 };
}

// With a thumbnail row of 100, a text of 120 gives 120, a text of 99 or 100 gives 102, and 98 or
// less keeps 100. A text of 300 is cut to 255.
int CDataList::RowHeightFor(int textHeight, int thumbRowHeight)
{
    int height = thumbRowHeight;
    if (textHeight > thumbRowHeight)
        height = textHeight;
    else if (textHeight > thumbRowHeight - 2)
        height = thumbRowHeight + 2;
    return std::min(height, kMaxRowHeight);
}

// ---- the template -------------------------------------------------------------------------------

void CDataList::OnInitialUpdate()
{
    CMosaicDoc* doc = GetMosaicDoc();
    // Albums and folders keep templates of their own, program-wide.
    m_template = doc && doc->IsAlbum() ? g_AlbumDataListTemplate : g_DataListTemplate;
    // Runs after the template is chosen, so rows measured from here on use the right text.
    CColumnarView::OnInitialUpdate();
}

void CDataList::OnTemplateFields()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    CString text = m_template;
    // The insert-field menu offers the two special values this view fills in.
    if (!EditTextTemplate(this, doc, 7, kTemplateImageIndex | kTemplateTotalImages, 0, TRUE, text))
        return;
    // The member drives this view's rows, and the program-wide string is what the next view of the
    // same kind starts with. A cancelled dialog changes neither.
    m_template = text;
    (doc->IsAlbum() ? g_AlbumDataListTemplate : g_DataListTemplate) = text;
    doc->SetLayoutModified();
    doc->SaveFieldMasks();
    RemeasureAll();
}

// Must run before ExpandFor for the same row, or the text would carry the numbers of the row
// handled before. Rows count from 0 but are shown from 1: the first of 12 rows gets 1 and 12.
void CDataList::SetRowValues(int row)
{
    SetTemplateValue(m_values, kTemplateImageIndex, Decimal(row + 1));
    SetTemplateValue(m_values, kTemplateTotalImages, Decimal(GetItemCount()));
}

CString CDataList::ExpandFor(CImageItem* item)
{
    CString out;
    CMosaicDoc* doc = GetMosaicDoc();
    FieldMaskSet* masks = nullptr;
    if (doc)
        doc->GetFieldMasks(&masks);
    // Without a document masks stays null, so this test also guards the uses of doc below.
    if (!m_engine || !item || !masks)
        return out;
    // The placeholders take the fields the document lists; the thumbnail worker may be
    // reading the same record's metadata meanwhile.
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    const CItemTemplateFields fields(*masks, doc, *item, doc->IsParkingDocument());
    m_engine->Expand(kUseList, &fields, &m_values, m_template, &out);
    return out;
}

CString CDataList::GetRowText(int row)
{
    CImageItem* item = GetItemData(row);
    if (!item)
        return CString();
    SetRowValues(row);
    return ExpandFor(item);
}

// The one place that sets where the text column starts, so measuring, filling and drawing agree.
// With no number width and a cell 100 wide, the text starts 103 pixels from the row's left edge.
LONG CDataList::TextLeft(const RECT& row) const
{
    return row.left + m_numberWidth + m_cxCell + 3;
}

int CDataList::MeasureRow(HDC hdc, CImageItem* item, int row)
{
    // A row without an item has no text or thumbnail to fit and gets a small fixed height.
    if (!item)
        return m_separator + m_numberWidth + 4;
    SetRowValues(row);
    const CString text = ExpandFor(item);
    RECT client {};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    // Without a window the client rectangle is empty and the width would be negative, so it is
    // held at 1. DT_CALCRECT draws nothing and only sets the rectangle's size.
    RECT r { 0, 0, std::max<LONG>(1, client.right - TextLeft(RECT {})), 0 };
    HGDIOBJ old = SelectObject(hdc, GetStockObject(ANSI_VAR_FONT));
    DrawText(hdc, text, -1, &r, DT_CALCRECT | kTextFlags);
    SelectObject(hdc, old);
    const int textHeight = static_cast<int>(r.bottom - r.top) + m_separator + 4;
    return RowHeightFor(textHeight, m_rowHeight);
}

// Call when what an item shows has changed. An item that is not in the list is ignored.
void CDataList::RefreshItem(CImageItem* item)
{
    const int row = FindItemIndex(item);
    if (row < 0 || !m_hWnd)
        return;
    HDC screen = ::GetDC(nullptr);
    const int height = MeasureRow(screen, item, row);
    ::ReleaseDC(nullptr, screen);
    SetItemHeight(row, height);
    // The whole list is repainted because a new height moves the rows below.
    Invalidate(TRUE);
}

// A list box with variable heights asks for a row's height only when the row is added, so later
// changes have to be set row by row.
void CDataList::RemeasureAll()
{
    if (!m_hWnd)
        return;
    HDC screen = ::GetDC(nullptr);
    const int n = GetItemCount();
    for (int row = 0; row < n; ++row) {
        const int height = MeasureRow(screen, GetItemData(row), row);
        SetItemHeight(row, height);
    }
    ::ReleaseDC(nullptr, screen);
    Invalidate(TRUE);
}

// ---- cells --------------------------------------------------------------------------------------

void CDataList::ComputeMargins()
{
    // The row number is painted in the thumbnail's box, so no column of its own is taken.
    m_numberWidth = 0;
    const CellLayout layout = CellLayoutOfStyle(GetViewStyle(), m_numberWidth);
    m_separator = layout.separator;
    m_nMarginLeft = m_nMarginRight = layout.left;
    m_nMarginTop = layout.top;
    m_nMarginBottom = layout.bottom;
}

void CDataList::SetCellMetrics(int cx, int cy, BOOL showNumber, BOOL showName, BOOL drawGrid)
{
    // The name is one of the text's lines: the cell keeps no caption under the picture.
    (void)showName;
    CColumnarView::SetCellMetrics(cx, cy, showNumber, FALSE, drawGrid);
    // RowHeightFor starts from this height, so it must be set before the rows are measured again.
    // The limit holds here too: a cell of 260 gives 255.
    m_rowHeight = std::min(m_cyCell + m_separator, kMaxRowHeight);
    if (m_hWnd)
        RemeasureAll();
}

// Centres the thumbnail's box in the row above the separator. In a row of 120 with a separator of
// 1 and a box of 100, 19 pixels are free and the box starts 9 down, or 10 when pressed. A box
// higher than the row starts at its top.
void CDataList::GetCellBox(RECT* box, const RECT& item, BOOL pressed)
{
    const LONG cellTop = item.top;
    const LONG space = (item.bottom - item.top) - m_separator - m_cyBox;
    const LONG top = cellTop + std::max<LONG>(0, space / 2) + (pressed ? 1 : 0);
    const LONG left = item.left + m_numberWidth + 2;
    *box = RECT { left, top, left + m_cxBox, top + m_cyBox };
}

void CDataList::DrawRow(const DRAWITEMSTRUCT& dis)
{
    // An empty list box with the focus asks for item -1 to be drawn, which has no row behind it.
    if (dis.itemID == static_cast<UINT>(-1) || !dis.itemData)
        return;
    const BOOL selected = (dis.itemState & ODS_SELECTED) != 0;
    RECT cell = dis.rcItem;
    cell.right = TextLeft(dis.rcItem);
    FillRect(dis.hDC, &cell, BackgroundBrush());
    RECT text = dis.rcItem;
    text.left = TextLeft(dis.rcItem);
    // Only the text part takes the selection colour, which depends on whether the selection is
    // active. The part behind the thumbnail keeps the plain background.
    FillRect(dis.hDC, &text,
        selected ? (IsActiveSelection() ? m_hbrSelActive : m_hbrSelInactive) : BackgroundBrush());
    // Comes after both fills, which would otherwise paint over the thumbnail.
    PaintCell(dis);
    // Two lines part the rows.
    const RECT& r = dis.rcItem;
    HGDIOBJ old = SelectObject(dis.hDC, m_hpenShadow);
    MoveToEx(dis.hDC, r.left, r.bottom - 2, nullptr);
    LineTo(dis.hDC, r.right, r.bottom - 2);
    SelectObject(dis.hDC, m_hpenLight);
    MoveToEx(dis.hDC, r.left, r.bottom - 1, nullptr);
    LineTo(dis.hDC, r.right, r.bottom - 1);
    SelectObject(dis.hDC, old);
    DrawCellText(dis.hDC, selected, dis.rcItem, static_cast<int>(dis.itemID));
}

void CDataList::DrawCellText(HDC hdc, BOOL selected, const RECT& cell, int row)
{
    RECT r { TextLeft(cell), cell.top, cell.right, cell.bottom - m_separator };
    HGDIOBJ old = SelectObject(hdc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, selected ? m_clrSelText : m_clrText);
    const CString text = GetRowText(row);
    RECT measured { r.left, r.top, r.right, r.top };
    DrawText(hdc, text, -1, &measured, DT_CALCRECT | kTextFlags);
    const LONG height = measured.bottom - measured.top;
    // A text lower than the row is centred: 40 pixels in a space of 100 start 30 down. A higher
    // one starts at the top and is clipped at the bottom.
    if (height < r.bottom - r.top)
        r.top += (r.bottom - r.top - height) / 2;
    DrawText(hdc, text, -1, &r, kTextFlags);
    SelectObject(hdc, old);
}

// ---- messages -----------------------------------------------------------------------------------

BOOL CDataList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // MFC hands these parent notifications back to the control itself. Returning TRUE marks them
    // as handled, so the parent does not process them again.
    if (message == WM_DRAWITEM && lParam) {
        DrawRow(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        *pResult = TRUE;
        return TRUE;
    }
    if (message == WM_MEASUREITEM && lParam) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        mis->itemWidth = static_cast<UINT>(m_cxCell);
        HDC screen = ::GetDC(nullptr);
        // The height is never reported as less than 1, whatever the measuring gives.
        mis->itemHeight = static_cast<UINT>(std::max(1,
            MeasureRow(screen, reinterpret_cast<CImageItem*>(mis->itemData),
                static_cast<int>(mis->itemID))));
        ::ReleaseDC(nullptr, screen);
        *pResult = TRUE;
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
        OnListSelChange();
        *pResult = 0;
        return TRUE;
    }
    return CColumnarView::OnChildNotify(message, wParam, lParam, pResult);
}

void CDataList::OnListSelChange()
{
    NoteSelectionChange(GetFocusedItem());
}

LRESULT CDataList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VSCROLL) {
        // The base class scrolls first, so the top index remembered next is the new one.
        const LRESULT result = CColumnarView::WindowProc(message, wParam, lParam);
        RememberTopIndex();
        // The rows that came into sight get their thumbnails.
        if (LOWORD(wParam) == SB_ENDSCROLL)
            StartThumbnailWorker();
        return result;
    }
    if (message == WM_SIZE) {
        const LRESULT result = CColumnarView::WindowProc(message, wParam, lParam);
        // The text breaks by the width: every row is painted again.
        Invalidate(TRUE);
        return result;
    }
    if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) && m_hWnd) {
        // A click on a row cut by the bottom edge scrolls it into sight (the wheel and the
        // keys are followed by the columnar view).
        const int top = GetTopIndex();
        const LRESULT result = CColumnarView::WindowProc(message, wParam, lParam);
        // Gets the top index from before the click, since the base class may already have scrolled
        // the list.
        FollowScroll(top);
        return result;
    }
    return CColumnarView::WindowProc(message, wParam, lParam);
}

// ---- the rows ----------------------------------------------------------------------------------

int CDataList::DeleteItem(int index)
{
    // The row's reference goes with the row (the columnar view's WM_DELETEITEM).
    const BOOL wasSelected = IsItemSelected(index);
    // The selection had to be read before this call, because afterwards the index names another
    // row or none.
    const int left = CColumnarView::DeleteItem(index);
    // A list box sends no LBN_SELCHANGE for changes made by code, so losing a selected row is
    // reported here. A negative result means that nothing was deleted.
    if (left >= 0 && wasSelected)
        NoteSelectionChange(-1);
    return left;
}

// Returns the index, or -1 when it is out of range. A row above the top becomes the top row.
int CDataList::EnsureVisible(int index)
{
    const int n = GetItemCount();
    if (index < 0 || index >= n)
        return -1;
    int top = GetTopIndex();
    if (index < top) {
        SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        return index;
    }
    RECT client {}, r {};
    ::GetClientRect(m_hWnd, &client);
    // Heights differ, so the list moves down one row at a time until the row's bottom fits. With
    // rows of 100, a client height of 250 and row 4 wanted, the top goes from 0 to 3. A row higher
    // than the window ends up as the top row.
    while (top < index && GetItemRect(index, &r) && r.bottom > client.bottom) {
        SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(++top), 0);
        // Near the end the list box refuses to scroll further, and going on would achieve nothing.
        if (GetTopIndex() != top)
            break;
    }
    return index;
}

void CDataList::BeginFill(int count)
{
    (void)count;
    m_nInsertIndex = -1;
}

// Must close each fill: the total can be part of every row's text, so even the first row may need
// another height.
void CDataList::EndFill()
{
    m_nInsertIndex = -1;
    // Rows measured while the list grew counted fewer rows than it now has.
    RemeasureAll();
}
