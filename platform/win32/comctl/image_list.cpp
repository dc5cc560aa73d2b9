// platform/win32/comctl/image_list.cpp
//
// Image lists. Each image is cx * cy pixels of 0xAARRGGBB plus an opacity mask; a handle is
// checked against the set of live lists before use, so a stale or made-up handle fails
// instead of being followed.
#include "platform/win32/comctl/image_list.h"

#include "platform/win32/gdi/memory_bitmap.h"
#include "platform/win32/user/user.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace glimmora::comctl {

// Keeps lists of equal-sized pictures and draws them onto a DC. A handle is the plain address of
// an ImageList: creation enters it in a mutex-guarded set, destruction takes it out, and the other
// entry points look it up there before touching the list. Bitmaps are read into colours, cut into
// images and stored with one opacity flag per pixel; icons are resampled into the same form.
// Drawing composes a whole block in memory and copies it out once. The mutex guards the set, not
// the contents of a list, so callers must keep calls on the same list from overlapping.
class ImageList {
public:
    ImageList(int cx, int cy, UINT flags)
        : cx(cx)
        , cy(cy)
        , flags(flags)
    {
    }
    // Both vectors are indexed y * cx + x. Stored pixels carry alpha 0xFF whether they show or
    // not; visibility lives in opaque alone.
    struct Image {
        std::vector<std::uint32_t> pixels; // cx * cy, 0xAARRGGBB, rows top-down
        std::vector<bool> opaque; // cx * cy; all true without a mask
    };
    // Fixed for the list's life, because the stored images' vectors are sized and indexed by them.
    const int cx;
    const int cy;
    const UINT flags;
    COLORREF background = CLR_NONE;
    std::vector<Image> images;
};

namespace {

std::mutex& LiveMutex() // guards Live()
{
    static std::mutex m;
    return m;
}
std::unordered_set<ImageList*>& Live()
{
    // Allocated once and not deleted, so the set is still usable by code that runs during static
    // destruction.
    static auto* live = new std::unordered_set<ImageList*>;
    return *live;
}

// Compares only the pointer's value and does not dereference it. Null is never inserted, so it
// comes back as null too.
ImageList* Checked(HIMAGELIST himl)
{
    std::lock_guard<std::mutex> lock(LiveMutex());
    return Live().count(himl) ? himl : nullptr;
}

// COLORREF holds red in its low byte, so red and blue change places: RGB(0x12, 0x34, 0x56), stored
// as 0x00563412, becomes 0xFF123456.
std::uint32_t Pack(COLORREF c)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16)
        | (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// The pixels of a bitmap, read through a memory DC; false for a handle that is not one.
bool ReadBitmap(HBITMAP bmp, int* width, int* height, std::vector<COLORREF>* pixels)
{
    BITMAP info {};
    if (!bmp || GetObject(reinterpret_cast<HANDLE>(bmp), sizeof info, &info) != sizeof info)
        return false;
    *width = info.bmWidth;
    *height = info.bmHeight;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    pixels->resize(static_cast<size_t>(info.bmWidth) * static_cast<size_t>(info.bmHeight));
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x)
            (*pixels)[static_cast<size_t>(y) * info.bmWidth + x] = GetPixel(dc, x, y);
    // The caller still owns the bitmap, so it must be out of the DC before the DC goes; a bitmap
    // can be selected into only one DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    return true;
}

