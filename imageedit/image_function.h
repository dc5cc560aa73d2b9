// imageedit/image_function.h
//
// Image functions: the table of the 50 functions the library knows (id, name, description and
// the flags read without creating a function), the factory that makes a function by id, and
// IImageFunction, the one interface through which the editor, the edit history, the batch
// processor and the slideshows apply a function to a kit bitmap. Parameters cross between
// functions, dialogs and stored settings only as property sets under the functions' property
// ids (property_set.h).
//
// Objects come only from CreateImageFunction, with one reference; they are reference counted
// in the library's internal style (QueryInterface always answers E_NOTIMPL).
#pragma once

#include "platform/imaging/kit_bitmap.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/stream.h"
#include "property_set/property_set.h"

struct ISelectionRegion;
class CParamBag; // the named values of a run (batch processor); passed through untouched
class CBatchItem; // the work item of the image (batch processor); passed through untouched

// --- The table -----------------------------------------------------------------------------

constexpr DWORD SELECTION_IGNORED = 0; // always the whole image
constexpr DWORD SELECTION_OPTIONAL = 1; // the selection when there is one, else the whole image
constexpr DWORD SELECTION_REQUIRED = 2; // refused without a selection

struct ImageFunctionInfo {
    DWORD id;
    LPCSTR name;
    LPCSTR description;
    DWORD selectionUse; // SELECTION_*
    DWORD reportsProgress; // 0/1: Execute registers the caller's progress callback
    DWORD hasParameters; // 0/1: edited, remembered and persisted parameters
    DWORD geometric; // 0/1: moves pixels; the view drops its selection afterwards
    DWORD changesSize; // 0/1: the result can have another width or height
    DWORD hiddenFromScenarios; // bit 0: the batch processor does not offer it as a step
};

int GetImageFunctionCount();
// The row at index (below GetImageFunctionCount; not checked, as every caller walks the count).
const ImageFunctionInfo* GetImageFunctionInfo(int index);
// The row of the id, or null.
const ImageFunctionInfo* FindImageFunctionInfo(DWORD id);

// --- The interface -------------------------------------------------------------------------

// (function, percent 0..100, data) -> what the progress machinery gets back (1 goes on).
struct IImageFunction;
using ImageFunctionProgress = int (*)(IImageFunction* function, int percent, void* data);

struct IImageFunction : public IUnknown {
    // Applies the function to the bitmap in place, clipped to the region for functions that
    // use a selection. Nothing is changed when the call is refused (E_INVALIDARG).
    STDMETHOD(Execute)
    (KitBitmap* pBitmap, ISelectionRegion* pRegion, ImageFunctionProgress pfnProgress,
        void* pProgressData, CParamBag* pBag, CBatchItem* pItem) PURE;
    // Stores 1 in *pResult (E_INVALIDARG for null); the first argument is unused.
    STDMETHOD(CanApply)(void* pArgument, int* pResult) PURE;
    STDMETHOD_(void, ResetParameters)() PURE;
    // A new object of the same function with the same id, parameters and last results.
    STDMETHOD(Clone)(IImageFunction** ppClone) PURE;
    // *ppTarget null: Clone into it; otherwise copies the parameters into that object, which
    // must be of the same function.
    STDMETHOD(CopyTo)(IImageFunction** ppTarget) PURE;
    // The parameters in the stored property-set form; a failed load keeps the parameters.
    STDMETHOD(LoadFromStream)(IStream* pStream) PURE;
    STDMETHOD(SaveToStream)(IStream* pStream) PURE;
    // One parameter from a tagged value; only a few functions accept ids.
    STDMETHOD_(bool, SetParameter)(WORD id, const PropertyValue& value) PURE;
    STDMETHOD_(bool, GetParameter)(WORD id, PropertyValue& value) PURE; // always false
    // The function's parameter dialog as a child of hParent (no source picture), filled
    // from the parameters; null for a null parent.
    STDMETHOD_(HWND, CreateParameterDialog)(HWND hParent) PURE;
    // The modal host dialog over the function's parameter dialog with an optional preview
    // (image_function_dialog.h): IDOK or IDCANCEL, with the host's contract for *ppResult.
    // The last kit result and result code of its computation become the function's.
    STDMETHOD_(INT_PTR, ShowSettingsDialog)
    (HWND hOwner, ISelectionRegion* pRegion, BOOL bShowPreview, KitBitmap* pSource,
        KitBitmap** ppResult, CBatchItem* pItem, CParamBag* pBag) PURE;
    // The parameters into the dialog's controls, and back (1 done, 0 not a parameter dialog).
    STDMETHOD_(int, ParametersToDialog)(HWND hDialog, const KitBitmap* pBitmap) PURE;
    STDMETHOD_(int, ParametersFromDialog)(HWND hDialog) PURE;
    STDMETHOD_(DWORD, GetId)() PURE;
    // The texts and flags of the function's table row (null or 0 for an unknown id).
    STDMETHOD_(LPCSTR, GetName)() PURE;
    STDMETHOD_(LPCSTR, GetDescription)() PURE;
    STDMETHOD_(DWORD, GetSelectionUse)() PURE;
    STDMETHOD_(DWORD, ReportsProgress)() PURE;
    STDMETHOD_(DWORD, HasParameters)() PURE;
    STDMETHOD_(DWORD, IsGeometric)() PURE;
    STDMETHOD_(DWORD, ChangesSize)() PURE;
    // The kit's code of the last kit call (1 success) and the last dialog run's result.
    STDMETHOD_(int, GetLastKitResult)() PURE;
    STDMETHOD_(HRESULT, GetLastResult)() PURE;

protected:
    virtual ~IImageFunction() = default;
};

// The function of the id with its defaults and one reference. E_INVALIDARG for a null out
// pointer; REGDB_E_CLASSNOTREG (0x80040154) for an id outside the table; E_OUTOFMEMORY.
// *ppFunction is null whenever the result is a failure.
HRESULT CreateImageFunction(IImageFunction** ppFunction, DWORD id);

// Loads a function's parameters from a property set under their ids (through the stored
// form, as LoadFromStream does): what a caller holding a set rather than a stream uses.
HRESULT LoadParametersFromSet(IImageFunction* pFunction, IPropertySet* pSet);

// Destroys a parameter dialog a caller took from CreateParameterDialog to show outside the
// host dialog (the batch processor's pages): FALSE for a null handle, else DestroyWindow's
// result.
BOOL DestroyParameterDialog(HWND hDialog);

// TRUE when the id is listed and its function can be made.
bool IsImageFunctionBuilt(DWORD id);
