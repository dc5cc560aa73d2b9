// album/maintenance/album_restore.cpp
//
// Restore and merge; see album_restore.h. A run reads and checks the whole source first,
// asks for the field mapping, and only then changes the album: categories, settings,
// slideshow, custom field names, then item by item.
#include "album/maintenance/album_restore.h"

#include "album/album_storage.h"
#include "album/album_storage_sharing.h"
#include "album/field_mask_set.h"
#include "album/import_filter.h"
#include "album/internal/archive_helpers.h"
#include "album/internal/maintenance_helpers.h"
#include "album/maintenance/album_backup.h"
#include "core/file_functions.h"
#include "core/frame/master_frame.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/ole/com_ptr.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

constexpr DWORD kFieldCategories = 11;

DWORD PtrToId(void* p)
{
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(p));
}

void* IdToPtr(DWORD id)
{
    return reinterpret_cast<void*>(static_cast<UINT_PTR>(id));
}

DWORD HighestCategoryId(const CMapStringToPtr& map)
{
    DWORD highest = 0;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString name;
        void* id = nullptr;
        map.GetNextAssoc(pos, name, id);
        highest = std::max(highest, PtrToId(id));
    }
    return highest;
}

CString FieldText(const CImageItem* item, DWORD fieldId)
{
    CString text;
    item->GetFieldText(static_cast<int>(fieldId), text, 0, nullptr);
    return text;
}

// Blanks for "_" and folded case: how automatic mapping compares names.
CString MappingKey(const CString& name)
{
    CString key = name;
    key.Replace('_', ' ');
    key.MakeLower();
    return key;
}

struct BlobBytes {
    BYTE* data = nullptr;
    DWORD size = 0;
    ~BlobBytes() { delete[] data; }
};

} // namespace

void BuildAlbumFieldList(const CStringArray& customNames, std::vector<CFieldListEntry>& out)
{
    for (DWORD id = 10; id <= 20; ++id) {
        if (id == kFieldCategories || id == 13)
            continue;
        CString name;
        GetFieldName(static_cast<int>(id), nullptr, name);
        out.push_back({ name, id });
    }
    for (INT_PTR i = 0; i < customNames.GetSize(); ++i)
        out.push_back({ customNames[i], static_cast<DWORD>(48 + i) });
}

void BuildAutoMapping(const std::vector<CFieldListEntry>& sources,
    const std::vector<CFieldListEntry>& targets, std::vector<CFieldMapping>& mapping)
{
    mapping.clear();
    for (const CFieldListEntry& target : targets) {
        CFieldMapping record { target.name, target.id, CString(), CFieldMapping::kNoSourceField };
        for (const CFieldListEntry& source : sources) {
            if (source.name.CompareNoCase(target.name) == 0
                || MappingKey(source.name) == MappingKey(target.name)) {
                record.sourceName = source.name;
                record.sourceId = source.id;
                break;
            }
        }
        mapping.push_back(record);
    }
}

// --- The source, read whole before the album changes ------------------------------------------

struct CAlbumRestore::Source : CAlbumFileSource {
    std::map<DWORD, DWORD> categoryIds; // source id -> album id
    BOOL mapCategories = FALSE;
};

CAlbumFileSource::~CAlbumFileSource()
{
    if (!storage)
        return;
    if (m_borrowed) {
        ReleaseSharedStorage(storage, nullptr);
        return;
    }
    CString ignored;
    storage->Release(ignored);
}

BOOL CAlbumFileSource::Open(LPCTSTR path)
{
    if (!path || !*path)
        return FALSE;
    // An album file is opened once in the program, exclusively, by the master window, which
    // lends it to every window that shows it: an album open in a window can be read only
    // through that one storage, so the source is borrowed from there too.
    if (GetMasterWindow()) {
        storage = OpenSharedStorage(path, TRUE, TRUE, nullptr, TRUE);
        m_borrowed = storage != nullptr;
        return m_borrowed;
    }
    auto* file = new CAlbumStorage;
    if (!file->Open(path, TRUE, TRUE, TRUE)) {
        CString ignored;
        file->AddRef(); // CAlbumStorage's own count: it ends through its Release
        file->Release(ignored);
        return FALSE;
    }
    storage = file;
    return TRUE;
}

