// platform/win32/user/menu_popup.cpp
//
// Pop-up menus on the screen: the pop-up window (the "#32768" class) that lays out and
// draws a menu's items in the plain flat style, and the modal menu loop TrackPopupMenu runs
// while one is shown. The loop reads the thread's queue itself: keys move and choose,
// mouse messages reach the pop-ups, and a press elsewhere dismisses. Nested sub-menus open
// to the right of their item, by keys or when the pointer rests on the item for the desktop's
// menu delay. With the bar selected and no menu open, a key the bar has no use for ends the
// loop and goes on to the window. Where a person sees the screen a menu nobody scripted waits
// for them; on the headless display a loop with nothing left to read ends as dismissed, so
// nothing waits for a person who is not there.
//
// The mouse is followed by its screen point, not by the window the display reported it to:
// while a button is held the display keeps reporting to the window it was pressed in (the
// menu bar's, or the one right-clicked), so a press on "File" dragged down to an item and
// released there chooses it.
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace glimmora::user {

namespace {

constexpr char kPopupClass[] = "#32768";
constexpr int kCheckColumn = 20;
constexpr int kArrowColumn = 18;
constexpr int kSeparatorHeight = 7;

struct MenuPopupItem {
    UINT type = 0;
    UINT state = 0;
    UINT id = 0;
    HMENU sub = nullptr;
    ULONG_PTR data = 0;
    std::string label; // before the tab
    std::string accel; // after it
    RECT rect {}; // client coordinates of the pop-up
};

struct Level {
    HMENU menu = nullptr;
    HWND popup = nullptr;
    int selected = -1;
    std::vector<MenuPopupItem> items;
};

struct Tracker {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<Level> levels;
    bool done = false;
    UINT chosen = 0;
    // Opened from a menu bar: Left and Right at the top level go to the next bar item
    // (barMove), Esc at the top level goes back to the bar (toBar).
    bool fromBar = false;
    int barMove = 0;
    bool toBar = false;
    bool systemMenu = false; // the window menu: WM_INITMENUPOPUP says so
    int barIndex = -1; // the bar item whose pop-up this is (fromBar only)
    // A button released over an item chooses it only once the mouse has been in the menu:
    // moved there from where the menu opened, or pressed there. The release that ends the
    // press opening a context menu lands on the menu's first item, and must not choose it.
    bool armed = false;
    POINT openedAt {}; // the cursor's screen point when the pop-up opened
    POINT mouse {}; // the screen point of the last mouse message the menu saw
    HWND focusRoot = nullptr; // the top-level window that had the focus when the loop began
    HWND resting = nullptr; // the pop-up timing the pointer's rest on its selected item
};

// The pointer resting on an item for the desktop's menu delay opens the item's sub-menu (or
// closes the sub-menu of another item), as a person expects without a click.
constexpr UINT_PTR kRestTimer = 1;

thread_local Tracker* t_tracker = nullptr;

// A click, a key or a pop-up closing ends the pointer's rest: its time coming later (a busy
// machine can read the keys first) must not open again a sub-menu that Esc just closed.
void EndRest(Tracker& t)
{
    if (t.resting)
        KillTimer(t.resting, kRestTimer);
    t.resting = nullptr;
}

std::vector<MenuPopupItem> ReadItems(HMENU menu)
{
    std::vector<MenuPopupItem> items;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[256] {};
        MENUITEMINFO mii {};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = sizeof text;
        if (!GetMenuItemInfo(menu, static_cast<UINT>(i), TRUE, &mii))
            continue;
        MenuPopupItem item;
        item.type = mii.fType;
        item.state = mii.fState;
        item.id = mii.wID;
        item.sub = mii.hSubMenu;
        item.data = mii.dwItemData;
        std::string all = text;
        // A tab starts the accelerator column; a backspace right-aligns the rest alike.
        size_t tab = all.find_first_of("\t\b");
        item.label = all.substr(0, tab);
        if (tab != std::string::npos)
            item.accel = all.substr(tab + 1);
        items.push_back(std::move(item));
    }
    return items;
}

bool Disabled(const MenuPopupItem& item)
{
    return (item.state & (MF_GRAYED | MF_DISABLED)) != 0;
}

bool Separator(const MenuPopupItem& item)
{
    return (item.type & MFT_SEPARATOR) != 0;
}

// The font of an item's text: the menu's own, in bold for the default item (what a double
// click on a notification icon would do).
HFONT MenuItemFont(const MenuPopupItem& item)
{
    if (!(item.state & MFS_DEFAULT))
        return ControlFont(nullptr);
    static const HFONT bold = [] {
        LOGFONT lf {};
        GetObject(ControlFont(nullptr), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        return CreateFontIndirect(&lf);
    }();
    return bold ? bold : ControlFont(nullptr);
}

// Lays out the items from the top; returns the pop-up's client size.
SIZE LayoutItems(HWND owner, std::vector<MenuPopupItem>& items)
{
    HDC hdc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(hdc, ControlFont(nullptr));
    const int rowHeight = std::max(FontHeight(ControlFont(nullptr)) + 8, 20);
    int labelWidth = 0;
    int accelWidth = 0;
    std::vector<int> heights;
    for (MenuPopupItem& item : items) {
        int height = Separator(item) ? kSeparatorHeight : rowHeight;
        if (item.type & MFT_OWNERDRAW) {
            MEASUREITEMSTRUCT mis { ODT_MENU, 0, item.id, 0, static_cast<UINT>(rowHeight),
                item.data };
            SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            height = static_cast<int>(mis.itemHeight);
            labelWidth = std::max(labelWidth, static_cast<int>(mis.itemWidth));
        } else if (!Separator(item)) {
            RECT m {};
            SelectObject(hdc, MenuItemFont(item));
            DrawText(hdc, item.label.c_str(), -1, &m, DT_SINGLELINE | DT_CALCRECT);
            SelectObject(hdc, ControlFont(nullptr));
            labelWidth = std::max<int>(labelWidth, m.right - m.left);
            if (!item.accel.empty()) {
                RECT a {};
                DrawText(
                    hdc, item.accel.c_str(), -1, &a, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
                accelWidth = std::max<int>(accelWidth, a.right - a.left);
            }
        }
        heights.push_back(height);
    }
    SelectObject(hdc, old);
    ReleaseDC(nullptr, hdc);
    const int width
        = kCheckColumn + labelWidth + (accelWidth ? 24 + accelWidth : 0) + kArrowColumn + 4;
    int y = 2;
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].rect = RECT { 2, y, 2 + width, y + heights[i] };
        y += heights[i];
    }
    return SIZE { width + 4, y + 2 };
}

Level* LevelOf(HWND popup)
{
    if (!t_tracker)
        return nullptr;
    for (Level& level : t_tracker->levels)
        if (level.popup == popup)
            return &level;
    return nullptr;
}

void DrawCheck(HDC hdc, const RECT& column, bool radio, COLORREF ink)
{
    const int cx = (column.left + column.right) / 2;
    const int cy = (column.top + column.bottom) / 2;
    if (radio) {
        for (int dy = -3; dy <= 3; ++dy) {
            int half = dy == -3 || dy == 3 ? 1 : dy == -2 || dy == 2 ? 2 : 3;
            FillSolid(hdc, RECT { cx - half, cy + dy, cx + half + 1, cy + dy + 1 }, ink);
        }
        return;
    }
    // A tick: a short stroke down to the right, then a long one up.
    for (int i = 0; i < 3; ++i)
        FillSolid(hdc, RECT { cx - 4 + i, cy - 1 + i, cx - 4 + i + 1, cy + 1 + i }, ink);
    for (int i = 0; i < 5; ++i)
        FillSolid(hdc, RECT { cx - 1 + i, cy + 1 - i, cx - 1 + i + 1, cy + 3 - i }, ink);
}

void PaintPopup(HWND popup, HDC hdc)
{
    Level* level = LevelOf(popup);
    RECT client {};
    GetClientRect(popup, &client);
    FillSolid(hdc, client, GetSysColor(COLOR_MENU));
    if (!level)
        return;
    HGDIOBJ old = SelectObject(hdc, ControlFont(nullptr));
    SetBkMode(hdc, TRANSPARENT);
    for (size_t i = 0; i < level->items.size(); ++i) {
        const MenuPopupItem& item = level->items[i];
        const RECT& r = item.rect;
        const bool selected = static_cast<int>(i) == level->selected && !Separator(item);
        if (Separator(item)) {
            const int y = (r.top + r.bottom) / 2;
            FillSolid(hdc, RECT { r.left + 2, y, r.right - 2, y + 1 }, GetSysColor(COLOR_3DSHADOW));
            continue;
        }
        if (item.type & MFT_OWNERDRAW) {
            DRAWITEMSTRUCT dis { ODT_MENU, 0, item.id, ODA_DRAWENTIRE,
                (selected ? ODS_SELECTED : 0u) | (Disabled(item) ? ODS_GRAYED : 0u)
                    | ((item.state & MFS_CHECKED) ? ODS_CHECKED : 0u),
                reinterpret_cast<HWND>(level->menu), hdc, r, item.data };
            SendMessage(t_tracker->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            // The sub-menu's arrow is the menu's, whoever draws the item.
            if (item.sub)
                Arrow(hdc, RECT { r.right - kArrowColumn, r.top, r.right - 4, r.bottom }, 3,
                    GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            continue;
        }
        COLORREF ink = GetSysColor(Disabled(item) ? COLOR_GRAYTEXT
                : selected                        ? COLOR_HIGHLIGHTTEXT
                                                  : COLOR_MENUTEXT);
        if (selected)
            FillSolid(hdc, r, GetSysColor(COLOR_HIGHLIGHT));
        if (item.state & MFS_CHECKED)
            DrawCheck(hdc, RECT { r.left, r.top, r.left + kCheckColumn, r.bottom },
                (item.type & MFT_RADIOCHECK) != 0, ink);
        SetTextColor(hdc, ink);
        RECT text { r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom };
        SelectObject(hdc, MenuItemFont(item));
        DrawText(hdc, item.label.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER);
        SelectObject(hdc, ControlFont(nullptr));
        if (!item.accel.empty())
            DrawText(hdc, item.accel.c_str(), -1, &text,
                DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        if (item.sub)
            Arrow(hdc, RECT { r.right - kArrowColumn, r.top, r.right - 4, r.bottom }, 3, ink);
    }
    SelectObject(hdc, old);
}

int MenuPopupItemAt(const Level& level, POINT p)
{
    for (size_t i = 0; i < level.items.size(); ++i) {
        const RECT& r = level.items[i].rect;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

void Select(Tracker& t, size_t depth, int index)
{
    Level& level = t.levels[depth];
    if (level.selected == index)
        return;
    level.selected = index;
    InvalidateRect(level.popup, nullptr, TRUE);
    UpdateWindow(level.popup); // the selection shows at once, whatever the loop reads next
    if (index >= 0 && !(t.flags & TPM_NONOTIFY)) {
        const MenuPopupItem& item = level.items[static_cast<size_t>(index)];
        UINT flags = MF_HILITE | (item.sub ? MF_POPUP : 0u)
            | (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED))
            | (Separator(item) ? MF_SEPARATOR : 0u) | (t.systemMenu ? MF_SYSMENU : 0u);
        UINT idOrPos = item.sub ? static_cast<UINT>(index) : item.id;
        SendMessage(t.owner, WM_MENUSELECT, MAKEWPARAM(idOrPos, flags),
            reinterpret_cast<LPARAM>(level.menu));
    }
}

void CloseLevelsFrom(Tracker& t, size_t depth)
{
    if (t.levels.size() > depth)
        EndRest(t);
    while (t.levels.size() > depth) {
        Level level = std::move(t.levels.back());
        t.levels.pop_back();
        if (level.popup)
            DestroyWindow(level.popup);
        if (!(t.flags & TPM_NONOTIFY))
            SendMessage(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu), 0);
    }
}

// Shows menu as the next level at screen point (x, y), after WM_INITMENUPOPUP.
bool OpenLevel(Tracker& t, HMENU menu, int x, int y, int position)
{
    if (!(t.flags & TPM_NONOTIFY))
        SendMessage(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
            MAKELPARAM(position, t.systemMenu && t.levels.empty()));
    Level level;
    level.menu = menu;
    level.items = ReadItems(menu);
    SIZE size = LayoutItems(t.owner, level.items);
    RECT outer { 0, 0, size.cx, size.cy };
    AdjustWindowRectEx(&outer, WS_POPUP | WS_BORDER, FALSE, 0);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    if (t.levels.empty()) {
        if (t.flags & TPM_RIGHTALIGN)
            x -= width;
        else if (t.flags & TPM_CENTERALIGN)
            x -= width / 2;
        if (t.flags & TPM_BOTTOMALIGN)
            y -= height;
        else if (t.flags & TPM_VCENTERALIGN)
            y -= height / 2;
    }
    x = std::clamp(x, 0, std::max(GetSystemMetrics(SM_CXSCREEN) - width, 0));
    y = std::clamp(y, 0, std::max(GetSystemMetrics(SM_CYSCREEN) - height, 0));
    t.levels.push_back(std::move(level));
    HWND popup = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, "",
        WS_POPUP | WS_BORDER, x, y, width, height, t.owner, nullptr, nullptr, nullptr);
    if (!popup) {
        t.levels.pop_back();
        return false;
    }
    t.levels.back().popup = popup;
    // The person's press elsewhere or Escape reaches the menu even when no window of this
    // program has the focus (a notification icon's menu): the menu holds the mouse and keys
    // from the moment it shows, so that no press comes between.
    if (t.levels.size() == 1)
        display::CurrentDisplay().WindowTakesInput(HandleToDword(popup), true);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    UpdateWindow(popup);
    return true;
}

// Opens the item's sub-menu; by keys its first item starts selected, as keys expect, by the
// pointer resting on the item none is.
void OpenSubmenu(Tracker& t, size_t depth, int index, bool selectFirst = true)
{
    CloseLevelsFrom(t, depth + 1);
    Level& level = t.levels[depth];
    const MenuPopupItem& item = level.items[static_cast<size_t>(index)];
    if (!item.sub || Disabled(item))
        return;
    POINT at { item.rect.right, item.rect.top - 3 };
    ClientToScreen(level.popup, &at);
    if (OpenLevel(t, item.sub, at.x, at.y, index) && selectFirst) {
        Level& sub = t.levels.back();
        for (size_t i = 0; i < sub.items.size(); ++i)
            if (!Separator(sub.items[i])) {
                Select(t, t.levels.size() - 1, static_cast<int>(i));
                break;
            }
    }
}

// Carries out the item: opens its sub-menu or chooses its command.
void Activate(Tracker& t, size_t depth, int index)
{
    if (index < 0 || depth >= t.levels.size())
        return;
    const MenuPopupItem& item = t.levels[depth].items[static_cast<size_t>(index)];
    if (Separator(item) || Disabled(item))
        return;
    if (item.sub) {
        OpenSubmenu(t, depth, index);
        return;
    }
    t.chosen = item.id;
    t.done = true;
}

// The item whose mnemonic (the character after '&') is ch, or -1.
int MnemonicItem(const Level& level, char ch)
{
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (size_t i = 0; i < level.items.size(); ++i) {
        const std::string& label = level.items[i].label;
        for (size_t k = 0; k + 1 < label.size(); ++k) {
            if (label[k] != '&')
                continue;
            if (label[k + 1] == '&') {
                ++k;
                continue;
            }
            if (std::tolower(static_cast<unsigned char>(label[k + 1])) == lower)
                return static_cast<int>(i);
            break;
        }
    }
    return -1;
}

// The pop-up the arrow keys walk: the deepest one with a highlighted item. A sub-menu that
// the pointer opened by resting on its item has none until the keys go into it (Right), so
// the keys go on in the menu whose item the person sees highlighted.
size_t KeysDepth(const Tracker& t)
{
    size_t depth = t.levels.size() - 1;
    while (depth > 0 && t.levels[depth].selected < 0)
        --depth;
    return depth;
}

void MoveSelection(Tracker& t, int step)
{
    const size_t depth = KeysDepth(t);
    Level& level = t.levels[depth];
    const int count = static_cast<int>(level.items.size());
    int index = level.selected;
    for (int tries = 0; tries < count; ++tries) {
        index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
        if (!Separator(level.items[static_cast<size_t>(index)])) {
            // The sub-menu of the item left behind goes with it.
            CloseLevelsFrom(t, depth + 1);
            Select(t, depth, index);
            return;
        }
    }
}

void HandleKey(Tracker& t, const MSG& msg)
{
    // Esc closes the innermost pop-up, whatever opened it; the arrows and Enter work where the
    // highlight is; a mnemonic goes to the innermost pop-up.
    const bool keyDown = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    if (keyDown)
        EndRest(t); // the keys have taken over from the pointer
    const size_t depth = keyDown && msg.wParam != VK_ESCAPE ? KeysDepth(t) : t.levels.size() - 1;
    Level& level = t.levels[depth];
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
        const char ch = static_cast<char>(msg.wParam);
        int index = MnemonicItem(level, ch);
        if (index < 0) {
            LRESULT answer = SendMessage(t.owner, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP),
                reinterpret_cast<LPARAM>(level.menu));
            switch (HIWORD(answer)) {
            case MNC_EXECUTE:
                Activate(t, depth, LOWORD(answer));
                break;
            case MNC_SELECT:
                if (LOWORD(answer) < level.items.size())
                    Select(t, depth, LOWORD(answer));
                break;
            case MNC_CLOSE:
                t.done = true;
                break;
            default:
                break;
            }
            return;
        }
        Select(t, depth, index);
        Activate(t, depth, index);
        return;
    }
    switch (msg.wParam) {
    case VK_DOWN:
        MoveSelection(t, 1);
        break;
    case VK_UP:
        MoveSelection(t, -1);
        break;
    case VK_RIGHT:
        if (level.selected >= 0 && level.items[static_cast<size_t>(level.selected)].sub) {
            OpenSubmenu(t, depth, level.selected);
        } else if (t.fromBar) {
            t.barMove = 1;
            t.done = true;
        }
        break;
    case VK_LEFT:
        if (depth > 0) {
            CloseLevelsFrom(t, depth);
        } else if (t.fromBar) {
            t.barMove = -1;
            t.done = true;
        }
        break;
    case VK_ESCAPE:
        if (depth > 0) {
            CloseLevelsFrom(t, depth);
        } else {
            t.toBar = t.fromBar;
            t.done = true;
        }
        break;
    case VK_RETURN:
        Activate(t, depth, level.selected);
        break;
    default:
        break;
    }
}

bool IsKey(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR
        || message == WM_SYSCHAR;
}

bool IsButtonDown(UINT message)
{
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN
        || message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN;
}

bool IsMouse(UINT message)
{
    return (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK)
        || (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

// The client message for a mouse message (the non-client ones carry screen points).
UINT ClientMouseMessage(UINT message)
{
    return message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK
        ? message - WM_NCMOUSEMOVE + WM_MOUSEMOVE
        : message;
}

POINT ScreenPointOf(const MSG& msg)
{
    POINT p { static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam)) };
    if (msg.message < WM_NCMOUSEMOVE || msg.message > WM_NCMBUTTONDBLCLK)
        ClientToScreen(msg.hwnd, &p);
    return p;
}

// The deepest open pop-up under a screen point, or null.
HWND PopupAt(const Tracker& t, POINT screen)
{
    for (auto it = t.levels.rbegin(); it != t.levels.rend(); ++it) {
        RECT r {};
        if (it->popup && GetWindowRect(it->popup, &r) && PtInRect(&r, screen))
            return it->popup;
    }
    return nullptr;
}

// A mouse message the display reported to a window of ours that is not the pop-up under
// the mouse (a held button keeps reporting to where it was pressed): handled as the menu
// would. True when it was the menu's.
bool FollowMouse(Tracker& t, const MSG& msg)
{
    if (!IsMouse(msg.message))
        return false;
    const POINT screen = ScreenPointOf(msg);
    if (LevelOf(msg.hwnd)) {
        // A pop-up that has the screen's mouse hears of presses outside every pop-up too.
        if (!IsButtonDown(msg.message) || PopupAt(t, screen))
            return false;
        t.done = true;
        return true;
    }
    if (HWND popup = PopupAt(t, screen)) {
        POINT p = screen;
        ScreenToClient(popup, &p);
        SendMessage(popup, ClientMouseMessage(msg.message), msg.wParam, MAKELPARAM(p.x, p.y));
        return true;
    }
    // Over another item of the bar the menu came from, that item's menu opens instead.
    const int barItem = t.fromBar ? MenuBarItemAt(t.owner, screen) : -1;
    const UINT message = ClientMouseMessage(msg.message);
    if (barItem >= 0 && barItem != t.barIndex
        && (message == WM_MOUSEMOVE || IsButtonDown(message))) {
        t.barMove = barItem - t.barIndex;
        t.done = true;
        return true;
    }
    if (IsButtonDown(msg.message))
        t.done = true; // a press outside the menu dismisses it (on its bar item too)
    return true; // the menu has the mouse while it is open, as a capture would
}

HWND FocusRoot()
{
    HWND focus = GetFocus();
    return focus ? GetAncestor(focus, GA_ROOT) : nullptr;
}

// The pointer rested on the selected item of the pop-up at depth: its sub-menu opens, or the
// sub-menu of another item closes. Nothing when the pointer has left that pop-up meanwhile.
void PointerRested(Tracker& t, size_t depth)
{
    Level& level = t.levels[depth];
    if (level.selected < 0 || PopupAt(t, t.mouse) != level.popup)
        return;
    const MenuPopupItem& item = level.items[static_cast<size_t>(level.selected)];
    const bool open = t.levels.size() > depth + 1;
    if (item.sub && !Disabled(item)) {
        if (!open || t.levels[depth + 1].menu != item.sub)
            OpenSubmenu(t, depth, level.selected, false);
    } else if (open) {
        CloseLevelsFrom(t, depth + 1);
    }
}

void RunLoop(Tracker& t)
{
    const bool headless = std::strcmp(DisplayName(), "headless") == 0;
    while (!t.done && !t.levels.empty()) {
        MSG msg {};
        if (headless && !PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            std::fprintf(stderr, "[pop-up menu] no more input -> dismissed (headless default)\n");
            break;
        }
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (IsKey(msg.message)) {
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
                if (msg.wParam == VK_MENU || msg.wParam == VK_F10) {
                    t.done = true; // Alt or F10 leaves the menu
                    continue;
                }
                // Letters arrive as characters; the rest are keys the menu knows.
                if ((msg.wParam >= 'A' && msg.wParam <= 'Z')
                    || (msg.wParam >= '0' && msg.wParam <= '9'))
                    continue;
            }
            HandleKey(t, msg);
            continue;
        }
        if (FollowMouse(t, msg))
            continue;
        DispatchMessage(&msg);
        // The screen's focus gone to another program (or window) takes the menu with it.
        if (t.focusRoot && FocusRoot() != t.focusRoot)
            t.done = true;
    }
}

