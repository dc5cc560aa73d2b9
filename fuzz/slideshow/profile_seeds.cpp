// fuzz/slideshow/profile_seeds.cpp
//
// Writes slideshow profiles and item parts of every stored version, made by our own writers,
// each after the byte that picks its reader, into the folder it is given.
#include "fuzz/seed_registry.h"
#include "slideshow/model/slideshow_profile.h"

#include "seed_maker.h"

#include <cstdio>
#include <string>

namespace {

int MakeSeeds(const std::string& folder)
{
    CSlideShowProfile profile(FALSE);
    profile.legacyMusicFile = "/music/list.m3u";
    profile.settings.musicFiles = { "/music/a.mp3" };
    profile.settings.shapes.shapeChoices[9004] = 1;
    profile.settings.transition.pairIds = { 1, 2 };
    EffectParams params;
    profile.settings.imageEffect.SetEffectParams(EffectKey::Kit(2000), params, 1);
    const EffectKey plugin = PluginTransformKey();
    CreateStreamOnHGlobal(nullptr, TRUE, params.stream.GetAddressOf());
    if (params.stream)
        params.stream->Write("props", 5, nullptr);
    profile.settings.transition.effect.SetEffectParams(plugin, params, 1);

    for (DWORD v = 0x10001; v <= kSlideshowRecordVersion; ++v) {
        char name[64];
        std::snprintf(name, sizeof name, "/profile_%05lx", static_cast<unsigned long>(v));
        SaveSeed(folder + name, 0,
            slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.StoreForm(ar, v); }));
        std::snprintf(name, sizeof name, "/item_%05lx", static_cast<unsigned long>(v));
        SaveSeed(folder + name, 1,
            slideshow_forms::StoreToBytes([&](CArchive& ar) { profile.StoreItemForm(ar, v); }));
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_slideshow_profile", MakeSeeds);
