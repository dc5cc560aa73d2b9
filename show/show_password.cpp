// show/show_password.cpp
//
// Building and checking the show password block (show_password.h).
#include "show/show_password.h"

#include "show/big_number.h"

#include "core/settings.h"

#include <cstring>

namespace {

constexpr const char* kSection = "Presentation";

// A product of two 512-bit primes, least significant byte first.
constexpr const char* kDefaultModulus
    = "917318BAFCD420F635C59A08FF933F6F61D061B00AFADC5108FB2063F19E795D"
      "D110A2CC5EC5A2B24E289FEAC0879EC0EB6D6BAEC98E360F52F86DEF988A2815"
      "5506772BB5DAC5B3509100253ED11AB364618C169896CB39B3927AC1E4C9DD81"
      "741AC93A8EFF8F90101999EE5033F4E5EFE7ACBAE2D40EC96EAE45E0879DF8EF";
constexpr DWORD kDefaultExponent = 65537;
constexpr DWORD kDefaultWord1 = 0x4B445357;
constexpr DWORD kDefaultWord2 = 0x50535731;
constexpr DWORD kDefaultStepOdd = 5;
constexpr DWORD kDefaultStepEven = 3;

// Writes the lowest byte first whatever the machine's own order: 0x4B445357 becomes 57 53 44 4B.
// Going byte by byte also suits the odd offsets 119 and 123 used below.
void PutDword(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

} // namespace

ShowPasswordParameters DefaultShowPasswordParameters()
{
    return ShowPasswordParameters { CString(kDefaultModulus), kDefaultExponent, kDefaultWord1,
        kDefaultWord2, kDefaultStepOdd, kDefaultStepEven };
}

// Each value can be overridden by itself in the settings. All of them feed into the block, so a
// block must be checked with the parameters it was built with.
ShowPasswordParameters GetShowPasswordParameters()
{
    ShowPasswordParameters p = DefaultShowPasswordParameters();
    p.modulusText = ReadSettingString(kSection, "PasswordModulus", kDefaultModulus);
    p.exponent = ReadSettingDword(kSection, "PasswordExponent", kDefaultExponent);
    p.fixedWord1 = ReadSettingDword(kSection, "PasswordWord1", kDefaultWord1);
    p.fixedWord2 = ReadSettingDword(kSection, "PasswordWord2", kDefaultWord2);
    p.stepOdd = ReadSettingDword(kSection, "PasswordStepOdd", kDefaultStepOdd);
    p.stepEven = ReadSettingDword(kSection, "PasswordStepEven", kDefaultStepEven);
    return p;
}

// Each byte is added at a shift that depends on the parity of the sum so far, so the order of the
// bytes matters. With steps 5 and 3, the bytes 1, 2 give s = 1 (odd, shift 5), then 1 + (2 << 5) =
// 65. The sum wraps at 32 bits.
DWORD ShowPasswordChecksum(const BYTE* bytes, size_t count, DWORD stepOdd, DWORD stepEven)
{
    DWORD s = 0;
    DWORD k = 0;
    for (size_t i = 0; i < count; ++i) {
        // Keeps the shift between 0 and 15, whatever steps the settings supply.
        k %= 16;
        s += static_cast<DWORD>(bytes[i]) << k;
        k += (s & 1) ? stepOdd : stepEven;
    }
    return s;
}

// Layout: checksum in bytes 0 to 3, password from 4, the fixed words at 119 and 123, the length in
// 127. The password limit must not exceed 115, or the text would run into the first word.
BOOL BuildPlainPasswordBlock(
    LPCSTR password, const ShowPasswordParameters& params, BYTE block[kShowPasswordBlockSize])
{
    if (!password)
        return FALSE;
    const size_t length = std::strlen(password);
    if (length > kMaxShowPasswordLength)
        return FALSE;
    // The unused bytes stay zero, so equal passwords give equal blocks, which CheckShowPassword
    // relies on.
    BYTE b[kShowPasswordBlockSize] = {};
    std::memcpy(b + 4, password, length);
    PutDword(b + 119, params.fixedWord1);
    PutDword(b + 123, params.fixedWord2);
    b[127] = static_cast<BYTE>(length);
    // Comes last because it covers bytes 4 to 127, including the words and the length.
    PutDword(b, ShowPasswordChecksum(b + 4, 124, params.stepOdd, params.stepEven));
    std::memcpy(block, b, sizeof b);
    return TRUE;
}

BOOL BuildShowPasswordBlock(
    LPCSTR password, const ShowPasswordParameters& params, BYTE out[kShowPasswordBlockSize])
{
    BYTE plain[kShowPasswordBlockSize];
    if (!BuildPlainPasswordBlock(password, params, plain))
        return FALSE;
    // The width of 1024 bits matches the 128 bytes of the block, and only a return of 1 counts as
    // success.
    return ModExpHex(1024, params.modulusText, params.exponent, plain, out) == 1;
}

// The stored block is never turned back into a password: the typed one goes through the same steps
// and the results are compared. A null or overlong entry fails in the building step.
BOOL CheckShowPassword(
    LPCSTR typed, const BYTE* stored, size_t storedSize, const ShowPasswordParameters& params)
{
    if (!stored || storedSize != kShowPasswordBlockSize)
        return FALSE;
    BYTE block[kShowPasswordBlockSize];
    if (!BuildShowPasswordBlock(typed, params, block))
        return FALSE;
    return std::memcmp(block, stored, kShowPasswordBlockSize) == 0;
}
