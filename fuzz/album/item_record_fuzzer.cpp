// fuzz/album/item_record_fuzzer.cpp
//
// The item record reader over arbitrary bytes: an album item (the longest form) and an image
// item, each read and, when read whole, written again and read back.
#include "album/internal/archive_helpers.h"
#include "album/item_records.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class Item> void ReadAndRewrite(const uint8_t* data, size_t size)
{
    auto item = ComPtr<Item>::Adopt(new Item);
    if (!album_archive::LoadFromBytes(data, size, [&](CArchive& ar) { item->Serialize(ar); }))
        return;
    const std::vector<BYTE> again
        = album_archive::StoreToBytes([&](CArchive& ar) { item->Serialize(ar); });
    auto back = ComPtr<Item>::Adopt(new Item);
    if (!album_archive::LoadFromBytes(
            again.data(), again.size(), [&](CArchive& ar) { back->Serialize(ar); }))
        __builtin_trap(); // what the writer wrote, the reader must read
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAndRewrite<CAlbumItem>(data, size);
    ReadAndRewrite<CImageItem>(data, size);
    return 0;
}
