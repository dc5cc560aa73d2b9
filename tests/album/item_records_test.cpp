// tests/album/item_records_test.cpp
//
// Item records: the current stream form round trips every stored member; records of older
// versions, built byte by byte, read what they carried; damaged records fail cleanly; the
// field operations behave as the documents rely on; reading a file's information reads only
// the files that are there.
#include "album/item_records.h"
#include "tests/album/record_bytes.h"
#include "tests/album/test_thumbnail.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using album_test::LoadBytes;
using album_test::RecordBytes;

namespace {

std::vector<BYTE> StoreItem(CBaseItem& item)
{
    return album_archive::StoreToBytes([&](CArchive& ar) { item.Serialize(ar); });
}

// The stored item subset of slideshow settings: profile version pv, block version bv.
std::vector<BYTE> SlideShowSubset(DWORD pv, DWORD bv)
{
    RecordBytes b;
    b.Dword(pv);
    if (pv > 0x10004)
        b.Dword(1).Dword(5000);
    b.Dword(bv);
    for (int i = 0; i < 9; ++i)
        b.Dword(i + 1);
    if (bv >= 0x10007)
        b.Dword(100).Dword(0).Dword(0xFF).Dword(3000);
    if (bv >= 0x10008)
        b.Dword(1).String("tex.jpg").Dword(4).Dword(2);
    b.Zeros(48); // image effect
    for (int i = 0; i < 10; ++i)
        b.Dword(0x10009 + i);
    b.Zeros(48);
    b.Dword(1).String("shape.png");
    for (int i = 0; i < 33; ++i)
        b.Dword(i);
    b.String("title").Zeros(9 * 4).String("img.png").Zeros(4 * 4).Zeros(60).Zeros(15 * 4).Zeros(16);
    return b.Get();
}

std::vector<BYTE> FileInfoBytes()
{
    CImageFileInfo info;
    info.format = 10;
    info.width = 640;
    info.height = 480;
    return album_archive::StoreToBytes([&](CArchive& ar) { info.Serialize(ar); });
}

// A base part of the given version with the fields a test checks.
RecordBytes BasePart(DWORD version)
{
    RecordBytes b;
    b.Dword(version).String("/photos/a.jpg").Dword(7).Dword(0x11111111).Dword(0x01D00000);
    b.Dword(1234).Bytes(FileInfoBytes());
    // field block: version, label, keywords, sound, URL, comments, ids, custom, extra
    b.Dword(0x10009).String("Beach").String("sea").String("").String("http://x").String("c");
    b.Count(2).Dword(3).Dword(4).Count(1).String("v0").Count(0);
    // adjustments of the same version (rotation from 0x10006)
    b.Dword(version).Dword(10).Dword(20).Dword(30).Dword(40).Dword(1).Dword(0);
    if (version >= 0x10006)
        b.Dword(90);
    if (version < 0x10005)
        return b.Dword(0xAAAA).Dword(0xBBBB).Dword(0xCCCC); // three ignored DWORDs
    b.Dword(1).Dword(1).Dword(static_cast<DWORD>(-10)).String("Canon");
    if (version >= 0x10009)
        b.Dword(0x22222222).Dword(0x01D10000);
    return b;
}

} // namespace

