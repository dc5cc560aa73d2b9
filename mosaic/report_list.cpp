// mosaic/report_list.cpp
//
// The report list: columns from the document's report-list fields, texts on demand, sorting
// by a column, odd rows shaded, the column widths saved, and a worker that reads each item's
// file information and metadata instead of making thumbnails.
#include "mosaic/report_list.h"

#include "album/field_mask_set.h"
#include "core/options.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "mosaic/mosaic_commands.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

// Rows hold nothing but a pointer to their item; the list control asks back for each text and
// state picture through OnGetDispInfo, so a redraw is enough to show changed data. InsertColumns
// turns the document's field list into columns and fills m_columnFields, the table from physical
// column to field id that texts, sorting, widths and the stored order all go through. A dragged
// header travels the other way, from OnNotify through a posted message to StoreColumnOrder.
// OnInitialUpdate builds the state pictures before applying colours, since ApplyColors attaches
// them. ChooseItemWork gives the background worker the file information still to be read.
IMPLEMENT_DYNCREATE(CMosaicList, CMosaicBaseView)

BEGIN_MESSAGE_MAP(CMosaicList, CMosaicBaseView)
ON_NOTIFY_REFLECT(LVN_GETDISPINFO, OnGetDispInfo)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_WM_DESTROY()
ON_REGISTERED_MESSAGE(WM_CORVA_COLUMNORDERCHANGED, OnColumnOrderChanged)
// The list renames in place, as its rows show the names.
ON_COMMAND(ID_RENAME, EditSelectedItemName)
END_MESSAGE_MAP()

namespace {

constexpr int kReportListUse = 2; // the field list of the report list
constexpr int kDefaultWidth = 100;

// Widths are stored under the field's id, not the column's position, so a width follows its field
// when columns move: field 5 uses "Column5".
CString ColumnValueName(DWORD fieldId)
{
    CString name;
    name.Format("Column%lu", static_cast<unsigned long>(fieldId));
    return name;
}

} // namespace

// g_ListStyle is read while the window style is put together, so 3 gives a plain list and other
// values the report with columns. The shading option is also read just here; a live view does not
// pick up a later change of the setting.
CMosaicList::CMosaicList()
    : CMosaicBaseView(WC_LISTVIEW,
        WS_CHILD | WS_VISIBLE | LVS_EDITLABELS | LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS
            | (g_ListStyle == 3 ? LVS_LIST : LVS_REPORT))
{
    m_bHighlightOddRows = ReadSettingDword("General", "HighlightOddRows", 1) != 0;
}

// Takes the physical column index, not the place on screen, which differs once columns have been
// dragged. Callers must expect -1 for a column outside the table.
int CMosaicList::GetColumnFieldId(int column) const
{
    if (column < 0 || column >= m_columnFields.GetSize())
        return -1;
    return static_cast<int>(m_columnFields[column]);
}

// Fields 0 to 3 become keys 2 to 5 and later fields their id plus 6: field 1 gives 3, field 4
// gives 10. No field of 0 or above yields key 1, which UpdateSortMark relies on.
DWORD CMosaicList::SortKeyOfField(int fieldId)
{
    if (fieldId >= 0 && fieldId <= 3)
        return static_cast<DWORD>(fieldId) + 2;
    return static_cast<DWORD>(fieldId + 6);
}

void CMosaicList::ApplyColors()
{
    CMosaicBaseView::ApplyColors();
    if (!m_hWnd)
        return;
    SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(GetSysColor(COLOR_WINDOW)));
    // The state pictures are asked for with the texts while the pane shows them.
    PaneRecord* pane = GetPaneRecord();
    // A pane without a record counts as showing the state pictures.
    const BOOL states = pane ? pane->showStates != 0 : TRUE;
    // The present mask is read first and just the state-image bits are changed, so other callback
    // bits stay as they were. With those bits set the list asks for the state in LVN_GETDISPINFO;
    // without them it stops asking.
    UINT mask = static_cast<UINT>(SendMessage(LVM_GETCALLBACKMASK, 0, 0));
    if (states && m_ilStateIcons) {
        SendMessage(LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(m_ilStateIcons));
        mask |= LVIS_STATEIMAGEMASK;
    } else {
        SendMessage(LVM_SETIMAGELIST, LVSIL_STATE, 0);
        mask &= ~LVIS_STATEIMAGEMASK;
    }
    SendMessage(LVM_SETCALLBACKMASK, mask, 0);
}

