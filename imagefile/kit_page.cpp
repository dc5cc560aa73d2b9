// imagefile/kit_page.cpp
//
// The calling thread's kit page, kept thread-local: threads load different files at once.
#include "imagefile/kit_page.h"

namespace {

thread_local int t_kitPage = 0;
thread_local KitLoadResolutions t_loadResolutions;

} // namespace

int GetKitPage()
{
    return t_kitPage;
}

void SetKitPage(int page)
{
    t_kitPage = page;
}

KitLoadResolutions GetKitLoadResolutions()
{
    return t_loadResolutions;
}

void SetKitLoadResolutions(const KitLoadResolutions& resolutions)
{
    t_loadResolutions = resolutions;
}

KitLoadOptions CurrentKitLoadOptions()
{
    KitLoadOptions options = {};
    options.Page = t_kitPage;
    options.RenderDpi = t_loadResolutions.wmfDpi;
    options.PcdResolution = t_loadResolutions.pcdResolution;
    options.FpxResolution = t_loadResolutions.fpxResolution;
    return options;
}
