// tests/explorer/record_list_test.cpp
//
// The data list beside the entry form over an album, on the headless display: one row per
// record made from the text template, rows as high as their text, sorting, single and
// extended selection by mouse and keys, the form following the chosen records, saved edits
// showing in the rows, an empty album and a record removed while it is chosen.
#include "explorer/data_entry_view.h"
#include "explorer/record_list.h"

#include "album/album_document.h"
#include "album/document_helpers.h"
#include "album/item_records.h"
#include "album/mosaic_frame.h"
#include "core/frame/pane_layout.h"
#include "core/options.h"
#include "core/path_functions.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "mosaic/mosaic_commands.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/splitter.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "tests/explorer/window_fixture.h"
#include "tests/explorer/window_picture.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

// The text template dialog's edit and its insert-field button.
constexpr int kRecordListTemplateEdit = 2050;
constexpr int kRecordListTemplateFields = 2411;
using explorer_test::WritePicture;
using glimmora::test::HomePath;

namespace {

// A window of two panes made by the layouts' view classes: the data list (style 2) beside
// the entry form (style 5).
class CListFormFrame : public CFrameWnd {
public:
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        const SIZE initial { 380, 200 };
        return splitter.CreateStatic(this, 1, 2)
            && splitter.CreateView(
                0, 0, CRuntimeClass::FromName(GetViewClassName(2)), initial, context)
            && splitter.CreateView(
                0, 1, CRuntimeClass::FromName(GetViewClassName(5)), initial, context);
    }
    CPaneSplitter splitter;
};

