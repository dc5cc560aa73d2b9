// tests/explorer/data_window_test.cpp
//
// The data window on the headless display: its layouts, an album record shown in the entry
// form beside the picture, values typed into the form and saved into the album, the question
// before edits are dropped, switching records, the tabs of an album record, and the window as
// the display draws it.
#include "explorer/categories_panel.h"
#include "explorer/data_doc.h"
#include "explorer/data_entry_view.h"
#include "explorer/data_frame.h"

#include "album/album_document.h"
#include "album/document_helpers.h"
#include "album/item_records.h"
#include "core/album_list.h"
#include "core/frame/master_frame.h"
#include "core/mail_sending.h"
#include "core/path_functions.h"
#include "core/recent_lists.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "explorer/explorer_services.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_services.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/win_thread.h"
#include "platform/imaging/kit.h"
#include "platform/media/media.h"
#include "platform/win32/comctl/comctl.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/search_dialog_table.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "resources/corvan/slideshow_setup_dialogs.h"
#include "resources/corvan/sound_recorder_dialog.h"
#include "slideshow/model/stored_forms.h"
#include "slideshow/player/sound_recorder_dlg.h"
#include "slideshow/presentation/slideshow_player.h"
#include "slideshow/setup/effect_tree_dialog.h"
#include "slideshow/setup/slideshow_setup_dialog.h"
#include "slideshow/setup/slideshow_setup_services.h"
#include "tests/explorer/menu_walk.h"
#include "tests/explorer/window_fixture.h"
#include "tests/explorer/window_picture.h"
#include "tests/support/pump_until.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"
#include "tests/support/text_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace automation = glimmora::automation;
using explorer_test::WritePicture;
using glimmora::test::HomePath;

namespace {

// Drives the data window through window messages and checks both what it shows and what the album
// holds afterwards. The fixture fills an album file, opens document, frame and view from one
// template, and closes them with an answer prepared for the question about unsaved edits. Tests
// type into fields found by number, send commands, drain the queue and read the record back by its
// album path. The document, frame and view pointers hold between Open and the closing of the
// window, and the view is looked up again after a layout change. Dialogs, menus and message boxes
// are answered by responders queued beforehand.
class DataWindowTest : public explorer_test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_template = new CSingleDocTemplate(
            414, RUNTIME_CLASS(CDataDoc), RUNTIME_CLASS(CDataFrame), RUNTIME_CLASS(CDataEntryView));
        // The program-wide look and the remembered tabs as a first start has them.
        EntryFormLook {}.Save();
        WriteSettingDword("General", "DELabelColor", GetSysColor(COLOR_WINDOWTEXT));
        // Both remembered tabs start at 0, the first tab. The test of the remembered tab reads
        // them with 9 as the default, so a stored 0 can be told from a value that is missing.
        WriteSettingDword("General", "LastDETabAlbum", 0);
        WriteSettingDword("General", "LastDETab", 0);
    }
    void TearDown() override
    {
        // A test may leave its window open; it is closed here, with Yes ready in case unsaved
        // edits raise the question. Reading m_hWnd needs a living frame object, so a test whose
        // window goes some other way than Close has to set m_frame to nullptr itself, as the Close
        // All test does.
        if (m_frame && IsWindow(m_frame->m_hWnd))
            Close(IDYES);
        WindowTest::TearDown();
    }
    // An album holding the pictures, with two categories and the custom fields given.
    void MakeAlbum(const std::string& album, const std::vector<std::string>& pictures,
        const std::vector<std::string>& customFields = {})
    {
        // The album is made and filled through a document of its own, which lets go of the storage
        // at the end, so the window under test opens a finished file. A failed ASSERT leaves only
        // this helper; the calling test runs on with the failure recorded.
        ASSERT_TRUE(CreateAlbumFile(nullptr, album.c_str()));
        auto doc = ComPtr<CAlbumDoc>::Adopt(NewAlbumDoc());
        ASSERT_TRUE(doc->OpenStorage(album.c_str(), FALSE));
        CStringArray names;
        CDWordArray ids;
        // Names and ids pair up by index: Beach is 1 and Family is 2. Tests count on these
        // numbers, for example when a ticked Family is stored as id 2 and the next new category
        // gets 3.
        names.Add("Beach");
        ids.Add(1);
        names.Add("Family");
        ids.Add(2);
        doc->SetCategories(names, ids);
        for (const std::string& field : customFields)
            doc->GetSettings().customFieldNames.Add(field.c_str());
        // The field names are put into the document's settings above and written to the storage
        // here; an album made without custom fields skips both steps.
        if (!customFields.empty())
            doc->GetStorage()->SaveFieldNames(doc->GetSettings().customFieldNames);
        CDWordArray order;
        DWORD position = 0;
        for (const std::string& path : pictures) {
            auto item = ComPtr<CImageItem>::Adopt(CAlbumDoc::NewItemForFile(path.c_str(), TRUE));
            ASSERT_TRUE(item);
            // Each record starts with the same keywords, so a test recognises a record that was
            // left alone, or a form that has moved on to another record, by "old words".
            item->m_fields.keywords = "old words";
            item->m_orderPosition = position++;
            ASSERT_TRUE(doc->GetStorage()->StoreItem(item.Get()));
            // Ids are gathered in the order of the pictures, so the saved id list agrees with the
            // positions 0, 1, 2 given to the items.
            order.Add(item->m_id);
        }
        doc->GetStorage()->SaveItemIds(order);
        doc->ReleaseStorage();
        doc.Reset();
    }
    // The item of path as the album keeps it now.
    CImageItem* StoredItem(const std::string& album, const std::string& path)
    {
        // The reference belongs to the caller. The tests adopt it into a ComPtr at once and check
        // it for null before they read a field.
        return GetItemForFile(path.c_str(), album.c_str(), nullptr);
    }
    // Opens the window as the data window's thread does.
    void Open(const std::string& file, const std::string& source, int width = 720, int height = 620)
    {
        // The order of the steps counts: the document has its settings, its source and its record
        // before the frame is made, so the views find a record when they are created. The source
        // is the album's path, or an empty text for a file shown outside an album.
        m_doc = static_cast<CDataDoc*>(m_template->CreateNewDocument());
        ASSERT_NE(m_doc, nullptr);
        // The document deletes itself once its last view is gone, which is why Close only clears
        // the pointers and deletes nothing.
        m_doc->m_bAutoDelete = TRUE;
        m_doc->LoadSettings();
        m_doc->SetSourcePath(source.c_str());
        m_doc->AttachItem(file.c_str());
        m_frame = static_cast<CDataFrame*>(m_template->CreateNewFrame(m_doc, nullptr));
        ASSERT_NE(m_frame, nullptr);
        // FALSE keeps the path out of the list of recently used files.
        m_doc->SetPathName(file.c_str(), FALSE);
        ::MoveWindow(m_frame->m_hWnd, 0, 0, width, height, TRUE);
        // The window has its size by now, so the first layout is made for the width and height the
        // test asked for. TRUE makes the frame visible.
        m_template->InitialUpdateFrame(m_frame, m_doc, TRUE);
        m_frame->RecalcLayout();
        m_doc->RefreshViews();
        // The condition never holds, so this is a fixed wait: messages are handled until the limit
        // of 50 has run out.
        Pump([] { return false; }, 50);
        // The form's view is found by its pane style and not by a position, since the layout
        // decides which pane it sits in.
        m_view = static_cast<CDataEntryView*>(m_frame->FindPaneView(kViewStyleDataEntry));
        ASSERT_NE(m_view, nullptr);
    }
    void Close(int answer)
    {
        // The answer is queued first because SendMessage returns only when WM_CLOSE has been
        // handled, and a question asked on the way runs inside that call.
        automation::PushMessageBoxAnswer(answer);
        ::SendMessage(m_frame->m_hWnd, WM_CLOSE, 0, 0);
        // Frame, document and view delete themselves with the window, so the pointers must not be
        // used again. With m_frame null, TearDown does not try to close a second time.
        m_frame = nullptr;
        m_doc = nullptr;
        m_view = nullptr;
    }
    // Fields go by number. In these tests 0 is the name, 10 the label, 11 the categories, 12 the
    // keywords, 14 the sound, 15 the URL and 16 the comments; custom fields start at 48. The
    // search covers the form of the All tab, and the result can be null.
    HWND FieldBox(int field) const { return m_view->GetAllForm()->FindFieldControl(field); }
    void TypeInto(int field, const std::string& text)
    {
        HWND box = FieldBox(field);
        // A failure here ends only this helper, not the test that called it, so later checks of
        // the same test may fail as a consequence.
        ASSERT_NE(box, nullptr) << "field " << field;
        // The box is emptied first, so the typed text replaces the old value instead of being
        // added to it. Typing goes through the input path, and Drain lets the form handle what
        // that left in the queue before the test reads its state.
        automation::SetText(box, "");
        ASSERT_TRUE(automation::Type(box, text));
        Drain();
    }

    CDataDoc* m_doc = nullptr;
    CDataFrame* m_frame = nullptr;
    // Open finds it once. A test that changes the layout has to fetch it again from the frame,
    // because the panes may then hold other views.
    CDataEntryView* m_view = nullptr;
};

RECT ScreenRect(HWND hwnd)
{
    // Screen coordinates let controls with different parents be compared directly. The rectangle
    // stays all zero if the window no longer exists.
    RECT r {};
    ::GetWindowRect(hwnd, &r);
    return r;
}

} // namespace

TEST(DataLayout, NumbersOfCodesAndPanes)
{
    struct Case {
        DWORD code, firstPane;
        int number;
    };
    // The number follows from the layout code and from what the first pane holds: with the form
    // first the two-pane layouts are 2 and 4, with the picture first 3 and 5. The last two rows
    // pass 0x40000 as a bare number and expect the stacked results.
    for (const Case& c : { Case { kLayoutOnePane, kViewStyleImage, 1 },
             Case { kLayoutSideBySide, kViewStyleDataEntry, 2 },
             Case { kLayoutSideBySide, kViewStyleImage, 3 },
             Case { kLayoutStacked, kViewStyleDataEntry, 4 },
             Case { kLayoutStacked, kViewStyleImage, 5 }, Case { 0x40000, kViewStyleImage, 5 },
             Case { 0x40000, kViewStyleDataEntry, 4 } })
        EXPECT_EQ(GetDataLayoutNumber(c.code, c.firstPane), c.number) << std::hex << c.code;
    // Every layout number comes back as itself; another number counts as layout 1.
    for (int n = 0; n <= 6; ++n) {
        // The loop runs one step past each end of the range 1 to 5, so 0 and 6 reach the fallback
        // and have to read back as 1.
        DWORD code = 0;
        DWORD styles[4] = { 0, 0, 0, 0 };
        ApplyDataLayoutNumber(n, code, styles);
        EXPECT_EQ(GetDataLayoutNumber(code, styles[0]), n >= 1 && n <= 5 ? n : 1) << n;
        if (code != kLayoutOnePane) {
            // The second pane is entry 1 when the panes lie side by side and entry 2 when they are
            // stacked, which fits four entries read as a grid of two by two, row by row.
            const DWORD second = code == kLayoutSideBySide ? styles[1] : styles[2];
            EXPECT_NE(second, styles[0]) << "the form and the picture share layout " << n;
        }
    }
}