namespace {

// One state picture, 16 pixels square, a mark per bit in its own quarter: the bookmark (top
// left), the adjustments (top right), the album's cover (bottom left), the sound (bottom right).
void DrawStatePicture(HDC hdc, int x, DWORD bits)
{
    // Marks are 7 pixels wide at offsets 0 and 8, which leaves a one-pixel gap between them.
    // Pixels left unpainted keep the mask colour and turn transparent.
    auto box = [&](int left, int top, COLORREF fill) {
        const RECT r { x + left, top, x + left + 7, top + 7 };
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(hdc, &r, brush);
        DeleteObject(brush);
    };
    if (bits & kItemStateBookmark)
        box(0, 0, RGB(220, 30, 30));
    if (bits & kItemStateAdjusted)
        box(8, 0, RGB(0, 0, 0));
    if (bits & kItemStateCover)
        box(0, 8, RGB(90, 170, 240));
    if (bits & kItemStateSound)
        box(8, 8, RGB(20, 40, 200));
}

} // namespace

void CMosaicList::CreateStateImages()
{
    // ApplyColors and the list control go on using this one image list until OnDestroy, so a
    // second call must not replace it.
    if (m_ilStateIcons)
        return;
    constexpr int kSide = 16;
    // A picture for every combination of the state bits but none.
    constexpr int kCount = static_cast<int>(
        kItemStateBookmark | kItemStateAdjusted | kItemStateCover | kItemStateSound);
    // The mask colour must differ from each mark colour in DrawStatePicture, or that mark would
    // vanish with the background.
    const COLORREF mask = RGB(255, 0, 255);
    HDC screen = ::GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC: a fresh memory DC holds a monochrome bitmap, and a strip
    // compatible with that would lose its colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, kSide * kCount, kSide);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, strip);
    const RECT all { 0, 0, kSide * kCount, kSide };
    HBRUSH magenta = CreateSolidBrush(mask);
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    // The picture for bits n sits at index n - 1. State image numbers start at 1, with 0 for no
    // picture, so OnGetDispInfo can pass the item's bits as the number unchanged: bits 3 show the
    // third picture, with two marks.
    for (int n = 1; n <= kCount; ++n)
        DrawStatePicture(dc, (n - 1) * kSide, static_cast<DWORD>(n));
    // The strip has to be out of the DC before ImageList_AddMasked may use it.
    SelectObject(dc, old);
    DeleteDC(dc);
    m_ilStateIcons = ImageList_Create(kSide, kSide, ILC_COLOR24 | ILC_MASK, kCount, 0);
    if (m_ilStateIcons)
        ImageList_AddMasked(m_ilStateIcons, strip, mask);
    DeleteObject(strip);
}

void CMosaicList::OnInitialUpdate()
{
    CMosaicBaseView::OnInitialUpdate();
    DWORD ex = LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT;
    if (PaneRecord* pane = GetPaneRecord())
        if (pane->drawGrid)
            ex |= LVS_EX_GRIDLINES;
    // A zero mask in the first parameter makes the call replace the whole set of extended styles.
    SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ex));
    CreateStateImages();
    ApplyColors();
    InsertColumns();
}

