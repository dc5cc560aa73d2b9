// tests/platform/media/sound_capture_test.cpp
//
// Recording from the sound input with GStreamer's test tone as the source: a take read back
// from the saved file (its format and its length, through the layer's own MCI playback), the
// encoders, the mixer's microphone level in what is recorded, and the failures: no source, a
// destination that cannot be written, a save with no take or a take stopped at once, none of
// which may touch a good file already there.
#include "platform/media/media.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

using namespace glimmora::test;
using glimmora::media::CaptureError;
using glimmora::media::CaptureFormat;
using glimmora::media::SoundCapture;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The length MCI finds in a file, -1 when it cannot open it.
int64_t PlayedLengthMs(const std::string& path)
{
    MCI_OPEN_PARMS open {};
    open.lpstrElementName = path.c_str();
    if (mciSendCommand(
            0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open)))
        return -1;
    MCI_STATUS_PARMS status {};
    status.dwItem = MCI_STATUS_LENGTH;
    const MCIERROR error = mciSendCommand(
        open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status));
    mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0);
    return error ? -1 : static_cast<int64_t>(status.dwReturn);
}

class SoundCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        glimmora::SetMediaAudioOutput("fakesink sync=true");
        glimmora::SetMediaAudioInput("audiotestsrc is-live=true wave=sine");
    }
    void TearDown() override
    {
        glimmora::SetMediaAudioInput("autoaudiosrc");
        // The level is the process's: the next test records at full level again.
        SetMicrophone(0xFFFF, false);
    }

    // The microphone's level on the program's mixer, set the way the recorder sets it.
    static void SetMicrophone(DWORD volume, bool muted)
    {
        MIXERLINE line {};
        line.cbStruct = sizeof line;
        line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
        ASSERT_EQ(mixerGetLineInfo(
                      nullptr, &line, MIXER_OBJECTF_WAVEIN | MIXER_GETLINEINFOF_COMPONENTTYPE),
            0u);
        for (DWORD type : { MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLTYPE_MUTE }) {
            MIXERCONTROL control {};
            MIXERLINECONTROLS controls {};
            controls.cbStruct = sizeof controls;
            controls.dwLineID = line.dwLineID;
            controls.dwControlType = type;
            controls.cControls = 1;
            controls.cbmxctrl = sizeof control;
            controls.pamxctrl = &control;
            ASSERT_EQ(mixerGetLineControls(nullptr, &controls,
                          MIXER_OBJECTF_WAVEIN | MIXER_GETLINECONTROLSF_ONEBYTYPE),
                0u);
            DWORD value = type == MIXERCONTROL_CONTROLTYPE_MUTE ? (muted ? 1 : 0) : volume;
            MIXERCONTROLDETAILS details {};
            details.cbStruct = sizeof details;
            details.dwControlID = control.dwControlID;
            details.cChannels = 1;
            details.cbDetails = sizeof value;
            details.paDetails = &value;
            ASSERT_EQ(mixerSetControlDetails(nullptr, &details, MIXER_OBJECTF_WAVEIN), 0u);
        }
    }

    // A take of at least ms milliseconds.
    void Record(SoundCapture& capture, const CaptureFormat& format, int64_t ms)
    {
        ASSERT_EQ(capture.Start(format), CaptureError::None);
        EXPECT_TRUE(capture.IsRecording());
        ASSERT_TRUE(WaitUntil([&] { return capture.LengthMs() >= ms; }, 20000));
        ASSERT_EQ(capture.Stop(), CaptureError::None);
        ASSERT_TRUE(capture.HasTake());
    }
    // A good sound file at path, whose bytes must survive a failed save.
    std::string PlantGoodFile(const std::string& path)
    {
        SoundCapture capture;
        Record(capture, CaptureFormat {}, 200);
        EXPECT_EQ(capture.Save(path), CaptureError::None);
        return ReadAll(path);
    }
};

