// album/mosaic_item_map.cpp
//
// The items of a mosaic document by key (mosaic_item_map.h).
#include "album/mosaic_item_map.h"

ComPtr<CImageItem> CMosaicItemMap::Put(const CString& key, CImageItem* item)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ComPtr<CImageItem> old;
    if (m_items.Lookup(key, old)) {
        if (old != item)
            m_items.SetAt(key, ComPtr<CImageItem>(item));
    } else {
        Grow(m_items.GetCount() + 1);
        m_items.SetAt(key, ComPtr<CImageItem>(item));
    }
    return old;
}

void CMosaicItemMap::Grow(INT_PTR count)
{
    // The map's buckets are chains: left at its first 17 buckets, an album of 100,000 items
    // makes every lookup walk thousands of entries and loading grows with the square of the
    // count. Doubling keeps the chains short for the price of an occasional re-bucketing.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    UINT size = m_items.GetHashTableSize();
    if (count <= static_cast<INT_PTR>(size))
        return;
    while (static_cast<INT_PTR>(size) < count && size < 0x40000000u)
        size = size * 2 + 1;
    m_items.InitHashTable(size);
}

BOOL CMosaicItemMap::Remove(const CString& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ComPtr<CImageItem> old;
    if (!m_items.Lookup(key, old))
        return FALSE;
    m_items.RemoveKey(key);
    if (old == m_current)
        m_current = nullptr;
    return TRUE;
}

CImageItem* CMosaicItemMap::Find(const CString& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ComPtr<CImageItem> value;
    if (!m_items.Lookup(key, value))
        return nullptr;
    return value.Detach(); // the caller's reference
}

INT_PTR CMosaicItemMap::Count()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_items.GetCount();
}

void CMosaicItemMap::Clear()
{
    // The map frees a large album's entries in the order of their addresses, and each entry
    // lets its item go as it is freed: an album's items were made one after another as they
    // were read, each entry beside its item, so the frees walk the heap forwards. Taking the
    // items out first cost a walk over every entry in the map's (hash) order, each a wait for
    // memory: a fifth of closing an album of 100,000 items. An item's end takes no lock of
    // the document's.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_current = nullptr;
    m_items.RemoveAll();
}
