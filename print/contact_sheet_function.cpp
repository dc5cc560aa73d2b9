// print/contact_sheet_function.cpp
//
// Contact sheets as a step of a batch scenario.
#include "print/contact_sheet_function.h"

#include "album/item_records.h"
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/memory_stream.h"
#include "batch/param_bag.h"
#include "core/corva_doc.h"
#include "core/file_functions.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/shell/shell.h"
#include "print/contact_sheet_pages.h"
#include "print/internal/decimal_text.h"
#include "print/print_sources.h"

#include <new>

namespace {

// Lays the images of a batch run out on contact sheets, saves each sheet as a picture and can add
// an HTML image map per sheet. The settings live in m_layout, which the dialog pages edit
// directly, and in an inner save-format step that owns dialog page 4 and writes the finished
// sheets. ProcessAll does the run: it lends the bag its own destination values, fills, draws and
// saves sheet after sheet, puts the bag's values back, and then opens or prints what was made.
// Load and Save must keep the same block order, because the stream is read strictly in sequence.
constexpr LPCTSTR kGeneratingPage = "Generating page ";
constexpr LPCTSTR kSheetComplete = "Contact Sheet complete";
constexpr LPCTSTR kNoDestFolder = "Error: the destination folder cannot be created: ";
constexpr LPCTSTR kMapExists = "Warning: the image map was not written, the file exists: ";

// Writes to a temporary file and renames it over the target, so a failed write leaves an existing
// file at path untouched. An empty text still produces a file, as zero bytes written equals the
// size asked for.
BOOL WriteWholeFile(LPCTSTR path, const CString& text)
{
    CString folder = GetFileFolder(path);
    // A bare file name has no folder part; the temporary file then goes into the current folder.
    // It has to share the target's folder so that the final move is a rename on one volume, as
    // MoveFileEx is not told it may copy.
    if (folder.IsEmpty())
        folder = ".";
    char temp[MAX_PATH] = {};
    // With 0 as the number, Windows picks a free name and creates the file at once. That is why
    // the failure paths below delete it, even when it could not be opened.
    if (GetTempFileName(folder, "glm", 0, temp) == 0)
        return FALSE;
    HANDLE file = CreateFile(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFile(temp);
        return FALSE;
    }
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(text.GetLength());
    // WriteFile can succeed with fewer bytes than asked, so the count is checked as well.
    const BOOL ok
        = WriteFile(file, static_cast<LPCTSTR>(text), size, &written, nullptr) && written == size;
    // The handle was opened without sharing, so it has to be closed before the file can be moved
    // or deleted.
    CloseHandle(file);
    if (!ok || !MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFile(temp);
        return FALSE;
    }
    return TRUE;
}

// The desktop's browser shows the map; when none starts, the person is told where it is.
void OpenImageMap(const CString& path, CBatchProcessor* processor, CString* message)
{
    // ShellExecute returns a number dressed as a handle: above 32 means started, 32 and below is
    // an error code.
    const INT_PTR started = reinterpret_cast<INT_PTR>(
        ShellExecute(nullptr, "open", path, nullptr, nullptr, SW_SHOWNORMAL));
    if (started > 32)
        return;
    const CString why = started == SE_ERR_NOASSOC
        ? CString("no application is set up to open web pages")
        : CString("the web browser could not be started");
    const CString note = CString("The image map was written, but it could not be opened: ") + why
        + ". Open \"" + path + "\" yourself.";
    if (processor) {
        processor->WriteLogText(note + "\r\n");
        processor->SetRunNote(note);
    }
    if (message)
        *message += note + "\r\n";
}

} // namespace

// Returns the path really written, which can differ from the one passed in, or an empty string
// when nothing was written. The value of existing matters only if the file is there: 0 keeps it
// and writes nothing, 2 picks a free name, and other values replace it.
CString WriteImageMapFile(LPCTSTR path, DWORD existing, LPCTSTR imageName,
    const CStringArray& links, const ContactSheetRectList& rects)
{
    if (!path || !*path || !imageName)
        return CString();
    CString target = path;
    if (IsExistingFile(target)) {
        if (existing == 0)
            return CString();
        if (existing == 2 && !MakeUniqueFileName(target))
            return CString();
    }
    CString text;
    // The map is built only after the target is settled, because the target's folder is passed to
    // the builder.
    if (!BuildImageMap(imageName, &links, &rects, &text, GetFileFolder(target)))
        return CString();
    return WriteWholeFile(target, text) ? target : CString();
}

