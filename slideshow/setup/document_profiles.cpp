// slideshow/setup/document_profiles.cpp
//
// Reading and writing a document's slideshow profile where its source says (see the header).
#include "slideshow/setup/document_profiles.h"

#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/saved_settings_files.h"
#include "core/options.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "slideshow/model/stored_forms.h"

namespace {

// Moves a slideshow profile between memory and the place its type names. AsAlbum decides for the
// functions below whether the album's own data can be used; it gives null for no document or one
// that is no album. LoadDocumentSlideshowProfile takes type and name from the album's settings or
// the global options and passes them to LoadProfileFromSource. Saving writes the profile first and
// then records type and name in the same place, where the next load finds them.
CAlbumDoc* AsAlbum(CCorvaDoc* document)
{
    return document && document->IsAlbum() ? dynamic_cast<CAlbumDoc*>(document) : nullptr;
}

} // namespace

void LoadProfileFromSource(
    CCorvaDoc* document, DWORD type, LPCTSTR name, CSlideShowProfile& profile)
{
    profile.Reset(TRUE);
    CAlbumDoc* album = AsAlbum(document);
    if (type == kProfileAlbum && album) {
        const std::vector<BYTE>& bytes = album->GetSlideShowSettings().bytes;
        // An album that never stored its own settings starts from the default.
        if (!bytes.empty())
            slideshow_forms::LoadFromBytes(
                bytes.data(), bytes.size(), [&](CArchive& ar) { profile.Serialize(ar); });
    } else if (type == kProfileNamed && name && *name) {
        // Read into a separate object, so that a failed read leaves the caller's profile as Reset
        // made it.
        CSlideShowProfile named(TRUE);
        if (LoadSlideshowProfile(name, named))
            profile = named;
    } else if (type != kProfileAlbum) {
        type = kProfileGlobalDefault;
    }
    // The album type without an album turns into the global default, so a later save goes to
    // SaveAsDefault.
    if (type == kProfileAlbum && !album)
        type = kProfileGlobalDefault;
    // Set after loading, since the assignment above replaces the whole object. A named profile
    // that could not be read keeps its type and name.
    profile.profileType = type;
    if (type == kProfileNamed)
        profile.profileName = name;
    else
        profile.profileName = LoadResString(type == kProfileAlbum ? 59684 : 59683);
}

void LoadDocumentSlideshowProfile(CCorvaDoc* document, CSlideShowProfile& profile)
{
    if (CAlbumDoc* album = AsAlbum(document)) {
        const DocumentSettings& settings = album->GetDocumentSettings();
        LoadProfileFromSource(document, settings.slideshowSource, settings.profileName, profile);
        return;
    }
    LoadProfileFromSource(document, g_SL_ProfileType, g_SL_ProfileName, profile);
}

BOOL SaveDocumentSlideshowProfile(CCorvaDoc* document, CSlideShowProfile& profile)
{
    CAlbumDoc* album = AsAlbum(document);
    BOOL stored = FALSE;
    switch (profile.profileType) {
    case kProfileAlbum:
        if (album) {
            // The open album's bytes change even without a storage; the result reports on the
            // storage alone.
            album->GetSlideShowSettings().bytes
                = slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.Serialize(ar); });
            CAlbumStorage* storage = album->GetAlbumStorage();
            stored = storage && storage->SaveSlideshowSettings(profile);
        }
        break;
    case kProfileNamed:
        stored = SaveSlideshowProfile(profile.profileName, profile);
        break;
    default:
        stored = profile.SaveAsDefault();
        break;
    }
    if (album) {
        DocumentSettings& settings = album->GetDocumentSettings();
        settings.slideshowSource = profile.profileType;
        settings.profileName = profile.profileName;
        album->SaveSettings();
    } else {
        g_SL_ProfileType = profile.profileType;
        g_SL_ProfileName = profile.profileName;
        WriteSettingDword("Presentation", "SL_ProfileType", g_SL_ProfileType);
        WriteSettingString("Presentation", "SL_ProfileName", g_SL_ProfileName);
    }
    return stored;
}
