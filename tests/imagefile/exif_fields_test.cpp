// tests/imagefile/exif_fields_test.cpp
//
// The EXIF field table, the record maker and the value formatters.
#include "imagefile/metadata/exif_fields.h"
#include "platform/imaging/kit_tiff_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// The two halves are copied in the machine's own byte order, numerator first, which is how the
// formatters expect them when mm is FALSE. Signed values pass through as casts: DWORD(-1) has the
// same four bytes as LONG -1.
std::vector<BYTE> Rational(DWORD n, DWORD d)
{
    std::vector<BYTE> b(8);
    std::memcpy(b.data(), &n, 4);
    std::memcpy(b.data() + 4, &d, 4);
    return b;
}

std::vector<BYTE> Short(WORD v)
{
    std::vector<BYTE> b(2);
    std::memcpy(b.data(), &v, 2);
    return b;
}

CString Format(ExifFormatter f, const std::vector<BYTE>& b, BOOL mm = FALSE)
{
    CString t = "unset";
    if (!f(b.data(), static_cast<DWORD>(b.size()), t, mm))
        return "<none>";
    return t;
}

// The expected text doubles as the failure label, so a failing row can be told from its
// neighbours.
struct FormatCase {
    ExifFormatter formatter;
    std::vector<BYTE> bytes;
    const char* text;
};

TEST(ExifFormatters, TextsOfTypicalValues)
{
    // Exposure times below one second are turned over: 2/5 becomes 5/2, so "1/2.5 sec", while
    // 15/10 stays "1.5 sec". A zero denominator is never divided by; the pair is printed as it
    // stands, as in "7/0 sec". APEX aperture 5 gives 2^(5/2) = 5.65685, and shutter 8 gives 1/2^8
    // = 1/256. Flash 0x4F sets bit 0 (fired), bits 1-2 to 3 (return light detected), bits 3-4 to 1
    // (compulsory) and bit 6 (red-eye). Values of the wrong size for the formatter must be
    // refused.
    const FormatCase cases[] = {
        { FormatExposureTime, Rational(1, 250), "1/250 sec" },
        { FormatExposureTime, Rational(10, 2500), "1/250 sec" },
        { FormatExposureTime, Rational(2, 5), "1/2.5 sec" },
        { FormatExposureTime, Rational(3, 10), "1/3.33 sec" },
        { FormatExposureTime, Rational(15, 10), "1.5 sec" },
        { FormatExposureTime, Rational(0, 1), "0 sec" },
        { FormatExposureTime, Rational(4, 1), "4 sec" },
        { FormatExposureTime, Rational(7, 0), "7/0 sec" },
        { FormatApexAperture, Rational(5, 1), "5, eq. F5.65685" },
        { FormatApexAperture, Rational(64, 1), "64" },
        { FormatApexAperture, Rational(3, 0), "3/0" },
        { FormatFlash, Short(0x19), "Fired, Auto mode" },
        { FormatFlash, Short(0x10), "Not fired" },
        { FormatFlash, Short(0x4F),
            "Fired, Strobe return light detected, Compulsory flash firing, Red-eye reduction" },
        { FormatExposureBias, Rational(static_cast<DWORD>(-1), 3), "-0.33" },
        { FormatExposureBias, Rational(2, 1), "+2" },
        { FormatExposureBias, Rational(0, 1), "0" },
        { FormatApexShutter, Rational(8, 1), "8, eq. 1/256 sec" },
        { FormatApexShutter, Rational(static_cast<DWORD>(-1), 1), "-1, eq. 2 sec" },
        // The widest signed pair must not trap in the division.
        { FormatApexShutter, Rational(0x80000000u, 0xFFFFFFFFu), "2147483648" },
        { FormatBrightness, Rational(0x80000000u, 0xFFFFFFFFu), "2147483648" },
        { FormatFNumber, Rational(28, 10), "F2.8" },
        { FormatFocalLength, Rational(50, 1), "50 mm" },
        { FormatDistance, Rational(3, 0), "3/0 m" },
        { FormatOrientation, Short(6), "rotated +90" },
        { FormatOrientation, Short(42), "42" },
        { FormatMeteringMode, Short(5), "Pattern" },
        { FormatShortOrRational, Short(7), "7" },
        { FormatShortOrRational, Rational(9, 2), "4.5" },
        { FormatFileSource, { 3 }, "Digital Still Camera" },
        { FormatFileSource, { 3, 0 }, "<none>" },
        { FormatSceneType, { 1 }, "Directly photographed image" },
        { FormatVersion, { '0', '2', '2', '1' }, "2.21" },
        { FormatVersion, { '0', '2', '2', '0' }, "2.2" },
        { FormatVersion, { '0', 'x', '2', '0' }, "0x20" },
        { FormatBytesAsText, { 'a', 0, 'b' }, "a b" },
        { FormatExposureTime, { 1, 2, 3 }, "<none>" },
        { FormatFlash, { 1 }, "<none>" },
    };
    for (const FormatCase& c : cases)
        EXPECT_STREQ(Format(c.formatter, c.bytes), c.text) << c.text;
}

