// platform/ole/variant.h
//
// BSTR and VARIANT: the length-prefixed wide strings of automation and the tagged value that
// carries one of the scalar types, a BSTR or an interface across interfaces such as
// IPropertyBag. A BSTR holds UTF-16 (WCHAR) text, as automation stores it; the product's
// byte strings are UTF-8, and code that hands text to or takes it from a BSTR converts at
// that edge (text_conversion.h). SAFEARRAY, IDispatch, CY and DECIMAL have no caller and
// are not here; VariantClear and VariantCopy refuse those types with DISP_E_BADVARTYPE.
#pragma once

#include "platform/ole/unknown.h"

using VARTYPE = WORD;
using VARIANT_BOOL = SHORT;
using DOUBLE = double;
using DATE = double;
using SCODE = LONG;
using BSTR = OLECHAR*;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

// The variant type codes.
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

#define DISP_E_BADVARTYPE (static_cast<HRESULT>(0x80020008u))

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal; // VT_I8
        LONG lVal; // VT_I4
        BYTE bVal; // VT_UI1
        SHORT iVal; // VT_I2
        FLOAT fltVal; // VT_R4
        DOUBLE dblVal; // VT_R8
        VARIANT_BOOL boolVal; // VT_BOOL
        SCODE scode; // VT_ERROR
        DATE date; // VT_DATE
        BSTR bstrVal; // VT_BSTR, owned
        IUnknown* punkVal; // VT_UNKNOWN, one reference owned
        CHAR cVal; // VT_I1
        USHORT uiVal; // VT_UI2
        ULONG ulVal; // VT_UI4
        ULONGLONG ullVal; // VT_UI8
        INT intVal; // VT_INT
        UINT uintVal; // VT_UINT
        PVOID byref; // any VT_BYREF type: borrowed, never freed
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// ---- BSTR
// A BSTR points at its first character; the DWORD before it holds the length in bytes and a
// NUL follows the last character. A null BSTR is a valid empty string for every reader.
// Strings come from the task allocator and are at most 2 GiB.

// A copy of psz up to its NUL; null gives null.
BSTR SysAllocString(const OLECHAR* psz);
// ui characters copied from psz (which may hold NULs), or zeroed when psz is null.
BSTR SysAllocStringLen(const OLECHAR* psz, UINT ui);
// len bytes copied from psz, or zeroed when psz is null; an odd length is kept.
BSTR SysAllocStringByteLen(LPCSTR psz, UINT len);
void SysFreeString(BSTR bstrString); // null is fine
UINT SysStringLen(BSTR pbstr); // characters, without the NUL; 0 for null
UINT SysStringByteLen(BSTR bstr); // bytes, without the NUL; 0 for null

// ---- VARIANT

// VT_EMPTY, without reading what was there.
void VariantInit(VARIANTARG* pvarg);
// Frees what the VARIANT owns (a BSTR, an interface reference) and leaves VT_EMPTY.
// E_INVALIDARG for null; DISP_E_BADVARTYPE for a type this layer does not carry (nothing
// is freed then).
HRESULT VariantClear(VARIANTARG* pvarg);
// Clears the target, then copies: a BSTR is duplicated, an interface AddRef'd.
// E_INVALIDARG for a null argument; DISP_E_BADVARTYPE for a source type this layer does not
// carry; E_OUTOFMEMORY when the string cannot be copied (the target is then VT_EMPTY).
HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc);
