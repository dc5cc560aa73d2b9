// changer/internal/stream_io.h
//
// The little-endian pieces the changer's stream forms are made of. A read that gets fewer
// bytes than asked is a failure (E_FAIL), so a cut stream never yields half a value; a text
// length that is odd, lacks room for its NUL or exceeds the cap is refused the same way.
#pragma once

#include "platform/ole/ole.h"

#include <optional>
#include <string>

namespace corvace {

inline constexpr ULONG kStreamVersion = 0x00010009u;
// The longest text a changer stream may hold, in bytes (a path or a description is far less).
inline constexpr ULONG kMaxStreamText = 64u * 1024u;

HRESULT ReadBytes(IStream* stream, void* data, ULONG size);
HRESULT WriteBytes(IStream* stream, const void* data, ULONG size);
HRESULT ReadDword(IStream* stream, ULONG& value);
HRESULT WriteDword(IStream* stream, ULONG value);
HRESULT ReadSystemTime(IStream* stream, SYSTEMTIME& value);
HRESULT WriteSystemTime(IStream* stream, const SYSTEMTIME& value);
// A length-prefixed UTF-16 text with its NUL: length 0 reads as no text.
HRESULT ReadText(IStream* stream, std::optional<std::u16string>& text);
// No text writes length 0; emptyForMissing writes a missing text as an empty one (length 2).
HRESULT WriteText(
    IStream* stream, const std::optional<std::u16string>& text, bool emptyForMissing = false);

// BSTR <-> UTF-16 text; a null BSTR is no text.
std::optional<std::u16string> TextFromBstr(BSTR text);
BSTR BstrFromText(const std::optional<std::u16string>& text);
std::string Utf8FromText(const std::optional<std::u16string>& text);
std::u16string TextFromUtf8(const std::string& text);

} // namespace corvace
