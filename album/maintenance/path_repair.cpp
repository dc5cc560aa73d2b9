// album/maintenance/path_repair.cpp
//
// Change Image Path, Detect Broken Links, New Link and Show in Folder; see path_repair.h.
#include "album/maintenance/path_repair.h"

#include "album/album_storage.h"
#include "core/file_functions.h"
#include "core/open_request.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "platform/ole/com_ptr.h"

namespace {

constexpr const char* kPathRepairSection = "Album";

// Takes a copy, so the caller's text keeps its case.
CString PathRepairLower(CString s)
{
    s.MakeLower();
    return s;
}

// The initial and new roots as the command uses them: trailing separators dropped (the
// file system root stays "/").
CString RootText(LPCTSTR text)
{
    CString root = text ? text : "";
    // "/media/usb1//" becomes "/media/usb1". The length test keeps "/" from shrinking to an empty
    // root, which would switch the replacement off.
    while (root.GetLength() > 1 && root[root.GetLength() - 1] == '/')
        root = root.Left(root.GetLength() - 1);
    return root;
}

// Both replacements of the command on one path; TRUE when it changed.
BOOL RelinkPath(CString& path, const CRelinkOptions& options, const CString& initialRoot,
    const CString& newRoot, const CString* resolved)
{
    // The root is replaced first, so the folder step already works on the path with its new root.
    BOOL changed = FALSE;
    if (options.replaceDrive && !initialRoot.IsEmpty() && !newRoot.IsEmpty()) {
        if (ReplacePathPrefix(path, initialRoot, newRoot)) {
            changed = TRUE;
        } else if (resolved) {
            // The stored path may not begin with the initial root, for instance when it is
            // relative. The resolved path is then tried on a copy, and only a match overwrites the
            // stored text. Sounds and music pass null and go without this second try.
            CString moved = *resolved;
            if (ReplacePathPrefix(moved, initialRoot, newRoot)) {
                path = moved;
                changed = TRUE;
            }
        }
    }
    // ReplaceFolderInPath searches only the part after the root, so both texts must lose their own
    // roots to be comparable with it.
    if (options.replaceFolder && !path.IsEmpty())
        changed |= ReplaceFolderInPath(
            path, StripPathRoot(options.findWhat), StripPathRoot(options.replaceWith));
    return changed;
}

} // namespace

void CRelinkOptions::Load()
{
    images = ReadSettingDword(kPathRepairSection, "RelinkImage", 1);
    // The setting names cross over: "RelinkAudio" holds the items' sounds and "RelinkSound" the
    // slideshow music. Save has to use the same pairs.
    sounds = ReadSettingDword(kPathRepairSection, "RelinkAudio", 0);
    music = ReadSettingDword(kPathRepairSection, "RelinkSound", 0);
    replaceDrive = ReadSettingDword(kPathRepairSection, "RelinkDrive", 1);
    replaceFolder = ReadSettingDword(kPathRepairSection, "RelinkPath", 0);
    findWhat = ReadSettingString(kPathRepairSection, "RelinkFindWhat", "");
    replaceWith = ReadSettingString(kPathRepairSection, "RelinkReplace", "");
}

// ChangeImagePath calls this after its first test, so a run with neither replacement chosen leaves
// the remembered options as they were.
void CRelinkOptions::Save() const
{
    WriteSettingDword(kPathRepairSection, "RelinkImage", images);
    WriteSettingDword(kPathRepairSection, "RelinkAudio", sounds);
    WriteSettingDword(kPathRepairSection, "RelinkSound", music);
    WriteSettingDword(kPathRepairSection, "RelinkDrive", replaceDrive);
    WriteSettingDword(kPathRepairSection, "RelinkPath", replaceFolder);
    WriteSettingString(kPathRepairSection, "RelinkFindWhat", findWhat);
    WriteSettingString(kPathRepairSection, "RelinkReplace", replaceWith);
}

CString StripPathRoot(LPCTSTR path)
{
    if (!path || !*path)
        return CString();
    if (!IsAbsolutePath(path))
        return CString(path);
    CString rest;
    GetPathWithoutRoot(path, rest);
    return rest;
}

