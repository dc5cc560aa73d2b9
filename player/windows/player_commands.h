// player/windows/player_commands.h
//
// The player's commands, its menu (the one pop-up "&Menu" of the frame's menu bar and of
// the context menu) and its keyboard table, as the frame builds them.
#pragma once

#include "platform/win32/user/user.h"

#include <string>

enum : UINT {
    ID_PLAYER_FULLSCREEN = 32786,
    ID_PLAYER_NEXT = 32789,
    ID_PLAYER_PREVIOUS = 32790,
    ID_PLAYER_OPEN = 32792,
    ID_PLAYER_MUTE = 32794,
    ID_PLAYER_SETUP = 32796,
    ID_PLAYER_RESTART = 32798,
    ID_PLAYER_PAUSE = 32800,
    ID_PLAYER_ABOUT = 32803,
    ID_PLAYER_NEXTTRACK = 32804,
    ID_PLAYER_THUMBNAILS = 32805,
    ID_PLAYER_CAPTIONS = 32806,
    ID_APP_EXIT = 57665,
};

// The player's commands in menu order (a separator as 0): the menu items and the commands
// whose states the frame keeps.
struct PlayerCommand {
    UINT id;
    LPCSTR text;
};
extern const PlayerCommand kPlayerMenu[];
extern const size_t kPlayerMenuCount;

// The tool bar's buttons in order (a separator as 0), each with its picture's name in the
// desktop's icon themes.
extern const PlayerCommand kPlayerToolBar[];
extern const size_t kPlayerToolBarCount;

// A command's help: the status bar's prompt while its menu item is highlighted, a line feed,
// and the tool tip of its button ("Go to the next image\nNext (Space)"); null for a command
// the player does not have.
LPCSTR PlayerCommandHelp(UINT id);
// The prompt or the tool tip alone; empty for a command without help.
std::string PlayerCommandPrompt(UINT id);
std::string PlayerCommandTip(UINT id);

// The menu bar with its one pop-up (the caller destroys it, or the window it is given to).
HMENU CreatePlayerMenu();
// The keyboard table (the caller destroys it).
HACCEL CreatePlayerAccelerators();

// The title of the player's window and message boxes when no show gives one.
inline constexpr char kPlayerTitle[] = "Glimmora Slideshow Player";
