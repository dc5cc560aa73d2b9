// tests/imagefile/xmp_reader_test.cpp
//
// XMP packets: a table of the forms writers use and of packets refused whole, then pictures
// given XMP by exiftool (JPEG, WebP) read the way the album reads an item's metadata.
#include "imagefile/metadata/xmp_reader.h"

#include "album/item_records.h"
#include "imagefile/metadata/metadata_reading.h"
#include "platform/imaging/kit.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/imagefile/tiff_builder.h"
#include "tests/support/run_tool.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace glimmora::test;

// The rdf prefix is bound here, so a description may use it freely, but must declare other
// prefixes itself. The caller supplies whole lines, each with its own newline.
std::string Wrap(const std::string& description)
{
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        + description
        + " </rdf:RDF>\n"
          "</x:xmpmeta>\n"
          "<?xpacket end=\"w\"?>";
}

// Each declaration starts with a space, so the string can follow an attribute directly and be
// followed by another one.
constexpr const char* kNamespaces = " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                                    " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
                                    " xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"";

// Rows fill this by position, so the field order must match the initialisers in PacketCases.
struct PacketCase {
    const char* name;
    std::string packet;
    bool accepted;
    std::string description;
    std::vector<std::string> keywords;
    // -1 stands for no rating, both in an accepted packet without one and in a refused packet.
    int rating;
    // Kept in the XMP spelling, such as 2020-01-02; turning it into the EXIF form is the separate
    // step tested through XmpDateToExif.
    std::string dateTaken;
};

std::vector<PacketCase> PacketCases()
{
    // The start tag is left open on purpose: a row adds attributes, then closes it with "/>" or
    // with ">" and child elements.
    const std::string d = std::string("  <rdf:Description rdf:about=\"\"") + kNamespaces;
    std::string big = Wrap(d + " xmp:Rating=\"2\"/>\n");
    // Padding goes in front of the closing xpacket instruction, so the packet stays well formed
    // and its size is the reason for refusal. With kXmpPacketLimit spaces plus the wrapper it must
    // exceed the limit.
    big.insert(big.find("<?xpacket end"), std::string(kXmpPacketLimit, ' '));
    std::string bindings;
    // The 600 prefixes differ (n0, n1 and so on), because a repeated attribute would make the XML
    // malformed and the row would then be refused for the wrong reason.
    for (int i = 0; i < 600; ++i)
        bindings += " xmlns:n" + std::to_string(i) + "=\"urn:n" + std::to_string(i) + "\"";
    // The accepted rows also fix the choices made between values: x-default wins over an earlier
    // "de" text, CreateDate serves when DateTimeOriginal is absent, " sand " is trimmed, an empty
    // keyword is dropped and "5.0" becomes 5. Among the refused ones, the cut at 260 bytes falls
    // inside the namespace declarations of the start tag, and the declared entity is never
    // referenced, so declaring it is enough for refusal.
    return {
        { "attribute form",
            Wrap(d + " xmp:Rating=\"4\" exif:DateTimeOriginal=\"2021-03-04T05:06:07\"/>\n"), true,
            "", {}, 4, "2021-03-04T05:06:07" },
        { "element form",
            Wrap(d
                + ">\n<dc:description><rdf:Alt><rdf:li xml:lang=\"de\">Ein Hund</rdf:li>"
                  "<rdf:li xml:lang=\"x-default\">A dog</rdf:li></rdf:Alt></dc:description>\n"
                  "<xmp:Rating>3</xmp:Rating><xmp:CreateDate>2020-01-02</xmp:CreateDate>\n"
                  "</rdf:Description>\n"),
            true, "A dog", {}, 3, "2020-01-02" },
        { "bag of keywords",
            Wrap(d
                + "><dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li> sand </rdf:li>"
                  "<rdf:li/></rdf:Bag></dc:subject></rdf:Description>\n"),
            true, "", { "sea", "sand" }, -1, "" },
        { "escaped characters",
            Wrap(d
                + " xmp:Rating=\"5.0\"><dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">"
                  "Fish &amp; chips &lt;&quot;&apos;&gt; caf&#xE9; &#65;</rdf:li></rdf:Alt>"
                  "</dc:description></rdf:Description>\n"),
            true, "Fish & chips <\"'> caf\xC3\xA9 A", {}, 5, "" },
        { "other prefixes and CDATA",
            Wrap("  <rdf:Description xmlns:a=\"http://purl.org/dc/elements/1.1/\""
                 " xmlns:b=\"http://ns.adobe.com/exif/1.0/\" "
                 "b:DateTimeOriginal=\"2019-12-31T23:59\">"
                 "<a:description><![CDATA[x < y]]></a:description></rdf:Description>\n"),
            true, "x < y", {}, -1, "2019-12-31T23:59" },
        { "truncated", Wrap(d + "><dc:description>cut").substr(0, 260), false, "", {}, -1, "" },
        { "mismatched end tag", Wrap(d + "><xmp:Rating>1</xmp:Label></rdf:Description>\n"), false,
            "", {}, -1, "" },
        { "unknown entity", Wrap(d + " xmp:Rating=\"&bogus;\"/>\n"), false, "", {}, -1, "" },
        { "entity declaration",
            "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + Wrap(d + "/>\n"), false,
            "", {}, -1, "" },
        { "unbound prefix", Wrap("  <rdf:Description q:Rating=\"1\"/>\n"), false, "", {}, -1, "" },
        { "oversized", big, false, "", {}, -1, "" },
        { "thousands of namespaces", Wrap(d + bindings + " xmp:Rating=\"1\"/>\n"), false, "", {},
            -1, "" },
        { "empty", "", false, "", {}, -1, "" },
    };
}

