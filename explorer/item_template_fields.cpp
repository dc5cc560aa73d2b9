// explorer/item_template_fields.cpp
//
// Placeholder values of one item record for the text template engine.
#include "explorer/item_template_fields.h"

#include "core/path_functions.h"
#include "imagefile/metadata/exif_fields.h"

// Answers template placeholders for one item record. The lookups by name first find a field id or
// metadata record, then copy the value out of m_item. FALSE means that the name matched nothing,
// while TRUE may still come with an empty value.
BOOL CItemTemplateFields::GetDocumentFieldText(int use, LPCTSTR name, CString& value) const
{
    const int id = m_masks.FindField(name, use, m_document);
    if (id == -1)
        return FALSE;
    if (id == 0)
        value = GetFileName(m_item.m_path);
    else
        m_item.GetFieldText(id, value, 0, m_document);
    return TRUE;
}

BOOL CItemTemplateFields::GetItemCustomFieldText(LPCTSTR name, CString& value) const
{
    const int id = m_item.FindCarriedCustomField(name);
    // Custom fields start at id 48, so id 50 reads customValues[2]. An index past the stored
    // values gives an empty string and still TRUE.
    if (id < 48)
        return FALSE;
    const int index = id - 48;
    value = index < m_item.m_fields.customValues.GetSize() ? m_item.m_fields.customValues[index]
                                                           : CString();
    return TRUE;
}

CString CItemTemplateFields::GetItemFileTitle() const
{
    return GetFileName(m_item.m_path, TRUE);
}

// An EXIF field named in any case; the item's metadata is read on first use.
BOOL CItemTemplateFields::GetExifFieldText(LPCTSTR exifName, CString& value) const
{
    CMetaTagList fields;
    ListExifFieldGroup(fields, 96);
    for (const MetaFieldRecord& record : fields) {
        if (record.name.IsEmpty() || record.name.CompareNoCase(exifName) != 0)
            continue;
        // Metadata is read only once the name has matched, so an unknown name costs no read.
        if (m_item.GetMetadataState() == 0)
            m_item.ReadMetadata(m_item.m_path, m_document);
        m_item.GetMetadataValue(MetaFieldId(record.id), value);
        return TRUE;
    }
    return FALSE;
}