TEST(DataLayout, FormControlsNeverNarrowerThanTheMinimum)
{
    EntryFormMetrics m;
    m.baseX = 8;
    m.margin = 12;
    const int minimum = EntryFormMinimumWidth(m);
    // With a base of 8 and a margin of 12 this is 2 * (2 * 46 - 12) = 160.
    EXPECT_EQ(minimum, 2 * (2 * (36 + 10) - 12));
    // A form 260 wide gives controls of 236: the width less a margin of 12 on each side.
    EXPECT_EQ(EntryFormControlWidth(m, minimum + 100), minimum + 100 - 24);
    // At 160 the margins would leave only 136, which is below the minimum, so the controls stay at
    // 160. The same holds for a form only 10 wide.
    EXPECT_EQ(EntryFormControlWidth(m, minimum), minimum);
    EXPECT_EQ(EntryFormControlWidth(m, 10), minimum);
}

TEST_F(DataWindowTest, ValuesTypedIntoTheFormAreSavedInTheAlbum)
{
    const std::string picture = HomePath("pics/a.png");
    const std::string other = HomePath("pics/b.png");
    // The two pictures differ in size and colour, and both go into one album, so the test can also
    // show that saving one record leaves its neighbour alone.
    WritePicture(picture, 96, 64, RGB(40, 120, 200));
    WritePicture(other, 64, 64, RGB(200, 120, 40));
    const std::string album = HomePath("holiday.kda");
    MakeAlbum(album, { picture, other });
    Open(picture, album);

    EXPECT_NE(
        automation::WindowText(m_frame->m_hWnd).find("Data Form - " + picture), std::string::npos)
        << automation::WindowText(m_frame->m_hWnd);
    // An album record: All, Categories, Exif and Custom; the form shows the stored keywords.
    EXPECT_EQ(m_view->GetTabCount(), 4);
    EXPECT_EQ(automation::WindowText(FieldBox(12)), "old words");
    // The name of a data window's record is never edited.
    if (HWND name = FieldBox(0))
        EXPECT_FALSE(automation::IsEnabled(name));

    // Four fields get four different texts, so a value saved into the wrong field would be noticed
    // below.
    TypeInto(10, "Harbour");
    TypeInto(12, "sea;boats");
    TypeInto(15, "http://example.org/harbour");
    TypeInto(16, "Seen from the pier");
    // Typing alone marks the form as modified. Saving has to clear the mark again, or closing the
    // window would ask about edits that are already stored.
    EXPECT_TRUE(m_view->GetAllForm()->GetValues()->IsModified());

    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandSaveData, 0);
    Drain();
    EXPECT_FALSE(m_view->GetAllForm()->GetValues()->IsModified());
    EXPECT_TRUE(automation::ShownMessageBoxes().empty()) << "Save Data asks nothing";

    // Read back by album path and not taken from the window's own record, so the comparison is
    // with what was stored.
    auto stored = ComPtr<CImageItem>::Adopt(StoredItem(album, picture));
    ASSERT_TRUE(stored);
    EXPECT_STREQ(stored->m_fields.thumbLabel, "Harbour");
    EXPECT_STREQ(stored->m_fields.keywords, "sea;boats");
    EXPECT_STREQ(stored->m_fields.url, "http://example.org/harbour");
    EXPECT_STREQ(stored->m_fields.comments, "Seen from the pier");
    // The other record of the album is left as it was.
    auto untouched = ComPtr<CImageItem>::Adopt(StoredItem(album, other));
    ASSERT_TRUE(untouched);
    EXPECT_STREQ(untouched->m_fields.keywords, "old words");

    // The window as the display draws it: the picture above the form (layout 5).
    EXPECT_EQ(m_doc->GetLayoutNumber(), 5);
    ::RedrawWindow(m_frame->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    // A fixed wait, not a condition: the repaint asked for above is handled as messages come in.
    // UpdateWindow then paints whatever is still pending, so the saved image does not catch the
    // window half drawn.
    Pump([] { return false; }, 400);
    ::UpdateWindow(m_frame->m_hWnd);
    const std::string shot = HomePath("data_window.png");
    ASSERT_TRUE(automation::SaveWindowPng(m_frame->m_hWnd, shot));
    explorer_test::ExpectPictureAsKept(shot, "data_window.png", "GLIMMORA_KEEP_DATA_PNG", 0.02);
}

TEST_F(DataWindowTest, ClosingAsksBeforeDroppingEditsAndSwitchingStoresThemFirst)
{
    const std::string first = HomePath("pics/c.png");
    const std::string second = HomePath("pics/d.png");
    WritePicture(first, 32, 32, RGB(10, 200, 10));
    WritePicture(second, 32, 32, RGB(200, 10, 10));
    const std::string album = HomePath("trip.kda");
    MakeAlbum(album, { first, second });
    Open(first, album);

    // Another record in the same window: the edits of the first reach the album first.
    TypeInto(12, "switched away");
    // Checked before the switch, so a failure further down cannot come from typing that never
    // reached the box.
    EXPECT_EQ(automation::WindowText(FieldBox(12)), "switched away");
    EXPECT_TRUE(m_view->GetAllForm()->GetValues()->IsModified());
    ::SendMessage(m_frame->m_hWnd, WM_CORVA_OPENIMAGE, 0,
        reinterpret_cast<LPARAM>(new CString[2] { second.c_str(), album.c_str() }));
    // The message just sent carries the path of the new picture and then that of its album. Drain
    // lets the switch finish before the album is read.
    Drain();
    {
        // The block lets go of this record before the test goes on with the window.
        auto stored = ComPtr<CImageItem>::Adopt(StoredItem(album, first));
        ASSERT_TRUE(stored);
        EXPECT_STREQ(stored->m_fields.keywords, "switched away");
    }
    EXPECT_STREQ(m_doc->GetCurrentItem()->m_path, second.c_str());
    // The second record shows its own keywords, so the text typed for the first has not been
    // carried over into it.
    EXPECT_EQ(automation::WindowText(FieldBox(12)), "old words");

    // Edits not saved: closing asks, and No drops them.
    TypeInto(12, "never kept");
    // Close clears the fixture's pointers, so from here on the test looks only at the recorded
    // message boxes and at the album.
    Close(IDNO);
    Pump([] { return false; }, 50);
    const auto shown = automation::ShownMessageBoxes();
    // One box for the whole test: closing asked, while the switch of records earlier stored its
    // edits without a question.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("Data have been changed."), std::string::npos);
    auto kept = ComPtr<CImageItem>::Adopt(StoredItem(album, second));
    ASSERT_TRUE(kept);
    EXPECT_STREQ(kept->m_fields.keywords, "old words");
}

TEST_F(DataWindowTest, CustomizeStepsThroughTheLayoutsAndKeepsTheRecord)
{
    const std::string picture = HomePath("pics/e.png");
    WritePicture(picture, 32, 32, RGB(90, 90, 200));
    Open(picture, ""); // a file of no album: folder record, no Custom tab
    EXPECT_TRUE(m_doc->GetSource().IsEmpty());
    // A record outside an album has only the All and Exif tabs; Categories and Custom belong to an
    // album's record.
    EXPECT_EQ(m_view->GetTabCount(), 2);
    EXPECT_EQ(m_doc->GetLayoutNumber(), 5);
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandDataNextLayout, 0);
    Drain();
    // The next layout after 5 wraps round to 1, the form on its own, which is why the frame has no
    // picture view any more.
    EXPECT_EQ(m_doc->GetLayoutNumber(), 1);
    EXPECT_EQ(m_frame->FindPaneView(kViewStyleImage), nullptr);
    // The view is fetched anew after each change of layout; the pointer from Open may belong to a
    // view that the change has replaced.
    m_view = static_cast<CDataEntryView*>(m_frame->FindPaneView(kViewStyleDataEntry));
    ASSERT_NE(m_view, nullptr);
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandDataLayoutFirst + 2, 0); // layout 3
    Drain();
    // The layout commands count from 0 and the layouts from 1, so an offset of 2 chooses layout 3.
    // Its picture pane has to come back after layout 1 had none.
    EXPECT_EQ(m_doc->GetLayoutNumber(), 3);
    EXPECT_NE(m_frame->FindPaneView(kViewStyleImage), nullptr);
    m_view = static_cast<CDataEntryView*>(m_frame->FindPaneView(kViewStyleDataEntry));
    ASSERT_NE(m_view, nullptr);
    // The record belongs to the document and not to a view, so it survives both changes of layout.
    EXPECT_STREQ(m_doc->GetCurrentItem()->m_path, picture.c_str());
}

