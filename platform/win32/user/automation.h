// platform/win32/user/automation.h
//
// The automation interface of the user layer: how tests (and the headless display) drive
// the interface in place of a person. Find windows by class, title or control id; read their
// text and state; click, type and select; press hot keys; answer the next modal dialog or
// message box; save a window's surface as PNG.
//
// Message-box and dialog responders queue up in order; each one answers the next box (or
// dialog) shown by any thread. A box or modal dialog that no responder answers ends with its
// default button (IDCANCEL for a dialog) and is reported on stderr, so a test never hangs on
// a box nobody expected.
//
// Input is posted, as a display would post it: a test runs the owning thread's message loop
// (or lets it run) to see its effect.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <functional>
#include <string>
#include <vector>

namespace glimmora::automation {

// What one message box showed, and how it was answered.
struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0; // MB_* flags as passed
    int result = 0; // the ID* answer returned to the caller
    bool answered_by_responder = false;
};

// Receives the box (result not yet set) and returns the ID* button to press.
using MessageBoxResponder = std::function<int(const MessageBoxRecord&)>;

// Queues a responder for the next box not yet answered; several are used in order.
void PushMessageBoxResponder(MessageBoxResponder responder);
// Convenience: answer the next box with a fixed button.
void PushMessageBoxAnswer(int button);
// Drops responders that were never used; returns how many there were.
size_t ClearMessageBoxResponders();
size_t PendingMessageBoxResponders();

// Every box shown so far in this process, oldest first; and forgetting them.
std::vector<MessageBoxRecord> ShownMessageBoxes();
void ClearShownMessageBoxes();

// The beeps played so far (their MB_* types), and forgetting them.
std::vector<UINT> PlayedBeeps();
void ClearPlayedBeeps();

// TRUE when the last box shown by the calling thread was answered by nobody (the headless
// default). A caller that would ask again and again until the user acts (insert a disk,
// retry) stops instead, since nobody is there to act.
bool LastMessageBoxWasUnanswered();

// The button a box of this type answers with when nobody presses one: the button picked
// by MB_DEFBUTTONn among the type's buttons (the first one when n is past the last); 0 for
// an unknown button set.
int DefaultMessageBoxButton(UINT type);

// --- Windows ---------------------------------------------------------------------------------

// A top-level window of any process of the user whose class and title match (null: any);
// with parent, a descendant of parent instead (depth first). Null when there is none.
HWND FindWindowByClass(const char* className, HWND parent = nullptr);
HWND FindWindowByTitle(const char* title, HWND parent = nullptr);
// The descendant of parent whose text reads as `text` to a person: '&' mnemonic markers are
// dropped ("Show &captions" is found as "Show captions", "&&" reads as "&"); an exact match
// counts too. Depth first; null when there is none.
HWND FindWindowByText(HWND parent, const char* text);
// The descendant of parent whose control id is id (depth first), or null.
HWND FindWindowByControlId(HWND parent, int id);

// A window's text (WM_GETTEXT for the calling thread's windows, else the stored title, of
// any process), class name, and state.
std::string WindowText(HWND hwnd);
std::string WindowClassName(HWND hwnd);
bool IsVisible(HWND hwnd); // the window and its ancestors have WS_VISIBLE
bool IsEnabled(HWND hwnd);

// --- Input -----------------------------------------------------------------------------------

