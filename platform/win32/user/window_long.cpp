// platform/win32/user/window_long.cpp
//
// A window's long values and subclassing: Get/SetWindowLong(Ptr) over the fixed fields and
// the class's extra bytes (a new GWLP_WNDPROC subclasses the window; CallWindowProc calls the
// procedure it replaced), style changes announced before and after, and window properties.
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <cstring>

using namespace glimmora::user;

// A subclass procedure hands on the messages it does not handle through this call, passing the
// value SetWindowLongPtr returned for GWLP_WNDPROC. The procedure runs directly on the calling
// thread, with no queue and no state lock involved. A null procedure yields 0.
LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (!lpPrevWndFunc)
        return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// Reads a fixed field for a negative index it knows, otherwise the class's extra bytes at that
// byte offset. 0 can be a stored value as well as a failure, and success does not clear the last
// error, so a caller that must tell them apart clears it first.
LONG_PTR GetWindowLongPtr(HWND hWnd, int nIndex)
{
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w) {
        // Released before the query about another process's window; nothing below this point in
        // the branch touches the local table.
        lock.unlock();
        RemoteWindow info;
        if (QueryRemoteWindow(hWnd, &info)) {
            switch (nIndex) {
            case GWL_STYLE:
                return static_cast<LONG_PTR>(info.style);
            case GWL_EXSTYLE:
                return static_cast<LONG_PTR>(info.exStyle);
            case GWLP_ID:
                return info.id;
            case GWLP_HWNDPARENT:
                return reinterpret_cast<LONG_PTR>(info.parent ? info.parent : info.owner);
            default:
                break;
            }
            // The window exists, but its procedure, instance, user data and extra bytes are not
            // given out across processes.
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (nIndex) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        // Goes through LONG so the value is sign-extended: where LONG_PTR has 64 bits, a style of
        // 0x80000000 comes back as 0xFFFFFFFF80000000, the same as widening what GetWindowLong
        // returns.
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    default:
        break;
    }
    // The sign is tested first, since a negative index cast to size_t would become huge and the
    // sum could wrap. With 12 extra bytes, an 8-byte LONG_PTR and a 4-byte LONG, index 4 reads a
    // full value (4 + 8 = 12), index 8 falls to the LONG read (8 + 4 = 12), and index 9 fails.
    if (nIndex < 0 || static_cast<size_t>(nIndex) + sizeof(LONG_PTR) > w->extra.size()) {
        // A LONG-sized slot at the end of the extra bytes is read as a LONG.
        if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG) <= w->extra.size()) {
            LONG v = 0;
            std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    LONG_PTR v = 0;
    // Copied bytewise because the index may be any offset, aligned or not.
    std::memcpy(&v, w->extra.data() + nIndex, sizeof v);
    return v;
}

