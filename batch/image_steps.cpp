// batch/image_steps.cpp
//
// The steps that work on pixels or write images: Save format, Create multi page image,
// Create thumbnail and the image-function step, with the one routine through which they
// write an image file.
#include "album/item_records.h"
#include "batch/batch_item.h"
#include "batch/builtin_functions.h"
#include "batch/internal/batch_texts.h"
#include "batch/param_bag.h"
#include "batch/resize_params_form.h"
#include "core/corva_doc.h"
#include "core/file_functions.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "imageedit/image_function.h"
#include "imageedit/stamp_frame_functions.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_loading.h"
#include "imagefile/image_saving.h"
#include "imagefile/kept_metadata.h"
#include "imagefile/kit_results.h"

#include <new>

// --- Writing an image --------------------------------------------------------------------------

void SerializeStepSaveOptions(CArchive& ar, CImageSaveOptions& options)
{
    if (ar.IsStoring()) {
        // The five values go out in the order the loading branch below reads them, each as a DWORD
        // whatever the member's own width, so a value added or moved here must change there too.
        ar << DWORD(0x10009) << DWORD(options.m_format) << DWORD(options.m_bitsPerPixel)
           << DWORD(options.m_qFactor) << DWORD(options.m_progressive);
        return;
    }
    DWORD version = 0, format = 0, bits = 0, quality = 0, passes = 0;
    ar >> version >> format >> bits >> quality >> passes;
    // InitStepSaveOptions resets the options and sets the quality to 0, so the stored quality and
    // passes have to be assigned after it, not before.
    InitStepSaveOptions(options, format, WORD(bits));
    options.m_qFactor = WORD(quality);
    options.m_progressive = LONG(passes);
}

// Starts from a full reset, so no setting of an earlier format survives, then lets
// SelectFormatCode fill in what belongs to the code. The depth comes last; a depth of 0 is valid
// and is resolved from the bitmap in SaveBatchImage.
void InitStepSaveOptions(CImageSaveOptions& options, DWORD format, WORD bitsPerPixel)
{
    options.Reset();
    options.SelectFormatCode(format);
    // A code without a row is kept as stored: the save then fails with a clear error.
    options.m_format = format;
    options.m_bitsPerPixel = bitsPerPixel;
    options.m_qFactor = 0;
}

BOOL FormatSupportsMultiPage(const CImageSaveOptions& options)
{
    const FormatCodeRow* row = FindFormatCodeRow(options.m_format);
    // A code without a row counts as single-page, so a step with an unknown format never tries to
    // append.
    return row && (row->flags & kFormatMultiPage) ? TRUE : FALSE;
}

namespace {

// What a failed save means in words: the system's reason and the path for a file that could
// not be made, the saver's own words otherwise.
void ExplainSaveFailure(int rc, LPCTSTR path, DWORD systemError, CString* reason)
{
    // Callers that want no words pass null, as the default-thumbnail branch further down does by
    // leaving the argument out.
    if (!reason)
        return;
    reason->Empty();
    // A system error takes precedence over rc; rc picks the wording only when systemError is 0.
    // The text was emptied first because AppendErrorMessage adds to what is there.
    if (systemError != 0) {
        AppendErrorMessage(systemError, nullptr, *reason);
        // A sentence like "Access is denied." followed by a line break thus becomes "Access is
        // denied: " and the path.
        reason->TrimRight(" .\r\n"); // the system's sentence goes on with the path
        *reason += CString(": ") + path;
    } else if (rc == kResultCannotCreate) {
        *reason = CString("The file could not be created: ") + path;
    } else {
        *reason = CString("The image could not be written in this format: ") + path;
    }
}

} // namespace

