// platform/win32/kernel/named_object.cpp
//
// The registry of named objects in this process and the lock files that make names visible
// to other processes of the user.
//
// Existence protocol for a name N (lock file "N.name" in the runtime folder):
//   1. take the gate lock (one file for all names) exclusively, so that two processes never
//      run steps 2-3 for the same name at once (flock cannot change EX to SH atomically);
//   2. try LOCK_EX | LOCK_NB on N: success means nobody else holds N, we are its creator;
//   3. hold N with LOCK_SH (downgrading, or joining the holders) until our last handle closes;
//   4. let go of the gate.
// Lock files are never removed: unlinking a lock file someone else has open would let two
// processes hold "the same" name on different files.
#include "platform/win32/kernel/named_object.h"

#include "platform/win32/kernel/os_calls.h"
#include "platform/win32/kernel/runtime_home.h"
#include "platform/win32/kernel/system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <unistd.h>

namespace glimmora {

namespace {

std::mutex g_registryMutex; // guards g_registry and every object's m_nameFd
std::map<std::string, std::weak_ptr<NamedKernelObject>>& Registry()
{
    static auto* registry = new std::map<std::string, std::weak_ptr<NamedKernelObject>>;
    return *registry;
}

int FlockRetry(int fd, int op)
{
    int rc;
    do
        rc = flock(fd, op);
    while (rc != 0 && errno == EINTR);
    return rc;
}

// Keeps file names short enough for any file system: a long name keeps its head and gets a
// hash of the whole in place of its tail.
std::string ShortSafeName(const std::string& name)
{
    std::string safe = SafeFileName(name);
    if (safe.size() <= 160)
        return safe;
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    char tail[24];
    snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    return safe.substr(0, 140) + tail;
}

} // namespace

NamedKernelObject::~NamedKernelObject()
{
    if (m_nameFd >= 0)
        close(m_nameFd);
}

void NamedKernelObject::OnLastHandleClosed()
{
    bool released = false;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        // A new handle may have been made from the registry since the count dropped.
        if (OpenHandleCount() > 0 || m_name.empty())
            return;
        auto it = Registry().find(m_name);
        if (it != Registry().end() && it->second.lock().get() == this)
            Registry().erase(it);
        if (m_nameFd >= 0) {
            close(m_nameFd); // drops the flock hold
            m_nameFd = -1;
        }
        m_name.clear();
        released = true;
    }
    if (released)
        OnNameReleased();
}

std::string NormaliseObjectName(LPCSTR name)
{
    if (!name)
        return {};
    std::string n(name);
    for (const char* prefix : { "Global\\", "Local\\" }) {
        size_t len = strlen(prefix);
        if (n.compare(0, len, prefix) == 0) {
            n.erase(0, len);
            break;
        }
    }
    return n;
}

std::string NamedObjectLockPath(const std::string& name, const char* suffix)
{
    std::string home = RuntimeHome();
    if (home.empty())
        return {};
    return home + "/" + ShortSafeName(name) + suffix;
}

int OpenLockFile(const std::string& path)
{
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return -1;
    }
    int fd;
    do
        fd = os::Open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        SetLastError(Win32ErrorFromErrno(errno));
    return fd;
}

bool HoldObjectName(NamedKernelObject& obj, const std::string& key, bool openOnly, bool& existed)
{
    existed = false;
    std::string home = RuntimeHome();
    int gate = OpenLockFile(home.empty() ? std::string() : home + "/named-objects.gate");
    if (gate < 0)
        return false;
    int fd = OpenLockFile(NamedObjectLockPath(key, ".name"));
    if (fd < 0) {
        close(gate);
        return false;
    }
    bool ok = FlockRetry(gate, LOCK_EX) == 0;
    if (ok) {
        existed = FlockRetry(fd, LOCK_EX | LOCK_NB) != 0;
        if (openOnly && !existed) {
            FlockRetry(fd, LOCK_UN);
            SetLastError(ERROR_FILE_NOT_FOUND);
            ok = false;
        } else {
            ok = FlockRetry(fd, LOCK_SH) == 0;
            if (!ok)
                SetLastError(Win32ErrorFromErrno(errno));
        }
    } else {
        SetLastError(Win32ErrorFromErrno(errno));
    }
    close(gate); // also drops the gate lock
    if (!ok) {
        close(fd);
        return false;
    }
    obj.m_nameFd = fd;
    return true;
}

HANDLE CreateOrOpenNamedObject(LPCSTR name, bool openOnly,
    const std::function<bool(const KernelObject&)>& isKind,
    const std::function<std::shared_ptr<NamedKernelObject>(const std::string& key, bool& existed)>&
        make)
{
    std::string key = NormaliseObjectName(name);
    if (key.empty()) {
        if (openOnly) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        bool existed = false;
        std::shared_ptr<NamedKernelObject> obj = make(key, existed);
        if (!obj)
            return nullptr;
        HANDLE h = InsertHandle(obj);
        SetLastError(ERROR_SUCCESS);
        return h;
    }

    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto it = Registry().find(key);
    if (it != Registry().end()) {
        if (std::shared_ptr<NamedKernelObject> found = it->second.lock()) {
            if (!isKind(*found)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            HANDLE h = InsertHandle(found);
            SetLastError(ERROR_ALREADY_EXISTS);
            return h;
        }
        Registry().erase(it);
    }
    bool existed = false;
    std::shared_ptr<NamedKernelObject> obj = make(key, existed);
    if (!obj)
        return nullptr;
    obj->m_name = key;
    Registry()[key] = obj;
    HANDLE h = InsertHandle(obj);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

} // namespace glimmora
