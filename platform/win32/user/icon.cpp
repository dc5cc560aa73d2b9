// platform/win32/user/icon.cpp
//
// Icons as the layer keeps them: each handle names a record of straight-alpha pixels in one
// process-wide table. Bitmaps given to CreateIconIndirect are read once; drawing goes through
// a premultiplied bitmap and AlphaBlend, so an icon scales and blends like any picture.
// Module icon resources are kept as registered and made into icons at each load.
#include "platform/win32/user/internal/controls_internal.h"
#include "platform/win32/user/internal/user_internal.h"

#include "platform/win32/gdi/surface_dc.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace glimmora::user {

namespace {

// The pixels run row by row from the top, cx * cy of them, alpha in the high byte and not
// multiplied into the colours. The hot spot counts only when isIcon is false; for an icon the
// centre is reported instead.
struct IconRecord {
    int cx = 0;
    int cy = 0;
    bool isIcon = true;
    DWORD hotX = 0;
    DWORD hotY = 0;
    std::vector<DWORD> argb;
};

struct IconTable {
    // Not recursive: Store and Find take it themselves, so neither may be called with it held.
    std::mutex lock;
    std::map<DWORD, IconRecord> icons;
    DWORD next = 0x00A00000; // far from the system icons' fixed numbers
    // The rows keep pointers to the registered pixels, not copies, so those arrays must stay in
    // place as long as loads can happen.
    std::map<std::pair<HINSTANCE, UINT>, std::vector<IconResource>> resources; // its sizes
    // Icons registered on first need: the maker of each id not made yet.
    struct Maker {
        HINSTANCE module;
        BOOL (*make)(HINSTANCE);
        // One Maker is shared by all ids of one registration, so asking for any of them runs make
        // once for the whole group.
        std::once_flag once;
    };
    std::map<std::pair<HINSTANCE, UINT>, std::shared_ptr<Maker>> makers;
    std::map<std::pair<HINSTANCE, UINT>, CursorResource> cursors;
    std::map<std::pair<HINSTANCE, UINT>, DWORD> sharedCursors; // the handles LoadCursor gives
};

IconTable& Icons()
{
    static IconTable* table = new IconTable; // icons may be freed late at exit
    return *table;
}

// Resources registered or asked for without a module are the program's own, as
// GetModuleHandle(nullptr) names it.
HINSTANCE OwnerOf(HINSTANCE module)
{
    return module ? module : reinterpret_cast<HINSTANCE>(GetModuleHandle(nullptr));
}

HICON Store(IconRecord record)
{
    auto& t = Icons();
    std::lock_guard<std::mutex> guard(t.lock);
    // The number only counts up, so the handle of a destroyed icon is not soon given to another
    // one and lookups with it fail.
    const DWORD id = t.next++;
    t.icons.emplace(id, std::move(record));
    return DwordToHandle<HICON>(id);
}

// Copies the whole record out under the lock. Callers then scale or draw without holding it, and a
// thread destroying the icon meanwhile does not disturb them.
bool Find(HICON icon, IconRecord* out)
{
    auto& t = Icons();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.icons.find(HandleToDword(icon));
    if (it == t.icons.end())
        return false;
    *out = it->second;
    return true;
}

// A bitmap's pixels (0x??RRGGBB words with whatever the high byte holds) through a memory DC.
bool ReadBitmap(HBITMAP bitmap, int* cx, int* cy, std::vector<DWORD>* pixels)
{
    // The outputs are set only on success. The size is cut to what the surface really has, so the
    // row copies stay inside it.
    BITMAP bm {};
    if (!bitmap || GetObject(bitmap, sizeof bm, &bm) != sizeof bm || bm.bmWidth <= 0
        || bm.bmHeight <= 0)
        return false;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto surface = glimmora::gdi::DCSurface(dc);
    bool ok = surface != nullptr;
    if (ok) {
        // Held over all the row copies, so the pixels come from one state of the surface.
        auto lock = surface->Lock();
        *cx = std::min<int>(bm.bmWidth, surface->Width());
        *cy = std::min<int>(bm.bmHeight, surface->Height());
        pixels->resize(static_cast<size_t>(*cx) * static_cast<size_t>(*cy));
        for (int y = 0; y < *cy; ++y)
            std::copy_n(surface->Row(y), *cx, pixels->data() + static_cast<size_t>(y) * *cx);
    }
    // The bitmap must leave the DC before the DC goes, so the caller can select or delete it
    // afterwards.
    SelectObject(dc, old);
    DeleteDC(dc);
    return ok;
}

// Nearest-neighbour scaling of straight-alpha pixels: icons are small and drawn near their
// size, and a sharp edge reads better than a blurred one there.
std::vector<DWORD> Scaled(const IconRecord& icon, int cx, int cy)
{
    // Both sizes must be positive. An unchanged size skips the loop and returns a plain copy.
    if (cx == icon.cx && cy == icon.cy)
        return icon.argb;
    std::vector<DWORD> out(static_cast<size_t>(cx) * static_cast<size_t>(cy));
    for (int y = 0; y < cy; ++y) {
        // Rounds down, so the source row stays below icon.cy. From 32 rows to 16, row 5 reads row
        // 10; from 16 to 32, rows 10 and 11 both read row 5. Columns work the same way.
        const int sy = y * icon.cy / cy;
        for (int x = 0; x < cx; ++x)
            out[static_cast<size_t>(y) * cx + x]
                = icon.argb[static_cast<size_t>(sy) * icon.cx + x * icon.cx / cx];
    }
    return out;
}

} // namespace

