// changer/internal/engine.h
//
// The changer engine (KdxChanger): options, bindings from events to image producers, the event
// producers, state, notifications, the wallpaper it shows, and its persisted state.
#pragma once

#include "changer/changer.h"
#include "changer/internal/options.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace corvace {

class CChangerPage;

// One event bound to an image producer's action, with the producer's own saved state.
struct ChangerBinding {
    CLSID eventProducer {};
    CLSID imageProducer {};
    ULONG eventId = 0;
    ULONG actionIndex = 0;
    ComPtr<IStream> state; // none: the producer starts fresh
};

// Makes an image producer of a bound class. Only the classes the engine knows are made: a
// profile's persisted state names the class, and a file must not choose which code runs.
using ImageProducerFactory
    = std::function<HRESULT(REFCLSID clsid, ComPtr<IKdxChangerImageProducer>& producer)>;
HRESULT MakeKnownImageProducer(REFCLSID clsid, ComPtr<IKdxChangerImageProducer>& producer);

class KdxChanger final : public CRefCounted<Implements<IKdxChanger, IID_IKdxChanger>,
                             Implements<IKdxChangerEventConsumer, IID_IKdxChangerEventConsumer>,
                             Implements<IKdxChangerImageConsumer, IID_IKdxChangerImageConsumer>,
                             Implements<IPersistStream, IID_IPersistStream, IID_IPersist>> {
public:
    KdxChanger();
    ~KdxChanger() override;

    STDMETHODIMP SetState(ULONG dwState) override;
    STDMETHODIMP GetState(ULONG* pdwState) override;
    STDMETHODIMP Action(ULONG dwAction) override;
    STDMETHODIMP GetProducer(ULONG dwIndex, IKdxChangerEventProducer** ppProducer) override;
    STDMETHODIMP GetOptions(SKdxChangerOptions* pOptions) override;
    STDMETHODIMP SetOptions(SKdxChangerOptions* pOptions) override;
    STDMETHODIMP GetOptionsStream(IStream* pStream) override;
    STDMETHODIMP SetOptionsStream(IStream* pStream) override;
    STDMETHODIMP SetNtfWindow(HWND hwndNtf, UINT nNtfMsg, UINT nNtfStateMsg) override;
    STDMETHODIMP ProcessNtfMessage(UINT wParam, LONG_PTR lParam) override;
    STDMETHODIMP ProcessMCIMessage(UINT wParam, LONG_PTR lParam) override;
    STDMETHODIMP SetSiteWindow(HWND hwndSite) override;
    STDMETHODIMP CreatePage(HWND hwndParent, HWND* pwndPage) override;
    STDMETHODIMP UpdateFromPage(ULONG dwUpdate) override;
    STDMETHODIMP GetPage(HWND* phwndPage) override;

    STDMETHODIMP EventOccurred(IUnknown* pProducer, ULONG dwEventID) override;
    STDMETHODIMP ImageArrived(IUnknown* pProducer, SKdxChangerImage* pImage) override;

    STDMETHODIMP GetClassID(CLSID* pClassID) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream* pStm) override;
    STDMETHODIMP Save(IStream* pStm, BOOL fClearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    // For tests and the page: the bindings as they stand, and the image-producer maker.
    std::vector<ChangerBinding> Bindings();
    void SetImageProducerFactory(ImageProducerFactory factory);
    // The page's window is gone: the engine no longer has a page.
    void ForgetPage(CChangerPage* page);
    HWND SiteWindow();

private:
    void CreateProducersLocked();
    void CreateDefaultBindingsLocked();
    void DropProducersLocked();
    HRESULT HandleEventLocked(IUnknown* producer, ULONG eventId);
    HRESULT LoadLocked(IStream* stream);
    void PostState(LPARAM state);
    HRESULT ShowPicture(const std::string& path);
    // The desktop set to apply (m_options capturing the user's own); KDX_E_WALLPAPER_NOT_SET,
    // with the problem reported and kept, when the desktop took nothing.
    HRESULT ApplyLocked(const ChangerOptions& apply);
    void StartMusicLocked(const std::string& path);
    void StopMusicLocked();

    std::recursive_mutex m_lock;
    ChangerOptions m_options;
    std::vector<ChangerBinding> m_bindings;
    std::vector<ComPtr<IKdxChangerEventProducer>> m_producers;
    bool m_dirty = false;
    // Read by EventOccurred on the producers' workers without the lock: a host thread holding
    // the lock may be waiting for such a worker to end (SetState(0)).
    std::atomic<HWND> m_ntfWindow { nullptr };
    std::atomic<UINT> m_ntfMsg { 0 };
    std::atomic<UINT> m_ntfStateMsg { 0 };
    ULONG m_state = 0;
    HWND m_siteWindow = nullptr;
    CChangerPage* m_page = nullptr; // owned by its window: it deletes itself when that goes
    ImageProducerFactory m_makeImageProducer = &MakeKnownImageProducer;
    UINT m_musicDevice = 0; // the MCI device of the picture's music, 0 when none plays
    bool m_desktopRefused = false; // the last picture shown was refused by the desktop
};

// The engine of this module: made at the first request, kept until the module goes.
HRESULT GetChangerEngine(REFIID riid, void** ppv);

} // namespace corvace
