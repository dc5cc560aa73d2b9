// core/kdstg_stream_file.cpp
//
// The framework file over a storage-engine stream. The engine's stream positions are 32-bit,
// so every 64-bit offset the framework hands in is checked before it is narrowed.
#include "core/kdstg_stream_file.h"

#include "platform/ole/stream.h"
#include "storage/kdstg.h"

#include <limits>

IMPLEMENT_DYNAMIC(CKdStgStreamFile, CFile)

CKdStgStreamFile::CKdStgStreamFile(IPageStream* pStream)
    : m_pStream(pStream)
{
}

CKdStgStreamFile::~CKdStgStreamFile()
{
    Close();
}

ULONGLONG CKdStgStreamFile::GetPosition() const
{
    DWORD position = 0;
    if (!m_pStream || FAILED(m_pStream->Seek(0, STREAM_SEEK_CUR, &position)))
        return 0;
    return position;
}

void CKdStgStreamFile::SetFilePath(LPCTSTR lpszNewName)
{
    m_strFileName = lpszNewName;
}

ULONGLONG CKdStgStreamFile::Seek(LONGLONG lOff, UINT nFrom)
{
    DWORD origin = STREAM_SEEK_SET;
    if (nFrom == CFile::current)
        origin = STREAM_SEEK_CUR;
    else if (nFrom == CFile::end)
        origin = STREAM_SEEK_END;
    if (!m_pStream || lOff < std::numeric_limits<LONG>::min()
        || lOff > std::numeric_limits<LONG>::max())
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    DWORD position = 0;
    if (FAILED(m_pStream->Seek(static_cast<LONG>(lOff), origin, &position)))
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    return position;
}

ULONGLONG CKdStgStreamFile::GetLength() const
{
    if (!m_pStream)
        return 0;
    DWORD position = 0;
    DWORD length = 0;
    if (FAILED(m_pStream->Seek(0, STREAM_SEEK_CUR, &position))
        || FAILED(m_pStream->Seek(0, STREAM_SEEK_END, &length)))
        return 0;
    // Back to where the caller was; the position is at most 2^32 - 1, which a LONG offset
    // from the beginning cannot always express, so large positions go back from the end.
    if (position <= static_cast<DWORD>(std::numeric_limits<LONG>::max()))
        m_pStream->Seek(static_cast<LONG>(position), STREAM_SEEK_SET, nullptr);
    else
        m_pStream->Seek(-static_cast<LONG>(length - position), STREAM_SEEK_END, nullptr);
    return length;
}

UINT CKdStgStreamFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    if (!m_pStream)
        AfxThrowFileException(CFileException::hardIO, -1, m_strFileName);
    DWORD read = 0;
    if (FAILED(m_pStream->Read(lpBuf, nCount, &read)))
        AfxThrowFileException(CFileException::hardIO, -1, m_strFileName);
    return read;
}

void CKdStgStreamFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD written = 0;
    if (!m_pStream || FAILED(m_pStream->Write(lpBuf, nCount, &written)) || written != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

void CKdStgStreamFile::Close()
{
    if (m_pStream)
        Flush();
}
