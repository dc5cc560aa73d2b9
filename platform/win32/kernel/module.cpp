// platform/win32/kernel/module.cpp
//
// Modules over dlopen and dladdr. One registry (keyed by the module's real path) holds each
// module we know: the program, libraries loaded with LoadLibrary (with their load count) and
// libraries found by address (pinned, never unloaded). Each has one handle-table entry, whose
// number is its HMODULE.
#include "platform/win32/kernel/module.h"

#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/install_layout.h"
#include "platform/win32/kernel/system.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace glimmora {

namespace {

// Has no destructor that calls dlclose, so dropping the last reference does not unload the
// library. FreeLibrary does that explicitly.
class ModuleObject final : public KernelObject {
public:
    ModuleObject(void* dl, std::string path)
        : m_dl(dl)
        , m_path(std::move(path))
    {
    }
    const char* KindName() const override { return "module"; }

    void* const m_dl; // dlopen handle (dlopen(nullptr) for the program)
    const std::string m_path; // real path of the file
};

struct Entry {
    HMODULE handle;
    std::shared_ptr<ModuleObject> module;
    // Starts at 1 for a library opened by Load and at 0 for a pinned entry. FreeLibrary tests
    // pinned first, so the count does not matter there.
    int loads; // LoadLibrary calls not yet matched by FreeLibrary
    bool pinned; // the program, or found by address: never unloaded
};

// Guards Modules(). Recursive, as the loader lock is: a library's initialisers run inside
// LoadLibrary and may ask for modules themselves (GetModuleHandle, LoadLibrary).
std::recursive_mutex g_modulesMutex;
// The map is allocated once and not deleted, so it remains usable by code that runs during process
// exit. Callers must hold g_modulesMutex.
std::map<std::string, Entry>& Modules()
{
    static auto* modules = new std::map<std::string, Entry>;
    return *modules;
}

// Resolving links gives one key per file, so a library reached by two names shares one entry. A
// path that cannot be resolved is returned unchanged.
std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

std::string ProgramPath()
{
    char buf[PATH_MAX];
    // readlink writes no terminator, so the string is built from the returned length. A failure
    // gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Path of the file that holds address, or "" when none does.
std::string PathOfAddress(const void* address)
{
    Dl_info info;
    link_map* map = nullptr;
    // The name is taken from the link map, not from info. A return of 0 means that no loaded
    // object contains the address.
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP))
        return {};
    // The program's own link map carries no name.
    if (!map || !map->l_name || !*map->l_name)
        return ProgramPath();
    return RealPath(map->l_name);
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The caller must hold g_modulesMutex. The entry is created on the first request and is pinned, so
// later calls find it and return the same handle.
HMODULE ProgramModuleLocked()
{
    std::string path = RealPath(ProgramPath());
    auto it = Modules().find(path);
    if (it != Modules().end())
        return it->second.handle;
    // dlopen with a null name gives a handle for the program's global scope, so dlsym on it also
    // searches the libraries loaded at startup.
    auto module = std::make_shared<ModuleObject>(dlopen(nullptr, RTLD_NOW), path);
    HMODULE h = reinterpret_cast<HMODULE>(InsertHandle(module));
    Modules()[path] = Entry { h, module, 0, true };
    return h;
}

std::shared_ptr<ModuleObject> LookupModule(HMODULE h)
{
    return LookupHandleAs<ModuleObject>(reinterpret_cast<HANDLE>(h));
}

bool EndsWithNoCase(const std::string& s, const char* tail)
{
    size_t len = strlen(tail);
    // The size test comes first because the subtraction would wrap around for a string shorter
    // than the tail.
    return s.size() >= len && strcasecmp(s.c_str() + s.size() - len, tail) == 0;
}

// "_name@12" or "name@12" -> "name"; anything else -> "".
std::string Undecorated(const char* name)
{
    std::string s(name);
    size_t at = s.rfind('@');
    if (at == std::string::npos || at + 1 == s.size())
        return {};
    for (size_t i = at + 1; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return {};
    }
    size_t start = s[0] == '_' ? 1 : 0;
    // For "_Start@12" the '@' is at 6 and the name starts at 1, so five characters give "Start".
    // With nothing between, as in "_@4", the result is empty.
    return at > start ? s.substr(start, at - start) : std::string();
}

HMODULE Load(const std::string& name, const void* caller)
{
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A name with a slash is used as a path exactly as given. A bare name is looked up in the
    // library folder of the installation the calling code belongs to, which is why the caller's
    // address is needed.
    std::string path = name.find('/') != std::string::npos
        ? name
        : InstallLayoutOfFolder(FolderOf(PathOfAddress(caller))).libraries + "/"
            + LibraryFileName(name);
    if (access(path.c_str(), F_OK) != 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string key = RealPath(path);
    // Held across dlopen as well, so two threads asking for the same file cannot both load and
    // register it.
    std::lock_guard<std::recursive_mutex> lock(g_modulesMutex);
    auto it = Modules().find(key);
    if (it != Modules().end()) {
        // A known library is counted here and not opened again, so one dlclose at the end is
        // enough for a library that Load opened.
        ++it->second.loads;
        return it->second.handle;
    }
    // RTLD_NOW makes unresolved symbols fail here and not at a later call. RTLD_LOCAL keeps the
    // library's symbols out of the lookup of libraries loaded afterwards.
    void* dl = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto module = std::make_shared<ModuleObject>(dl, key);
    HMODULE h = reinterpret_cast<HMODULE>(InsertHandle(module));
    Modules()[key] = Entry { h, module, 1, false };
    return h;
}

} // namespace

// "Foo.DLL" and "Foo" both become "libFoo.so", while "libfoo.so.6" is kept as it is. The case of
// the base name is preserved.
std::string LibraryFileName(const std::string& name)
{
    if (EndsWithNoCase(name, ".so") || name.find(".so.") != std::string::npos)
        return name;
    std::string base = EndsWithNoCase(name, ".dll") ? name.substr(0, name.size() - 4) : name;
    return "lib" + base + ".so";
}

HMODULE GetModuleOfAddress(const void* address)
{
    std::string path = PathOfAddress(address);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(g_modulesMutex);
    std::string program = RealPath(ProgramPath());
    if (path == program)
        return ProgramModuleLocked();
    auto it = Modules().find(path);
    if (it != Modules().end())
        return it->second.handle;
    // RTLD_NOLOAD succeeds only for a library that is already loaded, and the handle it returns
    // adds a reference. That reference is not given back, which fits the pinned entry made below.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto module = std::make_shared<ModuleObject>(dl, path);
    HMODULE h = reinterpret_cast<HMODULE>(InsertHandle(module));
    Modules()[path] = Entry { h, module, 0, true };
    return h;
}

} // namespace glimmora

