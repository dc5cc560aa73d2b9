// slideshow/presentation/present_pointer.h
//
// CPresentPointer: the mouse over a presentation's slides. It owns what a gesture leaves
// between two messages: the drag of a picture larger than its pane (the button held, whether
// it moved, where the cursor was) and the zoom rectangle drawn over a picture (its pane and
// the pane's version it was drawn over). A slideshow's clicks move on and go back; the
// full-screen view's make a pane the current one, drag, draw or follow the zoom rectangle,
// and the wheel zooms, scrolls or moves on. The frame (present_frame.h) hands it the mouse
// messages and keeps the rest: the pad, the context menu, the overlay, the painting.
#pragma once

#include "platform/win32/user/user.h"

#include <memory>

class CPresentFrame;
class CRectTracker;
class CSlideShowPlayer;

class CPresentPointer {
public:
    // The timer of a click waiting to tell itself from a double click (on the frame's window).
    static constexpr UINT_PTR kClickTimer = 334;

    explicit CPresentPointer(CPresentFrame& frame);
    ~CPresentPointer();
    CPresentPointer(const CPresentPointer&) = delete;
    CPresentPointer& operator=(const CPresentPointer&) = delete;

    // Whether Ctrl is down now (a click with it draws a zoom rectangle; keys with it are
    // the view's commands).
    static BOOL ControlHeld();

    // The mouse at a point of the screen moved, or a button went down there (press): the
    // pointer a slideshow hid comes back, and over the slides it goes again after a rest.
    // A message at the place seen last is no move. overSlides: the mouse is over the frame
    // itself, not its pad.
    void PointerMoved(POINT screen, BOOL press, BOOL overSlides);
    // The cursor over the frame and its pad (WM_SETCURSOR): the hand while a picture is
    // panned, the magnifier over the zoom rectangle, none while the slideshow hides the
    // pointer. TRUE when the cursor was chosen here.
    BOOL OnSetCursor(HWND window, UINT hit, UINT mouseMessage);
    void OnLeftButtonDown(POINT point);
    // TRUE when the move dragged a picture; FALSE when no drag is on (the pad may want it).
    BOOL OnMouseMove(POINT point);
    void OnLeftButtonUp();
    // The drag of a picture ends (the button let go, the capture lost).
    void EndPanning();
    void OnWheel(WPARAM wParam);
    // The zoom rectangle while its pane shows what it was drawn over; else it goes.
    const CRectTracker* GetZoomTracker();
    void RemoveZoomTracker();

private:
    CSlideShowPlayer& Player() const;
    // The full-screen view's zoom rectangle: a click on a picture no larger than its pane
    // (or with Ctrl) draws one over it; a later click inside it zooms to it. TRUE when the
    // click ends there (a rectangle drawn, zoomed to or taken away, or a click beside the
    // picture), FALSE for a plain click.
    BOOL TrackZoomRect(POINT point, int pane);
    // A click on a picture that was neither a drag nor the first of a double click.
    void PlainClick();

    CPresentFrame& m_frame;
    BOOL m_panning = FALSE; // the left button holds a picture larger than its pane
    BOOL m_panMoved = FALSE; // the held picture moved: letting go is no click
    POINT m_panFrom {}; // the cursor's last position while panning
    std::unique_ptr<CRectTracker> m_zoomTracker; // client coordinates, over m_zoomPane
    int m_zoomPane = -1;
    unsigned m_zoomVersion = 0; // the pane's version the rectangle was drawn over
};
