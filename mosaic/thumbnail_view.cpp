// mosaic/thumbnail_view.cpp
//
// Cell geometry, painting objects and the cell painter of the thumbnail views, and the
// worker's work for one item (the thumbnail first from an embedded preview, then from the
// whole image; the metadata once).
#include "mosaic/thumbnail_view.h"

#include "album/thumbnails/thumbnail_maker.h"
#include "core/dialogs/dialog_functions.h"
#include "core/path_functions.h"
#include "core/picture_frame.h"
#include "core/registered_messages.h"
#include "platform/afx/frame_wnd.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

// Sizes and paints the cells of a thumbnail list and picks the next piece of work for an item.
// SetCellMetrics fixes box and cell from the margins; PaintCell then turns an owner-draw request
// into grid, picture, state marks and focus outline, with GetCellBox and PictureArea giving the
// places. Painting needs the brushes and pens that ApplyColors makes. Painter and worker meet in
// the item: its bitmap is used under m_lock, and the pane's bit in m_viewMark, set when a picture
// is painted, tells ChooseItemWork that this pane has shown it.
IMPLEMENT_DYNAMIC(CThumbnailView, CMosaicBaseView)

namespace {

RECT Grown(RECT r, int by)
{
    InflateRect(&r, by, by);
    return r;
}

// Polyline does not paint its last point, which is why callers end their lists one pixel beyond
// the line they want.
void ThumbnailViewLine(HDC hdc, HPEN pen, std::initializer_list<POINT> points)
{
    HGDIOBJ old = SelectObject(hdc, pen);
    std::vector<POINT> pts(points);
    Polyline(hdc, pts.data(), static_cast<int>(pts.size()));
    SelectObject(hdc, old);
}

} // namespace

CString ItemCaption(const CImageItem* item)
{
    if (!item)
        return CString();
    // The sort name (GetLabelOrName) is lower-cased to compare; a caption is read.
    if (!item->m_fields.thumbLabel.IsEmpty())
        return item->m_fields.thumbLabel;
    return GetFileName(item->m_path);
}

CThumbnailView::CThumbnailView(LPCTSTR lpszClass, DWORD dwStyle)
    : CMosaicBaseView(lpszClass, dwStyle)
{
    const int height = ScreenFontHeight(ANSI_VAR_FONT);
    m_cyText = height > 0 ? height : 13;
}

CThumbnailView::~CThumbnailView()
{
    DeletePaintObjects();
}

// Serves both the destructor and a change of colours. A handle is cleared once deleted, so a
// second call finds nothing to delete.
void CThumbnailView::DeletePaintObjects()
{
    for (HBRUSH* b : { &m_hbrBk, &m_hbrCellBk, &m_hbrSelActive, &m_hbrSelInactive, &m_hbrShadow })
        if (*b) {
            DeleteObject(*b);
            *b = nullptr;
        }
    for (HPEN* p : { &m_hpenLight, &m_hpenShadow, &m_hpenText, &m_hpenGrid })
        if (*p) {
            DeleteObject(*p);
            *p = nullptr;
        }
}

void CThumbnailView::ApplyColors()
{
    CMosaicBaseView::ApplyColors();
    // Old objects go before the new handles overwrite them; otherwise a change of colours would
    // leak five brushes and four pens.
    DeletePaintObjects();
    m_hbrBk = CreateSolidBrush(m_clrBk);
    m_hbrCellBk = CreateSolidBrush(m_clrCellBk);
    m_hbrSelActive = CreateSolidBrush(m_clrSelActive);
    m_hbrSelInactive = CreateSolidBrush(m_clrSelInactive);
    m_hbrShadow = CreateSolidBrush(m_clrShadow);
    m_hpenLight = CreatePen(PS_SOLID, 1, m_clrLight);
    m_hpenShadow = CreatePen(PS_SOLID, 1, m_clrShadow);
    m_hpenText = CreatePen(PS_SOLID, 1, m_clrText);
    m_hpenGrid = CreatePen(PS_SOLID, 1, m_clrGrid);
}

