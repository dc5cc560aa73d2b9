// album/mosaic_frame.cpp
//
// CMosaicFrame: docking, tiling, the folder notices, the broadcasts and the close sequence of
// a mosaic window. See mosaic_frame.h.
#include "album/mosaic_frame.h"

#include "album/album_document.h"
#include "album/mosaic_document.h"
#include "album/new_album_wizard.h"
#include "album/thumbnails/thumbnail_saver.h"
#include "core/dialogs/dialog_functions.h"
#include "core/frame/master_frame.h"
#include "core/frame/pane_layout.h"
#include "core/open_request.h"
#include "core/registered_messages.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <atomic>
#include <cstring>
#include <strings.h>

// Runs a mosaic window around the layout record of its document. Docking swaps the first pane with
// a separate docked pane, rebuilds the panes and moves the window to an edge of the work area;
// undocking swaps them back. Folder notices and broadcasts are turned into document calls and view
// hints. Closing puts the record back into its undocked form before the document closes its
// contents. The document is looked up again in each handler that needs it and may be null.
IMPLEMENT_DYNCREATE(CMosaicFrame, CBaseFrame)

BEGIN_MESSAGE_MAP(CMosaicFrame, CBaseFrame)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(WM_CORVA_MONITORING_NOTIFY, OnMonitoringNotify)
ON_MESSAGE(WM_CTLCOLOR, OnCtlColor)
ON_COMMAND_RANGE(ID_DOCK_CUSTOM, ID_DOCK_BOTTOM, OnDockCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_DOCK_CUSTOM, ID_DOCK_BOTTOM, OnUpdateDockCommand)
ON_COMMAND(ID_DOCK_CYCLE, OnDockCycle)
ON_COMMAND(ID_TILE_WITH, OnTileWith)
ON_UPDATE_COMMAND_UI(ID_TILE_WITH, OnUpdateTileWith)
ON_COMMAND(kCommandNewAlbum, OnNewAlbum)
END_MESSAGE_MAP()

namespace {

// Atomic, as the chooser can be installed while windows are already asking for it. While it is
// null the tile command is greyed.
std::atomic<TileWithChooser> g_tileWithChooser { nullptr };

// The position each dock command stands for.
DWORD PositionOfCommand(UINT id)
{
    // Positions are 1 top, 2 right, 3 bottom and 4 left. The custom command falls to the default,
    // 0, which means undocked.
    switch (id) {
    case ID_DOCK_TOP:
        return 1;
    case ID_DOCK_RIGHT:
        return 2;
    case ID_DOCK_BOTTOM:
        return 3;
    case ID_DOCK_LEFT:
        return 4;
    default:
        return 0;
    }
}

// One edge holding 0x80000000, the lowest LONG, makes the whole rectangle count as not recorded.
BOOL AllValuesGiven(const LONG normal[4])
{
    for (int i = 0; i < 4; ++i)
        if (normal[i] == LONG(0x80000000))
            return FALSE;
    return TRUE;
}

} // namespace

namespace {

// The view class for each style from 0 to 3; a null entry means that no class was registered for
// that style.
struct ViewClassTable {
    ViewClassTable() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock; // classes
    CRuntimeClass* classes[4] = {};
};

// The function's static is built on first use, and the language makes that first use safe for
// several threads at once, so the lock exists before anyone enters it.
ViewClassTable& ViewClasses()
{
    static auto* table = new ViewClassTable; // never freed: window threads read it to the end
    return *table;
}

} // namespace

// Styles above 3 are ignored. A later call for the same style replaces the class, and null takes
// it away again.
void SetMosaicViewClass(DWORD style, CRuntimeClass* viewClass)
{
    if (style >= 4)
        return;
    EnterCriticalSection(&ViewClasses().lock);
    ViewClasses().classes[style] = viewClass;
    LeaveCriticalSection(&ViewClasses().lock);
}