// Creates the inner step that saves the sheets. If that fails, m_saveFormat stays null and the
// object still exists; Load, Save, ProcessAll and the calls for page 4 then answer E_POINTER.
CContactSheetFunction::CContactSheetFunction()
    : CScenarioFunctionBase(kFuncContactSheet)
{
    IScenarioFunction* inner = nullptr;
    // The cast relies on kFuncSaveFormat being created as a CSaveFormatFunction. The pointer takes
    // over the reference received here, so it is not released separately.
    if (SUCCEEDED(CreateScenarioFunction(&inner, kFuncSaveFormat)))
        m_saveFormat = ComPtr<CSaveFormatFunction>::Adopt(static_cast<CSaveFormatFunction*>(inner));
}

CContactSheetFunction::~CContactSheetFunction()
{
    // A null dialog stands for whatever window a page has. Page 4 is skipped by that call, since
    // its dialog belongs to the inner step.
    for (int page = 0; page < 6; ++page)
        DestroySettingsDialog(nullptr, page);
}

HRESULT CreateContactSheetFunction(IScenarioFunction** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CContactSheetFunction();
    return *out ? S_OK : E_OUTOFMEMORY;
}

void RegisterContactSheetFunction()
{
    RegisterScenarioFunctionCreator(kFuncContactSheet, CreateContactSheetFunction);
}

// Reads what Save writes, in the same order: a version number, the layout, then the inner step's
// block two times.
HRESULT CContactSheetFunction::Load(IStream* stream)
{
    if (!stream)
        return E_INVALIDARG;
    if (!m_saveFormat)
        return E_POINTER;
    ContactSheetLayout& layout = m_layout;
    if (!RunStreamArchive(stream, FALSE, [&layout](CArchive& ar) {
            DWORD version = 0;
            // The version is not used further, but it must be read to bring the archive to the
            // start of the layout.
            ar >> version;
            layout.Serialize(ar);
        }))
        return E_FAIL;
    // The inner block is stored twice in a row; the second overwrites the first.
    HRESULT hr = m_saveFormat->Load(stream);
    if (SUCCEEDED(hr))
        hr = m_saveFormat->Load(stream);
    m_settingsPresent = TRUE;
    return hr;
}

HRESULT CContactSheetFunction::Save(IStream* stream)
{
    if (!stream)
        return E_INVALIDARG;
    if (!m_saveFormat)
        return E_POINTER;
    ContactSheetLayout& layout = m_layout;
    if (!RunStreamArchive(stream, TRUE, [&layout](CArchive& ar) {
            ar << kScenarioVersion;
            layout.Serialize(ar);
        }))
        return E_FAIL;
    HRESULT hr = m_saveFormat->Save(stream);
    // The second copy is required: Load reads two blocks, and with only one it would run into
    // whatever follows in the stream.
    if (SUCCEEDED(hr))
        hr = m_saveFormat->Save(stream);
    return hr;
}

// Shows one of six pages, numbered 0 to 5. Page 4 is page 0 of the inner step; the others are kept
// in m_pages and work directly on m_layout. S_FALSE means the page was already open, and its
// existing window is handed back.
HRESULT CContactSheetFunction::CreateSettingsDialog(
    HWND parent, HWND* dialog, CParamBag* bag, int page)
{
    if (dialog)
        *dialog = nullptr;
    if (page < 0 || page > 5)
        return E_INVALIDARG;
    if (page == 4)
        return m_saveFormat ? m_saveFormat->CreateSettingsDialog(parent, dialog, bag, 0)
                            : E_POINTER;
    if (CContactSheetPage* shown = GetPageDialog(page)) {
        if (dialog)
            *dialog = shown->m_hWnd;
        return S_FALSE;
    }
    delete m_pages[page]; // its window went with the wizard page that showed it
    m_pages[page] = nullptr;
    CContactSheetPage* created = nullptr;
    switch (page) {
    case 0:
        created = new CContactSheetOutputDlg(&m_layout);
        break;
    case 1:
        created = new CContactSheetLayoutDlg(&m_layout);
        break;
    case 2:
        created = new CContactSheetBackgroundDlg(&m_layout);
        break;
    case 3:
        // The text page is the only one given the document, which is null when there is no bag.
        created = new CContactSheetTextDlg(
            bag ? static_cast<CCorvaDoc*>(bag->GetPointer(kBagDocument)) : nullptr, &m_layout);
        break;
    default:
        created = new CContactSheetActionDlg(&m_layout);
        break;
    }
    // The page goes into m_pages only once its window exists, so a failed creation leaves the slot
    // null and a later call can try again.
    if (!parent || !created->CreatePage(parent)) {
        delete created;
        return E_FAIL;
    }
    m_pages[page] = created;
    if (dialog)
        *dialog = created->m_hWnd;
    return S_OK;
}

