// tests/player/windows/player_master_test.cpp
//
// The player's master window and its frames on the headless display, with the test's thread
// as the program's main thread: a real frame runs on a user-interface thread of its own, is
// joined once it ends and ends the program with it; frames of the test's own (ending on
// threads of the test's) show the master's bookkeeping: one join per ended frame, the
// program's end only after the last, a close of the master that changes nothing while a
// frame runs, the screen saver's master that neither quits nor closes itself, Shutdown
// joining whatever is left without waiting under the frame lock, and the image loader's
// preloads reaching its cache through the master window.
#include "player/windows/player_frame.h"
#include "player/windows/player_master.h"

#include "tests/player/windows/test_shows.h"

#include "player/engine/image_decoders.h"
#include "player/engine/image_loader.h"
#include "player/engine/item_path.h"

#include "tests/support/pump_until.h"
#include "tests/support/temp_home.h"

#include "platform/media/media.h"
#include "platform/ole/com_runtime.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/user/automation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using glimmora::test::HomePath;
namespace automation = glimmora::automation;

namespace {

// A frame of the test's own: it only counts the master's waits for its thread.
class CFakeFrame final : public CRefCounted<Implements<IFrameThread, IID_IFrameThread>> {
public:
    STDMETHODIMP_(DWORD) WaitForThread(DWORD milliseconds) override
    {
        lastTimeout = milliseconds;
        if (onWait)
            onWait();
        waits.fetch_add(1);
        return WAIT_OBJECT_0;
    }

    std::atomic<int> waits { 0 };
    std::atomic<DWORD> lastTimeout { 0 };
    std::function<void()> onWait; // set before the frame is handed to the master
};

// A frame's end as its own thread reports it.
void EndOnAnotherThread(IFrameThread* frame)
{
    std::thread([frame] { GetPlayerMaster()->RemoveFrame(frame); }).join();
}

// Which threads a show source was used and let go on.
struct SourceThreads {
    std::atomic<DWORD> used { 0 };
    std::atomic<DWORD> released { 0 };
};

// The player's show source, noting the threads.
class CNotingSource final : public CRefCounted<Implements<IShowSource>> {
public:
    explicit CNotingSource(SourceThreads& threads)
        : m_threads(threads)
    {
        CreateShowSource(m_inner.GetAddressOf());
    }
    ~CNotingSource() override { m_threads.released = GetCurrentThreadId(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv && riid == IID_IShowDatabase) {
            *ppv = nullptr;
            return m_inner->QueryInterface(riid, ppv);
        }
        return CRefCounted::QueryInterface(riid, ppv);
    }
    STDMETHODIMP SetPath(LPCSTR path) override { return m_inner->SetPath(path); }
    STDMETHODIMP_(void) Stop() override { m_inner->Stop(); }
    STDMETHODIMP_(BYTE) UsesIniSettings() override { return m_inner->UsesIniSettings(); }
    STDMETHODIMP Open(LPCSTR path) override
    {
        m_threads.used = GetCurrentThreadId();
        return m_inner->Open(path);
    }
    STDMETHODIMP_(void) Close() override { m_inner->Close(); }
    STDMETHODIMP_(BYTE) IsOpen() override { return m_inner->IsOpen(); }
    STDMETHODIMP_(void) GetPath(CString& path) override { m_inner->GetPath(path); }
    STDMETHODIMP CreateViews(std::vector<ViewEntry>& views) override
    {
        return m_inner->CreateViews(views);
    }

private:
    SourceThreads& m_threads;
    ComPtr<IShowSource> m_inner;
};

class PlayerMasterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        glimmora::SetMediaAudioOutput("fakesink sync=true");
        RegisterImageDecoders();
        m_com = CoInitialize(nullptr);
    }
    void TearDown() override
    {
        GetPlayerMaster()->Shutdown(TRUE);
        if (SUCCEEDED(m_com))
            CoUninitialize();
    }

    // The main thread's loop until done() holds, noting every posted message it takes.
    bool Serve(const std::function<bool()>& done)
    {
        return glimmora::test::PumpUntil(done, glimmora::test::kWaitLimit, [this](MSG& m) {
            m_taken.push_back(m);
            if (m.message == WM_QUIT) {
                m_quit = true;
                m_quitCode = m.wParam;
            } else {
                glimmora::test::TranslateAndDispatch(m);
            }
        });
    }
    bool ServeUntilQuit()
    {
        return Serve([this] { return m_quit; });
    }
    // What is queued now, without waiting.
    void ServeQueued()
    {
        Serve([] { return true; });
        glimmora::test::DispatchQueued([this](MSG& m) {
            m_taken.push_back(m);
            if (m.message == WM_QUIT)
                m_quit = true;
            else
                glimmora::test::TranslateAndDispatch(m);
        });
    }
    int Taken(HWND window, UINT message) const
    {
        int n = 0;
        for (const MSG& m : m_taken)
            n += m.hwnd == window && m.message == message;
        return n;
    }

    HWND MakeMaster()
    {
        EXPECT_TRUE(GetPlayerMaster()->CreateMasterWindow());
        return GetPlayerMaster()->m_hWnd;
    }

    HRESULT m_com = E_FAIL;
    std::vector<MSG> m_taken;
    bool m_quit = false;
    WPARAM m_quitCode = ~WPARAM(0);
};

