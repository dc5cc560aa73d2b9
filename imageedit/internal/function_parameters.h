// imageedit/internal/function_parameters.h
//
// Moving an image function's parameters between its fields and a property set or a single
// PropertyValue, shared by the function family files so every family reads them alike.
#pragma once

#include "property_set/property_set.h"
#include "property_set/property_value.h"

namespace function_parameters {

// A property missing or of another kind leaves the parameter as it is.

inline void LoadInt(IPropertySet* set, WORD id, int& value)
{
    DWORD v = 0;
    if (set->TryGetUInt32ById(id, &v))
        value = int(v);
}

inline void LoadWord(IPropertySet* set, WORD id, int& value)
{
    WORD v = 0;
    if (set->TryGetUInt16ById(id, &v))
        value = v;
}

inline void LoadColor(IPropertySet* set, WORD id, COLORREF& value)
{
    DWORD v = 0;
    if (set->TryGetUInt32ById(id, &v))
        value = v;
}

inline void LoadBool(IPropertySet* set, WORD id, bool& value)
{
    BOOL v = FALSE;
    if (set->TryGetBoolById(id, &v))
        value = v != FALSE;
}

inline void SaveInt(IPropertySet* set, WORD id, int value)
{
    set->SetUInt32ById(id, DWORD(value));
}

// A value of another kind is refused and leaves the target as it is.

inline bool TakeInt(const PropertyValue& value, int& target)
{
    if (value.kind != PVK_UINT32)
        return false;
    target = int(value.value);
    return true;
}

inline bool TakeBool(const PropertyValue& value, bool& target)
{
    if (value.kind != PVK_BOOL)
        return false;
    target = value.value != 0;
    return true;
}

} // namespace function_parameters
