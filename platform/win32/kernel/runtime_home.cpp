// platform/win32/kernel/runtime_home.cpp
//
// Resolves the runtime home folders from the environment; see runtime_home.h.
#include "platform/win32/kernel/runtime_home.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace glimmora {

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// mkdir -p with 0700 for the folders we create; existing folders keep their mode.
bool MakeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    std::string part;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i != 0)) {
            part = path.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat st { };
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Strip(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string Resolve(const char* homeSub, const char* xdgVar, const char* xdgFallback)
{
    std::string root = Env("GLIMMORA_HOME");
    std::string dir;
    if (!root.empty()) {
        dir = Strip(root) + "/" + homeSub;
    } else {
        std::string base = Env(xdgVar);
        if (base.empty()) {
            std::string home = Env("HOME");
            if (xdgFallback)
                base = (home.empty() ? std::string("/tmp") : home) + xdgFallback;
            else
                base = "/tmp/glimmora-" + std::to_string(getuid());
        }
        dir = Strip(base) + "/glimmora";
    }
    return MakeFolders(dir) ? dir : std::string();
}

// The registry asks for its folder on every call: remember the last answer per kind and only
// check that the folder is still there, instead of walking the path with mkdir each time.
// Each kind's answer is made once and never destroyed: threads such as the display's read
// them while the process ends, after the static objects' destructors have run.
struct Cached {
    std::mutex lock;
    std::string key; // the environment the answer was made from
    std::string dir;
};

std::string Lookup(Cached& cache, const char* homeSub, const char* xdgVar, const char* xdgFallback)
{
    std::string key = Env("GLIMMORA_HOME") + '\n' + Env(xdgVar) + '\n' + Env("HOME");
    std::lock_guard guard(cache.lock);
    struct stat st { };
    if (key == cache.key && !cache.dir.empty() && stat(cache.dir.c_str(), &st) == 0
        && S_ISDIR(st.st_mode))
        return cache.dir;
    cache.key = key;
    cache.dir = Resolve(homeSub, xdgVar, xdgFallback);
    return cache.dir;
}

} // namespace

std::string ConfigHome()
{
    static Cached& cache = *new Cached;
    return Lookup(cache, "config", "XDG_CONFIG_HOME", "/.config");
}

std::string DataHome()
{
    static Cached& cache = *new Cached;
    return Lookup(cache, "data", "XDG_DATA_HOME", "/.local/share");
}

std::string RuntimeHome()
{
    // Without XDG_RUNTIME_DIR there is no per-user runtime folder; a per-uid folder in /tmp
    // stands in for it.
    static Cached& cache = *new Cached;
    return Lookup(cache, "run", "XDG_RUNTIME_DIR", nullptr);
}

std::string SafeFileName(const std::string& name)
{
    std::string out;
    out.reserve(name.size() + 1);
    for (char c : name)
        out.push_back(c == '/' || c == '\0' ? '_' : c);
    if (out.empty() || out[0] == '.')
        out.insert(out.begin(), '_');
    return out;
}

} // namespace glimmora
