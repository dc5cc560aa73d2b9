// platform/ole/com_runtime.h
//
// The component runtime: per-thread initialisation, class objects and instances created by
// class identifier through the registry's HKCR\CLSID\{...}\InprocServer32 and the module it
// names, the unloading of modules that say they can go, the program-identifier look-up, the
// registration conventions of an in-process server (DllRegisterServer writes the shape
// below, DllUnregisterServer removes it) and the per-thread error information.
//
// Where a module is looked for: the InprocServer32 value is a bare library name ("CorvaCnv",
// "CorvaCnv.dll" or "libCorvaCnv.so"), found beside the module that holds this runtime by the
// kernel layer's LoadLibrary rules, or a full path, which is accepted only when the file
// really lies in that same folder (ComRuntimeLibraryPath explains why).
#pragma once

#include "platform/ole/com_ptr.h"
#include "platform/ole/unknown.h"
#include "platform/ole/variant.h"

#include <string>

// Class contexts.
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL                                                                                 \
    (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// Thread models of CoInitializeEx.
#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_DISABLE_OLE1DDE 0x4u
#define COINIT_SPEED_OVER_MEMORY 0x8u

// Results of the runtime.
#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0u))
#define CO_E_DLLNOTFOUND (static_cast<HRESULT>(0x800401F8u))
#define CO_E_ERRORINDLL (static_cast<HRESULT>(0x800401F9u))
#define RPC_E_CHANGED_MODE (static_cast<HRESULT>(0x80010106u))
#define REGDB_E_READREGDB (static_cast<HRESULT>(0x80040150u))
#define REGDB_E_WRITEREGDB (static_cast<HRESULT>(0x80040151u))
#define REGDB_E_IIDNOTREG (static_cast<HRESULT>(0x80040155u))
#define SELFREG_E_TYPELIB (static_cast<HRESULT>(0x80040200u))
#define SELFREG_E_CLASS (static_cast<HRESULT>(0x80040201u))

// {00000001-0000-0000-C000-000000000046} is declared in unknown.h.
struct IClassFactory : public IUnknown {
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) PURE;
    STDMETHOD(LockServer)(BOOL fLock) PURE;

protected:
    ~IClassFactory() = default;
};
using LPCLASSFACTORY = IClassFactory*;
template <> inline constexpr const IID* kInterfaceId<IClassFactory> = &IID_IClassFactory;

// The entry points an in-process server exports (extern "C", plain names).
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using LPFNCANUNLOADNOW = HRESULT (*)();
using LPFNREGISTERSERVER = HRESULT (*)();

// Initialisation is counted per thread: the first call gives S_OK, each further one with the
// same model S_FALSE (and needs its CoUninitialize too), one with the other model
// RPC_E_CHANGED_MODE and is not counted. When the last initialised thread of the process
// uninitialises, the modules that can unload are unloaded.
HRESULT CoInitialize(LPVOID pvReserved);
HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void CoUninitialize();

