// property_set/internal/property_set_form.h
//
// The stored "KDDC" form of a property set, read and written through the IPropertySet
// interface (so a nested set of any implementation is stored the same way). The set's
// Load, Save and memory operations are these functions.
#pragma once

#include "property_set/property_set.h"

namespace property_set_form {

// Stream writer: E_INVALIDARG for a null stream or a value without a stored form (nothing is
// written then); a failing Write's code, unchanged (what was written stays).
HRESULT Save(IPropertySet& set, IStream* pStream);
// Stream reader: adds to the set; stops at the first error, keeping what it read before.
HRESULT Load(IPropertySet& set, IStream* pStream);

// Bytes the writers write (values without a stored form count their kind word).
ULONGLONG SaveSize(IPropertySet& set);
// Memory writer: false, writing nothing, when the form does not fit or cannot be stored.
bool SaveToMemory(IPropertySet& set, BYTE*& rpCursor, const BYTE* pEnd);
// Memory reader: false for any error; rpCursor ends past what was read.
bool LoadFromMemory(IPropertySet& set, const BYTE*& rpCursor, const BYTE* pEnd);

} // namespace property_set_form
