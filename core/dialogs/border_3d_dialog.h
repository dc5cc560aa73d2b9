// core/dialogs/border_3d_dialog.h
//
// C3DBorderDlg: "3D Border Properties", the inner and outer edge of a 3D frame (style,
// highlight and shadow colour, width). The slideshow's shapes, the frame image function and
// the page layouts open it; each gives the unit its widths are shown in, while the record
// always keeps whole pixels.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "core/dialogs/color_button.h"
#include "platform/afx/dialog.h"

// Eight 32-bit fields in this order, as the callers keep them.
struct Border3DValues {
    DWORD innerStyle = 0; // 0 none, 1 inset, 2 raised
    COLORREF innerHighlight = 0xFFFFFF;
    COLORREF innerShadow = 0x000000;
    DWORD innerWidth = 2; // pixels
    DWORD outerStyle = 0;
    COLORREF outerHighlight = 0xFFFFFF;
    COLORREF outerShadow = 0x000000;
    DWORD outerWidth = 2;
};

enum BorderUnit : int {
    kBorderUnitPixels = 0,
    kBorderUnitInches = 1,
    kBorderUnitCentimetres = 2,
};

class C3DBorderDlg : public CContextHelpDialog {
public:
    // unit: what the widths are shown and typed in; suffix: the unit's name after the number.
    C3DBorderDlg(Border3DValues* values, int unit, BOOL suffix, CWnd* parent);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    // A width in pixels in the unit and back (96 pixels to the inch, rounded to a pixel).
    static double PixelsToUnit(DWORD pixels, int unit);
    static DWORD UnitToPixels(double value, int unit);
    static constexpr double kMaxWidth = 99; // in the unit

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    void ApplyEnabling();
    CString FormatWidth(double value) const;
    void ExchangeWidth(CDataExchange* pDX, int id, double& value);

    Border3DValues* m_values;
    int m_unit;
    BOOL m_suffix;
    int m_innerStyle = 0;
    int m_outerStyle = 0;
    double m_innerWidth = 0;
    double m_outerWidth = 0;
    CColorCtrl m_innerHighlight;
    CColorCtrl m_innerShadow;
    CColorCtrl m_outerHighlight;
    CColorCtrl m_outerShadow;
};
