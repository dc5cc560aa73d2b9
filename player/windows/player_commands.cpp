// player/windows/player_commands.cpp
//
// The player's menu and keyboard table (see player_commands.h).
#include "player/windows/player_commands.h"

#include <cstring>

// Holds the player's command tables and builds the menu, the help texts and the keyboard table
// from them. A command id ties the tables together: the frame receives the same id from a menu
// item, a button or a key. The key names after a tab in the menu are display text only, so a
// changed shortcut must be changed in CreatePlayerAccelerators, in the menu text and in the help
// text alike.
const PlayerCommand kPlayerMenu[] = {
    { ID_PLAYER_OPEN, "&Open...\tCtrl+O" },
    { 0, nullptr },
    { ID_PLAYER_NEXT, "&Next\tSpace" },
    { ID_PLAYER_PAUSE, "&Pause\tPause" },
    { ID_PLAYER_PREVIOUS, "Pre&vious\t<-" },
    { ID_PLAYER_RESTART, "&Restart\tCtrl+S" },
    { 0, nullptr },
    { ID_PLAYER_FULLSCREEN, "&Full Screen\tAlt+Enter" },
    { ID_PLAYER_CAPTIONS, "&Captions\tCtrl+C" },
    { ID_PLAYER_THUMBNAILS, "Th&umbnails\tCtrl+T" },
    { 0, nullptr },
    { ID_PLAYER_MUTE, "&Mute\tCtrl+M" },
    { ID_PLAYER_NEXTTRACK, "Next &Track\tCtrl+F" },
    { 0, nullptr },
    { ID_PLAYER_SETUP, "S&etup..." },
    { ID_PLAYER_ABOUT, "&About..." },
    { 0, nullptr },
    { ID_APP_EXIT, "E&xit\tEsc" },
};
// The header declares the arrays without a size, so other sources cannot take sizeof of them and
// need these counts.
const size_t kPlayerMenuCount = sizeof kPlayerMenu / sizeof kPlayerMenu[0];

const PlayerCommand kPlayerToolBar[] = {
    { ID_PLAYER_PREVIOUS, "media-skip-backward" },
    { ID_PLAYER_PAUSE, "media-playback-pause" },
    { ID_PLAYER_NEXT, "media-skip-forward" },
    { ID_PLAYER_RESTART, "view-refresh" },
    { 0, nullptr },
    { ID_PLAYER_CAPTIONS, "format-text-bold" },
    { ID_PLAYER_THUMBNAILS, "view-grid" },
    { ID_PLAYER_MUTE, "audio-volume-muted" },
    { ID_PLAYER_SETUP, "preferences-system" },
    { 0, nullptr },
    { ID_APP_EXIT, "application-exit" },
};
const size_t kPlayerToolBarCount = sizeof kPlayerToolBar / sizeof kPlayerToolBar[0];

namespace {

// Each text is the prompt, one line feed, then the tip; PlayerCommandPrompt and PlayerCommandTip
// split it there. Separators (id 0) have no entry, so a lookup of 0 gives null.
const PlayerCommand kHelp[] = {
    { ID_PLAYER_OPEN, "Opens a slideshow\nOpen (Ctrl+O)" },
    { ID_PLAYER_NEXT, "Go to the next image\nNext (Space)" },
    { ID_PLAYER_PAUSE, "Pauses or continues the slideshow\nPause (Pause)" },
    { ID_PLAYER_PREVIOUS, "Go to the previous image\nPrevious (Left Arrow)" },
    { ID_PLAYER_RESTART, "Starts the slideshow from the beginning\nRestart (Ctrl+S)" },
    { ID_PLAYER_FULLSCREEN, "Toggles full screen mode\nFull screen (Alt+Enter)" },
    { ID_PLAYER_CAPTIONS, "Shows or hides captions\nCaptions (Ctrl+C)" },
    { ID_PLAYER_THUMBNAILS, "Shows or hides list of thumbnails\nThumbnails (Ctrl+T)" },
    { ID_PLAYER_MUTE, "Enables or disables audio\nMute (Ctrl+M)" },
    { ID_PLAYER_NEXTTRACK, "Plays the next sound track\nNext track (Ctrl+F)" },
    { ID_PLAYER_SETUP, "Displays the Setup dialog\nSetup" },
    { ID_PLAYER_ABOUT, "Displays information about the slideshow and program\nAbout" },
    { ID_APP_EXIT, "Exits the application\nExit (Esc)" },
};

} // namespace