// Cuts a bitmap into images; the mask is a bitmap (black opaque) or a colour key.
bool MakeImages(const ImageList& il, HBITMAP image, HBITMAP mask, const COLORREF* key,
    std::vector<ImageList::Image>* out)
{
    int w = 0, h = 0;
    std::vector<COLORREF> px;
    // A bitmap smaller than one image in either direction fails; in a taller one only the top cy
    // rows are used.
    if (!ReadBitmap(image, &w, &h, &px) || h < il.cy || w < il.cx)
        return false;
    int mw = 0, mh = 0;
    std::vector<COLORREF> mpx;
    // Without ILC_MASK the mask is not even read, so an unsuitable one cannot make the call fail.
    bool useMask = mask && (il.flags & ILC_MASK);
    if (useMask && (!ReadBitmap(mask, &mw, &mh, &mpx) || mw < w || mh < il.cy))
        return false;
    // Whole images only: a width of 50 with cx 16 gives 3 images and drops the last 2 columns.
    for (int n = 0; n < w / il.cx; ++n) {
        ImageList::Image img;
        img.pixels.resize(static_cast<size_t>(il.cx * il.cy));
        img.opaque.assign(static_cast<size_t>(il.cx * il.cy), true);
        for (int y = 0; y < il.cy; ++y) {
            for (int x = 0; x < il.cx; ++x) {
                size_t at = static_cast<size_t>(y * il.cx + x);
                // Kept as a COLORREF so it compares directly with the key. With cx 16 and w 48,
                // pixel (2, 1) of image 1 is at 48 + 16 + 2 = 66.
                COLORREF c = px[static_cast<size_t>(y) * w + n * il.cx + x];
                img.pixels[at] = Pack(c);
                if (useMask)
                    img.opaque[at]
                        = mpx[static_cast<size_t>(y) * mw + n * il.cx + x] == RGB(0, 0, 0);
                else if (key && (il.flags & ILC_MASK))
                    img.opaque[at] = c != *key;
            }
        }
        out->push_back(std::move(img));
    }
    return !out->empty();
}

// Blends each channel, rounding to nearest; alpha must be 0 to 255 or the unsigned subtraction
// wraps. Under 200, over 100, alpha 64: (38200 + 6400 + 127) / 255 = 175.
std::uint32_t Mix(std::uint32_t under, std::uint32_t over, unsigned alpha)
{
    std::uint32_t result = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        result |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
    }
    return result;
}

} // namespace

} // namespace glimmora::comctl

using glimmora::comctl::ImageList;
using namespace glimmora::comctl;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow)
{
    // The upper limit keeps cx * cy at 16777216 or less, so the int products used for sizes and
    // indexes cannot overflow.
    if (cx < 1 || cy < 1 || cx > 4096 || cy > 4096) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* il = new ImageList(cx, cy, flags);
    // Clamped because a negative count would turn into an enormous size_t.
    il->images.reserve(static_cast<size_t>(std::max(0, std::min(cInitial, 1024))));
    std::lock_guard<std::mutex> lock(LiveMutex());
    Live().insert(il);
    return il;
}

