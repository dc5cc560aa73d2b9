// tests/mosaic/item_dialog_commands_test.cpp
//
// The grid's commands that open a dialog on items reach their dialogs through the installed
// item dialogs: each is disabled while its dialog is missing, follows its selection rule,
// and hands the dialog the right items and files; a file that went away is reported instead
// of opened, and a transformation that changed the file makes the item read it again.
#include "tests/mosaic/mosaic_view_fixture.h"

#include "album/item_dialogs.h"
#include "core/look_alike_search.h"
#include "mosaic/item_dialog_commands.h"
#include "mosaic/mosaic_commands.h"
#include "platform/win32/user/automation.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mosaic_test;

namespace {

namespace automation = glimmora::automation;

// What the fake dialogs were given.
struct Calls {
    std::vector<std::string> properties; // the copy's path
    std::vector<std::pair<std::string, DWORD>> saved; // the copy's path and the page
    int saveResult = 0;
    std::vector<std::string> transformed;
    std::vector<std::vector<std::string>> exif, attributes; // the items' stored paths
    std::vector<std::string> chooserTitles;
    HRESULT transformResult = S_OK;
};
Calls g_calls;

std::vector<std::string> PathsOf(CPtrArray* items)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < items->GetSize(); ++i)
        out.push_back(static_cast<CBaseItem*>(items->GetAt(i))->m_path.GetString());
    return out;
}

void InstallFakes()
{
    ItemDialogHooks hooks;
    hooks.showItemProperties = [](HWND, CBaseItem* item, CMosaicDoc*, DWORD) {
        g_calls.properties.push_back(item->m_path.GetString());
        return FALSE;
    };
    hooks.saveItemAs = [](HWND, CBaseItem* item, DWORD page) {
        g_calls.saved.emplace_back(item->m_path.GetString(), page);
        return g_calls.saveResult;
    };
    hooks.transformJpegFile = [](HWND, LPCTSTR path) {
        g_calls.transformed.push_back(path);
        return g_calls.transformResult;
    };
    // Format 10 stands for a JPEG here; anything else cannot take the transformation.
    hooks.checkJpegTransform
        = [](const CImageFileInfo* info) { return info->format == 10 ? S_OK : HRESULT(1); };
    hooks.editExifFields
        = [](HWND, CMosaicDoc*, CPtrArray* items) { g_calls.exif.push_back(PathsOf(items)); };
    hooks.showFileAttributes
        = [](HWND, CPtrArray* items, CMosaicDoc*) { g_calls.attributes.push_back(PathsOf(items)); };
    InstallItemDialogHooks(&hooks);
}

class ItemDialogCommands : public MosaicViewTest {
protected:
    void SetUp() override { g_calls = Calls {}; }
    void TearDown() override
    {
        InstallItemDialogHooks(nullptr);
        SetLookAlikeFolderChooser(nullptr);
        automation::ClearMessageBoxResponders();
        MosaicViewTest::TearDown();
    }
    void Command(UINT id) { list->SendMessage(WM_COMMAND, id, 0); }
    BOOL Enabled(UINT id)
    {
        CCmdUI ui;
        ui.m_nID = id;
        ui.DoUpdate(list, TRUE);
        return ui.m_bEnabled;
    }
    // Item index stands for a real file of the test's home, described as format.
    std::string GiveFile(int index, DWORD format)
    {
        const std::string path = glimmora::test::HomePath("photo" + std::to_string(index) + ".jpg");
        glimmora::test::WriteFileBytes(path, "stands for a picture");
        CImageItem* item = list->GetItemData(index);
        item->m_path = path.c_str();
        item->m_fileInfo.format = format;
        item->m_fileInfo.filled = 1;
        return path;
    }
};

TEST_F(ItemDialogCommands, WithoutTheirDialogsTheCommandsAreOff)
{
    MakeDocument(3);
    OpenView(500, 300);
    list->SelectOnly(1);
    for (UINT id : { ID_ITEM_SAVE_AS, ID_ITEM_PROPERTIES, ID_JPEG_TRANSFORMATIONS,
             ID_EDIT_EXIF_FIELDS, ID_FILE_ATTRIBUTES })
        EXPECT_FALSE(Enabled(id)) << id;
    for (UINT id : { ID_ITEM_SAVE_AS, ID_ITEM_PROPERTIES, ID_JPEG_TRANSFORMATIONS,
             ID_EDIT_EXIF_FIELDS, ID_FILE_ATTRIBUTES, ID_LOOKS_LIKE, ID_SET_FRAME_AS_THUMBNAIL })
        EXPECT_FALSE(IsPendingCommand(id)) << id << " is built, not pending";
}

