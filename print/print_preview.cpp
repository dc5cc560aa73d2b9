// print/print_preview.cpp
//
// The print preview dialog, its page windows and "Go to page". The job lays out its pages
// for the printer inside the preparation call; every layout callback pumps the dialog's
// messages, so the page windows repaint the part of the page just laid out and Stop is heard
// between pages. The page windows replay the same recorded pages the printer gets, scaled to
// their client area, with the pictures from the page list's cache.
#include "print/print_preview.h"

#include "core/dialogs/dialog_functions.h"
#include "core/picture_frame.h"
#include "core/settings.h"
#include "platform/afx/cmd_target.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/cursor_pictures.h"
#include "resources/corvan/print_dialogs.h"

#include <algorithm>

namespace {

// Create hands this name to CreateEx, so it must match the name registered below.
constexpr LPCTSTR kPageClass = "CORVA_WCN_PPREVIEWPAGE";
constexpr LPCTSTR kPrintPreviewSection = "PrintPreview";
constexpr int kAreaInset = 8; // between the page area's edge and a page window
// Both the thickness of the shadow strips and how far they are shifted from the page window's
// corner, in pixels.
constexpr int kShadow = 4;
constexpr DWORD kFitScaled = FIT_ENLARGE | FIT_VCENTER | FIT_HCENTER; // 0x1005

// Succeeds at once when the class is already known, because registering one name twice for the
// same module fails.
bool RegisterPageClass()
{
    WNDCLASS existing {};
    if (::GetClassInfo(nullptr, kPageClass, &existing))
        return true;
    WNDCLASS wc {};
    // Messages go through AfxWndProc to the CWnd object bound to the handle, which is how they
    // reach CPreviewPageWnd::WindowProc.
    wc.lpfnWndProc = &AfxWndProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kPageClass;
    return ::RegisterClass(&wc) != 0;
}

// Falls back to the system cross when the module has no cursor of that id, so the page window
// still shows a usable pointer.
HCURSOR PreviewCursor(UINT id)
{
    HINSTANCE module = AfxGetApp() ? AfxGetApp()->m_hInstance : nullptr;
    if (HCURSOR own = ::LoadCursor(module, MAKEINTRESOURCE(id)))
        return own;
    return ::LoadCursor(nullptr, IDC_CROSS);
}

// The pictures of a replay come from the page list's cache, which owns them.
struct CacheProviderData {
    PrintPageList* pages;
    const PrintPage* page;
    // Null when the print source sets no limit on the preview's pictures.
    const SIZE* limit;
};

// Turns the replay's plain callback into a call on the page list's cache. The data pointer leads
// to a struct on Paint's stack, so it must not be kept beyond the replay.
KitBitmap* CacheGet(LPCTSTR path, void* data, const CImageAdjust* adjust, CBaseItem* item,
    DWORD imagePage, const DWORD fitOptions[2], const RECT* frame)
{
    auto* d = static_cast<CacheProviderData*>(data);
    return d->pages->Cache().Get(
        path, d->page, adjust, item, d->limit, imagePage, fitOptions, frame);
}

// Deliberately empty: the pictures belong to the cache and serve later repaints, so a replay must
// not free them.
void CacheKeeps(KitBitmap*, void*) { }

// The control's outer rectangle, borders included, in the dialog's client coordinates. The casts
// treat the RECT as two consecutive POINTs, top-left and bottom-right.
RECT ClientRectOf(HWND dialog, int id)
{
    RECT r {};
    HWND item = ::GetDlgItem(dialog, id);
    ::GetWindowRect(item, &r);
    ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.left));
    ::ScreenToClient(dialog, reinterpret_cast<POINT*>(&r.right));
    return r;
}

void Deflate(RECT& r, int by)
{
    r.left += by;
    r.top += by;
    r.right -= by;
    r.bottom -= by;
}

} // namespace

// Registered once, on the first call, and then remembered. Registration gives 0 on failure, and 0
// is also WM_NULL, which is why the dialog's WindowProc tests for it separately.
UINT PrintPreviewMessage()
{
    static const UINT s_message = ::RegisterWindowMessage("WM_CORVA_PRINTPREVIEW");
    return s_message;
}

// ---- CPreviewPageWnd ---------------------------------------------------------------------------

std::unique_ptr<CPreviewPageWnd> CPreviewPageWnd::Create(
    CWnd* parent, const RECT& rect, SIZE pageSize, PrintPageList* pages, const SIZE* limit)
{
    if (!parent || !RegisterPageClass())
        return nullptr;
    // The constructor is private, so std::make_unique could not reach it. From here on the
    // unique_ptr frees the object on a failed return.
    std::unique_ptr<CPreviewPageWnd> window(new CPreviewPageWnd);
    window->m_pages = pages;
    // A width or height of at least 1 keeps the scale's denominators in InitContext from being
    // zero.
    window->m_pageWidth = std::max<LONG>(1, pageSize.cx);
    window->m_pageHeight = std::max<LONG>(1, pageSize.cy);
    if (limit) {
        // The limit is copied, so the caller's SIZE need not outlive the window.
        window->m_hasLimit = true;
        window->m_limit = *limit;
    }
    if (!window->CreateEx(0, kPageClass, "", WS_CHILD | WS_BORDER, rect.left, rect.top,
            rect.right - rect.left, rect.bottom - rect.top, parent->m_hWnd, nullptr))
        return nullptr;
    window->ShowWindow(SW_SHOW);
    window->UpdateWindow();
    return window;
}

