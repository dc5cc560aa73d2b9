// imagefile/formats/wpg_reader.cpp
//
// WordPerfect Graphics: record parse bounded by the file's length (a record that claims more
// bytes than the file holds is refused before anything is allocated for it), the drawing's
// size, and the version 1 renderer drawing through the GDI layer into a memory bitmap that the
// kit then takes.
#include "imagefile/formats/wpg_reader.h"

#include "imagefile/internal/tiff_byte_order.h"

#include "platform/imaging/kit_effects.h"
#include "platform/win32/gdi/gdi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// The two versions number their records differently, so the end record must be chosen by m_major.
constexpr BYTE kV1EndRecord = 16;
constexpr BYTE kV2EndRecord = 2;

DWORD DefaultDpi(DWORD dpi)
{
    return dpi ? dpi : 96;
}

// Little-endian numbers, as the TIFF readers read "II" files.
WORD WpgReaderWord(const BYTE* p)
{
    return imagefile::TiffWord(p, false);
}

DWORD WpgReaderDword(const BYTE* p)
{
    return imagefile::TiffDword(p, false);
}

// Reads exactly n bytes; false at the end of the file or on a read failure.
bool WpgReaderReadExact(HANDLE file, void* buffer, DWORD n)
{
    DWORD got = 0;
    return ReadFile(file, buffer, n, &got, nullptr) && got == n;
}

// A variable-width number: a byte; 255 = a 16-bit word follows; bit 15 of that word set = a
// second word follows and the number is 31 bits.
bool ReadVariable(HANDLE file, DWORD* value)
{
    // 200 is stored as C8, 300 as FF 2C 01 and 70000 as FF 01 80 70 11. *value is left alone when
    // a read fails.
    BYTE first = 0;
    if (!WpgReaderReadExact(file, &first, 1))
        return false;
    if (first != 255) {
        *value = first;
        return true;
    }
    BYTE word[2];
    if (!WpgReaderReadExact(file, word, 2))
        return false;
    const DWORD high = WpgReaderWord(word);
    if (!(high & 0x8000)) {
        *value = high;
        return true;
    }
    // In the long form the first word is the upper half, although the bytes within each word are
    // little-endian.
    if (!WpgReaderReadExact(file, word, 2))
        return false;
    *value = (high & 0x7FFF) << 16 | WpgReaderWord(word);
    return true;
}

// A move by zero bytes yields the current position without changing it. The result is -1 on
// failure, which Read's length check refuses because it is smaller than any length.
LONGLONG RemainingBytes(HANDLE file)
{
    LARGE_INTEGER size {}, position {}, zero {};
    if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, zero, &position, FILE_CURRENT))
        return -1;
    return size.QuadPart - position.QuadPart;
}

