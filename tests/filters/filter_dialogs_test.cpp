// tests/filters/filter_dialogs_test.cpp
//
// The filters as the album program carries them, offered in its own class table: the text
// filters' options dialog (116) and the XML filters' file choosers driven as a person would,
// each starting at the remembered file and storing the chosen one back; cancelling writes
// nothing; an existing file is replaced only when the person agrees; and the messages the
// filters show for files and folders they cannot use.
#include "filters/corvacnv_server.h"
#include "filters/interface/kdx_filters.h"
#include "filters/settings.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "tests/filters/filter_test_util.h"
#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

namespace automation = glimmora::automation;
using filters_test::Bstr;
using filters_test::Record;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;
using glimmora::test::WriteFileBytes;

namespace {

// Runs the text and XML filters through COM while queued responders play the person at the
// dialogs. A test stores settings and queues its answers first, because the filter call that opens
// a dialog does not return until the dialog is closed. That call yields a data source and a result
// code; Export or Import then moves records through the source, and the test checks files, stored
// settings and messages. An answer left in the queue at the end fails the test.
constexpr const char* kExportTxt = "Plugins\\ExportFilters\\{4DBE6001-C6FB-11D4-B14E-00C095EC553B}";
constexpr const char* kImportTxt = "Plugins\\ImportFilters\\{7B499381-C19E-11D4-B14E-00C095EC553B}";
constexpr const char* kExportXml = "Plugins\\ExportFilters\\{1AFE1D47-9B50-4920-8299-4F90234729C3}";
constexpr const char* kImportXml = "Plugins\\ImportFilters\\{1EB1F679-7041-4370-BD86-150C15D39D26}";

// Controls of dialog 116.
constexpr int kFileCombo = 117;
constexpr int kBrowse = 118;
constexpr int kSemicolon = 124;
constexpr int kOther = 126;
constexpr int kOtherChar = 127;

bool Exists(const std::string& path)
{
    // Folders have attributes too, so this is true for a folder as well as for a file.
    return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Press(HWND dialog, int id)
{
    // The click may leave posted messages behind; they are dispatched before returning, so a
    // caller can read the dialog's controls on its next line.
    automation::Click(GetDlgItem(dialog, id));
    glimmora::test::DispatchQueued();
}

// Answers the next file chooser with path typed as its name.
void AnswerChooser(const std::string& path)
{
    // The path is captured by value because the responder runs later, when the chooser opens, and
    // the caller's string may be gone by then.
    automation::PushDialogResponder([path](HWND chooser) {
        automation::SetText(GetDlgItem(chooser, edt1), path);
        Press(chooser, IDOK);
    });
}

class FilterDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        // Has to follow CoInitializeEx and come before any Create call, since CoCreateInstance
        // finds the filters' classes through this registration.
        ASSERT_EQ(CorvaCnvRegisterClassObjects(), S_OK);
        automation::ClearShownMessageBoxes();
    }
    void TearDown() override
    {
        // Clearing returns how many responders were never used. Emptying the queue here also keeps
        // a leftover answer from being taken by a dialog of the next test.
        EXPECT_EQ(automation::ClearDialogResponders(), 0u) << "a dialog expected was not shown";
        EXPECT_EQ(automation::ClearMessageBoxResponders(), 0u)
            << "a message expected was not shown";
        CoUninitialize();
    }

