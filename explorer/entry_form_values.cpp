// explorer/entry_form_values.cpp
//
// Loading, storing and saving the entry form's values, and the field clipboard.
#include "explorer/entry_form_values.h"

#include "core/archive_values.h"
#include "core/item_slideshow_hook.h"
#include "platform/afx/archive.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/file.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstring>

namespace {

// Field ids are plain numbers shared by the field list given to the constructor, the keys of
// m_values and the field-value table. Negative ids are metadata fields.
constexpr int kEntryFormValuesFieldName = 0;
constexpr int kFieldLabel = 10;
constexpr int kEntryFormValuesFieldCategories = 11;
constexpr int kEntryFormValuesFieldKeywords = 12;
constexpr int kEntryFormValuesFieldSound = 14;
constexpr int kEntryFormValuesFieldUrl = 15;
constexpr int kFieldComments = 16;
constexpr int kFieldSlideshow = 17;
constexpr int kFieldAddedAt = 20;

// Registered name of the clipboard format that OnPasteAllFields tries second, after the form's own
// table and before plain text.
constexpr const char* kThumbnailFormat = "GlimmoraThumbnailFormat";

// Ids that StoreIntoItems passes straight to the item's SetFieldText. The sound field is left out
// because it is compared and written on its own branch there.
BOOL IsPlainText(int id)
{
    return id == kFieldLabel || id == kEntryFormValuesFieldKeywords
        || id == kEntryFormValuesFieldUrl || id == kFieldComments;
}

// Fields with nothing to show or store.
BOOL IsInert(int id)
{
    return (id >= 1 && id <= 9) || id == 13;
}

// Metadata comes from the item's file, so these values are loaded and shown, but StoreIntoItems
// and ApplyFieldValues pass them over.
BOOL IsMetadata(int id)
{
    return id < 0;
}

CString ItemText(const CBaseItem* item, int id, const IFieldDocument* doc)
{
    switch (id) {
    case kFieldLabel:
        return item->m_fields.thumbLabel;
    case kEntryFormValuesFieldKeywords:
        return item->m_fields.keywords;
    case kEntryFormValuesFieldUrl:
        return item->m_fields.url;
    case kFieldComments:
        return item->m_fields.comments;
    case kEntryFormValuesFieldSound:
        return item->m_fields.sound;
    // Ids without a direct member go through the item's own GetFieldText, which also gets the
    // field document.
    default: {
        CString text;
        item->GetFieldText(id, text, 0, doc);
        return text;
    }
    }
}

// A linear search by id. LoadCategoryChecks counts with it, and StoreIntoItems uses it so that a
// category is not added twice.
BOOL HasCategory(const CBaseItem* item, DWORD id)
{
    const CDWordArray& ids = item->m_fields.categoryIds;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        if (ids[i] == id)
            return TRUE;
    return FALSE;
}

// The plain-text pieces of the first line: a piece ends at a tab, the line's end or the
// text's end; text between quotes belongs to the piece whatever it holds.
std::vector<CString> SplitPlainText(LPCTSTR text)
{
    std::vector<CString> pieces;
    std::string piece;
    bool quoted = false;
    // A null text is read as an empty one, and the result is then a single empty piece, because
    // the last piece is added after the loop in every case.
    const char* p = text ? text : "";
    for (;; ++p) {
        const char c = *p;
        if (c == '\0')
            break;
        // The quotes stay in the piece for now. A doubled quote flips the state twice and so
        // leaves it as it was: in "a""b" the state goes on, off, on, off, and a tab after it ends
        // the piece.
        if (c == '"') {
            quoted = !quoted;
            piece += c;
            continue;
        }
        if (!quoted && c == '\t') {
            pieces.emplace_back(piece.c_str());
            piece.clear();
            continue;
        }
        // Only a line feed outside quotes ends the line, and the carriage return collected just
        // before it is dropped. Line breaks inside quotes stay part of the value.
        if (!quoted && c == '\n') {
            if (!piece.empty() && piece.back() == '\r')
                piece.pop_back();
            break;
        }
        piece += c;
    }
    pieces.emplace_back(piece.c_str());
    // A piece written quoted by the copy gets its own text back: the enclosing quotes go and
    // doubled quotes inside become one.
    for (CString& s : pieces) {
        const int n = s.GetLength();
        // The length check keeps a lone quote character from counting as both the opening and the
        // closing one. For the stored text "a""b" the inner part is a""b, which becomes a"b.
        if (n >= 2 && s[0] == '"' && s[n - 1] == '"') {
            CString inner = s.Mid(1, n - 2);
            inner.Replace("\"\"", "\"");
            s = inner;
        }
    }
    return pieces;
}

// Copies one format out of the clipboard, which the caller must have open. The handle belongs to
// the clipboard, so it is unlocked but not freed. An empty result means the format is absent or
// could not be locked.
std::vector<BYTE> ClipboardBytes(UINT format)
{
    std::vector<BYTE> bytes;
    HANDLE data = GetClipboardData(format);
    if (!data)
        return bytes;
    // GlobalSize may report more than was asked for at allocation, so readers of these bytes must
    // not take the size as the exact length of the data.
    const SIZE_T size = GlobalSize(data);
    if (const void* p = GlobalLock(data)) {
        bytes.assign(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + size);
        GlobalUnlock(data);
    }
    return bytes;
}

// Builds a movable global block, the kind SetClipboardData requires. Once that call succeeds the
// system owns the block, so the callers do not free it.
HGLOBAL MakeBlock(const void* data, size_t size)
{
    // A size of zero is raised to one byte, since a movable allocation of zero bytes gives a block
    // without memory that cannot be locked for use.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, size ? size : 1);
    if (!block)
        return nullptr;
    if (void* p = GlobalLock(block)) {
        if (size)
            std::memcpy(p, data, size);
        GlobalUnlock(block);
    }
    return block;
}

// The first item of thumbnail data: version, source path, album flag, count and a second
// text are passed over; then the item's own stored form.
BOOL ReadFirstThumbnailItem(CBaseItem& item, std::vector<BYTE> bytes)
{
    if (bytes.empty())
        return FALSE;
    // CMemFile works directly on this buffer and needs it writable, which is why the bytes are
    // taken by value. They outlive both the file and the archive built on it.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        CArchive ar(&file, CArchive::load);
        CString text;
        // The archive has no field names, so each value must be read in exactly this order, even
        // those that are thrown away, or the item would start reading at the wrong place.
        glimmora::ReadDword(ar);
        ar >> text;
        glimmora::ReadDword(ar);
        if (glimmora::ReadDword(ar) == 0)
            return FALSE;
        ar >> text;
        item.Serialize(ar);
        return TRUE;
    } catch (CException* e) {
        // Truncated or foreign data ends up here. The exception object must be released with
        // Delete, and the item may be partly filled, so the caller uses it only on TRUE.
        e->Delete();
        return FALSE;
    }
}

} // namespace

