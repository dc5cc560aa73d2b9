// platform/win32/shell/shell_link.cpp
//
// The binary shell link form: writing the parts this layer keeps, reading any well-formed
// link (its other parts are passed over).
#include "platform/win32/shell/shell_link.h"

#include "platform/win32/comctl/comctl.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <new>
#include <sys/stat.h>

namespace {

// Converts shell links to and from bytes and finds targets that have moved. Save appends the
// header, a LinkInfo block with the path, the description if there is one, and the terminal block.
// Load walks the same order through the bounds-checked Reader, passes over parts it does not keep,
// and assigns the members only once the whole link has parsed, so a failed read changes nothing.
// Resolve tests the target on disk and may replace a lost one by searching or by asking the user.
// Changing the path or description marks the link dirty; Load clears the mark, and Save does so on
// request.
constexpr DWORD kHeaderSize = 0x4C;
constexpr BYTE kLinkClsid[16] = { 0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x46 };

// Bits of the header's flags word. Each announces an optional part, and the parts follow in this
// order; kIsUnicode instead sets the character width of the counted strings.
constexpr DWORD kHasTargetIdList = 0x01;
constexpr DWORD kHasLinkInfo = 0x02;
constexpr DWORD kHasName = 0x04;
constexpr DWORD kHasRelativePath = 0x08;
constexpr DWORD kHasWorkingDir = 0x10;
constexpr DWORD kHasArguments = 0x20;
constexpr DWORD kHasIconLocation = 0x40;
constexpr DWORD kIsUnicode = 0x80;

constexpr DWORD kVolumeIdAndLocalBasePath = 0x1;
constexpr DWORD kDriveFixed = 3;
constexpr DWORD kShowNormal = 1;

// Writes the low byte first whatever the byte order of the host; Reader::U16 is the counterpart.
void Put16(std::vector<BYTE>& out, WORD v)
{
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

void Put32(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

void PutTime(std::vector<BYTE>& out, const FILETIME& ft)
{
    Put32(out, ft.dwLowDateTime);
    Put32(out, ft.dwHighDateTime);
}

// Bounds-checked reading.
class Reader {
public:
    Reader(const BYTE* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    // Compares with the bytes left instead of adding n to m_at, so a huge n from the file cannot
    // wrap round and pass.
    bool Has(size_t n) const { return m_at <= m_size && n <= m_size - m_at; }
    bool U16(WORD& v)
    {
        if (!Has(2))
            return false;
        v = static_cast<WORD>(m_data[m_at] | (m_data[m_at + 1] << 8));
        m_at += 2;
        return true;
    }
    bool U32(DWORD& v)
    {
        if (!Has(4))
            return false;
        // Each byte is widened before the shift, so the top one never lands in the sign bit of an
        // int.
        v = static_cast<DWORD>(m_data[m_at]) | (static_cast<DWORD>(m_data[m_at + 1]) << 8)
            | (static_cast<DWORD>(m_data[m_at + 2]) << 16)
            | (static_cast<DWORD>(m_data[m_at + 3]) << 24);
        m_at += 4;
        return true;
    }
    bool Time(FILETIME& ft) { return U32(ft.dwLowDateTime) && U32(ft.dwHighDateTime); }
    bool Skip(size_t n)
    {
        if (!Has(n))
            return false;
        m_at += n;
        return true;
    }
    // Valid to read only as far as a preceding Has has confirmed.
    const BYTE* Here() const { return m_data + m_at; }
    size_t At() const { return m_at; }

private:
    const BYTE* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A NUL-terminated string inside [begin, end).
bool CString8(const BYTE* begin, const BYTE* end, std::string& out)
{
    // The search stops at end, so a string without its NUL is refused instead of running on into
    // the bytes after it.
    const void* nul = std::memchr(begin, 0, static_cast<size_t>(end - begin));
    if (!nul)
        return false;
    out.assign(reinterpret_cast<const char*>(begin), static_cast<const BYTE*>(nul) - begin);
    return true;
}

// A counted string of the StringData part (UTF-16 ones kept as their low bytes when ASCII).
bool StringData(Reader& r, bool unicode, std::string& out)
{
    WORD count = 0;
    if (!r.U16(count))
        return false;
    // The count is in characters, not bytes: 5 characters take 10 bytes in UTF-16 and 5 otherwise.
    const size_t bytes = static_cast<size_t>(count) * (unicode ? 2 : 1);
    if (!r.Has(bytes))
        return false;
    out.clear();
    const BYTE* p = r.Here();
    for (size_t i = 0; i < count; ++i) {
        if (unicode) {
            const WORD c = static_cast<WORD>(p[2 * i] | (p[2 * i + 1] << 8));
            // Works on single 16-bit units, so a character stored as a surrogate pair comes out as
            // two question marks.
            out += c < 0x80 ? static_cast<char>(c) : '?';
        } else {
            out += static_cast<char>(p[i]);
        }
    }
    // A string ends at its first NUL, as the shell reads it.
    out.resize(std::strlen(out.c_str()));
    // Moves past the full counted length even when the text was cut at a NUL; otherwise the next
    // part would be read from the wrong place.
    return r.Skip(bytes);
}

HRESULT CopyOut(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return E_INVALIDARG;
    // Leaves room for the NUL: "hello" into a buffer of 4 gives "hel", still with S_OK.
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return S_OK;
}

} // namespace

namespace {

// A moved target is looked for by its file name below the nearest folder of its old path that
// still exists, nearer folders first. The walk is bounded so that a link into a vanished
// share does not read a whole disk.
constexpr size_t kSearchFolders = 4000;
constexpr int kSearchDepth = 6;

std::string FindMovedTarget(const std::string& oldPath)
{
    namespace fs = std::filesystem;
    const fs::path old(oldPath);
    const fs::path name = old.filename();
    if (name.empty())
        return {};
    std::error_code ec;
    fs::path start = old.parent_path();
    // Climbs to the nearest folder that exists. The root is its own parent, which ends the climb
    // for absolute paths; a relative path runs down to empty.
    while (!start.empty() && !fs::is_directory(start, ec)) {
        if (start == start.parent_path())
            return {};
        start = start.parent_path();
    }
    if (start.empty())
        return {};
    // A queue of folders with their depth below start. Taking from the front and adding at the
    // back is what visits nearer folders first.
    std::deque<std::pair<fs::path, int>> folders { { start, 0 } };
    size_t visited = 0;
    while (!folders.empty() && visited < kSearchFolders) {
        // Copies the front entry, since pop_front destroys the original.
        auto [folder, depth] = folders.front();
        folders.pop_front();
        ++visited;
        const fs::path candidate = folder / name;
        // Only a regular file counts as a match, so a folder that was moved is not found here.
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
        // Folders at the depth limit are still checked for the name, but their subfolders are not
        // queued.
        if (depth >= kSearchDepth)
            continue;
        std::vector<fs::path> subfolders;
        // Symbolic links are not followed, which keeps the walk out of loops. An error ends the
        // listing of this folder, but subfolders already gathered are still used.
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                subfolders.push_back(it->path());
        // Directory order is unspecified; sorting makes the same tree give the same match each
        // time.
        std::sort(subfolders.begin(), subfolders.end());
        for (fs::path& sub : subfolders)
            folders.emplace_back(std::move(sub), depth + 1);
    }
    return {};
}

// Nothing of that name nearby: the person is shown the file chooser at the nearest folder
// that still exists, with the old name, to point at the file.
std::string AskForMovedTarget(HWND owner, const std::string& oldPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path folder = fs::path(oldPath).parent_path();
    while (!folder.empty() && !fs::is_directory(folder, ec) && folder != folder.parent_path())
        folder = folder.parent_path();
    const std::string initial = folder.string();
    const std::string title = "Missing Shortcut: find " + fs::path(oldPath).filename().string();
    char buffer[MAX_PATH] = {};
    const std::string name = fs::path(oldPath).filename().string();
    // The buffer starts zeroed and its last byte is never written, so a name that is too long is
    // cut but stays terminated.
    std::strncpy(buffer, name.c_str(), sizeof buffer - 1);
    OPENFILENAME ofn {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = "All files (*.*)\0*.*\0\0";
    // Serves both ways: it offers the old name and receives the chosen path.
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
    ofn.lpstrTitle = title.c_str();
    // OFN_NOCHANGEDIR keeps the dialog from moving the current folder, against which relative
    // paths are resolved.
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileName(&ofn))
        return {};
    return buffer;
}

} // namespace

HRESULT CShellLink::Create(CShellLink** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) CShellLink;
    // The non-throwing new gives null when memory runs out, so *out is null on that failure.
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CShellLink::SetPath(LPCSTR path)
{
    if (!path || !*path)
        return E_INVALIDARG;
    m_path = path;
    struct stat st { };
    m_attributes = 0;
    m_size = 0;
    // A target that does not exist is accepted too; its attributes and size then stay zero.
    if (stat(path, &st) == 0) {
        m_attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        // Keeps the low 32 bits only, the width of the header field: a file of 5 GiB is recorded
        // as 1 GiB.
        m_size = static_cast<DWORD>(st.st_size);
    }
    m_dirty = true;
    return S_OK;
}

HRESULT CShellLink::GetPath(LPSTR buffer, int size) const
{
    return CopyOut(m_path, buffer, size);
}

HRESULT CShellLink::SetDescription(LPCSTR description)
{
    m_description = description ? description : "";
    m_dirty = true;
    return S_OK;
}

HRESULT CShellLink::GetDescription(LPSTR buffer, int size) const
{
    return CopyOut(m_description, buffer, size);
}

HRESULT CShellLink::Resolve(HWND owner, DWORD flags)
{
    if (m_path.empty())
        return E_FAIL;
    struct stat st { };
    if (stat(m_path.c_str(), &st) == 0)
        return S_OK;
    if (!(flags & SLR_ANY_MATCH))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    std::string found = FindMovedTarget(m_path);
    // The user is asked only after the search has failed and only if the flags allow a dialog.
    if (found.empty() && !(flags & SLR_NO_UI))
        found = AskForMovedTarget(owner, m_path);
    // S_FALSE is a success code, so callers must compare with S_OK to know that the target exists.
    if (found.empty())
        return S_FALSE;
    m_path = found;
    m_dirty = true;
    return S_OK;
}

HRESULT CShellLink::IsDirty() const
{
    return m_dirty ? S_OK : S_FALSE;
}

HRESULT CShellLink::Save(std::vector<BYTE>& out, BOOL clearDirty)
{
    // The description's length goes into a 16-bit count, so longer text would be cut off from its
    // count. The test comes before the first write, so a refused link leaves out untouched.
    if (m_path.size() > 0xFFFF || m_description.size() > 0xFFFF)
        return E_INVALIDARG;
    // kIsUnicode stays clear, so the description is written byte for byte and Load takes it back
    // the same way.
    DWORD flags = kHasLinkInfo;
    if (!m_description.empty())
        flags |= kHasName;
    Put32(out, kHeaderSize);
    out.insert(out.end(), kLinkClsid, kLinkClsid + 16);
    Put32(out, flags);
    Put32(out, m_attributes);
    PutTime(out, m_created);
    PutTime(out, m_accessed);
    PutTime(out, m_written);
    Put32(out, m_size);
    Put32(out, 0); // icon index
    Put32(out, kShowNormal);
    Put16(out, 0); // hot key
    // The zero fields from here on bring the header to the 76 bytes announced by kHeaderSize.
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);

    // LinkInfo: header, volume id (no label), local base path, empty common suffix.
    constexpr DWORD kInfoHeader = 0x1C;
    // Four 32-bit fields and the one byte of the empty label: 17 bytes.
    constexpr DWORD kVolumeSize = 0x11;
    // Offsets count from the start of LinkInfo. The path begins at 28 + 17 = 45; for "/tmp/a", 6
    // bytes long, the suffix is at 52 and the block is 53 bytes. Any change to the writes below
    // must keep these sums true.
    const DWORD basePathAt = kInfoHeader + kVolumeSize;
    const DWORD suffixAt = basePathAt + static_cast<DWORD>(m_path.size()) + 1;
    const DWORD infoSize = suffixAt + 1;
    Put32(out, infoSize);
    Put32(out, kInfoHeader);
    Put32(out, kVolumeIdAndLocalBasePath);
    Put32(out, kInfoHeader); // volume id offset
    Put32(out, basePathAt);
    Put32(out, 0); // no network part
    Put32(out, suffixAt);
    Put32(out, kVolumeSize);
    Put32(out, kDriveFixed);
    Put32(out, 0); // serial
    // Counted from the start of the volume id: the label follows its four fields.
    Put32(out, 0x10); // label offset
    out.push_back(0); // empty label
    out.insert(out.end(), m_path.begin(), m_path.end());
    out.push_back(0);
    out.push_back(0); // common path suffix

    if (flags & kHasName) {
        // No NUL is written; the count alone marks the end.
        Put16(out, static_cast<WORD>(m_description.size()));
        out.insert(out.end(), m_description.begin(), m_description.end());
    }
    Put32(out, 0); // terminal block
    if (clearDirty)
        m_dirty = false;
    return S_OK;
}

HRESULT CShellLink::Load(const BYTE* data, size_t size, size_t* used)
{
    if (!data)
        return E_INVALIDARG;
    Reader r(data, size);
    DWORD headerSize = 0, flags = 0, attributes = 0, fileSize = 0;
    FILETIME created {}, accessed {}, written {};
    // The order matters: Has(16) must pass before memcmp touches the class id.
    if (!r.U32(headerSize) || headerSize != kHeaderSize || !r.Has(16)
        || std::memcmp(r.Here(), kLinkClsid, 16) != 0)
        return E_FAIL;
    r.Skip(16);
    // The 20 bytes skipped last hold the icon index, show command, hot key and the zero fields
    // that Save writes.
    if (!r.U32(flags) || !r.U32(attributes) || !r.Time(created) || !r.Time(accessed)
        || !r.Time(written) || !r.U32(fileSize) || !r.Skip(4 + 4 + 2 + 2 + 4 + 4))
        return E_FAIL;
    if (flags & kHasTargetIdList) {
        WORD idListSize = 0;
        // The size does not include its own two bytes, so it is skipped as it stands.
        if (!r.U16(idListSize) || !r.Skip(idListSize))
            return E_FAIL;
    }
    std::string path;
    if (flags & kHasLinkInfo) {
        DWORD infoSize = 0;
        // Taken before the size is read, because the block's size and offsets count from its first
        // byte.
        const size_t infoAt = r.At();
        if (!r.U32(infoSize) || infoSize < 0x1C || infoSize > size - infoAt)
            return E_FAIL;
        // A second reader confined to this block, so its fields cannot be taken from the parts
        // that follow.
        Reader info(data + infoAt, infoSize);
        DWORD infoHeader = 0, infoFlags = 0, volumeAt = 0, baseAt = 0;
        info.Skip(4);
        if (!info.U32(infoHeader) || !info.U32(infoFlags) || !info.U32(volumeAt)
            || !info.U32(baseAt))
            return E_FAIL;
        if ((infoFlags & kVolumeIdAndLocalBasePath) && baseAt != 0) {
            // The offset is checked before a pointer is made from it, and the path must end inside
            // the block.
            if (baseAt >= infoSize
                || !CString8(data + infoAt + baseAt, data + infoAt + infoSize, path))
                return E_FAIL;
        }
        // Four bytes of the block were read as its size. The minimum of 0x1C tested above keeps
        // this subtraction from wrapping.
        if (!r.Skip(infoSize - 4))
            return E_FAIL;
    }
    const bool unicode = (flags & kIsUnicode) != 0;
    std::string description, relative, ignored;
    if ((flags & kHasName) && !StringData(r, unicode, description))
        return E_FAIL;
    if ((flags & kHasRelativePath) && !StringData(r, unicode, relative))
        return E_FAIL;
    // These strings are read only to move past them; they must be taken in file order or the extra
    // data would be misread.
    for (DWORD bit : { kHasWorkingDir, kHasArguments, kHasIconLocation })
        if ((flags & bit) && !StringData(r, unicode, ignored))
            return E_FAIL;
    // Extra data blocks up to the terminal block.
    for (;;) {
        DWORD blockSize = 0;
        if (!r.U32(blockSize))
            return E_FAIL;
        // Any size below 4 ends the list, not just the 0 that Save writes. This also keeps the
        // subtraction below from wrapping and makes every pass move forward.
        if (blockSize < 4)
            break;
        if (!r.Skip(blockSize - 4))
            return E_FAIL;
    }
    // A link without a local base path falls back on its relative path, stored as written and not
    // joined to any folder.
    if (path.empty())
        path = relative;
    if (path.empty())
        return E_FAIL;
    m_path = path;
    m_description = description;
    m_attributes = attributes;
    m_created = created;
    m_accessed = accessed;
    m_written = written;
    m_size = fileSize;
    m_dirty = false;
    // The length includes the terminal block, so a caller can go on reading right after the link.
    if (used)
        *used = r.At();
    return S_OK;
}
