// fuzz/platform/win32/shell/shell_link_fuzzer.cpp
//
// The shell link reader over arbitrary bytes (favourites files are outside data); what it
// read must save and load back to the same link.
#include "platform/ole/com_ptr.h"
#include "platform/win32/shell/shell.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ComPtr<CShellLink> link;
    if (FAILED(CShellLink::Create(link.GetAddressOf())))
        return 0;
    size_t used = 0;
    if (link->Load(data, size, &used) == S_OK) {
        if (used > size)
            __builtin_trap();
        std::vector<BYTE> saved;
        if (link->Save(saved, TRUE) == S_OK) {
            ComPtr<CShellLink> back;
            CShellLink::Create(back.GetAddressOf());
            char a[300], b[300];
            if (back->Load(saved.data(), saved.size(), &used) != S_OK || used != saved.size())
                __builtin_trap();
            link->GetPath(a, sizeof a);
            back->GetPath(b, sizeof b);
            if (std::strcmp(a, b) != 0)
                __builtin_trap();
        }
    }
    return 0;
}
