// album/field_document.h
//
// What the item records and the field masks ask of the document they serve: whether it is
// an album, its custom field names and its category names. The mosaic and album documents
// implement it; records given no document answer as without one.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"

class IFieldDocument {
public:
    virtual BOOL IsAlbumDocument() const = 0;
    // The parking and search documents show carried category names instead of ids.
    virtual BOOL ShowsCarriedCategories() const { return FALSE; }
    virtual const CStringArray& GetCustomFieldNames() const = 0;
    // The name of category id; FALSE when the document has none of that id.
    virtual BOOL GetCategoryName(DWORD id, CString& name) const = 0;
    // The folder shown as field 9 by documents other than albums.
    virtual CString GetDocumentFolder() const { return CString(); }

protected:
    ~IFieldDocument() = default;
};
