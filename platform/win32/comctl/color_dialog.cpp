// platform/win32/comctl/color_dialog.cpp
//
// The colour chooser: a grid of basic colours, the sixteen custom colours the caller keeps,
// and (opened fully) the current colour with its red, green and blue values and a button
// that adds it to the custom colours. Also the swatch grid control both grids are made of.
#include "platform/win32/comctl/internal/common_dialog.h"
#include "platform/win32/comctl/internal/control.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace glimmora::comdlg {

namespace {

// --- The swatch grid -------------------------------------------------------------------------

class ColorGrid : public comctl::Control {
public:
    using Control::Control;
    // The grid keeps no font: the font messages go to DefWindowProc.
    bool KeepsFont() const override { return false; }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case CGM_SETCOLORS: {
            // The colours are copied, so the sender's array need not outlive the call, but a later
            // change to that array shows only after another CGM_SETCOLORS. A null pointer empties
            // the grid whatever count came with it.
            auto* colours = reinterpret_cast<const COLORREF*>(lParam);
            m_colours.assign(colours, colours + (colours ? wParam : 0));
            InvalidateRect(m_hwnd, nullptr, TRUE);
            return TRUE;
        }
        case CGM_GETCOLOR:
            // wParam is unsigned, so an index of -1 becomes a huge value, fails the bounds test
            // and gives -1 like any other index past the end.
            return wParam < m_colours.size() ? static_cast<LRESULT>(m_colours[wParam]) : -1;
        case CGM_SETCURSEL:
            // An index of -1 or one past the end leaves nothing selected. Unlike a click, this
            // sends no CGN_SELCHANGE, so the dialog can set a selection from inside its own
            // handler without being called back.
            m_selected = static_cast<int>(wParam) < static_cast<int>(m_colours.size())
                ? static_cast<int>(wParam)
                : -1;
            InvalidateRect(m_hwnd, nullptr, TRUE);
            return TRUE;
        case CGM_GETCURSEL:
            return m_selected;
        case CGM_SETCOLUMNS:
            // Rows and Cell divide by the column count, so it must stay at least 1.
            m_columns = std::max(1, static_cast<int>(wParam));
            InvalidateRect(m_hwnd, nullptr, TRUE);
            return TRUE;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN: {
            int cell
                = CellAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            if (cell >= 0) {
                m_selected = cell;
                InvalidateRect(m_hwnd, nullptr, TRUE);
                // The selection is stored before the parent is told, because the parent asks for
                // it with CGM_GETCURSEL while this SendMessage is still running. Clicking the cell
                // that is already selected notifies again.
                SendMessage(GetParent(m_hwnd), WM_COMMAND,
                    MAKEWPARAM(GetDlgCtrlID(m_hwnd), CGN_SELCHANGE),
                    reinterpret_cast<LPARAM>(m_hwnd));
            }
            return 0;
        }
        case WM_PAINT:
            OnPaint();
            return 0;
        default:
            return DefWindowProc(m_hwnd, msg, wParam, lParam);
        }
    }

private:
    // Rounds up, so a partly filled last row counts: 48 colours in 8 columns give 55 / 8 = 6 rows,
    // 16 give 2. An empty grid gives 0, which Cell raises to 1 before dividing by it.
    int Rows() const { return (static_cast<int>(m_colours.size()) + m_columns - 1) / m_columns; }
    RECT Cell(int index) const
    {
        RECT client {};
        GetClientRect(m_hwnd, &client);
        int rows = std::max(1, Rows());
        // Whole-pixel division: pixels left over at the right and bottom edges belong to no cell,
        // so CellAt returns -1 for a click there.
        int w = client.right / m_columns;
        int h = client.bottom / rows;
        int x = (index % m_columns) * w;
        int y = (index / m_columns) * h;
        return { x, y, x + w, y + h };
    }
    int CellAt(int x, int y) const
    {
        for (int i = 0; i < static_cast<int>(m_colours.size()); ++i) {
            RECT r = Cell(i);
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return i;
        }
        return -1;
    }
    void PaintInto(HDC dc) override
    {
        RECT client {};
        GetClientRect(m_hwnd, &client);
        comctl::FillSys(dc, client, COLOR_BTNFACE);
        for (int i = 0; i < static_cast<int>(m_colours.size()); ++i) {
            RECT r = Cell(i);
            // The swatch is inset by 3 pixels and the selection frame by 1, so the frame stays
            // visible around the colour instead of being painted over by it.
            RECT swatch { r.left + 3, r.top + 3, r.right - 3, r.bottom - 3 };
            if (i == m_selected)
                comctl::FrameSys(
                    dc, { r.left + 1, r.top + 1, r.right - 1, r.bottom - 1 }, COLOR_WINDOWTEXT);
            comctl::FillSolid(dc, swatch, m_colours[static_cast<size_t>(i)]);
            comctl::FrameSys(dc, swatch, COLOR_BTNSHADOW);
        }
    }

    std::vector<COLORREF> m_colours;
    int m_selected = -1;
    int m_columns = 8;
};

