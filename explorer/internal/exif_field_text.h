// explorer/internal/exif_field_text.h
//
// An item's text of an EXIF field named in any case, its metadata read on first use. Kept in
// a file of its own: the metadata tables and the field masks each declare MetaFieldIndex.
#pragma once

#include "album/item_records.h"

BOOL GetItemExifFieldText(
    CBaseItem& item, const IFieldDocument* document, LPCTSTR exifName, CString& value);
