// platform/win32/comctl/file_dialog.cpp
//
// The open and save file choosers: a dialog with the folder shown, a list of its sub-folders
// and of the files the chosen type lets through, the name box, the type box and the buttons;
// with an explorer-style hook, a child dialog (the caller's template, or an empty one) sits
// below the standard controls and hears the CDN_* notices.
#include "platform/win32/comctl/internal/common_dialog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace fs = std::filesystem;

namespace glimmora::comdlg {

namespace {

// Per thread, so a chooser run on one thread does not change the code another thread reads through
// CommDlgExtendedError.
thread_local DWORD t_extendedError = 0;

} // namespace

void SetExtendedError(DWORD error)
{
    t_extendedError = error;
}

// Turns a dialog's result into the API's answer. IDOK clears the error; -1 means the dialog could
// not be run; any other result, such as IDCANCEL or IDABORT, reports the error passed in, where 0
// stands for a plain cancel.
BOOL FinishChooser(INT_PTR result, DWORD error)
{
    if (result == IDOK) {
        SetExtendedError(0);
        return TRUE;
    }
    SetExtendedError(result == -1 ? CDERR_DIALOGFAILURE : error);
    return FALSE;
}

// Returns the size the text needs with its NUL, whether or not it was copied, so a caller can ask
// with a null buffer first. Nothing is cut short: "a.txt" needs 6, and a buffer of 5 is left
// untouched while 6 is still returned.
LRESULT AnswerText(const std::string& text, WPARAM size, LPARAM buffer)
{
    auto* out = reinterpret_cast<char*>(buffer);
    if (out && size > text.size()) {
        std::memcpy(out, text.c_str(), text.size() + 1);
    }
    return static_cast<LRESULT>(text.size() + 1);
}

std::string ItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return {};
    int length = GetWindowTextLength(item);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowText(item, text.data(), length + 1);
    // Drops the extra byte kept for the NUL, and the surplus when the copied text is shorter than
    // the length reported before.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A dialog procedure's return value only says that the message was handled. The value the sender
// gets has to be stored in DWLP_MSGRESULT, so both steps are needed.
INT_PTR DialogAnswer(HWND dialog, LRESULT result)
{
    SetWindowLongPtr(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

namespace {

constexpr WORD kUpButton = psh1;
constexpr WORD kFolderText = stc1;

// One row of the list. The row text of a folder is shown in brackets, so the bare name and the
// kind are read from here and not from the list box.
struct Entry {
    std::string name;
    bool folder = false;
};

// One choice of the type box. An empty mask list lets every file through, as Fill reads it.
struct Filter {
    std::string description;
    std::vector<std::string> masks;
};

bool HasWildcard(const std::string& s)
{
    return s.find_first_of("*?") != std::string::npos;
}

// Cuts at semicolons, trims spaces and drops empty pieces: "*.jpg; *.png;" gives "*.jpg" and
// "*.png".
std::vector<std::string> SplitMasks(const std::string& patterns)
{
    std::vector<std::string> masks;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string mask = patterns.substr(start, end - start);
        while (!mask.empty() && mask.front() == ' ')
            mask.erase(mask.begin());
        while (!mask.empty() && mask.back() == ' ')
            mask.pop_back();
        if (!mask.empty())
            masks.push_back(mask);
        // After the last piece this becomes size + 1, which ends the loop; an empty text takes one
        // pass and adds nothing.
        start = end + 1;
    }
    return masks;
}

// Reads the pairs up to the double NUL. A description whose pattern is empty ends the list
// (the pair is incomplete), so a list missing its last string stops at the first NUL pair it
// meets instead of taking the description for a pattern.
std::vector<Filter> ParseFilters(LPCSTR filter)
{
    std::vector<Filter> filters;
    if (!filter)
        return filters;
    const char* p = filter;
    while (*p) {
        std::string description = p;
        p += description.size() + 1;
        if (!*p)
            break;
        std::string patterns = p;
        // Steps over the text and its NUL to the next description. "Text\0*.txt\0\0" gives one
        // filter, then p rests on the closing NUL and the loop stops.
        p += patterns.size() + 1;
        filters.push_back({ description, SplitMasks(patterns) });
    }
    return filters;
}

// The error_code form makes a path that cannot be examined answer false instead of throwing out of
// a message handler.
bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

// Resolves "." and ".." by text alone, without reading the disk, and drops trailing slashes except
// for the root itself: "/a/b/../c/" becomes "/a/c" and "/" stays "/". The tests against "/"
// elsewhere rely on this form.
std::string Normal(const fs::path& path)
{
    std::string s = path.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// An absolute name replaces the folder, anything else is taken from it: "/home/u" with "../v"
// gives "/home/v". An empty name gives the folder back.
std::string Join(const std::string& folder, const std::string& name)
{
    if (!name.empty() && name.front() == '/')
        return Normal(name);
    return Normal(fs::path(folder) / name);
}

// Names typed into the name box: one name, or several each in double quotes. Only a text that
// starts with a quote is a list of quoted names: a quote is a letter of a name here, and
// `my "best" shot.jpg` is one name.
std::vector<std::string> ParseNames(const std::string& text)
{
    std::vector<std::string> names;
    if (text.empty() || text.front() != '"') {
        if (!text.empty())
            names.push_back(text);
        return names;
    }
    size_t i = 0;
    while ((i = text.find('"', i)) != std::string::npos) {
        size_t end = text.find('"', i + 1);
        // A missing closing quote lets the last name run to the end of the text.
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(i + 1, end - i - 1);
        if (!name.empty())
            names.push_back(name);
        // Goes on after the closing quote, so whatever stands between two quoted names is skipped.
        // In `"a.png" "b.png"` the first name ends at index 6 and the search resumes at 7.
        i = end + 1;
        if (i >= text.size())
            break;
    }
    return names;
}

std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.erase(s.begin());
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// Holds one run of the chooser. Run shows the modal dialog, OnInit fills it, and OnMessage routes
// its commands; OnOk turns the name box into paths and Accept writes them to the caller's
// structure. The structure is borrowed and is read and written while the dialog is up, so it must
// outlive Run.
class FileChooser {
public:
    FileChooser(LPOPENFILENAME ofn, bool save)
        : m_ofn(ofn)
        , m_save(save)
        , m_filters(ParseFilters(ofn->lpstrFilter))
    {
        if (ofn->lpstrDefExt)
            m_defExt = ofn->lpstrDefExt;
        if (!m_filters.empty()) {
            DWORD index = ofn->nFilterIndex;
            // The caller counts filters from 1. With two filters, 2 selects index 1, while 0 or 3
            // falls back to the first.
            m_filter = (index == 0 || index > m_filters.size()) ? 0 : static_cast<int>(index - 1);
        }
    }

    BOOL Run();
    static INT_PTR ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR OnInit();
    // No method of this class sets it; it has to hold the dialog before OnInit runs, since every
    // control is reached through it.
    HWND m_dialog = nullptr;

private:
    void MakeChild();
    void Fill();
    void Navigate(const std::string& folder);
    void OnSelectionChange();
    void OnOk();
    bool Accept(const std::vector<std::string>& paths);
    LRESULT Notice(UINT code);
    int Warn(const std::string& text, UINT type) const;

    LPOPENFILENAME m_ofn;
    bool m_save;
    std::vector<Filter> m_filters;
    // Counts from 0, unlike nFilterIndex. It stays 0 when there are no filters, so m_filters must
    // be tested for empty before it is used as an index.
    int m_filter = 0;
    std::string m_typedMask; // a wildcard typed into the name box, until the type changes
    std::string m_defExt;
    std::string m_folder;
    // Index i here is row i of the list box. Fill rebuilds both together, and the handlers turn a
    // selected row into an entry by that index.
    std::vector<Entry> m_entries; // the list's rows, in order
    // Null without a hook or template, or when the child could not be created; Notice then sends
    // nothing.
    HWND m_child = nullptr;
    // The code Run reports when the dialog ends without IDOK. Only Accept sets it, for a buffer
    // that is too small.
    DWORD m_error = 0;
};

FileChooser* ChooserOf(HWND dialog)
{
    return reinterpret_cast<FileChooser*>(GetProp(dialog, kChooserProp));
}

// The child dialog's procedure: the hook, when there is one, answers everything.
INT_PTR FileChooser::ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Found through the parent, because messages such as WM_INITDIALOG arrive while the child is
    // still being created and m_child is not yet set.
    FileChooser* self = ChooserOf(GetParent(hwnd));
    if (!self || !(self->m_ofn->Flags & OFN_ENABLEHOOK))
        return FALSE;
    return static_cast<INT_PTR>(self->m_ofn->lpfnHook(hwnd, msg, wParam, lParam));
}

BOOL FileChooser::Run()
{
    TemplateBuilder t;
    const short width = 280;
    // Without LBS_SORT on purpose of the index rule: a sorting list box would reorder the rows,
    // and they would no longer match m_entries.
    DWORD listStyle = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
    if (m_ofn->Flags & OFN_ALLOWMULTISELECT)
        listStyle |= LBS_EXTENDEDSEL;
    t.Add("Static", "Look &in:", stc4, SS_LEFT, 7, 9, 40, 8);
    t.Add("Static", "", kFolderText, SS_LEFT | SS_PATHELLIPSIS | SS_NOPREFIX | SS_SUNKEN, 50, 7,
        186, 12);
    t.Add("Button", "&Up", kUpButton, BS_PUSHBUTTON | WS_TABSTOP, 240, 6, 33, 14);
    t.Add("ListBox", "", lst1, listStyle, 7, 25, 266, 96);
    t.Add("Static", "File &name:", stc3, SS_LEFT, 7, 130, 50, 8);
    t.Add("Edit", "", edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 60, 128, 150, 12);
    t.Add("Button", m_save ? "&Save" : "&Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 218, 127, 55,
        14);
    t.Add("Static", m_save ? "Save as &type:" : "Files of &type:", stc2, SS_LEFT, 7, 148, 52, 8);
    t.Add("ComboBox", "", cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 146, 150, 80);
    t.Add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 218, 145, 55, 14);
    // The height follows the optional controls. The standard ones end at 159 and fit in 166; the
    // read-only box ends at 173 and needs 180; the help button ends at 177 and gets 184, which
    // also holds when both are shown, as it is set last.
    short height = 166;
    if (!(m_ofn->Flags & OFN_HIDEREADONLY)) {
        t.Add("Button", "Open as &read-only", chx1, BS_AUTOCHECKBOX | WS_TABSTOP, 60, 163, 120, 10);
        height = 180;
    }
    if (m_ofn->Flags & OFN_SHOWHELP) {
        t.Add("Button", "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 218, 163, 55, 14);
        height = 184;
    }
    const char* caption = m_ofn->lpstrTitle ? m_ofn->lpstrTitle : (m_save ? "Save As" : "Open");
    DLGTEMPLATE dialog = t.Make(caption, width, height);
    // Blocks until EndDialog, so the template and this object, both on the stack, live as long as
    // the window does.
    INT_PTR result = DialogBoxIndirectParam(nullptr, &dialog, m_ofn->hwndOwner,
        ChooserProc<FileChooser>, reinterpret_cast<LPARAM>(this));
    return FinishChooser(result, m_error);
}

// Fills the controls, works out the starting folder and name, and only then creates the child and
// sends it the first notices. The hook can therefore ask for the folder or the file name as soon
// as it starts.
INT_PTR FileChooser::OnInit()
{
    for (const Filter& f : m_filters)
        SendDlgItemMessage(
            m_dialog, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    SendDlgItemMessage(m_dialog, cmb1, CB_SETCURSEL, static_cast<WPARAM>(m_filter), 0);
    if (m_ofn->Flags & OFN_READONLY)
        CheckDlgButton(m_dialog, chx1, BST_CHECKED);

    // Where to start: the initial folder, else the folder of the initial path, else here.
    std::string initial = m_ofn->lpstrFile;
    std::string name = initial;
    std::string folder;
    if (m_ofn->lpstrInitialDir && IsFolder(m_ofn->lpstrInitialDir))
        folder = Normal(m_ofn->lpstrInitialDir);
    size_t slash = initial.rfind('/');
    if (slash != std::string::npos) {
        // Keeps the slash when the file lies in the root: "/a.png" gives "/" and not an empty
        // part.
        std::string part = initial.substr(0, slash == 0 ? 1 : slash);
        // An absolute path in lpstrFile wins over the initial folder: "/home/u/a.png" with "/tmp"
        // starts in "/home/u" if that exists. A relative part counts only when no initial folder
        // was taken.
        if (IsFolder(part) && (folder.empty() || initial.front() == '/'))
            folder = Normal(part);
        name = initial.substr(slash + 1);
    }
    if (folder.empty()) {
        std::error_code ec;
        folder = fs::current_path(ec).string();
        if (ec)
            folder = "/";
    }
    // An initial name such as "*.png" acts as if typed into the name box: it filters the list
    // ahead of the chosen type, and the box starts empty.
    if (HasWildcard(name)) {
        m_typedMask = name;
        name.clear();
    }
    SetDlgItemText(m_dialog, edt1, name.c_str());
    // Order matters from here on: Fill lists m_folder, MakeChild creates the window that Notice
    // sends to, and the notices come last.
    m_folder = folder;
    Fill();
    MakeChild();
    Notice(CDN_FOLDERCHANGE);
    Notice(CDN_INITDONE);
    SetFocus(GetDlgItem(m_dialog, edt1));
    return FALSE; // the name box has the focus already
}

// The child dialog: the caller's template made a child, or an empty one for a bare hook;
// it goes below the standard controls and the dialog grows to hold it.
void FileChooser::MakeChild()
{
    DWORD flags = m_ofn->Flags;
    if (!(flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)))
        return;
    DLGTEMPLATE child { DS_CONTROL | DS_SETFONT, 0, "", 8, "MS Shell Dlg", 0, 0, 0, 0, nullptr, 0 };
    HINSTANCE module = nullptr;
    // With this flag hInstance carries a pointer to the template and not a module. It is tested
    // first, so it wins over a named template. The structure is copied, which keeps the style
    // changes below out of the caller's own.
    if (flags & OFN_ENABLETEMPLATEHANDLE) {
        child = *reinterpret_cast<const DLGTEMPLATE*>(m_ofn->hInstance);
    } else if (flags & OFN_ENABLETEMPLATE) {
        // Dereferenced without a test because RunFileChooser has already refused a template that
        // cannot be found.
        child = *user::FindDialogResource(m_ofn->hInstance, m_ofn->lpTemplateName);
        module = m_ofn->hInstance;
    }
    // A child inside the dialog can have no frame, caption or popup style. DS_CONTROL lets the Tab
    // key move between its controls and those of the dialog.
    child.style
        = (child.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_THICKFRAME))
        | WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    child.x = 0;
    child.y = 0;
    // The hook gets the caller's structure as the lParam of its WM_INITDIALOG.
    m_child = CreateDialogIndirectParam(
        module, &child, m_dialog, ChildProc, reinterpret_cast<LPARAM>(m_ofn));
    // The chooser goes on without the child; Notice then answers 0, which Accept takes as consent.
    if (!m_child)
        return;
    SetWindowLongPtr(m_child, GWLP_ID, 0);
    RECT client {};
    // Measured before the dialog grows, since the old bottom edge is where the child's top goes.
    GetClientRect(m_dialog, &client);
    RECT childRect {};
    GetWindowRect(m_child, &childRect);
    int cw = childRect.right - childRect.left;
    int ch = childRect.bottom - childRect.top;
    // The child is at least as wide as the dialog's client area. In a client width of 400, a child
    // of 300 is stretched to 400 and the dialog keeps its width; a child of 500 makes it grow by
    // 100. HWND_BOTTOM puts it after the standard controls in the tab order.
    SetWindowPos(m_child, HWND_BOTTOM, 0, client.bottom, std::max<int>(cw, client.right), ch,
        SWP_NOACTIVATE);
    RECT outer {};
    GetWindowRect(m_dialog, &outer);
    int growX = std::max(0, cw - static_cast<int>(client.right));
    SetWindowPos(m_dialog, nullptr, 0, 0, outer.right - outer.left + growX,
        outer.bottom - outer.top + ch, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Centred for its size before the child came: grown, it is centred again, on the screen.
    user::CentreDialogOverOwner(m_dialog);
    // A template need not carry WS_VISIBLE, so the child is shown explicitly, without taking the
    // activation.
    ShowWindow(m_child, SW_SHOWNA);
}

// Reads the folder again and rebuilds m_entries and the list box together. A typed mask comes
// before the chosen type; with no masks at all every file is shown. Masks apply to files only, so
// sub-folders stay reachable under any type.
void FileChooser::Fill()
{
    std::vector<std::string> masks;
    if (!m_typedMask.empty())
        masks = SplitMasks(m_typedMask);
    else if (!m_filters.empty())
        masks = m_filters[static_cast<size_t>(m_filter)].masks;
    std::vector<Entry> folders;
    std::vector<Entry> files;
    WIN32_FIND_DATA data {};
    HANDLE find
        = FindFirstFile((m_folder == "/" ? std::string("/*") : m_folder + "/*").c_str(), &data);
    // A folder that cannot be read leaves the list empty, but its name is still shown and Up still
    // works from it.
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name.empty() || name.front() == '.') // "." "..", and hidden names
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                folders.push_back({ name, true });
                continue;
            }
            bool shown = masks.empty();
            for (const std::string& mask : masks)
                shown = shown || glimmora::MatchesFileMask(name.c_str(), mask.c_str());
            if (shown)
                files.push_back({ name, false });
        } while (FindNextFile(find, &data));
        FindClose(find);
    }
    // Ignores case first, then compares exactly, so names that differ only in case keep a fixed
    // order: "A.txt" comes before "a.txt".
    auto byName = [](const Entry& a, const Entry& b) {
        int c = strcasecmp(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // Folders go first, then files, each group sorted on its own.
    m_entries = std::move(folders);
    m_entries.insert(m_entries.end(), files.begin(), files.end());

    HWND list = GetDlgItem(m_dialog, lst1);
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const Entry& e : m_entries) {
        // The brackets exist only in the list box; m_entries keeps the bare name that Join needs.
        std::string row = e.folder ? "[" + e.name + "]" : e.name;
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
    SetDlgItemText(m_dialog, kFolderText, m_folder.c_str());
    EnableWindow(GetDlgItem(m_dialog, kUpButton), m_folder != "/");
}

// The notice goes out last, so a hook that answers it with CDM_GETFOLDERPATH gets the new folder.
// A typed mask stays in force in the new folder.
void FileChooser::Navigate(const std::string& folder)
{
    m_folder = Normal(folder);
    Fill();
    Notice(CDN_FOLDERCHANGE);
}

// Sends synchronously, so the notice can live on the stack, and returns the child's answer.
// Without a child the answer is 0, which for CDN_FILEOK means accepted.
LRESULT FileChooser::Notice(UINT code)
{
    if (!m_child)
        return 0;
    OFNOTIFY notice {};
    notice.hdr.hwndFrom = m_dialog;
    notice.hdr.idFrom = 0;
    notice.hdr.code = code;
    notice.lpOFN = m_ofn;
    notice.pszFile = m_ofn->lpstrFile;
    return SendMessage(m_child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
}

int FileChooser::Warn(const std::string& text, UINT type) const
{
    char caption[256] {};
    GetWindowText(m_dialog, caption, sizeof caption);
    return MessageBox(m_dialog, text.c_str(), caption, type);
}

// Copies the selected files into the name box and leaves folders out. When no file is selected the
// box keeps its text, but the notice is sent all the same.
void FileChooser::OnSelectionChange()
{
    HWND list = GetDlgItem(m_dialog, lst1);
    std::vector<std::string> names;
    int count = static_cast<int>(m_entries.size());
    for (int i = 0; i < count; ++i) {
        // The two kinds of list box are asked differently: a multiple-selection list row by row, a
        // single-selection list for its one current row.
        bool selected = (m_ofn->Flags & OFN_ALLOWMULTISELECT)
            ? SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0
            : SendMessage(list, LB_GETCURSEL, 0, 0) == i;
        if (selected && !m_entries[static_cast<size_t>(i)].folder)
            names.push_back(m_entries[static_cast<size_t>(i)].name);
    }
    if (names.size() == 1) {
        SetDlgItemText(m_dialog, edt1, names[0].c_str());
    } else if (names.size() > 1) {
        std::string text;
        // Writes the quoted form that ParseNames reads back on OK, such as `"a.png" "b.png"`.
        for (const std::string& n : names)
            text += (text.empty() ? "\"" : " \"") + n + "\"";
        SetDlgItemText(m_dialog, edt1, text.c_str());
    }
    Notice(CDN_SELCHANGE);
}

// Tries the meanings of the name box in turn: empty, a wildcard, a folder, then files. The first
// three keep the dialog open; only files that Accept agrees to end it with IDOK.
void FileChooser::OnOk()
{
    std::string text = Trimmed(ItemText(m_dialog, edt1));
    HWND list = GetDlgItem(m_dialog, lst1);
    if (text.empty()) {
        // OK on a selected folder opens it.
        int sel = static_cast<int>(SendMessage(list, LB_GETCARETINDEX, 0, 0));
        if (!(m_ofn->Flags & OFN_ALLOWMULTISELECT))
            sel = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
        if (sel >= 0 && sel < static_cast<int>(m_entries.size())
            && m_entries[static_cast<size_t>(sel)].folder)
            Navigate(Join(m_folder, m_entries[static_cast<size_t>(sel)].name));
        return;
    }
    std::vector<std::string> names = ParseNames(text);
    // A wildcard such as "*.txt" narrows the list and chooses nothing. It holds until another type
    // is picked.
    if (names.size() == 1 && HasWildcard(names[0])) {
        m_typedMask = names[0];
        SetDlgItemText(m_dialog, edt1, "");
        Fill();
        return;
    }
    // Also takes ".." or an absolute folder, as Join resolves both. The box is cleared first, so
    // the hook does not find the folder's name there when it hears of the change.
    if (names.size() == 1 && IsFolder(Join(m_folder, names[0]))) {
        SetDlgItemText(m_dialog, edt1, "");
        Navigate(Join(m_folder, names[0]));
        return;
    }
    if (names.size() > 1 && !(m_ofn->Flags & OFN_ALLOWMULTISELECT)) {
        Warn(text + "\nThe file name is not valid.", MB_OK | MB_ICONWARNING);
        return;
    }
    std::vector<std::string> paths;
    for (std::string name : names) {
        std::string path = Join(m_folder, name);
        std::string leaf = fs::path(path).filename().string();
        if (leaf.empty() || leaf.size() > 255 || path.size() >= MAX_PATH) {
            Warn(name + "\nThe file name is not valid.", MB_OK | MB_ICONWARNING);
            return;
        }
        // Saving adds the default extension to any name without a dot: "report" with "txt" becomes
        // "report.txt". Opening adds it only if no file "report" exists as typed. A name like
        // "v1.2" has a dot and is left alone.
        if (!m_defExt.empty() && leaf.find('.') == std::string::npos && (m_save || !Exists(path)))
            path += "." + m_defExt;
        paths.push_back(path);
    }
    // When Accept returns false the dialog normally stays open for another try; if the buffer was
    // too small, Accept has already ended it.
    if (!paths.empty() && Accept(paths))
        EndDialog(m_dialog, IDOK);
}

// Checks the chosen paths as the flags ask, writes them out and lets the hook refuse them.
bool FileChooser::Accept(const std::vector<std::string>& paths)
{
    DWORD flags = m_ofn->Flags;
    for (const std::string& path : paths) {
        std::string folder = fs::path(path).parent_path().string();
        std::string leaf = fs::path(path).filename().string();
        if ((flags & OFN_PATHMUSTEXIST) && !IsFolder(folder.empty() ? "/" : folder)) {
            Warn(path + "\nPath does not exist.\nCheck the path and try again.",
                MB_OK | MB_ICONWARNING);
            return false;
        }
        bool exists = Exists(path);
        // Tested before OFN_CREATEPROMPT, so with both flags a missing file is refused and the
        // user is not asked to create it.
        if (!m_save && !exists && (flags & OFN_FILEMUSTEXIST)) {
            Warn(leaf + "\nFile not found.\nCheck the file name and try again.",
                MB_OK | MB_ICONWARNING);
            return false;
        }
        if (!m_save && !exists && (flags & OFN_CREATEPROMPT)
            && Warn(leaf + "\nThis file does not exist.\nDo you want to create it?",
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
                != IDYES)
            return false;
        // Any answer but Yes returns to the open dialog, and No is the default button, so a stray
        // Enter does not agree to replace the file.
        if (m_save && exists && (flags & OFN_OVERWRITEPROMPT)
            && Warn(leaf + " already exists.\nDo you want to replace it?",
                   MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
                != IDYES)
            return false;
    }

    // The packed result: one full path, or the folder and each name (NUL-separated).
    std::string packed;
    WORD offset = 0;
    WORD extension = 0;
    // For "/p/a.png" the name starts at offset 3 and the extension at 5. The dot must lie in the
    // name: "/v1.2/a" has its last dot at 3, before offset 6, so the extension is 0.
    if (paths.size() == 1) {
        packed = paths[0];
        size_t slash = packed.rfind('/');
        offset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
        size_t dot = packed.rfind('.');
        extension = static_cast<WORD>(dot != std::string::npos && dot >= offset ? dot + 1 : 0);
        packed.push_back('\0');
    } else {
        // Folder "/p" with a.png and b.png packs as "/p", "a.png", "b.png", each with its NUL, and
        // one more NUL to close the list: 16 bytes, with the first name at offset 3.
        packed = m_folder;
        packed.push_back('\0');
        offset = static_cast<WORD>(packed.size());
        for (const std::string& path : paths) {
            packed += fs::path(path).filename().string();
            packed.push_back('\0');
        }
    }
    packed.push_back('\0'); // the list's end (a single path ends at its own NUL)
    size_t needed = paths.size() == 1 ? packed.size() - 1 : packed.size();
    if (needed > m_ofn->nMaxFile) {
        // Reports the needed size in the first two bytes of the caller's buffer, capped at 0xFFFF,
        // when there is room for them.
        if (m_ofn->nMaxFile >= 2) {
            WORD size = static_cast<WORD>(std::min<size_t>(needed, 0xFFFF));
            std::memcpy(m_ofn->lpstrFile, &size, sizeof size);
        }
        m_error = FNERR_BUFFERTOOSMALL;
        // Ends the dialog here with a result other than IDOK, so that Run returns FALSE with
        // m_error. Returning false keeps OnOk from ending it as a success.
        EndDialog(m_dialog, IDABORT);
        return false;
    }
    // The results are written before the hook is asked, because it reads them while handling
    // CDN_FILEOK. A refusal leaves them in the caller's structure.
    std::memcpy(m_ofn->lpstrFile, packed.data(), needed);
    m_ofn->nFileOffset = offset;
    m_ofn->nFileExtension = extension;
    if (m_ofn->lpstrFileTitle && m_ofn->nMaxFileTitle > 0) {
        std::string title = paths.size() == 1 ? paths[0].substr(offset) : std::string();
        // A longer title is cut to leave room for the NUL: "a.png" in a buffer of 5 becomes
        // "a.pn". Several files give an empty title.
        size_t n = std::min<size_t>(title.size(), m_ofn->nMaxFileTitle - 1);
        std::memcpy(m_ofn->lpstrFileTitle, title.data(), n);
        m_ofn->lpstrFileTitle[n] = '\0';
    }
    m_ofn->nFilterIndex = m_filters.empty() ? 0 : static_cast<DWORD>(m_filter + 1);
    m_ofn->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
    if (IsDlgButtonChecked(m_dialog, chx1) == BST_CHECKED)
        m_ofn->Flags |= OFN_READONLY;
    // Case does not count, so "PNG" matches a default of "png". With several files extension is 0,
    // and the flag stays clear.
    if (!m_defExt.empty() && extension != 0
        && strcasecmp(paths[0].c_str() + extension, m_defExt.c_str()) != 0)
        m_ofn->Flags |= OFN_EXTENSIONDIFFERENT;
    // Any nonzero answer from the hook refuses the choice and keeps the dialog open.
    return Notice(CDN_FILEOK) == 0;
}

INT_PTR FileChooser::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            OnOk();
            return TRUE;
        case IDCANCEL:
            EndDialog(m_dialog, IDCANCEL);
            return TRUE;
        case kUpButton:
            if (m_folder != "/")
                Navigate(fs::path(m_folder).parent_path().string());
            return TRUE;
        case pshHelp:
            Notice(CDN_HELP);
            return TRUE;
        case lst1:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                OnSelectionChange();
            } else if (HIWORD(wParam) == LBN_DBLCLK) {
                int sel
                    = static_cast<int>(SendDlgItemMessage(m_dialog, lst1, LB_GETCARETINDEX, 0, 0));
                if (sel >= 0 && sel < static_cast<int>(m_entries.size())) {
                    const Entry& e = m_entries[static_cast<size_t>(sel)];
                    if (e.folder) {
                        SetDlgItemText(m_dialog, edt1, "");
                        // Join builds its own string before Navigate refills m_entries, which ends
                        // the life of the entry that e refers to.
                        Navigate(Join(m_folder, e.name));
                    } else {
                        // A double-clicked file goes through the name box and OnOk, so it gets the
                        // same checks as a typed one.
                        SetDlgItemText(m_dialog, edt1, e.name.c_str());
                        OnOk();
                    }
                }
            }
            return TRUE;
        case cmb1:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                int sel = static_cast<int>(SendDlgItemMessage(m_dialog, cmb1, CB_GETCURSEL, 0, 0));
                if (sel >= 0 && sel < static_cast<int>(m_filters.size())) {
                    m_filter = sel;
                    // Picking a type drops the typed wildcard, which would otherwise go on hiding
                    // the new type's masks in Fill.
                    m_typedMask.clear();
                    // Set before the notice, so the hook finds the new index in the caller's
                    // structure.
                    m_ofn->nFilterIndex = static_cast<DWORD>(sel + 1);
                    Fill();
                    Notice(CDN_TYPECHANGE);
                }
            }
            return TRUE;
        default:
            return FALSE;
        }
    case CDM_GETSPEC:
        return DialogAnswer(
            m_dialog, AnswerText(Trimmed(ItemText(m_dialog, edt1)), wParam, lParam));
    case CDM_GETFILEPATH:
        return DialogAnswer(m_dialog,
            AnswerText(Join(m_folder, Trimmed(ItemText(m_dialog, edt1))), wParam, lParam));
    case CDM_GETFOLDERPATH:
        return DialogAnswer(m_dialog, AnswerText(m_folder, wParam, lParam));
    case CDM_SETCONTROLTEXT:
        SetDlgItemText(m_dialog, static_cast<int>(wParam), reinterpret_cast<LPCSTR>(lParam));
        return DialogAnswer(m_dialog, 0);
    case CDM_HIDECONTROL:
        ShowWindow(GetDlgItem(m_dialog, static_cast<int>(wParam)), SW_HIDE);
        return DialogAnswer(m_dialog, 0);
    case CDM_SETDEFEXT:
        m_defExt = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        return DialogAnswer(m_dialog, 0);
    default:
        return FALSE;
    }
}

