// platform/win32/comctl/font_dialog.cpp
//
// The font chooser: face, style and size, the effects (strikeout, underline, colour) and a
// sample drawn in the chosen font. Sizes are points; the LOGFONT height follows from the
// device's pixels per inch.
#include "platform/win32/comctl/internal/common_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace glimmora::comdlg {

namespace {

// One offered font. The pitch flag decides whether it stays in the list under CF_FIXEDPITCHONLY.
struct Face {
    const char* name;
    bool fixedPitch;
};
// The faces the text layer resolves through fontconfig (names the product's stored fonts use).
const Face kFaces[] = { { "Arial", false }, { "Courier New", true }, { "DejaVu Sans", false },
    { "DejaVu Sans Mono", true }, { "DejaVu Serif", false }, { "Liberation Mono", true },
    { "Liberation Sans", false }, { "Liberation Serif", false }, { "MS Shell Dlg", false },
    { "Tahoma", false }, { "Times New Roman", false }, { "Verdana", false } };

// The order is a code: 1 is added for italic and 2 for bold, so Bold Italic is 3. OnInit,
// BuildLogFont and the OK handler all compute with the row number, so the order cannot change
// alone.
const char* const kStyles[] = { "Regular", "Italic", "Bold", "Bold Italic" };
// Only suggestions: the size box can be typed into, so other sizes and fractions are possible.
const int kSizes[] = { 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72 };

struct NamedColour {
    const char* name;
    COLORREF colour;
};
// The index here is the row in the colour box, which is filled in this order and does not sort.
const NamedColour kColours[] = { { "Black", RGB(0, 0, 0) }, { "Maroon", RGB(128, 0, 0) },
    { "Green", RGB(0, 128, 0) }, { "Olive", RGB(128, 128, 0) }, { "Navy", RGB(0, 0, 128) },
    { "Purple", RGB(128, 0, 128) }, { "Teal", RGB(0, 128, 128) }, { "Gray", RGB(128, 128, 128) },
    { "Silver", RGB(192, 192, 192) }, { "Red", RGB(255, 0, 0) }, { "Lime", RGB(0, 255, 0) },
    { "Yellow", RGB(255, 255, 0) }, { "Blue", RGB(0, 0, 255) }, { "Fuchsia", RGB(255, 0, 255) },
    { "Aqua", RGB(0, 255, 255) }, { "White", RGB(255, 255, 255) } };

// Holds one run of the font chooser. The controls keep the current choice: UpdateSample reads them
// on each change, and the caller's structure is written only on OK, so cancelling leaves its font
// as it was.
class FontChooser {
public:
    explicit FontChooser(LPCHOOSEFONT cf)
        : m_cf(cf)
    {
    }
    BOOL Run();
    INT_PTR OnInit();
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    HWND m_dialog = nullptr;

private:
    int PixelsPerInch() const;
    bool ReadSize(int* tenths);
    void BuildLogFont(LOGFONT* lf, int tenths) const;
    void UpdateSample();
    bool CallHook(UINT msg, WPARAM wParam, LPARAM lParam) const
    {
        // A nonzero answer means the hook has dealt with the message, and the chooser's own
        // handling is skipped.
        return (m_cf->Flags & CF_ENABLEHOOK) && m_cf->lpfnHook(m_dialog, msg, wParam, lParam) != 0;
    }

