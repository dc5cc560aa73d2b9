// mosaic/thumbnail_size_dialog.cpp
//
// The thumbnail size dialog: the values, their edits, spins and sliders kept in step, and the
// preview cell drawn as the thumbnail view draws a cell of its raised style with the number
// and the caption shown.
#include "mosaic/thumbnail_size_dialog.h"

#include "core/dialogs/dialog_functions.h"
#include "core/picture_frame.h"
#include "mosaic/customize_pane_dialog.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_dialog_table.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

// Edits a thumbnail's width and height in a modal dialog where the two edits hold the working
// values and the other controls follow them. Spins, sliders and copy buttons write into an edit;
// its EN_CHANGE reaches OnEditChange, which moves the slider and invalidates the preview, and
// DrawPreview then reads both edits again. The members m_width and m_height seed the edits at the
// start and take the result once DoDataExchange has accepted both numbers. The text height is
// measured in the constructor before anything else is derived from it: margins, upper limit and
// preview all build on it.
constexpr UINT kThumbnailSizeDialogHelpContext = 25200;
// Seven pixels matches what ComputeCaptionedMargins gives style 2, the raised style, so a change
// there has to be repeated here or the preview drifts from the view.
constexpr int kMarginSide = 7;
constexpr int kCellLimit = 234;

// Reads the edit as it stands, without a range check: atoi gives 0 for an empty or non-numeric
// field, so a half-typed number reaches the slider and the preview unclamped.
int EditValue(HWND dialog, int id)
{
    char text[32] = {};
    ::GetDlgItemText(dialog, id, text, sizeof text);
    return std::atoi(text);
}

} // namespace

CThumbnailSizeDlg::CThumbnailSizeDlg(CWnd* parent)
{
    InitModalIndirect(FindMosaicDialog(IDD_THUMBNAIL_SIZE), parent);
    m_lightPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    m_shadowPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    m_textHeight = ScreenFontHeight(ANSI_VAR_FONT);
    m_windowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    m_highlightPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_HIGHLIGHT));
    m_hatchBrush = CreateHatchBrush(HS_DIAGCROSS, GetSysColor(COLOR_HIGHLIGHT));
    m_margins = { kMarginSide, m_textHeight + kMarginSide, kMarginSide, kMarginSide };
    // With a text height of 13 this is 234 - 20 - 13 = 201, so the range is 32 to 201. A taller
    // font takes two pixels off the limit for each pixel of its height.
    m_maximum = static_cast<UINT>(kCellLimit - (m_textHeight + kMarginSide) - m_textHeight);
    m_nIDHelp = kThumbnailSizeDialogHelpContext;
}

CThumbnailSizeDlg::~CThumbnailSizeDlg()
{
    DeleteObject(m_lightPen);
    DeleteObject(m_shadowPen);
    DeleteObject(m_windowBrush);
    DeleteObject(m_highlightPen);
    DeleteObject(m_hatchBrush);
}

void CThumbnailSizeDlg::DoDataExchange(CDataExchange* pDX)
{
    // Both values are checked before either is taken: a refused OK leaves the caller's.
    UINT width = m_width, height = m_height;
    // DDV_MinMaxUInt has to follow the DDX_Text of its own edit, because a refusal puts the focus
    // on the control exchanged last. It leaves by an exception, which is what skips the two
    // assignments at the end.
    DDX_Text(pDX, IDC_SIZE_WIDTH, width);
    DDV_MinMaxUInt(pDX, width, kMinimum, m_maximum);
    DDX_Text(pDX, IDC_SIZE_HEIGHT, height);
    DDV_MinMaxUInt(pDX, height, kMinimum, m_maximum);
    m_width = width;
    m_height = height;
}

