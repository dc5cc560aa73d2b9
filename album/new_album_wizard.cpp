// album/new_album_wizard.cpp
//
// The new-album wizard's two pages of its own, the wizard as the album document runs it,
// and the making of the album the wizard describes. Every refusal of a page shows one
// message and leaves the page with the named control focused; nothing reaches the settings
// before the values pass.
#include "album/new_album_wizard.h"

#include "album/album_document.h"
#include "album/album_setup_pages.h"
#include "album/album_storage.h"
#include "album/document_settings.h"
#include "core/album_list.h"
#include "core/data_folders.h"
#include "core/default_actions.h"
#include "core/dialogs/dialog_functions.h"
#include "core/file_functions.h"
#include "core/look_alike_search.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "platform/ole/com_ptr.h"
#include "resources/corvan/album_dialogs.h"

#include "platform/win32/comctl/comctl.h"

#include <memory>

namespace {

constexpr UINT kUntitledAlbum = 59561;
constexpr UINT kCreateFolderTitle = 59445;
constexpr UINT kNoNameText = 59446;
constexpr UINT kNoFolderText = 59447;
constexpr UINT kAlbumExtension = 59395;
constexpr UINT kAlbumExistsQuestion = 59534;
constexpr UINT kReadOnlyDriveText = 59568;
constexpr UINT kNewAlbumWizardDropFolderTitle = 59436;
constexpr UINT kScanFolderTitle = 59444;
constexpr UINT kNewAlbumWizardSoundFolderTitle = 59903;
constexpr UINT kNoSuchFolderText = 59503;
constexpr UINT kNewAlbumWizardSetupCaption = 59410;
constexpr UINT kCannotCreateAlbum = 59431;
constexpr UINT kErrorWritingFile = 57346;
constexpr UINT kNewAlbumWizardBrowseIcon = 320;
constexpr UINT kNewAlbumWizardBrowseTip = 59489;
constexpr const char* kNewAlbumWizardHistorySection = "AlbumMan";

// GetFileAttributes reports failure as a value with every bit set, so that value is ruled out
// first; otherwise a missing path would pass the directory test. A path that names a file gives
// FALSE.
BOOL IsExistingFolder(LPCTSTR path)
{
    const DWORD attributes = ::GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// TRUE when the album list names the path already.
BOOL IsListedAlbum(LPCTSTR path)
{
    CPtrArray entries;
    LoadAlbumList(entries);
    BOOL listed = FALSE;
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        auto* entry = static_cast<CAlbumListEntry*>(entries[i]);
        // The loop runs on after a match because it also frees the entries: LoadAlbumList fills
        // the array with plain pointers, and each is deleted here. The comparison is exact, letter
        // case included.
        listed = listed || entry->path == path;
        delete entry;
    }
    return listed;
}

CString ComboText(HWND dialog, int id)
{
    return GetDlgItemString(dialog, id);
}

// Refuses with the message and focuses the control.
BOOL Refuse(HWND dialog, UINT textId, int controlId, const CString& insert = CString())
{
    // With an insert the text is a format that takes it, as the missing scan folder's message
    // does; with an empty insert the resource is shown as it stands.
    const CString text = insert.IsEmpty() ? LoadResString(textId) : FormatResString(textId, insert);
    AppMessageBox(dialog, text, MB_OK | MB_ICONSTOP);
    ::SetFocus(::GetDlgItem(dialog, controlId));
    // The result is FALSE in every case, so a page can return Refuse(...) as its own answer and
    // stay open.
    return FALSE;
}

} // namespace

// ---- the location page ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNewAlbumCreatePage, CWizardPicturePage)
ON_BN_CLICKED(IDC_ALBUM_BROWSE, OnBrowse)
END_MESSAGE_MAP()

CNewAlbumCreatePage::CNewAlbumCreatePage(LPCTSTR name, BOOL lastPage)
    : CWizardPicturePage(FindAlbumDialog(IDD_NEW_ALBUM_CREATE))
    , m_lastPage(lastPage)
    , m_folder(GetAlbumsFolder())
    , m_albumName(name && *name ? CString(name) : LoadResString(kUntitledAlbum))
{
}

