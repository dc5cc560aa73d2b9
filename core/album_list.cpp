// core/album_list.cpp
#include "core/album_list.h"

#include "core/compound_file.h"
#include "core/data_folders.h"
#include "core/frame/master_frame.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "core/volume_functions.h"
#include "platform/afx/archive.h"
#include "platform/win32/kernel/kernel.h"

#include <atomic>
#include <vector>

namespace {

// Keeps the list of connected albums in one file and offers it to the views as a menu. A change to
// the list loads the whole file, alters the entries in memory and writes everything back. Entries
// travel as bare pointers in a CPtrArray, so whoever loads them must also delete them.
// ConnectAlbum looks for a duplicate, has AddAlbumToList save the new entry, then posts the
// broadcast. FillLinkToAlbumMenu reads the file afresh and fills the id-to-path map from which
// GetAlbumPathForCommand answers.
constexpr DWORD kEntryVersion = 0x10009;

// Atomic, so one thread may install the reader while another is adding an album. While it is null,
// names are read from the album file.
std::atomic<AlbumNameReader> g_albumNameReader { nullptr };

CString AlbumListPath()
{
    return CombinePath(GetDataFolder(), "albums.sav");
}

void DeleteEntries(CPtrArray& entries)
{
    // The array holds untyped pointers and RemoveAll frees none of them; the cast is what lets
    // each entry's strings be destroyed.
    for (void* p : entries)
        delete static_cast<CAlbumListEntry*>(p);
    entries.RemoveAll();
}

} // namespace

void CAlbumListEntry::Serialize(CArchive& ar)
{
    // Both branches must name the fields in the same order, the creation time as two DWORDs, low
    // part first. A field added to one branch alone would shift all that follows it in the file.
    if (ar.IsStoring()) {
        ar << kEntryVersion << name << path << static_cast<DWORD>(created.dwLowDateTime)
           << static_cast<DWORD>(created.dwHighDateTime) << size << serial << removable << cdrom
           << network;
        return;
    }
    DWORD version = 0, low = 0, high = 0;
    ar >> version >> name >> path >> low >> high >> size >> serial >> removable >> cdrom >> network;
    created.dwLowDateTime = low;
    created.dwHighDateTime = high;
}

void LoadAlbumList(CPtrArray& entries)
{
    CFile file;
    if (!file.Open(AlbumListPath(), CFile::modeRead | CFile::shareDenyWrite))
        return;
    try {
        CArchive ar(&file, CArchive::load);
        DWORD count = 0;
        ar >> count;
        for (DWORD i = 0; i < count; ++i) {
            auto* entry = new CAlbumListEntry;
            try {
                entry->Serialize(ar);
            } catch (...) {
                // This entry is not in the array yet, so nobody else would free it. The rethrow
                // ends the loop: if the third of five entries breaks off, the caller gets the
                // first two.
                delete entry;
                throw;
            }
            entries.Add(entry);
        }
        ar.Close();
    } catch (CException* e) {
        e->Delete(); // what could be read is used
    }
}

BOOL SaveAlbumList(const CPtrArray& entries)
{
    const CString path = AlbumListPath();
    SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
    // The list is built in memory first, so the replacement of the file starts with the complete
    // bytes at hand.
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store);
        ar << static_cast<DWORD>(entries.GetSize());
        for (void* p : entries)
            static_cast<CAlbumListEntry*>(p)->Serialize(ar);
        // The archive buffers its output; closing it flushes the rest, so the length taken below
        // covers the whole list.
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(memory.GetLength()));
    // Storing left the position at the end, where a read would return nothing.
    memory.SeekToBegin();
    memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    const bool ok = glimmora::os::ReplaceFile(path.GetString(), 0644, [&](int fd) {
        // A short write counts as a failure, and ReplaceFile is told so.
        return glimmora::os::WriteAll(fd, bytes.data(), bytes.size())
            == static_cast<ssize_t>(bytes.size());
    });
    SetFileAttributes(path, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    return ok;
}

CString ReadAlbumName(LPCTSTR albumPath)
{
    CString name;
    auto album = ComPtr<IStorage>::Adopt(OpenStorageFileEx(albumPath, STG_MODE_READONLY));
    auto stream
        = ComPtr<IStream>::Adopt(OpenStorageStreamEx(album.Get(), "Settings", STG_MODE_READONLY));
    if (stream) {
        CStreamFile file(stream.Get());
        try {
            CArchive ar(&file, CArchive::load);
            DWORD version = 0;
            // The name follows the version at the start of the stream; nothing behind it is read.
            ar >> version >> name;
            ar.Close();
        } catch (CException* e) {
            e->Delete();
            // A read that breaks off answers with an empty name, not with part of one.
            name.Empty();
        }
        file.Detach();
    }
    return name;
}

BOOL SameAlbumPath(LPCTSTR listed, LPCTSTR path)
{
    // Equal texts settle it without asking the file system. Otherwise both paths must yield a long
    // form, so when one of them has none the two count as different.
    if (CString(listed) == path)
        return TRUE;
    CString a, b;
    return GetLongPathForm(listed, a) && GetLongPathForm(path, b) && a == b;
}

void SetAlbumNameReader(AlbumNameReader reader)
{
    g_albumNameReader.store(reader);
}

