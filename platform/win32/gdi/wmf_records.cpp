// platform/win32/gdi/wmf_records.cpp
//
// Windows metafile records decoded into the player's calls. A file may start with the
// 22-byte placeable header (key 0x9AC6CDD7, handle, box as left, top, right, bottom, units an
// inch, reserved, checksum); then the 18-byte metafile header (type 1 or 2, header size 9
// words, version, size in words, object count, largest record, unused). Each record is its
// size in 16-bit words (at least 3), its function and its parameters, which come in the
// reverse order of the drawing call's arguments; coordinates are 16-bit. A record past its
// own size or the file's ends playback as damaged; functions without drawing here are passed
// over. Objects take the first free slot of the table, as the platform numbers them.
#include "platform/win32/gdi/internal/metafile_player.h"

#include <cmath>
#include <cstring>

namespace glimmora::gdi {

namespace {

struct Params {
    const BYTE* data; // the parameters, after size and function
    size_t size;
    bool ok = true;

    WORD U16(size_t i)
    {
        if (i * 2 + 2 > size) {
            ok = false;
            return 0;
        }
        return WORD(data[i * 2] | data[i * 2 + 1] << 8);
    }
    SHORT I16(size_t i) { return SHORT(U16(i)); }
    DWORD U32(size_t i) { return DWORD(U16(i)) | DWORD(U16(i + 1)) << 16; }
    double D(size_t i) { return double(I16(i)); }
    // Bytes from word i on, n of them; null when they are not all there.
    const BYTE* Bytes(size_t i, size_t n)
    {
        if (i * 2 > size || n > size - i * 2) {
            ok = false;
            return nullptr;
        }
        return data + i * 2;
    }
    size_t Words() const { return size / 2; }
};

// The placeable header's checksum: the XOR of its first ten words.
bool PlaceableChecksumOk(const BYTE* d)
{
    WORD sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= WORD(d[i * 2] | d[i * 2 + 1] << 8);
    return sum == WORD(d[20] | d[21] << 8);
}

RECT Box(double left, double top, double right, double bottom)
{
    return RECT { LONG(left), LONG(top), LONG(right), LONG(bottom) };
}

void Poly(MetafilePlayer& player, Params& p, bool polygon)
{
    const WORD count = p.U16(0);
    std::vector<PointD> points;
    for (WORD i = 0; i < count && p.ok; ++i)
        points.push_back({ p.D(1 + i * 2), p.D(2 + i * 2) });
    if (!p.ok)
        return;
    if (polygon)
        player.Polygon(points);
    else
        player.Polyline(points);
}

void PolyPolygon(MetafilePlayer& player, Params& p)
{
    const WORD polygons = p.U16(0);
    std::vector<DWORD> counts;
    size_t total = 0;
    for (WORD i = 0; i < polygons && p.ok; ++i) {
        counts.push_back(p.U16(1 + i));
        total += counts.back();
    }
    std::vector<PointD> points;
    const size_t at = 1 + size_t(polygons);
    for (size_t i = 0; i < total && p.ok; ++i)
        points.push_back({ p.D(at + i * 2), p.D(at + i * 2 + 1) });
    if (p.ok)
        player.PolyPolygon(points, counts);
}

void CreateFont(MetafilePlayer& player, Params& p)
{
    MetaObject object;
    object.kind = MetaObject::Kind::Font;
    LOGFONT& lf = object.font.lf;
    lf.lfHeight = p.I16(0);
    lf.lfWidth = p.I16(1);
    lf.lfEscapement = p.I16(2);
    lf.lfOrientation = p.I16(3);
    lf.lfWeight = p.I16(4);
    const BYTE* bytes = p.Bytes(5, 8);
    if (!p.ok)
        return;
    lf.lfItalic = bytes[0];
    lf.lfUnderline = bytes[1];
    lf.lfStrikeOut = bytes[2];
    lf.lfCharSet = bytes[3];
    lf.lfOutPrecision = bytes[4];
    lf.lfClipPrecision = bytes[5];
    lf.lfQuality = bytes[6];
    lf.lfPitchAndFamily = bytes[7];
    const size_t faceBytes = std::min<size_t>(LF_FACESIZE - 1, p.size > 18 ? p.size - 18 : 0);
    const std::string face = faceBytes ? LatinText(p.data + 18, faceBytes) : std::string();
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    player.AddObject(std::move(object));
}

// A DIB that fills the rest of a record from word `at` on: its header tells its colours,
// the rest are its bits.
bool DibFrom(
    Params& p, size_t at, const BYTE** bmi, size_t* bmiSize, const BYTE** bits, size_t* bitsSize)
{
    if (at * 2 + sizeof(BITMAPINFOHEADER) > p.size)
        return false;
    const BYTE* d = p.data + at * 2;
    const size_t n = p.size - at * 2;
    BITMAPINFOHEADER h;
    std::memcpy(&h, d, sizeof(h));
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > n)
        return false;
    const size_t colours = h.biBitCount <= 8
        ? (h.biClrUsed ? h.biClrUsed : (size_t(1) << h.biBitCount))
        : h.biClrUsed;
    if (colours > 256)
        return false;
    const size_t header = h.biSize + colours * 4;
    if (header > n)
        return false;
    *bmi = d;
    *bmiSize = header;
    *bits = d + header;
    *bitsSize = n - header;
    return true;
}

void CreateRegion(MetafilePlayer& player, Params& p)
{
    // nextInChain, type, count, size, scans, largest scan, box (4 words), then the scans:
    // count of x values, top, bottom, the (left, right) pairs, the count again.
    MetaObject object;
    object.kind = MetaObject::Kind::Region;
    object.region = std::make_shared<MetaRegion>();
    const WORD scans = p.U16(5);
    size_t at = 11;
    for (WORD s = 0; s < scans && p.ok && s < 16384; ++s) {
        const WORD xs = p.U16(at);
        const SHORT top = p.I16(at + 1), bottom = p.I16(at + 2);
        for (WORD k = 0; k + 1 < xs && p.ok; k += 2)
            object.region->rects.push_back(
                RECT { p.I16(at + 3 + k), top, p.I16(at + 4 + k), bottom });
        at += 4 + size_t(xs);
    }
    // A damaged region still holds its slot, so that later objects keep their numbers.
    if (!p.ok)
        object.region->rects.clear();
    player.AddObject(std::move(object));
}

void Blit(MetafilePlayer& player, Params& p, WORD function)
{
    // DIBBITBLT 0x0940: rop, ySrc, xSrc, height, width, yDest, xDest, DIB
    // DIBSTRETCHBLT 0x0B41: rop, srcHeight, srcWidth, ySrc, xSrc, height, width, yDest, xDest, DIB
    // STRETCHDIB 0x0F43: rop, usage, srcHeight, srcWidth, ySrc, xSrc, height, width, yDest,
    // xDest, DIB. The first two also come without a DIB (the record is then as many words
    // long as its function's high byte, plus the three of size and function): a reserved word
    // follows the operation, and the brush paints.
    const DWORD rop = p.U32(0);
    const bool noBitmap = function != 0x0F43 && p.Words() == size_t(function >> 8);
    size_t i = noBitmap || function == 0x0F43 ? 3 : 2;
    const bool stretch = function != 0x0940;
    double sh = 0, sw = 0;
    if (stretch) {
        sh = p.D(i), sw = p.D(i + 1);
        i += 2;
    }
    const double ySrc = p.D(i), xSrc = p.D(i + 1);
    const double h = p.D(i + 2), w = p.D(i + 3), yDest = p.D(i + 4), xDest = p.D(i + 5);
    if (!stretch)
        sh = h, sw = w;
    if (!p.ok)
        return;
    const RECT dest = Box(xDest, yDest, xDest + w, yDest + h);
    if (noBitmap) {
        player.PatBlt(dest, rop);
        return;
    }
    const BYTE *bmi = nullptr, *bits = nullptr;
    size_t bmiSize = 0, bitsSize = 0;
    if (DibFrom(p, i + 6, &bmi, &bmiSize, &bits, &bitsSize))
        player.DrawDib(
            dest, Box(xSrc, ySrc, xSrc + sw, ySrc + sh), bmi, bmiSize, bits, bitsSize, rop);
}

bool PlayRecord(MetafilePlayer& player, WORD function, Params& p, bool* end)
{
    HDC dc = player.Dc();
    switch (function) {
    case 0x0000:
        *end = true;
        break;
    case 0x0201:
        SetBkColor(dc, p.U32(0) & 0xFFFFFF);
        break;
    case 0x0102:
        SetBkMode(dc, p.U16(0));
        break;
    case 0x0103:
        player.SetMapMode(p.U16(0));
        break;
    case 0x0104:
        SetROP2(dc, p.U16(0));
        break;
    case 0x0106:
        SetPolyFillMode(dc, p.U16(0));
        break;
    case 0x0107:
        SetStretchBltMode(dc, p.U16(0));
        break;
    case 0x0209:
        SetTextColor(dc, p.U32(0) & 0xFFFFFF);
        break;
    case 0x020B:
        player.SetWindowOrg(p.D(1), p.D(0));
        break;
    case 0x020C:
        player.SetWindowExt(p.D(1), p.D(0));
        break;
    case 0x020D:
        player.SetViewportOrg(p.D(1), p.D(0));
        break;
    case 0x020E:
        player.SetViewportExt(p.D(1), p.D(0));
        break;
    case 0x020F:
        player.OffsetWindowOrg(p.D(1), p.D(0));
        break;
    case 0x0211:
        player.OffsetViewportOrg(p.D(1), p.D(0));
        break;
    case 0x0410:
        player.ScaleWindowExt(p.D(3), p.D(2), p.D(1), p.D(0));
        break;
    case 0x0412:
        player.ScaleViewportExt(p.D(3), p.D(2), p.D(1), p.D(0));
        break;
    case 0x0213:
        player.LineTo({ p.D(1), p.D(0) });
        break;
    case 0x0214:
        player.MoveTo({ p.D(1), p.D(0) });
        break;
    case 0x0415:
        player.ExcludeClipRect(Box(p.D(3), p.D(2), p.D(1), p.D(0)));
        break;
    case 0x0416:
        player.IntersectClipRect(Box(p.D(3), p.D(2), p.D(1), p.D(0)));
        break;
    case 0x0817:
    case 0x081A:
    case 0x0830: { // ARC, PIE, CHORD: yEnd, xEnd, yStart, xStart, box
        const PointD end { p.D(1), p.D(0) }, start { p.D(3), p.D(2) };
        const RECT box = Box(p.D(7), p.D(6), p.D(5), p.D(4));
        if (!p.ok)
            break;
        player.ArcFigure(function == 0x0817 ? MetafilePlayer::ArcKind::Arc
                : function == 0x081A        ? MetafilePlayer::ArcKind::Pie
                                            : MetafilePlayer::ArcKind::Chord,
            box, start, end);
        break;
    }
    case 0x0418:
        player.Ellipse(Box(p.D(3), p.D(2), p.D(1), p.D(0)));
        break;
    case 0x041B:
        player.Rectangle(Box(p.D(3), p.D(2), p.D(1), p.D(0)));
        break;
    case 0x061C: // ROUNDRECT: height, width, bottom, right, top, left
        player.RoundRect(Box(p.D(5), p.D(4), p.D(3), p.D(2)), p.D(1), p.D(0));
        break;
    case 0x061D: // PATBLT: rop, height, width, y, x
        player.PatBlt(Box(p.D(5), p.D(4), p.D(5) + p.D(3), p.D(4) + p.D(2)), p.U32(0));
        break;
    case 0x001E:
        player.SaveDC();
        break;
    case 0x0127:
        player.RestoreDC(p.I16(0));
        break;
    case 0x041F:
        player.SetPixel({ p.D(3), p.D(2) }, p.U32(0) & 0xFFFFFF);
        break;
    case 0x0220:
        player.OffsetClip(p.D(1), p.D(0));
        break;
    case 0x0521: { // TEXTOUT: length, the string (padded to words), y, x
        const WORD length = p.U16(0);
        const BYTE* text = p.Bytes(1, length);
        const size_t after = 1 + (size_t(length) + 1) / 2;
        const PointD at { p.D(after + 1), p.D(after) };
        if (p.ok)
            player.Text(at, LatinText(text, length), 0, nullptr);
        break;
    }
    case 0x0A32: { // EXTTEXTOUT: y, x, length, options, [rectangle], string, [advances]
        const PointD at { p.D(1), p.D(0) };
        const WORD length = p.U16(2), options = p.U16(3);
        size_t at16 = 4;
        RECT rect {};
        const bool hasRect = (options & 0x0006) != 0;
        if (hasRect) {
            rect = Box(p.D(4), p.D(5), p.D(6), p.D(7));
            at16 = 8;
        }
        const BYTE* text = p.Bytes(at16, length);
        if (p.ok)
            player.Text(at, LatinText(text, length), options, hasRect ? &rect : nullptr);
        break;
    }
    case 0x0324:
        Poly(player, p, true);
        break;
    case 0x0325:
        Poly(player, p, false);
        break;
    case 0x0538:
        PolyPolygon(player, p);
        break;
    case 0x0228: { // FILLREGION: brush, region
        const MetaObject* brush = player.Object(p.U16(1));
        const MetaObject* region = player.Object(p.U16(0));
        if (brush && region && brush->kind == MetaObject::Kind::Brush
            && region->kind == MetaObject::Kind::Region)
            player.FillRegion(region->region->rects, brush->brush.get());
        break;
    }
    case 0x012B: { // PAINTREGION
        const MetaObject* region = player.Object(p.U16(0));
        if (region && region->kind == MetaObject::Kind::Region)
            player.FillRegion(region->region->rects, nullptr);
        break;
    }
    case 0x012C: { // SELECTCLIPREGION: a region, or 0 for none
        const MetaObject* region = player.Object(p.U16(0));
        if (region && region->kind == MetaObject::Kind::Region)
            player.SelectClipLogicalRects(region->region->rects);
        else
            player.SelectClipDeviceRects({}, RGN_COPY);
        break;
    }
    case 0x012D:
        player.SelectObject(p.U16(0));
        break;
    case 0x012E:
        SetTextAlign(dc, p.U16(0));
        break;
    case 0x0940:
    case 0x0B41:
    case 0x0F43:
        Blit(player, p, function);
        break;
    case 0x0D33: { // SETDIBTODEV: usage, scans, start scan, ySrc, xSrc, height, width, yDest,
        // xDest, DIB
        const double ySrc = p.D(3), xSrc = p.D(4), h = p.D(5), w = p.D(6);
        const double yDest = p.D(7), xDest = p.D(8);
        const BYTE *bmi = nullptr, *bits = nullptr;
        size_t bmiSize = 0, bitsSize = 0;
        if (p.ok && DibFrom(p, 9, &bmi, &bmiSize, &bits, &bitsSize))
            player.DrawDib(Box(xDest, yDest, xDest + w, yDest + h),
                Box(xSrc, ySrc, xSrc + w, ySrc + h), bmi, bmiSize, bits, bitsSize, SRCCOPY);
        break;
    }
    case 0x01F0:
        player.DeleteObject(p.U16(0));
        break;
    case 0x02FA: { // CREATEPENINDIRECT: style, width (x, y), colour
        MetaObject object;
        object.kind = MetaObject::Kind::Pen;
        object.pen.style = p.U16(0) & 0x0F;
        if (object.pen.style > PS_INSIDEFRAME)
            object.pen.style = PS_SOLID;
        object.pen.width = std::abs(p.D(1));
        object.pen.color = p.U32(3) & 0xFFFFFF;
        if (p.ok)
            player.AddObject(std::move(object));
        break;
    }
    case 0x02FC: { // CREATEBRUSHINDIRECT: style, colour, hatch
        MetaObject object;
        object.kind = MetaObject::Kind::Brush;
        object.brush = std::make_shared<BrushHolder>();
        LOGBRUSH lb { p.U16(0), p.U32(1) & 0xFFFFFF, p.U16(3) };
        if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED)
            lb.lbStyle = BS_SOLID;
        object.brush->brush = CreateBrushIndirect(&lb);
        object.brush->owned = object.brush->brush != nullptr;
        player.AddObject(std::move(object));
        break;
    }
    case 0x02FB:
        CreateFont(player, p);
        break;
    case 0x0142: { // DIBCREATEPATTERNBRUSH: style, usage, DIB
        const BYTE *bmi = nullptr, *bits = nullptr;
        size_t bmiSize = 0, bitsSize = 0;
        MetaObject object;
        object.kind = MetaObject::Kind::Brush;
        if (DibFrom(p, 2, &bmi, &bmiSize, &bits, &bitsSize))
            object.brush = player.PatternBrush(bmi, bmiSize, bits, bitsSize);
        if (!object.brush) {
            object.brush = std::make_shared<BrushHolder>();
            object.brush->brush = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        }
        player.AddObject(std::move(object));
        break;
    }
    case 0x00F7:
    case 0x01F9: { // CREATEPALETTE, CREATEPATTERNBRUSH: they hold a slot
        MetaObject object;
        object.kind = function == 0x00F7 ? MetaObject::Kind::Palette : MetaObject::Kind::Brush;
        if (function == 0x01F9) {
            object.brush = std::make_shared<BrushHolder>();
            object.brush->brush = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
        }
        player.AddObject(std::move(object));
        break;
    }
    case 0x06FF:
        CreateRegion(player, p);
        break;
    default:
        break;
    }
    return p.ok;
}

} // namespace