// Returns 1 on success and another code on failure, with the words in reason. There are two ways
// through: a plain save straight to the target, or, when a page is to be appended to a file that
// exists, a save into a temporary copy that then replaces the target. Only the plain way uses
// kept; an appended page brings no metadata of its own.
int SaveBatchImage(LPCTSTR target, KitBitmap* bitmap, const CImageSaveOptions& options,
    BOOL appendPage, CString* reason, const SourceMetadata* kept)
{
    if (!target || !*target || !bitmap)
        return kResultMissingArguments;
    // A stored depth of 0 keeps the bitmap's own.
    CImageSaveOptions ownDepth(CString(), nullptr);
    // The options are const, so the depth is filled into a copy and the routine calls itself once
    // with it. This ends after one level because the copy's depth is no longer 0, which relies on
    // the bitmap stating a real depth.
    if (options.m_bitsPerPixel == 0) {
        ownDepth.CopyFrom(options);
        ownDepth.m_bitsPerPixel = WORD(bitmap->BitsPerPixel);
        return SaveBatchImage(target, bitmap, ownDepth, appendPage, reason, kept);
    }
    // The folder serves twice: as the path named when the file cannot be created, and as the place
    // of the temporary copy. A bare file name has no folder part and means the current one.
    CString folder = GetFileFolder(target);
    if (folder.IsEmpty())
        folder = ".";
    // Appending to a file that does not exist yet falls into the plain save, so a caller may ask
    // for append from the first page on.
    if (!(appendPage && IsExistingFile(target))) {
        // Clears any error left by earlier calls; otherwise GetLastError after a failed save could
        // report something unrelated, and ExplainSaveFailure would prefer it to the saver's code.
        SetLastError(0);
        // Lives until this branch returns, so it spans the save as well as the KeepIn call after
        // it.
        const KeptSaveScope keptScope(kept);
        const int rc = SaveImageFile(target, bitmap, &options, nullptr,
            kept ? kept->Records() : nullptr, nullptr, nullptr, nullptr);
        // A system error (a full disk, a read-only one) says more than the saver's code.
        if (rc != 1)
            ExplainSaveFailure(rc, rc == kResultCannotCreate ? LPCTSTR(folder) : target,
                GetLastError(), reason);
        else if (kept)
            kept->KeepIn(target);
        return rc;
    }
    // Asked before anything is copied, so a file that cannot grow is refused without leaving a
    // temporary file behind.
    if (!CanAppendImagePages(target)) {
        if (reason)
            *reason = CString("The file cannot take further pages: ") + target;
        return kResultSaveFailed;
    }
    char temp[MAX_PATH] = {};
    // With 0 as the number, GetTempFileName picks a free name and also creates the empty file, so
    // each failure from here on has to delete it. Using the target's own folder keeps the final
    // move within one volume.
    if (GetTempFileName(folder, "gls", 0, temp) == 0) {
        ExplainSaveFailure(kResultCannotCreate, folder, GetLastError(), reason);
        return kResultCannotCreate;
    }
    // FALSE allows overwriting, which is needed because the temporary file already exists.
    if (!CopyFile(target, temp, FALSE)) {
        // The error is read before DeleteFile runs, since that call may change the last error.
        ExplainSaveFailure(kResultCannotCreate, target, GetLastError(), reason);
        DeleteFile(temp);
        return kResultCannotCreate;
    }
    const PagePlacement append = { kPlaceAppend, 1 };
    // The page is added to the copy, so a save that fails halfway leaves the pages already in the
    // target untouched.
    int rc = SaveImageFile(temp, bitmap, &options, nullptr, nullptr, &append, nullptr, nullptr);
    if (rc != 1) {
        // The system error is passed as 0, so the words follow from rc alone, and they name the
        // target rather than the temporary file the user never sees.
        ExplainSaveFailure(rc, target, 0, reason);
    } else if (!MoveFileEx(temp, target, MOVEFILE_REPLACE_EXISTING)) {
        ExplainSaveFailure(kResultSaveFailed, target, GetLastError(), reason);
        rc = kResultSaveFailed;
    }
    // After a successful move the temporary name no longer exists; in the other cases, a failed
    // save or a failed move, the copy is still there and is removed.
    if (rc != 1)
        DeleteFile(temp);
    return rc;
}