TEST(ItemRecords, CurrentAlbumItemRoundTripsEveryStoredMember)
{
    auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    item->m_path = "/Photos/Summer/IMG_1.JPG";
    item->m_id = 42;
    item->m_fileTime = { 0x12345678, 0x01D2ABCD };
    item->m_fileSize = 987654;
    item->m_fileInfo.width = 3000;
    item->m_fileInfo.orientation = 6;
    item->m_fields.thumbLabel = "Beach";
    item->m_fields.keywords = "sea;sun";
    item->m_fields.sound = "/snd/a.wav";
    item->m_fields.url = "http://example.org";
    item->m_fields.comments = "line1\r\nline2";
    item->m_fields.categoryIds.Add(3);
    item->m_fields.categoryIds.Add(9);
    item->m_fields.customValues.Add("v1");
    item->m_fields.customValues.Add("");
    item->m_fields.extraList.Add("x");
    item->m_fields.carriedCategoryNames.Add("Trips");
    item->m_fields.carriedCustomFieldNames.Add("Place");
    item->m_adjust = CImageAdjust(-5, 10, 0, 3, TRUE, FALSE, 270);
    item->m_adjust.m_dwFlags = 1;
    // Two keys in different buckets: entries of one bucket come back in reverse order.
    item->SetMetadataValue(-10, "Canon");
    item->SetMetadataValue(-100, "1/125");
    item->SetMetadataRead();
    item->m_dateAdded = { 1, 2 };
    item->m_orderPosition = 17;
    item->m_thumbWidth = 160;
    item->m_thumbHeight = 120;
    item->m_bookmark = 1;
    item->m_thumbCompression = 1;
    item->m_albumStamp = 5;
    item->m_thumbQuality = 2;
    item->m_ownSlideShow = 1;
    item->m_slideShow.bytes = SlideShowSubset(0x10009, 0x10009);
    item->m_volumeSerial = 0x1234ABCD;
    item->m_volumeLabel = "DISK";
    item->m_mrw.SetOwnSettings(TRUE);
    item->m_mrw.whiteBalance[2] = 1.5;
    item->m_mrw.brightness = 7;
    item->m_pCrw = std::make_unique<CrwDevelopSettings>();
    item->m_pCrw->m_nContrast = -2;

    const std::vector<BYTE> bytes = StoreItem(*item);
    auto back = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    ASSERT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { back->Serialize(ar); }));

    EXPECT_EQ(back->m_path, item->m_path); // case kept
    EXPECT_EQ(back->m_id, 42u);
    EXPECT_EQ(back->m_fileTime.dwHighDateTime, 0x01D2ABCDu);
    EXPECT_EQ(back->m_fileSize, 987654u);
    EXPECT_EQ(back->m_fileInfo.width, 3000u);
    EXPECT_EQ(back->m_fileInfo.orientation, 6);
    EXPECT_EQ(back->m_fields.thumbLabel, "Beach");
    EXPECT_EQ(back->m_fields.comments, "line1\r\nline2");
    ASSERT_EQ(back->m_fields.categoryIds.GetSize(), 2);
    EXPECT_EQ(back->m_fields.categoryIds[1], 9u);
    ASSERT_EQ(back->m_fields.customValues.GetSize(), 2);
    EXPECT_EQ(back->m_fields.customValues[0], "v1");
    EXPECT_EQ(back->m_fields.extraList[0], "x");
    EXPECT_EQ(back->m_fields.carriedCategoryNames[0], "Trips");
    EXPECT_EQ(back->m_fields.carriedCustomFieldNames[0], "Place");
    EXPECT_TRUE(back->m_adjust.Equals(item->m_adjust));
    CString value;
    back->GetMetadataValue(-100, value);
    EXPECT_EQ(value, "1/125");
    EXPECT_EQ(back->GetMetadataState(), 2);
    EXPECT_EQ(back->m_dateAdded.dwHighDateTime, 2u);
    EXPECT_EQ(back->m_orderPosition, 17u);
    EXPECT_EQ(back->m_thumbWidth, 160u);
    EXPECT_EQ(back->m_thumbHeight, 120u);
    EXPECT_EQ(back->m_bookmark, 1u);
    EXPECT_EQ(back->m_thumbCompression, 1u);
    EXPECT_EQ(back->m_albumStamp, 5u);
    EXPECT_EQ(back->m_thumbQuality, 2u);
    EXPECT_EQ(back->m_ownSlideShow, 1u);
    EXPECT_EQ(back->m_slideShow.bytes, item->m_slideShow.bytes);
    EXPECT_EQ(back->m_volumeSerial, 0x1234ABCDu);
    EXPECT_EQ(back->m_volumeLabel, "DISK");
    EXPECT_TRUE(back->m_mrw.HasOwnSettings());
    EXPECT_EQ(back->m_mrw.whiteBalance[2], 1.5);
    EXPECT_EQ(back->m_mrw.brightness, 7u);
    ASSERT_TRUE(back->m_pCrw);
    EXPECT_EQ(back->m_pCrw->m_nContrast, -2);
    // Stored again, the record is byte for byte the same.
    EXPECT_EQ(StoreItem(*back), bytes);
}

