// tests/platform/media/media_test.cpp
//
// The media layer over GStreamer with the sound sent to a fakesink that keeps the clock's
// pace: MCI devices (open errors, mode, length and position, the one notice of each play and
// what ends it early, movie size and frames), the filter graph (creation through the
// component runtime, rendering, the control's states, queued events and their message) and
// the sound channel over either.
#include "platform/media/media.h"
#include "platform/ole/ole.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"
#include "tests/support/sound_files.h"
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace glimmora::test;

namespace {

// A number in the WM_APP range stays clear of system messages and of MM_MCINOTIFY, so NextMessage
// can pick the graph's messages out of the queue by number alone.
constexpr UINT kGraphMessage = WM_APP + 7;

// The tests read posted messages straight from the queue with PeekMessage, so default handling is
// enough for what the window is sent, such as its creation and destruction.
LRESULT CALLBACK PlainWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The window made for each test is where every notice goes. The helpers wrap mciSendCommand in two
// ways: OpenDevice and Status check the result themselves and return the value asked for, while
// PlayWithNotice and Simple hand the error back, so that a test can also expect a refusal.
class MediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With sync=true the fakesink holds each buffer until its clock time, so a 600 ms sound
        // takes about 600 ms. Without it a play could be over before the checks made during the
        // play.
        glimmora::SetMediaAudioOutput("fakesink sync=true");
        WNDCLASS wc {};
        wc.lpfnWndProc = PlainWindowProc;
        wc.lpszClassName = "MediaTestWindow";
        // Each test comes through here again with the same class name. The result is not looked
        // at: what matters is that the class exists, and the check on the window below shows that.
        RegisterClass(&wc);
        m_window = CreateWindowEx(
            0, "MediaTestWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        // A fatal failure in SetUp keeps the test body from running. With a null window
        // PeekMessage would take messages of any window of the thread, and the notice checks would
        // mean nothing.
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override { DestroyWindow(m_window); }

    // The next message of that kind posted to the window, or nothing within the guard time
    // (a guard against hanging, never a measure of speed).
    std::optional<MSG> NextMessage(UINT message, DWORD guardMs = 20000)
    {
        // The filter's lower and upper bound are the same message, so messages of other kinds stay
        // in the queue for a later call.
        MSG msg {};
        if (!WaitUntil(
                [&] { return PeekMessage(&msg, m_window, message, message, PM_REMOVE) != FALSE; },
                guardMs))
            return std::nullopt;
        return msg;
    }
    // Notices already posted, without waiting.
    std::vector<MSG> PendingNotices()
    {
        // This sees only what is in the queue at the moment of the call. An empty result therefore
        // means something only after the step that would have posted a notice.
        std::vector<MSG> out;
        MSG msg {};
        while (PeekMessage(&msg, m_window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE))
            out.push_back(msg);
        return out;
    }

    // The open is sent to device 0 because no device exists yet; the new id comes back in the
    // parameter block. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value, so callers test the id for zero where it matters.
    MCIDEVICEID OpenDevice(const std::string& path)
    {
        MCI_OPEN_PARMS open {};
        open.lpstrElementName = path.c_str();
        EXPECT_EQ(mciSendCommand(
                      0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open)),
            0u);
        return open.wDeviceID;
    }
    // The answer comes back in dwReturn. A failed query is recorded as a test failure and the zero
    // from the initialised block is returned.
    DWORD_PTR Status(MCIDEVICEID id, DWORD item)
    {
        MCI_STATUS_PARMS status {};
        status.dwItem = item;
        EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT,
                      reinterpret_cast<DWORD_PTR>(&status)),
            0u);
        return status.dwReturn;
    }
    // Without MCI_WAIT the call returns while the sound plays, and the end is told to the window
    // in dwCallback. No start is given, so the play goes on from the current position.
    MCIERROR PlayWithNotice(MCIDEVICEID id)
    {
        MCI_PLAY_PARMS play {};
        play.dwCallback = reinterpret_cast<DWORD_PTR>(m_window);
        return mciSendCommand(id, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
    }
    // For commands that need no more than the generic block. The error is returned unchecked,
    // which lets the refusal tests compare it.
    MCIERROR Simple(MCIDEVICEID id, UINT command)
    {
        MCI_GENERIC_PARMS parms {};
        return mciSendCommand(id, command, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&parms));
    }

    HWND m_window = nullptr;
};