// Fields other than the styles are swapped under one hold of the lock and return at once. A style
// change leaves the switch instead and goes on in three steps: WM_STYLECHANGING, the store,
// WM_STYLECHANGED. The lock is free while each message is sent, because the window procedure may
// call back into functions that take it.
LONG_PTR SetWindowLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    DWORD oldStyle = 0;
    DWORD newStyle = 0;
    LONG_PTR old = 0;
    {
        auto lock = Lock();
        auto w = FindLocked(hWnd);
        if (!w) {
            // A window of another process can be read in part by GetWindowLongPtr but not changed,
            // hence a different error from that of an unknown handle.
            SetLastError(IsRemoteHandle(hWnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        switch (nIndex) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(dwNewLong);
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(dwNewLong);
            return old;
        case GWLP_HWNDPARENT:
            old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
            // Only the owner of a window without a parent is replaced. A child's parent link stays
            // as it is, because moving a child also means updating the children lists, which
            // SetParent does.
            if (!w->parent)
                w->owner = reinterpret_cast<HWND>(dwNewLong);
            return old;
        case GWLP_ID:
            old = w->id;
            w->id = dwNewLong;
            return old;
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = dwNewLong;
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: {
            DWORD& field = nIndex == GWL_STYLE ? w->style : w->exStyle;
            oldStyle = field;
            newStyle = static_cast<DWORD>(dwNewLong);
            // The reference into the window ends with this scope; only the copied old and new
            // values go on to the messages.
            break;
        }
        default:
            if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG_PTR) <= w->extra.size()) {
                std::memcpy(&old, w->extra.data() + nIndex, sizeof old);
                std::memcpy(w->extra.data() + nIndex, &dwNewLong, sizeof dwNewLong);
                return old;
            }
            // The same fallback as in GetWindowLongPtr: a slot with room for just a LONG takes the
            // low part of the value and leaves the bytes beyond it alone.
            if (nIndex >= 0 && static_cast<size_t>(nIndex) + sizeof(LONG) <= w->extra.size()) {
                LONG o = 0;
                LONG n = static_cast<LONG>(dwNewLong);
                std::memcpy(&o, w->extra.data() + nIndex, sizeof o);
                std::memcpy(w->extra.data() + nIndex, &n, sizeof n);
                return o;
            }
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    // Style changes are announced before and after, as on the platform.
    struct STYLESTRUCT {
        DWORD styleOld;
        DWORD styleNew;
    } ss { oldStyle, newStyle };
    SendMessage(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    {
        auto lock = Lock();
        // Looked up afresh, since the WM_STYLECHANGING handler may have destroyed the window.
        auto w = FindLocked(hWnd);
        if (!w)
            return 0;
        DWORD& field = nIndex == GWL_STYLE ? w->style : w->exStyle;
        // Stored from the structure, not from newStyle: the handler got a pointer to it and may
        // have altered styleNew.
        field = ss.styleNew;
        // Only a flip of WS_VISIBLE asks for repainting here. If 0x10000000 is that bit, going
        // from 0x10000000 to 0x10800000 leaves it equal on both sides, and the XOR test is false.
        if (nIndex == GWL_STYLE && ((oldStyle ^ field) & WS_VISIBLE))
            InvalidateLocked(*w, nullptr, true);
    }
    SendMessage(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&ss));
    return static_cast<LONG_PTR>(static_cast<LONG>(oldStyle));
}

LONG GetWindowLong(HWND hWnd, int nIndex)
{
    // Narrowed to a LONG, which suits styles and ids; a pointer needs GetWindowLongPtr wherever
    // LONG_PTR is wider.
    return static_cast<LONG>(GetWindowLongPtr(hWnd, nIndex));
}

LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return static_cast<LONG>(SetWindowLongPtr(hWnd, nIndex, dwNewLong));
}

namespace {

// A property's key: its name, or "#" and the number of a MAKEINTATOM atom.
std::string PropKey(LPCSTR lpString)
{
    // Atom 123 becomes the key "#123", the same key as the string "#123". Callers turn null away
    // first, as it would otherwise count as the number 0. Names keep their case, so keys differing
    // in case are separate properties.
    return IS_INTRESOURCE(lpString) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(lpString))
                                    : std::string(lpString);
}

} // namespace

BOOL SetProp(HWND hWnd, LPCSTR lpString, HANDLE hData)
{
    if (!lpString)
        return FALSE;
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return FALSE;
    // Setting a name again replaces its handle. Only the handle is stored; what it refers to stays
    // the caller's to release.
    w->props[PropKey(lpString)] = hData;
    return TRUE;
}

HANDLE GetProp(HWND hWnd, LPCSTR lpString)
{
    if (!lpString)
        return nullptr;
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w)
        return nullptr;
    auto it = w->props.find(PropKey(lpString));
    // Null stands for a missing window, a missing property and a stored null handle alike, and no
    // last error is set.
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hWnd, LPCSTR lpString)
{
    if (!lpString)
        return nullptr;
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w)
        return nullptr;
    auto it = w->props.find(PropKey(lpString));
    if (it == w->props.end())
        return nullptr;
    // Taken out before the erase, which invalidates the iterator, and given back so that the
    // caller can release what it refers to.
    HANDLE h = it->second;
    w->props.erase(it);
    return h;
}