// Eight hues in five shades, then eight greys.
std::array<COLORREF, 48> BasicColours()
{
    static const int hues[8][3] = { { 255, 0, 0 }, { 255, 128, 0 }, { 255, 255, 0 }, { 0, 192, 0 },
        { 0, 192, 192 }, { 0, 0, 255 }, { 128, 0, 192 }, { 255, 0, 255 } };
    static const int shades[5] = { 60, 30, 0, -35, -65 }; // percent toward white (+) or black (-)
    std::array<COLORREF, 48> colours {};
    for (int row = 0; row < 5; ++row) {
        for (int h = 0; h < 8; ++h) {
            int rgb[3];
            for (int c = 0; c < 3; ++c) {
                int v = hues[h][c];
                int s = shades[row];
                // Positive shades move each channel that percentage of the way to 255, negative
                // ones scale it down. For the hue 255, 128, 0, shade 60 gives 255, 204, 153 and
                // shade -35 gives 165, 83, 0. Integer division drops the fraction.
                rgb[c] = s >= 0 ? v + (255 - v) * s / 100 : v * (100 + s) / 100;
            }
            colours[static_cast<size_t>(row * 8 + h)] = RGB(rgb[0], rgb[1], rgb[2]);
        }
    }
    for (int g = 0; g < 8; ++g) {
        // Dividing by 7 makes the eight steps run from exactly 0 to exactly 255: 0, 36, 72, 109,
        // 145, 182, 218, 255. They fill cells 40 to 47, the sixth row.
        int v = g * 255 / 7;
        colours[static_cast<size_t>(40 + g)] = RGB(v, v, v);
    }
    return colours;
}

// --- The chooser -----------------------------------------------------------------------------

constexpr short kNarrow = 150;
// Widths in dialog units. The two colour grids end at 144, inside kNarrow, and the controls of the
// full part start at 156, so cutting the dialog to kNarrow loses none of the left part.
constexpr short kWide = 300;

// State of one run of the dialog. m_current is the colour being chosen; the grids and edits show
// copies of it and of the two palettes, so a change here has to be sent to them again. The
// caller's structure must stay valid until Run returns, since Run writes the results into it.
class ColorChooser {
public:
    explicit ColorChooser(LPCHOOSECOLOR cc)
        : m_cc(cc)
    {
        std::copy(cc->lpCustColors, cc->lpCustColors + 16, m_custom.begin());
        // The top byte is cleared so that the value can equal one made by RGB; OnInit relies on
        // that when it looks the colour up among the basic ones.
        m_current = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0x00FFFFFFu) : RGB(0, 0, 0);
    }

    BOOL Run();
    INT_PTR OnInit();
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // Nothing in this class assigns the handle, yet OnInit, OnMessage and their helpers all use
    // it, so it must be set from outside before the first of them is called.
    HWND m_dialog = nullptr;

