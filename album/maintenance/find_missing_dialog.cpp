// album/maintenance/find_missing_dialog.cpp
//
// The Find Missing Files dialog over the missing-file finder.
#include "album/maintenance/find_missing_dialog.h"

#include "core/dialogs/dialog_functions.h"
#include "core/file_functions.h"
#include "core/look_alike_search.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/album_dialogs.h"

#include <atomic>
#include <mutex>

// One search of the dialog, run by a worker thread. The worker owns entries, found and failed
// until it posts kDoneMessage; where is shared under lock; stop is set by the dialog's
// thread and read by the worker between folders and files.
struct MissingFileSearch final : IMaintenanceProgress {
    MissingFileSearch(IAlbumMaintenanceDoc& d, HWND w)
        : doc(d)
        , dialog(w)
    {
    }

    // Runs on the worker thread. The text is stored before the flag is tried, so a call that posts
    // nothing still replaces where, and a notice already queued can show the newer text.
    void SetText(LPCTSTR text) override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            where = text;
        }
        // One notice at a time: a tree of thousands of folders does not flood the queue.
        if (!progressPosted.exchange(true))
            ::PostMessage(dialog, kProgressMessage, 0, 0);
    }
    BOOL IsCancelled() override { return stop.load(); }

    static constexpr UINT kProgressMessage = WM_APP + 0x31;
    static constexpr UINT kDoneMessage = WM_APP + 0x32;

    IAlbumMaintenanceDoc& doc;
    const HWND dialog;
    CStringArray folders;
    BOOL subfolders = TRUE;
    std::vector<MissingFile> entries; // a copy of the dialog's; taken back when done
    int found = 0;
    bool failed = false; // the search threw (out of memory): nothing to take back
    HANDLE thread = nullptr;
    std::atomic<bool> stop { false };
    std::atomic<bool> progressPosted { false };
    std::mutex lock; // guards where
    CString where; // the folder or missing file the search is at
};

namespace {

DWORD WINAPI SearchMain(LPVOID parameter)
{
    auto* search = static_cast<MissingFileSearch*>(parameter);
    // An exception leaving a thread procedure would end the whole program. Here it becomes the
    // failed flag, and the done message is posted either way, so the dialog does not stay in its
    // searching state.
    try {
        search->found = FindMissingFiles(
            search->doc, search->folders, search->subfolders, search->entries, search);
    } catch (...) {
        search->failed = true;
    }
    ::PostMessage(search->dialog, MissingFileSearch::kDoneMessage, 0, 0);
    return 0;
}

// The controls that choose what is searched, and Relink.
const int kSearchLockedControls[]
    = { IDC_FIND_MISSING_FOLDER, IDC_ALBUM_BROWSE, IDC_FIND_MISSING_ADD, IDC_FIND_MISSING_FOLDERS,
          IDC_FIND_MISSING_REMOVE, IDC_FIND_MISSING_SUBFOLDERS, IDOK };

void SetRowChecked(HWND list, int row, bool checked)
{
    // A list view keeps its check box in bits 12 to 15 as a state image index: 1 is an empty box
    // and 2 a ticked one, so ticked is 0x2000 and unticked 0x1000. The mask limits the change to
    // those bits.
    LVITEM item {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
    ::SendMessage(
        list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

bool IsRowChecked(HWND list, int row)
{
    // Reads back what SetRowChecked writes: 0x2000 >> 12 is 2, a ticked row.
    const auto state = static_cast<UINT>(
        ::SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK));
    return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

BOOL IsFolder(LPCTSTR path)
{
    const DWORD attributes = GetFileAttributes(path);
    // The failure value has all bits set, the directory bit among them, so it must be ruled out
    // first or a missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The nearest folder that still exists above a missing file: where a look usually starts.
CString NearestFolder(const CString& missing)
{
    // Climbs one level at a time. For /photos/2010/trip/a.jpg with just /photos left, it tries
    // /photos/2010/trip, then /photos/2010, and returns /photos. A parent equal to its child is
    // the top and ends the loop; when no level exists the result is empty.
    CString folder = GetFileFolder(missing);
    while (!folder.IsEmpty() && !IsFolder(folder)) {
        const CString up = GetFileFolder(folder);
        if (up == folder)
            break;
        folder = up;
    }
    return IsFolder(folder) ? folder : CString();
}

} // namespace

BEGIN_MESSAGE_MAP(CFindMissingFilesDlg, CContextHelpDialog)
ON_BN_CLICKED(IDC_ALBUM_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_FIND_MISSING_ADD, OnAddFolder)
ON_BN_CLICKED(IDC_FIND_MISSING_REMOVE, OnRemoveFolder)
ON_BN_CLICKED(IDC_FIND_MISSING_SEARCH, OnFind)
ON_WM_DESTROY()
ON_MESSAGE(MissingFileSearch::kProgressMessage, OnSearchProgress)
ON_MESSAGE(MissingFileSearch::kDoneMessage, OnSearchDone)
END_MESSAGE_MAP()

CFindMissingFilesDlg::CFindMissingFilesDlg(
    CWnd* parent, IAlbumMaintenanceDoc& doc, std::vector<MissingFile> entries)
    : m_doc(doc)
    , m_entries(std::move(entries))
{
    InitModalIndirect(FindAlbumDialog(IDD_FIND_MISSING_FILES), parent);
}

CFindMissingFilesDlg::~CFindMissingFilesDlg()
{
    // Does nothing when OnDestroy has already stopped the search, since m_search is null by then.
    StopSearch();
}

BOOL CFindMissingFilesDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_LIST);
    // The check-box style supplies the state images that SetRowChecked chooses between, so it is
    // set before the rows are filled.
    const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES;
    ::SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    RECT client {};
    ::GetClientRect(list, &client);
    const int width = client.right - client.left;
    ListViewInsertColumn(list, 0, "Missing file", width * 2 / 5);
    ListViewInsertColumn(list, 1, "Found", width * 2 / 5);
    // The last column takes what the integer division leaves: a width of 503 gives 201, 201 and
    // 101.
    ListViewInsertColumn(list, 2, "Matched by", width - 2 * (width * 2 / 5));
    for (size_t i = 0; i < m_entries.size(); ++i)
        ShowRow(static_cast<int>(i));
    ::CheckDlgButton(m_hWnd, IDC_FIND_MISSING_SUBFOLDERS, BST_CHECKED);
    // The first entry alone suggests the start folder. The field is blank when no folder above
    // that file exists any more.
    if (!m_entries.empty())
        ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_FOLDER, NearestFolder(m_entries[0].missingPath));
    CString status;
    status.Format(
        m_entries.size() == 1 ? "%lu item has lost its file." : "%lu items have lost their files.",
        static_cast<unsigned long>(m_entries.size()));
    ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_STATUS, status);
    return TRUE;
}

