// slideshow/presentation/present_pad.cpp
//
// The presentation's pad and its rebar (present_pad.h): made from its template, laid out in
// three bands, kept up to date with the picture on show, and passing its buttons' commands
// and its keys to the frame.
#include "slideshow/presentation/present_pad.h"

#include "slideshow/presentation/present_frame.h"

#include "album/document_helpers.h"
#include "resources/corvan/presentation_bars.h"

#include "platform/afx/win_thread.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstdio>

namespace {

// The pad's switches: shown pressed in while they are on. The slideshow pad (689) has file
// information, captions, sound; begin; previous, pause, next; end; exit. The full-screen
// view's (635) has no pause, begin or end, but copying, moving and linking the current
// picture, its image shift, captions and effects, the turns of its file, the best fit, its
// deletion, bookmark, sound and movie.
constexpr UINT kPadSwitches[] = { ID_PRESENT_FILE_INFO, ID_PRESENT_CAPTIONS, ID_PRESENT_SOUND,
    ID_PRESENT_PAUSE, ID_PRESENT_IMAGE_SHIFT, ID_PRESENT_ATTACHED_DATA, ID_PRESENT_ZOOM_BEST_FIT,
    ID_PRESENT_BOOKMARK, ID_PRESENT_PLAY_SOUND, ID_PRESENT_PLAY_MOVIE };
// The buttons with an arrow beside them that opens a menu of their kind.
constexpr UINT kPadDropDowns[] = { ID_PRESENT_ROTATE_RIGHT, ID_PRESENT_ZOOM_OUT };

// The bands, left to right.
enum : UINT { kInfoBand = 0, kFileIconsBand = 1, kToolBarBand = 2 };
constexpr UINT kInfoWidth = 100; // the information text's smallest and ideal width
constexpr UINT kFileIconsWidth = 40;
constexpr LONG kPadMargin = 8; // the pad is this much taller than its rebar

REBARBANDINFO BandOf(HWND child, UINT width, UINT height)
{
    REBARBANDINFO band {};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE | RBBIM_ID;
    band.fStyle = RBBS_NOGRIPPER;
    band.hwndChild = child;
    band.cxMinChild = width;
    band.cyMinChild = height;
    band.cxIdeal = width;
    band.wID = static_cast<UINT>(::GetDlgCtrlID(child));
    return band;
}

} // namespace

// ---- CPadReBar ---------------------------------------------------------------------------------

BOOL CPadReBar::CreateReBar(CWnd* parent)
{
    const RECT none {};
    return CWnd::Create(REBARCLASSNAME, nullptr, WS_CHILD | WS_VISIBLE | RBS_FIXEDORDER | CCS_TOP,
        none, parent, IDC_PAD_REBAR);
}

LRESULT CPadReBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
        && m_pad.OnPadKey(message, wParam, lParam))
        return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CPadKeyRelay and CPadToolBar --------------------------------------------------------------

namespace {

BOOL IsKeyPress(UINT message)
{
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
}

} // namespace

LRESULT CPadKeyRelay::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsKeyPress(message) && m_pad.OnPadKey(message, wParam, lParam))
        return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CPadToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (IsKeyPress(message) && m_pad.OnPadKey(message, wParam, lParam))
        return 0;
    return CToolBar::WindowProc(message, wParam, lParam);
}

// ---- CPresentPad -------------------------------------------------------------------------------

CPresentPad::CPresentPad(CPresentFrame& frame, int position, BYTE transparency)
    : m_frame(frame)
    , m_position(position)
    , m_transparency(transparency)
{
}

