// core/frame/pane_layout.cpp
//
// The layout tables and CPaneLayout: splitters nested by the table, a view per pane slot of
// the class its view style names, one view straight in the frame for a one-pane layout.
#include "core/frame/pane_layout.h"

#include "core/corva_doc.h"
#include "core/frame/base_frame.h"
#include "core/registered_messages.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <iterator>

namespace {

// Fills table fields a layout does not use; SplitterForSlot takes a negative row or column as "no
// pane here". A slot entry is row, column and splitter level. In 0x30000, level 1 has one row and
// two columns, and level 2 splits its left pane (P00) into two rows. Slot 1 is { 0, 0, 2 }, the
// upper left pane, slot 2 is { 1, 0, 2 }, the one below it, and slot 4 is { 0, 1, 1 }, the whole
// right column.
constexpr LONG N = -1; // no such level or pane

// Pane codes of a splitter's pane: 16 * row + column.
constexpr LONG P00 = 0, P01 = 1, P10 = 16;

// clang-format off
const LayoutSplitters kLayoutSplitterTable[] = {
    // code      level 1  level 2        level 3              slot 1      slot 2      slot 4      slot 8
    { 0x40000, 1, 2, 2, 1, P00, 2, 1, P01, 1, { { 0, 0, 2 }, { 1, 0, 2 }, { 0, 0, 3 }, { 1, 0, 3 } } },
    { 0x30000, 1, 2, 2, 1, P00, N, N, N, N,   { { 0, 0, 2 }, { 1, 0, 2 }, { 0, 1, 1 }, { N, N, N } } },
    { 0x30001, 1, 2, 2, 1, P01, N, N, N, N,   { { 0, 0, 1 }, { 1, 0, 2 }, { 0, 0, 2 }, { N, N, N } } },
    { 0x20000, 1, 2, N, N, N, N, N, N, N,     { { 0, 0, 1 }, { N, N, N }, { 0, 1, 1 }, { N, N, N } } },
    { 0x30004, 1, 2, 1, 2, P01, N, N, N, N,   { { 0, 0, 1 }, { 0, 0, 2 }, { 0, 1, 2 }, { N, N, N } } },
    { 0x40002, 1, 2, 1, 2, P00, 1, 2, P01, 1, { { 0, 0, 2 }, { 0, 1, 2 }, { 0, 0, 3 }, { 0, 1, 3 } } },
    { 0x40004, 1, 2, 2, 1, P01, 2, 1, P10, 2, { { 0, 0, 1 }, { 0, 0, 3 }, { 0, 0, 2 }, { 1, 0, 3 } } },
    { 0x40006, 1, 2, 2, 1, P00, 2, 1, P10, 2, { { 0, 0, 2 }, { 0, 0, 3 }, { 0, 1, 1 }, { 1, 0, 3 } } },
    { 0x40009, 1, 2, 2, 1, P00, 1, 2, P01, 1, { { 0, 0, 2 }, { 1, 0, 2 }, { 0, 0, 3 }, { 0, 1, 3 } } },
    { 0x4000B, 1, 2, 1, 2, P00, 2, 1, P01, 1, { { 0, 0, 2 }, { 0, 1, 2 }, { 0, 0, 3 }, { 1, 0, 3 } } },
    { 0x4000C, 1, 2, 1, 2, P01, 2, 1, P00, 2, { { 0, 0, 1 }, { 0, 0, 3 }, { 1, 0, 3 }, { 0, 1, 2 } } },
    { 0x40001, 2, 1, 1, 2, P00, 1, 2, P10, 1, { { 0, 0, 2 }, { 0, 0, 3 }, { 0, 1, 2 }, { 0, 1, 3 } } },
    { 0x30002, 2, 1, 1, 2, P10, N, N, N, N,   { { 0, 0, 1 }, { 0, 0, 2 }, { 0, 1, 2 }, { N, N, N } } },
    { 0x30003, 2, 1, 1, 2, P00, N, N, N, N,   { { 0, 0, 2 }, { 1, 0, 1 }, { 0, 1, 2 }, { N, N, N } } },
    { 0x20001, 2, 1, N, N, N, N, N, N, N,     { { 0, 0, 1 }, { 1, 0, 1 }, { N, N, N }, { N, N, N } } },
    { 0x30005, 2, 1, 2, 1, P10, N, N, N, N,   { { 0, 0, 1 }, { 0, 0, 2 }, { 1, 0, 2 }, { N, N, N } } },
    { 0x40003, 2, 1, 2, 1, P00, 2, 1, P10, 1, { { 0, 0, 2 }, { 1, 0, 2 }, { 0, 0, 3 }, { 1, 0, 3 } } },
    { 0x40005, 2, 1, 1, 2, P10, 1, 2, P01, 2, { { 0, 0, 1 }, { 0, 0, 2 }, { 0, 0, 3 }, { 0, 1, 3 } } },
    { 0x40007, 2, 1, 1, 2, P00, 1, 2, P01, 2, { { 0, 0, 2 }, { 1, 0, 1 }, { 0, 0, 3 }, { 0, 1, 3 } } },
    { 0x40008, 2, 1, 2, 1, P00, 1, 2, P10, 1, { { 0, 0, 2 }, { 1, 0, 2 }, { 0, 0, 3 }, { 0, 1, 3 } } },
    { 0x4000A, 2, 1, 1, 2, P00, 2, 1, P10, 1, { { 0, 0, 2 }, { 0, 0, 3 }, { 0, 1, 2 }, { 1, 0, 3 } } },
    { 0x4000D, 2, 1, 2, 1, P10, 1, 2, P00, 2, { { 0, 0, 1 }, { 0, 0, 3 }, { 0, 1, 3 }, { 1, 0, 2 } } },
    { 0x10000, N, N, N, N, N, N, N, N, N,     { { N, N, N }, { N, N, N }, { N, N, N }, { N, N, N } } },
};

// Layout code, then width and height divisors of levels 1, 2 and 3.
const DWORD kSplitterDivisionTable[][7] = {
    { 0x40000, 2, 1, 2, 2, 2, 2 }, { 0x30000, 2, 1, 2, 2, 2, 2 }, { 0x30001, 2, 1, 2, 2, 2, 2 },
    { 0x20000, 2, 1, 2, 2, 2, 2 }, { 0x30004, 3, 1, 3, 1, 2, 2 }, { 0x40002, 2, 1, 4, 1, 4, 1 },
    { 0x40004, 2, 1, 2, 3, 2, 3 }, { 0x40006, 2, 1, 2, 3, 2, 3 }, { 0x40009, 2, 1, 2, 2, 4, 1 },
    { 0x4000B, 2, 1, 4, 1, 2, 2 }, { 0x4000C, 3, 1, 3, 1, 2, 2 }, { 0x40001, 1, 2, 2, 2, 2, 2 },
    { 0x30002, 1, 2, 3, 2, 3, 2 }, { 0x30003, 1, 2, 3, 2, 3, 2 }, { 0x20001, 1, 2, 2, 2, 2, 2 },
    { 0x30005, 1, 3, 1, 3, 2, 2 }, { 0x40003, 1, 2, 1, 4, 1, 4 }, { 0x40005, 1, 2, 3, 2, 3, 2 },
    { 0x40007, 1, 2, 3, 2, 3, 2 }, { 0x40008, 1, 2, 2, 4, 2, 2 }, { 0x4000A, 1, 2, 2, 2, 2, 4 },
    { 0x4000D, 1, 3, 1, 3, 2, 3 }, { 0x10000, 1, 1, 1, 1, 1, 1 },
};
// clang-format on

const LPCSTR kViewClasses[] = { "CMosaic", "CMosaicColumnar", "CDataList", "CMosaicList",
    "CImageView", "CDataEntryView", "CDirView", "CAlbumManView", "CSearchView", "CWPCView" };

// The bit is what the document and the view hints take, while its index here picks the entry in a
// table row's slot array. A layout need not use the bits in sequence: 0x20000 has panes for 1 and
// 4 but none for 2.
const DWORD kPaneSlots[4] = { 1, 2, 4, 8 };

// Sets the context's class from a view style; a style without a class leaves it as it was.
void SetViewClass(CCreateContext& context, DWORD viewStyle)
{
    // Only a style beyond the name table leaves the old class. A name that no registered runtime
    // class bears stores null.
    if (LPCSTR name = GetViewClassName(viewStyle))
        context.m_pNewViewClass = CRuntimeClass::FromName(name);
}

} // namespace