void CFindMissingFilesDlg::ShowRow(int row)
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_LIST);
    // Row i shows m_entries[i], and OnOK reads the ticks back by the same index. The tick is set
    // from foundPath on each call, so ticks changed by hand are lost when a finished search
    // redraws the rows.
    const MissingFile& entry = m_entries[static_cast<size_t>(row)];
    ListViewSetCell(list, row, 0, entry.missingPath);
    ListViewSetCell(list, row, 1, entry.foundPath);
    ListViewSetCell(list, row, 2, DescribeMatch(entry.matchedBy));
    SetRowChecked(list, row, !entry.foundPath.IsEmpty());
}

void CFindMissingFilesDlg::OnBrowse()
{
    const CString chosen = BrowseForFolderPath(m_hWnd, "Look for the missing files in", FALSE,
        GetDlgItemString(m_hWnd, IDC_FIND_MISSING_FOLDER));
    if (!chosen.IsEmpty())
        ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_FOLDER, chosen);
}

BOOL CFindMissingFilesDlg::AddFolder(const CString& folder)
{
    if (!IsFolder(folder)) {
        CString text;
        text.Format("The folder \"%s\" does not exist.", LPCTSTR(folder));
        AppMessageBox(m_hWnd, text, MB_OK | MB_ICONEXCLAMATION);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_FIND_MISSING_FOLDER));
        return FALSE;
    }
    HWND folders = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_FOLDERS);
    // LB_FINDSTRINGEXACT ignores case and -1 searches the whole list, so C:\Pics is not added
    // beside c:\pics. A folder that is already listed still gives TRUE, and the callers clear the
    // field as they do after an addition.
    if (::SendMessage(folders, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
            reinterpret_cast<LPARAM>(LPCTSTR(folder)))
        == LB_ERR)
        ::SendMessage(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCTSTR(folder)));
    return TRUE;
}

void CFindMissingFilesDlg::OnAddFolder()
{
    CString folder = GetDlgItemString(m_hWnd, IDC_FIND_MISSING_FOLDER);
    folder.Trim();
    // A refused folder stays in the field so that it can be corrected.
    if (!folder.IsEmpty() && AddFolder(folder))
        ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_FOLDER, "");
}

void CFindMissingFilesDlg::OnRemoveFolder()
{
    HWND folders = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_FOLDERS);
    const LRESULT at = ::SendMessage(folders, LB_GETCURSEL, 0, 0);
    if (at != LB_ERR)
        ::SendMessage(folders, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
}

