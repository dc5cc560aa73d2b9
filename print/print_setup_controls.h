// print/print_setup_controls.h
//
// The printer controls of the Print setup dialog and of the print dialogs: binds whichever
// of the controls a dialog has to a PrinterSettings record and the installed printers, fills
// them, and turns every change of a control into a change of the record. It changes the
// record directly, so an owner that is cancelled must not save it. ShowPrintSetupDialog and
// GetSectionPrinterSettings serve the frames' "Print setup" command and the contact sheet.
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/dialog.h"
#include "print/print_job.h"

class PrintSetupControls {
public:
    // Which control a binding row fills.
    enum Control {
        Printers,
        DefaultRadio,
        SpecificRadio,
        DefaultName,
        Port,
        Driver,
        Comment,
        Attributes,
        PaperSource,
        PaperSize,
        CustomWidth,
        CustomLength,
        Copies,
        CopiesSpin,
        OrientationIcon,
        Portrait,
        Landscape,
        Resolution,
        Properties,
        Advanced,
        kControlCount
    };
    struct Binding {
        Control control;
        int id; // 0 leaves the control out
    };

    HRESULT Bind(HWND dialog, const Binding* table, int count);
    HRESULT Attach(PrinterSettings* settings, PrinterList* list);
    // The printer list into the combo box, the default printer's name, then a full refresh.
    int FillPrinters();
    void Refresh(BOOL radios, BOOL printerSelection);

    // The change handlers, called by the dialog on the control's notification.
    void OnPrinterChanged();
    void OnDefaultPrinter();
    void OnSpecificPrinter();
    void OnPaperSizeChanged();
    void OnCustomSizeChanged(BOOL width);
    void OnResolutionChanged();
    void OnPaperSourceChanged();
    void OnOrientation(short orientation);
    void OnCopiesChanged();
    // "&Printer properties..." or "&Advanced...": TRUE when the driver changed the record.
    BOOL OnProperties(BOOL advanced);

    PrinterSettings* Settings() const { return m_settings; }
    PrinterList* List() const { return m_list; }

private:
    HWND Item(Control c) const { return m_controls[c]; }
    PrinterInfo* CurrentPrinter() const;
    DEVMODEA* Mode() const;
    void ShowCustomSize(PrinterInfo* printer);
    void ShowOrientationIcon(BOOL landscape);

    HWND m_dialog = nullptr;
    HWND m_controls[kControlCount] = {};
    PrinterSettings* m_settings = nullptr; // not owned
    PrinterList* m_list = nullptr; // not owned
};

// The "Print setup" dialog for the settings section's printer; saves them on OK. Its result.
INT_PTR ShowPrintSetupDialog(HWND parent, LPCTSTR suffix);
// The printer settings of the section, loaded and made valid for the installed printers.
void GetSectionPrinterSettings(PrinterSettings* out, LPCTSTR suffix);

// The "Print setup" dialog over a job's printer settings; with a job that has a source, its
// Print button ends it with 115.
class CPrintSetupDlg : public CContextHelpDialog {
public:
    CPrintSetupDlg(CWnd* parent, IPrintJob* job, LPCTSTR suffix);
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

protected:
    void OnPrinterChanged();
    void OnDefaultPrinter();
    void OnSpecificPrinter();
    void OnPaperSize();
    void OnCustomWidth();
    void OnCustomLength();
    void OnResolution();
    void OnPaperSource();
    void OnPortrait();
    void OnLandscape();
    void OnProperties();
    void OnAdvanced();
    void OnReset();
    void OnPrint();
    void OnPreview();
    DECLARE_MESSAGE_MAP()

private:
    IPrintJob* m_job; // not counted: the caller holds it for the dialog's life
    CString m_suffix;
    PrintSetupControls m_controls;
};

// The settings value that enables the drivers' advanced dialog in every print dialog.
BOOL AdvancedPropertiesAllowed();
