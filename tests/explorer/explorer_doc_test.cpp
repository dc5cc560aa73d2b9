// tests/explorer/explorer_doc_test.cpp
//
// The explorer document: the folder tree rule over stored layouts, its settings section, the
// navigation the views are asked to make, the last visited folder, the placement of a frame
// without a stored one, and a kind-2 request navigating the same window.
#include "explorer/explorer_doc.h"

#include "core/corva_doc.h"
#include "core/options.h"
#include "core/settings.h"
#include "core/start_entry.h"
#include "platform/afx/view.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

using glimmora::test::HomePath;

namespace {

// A view standing for the folder tree: it records the folders it is asked to show, takes
// them when told to, and says whether its root is chosen.
class CTreeStandIn : public CView {
public:
    void OnDraw(HDC) override { }
    // The hint's param works both ways. For a navigation it arrives as a pointer to the folder
    // text and is set to 1 if the view takes the folder; left alone, it means the view declined.
    // For the root query it carries only the answer back.
    void OnUpdate(CView*, LPARAM lHint, CObject*) override
    {
        auto* hint = reinterpret_cast<ViewHint*>(lHint);
        if (hint->code == kHintNavigate) {
            // The text is copied before param is overwritten, because the pointer is lost after
            // that.
            asked.emplace_back(reinterpret_cast<LPCTSTR>(hint->param));
            if (takes)
                hint->param = 1;
        } else if (hint->code == kHintQueryRootSelected) {
            hint->param = rootSelected ? 1 : 0;
        }
    }
    std::vector<std::string> asked;
    bool takes = true;
    bool rootSelected = false;
};

// A layout code with the view styles of its four panes, where index 0 is pane 1. In the cases
// below style 6 is the folder tree, and all four styles are stored even when fewer panes are
// visible.
struct Layout {
    DWORD code;
    std::array<DWORD, 4> styles;
};

} // namespace

