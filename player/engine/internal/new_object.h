// player/engine/internal/new_object.h
//
// The creator functions of the engine's objects all do the same: refuse a null out pointer,
// make the object without throwing, and hand over the creator's reference.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <new>
#include <utility>

// E_INVALIDARG for a null out pointer, E_OUTOFMEMORY when the object cannot be made, else
// S_OK with *out the new object (its count 1).
template <class T, class I, class... Args> HRESULT NewObject(I** out, Args&&... args)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) T(std::forward<Args>(args)...);
    return *out ? S_OK : E_OUTOFMEMORY;
}
