// print/contact_sheet_pages.cpp
//
// The contact sheet's settings pages. A change in any control saves the page into the layout
// (without checks) and renders the preview again; the output page checks the destination
// folder only when the wizard moves on.
#include "print/contact_sheet_pages.h"

#include "core/corva_doc.h"
#include "core/default_actions.h"
#include "core/dialogs/border_3d_dialog.h"
#include "core/dialogs/dialog_functions.h"
#include "core/dialogs/gradient_fill_dialog.h"
#include "core/dialogs/spin_control.h"
#include "core/dialogs/text_template_dialog.h"
#include "core/file_functions.h"
#include "core/look_alike_search.h"
#include "core/picture_frame.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_file_dialogs.h"
#include "mosaic/thumbnail_appearance_dialog.h"
#include "platform/afx/cmd_target.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/imaging/kit_paint.h"
#include "platform/win32/comctl/comctl.h"
#include "print/contact_sheet_render.h"
#include "print/print_setup_controls.h"
#include "print/printer_settings.h"
#include "resources/corvan/contact_sheet_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Runs the dialogs that edit one shared ContactSheetLayout. DoDataExchange moves values both ways:
// it reads the controls into locals and, on most pages, writes the layout only after every
// exchange has passed. On the layout, background and text pages a control change goes through
// SaveAndRefresh, which saves the page and then renders the preview from the layout. m_loading
// must be set while code fills the controls, or their change messages would save half-filled
// pages. The output and action pages store their values only when an exchange is run on them.
constexpr LPCTSTR kHistorySection = "Contact Sheet";
// The folder history lives under the "General" section; kHistorySection serves the image histories
// of the background page.
constexpr int kHistoryValues = 10; // "LRUDestFolder0" to "LRUDestFolder9"
// The row number is what backKind and frameKind store (0 colour, 1 image, 2 gradient), so the
// order must not change.
const char* const kKinds[] = { "Color", "Image", "Gradient fill" };
// The small picture buttons: choose a file or folder, and a gradient's settings.
constexpr UINT kBrowseIcon = 320;
constexpr UINT kGradientIcon = 335;
constexpr UINT kBrowseTip = 59489; // "Browse"
constexpr UINT kGradientTip = 59692; // "Gradient properties"
// Row numbers are stored as hAlignFlags, so this order is fixed too.
const char* const kAlignments[] = { "Left", "Center", "Right" };
// Row numbers are stored as thumbTextPos: 0 top, 1 bottom, 2 right, 3 left.
const char* const kPositions[] = { "Top", "Bottom", "Right", "Left" };

void FillList(HWND dialog, int id, const char* const* texts, int count)
{
    HWND combo = ::GetDlgItem(dialog, id);
    ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    // Rows are added in array order so that the selected row equals the array index, which the
    // pages store as the setting.
    for (int i = 0; i < count; ++i)
        ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
}

template <size_t N> void FillList(HWND dialog, int id, const char* const (&texts)[N])
{
    // The count comes from the array type, so adding a text needs no change at the calls.
    FillList(dialog, id, texts, static_cast<int>(N));
}

// A DWORD or int member through an int exchange.
template <typename T, typename Exchange> void IntExchange(T& field, Exchange exchange)
{
    // The DDX routines want an int reference. A copy is passed and cast back, which avoids
    // aliasing a DWORD as an int.
    int value = static_cast<int>(field);
    exchange(value);
    field = static_cast<T>(value);
}

void DDX_ListIndex(CDataExchange* pDX, int id, DWORD& value)
{
    IntExchange(value, [&](int& v) {
        DDX_CBIndex(pDX, id, v);
        // With no row selected the index is -1. Stored as a DWORD that would be 4294967295, and a
        // later limit of 2 would turn it into "Gradient fill", so it becomes row 0.
        if (pDX->m_bSaveAndValidate && v < 0)
            v = 0;
    });
}

void DDX_Bool(CDataExchange* pDX, int id, BOOL& value)
{
    // Any nonzero value is shown as checked, and the result is exactly TRUE or FALSE.
    int v = value ? 1 : 0;
    DDX_Check(pDX, id, v);
    value = v ? TRUE : FALSE;
}

void SetDouble(HWND edit, const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    ::SetWindowText(edit, text);
    // The text was set by code, so the spin control's validation is run on it explicitly.
    ValidateSpinEdit(edit);
}

CString HistoryName(int index)
{
    CString name;
    name.Format("LRUDestFolder%d", index);
    return name;
}

} // namespace

// ---- shared ------------------------------------------------------------------------------------

CContactSheetPage::CContactSheetPage(UINT templateId, ContactSheetLayout* layout)
    : m_layout(layout)
    , m_templateId(templateId)
{
}

BOOL CContactSheetPage::CreatePage(HWND parent)
{
    // The template is looked up in memory by its id and the window is built from it. The parent
    // handle is wrapped because the call takes a CWnd.
    return CreateIndirect(FindContactSheetDialog(m_templateId), CWnd::FromHandle(parent));
}

// Moves a length between its edit, shown in the given unit, and a pixel value. The unit must be
// the one the edit's text is written in at that moment, otherwise the number is scaled wrongly.
void CContactSheetPage::ExchangeLength(CDataExchange* pDX, int id, int& pixels, DWORD unit)
{
    HWND edit = pDX->PrepareEditCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        // atof stops at the first character that is not part of a number, so a suffix such as "
        // cm" is ignored and text without a number gives 0.
        const double shown = std::atof(GetDlgItemString(m_hWnd, id));
        // Half an inch gives 48, then 48.5 with the rounding half, and the cast below stores 48.
        // The limits keep a huge entry from overflowing that cast.
        const double value = std::clamp(ConvertMeasure(unit, 0, shown, TRUE), 0.0, 1e6);
        pixels = static_cast<int>(value);
        return;
    }
    // The spin is set up before the text is written, so the value is validated against the right
    // range and decimals.
    CreateRealSpin(edit, 0.0, 9999.0, GetMeasureStep(unit), GetMeasureDecimals(unit),
        GetMeasureSuffix(unit), nullptr);
    char format[16];
    // Builds the number format from the unit: 2 decimals give "%.2f", and 48 pixels then appear as
    // 0.50 inches.
    std::snprintf(format, sizeof format, "%%.%df", GetMeasureDecimals(unit));
    SetDouble(edit, format, ConvertMeasure(0, unit, pixels, FALSE));
}

BOOL CContactSheetPage::BeginExchange(CDataExchange* pDX)
{
    // The earlier state is returned instead of assuming FALSE, because an exchange may run inside
    // a stretch that is already loading. The caller must put it back into m_loading after its last
    // exchange.
    const BOOL wasLoading = m_loading;
    m_loading = TRUE;
    // When loading, the layout already holds the values to show, so the preview can be rendered
    // before the controls are filled.
    if (!pDX->m_bSaveAndValidate)
        RefreshPreview();
    return wasLoading;
}

