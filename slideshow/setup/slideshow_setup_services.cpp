// slideshow/setup/slideshow_setup_services.cpp
//
// The setup dialog run for a document, and the hook that lets the grids' Slideshow Setup
// command reach it; installed when the main library starts (the mosaic cannot name this
// layer).
#include "slideshow/setup/slideshow_setup_services.h"

#include "album/mosaic_document.h"
#include "core/item_slideshow_hook.h"
#include "core/start_entry.h"
#include "mosaic/mosaic_commands.h"
#include "platform/afx/wnd.h"
#include "slideshow/model/document_profiles.h"
#include "slideshow/model/stored_forms.h"
#include "slideshow/setup/slideshow_setup_dialog.h"

namespace {

BOOL EditMosaicSlideshowSettings(CMosaicDoc* document, HWND owner, BOOL forScreenSaver)
{
    return EditDocumentSlideshowSettings(document, owner, forScreenSaver);
}

} // namespace

BOOL EditDocumentSlideshowSettings(CCorvaDoc* document, HWND owner, BOOL forScreenSaver)
{
    CSlideShowProfile profile(TRUE);
    LoadDocumentSlideshowProfileToEdit(document, profile, forScreenSaver);
    auto* mosaic = dynamic_cast<CMosaicDoc*>(document);
    const BOOL album = document && document->IsAlbum();
    // An old album's music list is moved into the profile when the dialog is confirmed.
    CStringArray* oldMusic = album && mosaic ? &mosaic->GetSettings().midiList : nullptr;
    CWnd* parent = owner ? CWnd::FromHandle(owner) : nullptr;
    CSlideShowSetupDlg dialog(&profile, oldMusic, album, document, forScreenSaver, parent);
    // Start is offered only where a show can be started.
    dialog.m_canStart = GetMosaicPresentationHooks().startShow != nullptr;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    SaveDocumentSlideshowProfile(document, profile, forScreenSaver);
    return dialog.IsStartRequested();
}

void DefaultItemSlideshowSettings(std::vector<BYTE>& settings)
{
    CSlideShowProfile profile(TRUE);
    settings = slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.SerializeItemPart(ar); });
}

BOOL RunItemSlideshowSetup(
    std::vector<BYTE>& settings, BOOL album, CCorvaDoc* document, CWnd* parent)
{
    // An item without settings of its own, or with a damaged form, starts from the show's
    // defaults.
    CSlideShowProfile profile(TRUE);
    if (!settings.empty()
        && !slideshow_forms::LoadFromBytes(
            settings.data(), settings.size(), [&](CArchive& ar) { profile.SerializeItemPart(ar); }))
        profile.Reset(TRUE);
    CSlideShowSetupDlg dialog(&profile, album, document, parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    settings = slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.SerializeItemPart(ar); });
    return TRUE;
}

void InstallSlideshowSetupHook()
{
    MosaicPresentationHooks hooks = GetMosaicPresentationHooks();
    hooks.editSlideshowSettings = &EditMosaicSlideshowSettings;
    SetMosaicPresentationHooks(&hooks);
    const ItemSlideShowSetup setup { &RunItemSlideshowSetup, &DefaultItemSlideshowSettings };
    SetItemSlideShowSetup(&setup);
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&InstallSlideshowSetupHook), true);

} // namespace
