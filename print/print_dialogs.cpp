// print/print_dialogs.cpp
//
// The print dialogs of the image, photo and thumbnail layouts on their shared base, and the
// header/footer editor. A dialog fills its record from the source's setup interface, shows
// it, and gives every change back to the source (TakeValues) so that the sketch shows the
// layout as it will print. The printer group changes the job's printer settings directly;
// the job saves them and the source's options whatever the dialog ends with.
#include "print/print_dialogs.h"

#include "core/data_folders.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/spin_control.h"
#include "core/log_font.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "core/text_template.h"
#include "mosaic/show_fields_dialog.h"
#include "platform/afx/common_dialogs.h"
#include "platform/ole/com_ptr.h"
#include "platform/spool/spool.h"
#include "print/contact_sheet_layout.h"
#include "print/print_preview.h"
#include "print/print_progress_dialog.h"
#include "resources/corvan/print_dialogs.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPrintFromSetup = 115;
constexpr int kPrintUse = 6; // the field masks' use for printing
const char* const kPictureMethods[] = { "Preprocess", "Fast", "Directly", "Extended" };
const int kMarginEdits[]
    = { IDC_PRN_MARGIN_LEFT, IDC_PRN_MARGIN_TOP, IDC_PRN_MARGIN_RIGHT, IDC_PRN_MARGIN_BOTTOM };

const PrintSetupControls::Binding kDialogBindings[] = {
    { PrintSetupControls::Printers, IDC_PRN_PRINTERS },
    { PrintSetupControls::DefaultRadio, IDC_PRN_DEFAULT_PRINTER },
    { PrintSetupControls::SpecificRadio, IDC_PRN_SPECIFIC_PRINTER },
    { PrintSetupControls::DefaultName, IDC_PRN_DEFAULT_NAME },
    { PrintSetupControls::Port, IDC_PRN_PORT },
    { PrintSetupControls::Copies, IDC_PRN_COPIES },
    { PrintSetupControls::CopiesSpin, IDC_PRN_COPIES_SPIN },
    { PrintSetupControls::Properties, IDC_PRN_PROPERTIES },
    { PrintSetupControls::Advanced, IDC_PRN_ADVANCED },
};

void FillCombo(HWND dialog, int id, const char* const* texts, int count)
{
    HWND combo = ::GetDlgItem(dialog, id);
    ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i)
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
}

// "Auto" (when asked) and the numbers 1 to last.
void FillNumberCombo(HWND dialog, int id, BOOL withAuto, int last)
{
    HWND combo = ::GetDlgItem(dialog, id);
    ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    if (withAuto)
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Auto"));
    for (int i = 1; i <= last; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", i);
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
}

// A DWORD field through an int exchange.
template <typename Exchange> void DwordExchange(DWORD& field, Exchange exchange)
{
    int value = static_cast<int>(field);
    exchange(value);
    field = static_cast<DWORD>(value);
}

const char* FilesWord(int count)
{
    return count == 1 ? "file" : "files";
}

// "Print <word> - <title> (<n> file(s))" and "Print selected only (<n> file(s))", or the
// box disabled when nothing is selected.
void ShowCollectionInfo(HWND dialog, const char* word, int count, int selected,
    const CString& title, int selectedOnlyId)
{
    CString caption;
    caption.Format(
        "Print %s - %s (%d %s)", word, static_cast<LPCTSTR>(title), count, FilesWord(count));
    ::SetWindowText(dialog, caption);
    if (selected > 0) {
        CString text;
        text.Format("Print selected only (%d %s)", selected, FilesWord(selected));
        ::SetDlgItemText(dialog, selectedOnlyId, text);
    } else {
        ::EnableWindow(::GetDlgItem(dialog, selectedOnlyId), FALSE);
    }
}

// Why the printer could not write its file at path, or empty when it can: a read-only
// folder, or one the printer cannot create a file in.
CString OutputFileProblem(const CString& path)
{
    CString folder = GetFileFolder(path);
    if (folder.IsEmpty())
        folder = ".";
    CString problem;
    if (IsReadOnlyFolder(folder)) {
        problem.Format("The folder \"%s\" is read-only: \"%s\" cannot be written there.",
            static_cast<LPCTSTR>(folder), static_cast<LPCTSTR>(GetFileName(path)));
        return problem;
    }
    char probe[MAX_PATH] = {};
    if (::GetTempFileName(folder, "glm", 0, probe) != 0) {
        ::DeleteFile(probe);
        return problem;
    }
    const DWORD error = ::GetLastError();
    problem.Format("\"%s\" cannot be written in the folder \"%s\": ",
        static_cast<LPCTSTR>(GetFileName(path)), static_cast<LPCTSTR>(folder));
    AppendErrorMessage(error, nullptr, problem);
    return problem;
}

// The save dialog for the printer's output file, asked again while the chosen place cannot
// be written: the print would fail only after the print dialog closed, its choices gone.
// FALSE when the person cancels.
BOOL ChoosePrinterOutputFile(CWnd* parent, LPCTSTR extension, const CString& name,
    const CString& folder, LPCTSTR filter, LPCTSTR title, CString& chosen)
{
    CString initialName = name;
    CString initialFolder = folder;
    for (;;) {
        CFileDialog chooser(FALSE, extension, initialName,
            OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter,
            parent);
        chooser.m_ofn.lpstrTitle = title;
        chooser.m_ofn.lpstrInitialDir = initialFolder;
        if (chooser.DoModal() != IDOK)
            return FALSE;
        chosen = chooser.GetPathName();
        const CString problem = OutputFileProblem(chosen);
        if (problem.IsEmpty())
            return TRUE;
        AppMessageBox(parent ? parent->m_hWnd : nullptr,
            problem + "\nPlease, choose another folder.", MB_ICONSTOP);
        initialName = GetFileName(chosen);
        initialFolder = GetFileFolder(chosen);
    }
}

} // namespace

