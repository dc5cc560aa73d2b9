// slideshow/setup/text_layout_dialog.cpp
//
// The captions page: reading and storing the caption fields, the caption rectangle in
// percent of the screen and in preview pixels, dragging it, and the preview.
#include "slideshow/setup/text_layout_dialog.h"

#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/text_template_dialog.h"
#include "core/registered_messages.h"
#include "core/text_template.h"
#include "resources/corvan/slideshow_setup_dialogs.h"

namespace {

constexpr DWORD kHelpCaptionsPage = 8100;
constexpr UINT kCaptionsTabText = 59671;
constexpr int kCaptionFieldUse = 9;
// The values the player fills into a caption beside the fields: the slide number and count,
// the page of a picture of several pages and their count.
constexpr DWORD kCaptionSpecialValues
    = kTemplateImageIndex | kTemplateTotalImages | kTemplateImagePage | kTemplateTotalImagePages;
// Any stored alpha below 255 ticks the Transparent box, and a ticked box is stored as 96, so a
// stored 200 comes back as 96 after the page is saved.
constexpr DWORD kOpaque = 255;
constexpr DWORD kTransparent = 96;
constexpr LONG kResetPercent = 50;

// The position in these lists is the stored value: the combo boxes exchange their selected index
// with captionHAlign and captionVAlign, so the order is fixed and the boxes must not sort.
const char* const kHorizontal[] = { "Left", "Center", "Right" };
const char* const kVertical[] = { "Top", "Center", "Bottom" };

BOOL TextLayoutDialogChecked(HWND dialog, int id)
{
    return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

} // namespace

BEGIN_MESSAGE_MAP(CTextLayoutDlg, CSlideShowSetupPage)
ON_REGISTERED_MESSAGE(WM_CORVA_RELOAD_PROFILE, OnReloadProfile)
ON_REGISTERED_MESSAGE(WM_CORVA_BEGIN_TRACK, OnBeginTrack)
ON_REGISTERED_MESSAGE(WM_CORVA_TRACKING, OnTracking)
END_MESSAGE_MAP()

CTextLayoutDlg::CTextLayoutDlg(CSlideShowProfile* profile, CCorvaDoc* document, BOOL exportPage)
    : CSlideShowSetupPage(exportPage ? IDD_SHOW_CAPTIONS : IDD_SLIDESHOW_CAPTIONS, kCaptionsTabText)
    , m_profile(profile)
    , m_document(document)
    , m_exportPage(exportPage)
{
    m_nIDHelp = kHelpCaptionsPage;
    // Hatching and handles lie inside the rectangle, so they stay visible when the caption fills
    // the whole preview. The sizes below are preview pixels, not percent.
    m_tracker.m_nStyle = CRectTracker::hatchInside | CRectTracker::resizeInside;
    m_tracker.m_sizeMin = SIZE { 10, 10 };
    m_tracker.m_nHandleSize = 10;
}

CTextLayoutDlg::~CTextLayoutDlg() = default;

// Turns the stored left, top, width and height percentages into preview pixels, rounding down. In
// a 400 by 300 area 10, 80, 50, 15 gives left 40, top 240, right 240, bottom 285.
RECT CTextLayoutDlg::RectFromPercent(const LONG stored[4], int width, int height)
{
    LONG p[4] = { stored[0], stored[1], stored[2], stored[3] };
    for (LONG v : p)
        if (v < 0 || v > 100) {
            // One value outside 0 to 100 discards all four, giving a rectangle of half the area's
            // size that starts at its middle. Only the local copy changes; the stored values stay
            // until the page is saved.
            for (LONG& reset : p)
                reset = kResetPercent;
            break;
        }
    RECT r;
    r.left = p[0] * width / 100;
    r.top = p[1] * height / 100;
    r.right = r.left + p[2] * width / 100;
    r.bottom = r.top + p[3] * height / 100;
    return r;
}

// The inverse of RectFromPercent. The added 1 makes up for its rounding down: 33 percent of 350 is
// pixel 115, and 115 * 100 / 350 would give 32, while 116 gives 33 again. This returns the same
// percentages for areas of more than 100 pixels.
void CTextLayoutDlg::PercentFromRect(const RECT& r, int width, int height, LONG percent[4])
{
    // An empty area would divide by zero; the caller's array is then left as it was.
    if (width <= 0 || height <= 0)
        return;
    percent[0] = (r.left + 1) * 100 / width;
    percent[1] = (r.top + 1) * 100 / height;
    percent[2] = (r.right - r.left + 1) * 100 / width;
    percent[3] = (r.bottom - r.top + 1) * 100 / height;
}

// The combo strings and the preview's size have to be ready before the base class opens the page,
// because its data exchange runs ReadProfile, which selects combo entries and scales the rectangle
// to the preview.
BOOL CTextLayoutDlg::OnInitDialog()
{
    for (const char* text : kHorizontal)
        SendDlgItemMessage(IDC_CAP_HALIGN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    for (const char* text : kVertical)
        SendDlgItemMessage(IDC_CAP_VALIGN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    HWND preview = ::GetDlgItem(m_hWnd, IDC_CAP_PREVIEW);
    if (!preview) {
        CSlideShowSetupPage::OnInitDialog();
        return TRUE;
    }
    // Presses in the preview start a drag of the caption rectangle.
    ::SetWindowLongPtr(preview, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The page pointer is stored before the procedure is replaced, so PreviewProc finds its page
    // from the first message on. The old procedure is kept for everything PreviewProc does not
    // handle itself.
    m_previewProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PreviewProc)));
    RECT client {};
    ::GetClientRect(preview, &client);
    m_previewWidth = client.right;
    m_previewHeight = client.bottom;
    m_tracker.m_areaWidth = m_previewWidth;
    m_tracker.m_areaHeight = m_previewHeight;
    m_tracker.m_owner = m_hWnd;
    CSlideShowSetupPage::OnInitDialog();
    return TRUE;
}

// Loads the controls and the edit members from the profile, replacing whatever was changed on the
// page but not yet saved. The enabling rules come last because they read the check boxes set here.
void CTextLayoutDlg::ReadProfile()
{
    const CSlideShowSettings& s = m_profile->settings;
    m_font = s.captionFont;
    m_template = s.captionText;
    ::SetDlgItemText(m_hWnd, IDC_CAP_TEXT, m_template);
    m_textColor.SetColor(s.captionTextColor);
    m_backColor.SetColor(s.captionBackColor);
    if (m_previewWidth > 0) {
        m_tracker.m_rect = RectFromPercent(s.captionRect, m_previewWidth, m_previewHeight);
        ShowPercent();
    }
    ShowFont();
    ::CheckDlgButton(m_hWnd, IDC_CAP_BACKGROUND, s.captionBackground ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(
        m_hWnd, IDC_CAP_TRANSPARENT, s.captionBackAlpha < kOpaque ? BST_CHECKED : BST_UNCHECKED);
    // captionVAlign is read differently by the two forms of the page: the export page has only top
    // (0) and bottom (any other value), while the show's page uses it as an index into kVertical,
    // where 1 is Center.
    if (m_exportPage) {
        ::CheckDlgButton(m_hWnd, IDC_CAP_OUTPUT, s.showCaptions ? BST_CHECKED : BST_UNCHECKED);
        ::CheckDlgButton(
            m_hWnd, IDC_CAP_OVER_IMAGE, s.captionOverImage ? BST_CHECKED : BST_UNCHECKED);
        ::CheckRadioButton(m_hWnd, IDC_CAP_AT_TOP, IDC_CAP_AT_BOTTOM,
            s.captionVAlign ? IDC_CAP_AT_BOTTOM : IDC_CAP_AT_TOP);
    } else {
        SendDlgItemMessage(IDC_CAP_HALIGN, CB_SETCURSEL, s.captionHAlign, 0);
        SendDlgItemMessage(IDC_CAP_VALIGN, CB_SETCURSEL, s.captionVAlign, 0);
    }
    ApplyOutputRule();
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_CAP_PREVIEW), nullptr, TRUE);
}