BOOL CAlbumFileSource::Read(
    LPCTSTR path, const IItemCreator* creator, BOOL categories, BOOL settingsAndLayout)
{
    if (!Open(path))
        return FALSE;
    if (categories)
        storage->LoadCategories(categoryMap, categoryNames);
    storage->LoadFieldNames(customNames);
    haveProfile = storage->LoadSlideshowSettings(profile);
    // Read always: the source's slideshow choice goes with its slideshow settings.
    storage->LoadSettings(settings);
    if (settingsAndLayout) {
        CWindowLayout layout;
        if (storage->LoadWindowLayout(layout))
            layoutBytes = album_archive::StoreToBytes([&](CArchive& ar) { layout.Serialize(ar); });
    }

    // An album that has records but no readable list is damaged; one with neither is empty.
    CDWordArray ids;
    if (!storage->LoadItemIds(ids)) {
        CDWordArray present;
        storage->ListItemIds(present);
        if (present.GetSize() > 0)
            return FALSE;
    }
    // An item's place is its place in the list, as when the album itself is opened: the
    // record's own copy of it can be older than the list. An empty slot of the list (0) names
    // no record, and an id listed twice is read once, as the album itself reads them.
    std::set<DWORD> seen;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        const DWORD id = ids[i];
        if (id == 0 || !seen.insert(id).second)
            continue;
        auto item = ComPtr<CImageItem>::Adopt(storage->LoadItem(id, creator));
        if (!item || item->m_dirty)
            return FALSE;
        item->m_orderPosition = static_cast<DWORD>(i);
        items.emplace_back(id, std::move(item));
    }
    return TRUE;
}

CAlbumRestore::CAlbumRestore(IAlbumMaintenanceDoc& doc, HWND owner, IMaintenanceProgress* progress,
    IFieldsMapper* mapper, IDataConflictResolver* resolver)
    : m_doc(doc)
    , m_owner(owner)
    , m_progress(progress)
    , m_mapper(mapper)
    , m_resolver(resolver)
{
}

// Shows where the run is; TRUE (and the run marked stopped) when the user cancelled.
BOOL CAlbumRestore::StoppedAt(CImageItem* item)
{
    if (!m_progress)
        return FALSE;
    CString resolved;
    m_doc.ResolveItemPath(item->m_path, resolved);
    m_progress->SetText(resolved);
    if (m_progress->IsCancelled())
        m_stopped = TRUE;
    return m_stopped;
}

void CAlbumRestore::Show(const CString& text, UINT icon)
{
    m_message = text;
    if (m_progress)
        m_progress->Finish();
    AppMessageBox(m_owner, text, MB_OK | icon);
}

void CAlbumRestore::MergeCategories(Source& source)
{
    source.mapCategories = TRUE;
    CMapStringToPtr& map = m_doc.GetCategoryMap();
    CStringArray& names = m_doc.GetCategoryNames();
    DWORD highest = HighestCategoryId(map);
    BOOL added = FALSE;
    auto take = [&](const CString& name, DWORD sourceId) {
        if (source.categoryIds.count(sourceId))
            return;
        void* id = nullptr;
        if (map.Lookup(name, id)) {
            source.categoryIds[sourceId] = PtrToId(id);
            return;
        }
        map[name] = IdToPtr(++highest);
        names.Add(name);
        source.categoryIds[sourceId] = highest;
        added = TRUE;
    };
    // In the source's display order first, then any the order does not list.
    for (const CString& name : source.categoryNames) {
        void* id = nullptr;
        if (source.categoryMap.Lookup(name, id))
            take(name, PtrToId(id));
    }
    for (POSITION pos = source.categoryMap.GetStartPosition(); pos;) {
        CString name;
        void* id = nullptr;
        source.categoryMap.GetNextAssoc(pos, name, id);
        take(name, PtrToId(id));
    }
    if (!added)
        return;
    if (CAlbumStorage* storage = m_doc.GetAlbumStorage())
        storage->SaveCategories(map, names);
    m_doc.Notify(nullptr, kHintCategoriesChanged, 0);
    m_doc.PostBroadcast(kBroadcastCategoriesChanged, m_doc.GetPathName());
}

CString CAlbumRestore::TargetFolder(const CString& chosen) const
{
    if (!chosen.IsEmpty())
        return chosen;
    const CString& defaultFolder
        = const_cast<IAlbumMaintenanceDoc&>(m_doc).GetDocumentSettings().defaultFolder;
    return defaultFolder.IsEmpty() ? GetFileFolder(m_doc.GetPathName()) : defaultFolder;
}

