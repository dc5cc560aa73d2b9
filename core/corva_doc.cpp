// core/corva_doc.cpp
//
// CCorvaDoc: reference counting, the view-hint protocol, the window layout's registry form and
// the base behaviour of the library's document operations.
#include "core/corva_doc.h"

#include "core/frame/master_frame.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

// Base behaviour shared by the library's documents: passing hints to views, keeping the window
// layout in the settings, and closing. Hints and queries travel as the address of a ViewHint
// through the framework's OnUpdate, and a query's answer comes back in the same record; the pane
// and chrome helpers are built on that exchange. LoadWindowLayout and SaveWindowLayout move
// m_layout to and from a settings section through shared name tables, so both sides agree on value
// names. Item updates leave through one process-wide router function, which does nothing until it
// is installed.
IMPLEMENT_DYNCREATE(CCorvaDoc, CDocument)

CCorvaDoc::CCorvaDoc() = default;

CCorvaDoc::~CCorvaDoc()
{
    // A template still known is left properly; a detached one (its thread has ended) is not
    // touched.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    m_pDocTemplate = nullptr;
}

void CCorvaDoc::DetachTemplate()
{
    m_pDocTemplate = nullptr;
}

// ---- views ------------------------------------------------------------------------------------

void CCorvaDoc::Notify(CView* pSender, DWORD code, DWORD_PTR param)
{
    // The record lives on this stack frame and only its address is sent, so a view must use it
    // during OnUpdate and not keep the pointer.
    ViewHint hint { code, param };
    UpdateAllViews(pSender, reinterpret_cast<LPARAM>(&hint), nullptr);
}

// param is both the question's argument and the place for the answer: a view that does not handle
// the code leaves it alone, and the caller gets its own param back.
DWORD_PTR CCorvaDoc::QueryView(CView* pView, DWORD code, DWORD_PTR param)
{
    if (!pView)
        return static_cast<DWORD_PTR>(-1);
    ViewHint hint { code, param };
    pView->OnUpdate(nullptr, reinterpret_cast<LPARAM>(&hint), nullptr);
    return hint.param;
}

void CCorvaDoc::SendHintToEachView(DWORD_PTR param)
{
    // The loop runs over a copy because a view's handler may add or remove views, which would
    // invalidate iterators into m_viewList. The copy holds plain pointers and keeps no view alive.
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views)
        QueryView(v, kHintFrameChrome, param);
}

CFrameWnd* CCorvaDoc::GetFrame()
{
    // Only the first view is asked, so the result is null before its window exists and after it is
    // gone.
    if (m_viewList.empty() || !m_viewList.front()->m_hWnd)
        return nullptr;
    return m_viewList.front()->GetParentFrame();
}

// The first match in list order wins. A view that ignores the pane query answers the 0 it was
// sent, so kind 0 matches such a view. Without a match *pInfo is not written.
CView* CCorvaDoc::FindViewByKind(DWORD kind, DWORD_PTR* pInfo)
{
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views) {
        if (QueryView(v, kHintQueryPane, 0) != kind)
            continue;
        if (pInfo)
            *pInfo = QueryView(v, kHintQueryViewStyle, 0);
        return v;
    }
    return nullptr;
}

void CCorvaDoc::ReinitViews()
{
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views)
        v->OnInitialUpdate();
    CFrameWnd* frame = GetFrame();
    if (frame && !views.empty())
        frame->SetActiveView(views.front());
}

void CCorvaDoc::EnableViewToolTips(BOOL bEnable)
{
    for (CView* v : m_viewList)
        v->EnableToolTips(bEnable);
}

// ---- layout -----------------------------------------------------------------------------------

DWORD CCorvaDoc::GetViewStyle(DWORD paneBit) const
{
    // GetPane only looks the record up.
    const PaneRecord* pane = const_cast<CWindowLayout&>(m_layout).GetPane(paneBit);
    // A result of 0 means either an unknown pane bit or a stored style of 0; callers cannot tell
    // them apart.
    return pane ? pane->viewStyle : 0;
}

