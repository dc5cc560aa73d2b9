// tests/slideshow/setup/slideshow_setup_test.cpp
//
// The slideshow setup dialog run modally on a profile: every field of its pages comes back
// into the profile and its stored form, a control changed goes into its field, the tabs
// follow the general page's switches in page order, values out of range are refused or
// reset as the pages say, the music list's buttons, the caption rectangle's arithmetic and
// the tracker that keeps it in its area, and Cancel that changes nothing.
#include "slideshow/setup/slideshow_setup_dialog.h"

#include "core/corva_doc.h"
#include "core/dialogs/check_tree.h"
#include "core/options.h"
#include "core/registered_messages.h"
#include "core/settings.h"
#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/automation.h"
#include "platform/win32/user/user.h"
#include "property_set/property_set.h"
#include "resources/corvan/slideshow_page_dialogs.h"
#include "resources/corvan/slideshow_setup_dialogs.h"
#include "show/frei0r_plugins.h"
#include "slideshow/model/effect_catalog.h"
#include "slideshow/model/effect_files.h"
#include "slideshow/model/stored_forms.h"
#include "slideshow/setup/effect_tree_dialog.h"
#include "slideshow/setup/hatch_tracker.h"
#include "slideshow/setup/music_files_dialog.h"
#include "slideshow/setup/shape_tree_dialog.h"
#include "slideshow/setup/text_layout_dialog.h"
#include "slideshow/setup/text_properties_dialog.h"
#include "slideshow/setup/transition_tree_dialog.h"
#include "tests/support/frei0r_test_plugins.h"
#include "tests/support/run_tool.h"
#include "tests/support/tab_texts.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace automation = glimmora::automation;

