// tests/core/default_actions_test.cpp
//
// Default double-click actions, their choice list with the user's shell commands, and the
// remembered entries of combo boxes.
#include "core/default_actions.h"
#include "core/settings.h"
#include "core/shell_commands.h"
#include "platform/win32/user/user.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A combo box in a window of its own; the test destroys them all at its end.
std::vector<HWND> g_parents;

// Cleans up at the end of the scope, also when a failed ASSERT leaves the test early. Destroying a
// parent takes its combo box along, and clearing the list keeps the next test from destroying
// stale handles.
struct ParentsDestroyer {
    ~ParentsDestroyer()
    {
        for (HWND parent : g_parents)
            DestroyWindow(parent);
        g_parents.clear();
    }
};

// Returns the child, while the parent goes on the list, so the calling test needs a
// ParentsDestroyer. CBS_DROPDOWN gives the box an edit field for typed text, and without CBS_SORT
// the entries keep the order they were added in.
HWND MakeCombo()
{
    HWND parent = CreateWindowEx(0, "STATIC", "parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
        nullptr, nullptr, nullptr, nullptr);
    g_parents.push_back(parent);
    return CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | CBS_DROPDOWN, 0, 0, 200, 120, parent,
        nullptr, nullptr, nullptr);
}

std::vector<std::pair<std::string, DWORD>> Entries(HWND combo)
{
    std::vector<std::pair<std::string, DWORD>> out;
    const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // CB_GETLBTEXT takes no buffer size, so an entry may have at most 127 characters.
        char text[128] = {};
        SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        out.emplace_back(text, static_cast<DWORD>(SendMessage(combo, CB_GETITEMDATA, i, 0)));
    }
    return out;
}

} // namespace

TEST(DefaultActions, StoredPerContextWithDefaults)
{
    EXPECT_EQ(GetDefaultAction(kActionContextList), kActionOpen);
    EXPECT_EQ(GetDefaultAction(kActionContextImageFrame), kActionFullScreen);
    // A number that is no context reads as 0 instead of some context's default.
    EXPECT_EQ(GetDefaultAction(3), 0u);
    SetDefaultAction(kActionContextImage, kActionEffects);
    SetDefaultAction(3, kActionEdit); // no such context: nothing written
    EXPECT_EQ(GetDefaultAction(kActionContextImage), kActionEffects);
    // The fallback 99 would come back if the action had not been stored under this name.
    EXPECT_EQ(ReadSettingDword("General", "DefActionImage", 99), kActionEffects);
}

TEST(DefaultActions, ChoiceListOffersTheContextsActionsAndShellCommands)
{
    ParentsDestroyer destroyer;
    CPtrArray commands;
    commands.Add(new ShellCommand { "Viewer", "viewer %1" });
    SaveShellCommands(&commands);
    // The commands were allocated above and are freed only after the save. The combo box is filled
    // from the stored ones, as it gets no list.
    FreeShellCommands(commands);
    // Must be stored before the fill, which selects the entry whose data equals the stored action;
    // here that is the last one.
    SetDefaultAction(kActionContextImageFrame, kActionUserCommand);

    HWND combo = MakeCombo();
    FillDefaultActionCombo(kActionContextImageFrame, combo);
    const auto entries = Entries(combo);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().first, "Edit"); // "Open" is not offered in the image window
    EXPECT_EQ(entries.back(), std::make_pair(std::string("Shell: Viewer"), kActionUserCommand));
    bool hasClose = false;
    for (const auto& e : entries)
        hasClose |= e.second == kActionClose;
    EXPECT_TRUE(hasClose);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), static_cast<LRESULT>(entries.size() - 1));

    HWND list = MakeCombo();
    SetDefaultAction(kActionContextList, 555); // not offered: the first entry is selected
    FillDefaultActionCombo(kActionContextList, list);
    EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 0);
    for (const auto& e : Entries(list))
        EXPECT_NE(e.second, kActionClose);
}

TEST(ComboHistory, MostRecentFirstWithoutCaseDuplicatesAndAtMostTwenty)
{
    ParentsDestroyer destroyer;
    HWND combo = MakeCombo();
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("ABC"));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
    // The typed "abc" goes to the front and pushes out "ABC", which differs only in case; "x"
    // follows. Each entry ends with a line feed, the last one too.
    SetWindowText(combo, "abc");
    EXPECT_TRUE(SaveComboHistory(combo, "Search", "Names"));
    EXPECT_EQ(ReadSettingString("Search", "Names", ""), CString("abc\nx\n"));
    EXPECT_FALSE(SaveComboHistory(nullptr, "Search", "Names"));

    HWND other = MakeCombo();
    // Loading replaces what the list holds: two entries are left afterwards, not three.
    SendMessage(other, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old"));
    EXPECT_TRUE(LoadComboHistory(other, "Search", "Names", TRUE));
    EXPECT_EQ(Entries(other).size(), 2u);
    EXPECT_EQ(Entries(other)[0].first, "abc");
    EXPECT_FALSE(LoadComboHistory(other, "Search", "Missing", FALSE));

    HWND many = MakeCombo();
    // With the typed text there are 31 candidates, more than the history keeps, so the oldest
    // entries at the end are cut.
    for (int i = 0; i < 30; ++i)
        SendMessage(
            many, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("e" + std::to_string(i)).c_str()));
    SetWindowText(many, "typed");
    SaveComboHistory(many, "Search", "Many");
    const CString stored = ReadSettingString("Search", "Many", "");
    int lines = 0;
    for (int i = 0; i < stored.GetLength(); ++i)
        lines += stored[i] == '\n';
    EXPECT_EQ(lines, kComboHistoryEntries);
    // Position 0 means the stored text starts with the typed entry, followed by the list in its
    // own order.
    EXPECT_EQ(stored.Find("typed\ne0\n"), 0);
}