// ---- the base ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintDialogBase, CContextHelpDialog)
ON_BN_CLICKED(IDC_PRN_DEFAULT_PRINTER, OnDefaultPrinter)
ON_BN_CLICKED(IDC_PRN_SPECIFIC_PRINTER, OnSpecificPrinter)
ON_CBN_SELCHANGE(IDC_PRN_PRINTERS, OnPrinterChanged)
ON_BN_CLICKED(IDC_PRN_PROPERTIES, OnProperties)
ON_BN_CLICKED(IDC_PRN_ADVANCED, OnAdvanced)
ON_EN_KILLFOCUS(IDC_PRN_COPIES, OnCopies)
ON_BN_CLICKED(IDC_PRN_SETUP, OnSetup)
ON_BN_CLICKED(IDC_PRN_PREVIEW, OnPreview)
ON_BN_CLICKED(IDC_PRN_RESET, OnReset)
ON_BN_CLICKED(IDC_PRN_FONT, OnFont)
END_MESSAGE_MAP()

CPrintDialogBase::CPrintDialogBase(UINT templateId, IPrintJob* job, LPCTSTR suffix)
    : m_job(job)
    , m_source(job ? job->GetSource() : nullptr)
    , m_suffix(suffix ? suffix : "")
    , m_templateId(templateId)
{
    m_pParentWnd = job ? CWnd::FromHandle(job->GetParentWindow()) : nullptr;
}

INT_PTR CPrintDialogBase::DoModal()
{
    InitModalIndirect(FindPrintDialog(m_templateId), m_pParentWnd);
    const INT_PTR result = CDialog::DoModal();
    if (result != IDOK || !m_source)
        return result;
    m_source->SetDocumentFile(nullptr);
    PrintOptionsDialogData& options = Options();
    if (options.printToFile) {
        CString folder;
        CString name;
        SplitFolderAndFileName(options.fileName, folder, name);
        if (folder.IsEmpty()) {
            char temporary[MAX_PATH] = {};
            ::GetTempPath(MAX_PATH, temporary);
            folder = temporary;
        }
        CString chosen;
        if (!ChoosePrinterOutputFile(m_pParentWnd, "prn", name, folder,
                "Printer files (*.prn)|*.prn||", "Print to file", chosen))
            return IDCANCEL;
        options.fileName = chosen;
        m_source->SetPrintToFile(options.fileName);
        return IDOK;
    }
    m_source->SetPrintToFile(nullptr);
    // The PDF printer writes a file of its own: the person says where, and an existing file
    // is replaced only when they agree to it.
    PrinterSettings* settings = m_job->PrinterSettingsPtr();
    if (settings && settings->m_deviceName == glimmora::spool::kPdfPrinterName) {
        CString chosen;
        if (!ChoosePrinterOutputFile(m_pParentWnd, "pdf", "Glimmora.pdf", GetOutputFolder(),
                "PDF files (*.pdf)|*.pdf||", "Save PDF as", chosen))
            return IDCANCEL;
        m_source->SetDocumentFile(chosen);
    }
    return IDOK;
}

BOOL CPrintDialogBase::OnInitDialog()
{
    for (int id : kMarginEdits)
        CreateRealSpin(::GetDlgItem(m_hWnd, id), 0.0, 100.0, 0.1, 2, nullptr, nullptr);
    FillCombo(m_hWnd, IDC_PRN_PICTURE, kPictureMethods, 4);
    CDialog::OnInitDialog();
    PrinterSettings* settings = m_job->GetPrinterSettings(m_suffix);
    m_controls.Bind(m_hWnd, kDialogBindings, static_cast<int>(std::size(kDialogBindings)));
    m_controls.Attach(settings, m_job->GetPrinterList());
    m_controls.FillPrinters();
    for (int id : kMarginEdits)
        ValidateSpinEdit(::GetDlgItem(m_hWnd, id));
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRN_ADVANCED), AdvancedPropertiesAllowed());
    return TRUE;
}

