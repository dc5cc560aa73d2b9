// core/color_functions.cpp
//
// Colour arithmetic and the stored custom colours. Everything is integer arithmetic so the
// values match what the colour dialog shows for the same colour.
#include "core/color_functions.h"

#include "core/settings.h"
#include "platform/imaging/kit.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/screen_picture.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstring>

namespace {
// Converts and compares colours, keeps the sixteen custom colours as a byte block in the settings,
// and lets the user pick a colour. PickColor loads the stored colours, hands them to the installed
// chooser with the current colour, and saves them only when the chooser accepts. PickScreenColor
// runs its own message loop until a click, a key or a lost capture ends it. The installed chooser
// is the only state held here; the arithmetic functions work from their arguments alone.
constexpr char kGeneral[] = "General";
constexpr char kCustomColors[] = "CustomColors";
} // namespace

void LoadCustomColors(COLORREF colors[kCustomColorCount])
{
    std::fill(colors, colors + kCustomColorCount, COLORREF { 0x00FFFFFF });
    BYTE* data = nullptr;
    const DWORD size = ReadSettingBinary(kGeneral, kCustomColors, &data);
    if (data && size >= kCustomColorCount * sizeof(COLORREF)) {
        for (int i = 0; i < kCustomColorCount; ++i) {
            const BYTE* p = data + i * 4;
            // Assembled byte by byte, lowest first, to match SaveCustomColors whatever the
            // machine's byte order. The top byte is widened to DWORD because shifting an int by 24
            // could run into its sign bit.
            colors[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
        }
    }
    delete[] data;
}

void SaveCustomColors(const COLORREF colors[kCustomColorCount])
{
    BYTE data[kCustomColorCount * 4];
    for (int i = 0; i < kCustomColorCount; ++i) {
        // 0x00123456 is stored as 56 34 12 00.
        for (int b = 0; b < 4; ++b)
            data[i * 4 + b] = static_cast<BYTE>(colors[i] >> (8 * b));
    }
    WriteSettingBinary(kGeneral, kCustomColors, data, sizeof(data));
}

void RgbToHls(COLORREF color, int* hue, int* lightness, int* saturation)
{
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    const int maxc = std::max({ r, g, b }), minc = std::min({ r, g, b });
    // Scales the sum 0..510 to 0..240; adding 255, half the divisor, rounds to nearest. Pure red
    // gives (255 * 240 + 255) / 510 = 120.
    const int l = ((maxc + minc) * 240 + 255) / 510;
    int h = 160, s = 0;
    if (maxc != minc) {
        const int range = maxc - minc;
        // The largest range possible at this lightness. It can't be 0 here: maxc and minc differ,
        // so their sum is neither 0 nor 510.
        const int d = l <= 120 ? maxc + minc : 510 - maxc - minc;
        s = (range * 240 + d / 2) / d;
        // Each channel's distance below the maximum, on a scale of 0..40. Red, green and blue sit
        // 80 apart on the 240-step circle, so the hue is a base of 0, 80 or 160 plus a difference
        // of two distances.
        const int rd = ((maxc - r) * 40 + range / 2) / range;
        const int gd = ((maxc - g) * 40 + range / 2) / range;
        const int bd = ((maxc - b) * 40 + range / 2) / range;
        if (r == maxc)
            h = bd - gd;
        else if (g == maxc)
            h = rd - bd + 80;
        else
            h = gd - rd + 160;
        // Only the red branch goes below 0: magenta (255, 0, 255) has gd = 40 and bd = 0, so -40
        // becomes 200.
        if (h < 0)
            h += 240;
        if (h > 240)
            h -= 240;
    }
    if (hue)
        *hue = h;
    if (lightness)
        *lightness = l;
    if (saturation)
        *saturation = s;
}

COLORREF ContrastTextColor(COLORREF face)
{
    const int mean = (GetRValue(face) + GetGValue(face) + GetBValue(face)) / 3;
    return mean < 129 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

DWORD GetDibColorCount(const BITMAPINFOHEADER* header)
{
    if (!header)
        return 0;
    if (header->biSize >= 40 && header->biClrUsed != 0)
        return header->biClrUsed;
    switch (header->biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

long Gcd(long a, long b)
{
    // Euclid's algorithm: 1920 and 1080 go through 840, 240 and 120 to 0, giving 120, hence 16:9.
    // When a < b the first round just swaps them. Two zeros give 0, which a caller must not divide
    // by.
    while (b != 0) {
        const long t = a % b;
        a = b;
        b = t;
    }
    return a;
}

namespace {
ColorChooserProc g_colorChooser = nullptr; // set once at start-up, read on UI threads
} // namespace

ColorChooserProc SetColorChooser(ColorChooserProc chooser)
{
    ColorChooserProc previous = g_colorChooser;
    g_colorChooser = chooser;
    return previous;
}

BOOL PickColor(HWND owner, COLORREF* color)
{
    if (!color || !g_colorChooser)
        return FALSE;
    COLORREF custom[kCustomColorCount];
    LoadCustomColors(custom);
    // The chooser works on copies, so a cancel leaves *color and the stored colours untouched.
    COLORREF chosen = *color;
    if (!g_colorChooser(owner, &chosen, custom))
        return FALSE;
    *color = chosen;
    SaveCustomColors(custom);
    return TRUE;
}

BOOL PickScreenColor(HWND window, HCURSOR cursor, COLORREF* color)
{
    if (!window || !color || !IsWindow(window))
        return FALSE;
    HCURSOR oldCursor = SetCursor(cursor);
    SetCapture(window);
    // The capture alone hears only this program's windows; a colour is picked from anywhere.
    const BOOL wholeScreen = glimmora::user::CaptureScreenMouse(window);
    BOOL picked = FALSE;
    MSG msg {};
    for (;;) {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) // the program is ending: the loop that waits for it still must see it
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == WM_LBUTTONDOWN) {
            // The coordinates are signed because the pointer can be left of or above the window,
            // and relative to msg.hwnd, so that window has to convert them.
            POINT at { GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam) };
            ClientToScreen(msg.hwnd, &at);
            const COLORREF pixel = glimmora::user::ScreenPixel(at);
            if (pixel != CLR_INVALID) {
                *color = pixel;
                picked = TRUE;
            }
            break;
        }
        // Leaving before DispatchMessage keeps the click or key that ends the picking from
        // reaching a window procedure.
        if (msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN
            || (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE))
            break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        // Whoever took the capture away (or closed the window) ended the picking.
        if (GetCapture() != window)
            break;
    }
    if (wholeScreen)
        glimmora::user::ReleaseScreenMouse();
    // Another window may hold the capture by now, and it must not lose it.
    if (GetCapture() == window)
        ReleaseCapture();
    SetCursor(oldCursor);
    return picked;
}

COLORREF GetNearestPaletteColor(const KitBitmap* bitmap, COLORREF color)
{
    if (!bitmap || bitmap->BitsPerPixel > 8 || bitmap->BitsPerPixel < 1)
        return color;
    const int count = 1 << bitmap->BitsPerPixel;
    long best = 195076; // above the largest distance, 3 x 255^2
    COLORREF nearest = color;
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& q = bitmap->Palette[i];
        const long dr = long(q.rgbRed) - GetRValue(color);
        const long dg = long(q.rgbGreen) - GetGValue(color);
        const long db = long(q.rgbBlue) - GetBValue(color);
        const long distance = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the first of equal entries, and the starting value lets
        // entry 0 win even at the largest distance.
        if (distance < best) {
            best = distance;
            nearest = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
    }
    return nearest;
}

COLORREF GetAverageColor(const KitBitmap* bitmap)
{
    BYTE mean[3] = {};
    const int channels[3] = { KIT_CHANNEL_RED, KIT_CHANNEL_GREEN, KIT_CHANNEL_BLUE };
    for (int c = 0; c < 3; ++c) {
        DWORD counts[256] = {};
        if (!bitmap || KitGetBitmapHistogram(bitmap, counts, channels[c]) != KIT_SUCCESS)
            return 0;
        unsigned long long sum = 0, total = 0;
        for (int v = 0; v < 256; ++v) {
            sum += static_cast<unsigned long long>(v) * counts[v];
            total += counts[v];
        }
        if (total == 0)
            return 0;
        // Adding half the total rounds: one pixel of 10 and one of 11 give (21 + 1) / 2 = 11.
        mean[c] = static_cast<BYTE>((sum + total / 2) / total);
    }
    return RGB(mean[0], mean[1], mean[2]);
}
