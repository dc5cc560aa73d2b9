// changer/engine.cpp
//
// The changer engine: what happens between a producer's event and the wallpaper on the
// desktop, the options and the persisted bindings.
#include "changer/internal/engine.h"

#include "changer/internal/producers.h"
#include "changer/internal/settings_page.h"
#include "changer/internal/stream_io.h"
#include "changer/internal/wallpaper.h"
#include "core/settings.h"
#include "platform/media/media.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/registry/registry.h"
#include "platform/win32/shell/shell.h"

#include <algorithm>
#include <memory>
#include <new>

namespace corvace {

namespace {

// A binding's saved producer state may be this long at most; more means a damaged stream.
constexpr ULONG kMaxBindingState = 1024u * 1024u;
constexpr ULONG kMaxBindings = 4096u;

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kAutostartValue = "CorvaChg";
// The desktop starts programs at login from their autostart entries, not from the Run key:
// the entry is kept beside the value (the uninstaller removes both).
constexpr const char* kAutostartEntry = "glimmora-changer";

// The message a host reads when its saved options or state could not be used, or when the
// desktop took no picture.
void ReportDamage(const char* what)
{
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.GetAddressOf())))
        return;
    const std::u16string text = TextFromUtf8(what);
    create->SetDescription(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(text.c_str())));
    create->SetSource(const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"Glimmora.Changer")));
    const auto info = create.As<IErrorInfo>();
    SetErrorInfo(0, info.Get());
}

void UpdateAutostart(ULONG dwOptions)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS
        && RegCreateKeyEx(
               HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
            != ERROR_SUCCESS)
        return;
    if (dwOptions & 1u) {
        // The changer's host is a helper: beside the program when built, in
        // libexec/glimmora/ when installed (companions/corvachg).
        const std::string program = glimmora::ProgramInstallLayout().helpers + "/Corvachg";
        RegSetValueEx(key, kAutostartValue, 0, REG_SZ,
            reinterpret_cast<const BYTE*>(program.c_str()), static_cast<DWORD>(program.size() + 1));
        glimmora::shell::InstallAutostartEntry(
            kAutostartEntry, "Glimmora Wallpaper Changer", { program });
    } else {
        RegDeleteValue(key, kAutostartValue);
        glimmora::shell::RemoveAutostartEntry(kAutostartEntry);
    }
    RegCloseKey(key);
}

HRESULT ClassOf(IUnknown* object, CLSID& clsid)
{
    const auto persist = ComPtr<IUnknown>(object).As<IPersist>();
    if (!persist)
        return E_NOINTERFACE;
    return persist->GetClassID(&clsid);
}

HRESULT NewMemoryStream(ComPtr<IStream>& stream)
{
    return CreateStreamOnHGlobal(nullptr, TRUE, stream.ReleaseAndGetAddressOf());
}

HRESULT Rewind(IStream* stream)
{
    LARGE_INTEGER zero {};
    return stream->Seek(zero, STREAM_SEEK_SET, nullptr);
}

// What a host hears when a step of the engine threw: a failure, never success. A plug-in
// producer or a full heap may throw through the engine's calls; nothing of that may cross the
// interface, and a host that is told S_OK would believe its command was carried out.
template <class Step> HRESULT GuardBoundary(Step&& step)
{
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// Runs a call whose own result the engine does not look at: S_OK when it returned, the
// failure GuardBoundary gives when it threw.
template <class Call> HRESULT ThrownBy(Call&& call)
{
    return GuardBoundary([&] {
        call();
        return S_OK;
    });
}

// The producers that come with the engine are made here, not through the registry.
HRESULT MakeEventProducer(REFCLSID clsid, ComPtr<IKdxChangerEventProducer>& producer)
{
    if (clsid == CLSID_KdxChangerPeriodicProducer)
        return glimmora::CreateComObject<KdxChangerPeriodicProducer>(IID_IKdxChangerEventProducer,
            reinterpret_cast<void**>(producer.ReleaseAndGetAddressOf()));
    if (clsid == CLSID_KdxChangerCalendarProducer)
        return glimmora::CreateComObject<KdxChangerCalendarProducer>(IID_IKdxChangerEventProducer,
            reinterpret_cast<void**>(producer.ReleaseAndGetAddressOf()));
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IKdxChangerEventProducer,
        reinterpret_cast<void**>(producer.ReleaseAndGetAddressOf()));
}

} // namespace