TEST_F(PlayerMasterTest, TheFrameRunsOnAThreadOfItsOwnAndClosingItEndsTheProgram)
{
    RememberStillShows();
    TestShow show;
    show.slides = 2;
    const std::string path = WriteTestShow(HomePath("harbour.kds"), show);

    CPlayerMaster* master = GetPlayerMaster();
    const HWND masterWindow = MakeMaster();
    ASSERT_NE(masterWindow, nullptr);
    EXPECT_EQ(automation::WindowClassName(masterWindow), "KdxPlayerMaster");
    EXPECT_FALSE(IsWindowVisible(masterWindow));

    SourceThreads threads;
    auto source = MakeComObject<CNotingSource>(threads);
    source->SetPath(path.c_str());
    ComPtr<CPlayerFrame> frame;
    ASSERT_EQ(CreatePlayerFrame(frame.GetAddressOf()), S_OK);
    EXPECT_EQ(CreatePlayerFrame(nullptr), E_INVALIDARG);
    EXPECT_EQ(frame->WaitForThread(0), WAIT_FAILED) << "no thread yet";
    ASSERT_EQ(frame->Start(source.Get(), FALSE), S_OK);
    EXPECT_EQ(frame->Start(source.Get(), FALSE), E_FAIL) << "a frame starts once";
    EXPECT_EQ(master->GetFrameCount(), 1u);
    source.Reset(); // the frame keeps its own

    HWND frameWindow = nullptr;
    ASSERT_TRUE(Serve([&] {
        frameWindow = FindWindow("KdxPlayerBrowser", nullptr);
        return frameWindow && IsWindowVisible(frameWindow) && threads.used != 0;
    }));
    const DWORD frameThread = GetWindowThreadProcessId(frameWindow, nullptr);
    EXPECT_NE(frameThread, GetCurrentThreadId());
    EXPECT_EQ(threads.used, frameThread) << "the show is opened on the frame's thread";
    EXPECT_NE(GetWindowThreadProcessId(masterWindow, nullptr), frameThread);

    // A close of the master while the frame runs changes nothing.
    SendMessage(masterWindow, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(masterWindow));
    EXPECT_TRUE(IsWindow(frameWindow));
    EXPECT_EQ(master->GetFrameCount(), 1u);

    // Escape closes the frame; its end joins its thread and ends the program with 0.
    automation::PressKey(frameWindow, VK_ESCAPE);
    ASSERT_TRUE(ServeUntilQuit());
    EXPECT_EQ(m_quitCode, 0u);
    EXPECT_FALSE(IsWindow(frameWindow));
    EXPECT_FALSE(IsWindow(masterWindow));
    EXPECT_EQ(Taken(masterWindow, WM_CLOSE), 1);
    EXPECT_EQ(master->GetFrameCount(), 0u);
    EXPECT_EQ(master->GetPendingJoinCount(), 0u);
    EXPECT_EQ(frame->WaitForThread(0), WAIT_FAILED) << "the master has waited and closed it";
    // What the frame held lived on its thread and went there, before the master's join: the
    // object the master let go of (and this test still holds) is only what is left.
    EXPECT_EQ(threads.released, frameThread);
    EXPECT_EQ(frame->Player(), nullptr);
    EXPECT_EQ(frame->Sound(), nullptr);
}

