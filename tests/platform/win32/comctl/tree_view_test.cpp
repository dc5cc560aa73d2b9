// tests/platform/win32/comctl/tree_view_test.cpp
//
// The tree view: inserting where asked (first, last, sorted, after a sibling), walking the
// tree, expansion announced as the platform announces it (a folder tree fills items in on
// TVN_ITEMEXPANDING), selection by message, mouse, keys and typed names with its notices,
// deletion notices for every item (also on destruction), stale handles refused, label editing.
#include "platform/win32/user/automation.h"
#include "tests/platform/win32/comctl/control_host.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace glimmora::test;

namespace {

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        tree = host.Create(WC_TREEVIEW,
            TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS, 0,
            0, 300, 200);
        ASSERT_NE(tree, nullptr);
        a = Insert(TVI_ROOT, TVI_LAST, "Albums", 1);
        a1 = Insert(a, TVI_LAST, "Summer", 11);
        a2 = Insert(a, TVI_LAST, "Winter", 12);
        b = Insert(TVI_ROOT, TVI_LAST, "Backup", 2);
        host.events.clear();
    }
    void TearDown() override { host.onNotify = nullptr; }

    HTREEITEM Insert(
        HTREEITEM parent, HTREEITEM after, const char* text, LPARAM lParam = 0, int children = 0)
    {
        TVINSERTSTRUCT ins {};
        ins.hParent = parent;
        ins.hInsertAfter = after;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
        ins.item.pszText = const_cast<char*>(text);
        ins.item.lParam = lParam;
        ins.item.cChildren = children;
        return reinterpret_cast<HTREEITEM>(
            SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
    }
    HTREEITEM Next(UINT code, HTREEITEM h = nullptr)
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(h)));
    }
    std::string Text(HTREEITEM h)
    {
        char buf[64] = "<none>";
        TVITEM item {};
        item.mask = TVIF_TEXT;
        item.hItem = h;
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        return buf;
    }
    UINT State(HTREEITEM h, UINT mask)
    {
        return static_cast<UINT>(
            SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(h), mask));
    }
    BOOL ExpandBy(HTREEITEM h, UINT code)
    {
        return static_cast<BOOL>(SendMessage(tree, TVM_EXPAND, code, reinterpret_cast<LPARAM>(h)));
    }
    POINT LabelCentre(HTREEITEM h)
    {
        RECT r {};
        *reinterpret_cast<HTREEITEM*>(&r) = h;
        SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }

    ControlHost host { 320, 240, true };
    HWND tree = nullptr;
    HTREEITEM a = nullptr, a1 = nullptr, a2 = nullptr, b = nullptr;
};

TEST_F(TreeTest, InsertsWhereAskedAndWalks)
{
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(Next(TVGN_ROOT), a);
    EXPECT_EQ(Next(TVGN_NEXT, a), b);
    EXPECT_EQ(Next(TVGN_PREVIOUS, b), a);
    EXPECT_EQ(Next(TVGN_CHILD, a), a1);
    EXPECT_EQ(Next(TVGN_PARENT, a2), a);
    EXPECT_EQ(Next(TVGN_PARENT, a), nullptr);
    EXPECT_EQ(Next(TVGN_NEXT, a2), nullptr);

    HTREEITEM first = Insert(a, TVI_FIRST, "Autumn");
    EXPECT_EQ(Next(TVGN_CHILD, a), first);
    HTREEITEM sorted = Insert(a, TVI_SORT, "Spring");
    EXPECT_EQ(Next(TVGN_NEXT, sorted), a1); // Autumn, Spring, Summer, Winter
    HTREEITEM after = Insert(a, a1, "Rain");
    EXPECT_EQ(Next(TVGN_PREVIOUS, after), a1);
    EXPECT_EQ(Insert(b, a1, "nowhere"), nullptr); // a1 is not b's child
    EXPECT_EQ(Insert(reinterpret_cast<HTREEITEM>(&host), TVI_LAST, "junk"), nullptr);

    TVITEM item {};
    item.mask = TVIF_PARAM | TVIF_CHILDREN;
    item.hItem = a2;
    ASSERT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 12);
    EXPECT_EQ(item.cChildren, 0);
    item.hItem = a;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.cChildren, 1);
    EXPECT_EQ(Text(a1), "Summer");

    // Collapsed items keep their children out of the rows shown.
    EXPECT_EQ(Next(TVGN_NEXTVISIBLE, a), b);
    ExpandBy(a, TVE_EXPAND);
    EXPECT_EQ(Next(TVGN_NEXTVISIBLE, a), first);
    EXPECT_EQ(Next(TVGN_LASTVISIBLE), b);
    SendMessage(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(a));
    EXPECT_EQ(Next(TVGN_CHILD, a), first);
    EXPECT_EQ(Next(TVGN_NEXT, first), after); // Autumn, Rain, Spring, Summer, Winter
}