BOOL CAlbumRestore::RestoreFile(
    CString& path, const CString& folder, LPCTSTR dupName, const BYTE* data, DWORD size)
{
    CString target = CombinePath(folder, GetFileName(path));
    if (!WriteUniqueFile(target, folder, dupName, data, size, m_owner)) {
        Show(FormatResString(57346, target), MB_ICONERROR);
        m_writeFailed = TRUE;
        return FALSE;
    }
    path = target;
    return TRUE;
}

// The texture and the music of the backup's slideshow settings, written back as files.
BOOL CAlbumRestore::RestoreMedia(const CRestoreOptions& options, Source& source)
{
    ISlideShowMedia* media = m_doc.GetSlideShowMedia();
    if (!media || !source.haveProfile)
        return TRUE;
    CString texture;
    if (options.GetImages() && media->GetTexture(source.profile, texture)) {
        BlobBytes bytes;
        if (source.storage->ReadBlobByName(GetFileName(texture), &bytes.data, &bytes.size, kTexture)
            && RestoreFile(texture, TargetFolder(options.GetImageFolder()),
                options.GetImageDupName(), bytes.data, bytes.size))
            media->SetTexture(source.profile, texture);
    }
    CStringArray music;
    if (!options.GetSounds() || !media->GetMusicList(source.profile, music))
        return TRUE;
    CMapStringToPtr playlistMap;
    source.storage->LoadPlaylistMap(playlistMap);
    const CString folder = TargetFolder(options.GetSoundFolder());
    for (INT_PTR i = 0; i < music.GetSize(); ++i) {
        BlobBytes bytes;
        if (!source.storage->ReadBlobById(
                static_cast<DWORD>(i), &bytes.data, &bytes.size, kSlideShowAudio))
            continue;
        if (!RestoreFile(music[i], folder, options.GetSoundDupName(), bytes.data, bytes.size))
            continue;
        CStringArray listed;
        if (!media->IsPlaylist(music[i]) || !media->ReadPlaylist(music[i], listed))
            continue;
        CStringArray written;
        for (const CString& file : listed) {
            void* tick = nullptr;
            BlobBytes item;
            if (file.IsEmpty() || !playlistMap.Lookup(file, tick)
                || !source.storage->ReadPlaylistItem(PtrToId(tick), &item.data, &item.size))
                continue;
            CString path = file;
            if (RestoreFile(path, folder, options.GetSoundDupName(), item.data, item.size))
                written.Add(path);
        }
        if (!m_writeFailed)
            media->WritePlaylist(music[i], written);
    }
    media->SetMusicList(source.profile, music);
    return TRUE;
}

void CAlbumRestore::MapCategoryIds(CImageItem* item, const Source& source, CDWordArray& out) const
{
    // Without the source's categories its ids name nothing here: they are dropped.
    for (DWORD id : item->m_fields.categoryIds) {
        auto it = source.categoryIds.find(id);
        if (it != source.categoryIds.end())
            out.Add(it->second);
    }
}