TEST_F(MediaTest, MciPlaysAWavToItsEndAndNotifiesOnce)
{
    const std::string path = HomePath("tone.wav");
    WriteWavFile(path, 600);
    const MCIDEVICEID id = OpenDevice(path);
    ASSERT_NE(id, 0u);
    // No time format has been set, so lengths and positions are in milliseconds: the 600 written
    // is the 600 read.
    EXPECT_EQ(Status(id, MCI_STATUS_LENGTH), 600u);
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 0u);

    // Taken before the play starts, so the span covers the whole sound. The bound of 500 leaves
    // 100 ms of slack under the 600, and there is no upper bound, so a slow machine does not fail
    // the test.
    const DWORD started = GetTickCount();
    ASSERT_EQ(PlayWithNotice(id), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
    auto notice = NextMessage(MM_MCINOTIFY);
    ASSERT_TRUE(notice);
    // The sink keeps the clock's pace: the end comes after the sound's length, not before.
    EXPECT_GE(GetTickCount() - started, 500u);
    EXPECT_EQ(notice->wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(static_cast<MCIDEVICEID>(notice->lParam), id);
    // Reaching the end stops the device but does not rewind it: the position stays at 600. The
    // second play below depends on that, since it starts where the first one ended.
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_STOP);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 600u);

    // Playing again from the end ends at once, with its own notice.
    ASSERT_EQ(PlayWithNotice(id), 0u);
    notice = NextMessage(MM_MCINOTIFY);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(Simple(id, MCI_CLOSE), 0u);
    // NextMessage has taken one notice for each play. Anything left here would be a second notice
    // for one of them, or one made by closing a device that had already stopped.
    EXPECT_TRUE(PendingNotices().empty());
}

TEST_F(MediaTest, MciPauseHoldsThePositionAndPlayGoesOn)
{
    const std::string path = HomePath("long.wav");
    WriteWavFile(path, 3000);
    const MCIDEVICEID id = OpenDevice(path);
    ASSERT_EQ(PlayWithNotice(id), 0u);
    // Paused once the sound is under way (its stream starts on a thread of its own).
    ASSERT_TRUE(WaitUntil([&] { return Status(id, MCI_STATUS_POSITION) > 0; }));
    ASSERT_EQ(Simple(id, MCI_PAUSE), 0u);
    EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_PAUSE);
    const DWORD_PTR held = Status(id, MCI_STATUS_POSITION);
    EXPECT_GT(held, 0u);
    // If the clock still ran during the pause, the position would have moved by about 200 in this
    // time.
    Sleep(200);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), held);
    // A pause does not end the play, so its notice is still owed and must not have been posted
    // yet.
    EXPECT_TRUE(PendingNotices().empty());
    // Seek to near the end, then play on to it.
    MCI_SEEK_PARMS seek {};
    // 2800 of 3000 leaves 200 ms to play, which keeps the test short while the position stays
    // clearly apart from the end.
    seek.dwTo = 2800;
    ASSERT_EQ(
        mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&seek)), 0u);
    // The seek ends the paused play, which gets its notice as aborted. It has to be taken here, or
    // the wait after the next play would pick it up in place of the successful one.
    auto aborted = NextMessage(MM_MCINOTIFY);
    ASSERT_TRUE(aborted);
    EXPECT_EQ(aborted->wParam, MCI_NOTIFY_ABORTED);
    EXPECT_EQ(Status(id, MCI_STATUS_POSITION), 2800u);
    ASSERT_EQ(PlayWithNotice(id), 0u);
    auto notice = NextMessage(MM_MCINOTIFY);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(Simple(id, MCI_CLOSE), 0u);
}

