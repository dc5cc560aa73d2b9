// platform/win32/gdi/emf_records.cpp
//
// Enhanced metafile records decoded into the player's calls. Each record is 8 bytes of type
// and size (a multiple of 4, at least 8, within the file) and its fields; a field or an
// array past the record's size ends playback as damaged. The table below names the records
// that draw or change what drawing does; every other one is passed over.
//
//   offset  field
//   0       type (EMR_*)       4       size in bytes, this header included
//   8       fields of the type; points are 32-bit pairs (POINTL) or, in the "16" records,
//           16-bit pairs (POINTS); rectangles are left, top, right, bottom (RECTL)
#include "platform/win32/gdi/internal/metafile_player.h"

#include "platform/win32/kernel/kernel.h"

#include <cmath>
#include <cstring>

namespace glimmora::gdi {

namespace {

// Walks an enhanced metafile in memory and turns its records into calls on a MetafilePlayer.
// PlayEnhancedRecords checks the header, steps from record to record by their sizes and hands each
// to PlayRecord, whose switch calls the player directly or through a helper for records with
// arrays, text, bitmaps or objects. Fields are read through a view of the bytes that does not own
// them. Its ok flag is the shared state: a read past the end clears it for good, so a helper can
// read many fields, test ok once, and leave PlayRecord to report the damage.
struct Record {
    const BYTE* data;
    size_t size;
    bool ok = true;

    // Written as a subtraction so that a huge n from the file cannot wrap at + n. In a 20-byte
    // record Has(16, 4) passes and Has(17, 4) fails, with 3 bytes left. After one failure even
    // ranges that fit are refused, so the readers below give zero from then on.
    bool Has(size_t at, size_t n)
    {
        if (at > size || n > size - at)
            ok = false;
        return ok;
    }
    DWORD U32(size_t at)
    {
        if (!Has(at, 4))
            return 0;
        // Built byte by byte, low byte first, so the data needs no alignment: bytes 0x10, 0x27, 0,
        // 0 give 0x2710, which is 10000.
        return DWORD(data[at]) | DWORD(data[at + 1]) << 8 | DWORD(data[at + 2]) << 16
            | DWORD(data[at + 3]) << 24;
    }
    LONG I32(size_t at) { return LONG(U32(at)); }
    WORD U16(size_t at) { return Has(at, 2) ? WORD(data[at] | data[at + 1] << 8) : 0; }
    SHORT I16(size_t at) { return SHORT(U16(at)); }
    float F32(size_t at)
    {
        const DWORD bits = U32(at);
        float v;
        std::memcpy(&v, &bits, 4);
        // An infinity or NaN becomes zero without clearing ok, so it cannot spread through a
        // transform or an angle.
        return std::isfinite(v) ? v : 0.0f;
    }
    RECT Rect(size_t at) { return RECT { I32(at), I32(at + 4), I32(at + 8), I32(at + 12) }; }
    PointD Point(size_t at) { return PointD { double(I32(at)), double(I32(at + 4)) }; }
    // A part [offset, offset + length) of the record, or null when it does not lie inside.
    const BYTE* Part(DWORD offset, DWORD length)
    {
        // A zero length means the part is absent: null comes back and ok is left alone. A non-zero
        // length that does not fit also gives null but clears ok, which is how callers tell a
        // missing bitmap from a damaged record.
        return length && Has(offset, length) ? data + offset : nullptr;
    }
};

std::vector<PointD> Points(Record& r, size_t at, DWORD count, bool small)
{
    std::vector<PointD> points;
    const size_t unit = small ? 4 : 8;
    // An array that runs past the record clears ok. A count that fits but is above kPointsPerCall
    // gives an empty list and leaves ok set.
    if (!r.Has(at, size_t(count) * unit) || count > MetafileLimits::kPointsPerCall)
        return points;
    points.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        const size_t p = at + i * unit;
        points.push_back(small ? PointD { double(r.I16(p)), double(r.I16(p + 2)) } : r.Point(p));
    }
    return points;
}

Affine Xform(Record& r, size_t at)
{
    return Affine { r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16),
        r.F32(at + 20) };
}

