// platform/win32/user/system_metrics.cpp
//
// Metrics of the plain flat style on the current display, system colours and parameters.
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/gdi/surface_dc.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace {

// The bounding box of all monitors: the virtual screen.
RECT VirtualScreen()
{
    auto monitors = glimmora::display::CurrentDisplay().Monitors();
    // Starts inside out, so the first monitor sets all four sides. Monitors spanning -1024 to 0
    // and 0 to 1280 give left -1024 and right 1280, a width of 2304.
    RECT r { INT_MAX, INT_MAX, INT_MIN, INT_MIN };
    for (const auto& m : monitors) {
        r.left = std::min<LONG>(r.left, m.left);
        r.top = std::min<LONG>(r.top, m.top);
        r.right = std::max<LONG>(r.right, m.right);
        r.bottom = std::max<LONG>(r.bottom, m.bottom);
    }
    return r;
}

} // namespace

// Picks the monitor that shares the largest area with r, or the nearest one when none overlaps. On
// a tie the earlier monitor stays. The monitor list must not be empty, since the first one is the
// starting choice.
glimmora::display::Monitor glimmora::user::MonitorOfRect(const RECT& r)
{
    auto monitors = display::CurrentDisplay().Monitors();
    const display::Monitor* best = &monitors.front();
    long long bestArea = -1;
    long long bestDistance = LLONG_MAX;
    for (const auto& m : monitors) {
        // Zero or negative when the two do not overlap in this direction. 64 bits keep the
        // differences and the area from overflowing.
        long long w = std::min<long long>(r.right, m.right) - std::max<long long>(r.left, m.left);
        long long h = std::min<long long>(r.bottom, m.bottom) - std::max<long long>(r.top, m.top);
        if (w > 0 && h > 0) {
            if (w * h > bestArea) {
                bestArea = w * h;
                best = &m;
            }
            continue;
        }
        // Once a monitor overlaps, distance no longer counts. An overlap found after a merely near
        // monitor still replaces it, because bestArea starts at -1.
        if (bestArea >= 0)
            continue;
        // Outside every monitor: the one whose edge is closest.
        long long dx = std::max<long long>({ 0, m.left - static_cast<long long>(r.right),
            static_cast<long long>(r.left) - m.right });
        long long dy = std::max<long long>({ 0, m.top - static_cast<long long>(r.bottom),
            static_cast<long long>(r.top) - m.bottom });
        // Squared distances order the same way as real ones, so no root is needed. A rectangle
        // starting at x 1400 beside a monitor ending at 1280, level with it, scores 120 * 120 =
        // 14400. An empty rectangle has no area to share, but inside a monitor it scores 0 and so
        // finds it.
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = &m;
        }
    }
    // Returned by value, as best points into the local list.
    return *best;
}

// Screen sizes and the monitor count are asked of the current display at the time of the call; the
// other metrics are fixed pixel values that do not scale with it.
int GetSystemMetrics(int nIndex)
{
    auto& display = glimmora::display::CurrentDisplay();
    switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXMAXIMIZED:
        // The first monitor stands for the primary one. The full-screen and maximized sizes are
        // the same as the screen's, with nothing taken off for a caption or a task bar.
        return display.Monitors().front().right - display.Monitors().front().left;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
    case SM_CYMAXIMIZED:
        return display.Monitors().front().bottom - display.Monitors().front().top;
    case SM_CXVIRTUALSCREEN: {
        RECT r = VirtualScreen();
        return r.right - r.left;
    }
    case SM_CYVIRTUALSCREEN: {
        RECT r = VirtualScreen();
        return r.bottom - r.top;
    }
    case SM_CMONITORS:
        return static_cast<int>(display.Monitors().size());
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 17;
    case SM_CYCAPTION:
        return 23;
    case SM_CYMENU:
        return 20;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_MOUSEWHEELPRESENT:
        return 1;
    default:
        return 0;
    }
}

DWORD GetSysColor(int nIndex)
{
    COLORREF c = glimmora::gdi::SystemColour(nIndex);
    // All bits set marks an index without a colour. A real COLORREF leaves its top byte clear, so
    // the two cannot be confused, but a caller cannot tell the resulting 0 from black.
    return c == 0xFFFFFFFFu ? 0 : c;
}

HBRUSH GetSysColorBrush(int nIndex)
{
    return glimmora::gdi::SystemColourBrush(nIndex);
}

namespace {
// Atomic, so the handler can be installed or removed while another thread asks for the wallpaper.
std::atomic<glimmora::user::DeskWallpaperHandler> g_deskWallpaperHandler { nullptr };
}

void glimmora::user::SetDeskWallpaperHandler(DeskWallpaperHandler handler)
{
    g_deskWallpaperHandler.store(handler);
}

BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni)
{
    switch (uiAction) {
    case SPI_SETDESKWALLPAPER:
    case SPI_GETDESKWALLPAPER: {
        // Loaded once into a local, so that a handler removed between the test and the call cannot
        // turn into a null call.
        const auto handler = g_deskWallpaperHandler.load();
        if (!handler) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return FALSE;
        }
        return handler(uiAction, uiParam, pvParam, fWinIni);
    }
    case SPI_GETWORKAREA: {
        // A missing output pointer leaves the switch and fails with ERROR_INVALID_PARAMETER at the
        // end, like an unknown action.
        if (!pvParam)
            break;
        // The primary monitor's, as the platform answers. A window's rectangle here leaves out
        // the frame the window manager draws around it, which the platform's rectangles hold:
        // a window kept inside this area keeps its title bar and borders on the screen too.
        const auto& display = glimmora::display::CurrentDisplay();
        const auto m = display.Monitors().front();
        const auto frame = display.WindowFrameInsets();
        RECT area { m.workLeft + frame.left, m.workTop + frame.top, m.workRight - frame.right,
            m.workBottom - frame.bottom };
        // If the frame insets use up the whole work area, the plain work area is given instead of
        // an empty or inverted rectangle.
        if (area.right <= area.left || area.bottom <= area.top)
            area = RECT { m.workLeft, m.workTop, m.workRight, m.workBottom };
        *static_cast<RECT*>(pvParam) = area;
        return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES:
        if (!pvParam)
            break;
        *static_cast<UINT*>(pvParam) = 3;
        return TRUE;
    case SPI_GETMENUSHOWDELAY:
        if (!pvParam)
            break;
        *static_cast<DWORD*>(pvParam) = 400;
        return TRUE;
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

const char* glimmora::user::DisplayName()
{
    return glimmora::display::CurrentDisplay().Name();
}

namespace {
std::atomic<bool> g_simulatedPerson { false };
}

// True on a display other than the headless one, or while SimulatePersonAtScreen has switched the
// flag on. Switching it off does not hide a real display.
bool glimmora::user::PersonSeesWindows()
{
    return g_simulatedPerson.load() || std::strcmp(DisplayName(), "headless") != 0;
}

void glimmora::automation::SimulatePersonAtScreen(bool on)
{
    g_simulatedPerson = on;
}