CContactSheetPage* CContactSheetFunction::GetPageDialog(int page) const
{
    if (page < 0 || page > 5)
        return nullptr;
    CContactSheetPage* dialog = m_pages[page];
    // A page object can outlive its window, because the parent may destroy the window first.
    // Asking Windows as well as checking the handle keeps such a leftover from being taken for an
    // open page.
    return dialog && dialog->m_hWnd && ::IsWindow(dialog->m_hWnd) ? dialog : nullptr;
}

HRESULT CContactSheetFunction::SetDialogValues(HWND dialog, CParamBag* bag, int page)
{
    if (page == 4)
        return m_saveFormat ? m_saveFormat->SetDialogValues(dialog, bag, 0) : E_POINTER;
    CContactSheetPage* shown = GetPageDialog(page);
    if (!shown)
        return E_FAIL;
    // The preview is switched on for the layout, background and text pages before their controls
    // are filled.
    if (page >= 1 && page <= 3)
        shown->m_previewOn = TRUE;
    shown->UpdateDataWithCheck(FALSE, FALSE);
    return S_OK;
}

HRESULT CContactSheetFunction::GetDialogValues(HWND dialog, CParamBag* bag, int page, BOOL check)
{
    if (page == 4)
        return m_saveFormat ? m_saveFormat->GetDialogValues(dialog, bag, 0, check) : E_POINTER;
    CContactSheetPage* shown = GetPageDialog(page);
    // Moves the controls' values into the layout. A page that is not open or that rejects its
    // input gives E_FAIL, and the settings are then not marked as present.
    if (!shown || !shown->UpdateDataWithCheck(TRUE, check))
        return E_FAIL;
    m_settingsPresent = TRUE;
    return S_OK;
}

HRESULT CContactSheetFunction::DestroySettingsDialog(HWND dialog, int page)
{
    if (page == 4)
        return m_saveFormat && dialog ? m_saveFormat->DestroySettingsDialog(dialog, 0) : S_OK;
    if (page < 0 || page > 5 || !m_pages[page])
        return S_OK;
    CContactSheetPage* owned = m_pages[page];
    // The slot is cleared before the window is destroyed, so a call arriving during the
    // destruction finds no page here instead of one about to be deleted.
    m_pages[page] = nullptr;
    if (owned->m_hWnd && ::IsWindow(owned->m_hWnd) && (!dialog || dialog == owned->m_hWnd))
        owned->DestroyWindow();
    delete owned;
    return S_OK;
}

HRESULT CContactSheetFunction::GetPageTitle(CString* title, int page)
{
    // The empty slot keeps the index equal to the page number; page 4 takes its title from the
    // inner step.
    static const char* const titles[]
        = { "Output", "Layout", "Background", "Text", nullptr, "Post process action" };
    if (!title || page < 0 || page > 5)
        return E_INVALIDARG;
    if (page == 4)
        return m_saveFormat ? m_saveFormat->GetPageTitle(title, 0) : E_POINTER;
    *title = titles[page];
    return S_OK;
}

HRESULT CContactSheetFunction::GetPageCount(int* count)
{
    if (count)
        *count = 6;
    return S_OK;
}

// Copies the settings into *target, creating the object first if *target is null. An existing
// target must be of this same class, otherwise E_INVALIDARG is returned.
HRESULT CContactSheetFunction::CopyTo(IScenarioFunction** target)
{
    if (!target)
        return E_INVALIDARG;
    if (!*target) {
        const HRESULT hr = CreateContactSheetFunction(target);
        if (FAILED(hr))
            return hr;
    }
    auto* other = dynamic_cast<CContactSheetFunction*>(*target);
    if (!other)
        return E_INVALIDARG;
    other->m_layout = m_layout;
    other->m_settingsPresent = m_settingsPresent;
    if (m_saveFormat && other->m_saveFormat) {
        // A non-null pointer makes the inner copy go into the step the other object already owns,
        // so no new one has to be handed back through this local.
        IScenarioFunction* inner = other->m_saveFormat.Get();
        return m_saveFormat->CopyTo(&inner);
    }
    return S_OK;
}