    template <class T> static ComPtr<T> Create(REFCLSID clsid)
    {
        ComPtr<T> filter;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, *kInterfaceId<T>,
                      reinterpret_cast<void**>(filter.GetAddressOf())),
            S_OK);
        return filter;
    }

    // The album program's export traffic over a data source the filter made.
    static void Export(IKdxDataSource* source, const std::vector<std::string>& fields,
        const std::vector<Record>& records)
    {
        // The order is fixed: Start, then the field names, then the records, then Stop and Close.
        // An ASSERT that fails here leaves only this helper, and the calling test goes on.
        ASSERT_EQ(source->Start(), S_OK);
        for (size_t i = 0; i < fields.size(); ++i) {
            BSTR name = Bstr(fields[i]);
            // The position in the list becomes the field number, which is how the names line up
            // with the keys 0, 1 and 2 of the records.
            source->CreateField(static_cast<int>(i), name, 0);
            SysFreeString(name);
        }
        for (const Record& values : records) {
            ComPtr<IKdxRecord> record = filters_test::MakeRecord(source, values);
            // Starts at 1 so that the 0 expected below can only have been written by SaveRecord.
            LONG result = 1;
            ASSERT_EQ(source->SaveRecord(record.Get(), &result), S_OK);
            EXPECT_EQ(result, 0);
        }
        EXPECT_EQ(source->Stop(), S_OK);
        EXPECT_EQ(source->Close(), S_OK);
    }

    static filters_test::ReadResult Import(IKdxImport* filter)
    {
        ComPtr<IKdxDataSource> source;
        LONG result = 1;
        // Any success code is accepted here, not S_OK alone; whether a source was really opened is
        // told by the result code and the pointer.
        EXPECT_TRUE(SUCCEEDED(filter->OpenDataSource(nullptr, source.GetAddressOf(), &result)));
        EXPECT_EQ(result, 0);
        if (!source)
            return {};
        EXPECT_EQ(source->Start(), S_OK);
        filters_test::ReadResult read = filters_test::ReadEverything(source.Get());
        source->Stop();
        return read;
    }

    const std::vector<std::string> fields = { "Name", "Title", "Mood" };
    // The values are picked to be awkward: the first title holds the semicolon later used as
    // delimiter as well as double quotes, and the last mood holds a two-byte UTF-8 letter. The
    // escape \xBC ends where it should because the r after it is not a hexadecimal digit.
    const std::vector<Record> records = {
        { { 0, "/photos/a.jpg" }, { 1, "First; \"quoted\"" }, { 2, "calm" } },
        { { 0, "/photos/b.jpg" }, { 1, "Second" }, { 2, "Z\xC3\xBCrich" } },
    };
};

TEST_F(FilterDialogs, TheTextDialogStartsAtTheRememberedFileAndTheBrowsedFileIsWrittenAndRead)
{
    WriteSettingString(kExportTxt, "LastFile", HomePath("last.csv").c_str());
    const std::string chosen = HomePath("out/chosen.txt");
    CreateDirectory(HomePath("out").c_str(), nullptr);
    std::string shownFirst, shownAfterBrowse, title;
    // Runs inside CreateDataSource, while the dialog is open. The captures by reference are sound
    // because that call returns before the locals go out of scope.
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(dialog);
        shownFirst = automation::WindowText(GetDlgItem(dialog, kFileCombo));
        // Queued before Browse is pressed, since the press opens the chooser and comes back only
        // once it has been answered.
        AnswerChooser(chosen);
        Press(dialog, kBrowse);
        shownAfterBrowse = automation::WindowText(GetDlgItem(dialog, kFileCombo));
        Press(dialog, kSemicolon);
        Press(dialog, IDOK);
    });
    ComPtr<IKdxExport> exporter = Create<IKdxExport>(CLSID_KdxExportTxt);
    ComPtr<IKdxDataSource> source;
    LONG result = 1;
    ASSERT_EQ(exporter->CreateDataSource(nullptr, source.GetAddressOf(), &result), S_OK);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(title, "Export to text file");
    EXPECT_EQ(shownFirst, HomePath("last.csv"));
    EXPECT_EQ(shownAfterBrowse, chosen);
    Export(source.Get(), fields, records);
    // The semicolon inside the title does not split the field because the value stands between
    // apostrophes, and the double quotes are left single because they are not the qualifier here.
    EXPECT_NE(ReadFileBytes(chosen).find("'/photos/a.jpg';'First; \"quoted\"';'calm'\r\n"),
        std::string::npos)
        << ReadFileBytes(chosen);
    // The remembered path was only the starting text of the combo box; once another file is
    // chosen, nothing may be created there.
    EXPECT_FALSE(Exists(HomePath("last.csv")));
    EXPECT_EQ(ReadSettingString(kExportTxt, "LastFile", ""), chosen);
    EXPECT_EQ(LoadMruList(kExportTxt, "RUFiles").front(), chosen);
    EXPECT_EQ(ReadSettingString(kExportTxt, "Delimiter", ""), ";");

    // The import dialog, given the path typed into its combo box, reads every field back.
    WriteSettingString(kImportTxt, "Delimiter", ";");
    // The delimiter was set for import just above because each filter reads its own section; the
    // semicolon stored by the export does not reach the import dialog.
    automation::PushDialogResponder([&](HWND dialog) {
        automation::SetText(GetDlgItem(dialog, kFileCombo), chosen);
        Press(dialog, IDOK);
    });
    ComPtr<IKdxImport> importer = Create<IKdxImport>(CLSID_KdxImportTxt);
    const filters_test::ReadResult read = Import(importer.Get());
    EXPECT_EQ(read.names, fields);
    EXPECT_EQ(read.records, records);
    EXPECT_EQ(ReadSettingString(kImportTxt, "LastFile", ""), chosen);
}

