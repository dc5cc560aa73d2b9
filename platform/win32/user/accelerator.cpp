// platform/win32/user/accelerator.cpp
//
// Accelerator tables and TranslateAccelerator. Tables are kept by handle in one process-wide
// map; resource tables registered by modules are made into tables once, when first loaded.
//
// Lock: Accelerators::mutex guards both maps; it is a leaf (no window procedure runs and no
// other lock is taken while it is held: the entries are copied out before WM_COMMAND is sent).
#include "platform/win32/user/accelerator.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Turns key messages into WM_COMMAND through tables of key combinations. Modules register resource
// rows, which LoadAccelerators turns into tables on first use, while CreateAcceleratorTable makes
// a table straight from an array. Both kinds end up in one handle map, where TranslateAccelerator
// looks them up, and the first entry that matches the message and the held modifiers decides the
// command. The state below is shared by all threads, and its handle counter needs the mutex as
// much as the maps do.
struct Accelerators {
    std::mutex mutex;
    std::map<HACCEL, std::vector<ACCEL>> tables;
    std::map<std::pair<HINSTANCE, UINT>, std::vector<ACCEL>> resources;
    std::map<std::pair<HINSTANCE, UINT>, HACCEL> loaded; // resource -> its one table
    ULONG_PTR next = 0x100; // handles are small numbers, as the platform's are
};

// Allocated on first use and never deleted, so calls made during static initialisation or at
// process exit still find live maps.
Accelerators& AcceleratorState()
{
    static auto* state = new Accelerators;
    return *state;
}

// The caller must hold the mutex. Handles run 0x100, 0x104, 0x108 and are not reused, so the
// handle of a destroyed table cannot come to name a newer one.
HACCEL AddTableLocked(Accelerators& a, std::vector<ACCEL> entries)
{
    auto handle = reinterpret_cast<HACCEL>(a.next);
    a.next += 4;
    a.tables.emplace(handle, std::move(entries));
    return handle;
}

BYTE HeldModifiers()
{
    BYTE held = 0;
    // GetKeyState sets the top bit while a key is down, which makes the SHORT negative; the toggle
    // bit alone does not count as held.
    if (GetKeyState(VK_SHIFT) < 0)
        held |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        held |= FCONTROL;
    if (GetKeyState(VK_MENU) < 0)
        held |= FALT;
    return held;
}

bool Matches(const ACCEL& a, const MSG& msg, BYTE held)
{
    if (a.fVirt & FVIRTKEY) {
        if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
            return false;
        // The modifiers must match exactly, not just be included: fVirt 0x09 (FVIRTKEY and
        // FCONTROL) masks to 0x08 and matches Ctrl alone, but not Ctrl+Shift, which is held as
        // 0x0C.
        return a.key == static_cast<WORD>(msg.wParam)
            && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == held;
    }
    // A character entry: the typed character itself (Alt as given by FALT).
    if (msg.message != WM_CHAR && msg.message != WM_SYSCHAR)
        return false;
    bool alt = msg.message == WM_SYSCHAR;
    return a.key == static_cast<WORD>(msg.wParam) && ((a.fVirt & FALT) != 0) == alt;
}

} // namespace

HACCEL CreateAcceleratorTable(const ACCEL* paccel, int cAccel)
{
    if (!paccel || cAccel <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& a = AcceleratorState();
    std::lock_guard lock(a.mutex);
    return AddTableLocked(a, std::vector<ACCEL>(paccel, paccel + cAccel));
}

// An unknown or already destroyed handle gives FALSE and leaves the last error as it was.
BOOL DestroyAcceleratorTable(HACCEL hAccel)
{
    auto& a = AcceleratorState();
    std::lock_guard lock(a.mutex);
    for (const auto& [key, handle] : a.loaded) {
        if (handle == hAccel)
            return TRUE; // a loaded resource lives as long as its module: nothing to free
    }
    return a.tables.erase(hAccel) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries)
{
    auto& a = AcceleratorState();
    std::lock_guard lock(a.mutex);
    auto it = a.tables.find(hAccelSrc);
    if (it == a.tables.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const int total = static_cast<int>(it->second.size());
    if (!lpAccelDst)
        return total;
    // A negative count is raised to 0 first: with 5 entries, a request for 3 copies 3 and a
    // request for -1 copies none.
    const int n = std::min(total, std::max(0, cAccelEntries));
    for (int i = 0; i < n; ++i)
        lpAccelDst[i] = it->second[static_cast<size_t>(i)];
    return n;
}

HACCEL LoadAccelerators(HINSTANCE hInstance, LPCSTR lpTableName)
{
    if (!IS_INTRESOURCE(lpTableName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpTableName));
    auto& a = AcceleratorState();
    std::lock_guard lock(a.mutex);
    auto found = a.resources.find({ hInstance, id });
    if (found == a.resources.end()) {
        // The scan runs to the end, so when several other modules registered this id, the last in
        // key order is taken.
        for (auto it = a.resources.begin(); it != a.resources.end(); ++it)
            if (it->first.second == id)
                found = it;
    }
    if (found == a.resources.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Looked up by the key of the row found, not by the module asked for, so callers that fall
    // back to the same row share one handle.
    auto loaded = a.loaded.find(found->first);
    if (loaded != a.loaded.end())
        return loaded->second;
    HACCEL handle = AddTableLocked(a, found->second);
    a.loaded.emplace(found->first, handle);
    return handle;
}

int TranslateAccelerator(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg)
{
    if (!lpMsg || !IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UINT m = lpMsg->message;
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN && m != WM_CHAR && m != WM_SYSCHAR)
        return 0;
    // A private copy lets the mutex go before the send: a WM_COMMAND handler may itself load or
    // destroy tables, and std::mutex cannot be locked twice by one thread.
    std::vector<ACCEL> entries;
    {
        auto& a = AcceleratorState();
        std::lock_guard lock(a.mutex);
        auto it = a.tables.find(hAccTable);
        if (it == a.tables.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        entries = it->second;
    }
    const BYTE held = HeldModifiers();
    for (const ACCEL& entry : entries) {
        if (!Matches(entry, *lpMsg, held))
            continue;
        if (IsWindowEnabled(hWnd))
            SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(entry.cmd, 1), 0);
        return 1;
    }
    return 0;
}

namespace glimmora::user {

BOOL RegisterAcceleratorResources(HINSTANCE module, const AcceleratorResource* rows, size_t count)
{
    if (!rows && count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& a = AcceleratorState();
    std::lock_guard lock(a.mutex);
    for (size_t i = 0; i < count; ++i) {
        if (!rows[i].entries || rows[i].count <= 0)
            continue;
        // The entries are copied, so the caller's array need not outlive this call.
        a.resources[{ module, rows[i].id }]
            = std::vector<ACCEL>(rows[i].entries, rows[i].entries + rows[i].count);
        a.loaded.erase({ module, rows[i].id }); // a replaced resource loads afresh
    }
    return TRUE;
}

} // namespace glimmora::user