// What ends a play early, and the one notice its play is given.
TEST_F(MediaTest, MciNoticeOfAPlayEndedEarly)
{
    // The command sent while a play is under way, and the wParam its notice must then carry.
    struct Case {
        const char* what;
        UINT command;
        WPARAM expected;
    };
    const Case kCases[] = {
        { "stop", MCI_STOP, MCI_NOTIFY_ABORTED },
        { "close", MCI_CLOSE, MCI_NOTIFY_ABORTED },
        { "another play", MCI_PLAY, MCI_NOTIFY_SUPERSEDED },
    };
    const std::string path = HomePath("long.wav");
    // Five seconds leaves ample time for the second command to arrive during the play; after a
    // natural end the notice would be the successful one.
    WriteWavFile(path, 5000);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const MCIDEVICEID id = OpenDevice(path);
        ASSERT_EQ(PlayWithNotice(id), 0u);
        // The second play has no MCI_NOTIFY and no parameter block, so it is owed no notice. The
        // one that arrives can only belong to the first play, which it supersedes.
        if (c.command == MCI_PLAY)
            ASSERT_EQ(mciSendCommand(id, MCI_PLAY, 0, 0), 0u);
        else
            ASSERT_EQ(Simple(id, c.command), 0u);
        auto notice = NextMessage(MM_MCINOTIFY);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->wParam, c.expected);
        // The notice names the device even when the close has already made that id invalid.
        EXPECT_EQ(static_cast<MCIDEVICEID>(notice->lParam), id);
        // A closed device cannot be closed again: its id would be refused with
        // MCIERR_INVALID_DEVICE_ID.
        if (c.command != MCI_CLOSE) {
            if (c.command == MCI_PLAY)
                EXPECT_EQ(Status(id, MCI_STATUS_MODE), MCI_MODE_PLAY);
            EXPECT_EQ(Simple(id, MCI_CLOSE), 0u);
        }
        // In every case the device is closed by now. For "another play" this also shows that
        // closing during a play that asked for no notice posts none.
        EXPECT_TRUE(PendingNotices().empty());
    }
}

TEST_F(MediaTest, MciRefusesWhatItCannotOpenOrDo)
{
    const std::string garbage = HomePath("noise.wav");
    // The file exists and can be read, so the refusal has to come from its content, whatever its
    // name ends in.
    WriteFileBytes(garbage, std::string(4096, 'x'));
    struct Case {
        const char* what;
        DWORD flags;
        const char* element;
        MCIERROR expected;
    };
    // The table below keeps bare pointers into this string and into garbage, so both must live as
    // long as the loop runs.
    const std::string missing = HomePath("missing.wav");
    const Case kCases[] = {
        { "missing file", MCI_OPEN_ELEMENT, missing.c_str(), MCIERR_FILE_NOT_FOUND },
        { "not a sound", MCI_OPEN_ELEMENT, garbage.c_str(), MCIERR_INVALID_FILE },
        { "folder", MCI_OPEN_ELEMENT, TempHome().c_str(), MCIERR_FILE_NOT_FOUND },
        { "no element", MCI_OPEN_ELEMENT, nullptr, MCIERR_MISSING_PARAMETER },
        { "device by type", MCI_OPEN_TYPE, nullptr, MCIERR_UNSUPPORTED_FUNCTION },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        MCI_OPEN_PARMS open {};
        open.lpstrElementName = c.element;
        EXPECT_EQ(
            mciSendCommand(0, MCI_OPEN, c.flags | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open)),
            c.expected);
        // A refused open leaves the id at the zero the block came with, so a zero id can be taken
        // as "not open".
        EXPECT_EQ(open.wDeviceID, 0u);
    }
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_ELEMENT, 0), MCIERR_NULL_PARAMETER_BLOCK);
    EXPECT_EQ(Simple(4242, MCI_PLAY), MCIERR_INVALID_DEVICE_ID);
    EXPECT_EQ(Simple(4242, MCI_CLOSE), MCIERR_INVALID_DEVICE_ID);

    const std::string path = HomePath("tone.wav");
    WriteWavFile(path, 200);
    const MCIDEVICEID id = OpenDevice(path);
    MCI_SET_PARMS set {};
    set.dwTimeFormat = 3; // frames
    EXPECT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, reinterpret_cast<DWORD_PTR>(&set)),
        MCIERR_BAD_TIME_FORMAT);
    MCI_DGV_RECT_PARMS where {};
    EXPECT_EQ(
        mciSendCommand(id, MCI_WHERE, MCI_DGV_WHERE_SOURCE, reinterpret_cast<DWORD_PTR>(&where)),
        MCIERR_UNSUPPORTED_FUNCTION); // a sound has no picture
    MCI_SEEK_PARMS seek {};
    // Past the end of a 200 ms sound: the seek is refused rather than cut down to the length.
    seek.dwTo = 5000;
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO, reinterpret_cast<DWORD_PTR>(&seek)),
        MCIERR_OUTOFRANGE);
    // The file name alone, tone.wav, has eight characters, so the path cannot fit in four. The
    // call must report that rather than return a shortened path as a success.
    char small[4] = {};
    MCI_INFO_PARMS info { 0, small, sizeof small };
    EXPECT_EQ(mciSendCommand(id, MCI_INFO, MCI_INFO_FILE, reinterpret_cast<DWORD_PTR>(&info)),
        MCIERR_PARAM_OVERFLOW);
    // Sent to an open device, so that the error is about the command and not about the id.
    EXPECT_EQ(Simple(id, 0x0999), MCIERR_UNRECOGNIZED_COMMAND);
    EXPECT_EQ(Simple(id, MCI_CLOSE), 0u);
    // The id ends with the close, and a later command gets the same error as an id that was never
    // valid.
    EXPECT_EQ(Simple(id, MCI_STOP), MCIERR_INVALID_DEVICE_ID);
}