class RecordListTest : public explorer_test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        EntryFormLook {}.Save();
        WriteSettingDword("General", "LastDETabAlbum", 0);
        g_AlbumDataListTemplate
            = "Name: <Name>\r\nSize: <Size>\r\nComments: <Comments>\r\nRow <Image index> of "
              "<Total images>";
        m_album = HomePath("records.kda");
    }
    void TearDown() override
    {
        CloseWindow();
        WindowTest::TearDown();
    }
    // An album of pictures named "a.png", "b.png"... with a comment each.
    void MakeAlbum(int count)
    {
        ASSERT_TRUE(CreateAlbumFile(nullptr, m_album.c_str()));
        auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
        ASSERT_TRUE(doc->OpenStorage(m_album.c_str(), FALSE));
        CDWordArray order;
        for (int i = 0; i < count; ++i) {
            const std::string path = HomePath("pics/" + std::string(1, char('a' + i)) + ".png");
            WritePicture(path, 48 + 8 * i, 40, RGB(40 * i, 120, 200 - 30 * i));
            auto item = ComPtr<CImageItem>::Adopt(CAlbumDoc::NewItemForFile(path.c_str(), TRUE));
            ASSERT_TRUE(item);
            item->m_fields.comments = ("comment " + std::to_string(i)).c_str();
            item->m_orderPosition = static_cast<DWORD>(i);
            ASSERT_TRUE(doc->GetStorage()->StoreItem(item.Get()));
            order.Add(item->m_id);
            m_paths.push_back(path);
        }
        doc->GetStorage()->SaveItemIds(order);
        doc->ReleaseStorage();
        doc.Reset();
    }
    void OpenWindow(int width = 760, int height = 480)
    {
        m_doc = NewAlbumDoc();
        m_doc->SetPathName(m_album.c_str(), FALSE);
        ASSERT_TRUE(m_doc->LoadContents());
        m_doc->Rescan(0, TRUE);
        m_frame = new CListFormFrame;
        CCreateContext context;
        context.m_pCurrentDoc = m_doc;
        const RECT at { 0, 0, width, height };
        ASSERT_TRUE(m_frame->Create(nullptr, "Records", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at,
            nullptr, nullptr, 0, &context));
        m_list = dynamic_cast<CDataList*>(m_frame->splitter.GetPane(0, 0));
        m_form = dynamic_cast<CDataEntryView*>(m_frame->splitter.GetPane(0, 1));
        ASSERT_NE(m_list, nullptr);
        ASSERT_NE(m_form, nullptr);
        m_frame->SetActiveView(m_list);
        // As a window's pane layout does: the pane bits, the first update, the first fill.
        m_doc->Notify(nullptr, kHintSetPane, 1);
        m_list->OnInitialUpdate();
        m_form->OnInitialUpdate();
        m_doc->Notify(nullptr, kHintReloadFinished, 0);
        Pump([] { return false; }, 200);
    }
    void CloseWindow()
    {
        if (m_frame) {
            m_doc->Notify(nullptr, kHintStopViewWork, 0);
            m_frame->DestroyWindow();
            m_frame = nullptr;
            m_doc->CloseContents();
            ComPtr<CAlbumDoc>::Adopt(std::exchange(m_doc, nullptr)).Reset();
        }
    }
    std::vector<int> Selected()
    {
        std::vector<int> out(static_cast<size_t>(m_list->GetItemCount()));
        out.resize(static_cast<size_t>(
            m_list->GetSelectedItems(static_cast<int>(out.size()), out.data())));
        return out;
    }
    std::string NameAt(int row)
    {
        CImageItem* item = m_list->GetItemData(row);
        return item ? std::string(GetFileName(item->m_path)) : std::string();
    }
    // A click on a row with modifier keys held down (VK_SHIFT, VK_CONTROL), as a person does.
    void ClickRow(int row, std::vector<UINT> held = {})
    {
        RECT r {};
        ASSERT_TRUE(m_list->GetItemRect(row, &r));
        for (UINT key : held)
            ::PostMessage(m_list->m_hWnd, WM_KEYDOWN, key, 0);
        Drain();
        ASSERT_TRUE(automation::ClickAt(m_list->m_hWnd, (r.left + r.right) / 2, r.top + 4));
        Drain();
        for (UINT key : held)
            ::PostMessage(m_list->m_hWnd, WM_KEYUP, key, 0);
        Drain();
    }
    // The names the form's "All" page edits.
    std::vector<std::string> FormItems()
    {
        std::vector<std::string> names;
        if (CEntryFormValues* values = m_form->GetAllForm()->GetValues())
            for (CBaseItem* item : values->GetItems())
                names.push_back(std::string(GetFileName(item->m_path)));
        return names;
    }
    // The form edits these records once the list's report of its selection has come.
    ::testing::AssertionResult FormShows(const std::vector<std::string>& expected)
    {
        Pump([&] { return FormItems() == expected; });
        const std::vector<std::string> shown = FormItems();
        if (shown == expected)
            return ::testing::AssertionSuccess();
        std::string names;
        for (const std::string& name : shown)
            names += " " + name;
        return ::testing::AssertionFailure() << "the form shows:" << names;
    }

    std::string m_album;
    std::vector<std::string> m_paths;
    CAlbumDoc* m_doc = nullptr;
    CListFormFrame* m_frame = nullptr;
    CDataList* m_list = nullptr;
    CDataEntryView* m_form = nullptr;
};

} // namespace

TEST(DataListCells, LayoutValuesAndRowHeights)
{
    const CDataList::CellLayout list = CDataList::CellLayoutOfStyle(2, 5);
    EXPECT_EQ(list.separator, 2);
    EXPECT_TRUE(list.flag);
    EXPECT_EQ(list.textOffset, list.left + 5);
    EXPECT_EQ(CDataList::CellLayoutOfStyle(3, 0).separator, 1);
    EXPECT_EQ(CDataList::CellLayoutOfStyle(0, 0).left, 4);
    // Taller text wins; text just under the thumbnail row gets two pixels more; never over 255.
    struct Case {
        int text, thumb, row;
    };
    for (const Case& c : { Case { 120, 100, 120 }, Case { 99, 100, 102 }, Case { 100, 100, 102 },
             Case { 98, 100, 100 }, Case { 40, 100, 100 }, Case { 400, 100, 255 } })
        EXPECT_EQ(CDataList::RowHeightFor(c.text, c.thumb), c.row) << c.text;
}

