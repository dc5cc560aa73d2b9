// explorer/exif_field_text.cpp
//
// An item's text of an EXIF field looked up by name.
#include "explorer/internal/exif_field_text.h"

#include "imagefile/metadata/exif_fields.h"

// Finds the field whose name matches, ignoring case, reads the item's metadata first if its state
// is still 0, then fetches the text; TRUE means the name is known, whatever the fetch gave.
BOOL GetItemExifFieldText(
    CBaseItem& item, const IFieldDocument* document, LPCTSTR exifName, CString& value)
{
    CMetaTagList fields;
    ListExifFieldGroup(fields, 96);
    for (const MetaFieldRecord& record : fields) {
        if (record.name.IsEmpty() || record.name.CompareNoCase(exifName) != 0)
            continue;
        if (item.GetMetadataState() == 0)
            item.ReadMetadata(item.m_path, document);
        item.GetMetadataValue(MetaFieldId(record.id), value);
        return TRUE;
    }
    return FALSE;
}