// The parent may have destroyed its child windows already, so the handle is checked before it is
// destroyed here.
CPreviewPageWnd::~CPreviewPageWnd()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

// Maps page units to pixels. The whole page fills the client at level 0, and the numerators grow
// with the magnification. With a client 612 pixels wide and a page of 12240 twips, level 0 gives
// 612/12240, or 20 twips a pixel, and level 1 gives 1224/12240, or 10 twips a pixel. SetPage uses
// the same mapping without a device context, so painting and invalidation agree.
void CPreviewPageWnd::InitContext(RenderContext& context, HDC hdc) const
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    // A client area shrunk to nothing still gives a scale above zero.
    const int w = std::max<LONG>(1, client.right - client.left);
    const int h = std::max<LONG>(1, client.bottom - client.top);
    const int f = m_level + 1;
    context.Init(hdc, FALSE, &client, w * f, m_pageWidth, h * f, m_pageHeight, m_panX, m_panY,
        client.left, client.top, m_hWnd);
}

void CPreviewPageWnd::SetPage(PrintPage* page, const RECT* changed)
{
    // Pointers are compared, not contents. A null page is accepted and leaves the window blank.
    if (page != m_page) {
        m_page = page;
        Invalidate(TRUE);
        return;
    }
    // A completed page gets no more changes, so callbacks for later pages don't make it flicker.
    if (!page || page->m_complete)
        return;
    if (!changed) {
        Invalidate(TRUE);
        return;
    }
    RenderContext context;
    InitContext(context, nullptr);
    // Rounded outwards so that no pixel the change touched is left out.
    auto floorMap = [](LONG v, int num, int den) {
        // The product is formed in 64 bits because twips times magnified pixels can exceed 32
        // bits.
        const long long p = static_cast<long long>(v) * num;
        // C++ division truncates towards zero, which would round negative values up, so they are
        // negated first. For -5/2 this gives -((5 + 1) / 2) = -3, where plain division gives -2.
        return static_cast<LONG>(p >= 0 ? p / den : -((-p + den - 1) / den));
    };
    auto ceilMap = [](LONG v, int num, int den) {
        const long long p = static_cast<long long>(v) * num;
        return static_cast<LONG>(p >= 0 ? (p + den - 1) / den : -(-p / den));
    };
    // The left and top edges round down and the right and bottom edges round up. At 612/12240 with
    // no pan, a change from 1450 to 2910 twips is 72.5 to 145.5 pixels and invalidates 72 to 146.
    RECT r { floorMap(changed->left - context.originX, context.scaleXNum, context.scaleXDen)
            + context.offsetX,
        floorMap(changed->top - context.originY, context.scaleYNum, context.scaleYDen)
            + context.offsetY,
        ceilMap(changed->right - context.originX, context.scaleXNum, context.scaleXDen)
            + context.offsetX,
        ceilMap(changed->bottom - context.originY, context.scaleYNum, context.scaleYDen)
            + context.offsetY };
    ::InvalidateRect(m_hWnd, &r, TRUE);
}

