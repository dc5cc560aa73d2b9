// core/corva_doc.cpp
//
// CCorvaDoc: reference counting, the view-hint protocol, the window layout's registry form and
// the base behaviour of the library's document operations.
#include "core/corva_doc.h"

#include "core/master_frame.h"
#include "core/open_request.h"
#include "core/options.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/win32/kernel/sync.h"

#include <cstdio>
#include <cstring>

IMPLEMENT_DYNCREATE(CCorvaDoc, CDocument)

CWindowLayout::CWindowLayout()
{
    m_placement = {};
    m_placement.length = sizeof(WINDOWPLACEMENT);
    m_placement.showCmd = 8;
    m_placement.rcNormalPosition = { CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT };
    for (DWORD& s : m_splitters)
        s = static_cast<DWORD>(-1);
    for (int i = 0; i < kLayoutPanes; ++i) {
        m_showThumbName[i] = 1;
        m_showThumbNumber[i] = 0;
        m_viewStyle[i] = 0;
        m_thumbStyle[i] = 5;
        m_drawGrid[i] = 0;
        m_showStates[i] = 1;
    }
}

CCorvaDoc::CCorvaDoc() = default;

CCorvaDoc::~CCorvaDoc()
{
    // A template still known is left properly; a detached one (its thread has ended) is not
    // touched.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    m_pDocTemplate = nullptr;
}

LONG CCorvaDoc::AddRef()
{
    return InterlockedIncrement(&m_refCount);
}

LONG CCorvaDoc::Release()
{
    const LONG n = InterlockedDecrement(&m_refCount);
    if (n == 0)
        delete this;
    return n;
}

void CCorvaDoc::DetachTemplate()
{
    m_pDocTemplate = nullptr;
}

// ---- views ------------------------------------------------------------------------------------

void CCorvaDoc::Notify(CView* pSender, DWORD code, DWORD_PTR param)
{
    ViewHint hint { code, param };
    UpdateAllViews(pSender, reinterpret_cast<LPARAM>(&hint), nullptr);
}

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
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views)
        QueryView(v, kHintEachView, param);
}

CFrameWnd* CCorvaDoc::GetFrame()
{
    if (m_viewList.empty() || !m_viewList.front()->m_hWnd)
        return nullptr;
    return m_viewList.front()->GetParentFrame();
}

