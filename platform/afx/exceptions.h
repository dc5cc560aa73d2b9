// platform/afx/exceptions.h
//
// The framework's exceptions. They are thrown by pointer (`throw new CArchiveException(...)`,
// or the AfxThrow... helpers) and the catcher owns the object: it calls e->Delete(). The
// TRY / CATCH / AND_CATCH / END_CATCH macros map onto try/catch with pointers; inside them the
// exception is deleted when the handler ends unless the handler already called e->Delete()
// or rethrew it with THROW_LAST(), so code written either way is right.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/afx/object.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE);
    ~CException() override;

    // Frees a heap exception (the only kind thrown here); an exception with auto-delete off
    // (a static one) stays.
    void Delete();

    // Copies a one-line description into lpszError (always terminated, cut to nMaxError).
    virtual BOOL GetErrorMessage(
        LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    CString GetErrorMessage() const;

protected:
    BOOL m_bAutoDelete;
};

class CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    using CException::CException;
};

// The exception of a check the user failed (a dialog's data exchange): the user has been told
// already, so whoever catches it only stops.
class CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    using CSimpleException::CSimpleException;
};

class CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    using CSimpleException::CSimpleException;
    BOOL GetErrorMessage(
        LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    using CException::GetErrorMessage;
};

class CNotSupportedException : public CSimpleException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    using CSimpleException::CSimpleException;
    BOOL GetErrorMessage(
        LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    using CException::GetErrorMessage;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none,
        genericException,
        readOnly, // tried to write into an archive opened for loading
        endOfFile, // tried to read past the end of the data
        writeOnly, // tried to read from an archive opened for storing
        badIndex, // invalid object or class tag
        badClass, // an object of an unexpected class
        badSchema, // an object of an unknown schema
        bufferFull,
        generic = genericException,
    };

    explicit CArchiveException(int cause = none, LPCTSTR lpszArchiveName = nullptr);
    BOOL GetErrorMessage(
        LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    using CException::GetErrorMessage;

    int m_cause;
    CString m_strFileName;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
        generic = genericException,
    };

    explicit CFileException(
        int cause = none, LONG lOsError = -1, LPCTSTR lpszArchiveName = nullptr);
    BOOL GetErrorMessage(
        LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    using CException::GetErrorMessage;

    // The cause matching a Win32 error code (genericException when none fits).
    static int OsErrorToException(LONG lOsError);
    [[noreturn]] static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = nullptr);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = nullptr);
[[noreturn]] void AfxThrowFileException(
    int cause, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();

// ---- TRY / CATCH ------------------------------------------------------------------------------

// Owns the exception a CATCH block caught; deletes it when the block ends unless the block
// deleted it already or rethrew it. Links nest per thread.
class AFX_EXCEPTION_LINK {
public:
    explicit AFX_EXCEPTION_LINK(CException* e) noexcept;
    ~AFX_EXCEPTION_LINK();
    AFX_EXCEPTION_LINK(const AFX_EXCEPTION_LINK&) = delete;
    AFX_EXCEPTION_LINK& operator=(const AFX_EXCEPTION_LINK&) = delete;

    // Called by CException::Delete and THROW_LAST: forget e in every open link.
    static void Forget(CException* e) noexcept;
    static void ForgetCurrent() noexcept;

private:
    CException* m_pException;
    AFX_EXCEPTION_LINK* m_pPrev;
};

template <class T> [[noreturn]] void AfxThrowPointer(T* e)
{
    AFX_EXCEPTION_LINK::Forget(e);
    throw e;
}

#define TRY try {
#define CATCH(class_name, e)                                                                       \
    }                                                                                              \
    catch (class_name * e)                                                                         \
    {                                                                                              \
        AFX_EXCEPTION_LINK _afxLink_(e);
#define AND_CATCH(class_name, e) CATCH(class_name, e)
#define END_CATCH }
#define CATCH_ALL(e) CATCH(CException, e)
#define AND_CATCH_ALL(e) CATCH(CException, e)
#define END_CATCH_ALL }
// THROW(e) may rethrow the exception a CATCH block holds (the block then lets go of it);
// a bare `throw e;` there would leave the block to delete an exception still in flight.
#define THROW(e) AfxThrowPointer(e)
#define THROW_LAST()                                                                               \
    do {                                                                                           \
        AFX_EXCEPTION_LINK::ForgetCurrent();                                                       \
        throw;                                                                                     \
    } while (0)
