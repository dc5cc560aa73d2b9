// imagewindow/effects_sheet.h
//
// The "Image effects" sheet: how one picture is shown (brightness, contrast, saturation, hue,
// flips, a quarter or half turn) without touching its file. The values are the item's
// CImageAdjust record; the sheet previews them on a small copy of the picture and hands each
// new record to its caller through a callback: at once with Auto apply, else on Apply or OK;
// Cancel hands back the record it started with, undoing what Auto apply did.
#pragma once

#include "album/item_records.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit_bitmap.h"

using ApplyAdjustProc = void (*)(CImageAdjust* adjustments, void* data);

// Runs the sheet beside anchor (its window rectangle; null: the parent's); IDOK or IDCANCEL.
// adjustments is only read.
INT_PTR ShowEffectsSheet(HWND parent, HWND anchor, const CImageAdjust* adjustments,
    const KitBitmap* bitmap, ApplyAdjustProc callback, void* data);

// The label of a slider (0 brightness, 1 contrast, 2 saturation, 3 hue) at a position.
CString FormatEffectsLabel(int slider, int position);
// Where the sheet goes beside the anchor within the work area (sheet width sheetWidth).
POINT PlaceEffectsSheet(const RECT& anchor, const RECT& work, LONG sheetWidth);