void CPrintDialogBase::SetInches(int id, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    HWND edit = ::GetDlgItem(m_hWnd, id);
    ::SetWindowText(edit, text);
    ValidateSpinEdit(edit);
}

double CPrintDialogBase::GetInches(int id) const
{
    return std::atof(GetDlgItemString(m_hWnd, id));
}

void CPrintDialogBase::DoDataExchange(CDataExchange* pDX)
{
    PrintOptionsDialogData& o = Options();
    DDX_Check(pDX, IDC_PRN_TO_FILE, o.printToFile);
    DwordExchange(o.pictureMethod, [&](int& v) { DDX_CBIndex(pDX, IDC_PRN_PICTURE, v); });
    double* margins[] = { &o.marginLeft, &o.marginTop, &o.marginRight, &o.marginBottom };
    for (int i = 0; i < 4; ++i) {
        pDX->PrepareEditCtrl(kMarginEdits[i]);
        if (pDX->m_bSaveAndValidate) {
            *margins[i] = GetInches(kMarginEdits[i]);
            DDV_MinMaxDouble(pDX, *margins[i], 0.0, 100.0);
        } else {
            SetInches(kMarginEdits[i], *margins[i]);
        }
    }
}

LRESULT CPrintDialogBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DRAWITEM && wParam == IDC_PRN_SKETCH && m_source) {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        const SIZE page = PageSize();
        m_source->DrawLayoutSample(item->hDC, &item->rcItem, &page);
        return TRUE;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

SIZE CPrintDialogBase::PageSize()
{
    PageInfo page { nullptr, MulDiv(2159, 1440, 254), MulDiv(2794, 1440, 254), FALSE };
    if (m_job->PrinterSettingsPtr())
        m_job->GetPageInfo(&page, FALSE);
    return page.landscape ? SIZE { page.height, page.width } : SIZE { page.width, page.height };
}

void CPrintDialogBase::Refresh(BOOL take)
{
    if (take)
        TakeValues();
    HWND sketch = ::GetDlgItem(m_hWnd, IDC_PRN_SKETCH);
    ::InvalidateRect(sketch, nullptr, TRUE);
    ::UpdateWindow(sketch);
}

BOOL CPrintDialogBase::CheckMargins()
{
    PageInfo page { nullptr, MulDiv(2159, 1440, 254), MulDiv(2794, 1440, 254), FALSE };
    if (m_job->PrinterSettingsPtr())
        m_job->GetPageInfo(&page, FALSE);
    CString message;
    if (m_source->CheckMargins(&message, &page))
        return TRUE;
    ::MessageBox(m_hWnd, message, "Glimmora", MB_OK | MB_ICONSTOP);
    return FALSE;
}

void CPrintDialogBase::OnOK()
{
    if (!TakeValues() || !CheckMargins())
        return;
    EndDialog(IDOK);
}

void CPrintDialogBase::OnCancel()
{
    TakeValues();
    EndDialog(IDCANCEL);
}

void CPrintDialogBase::OnDefaultPrinter()
{
    m_controls.OnDefaultPrinter();
    Refresh(TRUE);
}

void CPrintDialogBase::OnSpecificPrinter()
{
    m_controls.OnSpecificPrinter();
    Refresh(TRUE);
}

void CPrintDialogBase::OnPrinterChanged()
{
    m_controls.OnPrinterChanged();
    Refresh(TRUE);
}

void CPrintDialogBase::OnProperties()
{
    if (m_controls.OnProperties(FALSE))
        Refresh(TRUE);
}

void CPrintDialogBase::OnAdvanced()
{
    if (m_controls.OnProperties(TRUE))
        Refresh(TRUE);
}

void CPrintDialogBase::OnCopies()
{
    m_controls.OnCopiesChanged();
}

void CPrintDialogBase::OnSetup()
{
    if (!TakeValues())
        return;
    PrinterSettings* current = m_job->PrinterSettingsPtr();
    const PrinterSettings copy = current ? *current : PrinterSettings();
    CPrintSetupDlg setup(this, m_job, m_suffix);
    const INT_PTR result = setup.DoModal();
    if (result == IDOK) {
        m_controls.FillPrinters();
        Refresh(TRUE);
    } else if (result == kPrintFromSetup) {
        m_controls.FillPrinters();
        OnOK();
    } else {
        m_job->SetPrinterSettings(new PrinterSettings(copy));
        m_controls.Attach(m_job->PrinterSettingsPtr(), nullptr);
        m_controls.FillPrinters();
        Refresh(FALSE);
    }
}

void CPrintDialogBase::OnPreview()
{
    if (!TakeValues() || !CheckMargins())
        return;
    CPrintPreviewDlg preview(this, m_job);
    if (preview.DoModal() == IDOK)
        EndDialog(IDOK);
}

void CPrintDialogBase::OnReset()
{
    ResetLayout();
    const HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    if (PrinterSettings* settings = m_job->PrinterSettingsPtr()) {
        settings->Clear();
        settings->Resolve(m_job->GetPrinterList());
    }
    m_controls.FillPrinters();
    for (int id : kMarginEdits)
        ValidateSpinEdit(::GetDlgItem(m_hWnd, id));
    Refresh(TRUE);
    ::SetCursor(old);
}

void CPrintDialogBase::OnFont()
{
    PrintOptionsDialogData& o = Options();
    FontSpec spec;
    spec.lf = o.font.font;
    spec.color = o.font.color;
    if (spec.ChooseSimple(m_hWnd, TRUE, TRUE) == 1) {
        o.font.font = spec.lf;
        o.font.color = spec.color;
        Refresh(FALSE);
    }
}

void CPrintDialogBase::OnLayoutChanged()
{
    Refresh(TRUE);
}

// ---- images --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintImagesDlg, CPrintDialogBase)
ON_BN_CLICKED(IDC_PRN_DATA_FIELDS, OnDataFields)
ON_BN_CLICKED(IDC_PRN_FIELDS, OnFields)
ON_BN_CLICKED(IDC_PRN_FIELD_NAMES, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_FILE_NAME, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_BORDER, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_ALL_FRAMES, OnLayoutChanged)
ON_CBN_SELCHANGE(IDC_PRN_HORZ_ALIGN, OnLayoutChanged)
ON_CBN_SELCHANGE(IDC_PRN_VERT_ALIGN, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_USE_MARGINS, OnMarginMode)
ON_BN_CLICKED(IDC_PRN_USE_DIMENSIONS, OnMarginMode)
END_MESSAGE_MAP()

CPrintImagesDlg::CPrintImagesDlg(IPrintJob* job, IPrintImagesSetup* setup, LPCTSTR suffix)
    : CPrintDialogBase(IDD_PRINT_IMAGES, job, suffix)
    , m_setup(setup)
{
}

BOOL CPrintImagesDlg::OnInitDialog()
{
    m_setup->ToDialog(&m_data);
    m_useMargins = m_data.useMargins ? 1 : 0;
    const char* const horizontal[] = { "Left", "Center", "Right" };
    const char* const vertical[] = { "Top", "Center", "Bottom" };
    FillCombo(m_hWnd, IDC_PRN_HORZ_ALIGN, horizontal, 3);
    FillCombo(m_hWnd, IDC_PRN_VERT_ALIGN, vertical, 3);
    CPrintDialogBase::OnInitDialog();
    EnableDlgItemsByCheck(m_hWnd, IDC_PRN_DATA_FIELDS, IDC_PRN_FIELDS, IDC_PRN_FIELD_NAMES, 0);
    int count = 0;
    CString first;
    m_setup->GetFirstItem(&count, &first);
    CString title;
    if (count == 1)
        title.Format("Print image - %s", static_cast<LPCTSTR>(first));
    else if (count > 1)
        title.Format("Print images (%d selected files)", count);
    if (!title.IsEmpty())
        ::SetWindowText(m_hWnd, title);
    ShowMarginMode();
    return TRUE;
}

void CPrintImagesDlg::DoDataExchange(CDataExchange* pDX)
{
    CPrintDialogBase::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_PRN_DATA_FIELDS, m_data.printDataFields);
    DDX_Check(pDX, IDC_PRN_FIELD_NAMES, m_data.printFieldNames);
    DDX_Check(pDX, IDC_PRN_FILE_NAME, m_data.printFileName);
    DDX_Check(pDX, IDC_PRN_BORDER, m_data.printBorder);
    DDX_Check(pDX, IDC_PRN_ALL_FRAMES, m_data.printAllPages);
    DwordExchange(m_data.horzAlign, [&](int& v) { DDX_CBIndex(pDX, IDC_PRN_HORZ_ALIGN, v); });
    DwordExchange(m_data.vertAlign, [&](int& v) { DDX_CBIndex(pDX, IDC_PRN_VERT_ALIGN, v); });
    DDX_Radio(pDX, IDC_PRN_USE_MARGINS, m_useMargins);
    m_data.useMargins = static_cast<DWORD>(m_useMargins);
}

