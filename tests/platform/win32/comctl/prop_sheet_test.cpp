// tests/platform/win32/comctl/prop_sheet_test.cpp
//
// Property sheets and wizards: the order of the notifications pages get, a page refusing to
// be left, Apply enabled by changes and refused by a page, Cancel asked first, wizards going
// on, refusing and jumping, modal sheets answered by automation, the keyboard inside pages
// and between them, clicks reported by the display reaching the page's controls through the
// tab control the pages lie over, and bad headers and pages refused.
#include "tests/platform/win32/comctl/control_host.h"

#include "platform/display/input_sink_store.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

using namespace glimmora::test;
namespace automation = glimmora::automation;

namespace {

constexpr DWORD kPropSheetChild = WS_CHILD | WS_VISIBLE;
enum : WORD { kCheck = 1000, kEdit };

const DLGITEMTEMPLATE kPageItems[] = {
    { "Button", "&Remember", kCheck, kPropSheetChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 7, 7, 100,
        10 },
    { "Edit", "", kEdit, kPropSheetChild | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 0, 7, 24, 120,
        12 },
};
const DLGTEMPLATE kPage { WS_CHILD | DS_SETFONT | DS_CONTROL, 0, "Page", 8, "MS Shell Dlg", 0, 0,
    200, 120, kPageItems, 2 };
const DLGTEMPLATE kPageA { WS_CHILD | DS_SETFONT, 0, "General", 8, "MS Shell Dlg", 0, 0, 200, 120,
    kPageItems, 2 };
const DLGTEMPLATE kPageB { WS_CHILD | DS_SETFONT, 0, "Slide show", 8, "MS Shell Dlg", 0, 0, 200,
    120, kPageItems, 2 };
const DLGTEMPLATE kPageC { WS_CHILD | DS_SETFONT, 0, "Printing", 8, "MS Shell Dlg", 0, 0, 200, 120,
    kPageItems, 2 };

// What every page heard (page index, code), and what a page answers to a code.
struct Log {
    std::vector<std::pair<int, UINT>> heard;
    std::map<std::pair<int, UINT>, LRESULT> answers;
    std::vector<LPARAM> applyParams;

    std::vector<std::pair<int, UINT>> Take()
    {
        auto out = std::move(heard);
        heard.clear();
        return out;
    }
};
Log* g_log = nullptr;

INT_PTR PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        auto* psp = reinterpret_cast<PROPSHEETPAGE*>(lParam);
        SetWindowLongPtr(page, DWLP_USER, psp->lParam);
        return TRUE;
    }
    if (msg != WM_NOTIFY || !g_log)
        return FALSE;
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    int index = static_cast<int>(GetWindowLongPtr(page, DWLP_USER));
    g_log->heard.emplace_back(index, hdr->code);
    if (hdr->code == PSN_APPLY)
        g_log->applyParams.push_back(reinterpret_cast<PSHNOTIFY*>(hdr)->lParam);
    auto it = g_log->answers.find({ index, hdr->code });
    SetWindowLongPtr(page, DWLP_MSGRESULT, it == g_log->answers.end() ? 0 : it->second);
    return TRUE;
}

class PropSheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitCommonControls();
        g_log = &log;
        automation::ClearDialogResponders();
    }
    void TearDown() override
    {
        if (sheet && IsWindow(sheet))
            DestroyWindow(sheet);
        g_log = nullptr;
    }

    std::vector<PROPSHEETPAGE> Pages(int n, DWORD extra = 0)
    {
        static const DLGTEMPLATE* kTemplates[] = { &kPageA, &kPageB, &kPageC, &kPage };
        std::vector<PROPSHEETPAGE> pages(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            PROPSHEETPAGE& p = pages[static_cast<size_t>(i)];
            p.dwSize = sizeof p;
            p.dwFlags = PSP_DLGINDIRECT | extra;
            p.pResource = kTemplates[i % 4];
            p.pfnDlgProc = PageProc;
            p.lParam = i;
        }
        return pages;
    }
    PROPSHEETHEADER Header(std::vector<PROPSHEETPAGE>& pages, DWORD flags)
    {
        PROPSHEETHEADER h {};
        h.dwSize = sizeof h;
        h.dwFlags = PSH_PROPSHEETPAGE | flags;
        h.hwndParent = host.hwnd;
        h.pszCaption = "Options";
        h.nPages = static_cast<UINT>(pages.size());
        h.ppsp = pages.data();
        return h;
    }
    HWND Modeless(std::vector<PROPSHEETPAGE>& pages, DWORD flags = 0)
    {
        PROPSHEETHEADER h = Header(pages, flags | PSH_MODELESS);
        sheet = reinterpret_cast<HWND>(PropertySheet(&h));
        return sheet;
    }
    HWND Current() const
    {
        return reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    }
    int CurrentIndex() const
    {
        return static_cast<int>(
            SendMessage(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(Current()), 0));
    }
    void Press(int id)
    {
        ASSERT_TRUE(automation::Click(GetDlgItem(sheet, id)));
        glimmora::test::DispatchQueued();
    }

    ControlHost host { 600, 400, true };
    Log log;
    HWND sheet = nullptr;
};

using Heard = std::vector<std::pair<int, UINT>>;

