// imagefile/shell/jpeg_transform_dialogs.h
//
// The dialogs of the lossless JPEG transformations: "Lossless JPEG Transformations", which
// picks one of the eight transformations (and grey) with a preview of the picture, and
// "JPEG Transform", the question asked when the picture is not a whole number of blocks and
// the transformation would leave or drop edge pixels. TransformJpegFileWithDialog runs both
// on one file; the crop question also serves the file rotation (jpeg_transform.h).
#pragma once

#include "imagefile/shell/jpeg_transform.h"
#include "platform/afx/cstring.h"
#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/user/user.h"

// Dialog 642. The bitmap (the caller's, not changed) is previewed as chosen.
class CJpegTransformDlg {
public:
    CJpegTransformDlg(HWND owner, const KitBitmap* bitmap);
    ~CJpegTransformDlg();
    INT_PTR DoModal();

    int m_code = 0; // after OK: the transformation code 0..7
    BOOL m_grayscale = FALSE; // after OK: converted to grey as well

    // The preview of bitmap under code (and grey): a new bitmap, or null.
    static KitBitmapPtr TransformedCopy(const KitBitmap* bitmap, int code, BOOL grayscale);

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog(HWND dialog);
    void RebuildPreview(HWND dialog);
    int SelectedCode(HWND dialog) const;

    HWND m_owner;
    const KitBitmap* m_bitmap; // the caller's
    KitBitmapPtr m_fitted; // the bitmap resampled to the preview box
    KitBitmapPtr m_preview; // m_fitted transformed as chosen
};

// Dialog 667: "Do not crop", "Crop", "Recompress" (unless hidden) or Cancel.
class CJpegCropDlg {
public:
    CJpegCropDlg(HWND owner, LPCTSTR titleText, BOOL allowRecompress);
    JpegCropChoice DoModal();

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_owner;
    CString m_titleText; // appended to the caption after a blank
    BOOL m_allowRecompress;
};

// The crop question as the rotation asks it (the dialog with the path in its title).
JpegCropChoice AskJpegCrop(HWND owner, LPCTSTR path, BOOL allowRecompress);

// The transformation dialogs on one JPEG file, then the transformation in place: 0 done;
// 1 not a JPEG, a file that cannot take it in place, cancelled or nothing chosen;
// E_INVALIDARG without a path; E_FAIL when the file cannot be described (no message);
// another failure code after the message "Unable to apply transformation to the image!".
HRESULT TransformJpegFileWithDialog(HWND owner, LPCTSTR path);
