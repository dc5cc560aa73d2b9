// core/frame/window_layout.h
//
// CWindowLayout: how a document's window looks: the window placement, the splitter sizes, the
// layout codes, the four pane records and the docked pane, the archived dock state of the
// frame's bars, and the pane colours. Every document embeds one (CCorvaDoc), so it lives in the
// core; the album keeps it in its stream "WINDOW" through Serialize, and CCorvaDoc reads and
// writes its registry form (LoadWindowLayout / SaveWindowLayout).
//
// Stream forms begin with their own version word (written 0x10009); members a stream of an
// older version does not carry keep the values they had.
#pragma once

#include "platform/afx/collections.h"
#include "platform/win32/kernel/kernel.h"

class CArchive;

// The layout code of a window of one pane (the mosaic family's and the data window's).
inline constexpr DWORD kLayoutOnePane = 0x10000;

// One pane of a document window.
class PaneRecord {
public:
    PaneRecord() = default;
    PaneRecord(const PaneRecord&) = delete;
    PaneRecord& operator=(const PaneRecord&) = delete;

    BOOL Differs(const PaneRecord& other) const;
    void Copy(const PaneRecord& other); // sort key to ShowStates; not the value list
    void Serialize(CArchive& ar);

    DWORD sortKey = 2;
    DWORD descending = 0;
    DWORD foundFilterA = 0;
    DWORD topItem = 0; // whole; stored as its low word with the high half in a word before
    DWORD showThumbNumber = 1;
    DWORD showThumbName = 1;
    DWORD drawGrid = 1;
    DWORD thumbStyle = 5;
    DWORD viewStyle = 0;
    DWORD foundFilterB = 0;
    DWORD showStates = 1;
    CDWordArray valueList;
};

// The window placement as stored: 44 bytes.
struct WindowPlacementRecord {
    DWORD length = 44;
    DWORD flags = 0;
    DWORD showCmd = 0;
    LONG minX = 0, minY = 0, maxX = 0, maxY = 0;
    LONG normal[4] = { LONG(0x80000000), LONG(0x80000000), LONG(0x80000000), LONG(0x80000000) };
};

// Fills a placement from the ten numbers of a "WindowPos" value, in their stored order: flags,
// show command, minimised x and y, maximised x and y, and the normal rectangle's left, top,
// right and bottom.
void SetPlacementNumbers(WindowPlacementRecord& placement, const int (&numbers)[10]);

class CWindowLayout {
public:
    CWindowLayout();
    CWindowLayout(const CWindowLayout&) = delete;
    CWindowLayout& operator=(const CWindowLayout&) = delete;

    PaneRecord* GetPane(DWORD paneBit); // bits 1, 2, 4, 8; NULL otherwise
    void Serialize(CArchive& ar);

    DWORD layoutChanged = 0; // not stored
    WindowPlacementRecord placement;
    LONG splitter[6] = { -1, -1, -1, -1, -1, -1 };
    DWORD layoutWin = 0;
    DWORD layoutMosaic = 0x30000;
    DWORD savedLayoutCode = 0x10000;
    PaneRecord panes[4];
    PaneRecord dockedPane;
    // The control bars' positions in this program's own form (a byte array in its archive
    // form); the framework that restores the bars reads and writes it.
    CByteArray dockState;
    DWORD alwaysOnTop = 0;
    DWORD syncSelection = 1;
    DWORD spare[8] = {};
    COLORREF colorBk;
    COLORREF colorText;
    COLORREF colorSelText;
    COLORREF colorNumber;
    COLORREF colorGrid;
};