BOOL CPresentPad::CreatePad(BOOL visible)
{
    if (!CreateIndirect(FindCorvanDialog(IDD_PRESENT_PAD), &m_frame))
        return FALSE;
    // A translucent pad lets the slides under it show through; where layering cannot be
    // had, the pad stays opaque and the frame keeps the slides beside it.
    if (m_transparency < 255) {
        ::SetWindowLong(m_hWnd, GWL_EXSTYLE, ::GetWindowLong(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        if (!SetLayeredWindowAttributes(m_hWnd, 0, m_transparency, LWA_ALPHA))
            m_transparency = 255;
    }
    if (visible)
        ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CPresentPad::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The whole width of the screen, as tall as the template, at the pad's edge.
    ::GetClientRect(::GetDesktopWindow(), &m_rect);
    RECT dialog {};
    ::GetWindowRect(m_hWnd, &dialog);
    PlaceAtEdge(dialog.bottom - dialog.top);

    EnableToolTips(TRUE);
    // A click on the text or the button may leave the focus there: the keys stay the show's.
    if (HWND info = ::GetDlgItem(m_hWnd, IDC_PAD_INFO))
        m_infoKeys.SubclassWindow(info);
    if (HWND icons = ::GetDlgItem(m_hWnd, IDC_PAD_FILE_ICONS))
        m_fileIconsKeys.SubclassWindow(icons);
    if (!m_reBar.CreateReBar(this))
        return FALSE; // a pad without its rebar still is the frame's pad
    // The system's small icons: band 0 shows the one of the file on show. The desktop is
    // asked as the folder it is, without looking for it on the disk, where a fresh home may
    // have none: only the list is wanted.
    SHFILEINFO desktop {};
    PIDLIST_ABSOLUTE root = nullptr;
    HIMAGELIST icons = nullptr;
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &root)) && root) {
        icons = reinterpret_cast<HIMAGELIST>(SHGetFileInfo(reinterpret_cast<LPCSTR>(root),
            FILE_ATTRIBUTE_DIRECTORY, &desktop, sizeof desktop,
            SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
        ILFree(root);
    }
    REBARINFO bar {};
    bar.cbSize = sizeof bar;
    bar.fMask = RBIM_IMAGELIST;
    bar.himl = icons;
    m_reBar.SendMessage(RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&bar));

    CreateToolBar();
    InsertBands();
    // The rebar's height decides the pad's; the text takes what the buttons leave.
    PlaceAtEdge(static_cast<LONG>(m_reBar.SendMessage(RB_GETBARHEIGHT, 0, 0)) + kPadMargin);
    m_reBar.SendMessage(RB_MINIMIZEBAND, kFileIconsBand, 0);
    m_reBar.SendMessage(RB_MAXIMIZEBAND, kInfoBand, FALSE);
    UpdateInfo();
    return FALSE; // the focus stays with the frame's panes
}

void CPresentPad::PlaceAtEdge(LONG height)
{
    if (m_position == 1)
        m_rect.top = m_rect.bottom - height;
    else
        m_rect.bottom = m_rect.top + height;
    RECT place = m_rect;
    ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<POINT*>(&place), 2);
    MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
}

BOOL CPresentPad::CreateToolBar()
{
    // The buttons in pictures from the desktop's icons; a switch stays pressed in while it is
    // on, and a command that cannot run now is greyed (UpdateButtons). The bar starts on the
    // pad; its band takes it into the rebar, which hands its notices on to the pad.
    CWinApp* app = AfxGetApp();
    RegisterPresentationBars(app ? app->m_hInstance : nullptr);
    const UINT bar
        = m_frame.GetPlayer().IsSlideshow() ? IDR_PRESENT_SLIDESHOW_BAR : IDR_PRESENT_VIEW_BAR;
    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS)
        || !m_toolBar.LoadToolBar(bar)) {
        if (m_toolBar.m_hWnd)
            m_toolBar.DestroyWindow(); // the pad still shows the picture's lines
        return FALSE;
    }
    for (const UINT id : kPadSwitches) {
        const int index = m_toolBar.CommandToIndex(id);
        if (index >= 0)
            m_toolBar.SetButtonStyle(index, TBBS_CHECKBOX);
    }
    m_toolBar.SendMessage(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    for (const UINT id : kPadDropDowns) {
        const int index = m_toolBar.CommandToIndex(id);
        if (index >= 0)
            m_toolBar.SetButtonStyle(index, m_toolBar.GetButtonStyle(index) | TBBS_DROPDOWN);
    }
    m_toolBar.SetBorders(0, 0, 0, 0);
    const SIZE size = m_toolBar.CalcFixedLayout(FALSE, TRUE);
    m_toolBar.MoveWindow(0, 0, size.cx, size.cy);
    return TRUE;
}