void CContactSheetPage::SaveAndRefresh()
{
    // Blocks the change messages that edits send while an exchange or OnInitDialog writes to them,
    // which would otherwise start a save inside a load.
    if (m_loading || !m_hWnd)
        return;
    // The save must come first because rendering reads the layout, not the controls. FALSE skips
    // the checks, so typing does not bring up message boxes.
    UpdateDataWithCheck(TRUE, FALSE);
    RefreshPreview();
}

void CContactSheetPage::RefreshPreview()
{
    if (!m_previewOn || !m_layout || !m_hWnd)
        return;
    CWaitCursor wait;
    // The old preview goes first: if rendering fails, the control shows plain grey instead of a
    // picture of earlier settings.
    m_layout->preview.Reset();
    KitBitmapPtr page = KitBitmapPtr::New();
    TemplateValueList values;
    AddSpecialTemplateFields(values, 0x3FF, TRUE, m_layout->sourceIsAlbum);
    if (SUCCEEDED(RenderContactSheetPage(page.Get(), nullptr, 0, m_layout, nullptr, &values,
            nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr)))
        m_layout->preview = std::move(page);
    // The template values are released whether or not rendering succeeded.
    FreeTemplateValues(values);
    // Drawing happens later, through WM_DRAWITEM and DrawPreview. A page without a preview control
    // just skips this.
    if (HWND control = ::GetDlgItem(m_hWnd, IDC_CS_PREVIEW))
        ::InvalidateRect(control, nullptr, TRUE);
}

void CContactSheetPage::DrawPreview(const DRAWITEMSTRUCT* item)
{
    ::FillRect(item->hDC, &item->rcItem, reinterpret_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
    const KitBitmap* preview = m_layout ? m_layout->preview.Get() : nullptr;
    if (!preview || preview->Width <= 0 || preview->Height <= 0)
        return;
    RECT fitted {};
    FitRectToFrame(
        &fitted, &item->rcItem, preview->Width, preview->Height, FIT_HCENTER | FIT_VCENTER);
    // Resizing changes the bitmap in place, so it is done on a copy; the layout's full-size
    // preview is needed again for the next paint.
    const KitBitmapPtr copy = CopyBitmap(preview);
    if (!copy)
        return;
    // At least 1 pixel a side, since a very long or narrow page may shrink to nothing in one
    // direction.
    KitSizeBitmap(copy.Get(), std::max<LONG>(1, fitted.right - fitted.left),
        std::max<LONG>(1, fitted.bottom - fitted.top), KIT_SIZE_RESAMPLE);
    KitPaintDC(item->hDC, copy.Get(), nullptr, nullptr, &fitted, nullptr, SRCCOPY);
}

LRESULT CContactSheetPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only the preview control is drawn here; other owner-drawn controls go to the base class.
    if (message == WM_DRAWITEM && wParam == IDC_CS_PREVIEW) {
        DrawPreview(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    // The message number is registered at run time. It is 0 if registration failed, and 0 is also
    // WM_NULL, so that case must not count as a colour change.
    if (message == CORVA_COLORCTRL_CHANGED && message != 0) {
        // wParam carries the control's id and lParam the new colour; each page decides which ids
        // it knows.
        OnColorChanged(static_cast<int>(wParam), static_cast<COLORREF>(lParam));
        return 0;
    }
    return CContextHelpDialog::WindowProc(message, wParam, lParam);
}

// ---- output ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CContactSheetOutputDlg, CContactSheetPage)
ON_BN_CLICKED(IDC_CS_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_CS_SIZE_640, OnPageSize)
ON_BN_CLICKED(IDC_CS_SIZE_800, OnPageSize)
ON_BN_CLICKED(IDC_CS_SIZE_1024, OnPageSize)
ON_BN_CLICKED(IDC_CS_SIZE_PRINTER, OnPageSize)
ON_BN_CLICKED(IDC_CS_SIZE_CUSTOM, OnPageSize)
ON_CBN_SELCHANGE(IDC_CS_UNIT, OnUnit)
ON_BN_CLICKED(IDC_CS_IMAGE_MAP, OnImageMap)
ON_BN_CLICKED(IDC_CS_PRINTER_SETUP, OnPrinterSetup)
END_MESSAGE_MAP()

CContactSheetOutputDlg::CContactSheetOutputDlg(ContactSheetLayout* layout)
    : CContactSheetPage(IDD_CS_OUTPUT, layout)
{
}

void CContactSheetOutputDlg::FillHistory()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_CS_DEST_FOLDER);
    ::SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kHistoryValues; ++i) {
        const CString folder = ReadSettingString("General", HistoryName(i), "");
        // Slot 0 may be empty because SaveHistory writes the current folder there even when it is
        // blank, so reading goes on. An empty later slot ends the list.
        if (folder.IsEmpty()) {
            if (i == 0)
                continue;
            break;
        }
        // CB_FINDSTRINGEXACT ignores case, so a folder stored twice with different capitals is
        // listed once.
        if (::SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(LPCTSTR(folder)))
            == CB_ERR)
            ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LPCTSTR(folder)));
    }
}

void CContactSheetOutputDlg::SaveHistory()
{
    const CString folder = m_layout->destFolder;
    // The current folder takes slot 0 and the other entries follow from slot 1. With A, B, C in
    // the list and B chosen, the slots become B, A, C.
    WriteSettingString("General", HistoryName(0), folder);
    HWND combo = ::GetDlgItem(m_hWnd, IDC_CS_DEST_FOLDER);
    const int count = static_cast<int>(::SendMessage(combo, CB_GETCOUNT, 0, 0));
    int next = 1;
    for (int i = 0; i < count && next < kHistoryValues; ++i) {
        // The length does not count the terminating null, hence the extra character in the buffer
        // below. An error gives -1 and is skipped with the empty entries.
        const int length = static_cast<int>(::SendMessage(combo, CB_GETLBTEXTLEN, i, 0));
        if (length <= 0)
            continue;
        CString entry;
        ::SendMessage(
            combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.GetBuffer(length + 1)));
        entry.ReleaseBuffer();
        // The slot number advances only on a write, so leaving out the current folder makes no gap
        // that would end the list in FillHistory.
        if (entry.CompareNoCase(folder) != 0)
            WriteSettingString("General", HistoryName(next++), entry);
    }
}

BOOL CContactSheetOutputDlg::OnInitDialog()
{
    // The base call runs before the lists on this page have rows. Filling them also clears a
    // combo's edit text, so the values are exchanged again afterwards.
    CContactSheetPage::OnInitDialog();
    FillHistory();
    ::SendDlgItemMessage(m_hWnd, IDC_CS_UNIT, CB_RESETCONTENT, 0, 0);
    for (DWORD unit = 0; unit < 3; ++unit)
        ::SendDlgItemMessage(
            m_hWnd, IDC_CS_UNIT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetMeasureName(unit)));
    m_loading = TRUE;
    UpdateDataWithCheck(FALSE, FALSE);
    m_loading = FALSE;
    // Both rules read the controls and m_unit, so they must follow the exchange. ApplyUnitRule
    // then finds the unit unchanged and only sets up the spins and size labels.
    ApplyPageSizeRule();
    OnImageMap();
    ApplyUnitRule();
    const CString browse = LoadResString(kBrowseTip); // the tip is copied, the text must live
    const IconButton buttons[] = { { IDC_CS_BROWSE, kBrowseIcon, browse } };
    SetIconButtons(m_hWnd, buttons);
    return TRUE;
}

