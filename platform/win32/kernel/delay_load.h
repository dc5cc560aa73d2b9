// platform/win32/kernel/delay_load.h
//
// Delay-loaded imports: a system library that a program may never need (the printers' CUPS,
// GStreamer, SANE, gphoto2, LibRaw, cairo) is loaded at the first call of one of its
// functions, as a delay-loaded DLL is, instead of with the program. A program that only
// decodes a JPEG then maps a third of the libraries, and starting it costs accordingly.
//
// Each library is one DelayLoad object; each function the tree calls is defined once, under
// the library's own name and with the header's own declaration (so the compiler checks the
// signature), by DELAY_LOAD_FUNCTION in a file of the layer that uses it. The definition looks
// the real function up at its first call and calls it. Call sites stay as they are.
//
// A layer asks Available() before its first call where it has a way to fail (no sound, no
// scanner, no printers); a function called while its library cannot be loaded ends the
// program with a message naming both, as a failed delay-load import does.
#pragma once

#include <atomic>
#include <mutex>

namespace glimmora {

class DelayLoad {
public:
    // soname: the file name with the interface's major version ("libcups.so.2").
    constexpr explicit DelayLoad(const char* soname)
        : m_soname(soname)
    {
    }
    DelayLoad(const DelayLoad&) = delete;
    DelayLoad& operator=(const DelayLoad&) = delete;

    // Loads the library if it is not yet loaded; false when it cannot be (not installed).
    bool Available() const;
    // Whether a function of it was called or Available() asked, and it loaded.
    bool Loaded() const { return m_handle.load(std::memory_order_acquire) != nullptr; }
    // The library's function; ends the program with a message when it cannot be had.
    void* Function(const char* name) const;
    const char* Name() const { return m_soname; }

private:
    void* Handle() const;

    const char* m_soname;
    mutable std::once_flag m_once;
    mutable std::atomic<void*> m_handle { nullptr }; // kept loaded for the rest of the process
};

} // namespace glimmora

// Defines the library's function `name` (declared by its header) as a call through the
// library, loaded on first use. parameters: the declaration's list with names; arguments:
// those names. The lookup is kept after the first call.
#define DELAY_LOAD_FUNCTION(library, result, name, parameters, arguments)                          \
    extern "C" result name parameters                                                              \
    {                                                                                              \
        static const auto real = reinterpret_cast<decltype(&name)>((library).Function(#name));     \
        return real arguments;                                                                     \
    }
