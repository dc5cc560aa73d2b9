// platform/win32/kernel/assertion.cpp
//
// Where a failed assertion ends the process: one line on stderr, then abort(), so the
// sanitizers and a debugger both see the stack of the caller.
#include "platform/win32/kernel/assertion.h"

#include <cstdio>
#include <cstdlib>

namespace glimmora {

void AssertionFailed(const char* expr, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, expr);
    std::fflush(stderr);
    std::abort();
}

} // namespace glimmora
