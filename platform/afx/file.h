// platform/afx/file.h
//
// CFile, the framework's file over a kernel file handle, and CMemFile, a file in a block of
// memory that grows in steps (CSharedFile keeps that block in movable global memory so that
// it can be handed to the clipboard). Every member an archive or a derived stream file uses
// is virtual. Failures throw CFileException (by pointer); Open reports them in the
// CFileException it is given instead and returns FALSE.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/object.h"
#include "platform/win32/kernel/kernel.h"

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };
    enum BufferCommand : UINT { bufferRead, bufferWrite, bufferCommit, bufferCheck };

    static const HANDLE hFileNull; // INVALID_HANDLE_VALUE

    CFile();
    // Wraps an open handle; the CFile does not close it.
    explicit CFile(HANDLE hFile);
    // Opens or throws CFileException.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override; // closes a file it opened; errors are dropped
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual UINT Read(void* lpBuf, UINT nCount); // fewer bytes at the end of the file
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    virtual void Close();
    virtual void Abort(); // closes, ignoring every error

    virtual CString GetFilePath() const { return m_strFileName; }
    virtual void SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }
    virtual CString GetFileName() const; // the last path element
    virtual CString GetFileTitle() const; // the last path element without its extension

    // A second CFile on a duplicate of the handle (sharing its position); NULL when the file
    // is not open.
    virtual CFile* Duplicate() const;
    // Byte-range locks are not offered by the kernel layer: these throw
    // CNotSupportedException. Stream files built on CFile override them.
    virtual void LockRange(ULONGLONG dwPos, ULONGLONG dwCount);
    virtual void UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount);
    // Direct buffer access: a plain file (and a memory file here) has none and returns 0;
    // archives always go through Read and Write.
    virtual UINT GetBufferPtr(
        UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr, void** ppBufMax = nullptr);
    operator HANDLE() const { return m_hFile; }

    HANDLE m_hFile;

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    // An empty file whose block grows nGrowBytes at a time.
    explicit CMemFile(UINT nGrowBytes = 1024);
    // Over a caller's block; see Attach.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    // nGrowBytes == 0: the block is the file's fixed content (its length is nBufferSize) and a
    // write past its end throws CMemoryException. nGrowBytes > 0: the block is empty space
    // that the file may grow with realloc, so it must come from malloc; Detach gives back the
    // (possibly moved) block. The caller keeps ownership of an attached block either way.
    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Hands the block to the caller (free() for a block this file allocated) and empties the
    // file.
    BYTE* Detach();

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG dwNewLen) override;
    void Flush() override { }
    void Close() override;
    void Abort() override { Close(); }
    BOOL Open(LPCTSTR, UINT, CFileException* = nullptr) override; // not supported

protected:
    // How the block is allocated; CSharedFile puts it in global memory.
    virtual BYTE* Alloc(SIZE_T nBytes);
    virtual BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes);
    virtual void Free(BYTE* lpMem);
    void GrowFile(SIZE_T dwNewLen);

    UINT m_nGrowBytes;
    SIZE_T m_nPosition;
    SIZE_T m_nBufferSize;
    SIZE_T m_nFileSize;
    BYTE* m_lpBuffer;
    BOOL m_bAutoDelete; // the block is ours to free
};

// A CMemFile whose block is a movable global memory block (GlobalAlloc), for handing data to
// the clipboard or a drag source. Detach returns the HGLOBAL (its GlobalSize may exceed the
// data: callers keep the length in the data).
class CSharedFile : public CMemFile {
    DECLARE_DYNAMIC(CSharedFile)
public:
    explicit CSharedFile(UINT nAllocFlags = GMEM_DDESHARE | GMEM_MOVEABLE, UINT nGrowBytes = 4096);
    ~CSharedFile() override;

    HGLOBAL Detach();
    // Reads (and, with bAllowGrow, writes) an existing block; the file then owns it.
    void SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow = TRUE);

protected:
    BYTE* Alloc(SIZE_T nBytes) override;
    BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes) override;
    void Free(BYTE* lpMem) override;

    UINT m_nAllocFlags;
    HGLOBAL m_hGlobalMemory;
};