TEST_F(FilterDialogs, TheXmlChoosersStartAtTheRememberedFileAndStoreTheChosenOne)
{
    WriteSettingString(kExportXml, "LastFile", HomePath("last.xml").c_str());
    const std::string chosen = HomePath("dataset.xml");
    std::string offered;
    automation::PushDialogResponder([&](HWND chooser) {
        offered = automation::WindowText(GetDlgItem(chooser, edt1));
        automation::SetText(GetDlgItem(chooser, edt1), chosen);
        Press(chooser, IDOK);
    });
    ComPtr<IKdxExport> exporter = Create<IKdxExport>(CLSID_KdxExportXML);
    ComPtr<IKdxDataSource> source;
    LONG result = 1;
    ASSERT_EQ(exporter->CreateDataSource(nullptr, source.GetAddressOf(), &result), S_OK);
    ASSERT_EQ(result, 0);
    // Only the file name is searched for, so the check holds whether the chooser shows the full
    // path or the bare name.
    EXPECT_NE(offered.find("last.xml"), std::string::npos) << offered;
    Export(source.Get(), fields, records);
    EXPECT_EQ(ReadSettingString(kExportXml, "LastFile", ""), chosen);

    AnswerChooser(chosen);
    ComPtr<IKdxImport> importer = Create<IKdxImport>(CLSID_KdxImportXML);
    const filters_test::ReadResult read = Import(importer.Get());
    // The XML round trip changes the case of the names: Name goes out and name comes back, while
    // the values return unchanged.
    EXPECT_EQ(read.names, (std::vector<std::string> { "name", "title", "mood" }));
    EXPECT_EQ(read.records, records);
    EXPECT_EQ(ReadSettingString(kImportXml, "LastFile", ""), chosen);
}

