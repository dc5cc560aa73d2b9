// platform/ole/com_runtime.cpp
//
// The component runtime: thread initialisation counts, the table of loaded server modules
// (each loaded once per process and held until it says it can unload), class objects through
// the registry, registration helpers for servers, and per-thread error objects.
#include "platform/ole/com_runtime.h"

#include "platform/ole/ref_counted.h"
#include "platform/win32/registry/registry.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <new>
#include <vector>

const IID IID_IErrorInfo
    = { 0x1CF2B120, 0x547D, 0x101B, { 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xC0, 0xC8 } };
const IID IID_ICreateErrorInfo
    = { 0x22F03340, 0x547D, 0x101B, { 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xC0, 0xC8 } };
const IID IID_ISupportErrorInfo
    = { 0xDF0B3D60, 0x548F, 0x101B, { 0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xC0, 0xC8 } };

namespace {

// ---- thread initialisation

struct ThreadInit {
    int count = 0; // CoInitialize calls not yet matched by CoUninitialize
    DWORD model = 0; // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED
};
thread_local ThreadInit t_init;

std::mutex g_initMutex; // guards g_initThreads
int g_initThreads = 0; // threads whose count is above 0

// ---- loaded server modules

struct ServerModule {
    HMODULE module; // one LoadLibrary reference, released when the module unloads
    LPFNGETCLASSOBJECT getClassObject;
    LPFNCANUNLOADNOW canUnloadNow; // may be null: such a module stays until the process ends
};

// Recursive: a server may create another class from inside DllGetClassObject.
std::recursive_mutex g_modulesMutex; // guards Modules()
std::map<std::string, ServerModule>& Modules()
{
    static auto* modules = new std::map<std::string, ServerModule>;
    return *modules;
}

// ---- class objects registered by this process

struct RegisteredClass {
    CLSID clsid;
    IUnknown* object; // one reference, released on revocation
};
std::mutex g_registeredMutex; // guards Registered() and g_nextCookie
std::map<DWORD, RegisteredClass>& Registered()
{
    static auto* registered = new std::map<DWORD, RegisteredClass>;
    return *registered;
}
DWORD g_nextCookie = 1;

// The registered class object answering riid, with a reference, or null.
HRESULT RegisteredClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    ComPtr<IUnknown> object;
    {
        std::lock_guard<std::mutex> lock(g_registeredMutex);
        for (const auto& [cookie, entry] : Registered())
            if (entry.clsid == rclsid) {
                object = ComPtr<IUnknown>(entry.object);
                break;
            }
    }
    if (!object)
        return REGDB_E_CLASSNOTREG;
    return object->QueryInterface(riid, ppv);
}

std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The product's libraries folder seen from the module this runtime is linked into (the
// program, or the library that carries the runtime): that module's own folder when built,
// lib/glimmora/ of its prefix when installed.
std::string RuntimeFolder()
{
    return glimmora::InstallLayoutOfAddress(reinterpret_cast<const void*>(&RuntimeFolder))
        .libraries;
}

std::string ClassKeyName(REFCLSID clsid)
{
    char text[40];
    StringFromGUID2(clsid, text, sizeof text);
    return std::string("CLSID\\") + text;
}

// The default value of HKCR\<key> as text, or false.
bool ReadDefault(const std::string& key, std::string& out)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = 0;
    bool ok = RegQueryValueEx(h, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS
        && (type == REG_SZ || type == REG_EXPAND_SZ) && size <= 4096;
    if (ok) {
        std::vector<char> buf(size + 1, '\0');
        ok = RegQueryValueEx(
                 h, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size)
            == ERROR_SUCCESS;
        if (ok)
            out.assign(buf.data());
    }
    RegCloseKey(h);
    return ok;
}

