// core/compound_file.cpp
//
// The compound-file functions and CStreamFile. Every function accepts null storages and
// streams and then fails quietly with its documented result.
#include "core/compound_file.h"

#include "platform/ole/com_ptr.h"
#include "platform/ole/task_memory.h"
#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Wraps OLE structured storage in functions that take UTF-8 names and simple mode bits, and that
// usually answer with a pointer, BOOL or count in place of an HRESULT. Names pass through
// WideFromText, and modes through MapStorageMode or MapStreamMode, before an OLE open or create
// call; the shorter variants forward to the Ex ones with exclusive access. A returned storage or
// stream carries a reference that the caller must release. CStreamFile puts a CFile face on a
// stream so that an archive can run over it, and the item counter is a four-byte stream inside a
// storage.
bool ModeHas(DWORD mode, DWORD bit)
{
    return (mode & bit) != 0;
}

// Copies text into a fixed field, cut to fit and always terminated.
void CopyCut(char* field, size_t size, const CString& text)
{
    // One byte is kept for the terminator, so size must be at least 1; with 0 the subtraction
    // would wrap round.
    const size_t n = std::min(size - 1, static_cast<size_t>(text.GetLength()));
    std::memcpy(field, static_cast<LPCTSTR>(text), n);
    field[n] = '\0';
}

} // namespace

// --- Text conversion -------------------------------------------------------------------------

std::u16string WideFromText(LPCTSTR text)
{
    return text ? glimmora::os::WideFromUtf8(text) : std::u16string();
}

CString TextFromWide(const OLECHAR* text)
{
    return text ? CString(glimmora::os::Utf8FromWide(text)) : CString();
}

CString ElementNameFromId(DWORD id)
{
    CString name;
    name.Format("%lu", static_cast<unsigned long>(id));
    return name;
}

