// core/frame/splash.cpp
//
// The logo window (drawn here, once per showing) and the About box.
#include "core/frame/splash.h"

#include "core/frame/build_date.h"

#include "core/internet/update_check.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/dialog_table.h"

#include <cstdio>

namespace {

// Shows the program's logo as a popup window and inside the About box, both drawn by
// MakeLogoBitmap. ShowLogo allows one logo window at a time, tracked in g_splash, and makes the
// bitmap before the window, which takes its size from it. A key, a click, the loss of the capture
// or an optional timer destroys the window. The object lives on the heap and deletes itself with
// its window, so a pointer from GetSplashWindow is good only until then.
constexpr UINT_PTR kHideTimer = 1;
constexpr UINT kHideDelay = 3000;
constexpr int kLogoWidth = 400;
constexpr int kLogoHeight = 240;

// The one logo window of the process; only the thread that shows it touches it.
CSplashWnd* g_splash = nullptr;

void ShowLogo(HWND parent, BOOL autoHide)
{
    if (g_splash)
        return;
    auto* logo = new CSplashWnd(autoHide);
    // No window exists yet that could delete the object, so a failed bitmap is cleaned up with a
    // plain delete.
    if (!logo->MakeLogo()) {
        delete logo;
        return;
    }
    // A window that cannot be made deletes its object on the way out.
    logo->CreateLogoWindow(parent);
}

} // namespace

