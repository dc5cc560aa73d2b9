// player/windows/open_show_dialog.cpp
//
// The player's show chooser (see open_show_dialog.h).
#include "player/windows/open_show_dialog.h"

#include "player/windows/player_commands.h"

#include "player/engine/item_path.h"
#include "player/engine/show_source.h"

#include <iterator>

namespace {

const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

const DLGITEMTEMPLATE kOpenShowItems[] = {
    { "Static", "&Select slideshow to play:", 0xFFFF, WS_VISIBLE, 0, 7, 7, 200, 8 },
    { "ListBox", "", kOpenShowListId,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 7,
        18, 236, 80 },
    { "Button", "OK", IDOK, kButton | BS_DEFPUSHBUTTON, 0, 250, 18, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kButton, 0, 250, 36, 50, 14 },
    { "Static", "Path:", 0xFFFF, WS_VISIBLE, 0, 7, 104, 22, 8 },
    { "Static", "", kOpenShowPathId, WS_VISIBLE, 0, 31, 104, 269, 8 },
};

const DLGTEMPLATE kOpenShowDialog
    = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, "", 8,
          "Sans", 0, 0, 307, 122, kOpenShowItems, static_cast<WORD>(std::size(kOpenShowItems)) };

struct ChooserState {
    const std::vector<ShowChoice>* choices;
    int chosen = 0;
};

void FollowSelection(HWND dialog, const ChooserState& state)
{
    const LRESULT selected = SendDlgItemMessage(dialog, kOpenShowListId, LB_GETCURSEL, 0, 0);
    const bool any = selected >= 0 && static_cast<size_t>(selected) < state.choices->size();
    EnableWindow(GetDlgItem(dialog, IDOK), any);
    SetDlgItemText(dialog, kOpenShowPathId,
        any ? LPCSTR((*state.choices)[static_cast<size_t>(selected)].path) : "");
}

INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<ChooserState*>(GetWindowLongPtr(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<ChooserState*>(lParam);
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        SetWindowText(dialog, kPlayerTitle);
        for (const ShowChoice& choice : *state->choices)
            SendDlgItemMessage(dialog, kOpenShowListId, LB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(LPCSTR(choice.summary)));
        SendDlgItemMessage(dialog, kOpenShowListId, LB_SETCURSEL, 0, 0);
        FollowSelection(dialog, *state);
        SetFocus(GetDlgItem(dialog, kOpenShowListId));
        return FALSE;
    }
    case WM_COMMAND: {
        if (!state)
            break;
        const UINT id = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        if (id == kOpenShowListId && code == LBN_SELCHANGE) {
            FollowSelection(dialog, *state);
            return TRUE;
        }
        if (id == IDOK || (id == kOpenShowListId && code == LBN_DBLCLK)) {
            const LRESULT selected
                = SendDlgItemMessage(dialog, kOpenShowListId, LB_GETCURSEL, 0, 0);
            if (selected >= 0) { // nothing selected: the dialog stays
                state->chosen = static_cast<int>(selected);
                EndDialog(dialog, IDOK);
            }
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
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        ShowChoice choice;
        choice.path = where + found.cFileName;
        if (FAILED(GetShowSummary(choice.path, choice.summary)))
            continue;
        choices.push_back(choice);
    } while (FindNextFile(search, &found));
    FindClose(search);
    return choices;
}

BOOL OpenShowDialog(HWND owner, LPCSTR folder, CString& path, int& count)
{
    count = 0;
    const std::vector<ShowChoice> choices = FindShowChoices(folder);
    count = static_cast<int>(choices.size());
    if (choices.empty())
        return TRUE;
    if (choices.size() == 1) {
        path = choices[0].path;
        return TRUE;
    }
    ChooserState state { &choices, 0 };
    const INT_PTR result = DialogBoxIndirectParam(
        nullptr, &kOpenShowDialog, owner, &ChooserProc, reinterpret_cast<LPARAM>(&state));
    if (result != IDOK || state.chosen < 0 || state.chosen >= count)
        return FALSE;
    path = choices[static_cast<size_t>(state.chosen)].path;
    return TRUE;
}
