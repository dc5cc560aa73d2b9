// platform/win32/user/type_ahead.h
//
// The name a person types into a list box, list view or tree view to go to an item: keys
// typed within a second of each other make one name, and the control moves to the next item
// whose label starts with it. This keeps the name and says what a key does to it; each
// control finds its own items.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <string>

namespace glimmora::user {

class TypeAhead {
public:
    // One WM_CHAR. False when the key is no part of a name: a control character, a Ctrl+key
    // command, or a space that would begin one (a space on its own selects).
    bool Add(UINT ch);
    // The name so far, UTF-8.
    const std::string& Name() const { return m_typed; }
    // More than one key makes the name: the item already chosen may still fit it, where a
    // first key looks past it.
    bool Continued() const { return m_keys > 1; }

private:
    std::string m_typed;
    int m_keys = 0; // keys in m_typed (a key may take several bytes)
    DWORD m_typedAt = 0; // when the last key came
};

} // namespace glimmora::user
