// tests/explorer/item_template_fields_test.cpp
//
// Text templates expanded for a real item record: the document's enabled fields by name,
// the item's own custom fields in a parking document, EXIF values read on first use, and
// metadata ids and field ids turned into each other.
#include "album/item_template_fields.h"

#include "album/field_mask_set.h"
#include "imagefile/metadata/exif_fields.h"

#include <gtest/gtest.h>
#include <string>

namespace {

class ItemTemplateFieldsFakeDocument : public IFieldDocument {
public:
    BOOL IsAlbumDocument() const override { return TRUE; }
    const CStringArray& GetCustomFieldNames() const override { return names; }
    BOOL GetCategoryName(DWORD, CString&) const override { return FALSE; }
    CStringArray names;
};

int g_metadataReads = 0;

BOOL FakeFileInfo(LPCTSTR, CImageFileInfo* info)
{
    info->format = 10;
    return TRUE;
}

BOOL FakeMetadata(LPCTSTR, DWORD, std::vector<ItemMetadataValue>& values)
{
    ++g_metadataReads;
    values.push_back({ 5, "Nikon" }); // Make
    return TRUE;
}

void NoName(int, CString& name)
{
    name.Empty();
}

// The EXIF group as the image-file layer lends it to the field catalogue: Make alone.
void ListMake(DWORD format, std::vector<std::pair<int, CString>>& out)
{
    if (format == 96)
        out.emplace_back(kMetaMake, "Make");
}

std::string Expand(const char* templ, const ITemplateFieldSource& fields, int use = kUseShow)
{
    ComPtr<ITextTemplate> engine;
    CreateTextTemplateEngine(engine.GetAddressOf());
    CString out;
    engine->Expand(use, &fields, nullptr, templ, &out);
    engine.Reset();
    return std::string(out);
}

} // namespace

TEST(ItemTemplateFields, DocumentFieldsOwnCustomFieldsAndExif)
{
    static const ItemMetadataSource source { &FakeFileInfo, &FakeMetadata, &NoName };
    SetItemMetadataSource(&source);
    auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
    item->m_path = "/photos/beach.jpg";
    item->m_fields.keywords = "sea, sun";
    item->m_fields.carriedCustomFieldNames.Add("Place");
    item->m_fields.customValues.Add("Rome");
    ItemTemplateFieldsFakeDocument document;
    FieldMaskSet masks(1);
    masks.SetShowField(12, TRUE); // Keywords

    CItemTemplateFields fields(masks, &document, *item, FALSE);
    EXPECT_EQ(Expand("<Name> [<Keywords>]", fields), "beach.jpg [sea, sun]");
    EXPECT_EQ(Expand("<Name without Extension>", fields), "beach");
    EXPECT_EQ(Expand("<Place>", fields), "");
    CItemTemplateFields parking(masks, &document, *item, TRUE);
    EXPECT_EQ(Expand("<Place>", parking), "Rome");

    // Without the image-file layer no EXIF field is known, and nothing is read.
    g_metadataReads = 0;
    const MetadataFieldSource* before = GetMetadataFieldSource();
    SetMetadataFieldSource(nullptr);
    EXPECT_EQ(Expand("<Exif make>", fields), "");
    EXPECT_EQ(g_metadataReads, 0);
    static const MetadataFieldSource exif { &ListMake, &NoName };
    SetMetadataFieldSource(&exif);
    EXPECT_EQ(Expand("<Exif make>", fields), "Nikon");
    EXPECT_EQ(g_metadataReads, 1);
    EXPECT_EQ(Expand("<Exif Make>", fields), "Nikon");
    EXPECT_EQ(g_metadataReads, 1); // read once
    SetItemMetadataSource(nullptr);
    SetMetadataFieldSource(before);
}

// The field catalogue and the metadata tables meet in one file: a metadata id's field id
// turns back into the metadata id, and the rule is its own inverse.
TEST(ItemTemplateFields, MetadataIdsAndFieldIdsTurnIntoEachOther)
{
    for (int metaId : { kMetaArtist, kMetaMake, kMetaMakerNote, kMetaOrientation }) {
        const int fieldId = MetaFieldId(metaId);
        EXPECT_LT(fieldId, -9) << metaId;
        EXPECT_EQ(MetaFieldIndex(fieldId), metaId);
        EXPECT_EQ(MetaFieldIndex(metaId), fieldId);
    }
}