void CPresentPad::InsertBands()
{
    RECT bar {};
    if (m_toolBar.m_hWnd)
        ::GetWindowRect(m_toolBar.m_hWnd, &bar);
    const UINT barWidth = static_cast<UINT>(bar.right - bar.left);
    const UINT barHeight = static_cast<UINT>(bar.bottom - bar.top);
    REBARBANDINFO bands[] = {
        BandOf(::GetDlgItem(m_hWnd, IDC_PAD_INFO), kInfoWidth, barHeight),
        BandOf(::GetDlgItem(m_hWnd, IDC_PAD_FILE_ICONS), kFileIconsWidth, 0),
        BandOf(m_toolBar.m_hWnd, barWidth, barHeight),
    };
    for (REBARBANDINFO& band : bands)
        if (band.hwndChild)
            m_reBar.SendMessage(
                RB_INSERTBAND, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
}

BOOL CPresentPad::HitTest(POINT screen) const
{
    return ::PtInRect(&m_rect, screen);
}

void CPresentPad::UpdateInfo()
{
    if (!m_hWnd)
        return;
    const CSlideShowPlayer& player = m_frame.GetPlayer();
    CString text = player.GetInfoText();
    if (!text.IsEmpty()) {
        text += "\n";
        text += player.GetFileInfoText(m_frame.GetPaneRect(player.GetCurrentPane()));
        // The small icon of the file on show becomes the text band's image.
        const CImageItem* item = player.GetCurrentItem();
        const CString path = item ? ResolveShowPath(player.GetDocument(), item) : CString();
        SHFILEINFO file {};
        if (m_reBar.m_hWnd && !path.IsEmpty()
            && SHGetFileInfo(path, 0, &file, sizeof file, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)) {
            REBARBANDINFO band {};
            band.cbSize = sizeof band;
            band.fMask = RBBIM_IMAGE;
            band.iImage = file.iIcon;
            m_reBar.SendMessage(RB_SETBANDINFO, kInfoBand, reinterpret_cast<LPARAM>(&band));
        }
    }
    if (HWND info = ::GetDlgItem(m_reBar.m_hWnd ? m_reBar.m_hWnd : m_hWnd, IDC_PAD_INFO))
        ::SetWindowText(info, text);
    RedrawFileIcons();
    // The buttons' states follow every change the text shows.
    UpdateButtons();
}

void CPresentPad::RedrawFileIcons()
{
    if (HWND icons = ::GetDlgItem(m_reBar.m_hWnd ? m_reBar.m_hWnd : m_hWnd, IDC_PAD_FILE_ICONS))
        ::InvalidateRect(icons, nullptr, TRUE);
}

void CPresentPad::UpdateButtons()
{
    if (m_hWnd && m_toolBar.m_hWnd)
        m_toolBar.UpdateButtons(&m_frame, FALSE);
}

BOOL CPresentPad::OnPadKey(UINT message, WPARAM key, LPARAM flags)
{
    if (message == WM_SYSKEYDOWN) {
        if (key != VK_RETURN)
            return FALSE; // the system's own Alt keys
        CPresentFrame::StopActiveShow();
        return TRUE;
    }
    if (m_frame.m_hWnd)
        ::SendMessage(m_frame.m_hWnd, WM_KEYDOWN, key, flags);
    return TRUE;
}

LRESULT CPresentPad::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_PAD_FILE_ICONS)
            return 0; // only shows the icons
        // Enter and Esc, which the dialog manager makes into OK and Cancel, are keys of the
        // pad all the same.
        if (lParam == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            OnPadKey(WM_KEYDOWN, LOWORD(wParam) == IDOK ? VK_RETURN : VK_ESCAPE, 0);
            return 0;
        }
        // The buttons' commands are the frame's; the keys go back to it too.
        m_frame.OnCommandId(LOWORD(wParam));
        if (m_frame.m_hWnd && ::IsWindow(m_frame.m_hWnd))
            ::SetFocus(m_frame.m_hWnd);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (OnPadKey(message, wParam, lParam))
            return 0;
        break;
    case WM_ERASEBKGND: {
        RECT client {};
        GetClientRect(&client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header)
            break;
        if (header->code == TTN_GETDISPINFO) {
            // A button's tip names its command.
            auto* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
            if (const char* name = PresentationBarTip(static_cast<UINT>(header->idFrom)))
                snprintf(info->szText, sizeof info->szText, "%s", name);
            return 0;
        }
        if (header->code == TBN_DROPDOWN && header->hwndFrom == m_toolBar.m_hWnd) {
            m_frame.ShowDropDownMenu(
                static_cast<UINT>(reinterpret_cast<NMTOOLBAR*>(lParam)->iItem));
            return TBDDRET_DEFAULT;
        }
        break;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || item->CtlID != IDC_PAD_FILE_ICONS)
            break;
        FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        m_frame.GetPainter().DrawPadFileIcons(item->hDC, item->rcItem);
        return TRUE;
    }
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
