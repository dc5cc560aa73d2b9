// companions/corvascr/album_saver.cpp
//
// The album saver's binding to the main library, its window procedure and its setup dialog
// (album_saver.h). One user-interface thread; the binding's lock keeps loading, counting,
// making the task and every forwarded call apart.
#include "companions/corvascr/album_saver.h"

#include "companions/corvascr/saver_frame.h"

#include "filters/settings.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/shell/shell.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

// Settings section shared by the setup dialog and the binding. Save writes Type, Current and
// CurrentAlbum here, and Acquire reads them back when it makes the slideshow task, so a renamed
// key must change in both places.
constexpr const char* kSection = "ScreenSaver";
// Size of each name and path buffer that ListAlbums hands to the library. The call passes only the
// album count and the pointers, not this size, so the library's own idea of the length has to
// agree with it.
constexpr size_t kNameSize = 260;
// InitSetup and Save both count by this: the folders are kept under FolderLRU1 to FolderLRU5, with
// the number starting at 1.
constexpr int kFolderHistory = 5;
constexpr UINT kMciNotify = 0x03B9; // MM_MCINOTIFY: a sound of the show ended

// GetProcAddress gives null for a name the module does not export, so a missing entry point leaves
// its slot null. The callers test the slot before they call through it. The type of the slot must
// match the exported function, as the cast checks nothing.
template <typename T> void Bind(HMODULE module, const char* name, T& slot)
{
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Holds the critical section for a scope, so early returns in the binding's methods also leave it.
// A critical section may be entered again by the thread that owns it, so a library call that comes
// back into the binding on the same thread does not block itself.
struct Lock {
    explicit Lock(CRITICAL_SECTION& section)
        : m_section(section)
    {
        EnterCriticalSection(&m_section);
    }
    ~Lock() { LeaveCriticalSection(&m_section); }
    CRITICAL_SECTION& m_section;
};

std::string ProgramPath()
{
    char path[MAX_PATH] = {};
    GetModuleFileName(nullptr, path, MAX_PATH);
    return path;
}

// The part before the last slash, or "." when there is none: "/opt/g/lib.so" gives "/opt/g" and
// "lib.so" gives ".". A file directly under the root gives an empty string, which still works for
// a caller that appends "/" and a name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// "corva" in the folder of the located library: the album program the Open buttons start.
void StartAlbumProgram(const std::string& argument)
{
    // LibraryPath is filled in by Acquire, so this relies on InitSetup having run first. The path
    // is kept even when the load failed, so the buttons do not depend on the library being loaded.
    const std::string host = FolderOf(SaverBinding().LibraryPath()) + "/corva";
    PROCESS_INFORMATION process {};
    // The program is started and not waited for. Closing the two handles only gives up this
    // process's hold on them; the started program runs on.
    if (glimmora::CreateProcessArgv({ host, argument }, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// ---- the setup dialog's template ----------------------------------------------------------------

const DWORD kChild = WS_CHILD | WS_VISIBLE;
// Folder carries WS_GROUP and no later item does, so Folder and Album are in one group and
// checking one clears the other. WS_GROUP on an item between them would split the pair. The folder
// list is CBS_DROPDOWN, so a path can be typed; the album list is CBS_DROPDOWNLIST, so an album
// can only be picked. Items 0xFFFF are never looked up.
const DLGITEMTEMPLATE kSetupItems[] = {
    { "Button", "Source for image files", 0xFFFF, kChild | BS_GROUPBOX, 0, 7, 7, 246, 94 },
    { "Button", "&Folder", IDC_SCR_FOLDER, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0,
        14, 20, 60, 10 },
    { "ComboBox", "", IDC_SCR_FOLDERS, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0, 24, 32,
        160, 80 },
    { "Button", "&Browse...", IDC_SCR_BROWSE, kChild | WS_TABSTOP, 0, 188, 31, 58, 14 },
    { "Button", "Open...", IDC_SCR_OPEN_FOLDER, kChild | WS_TABSTOP, 0, 188, 47, 58, 14 },
    { "Button", "&Album", IDC_SCR_ALBUM, kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 14, 62, 60,
        10 },
    { "ComboBox", "", IDC_SCR_ALBUMS, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 24,
        74, 160, 80 },
    { "Button", "Open...", IDC_SCR_OPEN_ALBUM, kChild | WS_TABSTOP, 0, 188, 73, 58, 14 },
    { "Button", "&Slideshow settings...", IDC_SCR_SLIDESHOW, kChild | WS_TABSTOP, 0, 7, 108, 96,
        14 },
    { "Button", "Abo&ut...", IDC_SCR_ABOUT, kChild | WS_TABSTOP, 0, 107, 108, 40, 14 },
    { "Button", "OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 151, 108, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kChild | WS_TABSTOP, 0, 203, 108, 50, 14 },
};
const DLGTEMPLATE kSetupTemplate
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
          "Glimmora Screen Saver setup", 8, "MS Sans Serif", 0, 0, 260, 130, kSetupItems,
          static_cast<WORD>(std::size(kSetupItems)) };

// Items 1045 and 2160 start empty and get their text from AboutProc at WM_INITDIALOG, so their
// numbers must match the ones used there.
const DLGITEMTEMPLATE kAboutItems[] = {
    { "Static", "Glimmora 1.9.4", 0xFFFF, kChild, 0, 10, 10, 180, 10 },
    { "Static", "", 1045, kChild, 0, 10, 24, 180, 10 },
    { "Edit", "", 2160, kChild | WS_BORDER | ES_MULTILINE | ES_READONLY, 0, 10, 38, 180, 24 },
    { "Button", "OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 70, 68, 50, 14 },
};

// The creation parameter is the caller's HWND slot, or null when the box is not tracked. The
// slot's address is kept in DWLP_USER, so it must stay valid until the box is destroyed. The
// procedure fills the slot at the start and clears it at the end, and ShowCompanionAbout reads it
// to see whether a box is up.
INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* open = reinterpret_cast<HWND*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        if (open)
            *open = dialog;
        SetDlgItemText(dialog, 1045, "Build date: Mar 10 2007");
        SetDlgItemText(dialog, 2160, "Web:\tglimmora.example\r\nMail:\tsupport@glimmora.example");
        SetFocus(GetDlgItem(dialog, IDOK));
        // FALSE because the focus was set just above; TRUE would let the dialog manager move it to
        // its own default control.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        break;
    case WM_CLOSE:
        EndDialog(dialog, IDOK);
        return TRUE;
    case WM_DESTROY:
        // Cleared on destruction and not beside the EndDialog calls, so each way of closing the
        // box resets the slot and the next request opens a new one.
        if (auto* open = reinterpret_cast<HWND*>(GetWindowLongPtr(dialog, DWLP_USER)))
            *open = nullptr;
        break;
    default:
        break;
    }
    return FALSE;
}

// ---- the setup dialog's state -------------------------------------------------------------------

// The album paths behind the album list's items (item data is the index here).
struct SetupState {
    // Each list item stores an index into this vector, so entries may be appended but not removed
    // or reordered while the dialog is up.
    std::vector<std::string> albumPaths;
};

// Reads the edit part of a combo or any other control's text, cut to MAX_PATH - 1 characters.
// Empty text gives an empty string, which the callers take as no source.
std::string ComboText(HWND dialog, int id)
{
    char text[MAX_PATH] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

std::string ComboItem(HWND combo, int index)
{
    const LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // CB_ERR is negative and comes back for an index outside the list.
    if (length < 0)
        return {};
    // The reported length leaves out the terminator that CB_GETLBTEXT writes, hence one more byte:
    // a 5-character item needs 6. The resize below drops the terminator from the string again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessage(
        combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The index of the exact text in the combo's list, or -1.
int FindExact(HWND combo, const std::string& text)
{
    // Compared here byte by byte because CB_FINDSTRINGEXACT ignores case; /Pics and /pics stay two
    // different folders.
    const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (ComboItem(combo, i) == text)
            return i;
    return -1;
}

// Goes from the selected row through its item data to the path, since the list shows only names.
// Empty when nothing is selected.
std::string SelectedAlbum(HWND dialog)
{
    auto* state = reinterpret_cast<SetupState*>(GetWindowLongPtr(dialog, DWLP_USER));
    HWND albums = GetDlgItem(dialog, IDC_SCR_ALBUMS);
    const LRESULT selected = SendMessage(albums, CB_GETCURSEL, 0, 0);
    if (!state || selected < 0)
        return {};
    const auto index = static_cast<size_t>(
        SendMessage(albums, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    // The bounds check also catches a failed CB_GETITEMDATA: its -1 turns into the largest size_t
    // and so lies outside the vector.
    return index < state->albumPaths.size() ? state->albumPaths[index] : std::string();
}

// Only the controls of the chosen source are usable. It reads the radio buttons, so it must run
// after they are set: at the end of InitSetup and on each click on either button.
void UpdateEnabling(HWND dialog)
{
    const BOOL folder = IsDlgButtonChecked(dialog, IDC_SCR_FOLDER) == BST_CHECKED;
    for (int id : { IDC_SCR_FOLDERS, IDC_SCR_BROWSE, IDC_SCR_OPEN_FOLDER })
        EnableWindow(GetDlgItem(dialog, id), folder);
    for (int id : { IDC_SCR_ALBUMS, IDC_SCR_OPEN_ALBUM })
        EnableWindow(GetDlgItem(dialog, id), !folder);
}

void InitSetup(HWND dialog)
{
    auto* state = new SetupState;
    // Stored at once because SelectedAlbum finds the state through DWLP_USER, and the dialog's
    // WM_DESTROY deletes it from there.
    SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
    // Comes before ListAlbums, which needs the resolved entry points. TRUE asks for the library
    // alone, without a slideshow task. The dialog's WM_DESTROY gives this reference back.
    SaverBinding().Acquire(GetParent(dialog), TRUE);
    HWND folders = GetDlgItem(dialog, IDC_SCR_FOLDERS);
    for (int i = 1; i <= kFolderHistory; ++i) {
        const std::string value
            = ReadSettingString(kSection, ("FolderLRU" + std::to_string(i)).c_str(), "");
        // The list is unsorted, so the stored order stays: FolderLRU1 is on top. Empty slots are
        // left out, and the later folders move up.
        if (!value.empty())
            SendMessage(folders, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value.c_str()));
    }
    const std::string current = ReadSettingString(kSection, "Current", "");
    const int at = FindExact(folders, current);
    if (at >= 0)
        SendMessage(folders, CB_SETCURSEL, static_cast<WPARAM>(at), 0);

    std::vector<std::pair<std::string, std::string>> albums;
    SaverBinding().ListAlbums(albums);
    HWND albumList = GetDlgItem(dialog, IDC_SCR_ALBUMS);
    const std::string currentAlbum = ReadSettingString(kSection, "CurrentAlbum", "");
    int selectedAlbum = -1;
    for (const auto& [name, path] : albums) {
        const LRESULT item
            = SendMessage(albumList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (item < 0)
            continue;
        // Item data carries the index of the path pushed next, so it must be set before the
        // push_back. It moves with the item if the list reorders, which a row number would not.
        SendMessage(albumList, CB_SETITEMDATA, static_cast<WPARAM>(item),
            static_cast<LPARAM>(state->albumPaths.size()));
        state->albumPaths.push_back(path);
        if (selectedAlbum < 0 && strcasecmp(path.c_str(), currentAlbum.c_str()) == 0)
            selectedAlbum = static_cast<int>(item);
    }
    // A sorted list may have put later items before the chosen one: look it up again.
    if (selectedAlbum >= 0) {
        // Searches by path through the item data, not by the row noted above. For example, an
        // album added at row 0 is at row 1 once a later name sorts before it.
        const int count = static_cast<int>(SendMessage(albumList, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const auto index = static_cast<size_t>(
                SendMessage(albumList, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            if (index < state->albumPaths.size()
                && strcasecmp(state->albumPaths[index].c_str(), currentAlbum.c_str()) == 0) {
                SendMessage(albumList, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                break;
            }
        }
    }
    const DWORD type = ReadSettingDword(kSection, "Type", 0);
    // Any type other than 0 counts as an album, the same reading as in Acquire.
    CheckDlgButton(dialog, type == 0 ? IDC_SCR_FOLDER : IDC_SCR_ALBUM, BST_CHECKED);
    UpdateEnabling(dialog);
}

// Lets the user pick a folder and selects it in the list, reusing the entry if it is already
// there. Nothing is stored until Save, so Cancel drops the choice.
void Browse(HWND dialog)
{
    char name[MAX_PATH] = {};
    BROWSEINFO info {};
    info.hwndOwner = dialog;
    info.pszDisplayName = name;
    info.lpszTitle = "Select the source folder";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE list = SHBrowseForFolder(&info);
    if (!list)
        return;
    char path[MAX_PATH] = {};
    const BOOL got = SHGetPathFromIDList(list, path);
    // The shell allocated the list, and the caller must free it. The path has been copied out by
    // now, so it is freed ahead of the failure check and neither exit leaks it.
    ILFree(list);
    if (!got)
        return;
    HWND folders = GetDlgItem(dialog, IDC_SCR_FOLDERS);
    int at = FindExact(folders, path);
    // A new folder goes in at the top and so becomes FolderLRU1 when saved. With A to E listed,
    // adding F makes Save write F, A, B, C and D, and E drops out of the history.
    if (at < 0)
        at = static_cast<int>(
            SendMessage(folders, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(path)));
    SendMessage(folders, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

void Save(HWND dialog)
{
    WriteSettingString(kSection, "Current", ComboText(dialog, IDC_SCR_FOLDERS).c_str());
    HWND folders = GetDlgItem(dialog, IDC_SCR_FOLDERS);
    const int count = static_cast<int>(SendMessage(folders, CB_GETCOUNT, 0, 0));
    // List rows count from 0 and the stored names from 1, so row 0 goes to FolderLRU1. Rows beyond
    // the fifth are not kept.
    for (int i = 0; i < std::min(count, kFolderHistory); ++i) {
        const std::string item = ComboItem(folders, i);
        if (!item.empty())
            WriteSettingString(
                kSection, ("FolderLRU" + std::to_string(i + 1)).c_str(), item.c_str());
    }
    const std::string album = SelectedAlbum(dialog);
    // With no album selected the stored one stays, so a user who only sets a folder does not lose
    // the earlier album.
    if (!album.empty())
        WriteSettingString(kSection, "CurrentAlbum", album.c_str());
    WriteSettingDword(
        kSection, "Type", IsDlgButtonChecked(dialog, IDC_SCR_ALBUM) == BST_CHECKED ? 1 : 0);
}

void SlideshowSettings(HWND dialog)
{
    const BOOL album = IsDlgButtonChecked(dialog, IDC_SCR_ALBUM) == BST_CHECKED;
    // Takes what the dialog shows now, not what is stored, so the library's settings can be opened
    // for a source that has not been saved yet.
    const std::string source = album ? SelectedAlbum(dialog) : ComboText(dialog, IDC_SCR_FOLDERS);
    if (source.empty()) {
        MessageBox(dialog, "Source is not defined!", "Error", MB_OK | MB_ICONERROR);
        return;
    }
    SaverBinding().SlideShowSettings(dialog, source, album ? 1 : 0);
}

// TRUE means the command was dealt with. Control notifications arrive here too, under the
// control's id, because the notification code is not looked at.
BOOL OnSetupCommand(HWND dialog, UINT id)
{
    switch (id) {
    case IDC_SCR_FOLDER:
    case IDC_SCR_ALBUM:
        UpdateEnabling(dialog);
        return TRUE;
    case IDC_SCR_BROWSE:
        Browse(dialog);
        return TRUE;
    case IDC_SCR_OPEN_FOLDER: {
        const std::string folder = ComboText(dialog, IDC_SCR_FOLDERS);
        if (!folder.empty())
            StartAlbumProgram("/explorer:" + folder);
        return TRUE;
    }
    case IDC_SCR_OPEN_ALBUM: {
        const std::string album = SelectedAlbum(dialog);
        if (!album.empty())
            StartAlbumProgram("/album:" + album);
        return TRUE;
    }
    case IDC_SCR_SLIDESHOW:
        SlideshowSettings(dialog);
        return TRUE;
    case IDC_SCR_ABOUT:
        ShowAboutDialog(dialog);
        return TRUE;
    case IDOK: {
        Save(dialog);
        // Asked after Save, so the choices are stored even when the library could not be loaded.
        // The error only leads to a message, and the dialog still closes with IDOK.
        if (const DWORD error = SaverBinding().LoadError()) {
            char text[64];
            std::snprintf(text, sizeof text, "st_dwLoadLibraryError == %lu",
                static_cast<unsigned long>(error));
            MessageBox(dialog, text, "Error", MB_OK);
        }
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// ---- locating the library
// ------------------------------------------------------------------------

std::string LocateMainLibrary()
{
    const std::string library = glimmora::LibraryFileName("Corvan.dll");
    // A configured folder wins and is not checked for the file, so a wrong one shows up as a load
    // error in Acquire. "/opt/g" and "/opt/g/" both give "/opt/g/" plus the library's file name.
    std::string folder = ReadSettingString("General", "Path", "");
    if (!folder.empty())
        return folder + (folder.back() == '/' ? "" : "/") + library;
    // The system's search for a library is the product's libraries folder here: the
    // program's own when built, lib/glimmora/ when installed.
    const std::string program = ProgramPath();
    const std::string beside = glimmora::ProgramInstallLayout().libraries + "/" + library;
    if (GetFileAttributes(beside.c_str()) != INVALID_FILE_ATTRIBUTES)
        return beside;
    return program;
}

// ---- the binding
// ----------------------------------------------------------------------------------

SaverLibraryBinding::SaverLibraryBinding()
{
    InitializeCriticalSection(&m_lock);
}

SaverLibraryBinding::~SaverLibraryBinding()
{
    if (References() > 0)
        Release();
    DeleteCriticalSection(&m_lock);
}

SaverLibraryBinding& SaverBinding()
{
    // Made on the first call and destroyed at process exit, where the destructor releases a
    // library still held.
    static SaverLibraryBinding binding;
    return binding;
}

void SaverLibraryBinding::Resolve()
{
    // GetProcAddress compares whole names, so the leading underscore and the @ suffix are part of
    // each export's name. Every pointer bound here needs its line in Unresolve.
    Bind(m_module, "_kdxCreateScreenSaverTask@12", m_createTask);
    Bind(m_module, "_kdxDeleteScreenSaverTask@4", m_deleteTask);
    Bind(m_module, "_kdxScreenSaverOnTimer@8", m_onTimer);
    Bind(m_module, "_kdxPaintScreenSaverFrame@8", m_paint);
    Bind(m_module, "_kdxGetAlbumsCount@0", m_albumsCount);
    Bind(m_module, "_kdxGetAlbumsArray@12", m_albumsArray);
    Bind(m_module, "_kdxEraseBkgndScreenSaver@8", m_erase);
    Bind(m_module, "_kdxScreenSaverMciNotify@12", m_mciNotify);
    Bind(m_module, "_kdxScreenSaverMciNotifyMode@12", m_mciNotifyMode);
    Bind(m_module, "_kdxScreenSaverDSSound@12", m_dsSound);
    Bind(m_module, "_kdxSlideShowSettingsDlg@12", m_settingsDialog);
}

// The forwarding methods test these pointers and not m_module. One left set after FreeLibrary
// would pass the test and be called with the binding already empty.
void SaverLibraryBinding::Unresolve()
{
    m_createTask = nullptr;
    m_deleteTask = nullptr;
    m_onTimer = nullptr;
    m_paint = nullptr;
    m_albumsCount = nullptr;
    m_albumsArray = nullptr;
    m_erase = nullptr;
    m_mciNotify = nullptr;
    m_mciNotifyMode = nullptr;
    m_dsSound = nullptr;
    m_settingsDialog = nullptr;
}

// The first successful call loads the library and sets the count to 1; later ones only add to it.
// A failed load leaves module and count untouched, so the next call locates and tries again. The
// result is 1 even then: callers learn of the failure from LoadError or IsLoaded.
int SaverLibraryBinding::Acquire(HWND window, BOOL settingsOnly)
{
    Lock lock(m_lock);
    if (m_module) {
        ++m_references;
    } else {
        SetLastError(0);
        m_libraryPath = LocateMainLibrary();
        m_module = LoadLibrary(m_libraryPath.c_str());
        if (m_module) {
            // The library works on this program's window layer and leaves its own code in
            // it (window procedures, callbacks kept in the layer's tables): once loaded it
            // stays until the process ends, whatever the binding's count says.
            static HMODULE pinned = LoadLibrary(m_libraryPath.c_str());
            (void)pinned;
            Resolve();
            m_references = 1;
        } else {
            m_loadError = GetLastError();
        }
    }
    // Tested apart from the loading, so a reference taken first for settings alone does not stop a
    // later saver window from getting its task. There is one task per binding: a second window
    // adds a reference and shares the existing one.
    if (m_createTask && !settingsOnly && window && !m_task) {
        const DWORD type = ReadSettingDword(kSection, "Type", 0);
        const std::string source
            = ReadSettingString(kSection, type != 0 ? "CurrentAlbum" : "Current", "");
        // Type decides which key holds the source: 0 takes the folder in Current, anything else
        // the album in CurrentAlbum. The task gets the same number, so it can tell what the string
        // means.
        m_task = m_createTask(window, static_cast<int>(type), source.c_str());
    }
    return 1;
}

void SaverLibraryBinding::Release()
{
    Lock lock(m_lock);
    if (!m_module)
        return;
    // The test sees the count before the decrement. From 2 it becomes 1 and the library stays;
    // from 1 the test fails and the teardown below runs.
    if (m_references-- > 1)
        return;
    // The task belongs to the library, so it must be deleted while the code is still loaded and
    // its entry point still bound.
    if (m_deleteTask)
        m_deleteTask(m_task);
    m_task = nullptr;
    FreeLibrary(m_module);
    m_module = nullptr;
    m_references = 0;
    Unresolve();
}

// As in the other forwarding methods, the lock is held for the whole library call, so Release on
// another thread cannot delete the task in the middle of it.
void SaverLibraryBinding::OnTimer(UINT timer)
{
    Lock lock(m_lock);
    if (m_onTimer)
        m_onTimer(m_task, timer);
}

void SaverLibraryBinding::Paint(HDC dc)
{
    Lock lock(m_lock);
    if (m_paint)
        m_paint(m_task, dc);
}

LRESULT SaverLibraryBinding::EraseBackground(HDC dc)
{
    Lock lock(m_lock);
    return m_erase ? m_erase(m_task, dc) : 0;
}

LRESULT SaverLibraryBinding::MciNotify(WPARAM wParam, LPARAM lParam)
{
    Lock lock(m_lock);
    return m_mciNotify ? m_mciNotify(m_task, wParam, lParam) : 0;
}

LRESULT SaverLibraryBinding::DsSound(WPARAM wParam, LPARAM lParam)
{
    Lock lock(m_lock);
    return m_dsSound ? m_dsSound(m_task, wParam, lParam) : 0;
}

void SaverLibraryBinding::ListAlbums(std::vector<std::pair<std::string, std::string>>& albums)
{
    Lock lock(m_lock);
    // Cleared first, so every early return leaves an empty list and not the caller's old content.
    albums.clear();
    if (!m_albumsCount || !m_albumsArray)
        return;
    const int count = m_albumsCount();
    if (count <= 0)
        return;
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<char*> names, paths;
    for (int i = 0; i < count; ++i) {
        // Two zeroed buffers per album, one for the name and one for the path. When the vector
        // grows, only the owning pointers move, not the arrays, so the raw pointers in names and
        // paths stay valid.
        buffers.emplace_back(new char[kNameSize]());
        names.push_back(buffers.back().get());
        buffers.emplace_back(new char[kNameSize]());
        paths.push_back(buffers.back().get());
    }
    m_albumsArray(count, names.data(), paths.data());
    for (int i = 0; i < count; ++i) {
        // Ends each text at index 259 at the latest, so building the strings stops inside the
        // buffer even if the library filled it completely.
        names[static_cast<size_t>(i)][kNameSize - 1] = '\0';
        paths[static_cast<size_t>(i)][kNameSize - 1] = '\0';
        albums.emplace_back(names[static_cast<size_t>(i)], paths[static_cast<size_t>(i)]);
    }
}

BOOL SaverLibraryBinding::SlideShowSettings(HWND parent, const std::string& source, int type)
{
    // Only the pointer is read under the lock. The setup dialog's own reference, taken in
    // InitSetup, keeps the library loaded while the modal dialog runs.
    void (*dialog)(HWND, const char*, int) = nullptr;
    {
        Lock lock(m_lock);
        dialog = m_settingsDialog;
    }
    if (!dialog)
        return FALSE;
    dialog(parent, source.c_str(), type);
    return TRUE;
}

BOOL SaverLibraryBinding::IsLoaded()
{
    Lock lock(m_lock);
    return m_module != nullptr;
}

BOOL SaverLibraryBinding::HasTask()
{
    Lock lock(m_lock);
    return m_task != nullptr;
}

int SaverLibraryBinding::References()
{
    Lock lock(m_lock);
    return m_references;
}

// ---- the window procedure and the dialog
// ---------------------------------------------------------

LRESULT CALLBACK ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Registered messages get their number at run time, so this one cannot be a case label and is
    // compared before the switch.
    static const UINT dsSound = RegisterWindowMessage("WM_KDX_DSSOUND");
    SaverLibraryBinding& binding = SaverBinding();
    if (message == dsSound)
        return binding.DsSound(wParam, lParam);
    switch (message) {
    case WM_CREATE:
        // Breaks instead of returning, so DefScreenSaverProc sees the message too. For WM_DESTROY
        // this matters: the task is released here first, and the frame then posts the quit message
        // that ends the program's loop.
        binding.Acquire(window, FALSE);
        break;
    case WM_DESTROY:
        binding.Release();
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps {};
        // BeginPaint and EndPaint run even when the library paints nothing. They mark the area as
        // painted, without which the system would keep sending WM_PAINT.
        if (HDC dc = BeginPaint(window, &ps))
            binding.Paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // The answer is the library's. Without its entry point it is 0, which tells the system
        // that the background has not been erased.
        return binding.EraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_TIMER:
        binding.OnTimer(static_cast<UINT>(wParam));
        return 0;
    case kMciNotify:
        return binding.MciNotify(wParam, lParam);
    case 0x04C8:
        return 0; // the library has no handler for the mode notice
    default:
        break;
    }
    return DefScreenSaverProc(window, message, wParam, lParam);
}

BOOL RegisterDialogClasses(HINSTANCE)
{
    InitCommonControls();
    return TRUE;
}

INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitSetup(dialog);
        return TRUE;
    case WM_COMMAND:
        return OnSetupCommand(dialog, LOWORD(wParam));
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == kSaverAboutCommand || wParam == kSaverAboutCommand) {
            ShowAboutDialog(dialog);
            return TRUE;
        }
        break;
    // Undoes InitSetup: the state is deleted, its pointer cleared so that a late message finds
    // null, and the library reference given back.
    case WM_DESTROY:
        delete reinterpret_cast<SetupState*>(GetWindowLongPtr(dialog, DWLP_USER));
        SetWindowLongPtr(dialog, DWLP_USER, 0);
        SaverBinding().Release();
        break;
    default:
        break;
    }
    return FALSE;
}

INT_PTR RunSaverSetupDialog(HWND owner)
{
    RegisterDialogClasses(nullptr);
    // Modal: returns after EndDialog, with the value given there.
    return DialogBoxIndirectParam(nullptr, &kSetupTemplate, owner, &ScreenSaverConfigureDialog, 0);
}

void ShowAboutDialog(HWND owner)
{
    ShowCompanionAbout(owner, "About Glimmora Screen Saver", nullptr);
}

void ShowCompanionAbout(HWND owner, LPCTSTR title, HWND* open)
{
    // Relies on AboutProc to set and clear the slot. With open null, as from ShowAboutDialog,
    // there is no such check.
    if (open && *open) {
        SetForegroundWindow(*open);
        return;
    }
    // A local template is enough, since the call below returns only after the box has closed.
    const DLGTEMPLATE about
        = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0,
              title, 8, "MS Sans Serif", 0, 0, 200, 88, kAboutItems,
              static_cast<WORD>(std::size(kAboutItems)) };
    DialogBoxIndirectParam(nullptr, &about, owner, &AboutProc, reinterpret_cast<LPARAM>(open));
}
