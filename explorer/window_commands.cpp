// explorer/window_commands.cpp
//
// How the menu commands of the explorer, search and data windows find their handlers beyond
// the active view. A command only one kind of pane answers (the folder tree's history and
// folder commands, the entry form's commands) reaches that pane whichever pane is active, the
// thumbnails' commands reach the thumbnails when no active pane answers them, and
// "F&ile Attributes..." acts on the window's chosen files before a thumbnail view could claim
// it. The data window's routing is in data_frame.cpp.
#include "album/document_helpers.h"
#include "album/mosaic_document.h"
#include "explorer/data_entry_view.h"
#include "explorer/explorer_frame.h"
#include "explorer/file_attributes_dialog.h"
#include "explorer/folder_history.h"
#include "explorer/folder_tree_view.h"
#include "explorer/search_doc.h"
#include "explorer/search_frame.h"
#include "mosaic/mosaic_base_view.h"
#include "platform/win32/user/user.h"

namespace {

constexpr UINT kCommandFileAttributes = 36899;
constexpr UINT kCommandSaveAs = 33415; // the search window saves its results with it

// The folder tree's commands that no other pane of the explorer answers.
BOOL IsTreeOnlyCommand(UINT id)
{
    return (id >= ID_FOLDER_FORWARD && id <= ID_FOLDER_HISTORY_LAST) || id == ID_DIR_UP_ONE_LEVEL
        || id == ID_DIR_CREATE_FOLDER;
}

// The first view of the document in the frame of the given class.
template <typename View> View* FindPane(CFrameWnd* frame)
{
    CDocument* doc = frame->GetActiveDocument();
    for (POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr; pos;) {
        auto* view = dynamic_cast<View*>(doc->GetNextView(pos));
        if (view && view->m_hWnd && view->GetParentFrame() == frame)
            return view;
    }
    return nullptr;
}

// The file attributes of the items chosen in the frame's thumbnail view; enabled with a
// selection.
BOOL RouteFileAttributes(CBaseFrame* frame, int nCode, void* pExtra, void* pHandlerInfo)
{
    auto* view = dynamic_cast<CMosaicBaseView*>(frame->GetMosaicView());
    if (pHandlerInfo)
        return TRUE;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        static_cast<CCmdUI*>(pExtra)->Enable(view && view->GetSelectedCount() > 0);
        return TRUE;
    }
    if (nCode != CN_COMMAND || !view)
        return TRUE;
    CPtrArray items;
    if (CMosaicDoc* doc = view->GetMosaicDoc()) {
        doc->Notify(nullptr, kHintCollectChosenItems, reinterpret_cast<DWORD_PTR>(&items));
        ShowFileAttributesDialog(frame->m_hWnd, &items, doc);
    }
    ReleaseItems(items);
    return TRUE;
}

BOOL IsCommandCode(int nCode)
{
    return nCode == CN_COMMAND || nCode == CN_UPDATE_COMMAND_UI;
}

} // namespace

// ---- explorer ----------------------------------------------------------------------------------

BOOL CExplorerFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (!IsCommandCode(nCode))
        return CMosaicFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (nID == kCommandFileAttributes)
        return RouteFileAttributes(this, nCode, pExtra, pHandlerInfo);
    // The form's context menu sends its commands here; another pane may know their ids.
    if (IsEntryFormCommand(nID))
        if (CDataEntryView* form = FindPane<CDataEntryView>(this))
            return form->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (CMosaicFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (IsTreeOnlyCommand(nID))
        if (CDirView* tree = FindPane<CDirView>(this))
            return tree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    // The grid's commands act on the grid while the tree (or another pane) is active.
    CView* grid = GetMosaicView();
    return grid && grid != GetActiveView() && grid->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- search ------------------------------------------------------------------------------------

BOOL CSearchFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    if (IsCommandCode(nCode)) {
        if (nID == kCommandFileAttributes)
            return RouteFileAttributes(this, nCode, pExtra, pHandlerInfo);
        // Saving the results is the document's, whichever pane is active.
        if (nID == kCommandSaveAs)
            if (CSearchDoc* doc = GetSearchDoc())
                return doc->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    if (CBaseFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // The menus act on the results while the form is the active pane.
    CView* results = GetMosaicView();
    return IsCommandCode(nCode) && results && results != GetActiveView()
        && results->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
