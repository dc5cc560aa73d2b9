// imagefile/image_file_services.cpp
//
// Joins the image-file layer to the main library's start: the core cannot name this layer, so
// when libCorvan.so is loaded this file adds a loader to the core's settings, which installs
// the metadata reader for album items, the thumbnail decoder of the mosaic
// documents, the file-type names and the maker-note field tables.
#include "album/thumbnail_maker.h"
#include "core/start_entry.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/metadata/metadata_reading.h"

namespace {

void LoadImageFileSettings()
{
    static const ThumbnailImageSource thumbnails = { &LoadThumbnailImage };
    SetThumbnailImageSource(&thumbnails);
    InstallImageFileServices();
    RegisterMakerNoteFields();
}

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadImageFileSettings), true);

} // namespace
