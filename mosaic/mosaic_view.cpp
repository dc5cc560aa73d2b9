// mosaic/mosaic_view.cpp
//
// The thumbnail grid over the icon-mode list view: custom draw of every cell through the
// cell painter, the icon spacing from the cell size, and the scroll, wheel, key and size
// handling that keeps the worker's queue starting at the top of the view.
#include "mosaic/mosaic_view.h"

#include "core/picture_frame.h"
#include "core/registered_messages.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CMosaic, CThumbnailView)

BEGIN_MESSAGE_MAP(CMosaic, CThumbnailView)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_REGISTERED_MESSAGE(WM_CORVA_GET_CTLCOLOR, OnGetCtlColor)
END_MESSAGE_MAP()

namespace {

// One CMosaic at a time inside its own WM_SIZE: a narrow pane must not make the others
// rearrange while it does.
thread_local bool t_inSize = false;

} // namespace

CMosaic::CMosaic()
    : CThumbnailView(WC_LISTVIEW,
        WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS | LVS_NOLABELWRAP
            | LVS_AUTOARRANGE)
{
}

CMosaic::~CMosaic()
{
    if (m_ilIconSize)
        ImageList_Destroy(m_ilIconSize);
}

void CMosaic::ComputeMargins()
{
    ComputeCaptionedMargins();
}

void CMosaic::GetCellBox(RECT* box, const RECT& item, BOOL)
{
    *box = RECT { item.left + 2, item.top + 2, item.right - 1, item.top + 2 + m_cyBox };
}

void CMosaic::DrawPicture(HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected)
{
    DrawCaptionedPicture(hdc, box, item, index, selected);
}

void CMosaic::DrawPictureRaised(
    HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected)
{
    DrawCaptionedPictureRaised(hdc, box, item, index, selected);
}

void CMosaic::ApplyColors()
{
    CThumbnailView::ApplyColors();
    if (m_hWnd)
        SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(m_clrBk));
}

void CMosaic::CreateStateImages()
{
    // The list view takes its icon size from the normal image list and lays the cells out
    // by the icon spacing.
    if (m_ilIconSize)
        ImageList_Destroy(m_ilIconSize);
    m_ilIconSize = ImageList_Create(
        std::max(1, m_cxCell - 11), std::max(1, m_cyCell - 16), ILC_COLOR24 | ILC_MASK, 1, 0);
    if (!m_hWnd)
        return;
    SendMessage(LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(m_ilIconSize));
    SendMessage(LVM_SETICONSPACING, 0, MAKELONG(m_cxCell + 5, m_cyCell + 5));
    SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(m_clrBk));
}

void CMosaic::BeginFill(int count)
{
    SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(std::max(count, 0)), 0);
    m_nInsertIndex = 0;
}

void CMosaic::OnInitialUpdate()
{
    ApplyColors();
    CThumbnailView::OnInitialUpdate();
}

void CMosaic::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    auto* hint = reinterpret_cast<ViewHint*>(lHint);
    if (hint && pSender != this && hint->code == kHintQueryCellSize) {
        hint->param = MAKELONG(m_cxCell + 3 * GetSystemMetrics(SM_CXVSCROLL), m_cyCell);
        return;
    }
    CThumbnailView::OnUpdate(pSender, lHint, pHint);
}

void CMosaic::OnCustomDraw(NMHDR* pNotify, LRESULT* pResult)
{
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(pNotify);
    *pResult = CDRF_DODEFAULT;
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (cd->nmcd.dwDrawStage != CDDS_ITEMPREPAINT)
        return;
    *pResult = CDRF_SKIPDEFAULT;
    const int index = static_cast<int>(cd->nmcd.dwItemSpec);
    RECT itemRect {}, client {}, meet {};
    if (!GetItemRect(index, &itemRect))
        return;
    GetClientRect(&client);
    if (!IntersectRect(&meet, &itemRect, &client))
        return;
    HDC hdc = cd->nmcd.hdc;
    FillRect(hdc, &itemRect, m_hbrBk);
    const RECT cell = CellRectOf(index);
    PaneRecord* pane = GetPaneRecord();
    if (GetThumbStyle() != 2 && pane && pane->drawGrid) {
        HGDIOBJ old = SelectObject(hdc, m_hpenGrid);
        if (itemRect.left < m_cxCell) {
            MoveToEx(hdc, itemRect.left, itemRect.top, nullptr);
            LineTo(hdc, itemRect.left, itemRect.bottom + 1);
        }
        MoveToEx(hdc, itemRect.left, itemRect.bottom - 1, nullptr);
        LineTo(hdc, itemRect.right - 1, itemRect.bottom - 1);
        LineTo(hdc, itemRect.right - 1, itemRect.top - 1);
        SelectObject(hdc, old);
    }
    DRAWITEMSTRUCT dis {};
    dis.itemID = static_cast<UINT>(index);
    dis.itemAction = ODA_DRAWENTIRE;
    if ((cd->nmcd.uItemState & CDIS_SELECTED) && IsItemSelected(index))
        dis.itemState |= ODS_SELECTED;
    if (cd->nmcd.uItemState & CDIS_FOCUS)
        dis.itemState |= ODS_FOCUS;
    dis.hwndItem = m_hWnd;
    dis.hDC = hdc;
    dis.rcItem = cell;
    dis.itemData = reinterpret_cast<ULONG_PTR>(GetItemData(index));
    PaintCell(dis);
}

RECT CMosaic::CellRectOf(int index)
{
    // The cell, centred in the list view's item rectangle.
    RECT itemRect {}, cell {};
    GetItemRect(index, &itemRect);
    FitRectToFrame(&cell, &itemRect, m_cxCell, m_cyCell, FIT_HCENTER | FIT_VCENTER);
    return cell;
}

LRESULT CMosaic::OnGetCtlColor(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(m_hbrBk);
}

LRESULT CMosaic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        // A pane narrower than one cell keeps its arrangement; only one view resizes at once.
        if (LOWORD(lParam) <= m_cxCell || t_inSize)
            return 0;
        t_inSize = true;
        LRESULT r = CThumbnailView::WindowProc(message, wParam, lParam);
        t_inSize = false;
        return r;
    }
    case WM_VSCROLL: {
        LRESULT r = CThumbnailView::WindowProc(message, wParam, lParam);
        RememberTopIndex();
        if (LOWORD(wParam) == SB_ENDSCROLL)
            StartThumbnailWorker();
        return r;
    }
    case WM_MOUSEWHEEL: {
        if (WheelBrowsesImages(wParam))
            return 0;
        const int top = GetTopIndex();
        LRESULT r = CThumbnailView::WindowProc(message, wParam, lParam);
        FollowScroll(top);
        return r;
    }
    case WM_KEYDOWN: {
        // Keys that move the focus may scroll: the cells now in sight come first.
        const int top = GetTopIndex();
        LRESULT r = CThumbnailView::WindowProc(message, wParam, lParam);
        FollowScroll(top);
        return r;
    }
    default:
        return CThumbnailView::WindowProc(message, wParam, lParam);
    }
}
