// imagewindow/histogram_dialog.cpp
//
// The histogram dialog: statistics of the four channels, the chart window and its bars, the
// colour ramp, the values under the mouse and the copy of the counts.
#include "imagewindow/histogram_dialog.h"

#include "core/clipboard_formats.h"
#include "core/dialogs/dialog_functions.h"
#include "platform/afx/dialog.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_function_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The histograms of all four channels are computed once, when the dialog opens, and everything
// shown afterwards is read from those records. Choosing a channel or toggling the normalise box
// only changes a member and invalidates what depends on it. The chart is a child window whose
// procedure hands painting and mouse messages back to the dialog through a pointer in its user
// data. The statistics, the bar heights and the copied text come from free functions that need no
// window.
constexpr int kChartWidth = 512; // two pixels per level
constexpr char kChartClass[] = "CORVA_WCN_HISTOGRAMBOX";
constexpr const char* kChannelNames[] = { "All channels", "Red", "Green", "Blue" };
// A COLORREF holds blue in its high byte and red in its low byte, so 0x0000FF is red. The index is
// the channel number, as in kChannelNames.
constexpr COLORREF kChannelColors[] = { 0x606060, 0x0000FF, 0x00FF00, 0xFF0000 };

class CHistogramDlg : public CDialog {
public:
    CHistogramDlg(HWND parent, const KitBitmap* bitmap)
        : m_bitmap(bitmap)
    {
        InitModalIndirect(FindImageFunctionDialog(IDD_HISTOGRAM), CWnd::FromHandle(parent));
    }

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintChart(HDC dc, const RECT& client);
    void ShowLevel(int level);
    void MouseMoved(int x);
    void MouseLeft();

private:
    void ShowStatistics();
    void DrawRamp(const DRAWITEMSTRUCT& item);
    void CopyValues();
    const HistogramChannel& Current() const { return m_channels[m_channel]; }

    const KitBitmap* m_bitmap;
    // Indexed by the channel number, which is also the position of the channel's name in the combo
    // box.
    HistogramChannel m_channels[4];
    int m_channel = 0;
    BOOL m_normalise = TRUE;
    HWND m_chart = nullptr;
    // True while a WM_MOUSELEAVE has been asked for and has not arrived yet.
    bool m_tracking = false;
    // Cached bars of the current channel for a chart height and the normalise state.
    int m_bars[256] {};
    // No channel is -1, so the first paint finds the cache stale and computes the bars.
    int m_barsChannel = -1;
    int m_barsHeight = -1;
    BOOL m_barsNormalised = FALSE;
};

// Gives null for messages sent while the window is still being created, because OnInitDialog
// stores the pointer only after CreateWindowEx returns. ChartProc therefore tests it before each
// use.
CHistogramDlg* DialogOfChart(HWND chart)
{
    return reinterpret_cast<CHistogramDlg*>(::GetWindowLongPtr(chart, GWLP_USERDATA));
}

LRESULT CALLBACK ChartProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CHistogramDlg* dialog = DialogOfChart(hWnd);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps {};
        // Runs even without a dialog: BeginPaint validates the update region, and without that
        // WM_PAINT would keep coming back.
        HDC dc = ::BeginPaint(hWnd, &ps);
        RECT client {};
        ::GetClientRect(hWnd, &client);
        if (dialog)
            dialog->PaintChart(dc, client);
        ::EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, since PaintChart fills the whole client area itself;
        // erasing it first would only flicker.
        return 1;
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursor(nullptr, IDC_CROSS));
        return TRUE;
    case WM_MOUSEMOVE:
        if (dialog)
            dialog->MouseMoved(GET_X_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        if (dialog)
            dialog->MouseLeft();
        return 0;
    default:
        break;
    }
    return ::DefWindowProc(hWnd, message, wParam, lParam);
}

void SetNumber(HWND dialog, WORD id, const char* format, double value)
{
    // snprintf cuts a longer number to fit and still ends it with a null.
    char text[32];
    snprintf(text, sizeof text, format, value);
    ::SetDlgItemText(dialog, id, text);
}

