// platform/win32/kernel/stub.cpp
//
// Where a stub place says it was reached: one line on stderr, as a failed assertion does,
// with the file's own name only (the build may give the compiler any path to it).
#include "platform/win32/kernel/stub.h"

#include <cstdio>
#include <cstring>

namespace glimmora {

HRESULT ReportStub(std::atomic_flag& reported, const char* function, const char* file, int line)
{
    if (reported.test_and_set(std::memory_order_relaxed))
        return E_NOTIMPL;
    const char* slash = std::strrchr(file, '/');
    std::fprintf(stderr, "stub: %s (%s:%d)\n", function, slash ? slash + 1 : file, line);
    std::fflush(stderr);
    return E_NOTIMPL;
}

} // namespace glimmora
