// platform/win32/comctl/internal/control.h
//
// The scaffolding every control of this layer shares: the state object a window of a
// control class carries (in its first extra bytes) and the procedure that routes messages
// to it, notifications to the parent, and the few drawing helpers of the flat style (solid
// fills, one-pixel lines, text cut to a cell with an ellipsis, the scroll bars a control
// draws inside its own client area).
#pragma once

#include "platform/win32/comctl/common_controls.h"

#include <cstring>
#include <optional>
#include <string>
#include <strings.h>

namespace glimmora::comctl {

// The state of one control window. Made on WM_NCCREATE, freed after WM_NCDESTROY once no
// call of its procedure is running any more: a parent may destroy the control from inside
// a notification the control sent, and the control's own frames must not find it freed.
class Control {
public:
    explicit Control(HWND hwnd)
        : m_hwnd(hwnd)
    {
    }
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // What ControlProc calls for each message: the font messages of a control that keeps its
    // font (KeepsFont), then OnMessage with every other one.
    LRESULT Route(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

    HWND hwnd() const { return m_hwnd; }
    DWORD style() const { return static_cast<DWORD>(GetWindowLongPtr(m_hwnd, GWL_STYLE)); }
    // The font set with WM_SETFONT, else the GUI font.
    HFONT font() const;
    // That font's height, measured once per font set: a list view lays out again at every
    // row it inserts, and asks for it several times each time.
    int fontHeight() const;
    // Sends WM_NOTIFY to the parent with hdr filled in (hwndFrom, idFrom, code); the answer.
    LRESULT Notify(NMHDR& hdr, UINT code) const;
    // The brush the parent wants the control's background in (WM_CTLCOLORSTATIC and kin),
    // else the face colour's.
    HBRUSH ParentBrush(HDC dc, UINT ctlColorMessage) const;
    // Sends WM_HSCROLL or WM_VSCROLL to the parent the way trackbars and spins report.
    void ScrollNotify(bool vertical, int code, int pos) const;

    int depth = 0; // calls of the procedure running for this window
    bool destroyed = false; // WM_NCDESTROY seen: free once depth falls to 0

protected:
    // WM_SETFONT / WM_GETFONT; true when msg was one of them.
    bool HandleFont(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // False for a control that leaves the font messages to OnMessage.
    virtual bool KeepsFont() const { return true; }
    // After WM_SETFONT stored the font (wParam and lParam as sent): a control that lays out
    // by its font does so again.
    virtual void OnFontChanged(WPARAM wParam, LPARAM lParam) { }
    // The answer of a control that paints its whole client area itself to what it does not
    // handle: the background is never erased first (no flicker), WM_PAINT calls OnPaint, and
    // everything else goes to DefWindowProc.
    LRESULT DefaultMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Paints the whole client area; by default PaintInto between BeginPaint and EndPaint.
    virtual void OnPaint();
    virtual void PaintInto(HDC dc) { }

    HWND m_hwnd;
    HFONT m_font = nullptr; // not owned

private:
    mutable HFONT m_measuredFont = nullptr; // the font m_fontHeight was measured from
    mutable int m_fontHeight = 0; // 0: not measured since the last WM_SETFONT
};

// The procedure of a control class whose state is T (constructed from the window handle).
template <typename T> LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Control*>(GetWindowLongPtr(hwnd, 0));
    if (!self) {
        if (msg != WM_NCCREATE)
            return DefWindowProc(hwnd, msg, wParam, lParam);
        self = new T(hwnd);
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(self));
    }
    ++self->depth;
    LRESULT result = self->Route(msg, wParam, lParam);
    --self->depth;
    if (msg == WM_NCDESTROY)
        self->destroyed = true;
    if (self->destroyed && self->depth == 0) {
        SetWindowLongPtr(hwnd, 0, 0);
        delete self;
    }
    return result;
}

// The state object of a window of a control class, or null for any other window.
template <typename T> T* ControlOf(HWND hwnd, const char* className)
{
    char name[64] {};
    if (!GetClassName(hwnd, name, sizeof name) || strcasecmp(name, className) != 0)
        return nullptr;
    return dynamic_cast<T*>(reinterpret_cast<Control*>(GetWindowLongPtr(hwnd, 0)));
}

// Registers a class with room for the state pointer; an existing class is left as it is.
bool RegisterControlClass(const char* name, WNDPROC proc, int background);

// Every class a control of this layer creates as its own child (the list view's header).
void RegisterListViewClasses();

// --- Drawing ---------------------------------------------------------------------------------

void FillSolid(HDC dc, const RECT& r, COLORREF colour);
void FillSys(HDC dc, const RECT& r, int sysColour);
// A one-pixel frame just inside r.
void FrameSys(HDC dc, const RECT& r, int sysColour);
void HLine(HDC dc, int x0, int x1, int y, COLORREF colour);
void VLine(HDC dc, int x, int y0, int y1, COLORREF colour);

enum class Align { Left, Center, Right };
// Text in a cell: vertically centred, clipped to the cell, cut with "..." when too wide.
void DrawCellText(HDC dc, const RECT& cell, const char* text, Align align, COLORREF colour);
int TextWidth(HDC dc, const char* text, int length = -1);
// The line height of a font (tmHeight).
int FontHeight(HFONT font);
// The same, measured afresh in a device context.
int MeasureFontHeight(HFONT font);
// A small solid triangle pointing up, down, left or right, centred in r.
enum class Arrow { Up, Down, Left, Right };
void DrawArrow(HDC dc, const RECT& r, Arrow dir, COLORREF colour);
// A 13 x 13 check box centred in r, ticked or not.
void DrawCheckBox(HDC dc, const RECT& r, bool checked);
// Copies up to cchMax - 1 bytes of text and a terminator; the bytes copied.
int CopyText(const std::string& text, LPSTR out, int cchMax);

// --- Scroll bars drawn inside a control ------------------------------------------------------
// One bar: pos is the first visible unit of range units, page the units that fit.
struct ScrollBar {
    bool vertical = true;
    RECT rect {}; // where the bar is drawn, client coordinates; empty: no bar
    int range = 0;
    int page = 0;
    int pos = 0;

    bool shown() const { return rect.right > rect.left && rect.bottom > rect.top; }
    int maxPos() const { return range > page ? range - page : 0; }
    RECT ThumbRect() const;
    // SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBTRACK, or -1 off the bar.
    int HitTest(POINT pt) const;
    // The position a thumb dragged by (delta) pixels from where it was at `from` lands on.
    int PosForDrag(int from, int delta) const;
    void Paint(HDC dc) const;
};

// Where a scroll code (SB_*) moves a position: a line or a page either way, to the thumb's
// position, to 0 or to end; nothing for a code that moves nothing. The caller clamps.
std::optional<int> ScrolledPos(int code, int pos, int line, int page, int thumbPos, int end);

} // namespace glimmora::comctl