TEST_F(RecordListTest, RowsShowTheRecordsByTheTemplateAndSort)
{
    MakeAlbum(4);
    OpenWindow();
    EXPECT_EQ(m_list->GetViewStyle(), 2u);
    RegisterDataListView();
    EXPECT_EQ(GetMosaicViewClass(2), RUNTIME_CLASS(CDataList)) << "a mosaic pane's data list";
    ASSERT_EQ(m_list->GetItemCount(), 4);
    EXPECT_STREQ(m_list->GetTemplateText(), g_AlbumDataListTemplate);
    const std::string first(m_list->GetRowText(0));
    EXPECT_NE(first.find("Name: a.png"), std::string::npos) << first;
    EXPECT_NE(first.find("Comments: comment 0"), std::string::npos) << first;
    EXPECT_NE(first.find("Row 1 of 4"), std::string::npos) << first;
    EXPECT_NE(std::string(m_list->GetRowText(3)).find("Row 4 of 4"), std::string::npos);

    // Each row is as high as its text or the thumbnail row, and rows follow each other.
    RECT r0 {}, r1 {};
    ASSERT_TRUE(m_list->GetItemRect(0, &r0));
    ASSERT_TRUE(m_list->GetItemRect(1, &r1));
    EXPECT_GE(r0.bottom - r0.top, m_list->GetThumbRowHeight());
    EXPECT_EQ(r1.top, r0.bottom);

    // A ten-line template makes taller rows, cut at 255 pixels.
    g_AlbumDataListTemplate
        = "<Name>\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12"
          "\r\n13\r\n14\r\n15\r\n16\r\n17\r\n18\r\n19\r\n20\r\n21";
    m_list->OnInitialUpdate();
    m_list->RemeasureAll();
    ASSERT_TRUE(m_list->GetItemRect(0, &r0));
    EXPECT_EQ(r0.bottom - r0.top, 255);

    // Sorting by name, then the other way round.
    m_list->SortBy(2);
    EXPECT_EQ(NameAt(0), "a.png");
    m_list->SetSortDescending(TRUE);
    m_list->SortBy(2);
    EXPECT_EQ(NameAt(0), "d.png");
    EXPECT_EQ(NameAt(3), "a.png");
}

// "Fields..." over the data list edits the template its rows are made from, in the text
// template dialog whose insert-field menu offers the row number and count this view fills in:
// Cancel changes nothing; OK makes the rows show the new text and the program keep it for
// albums, read again at the next start, with the layout marked changed.
TEST_F(RecordListTest, FieldsEditsTheTemplateOfTheRows)
{
    // As the library starts: the layers install what the dialog lists (the document's fields).
    ASSERT_TRUE(LoadAllSettings());
    MakeAlbum(2);
    OpenWindow();
    const CString before = g_AlbumDataListTemplate;
    const std::string firstBefore(m_list->GetRowText(0));
    std::vector<std::string> offered;
    // Fields... chosen in the window; the dialog is answered as a person would.
    auto chooseFields = [&](const char* text, int button) {
        std::string shown;
        automation::PushDialogResponder([&](HWND dialog) {
            HWND edit = ::GetDlgItem(dialog, kRecordListTemplateEdit);
            shown = automation::WindowText(edit);
            automation::PushMenuResponder([&](HMENU menu) -> UINT {
                for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
                    char item[128] = {};
                    ::GetMenuString(menu, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
                    offered.push_back(item);
                }
                return 0;
            });
            automation::Click(::GetDlgItem(dialog, kRecordListTemplateFields));
            automation::SetText(edit, text);
            automation::Click(::GetDlgItem(dialog, button));
        });
        ::SendMessage(m_frame->m_hWnd, WM_COMMAND, ID_FIELDS, 0);
        automation::ClearDialogResponders();
        automation::ClearMenuResponders();
        return shown;
    };

    EXPECT_EQ(chooseFields("Only <Name>", IDCANCEL), std::string(before));
    EXPECT_STREQ(g_AlbumDataListTemplate, before);
    EXPECT_EQ(std::string(m_list->GetRowText(0)), firstBefore);
    auto isOffered = [&](const char* name) {
        return std::find(offered.begin(), offered.end(), name) != offered.end();
    };
    EXPECT_TRUE(isOffered("<Image index>"));
    EXPECT_TRUE(isOffered("<Total images>"));
    EXPECT_TRUE(isOffered("<Name>"));
    EXPECT_FALSE(isOffered("<Date>")) << "a value this view does not fill in";

    m_doc->GetWindowLayout().layoutChanged = 0;
    chooseFields("Only <Name>, row <Image index>", IDOK);
    EXPECT_STREQ(m_list->GetTemplateText(), "Only <Name>, row <Image index>");
    EXPECT_EQ(std::string(m_list->GetRowText(1)), "Only b.png, row 2");
    EXPECT_TRUE(m_doc->IsLayoutModified());
    SaveOptions();
    g_AlbumDataListTemplate = "";
    LoadOptions();
    EXPECT_STREQ(g_AlbumDataListTemplate, "Only <Name>, row <Image index>");
}