TEST_F(SoundCaptureTest, SavedTakeHasTheChosenShapeAndTheRecordedLength)
{
    struct Case {
        int channels, bits, rate;
    };
    const Case cases[] = { { 1, 16, 22050 }, { 2, 8, 11025 }, { 2, 16, 44100 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "ch " << c.bits << "bit " << c.rate);
        CaptureFormat format;
        format.channels = c.channels;
        format.bitsPerSample = c.bits;
        format.samplesPerSec = c.rate;
        SoundCapture capture;
        Record(capture, format, 600);
        const int64_t taken = capture.LengthMs();
        const std::string path = HomePath("take.wav");
        ASSERT_EQ(capture.Save(path), CaptureError::None);

        WaveHeader header;
        ASSERT_TRUE(ReadWaveHeader(ReadAll(path), header));
        EXPECT_EQ(header.tag, 1); // PCM
        EXPECT_EQ(header.channels, c.channels);
        EXPECT_EQ(header.bits, c.bits);
        EXPECT_EQ(header.rate, static_cast<uint32_t>(c.rate));
        const uint32_t bytesPerSec = c.channels * (c.bits / 8) * c.rate;
        EXPECT_EQ(int64_t { header.dataBytes } * 1000 / bytesPerSec, taken);
        // Played back, it lasts what was recorded (to the decoder's rounding).
        EXPECT_NEAR(PlayedLengthMs(path), taken, 50);
    }
}

TEST_F(SoundCaptureTest, EveryOfferedEncoderWritesAFileThatPlays)
{
    const auto encoders = glimmora::media::AvailableCaptureEncoders();
    ASSERT_FALSE(encoders.empty());
    EXPECT_STREQ(encoders.front().element, "wavenc");
    for (const auto& encoder : encoders) {
        SCOPED_TRACE(encoder.element);
        CaptureFormat format;
        format.encoder = encoder.element;
        SoundCapture capture;
        Record(capture, format, 600);
        const std::string path = HomePath(std::string("take.") + encoder.extension);
        ASSERT_EQ(capture.Save(path), CaptureError::None);
        // The decoders take it back; a container may not tell its length before it plays.
        const int64_t played = PlayedLengthMs(path);
        EXPECT_GE(played, 0);
        if (played > 0)
            EXPECT_NEAR(played, capture.LengthMs(), 100);
    }
}

TEST_F(SoundCaptureTest, RecordingAgainReplacesTheFirstTake)
{
    SoundCapture capture;
    Record(capture, CaptureFormat {}, 1500);
    const int64_t first = capture.LengthMs();
    Record(capture, CaptureFormat {}, 200);
    EXPECT_LT(capture.LengthMs(), first);
    const std::string path = HomePath("again.wav");
    ASSERT_EQ(capture.Save(path), CaptureError::None);
    EXPECT_NEAR(PlayedLengthMs(path), capture.LengthMs(), 50);
}

TEST_F(SoundCaptureTest, MissingSourceIsRefusedAndLeavesNoTake)
{
    for (const char* source : { "nosuchsourceelement", "" }) {
        SCOPED_TRACE(source);
        glimmora::SetMediaAudioInput(source);
        SoundCapture capture;
        EXPECT_EQ(capture.Start(CaptureFormat {}), CaptureError::NoSource);
        EXPECT_FALSE(capture.IsRecording());
        EXPECT_FALSE(capture.HasTake());
        EXPECT_EQ(capture.Save(HomePath("none.wav")), CaptureError::NothingRecorded);
    }
}

TEST_F(SoundCaptureTest, BadFormatIsRefused)
{
    CaptureFormat unknownEncoder;
    unknownEncoder.encoder = "nosuchencoder";
    CaptureFormat oddBits;
    oddBits.bitsPerSample = 12;
    CaptureFormat noChannels;
    noChannels.channels = 0;
    for (const CaptureFormat& format : { unknownEncoder, oddBits, noChannels }) {
        SoundCapture capture;
        EXPECT_EQ(capture.Start(format), CaptureError::BadFormat);
        EXPECT_FALSE(capture.IsRecording());
    }
}