// The caller owns the bitmap and must delete it; null comes back for an empty size or when GDI
// fails to make it.
HBITMAP MakeLogoBitmap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    if (!dc)
        return nullptr;
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, width, height);
    if (!bitmap) {
        ::DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    // A deep blue shading into violet, in bands.
    constexpr int kBands = 32;
    for (int i = 0; i < kBands; ++i) {
        // Each band ends on the expression the next one starts with, so rounding leaves no gaps:
        // at height 240 the first covers 0 to 7 and the second 7 to 15.
        const RECT band { 0, height * i / kBands, width, height * (i + 1) / kBands };
        HBRUSH brush = ::CreateSolidBrush(RGB(20 + 3 * i, 30 + i, 90 + 2 * i));
        ::FillRect(dc, &band, brush);
        ::DeleteObject(brush);
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(255, 255, 255));
    // A negative height asks for the height of the characters without internal leading, here 48
    // for a logo 240 high.
    HFONT title = ::CreateFont(-height / 5, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
    HGDIOBJ oldFont = ::SelectObject(dc, title);
    RECT titleRect { 0, 0, width, height * 2 / 3 };
    ::DrawText(dc, "Glimmora", -1, &titleRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    HFONT line = ::CreateFont(-height / 16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
    ::SelectObject(dc, line);
    char version[64];
    std::snprintf(
        version, sizeof version, "Photo albums  %d.%d", kProgramMajorVersion, kProgramMinorVersion);
    RECT lineRect { 0, height * 2 / 3, width, height * 5 / 6 };
    ::DrawText(dc, version, -1, &lineRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, oldFont);
    ::DeleteObject(title);
    ::DeleteObject(line);
    ::SelectObject(dc, oldBitmap);
    ::DeleteDC(dc);
    // It has been selected out of the memory context by now; a bitmap can be in only one context
    // at a time, and OnPaint selects it into another.
    return bitmap;
}

// ---- CSplashWnd --------------------------------------------------------------------------------

CSplashWnd::CSplashWnd(BOOL autoHide)
    : m_autoHide(static_cast<BYTE>(autoHide ? TRUE : FALSE))
{
}

CSplashWnd::~CSplashWnd()
{
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
    // A logo whose bitmap failed was never entered in g_splash, so only the registered object
    // clears it.
    if (g_splash == this)
        g_splash = nullptr;
}

BOOL CSplashWnd::MakeLogo()
{
    m_bitmap = MakeLogoBitmap(kLogoWidth, kLogoHeight);
    if (!m_bitmap)
        return FALSE;
    m_width = kLogoWidth;
    m_height = kLogoHeight;
    return TRUE;
}

BOOL CSplashWnd::CreateLogoWindow(HWND parent)
{
    LPCTSTR windowClass
        = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_APPSTARTING), nullptr, nullptr);
    // Registered before the window is made, because WM_CREATE with its focus and capture changes
    // already runs inside CreateEx.
    g_splash = this;
    if (!CreateEx(WS_EX_TOPMOST, windowClass, "", WS_POPUP | WS_VISIBLE, 0, 0, m_width, m_height,
            parent, nullptr)) {
        if (g_splash == this)
            g_splash = nullptr;
        delete this;
        return FALSE;
    }
    // Paints at once, so the logo is visible even while the caller is busy and handles no
    // messages.
    UpdateWindow();
    return TRUE;
}

void CSplashWnd::Centre()
{
    RECT area {};
    const HWND owner = ::GetParent(m_hWnd);
    if (owner)
        ::GetWindowRect(owner, &area);
    else
        area = RECT { 0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN) };
    const int x = area.left + (area.right - area.left - m_width) / 2;
    const int y = area.top + (area.bottom - area.top - m_height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSplashWnd::OnPaint()
{
    PAINTSTRUCT ps {};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (!dc)
        return;
    HDC source = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(source, m_bitmap);
    ::BitBlt(dc, 0, 0, m_width, m_height, source, 0, 0, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT CSplashWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The focus brings key presses here, and the capture brings clicks made over the thread's
    // other windows, so either closes the logo.
    case WM_CREATE:
        ::SetFocus(m_hWnd);
        ::SetCapture(m_hWnd);
        Centre();
        if (m_autoHide)
            ::SetTimer(m_hWnd, kHideTimer, kHideDelay, nullptr);
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_TIMER:
        if (wParam == kHideTimer) {
            // The object is deleted during this call, through PostNcDestroy, so the code must
            // return without touching a member or the base class.
            DestroyWindow();
            return 0;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        DestroyWindow();
        return 0;
    case WM_CAPTURECHANGED:
        // The capture given back on the way out needs no second destruction.
        if (!m_closing && reinterpret_cast<HWND>(lParam) != m_hWnd)
            DestroyWindow();
        return 0;
    case WM_DESTROY:
        // Set before the capture is released, since ReleaseCapture sends WM_CAPTURECHANGED before
        // it returns.
        m_closing = TRUE;
        ::KillTimer(m_hWnd, kHideTimer);
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void CSplashWnd::PostNcDestroy()
{
    delete this;
}

void ShowSplashWindow()
{
    // Without an owner the logo is centred on the screen, and the timer closes it after three
    // seconds unless something else does so sooner.
    ShowLogo(nullptr, TRUE);
}

void ShowSplashOver(HWND parent)
{
    // No timer runs here, so the logo stays until a key, a click or the loss of the capture closes
    // it.
    ShowLogo(parent, FALSE);
}

void HideSplashWindow()
{
    if (g_splash && g_splash->GetSafeHwnd())
        g_splash->DestroyWindow();
}

CSplashWnd* GetSplashWindow()
{
    return g_splash;
}

// ---- CAboutBox ---------------------------------------------------------------------------------

CAboutBox::CAboutBox(CWnd* parent)
{
    InitModalIndirect(FindCorvanDialog(IDD_ABOUT_BOX), parent);
}

CAboutBox::~CAboutBox()
{
    // STM_SETIMAGE hands over no ownership, so the box frees the picture itself, once DoModal has
    // ended and the control is gone.
    if (m_picture)
        ::DeleteObject(m_picture);
}

BOOL CAboutBox::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (HWND picture = ::GetDlgItem(m_hWnd, IDC_ABOUT_PICTURE)) {
        RECT r {};
        ::GetClientRect(picture, &r);
        m_picture = MakeLogoBitmap(r.right - r.left, r.bottom - r.top);
        if (m_picture)
            ::SendMessage(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_picture));
    }
    char product[64];
    std::snprintf(
        product, sizeof product, "Glimmora %d.%d", kProgramMajorVersion, kProgramMinorVersion);
    ::SetDlgItemText(m_hWnd, IDC_ABOUT_PRODUCT, product);
    CString buildDate = "Build date: ";
    buildDate += LibraryBuildDate();
    ::SetDlgItemText(m_hWnd, IDC_ABOUT_BUILD_DATE, buildDate);
    // The addresses line up at a tab stop 60 dialog units in.
    const int tabStop = 60;
    ::SendDlgItemMessage(
        m_hWnd, IDC_ABOUT_CONTACT, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    CString contact = "Web site:\t";
    contact += kMakerWebSite;
    // An edit control needs the carriage return and line feed together to start a new line.
    contact += "\r\nEmail address:\t";
    contact += kMakerEmail;
    ::SetDlgItemText(m_hWnd, IDC_ABOUT_CONTACT, contact);
    ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
    return FALSE; // the focus is set
}

BOOL CAboutBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_ABOUT_PICTURE && HIWORD(wParam) == STN_CLICKED) {
        ShowSplashOver(m_hWnd);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

int ShowAboutBox(HWND parent)
{
    CAboutBox box(parent ? CWnd::FromHandle(parent) : nullptr);
    box.DoModal();
    // The answer is 1 whichever way the box was closed; the result of DoModal is not passed on.
    return 1;
}
