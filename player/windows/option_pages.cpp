// player/windows/option_pages.cpp
//
// The setup sheet, its pages and the colour button (see option_pages.h).
#include "player/windows/option_pages.h"

#include "player/windows/player_commands.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

namespace {

// --- Templates ----------------------------------------------------------------------------

const DWORD kChild = WS_CHILD | WS_VISIBLE;
// Automatic check boxes and radio buttons change their own state on a click; the pages only read
// it back.
const DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
const DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// WS_GROUP starts a new group, and an automatic radio button clears the others up to the next
// control with that style. So the control that follows a set of radio buttons needs WS_GROUP too.
const DWORD kFirstRadio = kRadio | WS_GROUP | WS_TABSTOP;
const DWORD kGroup = kChild | BS_GROUPBOX;
// ES_NUMBER keeps out anything but digits, not numbers out of range; ReadNumber checks those when
// the page is applied.
const DWORD kNumber = kChild | WS_BORDER | WS_TABSTOP | WS_GROUP | ES_NUMBER;
// UDS_AUTOBUDDY attaches the spin to the control created just before it, so in the templates a
// spin has to stand directly after its edit.
const DWORD kSpin = kChild | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_SETBUDDYINT;
const DWORD kPush = kChild | WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON;
const DWORD kLabel = kChild | WS_GROUP;
// For labels and group boxes that no code looks up.
const WORD kNoId = 0xFFFF;
const char kHint[] = "More setup pages are available during slideshow playback";

// The four radio buttons under "When slideshow ends" have consecutive ids, and their order is the
// value kept in onend: 0 for Exit up to 3 for the last image. Moving one changes what a stored
// setting means.
const DLGITEMTEMPLATE kShowItems[] = {
    { "Button", "Options", kNoId, kGroup, 0, 7, 4, 231, 58 },
    { "Static", "&Delay between images:", IDC_OPT_DELAY_LABEL, kLabel, 0, 14, 18, 80, 8 },
    { "Edit", "", IDC_OPT_DELAY, kNumber, 0, 96, 16, 44, 12 },
    { "msctls_updown32", "Spin1", IDC_OPT_DELAY_SPIN, kSpin, 0, 140, 16, 10, 12 },
    { "Static", "sec", IDC_OPT_SEC, kLabel, 0, 144, 18, 20, 8 },
    { "Button", "&Manual advance", IDC_OPT_MANUAL, kCheck | WS_GROUP, 0, 14, 33, 100, 10 },
    { "Button", "Random &order", IDC_OPT_RANDOM, kCheck, 0, 120, 33, 100, 10 },
    { "Button", "&Auto hide cursor", IDC_OPT_HIDECURSOR, kCheck, 0, 14, 47, 100, 10 },
    { "Button", "When slideshow ends", kNoId, kGroup, 0, 7, 66, 231, 30 },
    { "Button", "&Exit", IDC_OPT_ONEND_EXIT, kFirstRadio, 0, 14, 79, 40, 10 },
    { "Button", "Repeat", IDC_OPT_ONEND_EXIT + 1, kRadio, 0, 56, 79, 46, 10 },
    { "Button", "Keep first image", IDC_OPT_ONEND_EXIT + 2, kRadio, 0, 104, 79, 66, 10 },
    { "Button", "Keep last image", IDC_OPT_ONEND_EXIT + 3, kRadio, 0, 172, 79, 64, 10 },
    { "Button", "Background", kNoId, kGroup, 0, 7, 100, 110, 73 },
    { "Static", "&Color:", kNoId, kLabel, 0, 14, 117, 30, 8 },
    { "Button", "", IDC_OPT_BKCOLOR, kPush, 0, 48, 114, 40, 14 },
    { "Button", "&Texture", IDC_OPT_TEXTURE, kCheck | WS_GROUP, 0, 14, 138, 80, 10 },
    { "Button", "Image", kNoId, kGroup, 0, 124, 100, 114, 73 },
    { "Static", "Margi&ns:", kNoId, kLabel, 0, 131, 117, 34, 8 },
    { "Edit", "", IDC_OPT_MARGINS, kNumber, 0, 168, 115, 40, 12 },
    { "msctls_updown32", "Spin2", IDC_OPT_MARGINS_SPIN, kSpin, 0, 208, 115, 10, 12 },
    { "Static", "&Border:", kNoId, kLabel, 0, 131, 138, 34, 8 },
    { WC_COMBOBOXEX, "", IDC_OPT_BORDER,
        kChild | WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 168, 136, 62, 80 },
};

// The group boxes and the Slow and Fast labels carry ids here, unlike on the Show page, so that
// UpdateEnabling can grey them with the rest. Order and direction are stored as the offset of the
// button from the first of its set.
const DLGITEMTEMPLATE kTransitionsItems[] = {
    { "Button", "&Enable transitions", IDC_OPT_TRANSITIONS, kCheck, 0, 7, 6, 120, 10 },
    { "Button", "Order", 1081, kGroup, 0, 7, 20, 231, 50 },
    { "Button", "&Default", IDC_OPT_ORDER_DEFAULT, kFirstRadio, 0, 14, 33, 60, 10 },
    { "Button", "Random", IDC_OPT_ORDER_DEFAULT + 1, kRadio, 0, 80, 33, 60, 10 },
    { "Button", "Only this transition:", IDC_OPT_ORDER_DEFAULT + 2, kRadio, 0, 14, 51, 84, 10 },
    { "ComboBox", "", IDC_OPT_TRANSITION,
        kChild | WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 100, 49, 130, 100 },
    { "Button", "Duration", 1083, kGroup, 0, 7, 74, 231, 40 },
    { "Static", "Slow", 1091, kLabel, 0, 14, 92, 24, 8 },
    { "msctls_trackbar32", "", IDC_OPT_SPEED, kChild | WS_TABSTOP | WS_GROUP | TBS_AUTOTICKS, 0, 40,
        87, 160, 20 },
    { "Static", "Fast", 1093, kLabel, 0, 206, 92, 24, 8 },
    { "Button", "Transition direction", 1082, kGroup, 0, 7, 118, 231, 30 },
    { "Button", "&Forward", IDC_OPT_DIR_FORWARD, kFirstRadio, 0, 14, 131, 60, 10 },
    { "Button", "Backward", IDC_OPT_DIR_FORWARD + 1, kRadio, 0, 80, 131, 60, 10 },
    { "Button", "Random", IDC_OPT_DIR_FORWARD + 2, kRadio, 0, 146, 131, 60, 10 },
    { "Button", "&Use all available transitions", IDC_OPT_USEALL, kCheck | WS_GROUP, 0, 7, 156, 150,
        10 },
};

// None, Top and Bottom must keep consecutive ids: OnInitPage and WriteValues work with the offsets
// 0, 1 and 2.
const DLGITEMTEMPLATE kCaptionsItems[] = {
    { "Button", "Display", kNoId, kGroup, 0, 7, 4, 231, 169 },
    { "Button", "&None", IDC_OPT_CAP_NONE, kFirstRadio, 0, 14, 18, 50, 10 },
    { "Button", "Top", IDC_OPT_CAP_NONE + 1, kRadio, 0, 70, 18, 50, 10 },
    { "Button", "Bottom", IDC_OPT_CAP_NONE + 2, kRadio, 0, 126, 18, 50, 10 },
    { "Button", "&Over image", IDC_OPT_CAP_OVER, kCheck | WS_GROUP, 0, 14, 34, 80, 10 },
    { "Static", "&Text color:", IDC_OPT_CAP_TEXTLABEL, kLabel, 0, 14, 54, 54, 8 },
    { "Button", "", IDC_OPT_CAP_TEXTCOLOR, kPush, 0, 70, 51, 40, 14 },
    { "Button", "&Background:", IDC_OPT_CAP_BACK, kCheck | WS_GROUP, 0, 14, 73, 56, 10 },
    { "Button", "", IDC_OPT_CAP_BACKCOLOR, kPush, 0, 70, 71, 40, 14 },
    { "Button", "T&ransparent", IDC_OPT_CAP_TRANSPARENT, kCheck | WS_GROUP, 0, 120, 73, 80, 10 },
    { "Button", "&Font...", IDC_OPT_CAP_FONT, kPush, 0, 14, 92, 50, 14 },
    { "Static", "Sample", IDC_OPT_CAP_SAMPLE, kChild | SS_CENTER | SS_SUNKEN, 0, 14, 112, 216, 54 },
};

// IDC_OPT_RANDOM also names a box on the Show page. The two do not clash, because a page looks up
// ids only in its own dialog window.
const DLGITEMTEMPLATE kAudioItems[] = {
    { "Button", "Play", kNoId, kGroup, 0, 7, 4, 231, 74 },
    { "Button", "&Background music", IDC_OPT_MUSIC, kCheck, 0, 14, 18, 120, 10 },
    { "Button", "&Loop", IDC_OPT_LOOP, kCheck, 0, 28, 32, 80, 10 },
    { "Button", "&Random", IDC_OPT_RANDOM, kCheck, 0, 28, 46, 80, 10 },
    { "Button", "&Audio annotations", IDC_OPT_ANNOTATIONS, kCheck, 0, 14, 60, 120, 10 },
};

// The button offsets 0, 1 and 2 are not the stored values here; OnApplyPage translates them
// through a small table.
const DLGITEMTEMPLATE kToolbarItems[] = {
    { "Button", "Toolbar in full screen", kNoId, kGroup, 0, 7, 4, 231, 60 },
    { "Button", "&Auto", IDC_OPT_TB_AUTO, kFirstRadio, 0, 14, 18, 60, 10 },
    { "Button", "Top", IDC_OPT_TB_AUTO + 1, kRadio, 0, 14, 32, 60, 10 },
    { "Button", "Bottom", IDC_OPT_TB_AUTO + 2, kRadio, 0, 14, 46, 60, 10 },
    { "Button", "&Transparent (Windows 2000 or XP)", IDC_OPT_TB_TRANSPARENT, kCheck | WS_GROUP, 0,
        80, 18, 150, 10 },
    { "Static", kHint, IDC_OPT_HINT, kChild | SS_CENTER, 0, 7, 156, 231, 16 },
};

// The width and height fields serve the third button only; UpdateEnabling greys them for the two
// fixed formats.
const DLGITEMTEMPLATE kMiscItems[] = {
    { "Button", "Scale output for", kNoId, kGroup, 0, 7, 4, 231, 80 },
    { "Button", "&Standard monitor (4:3)", IDC_OPT_ASPECT_STANDARD, kFirstRadio, 0, 14, 18, 140,
        10 },
    { "Button", "&Wide screen TV (16:9)", IDC_OPT_ASPECT_STANDARD + 1, kRadio, 0, 14, 32, 140, 10 },
    { "Button", "&Custom", IDC_OPT_ASPECT_STANDARD + 2, kRadio, 0, 14, 46, 60, 10 },
    { "Static", "W:", IDC_OPT_WIDTH_LABEL, kLabel, 0, 28, 64, 12, 8 },
    { "Edit", "", IDC_OPT_WIDTH, kNumber, 0, 42, 62, 40, 12 },
    { "Static", "H:", IDC_OPT_HEIGHT_LABEL, kLabel, 0, 92, 64, 12, 8 },
    { "Edit", "", IDC_OPT_HEIGHT, kNumber, 0, 106, 62, 40, 12 },
    { "Static", kHint, IDC_OPT_HINT, kChild | SS_CENTER, 0, 7, 156, 231, 16 },
};

constexpr DWORD kPageStyle = WS_CHILD | DS_SETFONT;
// One macro gives the pages the same size and font. The items argument must be a real array, since
// its length is taken with std::size.
#define OPTION_PAGE(title, items)                                                                  \
    DLGTEMPLATE                                                                                    \
    {                                                                                              \
        kPageStyle, 0, title, 8, "MS Sans Serif", 0, 0, 245, 180, items,                           \
            static_cast<WORD>(std::size(items))                                                    \
    }
const DLGTEMPLATE kShowTemplate = OPTION_PAGE("Show", kShowItems);
const DLGTEMPLATE kTransitionsTemplate = OPTION_PAGE("Transitions", kTransitionsItems);
const DLGTEMPLATE kCaptionsTemplate = OPTION_PAGE("Captions", kCaptionsItems);
const DLGTEMPLATE kAudioTemplate = OPTION_PAGE("Audio", kAudioItems);
const DLGTEMPLATE kToolbarTemplate = OPTION_PAGE("Toolbar", kToolbarItems);
const DLGTEMPLATE kMiscTemplate = OPTION_PAGE("Misc", kMiscItems);
#undef OPTION_PAGE

// The pages in the sheet's order: the last page shown is kept as a position in it.
const int kPageOrder[] = { kShowPageId, kTransitionsPageId, kCaptionsPageId, kAudioPageId,
    kToolbarPageId, kMiscPageId };

// The border combo's items and the edge kind each stands for.
struct BorderItem {
    const char* text;
    DWORD edge;
};
// The position in this table is the row in the combo box, and the row less one is the picture, so
// the order must match kEdges in MakeBorderImages.
const BorderItem kBorders[]
    = { { "None", 0 }, { "Bump", 9 }, { "Etched", 6 }, { "Raised", 5 }, { "Sunken", 10 } };

// The pictures of the border list, one 16-pixel square a border after "None" (which has
// none): a small face framed with that edge, on magenta, the colour left clear. Each edge
// is two rings, the outer and the inner one, each raised or sunken.
HIMAGELIST MakeBorderImages()
{
    constexpr int kSide = 16;
    constexpr int kCount = 4;
    // The same magenta as the mask colour given to ImageList_AddMasked below; if they differed,
    // the surroundings would be drawn instead of left clear.
    constexpr DWORD kClear = 0xFFFF00FFu;
    constexpr DWORD kLight = 0xFFFFFFFFu, kShadow = 0xFF808080u, kDark = 0xFF404040u,
                    kFace = 0xFFD4D0C8u;
    struct Rings {
        bool outerRaised, innerRaised;
    };
    const Rings kEdges[kCount] = { { true, false }, { false, true }, { true, true },
        { false, false } }; // Bump, Etched, Raised, Sunken
    std::vector<DWORD> strip(static_cast<size_t>(kSide * kCount * kSide), kClear);
    auto put = [&](int k, int x, int y, DWORD c) {
        // The four pictures lie side by side in rows of 64 pixels: picture 2 at x 3, y 1 is
        // element 1 * 64 + 2 * 16 + 3 = 99.
        strip[static_cast<size_t>(y * kSide * kCount + k * kSide + x)] = c;
    };
    for (int k = 0; k < kCount; ++k) {
        for (int y = 2; y < 14; ++y)
            for (int x = 2; x < 14; ++x)
                put(k, x, y, kFace);
        auto ring = [&](int inset, bool raised) {
            // The face covers pixels 2 to 13, so the outer ring runs along 2 and 13 and the inner
            // one along 3 and 12.
            const int lo = 2 + inset, hi = 13 - inset;
            for (int i = lo; i <= hi; ++i) {
                put(k, i, lo, raised ? kLight : kShadow);
                put(k, lo, i, raised ? kLight : kShadow);
                put(k, i, hi, raised ? kDark : kLight);
                put(k, hi, i, raised ? kDark : kLight);
            }
        };
        ring(0, kEdges[k].outerRaised);
        ring(1, kEdges[k].innerRaised);
    }
    HBITMAP bitmap = CreateBitmap(kSide * kCount, kSide, 1, 32, strip.data());
    HIMAGELIST images = ImageList_Create(kSide, kSide, ILC_COLOR24 | ILC_MASK, kCount, 0);
    // The image list takes a copy, so the bitmap is deleted whether or not adding it worked.
    if (images && bitmap)
        ImageList_AddMasked(images, bitmap, RGB(255, 0, 255));
    if (bitmap)
        DeleteObject(bitmap);
    return images;
}

// The custom colours every colour chooser of the process shares, white at the start.
COLORREF g_customColors[16]
    = { RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
          RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
          RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
          RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255) };

