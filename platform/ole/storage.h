// platform/ole/storage.h
//
// Structured storage: IStorage and IEnumSTATSTG over compound files of the published
// compound file binary format (version 3, 512-byte sectors; version 4 files are read too),
// and the functions that create, open and recognise such files. IStream, STATSTG, the
// STGM_/STGC_/STGTY_/STATFLAG_ values and the stream seek origins live in stream.h; the
// STG_E_ results in unknown.h (the few only storages give are here).
//
// Behaviour worth knowing:
// - A file is read when opened (header, FAT, DIFAT, directory, mini FAT, every chain) and
//   any damage found then fails the open with STG_E_DOCFILECORRUPT (for reading, damage that
//   reading passes over does not: see StgGetDamage); a file that does not
//   start with the compound-file signature gives STG_E_FILEALREADYEXISTS, a missing one
//   STG_E_FILENOTFOUND. StgOpenStorageOnDemand, for reading only, reads as it is asked instead.
// - An open for writing that has the file alone cuts off the sectors past those its FAT
//   describes (a commit cut short before its header switch leaves them; readers pass over
//   them), so that the FAT describes every sector of the file again.
// - Every commit (the root's Commit, or the last Release of a direct-mode root that was
//   changed) either writes what changed into the file where it has nothing and then its
//   header, or writes a whole new image of the file beside it and renames it over the old
//   one: at every moment the file on disk is the old version or the new, whole, for this
//   engine and any other reader. A reader that has the file open keeps seeing what it opened.
// - Direct mode therefore reaches the disk at a Commit of the root and at the root's last
//   Release, not at every Write (a whole new image per stream write would cost too much);
//   Commit of a child storage or a stream only passes changes up to the parent. A failure
//   at that last Release cannot be reported, so callers that care commit the root first.
//   Children hold their root, so the last Release is that of the last open object.
// - Commit with STGC_ONLYIFCURRENT gives STG_E_NOTCURRENT when another writer sharing the
//   file has committed since this open last read or wrote it.
// - Share modes hold between processes and between opens in one process (open file
//   description locks): a conflicting open gives STG_E_SHAREVIOLATION.
// - Inside a storage an element is open at most once at a time (STG_E_ACCESSDENIED).
// - Children keep their parent alive. After a Revert of a transacted storage, or when an
//   open element is destroyed, the objects opened below it answer STG_E_REVERTED.
#pragma once

#include "platform/ole/stream.h"
#include "platform/ole/unknown.h"

// Results only storages give.
#define STG_E_INUSE (static_cast<HRESULT>(0x80030100u))
#define STG_E_NOTCURRENT (static_cast<HRESULT>(0x80030101u))
#define STG_E_NOTFILEBASEDSTORAGE (static_cast<HRESULT>(0x80030107u))
#define STG_E_DOCFILETOOLARGE (static_cast<HRESULT>(0x80030111u))
#define STG_E_INCOMPLETE (static_cast<HRESULT>(0x80030201u))
#define STG_E_TERMINATED (static_cast<HRESULT>(0x80030202u))
#define STG_S_CONVERTED (static_cast<HRESULT>(0x00030200u))

// MoveElementTo flags
#define STGMOVE_MOVE 0u
#define STGMOVE_COPY 1u
#define STGMOVE_SHALLOWCOPY 2u

// A null-terminated list of element names to leave out (OpenStorage, CopyTo).
using SNB = LPOLESTR*;

// {0000000B-0000-0000-C000-000000000046}
extern const IID IID_IStorage;
// {0000000D-0000-0000-C000-000000000046}
extern const IID IID_IEnumSTATSTG;

struct IEnumSTATSTG : public IUnknown {
    // Fills up to celt records; S_FALSE when fewer than celt were left. Each pwcsName is
    // the caller's to free with CoTaskMemFree.
    STDMETHOD(Next)(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) PURE;
    STDMETHOD(Skip)(ULONG celt) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumSTATSTG** ppenum) PURE;

protected:
    ~IEnumSTATSTG() = default;
};
template <> inline constexpr const IID* kInterfaceId<IEnumSTATSTG> = &IID_IEnumSTATSTG;
using LPENUMSTATSTG = IEnumSTATSTG*;

