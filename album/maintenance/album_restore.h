// album/maintenance/album_restore.h
//
// Bringing item records from another album file into this album: restore (from a backup
// file, also recreating the image and sound files, music and texture it holds) and merge
// (from another album). Both pair the source's fields with the album's through a field
// mapping and resolve items the album already has (same path) field by field.
//
// What a run keeps safe:
//   - the source is read whole and checked before the album changes: a source that cannot
//     be opened or whose item list or records are damaged leaves the album untouched;
//   - for an item the album already has, a source value that is empty, or a field the
//     mapping gives no source, leaves the album's value as it is;
//   - merge keeps the album's slideshow settings; restore takes the backup's.
//
// Import reads records from an import filter's data source through IImportDataSource; the
// filter components behind it are created and adapted in album/import_filter.h.
#pragma once

#include "album/album_storage.h"
#include "album/maintenance/album_maintenance_doc.h"
#include "album/maintenance/maintenance_options.h"
#include "platform/win32/user/user.h"

#include <vector>

// A field offered for mapping: its name and field id (built-in ids, 48 + index for custom).
struct CFieldListEntry {
    CString name;
    DWORD id;
};

// One target field and the source field that feeds it (sourceId kNoSourceField: none).
struct CFieldMapping {
    static constexpr DWORD kNoSourceField = static_cast<DWORD>(-1);
    CString targetName;
    DWORD targetId;
    CString sourceName;
    DWORD sourceId;
};

// The fields of restore and merge: built-in fields 10 to 20 except 11 and 13, then the
// custom fields of the given list.
void BuildAlbumFieldList(const CStringArray& customNames, std::vector<CFieldListEntry>& out);
// One record per target, fed by the first source of the same name (ignoring case, "_" read
// as a blank).
void BuildAutoMapping(const std::vector<CFieldListEntry>& sources,
    const std::vector<CFieldListEntry>& targets, std::vector<CFieldMapping>& mapping);

// The fields mapping dialog's part: may change the mapping; FALSE when the user cancelled.
class IFieldsMapper {
public:
    virtual BOOL MapFields(const std::vector<CFieldListEntry>& sources,
        const std::vector<CFieldListEntry>& targets, std::vector<CFieldMapping>& mapping)
        = 0;

protected:
    ~IFieldsMapper() = default;
};

// The data conflict dialog's part. Returns IDOK ("Set": value holds the text to keep, mode
// the mode for later conflicts), kConflictLeave (keep the current value; mode taken) or
// IDCANCEL (stop the run).
constexpr int kConflictLeave = 2234;
enum ConflictMode { kConflictAsk = 0, kConflictTakeNew = 1, kConflictKeepCurrent = 2 };
class IDataConflictResolver {
public:
    virtual int ResolveConflict(LPCTSTR itemPath, LPCTSTR targetField, LPCTSTR sourceField,
        LPCTSTR currentValue, LPCTSTR newValue, int& mode, CString& value)
        = 0;

protected:
    ~IDataConflictResolver() = default;
};

// Another album file (a backup or an album to merge), read whole and checked: its item list
// and every record it names must read, else nothing of it is taken. The file is opened
// read-only and stays open (for thumbnails and file contents) while the object lives; where
// the program's master window runs, it is borrowed from there (a window may have it open).
class CAlbumFileSource {
public:
    CAlbumFileSource() = default;
    CAlbumFileSource(const CAlbumFileSource&) = delete;
    CAlbumFileSource& operator=(const CAlbumFileSource&) = delete;
    ~CAlbumFileSource();

    // FALSE when the file cannot be opened or its item list or a record is damaged.
    BOOL Read(LPCTSTR path, const IItemCreator* creator, BOOL categories, BOOL settingsAndLayout);

    CAlbumStorage* storage = nullptr;
    CMapStringToPtr categoryMap;
    CStringArray categoryNames;
    CStringArray customNames;
    CStoredBlob profile;
    BOOL haveProfile = FALSE;
    DocumentSettings settings;
    std::vector<BYTE> layoutBytes; // the stored window layout, when read
    std::vector<std::pair<DWORD, ComPtr<CImageItem>>> items; // source id, record

private:
    BOOL Open(LPCTSTR path);

    BOOL m_borrowed = FALSE; // storage is the master window's, given back when done
};

