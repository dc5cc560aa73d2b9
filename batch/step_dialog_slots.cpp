// batch/step_dialog_slots.cpp
//
// The dialog slots of the built-in steps: each makes its settings dialog with the step's
// current values (and what the run's bag says about the source), and takes the values back
// into the step and the bag.
#include "album/mosaic_document.h"
#include "batch/builtin_functions.h"
#include "batch/param_bag.h"
#include "batch/scenario.h"
#include "batch/scenario_store.h"
#include "batch/step_dialogs.h"
#include "core/corva_doc.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "imagefile/acquisition/twain_acquisition.h"
#include "imagefile/format_tables.h"
#include "resources/corvan/batch_dialogs.h"

namespace {

CCorvaDoc* StepDialogSlotsBagDocument(CParamBag* bag)
{
    return bag ? static_cast<CCorvaDoc*>(bag->GetPointer(kBagDocument)) : nullptr;
}

CScenario* BagScenario(CParamBag* bag)
{
    return bag ? static_cast<CScenario*>(bag->GetPointer(kBagScenario)) : nullptr;
}

DWORD BagDword(CParamBag* bag, LPCSTR key)
{
    // A missing bag and a missing key both read as 0, so every option taken from the bag is off
    // unless someone set it.
    return bag ? bag->GetDwordOr(key, 0) : 0;
}

// "Album: " and the album's name (its file's when it has none), or "Folder: " and the folder.
CString SourceText(CCorvaDoc* document)
{
    if (!document)
        return CString();
    if (!document->IsAlbum())
        return CString("Folder: ") + document->GetPathName();
    CString name;
    // Only a CMosaicDoc has a title to ask for. An album of another class, or one without a title,
    // falls back to the name of its file.
    if (auto* mosaic = dynamic_cast<CMosaicDoc*>(document))
        name = mosaic->GetTitleName();
    if (name.IsEmpty())
        name = GetFileName(document->GetPathName());
    return CString("Album: ") + name;
}

} // namespace

// ---- General ----------------------------------------------------------------------------------

HRESULT CGeneralFunction::CreateSettingsDialog(HWND parent, HWND* out, CParamBag* bag, int)
{
    // The source decides what the dialog offers: for an album the subfolder option is shown as 0
    // whatever the stored choice. Without a document the source text is empty and the source
    // counts as a folder.
    CCorvaDoc* document = StepDialogSlotsBagDocument(bag);
    const BOOL album = document && document->IsAlbum();
    auto* dialog = new CBatchGeneralDlg(BagDword(bag, kBagSelection), BagDword(bag, "Filter"),
        BagDword(bag, "SingleSelection"), !album);
    if (CScenario* scenario = BagScenario(bag)) {
        dialog->m_scenarioName = scenario->GetName();
        dialog->m_profile = scenario->GetProfile();
    }
    dialog->m_includeSubfolders = album ? 0 : static_cast<int>(includeSubfolders);
    dialog->m_sourceText = SourceText(document);
    dialog->m_wildcard = wildcard.IsEmpty() ? CString("*.*") : wildcard;
    dialog->m_light = BagDword(bag, kBagGeneralLight);
    // Must follow the assignments above, as it replaces the source text and the subfolder choice
    // they made.
    if (dialog->m_light) {
        dialog->m_sourceText = CString("Acquired images");
        dialog->m_includeSubfolders = 0;
    }
    return MakeSettingsDialog(dialog, IDD_BATCH_GENERAL, parent, out);
}

// Does nothing, and still succeeds, while no dialog exists. Both profile fields get the same
// value, so GetDialogValues sees a change only if the person picks another profile afterwards.
HRESULT CGeneralFunction::SetDialogValues(HWND, CParamBag* bag, int)
{
    auto* dialog = static_cast<CBatchGeneralDlg*>(LiveDialog());
    if (!dialog)
        return S_OK;
    if (CScenario* scenario = BagScenario(bag)) {
        const CString profile
            = scenario->GetProfile().IsEmpty() ? CString("Default") : scenario->GetProfile();
        dialog->m_profile = profile;
        dialog->m_chosenProfile = profile;
    }
    dialog->UpdateDataWithCheck(FALSE, FALSE);
    return S_OK;
}

