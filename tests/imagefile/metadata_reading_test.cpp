// tests/imagefile/metadata_reading_test.cpp
//
// Metadata reading by format, save comments, and what the layers below read through it:
// album item metadata and file type names.
#include "imagefile/metadata/metadata_reading.h"

#include "album/item_records.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "imagefile/format_tables.h"
#include "imagefile/metadata/exif_reader.h"
#include "platform/imaging/kit.h"
#include "platform/win32/kernel/kernel.h"
#include "tests/imagefile/exif_tool.h"
#include "tests/imagefile/image_fixtures.h"
#include "tests/imagefile/tiff_builder.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace {

using namespace glimmora::test;

// Puts the optional comment segment in first and the Exif segment second, then writes the result
// under the test home and returns its path. The Exif block holds only Make and Artist, so a
// description read from this file can come only from the JPEG comment.
std::string ExifJpeg(const std::string& name, bool withComment)
{
    TiffBuilder b(true);
    b.ifds[0].entries = { b.Ascii(271, "Make X"), b.Ascii(315, "Ann") };
    std::string jpeg = MakeSmallJpeg();
    if (withComment) {
        // A comment segment is the marker FF FE, a two-byte big-endian length and the text. The
        // length counts its own two bytes but not the marker: the 9 characters of "a comment" give
        // 00 0B. The high byte is fixed at zero, so the text must stay within 253 characters.
        std::string com = "\xFF\xFE";
        std::string text = "a comment";
        com += char(0);
        com += char(text.size() + 2);
        // The first two bytes are the start-of-image marker, which has to stay in front of every
        // segment.
        jpeg = jpeg.substr(0, 2) + com + text + jpeg.substr(2);
    }
    std::string path = HomePath(name);
    WriteFileBytes(path, InsertExifSegment(jpeg, b.Build()));
    return path;
}

TEST(MetadataReading, JpegWithExifAndComment)
{
    std::string path = ExifJpeg("exif_com.jpg", true);
    CMetaTagList list;
    ASSERT_EQ(ReadImageMetadata(path.c_str(), DWORD(-1), list), S_OK);
    EXPECT_STREQ(list.FindById(kMetaArtist)->text, "Ann");
    const MetaFieldRecord* description = list.FindById(kMetaDescription);
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->text, "a comment");
    // The description has text but no raw bytes, since ReadImageMetadata hands out records without
    // them; RawReadKeepsTheBytes below shows the other kind of read.
    EXPECT_FALSE(description->HasData());
}

TEST(MetadataReading, CommentOnlyJpegGivesTheRecordAndAFailure)
{
    std::string jpeg = MakeSmallJpeg();
    std::string text = "only a comment";
    std::string com = std::string("\xFF\xFE", 2) + char(0) + char(text.size() + 2) + text;
    std::string path = HomePath("com.jpg");
    WriteFileBytes(path, jpeg.substr(0, 2) + com + jpeg.substr(2));
    CMetaTagList list;
    // Without Exif data the result is a failure, yet the comment's record is in the list. A caller
    // that drops the list on a negative result would lose the comment.
    EXPECT_LT(ReadImageMetadata(path.c_str(), 10, list), 0);
    ASSERT_NE(list.FindById(kMetaDescription), nullptr);
    EXPECT_STREQ(list.FindById(kMetaDescription)->text, "only a comment");
}

