// imagewindow/image_frame.cpp
//
// The image window's frame: reuse by other windows through its registered messages, the
// close guard while one of its dialogs is open, its menus, keys and bars.
#include "imagewindow/image_frame.h"

#include "core/display_texts.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "core/string_resources.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_view.h"
#include "platform/afx/view.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_window_resources.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

// Connects the image window's frame to its document and view. Creation makes the bars first, then
// runs the base frame's creation, then loads the viewer's menu and keys; switching to the editor
// goes through that same last step. Status values pass through one formatter, which serves both to
// size the panes and to fill them. Requests from other windows arrive as messages and become calls
// on the active document, and closing or ending the session first asks the views, through the
// document, whether they can be left.
IMPLEMENT_DYNCREATE(CImageFrame, CBaseFrame)

BEGIN_MESSAGE_MAP(CImageFrame, CBaseFrame)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_QUERYENDSESSION()
ON_WM_SETFOCUS()
ON_REGISTERED_MESSAGE(WM_CORVA_OPENIMAGE, OnOpenImage)
ON_REGISTERED_MESSAGE(WM_CORVA_EDITIMAGE, OnEditImage)
ON_REGISTERED_MESSAGE(WM_CORVA_IMAGE_CONTINUE, OnImageContinue)
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
ON_COMMAND(ID_FRAME_EXPLORER, OnExplorer)
ON_COMMAND(ID_FRAME_CLOSE, OnCloseCommand)
END_MESSAGE_MAP()

namespace {

constexpr UINT kStatusBarId = 59393;
constexpr UINT kImageBarId = 59396;
// Callers name a pane by its number, not by its place in the bar: pane 4 has the id 0xE724, and
// PaneIndex finds its position from that.
constexpr UINT kPaneIdBase = 0xE720; // pane n has the id base + n

// The panes of the image window, in bar order behind the message pane, with their least
// widths and the widest values they usually show (a, b as SetStatusPane takes them): each
// pane is made wide enough for that value's text in the bar's font, and grows when it is
// given a wider one.
struct PaneRow {
    UINT pane;
    int width;
    DWORD_PTR widestA;
    DWORD_PTR widestB;
};
constexpr PaneRow kPanes[] = { { 4, 60, 9999, 9999 }, { 5, 100, 999999999, 0 },
    { 6, 70, 0xFFFFFFFFu /* 65535 x 65535 */, 0 }, { 7, 40, kZoomMax, 0 }, { 8, 16, 0, 0 } };

// The text pane shows for a and b.
CString PaneText(UINT pane, DWORD_PTR a, DWORD_PTR b)
{
    // 64 bytes are ample: the longest text of pane 6, "65535x65535", two tabs and "[65535/65535]",
    // takes 26 characters.
    char text[64] = "";
    const auto ua = static_cast<unsigned long>(a);
    const auto ub = static_cast<unsigned long>(b);
    switch (pane) {
    case 4:
        // Without a total the pane stays blank instead of showing "0/0".
        if (b)
            snprintf(text, sizeof text, "%lu/%lu", ua, ub);
        break;
    case 5:
        snprintf(text, sizeof text, "%s", FormatSizeText(a, TRUE).GetString());
        break;
    case 6:
        // Both values are packed, 16 bits to each half: a is width and height, b is frame and
        // frame count. With a = MAKELONG(800, 600) and b = MAKELONG(2, 5) the text is "800x600",
        // two tabs and "[2/5]". A count of 0 or 1 leaves the bracket out.
        if (HIWORD(b) > 1)
            snprintf(text, sizeof text, "%lux%lu\t\t[%lu/%lu]",
                static_cast<unsigned long>(LOWORD(a)), static_cast<unsigned long>(HIWORD(a)),
                static_cast<unsigned long>(LOWORD(b)), static_cast<unsigned long>(HIWORD(b)));
        else
            snprintf(text, sizeof text, "%lux%lu", static_cast<unsigned long>(LOWORD(a)),
                static_cast<unsigned long>(HIWORD(a)));
        break;
    case 7:
        if (a)
            snprintf(text, sizeof text, "%lu%%", ua);
        break;
    default:
        break;
    }
    return CString(text);
}

} // namespace

// Null without a document or with one of another class, so each handler here tests the result
// before using it.
CImageDoc* CImageFrame::GetImageDoc()
{
    return dynamic_cast<CImageDoc*>(GetActiveDocument());
}

int CImageFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // Registered before anything is looked up: the bars, the menu and the accelerators below all
    // load by resource id.
    RegisterImageWindowResources(AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr);
    if (!CreateBars())
        return -1;
    if (CBaseFrame::OnCreate(lpcs) == -1)
        return -1;
    // CreateBars has loaded the viewer's buttons only; this adds the menu and the keys. It needs
    // the finished window, hence its place at the end.
    SetEditorResources(FALSE);
    return 0;
}

void CImageFrame::OnDestroy()
{
    CBaseFrame::OnDestroy();
}

BOOL CImageFrame::CreateBars()
{
    if (!m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, kStatusBarId))
        return FALSE;
    // Position 0 is the message pane, so row i of kPanes sits at position i + 1 here and in the
    // loop below.
    UINT ids[std::size(kPanes) + 1] = { ID_SEPARATOR };
    for (size_t i = 0; i < std::size(kPanes); ++i)
        ids[i + 1] = kPaneIdBase + kPanes[i].pane;
    if (!m_statusBar.SetIndicators(ids, static_cast<int>(std::size(ids))))
        return FALSE;
    for (size_t i = 0; i < std::size(kPanes); ++i) {
        const PaneRow& row = kPanes[i];
        const int fit = m_statusBar.GetWidthForText(PaneText(row.pane, row.widestA, row.widestB));
        m_statusBar.SetPaneInfo(
            static_cast<int>(i + 1), ids[i + 1], SBPS_NORMAL, std::max(row.width, fit));
    }
    if (!m_imageBar.CreateEx(this, TBSTYLE_FLAT,
            WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY,
            RECT { 2, 2, 2, 2 }, kImageBarId))
        return FALSE;
    m_imageBar.SetWindowText(LoadResString(GetTitleStringId()));
    // A missing button table fails the whole creation: FALSE here becomes -1 in OnCreate, and the
    // window is not made.
    return LoadImageBar(IDR_IMAGE_BAR);
}

BOOL CImageFrame::LoadImageBar(UINT id)
{
    size_t count = 0;
    const UINT* buttons = FindImageBarButtons(id, &count);
    int cx = 0;
    int cy = 0;
    int pictures = 0;
    const DWORD* strip = FindImageBarPictures(id, &cx, &cy, &pictures);
    // Pictures are optional, buttons are not: a bar without a strip still loads.
    if (strip)
        m_imageBar.SetPictures(strip, cx, cy, pictures);
    if (!buttons || !m_imageBar.SetButtons(buttons, static_cast<int>(count)))
        return FALSE;
    // Zoom Out carries the zoom steps under its arrow.
    const int zoomOut = m_imageBar.CommandToIndex(33419);
    if (zoomOut >= 0)
        m_imageBar.SetButtonStyle(zoomOut, m_imageBar.GetButtonStyle(zoomOut) | TBBS_DROPDOWN);
    if (m_hWnd)
        RecalcLayout();
    return TRUE;
}

void CImageFrame::SetEditorResources(BOOL editing)
{
    const UINT id = editing ? IDR_IMAGE_EDITOR : IDR_IMAGE_WINDOW;
    HINSTANCE module = AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr;
    // Set before the menu is built, because GetResourceId, which selects that menu, reads this
    // flag.
    m_editing = editing ? TRUE : FALSE;
    BuildFrameMenu({}); // the menu of GetResourceId() with the "&Run" menu
    m_accel = ::LoadAccelerators(module, MAKEINTRESOURCE(id));
    LoadImageBar(editing ? IDR_IMAGE_EDITOR : IDR_IMAGE_BAR);
}

BOOL CImageFrame::PreTranslateMessage(MSG* pMsg)
{
    // The window's own keys are tried before the base class sees the message. While a modal dialog
    // has disabled the frame they are passed over, so a shortcut can't act behind the dialog.
    if (m_accel && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST
        && ::IsWindowEnabled(m_hWnd) && ::TranslateAccelerator(m_hWnd, m_accel, pMsg))
        return TRUE;
    return CBaseFrame::PreTranslateMessage(pMsg);
}

LRESULT CImageFrame::OnInitMenuPopup(WPARAM wParam, LPARAM lParam)
{
    return OnInitMenuPopupMessage(wParam, lParam);
}

// Gives -1 while the status bar has no window, so pane texts set that early are dropped without
// harm.
int CImageFrame::PaneIndex(UINT pane) const
{
    return m_statusBar.m_hWnd ? m_statusBar.CommandToIndex(kPaneIdBase + pane) : -1;
}