// The system gives the same number for the same name, so the pages and the sheet agree on it; the
// static registers it just once.
UINT PsLastActiveMessage()
{
    static const UINT message = RegisterWindowMessage("WM_KDX_PSLASTACTIVE");
    return message;
}

// The sheet keeps the id of the page last made active: the pages tell it with
// WM_KDX_PSLASTACTIVE, which the sheet window hears through this subclass.
struct SheetRun {
    // The sheet's own window procedure, put here by SheetCallback; SheetProc hands it whatever it
    // does not handle.
    WNDPROC previous = nullptr;
    // Stays 0 until a page reports that it became active.
    int lastActiveId = 0;
};
// The window procedure has no other way to its run. ShowSetupSheet sets this for the length of the
// modal call and then puts the earlier value back.
thread_local SheetRun* g_sheetRun = nullptr; // the modal sheet of this thread's run

LRESULT CALLBACK SheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    SheetRun* run = g_sheetRun;
    if (!run)
        return DefWindowProc(hwnd, message, wParam, lParam);
    // A registered message number is known only at run time, so it cannot be a case label.
    if (message == PsLastActiveMessage()) {
        run->lastActiveId = static_cast<int>(wParam);
        return 0;
    }
    return CallWindowProc(run->previous, hwnd, message, wParam, lParam);
}

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM)
{
    // The callback is also called before the window exists, hence the test for the message. The
    // test of previous prevents a second subclassing, which would store SheetProc as its own
    // predecessor and make it call itself without end.
    if (message == PSCB_INITIALIZED && sheet && g_sheetRun && !g_sheetRun->previous)
        g_sheetRun->previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(sheet, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SheetProc)));
    return 0;
}

