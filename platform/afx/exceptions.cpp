// platform/afx/exceptions.cpp
//
// The framework's exception classes, their one-line messages, the Win32-error-to-cause table
// of CFileException, and the per-thread chain of open CATCH blocks.
#include "platform/afx/exceptions.h"

#include <cstdio>
#include <cstring>

// Gives exceptions thrown by heap pointer a text for the user and a definite moment of deletion.
// The throwing functions allocate the object; ThrowOsError first turns the Win32 code into a cause
// through a table, and the cause later picks the message. A handler opened with CATCH puts an
// AFX_EXCEPTION_LINK on a per-thread stack, and the link's destructor deletes the exception when
// the block ends. Deleting or rethrowing through the framework clears the pointer in the links
// first, which prevents a second delete.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {

// Innermost open CATCH link of this thread, null outside such blocks. Being thread_local, it needs
// no lock.
thread_local AFX_EXCEPTION_LINK* t_topLink = nullptr;

BOOL CopyMessage(const CString& text, LPTSTR lpszError, UINT nMaxError)
{
    if (!lpszError || nMaxError == 0)
        return FALSE;
    // snprintf counts the terminator in nMaxError, so a size of 4 turns "out of memory" into
    // "out", and the result is still TRUE. Passing the text through "%s" keeps a percent sign in a
    // file name from being read as a format.
    std::snprintf(lpszError, nMaxError, "%s", text.GetString());
    return TRUE;
}

const char* ArchiveCauseText(int cause)
{
    // Indexed by the CArchiveException cause, so the order must follow that enum: endOfFile is 3
    // and picks the fourth text. A new cause needs its text at the matching position.
    static const char* const kText[] = {
        "no error",
        "an unexpected error occurred in the archive",
        "the archive was written to while loading",
        "the archive ended before its data did",
        "the archive was read from while storing",
        "the archive holds an invalid object or class index",
        "the archive holds an object of an unexpected class",
        "the archive holds an object of an unsupported version",
        "the archive buffer is full",
    };
    // A cause outside the table, such as -1 or 9, gets the generic text instead of reading beyond
    // the array.
    if (cause < 0 || cause >= static_cast<int>(sizeof kText / sizeof kText[0]))
        return kText[1];
    return kText[cause];
}

const char* FileCauseText(int cause)
{
    // Follows the CFileException enum, whose numbers differ from the archive's: endOfFile is 14
    // here, the last entry.
    static const char* const kText[] = {
        "no error",
        "an unexpected error occurred",
        "the file was not found",
        "the path is invalid",
        "too many files are open",
        "access to the file was denied",
        "the file handle is invalid",
        "the current folder cannot be removed",
        "the folder is full",
        "the seek position is invalid",
        "a hardware error occurred",
        "the file is in use by another process",
        "a region of the file is locked",
        "the disk is full",
        "the end of the file was reached",
    };
    if (cause < 0 || cause >= static_cast<int>(sizeof kText / sizeof kText[0]))
        return kText[1];
    return kText[cause];
}

} // namespace

// ---- CException -------------------------------------------------------------------------------

CException::CException(BOOL bAutoDelete)
    : m_bAutoDelete(bAutoDelete)
{
}

CException::~CException()
{
    // Covers an exception destroyed without Delete(), for example by a plain delete inside a CATCH
    // block; the open link would otherwise delete it again.
    AFX_EXCEPTION_LINK::Forget(this);
}

void CException::Delete()
{
    AFX_EXCEPTION_LINK::Forget(this);
    // With the flag set the object must come from new, and the caller may not touch it afterwards.
    if (m_bAutoDelete)
        delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("an unexpected error occurred", lpszError, nMaxError);
}

// Calls the virtual overload, so a derived class's own text comes out of this one function. The
// local buffer cuts it to 511 characters.
CString CException::GetErrorMessage() const
{
    char text[512];
    if (!GetErrorMessage(text, sizeof text))
        return CString();
    return CString(text);
}

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("out of memory", lpszError, nMaxError);
}

BOOL CNotSupportedException::GetErrorMessage(
    LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage("the operation is not supported", lpszError, nMaxError);
}

