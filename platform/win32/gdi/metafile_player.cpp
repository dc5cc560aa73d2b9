// platform/win32/gdi/metafile_player.cpp
//
// The drawing side of metafile playback (internal/metafile_player.h): mapping, objects made
// for the scale they draw at, figures drawn or gathered into a path, clipping, and the bounds
// that stop a metafile that would draw without end. Bitmaps are metafile_bitmaps.cpp's.
#include "platform/win32/gdi/internal/metafile_player.h"

#include "platform/win32/gdi/memory_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace glimmora::gdi {

namespace {

constexpr double kPi = 3.14159265358979323846;
// 2^27, or 134217728. Two coordinates held inside this range differ by at most 2^28, so widths,
// margins and the sums made from them further down still fit a 32-bit LONG.
constexpr double kCoordinateLimit = double(1 << 27);

// Rounds to the nearest whole number, halves away from zero, after holding the value inside the
// limit: 2.5 gives 3, and an infinity gives plus or minus 134217728.
LONG Clamp(double v)
{
    // NaN is the one value unequal to itself. std::clamp would hand it through and lround has no
    // defined result for it, so it becomes 0 here.
    if (!(v == v))
        return 0;
    return LONG(std::lround(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)));
}

// A DC's state saved for the length of a call, so that what the call selects goes back.
struct SavedDc {
    HDC dc;
    // What SaveDC returned: 0 when it failed, in which case the destructor has nothing to restore.
    int level;
    explicit SavedDc(HDC dc)
        : dc(dc)
        , level(::SaveDC(dc))
    {
    }
    ~SavedDc()
    {
        // Restoring to the absolute level also drops any deeper save made in between and not
        // undone.
        if (level > 0)
            ::RestoreDC(dc, level);
    }
};

} // namespace

// Swaps edges so that left <= right and top <= bottom. A mapping that mirrors an axis gives them
// the other way round, and the budget and clip arithmetic need them in order.
RECT Normalised(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

// The map that applies this one first and n second. Order matters: scaling by 2 and then shifting
// by 10 takes 3 to 16 (r.e = 10), while shifting first and then scaling takes 3 to 26 (r.e = 2 *
// 10).
Affine Affine::Then(const Affine& n) const
{
    Affine r;
    r.a = n.a * a + n.c * b;
    r.b = n.b * a + n.d * b;
    r.c = n.a * c + n.c * d;
    r.d = n.b * c + n.d * d;
    r.e = n.a * e + n.c * f + n.e;
    r.f = n.b * e + n.d * f + n.f;
    return r;
}

// The square root of the area factor, one number for maps that stretch the axes differently: with
// a = 2 and d = 8 it gives 4. A mirrored map has a negative determinant, hence the abs.
double Affine::Scale() const
{
    return std::sqrt(std::abs(a * d - b * c));
}

// A determinant near zero flattens the plane to a line or a point. One that is NaN or infinite
// fails as well, so a map with broken numbers is turned down by the same test.
bool Affine::Invertible() const
{
    const double det = a * d - b * c;
    return std::isfinite(det) && std::abs(det) > 1e-12;
}

// Stock brushes are held with owned false and are left alone. The object table and the drawing
// state share a holder, so the handle goes when the last of them lets go.
BrushHolder::~BrushHolder()
{
    if (owned && brush)
        ::DeleteObject(brush);
}

// Sets up the DC, the pixel budget and the starting state. m_ready becomes true on the last line
// alone, so each early return leaves a player that is not ready. A resolution that is zero,
// negative or not finite falls back to 96 per inch, about 3.78 per millimetre.
MetafilePlayer::MetafilePlayer(
    HDC hdc, size_t objectSlots, const Affine& deviceToDc, double devicePerMmX, double devicePerMmY)
    : m_dc(hdc)
    , m_deviceToDc(deviceToDc)
    , m_devicePerMmX(devicePerMmX > 0 && std::isfinite(devicePerMmX) ? devicePerMmX : 96 / 25.4)
    , m_devicePerMmY(devicePerMmY > 0 && std::isfinite(devicePerMmY) ? devicePerMmY : 96 / 25.4)
{
    // Taken before anything in the DC is changed, so that the destructor can put back the DC as it
    // was handed in.
    m_baseSave = ::SaveDC(hdc);
    if (m_baseSave <= 0)
        return;
    RECT clip {};
    if (GetClipBox(hdc, &clip) == RGN_ERROR)
        return;
    m_initialClip = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 when the DC has a clip region, 0 when it has none and -1 on failure. In
    // the last two cases m_initialClip stays null, which later means there is no starting clip to
    // keep to.
    if (GetClipRgn(hdc, m_initialClip) != 1) {
        ::DeleteObject(m_initialClip);
        m_initialClip = nullptr;
    }
    // The max with 0 keeps a negative extent from turning into a huge unsigned area.
    const uint64_t area = uint64_t(std::max<LONG>(clip.right - clip.left, 0))
        * uint64_t(std::max<LONG>(clip.bottom - clip.top, 0));
    // The whole playback may cover the visible area kCoverings times, plus a fixed allowance so
    // that a tiny or empty clip still leaves something to spend. SpendBox draws this down.
    m_pixelsLeft = area * MetafileLimits::kCoverings + MetafileLimits::kExtraPixels;
    // The table gets its full size here, and its length bounds each index in SetObject and Object.
    m_objects.resize(std::min(objectSlots, MetafileLimits::kObjects));
    // The holder's owned flag is left as it is by default, since a stock brush is not ours to
    // delete.
    m_state.brush = std::make_shared<BrushHolder>();
    m_state.brush->brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    m_state.font.stock = SYSTEM_FONT;
    ::SetBkMode(hdc, OPAQUE);
    ::SetTextAlign(hdc, TA_TOP | TA_LEFT);
    m_ready = true;
}

MetafilePlayer::~MetafilePlayer()
{
    // Drops the saves the metafile made and never restored, along with its own selections. It runs
    // before the members are destroyed, so the brush in m_state is out of the DC by the time its
    // holder deletes it.
    if (m_baseSave > 0)
        ::RestoreDC(m_dc, m_baseSave);
    ClearCache();
    if (m_initialClip)
        ::DeleteObject(m_initialClip);
}

// Call once per record; false means playback must end. Exactly kRecords records pass and the next
// one sets m_stopped. Since m_stopped also reports an overspent pixel or path budget, this call
// notices those too.
bool MetafilePlayer::CountRecord()
{
    if (++m_records > MetafileLimits::kRecords)
        m_stopped = true;
    return !m_stopped;
}

// --- Objects -----------------------------------------------------------------------------------

bool MetafilePlayer::SetObject(size_t index, MetaObject object)
{
    // An index outside the table is refused and the object is dropped, so the table never grows.
    if (index >= m_objects.size())
        return false;
    m_objects[index] = std::move(object);
    return true;
}

// Takes the lowest free slot, because Windows metafile records refer to objects by that numbering:
// with slots 0 and 2 in use the next object goes to 1. Returns -1 when the table is full.
int MetafilePlayer::AddObject(MetaObject object)
{
    for (size_t i = 0; i < m_objects.size(); ++i)
        if (m_objects[i].kind == MetaObject::Kind::None) {
            m_objects[i] = std::move(object);
            return int(i);
        }
    return -1;
}

// Null for an index out of range and for an empty slot alike. The pointer leads into the table, so
// use it before that slot is set or deleted again.
const MetaObject* MetafilePlayer::Object(size_t index) const
{
    return index < m_objects.size() && m_objects[index].kind != MetaObject::Kind::None
        ? &m_objects[index]
        : nullptr;
}

// Pen and font are copied into the state and the brush holder is shared, so deleting or replacing
// the table entry later does not disturb what is selected. An empty slot leaves the selection
// unchanged.
void MetafilePlayer::SelectObject(size_t index)
{
    const MetaObject* object = Object(index);
    if (!object)
        return;
    switch (object->kind) {
    case MetaObject::Kind::Pen:
        m_state.pen = object->pen;
        break;
    case MetaObject::Kind::Brush:
        m_state.brush = object->brush;
        break;
    case MetaObject::Kind::Font:
        m_state.font = object->font;
        break;
    case MetaObject::Kind::Region:
        // A region is not kept as a selection: it becomes the clip at once, under the mapping in
        // force now, and later mapping changes do not move it.
        SelectClipLogicalRects(object->region->rects);
        break;
    default:
        break;
    }
}

// DC_BRUSH and DC_PEN stand for a DC's own colours, whose defaults are white and black, so they
// are treated as the white brush and the black pen. Unknown values change nothing.
void MetafilePlayer::SelectStock(DWORD stock)
{
    switch (stock) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
    case DC_BRUSH:
        // A fresh holder instead of a new handle in the old one, since the old one may be shared
        // with the object table or with a saved state.
        m_state.brush = std::make_shared<BrushHolder>();
        m_state.brush->brush = reinterpret_cast<HBRUSH>(
            GetStockObject(stock == DC_BRUSH ? WHITE_BRUSH : int(stock)));
        break;
    case WHITE_PEN:
        m_state.pen = MetaPen { PS_SOLID, 0, RGB(255, 255, 255) };
        break;
    case BLACK_PEN:
    case DC_PEN:
        m_state.pen = MetaPen {};
        break;
    case NULL_PEN:
        m_state.pen = MetaPen { PS_NULL, 0, 0 };
        break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
        // Resetting the font first clears the old LOGFONT. A stock index of 0 or more then makes
        // RealFont return the stock font unscaled.
        m_state.font = MetaFont {};
        m_state.font.stock = int(stock);
        break;
    default:
        break;
    }
}