LPCSTR PlayerCommandHelp(UINT id)
{
    for (const PlayerCommand& command : kHelp)
        if (command.id == id)
            return command.text;
    return nullptr;
}

std::string PlayerCommandPrompt(UINT id)
{
    const LPCSTR help = PlayerCommandHelp(id);
    if (!help)
        return {};
    const std::string text(help);
    // For ID_PLAYER_SETUP this gives "Displays the Setup dialog", and the tip is "Setup". A text
    // without a line feed would come back whole here and give an empty tip.
    return text.substr(0, text.find('\n'));
}

std::string PlayerCommandTip(UINT id)
{
    const LPCSTR help = PlayerCommandHelp(id);
    const LPCSTR tip = help ? std::strchr(help, '\n') : nullptr;
    return tip ? std::string(tip + 1) : std::string();
}

HMENU CreatePlayerMenu()
{
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    // Either menu may have been created without the other, so the one that exists is destroyed
    // before giving up.
    if (!bar || !popup) {
        if (bar)
            DestroyMenu(bar);
        if (popup)
            DestroyMenu(popup);
        return nullptr;
    }
    for (const PlayerCommand& command : kPlayerMenu)
        AppendMenu(popup, command.id ? MF_STRING : MF_SEPARATOR, command.id, command.text);
    // From here the pop-up belongs to the bar: destroying the bar destroys it too, so callers free
    // only the bar.
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Menu");
    return bar;
}

HACCEL CreatePlayerAccelerators()
{
    // Modifiers must match exactly, so Enter alone goes to the next image while Alt+Enter switches
    // full screen.
    static const ACCEL table[] = {
        { FVIRTKEY | FCONTROL, 'C', ID_PLAYER_CAPTIONS },
        { FVIRTKEY | FCONTROL, 'F', ID_PLAYER_NEXTTRACK },
        { FVIRTKEY | FCONTROL, 'M', ID_PLAYER_MUTE },
        { FVIRTKEY | FCONTROL, 'O', ID_PLAYER_OPEN },
        { FVIRTKEY | FCONTROL, 'S', ID_PLAYER_RESTART },
        { FVIRTKEY | FCONTROL, 'T', ID_PLAYER_THUMBNAILS },
        { FVIRTKEY, VK_DOWN, ID_PLAYER_PREVIOUS },
        { FVIRTKEY, VK_ESCAPE, ID_APP_EXIT },
        { FVIRTKEY | FALT, VK_F4, ID_APP_EXIT },
        { FVIRTKEY, VK_HOME, ID_PLAYER_RESTART },
        { FVIRTKEY, VK_LEFT, ID_PLAYER_PREVIOUS },
        { FVIRTKEY, VK_PAUSE, ID_PLAYER_PAUSE },
        { FVIRTKEY, VK_RETURN, ID_PLAYER_NEXT },
        { FVIRTKEY | FALT, VK_RETURN, ID_PLAYER_FULLSCREEN },
        { FVIRTKEY, VK_RIGHT, ID_PLAYER_NEXT },
        { FVIRTKEY, VK_SPACE, ID_PLAYER_NEXT },
        { FVIRTKEY, VK_UP, ID_PLAYER_NEXT },
    };
    return CreateAcceleratorTable(table, static_cast<int>(sizeof table / sizeof table[0]));
}
