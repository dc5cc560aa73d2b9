// tests/album/import_filter_test.cpp
//
// The album's import through the real filters, offered in process: the text
// import filter created by class id from the import list, a CSV file read into an album;
// the chooser's list of filters; and what an invalid, unknown or declining filter gives.
#include "album/import_filter.h"
#include "album/maintenance/album_restore.h"
#include "core/filter_classes.h"
#include "core/settings.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/user/automation.h"
#include "tests/album/fake_album_doc.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using album_test::FakeAlbumDoc;
using album_test::NewAlbumPath;
using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

constexpr const char* kImportFilterTextImport = "{7B499381-C19E-11D4-B14E-00C095EC553B}";
constexpr const char* kXmlImport = "{1EB1F679-7041-4370-BD86-150C15D39D26}";
constexpr const char* kImportFilterNobody
    = "{0D4F2C7E-5A1B-4C3D-9E8F-102030405060}"; // registered nowhere

class AlbumImportFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        OfferFilterClasses();
    }
    void TearDown() override
    {
        glimmora::automation::ClearDialogResponders();
        glimmora::automation::ClearMessageBoxResponders();
        CoUninitialize();
    }

    // The filter's own dialog ends with the button given, opened at the remembered file.
    static void AnswerFilterDialog(int button)
    {
        glimmora::automation::PushDialogResponder(
            [button](HWND dialog) { glimmora::automation::Click(GetDlgItem(dialog, button)); });
    }

    // The file the text filter's dialog offers.
    static void PickFile(const char* classId, const std::string& path)
    {
        WriteSettingString(
            (CString("Plugins\\ImportFilters\\") + classId), "LastFile", path.c_str());
    }
};

} // namespace

TEST_F(AlbumImportFilter, ACsvFileIsImportedThroughTheTextFilter)
{
    FakeAlbumDoc doc(NewAlbumPath("album.kda"));
    doc.GetDocumentSettings().customFieldNames.Add("Place");
    doc.AddItem("/known/a.jpg", [](CImageItem& i) { i.m_fields.thumbLabel = "kept"; });
    const std::string csv = HomePath("photos.csv");
    WriteFileBytes(csv,
        "Name,Thumb_label,Keywords,Place\r\n"
        "/new/b.jpg,b,sea,Z\xC3\xBCrich\r\n"
        "/known/a.jpg,,beach,Oslo\r\n"
        ",nameless,x,y\r\n");
    PickFile(kImportFilterTextImport, csv);

    CStringArray ids;
    GetImportFilterList(ids);
    ASSERT_GE(ids.GetSize(), 1);
    CAlbumRestore import(doc, nullptr);
    AnswerFilterDialog(IDOK);
    ASSERT_TRUE(import.ImportFromFilter(ids[0])) << (LPCTSTR)import.GetMessage();
    EXPECT_EQ(doc.ItemCount(), 2u); // the record without a name is skipped

    CImageItem* added = doc.Item("/new/b.jpg");
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->m_fields.thumbLabel, "b");
    EXPECT_STREQ(added->m_fields.keywords, "sea");
    ASSERT_EQ(added->m_fields.customValues.GetSize(), 1);
    EXPECT_STREQ(added->m_fields.customValues[0], "Z\xC3\xBCrich"); // UTF-8 both ways

    CImageItem* known = doc.Item("/known/a.jpg");
    ASSERT_NE(known, nullptr);
    EXPECT_STREQ(known->m_fields.thumbLabel, "kept"); // an empty value keeps the album's
    EXPECT_STREQ(known->m_fields.keywords, "beach");
}

TEST_F(AlbumImportFilter, TheListOffersTheFiltersThatCanBeCreated)
{
    CStringArray ids;
    GetImportFilterList(ids); // the built-in filters' subkeys are made
    ASSERT_NE(
        OpenSettingsKey((CString("Plugins\\ImportFilters\\") + kImportFilterNobody)), nullptr);
    std::vector<ImportFilterEntry> filters;
    ListImportFilters(filters);
    ASSERT_EQ(filters.size(), 2u);
    for (const ImportFilterEntry& entry : filters) {
        EXPECT_NE(entry.classId.CompareNoCase(kImportFilterNobody), 0);
        EXPECT_FALSE(entry.title.IsEmpty()) << (LPCTSTR)entry.classId;
    }
    EXPECT_TRUE(filters[0].classId.CompareNoCase(kImportFilterTextImport) == 0
        || filters[1].classId.CompareNoCase(kImportFilterTextImport) == 0);
    EXPECT_TRUE(filters[0].classId.CompareNoCase(kXmlImport) == 0
        || filters[1].classId.CompareNoCase(kXmlImport) == 0);
}

TEST_F(AlbumImportFilter, FiltersThatCannotRunLeaveTheAlbumAlone)
{
    FakeAlbumDoc doc(NewAlbumPath("album.kda"));
    doc.AddItem("/known/a.jpg");
    CAlbumRestore import(doc, nullptr);

    EXPECT_FALSE(import.ImportFromFilter("not a class id"));
    EXPECT_EQ(import.GetMessage(), CString("Invalid Plug-in class ID!"));

    struct Row {
        const char* classId;
        const char* why;
    };
    PickFile(kImportFilterTextImport, HomePath("missing.csv"));
    AnswerFilterDialog(IDOK); // the text filter's dialog: the file cannot be opened, said so
    glimmora::automation::PushMessageBoxAnswer(IDOK);
    AnswerFilterDialog(IDCANCEL); // the XML filter's file chooser
    const Row rows[] = {
        { kImportFilterNobody, "a class nobody registered" },
        { kImportFilterTextImport, "a file that cannot be opened" },
        { kXmlImport, "a cancelled dialog" },
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(import.ImportFromFilter(row.classId)) << row.why;
        EXPECT_TRUE(import.GetMessage().IsEmpty()) << row.why;
        EXPECT_EQ(doc.ItemCount(), 1u) << row.why;
    }
}
