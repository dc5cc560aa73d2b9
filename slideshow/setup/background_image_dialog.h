// slideshow/setup/background_image_dialog.h
//
// CBackgroundImageDlg: "Background image", where the pictures behind a slide's frame come
// from (one image file, a folder of images or an album), whether they are tiled, and the
// colour of the free space when they are not. The file and folder boxes keep typing
// histories of their own; switching the source and back brings the text typed before.
#pragma once

#include "core/dialogs/color_button.h"
#include "platform/afx/dialog.h"

class CBackgroundImageDlg : public CDialog {
public:
    explicit CBackgroundImageDlg(CWnd* parent);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    // In and out: 0 image file, 1 folder, 2 album (the caller's stored source minus one).
    int m_source = 0;
    // An item's picture: an image file only, without the choice of a folder or an album.
    BOOL m_imageFileOnly = FALSE;
    CString m_path; // the file, the folder, or the album's name
    BOOL m_tiled = FALSE;
    COLORREF m_fillColor = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowSource(int source);
    void ApplyTiling();
    void Browse();
    CString CurrentText(int id) const;

    CString m_filePath; // what the box showed while each source was active
    CString m_folderPath;
    int m_shownSource = -1;
    BOOL m_filling = FALSE;
    CColorCtrl m_color;
};
