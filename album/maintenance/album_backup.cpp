// album/maintenance/album_backup.cpp
//
// The backup file and the CD package; see album_backup.h. Both runs write a new album file
// beside their target through a CAlbumStorage of their own and rename it into place once
// every record of it was written; the album's own storage is only read.
#include "album/maintenance/album_backup.h"

#include "album/album_storage.h"
#include "album/internal/archive_helpers.h"
#include "album/internal/maintenance_helpers.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "platform/ole/com_ptr.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

constexpr DWORD kDefaultThumbSize = 80;

// A file buffer that frees itself.
struct FileBytes {
    BYTE* data = nullptr;
    DWORD size = 0;
    ~FileBytes() { delete[] data; }
    BOOL Read(LPCTSTR path) { return ReadFileToMemory(path, &data, &size); }
};

BOOL IsPlainName(const CString& name)
{
    return !name.IsEmpty() && name != "." && name != ".." && name.Find('/') < 0;
}

// A path a listed file names: relative entries of a playlist lie beside the playlist.
CString ListedFilePath(LPCTSTR listed, LPCTSTR playlist)
{
    return IsAbsolutePath(listed) ? CString(listed) : CombinePath(GetFileFolder(playlist), listed);
}

} // namespace

// --- Shared helpers --------------------------------------------------------------------------

CImageItem* CloneItemRecord(IAlbumMaintenanceDoc& doc, CImageItem* item)
{
    if (!item)
        return nullptr;
    std::vector<BYTE> bytes;
    {
        std::lock_guard<std::recursive_mutex> guard(item->m_lock);
        bytes = album_archive::StoreToBytes([&](CArchive& ar) { item->Serialize(ar); });
    }
    auto copy = ComPtr<CImageItem>::Adopt(doc.CreateItem());
    if (!copy)
        return nullptr;
    if (!album_archive::LoadFromBytes(
            bytes.data(), bytes.size(), [&](CArchive& ar) { copy->Serialize(ar); }))
        return nullptr;
    return copy.Detach();
}

void PlaceIdAtPosition(CDWordArray& ids, DWORD position, DWORD id)
{
    const INT_PTR at = static_cast<INT_PTR>(position);
    if (at >= ids.GetSize())
        ids.SetSize(at + 1);
    if (ids[at] == 0)
        ids[at] = id;
    else
        ids.InsertAt(at, id);
}

void DropFreePlaces(CDWordArray& ids)
{
    for (INT_PTR i = ids.GetSize(); i-- > 0;) {
        if (ids[i] == 0)
            ids.RemoveAt(i);
    }
}

CString PathBeside(LPCTSTR target, LPCTSTR tag)
{
    CString name;
    name.Format(
        ".%s.~%s%ld", LPCTSTR(GetFileName(target)), tag, static_cast<long>(GetCurrentProcessId()));
    return CombinePath(GetFileFolder(target), name);
}

BOOL PutFileInPlace(LPCTSTR temporary, LPCTSTR target)
{
    if (IsExistingFile(target))
        return ReplaceFile(target, temporary, nullptr, 0, nullptr, nullptr);
    if (!MoveFileEx(temporary, target, MOVEFILE_REPLACE_EXISTING))
        return FALSE;
    glimmora::os::FlushFolder(target);
    return TRUE;
}

BOOL ReadFileToMemory(LPCTSTR path, BYTE** buffer, DWORD* size)
{
    if (!path || !*path || !buffer || !size || !IsExistingFile(path))
        return FALSE;
    HANDLE file
        = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD high = 0;
    const DWORD length = GetFileSize(file, &high);
    BOOL ok = length != INVALID_FILE_SIZE && high == 0;
    BYTE* data = nullptr;
    if (ok) {
        data = new BYTE[length ? length : 1]();
        DWORD read = 0;
        ok = length == 0 || (ReadFile(file, data, length, &read, nullptr) && read == length);
    }
    CloseHandle(file);
    if (!ok) {
        delete[] data;
        return FALSE;
    }
    *buffer = data;
    *size = length;
    return TRUE;
}

