// resources/corvan/image_view_menus.cpp
//
// The image view's context menus as tables. The image window's menu holds the commands on
// the file as a whole (turning it, its attributes and properties, copying and linking it,
// the wallpaper); the pane's leaves copying and linking to its browsing window; the editor's
// holds the selection and the history.
#include "resources/corvan/image_view_menus.h"

#include <iterator>

namespace {

using glimmora::user::MenuTemplateItem;

// The tables are flat, and nesting comes from flags alone: MF_POPUP opens a submenu, the entries
// after it are its contents, and the entry carrying MF_END is its last. Here Zoom In through
// Custom sit inside Zoom, and whatever follows the macro is back beside Best Fit. A new zoom entry
// must go before Custom, or it lands in the outer menu. The ids do not rise with the scale (25% is
// 36552, 75% is 36550, Custom is 36553), so a zoom factor cannot be computed from them. 200% takes
// 0 as its mnemonic because 25% already has 2.
#define DISPLAY_ITEMS                                                                              \
    { MF_STRING, 36546, "&Best Fit\t*" }, { MF_STRING, 36547, "&Actual Size\t/" },                 \
        { MF_STRING, 36548, "Fit to &Width" }, { MF_STRING, 36549, "Fit to &Height" },             \
        { MF_POPUP, 0, "&Zoom" }, { MF_STRING, 33418, "Zoom &In\t+" },                             \
        { MF_STRING, 33419, "Zoom &Out\t-" }, { MF_SEPARATOR, 0, nullptr },                        \
        { MF_STRING, 36552, "&25%" }, { MF_STRING, 36551, "&50%" }, { MF_STRING, 36550, "&75%" },  \
        { MF_STRING, 36554, "&100%" }, { MF_STRING, 36555, "2&00%" },                              \
        { MF_STRING, 36556, "&400%" }, { MF_STRING, 36557, "&800%" },                              \
    {                                                                                              \
        MF_END, 36553, "&Custom..."                                                                \
    }

// \xC2\xB0 is the degree sign in UTF-8. A hex escape swallows every hex digit after it, so the
// space or closing quote behind \xB0 must stay. MF_END on the last entry closes Rotate Display
// only.
#define ROTATE_ITEMS                                                                               \
    { MF_STRING, 36769, "Rotate 90\xC2\xB0 &Right\tCtrl+R" },                                      \
        { MF_STRING, 36772, "Rotate 90\xC2\xB0 &Left\tCtrl+L" },                                   \
        { MF_STRING, 36775, "Rotate &180\xC2\xB0" },                                               \
        { MF_STRING, 36770, "&JPEG Transformations..." }, { MF_POPUP, 0, "Rotate &Display" },      \
        { MF_STRING, 37143, "90\xC2\xB0 &Left" },                                                  \
    {                                                                                              \
        MF_END, 37144, "90\xC2\xB0 &Right"                                                         \
    }

// No popup and no MF_END here, so these entries join the menu that uses the macro. They cannot
// come last in it: some later entry has to carry the MF_END.
#define EFFECT_ITEMS                                                                               \
    { MF_STRING, 32910, "&Effects...\tCtrl+E" }, { MF_STRING, 33429, "&Use Effects\tCtrl+U" },     \
        { MF_STRING, 32912, "&Histogram...\tCtrl+H" },                                             \
    {                                                                                              \
        MF_STRING, 32827, "Targeting &Pad"                                                         \
    }

// Explore closes Shell, not the menu around it, which still needs its own closing entry. The comma
// after the macro is supplied where it is used.
#define SHELL_ITEMS                                                                                \
    { MF_POPUP, 0, "S&hell" }, { MF_STRING, 36559, "&Open" },                                      \
    {                                                                                              \
        MF_END, 36767, "&Explore"                                                                  \
    }

// The root popup is the sole entry of the top level, so it carries MF_END as well as MF_POPUP; the
// menu's visible entries are its contents. Each later MF_END closes the innermost open submenu:
// "(no albums)" ends Link To, Remove ends Wallpaper, and Properties at last ends the root.
constexpr MenuTemplateItem kSingle[] = {
    { MF_POPUP | MF_END, 0, "ImageViewSingle" },
    { MF_STRING, 32949, "&Full Screen\tCtrl+F" },
    { MF_STRING, 36450, "&Edit Mode" },
    { MF_SEPARATOR, 0, nullptr },
    DISPLAY_ITEMS,
    { MF_STRING, 32823, "&Snap to Image" },
    { MF_SEPARATOR, 0, nullptr },
    ROTATE_ITEMS,
    { MF_SEPARATOR, 0, nullptr },
    EFFECT_ITEMS,
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 57634, "&Copy\tCtrl+C" },
    { MF_STRING, 57637, "&Paste\tCtrl+V" },
    { MF_POPUP, 0, "Copy &To" },
    { MF_END, 36400, "&Browse..." },
    { MF_POPUP, 0, "&Link To" },
    { MF_END, 36000, "(no albums)" }, // the albums, then the parking window, as it opens
    { MF_SEPARATOR, 0, nullptr },
    { MF_POPUP, 0, "&Wallpaper" },
    { MF_STRING, 36524, "&Center" },
    { MF_STRING, 36525, "&Tile" },
    { MF_STRING, 36526, "&Stretch" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 36527, "&Remove" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36420, "&Play Sound\tCtrl+S" },
    { MF_STRING, 36431, "&Looks Like..." },
    { MF_STRING, 36208, "&Form..." },
    SHELL_ITEMS,
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36899, "F&ile Attributes..." },
    { MF_END, 33416, "&Properties" },
};