BOOL LoadItemMetadata(CBaseItem* item, const IEntryFormDocument* document)
{
    if (!item)
        return FALSE;
    // Held from the state check to the end of the read, so two threads that use this function
    // cannot both find the metadata unread and read it twice.
    std::lock_guard<std::recursive_mutex> guard(item->m_lock);
    if (item->GetMetadataState() != 0)
        return TRUE;
    // Without a document the item's stored path is used as it stands, and the read gets no field
    // document.
    const CString path = document ? document->ResolveItemPath(item->m_path) : item->m_path;
    return item->ReadMetadata(path, document ? document->GetFieldDocument() : nullptr);
}

CEntryFormValues::CEntryFormValues(IEntryFormDocument& document, const std::vector<int>& fields)
    : m_document(document)
    , m_fields(fields)
{
    // m_rows and m_checks run in parallel: check r belongs to row r. Whenever the rows are read
    // again, the checks must be resized with them, as RefillCategories does.
    m_document.GetCategoryRows(m_rows);
    m_checks.assign(m_rows.size(), CategoryCheck::Unchecked);
}

CEntryFormValues::~CEntryFormValues() = default;

// The pointers are borrowed. They stay valid while m_items holds its references, so they should
// not be kept past the next SetItems, SaveChanges or OnItemLeaving.
std::vector<CBaseItem*> CEntryFormValues::GetItems() const
{
    std::vector<CBaseItem*> items;
    items.reserve(m_items.size());
    for (const auto& item : m_items)
        items.push_back(item.Get());
    return items;
}

