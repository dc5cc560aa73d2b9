// property_set/property_set_form.cpp
//
// The stored form of a property set. Little-endian, no padding:
//
//   magic "KDDC" | DWORD version 0
//   DWORD id count   | per id:   WORD id, value
//   DWORD name count | per name: DWORD length n, n bytes (no NUL), value
//   DWORD list count | per position: value
//
// A value is WORD 0xFFFF alone (no value), or WORD kind and its payload:
//
//   kind                          payload
//   0                             none
//   1 text, 10 binary             DWORD n, n bytes
//   2, 12, 0x1002, 0x2002, 0x3002 DWORD
//   5, 8, 0x1008                  BYTE
//   7, 0x1007                     WORD
//   9, 11                         DWORD low, DWORD high
//   4 nested set                  BYTE 0 (null), or BYTE 1 and the nested form
//   3, 6, any other               none exists: writers refuse the set, readers the form
//
// Tables are written in their enumeration order; readers accept any order. Readers trust no
// count or length: each is bounded by the bytes that really follow (a memory block's end; a
// stream's data, read in bounded chunks), nesting is bounded by kMaxPropertySetNesting, and
// damage gives an error, never a read past the data.
#include "property_set/internal/property_set_form.h"
#include "platform/ole/com_ptr.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace property_set_form {
namespace {

const BYTE kMagic[4] = { 'K', 'D', 'D', 'C' };
constexpr DWORD kVersion = 0;
constexpr size_t kStreamChunk = 64 * 1024; // a stream's long text arrives in chunks this big

#define RETURN_IF_FAILED(expr)                                                                     \
    do {                                                                                           \
        const HRESULT hr_ = (expr);                                                                \
        if (FAILED(hr_))                                                                           \
            return hr_;                                                                            \
    } while (0)

// ---- sinks: where the writer's bytes go

class StreamSink {
public:
    explicit StreamSink(IStream* pStream)
        : m_pStream(pStream)
    {
    }
    HRESULT Put(const void* pv, ULONG cb)
    {
        ULONG written = 0;
        RETURN_IF_FAILED(m_pStream->Write(pv, cb, &written));
        return written == cb ? S_OK : STG_E_MEDIUMFULL; // a short write is no success
    }

private:
    IStream* m_pStream;
};

class MemorySink {
public:
    MemorySink(BYTE*& rpCursor, const BYTE* pEnd)
        : m_rpCursor(rpCursor)
        , m_pEnd(pEnd)
    {
    }
    HRESULT Put(const void* pv, ULONG cb)
    {
        // The writer measured first; running out here is our own fault.
        GLIMMORA_ASSERT(static_cast<size_t>(m_pEnd - m_rpCursor) >= cb);
        if (static_cast<size_t>(m_pEnd - m_rpCursor) < cb)
            return E_FAIL;
        std::memcpy(m_rpCursor, pv, cb);
        m_rpCursor += cb;
        return S_OK;
    }

private:
    BYTE*& m_rpCursor;
    const BYTE* m_pEnd;
};

template <class Sink> HRESULT PutByte(Sink& sink, BYTE b)
{
    return sink.Put(&b, 1);
}
template <class Sink> HRESULT PutWord(Sink& sink, WORD w)
{
    const BYTE bytes[2] = { static_cast<BYTE>(w), static_cast<BYTE>(w >> 8) };
    return sink.Put(bytes, 2);
}
template <class Sink> HRESULT PutDword(Sink& sink, DWORD d)
{
    const BYTE bytes[4] = { static_cast<BYTE>(d), static_cast<BYTE>(d >> 8),
        static_cast<BYTE>(d >> 16), static_cast<BYTE>(d >> 24) };
    return sink.Put(bytes, 4);
}

// ---- sources: where the reader's bytes come from

class StreamSource {
public:
    explicit StreamSource(IStream* pStream)
        : m_pStream(pStream)
    {
    }
    // Exactly cb bytes, or the stream's error, or E_FAIL for a short read.
    HRESULT Get(void* pv, ULONG cb)
    {
        ULONG read = 0;
        RETURN_IF_FAILED(m_pStream->Read(pv, cb, &read));
        return read == cb ? S_OK : E_FAIL;
    }
    // n bytes into scratch; the buffer grows only as the bytes arrive, so a damaged length
    // costs no more memory than the stream really holds.
    HRESULT GetBlock(DWORD n, const BYTE*& rpData, std::vector<BYTE>& scratch)
    {
        scratch.clear();
        size_t got = 0;
        while (got < n) {
            const size_t chunk = std::min<size_t>(n - got, kStreamChunk);
            scratch.resize(got + chunk);
            RETURN_IF_FAILED(Get(scratch.data() + got, static_cast<ULONG>(chunk)));
            got += chunk;
        }
        rpData = scratch.data();
        return S_OK;
    }

private:
    IStream* m_pStream;
};

class MemorySource {
public:
    MemorySource(const BYTE*& rpCursor, const BYTE* pEnd)
        : m_rpCursor(rpCursor)
        , m_pEnd(pEnd)
    {
    }
    HRESULT Get(void* pv, ULONG cb)
    {
        if (Remaining() < cb)
            return E_FAIL;
        std::memcpy(pv, m_rpCursor, cb);
        m_rpCursor += cb;
        return S_OK;
    }
    // The bytes stay in the block: no copy, and no allocation for a length beyond its end.
    HRESULT GetBlock(DWORD n, const BYTE*& rpData, std::vector<BYTE>&)
    {
        if (Remaining() < n)
            return E_FAIL;
        rpData = m_rpCursor;
        m_rpCursor += n;
        return S_OK;
    }

private:
    size_t Remaining() const { return static_cast<size_t>(m_pEnd - m_rpCursor); }