// Translates the answer of LoadPageBitmap into a step outcome: 1 becomes skipped and 2 becomes
// stopped, while other values, 0 included, pass through unchanged.
int OutcomeFromLoadAnswer(int answer)
{
    switch (answer) {
    case 1:
        return kOutcomeSkipped;
    case 2:
        return kOutcomeStopped;
    default:
        return answer;
    }
}

namespace {

// The page's working bitmap, loaded when there is none; *outcome gets the load's answer.
KitBitmap* PageBitmap(CBatchItem* item, int page, CParamBag* bag, int* outcome, CString* message)
{
    // A bitmap already held by the item is reused, so the changes earlier steps made to it are
    // what this step sees.
    KitBitmap* bitmap = item->GetBitmap(page);
    if (bitmap)
        return bitmap;
    int answer = 0;
    bitmap = item->LoadPageBitmap(page, bag, &answer, message);
    // The outcome is written only when loading fails. The steps below return S_OK on a null
    // bitmap, so this value is the one sign the run gets of why nothing was done.
    if (!bitmap && outcome)
        *outcome = OutcomeFromLoadAnswer(answer);
    return bitmap;
}

} // namespace

// --- Save format -------------------------------------------------------------------------------

HRESULT CSaveFormatFunction::ProcessItem(CBatchItem* item, int page, CParamBag* bag,
    ProgressCallback, ProgressContext*, CString* message, int* outcome)
{
    if (!item)
        return S_OK;
    KitBitmap* bitmap = PageBitmap(item, page, bag, outcome, message);
    if (!bitmap)
        return S_OK;
    const CString source = item->GetCurrentFile(page);
    CString target = item->GetNameSourceFile(page);
    // The target starts as the name-source path and stays so when the bag has no destination
    // folder, because PlaceInDestFolder then leaves it alone.
    PlaceInDestFolder(item->GetNameSourceFile(page), bag, target);
    // Both the setting and the format must allow it; a format limited to one page falls back to
    // one file for each page.
    const bool multi = saveMultiPage && FormatSupportsMultiPage(saveOptions);
    // Pages count from 0 here and from 1 in names: the first of 12 pages saved separately gets
    // "(01)" before its extension.
    if (item->GetPageCount() > 1 && !multi)
        AppendPageSuffix(target, page + 1, item->GetPageCount());
    CString formatExtension = extension;
    if (formatExtension.IsEmpty())
        saveOptions.GetDefaultExtension(formatExtension);
    ChangeFileExtension(target, formatExtension);
    CString text = CString(batch_text::kConvertFrom) + source + batch_text::kTo + target;
    // The overwrite value decides what happens to an existing target: 0 refuses it, 2 looks for
    // another name, and other values let the save replace it. Without a bag it counts as 0.
    const DWORD existing = bag ? bag->GetDwordOr(kBagOverwriteFile, 0) : 0;
    const int slot = ResultSlot();
    BOOL appendPage = multi && page > 0;
    if (page == 0 && existing == 0 && IsExistingFile(target)) {
        // The file that is already there is still recorded as the result, although the outcome is
        // an error.
        item->SetResultFile(target, 0, page);
        item->SetResultFile(target, slot, page);
        text += batch_text::ErrorTargetExists(target);
        if (message)
            *message += text;
        if (outcome)
            *outcome = kOutcomeError;
        return S_OK;
    }
    if (existing == 2) {
        // Page 0 may have been saved under a changed name, so later pages of a multi-page file
        // take the path recorded for the page before. Building the name afresh would send them to
        // the older file instead.
        if (page > 0 && multi) {
            const CString* previous = item->GetResultFile(0, page - 1);
            if (previous && !previous->IsEmpty())
                target = *previous;
        } else if (IsExistingFile(target)) {
            // The search works on a copy, so the old name is still at hand for the "changed to"
            // message and stays in place when no free name is found.
            CString variant = target;
            if (MakeUniqueFileName(variant)) {
                text += CString(batch_text::kLineEnd)
                    + batch_text::Inserted(batch_text::kNameChanged, target, variant);
                target = variant;
            } else if (page == 0) {
                text += batch_text::ErrorTargetExists(target);
                if (message)
                    *message += text;
                if (outcome)
                    *outcome = kOutcomeError;
                return S_OK;
            }
        }
    }
    // A multi-page file made by this run starts from its first page: an older file of that
    // name is replaced as a whole when the first page is written. The camera's data of the
    // source goes with the picture; its orientation says how the pixels now stand.
    CString reason;
    const SourceMetadata kept(source, g_Orientation);
    const int rc = SaveBatchImage(target, bitmap, saveOptions, appendPage, &reason, &kept);
    if (rc == 1) {
        // Slot 0 is the one the next page reads back to find a renamed multi-page file; the step's
        // own slot gets the same path.
        item->SetResultFile(target, 0, page);
        item->SetResultFile(target, slot, page);
        if (outcome)
            *outcome = 0;
        text += CString(batch_text::kSuccess) + batch_text::kLineEnd;
    } else {
        if (outcome)
            *outcome = kOutcomeError;
        text += CString(batch_text::kError) + " " + reason + batch_text::kLineEnd;
    }
    if (message)
        *message += text;
    return S_OK;
}

