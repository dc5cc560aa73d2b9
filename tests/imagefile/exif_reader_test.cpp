// tests/imagefile/exif_reader_test.cpp
//
// The EXIF file reader: structures built by code and by exiftool, checked field by field
// against exiftool's reading; damaged structures as a table of cases.
#include "imagefile/metadata/exif_reader.h"

#include "imagefile/metadata/maker_notes.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/imagefile/tiff_builder.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

namespace {

using namespace glimmora::test;

// The camera photo every comparison starts from: IFD0 text fields, an Exif IFD with one
// value of each formatter kind, an IFD1 with a second date.
std::string RichTiff(
    bool mm, const std::string& makerNote = "", const std::string& make = "Glimmora Cam")
{
    // IFD0 exists from the start, and AddIfd returns the index of each further IFD. The indices
    // are needed at once, because IFD0 refers to both others: the Exif IFD through the pointer in
    // tag 34665, IFD1 through its next link.
    TiffBuilder b(mm);
    int exif = b.AddIfd();
    int ifd1 = b.AddIfd();
    b.ifds[0].entries = { b.Ascii(270, "A test picture"), b.Ascii(271, make),
        b.Ascii(272, "Model 7"), b.Short(274, { 6 }), b.Ascii(305, "Camera firmware 1.0"),
        b.Ascii(306, "2021:03:04 05:06:07"), b.Ascii(315, "Jane Roe"),
        b.Ascii(33432, "(c) 2021 Jane Roe"), b.Pointer(34665, exif) };
    b.ifds[0].next = ifd1;
    // Both AddIfd calls are done by now, so the set of IFDs no longer changes while this reference
    // is in use.
    std::vector<TiffEntry>& e = b.ifds[exif].entries;
    // Type 10 marks a signed rational. DWORD(-1) over 3 is then read back as -1/3 and shown as
    // "-0.33". The sub-second text "25" in tag 37521 ends up joined to the original date.
    e = { b.Rational(33434, 1, 250), b.Rational(33437, 28, 10), b.Short(34850, { 2 }),
        b.Short(34855, { 100, 200 }), b.Undefined(36864, "0221"),
        b.Ascii(36867, "2021:03:04 05:06:07"), b.Ascii(36868, "2021:03:04 05:06:08"),
        b.Rational(37377, 8, 1, 10), b.Rational(37378, 5, 1), b.Rational(37379, DWORD(-3), 2, 10),
        b.Rational(37380, DWORD(-1), 3, 10), b.Rational(37381, 3, 1), b.Rational(37382, 25, 10),
        b.Short(37383, { 5 }), b.Short(37384, { 1 }), b.Short(37385, { 0x19 }),
        b.Rational(37386, 50, 1), b.Undefined(37510, std::string("ASCII\0\0\0Nice light", 18)),
        b.Ascii(37521, "25"), b.Undefined(40960, "0100"), b.Short(40961, { 1 }),
        b.Rational(41486, 3000, 1), b.Rational(41487, 3000, 1), b.Short(41492, { 10, 20 }),
        b.Short(41495, { 2 }), b.Undefined(41728, std::string(1, '\3')),
        b.Undefined(41729, std::string(1, '\1')) };
    // An empty string means no maker note entry at all, not an entry of zero length.
    if (!makerNote.empty())
        e.push_back(b.Undefined(37500, makerNote));
    // This date differs from the one in IFD0 on purpose: if a later IFD could overwrite an earlier
    // value, 1999 would show up in the result.
    b.ifds[ifd1].entries = { b.Ascii(306, "1999:01:01 00:00:00"), b.Short(259, { 6 }) };
    return b.Build();
}

// Wraps the TIFF structure in the Exif segment of a small JPEG and returns the path for the
// reader. The text in before holds whole segments that are placed ahead of the Exif segment.
std::string WriteJpeg(
    const std::string& name, const std::string& tiff, const std::string& before = "")
{
    std::string path = HomePath(name);
    WriteFileBytes(path, InsertExifSegment(MakeSmallJpeg(), tiff, before));
    return path;
}

// Null means that the reader made no record with this id, which CompareWithTool reports as "not
// read".
const MetaFieldRecord* Find(const CMetaTagList& list, int id)
{
    return list.FindById(id);
}

// Our raw value against exiftool's number or text (-n) for one field.
void ExpectSameValue(const MetaFieldRecord& r, const ToolTag& t)
{
    std::string data(r.data.begin(), r.data.end());
    SCOPED_TRACE(std::string(r.name) + " / " + t.name);
    // Some fields are picked by id first, because their bytes have a meaning that the TIFF type
    // alone doesn't tell. The rest are compared by type.
    switch (r.id) {
    case 21:
    case 158: // versions: four digits
        EXPECT_EQ(data, t.value);
        return;
    case 37: // user comment: after the 8-byte character code
        ASSERT_GE(data.size(), 8u);
        // The tool leaves the character code out of its value, so only the text from the ninth
        // byte on is compared.
        EXPECT_EQ(data.substr(8), t.value);
        return;
    case 172:
    case 173:
        ASSERT_EQ(data.size(), 1u);
        // The byte is a number, not a character: '\3' must match the tool's "3".
        EXPECT_EQ(std::to_string(data[0]), t.value);
        return;
    }
    switch (r.type) {
    case kTiffAscii:
        // Going through c_str() cuts at the first NUL, so the terminator and any padding after it
        // don't count as a difference.
        EXPECT_EQ(std::string(data.c_str()), t.value);
        return;
    case kTiffShort: {
        std::string joined;
        // The tool prints a list of numbers with spaces between them, so 100 and 200 are joined to
        // "100 200". A single odd byte at the end would be ignored.
        for (size_t i = 0; i + 2 <= data.size(); i += 2) {
            WORD v;
            std::memcpy(&v, data.data() + i, 2);
            joined += (joined.empty() ? "" : " ") + std::to_string(v);
        }
        EXPECT_EQ(joined, t.value);
        return;
    }
    case kTiffRational:
    case kTiffSRational: {
        ASSERT_EQ(data.size(), 8u);
        DWORD n, d;
        std::memcpy(&n, data.data(), 4);
        std::memcpy(&d, data.data() + 4, 4);
        // The record keeps the raw bits, so the type decides the sign. For -1/3 the unsigned
        // reading would be 4294967295 / 3.
        double ours = r.type == kTiffRational ? double(n) / d : double(LONG(n)) / double(LONG(d));
        double theirs = std::atof(t.value.c_str());
        // The tool gives APEX values as seconds and F-numbers.
        if (r.id == 24)
            ours = std::pow(2.0, -ours);
        else if (r.id == 25 || r.id == 28)
            ours = std::pow(2.0, ours / 2);
        // The tolerance is absolute up to 1 and relative above it, since the tool prints a limited
        // number of digits. A focal plane resolution of 3000 may differ by 0.003.
        EXPECT_NEAR(ours, theirs, 1e-6 * std::max(1.0, std::fabs(theirs))) << t.value;
        return;
    }
    default:
        // A type without a comparison counts as a failure, so a field of a new type can't pass
        // unchecked.
        ADD_FAILURE() << "no comparison for type " << r.type;
    }
}

// Our text against the tool's where both say the same thing their own way: plain texts
// alike, F-numbers and exposure times with our prefix and unit. The tool's texts of the
// enumerations (flash, metering ...) are its own wording, so those are compared as numbers.
void ExpectSameText(const MetaFieldRecord& r, const ToolTag& t)
{
    SCOPED_TRACE(std::string(r.name) + " / " + t.name + " (text)");
    const ExifFieldRow* row = FindExifFieldById(r.id);
    // Only texts taken over unchanged are compared here. A formatter rewords its value, a field
    // with a parent is shown within that parent, and the date 22 may have sub-seconds added, as in
    // "05:06:07.25".
    if (r.type == kTiffAscii && !row->formatter && row->parentId == -1 && r.id != 22 && r.id != 23) {
        CString ours = r.text;
        // Trailing blanks on our side are not counted as a difference.
        ours.TrimRight();
        EXPECT_EQ(std::string(ours), t.value);
    } else if (r.id == 35) {
        // The tool always shows one decimal ("4.0"), we show none for whole numbers.
        std::string theirs = t.value;
        // "4.0" is cut to "4" and must match our "F4"; "2.8" stays whole and must match "F2.8".
        if (theirs.size() > 2 && theirs.compare(theirs.size() - 2, 2, ".0") == 0)
            theirs.resize(theirs.size() - 2);
        EXPECT_EQ(std::string(r.text), "F" + theirs);
    } else if (r.id == 34 && t.value.find('/') != std::string::npos) {
        // Reached only when the tool shows a fraction: its "1/250" must be our "1/250 sec". Times
        // it writes as plain numbers are checked by value alone.
        EXPECT_EQ(std::string(r.text), t.value + " sec");
    }
}

// Every field of the table that exiftool reports in IFD0 or the Exif IFD: same value, and the
// same text where the wording is shared.
int CompareWithTool(const std::string& path)
{
    // The tool is run twice on the same file, first for its display texts, then for plain numbers.
    // The second run drives the comparison, and the texts of the first are looked up by tag
    // number.
    CMetaTagList list;
    EXPECT_EQ(ReadExifMetadata(path.c_str(), list), S_OK);
    std::map<int, std::string> texts;
    for (const ToolTag& t : RunExifTool(path, false))
        if (t.group == "IFD0" || t.group == "ExifIFD")
            texts[t.id] = t.value;
    int compared = 0;
    for (const ToolTag& t : RunExifTool(path, true)) {
        // IFD1 and the maker note groups are passed over. The reader keeps the value of IFD0 when
        // a tag appears again, so the second date in IFD1 has nothing to be compared with.
        if (t.group != "IFD0" && t.group != "ExifIFD")
            continue;
        // Tags that the field table lacks or hides are no error, since no record is expected for
        // them. The maker note is a block of bytes with no value to compare.
        const ExifFieldRow* row = FindExifFieldByTag(WORD(t.id));
        if (!row || row->hidden || row->id == kMetaMakerNote)
            continue;
        const MetaFieldRecord* r = Find(list, row->id);
        if (!r) {
            // The loop goes on after a missing field, so one run names every field that was not
            // read.
            ADD_FAILURE() << "not read: " << t.name;
            continue;
        }
        ExpectSameValue(*r, t);
        ExpectSameText(*r, { t.group, t.id, t.name, texts[t.id] });
        ++compared;
    }
    // The callers demand a minimum count. Without it, a tool run that reported nothing would
    // compare nothing and still pass.
    return compared;
}

TEST(ExifReaderAgainstTool, BuiltStructuresInBothByteOrders)
{
    REQUIRE_EXIFTOOL();
    // The same fields are written in both byte orders, so an error in swapping shows as a
    // difference in one of the two runs.
    for (bool mm : { false, true }) {
        std::string path = WriteJpeg(mm ? "mm.jpg" : "ii.jpg", RichTiff(mm));
        EXPECT_GE(CompareWithTool(path), 30) << (mm ? "MM" : "II");
    }
}

TEST(ExifReaderAgainstTool, StructuresWrittenByTheTool)
{
    REQUIRE_EXIFTOOL();
    for (const char* order : { "II", "MM" }) {
        std::string path = HomePath(std::string("tool_") + order + ".jpg");
        // The file starts without any EXIF data, so the tool builds the whole structure itself and
        // the reader meets a layout that TiffBuilder had no part in.
        WriteFileBytes(path, MakeSmallJpeg());
        // A # after a tag name makes the tool take the value as a raw number instead of looking it
        // up among its texts: Orientation#=8 stores 8.
        ASSERT_TRUE(RunExifToolWrite(path,
            { std::string("-ExifByteOrder=") + order, "-EXIF:Artist=Tool Artist",
                "-EXIF:Copyright=Tool Copyright", "-EXIF:Make=ToolMake", "-EXIF:Model=ToolModel",
                "-EXIF:ImageDescription=Tool description", "-EXIF:Software=Tool 2",
                "-EXIF:ModifyDate=2020:02:03 04:05:06",
                "-EXIF:DateTimeOriginal=2020:02:03 04:05:06", "-EXIF:SubSecTimeOriginal=5",
                "-EXIF:ExposureTime=0.01", "-EXIF:FNumber=4", "-EXIF:ExposureProgram#=3",
                "-EXIF:ISO=400", "-EXIF:ShutterSpeedValue=0.001", "-EXIF:ApertureValue=5.6",
                "-EXIF:ExposureCompensation=-0.5", "-EXIF:MaxApertureValue=2",
                "-EXIF:MeteringMode#=2", "-EXIF:LightSource#=4", "-EXIF:Flash#=16",
                "-EXIF:FocalLength=35", "-EXIF:SubjectDistance=12.5", "-EXIF:ColorSpace#=65535",
                "-EXIF:Orientation#=8", "-EXIF:UserComment=Written by the tool",
                "-EXIF:SensingMethod#=2", "-EXIF:FocalPlaneXResolution=1000",
                "-EXIF:SubjectLocation=5 6" }));
        EXPECT_GE(CompareWithTool(path), 25) << order;
        CMetaTagList list;
        ASSERT_EQ(ReadExifMetadata(path.c_str(), list), S_OK);
        // The records must exist before their texts are read below. The expected texts follow from
        // the values written: exposure 0.01 is 1/100, -0.5 is shown with two decimals, and flash
        // 16 has bit 0 clear, so "Not fired".
        for (int id : { kMetaOrientation, 34, 27, 32 })
            ASSERT_NE(Find(list, id), nullptr) << id;
        EXPECT_STREQ(Find(list, kMetaOrientation)->text, "rotated -90");
        EXPECT_STREQ(Find(list, 34)->text, "1/100 sec");
        EXPECT_STREQ(Find(list, 27)->text, "-0.50");
        EXPECT_STREQ(Find(list, 32)->text, "Not fired");
    }
}

TEST(ExifReader, TextsAndFirstValueWins)
{
    for (bool mm : { false, true }) {
        // The fixed texts below need no external tool. They must come out alike for both byte
        // orders, because the raw values are turned to host order as they are read.
        std::string path = WriteJpeg("texts.jpg", RichTiff(mm));
        CMetaTagList list;
        ASSERT_EQ(ReadExifMetadata(path.c_str(), list), S_OK);
        EXPECT_STREQ(Find(list, kMetaOrientation)->text, "rotated +90");
        EXPECT_STREQ(Find(list, 34)->text, "1/250 sec");
        EXPECT_STREQ(Find(list, 35)->text, "F2.8");
        EXPECT_STREQ(Find(list, 162)->text, "100, 200");
        EXPECT_STREQ(Find(list, 21)->text, "2.21");
        EXPECT_STREQ(Find(list, 158)->text, "1.0");
        EXPECT_STREQ(Find(list, 25)->text, "5, eq. F5.65685");
        EXPECT_STREQ(Find(list, 27)->text, "-0.33");
        EXPECT_STREQ(Find(list, 32)->text, "Fired, Auto mode");
        EXPECT_STREQ(Find(list, 169)->text, "X=10, Y=20");
        EXPECT_STREQ(Find(list, 172)->text, "Digital Still Camera");
        EXPECT_STREQ(Find(list, 22)->text, "2021:03:04 05:06:07.25");
        // IFD1's date never replaces IFD0's.
        EXPECT_EQ(
            std::string(reinterpret_cast<const char*>(Find(list, kMetaDateTime)->data.data())),
            "2021:03:04 05:06:07");
        // 77 occurs nowhere in the file, so reading 6 afterwards proves that the call wrote the
        // value.
        WORD orientation = 77;
        EXPECT_EQ(ReadExifOrientation(path.c_str(), &orientation), S_OK);
        EXPECT_EQ(orientation, 6);
        // A RATIONAL fills two DWORDs. ReadExifTag has to deliver them in host order too, so 1 and
        // 250 are expected even from the MM file.
        DWORD time[2] = {};
        EXPECT_EQ(
            ReadExifTag(path.c_str(), 33434, reinterpret_cast<BYTE*>(time), sizeof time), S_OK);
        EXPECT_EQ(time[0], 1u);
        EXPECT_EQ(time[1], 250u);
    }
}

TEST(ExifReader, SegmentsBeforeTheExifSegment)
{
    // A segment's length counts its own two bytes but not the marker: 0x0010 means 16, plus 2 for
    // the marker gives 18 bytes. The explicit string size is needed because of the NULs inside.
    std::string app0 = std::string("\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 18);
    // This segment has the same APP1 marker as the Exif segment and differs only in the name that
    // follows. The search must check that name and go on, not stop at the first APP1. Its length
    // 0x0E is 14, plus 2 for the marker makes 16.
    std::string xmp = std::string("\xFF\xE1\x00\x0Ehttp://ns.a\0", 16);
    std::string path = WriteJpeg("app0.jpg", RichTiff(false), app0 + xmp);
    HANDLE file = CreateFile(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD base = 0;
    ASSERT_EQ(FindTiffHeader(file, &base), S_OK);
    // The base is where the TIFF header starts, the point that offsets inside the structure count
    // from: 2 bytes SOI, 18 and 16 for the two segments, then 10 for marker, length and "Exif"
    // with two NULs. That makes 46.
    EXPECT_EQ(base, 2u + 18u + 16u + 10u);
    CloseHandle(file);
    CMetaTagList list;
    EXPECT_EQ(ReadExifMetadata(path.c_str(), list), S_OK);
    EXPECT_STREQ(Find(list, kMetaArtist)->text, "Jane Roe");
}

TEST(ExifReader, TiffFileAndMissingTags)
{
    // A TIFF file has no wrapper, so the reader has to accept the structure right at the start of
    // the file.
    TiffBuilder b(true);
    b.ifds[0].entries = { b.Ascii(315, "Tiff Artist"), b.Short(274, { 3 }) };
    std::string path = HomePath("plain.tif");
    WriteFileBytes(path, b.Build());
    CMetaTagList list;
    ASSERT_EQ(ReadExifMetadata(path.c_str(), list), S_OK);
    EXPECT_STREQ(Find(list, kMetaArtist)->text, "Tiff Artist");
    WORD orientation = 0;
    EXPECT_EQ(ReadExifOrientation(path.c_str(), &orientation), S_OK);
    EXPECT_EQ(orientation, 3);

    TiffBuilder none(false);
    none.ifds[0].entries = { none.Ascii(315, "x") };
    WriteFileBytes(path, none.Build());
    // A missing tag is not an error: the call returns S_OK and leaves the variable as it was.
    // Callers therefore have to set their default before the call.
    orientation = 9;
    EXPECT_EQ(ReadExifOrientation(path.c_str(), &orientation), S_OK);
    EXPECT_EQ(orientation, 9);

    std::string jpeg = HomePath("noexif.jpg");
    WriteFileBytes(jpeg, MakeSmallJpeg());
    // Having no EXIF structure at all is a failure, unlike a structure that merely lacks a tag. A
    // file that can't be opened gives the same result.
    EXPECT_EQ(ReadExifMetadata(jpeg.c_str(), list), E_FAIL);
    EXPECT_EQ(ReadExifMetadata(HomePath("missing.jpg").c_str(), list), E_FAIL);
}

// A tag whose value is larger than the caller's buffer is not copied.
TEST(ExifReader, OversizedWantedValueIsNotCopied)
{
    // 40 SHORTs take 80 bytes, while the caller has room for one WORD. The second element is a
    // guard: it would change if the copy ran past the first. The call still returns S_OK, as for a
    // missing tag.
    TiffBuilder b(false);
    b.ifds[0].entries = { b.Short(274, std::vector<WORD>(40, 6)) };
    std::string path = HomePath("big.tif");
    WriteFileBytes(path, b.Build());
    WORD orientation[2] = { 1, 0xBEEF };
    EXPECT_EQ(ReadExifOrientation(path.c_str(), orientation), S_OK);
    EXPECT_EQ(orientation[0], 1);
    EXPECT_EQ(orientation[1], 0xBEEF);
}

// Writes a maker note IFD by hand: a count of 3, then three 12-byte entries. "MLT0" and 4321 fit
// inside their entries, while the 212-byte settings block is reached through blockOffset. The note
// has the same length for every offset, which the caller relies on when it builds the file twice.
std::string MinoltaNote(DWORD blockOffset)
{
    TiffBuilder b(true);
    std::string note = b.U16(3) + b.U16(0) + b.U16(7) + b.U32(4) + "MLT0";
    note += b.U16(3) + b.U16(7) + b.U32(212) + b.U32(blockOffset);
    note += b.U16(64) + b.U16(4) + b.U32(1) + b.U32(4321);
    return note;
}

TEST(ExifReader, MakerNotesOfBothMakes)
{
    REQUIRE_EXIFTOOL();
    // Minolta: the camera-settings block sits at the end of the TIFF structure.
    std::string probe = RichTiff(true, MinoltaNote(0), "Minolta Co., Ltd.");
    // The first build uses offset 0 just to learn the size. The real one is equally long, so a
    // block appended to it starts at exactly this offset, counted from the start of the TIFF
    // structure.
    DWORD blockAt = DWORD(probe.size());
    std::string tiff = RichTiff(true, MinoltaNote(blockAt), "Minolta Co., Ltd.");
    TiffBuilder mm(true);
    // 53 values of 4 bytes make the 212 bytes that the note's entry announces.
    std::vector<DWORD> v(53, 0);
    // The focal length is stored in units of 1/256 mm: 35 * 256 = 8960 is shown as "35.000 mm".
    v[18] = 35 * 256; // focal length
    v[37] = 5;
    v[51] = 1;
    // The block must be in Motorola order like the structure around it.
    for (DWORD x : v)
        tiff += mm.U32(x);
    std::string path = WriteJpeg("minolta.jpg", tiff);
    CMetaTagList list;
    ASSERT_EQ(ReadExifMetadata(path.c_str(), list), S_OK);
    EXPECT_STREQ(Find(list, 292)->text, "35.000 mm");
    EXPECT_STREQ(Find(list, 308)->text, "4321 bytes");
    EXPECT_STREQ(Find(list, 316)->text, "embedded");
    ASSERT_NE(Find(list, kMetaMakerNote), nullptr);
    std::map<std::string, std::string> tool;
    for (const ToolTag& t : RunExifTool(path, true))
        tool[t.name] = t.value;
    EXPECT_EQ(tool["MakerNoteVersion"], "MLT0");
    EXPECT_EQ(tool["MinoltaImageSize"].empty() ? tool["CompressedImageSize"]
                                               : tool["CompressedImageSize"],
        "4321");
    EXPECT_EQ(tool["FocalLength"].substr(0, 2), "35");

    // Canon: owner name and image type as texts, both decoded by the tool too.
    TiffBuilder ii(false);
    std::string owner = "Jane Roe";
    // The padding brings the text to the 32 bytes that its entry gives as count, and keeps the
    // next text at its place.
    owner.resize(32, '\0');
    std::string type = "IMG:TEST JPEG";
    type.resize(32, '\0');
    std::string cprobe = RichTiff(false, std::string(2 + 3 * 12 + 4, '\0'), "Canon");
    DWORD at = DWORD(cprobe.size());
    // The image type (tag 6) is expected at the offset at and the owner name (tag 9) 32 bytes
    // after it. The order in which the two texts are appended below must match.
    std::string note = ii.U16(3) + ii.U16(6) + ii.U16(2) + ii.U32(32) + ii.U32(at) + ii.U16(8)
        + ii.U16(4) + ii.U32(1) + ii.U32(1234567) + ii.U16(9) + ii.U16(2) + ii.U32(32)
        + ii.U32(at + 32) + std::string(4, '\0');
    std::string ctiff = RichTiff(false, note, "Canon") + type + owner;
    std::string cpath = WriteJpeg("canon.jpg", ctiff);
    // Emptied so that no record of the Minolta file can answer the lookups that follow.
    list.RemoveAll();
    ASSERT_EQ(ReadExifMetadata(cpath.c_str(), list), S_OK);
    for (int id : { 256, 385, 253 })
        ASSERT_NE(Find(list, id), nullptr) << id;
    EXPECT_STREQ(Find(list, 256)->text, "Jane Roe");
    EXPECT_STREQ(Find(list, 385)->text, "IMG:TEST JPEG");
    // The stored number 1234567 is split before its last four digits, giving "123-4567".
    EXPECT_STREQ(Find(list, 253)->text, "123-4567");
    tool.clear();
    // This run asks for the tool's display texts, because the file number is compared in its form
    // with the dash.
    for (const ToolTag& t : RunExifTool(cpath, false))
        tool[t.name] = t.value;
    EXPECT_EQ(tool["OwnerName"], "Jane Roe");
    EXPECT_EQ(tool["CanonImageType"], "IMG:TEST JPEG");
    EXPECT_EQ(tool["FileNumber"], "123-4567");
}

// --- Damaged structures ------------------------------------------------------------------------

struct DamageCase {
    const char* what;
    std::string bytes; // a whole TIFF file
    // What ReadExifMetadata must return for these bytes, both as a TIFF file and inside a JPEG.
    HRESULT result;
};

std::string Le16(WORD v)
{
    // The braces build the string from two characters, so a zero byte is kept and doesn't end it.
    return std::string { char(v), char(v >> 8) };
}
std::string Le32(DWORD v)
{
    return Le16(WORD(v)) + Le16(WORD(v >> 16));
}
// One IFD entry of 12 bytes. The last field holds the value itself if it fits in 4 bytes,
// otherwise the offset to it, so a case can aim it anywhere.
std::string Entry(WORD tag, WORD type, DWORD count, DWORD value)
{
    return Le16(tag) + Le16(type) + Le32(count) + Le32(value);
}

TEST(ExifReader, DamagedStructuresFailCleanly)
{
    // IFD0 starts at offset 8. With one entry it takes 2 + 12 + 4 bytes and ends at 26, so an
    // offset of 26 points at whatever a case appends, or at the end of the file. An unreadable
    // header or IFD0 is expected to fail, while a bad entry or sub-IFD is passed over with S_OK.
    // The two loops, an IFD pointing at itself and two pointing at each other, must come to an
    // end.
    const std::string head = "II" + Le16(42) + Le32(8);
    const DamageCase cases[] = {
        { "header only", "II", E_FAIL },
        { "wrong number", "II" + Le16(43) + Le32(8), E_FAIL },
        { "bad mark", "IM" + Le16(42) + Le32(8), E_FAIL },
        { "IFD0 past the end", "II" + Le16(42) + Le32(0xFFFFFF00), E_FAIL },
        { "truncated IFD", head + Le16(3) + Entry(315, 2, 3, 0x4141), E_FAIL },
        { "count overruns file", head + Le16(1) + Entry(315, 2, 1000, 26) + Le32(0), S_OK },
        { "absurd count", head + Le16(1) + Entry(315, 2, 0xFFFFFFFF, 26) + Le32(0), S_OK },
        { "absurd rational count", head + Le16(1) + Entry(33434, 5, 0x40000000, 26) + Le32(0),
            S_OK },
        { "value offset past end", head + Le16(1) + Entry(315, 2, 8, 0xFFFFFFF0) + Le32(0), S_OK },
        { "unknown type", head + Le16(1) + Entry(315, 99, 8, 26) + Le32(0), S_OK },
        { "count with top bit", head + Le16(0x8001) + Entry(315, 2, 2, 0x41) + Le32(0), S_OK },
        { "sub-IFD points at itself", head + Le16(1) + Entry(34665, 4, 1, 8) + Le32(0), S_OK },
        { "sub-IFD past the end", head + Le16(1) + Entry(34665, 4, 1, 0x7FFFFFFF) + Le32(0), S_OK },
        { "truncated sub-IFD", head + Le16(1) + Entry(34665, 4, 1, 26) + Le32(0) + Le16(9), S_OK },
        { "sub-IFDs point at each other",
            head + Le16(1) + Entry(34665, 4, 1, 26) + Le32(0) + Le16(1) + Entry(330, 4, 1, 8)
                + Le32(0),
            S_OK },
        { "maker note past the end", head + Le16(1) + Entry(37500, 7, 0x10000, 26) + Le32(0),
            S_OK },
    };
    for (const DamageCase& c : cases) {
        std::string path = HomePath("damaged.tif");
        WriteFileBytes(path, c.bytes);
        CMetaTagList list;
        EXPECT_EQ(ReadExifMetadata(path.c_str(), list), c.result) << c.what;
        BYTE buffer[8] = {};
        // The result is not compared; the call only has to come back. Tag 315 is the one that most
        // of the damaged entries carry.
        ReadExifTag(path.c_str(), 315, buffer, sizeof buffer);
        std::string jpeg = HomePath("damaged.jpg");
        // The same bytes once more inside a JPEG, where the TIFF structure doesn't start at the
        // beginning of the file and bytes of the picture follow it. Reading past the structure no
        // longer means reading past the file.
        WriteFileBytes(jpeg, InsertExifSegment(MakeSmallJpeg(), c.bytes));
        EXPECT_EQ(ReadExifMetadata(jpeg.c_str(), list), c.result) << c.what << " (JPEG)";
    }
}

TEST(ExifReader, DamagedJpegSegmentsFailCleanly)
{
    // None of these files leads to an Exif structure, so each must fail. Lengths are given where a
    // string contains NULs. In "length past end" the segment claims 0xFFFF bytes in a file of 6,
    // and in "no FF" the byte 0x12 stands where a marker has to begin.
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "SOI only", "\xFF\xD8" },
        { "marker without length", "\xFF\xD8\xFF" },
        { "length past end", std::string("\xFF\xD8\xFF\xE0\xFF\xFF", 6) },
        { "no FF", std::string("\xFF\xD8\x12\xE0\x00\x02", 6) },
        { "short Exif header", std::string("\xFF\xD8\xFF\xE1\x00\x08Exi", 9) },
    };
    for (const auto& c : cases) {
        std::string path = HomePath("bad.jpg");
        WriteFileBytes(path, c.second);
        // A new list for each case keeps the cases independent of one another.
        CMetaTagList list;
        EXPECT_EQ(ReadExifMetadata(path.c_str(), list), E_FAIL) << c.first;
    }
}

} // namespace