TEST_F(MediaTest, MciPlaysAnOggSound)
{
    // The sound is made with an outside tool, so a machine without it skips the test instead of
    // failing it.
    if (!CanEncodeOgg())
        GTEST_SKIP() << "gst-launch-1.0 is missing";
    const std::string path = HomePath("tune.ogg");
    ASSERT_TRUE(MakeOggSound(path, 700));
    const MCIDEVICEID id = OpenDevice(path);
    ASSERT_NE(id, 0u);
    // An encoded sound need not keep the exact length asked for, so anything from 670 to 730 is
    // accepted.
    EXPECT_NEAR(static_cast<double>(Status(id, MCI_STATUS_LENGTH)), 700.0, 30.0);
    ASSERT_EQ(PlayWithNotice(id), 0u);
    auto notice = NextMessage(MM_MCINOTIFY);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->wParam, MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(Simple(id, MCI_CLOSE), 0u);
}

TEST_F(MediaTest, MciMovieHasASourceSizeAndDrawsItsFrame)
{
    if (!CanEncodeOgg())
        GTEST_SKIP() << "gst-launch-1.0 is missing";
    const std::string path = HomePath("clip.ogv");
    ASSERT_TRUE(MakeOggMovie(path, 20, 64, 48));
    const MCIDEVICEID id = OpenDevice(path);
    ASSERT_NE(id, 0u);
    MCI_DGV_RECT_PARMS where {};
    ASSERT_EQ(mciSendCommand(id, MCI_WHERE, MCI_DGV_WHERE_SOURCE | MCI_WAIT,
                  reinterpret_cast<DWORD_PTR>(&where)),
        0u);
    // With left and top at zero, right and bottom are the movie's width and height.
    EXPECT_EQ(where.rc.right, 64);
    EXPECT_EQ(where.rc.bottom, 48);
    EXPECT_NEAR(static_cast<double>(Status(id, MCI_STATUS_LENGTH)), 2000.0, 150.0);

    MCI_SEEK_PARMS seek {};
    // The movie is never played here. The frame drawn comes from this seek to about the middle,
    // and MCI_WAIT has the seek finished before the update asks for it.
    seek.dwTo = 1000;
    ASSERT_EQ(
        mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&seek)), 0u);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 64, 48);
    HGDIOBJ old = SelectObject(dc, bitmap);
    MCI_DGV_UPDATE_PARMS update {};
    update.hDC = dc;
    // The target rectangle has the size of the movie, so the frame is drawn without scaling and
    // the pixel at 2, 2 lies inside the top left bar.
    update.rc = RECT { 0, 0, 64, 48 };
    EXPECT_EQ(mciSendCommand(id, MCI_UPDATE, MCI_DGV_UPDATE_HDC | MCI_DGV_RECT | MCI_WAIT,
                  reinterpret_cast<DWORD_PTR>(&update)),
        0u);
    // The test pattern's top left bar is light grey; the memory bitmap started black.
    const COLORREF corner = GetPixel(dc, 2, 2);
    // The bounds are loose because lossy video shifts colours a little, yet they are far from the
    // 0 of an untouched black bitmap.
    EXPECT_GT(GetRValue(corner), 150);
    EXPECT_GT(GetGValue(corner), 150);
    // The bitmap has to leave the device context before it is deleted, since GDI does not delete a
    // bitmap that is still selected.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EXPECT_EQ(Simple(id, MCI_CLOSE), 0u);
}

