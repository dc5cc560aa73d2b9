// tests/platform/media/mixer_test.cpp
//
// The program's mixer: its speakers' line and two controls and the errors around them, the
// microphone's line and level, the change notices to the windows that opened it, and its
// level reaching the playbacks. The sound goes through a file sink that keeps the clock's
// pace, so the samples that reached the output can be read back: muted playbacks write
// silence, unmuted ones the sound at the volume set.
#include "platform/media/media.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace glimmora::test;

namespace {

// Change and play notices are read from the queue with PeekMessage, so the window needs no
// handling of its own.
LRESULT CALLBACK MixerPlainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The level under test belongs to the process, not to a handle or a device, so whatever a test
// sets outlives it until TearDown puts it back. The helpers look the control ids up through the
// mixer calls instead of assuming them, and most are static because only the notices need the
// window.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASS wc {};
        wc.lpfnWndProc = MixerPlainWindowProc;
        wc.lpszClassName = "MixerTestWindow";
        RegisterClass(&wc);
        m_window = CreateWindowEx(
            0, "MixerTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        // The level is the process's: the next test starts from the first state again.
        SetMute(nullptr, false);
        SetVolume(0xFFFF);
        // PlayToFile points the output at a file. Putting the fakesink back keeps later playbacks
        // from writing into it.
        glimmora::SetMediaAudioOutput("fakesink sync=true");
        DestroyWindow(m_window);
    }

