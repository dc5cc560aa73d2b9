// tests/mosaic/drag_drop_test.cpp
//
// Thumbnails dragged between the views of two documents, with the mouse as the display posts
// it: a button pressed on a cell and moved starts the drag, the pointer goes over the other
// view with the keys held and the button is let go there. Between two folders Shift moves the
// file and Ctrl copies it; the view the drag started in takes nothing back; Escape leaves
// everything as it was.
#include "tests/mosaic/mosaic_view_fixture.h"
#include "tests/support/temp_home.h"

#include "core/path_functions.h"
#include "mosaic/columnar_view.h"
#include "mosaic/drag_source.h"
#include "mosaic/drop_target.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

using namespace mosaic_test;
using glimmora::test::FilesIn;
using glimmora::test::HomePath;
using glimmora::test::WriteFileBytes;

namespace {

BOOL KnownImageTypes(LPCTSTR extension, CString& name)
{
    if (CString(extension).CompareNoCase("jpg") != 0)
        return FALSE;
    name = "JPEG";
    return TRUE;
}

// A folder mosaic over a folder of the home with the named files, shown in a frame at x.
struct FolderPane {
    std::string folder;
    CMosaicDoc* doc = nullptr;
    CFrameWnd* frame = nullptr;
    CMosaicBaseView* view = nullptr;

    void Open(const std::string& name, std::initializer_list<const char*> files, int x,
        CRuntimeClass* viewClass = RUNTIME_CLASS(CMosaic))
    {
        folder = HomePath(name);
        ASSERT_TRUE(CreateDirectory(folder.c_str(), nullptr));
        doc = new CMosaicDoc;
        doc->SetPathName(folder.c_str(), FALSE);
        doc->GetSettings().sizeCX = 60;
        doc->GetSettings().sizeCY = 60;
        for (const char* file : files) {
            WriteFileBytes(folder + "/" + file, "not really a picture");
            auto* item = new CImageItem;
            item->m_path = file;
            doc->MapItem(item);
            item->Release();
        }
        frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = viewClass;
        context.m_pCurrentDoc = doc;
        const RECT at { x, 0, x + 300, 260 };
        ASSERT_TRUE(frame->Create(nullptr, name.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, at,
            nullptr, nullptr, 0, &context));
        view = dynamic_cast<CMosaicBaseView*>(
            CWnd::FromHandlePermanent(GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST)));
        ASSERT_NE(view, nullptr);
        frame->SetActiveView(view);
        doc->Notify(nullptr, kHintSetPane, 1);
        view->OnInitialUpdate();
        doc->Notify(nullptr, kHintReloadFinished, 0);
        Pump(20);
    }
    void Close()
    {
        if (view)
            doc->Notify(nullptr, kHintStopViewWork, 0);
        if (frame)
            frame->DestroyWindow();
        if (doc)
            doc->Release();
        frame = nullptr;
        view = nullptr;
        doc = nullptr;
    }
    POINT ScreenPoint(int x, int y) const
    {
        POINT p { x, y };
        ClientToScreen(view->m_hWnd, &p);
        return p;
    }
    POINT CellCentre(int index) const
    {
        RECT r {};
        EXPECT_TRUE(view->GetItemRect(index, &r));
        return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }
};

class MosaicDragDropTest : public ::testing::Test {
protected:
    void SetUp() override { SetImageTypeNameResolver(&KnownImageTypes); }
    void TearDown() override
    {
        a.Close();
        b.Close();
        Pump(10);
        SetImageTypeNameResolver(nullptr);
    }

    // Presses the button on a's cell and moves it (the list starts the drag), then moves
    // over the screen point with the keys and lets the button go there; the drag runs while
    // the messages are pumped.
    void DragFirstCellTo(POINT screen, DWORD keys, bool escape = false)
    {
        const POINT cell = a.CellCentre(0);
        const HWND from = a.view->m_hWnd;
        PostMessage(from, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.x, cell.y));
        PostMessage(from, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cell.x + 12, cell.y + 12));
        POINT over = screen;
        ScreenToClient(from, &over);
        PostMessage(from, WM_MOUSEMOVE, MK_LBUTTON | keys, MAKELPARAM(over.x, over.y));
        if (escape)
            PostMessage(from, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessage(from, WM_LBUTTONUP, keys, MAKELPARAM(over.x, over.y));
        Pump(50);
    }

    FolderPane a, b;
};

TEST_F(MosaicDragDropTest, ShiftMovesTheFileIntoTheOtherFolder)
{
    a.Open("a", { "beach.jpg", "dune.jpg" }, 0);
    b.Open("b", {}, 400);
    ASSERT_EQ(a.view->GetItemCount(), 2);
    DragFirstCellTo(b.ScreenPoint(100, 100), MK_SHIFT);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "dune.jpg" }));
    EXPECT_EQ(FilesIn(b.folder), (std::set<std::string> { "beach.jpg" }));
    EXPECT_FALSE(a.doc->IsDragSource());
    EXPECT_FALSE(a.view->m_bDragging);
    // The folder it came to shows it, selected.
    ASSERT_EQ(b.view->GetItemCount(), 1);
    EXPECT_TRUE(b.view->IsItemSelected(0));
}

TEST_F(MosaicDragDropTest, CtrlCopiesAndEscapeLeavesBothFoldersAlone)
{
    a.Open("a", { "beach.jpg" }, 0);
    b.Open("b", {}, 400);
    DragFirstCellTo(b.ScreenPoint(100, 100), MK_CONTROL, true);
    EXPECT_EQ(FilesIn(b.folder), (std::set<std::string> {}));
    DragFirstCellTo(b.ScreenPoint(100, 100), MK_CONTROL);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "beach.jpg" }));
    EXPECT_EQ(FilesIn(b.folder), (std::set<std::string> { "beach.jpg" }));
    EXPECT_EQ(a.view->GetItemCount(), 1);
}

TEST_F(MosaicDragDropTest, TheViewItStartedInTakesNothingBack)
{
    a.Open("a", { "beach.jpg", "dune.jpg" }, 0);
    b.Open("b", {}, 400);
    // Dropped back on the view it came from, in the name order: nothing moves.
    DragFirstCellTo(a.ScreenPoint(200, 200), 0);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "beach.jpg", "dune.jpg" }));
    EXPECT_EQ(a.view->GetItemCount(), 2);
}

} // namespace

// The columns drag their rows out the same way: pressed on a row and moved away.
TEST_F(MosaicDragDropTest, TheColumnsDragTheirRowsOutToo)
{
    a.Open("a", { "beach.jpg", "dune.jpg" }, 0, RUNTIME_CLASS(CMosaicColumnar));
    b.Open("b", {}, 400);
    ASSERT_EQ(a.view->GetItemCount(), 2);
    DragFirstCellTo(b.ScreenPoint(100, 100), MK_SHIFT);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "dune.jpg" }));
    EXPECT_EQ(FilesIn(b.folder), (std::set<std::string> { "beach.jpg" }));
    EXPECT_FALSE(a.view->m_bDragging);
    // A press let go where it was is a click: nothing is dragged.
    const POINT cell = a.CellCentre(0);
    PostMessage(a.view->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.x, cell.y));
    PostMessage(a.view->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(cell.x, cell.y));
    Pump(20);
    EXPECT_EQ(FilesIn(a.folder), (std::set<std::string> { "dune.jpg" }));
    EXPECT_TRUE(a.view->IsItemSelected(0));
}
