// platform/imaging/kit_jpeg_transform.h
//
// The product's JPEG library's two entry points, over TurboJPEG's lossless transform: the
// eight transformations of libjpeg's jpegtran on the DCT coefficients (no decoding, no
// quality loss), with optional trimming of partial edge blocks and conversion to grey, the
// file's extra markers (EXIF, comments) copied. The destination is written beside itself and
// renamed over, so source and destination may be the same file and a failure leaves both as
// they were.
#pragma once

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/kernel/kernel.h"

// Transformation codes, numbered as jpegtran's.
constexpr int KDX_JPEG_NONE = 0;
constexpr int KDX_JPEG_FLIP_HORIZONTAL = 1;
constexpr int KDX_JPEG_FLIP_VERTICAL = 2;
constexpr int KDX_JPEG_TRANSPOSE = 3;
constexpr int KDX_JPEG_TRANSVERSE = 4;
constexpr int KDX_JPEG_ROTATE_90 = 5;
constexpr int KDX_JPEG_ROTATE_180 = 6;
constexpr int KDX_JPEG_ROTATE_270 = 7;

// The file cannot be transformed without loss (not a baseline or progressive Huffman JPEG).
constexpr HRESULT KDX_JPEG_E_NOT_LOSSLESS = static_cast<HRESULT>(0x80040001);

// 0 (S_OK) on success; KDX_JPEG_E_NOT_LOSSLESS; E_INVALIDARG for a bad code or path; the
// HRESULT of a system error for a failed read or write. markers is 2 (copy all), the only
// value callers pass. owner is not used (no window is ever shown).
extern "C" HRESULT kdxJpegTransform(HWND owner, int code, int markers, BOOL grayscale, BOOL trim,
    LPCSTR sourcePath, LPCSTR destinationPath);
// 0 when the transformation would have to drop or leave untransformed edge pixels (the
// picture is not a whole number of blocks in the direction that moves), else 1 (also for a
// file that cannot be read: the transform then reports the fault).
extern "C" int kdxJpegMayImageBeTrimmed(LPCSTR path, int code);