void CThumbnailView::SetCellMetrics(int cx, int cy, BOOL showNumber, BOOL showName, BOOL drawGrid)
{
    PaneRecord* pane = GetPaneRecord();
    const DWORD style = GetThumbStyle();
    const BOOL grid = pane ? pane->drawGrid != 0 : drawGrid;
    m_bShowNumber = showNumber;
    m_bShowName = showName;
    // Both flags must be stored by now, because the number and the caption change the margins, as
    // ComputeCaptionedMargins shows.
    ComputeMargins();
    m_cxBox = m_nMarginLeft + m_nMarginRight + std::max(cx, 1);
    m_cyBox = m_nMarginTop + m_nMarginBottom + std::max(cy, 1);
    for (;;) {
        // Style 2 with a text height of 13 and a 100 pixel picture: the box is 127 high with its
        // number, the caption adds 20, and the fixed 2 and 1 bring the cell to 150.
        const int caption = showName ? m_cyText + (style == 2 ? 7 : 6) : 0;
        m_cxCell = m_cxBox + 3;
        m_cyCell = m_cyBox + caption + 2;
        if (style != 2 && grid) {
            ++m_cxCell;
            ++m_cyCell;
        }
        ++m_cyCell;
        // A cell is at most 257 pixels high: the box shrinks in steps of 10 to fit.
        if (m_cyCell - 2 < 256 || m_cyBox <= 10)
            break;
        // Width shrinks along with height, and the next pass works out the cell afresh. In style
        // 2, where that caption makes the cell 23 pixels higher than the box, a box of 267 gives a
        // cell of 290, then 280, 270, 260 and at last 250, which passes.
        m_cxBox -= 10;
        m_cyBox -= 10;
    }
}

// The extra pixel at left and top comes off the picture: a 114 pixel box with margins of 7 leaves
// 8 to 107, which is 99 pixels.
RECT CThumbnailView::PictureArea(const RECT& box) const
{
    return RECT { box.left + m_nMarginLeft + 1, box.top + m_nMarginTop + 1,
        box.right - m_nMarginRight, box.bottom - m_nMarginBottom };
}

// Gives the whole area back when there is no item or no thumbnail, so frame, ring and focus still
// have a place. DrawPicture calls this with the item's lock already held, which works because the
// mutex is recursive.
RECT CThumbnailView::PictureRect(const RECT& area, CImageItem* item) const
{
    RECT pic = area;
    if (!item)
        return pic;
    // The worker may replace the thumbnail meanwhile; its lock keeps the bitmap alive.
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    if (KitBitmap* bitmap = item->GetThumbnailBitmap())
        FitRectToFrame(&pic, &area, bitmap->Width, bitmap->Height, FIT_HCENTER | FIT_VCENTER);
    return pic;
}

void CThumbnailView::GetCellBox(RECT* box, const RECT& item, BOOL)
{
    *box = RECT { item.left + 2, item.top + 2, item.left + 2 + m_cxBox, item.top + 2 + m_cyBox };
}

// Draws just the right and bottom edge; the neighbours supply the other two. SetCellMetrics
// reserves one pixel for these lines on the same condition, so the two tests have to agree.
void CThumbnailView::DrawGrid(HDC hdc, const RECT& rect)
{
    PaneRecord* pane = GetPaneRecord();
    if (GetThumbStyle() == 2 || !pane || !pane->drawGrid)
        return;
    ThumbnailViewLine(hdc, m_hpenGrid,
        { POINT { rect.left, rect.bottom - 1 }, POINT { rect.right - 1, rect.bottom - 1 },
            POINT { rect.right - 1, rect.top - 1 } });
}

void CThumbnailView::DrawNumber(HDC hdc, const RECT& box, int index)
{
    if (!m_bShowNumber)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", index + 1);
    RECT r { box.left + m_nStateInset + 2, box.top + m_nStateInset + 2,
        box.right - m_nStateInset - 2, box.top + m_nStateInset + m_cyText + 2 };
    HGDIOBJ old = SelectObject(hdc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, m_clrNumber);
    DrawText(hdc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, old);
}