BOOL CEntryFormValues::HasField(int id) const
{
    return std::find(m_fields.begin(), m_fields.end(), id) != m_fields.end();
}

void CEntryFormValues::SetItems(const std::vector<CBaseItem*>* items)
{
    // Must come first: pending edits are written into the items still held in m_items, which the
    // next step releases.
    SaveChanges(FALSE);
    m_items.clear();
    m_several = FALSE;
    // Another item's metadata: a file without any (or unreadable) shows none, not the last
    // item's, which a load keeps only for the items it was read from.
    for (int id : m_fields)
        if (IsMetadata(id))
            m_values.erase(id);
    if (items) {
        for (CBaseItem* item : *items)
            if (item)
                m_items.push_back(ComPtr<CBaseItem>(item));
        TransferData(FALSE, FALSE);
    }
    // Loading is not an edit, so the form starts unmodified with the new items.
    m_modified = FALSE;
}

CString CEntryFormValues::GetFieldText(int id) const
{
    // Looks up without inserting. An id that has no value yet reads as empty, and StoreIntoItems
    // can still tell it from a field that was set to empty text.
    auto it = m_values.find(id);
    return it == m_values.end() ? CString() : it->second;
}

void CEntryFormValues::SetFieldText(int id, LPCTSTR text)
{
    m_values[id] = text ? text : "";
    // m_loading separates the form filling itself from a user's edit. Only an edit may set
    // m_modified, which is what makes SaveChanges write anything.
    if (!m_loading)
        m_modified = TRUE;
}

CategoryCheck CEntryFormValues::GetCategoryCheck(size_t row) const
{
    return row < m_checks.size() ? m_checks[row] : CategoryCheck::Unchecked;
}

void CEntryFormValues::SetCategoryCheck(size_t row, CategoryCheck check)
{
    if (row >= m_checks.size())
        return;
    m_checks[row] = check;
    if (!m_loading)
        m_modified = TRUE;
}

void CEntryFormValues::LoadCategoryChecks()
{
    for (size_t r = 0; r < m_rows.size(); ++r) {
        // Counts the items that carry the row's category. With three items, a count of 0 gives
        // Unchecked, 3 gives Checked, and 1 or 2 gives Indeterminate. With no items the count is
        // 0, so the zero test must come first.
        size_t with = 0;
        for (const auto& item : m_items)
            with += HasCategory(item.Get(), m_rows[r].second) ? 1 : 0;
        m_checks[r] = with == 0      ? CategoryCheck::Unchecked
            : with == m_items.size() ? CategoryCheck::Checked
                                     : CategoryCheck::Indeterminate;
    }
}

void CEntryFormValues::RefillCategories()
{
    m_document.GetCategoryRows(m_rows);
    m_checks.assign(m_rows.size(), CategoryCheck::Unchecked);
    LoadCategoryChecks();
}

void CEntryFormValues::TransferData(BOOL store, BOOL skipMetadata)
{
    if (store) {
        StoreIntoItems();
        return;
    }
    // Every way out of the loading part must reset this flag, or later edits would no longer mark
    // the form as modified.
    m_loading = TRUE;
    if (m_items.empty()) {
        ClearFields(TRUE);
        m_loading = FALSE;
        return;
    }
    m_several = m_items.size() > 1;
    const IFieldDocument* doc = m_document.GetFieldDocument();
    for (int id : m_fields) {
        if (id == kFieldSlideshow) {
            LoadSlideShow();
            continue;
        }
        // With skipMetadata the metadata fields keep the text they have, and no file is read for
        // them.
        if (IsInert(id) || (skipMetadata && IsMetadata(id)))
            continue;
        if (id == kEntryFormValuesFieldCategories) {
            LoadCategoryChecks();
            continue;
        }
        if (id == kEntryFormValuesFieldName) {
            // Paths differ from item to item, so several items show an empty name. StoreIntoItems
            // in turn ignores an empty name.
            m_values[id] = m_several ? CString() : m_document.ResolveItemPath(m_items[0]->m_path);
            continue;
        }
        // Each item's text (metadata made available first); several items agree or show
        // "<multiple values>". Sound paths compare as the file system does.
        BOOL first = TRUE;
        BOOL same = TRUE;
        CString shown;
        BOOL available = TRUE;
        for (const auto& item : m_items) {
            if (IsMetadata(id) && !LoadItemMetadata(item.Get(), &m_document)) {
                available = FALSE;
                break;
            }
            const CString text = id == kEntryFormValuesFieldSound
                ? m_document.ResolveItemPath(item->m_fields.sound)
                : ItemText(item.Get(), id, doc);
            if (first) {
                shown = text;
                first = FALSE;
            } else if (text != shown) {
                same = FALSE;
            }
        }
        if (!available)
            continue; // a metadata field whose file cannot be read keeps its text
        // The comparison used resolved paths, but a single item shows its path as stored.
        // StoreIntoItems compares with the same stored form, so an untouched field writes nothing.
        if (id == kEntryFormValuesFieldSound && m_items.size() == 1)
            shown = m_items[0]->m_fields.sound;
        m_values[id] = same ? shown : CString(kMultipleValues);
    }
    m_loading = FALSE;
}

