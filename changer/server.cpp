// changer/server.cpp
//
// The changer's identifiers, its class factories and its registration.
#include "changer/corvace_server.h"

#include "changer/internal/album_producer.h"
#include "changer/internal/engine.h"
#include "changer/internal/producers.h"
#include "platform/win32/registry/registry.h"

// Defines the changer's COM identifiers and connects them to object creation and to the registry.
// A class request goes through CorvaceGetClassObject to kClasses, whose entries create a factory;
// the engine's factory hands out the shared engine, while the producers use the general class
// factory. Registration walks a second table, kRegistrations, and then writes the type library
// key. The two tables must list the same classes, and registration that fails on a class or on
// that key is undone through CorvaceUnregisterServer.
const GUID LIBID_CORVACELib
    = { 0x8054E333, 0xAFCC, 0x11D4, { 0xB6, 0x8D, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0xC8 } };
// Clients find interfaces by these exact values, so changing one cuts off programs built with the
// old value.
const IID IID_IKdxChanger
    = { 0x8054E342, 0xAFCC, 0x11D4, { 0xB6, 0x8D, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0xC8 } };
const IID IID_IKdxChangerEventProducer
    = { 0x75812160, 0xAFD9, 0x11D4, { 0xB6, 0x8D, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0xC8 } };
const IID IID_IKdxChangerEventConsumer
    = { 0x75812161, 0xAFD9, 0x11D4, { 0xB6, 0x8D, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0xC8 } };
const IID IID_IKdxChangerImageProducer
    = { 0x3010FC30, 0xBBC0, 0x11D4, { 0xB6, 0x90, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0xC8 } };
const IID IID_IKdxChangerImageConsumer
    = { 0x327AC340, 0xBBCF, 0x11D4, { 0xB6, 0x90, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0xC8 } };
const CLSID CLSID_KdxChanger
    = { 0x8054E343, 0xAFCC, 0x11D4, { 0xB6, 0x8D, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0xC8 } };
const CLSID CLSID_KdxChangerPeriodicProducer
    = { 0x96548CF8, 0x0AC9, 0x4F90, { 0x99, 0x2D, 0x76, 0x5D, 0x49, 0x67, 0x58, 0xE6 } };
const CLSID CLSID_KdxChangerCalendarProducer
    = { 0xD04AF22B, 0x4960, 0x446C, { 0xBA, 0x7E, 0x7B, 0x5C, 0x8F, 0xA8, 0xB5, 0x19 } };
const CLSID CLSID_KdxChangerAlbumProducer
    = { 0xAAF9C000, 0xC52F, 0x11D4, { 0xB6, 0x92, 0x00, 0x10, 0x4B, 0x7A, 0x6B, 0xC8 } };