BOOL CPrintImagesDlg::TakeValues()
{
    if (!UpdateData(TRUE))
        return FALSE;
    m_setup->FromDialog(&m_data);
    return TRUE;
}

void CPrintImagesDlg::ResetLayout()
{
    m_setup->ResetDefaults();
    m_setup->ToDialog(&m_data);
    m_useMargins = m_data.useMargins ? 1 : 0;
    UpdateData(FALSE);
    EnableDlgItemsByCheck(m_hWnd, IDC_PRN_DATA_FIELDS, IDC_PRN_FIELDS, IDC_PRN_FIELD_NAMES, 0);
    ShowMarginMode();
}

void CPrintImagesDlg::OnDataFields()
{
    EnableDlgItemsByCheck(m_hWnd, IDC_PRN_DATA_FIELDS, IDC_PRN_FIELDS, IDC_PRN_FIELD_NAMES, 0);
    Refresh(TRUE);
}

void CPrintImagesDlg::OnFields()
{
    IFieldDocument* document = nullptr;
    FieldMaskSet* masks = m_source ? m_source->GetDocument(&document) : nullptr;
    if (masks && ShowFieldsDialog(this, kPrintUse, masks, document))
        Refresh(TRUE);
}

void CPrintImagesDlg::ShowMarginMode()
{
    const BOOL dimensions = m_useMargins == 1;
    ::SetDlgItemText(
        m_hWnd, IDC_PRN_MARGIN_GROUP, dimensions ? "D&imensions (inches)" : "&Margins (inches)");
    ::SetDlgItemText(m_hWnd, IDC_PRN_BOTTOM_LABEL, dimensions ? "Height:" : "Bottom:");
    ::SetDlgItemText(m_hWnd, IDC_PRN_RIGHT_LABEL, dimensions ? "Width:" : "Right:");
    // The group box repaints its whole face when its text changes: the controls inside it
    // are painted again over it.
    RECT group {};
    if (GetDlgItemRect(m_hWnd, IDC_PRN_MARGIN_GROUP, &group))
        ::RedrawWindow(
            m_hWnd, &group, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// A margin turns into the matching dimension and back: what the page leaves beside the other
// margin.
void CPrintImagesDlg::OnMarginMode()
{
    const int before = m_useMargins;
    if (!TakeValues() || m_useMargins == before)
        return;
    ShowMarginMode();
    const SIZE page = PageSize();
    const double width = page.cx / 1440.0;
    const double height = page.cy / 1440.0;
    PrintOptionsDialogData& o = m_data.options;
    o.marginRight = std::max(0.0, width - o.marginLeft - o.marginRight);
    o.marginBottom = std::max(0.0, height - o.marginTop - o.marginBottom);
    SetInches(IDC_PRN_MARGIN_RIGHT, o.marginRight);
    SetInches(IDC_PRN_MARGIN_BOTTOM, o.marginBottom);
    TakeValues();
    Refresh(FALSE);
}

// ---- photos --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintPhotosDlg, CPrintDialogBase)
ON_CBN_SELCHANGE(IDC_PRN_ROWS, OnLayoutChanged)
ON_CBN_SELCHANGE(IDC_PRN_COLUMNS, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_CROP, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_SELECTED_ONLY, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_BORDERLESS, OnBorderless)
END_MESSAGE_MAP()

CPrintPhotosDlg::CPrintPhotosDlg(IPrintJob* job, IPrintPhotosSetup* setup, LPCTSTR suffix)
    : CPrintDialogBase(IDD_PRINT_PHOTOS, job, suffix)
    , m_setup(setup)
{
}

BOOL CPrintPhotosDlg::OnInitDialog()
{
    m_setup->ToDialog(&m_data);
    FillNumberCombo(m_hWnd, IDC_PRN_ROWS, FALSE, 8);
    FillNumberCombo(m_hWnd, IDC_PRN_COLUMNS, FALSE, 8);
    for (int id : { IDC_PRN_GAP_HORZ, IDC_PRN_GAP_VERT })
        CreateRealSpin(::GetDlgItem(m_hWnd, id), 0.0, 100.0, 0.1, 2, nullptr, nullptr);
    CPrintDialogBase::OnInitDialog();
    EnableMargins();
    int count = 0;
    int selected = 0;
    BYTE album = 0;
    CString title;
    m_setup->GetInfo(&count, &selected, &album, &title);
    ShowCollectionInfo(m_hWnd, "photos", count, selected, title, IDC_PRN_SELECTED_ONLY);
    return TRUE;
}

void CPrintPhotosDlg::DoDataExchange(CDataExchange* pDX)
{
    CPrintDialogBase::DoDataExchange(pDX);
    DDX_CBIndex(pDX, IDC_PRN_ROWS, m_data.rowsIndex);
    DDX_CBIndex(pDX, IDC_PRN_COLUMNS, m_data.columnsIndex);
    DDX_Check(pDX, IDC_PRN_CROP, m_data.cropToFit);
    DDX_Check(pDX, IDC_PRN_SELECTED_ONLY, m_data.selectedOnly);
    DDX_Check(pDX, IDC_PRN_BORDERLESS, m_data.borderless);
    const std::pair<int, double*> gaps[] = { { IDC_PRN_GAP_HORZ, &m_data.marginHorizontal },
        { IDC_PRN_GAP_VERT, &m_data.marginVertical } };
    for (const auto& [id, value] : gaps) {
        pDX->PrepareEditCtrl(id);
        if (pDX->m_bSaveAndValidate) {
            *value = GetInches(id);
            DDV_MinMaxDouble(pDX, *value, 0.0, 100.0);
        } else {
            SetInches(id, *value);
        }
    }
}

BOOL CPrintPhotosDlg::TakeValues()
{
    if (!UpdateData(TRUE))
        return FALSE;
    m_setup->FromDialog(&m_data);
    return TRUE;
}

void CPrintPhotosDlg::ResetLayout()
{
    m_setup->ResetDefaults();
    m_setup->ToDialog(&m_data);
    UpdateData(FALSE);
    EnableMargins();
}

void CPrintPhotosDlg::EnableMargins()
{
    const BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_PRN_BORDERLESS) != BST_CHECKED;
    EnableDlgItems(m_hWnd, on, IDC_PRN_MARGIN_LEFT, IDC_PRN_MARGIN_TOP, IDC_PRN_MARGIN_RIGHT,
        IDC_PRN_MARGIN_BOTTOM, IDC_PRN_GAP_HORZ, IDC_PRN_GAP_VERT, 0);
}

void CPrintPhotosDlg::OnBorderless()
{
    EnableMargins();
    Refresh(TRUE);
}

// ---- thumbnails ----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPrintThumbnailsDlg, CPrintDialogBase)
ON_CBN_SELCHANGE(IDC_PRN_STYLE, OnStyle)
ON_CBN_SELCHANGE(IDC_PRN_ROWS, OnLayoutChanged)
ON_CBN_SELCHANGE(IDC_PRN_COLUMNS, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_FIELD_NAMES, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_FILE_NAME, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_BORDER, OnLayoutChanged)
ON_BN_CLICKED(IDC_PRN_HEADER, OnHeaderBox)
ON_BN_CLICKED(IDC_PRN_FOOTER, OnFooterBox)
ON_BN_CLICKED(IDC_PRN_ALL_PAGES, OnRange)
ON_BN_CLICKED(IDC_PRN_FROM_PAGE, OnRange)
ON_BN_CLICKED(IDC_PRN_SELECTED_ONLY, OnRange)
ON_BN_CLICKED(IDC_PRN_EDIT_HEADER, OnEditHeader)
ON_BN_CLICKED(IDC_PRN_EDIT_FOOTER, OnEditFooter)
ON_BN_CLICKED(IDC_PRN_FIELDS, OnFields)
END_MESSAGE_MAP()

CPrintThumbnailsDlg::CPrintThumbnailsDlg(
    IPrintJob* job, IPrintThumbnailsSetup* setup, LPCTSTR suffix)
    : CPrintDialogBase(IDD_PRINT_THUMBNAILS, job, suffix)
    , m_setup(setup)
{
}

BOOL CPrintThumbnailsDlg::OnInitDialog()
{
    m_setup->ToDialog(&m_data);
    // The range is never stored: every dialog starts with all pages.
    m_data.rangeMode = 0;
    m_data.from.Empty();
    m_data.to.Empty();
    FillNumberCombo(m_hWnd, IDC_PRN_ROWS, TRUE, 16);
    FillNumberCombo(m_hWnd, IDC_PRN_COLUMNS, TRUE, 16);
    const char* const styles[] = { "Thumbnails", "Data list" };
    FillCombo(m_hWnd, IDC_PRN_STYLE, styles, 2);
    CPrintDialogBase::OnInitDialog();
    EnableByStyle();
    for (int id : { IDC_PRN_FROM_SPIN, IDC_PRN_TO_SPIN })
        ::SendDlgItemMessage(m_hWnd, id, UDM_SETRANGE32, 1, 99999);
    EnableRange(FALSE);
    int count = 0;
    int selected = 0;
    BYTE album = 0;
    CString title;
    m_setup->GetInfo(&count, &selected, &album, &title);
    ShowCollectionInfo(
        m_hWnd, album ? "album" : "thumbnails", count, selected, title, IDC_PRN_SELECTED_ONLY);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRN_EDIT_HEADER), m_data.printHeader);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRN_EDIT_FOOTER), m_data.printFooter);
    return TRUE;
}

