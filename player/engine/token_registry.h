// player/engine/token_registry.h
//
// Templates of status texts and captions: plain text with tokens in angle brackets, a token
// being a name of parts joined by dots ("[<List.Current> of <List.Count>]"). Token providers
// each know some names; a frame's token registry keeps them, and ExpandTemplate replaces every
// token by what the first answering provider says (providers asked in ascending order of
// their address). A token nobody answers expands to nothing and takes the blanks or line
// break before it along. Used on the frame's thread only.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/ole/guid.h"
#include "platform/ole/unknown.h"

#include <vector>

using TokenParts = std::vector<CString>;

struct ITokenProvider : IUnknown {
    // TRUE when the provider answered; it may have written into value either way.
    STDMETHOD_(BOOL, ResolveToken)(const TokenParts& parts, CString& value) PURE;

protected:
    virtual ~ITokenProvider() = default;
};

extern const IID IID_ITokenRegistry; // {8EEE91F2-0333-4905-B97C-42B07A0C3F6B}

struct ITokenRegistry : IUnknown {
    // A provider already registered is not added again; E_INVALIDARG for null.
    STDMETHOD(AddProvider)(ITokenProvider* provider) PURE;
    STDMETHOD_(void, RemoveProvider)(ITokenProvider* provider) PURE;
    STDMETHOD_(void, Clear)() PURE;
    STDMETHOD_(void, Resolve)(const TokenParts& parts, CString& value) PURE;

protected:
    virtual ~ITokenRegistry() = default;
};

HRESULT CreateTokenRegistry(ITokenRegistry** registry);

// Appends the name's non-empty dot-separated pieces to parts; nothing for null.
void SplitTokenName(LPCSTR name, TokenParts& parts);

// Appends the expansion of templ to out, then trims blanks, line feeds and carriage returns
// from both ends of out. Nothing at all for a null registry or template.
void ExpandTemplate(ITokenRegistry* registry, LPCSTR templ, CString& out);
