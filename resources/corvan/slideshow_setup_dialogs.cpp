// resources/corvan/slideshow_setup_dialogs.cpp
//
// The slideshow setup dialog and its pages as tables in dialog units with the library's
// 8-point sans font. Every page has the size of the setup dialog's tab area, so that the
// pages are placed without being resized.
#include "resources/corvan/slideshow_setup_dialogs.h"

#include "platform/win32/comctl/comctl.h"
#include "resources/corvan/internal/dialog_styles.h"

#include <iterator>

namespace {

using namespace corvan_dialog_styles;

// Carries no WS_VISIBLE, so the dialog manager decides when the window appears. DS_SETFONT makes
// the point size and face name in the template count, and DS_CENTER places the window, which is
// why kSetup can leave its position at 0, 0.
constexpr DWORD kModal
    = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
// UDS_SETBUDDYINT makes the spin write its position into its buddy edit, and UDS_NOTHOUSANDS keeps
// that text plain digits, 1500 rather than 1,500. With UDS_ALIGNRIGHT the spin moves inside the
// buddy's right edge once attached. UDS_AUTOBUDDY is absent, so a spin with just this style has no
// buddy until one is assigned with UDM_SETBUDDY.
constexpr DWORD kSpin
    = kVisible | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// Shared by labels and group boxes, so several controls of one page can carry it and a lookup by
// this id cannot tell them apart. A control that code has to show, enable or retitle needs an id
// of its own.
constexpr WORD kStatic = 0xFFFF;

// The tab area of the setup dialog; every page is this size.
constexpr short kPageW = 300;
// The tab control in kSetupItems is 308 by 196, so a 300 by 176 page leaves 8 units across and 20
// down for its borders and row of tabs. The creator's narrower pages use the same height. Changing
// the tab control's size means changing these constants with it.
constexpr short kPageH = 176;
// The slideshow creator's pages sit beside the header picture of a batch wizard page.
constexpr short kCreatorPageW = 272;

// Takes the array by reference so that N is deduced from the table itself, and adding or removing
// an item updates the template's count. A pointer would not compile here, which rules out counting
// a decayed array.
template <size_t N> constexpr WORD Count(const DLGITEMTEMPLATE (&)[N])
{
    // The template stores its item count as a WORD, so a table may hold at most 65535 items before
    // the cast would wrap.
    return static_cast<WORD>(N);
}

// ---- The setup dialog ------------------------------------------------------------------------

const DLGITEMTEMPLATE kSetupItems[] = {
    { "SysTabControl32", "", IDC_SETUP_TABS, kTab, 0, 7, 7, 308, 196 },
    { "Static", "Preview:", IDC_SETUP_PREVIEW_LABEL, kVisible, 0, 7, 209, 60, 8 },
    { "Button", "", IDC_SETUP_PREVIEW, kVisible | BS_OWNERDRAW, 0, 7, 219, 80, 54 },
    { "Static", "Click 'Preview' window to stop long effect.", IDC_SETUP_STOP_HINT, 0, 0, 92, 262,
        150, 8 },
    { "Button", "Show", IDC_SETUP_SHOW, kPush, 0, 92, 219, 50, 14 },
    { "Button", "&Start", IDC_SETUP_START, kPush, 0, 148, 259, 50, 14 },
    { "Button", "OK", IDOK, kDefPush, 0, 204, 219, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPush, 0, 204, 239, 50, 14 },
    { "Button", "&Help", IDC_SETUP_HELP, kPush, 0, 204, 259, 50, 14 },
};
// The width is the tab control's 7 + 308 plus a margin of 7, giving 322; the lowest buttons end at
// 259 + 14 = 273, and 7 more gives 280. The tab control is empty here, as the pages are templates
// of their own. The stop hint has style 0, hence no WS_VISIBLE, and stays hidden until code shows
// it. The preview is an owner-drawn button, so the dialog has to paint it on WM_DRAWITEM and
// receives clicks on it as button notifications.
const DLGTEMPLATE kSetup
    = { kModal, 0, "Slideshow setup", 8, "Sans", 0, 0, 322, 280, kSetupItems, Count(kSetupItems) };

// ---- General ---------------------------------------------------------------------------------

const DLGITEMTEMPLATE kGeneralItems[] = {
    { "Static", "&Delay:", IDC_GEN_DELAY_LABEL, kVisible, 0, 7, 9, 28, 8 },
    { "Edit", "", IDC_GEN_DELAY, kNumber, 0, 36, 7, 28, 12 },
    { "msctls_updown32", "", IDC_GEN_DELAY_SPIN, kSpin, 0, 64, 7, 10, 12 },
    { "Static", "sec", IDC_GEN_DELAY_UNIT, kVisible, 0, 77, 9, 16, 8 },
    { "Button", "Ma&nual", IDC_GEN_MANUAL, kCheck, 0, 96, 8, 52, 10 },
    { "Button", "Random order", IDC_GEN_RANDOM_ORDER, kCheck, 0, 7, 21, 70, 10 },
    { "Button", "&Loop", IDC_GEN_LOOP, kCheck, 0, 96, 21, 52, 10 },
    { "Button", "Stay on screen after finish", IDC_GEN_STAY, kCheck, 0, 7, 33, 141, 10 },
    { "Button", "Hide cursor", IDC_GEN_HIDE_CURSOR, kCheck, 0, 7, 45, 141, 10 },
    { "Button", "&Music", IDC_GEN_MUSIC, kCheck, 0, 7, 59, 50, 10 },
    { "Button", "Attached so&unds", IDC_GEN_SOUNDS, kCheck, 0, 60, 59, 72, 10 },
    { "Button", "&Wait", IDC_GEN_WAIT, kCheck, 0, 60, 71, 72, 10 },
    { "Button", "Control &pad", IDC_GEN_PAD, kCheck, 0, 7, 85, 60, 10 },
    { "Button", "Top", IDC_GEN_PAD_TOP, kFirstRadio, 0, 70, 85, 32, 10 },
    { "Button", "Bottom", IDC_GEN_PAD_BOTTOM, kRadio, 0, 104, 85, 44, 10 },
    { "Button", "Transparent", IDC_GEN_PAD_TRANSPARENT, kCheck | WS_GROUP, 0, 70, 97, 78, 10 },
    { "Static", "Frames:", kStatic, kVisible, 0, 7, 113, 30, 8 },
    { "ComboBox", "", IDC_GEN_FRAMES, kDropList, 0, 38, 111, 62, 80 },
    { "Button", "Random", IDC_GEN_FRAMES_RANDOM, kCheck, 0, 104, 112, 44, 10 },
    { "Button", "Se&quence", IDC_GEN_SEQUENCE, kFirstRadio, 0, 7, 125, 56, 10 },
    { "Button", "Screen at &once", IDC_GEN_AT_ONCE, kRadio, 0, 66, 125, 82, 10 },
    { "Button", "Random position", IDC_GEN_RANDOM_POSITION, kCheck | WS_GROUP, 0, 7, 137, 141, 10 },
    { "Button", "Zoom to full screen, not more than:", IDC_GEN_ZOOM, kCheck, 0, 7, 150, 141, 10 },
    { "Edit", "", IDC_GEN_ZOOM_LIMIT, kNumber, 0, 19, 162, 30, 12 },
    { "msctls_updown32", "", IDC_GEN_ZOOM_SPIN, kSpin, 0, 49, 162, 10, 12 },
    { "Static", "%", IDC_GEN_ZOOM_UNIT, kVisible, 0, 62, 164, 10, 8 },

    { "Button", "Show", kStatic, kGroup, 0, 156, 3, 137, 50 },
    { "Button", "File &info", IDC_GEN_FILE_INFO, kCheck, 0, 162, 14, 62, 10 },
    { "Button", "&Captions", IDC_GEN_CAPTIONS, kCheck, 0, 228, 14, 62, 10 },
    { "Button", "Tran&sitions", IDC_GEN_TRANSITIONS, kCheck, 0, 162, 26, 62, 10 },
    { "Button", "&Effects", IDC_GEN_EFFECTS, kCheck, 0, 228, 26, 62, 10 },
    { "Button", "S&hapes", IDC_GEN_SHAPES, kCheck, 0, 162, 38, 62, 10 },
    { "Button", "&Title", IDC_GEN_TITLE, kCheck, 0, 228, 38, 62, 10 },
    { "Button", "Background", kStatic, kGroup, 0, 156, 57, 137, 60 },
    { "Button", "&Fill", IDC_GEN_FILL, kCheck, 0, 162, 68, 40, 10 },
    { "Button", "Color:", IDC_GEN_COLOR_RADIO, kFirstRadio, 0, 162, 83, 40, 10 },
    { "Button", "", IDC_GEN_COLOR, kColorButton, 0, 206, 81, 40, 14 },
    { "Button", "Texture:", IDC_GEN_TEXTURE_RADIO, kRadio, 0, 250, 83, 40, 10 },
    { "ComboBox", "", IDC_GEN_TEXTURE, kDropDown | CBS_SORT | WS_GROUP, 0, 162, 99, 108, 80 },
    { "Button", "...", IDC_GEN_BROWSE, kPush, 0, 273, 98, 16, 14 },
    { "Static", "Profile:", kStatic, kVisible, 0, 156, 125, 40, 8 },
    { "ComboBox", "", IDC_GEN_PROFILE, kDropList | CBS_SORT, 0, 156, 135, 137, 80 },
    { "Button", "Add new", IDC_GEN_PROFILE_NEW, kPush, 0, 156, 152, 44, 14 },
    { "Button", "Save", IDC_GEN_PROFILE_SAVE, kPush, 0, 203, 152, 44, 14 },
    { "Button", "Delete", IDC_GEN_PROFILE_DELETE, kPush, 0, 250, 152, 43, 14 },
};
// Item order is also tab order and radio grouping. WS_GROUP on the control after a radio set ends
// that set: "Transparent" closes Top and Bottom, "Random position" closes the sequence pair, and
// the texture box closes Color and Texture. Moving one of these, or dropping its flag, would merge
// it with its neighbours for the arrow keys. A combo box height includes its dropped list, so the
// profile box may reach 135 + 80 = 215 although the page is 176 high. Controls inside a group box
// are still placed relative to the page.
const DLGTEMPLATE kGeneral
    = { kPage, 0, "General", 8, "Sans", 0, 0, kPageW, kPageH, kGeneralItems, Count(kGeneralItems) };

// ---- Music -----------------------------------------------------------------------------------

const DLGITEMTEMPLATE kMusicItems[] = {
    { "Static", "Music files:", kStatic, kVisible, 0, 7, 7, 200, 8 },
    { "ListBox", "", IDC_MUSIC_LIST,
        kTab | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 7, 18,
        230, 150 },
    { "Button", "Browse...", IDC_MUSIC_ADD, kPush, 0, 243, 18, 50, 14 },
    { "Button", "Play", IDC_MUSIC_PLAY, kPush, 0, 243, 36, 50, 14 },
    { "Button", "Move up", IDC_MUSIC_UP, kPush, 0, 243, 60, 50, 14 },
    { "Button", "Move down", IDC_MUSIC_DOWN, kPush, 0, 243, 78, 50, 14 },
    { "Button", "Delete", IDC_MUSIC_DELETE, kPush, 0, 243, 102, 50, 14 },
};
// The list has no LBS_SORT, so files keep the order they are inserted in, which moving entries up
// and down depends on. LBS_NOINTEGRALHEIGHT keeps the box at exactly 150 units instead of
// shrinking it to whole rows. WS_HSCROLL alone shows no bar for long paths; the list also needs a
// horizontal extent set at run time.
const DLGTEMPLATE kMusic
    = { kPage, 0, "Music", 8, "Sans", 0, 0, kPageW, kPageH, kMusicItems, Count(kMusicItems) };

// The slideshow creator's music page: the same list, with whether music and the items'
// sounds are played at all.
const DLGITEMTEMPLATE kShowMusicItems[] = {
    { "Button", "Play background &music", IDC_MUSIC_PLAY_MUSIC, kCheck, 0, 7, 7, 140, 10 },
    { "Button", "Play attached &sounds", IDC_MUSIC_PLAY_SOUNDS, kCheck, 0, 150, 7, 110, 10 },
    { "Static", "Music files:", kStatic, kVisible, 0, 7, 22, 200, 8 },
    { "ListBox", "", IDC_MUSIC_LIST,
        kTab | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 7, 33,
        205, 135 },
    { "Button", "Browse...", IDC_MUSIC_ADD, kPush, 0, 218, 33, 50, 14 },
    { "Button", "Play", IDC_MUSIC_PLAY, kPush, 0, 218, 51, 50, 14 },
    { "Button", "Move up", IDC_MUSIC_UP, kPush, 0, 218, 75, 50, 14 },
    { "Button", "Move down", IDC_MUSIC_DOWN, kPush, 0, 218, 93, 50, 14 },
    { "Button", "Delete", IDC_MUSIC_DELETE, kPush, 0, 218, 117, 50, 14 },
};
// The list and its five buttons have the same ids as in kMusic, so code addressing them by id
// works on either page. The two check boxes exist only here, and code shared by both pages must
// allow for their absence. The list is 205 wide instead of 230, so that the buttons end at 218 +
// 50 = 268, within the 272 of this page.
const DLGTEMPLATE kShowMusic = { kPage, 0, "Music and sounds", 8, "Sans", 0, 0, kCreatorPageW,
    kPageH, kShowMusicItems, Count(kShowMusicItems) };

// ---- Captions --------------------------------------------------------------------------------

const DLGITEMTEMPLATE kCaptionsItems[] = {
    { "Button", "Text...", IDC_CAP_TEXT_BUTTON, kPush, 0, 7, 7, 50, 14 },
    { "Static", "", IDC_CAP_TEXT, kVisible | WS_BORDER | SS_NOPREFIX, 0, 62, 7, 120, 30 },
    { "Button", "Fo&nt...", IDC_CAP_FONT_BUTTON, kPush, 0, 7, 42, 50, 14 },
    { "Static", "", IDC_CAP_FONT_NAME, kVisible | SS_NOPREFIX, 0, 62, 42, 120, 8 },
    { "Static", "", IDC_CAP_FONT_SIZE, kVisible, 0, 62, 51, 120, 8 },
    { "Static", "Text:", kStatic, kVisible, 0, 7, 66, 30, 8 },
    { "Button", "", IDC_CAP_TEXT_COLOR, kColorButton, 0, 62, 64, 40, 14 },
    { "Button", "&Bkgrnd:", IDC_CAP_BACKGROUND, kCheck, 0, 7, 84, 50, 10 },
    { "Button", "", IDC_CAP_BACK_COLOR, kColorButton, 0, 62, 82, 40, 14 },
    { "Button", "&Transparent bk", IDC_CAP_TRANSPARENT, kCheck, 0, 108, 84, 74, 10 },
    { "Static", "Horizontal:", kStatic, kVisible, 0, 7, 102, 50, 8 },
    { "ComboBox", "", IDC_CAP_HALIGN, kDropList, 0, 62, 100, 60, 60 },
    { "Static", "Vertical:", kStatic, kVisible, 0, 7, 118, 50, 8 },
    { "ComboBox", "", IDC_CAP_VALIGN, kDropList, 0, 62, 116, 60, 60 },
    { "Button", "", IDC_CAP_PREVIEW, kVisible | BS_OWNERDRAW, 0, 188, 7, 105, 80 },
    { "Static", "Left:", kStatic, kVisible, 0, 188, 94, 24, 8 },
    { "Edit", "", IDC_CAP_LEFT, kShown, 0, 214, 92, 24, 12 },
    { "Static", "Top:", kStatic, kVisible, 0, 244, 94, 24, 8 },
    { "Edit", "", IDC_CAP_TOP, kShown, 0, 269, 92, 24, 12 },
    { "Static", "Width:", kStatic, kVisible, 0, 188, 110, 24, 8 },
    { "Edit", "", IDC_CAP_WIDTH, kShown, 0, 214, 108, 24, 12 },
    { "Static", "Height:", kStatic, kVisible, 0, 244, 110, 24, 8 },
    { "Edit", "", IDC_CAP_HEIGHT, kShown, 0, 269, 108, 24, 12 },
};
// The caption text and font name use SS_NOPREFIX because they are filled in at run time: without
// it "Salt & Pepper" would lose its ampersand and underline a character instead. The preview is
// owner-drawn, so it stays blank unless the page handles WM_DRAWITEM.
const DLGTEMPLATE kCaptions = { kPage, 0, "Captions", 8, "Sans", 0, 0, kPageW, kPageH,
    kCaptionsItems, Count(kCaptionsItems) };

// The slideshow creator's captions page: no preview; whether captions are written at all,
// over the image or beside it, at the top or the bottom.
const DLGITEMTEMPLATE kShowCaptionsItems[] = {
    { "Button", "Output captions", IDC_CAP_OUTPUT, kCheck, 0, 7, 7, 140, 10 },
    { "Button", "Text...", IDC_CAP_TEXT_BUTTON, kPush, 0, 7, 22, 50, 14 },
    { "Static", "", IDC_CAP_TEXT, kVisible | WS_BORDER | SS_NOPREFIX, 0, 62, 22, 150, 30 },
    { "Button", "Fo&nt...", IDC_CAP_FONT_BUTTON, kPush, 0, 7, 58, 50, 14 },
    { "Static", "", IDC_CAP_FONT_NAME, kVisible | SS_NOPREFIX, 0, 62, 58, 150, 8 },
    { "Static", "", IDC_CAP_FONT_SIZE, kVisible, 0, 62, 67, 150, 8 },
    { "Static", "Text:", IDC_CAP_TEXT_LABEL, kVisible, 0, 7, 82, 50, 8 },
    { "Button", "", IDC_CAP_TEXT_COLOR, kColorButton, 0, 62, 80, 40, 14 },
    { "Button", "&Background:", IDC_CAP_BACKGROUND, kCheck, 0, 7, 100, 54, 10 },
    { "Button", "", IDC_CAP_BACK_COLOR, kColorButton, 0, 62, 98, 40, 14 },
    { "Button", "T&ransparent", IDC_CAP_TRANSPARENT, kCheck, 0, 108, 100, 74, 10 },
    { "Button", "O&ver image", IDC_CAP_OVER_IMAGE, kCheck, 0, 7, 116, 100, 10 },
    { "Static", "Position:", IDC_CAP_POSITION_LABEL, kVisible, 0, 7, 132, 50, 8 },
    { "Button", "&Top", IDC_CAP_AT_TOP, kFirstRadio, 0, 62, 131, 40, 10 },
    { "Button", "Botto&m", IDC_CAP_AT_BOTTOM, kRadio, 0, 108, 131, 50, 10 },
};
// Text, font, color and background controls share their ids with kCaptions, while the alignment
// boxes, the position and size edits and the preview have no counterpart here. The two position
// radios come last, so no WS_GROUP control has to follow them; one appended after them would need
// that flag.
const DLGTEMPLATE kShowCaptions = { kPage, 0, "Captions", 8, "Sans", 0, 0, kCreatorPageW, kPageH,
    kShowCaptionsItems, Count(kShowCaptionsItems) };

// ---- An item's general page ------------------------------------------------------------------

constexpr DWORD kItemSpin = kSpin | UDS_AUTOBUDDY;
// Each spin must directly follow its edit, because UDS_AUTOBUDDY attaches it to the control
// created just before it. With the "sec" label put between the two, the spin would write its
// number into the label. The background controls reuse the ids of the setup's General page.
const DLGITEMTEMPLATE kItemGeneralItems[] = {
    { "Button", "&Use preferred settings for this item", IDC_ITEM_USE_PREFERRED, kCheck, 0, 7, 7,
        200, 10 },
    { "Static", "&Delay:", IDC_ITEM_DELAY_LABEL, kVisible, 0, 7, 28, 40, 8 },
    { "Edit", "", IDC_ITEM_DELAY, kNumber, 0, 50, 26, 34, 12 },
    { "msctls_updown32", "", IDC_ITEM_DELAY_SPIN, kItemSpin, 0, 84, 26, 10, 12 },
    { "Static", "sec", IDC_ITEM_DELAY_UNIT, kVisible, 0, 98, 28, 20, 8 },
    { "Static", "&Zoom:", IDC_ITEM_ZOOM_LABEL, kVisible, 0, 7, 46, 40, 8 },
    { "Edit", "", IDC_ITEM_ZOOM, kNumber, 0, 50, 44, 34, 12 },
    { "msctls_updown32", "", IDC_ITEM_ZOOM_SPIN, kItemSpin, 0, 84, 44, 10, 12 },
    { "Static", "%", IDC_ITEM_ZOOM_UNIT, kVisible, 0, 98, 46, 20, 8 },
    { "Button", "Background", IDC_ITEM_BACKGROUND_GROUP, kGroup, 0, 7, 64, 210, 52 },
    { "Button", "Color:", IDC_GEN_COLOR_RADIO, kFirstRadio, 0, 14, 78, 44, 10 },
    { "Button", "", IDC_GEN_COLOR, kColorButton, 0, 60, 76, 40, 14 },
    { "Button", "Texture:", IDC_GEN_TEXTURE_RADIO, kRadio, 0, 14, 97, 44, 10 },
    { "ComboBox", "", IDC_GEN_TEXTURE, kDropDown | CBS_SORT | WS_GROUP, 0, 60, 95, 132, 80 },
    { "Button", "...", IDC_GEN_BROWSE, kPush, 0, 195, 94, 16, 14 },
};
// Its controls end at 64 + 52 = 116, yet it keeps the full page height so that it fills the tab
// area like the others.
const DLGTEMPLATE kItemGeneral = { kPage, 0, "General", 8, "Sans", 0, 0, kPageW, kPageH,
    kItemGeneralItems, Count(kItemGeneralItems) };

// One entry of the lookup table; it owns nothing, as the templates are constants that live as long
// as the program.
struct Row {
    UINT id;
    // Set in every row, so a null result from the lookup can only mean an unknown id.
    const DLGTEMPLATE* dialog;
};
// A new template can be found only once it has a row here. Ids must be unique, since the first
// match wins and a later duplicate would never be reached. The loop takes its bounds from the
// array, so no end marker is needed.
const Row kDialogs[] = {
    { IDD_SLIDESHOW_SETUP, &kSetup },
    { IDD_SLIDESHOW_GENERAL, &kGeneral },
    { IDD_SLIDESHOW_MUSIC, &kMusic },
    { IDD_SLIDESHOW_CAPTIONS, &kCaptions },
    { IDD_SLIDESHOW_ITEM_GENERAL, &kItemGeneral },
    { IDD_SHOW_MUSIC, &kShowMusic },
    { IDD_SHOW_CAPTIONS, &kShowCaptions },
};

} // namespace

// Compares the id with each row in turn: IDD_SHOW_MUSIC passes five rows and returns &kShowMusic
// from the sixth. The caller gets a pointer to a shared constant and must neither free nor modify
// it.
const DLGTEMPLATE* FindSlideshowSetupDialog(UINT id)
{
    for (const Row& row : kDialogs)
        if (row.id == id)
            return row.dialog;
    // An unlisted id is an ordinary outcome, so callers have to check for null before creating a
    // dialog from the result.
    return nullptr;
}
