// album/item_template_fields.cpp
//
// Placeholder values of one item record for the text template engine.
#include "album/item_template_fields.h"

#include "core/path_functions.h"

#include <utility>
#include <vector>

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

// An EXIF field named in any case; the item's metadata is read on first use. Without the
// image-file layer's metadata source no EXIF field is known.
BOOL CItemTemplateFields::GetExifFieldText(LPCTSTR exifName, CString& value) const
{
    constexpr DWORD kExifGroup = 96;
    const MetadataFieldSource* source = GetMetadataFieldSource();
    if (!source || !source->listGroup || !exifName)
        return FALSE;
    std::vector<std::pair<int, CString>> fields;
    source->listGroup(kExifGroup, fields);
    for (const auto& [metaId, name] : fields) {
        if (name.IsEmpty() || name.CompareNoCase(exifName) != 0)
            continue;
        if (m_item.GetMetadataState() == 0)
            m_item.ReadMetadata(m_item.m_path, m_document);
        m_item.GetMetadataValue(MetaFieldIndex(metaId), value); // the rule is its own inverse
        return TRUE;
    }
    return FALSE;
}
