// mosaic/thumbnail_appearance_dialog.cpp
//
// The thumbnail appearance dialog: the border kinds as pictures, the width and intensity edits
// checked as they are typed (silently) and as they are left (with the beep), the enabling by
// kind, and the preview drawn with the same 3D border the thumbnails get.
#include "mosaic/thumbnail_appearance_dialog.h"

#include "core/registered_messages.h"
#include "imagefile/resize_and_border.h"
#include "mosaic/customize_pane_dialog.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/mosaic_dialog_table.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT kDefaultHelp = 7400;
// Goes out as the wParam of WM_CORVA_IMGFUNCDLG. The message carries no values, only the fact that
// something changed.
constexpr WPARAM kHostNotice = 72;

// Each edit with its spin and range.
struct IntField {
    int edit, spin, min, max;
};
// The order of the rows matters: DoDataExchange pairs them by index with its own list of members,
// so a row moved or added here must be moved or added there too.
const IntField kFields[] = {
    { IDC_APPEAR_WIDTH, IDC_APPEAR_WIDTH_SPIN, 0, 50 },
    { IDC_APPEAR_LIGHT, IDC_APPEAR_LIGHT_SPIN, -1000, 1000 },
    { IDC_APPEAR_HALF_LIGHT, IDC_APPEAR_HALF_LIGHT_SPIN, -1000, 1000 },
    { IDC_APPEAR_SHADOW, IDC_APPEAR_SHADOW_SPIN, -1000, 1000 },
    { IDC_APPEAR_HALF_SHADOW, IDC_APPEAR_HALF_SHADOW_SPIN, -1000, 1000 },
};

// A null result is how OnCommand tells that a notification does not come from one of the number
// edits.
const IntField* FieldOf(int edit)
{
    for (const IntField& f : kFields)
        if (f.edit == edit)
            return &f;
    return nullptr;
}

// Everything from the light-source group to the intensities and the preview.
const int kKindControls[] = { IDC_APPEAR_LIGHT_GROUP, IDC_APPEAR_LIGHT_FIRST,
    IDC_APPEAR_LIGHT_FIRST + 1, IDC_APPEAR_LIGHT_FIRST + 2, IDC_APPEAR_LIGHT_FIRST + 3,
    IDC_APPEAR_PREVIEW, IDC_APPEAR_INTENSITY_GROUP, IDC_APPEAR_LIGHT_LABEL, IDC_APPEAR_LIGHT,
    IDC_APPEAR_LIGHT_SPIN, IDC_APPEAR_HALF_LIGHT_LABEL, IDC_APPEAR_HALF_LIGHT,
    IDC_APPEAR_HALF_LIGHT_SPIN, IDC_APPEAR_SHADOW_LABEL, IDC_APPEAR_SHADOW, IDC_APPEAR_SHADOW_SPIN,
    IDC_APPEAR_HALF_SHADOW_LABEL, IDC_APPEAR_HALF_SHADOW, IDC_APPEAR_HALF_SHADOW_SPIN };
// What kind 6 leaves off: it has no light side and one shadow strength.
const int kFramedOff[] = { IDC_APPEAR_LIGHT_LABEL, IDC_APPEAR_LIGHT, IDC_APPEAR_LIGHT_SPIN,
    IDC_APPEAR_HALF_LIGHT_LABEL, IDC_APPEAR_HALF_LIGHT, IDC_APPEAR_HALF_LIGHT_SPIN,
    IDC_APPEAR_HALF_SHADOW_LABEL, IDC_APPEAR_HALF_SHADOW, IDC_APPEAR_HALF_SHADOW_SPIN };