BOOL CAlbumRestore::TransferFromAlbumFile(const CRestoreOptions& options, BOOL restoreSettings)
{
    m_message.Empty();
    m_mode = kConflictAsk;
    m_stopped = m_writeFailed = FALSE;
    Source source;
    CDocItemCreator creator(m_doc);
    if (!source.Read(options.GetSourceFile(), &creator, options.GetCategories(), restoreSettings)) {
        Show(FormatResString(59755, options.GetSourceFile()), MB_ICONERROR);
        return FALSE;
    }

    // The album's custom fields after the merge of names, and the mapping onto them.
    DocumentSettings& settings = m_doc.GetDocumentSettings();
    CStringArray customNames;
    customNames.Copy(settings.customFieldNames);
    for (const CString& name : source.customNames) {
        bool known = false;
        for (const CString& own : customNames)
            known = known || own == name;
        if (!known)
            customNames.Add(name);
    }
    std::vector<CFieldListEntry> sources, targets;
    BuildAlbumFieldList(source.customNames, sources);
    BuildAlbumFieldList(customNames, targets);
    std::vector<CFieldMapping> mapping;
    BuildAutoMapping(sources, targets, mapping);
    if (m_mapper && !m_mapper->MapFields(sources, targets, mapping)) {
        Show(LoadResString(59591), MB_ICONINFORMATION);
        return FALSE;
    }

    if (options.GetCategories())
        MergeCategories(source);
    CAlbumStorage* storage = m_doc.GetAlbumStorage();
    if (restoreSettings) {
        settings.Copy(source.settings);
        if (!source.layoutBytes.empty())
            album_archive::LoadFromBytes(source.layoutBytes.data(), source.layoutBytes.size(),
                [&](CArchive& ar) { m_doc.GetWindowLayout().Serialize(ar); });
        settings.settingsChanged = 1;
    }
    if (source.haveProfile) {
        RestoreMedia(options, source);
        m_doc.GetSlideShowSettings() = source.profile;
        if (storage)
            storage->SaveSlideshowSettings(m_doc.GetSlideShowSettings());
        // A source whose show played its own settings hands them over as the album's own:
        // taken in without that choice they would lie in the file unplayed and unedited.
        if (source.settings.slideshowSource == kAlbumOwnSlideshow
            && settings.slideshowSource != kAlbumOwnSlideshow) {
            settings.slideshowSource = kAlbumOwnSlideshow;
            settings.profileName = source.settings.profileName;
            settings.settingsChanged = 1;
            if (storage)
                storage->SaveSettings(settings);
        }
    }
    settings.customFieldNames.Copy(customNames);
    if (storage)
        storage->SaveFieldNames(settings.customFieldNames);

    if (m_owner)
        EnableWindow(m_owner, FALSE);
    if (m_progress)
        m_progress->SetText(LoadResString(59766));
    const DWORD next = NextOrderPosition();
    for (auto& [sourceId, item] : source.items) {
        if (m_writeFailed || m_stopped)
            break;
        if (StoppedAt(item.Get()))
            break;
        if (!TransferItem(item.Get(), sourceId, source, options, mapping, next, TRUE))
            break;
    }
    if (!m_doc.SaveItemOrder() && !m_writeFailed) {
        Show(FormatResString(57346, m_doc.GetPathName()), MB_ICONERROR);
        m_writeFailed = TRUE;
    }
    if (m_owner)
        EnableWindow(m_owner, TRUE);
    m_doc.PostBroadcast(kBroadcastAlbumChanged, m_doc.GetPathName());
    m_doc.PostBroadcast(kBroadcastCustomFieldsChanged, m_doc.GetPathName());
    if (!m_stopped && !m_writeFailed)
        m_doc.Notify(nullptr, kHintAlbumSettingsChanged, 0);
    // A file that could not be written was reported where it happened (and stays the run's
    // message); such a run does not then claim the user stopped it.
    if (!m_writeFailed)
        Show(LoadResString(m_stopped ? 59591 : 59717), MB_ICONINFORMATION);
    return !m_stopped && !m_writeFailed;
}

DWORD CAlbumRestore::NextOrderPosition()
{
    DWORD next = 0; // the first order position after the album's own items
    CArray<CImageItem*, CImageItem*> own;
    m_doc.GetAllItems(own);
    for (INT_PTR i = 0; i < own.GetSize(); ++i) {
        const auto item = ComPtr<CImageItem>::Adopt(own[i]);
        next = std::max(next, item->m_orderPosition + 1);
    }
    return next;
}

// Appends the names the album lacks, each with the next id; TRUE when any was added (the
// categories are then written and announced).
BOOL CAlbumRestore::AddCategoryNames(const CStringArray& names)
{
    CMapStringToPtr& map = m_doc.GetCategoryMap();
    DWORD highest = HighestCategoryId(map);
    BOOL added = FALSE;
    for (const CString& name : names) {
        void* id = nullptr;
        if (name.IsEmpty() || map.Lookup(name, id))
            continue;
        map[name] = IdToPtr(++highest);
        m_doc.GetCategoryNames().Add(name);
        added = TRUE;
    }
    if (added) {
        if (CAlbumStorage* storage = m_doc.GetAlbumStorage())
            storage->SaveCategories(map, m_doc.GetCategoryNames());
        m_doc.Notify(nullptr, kHintCategoriesChanged, 0);
    }
    return added;
}

// The item's carried category names as the album's ids (names it lacks are added first when
// asked); the carried names are dropped.
void CAlbumRestore::ResolveCarriedCategories(CImageItem* item, BOOL addCategories, CDWordArray& out)
{
    if (addCategories)
        AddCategoryNames(item->m_fields.carriedCategoryNames);
    for (const CString& name : item->m_fields.carriedCategoryNames) {
        void* id = nullptr;
        if (m_doc.GetCategoryMap().Lookup(name, id))
            out.Add(PtrToId(id));
    }
    item->m_fields.carriedCategoryNames.RemoveAll();
}

