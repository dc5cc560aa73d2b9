// imageedit/frame_renderer.cpp
//
// RenderFrame and the piece cache of FrameSpec. A generated frame is drawn by the kit's frame
// and gradient effects on a 24-bit canvas through a device context over it; an image frame
// is composed from pieces of the frame picture, cut once per parameters and kept:
//
//   stretch  4 corners in full, 4 edge pieces resampled to the picture's sides
//   tiled    per edge a one-pixel slice at every marker and a segment between neighbouring
//            markers; the markers are mapped to the new size and each gap is filled with
//            copies of the slices at its ends around the segment (or the segment's middle
//            when it is wider than the gap), the corners cut to what is left of the rows
//
// Every placement copies pixels (the kit's combine with the copy flags); the picture itself
// goes in last, at the frame's inner corner.
#include "imageedit/frame_renderer.h"

#include "core/imaging_progress.h"
#include "imagefile/bitmap_helpers.h"
#include "imagefile/image_loading.h"
#include "platform/imaging/kit.h"
#include "platform/imaging/kit_effects.h"
#include "platform/win32/gdi/gdi.h"

#include <algorithm>
#include <memory>

namespace {

using Piece = KitBitmapPtr;

// Edge and Corner values index the four-element arrays of FrameSpec::Cache, so each enum must keep
// running from 0 to 3.
enum Edge { kLeft, kTop, kRight, kBottom };
enum Corner { kTopLeft, kTopRight, kBottomRight, kBottomLeft };

// The calling thread's progress range, moved on step by step.
class Progress {
public:
    explicit Progress(BOOL on)
        : m_on(on != FALSE)
    {
    }
    // Announces the range for the work that follows, so it is called before that work. The new
    // range starts where the last one ended: at 40, Step(9) sets 40..49. A negative step counts as
    // 0 and the end is capped at 100, so the progress cannot run backwards.
    void Step(int step)
    {
        // With progress off the fields stay at 0 and Current answers 0; the step sizes computed
        // from it then have no effect.
        if (!m_on)
            return;
        m_from = m_to;
        m_to = std::min(m_to + std::max(step, 0), 100);
        SetImagingProgressRange(m_from, m_to);
    }
    // A target below the current end gives a negative step, which Step turns into an empty range
    // at the current position.
    void To(int to) { Step(to - m_to); }
    int Current() const { return m_to; }

private:
    bool m_on;
    int m_from = 0;
    int m_to = 0;
};

// Copies w x h pixels of the piece from (sx, sy) to (x, y) without scaling. An empty or negative
// size counts as success, so callers can pass a remainder that has shrunk to nothing.
bool Place(KitBitmap* out, LONG x, LONG y, LONG w, LONG h, const KitBitmap* piece, LONG sx, LONG sy)
{
    if (w <= 0 || h <= 0)
        return true;
    return KitCombineBitmap(out, x, y, w, h, piece, sx, sy, KIT_CB_OP_COPY) == KIT_SUCCESS;
}

// The piece resampled to width x height at (x, y).
bool PasteResampled(KitBitmap* out, LONG x, LONG y, LONG width, LONG height, const KitBitmap* piece)
{
    if (width <= 0 || height <= 0)
        return true;
    // The resize works in place, so it is done on a copy: the piece belongs to the cache and must
    // keep its original size for the next render.
    const KitBitmapPtr copy = KitBitmapPtr::New();
    return KitCopyBitmap(copy.Get(), piece) == KIT_SUCCESS
        && KitSizeBitmap(copy.Get(), width, height, KIT_SIZE_RESAMPLE) == KIT_SUCCESS
        && Place(out, x, y, width, height, copy.Get(), 0, 0);
}

} // namespace

// The pieces are tied to the parameters they were cut with. Nothing compares the two later, so
// code that changes the frame picture, the inner rectangle, the stretch flag or the markers
// directly must call ClearCache before rendering again.
struct FrameSpec::Cache {
    Piece corners[4]; // Corner order
    std::vector<Piece> slices[4]; // Edge order; tiled only
    std::vector<Piece> segments[4]; // tiled: one per neighbouring pair; stretch: the edge piece
    // The left and right thickness together, and below it the top and bottom thickness: what the
    // output gains over the picture.
    LONG extraWidth = 0;
    LONG extraHeight = 0;
    int perspective = KIT_VIEW_TOP_LEFT;
};