void MetafilePlayer::DeleteObject(size_t index)
{
    // What is selected keeps its own copy (the state holds it), as the platform keeps a
    // selected object until it is deselected.
    if (index < m_objects.size())
        m_objects[index] = MetaObject {};
}

// Builds a tiling brush from a DIB, or returns null when CheckDib rejects it, when it has more
// than 2^20 pixels (1024 x 1024 still passes), or when GDI cannot make the bitmap or the brush.
std::shared_ptr<BrushHolder> MetafilePlayer::PatternBrush(
    const BYTE* bmi, size_t bmiSize, const BYTE* bits, size_t bitsSize)
{
    LONG width = 0, height = 0;
    if (!CheckDib(bmi, bmiSize, bitsSize, &width, &height))
        return nullptr;
    // A pattern tiles: a large one is as good as its first 256 x 256 pixels.
    if (uint64_t(width) * uint64_t(height) > (uint64_t(1) << 20))
        return nullptr;
    HBITMAP bitmap = DibBitmap(bmi, bits, width, height);
    if (!bitmap)
        return nullptr;
    auto holder = std::make_shared<BrushHolder>();
    // GDI copies the pattern into the brush, so the bitmap can be deleted straight after.
    holder->brush = CreatePatternBrush(bitmap);
    holder->owned = holder->brush != nullptr;
    ::DeleteObject(bitmap);
    return holder->brush ? holder : nullptr;
}

// --- Mapping -----------------------------------------------------------------------------------

Affine MetafilePlayer::Map() const
{
    // Builds the map from logical units to DC units afresh from the current state. Nothing is
    // cached, so changes to the mapping take effect on the next call.
    const PageState& p = m_state.page;
    double sx = 1, sy = 1;
    switch (p.mapMode) {
    // The metric, English and twips modes have y growing upwards while the device has it growing
    // downwards, hence the negative sy. A unit here is 0.1 mm: at 3.78 pixels per millimetre, 100
    // units make about 37.8 pixels.
    case MM_LOMETRIC:
        sx = m_devicePerMmX * 0.1, sy = -m_devicePerMmY * 0.1;
        break;
    case MM_HIMETRIC:
        sx = m_devicePerMmX * 0.01, sy = -m_devicePerMmY * 0.01;
        break;
    // A unit is 0.01 inch, which is 0.254 mm.
    case MM_LOENGLISH:
        sx = m_devicePerMmX * 0.254, sy = -m_devicePerMmY * 0.254;
        break;
    case MM_HIENGLISH:
        sx = m_devicePerMmX * 0.0254, sy = -m_devicePerMmY * 0.0254;
        break;
    // A twip is 1/1440 inch, so at 96 pixels per inch 1440 units come to 96 pixels.
    case MM_TWIPS:
        sx = m_devicePerMmX * 25.4 / 1440, sy = -m_devicePerMmY * 25.4 / 1440;
        break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        // Guards the divisions below. With a zero extent the scale stays at 1 to 1.
        if (p.windowExt.x != 0 && p.windowExt.y != 0) {
            sx = p.viewportExt.x / p.windowExt.x;
            sy = p.viewportExt.y / p.windowExt.y;
            // Isotropic mapping needs equal units on both axes, so the smaller factor serves for
            // both and each keeps its own sign: a window of 100 x 100 on a viewport of 200 x -300
            // gives 2 and -3, which become 2 and -2.
            if (p.mapMode == MM_ISOTROPIC) {
                const double s = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(s, sx);
                sy = std::copysign(s, sy);
            }
        }
        break;
    default:
        break;
    }
    Affine page;
    page.a = sx;
    page.d = sy;
    // Chosen so that the window origin lands on the viewport origin: at x = windowOrg.x the two
    // products cancel and viewportOrg.x is left.
    page.e = p.viewportOrg.x - p.windowOrg.x * sx;
    page.f = p.viewportOrg.y - p.windowOrg.y * sy;
    // World transform first, then the page mapping, then device to DC. The order is fixed, as
    // these maps do not commute.
    return m_state.world.Then(page).Then(m_deviceToDc);
}

