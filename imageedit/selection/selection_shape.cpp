// imageedit/selection/selection_shape.cpp
//
// The five shape classes, the shape factory and the mode-to-combine-code table.
#include "imageedit/selection/selection_shape.h"

#include <cstring>
#include <new>

namespace {

// mode -> region combine code; modes beyond the table start a new selection.
const int kCombineCodes[] = {
    BRC_SET, // 0 new selection
    BRC_SET_NOT, // 1 everything outside the shape
    BRC_AND, // 2 intersection
    BRC_OR, // 3 union
    BRC_XOR, // 4 exclusive or
    BRC_SHAPE_ONLY, // 5 the shape without what was selected
    BRC_REGION_ONLY, // 6 what was selected without the shape
};

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The array starts at zero and the result of the read is not tested, so rect is replaced in any
// case; an edge the read does not deliver becomes 0 instead of keeping its former value.
void LoadRect(IPropertySet* pSet, RECT& rect)
{
    LONG v[4] = {};
    pSet->GetBinaryById(PID_SHAPE_RECT, v, sizeof v);
    rect = RECT { v[0], v[1], v[2], v[3] };
}

// The order left, top, right, bottom must stay the one LoadRect unpacks.
void SaveRect(IPropertySet* pSet, const RECT& rect)
{
    const LONG v[4] = { rect.left, rect.top, rect.right, rect.bottom };
    pSet->SetBinaryById(PID_SHAPE_RECT, v, sizeof v);
}

// Rectangle and ellipse: a box and how it is filled.
class CRectShape : public CSelectionShape {
public:
    // The kind is stored because one class serves rectangle and ellipse; the rounded rectangle
    // passes its own kind through here too.
    CRectShape(DWORD kind, DWORD mode)
        : CSelectionShape(mode)
        , m_kind(kind)
    {
    }
    DWORD GetKind() const override { return m_kind; }
    std::unique_ptr<CSelectionShape> Clone() const override
    {
        // The mode travels through the constructor and the box is copied by hand, so a new field
        // must be added here as well. When memory runs out the result is null, not an exception,
        // and the caller has to test it.
        auto copy = std::unique_ptr<CRectShape>(new (std::nothrow) CRectShape(m_kind, m_mode));
        if (copy)
            copy->m_rect = m_rect;
        return copy;
    }
    bool GetRect(RECT* pRect) const override
    {
        if (pRect)
            *pRect = m_rect;
        return true;
    }
    bool SetRect(const RECT* pRect) override
    {
        // A null pointer changes nothing but still gets true: the answer says that the shape has a
        // box, not that a new one was stored.
        if (pRect)
            m_rect = *pRect;
        return true;
    }
    bool AddToBitmap(const KitBitmap* pBitmap, CBitmapRegion* pRegion) const override
    {
        if (!pBitmap || !pRegion)
            return false;
        // Every kind except the ellipse gets the rectangle mask. The rounded rectangle overrides
        // this method and so never arrives here with its kind.
        const CBitmapRegion::Mask mask = m_kind == SHAPE_ELLIPSE
            ? CBitmapRegion::EllipseMask(pBitmap, m_rect)
            : CBitmapRegion::RectangleMask(pBitmap, m_rect);
        // The mode is translated only at this point. m_mode keeps the number it was given, even
        // one beyond the table, and is saved unchanged.
        return pRegion->Combine(pBitmap, mask, CombineCodeOfMode(m_mode));
    }
    void LoadGeometry(IPropertySet* pSet) override { LoadRect(pSet, m_rect); }
    void SaveGeometry(IPropertySet* pSet) const override { SaveRect(pSet, m_rect); }

