// platform/imaging/kit_display_parts.cpp
//
// The display's parts of the codecs: the screen's colour profile, read from the display layer,
// and the enhanced-metafile player of the GDI layer (codecs/kit_metafile.cpp). Handed over
// before main in every program that links the painting kit: the target's link option names
// GlimmoraKitDisplayParts, so this unit is linked even where nothing calls into it. A program
// that links only the codecs (the file loader program, the desktop's thumbnailer) goes
// without both, and with them without the display, the fonts and the X libraries.
#include "platform/imaging/codecs/kit_codec.h"

#include "platform/display/display.h"

namespace {

std::vector<BYTE> ScreenProfile()
{
    return glimmora::display::CurrentDisplay().ScreenColorProfile();
}

} // namespace

extern "C" {
// The symbol the imaging target's link option asks for; set when the parts were handed over.
extern const bool GlimmoraKitDisplayParts;
const bool GlimmoraKitDisplayParts = [] {
    glimmora::kit::SetDisplayParts({ &ScreenProfile, &glimmora::kit::kMetafileCodec });
    return true;
}();
}
