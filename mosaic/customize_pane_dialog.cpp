// mosaic/customize_pane_dialog.cpp
//
// The pane dialog and the thumbnail colours dialog, the pane-kind table they share with the
// Customize dialog, and the small pictures of thumbnail styles and view kinds. The pictures
// are drawn here rather than kept as bitmaps so that they follow the system colours.
#include "mosaic/customize_pane_dialog.h"

#include "album/mosaic_document.h"
#include "album/mosaic_frame.h"
#include "mosaic/mosaic_base_view.h"
#include "mosaic/mosaic_commands.h"

#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_dialog_table.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The names of the view kinds, indexed by kind.
const LPCTSTR kViewKindNames[kViewKinds]
    = { "Thumbnails Vert", "Thumbnails Horz", "Data list", "File list", "Image", "Data entry form",
          "Directory tree", "Album manager", "Search form", "Wallpaper changer form" };

// window kind | panes | default kind | flags of view kinds 0-9
const PaneKindRow kPaneKinds[] = {
    { 1, 2, 4, 1, { 0, 0, 0, 0, 4, 5, 3, -1, -1, -1 } }, // explorer
    { 2, 1, 4, 1, { 0, 0, 0, 0, 4, 5, -1, -1, -1, -1 } }, // mosaic
    { 3, 1, 4, 1, { 0, 0, 0, 0, 4, 5, -1, -1, -1, -1 } }, // album
    { 4, 1, 1, 4, { -1, -1, -1, -1, 0, 1, -1, -1, -1, -1 } }, // image
    { 5, 2, 4, 1, { 0, 0, 0, 0, 4, 5, -1, 3, -1, -1 } }, // album manager
    { 6, 2, 4, 1, { 0, 0, 0, 0, 4, -1, -1, -1, 3, -1 } }, // search
    { 7, 1, 2, 4, { -1, -1, -1, -1, 0, 3, -1, -1, -1, -1 } }, // data entry
    { 8, 2, 4, 1, { 0, 0, 0, 0, 4, 4, -1, -1, -1, 3 } }, // wallpaper changer
    { 9, 1, 1, 1, { 0, 0, 0, 0, -1, -1, -1, -1, -1, -1 } }, // parking
};

constexpr UINT kPaneHelpContext = 3200;

// Asks the system at each call and caches nothing, so a repaint after a colour change is enough to
// bring the pictures up to date.
COLORREF Sys(int index)
{
    return GetSysColor(index);
}

// FillRect leaves out the right and bottom edges, so rectangles that share a coordinate meet
// without overlapping. The brush lives only for this call.
void Fill(HDC hdc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

// FrameRect draws the one-pixel border inside r. To put a frame around a picture instead of over
// it, callers pass a rectangle grown by one pixel.
void Outline(HDC hdc, const RECT& r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(hdc, &r, brush);
    DeleteObject(brush);
}

// The pen can be deleted here because DrawPolyline has already selected the old pen back; a pen
// still selected into a DC must not be deleted.
void Line(HDC hdc, COLORREF color, std::initializer_list<POINT> points)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    DrawPolyline(hdc, pen, points);
    DeleteObject(pen);
}

// Negative distances grow the rectangle: Inset(picture, -1, -1) is the ring of pixels just outside
// the picture. Nothing stops a small rectangle from turning inside out, so callers need enough
// room.
RECT Inset(const RECT& r, int dx, int dy)
{
    return RECT { r.left + dx, r.top + dy, r.right - dx, r.bottom - dy };
}

// A dotted-looking focus cue one pixel inside r.
void FocusCue(HDC hdc, const RECT& r)
{
    Outline(hdc, Inset(r, 1, 1), Sys(COLOR_GRAYTEXT));
}

// A landscape in a frame: the picture the thumbnail pictures show.
void Landscape(HDC hdc, const RECT& r)
{
    // All parts scale with r. For a picture 40 wide and 30 high the ground starts 18 below the
    // top, and the sun is a 6-pixel square from 12 to 6 pixels left of the right edge, 3 below the
    // top. The sun never gets smaller than 2 pixels.
    Fill(hdc, r, RGB(150, 200, 240));
    RECT ground { r.left, r.top + (r.bottom - r.top) * 3 / 5, r.right, r.bottom };
    Fill(hdc, ground, RGB(70, 150, 70));
    const int sun = std::max<LONG>(2, (r.right - r.left) / 6);
    RECT disc { r.right - 2 * sun, r.top + sun / 2, r.right - sun, r.top + sun / 2 + sun };
    Fill(hdc, disc, RGB(250, 210, 60));
}

} // namespace

// ---- the table ---------------------------------------------------------------------------------

const int kViewKindOrder[kViewKinds] = { 0, 1, 3, 2, 5, 4, 7, 6, 8, 9 };

LPCTSTR GetViewKindName(int kind)
{
    // A kind outside the table gives an empty string and not null, so the result can go straight
    // to DrawText or a combo box.
    return kind >= 0 && kind < kViewKinds ? kViewKindNames[kind] : "";
}