// Gives null both for a style above 3 and for one without a class; callers treat the two alike.
CRuntimeClass* GetMosaicViewClass(DWORD style)
{
    if (style >= 4)
        return nullptr;
    EnterCriticalSection(&ViewClasses().lock);
    CRuntimeClass* found = ViewClasses().classes[style];
    LeaveCriticalSection(&ViewClasses().lock);
    return found;
}

// The window keeps the full length of its edge, and its depth is one cell plus the frame parts.
// Position 0 has no rectangle and returns FALSE with out untouched.
BOOL ComputeDockRect(DWORD position, const RECT& work, LONG cx, LONG cy, LONG bars, RECT* out)
{
    if (!out || position < 1 || position > 4)
        return FALSE;
    const LONG frameX = GetSystemMetrics(SM_CXFRAME);
    const LONG frameY = GetSystemMetrics(SM_CYFRAME);
    const LONG caption = GetSystemMetrics(SM_CYCAPTION);
    const LONG menu = GetSystemMetrics(SM_CYMENU);
    const LONG hscroll = GetSystemMetrics(SM_CYHSCROLL);
    RECT r = work;
    switch (position) {
    case 1:
        // With a work area top of 0, cy 100, no bars, frameY 4, menu and caption 20 each and
        // hscroll 16, the bottom is 100 + 8 + 4 + 20 + 20 + 16 = 168.
        r.bottom = work.top + cy + bars + 2 * frameY + 4 + menu + caption + hscroll;
        break;
    case 2: {
        const LONG minimum = GetSystemMetrics(SM_CXMIN);
        // The width never falls below the system's minimum window width: with work.right 1920,
        // frameX 4, cx 100 and a minimum of 112, left is 1920 - 8 - 112 = 1800.
        r.left = work.right - 2 * frameX - (cx > minimum ? cx : minimum);
        break;
    }
    case 3:
        // The same sum as for the top, taken upwards from the bottom edge: a depth of 168 in a
        // work area ending at 1080 gives a top of 912.
        r.top = work.bottom - (2 * frameY + 4) - cy - caption - bars - menu - hscroll;
        break;
    case 4:
        r.right = work.left + 2 * frameX + cx;
        break;
    }
    *out = r;
    return TRUE;
}

// Steps from undocked to left, top, right, bottom and back to undocked (0, 4, 1, 2, 3, 0). An
// unknown position also returns to 0.
DWORD NextDockPosition(DWORD position)
{
    switch (position) {
    case 0:
        return 4;
    case 4:
        return 1;
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 0;
    }
}

CMosaicDoc* CMosaicFrame::GetMosaicDoc()
{
    return dynamic_cast<CMosaicDoc*>(GetActiveDocument());
}

// The placement is kept with the document, so it travels with the folder or album; only a frame
// without a mosaic document uses the base record.
CWindowLayout* CMosaicFrame::GetPlacementRecord()
{
    CMosaicDoc* doc = GetMosaicDoc();
    return doc ? &doc->GetWindowLayout() : CBaseFrame::GetPlacementRecord();
}

int CMosaicFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // The bars are made before the base class creates the rest. Returning -1 makes the window
    // creation fail.
    if (!CreateBars(GetResourceId()))
        return -1;
    return CBaseFrame::OnCreate(lpcs);
}

void CMosaicFrame::ApplyFrameChrome(const FrameChrome& chrome)
{
    CBaseFrame::ApplyFrameChrome(chrome);
    // Loaded after the base call, so this frame's own accelerator table is the one that stays.
    m_hAccelTable = ::LoadAccelerators(FrameResourceModule(), MAKEINTRESOURCE(GetResourceId()));
}

void CMosaicFrame::PickMosaicView(CDocument* document)
{
    // The first list view of the document is the one pastes and drops reach.
    auto* doc = dynamic_cast<CCorvaDoc*>(document);
    for (POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr; pos;) {
        CView* view = doc->GetNextView(pos);
        // Styles 0 to 3 are the ones the view class table can hold; the 99 handed in lies above
        // them.
        if (doc->QueryView(view, kHintQueryViewStyle, 99) <= 3) {
            SetMosaicView(view);
            return;
        }
    }
}

