// core/dialogs/color_picker_dialog.cpp
//
// The colour picker. The picture control is subclassed: it paints the picture fitted and
// centred on the button face, and tells the dialog of left presses, the only mouse input the
// dialog takes from it.
#include "core/dialogs/color_picker_dialog.h"

#include "core/picture_frame.h"
#include "resources/corvan/cursor_pictures.h"
#include "resources/corvan/options_dialogs.h"

#include "platform/afx/win_thread.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/imaging/kit_paint.h"

namespace {

constexpr DWORD kFitCentred = 1 | 4;
// The window property that links the picture control to its dialog. Setting, reading and removing
// it must all use this one name.
const char kOwnerProp[] = "GlimmoraColorPicker";

} // namespace

// Only the template is set up here; the picture is hooked in OnInitDialog, once the controls
// exist. The bitmap is kept as a pointer and not freed here, so it must outlive the dialog.
CColorPickerDlg::CColorPickerDlg(CWnd* parent, const KitBitmap* bitmap)
    : m_bitmap(bitmap)
{
    InitModalIndirect(FindOptionsDialog(IDD_COLOR_PICKER), parent);
}

CColorPickerDlg::~CColorPickerDlg()
{
    // Frees the brush of the last WM_CTLCOLORSTATIC; earlier ones were deleted as they were
    // replaced.
    if (m_sampleBrush)
        ::DeleteObject(m_sampleBrush);
}

BOOL CColorPickerDlg::OnInitDialog()
{
    CContextHelpDialog::OnInitDialog();
    CWinApp* app = AfxGetApp();
    m_pipette = ::LoadCursor(app ? app->m_hInstance : nullptr, MAKEINTRESOURCE(kCursorPipette));
    HWND picture = ::GetDlgItem(m_hWnd, IDC_PICKER_PICTURE);
    ::SetProp(picture, kOwnerProp, reinterpret_cast<HANDLE>(this));
    // The property is set before the procedure is swapped, because PictureProc reads the dialog
    // from it on every message.
    m_pictureSuper = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(
        picture, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CColorPickerDlg::PictureProc)));
    return TRUE;
}

// Both painting and picking take the rectangle from here, so a click is measured against the
// picture as drawn. Without a bitmap it is empty.
RECT CColorPickerDlg::PictureRect() const
{
    RECT client {};
    ::GetClientRect(::GetDlgItem(m_hWnd, IDC_PICKER_PICTURE), &client);
    RECT fitted {};
    if (m_bitmap)
        FitRectToFrame(&fitted, &client, m_bitmap->Width, m_bitmap->Height, kFitCentred);
    return fitted;
}

void CColorPickerDlg::PaintPicture(HDC dc, const RECT& client) const
{
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    if (!m_bitmap)
        return;
    const RECT fitted = PictureRect();
    KitPaintDC(dc, m_bitmap, nullptr, nullptr, &fitted, nullptr, SRCCOPY);
}

BOOL CColorPickerDlg::PickAt(POINT point)
{
    const RECT fitted = PictureRect();
    // PtInRect leaves out the right and bottom edges, which keeps the column and row below Width
    // and Height. The size tests guard the divisions that follow.
    if (!m_bitmap || !::PtInRect(&fitted, point) || fitted.right <= fitted.left
        || fitted.bottom <= fitted.top) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The pixel of the picture under the point, as the fitted picture shows it.
    const LONG col = static_cast<LONG>(static_cast<long long>(point.x - fitted.left)
        * m_bitmap->Width / (fitted.right - fitted.left));
    // Scales by multiplying before dividing, in 64 bits so that the product cannot overflow. With
    // a picture 300 high fitted into 20..120, y = 70 gives 50 * 300 / 100 = row 150; the last y,
    // 119, gives 297.
    const LONG row = static_cast<LONG>(static_cast<long long>(point.y - fitted.top)
        * m_bitmap->Height / (fitted.bottom - fitted.top));
    m_color = KitGetPixelColor(m_bitmap, row, col);
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_PICKER_COLOR), nullptr, TRUE);
    return TRUE;
}

LRESULT CColorPickerDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The sample shows the picked colour, or the button face until one is picked.
    if (message == WM_CTLCOLORSTATIC
        && reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, IDC_PICKER_COLOR)) {
        // The control goes on using the returned brush after this call, so it is held in the
        // member and deleted only when the next request replaces it.
        if (m_sampleBrush)
            ::DeleteObject(m_sampleBrush);
        m_sampleBrush = ::CreateSolidBrush(
            m_color == static_cast<COLORREF>(-1) ? ::GetSysColor(COLOR_BTNFACE) : m_color);
        return reinterpret_cast<LRESULT>(m_sampleBrush);
    }
    return CContextHelpDialog::WindowProc(message, wParam, lParam);
}

LRESULT CALLBACK CColorPickerDlg::PictureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CColorPickerDlg*>(::GetProp(hwnd, kOwnerProp));
    // Read before the switch, so the final CallWindowProc still has it after WM_NCDESTROY has
    // removed the property.
    WNDPROC super = self->m_pictureSuper;
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps {};
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT client {};
        ::GetClientRect(hwnd, &client);
        self->PaintPicture(dc, client);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_SETCURSOR:
        if (self->m_pipette) {
            ::SetCursor(self->m_pipette);
            // TRUE ends the cursor handling; passing the message on would let the default
            // processing set another cursor.
            return TRUE;
        }
        break;
    case WM_LBUTTONDOWN:
        // The casts through short keep the sign of the client coordinates.
        self->PickAt(
            POINT { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) });
        return 0;
    case WM_NCDESTROY:
        ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        ::RemoveProp(hwnd, kOwnerProp);
        break;
    default:
        break;
    }
    return ::CallWindowProc(super, hwnd, msg, wParam, lParam);
}

BOOL RunColorPickerDialog(CWnd* parent, const KitBitmap* bitmap, COLORREF* color)
{
    if (!bitmap || !color)
        return FALSE;
    CColorPickerDlg dlg(parent, bitmap);
    // OK pressed without a pick leaves the colour at -1 and counts as no choice, so *color stays
    // untouched.
    if (dlg.DoModal() != IDOK || dlg.m_color == static_cast<COLORREF>(-1))
        return FALSE;
    *color = dlg.m_color;
    return TRUE;
}

BOOL PickColorFromImage(HWND parent, const KitBitmap* bitmap, COLORREF* color)
{
    return RunColorPickerDialog(CWnd::FromHandle(parent), bitmap, color);
}
