// platform/display/x11/x11_keys.cpp
//
// Key symbols to virtual keys and characters. The virtual-key numbers are the window
// layer's (facts of the platform it stands for); the display sits below that layer and
// spells them out here.
#include "platform/display/x11/x11_keys.h"

#include <X11/keysym.h>

namespace glimmora::display {

namespace {

struct KeyName {
    unsigned long keysym;
    unsigned virtualKey;
};

// Keys whose symbols are not in a run handled below.
constexpr KeyName kKeys[] = {
    { XK_BackSpace, 0x08 },
    { XK_Tab, 0x09 },
    { XK_ISO_Left_Tab, 0x09 },
    { XK_Clear, 0x0C },
    { XK_Return, 0x0D },
    { XK_KP_Enter, 0x0D },
    { XK_Shift_L, 0x10 },
    { XK_Shift_R, 0x10 },
    { XK_Control_L, 0x11 },
    { XK_Control_R, 0x11 },
    { XK_Alt_L, 0x12 },
    { XK_Alt_R, 0x12 },
    { XK_Meta_L, 0x12 },
    { XK_Meta_R, 0x12 },
    { XK_ISO_Level3_Shift, 0x12 },
    { XK_Pause, 0x13 },
    { XK_Caps_Lock, 0x14 },
    { XK_Escape, 0x1B },
    { XK_space, 0x20 },
    { XK_Prior, 0x21 },
    { XK_KP_Prior, 0x21 },
    { XK_Next, 0x22 },
    { XK_KP_Next, 0x22 },
    { XK_End, 0x23 },
    { XK_KP_End, 0x23 },
    { XK_Home, 0x24 },
    { XK_KP_Home, 0x24 },
    { XK_Left, 0x25 },
    { XK_KP_Left, 0x25 },
    { XK_Up, 0x26 },
    { XK_KP_Up, 0x26 },
    { XK_Right, 0x27 },
    { XK_KP_Right, 0x27 },
    { XK_Down, 0x28 },
    { XK_KP_Down, 0x28 },
    { XK_Select, 0x29 },
    { XK_Print, 0x2C },
    { XK_Insert, 0x2D },
    { XK_KP_Insert, 0x2D },
    { XK_Delete, 0x2E },
    { XK_KP_Delete, 0x2E },
    { XK_Help, 0x2F },
    { XK_Super_L, 0x5B },
    { XK_Super_R, 0x5C },
    { XK_Menu, 0x5D },
    { XK_KP_Multiply, 0x6A },
    { XK_KP_Add, 0x6B },
    { XK_KP_Separator, 0x6C },
    { XK_KP_Subtract, 0x6D },
    { XK_KP_Decimal, 0x6E },
    { XK_KP_Divide, 0x6F },
    { XK_Num_Lock, 0x90 },
    { XK_Scroll_Lock, 0x91 },
    // The punctuation keys of a US keyboard (VK_OEM_*).
    { XK_semicolon, 0xBA },
    { XK_equal, 0xBB },
    { XK_comma, 0xBC },
    { XK_minus, 0xBD },
    { XK_period, 0xBE },
    { XK_slash, 0xBF },
    { XK_grave, 0xC0 },
    { XK_bracketleft, 0xDB },
    { XK_backslash, 0xDC },
    { XK_bracketright, 0xDD },
    { XK_apostrophe, 0xDE },
};

} // namespace

unsigned VirtualKeyFromKeysym(unsigned long keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<unsigned>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<unsigned>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<unsigned>(keysym);
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return static_cast<unsigned>(0x70 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<unsigned>(0x60 + (keysym - XK_KP_0));
    for (const KeyName& k : kKeys) {
        if (k.keysym == keysym)
            return k.virtualKey;
    }
    return 0;
}

unsigned long KeysymFromVirtualKey(unsigned virtualKey)
{
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return virtualKey;
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return XK_F1 + (virtualKey - 0x70);
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return XK_KP_0 + (virtualKey - 0x60);
    for (const KeyName& k : kKeys) {
        if (k.virtualKey == virtualKey)
            return k.keysym; // the first of a key's symbols is its main one
    }
    return 0;
}

unsigned ScanCodeFromKeycode(unsigned keycode)
{
    // Key codes are the kernel's input codes plus 8; below 89 those are the scan codes
    // themselves.
    if (keycode < 8)
        return 0;
    unsigned code = keycode - 8;
    if (code < 89)
        return code;
    struct Extended {
        unsigned input;
        unsigned scan;
    };
    static constexpr Extended kExtended[] = {
        { 96, 0x1C }, // keypad Enter
        { 97, 0x1D }, // right Ctrl
        { 98, 0x35 }, // keypad /
        { 99, 0x37 }, // Print Screen
        { 100, 0x38 }, // right Alt
        { 102, 0x47 }, // Home
        { 103, 0x48 }, // Up
        { 104, 0x49 }, // Page Up
        { 105, 0x4B }, // Left
        { 106, 0x4D }, // Right
        { 107, 0x4F }, // End
        { 108, 0x50 }, // Down
        { 109, 0x51 }, // Page Down
        { 110, 0x52 }, // Insert
        { 111, 0x53 }, // Delete
        { 125, 0x5B }, // left Windows key
        { 126, 0x5C }, // right Windows key
        { 127, 0x5D }, // Menu
    };
    for (const Extended& e : kExtended) {
        if (e.input == code)
            return 0x100 | e.scan;
    }
    return 0;
}

std::uint32_t CodePointFromKeysym(unsigned long keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return static_cast<std::uint32_t>(keysym); // Latin-1 symbols are their characters
    if ((keysym & 0xFF000000ul) == 0x01000000ul)
        return static_cast<std::uint32_t>(keysym & 0x00FFFFFFul);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<std::uint32_t>('0' + (keysym - XK_KP_0));
    switch (keysym) {
    case XK_BackSpace:
        return 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return 0x09;
    case XK_Return:
    case XK_KP_Enter:
        return 0x0D;
    case XK_Escape:
        return 0x1B;
    case XK_KP_Space:
        return 0x20;
    case XK_KP_Multiply:
        return '*';
    case XK_KP_Add:
        return '+';
    case XK_KP_Subtract:
        return '-';
    case XK_KP_Decimal:
        return '.';
    case XK_KP_Divide:
        return '/';
    default:
        return 0;
    }
}

} // namespace glimmora::display
