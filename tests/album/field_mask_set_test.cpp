// tests/album/field_mask_set_test.cpp
//
// Field masks: the defaults of each mode, the membership rules of each use, ordered lists
// with custom fields, and the stream form of the current and the older versions.
#include "album/field_mask_set.h"
#include "core/settings.h"
#include "tests/album/record_bytes.h"

#include <gtest/gtest.h>

using album_test::LoadBytes;
using album_test::RecordBytes;

namespace {

// Supplies custom fields named Custom0, Custom1 and so on. The list tests below match them to the
// ids from 48 upwards, so Custom1 is field 49. Category names are not available from it.
class FakeDocument : public IFieldDocument {
public:
    explicit FakeDocument(int customFields, BOOL album = TRUE)
        : m_album(album)
    {
        for (int i = 0; i < customFields; ++i) {
            CString name;
            name.Format("Custom%d", i);
            m_custom.Add(name);
        }
    }
    BOOL IsAlbumDocument() const override { return m_album; }
    const CStringArray& GetCustomFieldNames() const override { return m_custom; }
    BOOL GetCategoryName(DWORD, CString&) const override { return FALSE; }

private:
    BOOL m_album;
    CStringArray m_custom;
};

// Copies the array into a vector, so that EXPECT_EQ can compare a whole list at once and print it
// on failure.
std::vector<DWORD> Ids(const CDWordArray& a)
{
    return std::vector<DWORD>(a.begin(), a.end());
}

} // namespace

TEST(FieldMaskSet, MembershipByModeAndUse)
{
    // The constructor's number is the mode: 0 a mosaic, 1 an album, 2 the changer. No setter is
    // called on these sets, so the table checks the defaults alone.
    FieldMaskSet mosaic(0), album(1), changer(2);
    // Each row: the set, the use, the field, the answer.
    const struct {
        const FieldMaskSet* set;
        int use;
        int id;
        BOOL expected;
        const char* what;
    } kRows[] = {
        { &mosaic, kUseEdit, 12, FALSE, "mosaic keywords are never edited" },
        { &mosaic, kUseEdit, 16, TRUE, "mosaic comments are edited" },
        { &mosaic, kUseShow, 0, TRUE, "the name is always shown" },
        { &mosaic, kUseShow, 10, FALSE, "mosaic labels are not shown" },
        { &album, kUseShow, 10, TRUE, "album labels are shown" },
        { &album, kUseEdit, 48, TRUE, "custom field 48 is edited" },
        { &album, kUseEdit, 63, TRUE, "custom field 63 is edited" },
        { &album, kUseEdit, 64, FALSE, "custom field 64 is not" },
        { &album, kUseExport, 9, FALSE, "the folder is never exported" },
        { &album, kUseExport, 12, TRUE, "AllExport takes every other field" },
        { &mosaic, kUseExport, 12, FALSE, "mosaic keywords are never exported" },
        { &album, kUsePrint, 17, FALSE, "slideshow parameters never print" },
        { &album, kUseShow, -10, FALSE, "metadata hidden without ShowExif" },
        { &album, kUseExif, -10, TRUE, "AllExif" },
        { &album, kUseCustom, 50, TRUE, "AllCustom in an album" },
        { &mosaic, kUseCustom, 50, FALSE, "no custom use in a mosaic" },
        { &changer, kUseShow, 4, FALSE, "changer shows 0-3" },
        { &changer, kUseShow, 3, TRUE, "changer shows 0-3" },
    };
    // The row's text is added to a failure, since the line number would be the same for every row.
    for (const auto& row : kRows)
        EXPECT_EQ(row.set->IsField(row.use, row.id), row.expected) << row.what;
}

