// slideshow/setup/background_image_dialog.cpp
//
// The background image dialog: the three sources with their boxes, the histories of typed
// files and folders, the album names, tiling and the free space's colour.
#include "slideshow/setup/background_image_dialog.h"

#include "core/album_list.h"
#include "core/default_actions.h"
#include "core/dialogs/options_dialog.h"
#include "core/look_alike_search.h"
#include "resources/corvan/slideshow_page_dialogs.h"

#include <cstring>

namespace {

// Lets the user choose a file, a folder or an album and hands the choice back through the public
// members. While the dialog is open, m_shownSource says which source is active; m_source is
// brought up to date only when the input is accepted. OnInitDialog fills the boxes, and ShowSource
// swaps them as the radio buttons change. OnCommand remembers typed text per source in m_filePath
// and m_folderPath, from where ShowSource puts it back. DoDataExchange checks the result and
// writes it out.
constexpr const char* kSection = "Presentation";
constexpr const char* kFileHistory = "SrcImageFile";
constexpr const char* kFolderHistory = "SrcImageFolder";
constexpr const char* kNoSourceName = "Please, specify source name!";
constexpr const char* kFolderTitle = "Select source folder for images";

// These numbers are also offsets from IDC_BKI_FILE, so the three radio buttons need consecutive
// ids in this order.
enum { kSourceFile = 0, kSourceFolder = 1, kSourceAlbum = 2 };

} // namespace

CBackgroundImageDlg::CBackgroundImageDlg(CWnd* parent)
{
    m_pParentWnd = parent;
}

INT_PTR CBackgroundImageDlg::DoModal()
{
    InitModalIndirect(FindSlideshowPageDialog(IDD_BACKGROUND_IMAGE), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CBackgroundImageDlg::OnInitDialog()
{
    if (m_source < kSourceFile || m_source > kSourceAlbum || m_imageFileOnly)
        m_source = kSourceFile;
    if (m_imageFileOnly)
        for (int id : { IDC_BKI_FILE, IDC_BKI_FOLDER, IDC_BKI_ALBUM }) {
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
        }
    HWND box = ::GetDlgItem(m_hWnd, IDC_BKI_PATH);
    // The history for the starting source is loaded here, because the first ShowSource call, with
    // m_shownSource still -1, skips that step.
    LoadComboHistory(
        box, kSection, m_source == kSourceFolder ? kFolderHistory : kFileHistory, TRUE);
    // The albums by name; an album without one goes by its file.
    HWND albums = ::GetDlgItem(m_hWnd, IDC_BKI_ALBUMS);
    CPtrArray list;
    LoadAlbumList(list);
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        auto* entry = static_cast<CAlbumListEntry*>(list.GetAt(i));
        const CString name = entry->name.IsEmpty() ? entry->path : entry->name;
        const LRESULT at
            = ::SendMessage(albums, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString()));
        if (at >= 0)
            ::SendMessage(albums, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
        // The entries are the dialog's to free. The combo box has its own copy of the name, so
        // each can go once it is listed.
        delete entry;
    }
    // Must follow the filling loop. The search starts at the top and takes the first entry that
    // begins with the name.
    if (m_source == kSourceAlbum && !m_path.IsEmpty())
        ::SendMessage(albums, CB_SELECTSTRING, static_cast<WPARAM>(-1),
            reinterpret_cast<LPARAM>(m_path.GetString()));
    // Set before ShowSource, which copies one of these texts into the box.
    if (m_source == kSourceFile)
        m_filePath = m_path;
    else if (m_source == kSourceFolder)
        m_folderPath = m_path;
    // The base class runs the data exchange that sets the tiling check box, which ApplyTiling
    // reads further down.
    CDialog::OnInitDialog();
    ShowSource(m_source);
    ApplyTiling();
    return TRUE;
}

CString CBackgroundImageDlg::CurrentText(int id) const
{
    char text[MAX_PATH] = {};
    ::GetDlgItemText(m_hWnd, id, text, sizeof text);
    return CString(text).Trim();
}

void CBackgroundImageDlg::ShowSource(int source)
{
    const BOOL album = source == kSourceAlbum;
    for (int id : { IDC_BKI_PATH, IDC_BKI_BROWSE }) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), !album);
        ::ShowWindow(::GetDlgItem(m_hWnd, id), album ? SW_HIDE : SW_SHOW);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BKI_ALBUMS), album);
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_BKI_ALBUMS), album ? SW_SHOW : SW_HIDE);
    // Choosing the active source again leaves the box alone. Coming back from the album reloads
    // it, since m_shownSource was the album in between.
    if (!album && source != m_shownSource) {
        HWND box = ::GetDlgItem(m_hWnd, IDC_BKI_PATH);
        // While this is set, OnCommand ignores changes of the box, so filling it cannot overwrite
        // the remembered text.
        m_filling = TRUE;
        if (m_shownSource >= 0)
            LoadComboHistory(
                box, kSection, source == kSourceFolder ? kFolderHistory : kFileHistory, TRUE);
        ::SetWindowText(box, source == kSourceFolder ? m_folderPath : m_filePath);
        m_filling = FALSE;
    }
    // Updated last, because the block above compares the new source with the old one.
    m_shownSource = source;
}

