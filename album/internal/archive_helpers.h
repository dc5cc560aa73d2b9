// album/internal/archive_helpers.h
//
// Small pieces shared by the record readers and writers of the album: exact byte reads that
// raise the archive's end-of-file error, FILETIME and fixed blocks in their stored form, and
// the running of a record's Serialize over a byte vector (tests, the fuzz target and the
// clipboard use it).
#pragma once

#include "core/archive_values.h"
#include "platform/afx/archive.h"
#include "platform/afx/collections.h"
#include "platform/afx/file.h"
#include "platform/ole/stream.h"

#include <functional>
#include <vector>

inline constexpr DWORD kRecordVersion = 0x10009;

namespace album_archive {

// Reads exactly n bytes or raises CArchiveException(endOfFile).
inline void ReadExact(CArchive& ar, void* p, UINT n)
{
    if (ar.Read(p, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
}

using glimmora::ReadDword;
using glimmora::ReadWord;

inline void StoreFileTime(CArchive& ar, const FILETIME& ft)
{
    ar << static_cast<DWORD>(ft.dwLowDateTime) << static_cast<DWORD>(ft.dwHighDateTime);
}

inline void LoadFileTime(CArchive& ar, FILETIME& ft)
{
    DWORD low = 0, high = 0;
    ar >> low >> high;
    ft.dwLowDateTime = low;
    ft.dwHighDateTime = high;
}

// Records run over bytes in memory: the framework's pair.
using ::LoadFromBytes;
using ::StoreToBytes;

// Runs body over an archive of the given direction on a stream (kept, not released); TRUE
// when it raised no error.
BOOL RunArchive(IStream* stream, UINT mode, const std::function<void(CArchive&)>& body);

} // namespace album_archive