void CTextLayoutDlg::ShowPercent()
{
    LONG p[4] = {};
    PercentFromRect(m_tracker.m_rect, m_previewWidth, m_previewHeight, p);
    // Same order as the percent array: left, top, width, height.
    const int ids[] = { IDC_CAP_LEFT, IDC_CAP_TOP, IDC_CAP_WIDTH, IDC_CAP_HEIGHT };
    for (int i = 0; i < 4; ++i) {
        CString text;
        text.Format("%ld", static_cast<long>(p[i]));
        ::SetDlgItemText(m_hWnd, ids[i], text);
    }
}

void CTextLayoutDlg::ShowFont()
{
    ::SetDlgItemText(m_hWnd, IDC_CAP_FONT_NAME, m_font.lf.lfFaceName);
    CString size;
    // A LOGFONT height is negative when it gives the character height and positive when it gives
    // the cell height; only its size is shown, so -16 and 16 read the same.
    const int height = m_font.lf.lfHeight < 0 ? -m_font.lf.lfHeight : m_font.lf.lfHeight;
    size.Format("Size: %d", PixelsToPoints(height));
    ::SetDlgItemText(m_hWnd, IDC_CAP_FONT_SIZE, size);
}

// The back colour needs a ticked background box and, on the export page, ticked caption output as
// well. The show's page has no output switch and counts as on.
void CTextLayoutDlg::ApplyBackgroundRule()
{
    const BOOL output = !m_exportPage || TextLayoutDialogChecked(m_hWnd, IDC_CAP_OUTPUT);
    EnableDlgItems(m_hWnd, output && TextLayoutDialogChecked(m_hWnd, IDC_CAP_BACKGROUND),
        IDC_CAP_BACK_COLOR, 0);
}

