// fuzz/slideshow/package_forms_seeds.cpp
//
// Writes the stream forms of a show package made by our own builders, each after the byte
// that picks its parser, into the folder it is given.
#include "fuzz/seed_registry.h"
#include "show/show_password.h"
#include "slideshow/export/show_package.h"

#include "seed_maker.h"

#include <cstdio>
#include <string>

namespace {

int MakeSeeds(const std::string& folder)
{
    CSlideShowProfile profile(FALSE);
    EffectParams params;
    const EffectKey dx = PluginTransformKey();
    profile.settings.imageEffect.SetEffectParams(dx, params, 1);
    ShowPackageSettings settings;
    settings.titleText = "Show";
    BYTE psw[128];
    const BOOL hasPassword = BuildShowPasswordBlock("pw", DefaultShowPasswordParameters(), psw);
    SaveSeed(
        folder + "/general", 0, BuildShowGeneral(profile, settings, hasPassword ? psw : nullptr));
    SaveSeed(folder + "/transitions", 1, BuildShowTransitions(profile));
    CSlideShowProfile item(FALSE);
    item.settings.imageEffect.key = dx;
    SaveSeed(folder + "/item_transition", 2, BuildItemTransition(profile.effectTable, item));
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_slideshow_package_forms", MakeSeeds);