TEST(ItemRecords, SlideShowSubsetsOfEveryFormAreKeptExactly)
{
    // Each row: the profile and block versions of the subset stored with the item.
    const struct {
        DWORD profile, block;
    } kRows[] = { { 0x10004, 0x10006 }, { 0x10009, 0x10007 }, { 0x10009, 0x10008 },
        { 0x10009, 0x10009 } };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.block);
        RecordBytes b = BasePart(0x10009);
        b.Dword(0x10009).Word(1).Word(0).Dword(0).Dword(0).Dword(0).Dword(0).Dword(0);
        b.Dword(1).Bytes(SlideShowSubset(row.profile, row.block));
        b.Dword(100).Dword(75).Dword(9).String("VOL").Word(0).Word(0);
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        ASSERT_TRUE(LoadBytes(b.Get(), [&](CArchive& ar) { item->Serialize(ar); }));
        EXPECT_EQ(item->m_slideShow.bytes, SlideShowSubset(row.profile, row.block));
        EXPECT_EQ(item->m_thumbWidth, 100u);
        EXPECT_EQ(item->m_volumeLabel, "VOL");
        EXPECT_EQ(StoreItem(*item), b.Get());
    }
}

TEST(ItemRecords, OwnSlideShowFlagZeroHasNothingAfterIt)
{
    auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
    item->m_thumbWidth = 33;
    auto back = ComPtr<CImageItem>::Adopt(new CImageItem);
    ASSERT_TRUE(LoadBytes(StoreItem(*item), [&](CArchive& ar) { back->Serialize(ar); }));
    EXPECT_EQ(back->m_ownSlideShow, 0u);
    EXPECT_TRUE(back->m_slideShow.bytes.empty());
    EXPECT_EQ(back->m_thumbWidth, 33u);
}

TEST(ItemRecords, OlderImageItemVersionsReadWhatTheyCarried)
{
    // Each row: the version of both parts, then what the reader must find.
    const struct {
        DWORD version;
        DWORD quality; // read from 0x10002
        DWORD width, height; // the WORD size below 0x10005
        DWORD rotation; // from 0x10006
        DWORD dateHigh; // from 0x10009
        int metadataState;
    } kRows[] = {
        { 0x10001, 0, 96, 96, 0, 0, 0 },
        { 0x10003, 2, 96, 96, 0, 0, 0 },
        { 0x10004, 2, 96, 96, 0, 0, 0 },
        { 0x10005, 2, 200, 150, 0, 0, 2 },
        { 0x10008, 2, 200, 150, 90, 0, 2 },
        { 0x10009, 2, 200, 150, 90, 0x01D10000, 2 },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.version);
        RecordBytes b = BasePart(row.version);
        b.Dword(row.version).Word(4).Word(96).Dword(1).Dword(0).Dword(0).Dword(0xFFFFFFFF);
        if (row.version >= 0x10002)
            b.Dword(2);
        if (row.version >= 0x10004)
            b.Dword(0);
        if (row.version >= 0x10005)
            b.Dword(200).Dword(150).Dword(0x77).String("LBL");
        if (row.version >= 0x10009)
            b.Word(0).Word(0);
        auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
        ASSERT_TRUE(LoadBytes(b.Get(), [&](CArchive& ar) { item->Serialize(ar); }));
        EXPECT_EQ(item->m_path, "/photos/a.jpg");
        EXPECT_EQ(item->m_id, 7u);
        EXPECT_EQ(item->m_fields.thumbLabel, "Beach");
        EXPECT_EQ(item->m_adjust.m_nHue, 40);
        EXPECT_EQ(item->m_adjust.m_dwRotation, row.rotation);
        EXPECT_EQ(item->m_orderPosition, 4u);
        EXPECT_EQ(item->m_bookmark, 1u);
        EXPECT_EQ(item->m_thumbQuality, row.quality);
        EXPECT_EQ(item->m_thumbWidth, row.width);
        EXPECT_EQ(item->m_thumbHeight, row.height);
        EXPECT_EQ(item->m_dateAdded.dwHighDateTime, row.dateHigh);
        EXPECT_EQ(item->GetMetadataState(), row.metadataState);
    }
}