TEST_F(PropSheets, ChangingPagesAsksTheLeftPageAndTheComingOne)
{
    auto pages = Pages(3);
    ASSERT_NE(Modeless(pages), nullptr);
    EXPECT_EQ(automation::WindowText(sheet), "Options");
    EXPECT_EQ(log.Take(), (Heard { { 0, PSN_SETACTIVE } }));
    HWND tab = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETTABCONTROL, 0, 0));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    HWND first = Current();
    ASSERT_NE(first, nullptr);

    EXPECT_TRUE(SendMessage(sheet, PSM_SETCURSEL, 2, 0));
    EXPECT_EQ(log.Take(), (Heard { { 0, PSN_KILLACTIVE }, { 2, PSN_SETACTIVE } }));
    EXPECT_EQ(CurrentIndex(), 2);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(automation::IsVisible(Current()));
    EXPECT_FALSE(automation::IsVisible(first));
    // The page lies inside the tab control.
    RECT page {}, frame {};
    GetWindowRect(Current(), &page);
    GetWindowRect(tab, &frame);
    EXPECT_GT(page.top, frame.top);
    EXPECT_LE(page.bottom, frame.bottom);

    // A click on a tab goes through the same questions.
    RECT item {};
    SendMessage(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    automation::ClickAt(tab, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(log.Take(), (Heard { { 2, PSN_KILLACTIVE }, { 1, PSN_SETACTIVE } }));
    EXPECT_EQ(CurrentIndex(), 1);

    // A page that will not be left keeps the selection, by message and by click.
    log.answers[{ 1, PSN_KILLACTIVE }] = TRUE;
    EXPECT_FALSE(SendMessage(sheet, PSM_SETCURSEL, 0, 0));
    SendMessage(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    automation::ClickAt(tab, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    glimmora::test::DispatchQueued();
    EXPECT_EQ(CurrentIndex(), 1);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(log.Take(), (Heard { { 1, PSN_KILLACTIVE }, { 1, PSN_KILLACTIVE } }));

    // Past the count: refused, nothing asked.
    log.answers.clear();
    EXPECT_FALSE(SendMessage(sheet, PSM_SETCURSEL, 7, 0));
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(PropSheets, ChangesEnableApplyAndApplyAsksEveryPageMade)
{
    auto pages = Pages(3);
    Modeless(pages);
    HWND apply = GetDlgItem(sheet, ID_APPLY_NOW);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(IsWindowEnabled(apply));
    SendMessage(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(Current()), 0);
    EXPECT_TRUE(IsWindowEnabled(apply));
    SendMessage(sheet, PSM_UNCHANGED, reinterpret_cast<WPARAM>(Current()), 0);
    EXPECT_FALSE(IsWindowEnabled(apply));

    SendMessage(sheet, PSM_SETCURSEL, 1, 0); // pages 0 and 1 made; 2 never shown
    SendMessage(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(Current()), 0);
    log.Take();
    Press(ID_APPLY_NOW);
    EXPECT_EQ(log.Take(), (Heard { { 1, PSN_KILLACTIVE }, { 0, PSN_APPLY }, { 1, PSN_APPLY } }));
    EXPECT_EQ(log.applyParams, (std::vector<LPARAM> { FALSE, FALSE }));
    EXPECT_FALSE(IsWindowEnabled(apply));
    EXPECT_NE(Current(), nullptr); // Apply leaves the sheet open

    // A page finding its data invalid is shown and the sheet stays.
    log.answers[{ 0, PSN_APPLY }] = PSNRET_INVALID;
    Press(IDOK);
    EXPECT_EQ(CurrentIndex(), 0);
    EXPECT_NE(Current(), nullptr);
    EXPECT_EQ(SendMessage(sheet, PSM_GETRESULT, 0, 0), -1);
    log.answers.clear();
    log.Take();
    log.applyParams.clear();
    Press(IDOK);
    EXPECT_EQ(log.applyParams, (std::vector<LPARAM> { TRUE, TRUE }));
    EXPECT_EQ(Current(), nullptr); // ended: the owner's loop destroys a modeless sheet
    EXPECT_EQ(SendMessage(sheet, PSM_GETRESULT, 0, 0), 1);
}

TEST_F(PropSheets, CancelAsksTheCurrentPageThenResetsEveryPage)
{
    auto pages = Pages(2);
    Modeless(pages);
    SendMessage(sheet, PSM_SETCURSEL, 1, 0);
    log.Take();
    log.answers[{ 1, PSN_QUERYCANCEL }] = TRUE;
    Press(IDCANCEL);
    EXPECT_EQ(log.Take(), (Heard { { 1, PSN_QUERYCANCEL } }));
    EXPECT_NE(Current(), nullptr);
    log.answers.clear();
    SendMessage(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); // posted, as a click would be
    glimmora::test::DispatchQueued();
    EXPECT_EQ(log.Take(), (Heard { { 1, PSN_QUERYCANCEL }, { 0, PSN_RESET }, { 1, PSN_RESET } }));
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(SendMessage(sheet, PSM_GETRESULT, 0, 0), 0);
}

TEST_F(PropSheets, ModalSheetIsAnsweredThroughAutomation)
{
    auto pages = Pages(3);
    PROPSHEETHEADER h = Header(pages, PSH_PROPTITLE);
    std::string title;
    bool checked = false;
    automation::PushDialogResponder([&](HWND dialog) {
        title = automation::WindowText(dialog);
        // Pages and their controls are found inside the sheet as any dialog's are.
        HWND page = reinterpret_cast<HWND>(SendMessage(dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
        HWND box = automation::FindWindowByText(dialog, "Remember");
        EXPECT_EQ(GetParent(box), page);
        automation::Click(box);
        automation::Click(automation::FindWindowByText(dialog, "OK"));
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessage(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        checked = IsDlgButtonChecked(page, kCheck) == BST_CHECKED;
    });
    EXPECT_EQ(PropertySheet(&h), 1);
    EXPECT_EQ(title, "Options Properties");
    EXPECT_TRUE(checked);
    EXPECT_TRUE(IsWindowEnabled(host.hwnd)); // the owner is enabled again
    // Nobody answering a modal sheet cancels it.
    log.Take();
    EXPECT_EQ(PropertySheet(&h), 0);
}

TEST_F(PropSheets, KeyboardReachesThePageControlsAndTurnsPages)
{
    auto pages = Pages(3);
    Modeless(pages);
    HWND page = Current();
    // The first control of the page has the focus; Tab walks through the page, then the
    // sheet's buttons; the tab control comes just before the page.
    EXPECT_EQ(GetFocus(), GetDlgItem(page, kCheck));
    auto tab = [&](UINT modifiers, UINT key) {
        automation::PressKeys(sheet, modifiers, key);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!SendMessage(sheet, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&msg))) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
    };
    tab(0, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(page, kEdit));
    tab(0, VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK);
    tab(MOD_SHIFT, VK_TAB);
    tab(MOD_SHIFT, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(page, kCheck));
    tab(MOD_SHIFT, VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_TABCONTROL);
    tab(0, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(page, kCheck));

    log.Take();
    tab(MOD_CONTROL, VK_TAB);
    EXPECT_EQ(CurrentIndex(), 1);
    tab(MOD_CONTROL, VK_NEXT);
    EXPECT_EQ(CurrentIndex(), 2);
    tab(MOD_CONTROL | MOD_SHIFT, VK_TAB);
    EXPECT_EQ(CurrentIndex(), 1);
    tab(MOD_CONTROL, VK_PRIOR);
    EXPECT_EQ(CurrentIndex(), 0);
    EXPECT_EQ(log.Take().size(), 8u); // a KILLACTIVE and a SETACTIVE each
    EXPECT_EQ(GetFocus(), GetDlgItem(Current(), kCheck));

    // A mnemonic of the page is reached from the sheet; Esc asks to cancel; Enter is OK.
    tab(MOD_ALT, 'R');
    EXPECT_EQ(IsDlgButtonChecked(Current(), kCheck), BST_CHECKED);
    log.Take();
    log.answers[{ 0, PSN_QUERYCANCEL }] = TRUE;
    tab(0, VK_ESCAPE);
    EXPECT_EQ(log.Take(), (Heard { { 0, PSN_QUERYCANCEL } }));
    tab(0, VK_RETURN);
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(SendMessage(sheet, PSM_GETRESULT, 0, 0), 1);
}

// A left click at a screen point, reported to the top-level window under it as the display
// reports a person's click.
void ReportClickAt(HWND root, POINT screen)
{
    auto sink = glimmora::display::InstalledInputSink();
    ASSERT_TRUE(sink->mouseButton);
    RECT r {};
    GetWindowRect(root, &r);
    static std::uint32_t time = 1000;
    time += 2000; // never a double click
    const int x = screen.x - r.left;
    const int y = screen.y - r.top;
    sink->mouseButton(
        HandleToDword(root), glimmora::display::MouseButton::Left, true, x, y, 0, time);
    sink->mouseButton(
        HandleToDword(root), glimmora::display::MouseButton::Left, false, x, y, 0, time + 50);
}

POINT CentreOf(const RECT& r)
{
    return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
}

// The pages lie over the tab control's display area but below it in the order: a click on a
// page's control goes through the tab control to it, a click on a tab still turns the page,
// and a page made later (or one hidden) does not take the clicks of the one shown.
TEST_F(PropSheets, ClicksReachThePageControlsThroughTheTabControl)
{
    auto pages = Pages(2);
    Modeless(pages);
    UpdateWindow(sheet);
    HWND tabs = GetDlgItem(sheet, IDC_TABCONTROL);
    ASSERT_NE(tabs, nullptr);
    auto clickControl = [&](HWND control) {
        RECT r {};
        GetWindowRect(control, &r);
        EXPECT_EQ(WindowFromPoint(CentreOf(r)), control);
        ReportClickAt(sheet, CentreOf(r));
        glimmora::test::DispatchQueued();
    };
    HWND first = Current();
    clickControl(GetDlgItem(first, kCheck));
    EXPECT_EQ(IsDlgButtonChecked(first, kCheck), BST_CHECKED);
    clickControl(GetDlgItem(first, kEdit));
    EXPECT_EQ(GetFocus(), GetDlgItem(first, kEdit));

    RECT second {};
    ASSERT_TRUE(SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
    MapWindowPoints(tabs, nullptr, reinterpret_cast<POINT*>(&second), 2);
    ReportClickAt(sheet, CentreOf(second));
    glimmora::test::DispatchQueued();
    ASSERT_EQ(CurrentIndex(), 1) << "a click on a tab turns the page";
    HWND shown = Current();
    clickControl(GetDlgItem(shown, kCheck));
    EXPECT_EQ(IsDlgButtonChecked(shown, kCheck), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(first, kCheck), BST_CHECKED) << "the hidden page kept its own";
    clickControl(GetDlgItem(shown, kCheck));
    EXPECT_EQ(IsDlgButtonChecked(shown, kCheck), BST_UNCHECKED);
}

TEST_F(PropSheets, WizardGoesOnRefusesAndJumps)
{
    // Resource pages, so that a page can name another by its template id.
    static const glimmora::user::DialogResource kRows[]
        = { { 301, &kPageA }, { 302, &kPageB }, { 303, &kPageC }, { 304, &kPage } };
    auto module = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(0x5e11));
    glimmora::user::RegisterDialogResources(module, kRows, std::size(kRows));
    auto pages = Pages(4);
    for (int i = 0; i < 4; ++i) {
        pages[static_cast<size_t>(i)].dwFlags = 0;
        pages[static_cast<size_t>(i)].hInstance = module;
        pages[static_cast<size_t>(i)].pszTemplate = MAKEINTRESOURCE(301 + i);
    }
    Modeless(pages, PSH_WIZARD);
    EXPECT_EQ(GetDlgItem(sheet, IDC_TABCONTROL), nullptr);
    EXPECT_EQ(SendMessage(sheet, PSM_IDTOINDEX, 0, 303), 2);
    HWND back = GetDlgItem(sheet, ID_WIZBACK);
    HWND next = GetDlgItem(sheet, ID_WIZNEXT);
    HWND finish = GetDlgItem(sheet, ID_WIZFINISH);
    SendMessage(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_NEXT);
    EXPECT_FALSE(IsWindowEnabled(back));
    EXPECT_TRUE(IsWindowEnabled(next));
    EXPECT_FALSE(automation::IsVisible(finish));
    log.Take();

    log.answers[{ 0, PSN_WIZNEXT }] = -1; // refused
    Press(ID_WIZNEXT);
    EXPECT_EQ(CurrentIndex(), 0);
    log.answers[{ 0, PSN_WIZNEXT }] = 0;
    log.answers[{ 1, PSN_WIZNEXT }] = 304; // jumps over page 2
    Press(ID_WIZNEXT);
    Press(ID_WIZNEXT);
    EXPECT_EQ(CurrentIndex(), 3);
    EXPECT_EQ(log.Take(),
        (Heard { { 0, PSN_WIZNEXT }, { 0, PSN_WIZNEXT }, { 0, PSN_KILLACTIVE },
            { 1, PSN_SETACTIVE }, { 1, PSN_WIZNEXT }, { 1, PSN_KILLACTIVE },
            { 3, PSN_SETACTIVE } }));

    // Back lands on page 2, which asks to be skipped: page 1.
    log.answers[{ 2, PSN_SETACTIVE }] = -1;
    SendMessage(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
    Press(ID_WIZBACK);
    EXPECT_EQ(CurrentIndex(), 1);
    log.answers.erase({ 2, PSN_SETACTIVE });
    Press(ID_WIZNEXT);
    EXPECT_EQ(CurrentIndex(), 3);

    // Finish replaces Next; a refused finish keeps the wizard.
    SendMessage(sheet, PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_FINISH);
    EXPECT_TRUE(automation::IsVisible(finish));
    EXPECT_FALSE(automation::IsVisible(next));
    log.answers[{ 3, PSN_WIZFINISH }] = TRUE;
    Press(ID_WIZFINISH);
    EXPECT_NE(Current(), nullptr);
    log.answers.clear();
    log.Take();
    Press(ID_WIZFINISH);
    EXPECT_EQ(log.Take(), (Heard { { 3, PSN_WIZFINISH } }));
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(SendMessage(sheet, PSM_GETRESULT, 0, 0), 1);
}

TEST_F(PropSheets, TitleHelpAndPagesAddedOrRemovedLater)
{
    auto pages = Pages(2);
    Modeless(pages, PSH_HASHELP);
    SendMessage(sheet, PSM_SETTITLE, PSH_PROPTITLE, reinterpret_cast<LPARAM>("Harbour"));
    EXPECT_EQ(automation::WindowText(sheet), "Harbour Properties");
    SendMessage(sheet, PSM_SETTITLE, 0, reinterpret_cast<LPARAM>("Album options"));
    EXPECT_EQ(automation::WindowText(sheet), "Album options");
    log.Take();
    Press(IDHELP);
    EXPECT_EQ(log.Take(), (Heard { { 0, PSN_HELP } }));

    // A page added later gets a tab and can be shown; removing the shown one shows another.
    auto more = Pages(3);
    UINT alive = 0;
    more[2].dwFlags |= PSP_USEREFPARENT;
    more[2].pcRefParent = &alive;
    HPROPSHEETPAGE added = CreatePropertySheetPage(&more[2]);
    EXPECT_EQ(alive, 1u);
    ASSERT_TRUE(SendMessage(sheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(added)));
    HWND tab = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETTABCONTROL, 0, 0));
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(sheet, PSM_PAGETOINDEX, 0, reinterpret_cast<LPARAM>(added)), 2);
    EXPECT_TRUE(SendMessage(sheet, PSM_SETCURSEL, 0, reinterpret_cast<LPARAM>(added)));
    EXPECT_EQ(CurrentIndex(), 2);
    HWND gone = Current();
    log.Take();
    SendMessage(sheet, PSM_REMOVEPAGE, 2, 0);
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(alive, 0u); // the removed page is freed
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    EXPECT_EQ(CurrentIndex(), 1);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(log.Take(), (Heard { { 1, PSN_SETACTIVE } }));
    SendMessage(sheet, PSM_REMOVEPAGE, 9, 0); // past the count: nothing
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 2);
}

TEST_F(PropSheets, BadHeadersAndPagesAreRefused)
{
    EXPECT_EQ(PropertySheet(nullptr), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    auto pages = Pages(2);
    PROPSHEETHEADER h = Header(pages, PSH_MODELESS);
    h.dwSize = 8;
    EXPECT_EQ(PropertySheet(&h), -1);
    h = Header(pages, PSH_MODELESS);
    h.nPages = 0;
    EXPECT_EQ(PropertySheet(&h), -1);
    h.nPages = MAXPROPPAGES + 1;
    EXPECT_EQ(PropertySheet(&h), -1);
    h = Header(pages, PSH_MODELESS);
    h.ppsp = nullptr;
    EXPECT_EQ(PropertySheet(&h), -1);
    auto broken = Pages(2);
    broken[1].pResource = nullptr; // no template
    h = Header(broken, PSH_MODELESS);
    EXPECT_EQ(PropertySheet(&h), -1);
    broken = Pages(2);
    broken[1].dwSize = 4;
    h = Header(broken, PSH_MODELESS);
    EXPECT_EQ(PropertySheet(&h), -1);

    // Handles: a null one fails the sheet; the others are freed with it (ASan would tell).
    EXPECT_EQ(CreatePropertySheetPage(nullptr), nullptr);
    EXPECT_EQ(CreatePropertySheetPage(&broken[1]), nullptr);
    EXPECT_FALSE(DestroyPropertySheetPage(nullptr));
    HPROPSHEETPAGE handles[2] { CreatePropertySheetPage(&pages[0]), nullptr };
    ASSERT_NE(handles[0], nullptr);
    PROPSHEETHEADER byHandle {};
    byHandle.dwSize = sizeof byHandle;
    byHandle.dwFlags = PSH_MODELESS;
    byHandle.nPages = 2;
    byHandle.phpage = handles;
    EXPECT_EQ(PropertySheet(&byHandle), -1);
    HPROPSHEETPAGE spare = CreatePropertySheetPage(&pages[1]);
    EXPECT_TRUE(DestroyPropertySheetPage(spare));

    // A start page past the count starts at the first.
    h = Header(pages, PSH_MODELESS);
    h.nStartPage = 9;
    sheet = reinterpret_cast<HWND>(PropertySheet(&h));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(CurrentIndex(), 0);
    EXPECT_EQ(SendMessage(sheet, PSM_INDEXTOHWND, 5, 0), 0);
    EXPECT_EQ(SendMessage(sheet, PSM_SETCURSELID, 0, 999), FALSE);
}

} // namespace
