// property_set/property_set.cpp
//
// CPropertySet: the property set behind IPropertySet and its IPropertyBag face. Three
// collections of owned PropertyValue objects: the id table and the name table (both
// CPropertyTable, whose enumeration order the stored form follows) and the list (the
// framework's growable array of pointers). The stored form is property_set_form.cpp.
//
// One reference count (the component layer's CRefCounted) serves both faces; the set answers
// QueryInterface for IUnknown and IPropertyBag only.
#include "property_set/property_set.h"
#include "platform/ole/hglobal_stream.h"
#include "platform/ole/ole.h"
#include "platform/ole/property_bag.h"
#include "platform/win32/kernel/kernel.h"
#include "property_set/forwarding_stream.h"
#include "property_set/internal/property_set_form.h"
#include "property_set/internal/property_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>

// Case counts: "Width" and "width" are two separate entries.
bool PropertyNameTraits::Equal(const char* a, LPCSTR b)
{
    return std::strcmp(a, b) == 0;
}

// Copies the name with its NUL, so "abc" takes 4 bytes. On failure rKey is null, which Release
// accepts, so CPropertyTable::Set can return the half-made association to the free list through
// FreeAssoc.
bool PropertyNameTraits::Assign(char*& rKey, LPCSTR name)
{
    const size_t n = std::strlen(name);
    rKey = new (std::nothrow) char[n + 1];
    if (!rKey)
        return false;
    std::memcpy(rKey, name, n + 1);
    return true;
}