void CContactSheetOutputDlg::DoDataExchange(CDataExchange* pDX)
{
    ContactSheetLayout& l = *m_layout;
    const bool saving = pDX->m_bSaveAndValidate;
    // m_unit is the unit the width and height texts are written in, which can differ from the
    // layout's unit until the page is saved.
    if (!saving)
        m_unit = l.unit;
    CString folder = l.destFolder;
    DDX_CBString(pDX, IDC_CS_DEST_FOLDER, folder);
    if (saving) {
        folder.Trim();
        // The folder is tested only on a checked save. Fail throws in MFC, so a refused folder
        // leaves the layout as it was, since nothing is stored before the end.
        if (m_checkValues) {
            if (folder.IsEmpty()) {
                AppMessageBox(m_hWnd, "Please, specify destination folder!", MB_ICONHAND);
                pDX->Fail();
            }
            if (!CreateFolderPath(m_hWnd, folder, TRUE, TRUE))
                pDX->Fail();
            // Asked after the folder has been created, so that there is a folder whose properties
            // can be read.
            if (IsReadOnlyFolder(folder)) {
                AppMessageBox(m_hWnd, ReadOnlyFolderMessage(folder), MB_ICONHAND);
                pDX->Fail();
            }
        }
    }
    int existing = static_cast<int>(l.existingFiles);
    DDX_Radio(pDX, IDC_CS_WARN, existing);
    CString prefix = l.filePrefix;
    DDX_Text(pDX, IDC_CS_PREFIX, prefix);
    BOOL firstOnly = l.firstPageOnly;
    DDX_Bool(pDX, IDC_CS_FIRST_ONLY, firstOnly);
    DWORD unitIndex = l.unit;
    DDX_ListIndex(pDX, IDC_CS_UNIT, unitIndex);
    int sizeChoice = static_cast<int>(l.pageSizeChoice);
    DDX_Radio(pDX, IDC_CS_SIZE_640, sizeChoice);
    int width = l.pageWidth;
    int height = l.pageHeight;
    // Converted with m_unit and not with the list's selection, because the texts are in m_unit.
    ExchangeLength(pDX, IDC_CS_WIDTH, width, m_unit);
    ExchangeLength(pDX, IDC_CS_HEIGHT, height, m_unit);
    BOOL imageMap = l.imageMap;
    DDX_Bool(pDX, IDC_CS_IMAGE_MAP, imageMap);
    CString mapName = l.imageMapName;
    DDX_Text(pDX, IDC_CS_MAP_NAME, mapName);
    BOOL expand = l.expandPages;
    DDX_Bool(pDX, IDC_CS_EXPAND, expand);
    if (!saving)
        return;
    l.destFolder = folder;
    // A radio group with nothing checked gives -1, which becomes 0, warn and keep.
    l.existingFiles = static_cast<DWORD>(std::clamp(existing, 0, 2));
    l.filePrefix = prefix;
    l.firstPageOnly = firstOnly;
    // ApplyUnitRule has already brought m_unit to the selected unit when the user changed the
    // list.
    l.unit = m_unit;
    l.pageSizeChoice = static_cast<DWORD>(std::clamp(sizeChoice, 0, 4));
    // A page side of 0 becomes 1, so the page bitmap never has an empty side.
    l.pageWidth = std::max(1, width);
    l.pageHeight = std::max(1, height);
    l.imageMap = imageMap;
    l.imageMapName = mapName;
    l.expandPages = expand;
    // Comes after the layout is stored, because the history takes its first entry from there.
    SaveHistory();
}

void CContactSheetOutputDlg::ApplyPageSizeRule()
{
    int choice = 0;
    // The five radio buttons must have consecutive ids: the distance from the first one is the
    // choice, 0 to 4, as stored in pageSizeChoice.
    for (int id = IDC_CS_SIZE_640; id <= IDC_CS_SIZE_CUSTOM; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED)
            choice = id - IDC_CS_SIZE_640;
    SIZE size { 0, 0 };
    switch (choice) {
    case 0:
        size = SIZE { 640, 480 };
        break;
    case 1:
        size = SIZE { 800, 600 };
        break;
    case 2:
        size = SIZE { 1024, 768 };
        break;
    case 3: {
        PrinterSettings printer;
        GetSectionPrinterSettings(&printer, "ContactSheet");
        const DEVMODEA* mode = AsDevMode(printer.m_devMode);
        if (mode) {
            const SIZE paper = DevModePaperDimensions(mode);
            // The paper is measured in tenths of a millimetre, 254 to an inch. A4 is 2100 by 2970,
            // which gives 794 by 1123 pixels at 96 an inch.
            size = SIZE { MulDiv(paper.cx, 96, 254), MulDiv(paper.cy, 96, 254) };
            // The dimensions are turned for any orientation other than portrait.
            if (mode->dmOrientation != DMORIENT_PORTRAIT)
                std::swap(size.cx, size.cy);
        }
        break;
    }
    default:
        break;
    }
    const BOOL custom = choice == 4;
    EnableDlgItems(
        m_hWnd, custom, IDC_CS_WIDTH_LABEL, IDC_CS_HEIGHT_LABEL, IDC_CS_WIDTH, IDC_CS_HEIGHT, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CS_PRINTER_SETUP), choice == 3);
    // A custom size, or a printer without settings, leaves the size at 0, and then the numbers
    // already in the edits stay.
    if (size.cx > 0 && size.cy > 0) {
        SetDouble(
            ::GetDlgItem(m_hWnd, IDC_CS_WIDTH), "%.2f", ConvertMeasure(0, m_unit, size.cx, FALSE));
        SetDouble(
            ::GetDlgItem(m_hWnd, IDC_CS_HEIGHT), "%.2f", ConvertMeasure(0, m_unit, size.cy, FALSE));
    }
}

