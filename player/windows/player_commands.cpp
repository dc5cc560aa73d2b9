// player/windows/player_commands.cpp
//
// The player's menu and keyboard table (see player_commands.h).
#include "player/windows/player_commands.h"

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
const size_t kPlayerMenuCount = sizeof kPlayerMenu / sizeof kPlayerMenu[0];

const PlayerCommand kPlayerToolBar[] = {
    { ID_PLAYER_PREVIOUS, "Previous" },
    { ID_PLAYER_PAUSE, "Pause" },
    { ID_PLAYER_NEXT, "Next" },
    { ID_PLAYER_RESTART, "Restart" },
    { 0, nullptr },
    { ID_PLAYER_CAPTIONS, "Captions" },
    { ID_PLAYER_THUMBNAILS, "Thumbnails" },
    { ID_PLAYER_MUTE, "Mute" },
    { ID_PLAYER_SETUP, "Setup" },
    { 0, nullptr },
    { ID_APP_EXIT, "Exit" },
};
const size_t kPlayerToolBarCount = sizeof kPlayerToolBar / sizeof kPlayerToolBar[0];

HMENU CreatePlayerMenu()
{
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    if (!bar || !popup) {
        if (bar)
            DestroyMenu(bar);
        if (popup)
            DestroyMenu(popup);
        return nullptr;
    }
    for (const PlayerCommand& command : kPlayerMenu)
        AppendMenu(popup, command.id ? MF_STRING : MF_SEPARATOR, command.id, command.text);
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Menu");
    return bar;
}

HACCEL CreatePlayerAccelerators()
{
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
