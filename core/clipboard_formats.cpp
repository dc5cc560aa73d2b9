// core/clipboard_formats.cpp
//
// Encoders and readers of the clipboard and drop blocks. Blocks from other programs are read
// under GlobalLock and never past GlobalSize.
#include "core/clipboard_formats.h"

#include "core/file_functions.h"
#include "core/path_functions.h"
#include "core/string_resources.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/task_memory.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Turns the blocks that the clipboard and drops carry into strings, path lists and numbers, and
// builds the outgoing ones. Incoming handles pass through BlockBytes, which copies the memory out
// before any parsing, or through DragQueryFile for dropped paths; outgoing data is copied into
// movable global blocks that the caller owns until the clipboard accepts them. Virtual files take
// the longest path: descriptor names are read and checked, then each stream is read into memory
// and written to a new file. The format ids are the shared state, filled by registration calls
// that return the same id for the same name.
UINT g_cfUniformResourceLocator = RegisterClipboardFormat("UniformResourceLocator");
UINT g_cfThumbnailFormat = RegisterClipboardFormat("GlimmoraThumbnailFormat");
UINT g_cfFileName = RegisterClipboardFormat("FileName");
UINT g_cfFileGroupDescriptor = RegisterClipboardFormat("FileGroupDescriptor");
UINT g_cfHtmlFormat = RegisterClipboardFormat("HTML Format");
UINT g_cfTextFormat = RegisterClipboardFormat("GlimmoraTextFormat");
UINT g_cfDataSourceType = RegisterClipboardFormat("CorvaDataSourceType");

namespace {

constexpr DWORD kBlockVersion = 0x10009;
constexpr size_t kDescriptorEntry = 332;
// The name field fills the rest of an entry: 72 + 260 = 332. A scan of MAX_PATH bytes from here
// therefore ends exactly at the entry's end.
constexpr size_t kDescriptorNameAt = 72;
// WriteNewFile returns these ids as its failure codes, with 0 for success, so neither may become
// 0.
constexpr UINT kStringCannotCreate = 57347;
constexpr UINT kStringCannotWrite = 57346;

// The bytes of a global block, copied out under its lock; empty for a bad handle.
std::vector<BYTE> BlockBytes(HGLOBAL block)
{
    std::vector<BYTE> bytes;
    // GlobalSize may report more than was asked for when the block was allocated, so readers
    // accept extra bytes at the end and test only for a minimum size.
    const SIZE_T size = block ? GlobalSize(block) : 0;
    const auto* data = size ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
    if (!data)
        return bytes;
    bytes.assign(data, data + size);
    GlobalUnlock(block);
    return bytes;
}

// The text of a block up to its first zero or its end.
std::string BlockText(HGLOBAL block)
{
    const std::vector<BYTE> bytes = BlockBytes(block);
    // Without a zero byte, find returns the end and the whole block becomes the text, so an
    // unterminated block is still read within its bounds.
    const auto end = std::find(bytes.begin(), bytes.end(), BYTE(0));
    return std::string(bytes.begin(), end);
}

// Copies size bytes into a new movable block. The caller owns the result and must free it unless
// the clipboard takes it; null means that allocating or locking failed, and nothing is left to
// free.
HGLOBAL NewBlock(const void* data, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size);
    void* at = block ? GlobalLock(block) : nullptr;
    if (!at) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    std::memcpy(at, data, size);
    GlobalUnlock(block);
    return block;
}

std::vector<CString> DroppedPaths(HGLOBAL drop)
{
    std::vector<CString> paths;
    HDROP hDrop = reinterpret_cast<HDROP>(drop);
    // Index 0xFFFFFFFF asks DragQueryFile for the number of files instead of a path. A null drop
    // counts as none.
    const UINT count = drop ? DragQueryFile(hDrop, 0xFFFFFFFFu, nullptr, 0) : 0;
    for (UINT i = 0; i < count; ++i) {
        // The first call measures without the terminator, the second needs room for it. A path of
        // 12 characters gets a 13-byte buffer, which is then cut back to 12.
        const UINT length = DragQueryFile(hDrop, i, nullptr, 0);
        std::string path(length + 1, '\0');
        DragQueryFile(hDrop, i, path.data(), length + 1);
        path.resize(length);
        paths.emplace_back(path.c_str());
    }
    return paths;
}

