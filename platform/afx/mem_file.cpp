// platform/afx/mem_file.cpp
//
// CMemFile and CSharedFile. The block grows in whole steps of m_nGrowBytes; bytes between the
// end of the data and a later write or SetLength are zero, never stale. A file never grows
// past kMaxMemFile: a length or position taken from damaged data fails with
// CMemoryException before anything is allocated.
#include "platform/afx/file.h"

#include <cstdlib>
#include <cstring>

// Keeps a file's bytes in one memory block and serves reads, writes and seeks from it. Write and
// SetLength pass through GrowFile, which reaches the allocator by way of Alloc and Realloc, and
// Close gives the block back through Free; the second class overrides those three to keep the
// block in a locked global memory handle. Position, data length and block size are separate: data
// length stays within block size, while the position may lie past both until a write fills the
// gap. m_bAutoDelete decides whether Close frees the block or just forgets it.
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)

namespace {

constexpr SIZE_T kMaxMemFile = 0x80000000u; // 2 GiB

} // namespace

// ---- CMemFile -------------------------------------------------------------------------------

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes)
    , m_nPosition(0)
    , m_nBufferSize(0)
    , m_nFileSize(0)
    , m_lpBuffer(nullptr)
    , m_bAutoDelete(TRUE)
{
}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
    : CMemFile(nGrowBytes)
{
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile()
{
    if (m_lpBuffer)
        Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    // Gives up the former block first, since the fields below overwrite the one pointer to it.
    if (m_lpBuffer)
        Close();
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_nBufferSize = lpBuffer ? nBufferSize : 0;
    // With no growth the buffer counts as existing data, so 100 bytes read back as a 100-byte
    // file. With growth it counts as empty room to write into, and reads return 0 until something
    // is written.
    m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
    m_lpBuffer = lpBuffer;
    // The caller keeps the buffer, so Close won't free it. If the file may grow, the buffer must
    // come from the allocator behind Realloc, as GrowFile hands it over there.
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach()
{
    // Ownership passes to the caller. The file is left empty and, with m_bAutoDelete back to TRUE,
    // will own the next block it allocates.
    BYTE* block = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
    return block;
}

BYTE* CMemFile::Alloc(SIZE_T nBytes)
{
    return static_cast<BYTE*>(std::malloc(nBytes));
}

BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes)
{
    return static_cast<BYTE*>(std::realloc(lpMem, nBytes));
}

void CMemFile::Free(BYTE* lpMem)
{
    std::free(lpMem);
}

void CMemFile::GrowFile(SIZE_T dwNewLen)
{
    if (dwNewLen <= m_nBufferSize)
        return;
    // A step of 0 marks a fixed-size file: it fails here as soon as more than the present block is
    // asked for.
    if (m_nGrowBytes == 0 || dwNewLen > kMaxMemFile)
        AfxThrowMemoryException();
    // Rounds the shortfall up to whole steps. From an empty block with a step of 1024, a length of
    // 1500 gives (1500 + 1023) / 1024 = 2 steps, so 2048 bytes.
    const SIZE_T steps = (dwNewLen - m_nBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
    const SIZE_T newSize = m_nBufferSize + steps * m_nGrowBytes;
    BYTE* block = m_lpBuffer ? Realloc(m_lpBuffer, newSize) : Alloc(newSize);
    // The fields are still untouched here, so a failed allocation leaves the file with its old
    // block and contents.
    if (!block)
        AfxThrowMemoryException();
    std::memset(block + m_nBufferSize, 0, newSize - m_nBufferSize);
    m_lpBuffer = block;
    m_nBufferSize = newSize;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    // A position past the end is legal after Seek; testing it first keeps the subtraction below
    // from wrapping round.
    if (nCount == 0 || m_nPosition >= m_nFileSize)
        return 0;
    const SIZE_T n = std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition);
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    // Subtracting from the limit, rather than adding position and count, keeps the test itself
    // from overflowing.
    if (m_nPosition > kMaxMemFile || nCount > kMaxMemFile - m_nPosition)
        AfxThrowMemoryException();
    const SIZE_T end = m_nPosition + nCount;
    GrowFile(end);
    // The gap may hold old bytes from before a SetLength that shortened the file. With 10 bytes of
    // data, a 4-byte write at 16 clears 10 to 15, fills 16 to 19 and makes the length 20.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memmove(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = end;
    if (end > m_nFileSize)
        m_nFileSize = end;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base;
    switch (nFrom) {
    case begin:
        base = 0;
        break;
    case current:
        base = static_cast<LONGLONG>(m_nPosition);
        break;
    case end:
        base = static_cast<LONGLONG>(m_nFileSize);
        break;
    default:
        AfxThrowFileException(CFileException::badSeek, ERROR_INVALID_PARAMETER, m_strFileName);
    }
    // Moving past the end is allowed and allocates nothing; a result before the start throws with
    // the position unchanged. With 10 bytes of data, -12 from the end gives -2 and fails.
    const LONGLONG pos = base + lOff;
    if (pos < 0 || (lOff > 0 && pos < base))
        AfxThrowFileException(CFileException::badSeek, ERROR_NEGATIVE_SEEK, m_strFileName);
    m_nPosition = static_cast<SIZE_T>(pos);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    if (dwNewLen > kMaxMemFile)
        AfxThrowMemoryException();
    const SIZE_T len = static_cast<SIZE_T>(dwNewLen);
    GrowFile(len);
    // Shortening keeps the block at its size, so lengthening again must clear what was left there.
    if (len > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, len - m_nFileSize);
    m_nFileSize = len;
    // Lengthening leaves the position alone; shortening pulls it back to the new end.
    if (m_nPosition > len)
        m_nPosition = len;
}

void CMemFile::Close()
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
}

