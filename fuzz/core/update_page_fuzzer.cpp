// fuzz/core/update_page_fuzzer.cpp
//
// The update check's reader of the maker's page over arbitrary text.
#include "core/internet/update_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    int major = 0, minor = 0;
    const BOOL parsed = ParseOfferedVersion(page.c_str(), &major, &minor);
    if (parsed && (major < 0 || minor < 0))
        __builtin_trap();
    ExamineUpdatePage(page.c_str());
    return 0;
}