TEST_F(TreeTest, ExpansionIsAnnouncedAsThePlatformDoesAndFillsFolders)
{
    // A folder tree: the parent adds children when an item opens.
    HTREEITEM folder = Insert(TVI_ROOT, TVI_LAST, "Pictures", 3, 1);
    int fills = 0;
    std::vector<std::pair<UINT, UINT>> seen; // code, action
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        auto* nm = reinterpret_cast<NMTREEVIEW*>(h);
        if (h->code == TVN_ITEMEXPANDING || h->code == TVN_ITEMEXPANDED)
            seen.emplace_back(h->code, nm->action);
        if (h->code == TVN_ITEMEXPANDING && nm->action == TVE_EXPAND
            && nm->itemNew.hItem == folder) {
            ++fills;
            Insert(folder, TVI_LAST, "2025");
            Insert(folder, TVI_LAST, "2026");
        }
        return std::nullopt;
    };
    ASSERT_TRUE(ExpandBy(folder, TVE_EXPAND));
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(
        State(folder, TVIS_EXPANDED | TVIS_EXPANDEDONCE) == (TVIS_EXPANDED | TVIS_EXPANDEDONCE));
    EXPECT_EQ(Text(Next(TVGN_NEXTVISIBLE, folder)), "2025");
    EXPECT_EQ(seen,
        (std::vector<std::pair<UINT, UINT>> {
            { TVN_ITEMEXPANDING, TVE_EXPAND }, { TVN_ITEMEXPANDED, TVE_EXPAND } }));

    // Expanded once: TVM_EXPAND opens it again quietly.
    ExpandBy(folder, TVE_COLLAPSE);
    seen.clear();
    ExpandBy(folder, TVE_EXPAND);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(fills, 1);

    // A reset collapse drops the children (each heard of) and the next expansion refills.
    int deleted = 0;
    auto fill = host.onNotify;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        deleted += h->code == TVN_DELETEITEM;
        return fill(h);
    };
    ExpandBy(folder, TVE_COLLAPSE | TVE_COLLAPSERESET);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(Next(TVGN_CHILD, folder), nullptr);
    ExpandBy(folder, TVE_EXPAND);
    EXPECT_EQ(fills, 2);

    // A user's click on the button is always announced, and a refusal keeps it as it is.
    ExpandBy(folder, TVE_COLLAPSE);
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        return h->code == TVN_ITEMEXPANDING ? std::optional<LRESULT>(1) : std::nullopt;
    };
    RECT row {};
    *reinterpret_cast<HTREEITEM*>(&row) = folder;
    SendMessage(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row));
    TVHITTESTINFO ht {};
    for (int x = 0; x < 40 && !(ht.flags & TVHT_ONITEMBUTTON); ++x) {
        ht.pt = POINT { x, (row.top + row.bottom) / 2 };
        SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht));
    }
    ASSERT_TRUE(ht.flags & TVHT_ONITEMBUTTON);
    PostMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ht.pt.x, ht.pt.y));
    PostMessage(tree, WM_LBUTTONUP, 0, MAKELPARAM(ht.pt.x, ht.pt.y));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(State(folder, TVIS_EXPANDED), 0u);
    host.onNotify = nullptr;
    PostMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ht.pt.x, ht.pt.y));
    PostMessage(tree, WM_LBUTTONUP, 0, MAKELPARAM(ht.pt.x, ht.pt.y));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(State(folder, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED));
}