POINT MetafilePlayer::ToDc(PointD p) const
{
    // Rounding happens once, after the whole map, so the separate stages add no rounding errors of
    // their own.
    const PointD q = Map().Apply(p);
    return POINT { Clamp(q.x), Clamp(q.y) };
}

std::vector<POINT> MetafilePlayer::ToDc(const std::vector<PointD>& points) const
{
    // Computed once for the whole list, because Map() rebuilds and multiplies three transforms on
    // each call.
    const Affine map = Map();
    std::vector<POINT> out;
    out.reserve(points.size());
    for (const PointD& p : points) {
        const PointD q = map.Apply(p);
        out.push_back(POINT { Clamp(q.x), Clamp(q.y) });
    }
    return out;
}

// Maps a logical box to DC units. For a turned or skewed map the result is the box around the four
// mapped corners, which is larger than the shape itself.
RECT MetafilePlayer::DcRect(RECT box) const
{
    const Affine map = Map();
    const PointD corners[4] = { map.Apply({ double(box.left), double(box.top) }),
        map.Apply({ double(box.right), double(box.top) }),
        map.Apply({ double(box.right), double(box.bottom) }),
        map.Apply({ double(box.left), double(box.bottom) }) };
    // The opposite corners are returned as they fall, not sorted, so a mirrored axis gives left >
    // right. Callers that need order pass the result through Normalised.
    if (map.KeepsAxes())
        return RECT { Clamp(corners[0].x), Clamp(corners[0].y), Clamp(corners[2].x),
            Clamp(corners[2].y) };
    double l = corners[0].x, r = l, t = corners[0].y, b = t;
    for (const PointD& c : corners) {
        l = std::min(l, c.x), r = std::max(r, c.x);
        t = std::min(t, c.y), b = std::max(b, c.y);
    }
    return RECT { Clamp(l), Clamp(t), Clamp(r), Clamp(b) };
}

void MetafilePlayer::SetMapMode(int mode)
{
    // The valid modes run from 1 to 8. Anything else leaves the current mode in place.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return;
    m_state.page.mapMode = mode;
}

void MetafilePlayer::SetWindowOrg(double x, double y)
{
    m_state.page.windowOrg = { x, y };
}

void MetafilePlayer::SetWindowExt(double x, double y)
{
    // Zero extents are ignored and the previous ones stay, because Map() divides by the window
    // extent.
    if (x != 0 && y != 0)
        m_state.page.windowExt = { x, y };
}

void MetafilePlayer::SetViewportOrg(double x, double y)
{
    m_state.page.viewportOrg = { x, y };
}

void MetafilePlayer::SetViewportExt(double x, double y)
{
    // A zero viewport extent would squash an axis to nothing, so it is ignored too.
    if (x != 0 && y != 0)
        m_state.page.viewportExt = { x, y };
}

void MetafilePlayer::OffsetWindowOrg(double dx, double dy)
{
    m_state.page.windowOrg.x += dx;
    m_state.page.windowOrg.y += dy;
}

void MetafilePlayer::OffsetViewportOrg(double dx, double dy)
{
    m_state.page.viewportOrg.x += dx;
    m_state.page.viewportOrg.y += dy;
}

void MetafilePlayer::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom)
{
    // Either zero denominator drops the whole call, so the two axes are scaled together or not at
    // all. A zero numerator gives a zero extent, which SetWindowExt then ignores.
    if (xDenom == 0 || yDenom == 0)
        return;
    SetWindowExt(
        m_state.page.windowExt.x * xNum / xDenom, m_state.page.windowExt.y * yNum / yDenom);
}

void MetafilePlayer::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom)
{
    if (xDenom == 0 || yDenom == 0)
        return;
    SetViewportExt(
        m_state.page.viewportExt.x * xNum / xDenom, m_state.page.viewportExt.y * yNum / yDenom);
}

void MetafilePlayer::SetWorldTransform(const Affine& world)
{
    // A transform that cannot be inverted is dropped and the previous one stays in force.
    // ModifyWorldTransform goes through here as well, so its products meet the same test.
    if (world.Invertible())
        m_state.world = world;
}

// Left and right multiplication differ in order. With a world that shifts by 10 and a change that
// scales by 2, mode 2 takes 3 to 6 and then 16, while mode 3 takes 3 to 13 and then 26.
void MetafilePlayer::ModifyWorldTransform(const Affine& change, DWORD mode)
{
    switch (mode) {
    case 1: // MWT_IDENTITY
        m_state.world = Affine {};
        break;
    case 2: // MWT_LEFTMULTIPLY: the change first, then what was there
        SetWorldTransform(change.Then(m_state.world));
        break;
    case 3: // MWT_RIGHTMULTIPLY
        SetWorldTransform(m_state.world.Then(change));
        break;
    case 4: // MWT_SET
        SetWorldTransform(change);
        break;
    default:
        break;
    }
}

void MetafilePlayer::SaveDC()
{
    // The DC's own stack and m_saved must grow together, since RestoreDC uses one count for both.
    // Nothing is pushed if GDI's save fails, and the nesting stops at 1024.
    if (m_saved.size() >= 1024 || ::SaveDC(m_dc) <= 0)
        return;
    m_saved.push_back(m_state);
}

void MetafilePlayer::RestoreDC(int which)
{
    // Negative: counted back from the last saved state; positive: the nth state saved.
    const int depth = int(m_saved.size());
    // With three states saved, -1 gives back = 1 and the state at index 2, while 1 gives back = 3
    // and the state at index 0. A value of 0 gives back = 4, which is past the depth and is
    // refused.
    const int back = which < 0 ? -which : depth - which + 1;
    if (back < 1 || back > depth)
        return;
    // The count is relative because the DC's absolute levels also include the save made in the
    // constructor. As back never exceeds depth, that base save cannot be popped from here.
    if (!::RestoreDC(m_dc, -back))
        return;
    // Copied out before the resize below destroys it. The states saved after it go as well, as
    // they do in the DC.
    m_state = m_saved[size_t(depth - back)];
    m_saved.resize(size_t(depth - back));
}

// --- Realised objects --------------------------------------------------------------------------