    // Reads or sets one value on one channel. The size of 4 fits both the BOOLEAN and the UNSIGNED
    // structure, each a single 32-bit member, so the same helper serves mute and volume.
    static MMRESULT Details(HMIXER mixer, DWORD control, void* value, bool set)
    {
        MIXERCONTROLDETAILS details {};
        details.cbStruct = sizeof details;
        details.dwControlID = control;
        details.cChannels = 1;
        details.cbDetails = 4;
        details.paDetails = value;
        // The flag says how the object argument is read: as an open handle, or as a device id. A
        // null mixer thus becomes device 0, which needs no open.
        const DWORD flags = mixer ? MIXER_OBJECTF_HMIXER : MIXER_OBJECTF_MIXER;
        auto object = reinterpret_cast<HMIXEROBJ>(mixer);
        return set ? mixerSetControlDetails(object, &details, flags)
                   : mixerGetControlDetails(object, &details, flags);
    }
    // The control of that type on the speakers line, asked the way the player asks it.
    static DWORD ControlId(DWORD type)
    {
        MIXERLINE line {};
        line.cbStruct = sizeof line;
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
        EXPECT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), 0u);
        MIXERCONTROL control {};
        MIXERLINECONTROLS controls {};
        controls.cbStruct = sizeof controls;
        controls.dwLineID = line.dwLineID;
        controls.dwControlType = type;
        // Asking by type returns a single control, so a count of one and one structure are enough.
        controls.cControls = 1;
        controls.cbmxctrl = sizeof control;
        controls.pamxctrl = &control;
        EXPECT_EQ(mixerGetLineControls(nullptr, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE), 0u);
        return control.dwControlID;
    }
    // With a null mixer the switch is set through device 0, otherwise through the handle. Both
    // reach the same switch.
    static void SetMute(HMIXER mixer, bool mute)
    {
        MIXERCONTROLDETAILS_BOOLEAN value { mute ? 1 : 0 };
        EXPECT_EQ(Details(mixer, ControlId(MIXERCONTROL_CONTROLTYPE_MUTE), &value, true), 0u);
    }
    // The range is 0 to 0xFFFF; a larger value is refused and would fail the check here.
    static void SetVolume(DWORD volume)
    {
        MIXERCONTROLDETAILS_UNSIGNED value { volume };
        EXPECT_EQ(Details(nullptr, ControlId(MIXERCONTROL_CONTROLTYPE_VOLUME), &value, true), 0u);
    }
    static bool IsMuted()
    {
        // Starts at -1, so a value the call never wrote reads as muted and fails the tests that
        // expect the sound on.
        MIXERCONTROLDETAILS_BOOLEAN value { -1 };
        EXPECT_EQ(Details(nullptr, ControlId(MIXERCONTROL_CONTROLTYPE_MUTE), &value, false), 0u);
        return value.fValue != 0;
    }
    // Takes what is there without waiting, so the tests that use it rely on a change having posted
    // its notices by the time the set call returns.
    std::vector<MSG> Notices()
    {
        std::vector<MSG> out;
        MSG msg {};
        while (
            PeekMessage(&msg, m_window, MM_MIXM_CONTROL_CHANGE, MM_MIXM_CONTROL_CHANGE, PM_REMOVE))
            out.push_back(msg);
        return out;
    }

    // Plays the sound through an MCI device to its end, with output to a file of 16-bit
    // samples; during is called with the device once the play has started. The samples
    // written.
    std::vector<int16_t> PlayToFile(const std::string& sound, const std::string& name,
        const std::function<void(MCIDEVICEID)>& during)
    {
        const std::string out = HomePath(name);
        // The conversion to signed 16-bit little-endian mono is what lets the bytes be read back
        // as samples below. sync=true makes the file sink keep the clock's pace, so that a caller
        // can mute in the middle of the sound. The output is set before the device is opened.
        glimmora::SetMediaAudioOutput(
            "audioconvert ! audio/x-raw,format=S16LE,channels=1 ! filesink sync=true location="
            + out);
        MCI_OPEN_PARMS open {};
        open.lpstrElementName = sound.c_str();
        EXPECT_EQ(mciSendCommand(
                      0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open)),
            0u);
        MCI_PLAY_PARMS play {};
        play.dwCallback = reinterpret_cast<DWORD_PTR>(m_window);
        EXPECT_EQ(mciSendCommand(
                      open.wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play)),
            0u);
        // An empty function, made from nullptr, tests false and is skipped.
        if (during)
            during(open.wDeviceID);
        MSG msg {};
        // The device is closed only after its notice, because closing earlier would cut the sound
        // short. A play that never ends is recorded as a failure, and the device is closed all the
        // same.
        const bool ended = WaitUntil([&] {
            return PeekMessage(&msg, m_window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE) != FALSE;
        });
        EXPECT_TRUE(ended);
        MCI_GENERIC_PARMS close {};
        EXPECT_EQ(mciSendCommand(
                      open.wDeviceID, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close)),
            0u);
        // Read only after the close, when the sink has finished with the file and no samples are
        // still held back.
        const std::string bytes = ReadFileBytes(out);
        // Two bytes make one sample; an odd byte at the end would be dropped.
        std::vector<int16_t> samples(bytes.size() / 2);
        // The low byte comes first: D0 07 gives 0xD0 | 0x07 << 8 = 0x07D0, which is 2000. The
        // casts to uint8_t matter because char may be signed, and a sign-extended 0xD0 would
        // overwrite the high byte.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(
                static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
        return samples;
    }
    // In milliseconds; at 8 samples a millisecond the mute test turns it into an index into the
    // samples.
    static DWORD Position(MCIDEVICEID id)
    {
        MCI_STATUS_PARMS status {};
        status.dwItem = MCI_STATUS_POSITION;
        EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&status)),
            0u);
        return static_cast<DWORD>(status.dwReturn);
    }
    // The largest absolute value from "from" up to but not including "to", with "to" cut down to
    // the number of samples. A range that starts past the end gives 0, the same as silence, so
    // callers must check the size first.
    static int Loudest(const std::vector<int16_t>& samples, size_t from, size_t to)
    {
        int loudest = 0;
        for (size_t i = from; i < std::min(to, samples.size()); ++i)
            loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
        return loudest;
    }

    HWND m_window = nullptr;
};

