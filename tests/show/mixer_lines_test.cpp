// tests/show/mixer_lines_test.cpp
//
// The mixer's lines as the player mutes the program's output and the Sound Recorder sets the
// microphone's level.
#include "show/mixer_lines.h"

#include "platform/media/media.h"

#include <gtest/gtest.h>

namespace {

// The microphone's fader, as the Sound Recorder's slider sets it: read back as set, a value
// past the fader's end left out, and a line without a fader read as 0.
TEST(MixerLines, TheMicrophonesFaderIsSetAndReadBack)
{
    constexpr DWORD kWaveIn = MIXER_OBJECTF_WAVEIN;
    constexpr DWORD kMicrophone = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    EXPECT_EQ(GetMixerVolume(kWaveIn, kMicrophone), 0xFFFFu) << "full at the start";
    SetMixerVolume(kWaveIn, kMicrophone, 0x3000);
    EXPECT_EQ(GetMixerVolume(kWaveIn, kMicrophone), 0x3000u);
    SetMixerVolume(kWaveIn, kMicrophone, 0x10000);
    EXPECT_EQ(GetMixerVolume(kWaveIn, kMicrophone), 0x3000u);
    EXPECT_EQ(GetMixerVolume(kWaveIn, MIXERLINE_COMPONENTTYPE_DST_WAVEIN), 0u);
    SetMixerMute(kWaveIn, kMicrophone, 1);
    EXPECT_TRUE(GetMixerMute(kWaveIn, kMicrophone));
    EXPECT_FALSE(GetMixerMute(0, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)) << "a switch of its own";
    SetMixerMute(kWaveIn, kMicrophone, 0);
    SetMixerVolume(kWaveIn, kMicrophone, 0xFFFF);
}

} // namespace
