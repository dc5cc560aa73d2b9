// tests/imagefile/maker_notes_test.cpp
//
// The Minolta and Canon maker-note decoders on notes built by code from their layouts.
#include "imagefile/metadata/maker_notes.h"

#include "platform/win32/kernel/kernel.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

// Grows the string with zero bytes when it is too short, so fields can be written at any offset.
// With `mm` the high byte goes first (Motorola order), otherwise the low byte (Intel order):
// 0x3005 becomes 30 05 or 05 30.
void Put16(std::string& s, size_t at, WORD v, bool mm)
{
    if (s.size() < at + 2)
        s.resize(at + 2);
    s[at] = char(mm ? v >> 8 : v);
    s[at + 1] = char(mm ? v : v >> 8);
}

void Put32(std::string& s, size_t at, DWORD v, bool mm)
{
    if (s.size() < at + 4)
        s.resize(at + 4);
    // Motorola order shifts by 24, 16, 8, 0 and Intel order by 0, 8, 16, 24, so 0x4D4C5430 is
    // stored as "MLT0" with `mm` set and as "0TLM" without.
    for (int i = 0; i < 4; ++i)
        s[at + i] = char(v >> (mm ? 24 - 8 * i : 8 * i));
}

// `value` holds either the datum itself or, for the blocks in these tests, the offset in the file
// where the data start.
struct MakerNotesEntry {
    WORD tag, type;
    DWORD count, value;
};

// Lays out a two-byte entry count and then 12 bytes per entry, so entry i starts at 2 + 12 * i and
// a note of three entries is 38 bytes long. Nothing checks the entries, which lets tests pass
// impossible counts and offsets.
std::string Note(const std::vector<MakerNotesEntry>& entries, bool mm)
{
    std::string s;
    Put16(s, 0, WORD(entries.size()), mm);
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = 2 + 12 * i;
        Put16(s, at, entries[i].tag, mm);
        Put16(s, at + 2, entries[i].type, mm);
        Put32(s, at + 4, entries[i].count, mm);
        Put32(s, at + 8, entries[i].value, mm);
    }
    return s;
}

