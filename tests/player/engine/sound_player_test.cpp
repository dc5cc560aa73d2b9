// tests/player/engine/sound_player_test.cpp
//
// The sound players of both kinds and the show's two players over the media layer, with the
// sound sent to a fakesink that keeps the clock's pace: end events with the player's id,
// refusals, another player's news left alone, a sink that closes its player while told; the
// music playing a list of WAV and Ogg files in order past a file that cannot be played; and a
// slide that waits for the end of its sound before the show leaves it.
#include "player/engine/sound_player.h"
#include "player/engine/sound_show.h"

#include "platform/media/media.h"
#include "platform/ole/ole.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "tests/support/pump_until.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace glimmora::test;

namespace {

// Plays short generated sounds through the sound players and follows the events they send. News of
// a sound arrives as messages for the test window; the pump hands them to OnMessage, which tells
// the advised sinks. The recording sink keeps each event and can run a test's own code while it is
// being told. No end is reported unless messages are pumped, so a test has to wait for its result
// with the pump running.
struct SoundEvent {
    DWORD event;
    DWORD_PTR param1;
};

class CRecordingSink final : public CRefCounted<Implements<IEventSink, IID_IEventSink>> {
public:
    STDMETHODIMP_(void) OnEvent(DWORD event, DWORD_PTR param1, DWORD_PTR) override
    {
        // Stored before the callback runs, so an event is on record even when the callback closes
        // the player that sent it.
        events.push_back(SoundEvent { event, param1 });
        if (onEvent)
            onEvent(event, param1);
    }
    std::vector<SoundEvent> events;
    std::function<void(DWORD, DWORD_PTR)> onEvent;
};

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The kinds of player: a DirectShow player needs the component runtime on its thread.
struct Kind {
    const char* name;
    // Tells a test whether to put CoInitialize and CoUninitialize around its use of this kind.
    bool comInitialised;
    HRESULT (*create)(ISoundPlayer**);
};
const Kind kKinds[] = {
    { "DirectShow", true, &CreateDirectShowSoundPlayer },
    { "MCI", false, &CreateMciSoundPlayer },
};

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before a test makes its player. Keeping to the clock is what gives the lengths in
        // these tests a meaning: without it the sink would take the whole sound at once, and the
        // end would come too early to be waited for.
        glimmora::SetMediaAudioOutput("fakesink sync=true");
        WNDCLASS wc {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.lpszClassName = "SoundTestWindow";
        RegisterClass(&wc);
        m_window = CreateWindowEx(
            0, "SoundTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override { DestroyWindow(m_window); }

    // Hands the window's messages to deliver until done() holds; false when the guard time
    // passes first (a guard against hanging, never a measure of speed).
    bool PumpUntil(const std::function<BOOL(const MSG&)>& deliver,
        const std::function<bool()>& done, DWORD guardMs = 20000)
    {
        return glimmora::test::PumpUntil(done, guardMs, [&](MSG& msg) {
            // Messages of the test window skip its window procedure and go to the code under test;
            // those of other windows are dispatched as usual.
            if (msg.hwnd == m_window)
                deliver(msg);
            else
                glimmora::test::TranslateAndDispatch(msg);
        });
    }

    HWND m_window = nullptr;
};

TEST_F(SoundPlayerTest, EachKindPlaysToTheEndAndTellsItsSinks)
{
    const std::string path = HomePath("tone.wav");
    WriteWavFile(path, 400);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        if (kind.comInitialised)
            ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ComPtr<ISoundPlayer> player;
        ASSERT_EQ(kind.create(player.GetAddressOf()), S_OK);
        ComPtr<IEventHub> hub;
        ASSERT_EQ(
            player->QueryInterface(IID_IEventHub, reinterpret_cast<void**>(hub.GetAddressOf())),
            S_OK);
        // The player sends events but is not a sink itself, so asking it for that interface must
        // fail.
        ComPtr<IEventSink> notOffered;
        EXPECT_EQ(player->QueryInterface(
                      IID_IEventSink, reinterpret_cast<void**>(notOffered.GetAddressOf())),
            E_NOINTERFACE);
        EXPECT_EQ(player->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
        auto sink = MakeComObject<CRecordingSink>();
        hub->Advise(sink.Get());
        hub->Advise(sink.Get()); // once only

        // An id of 0 means that no sound is open. It is nonzero from Open to Close and tells one
        // player's messages from another's.
        EXPECT_EQ(player->GetId(), 0u);
        EXPECT_EQ(player->GetState(), SOUNDSTATE_STOPPED);
        EXPECT_EQ(player->Play(), E_FAIL);
        EXPECT_EQ(player->SetNotifyWindow(m_window), m_window);
        ASSERT_EQ(player->Open(path.c_str()), S_OK);
        EXPECT_NE(player->GetId(), 0u);
        // A second Open without a Close is refused and leaves the first sound in place, as the
        // Play that follows shows.
        EXPECT_EQ(player->Open(path.c_str()), E_FAIL);
        ASSERT_EQ(player->Play(), S_OK);
        EXPECT_EQ(player->GetState(), SOUNDSTATE_PLAYING);
        // Another player's news is left for that player.
        EXPECT_FALSE(player->OnMessage(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0x7777));
        EXPECT_FALSE(player->OnMessage(WM_KDX_DSSOUND, 0, 0x7777));

        // The end event carries this id as param1. It is noted now because the player's own id
        // goes back to 0 on Close.
        const DWORD id = player->GetId();
        ASSERT_TRUE(PumpUntil(
            [&](const MSG& m) { return player->OnMessage(m.message, m.wParam, m.lParam); },
            [&] {
                for (const auto& e : sink->events)
                    if (e.event == SOUNDEVENT_COMPLETE)
                        return true;
                return false;
            }));
        EXPECT_EQ(sink->events.back().event, SOUNDEVENT_COMPLETE);
        EXPECT_EQ(sink->events.back().param1, id);
        EXPECT_EQ(player->Close(), S_OK);
        EXPECT_EQ(player->GetId(), 0u);
        EXPECT_EQ(player->GetState(), SOUNDSTATE_STOPPED);
        EXPECT_TRUE(FAILED(player->Open(HomePath("missing.wav").c_str())));
        // A failed open leaves the player closed, ready for the next file.
        EXPECT_EQ(player->GetId(), 0u);
        EXPECT_EQ(player->Open(path.c_str()), S_OK);
        hub->Unadvise(sink.Get());
        // Hub and player are two references to the same object. Both have to go before
        // CoUninitialize, since a COM object must not outlive the runtime it needs.
        hub = nullptr;
        player = nullptr;
        if (kind.comInitialised)
            CoUninitialize();
    }
}

TEST_F(SoundPlayerTest, ASinkMayCloseThePlayerWhileItIsTold)
{
    const std::string path = HomePath("tone.wav");
    WriteWavFile(path, 200);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ComPtr<ISoundPlayer> player;
    ASSERT_EQ(CreateDirectShowSoundPlayer(player.GetAddressOf()), S_OK);
    ComPtr<IEventHub> hub;
    ASSERT_EQ(
        player->QueryInterface(IID_IEventHub, reinterpret_cast<void**>(hub.GetAddressOf())), S_OK);
    auto sink = MakeComObject<CRecordingSink>();
    // Runs inside the player's OnMessage, so the player is closed, and one of its two references
    // dropped, while it is still telling its sinks. The test keeps the other reference, so the
    // object itself lives on.
    sink->onEvent = [&](DWORD event, DWORD_PTR) {
        if (event == SOUNDEVENT_COMPLETE) {
            player->Close();
            hub = nullptr;
        }
    };
    hub->Advise(sink.Get());
    player->SetNotifyWindow(m_window);
    ASSERT_EQ(player->Open(path.c_str()), S_OK);
    // A pause first queues one more event behind the end.
    ASSERT_EQ(player->Play(), S_OK);
    // The wait ends when the id falls to 0, which the Close in the callback brings about.
    ASSERT_TRUE(
        PumpUntil([&](const MSG& m) { return player->OnMessage(m.message, m.wParam, m.lParam); },
            [&] { return player->GetId() == 0; }));
    ASSERT_FALSE(sink->events.empty());
    // The end must be the last event on record: a closed player has nothing more to tell.
    EXPECT_EQ(sink->events.back().event, SOUNDEVENT_COMPLETE);
    player = nullptr;
    CoUninitialize();
}

TEST_F(SoundPlayerTest, WithoutDirectShowTheShowUsesMciPlayers)
{
    // No component runtime on this thread: no filter graph can be made.
    CShowSoundPlayers sounds;
    ASSERT_TRUE(sounds.IsReady());
    EXPECT_FALSE(sounds.UsesDirectShow());
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        // The kind is settled when the object is made, so a second one is needed to see the effect
        // of CoInitialize. The inner block destroys it before the runtime is shut down.
        CShowSoundPlayers withGraphs;
        EXPECT_TRUE(withGraphs.UsesDirectShow());
    }
    CoUninitialize();
}

// The music plays the list in order, skipping a track that cannot be played; each track is
// played to its end, as the MCI device's position and end notice show.
TEST_F(SoundPlayerTest, MusicPlaysTheListInOrderToTheEndOfEachTrack)
{
    if (!CanEncodeOgg())
        GTEST_SKIP() << "gst-launch-1.0 is missing";
    const std::string first = HomePath("first.wav"), second = HomePath("second.ogg"),
                      broken = HomePath("broken.wav"), last = HomePath("last.wav");
    WriteWavFile(first, 300);
    ASSERT_TRUE(MakeOggSound(second, 400));
    WriteFileBytes(broken, "not a sound at all");
    WriteWavFile(last, 250);

    CShowSoundPlayers sounds; // MCI: no component runtime on this thread
    ASSERT_FALSE(sounds.UsesDirectShow());
    for (const std::string& p : { first, second, broken, last })
        sounds.Playlist().AddItem(p.c_str());
    sounds.SetNotifyWindow(m_window);
    auto sink = MakeComObject<CRecordingSink>();
    sounds.Advise(sink.Get());

    std::vector<std::string> resolved;
    // Turns a playlist entry into a file to open. The two are the same here; what matters is the
    // record of which entries were tried and in what order, including one that cannot be opened.
    const CShowSoundPlayers::TrackResolver resolve = [&](LPCSTR item, CString& file) {
        resolved.push_back(item);
        file = item;
        return S_OK;
    };
    struct Ended {
        std::string track;
        DWORD_PTR position, length;
    };
    std::vector<Ended> ended;
    bool finished = false;
    sink->onEvent = [&](DWORD event, DWORD_PTR id) {
        if (event != SOUNDEVENT_COMPLETE && event != SOUNDEVENT_FAILED)
            return;
        // Index -1 asks for the current track. It has to be read before OnSoundEvent, which moves
        // the list on.
        CString track;
        sounds.Playlist().GetItem(-1, track);
        MCI_STATUS_PARMS status {};
        // For an MCI player the event's id is the device id, so the device can be asked directly.
        // This too must come before OnSoundEvent, while the sound that ended is still open.
        status.dwItem = MCI_STATUS_POSITION;
        mciSendCommand(static_cast<MCIDEVICEID>(id), MCI_STATUS, MCI_STATUS_ITEM,
            reinterpret_cast<DWORD_PTR>(&status));
        const DWORD_PTR position = status.dwReturn;
        status.dwItem = MCI_STATUS_LENGTH;
        mciSendCommand(static_cast<MCIDEVICEID>(id), MCI_STATUS, MCI_STATUS_ITEM,
            reinterpret_cast<DWORD_PTR>(&status));
        ended.push_back(Ended { track.GetString(), position, status.dwReturn });
        EXPECT_EQ(sounds.OnSoundEvent(event, id, resolve), CShowSoundPlayers::SoundEnd_Music);
        // If no track was left to start, the music player is closed and its id is 0. That ends the
        // wait below.
        finished = sounds.Music()->GetId() == 0;
    };

    ASSERT_TRUE(sounds.PlayNextTrack(resolve));
    ASSERT_TRUE(
        PumpUntil([&](const MSG& m) { return sounds.OnMessage(m.message, m.wParam, m.lParam); },
            [&] { return finished; }));

    EXPECT_EQ(resolved, (std::vector<std::string> { first, second, broken, last }));
    // Four entries were tried but only three ended: broken.wav failed to open, so it never played
    // and sent no event.
    ASSERT_EQ(ended.size(), 3u);
    const std::vector<std::string> played = { first, second, last };
    for (size_t i = 0; i < ended.size(); ++i) {
        SCOPED_TRACE(ended[i].track);
        EXPECT_EQ(ended[i].track, played[i]);
        EXPECT_GT(ended[i].length, 0u);
        // A track cut short by the start of the next would stop before its length.
        EXPECT_EQ(ended[i].position, ended[i].length);
    }
    for (const SoundEvent& e : sink->events)
        EXPECT_EQ(e.event, SOUNDEVENT_COMPLETE);
    // The track that could not be opened is skipped from now on.
    sounds.Playlist().Rewind();
    resolved.clear();
    ASSERT_TRUE(sounds.PlayNextTrack(resolve));
    sounds.StopMusic();
    EXPECT_EQ(resolved, (std::vector<std::string> { first }));
    CString track;
    // The music has just taken first.wav, so the first GetNext gives second.ogg and the next one
    // passes over broken.wav to last.wav.
    sounds.Playlist().GetNext(track);
    sounds.Playlist().GetNext(track);
    EXPECT_EQ(std::string(track.GetString()), last);
    sounds.Unadvise(sink.Get());
}

// The slide timer fires while the slide's sound plays: the show waits, and leaves the slide
// when the sound has played to its end.
TEST_F(SoundPlayerTest, ASlideWaitsForTheEndOfItsSound)
{
    const std::string annotation = HomePath("remark.wav");
    WriteWavFile(annotation, 700);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        if (kind.comInitialised)
            ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        {
            // Lives in an inner block so that its players are gone before CoUninitialize.
            CShowSoundPlayers sounds;
            ASSERT_EQ(sounds.UsesDirectShow(), kind.comInitialised);
            sounds.SetNotifyWindow(m_window);
            auto sink = MakeComObject<CRecordingSink>();
            sounds.Advise(sink.Get());
            bool advanced = false;
            DWORD_PTR positionAtEnd = 0, length = 0;
            sink->onEvent = [&](DWORD event, DWORD_PTR id) {
                // Only an MCI id can be used with mciSendCommand. The device is asked before
                // OnSoundEvent, after which the annotation is closed.
                if (!kind.comInitialised) {
                    MCI_STATUS_PARMS status {};
                    status.dwItem = MCI_STATUS_POSITION;
                    mciSendCommand(static_cast<MCIDEVICEID>(id), MCI_STATUS, MCI_STATUS_ITEM,
                        reinterpret_cast<DWORD_PTR>(&status));
                    positionAtEnd = status.dwReturn;
                    status.dwItem = MCI_STATUS_LENGTH;
                    mciSendCommand(static_cast<MCIDEVICEID>(id), MCI_STATUS, MCI_STATUS_ITEM,
                        reinterpret_cast<DWORD_PTR>(&status));
                    length = status.dwReturn;
                }
                // No music is in the list, so no resolver is needed.
                const auto end = sounds.OnSoundEvent(event, id, nullptr);
                // Stays true once set, so a later event cannot take it back. The three FALSE
                // arguments say that the timer has run out, the show is not paused, and it does
                // not advance by hand.
                advanced
                    = advanced || CShowSoundPlayers::AdvanceAfterSound(end, FALSE, FALSE, FALSE);
            };

            const DWORD shown = GetTickCount();
            ASSERT_TRUE(sounds.PlayAnnotation(annotation.c_str()));
            // 200 of the sound's 700 milliseconds, so it is certain to be playing still when the
            // timer asks to go on.
            Sleep(200); // the slide's delay passes
            EXPECT_TRUE(sounds.AnnotationPlaying());
            EXPECT_FALSE(sounds.AdvanceOnTimer(FALSE));
            ASSERT_TRUE(PumpUntil(
                [&](const MSG& m) { return sounds.OnMessage(m.message, m.wParam, m.lParam); },
                [&] { return advanced; }));
            // 600 and not 700, because GetTickCount moves in coarse steps. It is still far beyond
            // the 200 of the delay, so leaving at the timer would be noticed.
            EXPECT_GE(GetTickCount() - shown, 600u);
            if (!kind.comInitialised) {
                EXPECT_EQ(length, 700u);
                EXPECT_EQ(positionAtEnd, length);
            }
            EXPECT_EQ(sounds.Annotation()->GetId(), 0u);
            EXPECT_FALSE(sounds.AnnotationPlaying());
            EXPECT_TRUE(sounds.AdvanceOnTimer(FALSE));
            EXPECT_FALSE(sounds.AdvanceOnTimer(TRUE));
            sounds.Unadvise(sink.Get());
        }
        if (kind.comInitialised)
            CoUninitialize();
    }
}

