// platform/afx/dock_state.cpp
//
// CDockState's archive form, and a frame's GetDockState / SetDockState.
#include "platform/afx/dock_state.h"

#include "platform/afx/exceptions.h"
#include "platform/afx/internal/dock_sides.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDockState, CObject)

namespace {

using glimmora::afx::AlignOfDockBar;
using glimmora::afx::DockBarIdOf;

CControlBar* DockStateBarOf(HWND child)
{
    return glimmora::afx::ControlBarOf(child);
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

namespace {

// A floating window's corner kept where at least a strip of its caption stays on the work
// area, whatever screen the state was saved on.
POINT OnWorkArea(POINT at)
{
    RECT work {};
    if (!::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0))
        return at;
    at.x = std::clamp<LONG>(at.x, work.left, std::max<LONG>(work.left, work.right - 40));
    at.y = std::clamp<LONG>(at.y, work.top, std::max<LONG>(work.top, work.bottom - 20));
    return at;
}

} // namespace

void CFrameWnd::GetDockState(CDockState& state) const
{
    state.Clear();
    auto take = [&](CControlBar* bar) {
        CControlBarInfo info;
        info.m_nBarID = static_cast<UINT>(::GetDlgCtrlID(bar->m_hWnd));
        info.m_bVisible = (bar->GetStyle() & WS_VISIBLE) != 0;
        info.m_bFloating = bar->IsFloating();
        const DWORD side = info.m_bFloating ? bar->m_dwMRUDockStyle : bar->m_dwStyle;
        // A floating bar's shape is its window's, whichever side it came from.
        const DWORD shape = info.m_bFloating ? bar->m_dwFloatStyle : side;
        info.m_bHorz = (shape & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) == 0;
        info.m_uMRUDockID = DockBarIdOf(side);
        RECT r {};
        if (info.m_bFloating) {
            // Where its window stands on the screen.
            bar->GetFloatingFrame()->GetWindowRect(&r);
        } else {
            ::GetWindowRect(bar->m_hWnd, &r);
            ScreenToClient(&r);
        }
        info.m_pointPos = POINT { r.left, r.top };
        state.m_arrBarInfo.push_back(info);
    };
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (CControlBar* bar = DockStateBarOf(child))
            take(bar);
    for (HWND floating : m_floatFrames)
        if (CControlBar* bar = DockStateBarOf(::GetWindow(floating, GW_CHILD)))
            take(bar);
}

void CFrameWnd::SetDockState(const CDockState& state)
{
    struct Docked {
        CControlBar* bar;
        DWORD side;
        POINT pos;
    };
    std::vector<Docked> docked;
    std::vector<std::pair<CControlBar*, BOOL>> shown;
    for (const CControlBarInfo& info : state.m_arrBarInfo) {
        CControlBar* bar = GetControlBar(info.m_nBarID);
        if (!bar)
            continue; // a bar this frame no longer has
        const DWORD side = AlignOfDockBar(info.m_uMRUDockID);
        if (info.m_bFloating) {
            if (side)
                bar->m_dwMRUDockStyle = side;
            FloatControlBar(
                bar, OnWorkArea(info.m_pointPos), info.m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
        } else if (side) {
            if (bar->IsFloating() || (bar->m_dwStyle & CBRS_ALIGN_ANY) != side) {
                // Docked there even where the bar would not choose that side itself.
                const DWORD own = bar->m_dwDockStyle;
                const DWORD frame = m_dwDockStyle;
                bar->m_dwDockStyle |= side;
                m_dwDockStyle |= side;
                DockControlBar(bar, info.m_uMRUDockID);
                bar->m_dwDockStyle = own;
                m_dwDockStyle = frame;
            }
            docked.push_back({ bar, side, info.m_pointPos });
        }
        shown.emplace_back(bar, info.m_bVisible);
    }

    // Rows come back from the places: on one side, bars at the same depth share a row in the
    // order of their places along it; the rows stack from the frame's edge inwards.
    auto depth = [](const Docked& d) {
        return (d.side & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) ? d.pos.y : d.pos.x;
    };
    auto along = [](const Docked& d) {
        return (d.side & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) ? d.pos.x : d.pos.y;
    };
    // The rows nest as the bars stood among the frame's children, which is the order the
    // state lists them in (GetDockState): a column on the left under the top rows, or beside
    // them, and the status bar outermost, come back as they were.
    const std::vector<Docked> nesting = docked;
    std::stable_sort(docked.begin(), docked.end(), [&](const Docked& a, const Docked& b) {
        if (a.side != b.side)
            return a.side < b.side;
        const BOOL inwardsUp = (a.side & (CBRS_ALIGN_BOTTOM | CBRS_ALIGN_RIGHT)) != 0;
        if (depth(a) != depth(b))
            return inwardsUp ? depth(a) > depth(b) : depth(a) < depth(b);
        return along(a) < along(b);
    });
    for (size_t i = 0; i < docked.size(); ++i) {
        const BOOL sameRow = i > 0 && docked[i - 1].side == docked[i].side
            && depth(docked[i - 1]) == depth(docked[i]);
        docked[i].bar->m_pDockAfter = sameRow ? docked[i - 1].bar : nullptr;
    }
    for (const Docked& d : nesting)
        ::SetWindowPos(
            d.bar->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (const auto& [bar, visible] : shown)
        ShowControlBar(bar, visible, FALSE);
    RecalcLayout();
}
