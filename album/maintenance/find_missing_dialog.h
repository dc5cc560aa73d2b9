// album/maintenance/find_missing_dialog.h
//
// "Find Missing Files" (dialog 630), offered by Detect Broken Links when items of the album
// have lost their files: the items are listed with their missing paths; the person adds the
// folders to look in, Find fills in the file found for each item and what it agreed on (and
// ticks it), and Relink gives the ticked items their found files, keeping their fields.
#pragma once

#include "album/maintenance/missing_file_finder.h"
#include "core/dialogs/base_sheet.h"

#include <vector>

class CFindMissingFilesDlg : public CContextHelpDialog {
public:
    CFindMissingFilesDlg(CWnd* parent, IAlbumMaintenanceDoc& doc, std::vector<MissingFile> entries);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // How many items Relink relinked.
    int GetRelinkedCount() const { return m_relinked; }

protected:
    void OnBrowse();
    void OnAddFolder();
    void OnRemoveFolder();
    void OnFind();
    void ShowRow(int row);
    // Adds the folder to the list unless it is listed; FALSE (the person told) when it is no
    // folder.
    BOOL AddFolder(const CString& folder);

    IAlbumMaintenanceDoc& m_doc;
    std::vector<MissingFile> m_entries;
    int m_relinked = 0;

    DECLARE_MESSAGE_MAP()
};

// After Detect Broken Links: the dialog for the album's items whose files are missing, when
// there are any and the album takes edits. Returns how many items were relinked.
int OfferToFindMissingFiles(HWND owner, IAlbumMaintenanceDoc& doc);