// The result points into the constant table, so it stays valid and must not be freed. An unknown
// window kind gives null; OnCustomizePane passes -1 on purpose when there is no mosaic frame, so
// callers have to test for it.
const PaneKindRow* FindPaneKindRow(int windowKind)
{
    for (const PaneKindRow& row : kPaneKinds)
        if (row.windowKind == windowKind)
            return &row;
    return nullptr;
}

// Takes the lowest kind flagged kKindRequired; -1 means that the row demands none.
int RequiredViewKind(const PaneKindRow& row)
{
    for (int kind = 0; kind < kViewKinds; ++kind)
        if (row.flags[kind] == kKindRequired)
            return kind;
    return -1;
}

// ---- pictures
// ------------------------------------------------------------------------------------

void DrawPolyline(HDC hdc, HPEN pen, std::initializer_list<POINT> points)
{
    // An empty list has no first point to read for MoveToEx.
    if (points.size() == 0)
        return;
    HGDIOBJ old = SelectObject(hdc, pen);
    const POINT* p = points.begin();
    // LineTo does not paint its end point. A horizontal line to in.right therefore ends on the
    // pixel in.right - 1, and a list of one point draws nothing.
    MoveToEx(hdc, p->x, p->y, nullptr);
    for (++p; p != points.end(); ++p)
        LineTo(hdc, p->x, p->y);
    // The pen belongs to the caller, who may delete it as soon as this returns, so it must not
    // stay selected.
    SelectObject(hdc, old);
}

// Paints from back to front: the cell, for styles from 4 up the ring, the landscape, then the
// frame or shadow of styles 1 to 3. In a 40-pixel square the cell is 34 wide, the ring 28 and the
// picture 24, which leaves 2 pixels of ring visible on each side.
void DrawThumbStylePicture(HDC hdc, const RECT& rect, int style)
{
    const RECT cell = Inset(rect, 3, 3);
    const bool black = style == 3;
    Fill(hdc, cell, black ? RGB(0, 0, 0) : Sys(COLOR_WINDOW));
    RECT picture = Inset(cell, 5, 5);
    if (style >= 4) {
        // The 3D border kinds: light on one side, shadow on the other, a flat ring for 6.
        const RECT ring = Inset(cell, 3, 3);
        Fill(hdc, ring, style == 6 ? RGB(200, 170, 120) : Sys(COLOR_BTNFACE));
        Line(hdc, Sys(COLOR_BTNHIGHLIGHT),
            { POINT { ring.left, ring.bottom - 1 }, POINT { ring.left, ring.top },
                POINT { ring.right - 1, ring.top } });
        Line(hdc, Sys(COLOR_BTNSHADOW),
            { POINT { ring.right - 1, ring.top }, POINT { ring.right - 1, ring.bottom - 1 },
                POINT { ring.left, ring.bottom - 1 } });
        // This outline lies on the inner of the two visible ring pixels, directly against the
        // picture.
        if (style == 7)
            Outline(hdc, Inset(ring, 1, 1), Sys(COLOR_BTNSHADOW));
    }
    Landscape(hdc, picture);
    switch (style) {
    case 0:
        break;
    case 1: // framed with a drop shadow
        Outline(hdc, Inset(picture, -1, -1), Sys(COLOR_WINDOWTEXT));
        // The frame takes the one pixel outside the picture, so both shadow strips start one pixel
        // further out. They are 2 pixels thick, begin 2 pixels in from the left and top, and
        // overlap in the bottom right corner.
        Fill(hdc,
            RECT { picture.left + 2, picture.bottom + 1, picture.right + 3, picture.bottom + 3 },
            Sys(COLOR_BTNSHADOW));
        Fill(hdc,
            RECT { picture.right + 1, picture.top + 2, picture.right + 3, picture.bottom + 3 },
            Sys(COLOR_BTNSHADOW));
        break;
    case 2: // raised cell
        // The light line cuts the top left corner diagonally by 2 pixels. The shadow is drawn
        // second and so wins where the two lines meet.
        Line(hdc, Sys(COLOR_BTNHIGHLIGHT),
            { POINT { cell.left, cell.bottom - 1 }, POINT { cell.left, cell.top + 2 },
                POINT { cell.left + 2, cell.top }, POINT { cell.right - 1, cell.top } });
        Line(hdc, Sys(COLOR_BTNSHADOW),
            { POINT { cell.right - 1, cell.top }, POINT { cell.right - 1, cell.bottom - 1 },
                POINT { cell.left, cell.bottom - 1 } });
        break;
    case 3:
        Outline(hdc, Inset(picture, -1, -1), RGB(0, 127, 0));
        break;
    default:
        break;
    }
}

