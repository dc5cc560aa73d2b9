// platform/afx/file.cpp
//
// CFile over the kernel file calls. Open turns the framework's mode and share flags into
// CreateFile's access, share mode and disposition; every failing call becomes a
// CFileException carrying the Win32 error and the file's path.
#include "platform/afx/file.h"

#include "platform/win32/kernel/kernel.h"

// Wraps a kernel file handle with flag translation, 64-bit positions and errors thrown as
// exceptions. m_bCloseOnDelete records whether the destructor must close m_hFile: Open and
// Duplicate set it, wrapping a handle does not. Reads, writes and seeks use the kernel's own file
// position, which the object does not cache. Failing calls hand the last error and the stored path
// to a CFileException, while Open fills the caller's object and returns FALSE. Close reports a
// failed close; Abort and the destructor drop it.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile()
    : m_hFile(hFileNull)
    , m_bCloseOnDelete(FALSE)
{
}

CFile::CFile(HANDLE hFile)
    : m_hFile(hFile)
    , m_bCloseOnDelete(FALSE)
{
}

// Delegates first, so m_hFile is hFileNull before Open looks at it. Open fills a local exception,
// and a heap one is thrown from its fields because the catcher deletes what it receives.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags)
    : CFile()
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // A reused object first closes the file it owns; a wrapped handle is left to its owner.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
    m_strFileName = lpszFileName;

    DWORD access = 0;
    switch (nOpenFlags & 3) {
    case modeRead:
        access = GENERIC_READ;
        break;
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    case modeReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        access = GENERIC_READ;
    }
    DWORD share = 0;
    // The share modes are numbers in a field, not separate bits: shareDenyRead (0x30) contains
    // both 0x10 and 0x20, so the masked value is compared whole. They name what others are denied,
    // so shareDenyWrite becomes FILE_SHARE_READ.
    switch (nOpenFlags & 0x70) {
    case shareExclusive:
        share = 0;
        break;
    case shareDenyWrite:
        share = FILE_SHARE_READ;
        break;
    case shareDenyRead:
        share = FILE_SHARE_WRITE;
        break;
    default: // shareCompat, shareDenyNone
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
    DWORD disposition = OPEN_EXISTING;
    // modeCreate alone empties an existing file; together with modeNoTruncate (0x3000) it keeps
    // the content. modeNoTruncate without modeCreate has no effect.
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    HANDLE h = lpszFileName ? CreateFile(lpszFileName, access, share, nullptr, disposition,
                   FILE_ATTRIBUTE_NORMAL, nullptr)
                            : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE) {
        // Read at once, since a later API call could replace the last error. With a null path no
        // call was made, so the error is supplied here.
        const LONG err = lpszFileName ? static_cast<LONG>(GetLastError()) : ERROR_INVALID_PARAMETER;
        if (pError) {
            pError->m_lOsError = err;
            pError->m_cause = CFileException::OsErrorToException(err);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return read;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    // A write that succeeds but comes up short is reported as a full disk, with the error code
    // passed explicitly because the call itself did not fail.
    if (written != nCount)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    static const DWORD kMethod[] = { FILE_BEGIN, FILE_CURRENT, FILE_END };
    // Also guards the index into kMethod, which has entries for 0 to 2.
    if (nFrom > end)
        AfxThrowFileException(CFileException::badSeek, ERROR_INVALID_PARAMETER, m_strFileName);
    // SetFilePointer takes the offset in two halves: 0x100000005 becomes high 1 and low 5.
    LONG high = static_cast<LONG>(static_cast<ULONGLONG>(lOff) >> 32);
    // A low half of 0xFFFFFFFF is both the failure value and part of a real position such as
    // 0x1FFFFFFFF. The last error tells them apart, and it is cleared first so that an old error
    // is not mistaken for a new one.
    SetLastError(NO_ERROR);
    const DWORD low
        = SetFilePointer(m_hFile, static_cast<LONG>(lOff & 0xFFFFFFFF), &high, kMethod[nFrom]);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const
{
    LONG high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetLength() const
{
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends at the file position, so the position is saved, moved and put
    // back. From position 100, a new length of 40 leaves it at 40, and one of 500 leaves it at
    // 100.
    const ULONGLONG keep = GetPosition();
    Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    // The position stays where it was, as long as it is still inside the file.
    Seek(static_cast<LONGLONG>(keep < dwNewLen ? keep : dwNewLen), begin);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    if (!FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Close()
{
    BOOL ok = TRUE;
    if (m_hFile != hFileNull)
        ok = CloseHandle(m_hFile);
    // Cleared before the throw, so the destructor does not try a failed close again. An explicit
    // Close also closes a wrapped handle, whatever m_bCloseOnDelete says.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (!ok)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
}

CString CFile::GetFileName() const
{
    const int slash = m_strFileName.ReverseFind('/');
    return slash < 0 ? m_strFileName : m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    // A leading dot belongs to the name: ".profile" stays whole, while "a.tar.gz" becomes "a.tar".
    return dot <= 0 ? name : name.Left(dot);
}

CFile* CFile::Duplicate() const
{
    if (m_hFile == hFileNull)
        return nullptr;
    HANDLE dup = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), m_hFile, GetCurrentProcess(), &dup, 0, FALSE,
            DUPLICATE_SAME_ACCESS))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    auto* copy = new CFile(dup);
    // The handle constructor leaves this FALSE, which would leak the duplicate. The caller must
    // delete the returned object.
    copy->m_bCloseOnDelete = TRUE;
    copy->m_strFileName = m_strFileName;
    return copy;
}

void CFile::LockRange(ULONGLONG, ULONGLONG)
{
    AfxThrowNotSupportedException();
}

void CFile::UnlockRange(ULONGLONG, ULONGLONG)
{
    AfxThrowNotSupportedException();
}

UINT CFile::GetBufferPtr(UINT, UINT, void** ppBufStart, void** ppBufMax)
{
    if (ppBufStart)
        *ppBufStart = nullptr;
    if (ppBufMax)
        *ppBufMax = nullptr;
    return 0;
}
