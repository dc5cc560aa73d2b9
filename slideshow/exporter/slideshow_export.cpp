// slideshow/exporter/slideshow_export.cpp
//
// The export run (slideshow_export.h): the checks before anything is written, the package
// under a temporary name, the slides page by page, the music, then the targets (program,
// screen saver, player copy, autorun.inf) and the rename into place.
//
// Files the run makes for itself (converted images, the package before it is complete) have
// names of their own from the platform's temporary-name service, so a run never overwrites
// or deletes a file it did not make; images and sounds copied into subfolders take a free
// name when theirs is taken, and the record names the file actually written.
#include "slideshow/exporter/slideshow_export.h"

#include "album/album_storage.h"
#include "album/item_records.h"
#include "album/item_template_fields.h"
#include "album/mosaic_document.h"
#include "batch/batch_item.h"
#include "batch/batch_processor.h"
#include "batch/param_bag.h"
#include "core/file_functions.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/text_template.h"
#include "core/volume_functions.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_information.h"
#include "imagefile/image_file_descriptor.h"
#include "imagefile/image_loading.h"
#include "imagefile/image_saving.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagefile/shell/jpeg_transform.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/shell/shell.h"
#include "show/show_password.h"
#include "slideshow/exporter/show_export_dialogs.h"
#include "slideshow/model/playlists.h"
#include "slideshow/model/stored_forms.h"

#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

// The string resource of the disk prompt.
constexpr UINT kInsertDiskPrompt = 59861;
constexpr HRESULT kPackageFailed = static_cast<HRESULT>(0x80004005);

std::mutex g_playerFolderLock; // guards g_playerFolder
CString g_playerFolder;

CString Format1(LPCTSTR pattern, LPCTSTR arg)
{
    CString text(pattern);
    text.Replace("%1", arg ? arg : "");
    return text;
}

CString Lower(const CString& text)
{
    CString lower(text);
    lower.MakeLower();
    return lower;
}

struct FileFacts {
    DWORD size = 0;
    ULONGLONG modified = 0;
};

BOOL ReadFileFacts(LPCTSTR path, FileFacts& facts)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data))
        return FALSE;
    facts.size = data.nFileSizeLow;
    facts.modified = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32)
        | data.ftLastWriteTime.dwLowDateTime;
    return TRUE;
}

