// platform/win32/kernel/delay_load.cpp
//
// DelayLoad over dlopen: the library is opened once, on the first ask, with its symbols kept
// to itself (RTLD_LOCAL), and stays loaded for the rest of the process, as a library linked
// with the program would.
#include "platform/win32/kernel/delay_load.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace glimmora {

void* DelayLoad::Handle() const
{
    std::call_once(m_once, [this] {
        m_handle.store(dlopen(m_soname, RTLD_NOW | RTLD_LOCAL), std::memory_order_release);
    });
    return m_handle.load(std::memory_order_acquire);
}

bool DelayLoad::Available() const
{
    return Handle() != nullptr;
}

void* DelayLoad::Function(const char* name) const
{
    void* library = Handle();
    void* function = library ? dlsym(library, name) : nullptr;
    if (!function) {
        const char* why = dlerror();
        std::fprintf(stderr, "glimmora: %s from %s cannot be loaded%s%s\n", name, m_soname,
            why ? ": " : "", why ? why : "");
        std::abort();
    }
    return function;
}

} // namespace glimmora
