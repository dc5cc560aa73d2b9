// mosaic/customize_dialog.cpp
//
// The Customize dialog: the pane buttons arranged as a miniature of the window's layout, the
// rules that keep the panes' view kinds to what the kind of window allows, the splitter
// pictures, the embedded pane dialog and the thumbnail size.
#include "mosaic/customize_dialog.h"

#include "album/mosaic_document.h"

#include "mosaic/thumbnail_size_dialog.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_dialog_table.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr UINT kHelpContext = 3000;
// Serves as both row height and column width of the splitter list, so each layout picture gets a
// square cell. DrawSplitterItem keeps 2 pixels free on each side, which leaves a miniature of 20
// in a cell of 24.
constexpr int kLayoutPictureSide = 24;
// The position in this array is the pane slot: the same index picks the entry in m_panes and the
// pane column in kLayouts, so the three must keep one order.
const int kPaneButtons[4]
    = { IDC_CUSTOMIZE_PANE1, IDC_CUSTOMIZE_PANE2, IDC_CUSTOMIZE_PANE3, IDC_CUSTOMIZE_PANE4 };

// The lengths the pane rectangles are made of, for a square of side S.
enum Len : signed char { Z, S, H, Q, T, T2, Q3, QQQ, Hm2, Hp2, No };

// All divisions round down, so lengths that look equal can differ. For s = 50, Q is 12, QQQ is 36
// and Q3 is 37: QQQ lies exactly three Q bands from the start, while Q3 is the rounded three
// quarters. Z, and No if it ever got here, fall to the default and give 0.
int Length(Len len, int s)
{
    const int h = s / 2, q = s / 4;
    switch (len) {
    case S:
        return s;
    case H:
        return h;
    case Q:
        return q;
    case T:
        return s / 3;
    case T2:
        return 2 * s / 3;
    case Q3:
        return 3 * s / 4;
    case QQQ:
        return 3 * q;
    // Paired with Hp2, this leaves 4 pixels between two halves: for s = 50 the first ends at 23
    // and the second starts at 27.
    case Hm2:
        return h - 2;
    case Hp2:
        return h + 2;
    default:
        return 0;
    }
}

// One row for each layout. The high word of the code is the number of panes and the low word the
// variant within that number, the same split OnInitDialog makes and DrawSplitterItem puts together
// again.
struct PaneButtons {
    DWORD code;
    Len pane[4][4]; // left, top, width, height; No: the pane is not in the layout
};

#define NONE                                                                                       \
    {                                                                                              \
        No, No, No, No                                                                             \
    }
// layout code | pane 1 | pane 2 | pane 3 | pane 4
const PaneButtons kLayouts[] = {
    { 0x10000, { { Z, Z, S, S }, NONE, NONE, NONE } },
    { 0x20000, { { Z, Z, H, S }, NONE, { H, Z, H, S }, NONE } },
    { 0x20001, { { Z, Z, S, H }, { Z, H, S, H }, NONE, NONE } },
    { 0x30000, { { Z, Z, H, H }, { Z, H, H, H }, { H, Z, H, S }, NONE } },
    { 0x30001, { { Z, Z, H, S }, { H, H, H, H }, { H, Z, H, H }, NONE } },
    { 0x30002, { { Z, Z, S, H }, { Z, H, H, H }, { H, H, H, H }, NONE } },
    { 0x30003, { { Z, Z, H, H }, { Z, H, S, H }, { H, Z, H, H }, NONE } },
    { 0x30004, { { Z, Z, T, S }, { T, Z, T, S }, { T2, Z, T, S }, NONE } },
    { 0x30005, { { Z, Z, S, T }, { Z, T, S, T }, { Z, T2, S, T }, NONE } },
    { 0x40000, { { Z, Z, Hm2, H }, { Z, H, Hm2, H }, { Hp2, Z, Hm2, H }, { Hp2, H, Hm2, H } } },
    { 0x40001, { { Z, Z, H, Hm2 }, { Z, Hp2, H, Hm2 }, { H, Z, H, Hm2 }, { H, Hp2, H, Hm2 } } },
    { 0x40002, { { Z, Z, Q, S }, { Q, Z, Q, S }, { H, Z, Q, S }, { QQQ, Z, Q, S } } },
    { 0x40003, { { Z, Z, S, Q }, { Z, Q, S, Q }, { Z, H, S, Q }, { Z, QQQ, S, Q } } },
    { 0x40004, { { Z, Z, H, S }, { H, T, H, T }, { H, Z, H, T }, { H, T2, H, T } } },
    { 0x40005, { { Z, Z, S, H }, { Z, H, T, H }, { T, H, T, H }, { T2, H, T, H } } },
    { 0x40006, { { Z, Z, H, T }, { Z, T, H, T }, { H, Z, H, S }, { Z, T2, H, T } } },
    { 0x40007, { { Z, Z, T, H }, { Z, H, S, H }, { T, Z, T, H }, { T2, Z, T, H } } },
    { 0x40008, { { Z, Z, S, Q }, { Z, Q, S, Q }, { Z, H, H, H }, { H, H, H, H } } },
    { 0x40009, { { Z, Z, H, H }, { Z, H, H, H }, { H, Z, Q, S }, { Q3, Z, Q, S } } },
    { 0x4000A, { { Z, Z, H, H }, { Z, H, S, Q }, { H, Z, H, H }, { Z, Q3, S, Q } } },
    { 0x4000B, { { Z, Z, Q, S }, { Q, Z, Q, S }, { H, Z, H, H }, { H, H, H, H } } },
    { 0x4000C, { { Z, Z, T, S }, { T, Z, T, H }, { T, H, T, H }, { T2, Z, T, S } } },
    { 0x4000D, { { Z, Z, S, T }, { Z, T, H, T }, { H, T, H, T }, { Z, T2, S, T } } },
};
#undef NONE