HPEN MetafilePlayer::RealPen()
{
    // Turns the logical pen into a GDI pen at the current scale. The handle belongs to the cache
    // and stays valid until the next ClearCache, so select it at once and do not delete it.
    const MetaPen& pen = m_state.pen;
    if (pen.style == PS_NULL)
        return reinterpret_cast<HPEN>(GetStockObject(NULL_PEN));
    // A width of 0 or less means one pixel at any scale. Others are scaled and kept between 1 and
    // 4096: a width of 3 at scale 0.1 comes to 0.3, rounds to 0 and is raised to 1, so a thin line
    // does not vanish.
    const LONG width
        = pen.width <= 0 ? 1 : std::clamp<LONG>(Clamp(pen.width * Map().Scale()), 1, 4096);
    // The key holds the scaled width, so one metafile pen drawn at two scales has two entries.
    const auto key = std::make_tuple(pen.style, width, pen.color);
    auto found = m_pens.find(key);
    if (found != m_pens.end())
        return found->second;
    // A full cache is emptied whole, which bounds the GDI handles held. Fonts go with the pens.
    if (m_pens.size() >= 256)
        ClearCache();
    // Inside-frame pens are made as solid ones: their line is centred on the edge and not drawn
    // within it.
    HPEN made = CreatePen(pen.style == PS_INSIDEFRAME ? PS_SOLID : pen.style, width, pen.color);
    if (made)
        m_pens[key] = made;
    return made;
}

HFONT MetafilePlayer::RealFont()
{
    const MetaFont& font = m_state.font;
    // Stock fonts are used as they are, with no scaling or turning.
    if (font.stock >= 0)
        return reinterpret_cast<HFONT>(GetStockObject(font.stock));
    LOGFONT lf = font.lf;
    const Affine map = Map();
    // The lengths of the mapped unit steps in y and in x. Unlike map.d and map.a alone they stay
    // right when the map is turned: for a quarter turn at scale 2, a and d are 0 but both lengths
    // are 2.
    const double vertical = std::hypot(map.c, map.d);
    const double across = std::hypot(map.a, map.b);
    // The sign is kept through the scaling, since a negative lfHeight asks for a character height
    // and a positive one for a cell height. In lfWidth, 0 leaves the width to the font mapper.
    lf.lfHeight = std::clamp<LONG>(Clamp(lf.lfHeight * vertical), -4096, 4096);
    lf.lfWidth = std::clamp<LONG>(Clamp(lf.lfWidth * across), 0, 4096);
    // A small font can round to height 0, which GDI takes as a request for its default height and
    // would draw large. One unit with the original sign keeps it tiny.
    if (lf.lfHeight == 0 && font.lf.lfHeight != 0)
        lf.lfHeight = font.lf.lfHeight < 0 ? -1 : 1;
    // A turned map turns the text with it (y grows downwards, angles counterclockwise).
    if (!map.KeepsAxes()) {
        // The direction of the mapped x axis, with b negated to measure counterclockwise from a y
        // that grows downwards: a = 0 and b = -1 gives 90 degrees. lfEscapement counts tenths of a
        // degree, so 900 is added.
        const double degrees = std::atan2(-map.b, map.a) * 180 / kPi;
        lf.lfEscapement = LONG(std::lround(lf.lfEscapement + degrees * 10));
    } else if (map.d < 0 && map.a > 0) {
        // y grows upwards in the mapping: glyphs stay upright, as on the platform.
    }
    // The raw bytes of the scaled LOGFONT serve as the key, so fonts that differ in any field, or
    // in size or angle after mapping, get entries of their own.
    std::string key(reinterpret_cast<const char*>(&lf), sizeof(lf));
    auto found = m_fonts.find(key);
    if (found != m_fonts.end())
        return found->second;
    if (m_fonts.size() >= 64)
        ClearCache();
    HFONT made = CreateFontIndirect(&lf);
    if (made)
        m_fonts[key] = made;
    return made;
}

void MetafilePlayer::ClearCache()
{
    // Nothing of the cache stays selected in the DC (a deleted object would be drawn with the
    // default one anyway).
    ::SelectObject(m_dc, GetStockObject(BLACK_PEN));
    ::SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
    for (auto& [key, pen] : m_pens)
        ::DeleteObject(pen);
    for (auto& [key, font] : m_fonts)
        ::DeleteObject(font);
    m_pens.clear();
    m_fonts.clear();
}

// Selects what the next GDI call will use. A part not asked for becomes the null pen or null
// brush, so that one call can draw an outline alone or a fill alone. Returns false once playback
// has stopped, and callers must then draw nothing.
bool MetafilePlayer::Prepare(bool pen, bool brush, bool font)
{
    if (m_stopped)
        return false;
    if (pen) {
        HPEN real = RealPen();
        ::SelectObject(m_dc, real ? real : reinterpret_cast<HPEN>(GetStockObject(BLACK_PEN)));
    } else {
        ::SelectObject(m_dc, GetStockObject(NULL_PEN));
    }
    if (brush && m_state.brush && m_state.brush->brush)
        ::SelectObject(m_dc, m_state.brush->brush);
    else
        ::SelectObject(m_dc, GetStockObject(NULL_BRUSH));
    // Without a request, or when no font could be made, the font already in the DC stays. The
    // callers below ask for a pen or a font, not both: RealFont may run ClearCache, which puts
    // BLACK_PEN over the pen selected above.
    if (font) {
        HFONT real = RealFont();
        if (real)
            ::SelectObject(m_dc, real);
    }
    return true;
}

// --- The bound on pixels -----------------------------------------------------------------------

bool MetafilePlayer::SpendBox(RECT box)
{
    // Charges a drawing to the budget before it is made. Callers must skip the drawing when this
    // returns false.
    box = Normalised(box);
    RECT clip {};
    GetClipBox(m_dc, &clip);
    // Just the part inside the clip box counts. A box that misses the clip gives a width or height
    // of 0 or less, which the test below turns into no area.
    const LONG w = std::min(box.right, clip.right) - std::max(box.left, clip.left);
    const LONG h = std::min(box.bottom, clip.bottom) - std::max(box.top, clip.top);
    // The extra 1 makes drawings that cover nothing cost something too. A box from (90, 0) to
    // (110, 10) in a 100 x 100 clip shows 10 x 10 pixels and costs 101.
    const uint64_t cost = 1 + (w > 0 && h > 0 ? uint64_t(w) * uint64_t(h) : 0);
    // A drawing too dear for what is left is not made in part: it ends the playback, and nothing
    // here clears m_stopped again.
    if (cost > m_pixelsLeft) {
        m_stopped = true;
        return false;
    }
    m_pixelsLeft -= cost;
    return true;
}

bool MetafilePlayer::Spend(const std::vector<POINT>& points, int margin)
{
    // No points means nothing to draw, so there is no charge.
    if (points.empty())
        return !m_stopped;
    RECT box { points[0].x, points[0].y, points[0].x, points[0].y };
    for (const POINT& p : points) {
        box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
        box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
    }
    // The extra 1 is there because right and bottom lie just outside a RECT: a line from (0, 0) to
    // (10, 0) with margin 0 gives a box of 11 x 1. The margin leaves room for the thickness of a
    // stroke.
    box.left -= margin, box.top -= margin, box.right += margin + 1, box.bottom += margin + 1;
    return SpendBox(box);
}

