// platform/ole/class_factory.cpp
//
// The module's object count and the class-table look-up of an in-process server.
#include "platform/ole/class_factory.h"

namespace glimmora {

namespace {

std::atomic<LONG> g_moduleCount { 0 }; // living objects plus server locks of this module

} // namespace

LONG ModuleLockCount()
{
    return g_moduleCount.load(std::memory_order_acquire);
}

void ModuleLock()
{
    g_moduleCount.fetch_add(1, std::memory_order_acq_rel);
}

void ModuleUnlock()
{
    const LONG before = g_moduleCount.fetch_sub(1, std::memory_order_acq_rel);
    GLIMMORA_ASSERT(before > 0);
}

HRESULT ModuleCanUnloadNow()
{
    return ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT ServerGetClassObject(
    const ServerClassEntry* table, size_t count, REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (*table[i].clsid == rclsid)
            return table[i].getFactory(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace glimmora