private:
    void ShowCurrent(bool edits);
    void OpenFully();
    bool CallHook(UINT msg, WPARAM wParam, LPARAM lParam) const
    {
        // The hook pointer needs no test here because ChooseColor refuses CC_ENABLEHOOK with a
        // null hook. A nonzero answer means the hook has dealt with the message.
        return (m_cc->Flags & CC_ENABLEHOOK) && m_cc->lpfnHook(m_dialog, msg, wParam, lParam) != 0;
    }

    LPCHOOSECOLOR m_cc;
    std::array<COLORREF, 16> m_custom {};
    std::array<COLORREF, 48> m_basic = BasicColours();
    COLORREF m_current;
    int m_nextCustom = 0; // where Add puts a colour when no custom cell is picked
    // True while ShowCurrent writes the edits, so that the EN_CHANGE each write causes is not
    // taken for typing.
    bool m_updating = false;
};

BOOL ColorChooser::Run()
{
    // The template names the grid class, and a dialog cannot be created while the class of one of
    // its controls is unregistered.
    RegisterColorGridClass();
    TemplateBuilder t;
    t.Add("Static", "&Basic colors:", stc1, SS_LEFT, 4, 4, 140, 8);
    t.Add(kColorGridClass, "", COLOR_BASIC_GRID, WS_TABSTOP | WS_GROUP, 4, 14, 140, 84);
    t.Add("Static", "&Custom colors:", stc2, SS_LEFT, 4, 104, 140, 8);
    t.Add(kColorGridClass, "", COLOR_CUSTOM_GRID, WS_TABSTOP | WS_GROUP, 4, 114, 140, 28);
    t.Add("Button", "&Define Custom Colors >>", COLOR_MIX, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 4,
        148, 140, 14);
    t.Add("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 168, 44, 14);
    t.Add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 52, 168, 44, 14);
    if (m_cc->Flags & CC_SHOWHELP)
        t.Add("Button", "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 100, 168, 44, 14);
    // The full part, right of the grids; hidden until the dialog is opened fully.
    t.Add(kColorGridClass, "", COLOR_CURRENT, 0, 156, 14, 136, 60);
    t.Add("Static", "&Red:", stc3, SS_RIGHT, 156, 84, 40, 8);
    t.Add("Edit", "", COLOR_RED, ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP, 200, 82, 30, 12);
    t.Add("Static", "&Green:", stc4, SS_RIGHT, 156, 100, 40, 8);
    t.Add("Edit", "", COLOR_GREEN, ES_NUMBER | WS_BORDER | WS_TABSTOP, 200, 98, 30, 12);
    t.Add("Static", "Bl&ue:", stc5, SS_RIGHT, 156, 116, 40, 8);
    t.Add("Edit", "", COLOR_BLUE, ES_NUMBER | WS_BORDER | WS_TABSTOP, 200, 114, 30, 12);
    t.Add("Button", "&Add to Custom Colors", COLOR_ADD, BS_PUSHBUTTON | WS_TABSTOP, 156, 148, 136,
        14);
    // The dialog is always made at full width; OnInit cuts it down when it should start narrow.
    DLGTEMPLATE dialog = t.Make("Color", kWide, 188);
    INT_PTR result = DialogBoxIndirectParam(nullptr, &dialog, m_cc->hwndOwner,
        ChooserProc<ColorChooser>, reinterpret_cast<LPARAM>(this));
    // The custom colours added are kept even when the person cancels.
    std::copy(m_custom.begin(), m_custom.end(), m_cc->lpCustColors);
    // The result is the button ID given to EndDialog. After a cancel or a failure to create the
    // dialog, the caller's rgbResult keeps its old value.
    if (result == IDOK)
        m_cc->rgbResult = m_current;
    return FinishChooser(result, 0);
}

INT_PTR ColorChooser::OnInit()
{
    SendDlgItemMessage(m_dialog, COLOR_BASIC_GRID, CGM_SETCOLORS, m_basic.size(),
        reinterpret_cast<LPARAM>(m_basic.data()));
    SendDlgItemMessage(m_dialog, COLOR_CUSTOM_GRID, CGM_SETCOLORS, m_custom.size(),
        reinterpret_cast<LPARAM>(m_custom.data()));
    // With one column the single colour fills the whole control; with the default of 8 it would
    // cover just the left eighth.
    SendDlgItemMessage(m_dialog, COLOR_CURRENT, CGM_SETCOLUMNS, 1, 0);
    // Only the basic colours are searched. Without CC_RGBINIT the colour is black, which is found
    // at cell 40, the first grey. A colour that is not there leaves both grids without a
    // selection.
    auto basic = std::find(m_basic.begin(), m_basic.end(), m_current);
    if (basic != m_basic.end())
        SendDlgItemMessage(m_dialog, COLOR_BASIC_GRID, CGM_SETCURSEL,
            static_cast<WPARAM>(basic - m_basic.begin()), 0);
    ShowCurrent(true);
    if (m_cc->Flags & CC_PREVENTFULLOPEN)
        EnableWindow(GetDlgItem(m_dialog, COLOR_MIX), FALSE);
    // CC_PREVENTFULLOPEN wins when both flags are given.
    if ((m_cc->Flags & CC_FULLOPEN) && !(m_cc->Flags & CC_PREVENTFULLOPEN)) {
        OpenFully();
    } else {
        for (int id :
            { COLOR_CURRENT, stc3, COLOR_RED, stc4, COLOR_GREEN, stc5, COLOR_BLUE, COLOR_ADD })
            ShowWindow(GetDlgItem(m_dialog, id), SW_HIDE);
        RECT narrow { 0, 0, kNarrow, 0 };
        MapDialogRect(m_dialog, &narrow);
        RECT client {}, outer {};
        GetClientRect(m_dialog, &client);
        GetWindowRect(m_dialog, &outer);
        SetWindowPos(m_dialog, nullptr, 0, 0,
            outer.right - outer.left - (client.right - narrow.right), outer.bottom - outer.top,
            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The hook runs last, so it finds the controls filled and the size settled, and its changes
    // are not overwritten. Its answer replaces TRUE, which tells the dialog manager whether to set
    // the default focus.
    if (m_cc->Flags & CC_ENABLEHOOK)
        return static_cast<INT_PTR>(
            m_cc->lpfnHook(m_dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(m_cc)));
    return TRUE;
}

// Widens by what the client area lacks, which is 0 when the dialog still has its full width, so
// OnInit can call this as well as the button. There is no way back to narrow, hence the disabled
// button.
void ColorChooser::OpenFully()
{
    RECT wide { 0, 0, kWide, 0 };
    MapDialogRect(m_dialog, &wide);
    RECT client {}, outer {};
    GetClientRect(m_dialog, &client);
    GetWindowRect(m_dialog, &outer);
    SetWindowPos(m_dialog, nullptr, 0, 0, outer.right - outer.left + (wide.right - client.right),
        outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int id :
        { COLOR_CURRENT, stc3, COLOR_RED, stc4, COLOR_GREEN, stc5, COLOR_BLUE, COLOR_ADD })
        ShowWindow(GetDlgItem(m_dialog, id), SW_SHOW);
    EnableWindow(GetDlgItem(m_dialog, COLOR_MIX), FALSE);
}

void ColorChooser::ShowCurrent(bool edits)
{
    SendDlgItemMessage(
        m_dialog, COLOR_CURRENT, CGM_SETCOLORS, 1, reinterpret_cast<LPARAM>(&m_current));
    if (!edits)
        return;
    // Without the flag, writing red would run the EN_CHANGE handler at once and rebuild m_current
    // from the new red and the old green and blue. Showing 10, 20, 30 over edits holding 0 would
    // turn it into 10, 0, 0 before green is written.
    m_updating = true;
    SetDlgItemInt(m_dialog, COLOR_RED, GetRValue(m_current), FALSE);
    SetDlgItemInt(m_dialog, COLOR_GREEN, GetGValue(m_current), FALSE);
    SetDlgItemInt(m_dialog, COLOR_BLUE, GetBValue(m_current), FALSE);
    m_updating = false;
}

INT_PTR ColorChooser::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (CallHook(msg, wParam, lParam))
        return TRUE;
    if (msg != WM_COMMAND)
        return FALSE;
    WORD id = LOWORD(wParam);
    switch (id) {
    case IDOK:
    case IDCANCEL:
        EndDialog(m_dialog, id);
        return TRUE;
    case COLOR_MIX:
        OpenFully();
        // OpenFully has just disabled the button that was pressed, and a disabled window that
        // keeps the focus would leave the keyboard without effect.
        SetFocus(GetDlgItem(m_dialog, COLOR_RED));
        return TRUE;
    case COLOR_BASIC_GRID:
    case COLOR_CUSTOM_GRID: {
        HWND grid = GetDlgItem(m_dialog, id);
        WPARAM sel = static_cast<WPARAM>(SendMessage(grid, CGM_GETCURSEL, 0, 0));
        m_current = static_cast<COLORREF>(SendMessage(grid, CGM_GETCOLOR, sel, 0));
        int other = id == COLOR_BASIC_GRID ? COLOR_CUSTOM_GRID : COLOR_BASIC_GRID;
        // At most one of the two grids shows a selection. This also tells COLOR_ADD whether a
        // custom cell is picked: choosing a basic colour clears it.
        SendDlgItemMessage(m_dialog, other, CGM_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ShowCurrent(true);
        return TRUE;
    }
    case COLOR_RED:
    case COLOR_GREEN:
    case COLOR_BLUE: {
        if (HIWORD(wParam) != EN_CHANGE || m_updating)
            return TRUE;
        // An empty or unreadable edit counts as 0, and larger numbers are held at 255, so 300
        // gives 255.
        auto value = [&](int item) {
            BOOL ok = FALSE;
            UINT v = GetDlgItemInt(m_dialog, item, &ok, FALSE);
            return ok ? static_cast<int>(std::min<UINT>(v, 255)) : 0;
        };
        m_current = RGB(value(COLOR_RED), value(COLOR_GREEN), value(COLOR_BLUE));
        // The edits are left alone, since rewriting them during typing would replace the text
        // under the caret. An edit may therefore show 300 while the colour uses 255.
        ShowCurrent(false);
        return TRUE;
    }
    case COLOR_ADD: {
        HWND grid = GetDlgItem(m_dialog, COLOR_CUSTOM_GRID);
        int slot = static_cast<int>(SendMessage(grid, CGM_GETCURSEL, 0, 0));
        // A picked custom cell is overwritten, also after its numbers were edited. Otherwise the
        // slots are filled in turn, and after slot 15 the count returns to 0.
        if (slot < 0) {
            slot = m_nextCustom;
            m_nextCustom = (m_nextCustom + 1) % 16;
        }
        m_custom[static_cast<size_t>(slot)] = m_current;
        // The grid holds its own copy, so the changed palette has to be sent again.
        SendMessage(
            grid, CGM_SETCOLORS, m_custom.size(), reinterpret_cast<LPARAM>(m_custom.data()));
        // The filled slot becomes the selection, so another Add writes to the same cell until a
        // click selects a different one or a basic colour.
        SendMessage(grid, CGM_SETCURSEL, static_cast<WPARAM>(slot), 0);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

LRESULT GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return comctl::ControlProc<ColorGrid>(hwnd, msg, wParam, lParam);
}

} // namespace

void RegisterColorGridClass()
{
    comctl::RegisterControlClass(kColorGridClass, GridProc, COLOR_BTNFACE);
}

} // namespace glimmora::comdlg

// The checks come before the chooser is built because its constructor already reads sixteen
// colours through lpCustColors. Each refusal records an extended error and shows no dialog.
BOOL ChooseColor(LPCHOOSECOLOR lpcc)
{
    using namespace glimmora::comdlg;
    if (!lpcc) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    // The size is tested before the other fields are read, as a structure of another size may not
    // have them in the same places.
    if (lpcc->lStructSize != sizeof(CHOOSECOLOR)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!lpcc->lpCustColors) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if ((lpcc->Flags & CC_ENABLEHOOK) && !lpcc->lpfnHook) {
        SetExtendedError(CDERR_NOHOOK);
        return FALSE;
    }
    ColorChooser chooser(lpcc);
    return chooser.Run();
}
