// album/mosaic_categories.cpp
//
// A mosaic document's categories (mosaic_categories.h).
#include "album/mosaic_categories.h"

#include "core/string_resources.h"

#include <algorithm>

namespace {

// Holds category names and ids in a string-to-pointer map whose pointer values are the ids
// themselves, not addresses, so entries own nothing and removing them frees nothing. The map's
// enumeration order means nothing, which is why a separate list keeps the album's order; Set and
// CopyFrom fill both. ResolveIds and ExportTo carry the result into an item record.
DWORD CategoryValueId(void* value)
{
    return static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(value));
}

} // namespace

void CMosaicCategories::LoadDefaultNames(CStringArray& names)
{
    const CString text = LoadResString(59415);
    CString part;
    // Runs one step past the last character so that the final part is added without a closing '|':
    // for "A|B", i = 1 adds "A" and i = 3, the length, adds "B". The length test comes first, so
    // no character is read there.
    for (int i = 0; i <= text.GetLength(); ++i) {
        if (i == text.GetLength() || text[i] == '|') {
            // Empty parts are dropped: "A||B" gives two names.
            if (!part.IsEmpty())
                names.Add(part);
            part.Empty();
        } else {
            part += text[i];
        }
    }
}

void CMosaicCategories::Clear()
{
    m_map.RemoveAll();
    m_names.RemoveAll();
}

void CMosaicCategories::CopyFrom(const CMosaicCategories& source)
{
    // The source must be another object, since this map is emptied before the source's is read.
    m_map.RemoveAll();
    for (POSITION pos = source.m_map.GetStartPosition(); pos;) {
        CString key;
        void* value = nullptr;
        source.m_map.GetNextAssoc(pos, key, value);
        m_map.SetAt(key, value);
    }
    m_names.Copy(source.m_names);
}

void CMosaicCategories::Set(const CStringArray& names, const CDWordArray& ids)
{
    Clear();
    // Stops at the shorter array: three names with two ids give two categories. A repeated name
    // keeps its last id in the map but stands twice in the list.
    for (INT_PTR i = 0; i < names.GetSize() && i < ids.GetSize(); ++i) {
        // Widened to pointer size before the cast; CategoryValueId narrows it back to the same id.
        m_map.SetAt(names[i], reinterpret_cast<void*>(static_cast<DWORD_PTR>(ids[i])));
        m_names.Add(names[i]);
    }
}

// The map is keyed by name, so an id is found by walking it; on FALSE the caller's name is left
// untouched.
BOOL CMosaicCategories::NameOf(DWORD id, CString& name) const
{
    for (POSITION pos = m_map.GetStartPosition(); pos;) {
        CString key;
        void* value = nullptr;
        m_map.GetNextAssoc(pos, key, value);
        if (CategoryValueId(value) == id) {
            name = key;
            return TRUE;
        }
    }
    return FALSE;
}

DWORD CMosaicCategories::GetMaxId() const
{
    // An empty map gives 0, the id that stands for no category.
    DWORD highest = 0;
    for (POSITION pos = m_map.GetStartPosition(); pos;) {
        CString key;
        void* value = nullptr;
        m_map.GetNextAssoc(pos, key, value);
        highest = std::max<DWORD>(highest, CategoryValueId(value));
    }
    return highest;
}

void CMosaicCategories::ResolveIds(ItemInitialValues& record) const
{
    record.categoryIds.RemoveAll();
    for (INT_PTR i = 0; i < record.chosenCategories.GetSize(); ++i) {
        void* value = nullptr;
        if (!m_map.Lookup(record.chosenCategories[i], value))
            continue;
        const DWORD id = CategoryValueId(value);
        // Unknown names and zero ids add nothing, so categoryIds can be shorter than
        // chosenCategories and their positions need not match.
        if (id != 0)
            record.categoryIds.Add(id);
    }
}

void CMosaicCategories::ExportTo(ItemInitialValues& record) const
{
    record.categoryNames.Copy(m_names);
    record.categoryMap.RemoveAll();
    for (POSITION pos = m_map.GetStartPosition(); pos;) {
        CString key;
        void* value = nullptr;
        m_map.GetNextAssoc(pos, key, value);
        record.categoryMap.SetAt(key, value);
    }
    // Reads the record's chosenCategories, which the caller must have filled before the export.
    ResolveIds(record);
}
