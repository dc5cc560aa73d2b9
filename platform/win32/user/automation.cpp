// platform/win32/user/automation.cpp
//
// Automation of windows: lookup, reading state, posted input, hot keys, the modal-dialog
// hook and saving surfaces. Message boxes have their half in message_box.cpp.
#include "platform/win32/user/automation.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/internal/user_internal.h"

#include <cstdio>
#include <deque>
#include <iterator>
#include <strings.h>

namespace glimmora::automation {

using namespace glimmora::user;

namespace {

struct DialogState {
    std::mutex mutex; // guards everything below
    std::deque<DialogResponder> responders;
    std::vector<DialogRecord> shown;
};

DialogState& Dialogs()
{
    static auto* state = new DialogState;
    return *state;
}

struct Search {
    const char* className;
    const char* title;
    int id;
    bool byId;
    HWND found;
};

BOOL CALLBACK MatchChild(HWND hwnd, LPARAM lParam)
{
    auto* s = reinterpret_cast<Search*>(lParam);
    if (s->byId) {
        if (GetDlgCtrlID(hwnd) == s->id) {
            s->found = hwnd;
            return FALSE;
        }
        return TRUE;
    }
    if (s->className && strcasecmp(WindowClassName(hwnd).c_str(), s->className) != 0)
        return TRUE;
    if (s->title && WindowText(hwnd) != s->title)
        return TRUE;
    s->found = hwnd;
    return FALSE;
}

HWND FindBelow(HWND parent, Search s)
{
    EnumChildWindows(parent, MatchChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Disabled windows and windows under a disabled ancestor take no input.
bool TakesInput(HWND hwnd)
{
    auto lock = Lock();
    auto w = FindLocked(hwnd);
    while (w) {
        if (!IsEnabledLocked(*w))
            return false;
        if (!w->parent)
            return true;
        w = FindLocked(w->parent);
    }
    return false;
}

// Automation's key presses carry their own WM_CHAR: TranslateMessage leaves them alone.
constexpr LPARAM kTypedByAutomation = LPARAM(1) << 25;

UINT VirtualKeyOf(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<UINT>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
        return static_cast<UINT>(c);
    if (c == '\n' || c == '\r')
        return VK_RETURN;
    if (c == '\t')
        return VK_TAB;
    if (c == '\b')
        return VK_BACK;
    return 0;
}

} // namespace

HWND FindWindowByClass(const char* className, HWND parent)
{
    if (parent)
        return FindBelow(parent, Search { className, nullptr, 0, false, nullptr });
    return FindWindow(className, nullptr);
}

HWND FindWindowByTitle(const char* title, HWND parent)
{
    if (parent)
        return FindBelow(parent, Search { nullptr, title, 0, false, nullptr });
    return FindWindow(nullptr, title);
}

namespace {

// Text as a person reads it: the '&' of a mnemonic dropped, "&&" as one '&'.
std::string AsRead(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        out += text[i];
    }
    return out;
}

struct TextSearch {
    const char* text;
    HWND found;
};

BOOL CALLBACK MatchText(HWND hwnd, LPARAM lParam)
{
    auto* s = reinterpret_cast<TextSearch*>(lParam);
    std::string text = WindowText(hwnd);
    if (text == s->text || AsRead(text) == s->text) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND FindWindowByText(HWND parent, const char* text)
{
    if (!parent || !text)
        return nullptr;
    TextSearch search { text, nullptr };
    EnumChildWindows(parent, MatchText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindWindowByControlId(HWND parent, int id)
{
    if (!parent)
        return nullptr;
    return FindBelow(parent, Search { nullptr, nullptr, id, true, nullptr });
}

std::string WindowText(HWND hwnd)
{
    {
        // A window of another thread gives its title as stored; the calling thread's own
        // windows answer WM_GETTEXT below, so a control shows what it holds.
        auto lock = Lock();
        if (auto w = FindLocked(hwnd); w && w->threadId != GetCurrentThreadId())
            return w->text;
    }
    char buffer[4096];
    int n = GetWindowText(hwnd, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string WindowClassName(HWND hwnd)
{
    char buffer[256];
    int n = GetClassName(hwnd, buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

bool IsVisible(HWND hwnd)
{
    return IsWindowVisible(hwnd) != FALSE;
}

bool IsEnabled(HWND hwnd)
{
    return IsWindowEnabled(hwnd) != FALSE;
}

bool ClickAt(HWND hwnd, int x, int y)
{
    if (!IsWindow(hwnd) || !TakesInput(hwnd))
        return false;
    LPARAM at = MAKELPARAM(x, y);
    // A click carries the modifier keys held, as the mouse's own messages do.
    WPARAM held = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        held |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        held |= MK_CONTROL;
    // As the mouse's own press, it activates on its way out of the queue; both go in one
    // step, so that nothing another thread posts comes between them.
    MSG press { hwnd, WM_LBUTTONDOWN, MK_LBUTTON | held, at, GetTickCount(), {} };
    press.lPrivate = glimmora::user::kMsgFromMouse;
    if (glimmora::user::PostTogether(
            hwnd, { press, MSG { hwnd, WM_LBUTTONUP, held, at, GetTickCount(), {} } }))
        return true;
    // A window of another process: its own queue takes the plain messages.
    return PostMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | held, at)
        && PostMessage(hwnd, WM_LBUTTONUP, held, at);
}

bool Click(HWND hwnd)
{
    RECT r {};
    if (!GetClientRect(hwnd, &r))
        return false;
    return ClickAt(hwnd, (r.right - r.left) / 2, (r.bottom - r.top) / 2);
}

bool Type(HWND hwnd, const std::string& text)
{
    if (!IsWindow(hwnd) || !TakesInput(hwnd))
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // One UTF-8 character; a malformed byte goes as itself.
        char32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra && end - p >= extra) {
            c &= 0x3F >> extra;
            for (int i = 0; i < extra; ++i)
                c = (c << 6) | (*p++ & 0x3F);
        }
        UINT vk = VirtualKeyOf(c);
        if (vk)
            PostMessage(hwnd, WM_KEYDOWN, vk, 1 | kTypedByAutomation);
        PostMessage(hwnd, WM_CHAR, static_cast<WPARAM>(c == '\n' ? '\r' : c), 1);
        if (vk)
            PostMessage(hwnd, WM_KEYUP, vk, 1 | (LPARAM(3) << 30));
    }
    return true;
}

bool PressKey(HWND hwnd, UINT virtualKey)
{
    if (!IsWindow(hwnd) || !TakesInput(hwnd))
        return false;
    return PostMessage(hwnd, WM_KEYDOWN, virtualKey, 1)
        && PostMessage(hwnd, WM_KEYUP, virtualKey, 1 | (LPARAM(3) << 30));
}

namespace {

// Where keyboard input for window goes: its thread's focus when that lies in window's
// top-level window (the calling thread is the window's in tests).
HWND KeyboardTarget(HWND window)
{
    HWND focus = GetFocus();
    if (focus && GetAncestor(focus, GA_ROOT) == GetAncestor(window, GA_ROOT))
        return focus;
    return window;
}

struct Modifier {
    UINT mod;
    UINT vk;
};
constexpr Modifier kModifiers[]
    = { { MOD_CONTROL, VK_CONTROL }, { MOD_SHIFT, VK_SHIFT }, { MOD_ALT, VK_MENU } };

} // namespace

bool PressKeys(HWND window, UINT modifiers, UINT virtualKey)
{
    if (!IsWindow(window))
        return false;
    HWND target = KeyboardTarget(window);
    if (!TakesInput(target))
        return false;
    const bool alt = (modifiers & MOD_ALT) != 0;
    const LPARAM altBit = alt ? (LPARAM(1) << 29) : 0;
    bool ok = true;
    for (const Modifier& m : kModifiers) {
        if (modifiers & m.mod)
            ok = ok && PostMessage(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, m.vk, 1 | altBit);
    }
    // Automation's keys carry their own characters: TranslateMessage leaves them alone.
    ok = ok
        && PostMessage(
            target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, 1 | altBit | kTypedByAutomation);
    const bool typesChar
        = (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
    if (alt && typesChar) {
        WPARAM ch = (virtualKey >= 'A' && virtualKey <= 'Z') ? virtualKey - 'A' + 'a' : virtualKey;
        ok = ok && PostMessage(target, WM_SYSCHAR, ch, 1 | altBit);
    } else if (!alt && (modifiers & MOD_CONTROL) && virtualKey >= 'A' && virtualKey <= 'Z') {
        // Ctrl+letter types the control character, as translation does on the platform.
        ok = ok && PostMessage(target, WM_CHAR, virtualKey - 'A' + 1, 1);
    } else if (!alt && !(modifiers & MOD_CONTROL)
        && (virtualKey == VK_BACK || virtualKey == VK_TAB || virtualKey == VK_RETURN
            || virtualKey == VK_ESCAPE)) {
        ok = ok && PostMessage(target, WM_CHAR, virtualKey == VK_ESCAPE ? 0x1B : virtualKey, 1);
    } else if (!alt && !(modifiers & MOD_CONTROL) && (typesChar || virtualKey == VK_SPACE)) {
        WPARAM ch = virtualKey;
        if (virtualKey >= 'A' && virtualKey <= 'Z' && !(modifiers & MOD_SHIFT))
            ch = virtualKey - 'A' + 'a';
        ok = ok && PostMessage(target, WM_CHAR, ch, 1);
    }
    ok = ok
        && PostMessage(
            target, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, 1 | altBit | (LPARAM(3) << 30));
    for (auto it = std::rbegin(kModifiers); it != std::rend(kModifiers); ++it) {
        if (modifiers & it->mod)
            ok = ok
                && PostMessage(target, it->vk == VK_MENU || !alt ? WM_KEYUP : WM_SYSKEYUP, it->vk,
                    1 | (LPARAM(3) << 30));
    }
    return ok;
}

bool TypeToFocus(HWND window, const std::string& text)
{
    if (!IsWindow(window))
        return false;
    return Type(KeyboardTarget(window), text);
}

bool DoubleClick(HWND hwnd)
{
    RECT r {};
    if (!GetClientRect(hwnd, &r) || !TakesInput(hwnd))
        return false;
    LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
    MSG first { hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at, GetTickCount(), {} };
    MSG second { hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at, GetTickCount(), {} };
    first.lPrivate = second.lPrivate = glimmora::user::kMsgFromMouse;
    MSG up { hwnd, WM_LBUTTONUP, 0, at, GetTickCount(), {} };
    if (glimmora::user::PostTogether(hwnd, { first, up, second, up }))
        return true;
    return PostMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at)
        && PostMessage(hwnd, WM_LBUTTONUP, 0, at)
        && PostMessage(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, at)
        && PostMessage(hwnd, WM_LBUTTONUP, 0, at);
}

bool SetText(HWND hwnd, const std::string& text)
{
    return IsWindow(hwnd)
        && SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int CheckState(HWND hwnd)
{
    if (!IsWindow(hwnd) || strcasecmp(WindowClassName(hwnd).c_str(), "Button") != 0)
        return -1;
    return static_cast<int>(SendMessage(hwnd, BM_GETCHECK, 0, 0));
}

std::vector<std::string> ListItems(HWND hwnd)
{
    std::vector<std::string> items;
    if (!IsWindow(hwnd))
        return items;
    bool combo = strcasecmp(WindowClassName(hwnd).c_str(), "ComboBox") == 0;
    LRESULT count = SendMessage(hwnd, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT n
            = SendMessage(hwnd, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string text(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
        LRESULT got = SendMessage(hwnd, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
            reinterpret_cast<LPARAM>(text.data()));
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        items.push_back(text);
    }
    return items;
}

std::vector<int> SelectedItems(HWND hwnd)
{
    std::vector<int> selected;
    if (!IsWindow(hwnd))
        return selected;
    if (strcasecmp(WindowClassName(hwnd).c_str(), "ComboBox") == 0) {
        LRESULT sel = SendMessage(hwnd, CB_GETCURSEL, 0, 0);
        if (sel >= 0)
            selected.push_back(static_cast<int>(sel));
        return selected;
    }
    LRESULT count = SendMessage(hwnd, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        if (SendMessage(hwnd, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
            selected.push_back(static_cast<int>(i));
    }
    return selected;
}

HWND FocusedWindow()
{
    return GetFocus();
}

bool Select(HWND hwnd, int index)
{
    if (!IsWindow(hwnd) || !TakesInput(hwnd))
        return false;
    std::string cls = WindowClassName(hwnd);
    // The extended combo box ("ComboBoxEx32") takes the combo box's messages.
    bool combo
        = strcasecmp(cls.c_str(), "ComboBox") == 0 || strcasecmp(cls.c_str(), "ComboBoxEx32") == 0;
    UINT set = combo ? CB_SETCURSEL : LB_SETCURSEL;
    WORD notify = combo ? CBN_SELCHANGE : LBN_SELCHANGE;
    LRESULT result = SendMessage(hwnd, set, static_cast<WPARAM>(index), 0);
    if (result == LB_ERR && index != -1)
        return false;
    HWND parent = GetParent(hwnd);
    if (parent) {
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), notify),
            reinterpret_cast<LPARAM>(hwnd));
    }
    return true;
}

bool InjectHotKey(UINT modifiers, UINT virtualKey)
{
    EnsureDisplay();
    UINT mods = modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN);
    bool registered = false;
    {
        auto lock = Lock();
        for (const HotKey& k : UserState().hotKeys)
            registered = registered || (k.modifiers == mods && k.vk == virtualKey);
    }
    if (!registered)
        return false;
    return glimmora::display::ReportKeyPress(mods, virtualKey);
}

void PushDialogResponder(DialogResponder responder)
{
    std::lock_guard<std::mutex> lock(Dialogs().mutex);
    Dialogs().responders.push_back(std::move(responder));
}

size_t ClearDialogResponders()
{
    std::lock_guard<std::mutex> lock(Dialogs().mutex);
    size_t n = Dialogs().responders.size();
    Dialogs().responders.clear();
    return n;
}

size_t PendingDialogResponders()
{
    std::lock_guard<std::mutex> lock(Dialogs().mutex);
    return Dialogs().responders.size();
}

DialogResponder TakeDialogResponder(HWND dialog, int templateId)
{
    DialogResponder responder;
    DialogRecord record;
    record.hwnd = dialog;
    record.title = WindowText(dialog);
    record.templateId = templateId;
    std::lock_guard<std::mutex> lock(Dialogs().mutex);
    if (!Dialogs().responders.empty()) {
        responder = std::move(Dialogs().responders.front());
        Dialogs().responders.pop_front();
    }
    record.answered_by_responder = static_cast<bool>(responder);
    Dialogs().shown.push_back(record);
    return responder;
}

bool RunDialogResponder(
    HWND dialog, int templateId, const DialogResponder& responder, bool personPresent)
{
    // The record shows the title the dialog runs with (its start may have set it since).
    const std::string title = WindowText(dialog);
    {
        std::lock_guard<std::mutex> lock(Dialogs().mutex);
        auto& shown = Dialogs().shown;
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            if (it->hwnd == dialog) {
                it->title = title;
                break;
            }
        }
    }
    if (!responder) {
        if (personPresent)
            return true;
        std::fprintf(stderr, "[modal dialog] %s (template %d) -> IDCANCEL (headless default)\n",
            title.c_str(), templateId);
        return false;
    }
    responder(dialog);
    return true;
}

bool AnswerModalDialog(HWND dialog, int templateId, bool personPresent)
{
    return RunDialogResponder(
        dialog, templateId, TakeDialogResponder(dialog, templateId), personPresent);
}

void ModalDialogEnded(HWND dialog, int result)
{
    std::lock_guard<std::mutex> lock(Dialogs().mutex);
    auto& shown = Dialogs().shown;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (it->hwnd == dialog) {
            it->result = result;
            return;
        }
    }
}

std::vector<DialogRecord> ShownDialogs()
{
    std::lock_guard<std::mutex> lock(Dialogs().mutex);
    return Dialogs().shown;
}

void ClearShownDialogs()
{
    std::lock_guard<std::mutex> lock(Dialogs().mutex);
    Dialogs().shown.clear();
}

namespace {

struct MenuState {
    std::mutex mutex; // guards responders; a leaf
    // In order of pushing: a choice responder, or an input responder (pick empty).
    struct Entry {
        MenuResponder pick;
        PopupInputResponder input;
    };
    std::deque<Entry> responders;
};

// The text of a menu item without its accelerator and without '&' marks ("&&" is one '&').
// The accelerator follows a tab, or a '|' in a menu the frame's painter has put back after
// it was shown.
std::string PlainItemText(const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size() && text[i] != '\t' && text[i] != '|'; ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

// Whether the item at position i of m is a separator (a pop-up never is).
bool IsMenuSeparator(HMENU m, int i)
{
    UINT state = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
    return state != static_cast<UINT>(-1) && (state & MF_SEPARATOR) && !(state & MF_POPUP);
}

// The position of the first item of menu (of count items) whose plain text is text; -1 when
// none is.
int FindMenuItemByText(HMENU menu, int count, const std::string& text)
{
    for (int i = 0; i < count; ++i) {
        char item[256] {};
        GetMenuString(menu, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
        if (!IsMenuSeparator(menu, i) && PlainItemText(item) == text)
            return i;
    }
    return -1;
}

MenuState& Menus()
{
    static auto* state = new MenuState;
    return *state;
}

// The pop-up of menu (or menu itself) that directly holds command, or null.
HMENU PopupHolding(HMENU menu, UINT command)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (HMENU found = PopupHolding(sub, command))
                return found;
        } else if (GetMenuItemID(menu, i) == command) {
            return menu;
        }
    }
    return nullptr;
}

} // namespace

void PushMenuResponder(MenuResponder responder)
{
    std::lock_guard<std::mutex> lock(Menus().mutex);
    Menus().responders.push_back(MenuState::Entry { std::move(responder), nullptr });
}

void PushPopupInputResponder(PopupInputResponder responder)
{
    std::lock_guard<std::mutex> lock(Menus().mutex);
    Menus().responders.push_back(MenuState::Entry { nullptr, std::move(responder) });
}

std::vector<std::string> PopupMenuItems(HWND popup)
{
    return glimmora::user::PopupMenuItemTexts(popup);
}

bool PopupMenuItemRect(HWND popup, int index, RECT* screen)
{
    return index >= 0 && screen
        && SendMessage(popup, glimmora::user::kPopupMenuItemRect, static_cast<WPARAM>(index),
               reinterpret_cast<LPARAM>(screen))
        == TRUE;
}

void ChooseNextPopupItem(std::vector<std::string> path)
{
    PushPopupInputResponder([path = std::move(path)](HWND popup) {
        // Keys act only when the loop reads them, so the way is worked out from the menus:
        // Down to each item (separators are passed over), Right into a sub-menu, Enter on
        // the last. A pop-up opens with nothing selected, a sub-menu with its first item.
        HMENU menu = glimmora::user::PopupMenuOf(popup);
        for (size_t step = 0; step < path.size() && menu; ++step) {
            const int count = GetMenuItemCount(menu);
            const int index = FindMenuItemByText(menu, count, path[step]);
            if (index < 0) {
                PostMessage(popup, WM_KEYDOWN, VK_ESCAPE, 1);
                return;
            }
            int from = -1;
            if (step > 0)
                for (from = 0; from < count && IsMenuSeparator(menu, from); ++from) { }
            for (int i = from + 1; i <= index; ++i)
                if (!IsMenuSeparator(menu, i))
                    PostMessage(popup, WM_KEYDOWN, VK_DOWN, 1);
            if (step + 1 == path.size()) {
                PostMessage(popup, WM_KEYDOWN, VK_RETURN, 1);
                return;
            }
            PostMessage(popup, WM_KEYDOWN, VK_RIGHT, 1);
            menu = GetSubMenu(menu, index);
        }
    });
}

bool ChooseMenuPath(HWND window, const std::vector<std::string>& path)
{
    HMENU menu = GetMenu(window);
    if (!menu || path.empty() || !TakesInput(window))
        return false;
    // Worked out first, posted only when the whole path is there.
    std::vector<std::pair<WPARAM, int>> keys; // key, times
    for (size_t step = 0; step < path.size(); ++step) {
        if (!menu)
            return false;
        const int count = GetMenuItemCount(menu);
        const int index = FindMenuItemByText(menu, count, path[step]);
        if (index < 0)
            return false;
        const bool last = step + 1 == path.size();
        if (step == 0) {
            keys.push_back({ VK_RIGHT, index }); // along the bar from its first item
            if (last)
                return false; // a bar item is a pop-up, not a command
            keys.push_back({ VK_DOWN, 1 }); // opens it at its first item
        } else {
            int first = 0;
            while (first < count && IsMenuSeparator(menu, first))
                ++first;
            int downs = 0;
            for (int i = first + 1; i <= index; ++i)
                downs += IsMenuSeparator(menu, i) ? 0 : 1;
            keys.push_back({ VK_DOWN, downs });
            keys.push_back({ last ? VK_RETURN : VK_RIGHT, 1 });
        }
        menu = last ? nullptr : GetSubMenu(menu, index);
    }
    // Queued in one step: headless, the menu loop ends as dismissed when it finds the queue
    // empty, so a window's thread that read F10 while a caller on another thread was still
    // posting the rest would leave the walk halfway and take the keys after it as plain
    // keys.
    std::vector<MSG> walk { MSG {
        window, WM_SYSKEYDOWN, VK_F10, 1 | (LPARAM(1) << 29), GetTickCount(), {} } };
    for (const auto& [key, times] : keys)
        for (int i = 0; i < times; ++i)
            walk.push_back(MSG { window, WM_KEYDOWN, key, 1, GetTickCount(), {} });
    return PostTogether(window, walk);
}

UINT AnswerShownPopupMenu(HMENU menu, HWND popup, bool personPresent)
{
    MenuState::Entry entry;
    {
        std::lock_guard<std::mutex> lock(Menus().mutex);
        if (!Menus().responders.empty()) {
            entry = std::move(Menus().responders.front());
            Menus().responders.pop_front();
        }
    }
    if (entry.input) {
        entry.input(popup);
        return kMenuKeepTracking;
    }
    if (!entry.pick && personPresent)
        return kMenuKeepTracking;
    if (!entry.pick) {
        std::fprintf(stderr, "[pop-up menu] %d items -> dismissed (headless default)\n",
            GetMenuItemCount(menu));
        return 0;
    }
    return entry.pick(menu);
}

size_t ClearMenuResponders()
{
    std::lock_guard<std::mutex> lock(Menus().mutex);
    size_t n = Menus().responders.size();
    Menus().responders.clear();
    return n;
}

UINT AnswerPopupMenu(HMENU menu)
{
    MenuResponder responder;
    {
        std::lock_guard<std::mutex> lock(Menus().mutex);
        if (!Menus().responders.empty()) {
            responder = std::move(Menus().responders.front().pick);
            Menus().responders.pop_front();
        }
    }
    if (!responder) {
        std::fprintf(stderr, "[pop-up menu] %d items -> dismissed (headless default)\n",
            GetMenuItemCount(menu));
        return 0;
    }
    return responder(menu);
}

bool ChooseMenuCommand(HWND window, UINT command)
{
    HMENU bar = GetMenu(window);
    if (!bar || !TakesInput(window))
        return false;
    SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    HMENU holder = PopupHolding(bar, command);
    if (!holder)
        return false;
    if (holder != bar) {
        int position = 0;
        for (int i = 0; i < GetMenuItemCount(bar); ++i)
            if (GetSubMenu(bar, i) && PopupHolding(GetSubMenu(bar, i), command))
                position = i;
        SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(holder),
            MAKELPARAM(position, FALSE));
    }
    UINT state = GetMenuState(bar, command, MF_BYCOMMAND);
    if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)))
        return false;
    return PostMessage(window, WM_COMMAND, MAKEWPARAM(command, 0), 0) != FALSE;
}

bool SaveWindowPng(HWND hwnd, const std::string& path)
{
    std::shared_ptr<glimmora::display::Surface> surface;
    POINT offset {};
    int width = 0;
    int height = 0;
    {
        auto lock = Lock();
        auto w = FindLocked(hwnd);
        if (!w)
            return false;
        auto root = RootLocked(w);
        EnsureSurfaceLocked(*root);
        surface = root->surface;
        offset = OffsetInRootLocked(*w);
        offset.x -= w->nc.left; // the whole window, frame and all
        offset.y -= w->nc.top;
        width = w->rect.right - w->rect.left;
        height = w->rect.bottom - w->rect.top;
    }
    if (offset.x == 0 && offset.y == 0 && width == surface->Width() && height == surface->Height())
        return surface->SavePng(path);
    // A child: cut its part out of its top-level window's surface.
    glimmora::display::Surface part(std::max(width, 0), std::max(height, 0));
    {
        auto lock = surface->Lock();
        for (int y = 0; y < part.Height(); ++y)
            for (int x = 0; x < part.Width(); ++x) {
                std::uint32_t p = surface->Pixel(offset.x + x, offset.y + y);
                part.SetPixel(x, y, p == 0xFFFFFFFFu ? 0x00FFFFFFu : p);
            }
    }
    return part.SavePng(path);
}

} // namespace glimmora::automation
