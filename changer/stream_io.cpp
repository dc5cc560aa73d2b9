// changer/stream_io.cpp
//
// Reading and writing the changer's stream pieces, and BSTR texts.
#include "changer/internal/stream_io.h"

#include "platform/win32/kernel/kernel.h"

#include <cstring>
#include <vector>

namespace corvace {

// Turns numbers, times and texts into little-endian bytes on an IStream and back, so the stored
// form does not depend on struct layout. The typed readers and writers all go through ReadBytes
// and WriteBytes, which make a short transfer a failure. Nothing here rewinds the stream after an
// error, so callers read pieces in the order they were written and stop at the first failure. The
// last functions convert optional texts to and from BSTR and UTF-8.
HRESULT ReadBytes(IStream* stream, void* data, ULONG size)
{
    ULONG got = 0;
    const HRESULT hr = stream->Read(data, size, &got);
    if (FAILED(hr))
        return hr;
    // Read may succeed with fewer bytes at the stream's end, so the count decides: 3 of 4 is
    // E_FAIL.
    return got == size ? S_OK : E_FAIL;
}

HRESULT WriteBytes(IStream* stream, const void* data, ULONG size)
{
    ULONG put = 0;
    const HRESULT hr = stream->Write(data, size, &put);
    if (FAILED(hr))
        return hr;
    return put == size ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT ReadDword(IStream* stream, ULONG& value)
{
    unsigned char bytes[4];
    const HRESULT hr = ReadBytes(stream, bytes, 4);
    if (FAILED(hr))
        return hr;
    // Widened to ULONG before shifting, since a high byte of 0x80 or more would not fit a signed
    // int. Bytes 2C 01 00 00 give 300.
    value = static_cast<ULONG>(bytes[0]) | static_cast<ULONG>(bytes[1]) << 8
        | static_cast<ULONG>(bytes[2]) << 16 | static_cast<ULONG>(bytes[3]) << 24;
    return S_OK;
}

HRESULT WriteDword(IStream* stream, ULONG value)
{
    const unsigned char bytes[4]
        = { static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
              static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24) };
    return WriteBytes(stream, bytes, 4);
}

HRESULT ReadSystemTime(IStream* stream, SYSTEMTIME& value)
{
    unsigned char bytes[16];
    const HRESULT hr = ReadBytes(stream, bytes, 16);
    if (FAILED(hr))
        return hr;
    WORD fields[8];
    for (int i = 0; i < 8; ++i)
        fields[i] = static_cast<WORD>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    value = SYSTEMTIME { fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
        fields[6], fields[7] };
    return S_OK;
}

HRESULT WriteSystemTime(IStream* stream, const SYSTEMTIME& value)
{
    // SYSTEMTIME's own order, day of week before day, which ReadSystemTime relies on.
    const WORD fields[8] = { value.wYear, value.wMonth, value.wDayOfWeek, value.wDay, value.wHour,
        value.wMinute, value.wSecond, value.wMilliseconds };
    unsigned char bytes[16];
    for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(fields[i]);
        bytes[2 * i + 1] = static_cast<unsigned char>(fields[i] >> 8);
    }
    return WriteBytes(stream, bytes, 16);
}

HRESULT ReadText(IStream* stream, std::optional<std::u16string>& text)
{
    text.reset();
    ULONG n = 0;
    HRESULT hr = ReadDword(stream, n);
    if (FAILED(hr))
        return hr;
    if (n == 0)
        return S_OK;
    // The count is in bytes, so an odd one cannot be UTF-16. Checking the limit before allocating
    // keeps a damaged count from sizing the buffer.
    if (n % 2 != 0 || n > kMaxStreamText)
        return E_FAIL;
    std::vector<unsigned char> bytes(n);
    hr = ReadBytes(stream, bytes.data(), n);
    if (FAILED(hr))
        return hr;
    std::u16string value;
    for (ULONG i = 0; i + 1 < n; i += 2) {
        const char16_t c = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (c == 0)
            break; // the text ends at its NUL, whatever follows it
        value.push_back(c);
    }
    text = std::move(value);
    return S_OK;
}

// Missing text is a bare count of 0, read back as missing; with emptyForMissing it is a count of 2
// and a NUL, read back as empty. "Hi" is count 6, then 48 00 69 00 00 00.
HRESULT WriteText(IStream* stream, const std::optional<std::u16string>& text, bool emptyForMissing)
{
    if (!text && !emptyForMissing)
        return WriteDword(stream, 0);
    const std::u16string value = text ? *text : std::u16string();
    if ((value.size() + 1) * 2 > kMaxStreamText)
        return E_INVALIDARG;
    std::vector<unsigned char> bytes;
    for (char16_t c : value) {
        bytes.push_back(static_cast<unsigned char>(c));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    const HRESULT hr = WriteDword(stream, static_cast<ULONG>(bytes.size()));
    if (FAILED(hr))
        return hr;
    return WriteBytes(stream, bytes.data(), static_cast<ULONG>(bytes.size()));
}

std::optional<std::u16string> TextFromBstr(BSTR text)
{
    if (!text)
        return std::nullopt;
    // The length comes from the BSTR itself, so NULs inside are kept.
    return std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// The caller frees the result with SysFreeString. Empty text gives an allocated BSTR of length 0,
// not null.
BSTR BstrFromText(const std::optional<std::u16string>& text)
{
    if (!text)
        return nullptr;
    return SysAllocStringLen(
        reinterpret_cast<const OLECHAR*>(text->data()), static_cast<UINT>(text->size()));
}

std::string Utf8FromText(const std::optional<std::u16string>& text)
{
    return text ? glimmora::os::Utf8FromWide(*text) : std::string();
}

std::u16string TextFromUtf8(const std::string& text)
{
    return glimmora::os::WideFromUtf8(text);
}

} // namespace corvace
