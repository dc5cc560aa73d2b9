// imagewindow/frame_positions_dialog.cpp
//
// The positions dialog and its editor: the trackers' rules while they are dragged, the
// editor's drawing and its modal drags, and the dialog's buttons, counts and place fields.
#include "imagewindow/frame_positions_dialog.h"

#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "imageedit/frame_renderer.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_function_dialogs.h"

#include <algorithm>

namespace {

constexpr UINT kStringUnableToOpen = 59461;
constexpr UINT kContextHelp = 27000;

// The kinds in the order of the editor's lists: top, right, bottom, left.
constexpr int kListKinds[4] = { kTrackTop, kTrackRight, kTrackBottom, kTrackLeft };

// The inverse of kListKinds: a marker's kind gives the place of its list in m_lists. The two must
// change together, or CollectMarkers would put positions into another edge's list.
int ListIndex(int kind)
{
    switch (kind) {
    case kTrackTop:
        return 0;
    case kTrackRight:
        return 1;
    case kTrackBottom:
        return 2;
    default:
        return 3;
    }
}

bool Horizontal(int kind) // markers of the top and bottom rulers move across
{
    return kind == kTrackTop || kind == kTrackBottom;
}

POINT ScrollOf(const CScrollingWnd* editor)
{
    return editor->GetScrollPosition();
}

} // namespace

// The coordinate a marker stands for: the middle in x for the top and bottom edges, in y for the
// left and right ones. A null rectangle or another kind, such as kTrackInner, gives 0. The result
// is in whatever coordinates the rectangle is in.
int RectMidCoord(int edge, const RECT* rect)
{
    if (!rect)
        return 0;
    switch (edge) {
    case kTrackTop:
    case kTrackBottom:
        return rect->left + (rect->right - rect->left) / 2;
    case kTrackRight:
    case kTrackLeft:
        return rect->top + (rect->bottom - rect->top) / 2;
    default:
        return 0;
    }
}

// ---- the inner rectangle --------------------------------------------------------------------

CInnerRectTracker::CInnerRectTracker(CCutMarkerEditor* editor)
    : m_editor(editor)
{
    m_nStyle = resizeInside | hatchInside;
    m_sizeMin = SIZE { 10, 10 };
    m_nHandleSize = 10;
}

// Keeps the rectangle on the picture at each step of a drag. In picture pixels, with a width of
// 200: a rectangle from 5 to 65 dragged to -10 to 50 becomes 0 to 60, and one from 130 to 190
// dragged to 150 to 210 becomes 140 to 200. The size before the step is kept, even when a handle
// was pulled past the edge.
void CInnerRectTracker::AdjustRect(int nHandle, LPRECT lpRect)
{
    (void)nHandle;
    // The rules in editor coordinates; m_rect is still the rectangle before this step.
    const POINT scroll = ScrollOf(m_editor);
    const SIZE size = m_editor->GetPictureSize();
    const RECT picture { kRulerSize, kRulerSize, kRulerSize + size.cx, kRulerSize + size.cy };
    RECT prev = m_rect;
    RECT next = *lpRect;
    OffsetRect(&prev, scroll.x, scroll.y);
    OffsetRect(&next, scroll.x, scroll.y);
    const LONG pw = prev.right - prev.left;
    const LONG ph = prev.bottom - prev.top;
    // A step that makes the rectangle larger than the picture is dropped whole, as no shift could
    // make it fit.
    if (next.right - next.left > size.cx || next.bottom - next.top > size.cy) {
        next = prev;
    } else {
        // Running over the left or top edge also drops the step's movement along the other axis,
        // while the right and bottom corrections below leave the other axis alone.
        if (next.left < picture.left) {
            next.left = picture.left;
            next.right = picture.left + pw;
            next.top = prev.top;
            next.bottom = prev.bottom;
        }
        if (next.top < picture.top) {
            next.top = picture.top;
            next.bottom = picture.top + ph;
            next.left = prev.left;
            next.right = prev.right;
        }
        if (next.right > picture.right) {
            next.right = picture.right;
            next.left = picture.right - pw;
        }
        if (next.bottom > picture.bottom) {
            next.bottom = picture.bottom;
            next.top = picture.bottom - ph;
        }
    }
    OffsetRect(&next, -scroll.x, -scroll.y);
    *lpRect = next;
}

