// platform/win32/gdi/gdi_objects.cpp
//
// The GDI handle table, stock objects, system colours, and the object functions. Stock
// objects and system-colour brushes have fixed handles below the first ordinary one, so
// they are recognised without a lookup and never leave the table.
#include "platform/win32/gdi/dib_blit.h"
#include "platform/win32/gdi/internal/gdi_internal.h"
#include "platform/win32/gdi/surface_dc.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace glimmora::gdi {

namespace {

// Keeps one process-wide map from handle numbers to reference-counted objects and builds GDI's
// object calls on it. The Create functions check their arguments, fill a new object and get its
// handle from InsertObject; later calls turn the handle back into the object through LookupObject.
// A lookup returns a shared pointer, so an object in use outlives the removal of its handle by
// another thread. The fixed objects are made on first use and flagged, so that DeleteObject leaves
// them in place. SelectObject swaps handles in a DC's state and returns the old one.
constexpr DWORD kStockBase = 0x100; // stock object i: kStockBase + 4 * i
constexpr int kStockCount = 20;
constexpr DWORD kSysBrushBase = 0x200; // system-colour brush n: kSysBrushBase + 4 * n
constexpr int kSysColourCount = 31;
// The ranges must stay apart: stock handles end at 0x100 + 4 * 19 = 0x14C and system-colour
// brushes at 0x200 + 4 * 30 = 0x278. All handles also stay above kSysColourCount, which
// BrushColour relies on.
constexpr DWORD kFirstHandle = 0x1000;
constexpr DWORD kLastHandle = 0x7FFFFFF0u;

// The flat style's colours, by COLOR_* index.
const COLORREF kSystemColours[kSysColourCount] = {
    RGB(200, 200, 200), // scroll bar
    RGB(58, 110, 165), // desktop
    RGB(10, 36, 106), // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(240, 240, 240), // menu
    RGB(255, 255, 255), // window
    RGB(100, 100, 100), // window frame
    RGB(0, 0, 0), // menu text
    RGB(0, 0, 0), // window text
    RGB(255, 255, 255), // caption text
    RGB(212, 208, 200), // active border
    RGB(212, 208, 200), // inactive border
    RGB(128, 128, 128), // application workspace
    RGB(0, 120, 215), // highlight
    RGB(255, 255, 255), // highlight text
    RGB(240, 240, 240), // button face
    RGB(160, 160, 160), // button shadow
    RGB(109, 109, 109), // grey text
    RGB(0, 0, 0), // button text
    RGB(212, 208, 200), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(105, 105, 105), // 3-D dark shadow
    RGB(227, 227, 227), // 3-D light
    RGB(0, 0, 0), // info text
    RGB(255, 255, 225), // info background
    RGB(0, 0, 0), // (unused index 25)
    RGB(0, 102, 204), // hot light
    RGB(185, 209, 234), // gradient active caption
    RGB(215, 228, 242), // gradient inactive caption
    RGB(0, 120, 215), // menu highlight
    RGB(240, 240, 240), // menu bar
};

// The lock protects the map, not the objects: threads that change the same object must agree on it
// among themselves.
class Table {
public:
    static Table& Get()
    {
        // Never destroyed: detached threads may still release DCs while the process exits.
        static Table* table = new Table;
        return *table;
    }

    // Numbers go up in steps of 4 and start again at kFirstHandle after kLastHandle, passing over
    // those in use. A freed number is not given out again until the counter comes round, so a
    // stale handle finds nothing for a long time.
    HGDIOBJ Insert(std::shared_ptr<GdiObject> object)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (;;) {
            DWORD value = m_next;
            m_next = m_next >= kLastHandle ? kFirstHandle : m_next + 4;
            if (m_entries.find(value) == m_entries.end()) {
                m_entries.emplace(value, std::move(object));
                return DwordToHandle<HGDIOBJ>(value);
            }
        }
    }