BOOL CMosaicFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    // The splitters are sized once the window has its size (the start's last step).
    if (BuildPanes(pContext)) {
        PickMosaicView(pContext->m_pCurrentDoc);
        return TRUE;
    }
    auto* doc = pContext ? dynamic_cast<CMosaicDoc*>(pContext->m_pCurrentDoc) : nullptr;
    // A pane whose view class this program lacks: the first pane alone, in the view of its
    // stored style when that style has one.
    CCreateContext context;
    if (pContext) {
        // Works on a copy, so the caller's context keeps its view class.
        context = *pContext;
        if (doc)
            if (CRuntimeClass* own = GetMosaicViewClass(doc->GetWindowLayout().panes[0].viewStyle))
                context.m_pNewViewClass = own;
        pContext = &context;
    }
    // Calls CFrameWnd directly, past CBaseFrame, for the plain single view.
    if (!CFrameWnd::OnCreateClient(lpcs, pContext))
        return FALSE;
    // The window shows one pane: the view learns it is pane 1 before its first update.
    if (doc) {
        doc->Notify(nullptr, kHintSetPane, 1);
        CPaneLayout(this, doc).UpdateFrameChrome();
    }
    return TRUE;
}

// Exchanges a view in one of two ways: through the pane layout when splitters exist, otherwise by
// creating the new view beside the old one and then removing the old. Callers go on with *made, as
// oldView may be gone after success.
BOOL CMosaicFrame::ReplacePaneView(CView* oldView, DWORD style, CView** made)
{
    if (made)
        *made = nullptr;
    CMosaicDoc* doc = GetMosaicDoc();
    CRuntimeClass* viewClass = GetMosaicViewClass(style);
    if (!doc || !viewClass || !oldView || !oldView->GetSafeHwnd())
        return FALSE;
    if (GetSplitter(1)) {
        // A pane of the splitters, exchanged in its place. The pane is the one of the view
        // that asks, never simply the active one: a menu command reaches the grid while the
        // folder tree or another pane is active, and that pane must keep its view. The caller
        // has set the pane's new style.
        const DWORD paneBit = static_cast<DWORD>(doc->QueryView(oldView, kHintQueryPane, 0));
        // The view does not report one of the known panes, so there is no place to exchange.
        if (PaneSlotIndex(paneBit) < 0)
            return FALSE;
        const ComPtr<CMosaicDoc> keep(doc);
        CView* view = CPaneLayout(this, doc).ChangeView(oldView, paneBit);
        if (made)
            *made = view;
        return TRUE;
    }
    CWnd* old = GetDlgItem(AFX_IDW_PANE_FIRST);
    // Without splitters only the view that fills the frame's first pane can be replaced.
    if (!old || old->m_hWnd != oldView->m_hWnd)
        return FALSE;
    // The old view keeps its place until the new one stands.
    const ComPtr<CMosaicDoc> keep(doc);
    ::SetWindowLongPtr(old->m_hWnd, GWLP_ID, AFX_IDW_PANE_FIRST + 1);
    CCreateContext context;
    context.m_pNewViewClass = viewClass;
    context.m_pCurrentDoc = doc;
    auto* view = dynamic_cast<CView*>(CreateView(&context, AFX_IDW_PANE_FIRST));
    // The old view gets its pane id back, so a failed creation leaves the window as it was.
    if (!view) {
        ::SetWindowLongPtr(old->m_hWnd, GWLP_ID, AFX_IDW_PANE_FIRST);
        return FALSE;
    }
    // The new view becomes active before the old window is destroyed, so the frame is not left
    // pointing at a dead view.
    SetActiveView(view, FALSE);
    old->DestroyWindow();
    RecalcLayout();
    // The pane number has to arrive before OnInitialUpdate, where the view first fills itself.
    doc->Notify(nullptr, kHintSetPane, 1);
    view->OnInitialUpdate();
    doc->Notify(nullptr, kHintReloadFinished, 0);
    view->ShowWindow(SW_SHOW);
    if (made)
        *made = view;
    return TRUE;
}

