// print/contact_sheet_pages.h
//
// The settings pages of the contact sheet step, shown as child dialogs inside the batch
// wizard: output, layout, background, text and post-process actions. Every page edits the
// step's ContactSheetLayout in place as the user changes a control (so the preview, and the
// run, always see what is on screen); the layout, background and text pages render the
// layout into a preview once the step has filled them. Only the output page validates, and
// only when its check flag is set.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "core/dialogs/color_button.h"
#include "print/contact_sheet_layout.h"

class CCorvaDoc;

// What the five pages share: the layout, the preview and live saving.
class CContactSheetPage : public CContextHelpDialog {
public:
    CContactSheetPage(UINT templateId, ContactSheetLayout* layout);
    // Creates the page as a child of parent from its template.
    BOOL CreatePage(HWND parent);

    // Set by the step when it fills the page: from then on changes render the preview.
    BOOL m_previewOn = FALSE;

protected:
    // The page into the layout without checks, then the preview rendered anew.
    void SaveAndRefresh();
    void RefreshPreview();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A colour button told of a new colour.
    virtual void OnColorChanged(int id, COLORREF color)
    {
        (void)id;
        (void)color;
    }
    // A length in the layout's unit: loading converts from pixels, saving back with rounding.
    void ExchangeLength(CDataExchange* pDX, int id, int& pixels, DWORD unit);
    // The start of a page's exchange: the controls' own change notices are not the user's
    // until the caller sets m_loading back to what this returns; loading renders the preview
    // first.
    BOOL BeginExchange(CDataExchange* pDX);

    ContactSheetLayout* m_layout;
    UINT m_templateId;
    BOOL m_loading = FALSE; // a change notice while the controls are filled is not the user's

private:
    void DrawPreview(const DRAWITEMSTRUCT* item);
};

class CContactSheetOutputDlg : public CContactSheetPage {
public:
    explicit CContactSheetOutputDlg(ContactSheetLayout* layout);
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBrowse();
    void OnPageSize();
    void OnUnit();
    void OnImageMap();
    void OnPrinterSetup();
    DECLARE_MESSAGE_MAP()

private:
    void ApplyPageSizeRule();
    void ApplyUnitRule();
    void FillHistory();
    void SaveHistory();

    DWORD m_unit = 0; // the unit the width and height edits show now
};

class CContactSheetLayoutDlg : public CContactSheetPage {
public:
    explicit CContactSheetLayoutDlg(ContactSheetLayout* layout);
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnColorChanged(int id, COLORREF color) override;
    void OnDrawLines();
    void OnEdit();
    void OnAppearance();
    DECLARE_MESSAGE_MAP()

private:
    CColorCtrl m_lineColor;
    ResizeParams m_thumbParams; // the page's copy, written back at every save
};

class CContactSheetBackgroundDlg : public CContactSheetPage {
public:
    explicit CContactSheetBackgroundDlg(ContactSheetLayout* layout);
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnColorChanged(int id, COLORREF color) override;
    void OnPageKind();
    void OnFrameKind();
    void OnFrame();
    void OnBorder();
    void OnChange();
    void OnPageImage();
    void OnFrameImage();
    void OnPageGradient();
    void OnFrameGradient();
    void OnBevels();
    DECLARE_MESSAGE_MAP()

private:
    void KindRule(int listId, int colorId, int gradientId, int imageId, int browseId);
    void FrameRule();
    void BorderRule();
    void ChooseImage(int comboId);
    void EditGradient(int& steps, int& style, int& pair);

    CColorCtrl m_pageColor;
    CColorCtrl m_frameColor;
    CColorCtrl m_borderColor;
};

class CContactSheetTextDlg : public CContactSheetPage {
public:
    CContactSheetTextDlg(CCorvaDoc* document, ContactSheetLayout* layout);
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnHeader();
    void OnFooter();
    void OnFolderName();
    void OnCaption();
    void OnChange();
    void OnLines();
    void OnHeaderStyle();
    void OnFooterStyle();
    void OnFolderStyle();
    void OnCaptionStyle();
    void OnHeaderText();
    void OnFooterText();
    void OnCaptionText();
    DECLARE_MESSAGE_MAP()

private:
    void EditStyle(ContactSheetTextBlock& block);
    void EditTemplate(CString& templ, BOOL caption);

    CCorvaDoc* m_document; // not counted: the run's, alive while the wizard shows the page
    BOOL m_initialising = TRUE;
};

class CContactSheetActionDlg : public CContactSheetPage {
public:
    explicit CContactSheetActionDlg(ContactSheetLayout* layout);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