LRESULT CALLBACK PopupMenuProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        PaintPopup(hwnd, hdc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        Level* level = LevelOf(hwnd);
        if (!level || !t_tracker)
            return 0;
        Tracker& t = *t_tracker;
        const POINT p { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
        POINT screen = p;
        ClientToScreen(hwnd, &screen);
        const bool moved = screen.x != t.mouse.x || screen.y != t.mouse.y;
        t.mouse = screen;
        if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN
            || (msg == WM_MOUSEMOVE && (screen.x != t.openedAt.x || screen.y != t.openedAt.y)))
            t.armed = true;
        size_t depth = static_cast<size_t>(level - t.levels.data());
        int index = MenuPopupItemAt(*level, p);
        if (index < 0)
            return 0;
        // In a sub-menu, the item it belongs to stays selected in the menus above.
        for (size_t up = depth; up > 0; --up) {
            Level& above = t.levels[up - 1];
            for (size_t i = 0; i < above.items.size(); ++i)
                if (above.items[i].sub == t.levels[up].menu)
                    Select(t, up - 1, static_cast<int>(i));
            if (t.resting == above.popup)
                EndRest(t);
        }
        Select(t, depth, index);
        if (msg == WM_MOUSEMOVE && moved) {
            DWORD delay = 400;
            SystemParametersInfo(SPI_GETMENUSHOWDELAY, 0, &delay, 0);
            SetTimer(hwnd, kRestTimer, delay, nullptr);
            t.resting = hwnd;
        }
        const bool release
            = msg == WM_LBUTTONUP || (msg == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON));
        if (release && t.armed)
            Activate(t, depth, index);
        return 0;
    }
    case WM_TIMER: {
        if (wParam != kRestTimer)
            return 0;
        KillTimer(hwnd, kRestTimer);
        if (!t_tracker || t_tracker->resting != hwnd)
            return 0; // a late tick of a rest that has ended
        t_tracker->resting = nullptr;
        if (Level* level = LevelOf(hwnd))
            PointerRested(*t_tracker, static_cast<size_t>(level - t_tracker->levels.data()));
        return 0;
    }
    case kPopupMenuItemRect: {
        const Level* level = LevelOf(hwnd);
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (!level || !out || wParam >= level->items.size())
            return FALSE;
        *out = level->items[wParam].rect;
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(out), 2);
        return TRUE;
    }
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE; // the owner keeps the focus
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void RegisterPopupClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS wc {};
        wc.style = CS_SAVEBITS | CS_GLOBALCLASS;
        wc.lpfnWndProc = PopupMenuProc;
        wc.lpszClassName = kPopupClass;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&wc);
    });
}

} // namespace