TEST_F(DataWindowTest, ANarrowFormKeepsItsMinimumWidthAndScrolls)
{
    const std::string picture = HomePath("pics/f.png");
    WritePicture(picture, 32, 32, RGB(90, 200, 90));
    const std::string album = HomePath("narrow.kda");
    MakeAlbum(album, { picture });
    // Far narrower than the 720 by 620 that Open uses otherwise, so that both scroll directions
    // are needed.
    Open(picture, album, 150, 420);
    CEntryForm* form = m_view->GetAllForm();
    HWND comments = FieldBox(16);
    ASSERT_NE(comments, nullptr);
    RECT client {};
    ::GetClientRect(form->m_hWnd, &client);
    // The form's measures are worked out again here from the system's dialog units, so that the
    // expected minimum does not come from the form itself.
    EntryFormMetrics m;
    const LONG units = GetDialogBaseUnits();
    // GetDialogBaseUnits packs the average character width into the low word and the height into
    // the high word.
    m.baseX = LOWORD(units);
    // A horizontal dialog unit is a quarter of the base width, so a margin of 6 units is 12 pixels
    // at a base of 8, the numbers the layout test above works with.
    m.margin = 6 * m.baseX / 4;
    // Narrower than the minimum: the controls keep it and the form scrolls sideways.
    ASSERT_LT(client.right, EntryFormMinimumWidth(m));
    EXPECT_EQ(ScreenRect(comments).right - ScreenRect(comments).left, EntryFormMinimumWidth(m));
    // Content wider than the client area is what makes the form scroll sideways.
    EXPECT_GT(form->GetContentWidth(), client.right);
    // The last box lies below the pane; scrolling to the bottom brings it up, and the offset
    // never passes the content's end.
    ASSERT_GT(form->GetContentHeight(), client.bottom);
    // Taken before any scrolling, as the reference for the moves below.
    const RECT before = ScreenRect(comments);
    ::SendMessage(form->m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
    // The largest offset is the content height less the visible height: content of 600 in a pane
    // of 400 would stop at 200.
    EXPECT_EQ(form->GetScrollOffset(SB_VERT), form->GetContentHeight() - client.bottom);
    // Scrolling moves the controls themselves: the box goes up on the screen by exactly the
    // offset.
    EXPECT_EQ(ScreenRect(comments).top, before.top - form->GetScrollOffset(SB_VERT));
    ::SendMessage(form->m_hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
    // One more line down at the bottom has to change nothing, since the offset is already at its
    // limit.
    EXPECT_EQ(form->GetScrollOffset(SB_VERT), form->GetContentHeight() - client.bottom);
    ::SendMessage(form->m_hWnd, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(form->GetScrollOffset(SB_VERT), 0);
    // Back at the top the box stands where it started, so no rounding or drift is left over from
    // the way down and up.
    EXPECT_EQ(ScreenRect(comments).top, before.top);
}

namespace {

std::vector<std::string> AlbumCategories(const std::string& album)
{
    std::vector<std::string> out;
    CMosaicDoc* doc = nullptr;
    // The result tells whether the call opened the document or found one in use. Only in the first
    // case is the storage released below; otherwise the holder of the open document, such as the
    // window under test, would lose it.
    const BOOL isNew = GetFolderDocument(doc, album.c_str(), TRUE, TRUE, 0);
    // An album that cannot be opened gives an empty list, so it shows up in a test as missing
    // names and not as a crash.
    if (!doc)
        return out;
    // Names are copied out in the album's order, because the tests check the order as well as the
    // names.
    for (INT_PTR i = 0; i < doc->GetCategoryNames().GetSize(); ++i)
        out.emplace_back(doc->GetCategoryNames()[i].GetString());
    if (isNew)
        doc->ReleaseStorage();
    ComPtr<CMosaicDoc>::Adopt(doc).Reset(); // GetFolderDocument's reference
    return out;
}

} // namespace

TEST_F(DataWindowTest, CategoriesPanelChecksFollowTheFormAndEditTheAlbumsList)
{
    const std::string picture = HomePath("pics/g.png");
    WritePicture(picture, 32, 32, RGB(200, 200, 90));
    const std::string album = HomePath("cats.kda");
    MakeAlbum(album, { picture });
    Open(picture, album);
    ASSERT_EQ(m_view->GetTabCount(), 4); // All, Categories, Exif, Custom
    CCategoriesPanel* panel = m_view->GetCategoriesPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(m_view->GetPageOfTab(1), panel);
    // A data window's record does not lock its album's list.
    EXPECT_FALSE(automation::IsVisible(::GetDlgItem(panel->m_hWnd, IDC_PANEL_LOCK)));

    // A tick in the panel is a tick in the form's list, and saving stores the category.
    CEntryFormValues* form = m_view->GetAllForm()->GetValues();
    // The two rows are the Beach and Family that MakeAlbum gives to each album.
    ASSERT_EQ(form->GetCategoryRows().size(), 2u);
    HWND list = ::GetDlgItem(panel->m_hWnd, IDC_PANEL_LIST);
    // The check boxes of a list view are state images, where image 1 is an empty box and image 2 a
    // ticked one. The mask limits the change to that part of the item's state, so selection and
    // focus are left alone.
    LVITEM tick {};
    tick.stateMask = LVIS_STATEIMAGEMASK;
    tick.state = INDEXTOSTATEIMAGEMASK(2);
    ::SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&tick)); // "Family"
    Drain();
    // Row numbers count from 0, so the tick on row 1 is Family, and Beach on row 0 must not have
    // changed with it.
    EXPECT_EQ(form->GetCategoryCheck(1), CategoryCheck::Checked);
    EXPECT_EQ(form->GetCategoryCheck(0), CategoryCheck::Unchecked);
    // The command is sent while the Categories tab is in front, so saving has to work from there
    // as well as from the form's own tab.
    m_view->SelectTab(1);
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandSaveData, 0);
    Drain();
    {
        auto stored = ComPtr<CImageItem>::Adopt(StoredItem(album, picture));
        ASSERT_TRUE(stored);
        // The record stores category ids and not rows: Family is row 1 but id 2.
        ASSERT_EQ(stored->m_fields.categoryIds.GetSize(), 1);
        EXPECT_EQ(stored->m_fields.categoryIds[0], 2u);
    }

    // A name already there, in any case, is only selected.
    panel->SelectRow(1);
    // "BEACH" matches "Beach", so nothing is added and the result is false. The selection was put
    // on row 1 just before, so finding it on row 0 shows that the call moved it.
    EXPECT_FALSE(panel->AddCategory("BEACH"));
    EXPECT_EQ(panel->GetSelectedRow(), 0);
    EXPECT_EQ(AlbumCategories(album), (std::vector<std::string> { "Beach", "Family" }));
    // A new one goes to the album and to the form, with the next id.
    EXPECT_TRUE(panel->AddCategory("Sunset"));
    EXPECT_EQ(AlbumCategories(album), (std::vector<std::string> { "Beach", "Family", "Sunset" }));
    ASSERT_EQ(form->GetCategoryRows().size(), 3u);
    // Ids 1 and 2 are taken, so Sunset gets 3. It stands last, at index 2, in the form and in the
    // panel alike.
    EXPECT_EQ(form->GetCategoryRows()[2].second, 3u);
    EXPECT_EQ(panel->GetSelectedRow(), 2);
    // Moving up reorders the album's list; the checks stay with their categories.
    EXPECT_TRUE(panel->MoveSelected(-1));
    // Sunset moves from row 2 to row 1 and pushes Family to row 2. The selection goes with Sunset,
    // and the tick set on row 1 earlier is now found on row 2, still with Family.
    EXPECT_EQ(AlbumCategories(album), (std::vector<std::string> { "Beach", "Sunset", "Family" }));
    EXPECT_EQ(panel->GetSelectedRow(), 1);
    EXPECT_EQ(form->GetCategoryCheck(2), CategoryCheck::Checked); // Family, now last
    // A new name changes neither the place nor the selection: the selected row 1, Sunset, becomes
    // Dusk.
    EXPECT_TRUE(panel->RenameSelected("Dusk"));
    EXPECT_EQ(AlbumCategories(album), (std::vector<std::string> { "Beach", "Dusk", "Family" }));
    // Deleting the last row asks, then selects the new last row.
    panel->SelectRow(2);
    // Queued before the call, because DeleteSelected asks its question and waits for the answer
    // inside the call.
    automation::PushMessageBoxAnswer(IDYES);
    EXPECT_TRUE(panel->DeleteSelected());
    EXPECT_EQ(AlbumCategories(album), (std::vector<std::string> { "Beach", "Dusk" }));
    // Of three rows the last was selected. With two left, row 2 no longer exists and the selection
    // falls back to row 1.
    EXPECT_EQ(panel->GetSelectedRow(), 1);
    // No changes the list.
    automation::PushMessageBoxAnswer(IDNO);
    EXPECT_FALSE(panel->DeleteSelected());
    EXPECT_EQ(AlbumCategories(album).size(), 2u);
    // Locked, the list cannot be changed.
    ::SendMessage(::GetDlgItem(panel->m_hWnd, IDC_PANEL_LOCK), BM_SETCHECK, BST_CHECKED, 0);
    // BM_SETCHECK changes the box without telling the parent as a click would, so the buttons have
    // to be brought up to date by hand.
    panel->UpdateButtons();
    EXPECT_FALSE(automation::IsEnabled(::GetDlgItem(panel->m_hWnd, IDC_PANEL_ADD)));
    EXPECT_FALSE(automation::IsEnabled(::GetDlgItem(panel->m_hWnd, IDC_PANEL_DELETE)));
    // Greyed buttons alone would not be enough: the method itself refuses too while the box is
    // ticked, and the album keeps its two names.
    EXPECT_FALSE(panel->AddCategory("Night"));
    EXPECT_EQ(AlbumCategories(album).size(), 2u);
}

TEST_F(DataWindowTest, CustomizeKeepsLineCountsWithinLimitsAndResizesTheBoxes)
{
    const std::string picture = HomePath("pics/h.png");
    WritePicture(picture, 32, 32, RGB(20, 20, 20));
    const std::string album = HomePath("look.kda");
    MakeAlbum(album, { picture });
    Open(picture, album);
    TypeInto(12, "kept through the rebuild");
    // The height of the categories box under the starting settings, kept so that the shrinking can
    // be seen afterwards.
    const int categoriesBefore = ScreenRect(FieldBox(11)).bottom - ScreenRect(FieldBox(11)).top;

    bool stayedOpen = true;
    // The responder runs while the modal dialog is open, inside the SendMessage below that opens
    // it. The variables it captures by reference are therefore still alive, and stayedOpen can be
    // read once the command returns.
    automation::PushDialogResponder([&](HWND dialog) {
        // 0 and 101 are the nearest values outside 1 to 100. OK with either must raise the message
        // and leave the dialog open; stayedOpen turns false for good if the dialog closes even
        // once.
        for (const char* wrong : { "0", "101" }) {
            automation::SetText(::GetDlgItem(dialog, IDC_CUSTOMIZE_CATEGORY_LINES), wrong);
            ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
            stayedOpen = stayedOpen && ::IsWindowVisible(dialog);
        }
        // Valid values at last, so this OK closes the dialog and lets the command return.
        automation::SetText(::GetDlgItem(dialog, IDC_CUSTOMIZE_CATEGORY_LINES), "3");
        automation::SetText(::GetDlgItem(dialog, IDC_CUSTOMIZE_COMMENT_LINES), "1");
        ::SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandCustomize, 0);
    Drain();
    EXPECT_TRUE(stayedOpen);
    const auto shown = automation::ShownMessageBoxes();
    // One message for each of the two wrong values, and none for the valid ones.
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& box : shown)
        EXPECT_EQ(box.text, "Number of lines cannot be less than 1 or more than 100 !");
    // The default given here is 0, which the dialog refuses, so 3 and 1 can only be stored values.
    EXPECT_EQ(ReadSettingDword("General", "DECatLines", 0), 3u);
    EXPECT_EQ(ReadSettingDword("General", "DECommntsLines", 0), 1u);

    // One line of comments is exactly one edit box tall; the categories box shrank.
    HWND comments = FieldBox(16);
    ASSERT_NE(comments, nullptr);
    // The label box, field 10, serves as the measure for a box of one line.
    EXPECT_EQ(ScreenRect(comments).bottom - ScreenRect(comments).top,
        ScreenRect(FieldBox(10)).bottom - ScreenRect(FieldBox(10)).top);
    EXPECT_LT(ScreenRect(FieldBox(11)).bottom - ScreenRect(FieldBox(11)).top, categoriesBefore);
    // The rebuilt form still holds the unsaved text.
    EXPECT_EQ(automation::WindowText(FieldBox(12)), "kept through the rebuild");
    EXPECT_TRUE(m_view->GetAllForm()->GetValues()->IsModified());
}

TEST_F(DataWindowTest, UrlButtonTellsWhenNoBrowserTakesTheAddress)
{
    const std::string picture = HomePath("pics/i.png");
    WritePicture(picture, 32, 32, RGB(20, 90, 20));
    Open(picture, "");
    // The test sends the form what a clicked button sends its parent: WM_COMMAND with the button's
    // id in the low word, zero for a click in the high word, and the button's handle.
    HWND button
        = automation::FindWindowByControlId(m_view->GetAllForm()->m_hWnd, IDC_ENTRY_URL_OPEN);
    ASSERT_NE(button, nullptr);
    // Nothing happens for an empty address.
    ::SendMessage(m_view->GetAllForm()->m_hWnd, WM_COMMAND, IDC_ENTRY_URL_OPEN,
        reinterpret_cast<LPARAM>(button));
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
    // A file address whose page does not exist, so opening it has to fail without the network
    // playing a part.
    const std::string missing = "file://" + HomePath("no/such/page.html");
    TypeInto(15, missing);
    ::SendMessage(m_view->GetAllForm()->m_hWnd, WM_COMMAND, IDC_ENTRY_URL_OPEN,
        reinterpret_cast<LPARAM>(button));
    const auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Cannot run browser for URL:\r\n" + missing);
    // The type mixes button, icon and other flags, so the mask picks out the icon before it is
    // compared.
    EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
}

// The seconds the recorder's length line shows.
double ShownSeconds(HWND dialog)
{
    const std::string text = automation::WindowText(::GetDlgItem(dialog, IDC_REC_LENGTH));
    // The number stands after the colon and the space, which the 2 skips: ": 1.5 s" gives 1.5, as
    // atof stops at the first character that is no number. A text without the separator gives -1,
    // below each limit the tests wait for.
    const size_t at = text.find(": ");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 2);
}