ULONGLONG CurrentFileTime()
{
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// A new empty file of a free name in folder; empty when none could be made.
CString NewTemporaryFile(LPCTSTR folder, LPCTSTR prefix)
{
    char name[MAX_PATH + 1] = {};
    if (GetTempFileName(folder, prefix, 0, name) == 0)
        return CString();
    return CString(name);
}

CString TemporaryFolder()
{
    char folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPath(sizeof folder, folder);
    return n == 0 || n >= sizeof folder ? CString("/tmp") : CString(folder);
}

// The next slide's file read on a thread of its own while the current slide is written
// into the package, so that reading and writing overlap. At most one read runs; its bytes
// are taken only for exactly the file it read, and everything else reads as before. Two
// slide buffers go round between the slides and this reader, so memory stays at two slides.
class SlidePrefetch {
public:
    SlidePrefetch() = default;
    SlidePrefetch(const SlidePrefetch&) = delete;
    SlidePrefetch& operator=(const SlidePrefetch&) = delete;
    ~SlidePrefetch() { Wait(); }

    void Start(const CString& path)
    {
        Wait();
        m_path = path;
        m_read = FALSE;
        try {
            m_thread = std::thread([this] {
                try {
                    m_read = ReadShowFile(m_path, m_bytes);
                } catch (...) {
                    m_read = FALSE; // out of memory: the slide reads the file itself
                }
            });
        } catch (...) {
            m_path.Empty(); // no thread: nothing was started
        }
    }

    // TRUE with the file's bytes swapped into bytes when the last read was of path and
    // succeeded; the read is over either way.
    BOOL Take(const CString& path, std::vector<BYTE>& bytes)
    {
        Wait();
        const BOOL match = m_read && !m_path.IsEmpty() && m_path == path;
        if (match)
            bytes.swap(m_bytes);
        m_path.Empty();
        m_read = FALSE;
        return match;
    }

    void Wait()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
    CString m_path;
    BOOL m_read = FALSE;
    std::vector<BYTE> m_bytes;
};

// One run's state: the options and the profile, where its messages go, and what it made.
class ExportRun {
public:
    ExportRun(CShowExportOptions& options, const CSlideShowProfile& profile,
        ProgressCallback callback, ProgressContext* progress, CString& errorText)
        : m_options(options)
        , m_profile(profile)
        , m_callback(callback)
        , m_progress(progress)
        , m_errorText(errorText)
    {
    }

    HRESULT Run(CPtrArray* items, CParamBag* bag);
    int Result() const { return m_result; }

private:
    CBatchProcessor* Processor() const { return m_progress ? m_progress->processor : nullptr; }
    void Show(LPCTSTR text) const
    {
        if (CBatchProcessor* p = Processor())
            p->NotifyText(text);
    }
    // A logged problem that the batch counts as an error.
    void LogError(const CString& text) const
    {
        if (CBatchProcessor* p = Processor())
            p->WriteLog(text + "\r\n", FALSE);
    }
    // A problem for the user: appended to the error text, and the run's result is an error.
    void Refuse(const CString& text)
    {
        m_errorText += text + "\r\n";
        m_result = kShowExportError;
    }

    BOOL CheckOutput();
    CString OpenPackage();
    HRESULT WriteStreams();
    BOOL WriteTexture(std::vector<BYTE>& bytes);
    void WriteSlides(CPtrArray* items);
    enum class SlideOutcome {
        Written,
        LeftOut, // the page could not be prepared: logged, the item's next page follows
        Failed, // the record could not be stored: the item's other pages are left out
    };
    SlideOutcome WriteSlide(
        CBatchItem* item, CBaseItem* record, const CString& source, BOOL onePage);
    BOOL PrepareSlideFile(
        const CString& source, CBaseItem* record, ShowPackageSlide& slide, CString& storedName);
    void AttachSound(CBaseItem* record, const CString& source, ShowPackageSlide& slide);
    void WriteMusic();
    // Copies file into the subfolder under a free name; the name written, or empty.
    CString CopyIntoSubfolder(LPCTSTR file, LPCTSTR folder, LPCTSTR name);
    BOOL Finish();
    void RunAfter();

    CShowExportOptions& m_options;
    const CSlideShowProfile& m_profile;
    ProgressCallback m_callback;
    ProgressContext* m_progress;
    CString& m_errorText;
    int m_result = kShowExportDone;
    HWND m_owner = nullptr;
    CCorvaDoc* m_document = nullptr;
    CShowPackageWriter m_writer;
    ShowPackageSettings m_settings;
    CString m_output; // as given
    CString m_target; // what the run makes: the output, or it as a program or screen saver
    bool m_program = false;
    bool m_saver = false;
    CString m_outputFolder;
    CString m_package; // the temporary package
    std::set<std::string> m_copied; // lower-cased paths this run wrote into subfolders
    std::vector<BYTE> m_imageBuffer; // lent to each slide in turn
    CString m_nextSource; // the file of the slide after the current one, when known
    BOOL m_lastSlideHadThumbnail = FALSE;
    SlidePrefetch m_prefetch;
};

BOOL ExportRun::CheckOutput()
{
    if (m_options.outputPath.IsEmpty()) {
        Refuse(Format1("Cannot create the file \"%1\"!", ""));
        return FALSE;
    }
    // A program or screen saver takes the output's name with its own extension; that file is
    // replaced only with the same leave as the output itself.
    for (const CString& path : { m_output, m_target }) {
        const DWORD attributes = GetFileAttributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        if (!m_options.overwrite) {
            Refuse(Format1("File \"%1\" already exists", path));
            return FALSE;
        }
        // Replaced at the end by a rename; a folder or a read-only file cannot be.
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
            Refuse(Format1("Cannot delete file '%1' !", path));
            return FALSE;
        }
    }
    if (!m_options.password.IsEmpty()
        && m_options.password.GetLength() > static_cast<int>(kMaxShowPasswordLength)) {
        Refuse("Length of password must not exceed 115 symbols");
        return FALSE;
    }
    return TRUE;
}

CString ExportRun::OpenPackage()
{
    // The temporary name is made as an empty file and taken over by the storage library,
    // which creates only files that do not exist.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const CString path = NewTemporaryFile(m_outputFolder, "kds");
        if (path.IsEmpty())
            break;
        DeleteFile(path);
        if (m_writer.Create(path) == 0)
            return path;
        DeleteFile(path);
    }
    return CString();
}