void CImageFrame::SetStatusPane(UINT pane, DWORD_PTR a, DWORD_PTR b)
{
    const int index = PaneIndex(pane);
    if (index < 0)
        return;
    const CString text = PaneText(pane, a, b);
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    // SetPaneInfo writes id, style and width together, so the present ones are read first and only
    // the width changes.
    m_statusBar.GetPaneInfo(index, id, style, width);
    const int fit = m_statusBar.GetWidthForText(text);
    // Panes only grow. A shorter text later keeps the width, so the bar doesn't shift with each
    // picture.
    if (fit > width)
        m_statusBar.SetPaneInfo(index, id, style, fit);
    m_statusBar.SetPaneText(index, text);
}

void CImageFrame::ClearStatusPane(UINT pane)
{
    const int index = PaneIndex(pane);
    if (index >= 0)
        m_statusBar.SetPaneText(index, "");
}

CString CImageFrame::GetStatusPaneText(UINT pane) const
{
    const int index = PaneIndex(pane);
    return index >= 0 ? m_statusBar.GetPaneText(index) : CString();
}

void CImageFrame::OnExplorer()
{
    CDocument* doc = GetActiveDocument();
    const CString path = doc ? doc->GetPathName() : CString();
    if (path.IsEmpty()) {
        RequestOpenWindow(1, nullptr, nullptr, 0);
        return;
    }
    RequestOpenWindow(1, GetFileFolder(path), GetFileName(path), 0);
}

void CImageFrame::OnCloseCommand()
{
    // Posted, not called: the close runs after this command has returned, and through the same
    // checks in OnClose as the title bar's button.
    PostMessage(WM_CLOSE);
}

BOOL CImageFrame::IsOwnLastPopup()
{
    return ::IsWindowEnabled(m_hWnd);
}

void CImageFrame::OnClose()
{
    if (!IsOwnLastPopup())
        return;
    // A view with unsaved edits may keep the window open.
    if (CImageDoc* doc = GetImageDoc()) {
        // Starts as TRUE, so the window closes if no view objects; a view refuses by writing FALSE
        // through the pointer.
        BOOL canClose = TRUE;
        doc->Notify(nullptr, kHintCanLeave, reinterpret_cast<DWORD_PTR>(&canClose));
        if (!canClose)
            return;
    }
    CBaseFrame::OnClose();
}

BOOL CImageFrame::OnQueryEndSession()
{
    // Unlike OnClose, this doesn't look for an open dialog: only the views' answer can hold up the
    // end of the session.
    BOOL canEnd = TRUE;
    if (CImageDoc* doc = GetImageDoc())
        doc->Notify(nullptr, kHintCanLeave, reinterpret_cast<DWORD_PTR>(&canEnd));
    return canEnd;
}

void CImageFrame::OnSetFocus(CWnd* pOldWnd)
{
    // Goes to CFrameWnd directly, passing over CBaseFrame. The focus then moves on to the active
    // view, so that typed keys reach it and not the frame.
    CFrameWnd::OnSetFocus(pOldWnd);
    if (CView* view = GetActiveView())
        ::SetFocus(view->m_hWnd);
}

LRESULT CImageFrame::OnOpenImage(WPARAM wParam, LPARAM lParam)
{
    // Takes ownership before any test, so the early returns free the strings too. The sender must
    // not use the array after the message is handled.
    std::unique_ptr<CString[]> pair(reinterpret_cast<CString*>(lParam));
    if (!pair)
        return 0;
    if (!IsOwnLastPopup()) {
        // The open dialog keeps the window; the request only brings the dialog forward.
        if (HWND popup = ::GetActiveWindow())
            ::SetForegroundWindow(popup);
        return 0;
    }
    if (CImageDoc* doc = GetImageDoc()) {
        doc->ExecuteAction(kActionDropList);
        // wParam 0 asks only for the window to come forward if it already shows this picture;
        // another value shows the picture again.
        doc->OpenImage(pair[0], pair[1], wParam == 0);
    }
    return 0;
}

LRESULT CImageFrame::OnEditImage(WPARAM, LPARAM)
{
    if (CImageDoc* doc = GetImageDoc())
        doc->RequestEdit(TRUE);
    return 0;
}

LRESULT CImageFrame::OnImageContinue(WPARAM, LPARAM)
{
    if (CImageDoc* doc = GetImageDoc())
        doc->ContinueInDirection();
    return 0;
}
