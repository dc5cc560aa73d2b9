// platform/win32/comctl/up_down.cpp
//
// The up-down control. The range may run either way (lower above upper, the default being
// 100 .. 0 as on the original platform): the up arrow always moves toward upper. With
// UDS_SETBUDDYINT the buddy's text is the truth: each step reads it first, so a number the
// user typed there is stepped from.
#include "platform/win32/comctl/up_down.h"

#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace glimmora::comctl {
namespace {

constexpr WPARAM kMaxAccels = 32; // more stages than anyone holds a button through

class UpDown final : public Control {
public:
    using Control::Control;

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            if (style() & UDS_AUTOBUDDY)
                SetBuddy(GetWindow(m_hwnd, GW_HWNDPREV));
            return 0;
        case UDM_SETRANGE:
            SetRange(static_cast<short>(HIWORD(lParam)), static_cast<short>(LOWORD(lParam)));
            return 0;
        case UDM_GETRANGE:
            return MAKELONG(static_cast<WORD>(m_upper), static_cast<WORD>(m_lower));
        case UDM_SETRANGE32:
            SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case UDM_GETRANGE32:
            if (auto* lo = reinterpret_cast<int*>(wParam))
                *lo = m_lower;
            if (auto* hi = reinterpret_cast<int*>(lParam))
                *hi = m_upper;
            return 0;
        case UDM_SETPOS:
            return SetPos(static_cast<short>(LOWORD(lParam)));
        case UDM_SETPOS32:
            return SetPos(static_cast<int>(lParam));
        case UDM_GETPOS: {
            bool error = !ReadBuddy();
            return MAKELONG(static_cast<WORD>(m_pos), error ? 1 : 0);
        }
        case UDM_GETPOS32: {
            bool error = !ReadBuddy();
            if (auto* e = reinterpret_cast<BOOL*>(lParam))
                *e = error ? TRUE : FALSE;
            return m_pos;
        }
        case UDM_SETBUDDY:
            return reinterpret_cast<LRESULT>(SetBuddy(reinterpret_cast<HWND>(wParam)));
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(m_buddy);
        case UDM_SETBASE: {
            if (wParam != 10 && wParam != 16)
                return 0;
            int old = m_base;
            m_base = static_cast<int>(wParam);
            WriteBuddy();
            return old;
        }
        case UDM_GETBASE:
            return m_base;
        case UDM_SETACCEL: {
            auto* accels = reinterpret_cast<const UDACCEL*>(lParam);
            if (!accels || wParam == 0 || wParam > kMaxAccels)
                return FALSE;
            m_accels.assign(accels, accels + wParam);
            return TRUE;
        }
        case UDM_GETACCEL: {
            auto* out = reinterpret_cast<UDACCEL*>(lParam);
            for (size_t i = 0; out && i < wParam && i < m_accels.size(); ++i)
                out[i] = m_accels[i];
            return static_cast<LRESULT>(m_accels.size());
        }
        case WM_TIMER:
            OnRepeat(static_cast<UINT_PTR>(wParam));
            return 0;
        case WM_CAPTURECHANGED:
            if (m_pressed && reinterpret_cast<HWND>(lParam) != m_hwnd)
                Release();
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_KEYDOWN:
            OnKey(static_cast<UINT>(wParam));
            return 0;
        case WM_LBUTTONDOWN:
            OnButtonDown(POINT { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) });
            return 0;
        case WM_LBUTTONUP:
            if (m_pressed) {
                Release();
                ReleaseCapture();
            }
            return 0;
        default:
            return DefaultMessage(msg, wParam, lParam);
        }
    }

