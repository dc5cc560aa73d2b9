// album/maintenance/album_maintenance_commands.cpp
//
// The album window's setup and maintenance commands: the setup sheet and what its OK
// changes, Synchronize, Detect Broken Links, New Link, sending the album file, backup, the
// CD package, restore and merge. Each asks through its dialog, then hands the work to its
// engine with the scanning dialog as the run's progress and the frame disabled meanwhile.
#include "album/album_document.h"
#include "album/album_setup_pages.h"
#include "album/album_storage.h"
#include "album/import_command.h"
#include "album/maintenance/find_missing_dialog.h"
#include "album/maintenance/maintenance_dialogs.h"
#include "album/new_album_wizard.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/small_dialogs.h"
#include "core/file_functions.h"
#include "core/mail_sending.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"

#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <set>

namespace {

constexpr UINT kSetupCaption = 59410;
constexpr UINT kScanningText = 59439;
constexpr UINT kBackupText = 59753;
constexpr UINT kPrepareCDText = 59780;
constexpr UINT kRestoreText = 59766;
constexpr UINT kImportText = 59781;
// FormatResString puts a path into this text, into the read-only text and into the write error;
// kCannotCompact is loaded plain and takes no insert.
constexpr UINT kCannotOpenAlbum = 59539;
constexpr UINT kReadOnlyCannotCompact = 59563;
constexpr UINT kCannotCompact = 59583;
constexpr UINT kErrorWritingFile = 57346;
// Custom fields are numbered from here in album order: the first is 48, the third is 50. The
// restore code maps fields with the same 48 + index, so the two must change together.
constexpr DWORD kFirstCustomField = 48;
constexpr const char* kSection = "Album";

// The page the setup sheet showed last, while the program runs.
int g_lastSetupPage = 0;

// The scanning dialog as a run's progress: the frame is disabled while the run lasts, the
// dialog comes up with the run's first text (after the questions a run asks before it
// starts), and its Cancel sets the flag the run polls.
class CScanningProgress : public IMaintenanceProgress {
public:
    // The frame is disabled as soon as the object exists, although the dialog only appears with
    // the first text or cancel check. Create one only after the command's own dialog was answered,
    // or that dialog would stand over a disabled owner.
    CScanningProgress(HWND frame, UINT captionId)
        : m_frame(frame)
        , m_dialog(CWnd::FromHandle(frame), &m_cancel, LoadResString(captionId))
    {
        if (m_frame)
            ::EnableWindow(m_frame, FALSE);
    }
    // Leaving the scope ends the run on each path, early returns included, so a command need not
    // enable the frame itself.
    ~CScanningProgress() { Finish(); }
    void SetText(LPCTSTR text) override
    {
        if (Show())
            m_dialog.SetText(text);
    }
    // Messages are pumped only while the dialog exists, and that is how a click on Cancel reaches
    // m_cancel. A run that rarely calls this leaves the dialog unresponsive. After Finish it just
    // reports the flag as it last stood.
    BOOL IsCancelled() override
    {
        if (Show())
            PumpDialogMessages(m_dialog.GetSafeHwnd(), &m_cancel);
        return m_cancel;
    }
    // An engine may call this before it shows a message, and the destructor calls it again, so it
    // has to be repeatable. The window handle and m_enabled turn the second call into a no-op, and
    // the frame is enabled once only.
    void Finish() override
    {
        // From here on Show creates no new dialog, so a late SetText cannot bring the window back
        // over a message.
        m_finished = TRUE;
        if (m_dialog.GetSafeHwnd())
            m_dialog.DestroyWindow();
        if (m_frame && !m_enabled)
            ::EnableWindow(m_frame, TRUE);
        m_enabled = TRUE;
    }
    // Hidden while the run asks the user something in a dialog of its own.
    void ShowWhileRunning(BOOL show)
    {
        if (m_dialog.GetSafeHwnd())
            m_dialog.ShowWindow(show ? SW_SHOW : SW_HIDE);
    }

private:
    // Creates the dialog on first use and tells whether there is one. If creation fails, the next
    // call tries again and the run goes on without a window; a cancel is then not possible.
    BOOL Show()
    {
        if (!m_finished && !m_dialog.GetSafeHwnd() && m_dialog.Create())
            m_dialog.ShowWindow(SW_SHOW);
        return m_dialog.GetSafeHwnd() != nullptr;
    }

