// platform/win32/gdi/text.cpp
//
// Text through FreeType, with faces found by fontconfig (DejaVu Sans when the asked face is
// not there). Faces are opened once per file and size and kept for the process; FreeType
// faces are not thread-safe, so every use holds the text lock.
//
// Loading and hinting a glyph is most of the cost of text, so each rendered glyph (coverage
// bitmap, offsets and advance) is kept in one process-wide cache, bounded by bytes and
// dropping the least recently used first. The cache lives under the text lock rather than
// per thread: a miss needs the FreeType face, which needs that lock anyway, per-thread
// copies would multiply the memory and the rasterising by the number of UI threads, and a
// hit is one hash lookup. Entries are immutable and shared, so TextOut gathers the glyphs
// of its string under the lock and blends them into the surface after releasing it.
#include "platform/win32/gdi/internal/gdi_internal.h"
#include "platform/win32/gdi/surface_dc.h"

#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/leak_check.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

using namespace glimmora::gdi;

namespace {

std::mutex& TextMutex() // guards the FreeType library, the faces and the caches below
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

struct SizedFace {
    FT_Face face = nullptr;
    int ascent = 0; // pixels
    int descent = 0;
    int internalLeading = 0;
    int aveWidth = 0;
    int maxWidth = 0;
};

FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

// fontconfig's first FcInit loads its configuration into tables it keeps for the process,
// partly linked by offsets rather than pointers, which the leak checker cannot follow (the
// suppressions at the end of this file stay for paths that load it first, cairo and pango).
bool InitFontconfig()
{
    glimmora::LeakCheckPause loading;
    return FcInit() == FcTrue;
}

// The font file fontconfig picks for a face name, weight and slant; empty when none.
std::string MatchFile(const std::string& family, int weight, bool italic)
{
    if (!InitFontconfig())
        return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY,
        reinterpret_cast<const FcChar8*>(family.empty() ? "DejaVu Sans" : family.c_str()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= FW_BOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

// The face for a LOGFONT, sized; null when no font can be loaded at all. Text lock held.
const SizedFace* FaceFor(const LOGFONT& lf)
{
    using Key = std::tuple<std::string, int, bool, LONG>;
    static auto* faces = new std::map<Key, SizedFace>;
    static auto* files = new std::map<std::tuple<std::string, int, bool>, std::string>;
    std::string family(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    bool italic = lf.lfItalic != 0;
    int weight = lf.lfWeight >= FW_BOLD ? FW_BOLD : FW_NORMAL;
    LONG height = lf.lfHeight == 0 ? -13 : lf.lfHeight;
    Key key { family, weight, italic, height };
    auto it = faces->find(key);
    if (it != faces->end())
        return it->second.face ? &it->second : nullptr;

    SizedFace& sized = (*faces)[key];
    auto fileKey = std::make_tuple(family, weight, italic);
    auto f = files->find(fileKey);
    if (f == files->end())
        f = files->emplace(fileKey, MatchFile(family, weight, italic)).first;
    FT_Library library = Library();
    if (!library || f->second.empty())
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, f->second.c_str(), 0, &face) != 0)
        return nullptr;
    // A negative height is the character height (em), a positive one the cell height.
    int pixels = height < 0 ? -height : height;
    if (height > 0 && face->units_per_EM > 0 && face->ascender - face->descender > 0) {
        pixels = std::max(1,
            static_cast<int>(static_cast<long>(height) * face->units_per_EM
                / (face->ascender - face->descender)));
    }
    pixels = std::clamp(pixels, 1, 2048);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    sized.face = face;
    sized.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    sized.descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    sized.internalLeading = std::max(0, sized.ascent + sized.descent - pixels);
    sized.maxWidth = static_cast<int>((face->size->metrics.max_advance + 63) >> 6);
    sized.aveWidth = sized.maxWidth / 2;
    if (FT_Load_Char(face, 'x', FT_LOAD_DEFAULT) == 0)
        sized.aveWidth = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    return &sized;
}

LOGFONT SelectedFont(const DeviceContext& dc)
{
    auto font = LookupAs<Font>(dc.state.font);
    if (!font)
        font = LookupAs<Font>(GetStockObject(SYSTEM_FONT));
    return font ? font->lf : LOGFONT {};
}

// Next code point of UTF-8 text; malformed bytes come out as U+FFFD, one byte each.
char32_t NextCodePoint(const unsigned char*& p, const unsigned char* end)
{
    unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || end - p < extra)
        return 0xFFFD;
    char32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

// A glyph as drawn: coverage rows (width bytes each), where they go from the pen position
// and baseline, and the advance in 26.6 pixels. `loaded` false: the face cannot load the
// code point (nothing drawn, no advance); `drawable` false: loaded but not rendered.
struct CachedGlyph {
    bool loaded = false;
    bool drawable = false;
    long advance = 0;
    long advanceY = 0; // upwards; only turned text has one
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> coverage;
};
using GlyphRef = std::shared_ptr<const CachedGlyph>;

constexpr size_t kDefaultGlyphCacheBytes = 8u << 20;
constexpr size_t kGlyphOverhead = sizeof(CachedGlyph) + 64; // the entry, its node and key

class GlyphCache {
public:
    // The glyph of a code point in a sized face, loaded and rendered on a miss. Text lock held.
    // angle: the escapement in tenths of a degree, counterclockwise.
    GlyphRef Get(const SizedFace& face, FT_Int32 flags, char32_t cp, int angle = 0)
    {
        Key key { &face, flags, cp, angle };
        auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            m_order.splice(m_order.begin(), m_order, it->second.position);
            return it->second.glyph;
        }
        GlyphRef glyph = Render(face, flags, cp, angle);
        if (m_limit == 0)
            return glyph;
        size_t bytes = Bytes(*glyph);
        if (bytes > m_limit)
            return glyph;
        m_order.push_front(key);
        m_entries.emplace(key, Entry { glyph, m_order.begin() });
        m_bytes += bytes;
        Trim();
        return glyph;
    }

    size_t SetLimit(size_t bytes)
    {
        size_t old = m_limit;
        m_limit = bytes;
        Trim();
        return old;
    }
    size_t BytesUsed() const { return m_bytes; }

private:
    struct Key {
        const SizedFace* face;
        FT_Int32 flags;
        char32_t cp;
        int angle;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            size_t h = std::hash<const void*>()(k.face);
            h ^= (static_cast<size_t>(k.cp) << 8 ^ static_cast<size_t>(k.flags)
                     ^ static_cast<size_t>(k.angle) << 40)
                + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2);
            return h;
        }
    };
    struct Entry {
        GlyphRef glyph;
        std::list<Key>::iterator position;
    };

    static size_t Bytes(const CachedGlyph& g) { return g.coverage.size() + kGlyphOverhead; }

    static GlyphRef Render(const SizedFace& face, FT_Int32 flags, char32_t cp, int angle)
    {
        auto glyph = std::make_shared<CachedGlyph>();
        if (angle != 0) {
            // FreeType turns the outline before hinting and rendering; y grows upwards.
            const double radians = angle * 3.14159265358979323846 / 1800.0;
            const auto c = static_cast<FT_Fixed>(std::lround(std::cos(radians) * 0x10000));
            const auto s = static_cast<FT_Fixed>(std::lround(std::sin(radians) * 0x10000));
            FT_Matrix matrix { c, -s, s, c };
            FT_Set_Transform(face.face, &matrix, nullptr);
        }
        RenderInto(face, flags, cp, *glyph);
        if (angle != 0)
            FT_Set_Transform(face.face, nullptr, nullptr);
        return glyph;
    }

    static void RenderInto(const SizedFace& face, FT_Int32 flags, char32_t cp, CachedGlyph& out)
    {
        CachedGlyph* glyph = &out;
        if (FT_Load_Char(face.face, cp, flags | FT_LOAD_RENDER) == 0) {
            FT_GlyphSlot slot = face.face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            glyph->loaded = true;
            glyph->drawable = true;
            glyph->advance = slot->advance.x;
            glyph->advanceY = slot->advance.y;
            glyph->left = slot->bitmap_left;
            glyph->top = slot->bitmap_top;
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
                glyph->width = static_cast<int>(bm.width);
                glyph->rows = static_cast<int>(bm.rows);
                glyph->coverage.resize(static_cast<size_t>(bm.width) * bm.rows);
                for (unsigned row = 0; row < bm.rows; ++row)
                    std::memcpy(glyph->coverage.data() + static_cast<size_t>(row) * bm.width,
                        bm.buffer + static_cast<long>(row) * bm.pitch, bm.width);
            }
        } else if (FT_Load_Char(face.face, cp, flags) == 0) {
            glyph->loaded = true;
            glyph->advance = face.face->glyph->advance.x;
            glyph->advanceY = face.face->glyph->advance.y;
        }
    }

    void Trim()
    {
        while (m_bytes > m_limit && !m_order.empty()) {
            auto it = m_entries.find(m_order.back());
            m_bytes -= Bytes(*it->second.glyph);
            m_entries.erase(it);
            m_order.pop_back();
        }
    }

    std::unordered_map<Key, Entry, KeyHash> m_entries;
    std::list<Key> m_order; // most recently used first
    size_t m_bytes = 0;
    size_t m_limit = kDefaultGlyphCacheBytes;
};

