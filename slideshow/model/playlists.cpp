// slideshow/model/playlists.cpp
//
// Reading, writing and expanding ".m3u" and ".pls" playlists (playlists.h).
#include "slideshow/model/playlists.h"

#include "core/path_functions.h"
#include "platform/afx/exceptions.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <strings.h>
#include <utility>

namespace {

// Reads and writes playlists and flattens nested ones into a list of sound files. The extension
// alone selects the format: KindOf decides it, and the public readers and the writer dispatch on
// its answer. An ".m3u" goes through CFile line by line, a ".pls" through the private-profile
// calls. ExpandMusicList works depth first, reading each inner playlist with ReadPlaylist, so bare
// names are already joined to that playlist's folder before they are looked at.
enum class PlaylistKind { none, m3u, pls };

PlaylistKind KindOf(LPCSTR path)
{
    if (!path || !*path)
        return PlaylistKind::none;
    const CString extension = GetFileExtension(path);
    if (extension.CompareNoCase(".m3u") == 0)
        return PlaylistKind::m3u;
    if (extension.CompareNoCase(".pls") == 0)
        return PlaylistKind::pls;
    return PlaylistKind::none;
}

// resolve: bare names become paths in the playlist's folder; else entries stay as written.
void ReadM3u(LPCSTR path, StringList& list, bool resolve)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return;
    try {
        // Checked before the archive reads anything, so an oversized file adds no entries.
        if (file.GetLength() > kMaxPlaylistBytes)
            return;
        CArchive ar(&file, CArchive::load);
        CString line;
        bool first = true;
        // The cap counts what the list already held, since entries are appended to the caller's
        // list.
        while (ar.ReadString(line) && list.size() < kMaxMusicFiles) {
            // Without this the mark would sit in front of the first line, and a leading "#EXTM3U"
            // would no longer begin with '#' and would be taken for a file.
            if (first && line.GetLength() >= 3
                && std::memcmp(line.GetString(), "\xEF\xBB\xBF", 3) == 0)
                line = line.Mid(3); // a UTF-8 byte-order mark
            first = false;
            line.TrimRight("\r");
            if (line.IsEmpty() || line[0] == '#')
                continue;
            list.push_back(resolve ? ResolvePlaylistEntry(path, line) : line);
        }
    } catch (CException* e) {
        // Entries read before the failure stay in the list.
        e->Delete();
    }
}

// The numbers n of the keys "File<n>" of section "playlist" (any case) from 1 to count, in
// ascending order. Reading only the keys that are there keeps a huge count from costing a
// lookup per number.
std::vector<unsigned long> PlsEntryNumbers(LPCSTR path, unsigned long count)
{
    std::vector<unsigned long> numbers;
    const DWORD attributes = GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return numbers;
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data) || data.nFileSizeHigh != 0
        || data.nFileSizeLow > kMaxPlaylistBytes)
        return numbers;
    // The key names are part of the file's own text, so its size plus two bytes for the closing
    // terminators is room enough.
    std::vector<char> keys(data.nFileSizeLow + 2);
    const DWORD got = GetPrivateProfileString(
        "playlist", nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), path);
    // With a null key name the call returns the section's key names one after another, each ended
    // by a zero byte; the step of length + 1 moves to the next name.
    for (DWORD at = 0; at < got;) {
        const char* key = keys.data() + at;
        const size_t length = std::strlen(key);
        at += static_cast<DWORD>(length) + 1;
        // Five characters are the shortest usable key: "File" and one digit.
        if (length < 5 || strncasecmp(key, "File", 4) != 0)
            continue;
        char* end = nullptr;
        const unsigned long n = std::strtoul(key + 4, &end, 10);
        // The end test drops keys such as "File1x", and the sign tests are needed because strtoul
        // accepts "+1" and "-1". A number too large for strtoul comes back as ULONG_MAX, which is
        // above count and is dropped as well.
        if (*end == '\0' && key[4] != '+' && key[4] != '-' && n >= 1 && n <= count)
            numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    // Keys that differ only in case, such as "file2" and "FILE2", give the same number, which
    // would otherwise list that entry twice. unique removes neighbours only, hence the sort first.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

void ReadPls(LPCSTR path, StringList* list, bool resolve)
{
    // A missing key gives 0, and a value past the range of int turns negative; both end the
    // reading below.
    const int count
        = static_cast<int>(GetPrivateProfileInt("playlist", "NumberOfEntries", 0, path));
    if (count < 1 || !list)
        return;
    for (unsigned long n : PlsEntryNumbers(path, static_cast<unsigned long>(count))) {
        if (list->size() >= kMaxMusicFiles)
            break;
        char key[32];
        std::snprintf(key, sizeof key, "File%lu", n);
        char value[261] = {};
        GetPrivateProfileString("playlist", key, "", value, sizeof value, path);
        // A number whose value is empty is passed over, and the later entries move up.
        if (value[0])
            list->push_back(resolve ? ResolvePlaylistEntry(path, value) : CString(value));
    }
}

BOOL WriteM3u(LPCSTR path, const StringList& list)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return FALSE;
    for (size_t i = 0; i < list.size(); ++i) {
        try {
            // The line break goes before every entry but the first, so the file does not end with
            // one. If an entry's own write fails, the blank line left behind is skipped by
            // ReadM3u.
            if (i > 0)
                file.Write("\r\n", 2);
            file.Write(list[i].GetString(), static_cast<UINT>(list[i].GetLength()));
        } catch (CException* e) {
            e->Delete(); // a line that cannot be written is left out
        }
    }
    try {
        file.Close();
    } catch (CException* e) {
        e->Delete();
    }
    return TRUE;
}