void CFindMissingFilesDlg::OnFind()
{
    if (m_search) {
        OnCancel(); // the button reads Stop while a search runs
        return;
    }
    HWND folders = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_FOLDERS);
    // A folder typed and not yet added is meant to be searched too.
    CString typed = GetDlgItemString(m_hWnd, IDC_FIND_MISSING_FOLDER);
    typed.Trim();
    if (!typed.IsEmpty()) {
        if (!AddFolder(typed))
            return;
        ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_FOLDER, "");
    }
    // Held in a local until the worker exists. m_search is set after that, so each early return
    // below frees the search and leaves the dialog idle.
    auto search = std::make_shared<MissingFileSearch>(m_doc, m_hWnd);
    const int count = static_cast<int>(::SendMessage(folders, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[MAX_PATH] = {};
        ::SendMessage(folders, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        search->folders.Add(text);
    }
    if (search->folders.GetSize() == 0) {
        AppMessageBox(m_hWnd, "Choose a folder to look in.", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    search->subfolders = ::IsDlgButtonChecked(m_hWnd, IDC_FIND_MISSING_SUBFOLDERS) == BST_CHECKED;
    // The worker fills in its own copy, so a stopped or failed search leaves m_entries as they
    // were.
    search->entries = m_entries;
    // Stays suspended until m_search is set and the controls are locked. The worker gets a raw
    // pointer, so the object must be kept by m_search until the thread has been waited for.
    search->thread = CreateThread(nullptr, 0, SearchMain, search.get(), CREATE_SUSPENDED, nullptr);
    if (!search->thread) {
        AppMessageBox(m_hWnd, "The search could not be started.", MB_OK | MB_ICONSTOP);
        return;
    }
    m_search = search;
    EnableForSearch(TRUE);
    ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_STATUS, "Searching...");
    ResumeThread(search->thread);
}

LRESULT CFindMissingFilesDlg::OnSearchProgress(WPARAM, LPARAM)
{
    if (!m_search)
        return 0;
    CString where;
    {
        std::lock_guard<std::mutex> guard(m_search->lock);
        where = m_search->where;
    }
    // From here SetText can post the next notice; until now its texts just replaced each other in
    // where.
    m_search->progressPosted = false;
    if (m_search->stop)
        return 0; // the status says it is stopping
    CString status;
    status.Format("Searching: %s", LPCTSTR(where));
    ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_STATUS, status);
    return 0;
}

LRESULT CFindMissingFilesDlg::OnSearchDone(WPARAM, LPARAM)
{
    if (!m_search)
        return 0;
    // This local reference keeps the search alive after m_search is reset, because its results are
    // still read below.
    const std::shared_ptr<MissingFileSearch> search = m_search;
    WaitForSingleObject(search->thread, INFINITE); // it has posted its last message
    CloseHandle(search->thread);
    m_search.reset();
    EnableForSearch(FALSE);
    // Applies even to a worker that got to the end: a Stop pressed after the last file but before
    // this message arrives still drops the results.
    if (search->stop) {
        ::SetDlgItemText(
            m_hWnd, IDC_FIND_MISSING_STATUS, "The search was cancelled. Nothing was changed.");
        return 0;
    }
    if (search->failed) {
        ::SetDlgItemText(
            m_hWnd, IDC_FIND_MISSING_STATUS, "The search failed. Nothing was changed.");
        return 0;
    }
    m_entries = std::move(search->entries);
    int found = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        ShowRow(static_cast<int>(i));
        found += m_entries[i].foundPath.IsEmpty() ? 0 : 1;
    }
    CString status;
    status.Format(
        "Found %d of %lu missing files.", found, static_cast<unsigned long>(m_entries.size()));
    ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_STATUS, status);
    return 0;
}

void CFindMissingFilesDlg::OnCancel()
{
    if (!m_search) {
        CContextHelpDialog::OnCancel();
        return;
    }
    // The dialog stays open after this. It closes on a Cancel pressed once OnSearchDone has
    // cleared m_search.
    m_search->stop = true;
    ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_STATUS, "Stopping the search...");
}

void CFindMissingFilesDlg::StopSearch()
{
    if (!m_search)
        return;
    m_search->stop = true;
    // Blocks the dialog's thread until the worker has noticed stop and ended. The worker's notices
    // are posted, not sent, so they do not wait for this thread in turn.
    WaitForSingleObject(m_search->thread, INFINITE);
    CloseHandle(m_search->thread);
    m_search.reset();
}

void CFindMissingFilesDlg::OnDestroy()
{
    // The worker posts to this window: it ends before the window goes.
    StopSearch();
    CContextHelpDialog::OnDestroy();
}

void CFindMissingFilesDlg::EnableForSearch(BOOL searching)
{
    // Cancel and the Find button are not among these controls, so the search can still be stopped.
    for (int id : kSearchLockedControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), !searching);
    ::SetDlgItemText(m_hWnd, IDC_FIND_MISSING_SEARCH, searching ? "&Stop" : "&Find");
}

void CFindMissingFilesDlg::OnOK()
{
    if (m_search)
        return; // Relink waits for the search (Enter while it runs)
    HWND list = ::GetDlgItem(m_hWnd, IDC_FIND_MISSING_LIST);
    std::vector<bool> accepted(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        accepted[i] = IsRowChecked(list, static_cast<int>(i));
    m_relinked = RelinkFoundFiles(m_doc, m_entries, accepted);
    EndDialog(IDOK);
}

int OfferToFindMissingFiles(HWND owner, IAlbumMaintenanceDoc& doc)
{
    std::vector<MissingFile> missing;
    ListMissingFiles(doc, missing);
    if (missing.empty())
        return 0;
    CFindMissingFilesDlg dialog(CWnd::FromHandle(owner), doc, std::move(missing));
    // Any other way out, including a dialog that could not be opened, counts as nothing relinked.
    if (dialog.DoModal() != IDOK)
        return 0;
    return dialog.GetRelinkedCount();
}