// Replays the page in full. BeginPaint clips the output to the invalidated part, so the rectangle
// computed in SetPage limits what changes on screen.
void CPreviewPageWnd::Paint()
{
    PAINTSTRUCT ps {};
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    ::FillRect(hdc, &client, reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    if (m_page) {
        const int oldMode = ::SetBkMode(hdc, TRANSPARENT);
        RenderContext context;
        InitContext(context, hdc);
        // This must outlive the replay, as the provider below keeps its address.
        CacheProviderData data { m_pages, m_page, m_hasLimit ? &m_limit : nullptr };
        if (m_pages)
            context.provider = BitmapProvider { CacheGet, CacheKeeps, nullptr, &data };
        {
            CWaitCursor wait;
            m_page->Replay(&context);
        }
        // Undone in reverse order: first what the context changed in the device context, then the
        // background mode that was set before it.
        context.Restore();
        ::SetBkMode(hdc, oldMode);
    }
    ::EndPaint(m_hWnd, &ps);
}

// Keeps the view inside the page. At magnification f the client shows 1/f of the page, so the pan
// may reach the remaining (f - 1)/f, which is level/(level + 1). For a width of 12240 that is 6120
// at level 1 and 9180 at level 3. Level 0 needs no limit because OnZoom sets the pan to zero
// there.
void CPreviewPageWnd::ClampPan()
{
    if (m_level == 0)
        return;
    m_panX = std::clamp(m_panX, 0, MulDiv(m_pageWidth, m_level, m_level + 1));
    m_panY = std::clamp(m_panY, 0, MulDiv(m_pageHeight, m_level, m_level + 1));
}

void CPreviewPageWnd::OnZoom(int x, int y)
{
    const int oldFactor = m_level + 1;
    // Levels run 0, 1, 3 and back to 0, so clicks magnify 2 times, 4 times and then return to the
    // whole page.
    m_level = m_level == 0 ? 1 : m_level == 1 ? 3 : 0;
    if (m_level == 0) {
        m_panX = 0;
        m_panY = 0;
    } else {
        // The page point under the mouse stays where it is.
        const int newFactor = m_level + 1;
        RECT client {};
        ::GetClientRect(m_hWnd, &client);
        const int w = std::max<LONG>(1, client.right);
        const int h = std::max<LONG>(1, client.bottom);
        // The mouse is x * pageWidth / (w * factor) away from the pan, and the pan moves by the
        // difference of that distance between the two factors. With a width of 12240, w = 612 and
        // x = 306, going from 1 to 2 adds 3060. The point under the mouse was 6120 before and is
        // 3060 + 306 * 10 = 6120 after.
        m_panX += MulDiv(m_pageWidth, x * (newFactor - oldFactor), w * newFactor * oldFactor);
        m_panY += MulDiv(m_pageHeight, y * (newFactor - oldFactor), h * newFactor * oldFactor);
        ClampPan();
    }
    Invalidate(TRUE);
}

// Brings the clicked point to the middle of the client, as far as ClampPan allows. At level 0 the
// whole page is visible and there is nothing to move.
void CPreviewPageWnd::OnCentre(int x, int y)
{
    if (m_level == 0)
        return;
    const int factor = m_level + 1;
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    const int w = std::max<LONG>(1, client.right);
    const int h = std::max<LONG>(1, client.bottom);
    const POINT before = GetPan();
    // The distance from the middle is x - w / 2. Doubling both sides of the fraction avoids
    // halving an odd width. At level 1 with a width of 12240, w = 612 and x = 459, the shift is
    // 12240 * 306 / 2448 = 1530, which is 153 pixels at 10 twips each.
    m_panX += MulDiv(m_pageWidth, 2 * x - w, w * factor * 2);
    m_panY += MulDiv(m_pageHeight, 2 * y - h, h * factor * 2);
    ClampPan();
    // A click near the page's edge can be cancelled by the clamp, and then nothing needs
    // repainting.
    if (before.x != m_panX || before.y != m_panY)
        Invalidate(TRUE);
}

LRESULT CPreviewPageWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1; // the paint fills the whole client area
    case WM_LBUTTONDOWN:
        OnZoom(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        OnCentre(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_SETCURSOR:
        // The cursor announces what the next left click does: at level 3 that click returns to the
        // whole page. Hits outside the client area, such as the border, go to the default
        // handling.
        if (LOWORD(lParam) == HTCLIENT) {
            ::SetCursor(PreviewCursor(m_level == 0 ? kCursorZoom
                    : m_level == 1                 ? kCursorZoomIn
                                                   : kCursorZoomOut));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- CPrintPreviewDlg
// ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintPreviewDlg, CDialog)
ON_BN_CLICKED(IDC_PPV_FIRST, OnFirst)
ON_BN_CLICKED(IDC_PPV_LAST, OnLast)
ON_BN_CLICKED(IDC_PPV_NEXT, OnNext)
ON_BN_CLICKED(IDC_PPV_BACK, OnBack)
ON_BN_CLICKED(IDC_PPV_GOTO, OnGoto)
ON_BN_CLICKED(IDC_PPV_ONE_TWO, OnOneTwo)
END_MESSAGE_MAP()

CPrintPreviewDlg::CPrintPreviewDlg(CWnd* parent, IPrintJob* job)
    : m_job(job)
{
    m_pParentWnd = parent;
    IPrintSource* source = job ? job->GetSource() : nullptr;
    if (source) {
        DWORD single = 0;
        // If the source can't answer, the job is treated as one with several pages.
        if (SUCCEEDED(source->GetSinglePage(&single)))
            m_single = single != 0;
    }
    m_twoPages = !m_single;
    // Letter size in twips, 8.5 by 11 inches at 1440 to the inch, used when there are no printer
    // settings to ask.
    PageInfo page { nullptr, 12240, 15840, FALSE };
    if (job && job->PrinterSettingsPtr())
        job->GetPageInfo(&page, FALSE);
    // Width and height come unturned, so landscape swaps them: 12240 by 15840 becomes 15840 by
    // 12240. The page windows take their proportions from this size.
    m_pageSize
        = page.landscape ? SIZE { page.height, page.width } : SIZE { page.width, page.height };
    if (source) {
        // Asked after the page information is filled in, because the source receives that page
        // along with the request.
        DWORD use = 0;
        SIZE limit {};
        if (SUCCEEDED(source->GetPreviewBitmapLimit(&use, &limit, &page)) && use) {
            m_hasLimit = true;
            m_limit = limit;
        }
    }
    if (job)
        job->ClearPages();
}

// The page windows hold plain pointers to the job's pages and page list, so they must go before
// the pages are cleared. Left to the members' own destruction, they would outlive them.
CPrintPreviewDlg::~CPrintPreviewDlg()
{
    m_left.reset();
    m_right.reset();
    if (m_job)
        m_job->ClearPages(); // also empties the pictures' cache
}

INT_PTR CPrintPreviewDlg::DoModal()
{
    InitModalIndirect(FindPrintDialog(IDD_PRINT_PREVIEW), m_pParentWnd);
    const INT_PTR result = CDialog::DoModal();
    // Any result other than IDOK, including a dialog that could not be created, counts as cancel,
    // so the caller prints only after a clear yes.
    return result == IDOK ? IDOK : IDCANCEL;
}

// Positions are stored as DWORDs and cast back to signed, so a dialog on a monitor left of the
// primary one keeps its place: -100 is stored as 4294967196 and read as -100.
void CPrintPreviewDlg::LoadSettings()
{
    m_placed.left = static_cast<LONG>(ReadSettingDword(kPrintPreviewSection, "Left", 100));
    m_placed.top = static_cast<LONG>(ReadSettingDword(kPrintPreviewSection, "Top", 100));
    m_placed.right = static_cast<LONG>(ReadSettingDword(kPrintPreviewSection, "Right", 400));
    m_placed.bottom = static_cast<LONG>(ReadSettingDword(kPrintPreviewSection, "Bottom", 300));
    m_default = static_cast<int>(ReadSettingDword(kPrintPreviewSection, "Default", 1)) > 0;
    m_maximized = static_cast<int>(ReadSettingDword(kPrintPreviewSection, "Maximized", 0)) > 0;
    m_storedTwoPages = static_cast<int>(ReadSettingDword(kPrintPreviewSection, "TwoPages", 1)) > 0;
}

// Centres over the parent, or over the work area when there is no parent window. FitRectToWorkArea
// may shift the rectangle, but only its position is taken from it: the size stays as it was.
void CPrintPreviewDlg::Centre()
{
    RECT mine {};
    ::GetWindowRect(m_hWnd, &mine);
    RECT over {};
    if (m_pParentWnd && m_pParentWnd->m_hWnd)
        ::GetWindowRect(m_pParentWnd->m_hWnd, &over);
    else
        GetWorkArea(&over);
    const LONG w = mine.right - mine.left;
    const LONG h = mine.bottom - mine.top;
    RECT placed { (over.left + over.right - w) / 2, (over.top + over.bottom - h) / 2, 0, 0 };
    placed.right = placed.left + w;
    placed.bottom = placed.top + h;
    FitRectToWorkArea(&placed, FALSE);
    ::MoveWindow(m_hWnd, placed.left, placed.top, w, h, TRUE);
}

// Runs from WM_DESTROY, while the handle is still valid and the window's rectangle and state can
// be read.
void CPrintPreviewDlg::SaveSettings()
{
    RECT r {};
    ::GetWindowRect(m_hWnd, &r);
    WriteSettingDword(kPrintPreviewSection, "Left", static_cast<DWORD>(r.left));
    WriteSettingDword(kPrintPreviewSection, "Top", static_cast<DWORD>(r.top));
    WriteSettingDword(kPrintPreviewSection, "Right", static_cast<DWORD>(r.right));
    WriteSettingDword(kPrintPreviewSection, "Bottom", static_cast<DWORD>(r.bottom));
    WriteSettingDword(kPrintPreviewSection, "Default", m_default ? 1 : 0);
    WriteSettingDword(kPrintPreviewSection, "Maximized", ::IsZoomed(m_hWnd) ? 1 : 0);
    // A one-page job never showed the choice: what was stored stays.
    WriteSettingDword(
        kPrintPreviewSection, "TwoPages", m_single || m_onePage ? m_storedTwoPages : m_twoPages);
}

BOOL CPrintPreviewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadSettings();
    if (m_default)
        Centre();
    else if (!m_maximized)
        ::MoveWindow(m_hWnd, m_placed.left, m_placed.top, m_placed.right - m_placed.left,
            m_placed.bottom - m_placed.top, TRUE);
    else
        ::ShowWindow(m_hWnd, SW_MAXIMIZE);
    // Must be settled before CreatePageWindows, which uses it to divide the area and to decide
    // whether a right window is made.
    m_twoPages = m_storedTwoPages && !m_single;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    // The id list of EnableDlgItems ends with 0.
    if (m_single)
        EnableDlgItems(m_hWnd, FALSE, IDC_PPV_BACK, IDC_PPV_NEXT, IDC_PPV_FIRST, IDC_PPV_LAST,
            IDC_PPV_GOTO, IDC_PPV_ONE_TWO, 0);
    else
        UpdateNavigation();
    ::SetDlgItemText(m_hWnd, IDC_PPV_ONE_TWO, m_twoPages ? "&One/Two" : "Two/&One");
    CreatePageWindows();
    // New page windows have no page yet, so they are given one here.
    RefreshPages(nullptr);
    SetStatus("Preview is initialized");
    // Set last: the moves above also send WM_SIZE, and OnSize would otherwise take them for a
    // resize by the user and drop the default placement.
    m_initialised = TRUE;
    ::SetFocus(::GetDlgItem(m_hWnd, IDCANCEL));
    // FALSE tells the dialog manager to leave the focus on the button chosen above.
    return FALSE;
}

LRESULT CPrintPreviewDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The first background erase is taken as the sign that the dialog is showing. The message is
    // posted, not sent, so Prepare runs from the message loop after this erase has finished. The
    // flag keeps later erases from posting again.
    if (message == WM_ERASEBKGND && !m_posted) {
        // The work starts once the dialog is on screen.
        m_posted = TRUE;
        ::PostMessage(m_hWnd, PrintPreviewMessage(), 1, 0);
    } else if (message == PrintPreviewMessage() && message != 0) {
        if (wParam == 1)
            Prepare();
        return 0;
    }
    switch (message) {
    case WM_SYSCOMMAND:
        // The low four bits of a WM_SYSCOMMAND code are used by the system and must be masked off
        // before comparing. The screen saver is held back only while pages are being prepared.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE && m_state == kPreparing)
            return 1;
        break;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT { 300, 200 };
        return 0;
    }
    case WM_DESTROY:
        // Settings are read from the live window first. The page windows are then destroyed while
        // their parent still exists.
        SaveSettings();
        m_left.reset();
        m_right.reset();
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CPrintPreviewDlg::SetStatus(LPCTSTR text)
{
    ::SetDlgItemText(m_hWnd, IDC_PPV_STATUS, text);
}

// While the job is preparing, this counts the pages in the list so far and grows with them.
// Without a job or a list it is 0.
int CPrintPreviewDlg::PageCount() const
{
    PrintPageList* pages = m_job ? m_job->GetPages() : nullptr;
    return pages ? pages->GetCount() : 0;
}

// Lays out all pages inside one call that returns when the job is done or stopped. The state check
// keeps it from being entered twice, since messages are handled while it runs and the start
// message could arrive again.
void CPrintPreviewDlg::Prepare()
{
    if (!m_job || (m_state != kNotStarted && m_state != kInterrupted))
        return;
    m_stop = FALSE;
    SetStatus("Preparing preview...");
    m_job->ClearPages();
    // The page windows still point at pages that were just cleared. Their pointers are replaced
    // here, before any message is pumped that could make them paint.
    RefreshPages(nullptr);
    UpdateNavigation();
    m_state = kPreparing;
    ::SetDlgItemText(m_hWnd, IDCANCEL, "Stop");
    ::SetFocus(::GetDlgItem(m_hWnd, IDCANCEL));
    // A local copy of the handle, because the dialog can be destroyed by a message handled during
    // BuildPages. In that case nothing more of it may be touched.
    const HWND self = m_hWnd;
    m_job->BuildPages(&LayoutCallback, this);
    if (!::IsWindow(self))
        return;
    // The stop flag alone decides the outcome; what BuildPages returns is not looked at.
    m_state = m_stop ? kInterrupted : kCompleted;
    ::SetDlgItemText(m_hWnd, IDCANCEL, "Close");
    // One button serves two purposes: OnOK looks at the state to tell "&Print" from "Continue".
    HWND print = ::GetDlgItem(m_hWnd, IDOK);
    ::EnableWindow(print, TRUE);
    ::SetWindowText(print, m_state == kInterrupted ? "Continue" : "&Print");
    ::SetFocus(print);
    SetStatus(m_state == kInterrupted ? "Preview is interrupted"
                                      : "Preview is completed. Click the left mouse button to "
                                        "zoom, the right button to adjust the position.");
    RefreshPages(nullptr);
    // A job that came out as one page has no second page to show beside it, and nothing to
    // switch between.
    m_onePage = m_state == kCompleted && PageCount() == 1;
    if (m_onePage) {
        if (m_twoPages)
            ShowTwoPages(FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PPV_ONE_TWO), FALSE);
    }
    UpdateNavigation();
}

// Called by the job during BuildPages. Returning FALSE asks the job to stop. Messages are pumped
// first, so a click on Stop takes effect before the display is brought up to date.
BOOL CPrintPreviewDlg::LayoutCallback(void* data, int total, const RECT* changed)
{
    auto* self = static_cast<CPrintPreviewDlg*>(data);
    if (!PumpDialogMessages(self->m_hWnd, &self->m_stop))
        return FALSE;
    PrintPageList* pages = self->m_job->GetPages();
    // The page being worked on is one past the completed ones: with 3 of 10 complete the text says
    // 4/10. After the last page the limit keeps it at 10/10 instead of 11/10. A total of 0 or less
    // means it is not known, and no total is shown.
    const int next = (pages ? pages->GetCompleteCount() : 0) + 1;
    CString text;
    if (total > 0)
        text.Format("Preparing preview page %d/%d...", std::min(next, total), total);
    else
        text.Format("Preparing preview page %d...", next);
    self->SetStatus(text);
    self->RefreshPages(changed);
    self->UpdateNavigation();
    return TRUE;
}

// Completed ends the dialog with IDOK, and preparing ignores the command. Otherwise the
// preparation starts over, and as Prepare clears the pages, "Continue" begins again at the first
// one.
void CPrintPreviewDlg::OnOK()
{
    if (m_state == kCompleted) {
        EndDialog(IDOK);
        return;
    }
    if (m_state == kPreparing)
        return;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), FALSE);
    m_state = kNotStarted;
    Prepare();
}

