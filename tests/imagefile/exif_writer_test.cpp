// tests/imagefile/exif_writer_test.cpp
//
// The EXIF tag writer: every kind of edit keeps the file valid for exiftool, keeps the
// decoded pixels, the thumbnail and the maker note; every failure leaves the file as it was.
#include "imagefile/metadata/exif_writer.h"

#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/exif_reader.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/imagefile/tiff_builder.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

using namespace glimmora::test;

// The mark has 31 characters, so with one zero byte it fills the 32-byte value exactly. Tests use
// it to find the note in the raw file and to check that the tool still decodes it.
const std::string kNoteMark = "IMG:WRITER TEST IMAGE TYPE MARK";

// A Canon camera photo: IFD0, Exif IFD with a maker note, then exiftool adds a thumbnail.
std::string Photo(const std::string& name, bool mm, bool exifIfd = true)
{
    // mm picks the byte order, and the same builder encodes the note's own fields below, so note
    // and segment always agree.
    TiffBuilder b(mm);
    // Make is Canon so that exiftool takes the maker note for a Canon one and decodes it. Artist
    // (315) and Orientation (274) are the values the tests edit.
    b.ifds[0].entries = { b.Ascii(271, "Canon"), b.Ascii(272, "Canon Test"), b.Short(274, { 1 }),
        b.Ascii(315, "A fairly long artist name") };
    if (exifIfd) {
        int exif = b.AddIfd();
        b.ifds[0].entries.push_back(b.Pointer(34665, exif));
        // Canon note: tag 6 (image type, 32 bytes) inside the note itself, after the directory.
        std::string probe = b.Build();
        // First pass: the note is only zeros of its final size, 2 (entry count) + 12 (one entry) +
        // 4 (next offset) + 32 (text) = 50 bytes. This settles the layout before the real note is
        // known.
        b.ifds[exif].entries = { b.Rational(33434, 1, 125), b.Ascii(36867, "2021:01:02 03:04:05"),
            b.Undefined(37500, std::string(2 + 12 + 4 + 32, '\0')) };
        std::string layout = b.Build();
        // Holds only while the note is the last thing the builder puts out. An entry added behind
        // 37500 with a value of its own would move the note away from the last 50 bytes.
        size_t noteAt = layout.size() - (2 + 12 + 4 + 32);
        // One directory entry: tag 6, ASCII, 32 bytes. The text follows the 2 + 12 + 4 = 18 bytes
        // of directory, and its offset counts from the TIFF header, not from the note. That is why
        // a writer that moves the note would break it.
        std::string note
            = b.U16(1) + b.U16(6) + b.U16(2) + b.U32(32) + b.U32(DWORD(noteAt + 18)) + b.U32(0);
        std::string type = kNoteMark;
        type.resize(32, '\0');
        // Replaces the placeholder with a value of the same 50 bytes, so the final build has the
        // layout that was measured and noteAt stays right.
        b.ifds[exif].entries[2] = b.Undefined(37500, note + type);
    }
    std::string path = HomePath(name);
    WriteFileBytes(path, InsertExifSegment(MakeSmallJpeg(32, 24), b.Build()));
    return path;
}

// The picture through the product's own loader, in stored order (orientation edits must not
// touch the pixels).
std::string Pixels(const std::string& path)
{
    KitBitmapPtr bitmap
        = LoadImageFileEx(path.c_str(), nullptr, FALSE, TRUE, nullptr, nullptr, nullptr, TRUE);
    // A picture that no longer loads after an edit gives this text, which differs from the pixel
    // bytes taken before it.
    if (!bitmap)
        return "<no picture>";
    // Copies whole rows, BytesPerLine times Height, so that two pictures compare with a plain
    // string comparison.
    std::string bytes(
        reinterpret_cast<const char*>(bitmap->Data), size_t(bitmap->BytesPerLine) * bitmap->Height);
    return bytes;
}

// Keyed by the bare tag name: the group is dropped, and of several tags with one name the last one
// reported wins. Indexing the result with a missing name gives an empty text, so use count() to
// check that a tag is absent.
std::map<std::string, std::string> ToolTexts(const std::string& path)
{
    std::map<std::string, std::string> tags;
    for (const ToolTag& t : RunExifTool(path, false))
        tags[t.name] = t.value;
    return tags;
}