namespace {

// The text template dialog's edit and its insert-field button.
constexpr int kSlideshowSetupTemplateEdit = 2050;
constexpr int kSlideshowSetupTemplateFields = 2411;

// Runs the dialog on the profile; act runs inside its modal loop with the dialog object and
// ends it (or leaves it to end with Cancel).
INT_PTR RunSetup(CSlideShowProfile& profile, const std::function<void(CSlideShowSetupDlg&)>& act,
    CStringArray* oldMusic = nullptr)
{
    // The dialog keeps a pointer to the caller's profile, so what OK takes back is found in that
    // same object once DoModal returns. The responder is queued first because DoModal does not
    // return until the dialog has ended, which leaves no later moment to act on the open window.
    CSlideShowSetupDlg dialog(&profile, oldMusic, FALSE, nullptr, FALSE, nullptr);
    automation::PushDialogResponder([&](HWND) { act(dialog); });
    return dialog.DoModal();
}

void Press(HWND dialog, int id)
{
    // This is the message a button sends its parent: the id and BN_CLICKED in wParam, the control
    // in lParam. It goes straight to the dialog, so the button's own check state stays as it is
    // and a disabled button is not stopped here. Tests set radio marks themselves and ask for the
    // enabled state separately.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
        reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A check box changed as a click changes it, with the notice its page gets.
void Toggle(HWND page, int id)
{
    // BM_SETCHECK changes the mark but sends no notice to the parent. The mark therefore has to
    // change first and the notice follow through Press, so that the page's handler reads the new
    // state. The other order would hand the handler the old mark.
    HWND box = GetDlgItem(page, id);
    SendMessage(box, BM_SETCHECK,
        SendMessage(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
    Press(page, id);
}

std::vector<std::string> Tabs(CSlideShowSetupDlg& dialog)
{
    // The texts come in tab order, so comparing the whole vector checks at once which tabs exist
    // and where each of them stands.
    return glimmora::test::TabTexts(GetDlgItem(dialog.m_hWnd, IDC_SETUP_TABS));
}

HWND Page(CSlideShowSetupDlg& dialog, int index)
{
    // The index is a page's fixed number, such as kSetupPageCaptions, not the position of its tab.
    // Positions shift as tabs come and go; FindTab turns a page into its present position. A page
    // that does not exist gives a null window, which the callers assert on.
    CSlideShowSetupPage* page = dialog.GetPage(index);
    return page ? page->m_hWnd : nullptr;
}

// Shows the tab at the position, as a click on it does.
void ShowTab(CSlideShowSetupDlg& dialog, int position)
{
    // TCM_SETCURSEL moves the selection without sending TCN_SELCHANGE, so the notice a real click
    // would cause is sent by hand afterwards. Without it the tab would be selected while the
    // dialog is never told to change the page.
    HWND tabs = GetDlgItem(dialog.m_hWnd, IDC_SETUP_TABS);
    SendMessage(tabs, TCM_SETCURSEL, static_cast<WPARAM>(position), 0);
    NMHDR change { tabs, IDC_SETUP_TABS, TCN_SELCHANGE };
    SendMessage(dialog.m_hWnd, WM_NOTIFY, IDC_SETUP_TABS, reinterpret_cast<LPARAM>(&change));
}

CSlideShowProfile StoredAndRead(CSlideShowProfile& profile)
{
    // The same Serialize is used both ways, with the archive deciding the direction, which is why
    // the profile is taken by a reference that is not const. The bytes live in memory only and the
    // profile handed in is not replaced by what is read.
    const std::vector<BYTE> bytes
        = slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.Serialize(ar); });
    CSlideShowProfile back(FALSE);
    // A failed read is recorded with EXPECT and does not stop here, because a function that
    // returns a value cannot use ASSERT. The caller then gets whatever was read so far and its own
    // checks fail as well.
    EXPECT_TRUE(slideshow_forms::LoadFromBytes(
        bytes.data(), bytes.size(), [&](CArchive& ar) { back.Serialize(ar); }));
    return back;
}

// One field the pages edit: a value other than its default, set into a profile, and read.
// A field whose value takes a page's tab away comes through the dialog alone: beside the
// others it would leave that page's fields untouched by the pages.
struct Field {
    const char* name;
    // set and holds describe the same values twice. The test calls holds three times: straight
    // after set, after the dialog has taken its controls back, and on a copy read from the stored
    // form.
    std::function<void(CSlideShowProfile&)> set;
    std::function<bool(const CSlideShowProfile&)> holds;
    // True for the music and the show effects entries, which switch off the general page's box for
    // another page. Such an entry gets a dialog run of its own. An entry that leaves the tabs
    // alone keeps the default and joins the shared run.
    bool takesATabAway = false;
};

std::vector<Field> PageFields()
{
    using P = CSlideShowProfile;
    // The entries without takesATabAway are all set into one profile, in this order, so no two of
    // them may give the same member different values. Where one part of the settings is split over
    // several entries, such as the shapes, each entry writes other members. Values must also lie
    // within what the pages accept, or the dialog would refuse or reset them.
    return {
        { "delay", [](P& p) { p.delayMs = 17000; }, [](const P& p) { return p.delayMs == 17000; } },
        { "manual", [](P& p) { p.settings.manualAdvance = 1; },
            [](const P& p) { return p.settings.manualAdvance == 1; } },
        { "random order", [](P& p) { p.sequentialOrder = 0; },
            [](const P& p) { return p.sequentialOrder == 0; } },
        { "loop", [](P& p) { p.loop = 1; }, [](const P& p) { return p.loop == 1; } },
        { "music", [](P& p) { p.playMusic = 0; }, [](const P& p) { return p.playMusic == 0; },
            true },
        { "item sounds", [](P& p) { p.playItemSounds = 0; },
            [](const P& p) { return p.playItemSounds == 0; } },
        { "wait", [](P& p) { p.settings.dontWait = 1; },
            [](const P& p) { return p.settings.dontWait == 1; } },
        { "control pad", [](P& p) { p.controlPad = 0; },
            [](const P& p) { return p.controlPad == 0; } },
        { "frames", [](P& p) { p.settings.framesIndex = 3; },
            [](const P& p) { return p.settings.framesIndex == 3; } },
        { "frames random", [](P& p) { p.settings.framesRandom = 1; },
            [](const P& p) { return p.settings.framesRandom == 1; } },
        { "at once", [](P& p) { p.settings.framesAtOnce = 1; },
            [](const P& p) { return p.settings.framesAtOnce == 1; } },
        { "random position", [](P& p) { p.settings.randomPosition = 1; },
            [](const P& p) { return p.settings.randomPosition == 1; } },
        { "zoom", [](P& p) { p.settings.zoomSmallImages = 1; },
            [](const P& p) { return p.settings.zoomSmallImages == 1; } },
        { "zoom limit", [](P& p) { p.settings.zoomLimitPercent = 250; },
            [](const P& p) { return p.settings.zoomLimitPercent == 250; } },
        { "stay", [](P& p) { p.settings.stayAfterFinish = 1; },
            [](const P& p) { return p.settings.stayAfterFinish == 1; } },
        { "hide cursor", [](P& p) { p.settings.hideCursor = 0; },
            [](const P& p) { return p.settings.hideCursor == 0; } },
        { "fill", [](P& p) { p.fillBackground = 0; },
            [](const P& p) { return p.fillBackground == 0; } },
        { "texture",
            [](P& p) {
                // The flag chooses between texture and plain colour, and the path says which
                // texture. Both are needed: a path that came back without its flag would leave the
                // colour in use.
                p.settings.backgroundUseTexture = 1;
                p.settings.backgroundTexture = "/pictures/paper.jpg";
            },
            [](const P& p) {
                return p.settings.backgroundUseTexture == 1
                    && p.settings.backgroundTexture == "/pictures/paper.jpg";
            } },
        { "background colour", [](P& p) { p.backgroundColor = RGB(10, 20, 30); },
            [](const P& p) { return p.backgroundColor == RGB(10, 20, 30); } },
        { "file info", [](P& p) { p.showFileInfo = 1; },
            [](const P& p) { return p.showFileInfo == 1; } },
        { "show captions", [](P& p) { p.settings.showCaptions = 1; },
            [](const P& p) { return p.settings.showCaptions == 1; } },
        { "show transitions", [](P& p) { p.settings.showTransitions = 1; },
            [](const P& p) { return p.settings.showTransitions == 1; } },
        { "show effects", [](P& p) { p.settings.showEffects = 0; },
            [](const P& p) { return p.settings.showEffects == 0; }, true },
        { "show shapes", [](P& p) { p.settings.showShapes = 1; },
            [](const P& p) { return p.settings.showShapes == 1; } },
        { "show title", [](P& p) { p.settings.showTitle = 1; },
            [](const P& p) { return p.settings.showTitle == 1; } },
        { "music files",
            [](P& p) {
                p.settings.musicFiles = { "/music/a.mp3", "/music/b.m3u" };
            },
            [](const P& p) {
                return p.settings.musicFiles == StringList { "/music/a.mp3", "/music/b.m3u" };
            } },
        { "caption text", [](P& p) { p.settings.captionText = "<Date> <Name>"; },
            [](const P& p) { return p.settings.captionText == "<Date> <Name>"; } },
        { "caption colours",
            [](P& p) {
                p.settings.captionTextColor = RGB(1, 2, 3);
                p.settings.captionBackColor = RGB(4, 5, 6);
            },
            [](const P& p) {
                return p.settings.captionTextColor == RGB(1, 2, 3)
                    && p.settings.captionBackColor == RGB(4, 5, 6);
            } },
        { "caption background", [](P& p) { p.settings.captionBackground = 0; },
            [](const P& p) { return p.settings.captionBackground == 0; } },
        { "caption opaque", [](P& p) { p.settings.captionBackAlpha = 255; },
            [](const P& p) { return p.settings.captionBackAlpha == 255; } },
        { "caption alignment",
            [](P& p) {
                p.settings.captionHAlign = 2;
                p.settings.captionVAlign = 0;
            },
            [](const P& p) {
                return p.settings.captionHAlign == 2 && p.settings.captionVAlign == 0;
            } },
        { "caption font", [](P& p) { strcpy(p.settings.captionFont.lf.lfFaceName, "Serif"); },
            [](const P& p) {
                return std::string(p.settings.captionFont.lf.lfFaceName) == "Serif";
            } },
        { "effect order", [](P& p) { p.settings.imageEffect.cycleOrder = 1; },
            [](const P& p) { return p.settings.imageEffect.cycleOrder == 1; } },
        { "whole frame", [](P& p) { p.settings.effectWholeFrame = 0; },
            [](const P& p) { return p.settings.effectWholeFrame == 0; } },
        { "effect unchecked",
            [](P& p) {
                // The last argument is the check mark, here 0. Only effect 2005 gets an entry; the
                // others have none, and an effect without an entry counts as checked.
                p.settings.imageEffect.SetEffectParams(EffectKey::Kit(2005), EffectParams {}, 0);
            },
            [](const P& p) {
                // The neighbour 2006 is asked too, so a dialog that cleared all the marks, or
                // stored the absent entries as unchecked, would not pass for one that kept the
                // single change.
                const CEffectSet& e = p.settings.imageEffect;
                return !e.IsEffectChecked(EffectKey::Kit(2005))
                    && e.IsEffectChecked(EffectKey::Kit(2006));
            } },
        { "transition fill and gradient",
            [](P& p) {
                // Fill style 1000 is the gradient, the last item of the page's fill tree. The
                // upper step count has its box shown only while random steps are on, so both are
                // set here to have the pair of counts on the page's controls.
                CSlideTransition& t = p.settings.transition;
                t.fillStyle = 1000;
                t.gradientId = 3001;
                t.stepsFrom = 40;
                t.stepsTo = 90;
                t.randomSteps = 1;
            },
            [](const P& p) {
                const CSlideTransition& t = p.settings.transition;
                return t.fillStyle == 1000 && t.gradientId == 3001 && t.stepsFrom == 40
                    && t.stepsTo == 90 && t.randomSteps == 1;
            } },
        { "transition orders",
            [](P& p) {
                CSlideTransition& t = p.settings.transition;
                t.fillCycle = t.gradientCycle = t.pairCycle = 1;
            },
            [](const P& p) {
                const CSlideTransition& t = p.settings.transition;
                return t.fillCycle == 1 && t.gradientCycle == 1 && t.pairCycle == 1;
            } },
        { "transition choices",
            [](P& p) {
                CSlideTransition& t = p.settings.transition;
                // A choices map holds a mark for each listed value, and 0 means unchecked. The
                // pair ids are different: a plain list of the chosen ids, compared whole and in
                // order.
                t.fillChoices = { { 3, 0 } };
                t.gradientChoices = { { 1005, 0 } };
                t.pairIds = { 5, 6 };
                t.effect.SetEffectParams(EffectKey::Kit(4003), EffectParams {}, 0);
            },
            [](const P& p) {
                const CSlideTransition& t = p.settings.transition;
                // Off means an entry exists and is 0; a missing entry counts as checked. The map
                // is asked value by value and not compared whole, because OK may add entries for
                // items the test never named: a fill left checked comes back as an entry of 1.
                const auto off = [](const SelectionMap& m, DWORD v) {
                    const auto at = m.find(v);
                    return at != m.end() && at->second == 0;
                };
                return off(t.fillChoices, 3) && !off(t.fillChoices, 4)
                    && off(t.gradientChoices, 1005) && !off(t.gradientChoices, 1006)
                    && t.pairIds == DwordList { 5, 6 }
                && !t.effect.IsEffectChecked(EffectKey::Kit(4003))
                    && t.effect.IsEffectChecked(EffectKey::Kit(4004));
            } },
        { "transition effect",
            [](P& p) { p.settings.transition.effect.key = EffectKey::Kit(6002); },
            [](const P& p) {
                return SameEffect(p.settings.transition.effect.key, EffectKey::Kit(6002));
            } },
        { "shape lists",
            [](P& p) {
                // Four lists are tested together: shape, background, fill and border, each with
                // its current choice and one value unchecked. The numbers differ from list to
                // list, so a map written back from the wrong tree would lack the entry that is
                // looked for.
                CSlideShapes& s = p.settings.shapes;
                s.shape = 7003;
                s.backStyle = 5;
                s.fillStyle = 2;
                s.borderStyle = 3;
                s.shapeChoices = { { 9001, 0 } };
                s.backChoices = { { 1, 0 } };
                s.fillChoices = { { 6, 0 } };
                s.borderChoices = { { 4, 0 } };
                s.fillPairIds = { 7 };
                s.borderPairIds = { 8, 9 };
            },
            [](const P& p) {
                const CSlideShapes& s = p.settings.shapes;
                const auto off = [](const SelectionMap& m, DWORD v) {
                    const auto at = m.find(v);
                    return at != m.end() && at->second == 0;
                };
                return s.shape == 7003 && s.backStyle == 5 && s.fillStyle == 2 && s.borderStyle == 3
                    && off(s.shapeChoices, 9001) && !off(s.shapeChoices, 9002)
                    && off(s.backChoices, 1) && off(s.fillChoices, 6) && off(s.borderChoices, 4)
                    && s.fillPairIds == DwordList { 7 } && s.borderPairIds == DwordList { 8, 9 };
            } },
        { "shape shadow and size",
            [](P& p) {
                CSlideShapes& s = p.settings.shapes;
                // The offsets have different signs and sizes, so an exchange of X and Y shows.
                // They stay between -50 and 50, and the percentage stays at or below 100, since
                // the dialog brings values beyond those limits to the nearest end.
                s.shadowColor = RGB(9, 8, 7);
                s.shadowX = -12;
                s.shadowY = 30;
                s.fitToImage = 1;
                s.occupyPercent = 70;
                s.borderWidth = 9;
            },
            [](const P& p) {
                const CSlideShapes& s = p.settings.shapes;
                return s.shadowColor == RGB(9, 8, 7) && s.shadowX == -12 && s.shadowY == 30
                    && s.fitToImage == 1 && s.occupyPercent == 70 && s.borderWidth == 9;
            } },
        { "shape orders",
            [](P& p) {
                // The loop runs over the whole array, so a flag added to it later is set and
                // checked here without a change to this entry.
                for (DWORD& flag : p.settings.shapes.orderFlags)
                    flag = 1;
            },
            [](const P& p) {
                for (DWORD flag : p.settings.shapes.orderFlags)
                    if (flag != 1)
                        return false;
                return true;
            } },
        { "shape pictures",
            [](P& p) {
                CSlideShapes& s = p.settings.shapes;
                // Source 2 is the folder, so the path names a folder and not a picture. The image
                // dialog is not opened in this run: these values have to survive OK on the shapes
                // page alone.
                s.imageSource = 2;
                s.imagePath = "/pictures/backs";
                s.imageTiled = 1;
                s.freeSpaceColor = RGB(1, 1, 1);
            },
            [](const P& p) {
                const CSlideShapes& s = p.settings.shapes;
                return s.imageSource == 2 && s.imagePath == "/pictures/backs" && s.imageTiled == 1
                    && s.freeSpaceColor == RGB(1, 1, 1);
            } },
        { "title text",
            [](P& p) {
                // With source 1 the title comes from a field, and the page then disables the box
                // of the typed text. The typed text has to come back all the same, so that
                // switching the source back later finds it.
                p.settings.title.text = "Harbour at night";
                p.settings.title.textSource = 1;
            },
            [](const P& p) {
                return p.settings.title.text == "Harbour at night"
                    && p.settings.title.textSource == 1;
            } },
        { "title style and background",
            [](P& p) {
                CTextBlock& t = p.settings.title;
                t.textStyle = 9;
                t.backStyle = 1;
                // Only one text style and one background are unchecked. The check asks for a
                // neighbour of each as well, so that a map with everything switched off would
                // fail.
                t.textStyleChoices = { { 3, 0 } };
                t.backChoices = { { 2, 0 } };
                t.textPairIds = { 11, 12 };
            },
            [](const P& p) {
                const CTextBlock& t = p.settings.title;
                const auto off = [](const SelectionMap& m, DWORD v) {
                    const auto at = m.find(v);
                    return at != m.end() && at->second == 0;
                };
                return t.textStyle == 9 && t.backStyle == 1 && off(t.textStyleChoices, 3)
                    && !off(t.textStyleChoices, 4) && off(t.backChoices, 2)
                    && !off(t.backChoices, 0) && t.textPairIds == DwordList { 11, 12 };
            } },
        { "title layout",
            [](P& p) {
                CTextBlock& t = p.settings.title;
                // A turned title disables the wrap box on the page. The wrap flag here is 0 beside
                // an angle of -45 and both have to be read back as they were set.
                t.angle = -45;
                t.wordWrap = 0;
                t.fitToImage = 1;
                t.occupyPercent = 60;
                t.hAlignFlags = 32;
                t.vAlignFlags = 512;
            },
            [](const P& p) {
                const CTextBlock& t = p.settings.title;
                return t.angle == -45 && t.wordWrap == 0 && t.fitToImage == 1
                    && t.occupyPercent == 60 && t.hAlignFlags == 32 && t.vAlignFlags == 512;
            } },
        { "title shadow and font",
            [](P& p) {
                CTextBlock& t = p.settings.title;
                t.shadowColor = RGB(3, 4, 5);
                t.shadowX = -7;
                t.shadowY = 12;
                // The face name and the height are set directly in the LOGFONT. The height is
                // negative, as a character height is given there, and has to keep its sign on the
                // way through the page.
                strcpy(t.font.lf.lfFaceName, "Serif");
                t.font.lf.lfHeight = -40;
            },
            [](const P& p) {
                const CTextBlock& t = p.settings.title;
                return t.shadowColor == RGB(3, 4, 5) && t.shadowX == -7 && t.shadowY == 12
                    && std::string(t.font.lf.lfFaceName) == "Serif" && t.font.lf.lfHeight == -40;
            } },
        { "title orders",
            [](P& p) {
                for (DWORD& flag : p.settings.title.orderFlags)
                    flag = 1;
            },
            [](const P& p) {
                for (DWORD flag : p.settings.title.orderFlags)
                    if (flag != 1)
                        return false;
                return true;
            } },
        { "title pictures and gradient",
            [](P& p) {
                CTextBlock& t = p.settings.title;
                // In the shared run the title's background is style 1, the image, so the gradient
                // members are not the ones in use. They must be kept anyway: choosing an image may
                // not wipe the gradient that was set up before.
                t.imageSource = 1;
                t.imagePath = "/pictures/paper.jpg";
                t.imageTiled = 1;
                t.gradientId = 2003;
                t.stepsFrom = 30;
                t.gradientChoices = { { 1004, 0 } };
            },
            [](const P& p) {
                const CTextBlock& t = p.settings.title;
                return t.imageSource == 1 && t.imagePath == "/pictures/paper.jpg"
                    && t.imageTiled == 1 && t.gradientId == 2003 && t.stepsFrom == 30
                    && t.gradientChoices.count(1004) == 1;
            } },
        { "current effect", [](P& p) { p.settings.imageEffect.key = EffectKey::Kit(3002); },
            [](const P& p) {
                return SameEffect(p.settings.imageEffect.key, EffectKey::Kit(3002));
            } },
    };
}

} // namespace

TEST(SlideshowSetup, EveryFieldOfThePagesComesBackIntoTheProfileAndItsStoredForm)
{
    // A run of the dialog is most of what this costs: the fields go through it together, each
    // on its own page's controls with every page on its tab, and those that take a tab away
    // alone.
    std::vector<std::vector<Field>> runs(1);
    // The first element of runs exists from the start and collects the fields that can share a
    // profile. A field that takes a tab away is appended as a vector of one, after it.
    for (const Field& field : PageFields()) {
        if (field.takesATabAway)
            runs.push_back({ field });
        else
            runs.front().push_back(field);
    }
    for (const std::vector<Field>& run : runs) {
        // The shared run is traced under the name of its first field, so a failure outside the
        // inner loops is labelled by that name even when another field caused it. The inner trace
        // names the field itself.
        SCOPED_TRACE(run.front().name);
        CSlideShowProfile profile(FALSE);
        for (const Field& field : run)
            field.set(profile);
        // Checked before the dialog opens, so that two entries of the list overwriting each other
        // are reported as such and not taken for a loss in the pages.
        for (const Field& field : run)
            ASSERT_TRUE(field.holds(profile)) << field.name << " set beside the others";
        // Nothing touched: OK takes every page's controls back.
        std::vector<std::string> tabs;
        // The tab texts are copied inside the responder, before OK, because the dialog's windows
        // are gone when RunSetup returns.
        EXPECT_EQ(RunSetup(profile,
                      [&](CSlideShowSetupDlg& d) {
                          tabs = Tabs(d);
                          Press(d.m_hWnd, IDOK);
                      }),
            IDOK);
        // Only the shared run has more than one field, and it is the one that switches on
        // captions, transitions, shapes and title. In a run of one field a tab is missing on
        // purpose, so the count is not asked there.
        if (run.size() > 1)
            EXPECT_EQ(tabs.size(), static_cast<size_t>(kSetupPageCount)) << "every page shown";
        // The copy is made after OK, so it carries what the pages gave back. A field that holds in
        // the profile but not in the copy was lost in Serialize, not in the dialog.
        const CSlideShowProfile stored = StoredAndRead(profile);
        for (const Field& field : run) {
            SCOPED_TRACE(field.name);
            EXPECT_TRUE(field.holds(profile)) << "through the pages";
            EXPECT_TRUE(field.holds(stored)) << "through the stored form";
        }
    }
}

TEST(SlideshowSetup, AControlChangedGoesIntoItsField)
{
    // Each row works on one page's window and names the one profile value that has to follow. Each
    // runs in a dialog and a profile of its own, so rows do not influence one another.
    struct Case {
        const char* what;
        int page;
        std::function<void(HWND page)> act;
        std::function<bool(const CSlideShowProfile&)> holds;
    };
    // The typed delay is in seconds and the profile keeps milliseconds: "42" has to become 42000.
    // The other rows change marks, a list choice or the order of the music.
    const Case kCases[] = {
        { "loop box", kSetupPageGeneral, [](HWND p) { Toggle(p, IDC_GEN_LOOP); },
            [](const CSlideShowProfile& p) { return p.loop == 1; } },
        { "random order box", kSetupPageGeneral, [](HWND p) { Toggle(p, IDC_GEN_RANDOM_ORDER); },
            [](const CSlideShowProfile& p) { return p.sequentialOrder == 0; } },
        { "delay typed", kSetupPageGeneral, [](HWND p) { SetDlgItemText(p, IDC_GEN_DELAY, "42"); },
            [](const CSlideShowProfile& p) { return p.delayMs == 42000; } },
        { "frames chosen", kSetupPageGeneral,
            [](HWND p) { automation::Select(GetDlgItem(p, IDC_GEN_FRAMES), 4); },
            [](const CSlideShowProfile& p) { return p.settings.framesIndex == 4; } },
        { "texture chosen", kSetupPageGeneral,
            [](HWND p) {
                // BM_SETCHECK on one radio button does not clear the other one of the group, as a
                // real click would. Both are set by hand, or the page would find two of them
                // checked.
                SendDlgItemMessage(p, IDC_GEN_TEXTURE_RADIO, BM_SETCHECK, BST_CHECKED, 0);
                SendDlgItemMessage(p, IDC_GEN_COLOR_RADIO, BM_SETCHECK, BST_UNCHECKED, 0);
                SetDlgItemText(p, IDC_GEN_TEXTURE, "/t/cloth.png");
            },
            [](const CSlideShowProfile& p) {
                return p.settings.backgroundUseTexture == 1
                    && p.settings.backgroundTexture == "/t/cloth.png";
            } },
        { "music moved down", kSetupPageMusic,
            [](HWND p) {
                // Down acts on the selected entry. With entry 0 selected, "/m/one.mp3" moves to
                // position 1 and "/m/two.mp3" becomes the first.
                SendDlgItemMessage(p, IDC_MUSIC_LIST, LB_SETCURSEL, 0, 0);
                Press(p, IDC_MUSIC_DOWN);
            },
            [](const CSlideShowProfile& p) {
                return p.settings.musicFiles == StringList { "/m/two.mp3", "/m/one.mp3" };
            } },
        { "caption background off", kSetupPageCaptions,
            [](HWND p) { Toggle(p, IDC_CAP_BACKGROUND); },
            [](const CSlideShowProfile& p) { return p.settings.captionBackground == 0; } },
        { "caption transparency off", kSetupPageCaptions,
            [](HWND p) { Toggle(p, IDC_CAP_TRANSPARENT); },
            [](const CSlideShowProfile& p) { return p.settings.captionBackAlpha == 255; } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CSlideShowProfile profile(FALSE);
        // Captions are switched on so that the caption rows work on a page that has its tab; a
        // page without one leaves its fields untouched. The two music files are what the move row
        // needs to have something to exchange.
        profile.settings.showCaptions = 1;
        profile.settings.musicFiles = { "/m/one.mp3", "/m/two.mp3" };
        ASSERT_EQ(RunSetup(profile,
                      [&](CSlideShowSetupDlg& d) {
                          HWND page = Page(d, c.page);
                          // ASSERT leaves only this lambda, not the test. The dialog is then left
                          // to end with Cancel, and the outer comparison with IDOK stops the row.
                          ASSERT_NE(page, nullptr);
                          c.act(page);
                          Press(d.m_hWnd, IDOK);
                      }),
            IDOK);
        EXPECT_TRUE(c.holds(profile));
        EXPECT_TRUE(c.holds(StoredAndRead(profile)));
    }
}

TEST(SlideshowSetup, TabsFollowTheSwitchesInPageOrder)
{
    CSlideShowProfile profile(FALSE);
    profile.playMusic = 0;
    profile.settings.showCaptions = 0;
    profile.settings.showEffects = 0;
    // The three switches above leave General as the single tab, so position 7 lies far beyond the
    // tabs there are. The dialog has to fall back to the first one, which the check of
    // TCM_GETCURSEL confirms.
    WriteSettingDword("Presentation", "CurrentTab", 7); // a tab that no longer exists
    RunSetup(profile, [](CSlideShowSetupDlg& d) {
        EXPECT_EQ(Tabs(d), (std::vector<std::string> { "General" }));
        EXPECT_EQ(SendDlgItemMessage(d.m_hWnd, IDC_SETUP_TABS, TCM_GETCURSEL, 0, 0), 0);
        HWND general = Page(d, kSetupPageGeneral);
        // Captions comes on before Music on purpose. A dialog that appended each new tab at the
        // end would give General, Captions, Music; the right place follows from the page order.
        Toggle(general, IDC_GEN_CAPTIONS);
        EXPECT_EQ(Tabs(d), (std::vector<std::string> { "General", "Captions" }));
        Toggle(general, IDC_GEN_MUSIC);
        EXPECT_EQ(Tabs(d), (std::vector<std::string> { "General", "Music", "Captions" }))
            << "Music goes before the later Captions";
        // The shown tab's page goes with its tab; the first tab is shown then.
        ShowTab(d, 2);
        // Position 2 is Captions while Music stands before it. The page must be the visible one
        // first, or its disappearance below would prove nothing.
        EXPECT_TRUE(IsWindowVisible(Page(d, kSetupPageCaptions)));
        Toggle(general, IDC_GEN_CAPTIONS);
        EXPECT_EQ(Tabs(d), (std::vector<std::string> { "General", "Music" }));
        EXPECT_FALSE(IsWindowVisible(Page(d, kSetupPageCaptions)));
        EXPECT_TRUE(IsWindowVisible(general));
        Press(d.m_hWnd, IDOK);
    });
    // Music was toggled once and captions twice, so after OK music is on and captions are off
    // again, as at the start.
    EXPECT_EQ(profile.playMusic, 1u);
    EXPECT_EQ(profile.settings.showCaptions, 0u);
    // General is the tab shown when OK is pressed, so 0 is written. 7 was stored before the dialog
    // and 9 is passed here, so a 0 can come only from what the dialog wrote.
    EXPECT_EQ(ReadSettingDword("Presentation", "CurrentTab", 9), 0u);
}

TEST(SlideshowSetup, OutOfRangeValuesAreRefusedAndTheDialogStays)
{
    struct Case {
        const char* what;
        std::function<void(CSlideShowProfile&)> set;
    };
    // One value lies beyond each end of the two ranges. The delay is stored in milliseconds:
    // 1500000 is 1500 seconds, past the 999 the page takes. The values are put into the profile
    // and not typed, so the pages open already showing them.
    const Case kCases[] = {
        { "no delay", [](CSlideShowProfile& p) { p.delayMs = 0; } },
        { "delay past 999 s", [](CSlideShowProfile& p) { p.delayMs = 1500000; } },
        { "zoom below 100", [](CSlideShowProfile& p) { p.settings.zoomLimitPercent = 50; } },
        { "zoom past 1000", [](CSlideShowProfile& p) { p.settings.zoomLimitPercent = 5000; } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CSlideShowProfile profile(FALSE);
        c.set(profile);
        // The whole stored form is kept as bytes. Comparing it afterwards notices a change in any
        // stored member, not just in the one the row sets.
        const std::vector<BYTE> before
            = slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.Serialize(ar); });
        // The record of shown boxes is emptied so that the count below belongs to this row alone.
        // The answer is queued before the dialog runs because the range message is modal and would
        // otherwise wait for a user.
        automation::ClearShownMessageBoxes();
        automation::PushMessageBoxAnswer(IDOK);
        bool stayed = false;
        EXPECT_EQ(RunSetup(profile,
                      [&](CSlideShowSetupDlg& d) {
                          // Two presses are needed: OK is refused and leaves the dialog open, and
                          // Cancel then ends it. The window is asked in between, because after
                          // Cancel it could no longer tell whether the refusal had kept it.
                          Press(d.m_hWnd, IDOK);
                          stayed = IsWindow(d.m_hWnd) && IsWindowVisible(d.m_hWnd);
                          Press(d.m_hWnd, IDCANCEL);
                      }),
            IDCANCEL);
        EXPECT_TRUE(stayed) << "OK is refused while a value is out of range";
        EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u) << "the range is said";
        EXPECT_EQ(
            slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.Serialize(ar); }), before)
            << "Cancel leaves the profile as it was";
    }
}