// --- FrameSpec ----------------------------------------------------------------------------

FrameSpec::FrameSpec()
{
    LoadColorPairs(colorPairs, 9);
    // An empty list gets one red-to-blue pair (COLORREF keeps red in the low byte), so the default
    // pairIndex 0 refers to an existing entry.
    if (colorPairs.empty()) {
        ColorPair pair;
        pair.crFirst = 0x0000FF;
        pair.crSecond = 0xFF0000;
        pair.dwId = GetTickCount();
        pair.dwTicked = 1;
        colorPairs.push_back(pair);
    }
}

FrameSpec::~FrameSpec()
{
    ClearCache();
}

// Copies member by member because the copy operations are deleted; a parameter added to the class
// must be added here too. cuts stays as it is, since it counts the work of this object.
void FrameSpec::Assign(const FrameSpec& o)
{
    // Self-assignment returns early and so keeps the cache, which would still match the
    // parameters.
    if (&o == this)
        return;
    kind = o.kind;
    bandWidth = o.bandWidth;
    innerStyle = o.innerStyle;
    outerStyle = o.outerStyle;
    innerWidth = o.innerWidth;
    outerWidth = o.outerWidth;
    fill = o.fill;
    colorPairs = o.colorPairs;
    gradientSteps = o.gradientSteps;
    gradientStyle = o.gradientStyle;
    pairIndex = o.pairIndex;
    frameImage = o.frameImage;
    inner = o.inner;
    stretch = o.stretch;
    leftMarkers = o.leftMarkers;
    topMarkers = o.topMarkers;
    rightMarkers = o.rightMarkers;
    bottomMarkers = o.bottomMarkers;
    extraColor = o.extraColor;
    extraWord = o.extraWord;
    frameColor = o.frameColor;
    outerShadow = o.outerShadow;
    outerHighlight = o.outerHighlight;
    innerShadow = o.innerShadow;
    innerHighlight = o.innerHighlight;
    ClearCache();
}

// Has to live where Cache is a complete type, because the header only declares it and the delete
// must run the destructors of the pieces. Calling it with no cache is harmless.
void FrameSpec::ClearCache()
{
    delete cache;
    cache = nullptr;
}

// --- Helpers ------------------------------------------------------------------------------

KitBitmapPtr CopyBitmapRect(const KitBitmap* source, LONG x, LONG y, LONG width, LONG height)
{
    // The right and bottom limits are tested by subtracting from the source size, so a large x or
    // y cannot overflow a sum. A rectangle that sticks out is refused, not clipped.
    if (!source || width <= 0 || height <= 0 || x < 0 || y < 0 || x > source->Width - width
        || y > source->Height - height)
        return nullptr;
    // Up to 8 bits per pixel the pixels are palette indices, so the piece takes the palette of the
    // source along.
    KitBitmapPtr piece = NewBitmap(width, height, source->BitsPerPixel, 0,
        source->BitsPerPixel <= 8 ? source->Palette : nullptr);
    if (piece && !Place(piece.Get(), 0, 0, width, height, source, x, y))
        return nullptr;
    return piece;
}

int ScaleMarker(int range, int size, int offset)
{
    // MulDiv multiplies in 64 bits and rounds to the nearest integer: size 200, offset 30, range
    // 100 gives 60. It answers -1 for a zero divisor, hence the separate case for range 0.
    return range == 0 ? 0 : MulDiv(size, offset, range);
}

void RemoveAdjacentDuplicates(std::vector<DWORD>& markers)
{
    // std::unique moves the kept elements forward and erase drops the tail: 5, 5, 8 becomes 5, 8.
    // Equal values that are not neighbours stay, so 5, 8, 5 is unchanged.
    markers.erase(std::unique(markers.begin(), markers.end()), markers.end());
}