// ---- docking ------------------------------------------------------------------------------------

void CMosaicFrame::RebuildPanes()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    CPaneLayout layout(this, doc);
    // When the layout cannot be built, the present view stays, is told that it is pane 1 and is
    // asked to redraw.
    if (layout.CanBuild()) {
        // The document stays while its views go and come back.
        const ComPtr<CMosaicDoc> keep(doc);
        layout.Rebuild();
        // The rebuild replaced the views, so the one that pastes and drops reach must be picked
        // anew.
        PickMosaicView(doc);
        return;
    }
    doc->Notify(nullptr, kHintSetPane, 1);
    doc->Notify(nullptr, kHintDisplayChanged, 0);
}

// Saves the undocked pane and layout, then puts the docked pane in their place. With keepLayout
// the stored layout code is left as it is, and only the pane is saved.
void CMosaicFrame::EnterDocked(BOOL keepLayout, DWORD position)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    CWindowLayout& layout = doc->GetWindowLayout();
    // Docked left or right the pane takes style 0, docked top or bottom style 1.
    const DWORD style = (position == 2 || position == 4) ? 0 : 1;
    // Moving from one edge to another must not save again: going from left (4) to top (1),
    // layoutWin is not 0, so the undocked pane in m_savedPane is not overwritten by the docked
    // one.
    const BOOL entering
        = (layout.layoutWin == 0 || keepLayout) && layout.layoutMosaic != kLayoutOnePane;
    // Work of the views is stopped before their panes are exchanged and rebuilt.
    doc->Notify(nullptr, kHintStopViewWork, 0);
    if (entering) {
        if (!keepLayout)
            layout.savedLayoutCode = layout.layoutMosaic;
        m_savedPane.Copy(layout.panes[0]);
        layout.layoutMosaic = kLayoutOnePane;
    }
    layout.panes[0].Copy(layout.dockedPane);
    layout.panes[0].viewStyle = style;
    RebuildPanes();
    doc->EndUpdate();
}

void CMosaicFrame::LeaveDocked()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    CWindowLayout& layout = doc->GetWindowLayout();
    // Equal codes mean that there is no layout to give back.
    if (layout.layoutMosaic == layout.savedLayoutCode)
        return;
    doc->Notify(nullptr, kHintStopViewWork, 0);
    layout.layoutMosaic = layout.savedLayoutCode;
    // The docked pane is stored first, since the next copy overwrites panes[0]. The next docking
    // finds it again as it was left.
    layout.dockedPane.Copy(layout.panes[0]);
    layout.panes[0].Copy(m_savedPane);
    RebuildPanes();
    doc->EndUpdate();
}

// Changes the panes first, then finds the target rectangle, then moves the window. The new
// position is recorded last, because EnterDocked still needs the old layoutWin to tell entering
// from moving between edges.
void CMosaicFrame::SetDockPosition(DWORD position, BOOL repaint, BOOL keepLayout)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || position > 4)
        return;
    CWindowLayout& layout = doc->GetWindowLayout();
    RECT target {};
    BOOL haveRect = FALSE;
    if (position != 0) {
        EnterDocked(keepLayout, position);
        RECT work {};
        GetWorkArea(&work);
        const SIZE cell = doc->GetCellSize();
        haveRect = ComputeDockRect(position, work, cell.cx, cell.cy, 0, &target);
    } else {
        if (!keepLayout)
            LeaveDocked();
        if (AllValuesGiven(layout.placement.normal)) {
            target = RECT { layout.placement.normal[0], layout.placement.normal[1],
                layout.placement.normal[2], layout.placement.normal[3] };
            haveRect = TRUE;
        } else {
            // With no recorded rectangle the present placement is stored instead, and haveRect
            // stays FALSE, so the window is not moved.
            WINDOWPLACEMENT wp {};
            wp.length = sizeof wp;
            if (::GetWindowPlacement(m_hWnd, &wp)) {
                layout.placement.flags = wp.flags;
                layout.placement.showCmd = wp.showCmd;
                layout.placement.normal[0] = wp.rcNormalPosition.left;
                layout.placement.normal[1] = wp.rcNormalPosition.top;
                layout.placement.normal[2] = wp.rcNormalPosition.right;
                layout.placement.normal[3] = wp.rcNormalPosition.bottom;
            }
        }
    }
    // A maximised window (or one with nowhere to go) only records where it belongs.
    if ((layout.placement.flags & WPF_RESTORETOMAXIMIZED) || !haveRect) {
        layout.layoutWin = position;
        return;
    }
    // Marks the move as the frame's own while it runs. The earlier value is put back rather than
    // 0, so a nested call does not clear the mark of an outer one.
    const DWORD previous = m_positioning;
    m_positioning = 1;
    MoveWindow(target, repaint);
    m_positioning = previous;
    layout.layoutWin = position;
    layout.layoutChanged = 1;
}