void CEntryFormValues::LoadSlideShow()
{
    // Only a single item that is a CImageItem has slideshow settings. For several items or another
    // item type the form's copy is reset to an empty one.
    const auto* item
        = m_items.size() == 1 ? dynamic_cast<const CImageItem*>(m_items[0].Get()) : nullptr;
    m_ownSlideShow = item && item->m_ownSlideShow ? TRUE : FALSE;
    m_slideShow = item ? item->m_slideShow : ItemSlideShowPart();
}

void CEntryFormValues::SetOwnSlideShow(BOOL own)
{
    m_ownSlideShow = own;
    if (!m_loading)
        m_modified = TRUE;
}

void CEntryFormValues::SetSlideShowSettings(const std::vector<BYTE>& bytes)
{
    m_slideShow.bytes = bytes;
    m_modified = TRUE;
}

// Writes the form's values into the items in memory only. Handing the items to the document is
// left to the callers, SaveChanges and OnItemLeaving.
void CEntryFormValues::StoreIntoItems()
{
    const BOOL one = m_items.size() == 1;
    CString oldPath;
    BOOL pathChanged = FALSE;
    for (int id : m_fields) {
        // The slideshow and category fields live outside m_values, so their branches come before
        // the test for a missing value.
        auto it = m_values.find(id);
        if (id == kFieldSlideshow) {
            if (auto* item = one ? dynamic_cast<CImageItem*>(m_items[0].Get()) : nullptr) {
                // An item told to use its own settings before any were edited keeps the
                // show's defaults as its own: an item keeps the flag only with settings.
                if (m_ownSlideShow && m_slideShow.bytes.empty())
                    GetDefaultItemSlideShowSettings(m_slideShow.bytes);
                item->m_ownSlideShow = m_ownSlideShow ? 1 : 0;
                item->m_slideShow = m_slideShow;
            }
            continue;
        }
        if (id == kEntryFormValuesFieldCategories) {
            if (one) {
                // For a single item the id list is rebuilt from the checked rows, in row order.
                CDWordArray& ids = m_items[0]->m_fields.categoryIds;
                ids.RemoveAll();
                for (size_t r = 0; r < m_rows.size(); ++r)
                    if (m_checks[r] == CategoryCheck::Checked)
                        ids.Add(m_rows[r].second);
                continue;
            }
            for (size_t r = 0; r < m_rows.size(); ++r) {
                // Indeterminate means the items differ and the user left the row alone, so each
                // item keeps its own state for that category.
                if (m_checks[r] == CategoryCheck::Indeterminate)
                    continue;
                const DWORD category = m_rows[r].second;
                for (const auto& item : m_items) {
                    CDWordArray& ids = item->m_fields.categoryIds;
                    const BOOL has = HasCategory(item.Get(), category);
                    if (m_checks[r] == CategoryCheck::Checked && !has)
                        ids.Add(category);
                    if (m_checks[r] == CategoryCheck::Unchecked && has) {
                        // Runs from the end so that removing an entry does not shift those still
                        // to be looked at, and a category listed twice is removed completely.
                        for (INT_PTR i = ids.GetSize() - 1; i >= 0; --i)
                            if (ids[i] == category)
                                ids.RemoveAt(i);
                    }
                }
            }
            continue;
        }
        // A field that was never loaded or set has no entry, and the items keep what they have.
        if (it == m_values.end())
            continue;
        const CString& text = it->second;
        if (id == kEntryFormValuesFieldName) {
            // The path keeps its case: on this file system case makes another name.
            if (one && !text.IsEmpty() && text != m_document.ResolveItemPath(m_items[0]->m_path)) {
                // The stored path is kept before SetPath replaces it, because the document is told
                // of the change only after the loop, when the other fields are in the item too.
                oldPath = m_items[0]->m_path;
                m_items[0]->SetPath(text);
                pathChanged = TRUE;
            }
            continue;
        }
        if (IsInert(id) || IsMetadata(id) || id == kFieldSlideshow || id == 18 || id == 19
            || id == kFieldAddedAt)
            continue;
        // With several items this text stands for "they differ". Writing it would replace each
        // item's own value with the placeholder.
        if (!one && text == kMultipleValues)
            continue;
        for (const auto& item : m_items) {
            if (id == kEntryFormValuesFieldSound) {
                if (one && text == item->m_fields.sound)
                    continue;
                item->m_fields.sound = text;
            } else if (IsPlainText(id) || id >= 48) {
                item->SetFieldText(id, text);
            }
        }
    }
    if (pathChanged)
        m_document.OnItemPathChanged(m_items[0].Get(), oldPath);
}

