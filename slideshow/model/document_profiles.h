// slideshow/model/document_profiles.h
//
// Where a document's slideshow profile lives and how the shows and the setup dialog read and
// write it there: the global default (type 0), an album's own stream "SLIDESHOW" (type 1), or
// a named profile of "sldshow.sav" (type 2). An album keeps its choice in its settings; every
// other window keeps it in the "Presentation" options: "SL_ProfileType" and "SL_ProfileName"
// for the main program's shows, "SL_ProfileTypeSS" and "SL_ProfileNameSS" for the screen
// saver's, so that choosing a folder's saver show leaves the main program's choice alone.
// The main program's shows, the screen saver's shows and the setup dialog all take the
// profile from here, so that each plays what was chosen for it.
#pragma once

#include "slideshow/model/slideshow_profile.h"

#include <functional>

class CCorvaDoc;

inline constexpr DWORD kProfileGlobalDefault = 0;
inline constexpr DWORD kProfileAlbum = 1;
inline constexpr DWORD kProfileNamed = 2;

// The profile choice of a window that is not an album.
struct ProfileChoice {
    DWORD type = kProfileGlobalDefault;
    CString name;
};
// The main program's pair comes from the loaded options (g_SL_ProfileType, g_SL_ProfileName);
// the screen saver's is read from the registry (defaults 0 and "Default").
ProfileChoice ReadFolderProfileChoice(BOOL forScreenSaver);
// Stores the choice in its pair (and, for the main program's, in the loaded options).
void WriteFolderProfileChoice(BOOL forScreenSaver, DWORD type, LPCTSTR name);

// Reads an album's own profile; FALSE when it cannot (no stream, a damaged one).
using AlbumProfileReader = std::function<BOOL(CSlideShowProfile&)>;

// profile := the profile of that source, with its type and name. An album's own profile
// comes through readAlbum (none: there is no album, and the global default is taken as type
// 0). An album's own profile or a named profile that cannot be read gives a copy of the
// global default, keeping the asked-for type and name, so that saving stores it there.
void LoadChosenProfile(
    DWORD type, LPCTSTR name, const AlbumProfileReader& readAlbum, CSlideShowProfile& profile);

// LoadChosenProfile with the document's album (its own profile as the document holds it).
void LoadProfileFromSource(
    CCorvaDoc* document, DWORD type, LPCTSTR name, CSlideShowProfile& profile);

// The document's chosen profile: an album's by its settings, any other window's by the pair
// of the main program or of the screen saver. No document: the main program's choice.
void LoadDocumentSlideshowProfile(
    CCorvaDoc* document, CSlideShowProfile& profile, BOOL forScreenSaver = FALSE);

// The profile the setup dialog starts from: the document's chosen one, except for an album
// that plays the global default without ever having kept settings of its own (a new album,
// or one written before albums kept them): it starts on its own profile, a copy of the
// default, so that confirming stores the settings in the album. Choosing "Default" in the
// dialog still stores them there.
void LoadDocumentSlideshowProfileToEdit(
    CCorvaDoc* document, CSlideShowProfile& profile, BOOL forScreenSaver = FALSE);

// Stores the profile where its type says and records the choice for the document (a window
// that is not an album: in the screen saver's pair when forScreenSaver is set); FALSE when the
// profile could not be stored.
BOOL SaveDocumentSlideshowProfile(
    CCorvaDoc* document, CSlideShowProfile& profile, BOOL forScreenSaver = FALSE);