void CMosaicFrame::OnDockCommand(UINT nID)
{
    SetDockPosition(PositionOfCommand(nID), TRUE, FALSE);
}

void CMosaicFrame::OnUpdateDockCommand(CCmdUI* pCmdUI)
{
    CMosaicDoc* doc = GetMosaicDoc();
    const DWORD position = PositionOfCommand(pCmdUI->m_nID);
    if (!doc) {
        // Without a document the custom command is the one shown as chosen.
        pCmdUI->SetRadio(position == 0);
        return;
    }
    pCmdUI->SetRadio(doc->GetWindowLayout().layoutWin == position);
}

void CMosaicFrame::OnDockCycle()
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (doc)
        SetDockPosition(NextDockPosition(doc->GetWindowLayout().layoutWin), TRUE, FALSE);
}

// Docks this window on the given side and gives the other window what is left of the work area.
// The sides 0 to 3 are left, top, right and bottom.
void CMosaicFrame::TileWith(HWND other, DWORD side)
{
    static const DWORD kPositionOfSide[4] = { 4, 1, 2, 3 };
    if (side > 3 || !IsWindow(other) || other == m_hWnd)
        return;
    SetDockPosition(kPositionOfSide[side], TRUE, FALSE);
    RECT work {}, mine {};
    GetWorkArea(&work);
    // Measured after docking, so the split follows the size the window really got: docked left at
    // 108 wide in a work area from 0 to 1920, the other window spans 108 to 1920.
    GetWindowRect(&mine);
    const LONG width = mine.right - mine.left, height = mine.bottom - mine.top;
    switch (side) {
    case 0:
        work.left += width;
        break;
    case 1:
        work.top += height;
        break;
    case 2:
        work.right -= width;
        break;
    default:
        work.bottom -= height;
        break;
    }
    ::MoveWindow(other, work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
    ::SetForegroundWindow(other);
}

void SetTileWithChooser(TileWithChooser chooser)
{
    g_tileWithChooser = chooser;
}

void CMosaicFrame::OnTileWith()
{
    // Read once into a local, so the chooser tested is also the one called, even if another is
    // installed in between.
    const TileWithChooser choose = g_tileWithChooser;
    HWND other = nullptr;
    DWORD side = 0;
    if (choose && choose(this, &other, &side))
        TileWith(other, side);
}

void CMosaicFrame::OnUpdateTileWith(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(g_tileWithChooser.load() != nullptr);
}

// ---- notices --------------------------------------------------------------------------------

LRESULT CMosaicFrame::OnCtlColor(WPARAM, LPARAM lParam)
{
    const HWND child = reinterpret_cast<HWND>(lParam);
    // The control may supply its own brush; an answer of 0, or no control, falls back to the
    // button face colour.
    LRESULT brush = child ? ::SendMessage(child, WM_CORVA_GET_CTLCOLOR, 0, 0) : 0;
    if (!brush)
        brush = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    return brush;
}

LRESULT CMosaicFrame::OnMonitoringNotify(WPARAM, LPARAM)
{
    OnFolderNotice(FALSE);
    return 0;
}

void CMosaicFrame::OnFolderNotice(BOOL fromTimer)
{
    (void)fromTimer;
    // A notice that comes while one is handled (a nested message loop) is dropped: the
    // refresh under way reads the folder as it is now.
    if (m_noticeBusy)
        return;
    m_noticeBusy = 1;
    if (CMosaicDoc* doc = GetMosaicDoc())
        doc->OnFolderChangeNotice();
    m_noticeBusy = 0;
}

// Drops the item's thumbnail so that it is made again, and with fileChanged also what was read
// from the file. A path the document does not hold changes nothing.
void CMosaicFrame::RefreshItem(LPCTSTR path, BOOL fileChanged)
{
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc || !path)
        return;
    doc->BeginUpdate();
    // Adopt takes over the reference that FindItem returns, which keeps the item alive until the
    // redraw hint has been handled.
    if (auto item = ComPtr<CImageItem>::Adopt(doc->FindItem(path))) {
        {
            // The item's lock is held for the field changes only and is released before the
            // document reloads the item.
            std::lock_guard<std::recursive_mutex> guard(item->m_lock);
            item->SetThumbnailBitmap(nullptr);
            item->m_madeThumbnail = 0;
            item->m_thumbFailed = 0;
        }
        doc->ReloadItem(item.Get());
        if (fileChanged) {
            {
                // Old size, file information and metadata are cleared before ReadFileInfo, so no
                // stale value outlives the changed file.
                std::lock_guard<std::recursive_mutex> guard(item->m_lock);
                item->m_thumbWidth = item->m_thumbHeight = 0;
                item->m_fileInfo = CImageFileInfo();
                item->ClearMetadata();
            }
            item->ReadFileInfo(path); // its time, size and picture as the file has them now
        }
        doc->Notify(nullptr, kHintItemRedraw, reinterpret_cast<DWORD_PTR>(item.Get()));
    }
    doc->EndUpdate();
}