BOOL CNewAlbumCreatePage::OnInitDialog()
{
    SetItemHelpId(m_hWnd, IDC_NEW_ALBUM_NAME, 6201);
    SetItemHelpId(m_hWnd, IDC_NEW_ALBUM_FOLDER, 6202);
    SetItemHelpId(m_hWnd, IDC_ALBUM_BROWSE, 6202);
    const CString browse = LoadResString(kNewAlbumWizardBrowseTip);
    const IconButton buttons[] = { { IDC_ALBUM_BROWSE, kNewAlbumWizardBrowseIcon, browse } };
    SetIconButtons(m_hWnd, buttons);
    LoadComboHistory(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_FOLDER), kNewAlbumWizardHistorySection,
        "LRUCreateFolder", FALSE);
    // The combo's history is loaded before this call, since the base class moves the members into
    // the controls and DoDataExchange then selects the folder in the filled list.
    CWizardPicturePage::OnInitDialog();
    return TRUE;
}

// The folder combo is exchanged by hand in both directions: SelectOrSetComboText on the way in,
// the plain text on the way out. Nothing is trimmed or checked here; TakeValues does that after
// UpdateData.
void CNewAlbumCreatePage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_NEW_ALBUM_NAME, m_albumName);
    HWND folder = ::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_FOLDER);
    if (!pDX->m_bSaveAndValidate)
        SelectOrSetComboText(folder, m_folder);
    else
        m_folder = ComboText(m_hWnd, IDC_NEW_ALBUM_FOLDER);
}

BOOL CNewAlbumCreatePage::OnSetActive()
{
    // m_lastPage is the wizard's short form, where this is the sole page and so carries Finish. In
    // the long form the general page follows, so the button is Next. Back is not offered in either
    // case, as no page comes before this one.
    if (GetSheet())
        GetSheet()->SetWizardButtons(m_lastPage ? PSWIZB_FINISH : PSWIZB_NEXT);
    return CWizardPicturePage::OnSetActive();
}

// The checks run from the cheapest to those that touch the disk, and the first that fails ends the
// call. Settings, history and m_path are written after the last check, so a refused value reaches
// none of them.
BOOL CNewAlbumCreatePage::TakeValues()
{
    if (!UpdateData(TRUE))
        return FALSE;
    m_albumName.Trim();
    m_folder.Trim();
    if (m_albumName.IsEmpty())
        return Refuse(m_hWnd, kNoNameText, IDC_NEW_ALBUM_NAME);
    if (m_folder.IsEmpty())
        return Refuse(m_hWnd, kNoFolderText, IDC_NEW_ALBUM_FOLDER);
    // CreateFolderPath may make the folder now, ahead of the remaining checks. Nothing below
    // removes it again if one of them refuses.
    if (!CreateFolderPath(m_hWnd, m_folder, TRUE, TRUE)) {
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_FOLDER));
        return FALSE;
    }
    // Both parts are trimmed by now: the folder "C:\Albums" and the typed name " Trip " give
    // "C:\Albums\Trip" plus the extension from the resources.
    const CString path = CombinePath(m_folder, m_albumName) + LoadResString(kAlbumExtension);
    // An existing file is accepted on Yes alone. No is the default button, so pressing Enter does
    // not agree to replace an album, and the name gets the focus to be changed.
    if (IsExistingFile(path)
        && AppMessageBox(m_hWnd, FormatResString(kAlbumExistsQuestion, path),
               MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
            != IDYES) {
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_NAME));
        return FALSE;
    }
    BOOL readOnly = FALSE, removable = FALSE, cdrom = FALSE, network = FALSE, writable = TRUE;
    DWORD serial = 0;
    GetPathProperties(m_folder, &readOnly, &removable, &cdrom, &network, &serial, &writable);
    // A read-only place and a network place are refused with the same message; the other
    // properties fetched by the call do not affect the decision.
    if (readOnly || network)
        return Refuse(m_hWnd, kReadOnlyDriveText, IDC_NEW_ALBUM_FOLDER);
    SaveComboHistory(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_FOLDER), kNewAlbumWizardHistorySection,
        "LRUCreateFolder");
    // RunNewAlbumWizard reads this value back to preset the folder the next time. It is stored
    // when the page is left, so it stays even if the wizard is cancelled on a later page.
    WriteSettingString("General", "AlbumCreatePath", m_folder);
    // Set here alone, after the checks; RunNewAlbumWizard hands it on as the album's path.
    m_path = path;
    return TRUE;
}

