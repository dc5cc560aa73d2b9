// explorer/picture_preview.h
//
// CPicturePreview: the picture of a file shown in a box of a dialog (the looks-like page's
// sample, the two files of a conflict): loaded once at 24 bits, fitted into the box keeping its
// proportions (or kept at its own size), and painted centred on the dialog face.
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

class CPicturePreview {
public:
    CPicturePreview() = default;
    ~CPicturePreview();
    CPicturePreview(const CPicturePreview&) = delete;
    CPicturePreview& operator=(const CPicturePreview&) = delete;

    // The page (from 1) of the file, fitted into width x height when fit is set; FALSE, with
    // the preview empty, when the file gives no picture.
    BOOL Load(LPCTSTR path, int page, LONG width, LONG height, BOOL fit);
    void Clear();
    BOOL IsEmpty() const { return m_bitmap == nullptr; }
    // Fills the rectangle with the dialog face, frames it and paints the picture centred in
    // it (clipped to it when larger).
    void Draw(HDC hdc, const RECT& rect) const;

private:
    KitBitmapPtr m_bitmap;
};