// The result points into the static table, so it stays valid and must not be freed. The one-pane
// layout has a row too; null therefore means an unknown code, not "no splitters".
const LayoutSplitters* FindLayoutSplitters(DWORD layoutCode)
{
    for (const LayoutSplitters& row : kLayoutSplitterTable)
        if (row.code == layoutCode)
            return &row;
    return nullptr;
}

// With a level outside 1 to 3 or an unknown code, both outputs keep the caller's values, so the
// caller has to set them beforehand.
void GetSplitterDivisions(DWORD layoutCode, int level, int& widthDivisor, int& heightDivisor)
{
    if (level < 1 || level > 3)
        return;
    for (const auto& row : kSplitterDivisionTable) {
        if (row[0] != layoutCode)
            continue;
        // Each level has a width and height pair after the code. For 0x40004 at level 2 these are
        // row[3] = 2 and row[4] = 3.
        widthDivisor = static_cast<int>(row[1 + 2 * (level - 1)]);
        heightDivisor = static_cast<int>(row[2 + 2 * (level - 1)]);
        return;
    }
}

LPCSTR GetViewClassName(DWORD viewStyle)
{
    // The style is unsigned, so one comparison covers the whole range: 4 gives "CImageView", 10
    // gives null.
    return viewStyle < std::size(kViewClasses) ? kViewClasses[viewStyle] : nullptr;
}