struct IStorage : public IUnknown {
    STDMETHOD(CreateStream)
    (const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
        IStream** ppstm) PURE;
    STDMETHOD(OpenStream)
    (const OLECHAR* pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
        IStream** ppstm) PURE;
    STDMETHOD(CreateStorage)
    (const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
        IStorage** ppstg) PURE;
    STDMETHOD(OpenStorage)
    (const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude, DWORD reserved,
        IStorage** ppstg) PURE;
    // Copies this storage's class, state bits and every element (less those excluded) into
    // pstgDest, replacing elements of the same names there.
    STDMETHOD(CopyTo)
    (DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* pstgDest) PURE;
    STDMETHOD(MoveElementTo)
    (const OLECHAR* pwcsName, IStorage* pstgDest, const OLECHAR* pwcsNewName, DWORD grfFlags) PURE;
    STDMETHOD(Commit)(DWORD grfCommitFlags) PURE;
    STDMETHOD(Revert)() PURE;
    STDMETHOD(EnumElements)
    (DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum) PURE;
    STDMETHOD(DestroyElement)(const OLECHAR* pwcsName) PURE;
    STDMETHOD(RenameElement)(const OLECHAR* pwcsOldName, const OLECHAR* pwcsNewName) PURE;
    STDMETHOD(SetElementTimes)
    (const OLECHAR* pwcsName, const FILETIME* pctime, const FILETIME* patime,
        const FILETIME* pmtime) PURE;
    STDMETHOD(SetClass)(REFCLSID clsid) PURE;
    STDMETHOD(SetStateBits)(DWORD grfStateBits, DWORD grfMask) PURE;
    STDMETHOD(Stat)(STATSTG* pstatstg, DWORD grfStatFlag) PURE;

protected:
    ~IStorage() = default;
};
template <> inline constexpr const IID* kInterfaceId<IStorage> = &IID_IStorage;
using LPSTORAGE = IStorage*;

// Creates a compound file. STGM_CREATE replaces an existing file (share modes of those who
// have it open permitting); without it an existing file gives STG_E_FILEALREADYEXISTS. A
// null name makes a temporary file that is deleted when the storage is released (pass
// STGM_DELETEONRELEASE). A direct-mode file that is written must be opened
// STGM_SHARE_EXCLUSIVE (STG_E_INVALIDFLAG otherwise).
HRESULT StgCreateDocfile(
    const OLECHAR* pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);

// Opens a compound file; pstgPriority and snbExclude are not supported (must be null).
HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode,
    SNB snbExclude, DWORD reserved, IStorage** ppstgOpen);

// Opens a compound file for reading only (STGM_READ, a share mode, STGM_TRANSACTED allowed;
// any other flag gives STG_E_INVALIDFLAG) and reads of it only what is asked for: the open
// reads the header, the DIFAT and the chains of the directory, the mini stream and the mini
// FAT; a lookup by name reads the entries on the way down its storage's tree, a listing the
// entries of that storage's tree, opening a stream its chain's table sectors. A large file of
// which a few elements are read costs a small part of what StgOpenStorage costs. The price:
// damage StgOpenStorage reports at the open is reported by the first call that reaches it, as
// STG_E_DOCFILECORRUPT (STG_E_READFAULT when the disk fails), and damage in what no call
// reaches is never reported. A name in a storage whose tree is out of the format's order may
// not be found (StgOpenStorage finds it). Chains that share a sector are found out when the
// second of them is reached.
HRESULT StgOpenStorageOnDemand(const OLECHAR* pwcsName, DWORD grfMode, IStorage** ppstgOpen);
// The same for a compound file held in memory (a copy of the bytes is taken): reading only,
// as a file opened STGM_READ | STGM_SHARE_EXCLUSIVE.
HRESULT StgOpenStorageOnMemory(const BYTE* data, size_t size, IStorage** ppstgOpen);

// What StgOpenStorage finds damaged in a file that reading passes over but a write would go
// through. Such a file opens for reading (each element as far as its size and the first of
// two of one name), and an open for writing refuses it with STG_E_DOCFILECORRUPT.
#define STGDAMAGE_CHAIN 1u // a stream's chain runs on past its size (into itself or another's)
#define STGDAMAGE_DUPLICATENAME 2u // two elements of one storage have one name
// The STGDAMAGE_ bits of the file behind a root opened with StgOpenStorage (0 when sound, and
// for a file read on demand, which is not checked so far).
HRESULT StgGetDamage(IStorage* pstg, DWORD* pdwDamage);

// What the commits in place of this process have written so far, for tests and measurements:
// the commits, the sectors handed to write calls (the header and tables included), and of those
// the sectors copied unchanged from one place of the file to another to keep free sectors
// where the header's own FAT sectors describe them (cold data moved out of the way).
struct StgCommitCounts {
    ULONGLONG commits;
    ULONGLONG sectorsWritten;
    ULONGLONG sectorsCopied;
};
void StgGetCommitCounts(StgCommitCounts* pCounts);

// S_OK when the file starts with the compound-file signature, S_FALSE when it does not
// (or is shorter than it), STG_E_FILENOTFOUND when there is no such file.
HRESULT StgIsStorageFile(const OLECHAR* pwcsName);
