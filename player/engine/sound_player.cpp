// player/engine/sound_player.cpp
//
// The two sound players: CMciSoundPlayer drives an MCI device opened by file name and is
// told of the end by MM_MCINOTIFY; CDirectShowSoundPlayer renders the file into a filter
// graph and drains the graph's event queue when WM_KDX_DSSOUND arrives. Both turn their news
// into events on their own hub.
#include "player/engine/sound_player.h"

#include "platform/media/media.h"
#include "platform/ole/ole.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/user/user.h"

#include <new>
#include <string>

UINT KdxDsSoundMessage()
{
    static const UINT message = RegisterWindowMessage("WM_KDX_DSSOUND");
    return message;
}

namespace {

// What both players share: the hub part, the notify window, and the answer to
// QueryInterface (IUnknown, IEventHub; E_INVALIDARG for a null out pointer).
class CSoundPlayerBase
    : public CRefCounted<Implements<ISoundPlayer>, Implements<CEventHub, IID_IEventHub>> {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_INVALIDARG;
        return CRefCounted::QueryInterface(riid, ppvObject);
    }
    STDMETHODIMP_(HWND) SetNotifyWindow(HWND window) override
    {
        m_notifyWindow = window;
        return window;
    }

protected:
    void Tell(DWORD event) { Notify(nullptr, event, GetId(), 0); }

    HWND m_notifyWindow = nullptr;
};

class CMciSoundPlayer final : public CSoundPlayerBase {
public:
    STDMETHODIMP Open(LPCSTR path) override
    {
        if (!path || m_device)
            return E_FAIL;
        MCI_OPEN_PARMS open {};
        open.lpstrElementName = path;
        if (mciSendCommand(
                0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open))
            != 0)
            return E_FAIL;
        m_device = open.wDeviceID;
        m_path = path;
        return S_OK;
    }
    STDMETHODIMP Close() override
    {
        if (m_device) {
            MCI_GENERIC_PARMS parms {};
            mciSendCommand(m_device, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&parms));
        }
        m_device = 0;
        m_path.clear();
        return S_OK;
    }
    STDMETHODIMP_(DWORD) GetId() override { return m_device; }
    STDMETHODIMP Play() override
    {
        if (!m_device)
            return E_FAIL;
        MCI_PLAY_PARMS play {};
        play.dwCallback = reinterpret_cast<DWORD_PTR>(m_notifyWindow);
        const DWORD flags = m_notifyWindow ? MCI_NOTIFY : 0;
        return mciSendCommand(m_device, MCI_PLAY, flags, reinterpret_cast<DWORD_PTR>(&play)) == 0
            ? S_OK
            : E_FAIL;
    }
    STDMETHODIMP Pause() override { return Command(MCI_PAUSE); }
    STDMETHODIMP Stop() override { return Command(MCI_STOP); }
    STDMETHODIMP_(int) GetState() override
    {
        if (!m_device)
            return SOUNDSTATE_STOPPED;
        MCI_STATUS_PARMS status {};
        status.dwItem = MCI_STATUS_MODE;
        if (mciSendCommand(
                m_device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status))
            != 0)
            return SOUNDSTATE_STOPPED;
        switch (status.dwReturn) {
        case MCI_MODE_PLAY:
        case MCI_MODE_RECORD:
            return SOUNDSTATE_PLAYING;
        case MCI_MODE_PAUSE:
            return SOUNDSTATE_PAUSED;
        default:
            return SOUNDSTATE_STOPPED;
        }
    }
    STDMETHODIMP_(BOOL) OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != MM_MCINOTIFY || !m_device || static_cast<DWORD>(lParam) != m_device)
            return FALSE;
        const ComPtr<ISoundPlayer> alive(this); // a sink told may release the player
        // A superseded play was followed by another one, which will send its own news.
        switch (wParam) {
        case MCI_NOTIFY_SUCCESSFUL:
            Tell(SOUNDEVENT_COMPLETE);
            break;
        case MCI_NOTIFY_ABORTED:
            Tell(SOUNDEVENT_ABORTED);
            break;
        case MCI_NOTIFY_FAILURE:
            Tell(SOUNDEVENT_FAILED);
            break;
        default:
            break;
        }
        return TRUE;
    }

private:
    ~CMciSoundPlayer() override
    {
        Close();
        UnadviseAll();
    }
    HRESULT Command(UINT command)
    {
        if (!m_device)
            return E_FAIL;
        MCI_GENERIC_PARMS parms {};
        return mciSendCommand(m_device, command, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&parms)) == 0
            ? S_OK
            : E_FAIL;
    }

    std::string m_path; // of the open file
    MCIDEVICEID m_device = 0; // 0 when closed; the player's id
};