// --- Figures -----------------------------------------------------------------------------------

void MetafilePlayer::StrokeFigures(const std::vector<Figure>& figures)
{
    // The null pen is tested first, so that invisible outlines cost none of the budget.
    if (m_state.pen.style == PS_NULL || !Prepare(true, false, false))
        return;
    for (const Figure& figure : figures) {
        // A copy, since closing the line adds a point and the caller may still need the figure as
        // it was.
        std::vector<POINT> line = figure.points;
        // Polyline does not join the ends itself, so a closed figure repeats its first point.
        if (figure.closed && line.size() > 1)
            line.push_back(line.front());
        if (line.size() < 2 || !Spend(line, 8))
            continue;
        ::Polyline(m_dc, line.data(), int(line.size()));
    }
}

void MetafilePlayer::FillFigures(const std::vector<Figure>& figures)
{
    std::vector<POINT> points;
    std::vector<INT> counts;
    // Figures with fewer than 3 points enclose nothing and are left out. Open figures are filled
    // too, as PolyPolygon closes each one.
    for (const Figure& figure : figures)
        if (figure.points.size() >= 3) {
            points.insert(points.end(), figure.points.begin(), figure.points.end());
            counts.push_back(INT(figure.points.size()));
        }
    // All figures go into one call, so where they overlap the DC's fill mode decides what is a
    // hole. Filled one by one, an inner ring would be painted over. Prepare gives the null pen, so
    // this draws no outline.
    if (counts.empty() || !Spend(points) || !Prepare(false, true, false))
        return;
    ::PolyPolygon(m_dc, points.data(), counts.data(), int(counts.size()));
}

// The common end of the figure methods: draws at once, or adds to the path while one is being
// made. The points are already in DC units, so a mapping change after this does not move a
// gathered path.
void MetafilePlayer::Emit(std::vector<Figure> figures, bool fill)
{
    if (m_state.inPath) {
        for (Figure& figure : figures) {
            m_pathPoints += figure.points.size();
            // The total over the whole path is bounded, beyond the bound on each call. Going over
            // it stops the playback.
            if (m_pathPoints > MetafileLimits::kPathPoints) {
                m_stopped = true;
                return;
            }
            m_path.push_back(std::move(figure));
        }
        // What was added is complete in itself, so a following LineTo must not extend it.
        // PolylineTo sets the flag again for its own figure.
        m_pathOpen = false;
        return;
    }
    // Filled first, so that the outline lies on top and is not half covered.
    if (fill)
        FillFigures(figures);
    StrokeFigures(figures);
}

void MetafilePlayer::MoveTo(PointD p)
{
    m_state.position = p;
    // Ends the figure being extended, so the next LineTo starts another one from p.
    if (m_state.inPath)
        m_pathOpen = false;
}

void MetafilePlayer::LineTo(PointD p)
{
    PolylineTo({ p });
}

void MetafilePlayer::Polyline(const std::vector<PointD>& points)
{
    // A single point makes no line, and an oversized list is dropped whole. The current position
    // is neither used nor moved.
    if (points.size() < 2 || points.size() > MetafileLimits::kPointsPerCall)
        return;
    Emit({ Figure { ToDc(points), false } }, false);
}

void MetafilePlayer::PolylineTo(const std::vector<PointD>& points)
{
    if (points.empty() || points.size() > MetafileLimits::kPointsPerCall)
        return;
    // Within an open figure the new points are appended without repeating the current position,
    // which is already its last point: MoveTo A, LineTo B, LineTo C gives one figure A, B, C.
    // Separate figures could not be filled as one shape.
    if (m_state.inPath && m_pathOpen && !m_path.empty()) {
        for (POINT p : ToDc(points))
            m_path.back().points.push_back(p);
        m_pathPoints += points.size();
        if (m_pathPoints > MetafileLimits::kPathPoints)
            m_stopped = true;
    } else {
        std::vector<PointD> line { m_state.position };
        line.insert(line.end(), points.begin(), points.end());
        Emit({ Figure { ToDc(line), false } }, false);
        // Emit has just cleared the flag. While a path is being made it is set again, so that the
        // next call goes on with this figure.
        m_pathOpen = m_state.inPath;
    }
    // Kept in logical units, so a mapping change moves where the next line starts.
    m_state.position = points.back();
}

void MetafilePlayer::Polygon(const std::vector<PointD>& points)
{
    // Two points are accepted: they get an outline, while FillFigures passes over them.
    if (points.size() < 2 || points.size() > MetafileLimits::kPointsPerCall)
        return;
    Emit({ Figure { ToDc(points), true } }, true);
}

void MetafilePlayer::PolyPolygon(
    const std::vector<PointD>& points, const std::vector<DWORD>& counts)
{
    EmitFigures(points, counts, true);
}

void MetafilePlayer::PolyPolyline(
    const std::vector<PointD>& points, const std::vector<DWORD>& counts)
{
    EmitFigures(points, counts, false);
}

// Cuts one list of points into figures by the given counts. closed also decides whether they are
// filled, which is the whole difference between PolyPolygon and PolyPolyline.
void MetafilePlayer::EmitFigures(
    const std::vector<PointD>& points, const std::vector<DWORD>& counts, bool closed)
{
    if (points.size() > MetafileLimits::kPointsPerCall)
        return;
    std::vector<POINT> all = ToDc(points);
    std::vector<Figure> figures;
    size_t at = 0;
    for (DWORD n : counts) {
        // at never exceeds the size, so the subtraction cannot wrap. Five points with counts 3 and
        // 2 make two figures, while counts 3 and 3 fail at the second (3 > 2) and nothing at all
        // is drawn.
        if (n > all.size() - at)
            return;
        figures.push_back(Figure {
            std::vector<POINT>(all.begin() + long(at), all.begin() + long(at + n)), closed });
        at += n;
    }
    Emit(std::move(figures), closed);
}

namespace {

// The curve from p0 to p3 as points (p0 left out), enough for a quarter pixel on the DC.
void Flatten(PointD p0, PointD p1, PointD p2, PointD p3, double scale, std::vector<PointD>* out)
{
    // The three sides of the control polygon are never shorter than the curve, so their length in
    // DC units is a safe size to choose the steps by.
    const double length
        = (std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y)
              + std::hypot(p3.x - p2.x, p3.y - p2.y))
        * scale;
    // Grows with the square root of the length: 100 pixels give 15 segments and 400 give 30. The
    // limits 1 and 256 hold for specks and huge curves, and a length that is not finite counts as
    // 1.
    const int steps
        = int(std::clamp(std::sqrt(std::isfinite(length) ? length : 1.0) * 1.5, 1.0, 256.0));
    for (int i = 1; i <= steps; ++i) {
        // The cubic Bernstein weights. At the last step t is exactly 1 and u is 0, so the curve
        // ends on p3 and the next one joins without a gap.
        const double t = double(i) / steps, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out->push_back({ a * p0.x + b * p1.x + c * p2.x + d * p3.x,
            a * p0.y + b * p1.y + c * p2.y + d * p3.y });
    }
}

} // namespace

