// print/print_dialogs.h
//
// The print dialogs of the three layouts and what they share: the printer group, the
// general options and margins, the page sketch, and the Setup, Print, Default and Close
// buttons (CPrintDialogBase); the image, photo and thumbnail dialogs add their layout's
// options; the header/footer editor serves the thumbnail dialog. InstallPrintDialogs makes
// the sources run them.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/dialog.h"
#include "print/print_setup_controls.h"
#include "print/print_sources.h"

class CPrintDialogBase : public CContextHelpDialog {
public:
    CPrintDialogBase(UINT templateId, IPrintJob* job, LPCTSTR suffix);
    // The dialog, then on Print the file the output goes to where one is needed: the name of
    // "Print to file", or the PDF that the PDF printer writes. Cancelling that file prints
    // nothing (2).
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    // The controls into the record and the record into the source; FALSE when a value is
    // out of range.
    virtual BOOL TakeValues() = 0;
    // The layout's own part of "&Default".
    virtual void ResetLayout() = 0;
    // The options record of the derived dialog.
    virtual PrintOptionsDialogData& Options() = 0;

    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The page the sketch and the margin checks use (Letter when the job cannot tell),
    // exchanged for landscape, in twips.
    SIZE PageSize();
    void Refresh(BOOL take);
    BOOL CheckMargins();
    void SetInches(int id, double value);
    double GetInches(int id) const;

    void OnDefaultPrinter();
    void OnSpecificPrinter();
    void OnPrinterChanged();
    void OnProperties();
    void OnAdvanced();
    void OnCopies();
    void OnSetup();
    void OnPreview();
    void OnReset();
    void OnFont();
    void OnLayoutChanged();
    DECLARE_MESSAGE_MAP()

    IPrintJob* m_job; // not counted: the job outlives its dialog
    IPrintSource* m_source; // the job's, not counted
    CString m_suffix;
    UINT m_templateId;
    PrintSetupControls m_controls;
};

class CPrintImagesDlg : public CPrintDialogBase {
public:
    CPrintImagesDlg(IPrintJob* job, IPrintImagesSetup* setup, LPCTSTR suffix);
    BOOL OnInitDialog() override;

protected:
    BOOL TakeValues() override;
    void ResetLayout() override;
    PrintOptionsDialogData& Options() override { return m_data.options; }
    void DoDataExchange(CDataExchange* pDX) override;
    void OnDataFields();
    void OnFields();
    void OnMarginMode();
    void ShowMarginMode();
    DECLARE_MESSAGE_MAP()

private:
    IPrintImagesSetup* m_setup; // not counted: the source outlives its dialog
    PrintImagesDialogData m_data {};
    int m_useMargins = 0; // the radio index: 0 margins, 1 dimensions
};

class CPrintPhotosDlg : public CPrintDialogBase {
public:
    CPrintPhotosDlg(IPrintJob* job, IPrintPhotosSetup* setup, LPCTSTR suffix);
    BOOL OnInitDialog() override;

protected:
    BOOL TakeValues() override;
    void ResetLayout() override;
    PrintOptionsDialogData& Options() override { return m_data.options; }
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBorderless();
    DECLARE_MESSAGE_MAP()

private:
    void EnableMargins();

    IPrintPhotosSetup* m_setup;
    PrintPhotosDialogData m_data {};
};

class CPrintThumbnailsDlg : public CPrintDialogBase {
public:
    CPrintThumbnailsDlg(IPrintJob* job, IPrintThumbnailsSetup* setup, LPCTSTR suffix);
    BOOL OnInitDialog() override;

protected:
    BOOL TakeValues() override;
    void ResetLayout() override;
    PrintOptionsDialogData& Options() override { return m_data.options; }
    void DoDataExchange(CDataExchange* pDX) override;
    void OnStyle();
    void OnHeaderBox();
    void OnFooterBox();
    void OnRange();
    void OnEditHeader();
    void OnEditFooter();
    void OnFields();
    DECLARE_MESSAGE_MAP()

private:
    void EnableByStyle();
    void EnableRange(BOOL on);
    void EditSections(BOOL header);

    IPrintThumbnailsSetup* m_setup;
    PrintThumbnailsDialogData m_data {};
};

// The editor of the three sections of a header or a footer.
class CHeaderFooterDlg : public CContextHelpDialog {
public:
    CHeaderFooterDlg(CWnd* parent, BOOL header, BOOL album, const CString sections[3]);
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_sections[3]; // left, centre, right

protected:
    void OnLeftFocus();
    void OnCenterFocus();
    void OnRightFocus();
    void OnInsert();
    DECLARE_MESSAGE_MAP()

private:
    void Target(int index);

    BOOL m_header;
    BOOL m_album;
    int m_target = 0;
};

// Makes the sources of the three layouts run these dialogs, and the jobs the progress.
void InstallPrintDialogs();
