// core/compound_file.h
//
// The thin layer through which every compound file of the library (albums, folder mosaic
// files, backups, "search.sav", "sldshow.sav", "corva.fld") is created, opened, walked, read
// and written, over the structured storage of platform/ole/storage.h. Names are single-byte
// (UTF-8) text, converted to the engine's wide text here. Failures are reported by the
// result alone (null, FALSE, 0 or -1): no exception and no message leaves this layer.
//
// Also here: the item counter stream "Abracadabra" (4 bytes, little-endian: the last item id
// handed out in the file), the compaction of a compound file, and CStreamFile, the CFile over
// one stream that lets CArchive read and write records in streams.
//
// Ownership: every storage, stream or enumerator returned hands over one reference, given
// back with ReleaseStorageObject. Nothing here keeps a pointer.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/file.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/storage.h"

// Mode bits of the program's own; MapStorageMode/MapStreamMode turn them into STGM_ flags.
#define STG_MODE_TRANSACTED 1u
#define STG_MODE_READONLY 2u
#define STG_MODE_EXCLUSIVE 4u
#define STG_MODE_DENYWRITE 8u
// With STG_MODE_READONLY, for an open that reads a few elements of what may be a large file:
// the file's parts are read as they are asked for (StgOpenStorageOnDemand), and damage shows
// at the first call that reaches it instead of at the open.
#define STG_MODE_ONDEMAND 16u

// The item counter stream of album and mosaic files.
inline constexpr const char* kItemCounterStream = "Abracadabra";

// One enumeration over a storage: BeginEnumElements, NextStorageElement until FALSE,
// EndEnumElements.
struct ElementEnum {
    DWORD isStream = 0; // 1 for anything but a child storage
    char name[32] = {}; // cut to 31 characters
    ComPtr<IEnumSTATSTG> pEnum; // held between Begin and End
};

struct StreamStatus {
    char name[260];
    DWORD size; // low 32 bits
    DWORD mode;
    FILETIME modified;
    FILETIME created;
    FILETIME accessed;
};

// --- Mode mapping ----------------------------------------------------------------------------
// creating: add STGM_CREATE.
DWORD MapStorageMode(DWORD mode, BOOL creating);
DWORD MapStreamMode(DWORD mode, BOOL creating);

// --- Files and child storages (short forms use mode STG_MODE_EXCLUSIVE) ----------------------
IStorage* CreateStorageFile(LPCTSTR fileName);
IStorage* CreateStorageFileEx(LPCTSTR fileName, DWORD mode);
IStorage* OpenStorageFile(LPCTSTR fileName);
// result (optional) receives the engine's HRESULT (STG_E_DOCFILECORRUPT for a damaged file).
IStorage* OpenStorageFileEx(LPCTSTR fileName, DWORD mode, HRESULT* result = nullptr);
IStorage* CreateSubStorage(IStorage* parent, LPCTSTR name);
IStorage* CreateSubStorageEx(IStorage* parent, LPCTSTR name, DWORD mode);
IStorage* OpenSubStorage(IStorage* parent, LPCTSTR name);
IStorage* OpenSubStorageEx(IStorage* parent, LPCTSTR name, DWORD mode);
BOOL CommitStorage(IStorage* storage);
BOOL DeleteStorageElement(IStorage* storage, LPCTSTR name);
BOOL DeleteStorageElementById(IStorage* storage, DWORD id);

// Rewrites the file without its unused space. The compacted copy is written to a temporary
// file beside the original and renamed over it only once it is complete and committed, so a
// failure at any step (a full disk included) leaves the original file as it was. TRUE when
// the file was replaced by its compacted copy.
BOOL CompactStorageFile(LPCTSTR fileName);

// --- Streams ---------------------------------------------------------------------------------
IStream* CreateStorageStream(IStorage* storage, LPCTSTR name);
IStream* CreateStorageStreamEx(IStorage* storage, LPCTSTR name, DWORD mode);
IStream* CreateStorageStreamById(IStorage* storage, DWORD id, DWORD mode);
IStream* OpenStorageStream(IStorage* storage, LPCTSTR name);
IStream* OpenStorageStreamEx(IStorage* storage, LPCTSTR name, DWORD mode);
IStream* OpenStorageStreamById(IStorage* storage, DWORD id, DWORD mode);
DWORD ReadStorageStream(IStream* stream, void* buffer, DWORD count);
DWORD WriteStorageStream(IStream* stream, const void* buffer, DWORD count);
// origin 0 start, 1 current, 2 end; the offset is sign-extended. -1 on failure, 0 for null.
DWORD SeekStorageStream(IStream* stream, LONG offset, DWORD origin);
// -1 on failure; the position is left where it was.
DWORD GetStreamLength(IStream* stream);
BOOL SetStreamSize(IStream* stream, DWORD size);
IStream* CloneStorageStream(IStream* stream);
BOOL CommitStorageStream(IStream* stream);
BOOL RevertStorageStream(IStream* stream);
BOOL GetStreamStatus(IStream* stream, StreamStatus* status);

// --- Enumeration and clean-up ----------------------------------------------------------------
// Elements whose name is empty or begins with a byte below 32 (the format's reserved names)
// are skipped; so are names beginning with a byte of 0x80 or above (treated as signed).
BOOL BeginEnumElements(IStorage* storage, ElementEnum* e);
BOOL NextStorageElement(ElementEnum* e);
BOOL EndEnumElements(ElementEnum* e);
BOOL ReleaseStorageObject(IUnknown* object);

// --- Item counter ----------------------------------------------------------------------------
DWORD ReadItemCounter(IStorage* storage); // 0 when missing or short
DWORD NextItemCounter(IStorage* storage, DWORD initial); // 0 on failure
BOOL SetItemCounter(IStorage* storage, DWORD value);

// The decimal text of an id, as element names use it ("1", "4711").
CString ElementNameFromId(DWORD id);
// TRUE when the name begins with a decimal digit; *id receives its leading number.
BOOL ElementNameToId(LPCTSTR name, DWORD* id);

// Converts UTF-8 text to the engine's wide text and back (element names and file paths).
std::u16string WideFromText(LPCTSTR text);
CString TextFromWide(const OLECHAR* text);

// A CFile over one stream. The file never adds or drops a reference on its stream: the
// caller opens the stream, makes the file, runs an archive over it, closes the archive,
// Detaches the file and releases the stream. Close (and destruction while a stream is still
// attached) commits the stream and keeps it.
class CStreamFile : public CFile {
public:
    explicit CStreamFile(IStream* stream);
    ~CStreamFile() override;

    void Detach() { m_pStream = nullptr; }
    IStream* GetStream() const { return m_pStream; }

    ULONGLONG GetPosition() const override;
    CFile* Duplicate() const override { return nullptr; }
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override; // (ULONGLONG)-1 on failure
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetLength() const override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void LockRange(ULONGLONG, ULONGLONG) override { }
    void UnlockRange(ULONGLONG, ULONGLONG) override { }
    void Abort() override;
    void Flush() override;
    void Close() override;

private:
    IStream* m_pStream;
};