BOOL CAlbumRestore::TransferItem(CImageItem* item, DWORD sourceId, Source& source,
    const CRestoreOptions& options, const std::vector<CFieldMapping>& mapping,
    DWORD highestPosition, BOOL addCategories)
{
    auto existing = ComPtr<CImageItem>::Adopt(m_doc.FindItem(item->m_path));
    if (existing)
        return UpdateExisting(existing.Get(), item, source, options, mapping, addCategories);

    if (options.GetData()) {
        std::map<DWORD, CString> snapshot;
        for (const CFieldMapping& record : mapping) {
            if (record.sourceId != CFieldMapping::kNoSourceField)
                snapshot[record.sourceId] = FieldText(item, record.sourceId);
        }
        CStringArray customValues; // the album's order of custom fields
        for (const CFieldMapping& record : mapping) {
            const CString value = record.sourceId == CFieldMapping::kNoSourceField
                ? CString()
                : snapshot[record.sourceId];
            if (record.targetId >= 48)
                customValues.SetAtGrow(record.targetId - 48, value);
            else
                item->SetFieldText(static_cast<int>(record.targetId), value);
        }
        item->m_fields.customValues.Copy(customValues);
    } else {
        // The values stay, moved to the album's places of their fields.
        item->m_fields.carriedCustomFieldNames.Copy(source.customNames);
        item->MapCustomFields(m_doc.GetDocumentSettings().customFieldNames);
    }
    CDWordArray categoryIds;
    if (source.mapCategories)
        MapCategoryIds(item, source, categoryIds);
    ResolveCarriedCategories(item, addCategories, categoryIds);
    item->m_fields.categoryIds.Copy(categoryIds);
    item->m_fields.carriedCustomFieldNames.RemoveAll();

    BlobBytes image;
    if (options.GetImages()
        && source.storage->ReadBlobById(sourceId, &image.data, &image.size, kImages)) {
        CString path = item->m_path;
        if (RestoreFile(path, TargetFolder(options.GetImageFolder()), options.GetImageDupName(),
                image.data, image.size)) {
            item->m_path = path;
            item->m_volumeSerial = 0;
            item->m_volumeLabel.Empty();
        }
    }
    BlobBytes sound;
    if (options.GetSounds() && !item->m_fields.sound.IsEmpty()
        && source.storage->ReadBlobById(sourceId, &sound.data, &sound.size, kAudio)) {
        CString path = item->m_fields.sound;
        if (RestoreFile(path, TargetFolder(options.GetSoundFolder()), options.GetSoundDupName(),
                sound.data, sound.size))
            item->m_fields.sound = path;
    }

    item->m_id = 0;
    item->m_orderPosition += highestPosition;
    WIN32_FIND_DATA data {};
    if (item->m_fileSize == 0 && FindFileData(item->m_path, &data)) {
        item->m_fileTime = data.ftLastWriteTime;
        item->m_fileSize = data.nFileSizeLow;
    }
    if (!m_doc.StoreItem(item)) {
        Show(FormatResString(57346, m_doc.GetPathName()), MB_ICONERROR);
        m_writeFailed = TRUE;
        return FALSE;
    }
    m_doc.Notify(nullptr, kHintItemAdded, reinterpret_cast<DWORD_PTR>(item));
    BlobBytes thumb;
    CAlbumStorage* storage = m_doc.GetAlbumStorage();
    if (options.GetThumbnails() && storage
        && source.storage->ReadThumbnailData(sourceId, &thumb.data, &thumb.size)) {
        item->m_encodedThumb.assign(thumb.data, thumb.data + thumb.size);
        item->m_encodedSize = thumb.size + 4;
        storage->SaveThumbnail(item, TRUE);
        item->m_encodedThumb.clear();
    }
    item->SetThumbnailBitmap(nullptr); // loaded from the album when it is shown
    return TRUE;
}

