// platform/win32/user/clipboard.cpp
//
// The clipboard of this process: a list of (format, global memory block) kept in offering
// order, the window (or thread) that has it open and the owner that last emptied it.
//
// Where the display shares the clipboard with other programs, what the program puts there is
// offered to them when it closes the clipboard (text, CF_DIB pictures, CF_HDROP file lists),
// and another program's clipboard is taken in, once per change of owner, when the program
// next opens or looks at it. Window procedures never run for either.
//
// Lock: ClipboardState::mutex guards everything here. It is a leaf: nothing else is taken
// and no window procedure runs while it is held (GlobalFree takes only the kernel's own
// table lock, below everything of this layer).
#include "platform/win32/user/clipboard.h"

#include "platform/win32/user/internal/user_internal.h"

#include "platform/display/display.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct ClipboardState {
    std::mutex mutex;
    DWORD openThread = 0; // 0: closed
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::vector<std::pair<UINT, HANDLE>> blocks; // offering order
    bool changed = false; // emptied or set since it was opened
    std::uint64_t imported = 0; // the other program's clipboard last taken in (see display.h)
};

ClipboardState& Clipboard()
{
    static auto* state = new ClipboardState; // lives until exit: blocks may be asked for late
    return *state;
}

// Blocks still held when the process ends go back to the kernel's table first. Registered
// once a block has been given, so after that table exists and before it is torn down.
void FreeBlocksAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            auto& c = Clipboard();
            std::vector<std::pair<UINT, HANDLE>> dropped;
            {
                std::lock_guard lock(c.mutex);
                dropped.swap(c.blocks);
            }
            for (auto& [format, block] : dropped)
                GlobalFree(block);
        });
    });
}

bool OpenedByCaller(const ClipboardState& c)
{
    return c.openThread != 0 && c.openThread == GetCurrentThreadId();
}

// --- Sharing with other programs ---------------------------------------------------------------

// The bytes of a block (copied under its lock).
std::vector<std::uint8_t> BlockBytes(HANDLE block)
{
    std::vector<std::uint8_t> out;
    SIZE_T size = GlobalSize(block);
    if (const void* p = GlobalLock(block)) {
        out.assign(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + size);
        GlobalUnlock(block);
    }
    return out;
}

HANDLE BlockOf(const void* data, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, data, size);
        GlobalUnlock(block);
        return block;
    }
    GlobalFree(block);
    return nullptr;
}

// Line ends: CR LF on the clipboard of the platform, LF between X programs.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::string WithoutCr(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    }
    return out;
}

// The paths of a DROPFILES block (narrow UTF-8 or wide names), bounded by the block.
std::vector<std::string> DropPaths(const std::vector<std::uint8_t>& b)
{
    std::vector<std::string> out;
    if (b.size() < 20)
        return out;
    std::uint32_t at = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    bool wide = (b[16] | b[17] | b[18] | b[19]) != 0;
    size_t unit = wide ? 2 : 1;
    if (at < 20 || at > b.size())
        return out;
    for (;;) {
        std::u16string w;
        std::string n;
        bool ended = false;
        while (at + unit <= b.size()) {
            unsigned v = wide ? (b[at] | (b[at + 1] << 8)) : b[at];
            at += static_cast<std::uint32_t>(unit);
            if (!v) {
                ended = true;
                break;
            }
            if (wide)
                w += static_cast<char16_t>(v);
            else
                n += static_cast<char>(v);
        }
        std::string name = wide ? glimmora::os::Utf8FromWide(w) : n;
        if (!ended || name.empty())
            break;
        out.push_back(std::move(name));
    }
    return out;
}

} // namespace