// Passes the record to the base class, then acts on the codes that concern this document. Array
// sizes are tested before an element is read, so a record that is too short is ignored.
void CMosaicFrame::OnBroadcast(DWORD code, const BroadcastRecord& record)
{
    CBaseFrame::OnBroadcast(code, record);
    CMosaicDoc* doc = GetMosaicDoc();
    if (!doc)
        return;
    const INT_PTR strings = record.strings.GetSize();
    const INT_PTR values = record.values.GetSize();
    const CString& path = doc->GetPathName();
    // Call it only after the test of strings, since it indexes the array without a check of its
    // own.
    auto samePath = [&](INT_PTR i) { return strcasecmp(record.strings[i], path) == 0; };
    switch (code) {
    case kBroadcastAlbumRenamed:
        if (strings >= 2) {
            // The text pair lives on the stack, so views may use the pointer only during Notify.
            PathText pt { record.strings[0], record.strings[1] };
            doc->Notify(nullptr, kHintAlbumRenamed, reinterpret_cast<DWORD_PTR>(&pt));
        }
        break;
    case kBroadcastAdjustments:
        // The seventh value says whether the sender meant an album or a folder, and it has to
        // match this document's kind.
        if (strings >= 1 && values >= 7 && record.values[6] == static_cast<DWORD>(doc->IsAlbum()))
            RefreshItem(record.strings[0], FALSE);
        break;
    case kBroadcastItemChanged:
        if (strings >= 1) {
            doc->BeginUpdate();
            if (auto item = ComPtr<CImageItem>::Adopt(doc->FindItem(record.strings[0]))) {
                doc->ReloadItem(item.Get());
                CPtrArray changed;
                changed.Add(item.Get());
                doc->Notify(nullptr, kHintItemsChanged, reinterpret_cast<DWORD_PTR>(&changed));
            }
            doc->EndUpdate();
        }
        break;
    case kBroadcastCategoriesChanged:
        if (strings >= 1 && strcmp(record.strings[0], path) == 0)
            doc->ReloadCategories();
        break;
    case kBroadcastThumbnailsReset:
        // Applies to plain folders only; an album with the same path text is left alone.
        if (strings >= 1 && !doc->IsAlbum() && samePath(0)) {
            doc->MarkThumbnailsForRemaking();
            doc->Notify(nullptr, kHintThumbnailsMarked, 0);
        }
        break;
    case kBroadcastFolderReload:
        if (strings >= 1 && samePath(0))
            doc->Reload(FALSE, 0, FALSE);
        break;
    case kBroadcastMainItem:
        if (strings >= 1 && values >= 1) {
            PathValue pv { record.strings[0], record.values[0] };
            doc->Notify(nullptr, kHintAlbumCoverChanged, reinterpret_cast<DWORD_PTR>(&pv));
        }
        break;
    case kBroadcastItemMark:
        if (strings >= 2 && values >= 1 && samePath(0))
            doc->SetItemMark(record.strings[1], record.values[0]);
        break;
    case kBroadcastFormatsChanged:
        // Needs no path, as a change of formats concerns whatever the window shows.
        doc->RequestRescan();
        break;
    case kBroadcastFileChanged:
        if (strings >= 1)
            RefreshItem(record.strings[0], TRUE);
        break;
    default:
        break;
    }
}

