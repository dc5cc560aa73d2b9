// player/engine/show_source.h
//
// The show source: which show a player frame plays. It holds the show's path (in a player
// copy the program's own file, whatever it is told), opens and closes the show database,
// and describes a show in one line for the show chooser (GetShowSummary). The frame's views
// are made by CreateViews once the windows exist; until then it answers E_NOTIMPL.
#pragma once

#include "player/engine/show_database.h"

#include <vector>

struct ViewEntry {
    DWORD kind = 0; // 0 image view, 1 thumbnail list view
    ComPtr<IUnknown> view;
    ComPtr<IUnknown> player;
};

// Reached as an object's main interface, never through QueryInterface.
struct IShowSource : IUnknown {
    STDMETHOD(SetPath)(LPCSTR path) PURE;
    STDMETHOD_(void, Stop)() PURE;
    STDMETHOD_(BYTE, UsesIniSettings)() PURE;
    STDMETHOD(Open)(LPCSTR path) PURE;
    STDMETHOD_(void, Close)() PURE;
    STDMETHOD_(BYTE, IsOpen)() PURE;
    STDMETHOD_(void, GetPath)(CString& path) PURE;
    STDMETHOD(CreateViews)(std::vector<ViewEntry>& views) PURE;

protected:
    virtual ~IShowSource() = default;
};

HRESULT CreateShowSource(IShowSource** source);

// "<title> [Created by <author> at <date>]" (or "[Created at <date>]", "<Unknown>" for an
// empty title) from the show's S_GENERAL; text unchanged when the show has no readable one.
HRESULT GetShowSummary(LPCSTR path, CString& text);

// The player's texts.
inline constexpr char kTextUnknownTitle[] = "<Unknown>";
inline constexpr char kTextCreatedBy[] = "Created by %s at %s";
inline constexpr char kTextCreatedAt[] = "Created at %s";