BOOL ElementNameToId(LPCTSTR name, DWORD* id)
{
    if (!name || name[0] < '0' || name[0] > '9')
        return FALSE;
    DWORD value = 0;
    // Stops at the first non-digit, so "12abc" gives 12, and text after the digits doesn't make
    // the call fail.
    for (const char* p = name; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<DWORD>(*p - '0');
    if (id)
        *id = value;
    return TRUE;
}

// --- Modes -----------------------------------------------------------------------------------

DWORD MapStorageMode(DWORD mode, BOOL creating)
{
    DWORD flags = ModeHas(mode, STG_MODE_READONLY) ? STGM_READ : STGM_READWRITE;
    if (ModeHas(mode, STG_MODE_TRANSACTED))
        flags |= STGM_TRANSACTED;
    if (creating)
        flags |= STGM_CREATE;
    // Without transactions access is exclusive even when STG_MODE_DENYWRITE is set; that bit
    // counts only for a transacted mode without STG_MODE_EXCLUSIVE. Mode 0 while creating gives
    // STGM_READWRITE, STGM_CREATE and STGM_SHARE_EXCLUSIVE.
    if (!ModeHas(mode, STG_MODE_TRANSACTED) || ModeHas(mode, STG_MODE_EXCLUSIVE))
        flags |= STGM_SHARE_EXCLUSIVE;
    else if (ModeHas(mode, STG_MODE_DENYWRITE))
        flags |= STGM_SHARE_DENY_WRITE;
    return flags;
}

DWORD MapStreamMode(DWORD mode, BOOL creating)
{
    DWORD flags = ModeHas(mode, STG_MODE_READONLY) ? STGM_READ : STGM_READWRITE;
    if (creating)
        flags |= STGM_CREATE;
    // OLE opens streams inside a storage only in exclusive mode, so the sharing bits of mode are
    // ignored.
    return flags | STGM_SHARE_EXCLUSIVE;
}

// --- Files and child storages ----------------------------------------------------------------

IStorage* CreateStorageFileEx(LPCTSTR fileName, DWORD mode)
{
    if (!fileName || !*fileName)
        return nullptr;
    IStorage* storage = nullptr;
    const std::u16string wide = WideFromText(fileName);
    // STGM_CREATE from MapStorageMode replaces an existing file of this name, so a caller that
    // wants to keep one must try opening it first.
    if (FAILED(StgCreateDocfile(wide.c_str(), MapStorageMode(mode, TRUE), 0, &storage)))
        return nullptr;
    return storage;
}

IStorage* CreateStorageFile(LPCTSTR fileName)
{
    return CreateStorageFileEx(fileName, STG_MODE_EXCLUSIVE);
}

IStorage* OpenStorageFileEx(LPCTSTR fileName, DWORD mode, HRESULT* result)
{
    // Set before the name test, so a null or empty name reports E_INVALIDARG and not a stale
    // value.
    if (result)
        *result = E_INVALIDARG;
    if (!fileName || !*fileName)
        return nullptr;
    IStorage* storage = nullptr;
    const std::u16string wide = WideFromText(fileName);
    const DWORD flags = MapStorageMode(mode, FALSE);
    // On-demand opening is used only together with read-only; otherwise the bit is ignored and the
    // file is opened the ordinary way.
    const HRESULT hr = ModeHas(mode, STG_MODE_ONDEMAND) && ModeHas(mode, STG_MODE_READONLY)
        ? StgOpenStorageOnDemand(wide.c_str(), flags, &storage)
        : StgOpenStorage(wide.c_str(), nullptr, flags, nullptr, 0, &storage);
    if (result)
        *result = hr;
    return SUCCEEDED(hr) ? storage : nullptr;
}

IStorage* OpenStorageFile(LPCTSTR fileName)
{
    return OpenStorageFileEx(fileName, STG_MODE_EXCLUSIVE, nullptr);
}

// An element of that name is replaced. The child is usable only while its parent stays open, so
// release the child first.
IStorage* CreateSubStorageEx(IStorage* parent, LPCTSTR name, DWORD mode)
{
    if (!parent || !name)
        return nullptr;
    IStorage* child = nullptr;
    const std::u16string wide = WideFromText(name);
    if (FAILED(parent->CreateStorage(wide.c_str(), MapStorageMode(mode, TRUE), 0, 0, &child)))
        return nullptr;
    return child;
}

IStorage* CreateSubStorage(IStorage* parent, LPCTSTR name)
{
    return CreateSubStorageEx(parent, name, STG_MODE_EXCLUSIVE);
}

IStorage* OpenSubStorageEx(IStorage* parent, LPCTSTR name, DWORD mode)
{
    if (!parent || !name)
        return nullptr;
    IStorage* child = nullptr;
    const std::u16string wide = WideFromText(name);
    if (FAILED(parent->OpenStorage(
            wide.c_str(), nullptr, MapStorageMode(mode, FALSE), nullptr, 0, &child)))
        return nullptr;
    return child;
}

IStorage* OpenSubStorage(IStorage* parent, LPCTSTR name)
{
    return OpenSubStorageEx(parent, name, STG_MODE_EXCLUSIVE);
}

// For a transacted child this hands the changes to the parent only; they reach the file when the
// parents up to the root are committed as well.
BOOL CommitStorage(IStorage* storage)
{
    return storage && SUCCEEDED(storage->Commit(STGC_DEFAULT));
}

BOOL DeleteStorageElement(IStorage* storage, LPCTSTR name)
{
    if (!storage || !name)
        return FALSE;
    const std::u16string wide = WideFromText(name);
    return SUCCEEDED(storage->DestroyElement(wide.c_str()));
}

BOOL DeleteStorageElementById(IStorage* storage, DWORD id)
{
    return DeleteStorageElement(storage, ElementNameFromId(id));
}

// Copies the elements into a fresh file and renames that over the original. Space left by deleted
// elements is not copied, which is what can make the file smaller.
BOOL CompactStorageFile(LPCTSTR fileName)
{
    if (!fileName || !*fileName)
        return FALSE;
    // Process id and counter together keep threads and processes from sharing a temporary name:
    // "a.sav" in process 1234 first gives "a.sav.1234-1.compact". It lies beside the original, so
    // the rename stays in one folder.
    static std::atomic<unsigned> s_counter { 0 };
    CString temporary;
    temporary.Format(
        "%s.%ld-%u.compact", fileName, static_cast<long>(GetCurrentProcessId()), ++s_counter);

    // Exclusive, so nobody changes the source while it is being copied.
    auto source = ComPtr<IStorage>::Adopt(
        OpenStorageFileEx(fileName, STG_MODE_READONLY | STG_MODE_EXCLUSIVE));
    if (!source)
        return FALSE;
    auto target = ComPtr<IStorage>::Adopt(CreateStorageFileEx(temporary, STG_MODE_EXCLUSIVE));
    BOOL ok = FALSE;
    if (target) {
        ok = SUCCEEDED(source->CopyTo(0, nullptr, nullptr, target.Get()))
            && SUCCEEDED(target->Commit(STGC_DEFAULT));
    }
    // Both files are closed before the copy is renamed over the original.
    target.Reset();
    source.Reset();
    // The copy takes the original's permissions; the original is replaced only by a
    // complete, committed copy, until the rename it stays untouched, and the rename itself
    // is atomic.
    if (ok && !ReplaceFile(fileName, temporary, nullptr, 0, nullptr, nullptr))
        ok = FALSE;
    // Also runs after a failed rename, so that the temporary copy doesn't stay behind.
    if (!ok)
        glimmora::os::Unlink(temporary);
    return ok;
}

// --- Streams ---------------------------------------------------------------------------------

IStream* CreateStorageStreamEx(IStorage* storage, LPCTSTR name, DWORD mode)
{
    if (!storage || !name)
        return nullptr;
    IStream* stream = nullptr;
    const std::u16string wide = WideFromText(name);
    if (FAILED(storage->CreateStream(wide.c_str(), MapStreamMode(mode, TRUE), 0, 0, &stream)))
        return nullptr;
    return stream;
}

IStream* CreateStorageStream(IStorage* storage, LPCTSTR name)
{
    return CreateStorageStreamEx(storage, name, STG_MODE_EXCLUSIVE);
}

IStream* CreateStorageStreamById(IStorage* storage, DWORD id, DWORD mode)
{
    return CreateStorageStreamEx(storage, ElementNameFromId(id), mode);
}

IStream* OpenStorageStreamEx(IStorage* storage, LPCTSTR name, DWORD mode)
{
    if (!storage || !name)
        return nullptr;
    IStream* stream = nullptr;
    const std::u16string wide = WideFromText(name);
    if (FAILED(storage->OpenStream(wide.c_str(), nullptr, MapStreamMode(mode, FALSE), 0, &stream)))
        return nullptr;
    return stream;
}

IStream* OpenStorageStream(IStorage* storage, LPCTSTR name)
{
    return OpenStorageStreamEx(storage, name, STG_MODE_EXCLUSIVE);
}

IStream* OpenStorageStreamById(IStorage* storage, DWORD id, DWORD mode)
{
    return OpenStorageStreamEx(storage, ElementNameFromId(id), mode);
}

// A short count is the one sign of the end of the data or a failure, as the HRESULT is dropped; a
// caller that needs all the bytes must compare it with count.
DWORD ReadStorageStream(IStream* stream, void* buffer, DWORD count)
{
    if (!stream || !buffer)
        return 0;
    ULONG read = 0;
    stream->Read(buffer, count, &read);
    return read;
}

DWORD WriteStorageStream(IStream* stream, const void* buffer, DWORD count)
{
    if (!stream || !buffer)
        return 0;
    ULONG written = 0;
    stream->Write(buffer, count, &written);
    return written;
}

// Returns the low 32 bits of the new position, or 0xFFFFFFFF when the seek fails. With offset 0
// and STREAM_SEEK_CUR it just reports the position.
DWORD SeekStorageStream(IStream* stream, LONG offset, DWORD origin)
{
    if (!stream)
        return 0;
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position;
    position.QuadPart = 0;
    if (FAILED(stream->Seek(move, origin, &position)))
        return static_cast<DWORD>(-1);
    return position.u.LowPart;
}

DWORD GetStreamLength(IStream* stream)
{
    if (!stream)
        return static_cast<DWORD>(-1);
    const DWORD here = SeekStorageStream(stream, 0, STREAM_SEEK_CUR);
    if (here == static_cast<DWORD>(-1))
        return here;
    SeekStorageStream(stream, 0, STREAM_SEEK_SET);
    const DWORD length = SeekStorageStream(stream, 0, STREAM_SEEK_END);
    // Measuring moved the pointer to the end; putting it back lets a caller ask for the length in
    // the middle of reading.
    SeekStorageStream(stream, static_cast<LONG>(here), STREAM_SEEK_SET);
    return length;
}

BOOL SetStreamSize(IStream* stream, DWORD size)
{
    if (!stream)
        return FALSE;
    ULARGE_INTEGER newSize;
    newSize.QuadPart = size;
    return SUCCEEDED(stream->SetSize(newSize));
}

// The clone shares the stream's bytes but has its own seek pointer, starting at the current
// position.
IStream* CloneStorageStream(IStream* stream)
{
    if (!stream)
        return nullptr;
    IStream* clone = nullptr;
    if (FAILED(stream->Clone(&clone)))
        return nullptr;
    return clone;
}

BOOL CommitStorageStream(IStream* stream)
{
    return stream && SUCCEEDED(stream->Commit(STGC_DEFAULT));
}

BOOL RevertStorageStream(IStream* stream)
{
    return stream && SUCCEEDED(stream->Revert());
}

BOOL GetStreamStatus(IStream* stream, StreamStatus* status)
{
    if (!stream || !status)
        return FALSE;
    STATSTG stat {};
    if (FAILED(stream->Stat(&stat, STATFLAG_DEFAULT)))
        return FALSE;
    const CString name = TextFromWide(stat.pwcsName);
    // STATFLAG_DEFAULT makes Stat allocate the name, which the caller has to free; this must come
    // after the conversion above.
    CoTaskMemFree(stat.pwcsName);
    CopyCut(status->name, sizeof(status->name), name);
    status->size = stat.cbSize.u.LowPart;
    status->mode = stat.grfMode;
    status->modified = stat.mtime;
    status->created = stat.ctime;
    status->accessed = stat.atime;
    return TRUE;
}

// --- Enumeration -----------------------------------------------------------------------------

BOOL BeginEnumElements(IStorage* storage, ElementEnum* e)
{
    if (!e)
        return FALSE;
    // Dropping an earlier enumerator first allows e to be reused, and after a failure leaves it
    // empty so that NextStorageElement answers FALSE.
    e->pEnum.Reset();
    if (!storage)
        return FALSE;
    if (FAILED(storage->EnumElements(0, nullptr, 0, e->pEnum.GetAddressOf()))) {
        e->pEnum.Reset();
        return FALSE;
    }
    return e->pEnum != nullptr;
}

BOOL NextStorageElement(ElementEnum* e)
{
    if (!e || !e->pEnum)
        return FALSE;
    for (;;) {
        STATSTG stat {};
        ULONG fetched = 0;
        if (e->pEnum->Next(1, &stat, &fetched) != S_OK || fetched != 1)
            return FALSE;
        const CString name = TextFromWide(stat.pwcsName);
        CoTaskMemFree(stat.pwcsName);
        // As a signed char, a byte from 0x80 up is negative, so the test below skips names that
        // begin with a non-ASCII character as well as empty ones and those with a leading control
        // character. "\005SummaryInformation" is skipped (5 < 32), while "12" is kept (49).
        const signed char first = name.IsEmpty() ? 0 : static_cast<signed char>(name[0]);
        if (first < 32)
            continue;
        e->isStream = stat.type == STGTY_STORAGE ? 0 : 1;
        CopyCut(e->name, sizeof(e->name), name);
        return TRUE;
    }
}

BOOL EndEnumElements(ElementEnum* e)
{
    if (!e || !e->pEnum)
        return FALSE;
    e->pEnum.Reset();
    return TRUE;
}

BOOL ReleaseStorageObject(IUnknown* object)
{
    if (!object)
        return FALSE;
    ComPtr<IUnknown>::Adopt(object).Reset(); // the caller hands its reference over
    return TRUE;
}

// --- Item counter ----------------------------------------------------------------------------

DWORD ReadItemCounter(IStorage* storage)
{
    auto stream = ComPtr<IStream>::Adopt(
        OpenStorageStreamEx(storage, kItemCounterStream, STG_MODE_READONLY));
    if (!stream)
        return 0;
    BYTE bytes[4] = {};
    const DWORD read = ReadStorageStream(stream.Get(), bytes, 4);
    stream.Reset();
    // A short stream counts as no counter, so a result of 0 can mean missing, unreadable or really
    // 0.
    if (read != 4)
        return 0;
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

// Adds one to the stored counter, writes it back and returns it: a stored 41 gives 42. With no
// stream yet, one is created and counting starts from initial, so 100 gives 101. A result of 0
// reports failure.
DWORD NextItemCounter(IStorage* storage, DWORD initial)
{
    if (!storage)
        return 0;
    BOOL failed = FALSE;
    DWORD value = 0;
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamEx(storage, kItemCounterStream, 0));
    if (stream) {
        BYTE bytes[4] = {};
        if (ReadStorageStream(stream.Get(), bytes, 4) != 4)
            failed = TRUE;
        value
            = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
        // Reading moved the pointer to byte 4; without going back, the write would land after the
        // old value and the counter would stay the same.
        if (SeekStorageStream(stream.Get(), 0, STREAM_SEEK_SET) != 0)
            failed = TRUE;
    } else {
        stream.Attach(CreateStorageStreamEx(storage, kItemCounterStream, 0));
        value = initial;
    }
    if (!stream)
        return 0;
    if (failed) {
        value = 0;
    } else {
        ++value;
        const BYTE bytes[4] = { static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
            static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24) };
        if (WriteStorageStream(stream.Get(), bytes, 4) != 4)
            value = 0;
    }
    return value;
}