void MetafilePlayer::PolyBezier(const std::vector<PointD>& points)
{
    if (points.size() < 4 || points.size() > MetafileLimits::kPointsPerCall)
        return;
    std::vector<PointD> line { points[0] };
    const double scale = Map().Scale();
    // Each curve takes three new points and starts at the last point of the one before: 7 points
    // make two curves. One or two points left over at the end are ignored.
    for (size_t i = 1; i + 2 < points.size(); i += 3)
        Flatten(points[i - 1], points[i], points[i + 1], points[i + 2], scale, &line);
    Emit({ Figure { ToDc(line), false } }, false);
}

void MetafilePlayer::PolyBezierTo(const std::vector<PointD>& points)
{
    if (points.size() < 3 || points.size() > MetafileLimits::kPointsPerCall)
        return;
    std::vector<PointD> line;
    // The first curve starts at the current position, so here the points come in plain threes.
    PointD from = m_state.position;
    const double scale = Map().Scale();
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        Flatten(from, points[i], points[i + 1], points[i + 2], scale, &line);
        from = points[i + 2];
    }
    PolylineTo(line);
    // PolylineTo refuses a flattened line that is too long and then leaves the position alone.
    // This moves it to the end of the curve in either case.
    m_state.position = from;
}

// Plays a list of moves, lines and curves, each with a type byte. Outside a path it borrows m_path
// to gather the figures, strokes them without filling, and puts the earlier content back.
void MetafilePlayer::PolyDraw(const std::vector<PointD>& points, const std::vector<BYTE>& types)
{
    if (points.size() != types.size() || points.size() > MetafileLimits::kPointsPerCall)
        return;
    const bool wasInPath = m_state.inPath;
    // Drawn as a path of its own unless a path is being made.
    std::vector<Figure> saved;
    if (!wasInPath) {
        saved.swap(m_path);
        m_state.inPath = true;
        m_pathOpen = false;
    }
    for (size_t i = 0; i < points.size() && !m_stopped; ++i) {
        // The lowest bit asks to close the figure and can accompany a line or a curve, so it is
        // masked off. What is left is 6 for a move, 2 for a line and 4 for a curve.
        const BYTE type = types[i] & ~BYTE(1);
        if (type == 6) {
            MoveTo(points[i]);
        } else if (type == 2) {
            LineTo(points[i]);
        } else if (type == 4 && i + 2 < points.size()) {
            PolyBezierTo({ points[i], points[i + 1], points[i + 2] });
            // A curve uses three entries. After this i stands on its last point, and that is the
            // entry whose close bit is read below.
            i += 2;
        }
        if (types[i] & 1)
            CloseFigure();
    }
    if (!wasInPath) {
        m_state.inPath = false;
        std::vector<Figure> drawn;
        drawn.swap(m_path);
        // The earlier path goes back before the stroking, which works from drawn alone. If
        // playback stopped on the way, StrokeFigures draws nothing.
        m_path.swap(saved);
        StrokeFigures(drawn);
    }
}

std::vector<PointD> MetafilePlayer::EllipsePoints(RECT box) const
{
    const double cx = (box.left + double(box.right)) / 2, cy = (box.top + double(box.bottom)) / 2;
    const double rx = std::abs(box.right - double(box.left)) / 2;
    const double ry = std::abs(box.bottom - double(box.top)) / 2;
    // The number of points follows the size on the DC: radii of 50 and 30 at scale 1 give 80
    // points for an outline of about 250 pixels. The floor of 8 keeps small ones round enough and
    // 1024 bounds large ones.
    const double size = (rx + ry) * Map().Scale();
    const int steps = int(std::clamp(std::isfinite(size) ? size : 8.0, 8.0, 1024.0));
    std::vector<PointD> ring;
    // Stops short of a full turn, so the first point is not repeated. Polygon closes the ring.
    for (int i = 0; i < steps; ++i) {
        const double t = 2 * kPi * i / steps;
        ring.push_back({ cx + rx * std::cos(t), cy + ry * std::sin(t) });
    }
    return ring;
}

// The arc of the box's ellipse from the ray to start to the ray to end, counterclockwise as
// seen on the page (clockwise with that arc direction).
std::vector<PointD> MetafilePlayer::ArcPoints(RECT box, PointD start, PointD end, bool whole) const
{
    const double cx = (box.left + double(box.right)) / 2, cy = (box.top + double(box.bottom)) / 2;
    const double rx = std::abs(box.right - double(box.left)) / 2;
    const double ry = std::abs(box.bottom - double(box.top)) / 2;
    // Angles measured with y up, as the platform's counterclockwise is.
    double a0 = std::atan2(-(start.y - cy) * rx, (start.x - cx) * ry);
    // Multiplying by the other radius undoes the squash of the ellipse, so that the angle gives
    // the point where the ray really crosses it. With rx = 100 and ry = 50, a ray through the
    // offset (100, -50) gives 45 degrees, the point at (70.7, -35.4), which lies on that ray.
    double a1 = std::atan2(-(end.y - cy) * rx, (end.x - cx) * ry);
    double sweep = a1 - a0;
    // Adds or takes whole turns until the sign suits the direction. From 90 to 0 degrees the raw
    // sweep is -90: clockwise it stays so, counterclockwise it becomes 270. atan2 keeps both
    // angles within half a turn of zero, so the loops end after a step or two.
    if (m_state.clockwise) {
        while (sweep >= 0)
            sweep -= 2 * kPi;
    } else {
        while (sweep <= 0)
            sweep += 2 * kPi;
    }
    if (whole)
        sweep = m_state.clockwise ? -2 * kPi : 2 * kPi;
    // The ellipse's point count, reduced to the share of the full turn that is drawn.
    const double size = (rx + ry) * Map().Scale() * std::abs(sweep) / (2 * kPi);
    const int steps = int(std::clamp(std::isfinite(size) ? size : 4.0, 4.0, 1024.0));
    std::vector<PointD> line;
    // Runs to steps inclusive, giving steps + 1 points, so both ends of the arc are there.
    for (int i = 0; i <= steps; ++i) {
        const double t = a0 + sweep * i / steps;
        line.push_back({ cx + rx * std::cos(t), cy - ry * std::sin(t) });
    }
    return line;
}

