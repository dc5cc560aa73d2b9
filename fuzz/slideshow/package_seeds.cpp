// fuzz/slideshow/package_seeds.cpp
//
// Writes show packages made by our own writer (slides, music, a texture and a plug-in
// transition; every storage mode's fields) into the folder it is given.
#include "fuzz/seed_registry.h"
#include "slideshow/export/show_package.h"

#include "seed_maker.h"

#include <cstdio>
#include <string>

namespace {

// Builds one small package per storage mode, all from the same two profiles: one supplies the
// general and transition streams, the other the slide's own transition. The mode reaches the
// writer only through the settings, and a package that cannot be created ends the run with 1.
int MakeSeeds(const std::string& folder)
{
    CSlideShowProfile profile(FALSE);
    EffectParams params;
    const EffectKey dx = PluginTransformKey();
    profile.settings.imageEffect.SetEffectParams(dx, params, 1);
    CSlideShowProfile item(FALSE);
    item.settings.imageEffect.key = dx;

    for (DWORD mode = kStoreInSubfolders; mode <= kStoreLinks; ++mode) {
        const std::string path = folder + "/package_mode" + std::to_string(mode) + ".kds";
        // Clears a package left by an earlier run, so Create starts with no file at this path.
        std::remove(path.c_str());
        ShowPackageSettings settings;
        settings.storageMode = mode;
        settings.perItemSettings = TRUE;
        settings.includeThumbnails = TRUE;
        CShowPackageWriter writer;
        if (writer.Create(path.c_str()) != 0)
            return 1;
        const std::vector<BYTE> texture = { 'B', 'M' };
        writer.WriteStreams(
            BuildShowGeneral(profile, settings, nullptr), &texture, BuildShowTransitions(profile));
        writer.BeginSlides(settings);
        // The same fields are filled whatever the mode, both paths and contents. The contents are
        // token bytes, such as three letters for the image, so no decoder could read them as a
        // picture.
        ShowPackageSlide slide;
        slide.path = "a.jpg";
        slide.soundPath = "a.wav";
        slide.hasCaption = TRUE;
        slide.caption = "A";
        slide.transition = BuildItemTransition(profile.effectTable, item);
        slide.hasThumbnail = TRUE;
        slide.thumbnail = { 't' };
        slide.image = { 'i', 'm', 'g' };
        slide.sound = { 's' };
        writer.AddSlide(slide);
        writer.WriteMusic({ { "m.mp3", { 'm' } } });
    }
    return 0;
}

} // namespace

GLIMMORA_SEED_WRITER("fuzz_slideshow_package", MakeSeeds);
