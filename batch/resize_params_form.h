// batch/resize_params_form.h
//
// The stored form of ResizeParams (the fit-to-size record of the image-file layer) in batch
// scenarios and contact-sheet layouts: version 0x10009 and fourteen values, 60 bytes, width
// before height. Half light and keep size are not stored: loading leaves them as they were.
// And the reset of the quarter-turn and flip choice of the save options.
#pragma once

#include "imagefile/bitmap_helpers.h"
#include "imagefile/resize_and_border.h"
#include "platform/afx/archive.h"

void SerializeResizeParams(CArchive& ar, ResizeParams& params);
void ClearRotateFlipOptions(RotateFlipOptions& options);