TEST(FieldMaskSet, SettingAFieldClearsTheAllFlag)
{
    FieldMaskSet set(1);
    EXPECT_TRUE(set.IsSlideShowField(5));
    EXPECT_TRUE(set.IsSlideShowField(14));
    // Until now the all flag let both fields through. Clearing one field turns the flag off for
    // this use, and from then on each field's own mask bit decides.
    set.SetSlideShowField(5, FALSE);
    EXPECT_FALSE(set.IsSlideShowField(5));
    EXPECT_TRUE(set.IsSlideShowField(14)); // its bit was set in the default mask
    EXPECT_FALSE(set.IsSlideShowField(20)); // no bit: no longer taken by the all flag
    // One setter call has been made so far, and the queries around it must not count as changes.
    EXPECT_EQ(set.m_modified, 1u);

    // With a metadata level set, -75 is switched on by itself. Its neighbour -76 must stay off, so
    // setting one metadata field does not bring in the others.
    set.SetShowExif(kUseShow, 1);
    set.SetShowField(-75, TRUE);
    EXPECT_TRUE(set.IsShowField(-75));
    EXPECT_FALSE(set.IsShowField(-76));
}

TEST(FieldMaskSet, OrderedListsFollowTheCustomFields)
{
    FieldMaskSet set(1);
    FakeDocument three(3);
    CDWordArray list;
    list.Add(0);
    list.Add(48);
    list.Add(49);
    // The stored list names two custom fields, 48 and 49. It is then read for a document with
    // three and for one with two, to show when the stored order is kept and when it is given up.
    set.SetFieldList(kUseShow, list, nullptr);
    CDWordArray out;
    set.GetFieldList(kUseShow, out, &three);
    // More custom fields than the stored list holds: the default list, ending 48, 49, 50.
    ASSERT_GE(out.GetSize(), 3);
    // Checked from the end, so the test does not depend on how many built-in fields come before
    // the custom ones. The size check above keeps these indexes from going below zero.
    EXPECT_EQ(out[out.GetSize() - 1], 50u);
    EXPECT_EQ(out[out.GetSize() - 3], 48u);

    FakeDocument two(2);
    // Here out still holds the previous answer, so the positions below also show that the call
    // replaces the list instead of appending to it.
    set.GetFieldList(kUseShow, out, &two);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 48u);
    EXPECT_EQ(out[2], 49u);
    EXPECT_EQ(out[3], 1u); // the defaults missing from the given list follow it

    CDWordArray defaults;
    FieldMaskSet mosaic(0);
    mosaic.GetDefaultFieldList(kUseEdit, defaults, nullptr);
    EXPECT_EQ(Ids(defaults), (std::vector<DWORD> { 14, 15, 16 }));
    // The name is looked up among the document's custom fields: Custom1 is the second, so 48 + 1 =
    // 49. Case matters, and a name that is not found gives -1.
    EXPECT_EQ(set.FindField("Custom1", kUseShow, &two), 49);
    EXPECT_EQ(set.FindField("custom1", kUseShow, &two), -1);
}

TEST(FieldMaskSet, CurrentStreamRoundTrips)
{
    FieldMaskSet set(1);
    // Each setter changes a different part of the set, so a part lost or mixed up in the stream
    // shows as a default value, or as another use's value, after loading.
    set.SetPrintField(30, TRUE);
    set.SetExifField(-40, TRUE);
    set.SetCustomField(52, TRUE);
    set.SetShowExif(kUseTools, 1);
    set.SetShowExif(kUseExif, 2);
    CDWordArray order;
    order.Add(5);
    order.Add(0);
    set.SetFieldList(kUseExport, order, nullptr);
    const std::vector<BYTE> bytes
        = album_archive::StoreToBytes([&](CArchive& ar) { set.Serialize(ar); });
    FieldMaskSet back(1);
    ASSERT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); }));
    EXPECT_TRUE(back.IsPrintField(30));
    // Setting print field 30 turned off that use's all flag. It must come back off, or field 30
    // would pass whatever its bit says.
    EXPECT_EQ(back.GetAllFlag(kUsePrint), 0u);
    EXPECT_TRUE(back.IsExifField(-40));
    EXPECT_FALSE(back.IsExifField(-41));
    EXPECT_TRUE(back.IsCustomField(52));
    EXPECT_EQ(back.GetShowExif(kUseTools), 1u);
    EXPECT_EQ(back.GetShowExif(kUseExif), 2u);
    CDWordArray out;
    back.GetFieldList(kUseExport, out, nullptr);
    // The given order was 5, 0, so a 5 in front shows that the list came back in its own order and
    // was not sorted.
    EXPECT_EQ(out[0], 5u);
    // Storing the loaded set again must give the same bytes, which also covers the parts that have
    // no check of their own above.
    EXPECT_EQ(album_archive::StoreToBytes([&](CArchive& ar) { back.Serialize(ar); }), bytes);
}

