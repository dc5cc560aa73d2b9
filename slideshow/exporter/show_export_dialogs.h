// slideshow/exporter/show_export_dialogs.h
//
// Dialogs of the slideshow export: CShowTitleDlg, the title, author and password of a show,
// and CShowOutputDlg, the file to make, where the pictures go and what is made beside the
// package, both children of the slideshow creator's page (which sets m_validate while it
// takes the page's values, so that their rules are checked only then); and
// CShowPlayerMissingDlg, the notice the export shows when the player program it copies is
// not installed.
#pragma once

#include "slideshow/export/show_export_options.h"

#include "core/dialogs/color_button.h"
#include "slideshow/model/slideshow_profile.h"

#include "platform/afx/dialog.h"

class CShowTitleDlg : public CDialog {
public:
    CShowTitleDlg() = default;

    // Makes the dialog as a child of the page.
    BOOL CreatePage(CWnd* parent);
    // The values start as the options' and go back with ApplyTo: a show with a password is
    // protected, and an unprotected one gives back no password.
    void SetValues(const CShowExportOptions& options);
    void ApplyTo(CShowExportOptions& options) const;

    CString m_title; // titleText
    CString m_author; // authorText
    int m_protected = 0; // "Password protected"
    CString m_password;
    CString m_confirm;
    BOOL m_validate = FALSE;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnProtectedClicked();
    DECLARE_MESSAGE_MAP()
};

// The slides page: timing, order, the end of the show, the conversion of other formats, the
// background and the image's margin and border. Its values start as the profile's and the
// options' and go back with ApplyTo. A screen saver has no manual advance and repeats: its
// page shows "Repeat" and offers no other end.
class CShowSlidesDlg : public CDialog {
public:
    CShowSlidesDlg(const CSlideShowProfile& profile, const CShowExportOptions& options);

    BOOL CreatePage(CWnd* parent);
    void SetValues(const CSlideShowProfile& profile, const CShowExportOptions& options);
    void ApplyTo(CSlideShowProfile& profile, CShowExportOptions& options) const;

    UINT m_delaySeconds = 5;
    int m_manual = 0;
    int m_random = 0;
    int m_loop = 0; // 0 exit, 1 repeat, 2 keep the first image, 3 keep the last
    int m_conversion = 1; // 0 skip, 1 to JPEG, 2 to BMP
    COLORREF m_backgroundColor = 0;
    CString m_texture;
    UINT m_margin = 0;
    int m_border = 0;
    BOOL m_screenSaver = FALSE;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void ApplyManualRule();
    void OnBrowse();
    DECLARE_MESSAGE_MAP()

private:
    CColorCtrl m_background;
};

// The output page. Its values start as the options' and go back with ApplyTo. The controls
// follow one rule set: the subfolder names only for "Put in subfolder", a program or a screen
// saver only for "Put into single slideshow file" and never both, no player copy beside a
// program or screen saver (nor with links only), no thumbnails and no autorun.inf for a screen
// saver, "Show thumbnails" only with thumbnails; and the output file's extension follows what
// is made (".kds" or ".scr"; a program has none).
class CShowOutputDlg : public CDialog {
public:
    // titleText names the proposed output file when the options have none.
    CShowOutputDlg(const CShowExportOptions& options, LPCTSTR titleText);

    BOOL CreatePage(CWnd* parent);
    void SetValues(const CShowExportOptions& options, LPCTSTR titleText);
    void ApplyTo(CShowExportOptions& options) const;

    CString m_outputPath;
    int m_storageMode = kStoreInPackage; // -1: none chosen
    CString m_imagesFolder;
    CString m_soundsFolder;
    int m_createExe = 0;
    int m_createScreenSaver = 0;
    int m_includeThumbnails = 1;
    int m_showThumbnails = 0;
    int m_copyPlayer = 0;
    int m_createAutorun = 0;
    int m_runAfter = 0;
    BOOL m_overwrite = FALSE; // the user agreed to replace the output
    CString m_title;
    CString m_filter = "Glimmora slideshow (*.kds)|*.kds|";
    CString m_extension = "kds";
    BOOL m_validate = FALSE;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // The clicked check box is 0 for a storage mode; the other one of exe and screen saver is
    // cleared when it is checked.
    void ApplyRules(int clicked);
    void SetOutputType(BOOL program, BOOL screenSaver);
    void OnModeClicked();
    void OnProgramClicked();
    void OnScreenSaverClicked();
    void OnThumbnailsClicked();
    void OnBrowse();
    void OnOutputChosen();
    void LoadRecentOutputs();
    void SaveRecentOutputs();
    DECLARE_MESSAGE_MAP()
};

class CShowPlayerMissingDlg : public CDialog {
public:
    // link: what the notice shows and its button opens (the folder the player belongs in).
    CShowPlayerMissingDlg(CWnd* parent, LPCTSTR link);

    CString m_link;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOpenLink();
    DECLARE_MESSAGE_MAP()
};