// One flag for the process: the style combo's handler does not run inside itself.
bool g_inStyleChange = false;

// The file list keeps its colour scheme in the ThumbStyle word: system 0 -> 2, black 1 -> 3,
// custom 2 -> 0, and back.
int StyleOfScheme(int scheme)
{
    return scheme == 0 ? 2 : scheme == 1 ? 3 : 0;
}
// Undoes StyleOfScheme for the styles 2, 3 and 0. Any other style has no scheme of its own and
// comes out as 0, so it would be written back as 2.
int SchemeOfStyle(int style)
{
    return style == 0 ? 2 : style == 3 ? 1 : 0;
}

} // namespace

// Gives the place of one pane slot inside a square of side s, relative to the square's corner;
// callers add their own offset. For code 0x30000, slot 2 and s = 100 the entry { H, Z, H, S }
// gives left 50, top 0, right 100, bottom 100. FALSE means a bad slot, an unknown code or a slot
// the layout leaves out, and *out is then untouched.
BOOL GetPaneButtonRect(DWORD layoutCode, int index, int s, RECT* out)
{
    if (index < 0 || index > 3 || !out)
        return FALSE;
    for (const PaneButtons& row : kLayouts) {
        if (row.code != layoutCode)
            continue;
        const Len* p = row.pane[index];
        // NONE fills all four entries with No, so looking at the first is enough.
        if (p[0] == No)
            return FALSE;
        // The table holds widths and heights, while a RECT wants right and bottom, hence the sums
        // below.
        const int left = Length(p[0], s), top = Length(p[1], s);
        *out = RECT { left, top, left + Length(p[2], s), top + Length(p[3], s) };
        return TRUE;
    }
    return FALSE;
}

int GetLayoutVariantCount(int panes)
{
    // Indexed by the number of panes. Each count must equal the rows kLayouts has for that number,
    // with variants running from 0 without gaps: a larger count would offer pictures with no panes
    // in them, a smaller one would hide rows.
    static const int kVariants[] = { 0, 1, 2, 6, 14 };
    return panes >= 1 && panes <= 4 ? kVariants[panes] : 0;
}

// The template comes from memory, not from a resource, so only the indirect set-up is done here;
// the window itself is made by DoModal, after the caller has filled in the members.
CCustomizeDlg::CCustomizeDlg(CWnd* parent)
{
    InitModalIndirect(FindMosaicDialog(IDD_CUSTOMIZE), parent);
    m_nIDHelp = kHelpContext;
}

CCustomizeDlg::~CCustomizeDlg() = default;

// The rules for the kind of window being customized. A window kind without a row takes the row of
// kind 2, which is dereferenced unchecked, so the table must always have that one.
const PaneKindRow& CCustomizeDlg::Row() const
{
    const PaneKindRow* row = FindPaneKindRow(m_windowKind);
    return row ? *row : *FindPaneKindRow(2);
}

BOOL CCustomizeDlg::IsPaneShown(int index) const
{
    // Only the answer matters here; the side of 100 is arbitrary and the rectangle is dropped.
    RECT r {};
    return GetPaneButtonRect(LayoutCode(), index, 100, &r);
}