// Only in-process servers exist: a context without CLSCTX_INPROC_SERVER gives
// REGDB_E_CLASSNOTREG, as does a class without an InprocServer32 library. The calling thread
// must be initialised (CO_E_NOTINITIALIZED). A library that cannot be loaded gives the load
// error as an HRESULT (HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) for a missing file), one
// without DllGetClassObject CO_E_ERRORINDLL, a full path outside the runtime's folder
// E_ACCESSDENIED. *ppv is null on every failure.
HRESULT CoGetClassObject(
    REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
HRESULT CoCreateInstance(
    REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

// Class objects a layer of this process offers without a server module (the media layer's
// filter graph): CoGetClassObject asks them before the registry. Registration is
// process-wide and lasts until revoked; the table holds one reference on the object.
// E_INVALIDARG for a null object or cookie pointer.
#define REGCLS_SINGLEUSE 0x0u
#define REGCLS_MULTIPLEUSE 0x1u
HRESULT CoRegisterClassObject(
    REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister);
// E_INVALIDARG for a cookie that names nothing registered.
HRESULT CoRevokeClassObject(DWORD dwRegister);

// Asks every loaded server module DllCanUnloadNow and lets go of those answering S_OK: their
// library reference is freed and the next creation loads and asks them anew (their code
// stays mapped; com_runtime.cpp says why).
void CoFreeUnusedLibraries();
void CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD dwReserved);

// HKCR\<ProgID>\CLSID default value. REGDB_E_CLASSNOTREG when missing, CO_E_CLASSSTRING when
// it does not read as a class identifier.
HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
HRESULT CLSIDFromProgID(LPCSTR lpszProgID, LPCLSID lpclsid);

// ---- error information (per thread)
struct IErrorInfo : public IUnknown {
    STDMETHOD(GetGUID)(GUID* pGUID) PURE;
    STDMETHOD(GetSource)(BSTR* pBstrSource) PURE;
    STDMETHOD(GetDescription)(BSTR* pBstrDescription) PURE;
    STDMETHOD(GetHelpFile)(BSTR* pBstrHelpFile) PURE;
    STDMETHOD(GetHelpContext)(DWORD* pdwHelpContext) PURE;

protected:
    ~IErrorInfo() = default;
};
struct ICreateErrorInfo : public IUnknown {
    STDMETHOD(SetGUID)(REFGUID rguid) PURE;
    STDMETHOD(SetSource)(LPOLESTR szSource) PURE;
    STDMETHOD(SetDescription)(LPOLESTR szDescription) PURE;
    STDMETHOD(SetHelpFile)(LPOLESTR szHelpFile) PURE;
    STDMETHOD(SetHelpContext)(DWORD dwHelpContext) PURE;

protected:
    ~ICreateErrorInfo() = default;
};
struct ISupportErrorInfo : public IUnknown {
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) PURE;

protected:
    ~ISupportErrorInfo() = default;
};
extern const IID IID_IErrorInfo; // {1CF2B120-547D-101B-8E65-08002B2BC0C8}
extern const IID IID_ICreateErrorInfo; // {22F03340-547D-101B-8E65-08002B2BC0C8}
extern const IID IID_ISupportErrorInfo; // {DF0B3D60-548F-101B-8E65-08002B2BC0C8}
template <> inline constexpr const IID* kInterfaceId<IErrorInfo> = &IID_IErrorInfo;
template <> inline constexpr const IID* kInterfaceId<ICreateErrorInfo> = &IID_ICreateErrorInfo;
template <> inline constexpr const IID* kInterfaceId<ISupportErrorInfo> = &IID_ISupportErrorInfo;

// A new error object, filled through ICreateErrorInfo and read through IErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// The thread's error object: SetErrorInfo replaces it (null clears it); GetErrorInfo hands it
// over and clears it, S_FALSE with null when there is none. dwReserved must be 0.
HRESULT SetErrorInfo(DWORD dwReserved, IErrorInfo* perrinfo);
HRESULT GetErrorInfo(DWORD dwReserved, IErrorInfo** pperrinfo);

namespace glimmora {

// One class of an in-process server as DllRegisterServer writes it:
//   HKCR\<progId>                 default = description, CLSID\ default = the class id
//   HKCR\<versionIndependent>     the same, when it differs from progId
//   HKCR\CLSID\{class id}         default = description (the key is replaced wholesale)
//     ProgID, VersionIndependentProgID, Programmable (when asked), TypeLib (when given),
//     InprocServer32              default = the library's full path, ThreadingModel
struct ServerClassRegistration {
    const CLSID* clsid;
    const char* progId; // may be null: no program identifier
    const char* versionIndependentProgId; // null: the same as progId
    const char* description;
    const char* threadingModel; // "Free", "Apartment", "Both"
    bool programmable;
    const GUID* typeLib; // may be null
};
// Writes one class for the library at modulePath. S_OK or SELFREG_E_CLASS.
HRESULT RegisterServerClass(const ServerClassRegistration& entry, const std::string& modulePath);
// Removes the class key and the program-identifier keys (HKCR\CLSID itself stays). S_OK also
// when they were not there.
HRESULT UnregisterServerClass(const ServerClassRegistration& entry);

// The full path of the module (program or shared library) whose code holds address; what a
// server's DllRegisterServer writes as its InprocServer32. Takes no reference on the module.
std::string ModulePathOfAddress(const void* address);

// What regsvr32 does: loads the library as CoCreateInstance would find a bare name, calls its
// DllRegisterServer (or DllUnregisterServer) and frees it again. The load error as an HRESULT,
// CO_E_ERRORINDLL when the entry point is missing, else the entry point's result.
HRESULT RegisterServerModule(const char* libraryName, bool unregister);

// The library file an InprocServer32 value names, as the runtime would load it, or the
// refusal: E_ACCESSDENIED for a path outside the runtime's folder, REGDB_E_CLASSNOTREG for an
// empty value.
HRESULT ComRuntimeLibraryPath(const std::string& inprocServer, std::string& path);

// The number of server modules the runtime holds loaded (for tests and diagnostics).
size_t ComRuntimeLoadedModuleCount();

} // namespace glimmora