std::vector<std::string> PopupMenuItemTexts(HWND popup)
{
    std::vector<std::string> texts;
    if (Level* level = LevelOf(popup))
        for (const MenuPopupItem& item : level->items)
            texts.push_back(Separator(item)
                    ? std::string()
                    : item.label + (item.accel.empty() ? "" : "\t" + item.accel));
    return texts;
}

HMENU PopupMenuOf(HWND popup)
{
    Level* level = LevelOf(popup);
    return level ? level->menu : nullptr;
}

namespace {

// Shows one pop-up and runs the loop on it until it closes; t says how it ended. Input
// already waiting (keys that opened a menu bar) is read before any responder is asked.
void RunPopup(Tracker& t, HMENU menu, int x, int y, int position, bool inputFirst)
{
    t.done = false;
    t.chosen = 0;
    t.barMove = 0;
    t.toBar = false;
    t.armed = false;
    GetCursorPos(&t.openedAt);
    t.mouse = t.openedAt;
    t.focusRoot = FocusRoot();
    t_tracker = &t;
    if (OpenLevel(t, menu, x, y, position)) {
        const DWORD shown = HandleToDword(t.levels.front().popup);
        if (t.fromBar)
            MoveSelection(t, 1); // a menu opened from the bar starts at its first item
        MSG waiting {};
        bool track = inputFirst && PeekMessage(&waiting, nullptr, 0, 0, PM_NOREMOVE);
        if (!track) {
            UINT answer = glimmora::automation::AnswerShownPopupMenu(
                menu, t.levels.front().popup, PersonSeesWindows());
            track = answer == glimmora::automation::kMenuKeepTracking;
            if (!track)
                t.chosen = answer;
        }
        if (track)
            RunLoop(t);
        display::CurrentDisplay().WindowTakesInput(shown, false);
    }
    CloseLevelsFrom(t, 0);
    t_tracker = nullptr;
}

void EndMenuLoop(HWND owner, bool popupOnly)
{
    SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(owner, WM_EXITMENULOOP, popupOnly ? TRUE : FALSE, 0);
}

// Keys the menu bar reads while it is selected with no menu open: moving along it, opening,
// leaving, mnemonics (which arrive as characters) and the modifiers typed with them.
bool BarUsesKey(WPARAM vk)
{
    switch (vk) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_MENU:
    case VK_F10:
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_CAPITAL:
        return true;
    default:
        return (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    }
}

// The bar item whose mnemonic is ch, or -1.
int BarMnemonic(HMENU bar, char ch)
{
    Level level;
    level.items = ReadItems(bar);
    return MnemonicItem(level, ch);
}

} // namespace

