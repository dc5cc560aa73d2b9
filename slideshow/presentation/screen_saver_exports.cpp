// slideshow/presentation/screen_saver_exports.cpp
//
// The screen-saver exports (screen_saver_exports.h). A task's show runs without an album
// document: a document borrows its album from the master window, which a saver's process has
// not, so the task reads the album file itself and hands the player items that carry their
// full paths, with a small document of the names the album gives its categories and fields
// for the captions. The settings dialog does need a document (the setup pages work on one): it gets
// a storage of its own. The presentation frame on the saver's window owns the player.
//
//   created --(source given, pictures found)--> showing --Stop/Delete--> stopped --> deleted
//
// The first task of the process loads the library's settings, the last one saves them; the
// count is kept under g_tasksLock. When the album program runs, it lets go of its album
// files while the saver opens one (WM_CORVA_SCREENSAVER 1, then 0).
#include "slideshow/presentation/screen_saver_exports.h"

#include "slideshow/presentation/present_frame.h"
#include "slideshow/presentation/presentation_services.h"

#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/document_helpers.h"
#include "album/field_document.h"
#include "album/field_mask_set.h"
#include "album/folder_listing.h"
#include "album/item_records.h"
#include "album/mosaic_document.h"
#include "album/saved_settings_files.h"
#include "core/album_list.h"
#include "core/imaging_progress.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/registered_messages.h"
#include "core/start_entry.h"
#include "core/string_resources.h"
#include "mosaic/mosaic_commands.h"
#include "slideshow/model/document_profiles.h"

#include "platform/media/media.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace {

std::mutex g_tasksLock;
int g_tasks = 0; // guarded by g_tasksLock
bool g_comInitialised = false; // guarded by g_tasksLock

struct ScreenSaverTask {
    CPresentFrame* frame = nullptr; // cleared by the frame when it goes with the window
    BOOL hasShow = FALSE;
};

void FirstTaskComes()
{
    std::lock_guard<std::mutex> guard(g_tasksLock);
    if (g_tasks++ > 0)
        return;
    g_comInitialised = SUCCEEDED(CoInitialize(nullptr));
    LoadAllSettings();
}

void LastTaskGoes()
{
    std::lock_guard<std::mutex> guard(g_tasksLock);
    if (g_tasks == 0 || --g_tasks > 0)
        return;
    SaveAllSettings();
    if (g_comInitialised)
        CoUninitialize();
    g_comInitialised = false;
}

// The album program, when it runs, closes (1) or reopens (0) the album files it holds.
void TellAlbumProgram(HWND master, WPARAM close)
{
    if (master)
        ::SendMessage(master, WM_CORVA_SCREENSAVER, close, 0);
}

// A saver asks nobody: why a show did not start goes to the error stream, on one line.
void Report(const CString& text)
{
    std::fprintf(stderr, "Glimmora screen saver: %s\n", static_cast<LPCTSTR>(text));
}

class AlbumItemCreator final : public IItemCreator {
public:
    CImageItem* CreateItem() const override { return new CAlbumItem; }
};

// What an album's saver show knows of its album beside the pictures: the names the album
// file gives its categories and custom fields, and which fields its shows name, for the
// captions and titles that name them (the items keep category ids only). It holds no
// storage, so that the album program can take the file back while the show runs, and it
// leaves the items' paths as the saver found them.
class CSaverAlbumNames final : public CCorvaDoc, public IFieldDocument {
public:
    CSaverAlbumNames()
        : m_masks(1)
    {
    }

    void Load(CAlbumStorage& storage, const DocumentSettings& settings)
    {
        m_masks.Copy(settings.fieldMasks);
        m_fieldNames.Copy(settings.customFieldNames);
        if (m_fieldNames.GetSize() == 0)
            storage.LoadFieldNames(m_fieldNames);
        storage.LoadCategories(m_categoryIds, m_categoryNames);
    }