TEST(SlideshowSetup, StoredValuesThePagesCannotShowAreReset)
{
    // Unlike a delay or a zoom limit out of range, these stored values do not make OK fail. They
    // are replaced while the dialog handles them, so a plain OK succeeds and the profile holds
    // valid values afterwards.
    CSlideShowProfile profile(FALSE);
    profile.settings.framesIndex = 9; // no such entry: one frame
    profile.settings.captionRect[0] = -1; // no such rectangle: the middle
    profile.settings.showCaptions = 1;
    profile.delayMs = 2500; // whole seconds only
    profile.settings.imageEffect.cycleOrder = 5; // no such order: random
    // Effect parameters outside their spins' ranges are brought to the nearest end.
    profile.settings.imageEffect.grain = 0;
    profile.settings.imageEffect.delay = 5000;
    profile.settings.imageEffect.wandWidth = 300;
    profile.settings.imageEffect.passes = 50;
    // A new profile shows neither the Transitions nor the Shapes tab, yet their stored values are
    // brought into range too. The same goes for the upper step count, whose box is hidden while
    // random steps are off: 4000 becomes 256 and the lower count goes from 1 to 2.
    profile.settings.transition.stepsFrom = 1; // fewer steps than a gradient has
    profile.settings.transition.stepsTo = 4000;
    profile.settings.shapes.occupyPercent = 500; // more than the screen: all of it
    // The offsets are limited to 50 in either direction, so 80 becomes 50 and -90 becomes -50. The
    // sign survives; a limit applied to the size alone would turn the second one round.
    profile.settings.shapes.shadowX = 80;
    profile.settings.shapes.shadowY = -90;
    EffectParams marked;
    marked.checked = 7; // neither checked nor not: the tree shows it checked
    profile.settings.imageEffect.SetEffectParams(EffectKey::Kit(2001), marked, 7);
    ASSERT_EQ(RunSetup(profile, [](CSlideShowSetupDlg& d) { Press(d.m_hWnd, IDOK); }), IDOK);
    EXPECT_EQ(profile.settings.imageEffect.cycleOrder, 0u);
    EXPECT_EQ(profile.settings.imageEffect.grain, 1u);
    EXPECT_EQ(profile.settings.imageEffect.delay, 999u);
    EXPECT_EQ(profile.settings.imageEffect.wandWidth, 256u);
    EXPECT_EQ(profile.settings.imageEffect.passes, 20u);
    EXPECT_EQ(profile.settings.transition.stepsFrom, 2u);
    EXPECT_EQ(profile.settings.transition.stepsTo, 256u);
    EXPECT_EQ(profile.settings.shapes.occupyPercent, 100u);
    EXPECT_EQ(profile.settings.shapes.shadowX, 50);
    EXPECT_EQ(profile.settings.shapes.shadowY, -50);
    // The entry is looked up again after OK and not read from the local marked, which was only
    // used to fill the map. The pointer is asserted before use because a missing entry gives null.
    const EffectParams* back
        = profile.settings.imageEffect.LookupEffectParams(EffectKey::Kit(2001));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->checked, 1u) << "stored as the check mark it showed";
    EXPECT_EQ(profile.settings.framesIndex, 0u);
    // 2500 ms is shown as 2 whole seconds and comes back as 2000 ms: the rest is dropped, not
    // rounded up to 3 seconds.
    EXPECT_EQ(profile.delayMs, 2000u);
    // The middle rectangle is 50, 50, 50, 50 in percent. The page keeps it in pixels of its
    // preview, and the way to pixels and back can cost one percent, hence the tolerance.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(profile.settings.captionRect[i], 50, 1) << i;
}

TEST(SlideshowSetup, ConfirmingMovesTheOldMusicIntoTheProfile)
{
    CSlideShowProfile profile(FALSE);
    // Music can wait in two older places: the list passed beside the profile and the single file
    // name inside it. Both are filled to show the order in which they are joined.
    profile.legacyMusicFile = "/m/legacy.mid";
    CStringArray old;
    old.Add("/m/old1.mp3");
    old.Add("/m/old2.mp3");
    ASSERT_EQ(RunSetup(
                  profile, [](CSlideShowSetupDlg& d) { Press(d.m_hWnd, IDOK); }, &old),
        IDOK);
    // The passed list comes first in its own order and the legacy file last.
    EXPECT_EQ(profile.settings.musicFiles,
        (StringList { "/m/old1.mp3", "/m/old2.mp3", "/m/legacy.mid" }));
    // Both sources must be empty after OK. If they kept their entries, the next confirmed dialog
    // would add the same files to the profile once more.
    EXPECT_EQ(old.GetSize(), 0);
    EXPECT_TRUE(profile.legacyMusicFile.IsEmpty());
}

TEST(SlideshowSetup, MusicButtonsFollowTheSelection)
{
    CSlideShowProfile profile(FALSE);
    profile.settings.musicFiles = { "/m/a.mp3", "/m/list.m3u", "/m/c.wav" };
    RunSetup(profile, [](CSlideShowSetupDlg& d) {
        // FindTab gives the present position of the music page's tab, so the test does not depend
        // on which other tabs a new profile shows.
        ShowTab(d, d.FindTab(d.GetPage(kSetupPageMusic)));
        HWND page = Page(d, kSetupPageMusic);
        HWND list = GetDlgItem(page, IDC_MUSIC_LIST);
        auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; };
        EXPECT_FALSE(enabled(IDC_MUSIC_DELETE)) << "nothing selected";
        // Entry 1 of 3 has a neighbour on both sides, so it can move both ways. It is the .m3u
        // playlist, which also covers the case where Play stays off.
        automation::Select(list, 1);
        EXPECT_FALSE(enabled(IDC_MUSIC_PLAY)) << "a playlist is not played here";
        EXPECT_TRUE(enabled(IDC_MUSIC_UP));
        EXPECT_TRUE(enabled(IDC_MUSIC_DOWN));
        // The first entry cannot go further up. It is a sound file, so Play is available again:
        // the button follows each new selection and does not stay as the playlist left it.
        automation::Select(list, 0);
        EXPECT_FALSE(enabled(IDC_MUSIC_UP));
        EXPECT_TRUE(enabled(IDC_MUSIC_PLAY));
        // Deleting the last entry selects the new last one.
        automation::Select(list, 2);
        // Deleting entry 2 of three leaves two, and the selection goes to 1, the new last one. The
        // next two presses need no new selection: they remove entry 1, then entry 0, and the list
        // ends empty with nothing selected.
        Press(page, IDC_MUSIC_DELETE);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
        Press(page, IDC_MUSIC_DELETE);
        Press(page, IDC_MUSIC_DELETE);
        EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
        Press(d.m_hWnd, IDOK);
    });
    // The deletions reach the profile with OK; an empty list has to be stored as empty and not be
    // taken for a list left unchanged.
    EXPECT_TRUE(profile.settings.musicFiles.empty());
}