    LPCHOOSEFONT m_cf;
    std::vector<std::string> m_faces;
    // Owned here. The sample control uses it without owning it, so it may be deleted only after a
    // new font is set or the dialog has gone.
    HFONT m_sampleFont = nullptr;
};

// Uses the caller's device when one is given, otherwise the screen, with 96 if no screen context
// can be had. It never returns less than 1, because OnInit divides by it.
int FontChooser::PixelsPerInch() const
{
    if (m_cf->hDC)
        return std::max(1, GetDeviceCaps(m_cf->hDC, LOGPIXELSY));
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return std::max(1, dpi);
}

BOOL FontChooser::Run()
{
    for (const Face& face : kFaces)
        if (!(m_cf->Flags & CF_FIXEDPITCHONLY) || face.fixedPitch)
            m_faces.emplace_back(face.name);
    TemplateBuilder t;
    t.Add("Static", "&Font:", stc1, SS_LEFT, 7, 7, 100, 8);
    t.Add("ComboBox", "", cmb1, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 7, 17, 100,
        120);
    t.Add("Static", "Font st&yle:", stc2, SS_LEFT, 113, 7, 70, 8);
    t.Add("ComboBox", "", cmb2, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 113, 17, 70,
        80);
    t.Add("Static", "&Size:", stc3, SS_LEFT, 189, 7, 40, 8);
    t.Add(
        "ComboBox", "", cmb3, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 189, 17, 40, 120);
    t.Add("Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 236, 7, 50, 14);
    t.Add("Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 236, 24, 50, 14);
    if (m_cf->Flags & CF_SHOWHELP)
        t.Add("Button", "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 236, 41, 50, 14);
    // The effect controls exist only with this flag, so code that fills or reads the colour box
    // tests the flag first.
    if (m_cf->Flags & CF_EFFECTS) {
        t.Add("Button", "Effects", grp1, BS_GROUPBOX, 7, 38, 100, 66);
        t.Add(
            "Button", "Stri&keout", chx1, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 13, 50, 80, 10);
        t.Add("Button", "&Underline", chx2, BS_AUTOCHECKBOX | WS_TABSTOP, 13, 62, 80, 10);
        t.Add("Static", "&Color:", stc4, SS_LEFT, 13, 76, 80, 8);
        t.Add("ComboBox", "", cmb4, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 13, 86,
            88, 120);
    }
    t.Add("Button", "Sample", grp2, BS_GROUPBOX, 113, 38, 116, 66);
    t.Add("Static", "AaBbYyZz", stc5, SS_CENTER | SS_CENTERIMAGE | SS_NOPREFIX, 119, 50, 104, 48);
    DLGTEMPLATE dialog = t.Make("Font", 293, 110);
    INT_PTR result = DialogBoxIndirectParam(nullptr, &dialog, m_cf->hwndOwner,
        ChooserProc<FontChooser>, reinterpret_cast<LPARAM>(this));
    // The dialog is closed by now, so no control still draws with the font.
    if (m_sampleFont)
        DeleteObject(m_sampleFont);
    return FinishChooser(result, 0);
}

INT_PTR FontChooser::OnInit()
{
    const LOGFONT* lf = (m_cf->Flags & CF_INITTOLOGFONTSTRUCT) ? m_cf->lpLogFont : nullptr;
    // The face name may fill the whole array without a NUL, so its length is bounded by
    // LF_FACESIZE.
    std::string face = lf ? std::string(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE)) : "";
    // A face that is not in the list falls back to the first row.
    int faceIndex = 0;
    for (size_t i = 0; i < m_faces.size(); ++i) {
        SendDlgItemMessage(
            m_dialog, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_faces[i].c_str()));
        if (strcasecmp(m_faces[i].c_str(), face.c_str()) == 0)
            faceIndex = static_cast<int>(i);
    }
    SendDlgItemMessage(m_dialog, cmb1, CB_SETCURSEL, static_cast<WPARAM>(faceIndex), 0);
    for (const char* style : kStyles)
        SendDlgItemMessage(m_dialog, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(style));
    // Builds the row in kStyles: a weight of 700 with italic gives 2 + 1 = 3, Bold Italic. Weights
    // below FW_BOLD count as regular.
    int style = lf ? (lf->lfWeight >= FW_BOLD ? 2 : 0) + (lf->lfItalic ? 1 : 0) : 0;
    SendDlgItemMessage(m_dialog, cmb2, CB_SETCURSEL, static_cast<WPARAM>(style), 0);
    for (int size : kSizes) {
        if ((m_cf->Flags & CF_LIMITSIZE) && (size < m_cf->nSizeMin || size > m_cf->nSizeMax))
            continue;
        SendDlgItemMessage(m_dialog, cmb3, CB_ADDSTRING, 0,
            reinterpret_cast<LPARAM>(std::to_string(size).c_str()));
    }
    int points = 10;
    // Turns the height back into whole points. The sign is dropped, as a LOGFONT height may be
    // negative: -13 at 96 pixels per inch is 13 * 72 / 96 = 9.75, shown as 10. A height of 0 keeps
    // the default of 10.
    if (lf && lf->lfHeight != 0)
        points = static_cast<int>(std::lround(std::abs(lf->lfHeight) * 72.0 / PixelsPerInch()));
    SetDlgItemText(m_dialog, cmb3, std::to_string(points).c_str());
    if (m_cf->Flags & CF_EFFECTS) {
        CheckDlgButton(m_dialog, chx1, lf && lf->lfStrikeOut ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(m_dialog, chx2, lf && lf->lfUnderline ? BST_CHECKED : BST_UNCHECKED);
        int colour = 0;
        for (size_t i = 0; i < std::size(kColours); ++i) {
            SendDlgItemMessage(
                m_dialog, cmb4, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kColours[i].name));
            // The mask drops the top byte, which is not part of the colour. A colour that is not
            // in the table leaves row 0, Black, selected.
            if (kColours[i].colour == (m_cf->rgbColors & 0x00FFFFFFu))
                colour = static_cast<int>(i);
        }
        SendDlgItemMessage(m_dialog, cmb4, CB_SETCURSEL, static_cast<WPARAM>(colour), 0);
    }
    // Has to come after the boxes are filled, since it reads face, style and size from them.
    UpdateSample();
    // The hook sees the controls already filled and can change them. Its return value replaces
    // TRUE, so it also decides about the initial focus.
    if (m_cf->Flags & CF_ENABLEHOOK)
        return static_cast<INT_PTR>(
            m_cf->lpfnHook(m_dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(m_cf)));
    return TRUE;
}

// The size box's text as tenths of a point; false when it is not a size.
bool FontChooser::ReadSize(int* tenths)
{
    std::string text = ItemText(m_dialog, cmb3);
    char* end = nullptr;
    double points = std::strtod(text.c_str(), &end);
    while (end && *end == ' ')
        ++end;
    // Whatever follows the number, apart from spaces, refuses it: "12pt" fails and "12 " passes.
    // Writing the test as !(points > 0) also catches NaN, which strtod can return.
    if (text.empty() || !end || *end || !(points > 0) || points > 1638) {
        MessageBox(m_dialog, "Size must be a number.", "Font", MB_OK | MB_ICONWARNING);
        return false;
    }
    *tenths = static_cast<int>(std::lround(points * 10));
    // Compared in tenths, so fractions count: with a maximum of 8, "8.5" gives 85 against 80 and
    // is refused.
    if ((m_cf->Flags & CF_LIMITSIZE)
        && (*tenths < m_cf->nSizeMin * 10 || *tenths > m_cf->nSizeMax * 10)) {
        char message[96];
        std::snprintf(message, sizeof message, "Size must be between %d and %d points.",
            m_cf->nSizeMin, m_cf->nSizeMax);
        MessageBox(m_dialog, message, "Font", MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

void FontChooser::BuildLogFont(LOGFONT* lf, int tenths) const
{
    *lf = {};
    // A negative height asks for the character height without the internal leading. The 720 is 72
    // points per inch times ten: 10 points at 96 pixels per inch is 100 * 96 / 720 = 13.3, so -13.
    lf->lfHeight = -static_cast<LONG>(std::lround(tenths * PixelsPerInch() / 720.0));
    int style = static_cast<int>(SendDlgItemMessage(m_dialog, cmb2, CB_GETCURSEL, 0, 0));
    lf->lfWeight = style >= 2 ? FW_BOLD : FW_NORMAL;
    lf->lfItalic = (style == 1 || style == 3) ? 1 : 0;
    lf->lfUnderline = IsDlgButtonChecked(m_dialog, chx2) == BST_CHECKED ? 1 : 0;
    lf->lfStrikeOut = IsDlgButtonChecked(m_dialog, chx1) == BST_CHECKED ? 1 : 0;
    lf->lfCharSet = DEFAULT_CHARSET;
    std::string face = ItemText(m_dialog, cmb1);
    // Copies one byte less than the array holds; the last byte stays 0 from the clearing above and
    // ends the name.
    std::strncpy(lf->lfFaceName, face.c_str(), LF_FACESIZE - 1);
}

void FontChooser::UpdateSample()
{
    std::string text = ItemText(m_dialog, cmb3);
    double points = std::strtod(text.c_str(), nullptr);
    // Runs while the user is still typing, so a bad size gives no warning: anything that is not
    // above 0 and below 200 is drawn at 10 points.
    int tenths = points > 0 && points < 200 ? static_cast<int>(points * 10) : 100;
    LOGFONT lf;
    BuildLogFont(&lf, tenths);
    HFONT font = CreateFontIndirect(&lf);
    // The new font is set before the old one is deleted, so the control never holds a deleted
    // font.
    SendDlgItemMessage(m_dialog, stc5, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (m_sampleFont)
        DeleteObject(m_sampleFont);
    m_sampleFont = font;
}

INT_PTR FontChooser::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (CallHook(msg, wParam, lParam))
        return TRUE;
    // Colours only the sample text, and only when the colour box exists.
    if (msg == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == GetDlgItem(m_dialog, stc5)
        && (m_cf->Flags & CF_EFFECTS)) {
        int colour = static_cast<int>(SendDlgItemMessage(m_dialog, cmb4, CB_GETCURSEL, 0, 0));
        if (colour >= 0 && colour < static_cast<int>(std::size(kColours)))
            SetTextColor(reinterpret_cast<HDC>(wParam), kColours[colour].colour);
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        // For this message the dialog procedure's return value is itself the brush for the
        // background, not a handled flag.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    if (msg != WM_COMMAND)
        return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: {
        int tenths = 0;
        // A refused size leaves the dialog open and nothing written.
        if (!ReadSize(&tenths))
            return TRUE;
        // Overwrites the caller's LOGFONT completely; the fields the dialog does not offer become
        // 0.
        BuildLogFont(m_cf->lpLogFont, tenths);
        // In tenths of a point, so 10.5 points is stored as 105.
        m_cf->iPointSize = tenths;
        int style = static_cast<int>(SendDlgItemMessage(m_dialog, cmb2, CB_GETCURSEL, 0, 0));
        m_cf->nFontType
            = static_cast<WORD>(SCREEN_FONTTYPE | (style >= 2 ? BOLD_FONTTYPE : REGULAR_FONTTYPE)
                | (style == 1 || style == 3 ? ITALIC_FONTTYPE : 0));
        if (m_cf->Flags & CF_EFFECTS) {
            int colour = static_cast<int>(SendDlgItemMessage(m_dialog, cmb4, CB_GETCURSEL, 0, 0));
            if (colour >= 0 && colour < static_cast<int>(std::size(kColours)))
                m_cf->rgbColors = kColours[colour].colour;
        }
        if ((m_cf->Flags & CF_USESTYLE) && m_cf->lpszStyle && style >= 0)
            std::strcpy(m_cf->lpszStyle, kStyles[style]);
        EndDialog(m_dialog, IDOK);
        return TRUE;
    }
    case IDCANCEL:
        EndDialog(m_dialog, IDCANCEL);
        return TRUE;
    case cmb1:
    case cmb2:
    case cmb3:
    case cmb4:
    case chx1:
    case chx2:
        UpdateSample();
        // A new colour changes neither text nor font, so the sample is marked for repainting,
        // which asks for its colours again.
        InvalidateRect(GetDlgItem(m_dialog, stc5), nullptr, TRUE);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

} // namespace glimmora::comdlg

// Checks the structure before any window is made, giving each failure its own code. lpLogFont is
// required even without CF_INITTOLOGFONTSTRUCT, because the result is written there.
BOOL ChooseFont(LPCHOOSEFONT lpcf)
{
    using namespace glimmora::comdlg;
    if (!lpcf) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (lpcf->lStructSize != sizeof(CHOOSEFONT)) {
        SetExtendedError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!lpcf->lpLogFont) {
        SetExtendedError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if ((lpcf->Flags & CF_ENABLEHOOK) && !lpcf->lpfnHook) {
        SetExtendedError(CDERR_NOHOOK);
        return FALSE;
    }
    // Equal limits are allowed and leave a single size; the two fields are ignored without the
    // flag.
    if ((lpcf->Flags & CF_LIMITSIZE) && lpcf->nSizeMax < lpcf->nSizeMin) {
        SetExtendedError(CFERR_MAXLESSTHANMIN);
        return FALSE;
    }
    FontChooser chooser(lpcf);
    return chooser.Run();
}