// Takes the path apart into root, folder part and name, changes the folder part and joins them
// again. The name is held aside, so a match cannot alter it.
BOOL ReplaceFolderInPath(CString& path, LPCTSTR find, LPCTSTR replacement)
{
    const CString root = GetPathRoot(path);
    const CString name = GetFileName(path);
    const CString folderPart = StripPathRoot(GetFileFolder(path));
    const CString what = find ? find : "";
    const CString with = replacement ? replacement : "";
    CString newPart;
    if (what.IsEmpty()) {
        if (!folderPart.IsEmpty())
            return FALSE;
        newPart = with;
    } else {
        // The position found in the lower-case copies is used on the original text, which relies
        // on MakeLower keeping the length.
        const int k = PathRepairLower(folderPart).Find(PathRepairLower(what));
        if (k < 0)
            return FALSE;
        // With the folder part "Pictures/Trip/Day1", "trip" to find and "Tour" to put in, k is 9:
        // Left(9) is "Pictures/", Mid(13) is "/Day1", and the result is "Pictures/Tour/Day1".
        newPart = folderPart.Left(k) + with + folderPart.Mid(k + what.GetLength());
    }
    const CString moved = CombinePath(CombinePath(root, newPart), name);
    // A replacement that yields the same path counts as no change, so the caller does not write
    // the item for it.
    if (moved == path)
        return FALSE;
    path = moved;
    return TRUE;
}

BOOL ReplacePathPrefix(CString& path, LPCTSTR oldRoot, LPCTSTR newRoot)
{
    const CString from = RootText(oldRoot);
    const CString to = RootText(newRoot);
    // The root is compared with its case, unlike the folder names.
    if (from.IsEmpty() || to.IsEmpty() || path.Left(from.GetLength()) != from)
        return FALSE;
    // For "/media/usb1/a.jpg" with the roots "/media/usb1" and "/mnt/disk", rest is "/a.jpg"; it
    // loses its slash below and the path becomes "/mnt/disk/a.jpg".
    CString rest = path.Mid(from.GetLength());
    // With "/" as the old root the slash is already cut off and rest begins with a name, so the
    // boundary test must not apply.
    if (from != "/" && !rest.IsEmpty() && rest[0] != '/')
        return FALSE; // "/media/usb10" does not lie under "/media/usb1"
    while (!rest.IsEmpty() && rest[0] == '/')
        rest = rest.Mid(1);
    // A path that is the old root itself becomes the new root as it stands.
    const CString moved = rest.IsEmpty() ? to : CombinePath(to, rest);
    if (moved == path)
        return FALSE;
    path = moved;
    return TRUE;
}

// Works in three steps: the items' image and sound paths, the slideshow music, then the document
// settings. The result counts items only, not changed music entries.
int ChangeImagePath(IAlbumMaintenanceDoc& doc, const CRelinkOptions& options,
    const CArray<CImageItem*, CImageItem*>* items, LPCTSTR initialRoot, LPCTSTR newRoot)
{
    if (!options.replaceDrive && !options.replaceFolder)
        return 0;
    options.Save();
    const CString from = RootText(initialRoot);
    const CString to = RootText(newRoot);

    CArray<CImageItem*, CImageItem*> all;
    if (items) {
        for (INT_PTR i = 0; i < items->GetSize(); ++i) {
            if ((*items)[i]) // a reference of its own, as GetAllItems hands out
                all.Add(ComPtr<CImageItem>((*items)[i]).Detach());
        }
    } else {
        doc.GetAllItems(all);
    }
    int changedCount = 0;
    for (INT_PTR i = 0; i < all.GetSize(); ++i) {
        // Whichever branch filled the list, each pointer in it carries one reference, which is
        // taken over here and released at the end of the turn.
        auto item = ComPtr<CImageItem>::Adopt(all[i]);
        if (!item)
            continue;
        BOOL changed = FALSE;
        if (options.images) {
            const CString oldPath = item->m_path;
            CString resolved;
            doc.ResolveItemPath(oldPath, resolved);
            // The item's view may be making its thumbnail: the path changes under its lock.
            CString relinked = oldPath;
            if (RelinkPath(relinked, options, from, to, &resolved)) {
                item->SetPath(relinked);
                // Comes after SetPath and passes the old path along, since the item itself no
                // longer holds it.
                doc.RemapItem(item.Get(), oldPath);
                changed = TRUE;
            }
        }
        // An item whose image and sound paths both change is still written and counted once.
        if (options.sounds && !item->m_fields.sound.IsEmpty())
            changed |= RelinkPath(item->m_fields.sound, options, from, to, nullptr);
        if (changed) {
            doc.WriteItem(item.Get());
            ++changedCount;
        }
    }

    CAlbumStorage* storage = doc.GetAlbumStorage();
    ISlideShowMedia* media = doc.GetSlideShowMedia();
    if (options.music && media && storage) {
        // A reference to the document's own settings, so the loaded profile and the new music list
        // are in the document as well as in the storage.
        CStoredBlob& profile = doc.GetSlideShowSettings();
        storage->LoadSlideshowSettings(profile);
        CStringArray music;
        BOOL changed = FALSE;
        if (media->GetMusicList(profile, music)) {
            for (INT_PTR i = 0; i < music.GetSize(); ++i)
                changed |= RelinkPath(music[i], options, from, to, nullptr);
        }
        // The profile is saved only when an entry changed and the new list could be put into it.
        if (changed && media->SetMusicList(profile, music))
            storage->SaveSlideshowSettings(profile);
    }
    if (options.replaceDrive) {
        DocumentSettings& settings = doc.GetDocumentSettings();
        if (options.images)
            settings.itemRoot = GetPathRoot(doc.GetPathName());
        if (storage)
            storage->SaveSettings(settings);
    }
    // The views are told last, when items, music and settings already hold their new values.
    doc.Notify(nullptr, kHintDisplayChanged, 0);
    doc.Notify(nullptr, kHintReannounceFocus, 0);
    return changedCount;
}

