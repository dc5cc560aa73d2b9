// platform/afx/control_bars.h
//
// Control bars: windows that sit along an edge of a frame and take their space from it
// before the view gets the rest. The frame's RecalcLayout asks each child for its share
// (RepositionBars and WM_SIZEPARENT): a bar answers with CalcFixedLayout and moves itself to
// the top or bottom of what is left. At idle time each bar updates its panes or controls
// through CCmdUI, routed through its frame like a command.
//
// CStatusBar is the status bar control itself, subclassed; CDialogBar is a bar made from a
// dialog template. CToolBar is in tool_bar.h.
#pragma once

#include "platform/afx/frame_wnd.h"
#include "platform/win32/comctl/comctl.h"

#include <vector>

// Bar styles (the low bits are window styles of the bar's own).
#define CBRS_ALIGN_LEFT 0x1000u
#define CBRS_ALIGN_TOP 0x2000u
#define CBRS_ALIGN_RIGHT 0x4000u
#define CBRS_ALIGN_BOTTOM 0x8000u
#define CBRS_ALIGN_ANY 0xF000u
#define CBRS_TOP CBRS_ALIGN_TOP
#define CBRS_BOTTOM CBRS_ALIGN_BOTTOM
#define CBRS_NOALIGN 0x00000000u
#define CBRS_TOOLTIPS 0x0010u
#define CBRS_FLYBY 0x0020u
#define CBRS_SIZE_DYNAMIC 0x0400u
#define CBRS_SIZE_FIXED 0x0800u
#define CBRS_GRIPPER 0x00400000u

// The ids frames give their bars.
#define AFX_IDW_CONTROLBAR_FIRST 0xE800u
#define AFX_IDW_CONTROLBAR_LAST 0xE8FFu
#define AFX_IDW_TOOLBAR 0xE800u
#define AFX_IDW_STATUS_BAR 0xE801u
#define AFX_IDW_DIALOGBAR 0xE805u

// Status-pane ids and styles.
#define ID_SEPARATOR 0
#define ID_INDICATOR_EXT 0xE700u
#define ID_INDICATOR_CAPS 0xE701u
#define ID_INDICATOR_NUM 0xE702u
#define ID_INDICATOR_SCRL 0xE703u
#define ID_INDICATOR_OVR 0xE704u
#define ID_INDICATOR_REC 0xE705u
#define SBPS_NORMAL 0x0000u
#define SBPS_NOBORDERS SBT_NOBORDERS
#define SBPS_POPOUT SBT_POPOUT
#define SBPS_OWNERDRAW SBT_OWNERDRAW
#define SBPS_DISABLED 0x04000000u
#define SBPS_STRETCH 0x08000000u

