// platform/media/sound_channel.cpp
//
// The two ways of playing one sound file: the MCI commands on a device, and the filter
// graph's control and event interfaces.
#include "platform/media/sound_channel.h"

#include "platform/media/dshow.h"
#include "platform/media/mci.h"
#include "platform/ole/com_runtime.h"

#include <string>

namespace glimmora {

// Three interfaces of one filter graph object: builder comes from creating it, control and events
// are queried from builder. Each ComPtr holds its own reference, so the graph lives until the last
// is released.
struct SoundChannel::Graph {
    ComPtr<IGraphBuilder> builder;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
};

namespace {

HRESULT CreateGraph(ComPtr<IGraphBuilder>& graph)
{
    return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
        reinterpret_cast<void**>(graph.ReleaseAndGetAddressOf()));
}

// Folds every MCI error into E_FAIL. The callback window is only looked at when flags has
// MCI_NOTIFY, so the commands sent with MCI_WAIT can leave it null.
HRESULT MciCommand(UINT device, UINT command, DWORD flags, HWND callback = nullptr)
{
    MCI_PLAY_PARMS parms {}; // the largest block the commands sent here read
    parms.dwCallback = reinterpret_cast<DWORD_PTR>(callback);
    return mciSendCommand(device, command, flags, reinterpret_cast<DWORD_PTR>(&parms)) == 0
        ? S_OK
        : E_FAIL;
}

SoundNotice NoticeOfMci(WPARAM result)
{
    switch (result) {
    case MCI_NOTIFY_SUCCESSFUL:
        return SoundNotice::Complete;
    case MCI_NOTIFY_ABORTED:
        return SoundNotice::Aborted;
    case MCI_NOTIFY_FAILURE:
        return SoundNotice::Failed;
    default:
        return SoundNotice::None; // superseded: the play that took its place tells its own end
    }
}

// A code not listed becomes None, and TakeNotices still passes that on, so the tell function must
// expect None.
SoundNotice NoticeOfGraphEvent(long code)
{
    switch (code) {
    case EC_COMPLETE:
        return SoundNotice::Complete;
    case EC_USERABORT:
        return SoundNotice::Aborted;
    case EC_ERRORABORT:
        return SoundNotice::Failed;
    case EC_PAUSED:
        return SoundNotice::Paused;
    case EC_STATE_CHANGE:
        return SoundNotice::StateChange;
    default:
        return SoundNotice::None;
    }
}

} // namespace

SoundChannel::SoundChannel(Kind kind)
    : m_kind(kind)
{
}

SoundChannel::~SoundChannel()
{
    Close();
}

// The graph made here is released on return; only the result of creating it is kept.
HRESULT SoundChannel::ProbeGraph()
{
    ComPtr<IGraphBuilder> graph;
    return CreateGraph(graph);
}

HRESULT SoundChannel::Open(LPCSTR path)
{
    if (!path || Handle())
        return E_FAIL;
    if (m_kind == Kind::Mci) {
        MCI_OPEN_PARMS open {};
        open.lpstrElementName = path;
        // No device is open yet, so the id sent is 0; the new one comes back in wDeviceID.
        // MCI_WAIT holds the call until the open is done.
        if (mciSendCommand(
                0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open))
            != 0)
            return E_FAIL;
        m_device = open.wDeviceID;
        return S_OK;
    }
    // Built in a local and moved into m_graph only after rendering succeeds, so each early return
    // releases it and leaves Handle at 0.
    auto graph = std::make_unique<Graph>();
    HRESULT hr = CreateGraph(graph->builder);
    if (FAILED(hr))
        return hr;
    if (FAILED(graph->builder->QueryInterface(
            IID_IMediaControl, reinterpret_cast<void**>(graph->control.GetAddressOf())))
        || FAILED(graph->builder->QueryInterface(
            IID_IMediaEventEx, reinterpret_cast<void**>(graph->events.GetAddressOf()))))
        return E_NOINTERFACE;
    // The length -1 counts the terminator too: "a.wav" gives 6, and wide then holds all six units.
    // An empty path gives 1 and goes on to RenderFile; 0 means the conversion failed.
    const int chars = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (chars <= 0)
        return E_FAIL;
    std::u16string wide(static_cast<size_t>(chars), u'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, reinterpret_cast<LPWSTR>(wide.data()), chars);
    // A graph that could not render is dropped, so the next file can be opened: one kept
    // would refuse every later Open and silence the rest of a playlist.
    hr = graph->builder->RenderFile(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr);
    if (FAILED(hr))
        return hr;
    m_graph = std::move(graph);
    // Has to follow the move into m_graph: Handle reads m_graph, and its value becomes the lParam
    // of the posted messages. Taken earlier it would be 0, and TakeNotices would refuse every one.
    if (m_window)
        m_graph->events->SetNotifyWindow(
            reinterpret_cast<OAHWND>(m_window), static_cast<long>(m_graphMessage), Handle());
    // May be a success code other than S_OK, for instance when only some streams render, so test
    // it with SUCCEEDED.
    return hr;
}

