// platform/win32/shell/drop_files.cpp
//
// Reading and writing dropped-file lists. The reader copies the block's names out under its
// lock and works on the copy, so a name is never read from memory that may move.
#include "platform/win32/shell/drop_files.h"

#include <cstring>

// Turns dropped-file blocks into lists of names and back. A block is global memory holding a
// DROPFILES header, the names with a zero unit after each, and an empty name as the end.
// CreateDropFiles builds one with narrow names; the query functions parse the block afresh on each
// call through Read and ReadNames, and DragFinish frees it, after which the handle must not be
// used.
static_assert(sizeof(DROPFILES) == 20, "DROPFILES is 20 bytes in every drop and clipboard block");

namespace glimmora::shell {
namespace {

struct DropList {
    std::vector<std::string> names;
    DROPFILES header {};
    // Set once the header fits and pFiles lies inside the block, so a list without names can still
    // give its drop point.
    bool valid = false;
};

// Names from a byte range: narrow (1 byte) or wide (2 bytes) units, each name ending in a
// zero unit, the list in an empty name; a name the range cuts off is not a name.
DropList ReadNames(const BYTE* block, size_t size)
{
    DropList out;
    if (!block || size < sizeof(DROPFILES))
        return out;
    std::memcpy(&out.header, block, sizeof out.header);
    size_t at = out.header.pFiles;
    if (at < sizeof(DROPFILES) || at > size)
        return out;
    out.valid = true;
    size_t unit = out.header.fWide ? 2 : 1;
    for (;;) {
        std::u16string wide;
        std::string narrow;
        bool ended = false;
        while (at + unit <= size) {
            // Wide units are put together from single bytes, low byte first (41 00 is 'A'), so an
            // odd pFiles needs no aligned read.
            unsigned value = unit == 2 ? unsigned(block[at]) | (unsigned(block[at + 1]) << 8)
                                       : unsigned(block[at]);
            at += unit;
            if (value == 0) {
                ended = true;
                break;
            }
            if (unit == 2)
                wide += char16_t(value);
            else
                narrow += char(value);
        }
        if (!ended)
            break;
        std::string name = unit == 2 ? glimmora::os::Utf8FromWide(wide) : narrow;
        if (name.empty())
            break;
        out.names.push_back(std::move(name));
    }
    return out;
}

DropList Read(HDROP hDrop)
{
    HGLOBAL block = reinterpret_cast<HGLOBAL>(hDrop);
    SIZE_T size = GlobalSize(block);
    auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    if (!bytes)
        return {};
    DropList out = ReadNames(bytes, size);
    GlobalUnlock(block);
    return out;
}

} // namespace
} // namespace glimmora::shell

using namespace glimmora::shell;

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch)
{
    try {
        DropList list = Read(hDrop);
        if (iFile == 0xFFFFFFFFu)
            return UINT(list.names.size());
        if (iFile >= list.names.size())
            return 0;
        const std::string& name = list.names[iFile];
        // The length leaves out the terminator, so the caller's buffer needs one byte more.
        if (!lpszFile)
            return UINT(name.size());
        if (cch == 0)
            return 0;
        size_t n = name.size() < cch ? name.size() : cch - 1;
        // Steps back to the start of a UTF-8 character when the cut falls inside one: "aé" (61 C3
        // A9) with cch 3 starts at n = 2, meets A9 and copies only "a".
        while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(lpszFile, name.data(), n);
        lpszFile[n] = '\0';
        return UINT(n);
    } catch (...) {
        return 0;
    }
}

BOOL DragQueryPoint(HDROP hDrop, POINT* ppt)
{
    DropList list = Read(hDrop);
    if (!list.valid || !ppt)
        return FALSE;
    *ppt = list.header.pt;
    // The point is filled in either way; FALSE here says that it lies outside the client area.
    return list.header.fNC ? FALSE : TRUE;
}

void DragFinish(HDROP hDrop)
{
    GlobalFree(reinterpret_cast<HGLOBAL>(hDrop));
}

namespace glimmora {

HGLOBAL CreateDropFiles(const std::vector<std::string>& paths, POINT pt, BOOL fNC)
{
    // The extra byte is the closing empty name: "/a" and "/bc" need 20 + 1 + 3 + 4 = 28 bytes.
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& path : paths) {
        // An empty path would end the list early, and an embedded zero would split one name into
        // two.
        if (path.empty() || path.find('\0') != std::string::npos)
            return nullptr;
        size += path.size() + 1;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    DROPFILES header { sizeof(DROPFILES), pt, fNC, FALSE };
    std::memcpy(bytes, &header, sizeof header);
    size_t at = sizeof header;
    for (const std::string& path : paths) {
        std::memcpy(bytes + at, path.c_str(), path.size() + 1);
        at += path.size() + 1;
    }
    bytes[at] = 0;
    GlobalUnlock(block);
    return block;
}

} // namespace glimmora
