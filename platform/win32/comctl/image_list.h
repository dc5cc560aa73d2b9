// platform/win32/comctl/image_list.h
//
// Image lists: a row of same-sized images (with an optional mask each) that list views,
// headers and the product's own windows draw by index. Images are kept as 32-bit pixels in
// the list (colour and an opacity mask; a bitmap's alpha is not read); drawing composes them
// over what the DC already shows.
#pragma once

#include "platform/win32/comctl/common_controls.h"

namespace glimmora::comctl {
class ImageList;
}
using HIMAGELIST = glimmora::comctl::ImageList*;

#define ILC_MASK 0x00000001u
#define ILC_COLOR 0x00000000u
#define ILC_COLORDDB 0x000000FEu
#define ILC_COLOR4 0x00000004u
#define ILC_COLOR8 0x00000008u
#define ILC_COLOR16 0x00000010u
#define ILC_COLOR24 0x00000018u
#define ILC_COLOR32 0x00000020u

#define ILD_NORMAL 0x00000000u
#define ILD_TRANSPARENT 0x00000001u
#define ILD_BLEND25 0x00000002u
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND50 0x00000004u
#define ILD_SELECTED ILD_BLEND50
#define ILD_BLEND ILD_BLEND50
#define ILD_MASK 0x00000010u
#define ILD_IMAGE 0x00000020u

// --- Creating and destroying -----------------------------------------------------------------
// cx x cy images; cInitial and cGrow are hints. Null for a size below 1 or above 4096.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
// FALSE for a handle that is not a live image list.
BOOL ImageList_Destroy(HIMAGELIST himl);

// --- Images ----------------------------------------------------------------------------------
// Adds the images of a bitmap as wide as n images (a partial image at the right is dropped);
// with ILC_MASK, hbmMask's black pixels are the opaque ones (null mask: all opaque). The
// index of the first image added, -1 on failure.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
// As ImageList_Add, with pixels of crMask transparent.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
// Replaces image i with the first image of the bitmap; FALSE for a bad index.
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask);
// Replaces image i with an icon's picture scaled to the list's size, or with i -1 appends it;
// pixels less than half opaque are left out. The index of the image, -1 for a bad index or
// an icon without pixels.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon);
#define ImageList_AddIcon(himl, hicon) ImageList_ReplaceIcon(himl, -1, hicon)
// Removes image i (-1: all of them); later images move down.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
#define ImageList_RemoveAll(himl) ImageList_Remove(himl, -1)
int ImageList_GetImageCount(HIMAGELIST himl);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// The colour masked images are drawn on with ILD_NORMAL; CLR_NONE (the default) draws them
// transparently. Returns the previous colour.
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);

// --- Drawing ---------------------------------------------------------------------------------
// Draws image i with its top left at (x, y). ILD_TRANSPARENT keeps what is under masked
// pixels; ILD_NORMAL fills them with the background colour unless it is CLR_NONE;
// ILD_SELECTED blends half, ILD_FOCUS a quarter, with the highlight colour. ILD_MASK draws the mask
// (black opaque, white clear).
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle);