HRESULT CGeneralFunction::GetDialogValues(HWND, CParamBag* bag, int, BOOL check)
{
    auto* dialog = static_cast<CBatchGeneralDlg*>(LiveDialog());
    // Failing here leaves the step, the scenario and the bag untouched, so the page can be
    // corrected and read again.
    if (!dialog || !dialog->UpdateDataWithCheck(TRUE, check))
        return E_FAIL;
    CScenario* scenario = BagScenario(bag);
    // Loads only on a real change. If the dialog showed "Default" and the person picks "Small",
    // the scenario is switched and its settings are loaded; m_profile then becomes "Small", so
    // reading the page again does not load them a second time.
    if (scenario && !dialog->m_scenarioName.IsEmpty() && !dialog->m_chosenProfile.IsEmpty()
        && dialog->m_chosenProfile != dialog->m_profile) {
        // A profile chosen here is the one the run uses: its stored settings come along.
        scenario->SetProfile(dialog->m_chosenProfile);
        // The profile must be set first, since LoadProfile is given nothing but the scenario. The
        // subfolder choice and the wildcard are still taken from this dialog afterwards.
        LoadProfile(scenario);
        dialog->m_profile = dialog->m_chosenProfile;
    }
    // A negative index, meaning no choice, is stored as 0 because the bag holds unsigned values.
    if (bag)
        bag->PutDword(kBagSelection,
            static_cast<DWORD>(dialog->m_sourceRange < 0 ? 0 : dialog->m_sourceRange));
    // For an album only the effective value is cleared; the stored choice is kept for folder
    // sources.
    if (!sourceIsAlbum) {
        includeSubfolders = dialog->m_includeSubfolders ? 1 : 0;
        effectiveIncludeSubfolders = includeSubfolders;
    } else {
        effectiveIncludeSubfolders = 0;
    }
    wildcard = dialog->m_wildcard.IsEmpty() ? CString("*.*") : dialog->m_wildcard;
    // The Destination folder step reads the subfolder value from the bag to decide whether keeping
    // the folder structure applies.
    if (bag) {
        bag->PutDword(kBagIncludeSubFolders, effectiveIncludeSubfolders);
        bag->PutString(kBagIncSubFWildCard, wildcard);
    }
    // Prepare reads this setting back, so the wildcard carries over to later runs. It is not among
    // the fields the step saves with the scenario.
    WriteSettingString("BatchProcessor", "IncSubFWildCard", wildcard);
    return S_OK;
}

// ---- Destination folder ---------------------------------------------------------------------

HRESULT CDestFolderFunction::CreateSettingsDialog(HWND parent, HWND* out, CParamBag* bag, int)
{
    // Keeping the folder structure has no meaning for an album, and the bag can also ask for the
    // box to be hidden. Either case makes the dialog treat subfolders as not included.
    const BOOL hide = sourceIsAlbum || BagDword(bag, kBagHideRetainBox);
    auto* dialog = new CDestFolderDlg(hide, hide ? FALSE : BagDword(bag, kBagIncludeSubFolders),
        sourceIsAlbum ? albumItemDefaults : nullptr);
    dialog->m_folder = destFolder;
    dialog->m_existingFiles = static_cast<int>(existingFiles);
    dialog->m_retain = sourceIsAlbum ? 0 : static_cast<int>(retainFolderStructure);
    return MakeSettingsDialog(dialog, IDD_BATCH_DEST_FOLDER, parent, out);
}

// Reads the bag again rather than relying on what the dialog was created with, because the General
// page may have changed the subfolder choice in between.
HRESULT CDestFolderFunction::SetDialogValues(HWND, CParamBag* bag, int)
{
    auto* dialog = static_cast<CDestFolderDlg*>(LiveDialog());
    if (!dialog)
        return S_OK;
    dialog->m_folder = destFolder;
    dialog->m_existingFiles = static_cast<int>(existingFiles);
    dialog->m_retain = sourceIsAlbum ? 0 : static_cast<int>(retainFolderStructure);
    const BOOL hide = sourceIsAlbum || BagDword(bag, kBagHideRetainBox);
    dialog->m_includeSubfolders = hide ? FALSE : BagDword(bag, kBagIncludeSubFolders);
    dialog->UpdateDataWithCheck(FALSE, FALSE);
    return S_OK;
}