BOOL CThumbnailSizeDlg::OnInitDialog()
{
    // The base call fills the edits through DoDataExchange. Their EN_CHANGE arrives while
    // m_initializing is still TRUE and is dropped, so no slider is set before it has its range.
    CDialog::OnInitDialog();
    const std::string maximum = std::to_string(m_maximum);
    const struct {
        int spin, slider;
        UINT value;
        int minLabel, maxLabel;
    } kRows[] = {
        { IDC_SIZE_WIDTH_SPIN, IDC_SIZE_WIDTH_SLIDER, m_width, IDC_SIZE_WIDTH_MIN,
            IDC_SIZE_WIDTH_MAX },
        { IDC_SIZE_HEIGHT_SPIN, IDC_SIZE_HEIGHT_SLIDER, m_height, IDC_SIZE_HEIGHT_MIN,
            IDC_SIZE_HEIGHT_MAX },
    };
    // Range goes before position, since both controls clamp a position to the range they have.
    // TBM_SETRANGE packs the two limits into 16-bit halves, ample for 32 and a maximum below 234.
    for (const auto& row : kRows) {
        ::SendDlgItemMessage(m_hWnd, row.spin, UDM_SETRANGE32, kMinimum, m_maximum);
        ::SendDlgItemMessage(m_hWnd, row.spin, UDM_SETPOS32, 0, static_cast<LPARAM>(row.value));
        ::SendDlgItemMessage(
            m_hWnd, row.slider, TBM_SETRANGE, FALSE, MAKELONG(kMinimum, m_maximum));
        ::SendDlgItemMessage(m_hWnd, row.slider, TBM_SETLINESIZE, 0, 1);
        ::SendDlgItemMessage(m_hWnd, row.slider, TBM_SETPAGESIZE, 0, 50);
        ::SendDlgItemMessage(m_hWnd, row.slider, TBM_SETPOS, TRUE, static_cast<LPARAM>(row.value));
        ::SetDlgItemText(m_hWnd, row.minLabel, std::to_string(kMinimum).c_str());
        ::SetDlgItemText(m_hWnd, row.maxLabel, maximum.c_str());
    }
    m_initializing = FALSE;
    EnableToolTips(TRUE);
    return TRUE;
}

