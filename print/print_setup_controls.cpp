// print/print_setup_controls.cpp
//
// The printer controls binder, the "Print setup" dialog and the two section helpers that the
// frames and the contact sheet use. Every handler changes the bound record at once; the
// owners save it only on OK or when printing.
#include "print/print_setup_controls.h"

#include "platform/ole/com_ptr.h"
#include "print/print_preview.h"

#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/spin_control.h"
#include "core/settings.h"
#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/print_dialogs.h"

#include <algorithm>

namespace {

// Icon resource ids that ShowOrientationIcon loads from the module of the running executable.
constexpr UINT kPortraitIcon = 426;
constexpr UINT kLandscapeIcon = 425;
// Dialog result of the Print button and of an accepted preview. It differs from IDOK, the one
// result on which ShowPrintSetupDialog saves.
constexpr int kPrintSetupControlsPrintFromSetup = 115;

// Like Enable and Check, accepts a null window: Item gives null for a control the dialog's table
// leaves out, so callers need not test for it.
void SetText(HWND control, const CString& text)
{
    if (control)
        ::SetWindowText(control, text);
}

void Enable(HWND control, BOOL on)
{
    if (control)
        ::EnableWindow(control, on);
}

void Check(HWND control, BOOL on)
{
    if (control)
        ::SendMessage(control, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Gives the row the combo chose, or a negative value when the text could not be added; the data is
// attached only to a row that exists.
int AddComboItem(HWND combo, const CString& text, DWORD_PTR data)
{
    const LRESULT row
        = ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCTSTR(text)));
    if (row >= 0)
        ::SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(data));
    return static_cast<int>(row);
}

// Shows the wait cursor for the life of the object: talking to a driver may take a while.
class WaitCursor {
public:
    WaitCursor()
        : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT)))
    {
    }
    ~WaitCursor() { ::SetCursor(m_old); }

private:
    HCURSOR m_old;
};

} // namespace

// A missing setting reads as 0, so the advanced dialog stays off until the setting is given a
// nonzero value.
BOOL AdvancedPropertiesAllowed()
{
    return ReadSettingDword("PrinterSettings", "AdvancedProperties", 0) != 0;
}

// Looks each window up once and keeps its handle, so the dialog's controls must exist by now. A
// missing control or an id of 0 is stored as null and the call still succeeds; controls absent
// from the table keep the handle they had.
HRESULT PrintSetupControls::Bind(HWND dialog, const Binding* table, int count)
{
    if (!dialog || !table || count <= 0)
        return E_INVALIDARG;
    m_dialog = dialog;
    for (int i = 0; i < count; ++i)
        if (table[i].control >= 0 && table[i].control < kControlCount)
            m_controls[table[i].control]
                = table[i].id ? ::GetDlgItem(dialog, table[i].id) : nullptr;
    return S_OK;
}

// Keeps the pointers without copying, so both objects must outlive their use here. A null list
// leaves the earlier one in place; null settings fail before either member changes.
HRESULT PrintSetupControls::Attach(PrinterSettings* settings, PrinterList* list)
{
    if (!settings)
        return E_INVALIDARG;
    m_settings = settings;
    if (list)
        m_list = list;
    return S_OK;
}

// Looks the printer up by the record's device name at each call, so it follows a change of printer
// without a cached pointer. Capabilities are loaded before it returns, because the callers read
// the supported fields, papers, extents and resolutions straight away. Null when the list has no
// printer of that name.
PrinterInfo* PrintSetupControls::CurrentPrinter() const
{
    if (!m_settings || !m_list)
        return nullptr;
    PrinterInfo* printer = m_list->Find(m_settings->m_deviceName);
    if (printer)
        printer->LoadCapabilities();
    return printer;
}

// Points into the bound record: a write through this pointer is a change of the settings.
DEVMODEA* PrintSetupControls::Mode() const
{
    return m_settings ? AsDevMode(m_settings->m_devMode) : nullptr;
}

