// core/file_rename_journal.cpp
//
// The rename journal and its "seen" list in the Data folder, and the broadcast that tells the
// open album windows. Both files are small (bounded by kRenameJournalLimit lines and the
// number of albums), so each change reads the file whole and replaces it whole.
#include "core/file_rename_journal.h"

#include "core/album_list.h"
#include "core/broadcast_codes.h"
#include "core/data_folders.h"
#include "core/frame/master_frame.h"
#include "core/path_functions.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

// Both names pass through DataFile. A rename goes through AppendEntry into the journal. An album
// reads the entries above its seen number, and its new seen number then lets TrimSeen shorten the
// journal. Each change reads, edits and replaces within one hold of the mutex, so no entry added
// by another process is lost in between.
constexpr const char* kJournalName = "renames.txt";
constexpr const char* kSeenName = "renames.seen";
constexpr const char* kMutexName = "GlimmoraRenameJournal";

// Holds the named mutex that guards both files, across the program's processes.
class JournalLock {
public:
    JournalLock()
        : m_mutex(CreateMutex(nullptr, FALSE, kMutexName))
    {
        if (m_mutex) {
            const DWORD waited = WaitForSingleObject(m_mutex, INFINITE);
            // An abandoned mutex still passes to the waiter: its last holder ended without
            // releasing it. Work can go on, because files are replaced whole and a holder that
            // stopped midway leaves the old contents in place.
            m_owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        }
    }
    ~JournalLock()
    {
        // Only the owning thread may release a mutex, whereas the handle has to be closed even if
        // the wait failed.
        if (m_owned)
            ReleaseMutex(m_mutex);
        if (m_mutex)
            CloseHandle(m_mutex);
    }
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;
    bool Owned() const { return m_owned; }

private:
    HANDLE m_mutex = nullptr;
    bool m_owned = false;
};

CString DataFile(const char* name)
{
    return CombinePath(GetDataFolder(), name);
}

// The file's bytes; a missing file is empty. FALSE when it exists and cannot be read.
bool ReadWhole(LPCTSTR path, std::string& out)
{
    out.clear();
    HANDLE file = CreateFile(
        path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    // A failed open counts as success only if the path has no attributes either, so callers can
    // start from an empty file but stop at one they cannot open.
    if (file == INVALID_HANDLE_VALUE)
        return GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES;
    bool ok = true;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            ok = false;
            break;
        }
        // A successful read of zero bytes marks the end of the file.
        if (got == 0)
            break;
        out.append(buffer, got);
    }
    CloseHandle(file);
    return ok;
}

