// tests/player/windows/option_pages_test.cpp
//
// The setup sheet and its pages on the headless display, driven as a person would: each page
// shows the fields of the settings it is given, OK writes what the controls hold (values the
// page does not know are written as its default), a value out of range keeps the sheet open
// with a beep and writes nothing, Cancel writes nothing; without a show only the player-wide
// pages come, with their hint. Each page's picture is saved for a look.
#include "player/windows/option_pages.h"

#include "tests/support/temp_home.h"

#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using glimmora::test::HomePath;
namespace automation = glimmora::automation;

namespace {

// Drains the thread's message queue and returns as soon as it is empty, so it never waits. The
// helpers below call it after each action, because work that a page or the sheet posts to itself
// would otherwise still be pending when a test reads the controls.
void OptionPagesPump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// The page of dialog id made current (as its tab would); its window.
HWND GoToPage(HWND sheet, int id)
{
    // The sheet's tab order when a show is open; a page's place in this array is the index sent
    // with PSM_SETCURSEL, so the array has to change along with the order of the pages.
    const int withShow[] = { kShowPageId, kTransitionsPageId, kCaptionsPageId, kAudioPageId,
        kToolbarPageId, kMiscPageId };
    HWND tab = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETTABCONTROL, 0, 0));
    // The number of tabs tells which kind of sheet is up: six with a show, otherwise the two
    // player-wide pages.
    const bool all = SendMessage(tab, TCM_GETITEMCOUNT, 0, 0) == 6;
    int index = 0;
    if (all) {
        while (index < 6 && withShow[index] != id)
            ++index;
    } else {
        // Without a show the Toolbar page is index 0 and the Misc page index 1; an id other than
        // kMiscPageId ends on the Toolbar page.
        index = id == kMiscPageId ? 1 : 0;
    }
    // The window is asked for only after the switch and the pump, so the result belongs to the
    // page now current. If the sheet refuses to switch, the caller gets the page that stayed.
    SendMessage(sheet, PSM_SETCURSEL, static_cast<WPARAM>(index), 0);
    OptionPagesPump();
    return reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

bool Checked(HWND page, int id)
{
    return automation::CheckState(GetDlgItem(page, id)) == BST_CHECKED;
}

bool Enabled(HWND page, int id)
{
    return automation::IsEnabled(GetDlgItem(page, id));
}

// Clicks through the automation layer rather than setting the check state, so the page's own
// handler runs and enables or disables the dependent controls before the next check.
void Click(HWND page, int id)
{
    automation::Click(GetDlgItem(page, id));
    OptionPagesPump();
}

// TRUE when OK closed the sheet; otherwise the sheet stays open.
bool PressOk(HWND sheet)
{
    // A page that refuses its values keeps the sheet alive, and PSM_GETCURRENTPAGEHWND then still
    // returns its window. A result of 0 is taken as closed, after which the page handles must not
    // be used again.
    SendMessage(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    OptionPagesPump();
    return SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) == 0;
}

