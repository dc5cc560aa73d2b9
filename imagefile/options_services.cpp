// imagefile/options_services.cpp
//
// What the options dialog of the core reaches in this layer and below it: the image cache,
// the load resolutions of PhotoCD, WMF and WPG pictures, the MRW white-balance presets,
// the open-image dialog, the movie control and the fields documents offer to templates.
// Installed when the library loads.
#include "imagefile/options_services.h"

#include "album/field_mask_set.h"
#include "album/mosaic_document.h"
#include "core/dialogs/options_dialog.h"
#include "core/dialogs/text_template_dialog.h"
#include "core/options.h"
#include "core/start_entry.h"
#include "imagefile/crw_settings_page.h"
#include "imagefile/file_information.h"
#include "imagefile/formats/mrw_reader.h"
#include "imagefile/image_cache.h"
#include "imagefile/image_file_dialogs.h"
#include "platform/media/media.h"

namespace {

DWORD GetResolution(int which)
{
    switch (which) {
    case 0:
        return GetPcdResolution();
    case 1:
        return GetWmfResolution();
    default:
        return GetWpgResolution();
    }
}

void SetResolution(int which, DWORD value)
{
    switch (which) {
    case 0:
        SetPcdResolution(value);
        break;
    case 1:
        SetWmfResolution(value);
        break;
    default:
        SetWpgResolution(value);
        break;
    }
}

void ListPhotoCdSizes(CStringArray* texts)
{
    int count = 0;
    const PcdSize* sizes = GetPcdSizeTable(&count);
    for (int i = 0; i < count; ++i)
        texts->Add(sizes[i].text);
}

double MrwPresetGain(int channel, int preset)
{
    return GetMrwPresetWbGain(channel, preset);
}

// The control is made and at once let go: it proves that movies can be played here.
BOOL CheckMoviePlayer(HWND page)
{
    RECT rect { 0, 0, 16, 16 };
    HWND control = CreateMediaPlayerControl(CLSID_MediaPlayer, 0, rect, page, 0xFFF0);
    if (!control)
        return FALSE;
    ::DestroyWindow(control);
    ::MessageBox(page, "Movies are played by the GStreamer media framework.", "Movie player",
        MB_OK | MB_ICONINFORMATION);
    return TRUE;
}

void ListDocumentFields(CCorvaDoc* document, int use, CStringArray* names)
{
    auto* mosaic = dynamic_cast<CMosaicDoc*>(document);
    if (!mosaic)
        return;
    FieldMaskSet* masks = nullptr;
    mosaic->GetFieldMasks(&masks);
    if (!masks)
        return;
    CDWordArray ids;
    masks->GetFieldList(use, ids, mosaic);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CString name;
        GetFieldName(static_cast<int>(ids[i]), mosaic, name);
        if (!name.IsEmpty())
            names->Add(name);
    }
}

void* CreateCrwPage(PROPSHEETPAGE* record)
{
    auto* page = new CCrwSettingsPage(nullptr, TRUE);
    *record = page->m_psp;
    return page;
}

// The global defaults take the page's settings when they differ.
BOOL CommitCrwPage(void* opaque)
{
    const auto* page = static_cast<CCrwSettingsPage*>(opaque);
    if (g_CanonLoadParam && CompareCanonSettings(*g_CanonLoadParam, page->GetSettings()))
        return FALSE;
    if (!g_CanonLoadParam)
        g_CanonLoadParam = std::make_unique<CrwDevelopSettings>();
    *g_CanonLoadParam = page->GetSettings();
    return TRUE;
}

void DestroyCrwPage(void* page)
{
    delete static_cast<CCrwSettingsPage*>(page);
}

void FlushImageCache()
{
    ClearImageCache();
}

} // namespace

void LoadImageFileOptionsServices()
{
    OptionsDialogHooks hooks;
    hooks.flushImageCache = &FlushImageCache;
    hooks.isImageCacheEnabled = &IsImageCacheEnabled;
    hooks.enableImageCache = &EnableImageCache;
    hooks.getResolution = &GetResolution;
    hooks.setResolution = &SetResolution;
    hooks.listPhotoCdSizes = &ListPhotoCdSizes;
    hooks.mrwPresetGain = &MrwPresetGain;
    hooks.openImageDialog = &ShowOpenImageDialog;
    hooks.checkMoviePlayer = &CheckMoviePlayer;
    hooks.createCrwPage = &CreateCrwPage;
    hooks.commitCrwPage = &CommitCrwPage;
    hooks.destroyCrwPage = &DestroyCrwPage;
    InstallOptionsDialogHooks(&hooks);
    SetTemplateFieldLister(&ListDocumentFields);
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool optionsServicesRegistered = (AddSettingsLoader(&LoadImageFileOptionsServices), true);

} // namespace
