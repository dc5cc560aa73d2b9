// platform/win32/shell/item_id_list.cpp
//
// Item ID lists over file-system paths and the two virtual folders the product names. A list
// handed in is walked with a bound (kMaxListBytes), so a damaged one ends in failure rather
// than a read past its block.
#include "platform/win32/shell/item_id_list.h"

#include "platform/win32/shell/internal/shell_paths.h"
#include "platform/win32/shell/user_folders.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace glimmora::shell {
namespace {

// Builds item ID lists from paths and reads, steps through, cuts, copies, joins and compares them
// as raw bytes. Builders gather items in a vector without a terminator, which Allocate adds as it
// copies them into a malloc block. Readers measure a list with ListBytes, often through ILGetSize,
// before following its counts. New lists belong to the caller; ILGetNext and ILFindLastID point
// into the list they were given.
constexpr BYTE kRoot = 'R';
constexpr BYTE kComponent = 'F';
constexpr BYTE kVirtual = 'V';
constexpr size_t kMaxListBytes = 1u << 20;

// Copied bytewise because counts can lie at odd offsets: the root item takes 3 bytes, so the next
// count starts at 3.
USHORT ItemSize(const BYTE* item)
{
    USHORT cb;
    std::memcpy(&cb, item, sizeof cb);
    return cb;
}

// The list's bytes without the terminator, or SIZE_MAX when it has no end within the bound
// or an item too short to hold its count.
size_t ListBytes(const ITEMIDLIST* pidl)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    size_t total = 0;
    while (total + sizeof(USHORT) <= kMaxListBytes) {
        USHORT cb = ItemSize(p + total);
        if (cb == 0)
            return total;
        // A count of 1 does not cover itself; from 2 up, each step moves the walk on.
        if (cb < sizeof(USHORT))
            return SIZE_MAX;
        total += cb;
    }
    return SIZE_MAX;
}

LPITEMIDLIST Allocate(const std::vector<BYTE>& bytes)
{
    auto* out = static_cast<BYTE*>(std::malloc(bytes.size() + sizeof(USHORT)));
    if (!out)
        return nullptr;
    // An empty vector leaves just the terminator, which is the desktop's list.
    if (!bytes.empty())
        std::memcpy(out, bytes.data(), bytes.size());
    std::memset(out + bytes.size(), 0, sizeof(USHORT));
    return reinterpret_cast<LPITEMIDLIST>(out);
}

// The count covers itself, the kind and the data: "usr" gives 2 + 1 + 3 = 6.
void AppendItem(std::vector<BYTE>& out, BYTE kind, const std::string& data)
{
    USHORT cb = USHORT(sizeof(USHORT) + 1 + data.size());
    const BYTE* count = reinterpret_cast<const BYTE*>(&cb);
    out.insert(out.end(), count, count + sizeof cb);
    out.push_back(kind);
    out.insert(out.end(), data.begin(), data.end());
}

} // namespace

LPITEMIDLIST ItemIdListFromPath(const std::string& given)
{
    std::string path = AbsolutePath(given);
    std::vector<BYTE> bytes;
    AppendItem(bytes, kRoot, {});
    // Skips the leading '/', which the root item stands for. "/usr/lib" gives parts at 1 and 5,
    // then i is 9 and the loop ends; "/" gives the root item alone.
    size_t i = 1;
    while (i < path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(i, next - i);
        // Count and kind add 3 bytes, so the longest part gives 0xFFF3, still within a USHORT.
        if (part.size() > 0xFFF0)
            return nullptr;
        AppendItem(bytes, kComponent, part);
        i = next + 1;
    }
    return Allocate(bytes);
}

std::string PathFromItemIdList(PCIDLIST_ABSOLUTE pidl)
{
    if (!pidl || ListBytes(pidl) == SIZE_MAX)
        return {};
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    // An empty list has no kind byte, so the desktop is settled before p[2] is read.
    if (ItemSize(p) == 0) {
        char desktop[MAX_PATH];
        return SHGetFolderPath(
                   nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop)
                >= 0
            ? desktop
            : "";
    }
    if (ItemSize(p) != sizeof(USHORT) + 1 || p[2] != kRoot)
        return {};
    std::string path = "/";
    p += ItemSize(p);
    for (USHORT cb; (cb = ItemSize(p)) != 0; p += cb) {
        if (cb < sizeof(USHORT) + 2 || p[2] != kComponent)
            return {};
        std::string part(reinterpret_cast<const char*>(p + 3), cb - 3);
        // Each item must stay one level: a separator, NUL or dot step inside a name would change
        // what the joined path means. Lists built from a path with ".." fail here.
        if (part.find('/') != std::string::npos || part.find('\0') != std::string::npos
            || part == "." || part == "..")
            return {};
        path = JoinPath(path, part);
    }
    return path;
}

int VirtualFolderOf(PCIDLIST_ABSOLUTE pidl)
{
    if (!pidl || ListBytes(pidl) != sizeof(USHORT) + 2)
        return -1;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    return p[2] == kVirtual ? int(p[3]) : -1;
}

} // namespace glimmora::shell