void DrawViewKindPicture(HDC hdc, const RECT& rect, int kind, PaneShape shape, BOOL selected)
{
    // The shape family gives the picture's proportions inside rect.
    RECT r = Inset(rect, 2, 2);
    // Bands keep the full length and lose a quarter on each side of the other direction. A
    // 40-pixel square becomes 36 by 36 after the inset, then 36 by 18 as a WideBand or 18 by 36 as
    // a TallBand.
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (shape == PaneShape::WideBand)
        r = RECT { r.left, r.top + h / 4, r.right, r.bottom - h / 4 };
    else if (shape == PaneShape::TallBand)
        r = RECT { r.left + w / 4, r.top, r.right - w / 4, r.bottom };
    // Selection changes only paper and ink; the landscapes and icons keep their fixed colours.
    const COLORREF paper = selected ? Sys(COLOR_WINDOW) : Sys(COLOR_BTNFACE);
    const COLORREF ink = selected ? Sys(COLOR_HIGHLIGHT) : Sys(COLOR_BTNSHADOW);
    Fill(hdc, r, paper);
    Outline(hdc, r, ink);
    const RECT in = Inset(r, 3, 3);
    const LONG iw = in.right - in.left, ih = in.bottom - in.top;
    switch (kind) {
    case 0: // thumbnails in rows
    case 1: // thumbnails in columns
        for (int i = 0; i < 4; ++i) {
            // Both orders fill the same four cells. What tells the two pictures apart is the line
            // drawn after the loop: at the right edge for kind 0, at the bottom for kind 1.
            const int col = kind == 0 ? i % 2 : i / 2, row = kind == 0 ? i / 2 : i % 2;
            // Multiplying before dividing loses no pixel of an odd width: with iw 31 the columns
            // run from 0 to 15 and from 15 to 31. The 1 taken off each side leaves a 2-pixel gap
            // between neighbours.
            RECT t { in.left + col * iw / 2 + 1, in.top + row * ih / 2 + 1,
                in.left + (col + 1) * iw / 2 - 1, in.top + (row + 1) * ih / 2 - 1 };
            Landscape(hdc, t);
        }
        Line(hdc, ink,
            kind == 0 ? std::initializer_list<POINT> { POINT { in.right - 1, in.top },
                POINT { in.right - 1, in.bottom } }
                      : std::initializer_list<POINT> {
                          POINT { in.left, in.bottom - 1 }, POINT { in.right, in.bottom - 1 } });
        break;
    case 2: // data list: rows with columns
    case 3: // file list: rows with an icon
        // A row is 3 pixels high at a pitch of 4. The condition tests its last pixel, so no icon
        // runs over the lower edge.
        for (LONG y = in.top + 1; y + 2 < in.bottom; y += 4) {
            if (kind == 3)
                Fill(hdc, RECT { in.left, y, in.left + 3, y + 3 }, RGB(230, 190, 60));
            Line(hdc, ink,
                { POINT { in.left + (kind == 3 ? 5 : 0), y + 1 }, POINT { in.right, y + 1 } });
        }
        if (kind == 2)
            Line(hdc, ink,
                { POINT { in.left + iw / 2, in.top }, POINT { in.left + iw / 2, in.bottom } });
        break;
    case 4: // one image
        Landscape(hdc, in);
        break;
    case 5: // a form: labels and fields
    case 8: // search form
    case 9: // wallpaper changer form
        // A field is 4 pixels high at a pitch of 5, and only fields that fit completely are drawn.
        for (LONG y = in.top + 1; y + 3 < in.bottom; y += 5) {
            Line(hdc, ink, { POINT { in.left, y + 1 }, POINT { in.left + iw / 3, y + 1 } });
            Outline(hdc, RECT { in.left + iw / 2, y, in.right, y + 4 }, ink);
        }
        // The extras of kinds 8 and 9 come after the rows because they cover part of the lowest
        // ones.
        if (kind == 8)
            Outline(hdc, RECT { in.right - iw / 3, in.bottom - 4, in.right, in.bottom },
                RGB(0, 0, 200));
        if (kind == 9)
            Landscape(hdc, RECT { in.left, in.bottom - ih / 3, in.left + iw / 3, in.bottom });
        break;
    case 6: // a folder tree
    case 7: // album manager
        for (int i = 0; i < 4; ++i) {
            // The four rows share the height evenly, and every second one is indented by 4 pixels
            // to suggest nesting.
            const LONG y = in.top + 1 + i * ih / 4, x = in.left + (i % 2) * 4;
            Fill(hdc, RECT { x, y, x + 4, y + 3 },
                kind == 6 ? RGB(230, 190, 60) : RGB(60, 120, 220));
            Line(hdc, ink, { POINT { x + 6, y + 1 }, POINT { in.right, y + 1 } });
        }
        break;
    default:
        break;
    }
}