void SetBit(DWORD& word, DWORD bit, BOOL on)
{
    // Leaves the other bits of the word alone, which matters because several options, some of them
    // from different pages, share the show word.
    word = on ? (word | bit) : (word & ~bit);
}

} // namespace

// --- Colour button ------------------------------------------------------------------------

void CColorButton::SetColor(COLORREF color)
{
    m_color = color;
    // Before the control is subclassed there is no window to repaint, and the colour is only
    // remembered.
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CColorButton::PickColor()
{
    CHOOSECOLOR cc {};
    cc.lStructSize = sizeof cc;
    // The page owns the chooser, so the sheet cannot be used while a colour is being picked.
    cc.hwndOwner = GetParent(m_hWnd);
    cc.rgbResult = m_color;
    cc.lpCustColors = g_customColors;
    // Black is not offered as the starting choice: it is what "no colour yet" looks like.
    cc.Flags = m_color != 0 ? CC_RGBINIT : 0;
    // Cancelled: the colour stays and the page is not told.
    if (!ChooseColor(&cc))
        return FALSE;
    SetColor(cc.rgbResult);
    // Tells the page with notification code 1, which CCaptionsPage::OnCommand waits for. The new
    // colour is set first, as the page reads it back through GetColor.
    SendMessage(GetParent(m_hWnd), WM_COMMAND,
        MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(m_hWnd)), 1), reinterpret_cast<LPARAM>(m_hWnd));
    return TRUE;
}