// Reports the place during a drag: the editor gets the rectangle in client coordinates, turns it
// into picture coordinates and passes it on to the dialog. SendMessage returns after the handling,
// so a pointer to the local copy is enough.
void CInnerRectTracker::OnChangedRect(const RECT&)
{
    RECT r = m_rect;
    ::SendMessage(m_editor->m_hWnd, WM_CORVA_TRACKING, kTrackInner, reinterpret_cast<LPARAM>(&r));
}

// ---- the markers ------------------------------------------------------------------------------

CCutMarker::CCutMarker(CCutMarkerEditor* editor, int kind, DWORD position)
    : m_editor(editor)
    , m_kind(kind)
{
    m_nStyle = 0; // moved only: no handles
    m_nHandleSize = 0;
    // Asks the editor for the picture size, so the editor's picture must be set before a marker is
    // made.
    SetPosition(static_cast<LONG>(position));
}

// Undoes SetPosition: the middle of the marker less the ruler, so 50 put in comes out as 50. A
// middle that lies on the ruler before the picture gives 0, which keeps the unsigned result from
// wrapping.
DWORD CCutMarker::GetPosition() const
{
    return static_cast<DWORD>(std::max(RectMidCoord(m_kind, &m_rect) - kRulerSize, 0));
}

// Takes a position in picture pixels and places the marker on its edge's ruler, kMarkerHalfWidth
// to either side, so that the middle is exactly p + kRulerSize. Nothing is limited here; Clamp
// does that.
void CCutMarker::SetPosition(LONG p)
{
    const SIZE size = m_editor->GetPictureSize();
    const LONG at = p + kRulerSize;
    switch (m_kind) {
    case kTrackTop:
        m_rect = RECT { at - kMarkerHalfWidth, 0, at + kMarkerHalfWidth, kRulerSize };
        break;
    case kTrackRight:
        m_rect = RECT { size.cx + kRulerSize, at - kMarkerHalfWidth, size.cx + 2 * kRulerSize,
            at + kMarkerHalfWidth };
        break;
    case kTrackBottom:
        m_rect = RECT { at - kMarkerHalfWidth, size.cy + kRulerSize, at + kMarkerHalfWidth,
            size.cy + 2 * kRulerSize };
        break;
    default:
        m_rect = RECT { 0, at - kMarkerHalfWidth, kRulerSize, at + kMarkerHalfWidth };
        break;
    }
}

// Holds the marker's middle within the inner rectangle along its ruler and resets the other axis,
// so a drag cannot pull it off the ruler. With an inner rectangle from 40 to 160, a marker dragged
// to 170 ends at 160. Both rectangles must be in editor coordinates, and std::clamp needs the
// inner one's near edge to be no greater than its far edge.
void CCutMarker::Clamp(RECT& r) const
{
    const SIZE size = m_editor->GetPictureSize();
    const RECT& inner = m_editor->GetInnerRect();
    if (Horizontal(m_kind)) {
        const LONG top = m_kind == kTrackTop ? 0 : size.cy + kRulerSize;
        const LONG mid = std::clamp<LONG>(RectMidCoord(m_kind, &r), inner.left, inner.right);
        r = RECT { mid - kMarkerHalfWidth, top, mid + kMarkerHalfWidth, top + kRulerSize };
    } else {
        const LONG left = m_kind == kTrackLeft ? 0 : size.cx + kRulerSize;
        const LONG mid = std::clamp<LONG>(RectMidCoord(m_kind, &r), inner.top, inner.bottom);
        r = RECT { left, mid - kMarkerHalfWidth, left + kRulerSize, mid + kMarkerHalfWidth };
    }
}

// For changes made outside the marker's own drag, when the inner rectangle has moved and m_rect is
// in editor coordinates.
void CCutMarker::Constrain()
{
    Clamp(m_rect);
}