// Rows without a size or pixels are skipped and the call still returns TRUE; only a null table
// fails. LoadIconResource picks among the sizes gathered here under one id.
BOOL RegisterIconResources(HINSTANCE module, const IconResource* rows, size_t count)
{
    if (!rows)
        return FALSE;
    auto& t = Icons();
    std::lock_guard<std::mutex> guard(t.lock);
    for (size_t i = 0; i < count; ++i) {
        if (rows[i].cx <= 0 || rows[i].cy <= 0 || !rows[i].argb)
            continue;
        auto& sizes = t.resources[{ OwnerOf(module), rows[i].id }];
        // A later row of a size already there replaces it.
        std::erase_if(
            sizes, [&](const IconResource& r) { return r.cx == rows[i].cx && r.cy == rows[i].cy; });
        sizes.push_back(rows[i]);
    }
    return TRUE;
}

BOOL RegisterIconResourcesOnFirstUse(
    HINSTANCE module, const UINT* ids, size_t count, BOOL (*make)(HINSTANCE module))
{
    if (!ids || !make)
        return FALSE;
    auto maker = std::make_shared<IconTable::Maker>();
    // The module is kept as given, perhaps null, and handed to make like that; OwnerOf is applied
    // only to the table's keys.
    maker->module = module;
    maker->make = make;
    auto& t = Icons();
    std::lock_guard<std::mutex> guard(t.lock);
    // A later registration of the same id takes the place of the earlier maker, which lives on for
    // its other ids through the shared pointer.
    for (size_t i = 0; i < count; ++i)
        t.makers[{ OwnerOf(module), ids[i] }] = maker;
    return TRUE;
}

BOOL RegisterCursorResources(HINSTANCE module, const CursorResource* rows, size_t count)
{
    if (!rows)
        return FALSE;
    auto& t = Icons();
    std::lock_guard<std::mutex> guard(t.lock);
    for (size_t i = 0; i < count; ++i) {
        const CursorResource& r = rows[i];
        // The hot spot must lie inside the picture, from 0 to size - 1. A row that breaks this is
        // skipped without failing the call.
        if (r.cx <= 0 || r.cy <= 0 || !r.argb || r.hotX < 0 || r.hotY < 0 || r.hotX >= r.cx
            || r.hotY >= r.cy)
            continue;
        // A cursor id has one row only, unlike an icon id with its list of sizes, so a later row
        // replaces an earlier one of any size.
        const auto key = std::make_pair(OwnerOf(module), r.id);
        t.cursors[key] = r;
        // The handle made from an earlier row stays valid; later loads take the new one.
        t.sharedCursors.erase(key);
    }
    return TRUE;
}

// Also takes an icon's handle, since both kinds share one table; an icon then gets its centre as
// hot spot, 16,16 for a 32 by 32 one.
BOOL GetCursorPicture(
    HCURSOR cursor, int* cx, int* cy, int* hotX, int* hotY, std::vector<DWORD>* argb)
{
    IconRecord record;
    if (!cursor || !cx || !cy || !hotX || !hotY || !argb
        || !Find(reinterpret_cast<HICON>(cursor), &record))
        return FALSE;
    *cx = record.cx;
    *cy = record.cy;
    *hotX = record.isIcon ? record.cx / 2 : static_cast<int>(record.hotX);
    *hotY = record.isIcon ? record.cy / 2 : static_cast<int>(record.hotY);
    *argb = std::move(record.argb);
    return TRUE;
}

