// platform/ole/guid.h
//
// GUIDs (and their IID/CLSID names): the record, comparison, the registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in both directions (as OLE text, UTF-16, and as
// plain char text), and fresh random GUIDs.
#pragma once

#include "platform/win32/kernel/kernel.h"

#include <cstring>

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline BOOL IsEqualGUID(REFGUID a, REFGUID b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3
        && std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}
inline BOOL IsEqualIID(REFIID a, REFIID b)
{
    return IsEqualGUID(a, b);
}
inline BOOL IsEqualCLSID(REFCLSID a, REFCLSID b)
{
    return IsEqualGUID(a, b);
}
inline bool operator==(REFGUID a, REFGUID b)
{
    return IsEqualGUID(a, b) != FALSE;
}
inline bool operator!=(REFGUID a, REFGUID b)
{
    return !(a == b);
}

extern const GUID GUID_NULL;
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

// The text is not a GUID in braces.
#define CO_E_CLASSSTRING (static_cast<HRESULT>(0x800401F3u))

// Writes the 38-character braced form (upper-case hex) and a terminator. Returns the number
// of characters written including the terminator (39), or 0 when cchMax is below 39.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
int StringFromGUID2(REFGUID rguid, LPSTR lpsz, int cchMax);

// Reads the braced form (hex digits in either case; nothing before or after it).
// CLSIDFromString gives CO_E_CLASSSTRING and IIDFromString E_INVALIDARG for any other text;
// a NULL string reads as GUID_NULL. *pclsid is GUID_NULL on failure.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
HRESULT CLSIDFromString(LPCSTR lpsz, LPCLSID pclsid);
HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
HRESULT IIDFromString(LPCSTR lpsz, LPIID lpiid);

// The braced form in a CoTaskMemAlloc'ed string the caller frees with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);

// A random (version 4) GUID.
HRESULT CoCreateGuid(GUID* pguid);