HRESULT CSaveFormatFunction::Prepare(CParamBag*, const void* initial)
{
    // The initial pointer is untyped and must point to a CImageSaveOptions; null keeps the options
    // the step already has.
    if (initial)
        saveOptions.CopyFrom(*static_cast<const CImageSaveOptions*>(initial));
    m_settingsPresent = TRUE;
    return S_OK;
}

void CSaveFormatFunction::LoadFields(CArchive& ar, DWORD version)
{
    ar >> extension;
    SerializeStepSaveOptions(ar, saveOptions);
    // Streams of version 0x10006 and below end before this field, so for them saveMultiPage keeps
    // the value it had. SaveFields always writes it.
    if (version > 0x10006)
        ar >> saveMultiPage;
}

void CSaveFormatFunction::SaveFields(CArchive& ar)
{
    ar << extension;
    SerializeStepSaveOptions(ar, saveOptions);
    ar << saveMultiPage;
}

void CSaveFormatFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    // The cast is unchecked: the caller must pass a target of this same class. The same holds for
    // the other CopySettingsTo methods here.
    auto* t = static_cast<CSaveFormatFunction*>(target);
    t->saveOptions.CopyFrom(saveOptions);
    t->extension = extension;
    t->saveMultiPage = saveMultiPage;
}

// --- Create multi page image -------------------------------------------------------------------

HRESULT CMultiPageImageFunction::ProcessItem(CBatchItem* item, int page, CParamBag* bag,
    ProgressCallback, ProgressContext*, CString* message, int* outcome)
{
    if (!item)
        return S_OK;
    KitBitmap* bitmap = PageBitmap(item, page, bag, outcome, message);
    if (!bitmap)
        return S_OK;
    CString target = outputFile;
    if (!extension.IsEmpty())
        ChangeFileExtension(target, extension);
    // "Do nothing, stop processing" keeps an existing file and adds nothing to it; a missing
    // one is made as with "Add pages", so the first run of such a scenario still gives its file.
    if (existingAction == 2 && first && IsExistingFile(target))
        m_blocked = TRUE;
    if (m_blocked) {
        if (message)
            *message += batch_text::ErrorTargetExists(target);
        if (outcome)
            *outcome = kOutcomeError;
        first = FALSE;
        return S_OK;
    }
    CString text
        = CString(batch_text::kAddingPage) + item->GetCurrentFile(page) + batch_text::kTo + target;
    // Overwrite: the first page replaces an older file as a whole (no page of it is kept).
    const BOOL append = !(first && existingAction == 0);
    CString reason;
    const int rc = SaveBatchImage(target, bitmap, saveOptions, append, &reason);
    if (rc == 1) {
        // The pages all go into one file, so it is recorded as a result once, with the first page,
        // and not again for each page added.
        if (first) {
            item->SetResultFile(target, 0, page);
            item->SetResultFile(target, ResultSlot(), page);
        }
        if (outcome)
            *outcome = 0;
        text += CString(batch_text::kSuccess) + batch_text::kLineEnd;
    } else {
        if (outcome)
            *outcome = kOutcomeError;
        text += CString(batch_text::kError) + " " + reason + batch_text::kLineEnd;
    }
    if (message)
        *message += text;
    first = FALSE;
    return S_OK;
}

