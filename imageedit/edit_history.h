// imageedit/edit_history.h
//
// The edit history of an image window: every applied image function recorded as a step (a
// clone of the function and of the selection at that moment), with undo, redo, repeat and
// revert over any number of steps without keeping a bitmap per step. Full copies are kept
// only of the state before the oldest step (the base bitmap) and after every eighth step (a
// snapshot); any earlier state is rebuilt from the nearest copy by applying the recorded
// functions again. At most 64 steps are kept; older ones are folded into the base bitmap.
//
// Counters (absolute step numbers), always base <= position <= count:
//
//   base ........ position ........ count
//    |  undo steps   |   redo steps   |
//
//   AddAndApply: drops the redo steps, applies, position = count = position + 1
//   Undo: position - 1 (down to base)   Redo: position + 1 (up to count)
//   folding at 64 steps: base + 1        Revert: all 0, the picture before the first step
//   MarkSaved: all (and the saved position) = position + 1, nothing to undo or redo
//
// The history also creates functions with their remembered settings (image_function_cache.h).
// Not thread-safe apart from AddRef and Release; it belongs to one image view.
#pragma once

#include "imageedit/image_function.h"
#include "imageedit/selection/selection_region.h"
#include "platform/afx/cstring.h"

constexpr DWORD kEditHistoryMaxSteps = 64;
constexpr DWORD kEditHistorySnapshotInterval = 8;
constexpr DWORD kNoSavedPosition = 0xFFFFFFFF; // no position matches the saved file any more

struct IEditHistory : public IUnknown {
    // The view's bitmap, edited in place (not owned); set once. E_INVALIDARG for null,
    // E_FAIL when one is set already.
    STDMETHOD(SetBitmap)(KitBitmap* pBitmap) PURE;
    STDMETHOD_(KitBitmap*, GetBitmap)() PURE;
    // count, position, base, saved position.
    STDMETHOD_(void, GetCounters)(DWORD counters[4]) PURE;
    STDMETHOD_(bool, GetUndoName)(CString& rName) PURE;
    STDMETHOD_(bool, GetRedoName)(CString& rName) PURE;
    STDMETHOD_(bool, GetRepeatName)(CString& rName) PURE; // only with no redo step
    STDMETHOD_(bool, IsChanged)() PURE; // position != 0
    STDMETHOD_(bool, IsModified)() PURE; // position != saved position
    STDMETHOD_(int, GetLastKitResult)() PURE; // of the last step's function; 1 with none
    // Records pFunction (with a clone of pRegion, which may be null) and applies it. With
    // *ppBefore holding a bitmap, the caller applied it already and hands over the state
    // before it (*ppBefore becomes null). A step whose application fails is not recorded,
    // and nothing is changed.
    STDMETHOD(AddAndApply)
    (IImageFunction* pFunction, ISelectionRegion* pRegion, LPCSTR pName, KitBitmap** ppBefore) PURE;
    STDMETHOD(Undo)() PURE; // E_FAIL with nothing to undo
    STDMETHOD(Redo)() PURE; // E_FAIL with nothing to redo
    STDMETHOD(Repeat)() PURE; // the last step once more; E_FAIL with redo steps or none
    STDMETHOD(Revert)() PURE; // the picture before the first step; E_FAIL at position 0
    // After the edited picture was written: nothing can be undone or redone across it.
    STDMETHOD_(void, MarkSaved)() PURE;
    // A function with its remembered parameters (or its defaults when the option
    // Editor\UseDefaultSettings is set); null for an unknown id.
    STDMETHOD_(IImageFunction*, CreateFunction)(DWORD id) PURE;
    STDMETHOD_(bool, RememberSettings)(IImageFunction* pFunction) PURE;

protected:
    virtual ~IEditHistory() = default;
};

// An empty history with one reference. E_INVALIDARG for a null out pointer; E_OUTOFMEMORY.
HRESULT CreateEditHistory(IEditHistory** ppHistory);
// The library's entry point for the image view.
HRESULT CreateEditHistoryEntry(IEditHistory** ppHistory);
