// slideshow/model/document_profiles.cpp
//
// Reading and writing a document's slideshow profile where its source says (see the header).
#include "slideshow/model/document_profiles.h"

#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/saved_settings_files.h"
#include "core/options.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "slideshow/model/stored_forms.h"

namespace {

constexpr LPCTSTR kPresentationSection = "Presentation";
constexpr LPCTSTR kDefaultProfileName = "Default";

// Null stands for every window that is not an album, and for no document at all; callers take it
// as the sign to use the Presentation options or to leave the album reader empty.
CAlbumDoc* AsAlbum(CCorvaDoc* document)
{
    return document && document->IsAlbum() ? dynamic_cast<CAlbumDoc*>(document) : nullptr;
}

} // namespace

ProfileChoice ReadFolderProfileChoice(BOOL forScreenSaver)
{
    ProfileChoice choice;
    if (forScreenSaver) {
        choice.type
            = ReadSettingDword(kPresentationSection, "SL_ProfileTypeSS", kProfileGlobalDefault);
        choice.name
            = ReadSettingString(kPresentationSection, "SL_ProfileNameSS", kDefaultProfileName);
    } else {
        choice.type = g_SL_ProfileType;
        choice.name = g_SL_ProfileName;
    }
    return choice;
}

void WriteFolderProfileChoice(BOOL forScreenSaver, DWORD type, LPCTSTR name)
{
    if (forScreenSaver) {
        WriteSettingDword(kPresentationSection, "SL_ProfileTypeSS", type);
        WriteSettingString(kPresentationSection, "SL_ProfileNameSS", name);
        return;
    }
    // The loaded options change together with the stored pair, because ReadFolderProfileChoice
    // takes the main program's choice from memory and would otherwise go on returning the old one.
    g_SL_ProfileType = type;
    g_SL_ProfileName = name;
    WriteSettingDword(kPresentationSection, "SL_ProfileType", g_SL_ProfileType);
    WriteSettingString(kPresentationSection, "SL_ProfileName", g_SL_ProfileName);
}

void LoadChosenProfile(
    DWORD type, LPCTSTR name, const AlbumProfileReader& readAlbum, CSlideShowProfile& profile)
{
    // Taken by type and name before the profile is overwritten: either may be the profile's own.
    const CString chosenName = name ? name : "";
    // The paths below that fail to read rely on this reset: the default's values stay in place and
    // only type and name are set afterwards.
    profile.Reset(TRUE);
    if (type == kProfileAlbum && readAlbum) {
        // An album that never stored its own settings, or whose record is damaged, starts
        // from the default.
        CSlideShowProfile own(TRUE);
        // Read into a separate object and copied only on success, so a record that breaks off
        // halfway cannot leave a mix of its values and the default's in the profile.
        if (readAlbum(own))
            profile = own;
    } else if (type == kProfileNamed && !chosenName.IsEmpty()) {
        CSlideShowProfile named(TRUE);
        if (LoadSlideshowProfile(chosenName, named))
            profile = named;
    } else if (type != kProfileAlbum) {
        // Reached by type 0, by an unknown type such as 7, and by type 2 with an empty name; all
        // of them end as type 0.
        type = kProfileGlobalDefault;
    }
    // Type 1 without a reader passed all three branches unchanged, so it is turned into type 0
    // here.
    if (type == kProfileAlbum && !readAlbum)
        type = kProfileGlobalDefault;
    // Set last, since copying own or named over the profile also replaces its type and name.
    profile.profileType = type;
    if (type == kProfileNamed)
        profile.profileName = chosenName;
    else
        profile.profileName = LoadResString(type == kProfileAlbum ? 59684 : 59683);
}

void LoadProfileFromSource(
    CCorvaDoc* document, DWORD type, LPCTSTR name, CSlideShowProfile& profile)
{
    AlbumProfileReader readAlbum;
    // The lambda holds a bare album pointer, which is enough because LoadChosenProfile calls it
    // before returning and does not keep it.
    if (CAlbumDoc* album = AsAlbum(document))
        readAlbum = [album](CSlideShowProfile& own) {
            const std::vector<BYTE>& bytes = album->GetSlideShowSettings().bytes;
            return !bytes.empty()
                && slideshow_forms::LoadFromBytes(
                    bytes.data(), bytes.size(), [&](CArchive& ar) { own.Serialize(ar); });
        };
    LoadChosenProfile(type, name, readAlbum, profile);
}

void LoadDocumentSlideshowProfile(
    CCorvaDoc* document, CSlideShowProfile& profile, BOOL forScreenSaver)
{
    if (CAlbumDoc* album = AsAlbum(document)) {
        const DocumentSettings& settings = album->GetDocumentSettings();
        LoadProfileFromSource(document, settings.slideshowSource, settings.profileName, profile);
        return;
    }
    const ProfileChoice choice = ReadFolderProfileChoice(forScreenSaver);
    LoadProfileFromSource(document, choice.type, choice.name, profile);
}

void LoadDocumentSlideshowProfileToEdit(
    CCorvaDoc* document, CSlideShowProfile& profile, BOOL forScreenSaver)
{
    CAlbumDoc* album = AsAlbum(document);
    // For an album with source 0 and no bytes, type 1 is asked for, the reader returns FALSE on
    // the empty array, and the profile comes back with the default's values under type 1. With
    // source 0 and bytes present, the condition fails and the default itself is edited.
    if (album && album->GetDocumentSettings().slideshowSource == kProfileGlobalDefault
        && album->GetSlideShowSettings().bytes.empty()) {
        // The album's own, starting from the default's values: what is set up for it is
        // stored in its file (and so goes with its backup), not in everyone's default.
        LoadProfileFromSource(document, kProfileAlbum, nullptr, profile);
        return;
    }
    LoadDocumentSlideshowProfile(document, profile, forScreenSaver);
}

BOOL SaveDocumentSlideshowProfile(
    CCorvaDoc* document, CSlideShowProfile& profile, BOOL forScreenSaver)
{
    CAlbumDoc* album = AsAlbum(document);
    BOOL stored = FALSE;
    switch (profile.profileType) {
    case kProfileAlbum:
        if (album) {
            // The document's copy is replaced before the storage is tried, so a later load from
            // this document sees the new settings even when the storage write fails.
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
    // The choice is recorded whatever stored says; FALSE tells the caller only that the profile's
    // contents were not stored.
    if (album) {
        DocumentSettings& settings = album->GetDocumentSettings();
        settings.slideshowSource = profile.profileType;
        settings.profileName = profile.profileName;
        album->SaveSettings();
    } else {
        WriteFolderProfileChoice(forScreenSaver, profile.profileType, profile.profileName);
    }
    return stored;
}
