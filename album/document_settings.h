// album/document_settings.h
//
// What a mosaic or album document keeps besides its items: DocumentSettings (stream
// "Settings" of an album) and SyncSettings (the synchronised folders, inside
// DocumentSettings), with ItemInitialValues, the values given to items that an album adds.
// The window layout with its pane records (stream "WINDOW") belongs to every document and
// lives in core/frame/window_layout.h.
//
// Every stream form begins with its own version word (written 0x10009) except SyncSettings;
// members a stream of an older version does not carry keep the values they had.
#pragma once

#include "album/field_mask_set.h"
#include "album/stored_blob.h"
#include "core/frame/window_layout.h"
#include "platform/afx/collections.h"

#include <memory>
#include <vector>

class CArchive;
class CBaseItem;

// Values given to the items an album adds (synchronisation, folder scans).
class ItemInitialValues {
public:
    ItemInitialValues();
    ItemInitialValues(const ItemInitialValues&) = delete;
    ItemInitialValues& operator=(const ItemInitialValues&) = delete;

    void Copy(const ItemInitialValues& other); // all but the two DWORDs
    // A new item gets the keywords (when there are some), the category ids and the given
    // custom field values (in the order of the document's custom fields).
    void ApplyToItem(CBaseItem* item, const CStringArray* customValues) const;
    // keywords; DWORD n, n x {name, value}; DWORD n, n chosen category names
    void Serialize(CArchive& ar);

    CMapStringToString fieldValues; // custom field name -> value
    CDWordArray categoryIds;
    CMapStringToPtr categoryMap; // every category name of the album -> id
    CStringArray categoryNames; // every category name, display order
    CString keywords;
    CStringArray chosenCategories;
    DWORD scan = 0; // set by the new-album wizard when a first scan is asked for
    DWORD reserved = 0;
    DWORD flag = 1;
};

struct SyncFolder {
    CString path;
    DWORD selected = 1;
    DWORD working = 0; // not stored
};

class SyncSettings {
public:
    SyncSettings() = default;
    SyncSettings(const SyncSettings&) = delete;
    SyncSettings& operator=(const SyncSettings&) = delete;

    void ClearFolders() { folders.clear(); }
    void Copy(const SyncSettings& other);
    // seven DWORDs; DWORD n, n x {path, selected}; ItemInitialValues; filter
    void Serialize(CArchive& ar);

    std::vector<std::unique_ptr<SyncFolder>> folders;
    DWORD monitoring = 0;
    DWORD markBrokenLinks = 0;
    DWORD onAlbumStart = 0;
    DWORD periodic = 0;
    DWORD period = 1;
    DWORD includeSubfolders = 0;
    DWORD bookmarkNew = 0;
    CString filter = "*.*";
    ItemInitialValues initialValues;
};

// The slideshow source of an album that plays the settings kept in its own file.
inline constexpr DWORD kAlbumOwnSlideshow = 1;

class DocumentSettings {
public:
    explicit DocumentSettings(int maskMode = 0);
    DocumentSettings(const DocumentSettings&) = delete;
    DocumentSettings& operator=(const DocumentSettings&) = delete;

    void Copy(const DocumentSettings& other);
    void Serialize(CArchive& ar, BOOL album);

    DWORD settingsChanged = 0; // not stored
    DWORD cancel = 0; // not stored
    CString albumName;
    DWORD sizeCX = 80;
    DWORD sizeCY = 80;
    // The root against which the item paths were recorded: the system root on this platform.
    CString itemRoot = "/";
    DWORD categoriesFromFolders = 0;
    DWORD pictureItem = 2;
    DWORD optionWord = 0;
    DWORD saveThumbs = 1;
    DWORD compression = 0;
    CStringArray customFieldNames; // stream "Fields"
    CStringArray midiList; // stream "MIDI"
    // The slideshow choice kept here; the profile itself is stream "SLIDESHOW".
    DWORD slideshowSource = 0; // 0 global default, 1 the album's own, 2 a named profile
    CString profileName = "Default";
    CStoredBlob searchCriteria; // stream "SEARCH"
    CString defaultFolder;
    CString soundFolder;
    CDWordArray foundItems; // stream "FOUND"
    FieldMaskSet fieldMasks;
    DWORD viewSizeCX = 80;
    DWORD viewSizeCY = 80;
    DWORD compressionCopy = 0;
    DWORD lastSortKey = 0;
    DWORD lastDescending = 0;
    DWORD foundFilterA = 0;
    DWORD foundFilterB = 0;
    CString currentOrderName;
    CString currentResultsName;
    DWORD extraValue = 0;
    std::unique_ptr<SyncSettings> sync;
};

// Thumbnail size of the old size codes (0..6; anything else 64).
DWORD OldThumbnailSize(WORD code);
