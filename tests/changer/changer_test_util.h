// tests/changer/changer_test_util.h
//
// Memory streams with known bytes in and the bytes a writer left out, for the changer's
// stream forms.
#pragma once

#include "platform/ole/ole.h"

#include <gtest/gtest.h>
#include <vector>

namespace changer_test {

inline ComPtr<IStream> StreamOf(const std::vector<BYTE>& bytes)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    ULONG written = 0;
    if (!bytes.empty())
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    LARGE_INTEGER zero {};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    return stream;
}

inline std::vector<BYTE> BytesOf(IStream* stream)
{
    LARGE_INTEGER zero {};
    ULARGE_INTEGER size {};
    stream->Seek(zero, STREAM_SEEK_END, &size);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::vector<BYTE> bytes(static_cast<size_t>(size.QuadPart));
    ULONG read = 0;
    if (!bytes.empty())
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    return bytes;
}

// Little-endian pieces to build expected bytes.
struct Bytes {
    std::vector<BYTE> v;
    Bytes& Dword(ULONG x)
    {
        for (int i = 0; i < 4; ++i)
            v.push_back(static_cast<BYTE>(x >> (8 * i)));
        return *this;
    }
    Bytes& Word(WORD x)
    {
        v.push_back(static_cast<BYTE>(x));
        v.push_back(static_cast<BYTE>(x >> 8));
        return *this;
    }
    Bytes& Byte(BYTE x)
    {
        v.push_back(x);
        return *this;
    }
    // Length (with the NUL, in bytes) and the UTF-16 text of an ASCII string.
    Bytes& Text(const char* ascii)
    {
        const size_t n = std::char_traits<char>::length(ascii);
        Dword(static_cast<ULONG>((n + 1) * 2));
        for (size_t i = 0; i <= n; ++i)
            Word(static_cast<BYTE>(ascii[i]));
        return *this;
    }
    Bytes& Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const BYTE*>(p);
        v.insert(v.end(), b, b + n);
        return *this;
    }
};

} // namespace changer_test
