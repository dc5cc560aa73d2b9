// platform/imaging/internal/kit_effect_families.h
//
// The transition families beyond the plain wipes, rectangles, slides and blinds of
// kit_effects.cpp: the diagonal, interlaced and two-way wipes, rectangle interlaces, clock
// sweeps, pushes, the other slides, rolls, rotations, zooms, drips, growing blinds, random
// bars, lines and blocks, checkerboards, blocks and ellipses.
#pragma once

#include "platform/imaging/kit_effects.h"

#include <vector>

namespace glimmora::kit {

// TRUE for a code painted here.
bool IsEffectFamilyCode(int code);
// Paints the code's effect (IsEffectFamilyCode) with the result KitPaintEffect gives.
int PaintEffectFamily(HDC hdc, const KitBitmap* bitmap, const RECT& dest,
    const KitEffectOptions& options, KitEffectCallback callback, void* data);
// KitPrepareEffect for a code painted here.
void PrepareEffectFamily(int code, LONG width, LONG height);
// Every code of the catalogue the kit paints in steps, for the random effect.
const std::vector<int>& SteppedEffectCodes();

} // namespace glimmora::kit
