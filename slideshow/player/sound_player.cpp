// slideshow/player/sound_player.cpp
//
// The main library's two sound players: an MCI device opened by file name, told of its end
// by MM_MCINOTIFY, and a filter graph whose event queue is drained on WM_KDX_DSSOUND.
#include "slideshow/player/sound_player.h"

#include "platform/media/media.h"
#include "platform/ole/ole.h"
#include "platform/ole/ref_counted.h"
#include "platform/win32/user/user.h"

#include <new>
#include <string>

namespace slideshow_sound {

UINT KdxDsSoundMessage()
{
    static const UINT message = RegisterWindowMessage("WM_KDX_DSSOUND");
    return message;
}

namespace {

// The reference count and the refusal of QueryInterface both players share.
class CSoundPlayerBase : public CRefCounted<Implements<ISoundPlayer>> {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP_(void) SetNotifyWindow(HWND window) override { m_notifyWindow = window; }

protected:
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
        if (m_device)
            Command(MCI_CLOSE, MCI_WAIT);
        m_device = 0;
        m_path.clear();
        return S_OK;
    }
    STDMETHODIMP_(LPARAM) GetHandle() override { return static_cast<LPARAM>(m_device); }
    STDMETHODIMP Play() override
    {
        return m_device ? Command(MCI_PLAY, m_notifyWindow ? MCI_NOTIFY : 0) : E_FAIL;
    }
    STDMETHODIMP Pause() override { return m_device ? Command(MCI_PAUSE, MCI_WAIT) : E_FAIL; }
    STDMETHODIMP StopPlayback() override { return m_device ? Command(MCI_STOP, MCI_WAIT) : E_FAIL; }
    STDMETHODIMP_(int) GetState() override
    {
        if (!m_device)
            return SOUND_STATE_STOPPED;
        MCI_STATUS_PARMS status {};
        status.dwItem = MCI_STATUS_MODE;
        if (mciSendCommand(
                m_device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status))
            != 0)
            return SOUND_STATE_STOPPED;
        if (status.dwReturn == MCI_MODE_PLAY || status.dwReturn == MCI_MODE_RECORD)
            return SOUND_STATE_PLAYING;
        return status.dwReturn == MCI_MODE_PAUSE ? SOUND_STATE_PAUSED : SOUND_STATE_STOPPED;
    }
    STDMETHODIMP_(BOOL) OnNotify(UINT message, WPARAM wParam, LPARAM lParam, int* code) override
    {
        if (message != MM_MCINOTIFY || !m_device || lParam != static_cast<LPARAM>(m_device))
            return FALSE;
        int result = SOUND_NOTIFY_NONE; // a superseded play is followed by its successor's
        if (wParam == MCI_NOTIFY_SUCCESSFUL)
            result = SOUND_NOTIFY_COMPLETE;
        else if (wParam == MCI_NOTIFY_ABORTED)
            result = SOUND_NOTIFY_ABORTED;
        else if (wParam == MCI_NOTIFY_FAILURE)
            result = SOUND_NOTIFY_FAILED;
        if (code)
            *code = result;
        return TRUE;
    }

private:
    ~CMciSoundPlayer() override { Close(); }
    HRESULT Command(UINT command, DWORD flags)
    {
        MCI_GENERIC_PARMS parms { reinterpret_cast<DWORD_PTR>(m_notifyWindow) };
        return mciSendCommand(m_device, command, flags, reinterpret_cast<DWORD_PTR>(&parms)) == 0
            ? S_OK
            : E_FAIL;
    }

    std::string m_path;
    MCIDEVICEID m_device = 0; // 0: none open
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
        hr = m_graph->QueryInterface(
            IID_IMediaControl, reinterpret_cast<void**>(m_control.GetAddressOf()));
        if (SUCCEEDED(hr))
            hr = m_graph->QueryInterface(
                IID_IMediaEventEx, reinterpret_cast<void**>(m_events.GetAddressOf()));
        if (SUCCEEDED(hr)) {
            const int chars = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
            std::u16string wide(static_cast<size_t>(chars > 0 ? chars : 1), u'\0');
            MultiByteToWideChar(CP_ACP, 0, path, -1, reinterpret_cast<LPWSTR>(wide.data()), chars);
            hr = m_graph->RenderFile(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr);
        }
        if (FAILED(hr)) {
            // Closed again, so the owner's next file can be opened.
            Close();
            return hr;
        }
        if (m_notifyWindow)
            m_events->SetNotifyWindow(reinterpret_cast<OAHWND>(m_notifyWindow),
                static_cast<long>(KdxDsSoundMessage()), GetHandle());
        return hr;
    }
    STDMETHODIMP Close() override
    {
        if (m_events)
            m_events->SetNotifyWindow(0, 0, 0);
        m_events = nullptr;
        if (m_control)
            m_control->Stop();
        m_control = nullptr;
        m_graph = nullptr;
        return S_OK;
    }
    STDMETHODIMP_(LPARAM) GetHandle() override { return reinterpret_cast<LPARAM>(m_graph.Get()); }
    STDMETHODIMP Play() override { return m_control ? m_control->Run() : E_FAIL; }
    STDMETHODIMP Pause() override { return m_control ? m_control->Pause() : E_FAIL; }
    STDMETHODIMP StopPlayback() override { return m_control ? m_control->Stop() : E_FAIL; }
    STDMETHODIMP_(int) GetState() override
    {
        OAFilterState state = State_Stopped;
        if (!m_control || FAILED(m_control->GetState(0, &state)))
            return SOUND_STATE_STOPPED;
        if (state == State_Running)
            return SOUND_STATE_PLAYING;
        return state == State_Paused ? SOUND_STATE_PAUSED : SOUND_STATE_STOPPED;
    }
    STDMETHODIMP_(BOOL) OnNotify(UINT message, WPARAM, LPARAM lParam, int* code) override
    {
        if (message != KdxDsSoundMessage() || !m_graph || !m_events || lParam != GetHandle())
            return FALSE;
        long event = 0;
        LONG_PTR param1 = 0, param2 = 0;
        while (SUCCEEDED(m_events->GetEvent(&event, &param1, &param2, 0))) {
            m_events->FreeEventParams(event, param1, param2);
            if (code)
                *code = CodeOf(event);
        }
        return TRUE;
    }

private:
    ~CDirectShowSoundPlayer() override { Close(); }
    static int CodeOf(long event)
    {
        switch (event) {
        case EC_COMPLETE:
            return SOUND_NOTIFY_COMPLETE;
        case EC_USERABORT:
            return SOUND_NOTIFY_ABORTED;
        case EC_ERRORABORT:
            return SOUND_NOTIFY_FAILED;
        case EC_PAUSED:
            return SOUND_NOTIFY_PAUSED;
        case EC_STATE_CHANGE:
            return SOUND_NOTIFY_STATECHANGE;
        default:
            return SOUND_NOTIFY_NONE;
        }
    }

    ComPtr<IGraphBuilder> m_graph; // null when closed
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

HRESULT CreateSoundPlayer(ISoundPlayer** player)
{
    const HRESULT hr = CreateDirectShowSoundPlayer(player);
    return SUCCEEDED(hr) || hr == E_INVALIDARG ? hr : CreateMciSoundPlayer(player);
}

} // namespace slideshow_sound