// The built-in sample: a landscape of sky, hills and sun.
KitBitmapPtr MakeSample()
{
    // Returns null when the bitmap cannot be created; the dialog still runs then, with the preview
    // area filled in the face colour.
    KitBitmapPtr bitmap = KitBitmapPtr::New();
    constexpr LONG kWidth = 160, kHeight = 120;
    if (KitCreateBitmap(bitmap.Get(), KIT_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, KIT_ORDER_BGR,
            nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return nullptr;
    for (LONG y = 0; y < kHeight; ++y) {
        // Rows are stepped by BytesPerLine, not by 3 * kWidth, since bitmap rows may be padded.
        BYTE* row = bitmap->Data + y * bitmap->BytesPerLine;
        for (LONG x = 0; x < kWidth; ++x) {
            // y grows downwards, so this is a hill with its crest in the middle: 70 at x = 80, and
            // 70 + 6400 / 200 = 102 at x = 0. Pixels with a larger y are grass.
            const LONG hill = 70 + (x - 80) * (x - 80) / 200;
            // A disc of radius about 12 round (120, 30). It ends near y = 42, well above the hill
            // line, which is at 78 there.
            const bool sun = (x - 120) * (x - 120) + (y - 30) * (y - 30) < 150;
            BYTE r = 140, g = 190, b = 240; // sky
            if (sun)
                r = 250, g = 210, b = 60;
            else if (y > hill)
                r = 60, g = static_cast<BYTE>(120 + (y - hill) / 2), b = 60;
            // Blue comes first, to match the KIT_ORDER_BGR the bitmap was created with.
            row[3 * x] = b;
            row[3 * x + 1] = g;
            row[3 * x + 2] = r;
        }
    }
    return bitmap;
}

} // namespace

// For a 160 x 120 picture and 10 per cent this gives min(16, 12) = 12, so the border has one
// thickness on all sides, set by the shorter one.
int MinPercentOf(int a, int b, int p)
{
    return std::min(a * p / 100, b * p / 100);
}

BOOL ValidateIntField(HWND dialog, int id, int min, int max, BOOL alert)
{
    HWND edit = ::GetDlgItem(dialog, id);
    if (!edit)
        return TRUE;
    char text[32] = {};
    ::GetWindowText(edit, text, sizeof text);
    // atoi stops at the first character that is no digit and gives 0 when there is no number:
    // "12x" counts as 12, and an empty field as 0.
    const int value = std::atoi(text);
    if (value >= min && value <= max)
        return TRUE;
    if (alert) {
        ::SetFocus(edit);
        ::SendMessage(edit, EM_SETSEL, 0, -1);
        ::SendMessage(edit, EM_SCROLLCARET, 0, 0);
        MessageBeep(MB_ICONHAND);
    }
    return FALSE;
}

CThumbnailAppearanceDlg::CThumbnailAppearanceDlg(BOOL embedded, CWnd* parent, UINT helpId)
    : m_embedded(embedded)
    , m_helpId(helpId)
{
    InitModalIndirect(FindMosaicDialog(IDD_THUMBNAIL_APPEARANCE), parent);
    // A helpId of 0 selects the dialog's own help topic.
    m_nIDHelp = helpId ? helpId : kDefaultHelp;
    // Made once and kept until the destructor, because WindowProc hands it out each time the style
    // list asks for its background.
    m_faceBrush = CreateSolidBrush(GetSysColor(COLOR_3DFACE));
}

CThumbnailAppearanceDlg::~CThumbnailAppearanceDlg()
{
    DeleteObject(m_faceBrush);
}

void CThumbnailAppearanceDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_ColorCtrlPlain(pDX, IDC_APPEAR_COLOR, m_colorButton);
    // Same order as kFields: width, light, half light, shadow, half shadow.
    int* values[] = { &m_borderWidth, &m_light, &m_halfLight, &m_shadow, &m_halfShadow };
    for (size_t i = 0; i < std::size(kFields); ++i) {
        DDX_Text(pDX, kFields[i].edit, *values[i]);
        DDV_MinMaxInt(pDX, *values[i], kFields[i].min, kFields[i].max);
    }
    DDX_Radio(pDX, IDC_APPEAR_LIGHT_FIRST, m_lightSource);
    // The list and the colour are only read here; OnInitDialog does the opposite direction. The
    // kind comes from the item data, not the row number: row 0 is kind 0 in the plain dialog but
    // kind 4 in the embedded one. Without a selection the old kind stays.
    if (pDX->m_bSaveAndValidate) {
        HWND list = ::GetDlgItem(m_hWnd, IDC_APPEAR_STYLES);
        const LRESULT at = ::SendMessage(list, LB_GETCURSEL, 0, 0);
        if (at >= 0)
            m_borderKind = static_cast<int>(::SendMessage(list, LB_GETITEMDATA, at, 0));
        m_background = m_colorButton.GetColor();
    }
}