std::array<COLORREF, 256> MakeDefaultPalette()
{
    std::array<COLORREF, 256> palette {};
    // Spreads six-bit levels over eight bits so that both ends are exact: 0 stays 0, 21 becomes
    // 85, 42 becomes 170 and 63 becomes 252 + 3 = 255.
    auto widen = [](int v) { return v * 4 + v / 16; };
    auto rgb6 = [&](int r, int g, int b) { return RGB(widen(r), widen(g), widen(b)); };
    static const BYTE kFirst[16][3]
        = { { 0, 0, 0 }, { 0, 0, 42 }, { 0, 42, 0 }, { 0, 42, 42 }, { 42, 0, 0 }, { 42, 0, 42 },
              { 42, 21, 0 }, { 42, 42, 42 }, { 21, 21, 21 }, { 21, 21, 63 }, { 21, 63, 21 },
              { 21, 63, 63 }, { 63, 21, 21 }, { 63, 21, 63 }, { 63, 63, 21 }, { 63, 63, 63 } };
    for (int i = 0; i < 16; ++i)
        palette[size_t(i)] = rgb6(kFirst[i][0], kFirst[i][1], kFirst[i][2]);
    static const BYTE kGreys[16] = { 0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63 };
    for (int i = 0; i < 16; ++i)
        palette[size_t(16 + i)] = rgb6(kGreys[i], kGreys[i], kGreys[i]);
    // Each run walks the hue circle at one brightness and saturation: the levels a..e are
    // indexes 0..4 into the run's levels; (red, green, blue) per step.
    static const BYTE kSteps[24][3] = { { 0, 0, 4 }, { 1, 0, 4 }, { 2, 0, 4 }, { 3, 0, 4 },
        { 4, 0, 4 }, { 4, 0, 3 }, { 4, 0, 2 }, { 4, 0, 1 }, { 4, 0, 0 }, { 4, 1, 0 }, { 4, 2, 0 },
        { 4, 3, 0 }, { 4, 4, 0 }, { 3, 4, 0 }, { 2, 4, 0 }, { 1, 4, 0 }, { 0, 4, 0 }, { 0, 4, 1 },
        { 0, 4, 2 }, { 0, 4, 3 }, { 0, 4, 4 }, { 0, 3, 4 }, { 0, 2, 4 }, { 0, 1, 4 } };
    static const BYTE kRuns[9][5]
        = { { 0, 16, 31, 47, 63 }, { 31, 39, 47, 55, 63 }, { 45, 49, 54, 58, 63 },
              { 0, 7, 14, 21, 28 }, { 14, 17, 21, 24, 28 }, { 20, 22, 24, 26, 28 },
              { 0, 4, 8, 12, 16 }, { 8, 10, 12, 14, 16 }, { 11, 12, 13, 15, 16 } };
    // Entries 0..31 are filled above, and nine runs of 24 steps fill 32..247. In the first run,
    // step { 1, 0, 4 } picks levels 16, 0 and 63.
    size_t at = 32;
    for (const auto& run : kRuns)
        for (const auto& step : kSteps)
            palette[at++] = rgb6(run[step[0]], run[step[1]], run[step[2]]);
    // 248..255 stay black.
    return palette;
}

// The device context and the objects the drawing creates; everything created is deleted and
// the DC's own objects put back when it goes.
class WpgCanvas {
public:
    // Selecting the stock objects returns what the DC held before, kept for the destructor. The DC
    // must outlive the canvas.
    WpgCanvas(HDC dc)
        : m_dc(dc)
    {
        m_oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        m_oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        m_oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    }
    ~WpgCanvas()
    {
        // The old objects go back first, because a GDI object must not be deleted while it is
        // selected into a DC.
        SelectObject(m_dc, m_oldBrush);
        SelectObject(m_dc, m_oldPen);
        SelectObject(m_dc, m_oldFont);
        for (HGDIOBJ object : { m_brush, m_pen, m_font })
            if (object)
                DeleteObject(object);
    }
    // Stock objects are selected but never deleted.
    void Brush(HGDIOBJ brush, bool stock) { Replace(m_brush, brush, stock); }
    void Pen(HGDIOBJ pen, bool stock) { Replace(m_pen, pen, stock); }
    void Font(HFONT font) { Replace(m_font, reinterpret_cast<HGDIOBJ>(font), false); }

private:
    // Selects the new object before deleting the one it replaces, for the same reason as in the
    // destructor. If creation failed and fresh is null, the previous object stays in use. A stock
    // object leaves held null, so nothing tries to delete it later.
    void Replace(HGDIOBJ& held, HGDIOBJ fresh, bool stock)
    {
        if (!fresh)
            return;
        SelectObject(m_dc, fresh);
        if (held)
            DeleteObject(held);
        held = stock ? nullptr : fresh;
    }

    HDC m_dc;
    HGDIOBJ m_oldBrush, m_oldPen, m_oldFont;
    HGDIOBJ m_brush = nullptr, m_pen = nullptr, m_font = nullptr;
};

