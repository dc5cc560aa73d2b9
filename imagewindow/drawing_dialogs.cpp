// imagewindow/drawing_dialogs.cpp
//
// The text box of draw text, combine and underlay: what is typed goes to the function at each
// change (a new file name drops the function's loaded picture), draw text's font is chosen
// with the font dialog, and the picture of combine and underlay can be browsed for.
#include "imagewindow/drawing_dialogs.h"

#include "imageedit/combine_functions.h"
#include "imageedit/drawing_functions.h"
#include "imagewindow/frame_dialog.h"
#include "imagewindow/stamp_dialog.h"
#include "platform/afx/common_dialogs.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_function_dialogs.h"

#include <cstring>

namespace {

class CTextParamDlg : public CImageFunctionParamDlg {
public:
    CTextParamDlg(IImageFunction* function, const KitBitmap* source, WORD property, int limit)
        : CImageFunctionParamDlg(function, source)
        , m_property(property)
        , m_limit(limit)
        , m_box(property == PID_TEXT_TEXT ? IDC_TEXT_TEXT : IDC_PICTURE_FILE)
    {
    }

    void ValuesToControls(IPropertySet* set) override
    {
        CImageFunctionParamDlg::ValuesToControls(set);
        CString text;
        set->TryGetStringById(m_property, text);
        m_text = text; // first, so that the box's echo is no change
        ::SetDlgItemText(m_hWnd, m_box, text);
        if (m_property == PID_TEXT_TEXT)
            set->GetBinaryById(PID_TEXT_FONT, m_font, sizeof m_font);
    }

    void ControlsToValues(IPropertySet* set) override
    {
        CImageFunctionParamDlg::ControlsToValues(set);
        set->SetStringById(m_property, BoxText(), -1);
        if (m_property == PID_TEXT_TEXT)
            set->SetBinaryById(PID_TEXT_FONT, m_font, sizeof m_font);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND) {
            const WORD id = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            if (id == m_box && (code == EN_KILLFOCUS || (code == EN_CHANGE && IsInitialized()))) {
                Take();
                return 0;
            }
            if (code == BN_CLICKED && id == IDC_PICTURE_BROWSE && m_property != PID_TEXT_TEXT) {
                if (BrowseForPicture(m_box, m_text))
                    Take();
                return 0;
            }
            if (code == BN_CLICKED && id == IDC_TEXT_FONT && m_property == PID_TEXT_TEXT) {
                ChooseFont();
                return 0;
            }
        }
        return CImageFunctionParamDlg::WindowProc(message, wParam, lParam);
    }

private:
    CString BoxText() const
    {
        const int length = ::GetWindowTextLength(::GetDlgItem(m_hWnd, m_box));
        CString text;
        ::GetDlgItemText(m_hWnd, m_box, text.GetBuffer(length + 1), length + 1);
        text.ReleaseBuffer();
        // A file name keeps to what a path can hold.
        return m_limit > 0 && text.GetLength() > m_limit ? text.Left(m_limit) : text;
    }

    // The box's text to the function when it changed, and the host told.
    void Take()
    {
        const CString text = BoxText();
        if (text == m_text || !GetFunction())
            return;
        m_text = text;
        GetFunction()->ParametersFromDialog(m_hWnd);
        NotifyParametersChanged();
    }

    // The font and its colour; a confirmed choice always makes a new preview.
    void ChooseFont()
    {
        LOGFONT lf {};
        COLORREF color = 0;
        std::memcpy(&lf, m_font, sizeof lf);
        std::memcpy(&color, m_font + sizeof lf, sizeof color);
        CFontDialog chooser(&lf, CF_EFFECTS | CF_SCREENFONTS, nullptr, this);
        chooser.m_cf.rgbColors = color;
        if (chooser.DoModal() != IDOK || !GetFunction())
            return;
        chooser.GetCurrentFont(&lf);
        color = chooser.GetColor();
        std::memcpy(m_font, &lf, sizeof lf);
        std::memcpy(m_font + sizeof lf, &color, sizeof color);
        GetFunction()->ParametersFromDialog(m_hWnd);
        NotifyParametersChanged();
    }

    const WORD m_property;
    const int m_limit; // characters a text may have, 0: any
    const WORD m_box;
    CString m_text; // what the function has
    BYTE m_font[kTextFontBlockSize] {}; // draw text: LOGFONT then COLORREF
};

} // namespace

CImageFunctionParamDlg* CreateDrawingParamDialog(IImageFunction* function, const KitBitmap* source)
{
    switch (function->GetId()) {
    case 1020:
        return new CTextParamDlg(function, source, PID_TEXT_TEXT, 0);
    case 1100:
        return new CTextParamDlg(function, source, PID_COMBINE_FILE, MAX_PATH - 1);
    case 1110:
        return new CTextParamDlg(function, source, PID_UNDERLAY_FILE, MAX_PATH - 1);
    case 1600:
        return CreateStampDialog(function, source);
    case 1610:
        return CreateFrameDialog(function, source);
    default:
        return nullptr;
    }
}