TEST(ItemRecords, AlbumPartBefore0x10008CarriesNoNames)
{
    auto stored = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    std::vector<BYTE> bytes = StoreItem(*stored);
    // Cut the two (empty) name arrays and mark the album part as 0x10007.
    bytes.resize(bytes.size() - 4);
    bytes[bytes.size() - 4] = 0x07;
    auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    item->m_fields.carriedCategoryNames.Add("kept");
    ASSERT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { item->Serialize(ar); }));
    EXPECT_EQ(item->m_fields.carriedCategoryNames.GetSize(), 1);
}

TEST(ItemRecords, EveryTruncationFailsWithoutHarm)
{
    auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    item->m_path = "/a/b.jpg";
    item->m_fields.customValues.Add("value");
    item->SetMetadataValue(-11, "meta");
    item->m_ownSlideShow = 1;
    item->m_slideShow.bytes = SlideShowSubset(0x10009, 0x10009);
    const std::vector<BYTE> bytes = StoreItem(*item);
    for (size_t keep = 0; keep < bytes.size(); ++keep) {
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
        auto back = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        EXPECT_FALSE(LoadBytes(cut, [&](CArchive& ar) { back->Serialize(ar); })) << keep;
    }
}

TEST(ItemRecords, HugeCountsEndAtTheEndOfTheData)
{
    std::vector<BYTE> bytes = BasePart(0x10009).Get();
    auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
    EXPECT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { item->CBaseItem::Serialize(ar); }));
    // Turn the metadata count into 0xFFFFFFFF: the reader must stop at the end of the data.
    const size_t countAt = bytes.size() - 8 - (1 + 5) - 4 - 4;
    bytes[countAt] = bytes[countAt + 1] = bytes[countAt + 2] = bytes[countAt + 3] = 0xFF;
    EXPECT_FALSE(LoadBytes(bytes, [&](CArchive& ar) { item->CBaseItem::Serialize(ar); }));
}

TEST(ItemRecords, ThumbnailStreamHoldsTheEncodedBitmap)
{
    auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
    item->SetThumbnailBitmap(album_test::MakeThumbnailBitmap(16, 12));
    const std::vector<BYTE> bytes
        = album_archive::StoreToBytes([&](CArchive& ar) { item->SerializeThumbnail(ar, 0); });
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[4], 0xFF); // a JPEG file follows the version word
    EXPECT_EQ(bytes[5], 0xD8);
    EXPECT_EQ(item->m_thumbCompression, 0u);
    EXPECT_EQ(item->m_encodedSize, bytes.size() - 4);

    // Each row: the size the reader is told, and whether a thumbnail results.
    const struct {
        DWORD size;
        bool thumbnail;
    } kRows[] = { { 0, false }, { 4, false }, { static_cast<DWORD>(bytes.size()), true },
        { static_cast<DWORD>(bytes.size() + 1), false } };
    for (const auto& row : kRows) {
        auto back = ComPtr<CImageItem>::Adopt(new CImageItem);
        LoadBytes(bytes, [&](CArchive& ar) { back->SerializeThumbnail(ar, row.size); });
        EXPECT_EQ(back->HasThumbnail(), row.thumbnail) << row.size;
        EXPECT_EQ(back->m_encodedSize, row.size);
        if (row.thumbnail) {
            ASSERT_NE(back->GetThumbnailBitmap(), nullptr);
            EXPECT_EQ(back->GetThumbnailBitmap()->Width, 16);
            EXPECT_EQ(back->GetThumbnailBitmap()->Height, 12);
            EXPECT_EQ(back->GetThumbnailBitmap()->BitsPerPixel, 24);
        }
    }

    // Bytes that are no picture decode to nothing.
    std::vector<BYTE> junk = { 9, 0, 1, 0, 'n', 'o', 'p', 'e' };
    auto none = ComPtr<CImageItem>::Adopt(new CImageItem);
    LoadBytes(junk, [&](CArchive& ar) { none->SerializeThumbnail(ar, 8); });
    EXPECT_FALSE(none->HasThumbnail());
}