TEST(MetadataReading, PngLzwTiffAndBadArguments)
{
    BitmapPtr bitmap = MakeBitmap(4, 4, RGB(1, 2, 3));
    std::string png = HomePath("a.png");
    SaveBitmap(png, bitmap.get(), KIT_FMT_PNG);
    CMetaTagList list;
    // The list starts with one record, so finding it empty afterwards shows that a failed read
    // also clears what the caller had in it.
    list.AddTail();
    EXPECT_LT(ReadImageMetadata(png.c_str(), DWORD(-1), list), 0);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(ReadImageMetadata("", 10, list), E_INVALIDARG);
    EXPECT_EQ(ReadImageMetadata(HomePath("missing.jpg").c_str(), DWORD(-1), list), E_FAIL);

    if (HaveExifTool()) {
        std::string tif = HomePath("lzw.tif");
        ASSERT_TRUE(RunConvert({ "-size", "4x4", "xc:red", "-compress", "lzw", tif }));
        // The tag is written after the conversion, into the finished LZW file, so the text read
        // below can only be ExifTool's.
        ASSERT_TRUE(RunExifToolWrite(tif, { "-Artist=Lzw Artist" }));
        ASSERT_EQ(ReadImageMetadata(tif.c_str(), 17, list), S_OK);
        const MetaFieldRecord* artist = list.FindById(kMetaArtist);
        ASSERT_NE(artist, nullptr);
        EXPECT_STREQ(artist->text, "Lzw Artist");
        EXPECT_EQ(artist->type, kTiffAscii);
        EXPECT_FALSE(artist->HasData());
    }
}

TEST(MetadataReading, RawReadKeepsTheBytes)
{
    std::string path = ExifJpeg("raw.jpg", false);
    CMetaTagList list;
    ASSERT_TRUE(ReadImageMetadataRaw(path.c_str(), list));
    const MetaFieldRecord* artist = list.FindById(kMetaArtist);
    ASSERT_NE(artist, nullptr);
    EXPECT_TRUE(artist->HasData());
    DWORD base = 0;
    EXPECT_TRUE(ProbeExifByteOrder(path.c_str(), 98, &base));
    EXPECT_GT(base, 0u);
    // The successful probe left base above zero, so the zero checked below shows that a failing
    // probe resets it.
    EXPECT_FALSE(ProbeExifByteOrder(path.c_str(), 2, &base));
    EXPECT_EQ(base, 0u);
}

// What the saver writes into a JPEG, read back through the kit's comment reading.
CString SavedComment(const CMetaTagList* list, int id)
{
    // The comments are prepared first, picked up by the next save and cleared right after it, so
    // that they don't reach files saved later.
    EXPECT_GE(PrepareSaveComments(KIT_FMT_JFIF, list), 0);
    BitmapPtr bitmap = MakeBitmap(4, 4, RGB(1, 2, 3));
    std::string path = HomePath("saved.jpg");
    SaveBitmap(path, bitmap.get(), KIT_FMT_JFIF);
    ClearSaveComments();
    // The buffer is zeroed and offered one byte short, so even a comment that fills it still ends
    // in a zero for CString.
    BYTE buffer[256] = {};
    int n = KitReadComment(path.c_str(), id, buffer, sizeof buffer - 1, nullptr);
    return n > 0 ? CString(reinterpret_cast<const char*>(buffer)) : CString();
}

TEST(SaveComments, StampTextsAndOwnValues)
{
    EXPECT_EQ(PrepareSaveComments(12345, nullptr), 1);
    // Find gives the position of the match, so the product name must stand directly behind the 18
    // characters of "File written with ".
    EXPECT_EQ(SavedComment(nullptr, kMetaDescription).Find("Glimmora 1.9.4"),
        0 + CString("File written with ").GetLength());

    CMetaTagList list;
    // This is a reference to the record inside the list, so each new text assigned to it is what
    // the next SavedComment call saves.
    MetaFieldRecord& own = list.AddTail();
    own.id = kMetaDescription;
    own.text = "My own words";
    EXPECT_STREQ(SavedComment(&list, kMetaDescription), "My own words");
    own.text = "File written with Glimmora 1.9.4, elsewhere";
    EXPECT_EQ(SavedComment(&list, kMetaDescription).Find("My own"), -1);

    // With the value 0 and no list, no default text is written and the comment comes back empty.
    // The setting outlives this block, so it is set to 1 again at the end.
    WriteSettingDword("FileDialog", "SaveDefaultCommentValue", 0);
    EXPECT_TRUE(SavedComment(nullptr, kMetaDescription).IsEmpty());
    WriteSettingDword("FileDialog", "SaveDefaultCommentValue", 1);
}