// Turns the drawing's units, 1200 to the inch, into pixels at dpi. height is the picture's height
// in pixels, needed by Y and Point; GetImageInfo passes 0 because it calls Length alone.
struct Converter {
    DWORD dpi;
    LONG height;
    // Adding half of 1200 rounds to the nearest pixel: 19 units at 96 dpi are 1.52 pixels and give
    // 2424 / 1200 = 2.
    int Length(LONGLONG units) const { return int((units * LONGLONG(dpi) + 600) / 1200); }
    // The drawing's y grows upwards and the bitmap's downwards. With a height of 96 pixels at 96
    // dpi, y = 0 gives 96 and y = 1200 gives 0.
    int Y(LONGLONG units) const { return int(height - Length(units)); }
    // Reads four bytes, x and then y. Callers check the record's length first.
    POINT Point(const BYTE* p) const
    {
        return { Length(WpgReaderWord(p)), Y(WpgReaderWord(p + 2)) };
    }
};

// Sets *stock when the brush is a stock object, which the canvas must not delete. Styles without a
// hatch or tint here, such as 1, 18 and anything above 28, give a solid brush of the plain colour.
HGDIOBJ MakeFillBrush(BYTE style, COLORREF colour, bool* stock)
{
    *stock = false;
    int hatch = -1;
    if (style == 0) {
        *stock = true;
        return GetStockObject(NULL_BRUSH);
    }
    if (style >= 2 && style <= 4)
        hatch = HS_BDIAGONAL;
    else if (style >= 5 && style <= 7)
        hatch = HS_FDIAGONAL;
    else if (style >= 8 && style <= 10)
        hatch = HS_VERTICAL;
    else if (style >= 20 && style <= 22)
        hatch = HS_HORIZONTAL;
    else if (style >= 23 && style <= 25)
        hatch = HS_CROSS;
    else if (style >= 26 && style <= 28)
        hatch = HS_DIAGCROSS;
    else if (style >= 11 && style <= 17) {
        // Tints: the colour mixed with white, k fifteenths of the colour.
        const int k = style - 5;
        // Style 11 gives k = 6, so a channel of 0 becomes 255 * 9 / 15 = 153. Style 17 gives k =
        // 12, much closer to the full colour.
        auto tint = [k](int c) { return BYTE((k * c + 255 * (15 - k)) / 15); };
        colour = RGB(tint(GetRValue(colour)), tint(GetGValue(colour)), tint(GetBValue(colour)));
    }
    // If the hatch brush cannot be made, the fill falls back to the solid brush below.
    if (hatch >= 0) {
        if (HBRUSH brush = CreateHatchBrush(hatch, colour))
            return reinterpret_cast<HGDIOBJ>(brush);
    }
    return reinterpret_cast<HGDIOBJ>(CreateSolidBrush(colour));
}

HFONT MakeTextFont(WORD typeface, int height)
{
    LOGFONT font {};
    // Starts from the GUI font, so whatever is not set below, such as weight and character set,
    // comes from it.
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    const char* face = typeface == 3568 ? "Courier New"
        : typeface == 6480              ? "Times New Roman"
                                        : nullptr; // 4432 and others keep the GUI font's face
    if (face) {
        // Clearing the name first, then copying at most LF_FACESIZE - 1 characters, leaves a
        // terminating zero in place.
        std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
        std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    }
    // A positive height asks GDI for a font by cell height, not by character height.
    font.lfHeight = height;
    return CreateFontIndirect(&font);
}

std::vector<POINT> ReadPoints(const WpgRecord& record, const Converter& convert, bool* enough)
{
    // *enough tells a record cut short from one that holds no points; both come back as an empty
    // list.
    std::vector<POINT> points;
    *enough = record.length >= 2;
    if (!*enough)
        return points;
    // The count is a 16-bit word, so 2 + 4 * n cannot overflow a DWORD. Three points need 14
    // bytes.
    const DWORD n = WpgReaderWord(record.data.get());
    *enough = record.length >= 2 + 4 * n;
    if (!*enough)
        return points;
    points.reserve(n);
    for (DWORD i = 0; i < n; ++i)
        points.push_back(convert.Point(record.data.get() + 2 + 4 * i));
    return points;
}

} // namespace