BOOL WriteUniqueFile(CString& target, LPCTSTR baseFolder, LPCTSTR dupName, const BYTE* buffer,
    DWORD size, HWND owner)
{
    const CString name = GetFileName(target);
    CString dup = dupName ? dupName : "";
    if (dup.IsEmpty() || !IsPlainName(dup))
        dup = "Dup";
    if (!IsPlainName(name) || (size && !buffer))
        return FALSE;
    const CString folder = GetFileFolder(target);
    if (!folder.IsEmpty() && !CreateFolderPath(owner, folder, TRUE, TRUE))
        return FALSE;
    CString path = target;
    for (int counter = 0; FindFileData(path, nullptr); ++counter) {
        if (counter > 999)
            return FALSE;
        CString candidate;
        candidate.Format("%s%d", LPCTSTR(dup), counter);
        candidate = CombinePath(baseFolder, candidate);
        if (CreateFolderPath(owner, candidate, FALSE, FALSE))
            path = CombinePath(candidate, name);
    }
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    const BOOL ok
        = size == 0 || (WriteFile(file, buffer, size, &written, nullptr) && written == size);
    CloseHandle(file);
    if (!ok) {
        DeleteFile(path); // never leave a part of the file behind
        return FALSE;
    }
    target = path;
    return TRUE;
}

DWORD NextUniqueTick(DWORD previous)
{
    const DWORD now = GetTickCount();
    return now > previous ? now : previous + 1;
}

// --- The runs --------------------------------------------------------------------------------

struct CAlbumBackup::Entry {
    ComPtr<CImageItem> copy; // the record in the new file
    CString resolved; // where the album's item lies now
    DWORD serial;
    CString label;
};

CAlbumBackup::CAlbumBackup(IAlbumMaintenanceDoc& doc, HWND owner, IMaintenanceProgress* progress)
    : m_doc(doc)
    , m_owner(owner)
    , m_progress(progress)
{
}

BOOL CAlbumBackup::Cancelled()
{
    if (!m_cancel && m_progress && m_progress->IsCancelled())
        m_cancel = TRUE;
    return m_cancel;
}

void CAlbumBackup::Show(const CString& text, UINT icon)
{
    m_message = text;
    if (m_progress)
        m_progress->Finish();
    AppMessageBox(m_owner, text, MB_OK | icon);
}

