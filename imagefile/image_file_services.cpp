// imagefile/image_file_services.cpp
//
// Joins the image-file layer to the main library's start: the core cannot name this layer, so
// when libCorvan.so is loaded this file adds a loader to the core's settings, which installs
// the metadata reader for album items, the file-type names and the maker-note field tables.
#include "core/start_entry.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/metadata/metadata_reading.h"

namespace {

void LoadImageFileSettings()
{
    InstallImageFileServices();
    RegisterMakerNoteFields();
}

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadImageFileSettings), true);

} // namespace