BOOL ExportRun::WriteTexture(std::vector<BYTE>& bytes)
{
    Show("Processing texture...");
    CString texture = m_profile.settings.backgroundTexture;
    CString prepared, extension;
    BOOL converted = FALSE;
    DWORD format = 0;
    if (!PrepareShowImage(
            m_options.conversion, texture, prepared, converted, extension, format, nullptr)) {
        Refuse(Format1("Wrong image fromat \"%1\", skipped.", texture));
        return FALSE;
    }
    const BOOL read = !prepared.IsEmpty() && ReadShowFile(prepared, bytes);
    if (converted)
        DeleteFile(prepared);
    if (!read) {
        Refuse(Format1("Cannot load file '%1'!", texture));
        return FALSE;
    }
    return TRUE;
}

HRESULT ExportRun::WriteStreams()
{
    Show("Saving settings...");
    BYTE block[kShowPasswordBlockSize] = {};
    const BOOL password = !m_options.password.IsEmpty();
    if (password
        && !BuildShowPasswordBlock(m_options.password, GetShowPasswordParameters(), block)) {
        Refuse("Cannot make the show password.");
        return kPackageFailed;
    }
    const std::vector<BYTE> general
        = BuildShowGeneral(m_profile, m_settings, password ? block : nullptr);
    if (general.empty()) {
        // A package without its settings plays nothing as it was meant to.
        Refuse("Cannot save the slideshow settings.");
        return kPackageFailed;
    }
    std::vector<BYTE> texture;
    const CString& texturePath = m_profile.settings.backgroundTexture;
    const BOOL hasTexture
        = !texturePath.IsEmpty() && IsExistingFile(texturePath) && WriteTexture(texture);
    Show("Saving transitions settings...");
    return m_writer.WriteStreams(
        general, hasTexture ? &texture : nullptr, BuildShowTransitions(m_profile));
}

CString ExportRun::CopyIntoSubfolder(LPCTSTR file, LPCTSTR folder, LPCTSTR name)
{
    if (!CreateFolderPath(m_owner, folder, FALSE, FALSE))
        return CString();
    CString target = CombinePath(folder, name);
    // A name this run has written already, or one an older file holds without leave to
    // replace it, moves to a free name.
    const bool takenByRun = m_copied.count(std::string(Lower(target))) != 0;
    if (takenByRun || (IsExistingFile(target) && !m_options.overwrite)) {
        if (!MakeUniqueFileName(target))
            return CString();
    }
    if (!CopyFile(file, target, FALSE))
        return CString();
    m_copied.insert(std::string(Lower(target)));
    return target;
}

BOOL ExportRun::PrepareSlideFile(
    const CString& source, CBaseItem* record, ShowPackageSlide& slide, CString& storedName)
{
    CString prepared, extension;
    BOOL converted = FALSE;
    DWORD format = 0;
    CImageFileInfo info;
    if (!PrepareShowImage(
            m_options.conversion, source, prepared, converted, extension, format, record, &info)) {
        LogError(Format1("Wrong image fromat \"%1\", skipped.", source));
        return FALSE;
    }
    AdoptFileExtension(storedName, extension);
    BOOL ok = !prepared.IsEmpty();
    // With the "Orientation" option a photo whose EXIF orientation turns it goes into the
    // show upright: a copy of its own is turned (the source is never touched).
    const bool turn = ok && g_Orientation && !converted && IsExifRotated(prepared);
    if (turn && m_options.storageMode == kStoreInPackage) {
        const CString copy = NewTemporaryFile(TemporaryFolder(), "kdx");
        if (copy.IsEmpty() || !CopyFile(prepared, copy, FALSE)) {
            LogError(Format1("File '%1' not found!", prepared));
            if (!copy.IsEmpty())
                DeleteFile(copy);
        } else if (AutoRotateJpegFile(m_owner, copy, &info) != S_OK) {
            LogError(Format1("Failed to apply the orientation tag to %1", source));
            DeleteFile(copy);
        } else {
            prepared = copy;
            converted = TRUE; // a temporary file: deleted below
            GetImageFileInfo(copy, &info);
        }
    }
    CString stored = prepared;
    if (ok && m_options.storageMode == kStoreInPackage) {
        ok = m_prefetch.Take(prepared, slide.image) || ReadShowFile(prepared, slide.image);
        // The next slide's file is read while this one is written.
        if (!m_nextSource.IsEmpty())
            m_prefetch.Start(m_nextSource);
        if (!ok)
            LogError(Format1("Cannot load file '%1'!", source));
    } else if (ok) {
        const CString folder = CombinePath(m_outputFolder, m_options.imagesFolder);
        const CString target = CopyIntoSubfolder(prepared, folder, storedName);
        if (target.IsEmpty()) {
            LogError(Format1("File '%1' not found!", source));
            ok = FALSE;
        } else {
            storedName = GetFileName(target);
            stored = target;
            if (turn) {
                if (AutoRotateJpegFile(m_owner, target, &info) != S_OK)
                    LogError(Format1("Failed to apply the orientation tag to %1", target));
                else
                    GetImageFileInfo(target, &info);
            }
        }
    } else {
        LogError(Format1("Cannot load file '%1'!", source));
    }
    if (ok) {
        FileFacts facts;
        ReadFileFacts(stored, facts);
        slide.size = facts.size;
        slide.modified = facts.modified;
        slide.format = format;
        slide.width = info.width;
        slide.height = info.height;
        slide.bitsPerPixel = info.bitsPerPixel;
    }
    if (converted)
        DeleteFile(prepared);
    return ok;
}