// A server module carries its own copy of the platform layers, with process-wide state of its
// own (its registry connection, its handle table) that nothing could tear down safely, and an
// interface pointer that outlived its module would jump into unmapped code. So when the
// runtime lets a module go (FreeLibrary, its entry gone, DllGetClassObject asked again on the
// next creation), its code stays mapped: the flag is set on the module the kernel layer has
// just loaded, through a second reference that is dropped at once.
void KeepMapped(const std::string& path)
{
    if (void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(dl);
}

// The module for path, loaded when it is not yet; called with g_modulesMutex held.
HRESULT ModuleFor(const std::string& inprocServer, ServerModule& out)
{
    std::string path;
    HRESULT hr = glimmora::ComRuntimeLibraryPath(inprocServer, path);
    if (FAILED(hr))
        return hr;
    auto it = Modules().find(path);
    if (it != Modules().end()) {
        out = it->second;
        return S_OK;
    }
    // A bare name goes to LoadLibrary as it stands: the kernel layer finds it beside the module
    // that calls, which is this runtime's module.
    const bool bare = inprocServer.find('/') == std::string::npos;
    HMODULE module = LoadLibrary(bare ? inprocServer.c_str() : path.c_str());
    if (!module) {
        const DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error ? error : ERROR_MOD_NOT_FOUND);
    }
    KeepMapped(path);
    ServerModule entry {};
    entry.module = module;
    entry.getClassObject
        = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
    entry.canUnloadNow
        = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
    if (!entry.getClassObject) {
        FreeLibrary(module);
        return CO_E_ERRORINDLL;
    }
    Modules()[path] = entry;
    out = entry;
    return S_OK;
}

// ---- error objects

class CErrorInfo final : public CRefCounted<Implements<IErrorInfo, IID_IErrorInfo>,
                             Implements<ICreateErrorInfo, IID_ICreateErrorInfo>> {
public:
    STDMETHODIMP GetGUID(GUID* pGUID) override
    {
        if (!pGUID)
            return E_INVALIDARG;
        *pGUID = m_guid;
        return S_OK;
    }
    STDMETHODIMP GetSource(BSTR* out) override { return Copy(m_source, out); }
    STDMETHODIMP GetDescription(BSTR* out) override { return Copy(m_description, out); }
    STDMETHODIMP GetHelpFile(BSTR* out) override { return Copy(m_helpFile, out); }
    STDMETHODIMP GetHelpContext(DWORD* out) override
    {
        if (!out)
            return E_INVALIDARG;
        *out = m_helpContext;
        return S_OK;
    }
    STDMETHODIMP SetGUID(REFGUID rguid) override
    {
        m_guid = rguid;
        return S_OK;
    }
    STDMETHODIMP SetSource(LPOLESTR text) override { return Assign(m_source, text); }
    STDMETHODIMP SetDescription(LPOLESTR text) override { return Assign(m_description, text); }
    STDMETHODIMP SetHelpFile(LPOLESTR text) override { return Assign(m_helpFile, text); }
    STDMETHODIMP SetHelpContext(DWORD context) override
    {
        m_helpContext = context;
        return S_OK;
    }

private:
    ~CErrorInfo() override
    {
        SysFreeString(m_source);
        SysFreeString(m_description);
        SysFreeString(m_helpFile);
    }
    static HRESULT Copy(BSTR held, BSTR* out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = held ? SysAllocStringLen(held, SysStringLen(held)) : nullptr;
        return held && !*out ? E_OUTOFMEMORY : S_OK;
    }
    static HRESULT Assign(BSTR& held, LPOLESTR text)
    {
        BSTR copy = text ? SysAllocString(text) : nullptr;
        if (text && !copy)
            return E_OUTOFMEMORY;
        SysFreeString(held);
        held = copy;
        return S_OK;
    }

    GUID m_guid = GUID_NULL;
    BSTR m_source = nullptr;
    BSTR m_description = nullptr;
    BSTR m_helpFile = nullptr;
    DWORD m_helpContext = 0;
};

thread_local ComPtr<IErrorInfo> t_errorInfo;

// ---- registration helpers

