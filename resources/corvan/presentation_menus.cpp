// resources/corvan/presentation_menus.cpp
//
// The full-screen view's context menu: the file's name, moving through the items and pages,
// the zoom of the current pane, the turns of the file, copying, moving and linking it, the
// view's switches (captions and high-quality resampling among them) and the item's effects,
// its mark, sound, deletion and properties, and the end of the view. The recent folders come in
// front of "&Browse..."; the registered albums replace the first item of "&Link To" and the parking
// window follows them.
#include "resources/corvan/presentation_menus.h"

#include <iterator>

namespace {

using glimmora::user::MenuTemplateItem;

constexpr MenuTemplateItem kViewMenu[] = {
    { MF_POPUP | MF_END, 0, "Full Screen" },
    { MF_STRING, 57601, "" }, // the current file's name
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32981, "&Next Image\tRight" },
    { MF_STRING, 32982, "&Previous Image\tLeft" },
    { MF_STRING, 32968, "Next Pa&ge\tCtrl+Right" },
    { MF_STRING, 32967, "Previous P&age\tCtrl+Left" },
    { MF_STRING, 37132, "Next &Screen\tPage Down" },
    { MF_STRING, 37133, "Previous Sc&reen\tPage Up" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_POPUP, 0, "&Zoom" },
    { MF_STRING, 36546, "&Best Fit\tNum *" },
    { MF_STRING, 36547, "&Actual Size\tNum /" },
    { MF_STRING, 36548, "Fit to &Width" },
    { MF_STRING, 36549, "Fit to &Height" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36552, "25%" },
    { MF_STRING, 36551, "50%" },
    { MF_STRING, 36550, "75%" },
    { MF_STRING, 36554, "100%" },
    { MF_STRING, 36555, "200%" },
    { MF_STRING, 36556, "400%" },
    { MF_STRING, 36557, "800%" },
    { MF_STRING, 36553, "&Custom..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 33418, "Zoom &In" },
    { MF_END, 33419, "Zoom &Out" },
    { MF_POPUP, 0, "&Rotate File" },
    { MF_STRING, 36769, "90 Degrees &Right\tCtrl+R" },
    { MF_STRING, 36772, "90 Degrees &Left\tCtrl+L" },
    { MF_END, 36775, "&180 Degrees" },
    // Positions 11, 12 and 13: the pad's buttons open these three.
    { MF_POPUP, 0, "Copy &To" },
    { MF_END, 36400, "&Browse..." },
    { MF_POPUP, 0, "&Move To" },
    { MF_END, 33401, "&Browse..." },
    { MF_POPUP, 0, "&Link To" },
    { MF_END, 36000, "[No registered  editable albums]" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 33429, "Use &Effects" },
    { MF_STRING, 32910, "E&ffects..." },
    { MF_STRING, 37124, "Image S&hift" },
    { MF_STRING, 37135, "File &Info" },
    { MF_STRING, 36900, "Display &Captions" },
    { MF_STRING, 37136, "H&Q Resampling" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32837, "Toggle &Bookmark\tCtrl+F4" },
    { MF_STRING, 36420, "Play &Sound\tCtrl+S" },
    { MF_STRING, 32965, "&Play Movie" },
    { MF_STRING, 32783, "&Delete File" },
    { MF_STRING, 33416, "P&roperties" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 36763, "E&xit\tEsc" },
};

const glimmora::user::MenuResource kMenus[] = {
    { IDR_PRESENT_CONTEXT_MENU, kViewMenu, std::size(kViewMenu) },
};

} // namespace

BOOL RegisterPresentationMenus(HINSTANCE module)
{
    return glimmora::user::RegisterMenuResources(module, kMenus, std::size(kMenus));
}