const COLORREF* DefaultWpgPalette()
{
    // Built at the first call and kept until the program ends, so the returned pointer stays
    // valid. Render works on a copy because a colour map may change entries.
    static const std::array<COLORREF, 256> palette = MakeDefaultPalette();
    return palette.data();
}

// Checks the header, then collects records in file order up to and including the end record, or
// just the first with firstOnly. Records gathered before a failure stay in m_records, so callers
// must go by the return code before using the object.
int WpgFile::Read(HANDLE file, BOOL firstOnly)
{
    // Resetting everything first lets one object read several files in turn.
    m_records.clear();
    m_major = 0;
    std::memset(m_header, 0, sizeof m_header);
    if (!WpgReaderReadExact(file, m_header, 16))
        return kWpgReadFailed;
    // Read as a little-endian number, the first four bytes are FF, 'W', 'P', 'C'.
    if (WpgReaderDword(m_header) != 0x435057FFu || m_header[8] != 1 || m_header[9] != 22)
        return kWpgNotWpg;
    if ((m_header[10] != 1 && m_header[10] != 2) || WpgReaderWord(m_header + 12) != 0)
        return kWpgUnsupported;
    m_major = m_header[10];
    DWORD headerSize = 16;
    // Version 2 has ten more header bytes, so its records cannot start before byte 26.
    if (m_major == 2) {
        if (!WpgReaderReadExact(file, m_header + 16, 10))
            return kWpgReadFailed;
        headerSize = 26;
    }
    const DWORD offset = WpgReaderDword(m_header + 4);
    // The header states where the records begin; a place inside the header itself is refused.
    if (offset < headerSize)
        return kWpgReadFailed;
    if (SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) != offset)
        return kWpgReadFailed;

    // The loop ends with any file: every pass consumes bytes, and at the end of the file version 1
    // supplies an end record while version 2 fails.
    for (;;) {
        WpgRecord record;
        // Version 1 records are a type byte, a length and the data. A file that stops between
        // records or within a record's header still yields a drawing, but missing record data are
        // a failure.
        if (m_major == 1) {
            if (!WpgReaderReadExact(file, &record.type, 1)) {
                record.type = kV1EndRecord; // the file's end stands for the end record
            } else if (RemainingBytes(file) == 0) {
                record.length = 0; // a lone type byte
            } else if (!ReadVariable(file, &record.length)) {
                record.type = kV1EndRecord; // a header cut short ends the drawing
                record.length = 0;
            }
        } else {
            // Version 2 records start with class and type bytes, then the extension and the length
            // as variable-width numbers. Here any missing part is a failure.
            BYTE head[2];
            if (!WpgReaderReadExact(file, head, 2) || !ReadVariable(file, &record.extension)
                || !ReadVariable(file, &record.length))
                return kWpgReadFailed;
            record.recordClass = head[0];
            record.type = head[1];
        }
        // A record of length 0 keeps a null data pointer, which is why the code that uses records
        // tests the length before it touches the data.
        if (record.length) {
            // A record longer than what is left of the file is refused before its data are
            // allocated, so that a damaged length cannot ask for gigabytes.
            const LONGLONG remaining = RemainingBytes(file);
            if (remaining < LONGLONG(record.length))
                return kWpgReadFailed;
            record.data.reset(new (std::nothrow) BYTE[record.length]);
            if (!record.data || !WpgReaderReadExact(file, record.data.get(), record.length))
                return kWpgReadFailed;
        }
        // Taken out before the move, so that the test below does not rely on a moved-from record.
        const BYTE type = record.type;
        m_records.push_back(std::move(record));
        if (firstOnly || type == (m_major == 1 ? kV1EndRecord : kV2EndRecord))
            return 0;
    }
}