// The file the blocks are read from: `block` at offset 64.
struct FileWithBlock {
    // The 64 zero bytes in front make 64 the offset a note must give for the block's first byte.
    // Each object writes the same note.bin, so one must be gone before the next is made. Sharing
    // for reading lets the file be opened again by path while this handle is held.
    explicit FileWithBlock(const std::string& block)
    {
        path = HomePath("note.bin");
        WriteFileBytes(path, std::string(64, '\0') + block);
        file = CreateFile(
            path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~FileWithBlock() { CloseHandle(file); }
    std::string path;
    HANDLE file;
};

ComPtr<IMakerNoteDecoder> Minolta()
{
    IMakerNoteDecoder* d = nullptr;
    EXPECT_EQ(CreateMinoltaMakerNoteDecoder(&d), S_OK);
    return ComPtr<IMakerNoteDecoder>::Adopt(d);
}

ComPtr<IMakerNoteDecoder> Canon()
{
    IMakerNoteDecoder* d = nullptr;
    EXPECT_EQ(CreateCanonMakerNoteDecoder(&d), S_OK);
    return ComPtr<IMakerNoteDecoder>::Adopt(d);
}

CString TextOf(const CMetaTagList& list, int id)
{
    const MetaFieldRecord* r = list.FindById(id);
    return r ? r->text : CString("<none>");
}

// Writes `values` 32-bit numbers in Motorola order, with zeros where `settings` is shorter. Entry
// 1 counts bytes, not numbers: 53 values make 212. Entry 64 carries its number inline and comes
// out as field 308, "12345 bytes".
HRESULT DecodeMinolta(DWORD values, CMetaTagList& list, const std::vector<DWORD>& settings)
{
    std::string block;
    for (size_t i = 0; i < values; ++i)
        Put32(block, 4 * i, i < settings.size() ? settings[i] : 0, true);
    FileWithBlock f(block);
    std::string note
        = Note({ { 0, 7, 4, 0x4D4C5430 }, { 1, 7, values * 4, 64 }, { 64, 4, 1, 12345 } }, true);
    return Minolta()->DecodeFromFile(
        f.file, reinterpret_cast<const BYTE*>(note.data()), DWORD(note.size()), TRUE, &list, 0);
}

TEST(MinoltaMakerNote, CameraSettingsWithModelFlagGiveProfileAndImprint)
{
    std::vector<DWORD> v(53, 0);
    // Settings start at index 1 of the block, hence the 1 + n. Here 96 / 8 - 6 = 6, the "6.00" of
    // field 287; for the aperture 56 / 8 - 1 = 6 is field 289, and 2^(6 / 2) gives F8.
    v[1 + 8] = 96; // shutter speed: 2^-6 s
    v[1 + 9] = 56; // aperture: F8
    // Stored in 1/256 mm, so 12800 reads as "50.000 mm".
    v[1 + 17] = 50 * 256; // focal length
    v[1 + 36] = 5; // model flag
    // These last two values lie beyond the 51 of the shorter block in the next test, and fields
    // 316 and 317 depend on them.
    v[51] = 1;
    v[52] = 3;
    CMetaTagList list;
    ASSERT_EQ(DecodeMinolta(53, list, v), S_OK);
    EXPECT_STREQ(TextOf(list, 234), "Program mode (P)");
    EXPECT_STREQ(TextOf(list, 286), "1/64 sec");
    EXPECT_STREQ(TextOf(list, 287), "6.00");
    EXPECT_STREQ(TextOf(list, 288), "F8");
    EXPECT_STREQ(TextOf(list, 289), "6.0");
    EXPECT_STREQ(TextOf(list, 292), "50.000 mm");
    EXPECT_STREQ(TextOf(list, 294), "infinity");
    EXPECT_STREQ(TextOf(list, 308), "12345 bytes");
    EXPECT_STREQ(TextOf(list, 316), "embedded");
    EXPECT_STREQ(TextOf(list, 317), "text");
    EXPECT_STREQ(list.FindById(288)->name, "(MN Minolta) Aperture");
    // The record keeps the raw number beside its text. The file holds it high byte first, yet 56
    // is expected in byte 0, so it must have been put into Intel order.
    ASSERT_EQ(list.FindById(288)->GetSize(), 4u);
    EXPECT_EQ(list.FindById(288)->data[0], 56);
}

// Index 0 comes before the first setting, so 51 values hold fifty settings. Field 315 must still
// be decoded, while 316 and 317 must be absent rather than read from beyond the block.
TEST(MinoltaMakerNote, FiftyValuesStopAfterTheMap)
{
    CMetaTagList list;
    ASSERT_EQ(DecodeMinolta(51, list, std::vector<DWORD>(51, 1)), S_OK);
    EXPECT_EQ(list.FindById(316), nullptr);
    EXPECT_EQ(list.FindById(317), nullptr);
    EXPECT_STREQ(TextOf(list, 315), "contrast");
}

// The first note has the right bytes but, read in Intel order, the number is 0x30544C4D; the
// second has the right number under tag 1 instead of 0. Either must fail and leave the list empty.
TEST(MinoltaMakerNote, RefusesNotesWithoutTheVersionEntry)
{
    CMetaTagList list;
    // The bytes "MLT0" stored in an Intel-order note.
    std::string intel = Note({ { 0, 7, 4, 0x30544C4D } }, false);
    FileWithBlock f("");
    EXPECT_EQ(Minolta()->DecodeFromFile(f.file, reinterpret_cast<const BYTE*>(intel.data()),
                  DWORD(intel.size()), FALSE, &list, 0),
        E_FAIL);
    std::string other = Note({ { 1, 7, 4, 0x4D4C5430 } }, true);
    EXPECT_EQ(Minolta()->DecodeFromPath(f.path.c_str(), reinterpret_cast<const BYTE*>(other.data()),
                  DWORD(other.size()), TRUE, &list, 0),
        E_FAIL);
    EXPECT_TRUE(list.IsEmpty());
}

struct BadBlockCase {
    const char* what;
    MakerNotesEntry entry;
};

// Blocks that lie outside the file, counts beyond it and notes shorter than their entry
// count decode nothing, read nothing beyond the data and allocate nothing large.
TEST(MakerNotes, BadBlocksAreSkipped)
{
    // The file is 80 bytes long. In 32 bits, 0xFFFFFFF0 + 64 wraps to 48, which would pass a plain
    // end-of-file check, and 0xFFFFFFFF + 200 wraps to 199.
    const BadBlockCase cases[] = {
        { "offset past end", { 1, 7, 16, 0x7FFFFFF0 } },
        { "absurd count", { 1, 7, 0xFFFFFFF0, 64 } },
        { "offset wraps", { 1, 7, 200, 0xFFFFFFFF } },
    };
    for (const BadBlockCase& c : cases) {
        CMetaTagList list;
        FileWithBlock f(std::string(16, '\x01'));
        std::string note = Note({ { 0, 7, 4, 0x4D4C5430 }, c.entry }, true);
        // The version entry is good, so the decoder still succeeds; only the bad block is dropped.
        EXPECT_EQ(Minolta()->DecodeFromFile(f.file, reinterpret_cast<const BYTE*>(note.data()),
                      DWORD(note.size()), TRUE, &list, 0x10),
            S_OK)
            << c.what;
        EXPECT_TRUE(list.IsEmpty()) << c.what;

        // The Canon decoder refuses a list without a Canon make, so this record is needed to reach
        // the bad block at all. It is also the one record counted afterwards.
        MetaFieldRecord& make = list.AddTail();
        make.id = kMetaMake;
        make.text = "Canon";
        MakerNotesEntry canon = c.entry;
        canon.type = 3;
        std::string cnote = Note({ canon }, false);
        EXPECT_EQ(Canon()->DecodeFromFile(f.file, reinterpret_cast<const BYTE*>(cnote.data()),
                      DWORD(cnote.size()), FALSE, &list, 0x10),
            S_OK)
            << c.what;
        EXPECT_EQ(list.GetCount(), 1) << c.what;
    }
    // A note that claims more entries than it holds.
    std::string note = Note({ { 0, 7, 4, 0x4D4C5430 } }, true);
    // Overwrites only the count: the note claims 5000 entries but stays 14 bytes long, so the size
    // passed in has to end the walk.
    Put16(note, 0, 5000, true);
    CMetaTagList list;
    FileWithBlock f("");
    EXPECT_EQ(Minolta()->DecodeFromFile(f.file, reinterpret_cast<const BYTE*>(note.data()),
                  DWORD(note.size()), TRUE, &list, 0),
        S_OK);
}

TEST(CanonMakerNote, SettingsAndShotInformation)
{
    std::string block;
    std::vector<int> settings(40, 0);
    // The first word is the block's own length in bytes, 40 words of two bytes.
    settings[0] = 80;
    settings[1] = 1;
    settings[2] = 100;
    settings[5] = 0;
    settings[13] = -1;
    settings[16] = 0;
    // The third number is the units per millimetre: 300 / 100 gives "3.000000" and 100 / 100 gives
    // "1.000000".
    settings[23] = 300;
    settings[24] = 100;
    settings[25] = 100;
    settings[29] = 0x2010;
    for (size_t i = 0; i < settings.size(); ++i)
        Put16(block, 2 * i, WORD(settings[i]), false);
    std::vector<int> shot(20, 0);
    // The top four bits are the number of points, 3, and the low bits 4 and 1 select left and
    // right.
    shot[14] = 0x3005;
    // Stored as the word 0xFFE0, it must be read back as signed: -32 / 32 is the "-1" of field
    // 244.
    shot[15] = -32;
    shot[9] = 7;
    for (size_t i = 0; i < shot.size(); ++i)
        Put16(block, 80 + 2 * i, WORD(shot[i]), false);
    std::string owner = "Jane Doe";
    owner.resize(32, '\0');
    block += owner;
    FileWithBlock f(block);
    // Offsets follow from the block sizes: 64 + 80 = 144 for the shot words and 144 + 40 = 184 for
    // the owner. Inline, 1234567 splits at 10000 into "123-4567", and 0x00120003 gives its high
    // word in hex, 0012, then its low word as five decimal digits, 00003.
    std::string note = Note({ { 1, 3, 40, 64 }, { 4, 3, 20, 144 }, { 9, 2, 32, 184 },
                                { 8, 4, 1, 1234567 }, { 12, 4, 1, 0x00120003 } },
        false);

    CMetaTagList list;
    // The same note fails until the list has a make, and "CANON" serves as well as the "Canon"
    // used above.
    EXPECT_EQ(Canon()->DecodeFromFile(f.file, reinterpret_cast<const BYTE*>(note.data()),
                  DWORD(note.size()), FALSE, &list, 0),
        E_FAIL);
    MetaFieldRecord& make = list.AddTail();
    make.id = kMetaMake;
    make.text = "CANON";
    ASSERT_EQ(Canon()->DecodeFromPath(f.path.c_str(), reinterpret_cast<const BYTE*>(note.data()),
                  DWORD(note.size()), FALSE, &list, 0),
        S_OK);
    EXPECT_STREQ(TextOf(list, 239), "On");
    EXPECT_STREQ(TextOf(list, 252), "10.0s");
    EXPECT_STREQ(TextOf(list, 240), "Timer");
    EXPECT_STREQ(TextOf(list, 248), "Low");
    EXPECT_EQ(list.FindById(237), nullptr);
    EXPECT_STREQ(TextOf(list, 391), "3.000000");
    EXPECT_STREQ(TextOf(list, 392), "1.000000");
    EXPECT_STREQ(TextOf(list, 386), "Internal flash, FP sync enabled");
    EXPECT_STREQ(TextOf(list, 388), "3 points, Left, Right");
    EXPECT_STREQ(TextOf(list, 244), "-1");
    EXPECT_STREQ(TextOf(list, 389), "7");
    EXPECT_STREQ(TextOf(list, 256), "Jane Doe");
    EXPECT_STREQ(TextOf(list, 253), "123-4567");
    EXPECT_STREQ(TextOf(list, 255), "001200003");
    EXPECT_STREQ(list.FindById(388)->name, "(MN Canon) AF Point Used");
    EXPECT_FALSE(list.FindById(388)->HasData());
}

TEST(MakerNoteRegistry, RegisteringTwiceAddsNoDuplicates)
{
    // Starts from an empty registry whatever ran before, so `once` is the size after a single
    // registration.
    FreeMakerNoteFields();
    RegisterMakerNoteFields();
    size_t once = MakerNoteFieldRegistry().size();
    RegisterMakerNoteFields();
    EXPECT_EQ(MakerNoteFieldRegistry().size(), once);
    CString name;
    GetExifFieldName(388, name);
    EXPECT_STREQ(name, "(MN Canon) AF Point Used");
    CMetaTagList list;
    ListExifFieldGroup(list, 96);
    EXPECT_NE(list.FindById(316), nullptr);
    // The same list is passed again and 316 is gone, so listing a group replaces what the list
    // held.
    ListExifFieldGroup(list, 3);
    EXPECT_EQ(list.FindById(316), nullptr);
    FreeMakerNoteFields();
    EXPECT_TRUE(MakerNoteFieldRegistry().empty());
    EXPECT_EQ(CreateCanonMakerNoteDecoder(nullptr), E_INVALIDARG);
}

} // namespace