TEST(SlideshowSetup, CaptionRectangleInPercentAndPixels)
{
    // The stored form is left, top, width and height in percent. The pixel form is a RECT, whose
    // last two members are the right and bottom edges and not a size.
    struct Case {
        LONG stored[4];
        int width, height;
        RECT pixels;
        LONG back[4];
    };
    // In the first row, on 200 by 150, left is 10% of 200 = 20 and right is 20 + 160 = 180; top is
    // 120 and bottom is 120 + 22.5, cut to 142. The last two rows are refused, one for its
    // negative left and one for a width of 180%, and give 100, 75 to the far corner, which is 50%
    // in each value.
    const Case kCases[] = {
        { { 10, 80, 80, 15 }, 200, 150, { 20, 120, 180, 142 }, { 10, 80, 80, 15 } },
        { { 0, 0, 100, 100 }, 200, 150, { 0, 0, 200, 150 }, { 0, 0, 100, 100 } },
        { { -1, 80, 80, 15 }, 200, 150, { 100, 75, 200, 150 }, { 50, 50, 50, 50 } },
        { { 10, 10, 180, 10 }, 200, 150, { 100, 75, 200, 150 }, { 50, 50, 50, 50 } },
    };
    for (const Case& c : kCases) {
        const RECT r = CTextLayoutDlg::RectFromPercent(c.stored, c.width, c.height);
        EXPECT_EQ(r.left, c.pixels.left);
        EXPECT_EQ(r.top, c.pixels.top);
        EXPECT_EQ(r.right, c.pixels.right);
        EXPECT_EQ(r.bottom, c.pixels.bottom);
        LONG back[4] = {};
        // The way back starts from the computed pixels. A height of 22 out of 150 pixels is
        // 14.67%, which need not come back as exactly 15, so each value may differ by one.
        CTextLayoutDlg::PercentFromRect(r, c.width, c.height, back);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(back[i], c.back[i], 1) << i;
    }
}

TEST(SlideshowSetup, TheTrackerKeepsTheRectangleInItsArea)
{
    struct Case {
        const char* what;
        RECT moved;
        RECT kept;
    };
    // This is where the rectangle stood before the drag, 40 wide and 20 high. Some rows fall back
    // to it in whole or in part, so its numbers appear again among the expected ones.
    const RECT old { 20, 20, 60, 40 };
    // Past the right or bottom edge the rectangle is pushed back with its size kept: 180 to 220
    // becomes 160 to 200 in an area 200 wide. Past the left or top it stops at 0 and takes the
    // other direction from the old place, so a top of 30 returns to 20. One wider than the area,
    // 260 against 200, gives way to the old rectangle altogether.
    const Case kCases[] = {
        { "inside", { 30, 25, 70, 45 }, { 30, 25, 70, 45 } },
        { "past the right", { 180, 20, 220, 40 }, { 160, 20, 200, 40 } },
        { "past the bottom", { 20, 140, 60, 160 }, { 20, 130, 60, 150 } },
        { "past the left", { -10, 30, 30, 50 }, { 0, 20, 40, 40 } },
        { "past the top", { 30, -5, 70, 15 }, { 20, 0, 60, 20 } },
        { "grown too wide", { 0, 20, 260, 40 }, { 20, 20, 60, 40 } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CHatchTracker tracker;
        tracker.m_areaWidth = 200;
        tracker.m_areaHeight = 150;
        tracker.m_rect = c.moved;
        // The tracker is called as at the end of a drag: m_rect already holds the new place and
        // the argument is the old one. No window is needed, since the area's size is set directly
        // in its members.
        tracker.OnChangedRect(old);
        EXPECT_EQ(tracker.m_rect.left, c.kept.left);
        EXPECT_EQ(tracker.m_rect.top, c.kept.top);
        EXPECT_EQ(tracker.m_rect.right, c.kept.right);
        EXPECT_EQ(tracker.m_rect.bottom, c.kept.bottom);
    }
}

// The caption's "Text..." opens the template editor on the caption, whose insert-field menu
// offers the values the player fills in (slide number and count, page and page count).
TEST(SlideshowSetup, TheCaptionTemplateEditorOffersTheValuesThePlayerFillsIn)
{
    CSlideShowProfile profile(FALSE);
    profile.settings.showCaptions = 1;
    profile.settings.captionText = "<Name>";
    // Adopt takes over the reference that new created, so the document is released when this
    // variable goes. It is declared before the dialog, which gets only the bare pointer, and so it
    // is destroyed after it.
    const auto document = ComPtr<CCorvaDoc>::Adopt(new CCorvaDoc);
    std::vector<std::string> offered;
    std::string edited;
    // RunSetup passes no document, so the dialog is built here directly with one.
    CSlideShowSetupDlg dialog(&profile, nullptr, FALSE, document.Get(), FALSE, nullptr);
    automation::PushDialogResponder([&](HWND) {
        ShowTab(dialog, dialog.FindTab(dialog.GetPage(kSetupPageCaptions)));
        HWND page = dialog.GetPage(kSetupPageCaptions)->m_hWnd;
        // The editor is modal inside a modal dialog. Its responder has to be queued before the
        // Text button is pressed, because Press does not return until the editor has closed again.
        automation::PushDialogResponder([&](HWND editor) {
            HWND edit = GetDlgItem(editor, kSlideshowSetupTemplateEdit);
            edited = automation::WindowText(edit);
            // The menu runs inside the press of the insert-field button, so its responder is
            // queued just before that. It reads the items at the menu's top level by position and
            // returns 0, which chooses nothing and leaves the edit as it was.
            automation::PushMenuResponder([&](HMENU menu) -> UINT {
                for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                    char item[128] = {};
                    GetMenuString(menu, static_cast<UINT>(i), item, sizeof item, MF_BYPOSITION);
                    offered.push_back(item);
                }
                return 0;
            });
            Press(editor, kSlideshowSetupTemplateFields);
            // The template is typed in whole, so the text kept with OK does not depend on the
            // menu. It also uses two of the values that the menu has to offer.
            automation::SetText(edit, "<Image page> of <Total image pages>");
            Press(editor, IDOK);
        });
        Press(page, IDC_CAP_TEXT_BUTTON);
        Press(dialog.m_hWnd, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // If the menu had not opened, its responder would still be waiting and would hold references
    // to this test's locals. It is cleared here so that no later menu can call it.
    automation::ClearMenuResponders();
    EXPECT_EQ(edited, "<Name>");
    for (const char* name :
        { "<Image index>", "<Total images>", "<Image page>", "<Total image pages>" })
        EXPECT_NE(std::find(offered.begin(), offered.end(), name), offered.end()) << name;
    // "<Date>" must not be among the offered names, so the caption's menu is checked for what it
    // leaves out as well as for what it holds.
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "<Date>"), offered.end());
    EXPECT_EQ(std::string(profile.settings.captionText), "<Image page> of <Total image pages>");
}

TEST(SlideshowSetup, TheCaptionRectangleIsDraggedInThePreview)
{
    CSlideShowProfile profile(FALSE);
    profile.settings.showCaptions = 1;
    // The rectangle starts as a strip over the full width along the lower edge: left 0, top 80,
    // width 100, height 20. There is room above it for the drag and none to either side.
    profile.settings.captionRect[0] = 0;
    profile.settings.captionRect[1] = 80;
    profile.settings.captionRect[2] = 100;
    profile.settings.captionRect[3] = 20;
    std::string topShown;
    RunSetup(profile, [&](CSlideShowSetupDlg& d) {
        ShowTab(d, d.FindTab(d.GetPage(kSetupPageCaptions)));
        // The cast reaches the page's tracker, whose rectangle is in pixels of the preview. The
        // drag starts from its centre, well away from the edges, so that it moves the rectangle
        // and does not resize it.
        auto* page = static_cast<CTextLayoutDlg*>(d.GetPage(kSetupPageCaptions));
        HWND preview = GetDlgItem(page->m_hWnd, IDC_CAP_PREVIEW);
        RECT client {};
        GetClientRect(preview, &client);
        const RECT r = page->m_tracker.m_rect;
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        // Pressed on the rectangle, moved up by a third of the preview, released; the
        // headless display hands the drag over as queued.
        SendMessage(preview, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        const int up = client.bottom / 3;
        // Only y changes, so the rectangle may not shift sideways. The button is released at the
        // point the move ended on, which makes the last position the final one.
        PostMessage(preview, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - up));
        PostMessage(preview, WM_LBUTTONUP, 0, MAKELPARAM(x, y - up));
        MSG msg {};
        // The messages were posted to the preview, a child of the page. PeekMessage with a window
        // also returns what belongs to its children, so the filter finds them while leaving other
        // windows' messages in the queue.
        while (PeekMessage(&msg, page->m_hWnd, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        // Read before OK, while the page still exists. It is later compared with the profile to
        // show that the number in the box followed the drag.
        topShown = automation::WindowText(GetDlgItem(page->m_hWnd, IDC_CAP_TOP));
        Press(d.m_hWnd, IDOK);
    });
    // A third of the preview's height is 33 percent, so the top goes from 80 to about 47. Two
    // percent are allowed for the steps between pixels and percent.
    EXPECT_NEAR(profile.settings.captionRect[1], 80 - 100 / 3, 2);
    EXPECT_EQ(topShown, std::to_string(profile.settings.captionRect[1]));
    EXPECT_NEAR(profile.settings.captionRect[2], 100, 1) << "moved, not resized";
    EXPECT_NEAR(profile.settings.captionRect[3], 20, 1);
}

namespace {

HTREEITEM Parent(HWND tree, HTREEITEM item)
{
    return TreeNext(tree, item, TVGN_PARENT);
}

void SelectAndPressSpace(HWND tree, HTREEITEM item)
{
    // Space acts on the item with the caret, so the item is selected first. The selection also
    // makes the page show that item's parameters, and what is typed afterwards belongs to it.
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    SendMessage(tree, WM_KEYDOWN, VK_SPACE, 0);
}

} // namespace

TEST(SlideshowSetup, TheShowDealsTheEffectsCheckedOnTheEffectsPageWithTheirParameters)
{
    CSlideShowProfile profile(FALSE);
    ASSERT_EQ(RunSetup(profile,
                  [](CSlideShowSetupDlg& d) {
                      auto* effects = static_cast<CEffectTreeDlg*>(d.GetPage(kSetupPageEffects));
                      ASSERT_NE(effects, nullptr);
                      HWND page = effects->m_hWnd;
                      HWND tree = GetDlgItem(page, IDC_EFF_TREE);
                      // The tree is three levels deep: effect, group and root. The group and the
                      // root are reached from the effect upwards, so the test does not rely on
                      // their order or names.
                      HTREEITEM wipe = effects->FindEffectItem(EffectKey::Kit(2000));
                      ASSERT_NE(wipe, nullptr);
                      HTREEITEM group = Parent(tree, wipe);
                      HTREEITEM root = Parent(tree, group);
                      EXPECT_EQ(GetTreeCheck(tree, root), kTreeChecked)
                          << "an empty map shows every effect checked";

                      Press(page, IDC_EFF_CLEAR_ALL);
                      // Everything is cleared first, so the marks seen from here on come from the
                      // key presses below and not from the state in which all effects start.
                      EXPECT_EQ(GetTreeCheck(tree, wipe), kTreeUnchecked);
                      // A group checked carries its mark down and sums up into its root.
                      SelectAndPressSpace(tree, group);
                      EXPECT_EQ(GetTreeCheck(tree, group), kTreeChecked);
                      // The walk covers the whole tree and looks only at the group's direct
                      // children, each of which must have taken over the mark of the group.
                      ForEachTreeItem(tree, [&](HTREEITEM item, int) {
                          if (Parent(tree, item) == group)
                              EXPECT_EQ(GetTreeCheck(tree, item), kTreeChecked);
                      });
                      // The other groups are still clear, so the root is neither checked nor
                      // unchecked. Once the group is cleared again, it must fall back to unchecked
                      // and not stay partly marked.
                      EXPECT_EQ(GetTreeCheck(tree, root), kTreePartly);
                      SelectAndPressSpace(tree, group);
                      EXPECT_EQ(GetTreeCheck(tree, root), kTreeUnchecked);

                      // One effect checked, with parameters of its own.
                      SelectAndPressSpace(tree, wipe);
                      // With a single child checked the group is partly marked. The wipe is the
                      // selected item now, so the three numbers typed below become its own
                      // parameters.
                      EXPECT_EQ(GetTreeCheck(tree, group), kTreePartly);
                      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_EFF_WAND)))
                          << "the first linear wipes have a wand";
                      SetDlgItemText(page, IDC_EFF_GRAIN, "7");
                      SetDlgItemText(page, IDC_EFF_DELAY, "20");
                      SetDlgItemText(page, IDC_EFF_WAND, "3");
                      Press(d.m_hWnd, IDOK);
                  }),
        IDOK);
    // OK also writes the effects' parameters to a file of their own, and the show takes them from
    // there. The table is loaded afresh from that file, so the dealing below uses what was really
    // written.
    EffectTable table;
    ASSERT_TRUE(LoadEffectSetFile(table, kEffectKindKit)) << "effects.dat is written on OK";
    // The copy is taken before any dealing, because NextEffect changes the effect set it is called
    // on.
    CSlideShowProfile stored = StoredAndRead(profile);
    for (CSlideShowProfile* p : { &profile, &stored }) {
        CEffectSet& effect = p->settings.imageEffect;
        // With one effect checked each deal has to return it, whatever the order setting. Several
        // rounds would show an effect that is dealt once and then left out, or parameters lost
        // after the first deal.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            effect.NextEffect(&table);
            EXPECT_EQ(effect.key.GetCode(), 2000);
            EXPECT_EQ(effect.grain, 7u);
            EXPECT_EQ(effect.delay, 20u);
            EXPECT_EQ(effect.wandWidth, 3u);
        }
    }
}