void ExportRun::AttachSound(CBaseItem* record, const CString& source, ShowPackageSlide& slide)
{
    CString sound = record->m_fields.sound;
    if (sound.IsEmpty())
        return;
    if (m_document)
        m_document->ResolveItemPath(sound, record->m_fields.sound);
    if (!IsAbsolutePath(sound))
        sound = CombinePath(GetFileFolder(source), sound);
    if (m_options.storageMode == kStoreLinks) {
        slide.soundPath = sound;
        return;
    }
    slide.soundPath = GetFileName(sound);
    if (!m_profile.playItemSounds)
        return;
    if (m_options.storageMode == kStoreInPackage) {
        if (!ReadShowFile(sound, slide.sound)) {
            slide.sound.clear();
            LogError(Format1("Cannot load file '%1'!", sound));
        }
        return;
    }
    const CString folder = CombinePath(m_outputFolder, m_options.soundsFolder);
    const CString target = CopyIntoSubfolder(sound, folder, slide.soundPath);
    if (target.IsEmpty())
        LogError(Format1("File '%1' not found!", sound));
    else
        slide.soundPath = GetFileName(target);
}

ExportRun::SlideOutcome ExportRun::WriteSlide(
    CBatchItem* item, CBaseItem* record, const CString& source, BOOL onePage)
{
    ShowPackageSlide slide;
    // One slide's bytes at a time: the buffer goes from slide to slide, so memory stays at
    // the largest slide and no slide pays for fresh pages.
    struct Lend {
        std::vector<BYTE>& kept;
        std::vector<BYTE>& lent;
        Lend(std::vector<BYTE>& k, std::vector<BYTE>& l)
            : kept(k)
            , lent(l)
        {
            lent.swap(kept);
        }
        ~Lend() { kept.swap(lent); }
    } lend(m_imageBuffer, slide.image);
    CString name
        = onePage && !record->m_path.IsEmpty() ? GetFileName(record->m_path) : GetFileName(source);
    if (m_options.storageMode == kStoreLinks) {
        CImageFileInfo info;
        GetImageFileInfo(source, &info);
        FileFacts facts;
        ReadFileFacts(source, facts);
        slide.path = source;
        slide.size = facts.size;
        slide.modified = facts.modified;
        slide.format = info.format;
        slide.width = info.width;
        slide.height = info.height;
        slide.bitsPerPixel = info.bitsPerPixel;
    } else {
        if (!PrepareSlideFile(source, record, slide, name))
            return SlideOutcome::LeftOut;
        slide.path = name;
    }
    AttachSound(record, source, slide);

    if (m_profile.settings.showCaptions) {
        slide.hasCaption = TRUE;
        ComPtr<ITextTemplate> engine;
        if (SUCCEEDED(CreateTextTemplateEngine(engine.GetAddressOf())) && engine) {
            FieldMaskSet* masks = nullptr;
            CCorvaDoc* document = item->GetDocument() ? item->GetDocument() : m_document;
            if (document)
                document->GetFieldMasks(&masks);
            auto* fieldDocument = dynamic_cast<IFieldDocument*>(document);
            if (masks && fieldDocument) {
                const CItemTemplateFields fields(
                    *masks, fieldDocument, *record, document->IsParkingDocument());
                engine->Expand(9, &fields, nullptr, m_profile.settings.captionText, &slide.caption);
            } else {
                const CFileTemplateFields fields(source);
                engine->Expand(9, &fields, nullptr, m_profile.settings.captionText, &slide.caption);
            }
        }
    }
    if (m_options.perItemSettings) {
        auto* image = dynamic_cast<CImageItem*>(record);
        if (image && !image->m_slideShow.bytes.empty()) {
            CSlideShowProfile own;
            const std::vector<BYTE>& bytes = image->m_slideShow.bytes;
            if (slideshow_forms::LoadFromBytes(
                    bytes.data(), bytes.size(), [&](CArchive& ar) { own.SerializeItemPart(ar); }))
                slide.transition = BuildItemTransition(m_profile.effectTable, own);
        }
    }
    if (m_options.includeThumbnails && !m_options.createScreenSaver) {
        CCorvaDoc* document = item->GetDocument() ? item->GetDocument() : m_document;
        slide.hasThumbnail = GetItemThumbnailBytes(document, record, slide.thumbnail);
    }
    m_lastSlideHadThumbnail = slide.hasThumbnail;
    return SUCCEEDED(m_writer.AddSlide(slide)) ? SlideOutcome::Written : SlideOutcome::Failed;
}