    HWND m_frame;
    BOOL m_cancel = FALSE;
    BOOL m_finished = FALSE;
    BOOL m_enabled = FALSE; // the frame was enabled again
    // Declared after m_cancel because its constructor is given the address of that flag, and
    // members are initialised in the order of declaration.
    CScanningDlg m_dialog;
};

// The backup and CD package choices of section "Album" (names: backup's, then the CD's).
struct BackupValue {
    const char* backup;
    const char* cd;
};
constexpr BackupValue kThumbValue { "BKSaveThumb", "PrepareSaveThumb" };
constexpr BackupValue kImageValue { "BKSaveImage", "PrepareSaveImage" };
constexpr BackupValue kPathValue { "BKFileName", "PrepareSavePath" };
constexpr BackupValue kCategoriesValue { "BKSaveCategories", "PrepareSaveCategories" };
constexpr BackupValue kSoundsValue { "BKSaveSounds", "PrepareSaveSounds" };
constexpr BackupValue kSoundPathValue { "BKSoundPath", "PrepareSoundPath" };

// One reader serves both commands: cd picks which of the two value names is used, so thumbnails
// come from "PrepareSaveThumb" for the CD and from "BKSaveThumb" for a backup. A missing switch
// counts as on, and any stored non-zero number becomes 1.
void LoadBackupOptions(CBackupOptions& options, BOOL cd)
{
    auto name = [cd](const BackupValue& value) { return cd ? value.cd : value.backup; };
    options.SetThumbnails(ReadSettingDword(kSection, name(kThumbValue), 1) ? 1 : 0);
    options.SetImages(ReadSettingDword(kSection, name(kImageValue), 1) ? 1 : 0);
    options.SetTargetPath(ReadSettingString(kSection, name(kPathValue), ""));
    options.SetCategories(ReadSettingDword(kSection, name(kCategoriesValue), 1) ? 1 : 0);
    options.SetSounds(ReadSettingDword(kSection, name(kSoundsValue), 1) ? 1 : 0);
    options.SetSoundPath(ReadSettingString(kSection, name(kSoundPathValue), ""));
    // The folder names for duplicates are stored for the CD package alone; for a backup the
    // options keep what they were constructed with.
    if (cd) {
        options.SetImageDupName(ReadSettingString(kSection, "PrepareDupDirName", "Dup"));
        options.SetSoundDupName(ReadSettingString(kSection, "PrepareSoundDupDir", "Dup"));
    }
}

// The counterpart of LoadBackupOptions; a value added to one must be added to the other under the
// same name. The selected-only choice is not stored, because RunBackupCommand derives it from the
// selection each time.
void SaveBackupOptions(const CBackupOptions& options, BOOL cd)
{
    auto name = [cd](const BackupValue& value) { return cd ? value.cd : value.backup; };
    WriteSettingDword(kSection, name(kThumbValue), options.GetThumbnails());
    WriteSettingDword(kSection, name(kImageValue), options.GetImages());
    WriteSettingString(kSection, name(kPathValue), options.GetTargetPath());
    WriteSettingDword(kSection, name(kCategoriesValue), options.GetCategories());
    WriteSettingDword(kSection, name(kSoundsValue), options.GetSounds());
    WriteSettingString(kSection, name(kSoundPathValue), options.GetSoundPath());
    if (cd) {
        WriteSettingString(kSection, "PrepareDupDirName", options.GetImageDupName());
        WriteSettingString(kSection, "PrepareSoundDupDir", options.GetSoundDupName());
    }
}

// Takes back the references a list of items was handed (GetAllItems, the chosen items).
void ReleaseItems(CArray<CImageItem*, CImageItem*>& items)
{
    // Adopt takes over the reference the list already holds without adding one, so Reset gives
    // back exactly that one.
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        ComPtr<CImageItem>::Adopt(items[i]).Reset();
    // An emptied list can be released again without harm, which RunBackupCommand relies on.
    items.RemoveAll();
}

// Repaints the frame at once, so the dialog's place is clean before a long run.
void RepaintFrame(HWND frame)
{
    if (!frame)
        return;
    ::InvalidateRect(frame, nullptr, TRUE);
    ::UpdateWindow(frame);
}

} // namespace

