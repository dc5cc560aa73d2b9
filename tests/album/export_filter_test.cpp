// tests/album/export_filter_test.cpp
//
// Export of an album document's items through the real filter library: libCorvaCnv.so
// registered, its delimited-text export filter writing a file that the text import filter of
// the same library reads back field for field; the export list's built-in filters; and what
// an invalid class id, an unknown class and an empty item list give.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/export_filter.h"
#include "album/field_mask_set.h"
#include "album/import_filter.h"
#include "core/file_functions.h"
#include "core/settings.h"
#include "platform/ole/com_runtime.h"
#include "tests/album/master_here.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using glimmora::test::HomePath;
using glimmora::test::MasterHere;

namespace {

constexpr const char* kTextExport = "{4DBE6001-C6FB-11D4-B14E-00C095EC553B}";
constexpr const char* kXmlExport = "{1AFE1D47-9B50-4920-8299-4F90234729C3}";
constexpr const char* kTextImport = "{7B499381-C19E-11D4-B14E-00C095EC553B}";
constexpr const char* kNobody = "{0D4F2C7E-5A1B-4C3D-9E8F-102030405060}"; // registered nowhere

struct Row {
    std::string label, keywords, place;
};

class AlbumExportFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(glimmora::RegisterServerModule("CorvaCnv", false), S_OK);
        albumPath = HomePath("album.kda");
        ASSERT_TRUE(CreateAlbumFile(nullptr, albumPath.c_str()));
        doc = NewAlbumDoc();
        doc->SetPathName(albumPath.c_str(), FALSE);
        ASSERT_TRUE(doc->LoadContents());
        doc->GetSettings().customFieldNames.Add("Place");
    }
    void TearDown() override
    {
        for (INT_PTR i = 0; i < items.GetSize(); ++i)
            static_cast<CImageItem*>(items[i])->Release();
        doc->CloseContents();
        doc->Release();
        CoUninitialize();
    }

    // The album's items, with the export field list: file name, label, keywords, "Place".
    void AddItems(const std::vector<std::string>& paths, const std::vector<Row>& rows)
    {
        CStringArray list;
        for (const std::string& p : paths)
            list.Add(p.c_str());
        ASSERT_TRUE(doc->AddFiles(list, nullptr));
        FieldMaskSet* masks = nullptr;
        doc->GetFieldMasks(&masks);
        ASSERT_NE(masks, nullptr);
        CDWordArray fields;
        for (DWORD id : { 0u, 10u, 12u, 48u }) {
            fields.Add(id);
            masks->SetExportField(int(id), TRUE);
        }
        masks->SetFieldList(kUseExport, fields, doc);
        CDWordArray all; // the list goes on with every other field: those are not exported
        masks->GetFieldList(kUseExport, all, doc);
        for (INT_PTR i = fields.GetSize(); i < all.GetSize(); ++i)
            masks->SetExportField(int(all[i]), FALSE);
        for (size_t i = 0; i < paths.size(); ++i) {
            CImageItem* item = static_cast<CImageItem*>(doc->FindItem(paths[i].c_str()));
            ASSERT_NE(item, nullptr);
            item->m_fields.thumbLabel = rows[i].label.c_str();
            item->m_fields.keywords = rows[i].keywords.c_str();
            item->m_fields.customValues.RemoveAll();
            item->m_fields.customValues.Add(rows[i].place.c_str());
            items.Add(item); // the reference FindItem gave
        }
    }

    static void PickFile(const char* section, const char* classId, const std::string& path)
    {
        WriteSettingString(
            (CString("Plugins\\") + section + "\\" + classId), "LastFile", path.c_str());
    }

    std::string albumPath;
    CAlbumDoc* doc = nullptr;
    CPtrArray items;
    MasterHere here;
};

} // namespace

