// tests/platform/afx/views_test.cpp
//
// Scrolling views scrolled by lines, pages, the thumb and to the ends, kept in range as the
// window grows; form views made from a template with their data exchange, and the keyboard
// through a page of theirs on a tab under the application's loop; control views that are
// their controls.
#include "platform/afx/dialog.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/views.h"
#include "platform/afx/win_thread.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <vector>

namespace automation = glimmora::automation;

namespace {

// A document of known size, 1000 by 800 with pages of 100 by 80 and lines of 10 by 8, so the
// scrolling test can work out each position by hand.
class CPictureView : public CScrollView {
    DECLARE_DYNCREATE(CPictureView)
public:
    void OnInitialUpdate() override
    {
        SetScrollSizes(MM_TEXT, SIZE { 1000, 800 }, SIZE { 100, 80 }, SIZE { 10, 8 });
    }
};
// The frame makes its view from the runtime class alone, so each view class here needs this macro
// and a constructor that takes no arguments.
IMPLEMENT_DYNCREATE(CPictureView, CScrollView)

constexpr WORD IDC_TITLE = 300;
const DLGITEMTEMPLATE kFormItems[] = {
    { "Edit", "", IDC_TITLE, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 5, 100, 12 },
};
// The 1 at the end is the number of entries in kFormItems and must change with that array. At 400
// by 300 the form is larger than the test's 300 by 200 frame, which is what makes the scroll bars
// appear.
const DLGTEMPLATE kFormTemplate
    = { WS_CHILD | DS_SETFONT, 0, nullptr, 8, "Sans", 0, 0, 400, 300, kFormItems, 1 };

class CTitleForm : public CFormView {
    DECLARE_DYNCREATE(CTitleForm)
public:
    CTitleForm()
        : CFormView(&kFormTemplate)
    {
    }
    CString m_strTitle = "Summer";
    // Runs in both directions: it fills the edit control from m_strTitle, and on UpdateData(TRUE)
    // it reads the text back and then checks its length. The check has to follow the DDX call for
    // the same field.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_TITLE, m_strTitle);
        DDV_MaxChars(pDX, m_strTitle, 12);
    }
};
IMPLEMENT_DYNCREATE(CTitleForm, CFormView)

// A search form: a tab control with a page (a child dialog) over its display area, placed
// right after it in the order as a property sheet places its pages, and a button of the form.
constexpr WORD IDC_PAGE_TABS = 310;
constexpr WORD IDC_START = 311;
constexpr WORD IDC_IN_FOLDER = 320;
constexpr WORD IDC_FOLDERS = 321;
constexpr WORD IDC_BROWSE = 322;
// The order of the entries is the order in which Tab visits the controls, and the keyboard test
// depends on it.
const DLGITEMTEMPLATE kTabbedFormItems[] = {
    { "SysTabControl32", "", IDC_PAGE_TABS, WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 200, 120 },
    { "Button", "&Start", IDC_START, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 210, 4, 60, 14 },
};
const DLGTEMPLATE kTabbedFormTemplate = { WS_CHILD | DS_CONTROL | DS_SETFONT, 0, nullptr, 8, "Sans",
    0, 0, 280, 130, kTabbedFormItems, 2 };
const DLGITEMTEMPLATE kWherePageItems[] = {
    { "Button", "&Folder", IDC_IN_FOLDER, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 6, 6, 60,
        10 },
    { "ComboBox", "", IDC_FOLDERS, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 6,
        20, 120, 80 },
    { "Button", "...", IDC_BROWSE, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 130, 20, 18, 14 },
};
// DS_CONTROL makes the page part of its parent's keyboard navigation, so Tab can enter its
// controls and leave them again. WS_VISIBLE is left out, so the page stays hidden until the form
// has placed it.
const DLGTEMPLATE kWherePageTemplate = { WS_CHILD | DS_CONTROL | DS_SETFONT, 0, nullptr, 8, "Sans",
    0, 0, 180, 90, kWherePageItems, 3 };