UINT TrackPopupMenuLoop(HMENU menu, UINT flags, int x, int y, HWND owner)
{
    if (t_tracker) {
        SetLastError(ERROR_INVALID_PARAMETER); // one menu at a time on a thread
        return 0;
    }
    RegisterPopupClass();
    Tracker t;
    t.owner = owner;
    t.flags = flags;
    const bool notify = !(flags & TPM_NONOTIFY);
    if (notify)
        SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    RunPopup(t, menu, x, y, 0, false);
    if (notify)
        EndMenuLoop(owner, true);
    return t.chosen;
}

void MenuBarLoop(HWND owner, int index, bool open, char key)
{
    HMENU bar = GetMenu(owner);
    const int count = bar ? GetMenuItemCount(bar) : 0;
    if (t_tracker || count <= 0)
        return;
    RegisterPopupClass();
    SendMessage(owner, WM_ENTERMENULOOP, FALSE, 0);
    SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    if (key) {
        index = BarMnemonic(bar, key);
        if (index < 0) {
            LRESULT answer = SendMessage(
                owner, WM_MENUCHAR, MAKEWPARAM(key, 0), reinterpret_cast<LPARAM>(bar));
            if ((HIWORD(answer) == MNC_EXECUTE || HIWORD(answer) == MNC_SELECT)
                && LOWORD(answer) < count)
                index = LOWORD(answer);
        }
        open = index >= 0;
        if (index < 0) {
            EndMenuLoop(owner, false);
            return;
        }
    }
    if (index < 0)
        index = 0;
    const bool headless = std::strcmp(DisplayName(), "headless") == 0;
    Tracker t;
    t.owner = owner;
    t.fromBar = true;
    UINT chosen = 0;
    // A press that ends the bar's selection off its items: delivered once the loop is over,
    // so the click a person aimed at a window still reaches it.
    MSG pressElsewhere {};
    bool pressedElsewhere = false;
    for (;;) {
        SetMenuBarHot(owner, index);
        auto select = [&] {
            UINT flags = MF_HILITE | (GetSubMenu(bar, index) ? MF_POPUP : 0u);
            SendMessage(
                owner, WM_MENUSELECT, MAKEWPARAM(index, flags), reinterpret_cast<LPARAM>(bar));
        };
        if (open) {
            HMENU sub = GetSubMenu(bar, index);
            RECT item {};
            if (!sub || !MenuBarItemScreenRect(owner, index, &item)) {
                open = false;
                continue;
            }
            select();
            t.barIndex = index;
            RunPopup(t, sub, item.left, item.bottom, index, true);
            if (t.chosen) {
                chosen = t.chosen;
                break;
            }
            if (t.barMove) {
                index = (index + t.barMove + count) % count;
                continue;
            }
            if (t.toBar) {
                open = false;
                continue;
            }
            break; // dismissed by a click elsewhere, Alt or the end of input
        }
        // The bar is selected with no pop-up open: keys move along it.
        select();
        MSG msg {};
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (headless)
                break;
            WaitMessage();
            continue;
        }
        // A key the bar has no use for ends its selection and is left for the window: a
        // person who closed a menu with Esc and goes on with the keys expects them to work.
        if (msg.message == WM_KEYDOWN && !BarUsesKey(msg.wParam))
            break;
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            switch (msg.wParam) {
            case VK_LEFT:
                index = (index - 1 + count) % count;
                break;
            case VK_RIGHT:
                index = (index + 1) % count;
                break;
            case VK_DOWN:
            case VK_UP:
            case VK_RETURN:
                open = true;
                break;
            case VK_ESCAPE:
            case VK_MENU:
            case VK_F10:
                goto leave;
            default:
                break;
            }
            continue;
        }
        if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
            int found = BarMnemonic(bar, static_cast<char>(msg.wParam));
            if (found < 0) {
                LRESULT answer = SendMessage(
                    owner, WM_MENUCHAR, MAKEWPARAM(msg.wParam, 0), reinterpret_cast<LPARAM>(bar));
                if ((HIWORD(answer) == MNC_EXECUTE || HIWORD(answer) == MNC_SELECT)
                    && LOWORD(answer) < count)
                    found = LOWORD(answer);
            }
            if (found >= 0) {
                index = found;
                open = true;
            }
            continue;
        }
        if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP)
            continue;
        if (IsButtonDown(msg.message)) {
            // The bar is selected but no menu shows (Esc from a menu, Alt or F10): a left
            // press on an item opens that item's menu, as it would with the bar idle; any
            // other press leaves the bar and still does what it was aimed at. Taking the
            // press only to leave would lose the person's click.
            const bool left = msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN;
            const int item = left ? MenuBarItemAt(owner, ScreenPointOf(msg)) : -1;
            if (item >= 0) {
                index = item;
                open = true;
                continue;
            }
            pressElsewhere = msg;
            pressedElsewhere = true;
            break;
        }
        DispatchMessage(&msg);
    }