TEST_F(DataWindowTest, SoundButtonRecordsTheItemsSoundInTheRecorder)
{
    // A sink that throws the sound away but keeps to the clock, so the test needs no sound device
    // and playing still takes its real time.
    glimmora::SetMediaAudioOutput("fakesink sync=true");
    InstallSoundRecorder();
    const std::string picture = HomePath("pics/s.png");
    WritePicture(picture, 32, 32, RGB(90, 20, 20));
    // The folder has to exist before the recorder saves its file there.
    std::filesystem::create_directories(HomePath("sounds"));
    const std::string sound = HomePath("sounds/voice.wav");
    Open(picture, "");
    TypeInto(14, sound);
    HWND button
        = automation::FindWindowByControlId(m_view->GetAllForm()->m_hWnd, IDC_ENTRY_SOUND_RECORD);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(automation::IsEnabled(button));

    // No sound input: the recorder says so, stays open, and the box keeps its name.
    glimmora::SetMediaAudioInput("nosuchsourceelement");
    // The list of boxes starts empty, so the responder's wait below can end only on a box of its
    // own.
    automation::ClearShownMessageBoxes();
    automation::PushDialogResponder([&](HWND dialog) {
        EXPECT_EQ(automation::WindowText(dialog), "Sound Recorder");
        // Before anything is recorded there is nothing to play and nothing to stop, yet OK can be
        // pressed; the last part of this test shows what it answers then.
        EXPECT_FALSE(automation::IsEnabled(::GetDlgItem(dialog, IDC_REC_PLAY)));
        EXPECT_FALSE(automation::IsEnabled(::GetDlgItem(dialog, IDC_REC_STOP)));
        EXPECT_TRUE(automation::IsEnabled(::GetDlgItem(dialog, IDOK)));
        // The answer is in place before the click, because the box may come up while the click is
        // still being handled.
        automation::PushMessageBoxAnswer(IDOK);
        automation::Click(::GetDlgItem(dialog, IDC_REC_RECORD));
        // The failure may be reported later than the click, so messages are pumped until the box
        // has been shown.
        EXPECT_TRUE(Pump([] { return !automation::ShownMessageBoxes().empty(); }));
        // The record button has to spring back after the failure, or the dialog would look as if
        // it were recording.
        EXPECT_EQ(automation::CheckState(::GetDlgItem(dialog, IDC_REC_RECORD)), BST_UNCHECKED);
        EXPECT_FALSE(automation::IsEnabled(::GetDlgItem(dialog, IDC_REC_STOP)));
        // The dialog is modal: without this click it would stay open and the click on the form's
        // button would not return.
        automation::Click(::GetDlgItem(dialog, IDCANCEL));
    });
    // The click opens the dialog and comes back only when it is closed, so the responder's checks
    // are done by the next line.
    ASSERT_TRUE(automation::Click(button));
    Drain();
    auto shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("No sound input"), std::string::npos) << shown[0].text;
    EXPECT_FALSE(std::filesystem::exists(sound));
    EXPECT_EQ(automation::WindowText(FieldBox(14)), sound);

    // A tone recorded, stopped and saved under the box's name.
    glimmora::SetMediaAudioInput("audiotestsrc is-live=true");
    automation::PushDialogResponder([&](HWND dialog) {
        HWND stop = ::GetDlgItem(dialog, IDC_REC_STOP);
        automation::Click(::GetDlgItem(dialog, IDC_REC_RECORD));
        // Stop becoming available is the sign that the recording is running; it starts some time
        // after the click.
        EXPECT_TRUE(Pump([&] { return automation::IsEnabled(stop); }));
        // While a recording runs only Stop makes sense. OK would save, and Play would start,
        // something that is not finished.
        EXPECT_FALSE(automation::IsEnabled(::GetDlgItem(dialog, IDOK)));
        EXPECT_FALSE(automation::IsEnabled(::GetDlgItem(dialog, IDC_REC_PLAY)));
        // Half a second is recorded before stopping, so the saved file is certain to hold some
        // sound.
        EXPECT_TRUE(Pump([&] { return ShownSeconds(dialog) >= 0.5; }));
        automation::Click(stop);
        // The recording also ends some time after its click, so Play and OK are checked only once
        // Stop has been greyed.
        EXPECT_TRUE(Pump([&] { return !automation::IsEnabled(stop); }));
        EXPECT_TRUE(automation::IsEnabled(::GetDlgItem(dialog, IDC_REC_PLAY)));
        EXPECT_TRUE(automation::IsEnabled(::GetDlgItem(dialog, IDOK)));
        // The length shown stays after stopping and does not fall back to zero.
        EXPECT_GE(ShownSeconds(dialog), 0.5);
        automation::Click(::GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(automation::Click(button));
    Drain();
    const std::string saved = glimmora::test::ReadFileBytes(sound);
    // The usual header of a WAVE file takes 44 bytes, so anything longer holds samples as well.
    ASSERT_GT(saved.size(), 44u);
    // The file begins with RIFF and a size of four bytes, which puts WAVE at byte 8.
    EXPECT_EQ(saved.substr(0, 4), "RIFF");
    EXPECT_EQ(saved.substr(8, 4), "WAVE");
    EXPECT_EQ(automation::WindowText(FieldBox(14)), sound);

    // Saving with nothing recorded says so and leaves the saved sound as it was.
    automation::ClearShownMessageBoxes();
    automation::PushDialogResponder([&](HWND dialog) {
        automation::PushMessageBoxAnswer(IDOK);
        automation::Click(::GetDlgItem(dialog, IDOK));
        EXPECT_TRUE(Pump([] { return !automation::ShownMessageBoxes().empty(); }));
        // The message leaves the dialog open, so the user could still record; the test then leaves
        // by Cancel.
        EXPECT_TRUE(::IsWindow(dialog));
        automation::Click(::GetDlgItem(dialog, IDCANCEL));
    });
    ASSERT_TRUE(automation::Click(button));
    Drain();
    shown = automation::ShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "There is no recording to save.");
    // Compared byte for byte, since even an empty recording written over the file would be a loss.
    EXPECT_EQ(glimmora::test::ReadFileBytes(sound), saved);

    // The form's context menu item reaches the same recorder through the window's commands.
    bool opened = false;
    automation::PushDialogResponder([&](HWND dialog) {
        // The title shows that it is the recorder that came up. Cancel follows at once, so the
        // saved sound must stay the same.
        opened = automation::WindowText(dialog) == "Sound Recorder";
        automation::Click(::GetDlgItem(dialog, IDCANCEL));
    });
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandRecordSound, 0);
    Drain();
    EXPECT_TRUE(opened);
    EXPECT_EQ(glimmora::test::ReadFileBytes(sound), saved);
    // The input outlasts this test, so it is put back to the automatic source for those that
    // follow.
    glimmora::SetMediaAudioInput("autoaudiosrc");
}

// The recorder's level slider is the microphone's level on the program's mixer: it starts at
// the top (full), the keys move it, another change of the level moves it too, and what is
// recorded is taken at that level (a tone recorded at half level peaks at half).
TEST_F(DataWindowTest, TheRecordersLevelIsTheMicrophonesAndScalesTheRecording)
{
    glimmora::SetMediaAudioOutput("fakesink sync=true");
    glimmora::SetMediaAudioInput("audiotestsrc is-live=true");
    InstallSoundRecorder();
    const std::string picture = HomePath("pics/l.png");
    WritePicture(picture, 32, 32, RGB(20, 20, 90));
    std::filesystem::create_directories(HomePath("sounds"));
    const std::string sound = HomePath("sounds/level.wav");
    Open(picture, "");
    TypeInto(14, sound);
    HWND button
        = automation::FindWindowByControlId(m_view->GetAllForm()->m_hWnd, IDC_ENTRY_SOUND_RECORD);
    ASSERT_NE(button, nullptr);
    auto levelText = [](HWND dialog) {
        return automation::WindowText(::GetDlgItem(dialog, IDC_REC_LEVEL_TEXT));
    };
    // The slider runs from 0 at the top to 65535 at the bottom, so the level is 65535 less the
    // position and full volume reads as 0.
    auto slider
        = [](HWND dialog) { return ::SendDlgItemMessage(dialog, IDC_REC_LEVEL, TBM_GETPOS, 0, 0); };
    // One whole recording under whatever level is set: start, wait for half a second of sound,
    // stop, save. Both parts of the test use it, so the two files differ only in the level.
    auto recordAndSave = [&](HWND dialog) {
        HWND stop = ::GetDlgItem(dialog, IDC_REC_STOP);
        automation::Click(::GetDlgItem(dialog, IDC_REC_RECORD));
        EXPECT_TRUE(Pump([&] { return automation::IsEnabled(stop); }));
        EXPECT_TRUE(Pump([&] { return ShownSeconds(dialog) >= 0.5; }));
        automation::Click(stop);
        EXPECT_TRUE(Pump([&] { return !automation::IsEnabled(stop); }));
        automation::Click(::GetDlgItem(dialog, IDOK));
    };

    // At full level, as the program starts.
    automation::PushDialogResponder([&](HWND dialog) {
        EXPECT_TRUE(automation::IsEnabled(::GetDlgItem(dialog, IDC_REC_LEVEL)));
        EXPECT_EQ(slider(dialog), 0) << "full is at the top";
        EXPECT_EQ(levelText(dialog), "Record volume: 100%");
        recordAndSave(dialog);
    });
    ASSERT_TRUE(automation::Click(button));
    Drain();
    // The highest sample of the recording at full level, against which the second one is measured.
    // How loud the tone is in itself therefore does not matter.
    const int full = glimmora::test::WavePeak16(glimmora::test::ReadFileBytes(sound));
    // A quiet recording would make the ratio further down depend on chance, so the peak has to be
    // well up in the 16-bit range.
    ASSERT_GT(full, 10000) << "the test tone, loud";

    // Another change of the microphone's level moves the slider; the keys move it back to the
    // top and then down three ticks, to half.
    CSoundRecorder other;
    automation::PushDialogResponder([&](HWND dialog) {
        // 16384 of 65535 is a quarter, shown as 25%. The change comes from another object, so the
        // dialog must notice it by itself, and its slider goes to 65535 - 16384 = 49151.
        other.SetVolume(MIXER_OBJECTF_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 16384);
        EXPECT_TRUE(Pump([&] { return levelText(dialog) == "Record volume: 25%"; }))
            << levelText(dialog);
        EXPECT_EQ(slider(dialog), 65535 - 16384);
        HWND level = ::GetDlgItem(dialog, IDC_REC_LEVEL);
        // Home goes to the top, full level, whatever the position was. Counting the three steps
        // from there makes the result independent of the 25% set before.
        automation::PressKey(level, VK_HOME);
        for (int i = 0; i < 3; ++i)
            automation::PressKey(level, VK_NEXT);
        EXPECT_TRUE(Pump([&] { return levelText(dialog) == "Record volume: 50%"; }))
            << levelText(dialog);
        // The text shows whole percents only, so the slider and the mixer's level are also
        // compared exactly.
        EXPECT_EQ(other.GetVolume(MIXER_OBJECTF_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE),
            static_cast<DWORD>(65535 - slider(dialog)));
        recordAndSave(dialog);
    });
    ASSERT_TRUE(automation::Click(button));
    Drain();
    const int half = glimmora::test::WavePeak16(glimmora::test::ReadFileBytes(sound));
    // The samples have to scale with the level: with a full peak of 26000 the second may lie
    // between 12480 and 13520.
    EXPECT_NEAR(static_cast<double>(half) / full, 0.5, 0.02);

    // The level is the process's: the next test records at full level again.
    other.SetVolume(MIXER_OBJECTF_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 65535);
    glimmora::SetMediaAudioInput("autoaudiosrc");
}

