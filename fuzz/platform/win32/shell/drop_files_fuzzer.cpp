// fuzz/platform/win32/shell/drop_files_fuzzer.cpp
//
// Dropped-file lists over arbitrary bytes, as another program may put them on the clipboard:
// the input becomes a global block, every name is read whole and into short buffers, and the
// drop point is asked for. A crash, a read past the block (the address checker sees it), a
// name longer than its reported length or a cut buffer without its NUL is a finding.
#include "platform/win32/shell/shell.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // GlobalAlloc rounds nothing up, so the block is exactly the input.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return 0;
    if (size) {
        void* p = GlobalLock(block);
        std::memcpy(p, data, size);
        GlobalUnlock(block);
    }
    HDROP drop = reinterpret_cast<HDROP>(block);
    UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count && i < 64; ++i) {
        UINT length = DragQueryFile(drop, i, nullptr, 0);
        std::vector<char> whole(length + 1, '\x7F');
        if (DragQueryFile(drop, i, whole.data(), length + 1) != length || whole[length] != '\0')
            std::abort();
        char cut[5];
        UINT n = DragQueryFile(drop, i, cut, sizeof cut);
        if (n >= sizeof cut || cut[n] != '\0')
            std::abort();
    }
    POINT pt;
    DragQueryPoint(drop, &pt);
    DragFinish(drop);
    return 0;
}
