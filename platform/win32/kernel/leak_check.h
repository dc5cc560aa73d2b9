// platform/win32/kernel/leak_check.h
//
// Some libraries keep what they load once for the process in a form the leak checker of
// sanitizer builds cannot follow (tables linked by offsets, drivers unloaded with their
// tables), and report it as lost at exit. A suppression would hide it too, but matching a leak
// against the suppression list starts the symbolizer over the whole program at exit, about
// half a second of processor time in every process. Allocations made while a
// `LeakCheckPause` lives are left out of the check instead; nothing made before or after is.
// Without the sanitizers it does nothing.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLIMMORA_LEAK_CHECK 1
#endif
#endif

#ifdef GLIMMORA_LEAK_CHECK
extern "C" void __lsan_disable();
extern "C" void __lsan_enable();
#endif

namespace glimmora {

class LeakCheckPause {
public:
#ifdef GLIMMORA_LEAK_CHECK
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#else
    LeakCheckPause() = default;
#endif
    LeakCheckPause(const LeakCheckPause&) = delete;
    LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

} // namespace glimmora
