// batch/function_base.h
//
// CScenarioFunctionBase: what every built-in step shares: its id, the settings page it
// shows first, the settings-present flag, the reference count, and the default answer of
// every interface slot. A step class overrides the slots its work needs and describes its
// own block through LoadFields/SaveFields, which run inside an archive of their own over the
// scenario's stream (version 0x10009 first).
//
// The settings dialogs belong to the window toolkit's pages; until a step's dialog exists
// there, CreateSettingsDialog answers E_NOTIMPL and the dialog slots change nothing.
#pragma once

#include "batch/scenario_function.h"
#include "platform/afx/archive.h"

#include <atomic>

class CScenarioFunctionBase : public IScenarioFunction {
public:
    explicit CScenarioFunctionBase(DWORD id)
        : m_id(id)
    {
    }

    HRESULT QueryInterface(const GUID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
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
    HRESULT SetDialogValues(HWND, CParamBag*, int) override { return S_OK; }
    HRESULT GetDialogValues(HWND, CParamBag*, int, BOOL) override { return S_OK; }
    HRESULT GetPageTitle(CString* title, int page) override;
    HRESULT DestroySettingsDialog(HWND, int) override { return S_OK; }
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
    ~CScenarioFunctionBase() override = default;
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

private:
    std::atomic<LONG> m_refCount { 1 };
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