namespace {

// The position in this table is the index into CWindowLayout::splitter, for loading and saving
// alike. Reordering the names would put stored widths into the wrong slots; the assertion below
// checks the count only.
const char* const kSplitterNames[] = { "SplitterWidth", "SplitterHeight", "Splitter1Width",
    "Splitter1Height", "Splitter2Width", "Splitter2Height" };
static_assert(std::size(kSplitterNames) == std::extent_v<decltype(CWindowLayout::splitter)>);

// Per-pane values, in the order they are written: the name's stem (the pane's number follows
// it), the pane record's member, the default when read (-1: written only; each document kind's
// own settings loader reads it with its own default).
struct PaneValue {
    const char* stem;
    DWORD PaneRecord::*field;
    LONG defaultValue;
};
const PaneValue kPaneValues[] = {
    { "ShowThumbName", &PaneRecord::showThumbName, 1 },
    { "ShowThumbNumber", &PaneRecord::showThumbNumber, 0 },
    { "ViewStyle", &PaneRecord::viewStyle, -1 },
    { "ThumbStyle", &PaneRecord::thumbStyle, 5 },
    { "DrawGrid", &PaneRecord::drawGrid, 0 },
    { "ShowStates", &PaneRecord::showStates, 1 },
};

CString PaneValueName(const char* stem, int pane)
{
    CString name;
    name.Format("%s%d", stem, pane);
    return name;
}

// Reads up to ten ':'-separated numbers; fewer than ten keep what was read and take the
// defaults for the show command and the normal rectangle.
void ParseWindowPos(const CString& text, WindowPlacementRecord& wp)
{
    int v[10] = {};
    int n = 0;
    const char* p = text.GetString();
    while (n < 10 && *p) {
        char* end = nullptr;
        const long value = strtol(p, &end, 10);
        // strtol found no number here, so parsing stops with what was read so far.
        if (end == p)
            break;
        v[n++] = static_cast<int>(value);
        p = end;
        if (*p != ':')
            break;
        ++p;
    }
    SetPlacementNumbers(wp, v);
    // This must follow SetPlacementNumbers, or the zeros left in v would stand. "0:1:5" gives n =
    // 3: the three numbers are kept, then the show command becomes 8 and all normal edges
    // CW_USEDEFAULT. An empty text gives n = 0 and the same defaults.
    if (n != 10) {
        wp.showCmd = 8;
        for (LONG& edge : wp.normal)
            edge = CW_USEDEFAULT;
    }
}

} // namespace

void CCorvaDoc::LoadWindowLayout(LPCTSTR section)
{
    CWindowLayout& l = m_layout;
    ParseWindowPos(ReadSettingString(section, "WindowPos", ""), l.placement);
    l.layoutWin = ReadSettingDword(section, "LayoutWin", 0);
    // A missing value reads as 0xFFFFFFFF, which becomes -1 in the signed splitter field.
    for (size_t i = 0; i < std::size(kSplitterNames); ++i)
        l.splitter[i] = static_cast<LONG>(
            ReadSettingDword(section, kSplitterNames[i], static_cast<DWORD>(-1)));
    // The buffer comes back owned by this function and is freed below with delete[]. When it stays
    // null, the dock state already in the layout is kept.
    BYTE* dock = nullptr;
    const DWORD dockSize = ReadSettingBinary("Docks", section, &dock);
    if (dock) {
        l.dockState.SetSize(dockSize);
        if (dockSize)
            memcpy(l.dockState.GetData(), dock, dockSize);
        delete[] dock;
    }
    l.alwaysOnTop = ReadSettingDword(section, "AlwaysOnTop", 0);
    l.syncSelection = ReadSettingDword(section, "SyncSelection", 1);
    // Value names count panes from 1, the array from 0: "ThumbStyle1" belongs to panes[0].
    for (int pane = 1; pane <= static_cast<int>(std::size(l.panes)); ++pane) {
        PaneRecord& record = l.panes[pane - 1];
        for (const PaneValue& pv : kPaneValues) {
            // A skipped value keeps what the record already held.
            if (pv.defaultValue < 0)
                continue;
            record.*pv.field = ReadSettingDword(
                section, PaneValueName(pv.stem, pane), static_cast<DWORD>(pv.defaultValue));
        }
    }
}