// Switches the page to the unit chosen in the list: converts both edits, rewrites the labels of
// the fixed sizes and only then records the new unit.
void CContactSheetOutputDlg::ApplyUnitRule()
{
    const LRESULT selected = ::SendDlgItemMessage(m_hWnd, IDC_CS_UNIT, CB_GETCURSEL, 0, 0);
    const DWORD unit = selected < 0 ? 0 : static_cast<DWORD>(selected);
    // Both numbers are read before the spins are set up again for the new unit, which may alter
    // the text.
    const double width = std::atof(GetDlgItemString(m_hWnd, IDC_CS_WIDTH));
    const double height = std::atof(GetDlgItemString(m_hWnd, IDC_CS_HEIGHT));
    const int ids[2] = { IDC_CS_WIDTH, IDC_CS_HEIGHT };
    const double values[2] = { width, height };
    for (int i = 0; i < 2; ++i) {
        HWND edit = ::GetDlgItem(m_hWnd, ids[i]);
        CreateRealSpin(edit, 0.0, 10000.0, GetMeasureStep(unit), GetMeasureDecimals(unit),
            GetMeasureSuffix(unit), nullptr);
        // Converted directly from the old unit to the new one; 640 pixels become 6.67 inches. If
        // the unit has not changed, the factor is 1.
        SetDouble(edit, "%.2f", ConvertMeasure(m_unit, unit, values[i], FALSE));
    }
    const char* format = unit == 0 ? "%.0f" : unit == 1 ? "%.2f" : "%.1f";
    // The same sizes as cases 0 to 2 of ApplyPageSizeRule, so both places must change together. In
    // inches the first label reads 6.67x5.00.
    const SIZE fixed[3] = { { 640, 480 }, { 800, 600 }, { 1024, 768 } };
    for (int i = 0; i < 3; ++i) {
        char w[32], h[32];
        std::snprintf(w, sizeof w, format, ConvertMeasure(0, unit, fixed[i].cx, FALSE));
        std::snprintf(h, sizeof h, format, ConvertMeasure(0, unit, fixed[i].cy, FALSE));
        ::SetDlgItemText(m_hWnd, IDC_CS_SIZE_640 + i, CString(w) + "x" + h);
    }
    CString name = GetMeasureName(unit);
    name.MakeLower();
    ::SetDlgItemText(m_hWnd, IDC_CS_SIZE_GROUP, CString("Page size (") + name + ")");
    // Must come last, since the conversions above still need the old unit.
    m_unit = unit;
}

void CContactSheetOutputDlg::OnBrowse()
{
    const CString folder
        = BrowseForFolderPath(m_hWnd, "Select folder where to put converted images");
    // Empty means that no folder was chosen, and the text on the page stays.
    if (folder.IsEmpty())
        return;
    ::SetDlgItemText(m_hWnd, IDC_CS_DEST_FOLDER, folder);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_CS_DEST_FOLDER));
}

void CContactSheetOutputDlg::OnPageSize()
{
    ApplyPageSizeRule();
}

void CContactSheetOutputDlg::OnUnit()
{
    ApplyUnitRule();
}

void CContactSheetOutputDlg::OnImageMap()
{
    // Also called from OnInitDialog, so the map name starts out enabled or disabled to match the
    // check box.
    const BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_CS_IMAGE_MAP) == BST_CHECKED;
    EnableDlgItems(m_hWnd, on, IDC_CS_MAP_NAME, IDC_CS_MAP_NAME_LABEL, 0);
}

void CContactSheetOutputDlg::OnPrinterSetup()
{
    // The dialog uses the same "ContactSheet" section that ApplyPageSizeRule reads, so an accepted
    // change of paper shows in the width and height at once.
    if (ShowPrintSetupDialog(m_hWnd, "ContactSheet") == IDOK)
        ApplyPageSizeRule();
}

// ---- layout ------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CContactSheetLayoutDlg, CContactSheetPage)
ON_BN_CLICKED(IDC_CS_DRAW_LINES, OnDrawLines)
ON_BN_CLICKED(IDC_CS_APPEARANCE, OnAppearance)
ON_EN_CHANGE(IDC_CS_COLUMNS, OnEdit)
ON_EN_CHANGE(IDC_CS_ROWS, OnEdit)
ON_EN_CHANGE(IDC_CS_MARGIN_LEFT, OnEdit)
ON_EN_CHANGE(IDC_CS_MARGIN_TOP, OnEdit)
ON_EN_CHANGE(IDC_CS_MARGIN_RIGHT, OnEdit)
ON_EN_CHANGE(IDC_CS_MARGIN_BOTTOM, OnEdit)
ON_EN_CHANGE(IDC_CS_SPACING_X, OnEdit)
ON_EN_CHANGE(IDC_CS_SPACING_Y, OnEdit)
END_MESSAGE_MAP()

CContactSheetLayoutDlg::CContactSheetLayoutDlg(ContactSheetLayout* layout)
    : CContactSheetPage(IDD_CS_LAYOUT, layout)
{
}

BOOL CContactSheetLayoutDlg::OnInitDialog()
{
    m_loading = TRUE;
    CContactSheetPage::OnInitDialog();
    m_loading = FALSE;
    // Called with m_loading cleared, so besides enabling the colour button it saves the page once
    // and renders the preview.
    OnDrawLines();
    return TRUE;
}

void CContactSheetLayoutDlg::DoDataExchange(CDataExchange* pDX)
{
    ContactSheetLayout& l = *m_layout;
    const bool saving = pDX->m_bSaveAndValidate;
    // Picture appearance has no controls of its own here. The page keeps a working copy that
    // OnAppearance edits and a save writes back.
    if (!saving)
        m_thumbParams = l.thumbParams;
    const BOOL wasLoading = BeginExchange(pDX);
    // Raised to 1 before the cast, since a negative count would become a huge unsigned number.
    UINT columns = static_cast<UINT>(std::max(1, l.columns));
    UINT rows = static_cast<UINT>(std::max(1, l.rows));
    DDX_SpinUInt(pDX, IDC_CS_COLUMNS, columns, 1, 999, 1, 0, nullptr);
    DDX_SpinUInt(pDX, IDC_CS_ROWS, rows, 1, 999, 1, 0, nullptr);
    int margins[4] = { l.marginLeft, l.marginTop, l.marginRight, l.marginBottom };
    const int marginIds[4]
        = { IDC_CS_MARGIN_LEFT, IDC_CS_MARGIN_TOP, IDC_CS_MARGIN_RIGHT, IDC_CS_MARGIN_BOTTOM };
    // Lengths use the unit stored by the output page, so a unit chosen there applies here after
    // its save.
    for (int i = 0; i < 4; ++i)
        ExchangeLength(pDX, marginIds[i], margins[i], l.unit);
    int spacingX = l.spacingX;
    int spacingY = l.spacingY;
    ExchangeLength(pDX, IDC_CS_SPACING_X, spacingX, l.unit);
    ExchangeLength(pDX, IDC_CS_SPACING_Y, spacingY, l.unit);
    BOOL drawLines = l.drawLines;
    DDX_Bool(pDX, IDC_CS_DRAW_LINES, drawLines);
    DDX_ColorCtrl(pDX, IDC_CS_LINE_COLOR, m_lineColor);
    m_loading = wasLoading;
    if (!saving) {
        // The colour buttons keep their colour in the member object, so it is set and read
        // separately from the DDX calls.
        m_lineColor.SetColor(l.lineColor);
        return;
    }
    l.lineColor = m_lineColor.GetColor();
    l.marginLeft = margins[0];
    l.marginTop = margins[1];
    l.marginRight = margins[2];
    l.marginBottom = margins[3];
    l.spacingX = spacingX;
    l.spacingY = spacingY;
    l.columns = static_cast<int>(std::clamp<UINT>(columns, 1, 999));
    l.rows = static_cast<int>(std::clamp<UINT>(rows, 1, 999));
    l.thumbParams = m_thumbParams;
    l.drawLines = drawLines;
}