// Writes a temporary file beside path, flushes it and renames it over path.
bool ReplaceWhole(LPCTSTR path, const std::string& bytes)
{
    // The temporary file shares the target's folder, so the final rename stays on one volume and
    // needs no copy.
    const CString temp = CString(path) + ".new";
    HANDLE file = CreateFile(
        temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = bytes.empty()
        || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            && written == bytes.size());
    // The data must reach the disk before the rename, or a crash could leave the real name on
    // unfinished contents.
    ok = ok && FlushFileBuffers(file);
    CloseHandle(file);
    if (ok && MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFile(temp);
    return false;
}

// Afterwards a raw tab or line end in the file can only be a separator, which lets the parsers
// split before they unescape.
std::string Escape(LPCTSTR text)
{
    std::string out;
    for (const char* c = text; *c; ++c) {
        switch (*c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += *c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no partner and is kept as it stands.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        // Each pair is consumed together, so an escaped backslash followed by the letter t gives
        // back a backslash and a t, not a tab.
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
    }
    return out;
}

// Splits the bytes into lines of tab-separated fields; a line without its end (a write cut
// short) and a line whose first field is no number are left out.
template <class F> void ForEachLine(const std::string& bytes, F&& f)
{
    size_t start = 0;
    for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = bytes.substr(start, end - start);
        const size_t tab = line.find('\t');
        if (tab == 0 || tab == std::string::npos)
            continue;
        char* stop = nullptr;
        const unsigned long number = strtoul(line.c_str(), &stop, 10);
        // The number must end exactly at the tab, so "12x" is refused. Zero is refused because it
        // stands for "nothing seen" and "not written" elsewhere.
        if (stop != line.c_str() + tab || number == 0 || number > 0xFFFFFFFFul)
            continue;
        f(static_cast<DWORD>(number), line.substr(tab + 1));
    }
}

void ParseJournal(const std::string& bytes, std::vector<FileRenameEntry>& out)
{
    ForEachLine(bytes, [&](DWORD number, const std::string& rest) {
        const size_t tab = rest.find('\t');
        if (tab == std::string::npos)
            return;
        FileRenameEntry entry;
        entry.number = number;
        entry.oldPath = Unescape(rest.substr(0, tab)).c_str();
        entry.newPath = Unescape(rest.substr(tab + 1)).c_str();
        if (!entry.oldPath.IsEmpty() && !entry.newPath.IsEmpty())
            out.push_back(entry);
    });
}

// With from equal to the number of entries the result is empty, and ReplaceWhole then leaves an
// empty file.
std::string FormatJournal(const std::vector<FileRenameEntry>& entries, size_t from)
{
    std::string bytes;
    for (size_t i = from; i < entries.size(); ++i)
        bytes += std::to_string(entries[i].number) + "\t" + Escape(entries[i].oldPath) + "\t"
            + Escape(entries[i].newPath) + "\n";
    return bytes;
}

std::map<std::string, DWORD> ReadSeen()
{
    std::map<std::string, DWORD> seen;
    std::string bytes;
    if (ReadWhole(DataFile(kSeenName), bytes))
        ForEachLine(bytes, [&](DWORD number, const std::string& rest) {
            if (!rest.empty())
                seen[Unescape(rest)] = number;
        });
    return seen;
}

// Drops the entries every listed album has seen. Albums never opened since the journal began
// hold nothing back beyond kRenameJournalLimit.
void TrimSeen(const std::map<std::string, DWORD>& seen)
{
    CPtrArray albums;
    LoadAlbumList(albums);
    DWORD lowest = 0xFFFFFFFFu;
    for (INT_PTR i = 0; i < albums.GetSize(); ++i) {
        auto* entry = static_cast<CAlbumListEntry*>(albums[i]);
        const auto found = seen.find(std::string(entry->path));
        // An album without a seen number counts as 0, which stops the trim altogether.
        lowest = std::min(lowest, found == seen.end() ? 0u : found->second);
        delete entry;
    }
    // Without albums lowest would still be the maximum, and the loop below would drop every entry.
    if (albums.GetSize() == 0 || lowest == 0)
        return;
    const CString path = DataFile(kJournalName);
    std::string bytes;
    if (!ReadWhole(path, bytes))
        return;
    std::vector<FileRenameEntry> entries;
    ParseJournal(bytes, entries);
    size_t from = 0;
    // Stopping at the first higher number relies on the entries standing in rising order.
    while (from < entries.size() && entries[from].number <= lowest)
        ++from;
    if (from > 0)
        ReplaceWhole(path, FormatJournal(entries, from));
}

// Appends the entry under the lock; its number, or 0 when it could not be written.
DWORD AppendEntry(LPCTSTR oldPath, LPCTSTR newPath)
{
    JournalLock lock;
    if (!lock.Owned())
        return 0;
    const CString path = DataFile(kJournalName);
    std::string bytes;
    // Going on after a failed read would replace the existing journal with this single entry.
    if (!ReadWhole(path, bytes))
        return 0;
    std::vector<FileRenameEntry> entries;
    ParseJournal(bytes, entries);
    FileRenameEntry entry;
    // Numbers keep rising after a trim emptied the journal: the seen list remembers the last.
    DWORD last = entries.empty() ? 0 : entries.back().number;
    // If the journal is empty and albums have seen 12 and 9, the next number is 13. Starting again
    // at 1 would hide the entry from ReadFileRenames, which returns only numbers above the album's
    // own.
    if (entries.empty())
        for (const auto& [album, number] : ReadSeen())
            last = std::max(last, number);
    entry.number = last + 1;
    entry.oldPath = oldPath;
    entry.newPath = newPath;
    entries.push_back(entry);
    // With 2001 entries from is 1, so just the oldest is left out.
    const size_t from
        = entries.size() > kRenameJournalLimit ? entries.size() - kRenameJournalLimit : 0;
    return ReplaceWhole(path, FormatJournal(entries, from)) ? entry.number : 0;
}

} // namespace