TEST(FieldMaskSet, Version0x10004TakesTheMosaicCopyInAMosaic)
{
    // The stream is written by hand, with an album copy and a mosaic copy of each value. Almost
    // every mask has a bit of its own, so a read from the wrong place gives a recognisably wrong
    // number. The mosaic copies come in the order List, Edit, Show, unlike the album's Show, Edit,
    // List.
    RecordBytes b;
    b.Dword(0x10004).Dword(0).Dword(0).Dword(0); // AllEdit, AllShow, AllList
    b.Dword(1).Dword(1).Dword(1); // the mosaic's AllList, AllEdit, AllShow
    b.Dword(0).Dword(0); // AllPrint, the mosaic's AllPrint
    b.Count(1).Dword(0x1).Count(1).Dword(0x2).Count(1).Dword(0x4); // Show, Edit, List
    b.Count(1).Dword(0x10).Count(1).Dword(0x20).Count(1).Dword(0x40); // mosaic List, Edit, Show
    b.Count(1).Dword(0x8).Count(1).Dword(0x80); // Print, mosaic Print
    // These three uses are stored differently from the ones above: each flag stands directly
    // before its own mask.
    for (int i = 0; i < 3; ++i)
        b.Dword(0).Count(1).Dword(0x100); // Publishing, SlideShow, FullScreen
    for (int i = 0; i < 3; ++i)
        b.Dword(0).Count(1).Dword(0x200); // the mosaic copies

    FieldMaskSet mosaic(0);
    // A mosaic takes the second copies: its Show flag is 1 and its Show mask 0x40, the third of
    // the mosaic masks.
    ASSERT_TRUE(LoadBytes(b.Get(), [&](CArchive& ar) { mosaic.Serialize(ar); }));
    EXPECT_EQ(mosaic.GetAllFlag(kUseShow), 1u);
    EXPECT_EQ((*mosaic.GetItemMask(kUseShow))[0], 0x40u);
    EXPECT_EQ((*mosaic.GetItemMask(kUseList))[0], 0x10u);
    EXPECT_EQ((*mosaic.GetItemMask(kUsePrint))[0], 0x80u);
    EXPECT_EQ((*mosaic.GetItemMask(kUseFullScreen))[0], 0x200u);

    FieldMaskSet album(1);
    // The same bytes give an album the first copies: Show flag 0, Show mask 0x1 and full-screen
    // mask 0x100.
    ASSERT_TRUE(LoadBytes(b.Get(), [&](CArchive& ar) { album.Serialize(ar); }));
    EXPECT_EQ(album.GetAllFlag(kUseShow), 0u);
    EXPECT_EQ((*album.GetItemMask(kUseShow))[0], 0x1u);
    EXPECT_EQ((*album.GetItemMask(kUseFullScreen))[0], 0x100u);
    // 0x10004 sets the second mask element from the first (only below 0x10002 it does).
    EXPECT_EQ(album.GetItemMask(kUseShow)->GetSize(), 1);
}