BOOL CAlbumRestore::UpdateExisting(CImageItem* existing, CImageItem* item, Source& source,
    const CRestoreOptions& options, const std::vector<CFieldMapping>& mapping, BOOL addCategories)
{
    if (!options.GetData())
        return TRUE;
    if (item->m_ownSlideShow) {
        existing->m_ownSlideShow = item->m_ownSlideShow;
        existing->m_slideShow = item->m_slideShow;
    }
    if (!item->m_adjust.IsEmpty())
        existing->m_adjust = item->m_adjust;

    for (const CFieldMapping& record : mapping) {
        // A field the source does not feed, or feeds with nothing, keeps the album's value;
        // categories are only ever added (below).
        if (record.sourceId == CFieldMapping::kNoSourceField || record.targetId == kFieldCategories)
            continue;
        const CString current = FieldText(existing, record.targetId);
        const CString incoming = FieldText(item, record.sourceId);
        if (incoming.IsEmpty() || current == incoming)
            continue;
        CString value = incoming;
        if (!current.IsEmpty()) {
            int mode = m_mode;
            if (mode == kConflictAsk) {
                if (!m_resolver) {
                    mode = kConflictKeepCurrent;
                } else {
                    CString chosen = current;
                    const int answer = m_resolver->ResolveConflict(existing->m_path,
                        record.targetName, record.sourceName, current, incoming, mode, chosen);
                    if (answer == IDCANCEL) {
                        m_stopped = TRUE;
                        break;
                    }
                    m_mode = mode;
                    if (answer == kConflictLeave)
                        continue;
                    value = !chosen.IsEmpty() ? chosen
                                              : (mode == kConflictTakeNew ? incoming : current);
                    mode = kConflictTakeNew; // the chosen text is taken
                }
            }
            if (mode == kConflictKeepCurrent)
                continue;
        }
        existing->SetFieldText(static_cast<int>(record.targetId), value);
    }
    if (!m_stopped) {
        CDWordArray mapped;
        if (source.mapCategories)
            MapCategoryIds(item, source, mapped);
        ResolveCarriedCategories(item, addCategories, mapped);
        for (DWORD id : mapped) {
            bool has = false;
            for (DWORD own : existing->m_fields.categoryIds)
                has = has || own == id;
            if (!has)
                existing->m_fields.categoryIds.Add(id);
        }
        existing->m_fields.carriedCustomFieldNames.RemoveAll();
        BlobBytes sound;
        if (options.GetSounds() && !item->m_fields.sound.IsEmpty()
            && source.storage->ReadBlobById(item->m_id, &sound.data, &sound.size, kAudio)) {
            CString path = item->m_fields.sound;
            if (RestoreFile(path, TargetFolder(options.GetSoundFolder()), options.GetSoundDupName(),
                    sound.data, sound.size))
                existing->m_fields.sound = path;
        }
    }
    m_doc.WriteItem(existing);
    m_doc.PostBroadcast(kBroadcastItemChanged, existing->m_path);
    return !m_stopped;
}

// --- Import ------------------------------------------------------------------------------------

namespace {

constexpr const char* kImportUnreadable
    = "The file cannot be imported: it is damaged or is not a file of the chosen kind.\n"
      "Nothing was changed in the album.";
constexpr const char* kImportCutShort
    = "The import stopped at a record that cannot be read (the file is damaged or a line is "
      "too long).\nThe records before it were imported.";

} // namespace

void GetImportFilterList(CStringArray& classIds)
{
    static constexpr const char* kSection = "Plugins\\ImportFilters";
    static constexpr const char* kBuiltIn[] = {
        "{7B499381-C19E-11D4-B14E-00C095EC553B}", // text import
        "{1EB1F679-7041-4370-BD86-150C15D39D26}", // XML import
    };
    ListFilterClassIds(kSection, kBuiltIn, 2, classIds);
}

void BuildImportTargetList(const CStringArray& customNames, std::vector<CFieldListEntry>& out)
{
    for (DWORD id : { 0u, 10u, 11u, 12u, 14u, 15u, 16u, 18u, 19u, 20u }) {
        CString name;
        GetFieldName(static_cast<int>(id), nullptr, name);
        out.push_back({ name, id });
    }
    for (INT_PTR i = 0; i < customNames.GetSize(); ++i)
        out.push_back({ customNames[i], static_cast<DWORD>(48 + i) });
}