void ShowFileMessage(HWND owner, UINT id, LPCTSTR path)
{
    AppMessageBox(owner, FormatResString(id, path), MB_OK | MB_ICONEXCLAMATION);
}

// Reads the whole stream: measured by seeking to its end, then read from its start.
BOOL ReadWholeStream(IStream* stream, std::vector<BYTE>& bytes)
{
    LARGE_INTEGER zero {};
    ULARGE_INTEGER end {};
    // The limit of 2 GB less one byte keeps the later casts of the size to ULONG and DWORD exact.
    if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &end)) || end.QuadPart > 0x7FFFFFFFu)
        return FALSE;
    if (FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
        return FALSE;
    bytes.resize(static_cast<size_t>(end.QuadPart));
    ULONG read = 0;
    if (!bytes.empty()
        && FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)))
        return FALSE;
    // A read that succeeds but delivers fewer bytes than were measured counts as failure, so a
    // shortened file is never written. An empty stream is valid and gives an empty file.
    return bytes.empty() || read == bytes.size();
}

// 0 written; else the string id of the failure (the file is not left half written).
UINT WriteNewFile(LPCTSTR path, const std::vector<BYTE>& bytes)
{
    // CREATE_NEW fails when the file exists. That also makes the DeleteFile below harmless to
    // older files: it is reached only for a file created here.
    HANDLE file
        = CreateFile(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return kStringCannotCreate;
    DWORD written = 0;
    const BOOL ok = bytes.empty()
        || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            && written == bytes.size());
    // The handle is closed before the delete, because the file was opened without sharing and
    // could not be deleted while open. A failed close counts as a failed write.
    const BOOL closed = CloseHandle(file);
    if (ok && closed)
        return 0;
    DeleteFile(path);
    return kStringCannotWrite;
}

} // namespace

UINT GetPreferredDropEffectFormat()
{
    // A function-local static is set on the first call, so the id is valid even for a caller that
    // runs while other globals are still being initialised.
    static const UINT format = RegisterClipboardFormat("Preferred DropEffect");
    return format;
}

UINT GetFileContentsFormat()
{
    static const UINT format = RegisterClipboardFormat("FileContents");
    return format;
}

// --- Dropped files -----------------------------------------------------------------------------

HGLOBAL MakeDropFilesHandle(const CStringArray& paths)
{
    std::vector<std::string> list;
    for (INT_PTR i = 0; i < paths.GetSize(); ++i)
        list.emplace_back(paths[i].GetString());
    HGLOBAL block = glimmora::CreateDropFiles(list, POINT { 0, 0 }, FALSE);
    return block;
}

void GetDroppedImageFiles(HGLOBAL drop, CStringArray& out)
{
    for (const CString& path : DroppedPaths(drop)) {
        // Overlong paths are passed over one by one; the rest of the drop still counts.
        if (path.GetLength() > MAX_PATH)
            continue;
        if (IsAlbumFile(path) || GetFileTypeName(path, nullptr) > 0)
            out.Add(path);
    }
}

void CollectFilesFromHDrop(HGLOBAL drop, CStringArray& out)
{
    for (const CString& path : DroppedPaths(drop))
        CollectFilesFromPath(path, out);
}

void CollectFilesFromFileName(HGLOBAL fileName, CStringArray& out)
{
    const std::string path = BlockText(fileName);
    if (!path.empty())
        CollectFilesFromPath(path.c_str(), out);
}

// --- Virtual files -----------------------------------------------------------------------------

BOOL IsPlainFileName(LPCTSTR name)
{
    if (!name || !*name)
        return FALSE;
    // Whole names are compared, so "..a" passes and only the two folder entries themselves are
    // refused here.
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return FALSE;
    // A backslash is a folder separator where such names are made, so "a\..\x" is refused too.
    return std::strpbrk(name, "/\\") == nullptr;
}

