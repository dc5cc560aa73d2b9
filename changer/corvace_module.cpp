// changer/corvace_module.cpp
//
// libCorvace.so, the changer engine deliverable: the changer folder's static library linked
// whole, and the four standard entry points of an in-process server, the only names the module
// exports. No exception leaves them.
#include "changer/corvace_server.h"
#include "platform/ole/com_runtime.h"

#define CORVACE_EXPORT extern "C" __attribute__((visibility("default")))

CORVACE_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    try {
        return CorvaceGetClassObject(rclsid, riid, ppv);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

CORVACE_EXPORT HRESULT DllCanUnloadNow()
{
    return CorvaceCanUnloadNow();
}

CORVACE_EXPORT HRESULT DllRegisterServer()
{
    try {
        return CorvaceRegisterServer(
            glimmora::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer)));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

CORVACE_EXPORT HRESULT DllUnregisterServer()
{
    try {
        return CorvaceUnregisterServer();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
