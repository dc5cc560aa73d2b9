// imageedit/selection/selection_region.h
//
// The selection of the image editor: an ordered list of shapes (selection_shape.h), each with
// a combine mode that joins it to what the shapes before it selected. Image functions that
// use a selection are clipped to it through AddToBitmap; the edit history keeps a clone with
// each step; the list is stored in a property set, one nested set per shape.
//
// Reference counted in the library's internal style (QueryInterface answers E_NOTIMPL); not
// thread-safe apart from AddRef and Release.
#pragma once

#include "imageedit/selection/bitmap_region.h"
#include "property_set/property_set.h"

struct ISelectionRegion : public IUnknown {
    // Mode 0 starts a new selection (the list is cleared first); 1..6 combine. A null
    // rectangle is an empty one. Selecting the same rectangle twice in a row with mode 4
    // (exclusive or) removes it again instead of adding it.
    STDMETHOD(AddRectangle)(const RECT* pRect, DWORD mode) PURE;
    STDMETHOD(AddEllipse)(const RECT* pRect, DWORD mode) PURE;
    STDMETHOD(AddRoundRectangle)
    (const RECT* pRect, DWORD cornerWidth, DWORD cornerHeight, DWORD mode) PURE;
    // The points are copied; null or 0 points give a polygon without points.
    STDMETHOD(AddPolygon)(const POINT* pPoints, DWORD count, DWORD fillMode, DWORD mode) PURE;
    STDMETHOD(AddColorRegion)(COLORREF color, DWORD mode) PURE;
    STDMETHOD_(void, Clear)() PURE;
    // 1 without shapes. With shapes and no bitmap 0; with a bitmap 1 when the shapes select
    // no pixel of it.
    STDMETHOD_(int, IsEmpty)(const KitBitmap* pBitmap) PURE;
    STDMETHOD(Clone)(ISelectionRegion** ppClone) PURE;
    // Only for one shape of mode 0 that has a rectangle (rectangle, ellipse, rounded).
    STDMETHOD_(bool, GetSingleRectangle)(RECT* pRect) PURE;
    STDMETHOD_(bool, SetSingleRectangle)(const RECT* pRect) PURE;
    // Builds the region of the bitmap from the shapes in order. E_INVALIDARG for a null
    // bitmap or region; E_FAIL at the first shape that cannot be added (the shapes before it
    // stay in the region); S_OK, leaving pRegion as it was, for an empty list.
    STDMETHOD(AddToBitmap)(const KitBitmap* pBitmap, CBitmapRegion* pRegion) PURE;
    // Appends one shape per indexed value holding a nested set; returns the set's list count.
    STDMETHOD_(INT_PTR, LoadFromPropertySet)(IPropertySet* pSet) PURE;
    // The set's list becomes one nested set per shape; returns the shape count.
    STDMETHOD_(INT_PTR, SaveToPropertySet)(IPropertySet* pSet) PURE;
    STDMETHOD_(INT_PTR, GetShapeCount)() PURE;

protected:
    virtual ~ISelectionRegion() = default;
};

// An empty region with one reference. E_INVALIDARG for a null out pointer; E_OUTOFMEMORY.
HRESULT CreateSelectionRegion(ISelectionRegion** ppRegion);
// The library's entry point for the image view.
HRESULT CreateSelectionRegionEntry(ISelectionRegion** ppRegion);

// The selected part of a bitmap: a new bitmap of the region's bounding rectangle (all its
// pixels, also those outside the region) in *pCopy, or false for a null argument, an empty
// selection or a failed copy. The source bitmap is not changed. The caller frees *pCopy.
bool CopySelectionBitmap(const KitBitmap* pBitmap, ISelectionRegion* pRegion, KitBitmap* pCopy);
