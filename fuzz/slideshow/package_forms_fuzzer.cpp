// fuzz/slideshow/package_forms_fuzzer.cpp
//
// The parsers of a show package's stream forms over arbitrary bytes: the first byte picks
// S_GENERAL, S_TRANSITIONS or an item's F_TRANSITION.
#include "slideshow/export/show_package_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0] % 3;
    ++data;
    --size;
    if (pick == 0) {
        ShowGeneral general;
        ParseShowGeneral(data, size, general);
    } else if (pick == 1) {
        ShowTransitions transitions;
        if (ParseShowTransitions(data, size, transitions) && transitions.entries.size() > size / 28)
            __builtin_trap(); // more entries than the bytes can hold
    } else {
        ShowTransitionEntry entry;
        ParseItemTransition(data, size, entry);
    }
    return 0;
}