    // The kind must be compared because ellipses and rounded rectangles are CRectShape objects too
    // and may have the same box and mode.
    bool IsRectangle(const RECT& rect, DWORD mode) const
    {
        return m_kind == SHAPE_RECTANGLE && m_mode == mode && Same(m_rect, rect);
    }

protected:
    DWORD m_kind;
    RECT m_rect {};
};

// Takes the box, GetRect and SetRect from CRectShape. Clone, drawing, loading and saving are
// overridden because the base versions know nothing of the corners; the inherited Clone would
// return a plain CRectShape without them.
class CRoundRectShape final : public CRectShape {
public:
    explicit CRoundRectShape(DWORD mode)
        : CRectShape(SHAPE_ROUND_RECTANGLE, mode)
    {
    }
    std::unique_ptr<CSelectionShape> Clone() const override
    {
        auto copy = std::unique_ptr<CRoundRectShape>(new (std::nothrow) CRoundRectShape(m_mode));
        if (copy) {
            copy->m_rect = m_rect;
            copy->m_cornerWidth = m_cornerWidth;
            copy->m_cornerHeight = m_cornerHeight;
        }
        return copy;
    }
    bool AddToBitmap(const KitBitmap* pBitmap, CBitmapRegion* pRegion) const override
    {
        if (!pBitmap || !pRegion)
            return false;
        return pRegion->Combine(pBitmap,
            CBitmapRegion::RoundRectangleMask(
                pBitmap, m_rect, LONG(m_cornerWidth), LONG(m_cornerHeight)),
            CombineCodeOfMode(m_mode));
    }
    void LoadGeometry(IPropertySet* pSet) override
    {
        LoadRect(pSet, m_rect);
        // Neither result is tested, so a corner value that cannot be read does not stop the load.
        pSet->TryGetUInt32ById(PID_SHAPE_CORNER_WIDTH, &m_cornerWidth);
        pSet->TryGetUInt32ById(PID_SHAPE_CORNER_HEIGHT, &m_cornerHeight);
    }
    void SaveGeometry(IPropertySet* pSet) const override
    {
        SaveRect(pSet, m_rect);
        pSet->SetUInt32ById(PID_SHAPE_CORNER_WIDTH, m_cornerWidth);
        pSet->SetUInt32ById(PID_SHAPE_CORNER_HEIGHT, m_cornerHeight);
    }

    // Public, as the base interface has no setter for corners and MakeRoundRectShape writes them
    // directly.
    DWORD m_cornerWidth = 0;
    DWORD m_cornerHeight = 0;
};

// GetRect and SetRect are not overridden, so a polygon answers false to both and has no box to
// offer.
class CPolygonShape final : public CSelectionShape {
public:
    explicit CPolygonShape(DWORD mode)
        : CSelectionShape(mode)
    {
    }
    DWORD GetKind() const override { return SHAPE_POLYGON; }
    std::unique_ptr<CSelectionShape> Clone() const override
    {
        auto copy = std::unique_ptr<CPolygonShape>(new (std::nothrow) CPolygonShape(m_mode));
        if (copy) {
            copy->m_points = m_points;
            copy->m_fillMode = m_fillMode;
        }
        return copy;
    }
    // Without points the shape frees the bitmap's region: the function then acts on the
    // whole picture.
    bool AddToBitmap(const KitBitmap* pBitmap, CBitmapRegion* pRegion) const override
    {
        if (!pBitmap || !pRegion)
            return false;
        // The mode is not consulted here: even an intersection or union with an empty polygon ends
        // with the region freed.
        if (m_points.empty()) {
            pRegion->Free();
            return true;
        }
        return pRegion->Combine(pBitmap,
            CBitmapRegion::PolygonMask(
                pBitmap, m_points.data(), DWORD(m_points.size()), m_fillMode),
            CombineCodeOfMode(m_mode));
    }
    // A count beyond the stored block is filled with (0, 0) points; a count beyond
    // kMaxPolygonPoints keeps the points as they were.
    void LoadGeometry(IPropertySet* pSet) override
    {
        // Starts at the present number of points, which therefore stands if the read leaves the
        // variable alone.
        DWORD count = DWORD(m_points.size());
        pSet->TryGetUInt32ById(PID_SHAPE_POINT_COUNT, &count);
        if (count <= kMaxPolygonPoints) {
            // The limit is tested before this allocation. Each point takes two LONGs, so 3 points
            // need 6 values or 24 bytes; at the limit of 1048576 points count * 8 is 8388608, far
            // from overflowing a DWORD.
            std::vector<LONG> raw(size_t(count) * 2, 0);
            if (count)
                pSet->GetBinaryById(PID_SHAPE_POINTS, raw.data(), count * 8);
            m_points.resize(count);
            for (DWORD i = 0; i < count; ++i)
                m_points[i] = POINT { raw[2 * i], raw[2 * i + 1] };
        }
        // Stands outside the count test, so the fill mode is read even when the points were
        // refused.
        pSet->TryGetUInt32ById(PID_SHAPE_FILL_MODE, &m_fillMode);
    }
    void SaveGeometry(IPropertySet* pSet) const override
    {
        std::vector<LONG> raw;
        raw.reserve(m_points.size() * 2);
        // Flattens the points to x, y pairs, the layout LoadGeometry takes apart: point 2 lands in
        // raw[4] and raw[5].
        for (const POINT& p : m_points) {
            raw.push_back(p.x);
            raw.push_back(p.y);
        }
        pSet->SetBinaryById(PID_SHAPE_POINTS, raw.data(), DWORD(raw.size() * sizeof(LONG)));
        // An empty polygon stores count 0; loading that clears the points without asking for the
        // block.
        pSet->SetUInt32ById(PID_SHAPE_POINT_COUNT, DWORD(m_points.size()));
        pSet->SetUInt32ById(PID_SHAPE_FILL_MODE, m_fillMode);
    }