// Covers only the controls that belong to the dialog as a whole. Settings of a single pane travel
// through SavePane and LoadPane instead.
void CCustomizeDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_CBIndex(pDX, IDC_CUSTOMIZE_COMPRESSION, m_compression);
    DDX_Check(pDX, IDC_CUSTOMIZE_DEFAULT, m_default);
    DDX_Check(pDX, IDC_CUSTOMIZE_SYNC, m_sync);
}

BOOL CCustomizeDlg::OnInitDialog()
{
    // What OnCancel puts back. The values of DoDataExchange need no copy, since CDialog reads the
    // controls into them on OK and not on Cancel.
    std::copy(std::begin(m_panes), std::end(m_panes), m_startPanes);
    m_startWidth = m_thumbWidth;
    m_startHeight = m_thumbHeight;
    std::copy(std::begin(m_colors), std::end(m_colors), m_startColors);
    m_startColorsChanged = m_colorsChanged;
    const PaneKindRow& row = Row();
    // Brings a stored code into what this window kind allows. With at most 2 panes, 0x40005
    // becomes 2 panes, and variant 5 is then cut to 1, the last one for 2 panes. The count has to
    // be settled first because the variant's range depends on it, and the row's limits must stay
    // within 1 to 4 or that range would be empty.
    m_paneCount = std::clamp(static_cast<int>(m_layoutCode >> 16), row.minPanes, row.maxPanes);
    m_variant = std::clamp(
        static_cast<int>(m_layoutCode & 0xFFFF), 0, GetLayoutVariantCount(m_paneCount) - 1);
    // An active pane that is not exactly one of the four bits gives -1, which becomes the first
    // slot.
    m_selected = std::max(0, PaneSlotOf(m_activePane));
    // The strings must be in the combo before CDialog::OnInitDialog, because its data exchange
    // selects the entry with index m_compression.
    for (LPCTSTR name : { "JPEG", "No compression" })
        ::SendDlgItemMessage(
            m_hWnd, IDC_CUSTOMIZE_COMPRESSION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    CDialog::OnInitDialog();

    // The pane buttons share a square whose corner is the first button's place.
    RECT first {};
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_CUSTOMIZE_PANE1), &first);
    // Must be read before ArrangePaneButtons moves the first button; from then on all button
    // places are worked out from this corner.
    m_paneCorner = POINT { first.left, first.top };
    ::ScreenToClient(m_hWnd, &m_paneCorner);
    m_square = kPictureSide + GetSystemMetrics(SM_CXEDGE);

    HWND splitters = ::GetDlgItem(m_hWnd, IDC_CUSTOMIZE_SPLITTERS);
    ::SendMessage(splitters, LB_SETITEMHEIGHT, 0, kLayoutPictureSide);
    ::SendMessage(splitters, LB_SETCOLUMNWIDTH, kLayoutPictureSide, 0);
    // Keeps the list's width and makes it just high enough for one row of pictures, a horizontal
    // scroll bar and the borders above and below.
    RECT list {};
    ::GetWindowRect(splitters, &list);
    ::SetWindowPos(splitters, nullptr, 0, 0, list.right - list.left,
        kLayoutPictureSide + GetSystemMetrics(SM_CYHSCROLL) + 2 * GetSystemMetrics(SM_CXEDGE),
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The pane dialog takes the place holder's rectangle.
    HWND place = ::GetDlgItem(m_hWnd, IDC_CUSTOMIZE_PANE_PLACE);
    RECT at {};
    ::GetWindowRect(place, &at);
    POINT corner { at.left, at.top }, far { at.right, at.bottom };
    ::ScreenToClient(m_hWnd, &corner);
    ::ScreenToClient(m_hWnd, &far);
    // The colours are handed over before the window is created. The pane dialog has to exist
    // before the calls below, since ArrangePaneButtons and LoadPane skip it when it is null.
    m_pane = std::make_unique<CCustomizePaneDlg>(this, IDD_CUSTOMIZE_PANE, FALSE, -1);
    std::copy(std::begin(m_colors), std::end(m_colors), m_pane->m_colors);
    m_pane->m_colorsChanged = m_colorsChanged;
    m_pane->CreateEmbedded(this, RECT { corner.x, corner.y, far.x, far.y });

    // The order counts. Arranging the buttons resets the kinds of hidden panes, so it comes before
    // LoadPane reads the selected one, and the style combo must be filled before ShowKindInCombo
    // can search it.
    ArrangePaneButtons();
    FillSplitterList();
    LoadPane();
    FillStyleCombo();
    ShowKindInCombo();

    ::SendDlgItemMessage(m_hWnd, IDC_CUSTOMIZE_STYLE, CB_SETITEMHEIGHT, 0, kPictureSide / 2 - 1);
    ::SendDlgItemMessage(m_hWnd, IDC_CUSTOMIZE_STYLE, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
        kPictureSide / 2 - 1);
    ::SendDlgItemMessage(
        m_hWnd, IDC_CUSTOMIZE_PANES_SPIN, UDM_SETRANGE32, row.minPanes, row.maxPanes);
    ::SendDlgItemMessage(m_hWnd, IDC_CUSTOMIZE_PANES_SPIN, UDM_SETPOS32, 0, m_paneCount);
    ::SetDlgItemInt(m_hWnd, IDC_CUSTOMIZE_PANES, static_cast<UINT>(m_paneCount), FALSE);
    ShowSize();
    EnableToolTips(TRUE);
    return TRUE;
}

