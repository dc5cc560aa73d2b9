// storage/stg_file.cpp
//
// The two file objects of the engine. Positions are container positions; the base offset is
// added here and nowhere else. The plain file moves whole buffers with positional reads and
// writes (one call each); the mapping refuses any read that would leave the view.
#include "storage/internal/stg_file.h"

#include "platform/win32/kernel/kernel.h"

#include <sys/file.h>

namespace {

void SetDetail(DWORD* detail, DWORD value)
{
    if (detail)
        *detail = value;
}

// The plain file is the engine's alone while it is open (two writers would each keep their
// own bitmap and overwrite each other's pages); readers of the plain file may share it.
// Readers through the mapping take no lock: they share the file with a writer.
bool HoldFile(HANDLE file, DWORD access)
{
    const int fd = glimmora::FileDescriptorOf(file);
    const int how = (access & GENERIC_WRITE) ? LOCK_EX : LOCK_SH;
    return fd >= 0 && flock(fd, how | LOCK_NB) == 0;
}

OVERLAPPED At(ULONGLONG pos)
{
    OVERLAPPED o {};
    o.Offset = static_cast<DWORD>(pos);
    o.OffsetHigh = static_cast<DWORD>(pos >> 32);
    return o;
}

} // namespace

// --- CWin32File ---------------------------------------------------------------------------------

HRESULT CWin32File::Open(const char* path, DWORD access, DWORD* detail)
{
    Close();
    m_file = CreateFile(path, access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        SetDetail(detail, GetLastError());
        return E_FAIL;
    }
    if (!HoldFile(m_file, access)) {
        Close();
        SetDetail(detail, ERROR_SHARING_VIOLATION);
        return E_FAIL;
    }
    m_path = path;
    LARGE_INTEGER size {};
    if (GetFileSizeEx(m_file, &size) && static_cast<ULONGLONG>(size.QuadPart) > m_base)
        m_end = static_cast<ULONGLONG>(size.QuadPart) - m_base;
    else
        m_end = 0;
    return S_OK;
}

HRESULT CWin32File::Create(const char* path, DWORD access, DWORD* detail)
{
    Close();
    if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) {
        SetDetail(detail, KDSTG_DETAIL_FILE_EXISTS);
        return E_FAIL;
    }
    m_file = CreateFile(path, access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        SetDetail(detail, error == ERROR_FILE_EXISTS ? KDSTG_DETAIL_FILE_EXISTS : error);
        return E_FAIL;
    }
    m_path = path;
    if (!HoldFile(m_file, access)) {
        CloseAndDelete();
        SetDetail(detail, ERROR_SHARING_VIOLATION);
        return E_FAIL;
    }
    m_end = 0;
    return S_OK;
}

void CWin32File::Close()
{
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
}

HRESULT CWin32File::ReadAt(ULONGLONG pos, void** buffer, DWORD count, DWORD* detail)
{
    if (m_file == INVALID_HANDLE_VALUE || !buffer || !*buffer)
        return E_FAIL;
    OVERLAPPED o = At(pos + m_base);
    DWORD read = 0;
    SetLastError(0);
    if (!ReadFile(m_file, *buffer, count, &read, &o) || read != count) {
        SetDetail(detail, GetLastError());
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CWin32File::CopyAt(ULONGLONG pos, void* out, DWORD count, DWORD* detail)
{
    return ReadAt(pos, &out, count, detail);
}

HRESULT CWin32File::WriteAt(ULONGLONG pos, const void* buffer, DWORD count, DWORD* detail)
{
    if (m_file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    OVERLAPPED o = At(pos + m_base);
    DWORD written = 0;
    SetLastError(0);
    if (!WriteFile(m_file, buffer, count, &written, &o) || written != count) {
        SetDetail(detail, GetLastError());
        return E_FAIL;
    }
    if (pos + count > m_end)
        m_end = pos + count;
    return S_OK;
}

HRESULT CWin32File::Flush(DWORD* detail)
{
    if (m_file == INVALID_HANDLE_VALUE)
        return E_FAIL;
    if (!FlushFileBuffers(m_file)) {
        SetDetail(detail, GetLastError());
        return E_FAIL;
    }
    return S_OK;
}

void CWin32File::CloseAndDelete()
{
    Close();
    if (!m_path.empty())
        DeleteFile(m_path.c_str());
}

bool CWin32File::IsOpen() const
{
    return m_file != INVALID_HANDLE_VALUE;
}

ULONGLONG CWin32File::ContainerSize() const
{
    return m_end;
}

// --- CMappedFile --------------------------------------------------------------------------------

HRESULT CMappedFile::Open(const char* path, DWORD access, DWORD* detail)
{
    Close();
    HANDLE file = CreateFile(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetDetail(detail, GetLastError());
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    LARGE_INTEGER size {};
    if (!GetFileSizeEx(file, &size) || static_cast<ULONGLONG>(size.QuadPart) <= m_base) {
        SetDetail(detail, KDSTG_DETAIL_CANNOT_START);
        hr = E_FAIL;
    } else {
        m_mapping = CreateFileMapping(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!m_mapping) {
            SetDetail(detail, GetLastError());
            hr = E_FAIL;
        } else {
            m_view = static_cast<const BYTE*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
            if (!m_view) {
                CloseHandle(m_mapping);
                m_mapping = nullptr;
                SetDetail(detail, KDSTG_DETAIL_CANNOT_START);
                hr = E_FAIL;
            } else {
                m_size = static_cast<ULONGLONG>(size.QuadPart);
                m_path = path;
            }
        }
    }
    if (FAILED(hr))
        CloseHandle(file);
    else
        m_file = file;
    return hr;
}

HRESULT CMappedFile::Create(const char*, DWORD, DWORD*)
{
    return E_FAIL;
}

void CMappedFile::Close()
{
    if (m_view) {
        UnmapViewOfFile(m_view);
        m_view = nullptr;
    }
    if (m_mapping) {
        CloseHandle(m_mapping);
        m_mapping = nullptr;
    }
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    m_size = 0;
}

HRESULT CMappedFile::ReadAt(ULONGLONG pos, void** buffer, DWORD count, DWORD*)
{
    // Outside data names the positions: never hand out memory beyond the view.
    if (!m_view || !buffer || pos > ContainerSize() || count > ContainerSize() - pos)
        return E_FAIL;
    *buffer = const_cast<BYTE*>(m_view + m_base + pos);
    return S_OK;
}

// A run of pages read straight from the file costs one call, where the first touch of each
// page of the mapping costs a fault and a miss; the same bounds as the mapping hold.
HRESULT CMappedFile::CopyAt(ULONGLONG pos, void* out, DWORD count, DWORD* detail)
{
    if (!m_view || m_file == INVALID_HANDLE_VALUE || !out || pos > ContainerSize()
        || count > ContainerSize() - pos)
        return E_FAIL;
    OVERLAPPED o = At(pos + m_base);
    DWORD read = 0;
    SetLastError(0);
    if (!ReadFile(m_file, out, count, &read, &o) || read != count) {
        SetDetail(detail, GetLastError());
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CMappedFile::WriteAt(ULONGLONG, const void*, DWORD, DWORD*)
{
    return E_FAIL;
}

HRESULT CMappedFile::Flush(DWORD*)
{
    return E_FAIL;
}

void CMappedFile::CloseAndDelete()
{
    Close();
}