class CTabbedForm : public CFormView {
    DECLARE_DYNCREATE(CTabbedForm)
public:
    CTabbedForm()
        : CFormView(&kTabbedFormTemplate)
    {
    }
    void OnInitialUpdate() override
    {
        // The base class goes first, before the form's controls are looked up and the page is
        // added to them.
        CFormView::OnInitialUpdate();
        HWND tabs = ::GetDlgItem(m_hWnd, IDC_PAGE_TABS);
        TCITEM item {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>("Where");
        ::SendMessage(tabs, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
        // The page is a child of the form, not of the tab control, so its position below has to be
        // in the form's client coordinates.
        m_page.CreateIndirect(&kWherePageTemplate, this);
        // The rectangle goes through three stages: the tab control's window on the screen, the
        // same in the form's client coordinates, then only the display area below the tabs (FALSE
        // asks for window to display area). SetWindowPos then puts the page right after the tab
        // control in the order and shows it. SWP_NOSIZE keeps the template's size, so the two
        // zeros are ignored.
        RECT area { 0, 0, 0, 0 };
        ::GetWindowRect(tabs, &area);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
        ::SendMessage(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
        ::SetWindowPos(m_page.m_hWnd, tabs, area.left, area.top, 0, 0,
            SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    CDialog m_page;
};
IMPLEMENT_DYNCREATE(CTabbedForm, CFormView)

class CNamesView : public CListView {
    DECLARE_DYNCREATE(CNamesView)
};
IMPLEMENT_DYNCREATE(CNamesView, CListView)

// A list view that takes its own deletions back from the frame (reflection).
class CKeepingView : public CListView {
    DECLARE_DYNCREATE(CKeepingView)
public:
    void OnDeleted(NMHDR* pNotify, LRESULT* pResult)
    {
        // For a deletion, lParam in the notification is the value stored with the item, so the
        // list records which items went and in what order.
        deleted.push_back(reinterpret_cast<NMLISTVIEW*>(pNotify)->lParam);
        *pResult = 0;
    }
    std::vector<LPARAM> deleted;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CKeepingView, CListView)
BEGIN_MESSAGE_MAP(CKeepingView, CListView)
ON_NOTIFY_REFLECT(LVN_DELETEITEM, OnDeleted)
END_MESSAGE_MAP()

CFrameWnd* MakeFrame(CRuntimeClass* viewClass, int cx, int cy, CDocument* doc = nullptr)
{
    auto* frame = new CFrameWnd;
    // The context tells the frame which view class to create while Create runs, so the view can be
    // looked up as soon as MakeFrame returns.
    CCreateContext context;
    context.m_pNewViewClass = viewClass;
    context.m_pCurrentDoc = doc;
    const RECT at { 0, 0, cx, cy };
    if (!frame->Create(
            nullptr, "Views", WS_OVERLAPPEDWINDOW | WS_VISIBLE, at, nullptr, nullptr, 0, &context))
        return nullptr;
    return frame;
}

// Finds the view by the id of the frame's first pane. The permanent map yields only the real C++
// object, never a temporary wrapper, and the cast gives null for a view of another class, which
// the tests assert against.
template <class T> T* ViewOf(CFrameWnd* frame)
{
    return dynamic_cast<T*>(
        CWnd::FromHandlePermanent(GetDlgItem(frame->m_hWnd, AFX_IDW_PANE_FIRST)));
}

POINT Position(CScrollView* view)
{
    return view->GetDeviceScrollPosition();
}

TEST(Views, ScrollViewMovesByLinesPagesAndThumbWithinItsRange)
{
    CFrameWnd* frame = MakeFrame(RUNTIME_CLASS(CPictureView), 300, 250);
    ASSERT_NE(frame, nullptr);
    auto* view = ViewOf<CPictureView>(frame);
    ASSERT_NE(view, nullptr);
    // The scroll sizes are set in this call, so it must come before the client area is measured
    // and before any scrolling.
    view->OnInitialUpdate();
    RECT client {};
    view->GetClientRect(&client);
    // The furthest position is the total less what is visible. The client area is read after the
    // sizes are set, so it already leaves out the scroll bars.
    const LONG maxX = 1000 - client.right;
    const LONG maxY = 800 - client.bottom;

    struct Step {
        UINT message;
        UINT code;
        UINT pos;
        LONG x;
        LONG y;
    };
    // Each row starts where the one before it ended: down a line to 8, down a page to 88, up a
    // line to 80. The thumb codes give an absolute position, so 300 is reached at once and 5000 is
    // cut to maxX. SB_ENDSCROLL moves nothing.
    const Step steps[] = {
        { WM_VSCROLL, SB_LINEDOWN, 0, 0, 8 },
        { WM_VSCROLL, SB_PAGEDOWN, 0, 0, 88 },
        { WM_VSCROLL, SB_LINEUP, 0, 0, 80 },
        { WM_HSCROLL, SB_LINEDOWN, 0, 10, 80 },
        { WM_HSCROLL, SB_THUMBTRACK, 300, 300, 80 },
        { WM_VSCROLL, SB_BOTTOM, 0, 300, maxY },
        { WM_VSCROLL, SB_PAGEDOWN, 0, 300, maxY }, // past the end stays at the end
        { WM_HSCROLL, SB_THUMBPOSITION, 5000, maxX, maxY },
        { WM_HSCROLL, SB_TOP, 0, 0, maxY },
        { WM_VSCROLL, SB_PAGEUP, 0, 0, maxY - 80 },
        { WM_HSCROLL, SB_LINEUP, 0, 0, maxY - 80 }, // before the start stays at the start
        { WM_VSCROLL, SB_ENDSCROLL, 0, 0, maxY - 80 },
    };
    for (const Step& s : steps) {
        view->SendMessage(s.message, MAKEWPARAM(s.code, s.pos), 0);
        const POINT at = Position(view);
        EXPECT_EQ(at.x, s.x) << s.message << " " << s.code;
        EXPECT_EQ(at.y, s.y) << s.message << " " << s.code;
    }
    // The horizontal position is already 0, so a move of -5 is cut to nothing and the result is
    // false.
    EXPECT_FALSE(view->OnScrollBy(SIZE { -5, 0 })); // nothing to move
    view->ScrollToPosition(POINT { 40, 50 });
    EXPECT_EQ(Position(view).x, 40);
    EXPECT_EQ(Position(view).y, 50);

    // The window grows past the document: nothing to scroll, back at the start.
    frame->MoveWindow(0, 0, 1400, 1200);
    EXPECT_EQ(Position(view).x, 0);
    EXPECT_EQ(Position(view).y, 0);
    // The low byte is the horizontal code and the high byte the vertical one. Both ask for a line,
    // but neither direction has any range left.
    EXPECT_FALSE(view->OnScroll(MAKEWORD(SB_LINEDOWN, SB_LINEDOWN), 0));

    // Default steps: a tenth of the total a page, a tenth of that a line.
    EXPECT_TRUE(view->SetScrollSizes(MM_TEXT, SIZE { 5000, 4000 }));
    int mode = 0;
    SIZE total {}, page {}, line {};
    view->GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_EQ(mode, MM_TEXT);
    EXPECT_EQ(page.cx, 500);
    EXPECT_EQ(line.cy, 40);
    // A mapping mode other than MM_TEXT and a negative size are both turned down with a false
    // result.
    EXPECT_FALSE(view->SetScrollSizes(2, SIZE { 10, 10 }));
    EXPECT_FALSE(view->SetScrollSizes(MM_TEXT, SIZE { -1, 10 }));
    frame->DestroyWindow();
    CWnd::DeleteTempMap();
}

TEST(Views, FormViewIsMadeFromItsTemplateAndExchangesData)
{
    CFrameWnd* frame = MakeFrame(RUNTIME_CLASS(CTitleForm), 300, 200);
    ASSERT_NE(frame, nullptr);
    auto* form = ViewOf<CTitleForm>(frame);
    ASSERT_NE(form, nullptr);
    // The first update also carries the data out to the controls, which is how "Summer" reaches
    // the edit control.
    form->OnInitialUpdate();
    HWND edit = GetDlgItem(form->m_hWnd, IDC_TITLE);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(automation::WindowText(edit), "Summer");
    // The form fills the frame and scrolls over the template's size, with the bars of its
    // frame where the template is larger.
    RECT window {}, client {}, frameClient {};
    form->GetWindowRect(&window);
    form->GetClientRect(&client);
    frame->GetClientRect(&frameClient);
    EXPECT_EQ(window.right - window.left, frameClient.right);
    int mode = 0;
    SIZE total {}, page {}, line {};
    form->GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_GT(total.cx, client.right);
    EXPECT_TRUE(form->GetStyle() & WS_HSCROLL);
    // The horizontal bar takes its height from the form's client area, so the two heights differ
    // by exactly one bar.
    EXPECT_EQ(client.bottom, frameClient.bottom - GetSystemMetrics(SM_CYHSCROLL));
    automation::SetText(edit, "Autumn leaves");
    // "Autumn leaves" has 13 characters against a limit of 12, so the check puts up a message box.
    // Its answer must be queued before UpdateData, which returns false only once the box is
    // closed.
    automation::PushMessageBoxAnswer(IDOK);
    EXPECT_FALSE(form->UpdateData(TRUE));
    automation::SetText(edit, "Autumn");
    EXPECT_TRUE(form->UpdateData(TRUE));
    EXPECT_EQ(form->m_strTitle, "Autumn");
    frame->DestroyWindow();
    CWnd::DeleteTempMap();
}

// What the application's loop does with each message queued: the windows' PreTranslateMessage
// (from the one it is for outwards), then the window's procedure.
void PumpAsTheApplication()
{
    CWinThread loop;
    // The thread object lives on the stack, so it must not delete itself.
    loop.m_bAutoDelete = FALSE;
    MSG msg;
    // PeekMessage returns at once when the queue is empty, so the loop ends there instead of
    // waiting as a real application would.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A true result means the message has been used up, as a Tab that moved the focus is.
        // Dispatching it as well would also hand the key to the control.
        if (!loop.PreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

TEST(Views, TabAndShiftTabWalkThroughAFormsPageAndOutToTheForm)
{
    CFrameWnd* frame = MakeFrame(RUNTIME_CLASS(CTabbedForm), 600, 400);
    ASSERT_NE(frame, nullptr);
    auto* form = ViewOf<CTabbedForm>(frame);
    ASSERT_NE(form, nullptr);
    form->OnInitialUpdate();
    HWND page = form->m_page.m_hWnd;
    ASSERT_NE(page, nullptr);
    HWND combo = GetDlgItem(page, IDC_FOLDERS);
    // The control that has the focus, or holds it (the combo box's field).
    auto focused = [&] {
        HWND focus = GetFocus();
        return focus && IsChild(combo, focus) ? combo : focus;
    };
    ::SetFocus(GetDlgItem(page, IDC_IN_FOLDER));
    struct Step {
        const char* what;
        UINT modifiers;
        HWND expected;
    };
    // The focus carries over from row to row, starting at the page's check box. Five steps forward
    // go once round the ring of check box, combo box, browse button, Start and tab control, and
    // four steps back end at the combo box.
    const Step kSteps[] = {
        { "into the combo box", 0, combo },
        { "on to the page's last control", 0, GetDlgItem(page, IDC_BROWSE) },
        { "out of the page to the form's button", 0, GetDlgItem(form->m_hWnd, IDC_START) },
        { "round to the tab control", 0, GetDlgItem(form->m_hWnd, IDC_PAGE_TABS) },
        { "into the page again", 0, GetDlgItem(page, IDC_IN_FOLDER) },
        { "Shift+Tab back out of the page", MOD_SHIFT, GetDlgItem(form->m_hWnd, IDC_PAGE_TABS) },
        { "Shift+Tab round to the form's button", MOD_SHIFT, GetDlgItem(form->m_hWnd, IDC_START) },
        { "Shift+Tab into the page from its end", MOD_SHIFT, GetDlgItem(page, IDC_BROWSE) },
        { "Shift+Tab back to the combo box", MOD_SHIFT, combo },
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(automation::PressKeys(frame->m_hWnd, step.modifiers, VK_TAB));
        PumpAsTheApplication();
        EXPECT_EQ(focused(), step.expected);
    }
    // A mnemonic of the page works from the form's button.
    ::SetFocus(GetDlgItem(form->m_hWnd, IDC_START));
    // Alt+F belongs to "&Folder" on the page while the focus is on the form outside it. The check
    // box starts clear and toggles itself, so being checked afterwards shows that it was pressed.
    automation::PressKeys(frame->m_hWnd, MOD_ALT, 'F');
    PumpAsTheApplication();
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_IN_FOLDER), BST_CHECKED);
    frame->DestroyWindow();
    CWnd::DeleteTempMap();
}

TEST(Views, ListViewIsItsControl)
{
    CFrameWnd* frame = MakeFrame(RUNTIME_CLASS(CNamesView), 300, 200);
    ASSERT_NE(frame, nullptr);
    auto* view = ViewOf<CNamesView>(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(automation::WindowClassName(view->m_hWnd), WC_LISTVIEW);
    CListCtrl& list = view->GetListCtrl();
    // The view and its list control share one window, with no child list inside the view.
    EXPECT_EQ(list.m_hWnd, view->m_hWnd);
    list.InsertItem(0, "one");
    list.InsertItem(1, "two");
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(1, 0), "two");
    frame->DestroyWindow();
    CWnd::DeleteTempMap();
}

TEST(Views, AControlTakesItsOwnNotificationsBackFromItsParent)
{
    CFrameWnd* frame = MakeFrame(RUNTIME_CLASS(CKeepingView), 300, 200);
    ASSERT_NE(frame, nullptr);
    auto* view = ViewOf<CKeepingView>(frame);
    ASSERT_NE(view, nullptr);
    CListCtrl& list = view->GetListCtrl();
    for (int i = 0; i < 2; ++i) {
        LVITEM item {};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        // The items carry 11 and 22, values that cannot be mistaken for their indexes 0 and 1.
        item.lParam = 11 * (i + 1);
        list.InsertItem(&item);
    }
    list.DeleteItem(0);
    EXPECT_EQ(view->deleted, (std::vector<LPARAM> { 11 }));
    // Only the item with 22 is left, and clearing the list still reports it on its own. The record
    // is checked before the frame is destroyed, while the view is still there to read.
    list.DeleteAllItems();
    EXPECT_EQ(view->deleted, (std::vector<LPARAM> { 11, 22 }));
    frame->DestroyWindow();
}

} // namespace