TEST_F(ItemDialogCommands, EachCommandFollowsItsSelectionRuleAndGetsTheRightItems)
{
    InstallFakes();
    MakeDocument(4);
    OpenView(500, 300);
    const std::string jpeg = GiveFile(1, 10);
    const std::string other = GiveFile(2, 5);

    list->SelectOnly(1);
    // Properties: exactly one row; the sheet gets a copy carrying the full path.
    EXPECT_TRUE(Enabled(ID_ITEM_PROPERTIES));
    Command(ID_ITEM_PROPERTIES);
    EXPECT_EQ(g_calls.properties, (std::vector<std::string> { jpeg }));
    // Save As: exactly one row; the dialog gets a copy carrying the full path.
    EXPECT_TRUE(Enabled(ID_ITEM_SAVE_AS));
    Command(ID_ITEM_SAVE_AS);
    ASSERT_EQ(g_calls.saved.size(), 1u);
    EXPECT_EQ(g_calls.saved[0].first, jpeg);
    // JPEG Transformations: the caret row's file, when it can take one.
    EXPECT_TRUE(Enabled(ID_JPEG_TRANSFORMATIONS));
    Command(ID_JPEG_TRANSFORMATIONS);
    EXPECT_EQ(g_calls.transformed, (std::vector<std::string> { jpeg }));
    // Looks Like: exactly one, its file handed to the search after a folder was chosen.
    EXPECT_TRUE(Enabled(ID_LOOKS_LIKE));
    SetLookAlikeFolderChooser([](HWND, LPCTSTR title) {
        g_calls.chooserTitles.push_back(title);
        return CString(); // nothing chosen: no search window
    });
    Command(ID_LOOKS_LIKE);
    EXPECT_EQ(g_calls.chooserTitles,
        (std::vector<std::string> {
            "Select the folder where to find images look like the selected one." }));

    list->SelectOnly(2);
    EXPECT_FALSE(Enabled(ID_JPEG_TRANSFORMATIONS)) << "not a file that takes it";
    list->SetItemSelected(1, TRUE);
    EXPECT_FALSE(Enabled(ID_ITEM_PROPERTIES)) << "two rows";
    EXPECT_FALSE(Enabled(ID_ITEM_SAVE_AS)) << "two rows";
    EXPECT_FALSE(Enabled(ID_LOOKS_LIKE)) << "two rows";
    // Edit Exif Fields and File Attributes: every selected item.
    for (UINT id : { ID_EDIT_EXIF_FIELDS, ID_FILE_ATTRIBUTES }) {
        EXPECT_TRUE(Enabled(id)) << id;
        Command(id);
    }
    const std::vector<std::string> both { jpeg, other };
    ASSERT_EQ(g_calls.exif.size(), 1u);
    EXPECT_EQ(g_calls.exif[0], both);
    ASSERT_EQ(g_calls.attributes.size(), 1u);
    EXPECT_EQ(g_calls.attributes[0], both);

    list->SetItemSelected(-1, FALSE);
    for (UINT id : { ID_ITEM_SAVE_AS, ID_ITEM_PROPERTIES, ID_EDIT_EXIF_FIELDS, ID_FILE_ATTRIBUTES,
             ID_LOOKS_LIKE })
        EXPECT_FALSE(Enabled(id)) << id << " without a selection";
    EXPECT_TRUE(Enabled(ID_SET_FRAME_AS_THUMBNAIL)) << "always offered";
}

TEST_F(ItemDialogCommands, AGoneFileIsReportedAndAChangedOneIsReadAgain)
{
    InstallFakes();
    MakeDocument(3);
    OpenView(500, 300);
    const std::string jpeg = GiveFile(0, 10);
    list->SelectOnly(0);
    ASSERT_EQ(unlink(jpeg.c_str()), 0);
    automation::ClearShownMessageBoxes();
    Command(ID_JPEG_TRANSFORMATIONS);
    EXPECT_TRUE(g_calls.transformed.empty()) << "nothing to transform";
    const auto boxes = automation::ShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(jpeg), std::string::npos) << boxes[0].text;

    // A picture the save cannot read is reported, not passed over in silence.
    GiveFile(0, 10);
    g_calls.saveResult = -2;
    automation::ClearShownMessageBoxes();
    Command(ID_ITEM_SAVE_AS);
    EXPECT_EQ(g_calls.saved.size(), 1u);
    ASSERT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_NE(automation::ShownMessageBoxes()[0].text.find(jpeg), std::string::npos);

    // A transformed file: the item forgets its thumbnail and file facts; a refused one keeps them.
    GiveFile(0, 10);
    CImageItem* item = list->GetItemData(0);
    item->SetThumbnailBitmap(SolidBitmap(40, 30, RGB(1, 2, 3)));
    item->m_madeThumbnail = 1;
    g_calls.transformResult = 1;
    Command(ID_JPEG_TRANSFORMATIONS);
    EXPECT_TRUE(item->GetThumbnailBitmap() != nullptr);
    EXPECT_EQ(item->m_fileInfo.filled, 1u);
    g_calls.transformResult = S_OK;
    const int redraws = log->Count(kHintItemRedraw);
    Command(ID_JPEG_TRANSFORMATIONS);
    EXPECT_EQ(g_calls.transformed.size(), 2u);
    EXPECT_EQ(item->m_fileInfo.filled, 0u) << "read again";
    EXPECT_GT(log->Count(kHintItemRedraw), redraws) << "the other views redraw it";
}

} // namespace
