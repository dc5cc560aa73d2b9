// core/dialogs/spin_control.cpp
//
// The spin control. It lives as a CWnd subclass of its own window and subclasses its edit
// with SpinBuddyProc; one process-wide list (under its critical section) maps an edit to its
// control, since edits of every user-interface thread can carry one.
//
// Lifetime: the control object outlives whichever of its two windows goes first. When its
// own window goes while the edit is still subclassed, it waits for the edit's destruction
// (the edit's messages still need the saved procedure); when the edit goes first, the
// control forgets it and is deleted with its own window.
#include "core/dialogs/spin_control.h"

#include "core/string_resources.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace {

// Width in pixels that Attach takes from the right end of the edit to make room for the control.
constexpr int kSpinWidth = 13;
constexpr UINT_PTR kFirstRepeatTimer = 1;
constexpr UINT_PTR kRepeatTimer = 2;
constexpr int kTextMax = 256;

// The controls attached to edits, guarded by its own lock.
struct SpinList {
    CRITICAL_SECTION lock;
    std::vector<CUpDownCtrl*> controls;
    SpinList() { InitializeCriticalSection(&lock); }
    ~SpinList() { DeleteCriticalSection(&lock); }
};

SpinList& Spins()
{
    // Built on first use, so the lock is initialized before anyone can enter it, and C++ makes
    // that first use happen once even with several threads.
    static SpinList list;
    return list;
}

bool IsEditWindow(HWND hwnd)
{
    char name[32] = {};
    // The class name has to be exactly "Edit" apart from case, so a rich edit or a combo box is
    // refused, and so is a null handle.
    return hwnd && GetClassName(hwnd, name, sizeof(name)) > 0 && strcasecmp(name, "Edit") == 0;
}

double Saturate(DWORD kind, double v)
{
    if (kind == SPIN_REAL)
        return v;
    // The integer kinds are held in a double, which represents every 32-bit integer exactly.
    // Limiting to that range here keeps the later casts to int32_t defined: 3000000000 becomes
    // 2147483647.
    return std::clamp(v, -2147483648.0, 2147483647.0);
}

LRESULT CALLBACK SpinClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace

// ---- SpinNumber -------------------------------------------------------------------------------

SpinNumber::SpinNumber(DWORD k, double v, DWORD d)
    : kind(k)
    , decimals(d)
    , value(Saturate(k, v))
{
}

bool SpinNumber::operator==(const SpinNumber& o) const
{
    // Numbers of different kinds are unequal even with the same value. The small margin absorbs
    // rounding in real arithmetic, which Step relies on when it asks whether clamping changed
    // anything.
    return kind == o.kind && std::fabs(value - o.value) < 1e-12;
}

// Reals are rounded to the set decimals, while integer kinds drop their fraction toward zero, so
// 2.7 gives "2". The unit is not added here but in Show.
CString SpinNumber::ToText() const
{
    char text[64];
    if (kind == SPIN_REAL)
        std::snprintf(text, sizeof(text), "%.*f", static_cast<int>(decimals), value);
    else
        std::snprintf(text, sizeof(text), "%ld", static_cast<long>(std::trunc(value)));
    return text;
}

// The C conversions stop at the first character that cannot belong to a number. That is how a unit
// is ignored: "12 cm" gives 12, and empty text gives 0.
void SpinNumber::Parse(const char* text)
{
    if (kind == SPIN_REAL)
        value = std::atof(text);
    else if (kind == SPIN_LONG)
        value = Saturate(kind, static_cast<double>(std::atol(text)));
    else
        value = Saturate(kind, static_cast<double>(std::strtol(text, nullptr, 10)));
}

void SpinNumber::Store(void* out) const
{
    // Eight bytes are written for every kind, with the upper four zero for an integer, so the
    // receiver's buffer must have room for 8 bytes even when it holds an int.
    BYTE bytes[8] = {};
    if (kind == SPIN_REAL) {
        std::memcpy(bytes, &value, 8);
    } else {
        const int32_t v = static_cast<int32_t>(std::trunc(Saturate(kind, value)));
        std::memcpy(bytes, &v, 4);
    }
    std::memcpy(out, bytes, 8);
}

void SpinNumber::Load(const void* in)
{
    if (kind == SPIN_REAL) {
        std::memcpy(&value, in, 8);
    } else {
        // An integer kind reads the first four bytes and ignores the rest, matching what Store
        // writes. memcpy is used because the buffer need not be aligned.
        int32_t v = 0;
        std::memcpy(&v, in, 4);
        value = v;
    }
}

