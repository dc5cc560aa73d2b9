// changer/changer.h
//
// The wallpaper changer's interfaces, records and class identifiers: what a host program,
// an event producer or an image producer sees of the engine in libCorvace.so.
#pragma once

#include "platform/ole/class_factory.h"
#include "platform/ole/ole.h"
#include "platform/ole/variant.h"
#include "platform/win32/user/user.h"

#include <string>

extern const GUID LIBID_CORVACELib; // {8054E333-AFCC-11D4-B68D-00104B7A6BC8}
extern const IID IID_IKdxChanger;
extern const IID IID_IKdxChangerEventProducer;
extern const IID IID_IKdxChangerEventConsumer;
extern const IID IID_IKdxChangerImageProducer;
extern const IID IID_IKdxChangerImageConsumer;
extern const CLSID CLSID_KdxChanger;
extern const CLSID CLSID_KdxChangerPeriodicProducer;
extern const CLSID CLSID_KdxChangerCalendarProducer;
extern const CLSID CLSID_KdxChangerAlbumProducer;

// dwOptions bit 0: start the tray program at logon. The tile, style, origin and both texts are
// the user's own desktop wallpaper settings, captured and restored by the engine.
struct SKdxChangerOptions {
    ULONG dwOptions;
    ULONG dwCaptions;
    ULONG clrCaptions; // 0xFFFFFFFF when unset
    ULONG dwTile;
    ULONG dwStyle;
    POINT ptOrigin;
    BSTR bstrWallpaper;
    BSTR bstrPattern;
};

struct SKdxChangerProducerProperties {
    ULONG dwFlags; // bit 0: the user may add events
    BSTR bstrName;
};

#define KDX_EVENT_DELETABLE 0x2u
#define KDX_EVENT_CONFIGURABLE 0x4u
#define KDX_EVENT_EXPIRED 0x8u
struct SKdxChangerEvent {
    ULONG dwID;
    ULONG dwFlags;
    HICON hIcon; // a copy the receiver destroys
    BSTR bstrName;
    BSTR bstrDescription;
};

#define KDX_ACTION_USES_URL 0x2u
#define KDX_ACTION_CONFIGURABLE 0x4u
struct SKdxChangerImageActionDesc {
    ULONG dwFlags;
    BSTR bstrName;
};

#define KDX_IMAGE_TEMPORARY 0x1u
struct SKdxChangerImage {
    ULONG dwFlags;
    BSTR bstrPath;
    BSTR bstrMusic;
};

// What `IKdxChanger::Action` is asked to do; a producer's own `Action` takes the same codes
// (2 and 6).
constexpr ULONG kChangerCreateProducers = 0; // when none exist yet: producers and default bindings
constexpr ULONG kChangerDropProducers = 1;
constexpr ULONG kChangerNextPicture = 2;
constexpr ULONG kChangerClearWallpaper = 4;
constexpr ULONG kChangerRestoreWallpaper = 5; // the desktop settings found at start
constexpr ULONG kChangerTimeChanged = 6; // producers recompute their waits

// What ProcessNtfMessage and the wallpaper actions (4, 5) give when the desktop took no
// picture: none of its ways could be reached. The engine's error info says why, and the
// changer keeps that text (ChangerWallpaperProblem) until a picture is shown again.
constexpr HRESULT KDX_E_WALLPAPER_NOT_SET = static_cast<HRESULT>(0x8004A201u);

// The settings section of the changer and of its window.
inline constexpr const char* kChangerSection = "Wallpaper Changer";

// The tray program's window class (a second start finds it and ends), and the message it posts
// to every top-level window when an event of its engine showed no picture, the first time
// since one was shown: an open changer window tells the person why
// (ChangerWallpaperProblem).
inline constexpr const char* kChangerHostClass = "CorvaChangerMainWnd";
inline constexpr const char* kChangerProblemMessage = "KDX_CHANGER_PROBLEM_MESSAGE";

// Why the changer cannot show its pictures as the desktop's wallpaper, for a host to tell the
// person: what the engine met the last time an event showed no picture (the desktop took none,
// or the album had none to give) until one is shown again, else, when no way to the desktop
// exists at all, that; "" when nothing stands in the way.
std::string ChangerWallpaperProblem();

