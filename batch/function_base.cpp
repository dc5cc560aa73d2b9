// batch/function_base.cpp
//
// The default slots of the built-in steps and their stream pattern.
#include "batch/function_base.h"

#include "core/compound_file.h"
#include "core/dialogs/base_sheet.h"
#include "resources/corvan/batch_dialogs.h"

// Gives the steps their shared behaviour: ownership of one settings dialog, loading and saving
// through an archive over the scenario's stream, copying between steps of one kind, and answers
// looked up in the function table by m_id. Load and Save frame the LoadFields and SaveFields of
// the derived class with a version word, and CopyTo does the same for CopySettingsTo with an id
// check. Dialog code goes through LiveDialog, because the window can vanish with its parent page
// while the C++ object stays.
CScenarioFunctionBase::~CScenarioFunctionBase()
{
    if (m_dialog) {
        if (m_dialog->m_hWnd && ::IsWindow(m_dialog->m_hWnd))
            m_dialog->DestroyWindow();
        delete m_dialog;
    }
}

CContextHelpDialog* CScenarioFunctionBase::LiveDialog() const
{
    return m_dialog && m_dialog->m_hWnd && ::IsWindow(m_dialog->m_hWnd) ? m_dialog : nullptr;
}

HRESULT CScenarioFunctionBase::MakeSettingsDialog(
    CContextHelpDialog* dialog, UINT templateId, HWND parent, HWND* out)
{
    if (out)
        *out = nullptr;
    // The step takes ownership of dialog whatever happens. If one is already showing, the new
    // object is deleted and the old one stays.
    if (LiveDialog()) {
        delete dialog;
        return S_OK;
    }
    delete m_dialog; // its window went with the page that showed it
    // Cleared before the new window is tried, so a failed creation leaves null here and not a
    // pointer to the deleted object.
    m_dialog = nullptr;
    if (!dialog || !parent
        || !dialog->CreateIndirect(FindBatchDialog(templateId), CWnd::FromHandle(parent))) {
        delete dialog;
        return E_FAIL;
    }
    m_dialog = dialog;
    if (out)
        *out = dialog->m_hWnd;
    return S_OK;
}

BOOL CScenarioFunctionBase::TakeDialogValues(BOOL check)
{
    CContextHelpDialog* dialog = LiveDialog();
    return dialog && dialog->UpdateDataWithCheck(TRUE, check);
}

HRESULT CScenarioFunctionBase::SetDialogValues(HWND, CParamBag*, int)
{
    if (CContextHelpDialog* dialog = LiveDialog())
        dialog->UpdateDataWithCheck(FALSE, FALSE);
    return S_OK;
}

HRESULT CScenarioFunctionBase::DestroySettingsDialog(HWND, int)
{
    if (m_dialog) {
        // The window may be gone already, but the object still has to be deleted.
        if (LiveDialog())
            m_dialog->DestroyWindow();
        delete m_dialog;
        m_dialog = nullptr;
    }
    return S_OK;
}

HRESULT CScenarioFunctionBase::QueryInterface(const GUID&, void** object)
{
    if (object)
        *object = nullptr;
    return E_NOTIMPL;
}

BOOL RunStreamArchive(IStream* stream, BOOL storing, void (*body)(CArchive&, void*), void* data)
{
    if (!stream)
        return FALSE;
    BOOL ok = TRUE;
    CStreamFile file(stream);
    try {
        CArchive ar(&file, storing ? CArchive::store : CArchive::load, 4096);
        try {
            body(ar, data);
            // Closing flushes buffered bytes and can itself throw, so it happens inside the try.
            ar.Close();
        } catch (...) {
            // After a failure the archive is aborted first; otherwise its destructor would try to
            // close it and could write the rest of the buffer.
            ar.Abort();
            throw;
        }
    } catch (CException* e) {
        // MFC exceptions are thrown as pointers and must be released with Delete.
        e->Delete();
        ok = FALSE;
    } catch (const std::exception&) {
        ok = FALSE;
    }
    // The archive's scope has ended by now, so nothing reads or writes through the file after it
    // is detached.
    file.Detach();
    return ok;
}