    std::shared_ptr<GdiObject> Lookup(const void* h)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_entries.find(HandleToDword(h));
        return it == m_entries.end() ? nullptr : it->second;
    }

    bool Remove(const void* h)
    {
        // Declared outside the inner block so that it outlives the lock. The mutex is not
        // recursive, so a destructor that came back to the table under the lock would deadlock.
        // The object lives on if someone else still holds a pointer to it.
        std::shared_ptr<GdiObject> doomed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_entries.find(HandleToDword(h));
            if (it == m_entries.end() || it->second->stock)
                return false;
            doomed = std::move(it->second);
            m_entries.erase(it);
        }
        return true; // doomed dies here, outside the lock
    }

    // Counts the entries that were inserted and not yet removed, whatever their type.
    size_t LiveCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t n = 0;
        for (const auto& [value, object] : m_entries)
            n += object->stock ? 0 : 1;
        return n;
    }

private:
    // Runs once, inside the first Get, before another thread can see the table, so it fills the
    // map without the lock. It does not use Insert, because these objects need fixed handles and
    // not the next free one.
    Table()
    {
        auto brush = [](COLORREF c, bool hollow = false) {
            auto b = std::make_shared<Brush>();
            b->color = c;
            b->hollow = hollow;
            b->style = hollow ? BS_NULL : BS_SOLID;
            return b;
        };
        auto pen = [](COLORREF c, int style = PS_SOLID) {
            auto p = std::make_shared<Pen>();
            p->color = c;
            p->style = style;
            return p;
        };
        // A negative height asks for a character height, not a cell height, as LOGFONT defines it.
        auto font = [](LONG height, LONG weight, const char* face, BYTE pitch) {
            auto f = std::make_shared<Font>();
            f->lf.lfHeight = height;
            f->lf.lfWeight = weight;
            f->lf.lfPitchAndFamily = pitch;
            std::strncpy(f->lf.lfFaceName, face, LF_FACESIZE - 1);
            return f;
        };
        // The position is the index GetStockObject takes, so entries cannot be moved: the black
        // pen at 7 gets 0x100 + 28 = 0x11C. The null places at 9 and 15 must stay, or the ones
        // after them would shift.
        std::shared_ptr<GdiObject> stock[kStockCount] = {
            brush(RGB(255, 255, 255)),
            brush(RGB(192, 192, 192)),
            brush(RGB(128, 128, 128)),
            brush(RGB(64, 64, 64)),
            brush(RGB(0, 0, 0)),
            brush(0, true),
            pen(RGB(255, 255, 255)),
            pen(RGB(0, 0, 0)),
            pen(0, PS_NULL),
            nullptr,
            font(-13, FW_NORMAL, "DejaVu Sans Mono", FIXED_PITCH),
            font(-13, FW_NORMAL, "DejaVu Sans Mono", FIXED_PITCH),
            font(-11, FW_NORMAL, "DejaVu Sans", VARIABLE_PITCH),
            font(-13, FW_BOLD, "DejaVu Sans", VARIABLE_PITCH),
            font(-13, FW_NORMAL, "DejaVu Sans", VARIABLE_PITCH),
            nullptr, // DEFAULT_PALETTE: palettes come later
            font(-13, FW_NORMAL, "DejaVu Sans Mono", FIXED_PITCH),
            font(-11, FW_NORMAL, "DejaVu Sans", VARIABLE_PITCH),
            brush(RGB(255, 255, 255)),
            pen(RGB(0, 0, 0)),
        };
        for (int i = 0; i < kStockCount; ++i) {
            if (!stock[i])
                continue;
            stock[i]->stock = true;
            m_entries.emplace(kStockBase + 4 * i, stock[i]);
        }
        for (int i = 0; i < kSysColourCount; ++i) {
            auto b = brush(kSystemColours[i]);
            // The brush is shared by all who ask for this colour, so a caller that deletes it must
            // not take it from the others.
            b->stock = true;
            m_entries.emplace(kSysBrushBase + 4 * i, b);
        }
    }

    std::mutex m_mutex; // guards m_entries and m_next; never held while an object is used
    std::unordered_map<DWORD, std::shared_ptr<GdiObject>> m_entries;
    DWORD m_next = kFirstHandle;
};

} // namespace

HGDIOBJ InsertObject(std::shared_ptr<GdiObject> object)
{
    return object ? Table::Get().Insert(std::move(object)) : nullptr;
}

std::shared_ptr<GdiObject> LookupObject(const void* h)
{
    return h ? Table::Get().Lookup(h) : nullptr;
}

// False for a handle that is not in the table and for a fixed one.
bool RemoveObject(const void* h)
{
    return Table::Get().Remove(h);
}

