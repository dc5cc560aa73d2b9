// tests/platform/win32/kernel/byte_order_test.cpp
//
// The one reading and writing of integers in a stated byte order: every file reader takes it,
// so a byte read the wrong way round here would be wrong in every format at once.
#include "platform/win32/kernel/byte_order.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Eight bytes whose every prefix reads differently in the two orders; read at an odd offset,
// as fields inside file buffers are.
const std::uint8_t kBytes[] = { 0xEE, 0x01, 0x82, 0x03, 0xF4, 0x05, 0x86, 0x07, 0xF8 };
const std::uint8_t* const kAt = kBytes + 1;

TEST(ByteOrder, LoadsReadTheBytesInTheStatedOrder)
{
    EXPECT_EQ(byte_order::LoadLE16(kAt), 0x8201u);
    EXPECT_EQ(byte_order::LoadBE16(kAt), 0x0182u);
    EXPECT_EQ(byte_order::LoadLE32(kAt), 0xF4038201u);
    EXPECT_EQ(byte_order::LoadBE32(kAt), 0x018203F4u);
    EXPECT_EQ(byte_order::LoadLE64(kAt), 0xF8078605F4038201ull);
    EXPECT_EQ(byte_order::LoadBE64(kAt), 0x018203F4058607F8ull);
    // High bits set in every byte: nothing sign-extends into the bytes above.
    const std::uint8_t ones[] = { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF };
    EXPECT_EQ(byte_order::LoadLE32(ones), 0xFFFFFFFFu);
    EXPECT_EQ(byte_order::LoadBE64(ones), ~0ull);
}

TEST(ByteOrder, TheFlaggedFormsFollowTheFlag)
{
    EXPECT_EQ(byte_order::Load16(kAt, true), byte_order::LoadBE16(kAt));
    EXPECT_EQ(byte_order::Load16(kAt, false), byte_order::LoadLE16(kAt));
    EXPECT_EQ(byte_order::Load32(kAt, true), byte_order::LoadBE32(kAt));
    EXPECT_EQ(byte_order::Load32(kAt, false), byte_order::LoadLE32(kAt));
}

TEST(ByteOrder, StoresWriteWhatLoadsRead)
{
    const std::uint64_t kValues[]
        = { 0, 1, 0x80, 0xFF01, 0x8000'0001, 0x0123'4567'89AB'CDEFull, ~0ull };
    for (std::uint64_t v : kValues) {
        SCOPED_TRACE(v);
        std::uint8_t le[10] = {}, be[10] = {};
        byte_order::StoreLE16(le + 1, static_cast<std::uint32_t>(v));
        byte_order::StoreBE16(be + 1, static_cast<std::uint32_t>(v));
        EXPECT_EQ(byte_order::LoadLE16(le + 1), static_cast<std::uint16_t>(v));
        EXPECT_EQ(byte_order::LoadBE16(be + 1), static_cast<std::uint16_t>(v));
        EXPECT_EQ(le[1], be[2]);
        byte_order::StoreLE32(le + 1, static_cast<std::uint32_t>(v));
        byte_order::StoreBE32(be + 1, static_cast<std::uint32_t>(v));
        EXPECT_EQ(byte_order::LoadLE32(le + 1), static_cast<std::uint32_t>(v));
        EXPECT_EQ(byte_order::LoadBE32(be + 1), static_cast<std::uint32_t>(v));
        byte_order::StoreLE64(le + 1, v);
        byte_order::StoreBE64(be + 1, v);
        EXPECT_EQ(byte_order::LoadLE64(le + 1), v);
        EXPECT_EQ(byte_order::LoadBE64(be + 1), v);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(le[1 + i], be[8 - i]) << "byte " << i;
        // Nothing written outside the field.
        EXPECT_EQ(le[0], 0);
        EXPECT_EQ(le[9], 0);
        EXPECT_EQ(be[0], 0);
        EXPECT_EQ(be[9], 0);
    }
}

} // namespace