TEST_F(SoundCaptureTest, FailedSavesLeaveTheGoodFileAsItWas)
{
    const std::string good = HomePath("good.wav");
    const std::string before = PlantGoodFile(good);
    ASSERT_FALSE(before.empty());

    // Saving while still recording, or with no take at all, has nothing to write.
    SoundCapture capture;
    EXPECT_EQ(capture.Save(good), CaptureError::NothingRecorded);
    ASSERT_EQ(capture.Start(CaptureFormat {}), CaptureError::None);
    EXPECT_EQ(capture.Save(good), CaptureError::NothingRecorded);
    // Stopped at once: either nothing was recorded and nothing is written, or the few samples
    // that were make a whole file.
    ASSERT_EQ(capture.Stop(), CaptureError::None);
    const CaptureError atOnce = capture.Save(good);
    WaveHeader header;
    if (atOnce == CaptureError::NothingRecorded) {
        EXPECT_EQ(ReadAll(good), before);
    } else {
        ASSERT_EQ(atOnce, CaptureError::None);
        ASSERT_TRUE(ReadWaveHeader(ReadAll(good), header));
        EXPECT_EQ(int64_t { header.dataBytes } * 1000 / 44100, capture.LengthMs());
    }

    // A destination that cannot be written: under a file, in a folder that does not exist.
    const std::string plainFile = HomePath("plain.txt");
    std::ofstream(plainFile) << "x";
    Record(capture, CaptureFormat {}, 200);
    for (const std::string& path : { plainFile + "/sound.wav", HomePath("no/such/sound.wav") })
        EXPECT_EQ(capture.Save(path), CaptureError::CannotWrite) << path;
    EXPECT_EQ(capture.Save(""), CaptureError::CannotWrite);

    // No temporary file is left behind by any of it.
    EXPECT_EQ(FilesIn(TempHome()), (std::set<std::string> { "good.wav", "plain.txt" }));
}

// The mixer's microphone level is the level the sound input is taken at: full takes the tone
// as the source gives it, half halves it, muted records silence; a change reaches a take that
// is running.
TEST_F(SoundCaptureTest, TheMicrophoneLevelScalesWhatIsRecorded)
{
    auto peakAt = [&](DWORD volume, bool muted) {
        SetMicrophone(volume, muted);
        SoundCapture capture;
        Record(capture, CaptureFormat {}, 400);
        const std::string path = HomePath("level.wav");
        EXPECT_EQ(capture.Save(path), CaptureError::None);
        return WavePeak16(ReadAll(path));
    };
    const int full = peakAt(0xFFFF, false);
    ASSERT_GT(full, 10000) << "the test tone, loud";
    EXPECT_NEAR(static_cast<double>(peakAt(0x8000, false)) / full, 0.5, 0.02);
    EXPECT_EQ(peakAt(0xFFFF, true), 0);

    // Muted halfway through a take: it starts loud and ends silent.
    SetMicrophone(0xFFFF, false);
    SoundCapture capture;
    ASSERT_EQ(capture.Start(CaptureFormat {}), CaptureError::None);
    ASSERT_TRUE(WaitUntil([&] { return capture.LengthMs() >= 400; }, 20000));
    SetMicrophone(0xFFFF, true);
    const int64_t muted = capture.LengthMs();
    ASSERT_TRUE(WaitUntil([&] { return capture.LengthMs() >= muted + 600; }, 20000));
    ASSERT_EQ(capture.Stop(), CaptureError::None);
    const std::string path = HomePath("muted.wav");
    ASSERT_EQ(capture.Save(path), CaptureError::None);
    const std::string bytes = ReadAll(path);
    WaveHeader header;
    ASSERT_TRUE(ReadWaveHeader(bytes, header));
    // 22,050 samples a second: the first and the last 0.2 s.
    const size_t samples = header.dataBytes / 2, part = 22050 / 5;
    ASSERT_GT(samples, 2 * part);
    EXPECT_GT(WavePeak16(bytes, 0, part), full / 2);
    EXPECT_EQ(WavePeak16(bytes, samples - part, part), 0);
}

} // namespace
