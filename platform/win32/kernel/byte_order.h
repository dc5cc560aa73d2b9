// platform/win32/kernel/byte_order.h
//
// Integers stored in bytes in a stated order, for every reader and writer of outside data:
// file formats, clipboard and window-property bytes, packages. One copy, so that two readers
// of one format cannot disagree about a byte. Loads and stores go byte by byte: the pointers
// come from file buffers at any offset, and the compiler turns these into single moves.
#pragma once

#include <cstdint>

namespace byte_order {

inline std::uint16_t LoadLE16(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t LoadLE32(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t LoadLE64(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return LoadLE32(p) | (static_cast<std::uint64_t>(LoadLE32(p + 4)) << 32);
}

inline std::uint16_t LoadBE16(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t LoadBE32(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
        | (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline std::uint64_t LoadBE64(const void* at)
{
    const auto* p = static_cast<const std::uint8_t*>(at);
    return (static_cast<std::uint64_t>(LoadBE32(p)) << 32) | LoadBE32(p + 4);
}

// For formats that say their order in the file (TIFF's "MM" and "II").
inline std::uint16_t Load16(const void* at, bool bigEndian)
{
    return bigEndian ? LoadBE16(at) : LoadLE16(at);
}

inline std::uint32_t Load32(const void* at, bool bigEndian)
{
    return bigEndian ? LoadBE32(at) : LoadLE32(at);
}

inline void StoreLE16(void* at, std::uint32_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void StoreLE32(void* at, std::uint32_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void StoreLE64(void* at, std::uint64_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    StoreLE32(p, static_cast<std::uint32_t>(v));
    StoreLE32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void StoreBE16(void* at, std::uint32_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

inline void StoreBE32(void* at, std::uint32_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

inline void StoreBE64(void* at, std::uint64_t v)
{
    auto* p = static_cast<std::uint8_t*>(at);
    StoreBE32(p, static_cast<std::uint32_t>(v >> 32));
    StoreBE32(p + 4, static_cast<std::uint32_t>(v));
}

} // namespace byte_order
