// platform/imaging/kit_list.h
//
// Bitmap lists: the frames of an animation (GIF pages with their per-frame fields in the
// bitmap record: position, delay, background and transparent index, disposal). A list owns
// the pixel data of its items; playback and painting belong with the display layer.
#pragma once

#include "platform/imaging/kit_bitmap.h"

struct KitBitmapList;
using HKITBITMAPLIST = KitBitmapList*;

// A new empty list in *list.
int KitCreateBitmapList(HKITBITMAPLIST* list);
// Frees every item and the list; null is accepted.
void KitDestroyBitmapList(HKITBITMAPLIST list);
// Moves bitmap into the list before item index (-1 or the count: at the end); the caller's
// record is left zeroed, its data now belongs to the list.
int KitInsertBitmapListItem(HKITBITMAPLIST list, int index, KitBitmap* bitmap);
int KitGetBitmapListCount(HKITBITMAPLIST list, int* count);
// The item itself (owned by the list; valid until the item is removed), or null.
KitBitmap* KitGetBitmapListItem(HKITBITMAPLIST list, int index);
// Frees count items from index on.
int KitDeleteBitmapListItems(HKITBITMAPLIST list, int index, int count);
