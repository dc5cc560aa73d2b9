// album/mosaic_categories.h
//
// CMosaicCategories: the categories of a mosaic document (mosaic_document.h), the vocabulary
// its items' category ids are read in and that travels with items exported to another
// album: each name with its id (ids are the album's, 0 none), and the names in the order the
// album lists them. The document reads and writes them with its storage (stream "Cats").
#pragma once

#include "album/document_settings.h"

#include "platform/afx/collections.h"

class CMosaicCategories {
public:
    CMosaicCategories() = default;
    CMosaicCategories(const CMosaicCategories&) = delete;
    CMosaicCategories& operator=(const CMosaicCategories&) = delete;

    // Appends the parts of the default category names ("Date|Location").
    static void LoadDefaultNames(CStringArray& names);

    void Clear();
    // Takes over another document's names and ids.
    void CopyFrom(const CMosaicCategories& source);
    // Rebuilt from the list, in its order: names[i] gets ids[i].
    void Set(const CStringArray& names, const CDWordArray& ids);
    // The name of a category id; FALSE when no category has it.
    BOOL NameOf(DWORD id, CString& name) const;
    DWORD GetMaxId() const;
    // The record's category ids from its chosen category names (unknown names skipped).
    void ResolveIds(ItemInitialValues& record) const;
    // The record carries the names and ids, then its ids are resolved from its choices.
    void ExportTo(ItemInitialValues& record) const;

    // The map and the list as the mosaic family's documents reach them by name
    // (CMosaicDoc::m_categoryMap, m_categoryNames).
    CMapStringToPtr& Map() { return m_map; }
    CStringArray& Names() { return m_names; }

private:
    CMapStringToPtr m_map; // name -> id
    CStringArray m_names; // the album's order
};