// ---- choosing items ---------------------------------------------------------------------------

void CAlbumDoc::CollectChosenItems(CArray<CImageItem*, CImageItem*>& chosen)
{
    // The views answer the hint by adding item pointers to this array, each expected to carry a
    // reference that is taken over below.
    CPtrArray collected;
    Notify(nullptr, kHintCollectChosenItems, reinterpret_cast<DWORD_PTR>(&collected));
    // Two views may report the same item. Views that answer A, B, A give the list A, B: order is
    // kept and the second A is dropped.
    std::set<void*> seen;
    for (INT_PTR i = 0; i < collected.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(collected[i]));
        // Only the first sighting is detached into the list, which then owns the reference. For a
        // repeat, the smart pointer releases the extra one at the end of the loop body.
        if (seen.insert(item.Get()).second)
            chosen.Add(item.Detach());
    }
}

void CAlbumDoc::OnUpdateWhenStored(CCmdUI* pCmdUI)
{
    // A read-only album leaves the command enabled too; handlers such as OnSetupCommand test for
    // that themselves and return.
    pCmdUI->Enable(m_pStorage != nullptr);
}

// ---- setup ------------------------------------------------------------------------------------

void CAlbumDoc::OnSetupCommand()
{
    if (!m_pStorage || IsStorageReadOnly())
        return;
    // Sent before m_settings is read, so that anything a view stores in reply is already in the
    // values the pages show.
    Notify(nullptr, kHintStoreControls, 0);
    const HWND frame = GetFrameWindow();

    CAlbumGeneralPage general;
    general.m_albumName = m_settings.albumName;
    general.m_categoriesOnDrop = m_settings.categoriesFromFolders != 0;
    general.m_defaultFolder = m_settings.defaultFolder;
    general.m_albumPath = m_strPathName;
    general.m_saveThumbs = m_settings.saveThumbs != 0;
    general.m_soundFolder = m_settings.soundFolder;
    // The pages work on copies of the categories, field names and synchronisation settings. A
    // cancelled sheet therefore needs no undo: the copies are simply dropped.
    CMapStringToPtr categoryMap;
    CStringArray categoryNames;
    POSITION pos = m_categoryMap.GetStartPosition();
    while (pos) {
        CString name;
        void* id = nullptr;
        m_categoryMap.GetNextAssoc(pos, name, id);
        categoryMap.SetAt(name, id);
    }
    categoryNames.Copy(m_categoryNames);
    CAlbumCategoriesPage categories(&categoryMap, &categoryNames);
    CStringArray fieldNames;
    fieldNames.Copy(m_settings.customFieldNames);
    CCustomFieldsPage fields(&fieldNames);
    SyncSettings sync;
    if (m_settings.sync)
        sync.Copy(*m_settings.sync);
    // The synchronised items' initial values follow the album's fields and categories.
    for (INT_PTR i = 0; i < m_settings.customFieldNames.GetSize(); ++i) {
        CString value;
        // Only fields without an entry get an empty one; a value the user gave earlier stays.
        if (!sync.initialValues.fieldValues.Lookup(m_settings.customFieldNames[i], value))
            sync.initialValues.fieldValues.SetAt(m_settings.customFieldNames[i], "");
    }
    sync.initialValues.categoryNames.Copy(m_categoryNames);
    CAlbumSyncPage syncPage(&sync);

    CBaseSheet sheet(
        kSheetNoApply, kSetupCaption, CWnd::FromHandle(frame), static_cast<UINT>(g_lastSetupPage));
    sheet.AddPage(&general);
    sheet.AddPage(&categories);
    sheet.AddPage(&fields);
    sheet.AddPage(&syncPage);
    const INT_PTR result = sheet.DoModal();
    // Remembered on Cancel as well, so the sheet reopens where it was left.
    g_lastSetupPage = sheet.GetLastPage();
    if (result != IDOK)
        return;

    m_settings.settingsChanged = 1;
    m_writeCategories = 1;
    Notify(nullptr, kHintAlbumSettingsChanged, 0);
    // The new name is in m_settings before the hint and the broadcast go out, so a listener that
    // reads the settings finds it there. The album file's path does not change, only the display
    // name.
    if (general.m_albumName != m_settings.albumName) {
        m_settings.albumName = general.m_albumName;
        // The views read the hint as a PathText, as the renames from other windows come.
        PathText renamed { m_strPathName, general.m_albumName };
        Notify(nullptr, kHintAlbumRenamed, reinterpret_cast<DWORD_PTR>(&renamed));
        Broadcast(kBroadcastAlbumRenamed, m_strPathName, general.m_albumName);
        UpdateTitle(general.m_albumName);
    }
    m_settings.saveThumbs = general.m_saveThumbs ? 1 : 0;
    m_settings.categoriesFromFolders = general.m_categoriesOnDrop ? 1 : 0;
    // A folder is taken when it is empty (none set) or exists or could be created; otherwise the
    // album keeps its former folder. The sound folder below follows the same rule.
    if (general.m_defaultFolder.IsEmpty()
        || CreateFolderPath(frame, general.m_defaultFolder, TRUE, TRUE))
        m_settings.defaultFolder = general.m_defaultFolder;
    if (general.m_soundFolder.IsEmpty()
        || CreateFolderPath(frame, general.m_soundFolder, TRUE, TRUE))
        m_settings.soundFolder = general.m_soundFolder;
    if (categories.IsModified()) {
        // The map is emptied first, so categories deleted on the page disappear; copying over the
        // old map would leave them in place.
        m_categoryMap.RemoveAll();
        pos = categoryMap.GetStartPosition();
        while (pos) {
            CString name;
            void* id = nullptr;
            categoryMap.GetNextAssoc(pos, name, id);
            m_categoryMap.SetAt(name, id);
        }
        m_categoryNames.Copy(categoryNames);
        Notify(nullptr, kHintCategoriesChanged, 0);
        Broadcast(kBroadcastCategoriesChanged, nullptr);
    }
    if (m_settings.sync)
        m_settings.sync->Copy(sync);
    SetLayoutModified();

    // Items hold custom values by position, not by name. When fields are added, removed or
    // reordered, each item must be rewritten to the new order, or its values would show under the
    // wrong names.
    if (fields.IsModified()) {
        BeginUpdate();
        {
            CWaitCursor wait;
            CArray<CImageItem*, CImageItem*> items;
            GetAllItems(items);
            for (INT_PTR i = 0; i < items.GetSize(); ++i) {
                CImageItem* item = items[i];
                CStringArray values;
                // m_positions gives, for each new row, the old index its value comes from. With
                // old values "Rome", "50mm" and positions 1, 0, 5 the item ends up with "50mm",
                // "Rome" and an empty text, since 5 lies past its values.
                for (INT_PTR row = 0; row < fields.m_positions.GetSize(); ++row) {
                    const INT_PTR from = static_cast<INT_PTR>(fields.m_positions[row]);
                    values.Add(from < item->m_fields.customValues.GetSize()
                            ? item->m_fields.customValues[from]
                            : CString());
                }
                // The new list is built apart and copied at the end, because a later row may still
                // need an old value that writing in place would have overwritten.
                item->m_fields.customValues.Copy(values);
                WriteItem(item);
            }
            ReleaseItems(items);
        }
        for (INT_PTR i = 0; i < fieldNames.GetSize(); ++i) {
            // Switches each field on for editing and for the tools, including one that was off
            // before, as the masks go by position and the positions may have moved.
            m_settings.fieldMasks.SetEditField(static_cast<int>(kFirstCustomField + i), TRUE);
            m_settings.fieldMasks.SetToolsField(static_cast<int>(kFirstCustomField + i), TRUE);
        }
        // The names change only after the items were rewritten, inside the same batch, and are
        // saved before the views are told.
        m_settings.customFieldNames.Copy(fieldNames);
        SaveContents();
        Notify(nullptr, kHintCustomFieldsChanged, 0);
        EndUpdate();
        Broadcast(kBroadcastCustomFieldsChanged, m_strPathName);
    } else {
        SaveContents();
    }
    // The storage has its own switch for keeping thumbnails, so the new choice has to be passed on
    // to it.
    if (m_pStorage)
        m_pStorage->SetSaveThumbnails(m_settings.saveThumbs != 0);

    // Thumbnails are deleted one by one by item id; the file is then compacted to give the space
    // back.
    if (general.m_removeThumbnails) {
        if (IsStorageReadOnly()) {
            AppMessageBox(
                frame, FormatResString(kReadOnlyCannotCompact, m_strPathName), MB_OK | MB_ICONSTOP);
        } else if (m_pStorage) {
            CArray<CImageItem*, CImageItem*> items;
            GetAllItems(items);
            for (INT_PTR i = 0; i < items.GetSize(); ++i)
                m_pStorage->DeleteThumbnail(items[i]->m_id);
            ReleaseItems(items);
            BOOL compacted = FALSE;
            // Two results count: the call can succeed without having compacted, and the user is
            // told in either case.
            if (!m_pStorage->Compact(frame, &compacted) || !compacted)
                AppMessageBox(frame, LoadResString(kCannotCompact), MB_OK | MB_ICONSTOP);
        }
    }
    // Restarted even when nothing about folders changed, so that monitoring begins again from the
    // settings just taken.
    StopMonitoring();
    StartMonitoring();
}