// The least a document must offer for reading an item: the custom field names, which the test
// fills in before the read, and a category lookup that finds nothing.
class ItemFieldDocument : public IFieldDocument {
public:
    BOOL IsAlbumDocument() const override { return TRUE; }
    const CStringArray& GetCustomFieldNames() const override { return names; }
    BOOL GetCategoryName(DWORD, CString&) const override { return FALSE; }
    CStringArray names;
};

TEST(ItemMetadata, ReadThroughTheInstalledSource)
{
    InstallImageFileServices();
    TiffBuilder b(false);
    // The Exif IFD is added before the entries are filled in, because the pointer entry in the
    // first IFD needs its index.
    int exif = b.AddIfd();
    b.ifds[0].entries
        = { b.Ascii(306, "2021:03:04 05:06:07"), b.Ascii(315, "Ann"), b.Pointer(34665, exif) };
    // Tag 40964 names a related sound file by its bare name. The item is expected to give the full
    // path in the picture's own folder, where the file is created below.
    b.ifds[exif].entries = { b.Ascii(40964, "voice.wav") };
    std::string path = HomePath("item.jpg");
    WriteFileBytes(path, InsertExifSegment(MakeSmallJpeg(), b.Build()));
    WriteFileBytes(HomePath("voice.wav"), "RIFF");

    ItemFieldDocument doc;
    doc.names.Add("Place");
    doc.names.Add("Date");
    CImageItem item;
    ASSERT_TRUE(item.ReadMetadata(path.c_str(), &doc));
    EXPECT_EQ(item.GetMetadataState(), 2);
    EXPECT_NE(item.m_fileInfo.format, 0u);
    CString artist;
    item.GetMetadataValue(MetaFieldId(kMetaArtist), artist);
    EXPECT_STREQ(artist, "Ann");
    EXPECT_STREQ(item.m_fields.sound, HomePath("voice.wav").c_str());
    ASSERT_EQ(item.m_fields.customValues.GetSize(), 2);
    // Values stand in the order of the document's names, so index 1 belongs to "Date".
    EXPECT_FALSE(item.m_fields.customValues[1].IsEmpty());

    // Edited values go back into a tag list by field name and drop the raw bytes.
    item.SetMetadataValue(MetaFieldId(kMetaArtist), "Bob");
    CMetaTagList list;
    ASSERT_EQ(ReadExifMetadata(path.c_str(), list), S_OK);
    ASSERT_TRUE(list.FindById(kMetaArtist)->HasData());
    item.ApplyMetadataToTagList(list);
    EXPECT_STREQ(list.FindById(kMetaArtist)->text, "Bob");
    EXPECT_FALSE(list.FindById(kMetaArtist)->HasData());

    // A null document is accepted, and a failed read leaves the state at 0, where a successful one
    // gives 2.
    CImageItem missing;
    EXPECT_FALSE(missing.ReadMetadata(HomePath("none.jpg").c_str(), nullptr));
    EXPECT_EQ(missing.GetMetadataState(), 0);
}

TEST(FileTypeName, AlbumsKnownAndUnknownExtensions)
{
    InstallImageFileServices();
    RebuildFileTypeTable();
    CString name = "x";
    EXPECT_EQ(GetFileTypeName("/a/b.kda", &name), 1);
    EXPECT_STREQ(name, "album");
    // Extensions match whatever their case.
    EXPECT_EQ(GetFileTypeName("/a/b.JPG", &name), 1);
    EXPECT_FALSE(name.IsEmpty());
    EXPECT_LE(name.GetLength(), 16);
    // The name still holds the JPEG's text here, so an empty result shows that an unknown
    // extension clears it. The output may also be null, as the last call shows.
    EXPECT_EQ(GetFileTypeName("/a/b.unknownext", &name), -1);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(GetFileTypeName("", &name), -1);
    EXPECT_EQ(GetFileTypeName("/a/noext", nullptr), -1);
    // The core's callers tell movies apart through the same start.
    EXPECT_EQ(GetFileMediaKind("/a/b.mpeg"), 2);
    EXPECT_EQ(GetFileMediaKind("/a/b.jpg"), 0);
    EXPECT_EQ(GetFileMediaKind(""), 0);
}

} // namespace
