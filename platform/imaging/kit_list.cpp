// platform/imaging/kit_list.cpp
//
// Bitmap lists as a vector of records, each owning its pixel data.
#include "platform/imaging/kit_list.h"

#include <new>
#include <vector>

// Keeps bitmap records in order and owns their pixel data. Insertion takes the pixels over from
// the caller; deletion and destruction release them with KitFreeBitmap before the records
// themselves go.
struct KitBitmapList {
    std::vector<KitBitmap> items;
};

int KitCreateBitmapList(HKITBITMAPLIST* list)
{
    if (!list)
        return KIT_ERROR_INV_PARAMETER;
    *list = new (std::nothrow) KitBitmapList();
    return *list ? KIT_SUCCESS : KIT_ERROR_NO_MEMORY;
}

void KitDestroyBitmapList(HKITBITMAPLIST list)
{
    if (!list)
        return;
    for (KitBitmap& b : list->items)
        KitFreeBitmap(&b);
    delete list;
}

int KitInsertBitmapListItem(HKITBITMAPLIST list, int index, KitBitmap* bitmap)
{
    if (!list || !bitmap || !bitmap->Allocated || !bitmap->Data)
        return KIT_ERROR_INV_BITMAP;
    const int count = int(list->items.size());
    if (index == -1)
        index = count;
    // The count itself is a valid position: with 3 items, -1 becomes 3 and appends, while 4 is
    // refused.
    if (index < 0 || index > count)
        return KIT_ERROR_INV_PARAMETER;
    // The caller's record is cleared only after the insert succeeds, so when memory runs out the
    // caller still owns the pixels.
    try {
        list->items.insert(list->items.begin() + index, *bitmap);
    } catch (const std::bad_alloc&) {
        return KIT_ERROR_NO_MEMORY;
    }
    *bitmap = KitBitmap {};
    return KIT_SUCCESS;
}

int KitGetBitmapListCount(HKITBITMAPLIST list, int* count)
{
    if (!list || !count)
        return KIT_ERROR_INV_PARAMETER;
    *count = int(list->items.size());
    return KIT_SUCCESS;
}

KitBitmap* KitGetBitmapListItem(HKITBITMAPLIST list, int index)
{
    if (!list || index < 0 || index >= int(list->items.size()))
        return nullptr;
    // Points into the vector's storage, so a later insertion or deletion can invalidate it.
    return &list->items[size_t(index)];
}

int KitDeleteBitmapListItems(HKITBITMAPLIST list, int index, int count)
{
    // Subtracting index avoids overflow in index + count. With 5 items and index 3, count may be
    // at most 2.
    if (!list || index < 0 || count < 0 || index > int(list->items.size())
        || count > int(list->items.size()) - index)
        return KIT_ERROR_INV_PARAMETER;
    for (int i = index; i < index + count; ++i)
        KitFreeBitmap(&list->items[size_t(i)]);
    list->items.erase(list->items.begin() + index, list->items.begin() + index + count);
    return KIT_SUCCESS;
}