TEST(ExifFormatters, MotorolaRationalsAndVersionAreReversed)
{
    // Read with the high byte first, these are 1 and 250. With mm left FALSE, 1 would be taken as
    // 0x01000000.
    std::vector<BYTE> r = { 0, 0, 0, 1, 0, 0, 0, 250 };
    EXPECT_STREQ(Format(FormatExposureTime, r, TRUE), "1/250 sec");
    // For Motorola data the formatter takes the four characters as one reversed unit, so "1220" is
    // read as "0221" and shown as "2.21".
    std::vector<BYTE> v = { '1', '2', '2', '0' };
    EXPECT_STREQ(Format(FormatVersion, v, TRUE), "2.21");
}

TEST(ExifFormatters, IsoListAndSubjectLocation)
{
    // Two SHORTs in a row make four bytes, and the same four serve both formatters: one reads a
    // list of any length, the other an X and Y pair.
    std::vector<BYTE> b = Short(100);
    std::vector<BYTE> b2 = Short(200);
    b.insert(b.end(), b2.begin(), b2.end());
    EXPECT_STREQ(Format(FormatIsoList, b), "100, 200");
    EXPECT_STREQ(Format(FormatSubjectLocation, b), "X=100, Y=200");
}

TEST(ExifFormatters, DateTimeNeedsTerminatorAndValidDate)
{
    const char good[] = "2021:03:04 05:06:07";
    // The text has 19 characters, so good + 19 stops just before the NUL and good + 20 includes
    // it. Without the terminator the formatter has to refuse.
    EXPECT_STREQ(Format(FormatDateTime, std::vector<BYTE>(good, good + 19)), "<none>");
    CString t = Format(FormatDateTime, std::vector<BYTE>(good, good + 20));
    EXPECT_NE(t, "<none>");
    // Only the year and the seconds are looked for, which leaves the layout of the formatted date
    // open. "07" occurs nowhere else in the source text, so finding it shows that the time was
    // kept.
    EXPECT_NE(t.Find("2021"), -1);
    EXPECT_NE(t.Find("07"), -1);
    // Month 13 and day 40 make no date, yet this is no refusal: the formatter succeeds and gives
    // the raw text back.
    const char bad[] = "2021:13:40 05:06:07";
    EXPECT_STREQ(Format(FormatDateTime, std::vector<BYTE>(bad, bad + 20)), bad);
}

TEST(ExifFieldTable, IdsAndTagsAreUniqueAndListsMatchGroups)
{
    int count = 0;
    const ExifFieldRow* rows = GetExifFieldTable(&count);
    std::set<int> ids;
    std::set<WORD> tags;
    for (int i = 0; i < count; ++i) {
        // Hidden rows share the id -1, and rows without a tag share kNoExifTag, so both are left
        // out of the uniqueness checks. Any other repeat would leave a lookup by id or tag with
        // two candidate rows.
        if (rows[i].id != -1)
            EXPECT_TRUE(ids.insert(rows[i].id).second) << rows[i].id;
        if (rows[i].tag != kNoExifTag)
            EXPECT_TRUE(tags.insert(rows[i].tag).second) << rows[i].tag;
        // Hidden and id -1 must go together in both directions: a hidden row with a real id fails
        // here, and so does a visible row without one.
        EXPECT_EQ(rows[i].hidden != 0, rows[i].id == -1);
        EXPECT_LE(rows[i].id, 184);
    }
    ASSERT_NE(FindExifFieldByTag(274), nullptr);
    EXPECT_EQ(FindExifFieldByTag(274)->id, kMetaOrientation);
    EXPECT_STREQ(FindExifFieldById(3)->name, "Description");

    FreeMakerNoteFields();
    CMetaTagList list;
    ListExifFieldGroup(list, 10);
    // A fatal check, because the next line reads the first record.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_STREQ(list.begin()->name, "Description");
    // The list still holds the record of group 10. The exact count expected below therefore also
    // proves that listing a group replaces the old content instead of adding to it.
    ListExifFieldGroup(list, 96);
    const CommentGroup* g = FindCommentGroup(96);
    int topLevel = 0;
    // Fields with a parent, whose value is shown within another field, are not listed on their
    // own, so only ids with parentId -1 count.
    for (int i = 0; i < g->idCount; ++i)
        topLevel += FindExifFieldById(g->ids[i])->parentId == -1;
    EXPECT_EQ(list.GetCount(), topLevel);
    for (const MetaFieldRecord& r : list)
        EXPECT_FALSE(r.name.IsEmpty());
    // An unknown group must also empty the list, not leave the records of group 96 in it.
    ListExifFieldGroup(list, 12345);
    EXPECT_TRUE(list.IsEmpty());
}