// Needs just the first record, so a Read with firstOnly is enough before it. A dpi of 0 means 96,
// and *info is zeroed before the other checks, so it holds no old values after a failure.
int WpgFile::GetImageInfo(WpgImageInfo* info, DWORD dpi) const
{
    if (!info)
        return kWpgMissingArgument;
    std::memset(info, 0, sizeof *info);
    dpi = DefaultDpi(dpi);
    if (m_records.empty())
        return kWpgNoStartRecord;
    const WpgRecord& first = m_records.front();
    DWORD width = 0, height = 0;
    if (m_major == 1) {
        if (first.type != 15 || first.length < 6)
            return kWpgNoStartRecord;
        width = WpgReaderWord(first.data.get() + 2);
        height = WpgReaderWord(first.data.get() + 4);
    } else if (m_major == 2) {
        if (first.type != 1 || first.length < 23)
            return kWpgNoStartRecord;
        const BYTE* d = first.data.get();
        // Version 2 gives two corners instead of a size. The subtraction is cut to 16 bits so that
        // negative coordinates work: from -100, stored as 65436, to 1100 gives 1200.
        width = DWORD(WORD(WpgReaderWord(d + 9) - WpgReaderWord(d + 5)));
        height = DWORD(WORD(WpgReaderWord(d + 11) - WpgReaderWord(d + 7)));
    } else {
        return kWpgUnsupported;
    }
    const Converter convert { dpi, 0 };
    // 9600 units at 96 dpi give 768 pixels.
    info->width = DWORD(convert.Length(width));
    info->height = DWORD(convert.Length(height));
    info->bitsPerPixel = 24;
    info->xResolution = info->yResolution = info->resolution = dpi;
    info->version = DWORD(m_major);
    return 0;
}