BOOL CHistogramDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const DWORD total = static_cast<DWORD>(m_bitmap->Width) * static_cast<DWORD>(m_bitmap->Height);
    for (int channel = 0; channel < 4; ++channel) {
        DWORD counts[256] {};
        // A channel whose counts cannot be read keeps its zeros: its statistics show 0 and its
        // chart stays white.
        if (KitGetBitmapHistogram(m_bitmap, counts, channel) == KIT_SUCCESS)
            m_channels[channel] = ComputeHistogramChannel(counts, total);
    }
    HWND combo = ::GetDlgItem(m_hWnd, IDC_HISTOGRAM_CHANNEL);
    for (const char* name : kChannelNames)
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    ::SendMessage(combo, CB_SETCURSEL, 0, 0);
    ::CheckDlgButton(m_hWnd, IDC_HISTOGRAM_NORMALIZE, BST_CHECKED);

    // The chart takes 512 pixels; everything to its right and the dialog grow by as much.
    HWND placeholder = ::GetDlgItem(m_hWnd, IDC_HISTOGRAM_CHART);
    RECT chart {};
    ::GetWindowRect(placeholder, &chart);
    // The placeholder's position and height are taken before it is destroyed, because the chart
    // window is created in its place with the same control id.
    POINT topLeft { chart.left, chart.top };
    ::ScreenToClient(m_hWnd, &topLeft);
    // The placeholder's width depends on the dialog font, so the difference is measured. One of
    // 300 pixels would give 212.
    const int grow = kChartWidth - (chart.right - chart.left);
    const int height = chart.bottom - chart.top;
    ::DestroyWindow(placeholder);
    RECT window {};
    ::GetWindowRect(m_hWnd, &window);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left + grow,
        window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const WORD growing[] = { IDC_HISTOGRAM_VALUE_GROUP, IDC_HISTOGRAM_RAMP };
    for (WORD id : growing) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        RECT r {};
        ::GetWindowRect(control, &r);
        ::SetWindowPos(control, nullptr, 0, 0, r.right - r.left + grow, r.bottom - r.top,
            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const WORD moving[] = { IDOK, IDC_HISTOGRAM_COPY };
    for (WORD id : moving) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        RECT r {};
        ::GetWindowRect(control, &r);
        // GetWindowRect gives screen coordinates, but a child is placed in its parent's client
        // coordinates, so the corner is converted before it is shifted.
        POINT p { r.left, r.top };
        ::ScreenToClient(m_hWnd, &p);
        ::SetWindowPos(
            control, nullptr, p.x + grow, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (RegisterWndClass(
            kChartClass, reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), ChartProc)) {
        // Created hidden and shown only once the dialog pointer is stored, so that its first paint
        // already finds the dialog.
        m_chart = ::CreateWindowEx(0, kChartClass, "", WS_CHILD, topLeft.x, topLeft.y, kChartWidth,
            height, m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_HISTOGRAM_CHART)),
            nullptr, nullptr);
        if (m_chart) {
            ::SetWindowLongPtr(m_chart, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            ::ShowWindow(m_chart, SW_SHOW);
        }
    }
    ShowStatistics();
    return TRUE;
}

void CHistogramDlg::ShowStatistics()
{
    const HistogramChannel& c = Current();
    SetNumber(m_hWnd, IDC_HISTOGRAM_MEAN, "%.2f", c.mean);
    SetNumber(m_hWnd, IDC_HISTOGRAM_DEVIATION, "%.2f", c.deviation);
    ::SetDlgItemInt(m_hWnd, IDC_HISTOGRAM_MEDIAN, c.median, FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_HISTOGRAM_TOTAL, c.total, FALSE);
    // 256 is no level, so this clears the fields of the level under the mouse, which still hold
    // the previous channel's values.
    ShowLevel(256);
}

void CHistogramDlg::ShowLevel(int level)
{
    if (level < 0 || level >= 256) {
        for (WORD id : { IDC_HISTOGRAM_LEVEL, IDC_HISTOGRAM_PIXELS, IDC_HISTOGRAM_HEIGHT,
                 IDC_HISTOGRAM_PERCENTILE })
            ::SetDlgItemText(m_hWnd, id, "");
        return;
    }
    const HistogramChannel& c = Current();
    ::SetDlgItemInt(m_hWnd, IDC_HISTOGRAM_LEVEL, static_cast<UINT>(level), FALSE);
    ::SetDlgItemInt(m_hWnd, IDC_HISTOGRAM_PIXELS, c.counts[level], FALSE);
    // The height is a percentage of the channel's largest count, whatever the normalise box says:
    // 50 pixels against a maximum of 200 give 25.00. An empty channel gives 0 instead of a
    // division by zero.
    SetNumber(m_hWnd, IDC_HISTOGRAM_HEIGHT, "%.2f",
        c.maximum ? c.counts[level] * 100.0 / c.maximum : 0.0);
    SetNumber(m_hWnd, IDC_HISTOGRAM_PERCENTILE, "%.2f",
        c.total ? c.cumulative[level] * 100.0 / c.total : 0.0);
}