void RecordFileRename(LPCTSTR oldPath, LPCTSTR newPath)
{
    if (!oldPath || !newPath || !*oldPath || !*newPath || strcmp(oldPath, newPath) == 0)
        return;
    // The lock is already released when the broadcast is posted. A number of 0 tells receivers
    // that the journal does not hold this rename.
    const DWORD number = AppendEntry(oldPath, newPath);
    auto* record = new BroadcastRecord;
    record->strings.Add(oldPath);
    record->strings.Add(newPath);
    record->values.Add(number);
    // A record that could not be posted still belongs to this function; a posted one must not be
    // touched here again.
    if (!PostBroadcast(kBroadcastFileRenamed, nullptr, record))
        delete record;
}

BOOL ReadFileRenames(DWORD after, std::vector<FileRenameEntry>& out)
{
    out.clear();
    std::string bytes;
    {
        // The lock covers just the read; parsing works on the private copy.
        JournalLock lock;
        if (!ReadWhole(DataFile(kJournalName), bytes))
            return FALSE;
    }
    std::vector<FileRenameEntry> entries;
    ParseJournal(bytes, entries);
    for (auto& entry : entries)
        if (entry.number > after)
            out.push_back(entry);
    return TRUE;
}

DWORD GetSeenFileRename(LPCTSTR albumPath)
{
    if (!albumPath || !*albumPath)
        return 0;
    JournalLock lock;
    const auto seen = ReadSeen();
    const auto found = seen.find(albumPath);
    return found == seen.end() ? 0 : found->second;
}

void SetSeenFileRename(LPCTSTR albumPath, DWORD number)
{
    if (!albumPath || !*albumPath || number == 0)
        return;
    JournalLock lock;
    if (!lock.Owned())
        return;
    auto seen = ReadSeen();
    // A new album is inserted with 0, so its first number always counts as higher. An equal or
    // lower number leaves both files untouched.
    DWORD& kept = seen[albumPath];
    if (kept >= number)
        return;
    kept = number;
    std::string bytes;
    for (const auto& [album, last] : seen)
        bytes += std::to_string(last) + "\t" + Escape(album.c_str()) + "\n";
    // The seen list is stored before the journal is trimmed, because AppendEntry needs its numbers
    // once the journal is empty.
    if (ReplaceWhole(DataFile(kSeenName), bytes))
        TrimSeen(seen);
}

CString PathAfterRename(LPCTSTR path, LPCTSTR oldPath, LPCTSTR newPath)
{
    if (!path || !oldPath || !newPath || !*oldPath || !*newPath)
        return CString();
    const size_t length = strlen(oldPath);
    // The comparison is case-sensitive and fails if path is shorter than oldPath, so path[length]
    // below stays within the string.
    if (strncmp(path, oldPath, length) != 0)
        return CString();
    if (path[length] == '\0')
        return CString(newPath);
    if (path[length] != '/' && oldPath[length - 1] != '/')
        return CString(); // "/a/b10" does not lie below "/a/b1"
    // The rest keeps its leading slash: "/a/b1/c.jpg" with "/a/b1" moved to "/x" gives "/x/c.jpg".
    return CString(newPath) + (path + length);
}