// RGNDATA: a 32-byte header (size, type 1, count, size of the rectangles, bounds), then the
// rectangles.
std::vector<RECT> RegionRects(Record& r, size_t at, DWORD length)
{
    std::vector<RECT> rects;
    // A length too short for the header gives an empty list without clearing ok; one that reaches
    // past the record clears it.
    if (length < 32 || !r.Has(at, length))
        return rects;
    const DWORD count = r.U32(at + 8);
    // The rectangles must fit the part's own length, not just the record. With length 64, 32 bytes
    // remain and two rectangles fit; a count of 3 needs 48 and marks the record damaged.
    if (count > 16384 || size_t(count) * 16 > length - 32) {
        r.ok = false;
        return rects;
    }
    for (DWORD i = 0; i < count; ++i)
        rects.push_back(r.Rect(at + 32 + i * 16));
    return rects;
}

// A pen of a LOGPEN or of an extended pen's fields.
MetaPen Pen(DWORD style, double width, COLORREF colour)
{
    MetaPen pen;
    // The low four bits are the line style; the higher bits of an extended pen's style hold its
    // type, caps and joins. Values 7 to 15 fall back to solid.
    pen.style = int(style & 0x0F);
    if (pen.style > PS_INSIDEFRAME)
        pen.style = PS_SOLID;
    pen.width = width < 0 ? -width : width;
    pen.color = colour & 0x00FFFFFF;
    return pen;
}

