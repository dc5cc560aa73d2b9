// platform/afx/tool_bar.h
//
// CToolBar: the toolbar control subclassed as a control bar. Its buttons come from a
// toolbar resource (command ids with separators and a strip of images, registered as a
// table like the other resources) or from SetButtons; at idle time each button is enabled
// and checked by whoever answers its command, and a drop-down button's TBN_DROPDOWN goes to
// the frame. Docking: a frame names the sides bars may take (EnableDocking) and docks a bar
// on one (DockControlBar); a bar docked left or right stands its buttons in a column, its
// gripper above them. The person moves a bar by its gripper (CDockContext, control_bars.h).
#pragma once

#include "platform/afx/control_bars.h"

// Button styles as the framework names them: the control's style in the low word, its
// state in the high word (TBBS_DISABLED is the state's enabled bit, inverted).
#define TBBS_BUTTON MAKELONG(TBSTYLE_BUTTON, 0)
#define TBBS_SEPARATOR MAKELONG(TBSTYLE_SEP, 0)
#define TBBS_CHECKBOX MAKELONG(TBSTYLE_CHECK, 0)
#define TBBS_GROUP MAKELONG(TBSTYLE_GROUP, 0)
#define TBBS_CHECKGROUP (TBBS_GROUP | TBBS_CHECKBOX)
#define TBBS_DROPDOWN MAKELONG(TBSTYLE_DROPDOWN, 0)
#define TBBS_AUTOSIZE MAKELONG(TBSTYLE_AUTOSIZE, 0)
#define TBBS_CHECKED MAKELONG(0, TBSTATE_CHECKED)
#define TBBS_PRESSED MAKELONG(0, TBSTATE_PRESSED)
#define TBBS_DISABLED MAKELONG(0, TBSTATE_ENABLED)
#define TBBS_INDETERMINATE MAKELONG(0, TBSTATE_INDETERMINATE)
#define TBBS_HIDDEN MAKELONG(0, TBSTATE_HIDDEN)

// The frame's dock bars, one per side.
#define AFX_IDW_DOCKBAR_TOP 0xE81Bu
#define AFX_IDW_DOCKBAR_LEFT 0xE81Cu
#define AFX_IDW_DOCKBAR_RIGHT 0xE81Du
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81Eu
#define AFX_IDW_DOCKBAR_FLOAT 0xE81Fu

namespace glimmora::afx {

// One toolbar resource: the size of one image, the buttons' command ids in order
// (ID_SEPARATOR for a gap) and the images of the buttons that are not gaps, side by side in
// one strip of 0x00RRGGBB pixels, top row first, magenta (0x00FF00FF) where the button shows
// through (null: buttons without images).
struct ToolBarResource {
    UINT id;
    int cx;
    int cy;
    const UINT* items;
    size_t count;
    const DWORD* pixels;
};

// Makes a module's toolbar resources known to LoadToolBar by id; FALSE for a null table.
BOOL RegisterToolBarResources(HINSTANCE module, const ToolBarResource* rows, size_t count);
const ToolBarResource* FindToolBarResource(HINSTANCE module, UINT id);

} // namespace glimmora::afx

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar() = default;
    ~CToolBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP,
        UINT nID = AFX_IDW_TOOLBAR);
    // dwCtrlStyle: the control's TBSTYLE_* (flat, list, tooltips...).
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, RECT rcBorders = RECT {},
        UINT nID = AFX_IDW_TOOLBAR);

    // The buttons and images of a registered toolbar resource; FALSE when there is none.
    BOOL LoadToolBar(UINT nIDResource);
    // Buttons for the ids (ID_SEPARATOR: a gap); images are numbered in order, gaps skipped.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    // The buttons' pictures: count images of cx x cy side by side in one strip of 32-bit
    // pixels, magenta (RGB(255, 0, 255)) where transparent; sizes the buttons to fit.
    BOOL SetPictures(const DWORD* pixels, int cx, int cy, int count);
    void SetSizes(SIZE sizeButton, SIZE sizeImage);

    int GetCount() const;
    int CommandToIndex(UINT nIDFind) const;
    UINT GetItemID(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;
    UINT GetButtonStyle(int nIndex) const;
    void SetButtonStyle(int nIndex, UINT nStyle);
    void GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const;
    void SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage);
    BOOL SetButtonText(int nIndex, LPCTSTR lpszText);
    CString GetButtonText(int nIndex) const;

    SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    // Each button enabled and checked as pTarget answers its command's update: the idle
    // update's work, for a bar whose commands go to a window that is no frame.
    void UpdateButtons(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
    // A bar with CBRS_GRIPPER paints its handle before the first button while it is docked
    // (above the first in a column); pressing it moves the bar (CDockContext), a double click
    // floats it. A button's tip nobody else gives is its command's from the frame; with
    // CBRS_FLYBY the frame's status line tells what the button under the pointer does.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    static constexpr int kGripperRoom = 7;
    // Whether the bar shows its gripper (CBRS_GRIPPER, docked), and whether point (client)
    // falls on it.
    BOOL HasGripper() const;
    BOOL OnGripper(POINT point) const;

private:
    BOOL GetButton(int nIndex, TBBUTTON* button) const;
    BOOL ChangeButton(int nIndex, TBBUTTONINFO& info);
    LRESULT OnToolTipText(WPARAM wParam, LPARAM lParam);
    void UpdateFlyBy();
    HIMAGELIST m_hImages = nullptr; // owned
    UINT m_nFlyById = 0; // the command the status line tells of; 0: none
    CString m_strTip; // the last tip given, alive while the tooltip copies it
    using CWnd::Create;
    using CWnd::CreateEx; // a bar is made by its own CreateEx
};

#define AFX_IDW_REBAR 0xE804u

// CReBar: the rebar control as a control bar; its bands hold other bars or controls.
class CReBar : public CControlBar {
    DECLARE_DYNAMIC(CReBar)
public:
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwCtrlStyle = RBS_BANDBORDERS,
        DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
        UINT nID = AFX_IDW_REBAR);
    // A band holding pBar (made a child of the rebar), with an optional text; the band is
    // as tall as the bar wants to be.
    BOOL AddBar(CWnd* pBar, LPCTSTR pszText = nullptr, HBITMAP hbmBack = nullptr,
        DWORD dwStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    BOOL AddBar(CWnd* pBar, COLORREF clrFore, COLORREF clrBack, LPCTSTR pszText = nullptr,
        DWORD dwStyle = RBBS_GRIPPERALWAYS);
    int GetBandCount() const { return static_cast<int>(SendMessage(RB_GETBANDCOUNT, 0, 0)); }
    BOOL GetBandInfo(int nBand, REBARBANDINFO* prbbi) const;
    BOOL SetBandInfo(int nBand, REBARBANDINFO* prbbi);

    SIZE CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // The bars in its bands update through the frame like the frame's own.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

private:
    BOOL AddBand(CWnd* pBar, REBARBANDINFO& info);
    using CWnd::Create;
};