void PressCancel(HWND sheet)
{
    SendMessage(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    OptionPagesPump();
}

// The sheet's picture in the test's home, and in $GLIMMORA_KEEP_PNG_DIR when that is set (to
// look at it after the run).
bool SaveShot(HWND sheet, const std::string& name)
{
    // Paints what is still invalid first, so that the picture shows the state after the last
    // click.
    UpdateWindow(sheet);
    OptionPagesPump();
    bool saved = automation::SaveWindowPng(sheet, HomePath(name));
    // The second save stands left of the && so that it is tried even when the first one failed;
    // the result is true only if both pictures were written.
    if (const char* keep = std::getenv("GLIMMORA_KEEP_PNG_DIR"))
        saved = automation::SaveWindowPng(sheet, std::string(keep) + "/" + name) && saved;
    return saved;
}

// The common starting point of the tests: reset settings with a creation stamp, plus a delay of 7
// and margins of 12 that the Show page test looks for in the edits and again after OK.
ShowSettings ShowWithDefaults()
{
    ShowSettings s;
    s.Reset();
    s.created = 0x01D9000012345678ull;
    s.options.delay = 7;
    s.options.margins = 12;
    return s;
}

// Runs the sheet with a show (or without) over settings; act drives it and ends it.
INT_PTR RunSheet(ShowSettings& settings, BOOL showOpen, const std::function<void(HWND)>& act,
    int* lastPage = nullptr)
{
    // Without lastPage the sheet opens on index 0, which is the Show page when a show is open.
    int last = lastPage ? *lastPage : 0;
    // Responders left over from an earlier run would answer this sheet in place of act, so the
    // list is emptied first.
    automation::ClearDialogResponders();
    // The responder has to be in place before ShowSetupSheet, which returns only when the sheet
    // has ended. That is also why capturing act by reference is fine, and why act must finish with
    // OK or Cancel.
    automation::PushDialogResponder([&](HWND sheet) {
        OptionPagesPump();
        act(sheet);
    });
    const INT_PTR result = ShowSetupSheet(nullptr, settings, showOpen, last);
    if (lastPage)
        *lastPage = last;
    return result;
}

TEST(OptionPages, ShowPageLoadsItsFieldsAndWritesUnknownValuesAsDefaults)
{
    ShowSettings s = ShowWithDefaults();
    // Assigned, not or-ed in, so all other show flags are off; the check that Random is clear
    // depends on it.
    s.options.show = kShowManual | kShowTexture;
    s.options.frame = 7; // no border kind
    s.options.onend = 9; // no end rule
    s.options.bkcolor = RGB(10, 20, 30);
    // The sheet works on a copy; s keeps the unknown values for the second run at the end of the
    // test.
    ShowSettings edited = s;
    const INT_PTR result = RunSheet(edited, TRUE, [&](HWND sheet) {
        HWND page = GoToPage(sheet, kShowPageId);
        EXPECT_EQ(automation::WindowText(GetDlgItem(page, IDC_OPT_DELAY)), "7");
        EXPECT_EQ(automation::WindowText(GetDlgItem(page, IDC_OPT_MARGINS)), "12");
        EXPECT_TRUE(Checked(page, IDC_OPT_MANUAL));
        EXPECT_TRUE(Checked(page, IDC_OPT_TEXTURE));
        EXPECT_FALSE(Checked(page, IDC_OPT_RANDOM));
        EXPECT_TRUE(Checked(page, IDC_OPT_ONEND_EXIT));
        // Frame 7 matches no entry, so the list falls back to entry 0, just as end rule 9 above
        // falls back to the Exit button.
        EXPECT_EQ(SendDlgItemMessage(page, IDC_OPT_BORDER, CB_GETCURSEL, 0, 0), 0); // None
        // Each border but "None" shows its picture from the list's strip.
        HIMAGELIST pictures = reinterpret_cast<HIMAGELIST>(
            SendDlgItemMessage(page, IDC_OPT_BORDER, CBEM_GETIMAGELIST, 0, 0));
        ASSERT_NE(pictures, nullptr);
        // Four pictures serve five entries because "None" has none. Entry i uses picture i - 1:
        // "None" gives -1, "Bump" 0 and "Sunken" 3.
        EXPECT_EQ(ImageList_GetImageCount(pictures), 4);
        const char* const names[] = { "None", "Bump", "Etched", "Raised", "Sunken" };
        for (int i = 0; i < 5; ++i) {
            char text[32] = "";
            COMBOBOXEXITEM item {};
            item.mask = CBEIF_TEXT | CBEIF_IMAGE;
            item.iItem = i;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            ASSERT_TRUE(SendDlgItemMessage(
                page, IDC_OPT_BORDER, CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
            EXPECT_STREQ(text, names[i]);
            EXPECT_EQ(item.iImage, i - 1);
        }
        // Manual advance turns the delay off, and back on when it is cleared.
        EXPECT_FALSE(Enabled(page, IDC_OPT_DELAY));
        Click(page, IDC_OPT_MANUAL);
        EXPECT_TRUE(Enabled(page, IDC_OPT_DELAY));
        // The end rule buttons have consecutive ids and the offset from the first is the value
        // stored, so + 3 is expected back as onend 3.
        Click(page, IDC_OPT_ONEND_EXIT + 3);
        automation::Select(GetDlgItem(page, IDC_OPT_BORDER), 4); // Sunken
        OptionPagesPump();
        EXPECT_TRUE(SaveShot(sheet, "page_show.png"));
        EXPECT_TRUE(PressOk(sheet));
    });
    EXPECT_EQ(result, IDOK);
    // Only the two flags set at the start are compared: Manual went with the click, Texture was
    // left alone and must survive.
    EXPECT_EQ(edited.options.show & (kShowManual | kShowTexture), kShowTexture);
    EXPECT_EQ(edited.options.onend, 3u);
    // The border is stored as a code of its own, not as the list index: entry 4 is written as 10.
    EXPECT_EQ(edited.options.frame, 10u);
    EXPECT_EQ(edited.options.delay, 7u);
    EXPECT_EQ(edited.options.margins, 12u);
    EXPECT_EQ(edited.options.bkcolor, static_cast<DWORD>(RGB(10, 20, 30)));

    // Untouched, unknown values are written as the page's defaults.
    edited = s;
    // Starts again from frame 7 and end rule 9 and presses OK at once. The Show page is the one
    // the sheet opens on, so it has loaded its controls and writes their fallbacks, 0 and 0.
    EXPECT_EQ(RunSheet(edited, TRUE, [](HWND sheet) { EXPECT_TRUE(PressOk(sheet)); }), IDOK);
    EXPECT_EQ(edited.options.frame, 0u);
    EXPECT_EQ(edited.options.onend, 0u);
}

TEST(OptionPages, NumbersOutOfRangeKeepTheSheetOpenAndWriteNothing)
{
    struct Case {
        int edit;
        const char* text;
        bool accepted;
        // The one beep a refusal must make; accepted rows carry 0, which is not compared.
        UINT beep;
    };
    // The rows sit on both sides of each limit: the delay ends at 86400 and refuses 0 and an empty
    // edit, the margins end at 300, the width runs from 1 to 65535. The two pages refuse with
    // different beeps, so a row moved to another page needs its beep changed too.
    const Case cases[] = {
        { IDC_OPT_DELAY, "0", false, 0xFFFFFFFFu },
        { IDC_OPT_DELAY, "", false, 0xFFFFFFFFu },
        { IDC_OPT_DELAY, "86401", false, 0xFFFFFFFFu },
        { IDC_OPT_DELAY, "86400", true, 0 },
        { IDC_OPT_MARGINS, "300", true, 0 },
        { IDC_OPT_MARGINS, "301", false, 0xFFFFFFFFu },
        { IDC_OPT_WIDTH, "65535", true, 0 },
        { IDC_OPT_WIDTH, "65536", false, MB_ICONEXCLAMATION },
        { IDC_OPT_WIDTH, "0", false, MB_ICONEXCLAMATION },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("control ") + std::to_string(c.edit) + " \"" + c.text + "\"");
        const bool misc = c.edit == IDC_OPT_WIDTH;
        ShowSettings s = ShowWithDefaults();
        // Random starts on, so the click further down turns it off: an accepted Show page row must
        // show the flag cleared, a refused one must show it still set.
        s.options.show |= kShowRandom;
        // The width is in the high word and the height in the low word, so 3:2 is 0x00030002. A
        // ratio that is none of the fixed choices lets the Misc page start on custom, where the
        // width and height count.
        s.AspectRatio = 0x00030002; // custom 3:2
        ShowSettings edited = s;
        // The record of beeps outlives a sheet. It is emptied for each row because the whole list
        // is compared afterwards.
        automation::ClearPlayedBeeps();
        bool focused = false;
        const INT_PTR result = RunSheet(edited, TRUE, [&](HWND sheet) {
            HWND page = GoToPage(sheet, misc ? kMiscPageId : kShowPageId);
            if (misc)
                SetDlgItemText(page, IDC_OPT_HEIGHT, "1");
            Click(page, IDC_OPT_RANDOM); // a change that must not be written on failure
            SetDlgItemText(page, c.edit, c.text);
            const bool closed = PressOk(sheet);
            EXPECT_EQ(closed, c.accepted);
            // Goes by what really happened, not by c.accepted: once the sheet has closed, page is
            // a dead handle, even if the row expected a refusal.
            if (closed)
                return;
            // Read before the sheet is cancelled, since the edit and its focus go away with it.
            focused = automation::FocusedWindow() == GetDlgItem(page, c.edit);
            // The sheet stays on the page that refused.
            EXPECT_EQ(
                SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), reinterpret_cast<LRESULT>(page));
            // The refused sheet is still open and RunSheet would not come back without this; it
            // also makes the result IDCANCEL.
            PressCancel(sheet);
        });
        EXPECT_EQ(result, c.accepted ? IDOK : IDCANCEL);
        if (c.accepted) {
            const std::vector<UINT> none;
            EXPECT_EQ(automation::PlayedBeeps(), none);
            // Width 65535 in the high word and the height of 1 typed above in the low word.
            if (misc)
                EXPECT_EQ(edited.AspectRatio, 0xFFFF0001u);
            else
                EXPECT_EQ(edited.options.show & kShowRandom, 0u);
            continue;
        }
        EXPECT_EQ(automation::PlayedBeeps(), std::vector<UINT> { c.beep });
        // The Show page puts the focus into the edit; the Misc page leaves it.
        EXPECT_EQ(focused, !misc);
        // The click on Random happened before the refusal, so an equal show field proves that
        // valid changes are held back together with the bad number.
        EXPECT_EQ(edited.options.show, s.options.show);
        EXPECT_EQ(edited.options.delay, s.options.delay);
        EXPECT_EQ(edited.AspectRatio, s.AspectRatio);
    }
}

// Changes something on three pages and moves between them before cancelling, which shows that
// leaving a page does not write into the caller's settings either.
TEST(OptionPages, CancelWritesNothing)
{
    ShowSettings s = ShowWithDefaults();
    ShowSettings edited = s;
    const INT_PTR result = RunSheet(edited, TRUE, [](HWND sheet) {
        HWND page = GoToPage(sheet, kShowPageId);
        SetDlgItemText(page, IDC_OPT_DELAY, "99");
        page = GoToPage(sheet, kAudioPageId);
        Click(page, IDC_OPT_MUSIC);
        page = GoToPage(sheet, kToolbarPageId);
        Click(page, IDC_OPT_TB_AUTO + 1);
        PressCancel(sheet);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(edited.options.delay, s.options.delay);
    EXPECT_EQ(edited.options.audio, s.options.audio);
    EXPECT_EQ(edited.ToolbarFS, s.ToolbarFS);
}

TEST(OptionPages, TransitionsPageMapsSpeedToTheSliderAndBack)
{
    std::vector<TransitionInfo> catalog;
    CTransitionCatalog::Enumerate(catalog);
    // The cases choose catalog[1], so that a selection of 1 cannot be mistaken for the fallback to
    // the first entry.
    ASSERT_GE(catalog.size(), 2u);
    struct Case {
        DWORD speed;
        LRESULT position;
        DWORD written;
    };
    // The slider runs backwards, from 16 for speed 0 down to 0 for speed 255, and is coarser than
    // the stored speed. An untouched 32 therefore does not come back: it is shown at 13, and 13 is
    // written as 16 * (16 - 13) - 1 = 47. Both ends come back exactly.
    const Case cases[] = { { 32, 13, 47 }, { 0, 16, 0 }, { 255, 0, 255 } };
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed));
        ShowSettings edited = ShowWithDefaults();
        edited.options.show |= kShowTransitions;
        // The second word of the transforms holds the order in which transitions are taken; it
        // must come back unchanged after OK.
        edited.options.transforms.words[1] = kOrderChosen;
        SetChosenTransition(
            edited.options.transforms, TransitionEntry { 0, catalog[1].clsid, 1, c.speed });
        // Starts at -1, which no case expects, so the checks below fail if the sheet was never
        // driven.
        LRESULT position = -1;
        LRESULT selected = -1;
        RunSheet(edited, TRUE, [&](HWND sheet) {
            HWND page = GoToPage(sheet, kTransitionsPageId);
            position = SendDlgItemMessage(page, IDC_OPT_SPEED, TBM_GETPOS, 0, 0);
            selected = SendDlgItemMessage(page, IDC_OPT_TRANSITION, CB_GETCURSEL, 0, 0);
            // The order and direction buttons are numbered from their first id: + 2 is the button
            // for kOrderChosen, and + 1 in the next line is direction 1.
            EXPECT_TRUE(Checked(page, IDC_OPT_ORDER_DEFAULT + 2));
            EXPECT_TRUE(Checked(page, IDC_OPT_DIR_FORWARD + 1));
            // Only this transition: its list is on and "use all" is off.
            EXPECT_TRUE(Enabled(page, IDC_OPT_TRANSITION));
            EXPECT_FALSE(Enabled(page, IDC_OPT_USEALL));
            EXPECT_TRUE(PressOk(sheet));
        });
        EXPECT_EQ(position, c.position);
        // The list follows the order of CTransitionCatalog::Enumerate, so its index can be
        // compared with the catalog's.
        EXPECT_EQ(selected, 1);
        const TransitionEntry chosen = ChosenTransition(edited.options.transforms);
        EXPECT_EQ(chosen.speed, c.written);
        EXPECT_EQ(chosen.direction, 1u);
        EXPECT_EQ(std::memcmp(&chosen.clsid, &catalog[1].clsid, sizeof chosen.clsid), 0);
        EXPECT_EQ(edited.options.transforms.words[1], static_cast<DWORD>(kOrderChosen));
    }

    // A transition that is not installed: the first entry is offered and stored; switching
    // transitions off turns every other control off.
    ShowSettings edited = ShowWithDefaults();
    edited.options.show |= kShowTransitions;
    CLSID missing {};
    // A class id of repeated 0xAB bytes stands for a transition that the catalog does not list.
    std::memset(&missing, 0xAB, sizeof missing);
    SetChosenTransition(edited.options.transforms, TransitionEntry { 0, missing, 0, 32 });
    RunSheet(edited, TRUE, [&](HWND sheet) {
        HWND page = GoToPage(sheet, kTransitionsPageId);
        EXPECT_EQ(SendDlgItemMessage(page, IDC_OPT_TRANSITION, CB_GETCURSEL, 0, 0), 0);
        // The flag was set above, so this click turns transitions off; the second click below
        // turns them on again before OK, which the last check of the test relies on.
        Click(page, IDC_OPT_TRANSITIONS);
        for (int id : { static_cast<int>(IDC_OPT_ORDER_DEFAULT),
                 static_cast<int>(IDC_OPT_TRANSITION), static_cast<int>(IDC_OPT_SPEED),
                 static_cast<int>(IDC_OPT_DIR_FORWARD), static_cast<int>(IDC_OPT_USEALL) })
            EXPECT_FALSE(Enabled(page, id)) << id;
        Click(page, IDC_OPT_TRANSITIONS);
        EXPECT_TRUE(SaveShot(sheet, "page_transitions.png"));
        EXPECT_TRUE(PressOk(sheet));
    });
    const TransitionEntry chosen = ChosenTransition(edited.options.transforms);
    // The first entry is stored although nobody picked it: OK writes what the list shows, and the
    // missing id is lost.
    EXPECT_EQ(std::memcmp(&chosen.clsid, &catalog[0].clsid, sizeof chosen.clsid), 0);
    EXPECT_NE(edited.options.show & kShowTransitions, 0u);
}