namespace corvace {

// Creates the object directly, without going through the registry, so it works even when the class
// is not registered. For another class the caller's pointer is left as it was.
HRESULT MakeKnownImageProducer(REFCLSID clsid, ComPtr<IKdxChangerImageProducer>& producer)
{
    if (clsid != CLSID_KdxChangerAlbumProducer)
        return REGDB_E_CLASSNOTREG;
    return glimmora::CreateComObject<KdxChangerAlbumProducer>(
        IID_IKdxChangerImageProducer, reinterpret_cast<void**>(producer.ReleaseAndGetAddressOf()));
}

namespace {

// Every creation request gets the module's one engine.
class CEngineFactory final : public CRefCounted<Implements<IClassFactory, IID_IClassFactory>> {
public:
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override
    {
        // The result is nulled before any other check, so the early aggregation failure also
        // leaves a null pointer behind.
        if (!ppvObject)
            return E_POINTER;
        *ppvObject = nullptr;
        if (pUnkOuter)
            return CLASS_E_NOAGGREGATION;
        return GetChangerEngine(riid, ppvObject);
    }
    STDMETHODIMP LockServer(BOOL fLock) override
    {
        // By the COM contract each lock needs a matching unlock; a lock left over would keep the
        // module's count raised.
        if (fLock)
            glimmora::ModuleLock();
        else
            glimmora::ModuleUnlock();
        return S_OK;
    }

private:
    glimmora::CModuleObject m_alive;
};

using glimmora::CClassFactory;
using glimmora::CreateComObject;

// Entries create factories, not the objects themselves. The engine needs its own factory because a
// general one would make a new engine per request.
const glimmora::ServerClassEntry kClasses[] = {
    { &CLSID_KdxChanger, &CreateComObject<CEngineFactory> },
    { &CLSID_KdxChangerPeriodicProducer,
        &CreateComObject<CClassFactory<KdxChangerPeriodicProducer>> },
    { &CLSID_KdxChangerCalendarProducer,
        &CreateComObject<CClassFactory<KdxChangerCalendarProducer>> },
    { &CLSID_KdxChangerAlbumProducer, &CreateComObject<CClassFactory<KdxChangerAlbumProducer>> },
};

// Unregistering walks this table too, so dropping an entry leaves the keys of an earlier
// registration in place. "Apartment" makes COM create the objects in a single-threaded apartment
// and marshal calls from other apartments.
const glimmora::ServerClassRegistration kRegistrations[] = {
    { &CLSID_KdxChanger, "Glimmora.Changer", nullptr, "Glimmora Wallpaper Changer", "Apartment",
        false, &LIBID_CORVACELib },
    { &CLSID_KdxChangerPeriodicProducer, "Glimmora.ChangerPeriodicProducer", nullptr,
        "Glimmora Wallpaper Changer Periodic Producer", "Apartment", false, &LIBID_CORVACELib },
    { &CLSID_KdxChangerCalendarProducer, "Glimmora.ChangerCalendarProducer", nullptr,
        "Glimmora Wallpaper Changer Calendar Producer", "Apartment", false, &LIBID_CORVACELib },
    { &CLSID_KdxChangerAlbumProducer, "Glimmora.ChangerAlbumProducer", nullptr,
        "Glimmora Wallpaper Changer Album Producer", "Apartment", false, &LIBID_CORVACELib },
};

// The text form of LIBID_CORVACELib; the two must change together, or the classes would refer to a
// type library registered under another identifier.
constexpr const char* kTypeLibKey = "TypeLib\\{8054E333-AFCC-11D4-B68D-00104B7A6BC8}";

} // namespace

} // namespace corvace

HRESULT CorvaceGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return glimmora::ServerGetClassObject(
        corvace::kClasses, std::size(corvace::kClasses), rclsid, riid, ppv);
}

HRESULT CorvaceCanUnloadNow()
{
    return glimmora::ModuleCanUnloadNow();
}

HRESULT CorvaceRegisterServer(const std::string& modulePath)
{
    try {
        for (const auto& entry : corvace::kRegistrations) {
            const HRESULT hr = glimmora::RegisterServerClass(entry, modulePath);
            if (FAILED(hr)) {
                // Undoes the whole table, not just the entries done so far: if the third fails,
                // the fourth is unregistered as well. The original failure is returned, whatever
                // the undoing gives.
                CorvaceUnregisterServer();
                return hr;
            }
        }
        HKEY key = nullptr;
        const std::string version = std::string(corvace::kTypeLibKey) + "\\1.0";
        // RegCreateKeyEx also creates missing parent keys, so the library's own key comes into
        // being along with its version key.
        if (RegCreateKeyEx(HKEY_CLASSES_ROOT, version.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                nullptr, &key, nullptr)
            != ERROR_SUCCESS) {
            CorvaceUnregisterServer();
            return SELFREG_E_TYPELIB;
        }
        const char help[] = "Corvace 1.0 Type Library";
        // A null name sets the key's default value. REG_SZ data counts its terminating null, which
        // sizeof includes: 24 characters make 25 bytes.
        RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(help), sizeof help);
        RegCloseKey(key);
        return S_OK;
    } catch (...) {
        // Building the strings can throw, and a COM registration call must report through its
        // HRESULT rather than let an exception out.
        return E_OUTOFMEMORY;
    }
}

HRESULT CorvaceUnregisterServer()
{
    HRESULT result = S_OK;
    for (const auto& entry : corvace::kRegistrations) {
        // A failure does not stop the loop, so the other classes are still removed. If the first
        // and third fail, the third's code is returned.
        const HRESULT hr = glimmora::UnregisterServerClass(entry);
        if (FAILED(hr))
            result = hr;
    }
    const std::string version = std::string(corvace::kTypeLibKey) + "\\1.0";
    // RegDeleteKey refuses a key that has subkeys, so the version goes before its parent. Neither
    // result counts, so missing keys do not turn a cleanup after a partial registration into a
    // failure.
    RegDeleteKey(HKEY_CLASSES_ROOT, version.c_str());
    RegDeleteKey(HKEY_CLASSES_ROOT, corvace::kTypeLibKey);
    return result;
}