HRESULT CDestFolderFunction::GetDialogValues(HWND, CParamBag* bag, int, BOOL check)
{
    auto* dialog = static_cast<CDestFolderDlg*>(LiveDialog());
    if (!dialog || !dialog->UpdateDataWithCheck(TRUE, check))
        return E_FAIL;
    destFolder = dialog->m_folder;
    existingFiles = static_cast<DWORD>(dialog->m_existingFiles < 0 ? 0 : dialog->m_existingFiles);
    // The box counts only for a folder source with subfolders included and the box not hidden.
    // Otherwise just the effective value is cleared: a stored choice of 1 with subfolders off
    // stays 1 in the step, while the bag gets 0.
    if (!sourceIsAlbum && !BagDword(bag, kBagHideRetainBox)
        && BagDword(bag, kBagIncludeSubFolders)) {
        retainFolderStructure = dialog->m_retain ? 1 : 0;
        effectiveRetain = retainFolderStructure;
    } else {
        effectiveRetain = 0;
    }
    if (bag) {
        bag->PutString(kBagDestFolder, destFolder);
        bag->PutDword(kBagOverwriteFile, existingFiles);
        bag->PutDword(kBagRetainFolderStructure, effectiveRetain);
    }
    return S_OK;
}

// ---- Save format --------------------------------------------------------------------------------

HRESULT CSaveFormatFunction::CreateSettingsDialog(HWND parent, HWND* out, CParamBag* bag, int)
{
    // The dialog gets a pointer to the step's own options and edits them in place, so the step
    // must outlive it. The multi-page flag is a copy and comes back through GetDialogValues.
    auto* dialog = new CSaveFormatDlg(&saveOptions, FALSE, BagDword(bag, kBagHideMultiPage));
    dialog->m_saveMultipage = saveMultiPage ? 1 : 0;
    return MakeSettingsDialog(dialog, IDD_BATCH_SAVE_FORMAT, parent, out);
}

HRESULT CSaveFormatFunction::GetDialogValues(HWND, CParamBag* bag, int, BOOL check)
{
    auto* dialog = static_cast<CSaveFormatDlg*>(LiveDialog());
    if (!dialog || !dialog->UpdateDataWithCheck(TRUE, check))
        return E_FAIL;
    // Any nonzero value is stored as 1.
    saveMultiPage = dialog->m_saveMultipage ? 1 : 0;
    // The options were changed in place; the extension follows the chosen format.
    saveOptions.GetDefaultExtension(extension);
    if (bag)
        bag->PutDword(kBagSaveMultiPage, saveMultiPage);
    return S_OK;
}

// ---- Construct output filename ----------------------------------------------------------------

HRESULT COutputNameFunction::CreateSettingsDialog(HWND parent, HWND* out, CParamBag*, int)
{
    // The dialog works on the step's rule itself, which is why GetDialogValues has nothing to
    // copy.
    return MakeSettingsDialog(new COutputNameDlg(&rule), IDD_BATCH_OUTPUT_NAME, parent, out);
}

HRESULT COutputNameFunction::GetDialogValues(HWND, CParamBag*, int, BOOL check)
{
    return TakeDialogValues(check) ? S_OK : E_FAIL;
}

// ---- File operations ------------------------------------------------------------------------

HRESULT CFileOperationsFunction::CreateSettingsDialog(HWND parent, HWND* out, CParamBag*, int)
{
    auto* dialog = new CFileOperationDlg;
    dialog->m_operation = static_cast<int>(operation);
    return MakeSettingsDialog(dialog, IDD_BATCH_FILE_OPERATION, parent, out);
}

HRESULT CFileOperationsFunction::GetDialogValues(HWND, CParamBag*, int, BOOL check)
{
    auto* dialog = static_cast<CFileOperationDlg*>(LiveDialog());
    if (!dialog || !dialog->UpdateDataWithCheck(TRUE, check))
        return E_FAIL;
    // No selection, a negative index, is stored as operation 0.
    operation = static_cast<DWORD>(dialog->m_operation < 0 ? 0 : dialog->m_operation);
    return S_OK;
}

// ---- Take initial file --------------------------------------------------------------------------

HRESULT CTakeInitialFileFunction::CreateSettingsDialog(HWND parent, HWND* out, CParamBag*, int)
{
    return MakeSettingsDialog(new CNoSettingsDlg, IDD_BATCH_NO_SETTINGS, parent, out);
}

// ---- Execute external command -----------------------------------------------------------------

HRESULT CExternalCommandFunction::CreateSettingsDialog(HWND parent, HWND* out, CParamBag*, int)
{
    // These are copies, so what the person types reaches the step only when GetDialogValues
    // succeeds.
    auto* dialog = new CExternalCommandDlg;
    dialog->m_command = command;
    dialog->m_input = inputMarker;
    dialog->m_output = outputMarker;
    dialog->m_page = pageMarker;
    return MakeSettingsDialog(dialog, IDD_BATCH_COMMAND, parent, out);
}

