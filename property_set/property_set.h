// property_set/property_set.h
//
// IPropertySet: the typed property set that carries the parameters of image functions and
// selection shapes, the edit history's settings and the slideshows' named settings. A set
// holds three independent collections of PropertyValues: by 16-bit id, by name (8-bit,
// case-sensitive, byte for byte) and an ordered list. It stores itself in the "KDDC" form
// (property_set_form.cpp) and answers IPropertyBag for its named values.
//
// Ownership: a value object handed to SetValueById, SetValueByName, InsertFirst, Append,
// InsertAt or SetAt belongs to the set from then on, also when the call fails (the set then
// deletes it); one handed out by DetachById, DetachByName or DetachAt belongs to the caller,
// who deletes it. Getters hand out the stored object itself.
//
// The two tables enumerate bucket by bucket (17 buckets: ids by (id * 0x10001) % 17, names
// by the framework's string hash % 17), newest first within a bucket; replacing a key's value
// keeps its place. That order decides the bytes of the stored form.
//
// Not thread-safe apart from AddRef and Release.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/ole/stream.h"
#include "platform/ole/variant.h"
#include "property_set/property_value.h"

// Nested sets are followed at most this deep when copying, saving and loading; deeper ones
// are refused (a set holding itself would otherwise recurse until the stack ends).
constexpr int kMaxPropertySetNesting = 32;

struct IPropertySet : public IUnknown {
    // ---- whole set
    STDMETHOD_(void, Clear)() PURE; // frees every value: id table, name table, list
    STDMETHOD_(void, CopyFromIfAny)(IPropertySet* pSource) PURE; // null: nothing
    // Clear, then deep copies of the source's ids, names and list. Copying from itself
    // changes nothing.
    STDMETHOD_(void, CopyFrom)(IPropertySet* pSource) PURE;
    STDMETHOD_(IPropertySet*, Clone)() PURE; // count 1, or null
    // The stored form at the stream's position. Load adds to what the set holds; entries read
    // before an error stay. Save writes nothing when a value cannot be stored (E_INVALIDARG).
    STDMETHOD(Load)(IStream* pStream) PURE;
    STDMETHOD(Save)(IStream* pStream) PURE;
    // The same, through a forwarding stream wrapped around pStream.
    STDMETHOD(LoadFromStreamProxy)(IStream* pStream) PURE;
    STDMETHOD(SaveToStreamProxy)(IStream* pStream) PURE;
    // The exact number of bytes the memory writers write.
    STDMETHOD_(DWORD, GetSaveSize)() PURE;
    // Memory writers: FALSE, writing nothing, when the block is smaller than GetSaveSize or a
    // value cannot be stored. The cursor form moves *ppCursor past the bytes written.
    STDMETHOD_(BOOL, SaveToMemory)(BYTE* pBuffer, DWORD cbBuffer) PURE;
    STDMETHOD_(BOOL, SaveToMemoryAt)(BYTE** ppCursor, const BYTE* pEnd) PURE;
    // Memory readers: FALSE for a wrong magic or version, a form cut short by the end of the
    // block, or damaged contents; never read past the block. The cursor form moves *ppCursor
    // past what was read (the magic, or magic and version, on a mismatch of those).
    STDMETHOD_(BOOL, LoadFromMemory)(const BYTE* pBuffer, DWORD cbBuffer) PURE;
    STDMETHOD_(BOOL, LoadFromMemoryAt)(const BYTE** ppCursor, const BYTE* pEnd) PURE;

