// platform/media/media.h
//
// The media layer: sound and movie playback over GStreamer behind the platform's interfaces,
// the Media Control Interface (mci.h) and the DirectShow filter graph (dshow.h), one sound
// file played through either (sound_channel.h), the media-player control that shows and plays
// a movie in a window (media_player.h), the choice of the sound output (media_output.h) and
// the mixer of the program's output level (mixer.h), recording from the sound input
// (sound_capture.h). The one header other folders include.
#pragma once

#include "platform/media/dshow.h"
#include "platform/media/mci.h"
#include "platform/media/media_output.h"
#include "platform/media/media_player.h"
#include "platform/media/mixer.h"
#include "platform/media/sound_capture.h"
#include "platform/media/sound_channel.h"
