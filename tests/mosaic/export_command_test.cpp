// tests/mosaic/export_command_test.cpp
//
// The mosaic view's export command with the filters offered in process, as the album program
// carries them: the chooser lists the text and XML filters, the chosen filter asks for its
// file, the export preferences choose the items and the file-name form, and the file holds
// one record an item in view order with the fields as the items have them. Cancelling at any
// step writes nothing; a view without items leaves the command disabled.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "album/field_mask_set.h"
#include "core/file_functions.h"
#include "core/filter_classes.h"
#include "core/settings.h"
#include "mosaic/mosaic_commands.h"
#include "platform/ole/com_runtime.h"
#include "platform/win32/comctl/comctl.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mosaic_test;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;

namespace {

// Controls of the chooser (625), the preferences (626) and the text filter's dialog (116).
constexpr int kPluginList = 2255;
constexpr int kPluginComments = 2256;
constexpr int kSelectedOnly = 2210;
constexpr int kFullPath = 2260;
constexpr int kTextFile = 117;

// Clicking and then emptying the queue lets the effects of the click settle before the caller
// reads the dialog or presses the next control.
void Press(HWND dialog, int id)
{
    automation::Click(GetDlgItem(dialog, id));
    glimmora::test::DispatchQueued();
}

// Only text ended by a line break counts: "a\r\nb\r\n" gives a and b, while "a\r\nb" gives just a.
// A last record without its line end therefore shows up as a missing line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", from)) {
        out.push_back(text.substr(from, at - from));
        from = at + 2;
    }
    return out;
}

