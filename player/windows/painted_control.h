// player/windows/painted_control.h
//
// CPaintedControl: a control of a dialog that the player draws itself (the setup sheet's
// colour buttons, the About box's links). The control's window procedure is replaced by
// ours: painting goes to Paint, other messages first to OnMessage and then to the control's
// own procedure, which is given back when the object goes. Used on the dialog's thread only.
#pragma once

#include "platform/win32/user/user.h"

class CPaintedControl {
public:
    CPaintedControl() = default;
    virtual ~CPaintedControl();
    CPaintedControl(const CPaintedControl&) = delete;
    CPaintedControl& operator=(const CPaintedControl&) = delete;

    HWND GetHwnd() const { return m_hWnd; }
    // The object that draws control, or null.
    static CPaintedControl* FromWindow(HWND control);

protected:
    BOOL SubclassControl(HWND control);
    virtual void Paint(HDC dc) = 0;
    // TRUE with result when the message was answered.
    virtual BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;

    HWND m_hWnd = nullptr;

private:
    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC m_previous = nullptr;
};