// The metadata readers and the kit find an entry's value with one table of type sizes: they
// agree for every type; an IFD offset (13) is a LONG and fits inside the entry; BigTIFF's
// 64-bit types (16 to 18) do not; an unassigned type has no size, so its entries are skipped
// rather than read at a guessed place.
TEST(ExifFieldTable, TiffTypeSizesAgreeWithTheKit)
{
    // The range runs well past the assigned types, so the two functions must also agree on the
    // types they don't know.
    for (DWORD type = 0; type < 300; ++type)
        EXPECT_EQ(TiffTypeUnitSize(type), KitTiffTypeSize(type)) << type;
    EXPECT_EQ(TiffTypeUnitSize(13), TiffTypeUnitSize(kTiffLong));
    for (DWORD type : { 16u, 17u, 18u })
        EXPECT_EQ(TiffTypeUnitSize(type), TiffTypeUnitSize(kTiffDouble)) << type;
    for (DWORD type : { 0u, 14u, 15u, 19u, 0xFFFFu })
        EXPECT_EQ(TiffTypeUnitSize(type), 0u) << type;
}

TEST(ExifFieldTable, NamesOfSubSecondAndMissingIds)
{
    // The name starts as "x" so that an empty result proves the call cleared it. Id 38 is in the
    // table but has no name of its own; -1 is no valid id. Both must give an empty string.
    CString name = "x";
    GetExifFieldName(38, name);
    EXPECT_TRUE(name.IsEmpty());
    name = "x";
    GetExifFieldName(-1, name);
    EXPECT_TRUE(name.IsEmpty());
    GetExifFieldName(0, name);
    EXPECT_STREQ(name, "Artist");
    EXPECT_TRUE(IsRawFaxFormat(67));
    EXPECT_FALSE(IsRawFaxFormat(10));
}

TEST(MetaRecords, TextFromBytesAndSubSecondJoin)
{
    CMetaTagList list;
    const char date[] = "2021:03:04 05:06:07";
    // The date has to be added before its sub-seconds, because record 39 is joined to the text of
    // record 22 already in the list. The size 20 counts the NUL that the date formatter insists
    // on.
    AddMetaFieldRecord(list, *FindExifFieldById(22), reinterpret_cast<const BYTE*>(date), 20, TRUE,
        TRUE, FALSE, FALSE);
    const char sub[] = "25";
    AddMetaFieldRecord(list, *FindExifFieldById(39), reinterpret_cast<const BYTE*>(sub), 3, TRUE,
        TRUE, FALSE, FALSE);
    const char zero[] = "0";
    // A sub-second value of "0" must leave the joined text alone, so ".25" is still the ending
    // below.
    AddMetaFieldRecord(list, *FindExifFieldById(39), reinterpret_cast<const BYTE*>(zero), 2, TRUE,
        TRUE, FALSE, FALSE);
    EXPECT_STREQ(list.FindById(22)->text, "2021:03:04 05:06:07.25");
    EXPECT_EQ(list.FindById(22)->flags & kMetaTextMade, kMetaTextMade);
    // Joining changes the text only. It grows to 22 characters while the raw copy keeps its 20
    // bytes.
    EXPECT_EQ(list.FindById(22)->GetSize(), 20u);

    const BYTE padded[] = { 'A', 0, 'B', 0 };
    // The first flag after the size asks for the raw copy; with FALSE the record has a text but no
    // data. The inner NUL becomes a space and the last one is dropped, giving "A B".
    AddMetaFieldRecord(list, *FindExifFieldById(0), padded, 4, FALSE, TRUE, FALSE, FALSE);
    EXPECT_STREQ(list.FindById(0)->text, "A B");
    EXPECT_FALSE(list.FindById(0)->HasData());

    // Motorola LONG and RATIONAL units are turned to host order in the raw copy.
    const BYTE mm[] = { 0, 0, 0, 1, 0, 0, 0, 250 };
    // The third flag marks the bytes as Motorola order. Each 4-byte half is swapped by itself;
    // reversing all eight bytes at once would exchange numerator and denominator.
    AddMetaFieldRecord(list, *FindExifFieldById(34), mm, 8, TRUE, TRUE, TRUE, FALSE);
    const MetaFieldRecord* r = list.FindById(34);
    DWORD n, d;
    std::memcpy(&n, r->data.data(), 4);
    std::memcpy(&d, r->data.data() + 4, 4);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(d, 250u);
    EXPECT_STREQ(r->text, "1/250 sec");

    // A formatter that refuses leaves an empty text and no flag.
    AddMetaFieldRecord(list, *FindExifFieldById(32), mm, 1, TRUE, TRUE, FALSE, FALSE);
    EXPECT_TRUE(list.FindById(32)->text.IsEmpty());
    EXPECT_EQ(list.FindById(32)->flags, 0u);

    const char artist[] = "Me";
    EXPECT_TRUE(list.AddMetaFieldRecordById(1, reinterpret_cast<const BYTE*>(artist), 3));
    EXPECT_STREQ(list.FindById(1)->text, "Me");
    // An id that is not in the table is reported as FALSE.
    EXPECT_FALSE(list.AddMetaFieldRecordById(999, reinterpret_cast<const BYTE*>(artist), 3));
}

} // namespace