TEST_F(TreeTest, SelectionByMessageMouseAndKeys)
{
    std::vector<UINT> codes;
    std::vector<UINT> actions;
    bool refuse = false;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == TVN_SELCHANGING || h->code == TVN_SELCHANGED) {
            codes.push_back(h->code);
            actions.push_back(reinterpret_cast<NMTREEVIEW*>(h)->action);
            if (h->code == TVN_SELCHANGING && refuse)
                return 1;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2)));
    EXPECT_EQ(Next(TVGN_CARET), a2);
    EXPECT_EQ(State(a, TVIS_EXPANDED), static_cast<UINT>(TVIS_EXPANDED)); // opened to show it
    EXPECT_EQ(codes, (std::vector<UINT> { TVN_SELCHANGING, TVN_SELCHANGED }));
    EXPECT_EQ(actions[0], TVC_UNKNOWN);
    EXPECT_EQ(State(a2, TVIS_SELECTED), static_cast<UINT>(TVIS_SELECTED));

    refuse = true;
    EXPECT_FALSE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
    EXPECT_EQ(Next(TVGN_CARET), a2);
    refuse = false;

    // Keys walk the rows shown; Left goes to the parent, then folds it.
    codes.clear();
    actions.clear();
    PostKey(tree, VK_DOWN);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Next(TVGN_CARET), b);
    EXPECT_EQ(actions.back(), TVC_BYKEYBOARD);
    PostKey(tree, VK_UP);
    PostKey(tree, VK_LEFT);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Next(TVGN_CARET), a);
    PostKey(tree, VK_LEFT);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(State(a, TVIS_EXPANDED), 0u);
    PostKey(tree, VK_RIGHT);
    PostKey(tree, VK_RIGHT);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Next(TVGN_CARET), a1);

    // A click on a label selects by mouse; folding an item moves a selection inside it up.
    POINT at = LabelCentre(b);
    PostMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessage(tree, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Next(TVGN_CARET), b);
    EXPECT_EQ(actions.back(), TVC_BYMOUSE);
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a1));
    ExpandBy(a, TVE_COLLAPSE);
    EXPECT_EQ(Next(TVGN_CARET), a);
}

// Typing the first letters of a name selects the next row shown whose label starts with them,
// as a folder tree's person expects; keys typed quickly one after another make one name. Each
// row starts a fresh tree, so no name is left over from the one before.
TEST_F(TreeTest, TypingANameSelectsTheNextRowShownThatStartsWithIt)
{
    struct Case {
        const char* what;
        bool expandAlbums; // Albums shows Summer and Winter
        const char* selectedFirst; // nullptr: nothing selected
        const char* typed;
        const char* selected; // "<none>": nothing was selected
    };
    const Case kCases[] = {
        { "a child of an open branch", true, nullptr, "wi", "Winter" },
        { "no row of a closed branch", false, nullptr, "wi", "<none>" },
        { "case aside", false, nullptr, "BAC", "Backup" },
        { "a first key looks past the selection", false, "Backup", "b", "Beach" },
        { "a longer name may keep the row it fits", false, "Backup", "ba", "Backup" },
        { "after the last row the first", false, "Beach", "a", "Albums" },
        { "a first key of two bytes looks past the selection", false, "\xC3\x89t\xC3\xA9 1",
            "\xC3\x89", "\xC3\x89t\xC3\xA9 2" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        DestroyWindow(tree);
        tree = host.Create(
            WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 0, 300, 200);
        ASSERT_NE(tree, nullptr);
        HTREEITEM albums = Insert(TVI_ROOT, TVI_LAST, "Albums");
        Insert(albums, TVI_LAST, "Summer");
        Insert(albums, TVI_LAST, "Winter");
        for (const char* text : { "Backup", "Beach", "\xC3\x89t\xC3\xA9 1", "\xC3\x89t\xC3\xA9 2" })
            Insert(TVI_ROOT, TVI_LAST, text);
        if (c.expandAlbums)
            ExpandBy(albums, TVE_EXPAND);
        for (HTREEITEM h = Next(TVGN_ROOT); c.selectedFirst && h; h = Next(TVGN_NEXT, h))
            if (Text(h) == c.selectedFirst)
                SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(h));
        UINT action = 0;
        host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
            if (h->code == TVN_SELCHANGED)
                action = reinterpret_cast<NMTREEVIEW*>(h)->action;
            return std::nullopt;
        };
        ASSERT_TRUE(glimmora::automation::Type(tree, c.typed));
        glimmora::test::DispatchQueued();
        HTREEITEM caret = Next(TVGN_CARET);
        EXPECT_EQ(caret ? Text(caret) : "<none>", c.selected);
        if (caret && Text(caret) != (c.selectedFirst ? c.selectedFirst : ""))
            EXPECT_EQ(action, static_cast<UINT>(TVC_BYKEYBOARD));
        host.onNotify = nullptr;
    }
}