HRESULT CExternalCommandFunction::GetDialogValues(HWND, CParamBag*, int, BOOL check)
{
    auto* dialog = static_cast<CExternalCommandDlg*>(LiveDialog());
    if (!dialog || !dialog->UpdateDataWithCheck(TRUE, check))
        return E_FAIL;
    command = dialog->m_command;
    inputMarker = dialog->m_input;
    outputMarker = dialog->m_output;
    pageMarker = dialog->m_page;
    return S_OK;
}

// ---- General for twain ----------------------------------------------------------------------

HRESULT CTwainGeneralFunction::CreateSettingsDialog(HWND parent, HWND* out, CParamBag*, int)
{
    // A live dialog is editing settings through a pointer, and loading them again would overwrite
    // what the person has entered. On a first creation the step's own flags replace the stored
    // ones.
    if (!LiveDialog()) {
        LoadTwainSettings(settings);
        settings.flags = twainFlags;
    }
    return MakeSettingsDialog(
        new CTwainOptionsDlg(&settings), IDD_BATCH_TWAIN_OPTIONS, parent, out);
}

HRESULT CTwainGeneralFunction::GetDialogValues(HWND, CParamBag*, int, BOOL check)
{
    if (!TakeDialogValues(check))
        return E_FAIL;
    // The options are the scanner's session settings; the run's acquisition flags (the
    // feeder) stay the batch's own.
    twainFlags = settings.flags;
    SaveTwainSettings(settings);
    // The scanner's values take effect for every later scan, this run's first.
    CContextHelpDialog* dialog = LiveDialog();
    // The dialog's window is passed when there is one, otherwise null.
    ApplyTwainSettings(dialog ? dialog->m_hWnd : nullptr, settings);
    return S_OK;
}

// ---- Select type of thumbnail export ----------------------------------------------------------

HRESULT CThumbExportTypeFunction::CreateSettingsDialog(HWND parent, HWND* out, CParamBag*, int)
{
    return MakeSettingsDialog(
        new CThumbExportTypeDlg(defaultThumb != 0), IDD_BATCH_THUMB_EXPORT, parent, out);
}

HRESULT CThumbExportTypeFunction::SetDialogValues(HWND, CParamBag*, int)
{
    auto* dialog = static_cast<CThumbExportTypeDlg*>(LiveDialog());
    if (!dialog)
        return S_OK;
    // The index runs opposite to the flag: choice 0 stands for defaultThumb 1 and choice 1 for 0.
    // GetDialogValues turns it back the same way, and no choice (-1) gives 0.
    dialog->m_choice = defaultThumb ? 0 : 1;
    dialog->UpdateDataWithCheck(FALSE, FALSE);
    return S_OK;
}

HRESULT CThumbExportTypeFunction::GetDialogValues(HWND, CParamBag* bag, int, BOOL)
{
    auto* dialog = static_cast<CThumbExportTypeDlg*>(LiveDialog());
    if (!dialog)
        return E_FAIL;
    dialog->UpdateDataWithCheck(TRUE, FALSE);
    defaultThumb = dialog->m_choice == 0 ? 1 : 0;
    if (bag)
        bag->PutDword(kBagDefaultThumb, defaultThumb);
    return S_OK;
}

// ---- Create multi page image ------------------------------------------------------------------

CMultiPageImageFunction::~CMultiPageImageFunction()
{
    // The base class looks after the dialog of page 0; the one of page 1 belongs to this class and
    // has to be released here.
    DestroySettingsDialog(nullptr, 1);
}

// Copies the step's values into the members of the output dialog without touching its controls;
// the caller moves them on.
void CMultiPageImageFunction::FillOutputDialog()
{
    if (!m_outputDialog)
        return;
    CString path = outputFile;
    // The shown name follows the format chosen on page 0: "C:\Out\book.tif" appears with the new
    // format's extension. outputFile itself is unchanged until GetDialogValues, and an empty path
    // stays empty rather than becoming a bare extension.
    if (!path.IsEmpty() && !extension.IsEmpty())
        ChangeFileExtension(path, extension);
    m_outputDialog->m_fileName = path;
    m_outputDialog->m_existing = static_cast<int>(existingAction);
    m_outputDialog->m_defaultExtension = extension;
    CString filter;
    // The list is needed only to build the filter text, which is all the dialog takes.
    CSaveFormatList list;
    BuildSaveFormatList(filter, list, TRUE, nullptr);
    m_outputDialog->m_formatFilter = filter;
}