bool ReadWindowsHeader(
    const BYTE* data, size_t size, size_t* recordsAt, RECT* box, UINT* unitsPerInch)
{
    if (!data)
        return false;
    size_t at = 0;
    const bool placeable = size >= 22 && std::memcmp(data, "\xD7\xCD\xC6\x9A", 4) == 0;
    if (placeable) {
        const auto s16 = [&](size_t o) { return SHORT(data[o] | data[o + 1] << 8); };
        if (box)
            *box = RECT { s16(6), s16(8), s16(10), s16(12) };
        if (unitsPerInch)
            *unitsPerInch = WORD(s16(14));
        if (!PlaceableChecksumOk(data) || WORD(s16(14)) == 0)
            return false;
        at = 22;
    }
    if (size < at + 18)
        return false;
    const BYTE* h = data + at;
    const WORD type = WORD(h[0] | h[1] << 8), words = WORD(h[2] | h[3] << 8);
    const WORD version = WORD(h[4] | h[5] << 8);
    if ((type != 1 && type != 2) || words != 9 || (version != 0x0100 && version != 0x0300))
        return false;
    if (recordsAt)
        *recordsAt = at + 18;
    if (!placeable) {
        if (box)
            *box = RECT {};
        if (unitsPerInch)
            *unitsPerInch = 0;
    }
    return true;
}

bool PlayWindowsRecords(MetafilePlayer& player, const BYTE* data, size_t size)
{
    size_t at = 0;
    if (!ReadWindowsHeader(data, size, &at, nullptr, nullptr))
        return false;
    bool end = false;
    while (!end && at + 6 <= size) {
        const DWORD words = DWORD(data[at]) | DWORD(data[at + 1]) << 8 | DWORD(data[at + 2]) << 16
            | DWORD(data[at + 3]) << 24;
        if (words < 3 || words > (size - at) / 2)
            return false;
        if (!player.CountRecord())
            return false;
        const WORD function = WORD(data[at + 4] | data[at + 5] << 8);
        Params p { data + at + 6, size_t(words) * 2 - 6 };
        if (!PlayRecord(player, function, p, &end) || player.Stopped())
            return false;
        at += size_t(words) * 2;
    }
    return true;
}

} // namespace glimmora::gdi