void CTextLayoutDlg::ApplyOutputRule()
{
    if (m_exportPage)
        EnableDlgItemsByCheck(m_hWnd, IDC_CAP_OUTPUT, IDC_CAP_TEXT_BUTTON, IDC_CAP_TEXT,
            IDC_CAP_FONT_BUTTON, IDC_CAP_FONT_NAME, IDC_CAP_FONT_SIZE, IDC_CAP_TEXT_LABEL,
            IDC_CAP_TEXT_COLOR, IDC_CAP_BACKGROUND, IDC_CAP_BACK_COLOR, IDC_CAP_POSITION_LABEL,
            IDC_CAP_AT_TOP, IDC_CAP_AT_BOTTOM, IDC_CAP_TRANSPARENT, IDC_CAP_OVER_IMAGE, 0);
    // Has to follow the call above, which switches the back colour along with the other controls
    // and would leave it enabled without a background.
    ApplyBackgroundRule();
}

// Loading goes through ReadProfile; saving writes the controls and members to the profile. Font
// and template edits wait in m_font and m_template until then, so choosing them does not touch the
// profile.
void CTextLayoutDlg::DoDataExchange(CDataExchange* pDX)
{
    CSlideShowSetupPage::DoDataExchange(pDX);
    DDX_ColorCtrl(pDX, IDC_CAP_TEXT_COLOR, m_textColor);
    DDX_ColorCtrl(pDX, IDC_CAP_BACK_COLOR, m_backColor);
    if (!pDX->m_bSaveAndValidate) {
        ReadProfile();
        return;
    }
    CSlideShowSettings& s = m_profile->settings;
    if (m_exportPage) {
        s.showCaptions = TextLayoutDialogChecked(m_hWnd, IDC_CAP_OUTPUT) ? 1 : 0;
        s.captionVAlign = TextLayoutDialogChecked(m_hWnd, IDC_CAP_AT_BOTTOM) ? 1 : 0;
        s.captionHAlign = 0;
        s.captionOverImage = TextLayoutDialogChecked(m_hWnd, IDC_CAP_OVER_IMAGE) ? 1 : 0;
    } else {
        const LRESULT h = SendDlgItemMessage(IDC_CAP_HALIGN, CB_GETCURSEL, 0, 0);
        const LRESULT v = SendDlgItemMessage(IDC_CAP_VALIGN, CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL gives -1 when nothing is selected, as after a stored value beyond the list;
        // the stored alignment is then kept.
        if (h >= 0)
            s.captionHAlign = static_cast<DWORD>(h);
        if (v >= 0)
            s.captionVAlign = static_cast<DWORD>(v);
    }
    // Without a preview the rectangle is not edited here and stays as stored.
    if (m_previewWidth > 0)
        PercentFromRect(m_tracker.m_rect, m_previewWidth, m_previewHeight, s.captionRect);
    s.captionTextColor = m_textColor.GetColor();
    s.captionBackColor = m_backColor.GetColor();
    s.captionBackground = TextLayoutDialogChecked(m_hWnd, IDC_CAP_BACKGROUND) ? 1 : 0;
    s.captionFont = m_font;
    // Taken from the member and not from the text control, which merely displays the template.
    s.captionText = m_template;
    s.captionBackAlpha
        = TextLayoutDialogChecked(m_hWnd, IDC_CAP_TRANSPARENT) ? kTransparent : kOpaque;
}

BOOL CTextLayoutDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDC_CAP_TEXT_BUTTON: {
        // The template dialog works on a copy, so the page's template changes only when the edit
        // is confirmed.
        CString text = m_template;
        if (EditTextTemplate(
                this, m_document, 7, kCaptionSpecialValues, kCaptionFieldUse, TRUE, text)) {
            m_template = text;
            ::SetDlgItemText(m_hWnd, IDC_CAP_TEXT, m_template);
        }
        return TRUE;
    }
    case IDC_CAP_FONT_BUTTON:
        if (m_font.Choose(m_hWnd, kChooseFontEffects) == 1)
            ShowFont();
        return TRUE;
    case IDC_CAP_BACKGROUND:
        ApplyBackgroundRule();
        return TRUE;
    case IDC_CAP_OUTPUT:
        ApplyOutputRule();
        return TRUE;
    default:
        return CSlideShowSetupPage::OnCommand(wParam, lParam);
    }
}