HRESULT CScenarioFunctionBase::Load(IStream* stream)
{
    const BOOL ok = RunStreamArchive(stream, FALSE, [this](CArchive& ar) {
        DWORD version = 0;
        ar >> version;
        LoadFields(ar, version);
    });
    // A failed load can leave some fields already overwritten, since LoadFields assigns them as it
    // reads; the settings-present flag is not touched then.
    if (!ok)
        return E_FAIL;
    m_settingsPresent = TRUE;
    return S_OK;
}

HRESULT CScenarioFunctionBase::Save(IStream* stream)
{
    return RunStreamArchive(stream, TRUE,
               [this](CArchive& ar) {
                   ar << kScenarioVersion;
                   SaveFields(ar);
               })
        ? S_OK
        : E_FAIL;
}

HRESULT CScenarioFunctionBase::CreateSettingsDialog(HWND, HWND* dialog, CParamBag*, int)
{
    if (dialog)
        *dialog = nullptr;
    return E_NOTIMPL;
}

HRESULT CScenarioFunctionBase::GetPageTitle(CString* title, int)
{
    const ScenarioFunctionInfo* info = FindScenarioFunctionInfo(m_id);
    // An id without a table row leaves title as the caller had it, still with S_OK.
    if (title && info)
        *title = info->pageTitle;
    return S_OK;
}

HRESULT CScenarioFunctionBase::IsPageEnabled(BOOL* enabled, CParamBag*, int)
{
    if (enabled)
        *enabled = TRUE;
    return S_OK;
}

HRESULT CScenarioFunctionBase::GetPageCount(int* count)
{
    if (count)
        *count = 1;
    return S_OK;
}

HRESULT CScenarioFunctionBase::CopyTo(IScenarioFunction** target)
{
    if (!target)
        return E_FAIL;
    // A null *target asks for a new step, which then belongs to the caller; otherwise the settings
    // go into the step passed in.
    if (!*target) {
        const HRESULT hr = CreateScenarioFunction(target, m_id);
        if (FAILED(hr))
            return hr;
    }
    // Equal ids are what make the unchecked casts here and in the CopySettingsTo overrides valid.
    if ((*target)->GetId() != m_id)
        return E_INVALIDARG;
    auto* other = static_cast<CScenarioFunctionBase*>(*target);
    CopySettingsTo(other);
    if (CopiesSettingsPresent())
        other->m_settingsPresent = m_settingsPresent;
    return S_OK;
}

HRESULT CScenarioFunctionBase::GetCurrentPage(int* page)
{
    if (page)
        *page = m_currentPage;
    return S_OK;
}

HRESULT CScenarioFunctionBase::SetCurrentPage(int page)
{
    m_currentPage = page;
    return S_OK;
}

HRESULT CScenarioFunctionBase::GetInfo(ScenarioFunctionInfo** copy)
{
    const ScenarioFunctionInfo* info = FindScenarioFunctionInfo(m_id);
    // On success the caller owns the copy and must delete it; on failure *copy is not written.
    if (!copy || !info)
        return E_FAIL;
    *copy = new ScenarioFunctionInfo(*info);
    return S_OK;
}

int CScenarioFunctionBase::ResultSlot() const
{
    const ScenarioFunctionInfo* info = FindScenarioFunctionInfo(m_id);
    // -1 stands for no slot and is also the answer for an id without a table row.
    return info ? info->resultSlot : -1;
}

HRESULT CScenarioFunctionBase::GetResultSlot(int* slot)
{
    if (slot)
        *slot = ResultSlot();
    return S_OK;
}

HRESULT CScenarioFunctionBase::Prepare(CParamBag*, const void*)
{
    m_settingsPresent = TRUE;
    return S_OK;
}

LPCSTR CScenarioFunctionBase::GetName()
{
    const ScenarioFunctionInfo* info = FindScenarioFunctionInfo(m_id);
    return info ? info->name : nullptr;
}

LPCSTR CScenarioFunctionBase::GetDescription()
{
    const ScenarioFunctionInfo* info = FindScenarioFunctionInfo(m_id);
    return info ? info->description : nullptr;
}