void CContactSheetLayoutDlg::OnColorChanged(int id, COLORREF color)
{
    if (id != IDC_CS_LINE_COLOR)
        return;
    // The button takes the colour before the save, because the exchange reads it back from the
    // button.
    m_lineColor.SetColor(color);
    SaveAndRefresh();
}

void CContactSheetLayoutDlg::OnDrawLines()
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CS_LINE_COLOR),
        ::IsDlgButtonChecked(m_hWnd, IDC_CS_DRAW_LINES) == BST_CHECKED);
    SaveAndRefresh();
}

void CContactSheetLayoutDlg::OnEdit()
{
    SaveAndRefresh();
}

void CContactSheetLayoutDlg::OnAppearance()
{
    CThumbnailAppearanceDlg dialog(FALSE, this, 0);
    // A reference to the page's copy: accepted values reach the layout through SaveAndRefresh, and
    // a cancelled dialog leaves the copy unchanged.
    ResizeParams& p = m_thumbParams;
    dialog.m_background = p.fillColor;
    dialog.m_borderKind = static_cast<int>(p.borderKind);
    dialog.m_lightSource = static_cast<int>(p.lightCorner);
    dialog.m_borderWidth = static_cast<int>(p.borderSize);
    dialog.m_light = p.litVertical;
    dialog.m_halfLight = p.litHorizontal;
    dialog.m_shadow = p.shadowVertical;
    dialog.m_halfShadow = p.shadowHorizontal;
    if (dialog.DoModal() != IDOK)
        return;
    p.fillColor = dialog.m_background;
    // Negative results become 0, since cast to DWORD they would turn into very large values.
    p.borderKind = static_cast<DWORD>(std::max(0, dialog.m_borderKind));
    p.lightCorner = static_cast<DWORD>(std::max(0, dialog.m_lightSource));
    p.borderSize = static_cast<DWORD>(std::max(0, dialog.m_borderWidth));
    p.litVertical = dialog.m_light;
    p.litHorizontal = dialog.m_halfLight;
    p.shadowVertical = dialog.m_shadow;
    p.shadowHorizontal = dialog.m_halfShadow;
    SaveAndRefresh();
}

// ---- background --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CContactSheetBackgroundDlg, CContactSheetPage)
ON_CBN_SELCHANGE(IDC_CS_PAGE_KIND, OnPageKind)
ON_CBN_SELCHANGE(IDC_CS_FRAME_KIND, OnFrameKind)
ON_BN_CLICKED(IDC_CS_FRAME, OnFrame)
ON_BN_CLICKED(IDC_CS_BORDER, OnBorder)
ON_BN_CLICKED(IDC_CS_TEXT_WITHIN, OnChange)
ON_BN_CLICKED(IDC_CS_EQUAL_SIZE, OnChange)
ON_EN_CHANGE(IDC_CS_WIDTH, OnChange)
ON_EN_CHANGE(IDC_CS_BORDER_WIDTH, OnChange)
ON_CBN_SELCHANGE(IDC_CS_PAGE_IMAGE, OnChange)
ON_CONTROL(CBN_KILLFOCUS, IDC_CS_PAGE_IMAGE, OnChange)
ON_CONTROL(CBN_KILLFOCUS, IDC_CS_FRAME_IMAGE, OnChange)
ON_BN_CLICKED(IDC_CS_BROWSE, OnPageImage)
ON_BN_CLICKED(IDC_CS_FRAME_BROWSE, OnFrameImage)
ON_BN_CLICKED(IDC_CS_PAGE_GRADIENT, OnPageGradient)
ON_BN_CLICKED(IDC_CS_FRAME_GRADIENT, OnFrameGradient)
ON_BN_CLICKED(IDC_CS_BEVELS, OnBevels)
END_MESSAGE_MAP()

CContactSheetBackgroundDlg::CContactSheetBackgroundDlg(ContactSheetLayout* layout)
    : CContactSheetPage(IDD_CS_BACKGROUND, layout)
{
}

BOOL CContactSheetBackgroundDlg::OnInitDialog()
{
    // The lists need their rows before the base class loads the page, or there would be no row for
    // the stored kind to select.
    FillList(m_hWnd, IDC_CS_PAGE_KIND, kKinds);
    FillList(m_hWnd, IDC_CS_FRAME_KIND, kKinds);
    LoadComboHistory(
        ::GetDlgItem(m_hWnd, IDC_CS_PAGE_IMAGE), kHistorySection, "LRUBackImage", FALSE);
    LoadComboHistory(
        ::GetDlgItem(m_hWnd, IDC_CS_FRAME_IMAGE), kHistorySection, "LRUBackImageInner", FALSE);
    m_loading = TRUE;
    CContactSheetPage::OnInitDialog();
    m_loading = FALSE;
    m_loading = TRUE; // the rules below save once, at the end
    // These rules read the selected rows and check boxes, so they run after the values have been
    // loaded.
    KindRule(IDC_CS_PAGE_KIND, IDC_CS_PAGE_COLOR, IDC_CS_PAGE_GRADIENT, IDC_CS_PAGE_IMAGE,
        IDC_CS_BROWSE);
    FrameRule();
    BorderRule();
    m_loading = FALSE;
    const CString browse = LoadResString(kBrowseTip), gradient = LoadResString(kGradientTip);
    const IconButton buttons[] = {
        { IDC_CS_BROWSE, kBrowseIcon, browse },
        { IDC_CS_FRAME_BROWSE, kBrowseIcon, browse },
        { IDC_CS_PAGE_GRADIENT, kGradientIcon, gradient },
        { IDC_CS_FRAME_GRADIENT, kGradientIcon, gradient },
    };
    SetIconButtons(m_hWnd, buttons);
    return TRUE;
}