// There is no path to open: the call fails, with the cause in pError when one is given.
BOOL CMemFile::Open(LPCTSTR, UINT, CFileException* pError)
{
    if (pError) {
        pError->m_cause = CFileException::genericException;
        pError->m_lOsError = ERROR_NOT_SUPPORTED;
    }
    return FALSE;
}

// ---- CSharedFile ------------------------------------------------------------------------------

CSharedFile::CSharedFile(UINT nAllocFlags, UINT nGrowBytes)
    : CMemFile(nGrowBytes)
    , m_nAllocFlags(nAllocFlags | GMEM_MOVEABLE)
    , m_hGlobalMemory(nullptr)
{
}

CSharedFile::~CSharedFile()
{
    // Close here: once ~CMemFile runs, Free no longer reaches this class.
    if (m_lpBuffer)
        Close();
}

BYTE* CSharedFile::Alloc(SIZE_T nBytes)
{
    // The handle is kept beside the locked pointer because Realloc and Free work on the handle and
    // ignore the pointer they are given.
    m_hGlobalMemory = GlobalAlloc(m_nAllocFlags, nBytes);
    return m_hGlobalMemory ? static_cast<BYTE*>(GlobalLock(m_hGlobalMemory)) : nullptr;
}

BYTE* CSharedFile::Realloc(BYTE*, SIZE_T nBytes)
{
    // Unlocked first, because a locked block can't be moved to find room.
    GlobalUnlock(m_hGlobalMemory);
    HGLOBAL h = GlobalReAlloc(m_hGlobalMemory, nBytes, m_nAllocFlags);
    if (!h) {
        GlobalLock(m_hGlobalMemory); // the old block stays, as it was
        return nullptr;
    }
    m_hGlobalMemory = h;
    return static_cast<BYTE*>(GlobalLock(h));
}

void CSharedFile::Free(BYTE*)
{
    GlobalUnlock(m_hGlobalMemory);
    GlobalFree(m_hGlobalMemory);
    m_hGlobalMemory = nullptr;
}

HGLOBAL CSharedFile::Detach()
{
    HGLOBAL h = m_hGlobalMemory;
    if (h)
        GlobalUnlock(h);
    m_hGlobalMemory = nullptr;
    // Clears the base's pointer and sizes without freeing. The pointer it returns is dropped: with
    // the lock gone, the handle is what the caller owns and must free.
    CMemFile::Detach();
    return h;
}

void CSharedFile::SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow)
{
    if (m_lpBuffer)
        Close();
    m_hGlobalMemory = hGlobalMemory;
    m_lpBuffer = static_cast<BYTE*>(GlobalLock(hGlobalMemory));
    // The whole block counts as data. GlobalSize may be larger than the size once asked for, so
    // trailing bytes can appear in the file.
    m_nBufferSize = m_nFileSize = m_lpBuffer ? GlobalSize(hGlobalMemory) : 0;
    m_nPosition = 0;
    if (!bAllowGrow)
        m_nGrowBytes = 0;
    // The file takes the handle over: Close will unlock and free it unless Detach takes it out
    // first.
    m_bAutoDelete = TRUE;
}