BOOL CNewAlbumCreatePage::OnKillActive()
{
    return TakeValues();
}

// In the short form the wizard ends from this page, so Finish makes the same checks as Next and
// FALSE keeps the wizard open.
BOOL CNewAlbumCreatePage::OnWizardFinish()
{
    return TakeValues();
}

void CNewAlbumCreatePage::OnBrowse()
{
    // An empty result means that no folder was picked, and the one already typed stays. A picked
    // folder goes into the control alone; m_folder follows at the next UpdateData(TRUE).
    const CString chosen = BrowseForFolderPath(m_hWnd, LoadResString(kCreateFolderTitle));
    if (chosen.IsEmpty())
        return;
    ::SetDlgItemText(m_hWnd, IDC_NEW_ALBUM_FOLDER, chosen);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_FOLDER));
}

// ---- the general-properties page --------------------------------------------------------------

BEGIN_MESSAGE_MAP(CNewAlbumGeneralPage, CWizardPicturePage)
ON_BN_CLICKED(IDC_NEW_ALBUM_SUBFOLDERS, OnIncludeSubfolders)
ON_BN_CLICKED(IDC_ALBUM_BROWSE, OnBrowseDrop)
ON_BN_CLICKED(IDC_NEW_ALBUM_SCAN_BROWSE, OnBrowseScan)
ON_BN_CLICKED(IDC_ALBUM_BROWSE_SOUND, OnBrowseSound)
END_MESSAGE_MAP()

CNewAlbumGeneralPage::CNewAlbumGeneralPage(ItemInitialValues* initialValues)
    : CWizardPicturePage(FindAlbumDialog(IDD_NEW_ALBUM_GENERAL))
    , m_initialValues(initialValues)
{
}

BOOL CNewAlbumGeneralPage::OnInitDialog()
{
    SetItemHelpId(m_hWnd, IDC_NEW_ALBUM_DROP_FOLDER, 6101);
    SetItemHelpId(m_hWnd, IDC_ALBUM_BROWSE, 6101);
    SetItemHelpId(m_hWnd, IDC_NEW_ALBUM_SCAN_FOLDER, 6102);
    SetItemHelpId(m_hWnd, IDC_NEW_ALBUM_SCAN_BROWSE, 6102);
    SetItemHelpId(m_hWnd, IDC_NEW_ALBUM_SUBFOLDERS, 6103);
    SetItemHelpId(m_hWnd, IDC_NEW_ALBUM_CATEGORY_PER_FOLDER, 6104);
    SetItemHelpId(m_hWnd, IDC_NEW_ALBUM_SAVE_THUMBS, 2206);
    SetItemHelpId(m_hWnd, IDC_NEW_ALBUM_FILTER, 2606);
    const CString browse = LoadResString(kNewAlbumWizardBrowseTip);
    const IconButton buttons[] = {
        { IDC_ALBUM_BROWSE, kNewAlbumWizardBrowseIcon, browse },
        { IDC_NEW_ALBUM_SCAN_BROWSE, kNewAlbumWizardBrowseIcon, browse },
        { IDC_ALBUM_BROWSE_SOUND, kNewAlbumWizardBrowseIcon, browse },
    };
    SetIconButtons(m_hWnd, buttons);
    HWND filter = ::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_FILTER);
    LoadComboHistory(filter, kNewAlbumWizardHistorySection, "ScanFilter", TRUE);
    // A preset filter that the history lacks is put at the top of the list, so that the exchange
    // below can select it. The search covers the whole list (start index -1) and gives a negative
    // result when nothing matches: with no "*.*" in the history, the default "*.*" is inserted at
    // index 0.
    if (!m_filter.IsEmpty()
        && ::SendMessage(filter, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
               reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(m_filter)))
            < 0)
        ::SendMessage(
            filter, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(m_filter)));
    LoadComboHistory(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_SCAN_FOLDER), kNewAlbumWizardHistorySection,
        "ScanPath", FALSE);
    CWizardPicturePage::OnInitDialog();
    // Must follow the base call: it reads the check box, not the member, and the box holds
    // m_includeSubfolders only after the first exchange.
    OnIncludeSubfolders();
    return TRUE;
}

void CNewAlbumGeneralPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_NEW_ALBUM_CATEGORY_PER_FOLDER, m_categoryPerSubfolder);
    DDX_Check(pDX, IDC_NEW_ALBUM_SUBFOLDERS, m_includeSubfolders);
    DDX_Text(pDX, IDC_NEW_ALBUM_DROP_FOLDER, m_dropFolder);
    DDX_Check(pDX, IDC_NEW_ALBUM_SAVE_THUMBS, m_saveThumbs);
    DDX_Text(pDX, IDC_NEW_ALBUM_SOUND_FOLDER, m_soundFolder);
    HWND scan = ::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_SCAN_FOLDER);
    HWND filter = ::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_FILTER);
    // To the controls, the two combos are set after their lists have been filled in OnInitDialog;
    // the reading half below is then skipped.
    if (!pDX->m_bSaveAndValidate) {
        SelectOrSetComboText(scan, m_scanFolder);
        SelectOrSetComboText(filter, m_filter);
        return;
    }
    m_scanFolder = ComboText(m_hWnd, IDC_NEW_ALBUM_SCAN_FOLDER);
    // The scan folder is trimmed here, the drop folder later in OnKillActive, while the filter is
    // kept exactly as typed.
    m_scanFolder.Trim();
    m_filter = ComboText(m_hWnd, IDC_NEW_ALBUM_FILTER);
}

BOOL CNewAlbumGeneralPage::OnSetActive()
{
    if (GetSheet())
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CWizardPicturePage::OnSetActive();
}

LRESULT CNewAlbumGeneralPage::OnWizardBack()
{
    // The sheet tells the page of Back before it asks OnKillActive, which finds the flag set and
    // skips the folder checks. The 0 returned lets the sheet move to the neighbouring page.
    m_goingBack = TRUE;
    return 0;
}

LRESULT CNewAlbumGeneralPage::OnWizardNext()
{
    // The flag outlives the visit, as the page object stays for the whole wizard. Without this
    // reset, going Back once would leave the folder checks switched off for a later Next.
    m_goingBack = FALSE;
    return 0;
}

// Finish takes the page's folders as Next would: the scan folder typed here is the one the
// new album is filled from.
BOOL CNewAlbumGeneralPage::OnWizardFinish()
{
    m_goingBack = FALSE;
    return OnKillActive();
}

// Serves Next, Back and, through OnWizardFinish, Finish. The values are read from the controls
// each time; m_goingBack decides whether the folders are checked as well.
BOOL CNewAlbumGeneralPage::OnKillActive()
{
    if (!UpdateData(TRUE))
        return FALSE;
    // Clearing the subfolder box merely disables the category box, which may still be checked. The
    // member is cleared here so that categories per subfolder are not asked for without
    // subfolders.
    if (!m_includeSubfolders)
        m_categoryPerSubfolder = FALSE;
    // Going back passes over the folder checks, so a half-typed folder cannot hold the person on
    // this page.
    if (!m_goingBack) {
        m_dropFolder.Trim();
        // An empty drop folder is allowed. One that is given goes to CreateFolderPath, and the
        // page stays when that fails.
        if (!m_dropFolder.IsEmpty() && !CreateFolderPath(m_hWnd, m_dropFolder, TRUE, TRUE)) {
            ::SetFocus(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_DROP_FOLDER));
            return FALSE;
        }
        // Reset before the test, because the page can be left more than once: Next with a scan
        // folder sets 1; coming back, emptying the box and pressing Next again must end with 0.
        // The categories and custom fields pages are given the same object.
        if (m_initialValues)
            m_initialValues->scan = 0;
        if (!m_scanFolder.IsEmpty()) {
            // Unlike the drop folder, the folder to scan has to exist already; it is not created.
            if (!IsExistingFolder(m_scanFolder))
                return Refuse(m_hWnd, kNoSuchFolderText, IDC_NEW_ALBUM_SCAN_FOLDER, m_scanFolder);
            if (m_initialValues)
                m_initialValues->scan = 1;
        }
    }
    // Also when going back: the filter and the folder join their histories.
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_FILTER), kNewAlbumWizardHistorySection, "ScanFilter");
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_SCAN_FOLDER), kNewAlbumWizardHistorySection, "ScanPath");
    return TRUE;
}

// Enables or greys the category box to match the subfolder box as it stands on screen. Its check
// mark is left alone, so it returns unchanged when subfolders are switched on again.
void CNewAlbumGeneralPage::OnIncludeSubfolders()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_CATEGORY_PER_FOLDER),
        ::IsDlgButtonChecked(m_hWnd, IDC_NEW_ALBUM_SUBFOLDERS) == BST_CHECKED);
}