    const BYTE*& m_rpCursor;
    const BYTE* m_pEnd;
};

template <class Source> HRESULT GetByte(Source& src, BYTE& b)
{
    return src.Get(&b, 1);
}
template <class Source> HRESULT GetWord(Source& src, WORD& w)
{
    BYTE bytes[2];
    RETURN_IF_FAILED(src.Get(bytes, 2));
    w = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
    return S_OK;
}
template <class Source> HRESULT GetDword(Source& src, DWORD& d)
{
    BYTE bytes[4];
    RETURN_IF_FAILED(src.Get(bytes, 4));
    d = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8)
        | (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return S_OK;
}

// ---- measuring and checking

// Every value has a stored form and no nested set lies deeper than the limit.
bool IsStorable(IPropertySet& set, int depth);

bool IsStorableValue(const PropertyValue* pValue, int depth)
{
    if (!pValue)
        return true;
    if (!IsStorableKind(pValue->kind))
        return false;
    if (pValue->kind != PVK_PROPERTY_SET || !pValue->set)
        return true;
    return depth < kMaxPropertySetNesting && IsStorable(*pValue->set, depth + 1);
}

bool IsStorable(IPropertySet& set, int depth)
{
    WORD id;
    CString name;
    PropertyValue* pValue;
    for (POSITION pos = set.GetFirstIdPosition(); pos;) {
        set.GetNextById(pos, id, pValue);
        if (!IsStorableValue(pValue, depth))
            return false;
    }
    for (POSITION pos = set.GetFirstNamePosition(); pos;) {
        set.GetNextByName(pos, name, pValue);
        if (!IsStorableValue(pValue, depth))
            return false;
    }
    for (INT_PTR i = 0, n = set.GetListCount(); i < n; ++i) {
        set.GetAt(i, &pValue);
        if (!IsStorableValue(pValue, depth))
            return false;
    }
    return true;
}

ULONGLONG SetSize(IPropertySet& set, int depth);

ULONGLONG ValueSize(const PropertyValue* pValue, int depth)
{
    if (!pValue)
        return 2;
    switch (pValue->kind) {
    case PVK_TEXT:
    case PVK_BINARY:
        return 2 + 4 + static_cast<ULONGLONG>(pValue->BufferLength());
    case PVK_UINT32:
    case PVK_FLOAT:
    case PVK_INT32:
    case PVK_UINT:
    case PVK_INT:
        return 2 + 4;
    case PVK_UINT16:
    case PVK_INT16:
        return 2 + 2;
    case PVK_BOOL:
    case PVK_UINT8:
    case PVK_INT8:
        return 2 + 1;
    case PVK_INT64:
    case PVK_DOUBLE:
        return 2 + 8;
    case PVK_PROPERTY_SET:
        if (!pValue->set || depth >= kMaxPropertySetNesting)
            return 2 + 1;
        return 2 + 1 + SetSize(*pValue->set, depth + 1);
    default: // empty, and the kinds without a stored form
        return 2;
    }
}

ULONGLONG SetSize(IPropertySet& set, int depth)
{
    ULONGLONG size = 12;
    WORD id;
    CString name;
    PropertyValue* pValue;
    for (POSITION pos = set.GetFirstIdPosition(); pos;) {
        set.GetNextById(pos, id, pValue);
        size += 2 + ValueSize(pValue, depth);
    }
    size += 4;
    for (POSITION pos = set.GetFirstNamePosition(); pos;) {
        set.GetNextByName(pos, name, pValue);
        size += 4 + static_cast<ULONGLONG>(name.GetLength()) + ValueSize(pValue, depth);
    }
    size += 4;
    for (INT_PTR i = 0, n = set.GetListCount(); i < n; ++i) {
        set.GetAt(i, &pValue);
        size += ValueSize(pValue, depth);
    }
    return size;
}

// ---- writing

template <class Sink> HRESULT WriteSet(IPropertySet& set, Sink& sink, int depth);

template <class Sink> HRESULT WriteValue(const PropertyValue* pValue, Sink& sink, int depth)
{
    if (!pValue)
        return PutWord(sink, kNullValueMark);
    const PropertyValue& v = *pValue;
    if (!IsStorableKind(v.kind))
        return E_INVALIDARG;
    RETURN_IF_FAILED(PutWord(sink, v.kind));
    switch (v.kind) {
    case PVK_TEXT:
    case PVK_BINARY: {
        const DWORD n = v.BufferLength();
        RETURN_IF_FAILED(PutDword(sink, n));
        return n ? sink.Put(v.kind == PVK_TEXT ? static_cast<const void*>(v.text) : v.binary, n)
                 : S_OK;
    }
    case PVK_UINT32:
    case PVK_FLOAT:
    case PVK_INT32:
    case PVK_UINT:
    case PVK_INT:
        return PutDword(sink, v.value);
    case PVK_UINT16:
    case PVK_INT16:
        return PutWord(sink, static_cast<WORD>(v.value));
    case PVK_BOOL:
    case PVK_UINT8:
    case PVK_INT8:
        return PutByte(sink, static_cast<BYTE>(v.value));
    case PVK_INT64:
    case PVK_DOUBLE:
        RETURN_IF_FAILED(PutDword(sink, v.value));
        return PutDword(sink, v.extra);
    case PVK_PROPERTY_SET:
        if (!v.set)
            return PutByte(sink, 0);
        if (depth >= kMaxPropertySetNesting)
            return E_INVALIDARG;
        RETURN_IF_FAILED(PutByte(sink, 1));
        return WriteSet(*v.set, sink, depth + 1);
    default: // PVK_EMPTY
        return S_OK;
    }
}

template <class Sink> HRESULT WriteSet(IPropertySet& set, Sink& sink, int depth)
{
    RETURN_IF_FAILED(sink.Put(kMagic, sizeof kMagic));
    RETURN_IF_FAILED(PutDword(sink, kVersion));

    WORD id;
    CString name;
    PropertyValue* pValue;
    RETURN_IF_FAILED(PutDword(sink, static_cast<DWORD>(set.GetIdCount())));
    for (POSITION pos = set.GetFirstIdPosition(); pos;) {
        set.GetNextById(pos, id, pValue);
        RETURN_IF_FAILED(PutWord(sink, id));
        RETURN_IF_FAILED(WriteValue(pValue, sink, depth));
    }
    RETURN_IF_FAILED(PutDword(sink, static_cast<DWORD>(set.GetNameCount())));
    for (POSITION pos = set.GetFirstNamePosition(); pos;) {
        set.GetNextByName(pos, name, pValue);
        const DWORD n = static_cast<DWORD>(name.GetLength());
        RETURN_IF_FAILED(PutDword(sink, n));
        RETURN_IF_FAILED(sink.Put(name.GetString(), n));
        RETURN_IF_FAILED(WriteValue(pValue, sink, depth));
    }
    const INT_PTR count = set.GetListCount();
    RETURN_IF_FAILED(PutDword(sink, static_cast<DWORD>(count)));
    for (INT_PTR i = 0; i < count; ++i) {
        set.GetAt(i, &pValue);
        RETURN_IF_FAILED(WriteValue(pValue, sink, depth));
    }
    return S_OK;
}

// ---- reading

template <class Source> HRESULT ReadSet(IPropertySet& set, Source& src, int depth);

// A new value object from the source, or null for the 0xFFFF mark. Kinds without a stored
// form, and a nested-set flag other than 0 or 1, are damage (E_INVALIDARG).
template <class Source>
HRESULT ReadValue(Source& src, int depth, std::vector<BYTE>& scratch, PropertyValue*& rpValue)
{
    rpValue = nullptr;
    WORD kind;
    RETURN_IF_FAILED(GetWord(src, kind));
    if (kind == kNullValueMark)
        return S_OK;
    if (!IsStorableKind(kind))
        return E_INVALIDARG;
    std::unique_ptr<PropertyValue> v(new (std::nothrow) PropertyValue);
    if (!v)
        return E_OUTOFMEMORY;

    switch (kind) {
    case PVK_TEXT:
    case PVK_BINARY: {
        DWORD n;
        RETURN_IF_FAILED(GetDword(src, n));
        const BYTE* data = nullptr;
        RETURN_IF_FAILED(src.GetBlock(n, data, scratch));
        const BOOL built = kind == PVK_TEXT ? v->SetText(reinterpret_cast<LPCSTR>(data), n)
                                            : v->SetBinary(data, n);
        if (!built)
            return E_OUTOFMEMORY;
        break;
    }
    case PVK_UINT32:
    case PVK_FLOAT:
    case PVK_INT32:
    case PVK_UINT:
    case PVK_INT: {
        DWORD d;
        RETURN_IF_FAILED(GetDword(src, d));
        v->SetScalar(kind, d);
        break;
    }
    case PVK_UINT16:
    case PVK_INT16: {
        WORD w;
        RETURN_IF_FAILED(GetWord(src, w));
        v->SetScalar(kind, w);
        break;
    }
    case PVK_BOOL:
    case PVK_UINT8:
    case PVK_INT8: {
        BYTE b;
        RETURN_IF_FAILED(GetByte(src, b));
        v->SetScalar(kind, b);
        break;
    }
    case PVK_INT64:
    case PVK_DOUBLE: {
        DWORD low, high;
        RETURN_IF_FAILED(GetDword(src, low));
        RETURN_IF_FAILED(GetDword(src, high));
        v->SetScalar(kind, low, high);
        break;
    }
    case PVK_PROPERTY_SET: {
        BYTE flag;
        RETURN_IF_FAILED(GetByte(src, flag));
        v->SetPropertySet(nullptr);
        if (flag == 0)
            break;
        if (flag != 1 || depth >= kMaxPropertySetNesting)
            return E_INVALIDARG;
        ComPtr<IPropertySet> nested;
        RETURN_IF_FAILED(CreatePropertySet(nested.GetAddressOf()));
        RETURN_IF_FAILED(ReadSet(*nested, src, depth + 1));
        v->set = nested.Detach(); // the value's union holds its reference
        break;
    }
    default: // PVK_EMPTY
        v->SetScalar(PVK_EMPTY, 0);
        break;
    }
    rpValue = v.release();
    return S_OK;
}

template <class Source> HRESULT ReadSet(IPropertySet& set, Source& src, int depth)
{
    BYTE magic[sizeof kMagic];
    RETURN_IF_FAILED(src.Get(magic, sizeof magic));
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0)
        return E_INVALIDARG;
    DWORD version;
    RETURN_IF_FAILED(GetDword(src, version));
    if (version != kVersion)
        return E_INVALIDARG;