// Edit has its own id here, 36637, where the single menu's Edit Mode sends 36450, so a handler for
// one does not serve the other. Set Frame as Thumbnail appears in this table only.
constexpr MenuTemplateItem kMulti[] = {
    { MF_POPUP | MF_END, 0, "ImageViewMulti" },
    { MF_STRING, 32949, "&Full Screen\tCtrl+F" },
    { MF_STRING, 36637, "&Edit" },
    { MF_SEPARATOR, 0, nullptr },
    DISPLAY_ITEMS,
    { MF_SEPARATOR, 0, nullptr },
    ROTATE_ITEMS,
    { MF_STRING, 37162, "Set Frame as Thumbnail" },
    { MF_SEPARATOR, 0, nullptr },
    EFFECT_ITEMS,
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 57634, "&Copy\tCtrl+C" },
    { MF_POPUP, 0, "&Wallpaper" },
    { MF_STRING, 36524, "&Center" },
    { MF_STRING, 36525, "&Tile" },
    { MF_STRING, 36526, "&Stretch" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 36527, "&Remove" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36420, "&Play Sound\tCtrl+S" },
    { MF_STRING, 36431, "&Looks Like..." },
    { MF_STRING, 36208, "&Form..." },
    SHELL_ITEMS,
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36899, "F&ile Attributes..." },
    { MF_END, 33416, "&Properties" },
};

// Histogram is listed by itself because EFFECT_ITEMS would also bring in Effects, Use Effects and
// Targeting Pad. Its id matches the one in that macro, but Copy is 36537 here against 57634 in the
// other two menus.
constexpr MenuTemplateItem kEditor[] = {
    { MF_POPUP | MF_END, 0, "ImageViewEditor" },
    { MF_STRING, 57643, "&Undo" },
    { MF_STRING, 57644, "&Redo" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36536, "Select &All\tCtrl+A" },
    { MF_STRING, 36461, "U&nselect" },
    { MF_STRING, 36532, "S&wap Selection" },
    { MF_STRING, 36537, "&Copy\tCtrl+C" },
    { MF_STRING, 36535, "Cu&t\tCtrl+X" },
    { MF_STRING, 36456, "Copy to &File..." },
    { MF_SEPARATOR, 0, nullptr },
    DISPLAY_ITEMS,
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32912, "&Histogram...\tCtrl+H" },
    { MF_STRING, 36450, "&Edit Mode" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 33416, "&Properties" },
};

#undef DISPLAY_ITEMS
#undef ROTATE_ITEMS
#undef EFFECT_ITEMS
#undef SHELL_ITEMS

// std::size counts entries after the macros expand, with the root, separators and nested entries
// included: kEditor has 16 written out and 16 from DISPLAY_ITEMS, so 32. Adding an entry needs no
// change here, while a new menu needs a row. The tables have static storage, so these pointers
// stay valid while the module is loaded.
const glimmora::user::MenuResource kMenus[] = {
    { IDR_IMAGE_VIEW_SINGLE, kSingle, std::size(kSingle) },
    { IDR_IMAGE_VIEW_MULTI, kMulti, std::size(kMulti) },
    { IDR_IMAGE_VIEW_EDITOR, kEditor, std::size(kEditor) },
};

} // namespace

// Hands all three menus over in one call under the given module. No record of an earlier call is
// kept here, so calling again submits the same tables again.
BOOL RegisterImageViewMenus(HINSTANCE module)
{
    // The single result stands for the whole set and does not say which menu it concerns.
    return glimmora::user::RegisterMenuResources(module, kMenus, std::size(kMenus));
}
