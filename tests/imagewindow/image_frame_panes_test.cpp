// tests/imagewindow/image_frame_panes_test.cpp
//
// The image window's frame as the pane layout makes it: the document's own layout code gives
// one pane with the image view, and the menu bar is the kind's (the viewer's or, in edit mode,
// the editor's) with the "&Run" menu before its last menu, filled as it opens.
#include "core/frame/base_frame.h"
#include "core/frame/master_frame.h"
#include "core/frame/pane_layout.h"
#include "core/start_entry.h"
#include "imagefile/format_tables.h"
#include "imagewindow/image_doc.h"
#include "imagewindow/image_frame.h"
#include "imagewindow/image_view.h"
#include "platform/afx/doc_template.h"
#include "platform/win32/user/user.h"
#include "tests/imagewindow/message_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> BarTexts(HWND frame)
{
    std::vector<std::string> out;
    HMENU bar = GetMenu(frame);
    for (int i = 0; bar && i < GetMenuItemCount(bar); ++i) {
        char text[64] = {};
        GetMenuString(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        out.emplace_back(text);
    }
    return out;
}

class ImageFramePanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetMainApp().AfxWinInit("corva");
        RebuildFileTypeTable();
        m_master = CreateMasterFrame();
        m_template = new CSingleDocTemplate(
            6, RUNTIME_CLASS(CImageDoc), RUNTIME_CLASS(CImageFrame), RUNTIME_CLASS(CImageView));
        m_doc = static_cast<CImageDoc*>(m_template->OpenDocumentFile(nullptr));
        ASSERT_NE(m_doc, nullptr);
        POSITION pos = m_doc->GetFirstViewPosition();
        m_view = m_doc->GetNextView(pos);
        ASSERT_NE(m_view, nullptr);
        m_frame = static_cast<CImageFrame*>(m_view->GetParentFrame());
    }
    void TearDown() override
    {
        if (m_frame && IsWindow(m_frame->m_hWnd))
            DestroyWindow(m_frame->m_hWnd);
        PumpUntil([] { return false; }, 50);
        delete m_template;
        if (m_master && GetMasterFrame() == m_master) {
            ::SendMessage(m_master->m_hWnd, WM_CLOSE, 0, 0);
            PumpUntil([] { return false; }, 100);
        }
        UnregisterMasterClass();
    }

    CMasterFrame* m_master = nullptr;
    CSingleDocTemplate* m_template = nullptr;
    CImageDoc* m_doc = nullptr;
    CView* m_view = nullptr;
    CImageFrame* m_frame = nullptr;
};

TEST_F(ImageFramePanesTest, TheDocumentsLayoutGivesOnePaneWithTheImageView)
{
    EXPECT_EQ(m_doc->GetLayoutMosaic(), 0x10000u);
    EXPECT_EQ(m_doc->GetViewStyle(1), 4u);
    EXPECT_EQ(m_frame->GetSplitter(1), nullptr);
    EXPECT_EQ(m_frame->GetDlgItem(AFX_IDW_PANE_FIRST), m_view);
    EXPECT_TRUE(::GetWindowLong(m_view->m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(ImageFramePanesTest, TheMenuBarIsTheKindsWithTheRunMenuInBothModes)
{
    const HWND frame = m_frame->m_hWnd;
    EXPECT_EQ(BarTexts(frame),
        (std::vector<std::string> {
            "&File", "&Edit", "&Image", "&Window", "&View", "&Run", "&Help" }));

    m_frame->SetEditorResources(TRUE);
    std::vector<std::string> editing = BarTexts(frame);
    ASSERT_GE(editing.size(), 2u);
    EXPECT_EQ(editing[editing.size() - 2], "&Run");
    EXPECT_NE(std::find(editing.begin(), editing.end(), "F&ilters"), editing.end());

    m_frame->SetEditorResources(FALSE);
    EXPECT_EQ(BarTexts(frame),
        (std::vector<std::string> {
            "&File", "&Edit", "&Image", "&Window", "&View", "&Run", "&Help" }));

    // The "&Run" menu opening: its recent popups take the ids their pictures carry.
    HMENU run = GetSubMenu(GetMenu(frame), 5);
    ASSERT_NE(run, nullptr);
    SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(run), 5);
    MENUITEMINFO images {};
    images.cbSize = sizeof images;
    images.fMask = MIIM_ID | MIIM_SUBMENU;
    ASSERT_TRUE(GetMenuItemInfo(run, 7, TRUE, &images));
    EXPECT_EQ(images.wID, 57601u);
    EXPECT_NE(images.hSubMenu, nullptr);
    // The frame's own items are enabled by its handlers.
    HMENU file = GetSubMenu(GetMenu(frame), 0);
    SendMessage(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    const int close = GetMenuItemCount(file) - 1;
    EXPECT_EQ(GetMenuItemID(file, close), static_cast<UINT>(ID_FRAME_CLOSE_WINDOW));
    EXPECT_FALSE(GetMenuState(file, static_cast<UINT>(close), MF_BYPOSITION) & MF_GRAYED);
}

} // namespace

namespace {

// The width of text drawn in the status bar's font, its tabs taken as spaces.
int TextWidthInBar(HWND bar, std::string text)
{
    std::replace(text.begin(), text.end(), '\t', ' ');
    text.erase(
        std::unique(text.begin(), text.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
        text.end());
    HDC dc = GetDC(bar);
    auto font = reinterpret_cast<HFONT>(SendMessage(bar, WM_GETFONT, 0, 0));
    if (!font)
        font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size {};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(bar, dc);
    return size.cx;
}

// Each pane of the status bar shows its text whole, measured in the bar's font, for the
// values the window shows: a photograph's size in pixels and in bytes, the zoom from 1% to
// its largest, the place in the folder, and a page of a document of many pages.
TEST_F(ImageFramePanesTest, StatusPanesShowTheirTextsWhole)
{
    ::SetWindowPos(m_frame->m_hWnd, nullptr, 0, 0, 1200, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    m_frame->RecalcLayout();
    struct Case {
        UINT pane;
        DWORD_PTR a, b;
    };
    const Case kCases[] = { { 6, MAKELONG(1600, 1200), MAKELONG(0, 1) },
        { 6, 0xFFFFFFFFu, MAKELONG(0, 1) }, { 6, MAKELONG(6000, 4000), MAKELONG(12, 345) },
        { 7, 1, 0 }, { 7, 100, 0 }, { 7, 200, 0 }, { 7, 6000, 0 }, { 5, 1843480, 0 },
        { 5, 999999999, 0 }, { 5, 4294967295u, 0 }, { 4, 12, 345 }, { 4, 9999, 9999 } };
    auto* found = dynamic_cast<CStatusBar*>(
        CWnd::FromHandlePermanent(::GetDlgItem(m_frame->m_hWnd, AFX_IDW_STATUS_BAR)));
    ASSERT_NE(found, nullptr);
    CStatusBar& bar = *found;
    for (const Case& c : kCases) {
        m_frame->SetStatusPane(c.pane, c.a, c.b);
        const std::string text = m_frame->GetStatusPaneText(c.pane).GetString();
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty());
        RECT part {};
        const int index = bar.CommandToIndex(0xE720 + c.pane);
        ASSERT_GT(index, 0);
        ASSERT_TRUE(SendMessage(
            bar.m_hWnd, SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&part)));
        const int room = part.right - part.left - 2 * glimmora::comctl::kStatusBarPadding;
        EXPECT_GE(room, TextWidthInBar(bar.m_hWnd, text));
    }
}

} // namespace