void CContactSheetBackgroundDlg::DoDataExchange(CDataExchange* pDX)
{
    ContactSheetLayout& l = *m_layout;
    const bool saving = pDX->m_bSaveAndValidate;
    const BOOL wasLoading = BeginExchange(pDX);
    DWORD backKind = l.backKind;
    DDX_ListIndex(pDX, IDC_CS_PAGE_KIND, backKind);
    CString backImage = l.backImage;
    DDX_CBString(pDX, IDC_CS_PAGE_IMAGE, backImage);
    BOOL frame = l.frame;
    DDX_Bool(pDX, IDC_CS_FRAME, frame);
    int frameWidth = l.frameWidth;
    // On this page IDC_CS_WIDTH is the frame width; the output page uses the same id for the page
    // width.
    ExchangeLength(pDX, IDC_CS_WIDTH, frameWidth, l.unit);
    DWORD frameKind = l.frameKind;
    DDX_ListIndex(pDX, IDC_CS_FRAME_KIND, frameKind);
    CString frameImage = l.frameImage;
    DDX_CBString(pDX, IDC_CS_FRAME_IMAGE, frameImage);
    BOOL equalSize = l.equalSize;
    DDX_Bool(pDX, IDC_CS_EQUAL_SIZE, equalSize);
    BOOL textWithin = l.textWithin;
    DDX_Bool(pDX, IDC_CS_TEXT_WITHIN, textWithin);
    BOOL border = l.border;
    DDX_Bool(pDX, IDC_CS_BORDER, border);
    int borderWidth = l.borderWidth;
    ExchangeLength(pDX, IDC_CS_BORDER_WIDTH, borderWidth, l.unit);
    DDX_ColorCtrl(pDX, IDC_CS_PAGE_COLOR, m_pageColor);
    DDX_ColorCtrl(pDX, IDC_CS_FRAME_COLOR, m_frameColor);
    DDX_ColorCtrl(pDX, IDC_CS_BORDER_COLOR, m_borderColor);
    // Restored once the DDX calls are done; every path out of this method passes here unless an
    // exchange throws.
    m_loading = wasLoading;
    if (!saving) {
        m_pageColor.SetColor(l.backColor);
        m_frameColor.SetColor(l.frameColor);
        m_borderColor.SetColor(l.borderColor);
        return;
    }
    l.backColor = m_pageColor.GetColor();
    l.frameColor = m_frameColor.GetColor();
    l.borderColor = m_borderColor.GetColor();
    // Kinds above 2 have no row in the list, so a damaged value falls back to 2.
    l.backKind = std::min<DWORD>(backKind, 2);
    l.backImage = backImage;
    l.frame = frame;
    l.frameWidth = frameWidth;
    l.frameKind = std::min<DWORD>(frameKind, 2);
    l.frameImage = frameImage;
    l.equalSize = equalSize;
    l.textWithin = textWithin;
    l.border = border;
    l.borderWidth = borderWidth;
    SaveComboHistory(::GetDlgItem(m_hWnd, IDC_CS_PAGE_IMAGE), kHistorySection, "LRUBackImage");
    SaveComboHistory(
        ::GetDlgItem(m_hWnd, IDC_CS_FRAME_IMAGE), kHistorySection, "LRUBackImageInner");
}

void CContactSheetBackgroundDlg::OnColorChanged(int id, COLORREF color)
{
    CColorCtrl* button = id == IDC_CS_PAGE_COLOR ? &m_pageColor
        : id == IDC_CS_FRAME_COLOR               ? &m_frameColor
        : id == IDC_CS_BORDER_COLOR              ? &m_borderColor
                                                 : nullptr;
    // A colour message from a control this page does not know must not cause a save.
    if (!button)
        return;
    button->SetColor(color);
    SaveAndRefresh();
}

void CContactSheetBackgroundDlg::KindRule(
    int listId, int colorId, int gradientId, int imageId, int browseId)
{
    // Follows the row order of kKinds. With no selection the result is -1, so all four controls
    // are disabled.
    const LRESULT kind = ::SendDlgItemMessage(m_hWnd, listId, CB_GETCURSEL, 0, 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, colorId), kind == 0);
    ::EnableWindow(::GetDlgItem(m_hWnd, gradientId), kind == 2);
    ::EnableWindow(::GetDlgItem(m_hWnd, imageId), kind == 1);
    ::EnableWindow(::GetDlgItem(m_hWnd, browseId), kind == 1);
}

void CContactSheetBackgroundDlg::FrameRule()
{
    const BOOL on = ::IsDlgButtonChecked(m_hWnd, IDC_CS_FRAME) == BST_CHECKED;
    // With the frame off, the controls of every kind are disabled. With it on, KindRule enables
    // just those of the chosen kind.
    if (!on) {
        EnableDlgItems(m_hWnd, FALSE, IDC_CS_WIDTH_LABEL, IDC_CS_WIDTH, IDC_CS_HEIGHT_LABEL,
            IDC_CS_FRAME_KIND, IDC_CS_FRAME_COLOR, IDC_CS_FRAME_GRADIENT, IDC_CS_FRAME_IMAGE,
            IDC_CS_FRAME_BROWSE, 0);
        return;
    }
    EnableDlgItems(
        m_hWnd, TRUE, IDC_CS_WIDTH_LABEL, IDC_CS_WIDTH, IDC_CS_HEIGHT_LABEL, IDC_CS_FRAME_KIND, 0);
    KindRule(IDC_CS_FRAME_KIND, IDC_CS_FRAME_COLOR, IDC_CS_FRAME_GRADIENT, IDC_CS_FRAME_IMAGE,
        IDC_CS_FRAME_BROWSE);
}

void CContactSheetBackgroundDlg::BorderRule()
{
    // The id list ends with 0, as in the other calls of the EnableDlgItems family; without it the
    // call would read past its arguments.
    EnableDlgItemsByCheck(m_hWnd, IDC_CS_BORDER, IDC_CS_BEVELS, IDC_CS_BORDER_WIDTH_LABEL,
        IDC_CS_BORDER_WIDTH, IDC_CS_BORDER_COLOR, IDC_CS_BORDER_COLOR_LABEL, 0);
}

void CContactSheetBackgroundDlg::OnPageKind()
{
    KindRule(IDC_CS_PAGE_KIND, IDC_CS_PAGE_COLOR, IDC_CS_PAGE_GRADIENT, IDC_CS_PAGE_IMAGE,
        IDC_CS_BROWSE);
    SaveAndRefresh();
}

void CContactSheetBackgroundDlg::OnFrameKind()
{
    KindRule(IDC_CS_FRAME_KIND, IDC_CS_FRAME_COLOR, IDC_CS_FRAME_GRADIENT, IDC_CS_FRAME_IMAGE,
        IDC_CS_FRAME_BROWSE);
    SaveAndRefresh();
}

void CContactSheetBackgroundDlg::OnFrame()
{
    FrameRule();
    SaveAndRefresh();
}

void CContactSheetBackgroundDlg::OnBorder()
{
    BorderRule();
    SaveAndRefresh();
}

void CContactSheetBackgroundDlg::OnChange()
{
    SaveAndRefresh();
}

void CContactSheetBackgroundDlg::ChooseImage(int comboId)
{
    char path[MAX_PATH] = {};
    const CString current = GetDlgItemString(m_hWnd, comboId);
    // The dialog starts from the current path. snprintf cuts a longer one to fit, so the buffer
    // always ends in a null.
    std::snprintf(path, sizeof path, "%s", static_cast<LPCTSTR>(current));
    if (ShowOpenImageDialog(m_hWnd, path) != 1)
        return;
    ::SetDlgItemText(m_hWnd, comboId, path);
    // The message map listens for a selection or a loss of focus, not for text set by code, so the
    // save is started here.
    SaveAndRefresh();
}

void CContactSheetBackgroundDlg::OnPageImage()
{
    ChooseImage(IDC_CS_PAGE_IMAGE);
}

void CContactSheetBackgroundDlg::OnFrameImage()
{
    ChooseImage(IDC_CS_FRAME_IMAGE);
}

