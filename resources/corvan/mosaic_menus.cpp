// resources/corvan/mosaic_menus.cpp
//
// The folder, album and parking windows' menu bars. The three share every menu but the file
// menu, where an album adds its main item, backup and CD package, and the tools menu, where
// the parking window's own commands stand.
#include "resources/corvan/mosaic_menus.h"

#include <array>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

using glimmora::user::MenuTemplateItem;

// One table of several, in order.
template <size_t... N> constexpr auto Join(const MenuTemplateItem (&... parts)[N])
{
    // The size is the sum of the parts' lengths, worked out by the compiler: joining kToolsParking
    // with kToolsHelp alone would give 1 + 14 = 15. The braces initialise the array, which a
    // constant expression needs before the loop assigns to it.
    std::array<MenuTemplateItem, (N + ...)> out {};
    // One index shared by all parts, so a part starts where the one before it ended.
    size_t at = 0;
    (([&] {
        // The fold over the comma operator runs the parts from left to right. The flat menu format
        // depends on that order, since an item's level follows from the items before it.
        for (const MenuTemplateItem& item : parts)
            out[at++] = item;
    }()),
        ...);
    return out;
}

// The list is flat: MF_POPUP opens a level and MF_END marks the last item of one. "&File" is
// opened here and left open, as the table ends with a separator at its level, so whatever is
// joined next continues the file menu until kFileClose ends it.
constexpr MenuTemplateItem kFileOpen[] = {
    { MF_POPUP, 0, "&File" },
    { MF_STRING, 57601, "&Open" },
    { MF_STRING, 36637, "&Edit" },
    { MF_STRING, 36208, "&Form..." },
    { MF_POPUP, 0, "S&hell" },
    { MF_STRING, 36559, "&Open" },
    { MF_STRING, 36767, "&Explore" },
    { MF_END, 36562, "&Customize..." },
    { MF_STRING, 36414, "&Open Source Folder" },
    { MF_STRING, 36415, "&Album" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 33415, "Sa&ve As..." },
    { MF_STRING, 36646, "&Export..." },
    { MF_POPUP, 0, "Ac&quire" },
    { MF_STRING, 36443, "From Sca&nner..." },
    { MF_STRING, 33439, "From Scanner &Batch..." },
    { MF_STRING, 33441, "&Select Scanner..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 37137, "&From Camera..." },
    { MF_END, 36880, "From &Clipboard" },
    { MF_POPUP, 0, "&Print" },
    { MF_STRING, 33436, "&Image...\tCtrl+P" },
    { MF_STRING, 37112, "&Photos..." },
    { MF_STRING, 33437, "&Thumbnails..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 33438, "&Setup..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36420, "&Play Sound\tCtrl+S" },
    { MF_STRING, 37163, "A&ttach Sound..." },
    { MF_STRING, 36421, "&Send..." },
    { MF_SEPARATOR, 0, nullptr },
};

// An album's own items of the file menu.
constexpr MenuTemplateItem kFileAlbum[] = {
    { MF_STRING, 32898, "&Add Files..." },
    { MF_STRING, 32809, "Se&tup..." },
    { MF_STRING, 37145, "S&ynchronize..." },
    { MF_STRING, 36430, "&Change Image Path..." },
    { MF_STRING, 36544, "&Detect Broken Links" },
    { MF_STRING, 36545, "New L&ink" },
    { MF_STRING, 37190, "Re&pair" },
    { MF_STRING, 33434, "&Main Item" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36641, "&Backup..." },
    { MF_STRING, 36642, "&Restore..." },
    { MF_STRING, 36645, "M&erge..." },
    { MF_STRING, 36647, "I&mport..." },
    { MF_STRING, 36643, "Prepare Pac&kage for CD..." },
    { MF_POPUP, 0, "Sen&d To" },
    { MF_END, 36438, "&Album" },
    { MF_SEPARATOR, 0, nullptr },
};

// MF_END on "&Close" ends the file menu that kFileOpen opened. Items for the file menu must
// therefore come before this part, and the next part starts at the level of the bar.
constexpr MenuTemplateItem kFileClose[] = {
    { MF_STRING, 33416, "&Properties" },
    { MF_STRING, 36899, "F&ile Attributes..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 33446, "&Close" },
};

// The last popup, "&Tools", stays open for kToolsHelp to close. A popup whose table entry is also
// MF_END, as "Select Custom O&rder", is the last of its parent, so the end of its own items closes
// both levels. The degree sign is written as its two UTF-8 bytes; a hex escape takes in following
// hex digits, so the text after it must not begin with one.
constexpr MenuTemplateItem kEditViewData[] = {
    { MF_POPUP, 0, "&Edit" },
    { MF_STRING, 57635, "Cu&t\tCtrl+X" },
    { MF_STRING, 57634, "&Copy\tCtrl+C" },
    { MF_STRING, 57637, "&Paste\tCtrl+V" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32783, "&Delete\tDel" },
    { MF_STRING, 32784, "&Rename\tF2" },
    { MF_POPUP, 0, "Copy T&o" },
    { MF_END, 36400, "&Browse..." },
    { MF_POPUP, 0, "&Move To" },
    { MF_END, 33401, "&Browse..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 57642, "Select &All\tCtrl+A" },
    { MF_STRING, 32782, "&Invert Selection" },
    { MF_STRING, 36529, "Select &Bookmarked\tCtrl+B" },
    { MF_END, 36760, "Select Items with B&roken Links" },

    { MF_POPUP, 0, "&View" },
    { MF_POPUP, 0, "Styl&e" },
    { MF_STRING, 33448, "&Thumbnails Vert" },
    { MF_STRING, 33449, "T&humbnails Horz" },
    { MF_STRING, 33450, "&Data List" },
    { MF_END, 33451, "&File List" },
    { MF_POPUP, 0, "&Layout" },
    { MF_STRING, 32814, "&Custom" },
    { MF_STRING, 32817, "&Left" },
    { MF_STRING, 32815, "&Top" },
    { MF_STRING, 32816, "&Right" },
    { MF_STRING, 32818, "&Bottom" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 36401, "Tile &With..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32836, "Show &Selected Only" },
    { MF_STRING, 32905, "Show &Found Only" },
    { MF_POPUP, 0, "&Bookmark" },
    { MF_STRING, 32837, "&Toggle\tCtrl+F4" },
    { MF_STRING, 32839, "&Find Next\tF4" },
    { MF_STRING, 32840, "F&ind Previous\tShift+F4" },
    { MF_END, 32838, "&Clear All" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32981, "&Next Image\tSpace" },
    { MF_STRING, 32982, "&Previous Image" },
    { MF_STRING, 36222, "&Current Item" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32810, "&Slideshow" },
    { MF_STRING, 32949, "&Full Screen\tCtrl+F" },
    { MF_STRING, 36530, "Slideshow Setup..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36217, "&Rescan\tF5" },
    { MF_STRING, 36221, "Refres&h Thumbnail\tShift+F5" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 59392, "&Toolbar" },
    { MF_END, 32828, "Al&ways on Top" },

    { MF_POPUP, 0, "&Data" },
    { MF_POPUP, 0, "&Sort" },
    { MF_STRING, 32776, "&Custom" },
    { MF_STRING, 32777, "&Name" },
    { MF_STRING, 32778, "&Size" },
    { MF_STRING, 32779, "&Date" },
    { MF_STRING, 32813, "&Type" },
    { MF_POPUP, 0, "Other &Field" },
    { MF_END, 36648, "(none)" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32780, "&Ascending" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 33445, "Save &Order..." },
    { MF_POPUP | MF_END, 0, "Select Custom O&rder" },
    { MF_END, 37007, "(No saved order)" },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 37108, "&New Search..." },
    { MF_STRING, 32835, "&Current Search..." },
    { MF_STRING, 36903, "S&ave Search Results..." },
    { MF_POPUP, 0, "Search &Results" },
    { MF_END, 36904, "(no saved search results)" },
    { MF_STRING, 36751, "Find &Broken Link..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 32969, "Fi&elds..." },
    { MF_STRING, 37160, "Edit E&xif Fields..." },
    { MF_STRING, 36431, "&Looks Like..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 36769, "Rotate 90\xC2\xB0 Right\tCtrl+R" },
    { MF_STRING, 36772, "Rotate 90\xC2\xB0 Left\tCtrl+L" },
    { MF_STRING, 36775, "Rotate 180\xC2\xB0" },
    { MF_STRING, 36770, "&JPEG Transformations..." },
    { MF_END, 37162, "Set Frame as Thumbnail" },

    { MF_POPUP, 0, "Fav&orites" },
    { MF_STRING, 36573, "&Add..." },
    { MF_END, 36574, "&Organize..." },

    { MF_POPUP, 0, "&Tools" },
    { MF_POPUP, 0, "&Customize" },
    { MF_STRING, 32811, "&Customize..." },
    { MF_END, 32826, "Cu&stomize Pane..." },
    { MF_POPUP, 0, "&Batch Scenarios" },
    { MF_STRING, 36774, "S&tamp" },
    { MF_STRING, 36877, "Ed&ge" },
    { MF_STRING, 36879, "&Frame" },
    { MF_STRING, 36771, "Contact Sh&eet" },
    { MF_STRING, 36449, "&HTML Generator" },
    { MF_STRING, 36885, "Multi Page Image" },
    { MF_STRING, 36441, "Con&vert Wizard" },
    { MF_STRING, 32995, "&Export Thumbnails" },
    { MF_STRING, 36528, "Re&name Files" },
    { MF_STRING, 37111, "Slideshow Creator..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_END, 36448, "&Scenario Editor..." },
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 37117, "Link to parking window" },
};

// The parking window clears itself; the others only link to it.
constexpr MenuTemplateItem kToolsParking[] = {
    { MF_STRING, 37118, "Clear Parking" },
};

// The first three items finish the tools menu, the third by its MF_END. "&Help" carries MF_END
// beside MF_POPUP because it is the last menu of the bar; a menu added after it would need that
// flag moved.
constexpr MenuTemplateItem kToolsHelp[] = {
    { MF_SEPARATOR, 0, nullptr },
    { MF_STRING, 33420, "&Preferences..." },
    { MF_END, 36640, "&File Types Associations..." },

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

// The parts fit only in this order: kFileClose ends what kFileOpen began, and kToolsHelp ends the
// tools menu of kEditViewData.
constexpr auto kMosaicMenu = Join(kFileOpen, kFileClose, kEditViewData, kToolsHelp);
// The album's items go before kFileClose, while the file menu is still open.
constexpr auto kAlbumMenu = Join(kFileOpen, kFileAlbum, kFileClose, kEditViewData, kToolsHelp);
// The parking item goes between the open tools menu and its tail, so it lands in that menu, right
// after the link item.
constexpr auto kParkingMenu = Join(kFileOpen, kFileClose, kEditViewData, kToolsParking, kToolsHelp);

// The rows point into the constexpr arrays above, which have static storage. The last row shares
// the album's table, so a change to the album menu shows in both. RegisterMosaicMenus derives the
// accelerators from these same rows.
const glimmora::user::MenuResource kMenus[] = {
    { IDR_MOSAIC_MENU, kMosaicMenu.data(), kMosaicMenu.size() },
    { IDR_ALBUM_MENU, kAlbumMenu.data(), kAlbumMenu.size() },
    { IDR_PARKING_MENU, kParkingMenu.data(), kParkingMenu.size() },
    { IDR_CHANGER_MENU, kAlbumMenu.data(), kAlbumMenu.size() },
};

// Key names a menu text may show besides letters, digits and F1..F12.
struct NamedKey {
    // Compared whole and with case, so "del" does not match "Del".
    const char* name;
    // A virtual-key code, as the accelerators are built with FVIRTKEY.
    WORD key;
};
// The four signs stand for the keys of the numeric pad, not for those of the main keyboard.
constexpr NamedKey kNamedKeys[] = {
    { "Del", VK_DELETE },
    { "Ins", VK_INSERT },
    { "Space", VK_SPACE },
    { "Enter", VK_RETURN },
    { "Esc", VK_ESCAPE },
    { "Tab", VK_TAB },
    { "Home", VK_HOME },
    { "End", VK_END },
    { "PgUp", VK_PRIOR },
    { "PgDn", VK_NEXT },
    { "*", VK_MULTIPLY },
    { "/", VK_DIVIDE },
    { "+", VK_ADD },
    { "-", VK_SUBTRACT },
};

struct Modifier {
    // Includes the plus sign, so skipping the prefix leaves the next modifier or the key name.
    const char* prefix;
    BYTE flag;
};
// The order does not matter, because MenuTextAccelerator goes over the table again after a match.
constexpr Modifier kModifiers[] = {
    { "Ctrl+", FCONTROL },
    { "Shift+", FSHIFT },
    { "Alt+", FALT },
};

// Expects the name with the modifiers already removed. On FALSE the key is left as it was.
BOOL KeyOfName(const char* name, WORD* key)
{
    const size_t length = std::strlen(name);
    // Virtual-key codes of capital letters and digits equal their ASCII codes, so "P" can be
    // stored directly. Small letters have no such match and are refused.
    if (length == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) {
        *key = static_cast<WORD>(name[0]);
        return TRUE;
    }
    // A lone "F" has length 1 and was taken as a letter above; only F followed by a digit from 1
    // to 9 comes here.
    if ((length == 2 || length == 3) && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
        // "F4" gives 4 and "F12" gives 1 * 10 + 2 = 12. A third character that is no digit gives
        // 0, which the range test below refuses.
        const int number = length == 2
            ? name[1] - '0'
            : (name[2] >= '0' && name[2] <= '9' ? (name[1] - '0') * 10 + (name[2] - '0') : 0);
        if (number >= 1 && number <= 12) {
            *key = static_cast<WORD>(VK_F1 + number - 1);
            return TRUE;
        }
        // Reached for names such as "F13"; no named key has this form, so searching the table
        // would be useless.
        return FALSE;
    }
    for (const NamedKey& named : kNamedKeys)
        if (std::strcmp(name, named.name) == 0) {
            *key = named.key;
            return TRUE;
        }
    // An empty name, left by a text such as "Ctrl+" with no key, ends here too.
    return FALSE;
}

// The accelerators a menu template shows, one per item with key text.
std::vector<ACCEL> AcceleratorsOf(const MenuTemplateItem* items, size_t count)
{
    std::vector<ACCEL> out;
    for (size_t i = 0; i < count; ++i) {
        ACCEL accel {};
        // Popups and separators carry id 0 and give no command, so they are left out before their
        // text is read; a separator's text is null.
        if (!(items[i].flags & MF_POPUP) && items[i].id
            && MenuTextAccelerator(items[i].text, items[i].id, &accel))
            out.push_back(accel);
    }
    return out;
}

} // namespace

BOOL MenuTextAccelerator(const char* text, UINT command, ACCEL* accel)
{
    // Null text and text without a tab both leave keys null and are refused by the next test.
    const char* keys = text ? std::strchr(text, '\t') : nullptr;
    // ACCEL holds the command in a WORD, so a larger id is refused instead of being cut to another
    // command. A refusal leaves accel untouched.
    if (!keys || !accel || command > 0xFFFF)
        return FALSE;
    ++keys;
    BYTE flags = FVIRTKEY;
    // Takes modifiers off the front until a pass finds none, which lets them stand in any order.
    // For "Shift+F4" it adds FSHIFT and leaves "F4", which becomes VK_F1 + 3.
    for (bool more = true; more;) {
        more = false;
        for (const Modifier& modifier : kModifiers) {
            const size_t length = std::strlen(modifier.prefix);
            // A modifier is taken once only, so the loop must end. In "Ctrl+Ctrl+P" the second
            // prefix stays in the name and KeyOfName refuses it, while "Ctrl++" leaves "+" and
            // gives VK_ADD.
            if (!(flags & modifier.flag) && std::strncmp(keys, modifier.prefix, length) == 0) {
                flags |= modifier.flag;
                keys += length;
                more = true;
            }
        }
    }
    WORD key = 0;
    if (!KeyOfName(keys, &key))
        return FALSE;
    *accel = { flags, key, static_cast<WORD>(command) };
    return TRUE;
}

BOOL RegisterMosaicMenus(HINSTANCE module)
{
    if (!glimmora::user::RegisterMenuResources(module, kMenus, std::size(kMenus)))
        return FALSE;
    // Registration copies the entries, so the derived tables need live only for the call.
    std::vector<ACCEL> keys[std::size(kMenus)];
    // The rows only borrow the vectors' storage, so keys must stay alive and unchanged until the
    // registration below returns.
    glimmora::user::AcceleratorResource rows[std::size(kMenus)];
    for (size_t i = 0; i < std::size(kMenus); ++i) {
        keys[i] = AcceleratorsOf(kMenus[i].items, kMenus[i].count);
        // The pointer is taken after the vector is filled, since growing it could move the
        // entries. The row takes the menu's id, which ties the keys to their menu.
        rows[i] = { kMenus[i].id, keys[i].data(), static_cast<int>(keys[i].size()) };
    }
    return glimmora::user::RegisterAcceleratorResources(module, rows, std::size(rows));
}

// The count pointer must not be null, as it is written on every path. The parts are fragments:
// FileHead needs FileTail after it, and EditViewData needs ToolsTailHelp, with a caller's own
// items placed between them.
const MenuTemplateItem* GetMosaicMenuPart(MosaicMenuPart part, size_t* count)
{
    switch (part) {
    case MosaicMenuPart::FileHead:
        *count = std::size(kFileOpen);
        return kFileOpen;
    case MosaicMenuPart::FileTail:
        *count = std::size(kFileClose);
        return kFileClose;
    case MosaicMenuPart::EditViewData:
        *count = std::size(kEditViewData);
        return kEditViewData;
    case MosaicMenuPart::ToolsTailHelp:
        *count = std::size(kToolsHelp);
        return kToolsHelp;
    }
    *count = 0;
    // Reached only with a value outside the enumeration; the count is then 0, so a loop over the
    // items does nothing.
    return nullptr;
}