TEST_F(MixerTest, OneSpeakersLineWithMuteAndVolume)
{
    EXPECT_EQ(mixerGetNumDevs(), 1u);
    // Zeroed, so dwDestination is 0 and the query below asks for the first destination.
    MIXERLINE line {};
    line.cbStruct = sizeof line;
    ASSERT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_DESTINATION), 0u);
    EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    EXPECT_EQ(line.cControls, 2u);
    // One channel means one value for each control, which is why Details always passes a channel
    // count of 1.
    EXPECT_EQ(line.cChannels, 1u);

    // Room for exactly the two controls reported above; the count and the structure size passed
    // below must agree with this array.
    std::vector<MIXERCONTROL> all(2);
    MIXERLINECONTROLS controls {};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = line.dwLineID;
    controls.cControls = 2;
    controls.cbmxctrl = sizeof(MIXERCONTROL);
    controls.pamxctrl = all.data();
    ASSERT_EQ(mixerGetLineControls(nullptr, &controls, MIXER_GETLINECONTROLSF_ALL), 0u);
    // The order is part of what is checked: mute first, then volume.
    EXPECT_EQ(all[0].dwControlID, ControlId(MIXERCONTROL_CONTROLTYPE_MUTE));
    EXPECT_EQ(all[1].dwControlID, ControlId(MIXERCONTROL_CONTROLTYPE_VOLUME));
    EXPECT_EQ(all[1].Bounds.dwMaximum, 0xFFFFu);

    // The switch reads back what was set, through the device id and through a handle.
    EXPECT_FALSE(IsMuted());
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, CALLBACK_NULL), 0u);
    SetMute(mixer, true);
    EXPECT_TRUE(IsMuted());
    SetMute(nullptr, false);
    EXPECT_FALSE(IsMuted());
    EXPECT_EQ(mixerClose(mixer), 0u);
}