void CThumbnailView::DrawCaption(
    HDC hdc, const RECT& box, HBRUSH brush, LPCTSTR text, COLORREF color)
{
    RECT r { box.left, box.bottom + 1, box.right + 1, box.bottom + 1 + m_cyText + 5 };
    // The band behind the text makes a selected caption read as selected.
    if (brush)
        FillRect(hdc, &r, brush);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, color);
    RECT t { r.left + 2, r.top, r.right - 2, r.bottom };
    DrawText(
        hdc, text, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS);
    SelectObject(hdc, old);
}

void CThumbnailView::DrawCaptionBand(
    HDC hdc, const RECT& box, HBRUSH brush, LPCTSTR text, COLORREF color)
{
    // Starts three pixels under the box to stay inside the sunken frame that
    // DrawCaptionedPictureRaised draws from two pixels under it. The bottom equals b2 there, the
    // row of the lower line, which FillRect leaves alone.
    RECT r { box.left + 1, box.bottom + 3, box.right, box.bottom + 2 + m_cyText + 6 };
    FillRect(hdc, &r, brush);
    HGDIOBJ old = SelectObject(hdc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, color);
    DrawText(
        hdc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS);
    SelectObject(hdc, old);
}

void CThumbnailView::DrawFrame(HDC hdc, const RECT& pic, CImageItem* item)
{
    const DWORD style = GetThumbStyle();
    const BOOL framed = style == 1 || style == 2;
    if (!framed && item->HasThumbnail() && !item->m_thumbFailed)
        return; // the picture's own edge is its frame
    const LONG L = pic.left, T = pic.top, R = pic.right, B = pic.bottom;
    HPEN first = (style == 0 || style == 1 || style == 3) ? m_hpenText : m_hpenShadow;
    // Style 2 and those from 4 up get a shadow line at top and left and a light one at right and
    // bottom, which looks sunken; styles 0, 1 and 3 are outlined in the text colour.
    HPEN second = (style == 2 || style >= 4) ? m_hpenLight : first;
    ThumbnailViewLine(
        hdc, first, { POINT { L - 1, B }, POINT { L - 1, T - 1 }, POINT { R + 1, T - 1 } });
    ThumbnailViewLine(hdc, second, { POINT { R, T }, POINT { R, B }, POINT { L - 1, B } });
    if (style == 1) {
        // An L-shaped strip that starts three pixels in from the left and top ends, so it reads as
        // a shadow cast down and to the right.
        const POINT shadow[] = { { R + 1, B + 1 }, { L + 3, B + 1 }, { L + 3, B + 3 },
            { R + 3, B + 3 }, { R + 3, T + 3 }, { R + 1, T + 3 } };
        HGDIOBJ oldPen = SelectObject(hdc, m_hpenShadow);
        HGDIOBJ oldBrush = SelectObject(hdc, m_hbrShadow);
        Polygon(hdc, shadow, 6);
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
    }
}

void CThumbnailView::DrawPicture(
    HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected)
{
    DrawNumber(hdc, box, index);
    const RECT area = PictureArea(box);
    // Held until the picture is on the DC, so the worker cannot replace the bitmap between
    // fetching and painting it.
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    KitBitmap* bitmap = item->GetThumbnailBitmap();
    RECT pic = PictureRect(area, item);
    // DrawFrame uses the pixel just outside the picture, so the ring keeps one pixel off, except
    // in style 3, where it lies against the picture. Unselected cells get the ring too, in the
    // background colour, which wipes out an earlier selection.
    const RECT ringInner = GetThumbStyle() == 3 ? pic : Grown(pic, 1);
    const RECT ringOuter = Grown(ringInner, 3);
    HGDIOBJ oldBrush = SelectObject(
        hdc, selected ? (IsActiveSelection() ? m_hbrSelActive : m_hbrSelInactive) : m_hbrBk);
    FillRectFrame(hdc, &ringOuter, &ringInner);
    SelectObject(hdc, oldBrush);
    if (!bitmap) {
        // Never a stale picture: an item without a thumbnail is an empty area.
        FillRect(hdc, &area, m_hbrBk);
    } else {
        // First showing in this pane. The empty cell filled the whole area, with frame and ring
        // reaching up to 1 + 3 = 4 pixels beyond it, and a narrower picture would leave parts of
        // that visible.
        if (!(item->m_viewMark & m_nPane)) {
            const RECT cleared = Grown(area, 4);
            FillRect(hdc, &cleared, m_hbrBk);
            item->m_viewMark |= m_nPane;
        }
        const RECT src { 0, 0, bitmap->Width, bitmap->Height };
        KitPaintDC(hdc, bitmap, &src, nullptr, &pic, nullptr, SRCCOPY);
    }
    DrawFrame(hdc, pic, item);
    if (IsNotImage(item))
        DrawNotImageBadge(hdc, pic.right - 17, pic.bottom - 17);
    if (item->m_cutMark)
        DimCut(hdc, bitmap ? pic : area);
}