BOOL CThumbnailAppearanceDlg::OnInitDialog()
{
    // Taken before any control can write to the members, so that OnCancel can put them back. The
    // order is that of struct Values, which differs from that of kFields.
    m_start = { m_borderWidth, m_halfLight, m_halfShadow, m_light, m_shadow, m_borderKind,
        m_lightSource, m_background };
    HWND list = ::GetDlgItem(m_hWnd, IDC_APPEAR_STYLES);
    for (int kind : { 0, 4, 5, 6 }) {
        if (kind == 0 && m_embedded)
            continue; // the image function always draws a border
        ::SendMessage(list, LB_SETITEMDATA, ::SendMessage(list, LB_ADDSTRING, 0, 0), kind);
    }
    SizePictureList(list, static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0)));
    // The base class moves the members into the controls. The edits report EN_CHANGE as they are
    // filled, which OnCommand ignores while m_initializing is set.
    CDialog::OnInitDialog();
    const int count = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
    // A kind not in the list, such as -1, selects nothing, and ApplyKind then returns without
    // changing a control.
    for (int i = 0; i < count; ++i)
        if (static_cast<int>(::SendMessage(list, LB_GETITEMDATA, i, 0)) == m_borderKind)
            ::SendMessage(list, LB_SETCURSEL, i, 0);
    m_colorButton.SetColor(m_background);
    m_sample = MakeSample();
    // Scaled once to the preview's size, so that RenderPreview need not resample the sample at
    // each drawing.
    if (m_sample) {
        RECT preview {};
        ::GetClientRect(::GetDlgItem(m_hWnd, IDC_APPEAR_PREVIEW), &preview);
        if (m_sample->BitsPerPixel == 1)
            KitSizeBitmap(m_sample.Get(), preview.right, preview.bottom, 0);
        else
            KitResampleBitmap(m_sample.Get(), preview.right, preview.bottom);
    }
    for (const IntField& f : kFields)
        ::SendDlgItemMessage(m_hWnd, f.spin, UDM_SETRANGE32, f.min, f.max);
    // Needs the filled edits and the selected row, since it reads both back through Refresh.
    ApplyKind();
    m_initializing = FALSE;
    EnableToolTips(TRUE);
    return TRUE;
}

// Refresh writes every accepted change straight into the public members, so cancelling has to
// restore them or the caller would find the abandoned values.
void CThumbnailAppearanceDlg::OnCancel()
{
    m_borderWidth = m_start.width;
    m_halfLight = m_start.halfLight;
    m_halfShadow = m_start.halfShadow;
    m_light = m_start.light;
    m_shadow = m_start.shadow;
    m_borderKind = m_start.kind;
    m_lightSource = m_start.source;
    m_background = m_start.background;
    CDialog::OnCancel();
}

void CThumbnailAppearanceDlg::ApplyKind()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_APPEAR_STYLES);
    const LRESULT at = ::SendMessage(list, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return;
    const int kind = static_cast<int>(::SendMessage(list, LB_GETITEMDATA, at, 0));
    // Set directly, so the new kind holds even if Refresh stops at a number field that does not
    // validate.
    m_borderKind = kind;
    // All are switched by the kind first; the loop for kind 6 then takes some away again, so the
    // two must stay in this order.
    for (int id : kKindControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), kind != 0);
    if (kind == 6)
        for (int id : kFramedOff)
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    for (int id : { int(IDC_APPEAR_COLOR_LABEL), int(IDC_APPEAR_COLOR) }) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        ::ShowWindow(control, kind == 6 ? SW_SHOW : SW_HIDE);
        ::EnableWindow(control, kind == 6);
    }
    Refresh();
    TellHost();
}

void CThumbnailAppearanceDlg::Refresh()
{
    // Reads all the controls into the members. If that fails, the preview is not redrawn and keeps
    // its last picture.
    if (!UpdateData(TRUE))
        return;
    ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_APPEAR_PREVIEW), nullptr, FALSE);
}

void CThumbnailAppearanceDlg::TellHost()
{
    // Posted, not sent: the host handles it after the current notification has been dealt with.
    // Outside the embedded use this does nothing.
    if (m_embedded && m_pParentWnd)
        ::PostMessage(m_pParentWnd->m_hWnd, WM_CORVA_IMGFUNCDLG, kHostNotice, 0);
}