// What RepositionBars hands each child with WM_SIZEPARENT (lParam): the rectangle still
// free, which a bar shrinks by what it takes.
struct AFX_SIZEPARENTPARAMS {
    RECT rect;
    SIZE sizeTotal;
    BOOL bStretch;
};

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    // The size the bar wants: bStretch fills the frame's width (bHorz) or height.
    virtual SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // Updates the bar's parts through the frame's command routing.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) = 0;
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    BOOL IsVisible() const { return IsWindowVisible(); }
    // The frame the bar belongs to, also while it floats in a window of its own.
    CFrameWnd* GetDockingFrame() const { return m_pDockSite ? m_pDockSite : GetParentFrame(); }
    // The sides (CBRS_ALIGN_*) the bar may be docked on.
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY; }
    BOOL IsFloating() const { return m_pFloatFrame != nullptr; }
    // The window the bar floats in; NULL while it is docked.
    CWnd* GetFloatingFrame() const { return m_pFloatFrame; }
    // Space kept round the bar's contents: left, top, right, bottom.
    void SetBorders(int cxLeft = 0, int cyTop = 0, int cxRight = 0, int cyBottom = 0)
    {
        m_rectBorders = RECT { cxLeft, cyTop, cxRight, cyBottom };
    }
    RECT GetBorders() const { return m_rectBorders; }

    LRESULT OnSizeParent(WPARAM, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM);
    void OnDestroy();

    DWORD m_dwStyle = 0; // CBRS_*
    DWORD m_dwDockStyle = 0; // CBRS_ALIGN_* sides it may dock on
    SIZE m_sizeDefault {}; // the bar's size when made
    // Docking. Bars docked on one side share a row when each names the bar it stands after
    // (to the right of on a horizontal side, below on a vertical one); a bar without one
    // starts a row of its own. A floating bar lives in a small window owned by its frame and
    // remembers the side it came from.
    CFrameWnd* m_pDockSite = nullptr;
    CControlBar* m_pDockAfter = nullptr;
    CWnd* m_pFloatFrame = nullptr;
    DWORD m_dwMRUDockStyle = CBRS_ALIGN_TOP; // CBRS_ALIGN_* of the side it was docked on last
    DWORD m_dwFloatStyle = CBRS_ALIGN_TOP; // the side whose shape it takes while it floats
    // Where it stood when it last left its side (the frame's client coordinates), and where
    // its window stood when it last floated (screen; meaningful once m_bMRUFloat is set):
    // a double click takes it back there.
    RECT m_rectMRUDockPos {};
    POINT m_pointMRUFloatPos {};
    BOOL m_bMRUFloat = FALSE;
    RECT m_rectBorders {};

protected:
    DECLARE_MESSAGE_MAP()
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
        UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id; ID_SEPARATOR gives an empty pane. The first pane stretches.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    UINT GetPaneStyle(int nIndex) const;
    void SetPaneStyle(int nIndex, UINT nStyle);
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const { rString = GetPaneText(nIndex); }
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    // The width SetPaneInfo takes for a pane that shows text whole in the bar's font (its
    // tabs parted by a space, as the pieces they separate may meet).
    int GetWidthForText(LPCTSTR text) const;

    SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void OnSize(UINT nType, int cx, int cy);

protected:
    struct Pane {
        UINT nID = 0;
        UINT nStyle = 0;
        int cxText = 0;
        CString strText;
    };
    std::vector<Pane> m_panes;
    int m_nHeight = 0;
    // Gives the control its parts and their texts (a disabled pane shows none).
    void UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText);
    DECLARE_MESSAGE_MAP()

private:
    using CWnd::Create;
};

class CDialogBar : public CControlBar {
    DECLARE_DYNAMIC(CDialogBar)
public:
    // The template's style should be a child's; nStyle: CBRS_TOP or CBRS_BOTTOM.
    virtual BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
    virtual BOOL Create(CWnd* pParentWnd, LPCDLGTEMPLATE lpTemplate, UINT nStyle, UINT nID);
    SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // Enables each control by whoever answers its id (disabled when nobody would).
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    // The bar's controls send their commands to the frame, where the routing is.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    using CWnd::Create;
};

// Moving a docked or floating bar with the mouse. StartDrag follows the mouse, captured by
// the window pressed, from point (screen) until the button comes up: an outline shows where
// the bar would go (its docked shape near a side of the frame both the bar and the frame
// allow, its floating shape elsewhere), and the bar goes there when the button is released:
// docked on that side (beside the bar under the pointer, on its row, or in a row of its own)
// or floating in a window of its own. Escape, the right button or the capture taken away
// cancel, and nothing moves. A press released where it was moves nothing either.
// ToggleDocking floats a docked bar where it last floated, and docks a floating bar back
// where it last was. Bars whose sides were never enabled (EnableDocking) are not moved.
class CDockContext {
public:
    explicit CDockContext(CControlBar* pBar)
        : m_pBar(pBar)
    {
    }
    void StartDrag(POINT pt);
    void ToggleDocking();

    CControlBar* m_pBar;
};

// Lays out the children of pParent: every child with an id in [nIDFirst, nIDLast] takes its
// share of the client area (WM_SIZEPARENT), then nIDLeftOver gets what remains.
void AfxRepositionBars(CWnd* pParent, UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver);