// The file of an item's page as a slide takes it: the page's result file, or the item's
// current file, which makes the item one slide (pages becomes 1).
CString SlideSource(CBatchItem* item, int page, int& pages)
{
    const CString* result = item->GetResultFile(0, page);
    if (result && !result->IsEmpty())
        return *result;
    pages = 1;
    return item->GetCurrentFile(page);
}

// The item's record when it gives slides (a record and at least one page), else null.
CBaseItem* SlideRecord(CBatchItem* item)
{
    CBaseItem* record = item ? item->GetItemRecord() : nullptr;
    return record && item->GetPageCount() >= 1 ? record : nullptr;
}

// The file of the slide after page of item i, for reading ahead; empty when there is none or
// it is on a volume that may have to be asked for.
CString NextSlideSource(CPtrArray* items, INT_PTR i, int page, int pages)
{
    for (INT_PTR k = i; k < items->GetSize(); ++k) {
        auto* item = static_cast<CBatchItem*>(items->GetAt(k));
        if (!SlideRecord(item))
            continue;
        int count = item->GetPageCount();
        const int next = k == i ? page + 1 : 0;
        if (k == i && next >= pages)
            continue;
        if (item->GetVolumeSerial() != 0)
            return CString();
        return SlideSource(item, next, count);
    }
    return CString();
}

void ExportRun::WriteSlides(CPtrArray* items)
{
    for (INT_PTR i = 0; items && i < items->GetSize(); ++i) {
        auto* item = static_cast<CBatchItem*>(items->GetAt(i));
        CBaseItem* record = SlideRecord(item);
        // A file the run could not read is told in its own line and shows no slide.
        if (!record || item->IsUnreadable())
            continue;
        int pages = item->GetPageCount();
        for (int page = 0; page < pages; ++page) {
            const CString source = SlideSource(item, page, pages);
            m_nextSource = m_options.storageMode == kStoreInPackage
                ? NextSlideSource(items, i, page, pages)
                : CString();
            const CString text = "Processing " + source;
            if (m_callback && m_progress) {
                m_progress->code = 2;
                m_progress->text = text;
                if (m_callback(0, 0, m_progress) == -1) {
                    m_result = kShowExportCancelled;
                    break;
                }
            }
            const DWORD serial = item->GetVolumeSerial();
            if (serial != 0) {
                const int answer = PromptInsertVolume(
                    m_owner, source, serial, item->GetVolumeLabel(), 0, kInsertDiskPrompt);
                if (answer == 1) {
                    m_errorText += Format1("File \"%1\" is skipped by user.", source) + "\r\n";
                    continue;
                }
                if (answer == 2) {
                    m_result = kShowExportDiskCancelled;
                    break;
                }
            }
            const SlideOutcome outcome = WriteSlide(item, record, source, pages == 1);
            if (outcome == SlideOutcome::LeftOut)
                continue;
            const BOOL saved = outcome == SlideOutcome::Written;
            // A slide without its thumbnail is still in the show: said on its line, no error.
            const bool thumbless = saved && m_options.includeThumbnails
                && !m_options.createScreenSaver && !m_lastSlideHadThumbnail;
            if (CBatchProcessor* p = Processor())
                p->WriteLog(text
                        + (!saved         ? ": failed.\r\n"
                              : thumbless ? ": success, no cached thumbnail.\r\n"
                                          : ": success.\r\n"),
                    saved);
            if (!saved)
                break;
        }
    }
    m_prefetch.Wait(); // a read ahead for a slide that will not come
}