void CMosaicList::InsertColumns()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !m_hWnd)
        return;
    CDWordArray fields;
    FieldMaskSet* masks = nullptr;
    // Without field masks the list still gets its name column, as the loop below then has no
    // fields to add.
    doc->GetFieldMasks(&masks);
    if (masks)
        masks->GetFieldList(kReportListUse, fields, doc);
    // The name is always physical column 0; where the list places it among the others is
    // its place in the display order.
    m_columnFields.RemoveAll();
    m_columnFields.Add(0);
    // For fields 1, 0, 5 the table becomes 0, 1, 5 and namePlace 2, the table's size when the 0 is
    // met. Below, 0 is inserted into the order 1, 2 at offset 1, giving 1, 0, 2: field 1, the
    // name, field 5. If the list has no 0, no order is sent and the name stays leftmost. A
    // repeated 0 is skipped.
    int namePlace = 0; // 1-based among the columns, 0: first
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        if (fields[i] == 0) {
            if (namePlace == 0)
                namePlace = static_cast<int>(m_columnFields.GetSize());
            continue;
        }
        m_columnFields.Add(fields[i]);
    }
    for (INT_PTR i = 0; i < m_columnFields.GetSize(); ++i) {
        const DWORD field = m_columnFields[i];
        CString title;
        GetFieldName(static_cast<int>(field), doc, title);
        LVCOLUMN col {};
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        col.fmt = (field == 1 || (field >= 5 && field <= 7)) ? LVCFMT_RIGHT : LVCFMT_LEFT;
        col.cx
            = static_cast<int>(ReadSettingDword("Mosaic", ColumnValueName(field), kDefaultWidth));
        col.pszText = const_cast<LPSTR>(title.GetString());
        col.iSubItem = static_cast<int>(i);
        SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
    }
    if (namePlace > 0) {
        std::vector<int> order;
        for (int c = 1; c < static_cast<int>(m_columnFields.GetSize()); ++c)
            order.push_back(c);
        order.insert(
            order.begin() + std::min<size_t>(static_cast<size_t>(namePlace - 1), order.size()), 0);
        SendMessage(LVM_SETCOLUMNORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
    }
    UpdateSortMark();
}

// Goes through all columns, so the arrow left by the previous sort is removed as the new one is
// set. Needs the columns and m_columnFields in place, hence its call at the end of InsertColumns.
void CMosaicList::UpdateSortMark()
{
    HWND header = m_hWnd ? reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER, 0, 0)) : nullptr;
    if (!header)
        return;
    const DWORD key = GetSortKey();
    const BOOL descending = GetSortDescending();
    for (int column = 0; column < GetColumnCount(); ++column) {
        HDITEM item {};
        item.mask = HDI_FORMAT;
        if (!::SendMessage(
                header, HDM_GETITEM, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item)))
            continue;
        // The format is read and written back whole, because it also carries the column's
        // alignment.
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        // Key 1 belongs to no column, so no arrow is shown for it.
        if (key != 1 && SortKeyOfField(GetColumnFieldId(column)) == key)
            item.fmt |= descending ? HDF_SORTDOWN : HDF_SORTUP;
        ::SendMessage(
            header, HDM_SETITEM, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    }
}

// Header notifications reach the list view as the header's parent. Answering 0 to the end of a
// drag lets the header move the column itself.
BOOL CMosaicList::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    HWND header = m_hWnd ? reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER, 0, 0)) : nullptr;
    if (hdr && header && hdr->hwndFrom == header && hdr->code == HDN_ENDDRAG) {
        // The header takes the new order after this answer; it is read once it stands.
        PostMessage(WM_CORVA_COLUMNORDERCHANGED, 0, 0);
        *pResult = 0;
        return TRUE;
    }
    return CMosaicBaseView::OnNotify(wParam, lParam, pResult);
}

LRESULT CMosaicList::OnColumnOrderChanged(WPARAM, LPARAM)
{
    StoreColumnOrder();
    Invalidate(TRUE);
    return 0;
}

void CMosaicList::StoreColumnOrder()
{
    CMosaicDoc* doc = GetMosaicDoc();
    FieldMaskSet* masks = nullptr;
    if (doc)
        doc->GetFieldMasks(&masks);
    const int count = GetColumnCount();
    // A missing document leaves masks null, so this test also guards the use of doc below.
    if (!masks || count <= 0)
        return;
    std::vector<int> order(static_cast<size_t>(count), 0);
    // On failure the array still holds zeros; storing it would replace the user's fields with
    // repeated names.
    if (!SendMessage(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(count),
            reinterpret_cast<LPARAM>(order.data())))
        return;
    // Display order is turned back into field ids: order 1, 0, 2 over the table 0, 1, 5 is stored
    // as 1, 0, 5, from which InsertColumns rebuilds the same layout.
    CDWordArray list;
    for (int column : order)
        if (GetColumnFieldId(column) >= 0)
            list.Add(static_cast<DWORD>(GetColumnFieldId(column)));
    masks->SetFieldList(kReportListUse, list, doc);
    doc->SetLayoutModified();
}