TEST_F(FilterDialogs, CancellingWritesNothing)
{
    const std::string text = HomePath("never.txt");
    const std::string xml = HomePath("never.xml");
    WriteSettingString(kExportTxt, "LastFile", text.c_str());
    WriteSettingString(kExportXml, "LastFile", xml.c_str());

    automation::PushDialogResponder([](HWND dialog) { Press(dialog, IDCANCEL); });
    ComPtr<IKdxDataSource> source;
    LONG result = 1;
    EXPECT_EQ(Create<IKdxExport>(CLSID_KdxExportTxt)
                  ->CreateDataSource(nullptr, source.GetAddressOf(), &result),
        S_OK);
    // The text filter reports a cancelled dialog as success with result -1 and no source, so a
    // caller must look at the result and not only at the HRESULT.
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(source);

    automation::PushDialogResponder([](HWND chooser) { Press(chooser, IDCANCEL); });
    // An arbitrary mark: the XML filter answers a cancelled chooser with E_INVALIDARG and leaves
    // the result alone, so 7 must still be there afterwards.
    result = 7;
    EXPECT_EQ(Create<IKdxExport>(CLSID_KdxExportXML)
                  ->CreateDataSource(nullptr, source.GetAddressOf(), &result),
        E_INVALIDARG);
    EXPECT_EQ(result, 7);

    // A data source let go before the transfer starts (the album program's preferences were
    // cancelled) leaves no file either.
    automation::PushDialogResponder([](HWND dialog) { Press(dialog, IDOK); });
    ASSERT_EQ(Create<IKdxExport>(CLSID_KdxExportTxt)
                  ->CreateDataSource(nullptr, source.GetAddressOf(), &result),
        S_OK);
    ASSERT_EQ(result, 0);
    // The release must come before the checks below, as they are about what letting go of an
    // unstarted source leaves on disk.
    source.Reset();
    EXPECT_FALSE(Exists(text));
    EXPECT_FALSE(Exists(xml));
}

TEST_F(FilterDialogs, AnExistingFileIsReplacedOnlyWhenThePersonAgrees)
{
    const std::string text = HomePath("kept.txt");
    const std::string xml = HomePath("kept.xml");
    WriteFileBytes(text, "before");
    WriteFileBytes(xml, "before");
    WriteSettingString(kExportTxt, "LastFile", text.c_str());

    // The remembered file offered as the default: OK asks; No keeps the dialog open.
    std::vector<std::string> questions;
    // A responder rather than a fixed answer, because the wording is checked later: the question
    // has to name the file at stake.
    automation::PushMessageBoxResponder([&](const automation::MessageBoxRecord& box) {
        questions.push_back(box.text);
        return IDNO;
    });
    bool stayedOpen = false;
    automation::PushDialogResponder([&](HWND dialog) {
        Press(dialog, IDOK);
        // Read between OK and Cancel, the only moment that tells a dialog that stayed open from
        // one that closed after the No.
        stayedOpen = IsWindow(dialog) && automation::IsVisible(dialog);
        Press(dialog, IDCANCEL);
    });
    ComPtr<IKdxDataSource> source;
    LONG result = 1;
    EXPECT_EQ(Create<IKdxExport>(CLSID_KdxExportTxt)
                  ->CreateDataSource(nullptr, source.GetAddressOf(), &result),
        S_OK);
    // This -1 comes from the Cancel pressed after the refusal; the No by itself does not end the
    // call.
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(text), std::string::npos) << questions[0];
    EXPECT_EQ(ReadFileBytes(text), "before");

    // The XML save chooser asks too; No leaves the chooser, which is then cancelled.
    automation::PushMessageBoxAnswer(IDNO);
    automation::PushDialogResponder([&](HWND chooser) {
        automation::SetText(GetDlgItem(chooser, edt1), xml);
        Press(chooser, IDOK);
        // After the No the chooser is still waiting, so without this press the call would not
        // return.
        Press(chooser, IDCANCEL);
    });
    EXPECT_EQ(Create<IKdxExport>(CLSID_KdxExportXML)
                  ->CreateDataSource(nullptr, source.GetAddressOf(), &result),
        E_INVALIDARG);
    EXPECT_EQ(ReadFileBytes(xml), "before");

    // Yes: the file is replaced by the export.
    automation::PushMessageBoxAnswer(IDYES);
    // No path is typed: the cancelled run left LastFile as it was, so the dialog offers kept.txt
    // again and OK leads straight to the question answered Yes.
    automation::PushDialogResponder([](HWND dialog) { Press(dialog, IDOK); });
    ASSERT_EQ(Create<IKdxExport>(CLSID_KdxExportTxt)
                  ->CreateDataSource(nullptr, source.GetAddressOf(), &result),
        S_OK);
    ASSERT_EQ(result, 0);
    Export(source.Get(), fields, records);
    EXPECT_NE(ReadFileBytes(text).find("/photos/b.jpg"), std::string::npos);
}