namespace {

using CIdTable = CPropertyTable<PropertyIdTraits>;
using CNameTable = CPropertyTable<PropertyNameTraits>;

// Gives the bit pattern, not the number converted to an integer: 1.0f becomes 0x3F800000. A value
// object keeps scalars in DWORDs, and copying the bits preserves fractions, signed zeros and NaNs.
DWORD FloatBits(float f)
{
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float FloatFromBits(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The callers split the result into two DWORDs, the low half for value and the high half for
// extra. For 1.0 the bits are 0x3FF0000000000000, so value is 0 and extra is 0x3FF00000.
ULONGLONG DoubleBits(double d)
{
    ULONGLONG bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

double DoubleFromValue(const PropertyValue& v)
{
    // The widening cast must come before the shift, because shifting a 32-bit operand by 32 is
    // undefined.
    const ULONGLONG bits = (static_cast<ULONGLONG>(v.extra) << 32) | v.value;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The stored value when it exists and has exactly this kind; getters never convert.
PropertyValue* OfKind(PropertyValue** slot, WORD kind)
{
    // Three cases end up as null: the key is absent (null slot), the key holds a null value (as a
    // failed set leaves it), or the value has another kind.
    if (!slot || !*slot || (*slot)->kind != kind)
        return nullptr;
    return *slot;
}

// The VARIANT types a bag or SetVariant* stores, and the kind each becomes.
//   VARIANT   kind      VARIANT   kind      VARIANT   kind
//   VT_I2     0x1007    VT_BSTR   1         VT_UI2    7
//   VT_I4     0x1002    VT_BOOL   5         VT_UI4    2
//   VT_R4     12        VT_I1     0x1008    VT_INT    0x3002
//   VT_R8     11        VT_UI1    8         VT_UINT   0x2002
bool IsStoredVariantType(VARTYPE vt)
{
    // This list must match the cases of BuildFromVariant. StoreVariant asks here first, so that a
    // type without a kind leaves the existing entry alone; a type accepted here but not built
    // there would replace the entry with a null value. Combined types such as VT_BYREF | VT_I4
    // equal none of the cases and are refused.
    switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// Builds v from a VARIANT of a stored type (see the table above). A BSTR's wide text becomes
// UTF-8 and is taken up to its first NUL, as a string set with length -1.
bool BuildFromVariant(const VARIANT& var, PropertyValue& v)
{
    switch (var.vt) {
    case VT_I2:
        // The cast to WORD makes the widening to DWORD fill with zeros: -1 is stored as
        // 0x0000FFFF, not 0xFFFFFFFF. SetInt16ByName widens the same way, which matters because
        // SamePropertyValue compares the whole DWORD.
        v.SetScalar(PVK_INT16, static_cast<WORD>(var.iVal));
        return true;
    case VT_I4:
        v.SetScalar(PVK_INT32, static_cast<DWORD>(var.lVal));
        return true;
    case VT_R4:
        v.SetScalar(PVK_FLOAT, FloatBits(var.fltVal));
        return true;
    case VT_R8: {
        const ULONGLONG bits = DoubleBits(var.dblVal);
        v.SetScalar(PVK_DOUBLE, static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32));
        return true;
    }
    case VT_BSTR: {
        std::string text;
        try {
            // A null BSTR is a valid empty string: SysStringLen gives 0 for it, so the view has no
            // characters.
            text = glimmora::os::Utf8FromWide(
                std::u16string_view(var.bstrVal ? var.bstrVal : u"", SysStringLen(var.bstrVal)));
        } catch (const std::bad_alloc&) {
            // Makes Store put a null value under the key and StoreVariant answer E_OUTOFMEMORY.
            return false;
        }
        // The length counts UTF-8 bytes, not UTF-16 units. A text of "ab", a NUL and "cd" is
        // stored as the 2 bytes of "ab".
        return v.SetText(text.c_str(), static_cast<DWORD>(std::strlen(text.c_str())));
    }
    case VT_BOOL:
        // VARIANT_TRUE is -1, yet 1 is stored, as the Bool setters do, so that two true values
        // compare equal whichever way they were set.
        v.SetScalar(PVK_BOOL, var.boolVal != 0 ? 1 : 0);
        return true;
    case VT_I1:
        // Zero-extended like VT_I2 above: -1 is stored as 0x000000FF.
        v.SetScalar(PVK_INT8, static_cast<BYTE>(var.cVal));
        return true;
    case VT_UI1:
        v.SetScalar(PVK_UINT8, var.bVal);
        return true;
    case VT_UI2:
        v.SetScalar(PVK_UINT16, var.uiVal);
        return true;
    case VT_UI4:
        v.SetScalar(PVK_UINT32, var.ulVal);
        return true;
    case VT_INT:
        v.SetScalar(PVK_INT, static_cast<DWORD>(var.intVal));
        return true;
    case VT_UINT:
        v.SetScalar(PVK_UINT, var.uintVal);
        return true;
    default:
        return false;
    }
}

// A typed getter's text: a copy of the stored bytes (embedded NULs kept).
BOOL CopyText(PropertyValue* v, CString& rValue)
{
    try {
        if (!v) {
            rValue.Empty();
            return FALSE;
        }
        // The stored length is passed along, since a constructor that looks for the NUL would cut
        // the text at the first embedded one. A text value without a buffer is an empty string and
        // still counts as found.
        rValue = v->text ? CString(v->text, static_cast<int>(v->extra)) : CString();
        return TRUE;
    } catch (const std::bad_alloc&) {
        rValue.Empty();
        return FALSE;
    }
}

// Copies as much as fits and fills the rest with zeros. A 4-byte value read into 8 bytes leaves
// the last 4 zero; an 8-byte value read into 4 bytes gives its first 4 and still TRUE, so the
// result does not tell that bytes were cut off.
BOOL CopyBinary(PropertyValue* v, void* pBuffer, DWORD cbSize)
{
    // Done before the value is tested, so that the buffer holds zeros when the value is missing.
    if (pBuffer && cbSize)
        std::memset(pBuffer, 0, cbSize);
    // A size of 0 is accepted with or without a buffer and merely asks whether the value is there.
    if (!v || (!pBuffer && cbSize))
        return FALSE;
    const DWORD n = std::min(cbSize, v->BufferLength());
    if (n)
        std::memcpy(pBuffer, v->binary, n);
    return TRUE;
}

// The set is reached as itself (IUnknown) and as IPropertyBag; one count serves both faces.
class CPropertySet final
    : public CRefCounted<Implements<IPropertySet>, Implements<IPropertyBag, IID_IPropertyBag>> {
public:
    CPropertySet() = default;

    // A null out pointer is an invalid argument here, not E_POINTER: callers test for that.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppvObject) override
    {
        if (!ppvObject)
            return E_INVALIDARG;
        return CRefCounted::QueryInterface(riid, ppvObject);
    }

    // ---- whole set
    STDMETHODIMP_(void) Clear() override
    {
        RemoveAllIds();
        RemoveAllNames();
        RemoveAllList();
    }
    STDMETHODIMP_(void) CopyFromIfAny(IPropertySet* pSource) override
    {
        if (pSource)
            CopyFrom(pSource);
    }
    STDMETHODIMP_(void) CopyFrom(IPropertySet* pSource) override;
    STDMETHODIMP_(IPropertySet*) Clone() override
    {
        // The new set arrives with one reference, which becomes the caller's to release. Null
        // means the set itself could not be made; a value that could not be copied is a null entry
        // in the clone instead.
        IPropertySet* pCopy = nullptr;
        if (FAILED(CreatePropertySet(&pCopy)))
            return nullptr;
        pCopy->CopyFrom(this);
        return pCopy;
    }
    STDMETHODIMP Load(IStream* pStream) override { return property_set_form::Load(*this, pStream); }
    STDMETHODIMP Save(IStream* pStream) override { return property_set_form::Save(*this, pStream); }
    STDMETHODIMP LoadFromStreamProxy(IStream* pStream) override;
    STDMETHODIMP SaveToStreamProxy(IStream* pStream) override;
    STDMETHODIMP_(DWORD) GetSaveSize() override
    {
        // Capped rather than cut to 32 bits: a size of 0x100000010 would otherwise be reported as
        // 0x10, and a caller would allocate far too little.
        return static_cast<DWORD>(
            std::min<ULONGLONG>(property_set_form::SaveSize(*this), 0xFFFFFFFFu));
    }
    STDMETHODIMP_(BOOL) SaveToMemory(BYTE* pBuffer, DWORD cbBuffer) override
    {
        // The cursor is a local copy, so the caller does not learn where the form ended.
        // SaveToMemoryAt moves the caller's own pointer, which allows further data to follow
        // directly.
        BYTE* cursor = pBuffer;
        return pBuffer && SaveToMemoryAt(&cursor, pBuffer + cbBuffer);
    }
    STDMETHODIMP_(BOOL) SaveToMemoryAt(BYTE** ppCursor, const BYTE* pEnd) override
    {
        return ppCursor && property_set_form::SaveToMemory(*this, *ppCursor, pEnd);
    }
    STDMETHODIMP_(BOOL) LoadFromMemory(const BYTE* pBuffer, DWORD cbBuffer) override
    {
        const BYTE* cursor = pBuffer;
        return pBuffer && LoadFromMemoryAt(&cursor, pBuffer + cbBuffer);
    }
    STDMETHODIMP_(BOOL) LoadFromMemoryAt(const BYTE** ppCursor, const BYTE* pEnd) override
    {
        return ppCursor && property_set_form::LoadFromMemory(*this, *ppCursor, pEnd);
    }

    // ---- id table
    STDMETHODIMP_(INT_PTR) GetIdCount() override { return m_ids.GetCount(); }
    STDMETHODIMP_(BOOL) SetValueById(WORD id, PropertyValue* pValue) override
    {
        // The table owns pValue from here on, even on FALSE, when it has already deleted it. The
        // caller must not delete or use it after a failure.
        return m_ids.Set(id, pValue);
    }
    STDMETHODIMP_(BOOL) SetVariantById(WORD id, const VARIANT* pVar) override
    {
        return SUCCEEDED(StoreVariant(m_ids, id, pVar));
    }
    STDMETHODIMP_(BOOL) SetUInt32ById(WORD id, DWORD value) override
    {
        return StoreScalar(m_ids, id, PVK_UINT32, value);
    }
    STDMETHODIMP_(BOOL) SetUInt16ById(WORD id, WORD value) override
    {
        return StoreScalar(m_ids, id, PVK_UINT16, value);
    }
    STDMETHODIMP_(BOOL) SetUInt8ById(WORD id, BYTE value) override
    {
        return StoreScalar(m_ids, id, PVK_UINT8, value);
    }
    STDMETHODIMP_(BOOL) SetStringById(WORD id, LPCSTR pText, int nLength) override
    {
        return StoreText(m_ids, id, pText, nLength);
    }
    STDMETHODIMP_(BOOL) SetBoolById(WORD id, BOOL value) override
    {
        // Stored as 0 or 1 because GetBool looks at the low byte alone: a BOOL of 256 kept as it
        // is would read back as FALSE.
        return StoreScalar(m_ids, id, PVK_BOOL, value ? 1 : 0);
    }
    STDMETHODIMP_(BOOL) SetBinaryFromStreamById(WORD id, IStream* pStream) override;
    STDMETHODIMP_(BOOL) SetBinaryById(WORD id, const void* pBytes, DWORD cbSize) override
    {
        return StoreBinary(m_ids, id, pBytes, cbSize);
    }
    STDMETHODIMP_(BOOL) SetInt64ById(WORD id, DWORD low, DWORD high) override
    {
        return StoreScalar(m_ids, id, PVK_INT64, low, high);
    }
    STDMETHODIMP_(BOOL) SetDoubleById(WORD id, double value) override
    {
        return StoreDouble(m_ids, id, value);
    }
    STDMETHODIMP_(BOOL) SetFloatById(WORD id, float value) override
    {
        return StoreScalar(m_ids, id, PVK_FLOAT, FloatBits(value));
    }
    STDMETHODIMP_(BOOL) GetValueById(WORD id, PropertyValue** ppValue) override
    {
        return GetValue(m_ids.Lookup(id), ppValue);
    }
    STDMETHODIMP_(DWORD) GetUInt32ById(WORD id) override
    {
        // May stay uninitialized, because TryGetUInt32ById writes 0 when there is no value of this
        // kind. A missing value and a stored 0 therefore look alike here; callers that must tell
        // them apart need the Try form. The other plain number getters work the same way.
        DWORD value;
        TryGetUInt32ById(id, &value);
        return value;
    }
    STDMETHODIMP_(BOOL) TryGetUInt32ById(WORD id, DWORD* pValue) override
    {
        return GetScalar(m_ids.Lookup(id), PVK_UINT32, pValue);
    }
    STDMETHODIMP_(WORD) GetUInt16ById(WORD id) override
    {
        WORD value;
        TryGetUInt16ById(id, &value);
        return value;
    }
    STDMETHODIMP_(BOOL) TryGetUInt16ById(WORD id, WORD* pValue) override
    {
        return GetScalar(m_ids.Lookup(id), PVK_UINT16, pValue);
    }
    STDMETHODIMP_(BOOL) TryGetUInt8ById(WORD id, BYTE* pValue) override
    {
        return GetScalar(m_ids.Lookup(id), PVK_UINT8, pValue);
    }
    STDMETHODIMP_(LPCSTR) GetStringById(WORD id, BOOL bEmptyWhenMissing) override
    {
        // The pointer returned leads into the stored value. It stops being valid when the entry is
        // replaced, removed or detached and deleted, so a caller that keeps the text needs
        // TryGetStringById.
        const PropertyValue* v = OfKind(m_ids.Lookup(id), PVK_TEXT);
        if (v && v->text)
            return v->text;
        return bEmptyWhenMissing ? "" : nullptr;
    }
    STDMETHODIMP_(BOOL) TryGetStringById(WORD id, CString& rValue) override
    {
        return CopyText(OfKind(m_ids.Lookup(id), PVK_TEXT), rValue);
    }
    STDMETHODIMP_(BOOL) TryGetBoolById(WORD id, BOOL* pValue) override
    {
        return GetBool(m_ids.Lookup(id), pValue);
    }
    STDMETHODIMP_(BOOL) WriteBinaryToStreamById(WORD id, IStream* pStream) override;
    STDMETHODIMP_(BOOL) GetBinaryAsStreamById(WORD id, IStream** ppStream) override;
    STDMETHODIMP_(BOOL) GetBinaryById(WORD id, void* pBuffer, DWORD cbSize) override
    {
        return CopyBinary(OfKind(m_ids.Lookup(id), PVK_BINARY), pBuffer, cbSize);
    }
    STDMETHODIMP_(LONGLONG) GetInt64ById(WORD id) override
    {
        LONGLONG value;
        TryGetInt64ById(id, &value);
        return value;
    }
    STDMETHODIMP_(BOOL) TryGetInt64ById(WORD id, LONGLONG* pValue) override
    {
        return GetInt64(m_ids.Lookup(id), pValue);
    }
    STDMETHODIMP_(double) GetDoubleById(WORD id) override
    {
        double value;
        TryGetDoubleById(id, &value);
        return value;
    }
    STDMETHODIMP_(BOOL) TryGetDoubleById(WORD id, double* pValue) override
    {
        return GetDouble(m_ids.Lookup(id), pValue);
    }
    STDMETHODIMP_(BOOL) TryGetFloatById(WORD id, float* pValue) override
    {
        return GetFloat(m_ids.Lookup(id), pValue);
    }
    STDMETHODIMP_(BOOL) DetachById(WORD id, PropertyValue** ppValue) override
    {
        PropertyValue* v;
        // Detach sets v to null when the id is absent, so a caller's pointer is cleared in that
        // case. On success the value belongs to the caller, who must delete it.
        const BOOL found = m_ids.Detach(id, v);
        if (ppValue)
            *ppValue = v;
        else
            delete v; // nobody to hand it to
        return found;
    }
    STDMETHODIMP_(BOOL) RemoveById(WORD id) override
    {
        PropertyValue* v;
        const BOOL found = m_ids.Detach(id, v);
        delete v;
        return found;
    }
    STDMETHODIMP_(POSITION) GetFirstIdPosition() override { return m_ids.GetStartPosition(); }
    STDMETHODIMP_(void)
    GetNextById(POSITION& rPosition, WORD& rId, PropertyValue*& rpValue) override
    {
        const WORD* pKey;
        // Id 0 is a legal key as well as the answer at the end, so a loop has to test the position
        // and not the id. On return rPosition already stands on the following entry: the entry
        // just returned may be removed during the walk, but removing the following one would leave
        // the position on a released association.
        rId = m_ids.GetNext(rPosition, pKey, rpValue) ? *pKey : 0;
    }
    STDMETHODIMP_(void) RemoveAllIds() override { m_ids.RemoveAll(); }

    // ---- name table
    STDMETHODIMP_(INT_PTR) GetNameCount() override { return m_names.GetCount(); }
    STDMETHODIMP_(BOOL) SetValueByName(LPCSTR pName, PropertyValue* pValue) override
    {
        if (!pName) {
            // Deleted here to keep the rule of SetValueById: the value is taken over whether or
            // not it can be stored.
            delete pValue;
            return FALSE;
        }
        return m_names.Set(pName, pValue);
    }
    STDMETHODIMP_(BOOL) SetVariantByName(LPCSTR pName, const VARIANT* pVar) override
    {
        // The null test has to come first, since hashing and comparing a name read its characters.
        // With a null name nothing is stored, here and in the setters below.
        return pName && SUCCEEDED(StoreVariant(m_names, pName, pVar));
    }
    STDMETHODIMP_(BOOL) SetUInt32ByName(LPCSTR pName, DWORD value) override
    {
        return pName && StoreScalar(m_names, pName, PVK_UINT32, value);
    }
    STDMETHODIMP_(BOOL) SetUInt16ByName(LPCSTR pName, WORD value) override
    {
        return pName && StoreScalar(m_names, pName, PVK_UINT16, value);
    }
    STDMETHODIMP_(BOOL) SetUInt8ByName(LPCSTR pName, BYTE value) override
    {
        return pName && StoreScalar(m_names, pName, PVK_UINT8, value);
    }
    STDMETHODIMP_(BOOL) SetStringByName(LPCSTR pName, LPCSTR pText, int nLength) override
    {
        return pName && StoreText(m_names, pName, pText, nLength);
    }
    STDMETHODIMP_(BOOL) SetBoolByName(LPCSTR pName, BOOL value) override
    {
        return pName && StoreScalar(m_names, pName, PVK_BOOL, value ? 1 : 0);
    }
    STDMETHODIMP_(BOOL) SetBinaryByName(LPCSTR pName, const void* pBytes, DWORD cbSize) override
    {
        return pName && StoreBinary(m_names, pName, pBytes, cbSize);
    }
    STDMETHODIMP_(BOOL) SetInt64ByName(LPCSTR pName, DWORD low, DWORD high) override
    {
        return pName && StoreScalar(m_names, pName, PVK_INT64, low, high);
    }
    STDMETHODIMP_(BOOL) SetDoubleByName(LPCSTR pName, double value) override
    {
        return pName && StoreDouble(m_names, pName, value);
    }
    STDMETHODIMP_(BOOL) SetFloatByName(LPCSTR pName, float value) override
    {
        return pName && StoreScalar(m_names, pName, PVK_FLOAT, FloatBits(value));
    }
    STDMETHODIMP_(BOOL) SetInt8ByName(LPCSTR pName, CHAR value) override
    {
        // Through BYTE, so that a negative number is not sign-extended: -5 is stored as
        // 0x000000FB, the same as from a VT_I1 VARIANT.
        return pName && StoreScalar(m_names, pName, PVK_INT8, static_cast<BYTE>(value));
    }
    STDMETHODIMP_(BOOL) SetInt16ByName(LPCSTR pName, SHORT value) override
    {
        return pName && StoreScalar(m_names, pName, PVK_INT16, static_cast<WORD>(value));
    }
    STDMETHODIMP_(BOOL) SetIntByName(LPCSTR pName, INT value) override
    {
        return pName && StoreScalar(m_names, pName, PVK_INT, static_cast<DWORD>(value));
    }
    STDMETHODIMP_(BOOL) SetUIntByName(LPCSTR pName, UINT value) override
    {
        return pName && StoreScalar(m_names, pName, PVK_UINT, value);
    }
    STDMETHODIMP_(BOOL) SetInt32ByName(LPCSTR pName, LONG value) override
    {
        return pName && StoreScalar(m_names, pName, PVK_INT32, static_cast<DWORD>(value));
    }
    STDMETHODIMP_(BOOL) GetValueByName(LPCSTR pName, PropertyValue** ppValue) override
    {
        return GetValue(LookupName(pName), ppValue);
    }
    STDMETHODIMP_(BOOL) TryGetUInt32ByName(LPCSTR pName, DWORD* pValue) override
    {
        return GetScalar(LookupName(pName), PVK_UINT32, pValue);
    }
    STDMETHODIMP_(BOOL) TryGetUInt16ByName(LPCSTR pName, WORD* pValue) override
    {
        return GetScalar(LookupName(pName), PVK_UINT16, pValue);
    }
    STDMETHODIMP_(BOOL) TryGetUInt8ByName(LPCSTR pName, BYTE* pValue) override
    {
        return GetScalar(LookupName(pName), PVK_UINT8, pValue);
    }
    STDMETHODIMP_(BOOL) TryGetStringByName(LPCSTR pName, CString& rValue) override
    {
        return CopyText(OfKind(LookupName(pName), PVK_TEXT), rValue);
    }
    STDMETHODIMP_(BOOL) TryGetBoolByName(LPCSTR pName, BOOL* pValue) override
    {
        return GetBool(LookupName(pName), pValue);
    }
    STDMETHODIMP_(BOOL) GetBinaryByName(LPCSTR pName, void* pBuffer, DWORD cbSize) override
    {
        return CopyBinary(OfKind(LookupName(pName), PVK_BINARY), pBuffer, cbSize);
    }
    STDMETHODIMP_(BOOL) TryGetInt64ByName(LPCSTR pName, LONGLONG* pValue) override
    {
        return GetInt64(LookupName(pName), pValue);
    }
    STDMETHODIMP_(BOOL) TryGetDoubleByName(LPCSTR pName, double* pValue) override
    {
        return GetDouble(LookupName(pName), pValue);
    }
    STDMETHODIMP_(BOOL) TryGetFloatByName(LPCSTR pName, float* pValue) override
    {
        return GetFloat(LookupName(pName), pValue);
    }
    STDMETHODIMP_(BOOL) DetachByName(LPCSTR pName, PropertyValue** ppValue) override
    {
        // Must start as null, unlike in DetachById: a null name skips the table's Detach, which
        // would otherwise have set it.
        PropertyValue* v = nullptr;
        const BOOL found = pName && m_names.Detach(pName, v);
        if (ppValue)
            *ppValue = v;
        else
            delete v;
        return found;
    }
    STDMETHODIMP_(BOOL) RemoveByName(LPCSTR pName) override
    {
        PropertyValue* v = nullptr;
        const BOOL found = pName && m_names.Detach(pName, v);
        delete v;
        return found;
    }
    STDMETHODIMP_(POSITION) GetFirstNamePosition() override { return m_names.GetStartPosition(); }
    STDMETHODIMP_(void)
    GetNextByName(POSITION& rPosition, CString& rName, PropertyValue*& rpValue) override
    {
        char* const* pKey;
        // At the end the table has already set rpValue to null, so only the name is left to empty.
        if (!m_names.GetNext(rPosition, pKey, rpValue)) {
            rName.Empty();
            return;
        }
        // The position has moved on by now. When the name cannot be copied, the caller gets an
        // empty name with a valid value, and the walk can continue.
        try {
            rName = *pKey;
        } catch (const std::bad_alloc&) {
            rName.Empty();
        }
    }
    STDMETHODIMP_(void) RemoveAllNames() override { m_names.RemoveAll(); }

    // ---- list
    STDMETHODIMP_(BOOL) SetListSize(INT_PTR nNewSize, INT_PTR nGrowBy) override
    {
        if (nNewSize < 0)
            return FALSE;
        // The array reports a lack of memory by throwing; the interface answers with a BOOL, so
        // the exception is stopped here.
        try {
            m_list.SetSize(nNewSize, nGrowBy);
        } catch (...) {
            return FALSE;
        }
        return TRUE;
    }
    STDMETHODIMP_(INT_PTR) GetListCount() override { return m_list.GetSize(); }
    STDMETHODIMP_(BOOL) InsertFirst(PropertyValue* pValue) override { return InsertAt(0, pValue); }
    STDMETHODIMP_(BOOL) Append(PropertyValue* pValue) override
    {
        return InsertAt(m_list.GetSize(), pValue);
    }
    STDMETHODIMP_(BOOL) InsertAt(INT_PTR nIndex, PropertyValue* pValue) override
    {
        // As with the tables, the value is taken over even on failure, so both failing paths
        // delete it.
        if (nIndex < 0) {
            delete pValue;
            return FALSE;
        }
        try {
            // An index past the end grows the array and leaves null positions between: inserting
            // at 5 in a list of 2 gives a size of 6, with 2 to 4 null.
            m_list.InsertAt(nIndex, pValue);
        } catch (...) {
            delete pValue;
            return FALSE;
        }
        return TRUE;
    }
    STDMETHODIMP_(BOOL) SetAt(INT_PTR nIndex, PropertyValue* pValue) override
    {
        if (nIndex < 0) {
            delete pValue;
            return FALSE;
        }
        // Within the list the value is replaced in place, without an allocation that could fail.
        if (nIndex < m_list.GetSize()) {
            PropertyValue*& slot = m_list.ElementAt(nIndex);
            // Storing the pointer a position already holds must not delete it, or the list would
            // keep a dangling pointer.
            if (slot != pValue)
                delete slot;
            slot = pValue;
            return TRUE;
        }
        try {
            // At or past the end the array grows, and positions skipped over are null.
            m_list.SetAtGrow(nIndex, pValue);
        } catch (...) {
            delete pValue;
            return FALSE;
        }
        return TRUE;
    }
    STDMETHODIMP_(BOOL) GetAt(INT_PTR nIndex, PropertyValue** ppValue) override
    {
        if (!ppValue)
            return FALSE;
        *ppValue = nullptr;
        // An index outside the list gives FALSE, while a null position inside it gives TRUE with a
        // null value. The pointer handed out still belongs to the list.
        if (nIndex < 0 || nIndex >= m_list.GetSize())
            return FALSE;
        *ppValue = m_list[nIndex];
        return TRUE;
    }
    STDMETHODIMP_(BOOL) DetachAt(INT_PTR nIndex, PropertyValue** ppValue) override
    {
        if (ppValue)
            *ppValue = nullptr;
        // Unlike DetachById, this refuses a null out pointer and leaves the list unchanged instead
        // of deleting the value.
        if (!ppValue || nIndex < 0 || nIndex >= m_list.GetSize())
            return FALSE;
        *ppValue = m_list[nIndex];
        // Closes the gap, so the positions after nIndex move down by one; a loop that detaches as
        // it goes must not advance its index.
        m_list.RemoveAt(nIndex);
        return TRUE;
    }
    STDMETHODIMP_(BOOL) RemoveAt(INT_PTR nIndex) override
    {
        if (nIndex < 0 || nIndex >= m_list.GetSize())
            return FALSE;
        // The array holds plain pointers and would drop this one without freeing the value.
        delete m_list[nIndex];
        m_list.RemoveAt(nIndex);
        return TRUE;
    }
    STDMETHODIMP_(BOOL) ReservedListOperation(INT_PTR) override { return FALSE; }
    STDMETHODIMP_(void) RemoveAllList() override
    {
        // The values go first, while the array still holds their addresses. Null positions need no
        // test, as deleting null does nothing.
        for (PropertyValue* v : m_list)
            delete v;
        m_list.RemoveAll();
    }

    // ---- IPropertyBag: the name table, names converted from UTF-16 to UTF-8
    STDMETHODIMP Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) override;
    STDMETHODIMP Write(LPCOLESTR pszPropName, VARIANT* pVar) override;

private:
    // Needed for the list: the two tables delete their values in their own destructors, but the
    // array does not. Being private, it keeps outside code from deleting a set directly, so a set
    // ends through its reference count.
    ~CPropertySet() override { Clear(); }

    PropertyValue** LookupName(LPCSTR pName) const
    {
        // A null name behaves like an absent one, so the getters by name need no test of their
        // own.
        return pName ? m_names.Lookup(pName) : nullptr;
    }

    // Builds a new value object and stores it under key. "Out of memory" stores a null value
    // and gives FALSE; so does a build that fails.
    template <class Table, class Build>
    static BOOL Store(Table& table, typename Table::ArgKey key, Build build)
    {
        PropertyValue* v = new (std::nothrow) PropertyValue;
        // A value that failed to build is dropped whole, so a half-filled object does not reach
        // the table.
        if (v && !build(*v)) {
            delete v;
            v = nullptr;
        }
        const bool built = v != nullptr;
        // Set is called even for a null value, so that after a failure the key does not still show
        // its old value. It has to stand left of the &&: the other way round, a failed build would
        // skip it.
        return table.Set(key, v) && built;
    }
    template <class Table>
    static BOOL StoreScalar(
        Table& table, typename Table::ArgKey key, WORD kind, DWORD low, DWORD high = 0)
    {
        return Store(table, key, [&](PropertyValue& v) {
            v.SetScalar(kind, low, high);
            return true;
        });
    }
    template <class Table>
    static BOOL StoreDouble(Table& table, typename Table::ArgKey key, double value)
    {
        // Both halves come from one copy of the bits; DoubleFromValue joins them again in the same
        // order.
        const ULONGLONG bits = DoubleBits(value);
        return StoreScalar(
            table, key, PVK_DOUBLE, static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32));
    }
    template <class Table>
    static BOOL StoreText(Table& table, typename Table::ArgKey key, LPCSTR pText, int nLength)
    {
        // A null text has length 0 whatever nLength says. A negative nLength means up to the NUL;
        // any other is taken as given, so embedded NULs are kept and pText must have that many
        // bytes.
        const DWORD length = !pText ? 0
            : nLength < 0           ? static_cast<DWORD>(std::strlen(pText))
                                    : static_cast<DWORD>(nLength);
        return Store(table, key, [&](PropertyValue& v) { return v.SetText(pText, length) != 0; });
    }
    template <class Table>
    static BOOL StoreBinary(
        Table& table, typename Table::ArgKey key, const void* pBytes, DWORD cbSize)
    {
        return Store(
            table, key, [&](PropertyValue& v) { return v.SetBinary(pBytes, cbSize) != 0; });
    }
    // S_OK when stored; E_FAIL for a VARIANT type without a kind (nothing stored);
    // E_INVALIDARG for a null VARIANT; E_OUTOFMEMORY (a null value stored).
    template <class Table>
    static HRESULT StoreVariant(Table& table, typename Table::ArgKey key, const VARIANT* pVar)
    {
        // Both tests come before Store, so these two errors leave an existing entry as it was.
        // Past them, a failure replaces it with a null value.
        if (!pVar)
            return E_INVALIDARG;
        if (!IsStoredVariantType(pVar->vt))
            return E_FAIL;
        return Store(table, key, [&](PropertyValue& v) { return BuildFromVariant(*pVar, v); })
            ? S_OK
            : E_OUTOFMEMORY;
    }

    static BOOL GetValue(PropertyValue** slot, PropertyValue** ppValue)
    {
        // TRUE says that the key exists, not that it has a value: a key stored with null gives
        // TRUE and null. The object stays owned by the set.
        if (ppValue)
            *ppValue = slot ? *slot : nullptr;
        return slot != nullptr;
    }
    // The typed getters: the value of the slot when it holds a value of `kind`, converted by
    // `from`; otherwise zero and FALSE. pValue may be null to ask only whether it is there.
    template <class T, class From>
    static BOOL GetConverted(PropertyValue** slot, WORD kind, T* pValue, From from)
    {
        // OfKind does not convert, so a number stored as PVK_UINT16 is not found when PVK_UINT32
        // is asked for.
        const PropertyValue* v = OfKind(slot, kind);
        if (pValue)
            *pValue = v ? from(*v) : T(0);
        return v != nullptr;
    }
    template <class T> static BOOL GetScalar(PropertyValue** slot, WORD kind, T* pValue)
    {
        return GetConverted(
            slot, kind, pValue, [](const PropertyValue& v) { return static_cast<T>(v.value); });
    }
    static BOOL GetBool(PropertyValue** slot, BOOL* pValue)
    {
        // The low byte alone decides: 1 gives TRUE, 0x100 gives FALSE. Read applies the same mask
        // for VT_BOOL.
        return GetConverted(slot, PVK_BOOL, pValue,
            [](const PropertyValue& v) -> BOOL { return (v.value & 0xFF) ? TRUE : FALSE; });
    }
    static BOOL GetInt64(PropertyValue** slot, LONGLONG* pValue)
    {
        return GetConverted(slot, PVK_INT64, pValue, [](const PropertyValue& v) {
            // extra is the high half: extra 1 with value 0 gives 4294967296. The cast before the
            // shift keeps those upper bits.
            return static_cast<LONGLONG>((static_cast<ULONGLONG>(v.extra) << 32) | v.value);
        });
    }
    static BOOL GetDouble(PropertyValue** slot, double* pValue)
    {
        return GetConverted(slot, PVK_DOUBLE, pValue, DoubleFromValue);
    }
    static BOOL GetFloat(PropertyValue** slot, float* pValue)
    {
        return GetConverted(
            slot, PVK_FLOAT, pValue, [](const PropertyValue& v) { return FloatFromBits(v.value); });
    }

    // A deep copy of source for storing elsewhere: null for null, and null when the copy
    // cannot be made whole (out of memory, or a nested set too deep).
    static PropertyValue* CopyOf(const PropertyValue* source)
    {
        if (!source)
            return nullptr;
        PropertyValue* v = new (std::nothrow) PropertyValue;
        // A copy that stopped partway is deleted, so the caller stores null under the key rather
        // than part of a value.
        if (v && !v->Copy(*source)) {
            delete v;
            v = nullptr;
        }
        return v;
    }

    CArray<PropertyValue*, PropertyValue*> m_list; // owned values; positions may be null
    CIdTable m_ids; // owned values by 16-bit id
    CNameTable m_names; // owned values by name
};

void CPropertySet::CopyFrom(IPropertySet* pSource)
{
    // Copying a set onto itself would clear the source before it could be read.
    if (!pSource || pSource == static_cast<IPropertySet*>(this))
        return;
    // The source may be a set nested in this one and held only here: Clear would free it.
    const ComPtr<IPropertySet> keep(pSource);
    // Entries this set alone had must not survive, since the result is a copy and not a merge.
    Clear();
    WORD id;
    CString name;
    PropertyValue* v;
    // The source is read through its interface alone, so any implementation will do. Chains put
    // the newest entry first, so colliding keys come out reversed in the copy: ids 1 and 18 both
    // fall into bucket 2, and a source listing 18, 1 gives a copy listing 1, 18. Equal sets can
    // thus differ in enumeration order.
    for (POSITION pos = pSource->GetFirstIdPosition(); pos;) {
        pSource->GetNextById(pos, id, v);
        // A null value is copied as null, so the key itself is kept.
        m_ids.Set(id, CopyOf(v));
    }
    for (POSITION pos = pSource->GetFirstNamePosition(); pos;) {
        pSource->GetNextByName(pos, name, v);
        m_names.Set(name.GetString(), CopyOf(v));
    }
    const INT_PTR count = pSource->GetListCount();
    // Sized once before the loop, which then fills the positions by index without growing the
    // array. Clear has emptied the list, so no value is overwritten. The -1 leaves the array's
    // growth step as it is.
    if (SetListSize(count, -1)) {
        for (INT_PTR i = 0; i < count; ++i) {
            pSource->GetAt(i, &v);
            m_list[i] = CopyOf(v);
        }
    }
}

// Runs work on a forwarding stream attached to stream, for the proxy forms of Load and Save.
template <class Work> HRESULT ThroughForwardingStream(IStream* stream, Work work)
{
    if (!stream)
        return E_INVALIDARG;
    // Adopt takes over the count of 1 the object is made with, without adding another. The proxy
    // is therefore released on return, and its reference to the stream goes with it.
    auto proxy = ComPtr<CForwardingStream>::Adopt(new (std::nothrow) CForwardingStream);
    if (!proxy)
        return E_OUTOFMEMORY;
    HRESULT hr = proxy->Attach(stream);
    // The work runs only when a stream is attached; its own result is what the caller gets.
    if (SUCCEEDED(hr))
        hr = work(proxy.Get());
    return hr;
}

STDMETHODIMP CPropertySet::LoadFromStreamProxy(IStream* pStream)
{
    // Load sees the proxy and not pStream, so it has to manage with Read, Write and Seek: the
    // other stream operations answer E_NOTIMPL on this path.
    return ThroughForwardingStream(pStream, [this](IStream* proxy) { return Load(proxy); });
}

STDMETHODIMP CPropertySet::SaveToStreamProxy(IStream* pStream)
{
    return ThroughForwardingStream(pStream, [this](IStream* proxy) { return Save(proxy); });
}

STDMETHODIMP_(BOOL) CPropertySet::SetBinaryFromStreamById(WORD id, IStream* pStream)
{
    if (!pStream)
        return FALSE;
    // The rest of the stream is measured, then read with a single call; it must fit a block size.
    LARGE_INTEGER zero {};
    ULARGE_INTEGER here {}, end {};
    // A zero move from the current position reports where the stream stands, and one from the end
    // reports its length. At position 100 of 350 bytes, 250 are left to read.
    if (FAILED(pStream->Seek(zero, STREAM_SEEK_CUR, &here))
        || FAILED(pStream->Seek(zero, STREAM_SEEK_END, &end)))
        return FALSE;
    LARGE_INTEGER back {};
    back.QuadPart = static_cast<LONGLONG>(here.QuadPart);
    // Goes back before the size is judged, so a stream refused for its size is left where the
    // caller had it.
    if (FAILED(pStream->Seek(back, STREAM_SEEK_SET, nullptr)))
        return FALSE;
    // A stream may stand past its own end; the unsigned subtraction would then wrap to a huge
    // size. The upper bound is what the DWORD length can hold.
    if (end.QuadPart < here.QuadPart || end.QuadPart - here.QuadPart > 0xFFFFFFFFu)
        return FALSE;
    const DWORD size = static_cast<DWORD>(end.QuadPart - here.QuadPart);
    BYTE* buffer = nullptr;
    // With nothing left to read, no block is allocated and an empty binary value is stored.
    if (size) {
        buffer = new (std::nothrow) BYTE[size];
        if (!buffer)
            return FALSE;
        ULONG read = 0;
        // A short read counts as a failure even when the stream reports success. The table has not
        // been touched yet, so an earlier value under the id stays.
        if (FAILED(pStream->Read(buffer, size, &read)) || read != size) {
            delete[] buffer;
            return FALSE;
        }
    }
    const BOOL stored = Store(m_ids, id, [&](PropertyValue& v) {
        // Prepares the new object as a binary value without bytes; the two lines below then give
        // it the block without a second copy.
        v.SetBinary(nullptr, 0);
        v.binary = buffer; // the block read above, handed over whole
        v.extra = size;
        // Marks the block as handed over, so the delete[] after Store does nothing.
        buffer = nullptr;
        return true;
    });
    delete[] buffer; // still ours only when no value object could be made
    return stored;
}

STDMETHODIMP_(BOOL) CPropertySet::WriteBinaryToStreamById(WORD id, IStream* pStream)
{
    const PropertyValue* v = OfKind(m_ids.Lookup(id), PVK_BINARY);
    if (!v || !pStream)
        return FALSE;
    const DWORD n = v->BufferLength();
    // An empty value is a success and leaves the stream untouched.
    if (!n)
        return TRUE;
    ULONG written = 0;
    // A partial write gives FALSE, although the bytes already written stay in the stream.
    return SUCCEEDED(pStream->Write(v->binary, n, &written)) && written == n;
}

STDMETHODIMP_(BOOL) CPropertySet::GetBinaryAsStreamById(WORD id, IStream** ppStream)
{
    if (!ppStream)
        return FALSE;
    *ppStream = nullptr;
    const PropertyValue* v = OfKind(m_ids.Lookup(id), PVK_BINARY);
    if (!v)
        return FALSE;
    ComPtr<IStream> pStream;
    // TRUE makes the stream free its memory at its last release, so the caller has nothing but the
    // stream to release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, pStream.GetAddressOf())))
        return FALSE;
    const DWORD n = v->BufferLength();
    ULONG written = 0;
    LARGE_INTEGER zero {};
    // The bytes are copied, so later changes to the set do not show in the stream. Rewinding
    // matters: after the write the position is at the end, and the caller's first read would give
    // nothing. On failure the ComPtr releases the stream and *ppStream stays null.
    if ((n && (FAILED(pStream->Write(v->binary, n, &written)) || written != n))
        || FAILED(pStream->Seek(zero, STREAM_SEEK_SET, nullptr)))
        return FALSE;
    *ppStream = pStream.Detach();
    return TRUE;
}

STDMETHODIMP CPropertySet::Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog*)
{
    // The type in pVar on entry is not looked at: the caller gets the stored type and does any
    // conversion itself.
    if (!pszPropName || !pVar)
        return E_INVALIDARG;
    try {
        const std::string name = glimmora::os::Utf8FromWide(pszPropName);
        PropertyValue** slot = m_names.Lookup(name.c_str());
        // A name stored with a null value is reported like a missing one.
        if (!slot || !*slot)
            return E_FAIL;
        const PropertyValue& v = **slot;
        // kind -> VARIANT: the reverse of the table at IsStoredVariantType, plus kinds 0, 3,
        // 4, 9 and 10, which have no VARIANT type here.
        switch (v.kind) {
        case PVK_TEXT: {
            // The stored length goes into the view, so text after an embedded NUL is converted
            // too.
            const std::u16string wide = v.text
                ? glimmora::os::WideFromUtf8(std::string_view(v.text, v.extra))
                : std::u16string();
            // Allocated before pVar is written, so a lack of memory leaves it as it was. On
            // success the string is the caller's to free.
            const BSTR text = SysAllocStringLen(wide.c_str(), static_cast<UINT>(wide.size()));
            if (!text)
                return E_OUTOFMEMORY;
            pVar->vt = VT_BSTR;
            pVar->bstrVal = text;
            return S_OK;
        }
        case PVK_UINT32:
            pVar->vt = VT_UI4;
            pVar->ulVal = v.value;
            return S_OK;
        case PVK_BOOL:
            pVar->vt = VT_BOOL;
            // Turns the stored 1 into VARIANT_TRUE, which is -1.
            pVar->boolVal = (v.value & 0xFF) ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        case PVK_UINT16:
            pVar->vt = VT_UI2;
            pVar->uiVal = static_cast<USHORT>(v.value);
            return S_OK;
        case PVK_UINT8:
            pVar->vt = VT_UI1;
            pVar->bVal = static_cast<BYTE>(v.value);
            return S_OK;
        case PVK_DOUBLE:
            pVar->vt = VT_R8;
            pVar->dblVal = DoubleFromValue(v);
            return S_OK;
        case PVK_FLOAT:
            pVar->vt = VT_R4;
            pVar->fltVal = FloatFromBits(v.value);
            return S_OK;
        case PVK_INT32:
            pVar->vt = VT_I4;
            pVar->lVal = static_cast<LONG>(v.value);
            return S_OK;
        case PVK_INT16:
            pVar->vt = VT_I2;
            // The step through WORD and SHORT restores the sign: a stored 0x0000FFFF becomes -1
            // again.
            pVar->iVal = static_cast<SHORT>(static_cast<WORD>(v.value));
            return S_OK;
        case PVK_INT8:
            pVar->vt = VT_I1;
            // Likewise, 0x000000FB becomes -5.
            pVar->cVal = static_cast<CHAR>(static_cast<BYTE>(v.value));
            return S_OK;
        case PVK_UINT:
            pVar->vt = VT_UINT;
            pVar->uintVal = v.value;
            return S_OK;
        case PVK_INT:
            pVar->vt = VT_INT;
            pVar->intVal = static_cast<INT>(v.value);
            return S_OK;
        default:
            // The name exists, but its kind has no VARIANT type; pVar is left unchanged.
            return E_FAIL;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CPropertySet::Write(LPCOLESTR pszPropName, VARIANT* pVar)
{
    if (!pszPropName || !pVar)
        return E_INVALIDARG;
    try {
        const std::string name = glimmora::os::Utf8FromWide(pszPropName);
        // The converted name is local to this call, which is enough because the table makes its
        // own copy of a new key. A VARIANT type without a kind gives E_FAIL and leaves an entry of
        // that name alone.
        return StoreVariant(m_names, name.c_str(), pVar);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace

bool SamePropertyValue(const PropertyValue* a, const PropertyValue* b)
{
    // Two null values are equal; a null and a real one are not.
    if (!a || !b)
        return a == b;
    // Equal numbers of different kinds differ: 5 as PVK_UINT32 is not 5 as PVK_INT32.
    if (a->kind != b->kind)
        return false;
    switch (a->kind) {
    case PVK_TEXT:
    case PVK_BINARY: {
        const DWORD n = a->BufferLength();
        // Comparing lengths first keeps memcmp within both blocks.
        if (n != b->BufferLength())
            return false;
        const void* pa = a->kind == PVK_TEXT ? static_cast<const void*>(a->text) : a->binary;
        const void* pb = b->kind == PVK_TEXT ? static_cast<const void*>(b->text) : b->binary;
        // Empty values may have null pointers, which memcmp must not be given even for 0 bytes.
        return n == 0 || std::memcmp(pa, pb, n) == 0;
    }
    case PVK_PROPERTY_SET:
        // SamePropertySet calls through both pointers, so null sets are settled here.
        if (!a->set || !b->set)
            return a->set == b->set;
        return SamePropertySet(a->set, b->set);
    case PVK_UNKNOWN:
        // Identity of the pointers decides; the objects themselves are not asked.
        return a->unknown == b->unknown;
    case PVK_EMPTY:
        return true;
    default:
        // Scalars are compared as bits, with extra holding the upper half of 64-bit kinds. So 0.0
        // and -0.0 differ as doubles, while two NaNs with the same bits are equal.
        return a->value == b->value && a->extra == b->extra;
    }
}

bool SamePropertySet(IPropertySet* a, IPropertySet* b)
{
    // Equal counts make one direction enough: keys are unique within a table, so when all of a's
    // keys are found in b, b has no room for others. Both pointers must be valid.
    if (a->GetIdCount() != b->GetIdCount() || a->GetNameCount() != b->GetNameCount()
        || a->GetListCount() != b->GetListCount())
        return false;
    WORD id;
    CString name;
    PropertyValue* va;
    PropertyValue* vb;
    for (POSITION pos = a->GetFirstIdPosition(); pos;) {
        a->GetNextById(pos, id, va);
        // Looked up by key instead of walking both sets side by side, because equal sets may
        // enumerate in different orders. A key with a null value is found too, and matches another
        // null.
        if (!b->GetValueById(id, &vb) || !SamePropertyValue(va, vb))
            return false;
    }
    for (POSITION pos = a->GetFirstNamePosition(); pos;) {
        a->GetNextByName(pos, name, va);
        if (!b->GetValueByName(name, &vb) || !SamePropertyValue(va, vb))
            return false;
    }
    // In the list the order counts: the same values at other positions make the sets differ.
    for (INT_PTR i = 0; i < a->GetListCount(); ++i) {
        a->GetAt(i, &va);
        b->GetAt(i, &vb);
        if (!SamePropertyValue(va, vb))
            return false;
    }
    return true;
}

HRESULT CreatePropertySet(IPropertySet** ppSet)
{
    if (!ppSet)
        return E_INVALIDARG;
    *ppSet = nullptr;
    // The out pointer is already null at this point, so a failed allocation leaves the caller
    // without a stale pointer.
    CPropertySet* set = new (std::nothrow) CPropertySet;
    if (!set)
        return E_OUTOFMEMORY;
    *ppSet = set; // the creation reference: count 1
    return S_OK;
}