    std::vector<POINT> m_points;
    DWORD m_fillMode = POLYGON_ALTERNATE;
};

// Has no geometry, only a colour. The mask is built from the bitmap passed to AddToBitmap, so the
// same shape can select different areas in different pictures.
class CColorShape final : public CSelectionShape {
public:
    explicit CColorShape(DWORD mode)
        : CSelectionShape(mode)
    {
    }
    DWORD GetKind() const override { return SHAPE_COLOR; }
    std::unique_ptr<CSelectionShape> Clone() const override
    {
        auto copy = std::unique_ptr<CColorShape>(new (std::nothrow) CColorShape(m_mode));
        if (copy)
            copy->m_color = m_color;
        return copy;
    }
    bool AddToBitmap(const KitBitmap* pBitmap, CBitmapRegion* pRegion) const override
    {
        if (!pBitmap || !pRegion)
            return false;
        return pRegion->Combine(
            pBitmap, CBitmapRegion::ColorMask(pBitmap, m_color), CombineCodeOfMode(m_mode));
    }
    void LoadGeometry(IPropertySet* pSet) override
    {
        // Read into a local and taken over only on success, so a failed read keeps the present
        // colour.
        DWORD color = m_color;
        if (pSet->TryGetUInt32ById(PID_SHAPE_COLOR, &color))
            m_color = color;
    }
    void SaveGeometry(IPropertySet* pSet) const override
    {
        pSet->SetUInt32ById(PID_SHAPE_COLOR, m_color);
    }

    COLORREF m_color = 0;
};

} // namespace

int CombineCodeOfMode(DWORD mode)
{
    // The mode is unsigned, so one comparison covers all bad values: 6 gives BRC_REGION_ONLY, 7 is
    // not below the table size of 7 and gives BRC_SET.
    return mode < std::size(kCombineCodes) ? kCombineCodes[mode] : BRC_SET;
}

void CSelectionShape::SaveToPropertySet(IPropertySet* pSet) const
{
    if (!pSet)
        return;
    // Kind and mode are written here for every shape, because CreateShapeFromPropertySet needs
    // both before it can choose a class; SaveGeometry adds only what belongs to that class.
    pSet->SetUInt32ById(PID_SHAPE_KIND, GetKind());
    pSet->SetUInt32ById(PID_SHAPE_MODE, m_mode);
    SaveGeometry(pSet);
}

