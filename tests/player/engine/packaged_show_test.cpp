// tests/player/engine/packaged_show_test.cpp
//
// The packaged-show record: found behind the first marker of a program file, followed only
// when its offset lies behind the record and inside the file.
#include "player/engine/packaged_show.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

// Builds made-up program files in memory and checks what the record reader finds in them, first
// from a buffer and then from disk. A record takes 24 bytes: this marker, a flag, an offset and
// eight further bytes, with numbers stored low byte first. A flag of zero means not packaged
// whatever the offset says; otherwise the offset decides between packaged and damaged.
const char kMarker[] = "\xC7\x92\xE5\xB5\xED\x07\x1A\xF3";

std::string Le32(DWORD v)
{
    std::string s(4, '\0');
    // 2048 is 0x800 and becomes the bytes 00 08 00 00.
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// A program of length bytes with a record {flag, offset, id 0} at recordAt.
std::string Program(size_t length, size_t recordAt, DWORD flag, DWORD offset)
{
    std::string p(length, 'P');
    // Replaces 24 bytes with 24, so the length holds. The explicit 8 leaves out the zero that ends
    // the marker literal.
    p.replace(
        recordAt, 24, std::string(kMarker, 8) + Le32(flag) + Le32(offset) + std::string(8, '\0'));
    return p;
}

PackagedShowInfo Parse(const std::string& bytes)
{
    return ParsePackagedShowRecord(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

TEST(PackagedShow, RecordIsFollowedOnlyInsideTheFile)
{
    struct Case {
        const char* what;
        DWORD flag;
        DWORD offset;
        PackagedShowState state;
    };
    // A 4096-byte file whose record lies at 100.
    const Case cases[] = {
        { "shipped player", 0, 0, PackagedShowState::NotPackaged },
        { "copy", 1, 2048, PackagedShowState::Packaged },
        { "any non-zero flag", 7, 2048, PackagedShowState::Packaged },
        { "offset into the record", 1, 110, PackagedShowState::Damaged },
        { "offset before the record", 1, 0, PackagedShowState::Damaged },
        { "offset at the end", 1, 4096, PackagedShowState::Damaged },
        { "offset past the end", 1, 0xFFFFFFF0u, PackagedShowState::Damaged },
    };
    for (const Case& c : cases) {
        // The record covers bytes 100 to 123. Offset 110 falls inside it, and 4096 is one past the
        // last byte of the file, so both are damaged.
        const PackagedShowInfo info = Parse(Program(4096, 100, c.flag, c.offset));
        EXPECT_EQ(info.state, c.state) << c.what;
        EXPECT_EQ(info.recordOffset, 100u) << c.what;
        if (c.state == PackagedShowState::Damaged)
            EXPECT_NE(info.message.find("outside the program file"), std::string::npos) << c.what;
    }

    std::string damaged = Program(4096, 100, 1, 2048);
    // Flips one bit in the fourth marker byte, so the search no longer matches.
    damaged[103] ^= 0x01;
    EXPECT_EQ(Parse(damaged).state, PackagedShowState::NotPackaged) << "a damaged marker";
    // The record fits exactly at 4076. Cutting the file to 4090 leaves 14 bytes of it: the marker,
    // the flag and half the offset.
    EXPECT_EQ(
        Parse(Program(4096, 4096 - 20, 0, 0).substr(0, 4090)).state, PackagedShowState::NotPackaged)
        << "a record cut by the end of the file";
    // Only the first marker counts, as it is the one a copy's maker fills in.
    std::string two = Program(4096, 100, 1, 2048);
    two.replace(200, 24, std::string(kMarker, 8) + Le32(1) + Le32(3000) + std::string(8, '\0'));
    EXPECT_EQ(Parse(two).containerOffset, 2048u);
}

TEST(PackagedShow, FoundInAFileAcrossBlockEdges)
{
    // At 65536 - 12 the 64 KB edge falls between flag and offset, at 65536 - 8 right behind the
    // marker. A reader that works in blocks must join both sides.
    for (size_t at : { size_t(0), size_t(65536 - 12), size_t(65536 - 8), size_t(200000) }) {
        const std::string path = HomePath("program");
        WriteFileBytes(path, Program(300000, at, 1, 250000));
        const PackagedShowInfo info = ReadPackagedShowRecord(path.c_str());
        EXPECT_EQ(info.state, PackagedShowState::Packaged) << at;
        EXPECT_EQ(info.recordOffset, at);
        EXPECT_EQ(info.containerOffset, 250000u);
        EXPECT_EQ(info.fileSize, 300000u);
    }
    const PackagedShowInfo missing = ReadPackagedShowRecord(HomePath("none").c_str());
    // A file that cannot be opened is told apart from one without a record, and carries a message.
    EXPECT_EQ(missing.state, PackagedShowState::Unreadable);
    EXPECT_FALSE(missing.message.empty());
}

TEST(PackagedShow, TheShippedProgramIsNotPackaged)
{
    // A value other than zero, so that the zero written by the call shows.
    DWORD offset = 12345;
    EXPECT_EQ(GetPackagedShowInfo(&offset), 0u);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(GetPackagedShowInfo(nullptr), 0u);
    EXPECT_FALSE(GetOwnProgramPath().empty());
}

} // namespace
