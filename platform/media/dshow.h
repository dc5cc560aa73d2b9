// platform/media/dshow.h
//
// The DirectShow filter graph as the product uses it: CoCreateInstance(CLSID_FilterGraph)
// answers IGraphBuilder, IMediaControl and IMediaEventEx of one graph; RenderFile builds the
// playback of a file, the control runs, pauses and stops it, and the event interface queues
// the graph's events (EC_COMPLETE at the end of the media, EC_ERRORABORT when playback fails,
// EC_PAUSED when a pause is in place) and posts the message given to SetNotifyWindow, with
// the caller's instance data as lParam, each time one is queued.
//
// The class object is registered with the component runtime when this layer is linked in
// (dshow.cpp), so the graph is created as on the platform. The interfaces declare only the
// methods the product calls; IMediaControl and IMediaEventEx are reached as IUnknown-derived
// interfaces (the automation part of the platform's versions is not offered).
#pragma once

#include "platform/ole/com_ptr.h"
#include "platform/ole/unknown.h"

using OAFilterState = LONG;
using OAEVENT = LONG_PTR;
using OAHWND = LONG_PTR;
using REFTIME = double;

// Graph states (IMediaControl::GetState).
enum _FilterState { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// Event codes.
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03
#define EC_PAUSED 0x0E
#define EC_STATE_CHANGE 0x32

// Results.
#define VFW_S_STATE_INTERMEDIATE (static_cast<HRESULT>(0x00040237))
#define VFW_E_UNKNOWN_FILE_TYPE (static_cast<HRESULT>(0x80040240u))
#define VFW_E_CANNOT_RENDER (static_cast<HRESULT>(0x80040218u))
#define VFW_E_WRONG_STATE (static_cast<HRESULT>(0x80040227u))

extern const CLSID CLSID_FilterGraph; // {E436EBB3-524F-11CE-9F53-0020AF0BA770}
extern const IID IID_IGraphBuilder; // {56A868A9-0AD4-11CE-B03A-0020AF0BA770}
extern const IID IID_IMediaControl; // {56A868B1-0AD4-11CE-B03A-0020AF0BA770}
extern const IID IID_IMediaEvent; // {56A868B6-0AD4-11CE-B03A-0020AF0BA770}
extern const IID IID_IMediaEventEx; // {56A868C0-0AD4-11CE-B03A-0020AF0BA770}

struct IGraphBuilder : public IUnknown {
    // Builds the playback of one file; a second call on the same graph is VFW_E_WRONG_STATE.
    // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a missing file, VFW_E_UNKNOWN_FILE_TYPE for
    // one nothing plays, VFW_E_CANNOT_RENDER when no playback can be made at all.
    STDMETHOD(RenderFile)(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) PURE;

protected:
    ~IGraphBuilder() = default;
};

struct IMediaControl : public IUnknown {
    STDMETHOD(Run)() PURE;
    STDMETHOD(Pause)() PURE;
    // Stops and goes back to the start of the media.
    STDMETHOD(Stop)() PURE;
    STDMETHOD(GetState)(LONG msTimeout, OAFilterState* pfs) PURE;

protected:
    ~IMediaControl() = default;
};

struct IMediaEvent : public IUnknown {
    // The oldest queued event; E_ABORT when none arrives within msTimeout.
    STDMETHOD(GetEvent)
    (long* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, long msTimeout) PURE;
    STDMETHOD(FreeEventParams)(long lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) PURE;

protected:
    ~IMediaEvent() = default;
};

struct IMediaEventEx : public IMediaEvent {
    // hwnd 0 stops the posting.
    STDMETHOD(SetNotifyWindow)(OAHWND hwnd, long lMsg, LONG_PTR lInstanceData) PURE;

protected:
    ~IMediaEventEx() = default;
};

template <> inline constexpr const IID* kInterfaceId<IGraphBuilder> = &IID_IGraphBuilder;
template <> inline constexpr const IID* kInterfaceId<IMediaControl> = &IID_IMediaControl;
template <> inline constexpr const IID* kInterfaceId<IMediaEvent> = &IID_IMediaEvent;
template <> inline constexpr const IID* kInterfaceId<IMediaEventEx> = &IID_IMediaEventEx;
