// imageedit/user_filter_file.cpp
//
// Reading and writing user filter files (layout in user_filter_file.h). The payload is the
// custom filter's own stored form; it is checked in a scratch property set before the filter
// sees it, so a damaged file changes nothing.
#include "imageedit/user_filter_file.h"
#include "imageedit/filter_functions.h"

#include "platform/ole/hglobal_stream.h"
#include "platform/win32/kernel/kernel.h"

#include <cstring>

namespace {

// Turns a custom filter's parameters into a fixed header plus payload and back, in memory or
// through a file. Writing lets the filter save itself into a memory stream and copies that stream
// behind the header. Reading checks the header, loads the payload into a scratch property set, and
// only then gives the filter a fresh stream over the same bytes. The file functions just move
// bytes and leave the format checks to the memory pair.
constexpr DWORD kCustomFilterId = 900;

// Low byte first whatever the machine's own order, and at needs no alignment: 0x00010009 is stored
// as 09 00 01 00.
void PutDword(BYTE* at, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = BYTE(value >> (8 * i));
}

DWORD GetDword(const BYTE* at)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    return DWORD(at[0]) | DWORD(at[1]) << 8 | DWORD(at[2]) << 16 | DWORD(at[3]) << 24;
}

// Copies the bytes into a new memory stream; null when the stream cannot be made or takes fewer
// bytes than given.
ComPtr<IStream> StreamOver(const BYTE* data, size_t size)
{
    IStream* raw = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &raw)))
        return nullptr;
    auto stream = ComPtr<IStream>::Adopt(raw);
    ULONG written = 0;
    if (size && (FAILED(stream->Write(data, ULONG(size), &written)) || written != size))
        return nullptr;
    LARGE_INTEGER zero {};
    // Writing left the position at the end, where a reader would find nothing.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

// A matrix the filter can take: a size of 1..11 with exactly its coefficients, or neither
// (the filter then keeps its matrix).
bool IsSoundFilter(IPropertySet* set)
{
    DWORD size = 0;
    const BOOL hasSize = set->TryGetUInt32ById(PID_CUSTOM_SIZE, &size);
    PropertyValue* matrix = nullptr;
    const BOOL hasMatrix = set->GetValueById(PID_CUSTOM_MATRIX, &matrix) && matrix;
    if (!hasSize && !hasMatrix)
        return true;
    // The range test stands before the product, so size * size * 4 cannot overflow. A size of 3
    // needs 36 bytes, a size of 11 needs 484.
    return hasSize && hasMatrix && size >= 1 && size <= DWORD(kMaxCustomFilterSize)
        && matrix->kind == PVK_BINARY && matrix->BufferLength() == size * size * 4;
}

} // namespace

HRESULT WriteUserFilter(IImageFunction* filter, std::vector<BYTE>& bytes)
{
    if (!filter || filter->GetId() != kCustomFilterId)
        return E_INVALIDARG;
    IStream* raw = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &raw);
    if (FAILED(hr))
        return hr;
    auto stream = ComPtr<IStream>::Adopt(raw);
    hr = filter->SaveToStream(stream.Get());
    if (FAILED(hr))
        return hr;
    LARGE_INTEGER zero {};
    ULARGE_INTEGER end {};
    // The position after seeking to the end is the payload's length; the limit below also makes
    // the cast to DWORD lossless.
    stream->Seek(zero, STREAM_SEEK_END, &end);
    if (end.QuadPart == 0 || end.QuadPart > kUserFilterMaxPayload)
        return E_FAIL;
    const DWORD length = DWORD(end.QuadPart);
    // Up to here a failure leaves the caller's vector as it was; from here its old content is
    // gone.
    bytes.assign(kUserFilterHeaderSize + length, 0);
    std::memcpy(bytes.data(), kUserFilterSignature, sizeof kUserFilterSignature);
    PutDword(&bytes[8], kUserFilterVersion);
    PutDword(&bytes[12], 0);
    PutDword(&bytes[16], length);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    hr = stream->Read(&bytes[kUserFilterHeaderSize], length, &read);
    if (FAILED(hr) || read != length) {
        // A short read counts as failure too, and the half-filled buffer is not left to the
        // caller.
        bytes.clear();
        return FAILED(hr) ? hr : E_FAIL;
    }
    return S_OK;
}

HRESULT ReadUserFilter(const BYTE* data, size_t size, IImageFunction* filter)
{
    if (!filter || filter->GetId() != kCustomFilterId || !data || size < kUserFilterHeaderSize)
        return E_INVALIDARG;
    const DWORD length = GetDword(data + 16);
    // The length is compared with what follows the header, by a subtraction that cannot wrap
    // because size was checked first. With 100 bytes, a length of 80 passes and 81 is refused.
    if (std::memcmp(data, kUserFilterSignature, sizeof kUserFilterSignature) != 0
        || GetDword(data + 8) > kUserFilterVersion || GetDword(data + 12) != 0 || length == 0
        || length > kUserFilterMaxPayload || size - kUserFilterHeaderSize < length)
        return E_INVALIDARG;
    const BYTE* payload = data + kUserFilterHeaderSize;
    // The payload is read once into a scratch set to be checked, then by the filter itself.
    ComPtr<IPropertySet> set;
    HRESULT hr = CreatePropertySet(set.GetAddressOf());
    if (FAILED(hr))
        return hr;
    ComPtr<IStream> stream = StreamOver(payload, length);
    if (!stream)
        return E_OUTOFMEMORY;
    if (FAILED(set->Load(stream.Get())) || !IsSoundFilter(set.Get()))
        return E_INVALIDARG;
    // The check used up the first stream, so the filter gets a new one that starts at the
    // payload's first byte.
    stream = StreamOver(payload, length);
    if (!stream)
        return E_OUTOFMEMORY;
    return SUCCEEDED(filter->LoadFromStream(stream.Get())) ? S_OK : E_INVALIDARG;
}

HRESULT SaveUserFilterFile(LPCTSTR path, IImageFunction* filter)
{
    if (!path || !*path)
        return E_INVALIDARG;
    std::vector<BYTE> bytes;
    HRESULT hr = WriteUserFilter(filter, bytes);
    if (FAILED(hr))
        return hr;
    // The temporary file lies in the target's folder, so the final move is a rename within one
    // volume.
    const CString temp = CString(path) + ".saving";
    HANDLE file = CreateFile(
        temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    DWORD written = 0;
    // The flush comes before the rename, so the new name does not point at data still waiting in
    // the cache.
    BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr)
        && written == bytes.size() && FlushFileBuffers(file);
    // CloseHandle comes first in the expression so that it runs even after a failed write; the
    // file was opened without sharing and must be closed before it is moved or deleted.
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING);
    if (!ok) {
        DeleteFile(temp);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT LoadUserFilterFile(LPCTSTR path, IImageFunction* filter)
{
    if (!path || !*path || !filter)
        return E_INVALIDARG;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    // Never more than a header and the largest payload read: the length is the file's word.
    std::vector<BYTE> bytes(kUserFilterHeaderSize + kUserFilterMaxPayload);
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(file);
    if (!ok)
        return E_FAIL;
    // The count actually read is passed on, not the buffer's size, so a file shorter than the
    // header is refused there.
    return ReadUserFilter(bytes.data(), read, filter);
}
