// batch/function_base.h
//
// CScenarioFunctionBase: what every built-in step shares: its id, the settings page it
// shows first, the settings-present flag, the reference count (CCounted answers the
// interface's AddRef and Release), and the default answer of
// every interface slot. A step class overrides the slots its work needs and describes its
// own block through LoadFields/SaveFields, which run inside an archive of their own over the
// scenario's stream (version 0x10009 first).
//
// A step's settings dialog is a modeless child of the page that shows it (a wizard page or
// the scenario editor's tab) and belongs to the step: made on demand, filled and read back
// through the dialog slots, and destroyed with the step at the latest. A class without a
// dialog answers E_NOTIMPL to CreateSettingsDialog.
#pragma once

#include "batch/scenario_function.h"
#include "platform/afx/archive.h"
#include "platform/win32/kernel/counted.h"

class CContextHelpDialog;

class CScenarioFunctionBase : public CCounted<CScenarioFunctionBase, IScenarioFunction> {
public:
    explicit CScenarioFunctionBase(DWORD id)
        : m_id(id)
    {
    }

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    HRESULT ProcessItem(
        CBatchItem*, int, CParamBag*, ProgressCallback, ProgressContext*, CString*, int*) override
    {
        return S_OK;
    }
    HRESULT ProcessAll(CPtrArray*, CParamBag*, CStringArray*, ProgressCallback, ProgressContext*,
        CString*, int*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Load(IStream* stream) override;
    HRESULT Save(IStream* stream) override;
    HRESULT CreateSettingsDialog(HWND, HWND* dialog, CParamBag*, int) override;
    HRESULT SetDialogValues(HWND, CParamBag*, int) override;
    HRESULT GetDialogValues(HWND, CParamBag*, int, BOOL) override { return S_OK; }
    HRESULT GetPageTitle(CString* title, int page) override;
    HRESULT DestroySettingsDialog(HWND, int) override;
    HRESULT IsPageEnabled(BOOL* enabled, CParamBag*, int) override;
    HRESULT GetPageCount(int* count) override;
    HRESULT CopyTo(IScenarioFunction** target) override;
    HRESULT EndRun(CParamBag*) override { return S_OK; }
    HRESULT GetCurrentPage(int* page) override;
    HRESULT SetCurrentPage(int page) override;
    HRESULT GetInfo(ScenarioFunctionInfo** copy) override;
    HRESULT GetResultSlot(int* slot) override;
    HRESULT Prepare(CParamBag*, const void*) override;
    HRESULT Validate(HWND, DWORD, int*, int*) override { return S_OK; }
    DWORD GetId() override { return m_id; }
    LPCSTR GetName() override;
    LPCSTR GetDescription() override;

    BOOL HasSettings() const { return m_settingsPresent; }

protected:
    friend class CCounted<CScenarioFunctionBase, IScenarioFunction>;
    ~CScenarioFunctionBase() override;
    // Keeps dialog as the step's dialog and makes its window from the template under parent;
    // a dialog whose window has gone with its page is replaced. S_OK with *out the window,
    // or S_OK with *out null when the dialog is already showing; E_FAIL when it cannot be made
    // (dialog is deleted then).
    HRESULT MakeSettingsDialog(CContextHelpDialog* dialog, UINT templateId, HWND parent, HWND* out);
    // The step's dialog while its window exists, else null.
    CContextHelpDialog* LiveDialog() const;
    // Takes the dialog's controls into its members (checked with check); FALSE when a check
    // failed or there is no dialog.
    BOOL TakeDialogValues(BOOL check);
    // The class's fields after the version word; version is the stored one when loading.
    virtual void LoadFields(CArchive& ar, DWORD version) { }
    virtual void SaveFields(CArchive& ar) { }
    // Copies the class's own settings into a step of the same class.
    virtual void CopySettingsTo(CScenarioFunctionBase* target) { }
    // Whether CopyTo hands the settings-present flag on with the settings.
    virtual bool CopiesSettingsPresent() const { return true; }
    int ResultSlot() const;

    DWORD m_id;
    int m_currentPage = 0;
    BOOL m_settingsPresent = FALSE;
    CContextHelpDialog* m_dialog = nullptr;
};

// Runs body over an archive on the stream (4096-byte buffer); the archive is closed, so a
// loading archive gives back what it read ahead. FALSE when the archive failed.
BOOL RunStreamArchive(IStream* stream, BOOL storing, void (*body)(CArchive&, void*), void* data);

template <class F> BOOL RunStreamArchive(IStream* stream, BOOL storing, F&& body)
{
    return RunStreamArchive(
        stream, storing, [](CArchive& ar, void* data) { (*static_cast<F*>(data))(ar); }, &body);
}

// Reads a DWORD that stands for a BOOL (any non-zero value is TRUE).
inline DWORD ReadArchiveDword(CArchive& ar)
{
    DWORD value = 0;
    ar >> value;
    return value;
}