void CBackgroundImageDlg::ApplyTiling()
{
    // Tiled pictures leave no free space, so its colour can be chosen only without tiling.
    const BOOL tiled = ::IsDlgButtonChecked(m_hWnd, IDC_BKI_TILED) == BST_CHECKED;
    for (int id : { IDC_BKI_FREE_LABEL, IDC_BKI_FREE_COLOR })
        ::EnableWindow(::GetDlgItem(m_hWnd, id), !tiled);
}

void CBackgroundImageDlg::Browse()
{
    const CString current = CurrentText(IDC_BKI_PATH);
    if (m_shownSource == kSourceFolder) {
        const CString folder = BrowseForFolderPath(m_hWnd, kFolderTitle);
        // An empty result means no folder was chosen, and the box keeps its text.
        if (!folder.IsEmpty())
            ::SetDlgItemText(m_hWnd, IDC_BKI_PATH, folder);
        return;
    }
    const auto open = GetOptionsDialogHooks().openImageDialog;
    if (!open)
        return;
    char path[MAX_PATH] = {};
    // Copies at most MAX_PATH - 1 characters into a zeroed array, so the text stays terminated.
    std::strncpy(path, current.GetString(), MAX_PATH - 1);
    if (open(m_hWnd, path) == 1)
        ::SetDlgItemText(m_hWnd, IDC_BKI_PATH, path);
}

BOOL CBackgroundImageDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == BN_CLICKED && (id == IDC_BKI_FILE || id == IDC_BKI_FOLDER || id == IDC_BKI_ALBUM)) {
        // The album button, for example, gives 2, which is kSourceAlbum.
        ShowSource(id - IDC_BKI_FILE);
        return TRUE;
    }
    if (id == IDC_BKI_PATH && (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) && !m_filling) {
        // The text is remembered for its source, so that switching back brings it again.
        CString text = CurrentText(IDC_BKI_PATH);
        // At a selection change the edit part still shows the old text, so the new one is read
        // from the list.
        if (code == CBN_SELCHANGE) {
            const LRESULT at = ::SendDlgItemMessage(m_hWnd, id, CB_GETCURSEL, 0, 0);
            char item[MAX_PATH] = {};
            // The reported length leaves out the terminator, hence strictly less than MAX_PATH.
            // With no selection or a longer entry, the text stays empty.
            if (at >= 0
                && ::SendDlgItemMessage(m_hWnd, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0)
                    < MAX_PATH)
                ::SendDlgItemMessage(m_hWnd, id, CB_GETLBTEXT, static_cast<WPARAM>(at),
                    reinterpret_cast<LPARAM>(item));
            text = item;
        }
        (m_shownSource == kSourceFolder ? m_folderPath : m_filePath) = text;
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_BKI_BROWSE) {
        Browse();
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_BKI_TILED) {
        ApplyTiling();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CBackgroundImageDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_ColorCtrl(pDX, IDC_BKI_FREE_COLOR, m_color);
    if (!pDX->m_bSaveAndValidate) {
        m_color.SetColor(m_fillColor);
        ::CheckRadioButton(m_hWnd, IDC_BKI_FILE, IDC_BKI_ALBUM, IDC_BKI_FILE + m_source);
        ::CheckDlgButton(m_hWnd, IDC_BKI_TILED, m_tiled ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    const int source = m_shownSource < 0 ? kSourceFile : m_shownSource;
    const int box = source == kSourceAlbum ? IDC_BKI_ALBUMS : IDC_BKI_PATH;
    const CString path = CurrentText(box);
    // A folder or an album must be named; an empty file name is no picture at all.
    if (path.IsEmpty() && source != kSourceFile) {
        AfxMessageBox(kNoSourceName, MB_OK | MB_ICONERROR);
        pDX->PrepareCtrl(box);
        // Fail throws, so nothing below runs and the caller's members keep their old values.
        pDX->Fail();
    }
    m_fillColor = m_color.GetColor();
    m_tiled = ::IsDlgButtonChecked(m_hWnd, IDC_BKI_TILED) == BST_CHECKED;
    m_source = source;
    m_path = path;
    // Only typed paths have a history; album names come from the list.
    if (source != kSourceAlbum)
        SaveComboHistory(::GetDlgItem(m_hWnd, IDC_BKI_PATH), kSection,
            source == kSourceFolder ? kFolderHistory : kFileHistory);
}