using namespace glimmora::shell;

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, PIDLIST_ABSOLUTE* ppidl)
{
    if (!ppidl)
        return E_INVALIDARG;
    *ppidl = nullptr;
    std::vector<BYTE> bytes;
    int folder = csidl & ~CSIDL_FLAG_MASK;
    if (folder == CSIDL_DESKTOP) {
        *ppidl = Allocate(bytes);
        return *ppidl ? S_OK : E_OUTOFMEMORY;
    }
    if (folder == CSIDL_DRIVES || folder == CSIDL_NETWORK) {
        AppendItem(bytes, kVirtual, std::string(1, char(folder)));
        *ppidl = Allocate(bytes);
        return *ppidl ? S_OK : E_OUTOFMEMORY;
    }
    char path[MAX_PATH];
    HRESULT hr = SHGetFolderPath(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    // S_FALSE is a success code, so passing it on would report success with a null list.
    if (hr != S_OK)
        return hr == S_FALSE ? E_FAIL : hr;
    *ppidl = ItemIdListFromPath(path);
    return *ppidl ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath)
{
    if (!pszPath)
        return FALSE;
    pszPath[0] = '\0';
    std::string path = PathFromItemIdList(pidl);
    // The terminating NUL needs a place too, so a path of exactly MAX_PATH characters is refused
    // and the buffer stays empty.
    if (path.empty() || path.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(pszPath, path.c_str(), path.size() + 1);
    return TRUE;
}

PIDLIST_ABSOLUTE ILCreateFromPath(LPCSTR pszPath)
{
    struct stat st { };
    // lstat looks at a link itself, so a dangling link still gets a list.
    if (!pszPath || !*pszPath || HasParentStep(pszPath) || lstat(pszPath, &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return ItemIdListFromPath(pszPath);
}

UINT ILGetSize(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl)
        return 0;
    size_t n = ListBytes(pidl);
    // An empty list measures 2, which leaves 0 to mean null or damaged for the callers below.
    return n == SIZE_MAX ? 0 : UINT(n + sizeof(USHORT));
}

LPITEMIDLIST ILGetNext(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl || ILGetSize(pidl) == 0)
        return nullptr;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    USHORT cb = ItemSize(p);
    if (cb == 0)
        return nullptr;
    const BYTE* next = p + cb;
    return ItemSize(next) == 0 ? nullptr : reinterpret_cast<LPITEMIDLIST>(const_cast<BYTE*>(next));
}

LPITEMIDLIST ILFindLastID(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl || ILGetSize(pidl) == 0)
        return nullptr;
    const ITEMIDLIST* last = pidl;
    for (const ITEMIDLIST* next = ILGetNext(pidl); next; next = ILGetNext(next))
        last = next;
    return const_cast<LPITEMIDLIST>(last);
}

BOOL ILRemoveLastID(LPITEMIDLIST pidl)
{
    if (!pidl || pidl->mkid.cb == 0 || ILGetSize(pidl) == 0)
        return FALSE;
    // Cuts in place: the last item's count becomes the terminator and the block keeps its size. A
    // list of one item becomes the desktop's.
    ILFindLastID(pidl)->mkid.cb = 0;
    return TRUE;
}

LPITEMIDLIST ILClone(PCUIDLIST_RELATIVE pidl)
{
    UINT size = ILGetSize(pidl);
    if (size == 0)
        return nullptr;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    return Allocate(std::vector<BYTE>(p, p + size - sizeof(USHORT)));
}

LPITEMIDLIST ILCloneFirst(PCUIDLIST_RELATIVE pidl)
{
    if (!pidl || ILGetSize(pidl) == 0)
        return nullptr;
    const BYTE* p = reinterpret_cast<const BYTE*>(pidl);
    return Allocate(std::vector<BYTE>(p, p + ItemSize(p)));
}

PIDLIST_ABSOLUTE ILCombine(PCIDLIST_ABSOLUTE pidl1, PCUIDLIST_RELATIVE pidl2)
{
    if (!pidl1 && !pidl2)
        return nullptr;
    UINT size1 = ILGetSize(pidl1);
    UINT size2 = ILGetSize(pidl2);
    // A null side is allowed and adds nothing, but a damaged one, not null yet of size 0, fails
    // the whole call.
    if ((pidl1 && size1 == 0) || (pidl2 && size2 == 0))
        return nullptr;
    std::vector<BYTE> bytes;
    if (pidl1) {
        const BYTE* p = reinterpret_cast<const BYTE*>(pidl1);
        bytes.insert(bytes.end(), p, p + size1 - sizeof(USHORT));
    }
    if (pidl2) {
        const BYTE* p = reinterpret_cast<const BYTE*>(pidl2);
        bytes.insert(bytes.end(), p, p + size2 - sizeof(USHORT));
    }
    return Allocate(bytes);
}

BOOL ILIsEqual(PCIDLIST_ABSOLUTE pidl1, PCIDLIST_ABSOLUTE pidl2)
{
    UINT size1 = ILGetSize(pidl1);
    UINT size2 = ILGetSize(pidl2);
    // Size 0 is refused first, so a null or damaged list equals nothing, not even itself.
    if (size1 == 0 || size1 != size2)
        return FALSE;
    return std::memcmp(pidl1, pidl2, size1) == 0 ? TRUE : FALSE;
}

void ILFree(LPITEMIDLIST pidl)
{
    std::free(pidl);
}
