// player/windows/player_bar_pictures.h
//
// The pictures of the player's tool bar: one per button of kPlayerToolBar, side by side in one
// strip, from the desktop's icon theme by the names the table gives, drawn here for a name no
// installed theme has.
#pragma once

#include "platform/win32/user/user.h"

#include <vector>

// The side of one picture.
constexpr int kPlayerBarPicture = 20;

// kPlayerBarPicture squared pictures of 0x00RRGGBB in button order (separators have none),
// magenta (0x00FF00FF) where the button's face shows through.
std::vector<DWORD> MakePlayerBarPictures();
