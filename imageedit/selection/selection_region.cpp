// imageedit/selection/selection_region.cpp
//
// CSelectionRegion: the ordered shape list of a selection, the region it makes on a bitmap,
// its stored form (one nested property set per shape in the set's list) and the copy of the
// selected part of a bitmap.
#include "imageedit/selection/selection_region.h"
#include "imageedit/selection/selection_shape.h"

#include "platform/imaging/kit.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/ref_counted.h"

#include <memory>
#include <new>
#include <vector>

namespace {

// A selection is kept as a list of shapes and turned into pixels only on demand. The Add methods
// build a shape and hand it to the private Add, which appends it or, for mode 0, replaces the
// list. AddToBitmap replays the list in order into a CBitmapRegion; IsEmpty and
// CopySelectionBitmap both go through it and then ask the region for its bounds. Cloning, loading
// and saving walk the same list, so the order and modes of the shapes carry the whole state.
const RECT kEmptyRect {};

class CSelectionRegion final : public CRefCounted<Implements<ISelectionRegion>> {
public:
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }

    STDMETHODIMP AddRectangle(const RECT* pRect, DWORD mode) override
    {
        const RECT rect = pRect ? *pRect : kEmptyRect;
        // Selecting the same rectangle again in exclusive-or mode takes it away.
        if (mode == 4 && !m_shapes.empty() && IsSameRectangleShape(*m_shapes.back(), rect, 4)) {
            // Only the newest shape is compared. Dropping it has the same effect as a second
            // exclusive or, since R xor S xor S is R, and keeps the list from growing.
            m_shapes.pop_back();
            return S_OK;
        }
        // The mode goes to the shape, which keeps it for later combining, and to Add, which
        // decides whether the old list goes.
        Add(MakeRectShape(SHAPE_RECTANGLE, rect, mode), mode);
        return S_OK;
    }
    STDMETHODIMP AddEllipse(const RECT* pRect, DWORD mode) override
    {
        Add(MakeRectShape(SHAPE_ELLIPSE, pRect ? *pRect : kEmptyRect, mode), mode);
        return S_OK;
    }
    STDMETHODIMP AddRoundRectangle(
        const RECT* pRect, DWORD cornerWidth, DWORD cornerHeight, DWORD mode) override
    {
        Add(MakeRoundRectShape(pRect ? *pRect : kEmptyRect, cornerWidth, cornerHeight, mode), mode);
        return S_OK;
    }
    STDMETHODIMP AddPolygon(const POINT* pPoints, DWORD count, DWORD fillMode, DWORD mode) override
    {
        Add(MakePolygonShape(pPoints, count, fillMode, mode), mode);
        return S_OK;
    }
    STDMETHODIMP AddColorRegion(COLORREF color, DWORD mode) override
    {
        Add(MakeColorShape(color, mode), mode);
        return S_OK;
    }
    STDMETHODIMP_(void) Clear() override { m_shapes.clear(); }
    STDMETHODIMP_(int) IsEmpty(const KitBitmap* pBitmap) override
    {
        if (m_shapes.empty())
            return 1;
        if (!pBitmap)
            return 0;
        CBitmapRegion region;
        // A selection that cannot be built on this bitmap is reported as not empty.
        if (FAILED(AddToBitmap(pBitmap, &region)))
            return 0;
        return region.GetBounds(nullptr) ? 0 : 1;
    }
    STDMETHODIMP Clone(ISelectionRegion** ppClone) override;
    STDMETHODIMP_(bool) GetSingleRectangle(RECT* pRect) override
    {
        CSelectionShape* shape = Single();
        return shape && shape->GetRect(pRect);
    }
    STDMETHODIMP_(bool) SetSingleRectangle(const RECT* pRect) override
    {
        CSelectionShape* shape = Single();
        return shape && shape->SetRect(pRect);
    }
    STDMETHODIMP AddToBitmap(const KitBitmap* pBitmap, CBitmapRegion* pRegion) override
    {
        if (!pBitmap || !pRegion)
            return E_INVALIDARG;
        // pRegion is not cleared first, so the shapes combine with whatever it already holds;
        // callers here pass a fresh one.
        for (const auto& shape : m_shapes)
            if (!shape->AddToBitmap(pBitmap, pRegion))
                return E_FAIL;
        return S_OK;
    }
    STDMETHODIMP_(INT_PTR) LoadFromPropertySet(IPropertySet* pSet) override;
    STDMETHODIMP_(INT_PTR) SaveToPropertySet(IPropertySet* pSet) override;
    STDMETHODIMP_(INT_PTR) GetShapeCount() override { return INT_PTR(m_shapes.size()); }

