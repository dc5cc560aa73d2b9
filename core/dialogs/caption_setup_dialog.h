// core/dialogs/caption_setup_dialog.h
//
// A caption block: how the text drawn over a picture looks in the image window or in full
// screen (place in percent of the picture, colours, font, alignment, template and
// transparency), read from and written to its options, and the "Caption setup" dialog that
// edits one block.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "core/dialogs/color_button.h"

#include "platform/afx/cstring.h"
#include "platform/win32/gdi/gdi.h"

class CCorvaDoc;

struct CaptionBlock {
    RECT rect { 0, 80, 100, 20 }; // left, top, width, height in percent of the picture
    COLORREF textColor = 0xFFFFFF;
    COLORREF backColor = 0xFF0000;
    BOOL useBackColor = TRUE;
    LOGFONT font {};
    DWORD alignHorz = 1; // 0 left, 1 centre, 2 right
    DWORD alignVert = 2; // 0 top, 1 centre, 2 bottom
    CString templ;
    DWORD transparency = 96; // 0..255
};

CaptionBlock ReadImageCaptionBlock();
CaptionBlock ReadFullScreenCaptionBlock();
void WriteImageCaptionBlock(const CaptionBlock& block);
void WriteFullScreenCaptionBlock(const CaptionBlock& block);

class CCaptionSetupDlg : public CContextHelpDialog {
public:
    CCaptionSetupDlg(CWnd* parent, CCorvaDoc* document, const CaptionBlock& block);

    CaptionBlock m_block;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowFont();

    CCorvaDoc* m_document;
    CColorCtrl m_textColor;
    CColorCtrl m_backColor;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    int m_transparency = 0;
    int m_alignHorz = 0, m_alignVert = 0;
    int m_useBack = 0;
};

// Runs the caption setup on block: TRUE and block changed on OK.
BOOL EditCaptionBlock(CWnd* parent, CCorvaDoc* document, CaptionBlock& block);
