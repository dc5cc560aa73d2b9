// imagefile/resize_and_border.cpp
//
// Border drawing walks the rows in storage order (a bottom-up bitmap starts with the picture's
// last row), which is why the light corner is first mapped into storage order.
#include "imagefile/resize_and_border.h"

#include "core/imaging_progress.h"
#include "imagefile/internal/image_math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using imagefile::MulDiv;

namespace {

// Picture row of stored row y.
LONG PictureRow(const KitBitmap* bitmap, LONG y)
{
    // Its own inverse: in a bottom-up bitmap of 100 rows, 0 gives 99 and 99 gives 0.
    return bitmap->ViewPerspective == KIT_VIEW_BOTTOM_LEFT ? bitmap->Height - 1 - y : y;
}

// Moves a channel s thousandths of the way to white, or to black when s is negative. From 100, s =
// 500 gives 177 and s = -250 gives 75.
BYTE ShadeChannel(int X, int s)
{
    int value = X;
    if (s > 0)
        value = X + (255 - X) * s / 1000;
    else if (s < 0)
        value = X - X * (-s) / 1000;
    return static_cast<BYTE>(std::clamp(value, 0, 255));
}

// Counts rows and reports 0, 10, 20 ... every h / 10 + 1 rows; false when told to stop.
struct RowProgress {
    bool enabled;
    LONG step;
    LONG count = 0;
    int next = 0;

    // A thread without a registration goes on: its reports would only say -100.
    RowProgress(bool on, LONG height)
        : enabled(on && HasImagingProgress())
        , step(height / 10 + 1)
    {
    }

    bool Row()
    {
        if (!enabled)
            return true;
        // With 95 rows the step is 10, so reports come after rows 10, 20 ... 90 with the values 0
        // to 80; 100 is not reported from here.
        if (++count % step != 0)
            return true;
        const int percent = next;
        next += 10;
        return ReportImagingProgress(percent) == 1;
    }
};

bool ReplaceWith(KitBitmap* bitmap, KitBitmap* fresh)
{
    return KitMoveBitmap(bitmap, fresh) == KIT_SUCCESS;
}

// ShadeEdges and DrawSoftShadow address pixels as three bytes, so Draw3DBorder calls this before
// either of them.
bool To24Bits(KitBitmap* bitmap)
{
    if (bitmap->BitsPerPixel == 24)
        return true;
    return KitColorResBitmap(bitmap, bitmap, 24, 0, nullptr, 0) == KIT_SUCCESS;
}

// Shades four bands of width b that meet along diagonals at the corners. The shades come in the
// order left, top, right, bottom of the stored rows, so the caller has already mapped the light
// corner. It relies on b being at most half of either side, or the bands would overlap.
void ShadeEdges(KitBitmap* bitmap, int kind, int b, int corner, const LONG shades[4], bool progress)
{
    enum { kLeft, kTop, kRight, kBottom };
    const LONG w = bitmap->Width, h = bitmap->Height;
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    std::vector<BYTE> row(rowBytes);
    RowProgress reporter(progress, h);
    for (LONG y = 0; y < h; ++y) {
        // The geometry below uses the storage row y, while the kit's row calls are given the
        // picture row.
        const LONG pictureRow = PictureRow(bitmap, y);
        if (KitGetBitmapRow(bitmap, row.data(), pictureRow, rowBytes)
            != static_cast<long>(rowBytes))
            return;
        for (LONG x = 0; x < w; ++x) {
            int edge = -1;
            int position = 0;
            // Each row down gives one more column to the left and right bands, which makes the
            // mitre. With w = 100 and y = 3, columns 0 to 3 are left, 4 to 96 top and 97 to 99
            // right. Position counts inwards from the outer edge, starting at 0 for left and top
            // and at 1 for right and bottom.
            if (y < b) {
                if (x <= y)
                    edge = kLeft, position = x;
                else if (x < w - y)
                    edge = kTop, position = y;
                else
                    edge = kRight, position = w - x;
            } else if (y < h - b) {
                if (x < b)
                    edge = kLeft, position = x;
                else if (x >= w - b)
                    edge = kRight, position = w - x;
            } else {
                // The mitre narrows again towards the last row: with w = h = 100 and y = 97,
                // columns 0 to 2 are left, 97 to 99 right and the rest bottom.
                if (x < h - y)
                    edge = kLeft, position = x;
                else if (x >= w - h + y)
                    edge = kRight, position = w - x;
                else
                    edge = kBottom, position = h - y;
            }
            if (edge < 0)
                continue;
            const int s = EdgeShade(shades[edge], b, position, kind);
            BYTE* pixel = &row[static_cast<size_t>(x) * 3];
            // All three channels get the same shade, so the byte order of the bitmap does not
            // matter.
            for (int c = 0; c < 3; ++c)
                pixel[c] = ShadeChannel(pixel[c], s);
        }
        KitPutBitmapRow(bitmap, row.data(), pictureRow, rowBytes);
        if (!reporter.Row())
            return;
    }
}

} // namespace