namespace {

// --- Generated frame ------------------------------------------------------------------------

bool RenderGenerated(KitBitmap* b, const FrameSpec& s, Progress& progress)
{
    const int band = std::max(s.bandWidth, 0);
    // A bevel width counts only for the inset and raised styles; with any other style the bevel
    // takes no room, whatever width is stored.
    const int a = (s.innerStyle == 1 || s.innerStyle == 2) ? std::max(s.innerWidth, 0) : 0;
    const int c = (s.outerStyle == 1 || s.outerStyle == 2) ? std::max(s.outerWidth, 0) : 0;
    // m is the thickness on one side. Band 10 with a 5-pixel inner bevel and no outer one gives
    // 15, so a 100 x 80 picture becomes 130 x 110. The sums are 64-bit, and the size is checked
    // before it is narrowed to LONG.
    const LONGLONG m = LONGLONG(band) + a + c;
    const LONGLONG width = b->Width + 2 * m, height = b->Height + 2 * m;
    if (!KitIsSizeAllowed(width, height, 24))
        return false;
    const DWORD flags = (s.innerStyle == 2 ? KIT_FRAME_INNER_RAISED : 0)
        | (s.outerStyle == 2 ? KIT_FRAME_OUTER_RAISED : 0) | KIT_FRAME_NARROW;
    const KitBitmapPtr canvas = KitBitmapPtr::New();
    if (KitCreateBitmap(canvas.Get(), KIT_MEMORY_CONVENTIONAL, LONG(width), LONG(height), 24,
            KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return false;
    HDC dc = KitGetBitmapDC(canvas.Get());
    if (!dc)
        return false;
    RECT r { 0, 0, LONG(width), LONG(height) };
    int rc = KIT_SUCCESS;
    if (s.fill != FRAME_FILL_GRADIENT) {
        progress.To(50);
        rc = KitDraw3DFrame(dc, &r, flags, band, s.frameColor, a, s.innerShadow, s.innerHighlight,
            c, s.outerShadow, s.outerHighlight);
    } else {
        // A gradient band needs three passes from the outside in: outer bevel, gradient, inner
        // bevel. The two bevel calls pass a band width of 0, leaving the band to the gradient.
        progress.To(10);
        if (s.outerStyle != 0)
            rc = KitDraw3DFrame(dc, &r, (flags & KIT_FRAME_OUTER_RAISED) | KIT_FRAME_NARROW, 0,
                s.frameColor, 0, s.innerShadow, s.innerHighlight, c, s.outerShadow,
                s.outerHighlight);
        progress.To(30);
        if (rc == KIT_SUCCESS && band != 0) {
            // An index outside the list falls back to red and blue instead of reading past the
            // end.
            const bool known = s.pairIndex >= 0 && size_t(s.pairIndex) < s.colorPairs.size();
            const COLORREF first = known ? s.colorPairs[size_t(s.pairIndex)].crFirst : 0x0000FF;
            const COLORREF second = known ? s.colorPairs[size_t(s.pairIndex)].crSecond : 0xFF0000;
            KitGradientFill(dc, &r, s.gradientStyle, first, second, s.gradientSteps);
            // Moves the rectangle in by the band, so the inner bevel is drawn inside the gradient
            // and not over it.
            r = RECT { r.left + band, r.top + band, r.right - band, r.bottom - band };
        }
        progress.To(50);
        if (rc == KIT_SUCCESS && s.innerStyle != 0)
            rc = KitDraw3DFrame(dc, &r, (flags & KIT_FRAME_INNER_RAISED) | KIT_FRAME_NARROW, 0,
                s.frameColor, a, s.innerShadow, s.innerHighlight, 0, s.outerShadow,
                s.outerHighlight);
    }
    // The release stands first in the condition so that it also runs when drawing failed, and it
    // comes before the canvas is used as a bitmap again.
    if (KitReleaseBitmapDC(canvas.Get(), dc) != KIT_SUCCESS || rc != KIT_SUCCESS)
        return false;
    progress.To(100);
    if (!Place(canvas.Get(), LONG(m), LONG(m), b->Width, b->Height, b, 0, 0))
        return false;
    KitMoveBitmap(b, canvas.Get());
    return true;
}

// --- Image frame: the cache ------------------------------------------------------------------

struct InnerBox {
    LONG L, T, R, B; // the inner rectangle one pixel larger on every side
};

// The edge pieces end at this enlarged rectangle. For inner 10, 10, 90, 90 it is 9, 9, 91, 91: the
// left pieces are 9 pixels wide and the right ones start at x = 91. The picture later takes the
// place of the enlarged rectangle.
InnerBox WorkingInner(const FrameSpec& s)
{
    return InnerBox { s.inner.left - 1, s.inner.top - 1, s.inner.right + 1, s.inner.bottom + 1 };
}

// Fills the cache with pieces of the frame picture, which must already have its first row at the
// top. A piece without area fails the whole cut, so the inner rectangle must leave at least two
// pixels of the picture on each side.
bool CutPieces(const FrameSpec& s, const KitBitmap* pic, FrameSpec::Cache& c, Progress& progress)
{
    const InnerBox k = WorkingInner(s);
    const LONG W = pic->Width, H = pic->Height;
    bool ok = true;
    // After the first failure no more pieces are cut; null entries go into the cache, and the
    // caller discards it because the answer is false.
    auto cut = [&](LONG x, LONG y, LONG w, LONG h) {
        Piece p = ok ? CopyBitmapRect(pic, x, y, w, h) : nullptr;
        ok = ok && p != nullptr;
        return p;
    };
    if (s.stretch) {
        // Cutting shares the first half of the progress range, from the current position up to 50;
        // composing takes what follows. The division rounds down, so the steps cannot pass 50.
        const int step = (50 - progress.Current()) / 9;
        const auto next = [&]() { progress.Step(step); };
        c.corners[kTopLeft] = cut(0, 0, k.L, k.T), next();
        c.segments[kTop].push_back(cut(k.L, 0, k.R - k.L, k.T)), next();
        c.corners[kTopRight] = cut(k.R, 0, W - k.R, k.T), next();
        c.segments[kLeft].push_back(cut(0, k.T, k.L, k.B - k.T)), next();
        c.corners[kBottomLeft] = cut(0, k.B, k.L, H - k.B), next();
        c.segments[kRight].push_back(cut(k.R, k.T, W - k.R, k.B - k.T)), next();
        c.corners[kBottomRight] = cut(k.R, k.B, W - k.R, H - k.B), next();
        c.segments[kBottom].push_back(cut(k.L, k.B, k.R - k.L, H - k.B)), next();
        return ok;
    }
    const int step = (50 - progress.Current()) / 5;
    auto at = [](const std::vector<DWORD>& m, size_t i) { return LONG(m[i]); };
    const std::vector<DWORD>&Lm = s.leftMarkers, &Tm = s.topMarkers, &Rm = s.rightMarkers,
          &Bm = s.bottomMarkers;
    // In tiled mode a corner reaches to the first or last markers of its two edges, not to the
    // inner rectangle. It may therefore extend into the area the picture covers, which is one
    // reason the picture is placed last.
    c.corners[kTopLeft] = cut(0, 0, at(Tm, 0), at(Lm, 0));
    for (size_t i = 0; i < Tm.size(); ++i)
        c.slices[kTop].push_back(cut(at(Tm, i), 0, 1, k.T));
    // A segment includes the columns of both its markers: markers 20 and 50 give 31 pixels. The
    // markers must not descend, since that would give a width of 0 or less and fail the cut; equal
    // neighbours give one pixel.
    for (size_t i = 1; i < Tm.size(); ++i)
        c.segments[kTop].push_back(cut(at(Tm, i - 1), 0, at(Tm, i) - at(Tm, i - 1) + 1, k.T));
    progress.Step(step);
    c.corners[kTopRight] = cut(at(Tm, Tm.size() - 1), 0, W - at(Tm, Tm.size() - 1), at(Rm, 0));
    for (size_t i = 0; i < Rm.size(); ++i)
        c.slices[kRight].push_back(cut(k.R, at(Rm, i), W - k.R, 1));
    for (size_t i = 1; i < Rm.size(); ++i)
        c.segments[kRight].push_back(
            cut(k.R, at(Rm, i - 1), W - k.R, at(Rm, i) - at(Rm, i - 1) + 1));
    progress.Step(step);
    c.corners[kBottomRight] = cut(at(Bm, Bm.size() - 1), at(Rm, Rm.size() - 1),
        W - at(Bm, Bm.size() - 1), H - at(Rm, Rm.size() - 1));
    for (size_t i = 0; i < Bm.size(); ++i)
        c.slices[kBottom].push_back(cut(at(Bm, i), k.B, 1, H - k.B));
    for (size_t i = 1; i < Bm.size(); ++i)
        c.segments[kBottom].push_back(
            cut(at(Bm, i - 1), k.B, at(Bm, i) - at(Bm, i - 1) + 1, H - k.B));
    progress.Step(step);
    c.corners[kBottomLeft] = cut(0, at(Lm, Lm.size() - 1), at(Bm, 0), H - at(Lm, Lm.size() - 1));
    for (size_t i = 0; i < Lm.size(); ++i)
        c.slices[kLeft].push_back(cut(0, at(Lm, i), k.L, 1));
    for (size_t i = 1; i < Lm.size(); ++i)
        c.segments[kLeft].push_back(cut(0, at(Lm, i - 1), k.L, at(Lm, i) - at(Lm, i - 1) + 1));
    progress.Step(step);
    return ok;
}

// Loads the frame picture, normalises it and cuts it. The result is handed to the spec only when
// everything succeeded, so after a failure the cache stays null and the next render tries again.
bool BuildCache(FrameSpec& s, Progress& progress)
{
    s.ClearCache();
    // CutPieces reads the first and last marker of each list in tiled mode, so none may be empty.
    // The test applies to stretched frames as well.
    if (s.leftMarkers.empty() || s.topMarkers.empty() || s.rightMarkers.empty()
        || s.bottomMarkers.empty())
        return false;
    progress.Step(2);
    Piece pic = LoadImageFile(s.frameImage, nullptr);
    if (!pic)
        return false;
    auto cache = std::make_unique<FrameSpec::Cache>();
    cache->perspective = pic->ViewPerspective;
    // The pieces are copied unscaled onto a 24-bit canvas in BGR order, so the picture is brought
    // to that depth first.
    if (pic->BitsPerPixel != 24
        && KitColorResBitmap(pic.Get(), pic.Get(), 24, KIT_CRF_BYTE_ORDER_BGR, nullptr, 0)
            != KIT_SUCCESS)
        return false;
    // The cut coordinates count from the top-left corner, so row 0 has to be the top row.
    if (pic->ViewPerspective != KIT_VIEW_TOP_LEFT)
        KitChangeViewPerspective(pic.Get(), KIT_VIEW_TOP_LEFT);
    // Counted before the cutting starts, so an attempt that fails in CutPieces is included.
    ++s.cuts;
    if (!CutPieces(s, pic.Get(), *cache, progress))
        return false;
    const InnerBox k = WorkingInner(s);
    // For a picture 100 wide with k.L = 9 and k.R = 91 this is 9 + 9 = 18.
    cache->extraWidth = k.L + (pic->Width - k.R);
    cache->extraHeight = k.T + (pic->Height - k.B);
    // From here the spec owns the cache through a raw pointer, which ClearCache deletes.
    s.cache = cache.release();
    return true;
}

// --- Image frame: composing -------------------------------------------------------------------

// One edge laid out along its run: pieces go to `pos` along the run, across it at the edge
// of the output (top and left at 0, right and bottom flush with the far side).
class EdgeRun {
public:
    EdgeRun(KitBitmap* out, Edge edge)
        : m_out(out)
        , m_horizontal(edge == kTop || edge == kBottom)
        , m_far(edge == kRight || edge == kBottom)
    {
    }
    LONG Length(const KitBitmap* piece) const
    {
        return m_horizontal ? piece->Width : piece->Height;
    }
    LONG End() const { return m_horizontal ? m_out->Width : m_out->Height; }
    // length pixels of the piece from offset along the run, at pos.
    bool Put(const KitBitmap* piece, LONG pos, LONG offset, LONG length) const
    {
        if (length <= 0)
            return true;
        if (m_horizontal) {
            // Right and bottom pieces are aligned by their own thickness, so their outer side
            // meets the border of the output.
            const LONG y = m_far ? m_out->Height - piece->Height : 0;
            return Place(m_out, pos, y, length, piece->Height, piece, offset, 0);
        }
        const LONG x = m_far ? m_out->Width - piece->Width : 0;
        return Place(m_out, x, pos, piece->Width, length, piece, 0, offset);
    }
    // Copies of a one-pixel slice from pos up to `to` (never past the output).
    bool Fill(const KitBitmap* slice, LONG& pos, LONG to) const
    {
        to = std::min(to, End());
        bool ok = true;
        for (; pos < to && ok; ++pos)
            ok = Put(slice, pos, 0, 1);
        return ok;
    }
    // The gaps between the mapped markers after the first (origin: L or T).
    bool Markers(const std::vector<Piece>& slices, const std::vector<Piece>& segments,
        const std::vector<int>& mapped, LONG origin, LONG& pos) const
    {
        bool ok = true;
        for (size_t i = 1; i < mapped.size() && ok; ++i) {
            // The distance is measured from what has been drawn so far, not from the previous
            // marker, so an overrun is taken off the next gap.
            const LONG d = origin + mapped[i] - pos;
            const KitBitmap* segment = segments[i - 1].Get();
            const LONG length = Length(segment);
            if (length < d) {
                // The segment sits in the middle of the gap, with slices of the nearer marker on
                // each side. For d = 100 and a 31-pixel segment the gap is 69: 34 slices, the
                // segment, then 35, where gap % 2 adds the odd pixel.
                const LONG gap = d - length;
                // Fill must run first because it moves pos, which Put then reads; the &&
                // guarantees that order.
                ok = Fill(slices[i - 1].Get(), pos, pos + gap / 2) && Put(segment, pos, 0, length);
                pos += length;
                ok = ok && Fill(slices[i].Get(), pos, pos + gap / 2 + gap % 2);
            } else if (d > 0) {
                // The segment is too long, so its middle d pixels are used: with length 31 and d =
                // 11, the offset is 10. Markers that fall on the same pixel after scaling give d =
                // 0 and draw nothing.
                ok = Put(segment, pos, (length - d) / 2, d);
                pos += d;
            }
        }
        return ok;
    }

private:
    KitBitmap* m_out;
    bool m_horizontal;
    bool m_far;
};

// Scales each marker's distance from the origin; the callers add the origin back. With origin 9,
// range 82 and size 164, marker 50 maps to 82 and lands at 91. A marker before the origin gives a
// negative value: 5 maps to -8 and lands at 1.
std::vector<int> MapMarkers(const std::vector<DWORD>& markers, LONG origin, LONG range, LONG size)
{
    std::vector<int> mapped;
    for (DWORD m : markers)
        mapped.push_back(ScaleMarker(int(range), int(size), int(LONG(m) - origin)));
    return mapped;
}

// Lays out the ring from the top-left to the bottom-right corner. x, leftY, rightY and bottomX
// hold how far each edge is filled; a corner that ends an edge reads the value its Markers call
// left, so the order of the sections matters.
bool ComposeTiled(KitBitmap* out, const FrameSpec& s, LONG w, LONG h)
{
    const FrameSpec::Cache& c = *s.cache;
    const InnerBox k = WorkingInner(s);
    const LONG outW = out->Width, outH = out->Height;
    const std::vector<int> pTop = MapMarkers(s.topMarkers, k.L, k.R - k.L, w);
    const std::vector<int> pBottom = MapMarkers(s.bottomMarkers, k.L, k.R - k.L, w);
    const std::vector<int> pLeft = MapMarkers(s.leftMarkers, k.T, k.B - k.T, h);
    const std::vector<int> pRight = MapMarkers(s.rightMarkers, k.T, k.B - k.T, h);
    const EdgeRun top(out, kTop), right(out, kRight), left(out, kLeft), bottom(out, kBottom);
    bool ok = true;

    // a. The top-left corner cut to the first markers, then slices up to them.
    const KitBitmap* corner = c.corners[kTopLeft].Get();
    // The corner is cut when the first marker has moved closer to the border than the corner is
    // wide or high. If it moved further away, the Fill calls below close the distance with copies
    // of the first slice.
    LONG cw = std::min<LONG>(corner->Width, k.L + pTop[0]);
    LONG ch = std::min<LONG>(corner->Height, k.T + pLeft[0]);
    const bool drawn = cw > 0 && ch > 0;
    ok = ok && (!drawn || Place(out, 0, 0, cw, ch, corner, 0, 0));
    LONG x = drawn ? cw : 0, leftY = drawn ? ch : 0;
    ok = ok && top.Fill(c.slices[kTop][0].Get(), x, k.L + pTop[0]);
    ok = ok && left.Fill(c.slices[kLeft][0].Get(), leftY, k.T + pLeft[0]);
    // b. The top row.
    ok = ok && top.Markers(c.slices[kTop], c.segments[kTop], pTop, k.L, x);
    // c. The top-right corner.
    corner = c.corners[kTopRight].Get();
    LONG drawX = x, srcX = 0;
    // With room to spare, the last slice is repeated until the corner fits flush right. Otherwise
    // the corner loses its left part: 30 pixels wide with 20 left gives srcX = 10, which keeps the
    // outer side.
    if (corner->Width < outW - x) {
        ok = ok && top.Fill(c.slices[kTop].back().Get(), x, outW - corner->Width);
        drawX = outW - corner->Width;
        cw = corner->Width;
    } else {
        cw = outW - x;
        srcX = corner->Width - cw;
    }
    // Here the lower part is dropped, because the right column continues from the first right
    // marker's new position.
    ch = std::min<LONG>(corner->Height, k.T + pRight[0]);
    LONG rightY = 0;
    if (cw > 0 && ch > 0) {
        ok = ok && Place(out, drawX, 0, cw, ch, corner, srcX, 0);
        rightY = ch;
    }
    ok = ok && right.Fill(c.slices[kRight][0].Get(), rightY, k.T + pRight[0]);
    // d, e. The right and left columns.
    ok = ok && right.Markers(c.slices[kRight], c.segments[kRight], pRight, k.T, rightY);
    ok = ok && left.Markers(c.slices[kLeft], c.segments[kLeft], pLeft, k.T, leftY);
    // f. The bottom-left corner.
    corner = c.corners[kBottomLeft].Get();
    LONG srcY = 0;
    // The same choice as for the top-right corner, but vertical: fill down to the corner, or drop
    // its upper rows so that the bottom border is kept.
    if (corner->Height < outH - leftY) {
        ok = ok && left.Fill(c.slices[kLeft].back().Get(), leftY, outH - corner->Height);
        ch = corner->Height;
    } else {
        ch = outH - leftY;
        srcY = corner->Height - ch;
    }
    cw = std::min<LONG>(corner->Width, k.L + pBottom[0]);
    LONG bottomX = 0;
    if (cw > 0 && ch > 0) {
        ok = ok && Place(out, 0, outH - ch, cw, ch, corner, 0, srcY);
        bottomX = cw;
    }
    ok = ok && bottom.Fill(c.slices[kBottom][0].Get(), bottomX, k.L + pBottom[0]);
    // g. The bottom row.
    ok = ok && bottom.Markers(c.slices[kBottom], c.segments[kBottom], pBottom, k.L, bottomX);
    // h. The bottom-right corner.
    corner = c.corners[kBottomRight].Get();
    // This corner ends two edges, so height and width are settled separately, against rightY and
    // bottomX. It is placed flush with the far corner, and what does not fit is cut from its top
    // and left.
    srcX = srcY = 0;
    if (corner->Height < outH - rightY) {
        ok = ok && right.Fill(c.slices[kRight].back().Get(), rightY, outH - corner->Height);
        ch = corner->Height;
    } else {
        ch = outH - rightY;
        srcY = corner->Height - ch;
    }
    if (corner->Width < outW - bottomX) {
        ok = ok && bottom.Fill(c.slices[kBottom].back().Get(), bottomX, outW - corner->Width);
        cw = corner->Width;
    } else {
        cw = outW - bottomX;
        srcX = corner->Width - cw;
    }
    return ok && Place(out, outW - cw, outH - ch, cw, ch, corner, srcX, srcY);
}

// Corners keep their size, and an edge piece is resampled along its run while its thickness stays
// the same. The caller made the output as wide as k.L + w + the right thickness, so outW - k.L - w
// is the width the right piece was cut with.
bool ComposeStretched(KitBitmap* out, const FrameSpec& s, LONG w, LONG h, Progress& progress)
{
    const FrameSpec::Cache& c = *s.cache;
    const InnerBox k = WorkingInner(s);
    const LONG outW = out->Width, outH = out->Height;
    // Divides what cutting left over. With a ready cache the position is still 0, so each step is
    // 11 instead of a smaller share.
    const int step = (100 - progress.Current()) / 9;
    const KitBitmap *tl = c.corners[kTopLeft].Get(), *tr = c.corners[kTopRight].Get(),
                    *bl = c.corners[kBottomLeft].Get(), *br = c.corners[kBottomRight].Get();
    bool ok = Place(out, 0, 0, tl->Width, tl->Height, tl, 0, 0);
    progress.Step(step);
    ok = ok && PasteResampled(out, k.L, 0, w, k.T, c.segments[kTop][0].Get());
    progress.Step(step);
    ok = ok && Place(out, k.L + w, 0, tr->Width, tr->Height, tr, 0, 0);
    progress.Step(step);
    ok = ok && PasteResampled(out, 0, k.T, k.L, h, c.segments[kLeft][0].Get());
    progress.Step(step);
    ok = ok && PasteResampled(out, k.L + w, k.T, outW - k.L - w, h, c.segments[kRight][0].Get());
    progress.Step(step);
    ok = ok && Place(out, 0, k.T + h, bl->Width, bl->Height, bl, 0, 0);
    progress.Step(step);
    ok = ok && PasteResampled(out, k.L, k.T + h, w, outH - k.T - h, c.segments[kBottom][0].Get());
    progress.Step(step);
    ok = ok && Place(out, k.L + w, k.T + h, br->Width, br->Height, br, 0, 0);
    progress.Step(step);
    return ok;
}

bool RenderImageFrame(KitBitmap* b, FrameSpec& s, Progress& progress)
{
    // The pieces are cut on the first render and used again for later ones, whatever the size of
    // the picture, since only the layout depends on that size.
    if (!s.cache && !BuildCache(s, progress))
        return false;
    const LONGLONG width = LONGLONG(b->Width) + s.cache->extraWidth;
    const LONGLONG height = LONGLONG(b->Height) + s.cache->extraHeight;
    if (!KitIsSizeAllowed(width, height, 24))
        return false;
    const KitBitmapPtr out = KitBitmapPtr::New();
    if (KitCreateBitmap(out.Get(), KIT_MEMORY_CONVENTIONAL, LONG(width), LONG(height), 24,
            KIT_ORDER_BGR, nullptr, KIT_VIEW_TOP_LEFT)
        != KIT_SUCCESS)
        return false;
    const bool ok = s.stretch ? ComposeStretched(out.Get(), s, b->Width, b->Height, progress)
                              : ComposeTiled(out.Get(), s, b->Width, b->Height);
    const InnerBox k = WorkingInner(s);
    // The picture goes in after the ring, so it covers the parts of corners that reach inside. It
    // lands at the enlarged rectangle's corner, and the bitmap is replaced only once this has
    // succeeded.
    if (!ok || !Place(out.Get(), k.L, k.T, b->Width, b->Height, b, 0, 0))
        return false;
    progress.To(100);
    KitMoveBitmap(b, out.Get());
    return true;
}

} // namespace

BOOL RenderFrame(KitBitmap* bitmap, FrameSpec* spec, BOOL progressOn)
{
    if (!bitmap || !spec || !bitmap->Data || bitmap->Width <= 0 || bitmap->Height <= 0)
        return FALSE;
    // Each call starts its own progress at 0, and the same object runs through cutting and
    // composing so that their ranges join up.
    Progress progress(progressOn);
    if (spec->kind == FRAME_GENERATED)
        return RenderGenerated(bitmap, *spec, progress);
    if (spec->kind == FRAME_IMAGE && !spec->frameImage.IsEmpty())
        return RenderImageFrame(bitmap, *spec, progress);
    return FALSE;
}