TEST_F(AlbumExportFilter, ThreeItemsAreWrittenAndReadBackFieldForField)
{
    const std::vector<std::string> paths = { "/p/a.jpg", "/p/sub/b.jpg", "/p/c, \"quoted\".jpg" };
    const std::vector<Row> rows = {
        { "first", "sea;sun", "Z\xC3\xBCrich" },
        { "it's second  ", "", "Oslo" }, // trailing blanks are not exported
        { "", "x", "" },
    };
    AddItems(paths, rows);
    const std::string csv = HomePath("out/export.csv");
    PickFile("ExportFilters", kTextExport, csv);
    PickFile("ImportFilters", kTextImport, csv);

    for (BOOL fullPath : { TRUE, FALSE }) {
        CString message;
        UINT icon = 0;
        ASSERT_EQ(
            ExportItemsThroughFilter(*doc, items, kTextExport, nullptr, fullPath, message, &icon),
            kExportDone);
        EXPECT_EQ(message, CString("Operation complete."));
        EXPECT_EQ(icon, UINT(MB_ICONINFORMATION));

        std::unique_ptr<CImportFilterSource> source;
        ASSERT_EQ(OpenImportFilter(kTextImport, nullptr, source), kImportFilterOpened);
        ASSERT_TRUE(source->Start());
        LONG count = 0;
        ASSERT_TRUE(source->GetFieldCount(count));
        ASSERT_EQ(count, 4);
        CString name;
        ASSERT_TRUE(source->GetFieldName(3, name));
        EXPECT_EQ(name, CString("Place"));
        for (size_t i = 0; i < paths.size(); ++i) {
            ASSERT_TRUE(source->GetNextRecord()) << i;
            std::vector<std::string> got(4);
            for (int f = 0; f < 4; ++f) {
                CString value;
                source->GetFieldValue(f, value);
                got[size_t(f)] = (LPCTSTR)value;
            }
            const std::string fileName = paths[i].substr(paths[i].rfind('/') + 1);
            std::string label = rows[i].label;
            label.erase(label.find_last_not_of(' ') + 1);
            EXPECT_EQ(got,
                (std::vector<std::string> {
                    fullPath ? paths[i] : fileName, label, rows[i].keywords, rows[i].place }))
                << i;
        }
        EXPECT_FALSE(source->GetNextRecord());
        source->Stop();
    }
}

TEST_F(AlbumExportFilter, BadClassIdsAndNoItemsExportNothing)
{
    AddItems({ "/p/a.jpg" }, { { "a", "k", "p" } });
    const std::string csv = HomePath("never.csv");
    PickFile("ExportFilters", kTextExport, csv);
    CString message;
    UINT icon = 0;
    EXPECT_EQ(
        ExportItemsThroughFilter(*doc, items, "not a class id", nullptr, TRUE, message, &icon),
        kExportInvalidId);
    EXPECT_EQ(message, CString("Invalid Plug-in class ID!"));
    EXPECT_EQ(icon, UINT(MB_ICONERROR));

    EXPECT_EQ(
        ExportItemsThroughFilter(*doc, items, kNobody, nullptr, TRUE, message), kExportNothing);
    EXPECT_TRUE(message.IsEmpty());

    const CPtrArray none;
    EXPECT_EQ(
        ExportItemsThroughFilter(*doc, none, kTextExport, nullptr, TRUE, message), kExportNothing);
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_FALSE(IsExistingFile(csv.c_str()));
}

TEST_F(AlbumExportFilter, AFreshListHoldsTheTextAndXmlFilters)
{
    CStringArray ids;
    GetExportFilterList(ids);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0].CompareNoCase(kTextExport), 0);
    EXPECT_EQ(ids[1].CompareNoCase(kXmlExport), 0);
    CStringArray again;
    GetExportFilterList(again); // their subkeys were made: the list reads the same
    ASSERT_EQ(again.GetSize(), 2);
    EXPECT_TRUE(ReadExportFullPath());
    WriteExportFullPath(FALSE);
    EXPECT_FALSE(ReadExportFullPath());
}
