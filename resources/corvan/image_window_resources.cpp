// resources/corvan/image_window_resources.cpp
//
// Menus, accelerators and Image bar buttons of the image window, and the magnifier's menu and
// keys, as tables. The viewing and
// the editing resources share their View menu and zoom keys; the editor adds its history,
// selection and image function commands.
#include "resources/corvan/image_window_resources.h"

#include "resources/corvan/image_view_menus.h"

#include <array>
#include <iterator>

namespace {

using glimmora::user::MenuTemplateItem;

// The View menu and the Help menu the other windows have, the last two of the bar in both
// menus.
constexpr MenuTemplateItem kViewAndHelpMenus[] = {
    { MF_POPUP, 0, "&View" },
    { MF_STRING, 36546, "&Best Fit\t*" },
    { MF_STRING, 36547, "&Actual Size\t/" },
    { MF_STRING, 36548, "Fit to &Width" },
    { MF_STRING, 36549, "Fit to &Height" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_POPUP, 0, "&Zoom" },
    { MF_STRING, 33418, "Zoom &In\t+" },
    { MF_STRING, 33419, "Zoom &Out\t-" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36552, "&25%" },
    { MF_STRING, 36551, "&50%" },
    { MF_STRING, 36550, "&75%" },
    { MF_STRING, 36554, "&100%" },
    { MF_STRING, 36555, "2&00%" },
    { MF_STRING, 36556, "&400%" },
    { MF_STRING, 36557, "&800%" },
    { MF_END, 36553, "&Custom..." },
    { MF_STRING, 32823, "&Snap to Image" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32827, "Targeting &Pad" },
    { MF_STRING, 32912, "&Histogram...\tCtrl+H" },
    { MF_STRING, 32910, "&Effects...\tCtrl+E" },
    { MF_END, 36450, "&Edit Mode" },
    { MF_POPUP | MF_END, 0, "&Help" },
    { MF_STRING, 57670, "&Help Topic\tF1" },
    { MF_STRING, 57667, "&Contents and Index" },
    { MF_STRING, 37119, "Ho&w To" },
    { MF_STRING, 36213, "&Keyboard" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36215, "Ho&me Page" },
    { MF_STRING, 36214, "&Technical Support Page" },
    { MF_STRING, 36447, "Check for &Update..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 57664, "&About Glimmora..." },
};

// A menu bar's own pop-ups followed by the View and Help menus.
template <size_t N>
constexpr std::array<MenuTemplateItem, N + std::size(kViewAndHelpMenus)> WithViewMenu(
    const MenuTemplateItem (&own)[N])
{
    // The braces give every element a value before the loops run, which a constexpr function needs
    // before C++20. The size is fixed by the type: 38 own rows and 35 shared ones make 73 for the
    // viewing menu, 73 and 35 make 108 for the editor's.
    std::array<MenuTemplateItem, N + std::size(kViewAndHelpMenus)> out {};
    // The own pop-ups keep their order and fill places 0 to N - 1, so they stand leftmost on the
    // bar.
    for (size_t i = 0; i < N; ++i)
        out[i] = own[i];
    // The shared rows have to come last. Their "&Help" row carries MF_END at the level of the bar,
    // and a reader of the template stops the bar after that pop-up, so rows placed behind it would
    // not belong to any menu. In the viewing menu "&View" lands at place 38 and "&About
    // Glimmora..." at 72.
    for (size_t i = 0; i < std::size(kViewAndHelpMenus); ++i)
        out[N + i] = kViewAndHelpMenus[i];
    return out;
}

// The rows are a menu tree written depth first: an MF_POPUP row opens a level, the rows after it
// fill that level, and the row with MF_END closes it. "Move &Backward" thus closes "Pa&ges" and
// the "Pla&y" row after it closes "&Image". The pop-ups of the bar itself carry no MF_END here,
// since WithViewMenu puts two more behind them. When a last item is moved or removed, MF_END has
// to go to the row that is now last in its level.
constexpr MenuTemplateItem kImageWindowOwn[] = {
    { MF_POPUP, 0, "&File" },
    { MF_STRING, 32980, "Open &Image..." },
    { MF_STRING, 33415, "Sa&ve As..." },
    { MF_STRING, 33436, "&Print...\tCtrl+P" },
    { MF_STRING, 36421, "&Send..." },
    { MF_STRING, 32833, "&Refresh\tF5" },
    { MF_STRING, 32917, "&Explorer" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36559, "&Open" },
    { MF_STRING, 36767, "E&xplore" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 33420, "&Preferences..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 33446, "&Close" },
    { MF_POPUP, 0, "&Edit" },
    { MF_STRING, 57634, "&Copy\tCtrl+C" },
    { MF_END, 57637, "&Paste\tCtrl+V" },
    { MF_POPUP, 0, "&Image" },
    { MF_STRING, 32981, "&Next Image\tSpace" },
    { MF_STRING, 32982, "&Previous Image\tBackspace" },
    { MF_STRING, 36436, "&First Image\tHome" },
    { MF_STRING, 36437, "&Last Image\tEnd" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32968, "Next Pa&ge\tCtrl+Right" },
    { MF_STRING, 32967, "Pre&vious Page\tCtrl+Left" },
    { MF_POPUP, 0, "Pa&ges" },
    { MF_STRING, 36887, "&Insert..." },
    { MF_STRING, 36888, "&Append..." },
    { MF_STRING, 36886, "&Delete" },
    { MF_STRING, 36889, "&Replace..." },
    { MF_STRING, 36890, "&Move Forward" },
    { MF_END, 36891, "Move &Backward" },
    { MF_END, 32965, "Pla&y\tCtrl+M" },
    { MF_POPUP, 0, "&Window" },
    { MF_STRING, 57651, "Tile &Horizontally" },
    { MF_STRING, 57652, "Tile &Vertically" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 32773, "Close &All" },
};

// As in kImageWindowOwn, no pop-up of the bar carries MF_END. "Sa&ve As...", "&Print..." and
// "&Close" use the same command ids as the viewing menu, but "&Copy" does not: it is 36537 here
// and 57634 there. The two key tables bind Ctrl+C to match, so a change to either id has to be
// made in the menu and in its key table together.
constexpr MenuTemplateItem kEditorOwn[] = {
    { MF_POPUP, 0, "&File" },
    { MF_STRING, 57603, "&Save\tCtrl+S" },
    { MF_STRING, 33415, "Sa&ve As..." },
    { MF_STRING, 36638, "&Revert" },
    { MF_STRING, 33436, "&Print...\tCtrl+P" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 33446, "&Close" },
    { MF_POPUP, 0, "&Edit" },
    { MF_STRING, 36539, "&Undo\tCtrl+Z" },
    { MF_STRING, 36453, "&Redo/Repeat\tCtrl+Y" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36535, "Cu&t\tCtrl+X" },
    { MF_STRING, 36537, "&Copy\tCtrl+C" },
    { MF_STRING, 36456, "C&opy to File..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36536, "Select &All\tCtrl+A" },
    { MF_STRING, 36461, "U&nselect" },
    { MF_STRING, 36532, "S&wap Selection" },
    { MF_POPUP, 0, "Selection &Mode" },
    { MF_STRING, 36462, "&None" },
    { MF_STRING, 36463, "&Rectangle" },
    { MF_END, 36465, "&Ellipse" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36522, "&Background Color..." },
    { MF_END, 36477, "&Redraw\tShift+F5" },
    { MF_POPUP, 0, "&Color" },
    { MF_STRING, 36479, "&Brightness..." },
    { MF_STRING, 36480, "&Gamma..." },
    { MF_STRING, 36481, "&Contrast..." },
    { MF_STRING, 36482, "Histogram &Equalize" },
    { MF_STRING, 36483, "S&tretch Intensity" },
    { MF_STRING, 36484, "&Intensity Detect..." },
    { MF_STRING, 36485, "In&vert" },
    { MF_STRING, 36486, "&Saturation..." },
    { MF_STRING, 36487, "&Hue..." },
    { MF_STRING, 36488, "&Remap Intensity..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36489, "&Fill..." },
    { MF_STRING, 36490, "C&lear" },
    { MF_STRING, 36432, "&White Point Balance..." },
    { MF_STRING, 36433, "Blac&k Point Balance..." },
    { MF_STRING, 36434, "Gray &Point Balance..." },
    { MF_STRING, 36506, "&Posterize..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36491, "H&alftone (1 bpp)..." },
    { MF_STRING, 36492, "Gra&yscale (8 bpp)" },
    { MF_END, 36493, "C&olor Resolution..." },
    { MF_POPUP, 0, "F&ilters" },
    { MF_STRING, 36507, "&Mosaic..." },
    { MF_STRING, 36508, "&Average Filter (Blur)..." },
    { MF_STRING, 36509, "Me&dian Filter..." },
    { MF_STRING, 36510, "&Sharpen..." },
    { MF_STRING, 36511, "Add &Noise..." },
    { MF_STRING, 36512, "&Emboss..." },
    { MF_STRING, 36513, "&Oilify..." },
    { MF_STRING, 36514, "So&larize..." },
    { MF_STRING, 36515, "Spat&ial Predefined..." },
    { MF_END, 36516, "Spatial Custom Filte&r..." },
    { MF_POPUP, 0, "&Geometry" },
    { MF_STRING, 36494, "Re&size..." },
    { MF_STRING, 36495, "&Crop..." },
    { MF_STRING, 36531, "Crop &by Selection" },
    { MF_STRING, 36496, "&Auto Trim..." },
    { MF_STRING, 36499, "Flip &Vertically" },
    { MF_STRING, 36498, "Flip &Horizontally" },
    { MF_STRING, 36503, "&Rotate by Angle..." },
    { MF_STRING, 36500, "Rotate &90 Degrees Clockwise" },
    { MF_STRING, 36502, "Rotate &180 Degrees" },
    { MF_STRING, 36501, "Rotate 9&0 Degrees Counter-clockwise" },
    { MF_STRING, 36505, "S&ymmetry..." },
    { MF_STRING, 36504, "S&kew..." },
    { MF_STRING, 36497, "&Expand..." },
    { MF_END, 36533, "E&xtract..." },
};

// The joined table is built at compile time and has static storage, so the data() pointer kept in
// kMenus stays valid for as long as the module is loaded.
constexpr auto kImageWindowMenu = WithViewMenu(kImageWindowOwn);
constexpr auto kEditorMenu = WithViewMenu(kEditorOwn);

// A menu with a single pop-up: its row is both the first and the last of the top level, hence
// MF_POPUP together with MF_END, and the four rows after it are its content. Copy and Refresh have
// the ids they have in the viewing menu, 57634 and 32833.
constexpr MenuTemplateItem kZoomMenu[] = {
    { MF_POPUP | MF_END, 0, "&Zoom" },
    { MF_STRING, 57634, "&Copy\tCtrl+C" },
    { MF_STRING, 32833, "&Refresh\tF5" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 32828, "Al&ways on Top" },
};

// Pairs each menu id with its rows and their number. The number counts every row, pop-ups and
// separators included, not just the commands. The zoom drop-down, 298, is not listed here because
// RegisterImageViewMenus supplies it.
const glimmora::user::MenuResource kMenus[] = {
    { IDR_IMAGE_WINDOW, kImageWindowMenu.data(), kImageWindowMenu.size() },
    { IDR_IMAGE_EDITOR, kEditorMenu.data(), kEditorMenu.size() },
    { IDR_ZOOM, kZoomMenu, std::size(kZoomMenu) },
};

// With FVIRTKEY the key field is a virtual key code, not a character. No modifier bit is set, so
// in Win32 terms the entry matches the bare key only: plain F5 does not stand for Shift+F5, which
// has an entry of its own in kEditorKeys.
constexpr BYTE kKey = FVIRTKEY;
// The letters in these entries, such as 'C', are virtual key codes, which for A to Z equal the
// capital letters. They are written as capitals for that reason, and Caps Lock makes no difference
// to them.
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;
constexpr BYTE kCharacter = 0; // the typed character, from whichever key makes it

// The zoom keys the menu shows as "*", "/", "+" and "-" are the keypad's and the characters
// of the main keyboard (Shift+8, Shift+= ...): a person presses either.
const ACCEL kImageWindowKeys[] = {
    { kKey, VK_MULTIPLY, 36546 },
    { kKey, VK_DIVIDE, 36547 },
    { kKey, VK_ADD, 33418 },
    { kKey, VK_SUBTRACT, 33419 },
    { kCharacter, '*', 36546 },
    { kCharacter, '/', 36547 },
    { kCharacter, '+', 33418 },
    { kCharacter, '-', 33419 },
    { kKey, VK_F1, 57670 },
    { kKey, VK_SPACE, 32981 },
    { kKey, VK_BACK, 32982 },
    { kKey, VK_HOME, 36436 },
    { kKey, VK_END, 36437 },
    { kKey, VK_F5, 32833 },
    { kCtrl, VK_RIGHT, 32968 },
    { kCtrl, VK_LEFT, 32967 },
    { kCtrl, 'C', 57634 },
    { kCtrl, 'V', 57637 },
    { kCtrl, 'M', 32965 },
    { kCtrl, 'H', 32912 },
    { kCtrl, 'E', 32910 },
    { kCtrl, 'R', 36769 },
    { kCtrl, 'L', 36772 },
    { kCtrl, 'F', 32949 },
    { kCtrl, 'U', 33429 },
    { kCtrl, 'S', 36420 },
    { kCtrl, 'P', 33436 },
};

// The editor keeps the zoom keys; stepping to other images is left to the menu.
const ACCEL kEditorKeys[] = {
    { kKey, VK_MULTIPLY, 36546 },
    { kKey, VK_DIVIDE, 36547 },
    { kKey, VK_ADD, 33418 },
    { kKey, VK_SUBTRACT, 33419 },
    { kCharacter, '*', 36546 },
    { kCharacter, '/', 36547 },
    { kCharacter, '+', 33418 },
    { kCharacter, '-', 33419 },
    { kKey, VK_F1, 57670 },
    { kCtrl, 'Z', 36539 },
    { kCtrl, 'Y', 36453 },
    { kCtrl, 'S', 57603 },
    { kCtrl, 'H', 32912 },
    { kCtrl, 'A', 36536 },
    { kCtrl, 'C', 36537 },
    { kCtrl, 'X', 36535 },
    { kCtrl, 'P', 33436 },
    { FVIRTKEY | FSHIFT, VK_F5, 36477 },
};

// Ctrl+Insert, the older Windows key for copying, sends the same command as Ctrl+C, though the
// menu text names only the latter.
const ACCEL kZoomKeys[] = {
    { kCtrl, 'C', 57634 },
    { kCtrl, VK_INSERT, 57634 },
    { kKey, VK_F5, 32833 },
};

// A key table has the same id as the menu it goes with. The ids do not clash, since menus and
// accelerators are registered through separate calls. The menu text after a tab is only a label; a
// key works through its entry in these tables.
const glimmora::user::AcceleratorResource kAccelerators[] = {
    { IDR_IMAGE_WINDOW, kImageWindowKeys, static_cast<int>(std::size(kImageWindowKeys)) },
    { IDR_IMAGE_EDITOR, kEditorKeys, static_cast<int>(std::size(kEditorKeys)) },
    { IDR_ZOOM, kZoomKeys, static_cast<int>(std::size(kZoomKeys)) },
};

// Zeros are gaps and count as entries, so this bar has nine entries but seven buttons. The strip
// of pictures has none for a gap, so a picture's place is the entry's place less the zeros before
// it: 36546 is entry 5 but picture 4. Adding, removing or moving a button here calls for the same
// change in the strip.
const UINT kImageBar[] = { 32982, 32981, 0, 33418, 33419, 36546, 36547, 0, 36450 };
// Ten entries, eight of them buttons. From the first zoom button on, the bar is the same as the
// viewing one and ends with the same Edit Mode command.
const UINT kEditorBar[] = { 57603, 36539, 36453, 0, 33418, 33419, 36546, 36547, 0, 36450 };

} // namespace

// The count is written on every path, so it must not be null, and it includes the gaps. Callers
// have to go by it and not stop at a zero, which is a separator and not the end: in kImageBar the
// first zero comes after two entries. The array returned is static and is not to be freed.
const UINT* FindImageBarButtons(UINT id, size_t* count)
{
    // While viewing, the bar has an id of its own, 396. The window's id, 6, names only its menu
    // and accelerators and yields null here.
    if (id == IDR_IMAGE_BAR) {
        *count = std::size(kImageBar);
        return kImageBar;
    }
    // The editor's bar shares id 530 with the editor's menu and accelerators.
    if (id == IDR_IMAGE_EDITOR) {
        *count = std::size(kEditorBar);
        return kEditorBar;
    }
    *count = 0;
    return nullptr;
}

// The three steps run in order and stop at the first that fails, so a FALSE result can leave the
// earlier ones registered. Since the call is idempotent, it can be made again. The menus of the
// image view are registered here too, because the zoom buttons need the pop-up of 298.
BOOL RegisterImageWindowResources(HINSTANCE module)
{
    return glimmora::user::RegisterMenuResources(module, kMenus, std::size(kMenus))
        && RegisterImageViewMenus(module)
        && glimmora::user::RegisterAcceleratorResources(
            module, kAccelerators, std::size(kAccelerators));
}