void CPrintPreviewDlg::OnCancel()
{
    // BuildPages is still running further up the call stack, so the dialog can't be ended here.
    // Setting the flag makes the next layout callback return FALSE.
    if (m_state == kPreparing) {
        m_stop = TRUE; // the preparation ends as interrupted
        return;
    }
    EndDialog(IDCANCEL);
}

// Hands the windows the pages at the current index and the one after it. A null rectangle means
// that no particular part changed.
void CPrintPreviewDlg::RefreshPages(const RECT* changed)
{
    PrintPageList* pages = m_job ? m_job->GetPages() : nullptr;
    if (m_left)
        m_left->SetPage(pages ? pages->GetPage(m_current) : nullptr, changed);
    if (m_right)
        m_right->SetPage(pages ? pages->GetPage(m_current + 1) : nullptr, changed);
}

void CPrintPreviewDlg::UpdateNavigation()
{
    if (m_single)
        return;
    const int count = PageCount();
    HWND back = ::GetDlgItem(m_hWnd, IDC_PPV_BACK);
    HWND next = ::GetDlgItem(m_hWnd, IDC_PPV_NEXT);
    // No pages yet: the labels go back to bare arrows, so no numbers from an earlier preparation
    // remain.
    if (count <= m_first) {
        EnableDlgItems(m_hWnd, FALSE, IDC_PPV_BACK, IDC_PPV_NEXT, IDC_PPV_FIRST, IDC_PPV_LAST,
            IDC_PPV_GOTO, 0);
        ::SetWindowText(back, "&<<");
        ::SetWindowText(next, ">&>");
        return;
    }
    const BOOL canBack = m_current > m_first;
    CString text;
    text.Format("&<< %d/%d", m_current + 1, count);
    ::SetWindowText(back, text);
    ::EnableWindow(back, canBack);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PPV_FIRST), canBack);
    // An index from 0, which may lie past the end when the last page stands alone on the left.
    // With 5 pages shown in twos and m_current = 2, the buttons read 3/5 and 4/5 and Next is
    // enabled. At m_current = 4, lastShown is 5, so the right label is a bare arrow and Next is
    // disabled.
    const int lastShown = m_twoPages ? m_current + 1 : m_current;
    const BOOL canNext = lastShown + 1 < count;
    if (lastShown < count)
        text.Format("%d/%d >&>", lastShown + 1, count);
    else
        text = ">&>";
    ::SetWindowText(next, text);
    ::EnableWindow(next, canNext);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PPV_LAST), canNext);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PPV_GOTO), canBack || canNext);
}