// Posts WM_LBUTTONDOWN and WM_LBUTTONUP at the centre of the window's client area (or at
// the given client point), with MK_SHIFT and MK_CONTROL for the modifier keys the calling
// thread holds. A disabled window (or one with a disabled ancestor) gets nothing
// and false is returned.
bool Click(HWND hwnd);
bool ClickAt(HWND hwnd, int x, int y);
// Posts WM_KEYDOWN, WM_CHAR and WM_KEYUP for each character of UTF-8 text (WM_CHAR carries
// the character; keys are the characters' virtual keys). False for a disabled window.
bool Type(HWND hwnd, const std::string& text);
// Posts WM_KEYDOWN and WM_KEYUP of one virtual key.
bool PressKey(HWND hwnd, UINT virtualKey);
// Selects item index of a list or combo box: sends LB_SETCURSEL or CB_SETCURSEL and then
// notifies the parent with WM_COMMAND (LBN_SELCHANGE / CBN_SELCHANGE), as a click would.
bool Select(HWND hwnd, int index);
// Presses a key with modifiers (MOD_ALT, MOD_CONTROL, MOD_SHIFT) as a keyboard would: the
// modifiers go down, the key goes down and up, the modifiers come up, all posted to the
// keyboard focus of the window's thread when it lies in the window's top-level window (else
// to the window itself). With Alt the key messages are WM_SYSKEYDOWN / WM_SYSKEYUP and a
// letter or digit also posts WM_SYSCHAR, which is how a dialog sees a mnemonic; Ctrl+letter
// posts its control character (Ctrl+C: 0x03), a plain letter, digit or space its character.
// Call it on
// the window's thread. False for a missing or disabled target.
bool PressKeys(HWND window, UINT modifiers, UINT virtualKey);
// Types text into the window's keyboard focus (as PressKeys picks it); see Type.
bool TypeToFocus(HWND window, const std::string& text);
// A double click at the centre of the client area: down, up, double-click, up.
bool DoubleClick(HWND hwnd);
// Sets a window's text with WM_SETTEXT (a control then notifies as it does for any caller).
bool SetText(HWND hwnd, const std::string& text);
// BM_GETCHECK of a button (BST_*); -1 for a window that is not one.
int CheckState(HWND hwnd);
// The items of a list or combo box, and the selected ones (indexes, ascending).
std::vector<std::string> ListItems(HWND hwnd);
std::vector<int> SelectedItems(HWND hwnd);
// The window that has the keyboard focus on the calling thread, or null.
HWND FocusedWindow();
// Reports a key combination to the display as if pressed; a hot key registered for it in
// this process is delivered. False when no hot key of this process matches.
bool InjectHotKey(UINT modifiers, UINT virtualKey);

// --- Modal dialogs ---------------------------------------------------------------------------

// What one modal dialog showed when it began, and how it ended.
struct DialogRecord {
    HWND hwnd = nullptr;
    std::string title;
    int templateId = 0; // the dialog template's resource id, 0 when built in memory
    int result = 0; // what the modal loop returned
    bool answered_by_responder = false;
};

// Acts on a running modal dialog (clicks, types, ends it with EndDialog); called on the
// dialog's thread inside its modal loop, once the dialog is shown.
using DialogResponder = std::function<void(HWND dialog)>;

void PushDialogResponder(DialogResponder responder);
size_t ClearDialogResponders();
size_t PendingDialogResponders();

// Used by the dialog layer as a modal dialog is shown, before it runs what its start queued:
// the next responder becomes the dialog's and the dialog is recorded. Taken there, the
// responders go to the dialogs in the order they are shown, however soon one ends: a dialog
// that what its start set going ends at once (a worker done before the dialog was seen)
// leaves its responder unrun, not to the next dialog.
DialogResponder TakeDialogResponder(HWND dialog, int templateId);
// Used by the dialog layer once the dialog runs: runs the responder it took on it and returns
// true. With none: where a person sees the dialog (personPresent) it is left to them (true);
// headless it is reported on stderr and false is returned, upon which the caller ends the
// dialog with IDCANCEL.
bool RunDialogResponder(
    HWND dialog, int templateId, const DialogResponder& responder, bool personPresent);
// Both at once, for a dialog that starts running as it is shown.
bool AnswerModalDialog(HWND dialog, int templateId, bool personPresent = false);
// Used by the dialog layer when a modal dialog ends: completes its record.
void ModalDialogEnded(HWND dialog, int result);
// Acts as if a person saw the windows whatever the display (on: modal dialogs and message
// boxes nobody scripted wait for input as on a screen), or goes back to the display's own
// answer (off).
void SimulatePersonAtScreen(bool on);