TEST_F(PlayerMasterTest, TwoFramesOnThreadsOfTheirOwnEndTheProgramOnlyWhenBothHaveClosed)
{
    RememberStillShows();
    const std::string path = WriteTestShow(HomePath("harbour.kds"), TestShow {});
    CPlayerMaster* master = GetPlayerMaster();
    const HWND masterWindow = MakeMaster();
    std::vector<ComPtr<CPlayerFrame>> frames(2);
    for (ComPtr<CPlayerFrame>& frame : frames) {
        ComPtr<IShowSource> source;
        ASSERT_EQ(CreateShowSource(source.GetAddressOf()), S_OK);
        source->SetPath(path.c_str());
        ASSERT_EQ(CreatePlayerFrame(frame.GetAddressOf()), S_OK);
        ASSERT_EQ(frame->Start(source.Get(), FALSE), S_OK);
    }
    // Both threads make their first windows of the player's classes at once.
    std::vector<HWND> shown;
    ASSERT_TRUE(Serve([&] {
        shown.clear();
        for (HWND w = nullptr; (w = FindWindowEx(nullptr, w, "KdxPlayerBrowser", nullptr));)
            if (IsWindowVisible(w))
                shown.push_back(w);
        return shown.size() == 2;
    }));
    EXPECT_NE(
        GetWindowThreadProcessId(shown[0], nullptr), GetWindowThreadProcessId(shown[1], nullptr));

    PostMessage(shown[0], WM_CLOSE, 0, 0);
    ASSERT_TRUE(
        Serve([&] { return master->GetFrameCount() == 1 && master->GetPendingJoinCount() == 0; }));
    ServeQueued();
    EXPECT_TRUE(IsWindow(masterWindow));
    EXPECT_TRUE(IsWindow(shown[1]));
    EXPECT_FALSE(m_quit);

    PostMessage(shown[1], WM_CLOSE, 0, 0);
    ASSERT_TRUE(ServeUntilQuit());
    EXPECT_EQ(m_quitCode, 0u);
    EXPECT_FALSE(IsWindow(masterWindow));
    for (ComPtr<CPlayerFrame>& frame : frames)
        EXPECT_EQ(frame->WaitForThread(0), WAIT_FAILED) << "joined by the master";
}

TEST_F(PlayerMasterTest, EachEndedFrameIsJoinedOnceAndOnlyTheLastEndsTheProgram)
{
    CPlayerMaster* master = GetPlayerMaster();
    // Each row: whether the two frames end before the main thread serves either end.
    for (const bool together : { false, true }) {
        SCOPED_TRACE(together ? "ending together" : "ending one after the other");
        m_taken.clear();
        m_quit = false;
        const HWND masterWindow = MakeMaster();
        auto a = MakeComObject<CFakeFrame>();
        auto b = MakeComObject<CFakeFrame>();
        auto stranger = MakeComObject<CFakeFrame>();
        master->AddFrame(a.Get());
        master->AddFrame(b.Get());
        master->AddFrame(a.Get()); // once only
        EXPECT_EQ(master->GetFrameCount(), 2u);

        // A frame the master never had changes nothing.
        EndOnAnotherThread(stranger.Get());
        EXPECT_EQ(master->GetFrameCount(), 2u);
        EXPECT_EQ(master->GetPendingJoinCount(), 0u);

        EndOnAnotherThread(a.Get());
        EXPECT_EQ(master->GetFrameCount(), 1u);
        if (together) {
            EndOnAnotherThread(b.Get());
            EXPECT_EQ(master->GetPendingJoinCount(), 2u);
        } else {
            ASSERT_TRUE(Serve([&] { return a->waits == 1; }));
            ServeQueued();
            EXPECT_TRUE(IsWindow(masterWindow)) << "b still runs";
            EXPECT_EQ(Taken(masterWindow, WM_CLOSE), 0);
            EXPECT_FALSE(m_quit);
            EndOnAnotherThread(b.Get());
        }
        ASSERT_TRUE(ServeUntilQuit());
        EXPECT_EQ(m_quitCode, 0u);
        EXPECT_FALSE(IsWindow(masterWindow));
        for (CFakeFrame* frame : { a.Get(), b.Get() }) {
            EXPECT_EQ(frame->waits, 1);
            EXPECT_EQ(frame->lastTimeout, INFINITE);
        }
        EXPECT_EQ(stranger->waits, 0);
        EXPECT_EQ(master->GetPendingJoinCount(), 0u);
        ServeQueued(); // a second close finds no window
    }
}