BOOL ImageList_Destroy(HIMAGELIST himl)
{
    {
        std::lock_guard<std::mutex> lock(LiveMutex());
        // Erasing decides who deletes: a second destroy of the same handle finds nothing and stops
        // here.
        if (!Live().erase(himl))
            return FALSE;
    }
    delete himl;
    return TRUE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask)
{
    ImageList* il = Checked(himl);
    // Images are gathered apart first, so a failed read leaves the list as it was.
    std::vector<ImageList::Image> images;
    if (!il || !MakeImages(*il, hbmImage, hbmMask, nullptr, &images))
        return -1;
    int first = static_cast<int>(il->images.size());
    for (auto& img : images)
        il->images.push_back(std::move(img));
    return first;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask)
{
    ImageList* il = Checked(himl);
    std::vector<ImageList::Image> images;
    if (!il || !MakeImages(*il, hbmImage, nullptr, &crMask, &images))
        return -1;
    int first = static_cast<int>(il->images.size());
    for (auto& img : images)
        il->images.push_back(std::move(img));
    return first;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask)
{
    ImageList* il = Checked(himl);
    std::vector<ImageList::Image> images;
    if (!il || i < 0 || i >= static_cast<int>(il->images.size())
        || !MakeImages(*il, hbmImage, hbmMask, nullptr, &images))
        return FALSE;
    // MakeImages succeeds only with at least one image, so front() exists; further ones are
    // discarded.
    il->images[static_cast<size_t>(i)] = std::move(images.front());
    return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon)
{
    ImageList* il = Checked(himl);
    int w = 0, h = 0;
    std::vector<DWORD> argb;
    if (!il || i < -1 || i >= static_cast<int>(il->images.size())
        || !glimmora::user::GetIconPixels(hicon, &w, &h, &argb) || w <= 0 || h <= 0)
        return -1;
    // Nearest neighbour, as icons are drawn elsewhere: a small icon stays sharp.
    ImageList::Image img;
    img.pixels.resize(static_cast<size_t>(il->cx * il->cy));
    img.opaque.assign(static_cast<size_t>(il->cx * il->cy), true);
    for (int y = 0; y < il->cy; ++y)
        for (int x = 0; x < il->cx; ++x) {
            // Going from 32 wide to 16, column 5 takes source column 10; from 16 to 32 it takes
            // column 2. Since x < cx, the result stays below w.
            const DWORD p = argb[static_cast<size_t>(y * h / il->cy) * w + x * w / il->cx];
            const size_t at = static_cast<size_t>(y * il->cx + x);
            img.pixels[at] = 0xFF000000u | (p & 0xFFFFFFu);
            // Alpha shrinks to one bit: 0x80 is kept, 0x7F is clear.
            img.opaque[at] = (p >> 24) >= 0x80;
        }
    if (i == -1) {
        il->images.push_back(std::move(img));
        return static_cast<int>(il->images.size()) - 1;
    }
    il->images[static_cast<size_t>(i)] = std::move(img);
    return i;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i)
{
    ImageList* il = Checked(himl);
    if (!il)
        return FALSE;
    // Must precede the range check, which rejects negative indexes.
    if (i == -1) {
        il->images.clear();
        return TRUE;
    }
    if (i < 0 || i >= static_cast<int>(il->images.size()))
        return FALSE;
    il->images.erase(il->images.begin() + i);
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl)
{
    ImageList* il = Checked(himl);
    return il ? static_cast<int>(il->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy)
{
    ImageList* il = Checked(himl);
    if (!il || !cx || !cy)
        return FALSE;
    *cx = il->cx;
    *cy = il->cy;
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk)
{
    ImageList* il = Checked(himl);
    if (!il)
        return CLR_NONE;
    COLORREF old = il->background;
    il->background = clrBk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl)
{
    ImageList* il = Checked(himl);
    return il ? il->background : CLR_NONE;
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle)
{
    ImageList* il = Checked(himl);
    if (!il || !hdcDst || i < 0 || i >= static_cast<int>(il->images.size()))
        return FALSE;
    const ImageList::Image& img = il->images[static_cast<size_t>(i)];
    const bool masked = (il->flags & ILC_MASK) != 0;
    const bool transparent = (fStyle & ILD_TRANSPARENT) || il->background == CLR_NONE;
    const std::uint32_t highlight = Pack(GetSysColor(COLOR_HIGHLIGHT));
    // The half blend wins when both flags are set.
    const unsigned blend = (fStyle & ILD_BLEND50) ? 128 : (fStyle & ILD_BLEND25) ? 64 : 0;

    // Compose over what the DC shows: read it, mix, write the block back in one copy.
    std::vector<std::uint32_t> out(static_cast<size_t>(il->cx * il->cy));
    for (int py = 0; py < il->cy; ++py) {
        for (int px = 0; px < il->cx; ++px) {
            size_t at = static_cast<size_t>(py * il->cx + px);
            if (fStyle & ILD_MASK) {
                out[at] = img.opaque[at] ? 0xFF000000u : 0xFFFFFFFFu;
                continue;
            }
            std::uint32_t src = img.pixels[at];
            bool clear = masked && !img.opaque[at];
            // Only pixels that show through need the DC read back.
            bool needUnder = clear && transparent;
            std::uint32_t under = 0xFF000000u;
            if (needUnder) {
                COLORREF c = GetPixel(hdcDst, x + px, y + py);
                // GetPixel reports CLR_INVALID outside the clipping region; white stands in there.
                under = c == CLR_INVALID ? 0xFFFFFFFFu : Pack(c);
            }
            std::uint32_t p;
            if (clear)
                p = transparent ? under : Pack(il->background);
            else
                p = src | 0xFF000000u;
            // Clear pixels are skipped so the highlight tints the picture's shape, not its whole
            // rectangle.
            if (blend && !clear)
                p = Mix(p, highlight, blend);
            out[at] = p;
        }
    }
    const BITMAPINFO bmi = glimmora::gdi::TopDownBitmapInfo(il->cx, il->cy);
    return SetDIBitsToDevice(hdcDst, x, y, static_cast<DWORD>(il->cx), static_cast<DWORD>(il->cy),
               0, 0, 0, static_cast<UINT>(il->cy), out.data(), &bmi, DIB_RGB_COLORS)
        != 0;
}
