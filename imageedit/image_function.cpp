// imageedit/image_function.cpp
//
// CImageFunction: the part of every image function that is the same for all: Execute (the
// selection as the bitmap's region, the caller's progress callback routed through the
// calling thread's imaging progress registration, the last results), cloning and copying,
// the parameters as a property set in a stream, and the answers of the function's table row.
#include "imageedit/internal/image_function_base.h"
#include "imageedit/parameter_dialog_hooks.h"
#include "imageedit/selection/selection_region.h"

#include "core/imaging_progress.h"
#include "platform/imaging/kit.h"
#include "platform/ole/hglobal_stream.h"
#include "platform/win32/user/user.h"

#include <atomic>

namespace {

// The registration of the calling thread: the router's user data is a DWORD, too small for a
// pointer, so the record lives beside the thread instead.
struct ProgressRecord {
    ImageFunctionProgress callback = nullptr;
    void* data = nullptr;
    IImageFunction* function = nullptr;
};
thread_local ProgressRecord t_progress;

int ProgressAdaptor(int percent, DWORD)
{
    const ProgressRecord& r = t_progress;
    return r.callback ? r.callback(r.function, percent, r.data) : 1;
}

// Holds a progress registration for the length of one Apply.
class ProgressScope {
public:
    ProgressScope(IImageFunction* function, ImageFunctionProgress callback, void* data)
    {
        if (!callback)
            return;
        m_saved = t_progress;
        t_progress = ProgressRecord { callback, data, function };
        m_active = RegisterImagingProgress(ProgressAdaptor, 0, TRUE) != FALSE;
        if (!m_active)
            t_progress = m_saved;
    }
    ~ProgressScope()
    {
        if (!m_active)
            return;
        UnregisterImagingProgress();
        t_progress = m_saved;
    }
    bool Active() const { return m_active; }

private:
    bool m_active = false;
    ProgressRecord m_saved;
};

} // namespace

STDMETHODIMP CImageFunction::Execute(KitBitmap* pBitmap, ISelectionRegion* pRegion,
    ImageFunctionProgress pfnProgress, void* pProgressData, CParamBag* pBag, CBatchItem* pItem)
{
    if (!pBitmap)
        return E_INVALIDARG;
    const DWORD use = GetSelectionUse();
    const bool selected = use != SELECTION_IGNORED && pRegion && !pRegion->IsEmpty(nullptr);
    if (use == SELECTION_REQUIRED && !selected)
        return E_INVALIDARG;

    // The selection as a mask over this bitmap. Functions that move pixels read it
    // themselves; the others are kept to it. For those a selection that covers no pixel of
    // the picture (drawn outside it, or cancelled out) is refused: applying the function
    // would record a step that changed nothing.
    CBitmapRegion region;
    if (selected)
        pRegion->AddToBitmap(pBitmap, &region);
    const bool clip = region.HasRegion() && !IsGeometric();
    if (clip && !region.GetBounds(nullptr))
        return E_INVALIDARG;
    KitScopedBitmap before;
    if (clip && KitCopyBitmap(&before, pBitmap) != KIT_SUCCESS) {
        m_lastKitResult = KIT_ERROR_NO_MEMORY;
        return E_OUTOFMEMORY;
    }

    ProgressScope progress(this, ReportsProgress() ? pfnProgress : nullptr, pProgressData);
    m_lastKitResult = KIT_SUCCESS;
    m_lastResult = S_OK;
    HRESULT hr
        = Apply(pBitmap, region.HasRegion() ? pRegion : nullptr, progress.Active(), pBag, pItem);
    if (clip) {
        if (FAILED(hr)) {
            KitCopyBitmapInto(pBitmap, &before);
        } else if (!region.RestoreOutside(pBitmap, before)) {
            // The change cannot be kept to the selection: keep the original whole.
            KitCopyBitmapInto(pBitmap, &before);
            m_lastKitResult = KIT_ERROR_BITS_PER_PIXEL;
            hr = E_FAIL;
        }
    }
    return hr;
}

STDMETHODIMP CImageFunction::CanApply(void*, int* pResult)
{
    if (!pResult)
        return E_INVALIDARG;
    *pResult = 1;
    return S_OK;
}

STDMETHODIMP CImageFunction::Clone(IImageFunction** ppClone)
{
    if (!ppClone)
        return E_INVALIDARG;
    *ppClone = nullptr;
    CImageFunction* copy = CreateSame();
    if (!copy)
        return E_OUTOFMEMORY;
    copy->m_id = m_id;
    copy->m_info = m_info;
    copy->m_lastKitResult = m_lastKitResult;
    copy->m_lastResult = m_lastResult;
    CopyParametersTo(copy);
    *ppClone = copy;
    return S_OK;
}

STDMETHODIMP CImageFunction::CopyTo(IImageFunction** ppTarget)
{
    if (!ppTarget)
        return E_INVALIDARG;
    if (!*ppTarget)
        return Clone(ppTarget);
    // Copying into another function's object would mix parameter layouts.
    if (!SameClassAs(*ppTarget))
        return E_INVALIDARG;
    CopyParametersTo(static_cast<CImageFunction*>(*ppTarget));
    return S_OK;
}

