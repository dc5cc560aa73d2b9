// album/mosaic_files.cpp
#include "album/mosaic_files.h"

#include "album/album_storage.h"
#include "album/internal/archive_helpers.h"
#include "core/data_folders.h"
#include "core/file_functions.h"
#include "core/path_functions.h"
#include "platform/win32/kernel/kernel.h"

#include <cstdlib>
#include <ctime>

using namespace album_archive;

namespace {

// Ties plain folders of images to the mosaic files in the Data folder. ResolveMosaicFile reads the
// map, weighs the folder's entry against the marker found in the folder, falls back to a fresh
// name, and writes the map back only when something changed. Callers of ReadMosaicMap work on a
// copy in memory, so a change lasts only once WriteMosaicMap has run. EnsureFolderMarker leaves
// the marker that a later resolve reads, while DeleteFolderMarker and ForgetFolderMosaic undo the
// tie.
CString MapPath()
{
    return CombinePath(GetDataFolder(), kMosaicMapName);
}

// The last component of a path written with either separator.
CString LastComponent(const CString& path)
{
    // ReverseFind gives -1 for a missing separator, so the larger index is the last separator of
    // either kind.
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return slash < 0 ? path : path.Mid(slash + 1);
}

// Cuts at the last bar, because a folder name may hold a bar itself while the hexadecimal serial
// after it cannot.
CString FolderOfKey(const CString& key)
{
    const int bar = key.ReverseFind('|');
    return bar < 0 ? key : key.Left(bar);
}

// Rebuilds the keys in a second map, since adding entries to the map being walked could upset the
// walk. Two old keys that give the same new key leave one entry, the one met last.
void ConvertOldMap(CMapStringToString& map)
{
    CMapStringToString converted;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString key, value;
        map.GetNextAssoc(pos, key, value);
        CString parts[3];
        int start = 0;
        // A drive letter adds a colon of its own: "C:\Pics:255" splits into "C", "\Pics" and
        // "255", while "/pics:255" fills two parts only. The third part takes the rest of the key
        // unsplit.
        for (int i = 0; i < 3; ++i) {
            const int colon = i < 2 ? key.Find(':', start) : -1;
            parts[i] = colon < 0 ? key.Mid(start) : key.Mid(start, colon - start);
            if (colon < 0)
                break;
            start = colon + 1;
        }
        CString folder = parts[0];
        CString serialText = parts[1];
        // Three filled parts mean the first colon belonged to the path, so "C" and "\Pics" are
        // joined again. With the decimal serial 255 the new key is "C:\Pics|ff".
        if (!parts[1].IsEmpty() && !parts[2].IsEmpty()) {
            folder = parts[0] + ":" + parts[1];
            serialText = parts[2];
        }
        CString newKey;
        MakeMosaicMapKey(newKey, folder, static_cast<DWORD>(strtoul(serialText, nullptr, 10)));
        converted[newKey] = LastComponent(value);
    }
    map.RemoveAll();
    for (POSITION pos = converted.GetStartPosition(); pos;) {
        CString key, value;
        converted.GetNextAssoc(pos, key, value);
        map[key] = value;
    }
}

// Looks at the disk and at the map, because a name can be given out in the map before its file has
// been created. Map values are compared without case.
BOOL NameIsTaken(const CMapStringToString& map, const CString& name)
{
    if (IsExistingFile(CombinePath(GetDataFolder(), name)))
        return TRUE;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString key, value;
        map.GetNextAssoc(pos, key, value);
        if (value.CompareNoCase(name) == 0)
            return TRUE;
    }
    return FALSE;
}

// A mosaic file name from the current time that no file and no map entry has yet.
CString NewMosaicName(const CMapStringToString& map)
{
    // The time in seconds is the first try: 1700000000 gives "6553f100.kdm", and if that is taken
    // the next try is "6553f101.kdm". Folders resolved within the same second thus get different
    // names.
    unsigned long stamp = static_cast<unsigned long>(time(nullptr));
    CString name;
    for (int tries = 0; tries < 100000; ++tries, ++stamp) {
        name.Format("%lx.kdm", stamp);
        if (!NameIsTaken(map, name))
            break;
    }
    return name;
}

// TRUE when another folder that still exists (and still holds the marker) has the file.
BOOL FileBelongsToOtherFolder(
    const CMapStringToString& map, const CString& key, const CString& name)
{
    for (POSITION pos = map.GetStartPosition(); pos;) {
        CString otherKey, value;
        map.GetNextAssoc(pos, otherKey, value);
        // The folder's own entry is no rival, so its key is passed over.
        if (otherKey == key || value.CompareNoCase(name) != 0)
            continue;
        const CString other = FolderOfKey(otherKey);
        CString marker = GetFileName(name, TRUE) + ".kdl";
        // An entry alone is not enough: a folder that was moved away leaves its old entry behind,
        // but its marker is no longer at the old path.
        if (IsExistingFile(CombinePath(other, marker)))
            return TRUE;
    }
    return FALSE;
}

} // namespace

// The serial is written in hexadecimal, so "/pics" with serial 255 gives "/pics|ff". A null folder
// counts as an empty one.
void MakeMosaicMapKey(CString& key, LPCTSTR folder, DWORD serial)
{
    key.Format("%s|%lx", folder ? folder : "", static_cast<unsigned long>(serial));
}