HANDLE glimmora::user::MakeDropBlock(
    const std::vector<std::string>& paths, POINT pt, BOOL nonClient)
{
    std::vector<std::uint8_t> b(20, 0);
    // The header: pFiles, pt, fNC, fWide (narrow names), 32 bits each, little-endian.
    auto put = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 20);
    put(4, static_cast<std::uint32_t>(pt.x));
    put(8, static_cast<std::uint32_t>(pt.y));
    put(12, nonClient ? 1 : 0);
    for (const std::string& p : paths) {
        if (p.empty())
            continue;
        b.insert(b.end(), p.begin(), p.end());
        b.push_back(0);
    }
    b.push_back(0);
    return BlockOf(b.data(), b.size());
}

namespace {

// What the blocks hold, in the forms other programs take (lock held).
std::shared_ptr<glimmora::display::ClipboardContent> ContentLocked(const ClipboardState& c)
{
    auto content = std::make_shared<glimmora::display::ClipboardContent>();
    HANDLE unicode = nullptr;
    HANDLE ansi = nullptr;
    for (const auto& [format, block] : c.blocks) {
        if (format == CF_UNICODETEXT)
            unicode = block;
        else if (format == CF_TEXT)
            ansi = block;
        else if (format == CF_DIB)
            content->dib = BlockBytes(block);
        else if (format == CF_HDROP)
            content->files = DropPaths(BlockBytes(block));
    }
    if (unicode) {
        auto bytes = BlockBytes(unicode);
        std::u16string wide;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            char16_t ch = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
            if (!ch)
                break;
            wide += ch;
        }
        content->text = WithoutCr(glimmora::os::Utf8FromWide(wide));
        content->hasText = true;
    } else if (ansi) {
        auto bytes = BlockBytes(ansi);
        std::string text(bytes.begin(), bytes.end());
        content->text = WithoutCr(text.substr(0, text.find('\0')));
        content->hasText = true;
    }
    return content;
}

// Takes in another program's clipboard when its owner changed since the last time. Not while
// another thread has ours open: it keeps what it opened.
void ImportForeignClipboard()
{
    auto& display = glimmora::display::CurrentDisplay();
    if (!display.SharesClipboard())
        return;
    const std::uint64_t foreign = display.ForeignClipboard();
    auto& c = Clipboard();
    {
        std::lock_guard lock(c.mutex);
        if (foreign == 0 || foreign == c.imported
            || (c.openThread != 0 && c.openThread != GetCurrentThreadId()))
            return;
    }
    glimmora::display::ClipboardContent content;
    std::vector<std::pair<UINT, HANDLE>> blocks;
    if (display.ReadForeignClipboard(&content)) {
        if (content.hasText) {
            std::string text = WithCrLf(content.text);
            std::u16string wide = glimmora::os::WideFromUtf8(text);
            wide.push_back(u'\0');
            if (HANDLE b = BlockOf(wide.data(), wide.size() * sizeof(char16_t)))
                blocks.emplace_back(CF_UNICODETEXT, b);
            if (HANDLE b = BlockOf(text.c_str(), text.size() + 1))
                blocks.emplace_back(CF_TEXT, b);
        }
        if (!content.dib.empty()) {
            if (HANDLE b = BlockOf(content.dib.data(), content.dib.size()))
                blocks.emplace_back(CF_DIB, b);
        }
        if (!content.files.empty()) {
            if (HANDLE b = glimmora::user::MakeDropBlock(content.files, POINT {}, FALSE))
                blocks.emplace_back(CF_HDROP, b);
        }
    }
    if (!blocks.empty())
        FreeBlocksAtExit();
    std::vector<std::pair<UINT, HANDLE>> dropped;
    {
        std::lock_guard lock(c.mutex);
        // The program may have put something of its own there meanwhile: that one stays.
        if (display.ForeignClipboard() == foreign && c.imported != foreign
            && !(c.openThread != 0 && c.openThread != GetCurrentThreadId())) {
            dropped.swap(c.blocks);
            c.blocks = std::move(blocks);
            c.owner = nullptr;
            c.imported = foreign;
        } else {
            dropped = std::move(blocks);
        }
    }
    for (auto& [format, block] : dropped)
        GlobalFree(block);
}

} // namespace

