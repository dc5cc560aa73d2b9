// platform/media/media_output.h
//
// Where the layer's playbacks send their sound: a GStreamer sink description
// ("autoaudiosink" unless set). Tests set "fakesink sync=true", which consumes the sound at
// the pace of the clock, so positions and end notices are those of a real device without a
// sound card. A playback takes the description current when it is opened.
#pragma once

#include <string>

namespace glimmora {

void SetMediaAudioOutput(const std::string& sinkDescription);
std::string MediaAudioOutput();

} // namespace glimmora
