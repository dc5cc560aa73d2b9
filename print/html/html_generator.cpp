// print/html/html_generator.cpp
//
// The gallery generator: the copies into the output folders and the three kinds of page
// sets. The page writer's pieces are html_page_writer.cpp's.
#include "print/html/html_generator.h"

#include "print/html/internal/html_text.h"

#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/param_bag.h"
#include "core/corva_doc.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "core/text_template.h"
#include "core/volume_functions.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/shell/shell.h"

#include <algorithm>
#include <new>

using html_text::kCrLf;
using html_text::SignedNumber;

// Works in one pass, so the ampersand of an entity just written is never escaped again: A&B gives
// A&amp;B, but passing that result in a second time would give A&amp;amp;B. Text must therefore be
// escaped exactly once on its way to a page. Null gives an empty string. An apostrophe passes
// through unchanged, so the result fits element text and attributes in double quotes, not those in
// single quotes.
CString HtmlEscape(LPCTSTR text)
{
    CString out;
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

// --- Life ------------------------------------------------------------------------------------

CHtmlGenerator::CHtmlGenerator()
{
    m_signature = ReadSettingDword("General", "HTMLSignature", 1) != 0;
}

CHtmlGenerator::~CHtmlGenerator() = default;

// The nothrow form makes a failed allocation a null pointer, which the return turns into
// E_OUTOFMEMORY; *out is written in that case too.
HRESULT CHtmlGenerator::Create(CHtmlGenerator** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CHtmlGenerator();
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CHtmlGenerator::GetKind(DWORD* kind)
{
    if (!kind)
        return E_INVALIDARG;
    *kind = Settings.Kind;
    return S_OK;
}

// The bag has to hold kBagDocument by the time of Generate, which otherwise returns E_POINTER.
// kBagParentHwnd is optional and only supplies the owner window of the volume prompt.
HRESULT CHtmlGenerator::SetParamBag(CParamBag* bag)
{
    m_bag = ComPtr<CParamBag>(bag);
    return S_OK;
}

// Asks the document for its source path first. When that is empty the document's own path is used,
// cut back to its folder if it names an existing file and kept whole otherwise. Without a bag or a
// document the result is empty, which callers must allow for.
CString CHtmlGenerator::SourceFolder() const
{
    auto* document = m_bag ? static_cast<CCorvaDoc*>(m_bag->GetPointer(kBagDocument)) : nullptr;
    if (!document)
        return CString();
    CString folder;
    document->GetSourcePath(folder);
    if (folder.IsEmpty()) {
        folder = document->GetPathName();
        if (IsExistingFile(folder))
            folder = GetFileFolder(folder);
    }
    return folder;
}

BOOL CHtmlGenerator::SourceIsAlbum() const
{
    auto* document = m_bag ? static_cast<CCorvaDoc*>(m_bag->GetPointer(kBagDocument)) : nullptr;
    return document && document->IsAlbum();
}

// Slide shows (kind 3) use no thumbnails and are refused. Without an output folder the base is
// worked out from the document and not read from OutputBase, which holds the source folder only
// once BeginRun or Generate has put it there.
HRESULT CHtmlGenerator::GetThumbnailFolder(CString* folder)
{
    if (!folder || Settings.Kind == 3)
        return E_INVALIDARG;
    if (Settings.OutputToFolder) {
        *folder = CombinePath(Settings.OutputBase, Settings.OutputThumbs);
        return S_OK;
    }
    if (!m_bag || !m_bag->GetPointer(kBagDocument))
        return E_POINTER;
    *folder = CombinePath(SourceFolder(), Settings.OutputThumbs);
    return S_OK;
}

HRESULT CHtmlGenerator::GetThumbnailSuffix(CString* suffix)
{
    if (!suffix)
        return E_INVALIDARG;
    *suffix = Settings.ThumbnailSuffix;
    return S_OK;
}

HRESULT CHtmlGenerator::GetOverwriteMode(DWORD* mode)
{
    if (!mode)
        return E_INVALIDARG;
    *mode = Settings.OverwriteMode;
    return S_OK;
}

// Creates the folders ahead of a run, with an owner window, where BeginRun later does it without
// one. page, control and message are each optional and are filled only for an empty output folder;
// when a folder cannot be created the result is E_FAIL with all three untouched.
HRESULT CHtmlGenerator::CheckOutputFolders(
    HWND owner, DWORD* page, DWORD* control, CString* message)
{
    if (Settings.OutputToFolder) {
        if (Settings.OutputBase.IsEmpty()) {
            if (page)
                *page = 1;
            if (control)
                *control = 1632;
            if (message)
                *message = "Please specify the output folder!";
            return E_FAIL;
        }
        if (!CreateFolderPath(owner, Settings.OutputBase, TRUE, TRUE))
            return E_FAIL;
        if (!Settings.OutputImages.IsEmpty()
            && !CreateFolderPath(
                owner, CombinePath(Settings.OutputBase, Settings.OutputImages), TRUE, TRUE))
            return E_FAIL;
    }
    if ((Settings.Kind == 1 || Settings.Kind == 2) && !Settings.OutputThumbs.IsEmpty()) {
        // The base is chosen locally so that this check leaves the settings as they are; only a
        // run stores the source folder in OutputBase.
        const CString base = Settings.OutputToFolder ? Settings.OutputBase : SourceFolder();
        if (!CreateFolderPath(owner, CombinePath(base, Settings.OutputThumbs), TRUE, TRUE))
            return E_FAIL;
    }
    return S_OK;
}

HRESULT CHtmlGenerator::BeginRun(ProgressCallback callback, ProgressContext* context,
    CString* message, int* outcome, CStringArray* createdFiles)
{
    // Refused before anything is stored, so this failure leaves nothing for EndRun to clear.
    if (Settings.Kind == 0)
        return E_INVALIDARG;
    // The five pointers are borrowed: they have to stay valid until EndRun, and each may be null,
    // since the places that use them test for that.
    m_callback = callback;
    m_context = context;
    m_message = message;
    m_outcome = outcome;
    m_created = createdFiles;
    // The report has to come before EndRun, because ReportLine writes through m_context and EndRun
    // clears it. A failed BeginRun thus leaves no run open.
    auto fail = [&](LPCTSTR path) {
        ReportLine(CString("Failed to create ") + path, 0, nullptr, TRUE);
        EndRun();
        return E_FAIL;
    };
    if (Settings.OutputToFolder) {
        if (!CreateFolderPath(nullptr, Settings.OutputBase, FALSE, FALSE))
            return fail(Settings.OutputBase);
        const CString images = CombinePath(Settings.OutputBase, Settings.OutputImages);
        if (!Settings.OutputImages.IsEmpty() && !CreateFolderPath(nullptr, images, FALSE, FALSE))
            return fail(images);
    } else {
        // Page names and folders are all built on OutputBase from here on, so a gallery written
        // beside its pictures takes the source folder as its base. The thumbnail folder below
        // depends on this having been done.
        Settings.OutputBase = SourceFolder();
    }
    if ((Settings.Kind == 1 || Settings.Kind == 2) && !Settings.OutputThumbs.IsEmpty()) {
        const CString thumbs = CombinePath(Settings.OutputBase, Settings.OutputThumbs);
        if (!CreateFolderPath(nullptr, thumbs, FALSE, FALSE))
            return fail(thumbs);
    }
    return S_OK;
}

// Lets go of the borrowed pointers without freeing them. Afterwards ReportLine and ReportProgress
// do nothing and new files are no longer listed, while the bag and the start page are kept.
HRESULT CHtmlGenerator::EndRun()
{
    m_callback = nullptr;
    m_context = nullptr;
    m_message = nullptr;
    m_outcome = nullptr;
    m_created = nullptr;
    return S_OK;
}

// --- Reporting -------------------------------------------------------------------------------

void CHtmlGenerator::LaunchBrowser()
{
    const INT_PTR started = reinterpret_cast<INT_PTR>(
        ShellExecute(nullptr, "open", m_startPage, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute's return value is a status dressed as a handle: above 32 means success,
    // anything else is an error code.
    if (started > 32)
        return;
    // The gallery is there; the person is told why it did not open and where to find it.
    const CString note = CString("The gallery was written, but no web browser could be started "
                                 "to show it: no application is set up to open web pages. "
                                 "Open \"")
        + m_startPage + "\" yourself.";
    ReportLine(note, 0, nullptr, FALSE);
    if (m_context && m_context->processor)
        m_context->processor->SetRunNote(note);
}

// Joins up to three parts: the text, the message for the error code, and the parameter. Callers
// with a system error pass null text and let the code speak, naming the file as the parameter.
// Outside a run, or without a processor, the line is dropped.
void CHtmlGenerator::ReportLine(LPCTSTR text, DWORD error, LPCTSTR parameter, BOOL isError)
{
    if (!m_context || !m_context->processor)
        return;
    CString line = text ? text : "";
    if (error)
        AppendErrorMessage(error, nullptr, line);
    if (parameter) {
        if (!line.IsEmpty())
            line += " ";
        line += "Parameter: ";
        line += parameter;
    }
    if (!line.IsEmpty())
        line += kCrLf;
    m_context->processor->WriteLog(line, !isError);
}

// Only a callback result of -1 stops the run. The outcome is then set as well, because the page
// writers return E_FAIL both for a stop and for a real failure, and the outcome is what tells them
// apart. Without a callback or a context the answer is always to go on.
bool CHtmlGenerator::ReportProgress(LPCTSTR path)
{
    if (!m_callback || !m_context)
        return true;
    m_context->code = path ? 2 : 5;
    m_context->text = path ? path : "";
    if (m_callback(0, 0, m_context) == -1) {
        if (m_outcome)
            *m_outcome = kOutcomeStopped;
        return false;
    }
    return true;
}

// --- Names and items ---------------------------------------------------------------------------

CString CHtmlGenerator::MakePageName(int index, BOOL withFolder, LPCTSTR prefix) const
{
    // Index 0 gets the number 1. WriteFramePages passes -1 to give its initial image page the
    // number 0, which cannot clash with picture k, numbered k + 1.
    CString name = prefix ? prefix : "";
    name += SignedNumber(index + 1) + "." + Settings.PageExtension;
    if (!withFolder)
        return name;
    // An empty base gives an empty name, not a bare one, so a page is never written to whatever
    // the current directory happens to be.
    return Settings.OutputBase.IsEmpty() ? CString() : CombinePath(Settings.OutputBase, name);
}

CString CHtmlGenerator::MakeImageUrl(LPCTSTR fileName) const
{
    // Joined with a slash, not CombinePath, because this is a URL relative to the page, and the
    // pages lie directly in OutputBase.
    return Settings.OutputImages.IsEmpty() ? CString(fileName)
                                           : Settings.OutputImages + "/" + fileName;
}

CString CHtmlGenerator::MakeThumbUrl(LPCTSTR fileName) const
{
    return Settings.OutputThumbs.IsEmpty() ? CString(fileName)
                                           : Settings.OutputThumbs + "/" + fileName;
}

CBatchItem* CHtmlGenerator::ItemAt(INT_PTR index) const
{
    // Valid only while Generate runs, which is when m_items is set. An entry may be null, so
    // callers test the result before using it.
    return static_cast<CBatchItem*>(m_items->GetAt(index));
}

CString CHtmlGenerator::ImageName(CBatchItem* item) const
{
    return GetFileName(item->GetCurrentFile(0));
}

// Result slot 1 holds the thumbnail. An item without one gives an empty name, on which the pages
// show the full picture instead.
CString CHtmlGenerator::ThumbName(CBatchItem* item) const
{
    const CString* thumb = item->GetResultFile(1, 0);
    return thumb ? GetFileName(*thumb) : CString();
}

SIZE CHtmlGenerator::PictureSize(CBatchItem* item) const
{
    KitFileInfo info {};
    // An unreadable picture gives 0 by 0 and does not stop the slide from being written.
    if (KitFileInformation(item->GetCurrentFile(0), &info, nullptr) != KIT_SUCCESS)
        return SIZE { 0, 0 };
    return SIZE { info.Width, info.Height };
}

// Used both to check the captions and to write them, so the lengths CheckCaptions measures are
// those of the text that reaches the page. An empty template gives no caption at all.
CString CHtmlGenerator::BuildCaption(CBatchItem* item, LPCTSTR textTemplate) const
{
    if (!item || !textTemplate || !*textTemplate)
        return CString();
    // The fields come from the picture's file; what the user typed between them is text, and
    // all of it is escaped once expanded.
    CString text;
    ComPtr<ITextTemplate> engine;
    if (CreateTextTemplateEngine(engine.GetAddressOf()) == S_OK && engine) {
        const CFileTemplateFields fields(item->GetCurrentFile(0));
        auto* document = m_bag ? static_cast<CCorvaDoc*>(m_bag->GetPointer(kBagDocument)) : nullptr;
        TemplateValueList values;
        AddSpecialTemplateFields(values, kTemplateAlbumName, FALSE, TRUE);
        // The album name is filled in only when the document is an album; for a plain folder the
        // field has an empty value, so a folder's title is not shown as an album's.
        SetTemplateValue(values, kTemplateAlbumName,
            document && document->IsAlbum() ? (LPCTSTR)document->GetTitle() : "");
        engine->Expand(8, &fields, &values, textTemplate, &text);
        // The list has to be freed by hand, and only after Expand has read it.
        FreeTemplateValues(values);
    } else {
        // Without an engine the template is shown as typed, fields unexpanded, but it is still
        // escaped below.
        text = textTemplate;
    }
    return HtmlEscape(text);
}

// --- The run -----------------------------------------------------------------------------------

BOOL CHtmlGenerator::CopyGalleryFile(
    LPCTSTR source, LPCTSTR target, DWORD mode, CString* newName, CBatchItem* item)
{
    if (!source || !*source || !target || !*target)
        return FALSE;
    // A file that is its own target counts as copied in mode 2. Without this test the existing
    // file would be seen as a clash and the picture duplicated under a new name. newName is not
    // touched on this path.
    if (mode == 2 && CString(source).CompareNoCase(target) == 0)
        return TRUE;
    CString to = target;
    // Mode 1 overwrites and skips this block. Mode 0 keeps the existing file and fails; any other
    // mode looks for a free name. For a target that does not exist yet the mode makes no
    // difference.
    if (mode != 1 && IsExistingFile(to)) {
        if (mode == 0) {
            // "Warning, no action": the file already there stays as it is.
            ReportLine(CString("File ") + to + " already exists", 0, nullptr, TRUE);
            return FALSE;
        }
        // Emptied first so that a failed search leaves no stale name behind. A caller can then
        // take a non-empty newName to mean that the copy was renamed.
        if (newName)
            newName->Empty();
        if (!MakeUniqueFileName(to)) {
            ReportLine(nullptr, ERROR_FILE_EXISTS, target, TRUE);
            return FALSE;
        }
        if (newName)
            *newName = to;
    }
    // Only pictures carry a volume to ask for; decorations come with a null item and go straight
    // to the copy. An answer other than 0 gives the copy up without a log line from here.
    if (item) {
        const HWND owner = m_bag
            ? reinterpret_cast<HWND>(static_cast<DWORD_PTR>(m_bag->GetDwordOr(kBagParentHwnd, 0)))
            : nullptr;
        if (PromptInsertVolume(
                owner, source, item->GetVolumeSerial(), item->GetVolumeLabel(), 2, 59790)
            != 0)
            return FALSE;
    }
    // FALSE lets CopyFile replace an existing file, which mode 1 relies on; in the other modes the
    // name was just found to be free.
    if (!CopyFile(source, to, FALSE)) {
        ReportLine(nullptr, GetLastError(), source, TRUE);
        return FALSE;
    }
    // Lists the name actually written, which differs from target after a rename.
    if (m_created)
        m_created->Add(to);
    return TRUE;
}

// Pictures are copied only when there is an output folder; otherwise they are used where they lie.
// The decorations are copied in both cases. A single failed copy does not end the run: the result
// is an error only for a stop or for an empty target folder.
HRESULT CHtmlGenerator::CopyImages()
{
    const CString images = Settings.OutputImages.IsEmpty()
        ? Settings.OutputBase
        : CombinePath(Settings.OutputBase, Settings.OutputImages);
    HRESULT hr = S_OK;
    if (Settings.OutputToFolder) {
        if (images.IsEmpty())
            return E_INVALIDARG;
        for (INT_PTR i = 0; i < m_items->GetSize(); ++i) {
            CBatchItem* item = ItemAt(i);
            if (!item)
                continue;
            const CString current = item->GetCurrentFile(0);
            if (!ReportProgress(current)) {
                hr = E_FAIL;
                break;
            }
            // Fresh for each item, so that one picture's new name cannot be recorded for the next.
            // Only a renamed copy is stored on the item as its result file.
            CString newName;
            if (CopyGalleryFile(current, CombinePath(images, GetFileName(current)),
                    Settings.OverwriteMode, &newName, item)
                && !newName.IsEmpty())
                item->SetResultFile(newName, 0, 0);
        }
    }
    // Copies one navigation, background or music file and points its run path at the copy. Mode 0
    // with the result ignored means that a file of the same name from an earlier run is kept and
    // linked. The change goes into m_runPaths, not Settings, so the next run starts again from the
    // user's own files.
    auto copyDecoration = [&](RunPath which, const CString& folder) {
        if (m_runPaths[which].IsEmpty())
            return;
        const CString target = CombinePath(folder, GetFileName(m_runPaths[which]));
        CopyGalleryFile(m_runPaths[which], target, 0, nullptr, nullptr);
        m_runPaths[which] = target;
    };
    if (Settings.NavigationBar) {
        for (RunPath which : { kHome, kPrev, kNext, kEnd })
            copyDecoration(which, images);
    }
    copyDecoration(kBackground, images);
    if (Settings.Kind == 3) {
        if (Settings.NavigationBar && Settings.PauseButton) {
            copyDecoration(kPause, images);
            copyDecoration(kResume, images);
        }
        // The music goes beside the page and not among the images, because WriteScriptPage refers
        // to it by its bare file name.
        if (Settings.UseDhtml)
            copyDecoration(kMusic, Settings.OutputBase);
    }
    return hr;
}

HRESULT CHtmlGenerator::WritePageFile(LPCTSTR path, const CString& page)
{
    // The page goes to a temporary file beside it and replaces an older page only once it
    // is complete.
    const CString temporary = CString(path) + ".part";
    // A share mode of 0 keeps others out while the page is half written; it also means the handle
    // must be closed before the file can be renamed.
    HANDLE file = CreateFile(
        temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    DWORD error = ok ? 0 : GetLastError();
    if (ok) {
        DWORD written = 0;
        // The count is compared too, since a write can report success and still be short. The last
        // error may then be 0, which is why the report below falls back to ERROR_DISK_FULL.
        ok = WriteFile(file, (LPCTSTR)page, static_cast<DWORD>(page.GetLength()), &written, nullptr)
            && written == static_cast<DWORD>(page.GetLength());
        if (!ok)
            error = GetLastError();
        CloseHandle(file);
        if (ok && !MoveFileEx(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
            ok = false;
            error = GetLastError();
        }
        // The error was saved before this call, so deleting the temporary file cannot overwrite
        // the code to be reported.
        if (!ok)
            DeleteFile(temporary);
    }
    if (!ok) {
        ReportLine(nullptr, error ? error : ERROR_DISK_FULL, path, TRUE);
        return E_FAIL;
    }
    ReportLine(CString(path) + " is created", 0, nullptr, FALSE);
    if (m_created)
        m_created->Add(path);
    return S_OK;
}

HRESULT CHtmlGenerator::WriteTablePages()
{
    const INT_PTR count = m_items->GetSize();
    // Zero rows or columns must be refused before the division below.
    const DWORD perPage = Settings.Rows * Settings.Columns;
    if (!perPage || count == 0)
        return E_INVALIDARG;
    // Rounds up. With 25 items on pages of 3 rows by 4 columns, perPage is 12 and (25 + 11) / 12
    // gives 3 pages, the last holding one picture.
    const int pages = static_cast<int>((count + perPage - 1) / perPage);
    INT_PTR next = 0;
    for (int p = 0; p < pages; ++p) {
        const CString path = MakePageName(p, TRUE, Settings.PagePrefix);
        if (!ReportProgress(path))
            return E_FAIL;
        CString page;
        // Reserves room once so that the many small appends seldom reallocate; ReleaseBuffer(0)
        // then sets the length back to 0.
        page.GetBuffer(65536);
        page.ReleaseBuffer(0);
        WriteHtmlStart(page);
        WriteHead(nullptr, page);
        WriteBodyStart(nullptr, page);
        WriteHeadings(page);
        if (Settings.NavigationBar == 1)
            WriteNavigationBar(p, pages, page);
        WriteTableStart(Settings.TableFormat, page);
        // next runs on across pages, and both loops test it, so the last page ends after its last
        // picture without empty cells or rows.
        for (DWORD row = 0; row < Settings.Rows && next < count; ++row) {
            WriteRowStart(page);
            for (DWORD column = 0; column < Settings.Columns && next < count; ++column, ++next) {
                CBatchItem* item = ItemAt(next);
                WriteCellStart(0, 0, page);
                // A null item still gets its cell, which keeps the pictures after it in their
                // places.
                if (item) {
                    const CString link = MakeImageUrl(ImageName(item));
                    const CString thumb = ThumbName(item);
                    // The URL from MakeThumbUrl is a temporary that lives until the end of this
                    // statement. Storing its pointer in a variable first would leave it dangling.
                    WriteImage(thumb.IsEmpty() ? (LPCTSTR)link : (LPCTSTR)MakeThumbUrl(thumb),
                        Settings.LinkToImages ? (LPCTSTR)link : nullptr, nullptr, 0, 0, nullptr,
                        Settings.TableFormat.ImageBorder, 0, 0, page);
                    WriteCaption(FALSE, BuildCaption(item, Settings.ThumbnailText),
                        Settings.LinkToImages ? (LPCTSTR)link : nullptr, nullptr, page);
                }
                WriteCellEnd(page);
            }
            WriteRowEnd(page);
        }
        WriteTableEnd(TRUE, page);
        if (Settings.NavigationBar == 2)
            WriteNavigationBar(p, pages, page);
        WriteEndTexts(page);
        WriteHtmlEnd(FALSE, page);
        if (FAILED(WritePageFile(path, page)))
            return E_FAIL;
        // Set only once the first page is on disk, so the browser is never sent to a page that was
        // not written.
        if (p == 0)
            m_startPage = path;
    }
    return S_OK;
}

// Writes the frameset first, then the initial image page unless the links lead straight to the
// pictures, then each thumbnail page preceded by the image pages it links to. The browser is
// started on the frameset, not on a thumbnail page.
HRESULT CHtmlGenerator::WriteFramePages()
{
    const INT_PTR count = m_items->GetSize();
    if (!Settings.ThumbsPerPage || count == 0)
        return E_INVALIDARG;
    const int pages
        = static_cast<int>((count + Settings.ThumbsPerPage - 1) / Settings.ThumbsPerPage);
    CString page;
    const CString frameset = MakePageName(0, TRUE, Settings.FramesetPrefix);
    WriteFrameset(page);
    if (FAILED(WritePageFile(frameset, page)))
        return E_FAIL;
    m_startPage = frameset;
    if (!ReportProgress(frameset))
        return E_FAIL;
    const HtmlFrameSettings& imageFrame = Settings.ImageFrame;
    if (!Settings.ImagesDirect) {
        WriteInitialImagePage(page);
        if (FAILED(WritePageFile(MakePageName(-1, TRUE, imageFrame.PagePrefix), page)))
            return E_FAIL;
    }
    // Frame layouts 0 and 2 give every thumbnail a row of its own, a vertical strip; the others
    // put a page's thumbnails side by side in one row.
    const bool ownRows = Settings.FrameLayout == 0 || Settings.FrameLayout == 2;
    INT_PTR k = 0;
    bool failed = false;
    for (int p = 0; p < pages; ++p) {
        WriteHtmlStart(page);
        WriteHead(nullptr, page);
        WriteBodyStart(nullptr, page);
        if (Settings.NavigationBar == 1)
            WriteNavigationBar(p, pages, page);
        WriteTableStart(Settings.ThumbsFrame.TableFormat, page);
        if (!ownRows)
            WriteRowStart(page);
        // n counts within the page and k over the whole gallery. Image pages are numbered from k:
        // with 10 thumbnails a page, the third page starts at k = 20 and links to image page 21.
        for (DWORD n = 0; n < Settings.ThumbsPerPage && k < count; ++n, ++k) {
            CBatchItem* item = ItemAt(k);
            if (ownRows)
                WriteRowStart(page);
            WriteCellStart(0, 0, page);
            if (item) {
                const CString imageUrl = MakeImageUrl(ImageName(item));
                CString link = imageUrl;
                CString imagePage;
                if (!Settings.ImagesDirect) {
                    imagePage = MakePageName(static_cast<int>(k), TRUE, imageFrame.PagePrefix);
                    // The link is the bare file name, since thumbnail and image pages share a
                    // folder; imagePage keeps the full path for writing.
                    link = GetFileName(imagePage);
                }
                const CString thumb = ThumbName(item);
                WriteImage(thumb.IsEmpty() ? (LPCTSTR)imageUrl : (LPCTSTR)MakeThumbUrl(thumb), link,
                    imageFrame.FrameName, 0, 0, nullptr,
                    Settings.ThumbsFrame.TableFormat.ImageBorder, 0, 0, page);
                WriteCaption(FALSE, BuildCaption(item, Settings.ThumbnailText), link,
                    imageFrame.FrameName, page);
                if (!Settings.ImagesDirect) {
                    CString single;
                    WriteImagePage(imageUrl, BuildCaption(item, Settings.ImageText), single);
                    // Only noted here. The loop finishes its page and the test after it returns,
                    // so the thumbnail page is not written, while pages written earlier stay.
                    if (FAILED(WritePageFile(imagePage, single)) || !ReportProgress(imagePage))
                        failed = true;
                }
            }
            WriteCellEnd(page);
            if (ownRows)
                WriteRowEnd(page);
        }
        if (!ownRows)
            WriteRowEnd(page);
        WriteTableEnd(FALSE, page);
        if (Settings.NavigationBar == 2)
            WriteNavigationBar(p, pages, page);
        WriteHtmlEnd(FALSE, page);
        if (failed)
            return E_FAIL;
        const CString path = MakePageName(p, TRUE, Settings.PagePrefix);
        if (FAILED(WritePageFile(path, page)) || !ReportProgress(path))
            return E_FAIL;
    }
    return S_OK;
}

// Writes one page per picture, chained by refresh headers instead of a script. A null item still
// gets its page, so the numbering has no gaps and the links from its neighbours lead somewhere.
HRESULT CHtmlGenerator::WriteSlidePages()
{
    const INT_PTR count = m_items->GetSize();
    if (count == 0)
        return E_INVALIDARG;
    for (INT_PTR k = 0; k < count; ++k) {
        CBatchItem* item = ItemAt(k);
        const CString path = MakePageName(static_cast<int>(k), TRUE, Settings.PagePrefix);
        if (!ReportProgress(path))
            return E_FAIL;
        CString page;
        WriteHtmlStart(page);
        CString refresh;
        // Each slide leads to the next, and the last leads back to the first only with Loop. Three
        // slides go 1 to 2, 2 to 3, and 3 to 1 or nowhere. A delay of 0 leaves out the refresh,
        // and the viewer moves on by hand.
        if (Settings.SlideDelay) {
            if (k + 1 < count)
                WriteRefresh(Settings.SlideDelay,
                    MakePageName(static_cast<int>(k + 1), FALSE, Settings.PagePrefix), refresh);
            else if (Settings.Loop)
                WriteRefresh(
                    Settings.SlideDelay, MakePageName(0, FALSE, Settings.PagePrefix), refresh);
        }
        WriteHead(refresh, page);
        WriteBodyStart(nullptr, page);
        WriteHeadings(page);
        if (Settings.NavigationBar == 1)
            WriteNavigationBar(static_cast<int>(k), static_cast<int>(count), page);
        WriteTableStart(Settings.TableFormat, page);
        WriteRowStart(page);
        WriteCellStart(Settings.ForceWidth, Settings.ForceHeight, page);
        if (item) {
            const SIZE picture = PictureSize(item);
            WriteImage(MakeImageUrl(ImageName(item)), nullptr, nullptr, Settings.ForceWidth,
                Settings.ForceHeight, nullptr, Settings.TableFormat.ImageBorder, picture.cx,
                picture.cy, page);
            WriteCaption(FALSE, BuildCaption(item, Settings.ImageText), nullptr, nullptr, page);
        }
        WriteCellEnd(page);
        WriteRowEnd(page);
        WriteTableEnd(TRUE, page);
        if (Settings.NavigationBar == 2)
            WriteNavigationBar(static_cast<int>(k), static_cast<int>(count), page);
        WriteEndTexts(page);
        WriteHtmlEnd(FALSE, page);
        if (FAILED(WritePageFile(path, page)))
            return E_FAIL;
        if (k == 0)
            m_startPage = path;
    }
    return S_OK;
}

// One page serves the whole show: the script is embedded in it, and nothing is written to disk if
// the script cannot be built.
HRESULT CHtmlGenerator::WriteScriptPage()
{
    const INT_PTR count = m_items->GetSize();
    if (count == 0)
        return E_INVALIDARG;
    const CString path = MakePageName(0, TRUE, Settings.PagePrefix);
    if (!ReportProgress(path))
        return E_FAIL;
    CString page;
    WriteHtmlStart(page);
    CString extra;
    // A loop count of -1 repeats the music without end. The name is cut to its file part because
    // CopyImages puts the file beside the page, and escaped because it stands inside quotes.
    if (!Settings.BkMusic.IsEmpty())
        extra = CString("\r\n<bgsound loop=\"-1\" src=\"")
            + HtmlEscape(GetFileName(Settings.BkMusic)) + "\">";
    WriteHead(extra.IsEmpty() ? nullptr : (LPCTSTR)extra, page);
    if (!WriteSlideshowScript(page))
        return E_FAIL;
    WriteBodyStart("window.setTimeout('doNavigation(0)', 0)", page);
    WriteHeadings(page);
    if (Settings.NavigationBar == 1)
        WriteNavigationBar(0, static_cast<int>(count), page);
    WriteTableStart(Settings.TableFormat, page);
    WriteRowStart(page);
    WriteCellStart(Settings.ForceWidth, Settings.ForceHeight, page);
    // The picture has no URL and the label no text here; both are reachable only through their
    // ids. Script code that fills them has to use exactly these strings.
    WriteImage(nullptr, nullptr, nullptr, Settings.ForceWidth, Settings.ForceHeight, "imageID",
        Settings.TableFormat.ImageBorder, 0, 0, page);
    WriteLabelAnchor("imageLabelID", page);
    WriteCellEnd(page);
    WriteRowEnd(page);
    WriteTableEnd(TRUE, page);
    if (Settings.NavigationBar == 2)
        WriteNavigationBar(0, static_cast<int>(count), page);
    WriteEndTexts(page);
    WriteHtmlEnd(FALSE, page);
    if (FAILED(WritePageFile(path, page)))
        return E_FAIL;
    m_startPage = path;
    return S_OK;
}

// Finds overlong captions before any page is written. It works on the list it is given and not on
// m_items, so it can be called outside Generate. Both templates are checked whatever the kind, but
// expanded captions only where the kind shows them.
HRESULT CHtmlGenerator::CheckCaptions(CPtrArray* items, CString* error) const
{
    if (!items || !error)
        return E_INVALIDARG;
    // A template longer than the pages take can only come from an edited stored scenario.
    for (const CString* text : { &Settings.ThumbnailText, &Settings.ImageText })
        if (text->GetLength() > kHtmlTextLimit) {
            *error = "Error: the caption template is longer than 1024 characters\r\n";
            return E_INVALIDARG;
        }
    // Which templates the kind's pages show: thumbnail captions on table and frame pages,
    // image captions on frame image pages and slides.
    const bool thumbs = Settings.Kind == 1 || Settings.Kind == 2;
    const bool images = Settings.Kind == 2 || Settings.Kind == 3;
    for (INT_PTR i = 0; i < items->GetSize(); ++i) {
        auto* item = static_cast<CBatchItem*>(items->GetAt(i));
        if (!item)
            continue;
        // A template within its own limit can still expand past the caption limit, so every item
        // is tried. The length is taken after escaping, where one ampersand counts as five
        // characters.
        if ((thumbs && BuildCaption(item, Settings.ThumbnailText).GetLength() > kHtmlCaptionLimit)
            || (images && BuildCaption(item, Settings.ImageText).GetLength() > kHtmlCaptionLimit)) {
            *error = CString("Error: the caption is longer than 65536 characters Parameter: ")
                + item->GetCurrentFile(0) + "\r\n";
            return E_INVALIDARG;
        }
    }
    return S_OK;
}

HRESULT CHtmlGenerator::Generate(CPtrArray* items)
{
    // The exchange tests and sets the flag in one step, so a second call during a run fails at
    // once. It has to stand before idle is created, or the refused call's destructor would clear
    // the state of the run in progress.
    if (m_busy.exchange(true))
        return E_FAIL;
    struct Idle {
        CHtmlGenerator* g;
        // Runs on every return below, early ones included. m_busy is cleared last, because another
        // call may enter as soon as it is false.
        ~Idle()
        {
            for (CString& path : g->m_runPaths)
                path.Empty();
            g->m_items = nullptr;
            g->m_busy = false;
        }
    } idle { this };
    if (!items || Settings.Kind == 0)
        return E_INVALIDARG;
    if (!m_bag || !m_bag->GetPointer(kBagDocument))
        return E_POINTER;
    m_items = items;
    // Forgets the page of an earlier run, which would otherwise be opened if this one wrote none.
    m_startPage.Empty();
    // The order must match the RunPath values, since copyDecoration and the page pieces look the
    // entries up by them.
    const CString sources[kRunPaths]
        = { Settings.HomeImage, Settings.PrevImage, Settings.NextImage, Settings.EndImage,
              Settings.BkImage, Settings.PauseImage, Settings.ResumeImage, Settings.BkMusic };
    for (int i = 0; i < kRunPaths; ++i)
        m_runPaths[i] = sources[i];
    ReportProgress(nullptr);
    const CString folder = SourceFolder();
    // Repeats what BeginRun did, so the base follows the document as it is now. With an output
    // folder, writing into the source folder itself is refused, except for an album.
    if (!Settings.OutputToFolder) {
        Settings.OutputBase = folder;
    } else if (!SourceIsAlbum() && !folder.IsEmpty()
        && Settings.OutputBase.CompareNoCase(folder) == 0) {
        ReportLine("Error: source and destination are the same", 0, folder, TRUE);
        return E_INVALIDARG;
    }
    // Has to run before the page writers, because it records renamed copies on the items and
    // points m_runPaths at the copied decorations.
    HRESULT hr = CopyImages();
    if (FAILED(hr))
        return hr;
    switch (Settings.Kind) {
    case 1:
        hr = WriteTablePages();
        break;
    case 2:
        hr = WriteFramePages();
        break;
    case 3:
        hr = Settings.UseDhtml ? WriteScriptPage() : WriteSlidePages();
        break;
    default:
        hr = E_INVALIDARG;
    }
    // Only a complete gallery is opened. A browser that fails to start does not change the result,
    // since LaunchBrowser returns nothing.
    if (SUCCEEDED(hr) && Settings.LaunchBrowser && !m_startPage.IsEmpty())
        LaunchBrowser();
    return hr;
}
