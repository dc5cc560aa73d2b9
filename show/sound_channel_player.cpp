// show/sound_channel_player.cpp
//
// The one part of the sound players' shared body that is not a template: the registered
// message a filter graph posts.
#include "show/sound_channel_player.h"

#include "platform/win32/user/user.h"

namespace slideshow_sound {

UINT KdxDsSoundMessage()
{
    static const UINT message = RegisterWindowMessage("WM_KDX_DSSOUND");
    return message;
}

} // namespace slideshow_sound