// Must not be inlined: the return address has to lie in the code that called LoadLibrary, as its
// module decides where bare names are searched.
__attribute__((noinline)) HMODULE LoadLibrary(LPCSTR lpLibFileName)
{
    const void* caller = __builtin_return_address(0);
    return glimmora::Load(lpLibFileName ? lpLibFileName : "", caller);
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    auto module = glimmora::LookupModule(hLibModule);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    void* unload = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(glimmora::g_modulesMutex);
        auto it = glimmora::Modules().find(module->m_path);
        // The lookup ran before the lock was taken, so another thread may have freed the module
        // since. Comparing handles also catches the same path loaded again under a new handle.
        if (it == glimmora::Modules().end() || it->second.handle != hLibModule) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (it->second.pinned)
            return TRUE;
        // With two loads outstanding the first call stops here at 1; the second reaches 0 and goes
        // on to unload.
        if (--it->second.loads > 0)
            return TRUE;
        unload = module->m_dl;
        glimmora::Modules().erase(it);
    }
    // The handle is closed before the library goes, and both steps run outside the registry lock,
    // so finalisers started by dlclose do not run under it. The local module keeps the object
    // alive meanwhile.
    CloseHandle(reinterpret_cast<HANDLE>(hLibModule));
    dlclose(unload);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName)
{
    auto module = glimmora::LookupModule(hModule);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Small values are ordinals, which ELF libraries do not have.
    if (reinterpret_cast<UINT_PTR>(lpProcName) < 0x10000) {
        // Returning here also keeps a null or small value from being read as a string by dlsym and
        // Undecorated.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // The exact name is tried first, and the undecorated form only if that fails: "_Start@12" is
    // looked up as written, then as "Start".
    void* symbol = dlsym(module->m_dl, lpProcName);
    if (!symbol) {
        std::string plain = glimmora::Undecorated(lpProcName);
        if (!plain.empty())
            symbol = dlsym(module->m_dl, plain.c_str());
    }
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetModuleFileName(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    std::string path;
    if (!hModule) {
        path = glimmora::ProgramPath();
    } else {
        auto module = glimmora::LookupModule(hModule);
        if (!module) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = module->m_path;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The comparison is strict to leave room for the terminator: a path of 10 characters needs an
    // nSize of at least 11.
    if (path.size() < nSize) {
        memcpy(lpFilename, path.c_str(), path.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    // Truncates instead of failing: with nSize 5, four characters and a terminator are written and
    // 5 is returned. Success returns less than nSize, so equality tells the caller that the path
    // was cut.
    memcpy(lpFilename, path.data(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
}

// Searches the registry alone and does not raise the load count, so the result must not be paired
// with FreeLibrary.
HMODULE GetModuleHandle(LPCSTR lpModuleName)
{
    std::lock_guard<std::recursive_mutex> lock(glimmora::g_modulesMutex);
    if (!lpModuleName)
        return glimmora::ProgramModuleLocked();
    std::string wanted = glimmora::LibraryFileName(lpModuleName);
    for (const auto& [path, entry] : glimmora::Modules()) {
        std::string file = path.substr(path.rfind('/') + 1);
        // The name matches either after translation or as written, so "foo" finds "libfoo.so" and
        // also a file called "foo". The comparison is case-sensitive.
        if (file == wanted || file == lpModuleName)
            return entry.handle;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}
