// filters/corvacnv_module.cpp
//
// libCorvaCnv.so, the filter library deliverable: the filters folder's static library linked
// whole, and the four standard entry points of an in-process server, the only names the module
// exports. No exception leaves them.
#include "filters/corvacnv_server.h"
#include "platform/ole/com_runtime.h"

#define CORVACNV_EXPORT extern "C" __attribute__((visibility("default")))

CORVACNV_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    try {
        return CorvaCnvGetClassObject(rclsid, riid, ppv);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

CORVACNV_EXPORT HRESULT DllCanUnloadNow()
{
    return CorvaCnvCanUnloadNow();
}

CORVACNV_EXPORT HRESULT DllRegisterServer()
{
    try {
        return CorvaCnvRegisterServer(
            glimmora::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer)));
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

CORVACNV_EXPORT HRESULT DllUnregisterServer()
{
    try {
        return CorvaCnvUnregisterServer();
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
