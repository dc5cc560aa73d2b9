// tests/storage/api/api_helpers.h
//
// Small helpers for driving the storage library through its exported functions and
// interfaces only: typed values that free what the library hands out, and one-call shortcuts
// for files, storages, streams and records, handed back in ComPtr. Helpers report problems
// with ADD_FAILURE and return empty results, so a test continues to its own checks.
#pragma once

#include "platform/ole/com_ptr.h"
#include "storage/kdstg.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace glimmora::test {

constexpr DWORD kReadWrite = 0xC0000000u; // GENERIC_READ | GENERIC_WRITE
constexpr DWORD kReadOnly = 0x80000000u; // GENERIC_READ

// A task-allocator string handed out by the library, copied and freed.
std::string TakeName(char* name);

// --- Typed values ------------------------------------------------------------------------------
TypedValue IntValue(DWORD type, LONGLONG v); // value types 1 to 6
TypedValue TextValue(const char16_t* text); // value type 7 (null empties the value)
TypedValue BytesValue(const void* data, DWORD count); // value type 8
TypedValue StreamValue(IUnknown* pagedFile); // value type 9

// A value read from the library; frees the text, bytes or stream it carries.
class ReadValue {
public:
    ReadValue() = default;
    ~ReadValue();
    ReadValue(const ReadValue&) = delete;
    ReadValue& operator=(const ReadValue&) = delete;
    TypedValue* out() { return &m_v; }
    const TypedValue& operator*() const { return m_v; }
    const TypedValue* operator->() const { return &m_v; }
    std::u16string Text() const; // value type 7
    std::string Bytes() const; // value type 8
    std::string StreamBytes() const; // value type 9: everything its stream holds

private:
    TypedValue m_v {};
};

// --- Files, storages and streams ----------------------------------------------------------------
ComPtr<IStgElement> CreateStorageFile(const std::string& path, DWORD pageSize = 4096);
ComPtr<IStgElement> OpenStorageFile(
    const std::string& path, DWORD access = kReadWrite, DWORD baseOffset = 0);
ComPtr<IStgElement> NewStorage(
    IStgElement* parent, const char* name, DWORD buckets = 1, ULONGLONG* id = nullptr);
// A child stream holding bytes (written and committed); returns its id.
ULONGLONG NewStream(IStgElement* parent, const char* name, const std::string& bytes);
// Rewrites a stream with bytes; with commit false the rewrite is abandoned.
void RewriteStream(IStgStream* stream, const std::string& bytes, bool commit = true);
// Everything a stream holds, read through a read-only view.
std::string ReadStream(IStgStream* stream);
std::string ReadAll(IPageStream* view);
ComPtr<IStgStream> OpenStreamByName(IStgElement* parent, const char* name);
std::string StorageName(IStgElement* element);

// The children of a storage as {id, kind}, by enumeration.
std::vector<std::pair<ULONGLONG, DWORD>> Children(IStgElement* element);

// Random bytes from a fixed seed.
std::string RandomBytes(size_t n, unsigned seed);

} // namespace glimmora::test