void SoundChannel::Close()
{
    if (m_device) {
        // The result is ignored: the channel counts as closed even if the device refuses.
        MciCommand(m_device, MCI_CLOSE, MCI_WAIT);
        m_device = 0;
    }
    if (m_graph) {
        // Taken out first: nothing reaches a half-closed graph.
        std::unique_ptr<Graph> graph = std::move(m_graph);
        // The window is detached before Stop, so events from stopping are not announced to it. The
        // graph is released when the local goes out of scope.
        graph->events->SetNotifyWindow(0, 0, 0);
        graph->control->Stop();
    }
}

LPARAM SoundChannel::Handle() const
{
    if (m_kind == Kind::Mci)
        return static_cast<LPARAM>(m_device);
    return m_graph ? reinterpret_cast<LPARAM>(m_graph->builder.Get()) : 0;
}

HRESULT SoundChannel::Play()
{
    if (m_kind == Kind::Graph)
        return m_graph ? m_graph->control->Run() : E_FAIL;
    if (!m_device)
        return E_FAIL;
    // The window is read at each play, so for MCI a change made by SetNotifyWindow counts from the
    // next Play. Without MCI_WAIT the call does not wait for the sound to end.
    return m_window ? MciCommand(m_device, MCI_PLAY, MCI_NOTIFY, m_window)
                    : MciCommand(m_device, MCI_PLAY, 0);
}

HRESULT SoundChannel::Pause()
{
    if (m_kind == Kind::Graph)
        return m_graph ? m_graph->control->Pause() : E_FAIL;
    return m_device ? MciCommand(m_device, MCI_PAUSE, MCI_WAIT) : E_FAIL;
}

HRESULT SoundChannel::Stop()
{
    if (m_kind == Kind::Graph)
        return m_graph ? m_graph->control->Stop() : E_FAIL;
    return m_device ? MciCommand(m_device, MCI_STOP, MCI_WAIT) : E_FAIL;
}

int SoundChannel::State() const
{
    if (m_kind == Kind::Graph) {
        OAFilterState state = State_Stopped;
        // A timeout of 0 asks for the state without waiting for a change still under way.
        if (!m_graph || FAILED(m_graph->control->GetState(0, &state)))
            return 0;
        return state == State_Running ? 2 : state == State_Paused ? 1 : 0;
    }
    if (!m_device)
        return 0;
    MCI_STATUS_PARMS status {};
    status.dwItem = MCI_STATUS_MODE;
    if (mciSendCommand(m_device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status))
        != 0)
        return 0;
    if (status.dwReturn == MCI_MODE_PLAY || status.dwReturn == MCI_MODE_RECORD)
        return 2;
    // Every other mode, such as seeking or not ready, counts as stopped.
    return status.dwReturn == MCI_MODE_PAUSE ? 1 : 0;
}

// Only stores the values. For a graph call it before Open, which hands both to the events
// interface.
void SoundChannel::SetNotifyWindow(HWND window, UINT graphMessage)
{
    m_window = window;
    m_graphMessage = graphMessage;
}

bool SoundChannel::TakeNotices(
    UINT message, WPARAM wParam, LPARAM lParam, const std::function<void(SoundNotice)>& tell)
{
    // Turns away messages left over from an earlier sound: with device 4 open, a late notice
    // carrying 3 returns false.
    const LPARAM handle = Handle();
    if (!handle || lParam != handle)
        return false;
    if (m_kind == Kind::Mci) {
        if (message != MM_MCINOTIFY)
            return false;
        tell(NoticeOfMci(wParam));
        return true;
    }
    if (message != m_graphMessage)
        return false;
    // The events interface is held across the loop; the loop ends once tell has closed the
    // channel.
    const ComPtr<IMediaEventEx> events = m_graph->events;
    long code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    // One message can stand for several queued events, so the queue is drained until GetEvent,
    // which does not wait here, fails. If it is already empty, tell is not called and the result
    // is still true.
    while (Handle() == handle && SUCCEEDED(events->GetEvent(&code, &param1, &param2, 0))) {
        // Only the code is passed on, so the parameters can be freed before tell runs.
        events->FreeEventParams(code, param1, param2);
        tell(NoticeOfGraphEvent(code));
    }
    return true;
}

} // namespace glimmora
