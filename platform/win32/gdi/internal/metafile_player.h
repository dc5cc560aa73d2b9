// platform/win32/gdi/internal/metafile_player.h
//
// What both kinds of metafile draw with: the player keeps the metafile's own state (its
// object table, page mapping, world transform, current position, path and saved states) and
// draws on the target DC through the layer's public drawing, in the DC's logical units. The
// record readers (emf_records.cpp, wmf_records.cpp) only decode records into these calls.
//
// Coordinates go metafile logical -> (world transform) -> page mapping -> the metafile's
// device units -> the DC, as one affine map. Where that map keeps axes (the usual case),
// rectangles, ellipses and arcs are drawn by the DC's own figures; where it turns or shears,
// they are drawn as the polygons they become. Pens and fonts are made for the scale in force
// when they draw, as their sizes are logical units.
#pragma once

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/memory_bitmap.h"
#include "platform/win32/gdi/metafile.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace glimmora::gdi {

// The rectangle with left <= right and top <= bottom.
RECT Normalised(RECT r);

struct PointD {
    double x = 0;
    double y = 0;
};

// x' = a x + c y + e, y' = b x + d y + f (the XFORM layout).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    PointD Apply(PointD p) const { return { a * p.x + c * p.y + e, b * p.x + d * p.y + f }; }
    // This map, then next.
    Affine Then(const Affine& next) const;
    bool KeepsAxes() const { return b == 0 && c == 0; }
    // How much a length grows, on average over the two axes.
    double Scale() const;
    bool Invertible() const;
};

// Bounds of one playback; past any of them it stops.
struct MetafileLimits {
    static constexpr size_t kRecords = 1'000'000;
    static constexpr size_t kPointsPerCall = 1 << 20;
    static constexpr size_t kPathPoints = 4 << 20;
    static constexpr size_t kObjects = 65536;
    static constexpr LONG kBitmapSide = 32768;
    static constexpr uint64_t kBitmapPixels = uint64_t(64) << 20;
    // Pixels drawn, as the boxes of what is drawn within the clip add up: this many times
    // the clip's area, and this many more.
    static constexpr uint64_t kCoverings = 256;
    static constexpr uint64_t kExtraPixels = uint64_t(64) << 20;
};

struct MetaPen {
    int style = PS_SOLID; // PS_* (the dash style); PS_NULL draws nothing
    double width = 0; // logical units; 0: one pixel whatever the scale
    COLORREF color = 0;
};

struct BrushHolder {
    HBRUSH brush = nullptr;
    bool owned = false;
    ~BrushHolder();
};

struct MetaFont {
    LOGFONT lf {}; // lfHeight and lfWidth in logical units
    int stock = -1; // a stock font instead, or -1
};

// A Windows metafile's region: rectangles in logical units.
struct MetaRegion {
    std::vector<RECT> rects;
};

struct MetaObject {
    enum class Kind { None, Pen, Brush, Font, Palette, Region };
    Kind kind = Kind::None;
    MetaPen pen;
    std::shared_ptr<BrushHolder> brush;
    MetaFont font;
    std::shared_ptr<MetaRegion> region;
};

class MetafilePlayer {
public:
    // deviceToDc: the metafile's device units to the DC's logical units. devicePerMm: the
    // metafile's device units a millimetre across and down (for the metric and English
    // mapping modes).
    MetafilePlayer(HDC hdc, size_t objectSlots, const Affine& deviceToDc, double devicePerMmX,
        double devicePerMmY);
    ~MetafilePlayer();
    MetafilePlayer(const MetafilePlayer&) = delete;
    MetafilePlayer& operator=(const MetafilePlayer&) = delete;

    bool Ready() const { return m_ready; }
    bool Stopped() const { return m_stopped; }
    void Stop() { m_stopped = true; }
    HDC Dc() const { return m_dc; }
    // Counts one record; false (and stopped) past the bound.
    bool CountRecord();

    // --- Objects ---
    bool SetObject(size_t index, MetaObject object); // enhanced metafiles: a given slot
    int AddObject(MetaObject object); // Windows metafiles: the first free slot, or -1
    void SelectObject(size_t index);
    void SelectStock(DWORD stock);
    void DeleteObject(size_t index);
    const MetaObject* Object(size_t index) const;
    // A brush of a DIB pattern (the DIB checked as bitmaps are); null when it is not one.
    std::shared_ptr<BrushHolder> PatternBrush(
        const BYTE* bmi, size_t bmiSize, const BYTE* bits, size_t bitsSize);

