// platform/win32/kernel/assertion.h
//
// The project's assertion macro: checks our own invariants (a queue's state, a pager's
// transaction, a transaction's level), never bytes read from outside, which are reported as
// errors. It is on in the test build (GLIMMORA_ASSERTIONS, set with the sanitizers or in a
// Debug build) and compiles to nothing otherwise, so a check may be as slow as it needs to be.
//
// A predicate written only for assertions is wrapped in #if GLIMMORA_ASSERTIONS, and its
// comment says "only used inside GLIMMORA_ASSERT".
#pragma once

#ifndef GLIMMORA_ASSERTIONS
#define GLIMMORA_ASSERTIONS 0
#endif

namespace glimmora {
// Prints "file:line: assertion failed: expr" to stderr and aborts.
[[noreturn]] void AssertionFailed(const char* expr, const char* file, int line);
}

#if GLIMMORA_ASSERTIONS
#define GLIMMORA_ASSERT(expr)                                                                      \
    ((expr) ? static_cast<void>(0) : ::glimmora::AssertionFailed(#expr, __FILE__, __LINE__))
#else
#define GLIMMORA_ASSERT(expr) static_cast<void>(0)
#endif

// Marks a branch our own logic never takes; on in every build, since going on would be worse.
#define GLIMMORA_ASSERT_NOT_REACHED()                                                              \
    ::glimmora::AssertionFailed("not reached", __FILE__, __LINE__)
