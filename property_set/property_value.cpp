// property_set/property_value.cpp
//
// Clearing, deep copying and building PropertyValues. A nested set is copied by its Clone;
// the copy depth is bounded so that a set that (wrongly) holds itself cannot recurse for ever.
#include "property_set/property_value.h"
#include "platform/ole/com_ptr.h"
#include "property_set/property_set.h"

#include <cstring>
#include <new>

namespace {

// Nested sets deeper than this are copied as a null set; the stored form refuses them too.
thread_local int t_cloneDepth = 0;

} // namespace

bool IsStorableKind(WORD kind)
{
    switch (kind) {
    case PVK_EMPTY:
    case PVK_TEXT:
    case PVK_UINT32:
    case PVK_PROPERTY_SET:
    case PVK_BOOL:
    case PVK_UINT16:
    case PVK_UINT8:
    case PVK_INT64:
    case PVK_BINARY:
    case PVK_DOUBLE:
    case PVK_FLOAT:
    case PVK_INT32:
    case PVK_INT16:
    case PVK_INT8:
    case PVK_UINT:
    case PVK_INT:
        return true;
    default:
        return false;
    }
}

void PropertyValue::Clear()
{
    switch (kind) {
    case PVK_TEXT:
        delete[] text;
        break;
    case PVK_BINARY:
        // Freed whatever the recorded size: a block of size 0 may still own a buffer.
        delete[] binary;
        break;
    // The union's interface pointers each hold a reference (a union cannot hold a ComPtr).
    case PVK_UNKNOWN:
        ComPtr<IUnknown>::Adopt(unknown).Reset();
        break;
    case PVK_PROPERTY_SET:
        ComPtr<IPropertySet>::Adopt(set).Reset();
        break;
    default:
        break;
    }
    kind = PVK_EMPTY;
    text = nullptr;
    extra = 0;
}

DWORD PropertyValue::BufferLength() const
{
    if (kind == PVK_TEXT)
        return text ? extra : 0;
    if (kind == PVK_BINARY)
        return binary ? extra : 0;
    return 0;
}

void PropertyValue::SetScalar(WORD newKind, DWORD low, DWORD high)
{
    Clear();
    kind = newKind;
    value = low;
    extra = high;
}

BOOL PropertyValue::SetText(LPCSTR pText, DWORD length)
{
    Clear();
    if (!pText)
        length = 0;
    char* buffer = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    if (!buffer)
        return FALSE;
    if (length)
        std::memcpy(buffer, pText, length);
    buffer[length] = '\0';
    kind = PVK_TEXT;
    text = buffer;
    extra = length;
    return TRUE;
}

BOOL PropertyValue::SetBinary(const void* pBytes, DWORD size)
{
    Clear();
    if (!pBytes || size == 0) {
        kind = PVK_BINARY;
        binary = nullptr;
        return TRUE;
    }
    BYTE* buffer = new (std::nothrow) BYTE[size];
    if (!buffer)
        return FALSE;
    std::memcpy(buffer, pBytes, size);
    kind = PVK_BINARY;
    binary = buffer;
    extra = size;
    return TRUE;
}

void PropertyValue::SetUnknown(IUnknown* pUnknown)
{
    ComPtr<IUnknown> held(pUnknown); // taken first: pUnknown may be what Clear lets go
    Clear();
    kind = PVK_UNKNOWN;
    unknown = held.Detach();
}

void PropertyValue::SetPropertySet(IPropertySet* pSet)
{
    ComPtr<IPropertySet> held(pSet); // taken first: pSet may be what Clear lets go
    Clear();
    kind = PVK_PROPERTY_SET;
    set = held.Detach();
}

BOOL PropertyValue::Copy(const PropertyValue& source)
{
    if (&source == this)
        return TRUE;
    switch (source.kind) {
    case PVK_TEXT:
        return SetText(source.text, source.BufferLength());
    case PVK_BINARY:
        return SetBinary(source.binary, source.BufferLength());
    case PVK_UNKNOWN:
        SetUnknown(source.unknown);
        return TRUE;
    case PVK_PROPERTY_SET: {
        Clear();
        kind = PVK_PROPERTY_SET;
        set = nullptr;
        if (!source.set)
            return TRUE;
        if (t_cloneDepth >= kMaxPropertySetNesting)
            return FALSE;
        ++t_cloneDepth;
        set = source.set->Clone();
        --t_cloneDepth;
        return set != nullptr;
    }
    default:
        SetScalar(source.kind, source.value, source.extra);
        return TRUE;
    }
}
