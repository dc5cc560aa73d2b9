// platform/win32/gdi/text.cpp
//
// Text through FreeType, with faces found by fontconfig (DejaVu Sans when the asked face is
// not there). Faces are opened once per file and size and kept for the process; FreeType
// faces are not thread-safe, so every use holds the text lock.
#include "platform/win32/gdi/internal/gdi_internal.h"

#include "platform/win32/kernel/kernel.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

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

// The font file fontconfig picks for a face name, weight and slant; empty when none.
std::string MatchFile(const std::string& family, int weight, bool italic)
{
    if (!FcInit())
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

// The advance width of the text in pixels. Text lock held.
int MeasureLocked(const SizedFace& face, const char* text, int count)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + count;
    long width = 0;
    while (p < end) {
        char32_t cp = NextCodePoint(p, end);
        if (FT_Load_Char(face.face, cp, FT_LOAD_DEFAULT) == 0)
            width += face.face->glyph->advance.x;
    }
    return static_cast<int>((width + 32) >> 6);
}

std::uint32_t Blend(std::uint32_t under, COLORREF over, unsigned alpha)
{
    auto mix
        = [alpha](unsigned a, unsigned b) { return (a * (255 - alpha) + b * alpha + 127) / 255; };
    unsigned r = mix((under >> 16) & 0xFF, GetRValue(over));
    unsigned g = mix((under >> 8) & 0xFF, GetGValue(over));
    unsigned b = mix(under & 0xFF, GetBValue(over));
    return (r << 16) | (g << 8) | b;
}

int TextLength(LPCSTR s, int c)
{
    if (!s)
        return 0;
    return c < 0 ? static_cast<int>(strlen(s)) : c;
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
    std::lock_guard<std::mutex> textLock(TextMutex());
    const SizedFace* face = FaceFor(lf);
    if (!face) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    int width = MeasureLocked(*face, lpString, count);
    int height = face->ascent + face->descent;
    UINT align = dc->state.textAlign;
    if ((align & TA_CENTER) == TA_CENTER)
        x -= width / 2;
    else if (align & TA_RIGHT)
        x -= width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        y -= face->ascent;
    else if (align & TA_BOTTOM)
        y -= height;

    POINT origin = ToSurface(*dc, x, y);
    RECT clip = DeviceClip(*dc);
    auto& surface = *dc->surface;
    auto lock = surface.Lock();
    if (dc->state.bkMode == OPAQUE) {
        surface.FillRect(std::max<int>(origin.x, clip.left), std::max<int>(origin.y, clip.top),
            std::min<int>(origin.x + width, clip.right),
            std::min<int>(origin.y + height, clip.bottom), ToPixel(dc->state.bkColor));
    }
    const COLORREF colour = dc->state.textColor;
    const auto* p = reinterpret_cast<const unsigned char*>(lpString);
    const auto* end = p + count;
    long penX = static_cast<long>(origin.x) << 6;
    const int baseline = origin.y + face->ascent;
    while (p < end) {
        char32_t cp = NextCodePoint(p, end);
        if (FT_Load_Char(face->face, cp, FT_LOAD_RENDER) != 0)
            continue;
        FT_GlyphSlot glyph = face->face->glyph;
        const FT_Bitmap& bm = glyph->bitmap;
        int left = static_cast<int>((penX + 32) >> 6) + glyph->bitmap_left;
        int top = baseline - glyph->bitmap_top;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            for (unsigned row = 0; row < bm.rows; ++row) {
                int sy = top + static_cast<int>(row);
                if (sy < clip.top || sy >= clip.bottom)
                    continue;
                const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;
                std::uint32_t* dst = surface.Row(sy);
                for (unsigned col = 0; col < bm.width; ++col) {
                    int sx = left + static_cast<int>(col);
                    if (sx < clip.left || sx >= clip.right || src[col] == 0)
                        continue;
                    dst[sx] = Blend(dst[sx], colour, src[col]);
                }
            }
        }
        penX += glyph->advance.x;
    }
    if (lf.lfUnderline) {
        int uy = baseline + 1;
        if (uy >= clip.top && uy < clip.bottom)
            surface.FillRect(std::max<int>(origin.x, clip.left), uy,
                std::min<int>(origin.x + width, clip.right), uy + 1, ToPixel(colour));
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

// Two libraries of the platform layers keep tables for the life of the process in a form the
// leak checker of sanitizer builds cannot follow: fontconfig what it parsed from its
// configuration files (losing a few bytes on the way), and GIO the MIME database the shell
// layer reads. A program has one list, so it is kept here, where every program with windows
// links it. Ordinary builds never call this.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libgio-2.0.so\n";
}