// Window procedure of the preview control, put in front of its own one. It turns a press on the
// caption rectangle into a posted drag request and shows the tracker's cursors; other messages go
// on to the control.
LRESULT CALLBACK CTextLayoutDlg::PreviewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* page = reinterpret_cast<CTextLayoutDlg*>(::GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!page)
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    if (message == WM_LBUTTONDOWN) {
        // The coordinates are signed 16-bit values, so they pass through short to keep negative
        // positions negative.
        const POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
        if (page->m_tracker.HitTest(at) != CRectTracker::hitNothing) {
            // The drag is posted, not run here, so this message is finished before the tracker
            // takes over the mouse. m_pressed tells OnBeginTrack that the button has not been
            // released in between.
            page->m_pressed = TRUE;
            ::PostMessage(page->m_hWnd, WM_CORVA_BEGIN_TRACK, 0, lParam);
            return 0;
        }
    }
    if (message == WM_LBUTTONUP)
        page->m_pressed = FALSE; // released before the drag began: nothing to follow
    if (message == WM_SETCURSOR) {
        CWnd preview(hwnd);
        const BOOL set = page->m_tracker.SetCursor(&preview, LOWORD(lParam));
        // A CWnd destroys the window it still holds when it goes out of scope, so the preview must
        // be detached first.
        preview.Detach();
        if (set)
            return TRUE;
    }
    return ::CallWindowProc(page->m_previewProc, hwnd, message, wParam, lParam);
}

// Runs the drag requested by PreviewProc, with lParam still holding the press position in preview
// coordinates. The result stays in the tracker's rectangle and reaches the profile when the page
// is saved.
LRESULT CTextLayoutDlg::OnBeginTrack(WPARAM, LPARAM lParam)
{
    if (!m_pressed)
        return 0;
    m_pressed = FALSE;
    HWND preview = ::GetDlgItem(m_hWnd, IDC_CAP_PREVIEW);
    ::ReleaseCapture();
    // The preview is only lent to the tracker for the drag.
    CWnd wnd;
    wnd.Attach(preview);
    const POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
    // FALSE forbids turning the rectangle inside out, so width and height do not become negative;
    // the last argument confines the drag to the preview.
    const BOOL moved = m_tracker.Track(&wnd, at, FALSE, &wnd);
    wnd.Detach();
    if (moved)
        ::InvalidateRect(preview, nullptr, TRUE);
    return 0;
}

// Keeps the four percentage fields in step with the rectangle during a drag; the profile is not
// written here.
LRESULT CTextLayoutDlg::OnTracking(WPARAM, LPARAM)
{
    ShowPercent();
    return 0;
}

LRESULT CTextLayoutDlg::OnReloadProfile(WPARAM, LPARAM)
{
    ReadProfile();
    return 0;
}

// Paints the show's background colour with a sample word and the caption rectangle over it. The
// device context is borrowed, so its text colour and background mode are put back.
void CTextLayoutDlg::DrawPreview(const DRAWITEMSTRUCT& draw)
{
    const COLORREF back = m_profile->backgroundColor;
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(draw.hDC, &draw.rcItem, brush);
    DeleteObject(brush);
    const int oldMode = SetBkMode(draw.hDC, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(draw.hDC, RGB(255, 255, 255));
    RECT text = draw.rcItem;
    DrawText(draw.hDC, "Screen", -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(draw.hDC, oldColor);
    SetBkMode(draw.hDC, oldMode);
    // Averages the three colour parts to tell a light background from a dark one: yellow (255,
    // 255, 0) gives 170 and counts as light, blue (0, 0, 255) gives 85 and counts as dark.
    const int mean = (GetRValue(back) + GetGValue(back) + GetBValue(back)) / 3;
    m_tracker.Draw(draw.hDC, mean > 128);
}

BOOL CTextLayoutDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // An owner-drawn control sends WM_DRAWITEM to its parent with its id in wParam, so the
    // preview's painting arrives at the page and not in PreviewProc.
    if (message == WM_DRAWITEM && wParam == IDC_CAP_PREVIEW && lParam) {
        DrawPreview(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CSlideShowSetupPage::OnWndMsg(message, wParam, lParam, pResult);
}