    BOOL IsAlbumDocument() const override { return TRUE; }
    const CStringArray& GetCustomFieldNames() const override { return m_fieldNames; }
    BOOL GetCategoryName(DWORD id, CString& name) const override
    {
        for (POSITION pos = m_categoryIds.GetStartPosition(); pos;) {
            CString key;
            void* value = nullptr;
            m_categoryIds.GetNextAssoc(pos, key, value);
            if (static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(value)) == id) {
                name = key;
                return TRUE;
            }
        }
        return FALSE;
    }
    void GetFieldMasks(FieldMaskSet** out) override
    {
        if (out)
            *out = &m_masks;
    }

private:
    FieldMaskSet m_masks;
    CStringArray m_fieldNames;
    CMapStringToPtr m_categoryIds; // name -> id, as the album keeps them
    CStringArray m_categoryNames;
};

// The pictures of an album in its order (found ones only when the album shows only those),
// with the slideshow profile the album chose and its music. The album file is opened here,
// read-only, and let go before the show starts: a saver's process has no album program's
// window to borrow it from. A read-only album on another root than its items were recorded
// under (a disc in another drive) finds them as its window would.
BOOL CollectAlbum(const CString& path, CPtrArray& items, CSlideShowProfile& profile,
    CStringArray& music, CSaverAlbumNames& names)
{
    // A storage that opened holds its first reference; one that did not is ended through
    // its own release all the same (CAlbumStorage's own count, which no ComPtr holds).
    auto* storage = new CAlbumStorage;
    CString released;
    if (!storage->Open(path, TRUE, TRUE, TRUE) || !storage->HasStorage()) {
        Report(FormatResString(59539, path));
        if (storage->GetRefCount() == 0)
            storage->AddRef();
        storage->Release(released);
        return FALSE;
    }
    CWaitCursor wait;
    DocumentSettings settings(1);
    storage->LoadSettings(settings);
    names.Load(*storage, settings);
    // The profile the album chose for its shows, as the main program's shows of the album
    // take it.
    LoadChosenProfile(
        settings.slideshowSource, settings.profileName,
        [storage](CSlideShowProfile& own) { return storage->LoadSlideshowSettings(own); }, profile);
    storage->LoadMusicList(music);
    CDWordArray ids;
    storage->LoadItemIds(ids);
    const AlbumItemCreator creator;
    // Opened read-only here whatever the file allows: the items move as they would in the
    // album's window, where only an album that cannot be written follows its disc.
    const BOOL moved = storage->IsFileReadOnly();
    const CString currentRoot = GetPathRoot(path);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CImageItem* item = storage->LoadItem(ids[i], &creator);
        if (!item)
            continue;
        if (moved)
            item->m_path = ResolveReadOnlyItemPath(item->m_path, settings.itemRoot, currentRoot);
        items.Add(item);
    }
    const BOOL onlyFound = settings.foundFilterA != 0;
    CDWordArray found;
    if (onlyFound)
        storage->LoadFoundItems(found);
    storage->Release(released);
    FilterAndSortItems(items, settings.lastSortKey ? settings.lastSortKey : kSortSequence, FALSE,
        settings.lastDescending != 0, onlyFound, &found, nullptr);
    return TRUE;
}

// The picture files of a folder in directory order, each an item of its full path.
BOOL CollectFolder(const CString& path, CPtrArray& items)
{
    CFolderListing listing;
    if (!listing.Read(path)) {
        Report(FormatResString(59539, path));
        return FALSE;
    }
    for (const WIN32_FIND_DATA* file = listing.GetFirst(); file; file = listing.GetNext()) {
        if (IsAlbumFile(file->cFileName))
            continue;
        auto* item = new CImageItem;
        item->m_path = CombinePath(path, file->cFileName);
        items.Add(item);
    }
    return TRUE;
}