// Refuses a structure the chooser could not work with, before any window is made. Each failure
// sets its own error code, and the later code relies on these checks instead of repeating them.
BOOL RunFileChooser(LPOPENFILENAME ofn, bool save)
{
    if (!ofn) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (ofn->lStructSize != sizeof(OPENFILENAME)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
        SetExtendedError(CDERR_NOHOOK);
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLETEMPLATEHANDLE) && !ofn->hInstance) {
        SetExtendedError(CDERR_NOTEMPLATE);
        return FALSE;
    }
    // Looked up only when no template handle is given, the same order of choice as in MakeChild.
    if ((ofn->Flags & OFN_ENABLETEMPLATE) && !(ofn->Flags & OFN_ENABLETEMPLATEHANDLE)
        && !user::FindDialogResource(ofn->hInstance, ofn->lpTemplateName)) {
        SetExtendedError(CDERR_FINDRESFAILURE);
        return FALSE;
    }
    // The initial name must end inside its buffer and fit a path.
    size_t length = strnlen(ofn->lpstrFile, ofn->nMaxFile);
    // strnlen returns nMaxFile when the buffer holds no NUL. OnInit reads the name as a C string,
    // so it must end inside the buffer.
    if (length == ofn->nMaxFile || length >= MAX_PATH) {
        SetExtendedError(FNERR_INVALIDFILENAME);
        return FALSE;
    }
    FileChooser chooser(ofn, save);
    return chooser.Run();
}

} // namespace

} // namespace glimmora::comdlg