// Compared before and after failed writes, to show that no temporary file stays in the folder.
std::set<std::string> FolderFiles()
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(TempHome()))
        names.insert(e.path().filename());
    return names;
}

// What every successful edit must keep.
struct Before {
    // Takes the snapshot from the file as it is now, so construct it before the edit. The
    // initializers read the parameter, which hides the member of the same name.
    explicit Before(const std::string& path)
        : path(path)
        , pixels(Pixels(path))
        , problems(ExifToolProblems(path))
        , thumbnail(ExifToolBinary(path, "ThumbnailImage"))
        , bytes(ReadFileBytes(path))
    {
    }
    // Reads the file again and compares it with the snapshot. Validation messages must be the
    // same, not absent, so warnings the fixture already had do not fail a test. The raw bytes are
    // left out because an edit changes them; tests use them for the size.
    void ExpectKept() const
    {
        EXPECT_EQ(Pixels(path), pixels);
        EXPECT_EQ(ExifToolProblems(path), problems);
        EXPECT_EQ(ExifToolBinary(path, "ThumbnailImage"), thumbnail);
        CMetaTagList list;
        EXPECT_EQ(ReadExifMetadata(path.c_str(), list), S_OK);
    }
    std::string path, pixels;
    std::vector<std::string> problems;
    std::string thumbnail, bytes;
};

// Position in the whole file, npos when the mark is gone. The mark starts 18 bytes into the note,
// so an unchanged result means the note has not moved.
size_t NoteOffset(const std::string& path)
{
    return ReadFileBytes(path).find(kNoteMark);
}

// The parameter is the byte order handed to Photo: false for Intel, true for Motorola. Every test
// gets a freshly built photo in path.
class ExifWriter : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (!HaveExifTool())
            GTEST_SKIP() << "exiftool is missing (scripts/deps.sh installs it)";
        path = Photo("photo.jpg", GetParam());
        WriteFileBytes(HomePath("thumb.jpg"), MakeSmallJpeg(8, 6));
        // The tool rewrites the file here, so the offsets the tests start from are those it left,
        // not the ones Photo computed.
        ASSERT_TRUE(RunExifToolWrite(path, { "-ThumbnailImage<=" + HomePath("thumb.jpg") }));
        // Checks the starting point: the note must still decode and the thumbnail must be there
        // after the tool's rewrite. Otherwise later comparisons would prove nothing about the
        // writer.
        ASSERT_EQ(ToolTexts(path)["CanonImageType"], kNoteMark);
        ASSERT_FALSE(ExifToolBinary(path, "ThumbnailImage").empty());
    }
    std::string path;
};

TEST_P(ExifWriter, ShorterTextIsWrittenInPlace)
{
    // Taken before the write; ExpectKept at the end compares against it.
    Before before(path);
    int word = 0;
    ASSERT_EQ(WriteExifTags(
                  path.c_str(), { SetAsciiTagValue(315, "Short") }, kExifTargetIfd0, TRUE, &word),
        S_OK);
    // Rebuilding is allowed here but not needed: "Short" takes 6 bytes with its terminator, less
    // than the 25-character name it replaces. The equal file size shows that the old space was
    // used.
    EXPECT_EQ(ReadFileBytes(path).size(), before.bytes.size());
    EXPECT_EQ(NoteOffset(path), NoteOffset(before.path));
    EXPECT_EQ(ToolTexts(path)["Artist"], "Short");
    before.ExpectKept();
}

