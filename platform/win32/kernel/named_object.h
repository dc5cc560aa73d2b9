// platform/win32/kernel/named_object.h
//
// Names of kernel objects (events, mutexes, file mappings), shared by every process of the
// user. Within one process a name leads to one object, kept in a registry here. Between
// processes an event or mutex name is a lock file in the runtime folder held with flock in
// shared mode for as long as this process has a handle on the object; "does it already exist"
// is "does anyone else hold that lock", and a process that dies, even killed, lets go of it
// without help. File mappings keep their own cross-process name (POSIX shared memory, see
// file_mapping.cpp) and use only the in-process registry from here.
#pragma once

#include "platform/win32/kernel/handle_table.h"

#include <functional>
#include <memory>
#include <string>

namespace glimmora {

// An object that may carry a name. Unnamed objects leave the name empty.
class NamedKernelObject : public KernelObject {
public:
    ~NamedKernelObject() override;

    const std::string& Name() const { return m_name; }

    // Leaves the registry and lets go of the name's lock file once no handle is left.
    void OnLastHandleClosed() final;

protected:
    // Runs when the name has just been released by this process (no handle left).
    virtual void OnNameReleased() { }

private:
    friend HANDLE CreateOrOpenNamedObject(LPCSTR, bool,
        const std::function<bool(const KernelObject&)>&,
        const std::function<std::shared_ptr<NamedKernelObject>(const std::string&, bool&)>&);
    friend bool HoldObjectName(NamedKernelObject&, const std::string&, bool, bool&);
    std::string m_name; // registry key; empty for an unnamed object
    int m_nameFd = -1; // lock file held LOCK_SH while named and handles are open, or -1
};

// The registry key of a name: the "Global\" or "Local\" prefix is dropped (there is one
// session per user here). An empty result means "unnamed".
std::string NormaliseObjectName(LPCSTR name);

// Creates or opens a named object, or makes an unnamed one (name null or empty):
//   - an object of that name in this process is reused (a new handle on it) when isKind
//     accepts it, else the call fails with ERROR_INVALID_HANDLE;
//   - otherwise make(key, existed) builds it; make sets existed when another process has it
//     and returns null (with last error set) on failure, for instance when it was asked only
//     to open (the caller's make knows) and nobody has the object;
//   - openOnly with no name fails with ERROR_INVALID_PARAMETER.
// On success last error is ERROR_ALREADY_EXISTS when the object existed (here or elsewhere),
// else ERROR_SUCCESS.
HANDLE CreateOrOpenNamedObject(LPCSTR name, bool openOnly,
    const std::function<bool(const KernelObject&)>& isKind,
    const std::function<std::shared_ptr<NamedKernelObject>(const std::string& key, bool& existed)>&
        make);

// Lock files of event and mutex names, in the runtime folder. Both are opened O_CLOEXEC so
// that programs we start never inherit a hold.
std::string NamedObjectLockPath(const std::string& name, const char* suffix);

// Takes the existence lock of name `key` for obj: existed tells whether
// another process already held it. With openOnly and nobody holding it, fails with
// ERROR_FILE_NOT_FOUND. Returns false with last error on failure.
bool HoldObjectName(NamedKernelObject& obj, const std::string& key, bool openOnly, bool& existed);

// Opens (creating) a lock file by path; -1 with last error on failure.
int OpenLockFile(const std::string& path);

} // namespace glimmora
