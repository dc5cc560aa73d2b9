// imagefile/bitmap_helpers.cpp
#include "imagefile/bitmap_helpers.h"

#include "core/path_functions.h"
#include "core/settings.h"
#include "imagefile/file_extension.h"
#include "imagefile/image_file_dialogs.h"
#include "imagefile/internal/image_math.h"
#include "imagefile/kit_results.h"
#include "platform/imaging/kit_clipboard.h"
#include "platform/imaging/kit_effects.h"
#include "platform/win32/gdi/gdi.h"

#include <cstring>
#include <memory>
#include <numeric>

using imagefile::MulDiv;

// --- Making and freeing ------------------------------------------------------------------------

int PrepareBitmap(
    KitBitmap* bitmap, LONG width, LONG height, int bits, COLORREF fill, const RGBQUAD* palette)
{
    if (!bitmap || width <= 0 || height <= 0 || bits < 0 || bits > 32)
        return 0;
    // Rounds the depth up to one the kit can hold: 3 becomes 4 and 6 becomes 8. Depths between the
    // true-colour ones, such as 12, are refused.
    int working;
    if (bits == 0 || bits == 1 || bits == 16 || bits == 24 || bits == 32)
        working = bits;
    else if (bits >= 2 && bits <= 4)
        working = 4;
    else if (bits >= 5 && bits <= 8)
        working = 8;
    else
        return 0;

    // The kit holds 1, 4 and 8 bits: a smaller palette is padded with zero entries.
    RGBQUAD padded[256] = {};
    const RGBQUAD* usedPalette = palette;
    if (palette && working > bits && working <= 8) {
        // Only the entries the caller's depth allows are read, as its array may be no longer: for
        // 3 bits, 8 entries are copied and the other 8 of the 16 stay zero.
        std::memcpy(padded, palette, sizeof(RGBQUAD) * (size_t { 1 } << bits));
        usedPalette = padded;
    }
    // Built apart from the caller's bitmap, which is written only after creation and fill have
    // both succeeded.
    KitScopedBitmap fresh;
    if (KitCreateBitmap(&fresh, KIT_MEMORY_CONVENTIONAL, width, height, working, KIT_ORDER_BGR,
            usedPalette, KIT_VIEW_BOTTOM_LEFT)
        != KIT_SUCCESS)
        return 0;
    if (KitFillBitmap(&fresh, fill) != KIT_SUCCESS)
        return 0;
    // A 2- or 3-bit (or 5- to 7-bit) picture stays in its working depth: the kit stores
    // nothing narrower, and the palette entries beyond the given ones are never used.
    *bitmap = fresh.Release();
    return 1;
}

KitBitmapPtr NewBitmap(LONG width, LONG height, int bits, COLORREF fill, const RGBQUAD* palette)
{
    KitBitmapPtr bitmap = KitBitmapPtr::New();
    if (!PrepareBitmap(bitmap.Get(), width, height, bits, fill, palette))
        return nullptr;
    return bitmap;
}

KitBitmapPtr CopyBitmap(const KitBitmap* bitmap)
{
    if (!bitmap)
        return nullptr;
    KitBitmapPtr copy = KitBitmapPtr::New();
    if (KitCopyBitmap(copy.Get(), bitmap) != KIT_SUCCESS)
        return nullptr;
    return copy;
}

int FreeBitmap(KitBitmap* bitmap)
{
    if (!bitmap)
        return 0;
    // Frees the kit's data and then the structure itself, so the bitmap must have come from new,
    // never from the stack or from inside another object.
    KitFreeBitmap(bitmap);
    delete bitmap;
    return 1;
}

// --- Palettes ----------------------------------------------------------------------------------

RGBQUAD* GetBitmapPalette(const KitBitmap* bitmap, int* count)
{
    // Returns a new array the caller must release with delete[], or null for depths above 8 bits.
    // The count is written only on success.
    if (!bitmap || bitmap->BitsPerPixel > 8 || bitmap->BitsPerPixel < 1)
        return nullptr;
    const int entries = 1 << bitmap->BitsPerPixel;
    std::unique_ptr<RGBQUAD[]> palette(new RGBQUAD[entries]());
    int read = entries;
    int result = KitGetBitmapColors(bitmap, 0, entries, palette.get());
    // The kit may refuse a full read when the bitmap has fewer colours than its depth allows. The
    // read is then repeated with the real count, which must be smaller, or the same call would
    // just fail again. The array keeps its full size, with zeros after the entries read.
    if (result == KIT_ERROR_INV_PARAMETER) {
        UINT used = 0;
        if (KitGetColorCount(bitmap, &used) != KIT_SUCCESS || used == 0
            || used >= static_cast<UINT>(entries))
            return nullptr;
        read = static_cast<int>(used);
        result = KitGetBitmapColors(bitmap, 0, read, palette.get());
    }
    if (result < 0 || result == KIT_FAILURE)
        return nullptr;
    if (count)
        *count = read;
    return palette.release();
}