LSTATUS SetDefault(
    HKEY key, const char* subKey, const std::string& text, const char* name = nullptr)
{
    HKEY h = nullptr;
    LSTATUS status = subKey && *subKey
        ? RegCreateKeyEx(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr)
        : RegOpenKeyEx(key, nullptr, 0, KEY_ALL_ACCESS, &h);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
        static_cast<DWORD>(text.size() + 1));
    RegCloseKey(h);
    return status;
}

// Deletes key\subKey with everything below it; a missing key is not an error.
LSTATUS DeleteTree(HKEY key, const std::string& subKey)
{
    HKEY h = nullptr;
    LSTATUS status = RegOpenKeyEx(key, subKey.c_str(), 0, KEY_ALL_ACCESS, &h);
    if (status == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS)
        return status;
    char name[REG_MAX_KEY_NAME_LENGTH + 1];
    while (RegEnumKey(h, 0, name, sizeof name) == ERROR_SUCCESS) {
        status = DeleteTree(h, name);
        if (status != ERROR_SUCCESS)
            break;
    }
    RegCloseKey(h);
    if (status != ERROR_SUCCESS)
        return status;
    return RegDeleteKey(key, subKey.c_str());
}

LSTATUS WriteProgId(const char* progId, const std::string& description, const std::string& clsid)
{
    HKEY h = nullptr;
    LSTATUS status = RegCreateKeyEx(
        HKEY_CLASSES_ROOT, progId, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = SetDefault(h, nullptr, description);
    if (status == ERROR_SUCCESS)
        status = SetDefault(h, "CLSID", clsid);
    RegCloseKey(h);
    return status;
}

} // namespace

// ---- initialisation

HRESULT CoInitialize(LPVOID pvReserved)
{
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit)
{
    if (pvReserved)
        return E_INVALIDARG;
    const DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    if (t_init.count > 0) {
        if (t_init.model != model)
            return RPC_E_CHANGED_MODE;
        ++t_init.count;
        return S_FALSE;
    }
    t_init.count = 1;
    t_init.model = model;
    std::lock_guard<std::mutex> lock(g_initMutex);
    ++g_initThreads;
    return S_OK;
}

void CoUninitialize()
{
    if (t_init.count == 0 || --t_init.count > 0)
        return;
    t_errorInfo = nullptr;
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(g_initMutex);
        last = --g_initThreads == 0;
    }
    if (last)
        CoFreeUnusedLibraries();
}

// ---- class objects

HRESULT CoGetClassObject(
    REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (t_init.count == 0)
        return CO_E_NOTINITIALIZED;
    if (!(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    if (HRESULT hr = RegisteredClassObject(rclsid, riid, ppv); hr != REGDB_E_CLASSNOTREG)
        return hr;
    std::string inprocServer;
    if (!ReadDefault(ClassKeyName(rclsid) + "\\InprocServer32", inprocServer)
        || inprocServer.empty())
        return REGDB_E_CLASSNOTREG;
    std::lock_guard<std::recursive_mutex> lock(g_modulesMutex);
    ServerModule module {};
    HRESULT hr = ModuleFor(inprocServer, module);
    if (FAILED(hr))
        return hr;
    hr = module.getClassObject(rclsid, riid, ppv);
    if (FAILED(hr))
        *ppv = nullptr;
    return hr;
}

HRESULT CoCreateInstance(
    REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
        reinterpret_cast<LPVOID*>(factory.GetAddressOf()));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    if (FAILED(hr))
        *ppv = nullptr;
    return hr;
}

HRESULT CoRegisterClassObject(
    REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags, LPDWORD lpdwRegister)
{
    if (!pUnk || !lpdwRegister)
        return E_INVALIDARG;
    pUnk->AddRef();
    std::lock_guard<std::mutex> lock(g_registeredMutex);
    *lpdwRegister = g_nextCookie++;
    Registered()[*lpdwRegister] = RegisteredClass { rclsid, pUnk };
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister)
{
    IUnknown* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_registeredMutex);
        auto it = Registered().find(dwRegister);
        if (it == Registered().end())
            return E_INVALIDARG;
        object = it->second.object;
        Registered().erase(it);
    }
    // Released outside the lock: the object's destructor may create or revoke classes.
    object->Release();
    return S_OK;
}

