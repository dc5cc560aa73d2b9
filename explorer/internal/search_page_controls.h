// explorer/internal/search_page_controls.h
//
// What the search pages share: the settings section of the combo boxes' histories and their
// lengths, the combo boxes' and a window's texts, and the rows of a list view with check boxes
// (one column; each row's data a number).
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/user/user.h"

namespace search_controls {

constexpr const char* kHistorySection = "GlobalSearch";
constexpr int kHistoryLength = 10;
constexpr int kFindHistoryLength = 20;

// The text of a combo box's entry; of a window.
CString ComboItem(HWND combo, int index);
CString WindowTextOf(HWND hwnd);
int ComboCount(HWND combo);
void AddComboString(HWND combo, LPCTSTR text);

// A list view with check boxes: made one, fitted, counted, filled and read.
void SetupCheckList(HWND list);
void FitCheckListColumn(HWND list);
int ListCount(HWND list);
int InsertRow(HWND list, LPCTSTR text, LPARAM data);
LPARAM RowData(HWND list, int row);
CString RowText(HWND list, int row);
BOOL RowChecked(HWND list, int row);
void CheckRow(HWND list, int row, BOOL on);

} // namespace search_controls
