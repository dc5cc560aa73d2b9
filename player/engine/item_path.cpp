// player/engine/item_path.cpp
//
// The item-path functions (no state) and CFileStream.
#include "player/engine/item_path.h"

#include "platform/ole/ref_counted.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Takes item paths apart and puts them together, checks stored paths, and gives slides a read-only
// file stream. An item path is read as an optional scheme, a path-part and an optional query after
// a question mark; PathStart finds where the path-part begins, Split cuts the text from there, and
// the functions for names, folders and record ids build on those two. Pieces that are absent leave
// the caller's output untouched, so a caller that must notice this passes in empty strings.
constexpr char kContainerScheme[] = "kdx:";
constexpr char kDatabaseScheme[] = "db:";

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The start of the path-part and the scheme and sub-scheme found before it.
size_t PathStart(const CString& text, CString* scheme, CString* subScheme)
{
    LPCSTR p = text;
    if (std::strncmp(p, kContainerScheme, 4) == 0) {
        if (scheme)
            *scheme = kContainerScheme;
        if (std::strncmp(p + 4, kDatabaseScheme, 3) == 0) {
            if (subScheme)
                *subScheme = kDatabaseScheme;
            return 7;
        }
        return 4;
    }
    const int at = text.Find("://");
    if (at >= 0) {
        if (scheme)
            *scheme = text.Left(at);
        return static_cast<size_t>(at) + 3;
    }
    return 0;
}

int LastSeparator(const CString& text)
{
    for (int i = text.GetLength() - 1; i >= 0; --i)
        if (IsSeparator(text[i]))
            return i;
    return -1;
}

class CFileStream final : public CRefCounted<Implements<IPageStream, IID_IPageStream>> {
public:
    ~CFileStream() override
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    HRESULT OpenFile(LPCSTR path)
    {
        // A pipe or a device named as a slide would hold the reader in its open for ever:
        // only a regular file is a slide's source.
        const DWORD attributes = GetFileAttributes(path);
        if (attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_DIRECTORY)) != 0)
            return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        m_file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file != INVALID_HANDLE_VALUE)
            return S_OK;
        const DWORD error = GetLastError();
        return error ? HRESULT_FROM_WIN32(error) : S_OK;
    }
    STDMETHODIMP Read(void* buffer, DWORD count, DWORD* read) override
    {
        DWORD got = 0;
        // At the end of the file ReadFile succeeds with 0 bytes, so callers must look at the
        // count, not only at the result.
        if (!ReadFile(m_file, buffer, count, &got, nullptr)) {
            const DWORD error = GetLastError();
            return error ? HRESULT_FROM_WIN32(error) : S_OK;
        }
        if (read)
            *read = got;
        return S_OK;
    }
    STDMETHODIMP Write(const void*, DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP Seek(LONG offset, DWORD origin, DWORD* newPosition) override
    {
        const DWORD at = SetFilePointer(m_file, offset, nullptr, origin);
        // This value can also be a real position, 4294967295, so the last error decides whether
        // the move failed.
        if (at == INVALID_SET_FILE_POINTER) {
            const DWORD error = GetLastError();
            if (error)
                return HRESULT_FROM_WIN32(error);
        }
        if (newPosition)
            *newPosition = at;
        return S_OK;
    }
    STDMETHODIMP Commit() override { return E_NOTIMPL; }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

} // namespace