// The codes come in table order, which is not numeric, and include the one-pane layout at the end.
std::vector<DWORD> GetLayoutCodes()
{
    std::vector<DWORD> codes;
    for (const LayoutSplitters& row : kLayoutSplitterTable)
        codes.push_back(row.code);
    return codes;
}

// Takes exactly one slot bit: 4 gives index 2, while 0 or a combination such as 3 gives -1.
int PaneSlotIndex(DWORD paneBit)
{
    for (int i = 0; i < 4; ++i)
        if (kPaneSlots[i] == paneBit)
            return i;
    return -1;
}

// ---- CPaneSplitter -----------------------------------------------------------------------------

LRESULT CPaneSplitter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The WM_CTLCOLOR messages are numbered consecutively from MSGBOX to STATIC, and lParam holds
    // the control's window in each. The control is asked for its own brush first; a zero answer
    // falls through to the base class.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        const HWND control = reinterpret_cast<HWND>(lParam);
        if (control && control != m_hWnd) {
            if (const LRESULT brush = ::SendMessage(control, WM_CORVA_GET_CTLCOLOR, 0, 0))
                return brush;
        }
    }
    return CSplitterWnd::WindowProc(message, wParam, lParam);
}

// ---- CPaneLayout -------------------------------------------------------------------------------

CPaneLayout::CPaneLayout(CBaseFrame* frame, CCorvaDoc* document)
    : m_frame(frame)
    , m_document(document)
{
}

// Null means that the layout has no pane for this slot. Build skips such a slot, and ChangeView
// takes it as a view that sits straight in the frame.
CPaneSplitter* CPaneLayout::SplitterForSlot(const LayoutSplitters& row, int slotIndex) const
{
    const LONG* slot = row.slot[slotIndex];
    if (slot[0] < 0 || slot[1] < 0 || slot[2] < 1)
        return nullptr;
    return m_frame->GetSplitter(static_cast<int>(slot[2]));
}

