// album/item_template_fields.h
//
// The document side of a text template expansion for one item record: the document's
// fields as its field masks enable them, the item's own custom fields, its file title and
// its EXIF values (read on first use; their names come from the metadata source the image-file
// layer lends the field catalogue). Here so that every window that expands an item's template
// (the grid's tool tips, the record list, the slideshow export) reaches it.
#pragma once

#include "album/field_mask_set.h"
#include "album/item_records.h"
#include "core/text_template.h"

class CItemTemplateFields : public ITemplateFieldSource {
public:
    CItemTemplateFields(const FieldMaskSet& masks, const IFieldDocument* document, CBaseItem& item,
        BOOL parkingDocument)
        : m_masks(masks)
        , m_document(document)
        , m_item(item)
        , m_parking(parkingDocument)
    {
    }

    BOOL GetDocumentFieldText(int use, LPCTSTR name, CString& value) const override;
    BOOL IsParkingDocument() const override { return m_parking; }
    BOOL GetItemCustomFieldText(LPCTSTR name, CString& value) const override;
    CString GetItemFileTitle() const override;
    BOOL GetExifFieldText(LPCTSTR exifName, CString& value) const override;

private:
    const FieldMaskSet& m_masks;
    const IFieldDocument* m_document;
    CBaseItem& m_item;
    BOOL m_parking;
};
