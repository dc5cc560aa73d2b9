// platform/ole/class_factory.h
//
// What an in-process server needs around its classes: the module's count of living objects
// and server locks (DllCanUnloadNow answers from it), CModuleObject to count an object in it,
// CClassFactory<T> making T objects, and ServerGetClassObject answering DllGetClassObject
// from a table of classes.
//
// The count is per module: this header's code is linked into each server library, so each
// has its own. Objects are made without letting an exception out: a class that cannot be
// allocated gives E_OUTOFMEMORY, and a T with an `HRESULT FinalConstruct()` is destroyed again
// when that fails.
#pragma once

#include "platform/ole/com_runtime.h"
#include "platform/ole/ref_counted.h"

#include <atomic>
#include <new>

namespace glimmora {

// The living objects and LockServer locks of this module.
LONG ModuleLockCount();
void ModuleLock();
void ModuleUnlock();
// S_OK when nothing of the module is alive or locked, else S_FALSE.
HRESULT ModuleCanUnloadNow();

// A member (or base) that counts its object as alive in the module for as long as it exists.
class CModuleObject {
public:
    CModuleObject() { ModuleLock(); }
    CModuleObject(const CModuleObject&) { ModuleLock(); }
    CModuleObject& operator=(const CModuleObject&) = default;
    ~CModuleObject() { ModuleUnlock(); }
};

// Makes a T (a CRefCounted class) and hands out the interface riid; the creator's reference
// is dropped, so the caller holds the only one.
template <class T> HRESULT CreateComObject(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    T* object = nullptr;
    try {
        object = new (std::nothrow) T();
    } catch (...) {
        object = nullptr;
    }
    if (!object)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    if constexpr (requires(T & t) { t.FinalConstruct(); })
        hr = object->FinalConstruct();
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

template <class T>
class CClassFactory final : public CRefCounted<Implements<IClassFactory, IID_IClassFactory>> {
public:
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_POINTER;
        *ppvObject = nullptr;
        if (pUnkOuter)
            return CLASS_E_NOAGGREGATION;
        return CreateComObject<T>(riid, ppvObject);
    }
    STDMETHODIMP LockServer(BOOL fLock) override
    {
        if (fLock)
            ModuleLock();
        else
            ModuleUnlock();
        return S_OK;
    }

private:
    CModuleObject m_alive;
};

// One class a server offers.
struct ServerClassEntry {
    const CLSID* clsid;
    HRESULT (*getFactory)(REFIID riid, void** ppv); // e.g. CreateComObject<CClassFactory<T>>
};

// DllGetClassObject over a table: CLASS_E_CLASSNOTAVAILABLE for a class not in it.
HRESULT ServerGetClassObject(
    const ServerClassEntry* table, size_t count, REFCLSID rclsid, REFIID riid, void** ppv);

} // namespace glimmora