void CThumbnailView::DrawPictureRaised(
    HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected)
{
    ThumbnailViewLine(hdc, m_hpenLight,
        { POINT { box.left, box.bottom - 1 }, POINT { box.left, box.top + 3 },
            POINT { box.left + 3, box.top }, POINT { box.right, box.top } });
    ThumbnailViewLine(hdc, m_hpenShadow,
        { POINT { box.right, box.top }, POINT { box.right, box.bottom },
            POINT { box.left - 1, box.bottom } });
    DrawPicture(hdc, box, item, index, selected);
}

// The top margin makes room for the number in each style. Side margins add up to 14 in style 2, 8
// in style 3 and 10 otherwise. Without a caption, styles other than 2 get two more pixels at the
// bottom, so right and bottom then match.
void CThumbnailView::ComputeCaptionedMargins()
{
    const DWORD style = GetThumbStyle();
    const int number = m_bShowNumber ? m_cyText : 0;
    if (style == 2) {
        m_nMarginLeft = m_nMarginRight = m_nMarginBottom = 7;
        m_nMarginTop = 7 + number;
        m_nStateInset = 1;
    } else if (style == 3) {
        m_nMarginLeft = 3;
        m_nMarginTop = 3 + number;
        m_nMarginRight = 5;
        m_nMarginBottom = m_bShowName ? 3 : 5;
        m_nStateInset = 0;
    } else {
        m_nMarginLeft = 4;
        m_nMarginTop = 4 + number;
        m_nMarginRight = 6;
        m_nMarginBottom = m_bShowName ? 4 : 6;
        m_nStateInset = 0;
    }
}

void CThumbnailView::DrawItemCaption(HDC hdc, const RECT& box, CImageItem* item, BOOL selected)
{
    if (!m_bShowName)
        return;
    const CString shown = ItemCaption(item);
    HBRUSH brush
        = selected ? (IsActiveSelection() ? m_hbrSelActive : m_hbrSelInactive) : m_hbrCellBk;
    if (GetThumbStyle() == 2)
        DrawCaptionBand(hdc, box, brush, shown, selected ? m_clrSelText : m_clrText);
    else
        DrawCaption(hdc, box, brush, shown, selected ? m_clrSelText : m_clrText);
}

void CThumbnailView::DrawCaptionedPicture(
    HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected)
{
    // The qualified call reaches this class's own painter even from an override that forwards
    // here, so the two cannot call each other endlessly.
    CThumbnailView::DrawPicture(hdc, box, item, index, selected);
    // Style 2 gets its caption from DrawCaptionedPictureRaised, after the sunken frame.
    if (GetThumbStyle() != 2)
        DrawItemCaption(hdc, box, item, selected);
}

void CThumbnailView::DrawCaptionedPictureRaised(
    HDC hdc, const RECT& box, CImageItem* item, int index, BOOL selected)
{
    CThumbnailView::DrawPictureRaised(hdc, box, item, index, selected);
    if (!m_bShowName)
        return;
    // A sunken frame round the caption band under the box.
    const LONG b2 = box.bottom + 2 + m_cyText + 6;
    HGDIOBJ old = SelectObject(hdc, m_hpenShadow);
    MoveToEx(hdc, box.left, b2, nullptr);
    LineTo(hdc, box.left, box.bottom + 2);
    LineTo(hdc, box.right + 1, box.bottom + 2);
    SelectObject(hdc, m_hpenLight);
    MoveToEx(hdc, box.right, box.bottom + 3, nullptr);
    LineTo(hdc, box.right, b2);
    LineTo(hdc, box.left, b2);
    SelectObject(hdc, old);
    DrawItemCaption(hdc, box, item, selected);
}