// Turns a pane bit into its slot, for example 4 into 2. Zero or several bits at once give -1.
int CCustomizeDlg::PaneSlotOf(DWORD paneBit)
{
    switch (paneBit) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return -1;
    }
}

void CCustomizeDlg::ShowSize()
{
    char text[64];
    // The ampersand makes the x the access key of the size button: 160 by 120 is shown with the x
    // underlined.
    std::snprintf(text, sizeof text, "%lu &x %lu", static_cast<unsigned long>(m_thumbWidth),
        static_cast<unsigned long>(m_thumbHeight));
    ::SetDlgItemText(m_hWnd, IDC_CUSTOMIZE_SIZE, text);
}

void CCustomizeDlg::OnSize()
{
    CThumbnailSizeDlg size(this);
    size.m_width = m_thumbWidth;
    size.m_height = m_thumbHeight;
    // Leaving the size dialog in any way but OK keeps the present size.
    if (size.DoModal() != IDOK)
        return;
    m_thumbWidth = size.m_width;
    m_thumbHeight = size.m_height;
    ShowSize();
}

// ---- pane buttons and splitter pictures --------------------------------------------------------

void CCustomizeDlg::ArrangePaneButtons()
{
    // More than placing windows: a slot the layout leaves out also loses its view kind in m_panes.
    // Going from four panes to one resets slots 1 to 3 to the default kind, so anything that must
    // outlive the change has to be taken before this call.
    const DWORD code = LayoutCode();
    for (int i = 0; i < 4; ++i) {
        HWND button = ::GetDlgItem(m_hWnd, kPaneButtons[i]);
        RECT r {};
        if (GetPaneButtonRect(code, i, m_square, &r)) {
            ::SetWindowPos(button, nullptr, m_paneCorner.x + r.left, m_paneCorner.y + r.top,
                r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
            ::ShowWindow(button, SW_SHOW);
            ::EnableWindow(button, TRUE);
            ::InvalidateRect(button, nullptr, TRUE);
            continue;
        }
        ::ShowWindow(button, SW_HIDE);
        ::EnableWindow(button, FALSE);
        // A pane out of the layout shows the default kind when it comes back; the right pane
        // of two side by side is pane 3, and pane 2 keeps its kind for the layouts after it.
        if (!(code == 0x20000 && i == 1))
            m_panes[i].viewKind = Row().defaultKind;
    }
    // Hiding the selected pane does not move the selection. The embedded dialog is switched off
    // until that pane shows again or another one is selected.
    const BOOL selectedShown = IsPaneShown(m_selected);
    if (m_pane) {
        m_pane->EnableWindow(selectedShown);
        ::EnableWindow(::GetDlgItem(m_pane->m_hWnd, IDC_PANE_APPEARANCE), selectedShown);
    }
}

void CCustomizeDlg::FillSplitterList()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_CUSTOMIZE_SPLITTERS);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    // Rows are added in variant order, so the row index, the row's data and the low word of the
    // layout code are the same number. Selecting the row by message sends no LBN_SELCHANGE, so
    // SetVariant is not called from here.
    for (int v = 0; v < GetLayoutVariantCount(m_paneCount); ++v)
        ::SendMessage(list, LB_SETITEMDATA, ::SendMessage(list, LB_ADDSTRING, 0, 0), v);
    ::SendMessage(list, LB_SETCURSEL, m_variant, 0);
}

