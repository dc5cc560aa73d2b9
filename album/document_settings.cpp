// album/document_settings.cpp
#include "album/document_settings.h"

#include "album/internal/archive_helpers.h"
#include "album/item_records.h"
#include "core/string_resources.h"

#include <ctime>

using namespace album_archive;

namespace {

// Clearing first makes this a replacement, not a merge. It also means that to and from must be
// different maps, which the self-copy test in ItemInitialValues::Copy ensures.
void CopyMap(CMapStringToString& to, const CMapStringToString& from)
{
    to.RemoveAll();
    for (POSITION pos = from.GetStartPosition(); pos;) {
        CString key, value;
        from.GetNextAssoc(pos, key, value);
        to[key] = value;
    }
}

void CopyMap(CMapStringToPtr& to, const CMapStringToPtr& from)
{
    to.RemoveAll();
    for (POSITION pos = from.GetStartPosition(); pos;) {
        CString key;
        void* value = nullptr;
        from.GetNextAssoc(pos, key, value);
        to[key] = value;
    }
}

// The retired date record the settings still carry: version, mode 0, two times (seconds
// since 1970), and from its version 0x10002 two more DWORDs (0 and 1).
void StoreRetiredDateRecord(CArchive& ar)
{
    const DWORD now = static_cast<DWORD>(time(nullptr));
    ar << kRecordVersion << DWORD(0) << now << now << DWORD(0) << DWORD(1);
}

// Has to consume exactly what was stored, since the next member follows without a marker: four
// DWORDs, 16 bytes, from the old form and six, 24 bytes, from version 0x10002 on.
void SkipRetiredDateRecord(CArchive& ar)
{
    const DWORD version = ReadDword(ar);
    ReadDword(ar);
    ReadDword(ar);
    ReadDword(ar);
    if (version >= 0x10002) {
        ReadDword(ar);
        ReadDword(ar);
    }
}

} // namespace

// Code 3 gives 100, for example, and 7 is already past the table and gives 64.
// DocumentSettings::Serialize needs this for records below version 0x10005, which carry no sizes
// in pixels.
DWORD OldThumbnailSize(WORD code)
{
    static const DWORD kSizes[] = { 64, 80, 96, 100, 112, 128, 200 };
    return code < 7 ? kSizes[code] : 64;
}

// --- ItemInitialValues -----------------------------------------------------------------------

ItemInitialValues::ItemInitialValues()
{
    fieldValues.InitHashTable(10);
    categoryMap.InitHashTable(10);
}

void ItemInitialValues::Copy(const ItemInitialValues& o)
{
    if (&o == this)
        return;
    CopyMap(fieldValues, o.fieldValues);
    categoryIds.Copy(o.categoryIds);
    CopyMap(categoryMap, o.categoryMap);
    categoryNames.Copy(o.categoryNames);
    keywords = o.keywords;
    chosenCategories.Copy(o.chosenCategories);
    flag = o.flag;
}

// Three different rules: keywords replace the item's own unless they are empty, category ids are
// added to those it has, and the custom values replace the whole array. fieldValues is not read
// here, so the caller has to put the values into field order itself; null leaves the item's values
// alone.
void ItemInitialValues::ApplyToItem(CBaseItem* item, const CStringArray* customValues) const
{
    if (!item)
        return;
    if (!keywords.IsEmpty())
        item->m_fields.keywords = keywords;
    for (INT_PTR i = 0; i < categoryIds.GetSize(); ++i)
        item->m_fields.categoryIds.Add(categoryIds[i]);
    if (customValues)
        item->m_fields.customValues.Copy(*customValues);
}

// Category ids, the category map and names, scan and flag are not stored. The record has no
// version word, so reading must follow the same order and types as writing.
void ItemInitialValues::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << keywords << static_cast<DWORD>(fieldValues.GetCount());
        for (POSITION pos = fieldValues.GetStartPosition(); pos;) {
            CString key, value;
            fieldValues.GetNextAssoc(pos, key, value);
            ar << key << value;
        }
        ar << static_cast<DWORD>(chosenCategories.GetSize());
        for (const CString& name : chosenCategories)
            ar << name;
        return;
    }
    ar >> keywords;
    const DWORD n = ReadDword(ar);
    for (DWORD i = 0; i < n; ++i) {
        CString key, value;
        ar >> key >> value;
        fieldValues[key] = value;
    }
    chosenCategories.RemoveAll();
    const DWORD m = ReadDword(ar);
    for (DWORD i = 0; i < m; ++i) {
        CString name;
        ar >> name;
        chosenCategories.Add(name);
    }
}

// --- SyncSettings ----------------------------------------------------------------------------

void SyncSettings::Copy(const SyncSettings& o)
{
    // Without this test a self-copy would clear the folder list and then find nothing to copy.
    if (&o == this)
        return;
    monitoring = o.monitoring;
    markBrokenLinks = o.markBrokenLinks;
    onAlbumStart = o.onAlbumStart;
    periodic = o.periodic;
    period = o.period;
    includeSubfolders = o.includeSubfolders;
    bookmarkNew = o.bookmarkNew;
    ClearFolders(); // a copy replaces the folder list, as loading does
    // Each folder is duplicated, so the two objects own separate entries; the copy includes the
    // working mark that Serialize leaves out.
    for (const auto& folder : o.folders)
        folders.push_back(std::make_unique<SyncFolder>(*folder));
    initialValues.Copy(o.initialValues);
    filter = o.filter;
}