// Adds one filter graph to the window and sink of the base fixture, seen through three interfaces:
// one renders, one controls and one gives the events.
class FilterGraphTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        // SUCCEEDED also accepts S_FALSE, which COM returns on a thread already initialised and
        // which needs its CoUninitialize just the same.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                      IID_IGraphBuilder, reinterpret_cast<void**>(m_graph.GetAddressOf())),
            S_OK);
        // Asked of the graph itself, so the control and the events act on whatever was rendered
        // through m_graph.
        ASSERT_EQ(m_graph->QueryInterface(
                      IID_IMediaControl, reinterpret_cast<void**>(m_control.GetAddressOf())),
            S_OK);
        ASSERT_EQ(m_graph->QueryInterface(
                      IID_IMediaEventEx, reinterpret_cast<void**>(m_events.GetAddressOf())),
            S_OK);
    }
    // The order matters: the references go first, while COM is still up, and the window goes last,
    // because the graph may post to it for as long as it lives.
    void TearDown() override
    {
        m_events = nullptr;
        m_control = nullptr;
        m_graph = nullptr;
        CoUninitialize();
        MediaTest::TearDown();
    }
    HRESULT Render(const std::string& path)
    {
        // Each byte becomes one UTF-16 unit, which is right only for ASCII paths.
        std::u16string wide(path.begin(), path.end());
        return m_graph->RenderFile(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr);
    }
    // With a timeout of 0 GetEvent does not wait and fails once the queue is empty, which ends the
    // loop. The parameters of each event taken are given back with FreeEventParams.
    std::vector<long> DrainEvents()
    {
        std::vector<long> codes;
        long code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        while (SUCCEEDED(m_events->GetEvent(&code, &p1, &p2, 0))) {
            codes.push_back(code);
            m_events->FreeEventParams(code, p1, p2);
        }
        return codes;
    }
    // The events queued once the first has come: the graph's stream queues them on a thread
    // of its own.
    std::vector<long> ArrivingEvents()
    {
        std::vector<long> codes;
        // The condition collects as it polls, so what one round drains is kept for the next. If
        // nothing comes in time the list stays empty, and the caller's comparison fails.
        WaitUntil([&] {
            const std::vector<long> more = DrainEvents();
            codes.insert(codes.end(), more.begin(), more.end());
            return !codes.empty();
        });
        return codes;
    }

    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEventEx> m_events;
};

TEST_F(FilterGraphTest, RendersRunsAndPostsItsEvents)
{
    const std::string path = HomePath("tone.wav");
    WriteWavFile(path, 500);
    // The graph's address serves only as a recognisable value that must come back unchanged in
    // lParam.
    const LONG_PTR instance = reinterpret_cast<LONG_PTR>(m_graph.Get());
    ASSERT_EQ(
        m_events->SetNotifyWindow(reinterpret_cast<OAHWND>(m_window), kGraphMessage, instance),
        S_OK);
    ASSERT_EQ(Render(path), S_OK);
    // A graph takes one file: a second render is refused while the first is in place.
    EXPECT_EQ(Render(path), VFW_E_WRONG_STATE);
    // -1 is none of the filter states, so an output left unwritten would show.
    OAFilterState state = -1;
    EXPECT_EQ(m_control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);

    ASSERT_EQ(m_control->Pause(), S_OK);
    auto message = NextMessage(kGraphMessage);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->lParam, instance);
    // The message only says that something is queued; the code itself has to be fetched. Emptying
    // the queue here also keeps EC_PAUSED out of the comparison made after the run.
    EXPECT_EQ(DrainEvents(), std::vector<long> { EC_PAUSED });
    m_control->GetState(0, &state);
    EXPECT_EQ(state, State_Paused);

    ASSERT_EQ(m_control->Run(), S_OK);
    m_control->GetState(0, &state);
    EXPECT_EQ(state, State_Running);
    message = NextMessage(kGraphMessage);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->lParam, instance);
    EXPECT_EQ(DrainEvents(), std::vector<long> { EC_COMPLETE });
    // The graph stays running after the end of its media until it is stopped.
    m_control->GetState(0, &state);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(m_control->Stop(), S_OK);
    m_control->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);

    // Once detached, events queue without a message.
    ASSERT_EQ(m_events->SetNotifyWindow(0, 0, 0), S_OK);
    ASSERT_EQ(m_control->Pause(), S_OK);
    // There is no message to wait for now, so the queue itself is polled.
    EXPECT_EQ(ArrivingEvents(), std::vector<long> { EC_PAUSED });
    // The expected result is that nothing comes, so the whole guard time is spent; 200 ms keeps
    // that short.
    EXPECT_FALSE(NextMessage(kGraphMessage, 200));
}

