// imagefile/item_dialog_services.cpp
//
// Hands the grid windows (which cannot name this layer) the item dialogs of this one: the
// properties sheet, the JPEG transformations with their enable rule, the EXIF editor and the
// save dialog; and gives the file rotation its crop question. Installed when the main library
// loads.
#include "album/item_dialogs.h"
#include "core/start_entry.h"
#include "imagefile/exif_fields_command.h"
#include "imagefile/format_tables.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/item_properties.h"
#include "imagefile/shell/jpeg_transform_dialogs.h"

namespace {

// Only JPEG files are offered the transformations: for another file the command would do
// nothing.
HRESULT CheckJpegTransform(const CImageFileInfo* info)
{
    DWORD kind = 0;
    const HRESULT hr = CheckJpegTransformInPlace(info, &kind);
    return hr == 0 && kind != kFormatKindJpeg ? 1 : hr;
}

void InstallItemDialogs()
{
    ItemDialogHooks hooks;
    hooks.showItemProperties = &ShowItemProperties;
    hooks.transformJpegFile = &TransformJpegFileWithDialog;
    hooks.checkJpegTransform = &CheckJpegTransform;
    hooks.editExifFields = &EditExifFields;
    hooks.saveItemAs = &SaveItemPictureAs;
    InstallItemDialogHooks(&hooks);
    SetJpegCropChooser(&AskJpegCrop);
}

// Runs when the library is loaded (the main library links this layer whole).
const bool itemDialogServicesRegistered = (AddSettingsLoader(&InstallItemDialogs), true);

} // namespace
