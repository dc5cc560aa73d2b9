// tests/mosaic/export_command_test.cpp
//
// The mosaic view's export command over the real filter library: enabled while the view
// shows items, the selected items (two or more) or all of them written by the text filter,
// the closing message shown over the frame, and a view without items left alone.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "core/file_functions.h"
#include "core/settings.h"
#include "mosaic/mosaic_commands.h"
#include "platform/ole/com_runtime.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mosaic_test;
using glimmora::test::HomePath;
using glimmora::test::ReadFileBytes;

namespace {

class MosaicExportTest : public MosaicViewTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(glimmora::RegisterServerModule("CorvaCnv", false), S_OK);
        csv = HomePath("view-export.csv");
        WriteSettingString("Plugins\\ExportFilters\\{4DBE6001-C6FB-11D4-B14E-00C095EC553B}",
            "LastFile", csv.c_str());
        automation::PushMessageBoxResponder([this](const automation::MessageBoxRecord& box) {
            shown.push_back(box.text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        automation::ClearMessageBoxResponders();
        MosaicViewTest::TearDown();
        CoUninitialize();
    }
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    BOOL Enabled()
    {
        CCmdUI ui;
        ui.m_nID = ID_EXPORT;
        ui.DoUpdate(view, TRUE);
        return ui.m_bEnabled;
    }
    static int Lines(const std::string& text)
    {
        int n = 0;
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++n;
        return n;
    }

    std::string csv;
    std::vector<std::string> shown;
};

TEST_F(MosaicExportTest, TwoSelectedItemsAreExportedAndTheEndIsReported)
{
    MakeDocument(4);
    OpenView(700, 500);
    ASSERT_TRUE(Enabled());
    view->SetItemSelected(1, TRUE);
    view->SetItemSelected(3, TRUE);
    const std::string first = NameAt(1).GetString();
    const std::string second = NameAt(3).GetString();
    const std::string other = NameAt(0).GetString();
    Command(ID_EXPORT);

    ASSERT_TRUE(IsExistingFile(csv.c_str()));
    const std::string text = ReadFileBytes(csv);
    EXPECT_EQ(Lines(text), 3) << text; // the names, then one record an item
    EXPECT_NE(text.find(first), std::string::npos) << text;
    EXPECT_NE(text.find(second), std::string::npos) << text;
    EXPECT_EQ(text.find(other), std::string::npos) << text;
    EXPECT_LT(text.find(first), text.find(second)) << "view order";
    EXPECT_EQ(shown, (std::vector<std::string> { "Operation complete." }));
}

TEST_F(MosaicExportTest, OneSelectedItemExportsTheWholeView)
{
    MakeDocument(3);
    OpenView(700, 500);
    view->SetItemSelected(0, TRUE);
    Command(ID_EXPORT);
    EXPECT_EQ(Lines(ReadFileBytes(csv)), 4);
}

TEST_F(MosaicExportTest, AViewWithoutItemsDisablesTheCommandAndExportsNothing)
{
    MakeDocument(0);
    OpenView(700, 500);
    EXPECT_FALSE(Enabled());
    Command(ID_EXPORT);
    EXPECT_FALSE(IsExistingFile(csv.c_str()));
    EXPECT_TRUE(shown.empty());
}

} // namespace