BOOL SetItemCounter(IStorage* storage, DWORD value)
{
    // Called for its side effects: it creates the stream when missing and checks that an existing
    // one can be read. The number it stores is then overwritten, so after value 50 the next
    // NextItemCounter returns 51.
    if (NextItemCounter(storage, 0) == 0)
        return FALSE;
    auto stream = ComPtr<IStream>::Adopt(OpenStorageStreamEx(storage, kItemCounterStream, 0));
    if (!stream)
        return FALSE;
    const BYTE bytes[4] = { static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
        static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24) };
    return WriteStorageStream(stream.Get(), bytes, 4) == 4;
}

// --- CStreamFile -----------------------------------------------------------------------------

CStreamFile::CStreamFile(IStream* stream)
    : m_pStream(stream)
{
}

// Close commits but doesn't release, so whoever made the stream must keep it alive until this
// object is gone or detached.
CStreamFile::~CStreamFile()
{
    Close();
}

ULONGLONG CStreamFile::GetPosition() const
{
    if (!m_pStream)
        return 0;
    LARGE_INTEGER move;
    move.QuadPart = 0;
    ULARGE_INTEGER position;
    position.QuadPart = 0;
    m_pStream->Seek(move, STREAM_SEEK_CUR, &position);
    return position.QuadPart;
}

