// player/windows/open_show_dialog.cpp
//
// The player's show chooser (see open_show_dialog.h).
#include "player/windows/open_show_dialog.h"

#include "player/windows/option_pages.h"
#include "player/windows/player_commands.h"

#include "player/engine/item_path.h"
#include "player/engine/show_source.h"

#include "platform/win32/comctl/comctl.h"

#include <iterator>

namespace {

const DWORD kOpenShowDialogButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The label stands right before the list, so its Alt+S shortcut moves the focus to the list. The
// second static under the list has an id of its own because FollowSelection rewrites it.
const DLGITEMTEMPLATE kOpenShowItems[] = {
    { "Static", "&Select slideshow to play:", 0xFFFF, WS_VISIBLE, 0, 7, 7, 200, 8 },
    { WC_LISTVIEW, "List1", kOpenShowListId,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
            | LVS_NOCOLUMNHEADER,
        0, 7, 18, 236, 80 },
    { "Button", "OK", IDOK, kOpenShowDialogButton | BS_DEFPUSHBUTTON, 0, 250, 18, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kOpenShowDialogButton, 0, 250, 36, 50, 14 },
    { "Static", "Path:", 0xFFFF, WS_VISIBLE, 0, 7, 104, 22, 8 },
    { "Static", "Static", kOpenShowPathId, WS_VISIBLE, 0, 31, 104, 269, 8 },
};

const DLGTEMPLATE kOpenShowDialog
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, "", 8,
          "MS Sans Serif", 0, 0, 307, 122, kOpenShowItems,
          static_cast<WORD>(std::size(kOpenShowItems)) };

// Lives on the stack of OpenShowDialog for as long as the modal dialog runs; choices is borrowed,
// and chosen is both a list row and an index into it.
struct ChooserState {
    const std::vector<ShowChoice>* choices;
    int chosen = 0;
};

// The row selected in the list, or -1.
int SelectedRow(HWND dialog)
{
    // Starting from -1 makes the search begin with the first row; the same value comes back when
    // no row is selected.
    return static_cast<int>(SendDlgItemMessage(
        dialog, kOpenShowListId, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void FollowSelection(HWND dialog, const ChooserState& state)
{
    const int selected = SelectedRow(dialog);
    const bool any = selected >= 0 && static_cast<size_t>(selected) < state.choices->size();
    // OK can be pressed only while a row is selected, and the path line is emptied together with
    // it.
    EnableWindow(GetDlgItem(dialog, IDOK), any);
    SetDlgItemText(dialog, kOpenShowPathId,
        any ? LPCSTR((*state.choices)[static_cast<size_t>(selected)].path) : "");
}

// Ends the dialog with the selected row; nothing happens without one.
void Choose(HWND dialog, ChooserState& state)
{
    const int selected = SelectedRow(dialog);
    if (selected < 0)
        return;
    state.chosen = selected;
    EndDialog(dialog, IDOK);
}

void FillList(HWND dialog, const ChooserState& state)
{
    HWND list = GetDlgItem(dialog, kOpenShowListId);
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 5, 0);
    if (HBITMAP strip = CreatePlayerImageStrip()) {
        // Magenta becomes the transparent colour. The image list copies the pixels, so the strip
        // can be deleted at once.
        ImageList_AddMasked(images, strip, RGB(255, 0, 255));
        DeleteObject(strip);
    }
    // The list was not created with a shared image list style, so it destroys this image list
    // itself.
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
    LVCOLUMN column {};
    // A report list shows no rows without a column, even when the header is hidden.
    column.mask = LVCF_FMT;
    column.fmt = LVCFMT_LEFT;
    SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
    for (size_t i = 0; i < state.choices->size(); ++i) {
        LVITEM item {};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        // Rows go in at their index and the list does not sort, so a row number can be used
        // directly as an index into choices.
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<LPSTR>(LPCSTR((*state.choices)[i].summary));
        item.iImage = kShowImage;
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    }
    // The width is measured from the texts, so this has to follow the insertions.
    SendMessage(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    LVITEM first {};
    first.state = LVIS_SELECTED | LVIS_FOCUSED;
    first.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    if (SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first)))
        SendMessage(list, LVM_ENSUREVISIBLE, 0, FALSE);
}

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<ChooserState*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<ChooserState*>(lParam);
        // Stored before the list is filled, because filling it already sends notifications that
        // look for the state.
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        SetWindowText(dialog, kPlayerTitle);
        FillList(dialog, *state);
        FollowSelection(dialog, *state);
        SetFocus(GetDlgItem(dialog, kOpenShowListId));
        // FALSE tells the dialog manager that the focus was set here and must not be moved to the
        // first control.
        return FALSE;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!state || !header || header->idFrom != static_cast<UINT_PTR>(kOpenShowListId))
            break;
        if (header->code == LVN_ITEMCHANGED)
            FollowSelection(dialog, *state);
        else if (header->code == NM_DBLCLK)
            Choose(dialog, *state);
        return TRUE;
    }
    case WM_COMMAND: {
        if (!state)
            break;
        const UINT id = LOWORD(wParam);
        if (id == IDOK) {
            Choose(dialog, *state); // nothing selected: the dialog stays
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

} // namespace

std::vector<ShowChoice> FindShowChoices(LPCSTR folder)
{
    CString where = folder ? folder : "";
    if (where.IsEmpty()) {
        char program[MAX_PATH] = {};
        const DWORD n = GetModuleFileName(nullptr, program, sizeof program);
        // A result as long as the buffer means the path was cut off, and a cut path would name the
        // wrong folder.
        if (n == 0 || n >= sizeof program)
            return {};
        GetItemFolder(program, where);
    }
    if (where.IsEmpty() || where[where.GetLength() - 1] != '/')
        where += "/";
    std::vector<ShowChoice> choices;
    WIN32_FIND_DATA found {};
    HANDLE search = FindFirstFile(where + "*.kds", &found);
    if (search == INVALID_HANDLE_VALUE)
        return choices;
    do {
        // Inside this do loop, continue still runs FindNextFile, so a skipped entry does not stop
        // the search.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        ShowChoice choice;
        choice.path = where + found.cFileName;
        // Reading the summary doubles as the test whether the file is a show at all.
        if (FAILED(GetShowSummary(choice.path, choice.summary)))
            continue;
        choices.push_back(choice);
    } while (FindNextFile(search, &found));
    FindClose(search);
    return choices;
}

BOOL OpenShowDialog(HWND owner, LPCSTR folder, CString& path, int& count)
{
    // Set before any return, so the caller can tell "nothing found" (TRUE with 0) from a choice;
    // after a cancel it still holds the number of shows found.
    count = 0;
    const std::vector<ShowChoice> choices = FindShowChoices(folder);
    count = static_cast<int>(choices.size());
    if (choices.empty())
        return TRUE;
    if (choices.size() == 1) {
        path = choices[0].path;
        return TRUE;
    }
    InitCommonControls(); // the list is a common control
    ChooserState state { &choices, 0 };
    const INT_PTR result = DialogBoxIndirectParam(
        nullptr, &kOpenShowDialog, owner, &ChooserProc, reinterpret_cast<LPARAM>(&state));
    // A dialog that could not be created gives a result other than IDOK as well and is treated
    // like a cancel.
    if (result != IDOK || state.chosen < 0 || state.chosen >= count)
        return FALSE;
    path = choices[static_cast<size_t>(state.chosen)].path;
    return TRUE;
}