BOOL CEntryFormValues::SaveChanges(BOOL silent)
{
    if (!m_modified)
        return TRUE;
    // Items the document no longer contains are dropped before anything is written. The iterator
    // comes from erase, since the old one is invalid after it.
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (!m_document.ContainsItem(it->Get()))
            it = m_items.erase(it);
        else
            ++it;
    }
    // The question is asked only when the caller allows it and the document is a data document. In
    // other cases the edits are saved at once.
    if (!silent && m_document.IsDataDocument()) {
        if (m_document.AskUser("Data have been changed.\nWould you like to save it?",
                MB_YESNO | MB_ICONEXCLAMATION)
            != IDYES) {
            // On a refusal the items stay untouched and the mark is cleared, so the same edits are
            // not asked about again. The form's values stay until the next load.
            m_document.StartSynchronizer();
            m_modified = FALSE;
            return FALSE;
        }
    }
    // The values must be in the items before the document stores them, and the path announced
    // below is then the new one if the name was edited.
    StoreIntoItems();
    for (const auto& item : m_items) {
        m_document.StoreItem(item.Get());
        m_document.AnnounceSavedItem(item->m_path);
    }
    m_document.UpdateViewsAfterSave(GetItems());
    m_document.EnsureFolderMarker();
    m_document.StartSynchronizer();
    m_modified = FALSE;
    return TRUE;
}

void CEntryFormValues::ClearFields(BOOL all)
{
    // TransferData calls this while it is loading, so the flag is put back to its earlier value
    // rather than simply cleared.
    const BOOL wasLoading = m_loading;
    m_loading = TRUE;
    std::fill(m_checks.begin(), m_checks.end(), CategoryCheck::Unchecked);
    m_ownSlideShow = FALSE;
    for (auto& value : m_values) {
        const int id = value.first;
        // A partial clear keeps the name, fields 18 and 19 and the metadata, none of which the
        // user's clearing command should empty.
        if (!all && (id == kEntryFormValuesFieldName || id == 18 || id == 19 || IsMetadata(id)))
            continue;
        value.second.Empty();
    }
    m_loading = wasLoading;
}

void CEntryFormValues::OnUndoAllChanges()
{
    // Edits stay in the form until they are stored, so loading from the items again brings back
    // the earlier values.
    TransferData(FALSE, FALSE);
    m_modified = FALSE;
}

void CEntryFormValues::OnItemLeaving(CBaseItem* item)
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    // Edits are written while the item is still in m_items. The reload below replaces the form's
    // values with those of the remaining items.
    if (m_modified) {
        StoreIntoItems();
        m_document.StoreItem(item);
        m_modified = FALSE;
    }
    m_items.erase(it); // may be the item's last reference
    // With one item fewer the values may agree again: if the texts were "A", "A" and "B" and the
    // last item leaves, the field changes from the multiple-values text to "A".
    TransferData(FALSE, FALSE);
}

