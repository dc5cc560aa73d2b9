// platform/win32/user/window_class.cpp
//
// The process's window classes, by case-insensitive name or by atom.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cctype>

namespace glimmora::user {

namespace {

// Builds the key of the class table, so "Edit" and "EDIT" name the same class. The lambda takes
// unsigned char because std::tolower is undefined for the negative values a plain char can hold.
std::string Lower(const std::string& s)
{
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

// Lock held. A name or a MAKEINTATOM atom.
std::shared_ptr<WindowClass> FindClassLocked(LPCSTR name)
{
    if (!name)
        return nullptr;
    // This test has to come before Lower(name): an atom is a small number in a pointer's place,
    // and reading it as a string would access an invalid address.
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
        // The table is keyed by name, so an atom is found by a linear scan.
        for (const auto& [key, cls] : UserState().classes) {
            if (cls->atom == atom)
                return cls;
        }
        return nullptr;
    }
    auto it = UserState().classes.find(Lower(name));
    return it == UserState().classes.end() ? nullptr : it->second;
}

} // namespace glimmora::user

using namespace glimmora::user;

// Adds a class and returns its atom, or 0 with the last error set. The structure and both strings
// are copied into the class record, so name lookups don't depend on the caller's buffers. The
// caller's cbSize is not checked; the record gets its own.
ATOM RegisterClassEx(const WNDCLASSEX* lpWndClassEx)
{
    // The order matters: null and atom values are ruled out before the first character of the name
    // is read. An empty name is refused, which lets GetClassName use an empty string for "not
    // found here".
    if (!lpWndClassEx || !lpWndClassEx->lpszClassName || IS_INTRESOURCE(lpWndClassEx->lpszClassName)
        || !*lpWndClassEx->lpszClassName || lpWndClassEx->cbWndExtra < 0
        || lpWndClassEx->cbWndExtra > 40000 || lpWndClassEx->cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto lock = Lock();
    std::string key = Lower(lpWndClassEx->lpszClassName);
    // A second registration fails and leaves the first class as it was, even when the names differ
    // only in case.
    if (UserState().classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = lpWndClassEx->lpszClassName;
    cls->wc = *lpWndClassEx;
    cls->wc.cbSize = sizeof(WNDCLASSEX);
    // A menu given by resource number stays in wc as it is; only a real string is copied.
    if (lpWndClassEx->lpszMenuName && !IS_INTRESOURCE(lpWndClassEx->lpszMenuName)) {
        cls->menuName = lpWndClassEx->lpszMenuName;
        cls->wc.lpszMenuName = nullptr; // pointed into menuName by GetClassInfo
    }
    cls->atom = UserState().nextAtom++;
    // 0 is the failure result of registration, so a counter that wraps to 0 restarts at 0xC000.
    if (UserState().nextAtom == 0)
        UserState().nextAtom = 0xC000;
    UserState().classes.emplace(key, cls);
    return cls->atom;
}

ATOM RegisterClass(const WNDCLASS* lpWndClass)
{
    if (!lpWndClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Zero-initialised because WNDCLASS has no small icon: hIconSm stays null.
    WNDCLASSEX wcx {};
    wcx.cbSize = sizeof wcx;
    wcx.style = lpWndClass->style;
    wcx.lpfnWndProc = lpWndClass->lpfnWndProc;
    wcx.cbClsExtra = lpWndClass->cbClsExtra;
    wcx.cbWndExtra = lpWndClass->cbWndExtra;
    wcx.hInstance = lpWndClass->hInstance;
    wcx.hIcon = lpWndClass->hIcon;
    wcx.hCursor = lpWndClass->hCursor;
    wcx.hbrBackground = lpWndClass->hbrBackground;
    wcx.lpszMenuName = lpWndClass->lpszMenuName;
    wcx.lpszClassName = lpWndClass->lpszClassName;
    return RegisterClassEx(&wcx);
}

BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance)
{
    (void)hInstance;
    auto lock = Lock();
    auto cls = FindClassLocked(lpClassName);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // Windows reach their class through w->cls, so a class stays registered while its live count
    // is above zero.
    if (cls->liveWindows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // The key is rebuilt from the stored name because lpClassName may be an atom.
    UserState().classes.erase(Lower(cls->name));
    return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEX lpwcx)
{
    (void)hInstance;
    if (!lpwcx) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = Lock();
    auto cls = FindClassLocked(lpszClass);
    if (!cls) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *lpwcx = cls->wc;
    // The returned strings belong to the class record, not to the caller, and can be used only as
    // long as that record exists.
    lpwcx->lpszClassName = cls->name.c_str();
    if (!cls->menuName.empty())
        lpwcx->lpszMenuName = cls->menuName.c_str();
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASS lpWndClass)
{
    WNDCLASSEX wcx {};
    // GetClassInfoEx sets the error for an unknown class, so only a null lpWndClass needs one
    // here.
    if (!lpWndClass || !GetClassInfoEx(hInstance, lpClassName, &wcx)) {
        if (!lpWndClass)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpWndClass
        = WNDCLASS { wcx.style, wcx.lpfnWndProc, wcx.cbClsExtra, wcx.cbWndExtra, wcx.hInstance,
              wcx.hIcon, wcx.hCursor, wcx.hbrBackground, wcx.lpszMenuName, wcx.lpszClassName };
    return TRUE;
}

// A result of 0 can be a failure or simply a null handle or zero style in the class.
ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return 0;
    const WNDCLASSEX& wc = w->cls->wc;
    switch (nIndex) {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(wc.hbrBackground);
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(wc.hCursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(wc.hIcon);
    case GCLP_HICONSM:
        return reinterpret_cast<ULONG_PTR>(wc.hIconSm);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(wc.lpfnWndProc);
    case GCL_STYLE:
        return wc.style;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

// Writes to the class record, so the new value applies to every window sharing the class, not just
// hWnd. Returns the value it replaced.
ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return 0;
    WNDCLASSEX& wc = w->cls->wc;
    ULONG_PTR old = 0;
    switch (nIndex) {
    case GCLP_HBRBACKGROUND:
        old = reinterpret_cast<ULONG_PTR>(wc.hbrBackground);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(dwNewLong);
        break;
    case GCLP_HCURSOR:
        old = reinterpret_cast<ULONG_PTR>(wc.hCursor);
        wc.hCursor = reinterpret_cast<HCURSOR>(dwNewLong);
        break;
    case GCLP_HICON:
        old = reinterpret_cast<ULONG_PTR>(wc.hIcon);
        wc.hIcon = reinterpret_cast<HICON>(dwNewLong);
        break;
    case GCLP_HICONSM:
        old = reinterpret_cast<ULONG_PTR>(wc.hIconSm);
        wc.hIconSm = reinterpret_cast<HICON>(dwNewLong);
        break;
    case GCL_STYLE:
        old = wc.style;
        wc.style = static_cast<UINT>(dwNewLong);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return old;
}

// Looks among this process's windows first, then asks for the window of another process. The name
// is cut to fit and always terminated: "Button" with nMaxCount 4 gives "But" and returns 3.
int GetClassName(HWND hWnd, LPSTR lpClassName, int nMaxCount)
{
    if (!lpClassName || nMaxCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The name is copied out in an inner scope so that the lock is released before the remote
    // query.
    std::string name;
    {
        auto lock = Lock();
        if (auto w = FindLocked(hWnd))
            name = w->cls->name;
    }
    if (name.empty()) {
        RemoteWindow info;
        if (!QueryRemoteWindow(hWnd, &info)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        name = info.className;
    }
    size_t n = std::min(name.size(), static_cast<size_t>(nMaxCount - 1));
    name.copy(lpClassName, n);
    lpClassName[n] = '\0';
    return static_cast<int>(n);
}
