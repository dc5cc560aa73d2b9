// batch/settings_functions.cpp
//
// The steps that mostly carry settings into the run's bag: General, Destination folder,
// Construct output filename, Select type of thumbnail export, General for twain and Take
// initial file.
#include "batch/batch_item.h"
#include "batch/builtin_functions.h"
#include "batch/internal/batch_texts.h"
#include "batch/param_bag.h"
#include "core/corva_doc.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "platform/win32/user/user.h"

namespace {

// The bag holds a bare pointer, so the cast relies on whoever stored it under this key. Without a
// bag there is no document, and callers then leave sourceIsAlbum as it was.
CCorvaDoc* BagDocument(CParamBag* bag)
{
    return bag ? static_cast<CCorvaDoc*>(bag->GetPointer(kBagDocument)) : nullptr;
}

} // namespace

// --- General ---------------------------------------------------------------------------------

HRESULT CGeneralFunction::Prepare(CParamBag* bag, const void*)
{
    // The stored choice and the one in force are kept apart. For an album the effective value
    // becomes 0 while includeSubfolders keeps what the person chose, so SaveFields does not lose
    // it.
    effectiveIncludeSubfolders = includeSubfolders;
    if (CCorvaDoc* document = BagDocument(bag)) {
        sourceIsAlbum = document->IsAlbum();
        if (sourceIsAlbum)
            effectiveIncludeSubfolders = 0;
    }
    wildcard = ReadSettingString("BatchProcessor", "IncSubFWildCard", "*.*");
    // The default above covers a setting that is absent; this covers one that was stored empty.
    if (wildcard.IsEmpty())
        wildcard = "*.*";
    m_settingsPresent = TRUE;
    return S_OK;
}

void CGeneralFunction::LoadFields(CArchive& ar, DWORD version)
{
    // Data of version 0x10004 or lower do not contain this field. Reading it anyway would take
    // bytes that belong to whatever follows, so the field keeps its present value instead.
    if (version > 0x10004)
        ar >> includeSubfolders;
}

void CGeneralFunction::SaveFields(CArchive& ar)
{
    ar << includeSubfolders;
}

void CGeneralFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    // The target must be the same class, as the cast is not checked. Only the stored setting is
    // copied; Prepare works out the effective value and the wildcard again.
    static_cast<CGeneralFunction*>(target)->includeSubfolders = includeSubfolders;
}

// --- Destination folder ------------------------------------------------------------------------

HRESULT CDestFolderFunction::Prepare(CParamBag* bag, const void*)
{
    // As in General, an album forces the effective value to 0 and leaves the stored choice alone.
    effectiveRetain = retainFolderStructure;
    if (CCorvaDoc* document = BagDocument(bag)) {
        sourceIsAlbum = document->IsAlbum();
        if (sourceIsAlbum)
            effectiveRetain = 0;
    }
    if (!bag)
        return S_OK;
    bag->PutDword(kBagRetainFolderStructure, effectiveRetain);
    CString initial;
    // A folder given for this run replaces the step's own: with destFolder "C:\Out" and an initial
    // folder "D:\New", both the step and the bag end up with "D:\New". An empty one is ignored.
    if (bag->GetString(kBagDestFolderInit, initial) == S_OK && !initial.IsEmpty())
        destFolder = initial;
    // Published before any item is processed; AnalyzeScenarioStructure looks for the folder under
    // this same key.
    bag->PutString(kBagDestFolder, destFolder);
    bag->PutDword(kBagOverwriteFile, existingFiles);
    return S_OK;
}

HRESULT CDestFolderFunction::ProcessItem(
    CBatchItem*, int, CParamBag* bag, ProgressCallback, ProgressContext*, CString*, int*)
{
    if (bag) {
        // Set again for each item, so the steps that follow see this step's values even if the bag
        // was changed after Prepare.
        bag->PutString(kBagDestFolder, destFolder);
        bag->PutDword(kBagOverwriteFile, existingFiles);
        bag->PutDword(kBagRetainFolderStructure, effectiveRetain);
    }
    return S_OK;
}

// On failure page and control tell the caller where the person should correct the entry; either
// pointer may be null.
HRESULT CDestFolderFunction::Validate(HWND owner, DWORD, int* page, int* control)
{
    auto fail = [&] {
        if (page)
            *page = 0;
        if (control)
            *control = 1495;
        return E_FAIL;
    };
    if (destFolder.IsEmpty()) {
        AppMessageBox(owner, batch_text::kSpecifyDestination, MB_ICONSTOP);
        return fail();
    }
    // A folder that cannot be provided fails just like an empty one, with the same page and
    // control.
    return CreateFolderPath(owner, destFolder, TRUE, TRUE) ? S_OK : fail();
}