// --- Field clipboard ----------------------------------------------------------------------------

void CEntryFormValues::CollectFieldValues(CFieldValueTable& table) const
{
    for (int id : m_fields) {
        if (IsInert(id) || id == kFieldSlideshow)
            continue;
        if (id == kEntryFormValuesFieldCategories) {
            CString names;
            for (size_t r = 0; r < m_rows.size(); ++r) {
                if (m_checks[r] != CategoryCheck::Checked)
                    continue;
                names += m_rows[r].first;
                // The separator depends on the row's position, not on whether another name
                // follows. With rows A, B and C, checking A and C gives "A;C", while checking A
                // alone gives "A;".
                if (r + 1 < m_rows.size())
                    names += ";";
            }
            table.SetAt(static_cast<DWORD>(id), names);
            continue;
        }
        table.SetAt(static_cast<DWORD>(id), GetFieldText(id));
    }
}

void CEntryFormValues::ApplyFieldValues(const CFieldValueTable& table)
{
    // Goes by the form's fields, so table entries for fields the form does not show are ignored,
    // and fields missing from the table keep their value.
    for (int id : m_fields) {
        CString text;
        if (!table.Lookup(static_cast<DWORD>(id), text))
            continue;
        if ((id >= 1 && id <= 9) || id == 13 || id == kFieldSlideshow || id == 18 || id == 19
            || id < 0)
            continue;
        if (id == kEntryFormValuesFieldName) {
            // An empty name is filled without a question. A refusal skips only this field and the
            // rest is still applied.
            if (!GetFieldText(id).IsEmpty()
                && m_document.AskUser(
                       "Field \"Name\" already contains path to the file.\nChanges in this field "
                       "may "
                       "break the link to the file.\nWould you like to replace content of \"Name\" "
                       "field?",
                       MB_YESNO | MB_ICONEXCLAMATION)
                    != IDYES)
                continue;
            SetFieldText(id, text);
            continue;
        }
        if (id == kEntryFormValuesFieldCategories) {
            // The pasted names replace the current checks instead of adding to them. Names are
            // matched by their text, so one that has no row here checks nothing.
            std::fill(m_checks.begin(), m_checks.end(), CategoryCheck::Unchecked);
            std::vector<CString> pieces;
            int start = 0;
            for (;;) {
                const int end = text.Find(';', start);
                // Splitting "A;" gives "A" and an empty piece, so the trailing separator
                // CollectFieldValues may write needs no special handling.
                pieces.push_back(end < 0 ? text.Mid(start) : text.Mid(start, end - start));
                if (end < 0)
                    break;
                start = end + 1;
            }
            const size_t usable = std::min(pieces.size(), m_rows.size());
            for (size_t p = 0; p < usable; ++p)
                for (size_t r = 0; r < m_rows.size(); ++r)
                    if (m_rows[r].first == pieces[p])
                        m_checks[r] = CategoryCheck::Checked;
            // The checks were written directly, without SetCategoryCheck, so the edit has to be
            // marked here.
            m_modified = TRUE;
            continue;
        }
        SetFieldText(id, text);
    }
}

CString CEntryFormValues::FormatFieldsAsText(const CFieldValueTable& table)
{
    CString text;
    BOOL first = TRUE;
    for (const auto& entry : table.GetEntries()) {
        CString value = entry.second;
        // Doubling goes before the enclosing quotes are added, so a"b becomes "a""b".
        // SplitPlainText undoes both steps, and the quotes let a value contain tabs and line
        // breaks.
        value.Replace("\"", "\"\"");
        if (!first)
            text += "\t";
        text += "\"" + value + "\"";
        first = FALSE;
    }
    return text;
}

void CEntryFormValues::ParsePlainText(LPCTSTR text, CFieldValueTable& table) const
{
    // The fields a piece may go to, in the form's order.
    std::vector<int> targets;
    for (int id : m_fields) {
        const BOOL allowed = id == kEntryFormValuesFieldName || id == kFieldLabel
            || id == kEntryFormValuesFieldKeywords || id == kEntryFormValuesFieldSound
            || id == kEntryFormValuesFieldUrl || id == kFieldComments
            || !((id >= 1 && id <= 9) || id == kEntryFormValuesFieldCategories || id == 13
                || (id >= 17 && id <= 19));
        if (allowed)
            targets.push_back(id);
    }
    // Pieces are handed out by position: with fields 0, 10 and 12 the second piece goes to field
    // 10. When there are fewer pieces than fields, the remaining ones get no table entry and
    // ApplyFieldValues leaves them alone.
    size_t next = 0;
    for (const CString& piece : SplitPlainText(text)) {
        const int id = next < targets.size() ? targets[next++] : -1;
        table.SetAt(static_cast<DWORD>(id), piece);
    }
}

