// platform/win32/user/window_lookup.cpp
//
// Window lookup: the process's table of windows and its handles, the walks along parent,
// child and owner links, and the searches that also reach other processes' windows
// (FindWindow, EnumWindows, IsWindow, GetWindowThreadProcessId). Changing a parent is here
// too: it is a move within the same links.
#include "platform/win32/user/internal/foreign.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <strings.h>

namespace glimmora::user {

namespace {

bool SameText(const std::string& a, const char* b)
{
    return b && strcasecmp(a.c_str(), b) == 0;
}

} // namespace

// Built on the first call, which the language makes thread-safe for a local static, so it does not
// depend on the order in which other statics are initialised.
State& UserState()
{
    // Never destroyed: detached threads may still post while the process exits.
    static State* state = new State;
    return *state;
}

// Takes the one mutex over the window table and its links. It is not recursive: a thread that
// holds it must not call Lock again, nor any function here that locks for itself. Functions whose
// names end in Locked expect the caller to hold it. Returned as a unique_lock so that a caller can
// let go early, as GetParent does before a remote query.
std::unique_lock<std::mutex> Lock()
{
    return std::unique_lock<std::mutex>(UserState().mutex);
}

// Drops every occurrence and keeps the order of the rest, which GetWindow exposes as sibling
// order. A handle that is not in the list changes nothing.
void RemoveFrom(std::vector<HWND>& list, HWND h)
{
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// Finds windows of this process only. The shared pointer keeps the object alive even after it
// leaves the table, so code that released the lock in between has to look the handle up again to
// know whether the window still exists.
std::shared_ptr<Window> FindLocked(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto it = UserState().windows.find(HandleToDword(hwnd));
    return it == UserState().windows.end() ? nullptr : it->second;
}

std::shared_ptr<Window> FindOrFailLocked(HWND hwnd)
{
    auto w = FindLocked(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// A window counts as visible only if it and each ancestor up to the top carry WS_VISIBLE; a shown
// child of a hidden parent is not visible. Owners are not considered.
bool IsVisibleLocked(const Window& w)
{
    const Window* p = &w;
    while (p) {
        if (!(p->style & WS_VISIBLE))
            return false;
        if (!p->parent)
            return true;
        auto parent = FindLocked(p->parent);
        // The raw pointer outlives this iteration's shared pointer, but the table still holds the
        // window and cannot change while the lock is held.
        p = parent.get();
    }
    // Reached only when a parent link names a window that is no longer in the table.
    return false;
}

// Looks at the window's own bit; a disabled parent does not show here.
bool IsEnabledLocked(const Window& w)
{
    return !(w.style & WS_DISABLED);
}

// True for a descendant at any depth. A window is not its own child, and owner links are not
// followed.
bool IsChildLocked(HWND parent, HWND hwnd)
{
    auto w = FindLocked(hwnd);
    while (w && w->parent) {
        if (w->parent == parent)
            return true;
        w = FindLocked(w->parent);
    }
    return false;
}

// Climbs parent links but not owner links. If a link is broken, the last window found serves as
// the root.
std::shared_ptr<Window> RootLocked(const std::shared_ptr<Window>& w)
{
    std::shared_ptr<Window> p = w;
    while (p && p->parent) {
        auto parent = FindLocked(p->parent);
        if (!parent)
            break;
        p = parent;
    }
    return p;
}

// Gives the window's client origin measured from the root window's outer top left. A child's rect
// counts from its parent's client area, so each level adds the rect position and the parent's nc
// margins; the root's own screen position is left out. A child at (10, 20) with margins (1, 1) in
// a root with margins (4, 24) gives (1 + 10 + 4, 1 + 20 + 24) = (15, 45).
POINT OffsetInRootLocked(const Window& w)
{
    POINT offset { w.nc.left, w.nc.top };
    const Window* p = &w;
    while (p && p->parent) {
        offset.x += p->rect.left;
        offset.y += p->rect.top;
        auto parent = FindLocked(p->parent);
        p = parent.get();
        if (p) {
            offset.x += p->nc.left;
            offset.y += p->nc.top;
        }
    }
    return offset;
}

// Clamped at 0 because the margins may exceed the window: a width of 5 with 4 on each side would
// give -3.
SIZE ClientSizeLocked(const Window& w)
{
    return SIZE { std::max<LONG>(w.rect.right - w.rect.left - w.nc.left - w.nc.right, 0),
        std::max<LONG>(w.rect.bottom - w.rect.top - w.nc.top - w.nc.bottom, 0) };
}

// Puts the process's slot in the upper 16 bits and a running number in the lower: slot 3 and
// number 0x12 give 0x00030012. The number wraps from 0xFFFF to 1, skipping 0, and moves on after
// each try, so a freed value is not handed out again at once. Nothing is reserved here; the caller
// must add the window to the table under the same lock. Null means each number was taken.
HWND NewWindowHandleLocked()
{
    DWORD slot = ProcessSlot();
    for (int tries = 0; tries < 0x10000; ++tries) {
        DWORD local = UserState().nextLocal;
        UserState().nextLocal = UserState().nextLocal >= 0xFFFF ? 1 : UserState().nextLocal + 1;
        DWORD value = (slot << 16) | local;
        if (!UserState().windows.count(value))
            return DwordToHandle<HWND>(value);
    }
    return nullptr;
}

} // namespace glimmora::user

using namespace glimmora::user;

// Asks the cheapest source first: the own table, then either the display's foreign windows or the
// other processes. The lock covers only the table lookup. For a window of another thread or
// process the answer may be out of date as soon as it is returned.
BOOL IsWindow(HWND hWnd)
{
    if (!hWnd)
        return FALSE;
    if (hWnd == kDesktop)
        return TRUE;
    {
        auto lock = Lock();
        if (FindLocked(hWnd))
            return TRUE;
    }
    if (IsForeignHandle(hWnd)) {
        glimmora::display::ForeignWindow foreign;
        return QueryForeignWindow(hWnd, &foreign) ? TRUE : FALSE;
    }
    RemoteWindow info;
    return QueryRemoteWindow(hWnd, &info) ? TRUE : FALSE;
}

// For a window of this process the WS_CHILD style bit decides between parent and owner, not
// whether a parent link is set. Null without an error means a top-level window that has no owner.
HWND GetParent(HWND hWnd)
{
    auto lock = Lock();
    auto w = FindLocked(hWnd);
    if (!w) {
        lock.unlock();
        RemoteWindow info;
        if (QueryRemoteWindow(hWnd, &info))
            return info.parent ? info.parent : info.owner;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (w->style & WS_CHILD)
        return w->parent;
    return w->owner;
}

// Moves the window between sibling lists under a single hold of the lock, so no other thread sees
// it in two lists or in none. Its styles and rect are left as they are, and no message is sent.
// Everything is checked before the first change, so a refused call alters nothing.
HWND SetParent(HWND hWndChild, HWND hWndNewParent)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hWndChild);
    if (!w)
        return nullptr;
    std::shared_ptr<Window> parent;
    if (hWndNewParent && hWndNewParent != kDesktop) {
        parent = FindLocked(hWndNewParent);
        if (!parent || parent == w) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // No cycles: the new parent may not be a descendant of the window.
        for (auto p = parent; p; p = FindLocked(p->parent)) {
            // With A holding B and B holding C, moving A under C walks C, B, A and is refused
            // here. A cycle would keep the loops that climb parent links, such as RootLocked, from
            // ending.
            if (p == w) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
            if (!p->parent)
                break;
        }
    }
    // A top-level window reports the desktop as its old parent, which leaves null to mean failure.
    HWND old = w->parent ? w->parent : kDesktop;
    if (w->parent) {
        if (auto p = FindLocked(w->parent))
            RemoveFrom(p->children, w->hwnd);
    } else {
        RemoveFrom(UserState().topLevel, w->hwnd);
    }
    if (parent) {
        w->parent = parent->hwnd;
        // A moved window becomes the first child, whereas CreateWindowEx appends new ones at the
        // end.
        parent->children.insert(parent->children.begin(), w->hwnd);
        w->surface.reset();
    } else {
        w->parent = nullptr;
        // Message-only windows stay out of the top-level list, so enumeration and FindWindowEx do
        // not come across them.
        if (!w->messageOnly)
            UserState().topLevel.insert(UserState().topLevel.begin(), w->hwnd);
    }
    return old;
}

HWND GetAncestor(HWND hwnd, UINT gaFlags)
{
    auto lock = Lock();
    auto w = FindLocked(hwnd);
    if (!w)
        return nullptr;
    switch (gaFlags) {
    case GA_PARENT:
        return w->parent ? w->parent : kDesktop;
    case GA_ROOT:
        return RootLocked(w)->hwnd;
    case GA_ROOTOWNER: {
        auto root = RootLocked(w);
        // Alternates between owner and root: an owner set through SetWindowLongPtr may itself be a
        // child, so its root has to be found before the next owner link is read. An owner that no
        // longer exists ends the climb.
        while (root->owner) {
            auto owner = FindLocked(root->owner);
            if (!owner)
                break;
            root = RootLocked(owner);
        }
        return root->hwnd;
    }
    default:
        return nullptr;
    }
}

HWND GetWindow(HWND hWnd, UINT uCmd)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return nullptr;
    if (uCmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    // A window with a parent reports no owner.
    if (uCmd == GW_OWNER)
        return w->parent ? nullptr : w->owner;
    if (uCmd == GW_ENABLEDPOPUP)
        return nullptr;
    const std::vector<HWND>* siblings = &UserState().topLevel;
    // Declared outside the branch so that the parent is held for as long as siblings points into
    // its children.
    std::shared_ptr<Window> parent;
    if (w->parent) {
        parent = FindLocked(w->parent);
        if (!parent)
            return nullptr;
        siblings = &parent->children;
    }
    if (siblings->empty())
        return nullptr;
    // A message-only window without a parent is in no list, so the search may come back with end.
    // Next and previous test for that before stepping, while first and last do not use the
    // position.
    auto it = std::find(siblings->begin(), siblings->end(), hWnd);
    switch (uCmd) {
    case GW_HWNDFIRST:
        return siblings->front();
    case GW_HWNDLAST:
        return siblings->back();
    case GW_HWNDNEXT:
        return it == siblings->end() || it + 1 == siblings->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings->end() || it == siblings->begin() ? nullptr : *(it - 1);
    default:
        return nullptr;
    }
}

// For the desktop the front of the top-level list is the topmost window. The lock is confined to
// that branch because GetWindow takes it for itself.
HWND GetTopWindow(HWND hWnd)
{
    if (!hWnd || hWnd == kDesktop) {
        auto lock = Lock();
        return UserState().topLevel.empty() ? nullptr : UserState().topLevel.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

BOOL IsChild(HWND hWndParent, HWND hWnd)
{
    auto lock = Lock();
    return IsChildLocked(hWndParent, hWnd) ? TRUE : FALSE;
}

HWND GetDesktopWindow()
{
    return kDesktop;
}

// Returns the thread id and fills in the process id only if asked to. When the window is unknown
// the result is 0 and the caller's variable is left untouched.
DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    {
        auto lock = Lock();
        if (auto w = FindLocked(hWnd)) {
            if (lpdwProcessId)
                *lpdwProcessId = GetCurrentProcessId();
            return w->threadId;
        }
    }
    RemoteWindow info;
    if (QueryRemoteWindow(hWnd, &info)) {
        if (lpdwProcessId)
            *lpdwProcessId = info.processId;
        return info.threadId;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hDlg);
    if (!w)
        return nullptr;
    // Direct children only, in list order, so the first one wins when ids repeat. The id is stored
    // pointer-wide but compared as an int.
    for (HWND c : w->children) {
        auto child = FindLocked(c);
        if (child && static_cast<int>(child->id) == nIDDlgItem)
            return c;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd)
{
    auto lock = Lock();
    auto w = FindOrFailLocked(hWnd);
    if (!w)
        return 0;
    // Ids belong to children; for a window without a parent the result is 0 with no error set.
    return w->parent ? static_cast<int>(w->id) : 0;
}

namespace {

// A null class or title matches anything. The class is compared by atom or by name without regard
// to case, the title exactly, case included.
bool MatchesNames(const std::string& cls, const std::string& title, LPCSTR lpClassName,
    LPCSTR lpWindowName, ATOM atom)
{
    if (lpClassName) {
        if (IS_INTRESOURCE(lpClassName)) {
            if (static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(lpClassName)) != atom)
                return false;
        } else if (!SameText(cls, lpClassName)) {
            return false;
        }
    }
    return !lpWindowName || title == lpWindowName;
}

} // namespace

// Searches the direct children of a given parent, or else the top-level windows of this process
// followed by those of other processes. The search starts behind hWndChildAfter: with children A,
// B, C and B given, A and B are skipped and C is the first one tested. A handle that is not in the
// list leaves nothing to match.
HWND FindWindowEx(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow)
{
    if (hWndParent && hWndParent != kDesktop) {
        auto lock = Lock();
        auto parent = FindOrFailLocked(hWndParent);
        if (!parent)
            return nullptr;
        bool after = hWndChildAfter == nullptr;
        for (HWND c : parent->children) {
            if (!after) {
                after = c == hWndChildAfter;
                continue;
            }
            auto child = FindLocked(c);
            if (child
                && MatchesNames(
                    child->cls->name, child->text, lpszClass, lpszWindow, child->cls->atom))
                return c;
        }
        return nullptr;
    }
    // Carried over from the local loop to the remote one, so a search can resume after a window of
    // either kind. A remote handle skips all the local windows first.
    bool after = hWndChildAfter == nullptr;
    {
        auto lock = Lock();
        for (HWND h : UserState().topLevel) {
            if (!after) {
                after = h == hWndChildAfter;
                continue;
            }
            auto w = FindLocked(h);
            if (w && MatchesNames(w->cls->name, w->text, lpszClass, lpszWindow, w->cls->atom))
                return h;
        }
    }
    // Atoms are per process: another process's windows are found by class name only.
    if (lpszClass && IS_INTRESOURCE(lpszClass))
        return nullptr;
    // The local lock has been released by now. The atom passed below is 0, as only names are
    // compared here.
    for (const RemoteWindow& r : ListRemoteWindows()) {
        if (r.parent)
            continue;
        if (!after) {
            after = r.hwnd == hWndChildAfter;
            continue;
        }
        if (MatchesNames(r.className, r.title, lpszClass, lpszWindow, 0))
            return r.hwnd;
    }
    return nullptr;
}

HWND FindWindow(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    return FindWindowEx(nullptr, nullptr, lpClassName, lpWindowName);
}

BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    if (!lpEnumFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The handles are copied first so that the callback runs without the lock and may itself
    // create, destroy or look up windows.
    std::vector<HWND> all;
    {
        auto lock = Lock();
        all = UserState().topLevel;
    }
    for (const RemoteWindow& r : ListRemoteWindows()) {
        if (!r.parent)
            all.push_back(r.hwnd);
    }
    // Then the other programs on the display, as a desktop lists every program's windows.
    for (HWND h : ListForeignWindows())
        all.push_back(h);
    for (HWND h : all) {
        if (!lpEnumFunc(h, lParam))
            return TRUE;
    }
    return TRUE;
}

namespace {

// Lists each child directly before its own descendants: if B holds D and C follows B, the result
// is B, D, C.
void CollectDescendants(const std::shared_ptr<Window>& w, std::vector<HWND>& out)
{
    for (HWND c : w->children) {
        out.push_back(c);
        if (auto child = FindLocked(c))
            CollectDescendants(child, out);
    }
}

} // namespace

BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    if (!lpEnumFunc)
        return FALSE;
    if (!hWndParent || hWndParent == kDesktop)
        return EnumWindows(lpEnumFunc, lParam);
    std::vector<HWND> all;
    {
        auto lock = Lock();
        auto w = FindOrFailLocked(hWndParent);
        if (!w)
            return FALSE;
        CollectDescendants(w, all);
    }
    for (HWND h : all) {
        // An earlier callback may have destroyed a window collected before, so each handle is
        // checked again just before its turn.
        if (IsWindow(h) && !lpEnumFunc(h, lParam))
            break;
    }
    return TRUE;
}

// Covers top-level windows of this process only; a thread id of another process finds none. FALSE
// means either that the callback stopped the walk or that the thread has no such window.
BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam)
{
    if (!lpfn)
        return FALSE;
    std::vector<HWND> all;
    {
        auto lock = Lock();
        for (HWND h : UserState().topLevel) {
            auto w = FindLocked(h);
            if (w && w->threadId == dwThreadId)
                all.push_back(h);
        }
    }
    for (HWND h : all) {
        if (!lpfn(h, lParam))
            return FALSE;
    }
    return all.empty() ? FALSE : TRUE;
}