BOOL IsGrayBitmap(const KitBitmap* bitmap)
{
    if (!bitmap || bitmap->BitsPerPixel > 8)
        return FALSE;
    int count = 0;
    std::unique_ptr<RGBQUAD[]> palette(GetBitmapPalette(bitmap, &count));
    if (!palette)
        return FALSE;
    // Tests only the entries that were read. Their order does not matter: a reversed or uneven
    // gray palette still counts as gray.
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& entry = palette[i];
        if (entry.rgbBlue != entry.rgbGreen || entry.rgbGreen != entry.rgbRed)
            return FALSE;
    }
    return TRUE;
}

int FillGrayPalette(RGBQUAD* palette, int count)
{
    // Two entries are the least, since the spacing below divides by count - 1.
    if (!palette || count < 2 || count > 256)
        return 0;
    for (int i = 0; i < count; ++i) {
        // Spreads the levels evenly from 0 to 255, rounding to the nearest. With 16 entries, entry
        // 1 is (7 + 255) / 15 = 17 and entry 15 is (7 + 3825) / 15 = 255.
        const BYTE level = count == 256
            ? static_cast<BYTE>(i)
            : static_cast<BYTE>(((count - 1) / 2 + 255 * i) / (count - 1));
        palette[i].rgbBlue = palette[i].rgbGreen = palette[i].rgbRed = level;
        palette[i].rgbReserved = 0;
    }
    return 1;
}

int FixMonochromePcxPalette(KitBitmap* bitmap, DWORD format, DWORD bits)
{
    if (!bitmap)
        return 0;
    // Any other format or depth needs no change and counts as success.
    if (format != 1 || bits != 1)
        return 1;
    const RGBQUAD blackWhite[2] = { { 0, 0, 0, 0 }, { 255, 255, 255, 0 } };
    return KitPutBitmapColors(bitmap, 0, 2, blackWhite) == KIT_SUCCESS ? 1 : 0;
}

// --- Load corrections --------------------------------------------------------------------------

BOOL ReadNegativeAwdSettings(DWORD* percent)
{
    // The percentage is delivered even when the correction is switched off; the return value alone
    // tells whether to apply it.
    if (percent)
        *percent = ReadSettingDword("Image", "CorrectNegativeAWD_percents", 75);
    return ReadSettingDword("Image", "CorrectNegativeAWD", 1) != 0;
}

BOOL CorrectNegativeAwd(KitBitmap* bitmap, const CImageFileInfo* info)
{
    if (!bitmap || !info || info->format != 99)
        return FALSE;
    DWORD percent = 75;
    if (!ReadNegativeAwdSettings(&percent))
        return FALSE;
    DWORD counts[256] = {};
    if (KitGetBitmapHistogram(bitmap, counts, KIT_CHANNEL_MASTER) != KIT_SUCCESS)
        return FALSE;
    // Inverts only if level 0 holds more than the given share of the pixels. At 1000 by 1000 and
    // 75 percent the limit is 750000, so 750001 such pixels are needed. The 64-bit type matters:
    // 10000 by 10000 times 75 no longer fits in 32 bits.
    const ULONGLONG area = static_cast<ULONGLONG>(bitmap->Width) * bitmap->Height;
    const ULONGLONG limit = (area * percent + 50) / 100;
    if (counts[0] <= limit)
        return FALSE;
    return KitInvertBitmap(bitmap) == KIT_SUCCESS;
}

DWORD PercentDifference(DWORD a, DWORD b)
{
    // Also covers two zeros, so the larger value used as divisor below is never 0.
    if (a == b)
        return 0;
    const DWORD larger = a > b ? a : b;
    const DWORD smaller = a > b ? b : a;
    // The difference is measured against the larger value, so the order of the arguments does not
    // matter. For 100 and 110 this is (1000 + 55) / 110 = 9.
    return static_cast<DWORD>(
        (static_cast<ULONGLONG>(larger - smaller) * 100 + larger / 2) / larger);
}