void CNewAlbumGeneralPage::OnBrowseDrop()
{
    const CString chosen
        = BrowseForFolderPath(m_hWnd, LoadResString(kNewAlbumWizardDropFolderTitle));
    if (!chosen.IsEmpty()) {
        ::SetDlgItemText(m_hWnd, IDC_NEW_ALBUM_DROP_FOLDER, chosen);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_DROP_FOLDER));
    }
}

void CNewAlbumGeneralPage::OnBrowseScan()
{
    const CString chosen = BrowseForFolderPath(m_hWnd, LoadResString(kScanFolderTitle));
    if (!chosen.IsEmpty()) {
        ::SetDlgItemText(m_hWnd, IDC_NEW_ALBUM_SCAN_FOLDER, chosen);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_SCAN_FOLDER));
    }
}

// The folder picked or typed here is not checked when the page is left; RunNewAlbumWizard copies
// it to the settings as it stands.
void CNewAlbumGeneralPage::OnBrowseSound()
{
    const CString chosen
        = BrowseForFolderPath(m_hWnd, LoadResString(kNewAlbumWizardSoundFolderTitle));
    if (!chosen.IsEmpty()) {
        ::SetDlgItemText(m_hWnd, IDC_NEW_ALBUM_SOUND_FOLDER, chosen);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_NEW_ALBUM_SOUND_FOLDER));
    }
}

// ---- the wizard -------------------------------------------------------------------------------

BOOL CAlbumDoc::RunNewAlbumWizard(
    HWND owner, BOOL shortForm, LPCTSTR name, CString& albumPath, NewAlbumScan* scan)
{
    // A reference into the document's own settings, so m_settings.sync must not be null here. The
    // pages work on it directly, and the general page changes it before the wizard ends; a
    // cancelled wizard does not roll that back.
    ItemInitialValues& initial = m_settings.sync->initialValues;
    CNewAlbumCreatePage create(name, shortForm);
    // The folder of the last accepted location page takes precedence over the albums folder that
    // the page's constructor put in.
    const CString lastFolder = ReadSettingString("General", "AlbumCreatePath", "");
    if (!lastFolder.IsEmpty())
        create.m_folder = lastFolder;
    CNewAlbumGeneralPage general(&initial);
    general.m_scanFolder = scan ? scan->folder : CString();
    // Without a filter from the caller the scan is preset to take every file name.
    general.m_filter = scan && !scan->filter.IsEmpty() ? scan->filter : CString("*.*");
    general.m_soundFolder = CombinePath(GetAlbumsFolder(), "Sound");
    general.m_saveThumbs = m_settings.saveThumbs != 0;
    CAlbumCategoriesPage categories(&m_categoryMap, &m_categoryNames, &initial, TRUE);
    CCustomFieldsPage fields(&m_settings.customFieldNames, TRUE, FALSE, &initial);

    // The sheet is given pointers to the pages, which are local objects. They are declared before
    // it, so they are destroyed after it and outlive DoModal.
    CBaseSheet sheet(kSheetNoApply, kNewAlbumWizardSetupCaption, CWnd::FromHandle(owner), 0);
    sheet.SetWizardMode();
    sheet.AddPage(&create);
    // In the short form these three pages are built but not added, so their members keep the
    // presets. That is why the general page's values are copied below in the long form only.
    if (!shortForm) {
        sheet.AddPage(&general);
        sheet.AddPage(&categories);
        sheet.AddPage(&fields);
    }
    // Cancelling returns before albumPath, scan and the document's name are touched.
    if (sheet.DoModal() != IDOK)
        return FALSE;

    m_settings.settingsChanged = 1;
    m_settings.albumName = create.m_albumName;
    albumPath = create.m_path;
    if (!shortForm) {
        m_settings.defaultFolder = general.m_dropFolder;
        m_settings.saveThumbs = general.m_saveThumbs ? 1 : 0;
        m_settings.categoriesFromFolders = general.m_categoryPerSubfolder ? 1 : 0;
        m_settings.soundFolder = general.m_soundFolder;
        if (scan) {
            scan->folder = general.m_scanFolder;
            scan->includeSubfolders = general.m_includeSubfolders;
            scan->filter = general.m_filter;
        }
    } else if (scan) {
        // The short form never showed a scan folder, so a preset one is dropped; to the caller an
        // empty folder means that nothing is to be scanned.
        scan->folder.Empty();
    }
    return TRUE;
}

