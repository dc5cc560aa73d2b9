// tests/album/export_filter_test.cpp
//
// Export of an album document's items through the real filters, offered in process: the
// delimited-text export filter writing the file its dialog offers, which the text import
// filter reads back field for field; the export list's built-in filters; and what
// an invalid class id, an unknown class and an empty item list give.
#include "album/album_document.h"
#include "album/album_storage.h"
#include "album/export_filter.h"
#include "album/field_mask_set.h"
#include "album/import_filter.h"
#include "core/file_functions.h"
#include "core/filter_classes.h"
#include "core/settings.h"
#include "platform/ole/com_runtime.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/user/automation.h"
#include "tests/album/master_here.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using glimmora::test::HomePath;
using glimmora::test::MasterHere;

namespace {

// The ids double as names of settings sections in PickFile. The list test compares them without
// regard to case, so their spelling here need not match what the list returns.
constexpr const char* kTextExport = "{4DBE6001-C6FB-11D4-B14E-00C095EC553B}";
constexpr const char* kXmlExport = "{1AFE1D47-9B50-4920-8299-4F90234729C3}";
constexpr const char* kTextImport = "{7B499381-C19E-11D4-B14E-00C095EC553B}";
constexpr const char* kNobody = "{0D4F2C7E-5A1B-4C3D-9E8F-102030405060}"; // registered nowhere

// A filter that writes down the traffic it receives, one line a call. SaveRecord refuses the
// record numbered refuseAt (from 1); CreateRecord fails for the one numbered noRecordAt.
struct Traffic {
    std::vector<std::string> calls;
    // Records are counted from 1 before either number is compared, so the default 0 matches no
    // record and the filter accepts everything.
    int refuseAt = 0, noRecordAt = 0, records = 0;
    // Any other value makes CreateDataSource hand out no source, as when a person cancels the
    // filter's dialog.
    LONG sourceResult = KDX_RESULT_OK;
};

std::string Text(BSTR text)
{
    // The length comes from the BSTR itself, so embedded zeros are kept, and a null BSTR counts as
    // length 0.
    return glimmora::os::Utf8FromWide(std::u16string_view(text, SysStringLen(text)));
}

class CTrafficRecord final : public CRefCounted<Implements<IKdxRecord, IID_IKdxRecord>> {
public:
    // The record, its source and the filter all write to one Traffic by reference, so calls on
    // different objects end up in a single ordered list. That Traffic must outlive every call made
    // on them.
    explicit CTrafficRecord(Traffic& t)
        : m_t(t)
    {
    }
    // An export only writes, so the reading methods answer E_NOTIMPL. They log nothing, and a call
    // to one would not show in the traffic.
    STDMETHODIMP GetFieldValue(int, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP SetFieldValue(int i, BSTR value) override
    {
        m_t.calls.push_back("SetFieldValue " + std::to_string(i) + " " + Text(value));
        return S_OK;
    }
    STDMETHODIMP GetNextField(LONG*, int*, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP ResetPosition(LONG) override { return E_NOTIMPL; }

private:
    Traffic& m_t;
};

class CTrafficSource final : public CRefCounted<Implements<IKdxDataSource, IID_IKdxDataSource>> {
public:
    explicit CTrafficSource(Traffic& t)
        : m_t(t)
    {
    }
    STDMETHODIMP Start() override { return Log("Start"); }
    STDMETHODIMP Stop() override { return Log("Stop"); }
    STDMETHODIMP Close() override { return Log("Close"); }
    STDMETHODIMP WriteCategories(BSTR text) override { return Log("Categories " + Text(text)); }
    STDMETHODIMP GetCategories(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP WriteCustomFields(BSTR text) override { return Log("Custom " + Text(text)); }
    STDMETHODIMP GetCustomFields(BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFieldCount(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetFieldName(int, BSTR*) override { return E_NOTIMPL; }
    STDMETHODIMP GetNextRecord(IKdxRecord**) override { return E_NOTIMPL; }
    STDMETHODIMP CreateRecord(IKdxRecord** out) override
    {
        Log("CreateRecord");
        // The count goes up before the test, so a record that could not be made still uses up its
        // number. With noRecordAt 1 and refuseAt 2, the first item gets no record and the second
        // gets one that is refused on saving.
        if (++m_t.records == m_t.noRecordAt)
            return E_FAIL;
        *out = new CTrafficRecord(m_t);
        return S_OK;
    }
    STDMETHODIMP SaveRecord(IKdxRecord*, LONG* result) override
    {
        // SaveRecord itself returns S_OK even for a refused record; the refusal travels in
        // *result, so a caller has to look at both.
        Log("SaveRecord");
        *result = m_t.records == m_t.refuseAt ? KDX_RESULT_SOURCE : KDX_RESULT_OK;
        return S_OK;
    }
    STDMETHODIMP CreateField(int i, BSTR name, LONG custom) override
    {
        // The line holds the field's number, its name and the custom flag, as in "CreateField 3
        // Place 1".
        return Log(
            "CreateField " + std::to_string(i) + " " + Text(name) + " " + std::to_string(custom));
    }

private:
    // Returning S_OK lets a method log its call and answer it in one statement.
    HRESULT Log(const std::string& call)
    {
        m_t.calls.push_back(call);
        return S_OK;
    }
    Traffic& m_t;
};

class CTrafficExport final : public CRefCounted<Implements<IKdxExport, IID_IKdxExport>> {
public:
    explicit CTrafficExport(Traffic& t)
        : m_t(t)
    {
    }
    // The call succeeds whatever sourceResult says, and only *result and the null source tell of a
    // cancelled dialog. Nothing is logged here, so an empty list of calls means that no source was
    // used.
    STDMETHODIMP CreateDataSource(HWND, IKdxDataSource** out, LONG* result) override
    {
        *result = m_t.sourceResult;
        *out = m_t.sourceResult == KDX_RESULT_OK ? new CTrafficSource(m_t) : nullptr;
        return S_OK;
    }

private:
    Traffic& m_t;
};

struct Row {
    std::string label, keywords, place;
};

class AlbumExportFilter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // S_OK, not S_FALSE, is demanded: COM must not have been initialised on this thread
        // already, which would point to a test that did not uninitialise it.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        OfferFilterClasses();
        albumPath = HomePath("album.kda");
        ASSERT_TRUE(CreateAlbumFile(nullptr, albumPath.c_str()));
        doc = NewAlbumDoc();
        // The path has to be set before LoadContents, which has no other way to learn which album
        // to read.
        doc->SetPathName(albumPath.c_str(), FALSE);
        ASSERT_TRUE(doc->LoadContents());
        // "Place" is the custom field that the field lists of these tests call id 48. It must be
        // there before AddItems builds those lists.
        doc->GetSettings().customFieldNames.Add("Place");
    }
    void TearDown() override
    {
        // CPtrArray holds bare pointers and releases nothing, so each item's reference is taken
        // over and dropped here.
        for (INT_PTR i = 0; i < items.GetSize(); ++i) // the list's references
            ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(items[i])).Reset();
        doc->CloseContents();
        ComPtr<CAlbumDoc>::Adopt(doc).Reset(); // the reference NewAlbumDoc made
        // A zero means that no prepared answer was left over: each dialog or message box a test
        // expected did open. Both queues are emptied, so nothing reaches the next test.
        EXPECT_EQ(glimmora::automation::ClearDialogResponders(), 0u);
        EXPECT_EQ(glimmora::automation::ClearMessageBoxResponders(), 0u);
        // This balances CoInitializeEx and comes last, after the items and the document have been
        // released.
        CoUninitialize();
    }

    // The album's items, with the export field list: file name, label, keywords, "Place".
    void AddItems(const std::vector<std::string>& paths, const std::vector<Row>& rows)
    {
        // rows is indexed along with paths, so it needs at least as many entries.
        CStringArray list;
        for (const std::string& p : paths)
            list.Add(p.c_str());
        ASSERT_TRUE(doc->AddFiles(list, nullptr));
        FieldMaskSet* masks = nullptr;
        doc->GetFieldMasks(&masks);
        ASSERT_NE(masks, nullptr);
        CDWordArray fields;
        // The order of the ids becomes the order of the columns: file name 0, label 1, keywords 2
        // and "Place" 3. The import test reads the fields back by these positions.
        for (DWORD id : { 0u, 10u, 12u, 48u }) {
            fields.Add(id);
            masks->SetExportField(int(id), TRUE);
        }
        masks->SetFieldList(kUseExport, fields, doc);
        CDWordArray all; // the list goes on with every other field: those are not exported
        masks->GetFieldList(kUseExport, all, doc);
        // Starting at fields.GetSize() relies on GetFieldList putting the four chosen ids first;
        // the loop then switches off the export flag of the rest.
        for (INT_PTR i = fields.GetSize(); i < all.GetSize(); ++i)
            masks->SetExportField(int(all[i]), FALSE);
        for (size_t i = 0; i < paths.size(); ++i) {
            CImageItem* item = static_cast<CImageItem*>(doc->FindItem(paths[i].c_str()));
            ASSERT_NE(item, nullptr);
            item->m_fields.thumbLabel = rows[i].label.c_str();
            item->m_fields.keywords = rows[i].keywords.c_str();
            // Custom values go by position. Emptying the list first makes the value added next
            // number 0, the one for "Place".
            item->m_fields.customValues.RemoveAll();
            item->m_fields.customValues.Add(rows[i].place.c_str());
            items.Add(item); // the reference FindItem gave
        }
    }

    // The filter's own dialog opens at the remembered file; the person takes it with OK.
    static void AcceptFilterDialog()
    {
        // One responder answers one dialog, so this must be called before each export or import
        // that opens one.
        glimmora::automation::PushDialogResponder(
            [](HWND dialog) { glimmora::automation::Click(GetDlgItem(dialog, IDOK)); });
    }

    static void PickFile(const char* section, const char* classId, const std::string& path)
    {
        // The filter's dialog offers the path stored under LastFile in its own section, so this
        // has to run before the dialog opens. That is how a test picks a file without typing into
        // the dialog.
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
    // The comma and the quotes in the third name are characters a delimited text file must quote
    // or escape, so they show whether both filters agree on how.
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

    // Each round meets exactly one question, which the single IDYES answers. The second round also
    // shows that the file was really replaced, since it expects bare file names where the first
    // had full paths.
    for (BOOL fullPath : { TRUE, FALSE }) {
        CString message;
        UINT icon = 0;
        AcceptFilterDialog();
        // First the missing folder is made, then the file written the first time is replaced.
        glimmora::automation::PushMessageBoxAnswer(IDYES);
        ASSERT_EQ(
            ExportItemsThroughFilter(*doc, items, kTextExport, nullptr, fullPath, message, &icon),
            kExportDone);
        EXPECT_EQ(message, CString("Operation complete."));
        EXPECT_EQ(icon, UINT(MB_ICONINFORMATION));

        std::unique_ptr<CImportFilterSource> source;
        AcceptFilterDialog();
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
            // Empty fields must come back as empty strings in their own column: the third item has
            // neither a label nor a place, and its keywords "x" still belong at index 2.
            std::vector<std::string> got(4);
            for (int f = 0; f < 4; ++f) {
                CString value;
                source->GetFieldValue(f, value);
                got[size_t(f)] = (LPCTSTR)value;
            }
            const std::string fileName = paths[i].substr(paths[i].rfind('/') + 1);
            std::string label = rows[i].label;
            // For "it's second  " the last character that is not a blank is at 10, so erase(11)
            // drops the two blanks. For an empty label npos + 1 wraps to 0, and erase(0) on an
            // empty string is allowed.
            label.erase(label.find_last_not_of(' ') + 1);
            EXPECT_EQ(got,
                (std::vector<std::string> {
                    fullPath ? paths[i] : fileName, label, rows[i].keywords, rows[i].place }))
                << i;
        }
        EXPECT_FALSE(source->GetNextRecord());
        // Reading ends here, before the next round writes the same file again.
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

    // This id is well formed but belongs to no class, and that counts as nothing exported, not as
    // an error. The empty message also shows that the call clears the text left by the one before.
    EXPECT_EQ(
        ExportItemsThroughFilter(*doc, items, kNobody, nullptr, TRUE, message), kExportNothing);
    EXPECT_TRUE(message.IsEmpty());

    const CPtrArray none;
    EXPECT_EQ(
        ExportItemsThroughFilter(*doc, none, kTextExport, nullptr, TRUE, message), kExportNothing);
    EXPECT_TRUE(message.IsEmpty());
    // The text filter had this path ready to offer, so a missing file shows that none of the three
    // calls got as far as writing.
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
    // TRUE is the answer before anything has been stored; the lines after it show that a written
    // FALSE replaces it.
    EXPECT_TRUE(ReadExportFullPath());
    WriteExportFullPath(FALSE);
    EXPECT_FALSE(ReadExportFullPath());
}

TEST_F(AlbumExportFilter, TheTrafficCountsRefusedFieldsAndStopsAtARefusedRecord)
{
    const std::vector<std::string> paths = { "/p/a.jpg", "/p/b.jpg", "/p/c.jpg" };
    AddItems(paths, { { "a", "ka", "A" }, { "b  ", "kb", "Oslo" }, { "c", "kc", "C" } });
    for (const char* category : { "Family", "", "Trip" })
        doc->GetCategoryNames().Add(category);
    FieldMaskSet* masks = nullptr;
    doc->GetFieldMasks(&masks);
    CDWordArray fields; // keywords stay in the list but are not exported
    for (DWORD id : { 0u, 12u, 10u, 48u })
        fields.Add(id);
    // The new order puts keywords, id 12, at position 1. With its export flag off, the field is
    // not created but its position stays taken, so label and "Place" keep the numbers 2 and 3.
    masks->SetFieldList(kUseExport, fields, doc);
    masks->SetExportField(12, FALSE);
    CString fileName, label;
    // The built-in names are asked for rather than written out, so the expected calls follow
    // whatever names the program uses.
    GetFieldName(0, doc, fileName);
    GetFieldName(10, doc, label);

    Traffic traffic;
    traffic.noRecordAt = 1; // the first item is skipped
    traffic.refuseAt = 2; // the second item's record is refused: the third is never sent
    ComPtr<IKdxExport> filter = MakeComObject<CTrafficExport>(traffic);
    CString message;
    UINT icon = 0;
    EXPECT_EQ(ExportItemsToFilter(*doc, items, filter.Get(), nullptr, FALSE, message, &icon),
        kExportSaveFailed);
    EXPECT_EQ(message, CString("Cannot save record during export operation!"));
    EXPECT_EQ(icon, UINT(MB_ICONERROR));
    // The empty category is left out of the joined list. The first CreateRecord fails, so the
    // second follows it directly with no values between. After the refused SaveRecord, Stop and
    // Close still have to come, and nothing is sent for c.jpg.
    const std::vector<std::string> expected = {
        "Start",
        "Categories Family;Trip",
        "Custom Place",
        std::string("CreateField 0 ") + (LPCTSTR)fileName + " 0",
        std::string("CreateField 2 ") + (LPCTSTR)label + " 0",
        "CreateField 3 Place 1",
        "CreateRecord",
        "CreateRecord",
        "SetFieldValue 0 b.jpg",
        "SetFieldValue 2 b",
        "SetFieldValue 3 Oslo",
        "SaveRecord",
        "Stop",
        "Close",
    };
    EXPECT_EQ(traffic.calls, expected);

    Traffic declined; // the filter's own dialog was cancelled
    declined.sourceResult = KDX_RESULT_CANCELLED;
    filter = MakeComObject<CTrafficExport>(declined);
    // A cancelled dialog is no error: the result is the same as for an empty list, and the message
    // of the failed export before it is cleared.
    EXPECT_EQ(
        ExportItemsToFilter(*doc, items, filter.Get(), nullptr, TRUE, message), kExportNothing);
    EXPECT_TRUE(message.IsEmpty());
    EXPECT_TRUE(declined.calls.empty());
}

TEST_F(AlbumExportFilter, TheUserStopsBetweenTwoItems)
{
    AddItems({ "/p/a.jpg", "/p/b.jpg", "/p/c.jpg" },
        { { "a", "", "" }, { "b", "", "" }, { "c", "", "" } });
    struct Progress final : IExportProgress {
        std::vector<std::string> seen;
        void Begin() override { seen.push_back("begin"); }
        BOOL ItemDone(LPCTSTR path) override
        {
            seen.push_back(path);
            // "begin" is the first entry, so seen holds 2 after a.jpg, which goes on, and 3 after
            // b.jpg, which returns FALSE and stops the export.
            return seen.size() < 3; // Cancel pressed while the second item went over
        }
        void End() override { seen.push_back("end"); }
    } progress;
    Traffic traffic;
    ComPtr<IKdxExport> filter = MakeComObject<CTrafficExport>(traffic);
    CString message;
    UINT icon = 0;
    EXPECT_EQ(
        ExportItemsToFilter(*doc, items, filter.Get(), nullptr, TRUE, message, &icon, &progress),
        kExportStopped);
    EXPECT_EQ(message, CString("Stopped by user."));
    EXPECT_EQ(icon, UINT(MB_ICONINFORMATION));
    // End has to be called after a stop as well, so that whatever Begin opened can be closed.
    EXPECT_EQ(progress.seen, (std::vector<std::string> { "begin", "/p/a.jpg", "/p/b.jpg", "end" }));
    // The item during which the stop came is still saved; only the third is left out.
    EXPECT_EQ(std::count(traffic.calls.begin(), traffic.calls.end(), "SaveRecord"), 2);
    ASSERT_FALSE(traffic.calls.empty());
    // Stopping early must still close the source, and no call may follow that.
    EXPECT_EQ(traffic.calls.back(), "Close");
}
