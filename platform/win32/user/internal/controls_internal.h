// platform/win32/user/internal/controls_internal.h
//
// What the dialog manager and the standard controls share inside the layer: the system
// classes' registration, each control's state kept in its window's extra bytes, parent
// notification, colours asked of the parent, fonts and the small drawing steps of the
// plain flat style. Headers outside platform/win32/user never include this one.
#pragma once

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

#include <string>

namespace glimmora::user {

// Registers "#32770", "Button", "Static", "Edit", "ListBox", "ComboBox", "ComboLBox" and
// "ScrollBar" once per process (CreateWindowEx calls it before finding a class).
void RegisterSystemClasses();

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// A control keeps a pointer to its state in the first bytes of its window's extra bytes;
// made at WM_NCCREATE, deleted at WM_NCDESTROY, touched by the owning thread only.
constexpr int kControlStateOffset = 0;
template <typename T> T* ControlState(HWND hwnd)
{
    return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, kControlStateOffset));
}
template <typename T> T* AttachControlState(HWND hwnd)
{
    auto* state = new T;
    SetWindowLongPtr(hwnd, kControlStateOffset, reinterpret_cast<LONG_PTR>(state));
    return state;
}
template <typename T> void DetachControlState(HWND hwnd)
{
    delete ControlState<T>(hwnd);
    SetWindowLongPtr(hwnd, kControlStateOffset, 0);
}

// Where a control's WM_COMMAND notifications go: its parent, or for the list of a combo
// box the combo box (its "glimmora.notify" property).
HWND NotifyTarget(HWND control);
// Sends WM_COMMAND (id, code) with the control's handle to its notify target.
void NotifyParent(HWND control, int code);

// Asks the parent for the control's colours (WM_CTLCOLOR*), which sets the DC's text and
// background colours; a parent that answers 0 gets the flat style's defaults.
HBRUSH ControlColour(HWND control, HDC hdc, UINT ctlColorMessage);
// The defaults of DefDlgProc and of a parent that does not answer.
HBRUSH DefaultControlColour(UINT ctlColorMessage, HDC hdc);

// The font a control draws with: the one given by WM_SETFONT, else DEFAULT_GUI_FONT.
HFONT ControlFont(HFONT given);
// The average character width and the height of a font (dialog base units).
SIZE FontBaseUnits(HFONT font);
int FontHeight(HFONT font);

// Flat-style drawing.
void FillSolid(HDC hdc, const RECT& r, COLORREF colour);
void FrameSolid(HDC hdc, const RECT& r, COLORREF colour, int thickness = 1);
// A sunken field's frame (edit, list box, combo box): one shadow line around.
void FieldFrame(HDC hdc, RECT& r);
// The focus cue: a one-pixel dotted rectangle.
void FocusFrame(HDC hdc, const RECT& r);
// A solid triangle pointing down (combo box button) or up/left/right (scroll arrows),
// centred in r. direction: 0 up, 1 down, 2 left, 3 right.
void Arrow(HDC hdc, const RECT& r, int direction, COLORREF colour);

// Scroll bars as the "ScrollBar" control and the list box draw them: arrows at both ends,
// a track, and a thumb sized by the page.
void DrawScrollBar(HDC hdc, const RECT& r, bool vertical, const SCROLLINFO& si, bool enabled);
// What a point on a scroll bar does: SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN,
// SB_THUMBTRACK (on the thumb), or -1 (nowhere).
int ScrollBarHit(const RECT& r, bool vertical, const SCROLLINFO& si, POINT p);
// The position a thumb dragged to the track offset `at` (pixels from the bar's start) stands for.
int ScrollBarPosAt(const RECT& r, bool vertical, const SCROLLINFO& si, int at);
// Keeps nPage and nPos within the range, as SetScrollInfo does.
void ClampScrollInfo(SCROLLINFO& si);

// A window's text as a string (WM_GETTEXT through the window's procedure).
std::string TextOf(HWND hwnd);

// The dialog's keyboard focus helper: focuses ctl, selects all of an edit, and gives the
// default-button look to the focused push button (or back to the default one).
void DialogFocusControl(HWND dialog, HWND ctl);

// Whether a person sees the windows (the display shows them): modal dialogs and message
// boxes that nobody scripted then wait for that person instead of ending by themselves.
bool PersonSeesWindows();
// The button a message box of this type answers with by default (MB_DEFBUTTONn of its set;
// past the set's last button, its first); 0 for an unknown set.
int DefaultMessageBoxButtonOf(UINT type);
// A message box shown as a modal dialog; returns the button the person chose.
int RunMessageBoxDialog(HWND owner, const char* text, const char* caption, UINT type);

// A module's icon resource as a new icon (cx, cy 0: the resource's own size); null when the
// module has none of that id.
HICON LoadIconResource(HINSTANCE module, LPCSTR name, int cx, int cy);
// Whether a handle is one of the layer's icons (not a system icon's fixed number), and
// freeing one (false when it is not).
bool IsLayerIcon(HICON icon);
bool DestroyLayerIcon(HICON icon);
// A module's cursor resource as a cursor at cx x cy (0: its own size); shared: the one handle
// of that resource, made at its first load and never freed. Null when the module has none.
HCURSOR LoadCursorResource(HINSTANCE module, LPCSTR name, int cx, int cy, bool shared);
// Whether the handle is a shared cursor (DestroyCursor leaves it alone).
bool IsSharedCursor(HCURSOR cursor);

// Private messages between a combo box and its list, in the range the platform keeps for
// itself (where no message of ours lives).
// A list sends its notices to the window named by its "glimmora.notify" property when it
// has one (the combo box whose list it is), else to its parent.
constexpr UINT kComboListPicked = 0x03F3; // to the combo: wParam the item clicked in its list
// To a shown pop-up menu, from any thread: wParam an item's position, lParam a RECT* that gets
// the item's rectangle on the screen; TRUE when the pop-up has that item.
constexpr UINT kPopupMenuItemRect = 0x03F4;

} // namespace glimmora::user