void CPrintThumbnailsDlg::DoDataExchange(CDataExchange* pDX)
{
    CPrintDialogBase::DoDataExchange(pDX);
    DwordExchange(m_data.style, [&](int& v) { DDX_CBIndex(pDX, IDC_PRN_STYLE, v); });
    DDX_Check(pDX, IDC_PRN_FIELD_NAMES, m_data.printFieldNames);
    DDX_Check(pDX, IDC_PRN_FILE_NAME, m_data.printFileName);
    DDX_Check(pDX, IDC_PRN_BORDER, m_data.printBorder);
    DDX_Check(pDX, IDC_PRN_HEADER, m_data.printHeader);
    DDX_Check(pDX, IDC_PRN_FOOTER, m_data.printFooter);
    DDX_CBIndex(pDX, IDC_PRN_ROWS, m_data.rowsIndex);
    DDX_CBIndex(pDX, IDC_PRN_COLUMNS, m_data.columnsIndex);
    const int radios[] = { IDC_PRN_ALL_PAGES, IDC_PRN_FROM_PAGE, IDC_PRN_SELECTED_ONLY };
    if (pDX->m_bSaveAndValidate) {
        for (DWORD i = 0; i < 3; ++i)
            if (::IsDlgButtonChecked(m_hWnd, radios[i]) == BST_CHECKED)
                m_data.rangeMode = i;
    } else {
        ::CheckRadioButton(
            m_hWnd, radios[0], radios[2], radios[std::min<DWORD>(m_data.rangeMode, 2)]);
    }
    DDX_Text(pDX, IDC_PRN_FROM, m_data.from);
    DDX_Text(pDX, IDC_PRN_TO, m_data.to);
}

