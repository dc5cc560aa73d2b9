// tests/platform/ole/component_probe.cpp
//
// libComponentProbe.so: one class behind IComponentProbe and the four standard entry points
// of an in-process server, registered under the program identifier "Glimmora.ComponentProbe".
#include "tests/platform/ole/component_probe.h"

#include "platform/ole/class_factory.h"

#include <atomic>

namespace {

// Hands out probe objects and counts the live ones. A class request is looked up in kClasses,
// whose factory makes the probes; their constructor and destructor move g_alive, which Answer
// reports. The unload answer comes from the module runtime, not from this count.
std::atomic<LONG> g_alive { 0 };

class CComponentProbe final : public CRefCounted<Implements<IComponentProbe, IID_IComponentProbe>> {
public:
    CComponentProbe() { ++g_alive; }
    STDMETHODIMP Answer(LONG* plAnswer, LONG* plAlive) override
    {
        // Both pointers are checked before either is written, so a failing call changes neither.
        // The count includes the probe being asked: a sole probe gives 42 and 1.
        if (!plAnswer || !plAlive)
            return E_POINTER;
        *plAnswer = 42;
        *plAlive = g_alive.load();
        return S_OK;
    }

private:
    // Private, so outside code can neither delete a probe nor put one on the stack.
    ~CComponentProbe() override { --g_alive; }
    glimmora::CModuleObject m_alive;
};

const glimmora::ServerClassEntry kClasses[] = {
    { &CLSID_ComponentProbe, &glimmora::CreateComObject<glimmora::CClassFactory<CComponentProbe>> },
};

const glimmora::ServerClassRegistration kRegistration = {
    &CLSID_ComponentProbe,
    "Glimmora.ComponentProbe.1",
    "Glimmora.ComponentProbe",
    "Glimmora Component Probe",
    "Free",
    false,
    nullptr,
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(
    REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    // The 1 is the row count of kClasses and must grow with it.
    return glimmora::ServerGetClassObject(kClasses, 1, rclsid, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return glimmora::ModuleCanUnloadNow();
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer()
{
    // An address inside this library identifies its own file rather than the host program's.
    return glimmora::RegisterServerClass(kRegistration,
        glimmora::ModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer)));
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
{
    return glimmora::UnregisterServerClass(kRegistration);
}