namespace {

// The wizard on a fresh document (name and scan.folder preset the pages), then the album it
// describes: made, filled from the folder to scan, which it keeps in step, and listed.
BOOL MakeAlbumWithWizard(HWND owner, LPCTSTR name, NewAlbumScan& scan, CString& albumPath)
{
    auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
    doc->LoadSettings();
    CStringArray& fields = doc->GetSettings().customFieldNames;
    // Replaces whatever names LoadSettings brought. It has to happen before the wizard runs, as
    // the custom fields page edits this very array.
    fields.RemoveAll();
    fields.Add("Date");
    fields.Add("Location");
    CString path;
    BOOL made = FALSE;
    if (doc->RunNewAlbumWizard(owner, FALSE, name, path, &scan)) {
        doc->SetPathName(path, FALSE);
        doc->GetSettings().itemRoot = GetPathRoot(path);
        // The storage is opened only once the file has been made. If either step fails, made stays
        // FALSE and the album is neither saved nor listed.
        if (CreateAlbumFile(owner, path) && doc->OpenStorage(path, FALSE)) {
            SyncSettings* sync = doc->GetSettings().sync.get();
            if (!scan.folder.IsEmpty() && sync) {
                // The folder joins the synchronised folders before SaveDocData, so that the saved
                // album already knows it. The list takes over ownership by the move.
                auto folder = std::make_unique<SyncFolder>();
                folder->path = scan.folder;
                folder->selected = 1;
                sync->folders.push_back(std::move(folder));
                sync->includeSubfolders = scan.includeSubfolders ? 1 : 0;
                sync->filter = scan.filter;
            }
            doc->SetWriteCategories(TRUE);
            made = doc->SaveDocData();
            // The scan waits for a successful save and runs while the storage is still open. It
            // uses the initial values that the wizard's pages filled in.
            if (made && !scan.folder.IsEmpty() && sync) {
                CWaitCursor wait;
                doc->ScanFolder(
                    scan.folder, scan.includeSubfolders, scan.filter, &sync->initialValues);
            }
            // Closed in either case: the file must no longer be held open when it is deleted below
            // or opened again by the album's window.
            doc->ReleaseStorage();
            if (!made) {
                // A file without its settings and list is no album: it goes, and is not listed.
                DeleteFile(path);
                AppMessageBox(owner, FormatResString(kErrorWritingFile, path), MB_OK | MB_ICONSTOP);
            }
        }
    }
    doc = nullptr; // the album's own window opens it afresh
    // Listing is tried for an album that was really made. If it fails the result is FALSE and
    // albumPath keeps its old value.
    if (!made || !ConnectNewAlbum(owner, path))
        return FALSE;
    albumPath = path;
    return TRUE;
}

} // namespace

BOOL CreateNewAlbum(HWND owner, CString& albumPath)
{
    NewAlbumScan scan;
    // With no name the location page falls back on the untitled name from the resources, and the
    // empty scan.folder leaves the scan box blank.
    return MakeAlbumWithWizard(owner, nullptr, scan, albumPath);
}

BOOL CreateAlbumFromFolder(HWND frame, LPCTSTR folder, CString* albumPath)
{
    if (!folder || !*folder)
        return FALSE;
    NewAlbumScan scan;
    scan.folder = folder;
    CString path;
    // The folder's last part becomes the suggested album name: "D:\Photos\Rome" proposes "Rome".
    // The path goes to a local first, so the caller's string changes on success alone.
    if (!MakeAlbumWithWizard(frame, GetFileName(folder), scan, path))
        return FALSE;
    if (albumPath)
        *albumPath = path;
    return TRUE;
}

// ConnectAlbum is called only for a path the list does not hold, which avoids a second entry:
// after "C:\Albums\Trip.kda" has been replaced, its old entry is found and the result is TRUE at
// once.
BOOL ConnectNewAlbum(HWND owner, LPCTSTR path)
{
    // An album written over one already listed stays listed as it was.
    if (!IsListedAlbum(path) && !ConnectAlbum(owner, path)) {
        AppMessageBox(owner, LoadResString(kCannotCreateAlbum), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}