void MetafilePlayer::Rectangle(RECT box)
{
    const Affine map = Map();
    // GDI's own Rectangle can draw just upright boxes and cannot add to the path kept here. In the
    // other cases the four mapped corners go through Polygon.
    if (!m_state.inPath && map.KeepsAxes()) {
        const RECT r = Normalised(DcRect(box));
        if (!SpendBox(r) || !Prepare(true, true, false))
            return;
        ::Rectangle(m_dc, r.left, r.top, r.right, r.bottom);
        return;
    }
    Polygon({ { double(box.left), double(box.top) }, { double(box.right), double(box.top) },
        { double(box.right), double(box.bottom) }, { double(box.left), double(box.bottom) } });
}

void MetafilePlayer::RoundRect(RECT box, double width, double height)
{
    // The corner sizes are lengths, so they are scaled without the map's offset and made positive
    // for mirrored axes.
    if (!m_state.inPath && Map().KeepsAxes()) {
        const RECT r = Normalised(DcRect(box));
        const Affine map = Map();
        if (!SpendBox(r) || !Prepare(true, true, false))
            return;
        ::RoundRect(m_dc, r.left, r.top, r.right, r.bottom, Clamp(std::abs(width * map.a)),
            Clamp(std::abs(height * map.d)));
        return;
    }
    // Turned: its corners matter less than its place.
    Rectangle(box);
}

void MetafilePlayer::Ellipse(RECT box)
{
    // As with Rectangle, the GDI call serves upright ellipses outside a path, and the rest become
    // a polygon of points that are mapped one by one.
    if (!m_state.inPath && Map().KeepsAxes()) {
        const RECT r = Normalised(DcRect(box));
        if (!SpendBox(r) || !Prepare(true, true, false))
            return;
        ::Ellipse(m_dc, r.left, r.top, r.right, r.bottom);
        return;
    }
    Polygon(EllipsePoints(box));
}

void MetafilePlayer::ArcFigure(ArcKind kind, RECT box, PointD start, PointD end)
{
    // Equal start and end points stand for the whole ellipse, not for an arc of no length.
    const bool whole = start.x == end.x && start.y == end.y;
    std::vector<PointD> arc = ArcPoints(box, start, end, whole);
    const PointD centre { (box.left + double(box.right)) / 2, (box.top + double(box.bottom)) / 2 };
    switch (kind) {
    case ArcKind::Arc:
        Polyline(arc);
        break;
    case ArcKind::ArcTo:
        // Draws a line from the current position to the start of the arc and leaves the position
        // at its end, which Arc does not do.
        PolylineTo(arc);
        break;
    case ArcKind::Chord:
        // Closing the polygon draws the chord between the two ends.
        Polygon(arc);
        break;
    case ArcKind::Pie:
        // With the centre as first point, the closed polygon gains the two radii.
        arc.insert(arc.begin(), centre);
        Polygon(arc);
        break;
    }
}

void MetafilePlayer::AngleArc(
    PointD centre, double radius, double startDegrees, double sweepDegrees)
{
    if (!std::isfinite(radius) || !std::isfinite(startDegrees) || !std::isfinite(sweepDegrees))
        return;
    // Ten turns either way at most, so a wild angle does not spread the limited number of steps
    // too thinly.
    sweepDegrees = std::clamp(sweepDegrees, -3600.0, 3600.0);
    // A radius of 100 at scale 1 with a sweep of 90 degrees gives 25 steps, so 26 points.
    const double size = std::abs(radius) * Map().Scale() * std::abs(sweepDegrees) / 360;
    const int steps = int(std::clamp(std::isfinite(size) ? size : 4.0, 4.0, 1024.0));
    std::vector<PointD> line;
    for (int i = 0; i <= steps; ++i) {
        const double t = (startDegrees + sweepDegrees * i / steps) * kPi / 180;
        // Subtracting the sine makes positive angles run counterclockwise where y grows downwards.
        line.push_back({ centre.x + radius * std::cos(t), centre.y - radius * std::sin(t) });
    }
    // The current position is joined to the start of the arc, and then moves to its end.
    PolylineTo(line);
}

void MetafilePlayer::SetPixel(PointD p, COLORREF color)
{
    // A pixel makes no figure, so one set while a path is being made is dropped.
    if (m_state.inPath || m_stopped)
        return;
    const POINT q = ToDc(p);
    ::SetPixel(m_dc, q.x, q.y, color);
}

// --- Text --------------------------------------------------------------------------------------

void MetafilePlayer::Text(PointD at, const std::string& text, UINT options, const RECT* rect)
{
    // The values of ETO_OPAQUE and ETO_CLIPPED.
    constexpr UINT kOpaque = 0x0002, kClipped = 0x0004;
    if (m_state.inPath || m_stopped)
        return;
    // Takes back the font and the clip rectangle on each way out of the method, so they do not
    // reach the next record.
    SavedDc saved(m_dc);
    RECT r {};
    if (rect)
        r = Normalised(DcRect(*rect));
    // Done before the test for empty text, since a record without text can be used to fill a
    // rectangle with the background colour.
    if (rect && (options & kOpaque)) {
        if (!SpendBox(r))
            return;
        HBRUSH back = CreateSolidBrush(GetBkColor(m_dc));
        FillRect(m_dc, &r, back);
        ::DeleteObject(back);
    }
    if (text.empty())
        return;
    if (rect && (options & kClipped))
        ::IntersectClipRect(m_dc, r.left, r.top, r.right, r.bottom);
    if (!Prepare(false, false, true))
        return;
    TEXTMETRIC tm {};
    GetTextMetrics(m_dc, &tm);
    const POINT p = ToDc(at);
    // A generous guess at how far the text can reach, from its largest character size: height 16
    // and width 20 with 5 characters give 100. The count is held at 4096 to keep the product
    // within a LONG.
    const LONG extent = std::max<LONG>(tm.tmHeight, tm.tmMaxCharWidth)
        * LONG(std::min<size_t>(text.size(), 4096));
    // The box reaches out on all four sides because alignment and turning decide which way the
    // text runs from p.
    if (!SpendBox(RECT { p.x - extent, p.y - extent, p.x + extent, p.y + extent }))
        return;
    ::TextOut(m_dc, p.x, p.y, text.data(), int(text.size()));
}

// --- Paths -------------------------------------------------------------------------------------

void MetafilePlayer::BeginPath()
{
    // Starting again discards a path that was begun and not used.
    m_path.clear();
    m_pathPoints = 0;
    m_pathOpen = false;
    m_state.inPath = true;
}

void MetafilePlayer::CloseFigure()
{
    if (!m_path.empty())
        m_path.back().closed = true;
    // The next LineTo then begins a new figure, starting from the current position, which this
    // leaves where it was.
    m_pathOpen = false;
}