CView* CCorvaDoc::FindViewByKind(DWORD kind, DWORD_PTR* pInfo)
{
    const std::vector<CView*> views = m_viewList;
    for (CView* v : views) {
        if (QueryView(v, kHintQueryViewKind, 0) != kind)
            continue;
        if (pInfo)
            *pInfo = QueryView(v, kHintQueryViewInfo, 0);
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

DWORD CCorvaDoc::GetViewStyle(int pane) const
{
    if (pane < 1 || pane > kLayoutPanes)
        return 0;
    return m_layout.m_viewStyle[pane - 1];
}

namespace {

const char* const kSplitterNames[kLayoutSplitters] = { "SplitterWidth", "SplitterHeight",
    "Splitter1Width", "Splitter1Height", "Splitter2Width", "Splitter2Height" };

// Per-pane values: the name's stem, the field, the default when read (-1: written only).
struct PaneValue {
    const char* stem;
    DWORD (CWindowLayout::*field)[kLayoutPanes];
    LONG defaultValue;
};
const PaneValue kPaneValues[] = {
    { "ShowThumbName", &CWindowLayout::m_showThumbName, 1 },
    { "ShowThumbNumber", &CWindowLayout::m_showThumbNumber, 0 },
    { "ViewStyle", &CWindowLayout::m_viewStyle, -1 },
    { "ThumbStyle", &CWindowLayout::m_thumbStyle, 5 },
    { "DrawGrid", &CWindowLayout::m_drawGrid, 0 },
    { "ShowStates", &CWindowLayout::m_showStates, 1 },
};

CString PaneValueName(const char* stem, int pane)
{
    CString name;
    name.Format("%s%d", stem, pane);
    return name;
}

// Reads up to ten ':'-separated numbers; fewer than ten keep what was read and take the
// defaults for the show command and the normal rectangle.
void ParseWindowPos(const CString& text, WINDOWPLACEMENT& wp)
{
    int v[10] = {};
    int n = 0;
    const char* p = text.GetString();
    while (n < 10 && *p) {
        char* end = nullptr;
        const long value = strtol(p, &end, 10);
        if (end == p)
            break;
        v[n++] = static_cast<int>(value);
        p = end;
        if (*p != ':')
            break;
        ++p;
    }
    wp.flags = static_cast<UINT>(v[0]);
    wp.showCmd = static_cast<UINT>(v[1]);
    wp.ptMinPosition = { v[2], v[3] };
    wp.ptMaxPosition = { v[4], v[5] };
    wp.rcNormalPosition = { v[6], v[7], v[8], v[9] };
    if (n != 10) {
        wp.showCmd = 8;
        wp.rcNormalPosition = { CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT };
    }
}

} // namespace

void CCorvaDoc::LoadWindowLayout(LPCTSTR section)
{
    CWindowLayout& l = m_layout;
    ParseWindowPos(ReadSettingString(section, "WindowPos", ""), l.m_placement);
    l.m_layoutWin = ReadSettingDword(section, "LayoutWin", 0);
    for (int i = 0; i < kLayoutSplitters; ++i)
        l.m_splitters[i] = ReadSettingDword(section, kSplitterNames[i], static_cast<DWORD>(-1));
    BYTE* dock = nullptr;
    const DWORD dockSize = ReadSettingBinary("Docks", section, &dock);
    if (dock) {
        l.m_dockState.SetSize(dockSize);
        if (dockSize)
            memcpy(l.m_dockState.GetData(), dock, dockSize);
        delete[] dock;
    }
    l.m_alwaysOnTop = ReadSettingDword(section, "AlwaysOnTop", 0);
    l.m_syncSelection = ReadSettingDword(section, "SyncSelection", 1);
    for (int pane = 1; pane <= kLayoutPanes; ++pane) {
        for (const PaneValue& pv : kPaneValues) {
            if (pv.defaultValue < 0)
                continue; // read by each kind's own settings loader
            (l.*pv.field)[pane - 1] = ReadSettingDword(
                section, PaneValueName(pv.stem, pane), static_cast<DWORD>(pv.defaultValue));
        }
    }
}

void CCorvaDoc::SaveWindowLayout(LPCTSTR section)
{
    const CWindowLayout& l = m_layout;
    const WINDOWPLACEMENT& wp = l.m_placement;
    CString pos;
    pos.Format("%d:%d:%d:%d:%d:%d:%d:%d:%d:%d", static_cast<int>(wp.flags),
        static_cast<int>(wp.showCmd), static_cast<int>(wp.ptMinPosition.x),
        static_cast<int>(wp.ptMinPosition.y), static_cast<int>(wp.ptMaxPosition.x),
        static_cast<int>(wp.ptMaxPosition.y), static_cast<int>(wp.rcNormalPosition.left),
        static_cast<int>(wp.rcNormalPosition.top), static_cast<int>(wp.rcNormalPosition.right),
        static_cast<int>(wp.rcNormalPosition.bottom));
    WriteSettingString(section, "WindowPos", pos);
    WriteSettingDword(section, "LayoutWin", l.m_layoutWin);
    for (int i = 0; i < kLayoutSplitters; ++i)
        WriteSettingDword(section, kSplitterNames[i], l.m_splitters[i]);
    if (!l.m_dockState.IsEmpty())
        WriteSettingBinary(
            "Docks", section, l.m_dockState.GetData(), static_cast<DWORD>(l.m_dockState.GetSize()));
    WriteSettingDword(section, "LayoutMosaic", l.m_layoutMosaic);
    WriteSettingDword(section, "AlwaysOnTop", l.m_alwaysOnTop);
    WriteSettingDword(section, "SyncSelection", l.m_syncSelection);
    for (int pane = 1; pane <= kLayoutPanes; ++pane) {
        for (const PaneValue& pv : kPaneValues)
            WriteSettingDword(section, PaneValueName(pv.stem, pane), (l.*pv.field)[pane - 1]);
    }
}

// ---- operations -------------------------------------------------------------------------------

void CCorvaDoc::OnOptionsChanged(DWORD ignored)
{
    (void)ignored;
    EnableViewToolTips(g_ShowTT);
    auto* record = new BroadcastRecord;
    record->values.Add(static_cast<DWORD>(g_ShowTT));
    CFrameWnd* frame = GetFrame();
    if (!PostBroadcast(21, frame ? frame->m_hWnd : nullptr, record))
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
    if (frame)
        frame->SetWindowText(LoadResString(59449) + lpszTitle);
}

BOOL CCorvaDoc::OnNewDocument()
{
    return CDocument::OnNewDocument();
}

void CCorvaDoc::OnCloseDocument()
{
    Notify(nullptr, kHintClosing, 0);
    const BOOL shared = !m_bAutoDelete;
    CDocument::OnCloseDocument();
    if (shared)
        Release();
}