void CCutMarker::AdjustRect(int, LPRECT lpRect)
{
    // The drag works in client coordinates and Clamp in editor coordinates, so the scroll offset
    // is added before and taken off after.
    const POINT scroll = ScrollOf(m_editor);
    RECT r = *lpRect;
    OffsetRect(&r, scroll.x, scroll.y);
    Clamp(r);
    OffsetRect(&r, -scroll.x, -scroll.y);
    *lpRect = r;
}

void CCutMarker::OnChangedRect(const RECT&)
{
    RECT r = m_rect;
    ::SendMessage(m_editor->m_hWnd, WM_CORVA_TRACKING, static_cast<WPARAM>(m_kind),
        reinterpret_cast<LPARAM>(&r));
}

void CCutMarker::DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, HDC hdc, CWnd* pWnd)
{
    // The marker as the framework draws it, and a guide line from it across the whole window,
    // both inverted.
    CRectTracker::DrawTrackerRect(lpRect, pWndClipTo, hdc, pWnd);
    const RECT& r = *lpRect;
    RECT client {};
    pWnd->GetClientRect(&client);
    const LONG mid = RectMidCoord(m_kind, &r);
    // The line runs from the marker's inner side over the picture to the far side of the window.
    // Because DSTINVERT inverts what is there, drawing the same line a second time removes it.
    switch (m_kind) {
    case kTrackTop:
        PatBlt(hdc, mid, r.bottom, 1, client.bottom - r.bottom, DSTINVERT);
        break;
    case kTrackBottom:
        PatBlt(hdc, mid, 0, 1, r.top, DSTINVERT);
        break;
    case kTrackRight:
        PatBlt(hdc, 0, mid, r.left, 1, DSTINVERT);
        break;
    default:
        PatBlt(hdc, r.right, mid, client.right - r.right, 1, DSTINVERT);
        break;
    }
}

void CCutMarker::DrawIcon(HDC hdc)
{
    // The ruler's ground where the icon was, then a pointer towards the picture.
    if (!IsRectEmpty(&m_iconRect))
        FillRect(hdc, &m_iconRect, GetSysColorBrush(COLOR_BTNFACE));
    const RECT& r = m_rect;
    // Remembered so that the next call can clear this place after the marker has moved.
    m_iconRect = r;
    const LONG mid = RectMidCoord(m_kind, &r);
    POINT tip[3] {};
    switch (m_kind) {
    case kTrackTop:
        tip[0] = POINT { r.left, r.top + 6 };
        tip[1] = POINT { r.right, r.top + 6 };
        tip[2] = POINT { mid, r.bottom - 1 };
        break;
    case kTrackBottom:
        tip[0] = POINT { r.left, r.bottom - 6 };
        tip[1] = POINT { r.right, r.bottom - 6 };
        tip[2] = POINT { mid, r.top };
        break;
    case kTrackRight:
        tip[0] = POINT { r.right - 6, r.top };
        tip[1] = POINT { r.right - 6, r.bottom };
        tip[2] = POINT { r.left, mid };
        break;
    default:
        tip[0] = POINT { r.left + 6, r.top };
        tip[1] = POINT { r.left + 6, r.bottom };
        tip[2] = POINT { r.right - 1, mid };
        break;
    }
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HBRUSH brush = CreateSolidBrush(RGB(64, 64, 64));
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    Polygon(hdc, tip, 3);
    // The old brush goes back first, since a brush should not be deleted while it is selected into
    // a device context.
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(brush);
}

// ---- the editor ---------------------------------------------------------------------------------

CCutMarkerEditor::CCutMarkerEditor(const KitBitmap* picture, std::vector<DWORD>* top,
    std::vector<DWORD>* right, std::vector<DWORD>* bottom, std::vector<DWORD>* left,
    const RECT* inner, BOOL stretch)
    : m_picture(picture)
    , m_lists { top, right, bottom, left }
    , m_stretch(stretch)
    , m_inner(this)
{
    // The rectangle must arrive with kRulerSize already added. m_inner's constructor merely stores
    // the editor pointer, but the markers ask for the picture size, so they are made in this body,
    // after m_picture is set.
    m_inner.m_rect = *inner;
    const LONG w = picture->Width;
    const LONG h = picture->Height;
    for (int i = 0; i < 4; ++i) {
        std::vector<DWORD>& list = *m_lists[i];
        // Every edge has a marker to cut at; a new one sits at the middle.
        if (!m_stretch && list.empty())
            list.push_back(static_cast<DWORD>(Horizontal(kListKinds[i]) ? w / 2 : h / 2));
        for (DWORD position : list)
            m_markers.push_back(std::make_unique<CCutMarker>(this, kListKinds[i], position));
    }
}

