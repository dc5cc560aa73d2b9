// core/dialogs/dialog_functions.h
//
// Small helpers the library's windows and dialogs share: keeping windows painted inside long
// loops, the desktop work area, rectangles of children, enabling and showing groups of
// dialog controls, finding list and combo entries by their item data, selecting list view
// rows, button icons and control tips.
// All of them work in the calling user-interface thread.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

class CDocument;

// Removes and dispatches every message waiting in the calling thread's queue; TRUE.
BOOL PumpMessages();

// Like PumpMessages, but a message for the modeless dialog goes through its keyboard
// navigation first. Stops early when *cancel becomes set. TRUE when not cancelled; FALSE at
// once when the flag is already set or the dialog is gone.
BOOL PumpDialogMessages(HWND dialog, const BOOL* cancel);

// The desktop work area (the screen without the task bar).
void GetWorkArea(RECT* rect);
// Moves rect into the work area (left, right, up, down in that order); with clip its right
// and bottom edges are then cut to the area.
void FitRectToWorkArea(RECT* rect, BOOL clip);

// TRUE when the window is visible or carries WS_VISIBLE; FALSE for none.
BOOL IsWindowShown(HWND hwnd);

// The child's window rectangle in the parent's client coordinates.
BOOL GetChildRect(HWND parent, HWND child, RECT* rect);
// The same as a value, for the layout of a form whose children are there.
RECT ChildRect(HWND parent, HWND child);
BOOL GetDlgItemRect(HWND dialog, int id, RECT* rect);

// The text of a dialog control; empty when there is none.
CString GetDlgItemString(HWND dialog, int id);

// The control-id lists end with 0.
void EnableDlgItems(HWND dialog, BOOL enable, ...);
// Enables the listed controls when the check box is checked, else disables them.
void EnableDlgItemsByCheck(HWND dialog, int checkId, ...);
void ShowDlgItems(HWND dialog, int showCommand, ...);

// Index of the first entry whose item data is value; -1 when none.
int FindListBoxItemByData(HWND listBox, DWORD_PTR value);
int ComboFindItemData(HWND combo, DWORD_PTR value);
// The selected entry's text (empty when none) and data (-1 when none).
CString ComboGetSelText(HWND combo);
DWORD_PTR ComboGetSelData(HWND combo);
// Selects the entry carrying value; its index or -1 (the selection is then left alone).
int ComboSelectItemData(HWND combo, DWORD_PTR value);
// A list view's first selected row; -1 when none is.
int ListViewSelectedRow(HWND list);
// Selects and focuses a list view's row and scrolls it into view.
void ListViewSelectRow(HWND list, int row);
// Adds a report-view column of text at index, width pixels wide.
void ListViewInsertColumn(HWND list, int index, LPCTSTR text, int width);
// Sets a cell's text; column 0 of a row past the last adds that row.
void ListViewSetCell(HWND list, int row, int column, LPCTSTR text);

// The frame window of a document's first view, which owns the dialogs of the document's
// commands; null when it has none.
HWND FirstViewFrame(CDocument& doc);

// The line height (tmHeight) of a stock font (ANSI_VAR_FONT...) as the screen draws it.
int ScreenFontHeight(int stockFont);

// Gives a button the library's icon at the given size; nothing when either is missing.
void SetButtonIcon(HWND dialog, int id, UINT iconId, int width, int height);
// A dialog control and the tip shown while the pointer rests on it.
struct ControlTip {
    int id;
    LPCSTR text;
};
// Makes one tool-tip window for the dialog that names each listed control it has (a picture
// button is known by its tip); null when the window cannot be made. It goes with the dialog.
HWND AddControlTips(HWND dialog, const ControlTip* tips, size_t count);
template <size_t N> HWND AddControlTips(HWND dialog, const ControlTip (&tips)[N])
{
    return AddControlTips(dialog, tips, N);
}
// A small button whose picture stands for its text, and the tip that names it.
struct IconButton {
    int id;
    UINT iconId;
    LPCSTR tip;
};
// Gives each listed button of the dialog its 16 x 16 icon and its tip together, so that no
// picture button is left without a name; the tool-tip window as AddControlTips makes it.
HWND SetIconButtons(HWND dialog, const IconButton* buttons, size_t count);
template <size_t N> HWND SetIconButtons(HWND dialog, const IconButton (&buttons)[N])
{
    return SetIconButtons(dialog, buttons, N);
}

// Registers a window class of the library (double clicks, global, arrow cursor, the
// brush) unless one of that name exists. The name, or null on failure or a missing argument.
LPCSTR RegisterWndClass(LPCSTR name, HBRUSH background, WNDPROC procedure);

// A control's context-help id (0 when it has none).
void SetItemHelpId(HWND dialog, int id, DWORD helpId);
DWORD GetItemHelpId(HWND dialog, int id);

// The mouse-tracking request of the user library; FALSE when it refuses it.
BOOL TrackMouseEventDynamic(TRACKMOUSEEVENT* request);

// The name the system was registered to ("RegisteredOwner" of the system's version key in
// HKEY_LOCAL_MACHINE). FALSE when none is recorded.
BOOL GetRegisteredOwner(CString& owner);

// Selects the combo box's entry that is text exactly, or shows text in its edit box when no
// entry is.
void SelectOrSetComboText(HWND combo, const CString& text);
