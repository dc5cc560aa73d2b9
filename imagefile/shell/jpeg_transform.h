// imagefile/shell/jpeg_transform.h
//
// Turning and flipping image files in place. JPEG files are transformed losslessly through
// the JPEG library (platform/imaging/kit_jpeg_transform.h) into a temporary file beside them
// that replaces the file only after success; other formats are loaded, turned and saved again
// in their own format with their metadata. The orientation tag is reset after a lossless turn
// (unless "KeepOrientationTag") and the file's last-write time kept ("KeepModifiedTime").
#pragma once

#include "core/image_file_info.h"
#include "platform/win32/kernel/kernel.h"

// 0 when the file can take a lossless JPEG transformation and be written back, 1 when not,
// E_INVALIDARG for no record; kind (when asked) is the format code row's kind.
HRESULT CheckJpegTransformInPlace(const CImageFileInfo* info, DWORD* kind);
// The same, but formats that lose quality (kind 1) may be turned by recompression.
HRESULT CheckRotateInPlace(const CImageFileInfo* info, DWORD* kind);
BOOL IsExifRotated(LPCTSTR path);
// The lossless code that turns a picture of this EXIF orientation upright (0: none).
int JpegCodeForOrientation(int orientation);

// 0 done, 1 nothing to do or not possible, a negative HRESULT on failure.
HRESULT AutoRotateJpegFile(HWND owner, LPCTSTR path, const CImageFileInfo* info);
// angle -90, 90 or 180. 0 done, 1 not possible or cancelled, a negative HRESULT after the
// error message. info may be null.
HRESULT RotateImageFile(HWND owner, LPCTSTR path, int angle, CImageFileInfo* info);

// The lossless transformation code (0..7) of path through a temporary file beside it, which
// then replaces it (the orientation tag reset unless "KeepOrientationTag"). A failure leaves
// the file as it was.
HRESULT TransformJpegFileInPlace(HWND owner, LPCTSTR path, int code, BOOL grayscale, BOOL trim);

// The choice of the crop question asked when a lossless turn would drop edge pixels.
enum class JpegCropChoice {
    Cancel,
    DoNotCrop, // transform the whole blocks, leave the partial edge blocks as they lie
    Crop, // drop the partial edge blocks
    Recompress, // decode, turn and save again (not lossless)
};
// Asks the user; allowRecompress false hides that choice. The image window installs the
// dialog; until one is installed the question is answered Cancel, as an unanswered modal
// dialog is. Returns the chooser it replaces.
using JpegCropChooser = JpegCropChoice (*)(HWND owner, LPCTSTR path, BOOL allowRecompress);
JpegCropChooser SetJpegCropChooser(JpegCropChooser chooser);
