// album/maintenance/maintenance_options.h
//
// The option records of the album maintenance runs: CBackupOptions (backup file and CD
// package) and CRestoreOptions (restore, merge and import), with the settings of section
// "Album" that restore and merge remember between runs. Both records start with empty
// strings and every flag 0.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

// What backup, CD package, restore and merge options share: the duplicate-folder names and
// the choice of contents.
class CFileContentOptions {
public:
    const CString& GetImageDupName() const { return m_imageDupName; }
    void SetImageDupName(LPCTSTR name) { m_imageDupName = name; }
    const CString& GetSoundDupName() const { return m_soundDupName; }
    void SetSoundDupName(LPCTSTR name) { m_soundDupName = name; }
    DWORD GetThumbnails() const { return m_thumbnails; }
    void SetThumbnails(DWORD on) { m_thumbnails = on; }
    DWORD GetImages() const { return m_images; }
    void SetImages(DWORD on) { m_images = on; }
    DWORD GetCategories() const { return m_categories; }
    void SetCategories(DWORD on) { m_categories = on; }
    DWORD GetSounds() const { return m_sounds; }
    void SetSounds(DWORD on) { m_sounds = on; }

protected:
    CString m_imageDupName; // duplicate folders for images
    CString m_soundDupName; // duplicate folders for sounds
    DWORD m_thumbnails = 0;
    DWORD m_images = 0; // image files (and the slideshow texture)
    DWORD m_categories = 0;
    DWORD m_sounds = 0; // sound annotations and slideshow music
};

class CBackupOptions : public CFileContentOptions {
public:
    const CString& GetTargetPath() const { return m_targetPath; }
    void SetTargetPath(LPCTSTR path) { m_targetPath = path; }
    const CString& GetSoundPath() const { return m_soundPath; }
    void SetSoundPath(LPCTSTR path) { m_soundPath = path; }
    DWORD GetSelectedOnly() const { return m_selectedOnly; }
    void SetSelectedOnly(DWORD on) { m_selectedOnly = on; }

private:
    CString m_targetPath; // backup: the backup file; CD: the package folder
    CString m_soundPath; // kept for the backup command ("BKSoundPath")
    DWORD m_selectedOnly = 0;
};

class CRestoreOptions : public CFileContentOptions {
public:
    const CString& GetSourceFile() const { return m_sourceFile; }
    void SetSourceFile(LPCTSTR path) { m_sourceFile = path; }
    const CString& GetImageFolder() const { return m_imageFolder; }
    void SetImageFolder(LPCTSTR path) { m_imageFolder = path; }
    const CString& GetSoundFolder() const { return m_soundFolder; }
    void SetSoundFolder(LPCTSTR path) { m_soundFolder = path; }
    DWORD GetData() const { return m_data; }
    void SetData(DWORD on) { m_data = on; }

    // Restore: the ten values "BKRestore..." of section "Album" (defaults: every flag 1,
    // duplicate names "Dup"). Merge: "MergeThumb", "MergeCategories" and "MergeFileName";
    // data on, images and sounds off.
    void LoadRestoreSettings();
    void SaveRestoreSettings() const;
    void LoadMergeSettings(LPCTSTR sourcePath);
    void SaveMergeSettings() const;

private:
    CString m_sourceFile;
    CString m_imageFolder; // empty: the album's default folder, else the album's own folder
    CString m_soundFolder;
    DWORD m_data = 0;
};