void CHistogramDlg::MouseMoved(int x)
{
    if (!m_tracking) {
        // Windows sends one leave message per request, so a request is made on the first move and
        // again after each leave.
        TRACKMOUSEEVENT track { sizeof track, TME_LEAVE, m_chart, 0 };
        m_tracking = TrackMouseEvent(&track) != FALSE;
    }
    // Each level is two pixels wide, so x = 101 is level 50 and the last column, 511, is level
    // 255.
    ShowLevel(std::clamp(x / 2, 0, 255));
}

void CHistogramDlg::MouseLeft()
{
    m_tracking = false;
    ShowLevel(256);
}

void CHistogramDlg::PaintChart(HDC dc, const RECT& client)
{
    ::FillRect(dc, &client, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const HistogramChannel& c = Current();
    if (c.maximum == 0)
        return;
    const int height = client.bottom - client.top;
    // The counts never change once the dialog is open, so the channel, the height and the
    // normalise state are all the bars depend on.
    if (m_barsChannel != m_channel || m_barsHeight != height || m_barsNormalised != m_normalise) {
        ComputeHistogramBars(c, height, m_normalise, m_bars);
        m_barsChannel = m_channel;
        m_barsHeight = height;
        m_barsNormalised = m_normalise;
    }
    HPEN pen = CreatePen(PS_SOLID, 1, kChannelColors[m_channel]);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < 256; ++i) {
        for (int x : { 2 * i, 2 * i + 1 }) {
            // LineTo leaves out its end point, so the line covers exactly m_bars[i] pixels above
            // the bottom edge and a bar of height 0 draws nothing.
            MoveToEx(dc, x, client.bottom - m_bars[i], nullptr);
            LineTo(dc, x, client.bottom);
        }
    }
    // A pen must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(pen);
}

void CHistogramDlg::DrawRamp(const DRAWITEMSTRUCT& item)
{
    for (int i = 0; i < 256; ++i) {
        const BYTE v = static_cast<BYTE>(i);
        const COLORREF colour = m_channel == 1 ? RGB(v, 0, 0)
            : m_channel == 2                   ? RGB(0, v, 0)
            : m_channel == 3                   ? RGB(0, 0, v)
                                               : RGB(v, v, v);
        // FillRect leaves out the right edge, so steps of two pixels meet without gap or overlap
        // and 256 of them fill 512 pixels.
        RECT step { item.rcItem.left + 2 * i, item.rcItem.top, item.rcItem.left + 2 * i + 2,
            item.rcItem.bottom };
        HBRUSH brush = CreateSolidBrush(colour);
        ::FillRect(item.hDC, &step, brush);
        DeleteObject(brush);
    }
}

void CHistogramDlg::CopyValues()
{
    if (!::OpenClipboard(m_hWnd))
        return;
    ::EmptyClipboard();
    SetClipboardDropEffect(1);
    const CString text = FormatHistogramCounts(Current());
    // One byte more than the text, because CF_TEXT has to end with a null.
    const size_t size = static_cast<size_t>(text.GetLength()) + 1;
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, size)) {
        if (void* bytes = GlobalLock(memory)) {
            std::memcpy(bytes, text.GetString(), size);
            GlobalUnlock(memory);
            // Once SetClipboardData succeeds the system owns the block and it must not be freed
            // here; only after a failure is it still ours.
            if (!::SetClipboardData(CF_TEXT, memory))
                GlobalFree(memory);
        } else {
            GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

LRESULT CHistogramDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        const WORD id = LOWORD(wParam);
        if (id == IDC_HISTOGRAM_CHANNEL && HIWORD(wParam) == CBN_SELCHANGE) {
            const LRESULT selection = ::SendDlgItemMessage(m_hWnd, id, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL returns -1 when nothing is selected, which falls back to all channels
            // and keeps the index within m_channels.
            m_channel = selection >= 0 && selection < 4 ? static_cast<int>(selection) : 0;
            ::InvalidateRect(m_chart, nullptr, FALSE);
            ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_HISTOGRAM_RAMP), nullptr, FALSE);
            ShowStatistics();
            return 0;
        }
        if (id == IDC_HISTOGRAM_NORMALIZE && HIWORD(wParam) == BN_CLICKED) {
            // PaintChart notices the changed state by itself, so a repaint is enough. The
            // statistics do not depend on it.
            m_normalise = ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED;
            ::InvalidateRect(m_chart, nullptr, FALSE);
            return 0;
        }
        if (id == IDC_HISTOGRAM_COPY && HIWORD(wParam) == BN_CLICKED) {
            CopyValues();
            return 0;
        }
    }
    if (message == WM_DRAWITEM) {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlID == IDC_HISTOGRAM_RAMP) {
            DrawRamp(*item);
            return TRUE;
        }
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

} // namespace

