// imagefile/image_file_services.cpp
//
// Joins the image-file layer to the main library's start: the core cannot name this layer, so
// when libCorvan.so is loaded this file adds a loader to the core's settings, which installs
// the metadata reader for album items, the thumbnail decoder of the mosaic
// documents, the file-type names and table, the maker-note field tables and the image cache,
// and an unloader that frees the tables and the cache when the settings are saved at the end.
#include "imagefile/image_file_services.h"

#include "album/thumbnail_maker.h"
#include "core/start_entry.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_cache.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/metadata/metadata_reading.h"

void LoadImageFileSettings()
{
    static const ThumbnailImageSource thumbnails = { &LoadThumbnailImage };
    SetThumbnailImageSource(&thumbnails);
    InstallImageFileServices();
    // The file-type table takes the choices of the file types dialog saved since last time.
    RebuildFileTypeTable();
    RegisterMakerNoteFields();
    CreateImageCache();
}

void UnloadImageFileSettings()
{
    FreeMakerNoteFields();
    DestroyImageCache();
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadImageFileSettings),
    AddSettingsUnloader(&UnloadImageFileSettings), true);

} // namespace