TEST(XmpPacket, FormsAndRefusals)
{
    for (const PacketCase& c : PacketCases()) {
        SCOPED_TRACE(c.name);
        XmpValues values;
        // A stale value is planted so that the expected -1 proves the parser resets the rating,
        // even when it refuses the packet.
        values.rating = 9;
        EXPECT_EQ(ParseXmpPacket(c.packet.data(), c.packet.size(), &values) != FALSE, c.accepted);
        EXPECT_EQ(values.description, c.description);
        EXPECT_EQ(values.keywords, c.keywords);
        EXPECT_EQ(values.rating, c.rating);
        EXPECT_EQ(values.dateTaken, c.dateTaken);
    }
}

// Conversion keeps the clock time as written: "+01:00" is dropped without shifting the hour, and
// so is the fraction ".25". Missing seconds or a missing time become zeros, but a date without a
// day is refused.
TEST(XmpPacket, DatesAsExifWritesThem)
{
    const struct {
        const char* xmp;
        const char* exif; // null: refused
    } cases[] = {
        { "2021-03-04T05:06:07+01:00", "2021:03:04 05:06:07" },
        { "2021-03-04T05:06:07.25Z", "2021:03:04 05:06:07" },
        { "2021-03-04T05:06", "2021:03:04 05:06:00" },
        { "2021-03-04", "2021:03:04 00:00:00" },
        { "2021:03:04 05:06:07", "2021:03:04 05:06:07" },
        { "2021-03", nullptr },
        { "2021", nullptr },
        { "yesterday", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xmp);
        std::string exif;
        EXPECT_EQ(XmpDateToExif(c.xmp, &exif) != FALSE, c.exif != nullptr);
        // A null here means refusal, and comparing a std::string with a null pointer is undefined,
        // so the text is checked only for converted dates.
        if (c.exif)
            EXPECT_EQ(exif, c.exif);
    }
}

// The least a document can answer for an item to be read: it is an album, has no custom fields and
// knows no category names.
class XmpFieldDocument : public IFieldDocument {
public:
    BOOL IsAlbumDocument() const override { return TRUE; }
    // Returns a reference to the member, so the array lives as long as the document does.
    const CStringArray& GetCustomFieldNames() const override { return names; }
    BOOL GetCategoryName(DWORD, CString&) const override { return FALSE; }
    CStringArray names;
};

// Nothing here checks that the item has the field; the text starts empty and the caller compares
// what comes back.
CString ItemValue(CImageItem& item, int metaId)
{
    CString text;
    item.GetMetadataValue(MetaFieldId(metaId), text);
    return text;
}

// What exiftool writes as XMP reaches the album item's description and date taken.
struct ToolFile {
    const char* name;
    const char* maker; // the tool that makes the picture from a PNG; null: a small JPEG
    std::vector<std::string> tags; // exiftool arguments beyond the description and keywords
    bool withExif; // an EXIF block of its own with another description
    const char* description;
    // Expected in the EXIF spelling with colons, since that is what the item holds after
    // conversion.
    const char* dateTaken;
};

// The picture for a file of the table, made from a PNG by its format's own tool; false when
// the tool is missing.
bool MakePicture(const ToolFile& f, const std::string& path)
{
    // A std::string cannot be built from a null pointer, so a null maker becomes an empty name
    // first.
    const std::string maker = f.maker ? f.maker : "";
    if (maker.empty()) {
        if (!f.withExif) {
            WriteFileBytes(path, MakeSmallJpeg());
            return true;
        }
        TiffBuilder b(false);
        // Tags 270 and 315 are the TIFF description and artist. No date is included, so the date
        // taken can only come from the XMP.
        b.ifds[0].entries = { b.Ascii(270, "From the camera"), b.Ascii(315, "Ann") };
        WriteFileBytes(path, InsertExifSegment(MakeSmallJpeg(), b.Build()));
        return true;
    }
    if (!HaveTool(maker))
        return false;
    const std::string png = HomePath("plain.png");
    SaveBitmap(png, MakeBitmap(16, 16, RGB(10, 120, 30)).get(), KIT_FMT_PNG);
    if (maker == "cwebp")
        return RunTool({ "cwebp", "-quiet", png, "-o", path }) == 0;
    if (maker == "cjxl")
        return RunTool({ "cjxl", "--quiet", png, path }) == 0;
    // Makers not matched above end up here, so a row with a new tool needs its own branch. A
    // nonzero exit code returns false and the caller skips the row.
    return RunTool({ "heif-enc", png, "-o", path }) == 0;
}