CView* CPaneLayout::MakeFrameView(CCreateContext& context)
{
    if (!context.m_pNewViewClass)
        return nullptr;
    // AFX_IDW_PANE_FIRST is the child id whose window the frame fits into the space its control
    // bars leave.
    auto* view = dynamic_cast<CView*>(m_frame->CreateView(&context, AFX_IDW_PANE_FIRST));
    if (!view)
        return nullptr;
    // The edge is added to the existing extended style, so the view's other style bits survive.
    const HWND h = view->GetSafeHwnd();
    ::SetWindowLong(h, GWL_EXSTYLE, ::GetWindowLong(h, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    return view;
}

// Build takes the old views down before it finds out whether new ones can be made, so this test
// changes nothing and belongs before it. Only slot 1 needs a class here: in Build, a later slot
// whose style has no class name inherits the class set before it.
BOOL CPaneLayout::CanBuild() const
{
    if (!m_frame || !m_document || !FindLayoutSplitters(m_document->GetLayoutMosaic()))
        return FALSE;
    const LPCSTR name = GetViewClassName(m_document->GetViewStyle(1));
    return name && CRuntimeClass::FromName(name);
}

// Tears down first and builds afterwards: views, splitters, new splitters from the outside in,
// then a view per slot. FALSE after the opening check means that the old views are already gone
// and that some new panes may exist.
BOOL CPaneLayout::Build()
{
    if (!m_frame || !m_document)
        return FALSE;
    m_frame->SetMosaicView(nullptr);

    // The old views leave the document first, so that none is told of the others' going.
    std::vector<CView*> views;
    // The views are gathered before any is removed, because RemoveView changes the list that pos
    // walks through.
    POSITION pos = m_document->GetFirstViewPosition();
    while (pos)
        views.push_back(m_document->GetNextView(pos));
    for (CView* view : views)
        m_document->RemoveView(view);
    // The frame forgets an active view that is about to go, so nothing reaches it afterwards.
    if (std::find(views.begin(), views.end(), m_frame->GetActiveView()) != views.end())
        m_frame->SetActiveView(nullptr, FALSE);
    // A CView deletes itself when its window is destroyed, so the pointers in this vector are dead
    // after the loop.
    for (CView* view : views)
        if (view->GetSafeHwnd())
            view->DestroyWindow();
    // The splitters are the parents of the pane views, so they go last.
    m_frame->RemoveSplitters();

    const DWORD code = m_document->GetLayoutMosaic();
    const LayoutSplitters* row = FindLayoutSplitters(code);
    // The high word of a layout code is its pane count: 0x30004 has 3 panes and needs two
    // splitters.
    const DWORD paneCount = HIWORD(code);
    if (row && paneCount > 1) {
        auto* level1 = new CPaneSplitter;
        if (level1->CreateStatic(m_frame, static_cast<int>(row->rows1),
                static_cast<int>(row->cols1), WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) {
            // From here the frame holds the splitter. One whose creation failed never gets this
            // far and is deleted in its else branch.
            m_frame->SetSplitter(1, level1);
            if (paneCount > 2 && row->rows2 > 0) {
                auto* level2 = new CPaneSplitter;
                // A splitter finds its panes by child id, so a nested splitter must carry the id
                // of the pane it fills. P10 adds 16, which is row 1, column 0.
                if (level2->CreateStatic(level1, static_cast<int>(row->rows2),
                        static_cast<int>(row->cols2), WS_CHILD | WS_VISIBLE,
                        AFX_IDW_PANE_FIRST + static_cast<UINT>(row->pane2))) {
                    m_frame->SetSplitter(2, level2);
                    if (paneCount > 3 && row->rows3 > 0) {
                        // Level 3 may sit in either outer splitter: 0x40000 puts it in the right
                        // pane of level 1, 0x40006 in the lower pane of level 2.
                        CPaneSplitter* parent
                            = m_frame->GetSplitter(static_cast<int>(row->level3Parent));
                        auto* level3 = new CPaneSplitter;
                        if (parent
                            && level3->CreateStatic(parent, static_cast<int>(row->rows3),
                                static_cast<int>(row->cols3), WS_CHILD | WS_VISIBLE,
                                AFX_IDW_PANE_FIRST + static_cast<UINT>(row->pane3)))
                            m_frame->SetSplitter(3, level3);
                        else
                            delete level3;
                    }
                } else {
                    delete level2;
                }
            }
        } else {
            delete level1;
        }
    }

    CCreateContext context;
    context.m_pCurrentDoc = m_document;
    if (!row)
        return FALSE;

    BOOL anyPane = FALSE;
    // All four slots are tried whatever the pane count, since a two-pane layout may use slot 4.
    for (int i = 0; i < 4; ++i) {
        SetViewClass(context, m_document->GetViewStyle(kPaneSlots[i]));
        CPaneSplitter* splitter = SplitterForSlot(*row, i);
        if (!splitter)
            continue;
        const int r = static_cast<int>(row->slot[i][0]);
        const int c = static_cast<int>(row->slot[i][1]);
        // The panes start with no size; ApplySplitterLayout runs once all of them exist.
        if (!splitter->CreateView(r, c, context.m_pNewViewClass, SIZE { 0, 0 }, &context))
            return FALSE;
        auto* view = dynamic_cast<CView*>(splitter->GetPane(r, c));
        m_document->QueryView(view, kHintSetPane, kPaneSlots[i]);
        anyPane = TRUE;
    }
    if (!anyPane) {
        // The only pane shows the first slot's style or nothing; never another slot's class.
        context.m_pNewViewClass = nullptr;
        SetViewClass(context, m_document->GetViewStyle(1));
        CView* view = MakeFrameView(context);
        if (!view)
            return FALSE;
        m_document->QueryView(view, kHintSetPane, 1);
    }
    // Runs after the views are made, because the chrome is collected from them.
    UpdateFrameChrome();
    m_frame->ApplySplitterLayout();
    return TRUE;
}

// The document's views are reinitialised and notified even if Build failed; the result still
// reports the failure.
BOOL CPaneLayout::Rebuild()
{
    const BOOL built = Build();
    if (m_document) {
        m_document->ReinitViews();
        m_document->Notify(nullptr, kHintDisplayChanged, 0);
    }
    if (m_frame && m_frame->GetSafeHwnd())
        m_frame->RecalcLayout();
    return built;
}

// Swaps the view of one pane and leaves the splitters standing. The document must already hold the
// new style for paneBit, as the class is read from there. Bad arguments answer null with nothing
// changed, but a null from a later step comes when the old view is already gone.
CView* CPaneLayout::ChangeView(CView* oldView, DWORD paneBit)
{
    const int slotIndex = PaneSlotIndex(paneBit);
    if (!m_frame || !m_document || !oldView || slotIndex < 0)
        return nullptr;
    // The mosaic and active roles are noted while oldView still exists, and handed to the new view
    // at the end.
    const BOOL wasMosaic = oldView == m_frame->GetMosaicView();
    if (wasMosaic)
        m_frame->SetMosaicView(nullptr);
    const BOOL wasActive = oldView == m_frame->GetActiveView();
    const LayoutSplitters* row = FindLayoutSplitters(m_document->GetLayoutMosaic());
    CPaneSplitter* splitter = row ? SplitterForSlot(*row, slotIndex) : nullptr;
    m_frame->SaveSplitterLayout();

    if (splitter) {
        m_document->RemoveView(oldView);
    } else {
        std::vector<CView*> views;
        POSITION pos = m_document->GetFirstViewPosition();
        while (pos)
            views.push_back(m_document->GetNextView(pos));
        for (CView* view : views)
            m_document->RemoveView(view);
    }
    if (wasActive)
        m_frame->SetActiveView(nullptr, FALSE);
    // CreateView refuses a pane that is still occupied, so the old window has to go first.
    if (oldView->GetSafeHwnd())
        oldView->DestroyWindow();

    CCreateContext context;
    context.m_pCurrentDoc = m_document;
    SetViewClass(context, m_document->GetViewStyle(paneBit));
    CView* view = nullptr;
    if (splitter) {
        const int r = static_cast<int>(row->slot[slotIndex][0]);
        const int c = static_cast<int>(row->slot[slotIndex][1]);
        // This context starts empty, so unlike in Build a style without a class has nothing to
        // inherit and ends here.
        if (!context.m_pNewViewClass
            || !splitter->CreateView(r, c, context.m_pNewViewClass, SIZE { 0, 0 }, &context))
            return nullptr;
        view = dynamic_cast<CView*>(splitter->GetPane(r, c));
        if (!view)
            return nullptr;
        m_document->QueryView(view, kHintSetPane, paneBit);
        // Comes after the slot hint, so the view has been told its pane by its first update.
        view->OnInitialUpdate();
        m_frame->ApplySplitterLayout();
    } else {
        view = MakeFrameView(context);
        if (!view)
            return nullptr;
        m_document->QueryView(view, kHintSetPane, paneBit);
        view->OnInitialUpdate();
        m_frame->RecalcLayout();
    }
    UpdateFrameChrome();
    m_document->QueryView(view, kHintDisplayChanged, 0);
    if (wasActive)
        m_frame->SetActiveView(view, TRUE);
    if (wasMosaic)
        m_frame->SetMosaicView(view);
    return view;
}

void CPaneLayout::UpdateFrameChrome()
{
    if (!m_frame || !m_document)
        return;
    FrameChrome chrome;
    // The address of the local chrome travels as the hint value for the views to fill in. It is
    // valid only during this call, so no view may keep it.
    m_document->SendHintToEachView(reinterpret_cast<DWORD_PTR>(&chrome));
    m_frame->ApplyFrameChrome(chrome);
}