void FindFolderMarker(LPCTSTR folder, CString& name)
{
    WIN32_FIND_DATA data {};
    HANDLE find = FindFirstFile(CombinePath(folder, "*.kdl"), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        // A directory whose name happens to end in .kdl is no marker, and the search goes on past
        // it.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            name = GetFileName(data.cFileName, TRUE) + ".kdm";
            break;
        }
    } while (FindNextFile(find, &data));
    FindClose(find);
}

BOOL ReadMosaicMap(CMapStringToString& map, BOOL create, BOOL* changed)
{
    if (changed)
        *changed = FALSE;
    const CString path = MapPath();
    // WriteMosaicMap leaves the file hidden and system; those attributes are cleared before it is
    // opened or replaced.
    SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
    DWORD version = 0;
    if (IsExistingFile(path)) {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
            return FALSE;
        try {
            CArchive ar(&file, CArchive::load);
            ar >> version;
            map.Serialize(ar);
            ar.Close();
        } catch (CException* e) {
            e->Delete(); // the entries read so far are kept
        }
    } else {
        if (!create)
            return FALSE;
        // The callback writes nothing, so the new map file is empty and version stays 0. That
        // takes the conversion path below with no entries and reports a change, which makes
        // ResolveMosaicFile write a proper map.
        const BOOL made
            = glimmora::os::ReplaceFile(path.GetString(), 0644, [](int) { return true; });
        if (!made)
            return FALSE;
    }
    if (version < 0x10002) {
        ConvertOldMap(map);
        if (changed)
            *changed = TRUE;
    }
    return TRUE;
}

BOOL WriteMosaicMap(const CMapStringToString& map)
{
    const CString path = MapPath();
    // The whole map is serialized into memory first, so the file is replaced only with complete
    // bytes. Serialize is not const because it also loads; storing does not alter the map, hence
    // the cast.
    const std::vector<BYTE> bytes = StoreToBytes([&](CArchive& ar) {
        ar << kRecordVersion;
        const_cast<CMapStringToString&>(map).Serialize(ar);
    });
    // Replaced through a temporary file: a failed write leaves the old map in place.
    const bool ok = glimmora::os::ReplaceFile(path.GetString(), 0644, [&](int fd) {
        // A short write counts as a failure.
        return glimmora::os::WriteAll(fd, bytes.data(), bytes.size())
            == static_cast<ssize_t>(bytes.size());
    });
    SetFileAttributes(path, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    return ok;
}

void ResolveMosaicFile(LPCTSTR folder, DWORD serial, BOOL album, CString& out)
{
    if (album)
        return;
    const CString data = GetDataFolder();
    CString marker;
    FindFolderMarker(folder, marker);
    CString key;
    MakeMosaicMapKey(key, folder, serial);
    CMapStringToString map;
    BOOL converted = FALSE;
    if (!ReadMosaicMap(map, TRUE, &converted)) {
        out.Empty();
        return;
    }
    CString mapped;
    CString chosen;
    BOOL write = converted;
    // Lookup fills mapped even when the marker then disagrees, and the third branch relies on
    // that. Without a marker the map entry decides alone.
    if (map.Lookup(key, mapped) && (marker.IsEmpty() || marker.CompareNoCase(mapped) == 0)) {
        chosen = mapped;
    } else if (!marker.IsEmpty() && !FileBelongsToOtherFolder(map, key, marker)) {
        chosen = marker;
        map[key] = chosen;
        write = TRUE;
    } else if (!mapped.IsEmpty()) {
        chosen = mapped; // the marker was copied here from a folder that still uses it
    } else {
        chosen = NewMosaicName(map);
        map[key] = chosen;
        write = TRUE;
    }
    if (write)
        WriteMosaicMap(map);
    out = CombinePath(data, chosen);
}

void CAlbumStorage::EnsureFolderMarker()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_album || m_noMarker || m_removable || m_cdrom || m_network || m_readOnly)
        return;
    if (m_workingPath.IsEmpty() || m_path.IsEmpty())
        return;
    // The marker takes the title of the working file, which FindFolderMarker turns back into the
    // .kdm name.
    const CString marker = CombinePath(m_path, GetFileName(m_workingPath, TRUE) + ".kdl");
    if (IsExistingFile(marker))
        return;
    HANDLE file = CreateFile(marker, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
        FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

void DeleteFolderMarker(LPCTSTR mosaicFile, LPCTSTR folder)
{
    if (!mosaicFile || !*mosaicFile || !folder || !*folder)
        return;
    DeleteFile(CombinePath(folder, GetFileName(mosaicFile, TRUE) + ".kdl"));
}

void ForgetFolderMosaic(
    LPCTSTR mosaicFile, LPCTSTR folder, DWORD serial, const CStringArray& subfolders)
{
    if (!mosaicFile || !*mosaicFile || !folder || !*folder)
        return;
    // The mosaic file goes first, so it is deleted even when there is no map to read. The map is
    // not created just to remove entries from it.
    DeleteFile(mosaicFile);
    CMapStringToString map;
    if (!ReadMosaicMap(map, FALSE, nullptr))
        return;
    const CString data = GetDataFolder();
    for (const CString& sub : subfolders) {
        CString key, value;
        // Subfolders are looked up under the serial of the folder itself, and their files are
        // known only through the map.
        MakeMosaicMapKey(key, sub, serial);
        if (map.Lookup(key, value)) {
            DeleteFile(CombinePath(data, value));
            map.RemoveKey(key);
        }
    }
    CString key;
    MakeMosaicMapKey(key, folder, serial);
    map.RemoveKey(key);
    // Written unconditionally, which also stores an old map converted on reading; that is why
    // ReadMosaicMap is not asked whether it changed anything.
    WriteMosaicMap(map);
}
