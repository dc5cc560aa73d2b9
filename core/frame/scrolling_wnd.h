// core/frame/scrolling_wnd.h
//
// CScrollingWnd: a plain child window (not a view) that scrolls a logical drawing area the way
// a scroll view does: a mapping mode with total, page and line sizes, or scale to fit; the
// window's own scroll bars, or in a second mode positions kept in the object with no bars at
// all; content smaller than the window centred on request; and the mouse wheel with the
// system's lines per notch. Subclasses supply the drawing (OnDraw).
#pragma once

#include "platform/afx/wnd.h"
#include "platform/win32/gdi/gdi.h"

class CScrollingWnd : public CWnd {
    DECLARE_DYNAMIC(CScrollingWnd)
public:
    // noScrollBars: the positions live in the object; the window shows no scroll bars.
    explicit CScrollingWnd(BOOL noScrollBars = FALSE);
    ~CScrollingWnd() override = default;

    // A zero page is a tenth of the total, a zero line a tenth of the page.
    virtual void SetScrollSizes(
        int mapMode, SIZE total, SIZE page = SIZE { 0, 0 }, SIZE line = SIZE { 0, 0 });
    // TRUE: the whole window is drawn again after every scroll.
    virtual BOOL RedrawAfterScroll() { return FALSE; }
    virtual void OnDraw(HDC hdc) = 0;

    // Scale to fit: the logical size fills the client area; no scrolling.
    void SetScaleToFitSize(SIZE size);

    POINT GetScrollPosition() const; // logical; (0, 0) when scaled to fit
    POINT GetDeviceScrollPosition() const;
    void ScrollToPosition(POINT logical);
    void ScrollToDevicePosition(POINT device);
    int GetScrollLimit(int bar) const;
    // Bars: SB_HORZ, SB_VERT, or SB_BOTH (setting both); without scroll bars they read and
    // write the kept positions and SetScrollPos answers the previous one.
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;

    virtual void OnPrepareDC(HDC hdc, BOOL printing = FALSE);
    // code: low byte the horizontal SB_ code, high byte the vertical one; 0xFF no change.
    virtual BOOL OnScroll(UINT code, UINT pos, BOOL doScroll = TRUE);
    virtual BOOL OnScrollBy(SIZE by, BOOL doScroll = TRUE);

    // Lines per wheel notch, found once per process (0xFFFFFFFF: a page per notch).
    static UINT GetMouseScrollLines();

    int GetMapMode() const { return m_mapMode; }
    SIZE GetTotalSize() const { return m_total; }
    SIZE GetDeviceTotalSize() const { return m_totalDev; }
    SIZE GetPageSize() const { return m_page; }
    SIZE GetLineSize() const { return m_line; }
    void SetCentre(BOOL centre) { m_centre = centre; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void UpdateBars();
    // Answers FALSE when the wheel movement is left to the default handling.
    BOOL OnMouseWheel(UINT keys, short delta, POINT screenPoint);
    void OnPaint();
    SIZE ClientSize() const;
    BOOL HasBar(int bar) const;

    int m_mapMode = MM_TEXT;
    SIZE m_total {};
    SIZE m_totalDev {};
    SIZE m_page {};
    SIZE m_line {};
    BOOL m_noScrollBars = FALSE;
    int m_pos[2] = { 0, 0 };
    BOOL m_centre = FALSE;
    BOOL m_updating = FALSE;
};

// The mapping mode that scales the logical size to the client area.
constexpr int kScaleToFit = -1;