TEST_F(DataWindowTest, CustomFieldValuesAreEditedInTheirListAndSaved)
{
    const std::string picture = HomePath("pics/j.png");
    WritePicture(picture, 32, 32, RGB(120, 20, 120));
    const std::string album = HomePath("custom.kda");
    MakeAlbum(album, { picture }, { "Place", "Who" });
    Open(picture, album);
    CEntryForm* custom = m_view->GetCustomForm();
    ASSERT_NE(custom, nullptr);
    // The tabs of an album record are All, Categories, Exif and Custom, counted from 0, so 3 is
    // Custom.
    m_view->SelectTab(3);
    ASSERT_EQ(m_view->GetCurrentPage(), custom);
    // Both custom fields are rows of one list.
    HWND list = custom->FindFieldControl(48);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(custom->FindFieldControl(49), list);
    EXPECT_EQ(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 2);

    // The editor for the value exists only while a row is being edited; GetFieldEditor gives null
    // at other times.
    ASSERT_TRUE(custom->BeginFieldEdit(49));
    automation::SetText(custom->GetFieldEditor(), "Grandmother");
    ::SendMessage(custom->m_hWnd, WM_COMMAND, IDOK, 0);
    // IDOK is what a dialog makes of the Enter key. It ends the editing and turns the text into
    // the field's value.
    EXPECT_EQ(custom->GetFieldEditor(), nullptr);
    EXPECT_EQ(std::string(custom->GetValues()->GetFieldText(49)), "Grandmother");
    EXPECT_TRUE(custom->GetValues()->IsModified());
    // Built-in fields have no editor here.
    EXPECT_FALSE(custom->BeginFieldEdit(12));

    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandSaveData, 0);
    Drain();
    CMosaicDoc* doc = nullptr;
    const BOOL isNew = GetFolderDocument(doc, album.c_str(), TRUE, TRUE, 0);
    ASSERT_NE(doc, nullptr);
    // FindItem gives a reference of its own, adopted here, next to the one held for the document.
    auto stored
        = ComPtr<CImageItem>::Adopt(static_cast<CImageItem*>(doc->FindItem(picture.c_str())));
    ASSERT_TRUE(stored);
    CString who, place;
    stored->GetFieldText(49, who, 0, doc);
    stored->GetFieldText(48, place, 0, doc);
    EXPECT_STREQ(who, "Grandmother");
    // Only Who was edited, so an empty Place shows that the value went to its own field and no
    // other.
    EXPECT_STREQ(place, "");
    // The item is let go before the storage and the document it came from.
    stored.Reset();
    if (isNew)
        doc->ReleaseStorage();
    ComPtr<CMosaicDoc>::Adopt(doc).Reset(); // GetFolderDocument's reference
    // The list's column widths are kept for its kind of list and come back with a new list.
    ::SendMessage(list, LVM_SETCOLUMNWIDTH, 1, 150);
    // Column 1 was just set to 150 in the list itself; after this hint the document has to know
    // the width as well.
    m_doc->Notify(nullptr, kHintStoreEdits, 0);
    DWORD labelWidth = 0, dataWidth = 0;
    ASSERT_TRUE(m_doc->GetDataEntryLayout(2, labelWidth, dataWidth));
    EXPECT_EQ(dataWidth, 150u);
    m_doc->Notify(nullptr, kHintCustomFieldsChanged, 0); // the forms are made again
    // The list was made anew together with the forms, so the old handle must not be used and the
    // control is looked up again.
    list = custom->FindFieldControl(48);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(::SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), 150);
}

