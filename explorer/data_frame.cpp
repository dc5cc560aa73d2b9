// explorer/data_frame.cpp
//
// The data window's frame: its panes made from the document's layout code and pane view
// styles, the layout commands, and the broadcasts about the source album.
#include "explorer/data_frame.h"

#include "core/frame/master_frame.h"
#include "core/frame/ui_threads.h"
#include "core/registered_messages.h"
#include "explorer/data_doc.h"
#include "explorer/data_entry_view.h"
#include "explorer/file_attributes_dialog.h"
#include "platform/media/media.h"
#include "platform/win32/user/user.h"

#include <memory>

// Connects the data window's menu commands and messages to a frame that shows one document in one
// or two splitter panes. The document keeps the layout number; CreatePanes turns it into panes, at
// window creation and again from RebuildPanes, which the layout commands call after storing a new
// number. Form commands are routed to the entry form's pane and commands on the record's file stay
// with the frame, whichever pane is active. Edits pending in the form are asked for by a document
// hint before the panes go or the window closes, while the views can still answer.
IMPLEMENT_DYNCREATE(CDataFrame, CBaseFrame)

BEGIN_MESSAGE_MAP(CDataFrame, CBaseFrame)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_REGISTERED_MESSAGE(WM_CORVA_OPENIMAGE, OnOpenImage)
ON_COMMAND(kCommandDataNextLayout, OnNextLayout)
ON_COMMAND_RANGE(kCommandDataLayoutFirst, kCommandDataLayoutFirst + 4, OnLayout)
ON_UPDATE_COMMAND_UI_RANGE(kCommandDataLayoutFirst, kCommandDataLayoutFirst + 4, OnUpdateLayout)
ON_COMMAND(kCommandDataCloseAll, OnCloseAll)
ON_COMMAND(kCommandDataFileAttributes, OnFileAttributes)
ON_UPDATE_COMMAND_UI(kCommandDataFileAttributes, OnUpdateFileAttributes)
ON_COMMAND(kCommandDataPlaySound, OnPlaySound)
ON_UPDATE_COMMAND_UI(kCommandDataPlaySound, OnUpdatePlaySound)
ON_MESSAGE(MM_MCINOTIFY, OnSoundNotice)
ON_COMMAND(kCommandDataSend, OnSend)
ON_UPDATE_COMMAND_UI(kCommandDataSend, OnUpdateSend)
ON_COMMAND_RANGE(kCommandDataCopyToFirst, kCommandDataCopyToBrowse, OnCopyTo)
ON_UPDATE_COMMAND_UI_RANGE(kCommandDataCopyToFirst, kCommandDataCopyToBrowse, OnUpdateCopyTo)
ON_COMMAND_RANGE(kCommandDataLinkToFirst, kCommandDataLinkToLast, OnLinkTo)
ON_UPDATE_COMMAND_UI_RANGE(kCommandDataLinkToFirst, kCommandDataLinkToLast, OnUpdateLinkTo)
ON_COMMAND_RANGE(kCommandDataLinkToParking, kCommandDataLinkToParking, OnLinkTo)
ON_UPDATE_COMMAND_UI(kCommandDataLinkToParking, OnUpdateLinkTo)
ON_COMMAND(kCommandDataPrint, OnPrint)
ON_UPDATE_COMMAND_UI(kCommandDataPrint, OnUpdatePrint)
END_MESSAGE_MAP()

namespace {

// Must stay equal to what GetWindowKind returns in the header, since OnCloseAll picks the windows
// to close by this number.
constexpr DWORD kDataWindowKind = 7;

// The image pane is the image window's view, found by its class name as the image windows'
// threads find it: the data window shows it without standing on the image window's folder.
CRuntimeClass* ImageViewClass()
{
    // The lookup is by text, so renaming the class breaks it without a build error; FromName gives
    // null when no class of that name is registered.
    return CRuntimeClass::FromName("CImageView");
}

// Any style other than the data entry one falls to the image view, so an unknown style still
// selects a class.
CRuntimeClass* ViewClassOfStyle(DWORD style)
{
    return style == kViewStyleDataEntry ? RUNTIME_CLASS(CDataEntryView) : ImageViewClass();
}

} // namespace

CDataFrame::CDataFrame() = default;

CDataFrame::~CDataFrame() = default;

CDataDoc* CDataFrame::GetDataDoc()
{
    if (CDocument* doc = GetActiveDocument())
        return dynamic_cast<CDataDoc*>(doc);
    return nullptr;
}

