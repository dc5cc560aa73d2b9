// storage/internal/stg_file.h
//
// The engine's only way to the disk: a storage container that begins at a base offset
// inside a disk file, read and written at container positions. CWin32File reads and writes
// through the kernel layer's file calls; CMappedFile maps the whole file read-only and hands
// out pointers into the mapping, or copies from the file it keeps open, never past the
// mapping's end. Pages and chains are page_manager.h's.
#pragma once

#include "storage/kdstg.h"

#include <string>

class IStgFile {
public:
    virtual ~IStgFile() = default;

    // Result S_OK or E_FAIL; detail a system error code or a KDSTG_DETAIL_* code.
    virtual HRESULT Open(const char* path, DWORD access, DWORD* detail) = 0;
    virtual HRESULT Create(const char* path, DWORD access, DWORD* detail) = 0;
    virtual void Close() = 0;
    // Exactly count bytes at container position pos. The plain file copies into *buffer;
    // the mapping sets *buffer to the mapped bytes.
    virtual HRESULT ReadAt(ULONGLONG pos, void** buffer, DWORD count, DWORD* detail) = 0;
    // Exactly count bytes at container position pos copied into out, whichever the file.
    virtual HRESULT CopyAt(ULONGLONG pos, void* out, DWORD count, DWORD* detail) = 0;
    virtual HRESULT WriteAt(ULONGLONG pos, const void* buffer, DWORD count, DWORD* detail) = 0;
    virtual HRESULT Flush(DWORD* detail) = 0;
    // Closes the file and deletes it (a file whose creation failed).
    virtual void CloseAndDelete() = 0;
    virtual bool IsOpen() const = 0;
    // Bytes from the base offset to the end of the file.
    virtual ULONGLONG ContainerSize() const = 0;
    virtual bool IsMapped() const = 0;
};

class CWin32File final : public IStgFile {
public:
    explicit CWin32File(DWORD baseOffset)
        : m_base(baseOffset)
    {
    }
    ~CWin32File() override { Close(); }

    HRESULT Open(const char* path, DWORD access, DWORD* detail) override;
    HRESULT Create(const char* path, DWORD access, DWORD* detail) override;
    void Close() override;
    HRESULT ReadAt(ULONGLONG pos, void** buffer, DWORD count, DWORD* detail) override;
    HRESULT CopyAt(ULONGLONG pos, void* out, DWORD count, DWORD* detail) override;
    HRESULT WriteAt(ULONGLONG pos, const void* buffer, DWORD count, DWORD* detail) override;
    HRESULT Flush(DWORD* detail) override;
    void CloseAndDelete() override;
    bool IsOpen() const override;
    ULONGLONG ContainerSize() const override;
    bool IsMapped() const override { return false; }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::string m_path; // kept after a successful Open or Create
    DWORD m_base; // container start in the disk file
    ULONGLONG m_end = 0; // container bytes known to exist (file end as read or written)
};

class CMappedFile final : public IStgFile {
public:
    explicit CMappedFile(DWORD baseOffset)
        : m_base(baseOffset)
    {
    }
    ~CMappedFile() override { Close(); }

    HRESULT Open(const char* path, DWORD access, DWORD* detail) override;
    HRESULT Create(const char* path, DWORD access, DWORD* detail) override;
    void Close() override;
    HRESULT ReadAt(ULONGLONG pos, void** buffer, DWORD count, DWORD* detail) override;
    HRESULT CopyAt(ULONGLONG pos, void* out, DWORD count, DWORD* detail) override;
    HRESULT WriteAt(ULONGLONG pos, const void* buffer, DWORD count, DWORD* detail) override;
    HRESULT Flush(DWORD* detail) override;
    void CloseAndDelete() override;
    bool IsOpen() const override { return m_view != nullptr; }
    ULONGLONG ContainerSize() const override { return m_size - m_base; }
    bool IsMapped() const override { return true; }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE; // kept for copies of many pages in one read
    HANDLE m_mapping = nullptr;
    const BYTE* m_view = nullptr; // the whole file
    ULONGLONG m_size = 0; // bytes in the view
    std::string m_path;
    DWORD m_base;
};