// A custom field's value is edited from its list as a person starts it: a double click on its
// row, or Enter on the row that has the focus; Enter in the editor keeps what was typed.
TEST_F(DataWindowTest, DoubleClickAndEnterOnACustomFieldsRowBothEditItsValue)
{
    const std::string picture = HomePath("pics/m.png");
    WritePicture(picture, 32, 32, RGB(120, 120, 20));
    const std::string album = HomePath("keys.kda");
    MakeAlbum(album, { picture }, { "Place", "Who" });
    Open(picture, album);
    CEntryForm* custom = m_view->GetCustomForm();
    ASSERT_NE(custom, nullptr);
    m_view->SelectTab(3);
    HWND list = custom->FindFieldControl(48);
    ASSERT_NE(list, nullptr);
    // Keys reach the windows as the window thread's loop hands them on: the dialogs see
    // them first.
    CWinThread loop;
    // The object lives on the stack, so it must not delete itself as thread objects do by default.
    loop.m_bAutoDelete = FALSE;
    const auto deliver = [&loop](MSG& m) {
        // A TRUE result means the message was used up, for example as a dialog key, and must not
        // be dispatched a second time.
        if (!loop.PreTranslateMessage(&m))
            glimmora::test::TranslateAndDispatch(m);
    };
    const auto press = [&](HWND target, UINT key) {
        // The keys only go into the queue; they take effect when the queue is run through deliver,
        // as they would in the window thread's own loop.
        ASSERT_TRUE(automation::PressKeys(target, 0, key));
        glimmora::test::DispatchQueued(deliver);
    };
    const auto rowCentre = [&](int row) {
        // The message reads from the left member which rectangle is wanted and then overwrites all
        // four with the answer, so LVIR_BOUNDS has to stand first.
        RECT r { LVIR_BOUNDS, 0, 0, 0 };
        ::SendMessage(
            list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };

    struct Case {
        const char* how;
        int row;
        int field;
        const char* typed;
    };
    // The two ways to start are tried on different rows: row 1 is field 49 and row 0 is field 48.
    // Each typed value can thus be checked in its own field.
    for (const Case& c :
        { Case { "double click", 1, 49, "Aunt" }, Case { "Enter", 0, 48, "Harbour" } }) {
        SCOPED_TRACE(c.how);
        ::SetFocus(list);
        // The row gets selection and focus first, as Enter acts on the focused row. Mask and state
        // are the same two bits, so both are switched on and nothing else is touched.
        LVITEM state {};
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessage(
            list, LVM_SETITEMSTATE, static_cast<WPARAM>(c.row), reinterpret_cast<LPARAM>(&state));
        if (c.row == 1) {
            const LPARAM at = rowCentre(c.row);
            // A double click reaches a window as down, up, double click, up: the second press
            // comes as its own message. The button flag is set in the messages where the button is
            // held and is zero on release.
            for (UINT message : { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP })
                ::PostMessage(list, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
            glimmora::test::DispatchQueued(deliver);
        } else {
            press(list, VK_RETURN);
        }
        HWND editor = custom->GetFieldEditor();
        ASSERT_NE(editor, nullptr) << "the row's value is not being edited";
        // The editor has to take the focus, or a person's keys would still go to the list.
        EXPECT_EQ(automation::FocusedWindow(), editor);
        automation::SetText(editor, c.typed);
        press(editor, VK_RETURN);
        // Enter reached the editor through the same loop, and must have closed it and kept the
        // text, not opened the row again.
        EXPECT_EQ(custom->GetFieldEditor(), nullptr);
        EXPECT_EQ(std::string(custom->GetValues()->GetFieldText(c.field)), c.typed);
    }
    EXPECT_TRUE(custom->GetValues()->IsModified());
}

TEST_F(DataWindowTest, ARecordOfAReadOnlyAlbumIsShownButNotEdited)
{
    const std::string picture = HomePath("pics/k.png");
    WritePicture(picture, 32, 32, RGB(20, 120, 120));
    const std::string album = HomePath("locked.kda");
    MakeAlbum(album, { picture }, { "Place" });
    // The write permission is taken away before the window opens, so the album is already
    // read-only when the record is attached.
    std::filesystem::permissions(
        album, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    Open(picture, album);
    EXPECT_NE(automation::WindowText(m_frame->m_hWnd).find(" (Read only)"), std::string::npos);
    // The label, keywords, URL and comments boxes are read-only but present, so their text can
    // still be shown.
    for (int field : { 10, 12, 15, 16 }) {
        HWND box = FieldBox(field);
        ASSERT_NE(box, nullptr) << field;
        EXPECT_TRUE(::GetWindowLong(box, GWL_STYLE) & ES_READONLY) << field;
    }
    // The result of typing is not checked: what counts is that neither the text nor the modified
    // mark has changed afterwards.
    automation::Type(FieldBox(12), "x");
    Drain();
    EXPECT_EQ(automation::WindowText(FieldBox(12)), "old words");
    EXPECT_FALSE(m_view->GetAllForm()->GetValues()->IsModified());
    // The browse and record buttons change the file's data; the URL button does not.
    HWND form = m_view->GetAllForm()->m_hWnd;
    EXPECT_FALSE(
        ::IsWindowEnabled(automation::FindWindowByControlId(form, IDC_ENTRY_SOUND_BROWSE)));
    EXPECT_FALSE(
        ::IsWindowEnabled(automation::FindWindowByControlId(form, IDC_ENTRY_SOUND_RECORD)));
    EXPECT_TRUE(::IsWindowEnabled(automation::FindWindowByControlId(form, IDC_ENTRY_URL_OPEN)));
    // Custom values are edited in a list that has no read-only edit box, so here the refusal has
    // to come from the method that opens the editor.
    EXPECT_FALSE(m_view->GetCustomForm()->BeginFieldEdit(48));
    std::filesystem::permissions(
        album, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

TEST_F(DataWindowTest, TheTabShownLastIsRememberedPerKindOfRecord)
{
    const std::string picture = HomePath("pics/l.png");
    WritePicture(picture, 32, 32, RGB(60, 60, 60));
    Open(picture, ""); // a folder record: All and Exif
    ASSERT_EQ(m_view->GetTabCount(), 2);
    EXPECT_EQ(m_view->GetCurrentTab(), 0);
    m_view->SelectTab(1);
    // Closing is the moment at which the tab is written to the settings.
    Close(IDYES);
    Pump([] { return false; }, 50);
    // The default of 9 would show a missing value. Only the setting for folder records has moved
    // to 1; the one for album records still has the 0 from SetUp.
    EXPECT_EQ(ReadSettingDword("General", "LastDETab", 9), 1u);
    EXPECT_EQ(ReadSettingDword("General", "LastDETabAlbum", 9), 0u);
    Open(picture, "");
    EXPECT_EQ(m_view->GetCurrentTab(), 1);
    // It is not enough that the tab is marked: the page behind it must be the one shown.
    EXPECT_EQ(m_view->GetCurrentPage(), m_view->GetPageOfTab(1));
}

TEST_F(DataWindowTest, TheExifTabListsTheCamerasFields)
{
    const std::string picture = HomePath("pics/camera.jpg");
    // The picture is written here directly with the imaging kit, so its folder is made first.
    std::filesystem::create_directories(HomePath("pics"));
    {
        KitBitmap bitmap {};
        ASSERT_EQ(KitCreateBitmap(&bitmap, KIT_MEMORY_CONVENTIONAL, 32, 32, 24, KIT_ORDER_BGR,
                      nullptr, KIT_VIEW_TOP_LEFT),
            KIT_SUCCESS);
        KitFillBitmap(&bitmap, RGB(90, 120, 40));
        ASSERT_EQ(
            KitSaveFile(picture.c_str(), &bitmap, KIT_FMT_JFIF, 24, 0, 0, nullptr), KIT_SUCCESS);
        KitFreeBitmap(&bitmap);
    }
    // The tags are written by the exiftool program, which has to be installed where the test runs.
    // The path stands in single quotes for the shell, and -overwrite_original leaves no second
    // copy of the picture in the folder.
    const std::string tag
        = "exiftool -q -overwrite_original -Make=Testmaker -Model=Box '" + picture + "'";
    ASSERT_EQ(std::system(tag.c_str()), 0);

    Open(picture, ""); // a folder record: All and Exif
    ASSERT_EQ(m_view->GetTabCount(), 2);
    m_view->SelectTab(1);
    CDataEntryPage* page = m_view->GetPageOfTab(1);
    ASSERT_NE(page, nullptr);
    // The page's list is found by its window class, as the first child of that kind.
    HWND list = ::FindWindowEx(page->m_hWnd, nullptr, "SysListView32", nullptr);
    ASSERT_NE(list, nullptr);
    std::map<std::string, std::string> shown;
    const int rows = static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < rows; ++row) {
        // One buffer for the field's name and one for its value. The size given to the list bounds
        // what it writes, so a longer text would be cut and not overrun the array.
        char text[2][256] = {};
        for (int column = 0; column < 2; ++column) {
            LVITEM item {};
            item.iSubItem = column;
            item.pszText = text[column];
            item.cchTextMax = sizeof text[column];
            ::SendMessage(list, LVM_GETITEMTEXT, row, reinterpret_cast<LPARAM>(&item));
        }
        shown[text[0]] = text[1];
    }
    // Indexing the map with a name that is not there adds an empty value, so a missing field fails
    // the comparison instead of crashing. The long name below is looked up with find, which adds
    // nothing.
    EXPECT_EQ(shown["Make"], "Testmaker");
    EXPECT_EQ(shown["Model"], "Box");
    // The field names are whole, the long ones ("Shutter speed value (APEX)") too.
    EXPECT_NE(shown.find("Shutter speed value (APEX)"), shown.end());
    EXPECT_TRUE(glimmora::test::ColumnShowsEachRow(list, 0))
        << ::SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0) << " pixels";
}

TEST_F(DataWindowTest, ChangesMadeElsewhereReachTheForm)
{
    const std::string picture = HomePath("pics/m.png");
    WritePicture(picture, 32, 32, RGB(160, 60, 60));
    const std::string album = HomePath("elsewhere.kda");
    MakeAlbum(album, { picture });
    Open(picture, album);

    // Another window of the album changed its categories (broadcast 23 names the album).
    {
        CMosaicDoc* doc = nullptr;
        const BOOL isNew = GetFolderDocument(doc, album.c_str(), TRUE, FALSE, 0);
        ASSERT_NE(doc, nullptr);
        CStringArray names;
        CDWordArray ids;
        // The same two categories in another order, with Garden and its id 7 between them: the
        // list becomes Family, Garden, Beach.
        names.Add("Family");
        ids.Add(2);
        names.Add("Garden");
        ids.Add(7);
        names.Add("Beach");
        ids.Add(1);
        doc->SetCategories(names, ids);
        if (isNew)
            doc->ReleaseStorage();
        ComPtr<CMosaicDoc>::Adopt(doc).Reset(); // GetFolderDocument's reference
    }
    // The first broadcast names another album. The form must ignore it and keep its two rows,
    // although its own album has already changed.
    BroadcastRecord other;
    other.strings.Add(HomePath("another.kda").c_str());
    m_frame->OnBroadcast(kBroadcastCategoriesChanged, other);
    EXPECT_EQ(m_view->GetAllForm()->GetValues()->GetCategoryRows().size(), 2u);
    BroadcastRecord record;
    record.strings.Add(album.c_str());
    m_frame->OnBroadcast(kBroadcastCategoriesChanged, record);
    // Now the broadcast names this album, and the form reads the list again: three rows, with
    // Garden at index 1.
    const auto& rows = m_view->GetAllForm()->GetValues()->GetCategoryRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[1].first, "Garden");
    EXPECT_EQ(rows[1].second, 7u);
    ASSERT_NE(m_view->GetCategoriesPanel(), nullptr);
    // The panel is a second view of the same categories and has to follow the form.
    EXPECT_EQ(::SendDlgItemMessage(
                  m_view->GetCategoriesPanel()->m_hWnd, IDC_PANEL_LIST, LVM_GETITEMCOUNT, 0, 0),
        3);

    // The record itself changed elsewhere (kHintMetadataRead): the form shows its new values.
    m_doc->GetCurrentItem()->m_fields.keywords = "from elsewhere";
    // The hint carries the address of this array as a number, so the array has to stay alive until
    // Notify returns. It names the very object the window shows, whose keywords were changed
    // behind the form's back just above.
    CPtrArray changed;
    changed.Add(m_doc->GetCurrentItem());
    m_doc->Notify(nullptr, kHintMetadataRead, reinterpret_cast<DWORD_PTR>(&changed));
    EXPECT_EQ(automation::WindowText(FieldBox(12)), "from elsewhere");
}

TEST_F(DataWindowTest, AllFieldsCopiedFromOneRecordArePastedIntoAnother)
{
    const std::string first = HomePath("pics/n.png");
    const std::string second = HomePath("pics/o.png");
    WritePicture(first, 32, 32, RGB(10, 10, 160));
    WritePicture(second, 32, 32, RGB(160, 10, 10));
    const std::string album = HomePath("copies.kda");
    MakeAlbum(album, { first, second });
    Open(first, album);
    // The two edits are copied before they are saved, so what is copied has to come from the form
    // and not from the album.
    TypeInto(10, "Twin");
    TypeInto(16, "Taken twice");
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandCopyAllFields, 0);
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandSaveData, 0);
    ::SendMessage(m_frame->m_hWnd, WM_CORVA_OPENIMAGE, 0,
        reinterpret_cast<LPARAM>(new CString[2] { second.c_str(), album.c_str() }));
    Drain();
    // The second record has no comments of its own, so the text found later can only come from
    // pasting.
    EXPECT_EQ(automation::WindowText(FieldBox(16)), "");

    // On the Exif page nothing is pasted.
    m_view->SelectTab(2);
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandPasteAllFields, 0);
    m_view->SelectTab(0);
    // Checked back on the All tab: the paste sent from the Exif page has not touched the form.
    EXPECT_FALSE(m_view->GetAllForm()->GetValues()->IsModified());
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandPasteAllFields, 0);
    EXPECT_EQ(automation::WindowText(FieldBox(10)), "Twin");
    EXPECT_EQ(automation::WindowText(FieldBox(16)), "Taken twice");
    // Both records have the same keywords, so pasting all the fields leaves this one as it reads.
    EXPECT_EQ(automation::WindowText(FieldBox(12)), "old words");
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandSaveData, 0);
    // No draining is needed between the two: SendMessage returns when the command has been
    // handled.
    auto stored = ComPtr<CImageItem>::Adopt(StoredItem(album, second));
    ASSERT_TRUE(stored);
    EXPECT_STREQ(stored->m_fields.thumbLabel, "Twin");
    EXPECT_STREQ(stored->m_fields.comments, "Taken twice");

    // Clear empties the texts of the record; Undo brings back what it holds.
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandClearAllFields, 0);
    EXPECT_EQ(automation::WindowText(FieldBox(10)), "");
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandUndoAllChanges, 0);
    // Clearing was never saved, so Undo finds "Twin", the label that the save above put into the
    // record. The form then agrees with the record and no longer counts as modified.
    EXPECT_EQ(automation::WindowText(FieldBox(10)), "Twin");
    EXPECT_FALSE(m_view->GetAllForm()->GetValues()->IsModified());
}

TEST_F(DataWindowTest, TheFormsContextMenuSendsItsChoiceToTheWindow)
{
    const std::string picture = HomePath("pics/p.png");
    WritePicture(picture, 32, 32, RGB(90, 10, 90));
    const std::string album = HomePath("menu.kda");
    MakeAlbum(album, { picture });
    Open(picture, album);
    ::OpenClipboard(m_frame->m_hWnd);
    ::EmptyClipboard();
    ::CloseClipboard();
    TypeInto(10, "Menu label");
    HWND form = m_view->GetAllForm()->m_hWnd;
    // The responder stands in for the open menu: it notes the state of two items and returns the
    // id of the item a person would have chosen.
    UINT pasteState = 0, copyState = 0;
    automation::PushMenuResponder([&](HMENU menu) -> UINT {
        pasteState = ::GetMenuState(menu, kCommandPasteAllFields, MF_BYCOMMAND);
        copyState = ::GetMenuState(menu, kCommandCopyAllFields, MF_BYCOMMAND);
        return kCommandUndoAllChanges;
    });
    // Over the form's margin, away from its controls.
    ::SendMessage(form, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(2, 2));
    ::SendMessage(form, WM_RBUTTONUP, 0, MAKELPARAM(2, 2));
    // The menu belongs to the release of the right button. The point 2, 2 lies inside the form's
    // margin, so no control takes the click first.
    Drain();
    // Nothing on the clipboard: Paste is greyed; the chosen Undo reached the form.
    EXPECT_TRUE(pasteState & MF_GRAYED);
    EXPECT_FALSE(copyState & MF_GRAYED);
    // MakeAlbum gives the record no label, so an empty box shows that Undo has thrown away the
    // typed text.
    EXPECT_EQ(automation::WindowText(FieldBox(10)), "");
    EXPECT_FALSE(m_view->GetAllForm()->GetValues()->IsModified());
}