// The count has to agree with GetPageTitle, which knows pages 0 and 1 and rejects others.
HRESULT CMultiPageImageFunction::GetPageCount(int* count)
{
    if (count)
        *count = 2;
    return S_OK;
}

HRESULT CMultiPageImageFunction::GetPageTitle(CString* title, int page)
{
    if (!title || page < 0 || page > 1)
        return E_INVALIDARG;
    *title = page == 0 ? "Format" : "Settings";
    return S_OK;
}

void CMultiPageImageFunction::LoadFields(CArchive& ar, DWORD)
{
    // Unlike the Save format step, this one has no field that depends on the version, so the order
    // must match SaveFields exactly.
    ar >> outputFile >> existingAction >> extension;
    SerializeStepSaveOptions(ar, saveOptions);
}

void CMultiPageImageFunction::SaveFields(CArchive& ar)
{
    ar << outputFile << existingAction << extension;
    SerializeStepSaveOptions(ar, saveOptions);
}

// Copies the settings alone. The run state, first and m_blocked, is left out, so a copy does not
// carry over how far a run has come.
void CMultiPageImageFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    auto* t = static_cast<CMultiPageImageFunction*>(target);
    t->saveOptions.CopyFrom(saveOptions);
    t->extension = extension;
    t->outputFile = outputFile;
    t->existingAction = existingAction;
}

// --- Create thumbnail --------------------------------------------------------------------------

HRESULT CThumbnailFunction::ProcessItem(CBatchItem* item, int page, CParamBag* bag,
    ProgressCallback, ProgressContext*, CString* message, int* outcome)
{
    if (!item)
        return S_OK;
    // In this mode the step writes the thumbnail stored with the item's record to a JPEG file and
    // leaves the page bitmap alone; otherwise it reshapes the page bitmap in memory and writes no
    // file.
    if (bag && bag->GetDwordOr(kBagDefaultThumb, 0)) {
        // An item has one stored thumbnail, written with page 0, so further pages have nothing to
        // do.
        if (page != 0)
            return 1;
        CString target = item->GetNameSourceFile(page);
        PlaceInDestFolder(item->GetNameSourceFile(page), bag, target);
        ChangeFileExtension(target, "jpg");
        const DWORD existing = bag->GetDwordOr(kBagOverwriteFile, 0);
        // An item whose record is not a CImageItem, or has no thumbnail, ends with a null thumb
        // and so with an error outcome.
        auto* record = dynamic_cast<CImageItem*>(item->GetItemRecord());
        KitBitmap* thumb = record ? record->GetThumbnailBitmap() : nullptr;
        CString report = CString(batch_text::kConvertFrom) + item->GetCurrentFile(0)
            + batch_text::kTo + target;
        bool ok = thumb != nullptr;
        // Value 1 overwrites, 2 takes a free name if one can be found, and anything else reports
        // that the file exists.
        if (ok && IsExistingFile(target) && existing != 1) {
            CString variant = target;
            if (existing == 2 && MakeUniqueFileName(variant)) {
                target = variant;
            } else {
                report += CString(batch_text::kError) + batch_text::kLineEnd
                    + batch_text::Inserted(batch_text::kAlreadyExists, target);
                ok = false;
                // Clearing thumb keeps the later branch from adding a second error text, as this
                // one is already in the report.
                thumb = nullptr;
            }
        }
        CImageSaveOptions jpeg(CString(), nullptr);
        InitStepSaveOptions(jpeg, KIT_FMT_JFIF);
        // The test of ok comes first, so a refused or missing thumbnail never reaches the save.
        ok = ok && SaveBatchImage(target, thumb, jpeg, FALSE) == 1;
        if (ok) {
            item->SetResultFile(target, 0, 0);
            item->SetResultFile(target, ResultSlot(), 0);
            report += batch_text::kSuccess;
        } else if (thumb) {
            report += batch_text::kError;
        }
        report += batch_text::kLineEnd;
        if (message)
            *message = report;
        if (outcome)
            *outcome = ok ? 0 : kOutcomeError;
        return 1;
    }
    KitBitmap* bitmap = PageBitmap(item, page, bag, outcome, message);
    if (!bitmap)
        return S_OK;
    // These calls work on the item's own bitmap, so a later step that saves the page writes the
    // reduced picture. The order matters: the border is drawn around the resized image before the
    // canvas is widened.
    ResizeBitmapToFit(bitmap, params);
    Apply3DBorder(bitmap, params, FALSE);
    if (params.padToSize && params.keepAspect)
        ExpandCanvas(bitmap, params);
    return S_OK;
}