BOOL CThumbnailView::IsActiveSelection()
{
    CFrameWnd* frame = GetParentFrame();
    // The view must be the active one in its frame and the frame the active window; otherwise the
    // selection is painted in the inactive colour.
    return frame && frame->GetActiveView() == this && GetActiveWindow() == frame->m_hWnd;
}

void CThumbnailView::DrawBookmarkFlag(HDC hdc, const RECT& box, BOOL alternate)
{
    // A small flag in the top right corner; while it blinks it turns yellow every other tick.
    const int x = box.right - m_nStateInset - 11, y = box.top + m_nStateInset + 2;
    const POINT flag[] = { { x, y }, { x + 8, y + 3 }, { x, y + 6 } };
    HBRUSH brush = CreateSolidBrush(alternate ? RGB(250, 220, 40) : RGB(220, 30, 30));
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Polygon(hdc, flag, 3);
    MoveToEx(hdc, x, y, nullptr);
    LineTo(hdc, x, y + 9);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
}

RECT CThumbnailView::CellRectOf(int index)
{
    RECT r {};
    GetItemRect(index, &r);
    return r;
}

// Paints straight to the window, outside WM_PAINT, so a blink needs no repaint of the cell. A
// negative index means nothing is blinking; even tick counts give the yellow flag.
void CThumbnailView::DrawBlink()
{
    if (m_nBlinkIndex < 0 || !m_hWnd)
        return;
    RECT box {};
    GetCellBox(&box, CellRectOf(m_nBlinkIndex), FALSE);
    HDC hdc = ::GetDC(m_hWnd);
    DrawBookmarkFlag(hdc, box, (m_nBlinkTicks & 1) == 0);
    ::ReleaseDC(m_hWnd, hdc);
}

// ---- state badges ---------------------------------------------------------------------------
//
// Small pictures in the corners of a cell's box, each at its own place so that several can stand
// together: along the top from the right the bookmark, the adjustments, the sound and the album's
// cover; at the bottom the several pages (right) and the missing file (left). They are drawn
// here rather than taken from bitmaps, 10 pixels square.