// The offset is from the record's start and count is in 16-bit units. A count of zero or above
// 65536 returns before the range check and leaves ok alone; a string outside the record clears it.
std::string Utf16Text(Record& r, DWORD offset, DWORD count)
{
    if (count == 0 || count > 65536 || !r.Has(offset, size_t(count) * 2))
        return {};
    std::vector<WCHAR> wide(count);
    for (DWORD i = 0; i < count; ++i)
        wide[i] = WCHAR(r.U16(offset + i * 2));
    // The first call has no buffer and measures, the second fills a string of that size. The
    // number of units is passed explicitly, so the record needs no terminator. A failed conversion
    // gives an empty text.
    const int n = WideCharToMultiByte(0, 0, wide.data(), int(count), nullptr, 0, nullptr, nullptr);
    std::string text(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(0, 0, wide.data(), int(count), text.data(), n, nullptr, nullptr);
    return text;
}

std::string LatinTextAt(Record& r, DWORD offset, DWORD count)
{
    if (count == 0 || count > 65536 || !r.Has(offset, count))
        return {};
    return LatinText(r.data + offset, count);
}

// A bitmap record's source DIB: its header and colours, then its bits.
struct Dib {
    const BYTE* bmi = nullptr;
    size_t bmiSize = 0;
    const BYTE* bits = nullptr;
    size_t bitsSize = 0;
};
// The four fields are the offset and size of the header, then of the bits. The pointers lead into
// the record, so a Dib is usable only as long as the metafile's memory. A size is zeroed with its
// pointer, so the two cannot disagree.
Dib DibAt(Record& r, size_t fields)
{
    Dib dib;
    const DWORD offBmi = r.U32(fields), cbBmi = r.U32(fields + 4);
    const DWORD offBits = r.U32(fields + 8), cbBits = r.U32(fields + 12);
    dib.bmi = r.Part(offBmi, cbBmi);
    dib.bmiSize = dib.bmi ? cbBmi : 0;
    dib.bits = r.Part(offBits, cbBits);
    dib.bitsSize = dib.bits ? cbBits : 0;
    return dib;
}

// The sums are made in 64 bits because x + w from a file can exceed a LONG, and signed overflow is
// undefined. A negative extent is kept: x 10 with w -4 gives left 10 and right 6.
RECT Box(LONG x, LONG y, LONG w, LONG h)
{
    return RECT { x, y, LONG(int64_t(x) + w), LONG(int64_t(y) + h) };
}

// One check covers bytes 8 to 103, which lets the single-byte fields below be read straight from
// data. A shorter record clears ok and leaves the slot as it was.
void CreateFontW(MetafilePlayer& player, Record& r)
{
    // ihFont, then a LOGFONTW: 28 bytes as LOGFONT's numbers, then 32 UTF-16 face units.
    if (!r.Has(8, 4 + 28 + 64))
        return;
    MetaObject object;
    object.kind = MetaObject::Kind::Font;
    LOGFONT& lf = object.font.lf;
    lf.lfHeight = r.I32(12);
    lf.lfWidth = r.I32(16);
    lf.lfEscapement = r.I32(20);
    lf.lfOrientation = r.I32(24);
    lf.lfWeight = r.I32(28);
    lf.lfItalic = r.data[32];
    lf.lfUnderline = r.data[33];
    lf.lfStrikeOut = r.data[34];
    lf.lfCharSet = r.data[35];
    lf.lfOutPrecision = r.data[36];
    lf.lfClipPrecision = r.data[37];
    lf.lfQuality = r.data[38];
    lf.lfPitchAndFamily = r.data[39];
    DWORD units = 0;
    // The name may fill all 32 units with no zero after it, so the count stops at either. The last
    // unit starts at 40 + 31 * 2 = 102, the final two bytes of the checked range.
    while (units < 32 && r.U16(40 + units * 2) != 0)
        ++units;
    const std::string face = Utf16Text(r, 40, units);
    // A name can be longer in bytes than it was in units, so the copy is cut at the size of
    // lfFaceName.
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    player.SetObject(r.U32(8), std::move(object));
}

void Text(MetafilePlayer& player, Record& r, bool wide)
{
    // Bounds, graphics mode, x and y scale, then EMRTEXT: reference, count, string offset,
    // options, rectangle, offset of the advances.
    const PointD at = r.Point(36);
    // The string offset is from the record's start, not from the EMRTEXT fields. The advances are
    // not read, so spacing is left to the player.
    const DWORD count = r.U32(44), offset = r.U32(48), options = r.U32(52);
    const RECT rect = r.Rect(56);
    if (!r.ok)
        return;
    const std::string text = wide ? Utf16Text(r, offset, count) : LatinTextAt(r, offset, count);
    // The rectangle is passed only when bit 0x0002 or 0x0004 of the options is set; otherwise its
    // fields are ignored.
    player.Text(at, text, options, (options & 0x0006) ? &rect : nullptr);
}

void Record16Or32Poly(MetafilePlayer& player, Record& r, DWORD type)
{
    const bool small = type >= 85;
    // The 16-bit forms are numbered 83 above the 32-bit ones: 85 becomes 2 and 89 becomes 6, so
    // one switch serves both.
    const DWORD kind = small ? type - 83 : type; // 2 POLYBEZIER ... 6 POLYLINETO
    const std::vector<PointD> points = Points(r, 28, r.U32(24), small);
    if (!r.ok)
        return;
    switch (kind) {
    case 2:
        player.PolyBezier(points);
        break;
    case 3:
        player.Polygon(points);
        break;
    case 4:
        player.Polyline(points);
        break;
    case 5:
        player.PolyBezierTo(points);
        break;
    case 6:
        player.PolylineTo(points);
        break;
    default:
        break;
    }
}

// The number of figures is at 24, the number of points at 28, then one count a figure, then the
// points. Figures of 3 and 4 points have a total of 7, and their points begin at 32 + 2 * 4 = 40.
void PolyPoly(MetafilePlayer& player, Record& r, bool small, bool polygons)
{
    const DWORD figures = r.U32(24), total = r.U32(28);
    // The whole array of counts is checked before the loop, so a false number of figures cannot
    // make it grow a list the record does not back.
    if (figures > MetafileLimits::kPointsPerCall || !r.Has(32, size_t(figures) * 4))
        return;
    std::vector<DWORD> counts;
    uint64_t sum = 0;
    for (DWORD i = 0; i < figures; ++i) {
        counts.push_back(r.U32(32 + i * 4));
        sum += counts.back();
    }
    // The sum is kept in 64 bits, so counts that would wrap round to the total in 32 bits are
    // still caught. A mismatch drops this record, but ok stays set and playback goes on.
    if (sum != total)
        return;
    const std::vector<PointD> points = Points(r, 32 + size_t(figures) * 4, total, small);
    if (!r.ok)
        return;
    if (polygons)
        player.PolyPolygon(points, counts);
    else
        player.PolyPolyline(points, counts);
}

void StretchBlt(MetafilePlayer& player, Record& r, DWORD type)
{
    // BITBLT (76), STRETCHBLT (77), ALPHABLEND (114), TRANSPARENTBLT (116): bounds, the
    // destination box, the raster operation (or blend, or colour), the source origin, its
    // transform and background, then usage and the DIB; the stretching ones add the source
    // size.
    const RECT dest = Box(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
    const DWORD rop = r.U32(40);
    const LONG xSrc = r.I32(44), ySrc = r.I32(48);
    const Dib dib = DibAt(r, 84);
    // BITBLT copies one to one and has no source size, so it takes the destination's. Offsets 100
    // and 104 are read for the other types only, as in a BITBLT record they may lie past the end
    // and would clear ok.
    LONG cxSrc = dest.right - dest.left, cySrc = dest.bottom - dest.top;
    if (type != 76) {
        cxSrc = r.I32(100);
        cySrc = r.I32(104);
    }
    if (!r.ok)
        return;
    const RECT source = Box(xSrc, ySrc, cxSrc, cySrc);
    if (type == 114) {
        // The field at 40 holds the blend's four bytes, lowest first: 0x01FF0000 gives operation
        // 0, flags 0, constant alpha 255 and alpha format 1.
        BLENDFUNCTION blend { BYTE(rop), BYTE(rop >> 8), BYTE(rop >> 16), BYTE(rop >> 24) };
        player.AlphaDib(dest, source, dib.bmi, dib.bmiSize, dib.bits, dib.bitsSize, blend);
    } else if (type == 116) {
        // For this type the same field is the source colour to leave out, not a raster operation.
        player.TransparentDib(dest, source, dib.bmi, dib.bmiSize, dib.bits, dib.bitsSize, rop);
    } else if (!dib.bmi) {
        // A null header with ok still set means a record without a source, so the operation fills
        // the destination.
        player.PatBlt(dest, rop);
    } else {
        player.DrawDib(dest, source, dib.bmi, dib.bmiSize, dib.bits, dib.bitsSize, rop);
    }
}

void StretchDiBits(MetafilePlayer& player, Record& r)
{
    const LONG xDest = r.I32(24), yDest = r.I32(28);
    const RECT source = Box(r.I32(32), r.I32(36), r.I32(40), r.I32(44));
    const Dib dib = DibAt(r, 48);
    const DWORD rop = r.U32(68);
    // The destination's size comes last in the record, after the raster operation, far from its
    // corner at 24.
    const RECT dest = Box(xDest, yDest, r.I32(72), r.I32(76));
    if (r.ok)
        player.DrawDib(dest, source, dib.bmi, dib.bmiSize, dib.bits, dib.bitsSize, rop);
}

void SetDiBitsToDevice(MetafilePlayer& player, Record& r)
{
    // Unscaled: the source box drawn at the destination point; only whole DIBs (the usual
    // case: the band of scan lines is the whole picture) are drawn.
    const LONG xDest = r.I32(24), yDest = r.I32(28);
    const LONG xSrc = r.I32(32), ySrc = r.I32(36), cx = r.I32(40), cy = r.I32(44);
    const Dib dib = DibAt(r, 48);
    if (!r.ok)
        return;
    player.DrawDib(Box(xDest, yDest, cx, cy), Box(xSrc, ySrc, cx, cy), dib.bmi, dib.bmiSize,
        dib.bits, dib.bitsSize, SRCCOPY);
}

void GradientFillRecord(MetafilePlayer& player, Record& r)
{
    const DWORD vertices = r.U32(24), meshes = r.U32(28), mode = r.U32(32);
    // Counts above the limits or an unknown mode skip the record with ok still set. The limits
    // also keep meshes * per at or below 196608, well inside a DWORD.
    if (vertices > 65536 || meshes > 65536 || mode > GRADIENT_FILL_TRIANGLE)
        return;
    const DWORD per = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
    // A vertex takes 16 bytes and an index 4: 4 vertices and 2 triangles need 64 + 24 = 88 bytes
    // from offset 36.
    if (!r.Has(36, size_t(vertices) * 16 + size_t(meshes) * per * 4))
        return;
    std::vector<TRIVERTEX> v;
    for (DWORD i = 0; i < vertices; ++i) {
        const size_t at = 36 + i * 16;
        v.push_back(TRIVERTEX { r.I32(at), r.I32(at + 4), r.U16(at + 8), r.U16(at + 10),
            r.U16(at + 12), r.U16(at + 14) });
    }
    std::vector<ULONG> mesh;
    for (DWORD i = 0; i < meshes * per; ++i) {
        const ULONG index = r.U32(36 + size_t(vertices) * 16 + i * 4);
        // The player gets these as positions in v, so one index outside it drops the whole
        // gradient.
        if (index >= vertices)
            return;
        mesh.push_back(index);
    }
    player.GradientFill(v, mesh, mode);
}

// One record; false when it is damaged or the end of the metafile.
bool PlayRecord(MetafilePlayer& player, Record& r, DWORD type, bool* end)
{
    // Simple cases call the player at once: a field past the end reads as zero, and the false
    // returned at the bottom then ends playback. The return value reports damage only; the end of
    // the metafile is told through end, with r.ok still true.
    HDC dc = player.Dc();
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: // POLYBEZIER .. POLYLINETO
    case 85:
    case 86:
    case 87:
    case 88:
    case 89: // their 16-bit forms
        Record16Or32Poly(player, r, type);
        break;
    case 7:
        PolyPoly(player, r, false, false);
        break; // POLYPOLYLINE
    case 8:
        PolyPoly(player, r, false, true);
        break; // POLYPOLYGON
    case 90:
        PolyPoly(player, r, true, false);
        break;
    case 91:
        PolyPoly(player, r, true, true);
        break;
    case 9:
        player.SetWindowExt(r.I32(8), r.I32(12));
        break;
    case 10:
        player.SetWindowOrg(r.I32(8), r.I32(12));
        break;
    case 11:
        player.SetViewportExt(r.I32(8), r.I32(12));
        break;
    case 12:
        player.SetViewportOrg(r.I32(8), r.I32(12));
        break;
    case 14:
        *end = true;
        break; // EOF
    case 15:
        player.SetPixel(r.Point(8), r.U32(16) & 0xFFFFFF);
        break;
    case 17:
        player.SetMapMode(int(r.U32(8)));
        break;
    case 18:
        // This setting and the similar ones below go straight to the DC, while mapping, clip, path
        // and object records go through the player.
        SetBkMode(dc, int(r.U32(8)));
        break;
    case 19:
        SetPolyFillMode(dc, int(r.U32(8)));
        break;
    case 20:
        SetROP2(dc, int(r.U32(8)));
        break;
    case 21:
        SetStretchBltMode(dc, int(r.U32(8)));
        break;
    case 22:
        SetTextAlign(dc, r.U32(8));
        break;
    case 24:
        SetTextColor(dc, r.U32(8) & 0xFFFFFF);
        break;
    case 25:
        SetBkColor(dc, r.U32(8) & 0xFFFFFF);
        break;
    case 26:
        player.OffsetClip(r.I32(8), r.I32(12));
        break;
    case 27:
        player.MoveTo(r.Point(8));
        break;
    case 29:
        player.ExcludeClipRect(r.Rect(8));
        break;
    case 30:
        player.IntersectClipRect(r.Rect(8));
        break;
    case 31:
        player.ScaleViewportExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        break;
    case 32:
        player.ScaleWindowExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
        break;
    case 33:
        player.SaveDC();
        break;
    case 34:
        player.RestoreDC(r.I32(8));
        break;
    case 35:
        player.SetWorldTransform(Xform(r, 8));
        break;
    case 36:
        player.ModifyWorldTransform(Xform(r, 8), r.U32(32));
        break;
    case 37: { // SELECTOBJECT: a table slot, or a stock object with the high bit
        // 0x80000007 selects stock object 7, while plain 7 selects slot 7 of the metafile's own
        // table.
        const DWORD index = r.U32(8);
        if (index & 0x80000000u)
            player.SelectStock(index & 0x7FFFFFFFu);
        else
            player.SelectObject(index);
        break;
    }
    case 38: { // CREATEPEN: slot, LOGPEN (style, width as a point, colour)
        MetaObject object;
        object.kind = MetaObject::Kind::Pen;
        // The width is the x of the point at 16; its y at 20 is not used.
        object.pen = Pen(r.U32(12), r.I32(16), r.U32(24));
        if (r.ok)
            player.SetObject(r.U32(8), std::move(object));
        break;
    }
    case 39: { // CREATEBRUSHINDIRECT: slot, style, colour, hatch
        MetaObject object;
        object.kind = MetaObject::Kind::Brush;
        object.brush = std::make_shared<BrushHolder>();
        LOGBRUSH lb { r.U32(12), r.U32(16) & 0xFFFFFF, r.U32(20) };
        // CreateBrushIndirect returns null for other styles, so they become solid in the record's
        // colour. A hatch number it refuses still gives null, and the slot then gets a holder with
        // no brush and owned false.
        if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED)
            lb.lbStyle = BS_SOLID;
        object.brush->brush = CreateBrushIndirect(&lb);
        object.brush->owned = object.brush->brush != nullptr;
        if (r.ok)
            player.SetObject(r.U32(8), std::move(object));
        break;
    }
    case 40:
        player.DeleteObject(r.U32(8));
        break;
    case 41: // ANGLEARC
        player.AngleArc(r.Point(8), r.U32(16), r.F32(20), r.F32(24));
        break;
    case 42:
        player.Ellipse(r.Rect(8));
        break;
    case 43:
        player.Rectangle(r.Rect(8));
        break;
    case 44:
        player.RoundRect(r.Rect(8), r.I32(24), r.I32(28));
        break;
    case 45:
    case 46:
    case 47:
    case 55: { // ARC, CHORD, PIE, ARCTO
        const RECT box = r.Rect(8);
        const PointD start = r.Point(24), end = r.Point(32);
        // Tested before the call, since missing corners or points would read as zeros and draw a
        // false figure.
        if (!r.ok)
            break;
        const MetafilePlayer::ArcKind kind = type == 45 ? MetafilePlayer::ArcKind::Arc
            : type == 46                                ? MetafilePlayer::ArcKind::Chord
            : type == 47                                ? MetafilePlayer::ArcKind::Pie
                                                        : MetafilePlayer::ArcKind::ArcTo;
        player.ArcFigure(kind, box, start, end);
        break;
    }
    case 49: { // CREATEPALETTE: holds its slot; colours are never changed by a palette here
        MetaObject object;
        object.kind = MetaObject::Kind::Palette;
        player.SetObject(r.U32(8), std::move(object));
        break;
    }
    case 54:
        player.LineTo(r.Point(8));
        break;
    case 56: { // POLYDRAW: bounds, count, points, then one type byte a point
        const DWORD count = r.U32(24);
        const std::vector<PointD> points = Points(r, 28, count, false);
        // The type bytes need a check of their own before a pointer to them is formed. With 4
        // points they lie at 28 + 32 = 60 to 63.
        if (!r.ok || !r.Has(28 + size_t(count) * 8, count))
            break;
        const BYTE* types = r.data + 28 + size_t(count) * 8;
        player.PolyDraw(points, std::vector<BYTE>(types, types + count));
        break;
    }
    case 57:
        player.SetArcDirection(int(r.U32(8)));
        break;
    case 59:
        player.BeginPath();
        break;
    case 60:
        player.EndPath();
        break;
    case 61:
        player.CloseFigure();
        break;
    case 62:
        player.FillPath();
        break;
    case 63:
        player.StrokeAndFillPath();
        break;
    case 64:
        player.StrokePath();
        break;
    case 67:
        player.SelectClipPath(int(r.U32(8)));
        break;
    case 68:
        player.AbortPath();
        break;
    case 71: { // FILLRGN: bounds, data size, brush slot, region
        const DWORD length = r.U32(24);
        const MetaObject* brush = player.Object(r.U32(28));
        const std::vector<RECT> rects = RegionRects(r, 32, length);
        // The slot number comes from the file and may name a pen or nothing, so the kind is tested
        // too. In that case nothing is filled and playback goes on.
        if (r.ok && brush && brush->kind == MetaObject::Kind::Brush)
            player.FillRegion(rects, brush->brush.get());
        break;
    }
    case 74: { // PAINTRGN: bounds, data size, region
        const std::vector<RECT> rects = RegionRects(r, 28, r.U32(24));
        if (r.ok)
            player.FillRegion(rects, nullptr);
        break;
    }
    case 75: { // EXTSELECTCLIPRGN: data size, mode, region (device units)
        const DWORD length = r.U32(8);
        const int mode = int(r.U32(12));
        if (mode < RGN_AND || mode > RGN_COPY)
            break;
        // A length of zero is a record without a region: the player gets an empty list together
        // with the mode.
        const std::vector<RECT> rects = length ? RegionRects(r, 16, length) : std::vector<RECT> {};
        if (r.ok)
            player.SelectClipDeviceRects(rects, mode);
        break;
    }
    case 76:
    case 77:
    case 114:
    case 116:
        StretchBlt(player, r, type);
        break;
    case 80:
        SetDiBitsToDevice(player, r);
        break;
    case 81:
        StretchDiBits(player, r);
        break;
    case 82:
        CreateFontW(player, r);
        break;
    case 83:
        Text(player, r, false);
        break; // EXTTEXTOUTA
    case 84:
        Text(player, r, true);
        break; // EXTTEXTOUTW
    case 93:
    case 94: { // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT: slot, usage, the DIB
        const Dib dib = DibAt(r, 16);
        if (!r.ok)
            break;
        MetaObject object;
        object.kind = MetaObject::Kind::Brush;
        object.brush = player.PatternBrush(dib.bmi, dib.bmiSize, dib.bits, dib.bitsSize);
        // When no brush can be made, the slot keeps what it had and playback goes on.
        if (object.brush)
            player.SetObject(r.U32(8), std::move(object));
        break;
    }
    case 95: { // EXTCREATEPEN: slot, a DIB's place (for pattern pens), then style, width,
        // brush style, colour
        MetaObject object;
        object.kind = MetaObject::Kind::Pen;
        const DWORD style = r.U32(28);
        // The bitmap's place at 12 to 27 is not read, so a pattern pen keeps just its colour.
        object.pen = Pen(style, r.U32(32), r.U32(40));
        // A cosmetic pen is one pixel wide whatever the scale.
        if ((style & 0x00010000u) == 0)
            object.pen.width = 0;
        // A null brush leaves no visible line, so this overrides the line style and must follow
        // the call to Pen.
        if (r.U32(36) == BS_NULL)
            object.pen.style = PS_NULL;
        if (r.ok)
            player.SetObject(r.U32(8), std::move(object));
        break;
    }
    case 118:
        GradientFillRecord(player, r);
        break;
    default:
        break; // records that do not draw here
    }
    return r.ok;
}

} // namespace