void DrawViewKindComboItem(const DRAWITEMSTRUCT* dis)
{
    // Windows sends itemID -1 when there is no item to draw, for instance for an empty list that
    // has the focus. The field is unsigned, hence the cast before the test.
    if (static_cast<int>(dis->itemID) < 0)
        return;
    HDC hdc = dis->hDC;
    const RECT r = dis->rcItem;
    const BOOL selected = (dis->itemState & ODS_SELECTED) != 0;
    Fill(hdc, r, selected ? Sys(COLOR_HIGHLIGHT) : Sys(COLOR_WINDOW));
    // The kind comes from the item data and not from the row number, because the rows follow
    // kViewKindOrder and leave out kinds the window does not offer.
    const int kind = static_cast<int>(dis->itemData);
    const LONG side = r.bottom - r.top;
    // TRUE even for rows that are not selected: the picture always gets window-coloured paper and
    // highlight ink, and only the background around it shows the selection.
    DrawViewKindPicture(
        hdc, RECT { r.left, r.top, r.left + side, r.bottom }, kind, PaneShape::Cell, TRUE);
    // An item is kPictureSide / 2 - 1 high, so the lower limit normally decides here and the names
    // start in one column even if an item comes out a little lower.
    RECT text { r.left + std::max<LONG>(side, kPictureSide / 2) + 4, r.top, r.right, r.bottom };
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, selected ? Sys(COLOR_HIGHLIGHTTEXT) : Sys(COLOR_WINDOWTEXT));
    DrawText(
        hdc, GetViewKindName(kind), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The DC belongs to the control, so its own font goes back in.
    SelectObject(hdc, oldFont);
    if (dis->itemState & ODS_FOCUS)
        FocusCue(hdc, r);
}

void DrawThumbStyleListItem(const DRAWITEMSTRUCT* dis)
{
    if (static_cast<int>(dis->itemID) < 0)
        return;
    const BOOL selected = (dis->itemState & ODS_SELECTED) != 0;
    // The face colour matches the brush that WM_CTLCOLORLISTBOX returns for this list, so items
    // and empty space look alike. The picture leaves a 3-pixel margin in which the selection
    // colour shows.
    Fill(dis->hDC, dis->rcItem, selected ? Sys(COLOR_HIGHLIGHT) : Sys(COLOR_BTNFACE));
    DrawThumbStylePicture(dis->hDC, dis->rcItem, static_cast<int>(dis->itemData));
    if (dis->itemState & ODS_FOCUS)
        FocusCue(dis->hDC, dis->rcItem);
}

