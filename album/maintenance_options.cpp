// album/maintenance_options.cpp
//
// The remembered values of restore and merge, section "Album".
#include "album/maintenance_options.h"

#include "core/settings.h"

namespace {
// Keeps the choices of a restore and of a merge in the program's settings, both held in the same
// options type. Each load method has a save counterpart that must use the same key names. The
// merge pair has keys of its own, so saving one operation's choices leaves the other's as they
// were.
constexpr const char* kSection = "Album";
}

// Where nothing is stored yet, the third argument counts: all five parts are switched on, the
// paths are empty and both duplicate folder names are "Dup".
void CRestoreOptions::LoadRestoreSettings()
{
    m_thumbnails = ReadSettingDword(kSection, "BKRestoreThumb", 1);
    m_images = ReadSettingDword(kSection, "BKRestoreImage", 1);
    m_sourceFile = ReadSettingString(kSection, "BKRestoreFileName", "");
    m_imageFolder = ReadSettingString(kSection, "BKRestoreImagePath", "");
    m_categories = ReadSettingDword(kSection, "BKRestoreCategories", 1);
    m_data = ReadSettingDword(kSection, "BKRestoreData", 1);
    m_imageDupName = ReadSettingString(kSection, "BKRestoreDupDir", "Dup");
    m_sounds = ReadSettingDword(kSection, "BKRestoreSounds", 1);
    m_soundFolder = ReadSettingString(kSection, "BKRestoreSoundPath", "");
    m_soundDupName = ReadSettingString(kSection, "BKRestoreSoundDupDir", "Dup");
}

void CRestoreOptions::SaveRestoreSettings() const
{
    WriteSettingDword(kSection, "BKRestoreThumb", m_thumbnails);
    WriteSettingDword(kSection, "BKRestoreImage", m_images);
    WriteSettingString(kSection, "BKRestoreFileName", m_sourceFile);
    WriteSettingString(kSection, "BKRestoreImagePath", m_imageFolder);
    WriteSettingDword(kSection, "BKRestoreCategories", m_categories);
    WriteSettingDword(kSection, "BKRestoreData", m_data);
    WriteSettingString(kSection, "BKRestoreDupDir", m_imageDupName);
    WriteSettingDword(kSection, "BKRestoreSounds", m_sounds);
    WriteSettingString(kSection, "BKRestoreSoundPath", m_soundFolder);
    WriteSettingString(kSection, "BKRestoreSoundDupDir", m_soundDupName);
}

// Starts from a fresh object, so nothing from an earlier restore, such as its folders, carries
// over into the merge.
void CRestoreOptions::LoadMergeSettings(LPCTSTR sourcePath)
{
    *this = CRestoreOptions();
    m_thumbnails = ReadSettingDword(kSection, "MergeThumb", 1);
    m_categories = ReadSettingDword(kSection, "MergeCategories", 1);
    // Item data has no merge setting: it is on for each merge, and SaveMergeSettings writes no
    // value for it.
    m_data = 1;
    // The source is the caller's, not a remembered one; null becomes an empty path.
    m_sourceFile = sourcePath ? sourcePath : "";
}

void CRestoreOptions::SaveMergeSettings() const
{
    WriteSettingDword(kSection, "MergeThumb", m_thumbnails);
    WriteSettingDword(kSection, "MergeCategories", m_categories);
    WriteSettingString(kSection, "MergeFileName", m_sourceFile);
}
