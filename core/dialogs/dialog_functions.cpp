// core/dialogs/dialog_functions.cpp
//
// Window and dialog helpers shared by the library's windows. The work area comes from the
// user layer's system parameters so that it follows the display the layer runs on.
#include "core/dialogs/dialog_functions.h"

#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/registry/registry.h"

#include <cstdarg>
#include <vector>

namespace {

// A WM_QUIT taken by a pump (the thread's window went while a run pumped its messages) is put
// back for the thread's own loop, and the pump stops: dropped, the thread would never end.
bool KeepQuit(const MSG& msg)
{
    if (msg.message != WM_QUIT)
        return false;
    // Reposts with the same exit code, so the thread's own loop ends as it would have without the
    // pump.
    PostQuitMessage(static_cast<int>(msg.wParam));
    return true;
}

} // namespace

// Empties the queue without waiting for new messages. The result is TRUE even when WM_QUIT ended
// the loop.
BOOL PumpMessages()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && !KeepQuit(msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return TRUE;
}

// Pumps for a modeless dialog during a long run. FALSE tells the caller to stop: the flag was set,
// or the dialog was already gone on entry. A null cancel means there is no flag to watch.
BOOL PumpDialogMessages(HWND dialog, const BOOL* cancel)
{
    if ((cancel && *cancel) || !IsWindow(dialog))
        return FALSE;
    MSG msg;
    // The flag is read again before each message, since a dispatched one may set it. It is tested
    // ahead of PeekMessage, so no message is taken off the queue and then dropped.
    while (!(cancel && *cancel) && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE) && !KeepQuit(msg)) {
        // A dispatched message may destroy the dialog, so it is checked each time; after that the
        // remaining messages are dispatched in the plain way.
        if (IsWindow(dialog) && IsDialogMessage(dialog, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return !(cancel && *cancel);
}

void GetWorkArea(RECT* rect)
{
    if (!rect)
        return;
    // If the system gives no work area, the whole primary screen is used.
    if (!SystemParametersInfo(SPI_GETWORKAREA, 0, rect, 0))
        SetRect(rect, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

// Moves the rectangle into the work area, keeping its size unless clip is set. Right is corrected
// before left and bottom before top, so one that is too large ends up aligned left and top. In an
// area 0..1000, 200..1300 moves to -100..1000, then to 0..1100, and clip cuts it to 0..1000.
void FitRectToWorkArea(RECT* rect, BOOL clip)
{
    if (!rect)
        return;
    RECT area;
    GetWorkArea(&area);
    if (rect->right > area.right)
        OffsetRect(rect, area.right - rect->right, 0);
    if (rect->left < area.left)
        OffsetRect(rect, area.left - rect->left, 0);
    if (rect->bottom > area.bottom)
        OffsetRect(rect, 0, area.bottom - rect->bottom);
    if (rect->top < area.top)
        OffsetRect(rect, 0, area.top - rect->top);
    if (clip) {
        if (rect->right > area.right)
            rect->right = area.right;
        if (rect->bottom > area.bottom)
            rect->bottom = area.bottom;
    }
}

BOOL IsWindowShown(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd))
        return FALSE;
    // IsWindowVisible is false when a parent is hidden; the style bit still counts a control that
    // is itself shown on a hidden parent.
    return IsWindowVisible(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

BOOL GetChildRect(HWND parent, HWND child, RECT* rect)
{
    if (!rect || !IsWindow(parent) || !IsWindow(child) || !GetWindowRect(child, rect))
        return FALSE;
    // The RECT is passed as two points, its corners, and goes from screen to the parent's client
    // coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(rect), 2);
    return TRUE;
}

// The variant that returns the rectangle by value; it makes no window checks and reports no
// failure, so both handles must be valid.
RECT ChildRect(HWND parent, HWND child)
{
    RECT r {};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

BOOL GetDlgItemRect(HWND dialog, int id, RECT* rect)
{
    // A null dialog or an unknown id gives a null child, which GetChildRect answers with FALSE.
    return GetChildRect(dialog, dialog ? GetDlgItem(dialog, id) : nullptr, rect);
}

namespace {

// Calls act on each control of the 0-terminated id list.
template <typename Act> void ForEachListedItem(HWND dialog, va_list ids, Act act)
{
    // The ids must be ints and the list must end with 0, or the loop reads past the arguments. An
    // id without a control is skipped.
    for (int id = va_arg(ids, int); id != 0; id = va_arg(ids, int)) {
        if (HWND item = GetDlgItem(dialog, id))
            act(item);
    }
}

} // namespace

// Called as EnableDlgItems(dialog, TRUE, idA, idB, 0); the closing 0 is required.
void EnableDlgItems(HWND dialog, BOOL enable, ...)
{
    va_list ids;
    va_start(ids, enable);
    ForEachListedItem(dialog, ids, [&](HWND item) { EnableWindow(item, enable); });
    va_end(ids);
}

void EnableDlgItemsByCheck(HWND dialog, int checkId, ...)
{
    // Only BST_CHECKED enables the controls; the indeterminate state of a three-state box disables
    // them like an unchecked one.
    const BOOL enable = IsDlgButtonChecked(dialog, checkId) == BST_CHECKED;
    va_list ids;
    va_start(ids, checkId);
    ForEachListedItem(dialog, ids, [&](HWND item) { EnableWindow(item, enable); });
    va_end(ids);
}

// showCommand goes to ShowWindow as it is, for example SW_HIDE or SW_SHOW. The id list ends with 0
// here too.
void ShowDlgItems(HWND dialog, int showCommand, ...)
{
    va_list ids;
    va_start(ids, showCommand);
    ForEachListedItem(dialog, ids, [&](HWND item) { ShowWindow(item, showCommand); });
    va_end(ids);
}

namespace {

// Linear search shared by list boxes and combo boxes, which differ only in their messages. Returns
// the first index whose data equals value, or -1 when there is none or no control.
int FindItemData(HWND control, UINT countMessage, UINT dataMessage, DWORD_PTR value)
{
    if (!control)
        return -1;
    const int count = static_cast<int>(SendMessage(control, countMessage, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (static_cast<DWORD_PTR>(SendMessage(control, dataMessage, static_cast<WPARAM>(i), 0))
            == value)
            return i;
    }
    return -1;
}

} // namespace

int FindListBoxItemByData(HWND listBox, DWORD_PTR value)
{
    return FindItemData(listBox, LB_GETCOUNT, LB_GETITEMDATA, value);
}

int ComboFindItemData(HWND combo, DWORD_PTR value)
{
    return FindItemData(combo, CB_GETCOUNT, CB_GETITEMDATA, value);
}

// Reads the text of the selected list entry, not of the edit field, so typed text that selects
// nothing gives an empty string.
CString ComboGetSelText(HWND combo)
{
    CString text;
    const int sel = combo ? static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0)) : CB_ERR;
    if (sel == CB_ERR)
        return text;
    const int length = static_cast<int>(SendMessage(combo, CB_GETLBTEXTLEN, sel, 0));
    if (length <= 0)
        return text;
    // CB_GETLBTEXTLEN does not count the terminator, hence the extra byte. ReleaseBuffer then
    // takes the length from the terminator.
    char* buffer = text.GetBuffer(length + 1);
    SendMessage(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(buffer));
    buffer[length] = '\0';
    text.ReleaseBuffer();
    return text;
}

DWORD_PTR ComboGetSelData(HWND combo)
{
    const int sel = combo ? static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0)) : CB_ERR;
    // -1 stands for no selection, so an entry whose own data is -1 cannot be told apart from it.
    if (sel == CB_ERR)
        return static_cast<DWORD_PTR>(-1);
    return static_cast<DWORD_PTR>(SendMessage(combo, CB_GETITEMDATA, sel, 0));
}

// When no entry carries the value, the selection stays as it was and -1 is returned. CB_SETCURSEL
// sends the parent no CBN_SELCHANGE, so callers update dependent controls themselves.
int ComboSelectItemData(HWND combo, DWORD_PTR value)
{
    const int index = ComboFindItemData(combo, value);
    if (index >= 0)
        SendMessage(combo, CB_SETCURSEL, index, 0);
    return index;
}

// Starting at -1 searches from the first row. The result is the first selected row, or -1 without
// a selection.
int ListViewSelectedRow(HWND list)
{
    return static_cast<int>(
        SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void ListViewSelectRow(HWND list, int row)
{
    LVITEM state {};
    // The mask names the bits to change and the state their new values. Other rows are not
    // deselected here, which matters in a list that allows multiple selection.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    // FALSE asks for the whole row to be visible, so a partly visible one is scrolled in.
    SendMessage(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

void ListViewInsertColumn(HWND list, int index, LPCTSTR text, int width)
{
    LVCOLUMN column {};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPSTR>(text);
    column.cx = width;
    SendMessage(
        list, LVM_INSERTCOLUMN, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
}

void ListViewSetCell(HWND list, int row, int column, LPCTSTR text)
{
    LVITEM item {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = const_cast<LPSTR>(text);
    // Only column 0 can create a row, so it must be filled before the row's other columns. With 2
    // rows present, row 2 column 0 inserts a third, and row 2 column 1 then sets text in it.
    if (column == 0 && row >= static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0)))
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
    else
        SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Returns nullptr when the document has no view or its first view has no parent frame.
HWND FirstViewFrame(CDocument& doc)
{
    POSITION pos = doc.GetFirstViewPosition();
    if (CView* view = pos ? doc.GetNextView(pos) : nullptr)
        if (CFrameWnd* frame = view->GetParentFrame())
            return frame->m_hWnd;
    return nullptr;
}

int ScreenFontHeight(int stockFont)
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, GetStockObject(stockFont));
    TEXTMETRIC tm {};
    GetTextMetrics(screen, &tm);
    // The previous font goes back in before the DC is released. The stock font needs no deletion.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return tm.tmHeight;
}

void SetButtonIcon(HWND dialog, int id, UINT iconId, int width, int height)
{
    (void)width; // icons are drawn at the button's size by the layer
    (void)height;
    HWND button = dialog ? GetDlgItem(dialog, id) : nullptr;
    if (!button)
        return;
    // Loaded before the style is touched, so a missing icon leaves the button unchanged. LoadIcon
    // returns a shared icon, which must not be destroyed.
    HICON icon = LoadIcon(GetModuleHandle(nullptr), MAKEINTRESOURCE(iconId));
    if (!icon)
        return; // the button keeps its text
    // The picture stands for the text ("...", "+"), which stays the button's name.
    SetWindowLong(button, GWL_STYLE, GetWindowLong(button, GWL_STYLE) | BS_ICON);
    SendMessage(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

HWND AddControlTips(HWND dialog, const ControlTip* tips, size_t count)
{
    if (!dialog || !tips)
        return nullptr;
    // The dialog owns the popup, so the tooltip window is destroyed along with it. TTS_ALWAYSTIP
    // shows tips even while the dialog is inactive.
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
        dialog, nullptr, nullptr, nullptr);
    if (!tip)
        return nullptr;
    for (size_t i = 0; i < count; ++i) {
        HWND control = GetDlgItem(dialog, tips[i].id);
        if (!control || !tips[i].text)
            continue;
        TTTOOLINFO tool {};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId a window handle, and TTF_SUBCLASS lets the tooltip catch the
        // control's mouse messages itself, so the dialog need not relay them.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(control);
        tool.lpszText = const_cast<LPSTR>(tips[i].text);
        SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return tip;
}

HWND SetIconButtons(HWND dialog, const IconButton* buttons, size_t count)
{
    if (!dialog || !buttons)
        return nullptr;
    std::vector<ControlTip> tips;
    tips.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        SetButtonIcon(dialog, buttons[i].id, buttons[i].iconId, 16, 16);
        // A null tip is accepted: the button still gets its icon, and AddControlTips passes over
        // the entry.
        tips.push_back({ buttons[i].id, buttons[i].tip });
    }
    return AddControlTips(dialog, tips.data(), tips.size());
}

LPCSTR RegisterWndClass(LPCSTR name, HBRUSH background, WNDPROC procedure)
{
    if (!name || !procedure)
        return nullptr;
    HINSTANCE instance = GetModuleHandle(nullptr);
    WNDCLASS existing {};
    // A class already registered under this name is kept with its own procedure and background,
    // which makes repeated calls harmless but ignores their other arguments.
    if (GetClassInfo(instance, name, &existing))
        return name;
    WNDCLASS wc {};
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    // The result is the caller's own name pointer, ready to pass to CreateWindowEx, or nullptr on
    // failure.
    return RegisterClass(&wc) ? name : nullptr;
}

// A missing control and an empty one both give an empty string.
CString GetDlgItemString(HWND dialog, int id)
{
    CString text;
    HWND item = ::GetDlgItem(dialog, id);
    if (!item)
        return text;
    const int length = ::GetWindowTextLength(item);
    if (length > 0) {
        ::GetWindowText(item, text.GetBuffer(length + 1), length + 1);
        text.ReleaseBuffer();
    }
    return text;
}

void SetItemHelpId(HWND dialog, int id, DWORD helpId)
{
    if (HWND item = ::GetDlgItem(dialog, id))
        ::SetWindowContextHelpId(item, helpId);
}

DWORD GetItemHelpId(HWND dialog, int id)
{
    HWND item = ::GetDlgItem(dialog, id);
    // 0 means either that the control is missing or that it has no help id.
    return item ? ::GetWindowContextHelpId(item) : 0;
}

BOOL TrackMouseEventDynamic(TRACKMOUSEEVENT* request)
{
    return request && ::TrackMouseEvent(request);
}

BOOL GetRegisteredOwner(CString& owner)
{
    // Cleared first, so failures to open or read the value leave the string empty.
    owner.Empty();
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
            KEY_READ, &key)
        != ERROR_SUCCESS)
        return FALSE;
    char text[256] = {};
    // One byte is held back: the array is zeroed, so the text stays terminated even if the stored
    // value is not. A value over 255 bytes makes the query fail and the result FALSE.
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    const LSTATUS status = ::RegQueryValueEx(
        key, "RegisteredOwner", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    owner = text;
    return !owner.IsEmpty();
}

void SelectOrSetComboText(HWND combo, const CString& text)
{
    // Starting at -1 searches the whole list. The match covers the full string but ignores case,
    // so the selected entry may differ from text in case.
    const auto at = ::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
        reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(text)));
    if (at >= 0)
        ::SendMessage(combo, CB_SETCURSEL, at, 0);
    else
        ::SetWindowText(combo, text);
}