KdxChanger::KdxChanger()
{
    EnsureDesktopBackend();
}

KdxChanger::~KdxChanger()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    StopMusicLocked();
    DropProducersLocked();
}

// ---- IKdxChanger

STDMETHODIMP KdxChanger::SetState(ULONG dwState)
{
    HRESULT hr = S_OK;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (dwState == m_state)
            return S_OK;
        m_state = dwState;
        // Every producer is told, even after one of them failed: a stop must reach them all.
        for (auto& producer : m_producers) {
            const HRESULT step = ThrownBy([&] { producer->SetState(dwState); });
            if (FAILED(step) && SUCCEEDED(hr))
                hr = step;
        }
    }
    PostState(static_cast<LPARAM>(dwState));
    if (dwState == 0) {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        StopMusicLocked();
    }
    return hr;
}

STDMETHODIMP KdxChanger::GetState(ULONG* pdwState)
{
    if (!pdwState)
        return E_INVALIDARG;
    *pdwState = m_state;
    return S_OK;
}

STDMETHODIMP KdxChanger::Action(ULONG dwAction)
{
    return GuardBoundary([&]() -> HRESULT {
        switch (dwAction) {
        case kChangerCreateProducers: {
            {
                std::lock_guard<std::recursive_mutex> lock(m_lock);
                if (!m_producers.empty())
                    return S_OK;
            }
            const HRESULT stopped = SetState(0);
            if (FAILED(stopped))
                return stopped;
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            DropProducersLocked();
            m_bindings.clear();
            CreateProducersLocked();
            CreateDefaultBindingsLocked();
            m_dirty = false;
            return S_OK;
        }
        case kChangerDropProducers: {
            const HRESULT stopped = SetState(0);
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            DropProducersLocked();
            m_bindings.clear();
            m_dirty = false;
            return stopped;
        }
        case kChangerNextPicture: {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            for (auto& producer : m_producers)
                if (SUCCEEDED(producer->Action(kChangerNextPicture)))
                    break;
            return S_OK;
        }
        case kChangerClearWallpaper: {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            return ApplyLocked(ChangerOptions {});
        }
        case kChangerRestoreWallpaper: {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            // The user's own picture in the user's own placement, not the changer's.
            ChangerOptions restore = m_options;
            restore.dwTile = restore.desktopTile;
            restore.dwStyle = restore.desktopStyle;
            return ApplyLocked(restore);
        }
        case kChangerTimeChanged: {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            for (auto& producer : m_producers)
                producer->Action(kChangerTimeChanged);
            return S_OK;
        }
        default:
            return S_OK;
        }
    });
}

STDMETHODIMP KdxChanger::GetProducer(ULONG dwIndex, IKdxChangerEventProducer** ppProducer)
{
    if (!ppProducer)
        return E_INVALIDARG;
    *ppProducer = nullptr;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (dwIndex >= m_producers.size())
        return E_FAIL;
    return m_producers[dwIndex].CopyTo(ppProducer);
}

STDMETHODIMP KdxChanger::GetOptions(SKdxChangerOptions* pOptions)
{
    if (!pOptions)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return OptionsToRecord(m_options, *pOptions);
}

