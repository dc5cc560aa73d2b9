// platform/win32/kernel/stub.h
//
// The marker for an operation that is not built yet: `return GLIMMORA_STUB();` writes
// "stub: <function> (<file>:<line>)" to stderr the first time that place is reached, and
// nothing after that, and answers E_NOTIMPL. A person running the product sees what it lacks
// without a flood of lines, and grep finds every such place.
//
// It is not for an interface whose contract is to answer E_NOTIMPL (a QueryInterface that
// answers nothing, a read-only stream's Write): callers rely on that answer, so those places
// return E_NOTIMPL plainly and say nothing.
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <atomic>

namespace glimmora {
// Writes the stub line unless `reported` is already set, and sets it; answers E_NOTIMPL.
HRESULT ReportStub(std::atomic_flag& reported, const char* function, const char* file, int line);
} // namespace glimmora

// Each expansion is a lambda of its own type, so each place has its own flag (one for the
// whole program where the place is in an inline function of a header). __func__ is taken
// outside the lambda, where it names the function that holds the place.
#define GLIMMORA_STUB()                                                                            \
    ([](const char* function) {                                                                    \
        static std::atomic_flag reported = ATOMIC_FLAG_INIT;                                       \
        return ::glimmora::ReportStub(reported, function, __FILE__, __LINE__);                     \
    }(__func__))
