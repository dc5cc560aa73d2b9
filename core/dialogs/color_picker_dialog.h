// core/dialogs/color_picker_dialog.h
//
// The "Color Picker": a picture shown fitted in the dialog, from which a colour is taken by
// a left click on it. The pipette cursor shows over the picture; a click beside the picture
// beeps.
#pragma once

#include "core/dialogs/base_sheet.h"

struct KitBitmap;

class CColorPickerDlg : public CContextHelpDialog {
public:
    CColorPickerDlg(CWnd* parent, const KitBitmap* bitmap);
    ~CColorPickerDlg() override;

    // -1 until a colour is picked.
    COLORREF m_color = static_cast<COLORREF>(-1);

    BOOL OnInitDialog() override;
    // Takes the colour at a point of the picture control (its client coordinates); FALSE
    // (and a beep) beside the picture or without one.
    BOOL PickAt(POINT point);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static LRESULT CALLBACK PictureProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    RECT PictureRect() const;
    void PaintPicture(HDC dc, const RECT& client) const;

    const KitBitmap* m_bitmap;
    WNDPROC m_pictureSuper = nullptr;
    HCURSOR m_pipette = nullptr;
    HBRUSH m_sampleBrush = nullptr; // the picked colour's, made again for each pick
};

// Runs the colour picker over bitmap: TRUE and *color set when a colour was picked and OK
// pressed; FALSE at once without a bitmap.
BOOL RunColorPickerDialog(CWnd* parent, const KitBitmap* bitmap, COLORREF* color);

// The same, under the name the image dialogs use.
BOOL PickColorFromImage(HWND parent, const KitBitmap* bitmap, COLORREF* color);
