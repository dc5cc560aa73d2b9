// platform/media/dshow.cpp
//
// The filter graph: one object answering the graph builder, the media control and the event
// interface, over one MediaStream built by RenderFile. Events are queued by the GStreamer
// thread that ends the playback and taken by the owner's GetEvent; each one queued posts the
// notify window's message. The graph's class object is registered with the component runtime
// during static initialisation, as the system registers it on the platform.
#include "platform/media/dshow.h"

#include "platform/media/internal/media_stream.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/com_runtime.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/user/user.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

const CLSID CLSID_FilterGraph
    = { 0xE436EBB3, 0x524F, 0x11CE, { 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70 } };
const IID IID_IGraphBuilder
    = { 0x56A868A9, 0x0AD4, 0x11CE, { 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70 } };
const IID IID_IMediaControl
    = { 0x56A868B1, 0x0AD4, 0x11CE, { 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70 } };
const IID IID_IMediaEvent
    = { 0x56A868B6, 0x0AD4, 0x11CE, { 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70 } };
const IID IID_IMediaEventEx
    = { 0x56A868C0, 0x0AD4, 0x11CE, { 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70 } };

namespace {

using glimmora::media::MediaStream;
using glimmora::media::OpenFailure;
using glimmora::media::StreamEvent;

// The graph's event queue and the window told of each event. Shared with the stream's
// listener, which may outlive a Release by the time it takes to return.
class EventQueue {
public:
    void Push(long code, LONG_PTR param1, LONG_PTR param2)
    {
        HWND window = nullptr;
        UINT message = 0;
        LONG_PTR instance = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.push_back(Event { code, param1, param2 });
            window = m_window;
            message = m_message;
            instance = m_instance;
        }
        m_arrived.notify_all();
        if (window)
            PostMessage(window, message, 0, instance);
    }
    bool Pop(long& code, LONG_PTR& param1, LONG_PTR& param2, long msTimeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (msTimeout != 0) {
            auto ready = [this] { return !m_events.empty(); };
            if (msTimeout < 0)
                m_arrived.wait(lock, ready);
            else
                m_arrived.wait_for(lock, std::chrono::milliseconds(msTimeout), ready);
        }
        if (m_events.empty())
            return false;
        const Event e = m_events.front();
        m_events.pop_front();
        code = e.code;
        param1 = e.param1;
        param2 = e.param2;
        return true;
    }
    void SetWindow(HWND window, UINT message, LONG_PTR instance)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_window = window;
        m_message = message;
        m_instance = instance;
    }

private:
    struct Event {
        long code;
        LONG_PTR param1;
        LONG_PTR param2;
    };
    std::mutex m_mutex; // guards everything below
    std::condition_variable m_arrived;
    std::deque<Event> m_events;
    HWND m_window = nullptr;
    UINT m_message = 0;
    LONG_PTR m_instance = 0;
};

class CFilterGraph final : public CRefCounted<Implements<IGraphBuilder, IID_IGraphBuilder>,
                               Implements<IMediaControl, IID_IMediaControl>,
                               Implements<IMediaEventEx, IID_IMediaEventEx, IID_IMediaEvent>> {
public:
    // ---- IGraphBuilder
    STDMETHODIMP RenderFile(LPCWSTR lpcwstrFile, LPCWSTR) override
    {
        if (!lpcwstrFile)
            return E_POINTER;
        if (m_stream)
            return VFW_E_WRONG_STATE;
        const int bytes
            = WideCharToMultiByte(CP_UTF8, 0, lpcwstrFile, -1, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0)
            return E_INVALIDARG;
        std::string path(static_cast<size_t>(bytes), '\0');
        WideCharToMultiByte(CP_UTF8, 0, lpcwstrFile, -1, path.data(), bytes, nullptr, nullptr);
        path.resize(static_cast<size_t>(bytes) - 1);
        OpenFailure failure = OpenFailure::None;
        std::unique_ptr<MediaStream> stream = MediaStream::Open(path, failure);
        switch (failure) {
        case OpenFailure::None:
            break;
        case OpenFailure::FileNotFound:
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        case OpenFailure::UnknownType:
            return VFW_E_UNKNOWN_FILE_TYPE;
        case OpenFailure::NoPlayback:
            return VFW_E_CANNOT_RENDER;
        }
        std::shared_ptr<EventQueue> events = m_events;
        stream->SetListener([events](StreamEvent event) {
            if (event == StreamEvent::Complete)
                events->Push(EC_COMPLETE, S_OK, 0);
            else
                events->Push(EC_ERRORABORT, E_FAIL, 0);
        });
        m_stream = std::move(stream);
        return S_OK;
    }

    // ---- IMediaControl
    STDMETHODIMP Run() override
    {
        if (!m_stream)
            return VFW_E_WRONG_STATE;
        if (!m_stream->Play())
            return E_FAIL;
        m_state = State_Running;
        return S_OK;
    }
    STDMETHODIMP Pause() override
    {
        if (!m_stream)
            return VFW_E_WRONG_STATE;
        if (!m_stream->Pause())
            return E_FAIL;
        m_state = State_Paused;
        m_events->Push(EC_PAUSED, S_OK, 0);
        return S_OK;
    }
    STDMETHODIMP Stop() override
    {
        if (!m_stream)
            return S_OK;
        if (!m_stream->Stop(true))
            return E_FAIL;
        m_state = State_Stopped;
        return S_OK;
    }
    STDMETHODIMP GetState(LONG, OAFilterState* pfs) override
    {
        if (!pfs)
            return E_POINTER;
        // The graph keeps the state it was put in, also after the end of the media.
        *pfs = m_state;
        return S_OK;
    }

    // ---- IMediaEventEx
    STDMETHODIMP GetEvent(
        long* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, long msTimeout) override
    {
        if (!lEventCode || !lParam1 || !lParam2)
            return E_POINTER;
        *lEventCode = 0;
        *lParam1 = *lParam2 = 0;
        return m_events->Pop(*lEventCode, *lParam1, *lParam2, msTimeout) ? S_OK : E_ABORT;
    }
    STDMETHODIMP FreeEventParams(long, LONG_PTR, LONG_PTR) override
    {
        // No event carries anything that has to be freed.
        return S_OK;
    }
    STDMETHODIMP SetNotifyWindow(OAHWND hwnd, long lMsg, LONG_PTR lInstanceData) override
    {
        m_events->SetWindow(reinterpret_cast<HWND>(hwnd), static_cast<UINT>(lMsg), lInstanceData);
        return S_OK;
    }

private:
    ~CFilterGraph() override { m_stream.reset(); }

    std::shared_ptr<EventQueue> m_events = std::make_shared<EventQueue>();
    std::unique_ptr<MediaStream> m_stream; // null until RenderFile succeeds
    OAFilterState m_state = State_Stopped;
};

class CFilterGraphFactory final : public CRefCounted<Implements<IClassFactory, IID_IClassFactory>> {
public:
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        *ppvObject = nullptr;
        if (pUnkOuter)
            return CLASS_E_NOAGGREGATION;
        const auto graph = ComPtr<CFilterGraph>::Adopt(new (std::nothrow) CFilterGraph);
        if (!graph)
            return E_OUTOFMEMORY;
        return graph->QueryInterface(riid, ppvObject);
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// The class object lives as long as the process: the runtime's table holds it.
const bool g_filterGraphRegistered = [] {
    ComPtr<CFilterGraphFactory> factory = MakeComObject<CFilterGraphFactory>();
    DWORD cookie = 0;
    return SUCCEEDED(CoRegisterClassObject(
        CLSID_FilterGraph, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
}();

} // namespace