BOOL SaveDroppedFileContents(HGLOBAL descriptor, CStringArray& names, LPCTSTR folder,
    BOOL* absolute, IDroppedFileContents* contents, HWND owner)
{
    // Set before anything is read, so the early FALSE returns leave it TRUE. It is cleared only
    // once the first name proves relative; read it together with the result.
    if (absolute)
        *absolute = TRUE;
    const std::vector<BYTE> bytes = BlockBytes(descriptor);
    if (bytes.size() < 4)
        return FALSE;
    DWORD count = 0;
    std::memcpy(&count, bytes.data(), 4);
    // Entries the block does not hold whole are not there.
    const size_t whole = (bytes.size() - 4) / kDescriptorEntry;
    // The count comes from the block and is cut to what fits. A block of 1000 bytes holds (1000 -
    // 4) / 332 = 3 entries, so a claimed count of 50 becomes 3 and the loop stays inside bytes.
    if (count > whole)
        count = static_cast<DWORD>(whole);
    std::vector<CString> dropped;
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* name = bytes.data() + 4 + i * kDescriptorEntry + kDescriptorNameAt;
        const BYTE* end = std::find(name, name + MAX_PATH, BYTE(0));
        dropped.emplace_back(std::string(name, end).c_str());
    }
    if (dropped.empty())
        return FALSE;
    // The names are added before any check or write, so names holds them even when the call ends
    // with FALSE or an entry is skipped later.
    for (const CString& name : dropped)
        names.Add(name);
    if (IsAbsolutePath(dropped[0]))
        return TRUE; // real paths: nothing to save
    if (absolute)
        *absolute = FALSE;

    // Every name is checked before anything is written: a drop that names a place outside
    // the folder is refused whole.
    for (const CString& name : dropped) {
        if (!IsPlainFileName(name)) {
            ShowFileMessage(owner, kStringCannotCreate, name);
            return FALSE;
        }
    }
    if (!contents || !folder || !*folder)
        return FALSE;
    BOOL wrote = FALSE;
    for (size_t i = 0; i < dropped.size(); ++i) {
        // The index must stay the descriptor's own entry number. It does because dropped keeps
        // every entry in order, empty names included. Adopt takes over the reference
        // GetFileContents hands out, so the stream is released at the end of each pass.
        const auto raw = ComPtr<IStream>::Adopt(contents->GetFileContents(static_cast<int>(i)));
        if (!raw)
            continue;
        std::vector<BYTE> data;
        const BOOL read = ReadWholeStream(raw.Get(), data);
        // An entry with no stream or an unreadable one is skipped without a message, and the
        // others are still saved.
        if (!read)
            continue;
        const CString path = CombinePath(folder, dropped[i]);
        if (const UINT failure = WriteNewFile(path, data)) {
            ShowFileMessage(owner, failure, path);
            // Ends the loop at the first file that cannot be written. Files saved in earlier
            // passes stay in the folder although the result is FALSE.
            return FALSE;
        }
        wrote = TRUE;
    }
    return wrote;
}

// --- Small blocks ------------------------------------------------------------------------------

BOOL ReadHtmlSourceUrl(CString& url, HGLOBAL html)
{
    const std::string text = BlockText(html);
    static const char kKey[] = "SourceURL:";
    const size_t at = text.find(kKey);
    if (at == std::string::npos)
        return FALSE;
    // sizeof counts the key's terminator, hence the - 1: the key has 10 characters, so in
    // "SourceURL:abc" the value starts at offset 10. With no line end after it, the value runs to
    // the end of the text.
    const size_t begin = at + sizeof(kKey) - 1;
    const size_t end = text.find_first_of("\r\n", begin);
    const std::string found
        = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    if (found.empty())
        return FALSE;
    url = found.c_str();
    return TRUE;
}

BOOL ReadUrlData(CString& url, HGLOBAL data)
{
    const std::string text = BlockText(data);
    if (text.empty())
        return FALSE;
    url = text.c_str();
    return TRUE;
}

