// tests/slideshow/sound_player_test.cpp
//
// The main library's sound players of both kinds over the media layer, the sound sent to a
// fakesink that keeps the clock's pace: the codes their notices give, two players sharing a
// window, a superseded play, refusals, and the fallback to MCI where no filter graph can be
// made.
#include "slideshow/player/sound_player.h"

#include "platform/media/media.h"
#include "platform/ole/ole.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace glimmora::test;
using namespace slideshow_sound;

namespace {

LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class SlideshowSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        glimmora::SetMediaAudioOutput("fakesink sync=true");
        WNDCLASS wc {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.lpszClassName = "SlideshowSoundWindow";
        RegisterClass(&wc);
        m_window = CreateWindowEx(
            0, "SlideshowSoundWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override { DestroyWindow(m_window); }

    // Hands each message of the window to the players in turn until one owns it; records
    // (player index, code). Stops when done() holds or the guard time passes.
    std::vector<std::pair<int, int>> Deliver(const std::vector<ISoundPlayer*>& players,
        const std::function<bool(const std::vector<std::pair<int, int>>&)>& done,
        DWORD guardMs = 20000)
    {
        std::vector<std::pair<int, int>> got;
        WaitUntil(
            [&] {
                MSG msg {};
                while (!done(got) && PeekMessage(&msg, m_window, 0, 0, PM_REMOVE)) {
                    for (size_t i = 0; i < players.size(); ++i) {
                        int code = 0;
                        if (players[i]->OnNotify(msg.message, msg.wParam, msg.lParam, &code)) {
                            got.emplace_back(static_cast<int>(i), code);
                            break;
                        }
                    }
                }
                return done(got);
            },
            guardMs);
        return got;
    }

    HWND m_window = nullptr;
};

bool Completed(const std::vector<std::pair<int, int>>& got, int player)
{
    for (const auto& [who, code] : got)
        if (who == player && code == SOUND_NOTIFY_COMPLETE)
            return true;
    return false;
}

TEST_F(SlideshowSoundTest, TwoPlayersOnOneWindowEachTakeTheirOwnNotice)
{
    const std::string short_ = HomePath("short.wav"), long_ = HomePath("long.wav");
    // Far apart, so the shorter ends first however late the other's stream got going.
    WriteWavFile(short_, 300);
    WriteWavFile(long_, 2000);
    struct Kind {
        const char* name;
        bool com;
        HRESULT (*create)(ISoundPlayer**);
    };
    const Kind kKinds[] = { { "DirectShow", true, &CreateDirectShowSoundPlayer },
        { "MCI", false, &CreateMciSoundPlayer } };
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        if (kind.com)
            ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        {
            ComPtr<ISoundPlayer> a, b;
            ASSERT_EQ(kind.create(a.GetAddressOf()), S_OK);
            ASSERT_EQ(kind.create(b.GetAddressOf()), S_OK);
            void* out = nullptr;
            EXPECT_EQ(a->QueryInterface(IID_IUnknown, &out), E_NOTIMPL);
            EXPECT_EQ(a->GetHandle(), 0);
            EXPECT_EQ(a->StopPlayback(), E_FAIL);
            a->SetNotifyWindow(m_window);
            b->SetNotifyWindow(m_window);
            ASSERT_EQ(a->Open(long_.c_str()), S_OK);
            ASSERT_EQ(b->Open(short_.c_str()), S_OK);
            EXPECT_EQ(a->Open(short_.c_str()), E_FAIL);
            EXPECT_NE(a->GetHandle(), b->GetHandle());
            ASSERT_EQ(a->Play(), S_OK);
            ASSERT_EQ(b->Play(), S_OK);
            EXPECT_EQ(a->GetState(), SOUND_STATE_PLAYING);
            const auto got = Deliver({ a.Get(), b.Get() },
                [](const auto& g) { return Completed(g, 0) && Completed(g, 1); });
            ASSERT_TRUE(Completed(got, 0) && Completed(got, 1));
            // The shorter sound ends first.
            size_t firstA = got.size(), firstB = got.size();
            for (size_t i = 0; i < got.size(); ++i) {
                if (got[i].second != SOUND_NOTIFY_COMPLETE)
                    continue;
                if (got[i].first == 0 && firstA == got.size())
                    firstA = i;
                if (got[i].first == 1 && firstB == got.size())
                    firstB = i;
            }
            EXPECT_LT(firstB, firstA);
            // A foreign message leaves the code alone.
            int code = 42;
            EXPECT_FALSE(a->OnNotify(WM_APP, 0, a->GetHandle(), &code));
            EXPECT_FALSE(a->OnNotify(MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0x7777, &code));
            EXPECT_EQ(code, 42);
            EXPECT_EQ(a->Close(), S_OK);
            EXPECT_EQ(a->GetHandle(), 0);
            EXPECT_EQ(a->GetState(), SOUND_STATE_STOPPED);
            EXPECT_TRUE(FAILED(a->Open(HomePath("missing.wav").c_str())));
            EXPECT_EQ(a->Open(short_.c_str()), S_OK);
        }
        if (kind.com)
            CoUninitialize();
    }
}

TEST_F(SlideshowSoundTest, MciNoticesOfAStoppedAndASupersededPlay)
{
    const std::string path = HomePath("long.wav");
    WriteWavFile(path, 4000);
    ComPtr<ISoundPlayer> player;
    ASSERT_EQ(CreateMciSoundPlayer(player.GetAddressOf()), S_OK);
    player->SetNotifyWindow(m_window);
    ASSERT_EQ(player->Open(path.c_str()), S_OK);
    ASSERT_EQ(player->Play(), S_OK);
    ASSERT_EQ(player->Play(), S_OK);
    ASSERT_EQ(player->StopPlayback(), S_OK);
    const auto got = Deliver({ player.Get() }, [](const auto& g) { return g.size() >= 2; });
    // The first play was superseded (nothing to do), the second aborted by the stop.
    EXPECT_EQ(got,
        (std::vector<std::pair<int, int>> {
            { 0, SOUND_NOTIFY_NONE }, { 0, SOUND_NOTIFY_ABORTED } }));
}

TEST_F(SlideshowSoundTest, OwnersFallBackToMciWithoutFilterGraphs)
{
    // No component runtime on this thread: no graph can be made.
    ComPtr<ISoundPlayer> player;
    EXPECT_EQ(CreateDirectShowSoundPlayer(player.GetAddressOf()), CO_E_NOTINITIALIZED);
    EXPECT_EQ(CreateSoundPlayer(nullptr), E_INVALIDARG);
    ASSERT_EQ(CreateSoundPlayer(player.GetAddressOf()), S_OK);
    const std::string path = HomePath("tone.wav");
    WriteWavFile(path, 200);
    player->SetNotifyWindow(m_window);
    ASSERT_EQ(player->Open(path.c_str()), S_OK);
    ASSERT_EQ(player->Play(), S_OK);
    MSG msg {};
    WaitUntil([&] {
        return PeekMessage(&msg, m_window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE) != FALSE;
    });
    EXPECT_EQ(msg.message, MM_MCINOTIFY);
    int code = 0;
    EXPECT_TRUE(player->OnNotify(msg.message, msg.wParam, msg.lParam, &code));
    EXPECT_EQ(code, SOUND_NOTIFY_COMPLETE);
}

} // namespace