void CCustomizeDlg::DrawSplitterItem(const DRAWITEMSTRUCT* dis)
{
    // An empty list asks for its focus to be drawn with item -1, which is no variant.
    if (static_cast<int>(dis->itemID) < 0)
        return;
    HDC hdc = dis->hDC;
    const RECT r = dis->rcItem;
    const BOOL selected = (dis->itemState & ODS_SELECTED) != 0;
    HBRUSH back = CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    FillRect(hdc, &r, back);
    DeleteObject(back);
    // The item number is the variant: with 3 panes, item 4 gives 0x30004, the three columns side
    // by side.
    const DWORD code = (static_cast<DWORD>(m_paneCount) << 16) | dis->itemID;
    const int side = std::min(r.right - r.left, r.bottom - r.top) - 4;
    // These brushes belong to the system and must not be deleted, unlike the one created above for
    // the background.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    HBRUSH edge = GetSysColorBrush(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    for (int i = 0; i < 4; ++i) {
        RECT pane {};
        if (!GetPaneButtonRect(code, i, side, &pane))
            continue;
        OffsetRect(&pane, r.left + 2, r.top + 2);
        FillRect(hdc, &pane, face);
        FrameRect(hdc, &pane, edge);
    }
    if (dis->itemState & ODS_FOCUS) {
        RECT focus { r.left + 1, r.top + 1, r.right - 1, r.bottom - 1 };
        FrameRect(hdc, &focus, GetSysColorBrush(COLOR_GRAYTEXT));
    }
}

void CCustomizeDlg::DrawPaneButton(const DRAWITEMSTRUCT* dis, int index)
{
    HDC hdc = dis->hDC;
    const RECT r = dis->rcItem;
    const int kind = m_panes[index].viewKind;
    FillRect(hdc, &r, GetSysColorBrush(kind <= 2 ? COLOR_BTNFACE : COLOR_WINDOW));
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The shape follows from which sides fill the whole square. In layout 0x20000 a button is half
    // as wide but just as high as the square, so it is a TallBand; with neither side full it is a
    // Cell. This relies on ArrangePaneButtons sizing the buttons from the same m_square.
    const PaneShape shape = w == m_square && h == m_square ? PaneShape::Square
        : h == m_square                                    ? PaneShape::TallBand
        : w == m_square                                    ? PaneShape::WideBand
                                                           : PaneShape::Cell;
    const BOOL selected = index == m_selected;
    // The picture is normally a square no larger than kPictureSide, drawn from the top left
    // corner. A band is stretched along its long side to the full length of the button.
    const int side = std::min(std::min(w, h), kPictureSide);
    DrawViewKindPicture(hdc,
        RECT { r.left, r.top, r.left + std::max(side, shape == PaneShape::WideBand ? w : side),
            r.top + std::max(side, shape == PaneShape::TallBand ? h : side) },
        kind, shape, selected);
    if (selected)
        FrameRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
}

void CCustomizeDlg::RepaintPaneButton(int index)
{
    ::InvalidateRect(::GetDlgItem(m_hWnd, kPaneButtons[index]), nullptr, TRUE);
}

// ---- panes and their kinds ---------------------------------------------------------------------

void CCustomizeDlg::FillStyleCombo()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_CUSTOMIZE_STYLE);
    // Kinds the window does not allow are left out, so a row's index says nothing about its kind;
    // the kind is kept as the row's data and read back from there. The combo is not emptied first,
    // so a second call would list everything twice.
    for (int kind : kViewKindOrder) {
        if (Row().flags[kind] == -1)
            continue;
        const LRESULT at = ::SendMessage(
            combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetViewKindName(kind)));
        ::SendMessage(combo, CB_SETITEMDATA, at, kind);
    }
}

// Looks the selected pane's kind up by row data. Selecting by message sends no CBN_SELCHANGE, so
// this does not lead back into SetPaneKind. A kind that is not listed leaves the combo as it was.
void CCustomizeDlg::ShowKindInCombo()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_CUSTOMIZE_STYLE);
    const int count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(::SendMessage(combo, CB_GETITEMDATA, i, 0))
            == m_panes[m_selected].viewKind)
            ::SendMessage(combo, CB_SETCURSEL, i, 0);
}

void CCustomizeDlg::SavePane()
{
    // When the pane dialog's values cannot be read, nothing is stored and the pane keeps its
    // former settings.
    if (!m_pane || !m_pane->Exchange(TRUE))
        return;
    CustomizePane& pane = m_panes[m_selected];
    pane.showName = m_pane->m_showName;
    pane.showNumber = m_pane->m_showNumber;
    // Kind 3 stores its colour scheme in this word, so the pane's viewKind must already be the
    // right one when this runs. Scheme 1 is stored as 3, and LoadPane turns 3 back into 1.
    pane.thumbStyle = pane.viewKind == 3 ? StyleOfScheme(m_pane->m_scheme) : m_pane->m_thumbStyle;
    pane.drawGrid = m_pane->m_drawGrid;
    pane.showStates = m_pane->m_showStates;
    // The colours are one set for the whole dialog, not one for each pane.
    std::copy(std::begin(m_pane->m_colors), std::end(m_pane->m_colors), m_colors);
    m_colorsChanged = m_pane->m_colorsChanged;
}

