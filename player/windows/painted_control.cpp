// player/windows/painted_control.cpp
//
// Subclassing a dialog's control to draw it (see painted_control.h).
#include "player/windows/painted_control.h"

// Takes over an existing dialog control by swapping its window procedure and keeping the object's
// address in the control's GWLP_USERDATA, so the object must stay put while attached. Paint
// messages end in Paint; other messages go through OnMessage and, if unanswered, on to the saved
// procedure. An object takes one control in its life. The destructor puts the old procedure back
// only while the window still exists, since a dialog may destroy its controls first.
CPaintedControl::~CPaintedControl()
{
    if (m_hWnd && m_previous && ::IsWindow(m_hWnd)) {
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
        SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
    }
}

BOOL CPaintedControl::SubclassControl(HWND control)
{
    if (!control || m_hWnd)
        return FALSE;
    m_hWnd = control;
    // The address goes in before the procedure is swapped: ControlProc looks it up on every
    // message and falls back to DefWindowProc when it finds null.
    SetWindowLongPtr(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
    InvalidateRect(control, nullptr, TRUE);
    return m_previous != nullptr;
}

CPaintedControl* CPaintedControl::FromWindow(HWND control)
{
    if (!control
        || GetWindowLongPtr(control, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&ControlProc))
        return nullptr;
    return reinterpret_cast<CPaintedControl*>(GetWindowLongPtr(control, GWLP_USERDATA));
}

LRESULT CALLBACK CPaintedControl::ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CPaintedControl*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        self->Paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        self->Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        break;
    }
    LRESULT result = 0;
    if (self->OnMessage(message, wParam, lParam, result))
        return result;
    return CallWindowProc(self->m_previous, hwnd, message, wParam, lParam);
}
