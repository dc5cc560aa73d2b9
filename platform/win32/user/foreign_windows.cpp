// platform/win32/user/foreign_windows.cpp
//
// Handles for other programs' windows. Their high word is a slot no process of the product
// holds (kForeignSlot, above the slots of remote.cpp), their low word a number given in the
// order the listings meet them; the table maps both ways and keeps each window's icon once it
// was asked for. A window that went away keeps its handle (a listing never hands it out
// again), so a stale handle is simply not a window any more.
#include "platform/win32/user/internal/foreign.h"

#include "platform/win32/user/icon.h"
#include "platform/win32/user/internal/user_internal.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace glimmora::user {

namespace {

constexpr DWORD kForeignSlot = 0x8000;
constexpr DWORD kMaxForeign = 0xFFFF;

struct ForeignTable {
    std::mutex lock; // guards all below; never held while the display is asked
    std::map<std::uint64_t, DWORD> byId; // X window id -> handle's low word
    std::map<DWORD, std::uint64_t> byNumber;
    std::map<DWORD, HICON> icons; // the small icons made so far (null: it has none)
    DWORD next = 1;
};

ForeignTable& Table()
{
    static ForeignTable* table = new ForeignTable; // windows may be asked about at exit
    return *table;
}

// The handle of a window id, given now when it has none; null when the numbers ran out.
HWND HandleOf(std::uint64_t id)
{
    auto& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.byId.find(id);
    if (it != t.byId.end())
        return DwordToHandle<HWND>((kForeignSlot << 16) | it->second);
    if (t.next > kMaxForeign)
        return nullptr;
    const DWORD number = t.next++;
    t.byId.emplace(id, number);
    t.byNumber.emplace(number, id);
    return DwordToHandle<HWND>((kForeignSlot << 16) | number);
}

bool IdOf(HWND hwnd, std::uint64_t* id)
{
    if (!IsForeignHandle(hwnd))
        return false;
    auto& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.byNumber.find(HandleToDword(hwnd) & 0xFFFF);
    if (it == t.byNumber.end())
        return false;
    *id = it->second;
    return true;
}

HICON SmallIconOf(HWND hwnd)
{
    auto& t = Table();
    const DWORD number = HandleToDword(hwnd) & 0xFFFF;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.icons.find(number);
        if (it != t.icons.end())
            return it->second;
    }
    display::ForeignWindow info;
    if (!QueryForeignWindow(hwnd, &info))
        return nullptr;
    HICON icon = nullptr;
    if (!info.icon.argb.empty()) {
        const std::vector<DWORD> pixels(info.icon.argb.begin(), info.icon.argb.end());
        icon = CreateIconFromPixels(info.icon.width, info.icon.height, pixels);
    }
    std::lock_guard<std::mutex> guard(t.lock);
    auto [it, added] = t.icons.emplace(number, icon);
    if (!added && icon)
        DestroyIcon(icon); // another thread made it meanwhile
    return it->second;
}

} // namespace

bool IsForeignHandle(HWND hwnd)
{
    const auto value = reinterpret_cast<UINT_PTR>(hwnd);
    return value <= 0xFFFFFFFFu && (value >> 16) == kForeignSlot && (value & 0xFFFF) != 0;
}

std::vector<HWND> ListForeignWindows()
{
    std::vector<HWND> out;
    for (std::uint64_t id : display::CurrentDisplay().ForeignWindows())
        if (HWND h = HandleOf(id))
            out.push_back(h);
    return out;
}

bool QueryForeignWindow(HWND hwnd, display::ForeignWindow* out)
{
    std::uint64_t id = 0;
    return out && IdOf(hwnd, &id) && display::CurrentDisplay().ForeignWindowInfo(id, out);
}

bool PlaceForeignWindow(HWND hwnd, int x, int y, int width, int height)
{
    std::uint64_t id = 0;
    return IdOf(hwnd, &id) && display::CurrentDisplay().MoveForeignWindow(id, x, y, width, height);
}

bool ActivateForeignWindow(HWND hwnd)
{
    std::uint64_t id = 0;
    return IdOf(hwnd, &id) && display::CurrentDisplay().ActivateForeignWindow(id);
}

LRESULT ForeignWindowAnswer(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETICON:
        // Other programs give one picture; it serves every size asked for.
        return reinterpret_cast<LRESULT>(SmallIconOf(hwnd));
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        display::ForeignWindow info;
        if (!QueryForeignWindow(hwnd, &info))
            return 0;
        if (msg == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(info.title.size());
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        const size_t n = std::min(info.title.size(), static_cast<size_t>(wParam) - 1);
        info.title.copy(buffer, n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    default:
        return 0;
    }
}

} // namespace glimmora::user
