// explorer/explorer_frame.cpp
//
// The explorer frame's panes, placement and commands, and the explorer window's start: the
// document has read its settings before the frame builds the panes; once the window stands
// the folder is handed to the views (the tree selects it and the grid shows it).
#include "explorer/explorer_frame.h"

#include "core/dialogs/dialog_functions.h"
#include "core/open_request.h"
#include "core/recent_lists.h"
#include "explorer/explorer_doc.h"
#include "explorer/folder_tree_view.h"
#include "imagefile/image_file_dialogs.h"
#include "mosaic/mosaic_view.h"
#include "platform/win32/user/user.h"

IMPLEMENT_DYNCREATE(CExplorerFrame, CMosaicFrame)

BEGIN_MESSAGE_MAP(CExplorerFrame, CMosaicFrame)
ON_COMMAND(ID_EXPLORER_OPEN_IMAGE, OnOpenImage)
ON_COMMAND(ID_EXPLORER_WALLPAPER_CHANGER, OnWallpaperChanger)
ON_COMMAND_RANGE(ID_RECENT_FOLDER_FIRST, ID_RECENT_LAST, OnRecentFolder)
END_MESSAGE_MAP()

BOOL CExplorerFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    // The panes find their view classes by name; the tree's is asked for by name here so
    // that a program linking this layer as a library keeps the class.
    const BOOL haveTree
        = CRuntimeClass::FromName(RUNTIME_CLASS(CDirView)->m_lpszClassName) != nullptr;
    GLIMMORA_ASSERT(haveTree);
    return CMosaicFrame::OnCreateClient(lpcs, pContext);
}

void CExplorerFrame::OnOpenImage()
{
    char path[MAX_PATH] = {};
    if (ShowOpenImageDialog(m_hWnd, path) > 0 && path[0])
        RequestOpenWindow(kOpenImage, path, nullptr, 0);
}

void CExplorerFrame::OnWallpaperChanger()
{
    RequestOpenWindow(kOpenWallpaperChanger, nullptr, nullptr, 0);
}

void CExplorerFrame::OnRecentFolder(UINT id)
{
    if (id < ID_RECENT_FOLDER_FIRST)
        return;
    const CString path = GetRecentMenuPath(2, id);
    if (path.IsEmpty())
        return;
    if (auto* doc = dynamic_cast<CExplorerDoc*>(GetActiveDocument()))
        doc->NavigateToFolder(path);
}

namespace {

// Before the frame (the thread has read the settings): without a folder that exists the
// window starts at the last visited one, or at the tree's root when there is none. Without a
// stored place the window takes its default place, where it is then first shown.
void PrepareExplorer(CCorvaDoc* doc, CString& path, const CString&)
{
    if (path.IsEmpty() || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        path = GetLastExplorerFolder();
    WindowPlacementRecord& stored = doc->m_layout.placement;
    if (stored.normal[0] != LONG(0x80000000))
        return;
    RECT work {};
    GetWorkArea(&work);
    WINDOWPLACEMENT placement {};
    GetExplorerDefaultPlacement(&placement, work.right - work.left, work.bottom - work.top);
    const RECT& r = placement.rcNormalPosition;
    stored.flags = 0;
    stored.showCmd = SW_SHOWNORMAL;
    stored.normal[0] = work.left + r.left;
    stored.normal[1] = work.top + r.top;
    stored.normal[2] = work.left + r.right;
    stored.normal[3] = work.top + r.bottom;
}

// After the initial update: the window at its place (a window docked to a screen edge keeps
// its undocked place for later), with its bars and Always on Top, the splitters at their
// sizes, and the tree the folder.
void FinishExplorer(CCorvaDoc* doc, CFrameWnd* frame, const CString& path)
{
    auto* explorer = dynamic_cast<CExplorerDoc*>(doc);
    auto* explorerFrame = dynamic_cast<CExplorerFrame*>(frame);
    if (!explorer || !explorerFrame)
        return;
    CWindowLayout& layout = explorer->GetWindowLayout();
    explorerFrame->ApplyWindowSettings(&layout);
    explorer->Notify(nullptr, kHintReloadFinished, 0);
    explorer->NavigateToFolder(path);
}

} // namespace

WindowKindClasses ExplorerWindowKind()
{
    WindowKindClasses explorer;
    explorer.document = RUNTIME_CLASS(CExplorerDoc);
    explorer.frame = RUNTIME_CLASS(CExplorerFrame);
    explorer.view = RUNTIME_CLASS(CMosaic);
    explorer.prepare = &PrepareExplorer;
    explorer.finish = &FinishExplorer;
    return explorer;
}
