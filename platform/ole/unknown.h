// platform/ole/unknown.h
//
// IUnknown, the COM result codes the storage and stream code returns, and the method macros
// component code is written with. Objects implement IUnknown through CRefCounted
// (ref_counted.h) and are held through ComPtr (com_ptr.h).
//
// Interfaces are abstract classes whose virtual methods are declared in COM slot order. They
// have no virtual destructor (that would add a slot); an object is destroyed by its own
// Release, through its implementation class.
#pragma once

#include "platform/ole/guid.h"
#include "platform/win32/kernel/kernel.h"

#define STDMETHODCALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0

// Storage and stream results.
#define STG_E_INVALIDFUNCTION (static_cast<HRESULT>(0x80030001u))
#define STG_E_FILENOTFOUND (static_cast<HRESULT>(0x80030002u))
#define STG_E_PATHNOTFOUND (static_cast<HRESULT>(0x80030003u))
#define STG_E_TOOMANYOPENFILES (static_cast<HRESULT>(0x80030004u))
#define STG_E_ACCESSDENIED (static_cast<HRESULT>(0x80030005u))
#define STG_E_INVALIDHANDLE (static_cast<HRESULT>(0x80030006u))
#define STG_E_INSUFFICIENTMEMORY (static_cast<HRESULT>(0x80030008u))
#define STG_E_INVALIDPOINTER (static_cast<HRESULT>(0x80030009u))
#define STG_E_NOMOREFILES (static_cast<HRESULT>(0x80030012u))
#define STG_E_DISKISWRITEPROTECTED (static_cast<HRESULT>(0x80030013u))
#define STG_E_SEEKERROR (static_cast<HRESULT>(0x80030019u))
#define STG_E_WRITEFAULT (static_cast<HRESULT>(0x8003001Du))
#define STG_E_READFAULT (static_cast<HRESULT>(0x8003001Eu))
#define STG_E_SHAREVIOLATION (static_cast<HRESULT>(0x80030020u))
#define STG_E_LOCKVIOLATION (static_cast<HRESULT>(0x80030021u))
#define STG_E_FILEALREADYEXISTS (static_cast<HRESULT>(0x80030050u))
#define STG_E_INVALIDPARAMETER (static_cast<HRESULT>(0x80030057u))
#define STG_E_MEDIUMFULL (static_cast<HRESULT>(0x80030070u))
#define STG_E_INVALIDHEADER (static_cast<HRESULT>(0x800300FBu))
#define STG_E_INVALIDNAME (static_cast<HRESULT>(0x800300FCu))
#define STG_E_UNKNOWN (static_cast<HRESULT>(0x800300FDu))
#define STG_E_UNIMPLEMENTEDFUNCTION (static_cast<HRESULT>(0x800300FEu))
#define STG_E_INVALIDFLAG (static_cast<HRESULT>(0x800300FFu))
#define STG_E_REVERTED (static_cast<HRESULT>(0x80030102u))
#define STG_E_CANTSAVE (static_cast<HRESULT>(0x80030103u))
#define STG_E_OLDFORMAT (static_cast<HRESULT>(0x80030104u))
#define STG_E_DOCFILECORRUPT (static_cast<HRESULT>(0x80030109u))

// {00000000-0000-0000-C000-000000000046}
extern const IID IID_IUnknown;
// {00000001-0000-0000-C000-000000000046}
extern const IID IID_IClassFactory;

struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

// The identifier QueryInterface answers an interface by, declared beside each interface that
// has one; ComPtr::As<I>() reads it. An interface without one (reached only as an object's
// IUnknown) keeps the null default, and As<I>() then does not compile.
template <class I> inline constexpr const IID* kInterfaceId = nullptr;
template <> inline constexpr const IID* kInterfaceId<IUnknown> = &IID_IUnknown;