HRESULT CMultiPageImageFunction::CreateSettingsDialog(
    HWND parent, HWND* out, CParamBag* bag, int page)
{
    // Page 0, the format, uses the common slot like the other steps. Page 1, the output file, has
    // a dialog of its own in m_outputDialog, so both can exist at once.
    if (page == 0)
        return MakeSettingsDialog(
            new CSaveFormatDlg(&saveOptions, TRUE, TRUE), IDD_BATCH_SAVE_FORMAT, parent, out);
    if (page != 1 || !out)
        return E_INVALIDARG;
    // A window that still exists is handed out again with what was entered in it. The result 1
    // equals S_FALSE: a success, yet distinct from the S_OK of a new dialog.
    if (m_outputDialog && m_outputDialog->m_hWnd && ::IsWindow(m_outputDialog->m_hWnd)) {
        *out = m_outputDialog->m_hWnd;
        return 1;
    }
    // An object may remain whose window is already gone, for instance after its parent was
    // destroyed. Deleting a null pointer is harmless on the first call.
    delete m_outputDialog;
    m_outputDialog = new CMultiPageOutputDlg;
    // Filled before the window is created, because the dialog's initialisation moves the members
    // into the controls while it is being made.
    FillOutputDialog();
    if (!parent
        || !m_outputDialog->CreateIndirect(
            FindBatchDialog(IDD_BATCH_MULTIPAGE_OUTPUT), CWnd::FromHandle(parent))) {
        // After a failure no half-made dialog is kept, so a later call starts afresh and the other
        // methods see null.
        delete m_outputDialog;
        m_outputDialog = nullptr;
        *out = nullptr;
        return E_FAIL;
    }
    *out = m_outputDialog->m_hWnd;
    return S_OK;
}

HRESULT CMultiPageImageFunction::SetDialogValues(HWND dialog, CParamBag* bag, int page)
{
    if (page == 0)
        return CScenarioFunctionBase::SetDialogValues(dialog, bag, page);
    if (page != 1)
        return E_INVALIDARG;
    // Filling again also brings in an extension that changed on page 0 since the dialog was made.
    if (m_outputDialog && m_outputDialog->m_hWnd) {
        FillOutputDialog();
        m_outputDialog->UpdateDataWithCheck(FALSE, FALSE);
    }
    return S_OK;
}

HRESULT CMultiPageImageFunction::GetDialogValues(HWND, CParamBag*, int page, BOOL check)
{
    if (page == 0) {
        if (!TakeDialogValues(check))
            return E_FAIL;
        // The options were changed in place; the extension follows the chosen format.
        saveOptions.GetDefaultExtension(extension);
        return S_OK;
    }
    if (page != 1)
        return E_INVALIDARG;
    // Without a window there is nothing to read, and that counts as failure, unlike in
    // SetDialogValues.
    if (!m_outputDialog || !m_outputDialog->m_hWnd
        || !m_outputDialog->UpdateDataWithCheck(TRUE, check))
        return E_FAIL;
    outputFile = m_outputDialog->m_fileName;
    existingAction
        = static_cast<DWORD>(m_outputDialog->m_existing < 0 ? 0 : m_outputDialog->m_existing);
    return S_OK;
}

HRESULT CMultiPageImageFunction::DestroySettingsDialog(HWND dialog, int page)
{
    if (page == 0)
        return CScenarioFunctionBase::DestroySettingsDialog(dialog, page);
    if (page != 1)
        return E_INVALIDARG;
    // The window is destroyed before its object, and the pointer is cleared, so the destructor's
    // call after an earlier one does nothing.
    if (m_outputDialog) {
        if (m_outputDialog->m_hWnd && ::IsWindow(m_outputDialog->m_hWnd))
            m_outputDialog->DestroyWindow();
        delete m_outputDialog;
        m_outputDialog = nullptr;
    }
    return S_OK;
}

// ---- Create thumbnail -------------------------------------------------------------------------

HRESULT CThumbnailFunction::CreateSettingsDialog(HWND parent, HWND* out, CParamBag*, int)
{
    // The dialog edits params in place, so the step must stay alive as long as it does.
    return MakeSettingsDialog(new CResizeDlg(&params), IDD_BATCH_RESIZE, parent, out);
}

HRESULT CThumbnailFunction::GetDialogValues(HWND, CParamBag*, int, BOOL check)
{
    return TakeDialogValues(check) ? S_OK : E_FAIL;
}
