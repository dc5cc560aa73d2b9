// tests/explorer/archive_bytes.h
//
// Stored records byte by byte in the archive encoding (little-endian numbers, short strings
// with a one-byte length, WORD counts), and a record's Serialize run over bytes.
#pragma once

#include "platform/afx/archive.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/file.h"

#include <functional>
#include <string>
#include <vector>

namespace explorer_test {

// Builds stored records by hand and runs archive code over bytes in memory. Bytes collects fields
// through chained calls, Store returns what a body writes through a CArchive, and Load reports
// whether a body could read the bytes given to it.
class Bytes {
public:
    Bytes& Dword(DWORD v)
    {
        // Lowest byte first: 0x12345678 is appended as 78 56 34 12.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
        return *this;
    }
    Bytes& Word(WORD v)
    {
        m_bytes.push_back(static_cast<BYTE>(v));
        m_bytes.push_back(static_cast<BYTE>(v >> 8));
        return *this;
    }
    Bytes& String(const std::string& s)
    {
        // The length takes one byte, so this is for short texts: "abc" becomes 03 61 62 63.
        m_bytes.push_back(static_cast<BYTE>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Strings(const std::vector<std::string>& list)
    {
        Word(static_cast<WORD>(list.size()));
        for (const std::string& s : list)
            String(s);
        return *this;
    }
    Bytes& Dwords(const std::vector<DWORD>& list)
    {
        Word(static_cast<WORD>(list.size()));
        for (DWORD v : list)
            Dword(v);
        return *this;
    }
    Bytes& Append(const std::vector<BYTE>& more)
    {
        m_bytes.insert(m_bytes.end(), more.begin(), more.end());
        return *this;
    }
    const std::vector<BYTE>& Get() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
};

inline std::vector<BYTE> Store(const std::function<void(CArchive&)>& body)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        body(ar);
        // Closed before the length is taken, since an archive holds output in its buffer until
        // then.
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    // The data pointer of an empty vector may be null, so nothing is read then.
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// TRUE when body read the bytes without an archive error.
inline BOOL Load(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& body)
{
    // The memory file wants a writable buffer, and the copy outlives the archive that reads it.
    std::vector<BYTE> copy(bytes);
    CMemFile file(copy.empty() ? nullptr : copy.data(), static_cast<UINT>(copy.size()));
    try {
        CArchive ar(&file, CArchive::load);
        body(ar);
        return TRUE;
    } catch (CException* e) {
        // The exception is released by its own Delete; exceptions of other types pass through.
        e->Delete();
        return FALSE;
    }
}

} // namespace explorer_test