CCutMarkerEditor::~CCutMarkerEditor() = default;

BOOL CCutMarkerEditor::CreateEditor(CWnd* parent, const RECT& rect, UINT id)
{
    // The class is registered without a background brush, so Windows does not clear the window;
    // OnDraw has to cover the rulers, the picture and whatever lies beyond them.
    if (!CreateEx(WS_EX_CLIENTEDGE, AfxRegisterWndClass(0), "",
            WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP, rect.left,
            rect.top, rect.right - rect.left, rect.bottom - rect.top, parent->m_hWnd,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    // In MM_TEXT one unit is one pixel, which is why scroll positions can be added directly to
    // mouse and rectangle coordinates throughout. The area has a ruler on both sides of the
    // picture.
    SetScrollSizes(MM_TEXT,
        SIZE { m_picture->Width + 2 * kRulerSize, m_picture->Height + 2 * kRulerSize },
        SIZE { 50, 50 }, SIZE { 10, 10 });
    return TRUE;
}

int CCutMarkerEditor::CountMarkers(int kind) const
{
    return static_cast<int>(std::count_if(m_markers.begin(), m_markers.end(),
        [&](const std::unique_ptr<CCutMarker>& m) { return m->GetKind() == kind; }));
}

// In picture pixels, with the outermost marker at 50 and the inner rectangle ending at 180, the
// new one lands at (50 + 180) / 2 = 115 and the next at 147. An edge without markers starts from
// the inner rectangle's near edge. Returns the edge's count, unchanged when stretching.
int CCutMarkerEditor::AddMarker(int kind)
{
    if (m_stretch)
        return CountMarkers(kind);
    // Halfway between the outermost marker and the inner rectangle's far edge.
    const BOOL across = Horizontal(kind);
    const CCutMarker* outermost = nullptr;
    for (const auto& m : m_markers) {
        if (m->GetKind() == kind
            && (!outermost
                || (across ? m->m_rect.right > outermost->m_rect.right
                           : m->m_rect.bottom > outermost->m_rect.bottom)))
            outermost = m.get();
    }
    const LONG limit = across ? m_inner.m_rect.right : m_inner.m_rect.bottom;
    LONG q = outermost ? RectMidCoord(kind, &outermost->m_rect)
                       : (across ? m_inner.m_rect.left : m_inner.m_rect.top);
    // Positions are not limited when the editor is built, so the outermost marker may lie past the
    // inner rectangle; the new one then lands on the limit itself.
    q = std::min(q, limit);
    auto marker = std::make_unique<CCutMarker>(this, kind, 0);
    marker->SetPosition((q + limit) / 2 - kRulerSize);
    m_markers.push_back(std::move(marker));
    if (m_hWnd)
        Invalidate(TRUE);
    return CountMarkers(kind);
}

int CCutMarkerEditor::DeleteMarker(int kind)
{
    // The outermost goes; an edge keeps its last marker.
    if (CountMarkers(kind) < 2)
        return CountMarkers(kind);
    const BOOL across = Horizontal(kind);
    auto outermost = m_markers.end();
    for (auto it = m_markers.begin(); it != m_markers.end(); ++it) {
        if ((*it)->GetKind() != kind)
            continue;
        const LONG edge = across ? (*it)->m_rect.right : (*it)->m_rect.bottom;
        if (outermost == m_markers.end()
            || edge > (across ? (*outermost)->m_rect.right : (*outermost)->m_rect.bottom))
            outermost = it;
    }
    // With at least two markers of this kind, the loop has surely found one, so outermost is not
    // end() here.
    m_markers.erase(outermost);
    if (m_hWnd)
        Invalidate(TRUE);
    return CountMarkers(kind);
}

// Moves the rectangle along one axis and keeps its size: on a picture 200 wide, a width of 60 goes
// to 70 to 130. The markers are then pulled in after it, so one at 150 moves to 130.
void CCutMarkerEditor::Center(BOOL horizontal)
{
    RECT& r = m_inner.m_rect;
    if (horizontal) {
        const LONG w = r.right - r.left;
        r.left = kRulerSize + m_picture->Width / 2 - w / 2;
        r.right = r.left + w;
    } else {
        const LONG h = r.bottom - r.top;
        r.top = kRulerSize + m_picture->Height / 2 - h / 2;
        r.bottom = r.top + h;
    }
    ConstrainMarkers();
    if (m_hWnd)
        Invalidate(TRUE);
}

void CCutMarkerEditor::ConstrainMarkers()
{
    for (auto& m : m_markers)
        m->Constrain();
}

// Rewrites the lists given to the constructor from the markers as they now stand. They come out in
// the order the markers were made, not by position, so CFramePositionsDlg::OnOK sorts them.
void CCutMarkerEditor::CollectMarkers()
{
    for (std::vector<DWORD>* list : m_lists)
        list->clear();
    for (const auto& m : m_markers)
        m_lists[ListIndex(m->GetKind())]->push_back(m->GetPosition());
}

// Takes a point in client coordinates, as mouse messages give it, and adds the scroll position
// because the trackers rest in editor coordinates. The inner rectangle is tried first, then the
// markers in the order they were made.
CRectTracker* CCutMarkerEditor::TrackerAt(POINT client)
{
    const POINT scroll = GetScrollPosition();
    const POINT at { client.x + scroll.x, client.y + scroll.y };
    if (m_inner.HitTest(at) != CRectTracker::hitNothing)
        return &m_inner;
    for (auto& m : m_markers) {
        if (m->HitTest(at) != CRectTracker::hitNothing)
            return m.get();
    }
    return nullptr;
}

void CCutMarkerEditor::BeginTrack(POINT client)
{
    CRectTracker* tracker = TrackerAt(client);
    if (!tracker)
        return;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The framework's drag works in client coordinates.
    const POINT scroll = GetScrollPosition();
    // Only the dragged tracker is shifted; the others stay in editor coordinates, which is what
    // lets a marker's Clamp compare against the inner rectangle during the drag. The shift is
    // undone whether or not anything moved, and before ConstrainMarkers reads the inner rectangle.
    OffsetRect(&tracker->m_rect, -scroll.x, -scroll.y);
    const BOOL moved = tracker->Track(this, client, FALSE, this);
    OffsetRect(&tracker->m_rect, scroll.x, scroll.y);
    if (moved && tracker == &m_inner)
        ConstrainMarkers();
    Invalidate(TRUE);
}

void CCutMarkerEditor::OnDraw(HDC hdc)
{
    const LONG w = m_picture->Width;
    const LONG h = m_picture->Height;
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    // The top and bottom rulers span the full width, corners included, and the side rulers fill
    // the height between them.
    const RECT rulers[4] = { { 0, 0, w + 2 * kRulerSize, kRulerSize },
        { 0, h + kRulerSize, w + 2 * kRulerSize, h + 2 * kRulerSize },
        { 0, kRulerSize, kRulerSize, h + kRulerSize },
        { w + kRulerSize, kRulerSize, w + 2 * kRulerSize, h + kRulerSize } };
    for (const RECT& r : rulers)
        FillRect(hdc, &r, face);
    RECT clip {};
    GetClipBox(hdc, &clip);
    RECT dst { kRulerSize, kRulerSize, kRulerSize + w, kRulerSize + h };
    KitPaintDC(hdc, m_picture, nullptr, nullptr, &dst, &clip, SRCCOPY);
    for (auto& m : m_markers)
        m->DrawIcon(hdc);
    // The inner rectangle's outline just outside it, then its hatch and handles.
    RECT outline = m_inner.m_rect;
    // One pixel larger on each side: an inner rectangle from 40 to 160 is outlined from 39 to 161,
    // and as Rectangle leaves out its right and bottom edge, the line falls on 39 and 160, outside
    // the rectangle's own pixels.
    InflateRect(&outline, 1, 1);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    const int oldRop = SetROP2(hdc, R2_COPYPEN);
    Rectangle(hdc, outline.left, outline.top, outline.right, outline.bottom);
    SetROP2(hdc, oldRop);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    m_inner.Draw(hdc);
    // Past the scrolling area when the window is larger.
    RECT client {};
    GetClientRect(&client);
    const POINT scroll = GetScrollPosition();
    OffsetRect(&client, scroll.x, scroll.y);
    // A strip to the right over the window's full height, and one below the rulers. Where the
    // window is the smaller, a strip's right or bottom lies before its left or top, so it counts
    // as empty and is skipped.
    const RECT beyond[2] = { { w + 2 * kRulerSize, client.top, client.right, client.bottom },
        { client.left, h + 2 * kRulerSize, w + 2 * kRulerSize, client.bottom } };
    for (const RECT& r : beyond) {
        if (!IsRectEmpty(&r))
            FillRect(hdc, &r, face);
    }
}

LRESULT CCutMarkerEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT point { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    if (message == WM_LBUTTONDOWN) {
        // The drag starts once the press has been handled as usual.
        if (TrackerAt(point)) {
            // The posted message arrives after the base class has had the press below. A release
            // in between clears m_pressed, and then no drag begins.
            m_pressed = TRUE;
            m_pressPoint = point;
            ::PostMessage(m_hWnd, WM_CORVA_BEGIN_TRACK, 0, lParam);
        }
    } else if (message == WM_LBUTTONUP) {
        m_pressed = FALSE;
    } else if (message == WM_CORVA_BEGIN_TRACK) {
        if (m_pressed) {
            m_pressed = FALSE;
            BeginTrack(m_pressPoint);
        }
        return 0;
    } else if (message == WM_CORVA_TRACKING) {
        // On to the dialog, in picture coordinates.
        RECT r = *reinterpret_cast<const RECT*>(lParam);
        const POINT scroll = GetScrollPosition();
        // Client to picture coordinates: add the scroll position, take off the ruler. At a scroll
        // of 30, a client x of 50 becomes 80 - kRulerSize.
        OffsetRect(&r, scroll.x - kRulerSize, scroll.y - kRulerSize);
        return ::SendMessage(
            ::GetParent(m_hWnd), WM_CORVA_TRACKING, wParam, reinterpret_cast<LPARAM>(&r));
    } else if (message == WM_SETCURSOR && LOWORD(lParam) == HTCLIENT) {
        // This message's lParam holds a hit code and not a point, so the mouse position is fetched
        // separately.
        POINT p {};
        ::GetCursorPos(&p);
        ::ScreenToClient(m_hWnd, &p);
        if (CRectTracker* tracker = TrackerAt(p)) {
            if (tracker == &m_inner) {
                // Indexed by the tracker's hit code: the four corners clockwise from the top left,
                // the four sides clockwise from the top, then the middle.
                static const LPCSTR kCursors[9] = { IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZENWSE,
                    IDC_SIZENESW, IDC_SIZENS, IDC_SIZEWE, IDC_SIZENS, IDC_SIZEWE, IDC_SIZEALL };
                const POINT scroll = GetScrollPosition();
                const int hit = m_inner.HitTest(POINT { p.x + scroll.x, p.y + scroll.y });
                ::SetCursor(::LoadCursor(nullptr, kCursors[std::clamp(hit, 0, 8)]));
            } else {
                const int kind = static_cast<CCutMarker*>(tracker)->GetKind();
                ::SetCursor(::LoadCursor(nullptr, Horizontal(kind) ? IDC_SIZEWE : IDC_SIZENS));
            }
            return TRUE;
        }
    }
    return CScrollingWnd::WindowProc(message, wParam, lParam);
}

// ---- the dialog ---------------------------------------------------------------------------------

namespace {

// Ties an edge to its count field and its two buttons; the button handling, the counts and the
// disabling when stretching all loop over these rows.
struct EdgeControls {
    int kind;
    WORD count;
    WORD add;
    WORD remove;
};
constexpr EdgeControls kEdges[4] = {
    { kTrackLeft, IDC_POSITIONS_LEFT_COUNT, IDC_POSITIONS_ADD_LEFT, IDC_POSITIONS_DELETE_LEFT },
    { kTrackTop, IDC_POSITIONS_TOP_COUNT, IDC_POSITIONS_ADD_TOP, IDC_POSITIONS_DELETE_TOP },
    { kTrackRight, IDC_POSITIONS_RIGHT_COUNT, IDC_POSITIONS_ADD_RIGHT, IDC_POSITIONS_DELETE_RIGHT },
    { kTrackBottom, IDC_POSITIONS_BOTTOM_COUNT, IDC_POSITIONS_ADD_BOTTOM,
        IDC_POSITIONS_DELETE_BOTTOM },
};

} // namespace

CFramePositionsDlg::CFramePositionsDlg(std::vector<DWORD>* left, std::vector<DWORD>* top,
    std::vector<DWORD>* right, std::vector<DWORD>* bottom, RECT* inner, BOOL stretch, CWnd* parent)
    : m_callerInner(inner)
    , m_stretch(stretch)
{
    InitModalIndirect(FindImageFunctionDialog(IDD_FRAME_POSITIONS), parent);
    m_nIDHelp = kContextHelp;
    if (!stretch) {
        // The caller's lists are copied and their addresses kept for OnOK, so nothing reaches the
        // caller on Cancel. When stretching there are no cuts, and the lists are neither read nor
        // written.
        std::vector<DWORD>* lists[4] = { left, top, right, bottom };
        std::vector<DWORD>* copies[4] = { &m_left, &m_top, &m_right, &m_bottom };
        for (int i = 0; i < 4; ++i) {
            m_callerLists[i] = lists[i];
            if (lists[i])
                *copies[i] = *lists[i];
        }
    }
    if (inner)
        m_inner = *inner;
}

CFramePositionsDlg::~CFramePositionsDlg()
{
    // The editor holds plain pointers to the picture and to the marker copies, so it goes before
    // those members do.
    m_editor.reset();
}

BOOL CFramePositionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_picture = m_path.IsEmpty()
        ? nullptr
        : LoadImageFileEx(m_path, nullptr, FALSE, TRUE, nullptr, nullptr, nullptr, FALSE);
    if (!m_picture) {
        AppMessageBox(m_hWnd, FormatResString(kStringUnableToOpen, m_path), MB_OK | MB_ICONERROR);
        // The dialog ends before an editor exists, which is why WindowProc and OnOK test m_editor.
        EndDialog(IDCANCEL);
        return TRUE;
    }
    if (m_picture->ViewPerspective != KIT_VIEW_TOP_LEFT)
        KitChangeViewPerspective(m_picture.Get(), KIT_VIEW_TOP_LEFT);
    const LONG w = m_picture->Width;
    const LONG h = m_picture->Height;
    // An inner rectangle without area gets a margin of a tenth: 20, 10, 180, 90 for a picture of
    // 200 by 100.
    if (IsRectEmpty(&m_inner))
        m_inner = RECT { w / 10, h / 10, w - w / 10, h - h / 10 };
    RECT inner = m_inner;
    OffsetRect(&inner, kRulerSize, kRulerSize);
    if (m_stretch) {
        m_left.clear();
        m_top.clear();
        m_right.clear();
        m_bottom.clear();
    }
    // The editor takes the placeholder's place and id.
    HWND placeholder = ::GetDlgItem(m_hWnd, IDC_POSITIONS_EDITOR);
    RECT area {};
    ::GetWindowRect(placeholder, &area);
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&area.left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&area.right));
    ::DestroyWindow(placeholder);
    // The editor takes the lists as top, right, bottom, left, unlike this dialog's own
    // constructor, which begins with left.
    m_editor = std::make_unique<CCutMarkerEditor>(
        m_picture.Get(), &m_top, &m_right, &m_bottom, &m_left, &inner, m_stretch);
    m_editor->CreateEditor(this, area, IDC_POSITIONS_EDITOR);
    ShowCounts();
    ShowPlace(-1, nullptr);
    // The delete buttons need no mention here: without markers, ShowCounts has already disabled
    // them.
    if (m_stretch) {
        for (const EdgeControls& e : kEdges) {
            ::EnableWindow(::GetDlgItem(m_hWnd, e.add), FALSE);
            ::EnableWindow(::GetDlgItem(m_hWnd, e.count), FALSE);
        }
    }
    return TRUE;
}