// Keys typed together make one name however late the view reads them: a window busy between
// two of them (a second and more here) must not split the name in two.
LRESULT CALLBACK BusyWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        Sleep(1300);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(TreeTest, KeysTypedTogetherMakeOneNameThoughTheViewReadsThemLate)
{
    Insert(TVI_ROOT, TVI_LAST, "Beach");
    WNDCLASS wc {};
    wc.lpfnWndProc = BusyWindowProc;
    wc.lpszClassName = "TreeTestBusy";
    RegisterClass(&wc);
    HWND busy = CreateWindowEx(0, "TreeTestBusy", "", 0, 0, 0, 10, 10, nullptr, nullptr,
        nullptr, nullptr);
    ASSERT_NE(busy, nullptr);
    ASSERT_TRUE(glimmora::automation::Type(tree, "b"));
    PostMessage(busy, WM_APP, 0, 0);
    ASSERT_TRUE(glimmora::automation::Type(tree, "e"));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(Text(Next(TVGN_CARET)), "Beach");
    DestroyWindow(busy);
}

TEST_F(TreeTest, DeletionsNoticeEveryItemAndStaleHandlesFail)
{
    std::vector<LPARAM> deleted;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == TVN_DELETEITEM)
            deleted.push_back(reinterpret_cast<NMTREEVIEW*>(h)->itemOld.lParam);
        return std::nullopt;
    };
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a));
    ASSERT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(deleted, (std::vector<LPARAM> { 12, 11, 1 })); // children first
    EXPECT_EQ(Next(TVGN_CARET), b); // the selection moved to the next sibling
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 1);
    // The deleted handles are dead: nothing follows them.
    EXPECT_EQ(Text(a1), "<none>");
    EXPECT_FALSE(ExpandBy(a, TVE_EXPAND));
    EXPECT_FALSE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    EXPECT_FALSE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(a2)));
    EXPECT_EQ(Next(TVGN_NEXT, a), nullptr);
    EXPECT_EQ(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(a)), 0);
    TVITEM item {};
    item.mask = TVIF_TEXT;
    item.hItem = a;
    EXPECT_FALSE(SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    deleted.clear();
    DestroyWindow(tree); // the parent frees every item's data
    EXPECT_EQ(deleted, (std::vector<LPARAM> { 2 }));
}

TEST_F(TreeTest, DraggingAnItemIsAnnouncedInsteadOfAClick)
{
    std::vector<UINT> codes;
    HTREEITEM dragged = nullptr;
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        codes.push_back(h->code);
        if (h->code == TVN_BEGINDRAG)
            dragged = reinterpret_cast<NMTREEVIEW*>(h)->itemNew.hItem;
        return std::nullopt;
    };
    POINT at = LabelCentre(b);
    PostMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessage(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 1, at.y + 1)); // within the slop
    PostMessage(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 20, at.y - 15));
    PostMessage(tree, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 20, at.y - 15));
    glimmora::test::DispatchQueued();
    EXPECT_EQ(dragged, b);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), TVN_BEGINDRAG), 1);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), NM_CLICK), 0);
}