BOOL WritePls(LPCSTR path, const StringList& list)
{
    {
        // Creating the file empties it, so "File<n>" keys of a longer earlier list do not survive.
        // The inner scope closes it again before the profile calls, which open the file by path
        // themselves and would be kept out by the exclusive share mode.
        CFile file;
        if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
            return FALSE;
    }
    char number[32];
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(list.size()));
    WritePrivateProfileString("playlist", "NumberOfEntries", number, path);
    for (size_t i = 0; i < list.size(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "File%lu", static_cast<unsigned long>(i + 1));
        WritePrivateProfileString("playlist", key, list[i], path);
    }
    return TRUE;
}

// The key by which a playlist is known on the current include path: its canonical form
// when it exists.
CString PlaylistIdentity(LPCSTR path)
{
    CString canonical;
    return GetLongPathForm(path, canonical) ? canonical : CString(path);
}

BOOL IsExistingFile(LPCSTR path)
{
    const DWORD attributes = GetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

BOOL IsPlaylistFile(LPCSTR path)
{
    return KindOf(path) != PlaylistKind::none;
}

CString ResolvePlaylistEntry(LPCSTR playlistPath, LPCSTR entry)
{
    if (!entry)
        return CString();
    // Only '/' marks a folder part: "a/b.mp3" is kept, "b.mp3" is joined to the folder.
    if (std::strchr(entry, '/') || !playlistPath)
        return CString(entry);
    return CombinePath(GetFileFolder(playlistPath), entry);
}

namespace {

BOOL ReadPlaylistEntries(LPCSTR path, StringList* list, bool resolve)
{
    // The result tells whether the extension is a playlist's, not whether anything was read.
    // ReadM3u takes a reference, so a null list is caught here; ReadPls checks for it itself.
    switch (KindOf(path)) {
    case PlaylistKind::m3u:
        if (list)
            ReadM3u(path, *list, resolve);
        return TRUE;
    case PlaylistKind::pls:
        ReadPls(path, list, resolve);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

BOOL ReadPlaylist(LPCSTR path, StringList* list)
{
    return ReadPlaylistEntries(path, list, true);
}

BOOL ReadPlaylistAsListed(LPCSTR path, StringList* list)
{
    return ReadPlaylistEntries(path, list, false);
}

BOOL WritePlaylist(LPCSTR path, const StringList* list)
{
    if (!list)
        return FALSE;
    switch (KindOf(path)) {
    case PlaylistKind::m3u:
        return WriteM3u(path, *list);
    case PlaylistKind::pls:
        return WritePls(path, *list);
    default:
        return FALSE;
    }
}

MusicListExpansion ExpandMusicList(const StringList& entries, BOOL checkFiles)
{
    MusicListExpansion result;
    std::vector<CString> including; // the playlists being expanded, outermost first

    const std::function<void(const StringList&)> expand = [&](const StringList& list) {
        for (const CString& entry : list) {
            // The return leaves one level only, but the enclosing loops meet the same full list at
            // their next entry and stop too. Exactly kMaxMusicFiles files with no entry after them
            // do not count as truncated.
            if (result.files.size() >= kMaxMusicFiles) {
                result.truncated = TRUE;
                return;
            }
            if (entry.IsEmpty())
                continue;
            if (!IsPlaylistFile(entry)) {
                if (checkFiles && !IsExistingFile(entry))
                    result.missing.push_back(entry);
                else
                    result.files.push_back(entry);
                continue;
            }
            const CString identity = PlaylistIdentity(entry);
            // Only playlists still open are compared, so one listed twice side by side is expanded
            // twice. If a.m3u lists b.m3u and b.m3u lists a.m3u, the stack holds both when a.m3u
            // comes up again, and it goes to repeated.
            if (std::find(including.begin(), including.end(), identity) != including.end()) {
                result.repeated.push_back(entry);
                continue;
            }
            if (!IsExistingFile(entry)) {
                result.unreadable.push_back(entry);
                continue;
            }
            // Sixteen playlists may be open at once; one more is skipped, while the entries after
            // it are still taken.
            if (static_cast<int>(including.size()) >= kMaxPlaylistNesting) {
                result.truncated = TRUE;
                continue;
            }
            StringList inner;
            ReadPlaylist(entry, &inner);
            // Pushed before the recursion and popped after it, so the stack holds just the chain
            // leading to the current entry.
            including.push_back(identity);
            expand(inner);
            including.pop_back();
        }
    };
    expand(entries);
    return result;
}
