// slideshow/model/effect_paint.h
//
// What an effect selection needs from whoever paints: one pass of the imaging kit's effect
// painter, and the steps of a plug-in transform. CEffectSet::Paint decides what is painted
// (timing adapted to the size, wand limits, passes, the progress values of a transform and
// when to stop); the slide painter implements IEffectPainter over the device context and
// bitmaps it holds, and tests record the calls.
#pragma once

#include "slideshow/model/effect_set.h"

#include <functional>

// The input test between effect steps: 1 goes on, 0 stops the effect.
using EffectStatus = std::function<int()>;

// One call of the kit's effect painter: the new bitmap painted into dest.
struct KitEffectPass {
    LONG code;
    DWORD grain;
    DWORD delay;
    DWORD pass; // 1..passes
    DWORD passes;
    DWORD wandWidth;
    COLORREF wandColor;
    RECT dest;
};

class IEffectPainter {
public:
    virtual ~IEffectPainter() = default;

    // The kit painter's result for one pass (1 = completed); status is to be registered as
    // the thread's progress callback while it paints.
    virtual int PaintKitPass(const KitEffectPass& pass, const EffectStatus& status) = 0;

    // Creates (or takes the kept) transform of the key, binds the old image as input
    // direction + 1 and the new one as input 2 - direction, and loads the saved properties
    // when given. FALSE when no transform can be had or bound.
    virtual BOOL PrepareTransform(const EffectKey& key, DWORD direction, IStream* properties) = 0;
    // Sets the progress (0..255) and draws the output into dest; FALSE when the step failed.
    virtual BOOL DrawTransformStep(DWORD progress, const RECT& dest) = 0;
    // Releases what PrepareTransform made for this paint.
    virtual void ReleaseTransform() = 0;
    virtual void Wait(DWORD milliseconds) = 0;
};