void CDestFolderFunction::LoadFields(CArchive& ar, DWORD version)
{
    // The order must match SaveFields, as the archive holds values without names. The last field
    // exists only in data newer than 0x10004, so a new field has to go after it behind a version
    // test of its own.
    ar >> existingFiles >> destFolder;
    if (version > 0x10004)
        ar >> retainFolderStructure;
}

void CDestFolderFunction::SaveFields(CArchive& ar)
{
    ar << existingFiles << destFolder << retainFolderStructure;
}

void CDestFolderFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    // The effective value and sourceIsAlbum belong to one run and are not copied; Prepare sets
    // them.
    auto* t = static_cast<CDestFolderFunction*>(target);
    t->destFolder = destFolder;
    t->existingFiles = existingFiles;
    t->retainFolderStructure = retainFolderStructure;
}

// --- Construct output filename ----------------------------------------------------------------

HRESULT COutputNameFunction::ProcessItem(
    CBatchItem* item, int page, CParamBag* bag, ProgressCallback, ProgressContext*, CString*, int*)
{
    if (!item)
        return S_OK;
    // The rule works on the file name alone and the folder is joined back on: if it turns "a.jpg"
    // into "b.jpg", "C:\Pics\a.jpg" becomes "C:\Pics\b.jpg". That path is only recorded as the
    // item's result; no file is renamed here.
    const CString path = item->GetCurrentFile(page);
    CString name = GetFileName(path);
    if (ApplyOutputNameRule(name, rule, bag)) {
        // A slot of -1 means there is nowhere to record the name, and the item is left as it is.
        const int slot = ResultSlot();
        if (slot != -1)
            item->SetResultFile(CombinePath(GetFileFolder(path), name), slot, page);
    }
    return S_OK;
}

HRESULT COutputNameFunction::Prepare(CParamBag*, const void* initial)
{
    // The untyped pointer must be an OutputNameRule. A null one keeps the rule the step already
    // has.
    if (initial)
        rule = *static_cast<const OutputNameRule*>(initial);
    m_settingsPresent = TRUE;
    return S_OK;
}

void COutputNameFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    static_cast<COutputNameFunction*>(target)->rule = rule;
}

// --- Select type of thumbnail export -----------------------------------------------------------

HRESULT CThumbExportTypeFunction::ProcessItem(
    CBatchItem*, int, CParamBag* bag, ProgressCallback, ProgressContext*, CString*, int*)
{
    if (bag)
        bag->PutDword(kBagDefaultThumb, defaultThumb);
    return S_OK;
}

void CThumbExportTypeFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    static_cast<CThumbExportTypeFunction*>(target)->defaultThumb = defaultThumb;
}

// --- General for twain ---------------------------------------------------------------------

CTwainGeneralFunction::CTwainGeneralFunction()
    : CScenarioFunctionBase(kFuncTwainGeneral)
{
    // Starts from the stored setting; SaveTwainFlags is what writes a changed value back.
    twainFlags = ReadSettingDword("TWAIN", "Flags", 0);
}

HRESULT CTwainGeneralFunction::ProcessItem(
    CBatchItem*, int, CParamBag* bag, ProgressCallback, ProgressContext*, CString*, int*)
{
    if (bag)
        bag->PutDword(kBagTwainFlags, twainFlags);
    return S_OK;
}

void CTwainGeneralFunction::SaveTwainFlags()
{
    WriteSettingDword("TWAIN", "Flags", twainFlags);
}

void CTwainGeneralFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    static_cast<CTwainGeneralFunction*>(target)->twainFlags = twainFlags;
}

// --- Take initial file -------------------------------------------------------------------------

HRESULT CTakeInitialFileFunction::ProcessItem(
    CBatchItem* item, int page, CParamBag*, ProgressCallback, ProgressContext*, CString*, int*)
{
    if (item) {
        // Points the page's result back at the source path and drops the bitmap held for it, so
        // the next steps do not go on from a picture that earlier steps left there.
        item->SetResultFile(item->GetSourcePath(), 0, page);
        item->SetBitmap(nullptr, page);
    }
    return S_OK;
}
