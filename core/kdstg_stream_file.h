// core/kdstg_stream_file.h
//
// CKdStgStreamFile: a framework file whose reads, writes, seeks and length go to a stream of
// the storage engine, so that archives can store records into a slideshow package. The
// stream is borrowed: whoever opened it releases it after the file is gone. Closing does not
// commit the stream; the owner commits it (IPageStream::Commit) when the data is complete.
#pragma once

#include "platform/afx/file.h"

struct IPageStream;

class CKdStgStreamFile : public CFile {
    DECLARE_DYNAMIC(CKdStgStreamFile)
public:
    // A file over the stream, positioned wherever the stream stands.
    explicit CKdStgStreamFile(IPageStream* pStream);
    ~CKdStgStreamFile() override;

    ULONGLONG GetPosition() const override; // 0 when the stream does not answer
    void SetFilePath(LPCTSTR lpszNewName) override;
    CFile* Duplicate() const override { return nullptr; }

    // begin, current and end map to the stream's origins; any other value seeks from the
    // beginning. Throws CFileException (badSeek) when the offset does not fit the stream's
    // 32-bit offsets or the stream refuses the move.
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    void SetLength(ULONGLONG dwNewLen) override { }
    ULONGLONG GetLength() const override; // 0 when the stream does not answer

    // Fewer bytes at the end of the stream; a failing stream throws CFileException (hardIO).
    UINT Read(void* lpBuf, UINT nCount) override;
    // Throws CFileException (diskFull) when the stream fails or takes fewer bytes, so that an
    // archive never reports a record stored that is not in the stream.
    void Write(const void* lpBuf, UINT nCount) override;

    void LockRange(ULONGLONG dwPos, ULONGLONG dwCount) override { }
    void UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount) override { }
    void Abort() override { }
    void Flush() override { }
    void Close() override; // neither releases nor detaches the stream

protected:
    IPageStream* m_pStream; // borrowed
};