    // --- Mapping and state ---
    void SetMapMode(int mode);
    void SetWindowOrg(double x, double y);
    void SetWindowExt(double x, double y);
    void SetViewportOrg(double x, double y);
    void SetViewportExt(double x, double y);
    void OffsetWindowOrg(double dx, double dy);
    void OffsetViewportOrg(double dx, double dy);
    void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void SetWorldTransform(const Affine& world);
    void ModifyWorldTransform(const Affine& change, DWORD mode);
    void SetArcDirection(int direction) { m_state.clockwise = direction == 2; }
    void SaveDC();
    void RestoreDC(int which);

    // --- Drawing, in the metafile's logical units ---
    void MoveTo(PointD p);
    void LineTo(PointD p);
    void Polyline(const std::vector<PointD>& points);
    void PolylineTo(const std::vector<PointD>& points);
    void Polygon(const std::vector<PointD>& points);
    void PolyPolygon(const std::vector<PointD>& points, const std::vector<DWORD>& counts);
    void PolyPolyline(const std::vector<PointD>& points, const std::vector<DWORD>& counts);
    void PolyBezier(const std::vector<PointD>& points);
    void PolyBezierTo(const std::vector<PointD>& points);
    // types: PT_MOVETO 6, PT_LINETO 2, PT_BEZIERTO 4, each may carry PT_CLOSEFIGURE 1.
    void PolyDraw(const std::vector<PointD>& points, const std::vector<BYTE>& types);
    void Rectangle(RECT box);
    void RoundRect(RECT box, double width, double height);
    void Ellipse(RECT box);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void ArcFigure(ArcKind kind, RECT box, PointD start, PointD end);
    void AngleArc(PointD centre, double radius, double startDegrees, double sweepDegrees);
    void SetPixel(PointD p, COLORREF color);
    // UTF-8 text at the reference point; opaque and clip rectangles in logical units.
    void Text(PointD at, const std::string& text, UINT options, const RECT* rect);
    // A device-independent bitmap (header and colours, then the bits, checked here) into the
    // logical rectangle dest, from the source rectangle of the DIB's own coordinates.
    void DrawDib(RECT dest, RECT source, const BYTE* bmi, size_t bmiSize, const BYTE* bits,
        size_t bitsSize, DWORD rop);
    void AlphaDib(RECT dest, RECT source, const BYTE* bmi, size_t bmiSize, const BYTE* bits,
        size_t bitsSize, BLENDFUNCTION blend);
    void TransparentDib(RECT dest, RECT source, const BYTE* bmi, size_t bmiSize, const BYTE* bits,
        size_t bitsSize, COLORREF transparent);
    void PatBlt(RECT dest, DWORD rop);
    void FillRegion(const std::vector<RECT>& rects, const BrushHolder* brush);
    void GradientFill(
        const std::vector<TRIVERTEX>& vertices, const std::vector<ULONG>& mesh, ULONG mode);

    // --- Paths ---
    void BeginPath();
    void EndPath() { m_state.inPath = false; }
    void CloseFigure();
    void AbortPath();
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(int mode);

    // --- Clipping ---
    void IntersectClipRect(RECT box);
    void ExcludeClipRect(RECT box);
    void OffsetClip(double dx, double dy);
    // Rectangles in the metafile's device units (enhanced metafiles), combined by mode; mode
    // RGN_COPY with none gives back the clip the DC had.
    void SelectClipDeviceRects(const std::vector<RECT>& rects, int mode);
    // Rectangles in logical units (Windows metafile regions).
    void SelectClipLogicalRects(const std::vector<RECT>& rects);

private:
    struct Figure {
        std::vector<POINT> points; // DC logical
        bool closed = false;
    };
    struct PageState {
        int mapMode = MM_TEXT;
        PointD windowOrg, viewportOrg;
        PointD windowExt { 1, 1 }, viewportExt { 1, 1 };
    };
    struct State {
        PageState page;
        Affine world;
        MetaPen pen;
        std::shared_ptr<BrushHolder> brush;
        MetaFont font;
        PointD position; // logical
        bool clockwise = false;
        bool inPath = false;
    };

