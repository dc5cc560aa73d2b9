// slideshow/presentation/presentation_services.cpp
//
// The presentation hooks of the grid and the image window (presentation_services.h).
#include "slideshow/presentation/presentation_services.h"

#include "slideshow/presentation/present_frame.h"

#include "slideshow/model/document_profiles.h"

#include "album/item_records.h"
#include "album/mosaic_document.h"
#include "core/corva_doc.h"
#include "core/start_entry.h"
#include "imagewindow/image_view.h"
#include "mosaic/mosaic_commands.h"

#include <algorithm>

namespace {

// The request's items are the hook's whatever it answers.
void ReleaseRequestItems(PresentationRequest& request)
{
    if (!request.items)
        return;
    // Each entry carries one reference: Adopt takes it over without adding another, and Reset then
    // gives it up.
    for (INT_PTR i = 0; i < request.items->GetSize(); ++i)
        ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(request.items->GetAt(i))).Reset();
    delete request.items;
    // Cleared so that a second call returns at once instead of freeing the array twice.
    request.items = nullptr;
}

BOOL StartGridShow(PresentationRequest& request)
{
    CSlideShowProfile profile(TRUE);
    LoadDocumentSlideshowProfile(request.document, profile);
    // Set after the load, so that a value from the document's profile cannot override it.
    profile.fullScreenView = 0;
    // Without items the && stops before StartShow and the answer is FALSE; the items are released
    // only once the call has returned.
    const BOOL started = request.items
        && CPresentFrame::StartShow(request.frame, request.album, *request.items, nullptr, &profile,
            request.start, request.document);
    ReleaseRequestItems(request);
    return started;
}

BOOL StartGridFullScreen(PresentationRequest& request)
{
    // The page is raised to at least 1: 0 becomes 1, while 3 stays 3.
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
    // The array holds a bare pointer and takes no reference, so nothing is released here, unlike
    // the grid's items; the start index 0 is its single entry.
    CPtrArray items;
    items.Add(item);
    if (!slideshow)
        return CPresentFrame::StartFullScreen(owner, FALSE, items, 0, document);
    CSlideShowProfile profile(TRUE);
    LoadDocumentSlideshowProfile(document, profile);
    profile.fullScreenView = 0;
    return CPresentFrame::StartShow(owner, FALSE, items, nullptr, &profile, 0, document);
}

void LoadPresentationServices()
{
    // Null leaves the settings editor hook as it stands.
    InstallPresentationHooks(nullptr);
}

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadPresentationServices), true);

} // namespace

void InstallPresentationHooks(
    BOOL (*editSlideshowSettings)(CMosaicDoc* document, HWND owner, BOOL forScreenSaver))
{
    // Starts from the hooks already set, so that those not assigned below, including an editor
    // installed earlier, survive a repeated call.
    MosaicPresentationHooks hooks = GetMosaicPresentationHooks();
    hooks.startShow = &StartGridShow;
    hooks.startFullScreen = &StartGridFullScreen;
    if (editSlideshowSettings)
        hooks.editSlideshowSettings = editSlideshowSettings;
    SetMosaicPresentationHooks(&hooks);
    // Built afresh rather than read back, as showItem is the one hook set here.
    ImagePresentationHooks image;
    image.showItem = &ShowImageItem;
    SetImagePresentationHooks(&image);
}