// All navigation ends here. The focused id names the button that was used, so the focus can be
// moved if that button becomes disabled.
void CPrintPreviewDlg::MoveTo(int index, int focusedId)
{
    // With 6 pages in twos, the last index 5 becomes 4, and pages 5 and 6 are shown.
    if (m_twoPages && index % 2 != 0)
        --index; // the left page always has an even index
    m_current = std::max(index, m_first);
    RefreshPages(nullptr);
    UpdateNavigation();
    HWND focused = ::GetDlgItem(m_hWnd, focusedId);
    // A disabled button that kept the focus would leave the keyboard without a target.
    // UpdateNavigation must have run before this test. The focus goes to the button for the
    // opposite direction, or to "Go to page" if that one is disabled too.
    if (focused && !::IsWindowEnabled(focused)) {
        int opposite = 0;
        switch (focusedId) {
        case IDC_PPV_FIRST:
            opposite = IDC_PPV_LAST;
            break;
        case IDC_PPV_LAST:
            opposite = IDC_PPV_FIRST;
            break;
        case IDC_PPV_NEXT:
            opposite = IDC_PPV_BACK;
            break;
        default:
            opposite = IDC_PPV_NEXT;
            break;
        }
        HWND target = ::GetDlgItem(m_hWnd, opposite);
        if (!::IsWindowEnabled(target))
            target = ::GetDlgItem(m_hWnd, IDC_PPV_GOTO);
        ::SetFocus(target);
    }
}