class CDirectShowSoundPlayer final : public CSoundPlayerBase {
public:
    STDMETHODIMP Open(LPCSTR path) override
    {
        if (!path || m_graph)
            return E_FAIL;
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
            IID_IGraphBuilder, reinterpret_cast<void**>(m_graph.GetAddressOf()));
        if (FAILED(hr))
            return hr;
        if (FAILED(m_graph->QueryInterface(
                IID_IMediaControl, reinterpret_cast<void**>(m_control.GetAddressOf())))
            || FAILED(m_graph->QueryInterface(
                IID_IMediaEventEx, reinterpret_cast<void**>(m_events.GetAddressOf())))) {
            Close();
            return E_NOINTERFACE;
        }
        const int chars = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
        if (chars <= 0) {
            Close();
            return E_FAIL;
        }
        std::u16string wide(static_cast<size_t>(chars), u'\0');
        MultiByteToWideChar(CP_ACP, 0, path, -1, reinterpret_cast<LPWSTR>(wide.data()), chars);
        hr = m_graph->RenderFile(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr);
        if (FAILED(hr)) {
            // Left closed, so the next file can be opened: a graph kept after a failed
            // render would refuse every later Open and silence the rest of a playlist.
            Close();
            return hr;
        }
        if (m_notifyWindow)
            m_events->SetNotifyWindow(reinterpret_cast<OAHWND>(m_notifyWindow),
                static_cast<long>(WM_KDX_DSSOUND), GraphAddress());
        return hr;
    }
    STDMETHODIMP Close() override
    {
        if (m_events) {
            m_events->SetNotifyWindow(0, 0, 0);
            m_events = nullptr;
        }
        if (m_control) {
            m_control->Stop();
            m_control = nullptr;
        }
        m_graph = nullptr;
        return S_OK;
    }
    STDMETHODIMP_(DWORD) GetId() override { return static_cast<DWORD>(GraphAddress()); }
    STDMETHODIMP Play() override { return m_control ? m_control->Run() : E_FAIL; }
    STDMETHODIMP Pause() override { return m_control ? m_control->Pause() : E_FAIL; }
    STDMETHODIMP Stop() override { return m_control ? m_control->Stop() : E_FAIL; }
    STDMETHODIMP_(int) GetState() override
    {
        OAFilterState state = State_Stopped;
        if (!m_control || FAILED(m_control->GetState(0, &state)))
            return SOUNDSTATE_STOPPED;
        switch (state) {
        case State_Running:
            return SOUNDSTATE_PLAYING;
        case State_Paused:
            return SOUNDSTATE_PAUSED;
        default:
            return SOUNDSTATE_STOPPED;
        }
    }
    STDMETHODIMP_(BOOL) OnMessage(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message != WM_KDX_DSSOUND || !m_events || !m_graph || lParam != GraphAddress())
            return FALSE;
        const ComPtr<ISoundPlayer> alive(this); // a sink told may release the player
        long code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        // A sink may close this player while it is told: the loop ends once the event
        // interface has gone.
        while (m_events && SUCCEEDED(m_events->GetEvent(&code, &param1, &param2, 0))) {
            m_events->FreeEventParams(code, param1, param2);
            switch (code) {
            case EC_COMPLETE:
                Tell(SOUNDEVENT_COMPLETE);
                break;
            case EC_USERABORT:
                Tell(SOUNDEVENT_ABORTED);
                break;
            case EC_ERRORABORT:
                Tell(SOUNDEVENT_FAILED);
                break;
            case EC_PAUSED:
                Tell(SOUNDEVENT_PAUSED);
                break;
            case EC_STATE_CHANGE:
                Tell(SOUNDEVENT_STATECHANGE);
                break;
            default:
                break;
            }
        }
        return TRUE;
    }

private:
    ~CDirectShowSoundPlayer() override
    {
        Close();
        UnadviseAll();
    }
    LONG_PTR GraphAddress() const { return reinterpret_cast<LONG_PTR>(m_graph.Get()); }

    ComPtr<IGraphBuilder> m_graph; // null when closed; its address is the player's id
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEventEx> m_events;
};

template <class T> HRESULT MakePlayer(ISoundPlayer** player)
{
    if (!player)
        return E_INVALIDARG;
    *player = new (std::nothrow) T;
    return *player ? S_OK : E_OUTOFMEMORY;
}

} // namespace

HRESULT CreateDirectShowSoundPlayer(ISoundPlayer** player)
{
    if (!player)
        return E_INVALIDARG;
    // The probe: where no graph can be made, the caller falls back to MCI.
    ComPtr<IGraphBuilder> probe;
    const HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
        IID_IGraphBuilder, reinterpret_cast<void**>(probe.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    return MakePlayer<CDirectShowSoundPlayer>(player);
}

HRESULT CreateMciSoundPlayer(ISoundPlayer** player)
{
    return MakePlayer<CMciSoundPlayer>(player);
}