BOOL CAlbumRestore::Import(IImportDataSource& filter)
{
    m_message.Empty();
    m_mode = kConflictAsk;
    m_stopped = m_writeFailed = FALSE;
    if (!filter.Start()) {
        // The filter refused its file as a whole (not of its kind, damaged, or declaring
        // entities it will not expand): the album is left as it was.
        Show(kImportUnreadable, MB_ICONEXCLAMATION);
        return FALSE;
    }
    std::vector<CFieldListEntry> sources, targets;
    LONG count = 0;
    if (filter.GetFieldCount(count)) {
        for (int i = 0; i < count; ++i) {
            CString name;
            if (filter.GetFieldName(i, name))
                sources.push_back({ name, static_cast<DWORD>(i) });
        }
    }
    BuildImportTargetList(m_doc.GetDocumentSettings().customFieldNames, targets);
    std::vector<CFieldMapping> mapping;
    BuildAutoMapping(sources, targets, mapping);
    if (m_mapper && !m_mapper->MapFields(sources, targets, mapping)) {
        filter.Stop();
        return FALSE;
    }
    if (m_owner)
        EnableWindow(m_owner, FALSE);
    if (m_progress)
        m_progress->SetText(LoadResString(59781));
    const DWORD next = NextOrderPosition();

    // The filter's own category list, when it has one, brings every category at once;
    // otherwise each record's names are added as they come.
    CString categoryText;
    const BOOL listed = filter.GetCategories(categoryText);
    if (listed) {
        const auto scratch = ComPtr<CImageItem>::Adopt(m_doc.CreateItem());
        scratch->SetFieldText(kFieldCategories, categoryText);
        AddCategoryNames(scratch->m_fields.carriedCategoryNames);
    }

    // The values go straight to their target fields, so the transfer maps each target
    // onto itself.
    std::vector<CFieldMapping> onto = mapping;
    for (CFieldMapping& record : onto) {
        if (record.sourceId != CFieldMapping::kNoSourceField)
            record.sourceId = record.targetId;
    }
    CRestoreOptions options;
    options.SetData(1);
    Source none;
    while (!m_stopped && !m_writeFailed && filter.GetNextRecord()) {
        auto item = ComPtr<CImageItem>::Adopt(m_doc.CreateItem());
        for (const CFieldMapping& record : mapping) {
            CString value;
            if (record.sourceId != CFieldMapping::kNoSourceField
                && filter.GetFieldValue(static_cast<int>(record.sourceId), value))
                item->SetFieldText(static_cast<int>(record.targetId), value);
        }
        FILETIME now {};
        GetSystemTimeAsFileTime(&now);
        item->SetDateAdded(now);
        if (StoppedAt(item.Get()))
            break;
        if (item->m_path.IsEmpty())
            continue;
        if (!TransferItem(item.Get(), 0, none, options, onto, next, !listed))
            break;
    }
    // The end of the records and a record the filter could not read look alike to the loop;
    // the second is a failure, told as such, and what came before it stays imported.
    const BOOL readFailed = !m_stopped && !m_writeFailed && filter.ReadFailed();
    if (!m_doc.SaveItemOrder() && !m_writeFailed) {
        Show(FormatResString(57346, m_doc.GetPathName()), MB_ICONERROR);
        m_writeFailed = TRUE;
    }
    if (!m_stopped && !m_writeFailed)
        m_doc.Notify(nullptr, kHintAlbumSettingsChanged, 0);
    if (m_owner)
        EnableWindow(m_owner, TRUE);
    m_doc.PostBroadcast(kBroadcastAlbumChanged, m_doc.GetPathName());
    if (readFailed)
        Show(kImportCutShort, MB_ICONEXCLAMATION);
    else if (!m_writeFailed)
        Show(LoadResString(m_stopped ? 59591 : 59717), MB_ICONINFORMATION);
    filter.Stop();
    return !m_stopped && !m_writeFailed && !readFailed;
}

BOOL CAlbumRestore::ImportFromFilter(LPCTSTR classId)
{
    m_message.Empty();
    std::unique_ptr<CImportFilterSource> source;
    const int opened = OpenImportFilter(classId, m_owner, source);
    if (opened == kImportFilterInvalidId)
        Show(LoadResString(59776), MB_ICONERROR);
    if (opened != kImportFilterOpened)
        return FALSE;
    return Import(*source);
}

BOOL CAlbumRestore::Restore(const CRestoreOptions& options, BOOL restoreSettings)
{
    options.SaveRestoreSettings();
    return TransferFromAlbumFile(options, restoreSettings);
}

BOOL CAlbumRestore::Merge(const CRestoreOptions& options)
{
    options.SaveMergeSettings();
    if (!m_doc.GetAlbumStorage())
        return FALSE;
    return TransferFromAlbumFile(options, FALSE);
}
