// imageedit/selection/selection_shape.h
//
// The shapes of a selection: rectangle, ellipse, rounded rectangle, polygon and colour
// region. Each knows its geometry and combine mode, copies itself, stores itself in a
// property set under the shape property ids and adds itself to a bitmap's region
// (bitmap_region.h) with the combine code of its mode. The list of shapes is
// selection_region.h.
//
// Stored shape (property ids; 32-bit values unless said):
//   51 kind (SHAPE_*)   52 combine mode   53 RECT, 16 bytes: left, top, right, bottom (signed)
//   54 corner width     55 corner height  56 points, count x 8 bytes: x, y (signed)
//   57 point count      58 fill mode (1 alternate, 2 winding)                59 colour
#pragma once

#include "imageedit/selection/bitmap_region.h"
#include "property_set/property_set.h"

#include <memory>
#include <vector>

constexpr DWORD SHAPE_RECTANGLE = 0;
constexpr DWORD SHAPE_ELLIPSE = 1;
constexpr DWORD SHAPE_ROUND_RECTANGLE = 2;
constexpr DWORD SHAPE_POLYGON = 3;
constexpr DWORD SHAPE_COLOR = 4;

constexpr WORD PID_SHAPE_KIND = 51;
constexpr WORD PID_SHAPE_MODE = 52;
constexpr WORD PID_SHAPE_RECT = 53;
constexpr WORD PID_SHAPE_CORNER_WIDTH = 54;
constexpr WORD PID_SHAPE_CORNER_HEIGHT = 55;
constexpr WORD PID_SHAPE_POINTS = 56;
constexpr WORD PID_SHAPE_POINT_COUNT = 57;
constexpr WORD PID_SHAPE_FILL_MODE = 58;
constexpr WORD PID_SHAPE_COLOR = 59;

// The most points a stored polygon may hold: a free-hand selection of a very large picture
// stays far below it, and a damaged count cannot ask for gigabytes.
constexpr DWORD kMaxPolygonPoints = 1u << 20;

// The region combine code of a combine mode (modes above 6 start a new selection like 0).
int CombineCodeOfMode(DWORD mode);

class CSelectionShape {
public:
    explicit CSelectionShape(DWORD mode)
        : m_mode(mode)
    {
    }
    virtual ~CSelectionShape() = default;

    virtual DWORD GetKind() const = 0;
    DWORD GetMode() const { return m_mode; }
    virtual std::unique_ptr<CSelectionShape> Clone() const = 0;
    // Shapes with a rectangle answer true (a null pointer is allowed); the others false,
    // leaving the output as it was.
    virtual bool GetRect(RECT* pRect) const
    {
        (void)pRect;
        return false;
    }
    virtual bool SetRect(const RECT* pRect)
    {
        (void)pRect;
        return false;
    }
    // Combines the shape into the bitmap's region with its mode; false when it cannot.
    virtual bool AddToBitmap(const KitBitmap* pBitmap, CBitmapRegion* pRegion) const = 0;
    virtual void LoadGeometry(IPropertySet* pSet) = 0;
    // Kind, mode, then the geometry.
    void SaveToPropertySet(IPropertySet* pSet) const;
    virtual void SaveGeometry(IPropertySet* pSet) const = 0;

protected:
    DWORD m_mode;
};

// A shape of the kind with the mode and empty geometry; null for a kind outside 0..4.
std::unique_ptr<CSelectionShape> CreateSelectionShape(DWORD kind, DWORD mode);
// The shape stored in the set; null when kind or mode is missing or the kind is unknown.
std::unique_ptr<CSelectionShape> CreateShapeFromPropertySet(IPropertySet* pSet);

// Constructors for the region's Add operations.
std::unique_ptr<CSelectionShape> MakeRectShape(DWORD kind, const RECT& rect, DWORD mode);
std::unique_ptr<CSelectionShape> MakeRoundRectShape(
    const RECT& rect, DWORD cornerWidth, DWORD cornerHeight, DWORD mode);
std::unique_ptr<CSelectionShape> MakePolygonShape(
    const POINT* points, DWORD count, DWORD fillMode, DWORD mode);
std::unique_ptr<CSelectionShape> MakeColorShape(COLORREF color, DWORD mode);
// Whether the shape is a rectangle (not an ellipse or rounded one) of that box and mode.
bool IsSameRectangleShape(const CSelectionShape& shape, const RECT& rect, DWORD mode);