GlyphCache& Glyphs() // text lock held
{
    static auto* cache = new GlyphCache;
    return *cache;
}

// The glyphs of UTF-8 text, in order. Text lock held.
std::vector<GlyphRef> GlyphsLocked(
    const SizedFace& face, const char* text, int count, int angle = 0)
{
    std::vector<GlyphRef> glyphs;
    glyphs.reserve(static_cast<size_t>(count));
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + count;
    while (p < end)
        glyphs.push_back(Glyphs().Get(face, FT_LOAD_DEFAULT, NextCodePoint(p, end), angle));
    return glyphs;
}

// The advance width of the text in pixels. Text lock held.
int MeasureLocked(const SizedFace& face, const char* text, int count)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + count;
    long width = 0;
    while (p < end) {
        GlyphRef glyph = Glyphs().Get(face, FT_LOAD_DEFAULT, NextCodePoint(p, end));
        if (glyph->loaded)
            width += glyph->advance;
    }
    return static_cast<int>((width + 32) >> 6);
}

std::uint32_t Blend(std::uint32_t under, COLORREF over, unsigned alpha)
{
    return BlendPixel(under,
        (static_cast<std::uint32_t>(GetRValue(over)) << 16)
            | (static_cast<std::uint32_t>(GetGValue(over)) << 8) | GetBValue(over),
        alpha);
}

