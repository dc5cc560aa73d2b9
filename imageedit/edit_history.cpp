// imageedit/edit_history.cpp
//
// CEditHistory: the steps, the base bitmap, the snapshots and the rebuilding of earlier
// states. Every application runs the step's function through Execute on the view's bitmap
// with the step's selection, no progress callback.
#include "imageedit/edit_history.h"
#include "imageedit/image_function_cache.h"

#include "core/settings.h"
#include "platform/imaging/kit.h"
#include "platform/ole/ref_counted.h"

#include <deque>
#include <memory>
#include <new>

namespace {

// A new bitmap holding a copy of source, or null.
KitBitmapPtr CopyOf(const KitBitmap* source)
{
    KitBitmapPtr copy = KitBitmapPtr::Adopt(new (std::nothrow) KitBitmap {});
    if (!copy || KitCopyBitmap(copy.Get(), source) != KIT_SUCCESS)
        return nullptr;
    return copy;
}

struct EditStep {
    ComPtr<IImageFunction> function; // a clone, owned
    ComPtr<ISelectionRegion> region; // a clone or null: the whole picture
    CString name;
    KitBitmapPtr snapshot; // the state after this step, or null
};

class CEditHistory final : public CRefCounted<Implements<IEditHistory>> {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }

    STDMETHODIMP SetBitmap(KitBitmap* pBitmap) override
    {
        if (!pBitmap)
            return E_INVALIDARG;
        if (m_bitmap)
            return E_FAIL;
        m_bitmap = pBitmap;
        return S_OK;
    }
    STDMETHODIMP_(KitBitmap*) GetBitmap() override { return m_bitmap; }
    STDMETHODIMP_(void) GetCounters(DWORD counters[4]) override
    {
        counters[0] = m_count;
        counters[1] = m_position;
        counters[2] = m_base;
        counters[3] = m_savedPosition;
    }
    STDMETHODIMP_(bool) GetUndoName(CString& rName) override
    {
        if (m_position == m_base)
            return false;
        rName = Step(m_position - 1).name;
        return true;
    }
    STDMETHODIMP_(bool) GetRedoName(CString& rName) override
    {
        if (m_position >= m_count)
            return false;
        rName = Step(m_position).name;
        return true;
    }
    STDMETHODIMP_(bool) GetRepeatName(CString& rName) override
    {
        if (m_count != m_position || m_count == m_base)
            return false;
        rName = m_steps.back().name;
        return true;
    }
    STDMETHODIMP_(bool) IsChanged() override { return m_position != 0; }
    STDMETHODIMP_(bool) IsModified() override { return m_position != m_savedPosition; }
    STDMETHODIMP_(int) GetLastKitResult() override
    {
        return m_steps.empty() ? KIT_SUCCESS : m_steps.back().function->GetLastKitResult();
    }
    STDMETHODIMP AddAndApply(IImageFunction* pFunction, ISelectionRegion* pRegion, LPCSTR pName,
        KitBitmap** ppBefore) override;
    STDMETHODIMP Undo() override;
    STDMETHODIMP Redo() override;
    STDMETHODIMP Repeat() override
    {
        if (m_count != m_position || m_count == m_base)
            return E_FAIL;
        // Copies: AddAndApply clones them again for the new step.
        const EditStep& last = m_steps.back();
        ComPtr<IImageFunction> function = last.function;
        ComPtr<ISelectionRegion> region = last.region;
        const CString name = last.name;
        return AddAndApply(function.Get(), region.Get(), name, nullptr);
    }
    STDMETHODIMP Revert() override;
    STDMETHODIMP_(void) MarkSaved() override;
    STDMETHODIMP_(IImageFunction*) CreateFunction(DWORD id) override
    {
        if (ReadSettingDword("Editor", "UseDefaultSettings", 0)) {
            IImageFunction* f = nullptr;
            CreateImageFunction(&f, id);
            return f;
        }
        return m_cache.GetImageFunctionWithSettings(id);
    }
    STDMETHODIMP_(bool) RememberSettings(IImageFunction* pFunction) override
    {
        if (!pFunction)
            return false;
        m_cache.RememberImageFunctionSettings(pFunction);
        return true;
    }

private:
    EditStep& Step(DWORD n) { return m_steps[n - m_base]; }
    HRESULT ApplyStep(const EditStep& step, KitBitmap* target)
    {
        return step.function->Execute(
            target, step.region.Get(), nullptr, nullptr, nullptr, nullptr);
    }
    // Copies source into the view's bitmap (its old data freed).
    void Restore(const KitBitmap* source) { KitCopyBitmapInto(m_bitmap, source); }
    void FoldOldest();

    std::deque<EditStep> m_steps; // steps base .. count - 1, oldest first
    DWORD m_count = 0;
    DWORD m_position = 0;
    DWORD m_base = 0;
    DWORD m_savedPosition = 0;
    KitBitmap* m_bitmap = nullptr; // the view's, edited in place
    KitBitmapPtr m_baseBitmap; // the state at base, while there is a step to undo down to it
    KitBitmapPtr m_originalBitmap; // the state before any step, once folding began
    CImageFunctionCache m_cache;
};

