// platform/afx/archive.h
//
// CArchive: the framework's binary serialisation over any CFile, through a buffer (4096
// bytes unless told otherwise). Every value is little-endian at a fixed width:
//
//   BYTE, char                1 byte
//   WORD, short               2 bytes
//   int/LONG, UINT/DWORD, float 4 bytes
//   double, LONGLONG, ULONGLONG 8 bytes
//   CString   length, then the bytes without terminator. The length is one byte when below
//             0xFF; else 0xFF and a WORD when below 0xFFFE; else 0xFF, WORD 0xFFFF and a
//             DWORD. (On loading, a WORD 0xFFFE marks UTF-16 text, which is converted.)
//   count     (WriteCount/ReadCount) a WORD when below 0xFFFF, else WORD 0xFFFF and a DWORD
//   CObject*  class tags and object tags (WriteObject/ReadObject)
//
// Loading never reads past the data: a value cut short throws CArchiveException(endOfFile),
// and a string is read in bounded pieces, so a length that claims more than the file holds
// fails at the end of the file without first allocating that much.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/file.h"
#include "platform/afx/object.h"

#include <functional>
#include <unordered_map>
#include <vector>

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // Flushes a storing archive that was not closed (errors are dropped: Close to see them).
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsBufferEmpty() const { return m_nCur == m_nMax; }
    CFile* GetFile() const { return m_pFile; }

    // Storing: writes the buffer to the file. Loading: moves the file back over what was
    // buffered but not consumed, so the file's position is the archive's.
    void Flush();
    void Close(); // Flush, then detach from the file (which stays open)
    void Abort(); // detach without writing

    // Raw bytes. Read returns fewer bytes at the end of the data; it never throws for that.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    // Text lines: ReadString reads up to '\n' and drops "\r\n" or "\n"; FALSE when nothing
    // was left. WriteString writes the text as it is (no terminator, no newline added).
    BOOL ReadString(CString& rString);
    void WriteString(LPCTSTR lpsz);

    // Objects with their class: see the tag rules in archive.cpp. ReadObject throws
    // badClass when the object is not a pClassRefRequested (when given).
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    void WriteObject(const CObject* pOb);
    // The schema of the object being loaded (valid inside its Serialize), else (UINT)-1.
    UINT GetObjectSchema();

    // ---- values --------------------------------------------------------------------------------
    CArchive& operator<<(BYTE by);
    CArchive& operator<<(char ch);
    CArchive& operator<<(WORD w);
    CArchive& operator<<(short w);
    CArchive& operator<<(int i);
    CArchive& operator<<(UINT u);
    CArchive& operator<<(float f);
    CArchive& operator<<(double d);
    CArchive& operator<<(LONGLONG ll);
    CArchive& operator<<(ULONGLONG ull);
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(const CObject* pOb)
    {
        WriteObject(pOb);
        return *this;
    }

    CArchive& operator>>(BYTE& by);
    CArchive& operator>>(char& ch);
    CArchive& operator>>(WORD& w);
    CArchive& operator>>(short& w);
    CArchive& operator>>(int& i);
    CArchive& operator>>(UINT& u);
    CArchive& operator>>(float& f);
    CArchive& operator>>(double& d);
    CArchive& operator>>(LONGLONG& ll);
    CArchive& operator>>(ULONGLONG& ull);
    CArchive& operator>>(CString& s);
    CArchive& operator>>(CObject*& pOb)
    {
        pOb = ReadObject(nullptr);
        return *this;
    }

    CString m_strFileName; // for exception messages

private:
    void ReadExact(void* p, UINT n); // throws endOfFile when short
    void WriteBytes(const void* p, UINT n);
    void CheckLoading();
    void CheckStoring();
    CString ReadStringBody(ULONGLONG nChars, UINT nCharSize);
    ULONGLONG ReadStringLength(UINT& nCharSize);
    void WriteClass(const CRuntimeClass* pClassRef);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag);

    struct LoadEntry {
        bool isClass;
        void* p;
        UINT schema;
    };

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_ownBuf;
    BYTE* m_lpBuf;
    UINT m_nBufSize;
    UINT m_nCur; // next byte to read or write
    UINT m_nMax; // loading: bytes valid in the buffer
    bool m_bEof; // loading: the file has given everything it has
    UINT m_nObjectSchema;
    std::vector<LoadEntry> m_loadArray; // index 0 is the null object
    std::unordered_map<const void*, DWORD> m_storeMap; // class or object -> tag index
    DWORD m_nMapCount; // storing: next tag index (0 is the null object)
};

// A record's Serialize run over bytes in memory, for records kept inside other records, in
// streams of their own or in messages. StoreToBytes gives what body wrote (empty when it
// failed); LoadFromBytes is TRUE when body read without an archive error and without running
// out of memory on a length the bytes claimed.
std::vector<BYTE> StoreToBytes(const std::function<void(CArchive&)>& body);
BOOL LoadFromBytes(const BYTE* data, size_t size, const std::function<void(CArchive&)>& body);