HistogramChannel ComputeHistogramChannel(const DWORD counts[256], DWORD total)
{
    HistogramChannel c;
    std::memcpy(c.counts, counts, sizeof c.counts);
    c.total = total;
    // With no pixels the statistics stay 0, and the division by total below is never reached.
    if (total == 0)
        return c;
    DWORD running = 0;
    unsigned long long sum = 0;
    bool medianFound = false;
    for (int i = 0; i < 256; ++i) {
        running += counts[i];
        c.cumulative[i] = running;
        c.maximum = std::max(c.maximum, counts[i]);
        // Summed in 64 bits, because 255 times a large count does not fit in 32.
        sum += static_cast<unsigned long long>(i) * counts[i];
        // For an even number of pixels this takes the lower of the two middle ones: four pixels at
        // levels 10, 20, 30 and 40 give (4 + 1) / 2 = 2, reached at level 20.
        if (!medianFound && running >= (total + 1) / 2) {
            c.median = static_cast<DWORD>(i);
            medianFound = true;
        }
    }
    c.mean = static_cast<double>(sum) / total;
    if (total > 1) {
        double squares = 0;
        // A second pass, since the mean must be known first. Dividing by total - 1 gives the
        // sample deviation: levels 10 and 20 have mean 15, squares 50 and deviation 7.07.
        for (int i = 0; i < 256; ++i)
            squares += counts[i] * (c.mean - i) * (c.mean - i);
        c.deviation = std::sqrt(squares / (total - 1));
    }
    return c;
}

void ComputeHistogramBars(const HistogramChannel& c, int height, BOOL normalise, int bars[256])
{
    std::fill(bars, bars + 256, 0);
    if (c.maximum == 0)
        return;
    DWORD scale = c.maximum;
    if (normalise) {
        // The mean count per level, rounded to nearest: 1000 pixels give 1128 / 256 = 4.
        const long long a = (static_cast<long long>(c.total) + 128) / 256;
        long long squares = 0;
        for (DWORD count : c.counts)
            squares += (a - static_cast<long long>(count)) * (a - static_cast<long long>(count));
        const double s = std::sqrt(static_cast<double>(squares) / 255.0);
        const DWORD t = static_cast<DWORD>(a + static_cast<long long>(s));
        DWORD sorted[256];
        std::memcpy(sorted, c.counts, sizeof sorted);
        std::sort(sorted, sorted + 256, std::greater<DWORD>());
        // sorted[15] is the 16th largest count; below t, fewer than 16 levels reach t and the
        // peaks may be cut. With all 25600 pixels on one level, a is 100, s is 1600 and t is 1700,
        // so that level's bar is cut to full height.
        scale = sorted[15] < t ? t : c.maximum;
        // A scale above the largest count would leave every bar short of the top.
        if (scale > c.maximum || scale == 0)
            scale = c.maximum;
    }
    // MulDiv multiplies in 64 bits and rounds: a count of 850 on a scale of 1700 is 50 pixels in a
    // chart 100 high.
    for (int i = 0; i < 256; ++i)
        bars[i] = c.counts[i] < scale
            ? MulDiv(static_cast<int>(c.counts[i]), height, static_cast<int>(scale))
            : height;
}

CString FormatHistogramCounts(const HistogramChannel& c)
{
    std::string text;
    char line[32];
    for (int i = 0; i < 256; ++i) {
        // The longest line, level 255 with a ten-digit count, takes 16 characters, so the buffer
        // is never filled.
        snprintf(line, sizeof line, "%lu\t%lu\r\n", static_cast<unsigned long>(i),
            static_cast<unsigned long>(c.counts[i]));
        text += line;
    }
    return CString(text.c_str());
}

int ShowHistogramDialog(HWND parent, const KitBitmap* bitmap)
{
    if (!bitmap)
        return 0;
    // The dialog keeps the pointer and not a copy, so the bitmap must stay alive until DoModal
    // returns. How the dialog was closed makes no difference to the result.
    CHistogramDlg dialog(parent, bitmap);
    dialog.DoModal();
    return 1;
}