void StartShow(ScreenSaverTask& task, HWND window, int type, const char* source)
{
    const CString path(source);
    const HWND master = ::FindWindow("CorvaMasterWindow", nullptr);
    TellAlbumProgram(master, 1);
    CPtrArray items;
    CStringArray music;
    CSlideShowProfile profile(TRUE);
    BOOL collected = FALSE;
    ComPtr<CSaverAlbumNames> names;
    if (type == 1) {
        names = ComPtr<CSaverAlbumNames>::Adopt(new CSaverAlbumNames);
        collected = CollectAlbum(path, items, profile, music, *names.Get());
    } else {
        // A folder's saver show plays the profile chosen for the saver, not the main
        // program's.
        const ProfileChoice choice = ReadFolderProfileChoice(TRUE);
        LoadChosenProfile(choice.type, choice.name, nullptr, profile);
        collected = CollectFolder(path, items);
    }
    TellAlbumProgram(master, 0);
    if (collected && items.GetSize() == 0)
        Report(CString("\"") + path + "\" holds no pictures to show");
    if (collected && items.GetSize() > 0 && window)
        task.hasShow = CPresentFrame::StartInWindow(
                           window, type == 1, items, &music, &profile, names.Get(), &task.frame)
            != nullptr;
    // The show took references of its own; the list's go back here.
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i])).Reset();
}