void CCustomizeDlg::LoadPane()
{
    if (!m_pane)
        return;
    const CustomizePane& pane = m_panes[m_selected];
    m_pane->m_showName = pane.showName;
    m_pane->m_showNumber = pane.showNumber;
    // For kind 3 the word holds a scheme, so it is not passed on as a thumbnail style.
    m_pane->m_thumbStyle = pane.viewKind == 3 ? -1 : pane.thumbStyle;
    m_pane->m_scheme = SchemeOfStyle(pane.thumbStyle);
    m_pane->m_drawGrid = pane.drawGrid;
    m_pane->m_showStates = pane.showStates;
    // The members must be filled before they are sent to the controls.
    m_pane->Exchange(FALSE);
    m_pane->SetViewKind(pane.viewKind);
}

void CCustomizeDlg::SelectPane(int index)
{
    // SavePane writes to the pane m_selected names, so it has to run before the selection moves,
    // or the old pane's settings would land in the new one.
    SavePane();
    const int previous = m_selected;
    m_selected = index;
    LoadPane();
    ShowKindInCombo();
    RepaintPaneButton(previous);
    RepaintPaneButton(index);
    ArrangePaneButtons();
}

void CCustomizeDlg::OnPaneButton(int index)
{
    if (index != m_selected) {
        SelectPane(index);
        return;
    }
    // The selected pane's button again: its next kind the rules take (never kind 0).
    int kind = m_panes[index].viewKind;
    // Walks on from the present kind and wraps from the last to 1. Refusals are silent here, so
    // forbidden kinds are simply passed over, and the number of tries is enough to go once round
    // and end.
    for (int tries = 0; tries < kViewKinds; ++tries) {
        kind = kind + 1 >= kViewKinds ? 1 : kind + 1;
        if (SetPaneKind(kind, FALSE))
            return;
    }
}

// Changes the kind of the selected pane if the window's rules take it; the rules are checked
// before anything is changed. With withMessages a broken rule is explained to the person, without
// it the answer is just FALSE.
BOOL CCustomizeDlg::SetPaneKind(int kind, BOOL withMessages)
{
    if (kind < 0 || kind >= kViewKinds)
        return FALSE;
    const PaneKindRow& row = Row();
    const int flag = row.flags[kind];
    CustomizePane& pane = m_panes[m_selected];
    const int previous = pane.viewKind;
    // By now the combo already shows the person's choice, so a refusal has to put the old kind
    // back there.
    auto refuse = [&](LPCTSTR message) {
        if (withMessages) {
            AfxMessageBox(message, MB_OK | MB_ICONWARNING);
            ShowKindInCombo();
        }
        return FALSE;
    };
    // Must come before the bit tests: -1 has all bits set and would pass for each of the rules
    // below. No message is needed, as FillStyleCombo does not list such kinds.
    if (flag == -1)
        return FALSE;
    // A pane holding the required kind cannot give it up directly.
    if (previous != kind && row.flags[previous] == kKindRequired)
        return refuse("You cannot change the existing view style.\nThis view must exist!");
    if (flag & kKindNeedsList) {
        // The selected pane does not count as the list, because its own kind is about to be
        // replaced. Hidden panes do not count either.
        bool list = false;
        for (int i = 0; i < 4; ++i)
            list = list || (i != m_selected && IsPaneShown(i) && IsListKind(m_panes[i].viewKind));
        if (!list)
            return refuse("This style can be set only if at least one list is present!");
    }
    // A kind allowed only once is not refused when another shown pane has it: that pane takes this
    // one's old kind. Only the kinds change places; names, grid and the other settings stay with
    // their panes.
    if (flag & kKindOnce) {
        for (int i = 0; i < 4; ++i) {
            if (i != m_selected && IsPaneShown(i) && m_panes[i].viewKind == kind) {
                m_panes[i].viewKind = previous; // the two panes swap
                RepaintPaneButton(i);
            }
        }
    }
    // Set before SavePane, which looks at the kind to decide how thumbStyle is stored.
    pane.viewKind = kind;
    ShowKindInCombo();
    if (m_pane)
        m_pane->SetViewKind(kind);
    SavePane();
    RepaintPaneButton(m_selected);
    return TRUE;
}