COLORREF SystemColour(int index)
{
    if (index < 0 || index >= kSysColourCount)
        return CLR_INVALID;
    return kSystemColours[index];
}

// No lookup is needed, as these brushes are made with the table and cannot be removed. Index 5
// gives 0x200 + 20 = 0x214.
HBRUSH SystemColourBrush(int index)
{
    if (index < 0 || index >= kSysColourCount)
        return nullptr;
    return DwordToHandle<HBRUSH>(kSysBrushBase + 4 * static_cast<DWORD>(index));
}

bool BrushColour(HBRUSH brush, COLORREF* colour)
{
    // (HBRUSH)(COLOR_* + 1): a system colour given in place of a brush.
    UINT_PTR raw = reinterpret_cast<UINT_PTR>(brush);
    // Values 1 to 31 lie below the first handle, 0x100, so they cannot be mistaken for one. A raw
    // 6 means index 5, the window colour.
    if (raw >= 1 && raw <= static_cast<UINT_PTR>(kSysColourCount)) {
        *colour = SystemColour(static_cast<int>(raw) - 1);
        return true;
    }
    auto b = LookupAs<Brush>(brush);
    // On false *colour is left untouched: there is no such brush, or it is hollow and has nothing
    // to paint. A hatched brush gives the colour of its lines.
    if (!b || b->hollow)
        return false;
    *colour = b->color;
    return true;
}

size_t LiveObjectCount()
{
    return Table::Get().LiveCount();
}

} // namespace glimmora::gdi

using namespace glimmora::gdi;

HGDIOBJ GetStockObject(int i)
{
    if (i < 0 || i >= kStockCount)
        return nullptr;
    HGDIOBJ h = DwordToHandle<HGDIOBJ>(kStockBase + 4 * static_cast<DWORD>(i));
    // The lookup turns the indices without an object, 9 and 15, into null instead of a handle that
    // leads nowhere.
    return LookupObject(h) ? h : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto b = std::make_shared<Brush>();
    // The top byte of a COLORREF is not part of its RGB value and is dropped, so GetObject does
    // not give it back.
    b->color = color & 0x00FFFFFFu;
    return reinterpret_cast<HBRUSH>(InsertObject(b));
}

