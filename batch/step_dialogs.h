// batch/step_dialogs.h
//
// The settings dialogs of the built-in steps: General, Destination folder, Save format,
// Construct output filename (with its three rule children), File operations, Take initial
// file and Execute external command. Each is a modeless child of the page that shows it; the
// step fills its members, the data exchange moves them to and from the controls, and with the
// check flag set the exchange refuses values the run cannot use.
#pragma once

#include "batch/output_naming.h"
#include "core/dialogs/base_sheet.h"
#include "core/dialogs/color_button.h"
#include "imagefile/acquisition/twain_settings.h"
#include "imagefile/resize_and_border.h"
#include "platform/afx/dialog.h"

class CImageSaveOptions;
class ItemInitialValues;

class CBatchGeneralDlg : public CContextHelpDialog {
public:
    CBatchGeneralDlg(
        BOOL hasSelection, BOOL hasFilter, BOOL singleSelection, BOOL subfoldersAllowed);

    BOOL OnInitDialog() override;

    BOOL m_hasSelection;
    BOOL m_hasFilter;
    BOOL m_singleSelection;
    BOOL m_subfoldersAllowed;
    CString m_scenarioName;
    CString m_profile;
    int m_sourceRange = 0; // 0 all, 1 filtered, 2 selected
    int m_logToFile = 0;
    CString m_logFileName;
    CString m_chosenProfile;
    int m_loadLastUsed = 0;
    int m_includeSubfolders = 0;
    CString m_sourceText;
    CString m_wildcard = "*.*";
    // The acquisitions' form: the pictures come from a device, so there is no source range
    // to choose, no folder to search and no other scenario to load.
    BOOL m_light = FALSE;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void ApplyLogRules();
    void ShowLogFolder();
    void ApplySourceRules();
    void UpdateDeleteButton();
    void OnLogClicked() { ApplyLogRules(); }
    void OnSubfoldersClicked() { ApplySourceRules(); }
    void OnBrowseLog();
    void OnAddProfile();
    void OnDeleteProfile();
    void OnSaveProfile();
    void OnProfileChosen();
    DECLARE_MESSAGE_MAP()
};

class CDestFolderDlg : public CContextHelpDialog {
public:
    CDestFolderDlg(BOOL albumMode, BOOL includeSubfolders, ItemInitialValues* initialValues);

    BOOL OnInitDialog() override;

    BOOL m_albumMode;
    BOOL m_includeSubfolders;
    ItemInitialValues* m_initialValues; // not owned; null hides "Set values..."
    CString m_folder;
    int m_existingFiles = 0; // 0 warn, 1 overwrite, 2 new name
    int m_retain = 0;
    int m_bookmark = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBrowse();
    void OnFolderChosen();
    void OnSetValues();
    DECLARE_MESSAGE_MAP()
};

// The last bookmark choice of a destination dialog in this process.
BOOL GetBatchBookmarkChoice();

class CSaveFormatDlg : public CContextHelpDialog {
public:
    CSaveFormatDlg(CImageSaveOptions* options, BOOL multipageMode, BOOL hideMultipage);

    BOOL OnInitDialog() override;

    CImageSaveOptions* m_options;
    BOOL m_multipageMode;
    BOOL m_hideMultipage;
    int m_saveMultipage = 1;
    CString m_defaultExtension;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void Refresh();
    void ShowQuality(int value, int from);
    void OnFormatChosen();
    void OnSubformatChanged();
    void OnDepthChanged();
    // The palette and dithering lists and the stamp box, for the depth chosen.
    void RefillReduction();
    void OnPaletteChanged();
    void OnDitheringChanged();
    void OnStamp();
    void OnPassesChanged();
    void OnQualityEdited();
    void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

    static constexpr DWORD kAssumedImageDepth = 24;
    BOOL m_noFormats = FALSE;
    BOOL m_depthChosen = FALSE;
    BOOL m_showing = FALSE; // the quality controls are being set: their notices are ours
};

class CNameRuleChild : public CContextHelpDialog {
public:
    CNameRuleChild(OutputNameRule* rule, UINT templateId)
        : m_rule(rule)
        , m_templateId(templateId)
    {
    }
    OutputNameRule* m_rule;
    UINT m_templateId;
};

class CNamePrefixSuffixDlg : public CNameRuleChild {
public:
    explicit CNamePrefixSuffixDlg(OutputNameRule* rule);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CNameRenumberDlg : public CNameRuleChild {
public:
    explicit CNameRenumberDlg(OutputNameRule* rule);
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void ApplyZeroes();
    void ApplySwap();
    DECLARE_MESSAGE_MAP()
};

class CNameFindReplaceDlg : public CNameRuleChild {
public:
    explicit CNameFindReplaceDlg(OutputNameRule* rule);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnDate();
    DECLARE_MESSAGE_MAP()
};

class COutputNameDlg : public CContextHelpDialog {
public:
    explicit COutputNameDlg(OutputNameRule* rule);
    ~COutputNameDlg() override;

    BOOL OnInitDialog() override;

    OutputNameRule* m_rule;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void ShowChild(int kind);
    void OnKindClicked();
    void OnTest();
    DECLARE_MESSAGE_MAP()

    CNameRuleChild* m_children[3] {};
};

class CFileOperationDlg : public CContextHelpDialog {
public:
    CFileOperationDlg();
    int m_operation = -1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CNoSettingsDlg : public CContextHelpDialog {
public:
    CNoSettingsDlg() = default;
};

class CExternalCommandDlg : public CContextHelpDialog {
public:
    CExternalCommandDlg() = default;
    BOOL OnInitDialog() override;

    CString m_command;
    CString m_input;
    CString m_output;
    CString m_page;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBrowse();
    DECLARE_MESSAGE_MAP()
};

// The size of the thumbnails Create thumbnail makes, and their appearance. Works on a copy of
// the record's values; the record is written on every exchange in the saving direction.
class CResizeDlg : public CContextHelpDialog {
public:
    explicit CResizeDlg(ResizeParams* params);
    BOOL OnInitDialog() override;

    ResizeParams* m_params;
    ResizeParams m_values;
    CString m_width;
    CString m_height;
    int m_fitSide = 0;
    int m_highQuality = 0, m_keepAspect = 0, m_grow = 0, m_fill = 0;
    // The enabling rules, from the controls' present state.
    void ApplyRules();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnAppearance();
    CColorCtrl m_color;
};

// The scanner options of General for twain: five flag bits of the record and, behind a
// button, its advanced values. Saving keeps only the five bits shown.
class CTwainOptionsDlg : public CContextHelpDialog {
public:
    explicit CTwainOptionsDlg(TwainSettings* settings);

    TwainSettings* m_settings; // the step's, edited in place
    int m_checks[5] = {};

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnAdvanced();
    DECLARE_MESSAGE_MAP()
};

// Cached thumbnails (the run ends here: Finish) or thumbnails made with the later pages.
class CThumbExportTypeDlg : public CContextHelpDialog {
public:
    explicit CThumbExportTypeDlg(BOOL cached);

    int m_choice; // 0 cached, 1 custom

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The file a multi-page image is written to, and what happens when it exists.
class CMultiPageOutputDlg : public CContextHelpDialog {
public:
    CMultiPageOutputDlg() = default;
    BOOL OnInitDialog() override;

    CString m_defaultExtension;
    CString m_formatFilter;
    CString m_fileName;
    int m_existing = -1; // 0 overwrite, 1 add pages, 2 stop

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBrowse();
    DECLARE_MESSAGE_MAP()
};

// The characters a file name cannot hold; TRUE when text holds none of them.
BOOL IsValidNamePart(LPCTSTR text);
