// slideshow/setup/text_layout_dialog.h
//
// CTextLayoutDlg: the "Captions" tab of the slideshow setup. It edits the captions of the
// show's settings: the text template, font, text colour, an optional background colour with
// transparency, the alignment, and the rectangle of the screen that captions are written
// in, dragged in a preview of the screen with CHatchTracker and kept in percent. The slideshow
// creator's captions page is the same dialog on its own template: no preview (the rectangle
// is left as it is), whether captions are written at all, over the image, top or bottom.
#pragma once

#include "core/dialogs/color_button.h"
#include "core/log_font.h"
#include "slideshow/setup/hatch_tracker.h"
#include "slideshow/setup/slideshow_setup_dialog.h"

class CTextLayoutDlg : public CSlideShowSetupPage {
public:
    // exportPage: the slideshow creator's page.
    CTextLayoutDlg(CSlideShowProfile* profile, CCorvaDoc* document, BOOL exportPage = FALSE);
    ~CTextLayoutDlg() override;

    BOOL OnInitDialog() override;

    // The tracker rectangle in preview pixels from the stored percentages (all four become
    // 50 when one is outside 0..100), and the percentages back from a rectangle.
    static RECT RectFromPercent(const LONG percent[4], int width, int height);
    static void PercentFromRect(const RECT& r, int width, int height, LONG percent[4]);

    CHatchTracker m_tracker;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT OnReloadProfile(WPARAM, LPARAM);
    LRESULT OnBeginTrack(WPARAM, LPARAM);
    LRESULT OnTracking(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void ReadProfile();
    void ShowPercent();
    void ShowFont();
    void ApplyBackgroundRule();
    void ApplyOutputRule();
    void DrawPreview(const DRAWITEMSTRUCT& draw);
    static LRESULT CALLBACK PreviewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    CSlideShowProfile* m_profile;
    CCorvaDoc* m_document;
    FontSpec m_font;
    CString m_template;
    CColorCtrl m_textColor;
    CColorCtrl m_backColor;
    int m_previewWidth = 0;
    int m_previewHeight = 0;
    WNDPROC m_previewProc = nullptr;
    BOOL m_exportPage;
    BOOL m_pressed = FALSE; // the left button went down on the tracker and is not up yet
};
