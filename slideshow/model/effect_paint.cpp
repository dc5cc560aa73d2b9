// slideshow/model/effect_paint.cpp
//
// CEffectSet::Paint: the decisions of painting one effect, with the drawing itself left to
// an IEffectPainter (effect_paint.h).
#include "slideshow/model/effect_paint.h"

#include "slideshow/model/effect_catalog.h"

namespace {

int PaintKit(const CEffectSet& set, IEffectPainter& painter, SIZE source, const RECT& dest,
    const EffectStatus& status)
{
    const LONG targetWidth = dest.right - dest.left;
    const LONG targetHeight = dest.bottom - dest.top;
    // Local copies, so fitting the timing and wand to this target leaves the set's own values
    // unchanged.
    DWORD grain = set.grain;
    DWORD delay = set.delay;
    DWORD wand = set.wandWidth;
    const LONG code = set.key.GetCode();
    if (code == kEffectNormal) {
        grain = 1;
        delay = 0;
        wand = 0;
    } else if (const EffectCatalogRow* row = FindCatalogRow(set.key)) {
        ScaleEffectTiming(row[0], static_cast<DWORD>(source.cx), static_cast<DWORD>(source.cy),
            static_cast<DWORD>(targetWidth), static_cast<DWORD>(targetHeight), grain, delay);
        // Measure 0 limits the wand by the width, measure 1 by the height: a wand of 300 on a
        // target 200 wide becomes 199. Paint has already refused empty targets, so the subtraction
        // cannot go below 0.
        if (row->measure == 0 && wand > static_cast<DWORD>(targetWidth - 1))
            wand = static_cast<DWORD>(targetWidth - 1);
        if (row->measure == 1 && wand > static_cast<DWORD>(targetHeight - 1))
            wand = static_cast<DWORD>(targetHeight - 1);
        // On a target one pixel across the limit gives 0; a wand that was asked for keeps a width
        // of 1.
        if (wand == 0 && set.wandWidth != 0)
            wand = 1;
        if (wand > 256)
            wand = 256;
    }
    // Stays 0 when the set has no passes.
    int result = 0;
    for (DWORD pass = 1; pass <= set.passes; ++pass) {
        const KitEffectPass call { code, grain, delay, pass, set.passes, wand, set.wandColor,
            dest };
        result = painter.PaintKitPass(call, status);
        if (result != 1)
            break;
    }
    return result;
}

int PaintTransform(const CEffectSet& set, IEffectPainter& painter, const RECT& dest,
    const EffectStatus& status, const RandomSource& random)
{
    DWORD direction = set.GetDirection();
    // Settled before PrepareTransform, because the binding of the images and the order of the
    // progress values must use the same direction.
    if (direction == 2)
        direction = static_cast<DWORD>((random ? random() : DefaultRandom()) % 2);
    const EffectParams* params = set.GetCurrentParams();
    if (!painter.PrepareTransform(set.key, direction, params ? params->stream.Get() : nullptr))
        return -1;

    // A grain of 0 would never advance the loop and would divide by zero in the remainder test
    // after it.
    const DWORD grain = set.grain == 0 ? 1 : set.grain;
    // Backward binds the new image as input 1, so progress falls from 255 to 0 to end on it.
    const bool backward = direction == 1;
    int result = 1;
    bool endedEarly = false;
    for (DWORD p = 0; p <= 255; p += grain) {
        if (!painter.DrawTransformStep(backward ? 255 - p : p, dest)) {
            result = -1;
            break;
        }
        if (status && status() == 0) {
            result = 0;
            endedEarly = true;
            break;
        }
        if (set.delay != 0)
            painter.Wait(set.delay);
    }
    // The new picture must end up fully shown. Grain 100 draws 0, 100 and 200, so the end step is
    // added; grain 5 reaches 255 by itself. A stopped effect jumps to the end too, a failed one
    // does not.
    if (result != -1 && (255 % grain != 0 || endedEarly)) {
        if (!painter.DrawTransformStep(backward ? 0 : 255, dest))
            result = -1;
    }
    painter.ReleaseTransform();
    return result;
}

} // namespace

int CEffectSet::Paint(IEffectPainter& painter, SIZE source, const RECT& dest,
    const EffectStatus& status, const RandomSource& random) const
{
    if (source.cx <= 0 || source.cy <= 0 || dest.right <= dest.left || dest.bottom <= dest.top)
        return 0;
    switch (key.kind) {
    case kEffectKindKit:
        return PaintKit(*this, painter, source, dest, status);
    case kEffectKindTransform:
        return PaintTransform(*this, painter, dest, status, random);
    default:
        return 0;
    }
}
