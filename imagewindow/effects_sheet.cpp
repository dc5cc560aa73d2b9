// imagewindow/effects_sheet.cpp
//
// The effects sheet: one page over the property sheet control, its four sliders with their
// spins and labels, the flips and the rotation, the preview of a reduced copy, and the
// callback that carries each record to the caller.
#include "imagewindow/effects_sheet.h"

#include "core/dialogs/dialog_functions.h"
#include "core/picture_frame.h"
#include "core/settings.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_function_dialogs.h"

#include <cstdio>
#include <iterator>

namespace {

// The four sliders: control ids, their range and the neutral position.
struct Slider {
    WORD track;
    WORD spin;
    WORD label;
    int max; // from 0
    int neutral; // the position of value 0
};
// ValueOf lists its fields in this same row order and FormatEffectsLabel knows hue as row 3, so a
// row added or moved here must be matched in both. Positions count from 0, and a record value is
// the position less neutral: -1000..1000 for the first three rows, -180..180 for hue.
constexpr Slider kSliders[] = {
    { IDC_EFFECTS_BRIGHTNESS, IDC_EFFECTS_BRIGHTNESS_SPIN, IDC_EFFECTS_BRIGHTNESS_LABEL, 2000,
        1000 },
    { IDC_EFFECTS_CONTRAST, IDC_EFFECTS_CONTRAST_SPIN, IDC_EFFECTS_CONTRAST_LABEL, 2000, 1000 },
    { IDC_EFFECTS_SATURATION, IDC_EFFECTS_SATURATION_SPIN, IDC_EFFECTS_SATURATION_LABEL, 2000,
        1000 },
    { IDC_EFFECTS_HUE, IDC_EFFECTS_HUE_SPIN, IDC_EFFECTS_HUE_LABEL, 360, 180 },
};

struct Rotation {
    WORD radio;
    DWORD value;
};
// The left turn is stored as the DWORD 4294967206, and ToControls compares for equality, so a
// record holding 270 matches no row.
constexpr Rotation kRotations[]
    = { { IDC_EFFECTS_ROTATE_NONE, 0 }, { IDC_EFFECTS_ROTATE_LEFT, static_cast<DWORD>(-90) },
          { IDC_EFFECTS_ROTATE_RIGHT, 90 }, { IDC_EFFECTS_ROTATE_HALF, 180 } };

// Lives on the stack of ShowEffectsSheet and is reached through the page's GWLP_USERDATA; the
// pointer holds because PropertySheet returns only after the modal sheet has closed.
struct EffectsPage {
    // The record last previewed, which is also what Apply, OK and Auto apply hand to the callback.
    CImageAdjust current;
    // Set once before the sheet opens and not moved by Apply, so Cancel goes back to the opening
    // record.
    CImageAdjust initial;
    KitBitmapPtr source; // the caller's picture reduced to the preview's size
    KitBitmapPtr preview; // source with current applied
    ApplyAdjustProc callback = nullptr;
    void* data = nullptr;
    HWND anchor = nullptr;
    bool ready = false; // the controls hold the record
};

// Returns a pointer into the record itself, so one loop over kSliders can read or write the four
// fields. The index must be 0..3.
LONG* ValueOf(CImageAdjust& a, size_t slider)
{
    LONG* values[] = { &a.m_nBrightness, &a.m_nContrast, &a.m_nSaturation, &a.m_nHue };
    return values[slider];
}

// The trackbar is the master: its position is copied to the spin, so that the next arrow click
// steps on from where the slider stands, and to the label.
void ShowLabel(HWND page, size_t slider)
{
    const int pos
        = static_cast<int>(::SendDlgItemMessage(page, kSliders[slider].track, TBM_GETPOS, 0, 0));
    ::SendDlgItemMessage(page, kSliders[slider].spin, UDM_SETPOS32, 0, pos);
    ::SetDlgItemText(
        page, kSliders[slider].label, FormatEffectsLabel(static_cast<int>(slider), pos));
}

// The record the controls show.
CImageAdjust FromControls(HWND page, const CImageAdjust& base)
{
    // Starting from base keeps whatever the record holds that has no control on the page. The
    // sliders then follow as position less neutral: brightness at 1250 gives 250, which the label
    // shows as 25.0%.
    CImageAdjust a = base;
    for (size_t i = 0; i < std::size(kSliders); ++i)
        *ValueOf(a, i)
            = static_cast<LONG>(::SendDlgItemMessage(page, kSliders[i].track, TBM_GETPOS, 0, 0))
            - kSliders[i].neutral;
    a.m_bMirrorH = ::IsDlgButtonChecked(page, IDC_EFFECTS_HORIZONTALLY) == BST_CHECKED;
    a.m_bMirrorV = ::IsDlgButtonChecked(page, IDC_EFFECTS_VERTICALLY) == BST_CHECKED;
    // Zero first, so that the record has no turn when none of the radio buttons is checked.
    a.m_dwRotation = 0;
    for (const Rotation& r : kRotations)
        if (::IsDlgButtonChecked(page, r.radio) == BST_CHECKED)
            a.m_dwRotation = r.value;
    return a;
}

// The ranges must be set before this runs. A trackbar limits a position to its range, so a
// brightness of 1500 asks for 2500, lands on 2000 and is read back by FromControls as 1000.
void ToControls(HWND page, const CImageAdjust& a)
{
    CImageAdjust copy = a;
    for (size_t i = 0; i < std::size(kSliders); ++i) {
        ::SendDlgItemMessage(
            page, kSliders[i].track, TBM_SETPOS, TRUE, *ValueOf(copy, i) + kSliders[i].neutral);
        ShowLabel(page, i);
    }
    ::CheckDlgButton(page, IDC_EFFECTS_HORIZONTALLY, a.m_bMirrorH ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(page, IDC_EFFECTS_VERTICALLY, a.m_bMirrorV ? BST_CHECKED : BST_UNCHECKED);
    WORD checked = IDC_EFFECTS_ROTATE_NONE; // any other turn shows as none
    for (const Rotation& r : kRotations)
        if (r.value == a.m_dwRotation)
            checked = r.radio;
    // CheckDlgButton does not clear the other buttons of a group, so each one is set or cleared
    // here.
    for (const Rotation& r : kRotations)
        ::CheckDlgButton(page, r.radio, r.radio == checked ? BST_CHECKED : BST_UNCHECKED);
}

// Each preview starts from a fresh copy of source, so adjustments do not pile up on one another.
// If the copy fails, preview stays null and WM_DRAWITEM shows the unadjusted source.
void UpdatePreview(HWND page, EffectsPage& state, const CImageAdjust& adjust)
{
    state.preview.Reset();
    state.preview = state.source ? CopyBitmap(state.source.Get()) : nullptr;
    state.current = adjust;
    if (state.preview)
        state.current.Apply(state.preview.Get());
    // UpdateWindow paints the preview at once, before the callback gets its turn. The background
    // need not be erased, since WM_DRAWITEM fills it.
    HWND button = ::GetDlgItem(page, IDC_EFFECTS_PREVIEW);
    ::InvalidateRect(button, nullptr, FALSE);
    ::UpdateWindow(button);
    HWND sheet = ::GetParent(page);
    // With Auto apply the caller already has the record, so the Apply button is greyed again;
    // otherwise PSM_CHANGED enables it and the record waits in current for PSN_APPLY.
    if (::IsDlgButtonChecked(page, IDC_EFFECTS_AUTO_APPLY) == BST_CHECKED) {
        if (state.callback)
            state.callback(&state.current, state.data);
        ::SendMessage(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
    } else {
        ::SendMessage(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    }
}

// Order matters: source is reduced before the first preview is made from it, and the slider ranges
// are set before ToControls moves the sliders. With Auto apply stored as on, the closing
// UpdatePreview already calls the callback while the sheet opens.
void InitPage(HWND page, EffectsPage& state)
{
    // Beside the anchor, within the work area.
    HWND sheet = ::GetParent(page);
    RECT anchor {};
    RECT sheetRect {};
    RECT work {};
    ::GetWindowRect(state.anchor ? state.anchor : ::GetParent(sheet), &anchor);
    ::GetWindowRect(sheet, &sheetRect);
    GetWorkArea(&work);
    const POINT at = PlaceEffectsSheet(anchor, work, sheetRect.right - sheetRect.left);
    ::SetWindowPos(sheet, nullptr, at.x, at.y, 0, 0,
        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);

    // The preview works on a copy of the picture reduced to the preview's size.
    if (state.source) {
        RECT client {};
        ::GetClientRect(::GetDlgItem(page, IDC_EFFECTS_PREVIEW), &client);
        RECT fitted {};
        FitRectToFrame(
            &fitted, &client, state.source->Width, state.source->Height, FIT_HCENTER | FIT_VCENTER);
        // A very long, thin picture can shrink to nothing in one direction, so each side is kept
        // at one pixel or more.
        const LONG w = std::max<LONG>(fitted.right - fitted.left, 1);
        const LONG h = std::max<LONG>(fitted.bottom - fitted.top, 1);
        if (state.source->BitsPerPixel == 1)
            KitSizeBitmap(state.source.Get(), w, h, 0);
        else
            KitResampleBitmap(state.source.Get(), w, h);
    }
    // A trackbar starts with the range 0..100, which would cut off positions such as 1000. A page
    // step is a twentieth of the range: 100 positions or 10.0% for the first three sliders, 18
    // degrees for hue.
    for (const Slider& s : kSliders) {
        ::SendDlgItemMessage(page, s.track, TBM_SETRANGEMIN, FALSE, 0);
        ::SendDlgItemMessage(page, s.track, TBM_SETRANGEMAX, FALSE, s.max);
        ::SendDlgItemMessage(page, s.track, TBM_SETPAGESIZE, 0, s.max / 20);
        ::SendDlgItemMessage(page, s.track, TBM_SETTICFREQ, s.max / 20, 0);
        ::SendDlgItemMessage(page, s.spin, UDM_SETRANGE32, 0, s.max);
    }
    ::CheckDlgButton(page, IDC_EFFECTS_AUTO_APPLY,
        ReadSettingDword("EffectsPage", "AutoApply", 0) ? BST_CHECKED : BST_UNCHECKED);
    ToControls(page, state.current);
    // Until now the scroll and command handlers ignored messages, so a half-filled page could not
    // be read back into the record.
    state.ready = true;
    UpdatePreview(page, state, FromControls(page, state.current));
}

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_INITDIALOG, hence the state tests in the handlers.
    auto* state = reinterpret_cast<EffectsPage*>(::GetWindowLongPtr(page, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        // For a property page, lParam points to the PROPSHEETPAGE, whose own lParam carries the
        // state set in ShowEffectsSheet.
        state = reinterpret_cast<EffectsPage*>(reinterpret_cast<PROPSHEETPAGE*>(lParam)->lParam);
        ::SetWindowLongPtr(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        InitPage(page, *state);
        return TRUE;
    }
    case WM_HSCROLL: {
        // SB_ENDSCROLL only closes a movement that has already been handled; acting on it would
        // build the same preview twice.
        if (!state || !state->ready || LOWORD(wParam) == SB_ENDSCROLL)
            return FALSE;
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        for (size_t i = 0; i < std::size(kSliders); ++i) {
            if (kSliders[i].track != id)
                continue;
            ShowLabel(page, i);
            // Dragging the thumb only moves the labels; the preview follows on release.
            if (LOWORD(wParam) != SB_THUMBTRACK)
                UpdatePreview(page, *state, FromControls(page, state->current));
            return TRUE;
        }
        return FALSE;
    }
    case WM_VSCROLL: {
        if (!state || !state->ready || LOWORD(wParam) == SB_ENDSCROLL)
            return FALSE;
        const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        for (size_t i = 0; i < std::size(kSliders); ++i) {
            if (kSliders[i].spin != id)
                continue;
            // The position is asked from the spin because wParam has room for 16 bits only. The
            // trackbar is moved first, since ShowLabel and FromControls both read it.
            const LRESULT pos = ::SendMessage(reinterpret_cast<HWND>(lParam), UDM_GETPOS32, 0, 0);
            ::SendDlgItemMessage(page, kSliders[i].track, TBM_SETPOS, TRUE, pos);
            ShowLabel(page, i);
            UpdatePreview(page, *state, FromControls(page, state->current));
            return TRUE;
        }
        return FALSE;
    }
    case WM_COMMAND: {
        if (!state || !state->ready || HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_EFFECTS_RESET: {
            CImageAdjust neutral = state->current;
            neutral.Reset();
            ToControls(page, neutral);
            UpdatePreview(page, *state, neutral);
            return TRUE;
        }
        // Switching on hands over the pending record at once, by falling through to UpdatePreview,
        // which finds the box checked. Switching off changes nothing until the next adjustment.
        case IDC_EFFECTS_AUTO_APPLY:
            if (::IsDlgButtonChecked(page, IDC_EFFECTS_AUTO_APPLY) != BST_CHECKED)
                return TRUE;
            [[fallthrough]];
        case IDC_EFFECTS_VERTICALLY:
        case IDC_EFFECTS_HORIZONTALLY:
        case IDC_EFFECTS_ROTATE_NONE:
        case IDC_EFFECTS_ROTATE_LEFT:
        case IDC_EFFECTS_ROTATE_RIGHT:
        case IDC_EFFECTS_ROTATE_HALF:
            UpdatePreview(page, *state, FromControls(page, state->current));
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!state || !header)
            return FALSE;
        // Sent for both OK and Apply. The callback gets current, which during a thumb drag is
        // still the record from before the drag.
        if (header->code == PSN_APPLY) {
            if (state->callback)
                state->callback(&state->current, state->data);
            ::SendMessage(::GetParent(page), PSM_UNCHANGED, reinterpret_cast<WPARAM>(page), 0);
            ::SetWindowLongPtr(page, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        if (header->code == PSN_RESET) {
            // Cancel undoes what Auto apply showed.
            if (state->callback)
                state->callback(&state->initial, state->data);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!state || !item || item->CtlID != IDC_EFFECTS_PREVIEW)
            return FALSE;
        ::FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        // The rectangle is fitted again for each drawing from the size of the bitmap shown, and
        // the fill before it covers the margins.
        const KitBitmap* shown = state->preview ? state->preview.Get() : state->source.Get();
        if (shown) {
            RECT dst {};
            FitRectToFrame(
                &dst, &item->rcItem, shown->Width, shown->Height, FIT_HCENTER | FIT_VCENTER);
            KitPaintDC(item->hDC, shown, nullptr, nullptr, &dst, nullptr, SRCCOPY);
        }
        return TRUE;
    }
    // The children still exist during WM_DESTROY, so the box can be read. The choice is kept
    // however the sheet was closed, and InitPage reads it back next time.
    case WM_DESTROY:
        WriteSettingDword("EffectsPage", "AutoApply",
            ::IsDlgButtonChecked(page, IDC_EFFECTS_AUTO_APPLY) == BST_CHECKED ? 1 : 0);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// Hue 270 gives 90 degrees, the sign being written as its two UTF-8 bytes; brightness 0 gives
// -100.0% and 1005 gives 0.5%.
CString FormatEffectsLabel(int slider, int position)
{
    char text[32];
    if (slider == 3)
        snprintf(text, sizeof text, "%d\xC2\xB0", position - 180);
    else
        snprintf(text, sizeof text, "%.1f%%", (position - 1000) * 0.1);
    return text;
}

POINT PlaceEffectsSheet(const RECT& anchor, const RECT& work, LONG sheetWidth)
{
    LONG x = 0;
    if (anchor.right + 2 + sheetWidth <= work.right)
        x = anchor.right + 2;
    else if (anchor.left - sheetWidth - 2 >= work.left)
        x = anchor.left - sheetWidth - 2;
    else if (anchor.left - work.left > work.right - anchor.right)
        x = work.left;
    else
        x = work.right - sheetWidth;
    return POINT { x, anchor.top + 2 };
}

INT_PTR ShowEffectsSheet(HWND parent, HWND anchor, const CImageAdjust* adjustments,
    const KitBitmap* bitmap, ApplyAdjustProc callback, void* data)
{
    EffectsPage state;
    if (adjustments)
        state.current = *adjustments;
    state.initial = state.current;
    // A copy, because InitPage shrinks this bitmap in place and the caller's must stay as it is.
    state.source = bitmap ? CopyBitmap(bitmap) : nullptr;
    state.callback = callback;
    state.data = data;
    state.anchor = anchor;
    // The page's sliders and spin buttons, whichever window opens the sheet first.
    const INITCOMMONCONTROLSEX classes { sizeof(INITCOMMONCONTROLSEX),
        ICC_BAR_CLASSES | ICC_UPDOWN_CLASS };
    InitCommonControlsEx(&classes);

    PROPSHEETPAGE page {};
    page.dwSize = sizeof page;
    // The template is passed from memory, so pResource must stay valid while the sheet is open.
    page.dwFlags = PSP_DLGINDIRECT;
    page.pResource = FindImageFunctionDialog(IDD_EFFECTS_PAGE);
    page.pfnDlgProc = PageProc;
    page.lParam = reinterpret_cast<LPARAM>(&state);
    PROPSHEETHEADER header {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOCONTEXTHELP;
    header.hwndParent = parent;
    header.pszCaption = "Image effects";
    header.nPages = 1;
    header.ppsp = &page;
    // Only a positive result counts as OK; 0 and the error value -1 both become IDCANCEL.
    return PropertySheet(&header) > 0 ? IDOK : IDCANCEL;
}