BOOL CPrintThumbnailsDlg::TakeValues()
{
    if (!UpdateData(TRUE))
        return FALSE;
    m_setup->FromDialog(&m_data);
    return TRUE;
}

void CPrintThumbnailsDlg::ResetLayout()
{
    m_setup->ResetDefaults();
    m_setup->ToDialog(&m_data);
    m_data.rangeMode = 0;
    m_data.from.Empty();
    m_data.to.Empty();
    UpdateData(FALSE);
    EnableByStyle();
    EnableRange(FALSE);
}

void CPrintThumbnailsDlg::EnableByStyle()
{
    const BOOL list = ::SendDlgItemMessage(m_hWnd, IDC_PRN_STYLE, CB_GETCURSEL, 0, 0) == 1;
    EnableDlgItems(m_hWnd, list, IDC_PRN_FIELDS, IDC_PRN_FIELD_NAMES, 0);
    EnableDlgItems(m_hWnd, !list, IDC_PRN_FILE_NAME, IDC_PRN_COLUMNS, 0);
}

void CPrintThumbnailsDlg::EnableRange(BOOL on)
{
    EnableDlgItems(m_hWnd, on, IDC_PRN_FROM, IDC_PRN_TO, IDC_PRN_FROM_SPIN, IDC_PRN_TO_SPIN, 0);
    if (!on) {
        ::SetDlgItemText(m_hWnd, IDC_PRN_FROM, "");
        ::SetDlgItemText(m_hWnd, IDC_PRN_TO, "");
    }
}