namespace {

// The one-pixel edge leaves an 8 by 8 interior starting at x + 1, y + 1, and the badges' inner
// fills are placed by that.
void Badge(HDC hdc, int x, int y, COLORREF fill, COLORREF edge)
{
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    Rectangle(hdc, x, y, x + 10, y + 10);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

void ThumbnailViewFill(HDC hdc, int x, int y, int w, int h, COLORREF colour)
{
    const RECT r { x, y, x + w, y + h };
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

} // namespace

void CThumbnailView::DrawAdjustedBadge(HDC hdc, int x, int y)
{
    // Half dark, half light: brightness and colour were changed.
    Badge(hdc, x, y, RGB(255, 255, 255), RGB(0, 0, 0));
    ThumbnailViewFill(hdc, x + 1, y + 1, 4, 8, kAdjustedDark);
}

void CThumbnailView::DrawCoverBadge(HDC hdc, int x, int y)
{
    // A tiny framed picture: sky over green.
    Badge(hdc, x, y, kCoverSky, RGB(120, 80, 0));
    ThumbnailViewFill(hdc, x + 1, y + 6, 8, 3, RGB(40, 150, 40));
}

void CThumbnailView::DrawSoundBadge(HDC hdc, int x, int y)
{
    // A note: a round head and its stem, in blue on white.
    Badge(hdc, x, y, RGB(255, 255, 255), kSoundBlue);
    ThumbnailViewFill(hdc, x + 2, y + 6, 3, 3, kSoundBlue);
    ThumbnailViewFill(hdc, x + 4, y + 2, 1, 5, kSoundBlue);
    ThumbnailViewFill(hdc, x + 5, y + 2, 2, 1, kSoundBlue);
}

void CThumbnailView::DrawPagesBadge(HDC hdc, int x, int y)
{
    // Two sheets, one behind the other.
    Badge(hdc, x + 3, y, RGB(255, 255, 255), RGB(0, 0, 0));
    // Painted second so that the front sheet covers the back one; together they take 13 by 13
    // pixels.
    Badge(hdc, x, y + 3, kPagesYellow, RGB(0, 0, 0));
}

void CThumbnailView::DrawNotImageBadge(HDC hdc, int x, int y)
{
    // A sheet with its corner folded, 17 pixels: a file that is no picture.
    const POINT sheet[]
        = { { x + 2, y }, { x + 11, y }, { x + 16, y + 5 }, { x + 16, y + 16 }, { x + 2, y + 16 } };
    HBRUSH brush = CreateSolidBrush(kNotImageSheet);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    Polygon(hdc, sheet, 5);
    MoveToEx(hdc, x + 11, y, nullptr);
    LineTo(hdc, x + 11, y + 5);
    LineTo(hdc, x + 16, y + 5);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(brush);
}

BOOL CThumbnailView::IsNotImage(const CImageItem* item)
{
    // The file was read and no picture format knows it.
    return item->m_fileInfo.filled && item->m_fileInfo.format == 0;
}

void CThumbnailView::DrawStateMarks(HDC hdc, const RECT& box, CImageItem* item)
{
    const int inset = m_nStateInset;
    const int top = box.top + inset + 2;
    const int bottom = box.bottom - m_cyText;
    if (item->m_bookmark)
        DrawBookmarkFlag(hdc, box, FALSE);
    BOOL adjusted = FALSE;
    BOOL sound = FALSE;
    DWORD pages = 0;
    {
        // Copies what the worker may change and lets go of the lock before the badges are drawn.
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        adjusted = !item->m_adjust.IsEmpty();
        sound = !item->m_fields.sound.IsEmpty();
        pages = item->m_fileInfo.pageCount;
    }
    // Counted from the right edge less the inset: flag at 11, adjustments at 21, sound at 31,
    // cover at 42. With badges 10 wide none overlap, and an absent one leaves its place empty, so
    // the others do not shift.
    if (adjusted)
        DrawAdjustedBadge(hdc, box.right - inset - 21, top);
    if (IsCoverItem(item))
        DrawCoverBadge(hdc, box.right - inset - 42, top);
    if (sound)
        DrawSoundBadge(hdc, box.right - inset - 31, top);
    if (pages > 1 && !IsNotImage(item))
        DrawPagesBadge(hdc, box.right - inset - 12, bottom);
    if (item->m_brokenLink) {
        // A red cross in the bottom left corner: the file is missing.
        const int x = box.left + inset + 2, y = bottom;
        HPEN red = CreatePen(PS_SOLID, 2, RGB(220, 30, 30));
        HGDIOBJ old = SelectObject(hdc, red);
        MoveToEx(hdc, x, y, nullptr);
        LineTo(hdc, x + 8, y + 8);
        MoveToEx(hdc, x + 8, y, nullptr);
        LineTo(hdc, x, y + 8);
        SelectObject(hdc, old);
        DeleteObject(red);
    }
}

void CThumbnailView::DimCut(HDC hdc, const RECT& painted)
{
    // Every other pixel, in a checkerboard, takes the background: the picture shows through
    // half covered, as a thing on its way out.
    for (LONG y = painted.top; y < painted.bottom; ++y)
        for (LONG x = painted.left + ((y - painted.top) & 1); x < painted.right; x += 2)
            SetPixel(hdc, x, y, m_clrBk);
}

void CThumbnailView::DrawFocus(HDC hdc, const RECT& box, CImageItem* item)
{
    const RECT area = PictureArea(box);
    RECT r = item ? PictureRect(area, item) : area;
    // Three pixels inside the picture, so a full repaint of the picture also wipes the outline. An
    // area 6 pixels or less across gets none.
    InflateRect(&r, -3, -3);
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // A dotted outline that inverts what lies under it, readable on any picture.
    auto dot = [&](LONG x, LONG y) {
        // GetPixel gives CLR_INVALID outside the clipping region; such a point is left alone.
        // Inverting twice brings the colour back, so a second pass over the same outline removes
        // it.
        COLORREF c = GetPixel(hdc, x, y);
        if (c != CLR_INVALID)
            SetPixel(hdc, x, y, RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)));
    };
    for (LONG x = r.left; x < r.right; x += 2) {
        dot(x, r.top);
        dot(x, r.bottom - 1);
    }
    // Starts two below the top row and stops before the bottom one: a corner inverted twice would
    // vanish.
    for (LONG y = r.top + 2; y < r.bottom - 1; y += 2) {
        dot(r.left, y);
        dot(r.right - 1, y);
    }
}

