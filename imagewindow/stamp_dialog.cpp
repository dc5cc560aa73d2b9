// imagewindow/stamp_dialog.cpp
//
// The stamp dialog. The stamp keeps its text, picture and placement in binary blocks, so the
// dialog holds them whole and changes only the fields its controls show; the placement's
// absolute position and size are not the dialog's and pass through untouched.
#include "imagewindow/stamp_dialog.h"

#include "core/color_functions.h"
#include "core/default_actions.h"
#include "core/dialogs/color_picker_dialog.h"
#include "core/log_font.h"
#include "core/text_template.h"
#include "imageedit/stamp_frame_functions.h"
#include "imageedit/stamp_renderer.h"
#include "imagefile/bitmap_drawing.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "platform/afx/common_dialogs.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_function_dialogs.h"

#include <cstring>

namespace {

// Shows a stamp's settings in a dialog and passes each change on to the image function at once.
// ValuesToControls unpacks the property set into members and controls; ControlsToValues reads the
// controls back and packs the same blocks again. User actions enter through Command, which updates
// the members where needed and ends in Changed, so the function and the host learn of them.
// Colours, font and path live in the members alone, while texts, checks, lists and margins are
// read from the controls.
constexpr int kMaxMargin = 999;
// The position in these lists is the stored value: the combo index goes into the placement's
// alignment, horizontal in the low word and vertical in the high word. Reordering them would
// change the meaning of saved stamps.
constexpr const char* kAlignH[] = { "Left", "Center", "Right" };
constexpr const char* kAlignV[] = { "Top", "Center", "Bottom" };
// The member pointer ties an edit box and its spin button to a placement field, so that filling,
// reading and notifications run over one table.
struct Margin {
    WORD edit;
    WORD spin;
    LONG StampPlacement::*field;
};
constexpr Margin kMargins[] = {
    { IDC_STAMP_LEFT_MARGIN, IDC_STAMP_LEFT_SPIN, &StampPlacement::left },
    { IDC_STAMP_TOP_MARGIN, IDC_STAMP_TOP_SPIN, &StampPlacement::top },
    { IDC_STAMP_RIGHT_MARGIN, IDC_STAMP_RIGHT_SPIN, &StampPlacement::right },
    { IDC_STAMP_BOTTOM_MARGIN, IDC_STAMP_BOTTOM_SPIN, &StampPlacement::bottom },
};
// Enable switches these two groups against each other. The colour buttons for background and
// transparency and the pick button are left out because they depend on a check as well.
constexpr WORD kTextControls[] = { IDC_STAMP_TEXT, IDC_STAMP_FIELDS, IDC_STAMP_TEXT_LABEL,
    IDC_STAMP_TEXT_COLOR, IDC_STAMP_BACKGROUND, IDC_STAMP_FONT, IDC_STAMP_FONT_LABEL };
constexpr WORD kPictureControls[] = { IDC_STAMP_PATH, IDC_STAMP_BROWSE, IDC_STAMP_PREVIEW };

class CStampDlg : public CImageFunctionParamDlg {
public:
    CStampDlg(IImageFunction* function, const KitBitmap* source)
        : CImageFunctionParamDlg(function, source)
    {
        // Gives the font a usable start for a property set that has no text block.
        InitDefaultLogFont(&m_font);
    }