TEST(SlideshowSetup, TheEffectsPageShowsOnlyTheParametersOfTheSelectedEffect)
{
    CSlideShowProfile profile(FALSE);
    RunSetup(profile, [](CSlideShowSetupDlg& d) {
        auto* effects = static_cast<CEffectTreeDlg*>(d.GetPage(kSetupPageEffects));
        HWND page = effects->m_hWnd;
        HWND tree = GetDlgItem(page, IDC_EFF_TREE);
        // A row names an effect and says whether the wand and the passes can be edited for it.
        // Grain is expected to be open for all three and direction for none.
        struct Case {
            LONG code;
            bool wand, passes;
        };
        // A wipe with a wand, a wipe without, a push (no passes).
        const Case kCases[]
            = { { 2001, true, true }, { 2010, false, true }, { 5000, false, false } };
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.code);
            HTREEITEM item = effects->FindEffectItem(EffectKey::Kit(c.code));
            ASSERT_NE(item, nullptr);
            // TVGN_CARET makes the item the selected one, and the page enables its controls in
            // answer to that change. Nothing else tells the page which effect is meant.
            SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_EFF_GRAIN)));
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, IDC_EFF_WAND)) != 0, c.wand);
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(page, IDC_EFF_PASSES)) != 0, c.passes);
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_EFF_DIRECTION)));
            // Default puts the catalogue's values back.
            SetDlgItemText(page, IDC_EFF_GRAIN, "55");
            Press(page, IDC_EFF_DEFAULT);
            // The expected values come from the catalogue row and not from numbers in the test, so
            // a change of the catalogue needs no change here. The 55 typed before makes sure that
            // Default had something to put back.
            const EffectCatalogRow* row = FindCatalogRow(EffectKey::Kit(c.code));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(GetDlgItemInt(page, IDC_EFF_GRAIN, nullptr, FALSE), row->grain);
            EXPECT_EQ(GetDlgItemInt(page, IDC_EFF_DELAY, nullptr, FALSE), row->delay);
        }
        // A group selected: nothing of an effect can be edited, not even the whole frame.
        HTREEITEM group = Parent(tree, effects->FindEffectItem(EffectKey::Kit(2000)));
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(group));
        for (int id : { IDC_EFF_GRAIN, IDC_EFF_DEFAULT, IDC_EFF_WHOLE_FRAME })
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
        // A value out of range is not stored when the selection moves on.
        HTREEITEM wipe = effects->FindEffectItem(EffectKey::Kit(2000));
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(wipe));
        SetDlgItemText(page, IDC_EFF_GRAIN, "900");
        automation::PushMessageBoxAnswer(IDOK);
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(group));
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(wipe));
        EXPECT_NE(GetDlgItemInt(page, IDC_EFF_GRAIN, nullptr, FALSE), 900u);
        Press(d.m_hWnd, IDCANCEL);
    });
}

TEST(SlideshowSetup, TheTransitionsPageOffersTheGradientOnlyForTheGradientFill)
{
    CSlideShowProfile profile(FALSE);
    profile.settings.transition.fillStyle = 2;
    // The page's tab is not shown: whether a control would be is in its style.
    const auto shown
        = [](HWND control) { return (GetWindowLong(control, GWL_STYLE) & WS_VISIBLE) != 0; };
    ASSERT_EQ(
        RunSetup(profile,
            [&](CSlideShowSetupDlg& d) {
                auto* page = static_cast<CTransitionTreeDlg*>(d.GetPage(kSetupPageTransitions));
                ASSERT_NE(page, nullptr);
                // A new profile has the transitions off. Switching them on from the general page
                // brings the tab in between Music and Effects.
                Toggle(Page(d, kSetupPageGeneral), IDC_GEN_TRANSITIONS);
                EXPECT_EQ(Tabs(d),
                    (std::vector<std::string> { "General", "Music", "Transitions", "Effects" }));
                HWND p = page->m_hWnd;
                HWND fills = GetDlgItem(p, IDC_TRN_FILL_TREE);
                // The page must open on the fill stored in the profile. Fill 2 is not the
                // gradient, so the gradient tree is off until another one is chosen.
                EXPECT_EQ(page->GetSelectedFill(), 2);
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_TRN_GRADIENT_TREE)));
                // The last fill style is the gradient.
                HTREEITEM gradient = nullptr;
                // Each item visited replaces the one before it, so the walk ends with the last
                // item in the variable.
                ForEachTreeItem(fills, [&](HTREEITEM item, int) { gradient = item; });
                SendMessage(fills, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(gradient));
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_TRN_GRADIENT_TREE)));
                // With a fixed number of steps one box is enough and the second is hidden. Random
                // steps need a range, so the second box appears and the label of the first becomes
                // "From:".
                EXPECT_FALSE(shown(GetDlgItem(p, IDC_TRN_STEPS_TO)));
                Toggle(p, IDC_TRN_RANDOM_STEPS);
                EXPECT_TRUE(shown(GetDlgItem(p, IDC_TRN_STEPS_TO)));
                EXPECT_EQ(automation::WindowText(GetDlgItem(p, IDC_TRN_STEPS_LABEL)), "From:");
                // The fill's marks: all off but the one selected.
                Press(p, IDC_TRN_FILL_CLEAR_ALL);
                // Clearing the marks leaves the selection where it was, on the gradient. Space
                // therefore marks that one again, and it ends as the only checked fill.
                SendMessage(fills, WM_KEYDOWN, VK_SPACE, 0);
                // The transition's own effects come from their own table.
                HTREEITEM push = page->FindEffectItem(EffectKey::Kit(5001));
                ASSERT_NE(push, nullptr);
                HWND effects = GetDlgItem(p, IDC_EFF_TREE);
                SendMessage(effects, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(push));
                SetDlgItemText(p, IDC_EFF_GRAIN, "12");
                Press(d.m_hWnd, IDOK);
            }),
        IDOK);
    const CSlideTransition& t = profile.settings.transition;
    // 1000 is the code of the gradient item selected above. It replaces the 2 set at the start, so
    // it comes from the tree's selection.
    EXPECT_EQ(t.fillStyle, 1000u);
    EXPECT_EQ(t.randomSteps, 1u);
    // at throws for a value that has no entry, so both lines also require that OK wrote an entry
    // for the checked fill as well as for the unchecked one.
    EXPECT_EQ(t.fillChoices.at(1000), 1u);
    EXPECT_EQ(t.fillChoices.at(2), 0u);
    EXPECT_TRUE(SameEffect(t.effect.key, EffectKey::Kit(5001)));
    EXPECT_EQ(t.effect.grain, 12u);
    // The transition's effects are kept under kEffectKindTransform and the effects page's under
    // kEffectKindKit, so grain 12 must be found in this table. It is applied to a new effect set,
    // which cannot have the value from the dialog's own objects.
    EffectTable table;
    ASSERT_TRUE(LoadEffectSetFile(table, kEffectKindTransform)) << "teffects.dat is written on OK";
    CEffectSet dealt(kEffectKindKit, 1, 5001);
    ASSERT_TRUE(ApplyEffectEntry(table, dealt));
    EXPECT_EQ(dealt.grain, 12u);
}

TEST(SlideshowSetup, TheShapesPageOpensItsDialogsOnTheShapes)
{
    CSlideShowProfile profile(FALSE);
    // A reference into the profile, so after RunSetup the same name shows what the dialog stored.
    CSlideShapes& shapes = profile.settings.shapes;
    shapes.shape = 1000; // the plain square: it has 3D edges
    shapes.backStyle = 3; // pictures
    shapes.borderStyle = 1;
    shapes.borderWidth = 6;
    shapes.imageSource = 9; // no such source: offered as an image file
    shapes.imagePath = "/pictures/one.jpg";
    ASSERT_EQ(
        RunSetup(profile,
            [](CSlideShowSetupDlg& d) {
                auto* page = static_cast<CShapeTreeDlg*>(d.GetPage(kSetupPageShapes));
                ASSERT_NE(page, nullptr);
                HWND p = page->m_hWnd;
                // The buttons follow the stored choices at once: background 3 is pictures, so its
                // dialog can be opened and the gradient's cannot, and the plain square allows the
                // 3D border.
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_SHP_IMAGE)));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_SHP_GRADIENT)));
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_SHP_BORDER_3D)));

                // Pictures from a folder: switching away and back keeps what was typed;
                // a folder must be named.
                automation::ClearShownMessageBoxes();
                // One box is expected, for the OK pressed without a folder. The answer has to wait
                // in the queue before the image dialog opens, since everything in that dialog runs
                // inside the press of its button.
                automation::PushMessageBoxAnswer(IDOK);
                automation::PushDialogResponder([](HWND image) {
                    EXPECT_EQ(automation::WindowText(GetDlgItem(image, IDC_BKI_PATH)),
                        "/pictures/one.jpg");
                    // CheckRadioButton moves the marks within the group but sends no click, so
                    // Press follows each time to let the dialog exchange the path it shows.
                    CheckRadioButton(image, IDC_BKI_FILE, IDC_BKI_ALBUM, IDC_BKI_FOLDER);
                    Press(image, IDC_BKI_FOLDER);
                    // File and folder each have a path of their own. The folder's is still empty,
                    // and OK has to be refused on it, even though a picture file was named before.
                    EXPECT_EQ(automation::WindowText(GetDlgItem(image, IDC_BKI_PATH)), "");
                    Press(image, IDOK);
                    EXPECT_TRUE(IsWindow(image)) << "no folder named";
                    SetDlgItemText(image, IDC_BKI_PATH, "/pictures/backs");
                    // Setting the text from a program does not make a combo box send
                    // CBN_EDITCHANGE. It is sent by hand, as typing would cause it, so that the
                    // dialog learns of the folder's new path.
                    SendMessage(image, WM_COMMAND, MAKEWPARAM(IDC_BKI_PATH, CBN_EDITCHANGE),
                        reinterpret_cast<LPARAM>(GetDlgItem(image, IDC_BKI_PATH)));
                    CheckRadioButton(image, IDC_BKI_FILE, IDC_BKI_ALBUM, IDC_BKI_FILE);
                    Press(image, IDC_BKI_FILE);
                    EXPECT_EQ(automation::WindowText(GetDlgItem(image, IDC_BKI_PATH)),
                        "/pictures/one.jpg");
                    CheckRadioButton(image, IDC_BKI_FILE, IDC_BKI_ALBUM, IDC_BKI_FOLDER);
                    Press(image, IDC_BKI_FOLDER);
                    EXPECT_EQ(
                        automation::WindowText(GetDlgItem(image, IDC_BKI_PATH)), "/pictures/backs");
                    Press(image, IDOK);
                });
                Press(p, IDC_SHP_IMAGE);
                // OK was pressed twice in the image dialog and exactly one message was shown: the
                // first press was refused and the second accepted.
                EXPECT_EQ(automation::ShownMessageBoxes().size(), 1u);

                // A raised outer edge.
                automation::PushDialogResponder([](HWND edges) {
                    automation::Select(GetDlgItem(edges, IDC_B3D_OUTER_STYLE), 2);
                    SetDlgItemText(edges, IDC_B3D_OUTER_WIDTH, "4");
                    Press(edges, IDOK);
                });
                Press(p, IDC_SHP_BORDER_3D);

                // A dashed border keeps the solid border's width for later.
                HWND borders = GetDlgItem(p, IDC_SHP_BORDERS);
                HTREEITEM dash = nullptr;
                // The item is found by its whole data, the value 2 together with the bit above it,
                // and not by its text or its place in the tree.
                ForEachTreeItem(borders, [&](HTREEITEM item, int) {
                    if (GetTreeItemData(borders, item) == (0x100000 | 2))
                        dash = item;
                });
                ASSERT_NE(dash, nullptr);
                // The width is typed while the solid border is still selected. Choosing the dashed
                // one empties and disables the box, yet the profile must keep 11; a page that read
                // the empty box on OK would lose it.
                SetDlgItemText(p, IDC_SHP_BORDER_WIDTH, "11");
                SendMessage(borders, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(dash));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_SHP_BORDER_WIDTH)));
                EXPECT_EQ(automation::WindowText(GetDlgItem(p, IDC_SHP_BORDER_WIDTH)), "");
                Press(d.m_hWnd, IDOK);
            }),
        IDOK);
    // Source 9 was not valid and was shown as a file; choosing the folder made it 2. The path is
    // the folder's and not the file's that the dialog showed in between.
    EXPECT_EQ(shapes.imageSource, 2u);
    EXPECT_EQ(shapes.imagePath, "/pictures/backs");
    EXPECT_EQ(shapes.border3DOuter.style, 2u);
    EXPECT_EQ(shapes.border3DOuter.width, 4u);
    EXPECT_EQ(shapes.borderStyle, 2u);
    EXPECT_EQ(shapes.borderWidth, 11u);
    const CSlideShowProfile stored = StoredAndRead(profile);
    EXPECT_EQ(stored.settings.shapes.border3DOuter.width, 4u);
    EXPECT_EQ(stored.settings.shapes.imagePath, "/pictures/backs");
}