void CPrintPreviewDlg::OnFirst()
{
    if (!m_single)
        MoveTo(m_first, IDC_PPV_FIRST);
}

// During preparation this goes to the last page laid out so far.
void CPrintPreviewDlg::OnLast()
{
    if (!m_single && PageCount() > 0)
        MoveTo(PageCount() - 1, IDC_PPV_LAST);
}

void CPrintPreviewDlg::OnNext()
{
    // In two-page view the step is a whole pair, which keeps the left index even.
    const int step = m_twoPages ? 2 : 1;
    if (!m_single && m_current + step < PageCount())
        MoveTo(m_current + step, IDC_PPV_NEXT);
}

void CPrintPreviewDlg::OnBack()
{
    const int step = m_twoPages ? 2 : 1;
    if (!m_single && m_current - step >= m_first)
        MoveTo(m_current - step, IDC_PPV_BACK);
}

void CPrintPreviewDlg::OnGoto()
{
    const int count = PageCount();
    if (m_single || count <= m_first)
        return;
    // The dialog speaks in page numbers from 1, while the indexes here start at 0, hence the + 1
    // on the way in and the - 1 on the way out.
    CGotoPageDlg dialog(this, static_cast<UINT>(m_first + 1), static_cast<UINT>(count),
        static_cast<UINT>(std::max(m_current, m_first) + 1));
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog accepts numbers outside its range, so they are limited here. With 5 pages, 0
    // leads to the first page and 99 to index 4.
    const int index = std::clamp(static_cast<int>(dialog.m_number) - 1, m_first, count - 1);
    MoveTo(index, IDC_PPV_GOTO);
}

