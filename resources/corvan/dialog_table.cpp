// resources/corvan/dialog_table.cpp
//
// Dialog templates of libCorvan as tables. Sizes are dialog units; every dialog uses the
// library's 8-point sans font so controls line up on the same grid.
#include "resources/corvan/dialog_table.h"

#include "platform/win32/comctl/comctl.h"

#include <iterator>

namespace {

// Keeps dialog templates as constant tables, ties each to its resource id in kDialogs, and serves
// that list in two ways. FindCorvanDialog searches it for one id, while RegisterCorvanDialogs
// hands the whole list to the user layer for a module. Each template points to the array of
// controls defined before it and takes its count from that array, so a row added to an array is
// counted without further edits. A new dialog becomes reachable through both functions once it has
// a row in kDialogs. Popups carry their own frame; the child templates have none and are meant to
// sit inside another window.
constexpr DWORD kPopupDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// BS_PUSHBUTTON is zero, so a row can add BS_DEFPUSHBUTTON with a plain OR to become the button
// that Enter presses.
constexpr DWORD kPushButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The drop-down list of colour pairs; the code shrinks it to its buttons' bottom.
const DLGITEMTEMPLATE kColorPairListItems[] = {
    { "ListBox", "", IDC_COLOR_PAIR_LIST,
        WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_NOTIFY
            | LBS_NOINTEGRALHEIGHT,
        0, 4, 4, 152, 80 },
    { "Button", "Add new", IDC_COLOR_PAIR_ADD, kPushButton, 0, 4, 88, 36, 14 },
    { "Button", "Delete", IDC_COLOR_PAIR_DELETE, kPushButton, 0, 43, 88, 36, 14 },
    { "Button", "Ok", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 82, 88, 36, 14 },
    { "Button", "Cancel", IDCANCEL, kPushButton, 0, 121, 88, 35, 14 },
};

// Labels with the id 0xFFFF are never looked up, so they can share it. The two colour buttons are
// owner drawn and have no text: the dialog must paint them when WM_DRAWITEM arrives. Each follows
// its label, so the label's access key leads to it.
const DLGITEMTEMPLATE kNewColorPairItems[] = {
    { "Static", "&First color in pair:", 0xFFFF, WS_VISIBLE, 0, 7, 10, 80, 8 },
    { "Button", "", IDC_FIRST_COLOR, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 90, 7, 83, 14 },
    { "Static", "&Second color in pair:", 0xFFFF, WS_VISIBLE, 0, 7, 28, 80, 8 },
    { "Button", "", IDC_SECOND_COLOR, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 90, 25, 83, 14 },
    { "Button", "OK", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 68, 46, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPushButton, 0, 123, 46, 50, 14 },
};

// Without a caption or modal frame this looks like a dropped list. The four buttons span 4 to 156,
// the same as the list above them, and 88 + 14 + 4 gives the height of 106.
const DLGTEMPLATE kColorPairList = { WS_POPUP | WS_BORDER | DS_SETFONT, 0, "", 8, "Sans", 0, 0, 160,
    106, kColorPairListItems, static_cast<WORD>(std::size(kColorPairListItems)) };
// There is no DS_CENTER here, so the position 0, 0 counts from the owner's client area unless the
// code moves the window.
const DLGTEMPLATE kNewColorPair = { kPopupDialog, 0, "New color pair", 8, "Sans", 0, 0, 180, 67,
    kNewColorPairItems, static_cast<WORD>(std::size(kNewColorPairItems)) };

// The label has an id of its own, so code can reach it and change its text. ES_AUTOHSCROLL lets a
// name run past the 206 units of the box; without it typing would stop at the right edge.
const DLGITEMTEMPLATE kRenameFileItems[] = {
    { "Static", "&Enter a new file name:", IDC_RENAME_LABEL, WS_VISIBLE, 0, 7, 7, 200, 8 },
    { "Edit", "", IDC_NAME_EDIT, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 18,
        206, 12 },
    { "Button", "OK", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 109, 37, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPushButton, 0, 163, 37, 50, 14 },
};
// DS_CENTER overrides the 0, 0 position. The margins are 7 units: 163 + 50 + 7 = 220 across and 37
// + 14 + 7 = 58 down.
const DLGTEMPLATE kRenameFile = { kPopupDialog | DS_CENTER, 0, "Rename file", 8, "Sans", 0, 0, 220,
    58, kRenameFileItems, static_cast<WORD>(std::size(kRenameFileItems)) };

// The title serves as the prompt, so there is no label, and the edit box comes first to receive
// the focus on opening. It shares IDC_NAME_EDIT with the rename dialog.
const DLGITEMTEMPLATE kEnterNameItems[] = {
    { "Edit", "", IDC_NAME_EDIT, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 7, 176,
        12 },
    { "Button", "OK", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 79, 26, 50, 14 },
    { "Button", "Cancel", IDCANCEL, kPushButton, 0, 133, 26, 50, 14 },
};
// The edit box sets the width, 7 + 176 + 7 = 190, and the buttons end at the same right edge, 133
// + 50 = 183.
const DLGTEMPLATE kEnterName = { kPopupDialog | DS_CENTER, 0, "New category name", 8, "Sans", 0, 0,
    190, 47, kEnterNameItems, static_cast<WORD>(std::size(kEnterNameItems)) };

// SS_LEFTNOWORDWRAP clips a long text at the right edge; with wrapping, its later words would drop
// to a second line that the 8 unit height cannot show. Cancel is the default button, so Enter
// stops the scan just as Esc does.
const DLGITEMTEMPLATE kScanningItems[] = {
    { "Static", "Preparing...", IDC_SCANNING_TEXT, WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 7, 9, 146,
        8 },
    { "Button", "Cancel", IDCANCEL, kPushButton | BS_DEFPUSHBUTTON, 0, 160, 6, 50, 14 },
};
// WS_SYSMENU is left out on purpose of layout and behaviour alike: the caption has no close box,
// and Cancel is the visible way out.
const DLGTEMPLATE kScanning
    = { WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, "Scanning...", 8, "Sans",
          0, 0, 217, 27, kScanningItems, static_cast<WORD>(std::size(kScanningItems)) };

// The bar has no WS_VISIBLE, so it stays hidden until code shows it, and the text line starts
// empty. Stop carries IDCANCEL, so the button and Esc arrive as the same command.
const DLGITEMTEMPLATE kProcessingItems[] = {
    { "Static", "", IDC_PROCESSING_TEXT, WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 7, 7, 200, 8 },
    { "msctls_progress32", "", IDC_PROCESSING_BAR, WS_BORDER, 0, 7, 19, 200, 10 },
    { "Button", "Stop", IDCANCEL, kPushButton | BS_DEFPUSHBUTTON, 0, 157, 35, 50, 14 },
};
// The height of 56 includes the hidden bar's place, 19 to 29, so showing it moves nothing.
const DLGTEMPLATE kProcessing
    = { WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_CENTER, 0, "Processing", 8, "Sans",
          0, 0, 214, 56, kProcessingItems, static_cast<WORD>(std::size(kProcessingItems)) };

// One line of text, since ES_MULTILINE is absent. Rows add ES_NUMBER, ES_PASSWORD or ES_READONLY
// to it as needed.
constexpr DWORD kEditBox = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// The pad: a borderless child; its controls' places here are only where they start, since
// the rebar the pad makes takes them into its bands.
const DLGITEMTEMPLATE kPresentPadItems[] = {
    { "Static", "", IDC_PAD_INFO, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 4, 2, 150, 16 },
    { "Button", "", IDC_PAD_FILE_ICONS, WS_VISIBLE | BS_OWNERDRAW, 0, 158, 2, 27, 16 },
};
// WS_VISIBLE is missing, so the pad appears only when code shows it. DS_CONTROL lets Tab and
// access keys pass between the parent dialog and the controls inside.
const DLGTEMPLATE kPresentPad = { WS_CHILD | DS_CONTROL | DS_SETFONT, 0, "", 8, "Sans", 0, 0, 400,
    20, kPresentPadItems, static_cast<WORD>(std::size(kPresentPadItems)) };

// The password labels have ids while Title and Author use 0xFFFF, so code can address the former,
// for example to grey them together with their boxes.
const DLGITEMTEMPLATE kShowTitleItems[] = {
    { "Static", "&Title:", 0xFFFF, WS_VISIBLE, 0, 7, 9, 50, 8 },
    { "Edit", "", IDC_SHOW_TITLE, kEditBox, 0, 60, 7, 170, 12 },
    { "Static", "&Author:", 0xFFFF, WS_VISIBLE, 0, 7, 27, 50, 8 },
    { "Edit", "", IDC_SHOW_AUTHOR, kEditBox, 0, 60, 25, 170, 12 },
    { "Button", "Password protected", IDC_SHOW_PROTECTED, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
        0, 7, 45, 120, 10 },
    { "Static", "Password:", IDC_SHOW_PASSWORD_LABEL, WS_VISIBLE, 0, 17, 62, 70, 8 },
    { "Edit", "", IDC_SHOW_PASSWORD, kEditBox | ES_PASSWORD, 0, 90, 60, 140, 12 },
    { "Static", "Confirm password:", IDC_SHOW_CONFIRM_LABEL, WS_VISIBLE, 0, 17, 80, 70, 8 },
    { "Edit", "", IDC_SHOW_CONFIRM, kEditBox | ES_PASSWORD, 0, 90, 78, 140, 12 },
};
// The size leaves 7 units after the last box: 90 + 140 + 7 = 237 and 78 + 12 + 7 = 97.
const DLGTEMPLATE kShowTitle = { WS_CHILD | DS_CONTROL | DS_SETFONT, 0, "", 8, "Sans", 0, 0, 237,
    97, kShowTitleItems, static_cast<WORD>(std::size(kShowTitleItems)) };

// The automatic style flips the mark by itself on a click; code only has to read the state.
constexpr DWORD kCheckBox = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// Holds no WS_TABSTOP or WS_GROUP: the first button of a set adds both, and the arrow keys move
// within the set. A set runs until the next control with WS_GROUP, and checking one button clears
// the others up to there.
constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;

// Two radio sets stand side by side: four buttons from IDC_SHOW_END_EXIT and three from
// IDC_SHOW_SKIP. The "Background:" label carries WS_GROUP only to close the second. The spinners
// lack UDS_AUTOBUDDY, so standing after an edit box does not link them; the link takes a
// UDM_SETBUDDY message.
const DLGITEMTEMPLATE kShowSlidesItems[] = {
    { "Static", "&Delay:", IDC_SHOW_DELAY_LABEL, WS_VISIBLE, 0, 7, 9, 40, 8 },
    { "Edit", "", IDC_SHOW_DELAY, kEditBox | ES_NUMBER, 0, 50, 7, 40, 12 },
    { "msctls_updown32", "", IDC_SHOW_DELAY_SPIN,
        WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 0, 90, 7,
        10, 12 },
    { "Static", "sec", IDC_SHOW_DELAY_UNIT, WS_VISIBLE, 0, 104, 9, 20, 8 },
    { "Button", "Ma&nual", IDC_SHOW_MANUAL, kCheckBox, 0, 130, 8, 50, 10 },
    { "Button", "Random", IDC_SHOW_RANDOM, kCheckBox, 0, 184, 8, 50, 10 },
    { "Button", "Exit", IDC_SHOW_END_EXIT, kRadio | WS_GROUP | WS_TABSTOP, 0, 7, 26, 110, 10 },
    { "Button", "Repeat", IDC_SHOW_END_REPEAT, kRadio, 0, 7, 38, 110, 10 },
    { "Button", "Keep first image on screen", IDC_SHOW_END_KEEP_FIRST, kRadio, 0, 7, 50, 110, 10 },
    { "Button", "Keep last image on screen", IDC_SHOW_END_KEEP_LAST, kRadio, 0, 7, 62, 110, 10 },
    { "Button", "Skip", IDC_SHOW_SKIP, kRadio | WS_GROUP | WS_TABSTOP, 0, 124, 26, 110, 10 },
    { "Button", "Convert to JPEG", IDC_SHOW_TO_JPEG, kRadio, 0, 124, 38, 110, 10 },
    { "Button", "Convert to BMP", IDC_SHOW_TO_BMP, kRadio, 0, 124, 50, 110, 10 },
    { "Static", "Background:", 0xFFFF, WS_VISIBLE | WS_GROUP, 0, 7, 82, 60, 8 },
    { "Button", "", IDC_SHOW_BACKGROUND, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 70, 79, 50,
        14 },
    { "Static", "Texture file:", 0xFFFF, WS_VISIBLE, 0, 7, 100, 60, 8 },
    { "Edit", "", IDC_SHOW_TEXTURE, kEditBox, 0, 70, 98, 144, 12 },
    { "Button", "...", IDC_SHOW_BROWSE, kPushButton, 0, 218, 97, 16, 14 },
    { "Static", "Image margins:", 0xFFFF, WS_VISIBLE, 0, 7, 118, 60, 8 },
    { "Edit", "", IDC_SHOW_MARGIN, kEditBox | ES_NUMBER, 0, 70, 116, 40, 12 },
    { "msctls_updown32", "", IDC_SHOW_MARGIN_SPIN,
        WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 110, 116, 10, 12 },
    { "Static", "Image border:", 0xFFFF, WS_VISIBLE, 0, 7, 136, 60, 8 },
    { "ComboBox", "", IDC_SHOW_BORDER, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
        70, 134, 80, 80 },
};
// The border list's height of 80 is that of the list when dropped, so it may reach below the
// page's 153 units.
const DLGTEMPLATE kShowSlides = { WS_CHILD | DS_CONTROL | DS_SETFONT, 0, "", 8, "Sans", 0, 0, 241,
    153, kShowSlidesItems, static_cast<WORD>(std::size(kShowSlidesItems)) };

// The three radio buttons come first and in a row, although on screen they sit at 26, 66 and 92
// with their fields between them. Grouping follows the table, not the position, so sorting the
// rows by height would split the set. WS_GROUP on the images label closes it.
const DLGITEMTEMPLATE kShowOutputItems[] = {
    { "Static", "&Output file:", 0xFFFF, WS_VISIBLE, 0, 7, 9, 50, 8 },
    { "ComboBox", "", IDC_SHOW_OUTPUT, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0, 60,
        7, 150, 80 },
    { "Button", "...", IDC_SHOW_BROWSE, kPushButton, 0, 214, 6, 16, 14 },
    { "Button", "Put in subfolder", IDC_SHOW_IN_SUBFOLDERS, kRadio | WS_GROUP | WS_TABSTOP, 0, 7,
        26, 150, 10 },
    { "Button", "Put into single slideshow file", IDC_SHOW_IN_PACKAGE, kRadio, 0, 7, 66, 150, 10 },
    { "Button", "Don't copy files. Generate links only", IDC_SHOW_LINKS, kRadio, 0, 7, 92, 150,
        10 },
    { "Static", "Image files subfolder:", IDC_SHOW_IMAGES_LABEL, WS_VISIBLE | WS_GROUP, 0, 17, 40,
        80, 8 },
    { "Edit", "", IDC_SHOW_IMAGES, kEditBox, 0, 100, 38, 110, 12 },
    { "Static", "Sound files subfolder:", IDC_SHOW_SOUNDS_LABEL, WS_VISIBLE, 0, 17, 54, 80, 8 },
    { "Edit", "", IDC_SHOW_SOUNDS, kEditBox, 0, 100, 52, 110, 12 },
    { "Button", "Create executable file", IDC_SHOW_CREATE_EXE, kCheckBox, 0, 17, 79, 110, 10 },
    { "Button", "Create Screen Saver (.scr) file", IDC_SHOW_CREATE_SAVER, kCheckBox, 0, 128, 79,
        110, 10 },
    { "Button", "Include thumbnails", IDC_SHOW_INCLUDE_THUMBS, kCheckBox, 0, 7, 108, 110, 10 },
    { "Button", "Show thumbnails", IDC_SHOW_SHOW_THUMBS, kCheckBox, 0, 128, 108, 110, 10 },
    { "Button", "Copy Slideshow Player to output folder", IDC_SHOW_COPY_PLAYER, kCheckBox, 0, 7,
        122, 200, 10 },
    { "Button", "Create Autorun.inf file", IDC_SHOW_AUTORUN, kCheckBox, 0, 7, 136, 200, 10 },
    { "Button", "Run slideshow after", IDC_SHOW_RUN_AFTER, kCheckBox, 0, 7, 150, 200, 10 },
};
// The last check box ends at 150 + 10 = 160, which leaves 6 units below it.
const DLGTEMPLATE kShowOutput = { WS_CHILD | DS_CONTROL | DS_SETFONT, 0, "", 8, "Sans", 0, 0, 237,
    166, kShowOutputItems, static_cast<WORD>(std::size(kShowOutputItems)) };

// The read-only edit box lets the user select and copy its text, which a static would not. The
// message is one string, as the compiler joins adjacent literals.
const DLGITEMTEMPLATE kShowPlayerMissingItems[] = {
    { "Static", "", IDC_SHOW_MISSING_ICON, WS_VISIBLE | SS_ICON, 0, 7, 7, 20, 20 },
    { "Static",
        "The slideshow player program is not installed beside the library, so no program, "
        "screen saver or player copy can be made. Put the player in this folder and export "
        "again:",
        0xFFFF, WS_VISIBLE, 0, 34, 7, 200, 32 },
    { "Edit", "", IDC_SHOW_MISSING_LINK, kEditBox | ES_READONLY, 0, 34, 42, 182, 12 },
    { "Button", "...", IDC_SHOW_OPEN_LINK, kPushButton, 0, 220, 41, 14, 14 },
    { "Button", "Close", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 184, 62, 50, 14 },
};
const DLGTEMPLATE kShowPlayerMissing = { kPopupDialog | DS_CENTER, 0, "Slideshow player", 8, "Sans",
    0, 0, 241, 83, kShowPlayerMissingItems, static_cast<WORD>(std::size(kShowPlayerMissingItems)) };

// The contact lines' addresses start at a tab stop 60 units in; the box leaves the web
// address room to spare after it, whatever sans face the desktop gives.
const DLGITEMTEMPLATE kAboutBoxItems[] = {
    { "Static", "", IDC_ABOUT_PICTURE, WS_VISIBLE | SS_BITMAP | SS_NOTIFY, 0, 7, 7, 64, 64 },
    { "Static", "", IDC_ABOUT_PRODUCT, WS_VISIBLE, 0, 80, 9, 190, 8 },
    { "Edit", "", IDC_ABOUT_BUILD_DATE, WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 0, 80, 22, 190,
        10 },
    { "Edit", "", IDC_ABOUT_CONTACT, WS_VISIBLE | ES_READONLY | ES_MULTILINE | ES_AUTOHSCROLL, 0,
        80, 38, 190, 22 },
    { "Button", "OK", IDOK, kPushButton | BS_DEFPUSHBUTTON, 0, 220, 66, 50, 14 },
};
// SS_NOTIFY on the picture makes clicks on it reach the dialog. The read-only boxes have no
// WS_TABSTOP, so Tab skips them while the mouse can still select their text.
const DLGTEMPLATE kAboutBox = { kPopupDialog | DS_CENTER, 0, "About Glimmora", 8, "Sans", 0, 0, 277,
    87, kAboutBoxItems, static_cast<WORD>(std::size(kAboutBoxItems)) };

// The ids differ, so the order of the rows does not matter; if one were repeated, the lookup below
// would return the first.
const glimmora::user::DialogResource kDialogs[] = {
    { IDD_ABOUT_BOX, &kAboutBox },
    { IDD_PRESENT_PAD, &kPresentPad },
    { IDD_SHOW_TITLE, &kShowTitle },
    { IDD_SHOW_SLIDES, &kShowSlides },
    { IDD_SHOW_OUTPUT, &kShowOutput },
    { IDD_SHOW_PLAYER_MISSING, &kShowPlayerMissing },
    { IDD_RENAME_FILE, &kRenameFile },
    { IDD_ENTER_NAME, &kEnterName },
    { IDD_SCANNING, &kScanning },
    { IDD_PROCESSING, &kProcessing },
    { IDD_COLOR_PAIR_LIST, &kColorPairList },
    { IDD_NEW_COLOR_PAIR, &kNewColorPair },
};

} // namespace

// Works straight from the table, so it needs no earlier call to RegisterCorvanDialogs.
const DLGTEMPLATE* FindCorvanDialog(UINT id)
{
    for (const auto& row : kDialogs) {
        if (row.id == id)
            return row.dialog;
    }
    // An unknown id gives null, which callers must check before use.
    return nullptr;
}

// Returns the user layer's own result unchanged. The tables are static, so the pointers passed on
// stay valid after the call.
BOOL RegisterCorvanDialogs(HINSTANCE module)
{
    return glimmora::user::RegisterDialogResources(module, kDialogs, std::size(kDialogs));
}
