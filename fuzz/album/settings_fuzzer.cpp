// fuzz/album/settings_fuzzer.cpp
//
// The readers of an album's "Settings" and "WINDOW" streams over arbitrary bytes (the field
// masks and synchronisation settings are read inside "Settings"). The first byte picks the
// reader and the kind of document.
#include "album/document_settings.h"
#include "album/internal/archive_helpers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t pick = data[0] % 4;
    ++data;
    --size;
    if (pick == 3) {
        CWindowLayout layout;
        if (album_archive::LoadFromBytes(data, size, [&](CArchive& ar) { layout.Serialize(ar); }))
            album_archive::StoreToBytes([&](CArchive& ar) { layout.Serialize(ar); });
        return 0;
    }
    const BOOL album = pick != 0;
    DocumentSettings settings(static_cast<int>(pick));
    if (album_archive::LoadFromBytes(
            data, size, [&](CArchive& ar) { settings.Serialize(ar, album); })) {
        const std::vector<BYTE> again
            = album_archive::StoreToBytes([&](CArchive& ar) { settings.Serialize(ar, album); });
        DocumentSettings back(static_cast<int>(pick));
        if (!album_archive::LoadFromBytes(
                again.data(), again.size(), [&](CArchive& ar) { back.Serialize(ar, album); }))
            __builtin_trap(); // what the writer wrote, the reader must read
    }
    return 0;
}