// A saver whose source shows nothing keeps the screen dark; a show paints itself.
void DarkenWithoutShow(const ScreenSaverTask& task, HDC dc)
{
    if (task.frame || !dc)
        return;
    RECT box {};
    if (GetClipBox(dc, &box) != 0) // 0: no clip box (ERROR)
        FillRect(dc, &box, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void StopShow(ScreenSaverTask& task)
{
    if (task.frame)
        task.frame->StopInWindow(); // clears task.frame
    task.hasShow = FALSE;
}

// Copies text into a buffer of kScreenSaverNameSize bytes, cut before a partial UTF-8
// character when it does not fit.
void CopyName(char* out, const CString& text)
{
    if (!out)
        return;
    size_t n = std::strlen(text);
    if (n >= kScreenSaverNameSize) {
        n = kScreenSaverNameSize - 1;
        while (n > 0 && (static_cast<unsigned char>(text[static_cast<int>(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(out, static_cast<LPCTSTR>(text), n);
    out[n] = '\0';
}

void ReadAlbumList(CPtrArray& entries)
{
    LoadOptions();
    LoadAlbumList(entries);
}

void FreeAlbumList(CPtrArray& entries)
{
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
        delete static_cast<CAlbumListEntry*>(entries[i]);
    entries.RemoveAll();
    SaveOptions();
}

} // namespace

int ScreenSaverTaskCount()
{
    std::lock_guard<std::mutex> guard(g_tasksLock);
    return g_tasks;
}

BOOL ScreenSaverTaskHasShow(void* task)
{
    return task && static_cast<ScreenSaverTask*>(task)->hasShow;
}

const CSlideShowProfile* ScreenSaverTaskProfile(void* handle)
{
    auto* task = static_cast<ScreenSaverTask*>(handle);
    return task && task->frame ? &task->frame->GetPlayer().GetProfile() : nullptr;
}

CSlideShowPlayer* ScreenSaverTaskPlayer(void* handle)
{
    auto* task = static_cast<ScreenSaverTask*>(handle);
    return task && task->frame ? &task->frame->GetPlayer() : nullptr;
}

extern "C" void* kdxCreateScreenSaverTask(HWND window, int type, const char* source)
{
    auto* task = new (std::nothrow) ScreenSaverTask;
    if (!task)
        return nullptr;
    FirstTaskComes();
    if (source) {
        try {
            StartShow(*task, window, type, source);
        } catch (...) {
            // A source that cannot be read leaves a task without a show.
            Report(CString("the show of \"") + source + "\" cannot start");
        }
    }
    return task;
}

extern "C" void kdxDeleteScreenSaverTask(void* handle)
{
    auto* task = static_cast<ScreenSaverTask*>(handle);
    if (!task)
        return;
    UnregisterImagingProgress();
    StopShow(*task);
    delete task;
    LastTaskGoes();
}

extern "C" void kdxStopScreenSaver(void* handle)
{
    if (auto* task = static_cast<ScreenSaverTask*>(handle))
        StopShow(*task);
}

// The frame on the saver's window sees its messages first; these are the fallbacks when the
// saver's own procedure is reached as well.
extern "C" BOOL kdxScreenSaverOnTimer(void* task, UINT)
{
    return task ? TRUE : FALSE;
}

extern "C" BOOL kdxPaintScreenSaverFrame(void* task, HDC dc)
{
    if (!task)
        return FALSE;
    DarkenWithoutShow(*static_cast<ScreenSaverTask*>(task), dc);
    return TRUE;
}

extern "C" BOOL kdxEraseBkgndScreenSaver(void* task, HDC dc)
{
    if (!task)
        return FALSE;
    DarkenWithoutShow(*static_cast<ScreenSaverTask*>(task), dc);
    return TRUE;
}

extern "C" LRESULT kdxScreenSaverMciNotify(void* handle, WPARAM wParam, LPARAM lParam)
{
    auto* task = static_cast<ScreenSaverTask*>(handle);
    if (task && task->frame)
        task->frame->GetPlayer().OnSoundNotify(MM_MCINOTIFY, wParam, lParam);
    return 0;
}

extern "C" LRESULT kdxScreenSaverDSSound(void* handle, WPARAM wParam, LPARAM lParam)
{
    auto* task = static_cast<ScreenSaverTask*>(handle);
    if (task && task->frame)
        task->frame->GetPlayer().OnSoundNotify(
            slideshow_sound::KdxDsSoundMessage(), wParam, lParam);
    return 0;
}

extern "C" void kdxSlideShowSettingsDlg(HWND parent, const char* source, int type)
{
    void* settingsTask = kdxCreateScreenSaverTask(nullptr, type, nullptr);
    try {
        const CString path(source ? source : "");
        const auto doc = ComPtr<CMosaicDoc>::Adopt(type == 1 ? NewAlbumDoc() : new CMosaicDoc(0));
        doc->SetPathName(path, FALSE);
        // Opened here, not borrowed: the saver's process has no master window to lend it.
        if (path.IsEmpty() || !doc->OpenOwnStorage(path, FALSE)) {
            AppMessageBox(parent, FormatResString(59539, path), MB_ICONERROR);
        } else {
            CAlbumStorage* storage = doc->GetStorage();
            auto* album = dynamic_cast<CAlbumDoc*>(doc.Get());
            {
                CWaitCursor wait;
                doc->LoadDocData();
                // The album's own profile, which the dialog offers beside the others.
                if (album)
                    storage->LoadSlideshowSettings(album->GetSlideShowSettings());
            }
            const DocumentSettings& settings = doc->GetSettings();
            const DWORD source = settings.slideshowSource;
            const CString profileName = settings.profileName;
            const MosaicPresentationHooks hooks = GetMosaicPresentationHooks();
            if (hooks.editSlideshowSettings)
                hooks.editSlideshowSettings(doc.Get(), parent, TRUE);
            // Which profile an album's shows take is kept in its settings record, which an
            // album window writes as it closes; this document has no window, so it writes
            // the record itself when the choice changed.
            if (album && !doc->IsStorageReadOnly()
                && (settings.slideshowSource != source || settings.profileName != profileName))
                storage->SaveSettings(doc->GetSettings());
            doc->ReleaseStorage();
        }
    } catch (...) {
        // The dialog's own faults end it; the task below is still let go.
    }
    kdxDeleteScreenSaverTask(settingsTask);
}

extern "C" int kdxGetAlbumsCount()
{
    CPtrArray entries;
    ReadAlbumList(entries);
    const int count = static_cast<int>(entries.GetSize());
    FreeAlbumList(entries);
    return count;
}

extern "C" void kdxGetAlbumsArray(int maxCount, char** names, char** paths)
{
    CPtrArray entries;
    ReadAlbumList(entries);
    const int n = std::min(static_cast<int>(entries.GetSize()), maxCount);
    for (int i = 0; i < n && names && paths; ++i) {
        const auto* entry = static_cast<const CAlbumListEntry*>(entries[i]);
        CopyName(names[i], entry->name);
        CopyName(paths[i], entry->path);
    }
    FreeAlbumList(entries);
}