BOOL ResizeToInfoSize(KitBitmap* bitmap, const CImageFileInfo* info)
{
    if (!bitmap || !info || !info->filled)
        return FALSE;
    // The resolution is taken over before the sizes are compared, so a FALSE result does not mean
    // the bitmap is unchanged.
    bitmap->XResolution = static_cast<LONG>(info->xResolution);
    bitmap->YResolution = static_cast<LONG>(info->yResolution);
    const DWORD width = static_cast<DWORD>(bitmap->Width);
    const DWORD height = static_cast<DWORD>(bitmap->Height);
    if (width == info->width && height == info->height)
        return FALSE;
    if (info->width == 0 || info->height == 0)
        return FALSE;
    // Resampling is kept for larger changes of size. One-bit pictures, and those where both sides
    // differ by less than 10 percent, take the plain method: 200 to 190 gives 5.
    const bool fast = info->bitsPerPixel == 1
        || (PercentDifference(width, info->width) < 10
            && PercentDifference(height, info->height) < 10);
    return KitSizeBitmap(bitmap, static_cast<LONG>(info->width), static_cast<LONG>(info->height),
               fast ? KIT_SIZE_NORMAL : KIT_SIZE_RESAMPLE)
        == KIT_SUCCESS;
}

HGLOBAL NewLockedDib(
    LONG width, LONG height, int bits, int colors, LONG pelsPerMeter, BITMAPINFOHEADER** header)
{
    *header = nullptr;
    if (!KitIsSizeAllowed(width, height, bits) || colors < 0 || colors > 256)
        return nullptr;
    // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32
    // * 4 gives 16 bytes.
    const size_t stride = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    // The block is zeroed, so header fields not set below stay 0, which for biCompression means
    // BI_RGB. The colour table also starts as zeros, for the caller to fill.
    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE,
        sizeof(BITMAPINFOHEADER) + size_t(colors) * sizeof(RGBQUAD) + stride * size_t(height));
    auto* locked = dib ? static_cast<BITMAPINFOHEADER*>(GlobalLock(dib)) : nullptr;
    if (!locked) {
        if (dib)
            GlobalFree(dib);
        return nullptr;
    }
    locked->biSize = sizeof(BITMAPINFOHEADER);
    locked->biWidth = width;
    locked->biHeight = height;
    locked->biPlanes = 1;
    locked->biBitCount = WORD(bits);
    locked->biXPelsPerMeter = locked->biYPelsPerMeter = pelsPerMeter;
    locked->biClrUsed = DWORD(colors);
    *header = locked;
    // Returned still locked, as the header pointer is valid only while the lock lasts. The caller
    // has to unlock the block and free it.
    return dib;
}

BOOL IsWmfFile(LPCTSTR path)
{
    return HasExtension(path, ".wmf");
}

int LoadWmfThroughGdi(LPCTSTR path, KitBitmap* bitmap)
{
    if (!path || !*path || !bitmap)
        return kResultNoReader;
    HMETAFILE metafile = GetMetaFile(path);
    if (!metafile)
        return kResultNoReader;
    // The record sized the bitmap at the load resolution; the picture's box (placeable
    // files, nearly all of them) is drawn onto all of it. A plain metafile plays in the DC's
    // own mapping, as its records set it.
    int result = kResultNoReader;
    // Size and depth are read before PrepareBitmap replaces the bitmap with a white one. A depth
    // of 0 becomes 24.
    const LONG width = bitmap->Width, height = bitmap->Height;
    const int bits = bitmap->BitsPerPixel > 0 ? bitmap->BitsPerPixel : 24;
    if (PrepareBitmap(bitmap, width, height, bits, RGB(255, 255, 255), nullptr) == 1) {
        if (HDC dc = KitGetBitmapDC(bitmap)) {
            const RECT whole { 0, 0, width, height };
            const BOOL played = glimmora::gdi::PlayMetaFileInRect(dc, metafile, &whole);
            // The release comes first in the condition so that the DC is given back even when
            // playing failed.
            if (KitReleaseBitmapDC(bitmap, dc) == KIT_SUCCESS && played)
                result = KIT_SUCCESS;
        }
    }
    DeleteMetaFile(metafile);
    return result;
}

// --- Clipboard ---------------------------------------------------------------------------------