    Affine Map() const; // logical -> DC logical, as things stand
    POINT ToDc(PointD p) const;
    std::vector<POINT> ToDc(const std::vector<PointD>& points) const;
    bool Prepare(bool pen, bool brush, bool font);
    HPEN RealPen();
    HFONT RealFont();
    void ClearCache();
    bool Spend(const std::vector<POINT>& points, int margin = 0);
    bool SpendBox(RECT box);
    // Draws figures (DC logical) with the pen and, for closed ones, the brush; or adds them
    // to the path being made.
    void Emit(std::vector<Figure> figures, bool fill);
    // Figures of counts[k] points each, one after another, closed (and filled) or open.
    void EmitFigures(
        const std::vector<PointD>& points, const std::vector<DWORD>& counts, bool closed);
    void StrokeFigures(const std::vector<Figure>& figures);
    void FillFigures(const std::vector<Figure>& figures);
    std::vector<PointD> EllipsePoints(RECT box) const; // logical, closed ring
    std::vector<PointD> ArcPoints(RECT box, PointD start, PointD end, bool whole) const;
    bool CheckDib(const BYTE* bmi, size_t bmiSize, size_t bitsSize, LONG* width, LONG* height);
    // A checked DIB copied top-down into 32-bit pixels (with its own alpha when asked and it
    // has one), and its destination on the DC.
    struct DibCopy {
        MemoryBitmap pixels;
        BITMAPINFOHEADER header {};
        RECT dest {};
        bool alpha = false;
        LONG Top(const RECT& source) const;
    };
    bool CopyDib(RECT dest, const BYTE* bmi, size_t bmiSize, const BYTE* bits, size_t bitsSize,
        bool keepAlpha, DibCopy* out);
    HBITMAP DibBitmap(const BYTE* bmi, const BYTE* bits, LONG width, LONG height);
    RECT DcRect(RECT box) const; // logical box -> DC logical (axes kept: exact; else its box)
    HRGN DeviceRegion(const std::vector<RECT>& dcRects) const; // DC logical -> DC device
    void ApplyClipRegion(HRGN region, int mode);

    HDC m_dc = nullptr;
    bool m_ready = false;
    bool m_stopped = false;
    int m_baseSave = 0;
    size_t m_records = 0;
    uint64_t m_pixelsLeft = 0;
    size_t m_pathPoints = 0;
    Affine m_deviceToDc;
    double m_devicePerMmX = 96 / 25.4;
    double m_devicePerMmY = 96 / 25.4;
    HRGN m_initialClip = nullptr; // device units; null when the DC had none
    std::vector<MetaObject> m_objects;
    State m_state;
    std::vector<State> m_saved;
    std::vector<Figure> m_path;
    bool m_pathOpen = false; // the last figure of the path takes more points
    std::map<std::tuple<int, LONG, COLORREF>, HPEN> m_pens;
    std::map<std::string, HFONT> m_fonts;
};

} // namespace glimmora::gdi

namespace glimmora::gdi {

// Single-byte text of the Western code page (bytes 0x80 and up are Latin-1 here) as UTF-8,
// up to n bytes or a zero byte.
std::string LatinText(const BYTE* bytes, size_t n);

// The record loops (emf_records.cpp, wmf_records.cpp): every record of the bytes played
// through the player, checked against its size and the bytes'. False when the records are
// damaged or a bound stopped them.
bool PlayEnhancedRecords(MetafilePlayer& player, const BYTE* data, size_t size);
bool PlayWindowsRecords(MetafilePlayer& player, const BYTE* data, size_t size);
// The header of enhanced metafile bytes, checked; false when they are not one.
bool ReadEnhancedHeader(const BYTE* data, size_t size, ENHMETAHEADER* header);
// Windows metafile bytes: where the records start (after a placeable header) and that
// header's box and units an inch; false when they are not a metafile.
bool ReadWindowsHeader(
    const BYTE* data, size_t size, size_t* recordsAt, RECT* box, UINT* unitsPerInch);

} // namespace glimmora::gdi