void CCorvaDoc::SaveWindowLayout(LPCTSTR section)
{
    const CWindowLayout& l = m_layout;
    const WindowPlacementRecord& wp = l.placement;
    CString pos;
    // All ten numbers must be written with ':' between them, since ParseWindowPos replaces the
    // show command and normal rectangle when it finds fewer.
    pos.Format("%d:%d:%d:%d:%d:%d:%d:%d:%d:%d", static_cast<int>(wp.flags),
        static_cast<int>(wp.showCmd), static_cast<int>(wp.minX), static_cast<int>(wp.minY),
        static_cast<int>(wp.maxX), static_cast<int>(wp.maxY), static_cast<int>(wp.normal[0]),
        static_cast<int>(wp.normal[1]), static_cast<int>(wp.normal[2]),
        static_cast<int>(wp.normal[3]));
    WriteSettingString(section, "WindowPos", pos);
    WriteSettingDword(section, "LayoutWin", l.layoutWin);
    for (size_t i = 0; i < std::size(kSplitterNames); ++i)
        WriteSettingDword(section, kSplitterNames[i], static_cast<DWORD>(l.splitter[i]));
    // An empty dock state writes nothing, so a "Docks" value stored earlier stays in place.
    if (!l.dockState.IsEmpty())
        WriteSettingBinary(
            "Docks", section, l.dockState.GetData(), static_cast<DWORD>(l.dockState.GetSize()));
    WriteSettingDword(section, "LayoutMosaic", l.layoutMosaic);
    WriteSettingDword(section, "AlwaysOnTop", l.alwaysOnTop);
    WriteSettingDword(section, "SyncSelection", l.syncSelection);
    for (int pane = 1; pane <= static_cast<int>(std::size(l.panes)); ++pane) {
        const PaneRecord& record = l.panes[pane - 1];
        for (const PaneValue& pv : kPaneValues)
            WriteSettingDword(section, PaneValueName(pv.stem, pane), record.*pv.field);
    }
}

// ---- operations -------------------------------------------------------------------------------

namespace {
// Atomic because documents may live on different threads, so the router can be installed while
// another thread reads it.
std::atomic<ItemUpdateRouter> g_itemUpdateRouter { nullptr };
} // namespace

void SetItemUpdateRouter(ItemUpdateRouter router)
{
    g_itemUpdateRouter = router;
}

void CCorvaDoc::UpdateItem(CBaseItem* item, LPCTSTR albumPath, DWORD flags)
{
    // The pointer is loaded once, so the one tested is the one called even if the router is
    // replaced in between.
    if (ItemUpdateRouter router = g_itemUpdateRouter.load(); router && item)
        router(item, albumPath, flags);
}

void CCorvaDoc::OnOptionsChanged(DWORD ignored)
{
    (void)ignored;
    EnableViewToolTips(g_ShowTT);
    // On the heap because a posted record outlives this call; once the post succeeds it is no
    // longer ours to delete.
    auto* record = new BroadcastRecord;
    record->values.Add(static_cast<DWORD>(g_ShowTT));
    CFrameWnd* frame = GetFrame();
    if (!PostBroadcast(kBroadcastOptionsChanged, frame ? frame->m_hWnd : nullptr, record))
        delete record; // no master window: the record stays ours
}

void CCorvaDoc::OpenWindowForKind(int kind, LPCTSTR path)
{
    if (!path)
        return;
    switch (kind) {
    case 1:
        RequestOpenWindow(kOpenImage, path, nullptr, 0);
        break;
    case 2:
        RequestOpenWindow(kOpenExplorer, path, nullptr, 0);
        break;
    case 4:
        RequestOpenWindow(kOpenAlbum, path, nullptr, 0);
        break;
    default:
        break;
    }
}

// ---- framework --------------------------------------------------------------------------------

void CCorvaDoc::SetTitle(LPCTSTR lpszTitle)
{
    CFrameWnd* frame = GetFrame();
    // Without a framed view the title is dropped, not remembered for later.
    if (frame)
        frame->SetWindowText(LoadResString(59449) + lpszTitle);
}

BOOL CCorvaDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

void CCorvaDoc::OnCloseDocument()
{
    // Sent first, while the views still exist to receive it; the framework's closing takes them
    // down.
    Notify(nullptr, kHintClosing, 0);
    // Read before the base call, which deletes an auto-deleted document and with it this member.
    const BOOL shared = !m_bAutoDelete;
    CDocument::OnCloseDocument();
    // This may delete the document, so nothing may touch a member after it.
    if (shared)
        Release();
}
