// platform/win32/kernel/text_conversion.h
//
// MultiByteToWideChar / WideCharToMultiByte between the byte strings of the product (UTF-8:
// the "ANSI" code page of this system is UTF-8) and wide text (UTF-16 in WCHAR units).
#pragma once

#include "platform/win32/kernel/win_base.h"

#include <string>
#include <string_view>

#define CP_ACP 0u
#define CP_UTF8 65001u

// CodePage is CP_ACP or CP_UTF8 (both UTF-8 here); any other fails with
// ERROR_INVALID_PARAMETER, as does a null source, a source size of 0 or below -1, or a
// negative destination size. dwFlags must be 0 (else ERROR_INVALID_FLAGS). A source size of
// -1 reads up to and including the terminator, which the result then counts. A destination
// size of 0 returns the size needed (in WCHARs, respectively bytes) and writes nothing; a
// destination too small fails with ERROR_INSUFFICIENT_BUFFER. Malformed UTF-8 and unpaired
// surrogates become U+FFFD, one per maximal ill-formed part.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
    LPWSTR lpWideCharStr, int cchWideChar);
// lpDefaultChar and lpUsedDefaultChar must be null (else ERROR_INVALID_PARAMETER).
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
    LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

namespace glimmora::os {

// The whole text through the two calls above. Empty text, and text whose size or result
// would not fit an int, gives an empty result.
std::u16string WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::u16string_view text);

} // namespace glimmora::os
