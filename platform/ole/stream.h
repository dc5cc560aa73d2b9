// platform/ole/stream.h
//
// ISequentialStream and IStream with their records and flags. Implementations: the memory
// stream over a global memory block (hglobal_stream.h); compound-file streams elsewhere.
#pragma once

#include "platform/ole/unknown.h"
#include "platform/win32/kernel/kernel.h"

// The unsigned partner of LARGE_INTEGER (which the kernel's file.h declares).
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

// Stream origins for Seek.
#define STREAM_SEEK_SET 0u
#define STREAM_SEEK_CUR 1u
#define STREAM_SEEK_END 2u

// STATSTG.type
#define STGTY_STORAGE 1u
#define STGTY_STREAM 2u
#define STGTY_LOCKBYTES 3u
#define STGTY_PROPERTY 4u

// Stat flags
#define STATFLAG_DEFAULT 0u
#define STATFLAG_NONAME 1u
#define STATFLAG_NOOPEN 2u

// Commit flags
#define STGC_DEFAULT 0u
#define STGC_OVERWRITE 1u
#define STGC_ONLYIFCURRENT 2u
#define STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE 4u

// Lock types
#define LOCK_WRITE 1u
#define LOCK_EXCLUSIVE 2u
#define LOCK_ONLYONCE 4u

// Storage and stream modes
#define STGM_DIRECT 0x00000000u
#define STGM_TRANSACTED 0x00010000u
#define STGM_SIMPLE 0x08000000u
#define STGM_READ 0x00000000u
#define STGM_WRITE 0x00000001u
#define STGM_READWRITE 0x00000002u
#define STGM_SHARE_DENY_NONE 0x00000040u
#define STGM_SHARE_DENY_READ 0x00000030u
#define STGM_SHARE_DENY_WRITE 0x00000020u
#define STGM_SHARE_EXCLUSIVE 0x00000010u
#define STGM_PRIORITY 0x00040000u
#define STGM_DELETEONRELEASE 0x04000000u
#define STGM_NOSCRATCH 0x00100000u
#define STGM_CREATE 0x00001000u
#define STGM_CONVERT 0x00020000u
#define STGM_FAILIFTHERE 0x00000000u
#define STGM_NOSNAPSHOT 0x00200000u

struct STATSTG {
    LPOLESTR pwcsName; // CoTaskMemAlloc'ed, or NULL (STATFLAG_NONAME, or no name)
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

// {0C733A30-2A1C-11CE-ADE5-00AA0044773D}
extern const IID IID_ISequentialStream;
// {0000000C-0000-0000-C000-000000000046}
extern const IID IID_IStream;

struct ISequentialStream : public IUnknown {
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) PURE;
    STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* pcbWritten) PURE;

protected:
    ~ISequentialStream() = default;
};

template <> inline constexpr const IID* kInterfaceId<ISequentialStream> = &IID_ISequentialStream;

struct IStream : public ISequentialStream {
    STDMETHOD(Seek)(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) PURE;
    STDMETHOD(SetSize)(ULARGE_INTEGER libNewSize) PURE;
    STDMETHOD(CopyTo)
    (IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead, ULARGE_INTEGER* pcbWritten) PURE;
    STDMETHOD(Commit)(DWORD grfCommitFlags) PURE;
    STDMETHOD(Revert)() PURE;
    STDMETHOD(LockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) PURE;
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) PURE;
    STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) PURE;
    STDMETHOD(Clone)(IStream** ppstm) PURE;

protected:
    ~IStream() = default;
};
template <> inline constexpr const IID* kInterfaceId<IStream> = &IID_IStream;
using LPSTREAM = IStream*;

// {0000010C-0000-0000-C000-000000000046}
extern const IID IID_IPersist;
// {00000109-0000-0000-C000-000000000046}
extern const IID IID_IPersistStream;

// An object that names its class, and one that keeps its state in a stream.
struct IPersist : public IUnknown {
    STDMETHOD(GetClassID)(CLSID* pClassID) PURE;

protected:
    ~IPersist() = default;
};
template <> inline constexpr const IID* kInterfaceId<IPersist> = &IID_IPersist;

struct IPersistStream : public IPersist {
    STDMETHOD(IsDirty)() PURE;
    STDMETHOD(Load)(IStream* pStm) PURE;
    STDMETHOD(Save)(IStream* pStm, BOOL fClearDirty) PURE;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* pcbSize) PURE;

protected:
    ~IPersistStream() = default;
};
template <> inline constexpr const IID* kInterfaceId<IPersistStream> = &IID_IPersistStream;

namespace glimmora::ole {

// The work of IStream::Seek once the stream's size is known: moves `position` from the origin
// and reports it. A position outside [0, limit] is refused with STG_E_INVALIDFUNCTION and
// `position` stays.
HRESULT SeekPosition(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULONGLONG size, ULONGLONG limit,
    ULONGLONG& position, ULARGE_INTEGER* plibNewPosition);

// The work of IStream::CopyTo for any stream: reads `from` in chunks and writes each to `to`
// until cb bytes are copied, `from` ends or a call fails.
HRESULT CopyStream(IStream* from, IStream* to, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
    ULARGE_INTEGER* pcbWritten);

} // namespace glimmora::ole