STDMETHODIMP CImageFunction::LoadFromStream(IStream* pStream)
{
    if (!pStream)
        return E_INVALIDARG;
    ComPtr<IPropertySet> set;
    HRESULT hr = CreatePropertySet(set.GetAddressOf());
    if (FAILED(hr))
        return hr;
    hr = set->Load(pStream);
    if (SUCCEEDED(hr))
        LoadParameters(set.Get());
    return hr;
}

STDMETHODIMP CImageFunction::SaveToStream(IStream* pStream)
{
    if (!pStream)
        return E_INVALIDARG;
    ComPtr<IPropertySet> set;
    HRESULT hr = CreatePropertySet(set.GetAddressOf());
    if (FAILED(hr))
        return hr;
    SaveParameters(set.Get());
    return set->Save(pStream);
}

const ImageFunctionInfo* CImageFunction::Info()
{
    if (!m_info)
        m_info = FindImageFunctionInfo(m_id);
    return m_info;
}

STDMETHODIMP_(LPCSTR) CImageFunction::GetName()
{
    return Info() ? Info()->name : nullptr;
}
STDMETHODIMP_(LPCSTR) CImageFunction::GetDescription()
{
    return Info() ? Info()->description : nullptr;
}
STDMETHODIMP_(DWORD) CImageFunction::GetSelectionUse()
{
    return Info() ? Info()->selectionUse : 0;
}
STDMETHODIMP_(DWORD) CImageFunction::ReportsProgress()
{
    return Info() ? Info()->reportsProgress : 0;
}
STDMETHODIMP_(DWORD) CImageFunction::HasParameters()
{
    return Info() ? Info()->hasParameters : 0;
}
STDMETHODIMP_(DWORD) CImageFunction::IsGeometric()
{
    return Info() ? Info()->geometric : 0;
}
STDMETHODIMP_(DWORD) CImageFunction::ChangesSize()
{
    return Info() ? Info()->changesSize : 0;
}

HRESULT LoadParametersFromSet(IImageFunction* pFunction, IPropertySet* pSet)
{
    if (!pFunction || !pSet)
        return E_INVALIDARG;
    IStream* raw = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &raw);
    if (FAILED(hr))
        return hr;
    auto stream = ComPtr<IStream>::Adopt(raw);
    hr = pSet->Save(stream.Get());
    if (FAILED(hr))
        return hr;
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return pFunction->LoadFromStream(stream.Get());
}

// ---- dialogs ----------------------------------------------------------------------------------
// The parameters travel to and from a parameter dialog as a property set in their stored form,
// so every function's dialog works from its property ids alone. The dialogs are the image
// window's (parameter_dialog_hooks.h).

namespace {

std::atomic<bool> g_dialogHooksSet { false };
ImageFunctionDialogHooks g_dialogHooks {};

const ImageFunctionDialogHooks* DialogHooks()
{
    return g_dialogHooksSet.load(std::memory_order_acquire) ? &g_dialogHooks : nullptr;
}

} // namespace

void SetImageFunctionDialogHooks(const ImageFunctionDialogHooks* hooks)
{
    g_dialogHooksSet.store(false, std::memory_order_release);
    if (!hooks)
        return;
    g_dialogHooks = *hooks;
    g_dialogHooksSet.store(true, std::memory_order_release);
}

STDMETHODIMP_(HWND) CImageFunction::CreateParameterDialog(HWND hParent)
{
    const ImageFunctionDialogHooks* hooks = DialogHooks();
    if (!hooks || !hooks->createParameterDialog)
        return nullptr;
    return hooks->createParameterDialog(this, hParent);
}

STDMETHODIMP_(INT_PTR)
CImageFunction::ShowSettingsDialog(HWND hOwner, ISelectionRegion* pRegion, BOOL bShowPreview,
    KitBitmap* pSource, KitBitmap** ppResult, CBatchItem* pItem, CParamBag* pBag)
{
    const ImageFunctionDialogHooks* hooks = DialogHooks();
    if (!pSource || !ppResult || !hooks || !hooks->showSettingsDialog)
        return IDCANCEL;
    return hooks->showSettingsDialog(this, hOwner, pRegion, bShowPreview, pSource, ppResult, pItem,
        pBag, &m_lastKitResult, &m_lastResult);
}

STDMETHODIMP_(int) CImageFunction::ParametersToDialog(HWND hDialog, const KitBitmap* pBitmap)
{
    (void)pBitmap;
    const ImageFunctionDialogHooks* hooks = DialogHooks();
    ComPtr<IPropertySet> set;
    if (!hooks || !hooks->valuesToControls
        || FAILED(CreatePropertySet(set.ReleaseAndGetAddressOf())) || !set)
        return 0;
    SaveParameters(set.Get());
    return hooks->valuesToControls(hDialog, set.Get()) ? 1 : 0;
}

STDMETHODIMP_(int) CImageFunction::ParametersFromDialog(HWND hDialog)
{
    const ImageFunctionDialogHooks* hooks = DialogHooks();
    ComPtr<IPropertySet> set;
    if (!hooks || !hooks->controlsToValues
        || FAILED(CreatePropertySet(set.ReleaseAndGetAddressOf())) || !set)
        return 0;
    SaveParameters(set.Get());
    if (!hooks->controlsToValues(hDialog, set.Get()))
        return 0;
    LoadParameters(set.Get());
    return 1;
}