    // The lists and ranges are set up before the base class's part, because ValuesToControls
    // selects list entries by index, which does nothing in an empty list.
    BOOL OnInitDialog() override
    {
        for (int h = 0; h < 3; ++h)
            ::SendDlgItemMessage(
                m_hWnd, IDC_STAMP_HALIGN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kAlignH[h]));
        for (int v = 0; v < 3; ++v)
            ::SendDlgItemMessage(
                m_hWnd, IDC_STAMP_VALIGN, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kAlignV[v]));
        // The range binds only the arrows; a number typed into the box can still lie outside it,
        // so ReadControls checks again.
        for (const Margin& m : kMargins)
            ::SendDlgItemMessage(m_hWnd, m.spin, UDM_SETRANGE32, 0, kMaxMargin);
        LoadComboHistory(::GetDlgItem(m_hWnd, IDC_STAMP_PATH), "Stamp", "ImagePath", FALSE);
        return CImageFunctionParamDlg::OnInitDialog();
    }

    void ValuesToControls(IPropertySet* set) override
    {
        BOOL isText = TRUE;
        if (set->TryGetBoolById(PID_STAMP_IS_TEXT, &isText))
            m_textStamp = isText;
        // The fields sit at fixed offsets: text colour at 12, background at 16, font from 20.
        // ControlsToValues writes with the same offsets, so the two must change together. Without
        // a stored block the members keep what they have.
        BYTE text[kStampTextBlockSize] {};
        if (set->GetBinaryById(PID_STAMP_TEXT, text, sizeof text)) {
            std::memcpy(&m_textColor, text + 12, 4);
            std::memcpy(&m_background, text + 16, 4);
            std::memcpy(&m_font, text + 20, sizeof m_font);
            // Ends the face name whatever the block held, since ShowFont prints it as a
            // zero-terminated string.
            m_font.lfFaceName[sizeof m_font.lfFaceName - 1] = 0;
        }
        BYTE picture[kStampPictureBlockSize] {};
        if (set->GetBinaryById(PID_STAMP_PICTURE, picture, sizeof picture))
            std::memcpy(&m_transparent, picture + 4, 4);
        set->GetBinaryById(PID_STAMP_PLACEMENT, &m_placement, sizeof m_placement);
        // "None" is the check off; the colour button then offers white.
        const bool background = m_background != STAMP_NO_COLOR;
        // Both flags are taken before white replaces the missing colours, because afterwards the
        // members no longer tell. From then on the check alone says whether a colour counts, and
        // ControlsToValues writes STAMP_NO_COLOR for a check that is off.
        const bool transparent = m_transparent != STAMP_NO_COLOR;
        if (!background)
            m_background = RGB(255, 255, 255);
        if (!transparent)
            m_transparent = RGB(255, 255, 255);
        CString value;
        set->TryGetStringById(PID_STAMP_TEMPLATE, value);
        // Setting an edit box's text can send EN_CHANGE straight back to Command. Without this
        // flag Changed would read half-filled controls over the values just loaded.
        m_filling = true;
        ::SetDlgItemText(m_hWnd, IDC_STAMP_TEXT, value);
        value.Empty();
        set->TryGetStringById(PID_STAMP_PATH, value);
        m_path = value;
        ::SetDlgItemText(m_hWnd, IDC_STAMP_PATH, value);
        ::CheckRadioButton(m_hWnd, IDC_STAMP_IMAGE, IDC_STAMP_IS_TEXT,
            m_textStamp ? IDC_STAMP_IS_TEXT : IDC_STAMP_IMAGE);
        Check(IDC_STAMP_BACKGROUND, background);
        Check(IDC_STAMP_TRANSPARENT, transparent);
        // Any blend value other than STAMP_BLEND_HALF shows as off, and ReadControls then stores
        // it as 0.
        Check(IDC_STAMP_BLEND, m_placement.blend == STAMP_BLEND_HALF);
        ::SendDlgItemMessage(
            m_hWnd, IDC_STAMP_HALIGN, CB_SETCURSEL, LOWORD(m_placement.alignment), 0);
        ::SendDlgItemMessage(
            m_hWnd, IDC_STAMP_VALIGN, CB_SETCURSEL, HIWORD(m_placement.alignment), 0);
        for (const Margin& m : kMargins)
            ::SetDlgItemInt(m_hWnd, m.edit, static_cast<UINT>(m_placement.*m.field), FALSE);
        ::CheckRadioButton(m_hWnd, IDC_STAMP_ROTATE_NONE, IDC_STAMP_ROTATE_RIGHT,
            m_placement.rotation < 0       ? IDC_STAMP_ROTATE_LEFT
                : m_placement.rotation > 0 ? IDC_STAMP_ROTATE_RIGHT
                                           : IDC_STAMP_ROTATE_NONE);
        m_filling = false;
        ShowFont();
        LoadPicture();
        // Comes after LoadPicture because the transparency controls depend on the loaded picture.
        Enable();
    }

    void ControlsToValues(IPropertySet* set) override
    {
        // Has to come first: the kind and the placement written below are taken from the members
        // it refreshes.
        ReadControls();
        set->SetBoolById(PID_STAMP_IS_TEXT, m_textStamp);
        BYTE text[kStampTextBlockSize] {};
        const COLORREF background = Checked(IDC_STAMP_BACKGROUND) ? m_background : STAMP_NO_COLOR;
        std::memcpy(text + 12, &m_textColor, 4);
        std::memcpy(text + 16, &background, 4);
        std::memcpy(text + 20, &m_font, sizeof m_font);
        set->SetBinaryById(PID_STAMP_TEXT, text, sizeof text);
        BYTE picture[kStampPictureBlockSize] {};
        const COLORREF transparent
            = Checked(IDC_STAMP_TRANSPARENT) ? m_transparent : STAMP_NO_COLOR;
        std::memcpy(picture + 4, &transparent, 4);
        set->SetBinaryById(PID_STAMP_PICTURE, picture, sizeof picture);
        set->SetStringById(PID_STAMP_TEMPLATE, Text(IDC_STAMP_TEXT), -1);
        // The held path, not the text in the box: a name still being typed counts only once
        // TakePath has accepted it.
        set->SetStringById(PID_STAMP_PATH, m_path, -1);
        set->SetBinaryById(PID_STAMP_PLACEMENT, &m_placement, sizeof m_placement);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_COMMAND:
            // A command that is handled stops here; the rest go on to the base class, as do the
            // other messages.
            if (Command(LOWORD(wParam), HIWORD(wParam)))
                return 0;
            break;
        case WM_DRAWITEM:
            if (Draw(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)))
                return TRUE;
            break;
        case WM_DESTROY:
            // A window gets WM_DESTROY before its child windows are destroyed, so the combo box
            // can still be read here.
            SaveComboHistory(::GetDlgItem(m_hWnd, IDC_STAMP_PATH), "Stamp", "ImagePath");
            break;
        default:
            break;
        }
        return CImageFunctionParamDlg::WindowProc(message, wParam, lParam);
    }