TEST(FieldMaskSet, MasksBefore0x10002GainASecondElement)
{
    RecordBytes b;
    // The version is followed by eight flags, all zero, so the masks alone decide which fields are
    // in.
    b.Dword(0x10001).Dword(0).Dword(0).Dword(0).Dword(0).Dword(0).Dword(0);
    b.Dword(0).Dword(0);
    b.Count(1).Dword(0xABCDE).Count(0).Count(1).Dword(1); // Show, Edit (empty), List
    for (int i = 0; i < 3; ++i)
        b.Count(0);
    // The stream ends after the two print masks: this version carries no publishing, slideshow or
    // full-screen part.
    b.Count(0).Count(0);
    FieldMaskSet album(1);
    ASSERT_TRUE(LoadBytes(b.Get(), [&](CArchive& ar) { album.Serialize(ar); }));
    const CDWordArray& show = *album.GetItemMask(kUseShow);
    ASSERT_EQ(show.GetSize(), 2);
    // The second element is the low twelve bits of the first: 0xABCDE gives 0xCDE.
    EXPECT_EQ(show[1], 0xCDEu);
    // An empty mask takes the album default of its use.
    const CDWordArray& edit = *album.GetItemMask(kUseEdit);
    // The size is asserted first, because the next line would read past the end of a shorter
    // array.
    ASSERT_EQ(edit.GetSize(), 2);
    EXPECT_EQ(edit[1], 0xFFFFFFFFu);
}

TEST(FieldMaskSet, TruncatedStreamsFail)
{
    FieldMaskSet set(1);
    const std::vector<BYTE> bytes
        = album_archive::StoreToBytes([&](CArchive& ar) { set.Serialize(ar); });
    // The whole stream is never tried, as keep stays below its size. Steps of three shift the cut
    // against four-byte values: lengths 0, 3, 6 and 9 leave remainders 0, 3, 2 and 1, so cuts fall
    // inside values as well as between them.
    for (size_t keep = 0; keep < bytes.size(); keep += 3) {
        // A fresh set for each cut, so that nothing read from a shorter piece carries over to the
        // next.
        FieldMaskSet back(1);
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<long>(keep));
        EXPECT_FALSE(LoadBytes(cut, [&](CArchive& ar) { back.Serialize(ar); })) << keep;
    }
}

TEST(FieldMaskSet, RegistryFormByMode)
{
    // The changer shares every name with albums but the Edit values: it saves first.
    FieldMaskSet changer(2);
    changer.SetEditField(14, FALSE);
    // The order of the saves matters: the album's save below overwrites the shared names, so what
    // the album reads back is its own.
    changer.Save();

    FieldMaskSet album(1);
    album.SetEditField(50, FALSE);
    album.SetShowExif(kUseExport, 1);
    CDWordArray order;
    order.Add(16);
    album.SetFieldList(kUseTools, order, nullptr);
    album.Save();

    FieldMaskSet back(1);
    back.Load();
    // Field 50 was cleared and 51 was not touched, so the pair shows that the mask itself was
    // saved and not just the all flag.
    EXPECT_FALSE(back.IsEditField(50));
    EXPECT_TRUE(back.IsEditField(51));
    EXPECT_EQ(back.GetShowExif(kUseExport), 1u);
    CDWordArray out;
    back.GetFieldList(kUseTools, out, nullptr);
    EXPECT_EQ(out[0], 16u);
    FieldMaskSet changerBack(2);
    changerBack.Load();
    // If both modes used one name, the album's later save would have switched field 14 on again
    // here.
    EXPECT_FALSE(changerBack.IsEditField(14)); // "EditWPC", not the album's "Edit"
    EXPECT_TRUE(back.IsEditField(14));

    // A mosaic set reads its own names: nothing written yet gives the Load defaults.
    FieldMaskSet mosaic(0);
    mosaic.Load();
    // The defaults differ by use: the all flag is on for tools and off for export, and the
    // metadata level starts at 3. The Show mask is compared with that of a newly built set.
    EXPECT_EQ(mosaic.GetAllFlag(kUseTools), 1u);
    EXPECT_EQ(mosaic.GetAllFlag(kUseExport), 0u);
    EXPECT_EQ(mosaic.GetShowExif(kUseExif), 3u);
    EXPECT_EQ((*mosaic.GetItemMask(kUseShow))[0], (*FieldMaskSet(0).GetItemMask(kUseShow))[0]);
}