STDMETHODIMP CEditHistory::AddAndApply(
    IImageFunction* pFunction, ISelectionRegion* pRegion, LPCSTR pName, KitBitmap** ppBefore)
{
    if (!pFunction)
        return E_INVALIDARG;
    if (!m_bitmap)
        return E_FAIL;
    // Everything that can fail before anything changes: a step without its function could
    // never be replayed.
    EditStep step;
    IImageFunction* function = nullptr;
    if (FAILED(pFunction->Clone(&function)))
        return E_OUTOFMEMORY;
    step.function = ComPtr<IImageFunction>::Adopt(function);
    if (pRegion) {
        ISelectionRegion* region = nullptr;
        if (SUCCEEDED(pRegion->Clone(&region)))
            step.region = ComPtr<ISelectionRegion>::Adopt(region);
    }
    step.name = pName ? CString(pName) : CString(pFunction->GetName());
    KitBitmap* before = ppBefore ? *ppBefore : nullptr;
    const bool applied = before && before->Data;

    // The state before the new step, kept where undo will look for it.
    KitBitmapPtr keep;
    if (applied) {
        keep.Attach(before);
        *ppBefore = nullptr;
    } else if (m_position == m_base
        || (m_position % kEditHistorySnapshotInterval == 0 && !Step(m_position - 1).snapshot)) {
        keep = CopyOf(m_bitmap);
        if (!keep)
            return E_OUTOFMEMORY;
    }
    HRESULT hr;
    if (applied) {
        hr = pFunction->GetLastResult();
    } else {
        hr = ApplyStep(step, m_bitmap);
        if (FAILED(hr))
            return hr; // not recorded: the picture is as it was
    }

    // The redo steps are gone once a new step is recorded.
    while (m_count > m_position) {
        m_steps.pop_back();
        --m_count;
    }
    if (m_position == m_base)
        m_baseBitmap = std::move(keep);
    else if (keep && m_position % kEditHistorySnapshotInterval == 0
        && !Step(m_position - 1).snapshot)
        Step(m_position - 1).snapshot = std::move(keep);
    if (m_position == m_base + kEditHistoryMaxSteps)
        FoldOldest();
    m_steps.push_back(std::move(step));
    ++m_count;
    ++m_position;
    return hr;
}

// The oldest step goes into the base bitmap; the picture before any step is kept once.
void CEditHistory::FoldOldest()
{
    EditStep& oldest = m_steps.front();
    if (oldest.snapshot) {
        if (!m_originalBitmap)
            m_originalBitmap = std::move(m_baseBitmap);
        m_baseBitmap = std::move(oldest.snapshot);
    } else {
        if (!m_originalBitmap)
            m_originalBitmap = CopyOf(m_baseBitmap.Get());
        ApplyStep(oldest, m_baseBitmap.Get());
    }
    m_steps.pop_front();
    ++m_base;
}

STDMETHODIMP CEditHistory::Undo()
{
    if (m_position == m_base || !m_bitmap)
        return E_FAIL;
    if (m_position == m_base + 1) {
        if (!m_baseBitmap)
            return E_FAIL;
        KitMoveBitmap(m_bitmap, m_baseBitmap.Get());
        m_baseBitmap.Reset();
    } else {
        // The latest copy at or before the state wanted, then the steps after it.
        DWORD from = m_base; // first step to apply
        const KitBitmap* copy = m_baseBitmap.Get();
        for (DWORD n = m_position - 2 + 1; n-- > m_base;) {
            if (Step(n).snapshot) {
                copy = Step(n).snapshot.Get();
                from = n + 1;
                break;
            }
        }
        Restore(copy);
        for (DWORD n = from; n <= m_position - 2; ++n)
            ApplyStep(Step(n), m_bitmap);
    }
    --m_position;
    return S_OK;
}

STDMETHODIMP CEditHistory::Redo()
{
    if (m_position >= m_count || !m_bitmap)
        return E_FAIL;
    EditStep& step = Step(m_position);
    if (m_position == m_base) {
        m_baseBitmap = CopyOf(m_bitmap);
        if (!m_baseBitmap)
            return E_OUTOFMEMORY; // without it this step could not be undone
        ApplyStep(step, m_bitmap);
    } else if (step.snapshot) {
        Restore(step.snapshot.Get());
    } else {
        ApplyStep(step, m_bitmap);
    }
    ++m_position;
    return S_OK;
}

STDMETHODIMP CEditHistory::Revert()
{
    if (m_position == 0 || !m_bitmap)
        return E_FAIL;
    KitBitmapPtr& source = m_originalBitmap ? m_originalBitmap : m_baseBitmap;
    if (!source)
        return E_FAIL; // nothing to go back to: keep the picture
    m_steps.clear();
    KitMoveBitmap(m_bitmap, source.Get());
    m_originalBitmap.Reset();
    m_baseBitmap.Reset();
    m_count = m_position = m_base = 0;
    if (m_savedPosition != 0)
        m_savedPosition = kNoSavedPosition;
    return S_OK;
}

STDMETHODIMP_(void) CEditHistory::MarkSaved()
{
    // Revert still goes back to the picture before the first step.
    if (!m_originalBitmap) {
        if (m_base == 0 && m_baseBitmap && m_position != m_base)
            m_originalBitmap = std::move(m_baseBitmap);
        else if (m_position == 0 && m_bitmap)
            m_originalBitmap = CopyOf(m_bitmap);
    }
    m_steps.clear();
    m_baseBitmap.Reset();
    m_count = m_position = m_base = m_savedPosition = m_position + 1;
}

} // namespace

HRESULT CreateEditHistory(IEditHistory** ppHistory)
{
    if (!ppHistory)
        return E_INVALIDARG;
    *ppHistory = new (std::nothrow) CEditHistory();
    return *ppHistory ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateEditHistoryEntry(IEditHistory** ppHistory)
{
    return CreateEditHistory(ppHistory);
}
