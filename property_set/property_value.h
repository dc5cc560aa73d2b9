// property_set/property_value.h
//
// PropertyValue: one tagged value of a property set (kind, value, extra) and the kind codes,
// which are also the codes of the stored form. The value owns what it points at: a text or
// binary buffer (allocated with new[]), one reference to an interface or to a nested set.
// Deleting a value clears it; copying is deep (a nested set is cloned, never shared).
#pragma once

#include "platform/ole/unknown.h"

struct IPropertySet;

// Kind codes. The signed kinds add 0x1000 to the unsigned code, the machine-integer kinds
// 0x2000 and 0x3000 to kind 2.
enum PropertyKind : WORD {
    PVK_EMPTY = 0,
    PVK_TEXT = 1, // owned buffer of extra + 1 bytes, NUL-terminated; extra = length
    PVK_UINT32 = 2,
    PVK_UNKNOWN = 3, // interface reference; never stored
    PVK_PROPERTY_SET = 4, // nested set (may be null)
    PVK_BOOL = 5, // low byte, 0 false
    PVK_RESERVED6 = 6, // never produced, never stored
    PVK_UINT16 = 7,
    PVK_UINT8 = 8,
    PVK_INT64 = 9, // value = low word, extra = high word
    PVK_BINARY = 10, // owned buffer (may be null); extra = size in bytes
    PVK_DOUBLE = 11, // value = low word, extra = high word
    PVK_FLOAT = 12,
    PVK_INT32 = 0x1002,
    PVK_INT16 = 0x1007,
    PVK_INT8 = 0x1008,
    PVK_UINT = 0x2002, // unsigned machine integer
    PVK_INT = 0x3002, // signed machine integer
};

// The stored form's mark for a key or list position without a value; never a kind.
constexpr WORD kNullValueMark = 0xFFFF;

struct PropertyValue {
    WORD kind = PVK_EMPTY;
    union {
        DWORD value; // scalar kinds: the low byte, word or whole word
        char* text = nullptr; // PVK_TEXT
        BYTE* binary; // PVK_BINARY
        IUnknown* unknown; // PVK_UNKNOWN
        IPropertySet* set; // PVK_PROPERTY_SET
    };
    DWORD extra = 0; // text length, binary size, or the high word of a 64-bit kind

    PropertyValue() = default;
    ~PropertyValue() { Clear(); }
    PropertyValue(const PropertyValue&) = delete;
    PropertyValue& operator=(const PropertyValue&) = delete;

    // Frees a buffer, releases a reference, and leaves PVK_EMPTY with value and extra 0.
    void Clear();
    // Clears this value, then copies source into it. A text gets its own buffer (a null
    // buffer becomes the empty text), a binary block its own buffer, an interface one more
    // reference, a nested set the set's Clone. FALSE when a buffer or clone cannot be made;
    // this value is then empty (a nested set: kind 4 with a null set).
    BOOL Copy(const PropertyValue& source);

    // Builders: clear, then take the new kind. They return FALSE (leaving PVK_EMPTY) when a
    // buffer cannot be allocated.
    void SetScalar(WORD newKind, DWORD low, DWORD high = 0);
    BOOL SetText(LPCSTR pText, DWORD length); // length bytes copied, a NUL appended
    BOOL SetBinary(const void* pBytes, DWORD size); // null or 0 gives a null buffer, size 0
    void SetUnknown(IUnknown* pUnknown); // AddRef'd
    void SetPropertySet(IPropertySet* pSet); // AddRef'd

    // The number of text or binary bytes the buffer really holds (0 for a null buffer).
    DWORD BufferLength() const;
};

// Whether a value of this kind has a stored form.
bool IsStorableKind(WORD kind);