// Every item of the bar reaches a handler; those greyed are greyed by their handler's rule (a
// read-only record, an empty clipboard) or wait for another part of the program.
TEST_F(DataWindowTest, MenuBarItemsReachTheirHandlersOrNameWhyTheyAreGreyed)
{
    LoadExplorerSettings(); // the favourites' dialogs
    const std::string picture = HomePath("pics/m.png");
    WritePicture(picture, 32, 32, RGB(10, 90, 30));
    const std::string album = HomePath("bar.kda");
    MakeAlbum(album, { picture });
    // Each case lists the commands expected to be grey for this kind of record; a command that is
    // not on the list has to be enabled.
    struct Case {
        const char* what;
        bool readOnly;
        std::vector<UINT> greyed; // the window's own rules for this record
    };
    // The record has no sound, no album is in the album list to link it into, and the print
    // layer, which gives printing its dialogs when the library starts, is not here.
    const Case cases[] = {
        { "writable record, empty clipboard", false,
            { kCommandPasteAllFields, kCommandDataPlaySound, kCommandDataLinkToFirst,
                kCommandDataPrint } },
        { "read-only record", true,
            { kCommandPasteAllFields, kCommandCutAllFields, kCommandClearAllFields,
                kCommandUndoAllChanges, kCommandDataPlaySound, kCommandDataLinkToFirst,
                kCommandDataPrint } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The album is locked before Open, so the window sees it as read-only from the start, and
        // is unlocked again after it has been closed.
        if (c.readOnly)
            std::filesystem::permissions(
                album, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
        Open(picture, album);
        ::OpenClipboard(m_frame->m_hWnd);
        ::EmptyClipboard();
        ::CloseClipboard();
        EXPECT_EQ(explorer_test::MenuBarTitles(m_frame->m_hWnd),
            (std::vector<std::string> {
                "&File", "&Edit", "Fav&orites", "&Tools", "&Run", "&Help" }));
        const auto entries = explorer_test::WalkMenuBar(m_frame->m_hWnd);
        // A lower bound only: it shows that the walk went into the popups and that the loop below
        // has something to check.
        EXPECT_GT(entries.size(), 20u);
        for (const auto& entry : entries) {
            const bool own
                = std::find(c.greyed.begin(), c.greyed.end(), entry.id) != c.greyed.end();
            // Items that wait for another part of the program are left out, as their state says
            // nothing about this window's rules.
            if (explorer_test::GreyedByOtherParts(entry.id))
                continue;
            // Checked both ways: an item on the list must be grey, and an item that is not must be
            // enabled.
            EXPECT_EQ(entry.enabled, !own) << entry.path;
            // The last argument not being null turns the call into a question whether a handler
            // exists. The command is not carried out, so even closing and deleting can be asked
            // about in a loop.
            EXPECT_TRUE(
                m_frame->OnCmdMsg(entry.id, CN_COMMAND, nullptr, reinterpret_cast<void*>(1)))
                << entry.path << " has no handler";
        }
        Close(IDNO);
        Pump([] { return false; }, 50);
        if (c.readOnly)
            std::filesystem::permissions(
                album, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
}

TEST_F(DataWindowTest, MenuCommandsChangeTheLayoutShowTheFilesAttributesAndCloseAll)
{
    const std::string picture = HomePath("pics/n.png");
    WritePicture(picture, 32, 32, RGB(10, 30, 90));
    Open(picture, "");
    // The layouts: the chosen one carries the check mark.
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, kCommandDataLayoutFirst + 1));
    Drain();
    // The commands count from 0, so an offset of 1 is layout 2.
    EXPECT_EQ(m_doc->GetLayoutNumber(), 2);
    HMENU bar = ::GetMenu(m_frame->m_hWnd);
    HMENU tools = ::GetSubMenu(bar, 3); // "&Tools"
    HMENU layouts = ::GetSubMenu(tools, 0); // "&Customize"
    // The popups are taken by position, 3 in the bar and 0 below it. The title is checked so that
    // a reordered menu fails here and not in the check marks below.
    ASSERT_EQ(explorer_test::MenuItemText(tools, 0), "&Customize");
    ::SendMessage(m_frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(layouts), 0);
    // The check marks are set when the popup is about to open, which the message above announces.
    // Going through all five shows that the mark of the old layout has gone as well.
    for (UINT n = 1; n <= 5; ++n)
        EXPECT_EQ(
            (::GetMenuState(layouts, kCommandDataLayoutFirst + n - 1, MF_BYCOMMAND) & MF_CHECKED)
                != 0,
            n == 2)
            << "layout " << n;
    // The file's attributes, in the dialog of the record's file.
    std::string title;
    // The dialog is ended from within the responder, since the menu command waits for it to close.
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(dialog);
        ::EndDialog(dialog, IDCANCEL);
    });
    ASSERT_TRUE(automation::ChooseMenuCommand(m_frame->m_hWnd, kCommandDataFileAttributes));
    Drain();
    // The title has to name the file, which ties the dialog to the record shown.
    EXPECT_NE(title.find(picture), std::string::npos) << title;
    // Close All: every data window goes (this one asks nothing: nothing was edited).
    HWND frame = m_frame->m_hWnd;
    // The handle was copied out because the frame object goes with its window; after this command
    // m_frame may no longer be read, not even for its handle.
    ASSERT_TRUE(automation::ChooseMenuCommand(frame, kCommandDataCloseAll));
    Pump([&] { return !::IsWindow(frame); });
    EXPECT_FALSE(::IsWindow(frame));
    // The window was not closed through Close, so the pointers are cleared here. Otherwise
    // TearDown would look into a frame that is already deleted.
    m_frame = nullptr;
    m_doc = nullptr;
    m_view = nullptr;
}

