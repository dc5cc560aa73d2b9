// tests/storage/api/api_helpers.cpp
//
// Shortcuts for the storage library's interfaces; see api_helpers.h.
#include "tests/storage/api/api_helpers.h"

#include <cstring>
#include <random>
#include <vector>

namespace glimmora::test {

// Takes over the string: it is copied and then freed with CoTaskMemFree, so the caller must not
// touch the pointer again. Null gives an empty string.
std::string TakeName(char* name)
{
    if (!name)
        return {};
    std::string s(name);
    CoTaskMemFree(name);
    return s;
}

// The two 64-bit types fill i64; other types are cut to 32 bits, so 0x100000001 would be stored as
// 1.
TypedValue IntValue(DWORD type, LONGLONG v)
{
    TypedValue tv {};
    tv.type = type;
    if (type == STGVT_INT64 || type == STGVT_VALUE8)
        tv.i64 = v;
    else
        tv.i32 = static_cast<LONG>(v);
    return tv;
}

// Borrows the text without copying it, so it must outlive the value. The const_cast is there
// because the field is not const. Such a value must not end up in a ReadValue, whose destructor
// would free the text.
TypedValue TextValue(const char16_t* text)
{
    TypedValue tv {};
    tv.type = STGVT_TEXT;
    tv.text = const_cast<WCHAR*>(text);
    return tv;
}

// The block is borrowed, as in TextValue, and aux carries its length in bytes.
TypedValue BytesValue(const void* data, DWORD count)
{
    TypedValue tv {};
    tv.type = STGVT_BYTES;
    tv.aux = count;
    tv.data = static_cast<BYTE*>(const_cast<void*>(data));
    return tv;
}

// Adds no reference: the caller's own pointer has to keep the stream alive while the value is in
// use.
TypedValue StreamValue(IUnknown* pagedFile)
{
    TypedValue tv {};
    tv.type = STGVT_STREAM;
    tv.stream = pagedFile;
    return tv;
}

// The type decides what is freed, and a null pointer is skipped. Since out() hands out the same
// value without freeing it first, a ReadValue that already holds a text, bytes or a stream must
// not be used for a second read, or the first one leaks.
ReadValue::~ReadValue()
{
    if (m_v.type == STGVT_TEXT && m_v.text)
        CoTaskMemFree(m_v.text);
    else if (m_v.type == STGVT_BYTES && m_v.data)
        CoTaskMemFree(m_v.data);
    else if (m_v.type == STGVT_STREAM && m_v.stream)
        ComPtr<IUnknown>::Adopt(m_v.stream).Reset(); // the reference the read handed out
}

std::u16string ReadValue::Text() const
{
    if (m_v.type != STGVT_TEXT) {
        ADD_FAILURE() << "value type " << m_v.type << " is not text";
        return {};
    }
    if (!m_v.text) {
        ADD_FAILURE() << "a text value came without a text";
        return {};
    }
    return std::u16string(m_v.text);
}

std::string ReadValue::Bytes() const
{
    if (m_v.type != STGVT_BYTES) {
        ADD_FAILURE() << "value type " << m_v.type << " is not a byte block";
        return {};
    }
    // A block without data counts as empty and is no failure, whereas Text() reports a null text.
    if (!m_v.data)
        return {};
    return std::string(reinterpret_cast<const char*>(m_v.data), m_v.aux);
}

std::string ReadValue::StreamBytes() const
{
    if (m_v.type != STGVT_STREAM || !m_v.stream) {
        ADD_FAILURE() << "value type " << m_v.type << " is not a stream";
        return {};
    }
    ComPtr<IPageStream> view;
    if (FAILED(m_v.stream->QueryInterface(
            IID_IPageStream, reinterpret_cast<void**>(view.GetAddressOf())))
        || !view) {
        ADD_FAILURE() << "a stream value does not answer IPageStream";
        return {};
    }
    // ReadAll does not rewind, so reading begins wherever the view stands.
    return ReadAll(view.Get());
}

ComPtr<IStgElement> CreateStorageFile(const std::string& path, DWORD pageSize)
{
    ComPtr<IStgElement> root;
    const DWORD detail = kdStgCreateFile(path.c_str(), pageSize, root.ReleaseAndGetAddressOf());
    // The pointer is returned even after a failure and may then be null, so callers check it
    // before use.
    if (detail != 0 || !root)
        ADD_FAILURE() << "kdStgCreateFile(" << path << ") gave detail " << std::hex << detail;
    return root;
}

ComPtr<IStgElement> OpenStorageFile(const std::string& path, DWORD access, DWORD baseOffset)
{
    ComPtr<IStgElement> root;
    const DWORD detail
        = kdStgOpenFile(path.c_str(), access, baseOffset, root.ReleaseAndGetAddressOf());
    if (detail != 0 || !root)
        ADD_FAILURE() << "kdStgOpenFile(" << path << ") gave detail " << std::hex << detail;
    return root;
}

ComPtr<IStgElement> NewStorage(IStgElement* parent, const char* name, DWORD buckets, ULONGLONG* id)
{
    ComPtr<IStgElement> child;
    ULONGLONG newId = 0;
    // Starts at 1, so a call that leaves the detail unwritten is reported as a failure.
    DWORD detail = 1;
    if (!parent) {
        ADD_FAILURE() << "no parent for storage " << name;
        return child;
    }
    const HRESULT hr
        = parent->CreateStorage(name, buckets, child.ReleaseAndGetAddressOf(), &newId, &detail);
    if (hr != S_OK || detail != 0 || !child)
        ADD_FAILURE() << "CreateStorage(" << name << ") gave " << std::hex << hr << " detail "
                      << detail;
    // The id is handed over even when CreateStorage failed, and is 0 unless the call wrote one.
    // With a null parent the function has already returned and the caller's variable keeps its old
    // value.
    if (id)
        *id = newId;
    return child;
}

ULONGLONG NewStream(IStgElement* parent, const char* name, const std::string& bytes)
{
    ComPtr<IStgStream> stream;
    ULONGLONG id = 0;
    DWORD detail = 1;
    if (!parent) {
        ADD_FAILURE() << "no parent for stream " << name;
        return 0;
    }
    const HRESULT hr = parent->CreateStream(name, stream.ReleaseAndGetAddressOf(), &id, &detail);
    if (hr != S_OK || detail != 0 || !stream) {
        ADD_FAILURE() << "CreateStream(" << name << ") gave " << std::hex << hr << " detail "
                      << detail;
        // 0 stands for a stream that was not made. A failure while writing the bytes is reported
        // by RewriteStream, but the id still comes back.
        return 0;
    }
    RewriteStream(stream.Get(), bytes);
    return id;
}

// Writes through a view opened with FALSE, in a single call that must take all the bytes, and then
// commits on the stream rather than the view. Without the commit the view and its changes are
// simply let go.
void RewriteStream(IStgStream* stream, const std::string& bytes, bool commit)
{
    ComPtr<IPageStream> view;
    HRESULT hr = stream->OpenStream(view.ReleaseAndGetAddressOf(), FALSE);
    if (hr != S_OK || !view) {
        ADD_FAILURE() << "OpenStream for writing gave " << std::hex << hr;
        return;
    }
    DWORD written = 0;
    hr = view->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written);
    if (hr != S_OK || written != bytes.size())
        ADD_FAILURE() << "stream Write gave " << std::hex << hr << ", " << std::dec << written
                      << " of " << bytes.size() << " bytes";
    // Runs even when the Write above came up short, so one call can report two failures.
    if (commit && stream->Commit() != S_OK)
        ADD_FAILURE() << "stream Commit failed";
}