TEST(ShowSoundRules, TheEndOfASoundLeavesTheSlideOnlyWhenNothingElseHoldsIt)
{
    using S = CShowSoundPlayers;
    struct Case {
        const char* what;
        S::SoundEnd end;
        BOOL timerRunning, paused, manual;
        BOOL expected;
    };
    // The first row is the one case that advances. Each of the others changes a single value of
    // it, and that alone must hold the slide.
    const Case kCases[] = {
        { "sound ended, timer fired", S::SoundEnd_AnnotationComplete, FALSE, FALSE, FALSE, TRUE },
        { "timer still running", S::SoundEnd_AnnotationComplete, TRUE, FALSE, FALSE, FALSE },
        { "paused", S::SoundEnd_AnnotationComplete, FALSE, TRUE, FALSE, FALSE },
        { "manual advance", S::SoundEnd_AnnotationComplete, FALSE, FALSE, TRUE, FALSE },
        { "sound failed", S::SoundEnd_AnnotationFailed, FALSE, FALSE, FALSE, FALSE },
        { "music ended", S::SoundEnd_Music, FALSE, FALSE, FALSE, FALSE },
    };
    for (const Case& c : kCases)
        EXPECT_EQ(S::AdvanceAfterSound(c.end, c.timerRunning, c.paused, c.manual), c.expected)
            << c.what;
}

} // namespace