TEST(ItemRecords, ThumbnailEncodingByDepth)
{
    // Each row: bitmap depth, grey palette, compression asked, format written, compression after.
    const struct {
        int bits;
        bool grey;
        DWORD compression;
        BYTE first;
        DWORD after;
    } kRows[] = {
        { 24, true, 0, 0xFF, 0 }, // JPEG
        { 8, true, 0, 0xFF, 0 }, // greyscale JPEG
        { 8, false, 0, 'B', 1 }, // a palette image goes to BMP
        { 24, true, 1, 'B', 1 }, // BMP asked for
        { 4, false, 1, 'B', 1 },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.bits * 10 + row.compression);
        KitBitmap* bitmap = album_test::MakeThumbnailBitmap(10, 10, row.bits, row.grey);
        bitmap->XResolution = 72;
        bitmap->YResolution = 300;
        DWORD size = 0;
        DWORD compression = row.compression;
        BYTE* data = SaveBitmapToMemory(bitmap, &size, &compression, row.grey);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data[0], row.first);
        EXPECT_EQ(compression, row.after);
        EXPECT_EQ(bitmap->XResolution, 72); // restored after the save
        KitBitmap* decoded = CImageItem::DecodeThumbnail(data, size);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->BitsPerPixel, 24);
        FreeThumbnailBitmap(decoded);
        delete[] data;
        FreeThumbnailBitmap(bitmap);
    }
}

TEST(ItemRecords, CustomFieldsFollowTheTargetNames)
{
    auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    item->m_fields.carriedCustomFieldNames.Add("B");
    item->m_fields.carriedCustomFieldNames.Add("A");
    item->m_fields.carriedCustomFieldNames.Add("Gone");
    item->m_fields.customValues.Add("value of B");
    item->m_fields.customValues.Add("value of A");
    item->m_fields.customValues.Add("lost");
    EXPECT_EQ(item->FindCarriedCustomField("a"), 49);
    CStringArray target;
    target.Add("a");
    target.Add("b");
    item->MapCustomFields(target);
    ASSERT_EQ(item->m_fields.customValues.GetSize(), 2);
    EXPECT_EQ(item->m_fields.customValues[0], "value of A");
    EXPECT_EQ(item->m_fields.customValues[1], "value of B");
    EXPECT_TRUE(item->m_fields.carriedCustomFieldNames.IsEmpty());
}

TEST(ItemRecords, CategoryNamesResolveThroughTheMap)
{
    auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    item->SetFieldText(11, "Trips;Unknown;;Family");
    CMapStringToPtr map;
    map["Trips"] = reinterpret_cast<void*>(4);
    map["Family"] = reinterpret_cast<void*>(9);
    item->ResolveCategoryNames(map);
    ASSERT_EQ(item->m_fields.categoryIds.GetSize(), 2);
    EXPECT_EQ(item->m_fields.categoryIds[0], 4u);
    EXPECT_EQ(item->m_fields.categoryIds[1], 9u);
    EXPECT_TRUE(item->m_fields.carriedCategoryNames.IsEmpty());
}

TEST(ItemRecords, LabelOrNameAndStateFlags)
{
    auto image = ComPtr<CImageItem>::Adopt(new CImageItem);
    auto album = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    for (CImageItem* item : { image.Get(), static_cast<CImageItem*>(album.Get()) })
        item->m_path = "/Photos/Trip/IMG_9.JPG";
    CString out;
    image->GetLabelOrName(out);
    EXPECT_EQ(out, "/photos/trip/img_9.jpg");
    album->GetLabelOrName(out);
    EXPECT_EQ(out, "img_9.jpg");
    album->m_fields.thumbLabel = "Beach";
    album->GetLabelOrName(out);
    EXPECT_EQ(out, "Beach");

    EXPECT_EQ(image->GetStateFlags(), 0u);
    image->m_bookmark = 1;
    image->m_adjust.m_dwRotation = 90;
    image->m_fields.sound = "/a.wav";
    EXPECT_EQ(image->GetStateFlags(), 0xBu);
    EXPECT_EQ(album->m_adjust.m_dwFlags, 1u);
    EXPECT_EQ(image->m_adjust.m_dwFlags, 0u);
}

