// imagefile/image_file_dialogs.h
//
// The image file choosers. The open dialog: the system's file chooser with a panel below it
// that previews the selected picture and lists its information (size, colours, format,
// sub-format, size in memory, pages, file size); the preview can be switched off (setting
// FileDialog\EnablePreview), then only the information is read. The save dialog: the chooser
// with the options of the chosen file type below it (sub-format, colour depth, palette,
// dithering, quality), remembered in section FileDialog, and the save itself. The runners
// start in the folder of the last choice (FileDialog\OpenPath, SavePath).
#pragma once

#include "imagefile/image_saving.h"
#include "imagefile/save_preview_dialog.h"
#include "platform/afx/common_dialogs.h"
#include "platform/imaging/kit_bitmap.h"

class COpenImageDlg : public CFileDialog {
public:
    // folder: where to start (empty: the chooser's own choice); filter as CFileDialog's.
    COpenImageDlg(CWnd* parent, LPCTSTR name, LPCTSTR folder, LPCTSTR filter);
    ~COpenImageDlg() override;

    // The picture previewed now (null without one), for tests.
    const KitBitmap* GetPreview() const { return m_preview.Get(); }

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnFileNameChange() override;

private:
    // Shows the selected file: its preview (when on) and its information.
    void ShowSelection(BOOL force);
    void PaintPreview(const DRAWITEMSTRUCT& item);

    CString m_folder;
    CString m_previewed; // the path shown last
    KitBitmapPtr m_preview;
};

class CSaveImageDlg : public CFileDialog {
public:
    // list: the savable formats (with filter, their dialog filter); bitmap: what is saved;
    // format: the code to start with; document: the path of the picture being saved (saving
    // over it is allowed even while a window shows it; its metadata goes with the picture);
    // fileTime: its date, or null; source: the shown item with its pages, or null.
    CSaveImageDlg(CWnd* parent, LPCTSTR name, LPCTSTR folder, const CString& filter,
        CSaveFormatList* list, KitBitmap* bitmap, DWORD format, LPCTSTR document,
        const FILETIME* fileTime, const SaveImageSource* source = nullptr);
    ~CSaveImageDlg() override;

    // IDOK when the file was saved; IDCANCEL when cancelled or the save failed (told).
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const CImageSaveOptions& GetOptions() const { return m_options; }
    // The choices as the controls showed them at the last OK or preview.
    const SaveImageChoices& GetChoices() const { return m_choices; }

protected:
    BOOL OnFileNameOK() override;
    void OnTypeChange() override;

private:
    void Refill();
    void ShowQuality();
    void ShowWrittenQuality(BOOL quality);
    // Enables the page placement, quality and "Save all pages" controls for the format.
    void ApplyControlRules();
    // The placement, pages, rotation, flips, resolution and date from the controls.
    void ReadControls();
    void ShowPreview();
    // The source's pages, 0 without a source.
    int SourcePages() const;

    CImageSaveOptions m_options;
    KitBitmap* m_bitmap;
    DWORD m_initialFormat;
    CString m_folder;
    CString m_document;
    FILETIME m_fileTime {};
    SaveImageSource m_source;
    BOOL m_haveSource = FALSE;
    SourceMetadata m_metadata;
    SaveImageChoices m_choices;
    CString m_preparedFile; // what the preview wrote and Save took, or empty
    BOOL m_nameAccepted = FALSE;
    int m_existingPages = 0;
};

// Runs the save dialog for bitmap over owner, path (a buffer of MAX_PATH characters) naming
// the picture; format: its format code (0: the first savable). 1 saved (path holds where),
// 0 cancelled, -1 failed, -2 without a bitmap.
int ShowSaveImageDialog(HWND owner, LPTSTR path, KitBitmap* bitmap, DWORD format,
    BOOL useSavedFolder, const FILETIME* fileTime = nullptr);
// As ShowSaveImageDialog for the shown page of source (which offers "Save all pages" for a
// picture of several pages).
int ShowSaveImageDialogEx(HWND owner, LPTSTR path, KitBitmap* bitmap, DWORD format,
    BOOL useSavedFolder, const FILETIME* fileTime, const SaveImageSource* source);
// The save dialog over page (1-based, 0 the first) of the picture of item, whose path is the
// file's full path: the picture as the file holds it, not as a grid shows it, read anew and
// saved with the file's own metadata. As ShowSaveImageDialogEx, and -2 when the picture could
// not be read.
int SaveItemPictureAs(HWND owner, CBaseItem* item, DWORD page);

// Runs the open dialog over owner with path (a buffer of MAX_PATH characters) as the start:
// 1 chosen (path holds the choice), 0 cancelled, -1 failed.
int ShowOpenImageDialog(HWND owner, LPTSTR path);