void SizePictureList(HWND list, int count)
{
    ::SendMessage(list, LB_SETITEMHEIGHT, 0, kPictureSide);
    ::SendMessage(list, LB_SETCOLUMNWIDTH, kPictureSide, 0);
    RECT window {};
    ::GetWindowRect(list, &window);
    // Items are kPictureSide wide, so the list needs count times that plus both borders. If it is
    // narrower, a horizontal scroll bar appears, and its height is added so that it does not cover
    // the pictures. Only the height changes; width and position stay.
    const int edges = 2 * GetSystemMetrics(SM_CXEDGE);
    const bool fits = window.right - window.left >= count * kPictureSide + edges;
    const int height = edges + kPictureSide + (fits ? 0 : GetSystemMetrics(SM_CYHSCROLL));
    ::SetWindowPos(list, nullptr, 0, 0, window.right - window.left, height,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- CThumbnailColorsDlg -----------------------------------------------------------------------

namespace {

// The colour buttons in ThumbColor order.
const int kColorButtons[kThumbColors] = { IDC_COLORS_BACKGROUND, IDC_COLORS_TEXT,
    IDC_COLORS_NUMBERS, IDC_COLORS_GRID, IDC_COLORS_SELECTED_TEXT };

} // namespace

// The colours start as not set. The caller copies its own into m_colors between construction and
// DoModal, since OnInitDialog reads them from there.
CThumbnailColorsDlg::CThumbnailColorsDlg(CWnd* parent, BOOL listMode)
    : m_listMode(listMode)
{
    InitModalIndirect(FindMosaicDialog(IDD_THUMBNAIL_COLORS), parent);
    std::fill(std::begin(m_colors), std::end(m_colors), kColorNotSet);
}

void CThumbnailColorsDlg::DoDataExchange(CDataExchange* pDX)
{
    for (int i = 0; i < kThumbColors; ++i)
        DDX_ColorCtrl(pDX, kColorButtons[i], m_buttons[i]);
}

BOOL CThumbnailColorsDlg::OnInitDialog()
{
    // The base call runs DoDataExchange, which deals with the button members, so it has to come
    // before colours are put into them.
    CDialog::OnInitDialog();
    for (int i = 0; i < kThumbColors; ++i)
        m_buttons[i].SetColor(m_colors[i]);
    if (m_listMode) {
        // The file list has no grid, no numbers and no selected text of its own.
        for (int id : { IDC_COLORS_GRID, IDC_COLORS_GRID_LABEL, IDC_COLORS_SELECTED_TEXT,
                 IDC_COLORS_SELECTED_TEXT_LABEL, IDC_COLORS_NUMBERS, IDC_COLORS_NUMBERS_LABEL }) {
            // Disabled as well as hidden, because a dialog still answers the access key of a
            // control that is merely invisible. The hidden buttons keep their colours, and OnOK
            // reads them back with the others.
            HWND control = ::GetDlgItem(m_hWnd, id);
            ::ShowWindow(control, SW_HIDE);
            ::EnableWindow(control, FALSE);
        }
    }
    return TRUE;
}

// Changes the buttons only. m_colors follows in OnOK, so Cancel drops a chosen scheme without
// further work.
void CThumbnailColorsDlg::SetScheme(
    COLORREF text, COLORREF background, COLORREF numbers, COLORREF grid)
{
    m_buttons[kColorText].SetColor(text);
    m_buttons[kColorBackground].SetColor(background);
    m_buttons[kColorNumbers].SetColor(numbers);
    m_buttons[kColorGrid].SetColor(grid);
    m_buttons[kColorSelectedText].SetColor(Sys(COLOR_HIGHLIGHT));
}

BOOL CThumbnailColorsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_COLORS_DEFAULT) {
        SetScheme(
            Sys(COLOR_WINDOWTEXT), Sys(COLOR_BTNFACE), Sys(COLOR_BTNTEXT), Sys(COLOR_BTNSHADOW));
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_COLORS_BLACK) {
        // A COLORREF holds blue, green and red from the high byte down, so 0x007F00 is a green of
        // 127: dark green text and grid on black, with bright green numbers.
        SetScheme(0x007F00, 0x000000, 0x00FF00, 0x007F00);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CThumbnailColorsDlg::OnOK()
{
    // Cleared first, then set if at least one button reports a change; the caller learns that
    // something changed, not which colour.
    m_changed = FALSE;
    for (int i = 0; i < kThumbColors; ++i) {
        m_colors[i] = m_buttons[i].GetColor();
        m_changed = m_changed || m_buttons[i].IsChanged();
    }
    CDialog::OnOK();
}

// ---- CCustomizePaneDlg -------------------------------------------------------------------------

CCustomizePaneDlg::CCustomizePaneDlg(CWnd* parent, UINT templateId, BOOL album, int windowKind)
    : m_album(album)
    , m_windowKind(windowKind)
{
    InitModalIndirect(FindMosaicDialog(templateId), parent);
    // InitModalIndirect is handed the template itself and not its id, so the id and the help
    // context are set by hand.
    m_nIDTemplate = templateId;
    m_nIDHelp = kPaneHelpContext;
}

BOOL CCustomizePaneDlg::HasStyleCombo() const
{
    // The embedded form answers no even if its template has the combo, because OnInitDialog
    // destroys it there. Without a window the answer is no as well.
    return !m_embedded && m_hWnd && ::GetDlgItem(m_hWnd, IDC_PANE_STYLE) != nullptr;
}

BOOL CCustomizePaneDlg::CreateEmbedded(CWnd* owner, const RECT& place)
{
    // Must be set before CreateIndirect: OnInitDialog runs inside that call and chooses its layout
    // by this flag.
    m_embedded = TRUE;
    // A copy, so that the changes below do not reach the shared template, which the modal dialog
    // also uses.
    m_childTemplate = *FindMosaicDialog(IDD_CUSTOMIZE_PANE);
    // Replaces the whole style, which turns the popup into a child and drops its title bar.
    // WS_VISIBLE is left out, so the window appears only once it has its place. DS_CONTROL lets
    // the Tab key pass between the owner's controls and these.
    m_childTemplate.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    m_childTemplate.caption = "";
    if (!CreateIndirect(&m_childTemplate, owner))
        return FALSE;
    ::SetWindowPos(m_hWnd, nullptr, place.left, place.top, place.right - place.left,
        place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(m_hWnd, SW_SHOW);
    return TRUE;
}

void CCustomizePaneDlg::DoDataExchange(CDataExchange* pDX)
{
    // Runs in both directions: the base OnInitDialog fills the controls from the members, and the
    // base OnOK reads them back. Between the two, the members for checks, style and scheme are out
    // of date. A list without a selection yields -1 in m_thumbStyle.
    DDX_Check(pDX, IDC_PANE_SHOW_NAME, m_showName);
    DDX_Check(pDX, IDC_PANE_SHOW_NUMBER, m_showNumber);
    DDX_Check(pDX, IDC_PANE_DRAW_GRID, m_drawGrid);
    DDX_Check(pDX, IDC_PANE_SHOW_STATES, m_showStates);
    DDX_LBIndex(pDX, IDC_PANE_THUMB_STYLES, m_thumbStyle);
    DDX_Radio(pDX, IDC_PANE_SCHEME_SYSTEM, m_scheme);
}

BOOL CCustomizePaneDlg::OnInitDialog()
{
    // OnCancel restores these three, because the kind and the colours are written to the members
    // while the dialog is open.
    m_startKind = m_viewKind;
    std::copy(std::begin(m_colors), std::end(m_colors), m_startColors);
    m_startColorsChanged = m_colorsChanged;
    m_faceBrush = GetSysColorBrush(COLOR_BTNFACE);
    // The list has to be filled before the base OnInitDialog below, whose data exchange selects
    // the entry m_thumbStyle. The item data holds the style for the drawing code.
    HWND styles = ::GetDlgItem(m_hWnd, IDC_PANE_THUMB_STYLES);
    for (int style = 0; style < kThumbStyles; ++style)
        ::SendMessage(styles, LB_SETITEMDATA, ::SendMessage(styles, LB_ADDSTRING, 0, 0), style);
    SizePictureList(styles, kThumbStyles);

    if (m_embedded) {
        // The Customize dialog has the buttons and the style combo; what is left moves up.
        RECT group {}, label {};
        ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_PANE_APPEARANCE), &group);
        ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_PANE_STYLE_LABEL), &label);
        for (int id : { IDOK, IDCANCEL, IDHELP, int(IDC_PANE_STYLE_LABEL), int(IDC_PANE_STYLE) })
            ::DestroyWindow(::GetDlgItem(m_hWnd, id));
        // The label's position was measured before it was destroyed. With the label at 10 and the
        // group at 40, everything moves up by 30 and the group lands where the label was.
        const LONG up = group.top - label.top;
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT r {};
            ::GetWindowRect(child, &r);
            // GetWindowRect gives screen coordinates, but a child is placed relative to its
            // parent's client area.
            POINT p { r.left, r.top };
            ::ScreenToClient(m_hWnd, &p);
            ::SetWindowPos(
                child, nullptr, p.x, p.y - up, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    } else if (HasStyleCombo()) {
        HWND combo = ::GetDlgItem(m_hWnd, IDC_PANE_STYLE);
        const PaneKindRow* row = FindPaneKindRow(m_windowKind);
        for (int kind : kViewKindOrder) {
            // With a table row only kinds flagged 0 are offered, without one the list kinds.
            // Window kind 2 has 0 for kinds 0 to 3, which in kViewKindOrder gives Thumbnails Vert,
            // Thumbnails Horz, File list, Data list.
            if (row ? row->flags[kind] != 0 : !IsListKind(kind))
                continue;
            const LRESULT at = ::SendMessage(
                combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetViewKindName(kind)));
            ::SendMessage(combo, CB_SETITEMDATA, at, kind);
            if (kind == m_viewKind)
                ::SendMessage(combo, CB_SETCURSEL, at, 0);
        }
        ::SendMessage(combo, CB_SETITEMHEIGHT, 0, kPictureSide / 2 - 1);
        ::SendMessage(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), kPictureSide / 2 - 1);
    }
    // ApplyViewKind reads the selected style and the scheme from the controls, so it has to wait
    // until the base call has set them.
    CDialog::OnInitDialog();
    ApplyViewKind();
    EnableToolTips(TRUE);
    return TRUE;
}