leave:
    SetMenuBarHot(owner, -1);
    EndMenuLoop(owner, false);
    if (chosen)
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    if (pressedElsewhere)
        DispatchMessage(&pressElsewhere);
}

void SystemMenuLoop(HWND owner)
{
    if (t_tracker)
        return;
    const LONG style = GetWindowLong(owner, GWL_STYLE);
    if (!(style & WS_SYSMENU))
        return;
    const bool zoomed = IsZoomed(owner) != FALSE;
    const bool iconic = IsIconic(owner) != FALSE;
    const bool sizing = (style & WS_THICKFRAME) != 0;
    HMENU menu = CreatePopupMenu();
    auto add = [&](UINT id, const char* text, bool enabled) {
        AppendMenu(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text);
    };
    add(SC_RESTORE, "&Restore", zoomed || iconic);
    add(SC_MOVE, "&Move", !zoomed);
    add(SC_SIZE, "&Size", sizing && !zoomed && !iconic);
    add(SC_MINIMIZE, "Mi&nimize", (style & WS_MINIMIZEBOX) && !iconic);
    add(SC_MAXIMIZE, "Ma&ximize", (style & WS_MAXIMIZEBOX) && !zoomed);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(SC_CLOSE, "&Close", true);
    SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
    RECT window {};
    GetWindowRect(owner, &window);
    POINT under { 0, 0 };
    ClientToScreen(owner, &under);
    RegisterPopupClass();
    SendMessage(owner, WM_ENTERMENULOOP, FALSE, 0);
    SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    Tracker t;
    t.owner = owner;
    t.systemMenu = true;
    int top = GetMenu(owner) ? under.y - GetSystemMetrics(SM_CYMENU) : under.y;
    RunPopup(t, menu, window.left + GetSystemMetrics(SM_CXFRAME), top, 0, true);
    EndMenuLoop(owner, false);
    DestroyMenu(menu);
    if (t.chosen)
        PostMessage(owner, WM_SYSCOMMAND, t.chosen, 0);
}

} // namespace glimmora::user