BOOL CEntryFormValues::PutFieldsOnClipboard(HWND owner, const CFieldValueTable& table)
{
    if (!OpenClipboard(owner))
        return FALSE;
    // Removes the earlier formats and makes the owner window the clipboard's owner, which must
    // happen before any SetClipboardData.
    EmptyClipboard();
    const DWORD effect = 1; // copy
    if (HGLOBAL block = MakeBlock(&effect, sizeof effect))
        SetClipboardData(RegisterClipboardFormat("Preferred DropEffect"), block);
    const CString text = FormatFieldsAsText(table);
    // The extra byte is the terminating zero that CF_TEXT requires.
    if (HGLOBAL block
        = MakeBlock(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength()) + 1))
        SetClipboardData(CF_TEXT, block);
    const std::vector<BYTE> bytes = table.ToClipboardBytes();
    if (HGLOBAL block = MakeBlock(bytes.data(), bytes.size()))
        SetClipboardData(RegisterClipboardFormat(kGlimmoraTextFormat), block);
    CloseClipboard();
    return TRUE;
}

void CEntryFormValues::OnCopyAllFields(HWND owner)
{
    CFieldValueTable table;
    CollectFieldValues(table);
    PutFieldsOnClipboard(owner, table);
}

void CEntryFormValues::OnCutAllFields(HWND owner)
{
    // The copy has to come first, because it collects the same values that the clear then empties.
    OnCopyAllFields(owner);
    OnClearAllFields();
}

void CEntryFormValues::OnClearAllFields()
{
    ClearFields(FALSE);
    // ClearFields does not mark an edit itself, since loading uses it as well.
    m_modified = TRUE;
}

BOOL CEntryFormValues::OnPasteAllFields(HWND owner)
{
    if (!OpenClipboard(owner))
        return FALSE;
    // The formats are tried from the most exact to the least: the form's own table, then a
    // thumbnail item, then plain text. The first one that can be read wins.
    BOOL pasted = FALSE;
    CFieldValueTable table;
    const std::vector<BYTE> own = ClipboardBytes(RegisterClipboardFormat(kGlimmoraTextFormat));
    if (!own.empty() && table.FromClipboardBytes(own.data(), own.size())) {
        ApplyFieldValues(table);
        pasted = TRUE;
    }
    if (!pasted) {
        const std::vector<BYTE> thumbs = ClipboardBytes(RegisterClipboardFormat(kThumbnailFormat));
        auto record = ComPtr<CImageItem>::Adopt(new CImageItem);
        if (!thumbs.empty() && ReadFirstThumbnailItem(*record, thumbs)) {
            // The record's values fill the form once, as if it were the one edited item.
            auto saved = std::exchange(m_items, { ComPtr<CBaseItem>(record.Get()) });
            const BOOL several = m_several;
            TransferData(FALSE, FALSE);
            // Both must be restored: the load has set m_several for the single record, while the
            // form may be editing several items.
            m_items = std::move(saved);
            m_several = several;
            pasted = TRUE;
        }
    }
    if (!pasted) {
        const std::vector<BYTE> text = ClipboardBytes(CF_TEXT);
        if (!text.empty()) {
            // The block may be larger than its text, so the line ends at the first zero byte, or
            // at the block's end when there is none.
            const std::string line(reinterpret_cast<const char*>(text.data()),
                strnlen(reinterpret_cast<const char*>(text.data()), text.size()));
            ParsePlainText(line.c_str(), table);
            ApplyFieldValues(table);
            pasted = TRUE;
        }
    }
    CloseClipboard();
    // The thumbnail branch fills the values through a load, which marks nothing, so the edit is
    // recorded here for every format.
    if (pasted)
        m_modified = TRUE;
    return pasted;
}