TEST(XmpPacket, PicturesGivenXmpByExifToolReachTheAlbumItem)
{
    REQUIRE_EXIFTOOL();
    InstallImageFileServices();
    // exiftool takes dates with colons and stores them in the XMP form, so the expected text shows
    // the way back. In the second row 09:10:11+02:00 stays 09:10:11.
    const ToolFile files[] = {
        { "xmp_only.jpg", nullptr, { "-XMP-exif:DateTimeOriginal=2021:03:04 05:06:07" }, false,
            "Lighthouse at dusk", "2021:03:04 05:06:07" },
        { "xmp_create.jpg", nullptr, { "-XMP-xmp:CreateDate=2020:07:08 09:10:11+02:00" }, false,
            "Lighthouse at dusk", "2020:07:08 09:10:11" },
        // EXIF wins where both have a value; XMP fills what EXIF lacks.
        { "exif_and_xmp.jpg", nullptr, { "-XMP-exif:DateTimeOriginal=2021:03:04 05:06:07" }, true,
            "From the camera", "2021:03:04 05:06:07" },
        { "xmp.webp", "cwebp", { "-XMP-exif:DateTimeOriginal=2022:01:02 03:04:05" }, false,
            "Lighthouse at dusk", "2022:01:02 03:04:05" },
        { "xmp.heic", "heif-enc", { "-XMP-exif:DateTimeOriginal=2023:05:06 07:08:09" }, false,
            "Lighthouse at dusk", "2023:05:06 07:08:09" },
        // exiftool wraps a bare codestream in a container to give it an "xml " box (-m: it
        // says so as a minor error).
        { "xmp.jxl", "cjxl", { "-m", "-XMP-xmp:CreateDate=2024:02:03 04:05:06" }, false,
            "Lighthouse at dusk", "2024:02:03 04:05:06" },
    };
    for (const ToolFile& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = HomePath(f.name);
        if (!MakePicture(f, path)) {
            // MakePicture returns false only for rows that name a maker, so f.maker is not null
            // when it is printed. The remaining rows still run.
            std::cout << "skipped " << f.name << ": " << f.maker << " is missing\n";
            continue;
        }
        // Repeating the Subject option adds a second keyword to the bag instead of replacing the
        // first.
        std::vector<std::string> tags = { "-XMP-dc:Description=Lighthouse at dusk",
            "-XMP-dc:Subject=coast", "-XMP-dc:Subject=evening", "-XMP:Rating=4" };
        tags.insert(tags.end(), f.tags.begin(), f.tags.end());
        ASSERT_TRUE(RunExifToolWrite(path, tags));

        // Declared before the item, so the document is destroyed after the item that was given its
        // address.
        XmpFieldDocument doc;
        CImageItem item;
        ASSERT_TRUE(item.ReadMetadata(path.c_str(), &doc));
        EXPECT_STREQ(ItemValue(item, kMetaDescription), f.description);
        EXPECT_STREQ(ItemValue(item, kMetaDateTimeOriginal), f.dateTaken);
    }
}

TEST(XmpPacket, DamagedPacketInAJpegLeavesTheItemAsItWas)
{
    InstallImageFileServices();
    const std::string name = "http://ns.adobe.com/xap/1.0/";
    // The description element is still open when Wrap adds the closing rdf:RDF tag, so the end
    // tags do not match and the packet is malformed.
    std::string packet = Wrap("  <rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                              "<dc:description>never closed");
    std::string segment = std::string("\xFF\xE1", 2);
    // A JPEG segment length counts its own two bytes but not the marker: 2 + 28 for the name + 1
    // for the zero byte + the packet. It is stored in 16 bits, high byte first, so the packet may
    // have at most 65504 bytes.
    const size_t length = 2 + name.size() + 1 + packet.size();
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += name;
    segment += '\0';
    segment += packet;
    const std::string jpeg = MakeSmallJpeg();
    const std::string path = HomePath("damaged_xmp.jpg");
    // The segment goes right after the two-byte start-of-image marker, which must remain first in
    // the file.
    WriteFileBytes(path, jpeg.substr(0, 2) + segment + jpeg.substr(2));

    std::string read;
    // Extraction does not parse: the malformed packet comes back byte for byte, without the name
    // and its zero byte. This shows that the failure below comes from the contents, not from a
    // segment that was not found.
    ASSERT_TRUE(ReadXmpPacket(path.c_str(), &read));
    EXPECT_EQ(read, packet);
    CMetaTagList list;
    EXPECT_LT(ReadImageMetadata(path.c_str(), DWORD(-1), list), 0);
    // The text "never closed" was readable before the error, yet no part of it may reach the list.
    EXPECT_EQ(list.FindById(kMetaDescription), nullptr);
}

} // namespace