// ---- CNotifyWnd -------------------------------------------------------------------------------

void CNotifyWnd::Notify(UINT code)
{
    HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    // The header can live on the stack because SendMessage returns after the parent has handled
    // it. The parent's answer is dropped.
    NMHDR hdr { m_hWnd, static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd)), code };
    ::SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

LRESULT CNotifyWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_RETURN)
            Notify(NM_RETURN);
        break;
    case WM_LBUTTONDBLCLK:
        Notify(NM_DBLCLK);
        break;
    case WM_RBUTTONDBLCLK:
        Notify(NM_RDBLCLK);
        break;
    case WM_RBUTTONUP:
        Notify(NM_RCLICK);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // Focus changes go to the base first, so the parent hears of them when the window has
        // already dealt with them. The other notifications are sent before the base sees the
        // message.
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        Notify(message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return result;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CUpDownCtrl ------------------------------------------------------------------------------

CUpDownCtrl::CUpDownCtrl(DWORD kind)
    : m_value(kind, 0)
    , m_step(kind, 0)
    , m_min(kind, 0)
    , m_max(kind, 0)
{
}

CUpDownCtrl::~CUpDownCtrl()
{
    SpinList& list = Spins();
    EnterCriticalSection(&list.lock);
    // Leaves the list before the edit gets its procedure back, so no lookup can find an object
    // that is being destroyed. Erasing is harmless for a control that was never attached.
    std::erase(list.controls, this);
    LeaveCriticalSection(&list.lock);
    if (m_edit && ::IsWindow(m_edit) && m_editProc)
        ::SetWindowLongPtr(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_editProc));
}

// The lock covers the search alone and is released before the caller uses the result. Null means
// that the edit carries no spin control.
CUpDownCtrl* CUpDownCtrl::FromEdit(HWND edit)
{
    SpinList& list = Spins();
    EnterCriticalSection(&list.lock);
    CUpDownCtrl* found = nullptr;
    for (CUpDownCtrl* c : list.controls) {
        if (c->m_edit == edit) {
            found = c;
            break;
        }
    }
    LeaveCriticalSection(&list.lock);
    return found;
}

void CUpDownCtrl::PostNcDestroy()
{
    // With an edit still attached the object must live on, since the edit's window procedure still
    // leads here. The WM_NCDESTROY case of BuddyMessage sees this flag and does the delete
    // instead.
    m_windowGone = true;
    if (!m_edit)
        delete this;
}

LRESULT CALLBACK SpinBuddyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The edit's messages arrive here by window handle, so the control is looked up for each of
    // them.
    if (CUpDownCtrl* spin = CUpDownCtrl::FromEdit(hwnd))
        return spin->BuddyMessage(message, wParam, lParam);
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT CUpDownCtrl::BuddyMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Copied to locals because the members are cleared, and the object perhaps deleted, before the
    // last use of these values in the WM_NCDESTROY case.
    const HWND edit = m_edit;
    const WNDPROC old = m_editProc;
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            const bool up = wParam == VK_UP;
            // The parent is asked first and a nonzero answer forbids the step. Returning 0 without
            // calling the old procedure keeps the arrow key from also moving the caret.
            if (NotifyStep(SPN_BEFORESTEP, up ? 1 : 2) == 0)
                Step(up);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            NotifyStep(SPN_RELEASED, wParam == VK_UP ? 1 : 2);
            return 0;
        }
        break;
    // The edit finishes losing the focus first; then its text is read, limited and written back.
    // With a maximum of 100 and the unit " cm", a typed "150" becomes "100 cm".
    case WM_KILLFOCUS: {
        const LRESULT result = ::CallWindowProc(old, edit, message, wParam, lParam);
        Validate();
        return result;
    }
    // The control follows its edit when that is greyed or enabled, so callers need to handle the
    // edit alone. Once its own window is gone there is nothing left to change.
    case WM_ENABLE: {
        const LRESULT result = ::CallWindowProc(old, edit, message, wParam, lParam);
        if (!m_windowGone)
            ::EnableWindow(m_hWnd, static_cast<BOOL>(wParam));
        return result;
    }
    // Shown without activation, so that revealing the edit does not move the focus.
    case WM_SHOWWINDOW: {
        const LRESULT result = ::CallWindowProc(old, edit, message, wParam, lParam);
        if (!m_windowGone)
            ::ShowWindow(m_hWnd, wParam ? SW_SHOWNA : SW_HIDE);
        return result;
    }
    case WM_NCDESTROY: {
        ::SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        // The edit's own procedure has to run its final cleanup while the saved pointer is still
        // at hand. Only then is the edit forgotten. If the control's window went earlier, nobody
        // else will free the object, so it goes here, and no member may be touched after that.
        const LRESULT result = ::CallWindowProc(old, edit, message, wParam, lParam);
        SpinList& list = Spins();
        EnterCriticalSection(&list.lock);
        m_edit = nullptr;
        std::erase(list.controls, this);
        LeaveCriticalSection(&list.lock);
        m_editProc = nullptr;
        if (m_windowGone)
            delete this;
        return result;
    }
    default:
        break;
    }
    return ::CallWindowProc(old, edit, message, wParam, lParam);
}

