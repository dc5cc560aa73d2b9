// player/engine/sound_event_hub.h
//
// The event hub of one frame and of each sound player: IEventSink receives an event as three
// values (code, parameter 1, parameter 2); IEventHub keeps a set of sinks and tells every
// one of them but the sender. CEventHub is the reusable implementation an object derives
// from; the object supplies IUnknown. Parameters are pointer-sized, as some events carry an
// address.
//
// Used on one thread (the frame's); no lock. A sink may advise or unadvise any sink, itself
// included, while it is told: Notify tells the sinks that were advised when it began.
#pragma once

#include "platform/ole/com_ptr.h"
#include "platform/ole/unknown.h"

#include <map>

extern const IID IID_IEventHub; // {4588FA5F-86E9-4B00-BB3B-B596CE4FA91B}
extern const IID IID_IEventSink; // {F5DA98BB-F741-47A6-8082-6C186255FD69}

struct IEventSink : IUnknown {
    STDMETHOD_(void, OnEvent)(DWORD event, DWORD_PTR param1, DWORD_PTR param2) PURE;

protected:
    ~IEventSink() = default;
};

struct IEventHub : IUnknown {
    // A sink already advised is not added twice.
    STDMETHOD_(void, Advise)(IEventSink* sink) PURE;
    // A sink not advised changes nothing.
    STDMETHOD_(void, Unadvise)(IEventSink* sink) PURE;
    // Tells every sink but the sender, in ascending order of the sink pointers.
    STDMETHOD_(void, Notify)
    (IEventSink* sender, DWORD event, DWORD_PTR param1, DWORD_PTR param2) PURE;

protected:
    ~IEventHub() = default;
};

template <> inline constexpr const IID* kInterfaceId<IEventHub> = &IID_IEventHub;
template <> inline constexpr const IID* kInterfaceId<IEventSink> = &IID_IEventSink;

class CEventHub : public IEventHub {
public:
    STDMETHODIMP_(void) Advise(IEventSink* sink) override;
    STDMETHODIMP_(void) Unadvise(IEventSink* sink) override;
    STDMETHODIMP_(void)
    Notify(IEventSink* sender, DWORD event, DWORD_PTR param1, DWORD_PTR param2) override;

protected:
    CEventHub() = default;
    ~CEventHub() = default;
    // Drops every sink (an owner's destruction).
    void UnadviseAll() { m_sinks.clear(); }

private:
    std::map<IEventSink*, ComPtr<IEventSink>> m_sinks; // one reference per advised sink
};
