// platform/ole/guid.cpp
//
// GUID text forms and random GUIDs. The parser is strict: exactly 38 characters, braces and
// hyphens in their places, hex digits everywhere else.
#include "platform/ole/guid.h"

#include "platform/ole/task_memory.h"

#include <cstdio>
#include <random>
#include <string>

// Converts between GUID records and their braced text, and makes random ones. The public functions
// are thin wide and narrow overloads over shared templates: ToString copies out what Format
// printed, and FromString wraps Parse and returns the error code its caller chose. No state is
// kept between calls except the random engine in CoCreateGuid.
const GUID GUID_NULL = { 0, 0, 0, { 0, 0, 0, 0, 0, 0, 0, 0 } };

namespace {

constexpr int kTextLength = 38;

std::string Format(REFGUID g)
{
    char text[kTextLength + 1];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
        g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

int HexValue(unsigned c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    // No digit is negative, so Parse finds a bad character by testing the sign.
    return -1;
}

// Parses from any character type; false for anything but the exact braced form.
template <typename Ch> bool Parse(const Ch* s, GUID& out)
{
    unsigned c[kTextLength];
    for (int i = 0; i < kTextLength; ++i) {
        // Stopping at the first terminator keeps a short string from being read past its end;
        // s[38] below is reached only after 38 nonzero characters.
        if (s[i] == 0)
            return false;
        c[i] = static_cast<unsigned>(s[i]);
    }
    if (s[kTextLength] != 0 || c[0] != '{' || c[37] != '}' || c[9] != '-' || c[14] != '-'
        || c[19] != '-' || c[24] != '-')
        return false;
    // Hex digit positions, two per byte, in the order the bytes appear in the text.
    BYTE bytes[16];
    // The jumps 7 to 10, 12 to 15, 17 to 20 and 22 to 25 step over the hyphens. For text starting
    // {00000146-, kAt[3] = 7 picks '4' and '6', giving 4 << 4 | 6 = 0x46.
    static const int kAt[16] = { 1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35 };
    for (int i = 0; i < 16; ++i) {
        const int hi = HexValue(c[kAt[i]]), lo = HexValue(c[kAt[i] + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<BYTE>(hi << 4 | lo);
    }
    // The text puts the most significant byte first, so shifts give the same value on any host
    // byte order: bytes 00 00 01 46 make 0x146.
    out.Data1
        = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
    out.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
    out.Data3 = static_cast<WORD>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        out.Data4[i] = bytes[8 + i];
    return true;
}

// Parse fills a local, and *out is cleared before anything is read, so the caller sees either the
// whole GUID or GUID_NULL.
template <typename Ch> HRESULT FromString(const Ch* s, GUID* out, HRESULT bad)
{
    if (!out)
        return E_INVALIDARG;
    *out = GUID_NULL;
    if (!s)
        return S_OK;
    GUID g;
    if (!Parse(s, g))
        return bad;
    *out = g;
    return S_OK;
}

template <typename Ch> int ToString(REFGUID g, Ch* out, int cchMax)
{
    // cchMax counts characters, not bytes; a buffer that is too small is left untouched.
    if (!out || cchMax < kTextLength + 1)
        return 0;
    const std::string text = Format(g);
    for (int i = 0; i < kTextLength; ++i)
        out[i] = static_cast<Ch>(text[static_cast<size_t>(i)]);
    out[kTextLength] = 0;
    return kTextLength + 1;
}

} // namespace

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax)
{
    return ToString(rguid, lpsz, cchMax);
}

int StringFromGUID2(REFGUID rguid, LPSTR lpsz, int cchMax)
{
    return ToString(rguid, lpsz, cchMax);
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid)
{
    return FromString(lpsz, pclsid, CO_E_CLASSSTRING);
}

HRESULT CLSIDFromString(LPCSTR lpsz, LPCLSID pclsid)
{
    return FromString(lpsz, pclsid, CO_E_CLASSSTRING);
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid)
{
    return FromString(lpsz, lpiid, E_INVALIDARG);
}

HRESULT IIDFromString(LPCSTR lpsz, LPIID lpiid)
{
    return FromString(lpsz, lpiid, E_INVALIDARG);
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz)
{
    if (!lplpsz)
        return E_INVALIDARG;
    *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc((kTextLength + 1) * sizeof(OLECHAR)));
    if (!*lplpsz)
        return E_OUTOFMEMORY;
    StringFromGUID2(rclsid, *lplpsz, kTextLength + 1);
    return S_OK;
}

HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz)
{
    return StringFromCLSID(rclsid, lplpsz);
}

HRESULT CoCreateGuid(GUID* pguid)
{
    if (!pguid)
        return E_INVALIDARG;
    // One engine per thread, seeded on that thread's first call, so drawing needs no lock. Two
    // 64-bit draws fill the 16 bytes.
    static thread_local std::mt19937_64 rng { std::random_device {}() };
    BYTE b[16];
    for (int i = 0; i < 16; i += 8) {
        const ULONGLONG v = rng();
        std::memcpy(b + i, &v, 8);
    }
    // Only the top four bits are replaced: 0xAB becomes 0x4B, so the third text group begins with
    // 4.
    b[6] = static_cast<BYTE>((b[6] & 0x0F) | 0x40); // version 4
    // The top two bits become 10: 0xFF becomes 0xBF, so the fourth text group begins with 8, 9, A
    // or B.
    b[8] = static_cast<BYTE>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    pguid->Data1 = (DWORD(b[0]) << 24) | (DWORD(b[1]) << 16) | (DWORD(b[2]) << 8) | b[3];
    pguid->Data2 = static_cast<WORD>(b[4] << 8 | b[5]);
    pguid->Data3 = static_cast<WORD>(b[6] << 8 | b[7]);
    std::memcpy(pguid->Data4, b + 8, 8);
    return S_OK;
}