void CPrintThumbnailsDlg::OnStyle()
{
    EnableByStyle();
    Refresh(TRUE);
}

void CPrintThumbnailsDlg::OnHeaderBox()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRN_EDIT_HEADER),
        ::IsDlgButtonChecked(m_hWnd, IDC_PRN_HEADER) == BST_CHECKED);
    Refresh(TRUE);
}

void CPrintThumbnailsDlg::OnFooterBox()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRN_EDIT_FOOTER),
        ::IsDlgButtonChecked(m_hWnd, IDC_PRN_FOOTER) == BST_CHECKED);
    Refresh(TRUE);
}

void CPrintThumbnailsDlg::OnRange()
{
    EnableRange(::IsDlgButtonChecked(m_hWnd, IDC_PRN_FROM_PAGE) == BST_CHECKED);
}

void CPrintThumbnailsDlg::EditSections(BOOL header)
{
    CString* sections = header ? m_data.header : m_data.footer;
    BYTE album = 0;
    m_setup->GetInfo(nullptr, nullptr, &album, nullptr);
    CHeaderFooterDlg editor(this, header, album, sections);
    if (editor.DoModal() != IDOK)
        return;
    for (int i = 0; i < 3; ++i)
        sections[i] = editor.m_sections[i];
    Refresh(TRUE);
}