STDMETHODIMP KdxChanger::SetOptions(SKdxChangerOptions* pOptions)
{
    if (!pOptions)
        return E_INVALIDARG;
    try {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            m_options = OptionsFromRecord(*pOptions, m_options);
        }
        UpdateAutostart(pOptions->dwOptions);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP KdxChanger::GetOptionsStream(IStream* pStream)
{
    if (!pStream)
        return E_INVALIDARG;
    try {
        ChangerOptions options;
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            options = m_options;
        }
        return WriteOptionsStream(pStream, options);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP KdxChanger::SetOptionsStream(IStream* pStream)
{
    if (!pStream)
        return E_INVALIDARG;
    try {
        ChangerOptions options;
        const HRESULT read = ReadOptionsStream(pStream, options);
        if (FAILED(read))
            options = ChangerOptions {}; // a damaged stream gives the defaults, never a part
        const ULONG dwOptions = options.dwOptions;
        {
            // Whole, the desktop's own placement too, which the record does not carry.
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            m_options = std::move(options);
        }
        UpdateAutostart(dwOptions);
        if (FAILED(read)) {
            ReportDamage("The saved wallpaper changer options are damaged; the defaults are used.");
            return read;
        }
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP KdxChanger::SetNtfWindow(HWND hwndNtf, UINT nNtfMsg, UINT nNtfStateMsg)
{
    m_ntfWindow.store(hwndNtf);
    m_ntfMsg.store(nNtfMsg);
    m_ntfStateMsg.store(nNtfStateMsg);
    return S_OK;
}

STDMETHODIMP KdxChanger::ProcessNtfMessage(UINT wParam, LONG_PTR lParam)
{
    // The message carries the reference EventOccurred took.
    auto producer = ComPtr<IUnknown>::Adopt(reinterpret_cast<IUnknown*>(lParam));
    if (!producer)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    PostState(2);
    HRESULT hr = E_FAIL;
    try {
        hr = HandleEventLocked(producer.Get(), wParam);
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    producer.Reset();
    PostState(static_cast<LPARAM>(m_state));
    return hr;
}

STDMETHODIMP KdxChanger::ProcessMCIMessage(UINT wParam, LONG_PTR lParam)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The end of the picture's music, or its failure: the device goes. Other notices (the
    // abort a stop causes) come after the device was closed already.
    if (m_musicDevice && static_cast<MCIDEVICEID>(lParam) == m_musicDevice
        && (wParam == MCI_NOTIFY_SUCCESSFUL || wParam == MCI_NOTIFY_FAILURE))
        StopMusicLocked();
    return S_OK;
}

STDMETHODIMP KdxChanger::SetSiteWindow(HWND hwndSite)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_siteWindow = hwndSite;
    return S_OK;
}

STDMETHODIMP KdxChanger::CreatePage(HWND hwndParent, HWND* pwndPage)
{
    if (!pwndPage || m_page)
        return E_INVALIDARG;
    *pwndPage = nullptr;
    return GuardBoundary([&]() -> HRESULT {
        auto page = std::make_unique<CChangerPage>(*this);
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            page->Rebuild(m_bindings, m_producers);
        }
        if (!page->CreateChild(hwndParent))
            return E_FAIL;
        m_page = page.release(); // its window owns it now
        *pwndPage = m_page->m_hWnd;
        return S_OK;
    });
}

STDMETHODIMP KdxChanger::UpdateFromPage(ULONG dwUpdate)
{
    if (!m_page)
        return E_INVALIDARG;
    return GuardBoundary([&]() -> HRESULT {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        switch (dwUpdate) {
        case 1:
            m_page->Rebuild(m_bindings, m_producers);
            break;
        case 2:
            m_bindings = m_page->Bindings();
            m_dirty = true;
            break;
        case 3:
            m_page->Clear();
            break;
        default:
            break;
        }
        return S_OK;
    });
}

STDMETHODIMP KdxChanger::GetPage(HWND* phwndPage)
{
    if (!phwndPage)
        return E_INVALIDARG;
    *phwndPage = m_page ? m_page->m_hWnd : nullptr;
    return S_OK;
}

void KdxChanger::ForgetPage(CChangerPage* page)
{
    if (m_page == page)
        m_page = nullptr;
}

HWND KdxChanger::SiteWindow()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_siteWindow;
}

// ---- consumers

STDMETHODIMP KdxChanger::EventOccurred(IUnknown* pProducer, ULONG dwEventID)
{
    if (!pProducer)
        return E_INVALIDARG;
    // No engine lock here: this runs on a producer's worker while the host may hold it.
    const HWND window = m_ntfWindow.load();
    const UINT message = m_ntfMsg.load();
    if (!window || !message)
        return E_FAIL;
    // The message carries a reference of its own, which ProcessNtfMessage takes over.
    ComPtr<IUnknown> carried(pProducer);
    if (!PostMessage(window, message, dwEventID, reinterpret_cast<LPARAM>(carried.Get())))
        return E_FAIL; // nobody will hand it back: the holder lets it go
    (void)carried.Detach(); // the message has it now
    return S_OK;
}

STDMETHODIMP KdxChanger::ImageArrived(IUnknown* pProducer, SKdxChangerImage* pImage)
{
    if (!pProducer || !pImage || !pImage->bstrPath)
        return E_INVALIDARG;
    try {
        const std::string source = Utf8FromText(TextFromBstr(pImage->bstrPath));
        const std::string target = ChangerBitmapPath();
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            StopMusicLocked(); // the last picture's music ends with it
        }
        HRESULT hr = S_OK;
        SetLastError(0);
        if (CopyFile(source.c_str(), target.c_str(), FALSE)) {
            if (pImage->bstrMusic) {
                std::lock_guard<std::recursive_mutex> lock(m_lock);
                StartMusicLocked(Utf8FromText(TextFromBstr(pImage->bstrMusic)));
            }
            hr = ShowPicture(target);
        } else {
            // Only a copy that worked counts: a failure never shows a stale bitmap.
            const DWORD error = GetLastError();
            hr = error ? HRESULT_FROM_WIN32(error) : E_FAIL;
        }
        if (pImage->dwFlags & KDX_IMAGE_TEMPORARY)
            DeleteFile(source.c_str());
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// The picture's music plays once, its end told to the notification window (MM_MCINOTIFY),
// which the host hands back through ProcessMCIMessage. Nothing plays without that window,
// since nobody would close the device at the end.
void KdxChanger::StartMusicLocked(const std::string& path)
{
    const HWND window = m_ntfWindow.load();
    if (path.empty() || m_musicDevice || !window)
        return;
    MCI_OPEN_PARMS open {};
    open.lpstrElementName = path.c_str();
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&open))
        != 0)
        return;
    m_musicDevice = open.wDeviceID;
    MCI_PLAY_PARMS play {};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(window);
    if (mciSendCommand(m_musicDevice, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play))
        != 0)
        StopMusicLocked();
}

