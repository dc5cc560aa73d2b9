// fuzz/imagefile/maker_note_seeds.cpp
//
// Seeds of the maker-note fuzzer (byte-order byte, 16-bit note length, note, blocks): a
// Minolta note with its camera-settings block and a Canon note with settings, shot
// information and texts, laid out as the decoders read them.
#include "fuzz/imagefile/seed_writers.h"
#include "fuzz/seed_registry.h"

#include <cstdint>

using namespace glimmora::fuzz;

namespace {

// Builds two seeds in memory and saves them. Writer appends integers and directory entries to a
// string in one byte order; MakeSeeds writes the directory with one Writer and the data it points
// to with another, and Seed joins them behind a three-byte prefix. Offsets count from the first
// byte of the whole seed, so adding or removing an entry moves every block and the offset sums
// must change with it.
struct Writer {
    bool mm;
    std::string s;
    void U16(uint16_t v)
    {
        s += char(mm ? v >> 8 : v);
        s += char(mm ? v : v >> 8);
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            s += char(v >> (mm ? 24 - 8 * i : 8 * i));
    }
    void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        U16(tag);
        U16(type);
        U32(count);
        U32(value);
    }
};

// The note length is stored low byte first whatever mm says: the Minolta note's 42 bytes become 2A
// 00.
std::string Seed(bool mm, const std::string& note, const std::string& blocks)
{
    std::string s(1, char(mm ? 1 : 0));
    s += char(note.size());
    s += char(note.size() >> 8);
    return s + note + blocks;
}

int MakeSeeds(const std::string& folder)
{
    {
        Writer note { true, "" };
        // Prefix 3, entry count 2, three 12-byte entries and the closing 4 put the block at byte
        // 45.
        const uint32_t blockAt = 3 + 2 + 3 * 12 + 4;
        note.U16(3);
        note.Entry(0, 7, 4, 0x4D4C5430);
        note.Entry(1, 7, 53 * 4, blockAt);
        note.Entry(64, 4, 1, 123456);
        note.U32(0);
        Writer block { true, "" };
        for (uint32_t i = 0; i < 53; ++i)
            block.U32(i == 37 ? 5 : i * 37 + 8);
        WriteAll(folder + "/minolta.bin", Seed(true, note.s, block.s));
    }
    {
        Writer note { false, "" };
        // With six entries base is 81, so the 80-byte settings, the 40-byte shot information and
        // the two 32-byte texts start at 81, 161, 201 and 233.
        const uint32_t base = 3 + 2 + 6 * 12 + 4;
        note.U16(6);
        note.Entry(1, 3, 40, base);
        note.Entry(4, 3, 20, base + 80);
        note.Entry(6, 2, 32, base + 120);
        note.Entry(8, 4, 1, 1234567);
        note.Entry(9, 2, 32, base + 152);
        note.Entry(12, 4, 1, 0x00120003);
        note.U32(0);
        Writer blocks { false, "" };
        for (int i = 0; i < 40; ++i)
            blocks.U16(uint16_t(i == 2 ? 100 : i == 13 ? 0xFFFF : i == 25 ? 100 : i * 3));
        for (int i = 0; i < 20; ++i)
            blocks.U16(uint16_t(i == 14 ? 0x3005 : i == 15 ? 0xFFE0 : i));
        std::string type = "IMG:SEED JPEG";
        // Padding to the 32 bytes its entry declares keeps the owner text at its offset.
        type.resize(32, '\0');
        std::string owner = "Seed Owner";
        owner.resize(32, '\0');
        WriteAll(folder + "/canon.bin", Seed(false, note.s, blocks.s + type + owner));
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_imagefile_maker_note", MakeSeeds);