TEST(ExplorerDoc, FolderTreeRuleKeepsATreeInAVisiblePane)
{
    struct Case {
        const char* what;
        Layout stored, loaded;
    };
    // Which panes are visible depends on the code. 0x20000 shows panes 1 and 3, so a tree in pane
    // 3 is enough but one in pane 2 is not; 0x20001 shows panes 1 and 2, so a tree in pane 3 does
    // not count. Without a visible tree, pane 1 is forced to 6. The single pane 0x10000 also
    // changes to 0x20000 and gets style 0 in pane 3.
    const Case cases[] = {
        { "one pane becomes tree above thumbnails", { 0x10000, { 4, 5, 4, 5 } },
            { 0x20000, { 6, 5, 0, 5 } } },
        { "two panes, tree only in the hidden pane", { 0x20000, { 0, 6, 4, 5 } },
            { 0x20000, { 6, 6, 4, 5 } } },
        { "two panes with the tree below", { 0x20000, { 4, 0, 6, 5 } },
            { 0x20000, { 4, 0, 6, 5 } } },
        { "side by side without a tree", { 0x20001, { 0, 4, 6, 5 } }, { 0x20001, { 6, 4, 6, 5 } } },
        { "three panes with the tree in pane 3", { 0x30004, { 0, 4, 6, 5 } },
            { 0x30004, { 0, 4, 6, 5 } } },
        { "four panes with the tree in pane 4", { 0x4000D, { 0, 4, 5, 6 } },
            { 0x4000D, { 0, 4, 5, 6 } } },
        { "unknown code kept, tree forced", { 0x50000, { 0, 4, 5, 6 } },
            { 0x50000, { 6, 4, 5, 6 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DWORD code = c.stored.code;
        // The rule edits code and styles in place, so each constant case is copied first.
        DWORD styles[4]
            = { c.stored.styles[0], c.stored.styles[1], c.stored.styles[2], c.stored.styles[3] };
        ApplyFolderTreeRule(code, styles);
        EXPECT_EQ(code, c.loaded.code);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(styles[i], c.loaded.styles[static_cast<size_t>(i)]) << "pane " << i + 1;
    }
}

TEST(ExplorerDoc, SettingsLoadWithTheirDefaultsAndTheTreeRule)
{
    auto doc = ComPtr<CExplorerDoc>::Adopt(new CExplorerDoc);
    doc->LoadSettings();
    EXPECT_EQ(doc->GetWindowLayout().layoutMosaic, 0x40000u);
    // The defaults already have the tree in pane 1, so the rule leaves them as they are.
    const DWORD defaults[4] = { 6, 0, 4, 5 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(doc->GetWindowLayout().panes[i].viewStyle, defaults[i]);
        EXPECT_EQ(doc->GetWindowLayout().panes[i].sortKey, 2u);
    }
    doc.Reset();

    WriteSettingDword("Explorer", "LayoutMosaic", 0x10000);
    // The names in the settings count panes from one: Sort2 and Descend2 belong to panes[1], and
    // Sort4 further down to panes[3].
    WriteSettingDword("Explorer", "Sort2", 4);
    WriteSettingDword("Explorer", "Descend2", 1);
    doc = ComPtr<CExplorerDoc>::Adopt(new CExplorerDoc);
    doc->LoadSettings();
    // The stored 0x10000 does not survive loading: the tree rule turns it into two panes, with the
    // tree in pane 1 and style 0 in pane 3.
    EXPECT_EQ(doc->GetWindowLayout().layoutMosaic, 0x20000u);
    EXPECT_EQ(doc->GetWindowLayout().panes[0].viewStyle, 6u);
    EXPECT_EQ(doc->GetWindowLayout().panes[2].viewStyle, 0u);
    EXPECT_EQ(doc->GetWindowLayout().panes[1].sortKey, 4u);
    EXPECT_EQ(doc->GetWindowLayout().panes[1].descending, 1u);
    doc->GetWindowLayout().panes[3].sortKey = 5;
    doc->SaveSettings();
    EXPECT_EQ(ReadSettingDword("Explorer", "Sort4", 0), 5u);
    // The test never sets this colour, so saving must have written its default. The fallback of 0
    // would show up if it had not.
    EXPECT_EQ(ReadSettingDword("Explorer", "ColorBk", 0), 0xFFFFFFFFu);
    doc.Reset();
}

TEST(ExplorerDoc, NavigationAsksTheViewsUntilOneTakesTheFolder)
{
    auto doc = ComPtr<CExplorerDoc>::Adopt(new CExplorerDoc);
    CTreeStandIn first, second;
    // The first view declines, so the request has to go on to the second; both therefore record
    // the folder.
    first.takes = false;
    doc->AddView(&first);
    doc->AddView(&second);
    // The option is global, so its value is kept here and put back at the end for the tests that
    // follow.
    const BOOL restore = g_RestoreDir;
    g_RestoreDir = TRUE;
    doc->NavigateToFolder("/photos/2024");
    EXPECT_EQ(first.asked, std::vector<std::string> { "/photos/2024" });
    EXPECT_EQ(second.asked, std::vector<std::string> { "/photos/2024" });
    // A request for an explorer of a folder from inside the window navigates it.
    doc->OpenWindowForKind(2, "/photos/2025");
    EXPECT_EQ(second.asked.back(), "/photos/2025");
    // With the option off the tree is sent to its root.
    g_RestoreDir = FALSE;
    doc->NavigateToFolder("/photos/2024");
    EXPECT_EQ(second.asked.back(), "");
    g_RestoreDir = restore;
    // The views live on the stack, so the document has to forget them before they go out of scope.
    doc->RemoveView(&first);
    doc->RemoveView(&second);
    doc.Reset();
}

TEST(ExplorerDoc, ClosingKeepsTheLastFolderUnlessTheRootIsChosen)
{
    const std::string folder = HomePath("pictures");
    // The folder must really exist, because GetLastExplorerFolder gives an empty string for a
    // stored folder that is gone, as the end of this test shows.
    std::filesystem::create_directories(folder);
    for (const bool root : { false, true }) {
        auto doc = ComPtr<CExplorerDoc>::Adopt(new CExplorerDoc);
        CTreeStandIn tree;
        tree.rootSelected = root;
        doc->AddView(&tree);
        // The qualified call uses the base class version whatever the explorer document overrides,
        // and FALSE keeps the path out of the recent files list.
        doc->CDocument::SetPathName(folder.c_str(), FALSE);
        (void)ComPtr<CExplorerDoc>(doc).Detach(); // the close lets this reference go
        doc->OnCloseDocument();
        // The local reference keeps the document alive past its close, so the stack view can still
        // be removed from it.
        doc->RemoveView(&tree);
        doc.Reset();
        // The "?" fallback tells a missing value from a stored empty one: with the root chosen, an
        // empty string must actually have been written.
        EXPECT_EQ(std::string(ReadSettingString("Explorer", "LVDir", "?")), root ? "" : folder);
        EXPECT_EQ(std::string(GetLastExplorerFolder()), root ? "" : folder);
    }
    WriteSettingString("Explorer", "LVDir", HomePath("gone").c_str());
    EXPECT_TRUE(GetLastExplorerFolder().IsEmpty());
}

TEST(ExplorerDoc, DefaultPlacementIsThreeQuartersOfTheWorkAreaCentred)
{
    WINDOWPLACEMENT placement {};
    // Three quarters of 1024 by 740 is 768 by 555. Centring gives left (1024 - 768) / 2 = 128 and
    // top (740 - 555) / 2 = 92, rounded down; adding the size gives right 896 and bottom 647.
    ASSERT_TRUE(GetExplorerDefaultPlacement(&placement, 1024, 740));
    // 44 is the Win32 size of the structure: three 4-byte values, two points of 8 bytes and a
    // rectangle of 16.
    EXPECT_EQ(placement.length, 44u);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNA));
    EXPECT_EQ(placement.rcNormalPosition.left, 128);
    EXPECT_EQ(placement.rcNormalPosition.top, 92);
    EXPECT_EQ(placement.rcNormalPosition.right, 896);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 647);
    // A null placement is accepted and still reports success.
    EXPECT_TRUE(GetExplorerDefaultPlacement(nullptr, 1024, 740));
}
