// print/html/html_gallery_services.cpp
//
// Registers the HTML generator step with the scenario functions when libCorvan.so starts: the
// core cannot name this layer, so the loader is added to the core's settings loaders when the
// library is loaded.
#include "print/html/html_gallery_services.h"

#include "core/start_entry.h"
#include "print/html/html_generator_function.h"

void LoadHtmlGallerySettings()
{
    RegisterHtmlGeneratorFunction();
}

namespace {

// Runs when the library is loaded (the main library links this layer whole).
const bool registered = (AddSettingsLoader(&LoadHtmlGallerySettings), true);

} // namespace
