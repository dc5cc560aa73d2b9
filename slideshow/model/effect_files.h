// slideshow/model/effect_files.h
//
// The effect tables' files in the Config folder: "effects.dat" for image effects (kind 1)
// and "teffects.dat" for transition effects (kind 2). Layout: DWORD version (0x10009, not
// checked), DWORD count N, then effect records (effect_set.h), one per table entry in
// table order.
//
// Loading appends to the table: the records that can be read, then, for every later
// position below N that the catalogue has a row for, that row's effect with its default
// timing. A missing file (Config, then Data folder) gives the whole catalogue. Positions
// past the catalogue without a record are dropped, so a count that claims more than the
// file holds never allocates for it.
#pragma once

#include "slideshow/model/effect_set.h"

// "effects.dat", "teffects.dat", or null for another kind.
LPCSTR EffectSetFileName(DWORD kind);

// FALSE (table unchanged) for a kind without a file.
BOOL LoadEffectSetFile(EffectTable& table, DWORD kind);
// Reads an effect file's bytes into the table as LoadEffectSetFile does; null data is a
// missing file.
void LoadEffectSetBytes(EffectTable& table, DWORD kind, const BYTE* data, size_t size);

// Replaces the file in the Config folder (a temporary file beside it, renamed over it);
// FALSE, leaving the old file, when it cannot be written.
BOOL SaveEffectSetFile(const EffectTable& table, DWORD kind);
std::vector<BYTE> StoreEffectSetBytes(const EffectTable& table);