HCURSOR LoadCursorResource(HINSTANCE module, LPCSTR name, int cx, int cy, bool shared)
{
    // Resources are keyed by number only, so a name given as a string can never be found.
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto key
        = std::make_pair(OwnerOf(module), static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    auto& t = Icons();
    CursorResource resource {};
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.cursors.find(key);
        if (it == t.cursors.end()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // Copied out so that the record can be built after the lock is released.
        resource = it->second;
        // If either size is missing, both come from the resource; a single given size is not used
        // to scale.
        if (cx <= 0 || cy <= 0) {
            cx = resource.cx;
            cy = resource.cy;
        }
        if (shared) {
            // One handle per resource and size asked for; the resource's own size is the
            // handle LoadCursor gives.
            if (auto at = t.sharedCursors.find(key);
                at != t.sharedCursors.end() && cx == resource.cx && cy == resource.cy)
                return DwordToHandle<HCURSOR>(at->second);
        }
    }
    IconRecord record;
    record.isIcon = false;
    record.cx = resource.cx;
    record.cy = resource.cy;
    record.argb.assign(resource.argb,
        resource.argb + static_cast<size_t>(resource.cx) * static_cast<size_t>(resource.cy));
    // The hot spot moves with the picture: at 8 in a cursor 32 wide it lands on 8 * 64 / 32 = 16
    // when 64 is asked for. Rounding down keeps it inside the new size.
    record.hotX = static_cast<DWORD>(resource.hotX * cx / resource.cx);
    record.hotY = static_cast<DWORD>(resource.hotY * cy / resource.cy);
    if (cx != record.cx || cy != record.cy) {
        // Scaled reads the old size from the record, so cx and cy may change only after it.
        record.argb = Scaled(record, cx, cy);
        record.cx = cx;
        record.cy = cy;
    }
    // Store takes the table's lock, so this runs between the two guarded blocks, and another
    // thread may load the same cursor in that gap.
    HICON made = Store(std::move(record));
    if (shared && cx == resource.cx && cy == resource.cy) {
        std::lock_guard<std::mutex> guard(t.lock);
        auto [at, added] = t.sharedCursors.emplace(key, HandleToDword(made));
        if (!added) {
            // Another thread made it first: its handle is the one.
            t.icons.erase(HandleToDword(made));
            return DwordToHandle<HCURSOR>(at->second);
        }
    }
    return reinterpret_cast<HCURSOR>(made);
}

// The map leads from resource to handle, so the search walks its values. A handle whose resource
// was registered again has left the map and is no longer reported as shared.
bool IsSharedCursor(HCURSOR cursor)
{
    auto& t = Icons();
    std::lock_guard<std::mutex> guard(t.lock);
    const DWORD id = HandleToDword(cursor);
    for (const auto& [key, handle] : t.sharedCursors)
        if (handle == id)
            return true;
    return false;
}

BOOL GetIconPixels(HICON icon, int* cx, int* cy, std::vector<DWORD>* argb)
{
    IconRecord record;
    if (!icon || !cx || !cy || !argb || !Find(icon, &record))
        return FALSE;
    *cx = record.cx;
    *cy = record.cy;
    *argb = std::move(record.argb);
    return TRUE;
}

HICON CreateIconFromPixels(int cx, int cy, const std::vector<DWORD>& argb)
{
    // More pixels than cx * cy are accepted and the rest ignored; fewer are refused, as the copy
    // below would run past the end.
    if (cx <= 0 || cy <= 0 || argb.size() < static_cast<size_t>(cx) * static_cast<size_t>(cy))
        return nullptr;
    IconRecord record;
    record.cx = cx;
    record.cy = cy;
    record.argb.assign(argb.begin(), argb.begin() + static_cast<ptrdiff_t>(cx) * cy);
    return Store(std::move(record));
}

// A module's icon resource made into an icon at the size asked (0: its own).
HICON LoadIconResource(HINSTANCE module, LPCSTR name, int cx, int cy)
{
    if (!IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto key
        = std::make_pair(OwnerOf(module), static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    auto& t = Icons();
    // An icon made on first need is made now, outside the table's lock (its maker registers
    // what it made), and only once, whichever thread asks first.
    std::shared_ptr<IconTable::Maker> maker;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        if (auto at = t.makers.find(key); at != t.makers.end())
            maker = at->second;
    }
    if (maker) {
        // Threads that fetched the same maker wait here until the first one has finished, then
        // find the resources registered. The result of make is not looked at: the lookup below
        // decides whether the load works.
        std::call_once(maker->once, [&] { maker->make(maker->module); });
        std::lock_guard<std::mutex> guard(t.lock);
        // Drops the maker under all its ids, so later loads go straight to the resources. The
        // local pointer keeps it alive until this call ends.
        std::erase_if(t.makers, [&](const auto& entry) { return entry.second == maker; });
    }
    IconResource resource {};
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.resources.find(key);
        if (it == t.resources.end() || it->second.empty()) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        // The size asked for when the resource has it, else the largest, scaled (a size of 0
        // asks for the largest).
        resource = it->second.front();
        // The walk goes on past a larger row because an exact match may still follow. With 16, 32
        // and 48 registered, asking for 32 gives that row, while asking for 24 gives the 48 one,
        // scaled down.
        for (const IconResource& r : it->second) {
            if (r.cx == cx && r.cy == cy) {
                resource = r;
                break;
            }
            if (r.cx * r.cy > resource.cx * resource.cy)
                resource = r;
        }
    }
    IconRecord record;
    record.cx = resource.cx;
    record.cy = resource.cy;
    record.argb.assign(resource.argb,
        resource.argb + static_cast<size_t>(resource.cx) * static_cast<size_t>(resource.cy));
    // Scales only when both sizes are given; with one of them 0 the icon keeps the resource's own
    // size.
    if (cx > 0 && cy > 0 && (cx != record.cx || cy != record.cy)) {
        record.argb = Scaled(record, cx, cy);
        record.cx = cx;
        record.cy = cy;
    }
    return Store(std::move(record));
}

bool IsLayerIcon(HICON icon)
{
    IconRecord record;
    return icon && Find(icon, &record);
}

// False means the handle is not in the table, as for a system icon or one already destroyed.
bool DestroyLayerIcon(HICON icon)
{
    auto& t = Icons();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.icons.erase(HandleToDword(icon)) != 0;
}

} // namespace glimmora::user