// ---- synchronise, links, sending --------------------------------------------------------------

void CAlbumDoc::OnSynchronizeCommand()
{
    if (!m_pStorage || IsStorageReadOnly() || !m_settings.sync)
        return;
    // A reference to the album's own settings, not a copy as in the setup sheet: the names filled
    // in below stay even when the dialog is cancelled.
    SyncSettings& sync = *m_settings.sync;
    sync.initialValues.categoryNames.Copy(m_categoryNames);
    for (INT_PTR i = 0; i < m_settings.customFieldNames.GetSize(); ++i) {
        CString value;
        if (!sync.initialValues.fieldValues.Lookup(m_settings.customFieldNames[i], value))
            sync.initialValues.fieldValues.SetAt(m_settings.customFieldNames[i], "");
    }
    const HWND frame = GetFrameWindow();
    CAlbumSyncDlg dialog(CWnd::FromHandle(frame), &sync);
    if (dialog.DoModal() != IDOK)
        return;
    m_settings.settingsChanged = 1;
    sync.initialValues.flag = sync.bookmarkNew ? 1 : 0;
    // Made only after the dialog closed, since it disables the frame that owns that dialog.
    CScanningProgress progress(frame, kScanningText);
    Synchronise(FALSE, TRUE, &progress);
}

// The check itself has no storage test here; only the offer to look for the files needs an album
// that is open and writable.
void CAlbumDoc::OnDetectBrokenLinksCommand()
{
    CScanningProgress progress(GetFrameWindow(), kScanningText);
    // Files moved by other programs: once the count is told, the person may look for them.
    if (DetectBrokenLinks(&progress) > 0 && m_pStorage && !IsStorageReadOnly())
        OfferToFindMissingFiles(GetFrameWindow(), *this);
}