// Creates the new album file at temporary and opens it for writing. FALSE with the user told
// when it cannot be made or opened: a run that could write nothing never reports success.
BOOL CAlbumBackup::OpenTarget(LPCTSTR target, LPCTSTR temporary, CAlbumStorage*& storage)
{
    storage = nullptr;
    DeleteFile(temporary); // a run of an earlier process that died
    BOOL made = FALSE;
    {
        auto file = ComPtr<IStorage>::Adopt(CreateStorageFileEx(temporary, 0));
        made = file && SetItemCounter(file.Get(), 1) && CommitStorage(file.Get());
    }
    if (made) {
        storage = new CAlbumStorage;
        if (!storage->Open(temporary, TRUE, TRUE, FALSE) || storage->IsReadOnly()) {
            CString ignored;
            storage->AddRef(); // CAlbumStorage's own count: it ends through its Release
            storage->Release(ignored);
            storage = nullptr;
        }
    }
    if (!storage) {
        DeleteFile(temporary);
        Show(FormatResString(59750, target), MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

BOOL CAlbumBackup::WriteAlbumStreams(CAlbumStorage& target, CStoredBlob& profile, BOOL categories)
{
    DocumentSettings& settings = m_doc.GetDocumentSettings();
    BOOL ok = target.SaveFieldNames(settings.customFieldNames);
    ok &= target.SaveSlideshowSettings(profile);
    ok &= target.SaveWindowLayout(m_doc.GetWindowLayout());
    if (categories)
        ok &= target.SaveCategories(m_doc.GetCategoryMap(), m_doc.GetCategoryNames());
    return ok;
}

// The source's stored thumbnail bytes when it has them, else its bitmap, else one the
// document makes at the default size. An item without any stays without.
BOOL CAlbumBackup::WriteThumbnail(CAlbumStorage& target, CImageItem* source, CImageItem* copy)
{
    CAlbumStorage* own = m_doc.GetAlbumStorage();
    BYTE* data = nullptr;
    DWORD size = 0;
    if (own && source->m_id && own->ReadThumbnailData(source->m_id, &data, &size)) {
        copy->m_encodedThumb.assign(data, data + size);
        copy->m_encodedSize = size + 4;
        delete[] data;
    } else {
        std::lock_guard<std::recursive_mutex> guard(source->m_lock);
        KitBitmap* bitmap = source->GetThumbnailBitmap();
        DWORD bmp = source->m_thumbCompression;
        std::unique_ptr<BYTE[]> encoded(bitmap
                ? SaveBitmapToMemory(bitmap, &size, &bmp, source->m_fileInfo.grayscale)
                : nullptr);
        if (encoded) {
            copy->m_encodedThumb.assign(encoded.get(), encoded.get() + size);
            copy->m_thumbCompression = bmp;
        }
    }
    if (!copy->HasThumbnail() && !m_doc.MakeThumbnail(copy, kDefaultThumbSize, kDefaultThumbSize))
        return TRUE;
    target.SaveThumbnail(copy, TRUE);
    copy->SetThumbnailBitmap(nullptr);
    return TRUE;
}

void CAlbumBackup::SortByVolume(std::vector<Entry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.serial < b.serial; });
}

// 0 go on, 1 skip this item, 2 stop the pass. Each disc is asked for once, when the items
// move on to it.
int CAlbumBackup::AskForVolume(const Entry& entry, DWORD& lastSerial, CString& lastLabel)
{
    if ((entry.serial == 0 && entry.label.IsEmpty())
        || (entry.serial == lastSerial && entry.label == lastLabel))
        return 0;
    lastSerial = entry.serial;
    lastLabel = entry.label;
    return PromptInsertVolume(
        m_owner, entry.resolved, entry.serial, entry.label, MB_ABORTRETRYIGNORE, 59792);
}

BOOL CAlbumBackup::BackupMusic(CAlbumStorage& target, CStoredBlob& profile)
{
    ISlideShowMedia* media = m_doc.GetSlideShowMedia();
    CStringArray music;
    if (!media || !media->GetMusicList(profile, music))
        return TRUE;
    BOOL ok = TRUE;
    CMapStringToPtr playlistMap;
    DWORD tick = 0;
    for (INT_PTR i = 0; i < music.GetSize(); ++i) {
        const CString& entry = music[i];
        if (entry.IsEmpty())
            continue;
        CStringArray listed;
        if (media->IsPlaylist(entry) && media->ReadPlaylist(entry, listed)) {
            for (const CString& file : listed) {
                FileBytes bytes;
                if (file.IsEmpty() || !bytes.Read(ListedFilePath(file, entry)))
                    continue;
                tick = NextUniqueTick(tick);
                playlistMap[file] = reinterpret_cast<void*>(static_cast<UINT_PTR>(tick));
                ok &= target.WritePlaylistItem(tick, bytes.data, bytes.size);
            }
        }
        FileBytes bytes;
        if (bytes.Read(entry))
            ok &= target.WriteBlobById(
                static_cast<DWORD>(i), bytes.data, bytes.size, kSlideShowAudio);
    }
    if (playlistMap.GetCount())
        ok &= target.SavePlaylistMap(playlistMap);
    return ok;
}

// The start both runs share: the target's folder, the question before an older file is
// replaced, the new file beside it. FALSE (the user told) when nothing can be written.
BOOL CAlbumBackup::BeginRun(const CString& target, LPCTSTR tag, CAlbumStorage*& storage,
    CString& temporary, CStoredBlob& profile)
{
    m_cancel = m_failed = FALSE;
    m_message.Empty();
    const CString folder = GetFileFolder(target);
    if (target.IsEmpty() || !IsPlainName(GetFileName(target))) {
        Show(FormatResString(59750, target), MB_ICONERROR);
        return FALSE;
    }
    if (!folder.IsEmpty() && !CreateFolderPath(m_owner, folder, TRUE, TRUE))
        return FALSE;
    if (IsExistingFile(target)
        && AppMessageBox(m_owner, FormatResString(59530, target),
               MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2)
            != IDYES)
        return FALSE;
    temporary = PathBeside(target, tag);
    if (!OpenTarget(target, temporary, storage))
        return FALSE;
    if (m_owner)
        EnableWindow(m_owner, FALSE);
    if (m_progress)
        m_progress->SetText(LoadResString(59754));
    // The slideshow settings as the album file holds them.
    CAlbumStorage* own = m_doc.GetAlbumStorage();
    if (!own || !own->LoadSlideshowSettings(profile))
        profile = m_doc.GetSlideShowSettings();
    return TRUE;
}

// A copy of the next item's record for the new file, or null when the run stops here
// (cancelled, or ok cleared when the record could not be copied).
ComPtr<CImageItem> CAlbumBackup::NextCopy(CImageItem* item, CString& resolved, BOOL& ok)
{
    if (Cancelled())
        return nullptr;
    m_doc.ResolveItemPath(item->m_path, resolved);
    if (m_progress)
        m_progress->SetText(resolved);
    auto copy = ComPtr<CImageItem>::Adopt(CloneItemRecord(m_doc, item));
    if (!copy)
        ok = FALSE;
    else
        copy->m_orderPosition = item->m_orderPosition; // the record holds its low 16 bits only
    return copy;
}

// The images pass, disc by disc; each goes to take until it fails.
BOOL CAlbumBackup::ForEachImage(
    std::vector<Entry>& images, const std::function<BOOL(const Entry&)>& take)
{
    SortByVolume(images);
    DWORD lastSerial = 0;
    CString lastLabel;
    BOOL ok = TRUE;
    for (const Entry& entry : images) {
        if (!ok || Cancelled())
            break;
        const int asked = AskForVolume(entry, lastSerial, lastLabel);
        if (asked == 2) {
            m_cancel = TRUE;
            break;
        }
        if (asked == 0)
            ok = take(entry);
    }
    images.clear();
    return ok;
}

// Closes the new file and puts it in the target's place when the run wrote it whole;
// otherwise removes it. TRUE when the target is the new file.
BOOL CAlbumBackup::FinishRun(
    CAlbumStorage* storage, const CString& temporary, const CString& target, BOOL ok)
{
    CString ignored;
    storage->Release(ignored);
    m_failed = !ok;
    if (ok && !m_cancel)
        m_failed = !PutFileInPlace(temporary, target);
    if (m_failed || m_cancel)
        DeleteFile(temporary);
    if (m_owner)
        EnableWindow(m_owner, TRUE);
    if (m_failed)
        Show(FormatResString(57346, target), MB_ICONERROR);
    else if (m_cancel)
        Show(LoadResString(59591), MB_ICONINFORMATION);
    return !m_failed && !m_cancel;
}

BOOL CAlbumBackup::Backup(
    const CArray<CImageItem*, CImageItem*>& items, const CBackupOptions& options)
{
    const CString target = options.GetTargetPath();
    CAlbumStorage* storage = nullptr;
    CString temporary;
    CStoredBlob profile;
    if (!BeginRun(target, "kdb", storage, temporary, profile))
        return FALSE;
    BOOL ok = storage->SaveSettings(m_doc.GetDocumentSettings());
    ok &= WriteAlbumStreams(*storage, profile, options.GetCategories());
    ISlideShowMedia* media = m_doc.GetSlideShowMedia();
    CString texture;
    if (options.GetImages() && media && media->GetTexture(profile, texture)) {
        FileBytes bytes;
        if (bytes.Read(texture))
            ok &= storage->WriteBlobByName(GetFileName(texture), bytes.data, bytes.size, kTexture);
    }

    CDWordArray directory;
    std::vector<Entry> images;
    for (INT_PTR i = 0; ok && i < items.GetSize(); ++i) {
        CImageItem* item = items[i];
        if (!item)
            continue;
        CString resolved;
        ComPtr<CImageItem> copy = NextCopy(item, resolved, ok);
        if (!copy)
            break;
        copy->m_id = 0;
        if (!storage->StoreItem(copy.Get())) {
            ok = FALSE;
            break;
        }
        PlaceIdAtPosition(directory, copy->m_orderPosition, copy->m_id);
        if (options.GetThumbnails())
            WriteThumbnail(*storage, item, copy.Get());
        if (options.GetSounds() && !copy->m_fields.sound.IsEmpty()) {
            FileBytes bytes;
            if (bytes.Read(copy->m_fields.sound))
                ok &= storage->WriteBlobById(copy->m_id, bytes.data, bytes.size, kAudio);
        }
        if (options.GetImages())
            images.push_back(
                { std::move(copy), resolved, item->m_volumeSerial, item->m_volumeLabel });
    }
    DropFreePlaces(directory);
    ok = ok && storage->SaveItemIds(directory);
    if (ok && options.GetSounds())
        ok = BackupMusic(*storage, profile);
    ok = ok && ForEachImage(images, [&](const Entry& entry) {
        FileBytes bytes;
        return !bytes.Read(entry.resolved)
            || storage->WriteBlobById(entry.copy->m_id, bytes.data, bytes.size, kImages);
    });
    if (!FinishRun(storage, temporary, target, ok))
        return FALSE;
    Show(LoadResString(59717), MB_ICONINFORMATION);
    return TRUE;
}

// --- CD package ------------------------------------------------------------------------------

// Copies a file into a package folder; on success path names the copy. A source that cannot
// be read is left out quietly; a copy that cannot be written is reported and the run goes on.
BOOL CAlbumBackup::CopyIntoPackage(CString& path, LPCTSTR folder, LPCTSTR dupName)
{
    FileBytes bytes;
    if (!bytes.Read(path))
        return FALSE;
    if (!CreateFolderPath(m_owner, folder, FALSE, FALSE)) {
        Show(FormatResString(59502, folder), MB_ICONERROR);
        return FALSE;
    }
    CString target = CombinePath(folder, GetFileName(path));
    if (!WriteUniqueFile(target, folder, dupName, bytes.data, bytes.size, m_owner)) {
        Show(FormatResString(57346, target), MB_ICONERROR);
        return FALSE;
    }
    path = target;
    return TRUE;
}

BOOL CAlbumBackup::PrepareForCD(
    const CArray<CImageItem*, CImageItem*>& items, const CBackupOptions& options)
{
    const CString package = options.GetTargetPath();
    const CString albumName = GetFileName(m_doc.GetPathName());
    const CString copyPath = package.IsEmpty() ? CString() : CombinePath(package, albumName);
    CAlbumStorage* storage = nullptr;
    CString temporary;
    CStoredBlob profile;
    if (!BeginRun(copyPath, "kda", storage, temporary, profile))
        return FALSE;
    const CString imageFolder = CombinePath(package, kImages);
    const CString audioFolder = CombinePath(package, kAudio);

    // The copy's items are recorded against the package's root, so that they resolve to
    // wherever the package is mounted later.
    DocumentSettings settings;
    settings.Copy(m_doc.GetDocumentSettings());
    settings.itemRoot = GetPathRoot(copyPath);
    BOOL ok = storage->SaveSettings(settings);
    ok &= WriteAlbumStreams(*storage, profile, options.GetCategories());

    CDWordArray directory;
    std::vector<Entry> images;
    for (INT_PTR i = 0; ok && i < items.GetSize(); ++i) {
        CImageItem* item = items[i];
        if (!item)
            continue;
        CString resolved;
        ComPtr<CImageItem> copy = NextCopy(item, resolved, ok);
        if (!copy)
            break;
        if (options.GetSounds() && !copy->m_fields.sound.IsEmpty())
            CopyIntoPackage(copy->m_fields.sound, audioFolder, options.GetSoundDupName());
        copy->m_id = 0;
        if (!storage->StoreItem(copy.Get())) {
            ok = FALSE;
            break;
        }
        directory.Add(copy->m_id);
        if (options.GetThumbnails())
            WriteThumbnail(*storage, item, copy.Get());
        if (options.GetImages())
            images.push_back(
                { std::move(copy), resolved, item->m_volumeSerial, item->m_volumeLabel });
    }
    ok = ok && storage->SaveItemIds(directory);

    ISlideShowMedia* media = m_doc.GetSlideShowMedia();
    // The slideshow's texture goes with the pictures, and the copy's slideshow names the copy.
    CString texture;
    if (ok && options.GetImages() && media && media->GetTexture(profile, texture)
        && CopyIntoPackage(texture, imageFolder, options.GetImageDupName()))
        ok = media->SetTexture(profile, texture) && storage->SaveSlideshowSettings(profile);
    CStringArray music;
    if (ok && options.GetSounds() && media && media->GetMusicList(profile, music)) {
        for (CString& entry : music) {
            if (entry.IsEmpty())
                continue;
            CStringArray listed;
            const BOOL playlist = media->IsPlaylist(entry) && media->ReadPlaylist(entry, listed);
            const CString original = entry;
            if (!CopyIntoPackage(entry, audioFolder, options.GetSoundDupName()) || !playlist)
                continue;
            for (CString& file : listed) {
                if (file.IsEmpty())
                    continue;
                CString copied = ListedFilePath(file, original);
                if (CopyIntoPackage(copied, audioFolder, options.GetSoundDupName()))
                    file = copied;
            }
            media->WritePlaylist(entry, listed);
        }
        ok = media->SetMusicList(profile, music) && storage->SaveSlideshowSettings(profile);
    }
    ok = ok && ForEachImage(images, [&](const Entry& entry) {
        CString path = entry.resolved;
        if (!CopyIntoPackage(path, imageFolder, options.GetImageDupName()))
            return TRUE; // reported; the run goes on
        entry.copy->m_path = path;
        entry.copy->m_volumeSerial = 0;
        entry.copy->m_volumeLabel.Empty();
        return storage->WriteItem(entry.copy.Get(), TRUE);
    });
    if (!FinishRun(storage, temporary, copyPath, ok))
        return FALSE;
    SetFileAttributes(copyPath, FILE_ATTRIBUTE_READONLY);
    Show(FormatResString(59773, package, albumName), MB_ICONINFORMATION);
    return TRUE;
}