KitBitmapPtr AcquireFromClipboard(HWND owner, LPTSTR path, DWORD format, BOOL useSavedFolder)
{
    KitBitmapPtr bitmap = KitBitmapPtr::New();
    if (KitPasteFromClipboard(owner, bitmap.Get()) != KIT_SUCCESS)
        return nullptr;
    // A result of 0 or less from the dialog drops the pasted bitmap, and the caller gets null.
    if (ShowSaveImageDialog(owner, path, bitmap.Get(), format, useSavedFolder) > 0)
        return bitmap;
    return nullptr;
}

void AcquireClipboardIntoFolder(HWND owner, LPCTSTR folder)
{
    char path[MAX_PATH] = {};
    // Copying at most MAX_PATH - 1 characters into the zeroed buffer keeps the last byte as
    // terminator, even for a folder name that is too long.
    if (folder && *folder)
        std::strncpy(path, CombinePath(folder, ""), MAX_PATH - 1);
    // Saved into the folder: the file is what was wanted, the picture goes.
    const KitBitmapPtr saved = AcquireFromClipboard(owner, path, 0, FALSE);
}

// --- Ratios and transforms ---------------------------------------------------------------------

BOOL ReduceRatio(const SIZE* in, SIZE* out)
{
    if (!in || !out)
        return FALSE;
    *out = *in;
    // With a zero on either side the size is passed on as it came, which also avoids dividing by a
    // divisor of 0. Otherwise 1600 by 1200 has the divisor 400 and becomes 4 by 3.
    if (in->cx != 0 && in->cy != 0) {
        const LONG divisor = std::gcd(in->cx, in->cy);
        out->cx = in->cx / divisor;
        out->cy = in->cy / divisor;
    }
    return TRUE;
}

BOOL NormalizeTransform(
    const RotateFlipOptions* options, int* angleOut, BOOL* flipOut, BOOL* mirrorOut)
{
    // Accepts the codes 1 to 3 or plain degrees. Flip and mirror become exactly 0 or 1 here, which
    // the comparison of the two below relies on.
    int angle = options ? options->rotation : 0;
    BOOL flip = options && options->flip;
    BOOL mirror = options && options->mirror;
    switch (angle) {
    case 1:
        angle = 90;
        break;
    case 2:
        angle = -90;
        break;
    case 3:
        angle = 180;
        break;
    default:
        break;
    }
    const bool known = angle == 90 || angle == -90 || angle == 180 || angle == 0;
    if (known) {
        // Flip and mirror together equal a half turn, so they are folded into the angle: 90 plus
        // 180 is 270, the same as -90.
        if ((angle == 90 || angle == -90) && flip && mirror) {
            angle = -angle;
            flip = mirror = FALSE;
        } else if (angle == 180 && flip != mirror) {
            // A half turn is itself a flip plus a mirror, so it cancels the one requested and
            // leaves the other: 180 with flip becomes mirror alone.
            angle = 0;
            const BOOL wasFlip = flip;
            flip = !wasFlip;
            mirror = wasFlip;
        } else if (angle == 180 && flip && mirror) {
            angle = 0;
            flip = mirror = FALSE;
        } else if (angle == 0 && flip && mirror) {
            angle = 180;
            flip = mirror = FALSE;
        }
    }
    if (angleOut)
        *angleOut = angle;
    if (flipOut)
        *flipOut = flip;
    if (mirrorOut)
        *mirrorOut = mirror;
    // TRUE tells the caller that width and height change places.
    return angle == 90 || angle == -90;
}

int RotateBitmapDegrees(KitBitmap* bitmap, int degrees)
{
    // The remainder keeps the sign in C++, so -90 stays -90 and becomes 270 in the next step. The
    // kit takes hundredths of a degree, here 27000.
    degrees %= 360;
    if (degrees < 0)
        degrees += 360;
    return KitRotateBitmap(bitmap, degrees * 100, KIT_ROTATE_RESIZE, RGB(0, 0, 0));
}

int ApplyTransform(KitBitmap* bitmap, const RotateFlipOptions* options)
{
    int angle = 0;
    BOOL flip = FALSE, mirror = FALSE;
    // The reduced form saves work: a half turn with one reflection needs only a single reflection.
    // The order below, rotation before flip and mirror, matters for quarter turns.
    NormalizeTransform(options, &angle, &flip, &mirror);
    int result = 1;
    if (angle != 0)
        result = RotateBitmapDegrees(bitmap, angle);
    // Each step runs only if the one before gave 1. A later failure does not undo the earlier
    // steps, so the bitmap may be left partly transformed.
    if (result == 1 && flip)
        result = KitFlipBitmap(bitmap);
    if (result == 1 && mirror)
        result = KitReverseBitmap(bitmap);
    return result;
}
