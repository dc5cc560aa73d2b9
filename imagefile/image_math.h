// imagefile/image_math.h
//
// Integer helpers of the pixel and size arithmetic.
#pragma once

#include <cstdint>

namespace imagefile {

// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 (as the system call does).
inline int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const std::uint64_t magnitude = product < 0 ? -static_cast<std::uint64_t>(product) : product;
    const std::uint64_t divisor
        = c < 0 ? -static_cast<std::uint64_t>(static_cast<std::int64_t>(c)) : c;
    const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
    return negative ? -static_cast<std::int64_t>(quotient) : static_cast<std::int64_t>(quotient);
}

} // namespace imagefile