// Found by the fuzzer: a text as long as the old value's count (which counts the old text's
// terminator) was written in place without a terminator of its own. It now grows the value;
// where no rebuild is allowed it is refused and the file stays as it was.
TEST_P(ExifWriter, ATextAsLongAsTheOldCountKeepsItsTerminator)
{
    // The raw value as the product's reader stores it, terminator included, so its size is the
    // count that the new text is measured against.
    auto artistBytes = [&] {
        CMetaTagList list;
        EXPECT_EQ(ReadExifMetadata(path.c_str(), list), S_OK);
        const MetaFieldRecord* r = list.FindById(kMetaArtist);
        return r ? std::string(r->data.begin(), r->data.end()) : std::string();
    };
    const size_t oldCount = artistBytes().size();
    // A TIFF value of up to 4 bytes sits inside its directory entry. The test needs one stored
    // elsewhere, where an overrun would reach other data.
    ASSERT_GT(oldCount, 4u);
    // If the old count is 26, this is 26 letters that need 27 bytes with the terminator: one more
    // than the old space holds.
    const std::string text(oldCount, 'z');
    ASSERT_EQ(
        WriteExifTags(path.c_str(), { SetAsciiTagValue(315, text.c_str()) }, kExifTargetIfd0, TRUE),
        S_OK);
    EXPECT_EQ(artistBytes(), text + '\0');
    EXPECT_EQ(ToolTexts(path)["Artist"], text);

    const std::string before = ReadFileBytes(path);
    int word = 0;
    // The value now counts one byte more than text. Adding a letter makes the new text as long as
    // that count again, so its terminator has no room, and FALSE forbids the rebuild that would
    // make some.
    EXPECT_EQ(WriteExifTags(path.c_str(), { SetAsciiTagValue(315, (text + 'y').c_str()) },
                  kExifTargetIfd0, FALSE, &word),
        E_FAIL);
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_P(ExifWriter, OrientationWithoutRebuild)
{
    Before before(path);
    // A single SHORT lies inside the directory entry, so replacing 1 by 6 needs no space and works
    // even with rebuilding forbidden.
    ASSERT_EQ(WriteExifShortTag(path.c_str(), 274, 6, kExifTargetIfd0, FALSE), S_OK);
    EXPECT_EQ(ReadFileBytes(path).size(), before.bytes.size());
    WORD orientation = 0;
    EXPECT_EQ(ReadExifOrientation(path.c_str(), &orientation), S_OK);
    EXPECT_EQ(orientation, 6);
    before.ExpectKept();
}

TEST_P(ExifWriter, NewTagsRebuildAroundTheMakerNote)
{
    Before before(path);
    size_t note = NoteOffset(path);
    ExifTagList tags = { SetAsciiTagValue(33432, "A new copyright that is rather long"),
        SetAsciiTagValue(315, "An artist name longer than the one before it") };
    ASSERT_EQ(WriteExifTags(path.c_str(), tags, kExifTargetIfd0, TRUE), S_OK);
    EXPECT_NE(ReadFileBytes(path).size(), before.bytes.size());
    // The size changed but the note must stand where it stood, because the offset inside it counts
    // from the TIFF header and the writer has to lay everything else around it.
    EXPECT_EQ(NoteOffset(path), note);
    auto texts = ToolTexts(path);
    EXPECT_EQ(texts["Copyright"], "A new copyright that is rather long");
    EXPECT_EQ(texts["Artist"], "An artist name longer than the one before it");
    EXPECT_EQ(texts["CanonImageType"], kNoteMark);
    EXPECT_EQ(texts["Make"], "Canon");
    before.ExpectKept();

    // A tag of the Exif IFD, then its removal: the segment shrinks, the rest stays.
    ASSERT_EQ(WriteExifTags(path.c_str(), { SetAsciiTagValue(36868, "2022:02:02 02:02:02") },
                  kExifTargetExifIfd, TRUE),
        S_OK);
    EXPECT_EQ(ToolTexts(path)["CreateDate"], "2022:02:02 02:02:02");
    // Measured after CreateDate was added, so the comparison below sees only the effect of the
    // removal.
    size_t size = ReadFileBytes(path).size();
    ASSERT_EQ(RemoveExifTags(path.c_str(), { 36867 }, kExifTargetExifIfd), S_OK);
    EXPECT_LT(ReadFileBytes(path).size(), size);
    texts = ToolTexts(path);
    // Asked with count() because indexing would insert the name with an empty text.
    EXPECT_EQ(texts.count("DateTimeOriginal"), 0u);
    EXPECT_EQ(texts["CreateDate"], "2022:02:02 02:02:02");
    EXPECT_EQ(texts["ExposureTime"], "1/125");
    EXPECT_EQ(NoteOffset(path), note);
    // The snapshot dates from before the first edit, so this covers the addition, the second
    // addition and the removal together.
    before.ExpectKept();
}

TEST_P(ExifWriter, FailuresLeaveTheFileAsItWas)
{
    // Listed before any write, so whatever a failed attempt leaves behind shows up in the last
    // comparison.
    auto files = FolderFiles();
    std::string original = ReadFileBytes(path);
    int word = 0;
    // Too long for the segment.
    EXPECT_EQ(
        WriteExifTags(path.c_str(), { SetAsciiTagValue(270, std::string(70000, 'x').c_str()) },
            kExifTargetIfd0, TRUE, &word),
        E_FAIL);
    // -3 stands for a result that does not fit: a JPEG segment has a 16-bit length, at most 65535
    // bytes, and the text alone has 70000.
    EXPECT_EQ(word, -3);
    // A longer text where no rebuild is allowed.
    EXPECT_EQ(WriteExifTags(path.c_str(), { SetAsciiTagValue(315, std::string(200, 'y').c_str()) },
                  kExifTargetIfd0, FALSE, &word),
        E_FAIL);
    // A tag that is not there, in place only.
    EXPECT_EQ(WriteExifShortTag(path.c_str(), 41985, 1, kExifTargetExifIfd, FALSE, &word), E_FAIL);
    // One comparison covers all three refused writes above.
    EXPECT_EQ(ReadFileBytes(path), original);

    // Read-only.
    SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_READONLY);
    // This edit would succeed on a writable file, since the entry exists and a SHORT fits in it.
    // Only the attribute stands in the way, and -1 reports that.
    EXPECT_EQ(WriteExifShortTag(path.c_str(), 274, 3, kExifTargetIfd0, TRUE, &word), E_FAIL);
    EXPECT_EQ(word, -1);
    SetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFileBytes(path), original);

    // A JPEG without Exif segment.
    std::string plain = HomePath("plain.jpg");
    WriteFileBytes(plain, MakeSmallJpeg());
    std::string plainBytes = ReadFileBytes(plain);
    // The writer does not add an Exif segment to a JPEG that has none, even with rebuilding
    // allowed. It answers -2, the same word as for a damaged structure.
    EXPECT_EQ(WriteExifShortTag(plain.c_str(), 274, 3, kExifTargetIfd0, TRUE, &word), E_FAIL);
    EXPECT_EQ(word, -2);
    EXPECT_EQ(RemoveExifTags(plain.c_str(), { 274 }, kExifTargetIfd0, &word), E_FAIL);
    EXPECT_EQ(ReadFileBytes(plain), plainBytes);
    EXPECT_EQ(
        WriteExifShortTag(HomePath("missing.jpg").c_str(), 274, 3, kExifTargetIfd0, TRUE, &word),
        E_FAIL);
    // For a file that cannot be found the word is the positive system error code, not one of the
    // negative values.
    EXPECT_EQ(word, int(ERROR_FILE_NOT_FOUND));
    // The test made this file itself. Any other new name, such as a temporary file or a created
    // missing.jpg, fails the comparison.
    files.insert("plain.jpg");
    EXPECT_EQ(FolderFiles(), files);
}

