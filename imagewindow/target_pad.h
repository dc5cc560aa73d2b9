// imagewindow/target_pad.h
//
// The targeting pad: a small tool window beside the image view showing the whole picture at
// most 100 x 100 pixels with a yellow rectangle over the part the view shows. Dragging the
// rectangle scrolls the view as it moves. The view opens it as a lasting window, or pops it
// up under the mouse for one drag after which it closes (or, when it was open, returns to
// its place).
//
// The rectangle of the view, with the picture's displayed size Wv x Hv, the pad's client size
// Wp x Hp, the view's scroll position (sx, sy) and client size cw x ch:
//   (sx Wp / Wv, sy Hp / Hv) - ((sx + cw) Wp / Wv, (sy + ch) Hp / Hv), empty when Wv or Hv is 0.
#pragma once

#include "platform/afx/wnd.h"

class CImageView;

class CTargetWnd : public CWnd {
public:
    explicit CTargetWnd(CImageView* view);
    ~CTargetWnd() override; // the view forgets the pad

    // Creates the window when there is none and shows it; with track the pad comes up under
    // the mouse for one drag. FALSE when the window cannot be made.
    BOOL Show(BOOL track);
    // Repaints unless a drag runs (the view's picture, zoom or scroll position changed).
    void Refresh();
    RECT GetViewRect() const;
    // The view goes before the pad: the pad no longer reaches it.
    void ForgetView() { m_view = nullptr; }
    BOOL IsTracking() const { return m_tracking; }

    static RECT MapViewRect(SIZE zoomed, SIZE pad, POINT scroll, SIZE client);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    void Paint();
    void BeginDrag(POINT point);
    void DragTo(POINT point);
    void EndDrag();

    CImageView* m_view;
    BOOL m_tracking = FALSE;
    POINT m_grip {}; // the pointer's offset from the rectangle's top-left during a drag
    RECT m_dragRect {};
    // A pop-up for one drag: where it was before (or that it was made for the drag).
    BOOL m_popped = FALSE;
    BOOL m_madeForDrag = FALSE;
    RECT m_placeBefore {};
};
