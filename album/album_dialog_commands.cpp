// album/album_dialog_commands.cpp
//
// The album's commands that ask first: "&Add Files..." (the scan-folder dialog, then the
// scan with its progress) and "&Change Image Path..." (the change-path dialog, then the path
// repair of album/path_repair.cpp on all or the selected items).
#include "album/album_document.h"
#include "album/document_settings.h"
#include "album/item_records.h"
#include "album/scan_folder_dlg.h"
#include "core/dialogs/change_path_dlg.h"
#include "core/path_functions.h"
#include "core/string_resources.h"

#include "platform/ole/com_ptr.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {

constexpr UINT kOperationCompleteText = 59717;

CString AddedFilesText(int added)
{
    if (added == 0)
        return "No new files were added to the album.";
    CString text;
    text.Format(added == 1 ? "%d file added to the album." : "%d files added to the album.", added);
    return text;
}

} // namespace

void CAlbumDoc::OnAddFilesCommand()
{
    // A scratch record: the album's custom fields with empty values and its categories.
    ItemInitialValues initial;
    for (INT_PTR i = 0; i < m_settings.customFieldNames.GetSize(); ++i)
        initial.fieldValues.SetAt(m_settings.customFieldNames[i], "");
    initial.categoryNames.Copy(GetCategoryNames());
    HWND owner = GetFrameWindow();
    CScanFolderDlg dialog(CWnd::FromHandle(owner), &initial);
    dialog.m_filter = "*.*";
    dialog.m_categoryPerSubfolder = m_settings.categoriesFromFolders ? TRUE : FALSE;
    if (dialog.DoModal() != IDOK)
        return;
    m_settings.categoriesFromFolders = dialog.m_categoryPerSubfolder ? 1 : 0;
    const int before = GetItemCount();
    ScanFolderWithProgress(
        owner, dialog.m_folder, dialog.m_includeSubfolders, dialog.m_filter, &initial);
    if (!m_settings.cancel) {
        // The files already in the album are skipped, so the count is what the album gained.
        CString message = LoadResString(kOperationCompleteText);
        message += "\n\n";
        message += AddedFilesText(std::max(0, GetItemCount() - before));
        AppMessageBox(owner, message, MB_OK | MB_ICONINFORMATION);
    }
}

void CAlbumDoc::OnChangeImagePathCommand()
{
    // The views' chosen items, each once, with a reference.
    CPtrArray collected;
    Notify(nullptr, kHintCollectChosenItems, reinterpret_cast<DWORD_PTR>(&collected));
    std::vector<ComPtr<CImageItem>> held; // the references behind chosen
    CArray<CImageItem*, CImageItem*> chosen;
    std::set<void*> seen;
    for (INT_PTR i = 0; i < collected.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(collected[i]));
        if (seen.insert(item.Get()).second) {
            chosen.Add(item.Get());
            held.push_back(std::move(item));
        }
    }

    CRelinkOptions options;
    options.Load();
    CChangePathDlg dialog(CWnd::FromHandle(GetFrameWindow()));
    dialog.m_images = options.images != 0;
    dialog.m_soundFiles = options.sounds != 0;
    dialog.m_musicFiles = options.music != 0;
    dialog.m_replaceDrive = options.replaceDrive != 0;
    dialog.m_replaceFolder = options.replaceFolder != 0;
    dialog.m_findWhat = options.findWhat;
    dialog.m_replaceWith = options.replaceWith;
    dialog.m_scope = chosen.GetSize() > 1 ? 1 : 0;
    dialog.m_initialDrive = m_settings.itemRoot.IsEmpty() ? GetCurrentRoot() : m_settings.itemRoot;
    if (CImageItem* current = GetCurrentItem()) {
        CString path;
        current->GetPath(path);
        GetPathWithoutRoot(GetFileFolder(path), dialog.m_findWhat);
    }

    if (dialog.DoModal() == IDOK && (dialog.m_replaceDrive || dialog.m_replaceFolder)) {
        options.images = dialog.m_images ? 1 : 0;
        options.sounds = dialog.m_soundFiles ? 1 : 0;
        options.music = dialog.m_musicFiles ? 1 : 0;
        options.replaceDrive = dialog.m_replaceDrive ? 1 : 0;
        options.replaceFolder = dialog.m_replaceFolder ? 1 : 0;
        options.findWhat = dialog.m_findWhat;
        options.replaceWith = dialog.m_replaceWith;
        options.Save();
        ChangeImagePath(options, dialog.m_scope == 1 ? &chosen : nullptr, dialog.m_initialDrive,
            dialog.m_newDrive);
    }
}