namespace {

// An album open in a window is held by the master window alone: its name comes from there.
// Without a master window, or one that does not lend it, the file is read.
CString ReadNameToList(LPCTSTR albumPath)
{
    CString name;
    const AlbumNameReader reader = g_albumNameReader.load();
    if (reader && GetMasterWindow() && reader(albumPath, name))
        return name;
    return ReadAlbumName(albumPath);
}

// TRUE when a listed path names the album; entries receives the list.
BOOL FindListedAlbum(LPCTSTR albumPath, CPtrArray& entries)
{
    // The entries stay loaded whichever answer is given, so both callers free them; AddAlbumToList
    // appends to this same array before saving it.
    LoadAlbumList(entries);
    for (void* p : entries) {
        if (SameAlbumPath(static_cast<CAlbumListEntry*>(p)->path, albumPath))
            return TRUE;
    }
    return FALSE;
}
} // namespace

BOOL AddAlbumToList(LPCTSTR albumPath)
{
    if (!albumPath || !*albumPath)
        return FALSE;
    CPtrArray entries;
    // FALSE can mean an empty path, a listed album or a failed save. ConnectAlbum therefore makes
    // its own search first, to know when to show the message.
    if (FindListedAlbum(albumPath, entries)) {
        DeleteEntries(entries);
        return FALSE;
    }
    // Path, serial and name are filled in below; the other fields are saved with their initial
    // zeros.
    auto* entry = new CAlbumListEntry;
    entry->path = albumPath; // the case is kept: the file system tells paths apart by it
    GetPathProperties(albumPath, nullptr, nullptr, nullptr, nullptr, &entry->serial, nullptr);
    entry->name = ReadNameToList(albumPath);
    entries.Add(entry);
    const BOOL ok = SaveAlbumList(entries);
    DeleteEntries(entries);
    return ok;
}

BOOL ConnectAlbum(HWND owner, LPCTSTR albumPath)
{
    if (!albumPath || !*albumPath)
        return FALSE;
    CPtrArray entries;
    const BOOL listed = FindListedAlbum(albumPath, entries);
    DeleteEntries(entries);
    if (listed) {
        AppMessageBox(owner, FormatResString(59580, albumPath), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // A list that cannot be written is no album connected (and no false "already" message).
    if (!AddAlbumToList(albumPath))
        return FALSE;
    // A posted record belongs to its receivers, and one that could not be posted is deleted here.
    // The answer is TRUE either way, since the album is already in the saved list.
    auto* record = new BroadcastRecord;
    record->strings.Add(albumPath);
    if (!PostBroadcast(kBroadcastAlbumConnected, owner, record))
        delete record;
    return TRUE;
}

CString GetAlbumPathForCommand(const AlbumCommandMap& commands, DWORD commandId)
{
    CString path;
    commands.Lookup(commandId, path);
    return path;
}

BOOL FillLinkToAlbumMenu(HMENU popup, AlbumCommandMap& commands)
{
    constexpr UINT kFirstLinkCommand = 36000;
    constexpr UINT kLastLinkCommand = 36099;
    commands.RemoveAll();
    if (!popup)
        return FALSE;
    // Deleting from the end keeps the remaining positions valid. Item 0 stays, to be overwritten
    // below.
    for (int i = ::GetMenuItemCount(popup) - 1; i >= 1; --i)
        ::DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
    CPtrArray entries;
    LoadAlbumList(entries);
    // The id advances for shown albums alone, so ids have no gaps. The hundredth album takes
    // 36099; after it the id is 36100 and the loop passes over the rest.
    UINT id = kFirstLinkCommand;
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        const auto* entry = static_cast<const CAlbumListEntry*>(entries[i]);
        // An album on a disc or a share is not one items are linked into.
        if (entry->path.IsEmpty() || entry->cdrom || entry->network || id > kLastLinkCommand)
            continue;
        CString text = entry->name;
        if (text.IsEmpty())
            text = "[" + LoadResString(59514) + "]";
        // An album "Trips" at /a/t.alb becomes "Trips|[/a/t.alb]".
        if (g_ShowPath)
            text += "|[" + entry->path + "]";
        // The first album takes over the kept item, which may still be the greyed placeholder of
        // an earlier fill, and so is enabled as well.
        if (id == kFirstLinkCommand) {
            ::ModifyMenu(popup, 0, MF_BYPOSITION | MF_STRING | MF_ENABLED, id, text);
            ::EnableMenuItem(popup, 0, MF_BYPOSITION | MF_ENABLED);
        } else {
            ::AppendMenu(popup, MF_STRING, id, text);
        }
        commands.SetAt(id, entry->path);
        ++id;
    }
    // The map holds its own CString of each path, so the entries can go.
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
        delete static_cast<CAlbumListEntry*>(entries[i]);
    // An id that never moved means no album was shown.
    const BOOL listed = id != kFirstLinkCommand;
    if (!listed) {
        if (::GetMenuItemCount(popup) == 0)
            ::AppendMenu(popup, MF_STRING, kFirstLinkCommand, LoadResString(59535));
        else
            ::ModifyMenu(
                popup, 0, MF_BYPOSITION | MF_STRING, kFirstLinkCommand, LoadResString(59535));
        ::EnableMenuItem(popup, 0, MF_BYPOSITION | MF_GRAYED);
    }
    ::AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(popup, MF_STRING, kCommandLinkToParking, LoadResString(59960));
    return listed;
}
