// core/dialogs/small_dialogs.h
//
// Small dialogs several windows share: the file rename prompt, the name prompt with its
// naming rules, the dialog base that greys its controls while disabled, and the two
// progress dialogs of long work ("Scanning..." and "Processing").
#pragma once

#include "core/dialogs/base_sheet.h"
#include "platform/afx/collections.h"
#include "platform/afx/dialog.h"

#include <map>

// "Rename file": the caller sets m_fileName and reads it back after OK.
class CRenameFileDlg : public CContextHelpDialog {
public:
    explicit CRenameFileDlg(CWnd* parent = nullptr);
    CString m_fileName;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// The name prompt: the caller's caption; with strict, at most 31 characters of letters,
// digits, blanks and underscores; never one of usedNames (compared without case).
class CEnterNameDlg : public CDialog {
public:
    CEnterNameDlg(CWnd* parent, LPCSTR caption, const CStringArray* usedNames, DWORD helpContext,
        BOOL strict);

    CString m_caption;
    DWORD m_helpContext;
    const CStringArray* m_usedNames;
    BOOL m_strict;
    CString m_name;

    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// A dialog page that greys out its children while it is disabled and gives each its own
// state back afterwards.
class CSearchCriteriaPage : public CContextHelpDialog {
public:
    CSearchCriteriaPage() = default;
    explicit CSearchCriteriaPage(UINT templateId, CWnd* parent = nullptr)
        : CContextHelpDialog(templateId, parent)
    {
    }

    virtual void FillFromParameters() { }
    virtual void AlbumAdded(LPCSTR path) { (void)path; }
    virtual void AlbumRenamed(LPCSTR oldPath, LPCSTR newPath)
    {
        (void)oldPath;
        (void)newPath;
    }
    virtual void AlbumRemoved(LPCSTR path) { (void)path; }

    void EnableAllChildren();
    void SaveFocus();
    void RestoreFocus();
    const CString& GetTitle() const { return m_title; }

    void* m_parameters = nullptr; // the search parameter record; not owned

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::map<HWND, BOOL> m_childStates;
    HWND m_focus = nullptr;
    CString m_title;
};

// "Scanning...": modeless, topmost; Cancel only sets the caller's flag.
class CScanningDlg : public CDialog {
public:
    CScanningDlg(CWnd* parent, BOOL* cancel, LPCSTR caption);
    // Makes the modeless dialog.
    BOOL Create(UINT templateId, CWnd* parent) override
    {
        return CDialog::Create(templateId, parent);
    }
    BOOL Create();
    void SetText(LPCSTR text);
    void EnableCancel(BOOL enable);
    void HideCancel();

    BOOL OnInitDialog() override;
    void OnCancel() override;

private:
    CString m_caption;
    BOOL* m_cancel;
};

// "Processing": modal, fed by a worker with WM_BATCH_PROCESS_NOTIFICATION.
class CProcessingDlg : public CDialog {
public:
    CProcessingDlg(CWnd* parent, BOOL* stop, HANDLE upEvent);

    BOOL OnInitDialog() override;
    void OnCancel() override;

    DWORD m_position = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL* m_stop;
    HANDLE m_upEvent;
};