    // ---- id table
    STDMETHOD_(INT_PTR, GetIdCount)() PURE;
    STDMETHOD_(BOOL, SetValueById)(WORD id, PropertyValue* pValue) PURE; // null allowed
    STDMETHOD_(BOOL, SetVariantById)(WORD id, const VARIANT* pVar) PURE;
    STDMETHOD_(BOOL, SetUInt32ById)(WORD id, DWORD value) PURE;
    STDMETHOD_(BOOL, SetUInt16ById)(WORD id, WORD value) PURE;
    STDMETHOD_(BOOL, SetUInt8ById)(WORD id, BYTE value) PURE;
    // nLength -1 (or any negative length) takes the text up to its NUL; a null text is the
    // empty text whatever the length.
    STDMETHOD_(BOOL, SetStringById)(WORD id, LPCSTR pText, int nLength) PURE;
    STDMETHOD_(BOOL, SetBoolById)(WORD id, BOOL value) PURE;
    // The bytes from the stream's position to its end, read with a single call.
    STDMETHOD_(BOOL, SetBinaryFromStreamById)(WORD id, IStream* pStream) PURE;
    STDMETHOD_(BOOL, SetBinaryById)(WORD id, const void* pBytes, DWORD cbSize) PURE;
    STDMETHOD_(BOOL, SetInt64ById)(WORD id, DWORD low, DWORD high) PURE;
    STDMETHOD_(BOOL, SetDoubleById)(WORD id, double value) PURE;
    STDMETHOD_(BOOL, SetFloatById)(WORD id, float value) PURE;
    // TRUE when the id is present; *ppValue is the stored object (may be null).
    STDMETHOD_(BOOL, GetValueById)(WORD id, PropertyValue** ppValue) PURE;
    // Getters succeed only for a value of exactly their kind; otherwise 0, 0.0, null, or an
    // emptied output and FALSE.
    STDMETHOD_(DWORD, GetUInt32ById)(WORD id) PURE;
    STDMETHOD_(BOOL, TryGetUInt32ById)(WORD id, DWORD* pValue) PURE;
    STDMETHOD_(WORD, GetUInt16ById)(WORD id) PURE;
    STDMETHOD_(BOOL, TryGetUInt16ById)(WORD id, WORD* pValue) PURE;
    STDMETHOD_(BOOL, TryGetUInt8ById)(WORD id, BYTE* pValue) PURE;
    // The stored text; when missing, of another kind or without a buffer: "" with
    // bEmptyWhenMissing, else null.
    STDMETHOD_(LPCSTR, GetStringById)(WORD id, BOOL bEmptyWhenMissing) PURE;
    STDMETHOD_(BOOL, TryGetStringById)(WORD id, CString& rValue) PURE;
    STDMETHOD_(BOOL, TryGetBoolById)(WORD id, BOOL* pValue) PURE;
    STDMETHOD_(BOOL, WriteBinaryToStreamById)(WORD id, IStream* pStream) PURE;
    // A new memory stream holding the block, at its start; *ppStream null on failure.
    STDMETHOD_(BOOL, GetBinaryAsStreamById)(WORD id, IStream** ppStream) PURE;
    // Zero-fills the whole buffer, then copies min(cbSize, block size) bytes.
    STDMETHOD_(BOOL, GetBinaryById)(WORD id, void* pBuffer, DWORD cbSize) PURE;
    STDMETHOD_(LONGLONG, GetInt64ById)(WORD id) PURE;
    STDMETHOD_(BOOL, TryGetInt64ById)(WORD id, LONGLONG* pValue) PURE;
    STDMETHOD_(double, GetDoubleById)(WORD id) PURE;
    STDMETHOD_(BOOL, TryGetDoubleById)(WORD id, double* pValue) PURE;
    STDMETHOD_(BOOL, TryGetFloatById)(WORD id, float* pValue) PURE;
    STDMETHOD_(BOOL, DetachById)(WORD id, PropertyValue** ppValue) PURE;
    STDMETHOD_(BOOL, RemoveById)(WORD id) PURE;
    // Null when the table is empty. GetNextById returns the entry at rPosition and moves it
    // on (null after the last); removing the entry just returned is allowed.
    STDMETHOD_(POSITION, GetFirstIdPosition)() PURE;
    STDMETHOD_(void, GetNextById)(POSITION& rPosition, WORD& rId, PropertyValue*& rpValue) PURE;
    STDMETHOD_(void, RemoveAllIds)() PURE;