HGLOBAL MakeDataSourceTypeData(DWORD kind)
{
    BYTE block[8];
    const DWORD version = kBlockVersion;
    // The fields are copied bytewise at offsets 0 and 4. For kind 2 the block reads 09 00 01 00 02
    // 00 00 00.
    std::memcpy(block, &version, 4);
    std::memcpy(block + 4, &kind, 4);
    return NewBlock(block, sizeof block);
}

DWORD ReadDataSourceTypeData(HGLOBAL data)
{
    const std::vector<BYTE> bytes = BlockBytes(data);
    // The 0 returned here equals kSourceBaseDocument, so a caller cannot tell a short block from
    // that kind.
    if (bytes.size() < 8)
        return 0;
    DWORD kind = 0;
    std::memcpy(&kind, bytes.data() + 4, 4);
    return kind;
}

LPITEMIDLIST ConcatItemIdLists(LPCITEMIDLIST parent, LPCITEMIDLIST child)
{
    if (!child)
        return nullptr;
    // ILGetSize counts the two-byte terminator.
    const UINT parentBytes = parent ? ILGetSize(parent) - 2 : 0;
    // The child keeps its terminator and the parent loses its own, since a terminator in the
    // middle would end the list early. A parent of 22 bytes and a child of 12 give 20 + 12 = 32
    // bytes.
    const UINT childBytes = ILGetSize(child);
    auto* list = static_cast<BYTE*>(CoTaskMemAlloc(parentBytes + childBytes));
    if (!list)
        return nullptr;
    if (parentBytes)
        std::memcpy(list, parent, parentBytes);
    std::memcpy(list + parentBytes, child, childBytes);
    return reinterpret_cast<LPITEMIDLIST>(list);
}

// --- The clipboard -----------------------------------------------------------------------------

BOOL HasFileDropData()
{
    return IsClipboardFormatAvailable(CF_HDROP);
}

BOOL IsVirtualFileDrop()
{
    // These queries work without opening the clipboard. Any of the three other formats takes
    // precedence over the virtual files.
    return IsClipboardFormatAvailable(g_cfFileGroupDescriptor)
        && !IsClipboardFormatAvailable(CF_HDROP) && !IsClipboardFormatAvailable(g_cfThumbnailFormat)
        && !IsClipboardFormatAvailable(g_cfFileName);
}

DWORD GetClipboardDropEffect()
{
    // The default survives each failure: format absent, clipboard held open by another window, or
    // a block under 4 bytes.
    DWORD effect = 1;
    if (!IsClipboardFormatAvailable(GetPreferredDropEffectFormat()) || !OpenClipboard(nullptr))
        return effect;
    // The handle still belongs to the clipboard, so the bytes are copied before CloseClipboard and
    // the handle is not freed.
    const std::vector<BYTE> bytes
        = BlockBytes(static_cast<HGLOBAL>(GetClipboardData(GetPreferredDropEffectFormat())));
    if (bytes.size() >= 4)
        std::memcpy(&effect, bytes.data(), 4);
    CloseClipboard();
    return effect;
}

void SetClipboardDropEffect(DWORD effect)
{
    // Emptying removes every format, so this call has to come before any PutClipboardBlock for the
    // same copy.
    EmptyClipboard();
    if (HGLOBAL block = NewBlock(&effect, sizeof effect)) {
        // On success the system owns the block and it must not be freed or written again; only a
        // refused one is still ours.
        if (!SetClipboardData(GetPreferredDropEffectFormat(), block))
            GlobalFree(block);
    }
}

HGLOBAL NewTextBlock(const CString& text)
{
    // The extra byte is for the terminator, so empty text still gives a valid one-byte block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(text.GetLength()) + 1);
    if (!block)
        return nullptr;
    if (void* bytes = GlobalLock(block)) {
        std::memcpy(bytes, text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
        GlobalUnlock(block);
        return block;
    }
    GlobalFree(block);
    return nullptr;
}

void PutClipboardBlock(UINT format, HGLOBAL block)
{
    if (block && !SetClipboardData(format, block))
        GlobalFree(block);
}