void CPrintThumbnailsDlg::OnEditHeader()
{
    EditSections(TRUE);
}

void CPrintThumbnailsDlg::OnEditFooter()
{
    EditSections(FALSE);
}

void CPrintThumbnailsDlg::OnFields()
{
    IFieldDocument* document = nullptr;
    FieldMaskSet* masks = m_source ? m_source->GetDocument(&document) : nullptr;
    if (masks && ShowFieldsDialog(this, kPrintUse, masks, document))
        Refresh(TRUE);
}

// ---- the header/footer editor --------------------------------------------------------------

namespace {

const int kSectionEdits[3] = { IDC_HF_LEFT, IDC_HF_CENTER, IDC_HF_RIGHT };
const char* const kSectionTargets[3]
    = { "into left section", "into center section", "into right section" };

} // namespace

BEGIN_MESSAGE_MAP(CHeaderFooterDlg, CContextHelpDialog)
ON_EN_SETFOCUS(IDC_HF_LEFT, OnLeftFocus)
ON_EN_SETFOCUS(IDC_HF_CENTER, OnCenterFocus)
ON_EN_SETFOCUS(IDC_HF_RIGHT, OnRightFocus)
ON_BN_CLICKED(IDC_HF_INSERT, OnInsert)
END_MESSAGE_MAP()

CHeaderFooterDlg::CHeaderFooterDlg(CWnd* parent, BOOL header, BOOL album, const CString sections[3])
    : m_header(header)
    , m_album(album)
{
    m_pParentWnd = parent;
    for (int i = 0; i < 3; ++i)
        m_sections[i] = sections ? sections[i] : CString();
}

INT_PTR CHeaderFooterDlg::DoModal()
{
    InitModalIndirect(FindPrintDialog(IDD_HEADER_FOOTER), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CHeaderFooterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ::SetWindowText(m_hWnd, m_header ? "Header" : "Footer");
    for (int i = 0; i < 3; ++i)
        ::SetDlgItemText(m_hWnd, kSectionEdits[i], m_sections[i]);
    Target(0);
    return TRUE;
}

void CHeaderFooterDlg::Target(int index)
{
    m_target = index;
    ::SetDlgItemText(m_hWnd, IDC_HF_TARGET, kSectionTargets[index]);
}

void CHeaderFooterDlg::OnLeftFocus()
{
    Target(0);
}

void CHeaderFooterDlg::OnCenterFocus()
{
    Target(1);
}

void CHeaderFooterDlg::OnRightFocus()
{
    Target(2);
}

void CHeaderFooterDlg::OnInsert()
{
    ComPtr<ITextTemplate> engine;
    if (FAILED(CreateTextTemplateEngine(engine.GetAddressOf())) || !engine)
        return;
    TemplateValueList values;
    AddSpecialTemplateFields(values,
        kTemplateTime | kTemplateDate | kTemplateLongDate | kTemplatePageNumber
            | kTemplateImageIndex | kTemplateTotalPages | kTemplateTotalImages
            | (m_album ? kTemplateAlbumName : 0),
        FALSE, m_album);
    POINT at {};
    ::GetCursorPos(&at);
    HWND edit = ::GetDlgItem(m_hWnd, kSectionEdits[m_target]);
    engine->ShowFieldMenu(edit, at.x, at.y, nullptr, FALSE, &values);
    FreeTemplateValues(values);
}

void CHeaderFooterDlg::OnOK()
{
    for (int i = 0; i < 3; ++i)
        m_sections[i] = GetDlgItemString(m_hWnd, kSectionEdits[i]);
    EndDialog(IDOK);
}

// ---- installing ----------------------------------------------------------------------------

namespace {

template <class Dialog, class Setup>
HRESULT RunDialog(IPrintJob* job, IUnknown* setup, DWORD* result, LPCTSTR section)
{
    if (!job || !setup)
        return E_INVALIDARG;
    Dialog dialog(job, static_cast<Setup*>(setup), section);
    const INT_PTR answer = dialog.DoModal();
    if (answer < 0)
        return E_FAIL;
    if (result)
        *result = answer == IDOK ? 1 : 2;
    return S_OK;
}

} // namespace

void InstallPrintDialogs()
{
    SetPrintDialogRunner(PrintDialogKind::Images, RunDialog<CPrintImagesDlg, IPrintImagesSetup>);
    SetPrintDialogRunner(
        PrintDialogKind::Thumbnails, RunDialog<CPrintThumbnailsDlg, IPrintThumbnailsSetup>);
    SetPrintDialogRunner(PrintDialogKind::Photos, RunDialog<CPrintPhotosDlg, IPrintPhotosSetup>);
    SetPrintProgressRunner(RunPrintProgress);
}