void CoFreeUnusedLibraries()
{
    std::lock_guard<std::recursive_mutex> lock(g_modulesMutex);
    for (auto it = Modules().begin(); it != Modules().end();) {
        const ServerModule& m = it->second;
        if (m.canUnloadNow && m.canUnloadNow() == S_OK) {
            FreeLibrary(m.module);
            it = Modules().erase(it);
        } else {
            ++it;
        }
    }
}

void CoFreeUnusedLibrariesEx(DWORD, DWORD)
{
    CoFreeUnusedLibraries();
}

HRESULT CLSIDFromProgID(LPCSTR lpszProgID, LPCLSID lpclsid)
{
    if (!lpszProgID || !lpclsid)
        return E_INVALIDARG;
    *lpclsid = GUID_NULL;
    std::string text;
    if (!*lpszProgID || !ReadDefault(std::string(lpszProgID) + "\\CLSID", text))
        return REGDB_E_CLASSNOTREG;
    return CLSIDFromString(text.c_str(), lpclsid);
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid)
{
    if (!lpszProgID)
        return E_INVALIDARG;
    size_t n = 0;
    while (lpszProgID[n])
        ++n;
    const std::string name = glimmora::os::Utf8FromWide(std::u16string_view(lpszProgID, n));
    return CLSIDFromProgID(name.c_str(), lpclsid);
}

