// album/mosaic_item_map.h
//
// CMosaicItemMap: the items of one mosaic document (mosaic_document.h) by key, the lock that
// guards them and the document's current item. The map holds one reference to each item; the
// current item is held by none and is forgotten when its entry goes. Keys are the document's
// (ItemKey): this class only stores under them.
//
// Lock: Lock() guards the entries and the current item; it may be held while an item's lock
// is taken, never the reverse. Every operation takes it; a caller that must do more under
// the same lock (the document's hooks) takes it around the call, as it is recursive.
//
// Workload: an album of 100,000 items is read, walked on every reload and freed at close;
// the bucket count grows with the items (Grow) and a walk reads entries in place.
#pragma once

#include "album/item_records.h"

#include "platform/afx/collections.h"
#include "platform/ole/com_ptr.h"

#include <mutex>

class CMosaicItemMap {
public:
    using Map = CMap<CString, LPCTSTR, ComPtr<CImageItem>, const ComPtr<CImageItem>&>;

    CMosaicItemMap() = default;
    CMosaicItemMap(const CMosaicItemMap&) = delete;
    CMosaicItemMap& operator=(const CMosaicItemMap&) = delete;

    // Maps item under key, unless that entry holds it already. Answers what the entry held
    // before (null when the key was free, the item itself when it was mapped already), for
    // the caller's hooks; the caller lets it go.
    ComPtr<CImageItem> Put(const CString& key, CImageItem* item);
    // Drops the entry of key (and the current item when it was that one); FALSE when none.
    BOOL Remove(const CString& key);
    // The item of key, AddRef'ed, or null.
    CImageItem* Find(const CString& key);
    INT_PTR Count();
    // Drops every entry and the current item.
    void Clear();
    // At least count buckets (the bucket count only grows).
    void Grow(INT_PTR count);

    CImageItem* GetCurrentItem() const { return m_current; }
    void SetCurrentItem(CImageItem* item) { m_current = item; }

    // Calls f(CImageItem*) for every item, in map order, under the lock; f may take item
    // locks (the map's first) but must not change the map.
    template <class F> void ForEach(F f)
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The entries read in place: a copy of each key was a string made and freed for every
        // item of the album, on every pass over them. Items a few entries ahead are asked for
        // early: a pass over a large album waited on memory for each item in turn.
        m_items.ForEachPair(
            [&](const auto& entry) {
                const ComPtr<CImageItem> value = entry.value;
                f(value.Get());
            },
            [](const auto& ahead) {
                if (const CImageItem* item = ahead.value.Get()) {
                    __builtin_prefetch(item);
                    __builtin_prefetch(&item->m_orderPosition);
                }
            });
    }

    // The entries and the lock as the mosaic family's documents reach them by name
    // (CMosaicDoc::m_items, m_docLock).
    Map& Entries() { return m_items; }
    std::recursive_mutex& Lock() { return m_lock; }

private:
    Map m_items; // key -> item, one reference each
    CImageItem* m_current = nullptr; // no reference; forgotten when its entry goes
    std::recursive_mutex m_lock; // m_items and m_current
};