TEST_F(RecordListTest, SelectionByMouseAndKeysDrivesTheForm)
{
    MakeAlbum(5);
    OpenWindow();
    ASSERT_EQ(m_list->GetItemCount(), 5);

    ClickRow(1);
    EXPECT_EQ(Selected(), (std::vector<int> { 1 }));
    EXPECT_TRUE(FormShows({ "b.png" }));
    EXPECT_EQ(m_doc->GetCurrentItem(), m_list->GetItemData(1));

    // Shift extends from the anchor, Ctrl adds one more.
    ClickRow(3, { VK_SHIFT });
    EXPECT_EQ(Selected(), (std::vector<int> { 1, 2, 3 }));
    ClickRow(0, { VK_CONTROL });
    EXPECT_EQ(Selected(), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_TRUE(FormShows({ "a.png", "b.png", "c.png", "d.png" }));
    ClickRow(2, { VK_CONTROL });
    EXPECT_EQ(Selected(), (std::vector<int> { 0, 1, 3 }));

    // The arrows move a single choice; with Shift they stretch it.
    ClickRow(2);
    ASSERT_TRUE(automation::PressKey(m_list->m_hWnd, VK_DOWN));
    Drain();
    EXPECT_EQ(Selected(), (std::vector<int> { 3 }));
    ASSERT_TRUE(automation::PressKeys(m_list->m_hWnd, MOD_SHIFT, VK_DOWN));
    Drain();
    EXPECT_EQ(Selected(), (std::vector<int> { 3, 4 }));
    EXPECT_TRUE(FormShows({ "d.png", "e.png" }));
    ASSERT_TRUE(automation::PressKey(m_list->m_hWnd, VK_UP));
    Drain();
    EXPECT_EQ(Selected(), (std::vector<int> { 3 }));
    EXPECT_TRUE(FormShows({ "d.png" }));

    // Keys that scroll the list leave its top in the pane's record.
    ASSERT_TRUE(automation::PressKey(m_list->m_hWnd, VK_END));
    Drain();
    ASSERT_GT(m_list->GetTopIndex(), 0);
    ASSERT_NE(m_list->GetPaneRecord(), nullptr);
    EXPECT_EQ(m_list->GetPaneRecord()->topItem, static_cast<DWORD>(m_list->GetTopIndex()));
}

TEST_F(RecordListTest, EditsSavedInTheFormShowInTheRow)
{
    MakeAlbum(3);
    OpenWindow();
    ClickRow(1);
    ASSERT_TRUE(FormShows({ "b.png" }));
    RECT before {};
    ASSERT_TRUE(m_list->GetItemRect(1, &before));
    HWND comments = m_form->GetAllForm()->FindFieldControl(16);
    ASSERT_NE(comments, nullptr);
    automation::SetText(comments, "");
    ASSERT_TRUE(automation::Type(comments, "a long walk\r\nby the sea"));
    Drain();
    ::SendMessage(m_form->m_hWnd, WM_COMMAND, kCommandSaveData, 0);
    Drain();
    const std::string text(m_list->GetRowText(1));
    EXPECT_NE(text.find("a long walk"), std::string::npos) << text;
    // The record itself holds the edit, the album too.
    EXPECT_STREQ(m_list->GetItemData(1)->m_fields.comments.Left(11), "a long walk");
}

TEST_F(RecordListTest, AnEmptyAlbumAndARecordRemovedWhileChosen)
{
    MakeAlbum(0);
    OpenWindow();
    EXPECT_EQ(m_list->GetItemCount(), 0);
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(FormShows({}));
    EXPECT_FALSE(m_form->GetAllForm()->IsPageEnabled()) << "nothing to edit";
    CloseWindow();

    m_paths.clear();
    m_album = HomePath("second.kda");
    MakeAlbum(3);
    OpenWindow();
    ClickRow(1);
    ClickRow(2, { VK_SHIFT });
    ASSERT_TRUE(FormShows({ "b.png", "c.png" }));
    m_doc->RemoveItem(m_paths[1].c_str());
    EXPECT_EQ(m_list->GetItemCount(), 2);
    EXPECT_EQ(NameAt(1), "c.png");
    EXPECT_TRUE(FormShows({ "c.png" })) << "the form lets it go";
    // With no chosen record left the focused neighbour is chosen, as in every mosaic view.
    m_doc->RemoveItem(m_paths[2].c_str());
    EXPECT_EQ(m_list->GetItemCount(), 1);
    EXPECT_TRUE(FormShows({ "a.png" }));
    m_doc->RemoveItem(m_paths[0].c_str());
    EXPECT_EQ(m_list->GetItemCount(), 0);
    EXPECT_TRUE(FormShows({}));
    EXPECT_FALSE(m_form->GetAllForm()->IsPageEnabled());
}

TEST_F(RecordListTest, RowsHoldOneReferenceGivenBackOnce)
{
    MakeAlbum(4);
    OpenWindow();
    // The thumbnail worker's pass holds a reference of its own to each item it works on
    // until it ends: counted before it ends, the counts below would drop by one meanwhile.
    ASSERT_TRUE(Pump([this] { return m_list->IsWorkerIdle(); }));
    const ComPtr<CImageItem> item(m_list->GetItemData(1));
    const ComPtr<CImageItem> other(m_list->GetItemData(3));
    ASSERT_NE(item.Get(), nullptr);
    ASSERT_NE(other.Get(), nullptr);
    const LONG shown = item->GetRefCount();
    const LONG otherShown = other->GetRefCount();

    // A second row takes one more; deleting it, or a replaced row, gives exactly one back.
    ASSERT_EQ(m_list->InsertItemAt(0, item.Get()), 0);
    EXPECT_EQ(item->GetRefCount(), shown + 1);
    EXPECT_EQ(m_list->DeleteItem(0), 4);
    EXPECT_EQ(item->GetRefCount(), shown);
    ASSERT_EQ(m_list->SetItemData(3, item.Get()), 0);
    EXPECT_EQ(item->GetRefCount(), shown + 1);
    EXPECT_EQ(other->GetRefCount(), otherShown - 1);
    EXPECT_EQ(m_list->DeleteItem(40), -1);
    EXPECT_EQ(item->GetRefCount(), shown + 1);

    // Emptying the list lets go of both of its rows of the item, once each.
    ASSERT_TRUE(m_list->DeleteAllItems());
    EXPECT_EQ(m_list->GetItemCount(), 0);
    EXPECT_EQ(item->GetRefCount(), shown - 1);
    EXPECT_EQ(other->GetRefCount(), otherShown - 1);
    CloseWindow();
}

TEST_F(RecordListTest, TheListBesideTheFormAsDrawn)
{
    MakeAlbum(4);
    OpenWindow();
    ClickRow(1);
    ClickRow(2, { VK_SHIFT });
    ASSERT_TRUE(FormShows({ "b.png", "c.png" }));
    // Let the thumbnails come: the worker's own time, however long the machine makes it.
    ASSERT_TRUE(Pump([this] { return m_list->IsWorkerIdle(); }));
    Pump([] { return false; }, 200);
    ::RedrawWindow(m_frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Pump([] { return false; }, 200);
    ::UpdateWindow(m_frame->m_hWnd);
    const std::string shot = HomePath("record_list.png");
    ASSERT_TRUE(automation::SaveWindowPng(m_frame->m_hWnd, shot));
    if (const char* keep = std::getenv("GLIMMORA_KEEP_RECORD_LIST_PNG"))
        glimmora::display::LoadPng(shot)->SavePng(keep);
}