// Draws the records in file order. Brush, pen, font, palette and text alignment set by one record
// hold for those after it until changed. Read must have been called without firstOnly, or just the
// start record would be there to draw.
int WpgFile::Render(KitBitmap* bitmap, DWORD dpi) const
{
    if (!bitmap)
        return kWpgMissingArgument;
    dpi = DefaultDpi(dpi);
    if (m_major != 1)
        return kWpgUnsupported;
    WpgImageInfo info {};
    if (const int rc = GetImageInfo(&info, dpi); rc != 0)
        return rc;
    const LONG width = LONG(info.width), height = LONG(info.height);
    // A tiny drawing can round to zero pixels. Both that and a size the kit does not allow are
    // refused before any GDI object is made.
    if (width <= 0 || height <= 0 || !KitIsSizeAllowed(width, height, 24))
        return kWpgReadFailed;

    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return kWpgReadFailed;
    HBITMAP surface = CreateCompatibleBitmap(dc, width, height); // white
    if (!surface) {
        DeleteDC(dc);
        return kWpgReadFailed;
    }
    HGDIOBJ oldSurface = SelectObject(dc, surface);
    // Keeps text and hatched fills from painting a background over what is already drawn.
    SetBkMode(dc, TRANSPARENT);

    int result = 0;
    {
        // The inner block ends the canvas's life before the surface is taken out and the DC
        // deleted; its destructor still needs the DC.
        WpgCanvas canvas(dc);
        const Converter convert { dpi, height };
        std::array<COLORREF, 256> palette {};
        std::copy_n(DefaultWpgPalette(), 256, palette.begin());
        // The first colour map that fits is used, and later ones are ignored.
        bool paletteSet = false;
        // Set by a text attributes record and used by the text records after it.
        int textRaise = 0;
        for (const WpgRecord& record : m_records) {
            const BYTE* d = record.data.get();
            const DWORD n = record.length;
            // Attribute and shape records that are too short are skipped, and so are unknown
            // types; the drawing goes on without them.
            switch (record.type) {
            case 1: // fill attributes
                if (n >= 2) {
                    bool stock = false;
                    // The palette index is a single byte, so it cannot leave the 256 entries. The
                    // colour is fixed when the brush is made, so a later colour map does not
                    // change this brush.
                    HGDIOBJ brush = MakeFillBrush(d[0], palette[d[1]], &stock);
                    canvas.Brush(brush, stock);
                }
                break;
            case 2: // line attributes
                if (n >= 4) {
                    // Style 0 draws no line and style 1 a solid one of the given width and colour;
                    // other styles become a thin black line. A width that rounds to 0, such as 5
                    // units at 96 dpi, still gives a pen one pixel wide.
                    if (d[0] == 0)
                        canvas.Pen(GetStockObject(NULL_PEN), true);
                    else if (d[0] == 1)
                        canvas.Pen(reinterpret_cast<HGDIOBJ>(CreatePen(PS_SOLID,
                                       convert.Length(WpgReaderWord(d + 2)), palette[d[1]])),
                            false);
                    else
                        canvas.Pen(
                            reinterpret_cast<HGDIOBJ>(CreatePen(PS_SOLID, 0, RGB(0, 0, 0))), false);
                }
                break;
            case 5: // line
                if (n >= 8) {
                    const POINT a = convert.Point(d), b = convert.Point(d + 4);
                    MoveToEx(dc, a.x, a.y, nullptr);
                    LineTo(dc, b.x, b.y);
                }
                break;
            case 6: // polyline
            case 8: { // polygon
                bool enough = false;
                const std::vector<POINT> points = ReadPoints(record, convert, &enough);
                if (enough && !points.empty()) {
                    if (record.type == 6)
                        Polyline(dc, points.data(), int(points.size()));
                    else
                        Polygon(dc, points.data(), int(points.size()));
                }
                break;
            }
            case 7: // rectangle: its corner (x, y) is the lower left one, y growing upwards
                if (n >= 8) {
                    const LONGLONG x = WpgReaderWord(d), y = WpgReaderWord(d + 2),
                                   w = WpgReaderWord(d + 4), h = WpgReaderWord(d + 6);
                    // The upper edge is y + h because y grows upwards. In a picture 288 pixels
                    // high at 96 dpi, y = 1200 and h = 1200 give a top of 96 and a bottom of 192.
                    Rectangle(dc, convert.Length(x), convert.Y(y + h), convert.Length(x + w),
                        convert.Y(y));
                }
                break;
            case 9: // ellipse; arcs and rotated ellipses are not drawn
                if (n >= 16) {
                    const LONGLONG cx = WpgReaderWord(d), cy = WpgReaderWord(d + 2),
                                   rx = WpgReaderWord(d + 4), ry = WpgReaderWord(d + 6);
                    const int start = WpgReaderWord(d + 10), end = WpgReaderWord(d + 12),
                              flags = WpgReaderWord(d + 14);
                    // Just an unflagged sweep of a full 360 degrees is drawn. The centre and radii
                    // are turned into the bounding box that Ellipse expects.
                    if (flags == 0 && end == start + 360)
                        Ellipse(dc, convert.Length(cx - rx), convert.Y(cy + ry),
                            convert.Length(cx + rx), convert.Y(cy - ry));
                }
                break;
            case 11:
            case 20: // embedded bitmaps are not drawn: the drawing fails as a whole
                result = kWpgUnsupported;
                break;
            case 12: // text
                if (n >= 6) {
                    // The stated length is cut to the bytes after the six-byte head, so TextOut
                    // does not read past the record.
                    const DWORD length = std::min<DWORD>(WpgReaderWord(d), n - 6);
                    const POINT at = convert.Point(d + 2);
                    TextOut(
                        dc, at.x, at.y - textRaise, reinterpret_cast<LPCSTR>(d + 6), int(length));
                }
                break;
            case 13: // text attributes
                if (n >= 22) {
                    const LONGLONG charHeight = WpgReaderWord(d + 2);
                    SetTextColor(dc, palette[d[19]]);
                    canvas.Font(MakeTextFont(WpgReaderWord(d + 14), convert.Length(charHeight)));
                    const UINT horizontal = d[17] == 1 ? TA_CENTER
                        : d[17] == 2                   ? TA_RIGHT
                                                       : TA_LEFT;
                    UINT vertical = TA_BASELINE;
                    textRaise = 0;
                    if (d[18] == 1) {
                        vertical = TA_TOP;
                        // Half the character height, rounded: 200 units at 96 dpi are 16 pixels,
                        // and this gives 19800 / 2400 = 8. With top alignment, raising the text by
                        // that much centres it on its point.
                        textRaise = int((charHeight * dpi + 600) / 2400);
                    } else if (d[18] == 2 || d[18] == 4) {
                        vertical = TA_TOP;
                    } else if (d[18] == 3) {
                        vertical = TA_BOTTOM;
                    }
                    SetTextAlign(dc, horizontal | vertical);
                }
                break;
            case 14: { // colour map
                if (n < 4) {
                    result = kWpgReadFailed;
                    break;
                }
                const DWORD start = WpgReaderWord(d), count = WpgReaderWord(d + 2);
                // Each entry takes three bytes. The count is a 16-bit word, so the sum cannot
                // overflow.
                if (n < 4 + 3 * count) {
                    result = kWpgReadFailed;
                    break;
                }
                // A map that reaches past entry 255 is ignored without setting paletteSet, so a
                // later one can still be used.
                if (!paletteSet && start <= 255 && count <= 256 && start + count <= 256) {
                    paletteSet = true;
                    for (DWORD i = 0; i < count; ++i) {
                        const BYTE* rgb = d + 4 + 3 * i;
                        // These are full eight-bit levels and are not widened, unlike those of the
                        // default palette.
                        palette[start + i] = RGB(rgb[0], rgb[1], rgb[2]);
                    }
                }
                break;
            }
            default:
                break;
            }
            // A break inside the switch leaves just the switch, so this second test is what ends
            // the loop after a failure.
            if (result != 0)
                break;
        }
    }
    // The surface must not be selected into the DC while the kit reads its pixels, nor when it is
    // deleted.
    SelectObject(dc, oldSurface);
    if (result == 0) {
        if (KitChangeFromDDB(dc, bitmap, surface, nullptr) == KIT_SUCCESS) {
            // Set after the conversion, which is what fills the bitmap.
            bitmap->XResolution = LONG(dpi);
            bitmap->YResolution = LONG(dpi);
        } else {
            result = kWpgReadFailed;
        }
    }
    DeleteObject(surface);
    DeleteDC(dc);
    // Frees whatever data the bitmap holds after a failure in drawing or conversion, so the caller
    // must not rely on earlier contents. The early returns above leave the bitmap untouched.
    if (result != 0 && bitmap->Data)
        KitFreeBitmap(bitmap);
    return result;
}