// Each row carries the pointer that Find gives for its name. Refresh selects a row by that same
// pointer, so the rows must be refilled if the list ever replaces its printer objects.
int PrintSetupControls::FillPrinters()
{
    HWND combo = Item(Printers);
    if (combo && m_list) {
        ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
        // The list is a map by name, so the names come in order; the combo keeps that order.
        for (const std::string& name : m_list->Names())
            AddComboItem(
                combo, name.c_str(), reinterpret_cast<DWORD_PTR>(m_list->Find(name.c_str())));
    }
    const std::string defaultName = m_list ? m_list->DefaultName() : std::string();
    if (defaultName.empty())
        Enable(Item(DefaultRadio), FALSE);
    else
        SetText(Item(DefaultName), defaultName.c_str());
    // Comes after the rows are in, since selecting the current printer needs its row to be there.
    Refresh(TRUE, TRUE);
    return 1;
}

// Shows the record in the bound controls. The two flags let a handler leave alone the radio
// buttons or the printer combo that the person has just operated. Without a known printer or a
// device mode it returns early and the controls keep what they show.
void PrintSetupControls::Refresh(BOOL radios, BOOL printerSelection)
{
    PrinterInfo* printer = CurrentPrinter();
    DEVMODEA* mode = Mode();
    if (!printer || !mode)
        return;
    const BOOL following = (m_settings->m_flags & PRINTER_SETTINGS_FOLLOW_DEFAULT) != 0;
    if (radios) {
        Check(Item(DefaultRadio), following);
        Check(Item(SpecificRadio), !following);
    }
    if (printerSelection && Item(Printers)) {
        // While the default printer is followed the combo shows no choice; the default's name has
        // its own control.
        if (following)
            ::SendMessage(Item(Printers), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        else
            ComboSelectItemData(Item(Printers), reinterpret_cast<DWORD_PTR>(printer));
    }
    Enable(Item(DefaultName), following);
    SetText(Item(Port), printer->port.c_str());
    SetText(Item(Driver), printer->driver.c_str());
    CString comment(printer->comment.c_str());
    // Puts a comment of several lines on one: "Room 2\r\nColour" becomes "Room 2; Colour".
    comment.Replace("\r\n", "; ");
    SetText(Item(Comment), comment);
    CString attributes;
    printer->AttributesText(attributes);
    SetText(Item(Attributes), attributes);

    const DWORD fields = printer->fields;
    const BOOL orientation = (fields & DM_ORIENTATION) != 0;
    // A driver without orientation support counts as portrait whatever the record holds, so
    // Portrait is checked and both buttons are disabled.
    const BOOL landscape = orientation && mode->dmOrientation == DMORIENT_LANDSCAPE;
    Check(Item(Portrait), !landscape);
    Check(Item(Landscape), landscape);
    Enable(Item(Portrait), orientation);
    Enable(Item(Landscape), orientation);
    ShowOrientationIcon(landscape);

    if (HWND combo = Item(PaperSize)) {
        const BOOL supported = (fields & DM_PAPERSIZE) != 0;
        ::EnableWindow(combo, supported);
        ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
        if (supported) {
            // Ids and names are parallel arrays: paperNames needs an entry for every paperIds
            // entry. The bins below follow the same rule.
            for (size_t i = 0; i < printer->paperIds.size(); ++i)
                AddComboItem(combo, printer->paperNames[i].c_str(), printer->paperIds[i]);
            // The member is a signed short; the cast to WORD stops a large id from being
            // sign-extended, so that 0x8001 is looked up as 32769 and not as a negative number.
            ComboSelectItemData(combo, static_cast<WORD>(mode->dmPaperSize));
        }
    }
    ShowCustomSize(printer);

    if (HWND combo = Item(PaperSource)) {
        ::EnableWindow(combo, (fields & DM_DEFAULTSOURCE) != 0);
        ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
        for (size_t i = 0; i < printer->binIds.size(); ++i)
            AddComboItem(combo, printer->binNames[i].c_str(), printer->binIds[i]);
        ComboSelectItemData(combo, static_cast<WORD>(mode->dmDefaultSource));
    }

    if (HWND combo = Item(Resolution)) {
        ::EnableWindow(combo, (fields & DM_YRESOLUTION) != 0);
        ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
        // One number is enough only if every resolution is square. With 600 x 600 alone the row
        // reads "600 dpi"; once 1200 x 600 is also offered, the first reads "600 x 600 dpi".
        const bool square = std::all_of(printer->resolutions.begin(), printer->resolutions.end(),
            [](const POINT& r) { return r.x == r.y; });
        for (const POINT& r : printer->resolutions) {
            CString text;
            if (square)
                text.Format("%ld dpi", static_cast<long>(r.x));
            else
                text.Format("%ld x %ld dpi", static_cast<long>(r.x), static_cast<long>(r.y));
            // Packs x into the low word and y into the high one: 600 x 300 gives 0x012C0258.
            // OnResolutionChanged unpacks the same layout, so the two must change together.
            AddComboItem(
                combo, text, static_cast<DWORD_PTR>(static_cast<DWORD>(MAKELONG(r.x, r.y))));
        }
        // Zero or negative print quality is no dpi figure (negative values are the generic draft
        // to high grades), so no row can match and the selection is cleared.
        if (mode->dmPrintQuality >= 1)
            ComboSelectItemData(combo,
                static_cast<DWORD_PTR>(
                    static_cast<DWORD>(MAKELONG(mode->dmPrintQuality, mode->dmYResolution))));
        else
            ::SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }

    if (HWND edit = Item(Copies)) {
        HWND spin = Item(CopiesSpin);
        if (fields & DM_COPIES) {
            const int maximum = printer->maxCopies > 0 ? printer->maxCopies : 999;
            // A record with 0 copies is shown as 1.
            const int value = std::clamp<int>(mode->dmCopies, 1, maximum);
            CString text;
            text.Format("%d", value);
            // The range goes in before the position, because an up-down control limits a new
            // position to its current range.
            if (spin) {
                ::SendMessage(spin, UDM_SETRANGE32, 1, maximum);
                ::SendMessage(spin, UDM_SETPOS32, 0, value);
            }
            ::SetWindowText(edit, text);
            ::EnableWindow(edit, maximum > 1);
            Enable(spin, maximum > 1);
        } else {
            ::SetWindowText(edit, "1");
            ::EnableWindow(edit, FALSE);
            Enable(spin, FALSE);
        }
    }
}

void PrintSetupControls::ShowOrientationIcon(BOOL landscape)
{
    HWND picture = Item(OrientationIcon);
    if (!picture)
        return;
    HICON icon = ::LoadIcon(
        ::GetModuleHandle(nullptr), MAKEINTRESOURCE(landscape ? kLandscapeIcon : kPortraitIcon));
    // Icons from LoadIcon are shared, so neither the new nor the replaced one is destroyed. If
    // loading fails the old picture stays.
    if (icon)
        ::SendMessage(picture, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

// Shows the paper's size in the two edits, which accept typing only for the user-defined size. A
// dialog may have just one of them.
void PrintSetupControls::ShowCustomSize(PrinterInfo* printer)
{
    HWND width = Item(CustomWidth);
    HWND length = Item(CustomLength);
    DEVMODEA* mode = Mode();
    if ((!width && !length) || !mode || !printer)
        return;
    const BOOL supported = (printer->fields & DM_PAPERSIZE) != 0;
    const BOOL custom = supported && mode->dmPaperSize == DMPAPER_USER;
    Enable(width, custom);
    Enable(length, custom);
    if (!supported) {
        SetText(width, "");
        SetText(length, "");
        return;
    }
    SIZE size { mode->dmPaperWidth, mode->dmPaperLength };
    // A standard size takes its dimensions from the printer; the user-defined one keeps the width
    // and length from the record.
    if (mode->dmPaperSize != DMPAPER_USER)
        printer->GetPaperDimensions(static_cast<WORD>(mode->dmPaperSize), &size);
    // The device mode counts tenths of a millimetre and the edits take twips: 254 tenths and 1440
    // twips are both one inch. Letter width, 2159, becomes 12240 twips, or 8.5 inches.
    auto twips = [](LONG tenths) { return MulDiv(tenths, 1440, 254); };
    if (width)
        SetEditInches(
            width, twips(size.cx), twips(printer->minExtent.cx), twips(printer->maxExtent.cx));
    if (length)
        SetEditInches(
            length, twips(size.cy), twips(printer->minExtent.cy), twips(printer->maxExtent.cy));
}

void PrintSetupControls::OnPrinterChanged()
{
    const CString name = ComboGetSelText(Item(Printers));
    if (name.IsEmpty() || !m_settings)
        return;
    WaitCursor wait;
    m_settings->SelectPrinter(m_list, name);
    // The combo already shows the pick, so its selection is left alone; the radio buttons are set
    // again from the record's flags.
    Refresh(TRUE, FALSE);
}

void PrintSetupControls::OnDefaultPrinter()
{
    if (!m_settings)
        return;
    WaitCursor wait;
    m_settings->UseDefaultPrinter(m_list);
    Refresh(FALSE, TRUE);
}

void PrintSetupControls::OnSpecificPrinter()
{
    if (!m_settings)
        return;
    // Only the flag is cleared. The device name stays, so the refresh selects in the combo the
    // printer that was in use until now.
    m_settings->m_flags &= ~PRINTER_SETTINGS_FOLLOW_DEFAULT;
    Refresh(FALSE, TRUE);
}

void PrintSetupControls::OnPaperSizeChanged()
{
    const DWORD_PTR paper = ComboGetSelData(Item(PaperSize));
    // The combo answers -1 when no row is selected; the record then stays as it is.
    if (!m_settings || paper == static_cast<DWORD_PTR>(-1))
        return;
    m_settings->SetPaperSize(static_cast<short>(paper), m_list);
    ShowCustomSize(CurrentPrinter());
}

// Reads one edit, limits it to what the printer takes and stores it in tenths of a millimetre.
// With a maximum width of 2159, typing 9 inches gives 12960 twips, then 2286 tenths, stored as
// 2159. Text that cannot be read as a length changes nothing.
void PrintSetupControls::OnCustomSizeChanged(BOOL width)
{
    PrinterInfo* printer = CurrentPrinter();
    DEVMODEA* mode = Mode();
    HWND edit = Item(width ? CustomWidth : CustomLength);
    int twips = 0;
    if (!printer || !mode || !edit || !GetEditInches(edit, &twips))
        return;
    const LONG tenths = MulDiv(twips, 254, 1440);
    if (width) {
        mode->dmPaperWidth = static_cast<short>(
            std::clamp<LONG>(tenths, printer->minExtent.cx, printer->maxExtent.cx));
        // A driver heeds a device mode member only when its bit in dmFields is set.
        mode->dmFields |= DM_PAPERWIDTH;
    } else {
        mode->dmPaperLength = static_cast<short>(
            std::clamp<LONG>(tenths, printer->minExtent.cy, printer->maxExtent.cy));
        mode->dmFields |= DM_PAPERLENGTH;
    }
    // Writes the stored size back, so the person sees the limited value and not the typed one.
    ShowCustomSize(printer);
}

void PrintSetupControls::OnResolutionChanged()
{
    const DWORD_PTR data = ComboGetSelData(Item(Resolution));
    if (!m_settings || data == static_cast<DWORD_PTR>(-1))
        return;
    m_settings->SetResolution(static_cast<short>(LOWORD(static_cast<DWORD>(data))),
        static_cast<short>(HIWORD(static_cast<DWORD>(data))));
}

void PrintSetupControls::OnPaperSourceChanged()
{
    const DWORD_PTR bin = ComboGetSelData(Item(PaperSource));
    if (m_settings && bin != static_cast<DWORD_PTR>(-1))
        m_settings->SetPaperSource(static_cast<short>(bin));
}

void PrintSetupControls::OnOrientation(short orientation)
{
    if (!m_settings)
        return;
    m_settings->SetOrientation(orientation);
    // The click has already moved the radio button; the picture is all that is left to update.
    ShowOrientationIcon(orientation == DMORIENT_LANDSCAPE);
}

void PrintSetupControls::OnCopiesChanged()
{
    PrinterInfo* printer = CurrentPrinter();
    DEVMODEA* mode = Mode();
    HWND edit = Item(Copies);
    if (!printer || !mode || !edit || !(printer->fields & DM_COPIES))
        return;
    const int maximum = printer->maxCopies > 0 ? printer->maxCopies : 1000;
    const CString text = GetDlgItemString(m_dialog, ::GetDlgCtrlID(edit));
    const int typed = static_cast<short>(atoi(text));
    // Empty or non-numeric text reads as 0 and so becomes 1.
    const int value = std::clamp(typed, 1, maximum);
    // The edit is rewritten only when the number had to change. This spares the caret during
    // normal typing, and a handler run by the edit's change notification ends after one correction
    // instead of calling itself again and again.
    if (value != typed) {
        CString shown;
        shown.Format("%d", value);
        ::SetWindowText(edit, shown);
    }
    mode->dmCopies = static_cast<short>(value);
    mode->dmFields |= DM_COPIES;
}

BOOL PrintSetupControls::OnProperties(BOOL advanced)
{
    if (!m_settings)
        return FALSE;
    WaitCursor wait;
    if (!m_settings->ShowProperties(m_dialog, m_list, advanced))
        return FALSE;
    // The driver's dialog may have changed paper, orientation or resolution, so those are shown
    // anew; the printer choice is left as displayed.
    Refresh(FALSE, FALSE);
    return TRUE;
}

// ---- the "Print setup" dialog ------------------------------------------------------------

namespace {

// Copies and its spin have id 0, so the shared code finds null windows and skips them here.
const PrintSetupControls::Binding kSetupBindings[] = {
    { PrintSetupControls::Printers, IDC_PRN_PRINTERS },
    { PrintSetupControls::DefaultRadio, IDC_PRN_DEFAULT_PRINTER },
    { PrintSetupControls::SpecificRadio, IDC_PRN_SPECIFIC_PRINTER },
    { PrintSetupControls::DefaultName, IDC_PRN_DEFAULT_NAME },
    { PrintSetupControls::Port, IDC_PRN_PORT },
    { PrintSetupControls::Driver, IDC_PRN_DRIVER },
    { PrintSetupControls::Comment, IDC_PRN_COMMENT },
    { PrintSetupControls::Attributes, IDC_PRN_ATTRIBUTES },
    { PrintSetupControls::PaperSource, IDC_PRN_PAPER_SOURCE },
    { PrintSetupControls::PaperSize, IDC_PRN_PAPER_SIZE },
    { PrintSetupControls::CustomWidth, IDC_PRN_CUSTOM_WIDTH },
    { PrintSetupControls::CustomLength, IDC_PRN_CUSTOM_LENGTH },
    { PrintSetupControls::Copies, 0 },
    { PrintSetupControls::CopiesSpin, 0 },
    { PrintSetupControls::OrientationIcon, IDC_PRN_ORIENTATION_ICON },
    { PrintSetupControls::Portrait, IDC_PRN_PORTRAIT },
    { PrintSetupControls::Landscape, IDC_PRN_LANDSCAPE },
    { PrintSetupControls::Resolution, IDC_PRN_RESOLUTION },
    { PrintSetupControls::Properties, IDC_PRN_PROPERTIES },
    { PrintSetupControls::Advanced, IDC_PRN_ADVANCED },
};

} // namespace

// The custom sizes are read when their edit loses the focus, not at each keystroke; a half-typed
// number would otherwise be limited and rewritten under the person's hands.
BEGIN_MESSAGE_MAP(CPrintSetupDlg, CContextHelpDialog)
ON_CBN_SELCHANGE(IDC_PRN_PRINTERS, OnPrinterChanged)
ON_BN_CLICKED(IDC_PRN_DEFAULT_PRINTER, OnDefaultPrinter)
ON_BN_CLICKED(IDC_PRN_SPECIFIC_PRINTER, OnSpecificPrinter)
ON_CBN_SELCHANGE(IDC_PRN_PAPER_SIZE, OnPaperSize)
ON_EN_KILLFOCUS(IDC_PRN_CUSTOM_WIDTH, OnCustomWidth)
ON_EN_KILLFOCUS(IDC_PRN_CUSTOM_LENGTH, OnCustomLength)
ON_CBN_SELCHANGE(IDC_PRN_RESOLUTION, OnResolution)
ON_CBN_SELCHANGE(IDC_PRN_PAPER_SOURCE, OnPaperSource)
ON_BN_CLICKED(IDC_PRN_PORTRAIT, OnPortrait)
ON_BN_CLICKED(IDC_PRN_LANDSCAPE, OnLandscape)
ON_BN_CLICKED(IDC_PRN_PROPERTIES, OnProperties)
ON_BN_CLICKED(IDC_PRN_ADVANCED, OnAdvanced)
ON_BN_CLICKED(IDC_PRN_RESET, OnReset)
ON_BN_CLICKED(IDC_PRN_PRINT, OnPrint)
ON_BN_CLICKED(IDC_PRN_PREVIEW, OnPreview)
END_MESSAGE_MAP()

CPrintSetupDlg::CPrintSetupDlg(CWnd* parent, IPrintJob* job, LPCTSTR suffix)
    : m_job(job)
    , m_suffix(suffix ? suffix : "")
{
    m_pParentWnd = parent;
}

INT_PTR CPrintSetupDlg::DoModal()
{
    // The template must be set before the base DoModal, which creates the window from it.
    InitModalIndirect(FindPrintDialog(IDD_PRINT_SETUP), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL CPrintSetupDlg::OnInitDialog()
{
    // The order matters: the base call first, then the handles, then the record and list, and
    // filling last because it reads all of them.
    CDialog::OnInitDialog();
    PrinterSettings* settings = m_job->GetPrinterSettings(m_suffix);
    m_controls.Bind(m_hWnd, kSetupBindings, static_cast<int>(std::size(kSetupBindings)));
    m_controls.Attach(settings, m_job->GetPrinterList());
    m_controls.FillPrinters();
    if (!m_job->GetSource()) {
        // Disabled as well as hidden, since a hidden button that is still enabled can be reached
        // by its keyboard mnemonic.
        EnableDlgItems(m_hWnd, FALSE, IDC_PRN_PRINT, IDC_PRN_PREVIEW, 0);
        ShowDlgItems(m_hWnd, SW_HIDE, IDC_PRN_PRINT, IDC_PRN_PREVIEW, 0);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PRN_ADVANCED), AdvancedPropertiesAllowed());
    return TRUE;
}

void CPrintSetupDlg::OnPrinterChanged()
{
    m_controls.OnPrinterChanged();
}
void CPrintSetupDlg::OnDefaultPrinter()
{
    m_controls.OnDefaultPrinter();
}
void CPrintSetupDlg::OnSpecificPrinter()
{
    m_controls.OnSpecificPrinter();
}
void CPrintSetupDlg::OnPaperSize()
{
    m_controls.OnPaperSizeChanged();
}
void CPrintSetupDlg::OnCustomWidth()
{
    m_controls.OnCustomSizeChanged(TRUE);
}
void CPrintSetupDlg::OnCustomLength()
{
    m_controls.OnCustomSizeChanged(FALSE);
}
void CPrintSetupDlg::OnResolution()
{
    m_controls.OnResolutionChanged();
}
void CPrintSetupDlg::OnPaperSource()
{
    m_controls.OnPaperSourceChanged();
}
void CPrintSetupDlg::OnPortrait()
{
    m_controls.OnOrientation(DMORIENT_PORTRAIT);
}
void CPrintSetupDlg::OnLandscape()
{
    m_controls.OnOrientation(DMORIENT_LANDSCAPE);
}
void CPrintSetupDlg::OnProperties()
{
    m_controls.OnProperties(FALSE);
}
void CPrintSetupDlg::OnAdvanced()
{
    m_controls.OnProperties(TRUE);
}

void CPrintSetupDlg::OnReset()
{
    WaitCursor wait;
    PrinterSettings* settings = m_controls.Settings();
    if (!settings)
        return;
    // Empties the record, then lets Resolve complete it against the installed printers before the
    // controls read it. Like any other change here, this reaches the saved settings only if the
    // owner saves.
    settings->Clear();
    settings->Resolve(m_controls.List());
    m_controls.FillPrinters();
}

void CPrintSetupDlg::OnPrint()
{
    // Nothing is copied or saved here: the handlers have already put each change into the job's
    // record.
    EndDialog(kPrintSetupControlsPrintFromSetup);
}

void CPrintSetupDlg::OnPreview()
{
    IPrintSource* source = m_job->GetSource();
    if (!source)
        return;
    // Starts as a Letter page, 12240 x 15840 twips, which stands when the job has no printer
    // settings; otherwise the job fills in the page.
    PageInfo page { nullptr, MulDiv(2159, 1440, 254), MulDiv(2794, 1440, 254), FALSE };
    if (m_job->PrinterSettingsPtr())
        m_job->GetPageInfo(&page, FALSE);
    CString message;
    // Margins the source rejects stop the preview; its message is shown and the dialog stays open
    // for a correction.
    if (!source->CheckMargins(&message, &page)) {
        ::MessageBox(m_hWnd, message, "Glimmora", MB_OK | MB_ICONSTOP);
        return;
    }
    CPrintPreviewDlg preview(this, m_job);
    // Accepting the preview counts as pressing Print; any other result returns to this dialog.
    if (preview.DoModal() == IDOK)
        EndDialog(kPrintSetupControlsPrintFromSetup);
}

// Returns -1 when no job can be created, otherwise the dialog's result. The job is held until
// after the save.
INT_PTR ShowPrintSetupDialog(HWND parent, LPCTSTR suffix)
{
    ComPtr<IPrintJob> job;
    if (FAILED(CreatePrintJob(job.GetAddressOf())))
        return -1;
    // The dialog asks the job for its settings again by the same suffix, so saving this pointer
    // relies on both calls giving the same record.
    PrinterSettings* settings = job->GetPrinterSettings(suffix);
    CPrintSetupDlg dialog(CWnd::FromHandle(parent), job.Get(), suffix);
    const INT_PTR result = dialog.DoModal();
    if (result == IDOK && settings)
        settings->Save(suffix);
    return result;
}

void GetSectionPrinterSettings(PrinterSettings* out, LPCTSTR suffix)
{
    if (!out)
        return;
    ComPtr<IPrintJob> job;
    if (FAILED(CreatePrintJob(job.GetAddressOf())))
        return;
    // Copied out because the job is released on return. If the job or its settings cannot be had,
    // out keeps its former contents, so the caller should pass a record that is already usable.
    if (PrinterSettings* settings = job->GetPrinterSettings(suffix))
        *out = *settings;
}