// The record's file from the menu bar: mailed, copied to a recent folder, linked into an album
// of the album list with the record's fields, and its sound played; a file or sound that is
// gone is told.
TEST_F(DataWindowTest, TheRecordsFileIsMailedCopiedLinkedAndItsSoundPlayed)
{
    const std::string picture = HomePath("pics/r.png");
    WritePicture(picture, 32, 32, RGB(90, 30, 10));
    const std::string album = HomePath("source.kda");
    MakeAlbum(album, { picture });
    const std::string target = HomePath("linked.kda");
    // An empty album in the album list gives the menu its first target to link into.
    MakeAlbum(target, {});
    ASSERT_TRUE(AddAlbumToList(target.c_str()));
    const std::string copies = HomePath("copies");
    std::filesystem::create_directories(copies);
    // The list of recent folders is cleared before the one folder is added, so that this folder is
    // the first entry, the one the copy command below uses.
    ClearRecentList(kRecentCopyFolders);
    UpdateRecentList(kRecentCopyFolders, copies.c_str(), FALSE);
    // A mail program that writes down its arguments, one a line.
    const std::string program = HomePath("bin/fake-mail");
    std::filesystem::create_directories(HomePath("bin"));
    {
        // The block closes the stream before the script is used. Until then its text may still be
        // in the buffer, and a file open for writing cannot be run.
        std::ofstream script(program);
        // The script writes its arguments next to itself, in a file with .args added to its own
        // name. One line for each argument keeps a path with blanks in one piece.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    SetMailProgram(program.c_str());
    // A file that is not there gives an empty list, so this can be asked again and again while the
    // program is still starting.
    const auto lines = [](const std::string& path) {
        std::vector<std::string> out;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };

    Open(picture, album);
    explorer_test::WalkMenuBar(m_frame->m_hWnd); // the popups fill as a person opens them
    const HWND frame = m_frame->m_hWnd;

    ASSERT_TRUE(automation::ChooseMenuCommand(frame, kCommandDataSend));
    Drain();
    // The mail program runs as a process of its own, so its two lines may come later than the
    // command's return.
    EXPECT_TRUE(Pump([&] { return lines(program + ".args").size() == 2; }));
    EXPECT_EQ(lines(program + ".args"), (std::vector<std::string> { "--attach", picture }));

    ASSERT_TRUE(automation::ChooseMenuCommand(frame, kCommandDataCopyToFirst));
    Drain();
    EXPECT_TRUE(std::filesystem::exists(copies + "/r.png"));

    TypeInto(12, "linked words"); // the keywords
    ASSERT_TRUE(automation::ChooseMenuCommand(frame, kCommandDataLinkToFirst));
    Drain();
    // The target album has a record under the path of the original picture: linking adds a record
    // and does not move the file.
    auto linked = ComPtr<CImageItem>::Adopt(StoredItem(target, picture));
    ASSERT_TRUE(linked);
    // The keywords were typed but never saved, so they come from the form and not from the source
    // album.
    EXPECT_EQ(linked->m_fields.keywords, "linked words") << "the form's edits travel with it";

    // A sound that is gone, and a file that is gone: told, nothing else happens.
    m_doc->GetCurrentItem()->m_fields.sound = "gone.wav";
    // A bare sound name is expected to be completed with the home folder, where the album lies,
    // and not with the folder of the picture.
    const struct {
        UINT command;
        std::string missing;
    } gone[] = {
        { kCommandDataPlaySound, HomePath("gone.wav") },
        { kCommandDataSend, picture },
    };
    // With the old output gone, a run of the mail program would be betrayed by a new file, which
    // is what the check after the loop looks for.
    std::filesystem::remove(program + ".args");
    for (const auto& g : gone) {
        // The picture is removed only before its own round, so the first round has a missing sound
        // and nothing else wrong.
        if (g.command == kCommandDataSend)
            std::filesystem::remove(picture);
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        ASSERT_TRUE(automation::ChooseMenuCommand(frame, g.command)) << g.command;
        Drain();
        const auto boxes = automation::ShownMessageBoxes();
        // One message for each command, as the list was cleared at the start of the round.
        ASSERT_EQ(boxes.size(), 1u) << g.command;
        EXPECT_EQ(boxes[0].text, "Unable to open " + g.missing + "!");
    }
    EXPECT_FALSE(std::filesystem::exists(program + ".args"));
    // The mail program is taken back so that the script is not used after this test.
    SetMailProgram(nullptr);
    m_doc->GetCurrentItem()->m_fields.sound.Empty();
}

// The keywords box's list button opens a list of choices right under the box.
TEST_F(DataWindowTest, TheKeywordsButtonOpensAListUnderTheBox)
{
    const std::string picture = HomePath("pics/w.png");
    WritePicture(picture, 32, 32, RGB(90, 30, 10));
    const std::string album = HomePath("words.kda");
    MakeAlbum(album, { picture });
    Open(picture, album);
    HWND form = m_view->GetAllForm()->m_hWnd;
    HWND button = automation::FindWindowByControlId(form, IDC_ENTRY_KEYWORDS_LIST);
    ASSERT_NE(button, nullptr);
    automation::Click(button);
    Drain();
    // Window objects made just for one lookup are thrown away here. The open list has to live
    // through that, so it may not depend on such a temporary object.
    CWnd::DeleteTempMap(); // what the program's idle time does
    // The test has no handle for the list; it is found because it takes the focus when it opens.
    HWND list = ::GetFocus();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(automation::WindowClassName(list), "ListBox");
    const RECT box = ScreenRect(FieldBox(12));
    const RECT popup = ScreenRect(list);
    EXPECT_EQ(popup.left, box.left);
    // The bottom of a window rectangle is the first row below it, so adding 1 leaves one row free
    // between the box and the list.
    EXPECT_EQ(popup.top, box.bottom + 1);
    EXPECT_EQ(popup.right - popup.left, box.right - box.left);
    // Escape gives the focus back to the box; the list goes with the focus.
    automation::PressKey(list, VK_ESCAPE);
    Drain();
    EXPECT_EQ(::GetFocus(), FieldBox(12));
    // The list is not destroyed inside the key press itself, so messages are pumped until its
    // window is gone.
    Pump([&] { return !::IsWindow(list); });
    EXPECT_FALSE(::IsWindow(list));
}

namespace {

// The page behind a tab of the slideshow setup (the tab's item data).
CSlideShowSetupPage* SetupPage(HWND dialog, int tab)
{
    // Only the tab's parameter is asked for. It stays null if there is no such tab, which the
    // callers see as a missing page.
    TCITEM item {};
    item.mask = TCIF_PARAM;
    ::SendDlgItemMessage(dialog, IDC_SETUP_TABS, TCM_GETITEM, static_cast<WPARAM>(tab),
        reinterpret_cast<LPARAM>(&item));
    return reinterpret_cast<CSlideShowSetupPage*>(item.lParam);
}

// The messages the automation's input left in the queue.
void Settle()
{
    MSG m;
    // PeekMessage does not wait, so the loop ends as soon as the queue is empty; GetMessage would
    // hang there.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
}

// A tab of the slideshow setup clicked, which shows its page.
void ClickSetupTab(HWND dialog, int tab)
{
    HWND tabs = ::GetDlgItem(dialog, IDC_SETUP_TABS);
    // The tab's rectangle comes in the coordinates of the tab control, which is also the window
    // clicked, so its centre can be used as it is.
    RECT r {};
    ::SendMessage(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&r));
    automation::ClickAt(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Settle();
}

// A check box clicked as a person clicks it.
void Tick(HWND page, int id, bool on)
{
    HWND box = ::GetDlgItem(page, id);
    // A click turns the box over, so it is clicked only if it does not yet have the wanted state.
    // The state is read again afterwards, as the page might refuse the click.
    if ((::SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != on)
        automation::Click(box);
    Settle();
    EXPECT_EQ(::SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED, on) << id;
}

CSlideShowProfile ItemSettings(const CImageItem& item)
{
    // The record keeps its settings as bytes. They are read with the item part of the profile's
    // own serialization, so what is not in that part keeps the value the constructor gave it.
    CSlideShowProfile own(FALSE);
    const std::vector<BYTE>& bytes = item.m_slideShow.bytes;
    EXPECT_TRUE(slideshow_forms::LoadFromBytes(
        bytes.data(), bytes.size(), [&](CArchive& ar) { own.SerializeItemPart(ar); }));
    return own;
}

} // namespace

// The record's "Parameters for slideshow": its box gives the item settings of its own, its
// button opens the slideshow setup on them in item mode (on the show's defaults while the item
// has none). Cancel changes nothing; what OK confirms on each page is saved with the record,
// comes back from the album, and is what the presentation plays the item with.
TEST_F(DataWindowTest, TheItemsOwnSlideshowSettingsAreEditedSavedAndPlayed)
{
    InstallSlideshowSetupHook();
    const std::string picture = HomePath("pics/own.png");
    WritePicture(picture, 64, 48, RGB(30, 90, 160));
    const std::string plain = HomePath("pics/plain.png");
    WritePicture(plain, 48, 48, RGB(160, 90, 30));
    const std::string album = HomePath("own.kda");
    MakeAlbum(album, { picture, plain });
    // The defaults are shared by the whole program, so the old delay is remembered and put back at
    // the end of the test.
    const DWORD defaultDelay = SlideShowDefaultProfile.settings.itemDelayMs;
    SlideShowDefaultProfile.settings.itemDelayMs = 8000; // the show's defaults, told apart
    Open(picture, album);

    HWND form = m_view->GetAllForm()->m_hWnd;
    HWND box = automation::FindWindowByControlId(form, IDC_ENTRY_OWN_SLIDESHOW);
    HWND button = automation::FindWindowByControlId(form, IDC_ENTRY_SLIDESHOW_SETTINGS);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(automation::IsEnabled(box));
    EXPECT_EQ(automation::CheckState(box), BST_UNCHECKED);
    // The record has no settings of its own yet, so the button stays grey until the box is ticked.
    EXPECT_FALSE(automation::IsEnabled(button)) << "the button follows the box";
    ASSERT_TRUE(automation::Click(box));
    Drain();
    EXPECT_TRUE(automation::IsEnabled(button));
    CEntryFormValues* values = m_view->GetAllForm()->GetValues();
    // The tick alone is an edit, even before the setup has been opened.
    EXPECT_TRUE(values->IsModified());

    // Opened on the show's defaults; Cancel changes nothing.
    bool opened = false;
    automation::PushDialogResponder([&](HWND dialog) {
        opened = true;
        EXPECT_EQ(
            automation::WindowText(dialog), "Slideshow preferred parameter for selected item");
        // In item mode the setup has five pages, and the button that starts a show is hidden.
        EXPECT_EQ(::SendDlgItemMessage(dialog, IDC_SETUP_TABS, TCM_GETITEMCOUNT, 0, 0), 5);
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, IDC_SETUP_START)));
        EXPECT_EQ(
            automation::WindowText(::GetDlgItem(SetupPage(dialog, 0)->m_hWnd, IDC_ITEM_DELAY)),
            "8");
        automation::Click(::GetDlgItem(dialog, IDCANCEL));
    });
    ASSERT_TRUE(automation::Click(button));
    Drain();
    EXPECT_TRUE(opened);
    // The button took the defaults to the dialog, but Cancel must not leave them behind as the
    // item's own settings.
    EXPECT_TRUE(values->GetSlideShowSettings().empty()) << "Cancel";

    // A value changed on each page, then OK.
    struct Case {
        const char* what;
        int tab;
        std::function<void(HWND page, CSlideShowSetupPage* object)> act;
        std::function<bool(const CSlideShowProfile&)> holds;
    };
    using P = CSlideShowProfile;
    const Case kCases[] = {
        { "delay", kItemPageGeneral,
            [](HWND p, CSlideShowSetupPage*) {
                Tick(p, IDC_ITEM_USE_PREFERRED, true);
                // The page shows seconds and the profile keeps milliseconds, so 12 becomes 12000,
                // just as the default of 8000 was shown as 8.
                automation::SetText(::GetDlgItem(p, IDC_ITEM_DELAY), "12");
            },
            [](const P& p) {
                return p.settings.itemUsePreferred == 1 && p.settings.itemDelayMs == 12000;
            } },
        { "transition", kItemPageTransitions,
            [](HWND p, CSlideShowSetupPage*) { Tick(p, IDC_ITEM_USE_OWN, true); },
            [](const P& p) { return p.settings.transition.itemUseOwn == TRUE; } },
        { "effect", kItemPageEffects,
            [](HWND p, CSlideShowSetupPage* page) {
                Tick(p, IDC_ITEM_USE_OWN, true);
                Tick(p, IDC_ITEM_DISABLE, false);
                // The cast relies on the tab number: the page behind the effects tab is the one
                // with the effect tree. The effect is found by its key and selected in the tree as
                // a person would do it.
                HTREEITEM wipe
                    = static_cast<CEffectTreeDlg*>(page)->FindEffectItem(EffectKey::Kit(3002));
                ASSERT_NE(wipe, nullptr);
                ::SendDlgItemMessage(
                    p, IDC_EFF_TREE, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(wipe));
            },
            [](const P& p) {
                return p.settings.imageEffect.itemUseOwn && p.settings.imageEffect.itemEnabled
                    && SameEffect(p.settings.imageEffect.key, EffectKey::Kit(3002));
            } },
        { "frame switched off", kItemPageShapes,
            [](HWND p, CSlideShowSetupPage*) {
                // Both boxes together mean that the item has a setting of its own and that this
                // setting is off. The profile then shows itemUseOwn set, itemEnabled clear and no
                // shapes.
                Tick(p, IDC_ITEM_USE_OWN, true);
                Tick(p, IDC_ITEM_DISABLE, true);
            },
            [](const P& p) {
                return p.settings.shapes.itemUseOwn && !p.settings.shapes.itemEnabled
                    && p.settings.showShapes == 0;
            } },
        { "title", kItemPageTitle,
            [](HWND p, CSlideShowSetupPage*) {
                Tick(p, IDC_ITEM_USE_OWN, true);
                Tick(p, IDC_ITEM_DISABLE, false);
                automation::SetText(::GetDlgItem(p, IDC_TTL_TEXT), "ITEM");
            },
            [](const P& p) {
                return p.settings.title.itemUseOwn && p.settings.title.itemEnabled
                    && p.settings.title.text == "ITEM";
            } },
    };
    automation::PushDialogResponder([&](HWND dialog) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.what);
            CSlideShowSetupPage* page = SetupPage(dialog, c.tab);
            // A failure here leaves only the responder, and before OK is clicked.
            ASSERT_NE(page, nullptr);
            // The page is brought up through its tab, so it is changed while visible, as it would
            // be by hand.
            ClickSetupTab(dialog, c.tab);
            ASSERT_TRUE(::IsWindowVisible(page->m_hWnd));
            c.act(page->m_hWnd, page);
        }
        // A single OK after all five pages, so the changes on pages no longer in front have to be
        // taken too.
        automation::Click(::GetDlgItem(dialog, IDOK));
    });
    ASSERT_TRUE(automation::Click(button));
    Drain();
    // OK has put the settings into the form's values only; the album gets them with the save that
    // follows.
    EXPECT_FALSE(values->GetSlideShowSettings().empty());
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandSaveData, 0);
    Drain();
    // The window is closed before the album is read, so the record cannot come from a window that
    // is still open.
    Close(IDYES);

    // What the album keeps.
    auto stored = ComPtr<CImageItem>::Adopt(StoredItem(album, picture));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_ownSlideShow, 1u);
    const CSlideShowProfile own = ItemSettings(*stored);
    // All the cases are checked against one profile, so a page that undid the work of another
    // would be found here.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.holds(own));
    }

    // The presentation plays the item with them.
    CSlideShowProfile show(FALSE);
    show.delayMs = 7000;
    show.settings.showTitle = 1;
    show.settings.title.text = "SHOW";
    CPtrArray items;
    // The array holds a bare pointer, so stored has to outlive the player that works with it.
    items.Add(stored.Get());
    CSlideShowPlayer player;
    player.Init(nullptr, items, nullptr, &show, 0, nullptr);
    player.Start();
    ASSERT_EQ(player.GetCurrentItem(), stored.Get());
    ASSERT_NE(player.GetItemSettings(), nullptr);
    EXPECT_EQ(player.GetSlideDelay(), 12000u);
    EXPECT_EQ(std::string(player.GetTitleText()), "ITEM");
    const CEffectSet* effect = player.GetSlideEffect();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(SameEffect(effect->key, EffectKey::Kit(3002)));
    player.Stop(TRUE);

    // Opened again, the record shows its own settings and the setup opens on them.
    Open(picture, album);
    // The first window is gone, so the handles taken from its form are no longer valid and are
    // fetched again.
    form = m_view->GetAllForm()->m_hWnd;
    EXPECT_EQ(
        automation::CheckState(automation::FindWindowByControlId(form, IDC_ENTRY_OWN_SLIDESHOW)),
        BST_CHECKED);
    std::string delay;
    automation::PushDialogResponder([&](HWND dialog) {
        delay = automation::WindowText(::GetDlgItem(SetupPage(dialog, 0)->m_hWnd, IDC_ITEM_DELAY));
        automation::Click(::GetDlgItem(dialog, IDCANCEL));
    });
    ASSERT_TRUE(
        automation::Click(automation::FindWindowByControlId(form, IDC_ENTRY_SLIDESHOW_SETTINGS)));
    Drain();
    EXPECT_EQ(delay, "12");
    // The settings were read from the album and the setup was left by Cancel, so the form has
    // nothing to save.
    EXPECT_FALSE(m_view->GetAllForm()->GetValues()->IsModified()) << "Cancel is no edit";
    Close(IDYES);

    // The box ticked and nothing edited: the record keeps the show's defaults as its own.
    Open(plain, album);
    ASSERT_TRUE(automation::Click(
        automation::FindWindowByControlId(m_view->GetAllForm()->m_hWnd, IDC_ENTRY_OWN_SLIDESHOW)));
    Drain();
    ::SendMessage(m_frame->m_hWnd, WM_COMMAND, kCommandSaveData, 0);
    Drain();
    Close(IDYES);
    auto ticked = ComPtr<CImageItem>::Adopt(StoredItem(album, plain));
    ASSERT_TRUE(ticked);
    EXPECT_EQ(ticked->m_ownSlideShow, 1u);
    // The stored delay is the default of 8000 in force when the box was ticked, written into the
    // record as its own value.
    EXPECT_EQ(ItemSettings(*ticked).settings.itemDelayMs, 8000u);
    // Put back last, since the checks above still count on 8000 as the default.
    SlideShowDefaultProfile.settings.itemDelayMs = defaultDelay;
}
