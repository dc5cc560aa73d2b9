// core/frame/pane_layout.h
//
// The panes of a document window: which of the 23 layout codes nests which static splitters,
// which splitter pane each of the four pane slots (bits 1, 2, 4, 8) fills, how large the
// first row and column of each splitter start out, and the view class a pane's view style
// makes. CPaneLayout turns the document's layout code and view styles into splitters and
// views inside a CBaseFrame, exchanges the view of one pane, and collects from the views the
// frame chrome (status panes, extra menus, which view bars apply) for the frame.
#pragma once

#include "core/view_hints.h"
#include "platform/afx/splitter.h"
#include "platform/win32/kernel/kernel.h"

#include <vector>

class CBaseFrame;
class CCorvaDoc;
class CView;

// One row of the splitter tree table; -1 where a level or pane does not exist. A pane code is
// 16 * row + column of a splitter's pane.
struct LayoutSplitters {
    DWORD code;
    LONG rows1, cols1; // level 1, a child of the frame
    LONG rows2, cols2, pane2; // level 2, in that pane of level 1
    LONG rows3, cols3, pane3, level3Parent; // level 3, in that pane of level 1 or 2
    LONG slot[4][3]; // pane slots 1, 2, 4, 8: row, column, splitter level
};

// The row of the layout code; NULL for a code not listed.
const LayoutSplitters* FindLayoutSplitters(DWORD layoutCode);
// The divisors of the client size that place the first column and row of a level (1-3) when
// the window layout record holds no size for it; the outputs stay untouched for an unknown
// code or level.
void GetSplitterDivisions(DWORD layoutCode, int level, int& widthDivisor, int& heightDivisor);
// The run-time class name of the view a view style (0-9) makes; NULL for another style.
LPCSTR GetViewClassName(DWORD viewStyle);
// Every layout code of the table, in table order.
std::vector<DWORD> GetLayoutCodes();

// Index of a pane slot bit (1, 2, 4, 8) in LayoutSplitters::slot; -1 for another value.
int PaneSlotIndex(DWORD paneBit);

// What the views of a document ask of their frame. Each view answers kHintFrameChrome with the
// record's address by appending its status pane ids and menu resource ids and setting the bars
// that apply to it.
struct FrameChrome {
    std::vector<UINT> statusPanes;
    std::vector<UINT> menuIds;
    BOOL imageBar = FALSE;
    BOOL fileListBar = FALSE;
};

// The static splitter of the layouts. A child control asking for its colours is first asked
// for a brush of its own (WM_CORVA_GET_CTLCOLOR): views that paint their own background
// answer with it.
class CPaneSplitter : public CSplitterWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CPaneLayout {
public:
    CPaneLayout(CBaseFrame* frame, CCorvaDoc* document);
    virtual ~CPaneLayout() = default;

    // Whether Build has a layout to make: the code is known and the first pane's view style
    // names a class this program has (a later pane without one stays empty).
    BOOL CanBuild() const;
    // Splitters and views for the document's layout code; FALSE for an unknown code or when a
    // view cannot be made (the panes made before it stay).
    BOOL Build();
    // Build, then the views initialised again, kHintDisplayChanged to the document and the frame
    // laid out.
    BOOL Rebuild();
    // The view of one pane replaced by one of the style now set for its slot; the new view,
    // or null when it cannot be made (the pane then stays empty).
    CView* ChangeView(CView* oldView, DWORD paneBit);
    // The views' frame chrome handed to the frame.
    void UpdateFrameChrome();

private:
    CPaneSplitter* SplitterForSlot(const LayoutSplitters& row, int slotIndex) const;
    CView* MakeFrameView(CCreateContext& context);

    CBaseFrame* m_frame;
    CCorvaDoc* m_document;
};