void KdxChanger::StopMusicLocked()
{
    if (!m_musicDevice)
        return;
    MCI_GENERIC_PARMS close {};
    mciSendCommand(m_musicDevice, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
    m_musicDevice = 0;
}

HRESULT KdxChanger::ShowPicture(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ChangerOptions show = m_options;
    show.wallpaper = TextFromUtf8(path);
    return ApplyLocked(show);
}

HRESULT KdxChanger::ApplyLocked(const ChangerOptions& apply)
{
    if (ApplyWallpaperSettings(apply, m_options)) {
        m_desktopRefused = false;
        KeepWallpaperProblem("");
        return S_OK;
    }
    // Every way to the desktop failed: the host hears so, with why, rather than a success
    // that shows nothing (a desktop whose settings cannot be reached keeps failing quietly).
    const std::string problem = WallpaperProblemText(GetLastError());
    m_desktopRefused = true;
    KeepWallpaperProblem(problem);
    ReportDamage(problem.c_str());
    return KDX_E_WALLPAPER_NOT_SET;
}

// ---- IPersistStream

STDMETHODIMP KdxChanger::GetClassID(CLSID* pClassID)
{
    if (!pClassID)
        return E_INVALIDARG;
    *pClassID = CLSID_KdxChanger;
    return S_OK;
}

STDMETHODIMP KdxChanger::IsDirty()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_dirty)
        return S_OK;
    for (auto& producer : m_producers) {
        const auto persist = producer.As<IPersistStream>();
        if (persist && persist->IsDirty() == S_OK)
            return S_OK;
    }
    return S_FALSE;
}

