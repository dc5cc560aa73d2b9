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

// The control bar attached to a window of this thread; null when the window is none.
inline CControlBar* ControlBarOf(HWND hwnd)
{
    CWnd* wnd = hwnd ? CWnd::FromHandlePermanent(hwnd) : nullptr;
    return wnd && wnd->IsKindOf(RUNTIME_CLASS(CControlBar)) ? static_cast<CControlBar*>(wnd)
                                                            : nullptr;
}

} // namespace glimmora::afx