namespace {

// Splits text; the path-part and query are produced only when present (returns which).
void Split(const CString& text, CString* scheme, CString* subScheme, CString* pathPart,
    CString* query, bool* hasPathPart)
{
    const size_t start = PathStart(text, scheme, subScheme);
    if (start >= static_cast<size_t>(text.GetLength()))
        return;
    if (hasPathPart)
        *hasPathPart = true;
    // In kdx:db:a/b?q the path-part starts at 7 and the mark is at 10, giving the 3 characters a/b
    // and the query q.
    const int mark = text.Find('?', static_cast<int>(start));
    if (mark < 0) {
        if (pathPart)
            *pathPart = text.Mid(static_cast<int>(start));
        return;
    }
    if (pathPart)
        *pathPart = text.Mid(static_cast<int>(start), mark - static_cast<int>(start));
    if (query && mark + 1 < text.GetLength())
        *query = text.Mid(mark + 1);
}

bool PathPart(LPCSTR itemPath, CString& part)
{
    bool has = false;
    Split(CString(itemPath ? itemPath : ""), nullptr, nullptr, &part, nullptr, &has);
    return has;
}

} // namespace

void SplitItemPath(
    LPCSTR itemPath, CString* scheme, CString* subScheme, CString* pathPart, CString* query)
{
    Split(CString(itemPath ? itemPath : ""), scheme, subScheme, pathPart, query, nullptr);
}

CString MakeItemPath(LPCSTR root, LPCSTR subScheme, LPCSTR folder, LPCSTR name, LPCSTR query)
{
    CString out(root ? root : "");
    if (subScheme)
        out += subScheme;
    if (folder)
        out += folder;
    if (name) {
        // Behind the bare container root the name is appended as it stands. Elsewhere, given a
        // folder, a doubled separator is dropped or a missing one added: /a/ with /b, and /a with
        // b, both give /a/b.
        const bool container = root && CString(root).CompareNoCase(kContainerScheme) == 0;
        CString tail(name);
        if (!out.IsEmpty() && folder && !container) {
            const bool endsWithSeparator = IsSeparator(out[out.GetLength() - 1]);
            const bool nameStartsWithSeparator = !tail.IsEmpty() && IsSeparator(tail[0]);
            if (endsWithSeparator && nameStartsWithSeparator)
                tail = tail.Mid(1);
            else if (!endsWithSeparator && !nameStartsWithSeparator)
                out += '/';
        }
        out += tail;
    }
    if (query) {
        out += '?';
        out += query;
    }
    return out;
}

void GetItemFileName(LPCSTR itemPath, CString& name)
{
    CString part;
    if (!PathPart(itemPath, part))
        return;
    // A path-part ending in a separator has no file name and leaves name as it was.
    const int at = LastSeparator(part);
    if (at < 0)
        name = part;
    else if (at + 1 < part.GetLength())
        name = part.Mid(at + 1);
}

BOOL IsMovieItemPath(LPCSTR itemPath)
{
    static const char* const kMovieExtensions[]
        = { "mp4", "mov", "m4v", "3gp", "3g2", "mkv", "webm", "avi", "mpg", "mpeg", "ogv", "wmv" };
    CString name;
    GetItemFileName(itemPath, name);
    // An absent file name leaves name empty, which has no dot and so is no movie. The last dot
    // counts: a.b.MP4 gives MP4, compared without regard to case.
    const int dot = name.ReverseFind('.');
    if (dot < 0)
        return FALSE;
    const CString extension = name.Mid(dot + 1);
    for (const char* movie : kMovieExtensions)
        if (extension.CompareNoCase(movie) == 0)
            return TRUE;
    return FALSE;
}

void GetItemFolder(LPCSTR itemPath, CString& folder)
{
    CString part;
    if (!PathPart(itemPath, part))
        return;
    const int at = LastSeparator(part);
    // The separator itself is left out: a/b/c.jpg gives a/b, and a file directly under a leading
    // separator gives an empty folder.
    if (at >= 0)
        folder = part.Left(at);
}

BOOL GetItemPathOrName(LPCSTR itemPath, BOOL full, CString& text)
{
    if (!itemPath)
        return FALSE;
    if (full)
        SplitItemPath(itemPath, nullptr, nullptr, &text, nullptr);
    else
        GetItemFileName(itemPath, text);
    // TRUE says only that a path was given; text is unchanged when the path holds no such piece.
    return TRUE;
}