// Edits one gradient through references into the layout. These three fields are not part of this
// page's exchange, so the save at the end does not overwrite them.
void CContactSheetBackgroundDlg::EditGradient(int& steps, int& style, int& pair)
{
    GradientFillValues values;
    values.steps = static_cast<DWORD>(std::max(steps, 0));
    values.kind = static_cast<DWORD>(style);
    values.pairIndex = pair;
    // The colours only give the dialog its starting values. The layout stores the pair's index,
    // and an index outside the list starts with black and black.
    GetPairColors(m_layout->backPairs, pair, &values.color1, &values.color2);
    // The dialog edits the pair list in place: pairs made there are kept for the next sheet.
    CGradientFillDlg dialog(&values, &m_layout->backPairs, this);
    if (dialog.DoModal() != IDOK)
        return;
    steps = static_cast<int>(values.steps);
    style = static_cast<int>(values.kind);
    // A negative index, meaning no pair selected, becomes the first pair.
    pair = std::max<LONG>(values.pairIndex, 0);
    SaveAndRefresh();
}

void CContactSheetBackgroundDlg::OnPageGradient()
{
    EditGradient(m_layout->backSteps, m_layout->backStyle, m_layout->backPair);
}

void CContactSheetBackgroundDlg::OnFrameGradient()
{
    EditGradient(m_layout->frameSteps, m_layout->frameStyle, m_layout->framePair);
}

void CContactSheetBackgroundDlg::OnBevels()
{
    ContactSheetLayout& l = *m_layout;
    // A negative width would become a huge DWORD, so it is taken as 0.
    auto pixels = [](int width) { return static_cast<DWORD>(std::max(width, 0)); };
    // The values go in by position, inner edge before outer and highlight before shadow, which
    // differs from the order in the layout.
    Border3DValues values { l.innerStyle, l.innerHighlight, l.innerShadow, pixels(l.innerWidth),
        l.outerStyle, l.outerHighlight, l.outerShadow, pixels(l.outerWidth) };
    // The widths in the unit the sheet's other lengths are shown in.
    C3DBorderDlg dialog(
        &values, static_cast<int>(std::min<DWORD>(l.unit, kBorderUnitCentimetres)), TRUE, this);
    if (dialog.DoModal() != IDOK)
        return;
    // Bevel settings have no controls on this page, so they go straight into the layout and the
    // following save leaves them alone.
    l.innerStyle = values.innerStyle;
    l.innerHighlight = values.innerHighlight;
    l.innerShadow = values.innerShadow;
    l.innerWidth = static_cast<int>(values.innerWidth);
    l.outerStyle = values.outerStyle;
    l.outerHighlight = values.outerHighlight;
    l.outerShadow = values.outerShadow;
    l.outerWidth = static_cast<int>(values.outerWidth);
    SaveAndRefresh();
}

// ---- text --------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CContactSheetTextDlg, CContactSheetPage)
ON_BN_CLICKED(IDC_CS_SHOW_HEADER, OnHeader)
ON_BN_CLICKED(IDC_CS_SHOW_FOOTER, OnFooter)
ON_BN_CLICKED(IDC_CS_FOLDER_NAME, OnFolderName)
ON_BN_CLICKED(IDC_CS_SHOW_CAPTION, OnCaption)
ON_CBN_SELCHANGE(IDC_CS_HEADER_ALIGN, OnChange)
ON_CBN_SELCHANGE(IDC_CS_FOOTER_ALIGN, OnChange)
ON_CBN_SELCHANGE(IDC_CS_FOLDER_ALIGN, OnChange)
ON_CBN_SELCHANGE(IDC_CS_CAPTION_ALIGN, OnChange)
ON_CBN_SELCHANGE(IDC_CS_CAPTION_POS, OnChange)
ON_EN_CHANGE(IDC_CS_PREFIX, OnLines)
ON_BN_CLICKED(IDC_CS_HEADER_STYLE, OnHeaderStyle)
ON_BN_CLICKED(IDC_CS_FOOTER_STYLE, OnFooterStyle)
ON_BN_CLICKED(IDC_CS_FOLDER_STYLE, OnFolderStyle)
ON_BN_CLICKED(IDC_CS_CAPTION_STYLE, OnCaptionStyle)
ON_BN_CLICKED(IDC_CS_HEADER_TEXT, OnHeaderText)
ON_BN_CLICKED(IDC_CS_FOOTER_TEXT, OnFooterText)
ON_BN_CLICKED(IDC_CS_CAPTION_TEXT, OnCaptionText)
END_MESSAGE_MAP()

CContactSheetTextDlg::CContactSheetTextDlg(CCorvaDoc* document, ContactSheetLayout* layout)
    : CContactSheetPage(IDD_CS_TEXT, layout)
    , m_document(document)
{
}

BOOL CContactSheetTextDlg::OnInitDialog()
{
    // The rows must exist before the base class loads the page, so that the stored alignments can
    // be selected.
    for (int id :
        { IDC_CS_HEADER_ALIGN, IDC_CS_FOOTER_ALIGN, IDC_CS_FOLDER_ALIGN, IDC_CS_CAPTION_ALIGN })
        FillList(m_hWnd, id, kAlignments);
    FillList(m_hWnd, IDC_CS_CAPTION_POS, kPositions);
    m_loading = TRUE;
    CContactSheetPage::OnInitDialog();
    HWND spin = ::GetDlgItem(m_hWnd, IDC_CS_LINES_SPIN);
    ::SendMessage(spin, UDM_SETRANGE32, 1, 100);
    ::SendMessage(spin, UDM_SETPOS32, 0, m_layout->thumbTextLines);
    // An album has no folder headings, so those controls are disabled whatever the check box says.
    if (m_layout->sourceIsAlbum)
        EnableDlgItems(m_hWnd, FALSE, IDC_CS_FOLDER_NAME, IDC_CS_FOLDER_LABEL, IDC_CS_FOLDER_STYLE,
            IDC_CS_FOLDER_ALIGN, 0);
    else
        EnableDlgItemsByCheck(
            m_hWnd, IDC_CS_FOLDER_NAME, IDC_CS_FOLDER_ALIGN, IDC_CS_FOLDER_STYLE, 0);
    EnableDlgItemsByCheck(m_hWnd, IDC_CS_SHOW_FOOTER, IDC_CS_FOOTER_ALIGN, IDC_CS_FOOTER_STYLE,
        IDC_CS_FOOTER_TEXT, 0);
    EnableDlgItemsByCheck(m_hWnd, IDC_CS_SHOW_HEADER, IDC_CS_HEADER_ALIGN, IDC_CS_HEADER_STYLE,
        IDC_CS_HEADER_TEXT, 0);
    EnableDlgItemsByCheck(m_hWnd, IDC_CS_SHOW_CAPTION, IDC_CS_CAPTION_ALIGN, IDC_CS_CAPTION_POS,
        IDC_CS_CAPTION_TEXT, IDC_CS_CAPTION_STYLE, IDC_CS_LINES_LABEL, IDC_CS_PREFIX,
        IDC_CS_LINES_SPIN, 0);
    // Cleared only now, because setting the spin position can change the line count's edit and
    // send its change message.
    m_loading = FALSE;
    m_initialising = FALSE;
    return TRUE;
}