namespace {

// The item of a flat list whose value (item data without its mark) is value.
HTREEITEM ListItem(HWND tree, DWORD value)
{
    // The low 16 bits of the item data are the value, and the bits above them are masked away, so
    // an item is found whether or not it carries a mark. Null is returned when no item has the
    // value.
    HTREEITEM found = nullptr;
    ForEachTreeItem(tree, [&](HTREEITEM item, int) {
        if ((GetTreeItemData(tree, item) & 0xFFFF) == static_cast<LPARAM>(value))
            found = item;
    });
    return found;
}

bool Enabled(HWND page, int id)
{
    return IsWindowEnabled(GetDlgItem(page, id)) != FALSE;
}

} // namespace

// The setup's preview shows the sample slide over the transition's fill and the shape over
// it, as the show will draw them, and neither while the show leaves them out.
TEST(SlideshowSetup, ThePreviewShowsTheFillAndTheShape)
{
    // The two colours are counted by exact equality, so they have to be ones that the sample
    // picture and the dialog do not use themselves. The run with both parts off depends on this: a
    // colour found there by chance would spoil it.
    constexpr COLORREF kFill = RGB(250, 0, 250), kShape = RGB(240, 200, 0);
    for (const bool on : { true, false }) {
        SCOPED_TRACE(on);
        CSlideShowProfile profile(FALSE);
        profile.settings.showTransitions = on;
        profile.settings.transition.fillStyle = 0;
        profile.settings.transition.color1 = kFill;
        profile.settings.showShapes = on;
        CSlideShapes& shape = profile.settings.shapes;
        // The shape gets a plain fill and half of the area. It stays smaller than the preview, so
        // its colour and the transition's fill can both be seen round the sample.
        shape.shape = 2000;
        shape.backStyle = 1;
        shape.fillStyle = 0;
        shape.fillColor1 = kShape;
        shape.occupyPercent = 50;
        int fill = 0, drawn = 0;
        RunSetup(profile, [&](CSlideShowSetupDlg& d) {
            HWND preview = GetDlgItem(d.m_hWnd, IDC_SETUP_PREVIEW);
            ASSERT_NE(preview, nullptr);
            ::RedrawWindow(
                d.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            ::UpdateWindow(d.m_hWnd);
            // When this variable names a folder the picture is kept there for a person to look at;
            // otherwise it goes to the test's temporary home.
            const char* keep = getenv("GLIMMORA_KEEP_SETUP_PNG");
            const std::string name = on ? "setup_preview.png" : "setup_preview_plain.png";
            const std::string png
                = keep ? std::string(keep) + "/" + name : glimmora::test::HomePath(name);
            // The dialog is judged from a picture of itself, written to a file and loaded again as
            // 24-bit pixels. What is counted is therefore what was drawn, not what the preview has
            // stored.
            ASSERT_TRUE(automation::SaveWindowPng(d.m_hWnd, png));
            RECT box {};
            GetWindowRect(preview, &box);
            // GetWindowRect gives screen coordinates, while the picture is of the dialog. The two
            // corners are mapped to the dialog's own coordinates, so the loops below stay inside
            // the preview's part of the picture.
            MapWindowPoints(nullptr, d.m_hWnd, reinterpret_cast<POINT*>(&box), 2);
            KitBitmap shot {};
            ASSERT_EQ(KitLoadBitmap(png.c_str(), &shot, 24, KIT_ORDER_BGR), KIT_SUCCESS);
            for (LONG y = box.top; y < box.bottom; ++y)
                for (LONG x = box.left; x < box.right; ++x) {
                    // The row comes before the column in this call, so y is passed first.
                    const COLORREF c = KitGetPixelColor(&shot, y, x);
                    fill += c == kFill;
                    drawn += c == kShape;
                }
            KitFreeBitmap(&shot);
            Press(d.m_hWnd, IDCANCEL);
        });
        // The comparison works both ways: more than 30 pixels when the parts are on, and no more
        // than 30 when they are off.
        EXPECT_EQ(fill > 30, on) << "the fill around the sample";
        EXPECT_EQ(drawn > 30, on) << "the shape over the sample";
    }
}

// With the background filled and a texture chosen on the General page, Preview fills the
// background round the sample with the texture, tiled as the show tiles it, not with the
// background colour. The texture is a picture netpbm makes in one colour.
TEST(SlideshowSetup, ThePreviewFillsTheBackgroundWithTheTextureChosen)
{
    // The texture's colour is the same as the one given to ppmmake in hexadecimal below. The
    // background colour is a different, strong one, so it can be told from the texture if it shows
    // through.
    constexpr COLORREF kColour = RGB(250, 0, 0), kTexture = RGB(0x20, 0xC0, 0x40);
    const std::string texture = glimmora::test::HomePath("cloth.png");
    std::string made;
    // The tile is 12 by 12 pixels, smaller than the area it has to cover, so it must be repeated.
    // The path is set in quotes for the shell, and the tools' output is added to the message if
    // the command fails.
    ASSERT_EQ(
        glimmora::test::RunTool(
            { "sh", "-c", "ppmmake rgb:20/c0/40 12 12 | pnmtopng > '" + texture + "'" }, &made),
        0)
        << made;
    CSlideShowProfile profile(FALSE);
    // Transition, shape and title are off, so nothing but the sample lies over the background and
    // the pixels round it belong to the texture.
    profile.fillBackground = 1;
    profile.backgroundColor = kColour;
    profile.settings.showTransitions = 0;
    profile.settings.showShapes = 0;
    profile.settings.showTitle = 0;
    int textured = 0, coloured = 0;
    RunSetup(profile, [&](CSlideShowSetupDlg& d) {
        HWND general = Page(d, kSetupPageGeneral);
        ASSERT_NE(general, nullptr);
        // The radio marks are set one by one and the press then tells the page, which opens the
        // texture's box. The path is entered after that.
        SendDlgItemMessage(general, IDC_GEN_COLOR_RADIO, BM_SETCHECK, BST_UNCHECKED, 0);
        SendDlgItemMessage(general, IDC_GEN_TEXTURE_RADIO, BM_SETCHECK, BST_CHECKED, 0);
        Press(general, IDC_GEN_TEXTURE_RADIO);
        SetDlgItemText(general, IDC_GEN_TEXTURE, texture.c_str());
        // The profile still has the plain colour. The button has to make the preview from what the
        // pages show now, before any OK; the dialog is cancelled at the end.
        Press(d.m_hWnd, IDC_SETUP_SHOW);
        const char* keep = getenv("GLIMMORA_KEEP_SETUP_PNG");
        const std::string png = keep ? std::string(keep) + "/setup_texture.png"
                                     : glimmora::test::HomePath("setup_texture.png");
        ASSERT_TRUE(automation::SaveWindowPng(d.m_hWnd, png));
        HWND preview = GetDlgItem(d.m_hWnd, IDC_SETUP_PREVIEW);
        RECT box {};
        GetWindowRect(preview, &box);
        MapWindowPoints(nullptr, d.m_hWnd, reinterpret_cast<POINT*>(&box), 2);
        KitBitmap shot {};
        ASSERT_EQ(KitLoadBitmap(png.c_str(), &shot, 24, KIT_ORDER_BGR), KIT_SUCCESS);
        // Both colours are counted in the same pass. The texture needs a fair number of pixels,
        // while the background colour may not appear even once, which would show a gap between the
        // tiles or an untiled rest.
        for (LONG y = box.top; y < box.bottom; ++y)
            for (LONG x = box.left; x < box.right; ++x) {
                const COLORREF c = KitGetPixelColor(&shot, y, x);
                textured += c == kTexture;
                coloured += c == kColour;
            }
        KitFreeBitmap(&shot);
        Press(d.m_hWnd, IDCANCEL);
    });
    EXPECT_GT(textured, 30) << "the texture round the sample";
    EXPECT_EQ(coloured, 0) << "the background colour where the texture belongs";
}

// The title page: the text style decides which shadow fields count, a turned text is not
// wrapped, the text comes from the typed text or a field, the background's dialog follows the
// background chosen, and the preview writes the sample in the chosen text colour.
TEST(SlideshowSetup, TheTitlePageFollowsItsRules)
{
    CSlideShowProfile profile(FALSE);
    profile.settings.showTitle = 1;
    CTextBlock& title = profile.settings.title;
    title.textStyle = 0;
    title.backStyle = 0;
    title.textColor = RGB(250, 0, 0);
    // Source 0 is the typed text, so the title page opens with the text box on and the field list
    // off, as checked further down.
    title.textSource = 0;
    const INT_PTR result = RunSetup(profile, [](CSlideShowSetupDlg& d) {
        EXPECT_EQ(Tabs(d).back(), "Title");
        // The title's tab is the last one, so its position is the number of tabs less one,
        // whichever other tabs the profile shows.
        ShowTab(d, static_cast<int>(Tabs(d).size()) - 1);
        HWND page = Page(d, kSetupPageTitle);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(IsWindowVisible(page));
        HWND styles = GetDlgItem(page, IDC_TTL_STYLES);
        HWND backs = GetDlgItem(page, IDC_TTL_BACKS);

        struct StyleCase {
            DWORD style;
            bool colour, offsets;
        };
        // Colour says whether the shadow's colour can be chosen, offsets whether its X and Y can.
        // The rows go back and forth between the kinds, so controls must be switched on again as
        // well as off. The last row leaves style 11 selected, which is the one found in the
        // profile after OK.
        const StyleCase kStyles[] = { { 7, true, true }, { 2, true, false }, { 0, false, false },
            { 5, true, true }, { 11, true, false } };
        for (const StyleCase& c : kStyles) {
            SCOPED_TRACE(c.style);
            ASSERT_TRUE(SendMessage(styles, TVM_SELECTITEM, TVGN_CARET,
                reinterpret_cast<LPARAM>(ListItem(styles, c.style))));
            EXPECT_EQ(Enabled(page, IDC_TTL_SHADOW_COLOR), c.colour);
            EXPECT_EQ(Enabled(page, IDC_TTL_SHADOW_X), c.offsets);
            EXPECT_EQ(Enabled(page, IDC_TTL_SHADOW_Y), c.offsets);
        }

        // The wrap box follows the angle while it is typed. An empty box counts as no turn, so
        // wrapping is allowed again. The angle is left at 0, and the sample in the preview below
        // is not turned.
        automation::SetText(GetDlgItem(page, IDC_TTL_ANGLE), "15");
        EXPECT_FALSE(Enabled(page, IDC_TTL_WRAP)) << "a turned title is not wrapped";
        automation::SetText(GetDlgItem(page, IDC_TTL_ANGLE), "");
        EXPECT_TRUE(Enabled(page, IDC_TTL_WRAP));
        automation::SetText(GetDlgItem(page, IDC_TTL_ANGLE), "0");

        EXPECT_TRUE(Enabled(page, IDC_TTL_TEXT));
        EXPECT_FALSE(Enabled(page, IDC_TTL_FIELD));
        // Choosing the other source exchanges the two controls. It is not switched back, so the
        // profile must have source 1 after OK.
        CheckRadioButton(page, IDC_TTL_PREDEFINED, IDC_TTL_FROM_FIELD, IDC_TTL_FROM_FIELD);
        Press(page, IDC_TTL_FROM_FIELD);
        EXPECT_FALSE(Enabled(page, IDC_TTL_TEXT));
        EXPECT_TRUE(Enabled(page, IDC_TTL_FIELD));

        const struct {
            DWORD back;
            bool image, gradient;
        } kBacks[] = { { 0, false, false }, { 1, true, false }, { 2, false, true } };
        // Background 0 has no dialog, 1 opens the image's and 2 the gradient's. At most one of the
        // two buttons is on at a time.
        for (const auto& c : kBacks) {
            ASSERT_TRUE(SendMessage(backs, TVM_SELECTITEM, TVGN_CARET,
                reinterpret_cast<LPARAM>(ListItem(backs, c.back))));
            EXPECT_EQ(Enabled(page, IDC_TTL_IMAGE), c.image) << c.back;
            EXPECT_EQ(Enabled(page, IDC_TTL_GRADIENT), c.gradient) << c.back;
        }
        SendMessage(
            backs, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(ListItem(backs, 0)));

        // The preview as a person sees it: the sample in red over white.
        HWND preview = GetDlgItem(page, IDC_TTL_PREVIEW);
        ::RedrawWindow(page, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        ::UpdateWindow(page);
        const char* keep = getenv("GLIMMORA_KEEP_TITLE_PNG");
        const std::string png
            = keep ? std::string(keep) + "/title_page.png" : glimmora::test::HomePath("title.png");
        ASSERT_TRUE(automation::SaveWindowPng(d.m_hWnd, png));
        RECT box {};
        GetWindowRect(preview, &box);
        MapWindowPoints(nullptr, d.m_hWnd, reinterpret_cast<POINT*>(&box), 2);
        KitBitmap shot {};
        ASSERT_EQ(KitLoadBitmap(png.c_str(), &shot, 24, KIT_ORDER_BGR), KIT_SUCCESS);
        int red = 0;
        for (LONG y = box.top; y < box.bottom; ++y)
            for (LONG x = box.left; x < box.right; ++x) {
                // The test is for pixels near the text colour and not exactly equal to it, so that
                // letter edges blended a little with the background still count. White has a green
                // and a blue of 255 and is left out by the two upper limits.
                const COLORREF c = KitGetPixelColor(&shot, y, x);
                red += GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60;
            }
        KitFreeBitmap(&shot);
        EXPECT_GT(red, 30) << "the sample is written in the text colour";
        Press(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(title.textSource, 1u);
    // The field is the title's source, but without a document there is no list of fields to choose
    // from, so -1 stands for none.
    EXPECT_EQ(title.fieldId, -1) << "no document: no field to take";
    EXPECT_EQ(title.textStyle, 11u);
    EXPECT_EQ(title.backStyle, 0u);
}

namespace {

// Runs the dialog in item mode on an item's settings.
INT_PTR RunItemSetup(
    CSlideShowProfile& profile, const std::function<void(CSlideShowSetupDlg&)>& act)
{
    // This constructor takes the item flag directly after the profile. With TRUE the dialog shows
    // the item's pages in place of the show's, so page indexes here are the kItemPage ones.
    CSlideShowSetupDlg dialog(&profile, TRUE, nullptr, nullptr);
    automation::PushDialogResponder([&](HWND) { act(dialog); });
    return dialog.DoModal();
}

std::vector<BYTE> ItemForm(CSlideShowProfile& profile)
{
    // SerializeItemPart stores just the part of the profile that belongs to an item. Comparing
    // these bytes therefore says nothing about the show's own settings.
    return slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.SerializeItemPart(ar); });
}

std::string TreeText(HWND tree, HTREEITEM item)
{
    // The buffer starts as zeros, so an item that cannot be read gives an empty string. Texts
    // longer than 127 characters would be cut; the names compared here are short.
    char text[128] = {};
    TVITEM tv {};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    return text;
}

EffectKey InstalledKey(const char* name)
{
    // An installed plug-in has no built-in code. Its key is a class id made from the plug-in's
    // name, so the test can find the item without knowing the order in which the plug-ins were
    // loaded.
    EffectKey key;
    key.kind = kEffectKindTransform;
    key.setting.SetClsid(Frei0rPluginId(name));
    return key;
}

} // namespace

// An item's settings: the item's title, its five pages on their own templates whatever the
// switches say, no Start, its own help and its own remembered tab; the trees without check
// marks and the pages without the show's orders.
TEST(SlideshowSetupItem, OpensTheItemsFivePagesWithoutStart)
{
    CSlideShowProfile profile(FALSE);
    // The switches are set so that the show's dialog would have Music and Captions and lack
    // Transitions, Shapes and Title. The item's five tabs must appear in spite of that.
    profile.playMusic = 1;
    profile.settings.showCaptions = 1;
    profile.settings.showTransitions = 0;
    profile.settings.showShapes = 0;
    profile.settings.showTitle = 0;
    // The show and the item each have a remembered tab, and the two numbers differ so that reading
    // the wrong setting shows. For the item, 3 is Shapes, counted from General at 0.
    WriteSettingDword("Presentation", "CurrentTab", 5);
    WriteSettingDword("Presentation", "CurrentTabItem", 3);
    const INT_PTR result = RunItemSetup(profile, [](CSlideShowSetupDlg& d) {
        EXPECT_FALSE(d.IsShowMode());
        EXPECT_EQ(
            automation::WindowText(d.m_hWnd), "Slideshow preferred parameter for selected item");
        EXPECT_EQ(Tabs(d),
            (std::vector<std::string> { "General", "Transitions", "Effects", "Shapes", "Title" }));
        EXPECT_EQ(SendDlgItemMessage(d.m_hWnd, IDC_SETUP_TABS, TCM_GETCURSEL, 0, 0), 3)
            << "the tab the item's setup showed last";
        EXPECT_TRUE(IsWindowVisible(Page(d, kItemPageShapes)));
        HWND start = GetDlgItem(d.m_hWnd, IDC_SETUP_START);
        EXPECT_FALSE(IsWindowVisible(start));
        EXPECT_FALSE(IsWindowEnabled(start));
        EXPECT_EQ(d.m_nIDHelp, 12300u);

        // The expected templates are in page order: General, Transitions, Effects, Shapes, Title.
        // The item's pages use templates of their own, where the show's controls are missing and
        // the item's boxes are added.
        const UINT kTemplates[] = { 688, 569, 552, 572, 575 };
        for (int index = 0; index < kItemPageCount; ++index) {
            SCOPED_TRACE(index);
            CSlideShowSetupPage* page = d.GetPage(index);
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->IsItemMode());
            EXPECT_EQ(page->GetTemplateId(), kTemplates[index]);
            EXPECT_NE(GetDlgItem(page->m_hWnd, IDC_ITEM_USE_OWN), nullptr);
            // Every part but the general one can be switched off for the item.
            EXPECT_EQ(GetDlgItem(page->m_hWnd, IDC_ITEM_DISABLE) != nullptr, index != 0);
        }
        EXPECT_EQ(d.GetPage(kItemPageEffects)->m_nIDHelp, 9600u);
        // Each row names a tree that exists on the item's page and one control of the show's page
        // that must not be there at all, not merely be hidden or disabled.
        const struct {
            int page, tree, absent;
        } kTrees[] = { { kItemPageTransitions, IDC_TRN_FILL_TREE, IDC_TRN_FILL_RANDOM },
            { kItemPageEffects, IDC_EFF_TREE, IDC_EFF_CHECK_ALL },
            { kItemPageShapes, IDC_SHP_SHAPES, IDC_SHP_SHAPES_CYCLE },
            { kItemPageTitle, IDC_TTL_STYLES, IDC_TTL_BACKS_CHECK_ALL } };
        for (const auto& row : kTrees) {
            SCOPED_TRACE(row.page);
            HWND page = Page(d, row.page);
            // The check marks of a tree are drawn from its state image list. No such list, a
            // result of 0, means the tree has no marks to click.
            EXPECT_EQ(SendDlgItemMessage(page, row.tree, TVM_GETIMAGELIST, TVSIL_STATE, 0), 0)
                << "no check marks";
            EXPECT_EQ(GetDlgItem(page, row.absent), nullptr) << "a show's control";
        }
        // Tab 3 was shown at the start, so moving to 1 before OK lets the check below see that the
        // new position was written and the show's 5 left alone.
        ShowTab(d, 1);
        Press(d.m_hWnd, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(ReadSettingDword("Presentation", "CurrentTabItem", 0), 1u);
    EXPECT_EQ(ReadSettingDword("Presentation", "CurrentTab", 0), 5u) << "the show's is its own";
}

// Each row changes one control of one page; all of them together, then OK: the item's
// settings hold every change, in the profile and through the item's stored form.
TEST(SlideshowSetupItem, AControlChangedOnEachPageGoesIntoTheItemsSettings)
{
    // The action gets the dialog beside the page's window because two rows need the page object
    // itself to find an effect's tree item.
    struct Case {
        const char* what;
        int page;
        std::function<void(CSlideShowSetupDlg& d, HWND page)> act;
        std::function<bool(const CSlideShowProfile&)> holds;
    };
    using P = CSlideShowProfile;
    // All rows act on one open dialog, in this order, and later ones build on earlier ones. A
    // part's own-settings box is ticked before its other controls are changed, since without it
    // they are disabled. A new row belongs after the one that ticks its page's box.
    const Case kCases[] = {
        { "own settings of the item", kItemPageGeneral,
            [](CSlideShowSetupDlg&, HWND p) { Toggle(p, IDC_ITEM_USE_PREFERRED); },
            [](const P& p) { return p.settings.itemUsePreferred == 1; } },
        { "delay", kItemPageGeneral,
            [](CSlideShowSetupDlg&, HWND p) { SetDlgItemText(p, IDC_ITEM_DELAY, "12"); },
            [](const P& p) { return p.settings.itemDelayMs == 12000; } },
        { "zoom", kItemPageGeneral,
            [](CSlideShowSetupDlg&, HWND p) { SetDlgItemText(p, IDC_ITEM_ZOOM, "250"); },
            [](const P& p) { return p.settings.zoomLimitPercent == 250; } },
        { "texture", kItemPageGeneral,
            [](CSlideShowSetupDlg&, HWND p) {
                // As with the show's general page, the two radio marks are set by hand and the
                // press tells the page, which then opens the texture's box for the path.
                SendDlgItemMessage(p, IDC_GEN_COLOR_RADIO, BM_SETCHECK, BST_UNCHECKED, 0);
                SendDlgItemMessage(p, IDC_GEN_TEXTURE_RADIO, BM_SETCHECK, BST_CHECKED, 0);
                Press(p, IDC_GEN_TEXTURE_RADIO);
                SetDlgItemText(p, IDC_GEN_TEXTURE, "/t/paper.png");
            },
            [](const P& p) {
                return p.settings.backgroundUseTexture == 1
                    && p.settings.backgroundTexture == "/t/paper.png";
            } },
        { "own transition", kItemPageTransitions,
            [](CSlideShowSetupDlg&, HWND p) { Toggle(p, IDC_ITEM_USE_OWN); },
            [](const P& p) { return p.settings.transition.itemUseOwn == TRUE; } },
        { "transition's effect and grain", kItemPageTransitions,
            [](CSlideShowSetupDlg& d, HWND p) {
                auto* page = static_cast<CTransitionTreeDlg*>(d.GetPage(kItemPageTransitions));
                HTREEITEM push = page->FindEffectItem(EffectKey::Kit(5001));
                ASSERT_NE(push, nullptr);
                SendDlgItemMessage(
                    p, IDC_EFF_TREE, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(push));
                SetDlgItemText(p, IDC_EFF_GRAIN, "14");
            },
            [](const P& p) {
                return SameEffect(p.settings.transition.effect.key, EffectKey::Kit(5001))
                    && p.settings.transition.effect.grain == 14;
            } },
        { "own effect", kItemPageEffects,
            [](CSlideShowSetupDlg&, HWND p) { Toggle(p, IDC_ITEM_USE_OWN); },
            [](const P& p) { return p.settings.imageEffect.itemUseOwn == TRUE; } },
        { "effect", kItemPageEffects,
            [](CSlideShowSetupDlg& d, HWND p) {
                auto* page = static_cast<CEffectTreeDlg*>(d.GetPage(kItemPageEffects));
                HTREEITEM wipe = page->FindEffectItem(EffectKey::Kit(3002));
                ASSERT_NE(wipe, nullptr);
                SendDlgItemMessage(
                    p, IDC_EFF_TREE, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(wipe));
            },
            [](const P& p) {
                // The item's own switch and the show's flag for the same part must agree: an
                // effect that is not switched off gives itemEnabled and showEffects 1 together.
                return SameEffect(p.settings.imageEffect.key, EffectKey::Kit(3002))
                    && p.settings.imageEffect.itemEnabled && p.settings.showEffects == 1;
            } },
        { "own frame, switched off", kItemPageShapes,
            [](CSlideShowSetupDlg&, HWND p) {
                // The first box makes the second one available, so their order matters. Afterwards
                // the item has its own frame settings and at the same time no frame.
                Toggle(p, IDC_ITEM_USE_OWN);
                Toggle(p, IDC_ITEM_DISABLE);
            },
            [](const P& p) {
                return p.settings.shapes.itemUseOwn && !p.settings.shapes.itemEnabled
                    && p.settings.showShapes == 0;
            } },
        { "own title", kItemPageTitle,
            [](CSlideShowSetupDlg&, HWND p) {
                // The profile starts with showTitle 0, so the disable box opens checked. Toggling
                // it clears the box, and the title must then come out enabled in both places.
                Toggle(p, IDC_ITEM_USE_OWN);
                EXPECT_EQ(IsDlgButtonChecked(p, IDC_ITEM_DISABLE), BST_CHECKED)
                    << "the item's title switch was off";
                Toggle(p, IDC_ITEM_DISABLE);
                SetDlgItemText(p, IDC_TTL_TEXT, "Harbour at dawn");
            },
            [](const P& p) {
                return p.settings.title.itemUseOwn && p.settings.title.itemEnabled
                    && p.settings.title.text == "Harbour at dawn" && p.settings.showTitle == 1;
            } },
    };
    CSlideShowProfile profile(FALSE);
    profile.settings.showEffects = 1;
    profile.settings.showShapes = 1;
    profile.settings.showTitle = 0; // the item's switches show as its parts' disable boxes
    ASSERT_EQ(RunItemSetup(profile,
                  [&](CSlideShowSetupDlg& d) {
                      for (const Case& c : kCases) {
                          SCOPED_TRACE(c.what);
                          c.act(d, Page(d, c.page));
                      }
                      Press(d.m_hWnd, IDOK);
                  }),
        IDOK);
    // The item's form is written and read by SerializeItemPart and not by Serialize. Each row must
    // hold in the profile and again in the copy, which separates a change lost by the pages from
    // one lost in storing.
    const std::vector<BYTE> bytes = ItemForm(profile);
    CSlideShowProfile back(TRUE);
    ASSERT_TRUE(slideshow_forms::LoadFromBytes(
        bytes.data(), bytes.size(), [&](CArchive& ar) { back.SerializeItemPart(ar); }));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.holds(profile));
        EXPECT_TRUE(c.holds(back)) << "through the item's stored form";
    }
}

TEST(SlideshowSetupItem, CancelLeavesTheItemsSettingsAsTheyWere)
{
    CSlideShowProfile profile(FALSE);
    profile.settings.itemUsePreferred = 1;
    profile.settings.itemDelayMs = 3000;
    profile.settings.title.itemUseOwn = TRUE;
    profile.settings.title.text = "kept";
    const std::vector<BYTE> before = ItemForm(profile);
    // The remembered tab is set to a known 0. The dialog moves to tab 4 before Cancel, so a
    // position written in spite of Cancel would show.
    WriteSettingDword("Presentation", "CurrentTabItem", 0);
    EXPECT_EQ(RunItemSetup(profile,
                  [](CSlideShowSetupDlg& d) {
                      // Changes are made on two pages, by box and by typing, so that Cancel has
                      // something to throw away from more than one page.
                      Toggle(Page(d, kItemPageGeneral), IDC_ITEM_USE_PREFERRED);
                      SetDlgItemText(Page(d, kItemPageGeneral), IDC_ITEM_DELAY, "99");
                      Toggle(Page(d, kItemPageTitle), IDC_ITEM_DISABLE);
                      ShowTab(d, 4);
                      Press(d.m_hWnd, IDCANCEL);
                  }),
        IDCANCEL);
    EXPECT_EQ(ItemForm(profile), before);
    EXPECT_EQ(ReadSettingDword("Presentation", "CurrentTabItem", 7), 0u) << "Cancel writes nothing";
}

// Without its own settings a part's controls are off; switched off, only its two boxes are
// on; otherwise the page's own rules decide (here the background's texture box).
TEST(SlideshowSetupItem, TheItemsBoxesEnableThePages)
{
    CSlideShowProfile profile(FALSE);
    profile.settings.backgroundUseTexture = 0;
    profile.settings.showShapes = 1; // the frame is not switched off for the item
    RunItemSetup(profile, [](CSlideShowSetupDlg& d) {
        HWND general = Page(d, kItemPageGeneral);
        // The box for the item's own settings is off in a new profile. The controls below it are
        // disabled then, but the box itself has to stay on, or the page could never be opened up.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(general, IDC_ITEM_DELAY)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(general, IDC_ITEM_USE_PREFERRED)));
        Toggle(general, IDC_ITEM_USE_PREFERRED);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(general, IDC_ITEM_DELAY)));
        // With the box on, the page's own rule applies: the background is a plain colour, so its
        // colour button is on and the texture's box is not. Simply enabling all the controls would
        // break this.
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(general, IDC_GEN_COLOR)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(general, IDC_GEN_TEXTURE))) << "colour chosen";

        HWND shapes = Page(d, kItemPageShapes);
        for (int id : { IDC_ITEM_DISABLE, IDC_SHP_SHAPES, IDC_SHP_SHADOW_X })
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(shapes, id))) << id;
        Toggle(shapes, IDC_ITEM_USE_OWN);
        for (int id : { IDC_ITEM_DISABLE, IDC_SHP_SHAPES, IDC_SHP_SHADOW_X })
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(shapes, id))) << id;
        // Switching the part off keeps both boxes available, so the choice can be taken back, and
        // disables the rest of the page.
        Toggle(shapes, IDC_ITEM_DISABLE);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(shapes, IDC_ITEM_DISABLE)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(shapes, IDC_ITEM_USE_OWN)));
        for (int id : { IDC_SHP_SHAPES, IDC_SHP_SHADOW_X })
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(shapes, id))) << id;
        // The disable box is still checked here. Without the item's own settings it is disabled
        // itself, so the own-settings box comes first of the two rules.
        Toggle(shapes, IDC_ITEM_USE_OWN);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(shapes, IDC_ITEM_DISABLE)));

        // The effects page's parameters follow the selected effect once the box is on.
        HWND effects = Page(d, kItemPageEffects);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(effects, IDC_EFF_TREE)));
        Toggle(effects, IDC_ITEM_USE_OWN);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(effects, IDC_EFF_TREE)));

        // The item's pages as a person sees them.
        if (const char* keep = getenv("GLIMMORA_KEEP_ITEM_PNG"))
            for (int tab = 0; tab < kItemPageCount; ++tab) {
                ShowTab(d, tab);
                ::RedrawWindow(
                    d.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
                ::UpdateWindow(d.m_hWnd);
                automation::SaveWindowPng(
                    d.m_hWnd, std::string(keep) + "/item_page_" + std::to_string(tab) + ".png");
            }
        Press(d.m_hWnd, IDCANCEL);
    });
}