void CMosaicList::ClearCutMarks()
{
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i) {
        CImageItem* item = GetItemData(i);
        if (!item || !item->m_cutMark)
            continue;
        item->m_cutMark = 0;
        LVITEM state {};
        // A state mask with no state bit set clears LVIS_CUT and leaves selection and focus alone.
        state.stateMask = LVIS_CUT;
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&state));
    }
}

void CMosaicList::MarkSelectedAsCut()
{
    ClearCutMarks(); // a cut replaces the one before
    // The mark is kept twice, on the item and as the row's dimmed state; ClearCutMarks finds its
    // rows by the item's mark, so both must be set together.
    for (int row : GetSelectedRows()) {
        if (CImageItem* item = GetItemData(row))
            item->m_cutMark = 1;
        LVITEM state {};
        state.stateMask = LVIS_CUT;
        state.state = LVIS_CUT;
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    }
}

void CMosaicList::DeleteAllColumns()
{
    // Deleting column 0 shifts the others down, so the loop ends when the message fails for want
    // of a column. The table is emptied with them to keep indexes matching.
    while (SendMessage(LVM_DELETECOLUMN, 0, 0)) { }
    m_columnFields.RemoveAll();
}

void CMosaicList::RebuildColumns()
{
    if (!m_hWnd)
        return;
    // Widths must be saved before the columns go, since InsertColumns reads them back from the
    // settings.
    SaveColumnWidths();
    DeleteAllColumns();
    InsertColumns();
    Invalidate(TRUE);
}

void CMosaicList::SaveColumnWidths()
{
    for (INT_PTR i = 0; i < m_columnFields.GetSize(); ++i) {
        const int width
            = static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
        // A width of 0, which is also the answer on failure, leaves the stored value untouched.
        if (width > 0)
            WriteSettingDword(
                "Mosaic", ColumnValueName(m_columnFields[i]), static_cast<DWORD>(width));
    }
}

void CMosaicList::OnDestroy()
{
    // Needs the live window and its columns, so it comes before the base class's handling.
    SaveColumnWidths();
    CMosaicBaseView::OnDestroy();
    // With LVS_SHAREIMAGELISTS the control does not destroy its image lists, so the view must.
    if (m_ilStateIcons) {
        ImageList_Destroy(m_ilStateIcons);
        m_ilStateIcons = nullptr;
    }
}

void CMosaicList::BeginFill(int count)
{
    // Here the count merely lets the list reserve room; it adds no rows.
    SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(std::max(count, 0)), 0);
    m_nInsertIndex = 0;
}

int CMosaicList::InsertItemAt(int index, CImageItem* item)
{
    if (!item)
        return -1;
    LVITEM lvi {};
    lvi.mask = LVIF_TEXT | LVIF_PARAM;
    lvi.iItem = index;
    lvi.pszText = LPSTR_TEXTCALLBACK;
    lvi.lParam = reinterpret_cast<LPARAM>(item);
    // Holds a reference for the row during the insertion; if that fails, leaving the function
    // releases it.
    ComPtr<CImageItem> rowReference(item);
    ++m_nRowsChanged;
    // The list reports where the row really landed, so the sub-items and the caller use this
    // index, not the one asked for.
    const int at = static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&lvi)));
    if (at < 0)
        return -1;
    (void)rowReference.Detach(); // the row keeps it until LVN_DELETEITEM
    // Every other column asks for its text too.
    for (int column = 1; column < GetColumnCount(); ++column) {
        LVITEM sub {};
        sub.iSubItem = column;
        sub.pszText = LPSTR_TEXTCALLBACK;
        SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
    }
    return at;
}