void CThumbnailFunction::LoadFields(CArchive& ar, DWORD)
{
    SerializeResizeParams(ar, params);
}

void CThumbnailFunction::SaveFields(CArchive& ar)
{
    SerializeResizeParams(ar, params);
}

void CThumbnailFunction::CopySettingsTo(CScenarioFunctionBase* target)
{
    static_cast<CThumbnailFunction*>(target)->params = params;
}

// --- Image function step -----------------------------------------------------------------------

namespace {

// What a stamp drawn by a run shows of it: the running number, the album the run works on
// and the file the work item holds now.
BOOL ReadStampRun(CParamBag* bag, CBatchItem* item, StampRunInfo* info)
{
    if (!bag || !info)
        return FALSE;
    info->increment = bag->GetDwordOr(kBagIncrement, 0);
    // The bag holds a bare pointer, so whoever stores kBagDocument must store a CCorvaDoc pointer.
    // The album fields are set only for an album; otherwise they keep the caller's values.
    auto* document = static_cast<CCorvaDoc*>(bag->GetPointer(kBagDocument));
    if (document && document->IsAlbum()) {
        info->albumDocument = TRUE;
        info->albumName = document->GetTitle();
    }
    if (item)
        info->currentFile = item->GetCurrentFile(0);
    return TRUE;
}

} // namespace

CImageFunctionStep::CImageFunctionStep(DWORD id)
    : CScenarioFunctionBase(id)
{
    // The function may stay null, for example for an id that has none, so the methods below test
    // m_function before using it.
    CreateImageFunction(m_function.GetAddressOf(), id);
    SetStampRunReader(ReadStampRun);
}

CImageFunctionStep::~CImageFunctionStep() = default;

namespace {

// Joins the callback and its context, because the image function hands back a single untyped
// pointer. The object lives on ProcessItem's stack and is valid only while Execute runs.
struct StepProgress {
    ProgressCallback callback;
    ProgressContext* context;
};

int ForwardProgress(IImageFunction*, int, void* data)
{
    auto* progress = static_cast<StepProgress*>(data);
    // The image function's own progress number is not passed on; the callback gets zeros and
    // serves to ask whether to go on. Without a callback the answer is 1, which differs from the
    // -1 that means stop.
    return progress->callback ? progress->callback(0, 0, progress->context) : 1;
}

} // namespace

HRESULT CImageFunctionStep::ProcessItem(CBatchItem* item, int page, CParamBag* bag,
    ProgressCallback callback, ProgressContext* context, CString* message, int* outcome)
{
    // Set before the bitmap is fetched, so that a failed load can still put its own outcome in
    // place of this 0.
    if (outcome)
        *outcome = 0;
    if (!m_function || !item)
        return S_OK;
    KitBitmap* bitmap = PageBitmap(item, page, bag, outcome, message);
    if (!bitmap)
        return S_OK;
    StepProgress progress { callback, context };
    const HRESULT result
        = m_function->Execute(bitmap, nullptr, ForwardProgress, &progress, bag, item);
    // A stop shows either as -1 from Execute or as -1 from the callback, asked once more for a
    // stop that came after the last progress report. It is not asked again if Execute already
    // returned -1.
    if ((result == -1 || (callback && callback(0, 0, context) == -1)) && outcome)
        *outcome = kOutcomeStopped;
    return S_OK;
}

