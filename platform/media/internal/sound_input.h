// platform/media/internal/sound_input.h
//
// The level at which recordings take the sound input, set by the mixer's microphone line
// (mixer.h) and applied by every recording of sound_capture.h: the ones running and the ones
// started later.
#pragma once

namespace glimmora::media {

// volume from 0 (silence) to 1 (the sound as the source gives it); muted records silence
// whatever the volume.
void SetInputLevel(double volume, bool muted);

} // namespace glimmora::media