// Every modal dialog shown so far in this process, oldest first; and forgetting them.
std::vector<DialogRecord> ShownDialogs();
void ClearShownDialogs();

// --- Notification-area icons ----------------------------------------------------------------

struct NotifyIconRecord {
    HWND owner;
    UINT id;
    UINT callbackMessage;
    std::string tip;
    int width; // of its picture; 0 without one
    int height;
    bool shown; // the display has a tray that shows it
    // Every balloon notice the icon showed, oldest first ("title\ntext"), and whether the
    // display showed the last one.
    std::vector<std::string> balloons;
    bool balloonShown;
};
// The icons the program's windows have in the notification area, oldest first.
std::vector<NotifyIconRecord> NotifyIcons();
// Clicks (twice: double-clicks) an icon as the display reports a person's click; false when
// the window has no icon of that id.
bool ClickNotifyIcon(HWND owner, UINT id, bool right = false, bool twice = false);

// --- Menus -------------------------------------------------------------------------------

// Picks the command a person would choose from a pop-up menu (0: the menu is dismissed);
// called on the thread that shows the menu, inside TrackPopupMenu.
using MenuResponder = std::function<UINT(HMENU menu)>;
void PushMenuResponder(MenuResponder responder);
size_t ClearMenuResponders();
// Used by TrackPopupMenu: the next responder's choice, or 0 (reported on stderr) with none.
UINT AnswerPopupMenu(HMENU menu);
// Acts on a shown pop-up menu window as a person would: keys or clicks posted to it, which
// the menu loop then reads (what is left unread on the headless display dismisses it).
using PopupInputResponder = std::function<void(HWND popup)>;
void PushPopupInputResponder(PopupInputResponder responder);
// An input responder that chooses the item reached by a path of item texts, '&' and the
// accelerator text left out ({ "Recent", "2 garden.kda" }), with arrow keys, Right into
// sub-menus and Enter; Esc when an item is not there.
void ChooseNextPopupItem(std::vector<std::string> path);
// The texts of a shown pop-up menu window's items, as the menu holds them ("" for a
// separator); called by a responder on the thread that shows the menu.
std::vector<std::string> PopupMenuItems(HWND popup);
// Where a shown pop-up menu's item (by position) lies on the screen, for a person's pointer
// (any thread); false when the pop-up has no such item.
bool PopupMenuItemRect(HWND popup, int index, RECT* screen);
// Used by the menu loop: what the next responder does with the shown pop-up. A choice
// responder's command (0: dismissed); kMenuKeepTracking when the loop is to read input.
// With none queued: where a person sees the menu (personPresent) the loop waits for them
// (kMenuKeepTracking); else the menu is dismissed and that is reported on stderr.
constexpr UINT kMenuKeepTracking = 0xFFFFFFFFu;
UINT AnswerShownPopupMenu(HMENU menu, HWND popup, bool personPresent = false);
// Chooses a command from a window's menu bar as a click would: WM_INITMENU with the bar,
// WM_INITMENUPOPUP with the pop-up that holds the command (so the window can update it),
// then, if the item is there and enabled, WM_COMMAND posted. False otherwise.
bool ChooseMenuCommand(HWND window, UINT command);
// Chooses a command of a window's menu bar by the path of item texts, '&' and accelerator
// text left out ({ "File", "Recent", "1 lake.kda" }), through the menu loop as the keyboard
// would: F10, Right along the bar, Down into the pop-up, Down to each item, Right into
// sub-menus, Enter. The whole sequence goes into the window's queue in one step, and the
// window's own thread carries it out, so that its menu loop never finds the queue empty
// between two keys. False, with nothing posted, when the path is not in the menus.
bool ChooseMenuPath(HWND window, const std::vector<std::string>& path);

// --- Surfaces --------------------------------------------------------------------------------

// Saves the surface of the window's top-level window, cut to the window itself, as PNG.
// False for a window of another process or when the file cannot be written.
bool SaveWindowPng(HWND hwnd, const std::string& path);

} // namespace glimmora::automation
