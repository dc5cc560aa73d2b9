// imageedit/internal/image_function_base.h
//
// CImageFunction: what every image function shares (Execute with its selection and progress
// handling, cloning, stream persistence, the table row) and the four operations each function
// supplies: Apply, CopyParametersTo, LoadParameters, SaveParameters. One class per function
// derives from it; the family files (color_functions.cpp, ...) hold them and
// image_function_table.cpp makes them by id.
#pragma once

#include "imageedit/image_function.h"
#include "platform/ole/ref_counted.h"

#include <new>

class CImageFunction : public CRefCounted<Implements<IImageFunction>> {
public:
    // The library's internal objects answer no interface query at all.
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }

    STDMETHODIMP Execute(KitBitmap* pBitmap, ISelectionRegion* pRegion,
        ImageFunctionProgress pfnProgress, void* pProgressData, CParamBag* pBag,
        CBatchItem* pItem) override;
    STDMETHODIMP CanApply(void* pArgument, int* pResult) override;
    STDMETHODIMP_(void) ResetParameters() override { }
    STDMETHODIMP Clone(IImageFunction** ppClone) override;
    STDMETHODIMP CopyTo(IImageFunction** ppTarget) override;
    STDMETHODIMP LoadFromStream(IStream* pStream) override;
    STDMETHODIMP SaveToStream(IStream* pStream) override;
    STDMETHODIMP_(bool) SetParameter(WORD, const PropertyValue&) override { return false; }
    STDMETHODIMP_(bool) GetParameter(WORD, PropertyValue&) override { return false; }
    STDMETHODIMP_(HWND) CreateParameterDialog(HWND hParent) override;
    STDMETHODIMP_(INT_PTR)
    ShowSettingsDialog(HWND hOwner, ISelectionRegion* pRegion, BOOL bShowPreview,
        KitBitmap* pSource, KitBitmap** ppResult, CBatchItem* pItem, CParamBag* pBag) override;
    STDMETHODIMP_(int) ParametersToDialog(HWND hDialog, const KitBitmap* pBitmap) override;
    STDMETHODIMP_(int) ParametersFromDialog(HWND hDialog) override;
    STDMETHODIMP_(DWORD) GetId() override { return m_id; }
    STDMETHODIMP_(LPCSTR) GetName() override;
    STDMETHODIMP_(LPCSTR) GetDescription() override;
    STDMETHODIMP_(DWORD) GetSelectionUse() override;
    STDMETHODIMP_(DWORD) ReportsProgress() override;
    STDMETHODIMP_(DWORD) HasParameters() override;
    STDMETHODIMP_(DWORD) IsGeometric() override;
    STDMETHODIMP_(DWORD) ChangesSize() override;
    STDMETHODIMP_(int) GetLastKitResult() override { return m_lastKitResult; }
    STDMETHODIMP_(HRESULT) GetLastResult() override { return m_lastResult; }

    // Set by CreateImageFunction once the function's creator returned.
    void SetId(DWORD id) { m_id = id; }
    // Whether pOther is an object of the same class (CopyTo copies only between those).
    virtual bool SameClassAs(IImageFunction* pOther) const = 0;

protected:
    CImageFunction() = default;

    // The operation itself on a bitmap already clipped to the selection by Execute.
    virtual HRESULT Apply(KitBitmap* pBitmap, ISelectionRegion* pRegion, bool progressActive,
        CParamBag* pBag, CBatchItem* pItem)
        = 0;
    // A new object of the same class with its defaults and one reference, or null.
    virtual CImageFunction* CreateSame() const = 0;
    // Copies every parameter into pTarget, an object of the same class.
    virtual void CopyParametersTo(CImageFunction* pTarget) const = 0;
    // A property missing or of another kind leaves its parameter as it is.
    virtual void LoadParameters(IPropertySet* pSet) { (void)pSet; }
    virtual void SaveParameters(IPropertySet* pSet) const { (void)pSet; }

public:
    // The common end of an Apply that made one kit call.
    HRESULT KitResult(int code)
    {
        m_lastKitResult = code;
        return code == KIT_SUCCESS ? S_OK : E_FAIL;
    }

protected:
    int m_lastKitResult = KIT_SUCCESS;
    HRESULT m_lastResult = S_OK;

private:
    const ImageFunctionInfo* Info();

    DWORD m_id = 0;
    const ImageFunctionInfo* m_info = nullptr; // looked up once, when first needed
};

// The object of one function. Function keeps its parameters in `m_params`, a copyable struct
// whose member initialisers are the defaults, so copying and resetting are the same for all.
template <class Function> class CImageFunctionObject final : public Function {
public:
    static CImageFunction* Create() { return new (std::nothrow) CImageFunctionObject(); }

    STDMETHODIMP_(void) ResetParameters() override
    {
        this->m_params = typename Function::Params {};
    }

protected:
    CImageFunction* CreateSame() const override { return Create(); }
    bool SameClassAs(IImageFunction* pOther) const override
    {
        return dynamic_cast<CImageFunctionObject*>(pOther) != nullptr;
    }
    void CopyParametersTo(CImageFunction* pTarget) const override
    {
        static_cast<CImageFunctionObject*>(pTarget)->m_params = this->m_params;
    }
};

// The object of function class F with its defaults and one reference, or null.
template <class F> CImageFunction* MakeFunction()
{
    return CImageFunctionObject<F>::Create();
}

// The creators of the family files, by id; null for an id the family does not build.
CImageFunction* CreateColorFunction(DWORD id);
CImageFunction* CreateGeometryFunction(DWORD id);
CImageFunction* CreateFilterFunction(DWORD id);
CImageFunction* CreateDrawingFunction(DWORD id);
CImageFunction* CreateCombineFunction(DWORD id);
CImageFunction* CreateStampFrameFunction(DWORD id);