BOOL CDataFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CBaseFrame::PreCreateWindow(cs))
        return FALSE;
    // The window is created hidden; whoever creates the frame has to show it.
    cs.style &= ~WS_VISIBLE;
    return TRUE;
}

BOOL CDataFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    return CreatePanes(pContext);
}

BOOL CDataFrame::CreatePanes(CCreateContext* pContext)
{
    // Without a creation context or a data document the frame falls back to layout 5 and the
    // default styles below.
    auto* doc = pContext ? dynamic_cast<CDataDoc*>(pContext->m_pCurrentDoc) : nullptr;
    const int number = doc ? doc->GetLayoutNumber() : 5;
    DWORD code = 0;
    DWORD styles[4] = { kViewStyleImage, kViewStyleImage, kViewStyleDataEntry, kViewStyleImage };
    if (doc)
        for (int i = 0; i < 4; ++i)
            styles[i] = doc->GetWindowLayout().panes[i].viewStyle;
    // Settles the arrangement code and the pane styles for the layout number; code is meaningful
    // only after this call.
    ApplyDataLayoutNumber(number, code, styles);
    const SIZE initial { 300, 200 };
    if (code == kLayoutOnePane)
        return m_wndSplitter.CreateStatic(this, 1, 1)
            && m_wndSplitter.CreateView(0, 0, ViewClassOfStyle(styles[0]), initial, pContext);
    // The four styles are indexed by position: 0 is the first pane, 1 the one to its right, 2 the
    // one below it. Side by side makes 1 row and 2 columns with styles[1] at (0, 1); otherwise 2
    // rows and 1 column with styles[2] at (1, 0).
    const BOOL sideBySide = code == kLayoutSideBySide;
    const DWORD second = sideBySide ? styles[1] : styles[2];
    if (!m_wndSplitter.CreateStatic(this, sideBySide ? 1 : 2, sideBySide ? 2 : 1)
        || !m_wndSplitter.CreateView(0, 0, ViewClassOfStyle(styles[0]), initial, pContext)
        || !m_wndSplitter.CreateView(
            sideBySide ? 0 : 1, sideBySide ? 1 : 0, ViewClassOfStyle(second), initial, pContext))
        return FALSE;
    return TRUE;
}

// Searches row by row and returns the first match, so with two image panes the upper or left one
// is found.
CView* CDataFrame::FindPaneView(DWORD viewStyle)
{
    for (int row = 0; row < m_wndSplitter.GetRowCount(); ++row)
        for (int col = 0; col < m_wndSplitter.GetColumnCount(); ++col) {
            CWnd* pane = m_wndSplitter.GetPane(row, col);
            if (viewStyle == kViewStyleDataEntry && dynamic_cast<CDataEntryView*>(pane))
                return static_cast<CView*>(pane);
            if (viewStyle == kViewStyleImage && pane && ImageViewClass()
                && pane->IsKindOf(ImageViewClass()))
                return static_cast<CView*>(pane);
        }
    return nullptr;
}

void CDataFrame::RebuildPanes()
{
    // Fetched before the active view is cleared: MFC finds a frame's active document through that
    // view.
    CDataDoc* doc = GetDataDoc();
    if (!doc)
        return;
    // The form hands over its edits first, then the item is stored; once the splitter is
    // destroyed, the edits held by its views are gone.
    doc->Notify(nullptr, kHintStoreEdits, 0);
    if (doc->GetCurrentItem())
        doc->StoreItem(doc->GetCurrentItem());
    // Keeps the frame from pointing at a view that is about to be destroyed.
    SetActiveView(nullptr);
    // The document outlives its old views: it would close with the last of them.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    m_wndSplitter.DestroyWindow();
    // Put back at once, so that a later close of the last view deletes the document as before.
    doc->m_bAutoDelete = autoDelete;
    // CreatePanes reads the layout from this document, and the new views are attached to it.
    CCreateContext context {};
    context.m_pCurrentDoc = doc;
    context.m_pCurrentFrame = this;
    if (!CreatePanes(&context))
        return;
    // Views created outside the normal frame start-up get no initial update by themselves. All of
    // them are initialised before one is activated or refreshed.
    for (int row = 0; row < m_wndSplitter.GetRowCount(); ++row)
        for (int col = 0; col < m_wndSplitter.GetColumnCount(); ++col)
            if (auto* view = dynamic_cast<CView*>(m_wndSplitter.GetPane(row, col)))
                view->OnInitialUpdate();
    // Pane (0, 0) exists in every layout, one pane or two.
    if (auto* first = dynamic_cast<CView*>(m_wndSplitter.GetPane(0, 0)))
        SetActiveView(first);
    RecalcLayout();
    doc->RefreshViews();
}

int CDataFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CBaseFrame::OnCreate(lpcs) == -1)
        return -1;
    BuildFrameMenu({});
    m_hAccelTable = ::LoadAccelerators(FrameResourceModule(), MAKEINTRESOURCE(GetResourceId()));
    return 0;
}

void CDataFrame::OnBroadcast(DWORD code, const BroadcastRecord& record)
{
    CBaseFrame::OnBroadcast(code, record);
    CDataDoc* doc = GetDataDoc();
    if (!doc || record.strings.GetSize() < 1)
        return;
    CString storage;
    // The first string of the record names the album concerned; the comparison ignores case, and
    // news of other albums stops here.
    if (!doc->GetStoragePath(storage) || storage.CompareNoCase(record.strings[0]) != 0)
        return;
    if (code == kBroadcastCategoriesChanged)
        doc->ReloadCategories();
    else if (code == kBroadcastFieldMasksChanged)
        doc->Notify(nullptr, kHintCustomFieldsChanged, 0);
}

void CDataFrame::OnClose()
{
    if (CDataDoc* doc = GetDataDoc())
        doc->Notify(nullptr, kHintSaveAsking, 0);
    CBaseFrame::OnClose();
}

LRESULT CDataFrame::OnOpenImage(WPARAM, LPARAM lParam)
{
    // Takes ownership of the sender's array at once, so it is freed on every return path, also
    // when the window is busy or has no document.
    std::unique_ptr<CString[]> pair(reinterpret_cast<CString*>(lParam));
    // A modal popup disables its frame: it keeps the window, and only comes forward.
    if (!::IsWindowEnabled(m_hWnd)) {
        if (HWND popup = ::GetActiveWindow())
            ::SetForegroundWindow(popup);
        return 0;
    }
    if (CDataDoc* doc = GetDataDoc(); doc && pair)
        doc->SwitchItem(pair[0], pair[1]);
    return 0;
}

// ---- commands of the record -------------------------------------------------------------------

// ---- data --------------------------------------------------------------------------------------

BOOL CDataFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    // The form's commands are the form's, even where the picture pane (active) knows the id.
    if ((nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI) && IsEntryFormCommand(nID))
        if (CView* form = FindPaneView(kViewStyleDataEntry))
            return form->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // The record's file commands are the window's, whichever pane is active: the picture pane
    // knows their ids as an image window's.
    if ((nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI) && IsDataItemCommand(nID))
        return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // Other commands, and the form's own when no form pane exists, take the base frame's routing.
    return CBaseFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CDataFrame::OnNextLayout()
{
    if (CDataDoc* doc = GetDataDoc()) {
        // Wraps within 1 to 5: layout 2 gives 2 % 5 + 1 = 3, and layout 5 gives 0 + 1 = 1.
        doc->SetLayoutNumber(doc->GetLayoutNumber() % 5 + 1);
        RebuildPanes();
    }
}

void CDataFrame::OnLayout(UINT id)
{
    if (CDataDoc* doc = GetDataDoc()) {
        // Command ids run in layout order from 36203, so 36205 gives 2 + 1 = 3.
        doc->SetLayoutNumber(static_cast<int>(id - kCommandDataLayoutFirst) + 1);
        RebuildPanes();
    }
}

void CDataFrame::OnUpdateLayout(CCmdUI* pCmdUI)
{
    CDataDoc* doc = GetDataDoc();
    pCmdUI->Enable(doc != nullptr);
    pCmdUI->SetCheck(doc
                && static_cast<UINT>(doc->GetLayoutNumber())
                    == pCmdUI->m_nID - kCommandDataLayoutFirst + 1
            ? 1
            : 0);
}

void CDataFrame::OnCloseAll()
{
    CloseOpenDocuments(kDataWindowKind);
}

void CDataFrame::OnFileAttributes()
{
    CDataDoc* doc = GetDataDoc();
    CImageItem* item = doc ? doc->GetCurrentItem() : nullptr;
    if (!item)
        return;
    // The array holds a plain pointer to the document's item, not a copy.
    CPtrArray items;
    items.Add(item);
    ShowFileAttributesDialog(m_hWnd, &items, doc);
}

void CDataFrame::OnUpdateFileAttributes(CCmdUI* pCmdUI)
{
    CDataDoc* doc = GetDataDoc();
    pCmdUI->Enable(doc && doc->GetCurrentItem());
}
