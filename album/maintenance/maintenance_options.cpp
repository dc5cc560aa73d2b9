// album/maintenance/maintenance_options.cpp
//
// The remembered values of restore and merge, section "Album".
#include "album/maintenance/maintenance_options.h"

#include "core/settings.h"

namespace {
// Restore and merge share this section but not their value names: restore uses the "BKRestore"
// prefix, merge the "Merge" prefix, so the thumbnail choice of one run leaves the other's alone. A
// value name must be spelled the same in the load and the save method, or the saved choice is not
// found again.
constexpr const char* kMaintenanceOptionsSection = "Album";
}

// Overwrites just the fields read here; unlike the merge load it does not reset the record first,
// so any other field keeps what the caller had in it.
void CRestoreOptions::LoadRestoreSettings()
{
    m_thumbnails = ReadSettingDword(kMaintenanceOptionsSection, "BKRestoreThumb", 1);
    m_images = ReadSettingDword(kMaintenanceOptionsSection, "BKRestoreImage", 1);
    m_sourceFile = ReadSettingString(kMaintenanceOptionsSection, "BKRestoreFileName", "");
    m_imageFolder = ReadSettingString(kMaintenanceOptionsSection, "BKRestoreImagePath", "");
    m_categories = ReadSettingDword(kMaintenanceOptionsSection, "BKRestoreCategories", 1);
    m_data = ReadSettingDword(kMaintenanceOptionsSection, "BKRestoreData", 1);
    // Images and sounds have separate duplicate names, both falling back to "Dup".
    m_imageDupName = ReadSettingString(kMaintenanceOptionsSection, "BKRestoreDupDir", "Dup");
    m_sounds = ReadSettingDword(kMaintenanceOptionsSection, "BKRestoreSounds", 1);
    m_soundFolder = ReadSettingString(kMaintenanceOptionsSection, "BKRestoreSoundPath", "");
    m_soundDupName = ReadSettingString(kMaintenanceOptionsSection, "BKRestoreSoundDupDir", "Dup");
}

void CRestoreOptions::SaveRestoreSettings() const
{
    WriteSettingDword(kMaintenanceOptionsSection, "BKRestoreThumb", m_thumbnails);
    WriteSettingDword(kMaintenanceOptionsSection, "BKRestoreImage", m_images);
    WriteSettingString(kMaintenanceOptionsSection, "BKRestoreFileName", m_sourceFile);
    WriteSettingString(kMaintenanceOptionsSection, "BKRestoreImagePath", m_imageFolder);
    WriteSettingDword(kMaintenanceOptionsSection, "BKRestoreCategories", m_categories);
    WriteSettingDword(kMaintenanceOptionsSection, "BKRestoreData", m_data);
    WriteSettingString(kMaintenanceOptionsSection, "BKRestoreDupDir", m_imageDupName);
    WriteSettingDword(kMaintenanceOptionsSection, "BKRestoreSounds", m_sounds);
    WriteSettingString(kMaintenanceOptionsSection, "BKRestoreSoundPath", m_soundFolder);
    WriteSettingString(kMaintenanceOptionsSection, "BKRestoreSoundDupDir", m_soundDupName);
}

// The reset comes first, so nothing from an earlier restore or merge survives in the record;
// assignments placed before it would be lost.
void CRestoreOptions::LoadMergeSettings(LPCTSTR sourcePath)
{
    *this = CRestoreOptions();
    m_thumbnails = ReadSettingDword(kMaintenanceOptionsSection, "MergeThumb", 1);
    m_categories = ReadSettingDword(kMaintenanceOptionsSection, "MergeCategories", 1);
    // Set on every load and not saved: a record saved with 0 here comes back with 1.
    m_data = 1;
    // The source is the caller's, not the remembered "MergeFileName"; a null path becomes an empty
    // string.
    m_sourceFile = sourcePath ? sourcePath : "";
}

void CRestoreOptions::SaveMergeSettings() const
{
    WriteSettingDword(kMaintenanceOptionsSection, "MergeThumb", m_thumbnails);
    WriteSettingDword(kMaintenanceOptionsSection, "MergeCategories", m_categories);
    WriteSettingString(kMaintenanceOptionsSection, "MergeFileName", m_sourceFile);
}
