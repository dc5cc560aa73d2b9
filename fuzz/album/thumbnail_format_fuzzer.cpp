// fuzz/album/thumbnail_format_fuzzer.cpp
//
// The "GlimmoraThumbnailFormat" reader over arbitrary bytes, as another program could put
// them on the clipboard, read by a folder and by an album receiver; every item handed back
// has its path in the path list.
#include "album/document_helpers.h"
#include "album/thumbnails/thumbnail_format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

template <class Item> class Creator final : public IItemCreator {
public:
    CImageItem* CreateItem() const override { return new Item; }
};

template <class Item> void Read(HGLOBAL block)
{
    CPtrArray items;
    CStringArray paths;
    CString folder, root, albumPath;
    ReadThumbnailFormatData(
        block, items, paths, folder, root, Creator<Item>(), "/mnt/receiver", albumPath);
    if (items.GetSize() != paths.GetSize())
        __builtin_trap();
    ReleaseItems(items);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return 0;
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    Read<CImageItem>(block);
    Read<CAlbumItem>(block);
    GlobalFree(block);
    return 0;
}
