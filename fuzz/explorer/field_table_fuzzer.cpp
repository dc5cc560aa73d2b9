// fuzz/explorer/field_table_fuzzer.cpp
//
// The reader of "GlimmoraTextFormat" clipboard blocks (any program may place one) and the
// plain-text splitter of the entry form's paste, over arbitrary bytes.
#include "explorer/field_value_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFieldValueTable table;
    if (table.FromClipboardBytes(data, size)) {
        const std::vector<BYTE> again = table.ToClipboardBytes();
        CFieldValueTable back;
        if (!back.FromClipboardBytes(again.data(), again.size())
            || back.GetCount() != table.GetCount())
            __builtin_trap(); // what the writer wrote, the reader must read
    }
    return 0;
}
