// album/maintenance/album_backup.h
//
// Self-contained copies of an album: the backup file (".kdb": an album file holding the
// album's settings, categories, fields, window layout, slideshow settings and the chosen
// items' records, with optionally their thumbnails and the bytes of their image files,
// sound annotations, slideshow music and texture), and the CD package (a folder with a
// read-only copy of the album whose items point to copies of the images and sounds in its
// "Images" and "Audio" subfolders; the slideshow's texture is copied with the images and its
// music with the sounds, and the copy's slideshow settings name those copies).
//
// The album's own items are never changed: each is copied through its stored form before it
// is given the copy's id. Both files are written beside their target and put in its place
// only when complete, so a failed or cancelled run leaves an older file as it was.
//
// Layout of the backup file's file-content storages (raw byte streams):
//   "Images"/<id>   image file     "Audio"/<id>    sound annotation    (id: the backup's)
//   "SSAudio"/<n>   music entry n  "PLItems"/<tick> file of a playlist, "PLItems"/"PLMap"
//   "Texture"/<file name>  the slideshow background texture
#pragma once

#include "album/maintenance/album_maintenance_doc.h"
#include "album/maintenance/maintenance_options.h"
#include "platform/win32/user/user.h"

#include <functional>
#include <vector>

// Reads a whole file into a new[] buffer; FALSE (nothing allocated) when it is missing or
// cannot be read whole.
BOOL ReadFileToMemory(LPCTSTR path, BYTE** buffer, DWORD* size);

// Writes buffer to target, or, when that name is taken, into base folder + "/" + the
// duplicate-folder name (or "Dup") + 0..999. The target's folder is created first (asking).
// On success target holds the path written. A file name that is empty, "." or ".." (a damaged
// record's) and a duplicate name that is not a plain name are refused.
BOOL WriteUniqueFile(CString& target, LPCTSTR baseFolder, LPCTSTR dupName, const BYTE* buffer,
    DWORD size, HWND owner);

// The millisecond tick count, or previous + 1 when the count is not past previous.
DWORD NextUniqueTick(DWORD previous);

class CAlbumBackup {
public:
    CAlbumBackup(IAlbumMaintenanceDoc& doc, HWND owner, IMaintenanceProgress* progress = nullptr);

    // FALSE when nothing was written (the user was told why) or the user stopped the run.
    BOOL Backup(const CArray<CImageItem*, CImageItem*>& items, const CBackupOptions& options);
    BOOL PrepareForCD(const CArray<CImageItem*, CImageItem*>& items, const CBackupOptions& options);

    // The last message the run showed.
    const CString& GetMessage() const { return m_message; }
    BOOL WasCancelled() const { return m_cancel; }

private:
    struct Entry;
    BOOL Cancelled();
    void Show(const CString& text, UINT icon);
    BOOL OpenTarget(LPCTSTR target, LPCTSTR temporary, CAlbumStorage*& storage);
    BOOL BeginRun(const CString& target, LPCTSTR tag, CAlbumStorage*& storage, CString& temporary,
        CStoredBlob& profile);
    ComPtr<CImageItem> NextCopy(CImageItem* item, CString& resolved, BOOL& ok);
    BOOL ForEachImage(std::vector<Entry>& images, const std::function<BOOL(const Entry&)>& take);
    BOOL FinishRun(
        CAlbumStorage* storage, const CString& temporary, const CString& target, BOOL ok);
    BOOL WriteAlbumStreams(CAlbumStorage& target, CStoredBlob& profile, BOOL categories);
    BOOL WriteThumbnail(CAlbumStorage& target, CImageItem* source, CImageItem* copy);
    void SortByVolume(std::vector<Entry>& entries);
    int AskForVolume(const Entry& entry, DWORD& lastSerial, CString& lastLabel);
    BOOL BackupMusic(CAlbumStorage& target, CStoredBlob& profile);
    BOOL CopyIntoPackage(CString& path, LPCTSTR folder, LPCTSTR dupName);

    IAlbumMaintenanceDoc& m_doc;
    HWND m_owner;
    IMaintenanceProgress* m_progress;
    CString m_message;
    BOOL m_cancel = FALSE;
    BOOL m_failed = FALSE; // a write failed: the copy is not put in place
};
