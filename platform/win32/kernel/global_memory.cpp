// platform/win32/kernel/global_memory.cpp
//
// The global memory table. Every block, fixed or movable, is a Block record keyed by its
// handle; fixed blocks are keyed by their address (their handle), movable ones by a slot
// number turned into a handle (slot * 4 + 2). A block keeps a capacity beside its size so
// that shrinking and regrowing within the capacity never moves it. g_lock guards the table
// and every record; the bytes themselves belong to whoever holds the block locked.
#include "platform/win32/kernel/global_memory.h"

#include "platform/win32/kernel/system.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr SIZE_T kMaxBlock = 0x80000000u; // 2 GiB: nothing the product moves is larger
constexpr size_t kMaxSlots = 0x3FFF; // handles stay below 0x10000, under every mapped address

struct Block {
    BYTE* data = nullptr; // malloc'ed, capacity bytes (at least 1)
    SIZE_T size = 0;
    SIZE_T capacity = 0;
    UINT lockCount = 0;
    bool movable = false;
};

std::mutex g_globalMemoryLock;
std::unordered_map<UINT_PTR, Block> g_blocks; // by handle value
std::vector<size_t> g_freeSlots; // movable slots to reuse
size_t g_nextSlot = 1;

HGLOBAL SlotHandle(size_t slot)
{
    return reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>(slot * 4 + 2));
}

size_t HandleSlot(HGLOBAL h)
{
    return (reinterpret_cast<UINT_PTR>(h) - 2) / 4;
}

Block* Find(HGLOBAL h)
{
    auto it = g_blocks.find(reinterpret_cast<UINT_PTR>(h));
    return it == g_blocks.end() ? nullptr : &it->second;
}

BYTE* AllocBytes(SIZE_T n)
{
    return static_cast<BYTE*>(std::calloc(n ? n : 1, 1));
}

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    if (dwBytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Block b;
    b.movable = (uFlags & GMEM_MOVEABLE) != 0;
    b.data = AllocBytes(dwBytes);
    if (!b.data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    b.size = dwBytes;
    b.capacity = dwBytes ? dwBytes : 1;

    std::lock_guard guard(g_globalMemoryLock);
    HGLOBAL h;
    if (!b.movable) {
        h = b.data;
    } else {
        size_t slot;
        if (!g_freeSlots.empty()) {
            slot = g_freeSlots.back();
            g_freeSlots.pop_back();
        } else if (g_nextSlot <= kMaxSlots) {
            slot = g_nextSlot++;
        } else {
            std::free(b.data);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        h = SlotHandle(slot);
    }
    g_blocks.emplace(reinterpret_cast<UINT_PTR>(h), b);
    return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
    std::lock_guard guard(g_globalMemoryLock);
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (uFlags & GMEM_MODIFY)
        return hMem;
    if (dwBytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (dwBytes <= b->capacity) {
        // Fits: no move. Bytes between the new and old end are cleared so that a later
        // growth never shows stale data.
        if (dwBytes > b->size)
            std::memset(b->data + b->size, 0, dwBytes - b->size);
        b->size = dwBytes;
        return hMem;
    }
    const bool mayMove = (b->movable && b->lockCount == 0) || (uFlags & GMEM_MOVEABLE);
    if (!mayMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Growth by small steps (a stream written a little at a time) would copy the block on
    // every step: reserve at least double the old capacity, within the block limit.
    const SIZE_T capacity = std::max(dwBytes, std::min(kMaxBlock, b->capacity * 2));
    BYTE* fresh = AllocBytes(capacity);
    if (!fresh) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(fresh, b->data, b->size);
    std::free(b->data);
    b->data = fresh;
    b->size = dwBytes;
    b->capacity = capacity;
    if (b->movable)
        return hMem;
    // A fixed block's handle is its address: rekey it.
    Block moved = *b;
    g_blocks.erase(reinterpret_cast<UINT_PTR>(hMem));
    g_blocks.emplace(reinterpret_cast<UINT_PTR>(fresh), moved);
    return fresh;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    if (!hMem)
        return nullptr;
    std::lock_guard guard(g_globalMemoryLock);
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return hMem;
    }
    std::free(b->data);
    if (b->movable)
        g_freeSlots.push_back(HandleSlot(hMem));
    g_blocks.erase(reinterpret_cast<UINT_PTR>(hMem));
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    std::lock_guard guard(g_globalMemoryLock);
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (b->movable && b->lockCount < GMEM_LOCKCOUNT)
        ++b->lockCount;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    std::lock_guard guard(g_globalMemoryLock);
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (b->lockCount == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->lockCount == 0) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    return TRUE;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    std::lock_guard guard(g_globalMemoryLock);
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return b->size;
}

UINT GlobalFlags(HGLOBAL hMem)
{
    std::lock_guard guard(g_globalMemoryLock);
    Block* b = Find(hMem);
    if (!b) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    return b->lockCount & GMEM_LOCKCOUNT;
}

HGLOBAL GlobalHandle(LPCVOID pMem)
{
    if (!pMem)
        return nullptr;
    std::lock_guard guard(g_globalMemoryLock);
    for (const auto& [key, b] : g_blocks) {
        if (b.data == pMem)
            return reinterpret_cast<HGLOBAL>(key);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}