void CFramePositionsDlg::ShowCounts()
{
    for (const EdgeControls& e : kEdges) {
        const int count = m_editor->CountMarkers(e.kind);
        ::SetDlgItemInt(m_hWnd, e.count, static_cast<UINT>(count), FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, e.remove), count >= 2);
    }
}

void CFramePositionsDlg::ShowPlace(int kind, const RECT* r)
{
    const WORD fields[4]
        = { IDC_POSITIONS_X, IDC_POSITIONS_Y, IDC_POSITIONS_WIDTH, IDC_POSITIONS_HEIGHT };
    // Emptied first, because a marker fills one field: a top marker at 50 shows 50 as X and leaves
    // the rest blank.
    for (WORD id : fields)
        ::SetDlgItemText(m_hWnd, id, "");
    if (!r)
        return;
    if (kind == kTrackInner) {
        ::SetDlgItemInt(m_hWnd, IDC_POSITIONS_X, static_cast<UINT>(r->left), TRUE);
        ::SetDlgItemInt(m_hWnd, IDC_POSITIONS_Y, static_cast<UINT>(r->top), TRUE);
        ::SetDlgItemInt(m_hWnd, IDC_POSITIONS_WIDTH, static_cast<UINT>(r->right - r->left), TRUE);
        ::SetDlgItemInt(m_hWnd, IDC_POSITIONS_HEIGHT, static_cast<UINT>(r->bottom - r->top), TRUE);
    } else if (Horizontal(kind)) {
        ::SetDlgItemInt(m_hWnd, IDC_POSITIONS_X, static_cast<UINT>(RectMidCoord(kind, r)), TRUE);
    } else {
        ::SetDlgItemInt(m_hWnd, IDC_POSITIONS_Y, static_cast<UINT>(RectMidCoord(kind, r)), TRUE);
    }
}