// The checks, the style and the scheme need no restoring, since only OK reads them from the
// controls.
void CCustomizePaneDlg::OnCancel()
{
    m_viewKind = m_startKind;
    std::copy(std::begin(m_startColors), std::end(m_startColors), m_colors);
    m_colorsChanged = m_startColorsChanged;
    CDialog::OnCancel();
}

void CCustomizePaneDlg::SetViewKind(int kind)
{
    // Before the window exists the kind is only stored; OnInitDialog applies it later.
    m_viewKind = kind;
    if (m_hWnd)
        ApplyViewKind();
}

void CCustomizePaneDlg::ApplyViewKind()
{
    auto show = [&](int id, bool shown, bool enabled) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        ::ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
        ::EnableWindow(control, shown && enabled);
    };
    auto enable = [&](int id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on); };
    const bool windowEnabled = ::IsWindowEnabled(m_hWnd) != FALSE;
    const int kind = m_viewKind;
    // Read from the controls and not from the members, which lag behind until OK. Without a
    // selection the style is -1, which fails each of the tests on it below.
    const int style
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_PANE_THUMB_STYLES, LB_GETCURSEL, 0, 0));
    const bool custom = ::IsDlgButtonChecked(m_hWnd, IDC_PANE_SCHEME_CUSTOM) == BST_CHECKED;
    if (kind <= 2) {
        enable(IDC_PANE_APPEARANCE, true);
        enable(IDC_PANE_SHOW_NAME, kind != 2);
        enable(IDC_PANE_SHOW_NUMBER, true);
        enable(IDC_PANE_SHOW_STATES, false);
        show(IDC_PANE_THUMB_STYLES, true, true);
        for (int id : { IDC_PANE_SCHEME_SYSTEM, IDC_PANE_SCHEME_BLACK, IDC_PANE_SCHEME_CUSTOM })
            show(id, false, false);
        // For thumbnails, style 5 allows both the grid and the colours, style 3 only the grid, and
        // style 2 or no selection neither. The data list, kind 2, never has the grid.
        enable(IDC_PANE_DRAW_GRID, kind != 2 && style >= 0 && style != 2);
        enable(IDC_PANE_COLORS, style == 0 || style == 4 || style == 5 || style == 7);
    } else if (kind == 3) {
        enable(IDC_PANE_APPEARANCE, true);
        enable(IDC_PANE_SHOW_NAME, false);
        enable(IDC_PANE_SHOW_NUMBER, false);
        enable(IDC_PANE_SHOW_STATES, true);
        // The file list swaps the style pictures for the three scheme buttons, and only the custom
        // scheme gives access to the colours.
        show(IDC_PANE_THUMB_STYLES, false, false);
        for (int id : { IDC_PANE_SCHEME_SYSTEM, IDC_PANE_SCHEME_BLACK, IDC_PANE_SCHEME_CUSTOM })
            show(id, true, true);
        enable(IDC_PANE_DRAW_GRID, true);
        enable(IDC_PANE_COLORS, custom);
    } else if (kind <= 8) {
        for (int id :
            { IDC_PANE_APPEARANCE, IDC_PANE_SHOW_NAME, IDC_PANE_SHOW_NUMBER, IDC_PANE_SHOW_STATES,
                IDC_PANE_THUMB_STYLES, IDC_PANE_SCHEME_SYSTEM, IDC_PANE_SCHEME_BLACK,
                IDC_PANE_SCHEME_CUSTOM, IDC_PANE_COLORS, IDC_PANE_DRAW_GRID })
            enable(id, false);
    } else {
        enable(IDC_PANE_SHOW_STATES, false);
        enable(IDC_PANE_DRAW_GRID, false);
    }
    if (!windowEnabled) // a disabled embedded dialog keeps every control off
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT))
            ::EnableWindow(child, FALSE);
    // Controls shown, hidden and switched on and off in one go: the page is drawn again whole.
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CCustomizePaneDlg::OnColors()
{
    // The controls stay unread until OK: Cancel must find the values as they were.
    const int style
        = static_cast<int>(::SendDlgItemMessage(m_hWnd, IDC_PANE_THUMB_STYLES, LB_GETCURSEL, 0, 0));
    // One missing colour is enough to replace all five, so a set is never half document colours
    // and half defaults.
    const bool anyMissing = std::any_of(
        std::begin(m_colors), std::end(m_colors), [](COLORREF c) { return c == kColorNotSet; });
    if (anyMissing) {
        if (style == 3) {
            m_colors[kColorBackground] = 0x000000;
            m_colors[kColorText] = 0x007F00;
            m_colors[kColorNumbers] = 0x00FF00;
            m_colors[kColorGrid] = 0x007F00;
            m_colors[kColorSelectedText] = 0xFFFFFF;
        } else {
            // The defaults go into m_colors before the colour dialog opens and stay there if it is
            // cancelled. Cancelling the pane dialog itself puts the earlier values back.
            m_colors[kColorBackground] = m_viewKind == 3 ? Sys(COLOR_WINDOW) : Sys(COLOR_BTNFACE);
            m_colors[kColorText] = Sys(COLOR_WINDOWTEXT);
            m_colors[kColorNumbers] = Sys(COLOR_BTNTEXT);
            m_colors[kColorGrid] = Sys(COLOR_BTNSHADOW);
            m_colors[kColorSelectedText] = Sys(COLOR_HIGHLIGHTTEXT);
        }
    }
    CThumbnailColorsDlg colors(this, m_viewKind == 3);
    std::copy(std::begin(m_colors), std::end(m_colors), colors.m_colors);
    if (colors.DoModal() != IDOK)
        return;
    std::copy(std::begin(colors.m_colors), std::end(colors.m_colors), m_colors);
    // Kept once set: a second visit that changes nothing must not hide the change made in the
    // first.
    m_colorsChanged = m_colorsChanged || colors.m_changed;
}