// Makes all four slots fit the window's rules after the layout changed. It works on m_panes
// directly and not through SetPaneKind, so it shows no messages and does not touch the selection.
void CCustomizeDlg::RepairKinds()
{
    const PaneKindRow& row = Row();
    const int before = m_panes[m_selected].viewKind;
    // Hidden slots are put right as well, so a pane that comes back later does not bring a
    // forbidden kind.
    for (CustomizePane& pane : m_panes)
        if (row.flags[pane.viewKind] == -1)
            pane.viewKind = row.defaultKind;
    // A negative value means that this window kind requires no particular view.
    const int required = RequiredViewKind(row);
    if (required >= 0) {
        bool seen = false;
        for (CustomizePane& pane : m_panes) {
            if (pane.viewKind != required)
                continue;
            // The first pane with the required kind keeps it, and later ones fall back to the
            // default.
            if (seen)
                pane.viewKind = row.defaultKind;
            seen = true;
        }
        bool shown = false;
        for (int i = 0; i < m_paneCount; ++i)
            shown = shown || m_panes[i].viewKind == required;
        // Slot 0 has a place in every layout, so a required kind put there is sure to show.
        if (!shown)
            m_panes[0].viewKind = required;
    }
    for (int i = 0; i < 4; ++i)
        RepaintPaneButton(i);
    if (m_panes[m_selected].viewKind != before) {
        ShowKindInCombo();
        if (m_pane)
            m_pane->SetViewKind(m_panes[m_selected].viewKind);
    }
}

// Takes a new number of panes, or returns FALSE with nothing changed when the window kind does not
// allow it; the spin handler then sets its control back.
BOOL CCustomizeDlg::SetPaneCount(int count)
{
    const PaneKindRow& row = Row();
    if (count < row.minPanes || count > row.maxPanes)
        return FALSE;
    m_paneCount = count;
    // A variant that the new count lacks becomes its last one: going from variant 9 of 4 panes to
    // 2 panes gives variant 1. Count and variant must both be set before the calls below, which
    // work from them.
    m_variant = std::min(m_variant, GetLayoutVariantCount(count) - 1);
    RepairKinds();
    ArrangePaneButtons();
    FillSplitterList();
    ::SetDlgItemInt(m_hWnd, IDC_CUSTOMIZE_PANES, static_cast<UINT>(count), FALSE);
    return TRUE;
}

void CCustomizeDlg::SetVariant(int variant)
{
    // The splitter list is not refilled here, as its pictures depend only on the number of panes.
    if (variant < 0 || variant >= GetLayoutVariantCount(m_paneCount))
        return;
    m_variant = variant;
    RepairKinds();
    ArrangePaneButtons();
}

// ---- messages ----------------------------------------------------------------------------------

void CCustomizeDlg::OnOK()
{
    // A hidden pane was given the default kind by ArrangePaneButtons, and the values still
    // standing in the disabled pane dialog are not stored over its settings.
    if (IsPaneShown(m_selected))
        SavePane();
    // Until OK, m_layoutCode keeps the code the dialog was opened with; the working layout is in
    // the count and the variant.
    m_layoutCode = LayoutCode();
    CDialog::OnOK();
}

