// mosaic/mosaic_windows.cpp
//
// The start of the folder, album and parking windows: the kinds' classes and open steps given
// to the core's window threads. See mosaic_windows.h.
#include "mosaic/mosaic_windows.h"

#include "album/album_frame.h"
#include "album/album_man_doc.h"
#include "album/album_storage.h"
#include "album/park_document.h"
#include "album/scan_folder_dlg.h"
#include "core/frame/ui_threads.h"
#include "core/start_entry.h"
#include "mosaic/album_man_view.h"
#include "mosaic/columnar_view.h"
#include "mosaic/customize_dialog.h"
#include "mosaic/initial_values_dlg.h"
#include "mosaic/mosaic_view.h"
#include "mosaic/report_list.h"
#include "platform/win32/kernel/kernel.h"

namespace {

// Before the frame: a folder is read with its path; without one only the settings.
void PrepareMosaic(CCorvaDoc* doc, CString& path, const CString&)
{
    auto* mosaic = static_cast<CMosaicDoc*>(doc);
    if (path.IsEmpty()) {
        mosaic->LoadSettings();
        return;
    }
    mosaic->SetPathName(path, FALSE);
    mosaic->LoadContents();
}

void PrepareAlbum(CCorvaDoc* doc, CString& path, const CString&)
{
    auto* album = static_cast<CMosaicDoc*>(doc);
    album->LoadSettings();
    if (path.IsEmpty())
        return;
    album->SetPathName(path, FALSE);
    album->LoadContents();
}

// The parking album is made empty the first time it is asked for.
void PrepareParking(CCorvaDoc* doc, CString& path, const CString&)
{
    auto* park = static_cast<CMosaicDoc*>(doc);
    park->LoadSettings();
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        CreateAlbumFile(nullptr, path);
    park->SetPathName(path, FALSE);
    park->LoadContents();
}

// After the initial update: the path again (now the frame is there to be listed), the items
// read, the views' first fill, and the window where it was left, docked or free.
void FinishMosaic(CCorvaDoc* doc, CFrameWnd* frame, const CString& path)
{
    auto* mosaic = static_cast<CMosaicDoc*>(doc);
    mosaic->SetPathName(path, TRUE);
    if (!path.IsEmpty())
        mosaic->Rescan(0, FALSE);
    if (auto* album = dynamic_cast<CAlbumDoc*>(doc); album && !doc->IsParkingDocument())
        album->SynchronizeOnStart();
    mosaic->Notify(nullptr, kHintReloadFinished, 0);
    if (auto* mosaicFrame = dynamic_cast<CMosaicFrame*>(frame)) {
        // Where it was closed, with its bars and Always on Top; the splitters take their
        // sizes now that the window has its own.
        mosaicFrame->ApplyWindowSettings(&mosaic->GetWindowLayout());
        const DWORD position = mosaic->GetWindowLayout().layoutWin;
        if (position != 0) {
            mosaicFrame->m_positioning = 1;
            mosaicFrame->SetDockPosition(position, FALSE, TRUE);
            mosaicFrame->m_positioning = 0;
        }
    }
}

// The album manager shows no album until its list has one focused.
void PrepareAlbumManager(CCorvaDoc* doc, CString& path, const CString&)
{
    doc->LoadSettings();
    path.Empty();
}

// After the initial update: the window takes its stored place and the panes their sizes,
// then the views their first fill.
void FinishAlbumManager(CCorvaDoc* doc, CFrameWnd* frame, const CString&)
{
    auto* manager = static_cast<CMosaicDoc*>(doc);
    if (auto* mosaicFrame = dynamic_cast<CMosaicFrame*>(frame))
        mosaicFrame->ApplyWindowSettings(&manager->GetWindowLayout());
    manager->UpdateTitle(manager->GetTitleName());
    manager->Notify(nullptr, kHintReloadFinished, 0);
}

void LoadMosaicWindows()
{
    RegisterMosaicWindowKinds();
    SetInitialValuesEditor(&RunInitialValuesDialog);
}

// Runs when the main library is loaded (it links this layer whole).
const bool registered = (AddSettingsLoader(&LoadMosaicWindows), true);

} // namespace

WindowKindClasses FolderMosaicWindowKind()
{
    WindowKindClasses mosaic;
    mosaic.document = RUNTIME_CLASS(CMosaicDoc);
    mosaic.frame = RUNTIME_CLASS(CMosaicFrame);
    mosaic.view = RUNTIME_CLASS(CMosaic);
    mosaic.prepare = &PrepareMosaic;
    mosaic.finish = &FinishMosaic;
    return mosaic;
}

void RegisterMosaicWindowKinds()
{
    (void)registered;
    // The styles whose views exist: the thumbnail grid, the columns and the file list.
    SetMosaicViewClass(0, RUNTIME_CLASS(CMosaic));
    SetMosaicViewClass(1, RUNTIME_CLASS(CMosaicColumnar));
    SetMosaicViewClass(3, RUNTIME_CLASS(CMosaicList));
    SetCustomizeDialogHook(&RunCustomizeDialog);
    const WindowKindClasses mosaic = FolderMosaicWindowKind();
    SetWindowKindClasses(210, mosaic);

    WindowKindClasses album = mosaic;
    album.document = RUNTIME_CLASS(CAlbumDoc);
    album.frame = RUNTIME_CLASS(CAlbumFrame);
    album.prepare = &PrepareAlbum;
    SetWindowKindClasses(222, album);

    WindowKindClasses park = album;
    park.document = RUNTIME_CLASS(CParkDoc);
    park.frame = RUNTIME_CLASS(CParkFrame);
    park.prepare = &PrepareParking;
    SetWindowKindClasses(729, park);

    WindowKindClasses manager;
    manager.document = RUNTIME_CLASS(CAlbumManDoc);
    manager.frame = RUNTIME_CLASS(CAlbumManFrame);
    manager.view = RUNTIME_CLASS(CAlbumManView);
    manager.prepare = &PrepareAlbumManager;
    manager.finish = &FinishAlbumManager;
    SetWindowKindClasses(3, manager);
}