KitBitmapPtr CThumbnailAppearanceDlg::RenderPreview(int width, int height) const
{
    if (!m_sample)
        return nullptr;
    // The border is drawn into a copy; drawn into m_sample, it would pile up from one repaint to
    // the next.
    KitBitmapPtr copy = KitBitmapPtr::New();
    if (KitCopyBitmap(copy.Get(), m_sample.Get()) != KIT_SUCCESS)
        return nullptr;
    if (copy->Width != width || copy->Height != height)
        KitResampleBitmap(copy.Get(), width, height);
    // The width is a percentage, so it is worked out from the size after scaling. At 160 x 120 and
    // 10 per cent w is 12, and kind 6 first shrinks the picture to 148 x 108. The lower limit of 1
    // keeps a too large width from asking for an empty bitmap.
    const int w = MinPercentOf(copy->Width, copy->Height, m_borderWidth);
    if (m_borderKind == 6)
        KitResampleBitmap(
            copy.Get(), std::max<LONG>(1, copy->Width - w), std::max<LONG>(1, copy->Height - w));
    // Kind 0 and the unset -1 leave the picture without a border.
    if (m_borderKind >= 4)
        Draw3DBorder(copy.Get(), m_borderKind, w, m_lightSource, m_shadow, m_halfShadow, m_light,
            m_halfLight, m_background, FALSE, TRUE);
    return copy;
}

void CThumbnailAppearanceDlg::DrawPreview(const DRAWITEMSTRUCT* dis)
{
    const RECT r = dis->rcItem;
    // ApplyKind disables the preview for kind 0, which therefore shows an empty area instead of
    // the sample.
    if (!::IsWindowEnabled(dis->hwndItem) || !m_sample) {
        FillRect(dis->hDC, &r, GetSysColorBrush(COLOR_3DFACE));
        return;
    }
    const KitBitmapPtr picture = RenderPreview(r.right - r.left, r.bottom - r.top);
    if (!picture)
        return;
    // Filled only once the picture is ready. Refresh invalidates without erasing, so this also
    // clears what the picture does not cover.
    FillRect(dis->hDC, &r, GetSysColorBrush(COLOR_3DFACE));
    const RECT src { 0, 0, picture->Width, picture->Height };
    RECT dst = r;
    // The target takes the size of the rendered picture, not of the control, so it is painted
    // unscaled from the top left corner.
    dst.right = dst.left + picture->Width;
    dst.bottom = dst.top + picture->Height;
    KitPaintDC(dis->hDC, picture.Get(), &src, nullptr, &dst, nullptr, SRCCOPY);
}

BOOL CThumbnailAppearanceDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (const IntField* f = FieldOf(id)) {
        if (code == EN_CHANGE && !m_initializing) {
            if (ValidateIntField(m_hWnd, id, f->min, f->max, FALSE))
                Refresh();
            TellHost();
            return TRUE;
        }
        if (code == EN_KILLFOCUS) {
            ValidateIntField(m_hWnd, id, f->min, f->max, TRUE);
            return TRUE;
        }
    }
    if (id == IDC_APPEAR_STYLES && code == LBN_SELCHANGE) {
        // ApplyKind refreshes the preview and tells the host itself.
        ApplyKind();
        return TRUE;
    }
    // The four light-source buttons must keep consecutive ids; DDX_Radio turns the checked one
    // into 0 to 3.
    if (id >= IDC_APPEAR_LIGHT_FIRST && id <= IDC_APPEAR_LIGHT_FIRST + 3 && code == BN_CLICKED) {
        Refresh();
        TellHost();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CThumbnailAppearanceDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The new colour arrives in lParam. Refresh then reads it again from the button along with the
    // other controls.
    if (message == CORVA_COLORCTRL_CHANGED && wParam == IDC_APPEAR_COLOR) {
        m_background = static_cast<COLORREF>(lParam);
        Refresh();
        TellHost();
        return 0;
    }
    switch (message) {
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (dis->CtlID == IDC_APPEAR_STYLES) {
            DrawThumbStyleListItem(dis);
            return TRUE;
        }
        if (dis->CtlID == IDC_APPEAR_PREVIEW) {
            DrawPreview(dis);
            return TRUE;
        }
        break;
    }
    case WM_MEASUREITEM:
        // Given to any control that asks, without a look at its id.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = kPictureSide;
        return TRUE;
    case WM_CTLCOLORLISTBOX:
        // Gives the style list the dialog's face colour as background; other list boxes get the
        // default. The brush remains the dialog's to delete.
        if (reinterpret_cast<HWND>(lParam) == ::GetDlgItem(m_hWnd, IDC_APPEAR_STYLES))
            return reinterpret_cast<LRESULT>(m_faceBrush);
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