BOOL OpenClipboard(HWND hWndNewOwner)
{
    auto& c = Clipboard();
    std::unique_lock lock(c.mutex);
    if (c.openThread != 0 && c.openThread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.openThread = GetCurrentThreadId();
    c.openWindow = hWndNewOwner;
    c.changed = false;
    lock.unlock();
    ImportForeignClipboard();
    return TRUE;
}

BOOL CloseClipboard()
{
    auto& c = Clipboard();
    auto& display = glimmora::display::CurrentDisplay();
    std::shared_ptr<glimmora::display::ClipboardContent> offer;
    {
        std::lock_guard lock(c.mutex);
        if (!OpenedByCaller(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        c.openThread = 0;
        c.openWindow = nullptr;
        if (c.changed && display.SharesClipboard()) {
            offer = ContentLocked(c);
            // What another program had is no longer ours to take in.
            c.imported = display.ForeignClipboard();
        }
        c.changed = false;
    }
    if (offer)
        display.ClipboardOffered(std::move(offer));
    return TRUE;
}

BOOL EmptyClipboard()
{
    std::vector<std::pair<UINT, HANDLE>> dropped;
    {
        auto& c = Clipboard();
        std::lock_guard lock(c.mutex);
        if (!OpenedByCaller(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return FALSE;
        }
        dropped.swap(c.blocks);
        c.owner = c.openWindow;
        c.changed = true;
    }
    for (auto& [format, block] : dropped)
        GlobalFree(block);
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem)
{
    if (uFormat == 0 || !hMem || GlobalSize(hMem) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    FreeBlocksAtExit();
    HANDLE replaced = nullptr;
    {
        auto& c = Clipboard();
        std::lock_guard lock(c.mutex);
        if (!OpenedByCaller(c)) {
            SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
            return nullptr;
        }
        bool found = false;
        for (auto& [format, block] : c.blocks) {
            if (format == uFormat) {
                replaced = std::exchange(block, hMem);
                found = true;
            }
        }
        if (!found)
            c.blocks.emplace_back(uFormat, hMem);
        c.changed = true;
    }
    if (replaced && replaced != hMem)
        GlobalFree(replaced);
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat)
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    if (!OpenedByCaller(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr;
    }
    for (auto& [format, block] : c.blocks) {
        if (format == uFormat)
            return block;
    }
    return nullptr;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    ImportForeignClipboard();
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    for (auto& entry : c.blocks) {
        if (entry.first == format)
            return TRUE;
    }
    return FALSE;
}

int CountClipboardFormats()
{
    ImportForeignClipboard();
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    return static_cast<int>(c.blocks.size());
}

UINT EnumClipboardFormats(UINT format)
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    if (!OpenedByCaller(c)) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    bool next = format == 0;
    for (auto& entry : c.blocks) {
        if (next)
            return entry.first;
        next = entry.first == format;
    }
    SetLastError(ERROR_SUCCESS);
    return 0;
}

UINT RegisterClipboardFormat(LPCSTR lpszFormat)
{
    return RegisterWindowMessage(lpszFormat);
}

HWND GetClipboardOwner()
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    return c.owner;
}

HWND GetOpenClipboardWindow()
{
    auto& c = Clipboard();
    std::lock_guard lock(c.mutex);
    return c.openThread ? c.openWindow : nullptr;
}

// --- Files dragged out to other programs ------------------------------------------------------

namespace glimmora::user {

BOOL DragFilesOutOver(POINT screen, HANDLE dropFiles, BOOL move)
{
    const std::vector<std::string> paths
        = dropFiles ? DropPaths(BlockBytes(dropFiles)) : std::vector<std::string> {};
    if (paths.empty())
        return FALSE;
    return display::CurrentDisplay().DragOutOver(screen.x, screen.y, paths, move != FALSE);
}

void DragFilesOutLeave()
{
    display::CurrentDisplay().DragOutLeave();
}

BOOL DropFilesOut()
{
    return display::CurrentDisplay().DragOutDrop();
}

} // namespace glimmora::user