private:
    bool Checked(WORD id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
    void Check(WORD id, bool on) { ::CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED); }
    CString Text(WORD id) const
    {
        // One more than the length makes room for the closing zero, by which ReleaseBuffer then
        // finds the string's length.
        const int length = ::GetWindowTextLength(::GetDlgItem(m_hWnd, id));
        CString text;
        ::GetDlgItemText(m_hWnd, id, text.GetBuffer(length + 1), length + 1);
        text.ReleaseBuffer();
        return text;
    }

    // The controls into the held blocks. A margin outside 0..999 keeps its old value; when the
    // user leaves such a box (m_check), the platform's range message says so and the box keeps
    // the focus.
    void ReadControls()
    {
        m_textStamp = Checked(IDC_STAMP_IS_TEXT);
        m_placement.blend = Checked(IDC_STAMP_BLEND) ? STAMP_BLEND_HALF : 0;
        // CB_GETCURSEL answers -1 when nothing is selected; that half of the alignment then keeps
        // its old word. Index 1 across and 2 down give MAKELONG(1, 2), center and bottom.
        const LRESULT h = ::SendDlgItemMessage(m_hWnd, IDC_STAMP_HALIGN, CB_GETCURSEL, 0, 0);
        const LRESULT v = ::SendDlgItemMessage(m_hWnd, IDC_STAMP_VALIGN, CB_GETCURSEL, 0, 0);
        m_placement.alignment = MAKELONG(h < 0 ? LOWORD(m_placement.alignment) : WORD(h),
            v < 0 ? HIWORD(m_placement.alignment) : WORD(v));
        // Only these three angles are stored. ValuesToControls looks at the sign alone, so a
        // stored 45 would show as right and be saved as 90.
        m_placement.rotation = Checked(IDC_STAMP_ROTATE_LEFT) ? -90
            : Checked(IDC_STAMP_ROTATE_RIGHT)                 ? 90
                                                              : 0;
        for (const Margin& m : kMargins) {
            BOOL ok = FALSE;
            // Read as unsigned, so an empty box or "-5" clears ok, while 1000 is read well but
            // fails the range test.
            const UINT value = ::GetDlgItemInt(m_hWnd, m.edit, &ok, FALSE);
            if (ok && value <= kMaxMargin) {
                // Stored as soon as it is valid, so each digit typed takes effect: typing 120
                // stores 1, then 12, then 120.
                m_placement.*m.field = static_cast<LONG>(value);
            } else if (m_check == m.edit) {
                ComplainOutOfRange(m.edit, 0, kMaxMargin);
            }
        }
    }

    // The function takes the controls; the host hears of it.
    void Changed()
    {
        // Stays quiet while ValuesToControls writes the controls, before the dialog is initialized
        // and when it has no function to serve.
        if (m_filling || !IsInitialized() || !GetFunction())
            return;
        // The function takes the new values before the host is told, so a host that acts on the
        // notice does not work with the old ones.
        GetFunction()->ParametersFromDialog(m_hWnd);
        NotifyParametersChanged();
    }

    bool Command(WORD id, WORD code)
    {
        for (const Margin& m : kMargins) {
            if (id != m.edit || (code != EN_CHANGE && code != EN_KILLFOCUS))
                continue;
            // Only leaving the box arms the range message. While typing, a box may be empty or too
            // large for a moment, and a message at each key would get in the way. It is cleared
            // right after Changed so that later reads stay silent.
            m_check = code == EN_KILLFOCUS ? id : 0;
            Changed();
            m_check = 0;
            return true;
        }
        switch (id) {
        case IDC_STAMP_TEXT:
            if (code == EN_CHANGE)
                Changed();
            return code == EN_CHANGE;
        case IDC_STAMP_HALIGN:
        case IDC_STAMP_VALIGN:
            if (code == CBN_SELCHANGE)
                Changed();
            return code == CBN_SELCHANGE;
        case IDC_STAMP_PATH:
            // A pick from the list and leaving the box both bring a path. The flag tells TakePath
            // which it was, since the edit part may not show the picked entry yet at CBN_SELENDOK.
            if (code == CBN_SELENDOK || code == CBN_KILLFOCUS)
                TakePath(code == CBN_SELENDOK);
            return code == CBN_SELENDOK || code == CBN_KILLFOCUS;
        default:
            break;
        }
        // From here on only clicks count; other notifications of these controls are left to the
        // base class.
        if (code != BN_CLICKED)
            return false;
        switch (id) {
        case IDC_STAMP_IS_TEXT:
        case IDC_STAMP_IMAGE:
        case IDC_STAMP_BACKGROUND:
        case IDC_STAMP_TRANSPARENT:
            // These four decide which controls make sense, so the dialog is adjusted before the
            // change is passed on.
            Enable();
            Changed();
            return true;
        case IDC_STAMP_BLEND:
        case IDC_STAMP_ROTATE_NONE:
        case IDC_STAMP_ROTATE_LEFT:
        case IDC_STAMP_ROTATE_RIGHT:
            Changed();
            return true;
        case IDC_STAMP_TEXT_COLOR:
        case IDC_STAMP_BACKGROUND_COLOR:
        case IDC_STAMP_TRANSPARENT_COLOR:
            // The conditional yields one of the three members itself, not a copy, so PickOne
            // writes the choice straight into it.
            PickOne(id == IDC_STAMP_TEXT_COLOR         ? m_textColor
                    : id == IDC_STAMP_BACKGROUND_COLOR ? m_background
                                                       : m_transparent,
                id);
            return true;
        case IDC_STAMP_PICK:
            PickFromPicture();
            return true;
        case IDC_STAMP_FONT:
            ChooseFont();
            return true;
        case IDC_STAMP_BROWSE:
            if (BrowseForPicture(IDC_STAMP_PATH, m_path))
                TakePath(false);
            return true;
        case IDC_STAMP_FIELDS:
            InsertField();
            return true;
        default:
            return false;
        }
    }

    void PickOne(COLORREF& color, WORD button)
    {
        // The dialog works on a copy, so cancelling leaves the member alone. Picking the same
        // colour again is no change either, and the host is not troubled.
        COLORREF chosen = color;
        if (!PickColor(m_hWnd, &chosen) || chosen == color)
            return;
        color = chosen;
        ::InvalidateRect(::GetDlgItem(m_hWnd, button), nullptr, TRUE);
        Changed();
    }

    // The transparent colour is the one to drop from the stamp picture: taken from the picture
    // itself, so that it is exactly a colour the picture has.
    void PickFromPicture()
    {
        COLORREF chosen = m_transparent;
        // Without a loaded picture there is nothing to pick from; a beep says so and the colour
        // stays.
        if (!m_picture) {
            ::MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
        if (!PickColorFromImage(m_hWnd, m_picture.Get(), &chosen) || chosen == m_transparent)
            return;
        m_transparent = chosen;
        ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_STAMP_TRANSPARENT_COLOR), nullptr, TRUE);
        Changed();
    }

    void ChooseFont()
    {
        CFontDialog chooser(&m_font, CF_EFFECTS | CF_SCREENFONTS, nullptr, this);
        chooser.m_cf.rgbColors = m_textColor;
        if (chooser.DoModal() != IDOK)
            return;
        chooser.GetCurrentFont(&m_font);
        ShowFont();
        Changed();
    }

    void ShowFont()
    {
        CString label;
        // The font's height is held in pixels and shown to the user in points.
        label.Format("%s, %d", m_font.lfFaceName, PixelsToPoints(GetFontCharHeight(m_font)));
        ::SetDlgItemText(m_hWnd, IDC_STAMP_FONT_LABEL, label);
    }

    // The path chosen in the list, or typed (a different name, case aside), with its picture.
    void TakePath(bool selected)
    {
        const CString path = GetComboText(IDC_STAMP_PATH, selected);
        // Leaving the box without editing it brings the old name again, and this saves reloading
        // the picture each time. A pick from the list goes on even with the same name, which reads
        // the file again.
        if (!selected && path.CompareNoCase(m_path) == 0)
            return;
        m_path = path;
        {
            // The inner block ends the wait cursor once the picture is loaded, before Enable and
            // Changed run.
            CWaitCursor wait;
            LoadPicture();
        }
        Enable();
        Changed();
    }

    void LoadPicture()
    {
        // The old picture is released before the new one is read, so the two are not held in
        // memory together. An empty path leaves no picture and the preview shows its plain
        // background.
        m_picture.Reset();
        m_picture = m_path.IsEmpty() ? nullptr : LoadImageFile(m_path, nullptr);
        ::InvalidateRect(::GetDlgItem(m_hWnd, IDC_STAMP_PREVIEW), nullptr, TRUE);
    }

    void InsertField()
    {
        ComPtr<ITextTemplate> engine;
        if (FAILED(CreateTextTemplateEngine(engine.GetAddressOf())))
            return;
        TemplateValueList values;
        // Time, date, long date, image index and total images.
        AddSpecialTemplateFields(values, 0xA7, FALSE, FALSE);
        // The button's screen rectangle places the menu at its lower left corner; the text box is
        // handed over as the target.
        RECT r {};
        ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_STAMP_FIELDS), &r);
        engine->ShowFieldMenu(
            ::GetDlgItem(m_hWnd, IDC_STAMP_TEXT), r.left, r.bottom, nullptr, FALSE, &values);
        // The list was filled for this one menu and has to be freed by hand, unlike the engine,
        // which ComPtr releases.
        FreeTemplateValues(values);
    }

    // Each kind's controls; the colour beside a check only while the check is on; a picture
    // with a transparency of its own needs none.
    void Enable()
    {
        const bool text = Checked(IDC_STAMP_IS_TEXT);
        for (WORD id : kTextControls)
            EnableControl(id, text);
        for (WORD id : kPictureControls)
            EnableControl(id, !text);
        EnableControl(IDC_STAMP_BACKGROUND_COLOR, text && Checked(IDC_STAMP_BACKGROUND));
        // A Transparent value of 0 or more means the picture has a transparency of its own, so the
        // check, its colour and the pick button go off together. With -1, or with no picture
        // loaded, the check is offered.
        const bool transparency = !text && !(m_picture && m_picture->Transparent >= 0);
        EnableControl(IDC_STAMP_TRANSPARENT, transparency);
        EnableControl(IDC_STAMP_TRANSPARENT_COLOR, transparency && Checked(IDC_STAMP_TRANSPARENT));
        EnableControl(IDC_STAMP_PICK, transparency && Checked(IDC_STAMP_TRANSPARENT));
    }

    bool Draw(const DRAWITEMSTRUCT* item)
    {
        if (!item)
            return false;
        COLORREF color = 0;
        switch (item->CtlID) {
        case IDC_STAMP_TEXT_COLOR:
            color = m_textColor;
            break;
        case IDC_STAMP_BACKGROUND_COLOR:
            color = m_background;
            break;
        case IDC_STAMP_TRANSPARENT_COLOR:
            color = m_transparent;
            break;
        // The background is painted first, so that a text stamp or a missing picture leaves a
        // clean box, and the space around a fitted picture has the dialog's colour.
        case IDC_STAMP_PREVIEW: {
            HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
            ::FillRect(item->hDC, &item->rcItem, face);
            if (m_picture && !Checked(IDC_STAMP_IS_TEXT))
                DrawBitmapFitted(m_picture.Get(), item->hDC, &item->rcItem, nullptr, 5, face);
            return true;
        }
        default:
            return false;
        }
        // The colour, framed.
        ::FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNTEXT));
        RECT inner = item->rcItem;
        // What the smaller fill leaves uncovered is the frame, 2 pixels on each side: a button of
        // 40 by 20 shows 36 by 16 of the colour.
        InflateRect(&inner, -2, -2);
        HBRUSH brush = CreateSolidBrush(color);
        ::FillRect(item->hDC, &inner, brush);
        // This brush was created here and must be deleted; those from GetSysColorBrush belong to
        // the system and must not be.
        DeleteObject(brush);
        return true;
    }

    bool m_textStamp = true;
    COLORREF m_textColor = 0;
    COLORREF m_background = STAMP_NO_COLOR;
    COLORREF m_transparent = STAMP_NO_COLOR;
    LOGFONT m_font {};
    // The path last accepted by TakePath or loaded from the property set, against which a typed
    // one is compared.
    CString m_path;
    // Kept whole between loading and saving, so the fields without a control come back out as they
    // went in.
    StampPlacement m_placement {};
    KitBitmapPtr m_picture; // the stamp picture shown in the preview box
    bool m_filling = false; // the controls are being written, not changed by the user
    WORD m_check = 0; // the margin box being left, whose range is checked aloud
};

} // namespace

// The way to the class, which is local to this source. The dialog is made with new and no pointer
// to it is kept here, so it passes to the caller.
CImageFunctionParamDlg* CreateStampDialog(IImageFunction* function, const KitBitmap* source)
{
    return new CStampDlg(function, source);
}