// ---- error information

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo)
{
    if (!pperrinfo)
        return E_INVALIDARG;
    auto* object = new (std::nothrow) CErrorInfo();
    *pperrinfo = object;
    return object ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(DWORD dwReserved, IErrorInfo* perrinfo)
{
    if (dwReserved != 0)
        return E_INVALIDARG;
    t_errorInfo = ComPtr<IErrorInfo>(perrinfo);
    return S_OK;
}

HRESULT GetErrorInfo(DWORD dwReserved, IErrorInfo** pperrinfo)
{
    if (dwReserved != 0 || !pperrinfo)
        return E_INVALIDARG;
    *pperrinfo = t_errorInfo.Detach();
    return *pperrinfo ? S_OK : S_FALSE;
}

// ---- helpers for servers and their hosts

namespace glimmora {

std::string ModulePathOfAddress(const void* address)
{
    Dl_info info {};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    // The program's own entry may carry no usable path.
    if (path.find('/') == std::string::npos) {
        char buf[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }
    const std::string real = RealPath(path);
    return real.empty() ? path : real;
}

// A full path is taken only when the file really lies in the runtime's own folder. The
// registry is the user's database, which any program of the user can write, so a path there
// must not be able to make the product load code from elsewhere (a download folder, /tmp).
// Deliverables and their component modules are installed side by side, and the runtime finds
// them the way the kernel layer finds any library: beside itself, never through a search path.
// The file's real path is compared, so neither "../" nor a symbolic link leads out.
HRESULT ComRuntimeLibraryPath(const std::string& inprocServer, std::string& path)
{
    path.clear();
    if (inprocServer.empty())
        return REGDB_E_CLASSNOTREG;
    const std::string folder = RuntimeFolder();
    if (inprocServer.find('/') == std::string::npos) {
        path = folder + "/" + LibraryFileName(inprocServer);
        const std::string real = RealPath(path);
        if (!real.empty())
            path = real;
        return S_OK;
    }
    if (inprocServer[0] != '/')
        return E_ACCESSDENIED;
    const std::string real = RealPath(inprocServer);
    if (real.empty()) {
        // Missing: report it as a missing module when it would have been in our folder.
        if (FolderOf(inprocServer) != folder)
            return E_ACCESSDENIED;
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    }
    if (FolderOf(real) != folder)
        return E_ACCESSDENIED;
    path = real;
    return S_OK;
}

size_t ComRuntimeLoadedModuleCount()
{
    std::lock_guard<std::recursive_mutex> lock(g_modulesMutex);
    return Modules().size();
}

HRESULT RegisterServerClass(const ServerClassRegistration& entry, const std::string& modulePath)
{
    if (!entry.clsid || !entry.description || modulePath.empty())
        return E_INVALIDARG;
    char clsidText[40];
    StringFromGUID2(*entry.clsid, clsidText, sizeof clsidText);
    const std::string classKey = ClassKeyName(*entry.clsid);
    const char* independent
        = entry.versionIndependentProgId ? entry.versionIndependentProgId : entry.progId;

    if (DeleteTree(HKEY_CLASSES_ROOT, classKey) != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    LSTATUS status = SetDefault(HKEY_CLASSES_ROOT, classKey.c_str(), entry.description);
    if (status == ERROR_SUCCESS && entry.progId) {
        status = WriteProgId(entry.progId, entry.description, clsidText);
        if (status == ERROR_SUCCESS && independent && strcmp(independent, entry.progId) != 0)
            status = WriteProgId(independent, entry.description, clsidText);
        if (status == ERROR_SUCCESS)
            status = SetDefault(HKEY_CLASSES_ROOT, (classKey + "\\ProgID").c_str(), entry.progId);
        if (status == ERROR_SUCCESS && independent)
            status = SetDefault(
                HKEY_CLASSES_ROOT, (classKey + "\\VersionIndependentProgID").c_str(), independent);
    }
    if (status == ERROR_SUCCESS && entry.programmable) {
        HKEY h = nullptr;
        status = RegCreateKeyEx(HKEY_CLASSES_ROOT, (classKey + "\\Programmable").c_str(), 0,
            nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
        if (status == ERROR_SUCCESS)
            RegCloseKey(h);
    }
    const std::string inproc = classKey + "\\InprocServer32";
    if (status == ERROR_SUCCESS)
        status = SetDefault(HKEY_CLASSES_ROOT, inproc.c_str(), modulePath);
    if (status == ERROR_SUCCESS && entry.threadingModel)
        status
            = SetDefault(HKEY_CLASSES_ROOT, inproc.c_str(), entry.threadingModel, "ThreadingModel");
    if (status == ERROR_SUCCESS && entry.typeLib) {
        char libText[40];
        StringFromGUID2(*entry.typeLib, libText, sizeof libText);
        status = SetDefault(HKEY_CLASSES_ROOT, (classKey + "\\TypeLib").c_str(), libText);
    }
    if (status != ERROR_SUCCESS) {
        UnregisterServerClass(entry);
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT UnregisterServerClass(const ServerClassRegistration& entry)
{
    if (!entry.clsid)
        return E_INVALIDARG;
    LSTATUS status = DeleteTree(HKEY_CLASSES_ROOT, ClassKeyName(*entry.clsid));
    for (const char* progId : { entry.progId, entry.versionIndependentProgId }) {
        if (progId && status == ERROR_SUCCESS)
            status = DeleteTree(HKEY_CLASSES_ROOT, progId);
    }
    return status == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

HRESULT RegisterServerModule(const char* libraryName, bool unregister)
{
    if (!libraryName || !*libraryName)
        return E_INVALIDARG;
    std::string path;
    HRESULT hr = ComRuntimeLibraryPath(libraryName, path);
    if (FAILED(hr))
        return hr;
    HMODULE module = LoadLibrary(path.c_str());
    if (!module) {
        const DWORD error = GetLastError();
        return HRESULT_FROM_WIN32(error ? error : ERROR_MOD_NOT_FOUND);
    }
    KeepMapped(path);
    auto entry = reinterpret_cast<LPFNREGISTERSERVER>(
        GetProcAddress(module, unregister ? "DllUnregisterServer" : "DllRegisterServer"));
    hr = entry ? entry() : CO_E_ERRORINDLL;
    FreeLibrary(module);
    return hr;
}

} // namespace glimmora
