// platform/afx/rect_tracker.h
//
// CRectTracker: a rectangle shown with a border and eight resize handles that a person
// moves or resizes with the mouse (Track), or draws from scratch (TrackRubberBand). The
// drag runs its own loop with the mouse captured; Esc or the right button cancels it and
// puts the rectangle back. While dragging, the outline is drawn inverted on the window so
// drawing it again takes it away. Drawing goes to a device context handle (this framework
// has no device context class).
#pragma once

#include "platform/afx/wnd.h"

class CRectTracker {
public:
    enum StyleFlags {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    enum TrackerHit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    CRectTracker() = default;
    CRectTracker(LPCRECT lpSrcRect, UINT nStyle);
    virtual ~CRectTracker() = default;

    void Draw(HDC hdc) const;
    // The rectangle with its border and outside handles.
    void GetTrueRect(LPRECT lpTrueRect) const;
    // Sets the cursor for the part under the pointer when nHitTest is HTCLIENT; TRUE then.
    BOOL SetCursor(CWnd* pWnd, UINT nHitTest) const;
    int HitTest(POINT point) const;
    // The handle an inverted rectangle's handle stands for.
    int NormalizeHit(int nHandle) const;

    // Moves or resizes the rectangle from the handle under point (client coordinates of
    // pWnd) until the left button is released: TRUE; FALSE when cancelled or point is on
    // no handle. pWndClipTo (a window of the same coordinates) bounds the rectangle.
    BOOL Track(CWnd* pWnd, POINT point, BOOL bAllowInvert = FALSE, CWnd* pWndClipTo = nullptr);
    // Draws a new rectangle from point; TRUE when it is not empty.
    BOOL TrackRubberBand(CWnd* pWnd, POINT point, BOOL bAllowInvert = TRUE);

    virtual void DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, HDC hdc, CWnd* pWnd);
    virtual void AdjustRect(int nHandle, LPRECT lpRect);
    virtual void OnChangedRect(const RECT& rectOld);
    virtual UINT GetHandleMask() const;

    RECT m_rect {};
    SIZE m_sizeMin {};
    int m_nHandleSize = 6;
    UINT m_nStyle = 0;

protected:
    int GetHandleSize(LPCRECT lpRect = nullptr) const;
    void GetHandleRect(int nHandle, RECT* pHandleRect) const;
    BOOL TrackHandle(int nHandle, CWnd* pWnd, POINT point, CWnd* pWndClipTo);

    BOOL m_bAllowInvert = FALSE;
};