// Readies the step for a run without its dialogs: it notes whether the source is an album,
// prepares the inner step and marks the settings as present.
HRESULT CContactSheetFunction::Prepare(CParamBag* bag, const void*)
{
    if (bag) {
        auto* document = static_cast<CCorvaDoc*>(bag->GetPointer(kBagDocument));
        if (document)
            m_layout.sourceIsAlbum = document->IsAlbum();
    }
    if (m_saveFormat)
        m_saveFormat->Prepare(bag, nullptr);
    m_settingsPresent = TRUE;
    return S_OK;
}

HRESULT CContactSheetFunction::ProcessAll(CPtrArray* items, CParamBag* bag, CStringArray* results,
    ProgressCallback callback, ProgressContext* context, CString* message, int* outcome)
{
    if (!items || !bag)
        return E_INVALIDARG;
    if (!m_saveFormat)
        return E_POINTER;
    ContactSheetLayout& layout = m_layout;
    CBatchProcessor* processor = context ? context->processor : nullptr;

    // 1. The destination of the pages replaces the destination step's for this run.
    CString oldDest;
    // Remembers whether there was a destination at all, since a missing string is not written back
    // at the end. From the first change to the bag until it is restored there is no early return;
    // a new one would leave this step's folder in place for later steps.
    const bool hadDest = bag->GetString(kBagDestFolder, oldDest) == S_OK;
    const DWORD oldRetain = bag->GetDwordOr(kBagRetainFolderStructure, 0);
    const DWORD oldOverwrite = bag->GetDwordOr(kBagOverwriteFile, 0);
    bag->PutString(kBagDestFolder, layout.destFolder);
    bag->PutDword(kBagRetainFolderStructure, 0);
    bag->PutDword(kBagOverwriteFile, layout.existingFiles);
    // Sheets go into one file only where the format can hold several pages; otherwise every
    // sheet would be written under the same name over the one before.
    const bool saveMultiPage = bag->GetDwordOr(kBagSaveMultiPage, 0) != 0
        && FormatSupportsMultiPage(m_saveFormat->saveOptions);
    auto* document = static_cast<CCorvaDoc*>(bag->GetPointer(kBagDocument));

    // 2. Page-level template values.
    const int capacity = layout.Capacity();
    const BOOL album = document && document->IsAlbum();
    TemplateValueList values;
    AddSpecialTemplateFields(values, 0x3FF, TRUE, album);
    // Counted before anything is drawn, as the first sheet may already print the total and the
    // progress range needs it: 10 items on 3 sheets make a range of 13.
    const int totalPages = CountContactSheetPages(items, &layout);
    SetTemplateValue(values, kTemplateTotalImages, DecimalText(static_cast<int>(items->GetSize())));
    SetTemplateValue(values, kTemplateTotalPages, DecimalText(totalPages));
    if (album)
        SetTemplateValue(values, kTemplateAlbumName, document->GetTitle());

    HRESULT result = S_OK;
    bool stopped = false;
    CString firstPageFile, firstMapFile;
    // 3. Without a folder to write into nothing is made, and the run is told so.
    const bool noFolder = layout.destFolder.IsEmpty()
        || !CreateFolderPath(nullptr, layout.destFolder, FALSE, FALSE);
    // The read-only test runs only when the folder exists or could be created. A failure here
    // skips the drawing but still passes through the restoring code below.
    if (noFolder || IsReadOnlyFolder(layout.destFolder)) {
        const CString text = noFolder
            ? CString(kNoDestFolder) + layout.destFolder + "\r\n"
            : CString("Error: ") + ReadOnlyFolderMessage(layout.destFolder) + "\r\n";
        if (message)
            *message += text;
        if (processor)
            processor->WriteLog(text, FALSE);
        if (outcome)
            *outcome = kOutcomeError;
        result = E_FAIL;
    } else {
        // 4.
        if (processor)
            processor->NotifyProgress(0, static_cast<LPARAM>(items->GetSize() + totalPages));
        // 5. The pages.
        int pageNumber = 1;
        int multiIndex = 0;
        CString previousTarget;
        INT_PTR next = 0; // the next item
        int nextPage = 0; // its next page (a multi-page file split over sheets)
        int itemsBegun = 0;
        int firstIndex = 0;
        while (next < items->GetSize() && !stopped) {
            ContactSheetCellList cells;
            // The folder is set again from the first cell when grouping is on. It lives in
            // m_layout, so the drawing code can read it from there.
            layout.currentFolder.Empty();
            // Fills one sheet. It ends when the sheet is full, the items run out or, with
            // grouping, the next item lies in another folder; that item is then left for the next
            // sheet.
            while (next < items->GetSize() && static_cast<int>(cells.size()) < capacity) {
                auto* item = static_cast<CBatchItem*>(items->GetAt(next));
                if (!item) {
                    ++next;
                    continue;
                }
                if (layout.groupByFolder) {
                    const CString folder = ContactSheetFolderOf(item);
                    if (cells.empty())
                        layout.currentFolder = folder;
                    else if (folder.CompareNoCase(layout.currentFolder) != 0)
                        break;
                }
                // Counts an item only at its first page, so a file continued on a second sheet is
                // not counted again.
                if (nextPage == 0)
                    ++itemsBegun;
                const int itemCells = ContactSheetCellsOf(item, layout);
                // With 4 cells to a sheet, a 6-page file puts pages 0 to 3 on the first sheet and
                // leaves nextPage at 4 with next unchanged. The second sheet takes pages 4 and 5,
                // and only then does next move on, leaving two cells for other items.
                while (nextPage < itemCells && static_cast<int>(cells.size()) < capacity)
                    cells.push_back(ContactSheetCell { item, nextPage++ });
                if (nextPage >= itemCells) {
                    nextPage = 0;
                    ++next;
                }
            }
            // Happens when only null entries or items without cells were left; no blank sheet is
            // made for them.
            if (cells.empty())
                break;
            // The sheet after one that ends inside a multi-page file counts its image index
            // from the same first index.
            const int pageFirstIndex = firstIndex;
            // In the 6-page example, sheet one starts from index 0 and ends inside the file, so
            // sheet two starts from 0 as well. If a one-page item completes on sheet two, two
            // items have begun and sheet three starts from 2.
            if (nextPage == 0)
                firstIndex = itemsBegun;
            KitBitmapPtr bitmap = KitBitmapPtr::Adopt(new (std::nothrow) KitBitmap {});
            if (!bitmap)
                break;
            // Separate files get the page number in their name, so the prefix "sheet" gives
            // sheet1, sheet2 and so on. A multi-page file keeps the bare prefix for all sheets.
            CBatchItem sheet(CombinePath(layout.destFolder, layout.filePrefix)
                + (saveMultiPage ? CString() : DecimalText(pageNumber)));
            // Each sheet is a new batch item that knows nothing of the earlier ones, so the file
            // they went into is handed over under the previous index.
            if (saveMultiPage && multiIndex > 0)
                sheet.SetResultFile(previousTarget, 0, multiIndex - 1);
            // d. Progress.
            if (callback && context) {
                context->text
                    = CString(kGeneratingPage) + layout.filePrefix + DecimalText(pageNumber);
                context->code = 2;
                // The callback answers -1 to stop the run. Nothing is then drawn for this sheet,
                // and the failing result also keeps the steps after the pages from running.
                if (callback(0, 0, context) == -1) {
                    if (outcome)
                        *outcome = kOutcomeStopped;
                    stopped = true;
                }
            }
            // e. Draw.
            SetTemplateValue(values, kTemplatePageNumber, DecimalText(pageNumber));
            ContactSheetRectList rects;
            CStringArray links;
            HRESULT drawn = stopped
                ? E_FAIL
                : RenderContactSheetPage(bitmap.Get(), &cells, pageFirstIndex, &layout, document,
                    &values, &rects, &links, callback, context, 0, outcome, bag);
            // The drawing can be stopped halfway too, which shows only in outcome.
            if (outcome && *outcome == kOutcomeStopped)
                stopped = true;
            result = drawn;
            if (SUCCEEDED(drawn)) {
                // f. Write the page.
                sheet.SetBitmap(std::move(bitmap), multiIndex);
                CString pageMessage;
                int pageOutcome = 0;
                // Saves through the inner step, which gets the bag with this run's folder and
                // overwrite values. multiIndex stays 0 for separate files and counts up by one per
                // saved sheet in a multi-page file.
                const HRESULT saved = m_saveFormat->ProcessItem(
                    &sheet, multiIndex, bag, callback, context, &pageMessage, &pageOutcome);
                // A success code alone is not enough; the step can also report trouble through its
                // outcome.
                const bool ok = SUCCEEDED(saved) && pageOutcome == 0;
                if (processor && !pageMessage.IsEmpty())
                    processor->WriteLog(pageMessage, ok);
                if (message)
                    *message += pageMessage;
                result = ok ? S_OK : E_FAIL;
                // Asked for before multiIndex moves on, since the result is filed under the index
                // just saved.
                const CString* written = sheet.GetResultFile(0, multiIndex);
                if (ok && written && !written->IsEmpty()) {
                    // g.
                    if (results && *written != previousTarget)
                        results->Add(*written);
                    if (firstPageFile.IsEmpty())
                        firstPageFile = *written;
                    // Updated after the comparison above, so that several sheets saved into one
                    // file appear once in results.
                    previousTarget = *written;
                    if (saveMultiPage)
                        ++multiIndex;
                    // h.
                    if (layout.imageMap) {
                        CString ext = GetFileExtension(layout.imageMapName);
                        // The page number goes between name and extension: "map.html" becomes
                        // map1.html, map2.html; a name without an extension gets .htm.
                        if (ext.IsEmpty())
                            ext = ".htm";
                        const CString mapPath = CombinePath(layout.destFolder,
                            GetFileName(layout.imageMapName, TRUE) + DecimalText(pageNumber) + ext);
                        const CString mapWritten = WriteImageMapFile(
                            mapPath, layout.existingFiles, GetFileName(*written), links, rects);
                        if (mapWritten.IsEmpty()) {
                            const CString text = CString(kMapExists) + mapPath + "\r\n";
                            if (processor)
                                processor->WriteLog(text, FALSE);
                            if (message)
                                *message += text;
                        } else if (firstMapFile.IsEmpty()) {
                            // Only the first map is remembered, as only that one is opened after
                            // the run.
                            firstMapFile = mapWritten;
                        }
                    }
                } else if (outcome && *outcome == 0) {
                    *outcome = kOutcomeError;
                }
            }
            bitmap.Reset();
            // i, j.
            if (layout.firstPageOnly)
                break;
            ++pageNumber;
            // A sheet that ends inside a multi-page file is not announced as complete; the one
            // that finishes the file is.
            if (nextPage == 0 && !stopped && processor)
                processor->NotifyText(kSheetComplete);
        }
    }

    // 7. The destination step's values again.
    bag->PutDword(kBagOverwriteFile, oldOverwrite);
    bag->PutDword(kBagRetainFolderStructure, oldRetain);
    if (hadDest)
        bag->PutString(kBagDestFolder, oldDest);

    // 8. After the pages.
    if (!stopped && SUCCEEDED(result)) {
        if (layout.showFirstPage && !firstPageFile.IsEmpty() && IsExistingFile(firstPageFile)) {
            // With a batch processor the window is left until after its run; without one it is
            // requested straight away.
            if (processor)
                processor->OpenWindowAfterRun(kOpenImage, firstPageFile);
            else
                RequestOpenWindow(kOpenImage, firstPageFile, nullptr, 0);
        }
        // Uses the path the map was really written to, which may be a unique name instead of the
        // configured one.
        if (layout.openImageMap && !firstMapFile.IsEmpty() && IsExistingFile(firstMapFile))
            OpenImageMap(firstMapFile, processor, message);
        if (layout.printSheets && results) {
            CPrintImageArray entries;
            // The print entries hold plain pointers, so these references keep the items alive
            // until the job has run.
            std::vector<ComPtr<CImageItem>> records; // the entries' items
            for (INT_PTR i = 0; i < results->GetSize(); ++i) {
                if (results->GetAt(i).IsEmpty())
                    continue;
                auto record = ComPtr<CImageItem>::Adopt(new CImageItem);
                record->m_path = results->GetAt(i);
                entries.push_back(PrintImageEntry { record.Get(), 0, CString(), nullptr });
                records.push_back(std::move(record));
            }
            if (!entries.empty()) {
                // Window handles carry only 32 significant bits, even in 64-bit Windows, so a
                // DWORD in the bag can hold one.
                const HWND owner = reinterpret_cast<HWND>(
                    static_cast<DWORD_PTR>(bag->GetDwordOr(kBagParentHwnd, 0)));
                ComPtr<IPrintJob> job;
                if (SUCCEEDED(StartPrintImagesJob(
                        owner, &entries, nullptr, nullptr, 0, "ContactSheet", job.GetAddressOf()))
                    && job)
                    job->Run();
            }
        }
    }
    // Reached on failed and stopped runs too, so the template values are released in every case
    // that got past the argument checks.
    FreeTemplateValues(values);
    return result;
}
