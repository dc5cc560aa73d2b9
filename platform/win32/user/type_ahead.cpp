// platform/win32/user/type_ahead.cpp
//
// The name typed to go to an item of a list box, list view or tree view (type_ahead.h).
#include "platform/win32/user/type_ahead.h"

#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/virtual_keys.h"

namespace glimmora::user {

namespace {

constexpr DWORD kTypingPause = 1000; // a longer pause starts a new name

void AppendUtf8(std::string& out, UINT ch)
{
    if (ch < 0x80) {
        out += static_cast<char>(ch);
        return;
    }
    char utf8[4];
    const int n = ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
    for (int k = n - 1; k > 0; --k, ch >>= 6)
        utf8[k] = static_cast<char>(0x80 | (ch & 0x3F));
    utf8[0] = static_cast<char>((n == 2 ? 0xC0 : n == 3 ? 0xE0 : 0xF0) | ch);
    out.append(utf8, static_cast<size_t>(n));
}

} // namespace

bool TypeAhead::Add(UINT ch)
{
    if (ch < 0x20 || ch == 0x7F || GetKeyState(VK_CONTROL) < 0)
        return false; // control characters and Ctrl+letter commands are keys, not a name
    // When the key was typed, not when the view got to it: a busy window still joins keys
    // typed together into one name.
    const DWORD now = static_cast<DWORD>(GetMessageTime());
    const bool paused = m_keys == 0 || now - m_typedAt > kTypingPause;
    if (ch == ' ' && paused)
        return false; // a space on its own selects (WM_KEYDOWN); inside a name it is part of it
    if (paused) {
        m_typed.clear();
        m_keys = 0;
    }
    m_typedAt = now;
    AppendUtf8(m_typed, ch);
    ++m_keys;
    return true;
}

} // namespace glimmora::user