BOOL CCustomizeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        for (int i = 0; i < 4; ++i) {
            if (id == kPaneButtons[i]) {
                OnPaneButton(i);
                return TRUE;
            }
        }
        if (id == IDC_CUSTOMIZE_SIZE) {
            OnSize();
            return TRUE;
        }
        if (id == IDHELP)
            return TRUE; // the help topics are not part of this system
    }
    // Setting the kind can open a message box, which runs its own message loop; the flag keeps a
    // further change from starting a second run meanwhile.
    if (id == IDC_CUSTOMIZE_STYLE && code == CBN_SELCHANGE && !g_inStyleChange) {
        g_inStyleChange = true;
        HWND combo = ::GetDlgItem(m_hWnd, IDC_CUSTOMIZE_STYLE);
        const LRESULT at = ::SendMessage(combo, CB_GETCURSEL, 0, 0);
        // The row's data is the kind. An index of -1 means that nothing is selected.
        if (at >= 0)
            SetPaneKind(static_cast<int>(::SendMessage(combo, CB_GETITEMDATA, at, 0)), TRUE);
        g_inStyleChange = false;
        return TRUE;
    }
    if (id == IDC_CUSTOMIZE_SPLITTERS && code == LBN_SELCHANGE) {
        const LRESULT at
            = ::SendDlgItemMessage(m_hWnd, IDC_CUSTOMIZE_SPLITTERS, LB_GETCURSEL, 0, 0);
        if (at >= 0)
            SetVariant(static_cast<int>(at));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CCustomizeDlg::OnCancel()
{
    // Puts back the panes, the size and the colours as OnInitDialog found them, undoing changes
    // the dialog makes to its members as it goes.
    std::copy(std::begin(m_startPanes), std::end(m_startPanes), m_panes);
    m_thumbWidth = m_startWidth;
    m_thumbHeight = m_startHeight;
    std::copy(std::begin(m_startColors), std::end(m_startColors), m_colors);
    m_colorsChanged = m_startColorsChanged;
    CDialog::OnCancel();
}

LRESULT CCustomizeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        for (int i = 0; i < 4; ++i) {
            if (static_cast<int>(dis->CtlID) == kPaneButtons[i]) {
                DrawPaneButton(dis, i);
                return TRUE;
            }
        }
        if (dis->CtlID == IDC_CUSTOMIZE_SPLITTERS) {
            DrawSplitterItem(dis);
            return TRUE;
        }
        if (dis->CtlID == IDC_CUSTOMIZE_STYLE) {
            DrawViewKindComboItem(dis);
            return TRUE;
        }
        break;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Uses constants only, because controls of fixed item height ask for it while they are
        // being created, before OnInitDialog has set any member.
        mis->itemHeight
            = mis->CtlID == IDC_CUSTOMIZE_SPLITTERS ? kLayoutPictureSide : kPictureSide / 2 - 1;
        return TRUE;
    }
    case WM_VSCROLL:
        if (reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, IDC_CUSTOMIZE_PANES_SPIN)) {
            // The position comes as 16 bits in the high word; the cast to short keeps a value
            // below zero negative, so that SetPaneCount turns it down.
            const int wanted = static_cast<short>(HIWORD(wParam));
            if (!SetPaneCount(wanted))
                ::SendDlgItemMessage(
                    m_hWnd, IDC_CUSTOMIZE_PANES_SPIN, UDM_SETPOS32, 0, m_paneCount);
            return 0;
        }
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// Copies the values into the dialog, runs it and copies them back after OK. The window kind and
// the active pane only go in; the dialog does not report them back.
INT_PTR RunCustomizeDialog(CWnd* parent, CustomizeValues& values)
{
    CCustomizeDlg dialog(parent);
    dialog.m_windowKind = static_cast<int>(values.windowKind);
    dialog.m_activePane = values.activePane;
    dialog.m_layoutCode = values.layoutCode;
    dialog.m_thumbWidth = values.thumbWidth;
    dialog.m_thumbHeight = values.thumbHeight;
    dialog.m_compression = static_cast<int>(values.compression);
    dialog.m_default = values.setDefault ? 1 : 0;
    dialog.m_sync = values.sync ? 1 : 0;
    for (int i = 0; i < kThumbColors && i < 5; ++i)
        dialog.m_colors[i] = values.colors[i];
    for (int i = 0; i < 4; ++i) {
        const CustomizeValues::Pane& from = values.panes[i];
        CustomizePane& to = dialog.m_panes[i];
        to.viewKind = static_cast<int>(from.viewStyle);
        to.showName = static_cast<int>(from.showName);
        to.showNumber = static_cast<int>(from.showNumber);
        to.thumbStyle = static_cast<int>(from.thumbStyle);
        to.drawGrid = static_cast<int>(from.drawGrid);
        to.showStates = static_cast<int>(from.showStates);
    }
    const INT_PTR result = dialog.DoModal();
    // Cancel, or a dialog that could not be created, leaves the caller's values as they were.
    if (result != IDOK)
        return result;
    values.layoutCode = dialog.m_layoutCode;
    values.thumbWidth = dialog.m_thumbWidth;
    values.thumbHeight = dialog.m_thumbHeight;
    values.compression = static_cast<DWORD>(dialog.m_compression);
    values.setDefault = dialog.m_default != 0;
    values.sync = dialog.m_sync != 0;
    for (int i = 0; i < kThumbColors && i < 5; ++i)
        values.colors[i] = dialog.m_colors[i];
    for (int i = 0; i < 4; ++i) {
        const CustomizePane& from = dialog.m_panes[i];
        CustomizeValues::Pane& to = values.panes[i];
        to.viewStyle = static_cast<DWORD>(from.viewKind);
        to.showName = static_cast<DWORD>(from.showName);
        to.showNumber = static_cast<DWORD>(from.showNumber);
        to.thumbStyle = static_cast<DWORD>(from.thumbStyle);
        to.drawGrid = static_cast<DWORD>(from.drawGrid);
        to.showStates = static_cast<DWORD>(from.showStates);
    }
    return result;
}