// The names replace the index in the test's name, so a failure tells which byte order it concerns.
INSTANTIATE_TEST_SUITE_P(ByteOrders, ExifWriter, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "Motorola" : "Intel"; });

// A TIFF file without Exif IFD receives one when a date of the Exif IFD is written.
TEST(ExifWriterTiff, ExifIfdIsCreatedAndPixelsKept)
{
    REQUIRE_EXIFTOOL();
    std::string path = HomePath("picture.tif");
    ASSERT_TRUE(RunConvert({ "-size", "13x7", "gradient:red-blue", "-compress", "none", path }));
    std::string pixels = Pixels(path);
    auto problems = ExifToolProblems(path);
    ASSERT_EQ(WriteExifTags(path.c_str(), { SetAsciiTagValue(36867, "2020:01:01 01:01:01") },
                  kExifTargetExifIfd, TRUE),
        S_OK);
    // A second edit, now in IFD0, on the file the first one has already rebuilt; both tags must be
    // readable afterwards.
    ASSERT_EQ(WriteExifTags(
                  path.c_str(), { SetAsciiTagValue(315, "Tiff Artist") }, kExifTargetIfd0, TRUE),
        S_OK);
    auto texts = ToolTexts(path);
    EXPECT_EQ(texts["DateTimeOriginal"], "2020:01:01 01:01:01");
    EXPECT_EQ(texts["Artist"], "Tiff Artist");
    EXPECT_EQ(Pixels(path), pixels);
    EXPECT_EQ(ExifToolProblems(path), problems);
    // Writes a new picture over the same path, without the tags added above, so the pixels have to
    // be taken again before the LZW round.
    ASSERT_TRUE(RunConvert({ "-size", "13x7", "gradient:red-blue", "-compress", "lzw", path }));
    pixels = Pixels(path);
    ASSERT_EQ(
        WriteExifTags(path.c_str(), { SetAsciiTagValue(315, "Lzw Artist") }, kExifTargetIfd0, TRUE),
        S_OK);
    EXPECT_EQ(Pixels(path), pixels);
    EXPECT_EQ(ToolTexts(path)["Artist"], "Lzw Artist");
}