TEST_F(FilterDialogs, TheFiltersTellWhatTheyCannotUse)
{
    // One refusal to provoke: the remembered path that causes it, the answers to give, and the
    // result code and last message expected. The class id is held as a reference, which is fine
    // for the global CLSID constants used here.
    struct Case {
        const char* what;
        REFCLSID clsid;
        const char* section;
        std::string path;
        LONG result;
        std::vector<int> answers; // to the boxes shown, in order
        const char* message; // the start of the last box
    };
    // An ordinary file with this name makes the folder blocker/sub impossible to create, which is
    // what the second case needs.
    WriteFileBytes(HomePath("blocker"), "x");
    const Case cases[] = {
        { "a text file that is not there", CLSID_KdxImportTxt, kImportTxt, HomePath("missing.txt"),
            -2, { IDOK }, "Cannot open file '" },
        { "an export folder a file stands in", CLSID_KdxExportTxt, kExportTxt,
            HomePath("blocker/sub/x.txt"), -5, { IDYES, IDOK }, "Cannot create the folder '" },
    };
    for (const Case& c : cases) {
        // Emptied for each case, because the number of boxes is compared with that case's answers
        // alone.
        automation::ClearShownMessageBoxes();
        WriteSettingString(c.section, "LastFile", c.path.c_str());
        automation::PushDialogResponder([](HWND dialog) { Press(dialog, IDOK); });
        for (int answer : c.answers)
            automation::PushMessageBoxAnswer(answer);
        ComPtr<IKdxDataSource> source;
        LONG result = 1;
        HRESULT hr = E_FAIL;
        // The class id decides the interface: import filters open a data source, export filters
        // create one. The dialog and the result code are handled alike in both.
        if (c.clsid == CLSID_KdxImportTxt)
            hr = Create<IKdxImport>(c.clsid)->OpenDataSource(
                nullptr, source.GetAddressOf(), &result);
        else
            hr = Create<IKdxExport>(c.clsid)->CreateDataSource(
                nullptr, source.GetAddressOf(), &result);
        // A refusal is not a failed call: the HRESULT stays S_OK and the reason is in the result,
        // -2 for the missing file and -5 for the folder.
        EXPECT_EQ(hr, S_OK) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        const auto boxes = automation::ShownMessageBoxes();
        // One box per answer: the import case shows just the error, the export case a question
        // answered Yes and then the error.
        ASSERT_EQ(boxes.size(), c.answers.size()) << c.what;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test; the path that follows in the message is left open.
        EXPECT_EQ(boxes.back().text.rfind(c.message, 0), 0u) << boxes.back().text;
        EXPECT_TRUE(boxes.back().type & MB_ICONERROR) << c.what;
    }

    // "&Other" without its character: the dialog says so and stays open.
    automation::ClearShownMessageBoxes();
    automation::PushMessageBoxAnswer(IDOK);
    bool stayedOpen = false;
    automation::PushDialogResponder([&](HWND dialog) {
        Press(dialog, kOther);
        automation::SetText(GetDlgItem(dialog, kOtherChar), "");
        Press(dialog, IDOK);
        // Taken before the Cancel below, which closes the dialog and gives the result -1 checked
        // afterwards.
        stayedOpen = IsWindow(dialog) != FALSE;
        Press(dialog, IDCANCEL);
    });
    ComPtr<IKdxDataSource> source;
    LONG result = 1;
    Create<IKdxExport>(CLSID_KdxExportTxt)
        ->CreateDataSource(nullptr, source.GetAddressOf(), &result);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(stayedOpen);
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
        "You have selected 'Other' delimiter, but the symbol to use is not specified!");
}

} // namespace
