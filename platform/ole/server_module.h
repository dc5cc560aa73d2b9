// platform/ole/server_module.h
//
// The four entry points every in-process server module exports (DllGetClassObject,
// DllCanUnloadNow, DllRegisterServer, DllUnregisterServer), written once: a module names its
// own four functions and this defines the exported ones over them, with the module's own path
// for registration and no exception leaving the module. They are the only names a module
// exports; everything else is built hidden.
#pragma once

#include "platform/ole/com_runtime.h"

// Turns four functions of a module into C-linkage entry points that pass their arguments on and
// hand the HRESULT back unchanged. The export macro does two separate jobs: extern "C" keeps the
// name unmangled, so a lookup by the plain name finds it, and default visibility keeps the symbol
// exported in a build that hides the rest. Losing either one would make that lookup fail. The
// second macro puts this prefix on each function it defines.
#define GLIMMORA_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

// Expand this at global scope in just one source file of a module, since a second expansion would
// define the same functions again. The arguments are pasted in as the callee, so qualified names
// work. DllRegisterServer passes its own address to find the path, so no module has to supply one,
// and the lookup sits inside the try so that a throw there is caught too. Each catch reports
// E_OUTOFMEMORY whatever was thrown: a getClassObject that throws some other error still yields
// that code, so a function with a more exact failure to report must return it.
#define GLIMMORA_INPROC_SERVER_ENTRY_POINTS(                                                       \
    getClassObject, canUnloadNow, registerServer, unregisterServer)                                \
    GLIMMORA_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)    \
    {                                                                                              \
        try {                                                                                      \
            return getClassObject(rclsid, riid, ppv);                                              \
        } catch (...) {                                                                            \
            return E_OUTOFMEMORY;                                                                  \
        }                                                                                          \
    }                                                                                              \
    GLIMMORA_SERVER_EXPORT HRESULT DllCanUnloadNow()                                               \
    {                                                                                              \
        return canUnloadNow();                                                                     \
    }                                                                                              \
    GLIMMORA_SERVER_EXPORT HRESULT DllRegisterServer()                                             \
    {                                                                                              \
        try {                                                                                      \
            return registerServer(                                                                 \
                glimmora::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer))); \
        } catch (...) {                                                                            \
            return E_OUTOFMEMORY;                                                                  \
        }                                                                                          \
    }                                                                                              \
    GLIMMORA_SERVER_EXPORT HRESULT DllUnregisterServer()                                           \
    {                                                                                              \
        try {                                                                                      \
            return unregisterServer();                                                             \
        } catch (...) {                                                                            \
            return E_OUTOFMEMORY;                                                                  \
        }                                                                                          \
    }