// ---- CArchiveException ---------------------------------------------------------------------

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause)
    , m_strFileName(lpszArchiveName)
{
}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CString text;
    if (m_strFileName.IsEmpty())
        text = ArchiveCauseText(m_cause);
    else
        text.Format("%s: %s", m_strFileName.GetString(), ArchiveCauseText(m_cause));
    return CopyMessage(text, lpszError, nMaxError);
}

// ---- CFileException -----------------------------------------------------------------------------

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause)
    , m_lOsError(lOsError)
    , m_strFileName(lpszArchiveName)
{
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    CString text;
    if (m_strFileName.IsEmpty())
        text = FileCauseText(m_cause);
    else
        text.Format("%s: %s", m_strFileName.GetString(), FileCauseText(m_cause));
    return CopyMessage(text, lpszError, nMaxError);
}

// Several errors share one cause: ERROR_WRITE_PROTECT and ERROR_FILE_EXISTS both give
// accessDenied. ThrowOsError therefore stores the exact code in m_lOsError as well.
int CFileException::OsErrorToException(LONG lOsError)
{
    // Win32 error -> cause; anything not listed is genericException.
    static const struct {
        LONG error;
        int cause;
    } kMap[] = {
        { NO_ERROR, none },
        { ERROR_FILE_NOT_FOUND, fileNotFound },
        { ERROR_PATH_NOT_FOUND, badPath },
        { ERROR_INVALID_NAME, badPath },
        { ERROR_BAD_PATHNAME, badPath },
        { ERROR_DIRECTORY, badPath },
        { ERROR_TOO_MANY_OPEN_FILES, tooManyOpenFiles },
        { ERROR_ACCESS_DENIED, accessDenied },
        { ERROR_WRITE_PROTECT, accessDenied },
        { ERROR_FILE_EXISTS, accessDenied },
        { ERROR_ALREADY_EXISTS, accessDenied },
        { ERROR_INVALID_HANDLE, invalidFile },
        { ERROR_CANNOT_MAKE, directoryFull },
        { ERROR_NOT_READY, hardIO },
        { ERROR_SHARING_VIOLATION, sharingViolation },
        { ERROR_LOCK_VIOLATION, lockViolation },
        { ERROR_DISK_FULL, diskFull },
        { ERROR_HANDLE_EOF, endOfFile },
        { ERROR_NEGATIVE_SEEK, badSeek },
    };
    for (const auto& m : kMap) {
        if (m.error == lOsError)
            return m.cause;
    }
    return genericException;
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// ---- throwing helpers
// -----------------------------------------------------------------------------

void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowMemoryException()
{
    throw new CMemoryException();
}

void AfxThrowUserException()
{
    throw new CUserException();
}

void AfxThrowNotSupportedException()
{
    throw new CNotSupportedException();
}

// ---- CATCH links
// ----------------------------------------------------------------------------------

AFX_EXCEPTION_LINK::AFX_EXCEPTION_LINK(CException* e) noexcept
    : m_pException(e)
    , m_pPrev(t_topLink)
{
    // m_pPrev took the old top in the initializer list, before this assignment; in the other order
    // the link would point to itself.
    t_topLink = this;
}

AFX_EXCEPTION_LINK::~AFX_EXCEPTION_LINK()
{
    // Links are locals of nested blocks and end in reverse order, so restoring m_pPrev is enough.
    // The pop comes before Delete(), whose Forget() then walks just the outer links.
    t_topLink = m_pPrev;
    if (m_pException)
        m_pException->Delete();
}

// Walks the whole chain because two links can hold one exception, when a handler rethrows it with
// a bare throw inside a nested TRY.
void AFX_EXCEPTION_LINK::Forget(CException* e) noexcept
{
    for (AFX_EXCEPTION_LINK* l = t_topLink; l; l = l->m_pPrev) {
        if (l->m_pException == e)
            l->m_pException = nullptr;
    }
}

// Clears the innermost link alone. The bare throw in THROW_LAST then unwinds the block, and the
// link's destructor finds null and leaves the exception in flight alive.
void AFX_EXCEPTION_LINK::ForgetCurrent() noexcept
{
    if (t_topLink)
        t_topLink->m_pException = nullptr;
}
