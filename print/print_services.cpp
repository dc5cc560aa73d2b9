// print/print_services.cpp
//
// Registers the contact sheet step with the scenario functions when libCorvan.so starts, and
// gives the mosaic views their print jobs, the jobs their dialogs, the frames their "Print
// setup" and the thumbnail frames their "Tile With..." dialog: the core and the views cannot
// name this layer, so the loader is added to the core's settings loaders when the library is
// loaded.
#include "print/print_services.h"

#include "album/mosaic_document.h"
#include "album/mosaic_frame.h"
#include "core/frame/frame_hooks.h"
#include "core/start_entry.h"
#include "imageedit/image_print.h"
#include "mosaic/mosaic_print.h"
#include "platform/ole/com_ptr.h"
#include "print/contact_sheet_function.h"
#include "print/print_dialogs.h"
#include "print/print_sources.h"
#include "print/tile_with_dialog.h"

namespace {

// Starts a job through start(IPrintJob**), runs it and lets it go; the start's result is the
// command's. The job is read only after the start filled it in.
template <class Start> HRESULT RunJob(Start start)
{
    ComPtr<IPrintJob> job;
    const HRESULT hr = start(job.GetAddressOf());
    if (hr >= 0 && job)
        job->Run();
    return hr;
}

HRESULT PrintMosaicItems(MosaicPrintJob kind, HWND owner, const PrintEntryArray* entries,
    CMosaicDoc* document, FieldMaskSet* masks, BYTE album, LPCTSTR title)
{
    if (!entries)
        return E_INVALIDARG;
    CPrintItemArray items;
    items.reserve(entries->size());
    for (const PrintEntry& entry : *entries)
        if (entry.item)
            items.push_back(
                PrintItemEntry { entry.item, entry.selected, entry.path, entry.albumImagePath });
    IFieldDocument* fields = document;
    return RunJob([&](IPrintJob** job) {
        return kind == MosaicPrintJob::Photos
            ? StartPrintPhotosJob(owner, &items, fields, masks, album, title, job)
            : StartPrintThumbnailsJob(owner, &items, fields, masks, album, title, job);
    });
}

HRESULT PrintMosaicImages(HWND owner, const PrintImageRequestArray* entries, CMosaicDoc* document,
    FieldMaskSet* masks, BYTE album)
{
    if (!entries)
        return E_INVALIDARG;
    CPrintImageArray images;
    images.reserve(entries->size());
    for (const PrintImageRequest& entry : *entries)
        if (entry.item)
            images.push_back(PrintImageEntry {
                entry.item, static_cast<int>(entry.page), entry.albumImagePath, nullptr });
    IFieldDocument* fields = document;
    return RunJob([&](IPrintJob** job) {
        return StartPrintImagesJob(owner, &images, fields, masks, album, nullptr, job);
    });
}

// The image window's picture, one a page; no document of fields goes with it.
HRESULT PrintWindowImage(HWND owner, const ImagePrintRequest& request)
{
    if (!request.item)
        return E_INVALIDARG;
    CPrintImageArray images { PrintImageEntry {
        request.item, request.page, CString(), request.edited } };
    return RunJob([&](IPrintJob** job) {
        return StartPrintImagesJob(owner, &images, nullptr, nullptr, 0, nullptr, job);
    });
}

} // namespace

void LoadPrintSettings()
{
    RegisterContactSheetFunction();
    const MosaicPrintHooks hooks { &PrintMosaicItems, &PrintMosaicImages };
    SetMosaicPrintHooks(&hooks);
    InstallPrintDialogs();
    SetImagePrintHook(&PrintWindowImage);
    FrameCommandHooks frameHooks;
    frameHooks.printSetup = [](HWND owner) { return ShowPrintSetupDialog(owner, nullptr); };
    InstallFrameCommandHooks(&frameHooks);
    SetTileWithChooser(&ChooseTileWithWindow);
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadPrintSettings), true);

} // namespace
