// tests/imagewindow/frame_positions_test.cpp
//
// The positions dialog of a frame picture driven as a person would: markers added and deleted
// per edge (never the last one), dragged along their rulers (stopped at the inner rectangle,
// two at one place stored once), the inner rectangle dragged back inside the picture, centred,
// the place fields while dragging, OK storing the edits and Cancel leaving them, stretch mode,
// and the look of the dialog.
#include "core/start_entry.h"
#include "imagefile/bitmap_helpers.h"
#include "imagewindow/frame_positions_dialog.h"
#include "platform/display/surface.h"
#include "platform/imaging/kit.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "resources/corvan/image_function_dialogs.h"
#include "tests/imagewindow/message_pump.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

using Markers = std::vector<DWORD>;

std::string ShowRect(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right)
        + "," + std::to_string(r.bottom);
}

class FramePositionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        automation::ClearDialogResponders();
        automation::ClearMessageBoxResponders();
        automation::ClearShownMessageBoxes();
        m_path = glimmora::test::HomePath("frame_picture.png");
        // A frame picture: a dark band round a light middle.
        KitBitmapPtr picture = NewBitmap(160, 120, 24, RGB(120, 70, 30), nullptr);
        ASSERT_NE(picture, nullptr);
        for (LONG y = 16; y < 104; ++y)
            for (LONG x = 16; x < 144; ++x)
                KitPutPixelColor(picture.Get(), y, x, RGB(240, 230, 200));
        ASSERT_EQ(KitSaveFile(m_path.c_str(), picture.Get(), KIT_FMT_PNG, 24, 0, 0, nullptr),
            KIT_SUCCESS);
    }

    // Runs the dialog over the lists with act answering it; the dialog's result.
    INT_PTR Run(BOOL stretch, const std::function<void(HWND dialog, CCutMarkerEditor*)>& act)
    {
        CFramePositionsDlg dialog(&m_left, &m_top, &m_right, &m_bottom, &m_inner, stretch, nullptr);
        dialog.m_path = m_path.c_str();
        automation::PushDialogResponder([&](HWND window) { act(window, dialog.GetEditor()); });
        return dialog.DoModal();
    }

    // A press on the editor, then the drag the framework's tracker follows.
    static void Drag(HWND editor, POINT from, POINT to)
    {
        ::SendMessage(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        ::PostMessage(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((from.x + to.x) / 2, from.y));
        ::PostMessage(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        ::PostMessage(editor, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        PumpUntil([] { return false; }, 60);
    }
    static std::string Text(HWND dialog, int id)
    {
        return automation::WindowText(automation::FindWindowByControlId(dialog, id));
    }
    static void Press(HWND dialog, int id)
    {
        HWND button = automation::FindWindowByControlId(dialog, id);
        ASSERT_TRUE(automation::IsEnabled(button)) << id;
        ASSERT_TRUE(automation::Click(button));
        PumpUntil([] { return false; }, 20);
    }
    // The editor's client point of a marker of the kind at a picture position.
    static POINT MarkerPoint(CCutMarkerEditor* editor, int kind, LONG position)
    {
        const SIZE size = editor->GetPictureSize();
        const LONG at = position + kRulerSize;
        switch (kind) {
        case kTrackTop:
            return POINT { at, kRulerSize / 2 };
        case kTrackBottom:
            return POINT { at, size.cy + kRulerSize + kRulerSize / 2 };
        case kTrackRight:
            return POINT { size.cx + kRulerSize + kRulerSize / 2, at };
        default:
            return POINT { kRulerSize / 2, at };
        }
    }

    std::string m_path;
    Markers m_left { 60 }, m_top { 40, 100 }, m_right {}, m_bottom { 80 };
    RECT m_inner { 20, 20, 140, 100 };
};

TEST_F(FramePositionsTest, EditsAreStoredOnOkSortedAndOnce)
{
    std::string place;
    std::string counts;
    const INT_PTR result = Run(FALSE, [&](HWND dialog, CCutMarkerEditor* editor) {
        ASSERT_NE(editor, nullptr);
        HWND window = editor->m_hWnd;
        // An empty edge got its marker at the middle; each edge's count is shown.
        EXPECT_EQ(editor->CountMarkers(kTrackRight), 1);
        counts = Text(dialog, IDC_POSITIONS_LEFT_COUNT) + Text(dialog, IDC_POSITIONS_TOP_COUNT)
            + Text(dialog, IDC_POSITIONS_RIGHT_COUNT) + Text(dialog, IDC_POSITIONS_BOTTOM_COUNT);
        // The last marker of an edge cannot go.
        EXPECT_FALSE(automation::IsEnabled(
            automation::FindWindowByControlId(dialog, IDC_POSITIONS_DELETE_LEFT)));
        EXPECT_TRUE(automation::IsEnabled(
            automation::FindWindowByControlId(dialog, IDC_POSITIONS_DELETE_TOP)));
        // Added halfway between the outermost marker and the inner rectangle's far edge.
        Press(dialog, IDC_POSITIONS_ADD_LEFT);
        EXPECT_EQ(Text(dialog, IDC_POSITIONS_LEFT_COUNT), "2");
        Press(dialog, IDC_POSITIONS_DELETE_LEFT);
        EXPECT_EQ(Text(dialog, IDC_POSITIONS_LEFT_COUNT), "1");
        Press(dialog, IDC_POSITIONS_ADD_BOTTOM); // at (80 + 140) / 2 = 110
        // A top marker dragged along its ruler; the place field follows it.
        Drag(window, MarkerPoint(editor, kTrackTop, 40), MarkerPoint(editor, kTrackTop, 70));
        place = Text(dialog, IDC_POSITIONS_X) + "/" + Text(dialog, IDC_POSITIONS_Y);
        // Dragged past the inner rectangle: it stops at its edge.
        Drag(window, MarkerPoint(editor, kTrackTop, 100), MarkerPoint(editor, kTrackTop, 155));
        // Two at one place are stored once.
        Drag(window, MarkerPoint(editor, kTrackBottom, 110), MarkerPoint(editor, kTrackBottom, 80));
        // The inner rectangle partly out of the left: back at the edge with its old size.
        Drag(window, POINT { 80 + kRulerSize, 60 + kRulerSize },
            POINT { 40 + kRulerSize, 50 + kRulerSize });
        EXPECT_EQ(ShowRect(editor->GetInnerRect()), "20,40,140,120");

        ::UpdateWindow(dialog);
        PumpUntil([] { return false; }, 30);
        const std::string shot = glimmora::test::HomePath("frame_positions_dialog.png");
        EXPECT_TRUE(automation::SaveWindowPng(dialog, shot));
        if (const char* keep = std::getenv("GLIMMORA_KEEP_IMAGE_WINDOW_PNG"))
            glimmora::display::LoadPng(shot)->SavePng(
                std::string(keep) + "/frame_positions_dialog.png");
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(counts, "1211");
    EXPECT_EQ(place, "70/");
    EXPECT_EQ(m_top, (Markers { 70, 120 }));
    EXPECT_EQ(m_bottom, (Markers { 80 }));
    EXPECT_EQ(m_left, (Markers { 60 }));
    EXPECT_EQ(m_right, (Markers { 60 }));
    EXPECT_EQ(ShowRect(m_inner), "0,20,120,100");
}

TEST_F(FramePositionsTest, CancelLeavesEverythingAndCentringMovesTheInnerRectangle)
{
    const Markers top = m_top;
    const INT_PTR cancelled = Run(FALSE, [&](HWND dialog, CCutMarkerEditor* editor) {
        Press(dialog, IDC_POSITIONS_ADD_TOP);
        Drag(
            editor->m_hWnd, MarkerPoint(editor, kTrackTop, 40), MarkerPoint(editor, kTrackTop, 60));
        automation::Click(automation::FindWindowByControlId(dialog, IDCANCEL));
    });
    EXPECT_EQ(cancelled, IDCANCEL);
    EXPECT_EQ(m_top, top);
    EXPECT_EQ(ShowRect(m_inner), "20,20,140,100");

    m_inner = RECT { 10, 10, 70, 50 };
    const INT_PTR centred = Run(FALSE, [&](HWND dialog, CCutMarkerEditor*) {
        Press(dialog, IDC_POSITIONS_CENTER_HORIZONTAL);
        Press(dialog, IDC_POSITIONS_CENTER_VERTICAL);
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    EXPECT_EQ(centred, IDOK);
    EXPECT_EQ(ShowRect(m_inner), "50,40,110,80");
    // The markers were brought inside the moved rectangle.
    EXPECT_EQ(m_top, (Markers { 50, 100 }));
}

TEST_F(FramePositionsTest, StretchModeShowsNoMarkersAndKeepsTheCallersLists)
{
    const Markers top = m_top;
    const INT_PTR result = Run(TRUE, [&](HWND dialog, CCutMarkerEditor* editor) {
        EXPECT_TRUE(editor->GetMarkers().empty());
        EXPECT_FALSE(automation::IsEnabled(
            automation::FindWindowByControlId(dialog, IDC_POSITIONS_ADD_TOP)));
        Drag(editor->m_hWnd, POINT { 80 + kRulerSize, 60 + kRulerSize },
            POINT { 90 + kRulerSize, 60 + kRulerSize });
        automation::Click(automation::FindWindowByControlId(dialog, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_top, top);
    EXPECT_EQ(ShowRect(m_inner), "30,20,150,100");
}

TEST_F(FramePositionsTest, AMissingPictureIsSaidAndChangesNothing)
{
    m_path = glimmora::test::HomePath("no_such_picture.png");
    automation::PushMessageBoxAnswer(IDOK);
    bool answered = false;
    CFramePositionsDlg dialog(&m_left, &m_top, &m_right, &m_bottom, &m_inner, FALSE, nullptr);
    dialog.m_path = m_path.c_str();
    automation::PushDialogResponder([&](HWND) { answered = true; });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);
    EXPECT_EQ(m_top, (Markers { 40, 100 }));
    automation::ClearDialogResponders();
    (void)answered;
}

TEST(RectMidCoordTest, MiddleAlongTheMarkersEdge)
{
    const RECT r { 10, 20, 30, 60 };
    EXPECT_EQ(RectMidCoord(kTrackTop, &r), 20);
    EXPECT_EQ(RectMidCoord(kTrackBottom, &r), 20);
    EXPECT_EQ(RectMidCoord(kTrackRight, &r), 40);
    EXPECT_EQ(RectMidCoord(kTrackLeft, &r), 40);
    EXPECT_EQ(RectMidCoord(3, &r), 0);
    EXPECT_EQ(RectMidCoord(kTrackTop, nullptr), 0);
}

} // namespace