CString CMosaicList::GetCellText(int row, int column)
{
    CString text;
    CImageItem* item = GetItemData(row);
    CMosaicDoc* doc = GetMosaicDoc();
    const int field = GetColumnFieldId(column);
    if (!item || field < 0)
        return text;
    if (field == 0)
        return ItemCaption(item);
    // The item's lock is held while the text is formed, as a worker may be dealing with the same
    // item. The name column has returned before this.
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    item->GetFieldText(field, text, 0, doc);
    return text;
}

void CMosaicList::OnGetDispInfo(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    auto* info = reinterpret_cast<NMLVDISPINFO*>(pNotify);
    // One request may ask for both state and text, so this part does not return. A row without an
    // item gets state 0, no picture.
    if (info->item.mask & LVIF_STATE) {
        CImageItem* item = GetItemData(info->item.iItem);
        info->item.state = INDEXTOSTATEIMAGEMASK(item ? GetItemStateFlags(item) : 0);
        info->item.stateMask = LVIS_STATEIMAGEMASK;
    }
    if (!(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.cchTextMax <= 0)
        return;
    m_dispText = GetCellText(info->item.iItem, info->item.iSubItem);
    // The text is copied into the list's own buffer, cut to cchTextMax - 1 characters and always
    // terminated.
    std::snprintf(info->item.pszText, static_cast<size_t>(info->item.cchTextMax), "%s",
        m_dispText.GetString());
}

void CMosaicList::OnColumnClick(NMHDR* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    auto* nm = reinterpret_cast<NMLISTVIEW*>(pNotify);
    const int field = GetColumnFieldId(nm->iSubItem);
    if (field < 0)
        return;
    const DWORD key = SortKeyOfField(field);
    // With field 1 clicked the key is 3: if the list is already sorted by 3 the direction flips
    // before SortBy runs, otherwise SortByKey takes the new key.
    if (key == GetSortKey()) {
        // The same column again turns the direction round.
        SetSortDescending(!GetSortDescending());
        SortBy(key);
        return;
    }
    SortByKey(key);
}

void CMosaicList::OnCustomDraw(NMHDR* pNotify, LRESULT* pResult)
{
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNotify);
    *pResult = CDRF_DODEFAULT;
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && m_bHighlightOddRows
        && (cd->nmcd.dwItemSpec & 1)) {
        // Odd rows a shade darker than the window, so long rows are easy to follow.
        const COLORREF w = GetSysColor(COLOR_WINDOW);
        // Blue is lowered less than red and green, which gives a faint blue tint: a white window,
        // 255 each, becomes 239, 239, 247. The list paints the row itself with this background.
        cd->clrTextBk
            = RGB(GetRValue(w) * 94 / 100, GetGValue(w) * 94 / 100, GetBValue(w) * 97 / 100);
    }
}

void CMosaicList::ItemChanged(CImageItem* item)
{
    // An item that has no row here gives a negative index and is passed over.
    const int index = FindItemIndex(item);
    if (index >= 0)
        InvalidateItem(index);
}

void CMosaicList::InvalidateItem(int index)
{
    if (m_hWnd && index >= 0)
        SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(index), static_cast<LPARAM>(index));
}

void CMosaicList::SaveScrollPosition()
{
    POINT origin {};
    SendMessage(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    m_nSavedScrollX = origin.x;
}

void CMosaicList::RestoreScrollPosition()
{
    // Back to the saved position, by the difference from where the list stands now.
    POINT origin {};
    SendMessage(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    if (origin.x != m_nSavedScrollX)
        SendMessage(LVM_SCROLL, static_cast<WPARAM>(m_nSavedScrollX - origin.x), 0);
}

CMosaicBaseView::WorkChoice CMosaicList::ChooseItemWork(CImageItem* item, int)
{
    // The rows show fields, not pictures: the file information is the work.
    CMosaicDoc* doc = GetMosaicDoc();
    // Information already filled is not read again, so a repeated pass over the rows costs little.
    if (!doc || !item || item->m_fileInfo.filled)
        return kWorkNothing;
    // On a decoding worker: the window's thread may rename the item meanwhile.
    CString path;
    doc->ResolveItemPath(path, item->CopyPath());
    // Only a successful read reports a change.
    return item->ReadFileInfo(path) ? kWorkChanged : kWorkNothing;
}