// The hatch is checked for a hatched brush only; the other styles store it as given. Pattern
// styles are refused here.
HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush)
{
    if (!plbrush
        || (plbrush->lbStyle != BS_SOLID && plbrush->lbStyle != BS_NULL
            && plbrush->lbStyle != BS_HATCHED)
        || (plbrush->lbStyle == BS_HATCHED && plbrush->lbHatch > HS_DIAGCROSS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<Brush>();
    b->style = plbrush->lbStyle;
    b->hatch = static_cast<int>(plbrush->lbHatch);
    b->color = plbrush->lbColor & 0x00FFFFFFu;
    // Repeats the style as a flag, which BrushColour tests.
    b->hollow = plbrush->lbStyle == BS_NULL;
    return reinterpret_cast<HBRUSH>(InsertObject(b));
}

HPEN CreatePen(int iStyle, int cWidth, COLORREF color)
{
    auto p = std::make_shared<Pen>();
    p->style = iStyle;
    // A width of 0 asks for the thinnest line, so it and negative widths become one pixel. The
    // style is stored without a check.
    p->width = cWidth < 1 ? 1 : cWidth;
    p->color = color & 0x00FFFFFFu;
    return reinterpret_cast<HPEN>(InsertObject(p));
}

HPEN CreatePenIndirect(const LOGPEN* plpen)
{
    if (!plpen) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreatePen(static_cast<int>(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HFONT CreateFontIndirect(const LOGFONT* lplf)
{
    if (!lplf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<Font>();
    f->lf = *lplf;
    // The caller's name may fill the array with no terminator; forcing one keeps later string
    // reads inside it.
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return reinterpret_cast<HFONT>(InsertObject(f));
}

HFONT CreateFont(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
    DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
    DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCSTR pszFaceName)
{
    LOGFONT lf {};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    // Compared with zero before narrowing, since a flag of 0x100 cast straight to BYTE would
    // become 0.
    lf.lfItalic = static_cast<BYTE>(bItalic != 0);
    lf.lfUnderline = static_cast<BYTE>(bUnderline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(iCharSet);
    lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
    lf.lfQuality = static_cast<BYTE>(iQuality);
    lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
    // lf starts as zeros and the copy stops one short of the end, so a name that is cut is still
    // terminated. A null name leaves the face empty.
    if (pszFaceName)
        std::strncpy(lf.lfFaceName, pszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy)
{
    (void)hdc; // every surface is 32-bit
    // Zero sides are accepted. Pixels are not set here, so callers that need known contents write
    // them.
    if (cx < 0 || cy < 0 || cx > 32767 || cy > 32767) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<Bitmap>();
    b->surface = std::make_shared<glimmora::display::Surface>(cx, cy);
    return reinterpret_cast<HBITMAP>(InsertObject(b));
}

HBITMAP CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitCount, const void* lpBits)
{
    if (nPlanes != 1 || (nBitCount != 32 && nBitCount != 1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A refused size leaves h and b null, so the copy is skipped and null is returned with the
    // error already set.
    HBITMAP h = CreateCompatibleBitmap(nullptr, nWidth, nHeight);
    auto b = LookupAs<Bitmap>(h);
    if (b && lpBits) {
        if (nBitCount == 32) {
            // The fourth byte stays: it is the alpha AlphaBlend and icons read.
            const auto* src = static_cast<const std::uint32_t*>(lpBits);
            // Source rows are nWidth pixels long with no padding. The smaller of the asked and the
            // actual size is copied, so a smaller surface is not overrun.
            const int w = std::min(nWidth, b->surface->Width());
            for (int y = 0; y < std::min(nHeight, b->surface->Height()); ++y)
                std::copy_n(src + static_cast<size_t>(y) * nWidth, w, b->surface->Row(y));
        } else {
            // Monochrome rows are padded to 16 bits; a set bit is white.
            const auto* src = static_cast<const BYTE*>(lpBits);
            // A width of 17 takes (17 + 15) / 16 = 2 words, so 4 bytes a row. The highest bit of a
            // byte is its leftmost pixel: x = 10 is bit 5 of byte 1.
            size_t stride = ((static_cast<size_t>(nWidth) + 15) / 16) * 2;
            for (int y = 0; y < nHeight; ++y)
                for (int x = 0; x < nWidth; ++x) {
                    bool set = (src[y * stride + x / 8] >> (7 - x % 8)) & 1;
                    b->surface->SetPixel(x, y, set ? 0xFFFFFFu : 0);
                }
        }
    }
    return h;
}

HBITMAP CreateDIBSection(
    HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset)
{
    (void)hdc; // every surface is 32-bit
    // Cleared first, so that a failure below leaves the caller with null and not an old pointer.
    if (ppvBits)
        *ppvBits = nullptr;
    // Section handles, palette usage and depths other than 32 are refused. A header longer than
    // BITMAPINFOHEADER passes, as its size is only a lower bound.
    if (!pbmi || pbmi->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS
        || hSection || offset || pbmi->bmiHeader.biPlanes != 1
        || pbmi->bmiHeader.biBitCount != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto& h = pbmi->bmiHeader;
    if (h.biCompression == BI_BITFIELDS) {
        // The masks follow the header: only the layout the surface has is taken.
        const auto* masks = reinterpret_cast<const DWORD*>(
            reinterpret_cast<const BYTE*>(pbmi) + pbmi->bmiHeader.biSize);
        if (masks[0] != 0x00FF0000u || masks[1] != 0x0000FF00u || masks[2] != 0x000000FFu) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    } else if (h.biCompression != BI_RGB) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const LONG height = h.biHeight < 0 ? -static_cast<LONG>(h.biHeight) : h.biHeight;
    if (h.biWidth <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HBITMAP made = CreateCompatibleBitmap(nullptr, h.biWidth, height);
    auto b = LookupAs<Bitmap>(made);
    if (!b)
        return nullptr;
    b->surface->FillRect(0, 0, b->surface->Width(), b->surface->Height(), 0); // zeroed, as DIBs are
    // A positive height means that the first row in memory is the bottom one; a negative height
    // means the top one.
    if (h.biHeight > 0)
        b->surface->StoreBottomUp();
    b->dibSection = true;
    // The pointer leads into the surface's own memory: the caller writes pixels there directly and
    // must not free it.
    if (ppvBits)
        *ppvBits = b->surface->Memory();
    return made;
}

// The object's type picks the slot, so one call serves brushes, pens, fonts and bitmaps. On
// failure the DC is unchanged and null is returned.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    auto dc = LookupAs<DeviceContext>(hdc);
    auto object = LookupObject(h);
    if (!dc || !object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DCState& st = dc->state;
    switch (object->type) {
    case OBJ_BRUSH:
        return reinterpret_cast<HGDIOBJ>(std::exchange(st.brush, reinterpret_cast<HBRUSH>(h)));
    case OBJ_PEN:
        return reinterpret_cast<HGDIOBJ>(std::exchange(st.pen, reinterpret_cast<HPEN>(h)));
    case OBJ_FONT:
        return reinterpret_cast<HGDIOBJ>(std::exchange(st.font, reinterpret_cast<HFONT>(h)));
    case OBJ_BITMAP: {
        // A bitmap replaces the surface the DC draws on, which is allowed for memory DCs only.
        if (!dc->memory) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        auto bitmap = std::static_pointer_cast<Bitmap>(object);
        HGDIOBJ old
            = reinterpret_cast<HGDIOBJ>(std::exchange(st.bitmap, reinterpret_cast<HBITMAP>(h)));
        // The DC shares ownership of the surface, so the pixels outlive the bitmap's handle. The
        // old clip was made for another bitmap's size, so it is reset to the whole of the new one
        // and the clip region is dropped.
        dc->surface = bitmap->surface;
        st.clip = RECT { 0, 0, bitmap->surface->Width(), bitmap->surface->Height() };
        st.clipRegion = nullptr;
        dc->baseClip = st.clip;
        return old;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ ho)
{
    auto object = LookupObject(ho);
    // DCs share the table with the other objects but are not deleted through this call.
    if (!object || object->type == OBJ_DC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Reported as success although nothing is removed, so callers need not tell fixed objects from
    // their own.
    if (object->stock)
        return TRUE;
    // The local pointer still holds the object, so it is destroyed on return at the earliest.
    // FALSE here means another thread removed the handle since the lookup.
    return RemoveObject(ho) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ h)
{
    auto object = LookupObject(h);
    if (!object)
        return 0;
    // The memory flag, not the stored type, tells a memory DC from the others.
    if (auto dc = std::dynamic_pointer_cast<DeviceContext>(object))
        return dc->memory ? OBJ_MEMDC : OBJ_DC;
    return object->type;
}

int GetObject(HANDLE h, int c, LPVOID pv)
{
    auto object = LookupObject(reinterpret_cast<HGDIOBJ>(h));
    if (!object)
        return 0;
    // A null pv asks for the size, a buffer that is too small gets nothing and gives 0, and a
    // larger one gets just the structure. For a 16-byte LOGPEN, c = 8 returns 0 and c = 64 returns
    // 16.
    auto put = [&](const auto& value) -> int {
        int size = static_cast<int>(sizeof value);
        if (!pv)
            return size;
        if (c < size)
            return 0;
        std::memcpy(pv, &value, sizeof value);
        return size;
    };
    switch (object->type) {
    case OBJ_FONT:
        return put(std::static_pointer_cast<Font>(object)->lf);
    case OBJ_BRUSH: {
        auto b = std::static_pointer_cast<Brush>(object);
        return put(LOGBRUSH { b->style, b->color, static_cast<ULONG_PTR>(b->hatch) });
    }
    case OBJ_PEN: {
        auto p = std::static_pointer_cast<Pen>(object);
        return put(LOGPEN { static_cast<UINT>(p->style), POINT { p->width, 0 }, p->color });
    }
    case OBJ_BITMAP: {
        auto b = std::static_pointer_cast<Bitmap>(object);
        // Describes the surface, not the creation arguments: a bitmap made from monochrome bits
        // reports 32 bits a pixel, and one 100 wide reports 400 bytes a row. bmBits stays null
        // unless it is a DIB section.
        BITMAP bm {};
        bm.bmWidth = b->surface->Width();
        bm.bmHeight = b->surface->Height();
        bm.bmWidthBytes = bm.bmWidth * 4;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 32;
        if (b->dibSection)
            bm.bmBits = b->surface->Memory();
        return put(bm);
    }
    default:
        return 0;
    }
}
