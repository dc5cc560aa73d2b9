// core/default_actions.cpp
//
// Default double-click actions and combo-box histories.
#include "core/default_actions.h"

#include "core/settings.h"
#include "core/shell_commands.h"
#include "platform/win32/user/user.h"

#include <vector>

namespace {

// Keeps one default action per context as a number in the settings, and each combo-box history as
// one string. ValueOf maps a context to its setting name and fallback, and both the getter and the
// setter go through it, so they agree on the name. The combo filler walks the action table first
// and the loaded shell commands second, storing the action number as item data. Loading a history
// splits the stored text at line feeds; saving rebuilds it from the edit field and the list.
struct ActionRow {
    DWORD id;
    const char* text;
    DWORD contexts;
};

constexpr DWORD kAll = kActionContextList | kActionContextImage | kActionContextImageFrame;

constexpr ActionRow kActions[] = {
    { kActionOpen, "Open", kActionContextList | kActionContextImage },
    { kActionEdit, "Edit", kAll },
    { kActionForm, "Form", kAll },
    { kActionFullScreen, "Full Screen", kAll },
    { kActionEffects, "Effects", kActionContextImage | kActionContextImageFrame },
    { kActionProperties, "Properties", kAll },
    { kActionClose, "Close", kActionContextImageFrame },
    { kActionShellOpen, "Shell: Open", kAll },
    { kActionShellExplore, "Shell: Explore", kAll },
};

// Matches exactly one context bit. A combined mask such as 3 gets a null name and leaves
// *defaultAction untouched, so callers must test the result before using either.
const char* ValueOf(DWORD context, DWORD* defaultAction)
{
    switch (context) {
    case kActionContextList:
        *defaultAction = kActionOpen;
        return "DefActionInList";
    case kActionContextImage:
        *defaultAction = kActionOpen;
        return "DefActionImage";
    case kActionContextImageFrame:
        *defaultAction = kActionFullScreen;
        return "DefActionImageFrame";
    default:
        return nullptr;
    }
}

int AddEntry(HWND combo, LPCTSTR text, DWORD data)
{
    const int index
        = static_cast<int>(SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    // A negative result is an error code of the combo box, not a position, so no item data is set
    // for it.
    if (index >= 0)
        SendMessage(combo, CB_SETITEMDATA, index, static_cast<LPARAM>(data));
    return index;
}

CString EntryText(HWND combo, int index)
{
    const int length = static_cast<int>(SendMessage(combo, CB_GETLBTEXTLEN, index, 0));
    if (length <= 0)
        return CString();
    // The extra byte holds the terminating zero, which CB_GETLBTEXTLEN does not count.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    SendMessage(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
    return CString(buffer.data());
}

} // namespace

DWORD GetDefaultAction(DWORD context)
{
    DWORD fallback = 0;
    const char* value = ValueOf(context, &fallback);
    // An unknown context yields 0, the same number as kActionOpen.
    return value ? ReadSettingDword("General", value, fallback) : 0;
}

void SetDefaultAction(DWORD context, DWORD action)
{
    DWORD fallback = 0;
    if (const char* value = ValueOf(context, &fallback))
        WriteSettingDword("General", value, action);
}

void FillDefaultActionCombo(DWORD context, HWND combo)
{
    if (!combo)
        return;
    const DWORD current = GetDefaultAction(context);
    int selected = -1;
    for (const ActionRow& row : kActions) {
        if (!(row.contexts & context))
            continue;
        const int index = AddEntry(combo, row.text, row.id);
        if (row.id == current)
            selected = index;
    }
    CPtrArray commands;
    LoadShellCommands(&commands);
    for (INT_PTR n = 0; n < commands.GetSize(); ++n) {
        const auto* command = static_cast<const ShellCommand*>(commands[n]);
        // The number comes from the command's position in the list: the third command gets 102. A
        // saved default therefore follows the position, not the command's name.
        const DWORD id = kActionUserCommand + static_cast<DWORD>(n);
        const int index = AddEntry(combo, "Shell: " + command->name, id);
        if (id == current)
            selected = index;
    }
    FreeShellCommands(commands);
    SendMessage(combo, CB_SETCURSEL, selected >= 0 ? selected : 0, 0);
}

BOOL LoadComboHistory(HWND combo, LPCTSTR section, LPCTSTR valueName, BOOL reset)
{
    if (!combo || !section || !valueName)
        return FALSE;
    if (reset)
        SendMessage(combo, CB_RESETCONTENT, 0, 0);
    const CString stored = ReadSettingString(section, valueName, "");
    int start = 0;
    while (start < stored.GetLength()) {
        int end = stored.Find('\n', start);
        if (end < 0)
            end = stored.GetLength();
        // Empty pieces are skipped: "a\n\nb" adds only "a" and "b". The last piece needs no line
        // feed after it.
        if (end > start)
            SendMessage(combo, CB_ADDSTRING, 0,
                reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(stored.Mid(start, end - start))));
        start = end + 1;
    }
    // Tells whether anything was stored. With reset set, the list has been emptied even when this
    // is FALSE.
    return !stored.IsEmpty();
}

BOOL SaveComboHistory(HWND combo, LPCTSTR section, LPCTSTR valueName)
{
    if (!combo || !section || !valueName)
        return FALSE;
    CString current;
    const int length = GetWindowTextLength(combo);
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        GetWindowText(combo, buffer.data(), length + 1);
        current = buffer.data();
    }
    CString stored;
    int entries = 0;
    if (!current.IsEmpty()) {
        stored += current + "\n";
        ++entries;
    }
    const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    // The limit includes the typed text, so at most 19 list entries follow it.
    for (int i = 0; i < count && entries < kComboHistoryEntries; ++i) {
        const CString entry = EntryText(combo, i);
        // Drops the older copy of the typed text, whatever its case: "Cat" typed over a list of
        // "cat" and "dog" is stored as "Cat\ndog\n".
        if (entry.IsEmpty() || entry.CompareNoCase(current) == 0)
            continue;
        stored += entry + "\n";
        ++entries;
    }
    WriteSettingString(section, valueName, stored);
    return TRUE;
}