TEST(ItemRecords, FieldTextsAndCopy)
{
    auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    item->m_path = "/p/x.jpg";
    item->m_fileSize = 2048;
    item->SetFieldText(18, "1234-ABCD");
    item->SetFieldText(50, "third");
    item->SetMetadataValue(-10, "meta");
    CString text;
    item->GetFieldText(1, text, 1, nullptr);
    EXPECT_EQ(text, "2.0K");
    item->GetFieldText(18, text, 0, nullptr);
    EXPECT_EQ(text, "1234-ABCD");
    item->GetFieldText(50, text, 0, nullptr);
    EXPECT_EQ(text, "third");
    item->GetFieldText(-10, text, 0, nullptr);
    EXPECT_EQ(text, ""); // the metadata has not been read
    item->SetMetadataRead();
    item->GetFieldText(-10, text, 0, nullptr);
    EXPECT_EQ(text, "meta");

    item->m_id = 5;
    item->m_pCrw = std::make_unique<CrwDevelopSettings>();
    auto copy = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    copy->CopyFrom(*item);
    EXPECT_EQ(copy->m_id, 0u); // ids are not copied
    EXPECT_EQ(copy->m_volumeSerial, 0x1234ABCDu);
    ASSERT_TRUE(copy->m_pCrw);
    EXPECT_NE(copy->m_pCrw.get(), item->m_pCrw.get());
    EXPECT_EQ(copy->m_fields.customValues[2], "third");
    EXPECT_EQ(copy->GetMetadataState(), 0); // metadata is not copied
}

TEST(ItemRecords, ReferenceCountDestroysAtZero)
{
    auto item = ComPtr<CImageItem>::Adopt(new CImageItem);
    // The counts themselves are checked: one more and back by hand, the creator's through
    // the holder.
    EXPECT_EQ(item->AddRef(), 2);
    EXPECT_EQ(item->Release(), 1);
    EXPECT_EQ(item.Reset(), 0); // gone; the sanitizer sees a leak otherwise
}

namespace {

int g_headerReads = 0; // calls of the metadata source's readFileInfo

BOOL CountedFileInfo(LPCTSTR, CImageFileInfo* info)
{
    ++g_headerReads;
    info->width = 640;
    info->height = 480;
    return TRUE;
}

} // namespace

// A file's information: its header read through the metadata source, its time and size from
// the file system. A file that is not there is not read for its header at all (a search of an
// album whose pictures are on a disk taken away asks for a thousand of them), and the item
// keeps what it had. A file is asked for by its own name, never as a pattern of names.
TEST(ItemRecords, FileInformationIsReadOnlyForFilesThatAreThere)
{
    static const ItemMetadataSource source { &CountedFileInfo, nullptr, nullptr };
    const ItemMetadataSource* before = GetItemMetadataSource();
    SetItemMetadataSource(&source);
    const std::string there = glimmora::test::HomePath("there.jpg");
    glimmora::test::WriteFileBytes(there, std::string(1234, 'x'));
    struct Case {
        const char* what;
        std::string path;
        BOOL found;
        int headerReads;
    };
    const Case cases[] = {
        { "there", there, TRUE, 1 },
        { "not there", glimmora::test::HomePath("gone.jpg"), FALSE, 0 },
        { "in a folder that is not there", glimmora::test::HomePath("gone/x.jpg"), FALSE, 0 },
        // Looked up by its own name: a pattern it makes matches the file beside it.
        { "named with a '?'", glimmora::test::HomePath("ther?.jpg"), FALSE, 0 },
        { "named with a '*'", glimmora::test::HomePath("*.jpg"), FALSE, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_headerReads = 0;
        CAlbumItem item;
        item.m_fileSize = 77;
        EXPECT_EQ(item.ReadFileInfo(c.path.c_str()), c.found);
        EXPECT_EQ(g_headerReads, c.headerReads);
        EXPECT_EQ(item.m_fileInfo.filled, c.found ? 1 : 0);
        EXPECT_EQ(item.m_fileInfo.width, c.found ? 640u : 0u);
        EXPECT_EQ(item.m_fileSize, c.found ? 1234u : 77u);
    }
    SetItemMetadataSource(before);
}