TEST(OptionPages, CaptionsPageKeepsThePlacementWhileCaptionsAreOff)
{
    ShowSettings edited = ShowWithDefaults();
    edited.options.show &= ~kShowCaptions;
    edited.options.captions.vertical = 2;
    // An opacity of 200 is neither opaque nor the value the page writes. It shows as a ticked
    // Transparent box and is written back as 96, even with captions off.
    edited.options.captions.opacity = 200;
    edited.options.captions.backColor = RGB(0, 0, 128);
    RunSheet(edited, TRUE, [&](HWND sheet) {
        HWND page = GoToPage(sheet, kCaptionsPageId);
        EXPECT_TRUE(Checked(page, IDC_OPT_CAP_NONE));
        EXPECT_TRUE(Checked(page, IDC_OPT_CAP_TRANSPARENT));
        EXPECT_TRUE(Checked(page, IDC_OPT_CAP_BACK));
        EXPECT_FALSE(Enabled(page, IDC_OPT_CAP_FONT));
        EXPECT_FALSE(Enabled(page, IDC_OPT_CAP_BACKCOLOR));
        EXPECT_TRUE(PressOk(sheet));
    });
    // Choosing None clears only the flag. The vertical placement of 2 stays stored, although no
    // placement button shows it.
    EXPECT_EQ(edited.options.show & kShowCaptions, 0u);
    EXPECT_EQ(edited.options.captions.vertical, 2u);
    EXPECT_EQ(edited.options.captions.opacity, 96u);

    // Top with an opaque background, then no background at all.
    RunSheet(edited, TRUE, [&](HWND sheet) {
        HWND page = GoToPage(sheet, kCaptionsPageId);
        // The button after None is Top, which is stored as vertical 0; None itself is only the
        // cleared captions flag.
        Click(page, IDC_OPT_CAP_NONE + 1);
        EXPECT_TRUE(Enabled(page, IDC_OPT_CAP_FONT));
        EXPECT_TRUE(Enabled(page, IDC_OPT_CAP_BACKCOLOR));
        Click(page, IDC_OPT_CAP_TRANSPARENT);
        Click(page, IDC_OPT_CAP_OVER);
        EXPECT_TRUE(SaveShot(sheet, "page_captions.png"));
        // Done after the picture, so the picture still shows a background. Clearing the box stores
        // 0xFFFFFFFF as the colour for no background, in place of RGB(0, 0, 128).
        Click(page, IDC_OPT_CAP_BACK);
        EXPECT_FALSE(Enabled(page, IDC_OPT_CAP_BACKCOLOR));
        EXPECT_TRUE(PressOk(sheet));
    });
    EXPECT_NE(edited.options.show & kShowCaptions, 0u);
    EXPECT_EQ(edited.options.captions.vertical, 0u);
    EXPECT_EQ(edited.options.captions.opacity, 255u);
    EXPECT_EQ(edited.options.captions.backColor, 0xFFFFFFFFu);
    EXPECT_EQ(edited.options.capmode, 1u);
}