int MarkMissingFiles(
    IAlbumMaintenanceDoc& doc, IMaintenanceProgress* progress, LPCTSTR prefix, BOOL newlyOnly)
{
    CArray<CImageItem*, CImageItem*> items;
    doc.GetAllItems(items);
    int missing = 0;
    BOOL stop = FALSE;
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        auto item = ComPtr<CImageItem>::Adopt(items[i]);
        if (!item || stop)
            continue; // the rest are only released
        CString resolved;
        doc.ResolveItemPath(item->m_path, resolved);
        if (progress)
            progress->SetText(CString(prefix) + resolved);
        // With three files gone and one of their items flagged earlier, the result is 3, or 2 with
        // newlyOnly. The flag is set on the item in memory; nothing is written to the storage
        // here.
        if (!FindFileData(resolved, nullptr) && !(newlyOnly && item->m_brokenLink)) {
            item->m_brokenLink = 1;
            ++missing;
        }
        // Read after the item has been checked, so a cancel still counts the current one. The loop
        // then runs on to release the remaining references.
        stop = progress && progress->IsCancelled();
    }
    return missing;
}

// Counts with newlyOnly off, so items flagged by an earlier run are reported again as long as
// their files are gone.
int DetectBrokenLinks(IAlbumMaintenanceDoc& doc, HWND owner, IMaintenanceProgress* progress)
{
    const int broken = MarkMissingFiles(doc, progress, "", FALSE);
    if (broken)
        doc.Notify(nullptr, kHintRedrawAll, 0);
    // The progress ends before the message box, which waits for the user.
    if (progress)
        progress->Finish();
    if (owner) {
        CString text;
        text.Format(LoadResString(59708), static_cast<unsigned long>(broken));
        AppMessageBox(owner, text, MB_OK | MB_ICONINFORMATION);
    }
    return broken;
}

CImageItem* NewLink(IAlbumMaintenanceDoc& doc)
{
    auto item = ComPtr<CImageItem>::Adopt(doc.CreateItem());
    if (!item)
        return nullptr;
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    item->SetDateAdded(now);
    // The tick count tells placeholders made at different moments apart.
    item->m_path.Format(LoadResString(59707), static_cast<unsigned long>(GetTickCount()));
    if (!doc.StoreItem(item.Get()) || !doc.SaveItemOrder())
        return nullptr;
    doc.Notify(nullptr, kHintNewLink, reinterpret_cast<DWORD_PTR>(item.Get()));
    // Hands the reference over to the caller, who has to release it.
    return item.Detach();
}

BOOL ShowItemInFolder(CImageItem* item, HWND owner, LPCTSTR path)
{
    if (!item)
        return FALSE;
    const CString file = path ? CString(path) : item->m_path;
    const CString folder = GetFileFolder(file);
    if (folder.IsEmpty())
        return FALSE;
    // A recorded serial number or label means the item's volume is known, so the user can be asked
    // for it. An answer other than 0 ends the command without a further message.
    if ((item->m_volumeSerial != 0 || !item->m_volumeLabel.IsEmpty())
        && PromptInsertVolume(
               owner, folder, item->m_volumeSerial, item->m_volumeLabel, MB_RETRYCANCEL, 59797)
            != 0)
        return FALSE;
    // The prompt asks nothing when the item's disc is no removable one any more (copied onto
    // the hard disk), so the folder may still be missing.
    if (!FindFileData(folder, nullptr)) {
        AppMessageBox(owner, LoadResString(59574), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Only the folder has been checked. The file name is passed separately, and the file itself
    // may be missing.
    RequestOpenWindow(kOpenExplorer, folder, GetFileName(file), 0);
    return TRUE;
}