// Low byte first whatever the host's order: 42 becomes 2A 00, as the "II" header requires.
std::string ExifWriterLe16(WORD v)
{
    return std::string { char(v), char(v >> 8) };
}
std::string ExifWriterLe32(DWORD v)
{
    return ExifWriterLe16(WORD(v)) + ExifWriterLe16(WORD(v >> 16));
}
// One 12-byte directory entry: tag, type, count and a 4-byte slot. The slot holds the value itself
// when it fits, else its offset: type 2, count 2, value 0x41 is the text "A" with its terminator.
std::string ExifWriterEntry(WORD tag, WORD type, DWORD count, DWORD value)
{
    return ExifWriterLe16(tag) + ExifWriterLe16(type) + ExifWriterLe32(count)
        + ExifWriterLe32(value);
}

TEST(ExifWriterDamaged, RefusesWithoutWriting)
{
    // The header takes 8 bytes and IFD0 starts at 8. With one entry the directory ends at 26 (8 +
    // 2 + 12 + 4), with two at 38; the offsets in the cases below are built on these numbers.
    const std::string head = "II" + ExifWriterLe16(42) + ExifWriterLe32(8);
    // Both loops lead back to offset 8, IFD0 itself. 0x40000000 strips of 4 bytes make 2^32, which
    // wraps to 0 in 32 bits, so a size check must not multiply in that width. The overlapping
    // blocks cover 38 to 45 and 40 to 47, both inside the file, so only their overlap is wrong.
    // The SubIFDs case has a well-formed empty directory at 26 and is refused all the same.
    const std::pair<const char*, std::string> cases[] = {
        { "truncated IFD", head + ExifWriterLe16(3) + ExifWriterEntry(315, 2, 3, 0x41) },
        { "IFD0 past the end", "II" + ExifWriterLe16(42) + ExifWriterLe32(0x7FFFFFF0) },
        { "sub-IFD loop",
            head + ExifWriterLe16(1) + ExifWriterEntry(34665, 4, 1, 8) + ExifWriterLe32(0) },
        { "chain loop",
            head + ExifWriterLe16(1) + ExifWriterEntry(315, 2, 2, 0x41) + ExifWriterLe32(8) },
        { "strip past the end",
            head + ExifWriterLe16(2) + ExifWriterEntry(273, 4, 1, 0x7FFFFFF0)
                + ExifWriterEntry(279, 4, 1, 16) + ExifWriterLe32(0) },
        { "absurd strip count",
            head + ExifWriterLe16(2) + ExifWriterEntry(273, 4, 0x40000000, 26)
                + ExifWriterEntry(279, 4, 0x40000000, 26) + ExifWriterLe32(0) },
        { "thumbnail past the end",
            head + ExifWriterLe16(2) + ExifWriterEntry(513, 4, 1, 40)
                + ExifWriterEntry(514, 4, 1, 0x7FFFFFFF) + ExifWriterLe32(0) },
        { "overlapping fixed blocks",
            head + ExifWriterLe16(2) + ExifWriterEntry(37500, 7, 8, 38)
                + ExifWriterEntry(37510, 7, 8, 40) + ExifWriterLe32(0) + std::string(20, 'z') },
        { "SubIFDs",
            head + ExifWriterLe16(1) + ExifWriterEntry(330, 4, 1, 26) + ExifWriterLe32(0)
                + ExifWriterLe16(0) + ExifWriterLe32(0) },
    };
    for (const auto& c : cases) {
        for (bool jpeg : { false, true }) {
            std::string path = HomePath(jpeg ? "bad.jpg" : "bad.tif");
            // The same bytes serve for both containers, because Exif offsets count from the TIFF
            // header inside the segment.
            std::string bytes = jpeg ? InsertExifSegment(MakeSmallJpeg(), c.second) : c.second;
            WriteFileBytes(path, bytes);
            int word = 0;
            // The 25-character name never fits the 4-byte slot of the cases that have an Artist,
            // and the others lack the entry. Each case therefore needs a rebuild, which has to go
            // through the whole structure.
            EXPECT_EQ(
                WriteExifTags(path.c_str(), { SetAsciiTagValue(315, "A much longer artist name") },
                    kExifTargetIfd0, TRUE, &word),
                E_FAIL)
                << c.first << (jpeg ? " (JPEG)" : "");
            // -2 means the structure was refused, unlike -3, where it is sound but the result does
            // not fit.
            EXPECT_EQ(word, -2) << c.first;
            EXPECT_EQ(ReadFileBytes(path), bytes) << c.first;
        }
    }
}

} // namespace