std::string ReadAll(IPageStream* view)
{
    std::string out;
    char buf[5000]; // not a multiple of any page's data area
    for (;;) {
        DWORD read = 0;
        if (view->Read(buf, sizeof buf, &read) != S_OK) {
            ADD_FAILURE() << "stream Read failed";
            break;
        }
        out.append(buf, read);
        // A short read marks the end. When the length is a multiple of the buffer, one more read
        // gives 0 bytes and ends the loop: 10000 bytes take reads of 5000, 5000 and 0.
        if (read < sizeof buf)
            break;
    }
    return out;
}

std::string ReadStream(IStgStream* stream)
{
    ComPtr<IPageStream> view;
    const HRESULT hr = stream->OpenStream(view.ReleaseAndGetAddressOf(), TRUE);
    if (hr != S_OK || !view) {
        ADD_FAILURE() << "OpenStream for reading gave " << std::hex << hr;
        return {};
    }
    return ReadAll(view.Get());
}

ComPtr<IStgStream> OpenStreamByName(IStgElement* parent, const char* name)
{
    ComPtr<IStgStream> stream;
    if (!parent || parent->OpenStream(name, stream.ReleaseAndGetAddressOf()) != S_OK || !stream)
        ADD_FAILURE() << "OpenStream(" << name << ") failed";
    return stream;
}

std::string StorageName(IStgElement* element)
{
    char* name = nullptr;
    if (!element || element->GetName(&name) != S_OK) {
        ADD_FAILURE() << "GetName failed";
        return {};
    }
    return TakeName(name);
}

std::vector<std::pair<ULONGLONG, DWORD>> Children(IStgElement* element)
{
    std::vector<std::pair<ULONGLONG, DWORD>> children;
    StgEnumEntry entry {};
    if (element->BeginEnum(&entry) != S_OK) {
        ADD_FAILURE() << "BeginEnum failed";
        return children;
    }
    // BeginEnum already delivers the first child, so the entry is stored before moving on. The
    // limit of 100000 ends an enumeration that runs in a circle; the id check below then fails
    // because the entry still names a child.
    while (entry.kind != STGKIND_NONE && children.size() < 100000) {
        children.emplace_back(entry.id, entry.kind);
        if (element->NextEnum(&entry) != S_OK) {
            ADD_FAILURE() << "NextEnum failed";
            break;
        }
    }
    EXPECT_EQ(entry.id, 0u); // the end of an enumeration has id 0
    // The same entry goes through the whole enumeration and has to be closed here, also after a
    // failed NextEnum. After a failed BeginEnum nothing is closed.
    element->EndEnum(&entry);
    return children;
}

std::string RandomBytes(size_t n, unsigned seed)
{
    // The C++ standard fixes the numbers mt19937 gives for a seed, so a test can make the same
    // bytes again from length and seed instead of keeping them. The cast keeps the low 8 bits of
    // each number.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(gen());
    return s;
}

} // namespace glimmora::test
