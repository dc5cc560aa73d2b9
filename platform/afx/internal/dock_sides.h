// platform/afx/internal/dock_sides.h
//
// What the docking code shares: the frame's four sides as dock bar ids and bar alignments, and
// the control bar behind a window. Internal to platform/afx.
#pragma once

#include "platform/afx/tool_bar.h"

namespace glimmora::afx {

struct DockSide {
    UINT dockBarId; // AFX_IDW_DOCKBAR_*
    DWORD align; // CBRS_ALIGN_*
};
inline constexpr DockSide kDockSides[]
    = { { AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP }, { AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM },
          { AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT }, { AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT } };

// The dock bar id of the first side in align; 0 for none.
inline UINT DockBarIdOf(DWORD align)
{
    for (const DockSide& side : kDockSides)
        if (align & side.align)
            return side.dockBarId;
    return 0;
}

// The alignment of a dock bar id; 0 for another id.
inline DWORD AlignOfDockBar(UINT dockBarId)
{
    for (const DockSide& side : kDockSides)
        if (side.dockBarId == dockBarId)
            return side.align;
    return 0;
}

// The small window a floating bar lives in: a border and a caption strip of its own above
// the bar (its own, not the window manager's: dragging it and double-clicking it dock the
// bar again, which a frame the display draws would keep to itself).
inline constexpr DWORD kFloatStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
inline constexpr DWORD kFloatExStyle = 0;
inline constexpr int kFloatCaption = 14;

// The size of that window round a bar of barSize.
inline SIZE FloatWindowSize(SIZE barSize)
{
    RECT outer { 0, 0, barSize.cx, barSize.cy + kFloatCaption };
    ::AdjustWindowRectEx(&outer, kFloatStyle, FALSE, kFloatExStyle);
    return SIZE { outer.right - outer.left, outer.bottom - outer.top };
}

// The control bar attached to a window of this thread; null when the window is none.
inline CControlBar* ControlBarOf(HWND hwnd)
{
    CWnd* wnd = hwnd ? CWnd::FromHandlePermanent(hwnd) : nullptr;
    return wnd && wnd->IsKindOf(RUNTIME_CLASS(CControlBar)) ? static_cast<CControlBar*>(wnd)
                                                            : nullptr;
}

} // namespace glimmora::afx