BOOL CCustomizePaneDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_PANE_COLORS && code == BN_CLICKED) {
        OnColors();
        return TRUE;
    }
    // Style and scheme decide whether the grid and colour controls are available, so each choice
    // runs the rules again.
    if ((id == IDC_PANE_THUMB_STYLES && code == LBN_SELCHANGE)
        || ((id == IDC_PANE_SCHEME_SYSTEM || id == IDC_PANE_SCHEME_BLACK
                || id == IDC_PANE_SCHEME_CUSTOM)
            && code == BN_CLICKED)) {
        ApplyViewKind();
        return TRUE;
    }
    if (id == IDC_PANE_STYLE && code == CBN_SELCHANGE && HasStyleCombo()) {
        const LRESULT at = ::SendDlgItemMessage(m_hWnd, IDC_PANE_STYLE, CB_GETCURSEL, 0, 0);
        if (at >= 0)
            SetViewKind(static_cast<int>(
                ::SendDlgItemMessage(m_hWnd, IDC_PANE_STYLE, CB_GETITEMDATA, at, 0)));
        return TRUE;
    }
    if (id == IDHELP && code == BN_CLICKED)
        return TRUE; // the help topics are not part of this system
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CCustomizePaneDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (dis->CtlID == IDC_PANE_THUMB_STYLES)
            DrawThumbStyleListItem(dis);
        else if (dis->CtlID == IDC_PANE_STYLE)
            DrawViewKindComboItem(dis);
        else
            break;
        return TRUE;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Windows can ask for this while the controls are being created, before OnInitDialog. The
        // heights therefore match those that OnInitDialog and SizePictureList set later.
        mis->itemHeight = mis->CtlID == IDC_PANE_STYLE ? kPictureSide / 2 - 1 : kPictureSide;
        return TRUE;
    }
    case WM_CTLCOLORLISTBOX:
        if (reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, IDC_PANE_THUMB_STYLES))
            return reinterpret_cast<LRESULT>(m_faceBrush);
        break;
    // Disabling a window does not grey its children, so the state is passed on by hand. Enabling
    // first switches every child on, and ApplyViewKind then switches off those the kind does not
    // use; by then the window already counts as enabled, so its final loop is skipped.
    case WM_ENABLE:
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT))
            ::EnableWindow(child, wParam != 0);
        if (wParam)
            ApplyViewKind();
        return 0;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the views' "Customize..." -----------------------------------------------------------------