namespace {

// A segment whose fixed maker note splits the space so that a grown structure finds no room
// on either side, though its size is well below the limit: nothing is written.
TEST(ExifWriterLayout, NoRoomAroundFixedBlocksLeavesTheFile)
{
    // The values take about 55000 of the 65535 bytes a segment can have. The new entry and its
    // text need about 20 more, but the space before the fixed note is full, and the 10000 or so
    // behind it cannot take the 25000-byte description.
    TiffBuilder b(false);
    b.ifds[0].entries
        = { b.Ascii(270, std::string(25000, 'd')), b.Undefined(37500, std::string(30000, 'n')) };
    std::string path = HomePath("crowded.jpg");
    WriteFileBytes(path, InsertExifSegment(MakeSmallJpeg(), b.Build()));
    std::string before = ReadFileBytes(path);
    int word = 0;
    EXPECT_EQ(WriteExifTags(
                  path.c_str(), { SetAsciiTagValue(315, "Someone") }, kExifTargetIfd0, TRUE, &word),
        E_FAIL);
    EXPECT_EQ(word, -3);
    EXPECT_EQ(ReadFileBytes(path), before);
}

// The JPEG thumbnail of a TIFF file moves with the rebuild and its offset follows it.
TEST(ExifWriterLayout, TiffThumbnailIsPlacedAndPatched)
{
    std::string thumb = MakeSmallJpeg(8, 6);
    // 2 x 2 pixels of 3 bytes, 12 in all, with the same value everywhere, so the final check does
    // not depend on the order of rows or channels.
    std::string pixels(2 * 2 * 3, '\x55');
    TiffBuilder b(true);
    int ifd1 = b.AddIfd();
    b.ifds[0].next = ifd1;
    // Fills both directories for the given positions of the strip and the thumbnail. It is called
    // twice, because the positions depend on the size of the directories, which does not depend on
    // the positions.
    auto lay = [&](DWORD pixelsAt, DWORD thumbAt) {
        TiffEntry strip = b.Long(273, { 0 });
        // The value is emptied so that the entry carries rawValue, an offset to data appended
        // outside the builder. The thumbnail's entry does the same.
        strip.value.clear();
        strip.rawValue = pixelsAt;
        b.ifds[0].entries = { b.Long(256, { 2 }), b.Long(257, { 2 }), b.Short(258, { 8, 8, 8 }),
            b.Short(259, { 1 }), b.Short(262, { 2 }), strip, b.Short(277, { 3 }),
            b.Long(278, { 2 }), b.Long(279, { DWORD(pixels.size()) }) };
        TiffEntry offset = b.Long(513, { 0 });
        offset.value.clear();
        offset.rawValue = thumbAt;
        b.ifds[ifd1].entries
            = { b.Short(259, { 6 }), offset, b.Long(514, { DWORD(thumb.size()) }) };
    };
    lay(0, 0);
    // The appended data starts where the built part ends: pixels at this offset, the thumbnail 12
    // bytes later. The file written below must keep that order.
    DWORD at = DWORD(b.Build().size());
    lay(at, at + DWORD(pixels.size()));
    std::string path = HomePath("thumbed.tif");
    WriteFileBytes(path, b.Build() + pixels + thumb);
    // Without the tool this list stays empty and is not compared, so the test still checks the
    // bytes and the decoded picture.
    const std::vector<std::string> problems
        = HaveExifTool() ? ExifToolProblems(path) : std::vector<std::string>();
    ASSERT_EQ(WriteExifTags(path.c_str(),
                  { SetAsciiTagValue(315, "An artist whose name makes the file grow") },
                  kExifTargetIfd0, TRUE),
        S_OK);
    std::string after = ReadFileBytes(path);
    // Shows that the thumbnail's bytes survived somewhere in the file; the tool's extraction below
    // shows that the patched offset leads to them.
    EXPECT_NE(after.find(thumb), std::string::npos);
    if (HaveExifTool()) {
        EXPECT_EQ(ExifToolBinary(path, "ThumbnailImage"), thumb);
        EXPECT_EQ(ToolTexts(path)["Artist"], "An artist whose name makes the file grow");
        EXPECT_EQ(ExifToolProblems(path), problems);
    }
    // The picture itself still decodes to the same pixels.
    KitBitmapPtr bitmap
        = LoadImageFileEx(path.c_str(), nullptr, FALSE, TRUE, nullptr, nullptr, nullptr, TRUE);
    ASSERT_NE(bitmap, nullptr);
    // The appended pixels are all 0x55, so a first byte of that value shows that the strip offset
    // still leads to them after the rebuild.
    EXPECT_EQ(bitmap->Data[0], 0x55);
}

// Found by the fuzzer: a big-endian TIFF whose Artist value claims to stand at offset 0, over
// the file's own header. Writing the shorter Artist "in place" there overwrote the header and
// left a file no reader could open, reported as success. The write is now refused and the
// file stays as it was.
TEST(ExifWriterReplay, AValueStoredOverTheHeaderIsNotWrittenInPlace)
{
    static const BYTE kFile[] = {
        0x4D,
        0x4D,
        0x00,
        0x2A,
        0x00,
        0x00,
        0x00,
        0x08,
        0x00,
        0x06,
        0x01,
        0x0F,
        0x00,
        0x02,
        0x00,
        0x00,
        0x00,
        0x0A,
        0x00,
        0x00,
        0x00,
        0x56,
        0x01,
        0x10,
        0x00,
        0x02,
        0x00,
        0x00,
        0x00,
        0x0B,
        0x00,
        0x00,
        0x00,
        0x60,
        0x01,
        0x12,
        0x00,
        0x03,
        0x00,
        0x00,
        0x00,
        0x01,
        0x00,
        0x06,
        0x00,
        0x00,
        0x01,
        0x32,
        0x00,
        0x02,
        0x00,
        0x00,
        0x00,
        0x14,
        0x00,
        0x00,
        0x00,
        0x6C,
        0x01,
        0x3B,
        0x00,
        0x02,
        0x00,
        0x00,
        0x00,
        0x4F,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x00,
        0x04,
        0x00,
        0x00,
        0x00,
        0x01,
        0x00,
        0x00,
        0x00,
        0xA0,
        0x00,
        0x00,
        0x00,
        0x00,
        0x53,
        0x65,
        0x65,
        0x64,
        0x20,
        0x6D,
        0x61,
        0x6B,
        0x65,
        0x00,
        0x53,
        0x65,
        0x65,
        0x64,
        0x20,
        0x6D,
        0x6F,
        0x64,
        0x65,
        0x6C,
        0x00,
        0x00,
        0x32,
        0x30,
        0x32,
        0x30,
        0x3A,
        0x30,
        0x31,
        0x3A,
        0x30,
        0x32,
        0x20,
        0x30,
        0x33,
        0x3A,
        0x30,
        0x34,
        0x3A,
        0x30,
        0x35,
        0x00,
        0x53,
        0x65,
        0x65,
        0x64,
        0x20,
        0x61,
        0x72,
        0x74,
        0x69,
        0x73,
        0x74,
        0x20,
        0x77,
        0x69,
        0x74,
        0x68,
        0x20,
        0x61,
        0x20,
        0x6C,
        0x6F,
        0x6E,
        0x67,
        0x65,
        0x72,
        0x20,
        0x6E,
        0x61,
        0x6D,
        0x65,
        0x00,
        0x00,
        0x00,
        0x07,
        0x88,
        0x27,
        0x00,
        0x03,
        0x00,
        0x00,
        0x00,
        0x01,
        0x00,
        0xC8,
        0x00,
        0x00,
        0x90,
        0x00,
        0x00,
        0x07,
        0x00,
        0x00,
        0x00,
        0x04,
        0x30,
        0x32,
        0x33,
        0x30,
        0x90,
        0x03,
        0x00,
        0x02,
        0x00,
        0x00,
        0x00,
        0x14,
        0x00,
        0x00,
        0x00,
        0xFA,
        0x92,
        0x91,
        0x00,
        0x02,
        0x00,
        0x00,
        0x00,
        0x03,
        0x32,
        0x35,
        0x00,
        0x00,
        0xA0,
        0x00,
        0x00,
        0x07,
        0x00,
        0x00,
        0x00,
        0x04,
        0x30,
        0x31,
        0x30,
        0x30,
        0xA0,
        0x01,
        0x00,
        0x03,
        0x00,
        0x00,
        0x00,
        0x01,
        0xFF,
        0xFF,
        0x00,
        0x00,
        0xA0,
        0x02,
        0x00,
        0x04,
        0x00,
        0x00,
        0x00,
        0x01,
        0x00,
        0x00,
        0x00,
        0x0C,
        0x00,
        0x00,
        0x00,
        0x00,
        0x32,
        0x30,
        0x32,
        0x30,
        0x3A,
        0x30,
        0x31,
        0x3A,
        0x30,
        0x32,
        0x20,
        0x30,
        0x33,
        0x3A,
        0x30,
        0x34,
        0x3A,
        0x30,
        0x35,
        0x00,
    };
    // Guards the table against a lost or added byte, which would shift everything behind it away
    // from the offsets that point there.
    static_assert(sizeof kFile == 270);
    const std::string path = HomePath("artist_over_header.tif");
    // The length is passed explicitly because the data contains zero bytes, where a plain C string
    // would end.
    WriteFileBytes(path, std::string(reinterpret_cast<const char*>(kFile), sizeof kFile));
    CMetaTagList before;
    // The reader accepts this file, so the refusal below comes from the writer's own check and not
    // from a file that cannot be read at all.
    ASSERT_EQ(ReadExifMetadata(path.c_str(), before), S_OK);
    int errorWord = 0;
    EXPECT_EQ(WriteExifTags(path.c_str(), { SetAsciiTagValue(315, "Fuzzed artist name") },
                  kExifTargetIfd0, TRUE, &errorWord),
        E_FAIL);
    // Refused as a bad structure although TRUE would allow a rebuild: the writer does not fall
    // back to one here.
    EXPECT_EQ(errorWord, -2);
    EXPECT_EQ(ReadFileBytes(path), std::string(reinterpret_cast<const char*>(kFile), sizeof kFile));
    CMetaTagList after;
    EXPECT_EQ(ReadExifMetadata(path.c_str(), after), S_OK);
}

} // namespace