// There is no version word here; DocumentSettings::Serialize writes a WORD before it that tells
// whether it follows. The initial values sit between the folder list and the filter in both
// directions.
void SyncSettings::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << monitoring << markBrokenLinks << onAlbumStart << periodic << period
           << includeSubfolders << bookmarkNew << static_cast<DWORD>(folders.size());
        for (const auto& folder : folders)
            ar << folder->path << folder->selected;
        initialValues.Serialize(ar);
        ar << filter;
        return;
    }
    ClearFolders();
    ar >> monitoring >> markBrokenLinks >> onAlbumStart >> periodic >> period >> includeSubfolders
        >> bookmarkNew;
    const DWORD n = ReadDword(ar);
    for (DWORD i = 0; i < n; ++i) {
        auto folder = std::make_unique<SyncFolder>();
        ar >> folder->path >> folder->selected;
        folders.push_back(std::move(folder));
    }
    initialValues.Serialize(ar);
    ar >> filter;
}

// --- DocumentSettings ------------------------------------------------------------------------

DocumentSettings::DocumentSettings(int maskMode)
    : fieldMasks(maskMode)
{
}

// Not a full copy: sync, compression, extraValue, the view sizes and the lists with streams of
// their own (custom field names, MIDI list, search criteria, found items) keep the target's
// values.
void DocumentSettings::Copy(const DocumentSettings& o)
{
    if (&o == this)
        return;
    albumName = o.albumName;
    sizeCX = o.sizeCX;
    sizeCY = o.sizeCY;
    itemRoot = o.itemRoot;
    categoriesFromFolders = o.categoriesFromFolders;
    pictureItem = o.pictureItem;
    optionWord = o.optionWord;
    saveThumbs = o.saveThumbs;
    defaultFolder = o.defaultFolder;
    slideshowSource = o.slideshowSource;
    profileName = o.profileName;
    compressionCopy = o.compressionCopy;
    fieldMasks.Copy(o.fieldMasks);
    lastSortKey = o.lastSortKey;
    lastDescending = o.lastDescending;
    foundFilterA = o.foundFilterA;
    foundFilterB = o.foundFilterB;
    soundFolder = o.soundFolder;
    currentOrderName = o.currentOrderName;
    currentResultsName = o.currentResultsName;
}

void DocumentSettings::Serialize(CArchive& ar, BOOL album)
{
    if (ar.IsStoring()) {
        // The WORD takes the place of the old size code; the true sizes follow further down as
        // sizeCX and sizeCY. The constant zeros fill places that reading skips, so they must stay
        // to keep the later members aligned.
        ar << kRecordVersion << albumName << WORD(1) << itemRoot << categoriesFromFolders
           << pictureItem << optionWord << saveThumbs << defaultFolder << DWORD(0)
           << slideshowSource << profileName;
        StoreRetiredDateRecord(ar);
        ar << compressionCopy;
        fieldMasks.Serialize(ar);
        ar << sizeCX << sizeCY << lastSortKey << lastDescending << DWORD(0) << foundFilterA
           << foundFilterB << DWORD(0) << soundFolder << currentOrderName << currentResultsName
           << extraValue;
        ar << static_cast<WORD>(sync ? 1 : 0);
        if (sync)
            sync->Serialize(ar);
        return;
    }
    const DWORD version = ReadDword(ar);
    ar >> albumName;
    const WORD sizeCode = ReadWord(ar);
    ar >> itemRoot >> categoriesFromFolders >> pictureItem >> optionWord >> saveThumbs
        >> defaultFolder;
    ReadDword(ar);
    if (version >= 0x10004) {
        // Source and name are read whatever the document is, because the stream has to move past
        // them; they are kept for albums.
        const DWORD source = ReadDword(ar);
        CString name;
        ar >> name;
        if (album) {
            slideshowSource = source;
            profileName = name;
        }
    } else {
        // Older records hold 36 bytes and a string here, which are passed over. An album then
        // plays its own slideshow, source 1.
        BYTE ignored[36];
        ReadExact(ar, ignored, sizeof(ignored));
        CString dropped;
        ar >> dropped;
        if (album) {
            slideshowSource = 1;
            profileName = LoadResString(59684);
        }
    }
    SkipRetiredDateRecord(ar);
    ar >> compression;
    // Storing writes compressionCopy, so both members start out equal after a load.
    compressionCopy = compression;
    fieldMasks.Serialize(ar);
    if (version >= 0x10005) {
        ar >> sizeCX >> sizeCY >> lastSortKey >> lastDescending;
        ReadDword(ar);
        ar >> foundFilterA >> foundFilterB;
        ReadDword(ar);
        ar >> soundFolder;
    } else {
        ReadDword(ar);
        ReadDword(ar);
        // A size code of 2, for instance, gives 96 x 96.
        sizeCX = sizeCY = OldThumbnailSize(sizeCode);
    }
    viewSizeCX = sizeCX;
    viewSizeCY = sizeCY;
    if (version >= 0x10008)
        ar >> currentOrderName >> currentResultsName >> extraValue;
    // The version test must come first: an older stream has no such word, and reading it would run
    // past the record.
    if (version >= 0x10009 && ReadWord(ar) != 0) {
        if (!sync)
            sync = std::make_unique<SyncSettings>();
        sync->Serialize(ar);
    }
}
