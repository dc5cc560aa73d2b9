// album/saved_settings_files.h
//
// Named settings that belong to no album: the saved searches in "search.sav" (Data folder,
// one root stream per search holding the criteria) and the slideshow profiles in
// "sldshow.sav" (Config folder, one child storage per profile holding the stream
// "SL_PROPERTIES"). Both files are opened for each call (read-write, exclusive) and released
// before it returns; a file that another thread or process holds makes the call do nothing.
// The records are those of the search and slideshow subsystems: any CObject whose Serialize
// reads and writes their stored form.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/object.h"

void ListSavedSearches(CStringArray& names);
BOOL LoadSavedSearch(LPCTSTR name, CObject& criteria);
BOOL SaveSavedSearch(LPCTSTR name, CObject& criteria);
void DeleteSavedSearch(LPCTSTR name);

// Leaves out "Default", "Default for this album" and "__SSGen__" (exact case).
void ListSlideshowProfiles(CStringArray& names);
BOOL LoadSlideshowProfile(LPCTSTR name, CObject& profile);
BOOL SaveSlideshowProfile(LPCTSTR name, CObject& profile);
void DeleteSlideshowProfile(LPCTSTR name);