int TextLength(LPCSTR s, int c)
{
    if (!s)
        return 0;
    return c < 0 ? static_cast<int>(strlen(s)) : c;
}

// Text turned by its escapement: (x, y) is the top left of the unturned cell, the turn is
// about it, and the glyphs follow their turned advances. Transparent, left and top aligned
// only; no underline or strikeout.
void DrawTurned(
    DeviceContext& dc, int x, int y, const std::vector<GlyphRef>& glyphs, int ascent, int angle)
{
    const double radians = angle * 3.14159265358979323846 / 1800.0;
    POINT origin = ToSurface(dc, x, y);
    // The baseline's start: the cell's top left moved down by the ascent, turned.
    long penX = std::lround((origin.x + ascent * std::sin(radians)) * 64);
    long penY = std::lround((origin.y + ascent * std::cos(radians)) * 64);
    const COLORREF colour = dc.state.textColor;
    auto& surface = *dc.surface;
    auto lock = surface.Lock();
    const std::vector<RECT> clips = DeviceClipRects(dc);
    for (const GlyphRef& glyph : glyphs) {
        if (!glyph->loaded)
            continue;
        if (glyph->drawable) {
            const int left = static_cast<int>((penX + 32) >> 6) + glyph->left;
            const int top = static_cast<int>((penY + 32) >> 6) - glyph->top;
            for (const RECT& clip : clips) {
                const int firstRow = std::max(0, static_cast<int>(clip.top) - top);
                const int lastRow = std::min(glyph->rows, static_cast<int>(clip.bottom) - top);
                const int firstCol = std::max(0, static_cast<int>(clip.left) - left);
                const int lastCol = std::min(glyph->width, static_cast<int>(clip.right) - left);
                for (int row = firstRow; row < lastRow; ++row) {
                    const unsigned char* src
                        = glyph->coverage.data() + static_cast<size_t>(row) * glyph->width;
                    std::uint32_t* dst = surface.Row(top + row);
                    for (int col = firstCol; col < lastCol; ++col)
                        if (src[col] != 0)
                            dst[left + col] = Blend(dst[left + col], colour, src[col]);
                }
            }
        }
        penX += glyph->advance;
        penY -= glyph->advanceY; // FreeType's y grows upwards, the surface's downwards
    }
}

} // namespace