struct IKdxChangerEventProducer;
struct IKdxChangerImageConsumer;

struct IKdxChanger : public IUnknown {
    STDMETHOD(SetState)(ULONG dwState) PURE;
    STDMETHOD(GetState)(ULONG* pdwState) PURE;
    STDMETHOD(Action)(ULONG dwAction) PURE;
    STDMETHOD(GetProducer)(ULONG dwIndex, IKdxChangerEventProducer** ppProducer) PURE;
    STDMETHOD(GetOptions)(SKdxChangerOptions* pOptions) PURE;
    STDMETHOD(SetOptions)(SKdxChangerOptions* pOptions) PURE;
    STDMETHOD(GetOptionsStream)(IStream* pStream) PURE;
    STDMETHOD(SetOptionsStream)(IStream* pStream) PURE;
    STDMETHOD(SetNtfWindow)(HWND hwndNtf, UINT nNtfMsg, UINT nNtfStateMsg) PURE;
    STDMETHOD(ProcessNtfMessage)(UINT wParam, LONG_PTR lParam) PURE;
    STDMETHOD(ProcessMCIMessage)(UINT wParam, LONG_PTR lParam) PURE;
    STDMETHOD(SetSiteWindow)(HWND hwndSite) PURE;
    STDMETHOD(CreatePage)(HWND hwndParent, HWND* pwndPage) PURE;
    STDMETHOD(UpdateFromPage)(ULONG dwUpdate) PURE;
    STDMETHOD(GetPage)(HWND* phwndPage) PURE;

protected:
    ~IKdxChanger() = default;
};

struct IKdxChangerEventProducer : public IUnknown {
    STDMETHOD(SetConsumer)(IUnknown* pConsumer) PURE;
    STDMETHOD(SetState)(ULONG dwState) PURE;
    STDMETHOD(GetState)(ULONG* pdwState) PURE;
    STDMETHOD(Action)(ULONG dwAction) PURE;
    STDMETHOD(GetProperties)(SKdxChangerProducerProperties* pProps) PURE;
    STDMETHOD(EnumEvents)(ULONG* pdwCount, ULONG** ppdwIDs) PURE;
    STDMETHOD(GetEventDesc)(ULONG dwEventID, SKdxChangerEvent* pEvent) PURE;
    STDMETHOD(Configure)(HWND hwndParent, ULONG* pdwEventID, ULONG dwCfg) PURE;

protected:
    ~IKdxChangerEventProducer() = default;
};

struct IKdxChangerEventConsumer : public IUnknown {
    STDMETHOD(EventOccurred)(IUnknown* pProducer, ULONG dwEventID) PURE;

protected:
    ~IKdxChangerEventConsumer() = default;
};

struct IKdxChangerImageProducer : public IUnknown {
    STDMETHOD(GetActionDesc)(ULONG dwActionIndex, SKdxChangerImageActionDesc* pDesc) PURE;
    STDMETHOD(GetImage)(ULONG dwActionIndex, IKdxChangerImageConsumer* pConsumer) PURE;
    STDMETHOD(SetUrl)(BSTR bstrUrl) PURE;
    STDMETHOD(GetUrl)(BSTR* pbstrUrl) PURE;
    STDMETHOD(Configure)(HWND hwndParent, ULONG dwActionIndex) PURE;

protected:
    ~IKdxChangerImageProducer() = default;
};

struct IKdxChangerImageConsumer : public IUnknown {
    STDMETHOD(ImageArrived)(IUnknown* pProducer, SKdxChangerImage* pImage) PURE;

protected:
    ~IKdxChangerImageConsumer() = default;
};

template <> inline constexpr const IID* kInterfaceId<IKdxChanger> = &IID_IKdxChanger;
template <>
inline constexpr const IID* kInterfaceId<IKdxChangerEventProducer> = &IID_IKdxChangerEventProducer;
template <>
inline constexpr const IID* kInterfaceId<IKdxChangerEventConsumer> = &IID_IKdxChangerEventConsumer;
template <>
inline constexpr const IID* kInterfaceId<IKdxChangerImageProducer> = &IID_IKdxChangerImageProducer;
template <>
inline constexpr const IID* kInterfaceId<IKdxChangerImageConsumer> = &IID_IKdxChangerImageConsumer;
