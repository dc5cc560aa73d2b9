// platform/afx/cmd_target.cpp
//
// Walking message maps: a message is looked up row by row, most derived table first; a
// command by id, code and range. The first row that matches runs and ends the walk.
#include "platform/afx/cmd_target.h"

// Turns a window message or a command into a handler call through an object's chain of message
// maps. DispatchMessageRow and OnCmdMsg both start at the virtual GetMessageMap and climb through
// pfnGetBaseMap until the root map, whose base is null. CCmdUI::DoUpdate builds on OnCmdMsg: it
// passes itself as pExtra, and handlers answer through its setters, which here only record what
// was asked.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {

const AFX_MSGMAP_ENTRY kRootEntries[] = { { 0, 0, 0, 0, nullptr, nullptr } };
const AFX_MSGMAP kRootMap = { nullptr, &kRootEntries[0] };

constexpr UINT kWmCommand = 0x0111u;

BOOL EntryMatchesMessage(const AFX_MSGMAP_ENTRY& e, UINT nMsg)
{
    // The number is read through the pointer at each lookup, so a table can exist before its
    // message is registered; a variable still at zero matches nothing.
    if (e.nMessage == AFX_REGISTERED_MESSAGE)
        return e.pnRegistered && *e.pnRegistered != 0 && *e.pnRegistered == nMsg;
    // Command rows are refused because this lookup ignores id and code; the first one would
    // otherwise run for any WM_COMMAND.
    return e.nMessage == nMsg && e.nMessage != kWmCommand;
}

} // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    return &kRootMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg)
{
    for (; lpEntry->pfn; ++lpEntry) {
        if (EntryMatchesMessage(*lpEntry, nMsg))
            return lpEntry;
    }
    return nullptr;
}

BOOL CCmdTarget::DispatchMessageRow(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(map->lpEntries, message);
        if (!e)
            continue;
        AFX_MSGCALL call { message, wParam, lParam, 0, 0, nullptr };
        const LRESULT r = e->pfn(this, call);
        if (pResult)
            *pResult = r;
        return TRUE;
    }
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            // Both ends of the range count: a row for 100 to 105 takes 100 and 105 but not 106.
            if (e->nMessage != kWmCommand || e->nCode != nCode || nID < e->nID || nID > e->nLastID)
                continue;
            // A handler-info pointer only asks whether a handler exists.
            if (pHandlerInfo)
                return TRUE;
            AFX_MSGCALL call { kWmCommand, 0, 0, nID, nCode, pExtra };
            if (nCode == CN_UPDATE_COMMAND_UI) {
                CCmdUI* ui = static_cast<CCmdUI*>(pExtra);
                // Cleared before the call, so a flag left from an earlier handler cannot turn the
                // result to FALSE. Base tables are not tried even when this handler asks to
                // continue.
                ui->m_bContinueRouting = FALSE;
                e->pfn(this, call);
                return !ui->m_bContinueRouting;
            }
            e->pfn(this, call);
            return TRUE;
        }
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor() { }
void CCmdTarget::EndWaitCursor() { }
void CCmdTarget::RestoreWaitCursor() { }

void CCmdUI::Enable(BOOL bOn)
{
    m_bEnabled = bOn ? TRUE : FALSE;
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    m_nCheck = nCheck;
}

void CCmdUI::SetRadio(BOOL bOn)
{
    m_nCheck = bOn ? 1 : 0;
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    m_strText = lpszText;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || !pTarget)
        return TRUE;
    // Reset so that the test below can tell a handler that called Enable and then ContinueRouting,
    // which also yields FALSE, from no handler; its choice is then kept.
    m_bEnableChanged = FALSE;
    const BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
        // Nobody updates it; disable it when nobody would run it either.
        if (!pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, reinterpret_cast<void*>(1)))
            Enable(FALSE);
    }
    return handled;
}