void CThumbnailView::PaintCell(const DRAWITEMSTRUCT& dis)
{
    auto* item = reinterpret_cast<CImageItem*>(dis.itemData);
    if (dis.itemData == static_cast<ULONG_PTR>(-1))
        return;
    RECT box {};
    GetCellBox(&box, dis.rcItem, FALSE);
    // A pure focus request touches only the outline: the first call draws it and the next, when
    // focus leaves, inverts it away. A null item is allowed here and outlines the whole area.
    if (dis.itemAction == ODA_FOCUS) {
        DrawFocus(dis.hDC, box, item);
        return;
    }
    if (!(dis.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || !item)
        return;
    DrawGrid(dis.hDC, dis.rcItem);
    const BOOL selected = (dis.itemState & ODS_SELECTED) != 0;
    if (GetThumbStyle() == 2)
        DrawPictureRaised(dis.hDC, box, item, static_cast<int>(dis.itemID), selected);
    else
        DrawPicture(dis.hDC, box, item, static_cast<int>(dis.itemID), selected);
    DrawCellExtra(dis.hDC, box, item);
    DrawStateMarks(dis.hDC, box, item);
    // Last, because it inverts whatever is already painted; the picture under it was just redrawn,
    // so no older outline is there to cancel it.
    if (dis.itemState & ODS_FOCUS)
        DrawFocus(dis.hDC, box, item);
}

void CThumbnailView::RedrawSelection()
{
    if (!m_hWnd)
        return;
    const int count = GetSelectedCount();
    // A negative count would turn into a huge size once cast, so it becomes 0.
    std::vector<int> indexes(static_cast<size_t>(std::max(count, 0)));
    const int n = GetSelectedItems(count, indexes.data());
    for (int i = 0; i < n; ++i) {
        RECT r {};
        if (GetItemRect(indexes[static_cast<size_t>(i)], &r))
            ::InvalidateRect(m_hWnd, &r, FALSE);
    }
}

void CThumbnailView::ItemChanged(CImageItem* item)
{
    // Goes on after a match, so an item standing in several cells has each of them repainted.
    const int n = GetItemCount();
    for (int i = 0; i < n; ++i)
        if (GetItemData(i) == item)
            InvalidateItem(i);
}

void CThumbnailView::InvalidateItem(int index)
{
    RECT r {};
    if (m_hWnd && GetItemRect(index, &r))
        ::InvalidateRect(m_hWnd, &r, TRUE);
}

// Order decides: with no thumbnail make one, unless that already failed; then show it in this
// pane; and not until it has been shown may an embedded preview be dropped for the whole image.
// The test of the pane's bit therefore comes before the preview test.
CMosaicBaseView::WorkChoice CThumbnailView::ChooseItemWork(CImageItem* item, int)
{
    if (!item)
        return kWorkNothing;
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    const BOOL hasThumb = item->GetThumbnailBitmap() != nullptr;
    if (!hasThumb)
        return item->m_thumbFailed ? kWorkNothing : kWorkMake;
    if (!(item->m_viewMark & m_nPane))
        return kWorkShow;
    if (item->m_fromPreview && m_bPassComplete) {
        // The second pass: the small embedded preview gives way to the whole image.
        item->SetThumbnailBitmap(nullptr);
        item->m_encodedThumb.clear();
        item->m_madeThumbnail = 0;
        return kWorkMakeWhole;
    }
    return kWorkNothing;
}

void CThumbnailView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    const auto* hint = reinterpret_cast<const ViewHint*>(lHint);
    // A hint of 0 casts to a null pointer and goes on to the base, as does a gamma change this
    // view sent itself.
    if (hint && hint->code == kHintGammaChanged && pSender != this) {
        Invalidate(TRUE);
        return;
    }
    CMosaicBaseView::OnUpdate(pSender, lHint, pHint);
}
