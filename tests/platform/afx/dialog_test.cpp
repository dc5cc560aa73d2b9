// tests/platform/afx/dialog_test.cpp
//
// CDialog and dialog data exchange driven through the automation interface as a person would:
// values going into the controls and back out, a failed check that shows its message box
// and keeps the dialog with the focus on the failing control, Cancel leaving the data alone,
// modeless dialogs, and notifications reaching the dialog's message map.
#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

// Runs dialogs built from in-memory templates, fills and operates their controls through the
// automation interface, and checks the data members afterwards. A modal test queues a responder
// before DoModal; it runs while the dialog is up, sets values and clicks a button, and the members
// are compared once DoModal has returned. Modeless tests call the exchange directly. Answers for
// message boxes are queued in advance too, because a box opens inside the call that fails. The
// fixture checks that no queued answer or responder is left over.
enum : WORD {
    IDC_NAME = 100,
    IDC_AGE,
    IDC_RATIO,
    IDC_PRINT,
    IDC_SMALL,
    IDC_MEDIUM,
    IDC_LARGE,
    IDC_KIND,
    IDC_PLACE,
    IDC_COUNT,
};

// The order of the rows is the tab order, which the modeless test relies on when it steps from age
// to ratio. WS_GROUP on Small opens the radio group and WS_GROUP on the combo box closes it.
// Positions and sizes are in dialog units, not pixels.
const DLGITEMTEMPLATE kItems[] = {
    { "Edit", "", IDC_NAME, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 5, 5, 100,
        12 },
    { "Edit", "", IDC_AGE, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 20, 40, 12 },
    { "Edit", "", IDC_RATIO, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 50, 20, 40, 12 },
    { "Button", "&Print", IDC_PRINT, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 5, 35, 60, 10 },
    { "Button", "&Small", IDC_SMALL, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 5,
        50, 50, 10 },
    { "Button", "&Medium", IDC_MEDIUM, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 60, 50, 10 },
    { "Button", "&Large", IDC_LARGE, WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 70, 50, 10 },
    { "ComboBox", "", IDC_KIND, WS_VISIBLE | WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST | WS_VSCROLL,
        0, 70, 50, 60, 60 },
    { "ListBox", "", IDC_PLACE, WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 0, 70, 65, 60,
        40 },
    { "Edit", "", IDC_COUNT, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 85, 40, 12 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 140, 5, 50, 14 },
    { "Button", "Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 140, 22, 50, 14 },
};
// There is no WS_VISIBLE here, so a modeless dialog has to be shown explicitly. The item count is
// taken from the array and follows when rows are added.
const DLGTEMPLATE kTemplate = { WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0,
    "Album details", 8, "Sans", 0, 0, 200, 110, kItems, static_cast<WORD>(std::size(kItems)) };

class CDetailsDlg : public CDialog {
public:
    // The template is handed over without being built into a window; that happens in DoModal. It
    // is a constant at namespace level and outlives each dialog.
    CDetailsDlg() { InitModalIndirect(&kTemplate); }

    // The start values of the members double as the expected first contents of the controls.
    CString m_strName = "Holiday";
    int m_nAge = 7;
    double m_dRatio = 1.5;
    int m_bPrint = 1;
    // Index of the checked button within its radio group: 0 small, 1 medium, 2 large.
    int m_nSize = 1;
    CString m_strKind = "Travel";
    // Empty, so no list entry matches and the list box starts without a selection.
    CString m_strPlace;
    UINT m_nCount = 12;
    // Records the calls in order, so a test can see when a notification arrived and not only that
    // it did.
    std::vector<std::string> log;

    BOOL OnInitDialog() override
    {
        // The lists must be filled before the base call at the end, because that call copies the
        // members into the controls. "Travel" can be selected only once it is in the box.
        for (const char* kind : { "Family", "Travel", "Work" })
            SendDlgItemMessage(IDC_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind));
        for (const char* place : { "Home", "Lake", "Sea" })
            SendDlgItemMessage(IDC_PLACE, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(place));
        log.push_back("init");
        return CDialog::OnInitDialog();
    }
    // Runs in both directions; pDX says whether members go to the controls or come back. Each DDV_
    // check must directly follow the DDX_ call for its control, since a failed check puts the
    // focus on the control exchanged last. A failure ends the exchange, so members read before it
    // keep their new values and the later ones stay untouched.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, m_strName);
        DDV_MaxChars(pDX, m_strName, 10);
        DDX_Text(pDX, IDC_AGE, m_nAge);
        DDV_MinMaxInt(pDX, m_nAge, 0, 150);
        DDX_Text(pDX, IDC_RATIO, m_dRatio);
        DDV_MinMaxDouble(pDX, m_dRatio, 0.5, 4.0);
        DDX_Check(pDX, IDC_PRINT, m_bPrint);
        // Names only the first button of the group; the group's other buttons are found through
        // the WS_GROUP marks in the template.
        DDX_Radio(pDX, IDC_SMALL, m_nSize);
        DDX_CBString(pDX, IDC_KIND, m_strKind);
        DDX_LBString(pDX, IDC_PLACE, m_strPlace);
        DDX_Text(pDX, IDC_COUNT, m_nCount);
    }
    void OnPrintClicked() { log.push_back("print clicked"); }
    void OnPlaceChanged() { log.push_back("place changed"); }