// An item's frame and title have one picture file and one gradient: their dialogs open
// without the choice of a folder or an album and without the show's check marks and orders.
TEST(SlideshowSetupItem, TheItemsPictureAndGradientDialogsOfferOneOfEach)
{
    // Both pages go through the same steps and differ only in the ids of their buttons. The
    // own-settings box has the same id on each page because ids need to be unique only within one
    // window.
    const struct {
        int page, useOwn, image, gradient;
    } kPages[] = { { kItemPageShapes, IDC_ITEM_USE_OWN, IDC_SHP_IMAGE, IDC_SHP_GRADIENT },
        { kItemPageTitle, IDC_ITEM_USE_OWN, IDC_TTL_IMAGE, IDC_TTL_GRADIENT } };
    for (const auto& row : kPages) {
        SCOPED_TRACE(row.page);
        // The picture and the gradient cannot be offered at once, as each needs its own background
        // style, so each gets a new profile and a new dialog.
        for (const bool gradient : { false, true }) {
            CSlideShowProfile profile(FALSE);
            profile.settings.showShapes = profile.settings.showTitle = 1;
            // Pictures (3) or a gradient (5) behind the frame; an image (1) or a gradient (2)
            // behind the title's letters.
            profile.settings.shapes.backStyle = gradient ? 5 : 3;
            profile.settings.title.backStyle = gradient ? 2 : 1;
            profile.settings.shapes.imagePath = profile.settings.title.imagePath = "/p/one.jpg";
            // The checks on the inner dialog sit in its responder and would be skipped without a
            // word if it never opened. This flag makes that case fail.
            bool opened = false;
            RunItemSetup(profile, [&](CSlideShowSetupDlg& d) {
                HWND page = Page(d, row.page);
                // A page's index can serve as its tab's position here, because the item's dialog
                // shows all five tabs. In the show's dialog the two can differ.
                ShowTab(d, row.page);
                Toggle(page, row.useOwn);
                const int button = gradient ? row.gradient : row.image;
                ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page, button)));
                automation::PushDialogResponder([&](HWND dialog) {
                    opened = true;
                    if (gradient) {
                        // The two dialogs leave things out in different ways: the gradient's has a
                        // template without the show's controls, so they are not found, while the
                        // picture's has the folder and album buttons but hides them.
                        EXPECT_NE(GetDlgItem(dialog, IDC_GRAD_TREE), nullptr);
                        EXPECT_EQ(GetDlgItem(dialog, IDC_GRAD_CHECK_ALL), nullptr);
                        EXPECT_EQ(GetDlgItem(dialog, IDC_GRAD_PAIR_RANDOM), nullptr);
                    } else {
                        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_BKI_FOLDER)));
                        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_BKI_ALBUM)));
                        EXPECT_EQ(
                            automation::WindowText(GetDlgItem(dialog, IDC_BKI_PATH)), "/p/one.jpg");
                    }
                    Press(dialog, IDCANCEL);
                });
                Press(page, button);
                Press(d.m_hWnd, IDCANCEL);
            });
            EXPECT_TRUE(opened) << (gradient ? "gradient" : "picture");
        }
    }
}