SIZE FitSizeToFrame(LONG w, LONG h, LONG a, LONG b)
{
    SIZE size = { w, h };
    // A picture already inside the frame keeps its size, as does one with an empty side, which
    // also keeps zero out of the divisions below.
    if (w <= 0 || h <= 0 || (w <= a && h <= b))
        return size;
    // Compares w / h with a / b by cross multiplication, in 64 bits so that large sides do not
    // overflow. 400 x 300 into 100 x 100 compares 40000 with 30000: the width is the tighter side
    // and the result is 100 x 75.
    if (static_cast<long long>(w) * b > static_cast<long long>(h) * a) {
        size.cx = a;
        size.cy = MulDiv(h, a, w);
    } else {
        size.cy = b;
        size.cx = MulDiv(w, b, h);
    }
    size.cx = std::max<LONG>(size.cx, 1);
    size.cy = std::max<LONG>(size.cy, 1);
    return size;
}

// Settles the final size first and calls the kit at most once, at the end. The first block handles
// targets that reach beyond the picture when growing is not allowed; what it leaves undecided goes
// to the second.
void ResizeBitmapToFit(KitBitmap* bitmap, const ResizeParams& p)
{
    if (!bitmap || bitmap->Width <= 0 || bitmap->Height <= 0)
        return;
    const LONG W = static_cast<LONG>(p.width), H = static_cast<LONG>(p.height);
    const LONG w = bitmap->Width, h = bitmap->Height;
    SIZE size = { w, h };
    bool decided = false;

    if (!p.allowGrow && (W > w || H > h)) {
        if (p.fitSide == 1) {
            // The deciding side is already shorter than its target, and reaching it would mean
            // growing.
            if (w < W)
                return;
            size = FitSizeToFrame(w, h, W, H);
            decided = true;
        } else if (p.fitSide == 2) {
            if (h < H)
                return;
            size = FitSizeToFrame(w, h, W, H);
            decided = true;
        } else if (p.fitSide == 0 || !p.keepAspect) {
            // Proportions are kept here even with keepAspect off: 200 x 200 with target 100 x 300
            // becomes 100 x 100.
            size = FitSizeToFrame(w, h, W, H);
            decided = true;
        }
    }
    if (!decided) {
        if (!p.keepAspect) {
            size = { W, H };
        } else if (w >= W && h >= H) {
            // For a picture at least as large as the target both ways, the side that does not
            // decide is given the picture's own length, so it sets no limit. 400 x 300 with target
            // 100 x 50 and fitSide 1 becomes 100 x 75.
            if (p.fitSide == 1)
                size = FitSizeToFrame(w, h, W, h);
            else if (p.fitSide == 2)
                size = FitSizeToFrame(w, h, w, H);
            else
                size = FitSizeToFrame(w, h, W, H);
        } else if (p.fitSide != 0 || (w <= W && h <= H)) {
            // At least one side is shorter than its target here. The deciding side is brought to
            // the target and the other follows, even past its own target: 100 x 50 with target 200
            // x 200 and fitSide 2 becomes 400 x 200. A fitSide of 0 is treated like 1.
            if (p.fitSide == 2 && h < H)
                size = { MulDiv(H, w, h), H };
            else if (p.fitSide == 2)
                size = FitSizeToFrame(w, h, W, H);
            else if (w < W)
                size = { W, MulDiv(W, h, w) };
            else
                size = FitSizeToFrame(w, h, W, H);
        } else {
            size = FitSizeToFrame(w, h, W, H);
        }
    }
    size.cx = std::max<LONG>(size.cx, 1);
    size.cy = std::max<LONG>(size.cy, 1);
    // An unchanged size skips the kit, so the pixels are not resampled for nothing.
    if (size.cx == w && size.cy == h)
        return;
    // A 1-bit picture takes the normal method even when high quality is asked for.
    const DWORD flags
        = p.highQuality && bitmap->BitsPerPixel != 1 ? KIT_SIZE_RESAMPLE : KIT_SIZE_NORMAL;
    KitSizeBitmap(bitmap, size.cx, size.cy, flags);
}

