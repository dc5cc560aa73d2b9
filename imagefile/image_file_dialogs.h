// imagefile/image_file_dialogs.h
//
// The open image dialog: the system's file chooser with a panel below it that previews the
// selected picture and lists its information (size, colours, format, sub-format, size in
// memory, pages, file size). The preview can be switched off (setting FileDialog\EnablePreview);
// then only the information is read. ShowOpenImageDialog runs it from the folder the last
// choice was made in (FileDialog\OpenPath).
#pragma once

#include "platform/afx/common_dialogs.h"
#include "platform/imaging/kit_bitmap.h"

class COpenImageDlg : public CFileDialog {
public:
    // folder: where to start (empty: the chooser's own choice); filter as CFileDialog's.
    COpenImageDlg(CWnd* parent, LPCTSTR name, LPCTSTR folder, LPCTSTR filter);
    ~COpenImageDlg() override;

    // The picture previewed now (null without one), for tests.
    const KitBitmap* GetPreview() const { return m_preview; }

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
    KitBitmap* m_preview = nullptr;
};

// Runs the open dialog over owner with path (a buffer of MAX_PATH characters) as the start:
// 1 chosen (path holds the choice), 0 cancelled, -1 failed.
int ShowOpenImageDialog(HWND owner, LPTSTR path);