void MakeRecordQuery(LPCSTR name, ULONGLONG id, CString& out)
{
    if (id == 0)
        return;
    if (name) {
        out = name;
        out += '&';
    }
    // Room for 16 digits and the terminating null; 255 becomes 00000000000000ff. The fixed width
    // matches the limit in ParseRecordQuery.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016" PRIx64, static_cast<uint64_t>(id));
    out += digits;
}

void SplitQuery(LPCSTR query, std::vector<CString>& parts)
{
    if (!query)
        return;
    const CString text(query);
    int from = 0;
    // The end of the text closes the last piece like another '&', and empty pieces are skipped:
    // a&&b gives a and b. New pieces go behind those already in parts.
    while (from <= text.GetLength()) {
        int at = text.Find('&', from);
        if (at < 0)
            at = text.GetLength();
        if (at > from)
            parts.push_back(text.Mid(from, at - from));
        from = at + 1;
    }
}

BOOL ParseRecordQuery(LPCSTR itemPath, CString* name, ULONGLONG* id)
{
    CString subScheme, query;
    SplitItemPath(itemPath, nullptr, &subScheme, nullptr, &query);
    // PathStart finds this sub-scheme only behind the container scheme, so other paths stop here.
    if (subScheme.CompareNoCase(kDatabaseScheme) != 0)
        return FALSE;
    std::vector<CString> parts;
    SplitQuery(query, parts);
    if (parts.empty() || parts.size() > 2)
        return FALSE;
    const CString& digits = parts.back();
    // At most 16 hexadecimal digits and nothing else: a longer or mixed text is no id.
    if (digits.IsEmpty() || digits.GetLength() > 16)
        return FALSE;
    ULONGLONG value = 0;
    for (int i = 0; i < digits.GetLength(); ++i) {
        const char c = digits[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return FALSE;
        // Each digit fills 4 bits, so 16 of them fill the 64 exactly and none is shifted out; 1f
        // becomes 1 * 16 + 15 = 31.
        value = (value << 4) | static_cast<ULONGLONG>(d);
    }
    // Outputs are written only after every digit has passed, so a refused path leaves both
    // untouched.
    if (parts.size() == 2 && name)
        *name = parts.front();
    if (id)
        *id = value;
    return TRUE;
}

// Works on the text alone, without asking the disk; either slash separates components.
BOOL IsContainedStoredPath(LPCSTR stored)
{
    if (!stored || !*stored)
        return FALSE;
    if (IsSeparator(stored[0]))
        return FALSE;
    // A drive letter (C:) or any other scheme-like prefix roots the path elsewhere.
    if (std::strchr(stored, ':'))
        return FALSE;
    const char* p = stored;
    while (*p) {
        const char* end = p;
        while (*end && !IsSeparator(*end))
            ++end;
        // Only a whole component of two dots is refused: a/../b fails even though it would stay
        // inside, while ..a passes.
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return FALSE;
        p = *end ? end + 1 : end;
    }
    return TRUE;
}

BOOL IsContainedFolderName(LPCSTR folder)
{
    // Unlike a stored path, a folder name may be null or empty, which stands for no folder.
    return !folder || !*folder || IsContainedStoredPath(folder);
}

CString StoredPathToDisk(LPCSTR stored)
{
    CString out(stored ? stored : "");
    out.Replace('\\', '/');
    return out;
}

HRESULT CreateFileStream(IPageStream** stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = new (std::nothrow) CFileStream();
    return *stream ? S_OK : E_OUTOFMEMORY;
}

HRESULT OpenFileStream(LPCSTR path, IPageStream** stream)
{
    if (!stream)
        return E_INVALIDARG;
    // The stream is handed over before the open, so after a failed open the caller still holds a
    // reference to release.
    auto* file = new (std::nothrow) CFileStream();
    *stream = file;
    if (!file)
        return E_OUTOFMEMORY;
    return file->OpenFile(path);
}
