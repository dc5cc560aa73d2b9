// platform/afx/dock_state.cpp
//
// CDockState's archive form, and a frame's GetDockState / SetDockState.
#include "platform/afx/dock_state.h"

#include "platform/afx/exceptions.h"

IMPLEMENT_DYNAMIC(CDockState, CObject)

namespace {

struct Side {
    UINT dockBarId;
    DWORD align;
};
const Side kSides[]
    = { { AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP }, { AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM },
          { AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT }, { AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT } };

CControlBar* BarOf(HWND child)
{
    CWnd* wnd = CWnd::FromHandlePermanent(child);
    return wnd && wnd->IsKindOf(RUNTIME_CLASS(CControlBar)) ? static_cast<CControlBar*>(wnd)
                                                            : nullptr;
}

} // namespace

void CDockState::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<UINT>(kVersion);
        ar << static_cast<WORD>(m_arrBarInfo.size());
        for (const CControlBarInfo& info : m_arrBarInfo) {
            ar << static_cast<UINT>(info.m_nBarID);
            ar << static_cast<BYTE>(info.m_bVisible ? 1 : 0);
            ar << static_cast<BYTE>(info.m_bFloating ? 1 : 0);
            ar << static_cast<BYTE>(info.m_bHorz ? 1 : 0);
            ar << static_cast<UINT>(info.m_uMRUDockID);
            ar << static_cast<int>(info.m_pointPos.x);
            ar << static_cast<int>(info.m_pointPos.y);
        }
        return;
    }
    UINT version = 0;
    WORD count = 0;
    ar >> version;
    if (version != kVersion)
        AfxThrowArchiveException(CArchiveException::badSchema);
    ar >> count;
    if (count > kMaxBars)
        AfxThrowArchiveException(CArchiveException::badSchema);
    std::vector<CControlBarInfo> bars(count);
    for (CControlBarInfo& info : bars) {
        UINT id = 0, dock = 0;
        BYTE visible = 0, floating = 0, horz = 0;
        int x = 0, y = 0;
        ar >> id >> visible >> floating >> horz >> dock >> x >> y;
        info.m_nBarID = id;
        info.m_bVisible = visible != 0;
        info.m_bFloating = floating != 0;
        info.m_bHorz = horz != 0;
        info.m_uMRUDockID = dock;
        info.m_pointPos = POINT { x, y };
    }
    m_arrBarInfo = std::move(bars); // only a whole archive replaces what was there
}

void CFrameWnd::GetDockState(CDockState& state) const
{
    state.Clear();
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        CControlBar* bar = BarOf(child);
        if (!bar)
            continue;
        CControlBarInfo info;
        info.m_nBarID = static_cast<UINT>(::GetDlgCtrlID(child));
        info.m_bVisible = (bar->GetStyle() & WS_VISIBLE) != 0;
        info.m_bHorz = (bar->m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0;
        for (const Side& side : kSides)
            if (bar->m_dwStyle & side.align) {
                info.m_uMRUDockID = side.dockBarId;
                break;
            }
        info.m_bFloating = info.m_uMRUDockID == 0;
        RECT r {};
        ::GetWindowRect(child, &r);
        ScreenToClient(&r);
        info.m_pointPos = POINT { r.left, r.top };
        state.m_arrBarInfo.push_back(info);
    }
}

void CFrameWnd::SetDockState(const CDockState& state)
{
    for (const CControlBarInfo& info : state.m_arrBarInfo) {
        HWND child = ::GetDlgItem(m_hWnd, static_cast<int>(info.m_nBarID));
        CControlBar* bar = child ? BarOf(child) : nullptr;
        if (!bar)
            continue; // a bar this frame no longer has
        for (const Side& side : kSides)
            if (info.m_uMRUDockID == side.dockBarId)
                bar->m_dwStyle = (bar->m_dwStyle & ~CBRS_ALIGN_ANY) | side.align;
        bar->ShowWindow(info.m_bVisible ? SW_SHOWNA : SW_HIDE);
    }
    RecalcLayout();
}