    std::vector<BYTE> scratch;
    PropertyValue* pValue;
    DWORD count;
    RETURN_IF_FAILED(GetDword(src, count));
    for (DWORD i = 0; i < count; ++i) {
        WORD id;
        RETURN_IF_FAILED(GetWord(src, id));
        RETURN_IF_FAILED(ReadValue(src, depth, scratch, pValue));
        if (!set.SetValueById(id, pValue))
            return E_OUTOFMEMORY;
    }

    RETURN_IF_FAILED(GetDword(src, count));
    for (DWORD i = 0; i < count; ++i) {
        DWORD n;
        RETURN_IF_FAILED(GetDword(src, n));
        const BYTE* data = nullptr;
        RETURN_IF_FAILED(src.GetBlock(n, data, scratch));
        // A name is a NUL-terminated string in the set: a NUL inside is damage, which would
        // otherwise merge two names into one.
        if (n && std::memchr(data, 0, n))
            return E_INVALIDARG;
        const std::string name(reinterpret_cast<const char*>(data), n);
        RETURN_IF_FAILED(ReadValue(src, depth, scratch, pValue));
        if (!set.SetValueByName(name.c_str(), pValue))
            return E_OUTOFMEMORY;
    }

    // The list grows position by position as values arrive (a damaged count allocates
    // nothing), and positions the set held beyond the new count are freed at the end.
    RETURN_IF_FAILED(GetDword(src, count));
    for (DWORD i = 0; i < count; ++i) {
        RETURN_IF_FAILED(ReadValue(src, depth, scratch, pValue));
        if (!set.SetAt(static_cast<INT_PTR>(i), pValue))
            return E_OUTOFMEMORY;
    }
    for (INT_PTR last = set.GetListCount() - 1; last >= static_cast<INT_PTR>(count); --last)
        set.RemoveAt(last);
    return S_OK;
}

} // namespace