TEST(OptionPages, AudioToolbarAndMiscPages)
{
    ShowSettings edited = ShowWithDefaults();
    edited.options.audio = kAudioAnnotations | kAudioLoop; // loop kept while music is off
    // No toolbar mode has the value 7, so the page shows Auto and OK writes Auto's own value, 3,
    // which is not the button's offset of 0.
    edited.ToolbarFS = 7;
    // A stored 0 still ticks the Transparent box, and a ticked box is written as 128.
    edited.ToolbarFSTrans = 0;
    // 4:3, width in the high word. The page shows it as the Standard choice with the width edit
    // off and empty, and writes Standard as 0.
    edited.AspectRatio = 0x00040003;
    RunSheet(edited, TRUE, [&](HWND sheet) {
        HWND page = GoToPage(sheet, kAudioPageId);
        EXPECT_FALSE(Enabled(page, IDC_OPT_LOOP));
        EXPECT_TRUE(Checked(page, IDC_OPT_LOOP));
        // Loop was ticked but greyed while music was off. Turning music on only enables it, so its
        // flag is still there in the result.
        Click(page, IDC_OPT_MUSIC);
        EXPECT_TRUE(Enabled(page, IDC_OPT_LOOP));
        Click(page, IDC_OPT_RANDOM);
        EXPECT_TRUE(SaveShot(sheet, "page_audio.png"));

        page = GoToPage(sheet, kToolbarPageId);
        EXPECT_TRUE(Checked(page, IDC_OPT_TB_AUTO));
        EXPECT_TRUE(Checked(page, IDC_OPT_TB_TRANSPARENT));
        EXPECT_FALSE(automation::IsVisible(GetDlgItem(page, IDC_OPT_HINT)));
        EXPECT_TRUE(SaveShot(sheet, "page_toolbar.png"));

        page = GoToPage(sheet, kMiscPageId);
        EXPECT_TRUE(Checked(page, IDC_OPT_ASPECT_STANDARD));
        EXPECT_FALSE(Enabled(page, IDC_OPT_WIDTH));
        EXPECT_EQ(automation::WindowText(GetDlgItem(page, IDC_OPT_WIDTH)), "");
        EXPECT_TRUE(SaveShot(sheet, "page_misc.png"));
        EXPECT_TRUE(PressOk(sheet));
    });
    EXPECT_EQ(edited.options.audio, kAudioMusic | kAudioAnnotations | kAudioLoop | kAudioRandom);
    EXPECT_EQ(edited.ToolbarFS, 3u);
    EXPECT_EQ(edited.ToolbarFSTrans, 128);
    EXPECT_EQ(edited.AspectRatio, 0u);

    // A custom 16:9 comes back as the fixed choice.
    edited.AspectRatio = 0x00100009;
    RunSheet(edited, TRUE, [&](HWND sheet) {
        // 16:9 has a button of its own, the one after Standard, and unlike 4:3 it is written back
        // with the same value, 0x00100009.
        EXPECT_TRUE(Checked(GoToPage(sheet, kMiscPageId), IDC_OPT_ASPECT_STANDARD + 1));
        EXPECT_TRUE(PressOk(sheet));
    });
    EXPECT_EQ(edited.AspectRatio, 0x00100009u);
}

