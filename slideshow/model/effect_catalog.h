// slideshow/model/effect_catalog.h
//
// EffectCatalog: the constant table of the imaging kit's 188 effects (code, default grain
// and delay for image and for transition effects, and how the effect's step count follows
// the painted size), and ScaleEffectTiming, which keeps an effect's running time about the
// same whatever size it is painted at.
#pragma once

#include "slideshow/model/effect_set.h"

inline constexpr size_t kEffectCatalogSize = 188;

struct EffectCatalogRow {
    LONG code;
    DWORD grain; // image effects
    DWORD delay;
    int measure; // 0 width, 1 height, 2 smaller, 3 larger, 4 sum, 5 diagonal, 6 sqrt(w * h)
    int formula; // 0 m/g*f, 1 (m/g)^2*f, 2 m*f, 3 (m/g*f + 1)/2; -1 none
    DWORD reserved1;
    double factor;
    DWORD transitionGrain;
    DWORD transitionDelay;
    const char* name;
    DWORD reserved2;
};

// kEffectCatalogSize rows in table order.
const EffectCatalogRow* GetEffectCatalog();

// The row of a kit effect's code; none for other keys or unknown codes.
const EffectCatalogRow* FindCatalogRow(const EffectKey& key);

// Adapts grain and delay from the source size to the target size (nothing for the effects
// whose timing does not follow a size). A size that measures 0 gives the delay that keeps
// the effect within ten seconds (or 0 without steps), never the wrapped result of a
// division by zero.
void ScaleEffectTiming(const EffectCatalogRow& row, DWORD sourceWidth, DWORD sourceHeight,
    DWORD targetWidth, DWORD targetHeight, DWORD& grain, DWORD& delay);