// Gives the shade at a distance from the band's start. Other kinds, such as the flat 4, get the
// full shade across the band; the zero width test guards the divisions.
int EdgeShade(LONG shade, int width, int position, int kind)
{
    if ((kind != 5 && kind != 6 && kind != 7) || width == 0)
        return shade;
    // Linear fade: shade 500 over width 10 gives 500 at position 0, 250 at 5 and 0 at 10.
    if (shade > 0 || kind == 5 || kind == 7)
        return shade - shade * position / width;
    // The soft shadow ends early, with its last two positions clear, and starts one step in: shade
    // -500 over width 10 gives -450 at position 0, -100 at 7 and 0 from 8 on.
    if (position >= width - 2)
        return 0;
    return shade - shade * (position + 1) / width;
}

int RemapLightCorner(int viewPerspective, int corner)
{
    if (viewPerspective != KIT_VIEW_BOTTOM_LEFT)
        return corner;
    // Turning the rows upside down swaps top and bottom but leaves left and right: 0 with 3, 1
    // with 2.
    static const int kMirrored[] = { 3, 2, 1, 0 };
    return corner >= 0 && corner <= 3 ? kMirrored[corner] : corner;
}

// Darkens the two bands away from the light, fading towards the outer edge. The corner is in
// storage order, like the rows walked here, so Draw3DBorder maps it first.
void DrawSoftShadow(KitBitmap* bitmap, int corner, int b, LONG shade, BOOL reportProgress)
{
    if (!bitmap || bitmap->BitsPerPixel != 24 || b <= 0)
        return;
    const LONG W = bitmap->Width, H = bitmap->Height;
    const size_t rowBytes = static_cast<size_t>(W) * 3;
    std::vector<BYTE> row(rowBytes);
    RowProgress reporter(reportProgress, H);
    for (LONG y = 0; y < H; ++y) {
        const LONG pictureRow = PictureRow(bitmap, y);
        if (KitGetBitmapRow(bitmap, row.data(), pictureRow, rowBytes)
            != static_cast<long>(rowBytes))
            return;
        // Distance outwards from the inner edge of the band: b at the first stored row, 0
        // throughout the middle.
        const LONG dy = y < b ? b - y : (y >= H - b ? y - (H - b) : 0);
        for (LONG x = 0; x < W; ++x) {
            bool band;
            switch (corner) {
            case 0:
                band = x >= W - b || y >= H - b;
                break;
            case 1:
                band = x <= b || y >= H - b;
                break;
            case 2:
                band = x <= b || y < b;
                break;
            default:
                band = x >= W - b || y < b;
                break;
            }
            if (!band)
                continue;
            const LONG dx = x <= b ? b - x : (x >= W - b ? x - (W - b) : 0);
            LONG d;
            // Where both distances count, the straight-line distance rounds the shadow's corner: 6
            // and 8 give 10.
            if (dx == 0)
                d = dy;
            else if (dy == 0)
                d = dx;
            else
                d = static_cast<LONG>(
                    std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
            // Near a corner the distance can exceed the band, as 9 and 9 give 12 for b = 10; the
            // cap keeps it in the range EdgeShade fades over.
            d = std::min<LONG>(d, b);
            const int s = EdgeShade(shade, b, d, 6);
            BYTE* pixel = &row[static_cast<size_t>(x) * 3];
            for (int c = 0; c < 3; ++c) {
                const int X = pixel[c];
                pixel[c] = static_cast<BYTE>(std::clamp(X - X * (-s) / 1000, 0, 255));
            }
        }
        KitPutBitmapRow(bitmap, row.data(), pictureRow, rowBytes);
        if (!reporter.Row())
            return;
    }
}

// Kind 6 enlarges the bitmap by width in both directions and returns 1, also when width exceeds a
// side and nothing is drawn. The other kinds shade the existing pixels and return 0, which is also
// the result of a failure.
int Draw3DBorder(KitBitmap* bitmap, int kind, int width, int lightCorner, LONG shadowVertical,
    LONG shadowHorizontal, LONG litVertical, LONG litHorizontal, COLORREF color,
    BOOL reportProgress, BOOL frameKeepsSize)
{
    if (!bitmap || kind < 4)
        return 0;
    if (!To24Bits(bitmap) || kind > 7)
        return 0;
    // Shades are thousandths of the way to white (or black): more than the whole way is the
    // whole way, which also keeps the arithmetic of a stored absurd value inside an int.
    for (LONG* shade : { &shadowVertical, &shadowHorizontal, &litVertical, &litHorizontal })
        *shade = std::clamp<LONG>(*shade, -1000, 1000);
    const LONG w = bitmap->Width, h = bitmap->Height;
    if (kind == 6) {
        const int b = width;
        if (b > w || b > h)
            return 1;
        // Without frameKeepsSize, Apply3DBorder has already spent 0 to 90 on shrinking the
        // picture, so the frame gets only the remainder.
        if (reportProgress)
            SetImagingProgressRange(frameKeepsSize ? 0 : 90, frameKeepsSize ? 20 : 92);
        // The frame is built in a bitmap of its own and moved over the picture only when complete,
        // so a failed create, fill or copy leaves the picture unframed.
        KitScopedBitmap frame;
        if (KitCreateBitmap(&frame, KIT_MEMORY_CONVENTIONAL, w + b, h + b, 24, bitmap->Order,
                nullptr, bitmap->ViewPerspective)
                != KIT_SUCCESS
            || KitFillBitmap(&frame, color) != KIT_SUCCESS)
            return 0;
        // Pushes the picture towards the light, leaving the free band on the far side: light at
        // the top left places it at 0, 0 with the band at right and bottom. These are picture
        // coordinates, so the corner is used unmapped here, unlike in the DrawSoftShadow call.
        static const POINT kOffsets[] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
        const POINT offset = kOffsets[lightCorner >= 0 && lightCorner <= 3 ? lightCorner : 0];
        if (KitCombineBitmap(&frame, offset.x * b, offset.y * b, w, h, bitmap, 0, 0, KIT_CB_OP_COPY)
                != KIT_SUCCESS
            || !ReplaceWith(bitmap, &frame))
            return 0;
        if (reportProgress)
            SetImagingProgressRange(frameKeepsSize ? 80 : 92, 100);
        DrawSoftShadow(bitmap, RemapLightCorner(bitmap->ViewPerspective, lightCorner), b,
            shadowVertical, reportProgress);
        return 1;
    }
    int b = width;
    // Opposite bands may touch but not overlap: a width of 10 on a 30 x 8 picture is cut to 4.
    if (b > w / 2 || b > h / 2)
        b = std::min(w / 2, h / 2);
    if (b <= 0)
        return 0;
    const int corner = RemapLightCorner(bitmap->ViewPerspective, lightCorner);
    // left, top, right, bottom shades by the corner of the light in storage order
    LONG shades[4];
    // The two sides that meet at the light's corner get the lit values and the other two the
    // shadow values; vertical values go to left and right, horizontal ones to top and bottom.
    switch (corner) {
    case 1:
        shades[0] = shadowVertical, shades[1] = litHorizontal, shades[2] = litVertical,
        shades[3] = shadowHorizontal;
        break;
    case 2:
        shades[0] = shadowVertical, shades[1] = shadowHorizontal, shades[2] = litVertical,
        shades[3] = litHorizontal;
        break;
    case 3:
        shades[0] = litVertical, shades[1] = shadowHorizontal, shades[2] = shadowVertical,
        shades[3] = litHorizontal;
        break;
    default:
        shades[0] = litVertical, shades[1] = litHorizontal, shades[2] = shadowVertical,
        shades[3] = shadowHorizontal;
        break;
    }
    ShadeEdges(bitmap, kind, b, corner, shades, reportProgress);
    return 0;
}

void Apply3DBorder(KitBitmap* bitmap, const ResizeParams& p, BOOL reportProgress)
{
    if (!bitmap || bitmap->Width <= 0 || bitmap->Height <= 0)
        return;
    const LONG w = bitmap->Width, h = bitmap->Height;
    const LONG size = static_cast<LONG>(p.borderSize);
    // Percent of the smaller side: size 10 on 400 x 300 gives 30.
    const int width = static_cast<int>(std::min(w * size / 100, h * size / 100));
    if (p.borderKind == 6) {
        if (width == 0)
            return;
        if (!p.frameKeepsSize) {
            if (reportProgress)
                SetImagingProgressRange(0, 90);
            // Shrinks by exactly what the frame adds back: 400 x 300 with width 30 goes to 370 x
            // 270, and Draw3DBorder returns it to 400 x 300.
            if (KitSizeBitmap(bitmap, w - width, h - width, KIT_SIZE_RESAMPLE) != KIT_SUCCESS)
                return;
            if (reportProgress)
                SetImagingProgressRange(90, 100);
        }
    } else if (reportProgress) {
        SetImagingProgressRange(0, 100);
    }
    Draw3DBorder(bitmap, static_cast<int>(p.borderKind), width, static_cast<int>(p.lightCorner),
        p.shadowVertical, p.shadowHorizontal, p.litVertical, p.litHorizontal, p.fillColor,
        reportProgress, p.frameKeepsSize);
}

// Meant to run after the resize: it centres the picture on a canvas of the target size and does
// not scale it.
void ExpandCanvas(KitBitmap* bitmap, const ResizeParams& p)
{
    if (!bitmap || !p.padToSize || !p.keepAspect)
        return;
    const LONG W = static_cast<LONG>(p.width), H = static_cast<LONG>(p.height);
    const LONG w = bitmap->Width, h = bitmap->Height;
    if (!(W > w || H > h) || W <= 0 || H <= 0)
        return;
    const SIZE placed = FitSizeToFrame(w, h, W, H);
    // For a picture that already fits, placed is its own size, so 100 x 75 on a 100 x 100 canvas
    // lands at left 0, top 12; the odd row goes below.
    const LONG left = (W - placed.cx) / 2, top = (H - placed.cy) / 2;
    KitScopedBitmap canvas;
    // The picture is brought to the canvas's 24 bits before the copy. A failure at any step
    // returns before the replacement, leaving the picture unpadded.
    if (KitCreateBitmap(&canvas, KIT_MEMORY_CONVENTIONAL, W, H, 24, KIT_ORDER_BGR, nullptr,
            bitmap->ViewPerspective)
            != KIT_SUCCESS
        || KitFillBitmap(&canvas, p.fillColor) != KIT_SUCCESS || !To24Bits(bitmap)
        || KitCombineBitmap(&canvas, left, top, w, h, bitmap, 0, 0, KIT_CB_OP_COPY) != KIT_SUCCESS)
        return;
    ReplaceWith(bitmap, &canvas);
}