LRESULT CFramePositionsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CORVA_TRACKING && lParam) {
        ShowPlace(static_cast<int>(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && m_editor) {
        const WORD id = LOWORD(wParam);
        for (const EdgeControls& e : kEdges) {
            if (id == e.add || id == e.remove) {
                if (id == e.add)
                    m_editor->AddMarker(e.kind);
                else
                    m_editor->DeleteMarker(e.kind);
                // The count decides whether the delete button stays enabled, so both are refreshed
                // after an add as well as a delete.
                ShowCounts();
                return 0;
            }
        }
        if (id == IDC_POSITIONS_CENTER_HORIZONTAL || id == IDC_POSITIONS_CENTER_VERTICAL) {
            m_editor->Center(id == IDC_POSITIONS_CENTER_HORIZONTAL);
            return 0;
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CFramePositionsDlg::OnOK()
{
    if (m_editor) {
        // Fills the dialog's own copies, to which the editor's list pointers lead; the caller's
        // lists follow below.
        m_editor->CollectMarkers();
        if (!m_stretch) {
            // Sorted, and two markers at one place are one cut.
            std::vector<DWORD>* copies[4] = { &m_left, &m_top, &m_right, &m_bottom };
            for (int i = 0; i < 4; ++i) {
                // Sorting brings equal positions together, which the removal of neighbours relies
                // on: 120, 50, 120 becomes 50, 120. Equal positions arise when markers are dragged
                // or clamped to one place.
                std::sort(copies[i]->begin(), copies[i]->end());
                RemoveAdjacentDuplicates(*copies[i]);
                if (m_callerLists[i])
                    *m_callerLists[i] = *copies[i];
            }
        }
        // The inner rectangle goes back in both modes, with the ruler offset added in OnInitDialog
        // taken off again.
        if (m_callerInner) {
            RECT inner = m_editor->GetInnerRect();
            OffsetRect(&inner, -kRulerSize, -kRulerSize);
            *m_callerInner = inner;
        }
    }
    CDialog::OnOK();
}