void CContactSheetTextDlg::DoDataExchange(CDataExchange* pDX)
{
    ContactSheetLayout& l = *m_layout;
    const bool saving = pDX->m_bSaveAndValidate;
    const BOOL wasLoading = BeginExchange(pDX);
    BOOL header = l.showHeader, footer = l.showFooter, folder = l.groupByFolder,
         caption = l.showThumbText;
    DDX_Bool(pDX, IDC_CS_SHOW_HEADER, header);
    DDX_Bool(pDX, IDC_CS_SHOW_FOOTER, footer);
    DDX_Bool(pDX, IDC_CS_FOLDER_NAME, folder);
    DDX_Bool(pDX, IDC_CS_SHOW_CAPTION, caption);
    // The order of the blocks must match alignIds, since both are indexed by the same i here and
    // in the storing loop.
    ContactSheetTextBlock* blocks[4] = { &l.header, &l.footer, &l.folderName, &l.thumbText };
    const int alignIds[4]
        = { IDC_CS_HEADER_ALIGN, IDC_CS_FOOTER_ALIGN, IDC_CS_FOLDER_ALIGN, IDC_CS_CAPTION_ALIGN };
    DWORD aligns[4];
    for (int i = 0; i < 4; ++i) {
        aligns[i] = std::min<DWORD>(blocks[i]->style.hAlignFlags, 2);
        DDX_ListIndex(pDX, alignIds[i], aligns[i]);
    }
    DWORD position = l.thumbTextPos;
    DDX_ListIndex(pDX, IDC_CS_CAPTION_POS, position);
    UINT lines = static_cast<UINT>(std::clamp(l.thumbTextLines, 1, 100));
    // On this page IDC_CS_PREFIX holds the number of caption lines; on the output page it is the
    // file prefix.
    DDX_Text(pDX, IDC_CS_PREFIX, lines);
    m_loading = wasLoading;
    if (!saving)
        return;
    l.showHeader = header;
    l.showFooter = footer;
    // For an album the check box is disabled, so the stored choice is kept for the next sheet made
    // from folders.
    if (!l.sourceIsAlbum)
        l.groupByFolder = folder;
    l.showThumbText = caption;
    for (int i = 0; i < 4; ++i)
        blocks[i]->style.hAlignFlags = std::min<DWORD>(aligns[i], 2);
    l.thumbTextPos = std::min<DWORD>(position, 3);
    // A typed 0 is stored as 1 and 250 as 100, while the edit keeps what was typed.
    l.thumbTextLines = static_cast<int>(std::clamp<UINT>(lines, 1, 100));
}

void CContactSheetTextDlg::OnHeader()
{
    // The same controls are listed in OnInitDialog; a control added to one of the two lists
    // belongs in the other as well.
    EnableDlgItemsByCheck(m_hWnd, IDC_CS_SHOW_HEADER, IDC_CS_HEADER_ALIGN, IDC_CS_HEADER_STYLE,
        IDC_CS_HEADER_TEXT, 0);
    SaveAndRefresh();
}

void CContactSheetTextDlg::OnFooter()
{
    EnableDlgItemsByCheck(m_hWnd, IDC_CS_SHOW_FOOTER, IDC_CS_FOOTER_ALIGN, IDC_CS_FOOTER_STYLE,
        IDC_CS_FOOTER_TEXT, 0);
    SaveAndRefresh();
}

void CContactSheetTextDlg::OnFolderName()
{
    EnableDlgItemsByCheck(m_hWnd, IDC_CS_FOLDER_NAME, IDC_CS_FOLDER_ALIGN, IDC_CS_FOLDER_STYLE, 0);
    SaveAndRefresh();
}

void CContactSheetTextDlg::OnCaption()
{
    EnableDlgItemsByCheck(m_hWnd, IDC_CS_SHOW_CAPTION, IDC_CS_CAPTION_ALIGN, IDC_CS_CAPTION_POS,
        IDC_CS_CAPTION_TEXT, IDC_CS_CAPTION_STYLE, IDC_CS_LINES_LABEL, IDC_CS_PREFIX,
        IDC_CS_LINES_SPIN, 0);
    SaveAndRefresh();
}

void CContactSheetTextDlg::OnChange()
{
    SaveAndRefresh();
}

void CContactSheetTextDlg::OnLines()
{
    // A second guard beside m_loading, for change messages that the edit sends while the dialog is
    // still being set up.
    if (!m_initialising)
        SaveAndRefresh();
}

// The style of a block: its font and text colour through the font dialog; a cancelled dialog
// changes nothing.
void CContactSheetTextDlg::EditStyle(ContactSheetTextBlock& block)
{
    // Works on a copy, with the colour added because the block keeps it apart from the font.
    FontSpec spec = block.style.font;
    spec.color = block.style.textColor;
    if (spec.Choose(m_hWnd, kChooseFontEffects) != 1)
        return;
    block.style.font.lf = spec.lf;
    block.style.textColor = spec.color;
    SaveAndRefresh();
}

void CContactSheetTextDlg::OnHeaderStyle()
{
    EditStyle(m_layout->header);
}
void CContactSheetTextDlg::OnFooterStyle()
{
    EditStyle(m_layout->footer);
}
void CContactSheetTextDlg::OnFolderStyle()
{
    EditStyle(m_layout->folderName);
}
void CContactSheetTextDlg::OnCaptionStyle()
{
    EditStyle(m_layout->thumbText);
}

void CContactSheetTextDlg::EditTemplate(CString& templ, BOOL caption)
{
    // The template is edited in place in the layout. The two cases pass different field sets and
    // flags, one for captions and one for headers and footers.
    const BOOL changed = caption ? EditTextTemplate(this, m_document, 7, 1023, 16, TRUE, templ)
                                 : EditTextTemplate(this, m_document, 1, 95, 16, FALSE, templ);
    // The page has no control for the template text, so the save does not overwrite it; it is
    // called to bring the preview up to date.
    if (changed)
        SaveAndRefresh();
}

void CContactSheetTextDlg::OnHeaderText()
{
    EditTemplate(m_layout->headerTemplate, FALSE);
}
void CContactSheetTextDlg::OnFooterText()
{
    EditTemplate(m_layout->footerTemplate, FALSE);
}
void CContactSheetTextDlg::OnCaptionText()
{
    EditTemplate(m_layout->thumbTextTemplate, TRUE);
}

// ---- actions -----------------------------------------------------------------------------------

CContactSheetActionDlg::CContactSheetActionDlg(ContactSheetLayout* layout)
    : CContactSheetPage(IDD_CS_ACTION, layout)
{
}

void CContactSheetActionDlg::DoDataExchange(CDataExchange* pDX)
{
    ContactSheetLayout& l = *m_layout;
    // The fields are exchanged directly, without locals. These settings act after the pages are
    // made, so there is no preview to refresh.
    DDX_Bool(pDX, IDC_CS_SHOW_FIRST, l.showFirstPage);
    DDX_Bool(pDX, IDC_CS_OPEN_MAP, l.openImageMap);
    DDX_Bool(pDX, IDC_CS_PRINT_SHEETS, l.printSheets);
    // Opening a map makes sense only if one is written. The state is set on loading, so it follows
    // the image map choice stored by then.
    if (!pDX->m_bSaveAndValidate)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CS_OPEN_MAP), l.imageMap);
}