TEST(OptionPages, WithoutAShowOnlyThePlayerWidePagesComeWithTheirHint)
{
    ShowSettings edited = ShowWithDefaults();
    // An index that exists only in the six-page sheet; with two pages the sheet must open on its
    // first page instead.
    int last = 3;
    const INT_PTR result = RunSheet(
        edited, FALSE,
        [&](HWND sheet) {
            HWND tab = automation::FindWindowByClass(WC_TABCONTROL, sheet);
            EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 2);
            // Has to be read before GoToPage in the next line, which would make the Toolbar page
            // current in any case.
            HWND page = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            EXPECT_EQ(page, GoToPage(sheet, kToolbarPageId)); // the first page
            EXPECT_TRUE(automation::IsVisible(GetDlgItem(page, IDC_OPT_HINT)));
            // The third toolbar button is stored as 2; with it chosen, the Transparent box has no
            // use and is off.
            Click(page, IDC_OPT_TB_AUTO + 2);
            EXPECT_FALSE(Enabled(page, IDC_OPT_TB_TRANSPARENT));
            EXPECT_TRUE(SaveShot(sheet, "sheet_without_show.png"));
            page = GoToPage(sheet, kMiscPageId);
            EXPECT_TRUE(automation::IsVisible(GetDlgItem(page, IDC_OPT_HINT)));
            EXPECT_TRUE(PressOk(sheet));
        },
        &last);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(edited.ToolbarFS, 2u);
    // The sheet closed on the Misc page, index 1, yet last comes back as 0: neither that index nor
    // the 3 passed in.
    EXPECT_EQ(last, 0);

    // With a show the sheet opens on the page last shown and remembers the next.
    last = 2;
    int opened = 0;
    RunSheet(
        edited, TRUE,
        [&](HWND sheet) {
            HWND tab = automation::FindWindowByClass(WC_TABCONTROL, sheet);
            EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 6);
            // Read before GoToPage moves on. Index 2 is the Captions page; the Audio page then
            // leaves 3 in last.
            opened = static_cast<int>(SendMessage(tab, TCM_GETCURSEL, 0, 0));
            GoToPage(sheet, kAudioPageId);
            EXPECT_TRUE(PressOk(sheet));
        },
        &last);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(last, 3);
}

} // namespace

