// core/window_layout.h
//
// CWindowLayout: where a document's window was and how its panes were arranged: the window
// placement, the layout codes, the splitter positions, per-pane display switches, and the
// archived dock state of the frame's bars (kept as the bytes the bars wrote). The registry
// form is read and written by CCorvaDoc::LoadWindowLayout / SaveWindowLayout.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/user/window_position.h"

constexpr int kLayoutPanes = 4;
constexpr int kLayoutSplitters = 6;

class CWindowLayout {
public:
    CWindowLayout();

    WINDOWPLACEMENT m_placement; // flags, show command, min/max positions, normal rectangle
    DWORD m_layoutWin = 0; // layout code of the docked panes
    DWORD m_splitters[kLayoutSplitters]; // Splitter{,1,2}{Width,Height}; -1 when unknown
    DWORD m_layoutMosaic = 0; // pane layout code
    DWORD m_alwaysOnTop = 0;
    DWORD m_syncSelection = 1;
    DWORD m_showThumbName[kLayoutPanes];
    DWORD m_showThumbNumber[kLayoutPanes];
    DWORD m_viewStyle[kLayoutPanes];
    DWORD m_thumbStyle[kLayoutPanes];
    DWORD m_drawGrid[kLayoutPanes];
    DWORD m_showStates[kLayoutPanes];
    CByteArray m_dockState; // archive of the bars' dock state; empty when none
};