HRESULT CImageFunctionStep::Load(IStream* stream)
{
    return m_function ? m_function->LoadFromStream(stream) : E_FAIL;
}

HRESULT CImageFunctionStep::Save(IStream* stream)
{
    return m_function ? m_function->SaveToStream(stream) : E_FAIL;
}

HRESULT CImageFunctionStep::CreateSettingsDialog(HWND parent, HWND* dialog, CParamBag*, int)
{
    if (m_function && dialog)
        *dialog = m_function->CreateParameterDialog(parent);
    return S_OK;
}

HRESULT CImageFunctionStep::SetDialogValues(HWND dialog, CParamBag*, int)
{
    if (m_function)
        m_function->ParametersToDialog(dialog, nullptr);
    return S_OK;
}

HRESULT CImageFunctionStep::GetDialogValues(HWND dialog, CParamBag*, int, BOOL)
{
    if (m_function)
        m_function->ParametersFromDialog(dialog);
    return S_OK;
}

HRESULT CImageFunctionStep::GetPageTitle(CString* title, int)
{
    // An unknown id leaves the title as it was and still returns S_OK.
    if (title && FindImageFunctionInfo(m_id))
        *title = "Settings";
    return S_OK;
}

HRESULT CImageFunctionStep::DestroySettingsDialog(HWND dialog, int)
{
    return dialog && DestroyParameterDialog(dialog) ? S_OK : E_FAIL;
}

HRESULT CImageFunctionStep::CopyTo(IScenarioFunction** target)
{
    if (!m_function || !target)
        return E_FAIL;
    ComPtr<IImageFunction> clone;
    // The clone is made before the target is touched, so a failure here leaves an existing step as
    // it was and creates no new one.
    HRESULT hr = m_function->Clone(clone.GetAddressOf());
    if (FAILED(hr))
        return hr;
    // A null *target asks for a new step, which then belongs to the caller. The id 0 it is built
    // with is only provisional; the real id and function are set below.
    if (!*target) {
        *target = new (std::nothrow) CImageFunctionStep(0);
        if (!*target)
            return E_OUTOFMEMORY;
    }
    // An existing target may be another kind of step, which is refused rather than overwritten.
    auto* step = dynamic_cast<CImageFunctionStep*>(*target);
    if (!step)
        return E_INVALIDARG;
    step->m_id = m_id;
    // Moving the clone in releases the function the target held before, and the two steps share no
    // parameters afterwards.
    step->m_function = std::move(clone);
    return S_OK;
}

HRESULT CImageFunctionStep::GetInfo(ScenarioFunctionInfo** copy)
{
    const ImageFunctionInfo* row = FindImageFunctionInfo(m_id);
    ScenarioFunctionInfo* info = nullptr;
    if (row)
        info = new (std::nothrow) ScenarioFunctionInfo { m_id, row->name, row->description,
            "Settings", 1, 1, 4, -1, 0, 0 };
    // The caller owns the structure it receives, which is null for an unknown id even though the
    // call returns S_OK. Without a place to put it, it is deleted here.
    if (copy)
        *copy = info;
    else
        delete info;
    return S_OK;
}

HRESULT CImageFunctionStep::GetResultSlot(int* slot)
{
    // This step changes the bitmap in memory and records no result file, so it reports -1 as its
    // slot.
    if (slot)
        *slot = -1;
    return S_OK;
}

LPCSTR CImageFunctionStep::GetName()
{
    const ImageFunctionInfo* row = FindImageFunctionInfo(m_id);
    // The text belongs to the table row, so the caller must not free it; an id without a row gives
    // null.
    return row ? row->name : nullptr;
}

LPCSTR CImageFunctionStep::GetDescription()
{
    const ImageFunctionInfo* row = FindImageFunctionInfo(m_id);
    return row ? row->description : nullptr;
}