private:
    bool horizontal() const { return (style() & UDS_HORZ) != 0; }
    int lo() const { return std::min(m_lower, m_upper); }
    int hi() const { return std::max(m_lower, m_upper); }

    void SetRange(int lower, int upper)
    {
        m_lower = lower;
        m_upper = upper;
        m_pos = std::clamp(m_pos, lo(), hi());
    }

    LRESULT SetPos(int pos)
    {
        int old = m_pos;
        m_pos = std::clamp(pos, lo(), hi());
        WriteBuddy();
        return old;
    }

    HWND SetBuddy(HWND buddy)
    {
        HWND old = m_buddy;
        m_buddy = IsWindow(buddy) ? buddy : nullptr;
        if (m_buddy && (style() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
            AttachToBuddy();
        return old;
    }

    // Places the control at the buddy's right (or left) edge, taking its width from the
    // buddy, as a spin drawn inside an edit field looks.
    void AttachToBuddy()
    {
        RECT mine, theirs;
        GetWindowRect(m_hwnd, &mine);
        GetWindowRect(m_buddy, &theirs);
        HWND parent = GetParent(m_buddy);
        POINT corner { theirs.left, theirs.top };
        ScreenToClient(parent, &corner);
        int w = mine.right - mine.left;
        int bw = theirs.right - theirs.left;
        int bh = theirs.bottom - theirs.top;
        if (w <= 0 || w >= bw)
            return;
        if (style() & UDS_ALIGNRIGHT) {
            MoveWindow(m_buddy, corner.x, corner.y, bw - w, bh, TRUE);
            MoveWindow(m_hwnd, corner.x + bw - w, corner.y, w, bh, TRUE);
        } else {
            MoveWindow(m_hwnd, corner.x, corner.y, w, bh, TRUE);
            MoveWindow(m_buddy, corner.x + w, corner.y, bw - w, bh, TRUE);
        }
    }

    // Takes the position from the buddy's text; false when the text is not a number in
    // the range (the position stays as it was).
    bool ReadBuddy()
    {
        if (!m_buddy || !(style() & UDS_SETBUDDYINT))
            return true;
        char text[64] {};
        GetWindowText(m_buddy, text, sizeof text);
        std::string digits;
        for (const char* p = text; *p; ++p)
            if (*p != ',' && *p != ' ')
                digits += *p;
        if (digits.empty())
            return false;
        char* end = nullptr;
        long value = std::strtol(digits.c_str(), &end, m_base);
        if (*end != '\0' || value < lo() || value > hi())
            return false;
        m_pos = static_cast<int>(value);
        return true;
    }

    void WriteBuddy()
    {
        if (!m_buddy || !(style() & UDS_SETBUDDYINT))
            return;
        char text[32];
        if (m_base == 16) {
            snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(m_pos) & 0xFFFFu);
        } else {
            std::string digits = std::to_string(std::abs(static_cast<long long>(m_pos)));
            if (!(style() & UDS_NOTHOUSANDS))
                for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
                    digits.insert(static_cast<size_t>(at), ",");
            snprintf(text, sizeof text, "%s%s", m_pos < 0 ? "-" : "", digits.c_str());
        }
        SetWindowText(m_buddy, text);
    }

    // A held button repeats after a pause, faster as the accelerations say.
    static constexpr UINT_PTR kFirstRepeat = 1;
    static constexpr UINT_PTR kRepeat = 2;

    void Release()
    {
        m_pressed = 0;
        KillTimer(m_hwnd, kFirstRepeat);
        KillTimer(m_hwnd, kRepeat);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        ScrollNotify(!horizontal(), SB_ENDSCROLL, m_pos);
    }

    // The step for a button held so long: the last acceleration whose time has come.
    int Increment() const
    {
        UINT held = (GetTickCount() - m_heldSince) / 1000;
        int step = 1;
        for (const UDACCEL& a : m_accels)
            if (a.nSec <= held)
                step = static_cast<int>(a.nInc);
        return std::max(step, 1);
    }

    void OnRepeat(UINT_PTR id)
    {
        if (!m_pressed)
            return;
        if (id == kFirstRepeat) {
            KillTimer(m_hwnd, kFirstRepeat);
            SetTimer(m_hwnd, kRepeat, 100, nullptr);
        }
        Step(m_pressed == 1, Increment());
    }

    // One step toward upper (up = true) or lower, asked of the parent first.
    void Step(bool up, int magnitude = 1)
    {
        ReadBuddy();
        int delta = (m_upper >= m_lower) == up ? magnitude : -magnitude;
        NMUPDOWN nm {};
        nm.iPos = m_pos;
        nm.iDelta = delta;
        if (Notify(nm.hdr, UDN_DELTAPOS))
            return; // the parent refused
        int next = m_pos + nm.iDelta; // the parent may have changed the step
        if (next > hi())
            next = (style() & UDS_WRAP) ? lo() : hi();
        else if (next < lo())
            next = (style() & UDS_WRAP) ? hi() : lo();
        if (next == m_pos)
            return;
        m_pos = next;
        WriteBuddy();
        ScrollNotify(!horizontal(), SB_THUMBPOSITION, m_pos);
    }

    void OnKey(UINT vk)
    {
        if (vk == VK_UP || vk == VK_RIGHT)
            Step(true);
        else if (vk == VK_DOWN || vk == VK_LEFT)
            Step(false);
    }

    // The two halves: the up (or right) button first.
    void Halves(RECT* up, RECT* down) const
    {
        RECT c;
        GetClientRect(m_hwnd, &c);
        *up = *down = c;
        if (horizontal()) {
            down->right = up->left = c.right / 2;
        } else {
            up->bottom = down->top = c.bottom / 2;
        }
    }

    void OnButtonDown(POINT pt)
    {
        RECT up, down;
        Halves(&up, &down);
        bool isUp = PtInRect(&up, pt) != 0;
        if (!isUp && !PtInRect(&down, pt))
            return;
        m_pressed = isUp ? 1 : 2;
        m_heldSince = GetTickCount();
        SetCapture(m_hwnd);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        Step(isUp, Increment());
        SetTimer(m_hwnd, kFirstRepeat, 400, nullptr);
    }

    void PaintButton(HDC dc, RECT r, bool pressed, Arrow arrow)
    {
        FillSys(dc, r, pressed ? COLOR_3DLIGHT : COLOR_BTNFACE);
        FrameSys(dc, r, COLOR_BTNSHADOW);
        bool enabled = IsWindowEnabled(m_hwnd) && m_lower != m_upper;
        DrawArrow(dc, r, arrow, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }

    void OnPaint() override
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hwnd, &ps);
        RECT up, down;
        Halves(&up, &down);
        PaintButton(dc, up, m_pressed == 1, horizontal() ? Arrow::Right : Arrow::Up);
        PaintButton(dc, down, m_pressed == 2, horizontal() ? Arrow::Left : Arrow::Down);
        EndPaint(m_hwnd, &ps);
    }

    int m_lower = 100; // the default range runs down, as the platform's does
    int m_upper = 0;
    int m_pos = 0; // within the range
    int m_base = 10;
    HWND m_buddy = nullptr;
    int m_pressed = 0; // 1 up, 2 down, while the button is held
    DWORD m_heldSince = 0; // when the held button went down
    // The platform's default accelerations: 1 a step, 5 after 2 s, 20 after 5 s.
    std::vector<UDACCEL> m_accels { { 0, 1 }, { 2, 5 }, { 5, 20 } };
};

} // namespace

bool RegisterUpDownClass()
{
    return RegisterControlClass(UPDOWN_CLASS, ControlProc<UpDown>, -1);
}

} // namespace glimmora::comctl