TEST_F(PlayerMasterTest, TheScreenSaversMasterNeitherClosesItselfNorQuits)
{
    CPlayerMaster* master = GetPlayerMaster();
    ASSERT_EQ(master->ProcessCommandLine({ "/screensaver" }), 0);
    ASSERT_TRUE(master->IsScreenSaver());
    const HWND masterWindow = MakeMaster();
    auto frame = MakeComObject<CFakeFrame>();
    master->AddFrame(frame.Get());
    EndOnAnotherThread(frame.Get());
    ASSERT_TRUE(Serve([&] { return frame->waits == 1; }));
    ServeQueued();
    EXPECT_TRUE(IsWindow(masterWindow));
    EXPECT_EQ(Taken(masterWindow, WM_CLOSE), 0);

    master->Shutdown(TRUE);
    EXPECT_FALSE(IsWindow(masterWindow));
    ServeQueued();
    EXPECT_FALSE(m_quit) << "the saver's own loop ends with the saver's window";
}

TEST_F(PlayerMasterTest, ShutdownJoinsEveryFrameLeftWithoutWaitingUnderTheFrameLock)
{
    CPlayerMaster* master = GetPlayerMaster();
    MakeMaster();
    // Ended, but the master window never served it.
    auto ended = MakeComObject<CFakeFrame>();
    master->AddFrame(ended.Get());
    EndOnAnotherThread(ended.Get());
    EXPECT_EQ(master->GetPendingJoinCount(), 1u);
    // Still in the set when the program ends: its thread ends while the master waits for it,
    // and its end needs the frame lock.
    auto running = MakeComObject<CFakeFrame>();
    running->onWait = [&] { EndOnAnotherThread(running.Get()); };
    master->AddFrame(running.Get());
    master->Shutdown(FALSE);
    EXPECT_EQ(ended->waits, 1);
    EXPECT_EQ(running->waits, 1);
    EXPECT_EQ(master->GetFrameCount(), 0u);
    EXPECT_EQ(master->GetPendingJoinCount(), 0u);

    // A frame that ends after the master window has gone is joined by Shutdown all the same.
    const HWND masterWindow = master->m_hWnd;
    auto late = MakeComObject<CFakeFrame>();
    master->AddFrame(late.Get());
    DestroyWindow(masterWindow);
    EndOnAnotherThread(late.Get());
    EXPECT_EQ(late->waits, 0);
    EXPECT_EQ(master->GetPendingJoinCount(), 1u);
    master->Shutdown(FALSE);
    EXPECT_EQ(late->waits, 1);
    EXPECT_EQ(master->GetPendingJoinCount(), 0u);
}

TEST_F(PlayerMasterTest, PreloadsReachTheLoadersCacheThroughTheMasterWindow)
{
    MakeMaster();
    const std::string picture = HomePath("boat.jpg");
    const std::vector<BYTE> jpeg = SolidJpeg(24, 16, kColours[0]);
    glimmora::test::WriteFileBytes(picture, std::string(jpeg.begin(), jpeg.end()));
    EntityFileInfo file;
    file.path = picture.c_str();
    ComPtr<IPageStream> stream;
    ASSERT_EQ(OpenFileStream(file.path, stream.GetAddressOf()), S_OK);
    CImageLoader* loader = GetImageLoader();
    ComPtr<IPlayerImage> image;
    EXPECT_EQ(loader->TakeCachedImage(file, image.GetAddressOf()), S_FALSE);
    loader->PreloadImage(stream.Get(), file);
    ASSERT_TRUE(Serve([&] { return loader->TakeCachedImage(file, image.GetAddressOf()) == S_OK; }));
    ASSERT_TRUE(image);
    EntityImageInfo info;
    ASSERT_TRUE(image->GetInfo(&info));
    EXPECT_EQ(info.width, 24u);
    loader->UnlockImage(file);
}

} // namespace