void CPrintPreviewDlg::OnOneTwo()
{
    if (m_single || m_onePage)
        return;
    ShowTwoPages(!m_twoPages);
}

void CPrintPreviewDlg::ShowTwoPages(BOOL two)
{
    // Set first, because PageRects reads it to decide whether the area is divided.
    m_twoPages = two;
    RECT rects[2] {};
    PageRects(rects);
    if (!m_twoPages) {
        m_right.reset();
        if (m_left)
            ::MoveWindow(m_left->m_hWnd, rects[0].left, rects[0].top,
                rects[0].right - rects[0].left, rects[0].bottom - rects[0].top, TRUE);
    } else {
        if (m_left)
            ::MoveWindow(m_left->m_hWnd, rects[0].left, rects[0].top,
                rects[0].right - rects[0].left, rects[0].bottom - rects[0].top, TRUE);
        m_right = CPreviewPageWnd::Create(this, rects[1], m_pageSize,
            m_job ? m_job->GetPages() : nullptr, m_hasLimit ? &m_limit : nullptr);
    }
    // Follows the moves above, since the shadows are measured from where the page windows now
    // stand.
    PlaceShadows();
    RepaintArea();
    // A single view can stand on an odd index. Stepping back one puts that page on the right,
    // beside its even neighbour.
    if (m_twoPages && m_current % 2 != 0)
        --m_current;
    // A newly created right window has no page until this call.
    RefreshPages(nullptr);
    UpdateNavigation();
    ::SetDlgItemText(m_hWnd, IDC_PPV_ONE_TWO, m_twoPages ? "&One/Two" : "Two/&One");
}

// Divides the area control down the middle for two pages and fits the page into each part. In
// single view both entries hold the same rectangle, of which the first is used.
void CPrintPreviewDlg::PageRects(RECT rects[2]) const
{
    RECT area {};
    ::GetClientRect(::GetDlgItem(m_hWnd, IDC_PPV_AREA), &area);
    const RECT placed = ClientRectOf(m_hWnd, IDC_PPV_AREA);
    ::OffsetRect(&area, placed.left, placed.top);
    RECT frames[2] = { area, area };
    if (m_twoPages) {
        const LONG middle = (area.left + area.right) / 2;
        frames[0].right = middle;
        frames[1].left = middle;
    }
    for (int i = 0; i < 2; ++i) {
        // An area 600 wide starting at 0 has halves 0 to 300 and 300 to 600, which become 8 to 292
        // and 308 to 592.
        Deflate(frames[i], kAreaInset);
        rects[i] = RECT {};
        // When the dialog is too small for the inset, the rectangle stays empty instead of being
        // fitted to an inverted frame.
        if (frames[i].right > frames[i].left && frames[i].bottom > frames[i].top)
            FitRectToFrame(&rects[i], &frames[i], m_pageSize.cx, m_pageSize.cy, kFitScaled);
    }
}

// Create can return null, so the other methods test both windows before using them.
void CPrintPreviewDlg::CreatePageWindows()
{
    RECT rects[2] {};
    PageRects(rects);
    PrintPageList* pages = m_job ? m_job->GetPages() : nullptr;
    const SIZE* limit = m_hasLimit ? &m_limit : nullptr;
    m_left = CPreviewPageWnd::Create(this, rects[0], m_pageSize, pages, limit);
    if (m_twoPages)
        m_right = CPreviewPageWnd::Create(this, rects[1], m_pageSize, pages, limit);
    PlaceShadows();
}

void CPrintPreviewDlg::PlacePageWindows()
{
    RECT rects[2] {};
    PageRects(rects);
    // The right window is null in single view and both are null while the dialog is still being
    // set up, when OnSize can already lead here.
    CPreviewPageWnd* windows[2] = { m_left.get(), m_right.get() };
    for (int i = 0; i < 2; ++i)
        if (windows[i])
            ::MoveWindow(windows[i]->m_hWnd, rects[i].left, rects[i].top,
                rects[i].right - rects[i].left, rects[i].bottom - rects[i].top, TRUE);
    PlaceShadows();
}

