// fuzz/slideshow/effects_seeds.cpp
//
// Writes effect files made by our own writer (the catalogue with a plug-in transform added,
// and a short table in the old record form) after the byte that picks the kind, into the
// folder it is given.
#include "fuzz/seed_registry.h"
#include "slideshow/model/effect_files.h"

#include "seed_maker.h"

#include <cstdio>
#include <string>

namespace {

int MakeSeeds(const std::string& folder)
{
    EffectTable table;
    LoadEffectSetBytes(table, kEffectKindTransform, nullptr, 0);
    EffectEntry plugin;
    plugin.key = PluginTransformKey();
    StoreEffectEntry(table, plugin);
    SaveSeed(folder + "/teffects", 1, StoreEffectSetBytes(table));

    const std::vector<BYTE> legacy = slideshow_forms::StoreToBytes([](CArchive& ar) {
        ar << kSlideshowRecordVersion << static_cast<DWORD>(3);
        CEffectSet(kEffectKindKit, 1, 2000, 1, 10, 2, 0xFF, 1).StoreRecord(ar, 0x10007);
        CEffectSet(kEffectKindKit, 1, -1, 1, 0, 0, 0xFF, 1).StoreRecord(ar, 0x10007);
    });
    SaveSeed(folder + "/effects_legacy", 0, legacy);
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_slideshow_effects", MakeSeeds);
