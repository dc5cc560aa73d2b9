// platform/afx/dock_state.h
//
// CDockState: where a frame's control bars are (the side each is docked on, shown or not,
// its place), taken from the frame with GetDockState and given back with SetDockState, and
// kept in an archive. The archive form is this framework's own, little-endian:
//
//   DWORD  version (1)
//   WORD   bar count (at most 256)
//   per bar: DWORD bar id, BYTE visible, BYTE floating, BYTE horizontal (a row of buttons;
//            for a floating bar, in its window),
//            DWORD dock bar id (AFX_IDW_DOCKBAR_* of the side it is, or was last, docked
//            on), LONG x, LONG y (a docked bar's place in the frame's client area; a
//            floating bar's window on the screen)
//
// Bars docked on one side at the same depth share a row, in the order of their places along
// it. A floating window comes back where it was, kept on the work area.
//
// Reading another version or a count past the limit throws CArchiveException (badSchema),
// as a damaged archive ends (endOfFile); a caller that keeps a dock state in its settings
// catches it and leaves the bars as they are.
#pragma once

#include "platform/afx/archive.h"
#include "platform/afx/tool_bar.h"

#include <vector>

class CControlBarInfo {
public:
    UINT m_nBarID = 0;
    BOOL m_bVisible = FALSE;
    BOOL m_bFloating = FALSE;
    BOOL m_bHorz = TRUE;
    UINT m_uMRUDockID = 0; // AFX_IDW_DOCKBAR_* of the side it is docked on
    POINT m_pointPos {};
};

class CDockState : public CObject {
    DECLARE_DYNAMIC(CDockState)
public:
    void Serialize(CArchive& ar) override;
    void Clear() { m_arrBarInfo.clear(); }
    DWORD GetVersion() const { return kVersion; }

    std::vector<CControlBarInfo> m_arrBarInfo;

    static constexpr DWORD kVersion = 1;
    static constexpr WORD kMaxBars = 256;
};