// A click on the selected label edits it only when the tree already had the focus, and only
// once no second click made it a double click; a click that brings the focus edits nothing,
// also when the press's activation has given the tree the focus first (as a view's does).
TEST_F(TreeTest, ClickingTheSelectedLabelEditsOnlyAFocusedTreeAndNotOnADoubleClick)
{
    std::vector<UINT> codes; // the clicks and the edits' beginnings, in order
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        if (h->code == NM_CLICK || h->code == NM_DBLCLK || h->code == TVN_BEGINLABELEDIT)
            codes.push_back(h->code);
        return std::nullopt;
    };
    auto editing = [&] { return SendMessage(tree, TVM_GETEDITCONTROL, 0, 0) != 0; };
    const POINT at = LabelCentre(b);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    auto click = [&] {
        PostMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessage(tree, WM_LBUTTONUP, 0, where);
    };
    // Serves the queue until the double-click time has passed: an edit a click asked for has
    // begun by then (the timers come in the order they are due).
    static bool passed;
    auto passDoubleClickTime = [] {
        passed = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, GetDoubleClickTime() + 100,
            [](HWND, UINT, UINT_PTR, DWORD) { passed = true; });
        EXPECT_TRUE(glimmora::test::PumpUntil([] { return passed; }));
        KillTimer(nullptr, timer);
    };
    struct Case {
        const char* name;
        std::function<void()> gesture; // on b, selected, with the focus on the host
        std::vector<UINT> expected; // with the click that follows in the focused tree
    };
    const std::vector<Case> cases = {
        { "a click that brings the focus", click, { NM_CLICK, NM_CLICK, TVN_BEGINLABELEDIT } },
        { "a click whose activation brings the focus first",
            [&] {
                SendMessage(tree, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(host.hwnd),
                    MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
                SetFocus(tree);
                click();
            },
            { NM_CLICK, NM_CLICK, TVN_BEGINLABELEDIT } },
        { "a double click in the focused tree",
            [&] {
                SetFocus(tree);
                PostMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, where);
                PostMessage(tree, WM_LBUTTONUP, 0, where);
                PostMessage(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
                PostMessage(tree, WM_LBUTTONUP, 0, where);
            },
            // (the button's release after the double click is a click of its own)
            { NM_CLICK, NM_DBLCLK, NM_CLICK, NM_CLICK, TVN_BEGINLABELEDIT } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(b)));
        SetFocus(host.hwnd);
        ASSERT_EQ(GetFocus(), host.hwnd);
        codes.clear();
        c.gesture();
        passDoubleClickTime();
        EXPECT_FALSE(editing());
        EXPECT_EQ(GetFocus(), tree);
        click();
        EXPECT_TRUE(glimmora::test::PumpUntil(editing));
        EXPECT_EQ(codes, c.expected);
        SendMessage(tree, TVM_ENDEDITLABELNOW, TRUE, 0);
        glimmora::test::DispatchQueued();
    }
}

TEST_F(TreeTest, LabelEditingAndCallbacks)
{
    std::string ended = "<none>";
    host.onNotify = [&](NMHDR* h) -> std::optional<LRESULT> {
        auto* di = reinterpret_cast<NMTVDISPINFO*>(h);
        if (h->code == TVN_ENDLABELEDIT) {
            ended = di->item.pszText ? di->item.pszText : "<cancelled>";
            return 1;
        }
        if (h->code == TVN_GETDISPINFO) {
            if (di->item.mask & TVIF_TEXT)
                snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "asked %d",
                    static_cast<int>(di->item.lParam));
            if (di->item.mask & TVIF_CHILDREN)
                di->item.cChildren = 1;
        }
        return std::nullopt;
    };
    HWND edit
        = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(b)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0)), edit);
    SetWindowText(edit, "Archive");
    PostKey(edit, VK_RETURN);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(ended, "Archive");
    EXPECT_EQ(Text(b), "Archive");
    edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(b)));
    SetWindowText(edit, "lost");
    EXPECT_TRUE(SendMessage(tree, TVM_ENDEDITLABELNOW, TRUE, 0));
    EXPECT_EQ(ended, "<cancelled>");
    EXPECT_EQ(Text(b), "Archive");

    TVINSERTSTRUCT ins {};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    ins.item.pszText = LPSTR_TEXTCALLBACK;
    ins.item.lParam = 7;
    ins.item.cChildren = I_CHILDRENCALLBACK;
    auto asked = reinterpret_cast<HTREEITEM>(
        SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
    EXPECT_EQ(Text(asked), "asked 7");
    TVHITTESTINFO ht {};
    ht.pt = LabelCentre(asked);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(
                  SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht))),
        asked);
    EXPECT_EQ(ht.flags, TVHT_ONITEMLABEL);
}

} // namespace