TEST_F(FilterGraphTest, RefusesFilesItCannotRender)
{
    const std::string garbage = HomePath("noise.ogg");
    WriteFileBytes(garbage, std::string(2048, '\x5a'));
    // A missing file gives the Win32 error as an HRESULT, apart from the media error for a file
    // that exists but holds nothing playable.
    EXPECT_EQ(Render(HomePath("missing.wav")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Render(garbage), VFW_E_UNKNOWN_FILE_TYPE);
    EXPECT_EQ(m_graph->RenderFile(nullptr, nullptr), E_POINTER);
    // Nothing rendered: the control has nothing to run.
    EXPECT_EQ(m_control->Run(), VFW_E_WRONG_STATE);
    long code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // The refusals above queue no event. On an empty queue with no wait GetEvent returns E_ABORT,
    // the failure on which DrainEvents stops.
    EXPECT_EQ(m_events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
}

// A channel of each kind plays to the end and tells it once; a failed open leaves it closed
// and ready for the next file; another channel's notice is not taken.
TEST_F(FilterGraphTest, SoundChannelsOfBothKindsTellTheirEnd)
{
    const std::string path = HomePath("tone.wav");
    WriteWavFile(path, 300);
    // Both kinds go through the same steps with the same expected values, so a caller can change
    // the kind without changing how it uses the channel.
    for (auto kind : { glimmora::SoundChannel::Kind::Graph, glimmora::SoundChannel::Kind::Mci }) {
        SCOPED_TRACE(kind == glimmora::SoundChannel::Kind::Mci ? "MCI" : "graph");
        glimmora::SoundChannel channel(kind);
        channel.SetNotifyWindow(m_window, kGraphMessage);
        EXPECT_EQ(channel.Handle(), 0);
        EXPECT_EQ(channel.Play(), E_FAIL);
        EXPECT_TRUE(FAILED(channel.Open(HomePath("missing.wav").c_str())));
        EXPECT_EQ(channel.Handle(), 0);
        ASSERT_EQ(channel.Open(path.c_str()), S_OK);
        // A channel holds one file at a time, and a second open is refused while it is open, even
        // for the same path.
        EXPECT_EQ(channel.Open(path.c_str()), E_FAIL);
        ASSERT_EQ(channel.Play(), S_OK);
        // The numbers are the same for both kinds: 2 while playing, 0 once closed.
        EXPECT_EQ(channel.State(), 2);
        std::vector<glimmora::SoundNotice> told;
        const auto tell = [&](glimmora::SoundNotice n) { told.push_back(n); };
        // The peek has no filter, so the loop need not know which message a kind posts. It also
        // means that each message reaching the window here must be one the channel accepts.
        WaitUntil([&] {
            MSG msg {};
            if (PeekMessage(&msg, m_window, 0, 0, PM_REMOVE)) {
                // lParam tells whose notice it is, so one more stands for another channel. The
                // wrong value is tried first, while the notice is still untaken; it must be
                // refused without a call to tell.
                EXPECT_FALSE(channel.TakeNotices(msg.message, msg.wParam, msg.lParam + 1, tell));
                EXPECT_TRUE(channel.TakeNotices(msg.message, msg.wParam, msg.lParam, tell));
            }
            return !told.empty();
        });
        // Comparing the whole list shows both the kind of notice and that it was told only once.
        EXPECT_EQ(told, std::vector<glimmora::SoundNotice> { glimmora::SoundNotice::Complete });
        channel.Close();
        EXPECT_EQ(channel.Handle(), 0);
        EXPECT_EQ(channel.State(), 0);
    }
}

} // namespace
