// player/windows/player_list_view.cpp
//
// The player's film strip (see player_list_view.h).
#include "player/windows/player_list_view.h"

#include <algorithm>
#include <string>

namespace {

// Rows above and below the pictures for the strip's dashes and the number.
const int kStripBand = 6;
const COLORREF kDashColour = RGB(0x80, 0x80, 0x80);
const COLORREF kNumberColour = RGB(0xFF, 0x80, 0x00);

// The sprocket dashes: 3 pixels on, 5 off, three rows high.
void DrawDashes(HDC dc, int left, int right, int top)
{
    HBRUSH brush = CreateSolidBrush(kDashColour);
    // Starts at the multiple of 8 at or below left. The second modulo is for a negative left: -3
    // gives 5, so x begins at -8.
    for (int x = left - ((left % 8) + 8) % 8; x < right; x += 8) {
        RECT dash { std::max(x, left), top, std::min(x + 3, right), top + 3 };
        if (dash.right > dash.left)
            FillRect(dc, &dash, brush);
    }
    DeleteObject(brush);
}

} // namespace

CPlayerListView::~CPlayerListView()
{
    if (m_font)
        DeleteObject(m_font);
}

// An 80 by 60 thumbnail gives cells 84 wide and a strip 72 high. An empty size sets the cell width
// to 0, which HitTest, EnsureVisible and OnPaint test before they use it.
int CPlayerListView::SetThumbnailSize(SIZE size)
{
    if (size.cx <= 0 || size.cy <= 0) {
        m_thumb = SIZE { 0, 0 };
        m_cellWidth = 0;
        m_height = 0;
    } else {
        m_thumb = size;
        m_cellWidth = static_cast<int>(size.cx) + 4;
        m_height = static_cast<int>(size.cy) + 2 * kStripBand;
    }
    m_scroll = 0;
    if (m_hWnd)
        Invalidate();
    return m_height;
}

// The index is not checked against the count. Without a window, top and bottom are both 0.
RECT CPlayerListView::GetItemRect(LONG index) const
{
    RECT client {};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    const int left = static_cast<int>(index) * m_cellWidth - m_scroll;
    return RECT { left, client.top, left + m_cellWidth, client.bottom };
}

LONG CPlayerListView::HitTest(POINT point) const
{
    // Division truncates towards zero, so without this test a point just left of the strip could
    // count as an item.
    if (m_cellWidth <= 0 || point.x < 0)
        return -1;
    const LONG index = (point.x + m_scroll) / m_cellWidth;
    return index < Count() ? index : -1;
}

// Scrolls no further than needed and leaves repainting to the caller. With cells 84 wide and a
// client width of 300, item 5 spans 420 to 504, so a scroll of 0 becomes 204.
void CPlayerListView::EnsureVisible(LONG index)
{
    if (!m_hWnd || m_cellWidth <= 0 || index < 0)
        return;
    RECT client {};
    GetClientRect(&client);
    const int left = static_cast<int>(index) * m_cellWidth;
    const int right = left + m_cellWidth;
    if (left < m_scroll)
        m_scroll = left;
    else if (right > m_scroll + client.right)
        m_scroll = std::max(0, right - static_cast<int>(client.right));
}

void CPlayerListView::SetCurrent(LONG index)
{
    m_current = index;
    EnsureVisible(index);
    if (m_hWnd)
        Invalidate();
}

LRESULT CPlayerListView::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client {};
    GetClientRect(&client);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &client, black);
    DeleteObject(black);
    DrawDashes(dc, client.left, client.right, client.top + 1);
    DrawDashes(dc, client.left, client.right, client.bottom - 3);
    // Made at the first paint and kept for later ones; the destructor deletes it.
    if (!m_font) {
        LOGFONT font {};
        font.lfHeight = -9;
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
        m_font = CreateFontIndirect(&font);
    }
    HGDIOBJ oldFont = m_font ? SelectObject(dc, m_font) : nullptr;
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, kNumberColour);
    HBRUSH white = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
    const LONG count = Count();
    // Begins with the first item at least partly in view: scroll 204 and width 84 give item 2,
    // whose left edge is at -36. A zero width starts at count, which skips the loop and the
    // division.
    for (LONG i = m_cellWidth > 0 ? m_scroll / m_cellWidth : count; i < count; ++i) {
        const RECT cell = GetItemRect(i);
        if (cell.left >= client.right)
            break;
        // Without a usable thumbnail the whole cell is framed instead of the picture.
        RECT frame = cell;
        ComPtr<IPlayerImage> thumbnail;
        m_player->GetThumbnail(i, thumbnail.GetAddressOf());
        EntityImageInfo info;
        if (thumbnail && thumbnail->GetInfo(&info)) {
            const int w = static_cast<int>(info.width), h = static_cast<int>(info.height);
            const int x = cell.left + (cell.right - cell.left - w + 1) / 2;
            const int y = cell.top + (cell.bottom - cell.top - h + 1) / 2;
            thumbnail->Draw(dc, x, y, w, h, 0, 0);
            frame = RECT { x, y, x + w, y + h };
        }
        if (i == m_current)
            FrameRect(dc, &frame, white);
        RECT number { cell.left, cell.top, cell.right - 2, cell.bottom - 2 };
        const std::string text = std::to_string(i + 1);
        DrawText(dc, text.c_str(), -1, &number, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
    }
    DeleteObject(white);
    // The context gets its old state back before EndPaint, so m_font is no longer selected when
    // the destructor deletes it.
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (oldFont)
        SelectObject(dc, oldFont);
    EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CPlayerListView::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The casts to short keep the sign of negative coordinates.
    const POINT point { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
    const LONG index = HitTest(point);
    // Only the player is asked to move; m_current stays as it is until SetCurrent is called.
    if (index >= 0 && m_player && m_player->IsRunning())
        m_player->GoToIndex(index);
    return 0;
}

LRESULT CPlayerListView::OnMouseWheel(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The frame decides what the wheel does.
    HWND frame = GetAncestor(m_hWnd, GA_ROOT);
    // If the strip is itself the root window, forwarding would re-enter this handler without end.
    return frame && frame != m_hWnd ? ::SendMessage(frame, message, wParam, lParam) : 0;
}

// A narrower strip can cut off the current slide, and a new height moves the centred pictures, so
// everything is repainted.
LRESULT CPlayerListView::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    EnsureVisible(m_current);
    Invalidate();
    return 0;
}