// An import filter's data source as the import reads it. Texts are UTF-8.
class IImportDataSource {
public:
    virtual BOOL Start() = 0;
    virtual void Stop() = 0;
    // The filter's category names, each followed by ";"; FALSE when it has no list.
    virtual BOOL GetCategories(CString& text) = 0;
    virtual BOOL GetFieldCount(LONG& count) = 0;
    // FALSE when the name of that field cannot be read (the field is not offered).
    virtual BOOL GetFieldName(int index, CString& name) = 0;
    // Moves to the next record; FALSE after the last.
    virtual BOOL GetNextRecord() = 0;
    // A value of the current record; FALSE when the filter has none for that field.
    virtual BOOL GetFieldValue(int index, CString& value) = 0;
    // TRUE once GetNextRecord answered FALSE because a record could not be read (a damaged
    // file) rather than because the records had ended.
    virtual BOOL ReadFailed() { return FALSE; }

protected:
    ~IImportDataSource() = default;
};

// The class ids of the import filters listed under "Plugins\ImportFilters"; an empty list
// first gets the text filter, a list of one the XML filter too (their subkeys are made).
void GetImportFilterList(CStringArray& classIds);

// The fields an import fills: 0 ("Name", the item path), 10 to 20 except 13 and 17, then the
// album's custom fields.
void BuildImportTargetList(const CStringArray& customNames, std::vector<CFieldListEntry>& out);

class CAlbumRestore {
public:
    // mapper null: the automatic mapping; resolver null: conflicts keep the album's value.
    CAlbumRestore(IAlbumMaintenanceDoc& doc, HWND owner, IMaintenanceProgress* progress = nullptr,
        IFieldsMapper* mapper = nullptr, IDataConflictResolver* resolver = nullptr);

    // Restore from a backup file (restoreSettings: the backup's settings and window layout
    // too). The options are remembered in the settings.
    BOOL Restore(const CRestoreOptions& options, BOOL restoreSettings);
    // Merge another album file: its records, categories and thumbnails as the options say,
    // and its slideshow settings in place of the album's.
    BOOL Merge(const CRestoreOptions& options);
    // The run both share. The album takes the source's slideshow settings in both.
    BOOL TransferFromAlbumFile(const CRestoreOptions& options, BOOL restoreSettings);

    // Records of an import filter: mapped onto the album's fields, new paths added, known
    // ones updated as a merge updates them. Records without a path are skipped.
    BOOL Import(IImportDataSource& source);
    // Import through the filter component of the class id (from the import filter list): the
    // filter opens its own data source, owned by the owner window. A text that is no class id
    // is reported; a filter that cannot be created or declines to open ends it silently.
    BOOL ImportFromFilter(LPCTSTR classId);

    const CString& GetMessage() const { return m_message; }

private:
    struct Source;
    void Show(const CString& text, UINT icon);
    BOOL StoppedAt(CImageItem* item);
    void MergeCategories(Source& source);
    BOOL RestoreFile(
        CString& path, const CString& folder, LPCTSTR dupName, const BYTE* data, DWORD size);
    CString TargetFolder(const CString& chosen) const;
    BOOL RestoreMedia(const CRestoreOptions& options, Source& source);
    BOOL TransferItem(CImageItem* item, DWORD sourceId, Source& source,
        const CRestoreOptions& options, const std::vector<CFieldMapping>& mapping,
        DWORD highestPosition, BOOL addCategories);
    BOOL UpdateExisting(CImageItem* existing, CImageItem* item, Source& source,
        const CRestoreOptions& options, const std::vector<CFieldMapping>& mapping,
        BOOL addCategories);
    DWORD NextOrderPosition();
    void MapCategoryIds(CImageItem* item, const Source& source, CDWordArray& out) const;
    BOOL AddCategoryNames(const CStringArray& names);
    void ResolveCarriedCategories(CImageItem* item, BOOL addCategories, CDWordArray& out);

    IAlbumMaintenanceDoc& m_doc;
    HWND m_owner;
    IMaintenanceProgress* m_progress;
    IFieldsMapper* m_mapper;
    IDataConflictResolver* m_resolver;
    CString m_message;
    int m_mode = kConflictAsk;
    BOOL m_stopped = FALSE; // cancelled by the user
    BOOL m_writeFailed = FALSE; // a file could not be written
};
