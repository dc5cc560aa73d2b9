// filters/internal/bstr_text.h
//
// Text at the edge of the filter interfaces: BSTRs (UTF-16) in, UTF-8 inside, new BSTRs out.
#pragma once

#include "platform/ole/variant.h"

#include <string>

namespace corvacnv {

// A null BSTR reads as "".
std::string Utf8FromBstr(BSTR text);
// A new BSTR the caller frees; null only when memory runs out.
BSTR BstrFromUtf8(const std::string& text);
// Fills *out with a new BSTR of text: S_OK, or E_OUTOFMEMORY with *out null.
HRESULT ReturnText(const std::string& text, BSTR* out);

} // namespace corvacnv