TEST(FieldMaskSet, RegistryMasksBefore0x10002GainASecondElement)
{
    // The stored form is a WORD count followed by the elements, here one element of 0x12345.
    const std::vector<BYTE> mask
        = album_archive::StoreToBytes([](CArchive& ar) { ar << WORD(1) << DWORD(0x12345); });
    WriteSettingBinary("Masker", "MosaicShow", mask.data(), static_cast<DWORD>(mask.size()));
    FieldMaskSet mosaic(0);
    mosaic.Load();
    const CDWordArray& show = *mosaic.GetItemMask(kUseShow);
    ASSERT_EQ(show.GetSize(), 2);
    // The same rule as for old streams: the low twelve bits of 0x12345 give 0x345.
    EXPECT_EQ(show[1], 0x345u);
}

TEST(FieldMaskSet, MetadataFieldsComeFromTheImageFileLayer)
{
    // Static, so that the lambdas below can use it without a capture. It records the group number
    // of each request for fields.
    static std::vector<DWORD> askedGroups;
    static const MetadataFieldSource source = {
        [](DWORD format, std::vector<std::pair<int, CString>>& out) {
            askedGroups.push_back(format);
            // The source hands over three rows. The one with a negative id must be dropped, which
            // leaves 5 and 7 in the lists below.
            out.emplace_back(5, "Make");
            out.emplace_back(-1, "a hidden row");
            out.emplace_back(7, "Model");
        },
        [](int metadataId, CString& out) { out = metadataId == 5 ? "Make" : "Other"; },
    };
    FieldMaskSet set(0);
    CDWordArray list;
    // A marker value: if it is still there after GetFieldName(), the call did not write to its
    // output.
    CString name = "kept";

    // Before the image-file layer starts, metadata fields are nameless and the Exif list empty.
    set.GetFieldList(kUseExif, list, nullptr);
    EXPECT_EQ(list.GetSize(), 0);
    GetFieldName(MetaFieldIndex(5), nullptr, name);
    EXPECT_EQ(name, "kept");

    SetMetadataFieldSource(&source);
    set.GetFieldList(kUseExif, list, nullptr);
    EXPECT_EQ(Ids(list),
        (std::vector<DWORD> {
            static_cast<DWORD>(MetaFieldIndex(5)), static_cast<DWORD>(MetaFieldIndex(7)) }));
    GetFieldName(MetaFieldIndex(5), nullptr, name);
    EXPECT_EQ(name, "Make");
    // The lookup also works from name to field, going through the names the source supplies.
    EXPECT_EQ(set.FindField("Make", kUseExif, nullptr), MetaFieldIndex(5));

    // The EXIF level chooses the group: 1 the JPEG/GIF comments, 2 TIFF's, 3 everything; 0
    // shows none.
    const struct {
        DWORD level;
        DWORD group;
    } levels[] = { { 1, 10 }, { 2, 3 }, { 3, 96 }, { 0, 0 } };
    for (const auto& c : levels) {
        // Emptied for each level, so the comparison sees this round's requests alone. It expects
        // exactly one request, or none at level 0, where the source must not be asked.
        askedGroups.clear();
        set.SetShowExif(kUseExif, c.level);
        set.GetDefaultFieldList(kUseExif, list, nullptr);
        EXPECT_EQ(askedGroups, c.group ? std::vector<DWORD> { c.group } : std::vector<DWORD> {})
            << c.level;
        EXPECT_EQ(list.GetSize(), c.group ? 2 : 0) << c.level;
    }
    // The source is shared by every set, so it is taken away again; otherwise later tests would
    // find metadata names where they expect none.
    SetMetadataFieldSource(nullptr);
}
