// slideshow/model/slideshow_services.cpp
//
// Loads the default slideshow profile when libCorvan.so starts: the core cannot name this
// layer, so the loader is added to the core's settings loaders when the library is loaded.
#include "slideshow/model/slideshow_services.h"

#include "album/saved_settings_files.h"
#include "core/start_entry.h"
#include "slideshow/model/slideshow_profile.h"

void LoadSlideshowSettings()
{
    // Read into a copy first, so that a damaged entry never leaves half a profile behind.
    CSlideShowProfile stored(FALSE);
    if (LoadSlideshowProfile("Default", stored))
        SlideShowDefaultProfile = stored;
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadSlideshowSettings), true);

} // namespace
