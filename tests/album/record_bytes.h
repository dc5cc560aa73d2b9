// tests/album/record_bytes.h
//
// Builds stored records byte by byte in the archive encoding (little-endian numbers, strings
// with their length prefix, counts), for fixtures of older record versions.
#pragma once

#include "album/internal/archive_helpers.h"

#include <cstring>
#include <string>
#include <vector>

namespace album_test {

class RecordBytes {
public:
    RecordBytes& Dword(DWORD v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
        return *this;
    }
    RecordBytes& Word(WORD v)
    {
        m_bytes.push_back(static_cast<BYTE>(v));
        m_bytes.push_back(static_cast<BYTE>(v >> 8));
        return *this;
    }
    RecordBytes& Zeros(size_t n)
    {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    // Short strings only (below 255 bytes): one length byte.
    RecordBytes& String(const std::string& s)
    {
        m_bytes.push_back(static_cast<BYTE>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    RecordBytes& Count(WORD n) { return Word(n); }
    RecordBytes& Bytes(const std::vector<BYTE>& b)
    {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    const std::vector<BYTE>& Get() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

template <class Body> BOOL LoadBytes(const std::vector<BYTE>& bytes, Body body)
{
    return album_archive::LoadFromBytes(bytes.data(), bytes.size(), body);
}

} // namespace album_test
