// tests/imageedit/property_set_util.h
//
// Helpers for the property set tests: bytes in and
// out of memory streams, a stream that fails after a budget of bytes, and a deep comparison
// of two sets that ignores the order of the tables.
#pragma once

#include "platform/ole/hglobal_stream.h"
#include "platform/ole/ole.h"
#include "property_set/property_set.h"

#include <string>
#include <vector>

namespace property_set_test {

using Bytes = std::vector<BYTE>;

ComPtr<IPropertySet> NewSet();
ComPtr<IStream> NewStream(const Bytes& bytes = {});
Bytes StreamBytes(IStream* stream); // the whole stream, position kept
ULONGLONG StreamPosition(IStream* stream);

// Save to a new stream and to memory; both must agree with GetSaveSize, and the bytes are
// returned.
Bytes SaveBytes(IPropertySet* set);

// Same keys, same list length, and equal values everywhere (nested sets compared deeply).
inline bool SameSet(IPropertySet* a, IPropertySet* b)
{
    return SamePropertySet(a, b);
}
inline bool SameValue(const PropertyValue* a, const PropertyValue* b)
{
    return SamePropertyValue(a, b);
}

// Little-endian fields for records written by hand.
void PutWord(Bytes& b, WORD w);
void PutDword(Bytes& b, DWORD d);
void PutText(Bytes& b, const std::string& s); // the bytes alone, no length

// A stream over memory whose Read and Write fail with `error` once `budget` bytes have gone
// through (the call that crosses the budget moves nothing).
class CBudgetStream;
ComPtr<IStream> NewBudgetStream(const Bytes& content, ULONG budget, HRESULT error);

} // namespace property_set_test