STDMETHODIMP KdxChanger::Save(IStream* pStm, BOOL fClearDirty)
{
    if (!pStm)
        return E_INVALIDARG;
    try {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        HRESULT hr = WriteDword(pStm, kStreamVersion);
        if (SUCCEEDED(hr))
            hr = WriteDword(pStm, static_cast<ULONG>(m_bindings.size()));
        for (const auto& binding : m_bindings) {
            if (FAILED(hr))
                break;
            hr = WriteBytes(pStm, &binding.eventProducer, sizeof(CLSID));
            if (SUCCEEDED(hr))
                hr = WriteBytes(pStm, &binding.imageProducer, sizeof(CLSID));
            if (SUCCEEDED(hr))
                hr = WriteDword(pStm, binding.eventId);
            if (SUCCEEDED(hr))
                hr = WriteDword(pStm, binding.actionIndex);
            ULARGE_INTEGER size {};
            if (SUCCEEDED(hr) && binding.state) {
                LARGE_INTEGER zero {};
                hr = binding.state->Seek(zero, STREAM_SEEK_END, &size);
                if (SUCCEEDED(hr))
                    hr = Rewind(binding.state.Get());
            }
            if (SUCCEEDED(hr))
                hr = WriteDword(pStm, static_cast<ULONG>(size.QuadPart));
            if (SUCCEEDED(hr) && size.QuadPart) {
                ULARGE_INTEGER read {};
                ULARGE_INTEGER written {};
                hr = binding.state->CopyTo(pStm, size, &read, &written);
                if (SUCCEEDED(hr) && written.QuadPart != size.QuadPart)
                    hr = STG_E_MEDIUMFULL;
            }
        }
        if (SUCCEEDED(hr))
            hr = WriteDword(pStm, static_cast<ULONG>(m_producers.size()));
        for (auto& producer : m_producers) {
            if (FAILED(hr))
                break;
            const auto persist = producer.As<IPersistStream>();
            if (!persist) {
                hr = E_NOINTERFACE;
                break;
            }
            CLSID clsid {};
            hr = persist->GetClassID(&clsid);
            if (SUCCEEDED(hr))
                hr = WriteBytes(pStm, &clsid, sizeof clsid);
            if (SUCCEEDED(hr))
                hr = persist->Save(pStm, fClearDirty);
        }
        if (SUCCEEDED(hr) && fClearDirty)
            m_dirty = false;
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP KdxChanger::Load(IStream* pStm)
{
    const ULONG remembered = m_state;
    SetState(0);
    HRESULT hr = S_OK;
    try {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        DropProducersLocked();
        m_bindings.clear();
        CreateProducersLocked();
        if (!pStm) {
            CreateDefaultBindingsLocked();
            m_dirty = false;
        } else {
            hr = LoadLocked(pStm);
        }
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    SetState(remembered);
    return hr;
}

HRESULT KdxChanger::LoadLocked(IStream* stream)
{
    ULONG version = 0;
    ULONG count = 0;
    HRESULT hr = ReadDword(stream, version);
    if (SUCCEEDED(hr))
        hr = ReadDword(stream, count);
    if (SUCCEEDED(hr) && count > kMaxBindings)
        hr = E_FAIL;
    std::vector<ChangerBinding> bindings;
    for (ULONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
        ChangerBinding binding;
        ULONG n = 0;
        hr = ReadBytes(stream, &binding.eventProducer, sizeof(CLSID));
        if (SUCCEEDED(hr))
            hr = ReadBytes(stream, &binding.imageProducer, sizeof(CLSID));
        if (SUCCEEDED(hr))
            hr = ReadDword(stream, binding.eventId);
        if (SUCCEEDED(hr))
            hr = ReadDword(stream, binding.actionIndex);
        if (SUCCEEDED(hr))
            hr = ReadDword(stream, n);
        if (SUCCEEDED(hr) && n > kMaxBindingState)
            hr = E_FAIL;
        if (SUCCEEDED(hr) && n) {
            std::vector<BYTE> bytes(n);
            hr = ReadBytes(stream, bytes.data(), n);
            if (SUCCEEDED(hr))
                hr = NewMemoryStream(binding.state);
            if (SUCCEEDED(hr))
                hr = WriteBytes(binding.state.Get(), bytes.data(), n);
            if (SUCCEEDED(hr))
                hr = Rewind(binding.state.Get());
        }
        if (SUCCEEDED(hr))
            bindings.push_back(std::move(binding));
    }
    if (FAILED(hr)) {
        // A cut or damaged list: none of it is trusted; the events get their default images.
        CreateDefaultBindingsLocked();
        ReportDamage(
            "The saved wallpaper changer state is damaged; the default bindings are used.");
        return hr;
    }
    m_bindings = std::move(bindings);

    ULONG producers = 0;
    hr = ReadDword(stream, producers);
    for (ULONG i = 0; SUCCEEDED(hr) && i < producers; ++i) {
        CLSID clsid {};
        hr = ReadBytes(stream, &clsid, sizeof clsid);
        if (FAILED(hr))
            break;
        ComPtr<IPersistStream> persist;
        for (auto& producer : m_producers) {
            CLSID own {};
            if (SUCCEEDED(ClassOf(producer.Get(), own)) && own == clsid) {
                persist = producer.As<IPersistStream>();
                break;
            }
        }
        if (!persist) {
            // A record without a length of its own cannot be stepped over: what follows it
            // would be misread, so the load stops here with what it has.
            m_dirty = true;
            return S_OK;
        }
        hr = persist->Load(stream);
    }
    if (SUCCEEDED(hr))
        m_dirty = false;
    else
        ReportDamage("Part of the saved wallpaper changer schedules is damaged.");
    return hr;
}

// ---- the producers and the bindings

void KdxChanger::CreateProducersLocked()
{
    const auto consumer
        = ComPtr<IKdxChangerEventConsumer>(static_cast<IKdxChangerEventConsumer*>(this));
    const auto add = [&](REFCLSID clsid) {
        ComPtr<IKdxChangerEventProducer> producer;
        if (SUCCEEDED(MakeEventProducer(clsid, producer)) && producer) {
            producer->SetConsumer(consumer.Get());
            m_producers.push_back(std::move(producer));
        }
    };
    add(CLSID_KdxChangerPeriodicProducer);
    add(CLSID_KdxChangerCalendarProducer);

    HKEY section = OpenSettingsKey("Plugins\\ChangerEventProducers");
    if (!section)
        return;
    for (DWORD index = 0;; ++index) {
        char name[256] = {};
        DWORD size = sizeof name;
        if (RegEnumKeyEx(section, index, name, &size, nullptr, nullptr, nullptr, nullptr)
            != ERROR_SUCCESS)
            break;
        CLSID clsid {};
        if (SUCCEEDED(CLSIDFromString(name, &clsid)) && clsid != CLSID_KdxChangerPeriodicProducer
            && clsid != CLSID_KdxChangerCalendarProducer)
            add(clsid);
    }
    RegCloseKey(section);
}

void KdxChanger::CreateDefaultBindingsLocked()
{
    for (auto& producer : m_producers) {
        CLSID clsid {};
        if (FAILED(ClassOf(producer.Get(), clsid)))
            continue;
        ULONG count = 0;
        ULONG* ids = nullptr;
        if (FAILED(producer->EnumEvents(&count, &ids)))
            continue;
        for (ULONG i = 0; i < count; ++i) {
            ChangerBinding binding;
            binding.eventProducer = clsid;
            binding.imageProducer = CLSID_KdxChangerAlbumProducer;
            binding.eventId = ids[i];
            m_bindings.push_back(std::move(binding));
        }
        CoTaskMemFree(ids);
    }
}

void KdxChanger::DropProducersLocked()
{
    // A producer that throws is let go all the same: its list must end empty.
    for (auto& producer : m_producers) {
        ThrownBy([&] { producer->SetState(0); });
        ThrownBy([&] { producer->SetConsumer(nullptr); });
    }
    m_producers.clear();
}

HRESULT KdxChanger::HandleEventLocked(IUnknown* producer, ULONG eventId)
{
    const auto eventProducer = ComPtr<IUnknown>(producer).As<IKdxChangerEventProducer>();
    if (!eventProducer)
        return E_NOINTERFACE;
    CLSID clsid {};
    HRESULT hr = ClassOf(producer, clsid);
    if (FAILED(hr))
        return hr;
    const auto binding = std::find_if(m_bindings.begin(), m_bindings.end(),
        [&](const ChangerBinding& b) { return b.eventProducer == clsid && b.eventId == eventId; });
    if (binding == m_bindings.end())
        return E_INVALIDARG;
    ComPtr<IKdxChangerImageProducer> image;
    hr = m_makeImageProducer(binding->imageProducer, image);
    if (FAILED(hr))
        return hr;
    if (!image)
        return E_FAIL;
    const auto persist = image.As<IPersistStream>();
    if (!persist)
        return E_NOINTERFACE;
    if (binding->state) {
        ComPtr<IStream> clone;
        hr = binding->state->Clone(clone.GetAddressOf());
        if (SUCCEEDED(hr))
            hr = Rewind(clone.Get());
        if (SUCCEEDED(hr))
            hr = persist->Load(clone.Get());
    }
    m_desktopRefused = false;
    const HRESULT shown = SUCCEEDED(hr)
        ? image->GetImage(binding->actionIndex, static_cast<IKdxChangerImageConsumer*>(this))
        : hr;
    if (!binding->state)
        hr = NewMemoryStream(binding->state);
    else
        hr = binding->state->SetSize(ULARGE_INTEGER {});
    if (SUCCEEDED(hr))
        hr = Rewind(binding->state.Get());
    ComPtr<IStream> clone;
    if (SUCCEEDED(hr))
        hr = binding->state->Clone(clone.GetAddressOf());
    if (SUCCEEDED(hr))
        hr = persist->Save(clone.Get(), TRUE);
    // The producer's state is kept either way (it walks on past a picture it could not read),
    // but the host hears that nothing was shown, not the save's success: the desktop's refusal
    // as ApplyLocked told it, else that no picture could be had.
    if (FAILED(shown) && m_desktopRefused)
        return KDX_E_WALLPAPER_NOT_SET;
    if (FAILED(shown)) {
        // Kept like the desktop's refusal, so that the changer window can say it too.
        const char* problem = "No picture of the wallpaper changer's album could be shown (its "
                              "files are missing or cannot be read); the wallpaper is left as "
                              "it was.";
        KeepWallpaperProblem(problem);
        ReportDamage(problem);
        return shown;
    }
    return hr;
}

void KdxChanger::PostState(LPARAM state)
{
    const HWND window = m_ntfWindow.load();
    const UINT message = m_ntfStateMsg.load();
    if (window && message)
        PostMessage(window, message, 0, state);
}

std::vector<ChangerBinding> KdxChanger::Bindings()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_bindings;
}

void KdxChanger::SetImageProducerFactory(ImageProducerFactory factory)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_makeImageProducer = std::move(factory);
}

HRESULT GetChangerEngine(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    static std::mutex made;
    static KdxChanger* engine = nullptr; // lives as long as the module
    {
        std::lock_guard<std::mutex> lock(made);
        if (!engine)
            engine = new (std::nothrow) KdxChanger();
        if (!engine)
            return E_OUTOFMEMORY;
    }
    return engine->QueryInterface(riid, ppv);
}

} // namespace corvace