    std::vector<std::unique_ptr<CSelectionShape>> m_shapes; // in the order added

private:
    void Add(std::unique_ptr<CSelectionShape> shape, DWORD mode)
    {
        if (!shape)
            return; // out of memory: the selection stays as it was
        // The null test comes before this clear, so a failed allocation cannot cost the user the
        // old selection.
        if (mode == 0)
            m_shapes.clear();
        m_shapes.push_back(std::move(shape));
    }
    CSelectionShape* Single()
    {
        // The size test must come first, since front() on an empty vector is undefined. A lone
        // shape with another mode is refused too. The pointer returned is borrowed and ends with
        // the next change that removes the shape.
        if (m_shapes.size() != 1 || m_shapes.front()->GetMode() != 0)
            return nullptr;
        return m_shapes.front().get();
    }
};

STDMETHODIMP CSelectionRegion::Clone(ISelectionRegion** ppClone)
{
    if (!ppClone)
        return E_INVALIDARG;
    *ppClone = nullptr;
    // The ComPtr owns the unfinished copy, so an early return releases it together with the shapes
    // cloned so far, and *ppClone stays null.
    auto copy = ComPtr<CSelectionRegion>::Adopt(new (std::nothrow) CSelectionRegion());
    if (!copy)
        return E_OUTOFMEMORY;
    for (const auto& shape : m_shapes) {
        auto same = shape->Clone();
        if (!same)
            return E_OUTOFMEMORY;
        // Shapes are cloned rather than shared, so a later SetSingleRectangle on one selection
        // leaves the other alone.
        copy->m_shapes.push_back(std::move(same));
    }
    *ppClone = copy.Detach();
    return S_OK;
}

STDMETHODIMP_(INT_PTR) CSelectionRegion::LoadFromPropertySet(IPropertySet* pSet)
{
    if (!pSet)
        return 0;
    const INT_PTR count = pSet->GetListCount();
    for (INT_PTR i = 0; i < count; ++i) {
        PropertyValue* value = nullptr;
        if (!pSet->GetAt(i, &value) || !value || value->kind != PVK_PROPERTY_SET || !value->set)
            continue;
        // Appending directly, not through Add, means a stored shape of mode 0 does not clear the
        // list; the shapes already present stay as well.
        if (auto shape = CreateShapeFromPropertySet(value->set))
            m_shapes.push_back(std::move(shape));
    }
    // This counts the list entries, not the shapes made: three entries with one unusable append
    // two shapes and still return 3.
    return count;
}

STDMETHODIMP_(INT_PTR) CSelectionRegion::SaveToPropertySet(IPropertySet* pSet)
{
    if (!pSet)
        return 0;
    // The old entries go first and the list is sized to the shapes, so that each shape is stored
    // at its own index.
    pSet->RemoveAllList();
    pSet->SetListSize(INT_PTR(m_shapes.size()), -1);
    for (size_t i = 0; i < m_shapes.size(); ++i) {
        ComPtr<IPropertySet> shapeSet;
        // A failure skips just this shape; the others keep their indices, and the returned count
        // still includes it.
        if (FAILED(CreatePropertySet(shapeSet.GetAddressOf())))
            continue;
        m_shapes[i]->SaveToPropertySet(shapeSet.Get());
        auto* value = new (std::nothrow) PropertyValue();
        if (!value)
            continue;
        value->SetPropertySet(shapeSet.Get());
        pSet->SetAt(INT_PTR(i), value);
    }
    return INT_PTR(m_shapes.size());
}

} // namespace

HRESULT CreateSelectionRegion(ISelectionRegion** ppRegion)
{
    if (!ppRegion)
        return E_INVALIDARG;
    *ppRegion = new (std::nothrow) CSelectionRegion();
    return *ppRegion ? S_OK : E_OUTOFMEMORY;
}

HRESULT CreateSelectionRegionEntry(ISelectionRegion** ppRegion)
{
    return CreateSelectionRegion(ppRegion);
}

bool CopySelectionBitmap(const KitBitmap* pBitmap, ISelectionRegion* pRegion, KitBitmap* pCopy)
{
    // IsEmpty without a bitmap looks only at the number of shapes, a cheap test before any mask is
    // built. Shapes that select no pixel are caught by GetBounds further down.
    if (!pBitmap || !pRegion || !pCopy || pRegion->IsEmpty(nullptr))
        return false;
    CBitmapRegion region;
    if (FAILED(pRegion->AddToBitmap(pBitmap, &region)))
        return false;
    RECT bounds {};
    if (!region.GetBounds(&bounds))
        return false;
    // The scoped bitmap frees the copy on the failure paths; *pCopy is written only once
    // everything has succeeded.
    KitScopedBitmap copy;
    if (KitCopyBitmap(&copy, pBitmap) != KIT_SUCCESS)
        return false;
    // The trim takes a width and height; with exclusive right and bottom edges, bounds of 10..30
    // give 20 without a correction.
    if (KitTrimBitmap(
            &copy, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top)
        != KIT_SUCCESS)
        return false;
    *pCopy = copy.Release();
    return true;
}