HRESULT Save(IPropertySet& set, IStream* pStream)
{
    if (!pStream)
        return E_INVALIDARG;
    try {
        if (!IsStorable(set, 0))
            return E_INVALIDARG;
        StreamSink sink(pStream);
        return WriteSet(set, sink, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT Load(IPropertySet& set, IStream* pStream)
{
    if (!pStream)
        return E_INVALIDARG;
    try {
        StreamSource src(pStream);
        return ReadSet(set, src, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

ULONGLONG SaveSize(IPropertySet& set)
{
    try {
        return SetSize(set, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

bool SaveToMemory(IPropertySet& set, BYTE*& rpCursor, const BYTE* pEnd)
{
    if (!rpCursor || !pEnd || pEnd < rpCursor)
        return false;
    try {
        if (!IsStorable(set, 0))
            return false;
        if (SetSize(set, 0) > static_cast<ULONGLONG>(pEnd - rpCursor))
            return false;
        MemorySink sink(rpCursor, pEnd);
        return SUCCEEDED(WriteSet(set, sink, 0));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool LoadFromMemory(IPropertySet& set, const BYTE*& rpCursor, const BYTE* pEnd)
{
    if (!rpCursor || !pEnd || pEnd < rpCursor)
        return false;
    try {
        MemorySource src(rpCursor, pEnd);
        return SUCCEEDED(ReadSet(set, src, 0));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace property_set_form