void CPrintPreviewDlg::PlaceShadows()
{
    // One row for each page window: the strip below it, then the strip to its right.
    const int shadows[2][2] = { { IDC_PPV_LEFT_BOTTOM_SHADOW, IDC_PPV_LEFT_RIGHT_SHADOW },
        { IDC_PPV_RIGHT_BOTTOM_SHADOW, IDC_PPV_RIGHT_RIGHT_SHADOW } };
    CPreviewPageWnd* windows[2] = { m_left.get(), m_right.get() };
    for (int i = 0; i < 2; ++i) {
        HWND bottom = ::GetDlgItem(m_hWnd, shadows[i][0]);
        HWND right = ::GetDlgItem(m_hWnd, shadows[i][1]);
        if (!windows[i] || !windows[i]->m_hWnd) {
            ::ShowWindow(bottom, SW_HIDE);
            ::ShowWindow(right, SW_HIDE);
            continue;
        }
        // The strips meet at the lower right corner. For a window from (10, 20) to (210, 280), the
        // bottom strip starts at (14, 280) and is 200 wide, and the right strip starts at (210,
        // 24) and is 256 high.
        RECT r {};
        ::GetWindowRect(windows[i]->m_hWnd, &r);
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.left));
        ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.right));
        ::SetWindowPos(bottom, nullptr, r.left + kShadow, r.bottom, r.right - r.left, kShadow,
            SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ::SetWindowPos(right, nullptr, r.right, r.top + kShadow, kShadow,
            r.bottom - r.top - kShadow, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void CPrintPreviewDlg::RepaintArea()
{
    RECT area = ClientRectOf(m_hWnd, IDC_PPV_AREA);
    // Less than kAreaInset, so the places the page windows may have left are inside the repainted
    // part.
    Deflate(area, 6);
    ::InvalidateRect(m_hWnd, &area, TRUE);
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_PPV_AREA), nullptr, TRUE);
}

void CPrintPreviewDlg::OnSize(UINT type, int cx, int cy)
{
    // A minimised dialog has no useful client size, so the layout is left alone.
    if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)
        return;
    HWND area = ::GetDlgItem(m_hWnd, IDC_PPV_AREA);
    HWND status = ::GetDlgItem(m_hWnd, IDC_PPV_STATUS);
    // WM_SIZE can arrive before the controls have been created.
    if (!area || !status)
        return;
    // Once the size changes after initialisation, the saved rectangle is used at the next start
    // instead of centring.
    if (m_initialised)
        m_default = FALSE;
    const RECT placed = ClientRectOf(m_hWnd, IDC_PPV_AREA);
    const RECT button = ClientRectOf(m_hWnd, IDOK);
    const RECT line = ClientRectOf(m_hWnd, IDC_PPV_STATUS);
    const int gap = std::max<LONG>(0, placed.top - button.bottom);
    const int statusHeight = line.bottom - line.top;
    const int width = std::max(0, cx - 2 * static_cast<int>(placed.left));
    const int height = std::max(0, cy - static_cast<int>(placed.top) - statusHeight - 2 * gap);
    ::MoveWindow(area, placed.left, placed.top, width, height, TRUE);
    ::MoveWindow(status, placed.left, cy - gap - statusHeight, width, statusHeight, TRUE);
    PlacePageWindows();
    RECT below { 0, std::max<LONG>(0, placed.top - 2), cx, cy };
    ::InvalidateRect(m_hWnd, &below, TRUE);
}

// ---- CGotoPageDlg ------------------------------------------------------------------------------

CGotoPageDlg::CGotoPageDlg(CWnd* parent, UINT lowest, UINT highest, UINT current)
    : m_number(current)
    , m_lowest(lowest)
    , m_highest(highest)
{
    m_pParentWnd = parent;
}

INT_PTR CGotoPageDlg::DoModal()
{
    InitModalIndirect(FindPrintDialog(IDD_GOTO_PAGE), m_pParentWnd);
    return CDialog::DoModal();
}

// Fills both the spin control and the number field, so the current page can be confirmed without
// typing.
BOOL CGotoPageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND spin = ::GetDlgItem(m_hWnd, IDC_PPV_PAGE_SPIN);
    ::SendMessage(spin, UDM_SETRANGE32, m_lowest, m_highest);
    ::SendMessage(spin, UDM_SETPOS32, 0, static_cast<LPARAM>(m_number));
    ::SetDlgItemInt(m_hWnd, IDC_PPV_PAGE_NUMBER, m_number, FALSE);
    return TRUE;
}

void CGotoPageDlg::OnOK()
{
    BOOL ok = FALSE;
    // Fails on an empty field, on text that is no number and on a value too large for a UINT. The
    // dialog then stays open with m_number unchanged. The range is not tested here: OnGoto limits
    // the number.
    const UINT number = ::GetDlgItemInt(m_hWnd, IDC_PPV_PAGE_NUMBER, &ok, FALSE);
    if (!ok) {
        ::MessageBox(m_hWnd, "Please enter a page number.", "Glimmora", MB_OK | MB_ICONSTOP);
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_PPV_PAGE_NUMBER));
        return;
    }
    m_number = number;
    EndDialog(IDOK);
}
