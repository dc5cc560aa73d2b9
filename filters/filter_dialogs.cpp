// filters/filter_dialogs.cpp
//
// The filters' own dialogs: the text options dialog (116) with its file chooser, the XML
// filters' file choosers, and the messages the filters show. The template is the library's
// own (in dialog units, the 8-point sans font); the dialogs run on the window layer of the
// program that carries the library, owned by the window the album program hands over.
#include "filters/internal/filter_dialogs.h"

#include "filters/internal/filter_strings.h"
#include "filters/settings.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/kernel/kernel.h"

#include <array>
#include <cstring>
#include <iterator>
#include <vector>

namespace corvacnv {

namespace {

// The text options dialog works on a copy. RunTextOptionsDialog copies the caller's options into a
// TextDialogState and passes its address through the dialog's creation parameter. InitTextDialog
// fills the controls from that copy, BrowseTextFile changes only the path box, and
// AcceptTextDialog reads everything back on OK, so a cancelled dialog leaves the caller's options
// as they were. The XML choosers and message helpers below keep no state between calls beyond the
// LastFile setting.
constexpr DWORD kDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kPush = kTab | BS_PUSHBUTTON;
constexpr DWORD kDefault = kTab | BS_DEFPUSHBUTTON;
constexpr DWORD kRadio = kTab | BS_AUTORADIOBUTTON;
// Shared id of the labels and the group box, which the code never looks up.
constexpr WORD kStatic = 0xFFFF;

// IDC_TEXT_TAB to IDC_TEXT_OTHER must stay a range holding no controls but the delimiter radios:
// CheckRadioButton unchecks the whole range, and the dialog procedure takes a click on any id in
// it as a change of delimiter. Value 122 has no control.
enum : WORD {
    IDC_TEXT_FILE = 117,
    IDC_TEXT_BROWSE = 118,
    IDC_TEXT_FIRST_ROW = 120,
    IDC_TEXT_TAB = 121,
    IDC_TEXT_COMMA = 123,
    IDC_TEXT_SEMICOLON = 124,
    IDC_TEXT_SPACE = 125,
    IDC_TEXT_OTHER = 126,
    IDC_TEXT_OTHER_CHAR = 127,
    IDC_TEXT_QUALIFIER = 128,
};
constexpr UINT kBrowseIcon = 119;
constexpr size_t kPathChars = 260; // the choosers' buffer, its NUL included

// ---- 116 the text options ------------------------------------------------------------------

const DLGITEMTEMPLATE kTextItems[] = {
    { "Static", "File path:", kStatic, kVisible, 0, 8, 8, 200, 8 },
    { "ComboBox", "", IDC_TEXT_FILE, kTab | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 8, 18,
        212, 120 },
    { "Button", "...", IDC_TEXT_BROWSE, kPush | BS_ICON, 0, 224, 17, 16, 14 },
    { "Button", "Delimiter", kStatic, kVisible | BS_GROUPBOX, 0, 8, 38, 232, 54 },
    { "Button", "&Tab", IDC_TEXT_TAB, kRadio | WS_GROUP, 0, 16, 50, 60, 10 },
    { "Button", "&Comma", IDC_TEXT_COMMA, kRadio, 0, 16, 62, 60, 10 },
    { "Button", "&Semicolon", IDC_TEXT_SEMICOLON, kRadio, 0, 16, 74, 60, 10 },
    { "Button", "S&pace", IDC_TEXT_SPACE, kRadio, 0, 96, 50, 60, 10 },
    { "Button", "&Other", IDC_TEXT_OTHER, kRadio, 0, 96, 62, 40, 10 },
    { "Edit", "", IDC_TEXT_OTHER_CHAR, kTab | WS_BORDER | WS_GROUP, 0, 138, 60, 20, 12 },
    { "Button", "&First row contains field names", IDC_TEXT_FIRST_ROW,
        kTab | BS_AUTOCHECKBOX | WS_GROUP, 0, 8, 100, 160, 10 },
    { "Static", "Text &Qualifier:", kStatic, kVisible, 0, 8, 118, 56, 8 },
    { "ComboBox", "", IDC_TEXT_QUALIFIER, kTab | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 66, 116, 60,
        60 },
    { "Button", "OK", IDOK, kDefault | WS_GROUP, 0, 136, 138, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 190, 138, 50, 14 },
};
// The caption here is a placeholder, as InitTextDialog sets the export or import title. The item
// count comes from the array, so items can be added without adjusting it.
const DLGTEMPLATE kTextTemplate = { kDialog, 0, "Export to text file", 8, "Sans", 0, 0, 248, 160,
    kTextItems, static_cast<WORD>(std::size(kTextItems)) };

// The delimiter of each radio button, in the order OK reads them; "&Other" stands for any
// other character.
struct DelimiterButton {
    WORD id;
    char delimiter;
};
// "&Other" has no row, and both directions rely on that: a delimiter that matches no row selects
// it on opening, and no checked row on OK means that its edit box is read.
const DelimiterButton kDelimiterButtons[] = {
    { IDC_TEXT_TAB, '\t' },
    { IDC_TEXT_COMMA, ',' },
    { IDC_TEXT_SEMICOLON, ';' },
    { IDC_TEXT_SPACE, ' ' },
};

std::string Text(UINT id)
{
    std::string text;
    return LoadResourceString(id, text);
}

// The buffer has one byte more than the reported length for the NUL, and the result is cut at the
// first NUL, so it holds no padding if fewer characters arrive than were announced.
std::string WindowText(HWND window)
{
    const int n = GetWindowTextLength(window);
    std::string text(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
    GetWindowText(window, text.data(), n + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string ListText(HWND combo, LRESULT index)
{
    const LRESULT n = SendMessage(combo, CB_GETLBTEXTLEN, index, 0);
    // CB_GETLBTEXTLEN answers CB_ERR, which is negative, for an index outside the list; that gives
    // an empty string instead of a huge allocation.
    if (n < 0)
        return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    SendMessage(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// A filter string of the library, its bars turned into the NULs the choosers read.
std::string ChooserFilter(const std::string& barred)
{
    // The choosers need two NULs at the end of the list, so the resource text has to end with a
    // bar: "Text|*.txt|" gives one NUL from its last bar and the second from the string's own
    // terminator. The embedded NULs also mean the result must stay a std::string, since a copy
    // made through c_str() would stop at the first one.
    std::string filter = barred;
    for (char& c : filter)
        if (c == '|')
            c = '\0';
    return filter;
}

// The browse button's picture: a folder, drawn here, as the library ships no image files.
const DWORD* FolderPixels()
{
    // Static, so the pixels are built once and the pointer kept in BrowseIcon's resource row stays
    // valid.
    static const std::array<DWORD, 256> pixels = [] {
        std::array<DWORD, 256> p {};
        constexpr DWORD kEdge = 0xFF8A6D1Eu;
        constexpr DWORD kFill = 0xFFF2C250u;
        constexpr DWORD kTabFill = 0xFFE0A93Au;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                DWORD c = 0;
                // The folder's tab covers rows 2 to 4 and the body, drawn second, rows 4 to 13, so
                // the body wins where they share row 4. At x 3, y 4 the tab gives kTabFill and the
                // body then replaces it with kEdge, which draws the line between them. Pixels
                // outside both shapes stay 0.
                if (y >= 2 && y <= 4 && x >= 1 && x <= 6)
                    c = (y == 2 || x == 1 || x == 6) ? kEdge : kTabFill;
                if (y >= 4 && y <= 13 && x >= 1 && x <= 14)
                    c = (y == 4 || y == 13 || x == 1 || x == 14) ? kEdge : kFill;
                p[static_cast<size_t>(y * 16 + x)] = c;
            }
        }
        return p;
    }();
    return pixels.data();
}

HICON BrowseIcon()
{
    static const glimmora::user::IconResource kRow = { kBrowseIcon, 16, 16, FolderPixels() };
    // The module is found from the address of a static object in this code, because the running
    // program may be a different module from the one that holds the filters.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(glimmora::GetModuleOfAddress(&kRow));
    // The static initializer registers the icon once, on the first call, and has to run before
    // LoadImage looks it up under the same module.
    static const bool registered = glimmora::user::RegisterIconResources(module, &kRow, 1);
    (void)registered;
    return static_cast<HICON>(
        LoadImage(module, MAKEINTRESOURCE(kBrowseIcon), IMAGE_ICON, 16, 16, 0));
}

// Lives on the stack of RunTextOptionsDialog for as long as the modal dialog runs. The section
// name and the options are borrowed, and options points at the working copy there, not at the
// caller's record.
struct TextDialogState {
    bool exportMode;
    const char* section;
    TextOptions* options;
    std::string confirmed; // the path whose replacement the save chooser already agreed to
    HWND tip = nullptr;
};

void EnableOther(HWND dialog)
{
    const bool other = IsDlgButtonChecked(dialog, IDC_TEXT_OTHER) == BST_CHECKED;
    EnableWindow(GetDlgItem(dialog, IDC_TEXT_OTHER_CHAR), other);
}

// The remembered files, and the remembered last one selected (added when the list lacks it).
void FillFileList(HWND combo, const char* section, const std::string& lastFile)
{
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& path : LoadMruList(section, "RUFiles"))
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    // With no last file the first remembered path is selected; if the list is empty too, selecting
    // entry 0 fails and the path box stays blank.
    LRESULT index = 0;
    if (!lastFile.empty()) {
        // A start index of -1 makes the search cover the whole list from its first entry.
        index = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
            reinterpret_cast<LPARAM>(lastFile.c_str()));
        // CB_FINDSTRINGEXACT ignores case; the remembered file must match as it stands.
        if (index >= 0 && ListText(combo, index) != lastFile)
            index = CB_ERR;
        if (index < 0)
            index = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lastFile.c_str()));
        if (index < 0)
            index = 0;
    }
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void InitTextDialog(HWND dialog, TextDialogState& state)
{
    const TextOptions& o = *state.options;
    SetWindowText(
        dialog, Text(state.exportMode ? IDS_EXPORT_TO_TEXT : IDS_IMPORT_FROM_TEXT).c_str());
    FillFileList(GetDlgItem(dialog, IDC_TEXT_FILE), state.section, o.path);

    HWND browse = GetDlgItem(dialog, IDC_TEXT_BROWSE);
    if (HICON icon = BrowseIcon())
        SendMessage(browse, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    state.tip = CreateWindowEx(
        0, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, dialog, nullptr, nullptr, nullptr);
    if (state.tip) {
        std::string tipText = Text(IDS_BROWSE);
        TTTOOLINFO tool {};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId the button's window instead of a number, and TTF_SUBCLASS lets
        // the tooltip watch the button's mouse messages itself, so the dialog procedure needs no
        // relaying.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(browse);
        tool.lpszText = tipText.data();
        SendMessage(state.tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
    }

    // Starts from "&Other" and moves to a listed button only on a match: ';' checks
    // IDC_TEXT_SEMICOLON, while 0, which AcceptTextDialog stores for a custom delimiter, matches
    // no row and leaves "&Other" checked.
    WORD checked = IDC_TEXT_OTHER;
    for (const DelimiterButton& b : kDelimiterButtons)
        if (b.delimiter == o.delimiter)
            checked = b.id;
    CheckRadioButton(dialog, IDC_TEXT_TAB, IDC_TEXT_OTHER, checked);
    HWND other = GetDlgItem(dialog, IDC_TEXT_OTHER_CHAR);
    // The custom delimiter is a single char, and AcceptTextDialog keeps only the first one of this
    // box.
    SendMessage(other, EM_LIMITTEXT, 1, 0);
    const char custom[2] = { o.customDelimiter, '\0' };
    SetWindowText(other, custom);
    EnableOther(dialog);
    CheckDlgButton(dialog, IDC_TEXT_FIRST_ROW, o.firstRowNames ? BST_CHECKED : BST_UNCHECKED);

    HWND qualifier = GetDlgItem(dialog, IDC_TEXT_QUALIFIER);
    // The order is a contract with AcceptTextDialog, which reads the choice back by index: 0 for
    // none, 1 for the single quote, 2 for the double quote. The combo box has no sort style, so
    // the entries stay in this order.
    for (const std::string& entry : { Text(IDS_NONE), std::string("'"), std::string("\"") })
        SendMessage(qualifier, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    const int shown = o.qualifier == '\'' ? 1 : o.qualifier == '"' ? 2 : 0;
    SendMessage(qualifier, CB_SETCURSEL, shown, 0);
}

void BrowseTextFile(HWND dialog, TextDialogState& state)
{
    HWND combo = GetDlgItem(dialog, IDC_TEXT_FILE);
    char file[kPathChars] = {};
    const std::string current = WindowText(combo);
    // The current path is preset only if it fits with its NUL: 259 bytes do, while 260 leave the
    // zeroed buffer empty and the chooser opens without a name.
    if (current.size() < sizeof file)
        std::memcpy(file, current.c_str(), current.size());
    const std::string filter = ChooserFilter(Text(IDS_TEXT_FILE_FILTER));
    OPENFILENAME ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    BOOL chosen = FALSE;
    if (state.exportMode) {
        ofn.Flags |= OFN_OVERWRITEPROMPT;
        ofn.lpstrDefExt = "txt";
        chosen = GetSaveFileName(&ofn);
    } else {
        ofn.Flags |= OFN_FILEMUSTEXIST;
        chosen = GetOpenFileName(&ofn);
    }
    if (!chosen)
        return;
    SetWindowText(combo, file);
    // Kept exactly as put into the path box, so AcceptTextDialog can tell by comparison whether
    // the user has edited the path since; an edited path is asked about again. Only an export
    // consults it.
    state.confirmed = file;
}

bool FileExists(const std::string& path)
{
    // A folder of that name does not count as a file, so it brings up no question about replacing.
    const DWORD attributes = GetFileAttributes(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// OK: the options read back; false keeps the dialog open.
bool AcceptTextDialog(HWND dialog, TextDialogState& state)
{
    // Starts from the current options so that values not read back survive, such as the custom
    // delimiter when a listed button is checked. The result is stored only at the end, so each
    // return of false leaves the state's options unchanged.
    TextOptions chosen = *state.options;
    const std::string title = WindowText(dialog);
    // Stays 0 when "&Other" is checked; the character itself then goes into customDelimiter.
    chosen.delimiter = 0;
    bool picked = false;
    for (const DelimiterButton& b : kDelimiterButtons) {
        if (IsDlgButtonChecked(dialog, b.id) == BST_CHECKED) {
            chosen.delimiter = b.delimiter;
            picked = true;
            break;
        }
    }
    if (!picked) {
        const std::string other = WindowText(GetDlgItem(dialog, IDC_TEXT_OTHER_CHAR));
        if (other.empty()) {
            MessageBox(dialog, Text(IDS_OTHER_DELIMITER_MISSING).c_str(), title.c_str(),
                MB_OK | MB_ICONERROR);
            SetFocus(GetDlgItem(dialog, IDC_TEXT_OTHER_CHAR));
            return false;
        }
        chosen.customDelimiter = other[0];
    }
    chosen.firstRowNames = IsDlgButtonChecked(dialog, IDC_TEXT_FIRST_ROW) == BST_CHECKED ? 1 : 0;
    HWND combo = GetDlgItem(dialog, IDC_TEXT_FILE);
    chosen.path = WindowText(combo);

    // The remembered file is offered as the default, so pressing OK must not replace last
    // time's export unasked; a file the save chooser already asked about is not asked again.
    if (state.exportMode && !chosen.path.empty() && chosen.path != state.confirmed
        && FileExists(chosen.path)) {
        // Asked before any setting is written, so a refusal leaves the remembered files alone. No
        // is the default button, so a stray Enter does not agree to the replacement.
        const std::string question = FormatPercentArgs(Text(IDS_REPLACE_FILE), chosen.path);
        if (MessageBox(
                dialog, question.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
            != IDYES) {
            SetFocus(combo);
            return false;
        }
    }

    // Taken from the combo box, so a last file that FillFileList had to add to the list is passed
    // on too.
    std::vector<std::string> items;
    const LRESULT count = SendMessage(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        items.push_back(ListText(combo, i));
    SaveMruList(state.section, "RUFiles", chosen.path, items);
    // An empty path keeps the previously remembered file.
    if (!chosen.path.empty())
        WriteSettingString(state.section, "LastFile", chosen.path.c_str());
    const LRESULT q = SendDlgItemMessage(dialog, IDC_TEXT_QUALIFIER, CB_GETCURSEL, 0, 0);
    // No selection gives CB_ERR, which like index 0 means no qualifier.
    chosen.qualifier = q == 1 ? '\'' : q == 2 ? '"' : 0;
    *state.options = std::move(chosen);
    return true;
}

INT_PTR CALLBACK TextDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG has stored the pointer, so the handlers of messages that can come
    // earlier test it first.
    auto* state = reinterpret_cast<TextDialogState*>(GetWindowLongPtr(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        // Stored before the controls are filled, because filling them can send WM_COMMAND back
        // into this procedure.
        SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
        InitTextDialog(dialog, *reinterpret_cast<TextDialogState*>(lParam));
        return TRUE;
    case WM_COMMAND: {
        if (!state)
            return FALSE;
        const WORD id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if (id == IDOK) {
            if (AcceptTextDialog(dialog, *state))
                EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        if (id == IDC_TEXT_BROWSE && code == BN_CLICKED) {
            BrowseTextFile(dialog, *state);
            return TRUE;
        }
        if (code == BN_CLICKED && id >= IDC_TEXT_TAB && id <= IDC_TEXT_OTHER) {
            // Enabling comes before the focus change, as a disabled edit box cannot take the
            // focus.
            EnableOther(dialog);
            if (id == IDC_TEXT_OTHER)
                SetFocus(GetDlgItem(dialog, IDC_TEXT_OTHER_CHAR));
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        // The state is still alive here, since the dialog is destroyed before
        // DialogBoxIndirectParam returns to the function that holds it.
        if (state && state->tip) {
            DestroyWindow(state->tip);
            state->tip = nullptr;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// Returns true only for OK; on Cancel, or if the dialog cannot be created, options is untouched.
// The file list and last file are already saved by then, as AcceptTextDialog writes them before
// the dialog closes.
bool RunTextOptionsDialog(HWND owner, bool exportMode, const char* section, TextOptions& options)
{
    // Registers the common control classes, among them the tooltip class that InitTextDialog
    // creates a window of.
    InitCommonControls();
    TextOptions edited = options;
    TextDialogState state { exportMode, section, &edited, {} };
    // A window that no longer exists is dropped, so the dialog opens without an owner instead of
    // failing on a stale handle.
    if (owner && !IsWindow(owner))
        owner = nullptr;
    if (DialogBoxIndirectParam(
            nullptr, &kTextTemplate, owner, &TextDialogProc, reinterpret_cast<LPARAM>(&state))
        != IDOK)
        return false;
    options = std::move(edited);
    return true;
}

// The last file under the section is both the preset name and, after a choice, the value replaced.
// Cancelling changes neither path nor the setting, and a remembered path of 260 bytes or more is
// not preset.
bool ChooseXmlFile(HWND owner, bool save, const char* section, std::string& path)
{
    char file[kPathChars] = {};
    const std::string last = ReadSettingString(section, "LastFile", nullptr);
    if (last.size() < sizeof file)
        std::memcpy(file, last.c_str(), last.size());
    // The written NUL after the pattern and the literal's own terminator together form the double
    // NUL that ends the list.
    static const char kFilter[] = "XML files (*.xml)\0*.xml\0";
    OPENFILENAME ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner && IsWindow(owner) ? owner : nullptr;
    ofn.lpstrFilter = kFilter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    BOOL chosen = FALSE;
    if (save) {
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
        ofn.lpstrDefExt = "xml";
        chosen = GetSaveFileName(&ofn);
    } else {
        ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
        chosen = GetOpenFileName(&ofn);
    }
    if (!chosen)
        return false;
    path = file;
    WriteSettingString(section, "LastFile", path.c_str());
    return true;
}

void ShowFilterError(HWND owner, UINT textId, const std::string& argument, UINT captionId)
{
    const std::string text = FormatPercentArgs(Text(textId), argument);
    MessageBox(owner && IsWindow(owner) ? owner : nullptr, text.c_str(), Text(captionId).c_str(),
        MB_OK | MB_ICONERROR);
}

// Only asks; creating the folder is left to the caller. Any answer but Yes, including a message
// box that could not be shown, counts as no.
bool AskCreateFolder(HWND owner, const std::string& folder, UINT captionId)
{
    const std::string text = FormatPercentArgs(Text(IDS_CREATE_FOLDER_QUESTION), folder);
    return MessageBox(owner && IsWindow(owner) ? owner : nullptr, text.c_str(),
               Text(captionId).c_str(), MB_YESNO | MB_ICONQUESTION)
        == IDYES;
}

} // namespace corvacnv
