// player/windows/player_list_view.h
//
// CPlayerListView: the film strip below the image view ("KdxPlayerListView"): one row of the
// show's slides as their stored thumbnails on a black strip with grey sprocket dashes above
// and below, each numbered in orange, the slide on screen framed in white. Clicking a
// thumbnail moves the show to that slide; when the show moves on, the strip scrolls so the
// slide on screen is whole in view. It draws what the show player answers for each slide and
// keeps nothing of the show itself. Used on the frame's thread only.
#pragma once

#include "player/engine/show_player.h"

#include "platform/atl/atl_window.h"

class CPlayerListView final : public CWindowImpl<CPlayerListView> {
public:
    DECLARE_WND_CLASS_EX("KdxPlayerListView", CS_DBLCLKS, 0)

    ~CPlayerListView() override;

    void Attach(CShowPlayer* player) { m_player = player; }
    // The size of one thumbnail; the height the strip wants for it (0 when it has none).
    int SetThumbnailSize(SIZE size);
    int GetPreferredHeight() const { return m_height; }
    // The slide on screen (table order): framed, and scrolled into view.
    void SetCurrent(LONG index);
    LONG GetCurrent() const { return m_current; }
    // The item under a client point, or -1.
    LONG HitTest(POINT point) const;
    // An item's cell in client coordinates.
    RECT GetItemRect(LONG index) const;
    int GetScroll() const { return m_scroll; }

    BEGIN_MSG_MAP(CPlayerListView)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
    MESSAGE_HANDLER(WM_MOUSEWHEEL, OnMouseWheel)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    END_MSG_MAP()

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseWheel(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);

    LONG Count() const { return m_player ? m_player->GetCount() : 0; }
    void EnsureVisible(LONG index);

    CShowPlayer* m_player = nullptr;
    SIZE m_thumb { 0, 0 };
    int m_cellWidth = 0; // thumbnail width and a gap
    int m_height = 0;
    int m_scroll = 0; // pixels of the strip scrolled out on the left
    LONG m_current = -1;
    HFONT m_font = nullptr; // the numbers'
};
