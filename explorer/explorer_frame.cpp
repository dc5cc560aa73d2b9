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

BOOL CExplorerFrame::GetDefaultPlacement(WINDOWPLACEMENT* out)
{
    RECT work {};
    GetWorkArea(&work);
    return GetExplorerDefaultPlacement(out, work.right - work.left, work.bottom - work.top);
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
// window starts at the last visited one, or at the tree's root when there is none.
void PrepareExplorer(CCorvaDoc*, CString& path, const CString&)
{
    if (path.IsEmpty() || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        path = GetLastExplorerFolder();
}

// After the initial update: the window takes its stored place, or its default place when
// none is stored, the splitters their sizes, and the tree the folder.
void FinishExplorer(CCorvaDoc* doc, CFrameWnd* frame, const CString& path)
{
    auto* explorer = dynamic_cast<CExplorerDoc*>(doc);
    auto* explorerFrame = dynamic_cast<CExplorerFrame*>(frame);
    if (!explorer || !explorerFrame)
        return;
    CWindowLayout& layout = explorer->GetWindowLayout();
    if (layout.placement.normal[0] == LONG(0x80000000)) {
        WINDOWPLACEMENT placement {};
        RECT work {};
        GetWorkArea(&work);
        explorerFrame->GetDefaultPlacement(&placement);
        const RECT& r = placement.rcNormalPosition;
        explorerFrame->MoveWindow(
            RECT { work.left + r.left, work.top + r.top, work.left + r.right, work.top + r.bottom },
            FALSE);
    }
    // Where it was closed (a window docked to a screen edge keeps its undocked place for
    // later), with its bars and Always on Top, and the splitters at their sizes.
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