// Reading does not clear the code; it stays until the next chooser on this thread sets it.
DWORD CommDlgExtendedError()
{
    return glimmora::comdlg::t_extendedError;
}

BOOL GetOpenFileName(LPOPENFILENAME lpofn)
{
    return glimmora::comdlg::RunFileChooser(lpofn, false);
}

BOOL GetSaveFileName(LPOPENFILENAME lpofn)
{
    return glimmora::comdlg::RunFileChooser(lpofn, true);
}

// Returns 0 when the name was copied, the size it needs when the buffer is null or too small, and
// -1 for a path without a name. "/p/a.png" gives "a.png", which needs 6.
short GetFileTitle(LPCSTR lpszFile, LPSTR buf, WORD cchSize)
{
    if (!lpszFile || !*lpszFile)
        return -1;
    const char* slash = std::strrchr(lpszFile, '/');
    const char* name = slash ? slash + 1 : lpszFile;
    size_t length = std::strlen(name);
    if (length == 0)
        return -1;
    // Keeps length + 1 within a short: the longest name accepted is 32766, which returns 32767.
    if (length >= 0x7FFF)
        return -1;
    if (buf && cchSize > length) {
        std::memcpy(buf, name, length + 1);
        return 0;
    }
    return static_cast<short>(length + 1);
}
