// explorer/internal/mosaic_entry_document.h
//
// CMosaicEntryDocument: the questions and writes of the entry form's values answered by the
// mosaic document whose window shows the form (any mosaic window, or the data window).
#pragma once

#include "album/mosaic_document.h"
#include "core/frame/master_frame.h"
#include "core/view_hints.h"
#include "explorer/data_doc.h"
#include "explorer/entry_form_values.h"
#include "platform/win32/user/user.h"

#include <algorithm>

inline HWND FrameOf(CMosaicDoc* doc)
{
    CFrameWnd* frame = doc->GetFrame();
    return frame ? frame->m_hWnd : nullptr;
}

// The form's questions and writes, answered by the mosaic document the view belongs to.
class CMosaicEntryDocument final : public IEntryFormDocument {
public:
    explicit CMosaicEntryDocument(CMosaicDoc* doc)
        : m_doc(doc)
    {
    }
    const IFieldDocument* GetFieldDocument() const override { return m_doc; }
    BOOL IsReadOnly() const override
    {
        // The data window's record is as writable as its source; it has no storage itself.
        if (auto* data = dynamic_cast<CDataDoc*>(m_doc))
            return data->IsReadOnly();
        return m_doc->IsStorageReadOnly();
    }
    BOOL IsDataDocument() const override { return m_doc->IsDataDocument(); }
    BOOL ContainsItem(const CBaseItem* item) const override
    {
        // The data window's one record is not kept in the item map.
        return m_doc->IsDataDocument() || m_doc->ContainsItem(const_cast<CBaseItem*>(item));
    }
    BOOL StoreItem(CBaseItem* item) override { return m_doc->StoreItem(item); }
    CString ResolveItemPath(LPCTSTR path) const override
    {
        CString out;
        m_doc->ResolveItemPath(out, path);
        return out;
    }
    void OnItemPathChanged(CBaseItem* item, LPCTSTR) override
    {
        if (auto* image = dynamic_cast<CImageItem*>(item))
            m_doc->OnItemPathChanged(image);
    }
    void StartSynchronizer() override { }
    void EnsureFolderMarker() override
    {
        if (CAlbumStorage* storage = m_doc->GetStorage())
            storage->EnsureFolderMarker();
    }
    void AnnounceSavedItem(LPCTSTR path) override
    {
        auto* record = new BroadcastRecord;
        record->strings.Add(path);
        if (!PostBroadcast(kBroadcastItemChanged, FrameOf(m_doc), record))
            delete record;
    }
    void UpdateViewsAfterSave(const std::vector<CBaseItem*>& items) override
    {
        CPtrArray list;
        for (CBaseItem* item : items)
            list.Add(item);
        m_doc->Notify(nullptr, kHintItemsChanged, reinterpret_cast<DWORD_PTR>(&list));
    }
    void GetCategoryRows(std::vector<std::pair<CString, DWORD>>& rows) const override
    {
        rows.clear();
        CMapStringToPtr& map = m_doc->GetCategoryMap();
        const CStringArray& names = m_doc->GetCategoryNames();
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            void* id = nullptr;
            if (map.Lookup(names[i], id))
                rows.emplace_back(names[i], static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(id)));
        }
        for (POSITION pos = map.GetStartPosition(); pos;) {
            CString name;
            void* id = nullptr;
            map.GetNextAssoc(pos, name, id);
            const bool listed = std::any_of(
                rows.begin(), rows.end(), [&](const auto& row) { return row.first == name; });
            if (!listed)
                rows.emplace_back(name, static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(id)));
        }
    }
    int AskUser(LPCTSTR text, UINT flags) override
    {
        return ::MessageBox(FrameOf(m_doc), text, "Glimmora", flags);
    }

private:
    CMosaicDoc* m_doc;
};