void MetafilePlayer::AbortPath()
{
    m_path.clear();
    m_pathPoints = 0;
    m_state.inPath = false;
}

// Uses the path up: the figures are cleared afterwards, so a second call finds nothing to draw.
void MetafilePlayer::FillPath()
{
    m_state.inPath = false;
    FillFigures(m_path);
    m_path.clear();
}

void MetafilePlayer::StrokePath()
{
    m_state.inPath = false;
    StrokeFigures(m_path);
    m_path.clear();
}

void MetafilePlayer::StrokeAndFillPath()
{
    m_state.inPath = false;
    // Filled before it is stroked, so that the inner half of the outline is not painted over.
    FillFigures(m_path);
    StrokeFigures(m_path);
    m_path.clear();
}

void MetafilePlayer::SelectClipPath(int mode)
{
    m_state.inPath = false;
    std::vector<POINT> points;
    std::vector<INT> counts;
    for (const Figure& figure : m_path)
        if (figure.points.size() >= 3) {
            std::vector<POINT> device = figure.points;
            // Regions are measured in device units, while the figures hold the DC's logical ones.
            // The conversion is made on a copy.
            LPtoDP(m_dc, device.data(), int(device.size()));
            points.insert(points.end(), device.begin(), device.end());
            counts.push_back(INT(device.size()));
        }
    m_path.clear();
    // A path that encloses nothing still gives a region, an empty one, so with RGN_COPY everything
    // is clipped away. Otherwise the DC's fill mode decides about holes, as it does when filling.
    HRGN region = counts.empty()
        ? CreateRectRgn(0, 0, 0, 0)
        : CreatePolyPolygonRgn(points.data(), counts.data(), int(counts.size()),
            GetPolyFillMode(m_dc) == WINDING ? WINDING : ALTERNATE);
    // ApplyClipRegion takes the region over and deletes it.
    ApplyClipRegion(region, mode);
}

// --- Clipping ----------------------------------------------------------------------------------

void MetafilePlayer::IntersectClipRect(RECT box)
{
    // For a turned map this is the box around the shape, so the clip may come out larger than
    // asked but does not cut into what should show.
    const RECT r = Normalised(DcRect(box));
    ::IntersectClipRect(m_dc, r.left, r.top, r.right, r.bottom);
}

void MetafilePlayer::ExcludeClipRect(RECT box)
{
    if (!Map().KeepsAxes())
        return; // what a turned box leaves out is not a box: better too much than too little
    const RECT r = Normalised(DcRect(box));
    ::ExcludeClipRect(m_dc, r.left, r.top, r.right, r.bottom);
}

void MetafilePlayer::OffsetClip(double dx, double dy)
{
    // The origin is mapped as well and subtracted, so that the map's own offset cancels and its
    // scale remains: at scale 2 with an offset of 10, a dx of 5 gives 20 - 10 = 10.
    const POINT o = ToDc({ 0, 0 });
    POINT p = ToDc({ dx, dy });
    POINT pts[2] = { o, p };
    LPtoDP(m_dc, pts, 2);
    OffsetClipRgn(m_dc, pts[1].x - pts[0].x, pts[1].y - pts[0].y);
}

// Joins the rectangles into one region in device units. An empty list gives an empty region. The
// caller owns the result.
HRGN MetafilePlayer::DeviceRegion(const std::vector<RECT>& dcRects) const
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& rect : dcRects) {
        POINT corners[2] = { { rect.left, rect.top }, { rect.right, rect.bottom } };
        LPtoDP(m_dc, corners, 2);
        // The DC's own mapping may mirror an axis, so the corners are sorted again after the
        // conversion.
        HRGN one = CreateRectRgn(std::min(corners[0].x, corners[1].x),
            std::min(corners[0].y, corners[1].y), std::max(corners[0].x, corners[1].x),
            std::max(corners[0].y, corners[1].y));
        CombineRgn(region, region, one, RGN_OR);
        ::DeleteObject(one);
    }
    return region;
}

// Takes ownership of region and deletes it after use. A null one, from a failed creation, leaves
// the clip as it is.
void MetafilePlayer::ApplyClipRegion(HRGN region, int mode)
{
    if (!region)
        return;
    // The metafile's clip never reaches past the one the DC had when it started.
    if (mode == RGN_COPY && m_initialClip)
        CombineRgn(region, region, m_initialClip, RGN_AND);
    // GDI works with a copy of the region, so the original can be deleted next.
    ExtSelectClipRgn(m_dc, region, mode);
    ::DeleteObject(region);
}

void MetafilePlayer::SelectClipDeviceRects(const std::vector<RECT>& rects, int mode)
{
    if (rects.size() > MetafileLimits::kPointsPerCall)
        return;
    // An empty list with RGN_COPY means no clip of the metafile's own, so the starting one comes
    // back. If m_initialClip is null, SelectClipRgn removes the clip altogether.
    if (rects.empty() && mode == RGN_COPY) {
        SelectClipRgn(m_dc, m_initialClip);
        return;
    }
    std::vector<RECT> dc;
    for (const RECT& r : rects) {
        // These rectangles are already in device units, so the world and page mappings are passed
        // over and just the last stage applies. DeviceRegion puts the corners in order.
        const PointD a = m_deviceToDc.Apply({ double(r.left), double(r.top) });
        const PointD b = m_deviceToDc.Apply({ double(r.right), double(r.bottom) });
        dc.push_back(RECT { Clamp(a.x), Clamp(a.y), Clamp(b.x), Clamp(b.y) });
    }
    ApplyClipRegion(DeviceRegion(dc), mode);
}

// Unlike the device version, an empty list here gives an empty region and so hides all that
// follows. The rectangles go through the full mapping, and a turned one is widened to the box
// around it.
void MetafilePlayer::SelectClipLogicalRects(const std::vector<RECT>& rects)
{
    if (rects.size() > MetafileLimits::kPointsPerCall)
        return;
    std::vector<RECT> dc;
    for (const RECT& r : rects)
        dc.push_back(DcRect(r));
    ApplyClipRegion(DeviceRegion(dc), RGN_COPY);
}

// Turns Latin-1 bytes into UTF-8, stopping at the first zero byte or after n bytes, whichever
// comes first, so the input need not be terminated.
std::string LatinText(const BYTE* bytes, size_t n)
{
    std::string text;
    for (size_t i = 0; i < n && bytes[i]; ++i) {
        const BYTE c = bytes[i];
        if (c < 0x80) {
            text += char(c);
        } else {
            // Codes from 0x80 to 0xFF take two bytes, the upper two bits in the first and the
            // lower six in the second: 0xE9 becomes 0xC3 0xA9.
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

} // namespace glimmora::gdi