bool ReadEnhancedHeader(const BYTE* data, size_t size, ENHMETAHEADER* header)
{
    Record r { data, size };
    // The size is tested before any field is read, and the last field used below ends at 84 + 4 =
    // 88.
    if (!data || size < 88 || r.U32(0) != 1 || r.U32(40) != ENHMETA_SIGNATURE)
        return false;
    const DWORD nSize = r.U32(4);
    // nSize is where the first record after the header starts, so it must be aligned and inside
    // the file. A longer header, such as 108 bytes, is accepted and its extra fields are not read.
    if (nSize < 88 || nSize > size || nSize % 4)
        return false;
    if (header) {
        // Zeroed first, so that members not filled below do not hold stray values. A caller that
        // wants only the check passes null.
        std::memset(header, 0, sizeof(*header));
        header->iType = 1;
        header->nSize = nSize;
        header->rclBounds = r.Rect(8);
        header->rclFrame = r.Rect(24);
        header->dSignature = ENHMETA_SIGNATURE;
        header->nVersion = r.U32(44);
        header->nBytes = r.U32(48);
        header->nRecords = r.U32(52);
        header->nHandles = r.U16(56);
        header->nDescription = r.U32(60);
        header->offDescription = r.U32(64);
        header->nPalEntries = r.U32(68);
        header->szlDevice = SIZE { r.I32(72), r.I32(76) };
        header->szlMillimeters = SIZE { r.I32(80), r.I32(84) };
    }
    return true;
}

bool PlayEnhancedRecords(MetafilePlayer& player, const BYTE* data, size_t size)
{
    ENHMETAHEADER header;
    if (!ReadEnhancedHeader(data, size, &header))
        return false;
    size_t at = header.nSize;
    bool end = false;
    // Playback ends at the EOF record or when fewer than 8 bytes are left; both return true. The
    // header's nBytes and nRecords are not consulted.
    while (!end && at + 8 <= size) {
        Record head { data + at, size - at };
        const DWORD type = head.U32(0), length = head.U32(4);
        // A length of at least 8 makes each step move forward, and the comparison with size - at
        // keeps it inside the file.
        if (length < 8 || length % 4 || length > size - at)
            return false;
        if (!player.CountRecord())
            return false;
        // A second view, limited to this record: head reaches to the end of the file, while a bad
        // offset in r cannot read from the next record.
        Record r { data + at, length };
        // What earlier records drew is not undone here.
        if (!PlayRecord(player, r, type, &end) || player.Stopped())
            return false;
        at += length;
    }
    return true;
}

} // namespace glimmora::gdi