// The installed transitions stand on the transitions page beside the built-in effects, in a
// node of their catalogue under "Transitions"; Advanced Properties opens the plug-in's dialog,
// and what it confirms is kept with the choice.
TEST(SlideshowSetup, TheTransitionsPageListsTheInstalledTransitionsAndKeepsTheirProperties)
{
    // The folder of test plug-ins has to be known before the dialog is built, since the page fills
    // its tree while opening. The variable is removed again after the dialog so that later tests
    // do not see these plug-ins.
    setenv("FREI0R_PATH", glimmora::test::Frei0rTestPluginFolder().c_str(), 1);
    CSlideShowProfile profile(FALSE);
    const char* keep = getenv("GLIMMORA_KEEP_FREI0R_PNG");
    const std::string folder = keep ? std::string(keep) : glimmora::test::TempHome();
    ASSERT_EQ(
        RunSetup(profile,
            [&](CSlideShowSetupDlg& d) {
                auto* page = static_cast<CTransitionTreeDlg*>(d.GetPage(kSetupPageTransitions));
                ASSERT_NE(page, nullptr);
                Toggle(Page(d, kSetupPageGeneral), IDC_GEN_TRANSITIONS);
                // Position 2 is Transitions, after General and Music, once the switch on the
                // general page has brought its tab in.
                ShowTab(d, 2);
                HWND p = page->m_hWnd;
                HWND tree = GetDlgItem(p, IDC_EFF_TREE);
                HTREEITEM wipe = page->FindEffectItem(InstalledKey("test wipe"));
                HTREEITEM time = page->FindEffectItem(InstalledKey("test time"));
                ASSERT_NE(wipe, nullptr);
                ASSERT_NE(time, nullptr);
                EXPECT_EQ(TreeText(tree, wipe), "test wipe");
                // The node above an installed transition is its catalogue, and the one above that
                // is the root shared with the built-in effects.
                EXPECT_EQ(TreeText(tree, Parent(tree, wipe)), "frei0r effects");
                EXPECT_EQ(TreeText(tree, Parent(tree, Parent(tree, wipe))), "Transitions");
                EXPECT_NE(page->FindEffectItem(EffectKey::Kit(2000)), nullptr)
                    << "beside the built-in effects";

                // A plug-in without parameters has no properties to show.
                SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(time));
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_EFF_ADVANCED)));
                SelectAndPressSpace(tree, wipe);
                // In contrast to the built-in effects of the effects page, this one has parameters
                // of its own and a direction, so both controls are on. The press of Space also
                // decides the check mark that is looked for in the profile at the end.
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_EFF_ADVANCED)));
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_EFF_DIRECTION)));
                // The root is opened before the catalogue's node, so the wipe's row can be seen in
                // the picture that is saved next.
                SendMessage(tree, TVM_EXPAND, TVE_EXPAND,
                    reinterpret_cast<LPARAM>(Parent(tree, Parent(tree, wipe))));
                SendMessage(
                    tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(Parent(tree, wipe)));
                ::RedrawWindow(d.m_hWnd, nullptr, nullptr,
                    RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                EXPECT_TRUE(
                    automation::SaveWindowPng(d.m_hWnd, folder + "/frei0r_transitions_page.png"));

                bool shown = false;
                // The property dialog is driven by the texts of its controls, as its boxes are
                // made from the plug-in's parameters. One click turns "reverse" on and the other
                // confirms; the flag shows that the dialog was really opened.
                automation::PushDialogResponder([&](HWND dialog) {
                    shown = true;
                    automation::Click(automation::FindWindowByText(dialog, "reverse"));
                    automation::Click(automation::FindWindowByText(dialog, "OK"));
                });
                Press(p, IDC_EFF_ADVANCED);
                EXPECT_TRUE(shown);
                Press(d.m_hWnd, IDOK);
            }),
        IDOK);
    unsetenv("FREI0R_PATH");

    // The properties have to survive storing as well as OK, so the profile and its copy go through
    // the same checks.
    CSlideShowProfile stored = StoredAndRead(profile);
    for (CSlideShowProfile* p : { &profile, &stored }) {
        const CEffectSet& effect = p->settings.transition.effect;
        EXPECT_TRUE(SameEffect(effect.key, InstalledKey("test wipe")));
        const EffectParams* params = effect.LookupEffectParams(InstalledKey("test wipe"));
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(params->checked, 1u);
        ASSERT_TRUE(params->stream);
        // The stream stays where the last write or read left it, so it is set back to its start
        // before the property set is loaded from it. Loading from the end would find no data.
        LARGE_INTEGER zero {};
        params->stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        ComPtr<IPropertySet> set;
        ASSERT_EQ(CreatePropertySet(set.GetAddressOf()), S_OK);
        ASSERT_EQ(set->Load(params->stream.Get()), S_OK);
        // The variable starts as FALSE, so TRUE can come only from the stored property. The call's
        // own result is checked first, which tells a missing name from a wrong value.
        BOOL reverse = FALSE;
        EXPECT_TRUE(set->TryGetBoolByName("reverse", &reverse));
        EXPECT_TRUE(reverse) << "the dialog's choice is kept with the effect";
    }
}
