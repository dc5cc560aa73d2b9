// imagefile/exif_editor.cpp
//
// The EXIF editor's three pages over the property sheet control: the orientation radios with
// their preview, the texts with their Apply boxes, and the dates with their pickers.
#include "imagefile/exif_editor.h"

#include "core/data_folders.h"
#include "core/dialogs/help_dialog.h"
#include "core/picture_frame.h"
#include "imagefile/bitmap_drawing.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_file_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// One object on the stack of ShowExifEditorSheet, shared by the three pages through their window
// data. Each page writes only its own part of values, and only on PSN_APPLY.
struct EditorState {
    ExifEditorValues values;
    const KitBitmap* source = nullptr;
    KitBitmapPtr preview;
    BOOL dateKnown[3] = {}; // the date's text was a date: its pickers show it
};

// Null until the page's WM_INITDIALOG has run TakeState, so code that uses the state tests it for
// messages that come earlier.
EditorState* StateOf(HWND page)
{
    return reinterpret_cast<EditorState*>(::GetWindowLongPtr(page, GWLP_USERDATA));
}

// For a property sheet page the lParam of WM_INITDIALOG is the PROPSHEETPAGE, not the value passed
// along; the state is in that structure's own lParam.
EditorState* TakeState(HWND page, LPARAM lParam)
{
    auto* state = reinterpret_cast<EditorState*>(reinterpret_cast<PROPSHEETPAGE*>(lParam)->lParam);
    ::SetWindowLongPtr(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    return state;
}

// Gives PSN_APPLY its answer, which lets the sheet close. The dialog procedure must then return
// TRUE, or the stored result is not used.
void Answer(HWND page)
{
    ::SetWindowLongPtr(page, DWLP_MSGRESULT, PSNRET_NOERROR);
}

// Shift+F1 on a control of a page: its pop-up text, by the page's template.
INT_PTR AnswerHelp(HWND page, LPARAM lParam, UINT templateId)
{
    return ShowControlHelp(
        page, reinterpret_cast<const HELPINFO*>(lParam), FindImageFileDialog(templateId));
}

BOOL Checked(HWND page, WORD id)
{
    return ::IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// ---- orientation --------------------------------------------------------------------------------

int OrientationIndex(int value)
{
    // kExifOrientationValues and kExifOrientationIds run in parallel, so the index found here also
    // names the radio button. A value not in the table falls to index 0, whose radio is then
    // checked.
    for (int i = 0; i < 9; ++i)
        if (kExifOrientationValues[i] == value)
            return i;
    return 0;
}

void ShowOrientationPreview(HWND page, EditorState& state, int value)
{
    state.preview.Reset();
    // Starts from the source each time, not from the last preview, so turns do not add up when
    // several radios are clicked.
    state.preview = OrientedCopy(state.source, value);
    ::InvalidateRect(::GetDlgItem(page, IDC_EXIF_PREVIEW), nullptr, FALSE);
}

void EnableOrientation(HWND page)
{
    for (WORD id : kExifOrientationIds)
        ::EnableWindow(::GetDlgItem(page, id), Checked(page, IDC_EXIF_ORIENTATION_APPLY));
}

INT_PTR CALLBACK OrientationProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP)
        return AnswerHelp(page, lParam, IDD_EXIF_ORIENTATION);
    EditorState* state = StateOf(page);
    switch (message) {
    case WM_INITDIALOG: {
        state = TakeState(page, lParam);
        ::CheckDlgButton(page, IDC_EXIF_ORIENTATION_APPLY,
            state->values.applyOrientation ? BST_CHECKED : BST_UNCHECKED);
        const int index = OrientationIndex(state->values.orientation);
        ::CheckDlgButton(page, kExifOrientationIds[index], BST_CHECKED);
        EnableOrientation(page);
        ShowOrientationPreview(page, *state, kExifOrientationValues[index]);
        return TRUE;
    }
    case WM_COMMAND:
        if (!state || HIWORD(wParam) != BN_CLICKED)
            return FALSE;
        if (LOWORD(wParam) == IDC_EXIF_ORIENTATION_APPLY) {
            EnableOrientation(page);
            return TRUE;
        }
        for (int i = 0; i < 9; ++i)
            if (kExifOrientationIds[i] == LOWORD(wParam))
                ShowOrientationPreview(page, *state, kExifOrientationValues[i]);
        return TRUE;
    // The background is painted first because the picture, centred in the rectangle, need not
    // cover it; without a preview the plain background is the result.
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!state || !item || item->CtlID != IDC_EXIF_PREVIEW)
            return FALSE;
        ::FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
        if (state->preview)
            DrawBitmapInRect(
                state->preview.Get(), item->hDC, &item->rcItem, nullptr, FIT_HCENTER | FIT_VCENTER);
        return TRUE;
    }
    case WM_NOTIFY:
        if (state && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
            // The chosen radio is stored even with Apply off, so applyOrientation has to be looked
            // at before orientation is used. With no radio checked the old orientation stays.
            state->values.applyOrientation = Checked(page, IDC_EXIF_ORIENTATION_APPLY);
            for (int i = 0; i < 9; ++i)
                if (Checked(page, kExifOrientationIds[i]))
                    state->values.orientation = kExifOrientationValues[i];
            Answer(page);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- texts --------------------------------------------------------------------------------------

struct TextRow {
    WORD check;
    WORD edit;
    CString ExifEditorValues::*text;
    BOOL ExifEditorValues::*apply;
};
const TextRow kTextRows[] = {
    { IDC_EXIF_ARTIST_APPLY, IDC_EXIF_ARTIST, &ExifEditorValues::artist,
        &ExifEditorValues::applyArtist },
    { IDC_EXIF_COPYRIGHT_APPLY, IDC_EXIF_COPYRIGHT, &ExifEditorValues::copyright,
        &ExifEditorValues::applyCopyright },
    { IDC_EXIF_COMMENTS_APPLY, IDC_EXIF_COMMENTS, &ExifEditorValues::comments,
        &ExifEditorValues::applyComments },
};

INT_PTR CALLBACK MiscProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP)
        return AnswerHelp(page, lParam, IDD_EXIF_MISC);
    EditorState* state = StateOf(page);
    switch (message) {
    case WM_INITDIALOG:
        state = TakeState(page, lParam);
        for (const TextRow& row : kTextRows) {
            ::SetDlgItemText(page, row.edit, state->values.*row.text);
            ::CheckDlgButton(
                page, row.check, state->values.*row.apply ? BST_CHECKED : BST_UNCHECKED);
            ::EnableWindow(::GetDlgItem(page, row.edit), state->values.*row.apply);
        }
        return TRUE;
    case WM_COMMAND:
        for (const TextRow& row : kTextRows)
            if (LOWORD(wParam) == row.check && HIWORD(wParam) == BN_CLICKED)
                ::EnableWindow(::GetDlgItem(page, row.edit), Checked(page, row.check));
        return FALSE;
    case WM_NOTIFY:
        if (state && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
            for (const TextRow& row : kTextRows) {
                // Holds 1023 characters and the terminator. The text is stored even if its box is
                // off; the flag beside it says whether it is to be applied.
                char text[1024] = "";
                ::GetDlgItemText(page, row.edit, text, sizeof text);
                state->values.*row.text = text;
                state->values.*row.apply = Checked(page, row.check);
            }
            Answer(page);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- dates --------------------------------------------------------------------------------------

struct DateRow {
    // The three radios of a row must have consecutive ids: leave + 0, + 1 and + 2 stand for the
    // values 0, 1 and 2 of dateChoices. Renumbering them in the dialog would break both showing
    // and reading.
    WORD leave; // then Apply and Delete
    WORD date;
    WORD time;
    WORD group; // 0xFFFF: the date taken's, never hidden
};
// The order is that of dates, dateChoices and dateKnown, which are indexed by the same i; the date
// taken must stay first, since index 0 is treated apart.
const DateRow kDateRows[] = {
    { IDC_EXIF_TAKEN_LEAVE, IDC_EXIF_TAKEN_DATE, IDC_EXIF_TAKEN_TIME, 0xFFFF },
    { IDC_EXIF_MODIFIED_LEAVE, IDC_EXIF_MODIFIED_DATE, IDC_EXIF_MODIFIED_TIME,
        IDC_EXIF_MODIFIED_GROUP },
    { IDC_EXIF_DIGITIZED_LEAVE, IDC_EXIF_DIGITIZED_DATE, IDC_EXIF_DIGITIZED_TIME,
        IDC_EXIF_DIGITIZED_GROUP },
};

// A date the file does not have shows no pickers (they would show today) until it is to be
// applied, when they start from now.
void ShowDates(HWND page, EditorState& state)
{
    const BOOL all = Checked(page, IDC_EXIF_APPLY_TO_ALL);
    // Apply to all is offered only while the date taken is set to Apply, and while it is checked
    // the date taken's other two choices are disabled, so neither setting can be clicked away from
    // under the other.
    const BOOL takenApplied = Checked(page, IDC_EXIF_TAKEN_LEAVE + 1);
    ::EnableWindow(::GetDlgItem(page, IDC_EXIF_APPLY_TO_ALL), takenApplied);
    for (size_t i = 0; i < std::size(kDateRows); ++i) {
        const DateRow& row = kDateRows[i];
        const BOOL applied = Checked(page, row.leave + 1);
        // Say the file has no digitized date: its pickers are hidden while the choice is Leave,
        // appear once Apply is chosen, and go again when Apply to all is checked. A known date
        // shows its pickers under Leave and Delete too, but disabled.
        const BOOL shown = (i == 0 || !all) && (state.dateKnown[i] || applied);
        for (WORD id : { row.date, row.time }) {
            HWND picker = ::GetDlgItem(page, id);
            ::ShowWindow(picker, shown ? SW_SHOWNA : SW_HIDE);
            ::EnableWindow(picker, shown && applied);
        }
        if (i == 0) {
            // With the others following it, the date taken can only be applied.
            ::EnableWindow(::GetDlgItem(page, row.leave), !all);
            ::EnableWindow(::GetDlgItem(page, row.leave + 2), !all);
            continue;
        }
        const WORD ids[] = { row.group, row.leave, static_cast<WORD>(row.leave + 1),
            static_cast<WORD>(row.leave + 2) };
        for (WORD id : ids) {
            HWND control = ::GetDlgItem(page, id);
            ::ShowWindow(control, all ? SW_HIDE : SW_SHOWNA);
            ::EnableWindow(control, !all);
        }
    }
}

INT_PTR CALLBACK DatesProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HELP)
        return AnswerHelp(page, lParam, IDD_EXIF_DATES);
    EditorState* state = StateOf(page);
    switch (message) {
    case WM_INITDIALOG:
        state = TakeState(page, lParam);
        for (size_t i = 0; i < std::size(kDateRows); ++i) {
            const DateRow& row = kDateRows[i];
            SYSTEMTIME when {};
            // Remembered for ShowDates, which must know whether the pickers hold the file's date
            // or just their own starting time.
            state->dateKnown[i] = ParseExifDate(state->values.dates[i], &when);
            if (state->dateKnown[i]) {
                ::SendDlgItemMessage(
                    page, row.date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&when));
                ::SendDlgItemMessage(
                    page, row.time, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&when));
            }
            // Nothing is written unless the person asks: a date without a choice is left.
            const int choice = state->values.dateChoices[i];
            ::CheckDlgButton(
                page, row.leave + (choice >= 0 && choice <= 2 ? choice : 0), BST_CHECKED);
        }
        ::CheckDlgButton(
            page, IDC_EXIF_APPLY_TO_ALL, state->values.applyToAll ? BST_CHECKED : BST_UNCHECKED);
        ShowDates(page, *state);
        return TRUE;
    case WM_COMMAND:
        if (state && HIWORD(wParam) == BN_CLICKED)
            ShowDates(page, *state);
        return FALSE;
    case WM_NOTIFY:
        if (state && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
            // Read before the loop because it decides which row each date is taken from.
            state->values.applyToAll = Checked(page, IDC_EXIF_APPLY_TO_ALL);
            for (size_t i = 0; i < std::size(kDateRows); ++i) {
                const DateRow& row = kDateRows[i];
                // With Apply to all, each of the three dates reads row 0: if its choice is Apply,
                // all three get choice 1 and the same text, whatever their hidden radios say.
                const DateRow& from = state->values.applyToAll ? kDateRows[0] : row;
                state->values.dateChoices[i] = 0;
                for (int c = 0; c < 3; ++c)
                    if (Checked(page, from.leave + c))
                        state->values.dateChoices[i] = c;
                // A date left keeps the file's text; only a date to apply is read back.
                if (state->values.dateChoices[i] != 1)
                    continue;
                // One picker supplies the day and the other the time of day; each fills a full
                // SYSTEMTIME, and FormatExifDate uses the matching half of each.
                SYSTEMTIME date {};
                SYSTEMTIME time {};
                ::SendDlgItemMessage(
                    page, from.date, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
                ::SendDlgItemMessage(
                    page, from.time, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
                state->values.dates[i] = FormatExifDate(date, time);
            }
            Answer(page);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// Makes a new bitmap that the caller owns, turned the way an EXIF orientation asks for so that it
// looks upright; the source is not touched. Null when the copy cannot be made. Values 5 to 8
// include a quarter turn, so width and height change places.
KitBitmapPtr OrientedCopy(const KitBitmap* bitmap, int orientation)
{
    KitBitmapPtr copy = CopyBitmap(bitmap);
    if (!copy)
        return nullptr;
    switch (orientation) {
    case 2:
        KitReverseBitmap(copy.Get());
        break;
    case 3:
        RotateBitmapDegrees(copy.Get(), 180);
        break;
    case 4:
        KitFlipBitmap(copy.Get());
        break;
    // The order matters. Turned anticlockwise, pixel (x, y) of a picture w wide moves to (y, w - 1
    // - x), and the top-to-bottom flip then puts it at (y, x), a mirror along the diagonal.
    // Flipping first would give the result of case 7.
    case 5:
        RotateBitmapDegrees(copy.Get(), -90);
        KitFlipBitmap(copy.Get());
        break;
    case 6:
        RotateBitmapDegrees(copy.Get(), 90);
        break;
    case 7:
        RotateBitmapDegrees(copy.Get(), 90);
        KitFlipBitmap(copy.Get());
        break;
    case 8:
        RotateBitmapDegrees(copy.Get(), -90);
        break;
    default:
        break;
    }
    return copy;
}

// Expects 19 characters, as in "2021:03:09 14:05:07", and gives FALSE for other lengths, leaving
// *time alone. The numbers come from positions 0, 5, 8, 11, 14 and 17; the characters between are
// stepped over.
BOOL ParseExifDate(const CString& text, SYSTEMTIME* time)
{
    if (!time || text.GetLength() != 19)
        return FALSE;
    const char* s = text.GetString();
    auto number = [&](int at, int length) {
        // Zeroed, so the characters copied in are terminated for atoi; the longest number read
        // takes 4 of the 7 places that fit before the terminator.
        char part[8] = {};
        for (int i = 0; i < length; ++i)
            part[i] = s[at + i];
        return static_cast<WORD>(std::atoi(part));
    };
    *time = SYSTEMTIME {};
    time->wYear = number(0, 4);
    time->wMonth = number(5, 2);
    time->wDay = number(8, 2);
    time->wHour = number(11, 2);
    time->wMinute = number(14, 2);
    time->wSecond = number(17, 2);
    return TRUE;
}

// Writes the form ParseExifDate reads back: a date of 9 March 2021 and a time of 14:05:07 give
// "2021:03:09 14:05:07". The zero padding keeps the numbers at fixed positions.
CString FormatExifDate(const SYSTEMTIME& date, const SYSTEMTIME& time)
{
    char text[32];
    snprintf(text, sizeof text, "%04lu:%02lu:%02lu %02lu:%02lu:%02lu",
        static_cast<unsigned long>(date.wYear), static_cast<unsigned long>(date.wMonth),
        static_cast<unsigned long>(date.wDay), static_cast<unsigned long>(time.wHour),
        static_cast<unsigned long>(time.wMinute), static_cast<unsigned long>(time.wSecond));
    return text;
}

INT_PTR ShowExifEditorSheet(HWND parent, ExifEditorValues* values, const KitBitmap* source)
{
    if (!values)
        return IDCANCEL;
    // Registers the date picker class; without it the dates page could not be created.
    const INITCOMMONCONTROLSEX classes { sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES };
    InitCommonControlsEx(&classes);
    EditorState state;
    // The pages work on this copy, so Cancel leaves the caller's values as they were.
    state.values = *values;
    state.source = source;
    struct PageRow {
        UINT id;
        DLGPROC proc;
    };
    const PageRow rows[] = { { IDD_EXIF_ORIENTATION, OrientationProc }, { IDD_EXIF_MISC, MiscProc },
        { IDD_EXIF_DATES, DatesProc } };
    PROPSHEETPAGE pages[std::size(rows)] {};
    for (size_t i = 0; i < std::size(rows); ++i) {
        pages[i].dwSize = sizeof pages[i];
        // PSP_PREMATURE creates each page together with the sheet, so a page the person never
        // opens also runs its WM_INITDIALOG and takes part in PSN_APPLY.
        pages[i].dwFlags = PSP_DLGINDIRECT | PSP_PREMATURE;
        pages[i].pResource = FindImageFileDialog(rows[i].id);
        pages[i].pfnDlgProc = rows[i].proc;
        // The address of a local is enough because PropertySheet is modal here and returns only
        // after the pages are gone.
        pages[i].lParam = reinterpret_cast<LPARAM>(&state);
    }
    PROPSHEETHEADER header {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
    header.hwndParent = parent;
    header.pszCaption = "Exif Editor";
    header.nPages = static_cast<UINT>(std::size(pages));
    header.ppsp = pages;
    const INT_PTR result = PropertySheet(&header);
    state.preview.Reset();
    // 0 is Cancel and -1 a failure; both count as cancelled, and *values is not written.
    if (result <= 0)
        return IDCANCEL;
    *values = state.values;
    return IDOK;
}

namespace {

struct WarningState {
    BOOL backup;
    BOOL hide;
};

INT_PTR CALLBACK WarningProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<WarningState*>(::GetWindowLongPtr(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG:
        ::SetWindowLongPtr(dialog, GWLP_USERDATA, lParam);
        state = reinterpret_cast<WarningState*>(lParam);
        ::SetDlgItemText(dialog, IDC_EXIF_BACKUP_FOLDER, GetBackupFolder());
        ::CheckDlgButton(dialog, IDC_EXIF_BACKUP, state->backup ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            if (LOWORD(wParam) == IDOK && state) {
                state->backup = Checked(dialog, IDC_EXIF_BACKUP);
                state->hide = Checked(dialog, IDC_EXIF_HIDE_WARNING);
            }
            ::EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

// backup sets the starting check and receives the answer, while hide only receives; either may be
// null, and a null backup starts checked. Neither is written unless the answer is OK.
INT_PTR ShowExifWarningDialog(HWND parent, BOOL* backup, BOOL* hide)
{
    WarningState state { backup ? *backup : TRUE, FALSE };
    const INT_PTR answer = DialogBoxIndirectParam(nullptr, FindImageFileDialog(IDD_EXIF_WARNING),
        parent, WarningProc, reinterpret_cast<LPARAM>(&state));
    if (answer != IDOK)
        return IDCANCEL;
    if (backup)
        *backup = state.backup;
    if (hide)
        *hide = state.hide;
    return IDOK;
}