namespace {

// A colour button opens the colour chooser on its colour: OK takes the chosen one (the
// Captions page writes it at once), Cancel leaves it.
TEST(OptionPages, ColourButtonsPickAColourOrKeepTheirsOnCancel)
{
    ShowSettings edited = ShowWithDefaults();
    // Captions must be on, because the page disables the background colour button while they are
    // off.
    edited.options.show |= kShowCaptions;
    edited.options.captions.textColor = RGB(10, 20, 30);
    edited.options.captions.backColor = RGB(40, 50, 60);
    std::string initialRed;
    RunSheet(edited, TRUE, [&](HWND sheet) {
        HWND page = GoToPage(sheet, kCaptionsPageId);
        // Pushed just before the click that needs it: the click opens the chooser and returns only
        // when the chooser has ended, so the answer must already be waiting.
        automation::PushDialogResponder([&](HWND chooser) {
            // Opens the chooser's custom colour part, where the red, green and blue edits are.
            Click(chooser, COLOR_MIX);
            // Taken before the edit is overwritten; "10" is the red of RGB(10, 20, 30), so the
            // chooser started on the button's colour.
            initialRed = automation::WindowText(GetDlgItem(chooser, COLOR_RED));
            automation::SetText(GetDlgItem(chooser, COLOR_RED), "200");
            OptionPagesPump();
            Click(chooser, IDOK);
        });
        Click(page, IDC_OPT_CAP_TEXTCOLOR);
        automation::PushDialogResponder([&](HWND chooser) {
            Click(chooser, COLOR_MIX);
            automation::SetText(GetDlgItem(chooser, COLOR_RED), "1");
            OptionPagesPump();
            Click(chooser, IDCANCEL);
        });
        Click(page, IDC_OPT_CAP_BACKCOLOR);
        SendMessage(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); // the page wrote already
        OptionPagesPump();
    });
    EXPECT_EQ(initialRed, "10");
    // Cancelled sheet: nothing of the working copy comes back.
    EXPECT_EQ(edited.options.captions.textColor, static_cast<DWORD>(RGB(10, 20, 30)));

    // The same choices again, but this time the sheet ends with OK, so the colour written by the
    // page reaches the caller.
    RunSheet(edited, TRUE, [&](HWND sheet) {
        HWND page = GoToPage(sheet, kCaptionsPageId);
        automation::PushDialogResponder([&](HWND chooser) {
            Click(chooser, COLOR_MIX);
            automation::SetText(GetDlgItem(chooser, COLOR_RED), "200");
            OptionPagesPump();
            Click(chooser, IDOK);
        });
        Click(page, IDC_OPT_CAP_TEXTCOLOR);
        automation::PushDialogResponder([](HWND chooser) { Click(chooser, IDCANCEL); });
        Click(page, IDC_OPT_CAP_BACKCOLOR);
        EXPECT_TRUE(PressOk(sheet));
    });
    // Only red was typed over: green 20 and blue 30 come from the colour the chooser opened on.
    EXPECT_EQ(edited.options.captions.textColor, static_cast<DWORD>(RGB(200, 20, 30)));
    EXPECT_EQ(edited.options.captions.backColor, static_cast<DWORD>(RGB(40, 50, 60)));
}

} // namespace

namespace {

// A delay above 65535 seconds: the spin steps from the whole delay, not from its low bits.
TEST(OptionPages, TheDelaySpinHoldsTheWholeDelay)
{
    ShowSettings edited = ShowWithDefaults();
    // Within the limit of 86400 but too large for 16 bits: cut to its low word, 70000 would become
    // 70000 - 65536 = 4464.
    edited.options.delay = 70000;
    LRESULT position = 0;
    RunSheet(edited, TRUE, [&](HWND sheet) {
        HWND page = GoToPage(sheet, kShowPageId);
        // UDM_GETPOS32 returns the full position; the older UDM_GETPOS has room for 16 bits only
        // and could not show the difference.
        position = SendDlgItemMessage(page, IDC_OPT_DELAY_SPIN, UDM_GETPOS32, 0, 0);
        EXPECT_EQ(automation::WindowText(GetDlgItem(page, IDC_OPT_DELAY)), "70000");
        EXPECT_TRUE(PressOk(sheet));
    });
    EXPECT_EQ(position, 70000);
    EXPECT_EQ(edited.options.delay, 70000u);
}

} // namespace