void ExportRun::WriteMusic()
{
    if (!m_profile.playMusic || m_profile.settings.musicFiles.empty())
        return;
    const MusicListExpansion expansion = ExpandMusicList(m_profile.settings.musicFiles, FALSE);
    std::vector<ShowPackageMusic> music;
    for (const CString& path : expansion.files) {
        if (path.IsEmpty())
            continue;
        Show(path);
        ShowPackageMusic entry;
        if (m_options.storageMode == kStoreLinks) {
            entry.path = path;
        } else if (m_options.storageMode == kStoreInPackage) {
            if (!ReadShowFile(path, entry.sound)) {
                LogError(Format1("Cannot load file '%1'!", path));
                continue;
            }
            entry.path = GetFileName(path);
        } else {
            const CString target = CopyIntoSubfolder(
                path, CombinePath(m_outputFolder, m_options.soundsFolder), GetFileName(path));
            if (target.IsEmpty()) {
                LogError(Format1("File '%1' not found!", path));
                continue;
            }
            entry.path = GetFileName(target);
        }
        music.push_back(std::move(entry));
    }
    m_writer.WriteMusic(music);
}

// Puts the complete package in place: as a program or screen saver made from the player, or
// renamed over the output. FALSE (the package deleted) when it cannot be.
BOOL ExportRun::Finish()
{
    const bool program = m_program;
    const bool saver = m_saver;
    const bool copyPlayer
        = !program && !saver && m_options.copyPlayer && m_options.storageMode != kStoreLinks;
    const CString folder = GetShowPlayerFolder();
    const CString playerTemplate
        = CombinePath(folder, saver ? kShowScreenSaverProgram : kShowPlayerProgram);
    if ((program || saver || copyPlayer) && !IsExistingFile(playerTemplate)) {
        CWnd owner;
        if (m_owner)
            owner.Attach(m_owner);
        CShowPlayerMissingDlg notice(m_owner ? &owner : nullptr, folder);
        notice.DoModal();
        owner.Detach();
        DeleteFile(m_package);
        LogError("Failed to create executable file!");
        m_result = kShowExportError;
        return FALSE;
    }
    const CString& target = m_target;
    if (program || saver) {
        Show(program ? "Creating EXE file..." : "Creating Screen Saver file...");
        const BOOL made = MakePlayerCopy(playerTemplate, m_package, target, m_options.createdTime);
        DeleteFile(m_package);
        if (!made) {
            LogError("Failed to create executable file!");
            m_result = kShowExportError;
            return FALSE;
        }
        LogExportLine(m_progress,
            Format1(program ? "Creating EXE slideshow \"%1\": succeeded."
                            : "Creating Screen Saver slideshow \"%1\": succeeded.",
                target));
    } else if (!MoveFileEx(m_package, target, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFile(m_package);
        Refuse(Format1("Cannot create the file \"%1\"!", target));
        return FALSE;
    }
    m_options.outputPath = target;

    if (copyPlayer) {
        Show("Copying kdplayer...");
        if (!CopyFile(playerTemplate, CombinePath(m_outputFolder, kShowPlayerProgram), TRUE))
            LogError("Failed to copy kdplayer!");
    }
    if (m_options.storageMode != kStoreLinks && m_options.createAutorun) {
        Show("Creating Autorun.inf file...");
        const CString named = program ? GetFileName(target) : CString(kShowPlayerProgram);
        if (WriteAutorunInf(m_outputFolder, named))
            LogExportLine(m_progress, "Creating AutoRun.inf: success.");
        else
            LogError("Failed to create Autorun.inf file!");
    }
    return TRUE;
}

void ExportRun::RunAfter()
{
    if (!m_options.runAfter)
        return;
    // A screen saver is never moved into a system folder here: there is none that takes
    // one, and replacing a file there unasked is not ours to do.
    if (m_options.createScreenSaver) {
        LogError("Failed to move Screen Saver file!");
        return;
    }
    // The desktop knows no application for a show file nor for a program made from the
    // player: the made program runs itself, a show file is played by the player.
    std::vector<std::string> argv;
    const std::string output = LPCSTR(m_options.outputPath);
    if (m_program)
        argv = { output.find('/') == std::string::npos ? "./" + output : output };
    else
        argv = { LPCSTR(CombinePath(GetShowPlayerFolder(), kShowPlayerProgram)), output };
    PROCESS_INFORMATION started {};
    if (!glimmora::CreateProcessArgv(argv, &started)) {
        LogError(Format1("Cannot run the slideshow \"%1\"!", m_options.outputPath));
        return;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

HRESULT ExportRun::Run(CPtrArray* items, CParamBag* bag)
{
    if (bag) {
        m_owner = reinterpret_cast<HWND>(static_cast<UINT_PTR>(bag->GetDwordOr(kBagParentHwnd, 0)));
        m_document = static_cast<CCorvaDoc*>(bag->GetPointer(kBagDocument));
    }
    m_options.createdTime = CurrentFileTime();
    m_output = m_options.outputPath;
    const bool inside = m_options.storageMode == kStoreInPackage;
    m_program = inside && m_options.createExe;
    m_saver = inside && !m_program && m_options.createScreenSaver;
    m_target = m_program ? ShowProgramPath(m_output) : m_output;
    if (m_saver)
        SetFileExtension(m_target, "scr");
    m_outputFolder = GetFileFolder(m_output);
    if (m_outputFolder.IsEmpty())
        m_outputFolder = ".";
    if (!CheckOutput())
        return S_OK;

    m_package = OpenPackage();
    if (m_package.IsEmpty()) {
        Refuse(Format1("Cannot create the file \"%1\"!", m_output));
        return kPackageFailed;
    }
    LogExportLine(m_progress, Format1("Creating slideshow file \"%1\": success. ", m_output));
    if (m_options.storageMode != kStoreInSubfolders) {
        m_options.imagesFolder.Empty();
        m_options.soundsFolder.Empty();
    }
    m_settings.storageMode = m_options.storageMode;
    m_settings.perItemSettings = m_options.perItemSettings;
    m_settings.includeThumbnails = m_options.includeThumbnails;
    m_settings.createScreenSaver = m_options.createScreenSaver;
    m_settings.showThumbnails = m_options.showThumbnails;
    m_settings.titleText = m_options.titleText;
    m_settings.authorText = m_options.authorText;
    m_settings.imagesFolder = m_options.imagesFolder;
    m_settings.soundsFolder = m_options.soundsFolder;
    m_settings.createdTime = m_options.createdTime;
    if (auto* mosaic = dynamic_cast<CMosaicDoc*>(m_document)) {
        const SIZE size = mosaic->GetThumbnailSize();
        m_settings.thumbWidth = static_cast<DWORD>(size.cx);
        m_settings.thumbHeight = static_cast<DWORD>(size.cy);
    }

    HRESULT hr = WriteStreams();
    if (SUCCEEDED(hr)) {
        hr = m_writer.BeginSlides(m_settings);
        if (FAILED(hr))
            Refuse("Cannot save the slides.");
    }
    if (SUCCEEDED(hr)) {
        WriteSlides(items);
        WriteMusic();
    }
    m_writer.Close();
    if (FAILED(hr)) {
        DeleteFile(m_package);
        if (m_result == kShowExportDone)
            Refuse(Format1("Cannot create the file \"%1\"!", m_output));
        return hr;
    }
    const int slidesResult = m_result;
    if (!Finish())
        return hr;
    if (m_result == kShowExportDone)
        m_result = slidesResult;
    RunAfter();
    return hr;
}

} // namespace

void SetShowPlayerFolder(LPCTSTR folder)
{
    std::lock_guard<std::mutex> guard(g_playerFolderLock);
    g_playerFolder = folder ? folder : "";
}

CString GetShowPlayerFolder()
{
    {
        std::lock_guard<std::mutex> guard(g_playerFolderLock);
        if (!g_playerFolder.IsEmpty())
            return g_playerFolder;
    }
    // The players are programs: beside the library when built, in bin/ when installed.
    return glimmora::InstallLayoutOfAddress(reinterpret_cast<const void*>(&GetShowPlayerFolder))
        .programs.c_str();
}

HRESULT BuildSlideShowPackage(CPtrArray* items, CShowExportOptions* options,
    const CSlideShowProfile* profile, CParamBag* bag, ProgressCallback callback,
    ProgressContext* progress, CString* errorText, int* result)
{
    if (result)
        *result = kShowExportDone;
    CString ownText;
    CString& text = errorText ? *errorText : ownText;
    text.Empty();
    if (!options || !profile) {
        if (result)
            *result = kShowExportError;
        return E_INVALIDARG;
    }
    try {
        ExportRun run(*options, *profile, callback, progress, text);
        const HRESULT hr = run.Run(items, bag);
        if (result)
            *result = run.Result();
        return hr;
    } catch (...) {
        // Nothing below throws by design; a run that did still reports a failure.
        if (result)
            *result = kShowExportError;
        return kPackageFailed;
    }
}

BOOL PrepareShowImage(DWORD conversion, LPCTSTR source, CString& outPath, BOOL& converted,
    CString& extension, DWORD& format, CBaseItem* item, CImageFileInfo* preparedInfo)
{
    outPath.Empty();
    converted = FALSE;
    extension = GetFileExtension(source);
    if (!extension.IsEmpty())
        extension = extension.Mid(1);
    format = 0;
    CImageFileInfo info;
    // The information and, when the file is converted, its pixels through one descriptor.
    ImageFileDescriptor file;
    if (source)
        DescribeImageFile(source, &file);
    if (!source || GetImageFileInfo(file, &info) <= 0 || IsBmpOrJpegFormat(info.format)) {
        outPath = source ? source : "";
        format = info.format;
        if (preparedInfo)
            *preparedInfo = info;
        return TRUE;
    }
    if (conversion != 1 && conversion != 2)
        return FALSE;
    KitBitmapPtr bitmap = LoadImageFilePage(file, 0, item);
    if (!bitmap)
        return TRUE;
    const CString temporary = NewTemporaryFile(TemporaryFolder(), "kdx");
    if (temporary.IsEmpty())
        return TRUE;
    CImageSaveOptions options;
    WORD bits = 24;
    if (conversion == 1) {
        options.SelectFormatCode(98);
        options.m_format = 98;
        bits = info.grayscale ? 8 : 24;
    } else {
        options.SelectFormatCode(6);
        options.m_format = 6;
        bits = info.bitsPerPixel <= 1 ? 1
            : info.bitsPerPixel <= 4  ? 4
            : info.bitsPerPixel <= 8  ? 8
                                      : 24;
    }
    options.m_bitsPerPixel = bits;
    // The converted copy keeps what the source says about itself (EXIF, comments).
    CMetaTagList metadata;
    ReadImageMetadataEx(source, info.format, metadata, TRUE, FALSE);
    const int rc = SaveImageFile(
        temporary, bitmap.Get(), &options, nullptr, &metadata, nullptr, nullptr, nullptr);
    bitmap.Reset();
    if (rc != 1) {
        DeleteFile(temporary);
        return TRUE;
    }
    outPath = temporary;
    converted = TRUE;
    extension = conversion == 1 ? "jpg" : "bmp";
    format = conversion == 1 ? 98 : 6;
    if (preparedInfo)
        GetImageFileInfo(temporary, preparedInfo);
    return TRUE;
}

void AdoptFileExtension(CString& path, LPCTSTR extension)
{
    if (extension && *extension && !path.IsEmpty())
        SetFileExtension(path, extension);
}

BOOL GetItemThumbnailBytes(CCorvaDoc* document, CBaseItem* item, std::vector<BYTE>& bytes)
{
    bytes.clear();
    auto* image = dynamic_cast<CImageItem*>(item);
    if (!image)
        return FALSE;
    if (auto* mosaic = dynamic_cast<CMosaicDoc*>(document)) {
        const SIZE size = mosaic->GetThumbnailSize();
        CAlbumStorage* storage = mosaic->GetStorage();
        if (!storage || image->m_id == 0 || !image->HasThumbnail())
            mosaic->MakeThumbnail(image, static_cast<DWORD>(size.cx), static_cast<DWORD>(size.cy),
                FALSE, nullptr, FALSE);
        if (storage) {
            if (!image->HasThumbnail())
                return FALSE;
            BYTE* data = nullptr;
            DWORD length = 0;
            if (image->m_id != 0 && storage->ReadThumbnailData(image->m_id, &data, &length)) {
                bytes.assign(data, data + length);
                delete[] data;
                return !bytes.empty();
            }
            if (image->m_id == 0)
                return FALSE;
        }
    }
    KitBitmap* bitmap = image->GetThumbnailBitmap();
    if (!bitmap)
        return FALSE;
    DWORD length = 0;
    DWORD bmpFlag = 0;
    BYTE* data = SaveBitmapToMemory(bitmap, &length, &bmpFlag, FALSE);
    if (!data)
        return FALSE;
    bytes.assign(data, data + length);
    delete[] data;
    return !bytes.empty();
}

void LogExportLine(ProgressContext* progress, LPCTSTR text)
{
    if (progress && progress->processor)
        progress->processor->WriteLogText(CString(text) + "\r\n");
}