    // ---- name table (the same rules; a null name is refused)
    STDMETHOD_(INT_PTR, GetNameCount)() PURE;
    STDMETHOD_(BOOL, SetValueByName)(LPCSTR pName, PropertyValue* pValue) PURE;
    STDMETHOD_(BOOL, SetVariantByName)(LPCSTR pName, const VARIANT* pVar) PURE;
    STDMETHOD_(BOOL, SetUInt32ByName)(LPCSTR pName, DWORD value) PURE;
    STDMETHOD_(BOOL, SetUInt16ByName)(LPCSTR pName, WORD value) PURE;
    STDMETHOD_(BOOL, SetUInt8ByName)(LPCSTR pName, BYTE value) PURE;
    STDMETHOD_(BOOL, SetStringByName)(LPCSTR pName, LPCSTR pText, int nLength) PURE;
    STDMETHOD_(BOOL, SetBoolByName)(LPCSTR pName, BOOL value) PURE;
    STDMETHOD_(BOOL, SetBinaryByName)(LPCSTR pName, const void* pBytes, DWORD cbSize) PURE;
    STDMETHOD_(BOOL, SetInt64ByName)(LPCSTR pName, DWORD low, DWORD high) PURE;
    STDMETHOD_(BOOL, SetDoubleByName)(LPCSTR pName, double value) PURE;
    STDMETHOD_(BOOL, SetFloatByName)(LPCSTR pName, float value) PURE;
    STDMETHOD_(BOOL, SetInt8ByName)(LPCSTR pName, CHAR value) PURE;
    STDMETHOD_(BOOL, SetInt16ByName)(LPCSTR pName, SHORT value) PURE;
    STDMETHOD_(BOOL, SetIntByName)(LPCSTR pName, INT value) PURE;
    STDMETHOD_(BOOL, SetUIntByName)(LPCSTR pName, UINT value) PURE;
    STDMETHOD_(BOOL, SetInt32ByName)(LPCSTR pName, LONG value) PURE;
    STDMETHOD_(BOOL, GetValueByName)(LPCSTR pName, PropertyValue** ppValue) PURE;
    STDMETHOD_(BOOL, TryGetUInt32ByName)(LPCSTR pName, DWORD* pValue) PURE;
    STDMETHOD_(BOOL, TryGetUInt16ByName)(LPCSTR pName, WORD* pValue) PURE;
    STDMETHOD_(BOOL, TryGetUInt8ByName)(LPCSTR pName, BYTE* pValue) PURE;
    STDMETHOD_(BOOL, TryGetStringByName)(LPCSTR pName, CString& rValue) PURE;
    STDMETHOD_(BOOL, TryGetBoolByName)(LPCSTR pName, BOOL* pValue) PURE;
    STDMETHOD_(BOOL, GetBinaryByName)(LPCSTR pName, void* pBuffer, DWORD cbSize) PURE;
    STDMETHOD_(BOOL, TryGetInt64ByName)(LPCSTR pName, LONGLONG* pValue) PURE;
    STDMETHOD_(BOOL, TryGetDoubleByName)(LPCSTR pName, double* pValue) PURE;
    STDMETHOD_(BOOL, TryGetFloatByName)(LPCSTR pName, float* pValue) PURE;
    STDMETHOD_(BOOL, DetachByName)(LPCSTR pName, PropertyValue** ppValue) PURE;
    STDMETHOD_(BOOL, RemoveByName)(LPCSTR pName) PURE;
    STDMETHOD_(POSITION, GetFirstNamePosition)() PURE;
    STDMETHOD_(void, GetNextByName)
    (POSITION& rPosition, CString& rName, PropertyValue*& rpValue) PURE;
    STDMETHOD_(void, RemoveAllNames)() PURE;

    // ---- list
    // The array's SetSize (nGrowBy -1 keeps the growth step): new positions hold null;
    // positions beyond the new count are dropped without freeing their values.
    STDMETHOD_(BOOL, SetListSize)(INT_PTR nNewSize, INT_PTR nGrowBy) PURE;
    STDMETHOD_(INT_PTR, GetListCount)() PURE;
    STDMETHOD_(BOOL, InsertFirst)(PropertyValue* pValue) PURE;
    STDMETHOD_(BOOL, Append)(PropertyValue* pValue) PURE;
    // An index beyond the end grows the list with null positions first.
    STDMETHOD_(BOOL, InsertAt)(INT_PTR nIndex, PropertyValue* pValue) PURE;
    // Frees the value at nIndex and stores pValue; beyond the end the list grows.
    STDMETHOD_(BOOL, SetAt)(INT_PTR nIndex, PropertyValue* pValue) PURE;
    STDMETHOD_(BOOL, GetAt)(INT_PTR nIndex, PropertyValue** ppValue) PURE;
    STDMETHOD_(BOOL, DetachAt)(INT_PTR nIndex, PropertyValue** ppValue) PURE;
    STDMETHOD_(BOOL, RemoveAt)(INT_PTR nIndex) PURE;
    // Holds its place in the interface; no caller. Does nothing and returns FALSE.
    STDMETHOD_(BOOL, ReservedListOperation)(INT_PTR nArgument) PURE;
    STDMETHOD_(void, RemoveAllList)() PURE;

protected:
    // Frees every value of all three collections; reached only through Release.
    virtual ~IPropertySet() = default;
};
using LPPROPERTYSET = IPropertySet*;

// Deep equality: the same ids and names with equal values, and the lists equal position by
// position; the order of the id and name tables does not count. Nested sets compare deeply,
// interface values by identity. Two null values are equal, a null and a value are not.
bool SamePropertySet(IPropertySet* a, IPropertySet* b);
bool SamePropertyValue(const PropertyValue* a, const PropertyValue* b);

// A new empty set with one reference. E_INVALIDARG for a null out pointer; E_OUTOFMEMORY.
HRESULT CreatePropertySet(IPropertySet** ppSet);