// The fields of one line as the text filter writes them: ',' between, each in '' quotes with
// a quote inside doubled.
std::vector<std::string> Fields(const std::string& line)
{
    // Starts with one empty field and adds one at each comma outside quotes, so a line with two
    // such commas gives three fields, empty ones included.
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Tested before the plain quote below, which would otherwise close and reopen the field
        // and lose the character. For 'O''Hara','x' the doubled quote adds one quote to the first
        // field, and the result is O'Hara and x.
        if (c == '\'' && quoted && i + 1 < line.size() && line[i + 1] == '\'') {
            out.back() += c;
            ++i;
        } else if (c == '\'') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

class MosaicExportTest : public MosaicViewTest {
protected:
    void SetUp() override
    {
        // S_OK means that COM was not yet initialised on this thread; a second initialisation
        // would give S_FALSE. TearDown makes the matching CoUninitialize call.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        OfferFilterClasses();
        // Each message box is answered with OK and its text kept, so an export runs without a user
        // and the tests can check exactly what was reported.
        automation::PushMessageBoxResponder([this](const automation::MessageBoxRecord& box) {
            shown.push_back(box.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The call returns how many responders were left unused, so a dialog that never came fails
        // the test here. The responders hold pointers to this fixture and to locals of the test,
        // so they must not outlive it.
        EXPECT_EQ(automation::ClearDialogResponders(), 0u) << "a dialog expected was not shown";
        automation::ClearMessageBoxResponders();
        // The base fixture is taken down while COM is still initialised; CoUninitialize has to
        // stay last.
        MosaicViewTest::TearDown();
        CoUninitialize();
    }
    // SendMessage returns only when the command has finished, dialogs included. All responders
    // must therefore be pushed before this call, and the results can be read right after it.
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    BOOL Enabled()
    {
        // Runs the command's update handler through the view as a menu would. The TRUE disables
        // the command if nothing handles it, so an enabled result means that a handler agreed.
        CCmdUI ui;
        ui.m_nID = ID_EXPORT;
        ui.DoUpdate(view, TRUE);
        return ui.m_bEnabled;
    }
    // The names of the export's fields, and one item's values as the export writes them.
    std::vector<std::string> ExportedNames()
    {
        FieldMaskSet* masks = nullptr;
        doc->GetFieldMasks(&masks);
        CDWordArray ids;
        // The expected columns come from the document's own field masks, not from a fixed list.
        // ExportedValues walks the same ids with the same filter, so name and value stand at the
        // same index in both results.
        masks->GetFieldList(kUseExport, ids, doc.Get());
        std::vector<std::string> names;
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            if (!masks->IsExportField(int(ids[i])))
                continue;
            CString name;
            GetFieldName(int(ids[i]), doc.Get(), name);
            names.push_back(name.GetString());
        }
        return names;
    }
    std::vector<std::string> ExportedValues(int index)
    {
        FieldMaskSet* masks = nullptr;
        doc->GetFieldMasks(&masks);
        CDWordArray ids;
        masks->GetFieldList(kUseExport, ids, doc.Get());
        std::vector<std::string> values;
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            if (!masks->IsExportField(int(ids[i])))
                continue;
            CString text;
            // Field 0 holds the file name and is expected as a full path, so these values fit only
            // an export with the full-path preference on.
            if (ids[i] == 0)
                text = FullPath(index).c_str();
            else
                list->GetItemData(index)->GetFieldText(int(ids[i]), text, 0, doc.Get());
            // Trailing white space is cut because the values are expected in the file without it.
            text.TrimRight();
            values.push_back(text.GetString());
        }
        return values;
    }
    std::string FullPath(int index)
    {
        CString path;
        doc->ResolveItemPath(path, NameAt(index));
        return path.GetString();
    }

    // The chooser: what it lists, and the entry titled title chosen.
    void AnswerChooser(const std::string& title)
    {
        // Dialog responders are used up in the order they are pushed: chooser, the filter's own
        // dialog, then preferences. The title is captured by value because the lambda runs later,
        // after this function has returned.
        automation::PushDialogResponder([this, title](HWND chooser) {
            chooserTitle = automation::WindowText(chooser);
            listed = automation::ListItems(GetDlgItem(chooser, kPluginList));
            for (size_t i = 0; i < listed.size(); ++i)
                if (listed[i] == title)
                    automation::Select(GetDlgItem(chooser, kPluginList), static_cast<int>(i));
            // The comment text follows the selected entry, so the selection has to be handled
            // before it is read.
            glimmora::test::DispatchQueued();
            comments = automation::WindowText(GetDlgItem(chooser, kPluginComments));
            Press(chooser, IDOK);
        });
    }
    // The preferences: what they start with, then the boxes set as given.
    void AnswerPreferences(bool selectedOnly, bool fullPath)
    {
        automation::PushDialogResponder([=, this](HWND prefs) {
            startedSelectedOnly = automation::CheckState(GetDlgItem(prefs, kSelectedOnly));
            startedFullPath = automation::CheckState(GetDlgItem(prefs, kFullPath));
            // A click flips the box, so it is pressed only when its starting state differs from
            // the wanted one. Started checked and wanted checked means no click; the starting
            // state stays recorded for the test.
            if ((startedSelectedOnly == BST_CHECKED) != selectedOnly)
                Press(prefs, kSelectedOnly);
            if ((startedFullPath == BST_CHECKED) != fullPath)
                Press(prefs, kFullPath);
            Press(prefs, IDOK);
        });
    }

    std::vector<std::string> shown;
    std::string chooserTitle;
    std::vector<std::string> listed;
    std::string comments;
    // -1 is neither BST_UNCHECKED (0) nor BST_CHECKED (1), so preferences that never opened cannot
    // pass for a real starting state.
    int startedSelectedOnly = -1;
    int startedFullPath = -1;
};

TEST_F(MosaicExportTest, TheChosenTextFilterWritesTheSelectedItemsToTheChosenFile)
{
    MakeDocument(4);
    OpenView(700, 500);
    ASSERT_TRUE(Enabled());
    // Items 1 and 3 are not neighbours, so the export has to leave out 0 before them and 2 between
    // them.
    view->SetItemSelected(1, TRUE);
    view->SetItemSelected(3, TRUE);
    const std::string csv = HomePath("view-export.csv");
    AnswerChooser("Export to text file");
    automation::PushDialogResponder([&](HWND dialog) {
        automation::SetText(GetDlgItem(dialog, kTextFile), csv);
        Press(dialog, IDOK);
    });
    AnswerPreferences(true, true);
    Command(ID_EXPORT);

    EXPECT_EQ(chooserTitle, "Select export filter");
    EXPECT_EQ(listed, (std::vector<std::string> { "Export to text file", "Export to XML file" }));
    EXPECT_EQ(comments.rfind("Exports data to text file.", 0), 0u) << comments;
    EXPECT_EQ(startedSelectedOnly, BST_CHECKED) << "two items are selected";
    EXPECT_EQ(startedFullPath, BST_CHECKED) << "the full path is the default";
    ASSERT_TRUE(IsExistingFile(csv.c_str()));
    const std::vector<std::string> lines = Lines(ReadFileBytes(csv));
    ASSERT_EQ(lines.size(), 3u) << ReadFileBytes(csv); // the names, then one record an item
    // The field names, then every field of each selected item as the item has it, in view
    // order.
    EXPECT_EQ(Fields(lines[0]), ExportedNames());
    EXPECT_EQ(Fields(lines[1]), ExportedValues(1));
    EXPECT_EQ(Fields(lines[2]), ExportedValues(3));
    EXPECT_EQ(Fields(lines[1])[0], FullPath(1));
    EXPECT_EQ(shown, (std::vector<std::string> { "Operation complete." }));
    EXPECT_EQ(ReadSettingString(
                  "Plugins\\ExportFilters\\{4DBE6001-C6FB-11D4-B14E-00C095EC553B}", "LastFile", ""),
        CString(csv.c_str()));
}

TEST_F(MosaicExportTest, TheXmlFilterWritesTheWholeViewAndKeepsTheFileNameChoice)
{
    MakeDocument(3);
    OpenView(700, 500);
    // One selected item is not enough for the preferences to start with "selected only" checked,
    // whereas the two in the text filter's test are.
    view->SetItemSelected(0, TRUE);
    const std::string xml = HomePath("view-export.xml");
    AnswerChooser("Export to XML file");
    automation::PushDialogResponder([&](HWND chooser) {
        automation::SetText(GetDlgItem(chooser, edt1), xml);
        Press(chooser, IDOK);
    });
    AnswerPreferences(false, false);
    Command(ID_EXPORT);

    EXPECT_EQ(startedSelectedOnly, BST_UNCHECKED) << "one selected item";
    const std::string text = ReadFileBytes(xml);
    size_t entities = 0;
    for (size_t at = text.find("<entity>"); at != std::string::npos;
         at = text.find("<entity>", at + 1))
        ++entities;
    EXPECT_EQ(entities, 3u) << text;
    for (int i = 0; i < 3; ++i) {
        const std::string name = NameAt(i).GetString();
        // The name has to fill the element's whole text: a full path would put its folder between
        // the ">" and the name, and the search would fail.
        EXPECT_NE(text.find(">" + name + "<"), std::string::npos) << name << "\n" << text;
    }
    // The default passed here is 1, so a setting that was never written would read as 1; the 0
    // proves that the choice was stored.
    EXPECT_EQ(ReadSettingDword("Plugins\\ExportFilters", "FullPath", 1), 0u);
    EXPECT_EQ(shown, (std::vector<std::string> { "Operation complete." }));
}

TEST_F(MosaicExportTest, CancellingAnyStepWritesNothing)
{
    MakeDocument(2);
    OpenView(700, 500);
    const std::string csv = HomePath("never.csv");
    // With a remembered file in place, the round that accepts the filter's dialog can press OK
    // without typing a name, and the test knows which file must not appear.
    WriteSettingString(
        "Plugins\\ExportFilters\\{4DBE6001-C6FB-11D4-B14E-00C095EC553B}", "LastFile", csv.c_str());
    const auto cancel = [](HWND dialog) { Press(dialog, IDCANCEL); };
    const auto ok = [](HWND dialog) { Press(dialog, IDOK); };
    struct Step {
        const char* what;
        std::vector<automation::DialogResponder> answers; // chooser, filter, preferences
    };
    // Each round gets one dialog further than the one before: the last responder cancels and those
    // ahead of it accept.
    const Step steps[] = {
        { "the chooser", { cancel } },
        { "the filter's dialog", { [](HWND chooser) { Press(chooser, IDOK); }, cancel } },
        { "the preferences", { ok, ok, cancel } },
    };
    for (const Step& step : steps) {
        for (const auto& answer : step.answers)
            automation::PushDialogResponder(answer);
        Command(ID_EXPORT);
        // No responder left over means that the export got as far as the dialog that was to be
        // cancelled, and did not stop earlier.
        EXPECT_EQ(automation::PendingDialogResponders(), 0u) << step.what;
        EXPECT_FALSE(IsExistingFile(csv.c_str())) << step.what;
        // The list is not cleared between rounds, so a message box in any round also fails the
        // later ones.
        EXPECT_TRUE(shown.empty()) << step.what;
    }
}

TEST_F(MosaicExportTest, AViewWithoutItemsDisablesTheCommandAndExportsNothing)
{
    MakeDocument(0);
    OpenView(700, 500);
    EXPECT_FALSE(Enabled());
    // The command is sent straight to the view, past its disabled state, and no dialog responder
    // is pushed: the handler itself has to stop without reporting anything.
    Command(ID_EXPORT);
    EXPECT_TRUE(shown.empty());
}

} // namespace