namespace {

// Reads the file's records (only the first with firstOnly) into wpg; the read's code, or -7
// when the file cannot be opened.
int ReadWpgPath(LPCTSTR path, BOOL firstOnly, WpgFile& wpg)
{
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return kWpgCannotOpen;
    const int read = wpg.Read(file, firstOnly);
    // Read copies the records into memory, so the file can be closed before anything is drawn.
    CloseHandle(file);
    return read;
}

} // namespace

int ReadWpgImageInfo(LPCTSTR path, WpgImageInfo* info, DWORD dpi)
{
    if (!info)
        return kWpgMissingArgument;
    // Cleared before the path is checked, so every failure from here on leaves zeros rather than
    // old values.
    std::memset(info, 0, sizeof *info);
    if (!path || !*path)
        return kWpgMissingArgument;
    WpgFile wpg;
    // The first record holds the drawing's size, so the rest of the file is not read.
    const int read = ReadWpgPath(path, TRUE, wpg);
    return read != 0 ? read : wpg.GetImageInfo(info, dpi);
}

int RenderWpgFile(LPCTSTR path, KitBitmap* bitmap, DWORD dpi)
{
    if (!path || !*path || !bitmap)
        return kWpgMissingArgument;
    WpgFile wpg;
    // Drawing needs all the records, so unlike ReadWpgImageInfo this can fail on damage anywhere
    // up to the end record.
    const int read = ReadWpgPath(path, FALSE, wpg);
    return read != 0 ? read : wpg.Render(bitmap, dpi);
}
