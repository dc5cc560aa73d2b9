// platform/ole/variant.cpp
//
// BSTR allocation over the task allocator and the VARIANT life cycle (init, clear, copy).
#include "platform/ole/variant.h"
#include "platform/ole/task_memory.h"

#include <cstring>

namespace {

// Builds and frees length-prefixed strings and manages the tagged values that may own one. The
// allocation functions end in AllocateBytes, which puts length, text and NUL into one
// task-allocator block; the length readers and SysFreeString step back from the text pointer to
// reach the start of that block. VariantClear and VariantCopy first admit a type through
// IsCarriedType and then treat only VT_BSTR and VT_UNKNOWN as owning something.
constexpr UINT kMaxBstrBytes = 0x7FFFFFF0u; // leaves room for the length and the NUL

// Room for the length word, len bytes and a two-byte NUL; the bytes are copied from src or
// zeroed. Null when too large or out of memory.
BSTR AllocateBytes(const void* src, UINT len)
{
    if (len > kMaxBstrBytes)
        return nullptr;
    // Two characters make len 4 and a block of 4 + 4 + 2 = 10 bytes; the pointer handed out lies 4
    // bytes in.
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(DWORD) + len + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const DWORD byteLength = len;
    std::memcpy(block, &byteLength, sizeof byteLength);
    BYTE* text = block + sizeof(DWORD);
    if (src)
        std::memcpy(text, src, len);
    else
        std::memset(text, 0, len);
    // Set as two single bytes because an odd len puts the NUL at an odd address.
    text[len] = 0;
    text[len + 1] = 0;
    return reinterpret_cast<BSTR>(text);
}

// The types VariantClear and VariantCopy know. A VT_BYREF value is a borrowed pointer and
// always carried.
bool IsCarriedType(VARTYPE vt)
{
    // Clear and copy compare vt with VT_BSTR and VT_UNKNOWN exactly, so a value with this flag is
    // never freed or duplicated.
    if (vt & VT_BYREF)
        return true;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

} // namespace

BSTR SysAllocString(const OLECHAR* psz)
{
    if (!psz)
        return nullptr;
    size_t n = 0;
    while (psz[n])
        ++n;
    // Checked while still a size_t, since the cast to UINT would cut a longer length down.
    if (n > kMaxBstrBytes / sizeof(OLECHAR))
        return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(n));
}

BSTR SysAllocStringLen(const OLECHAR* psz, UINT ui)
{
    // Checked before multiplying: 0x80000000 characters would wrap to 0 bytes.
    if (ui > kMaxBstrBytes / sizeof(OLECHAR))
        return nullptr;
    return AllocateBytes(psz, ui * static_cast<UINT>(sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len)
{
    return AllocateBytes(psz, len);
}

void SysFreeString(BSTR bstrString)
{
    if (bstrString)
        CoTaskMemFree(reinterpret_cast<BYTE*>(bstrString) - sizeof(DWORD));
}

UINT SysStringByteLen(BSTR bstr)
{
    if (!bstr)
        return 0;
    DWORD byteLength;
    std::memcpy(
        &byteLength, reinterpret_cast<const BYTE*>(bstr) - sizeof(DWORD), sizeof byteLength);
    return byteLength;
}

UINT SysStringLen(BSTR pbstr)
{
    // An odd byte length rounds down, so 5 bytes count as 2 characters.
    return SysStringByteLen(pbstr) / static_cast<UINT>(sizeof(OLECHAR));
}

void VariantInit(VARIANTARG* pvarg)
{
    if (!pvarg)
        return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->ullVal = 0;
}

HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    if (!IsCarriedType(pvarg->vt))
        return DISP_E_BADVARTYPE;
    if (pvarg->vt == VT_BSTR)
        SysFreeString(pvarg->bstrVal);
    else if (pvarg->vt == VT_UNKNOWN && pvarg->punkVal)
        pvarg->punkVal->Release();
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    // Clearing the target would otherwise free the string or reference about to be copied.
    if (pvargDest == pvargSrc)
        return S_OK;
    // Tested before the target is cleared, so a refused source leaves the target as it was.
    if (!IsCarriedType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    // This reads the target's type, so the target must have been initialised.
    const HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr))
        return hr;
    if (pvargSrc->vt == VT_BSTR && pvargSrc->bstrVal) {
        // Copied by byte length, not up to a NUL, so embedded NULs and an odd length survive. A
        // null string takes the plain copy below.
        const BSTR copy = SysAllocStringByteLen(
            reinterpret_cast<LPCSTR>(pvargSrc->bstrVal), SysStringByteLen(pvargSrc->bstrVal));
        if (!copy)
            return E_OUTOFMEMORY;
        *pvargDest = *pvargSrc;
        pvargDest->bstrVal = copy;
        return S_OK;
    }
    *pvargDest = *pvargSrc;
    if (pvargDest->vt == VT_UNKNOWN && pvargDest->punkVal)
        pvargDest->punkVal->AddRef();
    return S_OK;
}
