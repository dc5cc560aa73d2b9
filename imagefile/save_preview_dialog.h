// imagefile/save_preview_dialog.h
//
// The save dialog's choices as one record, the save they describe, and CSavePreviewDlg: the
// preview that writes the picture with those choices into a temporary file in the data folder
// and shows the file as it came out (its picture and size), so that the person sees what a
// quality or depth does before saving. "Save" takes that very file as the saved one; closing
// the preview any other way deletes it.
//
// The preview's states:
//   preparing --(first paint: "Preparing preview, please wait...", internal message posted)-->
//   writing   --(saved and read back, or failed: a cross)--> shown
//   shown     --(Save: IDOK, the file kept for the caller)--> closed
//             --(Close or Escape: the file deleted)--> closed
#pragma once

#include "imagefile/kept_metadata.h"
#include "imagefile/save_image_pages.h"
#include "platform/afx/dialog.h"
#include "platform/imaging/kit_bitmap.h"

// What the save dialog read from its controls, and what the save needs besides.
struct SaveImageChoices {
    KitBitmap* bitmap = nullptr;
    const CImageSaveOptions* options = nullptr;
    RotateFlipOptions rotateFlip {};
    const CMetaTagList* value = nullptr; // the pass-through records
    PagePlacement placement { kPlaceNewFile, 1 };
    const SaveImageSource* source = nullptr;
    BOOL saveAllPages = FALSE;
    SIZE resolution {};
    const FILETIME* keepDate = nullptr;
    const SourceMetadata* kept = nullptr; // the source's Exif block and profile, or null
};

// The save the choices describe, into path: all pages (SaveImagePagesSafely) or the picture
// (SaveImageFile); then the source's Exif block and profile into a JPEG target. The result of
// the save (> 0 success).
int SaveWithChoices(LPCTSTR path, const SaveImageChoices& choices);

class CSavePreviewDlg : public CDialog {
public:
    // nameUsable: the save dialog's file name box holds a name (Save is offered only then).
    CSavePreviewDlg(CWnd* parent, const SaveImageChoices& choices, BOOL nameUsable);
    ~CSavePreviewDlg() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The temporary file; after DoModal answered IDOK the caller owns it (else it is gone).
    const CString& GetTemporaryPath() const { return m_temporary; }
    BOOL IsFileMade() const { return m_fileMade; }
    const KitBitmap* GetPreview() const { return m_preview.Get(); }

protected:
    void OnCancel() override;

private:
    void Prepare();
    void PaintPreview(const DRAWITEMSTRUCT& item);

    SaveImageChoices m_choices;
    CImageSaveOptions m_options; // the preview's own copy
    CString m_temporary;
    KitBitmapPtr m_preview;
    BOOL m_firstPaint = TRUE;
    BOOL m_preparing = TRUE;
    BOOL m_fileMade = FALSE;
    BOOL m_saved = FALSE; // closed with Save
    BOOL m_nameUsable = FALSE;
};