protected:
    DECLARE_MESSAGE_MAP()
};
// Only the check box and the list box are mapped. Clicks on the radio buttons therefore leave no
// trace in the log.
BEGIN_MESSAGE_MAP(CDetailsDlg, CDialog)
ON_BN_CLICKED(IDC_PRINT, OnPrintClicked)
ON_LBN_SELCHANGE(IDC_PLACE, OnPlaceChanged)
END_MESSAGE_MAP()

// Runs what the dialog's thread has queued, as its modal loop would.
void Pump(HWND dialog)
{
    MSG msg;
    // PeekMessage returns as soon as the queue is empty, so the loop ends; GetMessage would wait
    // for the next message.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Keyboard handling of the dialog comes first. A message it has taken must not be
        // dispatched a second time.
        if (!IsDialogMessage(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

HWND Item(HWND dialog, int id)
{
    return automation::FindWindowByControlId(dialog, id);
}

// The responders, answers and records live outside the tests, so SetUp clears what an earlier test
// may have left there.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        automation::ClearMessageBoxResponders();
        automation::ClearShownMessageBoxes();
        automation::ClearDialogResponders();
    }
    void TearDown() override
    {
        // The clear functions return how many entries were still waiting. Anything but 0 means an
        // expected box or dialog never came up.
        EXPECT_EQ(automation::ClearMessageBoxResponders(), 0u);
        EXPECT_EQ(automation::ClearDialogResponders(), 0u);
        CWnd::DeleteTempMap();
    }
};

TEST_F(DialogTest, ValuesGoIntoTheControlsAndComeBackOnOk)
{
    CDetailsDlg dlg;
    // Has to be queued before DoModal, which does not return until the dialog ends. The captured
    // dialog object outlives the call, so the reference stays valid.
    automation::PushDialogResponder([&](HWND dialog) {
        EXPECT_EQ(CWnd::FromHandlePermanent(dialog), &dlg);
        EXPECT_EQ(automation::WindowText(Item(dialog, IDC_NAME)), "Holiday");
        EXPECT_EQ(automation::WindowText(Item(dialog, IDC_AGE)), "7");
        EXPECT_EQ(automation::WindowText(Item(dialog, IDC_RATIO)), "1.5");
        EXPECT_EQ(automation::CheckState(Item(dialog, IDC_PRINT)), BST_CHECKED);
        // m_nSize is 1, so the second button of the group is checked and the first is not.
        EXPECT_EQ(automation::CheckState(Item(dialog, IDC_SMALL)), BST_UNCHECKED);
        EXPECT_EQ(automation::CheckState(Item(dialog, IDC_MEDIUM)), BST_CHECKED);
        EXPECT_EQ(automation::SelectedItems(Item(dialog, IDC_KIND)), std::vector<int> { 1 });
        EXPECT_TRUE(automation::SelectedItems(Item(dialog, IDC_PLACE)).empty());
        EXPECT_EQ(automation::WindowText(Item(dialog, IDC_COUNT)), "12");

        automation::SetText(Item(dialog, IDC_NAME), "Winter");
        // Spaces around a number are accepted; the member receives 42.
        automation::SetText(Item(dialog, IDC_AGE), " 42 ");
        automation::SetText(Item(dialog, IDC_RATIO), "2.25");
        // The box starts checked and toggles itself, so the member ends up as 0.
        automation::Click(Item(dialog, IDC_PRINT));
        automation::Click(Item(dialog, IDC_LARGE));
        automation::Select(Item(dialog, IDC_KIND), 2);
        automation::Select(Item(dialog, IDC_PLACE), 1);
        // Too large for a signed 32-bit integer, whose limit is 2147483647, but within the
        // unsigned range.
        automation::SetText(Item(dialog, IDC_COUNT), "3000000000");
        // Clicks are handled in the order they were posted, so OK comes after the check box and
        // the radio button and collects their new states.
        automation::Click(Item(dialog, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The window is gone when DoModal returns while the object and its data live on.
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_strName, "Winter");
    EXPECT_EQ(dlg.m_nAge, 42);
    EXPECT_DOUBLE_EQ(dlg.m_dRatio, 2.25);
    EXPECT_EQ(dlg.m_bPrint, 0);
    EXPECT_EQ(dlg.m_nSize, 2);
    EXPECT_EQ(dlg.m_strKind, "Work");
    EXPECT_EQ(dlg.m_strPlace, "Lake");
    EXPECT_EQ(dlg.m_nCount, 3000000000u);
    // Select notifies at once; clicks are posted and come when the loop runs.
    EXPECT_EQ(dlg.log, (std::vector<std::string> { "init", "place changed", "print clicked" }));
    EXPECT_TRUE(automation::ShownMessageBoxes().empty());
}

TEST_F(DialogTest, AFailedCheckTellsTheUserAndKeepsTheDialogOnTheControl)
{
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    // Covers text out of range, text that is no number, empty text and overflow. "4x" is refused
    // although it starts with a digit, and 99999999999 does not fit an int and is refused rather
    // than wrapped. The name has 18 characters against a limit of 10.
    const Case cases[] = {
        { IDC_AGE, "200", "Please enter an integer between 0 and 150." },
        { IDC_AGE, "4x", "Please enter an integer." },
        { IDC_AGE, "", "Please enter an integer." },
        { IDC_AGE, "99999999999", "Please enter an integer." },
        { IDC_RATIO, "9", "Please enter a number between 0.5 and 4." },
        { IDC_RATIO, "half", "Please enter a number." },
        { IDC_NAME, "A much longer name", "Enter no more than 10 characters." },
        { IDC_COUNT, "-1", "Please enter a positive integer." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each pass expects exactly one box, so those of the previous pass must go first.
        automation::ClearShownMessageBoxes();
        CDetailsDlg dlg;
        // The failing check opens its box inside the handling of OK, so the answer must already be
        // waiting.
        automation::PushMessageBoxAnswer(IDOK);
        automation::PushDialogResponder([&](HWND dialog) {
            HWND bad = Item(dialog, c.id);
            automation::SetText(bad, c.text);
            // Moves the focus elsewhere, so that finding it on the bad control later proves the
            // failed check put it there.
            SetFocus(Item(dialog, IDC_PRINT));
            automation::Click(Item(dialog, IDOK));
            // The click is only posted, and the dialog's own loop stands still while this
            // responder runs. Without pumping, the checks below would look before OK was handled.
            Pump(dialog);
            const auto boxes = automation::ShownMessageBoxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(boxes[0].owner, dialog);
            EXPECT_TRUE(automation::IsVisible(dialog));
            EXPECT_EQ(automation::FocusedWindow(), bad);
            // The edit's text is selected, ready to be typed over.
            DWORD start = 0, end = 0;
            SendMessage(
                bad, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, 0u);
            // The selection runs to the end of the text; for the empty entry both ends are 0.
            EXPECT_EQ(end, std::string(c.text).size());
            // Put right, OK goes through.
            automation::SetText(Item(dialog, IDC_AGE), "8");
            // The values are set whichever case is running, so the same lines repair any of them.
            automation::SetText(Item(dialog, IDC_RATIO), "1");
            automation::SetText(Item(dialog, IDC_NAME), "Short");
            automation::SetText(Item(dialog, IDC_COUNT), "5");
            // Not pumped this time: the modal loop handles the click after the responder has
            // returned, and this OK ends the dialog.
            automation::Click(Item(dialog, IDOK));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_nAge, 8);
        EXPECT_EQ(dlg.m_strName, "Short");
        // Still the one box from the failed attempt, so the second OK passed without a complaint.
        EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);
    }
}

TEST_F(DialogTest, CancelLeavesTheDataAsItWas)
{
    // Escape and the Cancel button must behave alike, so both go through the same checks.
    for (bool byEscape : { false, true }) {
        CDetailsDlg dlg;
        automation::PushDialogResponder([&](HWND dialog) {
            automation::SetText(Item(dialog, IDC_NAME), "Changed");
            // Would fail the integer check if Cancel collected the data. The empty list of boxes
            // below shows that no exchange took place.
            automation::SetText(Item(dialog, IDC_AGE), "not a number");
            automation::Click(Item(dialog, IDC_SMALL));
            if (byEscape)
                automation::PressKey(Item(dialog, IDC_NAME), VK_ESCAPE);
            else
                automation::Click(Item(dialog, IDCANCEL));
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_strName, "Holiday");
        EXPECT_EQ(dlg.m_nAge, 7);
        // Small was clicked, which would have made this 0 had the value been collected.
        EXPECT_EQ(dlg.m_nSize, 1);
        EXPECT_TRUE(automation::ShownMessageBoxes().empty());
    }
}

TEST_F(DialogTest, ModelessDialogMovesFocusAndExchangesOnRequest)
{
    CDetailsDlg dlg;
    // Returns with the dialog standing and runs no loop of its own, so the test carries on
    // directly and needs no responder.
    ASSERT_TRUE(dlg.CreateIndirect(&kTemplate));
    ASSERT_NE(dlg.m_hWnd, nullptr);
    dlg.ShowWindow(SW_SHOW); // hidden controls are no tab stops
    // OnInitDialog has already run by the time the create call returns.
    EXPECT_EQ(dlg.log, std::vector<std::string> { "init" });
    EXPECT_EQ(dlg.GetDlgItem(IDC_NAME)->m_hWnd, Item(dlg.m_hWnd, IDC_NAME));
    EXPECT_EQ(dlg.GetDlgItem(999), nullptr);

    dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_AGE));
    EXPECT_EQ(GetFocus(), Item(dlg.m_hWnd, IDC_AGE));
    // The next tab stop after age is ratio, the row that follows it in the template.
    dlg.NextDlgCtrl();
    EXPECT_EQ(GetFocus(), Item(dlg.m_hWnd, IDC_RATIO));
    dlg.PrevDlgCtrl();
    EXPECT_EQ(GetFocus(), Item(dlg.m_hWnd, IDC_AGE));

    dlg.m_strName = "Spring";
    dlg.m_strPlace = "Sea";
    // FALSE copies members to controls. "Sea" was added third, so it is selected as index 2.
    dlg.UpdateData(FALSE);
    EXPECT_EQ(automation::WindowText(Item(dlg.m_hWnd, IDC_NAME)), "Spring");
    EXPECT_EQ(automation::SelectedItems(Item(dlg.m_hWnd, IDC_PLACE)), std::vector<int> { 2 });

    automation::SetText(Item(dlg.m_hWnd, IDC_AGE), "500");
    // UpdateData shows the box before it returns, so its answer is queued beforehand.
    automation::PushMessageBoxAnswer(IDOK);
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_nAge, 500); // the member was read before the check refused it
    EXPECT_EQ(GetFocus(), Item(dlg.m_hWnd, IDC_AGE));

    // Kept aside because the object's own handle is null after the window is destroyed.
    HWND hwnd = dlg.m_hWnd;
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// A dialog whose initialisation moved it to a point of the screen (x < 0: it stays put).
class CSelfPlacedDlg : public CDialog {
public:
    // A negative x is the mark for "do not move"; y is not looked at then.
    explicit CSelfPlacedDlg(POINT moveTo)
        : m_moveTo(moveTo)
    {
    }
    BOOL OnInitDialog() override
    {
        // Size and stacking order are left alone, so a change of position is the only sign that
        // the dialog placed itself.
        if (m_moveTo.x >= 0)
            SetWindowPos(nullptr, m_moveTo.x, m_moveTo.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return CDialog::OnInitDialog();
    }
    POINT m_moveTo;
};

// A dialog comes up centred over its owner, or over the work area without a visible owner,
// and never off the work area; one that placed itself while it started stays there. The
// template's own position would put it at the owner's corner.
TEST_F(DialogTest, ADialogComesUpCentredOverItsOwnerUnlessItPlacedItself)
{
    RECT screen {};
    // Both the area for centring without a visible owner and the limit that the result is clamped
    // to.
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &screen, 0));
    struct Case {
        const char* what;
        RECT owner; // empty: no owner
        BOOL ownerVisible;
        POINT moveTo;
    };
    const Case kCases[] = {
        { "over a visible owner", { 200, 100, 900, 600 }, TRUE, { -1, -1 } },
        { "without an owner", {}, FALSE, { -1, -1 } },
        { "over a hidden owner: the work area", { 200, 100, 900, 600 }, FALSE, { -1, -1 } },
        { "over a small owner in the corner: kept on the work area", { 0, 0, 60, 40 }, TRUE,
            { -1, -1 } },
        { "placed by itself", { 200, 100, 900, 600 }, TRUE, { 31, 47 } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        HWND owner = nullptr;
        if (!IsRectEmpty(&c.owner)) {
            // The rectangle holds edges while CreateWindowEx takes a size, hence the subtractions.
            // WS_VISIBLE is what separates the visible owner from the hidden one.
            owner
                = CreateWindowEx(0, "Static", "owner", WS_POPUP | (c.ownerVisible ? WS_VISIBLE : 0),
                    c.owner.left, c.owner.top, c.owner.right - c.owner.left,
                    c.owner.bottom - c.owner.top, nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(owner, nullptr);
        }
        CSelfPlacedDlg dlg(c.moveTo);
        // The owner was made with the plain API and has no object of its own, so FromHandle
        // supplies a temporary one.
        ASSERT_TRUE(dlg.CreateIndirect(&kTemplate, owner ? CWnd::FromHandle(owner) : nullptr));
        RECT box {};
        GetWindowRect(dlg.m_hWnd, &box);
        // The template is in dialog units that scale with the font, so the pixel size is measured
        // and not assumed.
        const LONG width = box.right - box.left, height = box.bottom - box.top;
        if (c.moveTo.x >= 0) {
            EXPECT_EQ(box.left, c.moveTo.x);
            EXPECT_EQ(box.top, c.moveTo.y);
        } else {
            const RECT around = c.ownerVisible ? c.owner : screen;
            // With a width of 300, the owner from 200 to 900 gives 200 + (700 - 300) / 2 = 400.
            // The small owner from 0 to 60 gives -120, which the clamp raises to the left edge of
            // the work area.
            const LONG x = std::clamp(around.left + (around.right - around.left - width) / 2,
                screen.left, screen.right - width);
            const LONG y = std::clamp(around.top + (around.bottom - around.top - height) / 2,
                screen.top, screen.bottom - height);
            EXPECT_EQ(box.left, x);
            EXPECT_EQ(box.top, y);
            EXPECT_GE(box.left, screen.left);
            EXPECT_GE(box.top, screen.top);
        }
        // The dialog goes before its owner, since destroying an owner window also destroys the
        // windows it owns.
        dlg.DestroyWindow();
        if (owner)
            DestroyWindow(owner);
    }
}

// Covers an id that no template is registered for and a dialog that was given no template at all.
// DoModal answers -1 for both, which can't be mistaken for IDOK or IDCANCEL.
TEST_F(DialogTest, ATemplateNobodyHasIsRefused)
{
    CDialog dlg(4242);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(4242));
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    CDialog empty;
    EXPECT_EQ(empty.DoModal(), -1);
}

// A DDX_ call naming a control the dialog does not have is a program fault: UpdateData
// reports it and answers FALSE instead of crashing.
class CWrongIdDlg : public CDialog {
public:
    // The template is a valid one; only the id used in the exchange, 4321, is absent from it.
    CWrongIdDlg() { InitModalIndirect(&kTemplate); }
    int value = 0;
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 4321, value); }
};

TEST_F(DialogTest, ExchangeWithAMissingControlFailsCleanly)
{
    CWrongIdDlg dlg;
    // Two answers, because the exchange fails twice: once while the dialog fills its controls on
    // creation, and once in the explicit UpdateData.
    automation::PushMessageBoxAnswer(IDOK);
    automation::PushMessageBoxAnswer(IDOK);
    // The failed fill does not stop the creation; the dialog still comes up.
    ASSERT_TRUE(dlg.CreateIndirect(&kTemplate));
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_EQ(automation::ShownMessageBoxes().size(), 2u); // one from OnInitDialog's fill
    dlg.DestroyWindow();
}

// ---- a dialog by id: the other exchanges and notifications -------------------------------

enum : WORD {
    IDD_PICTURE = 7100,
    IDC_SORT = 400,
    IDC_FOLDER,
    IDC_QUALITY,
    IDC_SPEED,
    IDC_FILES,
};

// One control for each kind of exchange the first dialog does not use. There is no Cancel button,
// so the test leaves through OK.
const DLGITEMTEMPLATE kPictureItems[] = {
    { "ComboBox", "", IDC_SORT, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0, 5, 5, 80, 60 },
    { "ListBox", "", IDC_FOLDER, WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, 0, 5, 22, 80, 40 },
    { TRACKBAR_CLASS, "", IDC_QUALITY, WS_VISIBLE | WS_TABSTOP, 0, 90, 5, 80, 14 },
    { "ScrollBar", "", IDC_SPEED, WS_VISIBLE | SBS_HORZ, 0, 90, 22, 80, 10 },
    { WC_LISTVIEW, "", IDC_FILES, WS_VISIBLE | WS_TABSTOP | LVS_REPORT, 0, 90, 36, 80, 40 },
    { "Button", "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 180, 5, 40, 14 },
};
const DLGTEMPLATE kPictureTemplate = { WS_POPUP | WS_CAPTION | DS_SETFONT, 0, "Picture", 8, "Sans",
    0, 0, 230, 90, kPictureItems, static_cast<WORD>(std::size(kPictureItems)) };

class CPictureDlg : public CDialog {
public:
    // Stores just the id. A template must be registered under it before DoModal can build the
    // window.
    CPictureDlg()
        : CDialog(IDD_PICTURE)
    {
    }
    // These are positions in the lists filled below: 2 is "Size" and 1 is "Pictures".
    int m_nSort = 2;
    int m_nFolder = 1;
    int m_nQuality = 30;
    int m_nSpeed = 4;
    // Has no window until DDX_Control attaches it during the first exchange, and loses it again
    // with the dialog.
    CListCtrl m_files;
    // Indexes of list view rows that became selected, in order.
    std::vector<int> changed;

    BOOL OnInitDialog() override
    {
        // Entries and ranges come before the base call, which sets the selections and positions
        // from the members. An index can't be selected before its entry exists, and a position is
        // held within the range in force.
        for (const char* s : { "Name", "Date", "Size" })
            SendDlgItemMessage(IDC_SORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        for (const char* s : { "Home", "Pictures" })
            SendDlgItemMessage(IDC_FOLDER, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendDlgItemMessage(IDC_QUALITY, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
        ::SetScrollRange(::GetDlgItem(m_hWnd, IDC_SPEED), SB_CTL, 0, 10, FALSE);
        // The base call runs the first exchange, so m_files may be used only after it. Its answer
        // about the focus is kept and returned at the end.
        const BOOL focus = CDialog::OnInitDialog();
        // DDX_Control attached the list view: it is driven through its class.
        m_files.InsertColumn(0, "File", LVCFMT_LEFT, 80);
        m_files.InsertItem(0, "a.jpg");
        m_files.InsertItem(1, "b.jpg");
        return focus;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_CBIndex(pDX, IDC_SORT, m_nSort);
        DDX_LBIndex(pDX, IDC_FOLDER, m_nFolder);
        DDX_Slider(pDX, IDC_QUALITY, m_nQuality);
        DDX_Scroll(pDX, IDC_SPEED, m_nSpeed);
        // Attaches the object to the window on the first exchange. Later exchanges, such as the
        // one on OK, find it attached and leave it alone.
        DDX_Control(pDX, IDC_FILES, m_files);
    }
    void OnFileChanged(NMHDR* pNotifyStruct, LRESULT* pResult)
    {
        auto* change = reinterpret_cast<NMLISTVIEW*>(pNotifyStruct);
        // The notification also reports changes that select nothing, such as an item losing its
        // selection, so only those that carry the selected bit are recorded.
        if (change->uNewState & LVIS_SELECTED)
            changed.push_back(change->iItem);
        *pResult = 0;
    }

protected:
    DECLARE_MESSAGE_MAP()
};
// ON_NOTIFY matches the notification code together with the control's id; the same code from
// another list view would not arrive here.
BEGIN_MESSAGE_MAP(CPictureDlg, CDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_FILES, OnFileChanged)
END_MESSAGE_MAP()

TEST_F(DialogTest, DialogByIdExchangesIndexesPositionsAndNotifies)
{
    // Static, so the row outlives the test along with the template it points to.
    static const glimmora::user::DialogResource rows[] = { { IDD_PICTURE, &kPictureTemplate } };
    glimmora::user::RegisterDialogResources(nullptr, rows, std::size(rows));
    automation::ClearShownDialogs();
    CPictureDlg dlg;
    automation::PushDialogResponder([&](HWND dialog) {
        EXPECT_EQ(automation::SelectedItems(Item(dialog, IDC_SORT)), std::vector<int> { 2 });
        EXPECT_EQ(automation::SelectedItems(Item(dialog, IDC_FOLDER)), std::vector<int> { 1 });
        EXPECT_EQ(SendMessage(Item(dialog, IDC_QUALITY), TBM_GETPOS, 0, 0), 30);
        EXPECT_EQ(GetScrollPos(Item(dialog, IDC_SPEED), SB_CTL), 4);
        // The permanent lookup finds the dialog's member itself, which proves that DDX_Control
        // joined it to the existing window.
        EXPECT_EQ(CWnd::FromHandlePermanent(Item(dialog, IDC_FILES)), &dlg.m_files);
        EXPECT_EQ(dlg.m_files.GetItemCount(), 2);

        automation::Select(Item(dialog, IDC_SORT), 0);
        automation::Select(Item(dialog, IDC_FOLDER), 0);
        // Sets the trackbar directly in its window. The member still holds 30 until OK collects
        // the 75.
        SendMessage(Item(dialog, IDC_QUALITY), TBM_SETPOS, TRUE, 75);
        SetScrollPos(Item(dialog, IDC_SPEED), SB_CTL, 9, TRUE);
        // The list view notifies its parent, and the dialog's map passes that on to OnFileChanged.
        dlg.m_files.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        automation::Click(Item(dialog, IDOK));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nSort, 0);
    EXPECT_EQ(dlg.m_nFolder, 0);
    EXPECT_EQ(dlg.m_nQuality, 75);
    EXPECT_EQ(dlg.m_nSpeed, 9);
    // Just the one selection: inserting the two files earlier left no entry.
    EXPECT_EQ(dlg.changed, std::vector<int> { 1 });
    EXPECT_EQ(dlg.m_files.m_hWnd, nullptr); // gone with its dialog
    const auto shown = automation::ShownDialogs();
    // The record must not be empty, or back() below would be undefined.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().templateId, IDD_PICTURE);
    EXPECT_EQ(shown.back().result, IDOK);
}

} // namespace