void CColorButton::Paint(HDC dc)
{
    RECT rect {};
    GetClientRect(m_hWnd, &rect);
    const BOOL enabled = ::IsWindowEnabled(m_hWnd);
    // Holding the mouse capture is the pressed state; there is no separate flag that could get out
    // of step with it.
    const BOOL pressed = GetCapture() == m_hWnd;
    FillRect(dc, &rect, GetSysColorBrush(pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    FrameRect(dc, &rect, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT inner = rect;
    // The focus frame lies 2 pixels inside the edge and the colour patch 3 pixels further in, so
    // the two never overlap.
    InflateRect(&inner, -2, -2);
    if (GetFocus() == m_hWnd)
        FrameRect(dc, &inner, GetSysColorBrush(COLOR_WINDOWTEXT));
    if (!enabled)
        return; // a disabled button shows no colour
    InflateRect(&inner, -3, -3);
    HBRUSH swatch = CreateSolidBrush(m_color);
    FillRect(dc, &inner, swatch);
    FrameRect(dc, &inner, GetSysColorBrush(COLOR_BTNSHADOW));
    // Only the brush made here is deleted; those from GetSysColorBrush belong to the system.
    DeleteObject(swatch);
}

BOOL CColorButton::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        // Focus and the enabled state show in the drawing, so a change needs a repaint; returning
        // FALSE leaves the message's ordinary handling in place.
        InvalidateRect(m_hWnd, nullptr, TRUE);
        return FALSE;
    case WM_GETDLGCODE:
        // Without this answer the dialog would keep typed characters for itself, and Space would
        // not reach the WM_CHAR case.
        result = DLGC_WANTCHARS;
        return TRUE;
    case WM_LBUTTONDOWN:
        // The repaint happens only once the message queue is served, so it already sees the
        // capture taken below and draws the button pressed.
        InvalidateRect(m_hWnd, nullptr, TRUE);
        ::SetFocus(m_hWnd);
        SetCapture(m_hWnd);
        return TRUE;
    case WM_LBUTTONUP: {
        InvalidateRect(m_hWnd, nullptr, TRUE);
        // A release without the capture did not begin with a press on this button.
        if (GetCapture() != m_hWnd)
            return TRUE;
        // Given up before the chooser opens, or the mouse would stay tied to this button.
        ReleaseCapture();
        RECT client {};
        GetClientRect(m_hWnd, &client);
        // The coordinates are signed: with the capture held the mouse may be left of the button,
        // and -1 read as an unsigned word would be 65535.
        const POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
        // Letting go outside the button takes the press back.
        if (PtInRect(&client, at))
            PickColor();
        return TRUE;
    }
    case WM_CHAR:
        if (wParam == ' ')
            PickColor();
        // Other characters are swallowed here as well, so they have no effect.
        return TRUE;
    default:
        return FALSE;
    }
}

// --- The image strip ----------------------------------------------------------------------

namespace {

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    // The right and bottom edges are not filled, so a box from 2 to 14 covers the 12 pixels 2 to
    // 13.
    const RECT box { left, top, right, bottom };
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
}

// One ring of an edge: top and left in one colour, bottom and right in the other.
void EdgeRing(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    FillBox(dc, r.left, r.top, r.right, r.top + 1, topLeft);
    FillBox(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
    // Drawn after the top and left sides, so the bottom left and top right corners take the second
    // colour.
    FillBox(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    FillBox(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

// A show: a framed picture of a hill under a sky with the sun, 16 x 16 times scale at (x, y).
void DrawShowIcon(HDC dc, int x, int y, int scale)
{
    // Coordinates are given on a 16 by 16 grid and multiplied: at scale 2 the frame from (1, 2) to
    // (15, 14) covers (2, 4) to (30, 28).
    const auto box = [&](int left, int top, int right, int bottom, COLORREF colour) {
        FillBox(
            dc, x + left * scale, y + top * scale, x + right * scale, y + bottom * scale, colour);
    };
    // The whole area is black first; the sky and the hill leave one grid unit of it uncovered as
    // the frame.
    box(1, 2, 15, 14, RGB(0, 0, 0));
    box(2, 3, 14, 13, RGB(120, 180, 240));
    box(2, 9, 14, 13, RGB(60, 150, 60));
    box(10, 4, 13, 7, RGB(250, 210, 40));
}

} // namespace

HBITMAP CreateShowIconBitmap(int scale, COLORREF background)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // A scale of 0 or less gives no bitmap, and the function returns null.
    HBITMAP icon = dc && scale > 0 ? CreateCompatibleBitmap(dc, 16 * scale, 16 * scale) : nullptr;
    if (icon) {
        HGDIOBJ old = SelectObject(dc, icon);
        FillBox(dc, 0, 0, 16 * scale, 16 * scale, background);
        DrawShowIcon(dc, 0, 0, scale);
        // Taken out of the device context before that is deleted, so the caller gets a bitmap that
        // is free to be selected elsewhere. The caller has to delete it.
        SelectObject(dc, old);
    }
    if (dc)
        DeleteDC(dc);
    return icon;
}

HBITMAP CreatePlayerImageStrip()
{
    const COLORREF light = RGB(255, 255, 255);
    const COLORREF dark = RGB(96, 96, 96);
    HDC dc = CreateCompatibleDC(nullptr);
    // Five cells of 16 pixels: the four borders take cells 0 to 3 and the show icon goes to the
    // cell kShowImage, the same index that the show list gives its rows.
    HBITMAP strip = dc ? CreateCompatibleBitmap(dc, 5 * 16, 16) : nullptr;
    if (!strip) {
        if (dc)
            DeleteDC(dc);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, strip);
    // The background is the colour that the show chooser passes as the mask, so whatever is not
    // drawn over stays clear.
    FillBox(dc, 0, 0, 5 * 16, 16, RGB(255, 0, 255));
    // Bump, etched, raised, sunken: the outer ring's colours, then the inner ring's.
    const COLORREF rings[4][4] = { { light, dark, dark, light }, { dark, light, light, dark },
        { light, dark, light, dark }, { dark, light, dark, light } };
    for (int i = 0; i < 4; ++i) {
        const int x = i * 16;
        FillBox(dc, x + 2, 2, x + 14, 14, RGB(212, 208, 200));
        EdgeRing(dc, RECT { x + 2, 2, x + 14, 14 }, rings[i][0], rings[i][1]);
        EdgeRing(dc, RECT { x + 3, 3, x + 13, 13 }, rings[i][2], rings[i][3]);
    }
    DrawShowIcon(dc, kShowImage * 16, 0, 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    return strip;
}

// --- Page base ----------------------------------------------------------------------------

const DLGTEMPLATE* FindOptionPageTemplate(int dialogId)
{
    // The templates are constants of the program, so the pointer stays valid for good and nobody
    // frees it; an unknown id gives null.
    switch (dialogId) {
    case kShowPageId:
        return &kShowTemplate;
    case kTransitionsPageId:
        return &kTransitionsTemplate;
    case kCaptionsPageId:
        return &kCaptionsTemplate;
    case kAudioPageId:
        return &kAudioTemplate;
    case kToolbarPageId:
        return &kToolbarTemplate;
    case kMiscPageId:
        return &kMiscTemplate;
    default:
        return nullptr;
    }
}

void COptionPage::FillSheetPage(PROPSHEETPAGE& page)
{
    page = PROPSHEETPAGE {};
    page.dwSize = sizeof page;
    // Says that pResource is a template in memory and not the name of a resource.
    page.dwFlags = PSP_DLGINDIRECT;
    page.pResource = FindOptionPageTemplate(m_dialogId);
    page.pfnDlgProc = &COptionPage::PageProc;
    // PageProc gets the page object back from here, so the object must live until the sheet is
    // closed.
    page.lParam = reinterpret_cast<LPARAM>(this);
}

INT_PTR CALLBACK COptionPage::PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<COptionPage*>(GetWindowLongPtr(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        // For a page of a property sheet lParam points to the page record, and the object is one
        // step further, in the record's own lParam.
        const auto* page = reinterpret_cast<const PROPSHEETPAGE*>(lParam);
        self = page ? reinterpret_cast<COptionPage*>(page->lParam) : nullptr;
        if (!self)
            return TRUE;
        // Both links are made before OnInitPage, because setting up controls sends messages back
        // to this procedure and the helpers need m_hWnd.
        SetWindowLongPtr(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->m_hWnd = dialog;
        self->OnInitPage();
        return TRUE;
    }
    // Messages that arrive before WM_INITDIALOG have no page object yet.
    if (!self)
        return FALSE;
    switch (message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header)
            return FALSE;
        // Becoming active tells the sheet this page's id, for remembering the last page. On
        // applying, a refusal from OnApplyPage keeps the sheet open with this page in front.
        LRESULT answer = 0;
        if (header->code == PSN_SETACTIVE)
            SendMessage(
                GetParent(dialog), PsLastActiveMessage(), static_cast<WPARAM>(self->m_dialogId), 0);
        else if (header->code == PSN_APPLY)
            answer = self->OnApplyPage() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        else
            return FALSE; // leaving, cancelling and help check nothing
        // A dialog procedure passes the answer to a notification this way; the TRUE it returns
        // only says that there is one.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, answer);
        return TRUE;
    }
    case WM_COMMAND:
        self->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return FALSE;
    case WM_CTLCOLORSTATIC:
        // This message is an exception: the returned brush is itself the answer, and 0 asks for
        // the default colours.
        return self->OnControlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DESTROY:
        // The page object outlives its window, so it must not keep the dead handle.
        self->m_hWnd = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

BOOL COptionPage::ReadNumber(int id, UINT low, UINT high, UINT& value, UINT beep, BOOL focus)
{
    BOOL translated = FALSE;
    const UINT read = GetDlgItemInt(m_hWnd, id, &translated, FALSE);
    // Empty text and numbers too large for a UINT fail to translate and are refused like values
    // out of range; value is written only on success.
    if (translated && read >= low && read <= high) {
        value = read;
        return TRUE;
    }
    MessageBeep(beep);
    // Callers decide whether the focus goes to the refused field: the Show page asks for it, the
    // Misc page does not.
    if (focus)
        ::SetFocus(GetDlgItem(m_hWnd, id));
    return FALSE;
}

BOOL COptionPage::IsChecked(int id) const
{
    return IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED;
}

void COptionPage::Check(int id, BOOL on)
{
    CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED);
}

void COptionPage::Enable(int id, BOOL on)
{
    // An id that the page does not have is passed over.
    if (HWND control = GetDlgItem(m_hWnd, id))
        EnableWindow(control, on);
}

int COptionPage::CheckedRadio(int first, int count) const
{
    // Relies on consecutive ids and returns the offset of the checked button; 0, the first choice,
    // also stands for none checked.
    for (int i = 0; i < count; ++i)
        if (IsChecked(first + i))
            return i;
    return 0;
}

// --- Show page ----------------------------------------------------------------------------

void CShowPage::OnInitPage()
{
    const ShowOptions& o = m_settings->options;
    // The window is attached first, so that setting the colour also repaints it.
    m_background.Subclass(GetDlgItem(m_hWnd, IDC_OPT_BKCOLOR));
    m_background.SetColor(o.bkcolor);
    // The spin holds the whole delay: its low 16 bits alone would step a delay above 65535
    // seconds from somewhere else.
    SendDlgItemMessage(m_hWnd, IDC_OPT_DELAY_SPIN, UDM_SETRANGE32, 1, kMaxSlideDelay);
    SendDlgItemMessage(m_hWnd, IDC_OPT_DELAY_SPIN, UDM_SETPOS32, 0, o.delay);
    SendDlgItemMessage(m_hWnd, IDC_OPT_MARGINS_SPIN, UDM_SETRANGE32, 0, 300);
    // Moving a spin writes its limited position into the edit beside it, so the edits are filled
    // only after both spins are set.
    SendDlgItemMessage(m_hWnd, IDC_OPT_MARGINS_SPIN, UDM_SETPOS32, 0, o.margins & 0xFFFF);
    // The edits show the values as they are, whatever their range.
    SetDlgItemInt(m_hWnd, IDC_OPT_DELAY, o.delay, FALSE);
    // Margins of 400 therefore appear as 400, and OnApplyPage refuses them until they are brought
    // down to 300 or less.
    SetDlgItemInt(m_hWnd, IDC_OPT_MARGINS, o.margins, FALSE);
    Check(IDC_OPT_MANUAL, (o.show & kShowManual) != 0);
    Check(IDC_OPT_RANDOM, (o.show & kShowRandom) != 0);
    Check(IDC_OPT_TEXTURE, (o.show & kShowTexture) != 0);
    Check(IDC_OPT_HIDECURSOR, (o.show & kShowHideCursor) != 0);
    // A stored value above 3 has no button and is shown as Exit.
    const int end = o.onend <= 3 ? static_cast<int>(o.onend) : 0;
    CheckRadioButton(m_hWnd, IDC_OPT_ONEND_EXIT, IDC_OPT_ONEND_EXIT + 3, IDC_OPT_ONEND_EXIT + end);
    // Made once for a page object and used again if the page's window is created anew.
    if (!m_borderImages)
        m_borderImages = MakeBorderImages();
    SendDlgItemMessage(
        m_hWnd, IDC_OPT_BORDER, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_borderImages));
    int selected = 0;
    for (size_t i = 0; i < std::size(kBorders); ++i) {
        COMBOBOXEXITEM item {};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iItem = static_cast<INT_PTR>(i);
        item.pszText = const_cast<char*>(kBorders[i].text);
        item.iImage = item.iSelectedImage = static_cast<int>(i) - 1; // "None" has no picture
        SendDlgItemMessage(
            m_hWnd, IDC_OPT_BORDER, CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        // An edge of 5 selects row 3, "Raised", with picture 2. An edge that is not in the table
        // leaves "None" selected, and applying the page then stores that.
        if (i > 0 && kBorders[i].edge == o.frame)
            selected = static_cast<int>(i);
    }
    SendDlgItemMessage(m_hWnd, IDC_OPT_BORDER, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    UpdateDelayState();
}

void CShowPage::UpdateDelayState()
{
    // With manual advance no time is counted between images, so the label, the edit, the spin and
    // the unit are greyed together.
    const BOOL automatic = !IsChecked(IDC_OPT_MANUAL);
    for (int id : { IDC_OPT_DELAY_LABEL, IDC_OPT_DELAY, IDC_OPT_DELAY_SPIN, IDC_OPT_SEC })
        Enable(id, automatic);
}

void CShowPage::OnCommand(UINT id, UINT code)
{
    if (id == IDC_OPT_MANUAL && code == BN_CLICKED)
        UpdateDelayState();
}

BOOL CShowPage::OnApplyPage()
{
    UINT delay = 0;
    UINT margins = 0;
    // Both numbers are checked before the first setting is written, so a refused page leaves the
    // settings as they were.
    if (!ReadNumber(IDC_OPT_DELAY, 1, kMaxSlideDelay, delay, 0xFFFFFFFFu, TRUE))
        return FALSE;
    const BOOL manual = IsChecked(IDC_OPT_MANUAL);
    const BOOL random = IsChecked(IDC_OPT_RANDOM);
    const BOOL texture = IsChecked(IDC_OPT_TEXTURE);
    if (!ReadNumber(IDC_OPT_MARGINS, 0, 300, margins, 0xFFFFFFFFu, TRUE))
        return FALSE;
    const BOOL hideCursor = IsChecked(IDC_OPT_HIDECURSOR);
    const int end = CheckedRadio(IDC_OPT_ONEND_EXIT, 4);

    ShowOptions& o = m_settings->options;
    o.delay = delay;
    // These four options share one word with the transitions and captions flags of other pages, so
    // bits are changed and the word is not replaced.
    SetBit(o.show, kShowManual, manual);
    SetBit(o.show, kShowRandom, random);
    SetBit(o.show, kShowTexture, texture);
    SetBit(o.show, kShowHideCursor, hideCursor);
    o.bkcolor = m_background.GetColor();
    o.onend = static_cast<DWORD>(end);
    o.margins = margins;
    const LRESULT border = SendDlgItemMessage(m_hWnd, IDC_OPT_BORDER, CB_GETCURSEL, 0, 0);
    // With no selection the message gives a negative number, and the stored frame is kept.
    if (border >= 0 && static_cast<size_t>(border) < std::size(kBorders))
        o.frame = kBorders[border].edge;
    return TRUE;
}

// --- Transitions page ---------------------------------------------------------------------

void CTransitionsPage::OnInitPage()
{
    // Listing the transitions may take a while, so the wait cursor is shown until the page is
    // filled.
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const TransitionSettings& t = m_settings->options.transforms;
    const TransitionEntry chosen = ChosenTransition(t);
    Check(IDC_OPT_TRANSITIONS, (m_settings->options.show & kShowTransitions) != 0);
    Check(IDC_OPT_USEALL, (t.words[0] & kTransitionsUseAll) != 0);
    // Stored numbers above 2, here and for the direction, have no button and fall back to the
    // first one.
    const int order = t.words[1] <= 2 ? static_cast<int>(t.words[1]) : 0;
    CheckRadioButton(
        m_hWnd, IDC_OPT_ORDER_DEFAULT, IDC_OPT_ORDER_DEFAULT + 2, IDC_OPT_ORDER_DEFAULT + order);
    const int direction = chosen.direction <= 2 ? static_cast<int>(chosen.direction) : 0;
    CheckRadioButton(
        m_hWnd, IDC_OPT_DIR_FORWARD, IDC_OPT_DIR_FORWARD + 2, IDC_OPT_DIR_FORWARD + direction);
    SendDlgItemMessage(m_hWnd, IDC_OPT_SPEED, TBM_SETRANGE, TRUE, MAKELONG(0, 16));
    // Speed counts steps (0 the fastest); the slider goes from slow to fast, and its top
    // stands for the fastest alone.
    const DWORD slowness = 255 - std::min<DWORD>(chosen.speed, 255);
    // Speed 0 gives slowness 255 and the top position 16; speed 1 gives 254 / 16 = 15, and speed
    // 100 gives 155 / 16 = 9. Speeds of 255 and more stand at 0.
    SendDlgItemMessage(
        m_hWnd, IDC_OPT_SPEED, TBM_SETPOS, TRUE, slowness >= 255 ? 16 : slowness / 16);
    // Comes before UpdateEnabling, which leaves the main check box alone; if no transitions were
    // found, that box therefore stays greyed.
    FillTransitions();
    UpdateEnabling();
    SetCursor(previous);
}

void CTransitionsPage::FillTransitions()
{
    // Rows are added in catalogue order and the combo box does not sort, so OnApplyPage can use
    // the selected row as an index into m_catalog.
    m_catalog.clear();
    CTransitionCatalog::Enumerate(m_catalog);
    if (m_catalog.empty()) {
        MessageBox(
            m_hWnd, "Transitions initialization failed!", kPlayerTitle, MB_OK | MB_ICONERROR);
        Enable(IDC_OPT_TRANSITIONS, FALSE);
        return;
    }
    const TransitionEntry chosen = ChosenTransition(m_settings->options.transforms);
    int selected = -1;
    for (size_t i = 0; i < m_catalog.size(); ++i) {
        const TransitionInfo& info = m_catalog[i];
        SendDlgItemMessage(m_hWnd, IDC_OPT_TRANSITION, CB_ADDSTRING, 0,
            reinterpret_cast<LPARAM>(LPCSTR(info.name)));
        // The first match wins, and an entry of kind 0 is compared only with entries of kind 0.
        if (selected >= 0 || (info.kind == 0) != (chosen.kind == 0))
            continue;
        // Kind 0 is identified by the whole class id; for the other kinds only its first DWORD
        // counts.
        const bool match = info.kind == 0
            ? std::memcmp(&info.clsid, &chosen.clsid, sizeof info.clsid) == 0
            : std::memcmp(&info.clsid, &chosen.clsid, sizeof(DWORD)) == 0;
        if (match)
            selected = static_cast<int>(i);
    }
    // When the stored transition is not in the catalogue the first row is selected, and applying
    // the page will store that one.
    SendDlgItemMessage(
        m_hWnd, IDC_OPT_TRANSITION, CB_SETCURSEL, static_cast<WPARAM>(std::max(selected, 0)), 0);
}

void CTransitionsPage::UpdateEnabling()
{
    const BOOL on = IsChecked(IDC_OPT_TRANSITIONS);
    for (int id :
        std::initializer_list<int> { 1081, IDC_OPT_ORDER_DEFAULT, IDC_OPT_ORDER_DEFAULT + 1,
            IDC_OPT_ORDER_DEFAULT + 2, IDC_OPT_TRANSITION, 1083, 1091, IDC_OPT_SPEED, 1093, 1082,
            IDC_OPT_DIR_FORWARD, IDC_OPT_DIR_FORWARD + 1, IDC_OPT_DIR_FORWARD + 2, IDC_OPT_USEALL })
        Enable(id, on);
    // A group box repainted over its controls would hide those that do not repaint
    // themselves on a change of state: the page is drawn again as a whole.
    InvalidateRect(m_hWnd, nullptr, TRUE);
    if (!on)
        return;
    const BOOL onlyOne = IsChecked(IDC_OPT_ORDER_DEFAULT + 2);
    // The two exclude each other: the combo box needs "Only this transition", while using all
    // available ones makes sense only for the other two orders.
    Enable(IDC_OPT_USEALL, !onlyOne);
    Enable(IDC_OPT_TRANSITION, onlyOne);
}

void CTransitionsPage::OnCommand(UINT id, UINT code)
{
    // Only the main check box and the three order buttons change what is enabled; a click on a
    // direction does not.
    if (code == BN_CLICKED
        && (id == IDC_OPT_TRANSITIONS
            || (id >= IDC_OPT_ORDER_DEFAULT && id <= IDC_OPT_ORDER_DEFAULT + 2)))
        UpdateEnabling();
}

BOOL CTransitionsPage::OnApplyPage()
{
    ShowOptions& o = m_settings->options;
    TransitionSettings& t = o.transforms;
    SetBit(o.show, kShowTransitions, IsChecked(IDC_OPT_TRANSITIONS));
    SetBit(t.words[0], kTransitionsUseAll, IsChecked(IDC_OPT_USEALL));
    t.words[1] = static_cast<DWORD>(CheckedRadio(IDC_OPT_ORDER_DEFAULT, 3));
    // Starts from the stored entry, so whatever the page does not show is carried over.
    TransitionEntry chosen = ChosenTransition(t);
    const LRESULT selected = SendDlgItemMessage(m_hWnd, IDC_OPT_TRANSITION, CB_GETCURSEL, 0, 0);
    // With an empty catalogue or no selection the stored transition stays.
    if (selected >= 0 && static_cast<size_t>(selected) < m_catalog.size()) {
        chosen.kind = m_catalog[static_cast<size_t>(selected)].kind;
        chosen.clsid = m_catalog[static_cast<size_t>(selected)].clsid;
    }
    chosen.direction = static_cast<DWORD>(CheckedRadio(IDC_OPT_DIR_FORWARD, 3));
    const auto position
        = static_cast<DWORD>(SendDlgItemMessage(m_hWnd, IDC_OPT_SPEED, TBM_GETPOS, 0, 0));
    // The reverse of OnInitPage in steps of 16: position 0 gives 255, position 9 gives 255 - 144 =
    // 111, and position 16 gives 256, which is capped to 255 so that the speed is 0.
    chosen.speed = 255 - std::min<DWORD>(16 * position, 255);
    SetChosenTransition(t, chosen);
    return TRUE;
}

// --- Captions page ------------------------------------------------------------------------

CCaptionsPage::~CCaptionsPage()
{
    // The sample control does not own the font it is given, so the page has to delete it.
    if (m_previewFont)
        DeleteObject(m_previewFont);
}

void CCaptionsPage::OnInitPage()
{
    const CaptionStyle& c = m_settings->options.captions;
    m_text.Subclass(GetDlgItem(m_hWnd, IDC_OPT_CAP_TEXTCOLOR));
    m_text.SetColor(c.textColor);
    m_back.Subclass(GetDlgItem(m_hWnd, IDC_OPT_CAP_BACKCOLOR));
    m_back.SetColor(c.backColor);
    int radio = 0;
    // The placement matters only when captions are on; a vertical value other than 0 is shown as
    // Bottom.
    if (m_settings->options.show & kShowCaptions)
        radio = c.vertical == 0 ? 1 : 2;
    CheckRadioButton(m_hWnd, IDC_OPT_CAP_NONE, IDC_OPT_CAP_NONE + 2, IDC_OPT_CAP_NONE + radio);
    Check(IDC_OPT_CAP_OVER, (m_settings->options.capmode & 1) != 0);
    // All bits set stands for "no background colour", here as in WriteValues and OnControlColor.
    Check(IDC_OPT_CAP_BACK, c.backColor != 0xFFFFFFFFu);
    Check(IDC_OPT_CAP_TRANSPARENT, c.opacity < 255);
    MakePreviewFont();
    // Must stay last: through UpdateBackground and Refresh it writes the controls back into the
    // settings, so a control not yet set would overwrite its own value. It also means that opening
    // the page already rounds values, for example an opacity of 40 to 96.
    UpdateEnabling();
}

void CCaptionsPage::MakePreviewFont()
{
    LOGFONT lf {};
    // The settings keep the font as a plain block of bytes, which is copied into a real LOGFONT
    // before use.
    std::memcpy(&lf, m_settings->options.captions.font, sizeof lf);
    // The face name comes from stored data, so its end is forced before the font is created from
    // it.
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    HFONT font = CreateFontIndirect(&lf);
    SendDlgItemMessage(
        m_hWnd, IDC_OPT_CAP_SAMPLE, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // The old font goes only after the sample has been given the new one, so the control never
    // holds a deleted font.
    if (m_previewFont)
        DeleteObject(m_previewFont);
    m_previewFont = font;
}

void CCaptionsPage::WriteValues()
{
    // Runs at every change on the page, not only on OK, because the sample is drawn from the
    // settings. Cancel still works, since the pages write to the sheet's working copy.
    ShowOptions& o = m_settings->options;
    CaptionStyle& c = o.captions;
    const int radio = CheckedRadio(IDC_OPT_CAP_NONE, 3);
    if (radio == 0) {
        o.show &= ~kShowCaptions; // the placement stays for when captions come back
    } else {
        o.show |= kShowCaptions;
        // Top is stored as 0 and Bottom as 2.
        c.vertical = radio == 1 ? 0 : 2;
    }
    o.capmode = IsChecked(IDC_OPT_CAP_OVER) ? 1 : 0;
    c.textColor = m_text.GetColor();
    // Clearing the box drops the colour from the settings only; the button still has it and gives
    // it back when the box is ticked again.
    c.backColor = IsChecked(IDC_OPT_CAP_BACK) ? m_back.GetColor() : 0xFFFFFFFFu;
    c.opacity = IsChecked(IDC_OPT_CAP_TRANSPARENT) ? 96 : 255;
}

void CCaptionsPage::Refresh()
{
    // The values have to be written before the repaint, as OnControlColor takes its colours from
    // the settings and not from the controls.
    WriteValues();
    InvalidateRect(GetDlgItem(m_hWnd, IDC_OPT_CAP_SAMPLE), nullptr, TRUE);
}

void CCaptionsPage::UpdateBackground()
{
    // The colour button needs both: captions switched on and the background box ticked.
    Enable(IDC_OPT_CAP_BACKCOLOR, !IsChecked(IDC_OPT_CAP_NONE) && IsChecked(IDC_OPT_CAP_BACK));
    Refresh();
}

void CCaptionsPage::UpdateEnabling()
{
    const BOOL on = !IsChecked(IDC_OPT_CAP_NONE);
    for (int id : { IDC_OPT_CAP_TEXTLABEL, IDC_OPT_CAP_TEXTCOLOR, IDC_OPT_CAP_OVER,
             IDC_OPT_CAP_BACK, IDC_OPT_CAP_SAMPLE, IDC_OPT_CAP_FONT, IDC_OPT_CAP_TRANSPARENT })
        Enable(id, on);
    // Decides about the background colour button, which the list above leaves out because it
    // depends on a second box, and then refreshes the sample.
    UpdateBackground();
}

void CCaptionsPage::OnCommand(UINT id, UINT code)
{
    if (id >= IDC_OPT_CAP_NONE && id <= IDC_OPT_CAP_NONE + 2 && code == BN_CLICKED) {
        UpdateEnabling();
    } else if (id == IDC_OPT_CAP_BACK && code == BN_CLICKED) {
        UpdateBackground();
    } else if ((id == IDC_OPT_CAP_TEXTCOLOR || id == IDC_OPT_CAP_BACKCOLOR) && code == 1) {
        Refresh(); // a colour was picked
    } else if (id == IDC_OPT_CAP_FONT && code == BN_CLICKED) {
        CaptionStyle& c = m_settings->options.captions;
        LOGFONT lf {};
        // The chooser works on a copy, so cancelling it changes nothing.
        std::memcpy(&lf, c.font, sizeof lf);
        CHOOSEFONT cf {};
        cf.lStructSize = sizeof cf;
        cf.hwndOwner = m_hWnd;
        cf.lpLogFont = &lf;
        // Makes the chooser start from the font now in use.
        cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
        if (ChooseFont(&cf)) {
            std::memcpy(c.font, &lf, sizeof lf);
            c.font[sizeof c.font - 1] = 0;
            MakePreviewFont();
        }
    }
}

INT_PTR CCaptionsPage::OnControlColor(HDC dc, HWND control)
{
    // The other labels of the page ask for colours through here too and get the default.
    if (control != GetDlgItem(m_hWnd, IDC_OPT_CAP_SAMPLE))
        return 0;
    const CaptionStyle& c = m_settings->options.captions;
    SetTextColor(dc, c.textColor);
    if (c.backColor != 0xFFFFFFFFu) {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, c.backColor);
    } else {
        // Without a background colour the text is drawn straight onto the brush returned below.
        SetBkMode(dc, TRANSPARENT);
    }
    // A system brush, which neither the page nor the control may delete.
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

BOOL CCaptionsPage::OnApplyPage()
{
    WriteValues();
    return TRUE;
}

// --- Audio page ---------------------------------------------------------------------------

void CAudioPage::OnInitPage()
{
    const DWORD audio = m_settings->options.audio;
    Check(IDC_OPT_MUSIC, (audio & kAudioMusic) != 0);
    Check(IDC_OPT_LOOP, (audio & kAudioLoop) != 0);
    Check(IDC_OPT_RANDOM, (audio & kAudioRandom) != 0);
    Check(IDC_OPT_ANNOTATIONS, (audio & kAudioAnnotations) != 0);
    UpdateEnabling();
}

void CAudioPage::UpdateEnabling()
{
    const BOOL music = IsChecked(IDC_OPT_MUSIC);
    // Loop and Random only say how the music is played, so they follow its box.
    Enable(IDC_OPT_LOOP, music);
    Enable(IDC_OPT_RANDOM, music);
}

void CAudioPage::OnCommand(UINT id, UINT code)
{
    if (id == IDC_OPT_MUSIC && code == BN_CLICKED)
        UpdateEnabling();
}

BOOL CAudioPage::OnApplyPage()
{
    DWORD& audio = m_settings->options.audio;
    SetBit(audio, kAudioMusic, IsChecked(IDC_OPT_MUSIC));
    // Stored even while the box is greyed, so the choice is still there when the music is switched
    // on again.
    SetBit(audio, kAudioLoop, IsChecked(IDC_OPT_LOOP));
    SetBit(audio, kAudioRandom, IsChecked(IDC_OPT_RANDOM));
    SetBit(audio, kAudioAnnotations, IsChecked(IDC_OPT_ANNOTATIONS));
    return TRUE;
}

// --- Toolbar and Misc pages ---------------------------------------------------------------

void CHintPage::ShowHint()
{
    // The hint says that more pages exist during playback, so it is hidden when the sheet already
    // shows them all.
    if (!m_hint)
        ShowWindow(GetDlgItem(m_hWnd, IDC_OPT_HINT), SW_HIDE);
}

void CToolbarPage::OnInitPage()
{
    ShowHint();
    int radio = 0; // automatic for 3 and anything unknown
    if (m_settings->ToolbarFS == 1)
        radio = 1;
    else if (m_settings->ToolbarFS == 2)
        radio = 2;
    CheckRadioButton(m_hWnd, IDC_OPT_TB_AUTO, IDC_OPT_TB_AUTO + 2, IDC_OPT_TB_AUTO + radio);
    // Any value but 255 ticks the box, and OnApplyPage writes 128 for it: a stored 200 becomes 128
    // once the page is applied.
    Check(IDC_OPT_TB_TRANSPARENT, m_settings->ToolbarFSTrans != 255);
    UpdateEnabling();
}

void CToolbarPage::UpdateEnabling()
{
    // Transparency can be chosen only for the automatic toolbar.
    Enable(IDC_OPT_TB_TRANSPARENT, IsChecked(IDC_OPT_TB_AUTO));
}

void CToolbarPage::OnCommand(UINT id, UINT code)
{
    if (id >= IDC_OPT_TB_AUTO && id <= IDC_OPT_TB_AUTO + 2 && code == BN_CLICKED)
        UpdateEnabling();
}

BOOL CToolbarPage::OnApplyPage()
{
    // Maps the buttons to the stored values: Auto is 3, Top is 1, Bottom is 2.
    const DWORD places[] = { 3, 1, 2 };
    m_settings->ToolbarFS = places[CheckedRadio(IDC_OPT_TB_AUTO, 3)];
    m_settings->ToolbarFSTrans = IsChecked(IDC_OPT_TB_TRANSPARENT) ? 128 : 255;
    return TRUE;
}

void CMiscPage::OnInitPage()
{
    ShowHint();
    const DWORD aspect = m_settings->AspectRatio;
    // The width is in the high 16 bits and the height in the low ones: 0x00100009 is 16 by 9.
    const DWORD width = aspect >> 16;
    const DWORD height = aspect & 0xFFFF;
    int radio = 2;
    // Standard is stored as 0, but an explicit 4 by 3 is recognised as the same thing; applying
    // the page turns it into 0.
    if (aspect == 0 || (width == 4 && height == 3))
        radio = 0;
    else if (width == 16 && height == 9)
        radio = 1;
    CheckRadioButton(m_hWnd, IDC_OPT_ASPECT_STANDARD, IDC_OPT_ASPECT_STANDARD + 2,
        IDC_OPT_ASPECT_STANDARD + radio);
    // For the two fixed formats the fields stay empty, so somebody who switches to Custom must
    // fill in both before OK is accepted.
    if (radio == 2) {
        SetDlgItemInt(m_hWnd, IDC_OPT_WIDTH, width, FALSE);
        SetDlgItemInt(m_hWnd, IDC_OPT_HEIGHT, height, FALSE);
    }
    UpdateEnabling();
}

void CMiscPage::UpdateEnabling()
{
    const BOOL custom = IsChecked(IDC_OPT_ASPECT_STANDARD + 2);
    for (int id : { IDC_OPT_WIDTH_LABEL, IDC_OPT_WIDTH, IDC_OPT_HEIGHT_LABEL, IDC_OPT_HEIGHT })
        Enable(id, custom);
}

void CMiscPage::OnCommand(UINT id, UINT code)
{
    if (id >= IDC_OPT_ASPECT_STANDARD && id <= IDC_OPT_ASPECT_STANDARD + 2 && code == BN_CLICKED)
        UpdateEnabling();
}

BOOL CMiscPage::OnApplyPage()
{
    switch (CheckedRadio(IDC_OPT_ASPECT_STANDARD, 3)) {
    case 0:
        m_settings->AspectRatio = 0;
        return TRUE;
    case 1:
        m_settings->AspectRatio = 0x00100009;
        return TRUE;
    default:
        break;
    }
    UINT width = 0;
    UINT height = 0;
    // The limit of 65535 lets both numbers fit their half of the word, and a zero side is refused.
    // If the width is wrong, the height is not read, so there is one beep.
    if (!ReadNumber(IDC_OPT_WIDTH, 1, 65535, width, MB_ICONEXCLAMATION, FALSE)
        || !ReadNumber(IDC_OPT_HEIGHT, 1, 65535, height, MB_ICONEXCLAMATION, FALSE))
        return FALSE;
    // 5 by 4 gives 5 * 65536 + 4 = 327684.
    m_settings->AspectRatio = width * 65536u + height;
    return TRUE;
}

// --- The sheet ----------------------------------------------------------------------------

INT_PTR ShowSetupSheet(HWND owner, ShowSettings& settings, BOOL showOpen, int& lastPage)
{
    InitCommonControls();
    // The pages all edit this copy, so Cancel simply drops it. A page that was never opened has no
    // window to be applied and leaves its part as it was.
    ShowSettings working = settings;
    CShowPage show(&working);
    CTransitionsPage transitions(&working);
    CCaptionsPage captions(&working);
    CAudioPage audio(&working);
    CToolbarPage toolbar(&working);
    CMiscPage misc(&working);
    std::vector<COptionPage*> pages;
    if (showOpen) {
        // This order has to match kPageOrder, because lastPage is a position in both.
        pages = { &show, &transitions, &captions, &audio, &toolbar, &misc };
        toolbar.SetHint(FALSE);
        misc.SetHint(FALSE);
    } else {
        pages = { &toolbar, &misc };
    }
    // Full size from the start: the header keeps a pointer to the records while the sheet runs, so
    // the vector must not grow afterwards.
    std::vector<PROPSHEETPAGE> records(pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i]->FillSheetPage(records[i]);

    PROPSHEETHEADER header {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
    header.hwndParent = owner;
    header.pszCaption = "Slideshow Setup";
    header.nPages = static_cast<UINT>(records.size());
    // A remembered position outside the list, or a sheet without a show, opens on the first page.
    header.nStartPage
        = showOpen && lastPage >= 0 && static_cast<size_t>(lastPage) < pages.size() ? lastPage : 0;
    header.ppsp = records.data();
    header.pfnCallback = &SheetCallback;

    SheetRun run;
    // The earlier run is remembered and put back after the call, so a sheet opened while another
    // one is running on this thread does not take its place for good.
    SheetRun* outer = g_sheetRun;
    g_sheetRun = &run;
    const INT_PTR result = PropertySheet(&header);
    g_sheetRun = outer;
    // Cancelling and a sheet that could not be created both end here, with the settings and the
    // last page unchanged.
    if (result != 1)
        return IDCANCEL;
    settings = working;
    if (!showOpen) {
        // The short sheet has positions of its own that mean nothing in the full one, so the
        // memory is reset.
        lastPage = 0;
    } else {
        const auto* at = std::find(std::begin(kPageOrder), std::end(kPageOrder), run.lastActiveId);
        // If no known page reported itself, the old position is kept.
        if (at != std::end(kPageOrder))
            lastPage = static_cast<int>(at - std::begin(kPageOrder));
    }
    return IDOK;
}