using namespace glimmora::user;

HICON CreateIconIndirect(PICONINFO piconinfo)
{
    // The mask is required even for a coloured icon whose alpha will decide everything.
    if (!piconinfo || !piconinfo->hbmMask) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    IconRecord record;
    record.isIcon = piconinfo->fIcon != FALSE;
    record.hotX = piconinfo->xHotspot;
    record.hotY = piconinfo->yHotspot;
    int mx = 0;
    int my = 0;
    std::vector<DWORD> mask;
    if (!ReadBitmap(piconinfo->hbmMask, &mx, &my, &mask)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<DWORD> colour;
    int cx = 0;
    int cy = 0;
    if (piconinfo->hbmColor && !ReadBitmap(piconinfo->hbmColor, &cx, &cy, &colour)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!piconinfo->hbmColor) {
        // A monochrome icon: the mask's top half is the AND mask, its bottom half the image.
        cx = mx;
        cy = my / 2;
        // The image half must be taken before the mask is cut down. A mask of 32 by 64 gives a 32
        // by 32 icon: pixels 1024 and up become the image, the first 1024 stay as the mask.
        colour.assign(mask.begin() + static_cast<ptrdiff_t>(cx) * cy, mask.end());
        mask.resize(static_cast<size_t>(cx) * cy);
    }
    if (cx <= 0 || cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // One pixel with a nonzero high byte makes the colour bitmap's own alpha count everywhere, and
    // the mask is ignored. If all high bytes are 0 the bitmap carries no alpha, and taking it
    // literally would make the icon invisible.
    const bool hasAlpha
        = std::any_of(colour.begin(), colour.end(), [](DWORD p) { return (p >> 24) != 0; });
    record.cx = cx;
    record.cy = cy;
    record.argb.resize(colour.size());
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x) {
            const size_t at = static_cast<size_t>(y) * cx + x;
            DWORD alpha = 0xFF;
            if (hasAlpha)
                alpha = colour[at] >> 24;
            else if (x < mx && y < my && (mask[static_cast<size_t>(y) * mx + x] & 0xFFFFFF) != 0)
                alpha = 0; // white in the mask: the screen shows through
            record.argb[at] = (alpha << 24) | (colour[at] & 0xFFFFFF);
        }
    return Store(std::move(record));
}

BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo)
{
    IconRecord record;
    if (!piconinfo || !Find(hIcon, &record)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<DWORD> mask(record.argb.size());
    // The mask knows only two states: alpha 0 gives white, and any other alpha, even 1, gives
    // black. The soft edges survive in the colour bitmap, which carries the alpha along.
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = (record.argb[i] >> 24) ? 0x000000 : 0xFFFFFF;
    piconinfo->fIcon = record.isIcon ? TRUE : FALSE;
    piconinfo->xHotspot = record.isIcon ? static_cast<DWORD>(record.cx / 2) : record.hotX;
    piconinfo->yHotspot = record.isIcon ? static_cast<DWORD>(record.cy / 2) : record.hotY;
    // Both bitmaps are new with each call and belong to the caller, who must delete them.
    piconinfo->hbmColor = CreateBitmap(record.cx, record.cy, 1, 32, record.argb.data());
    piconinfo->hbmMask = CreateBitmap(record.cx, record.cy, 1, 32, mask.data());
    return piconinfo->hbmColor && piconinfo->hbmMask;
}

HICON CopyIcon(HICON hIcon)
{
    IconRecord record;
    if (!Find(hIcon, &record)) {
        // A system icon is its own copy.
        if (hIcon && HandleToDword(hIcon) < 0x10000)
            return hIcon;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The copy has its own handle and pixels, so destroying either one leaves the other usable.
    return Store(std::move(record));
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
    UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags)
{
    (void)istepIfAniCur;
    IconRecord record;
    if (!hdc || !Find(hIcon, &record)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Width and height are settled separately, so a caller may give one and leave the other to the
    // system metric or the icon's own size.
    if (cxWidth <= 0)
        cxWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : record.cx;
    if (cyWidth <= 0)
        cyWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : record.cy;
    // The brush goes down first, so it shows wherever the icon is transparent.
    if (hbrFlickerFreeDraw) {
        const RECT r { xLeft, yTop, xLeft + cxWidth, yTop + cyWidth };
        FillRect(hdc, &r, hbrFlickerFreeDraw);
    }
    std::vector<DWORD> pixels = Scaled(record, cxWidth, cyWidth);
    // With neither DI_IMAGE nor DI_MASK set, the icon is drawn as with DI_IMAGE alone.
    const bool image = (diFlags & DI_IMAGE) != 0 || (diFlags & DI_NORMAL) == 0;
    const bool masked = (diFlags & DI_MASK) != 0;
    // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by alpha: red 200 at alpha
    // 128 becomes 200 * 128 / 255 = 100. The other two cases yield only alpha 255 or an all-zero
    // pixel, so they need no multiplying.
    for (DWORD& p : pixels) {
        DWORD alpha = p >> 24;
        if (!image) // the mask alone: black where the icon is
            p = alpha ? 0xFF000000u : 0;
        else if (!masked) // the image alone, opaque
            p |= 0xFF000000u;
        else // premultiplied for the blend
            p = (alpha << 24) | ((((p >> 16) & 0xFF) * alpha / 255) << 16)
                | ((((p >> 8) & 0xFF) * alpha / 255) << 8) | ((p & 0xFF) * alpha / 255);
    }
    HBITMAP bitmap = CreateBitmap(cxWidth, cyWidth, 1, 32, pixels.data());
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, bitmap);
    const BLENDFUNCTION blend { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
    const BOOL ok
        = AlphaBlend(hdc, xLeft, yTop, cxWidth, cyWidth, mem, 0, 0, cxWidth, cyWidth, blend);
    // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bitmap);
    return ok;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    // Sizes of 0 with DI_DEFAULTSIZE make DrawIconEx use the system's icon size, not the icon's
    // own.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad)
{
    if (type == IMAGE_CURSOR) {
        const ULONG_PTR number = reinterpret_cast<ULONG_PTR>(name);
        // Without a module, ids in this range go to the system's cursors; any other id is looked
        // up among the program's own resources.
        if (!hInst && IS_INTRESOURCE(name) && number >= 32512 && number <= 32651)
            return LoadCursor(nullptr, name);
        // The system size applies only when both sizes are 0 and the flag is set. Without the
        // flag, zeros pass through and the resource's own size is used.
        if ((fuLoad & LR_DEFAULTSIZE) && cx == 0 && cy == 0) {
            cx = GetSystemMetrics(SM_CXCURSOR);
            cy = GetSystemMetrics(SM_CYCURSOR);
        }
        return LoadCursorResource(hInst, name, cx, cy, (fuLoad & LR_SHARED) != 0);
    }
    if (type != IMAGE_ICON) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const ULONG_PTR number = reinterpret_cast<ULONG_PTR>(name);
    // Tested before the sizes are filled in: a system icon comes from LoadIcon, and cx and cy play
    // no part.
    if (!hInst && IS_INTRESOURCE(name) && number >= 32512 && number <= 32517)
        return LoadIcon(nullptr, name);
    if ((fuLoad & LR_DEFAULTSIZE) && cx == 0 && cy == 0) {
        cx = GetSystemMetrics(SM_CXICON);
        cy = GetSystemMetrics(SM_CYICON);
    }
    // LR_SHARED is not passed on here, so each successful call makes a new icon with its own
    // handle.
    return LoadIconResource(hInst, name, cx, cy);
}
