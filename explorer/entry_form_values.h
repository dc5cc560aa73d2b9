// explorer/entry_form_values.h
//
// The values of the entry form without its controls: the items it edits, the text of each
// field it shows ("<multiple values>" where the items differ), the checks of the category
// rows (three states for several items), the marking of edits, the writing back into the
// items and the saving into their document; and the field clipboard (all fields at once as
// a field-value table under "GlimmoraTextFormat" and as one line of tab-separated quoted
// text). The windows show these values and hand edits back; the document is reached through
// IEntryFormDocument.
#pragma once

#include "album/item_records.h"
#include "explorer/field_value_table.h"
#include "platform/afx/collections.h"
#include "platform/ole/com_ptr.h"

#include <map>
#include <utility>
#include <vector>

inline constexpr const char* kMultipleValues = "<multiple values>";

enum class CategoryCheck { Unchecked, Checked, Indeterminate };

// What the form asks of the document whose items it edits.
class IEntryFormDocument {
public:
    virtual const IFieldDocument* GetFieldDocument() const = 0;
    virtual BOOL IsReadOnly() const = 0;
    virtual BOOL IsDataDocument() const = 0;
    virtual BOOL ContainsItem(const CBaseItem* item) const = 0;
    virtual BOOL StoreItem(CBaseItem* item) = 0;
    // The path of a file as the document resolves an item's stored path.
    virtual CString ResolveItemPath(LPCTSTR path) const = 0;
    virtual void OnItemPathChanged(CBaseItem* item, LPCTSTR oldPath) = 0;
    virtual void StartSynchronizer() = 0;
    virtual void EnsureFolderMarker() = 0;
    // kBroadcastItemChanged for a saved item, then kHintItemsChanged with the item list.
    virtual void AnnounceSavedItem(LPCTSTR path) = 0;
    virtual void UpdateViewsAfterSave(const std::vector<CBaseItem*>& items) = 0;
    // The category rows in list order: the ordered names found in the name-to-id map, then
    // the map's other names.
    virtual void GetCategoryRows(std::vector<std::pair<CString, DWORD>>& rows) const = 0;
    // A question to the user (Yes/No); headless, the default answer.
    virtual int AskUser(LPCTSTR text, UINT flags) = 0;

protected:
    ~IEntryFormDocument() = default;
};

// Reads the item's metadata when it was not read yet, from the path the document resolves;
// TRUE when it is at hand.
BOOL LoadItemMetadata(CBaseItem* item, const IEntryFormDocument* document);

class CEntryFormValues {
public:
    // fields: the ids the form shows, in its order.
    CEntryFormValues(IEntryFormDocument& document, const std::vector<int>& fields);
    ~CEntryFormValues();
    CEntryFormValues(const CEntryFormValues&) = delete;
    CEntryFormValues& operator=(const CEntryFormValues&) = delete;

    // Saves pending edits (asking allowed), then takes a reference to each item and loads.
    void SetItems(const std::vector<CBaseItem*>* items);
    std::vector<CBaseItem*> GetItems() const;
    BOOL IsSeveral() const { return m_several; }

    // Loading (store FALSE) and storing (store TRUE) between the items and the values.
    void TransferData(BOOL store, BOOL skipMetadata);
    BOOL SaveChanges(BOOL silent);
    void ClearFields(BOOL all);
    void OnUndoAllChanges();
    void OnItemLeaving(CBaseItem* item);
    // The category rows read again from the document, their checks from the items.
    void RefillCategories();

    // The controls' side: the value of a field and of a category row; setting one is an edit.
    CString GetFieldText(int id) const;
    void SetFieldText(int id, LPCTSTR text);
    const std::vector<std::pair<CString, DWORD>>& GetCategoryRows() const { return m_rows; }
    CategoryCheck GetCategoryCheck(size_t row) const;
    void SetCategoryCheck(size_t row, CategoryCheck check);
    BOOL IsModified() const { return m_modified; }
    void SetModified(BOOL on) { m_modified = on; }

    // The slideshow settings of one item (field "Parameters for slideshow"): whether it uses
    // its own, and the form's copy of them (the item's stored settings, empty for none).
    // Several items have neither. Setting one is an edit.
    BOOL GetOwnSlideShow() const { return m_ownSlideShow; }
    void SetOwnSlideShow(BOOL own);
    const std::vector<BYTE>& GetSlideShowSettings() const { return m_slideShow.bytes; }
    void SetSlideShowSettings(const std::vector<BYTE>& bytes);

    // --- Field clipboard -----------------------------------------------------------------------
    void CollectFieldValues(CFieldValueTable& table) const;
    void ApplyFieldValues(const CFieldValueTable& table);
    // The plain text of a table: every text quoted (a quote inside doubled), joined by tabs.
    static CString FormatFieldsAsText(const CFieldValueTable& table);
    // A line of such text into a table by the form's field order.
    void ParsePlainText(LPCTSTR text, CFieldValueTable& table) const;
    BOOL PutFieldsOnClipboard(HWND owner, const CFieldValueTable& table);
    void OnCopyAllFields(HWND owner);
    void OnCutAllFields(HWND owner);
    void OnClearAllFields();
    // FALSE when the clipboard held nothing the form takes.
    BOOL OnPasteAllFields(HWND owner);

private:
    BOOL HasField(int id) const;
    void StoreIntoItems();
    void LoadCategoryChecks();
    void LoadSlideShow();

    IEntryFormDocument& m_document;
    std::vector<int> m_fields;
    std::vector<ComPtr<CBaseItem>> m_items;
    BOOL m_several = FALSE;
    BOOL m_loading = FALSE;
    BOOL m_modified = FALSE;
    std::map<int, CString> m_values;
    std::vector<std::pair<CString, DWORD>> m_rows;
    std::vector<CategoryCheck> m_checks;
    BOOL m_ownSlideShow = FALSE;
    ItemSlideShowPart m_slideShow;
};
