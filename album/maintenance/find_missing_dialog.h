// album/maintenance/find_missing_dialog.h
//
// "Find Missing Files" (dialog 630), offered by Detect Broken Links when items of the album
// have lost their files: the items are listed with their missing paths; the person adds the
// folders to look in, Find fills in the file found for each item and what it agreed on (and
// ticks it), and Relink gives the ticked items their found files, keeping their fields.
//
// Find runs on a worker thread, so the dialog keeps answering while large folders are read:
// the status line tells where the search is, Find becomes Stop, and Stop or Cancel stops the
// search. The worker searches a copy of the entries; the dialog's thread takes its results
// over when the worker reports it is done, and drops them when it was stopped,
// so a stopped search changes nothing.
#pragma once

#include "album/maintenance/missing_file_finder.h"
#include "core/dialogs/base_sheet.h"

#include <memory>
#include <vector>

struct MissingFileSearch;

class CFindMissingFilesDlg : public CContextHelpDialog {
public:
    CFindMissingFilesDlg(CWnd* parent, IAlbumMaintenanceDoc& doc, std::vector<MissingFile> entries);

    ~CFindMissingFilesDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    // While a search runs: stops it, and the dialog stays.
    void OnCancel() override;

    // Whether a search is running.
    BOOL IsSearching() const { return m_search != nullptr; }

    // How many items Relink relinked.
    int GetRelinkedCount() const { return m_relinked; }

protected:
    void OnBrowse();
    void OnAddFolder();
    void OnRemoveFolder();
    void OnFind();
    void OnDestroy();
    // The worker's messages: where it is now, and that it has ended.
    LRESULT OnSearchProgress(WPARAM, LPARAM);
    LRESULT OnSearchDone(WPARAM, LPARAM);
    // Stops the running search and waits for its worker; its results are dropped.
    void StopSearch();
    // The controls that change what is searched or the album: off while a search runs.
    void EnableForSearch(BOOL searching);
    void ShowRow(int row);
    // Adds the folder to the list unless it is listed; FALSE (the person told) when it is no
    // folder.
    BOOL AddFolder(const CString& folder);

    IAlbumMaintenanceDoc& m_doc;
    std::vector<MissingFile> m_entries;
    int m_relinked = 0;
    std::shared_ptr<MissingFileSearch> m_search; // the running search; null when none

    DECLARE_MESSAGE_MAP()
};

// After Detect Broken Links: the dialog for the album's items whose files are missing, when
// there are any and the album takes edits. Returns how many items were relinked.
int OfferToFindMissingFiles(HWND owner, IAlbumMaintenanceDoc& doc);
