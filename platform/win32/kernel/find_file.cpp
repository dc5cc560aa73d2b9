// platform/win32/kernel/find_file.cpp
//
// The find handle kind: a snapshot of matching names and a cursor. Facts (attributes,
// times, size) are read per entry when it is handed out.
#include "platform/win32/kernel/find_file.h"

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/os_calls.h"
#include "platform/win32/kernel/system.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

namespace glimmora {

namespace {

// Lists the files of one folder that match a mask, through Win32 find handles. FindFirstFile
// splits the pattern into folder and mask, collects the matching names, closes the directory and
// returns the first entry with a handle. FindNextFile moves the cursor of the FindObject behind
// that handle, and FindClose releases it. Both calls that hand out entries go through
// FindObject::Next, so entries that vanish meanwhile are skipped in the same way.
char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Matches the whole name n against mask m, byte by byte. Only ASCII letters ignore case, and '?'
// takes one byte, so a multi-byte UTF-8 character needs several.
bool Glob(const char* n, const char* m)
{
    // Iterative '*' matching with one backtrack point: linear in practice, never recursive.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        if (*m == '*') {
            star = m++;
            resume = n;
        } else if (*m == '?' || (*m && LowerAscii(*m) == LowerAscii(*n))) {
            ++m;
            ++n;
        } else if (star) {
            // On a mismatch the latest '*' swallows one more byte and matching restarts after it.
            // For "abcb" and "*b", the first 'b' matches but 'c' is left over, so the star grows
            // to "abc" and the last 'b' completes the match.
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which may match nothing, can remain: "a*" matches "a",
    // but "a?" does not.
    while (*m == '*')
        ++m;
    return *m == 0;
}

class FindObject final : public KernelObject {
public:
    FindObject(std::string folder, std::vector<std::string> names)
        : m_folder(std::move(folder))
        , m_names(std::move(names))
    {
    }
    const char* KindName() const override { return "find"; }

    // Fills data with the next entry that still exists; false at the end.
    bool Next(WIN32_FIND_DATA& data)
    {
        std::lock_guard lock(m_lock);
        while (m_next < m_names.size()) {
            // The cursor moves before the entry is read, so a skipped name is not tried again.
            // data stays untouched until an entry is found.
            const std::string& name = m_names[m_next++];
            std::string path = m_folder + "/" + name;
            FileFacts facts;
            if (!ReadFileFacts(path.c_str(), name.c_str(), facts))
                continue; // removed since the listing was taken, or a dangling link
            std::memset(&data, 0, sizeof data);
            data.dwFileAttributes = facts.attributes;
            data.ftCreationTime = facts.creation;
            data.ftLastAccessTime = facts.access;
            data.ftLastWriteTime = facts.write;
            data.nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
            data.nFileSizeLow = static_cast<DWORD>(facts.size);
            std::memcpy(data.cFileName, name.c_str(), name.size() + 1);
            return true;
        }
        return false;
    }

private:
    std::mutex m_lock; // guards m_next
    std::string m_folder; // without a trailing '/'
    std::vector<std::string> m_names; // matching names in directory order
    size_t m_next = 0; // index of the next name to hand out
};

} // namespace

bool MatchesFileMask(const char* name, const char* mask)
{
    // As a plain glob, "*.*" would demand a dot and miss names such as "README"; here it means
    // every name.
    if (std::strcmp(mask, "*.*") == 0 || std::strcmp(mask, "*") == 0)
        return true;
    return Glob(name, mask);
}

} // namespace glimmora

using namespace glimmora;

HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData)
{
    if (!lpFileName || !lpFindFileData || !*lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string pattern = lpFileName;
    const size_t slash = pattern.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : pattern.substr(0, slash);
    // The slash at index 0 leaves an empty folder, which must mean the root: "/tmp" gives folder
    // "/" and mask "tmp". By contrast, "logs/" leaves an empty mask and fails below.
    if (slash == 0)
        folder = "/";
    const std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (mask.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    // Opened even when the mask has no wildcard, so that a missing folder reports
    // ERROR_PATH_NOT_FOUND and a missing file ERROR_FILE_NOT_FOUND.
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                         : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    const bool wildcard = mask.find_first_of("*?") != std::string::npos;
    if (!wildcard) {
        // One entry, named exactly; the file system decides whether case matters.
        names.push_back(mask);
    } else {
        while (struct dirent* e = readdir(dir)) {
            // The length limit leaves room for the name and its terminating null in cFileName.
            if (std::strlen(e->d_name) < MAX_PATH && MatchesFileMask(e->d_name, mask.c_str()))
                names.push_back(e->d_name);
        }
    }
    closedir(dir);

    // Next adds "/" between folder and name, so the root is stored as an empty string to give
    // "/tmp" instead of "//tmp".
    auto find
        = std::make_shared<FindObject>(folder == "/" ? std::string() : folder, std::move(names));
    // Reads the first entry before a handle exists, so a search without results has no handle to
    // close.
    if (!find->Next(*lpFindFileData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = InsertHandle(find);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    return h;
}

BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData)
{
    auto find = LookupHandleAs<FindObject>(hFindFile);
    if (!find || !lpFindFileData) {
        // A bad handle is reported first, even when the data pointer is null as well.
        SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!find->Next(*lpFindFileData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    // CloseHandle is not limited to find handles, so the kind is checked first; a handle of
    // another kind stays open and the call fails.
    if (!LookupHandleAs<FindObject>(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(hFindFile);
}