BOOL TextOut(HDC hdc, int x, int y, LPCSTR lpString, int c)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !dc->surface || (!lpString && c > 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    int count = TextLength(lpString, c);
    LOGFONT lf = SelectedFont(*dc);
    // The escapement in tenths of a degree, counterclockwise, brought into [0, 3600).
    const int angle = static_cast<int>(((lf.lfEscapement % 3600) + 3600) % 3600);
    std::vector<GlyphRef> glyphs;
    int ascent = 0;
    int height = 0;
    {
        std::lock_guard<std::mutex> textLock(TextMutex());
        const SizedFace* face = FaceFor(lf);
        if (!face) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        glyphs = GlyphsLocked(*face, lpString, count, angle);
        ascent = face->ascent;
        height = face->ascent + face->descent;
    }
    if (angle != 0) {
        DrawTurned(*dc, x, y, glyphs, ascent, angle);
        return TRUE;
    }
    long advance = 0;
    for (const GlyphRef& glyph : glyphs)
        if (glyph->loaded)
            advance += glyph->advance;
    int width = static_cast<int>((advance + 32) >> 6);
    UINT align = dc->state.textAlign;
    if ((align & TA_CENTER) == TA_CENTER)
        x -= width / 2;
    else if (align & TA_RIGHT)
        x -= width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        y -= ascent;
    else if (align & TA_BOTTOM)
        y -= height;

    POINT origin = ToSurface(*dc, x, y);
    auto& surface = *dc->surface;
    auto lock = surface.Lock();
    // Each rectangle of the clip is drawn on in turn; they never overlap.
    for (const RECT& clip : DeviceClipRects(*dc)) {
        if (dc->state.bkMode == OPAQUE) {
            surface.FillRect(std::max<int>(origin.x, clip.left), std::max<int>(origin.y, clip.top),
                std::min<int>(origin.x + width, clip.right),
                std::min<int>(origin.y + height, clip.bottom), ToPixel(dc->state.bkColor));
        }
        const COLORREF colour = dc->state.textColor;
        long penX = static_cast<long>(origin.x) << 6;
        const int baseline = origin.y + ascent;
        for (const GlyphRef& glyph : glyphs) {
            if (!glyph->drawable)
                continue;
            int left = static_cast<int>((penX + 32) >> 6) + glyph->left;
            int top = baseline - glyph->top;
            // The part of the coverage inside the clip, settled before the rows are blended.
            int firstRow = std::max(0, static_cast<int>(clip.top) - top);
            int lastRow = std::min(glyph->rows, static_cast<int>(clip.bottom) - top);
            int firstCol = std::max(0, static_cast<int>(clip.left) - left);
            int lastCol = std::min(glyph->width, static_cast<int>(clip.right) - left);
            for (int row = firstRow; row < lastRow; ++row) {
                const unsigned char* src
                    = glyph->coverage.data() + static_cast<size_t>(row) * glyph->width;
                std::uint32_t* dst = surface.Row(top + row);
                for (int col = firstCol; col < lastCol; ++col) {
                    if (src[col] != 0)
                        dst[left + col] = Blend(dst[left + col], colour, src[col]);
                }
            }
            penX += glyph->advance;
        }
        if (lf.lfUnderline) {
            int uy = baseline + 1;
            if (uy >= clip.top && uy < clip.bottom)
                surface.FillRect(std::max<int>(origin.x, clip.left), uy,
                    std::min<int>(origin.x + width, clip.right), uy + 1, ToPixel(colour));
        }
        if (lf.lfStrikeOut) {
            // Through the middle of the lower-case letters.
            int sy = baseline - std::max(1, ascent * 3 / 10);
            if (sy >= clip.top && sy < clip.bottom)
                surface.FillRect(std::max<int>(origin.x, clip.left), sy,
                    std::min<int>(origin.x + width, clip.right), sy + 1, ToPixel(colour));
        }
    }
    return TRUE;
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !psizl || (!lpString && c > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LOGFONT lf = SelectedFont(*dc);
    std::lock_guard<std::mutex> textLock(TextMutex());
    const SizedFace* face = FaceFor(lf);
    if (!face) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    psizl->cx = MeasureLocked(*face, lpString, TextLength(lpString, c));
    psizl->cy = face->ascent + face->descent;
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC lptm)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    if (!dc || !lptm) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    LOGFONT lf = SelectedFont(*dc);
    std::lock_guard<std::mutex> textLock(TextMutex());
    const SizedFace* face = FaceFor(lf);
    if (!face) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    *lptm = TEXTMETRIC {};
    lptm->tmAscent = face->ascent;
    lptm->tmDescent = face->descent;
    lptm->tmHeight = face->ascent + face->descent;
    lptm->tmInternalLeading = face->internalLeading;
    lptm->tmAveCharWidth = face->aveWidth;
    lptm->tmMaxCharWidth = face->maxWidth;
    lptm->tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    lptm->tmDigitizedAspectX = 96;
    lptm->tmDigitizedAspectY = 96;
    lptm->tmFirstChar = 0x20;
    lptm->tmLastChar = static_cast<CHAR>(0x7E);
    lptm->tmDefaultChar = '?';
    lptm->tmBreakChar = ' ';
    lptm->tmItalic = lf.lfItalic;
    lptm->tmUnderlined = lf.lfUnderline;
    lptm->tmStruckOut = lf.lfStrikeOut;
    // Like the original platform, the low bit set means "not fixed pitch".
    lptm->tmPitchAndFamily = static_cast<BYTE>((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH ? 0 : 1);
    lptm->tmCharSet = lf.lfCharSet;
    return TRUE;
}

size_t glimmora::gdi::SetGlyphCacheLimit(size_t bytes)
{
    std::lock_guard<std::mutex> textLock(TextMutex());
    return Glyphs().SetLimit(bytes);
}

size_t glimmora::gdi::GlyphCacheBytes()
{
    std::lock_guard<std::mutex> textLock(TextMutex());
    return Glyphs().BytesUsed();
}

// Libraries of the platform layers keep tables for the life of the process in a form the
// leak checker of sanitizer builds cannot follow: fontconfig what it parsed from its
// configuration files (losing a few bytes on the way), and GIO the MIME database the shell
// layer reads; so does the OpenMP runtime under the imaging kit's ImageMagick reader (its
// state for the threads it made), and MagickCore itself (its registries of coders and
// resources, which a process exiting beside that reader's threads can leave unreachable). GLib
// starts its quark table in its initialiser and, by design (lookups take no lock), abandons
// each block when the table grows past it: past 2048 quarks, as soon as the media layer reads
// the GStreamer registry of a system with the libav and "bad" plug-ins. The checker's quick
// unwinding stops inside GLib, so only the library can name that stack. A program has one
// list, so it is kept here, where every program
// with windows links it. (libcrypto needs no line: what it keeps for a thread, such as the update
// check's worker, is freed when the thread ends, and a thread's object is signalled only after
// that.) Ordinary builds never call this.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libomp.so\n"
           "leak:libgomp.so\n"
           "leak:libMagickCore-6.Q16.so\n"
           "leak:libglib-2.0.so\n";
}
