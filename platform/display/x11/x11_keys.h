// platform/display/x11/x11_keys.h
//
// What X key symbols mean to the window layer: the virtual key a key reports and the
// character a symbol stands for when no input method gives one.
#pragma once

#include <cstdint>

namespace glimmora::display {

// The virtual key (VK_*, letters and digits as their upper-case ASCII codes) of an X key
// symbol, taken from the key's unshifted symbol; 0 for a key with none.
unsigned VirtualKeyFromKeysym(unsigned long keysym);

// The X key symbol of a virtual key (the unshifted symbol of its key); 0 for none.
unsigned long KeysymFromVirtualKey(unsigned virtualKey);

// The PC keyboard scan code of an X key code (the server's evdev numbering), with 0x100 added
// for the keys that come with the 0xE0 prefix (the platform's "extended" keys); 0 for none.
unsigned ScanCodeFromKeycode(unsigned keycode);

// The Unicode code point an X key symbol types (Latin-1 symbols, the Unicode range of
// symbols and the keys that type control characters); 0 for none.
std::uint32_t CodePointFromKeysym(unsigned long keysym);

// Decodes UTF-8 text into code points; malformed bytes are skipped.
template <typename Fn> void ForEachCodePoint(const char* text, int length, Fn&& fn)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    while (p < end) {
        unsigned char c = *p++;
        int more = c < 0x80    ? 0
            : (c >> 5) == 0x6  ? 1
            : (c >> 4) == 0xE  ? 2
            : (c >> 3) == 0x1E ? 3
                               : -1;
        if (more < 0)
            continue;
        std::uint32_t cp = more == 0 ? c : c & (0x3F >> more);
        bool ok = end - p >= more;
        for (int i = 0; ok && i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (!ok)
            continue;
        p += more;
        fn(cp);
    }
}

} // namespace glimmora::display