BOOL CThumbnailSizeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == EN_CHANGE && (id == IDC_SIZE_WIDTH || id == IDC_SIZE_HEIGHT)) {
        OnEditChange(id);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED
        && (id == IDC_SIZE_WIDTH_TO_HEIGHT || id == IDC_SIZE_HEIGHT_TO_WIDTH)) {
        // The text is copied as it is, even empty or out of range; the check waits for OK. Setting
        // it raises EN_CHANGE for the target edit, and that moves the target's slider and redraws
        // the preview.
        const int from = id == IDC_SIZE_WIDTH_TO_HEIGHT ? IDC_SIZE_WIDTH : IDC_SIZE_HEIGHT;
        const int to = id == IDC_SIZE_WIDTH_TO_HEIGHT ? IDC_SIZE_HEIGHT : IDC_SIZE_WIDTH;
        char text[32] = {};
        ::GetDlgItemText(m_hWnd, from, text, sizeof text);
        ::SetDlgItemText(m_hWnd, to, text);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CThumbnailSizeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if ((message == WM_HSCROLL || message == WM_VSCROLL) && lParam) {
        OnSliderScroll(
            reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
    } else if (message == WM_DRAWITEM && wParam == IDC_SIZE_PREVIEW) {
        DrawPreview(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CThumbnailSizeDlg::OnSliderScroll(HWND slider, UINT code, int position)
{
    int edit = 0;
    if (slider == ::GetDlgItem(m_hWnd, IDC_SIZE_WIDTH_SLIDER))
        edit = IDC_SIZE_WIDTH;
    else if (slider == ::GetDlgItem(m_hWnd, IDC_SIZE_HEIGHT_SLIDER))
        edit = IDC_SIZE_HEIGHT;
    else
        return; // the spins set their edits themselves
    // The message carries a position only while the thumb is dragged or dropped. For line, page,
    // Home and End moves the slider must be asked.
    if (code != TB_THUMBPOSITION && code != TB_THUMBTRACK)
        position = static_cast<int>(::SendMessage(slider, TBM_GETPOS, 0, 0));
    ::SetDlgItemInt(m_hWnd, edit, static_cast<UINT>(position), FALSE);
}

void CThumbnailSizeDlg::OnEditChange(int editId)
{
    if (m_initializing)
        return;
    // TBM_SETPOS clamps and sends no scroll message back, so edit and slider cannot chase one
    // another: typing 5 parks the slider at 32 while the edit keeps its 5.
    const int slider = editId == IDC_SIZE_WIDTH ? IDC_SIZE_WIDTH_SLIDER : IDC_SIZE_HEIGHT_SLIDER;
    ::SendDlgItemMessage(m_hWnd, slider, TBM_SETPOS, TRUE, EditValue(m_hWnd, editId));
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_SIZE_PREVIEW), nullptr, TRUE);
}

void CThumbnailSizeDlg::DrawPreview(const DRAWITEMSTRUCT* dis)
{
    HDC hdc = dis->hDC;
    const RECT client = dis->rcItem;
    FillRect(hdc, &client, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    const int w = EditValue(m_hWnd, IDC_SIZE_WIDTH);
    const int h = EditValue(m_hWnd, IDC_SIZE_HEIGHT);
    // For a 100 by 100 picture and a text height of 13 the box is 114 by 127 and the cell asked
    // for 117 by 150, the size SetCellMetrics reaches for style 2 with number and caption.
    const int boxWidth = m_margins.left + m_margins.right + w;
    const int boxHeight = m_margins.top + m_margins.bottom + h;
    RECT cell {};
    FitRectToFrame(
        &cell, &client, boxWidth + 3, boxHeight + m_textHeight + 10, FIT_HCENTER | FIT_VCENTER);
    const RECT box { cell.left, cell.top, cell.right - 3, cell.top + boxHeight };

    // The raised frame of the cell, its corner cut.
    DrawPolyline(hdc, m_lightPen,
        { POINT { box.left, box.bottom - 1 }, POINT { box.left, box.top + 3 },
            POINT { box.left + 3, box.top }, POINT { box.right, box.top } });
    DrawPolyline(hdc, m_shadowPen,
        { POINT { box.right, box.top }, POINT { box.right, box.bottom },
            POINT { box.left - 1, box.bottom } });
    // The sunken caption band with the file name.
    RECT band { box.left + 1, box.bottom + 3, box.right, box.bottom + 2 + m_textHeight + 6 };
    DrawPolyline(hdc, m_shadowPen,
        { POINT { band.left - 1, band.bottom }, POINT { band.left - 1, band.top - 1 },
            POINT { band.right + 1, band.top - 1 } });
    DrawPolyline(hdc, m_lightPen,
        { POINT { band.right, band.top }, POINT { band.right, band.bottom },
            POINT { band.left - 1, band.bottom } });
    FillRect(hdc, &band, m_windowBrush);
    HGDIOBJ oldFont = SelectObject(hdc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    DrawText(hdc, "filename.bmp", -1, &band,
        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_WORD_ELLIPSIS);
    RECT number { cell.left + 1, cell.top + 1, cell.right, cell.top + 1 + m_textHeight };
    DrawText(hdc, "1", -1, &number, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hdc, oldFont);

    // The picture: the box less its margins, centred in the cell.
    const int pictureWidth = (box.right - box.left) - m_margins.left - m_margins.right;
    const int pictureHeight = (box.bottom - box.top) - m_margins.top - m_margins.bottom;
    RECT picture {};
    FitRectToFrame(&picture, &cell, pictureWidth, pictureHeight, FIT_HCENTER | FIT_VCENTER);
    // TRANSPARENT, set above for the text, still holds here and lets the button face show between
    // the hatch lines. The old pen and brush go back so that the destructor can delete these.
    HGDIOBJ oldPen = SelectObject(hdc, m_highlightPen);
    HGDIOBJ oldBrush = SelectObject(hdc, m_hatchBrush);
    Rectangle(hdc, picture.left, picture.top, picture.right, picture.bottom);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
}