namespace {

// The document's colour slot (0 ColorBk, 1 ColorText, 2 ColorSelText, 3 ColorNumber, 4
// ColorGrid) of each ThumbColor.
const int kDocumentColor[kThumbColors] = { 0, 1, 3, 4, 2 };

// The file list keeps its colour scheme in the ThumbStyle word.
int SchemeOfThumbStyle(DWORD style)
{
    // Style 0 is scheme 2, style 3 is scheme 1, and every other style counts as scheme 0.
    return style == 0 ? 2 : style == 3 ? 1 : 0;
}
DWORD ThumbStyleOfScheme(int scheme)
{
    // Not a full inverse: style 5 reads as scheme 0, which is written back as style 2. Styles 0, 2
    // and 3 survive the round trip.
    return scheme == 2 ? 0 : scheme == 1 ? 3 : 2;
}

} // namespace

void CMosaicBaseView::OnCustomizePane()
{
    CMosaicDoc* doc = GetMosaicDoc();
    PaneRecord* pane = GetPaneRecord();
    if (!doc || !pane)
        return;
    // The view kinds are free where the Style commands work: in a mosaic frame.
    auto* frame = dynamic_cast<CMosaicFrame*>(GetParentFrame());
    const int kind = static_cast<int>(GetViewStyle());
    // Without a mosaic frame the dialog uses the other template and window kind -1, which has no
    // table row.
    CCustomizePaneDlg dialog(this, frame ? IDD_CUSTOMIZE_PANE : IDD_CUSTOMIZE_THUMBNAILS,
        doc->IsAlbumDocument(), frame ? static_cast<int>(frame->GetWindowKind()) : -1);
    dialog.m_showName = static_cast<int>(pane->showThumbName);
    dialog.m_showNumber = static_cast<int>(pane->showThumbNumber);
    dialog.m_thumbStyle = static_cast<int>(pane->thumbStyle);
    dialog.m_viewKind = kind;
    dialog.m_drawGrid = static_cast<int>(pane->drawGrid);
    dialog.m_showStates = static_cast<int>(pane->showStates);
    dialog.m_scheme = SchemeOfThumbStyle(pane->thumbStyle);
    for (int i = 0; i < kThumbColors; ++i)
        dialog.m_colors[i] = doc->GetColor(kDocumentColor[i]);
    // Up to here neither the pane record nor the document has been written, so Cancel needs no
    // undoing.
    if (dialog.DoModal() != IDOK)
        return;

    doc->SetLayoutModified();
    pane->showThumbNumber = static_cast<DWORD>(dialog.m_showNumber);
    pane->showThumbName = static_cast<DWORD>(dialog.m_showName);
    pane->drawGrid = static_cast<DWORD>(dialog.m_drawGrid);
    pane->showStates = static_cast<DWORD>(dialog.m_showStates);
    for (int i = 0; i < kThumbColors; ++i)
        doc->SetColor(kDocumentColor[i], dialog.m_colors[i]);
    // The file list stores its scheme in the same word in which other kinds keep their thumbnail
    // style, so the final kind decides which one is written. A style of -1, from a list without a
    // selection, leaves the word as it was.
    if (dialog.m_viewKind == 3)
        pane->thumbStyle = ThumbStyleOfScheme(dialog.m_scheme);
    else if (dialog.m_thumbStyle >= 0 && dialog.m_thumbStyle < kThumbStyles)
        pane->thumbStyle = static_cast<DWORD>(dialog.m_thumbStyle);
    // Comes after the pane record is filled, so the new settings are in place before the view is
    // replaced. Nothing of this view is used after the call.
    if (dialog.m_viewKind != kind && IsListKind(dialog.m_viewKind)) {
        // A new view takes the pane, as the Style commands give it one.
        OnViewStyle(ID_STYLE_FIRST + static_cast<UINT>(dialog.m_viewKind));
        return;
    }
    // The colours are held by the document and not by the pane, so a change to them goes out
    // through Notify; otherwise only this view is named.
    if (dialog.m_colorsChanged)
        doc->Notify(nullptr, kHintDisplayChanged, 0);
    else
        doc->QueryView(this, kHintDisplayChanged, 0);
}
