// platform/ole/global_interface_table.h
//
// The standard global interface table: an interface registered under a cookie can be taken
// out again from any thread. Components here have no apartments, so the table hands out the
// registered pointer itself (with a reference) rather than a marshalled proxy.
#pragma once

#include "platform/ole/guid.h"
#include "platform/ole/unknown.h"

struct IGlobalInterfaceTable : IUnknown {
    STDMETHOD(RegisterInterfaceInGlobal)(IUnknown* unknown, REFIID riid, DWORD* cookie) PURE;
    STDMETHOD(RevokeInterfaceFromGlobal)(DWORD cookie) PURE;
    // E_INVALIDARG for a cookie not registered (or revoked).
    STDMETHOD(GetInterfaceFromGlobal)(DWORD cookie, REFIID riid, void** object) PURE;
};

// {00000146-0000-0000-C000-000000000046}
extern const IID IID_IGlobalInterfaceTable;

// A new table (CLSID_StdGlobalInterfaceTable); it keeps one reference to each registered
// interface until revoked or until the table goes.
HRESULT CreateGlobalInterfaceTable(IGlobalInterfaceTable** table);
