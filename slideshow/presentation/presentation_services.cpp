// slideshow/presentation/presentation_services.cpp
//
// The presentation hooks of the grid and the image window (presentation_services.h).
#include "slideshow/presentation/presentation_services.h"

#include "slideshow/presentation/present_frame.h"

#include "album/item_records.h"
#include "album/maintenance/album_maintenance_doc.h"
#include "album/mosaic_document.h"
#include "album/stored_blob.h"
#include "core/corva_doc.h"
#include "core/start_entry.h"
#include "imagewindow/image_view.h"
#include "mosaic/mosaic_commands.h"

#include "platform/afx/archive.h"
#include "platform/afx/file.h"

#include <algorithm>
#include <exception>

namespace {

// The request's items are the hook's whatever it answers.
void ReleaseRequestItems(PresentationRequest& request)
{
    if (!request.items)
        return;
    for (INT_PTR i = 0; i < request.items->GetSize(); ++i)
        if (auto* item = static_cast<CImageItem*>(request.items->GetAt(i)))
            item->Release();
    delete request.items;
    request.items = nullptr;
}

BOOL StartGridShow(PresentationRequest& request)
{
    CSlideShowProfile profile(TRUE);
    LoadDocumentProfile(request.document, profile);
    profile.fullScreenView = 0;
    const BOOL started = request.items
        && CPresentFrame::StartShow(request.frame, request.album, *request.items, nullptr, &profile,
            request.start, request.document);
    ReleaseRequestItems(request);
    return started;
}

BOOL StartGridFullScreen(PresentationRequest& request)
{
    const BOOL started = request.items
        && CPresentFrame::StartFullScreen(request.frame, request.album, *request.items,
            request.start, request.document, request.param, &request.selected,
            std::max(1, static_cast<int>(request.page)));
    ReleaseRequestItems(request);
    return started;
}

BOOL ShowImageItem(HWND owner, CImageItem* item, CCorvaDoc* document, BOOL slideshow)
{
    if (!item)
        return FALSE;
    CPtrArray items;
    items.Add(item);
    if (!slideshow)
        return CPresentFrame::StartFullScreen(owner, FALSE, items, 0, document);
    CSlideShowProfile profile(TRUE);
    LoadDocumentProfile(document, profile);
    profile.fullScreenView = 0;
    return CPresentFrame::StartShow(owner, FALSE, items, nullptr, &profile, 0, document);
}

void LoadPresentationServices()
{
    InstallPresentationHooks(nullptr);
}

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadPresentationServices), true);

} // namespace

void LoadDocumentProfile(CCorvaDoc* document, CSlideShowProfile& profile)
{
    profile.Reset(TRUE);
    auto* album = dynamic_cast<IAlbumMaintenanceDoc*>(document);
    if (!album)
        return;
    std::vector<BYTE> bytes = album->GetSlideShowSettings().bytes;
    if (bytes.empty())
        return;
    CSlideShowProfile stored(TRUE);
    try {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CArchive ar(&file, CArchive::load);
        stored.Serialize(ar);
    } catch (...) {
        // A damaged record: the show plays with the default profile.
        return;
    }
    profile = stored;
}

void InstallPresentationHooks(BOOL (*editSlideshowSettings)(CMosaicDoc* document, HWND owner, BOOL forScreenSaver))
{
    MosaicPresentationHooks hooks = GetMosaicPresentationHooks();
    hooks.startShow = &StartGridShow;
    hooks.startFullScreen = &StartGridFullScreen;
    if (editSlideshowSettings)
        hooks.editSlideshowSettings = editSlideshowSettings;
    SetMosaicPresentationHooks(&hooks);
    ImagePresentationHooks image;
    image.showItem = &ShowImageItem;
    SetImagePresentationHooks(&image);
}