TEST_F(MixerTest, RefusesWhatItDoesNotHave)
{
    MIXERLINE line {};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_LINE;
    EXPECT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MIXERR_INVALLINE);
    // Destination 0 is the speakers and 1 is the recording, so 2 is the first number without a
    // line.
    line.dwDestination = 2;
    EXPECT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_DESTINATION), MIXERR_INVALLINE);
    line.dwDestination = 0;
    line.dwSource = 0;
    EXPECT_EQ(mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_SOURCE), MIXERR_INVALLINE)
        << "the speakers have no source lines";
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    // With MIXER_OBJECTF_WAVEIN the object is a wave-in device number, and there is no device 1.
    EXPECT_EQ(mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(std::uintptr_t(1)), &line,
                  MIXER_OBJECTF_WAVEIN | MIXER_GETLINEINFOF_COMPONENTTYPE),
        MMSYSERR_BADDEVICEID);
    EXPECT_EQ(
        mixerGetLineInfo(nullptr, &line, 0x40000000u /* a MIDI device */), MMSYSERR_BADDEVICEID);
    // Without an object flag the same 1 is read as a mixer device id, and the single mixer has the
    // id 0.
    EXPECT_EQ(mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(std::uintptr_t(1)), &line,
                  MIXER_GETLINEINFOF_COMPONENTTYPE),
        MMSYSERR_BADDEVICEID);
    // Smaller than the structure, so the call must refuse it before it fills anything in. This
    // comes last because the line cannot be used for a query afterwards.
    line.cbStruct = 8;
    EXPECT_EQ(
        mixerGetLineInfo(nullptr, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_INVALPARAM);

    MIXERCONTROL control {};
    MIXERLINECONTROLS controls {};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = 12345;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_MUTE;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof control;
    controls.pamxctrl = &control;
    EXPECT_EQ(mixerGetLineControls(nullptr, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE),
        MIXERR_INVALLINE);
    controls.dwControlID = 99;
    EXPECT_EQ(mixerGetLineControls(nullptr, &controls, MIXER_GETLINECONTROLSF_ONEBYID),
        MIXERR_INVALCONTROL);

    const DWORD mute = ControlId(MIXERCONTROL_CONTROLTYPE_MUTE);
    const DWORD volume = ControlId(MIXERCONTROL_CONTROLTYPE_VOLUME);
    // One more than the largest volume, 0xFFFF. It is refused, not cut down to the maximum.
    MIXERCONTROLDETAILS_UNSIGNED loud { 0x10000 };
    EXPECT_EQ(Details(nullptr, volume, &loud, true), MIXERR_INVALVALUE);
    EXPECT_EQ(Details(nullptr, 99, &loud, false), MIXERR_INVALCONTROL);
    MIXERCONTROLDETAILS details {};
    details.cbStruct = sizeof details;
    details.dwControlID = mute;
    // The line has one channel, so a block that asks for two does not fit it.
    details.cChannels = 2;
    details.cbDetails = 4;
    details.paDetails = &loud;
    EXPECT_EQ(mixerGetControlDetails(nullptr, &details, 0), MMSYSERR_INVALPARAM);
    // Back to a valid count, so that the null data pointer is the only thing left to refuse.
    details.cChannels = 1;
    details.paDetails = nullptr;
    EXPECT_EQ(mixerGetControlDetails(nullptr, &details, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(mixerGetControlDetails(nullptr, nullptr, 0), MMSYSERR_INVALPARAM);

    HMIXER mixer = nullptr;
    EXPECT_EQ(mixerOpen(&mixer, 1, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    // A failed open leaves the caller's variable as it was.
    EXPECT_EQ(mixer, nullptr);
    EXPECT_EQ(mixerOpen(nullptr, 0, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, CALLBACK_NULL), 0u);
    ASSERT_EQ(mixerClose(mixer), 0u);
    // The variable still holds the closed handle on purpose. Closing it again and setting through
    // it must both be refused.
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_INVALHANDLE);
    MIXERCONTROLDETAILS_BOOLEAN on { 1 };
    EXPECT_EQ(Details(mixer, mute, &on, true), MMSYSERR_INVALHANDLE);
    // The refused set must have changed nothing: the speakers are still on.
    EXPECT_FALSE(IsMuted());
}

// The recording destination and its one source, the microphone, reached through wave-in
// device 0 the way the recorder asks: the microphone's mute and volume are controls of their
// own, kept apart from the speakers', and told to the windows that opened the mixer.
TEST_F(MixerTest, TheMicrophoneIsTheRecordingsSourceWithItsOwnLevel)
{
    MIXERLINE recording {};
    recording.cbStruct = sizeof recording;
    // The second destination; 0 is the speakers.
    recording.dwDestination = 1;
    ASSERT_EQ(mixerGetLineInfo(nullptr, &recording, MIXER_GETLINEINFOF_DESTINATION), 0u);
    EXPECT_EQ(recording.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
    EXPECT_EQ(recording.cConnections, 1u);
    // The recording line has no controls of its own. Mute and volume sit on its source, the
    // microphone, so a caller has to go on to that line to find them.
    EXPECT_EQ(recording.cControls, 0u);
    MIXERLINE microphone {};
    microphone.cbStruct = sizeof microphone;
    microphone.dwDestination = 1;
    microphone.dwSource = 0;
    ASSERT_EQ(mixerGetLineInfo(nullptr, &microphone, MIXER_GETLINEINFOF_SOURCE), 0u);
    EXPECT_EQ(microphone.dwComponentType, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
    EXPECT_EQ(microphone.Target.dwType, MIXERLINE_TARGETTYPE_WAVEIN);
    // The flag marks a source line, as opposed to a destination.
    EXPECT_NE(microphone.fdwLine & MIXERLINE_LINEF_SOURCE, 0u);
    MIXERLINE byType {};
    byType.cbStruct = sizeof byType;
    byType.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    // The same line found the other way: by type, with the null object read as wave-in device 0.
    // Both ways must lead to one line id.
    ASSERT_EQ(
        mixerGetLineInfo(nullptr, &byType, MIXER_OBJECTF_WAVEIN | MIXER_GETLINEINFOF_COMPONENTTYPE),
        0u);
    EXPECT_EQ(byType.dwLineID, microphone.dwLineID);

    // Does what ControlId does, but on the microphone's line and through the wave-in device. The
    // ids it returns must differ from those of the speakers, or setting one level would move the
    // other.
    auto control = [&](DWORD type) {
        MIXERCONTROL found {};
        MIXERLINECONTROLS controls {};
        controls.cbStruct = sizeof controls;
        controls.dwLineID = microphone.dwLineID;
        controls.dwControlType = type;
        controls.cControls = 1;
        controls.cbmxctrl = sizeof found;
        controls.pamxctrl = &found;
        EXPECT_EQ(mixerGetLineControls(
                      nullptr, &controls, MIXER_OBJECTF_WAVEIN | MIXER_GETLINECONTROLSF_ONEBYTYPE),
            0u);
        return found.dwControlID;
    };
    const DWORD mute = control(MIXERCONTROL_CONTROLTYPE_MUTE);
    const DWORD volume = control(MIXERCONTROL_CONTROLTYPE_VOLUME);
    EXPECT_NE(mute, ControlId(MIXERCONTROL_CONTROLTYPE_MUTE));
    EXPECT_NE(volume, ControlId(MIXERCONTROL_CONTROLTYPE_VOLUME));

    HMIXER mixer = nullptr;
    // The callback argument carries the window only because CALLBACK_WINDOW says so. Opening by
    // the wave-in device number gives a mixer handle like any other.
    ASSERT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(m_window), 0,
                  MIXER_OBJECTF_WAVEIN | CALLBACK_WINDOW),
        0u);
    MIXERCONTROLDETAILS_UNSIGNED level { 0 };
    ASSERT_EQ(Details(mixer, volume, &level, false), 0u);
    EXPECT_EQ(level.dwValue, 0xFFFFu) << "full at the start";
    // Different from the full level just read, so this is a real change and a notice is due.
    level.dwValue = 0x4000;
    ASSERT_EQ(Details(mixer, volume, &level, true), 0u);
    std::vector<MSG> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    // The id in lParam lets the window tell the microphone's volume from that of the speakers.
    EXPECT_EQ(static_cast<DWORD>(told[0].lParam), volume);
    MIXERCONTROLDETAILS_UNSIGNED speakers { 0 };
    ASSERT_EQ(Details(nullptr, ControlId(MIXERCONTROL_CONTROLTYPE_VOLUME), &speakers, false), 0u);
    EXPECT_EQ(speakers.dwValue, 0xFFFFu) << "the speakers keep their own";
    // TearDown restores only the speakers' level, so the microphone's has to be put back here for
    // later tests.
    level.dwValue = 0xFFFF;
    ASSERT_EQ(Details(mixer, volume, &level, true), 0u);
    EXPECT_EQ(mixerClose(mixer), 0u);
}

TEST_F(MixerTest, ChangesAreToldToTheWindowsThatOpenedIt)
{
    HMIXER mixer = nullptr;
    ASSERT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(m_window), 0, CALLBACK_WINDOW), 0u);
    // A handle without a window: it can make changes but is never told of any, so each change
    // below gives one notice and not two.
    HMIXER quiet = nullptr;
    ASSERT_EQ(mixerOpen(&quiet, 0, 0, 0, CALLBACK_NULL), 0u);

    // A change made through another handle is told too, with the control that changed.
    SetMute(quiet, true);
    std::vector<MSG> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    // wParam is the handle the window opened, not the one through which the change was made.
    EXPECT_EQ(told[0].wParam, reinterpret_cast<WPARAM>(mixer));
    EXPECT_EQ(static_cast<DWORD>(told[0].lParam), ControlId(MIXERCONTROL_CONTROLTYPE_MUTE));
    SetMute(mixer, true); // no change, no notice
    EXPECT_TRUE(Notices().empty());
    // Differs from the full volume each test starts with, so it counts as a change.
    SetVolume(1000);
    told = Notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(static_cast<DWORD>(told[0].lParam), ControlId(MIXERCONTROL_CONTROLTYPE_VOLUME));

    // A closed mixer hears nothing more.
    ASSERT_EQ(mixerClose(mixer), 0u);
    // The sound was muted until now, so this is a real change; that no notice comes is due to the
    // close alone.
    SetMute(quiet, false);
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(mixerClose(quiet), 0u);

    // A window that is gone cannot be told.
    HWND gone = CreateWindowEx(
        0, "MixerTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    // The window is checked when the mixer is opened, so the failure shows at once and not as
    // notices that never come.
    EXPECT_EQ(mixerOpen(&mixer, 0, reinterpret_cast<DWORD_PTR>(gone), 0, CALLBACK_WINDOW),
        MMSYSERR_INVALHANDLE);
}

TEST_F(MixerTest, MuteSilencesThePlaybacksAndUnmuteGivesThemBack)
{
    const std::string sound = HomePath("tone.wav");
    WriteWavFile(sound, 1500); // a square wave of +-2000 at 8000 samples a second

    const std::vector<int16_t> plain = PlayToFile(sound, "plain.raw", nullptr);
    // 1500 ms at 8 samples a millisecond is 12000 samples; 10000 leaves room for a somewhat
    // shorter output. The size is checked first because Loudest of nothing is 0.
    ASSERT_GT(plain.size(), 10000u);
    // The full volume must pass the samples through unchanged, which gives the later checks their
    // scale.
    EXPECT_EQ(Loudest(plain, 0, plain.size()), 2000);

    // Muted while it plays: the rest of the sound is silence, once what had gone past the
    // switch on its way to the output has been played (about half a second here).
    const std::string longer = HomePath("longer.wav");
    WriteWavFile(longer, 3000);
    DWORD mutedAt = 0;
    const std::vector<int16_t> cut = PlayToFile(longer, "cut.raw", [&](MCIDEVICEID id) {
        // Waiting for 300 ms puts sound at the start of the file, so the silence after it can be
        // seen as the work of the mute.
        WaitUntil([&] { return Position(id) >= 300; });
        SetMute(nullptr, true);
        // Read after the switch, so the mute took hold no later than this position.
        mutedAt = Position(id);
    });
    // 3000 ms gives 24000 samples. More than 20000 are needed for the check of the tail below to
    // have samples to look at.
    ASSERT_GT(cut.size(), 20000u);
    EXPECT_GT(Loudest(cut, 0, 300 * 8), 0);
    // Keeps the tail from being empty: at the latest, 1499, it starts at sample 2499 * 8 = 19992,
    // still under the 20000 checked above. A start past the end would give 0 and prove nothing.
    ASSERT_LT(mutedAt, 1500u) << "the machine was too slow to mute within the sound";
    // The tail begins one second after the mute, twice the half second still on its way. With a
    // mute at 310 ms that is sample 1310 * 8 = 10480.
    EXPECT_EQ(Loudest(cut, (mutedAt + 1000) * 8, cut.size()), 0);

    // Opened while muted: silence throughout.
    const std::vector<int16_t> silent = PlayToFile(sound, "silent.raw", nullptr);
    // The mute set during the previous play still holds, although that device is closed. Silence
    // must be written as samples and not left out, hence the size check.
    ASSERT_GT(silent.size(), 10000u);
    EXPECT_EQ(Loudest(silent, 0, silent.size()), 0);

    // Unmuted at half volume: the sound comes back, at half its loudness.
    SetMute(nullptr, false);
    // 0x8000 of 0xFFFF is just over a half, so 2000 becomes about 1000.
    SetVolume(0x8000);
    const std::vector<int16_t> half = PlayToFile(sound, "half.raw", nullptr);
    ASSERT_GT(half.size(), 10000u);
    // The margin of 2 allows for rounding in the scaling.
    EXPECT_NEAR(Loudest(half, 0, half.size()), 1000, 2);
}

} // namespace