void CAlbumDoc::OnNewLinkCommand()
{
    // The returned item carries a reference that is dropped at once, as only its existence
    // matters. Without an item EndUpdate is not called.
    if (ComPtr<CImageItem>::Adopt(NewLink()))
        EndUpdate();
}

void CAlbumDoc::OnSendAlbumCommand()
{
    // The album manager sends the album chosen in its list itself.
    if (IsAlbumManagerDocument())
        return;
    SendAlbumByMail(GetFrameWindow(), m_strPathName);
}

BOOL SendAlbumByMail(HWND owner, LPCTSTR albumPath)
{
    // A null path becomes an empty one, which ends the call quietly; a path whose file is missing
    // gets a message.
    const CString path = albumPath ? albumPath : "";
    if (path.IsEmpty())
        return FALSE;
    if (!IsExistingFile(path)) {
        AppMessageBox(
            owner, FormatResString(kCannotOpenAlbum, DisplayablePath(path)), MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    CStringArray paths;
    paths.Add(path);
    return SendFilesByMail(owner, paths);
}

// ---- backup and the CD package ----------------------------------------------------------------

void CAlbumDoc::RunBackupCommand(BOOL cd)
{
    if (!m_pStorage)
        return;
    CArray<CImageItem*, CImageItem*> chosen;
    CollectChosenItems(chosen);
    const HWND frame = GetFrameWindow();
    CBackupOptions options;
    LoadBackupOptions(options, cd);
    // More than one chosen item presets the selected-only choice. With none it is off and
    // nothingSelected is TRUE; with one it is off but the dialog knows of a selection; with five
    // it is on.
    options.SetSelectedOnly(chosen.GetSize() > 1 ? 1 : 0);
    const BOOL nothingSelected = chosen.GetSize() == 0;
    INT_PTR answer = IDCANCEL;
    if (cd) {
        CPrepareCDDlg dialog(CWnd::FromHandle(frame), &options, nothingSelected);
        answer = dialog.DoModal();
    } else {
        CBackupDlg dialog(CWnd::FromHandle(frame), &options, nothingSelected);
        answer = dialog.DoModal();
    }
    if (answer != IDOK) {
        // The references from CollectChosenItems must go back on this path too.
        ReleaseItems(chosen);
        return;
    }
    RepaintFrame(frame);
    SaveBackupOptions(options, cd);
    CArray<CImageItem*, CImageItem*> items;
    // The dialog may have changed the choice, so it is read again here; without a selection the
    // whole album is taken in any case.
    if (options.GetSelectedOnly() && !nothingSelected) {
        // Copy duplicates the pointers, not the references. Clearing chosen without releasing
        // hands ownership to items; otherwise each item would be released twice.
        items.Copy(chosen);
        chosen.RemoveAll();
    } else {
        GetAllItems(items);
    }
    // Matters when the whole album is processed and the selection is still held; after the
    // hand-over above the list is empty and nothing happens.
    ReleaseItems(chosen);
    {
        // The block ends the progress, and so enables the frame, before the item references are
        // given back.
        CScanningProgress progress(frame, cd ? kPrepareCDText : kBackupText);
        if (cd)
            PrepareForCD(items, options, &progress);
        else
            Backup(items, options, &progress);
    }
    ReleaseItems(items);
}

void CAlbumDoc::OnBackupCommand()
{
    RunBackupCommand(FALSE);
}

void CAlbumDoc::OnPrepareCDCommand()
{
    RunBackupCommand(TRUE);
}

// ---- restore and merge ------------------------------------------------------------------------

void CAlbumDoc::OnRestoreCommand()
{
    if (!m_pStorage || IsStorageReadOnly())
        return;
    const HWND frame = GetFrameWindow();
    CRestoreOptions options;
    options.LoadRestoreSettings();
    CRestoreDlg dialog(CWnd::FromHandle(frame), &options);
    if (dialog.DoModal() != IDOK)
        return;
    RepaintFrame(frame);
    options.SaveRestoreSettings();
    // Must be declared before the conflict resolver, whose callback holds a reference to it:
    // locals are destroyed in reverse order, so the resolver goes first.
    CScanningProgress progress(frame, kRestoreText);
    CMappingDialogMapper mapper(frame);
    // A conflict question hides the scanning dialog while it is up and shows it again afterwards,
    // so the two windows do not cover each other.
    CConflictDialogResolver conflicts(frame, [&](BOOL show) { progress.ShowWhileRunning(show); });
    Restore(options, FALSE, &progress, &mapper, &conflicts);
}

void CAlbumDoc::OnMergeCommand()
{
    // Offers the source file named in the settings; MergeAlbumFile takes any other path in the
    // same way and lets the user confirm it.
    MergeAlbumFile(ReadSettingString(kSection, "MergeFileName", ""));
}

void CAlbumDoc::MergeAlbumFile(LPCTSTR sourcePath)
{
    if (!m_pStorage || IsStorageReadOnly())
        return;
    const HWND frame = GetFrameWindow();
    CRestoreOptions options;
    options.LoadMergeSettings(sourcePath);
    CMergeAlbumDlg dialog(CWnd::FromHandle(frame), &options, m_strPathName);
    if (dialog.DoModal() != IDOK)
        return;
    RepaintFrame(frame);
    // Saved only after OK, so a cancelled dialog leaves the stored choices as they were.
    options.SaveMergeSettings();
    CScanningProgress progress(frame, kRestoreText);
    CMappingDialogMapper mapper(frame);
    CConflictDialogResolver conflicts(frame, [&](BOOL show) { progress.ShowWhileRunning(show); });
    Merge(options, &progress, &mapper, &conflicts);
}

// ---- import -----------------------------------------------------------------------------------

void CAlbumDoc::Import()
{
    if (!m_pStorage || IsStorageReadOnly())
        return;
    const HWND frame = GetFrameWindow();
    // An installed opener takes precedence; without one the user chooses a filter through
    // OpenChosenImportFilter.
    const ImportFilterOpener& installed = GetImportFilterOpener();
    const ImportFilterOpener opener
        = installed ? installed : ImportFilterOpener(&OpenChosenImportFilter);
    // The opener calls back with the opened source, which is only lent for that call. The progress
    // is made inside the callback, so the frame stays enabled while the filter is being chosen.
    opener(frame, [this, frame](IImportDataSource& source) {
        RepaintFrame(frame);
        CScanningProgress progress(frame, kImportText);
        CMappingDialogMapper mapper(frame);
        CConflictDialogResolver conflicts(
            frame, [&](BOOL show) { progress.ShowWhileRunning(show); });
        return ImportFrom(source, &mapper, &conflicts, &progress);
    });
}

// ---- restore into a new album -----------------------------------------------------------------

BOOL RestoreIntoNewAlbum(HWND owner, CString& albumPath)
{
    // A document without a window of its own does the work. Every step sets or leaves restored,
    // and the clean-up at the end depends on that one flag.
    auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    doc->LoadSettings();
    CString path;
    BOOL restored = FALSE;
    // Both questions come before the file is made, so that a cancel leaves no file behind
    // and never overwrites an album for nothing.
    CRestoreOptions options;
    options.LoadRestoreSettings();
    if (doc->RunNewAlbumWizard(owner, TRUE, nullptr, path, nullptr)) {
        CRestoreDlg dialog(CWnd::FromHandle(owner), &options);
        if (dialog.DoModal() == IDOK) {
            RepaintFrame(owner);
            options.SaveRestoreSettings();
            // Kept aside because restoring with settings copies the backup's settings, its album
            // name among them, over the document's.
            const CString name = doc->GetSettings().albumName;
            doc->SetPathName(path, FALSE);
            doc->GetSettings().itemRoot = GetPathRoot(path);
            // Remembers whether this call made the file, since only then may a failure delete it.
            const BOOL made = CreateAlbumFile(owner, path);
            if (made && doc->OpenStorage(path, FALSE)) {
                doc->SetWriteCategories(TRUE);
                // The new file gets its settings and categories written before the restore starts;
                // if even that fails, the restore is not tried.
                if (!doc->SaveDocData()) {
                    AppMessageBox(
                        owner, FormatResString(kErrorWritingFile, path), MB_OK | MB_ICONSTOP);
                } else {
                    CScanningProgress progress(owner, kRestoreText);
                    CMappingDialogMapper mapper(owner);
                    CConflictDialogResolver conflicts(
                        owner, [&](BOOL show) { progress.ShowWhileRunning(show); });
                    CAlbumRestore restore(*doc, owner, &progress, &mapper, &conflicts);
                    // TRUE takes over the backup's settings and window layout. The result is FALSE
                    // for a cancelled run as well as a failed one, so a half-filled album is not
                    // kept.
                    restored = restore.Restore(options, TRUE);
                }
                if (restored) {
                    // The backup's settings came with it; the name is the one just given.
                    doc->GetSettings().albumName = name;
                    doc->GetSettings().settingsChanged = 1;
                    doc->SetWriteCategories(TRUE);
                    // A second save, because the name and the changed settings are so far only in
                    // memory; if it fails, the whole restore counts as failed.
                    restored = doc->SaveDocData();
                    if (!restored)
                        AppMessageBox(
                            owner, FormatResString(kErrorWritingFile, path), MB_OK | MB_ICONSTOP);
                }
                // The storage has to let go of the file before it can be deleted below or opened
                // by the album's window.
                doc->ReleaseStorage();
            }
            if (made && !restored)
                DeleteFile(path);
        }
    }
    doc = nullptr; // the album's own window opens it afresh
    // If the album cannot be connected, the restored file stays on disk, but the caller gets FALSE
    // and albumPath is left untouched.
    if (!restored || !ConnectNewAlbum(owner, path))
        return FALSE;
    albumPath = path;
    return TRUE;
}
