// fuzz/album/thumbnail_format_seeds.cpp
//
// Writes thumbnail clipboard blocks made by our own writer into the folder it is given: a
// folder source with two items and an album source with carried names.
#include "album/thumbnails/thumbnail_format.h"
#include "fuzz/seed_registry.h"
#include "platform/ole/com_ptr.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Save(const std::string& folder, const char* name, HGLOBAL block)
{
    if (!block)
        return;
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (f) {
        std::fwrite(GlobalLock(block), 1, GlobalSize(block), f);
        GlobalUnlock(block);
        std::fclose(f);
    }
    GlobalFree(block);
}

int MakeSeeds(const std::string& folder)
{
    std::vector<ComPtr<CAlbumItem>> held; // the references behind items
    CPtrArray items;
    for (const char* name : { "a.jpg", "b.jpg" }) {
        auto item = ComPtr<CAlbumItem>::Adopt(new CAlbumItem);
        item->m_path = CString("/photos/") + name;
        item->m_fields.keywords = "beach";
        item->m_fields.carriedCategoryNames.Add("Holidays");
        items.Add(static_cast<CImageItem*>(item.Get()));
        held.push_back(std::move(item));
    }
    ThumbnailFormatSource source;
    source.folder = "/photos";
    source.itemRoot = "/";
    Save(folder, "folder", MakeThumbnailFormatData(items, source));
    source.folder.Empty();
    source.album = TRUE;
    source.albumPath = "/photos/trip.kda";
    Save(folder, "album", MakeThumbnailFormatData(items, source));
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_album_thumbnail_format", MakeSeeds);
