// slideshow/setup/document_profiles.h
//
// Where a document's slideshow profile lives and how the setup dialog reads and writes it
// there: the global default (type 0), an album's own stream "SLIDESHOW" (type 1), or a named
// profile of "sldshow.sav" (type 2). An album keeps its choice in its settings; every other
// window keeps it in the "Presentation" options SL_ProfileType and SL_ProfileName.
#pragma once

#include "slideshow/model/slideshow_profile.h"

class CCorvaDoc;

inline constexpr DWORD kProfileGlobalDefault = 0;
inline constexpr DWORD kProfileAlbum = 1;
inline constexpr DWORD kProfileNamed = 2;

// profile := the profile of that source, with its type and name. An album's own profile
// without an album, or a named profile that cannot be read, gives a copy of the global
// default (keeping the asked-for type and name, so that saving stores it there).
void LoadProfileFromSource(
    CCorvaDoc* document, DWORD type, LPCTSTR name, CSlideShowProfile& profile);

// The document's chosen profile.
void LoadDocumentSlideshowProfile(CCorvaDoc* document, CSlideShowProfile& profile);

// Stores the profile where its type says and records the choice for the document; FALSE when
// the profile could not be stored.
BOOL SaveDocumentSlideshowProfile(CCorvaDoc* document, CSlideShowProfile& profile);