ULONGLONG CStreamFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (!m_pStream)
        return static_cast<ULONGLONG>(-1);
    DWORD origin = STREAM_SEEK_SET;
    if (nFrom == CFile::current)
        origin = STREAM_SEEK_CUR;
    else if (nFrom == CFile::end)
        origin = STREAM_SEEK_END;
    LARGE_INTEGER move;
    move.QuadPart = lOff;
    ULARGE_INTEGER position;
    position.QuadPart = 0;
    if (FAILED(m_pStream->Seek(move, origin, &position)))
        return static_cast<ULONGLONG>(-1);
    return position.QuadPart;
}

void CStreamFile::SetLength(ULONGLONG dwNewLen)
{
    if (!m_pStream)
        return;
    ULARGE_INTEGER size;
    size.QuadPart = dwNewLen;
    m_pStream->SetSize(size);
}

ULONGLONG CStreamFile::GetLength() const
{
    const DWORD length = GetStreamLength(m_pStream);
    return length == static_cast<DWORD>(-1) ? 0 : length;
}

UINT CStreamFile::Read(void* lpBuf, UINT nCount)
{
    if (!m_pStream || !lpBuf || nCount == 0)
        return 0;
    ULONG read = 0;
    m_pStream->Read(lpBuf, nCount, &read);
    // Fewer bytes than asked for is how CArchive notices the end of the data; LoadColorPairs
    // relies on the exception it then throws.
    return read;
}

void CStreamFile::Write(const void* lpBuf, UINT nCount)
{
    if (!m_pStream || !lpBuf || nCount == 0)
        return;
    ULONG written = 0;
    // A short write is not reported here: the record writers of the album close their
    // archives and go on, as the stored layout expects.
    m_pStream->Write(lpBuf, nCount, &written);
}

// Revert drops the changes since the last commit of a transacted stream; the stream stays
// attached.
void CStreamFile::Abort()
{
    if (m_pStream)
        m_pStream->Revert();
}

void CStreamFile::Flush()
{
    if (m_pStream)
        m_pStream->Commit(STGC_DEFAULT);
}

// m_pStream is kept, so the object still reads and writes after Close, and the destructor commits
// again if the stream is still attached.
void CStreamFile::Close()
{
    if (m_pStream)
        Flush();
}