// ---- closing ------------------------------------------------------------------------------------

namespace {
constexpr UINT_PTR kRetryCloseTimer = 0x4C43;
constexpr UINT kRetryCloseMs = 250;
} // namespace

// The close timer fires once: it is killed and WM_CLOSE is posted. If the frame is still disabled,
// OnClose sets the timer again, so closing is retried every 250 ms until the run ends.
void CMosaicFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRetryCloseTimer) {
        CBaseFrame::OnTimer(nIDEvent);
        return;
    }
    ::KillTimer(m_hWnd, kRetryCloseTimer);
    ::PostMessage(m_hWnd, WM_CLOSE, 0, 0);
}

// Stores the window's settings in the layout record, closes the document's contents, and only then
// lets the frame go.
void CMosaicFrame::OnClose()
{
    // A synchronisation, import or restore disables the frame and pumps its messages between
    // items: closing now would destroy the document under the run.
    if (!::IsWindowEnabled(m_hWnd)) {
        ::SetTimer(m_hWnd, kRetryCloseTimer, kRetryCloseMs, nullptr);
        return;
    }
    CMosaicDoc* doc = GetMosaicDoc();
    // Keeps the document alive past the frame, whose views hold no reference.
    const ComPtr<CMosaicDoc> keep(doc);
    if (doc) {
        CWindowLayout& layout = doc->GetWindowLayout();
        // Where the window stands, its splitters and where its bars are docked or float, as
        // the next opening gives them back.
        SetWindowLayoutRecord(&layout);
        // Captured before the docked layout is swapped out below, while the record still describes
        // the panes on screen.
        CaptureWindowSettings();
        if (layout.layoutWin != 0) {
            // The stored layout is the undocked one; the position stays in layoutWin.
            layout.layoutMosaic = layout.savedLayoutCode;
            // The same exchange as in LeaveDocked, in the same order, but without rebuilding panes
            // that are about to go.
            layout.dockedPane.Copy(layout.panes[0]);
            layout.panes[0].Copy(m_savedPane);
        }
        // Set before CloseContents, so the record already counts as changed when the document
        // closes.
        layout.layoutChanged = 1;
        doc->CloseContents();
    }
    // A document that does not delete itself with its last view has to be closed by hand once the
    // frame is gone; locals are used from here on, not members.
    const BOOL shared = doc && !doc->m_bAutoDelete;
    CFrameWnd::OnClose(); // the frame is gone after this (it unregisters itself)
    if (shared)
        doc->OnCloseDocument();
}

void CMosaicFrame::OnNewAlbum()
{
    CString path;
    // When no album was created nothing is opened. The path filled in by the wizard is what the
    // new window opens.
    if (CreateNewAlbum(m_hWnd, path))
        RequestOpenWindow(kOpenAlbum, path, nullptr, 0);
}