BOOL CUpDownCtrl::Attach(HWND edit)
{
    // One control serves one edit and the other way round; a second attach on either side is
    // refused with FALSE.
    if (m_edit || !IsEditWindow(edit) || FromEdit(edit))
        return FALSE;
    SpinList& list = Spins();
    EnterCriticalSection(&list.lock);
    m_edit = edit;
    // Listed before the procedure is replaced, because SpinBuddyProc finds its control through
    // this list from the first message on.
    list.controls.push_back(this);
    LeaveCriticalSection(&list.lock);
    m_editProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpinBuddyProc)));

    // The edit gives up its right end and the control goes there. An edit from x 10 to 110 shrinks
    // to end at 97, and the control starts at 96 in a DS_3DLOOK parent or at 98 elsewhere, where
    // it is also one pixel taller at top and bottom.
    HWND parent = ::GetParent(edit);
    RECT rc {};
    ::GetWindowRect(edit, &rc);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rc), 2);
    ::SetWindowPos(edit, nullptr, 0, 0, rc.right - rc.left - kSpinWidth, rc.bottom - rc.top,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    int x = rc.right - kSpinWidth, y = rc.top, h = rc.bottom - rc.top;
    if (parent && (::GetWindowLong(parent, GWL_STYLE) & DS_3DLOOK)) {
        x -= 1;
    } else {
        x += 1;
        y -= 1;
        h += 2;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, kSpinWidth, h, SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(edit, nullptr, TRUE);
    ::EnableWindow(m_hWnd, ::IsWindowEnabled(edit));
    // Replaces whatever text the edit had with the control's own value. Callers that want another
    // number shown must set it after attaching.
    Show(m_value);
    return TRUE;
}

// While an edit is attached its text is the truth and m_value merely the last number set; without
// one, m_value is the number. Code that needs what the user sees has to come through here.
SpinNumber CUpDownCtrl::Current() const
{
    if (!m_edit)
        return m_value;
    char text[kTextMax] = {};
    ::GetWindowText(m_edit, text, kTextMax);
    SpinNumber number(m_value.kind, 0, m_value.decimals);
    if (m_callback) {
        // Mode 1 asks the callback to turn text into a number in the 8-byte form of Store. A zero
        // answer means it did not, and the plain parse is used.
        BYTE value[8] = {};
        if (m_callback(m_edit, 1, value, text)) {
            number.Load(value);
            return number;
        }
    }
    number.Parse(text);
    return number;
}

BOOL CUpDownCtrl::Show(const SpinNumber& number)
{
    if (!m_edit)
        return FALSE;
    char text[kTextMax] = {};
    bool fromCallback = false;
    if (m_callback) {
        // Mode 0 asks the callback for the text of a number. Zero falls back to ToText; the
        // terminator is forced in case the callback filled the whole buffer.
        BYTE value[8];
        number.Store(value);
        fromCallback = m_callback(m_edit, 0, value, text) != 0;
        text[kTextMax - 1] = '\0';
    }
    CString shown = fromCallback ? CString(text) : number.ToText();
    // The unit is added to plain text unless it already ends with it. Text from the callback is
    // taken as complete, so 12 with the unit " cm" shows as "12 cm" but a callback's text stays
    // untouched.
    if (!fromCallback && !m_unit.IsEmpty()) {
        const int n = m_unit.GetLength();
        if (shown.GetLength() < n || shown.Right(n) != m_unit)
            shown += m_unit;
    }
    char current[kTextMax] = {};
    ::GetWindowText(m_edit, current, kTextMax);
    // Equal text is not written again, which spares the parent a needless EN_CHANGE and leaves the
    // modified flag alone. Step also uses this result to decide whether anything changed for the
    // user.
    if (shown == current)
        return FALSE;
    // Setting the text resets both the selection and the modified flag, so the selection is read
    // before and put back after, and the flag is set again.
    DWORD start = 0, end = 0;
    ::SendMessage(
        m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    ::SetWindowText(m_edit, shown);
    ::SendMessage(m_edit, EM_SETMODIFY, TRUE, 0);
    ::SendMessage(m_edit, EM_SETSEL, start, end);
    return TRUE;
}

void CUpDownCtrl::SetCurrent(const SpinNumber& number)
{
    // Rebuilt with the control's own kind and decimals, so a number of another kind is limited to
    // what this control can hold.
    m_value = SpinNumber(m_value.kind, number.value, m_value.decimals);
    Show(m_value);
}

// Applies both ends of the range, the maximum last; if the minimum lies above it, the result is
// the maximum.
SpinNumber CUpDownCtrl::Clamped(SpinNumber number) const
{
    if (number < m_min)
        number.value = m_min.value;
    if (number > m_max)
        number.value = m_max.value;
    return number;
}

void CUpDownCtrl::Validate()
{
    // Reads the text, limits it and writes it back in standard form, so stray characters after the
    // number disappear as well.
    SetCurrent(Clamped(Current()));
}

LRESULT CUpDownCtrl::NotifyStep(UINT code, DWORD direction)
{
    // With an edit attached the notification carries the edit's handle and id, so the parent deals
    // with the edit it knows. Without a parent the answer is 0, which lets a step go ahead.
    HWND source = m_edit ? m_edit : m_hWnd;
    HWND parent = ::GetParent(source);
    if (!parent)
        return 0;
    NMSPIN nm {};
    nm.hdr = { source, static_cast<UINT_PTR>(::GetDlgCtrlID(source)), code };
    nm.direction = direction;
    return ::SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void CUpDownCtrl::Step(bool up)
{
    // The step is signed here, negative for down, and the arithmetic below depends on that sign.
    const double d = up ? m_step.value : -m_step.value;
    const SpinNumber before = Current();
    double v = before.value;
    // Snap to the grid minimum + k * step first; only a number already on it moves a step.
    double r = d != 0 ? std::fmod(v - m_min.value, d) : 0;
    // A real step such as 0.1 has no exact binary form: a number on the grid leaves a
    // remainder of almost 0 or almost the step, which is no remainder at all.
    const double tolerance = std::fabs(d) * 1e-9;
    // For example, 0.3 on a grid of 0.1 from 0 leaves a remainder of about 0.09999999999999998;
    // treated as a real remainder, it would make the step land on 0.3 again.
    if (std::fabs(r) < tolerance || std::fabs(std::fabs(r) - std::fabs(d)) < tolerance)
        r = 0;
    // Off the grid, the number goes to the neighbouring grid point in the step's direction. With
    // minimum 0 and step 5, 7 leaves 2: up gives 7 + 5 - 2 = 10, down gives 7 - 2 = 5. On the
    // grid, Shift makes the step ten times as large.
    if (r != 0)
        v = d <= 0 ? v - r : v + d - r;
    else
        v += (::GetKeyState(VK_SHIFT) < 0) ? 10 * d : d;
    SpinNumber next(m_value.kind, v, m_value.decimals);
    const SpinNumber limited = Clamped(next);
    // Comparing before and after clamping tells whether the step hit an end. From 95 with a
    // maximum of 100, a Shift step of 1 aims at 105, stops at 100 and beeps.
    const bool wasLimited = !(limited == next);
    m_value = limited;
    // With an edit, a change means that the visible text differs, so a step too small for the
    // decimals shown sends no SPN_DELTAPOS.
    const BOOL changed = m_edit ? Show(limited) : !(limited == before);
    if (wasLimited)
        ::MessageBeep(MB_ICONEXCLAMATION);
    if (changed)
        NotifyStep(SPN_DELTAPOS, limited > before ? 2 : 1);
}

int CUpDownCtrl::HalfAt(int y) const
{
    RECT rc {};
    ::GetClientRect(m_hWnd, &rc);
    // The result, 1 for the upper half and 2 for the lower, doubles as the direction sent to the
    // parent. Paint divides the height the same way, so with an odd height the middle row belongs
    // to the lower half.
    return y < (rc.bottom - rc.top) / 2 ? 1 : 2;
}

void CUpDownCtrl::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT rc {};
    ::GetClientRect(m_hWnd, &rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
    const bool enabled = ::IsWindowEnabled(m_hWnd);
    HPEN light = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN shadow = ::CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HPEN dark = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = ::SelectObject(dc, shadow);
    const int mid = (rc.bottom - rc.top) / 2;
    for (int half = 1; half <= 2; ++half) {
        RECT r = rc;
        if (half == 1)
            r.bottom = mid;
        else
            r.top = mid;
        const bool pressed
            = m_pressedLook && ((half == 1 && m_upperPressed) || (half == 2 && m_lowerPressed));
        // Raised: light top-left, dark bottom-right; pressed: a shadow along top and left.
        ::SelectObject(dc, pressed ? shadow : light);
        ::MoveToEx(dc, r.left, r.bottom - 1, nullptr);
        ::LineTo(dc, r.left, r.top);
        ::LineTo(dc, r.right - 1, r.top);
        // The pen position carries on from the top edge. LineTo leaves out its end point, hence
        // the targets one pixel past the corner.
        if (!pressed) {
            ::SelectObject(dc, dark);
            ::LineTo(dc, r.right - 1, r.bottom - 1);
            ::LineTo(dc, r.left - 1, r.bottom - 1);
        }
        // A pressed half moves its arrow one pixel right and down, which makes it look pushed in.
        const int shift = pressed ? 1 : 0;
        const int cx = (r.left + r.right) / 2 + shift, cy = (r.top + r.bottom) / 2 + shift;
        POINT tri[3];
        if (half == 1) {
            tri[0] = { cx - 2, cy + 1 };
            tri[1] = { cx + 2, cy + 1 };
            tri[2] = { cx, cy - 1 };
        } else {
            tri[0] = { cx - 2, cy - 1 };
            tri[1] = { cx + 2, cy - 1 };
            tri[2] = { cx, cy + 1 };
        }
        const COLORREF arrow = ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
        HBRUSH brush = ::CreateSolidBrush(arrow);
        HPEN pen = ::CreatePen(PS_SOLID, 1, arrow);
        // The previous brush and pen are put back before these are deleted, as a GDI object must
        // not be deleted while selected.
        HGDIOBJ ob = ::SelectObject(dc, brush);
        HGDIOBJ op = ::SelectObject(dc, pen);
        ::Polygon(dc, tri, 3);
        ::SelectObject(dc, ob);
        ::SelectObject(dc, op);
        ::DeleteObject(brush);
        ::DeleteObject(pen);
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(light);
    ::DeleteObject(shadow);
    ::DeleteObject(dark);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CUpDownCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD kind = m_value.kind;
    // Reads the number at the given index from a packed array of 8-byte slots, whatever the kind;
    // a range is the minimum in slot 0 and the maximum in slot 1.
    auto load = [kind](LPARAM p, int index) {
        SpinNumber n(kind, 0);
        n.Load(reinterpret_cast<const BYTE*>(p) + 8 * index);
        return n;
    };
    switch (message) {
    case SPM_GETVALUE:
        if (!lParam)
            return 0;
        Current().Store(reinterpret_cast<void*>(lParam));
        return 1;
    case SPM_CLAMPVALUE:
        // With an edit attached nothing is limited here, so half-typed text is not disturbed;
        // SPM_VALIDATE is the message that limits the text.
        if (!m_edit)
            m_value = Clamped(m_value);
        return 1;
    case SPM_GETRANGE:
        if (!lParam)
            return 0;
        m_min.Store(reinterpret_cast<BYTE*>(lParam));
        m_max.Store(reinterpret_cast<BYTE*>(lParam) + 8);
        return 1;
    case SPM_SETRANGE:
        if (!lParam)
            return 0;
        m_min = load(lParam, 0);
        m_max = load(lParam, 1);
        // The new range does not touch an attached edit's text. That is limited at the next step,
        // validation or loss of focus.
        if (!m_edit)
            m_value = Clamped(m_value);
        return 1;
    case SPM_GETSTEP:
        if (!lParam)
            return 0;
        m_step.Store(reinterpret_cast<void*>(lParam));
        return 1;
    case SPM_SETSTEP:
        if (!lParam)
            return 0;
        m_step = load(lParam, 0);
        return 1;
    case SPM_GETBUDDY:
        return reinterpret_cast<LRESULT>(m_edit);
    case SPM_ATTACH:
        return Attach(reinterpret_cast<HWND>(wParam));
    case SPM_GETUNIT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || static_cast<int>(wParam) < 1)
            return 0;
        if (!m_unit.IsEmpty()) {
            // wParam is the buffer size including the terminator. A size of 4 receives "inc" from
            // the unit "inch", and the zero goes at index 3.
            std::strncpy(buffer, m_unit, wParam - 1);
            buffer[std::min<size_t>(wParam - 1, m_unit.GetLength())] = '\0';
        }
        return 1;
    }
    case SPM_SETUNIT:
        // A null pointer clears the unit. The number is read and shown again at once so that the
        // new unit appears.
        m_unit = lParam ? reinterpret_cast<const char*>(lParam) : "";
        Show(Current());
        return 1;
    case SPM_GETDECIMALS:
        return m_value.decimals;
    case SPM_SETDECIMALS: {
        if (wParam > 9)
            return 0;
        // Read before the decimals change, then shown with the new count: 1.5 becomes "1.50" when
        // two decimals are set. All four numbers share one count.
        const SpinNumber current = Current();
        m_value.decimals = m_step.decimals = m_min.decimals = m_max.decimals
            = static_cast<DWORD>(wParam);
        SetCurrent(current);
        return 1;
    }
    case SPM_VALIDATE:
        if (!m_edit)
            return 0;
        Validate();
        return 1;
    case SPM_SETCALLBACK:
        m_callback = reinterpret_cast<SpinCallback>(lParam);
        return 1;
    // Both messages exchange a double whatever the kind of the control, and both need an attached
    // edit. The answer is 0 when the maximum cut the number, though the cut number is still set or
    // returned.
    case SPM_SETDOUBLE:
    case SPM_GETDOUBLE: {
        if (!m_edit || !lParam)
            return 0;
        double* p = reinterpret_cast<double*>(lParam);
        SpinNumber n
            = message == SPM_SETDOUBLE ? SpinNumber(kind, *p, m_value.decimals) : Current();
        // Only the maximum is applied here: a value below the minimum stays as the user sees it.
        const bool capped = n > m_max;
        if (capped)
            n.value = m_max.value;
        if (message == SPM_SETDOUBLE)
            SetCurrent(n);
        else
            *p = n.value;
        return capped ? 0 : 1;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area, so erasing first would just add flicker.
        return 1;
    case WM_LBUTTONDOWN: {
        const int half = HalfAt(GET_Y_LPARAM(lParam));
        m_upperPressed = half == 1;
        m_lowerPressed = half == 2;
        // Pressing does not step yet. A short click steps on release, while holding steps from the
        // timer: after about 300 ms and then every 100 ms. The edit takes the focus so that the
        // arrow keys work next.
        m_pressedLook = TRUE;
        ::SetCapture(m_hWnd);
        if (m_edit)
            ::SetFocus(m_edit);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        ::SetTimer(m_hWnd, kFirstRepeatTimer, 300, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (::GetCapture() == m_hWnd && (m_upperPressed || m_lowerPressed)) {
            RECT rc {};
            ::GetClientRect(m_hWnd, &rc);
            const POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
            // The button looks pressed while the pointer is over the half where the press began.
            // Elsewhere the timer keeps running but does not step.
            const BOOL over = ::PtInRect(&rc, pt) && HalfAt(pt.y) == (m_upperPressed ? 1 : 2);
            if (over != m_pressedLook) {
                m_pressedLook = over;
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
            }
        }
        return 0;
    case WM_TIMER:
        // The first tick replaces the long delay with the short repeat and then goes on to step
        // itself.
        if (wParam == kFirstRepeatTimer) {
            ::KillTimer(m_hWnd, kFirstRepeatTimer);
            ::SetTimer(m_hWnd, kRepeatTimer, 100, nullptr);
        }
        if ((wParam == kFirstRepeatTimer || wParam == kRepeatTimer) && m_pressedLook) {
            if (NotifyStep(SPN_BEFORESTEP, m_upperPressed ? 1 : 2) == 0)
                Step(m_upperPressed);
        }
        return 0;
    case WM_LBUTTONUP:
        if (m_upperPressed || m_lowerPressed) {
            const DWORD direction = m_upperPressed ? 1 : 2;
            // Released away from the pressed half, the click makes no step, but SPN_RELEASED is
            // sent all the same, so the parent can pair it with the press.
            if (m_pressedLook && NotifyStep(SPN_BEFORESTEP, direction) == 0)
                Step(m_upperPressed);
            NotifyStep(SPN_RELEASED, direction);
            ::KillTimer(m_hWnd, kFirstRepeatTimer);
            ::KillTimer(m_hWnd, kRepeatTimer);
            m_upperPressed = m_lowerPressed = m_pressedLook = FALSE;
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
    // The press is dropped without a step or SPN_RELEASED. The break lets the default handling
    // release the mouse capture.
    case WM_CANCELMODE:
        ::KillTimer(m_hWnd, kFirstRepeatTimer);
        ::KillTimer(m_hWnd, kRepeatTimer);
        m_upperPressed = m_lowerPressed = m_pressedLook = FALSE;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        break;
    default:
        break;
    }
    return CNotifyWnd::WindowProc(message, wParam, lParam);
}

// ---- the window class and the creation functions ----------------------------------------------

namespace {

LRESULT CALLBACK SpinClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window made by class name, for instance from a dialog template, has no C++ object yet, so
    // one is made during its creation. A window that already belongs to a CWnd is left alone. The
    // object frees itself through PostNcDestroy or with its edit.
    if (message == WM_NCCREATE && !CWnd::FromHandlePermanent(hwnd)) {
        char name[32] = {};
        ::GetClassName(hwnd, name, sizeof(name));
        if (strcasecmp(name, WC_CORVAUPDOWN) == 0) {
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
            // The low three style bits choose the kind; a value that is neither SPIN_LONG nor
            // SPIN_REAL counts as SPIN_INT. CreateSpin reads the same bits back.
            DWORD kind = cs ? (cs->style & 7u) : SPIN_INT;
            if (kind != SPIN_LONG && kind != SPIN_REAL)
                kind = SPIN_INT;
            auto* spin = new CUpDownCtrl(kind);
            spin->SubclassWindow(hwnd);
        }
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

struct SpinSettings {
    DWORD kind;
    double min, max, step;
    int decimals;
    LPCSTR unit;
    SpinCallback callback;
};

// Creates the control for an edit, or changes the settings of the one it has, so it can be called
// again for the same edit. Returns null if the window is not an edit or the control cannot be
// made.
HWND CreateSpin(HWND edit, const SpinSettings& s)
{
    if (!IsEditWindow(edit) || !RegisterSpinClass())
        return nullptr;
    HWND spin = nullptr;
    bool created = false;
    if (CUpDownCtrl* existing = CUpDownCtrl::FromEdit(edit)) {
        spin = existing->GetSafeHwnd();
    } else {
        spin = ::CreateWindowEx(0, WC_CORVAUPDOWN, "", WS_CHILD | s.kind, 0, 0, 0, 0,
            ::GetParent(edit), reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), nullptr, nullptr);
        created = true;
    }
    if (!spin)
        return nullptr;
    // The messages read values in the window's own kind.
    BYTE range[16];
    // The buffers match the layout the messages expect: two 8-byte slots for the range, one for
    // the step.
    BYTE step[8];
    const DWORD kind = (::GetWindowLong(spin, GWL_STYLE) & 7u) == SPIN_REAL ? SPIN_REAL
        : (::GetWindowLong(spin, GWL_STYLE) & 7u) == SPIN_LONG              ? SPIN_LONG
                                                                            : SPIN_INT;
    SpinNumber(kind, s.min).Store(range);
    SpinNumber(kind, s.max).Store(range + 8);
    SpinNumber(kind, s.step).Store(step);
    ::SendMessage(spin, SPM_SETRANGE, 0, reinterpret_cast<LPARAM>(range));
    ::SendMessage(spin, SPM_SETSTEP, 0, reinterpret_cast<LPARAM>(step));
    ::SendMessage(spin, SPM_SETCALLBACK, 0, reinterpret_cast<LPARAM>(s.callback));
    if (s.kind == SPIN_REAL)
        ::SendMessage(spin, SPM_SETDECIMALS, static_cast<WPARAM>(s.decimals), 0);
    ::SendMessage(spin, SPM_SETUNIT, 0, reinterpret_cast<LPARAM>(s.unit));
    // Attached last, so the first text shown already has the range, decimals, callback and unit.
    // With a minimum of 5, the initial 0 has become 5 by then.
    if (created) {
        ::SendMessage(spin, SPM_ATTACH, reinterpret_cast<WPARAM>(edit), 0);
        if (::IsWindowVisible(edit) || (::GetWindowLong(edit, GWL_STYLE) & WS_VISIBLE))
            ::ShowWindow(spin, SW_SHOWNA);
    }
    return spin;
}

} // namespace

BOOL RegisterSpinClass()
{
    // Runs once and keeps its result, even a failure. A class that is already registered counts as
    // success.
    static const BOOL registered = [] {
        WNDCLASS wc {};
        if (::GetClassInfo(nullptr, WC_CORVAUPDOWN, &wc))
            return TRUE;
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = &SpinClassProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = WC_CORVAUPDOWN;
        return ::RegisterClass(&wc) != 0 ? TRUE : FALSE;
    }();
    return registered;
}

HWND CreateIntSpin(HWND edit, int min, int max, int step, LPCSTR unit, SpinCallback callback)
{
    return CreateSpin(
        edit, { SPIN_INT, double(min), double(max), double(step), 0, unit, callback });
}

HWND CreateIntSpinWithValue(
    HWND edit, int min, int max, int step, LPCSTR unit, SpinCallback callback, int value)
{
    HWND spin = CreateIntSpin(edit, min, max, step, unit, callback);
    // SPM_SETDOUBLE limits the value to the maximum but not to the minimum.
    if (spin) {
        double v = value;
        ::SendMessage(spin, SPM_SETDOUBLE, 0, reinterpret_cast<LPARAM>(&v));
    }
    return spin;
}

HWND CreateLongSpin(HWND edit, long min, long max, long step, LPCSTR unit, SpinCallback callback)
{
    return CreateSpin(
        edit, { SPIN_LONG, double(min), double(max), double(step), 0, unit, callback });
}

HWND CreateRealSpin(HWND edit, double min, double max, double step, int decimals, LPCSTR unit,
    SpinCallback callback)
{
    return CreateSpin(edit, { SPIN_REAL, min, max, step, decimals, unit, callback });
}

BOOL ValidateSpinEdit(HWND edit)
{
    CUpDownCtrl* spin = CUpDownCtrl::FromEdit(edit);
    return spin ? static_cast<BOOL>(::SendMessage(spin->GetSafeHwnd(), SPM_VALIDATE, 0, 0)) : FALSE;
}

void DDX_FloatSpin(CDataExchange* pDX, int id, double& value, double min, double max, double step,
    int decimals, UINT unitId, SpinCallback callback)
{
    HWND edit = pDX->PrepareEditCtrl(id);
    char text[kTextMax] = {};
    // Saving takes the number from the text and does not touch the spin; the range was applied
    // when the edit lost the focus.
    if (pDX->m_bSaveAndValidate) {
        ::GetWindowText(edit, text, kTextMax);
        value = std::atof(text);
        return;
    }
    // The string is held in a local so that the pointer passed on stays valid through the creation
    // call.
    const CString unit = unitId ? LoadResString(unitId) : CString();
    CreateRealSpin(edit, min, max, step, decimals, unitId ? (LPCSTR)unit : nullptr, callback);
    std::snprintf(text, sizeof(text), "%.*f", std::clamp(decimals, 0, 9), value);
    ::SetWindowText(edit, text);
    // The text was set without unit or limits; validating adds both. A value of 12.5 with a
    // maximum of 10 and one decimal ends as "10.0" plus the unit.
    ValidateSpinEdit(edit);
}

void DDX_SpinUInt(CDataExchange* pDX, int id, UINT& value, UINT min, UINT max, UINT step,
    UINT unitId, SpinCallback callback)
{
    HWND edit = pDX->PrepareEditCtrl(id);
    char text[kTextMax] = {};
    if (pDX->m_bSaveAndValidate) {
        ::GetWindowText(edit, text, kTextMax);
        value = static_cast<UINT>(std::atol(text));
        return;
    }
    const CString unit = unitId ? LoadResString(unitId) : CString();
    // Uses the long kind, so the limits and the step travel as signed 32-bit numbers.
    CreateLongSpin(edit, static_cast<long>(min), static_cast<long>(max), static_cast<long>(step),
        unitId ? (LPCSTR)unit : nullptr, callback);
    std::snprintf(text, sizeof(text), "%u", value);
    ::SetWindowText(edit, text);
    ValidateSpinEdit(edit);
}

void SetEditInches(HWND edit, int twips, int minimum, int maximum)
{
    if (!edit)
        return;
    // The spin first: attaching shows its own value, which the length then replaces.
    CreateRealSpin(edit, minimum / 1440.0, maximum / 1440.0, 0.1, 2, "\"", nullptr);
    char text[64];
    // An inch has 1440 twips, so 2160 shows as 1.50 with the inch mark.
    std::snprintf(text, sizeof(text), "%.2f\"", twips / 1440.0);
    ::SetWindowText(edit, text);
}

// Conversion stops at the inch mark. Two decimals cannot hold every length: 100 twips shows as
// 0.07 and reads back as 100.8, rounded to 101. Text without a number gives 0 and still returns
// TRUE.
BOOL GetEditInches(HWND edit, int* twips)
{
    if (!edit || !twips)
        return FALSE;
    char text[64] = {};
    ::GetWindowText(edit, text, sizeof(text));
    *twips = static_cast<int>(std::lround(std::atof(text) * 1440.0));
    return TRUE;
}
