// imageedit/image_print.h
//
// What the image window hands to printing: the shown picture as one image to print one a
// page. The print layer sits above this one and installs the hook when the library starts;
// without it the Print command stays disabled.
#pragma once

#include "platform/win32/user/user.h"

class CBaseItem;
struct KitBitmap;

struct ImagePrintRequest {
    CBaseItem* item = nullptr; // the item record of the shown file; the caller keeps it
    int page = 0; // the page on show of a multi-page file, from 1; 0 the first
    KitBitmap* edited = nullptr; // the picture as edited and not saved yet, or null
};

// Starts the print job of the image (its dialogs run modally) over owner; the start's result.
using ImagePrintHook = HRESULT (*)(HWND owner, const ImagePrintRequest& request);

void SetImagePrintHook(ImagePrintHook hook);
ImagePrintHook GetImagePrintHook();
