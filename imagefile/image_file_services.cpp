// imagefile/image_file_services.cpp
//
// Joins the image-file layer to the main library's start: the core cannot name this layer, so
// when libCorvan.so is loaded this file adds a loader to the core's settings, which installs
// the metadata reader for album items, the thumbnail decoder of the mosaic documents, the
// metadata fields of the mosaic dialogs, the file-type names and table, the file types dialog
// of the frames' menus, the maker-note field tables and the image cache, and an unloader that
// frees the tables and the cache when the settings are saved at the end.
#include "imagefile/image_file_services.h"

#include "album/field_mask_set.h"
#include "album/mosaic_document.h"
#include "album/thumbnails/thumbnail_maker.h"
#include "core/frame/frame_hooks.h"
#include "core/start_entry.h"
#include "imagefile/acquisition/twain_acquisition.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/file_types_dialogs.h"
#include "imagefile/format_handlers.h"
#include "imagefile/format_tables.h"
#include "imagefile/formats/movie_file.h"
#include "imagefile/image_cache.h"
#include "imagefile/image_loading.h"
#include "imagefile/metadata/exif_fields.h"
#include "imagefile/metadata/metadata_reading.h"
#include "imagefile/resize_and_border.h"
#include "platform/imaging/kit_clipboard.h"

namespace {

void ListMetadataGroup(DWORD format, std::vector<std::pair<int, CString>>& out)
{
    CMetaTagList group;
    ListExifFieldGroup(group, format);
    for (const MetaFieldRecord& record : group)
        out.emplace_back(record.id, record.name);
}

INT_PTR EditFileTypesOf(HWND owner)
{
    return EditFileTypes(CWnd::FromHandle(owner));
}

} // namespace

void InstallMosaicImageServices()
{
    static const MetadataFieldSource metadata = { &ListMetadataGroup, &GetExifFieldName };
    static const MosaicAcquireHooks acquire
        = { &AcquireOneForDocument, [](HWND owner) { SelectTwainSource(owner); },
              &AcquireClipboardIntoFolder, &KitClipboardReady };
    SetMetadataFieldSource(&metadata);
    SetMosaicAcquireHooks(&acquire);
}

void LoadImageFileSettings()
{
    static const ThumbnailImageSource thumbnails
        = { &LoadThumbnailImage, &IsMovieFile, &LoadMovieThumbnail };
    SetThumbnailImageSource(&thumbnails);
    FrameCommandHooks frameHooks;
    frameHooks.editFileTypes = &EditFileTypesOf;
    InstallFrameCommandHooks(&frameHooks);
    InstallImageFileServices();
    InstallMosaicImageServices();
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