// Null means either an unknown kind or no memory; callers cannot tell the two apart.
std::unique_ptr<CSelectionShape> CreateSelectionShape(DWORD kind, DWORD mode)
{
    switch (kind) {
    // Both share a class, so the kind has to be handed on; the other classes imply theirs.
    case SHAPE_RECTANGLE:
    case SHAPE_ELLIPSE:
        return std::unique_ptr<CSelectionShape>(new (std::nothrow) CRectShape(kind, mode));
    case SHAPE_ROUND_RECTANGLE:
        return std::unique_ptr<CSelectionShape>(new (std::nothrow) CRoundRectShape(mode));
    case SHAPE_POLYGON:
        return std::unique_ptr<CSelectionShape>(new (std::nothrow) CPolygonShape(mode));
    case SHAPE_COLOR:
        return std::unique_ptr<CSelectionShape>(new (std::nothrow) CColorShape(mode));
    default:
        return nullptr;
    }
}

std::unique_ptr<CSelectionShape> CreateShapeFromPropertySet(IPropertySet* pSet)
{
    DWORD kind = 0, mode = 0;
    if (!pSet || !pSet->TryGetUInt32ById(PID_SHAPE_KIND, &kind)
        || !pSet->TryGetUInt32ById(PID_SHAPE_MODE, &mode))
        return nullptr;
    // The object must exist before its geometry can be read, as LoadGeometry is virtual. It
    // reports nothing, so a shape returned from here may still have default geometry.
    auto shape = CreateSelectionShape(kind, mode);
    if (shape)
        shape->LoadGeometry(pSet);
    return shape;
}

std::unique_ptr<CSelectionShape> MakeRectShape(DWORD kind, const RECT& rect, DWORD mode)
{
    auto shape = CreateSelectionShape(kind, mode);
    // Any kind is accepted, but the answer of SetRect is ignored: a polygon or colour shape comes
    // back without the box, and a rounded rectangle gets it with corners of 0.
    if (shape)
        shape->SetRect(&rect);
    return shape;
}

std::unique_ptr<CSelectionShape> MakeRoundRectShape(
    const RECT& rect, DWORD cornerWidth, DWORD cornerHeight, DWORD mode)
{
    // Made as the concrete type instead of through the factory, because the corner fields are not
    // reachable through CSelectionShape.
    auto shape = std::unique_ptr<CRoundRectShape>(new (std::nothrow) CRoundRectShape(mode));
    if (shape) {
        shape->SetRect(&rect);
        shape->m_cornerWidth = cornerWidth;
        shape->m_cornerHeight = cornerHeight;
    }
    return shape;
}

std::unique_ptr<CSelectionShape> MakePolygonShape(
    const POINT* points, DWORD count, DWORD fillMode, DWORD mode)
{
    auto shape = std::unique_ptr<CPolygonShape>(new (std::nothrow) CPolygonShape(mode));
    if (shape) {
        // The points are copied, so the caller's array may go away afterwards. A null pointer or a
        // count of 0 leaves the polygon empty, which AddToBitmap treats as no region.
        if (points && count)
            shape->m_points.assign(points, points + count);
        shape->m_fillMode = fillMode;
    }
    return shape;
}

std::unique_ptr<CSelectionShape> MakeColorShape(COLORREF color, DWORD mode)
{
    auto shape = std::unique_ptr<CColorShape>(new (std::nothrow) CColorShape(mode));
    if (shape)
        shape->m_color = color;
    return shape;
}

bool IsSameRectangleShape(const CSelectionShape& shape, const RECT& rect, DWORD mode)
{
    // The cast gives null for polygon and colour shapes, which have no box; ellipses and rounded
    // rectangles pass it and are turned down by IsRectangle.
    auto* r = dynamic_cast<const CRectShape*>(&shape);
    return r && r->IsRectangle(rect, mode);
}
