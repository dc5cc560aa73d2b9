// platform/afx/archive.cpp
//
// CArchive's buffer, value encodings and object tags.
//
// Buffer: m_lpBuf holds m_nBufSize bytes. Storing, bytes [0, m_nCur) wait to be written.
// Loading, bytes [m_nCur, m_nMax) are read from the file but not yet consumed.
//
// Object tags (WriteObject/ReadObject), each a WORD unless said otherwise:
//   0x0000              the null object
//   0xFFFF              a new class follows: WORD schema, WORD name length, name bytes;
//                       then the object's own data
//   0x8000 | n          an object of the class stored with index n; then the object's data
//   n (below 0x7FFF)    the object already stored with index n
//   0x7FFF + DWORD      the same with a large index (the class bit 0x80000000 in the DWORD)
// Indexes count classes and objects together in the order they were first written,
// starting at 1.
#include "platform/afx/archive.h"

#include "platform/win32/kernel/kernel.h"

#include <algorithm>
#include <cstring>

namespace {

// Tag 0 matches entry 0 of m_loadArray, so a null object loads through the ordinary lookup of an
// already stored object.
constexpr WORD wNullTag = 0;
constexpr WORD wNewClassTag = 0xFFFF;
constexpr WORD wClassTag = 0x8000;
// ReadClass widens every tag to 32 bits with the class flag in this bit, so one test tells class
// tags from object tags in both the short and the long form.
constexpr DWORD dwBigClassTag = 0x80000000u;
constexpr WORD wBigObjectTag = 0x7FFF;
// The limit lies far below 0x80000000, so an index can never run into the class bit.
constexpr DWORD nMaxMapCount = 0x3FFFFFFEu;
// The limit includes the terminator: loading accepts names of 1 to 63 bytes.
constexpr UINT kMaxClassName = 64;
constexpr ULONGLONG kMaxStringBytes = 0x7FFFFFFFu; // larger is damage, not text
constexpr UINT kStringChunk = 64 * 1024;

// Shifting the value instead of copying its memory gives the same bytes on any host: WORD 0x1234
// becomes 34 12.
template <typename T> void PutLE(BYTE* p, T v)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<BYTE>(static_cast<ULONGLONG>(v) >> (8 * i));
}

// The reverse of PutLE: 34 12 gives back 0x1234. The sum is built in 64 bits, so shifts of up to
// 56 stay in range.
template <typename T> T GetLE(const BYTE* p)
{
    ULONGLONG v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<ULONGLONG>(p[i]) << (8 * i);
    return static_cast<T>(v);
}

// UTF-16LE bytes to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::string& bytes)
{
    // An odd last byte would be dropped here; ReadStringBody passes twice the number of units, so
    // its count is even.
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(GetLE<WORD>(reinterpret_cast<const BYTE*>(&bytes[2 * i])));
    return glimmora::os::Utf8FromWide(units);
}

} // namespace

// ---- life --------------------------------------------------------------------------------------

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pFile(pFile)
    , m_nMode(nMode)
    , m_lpBuf(static_cast<BYTE*>(lpBuf))
    , m_nBufSize(static_cast<UINT>(std::max(nBufSize, 128)))
    , m_nCur(0)
    , m_nMax(0)
    , m_bEof(false)
    , m_nObjectSchema(static_cast<UINT>(-1))
    , m_nMapCount(1)
{
    // The caller's buffer is used only if it exists and has at least 128 bytes; otherwise the
    // archive allocates its own. A buffer passed in must outlive the archive.
    if (!m_lpBuf || nBufSize < 128) {
        m_ownBuf.resize(m_nBufSize);
        m_lpBuf = m_ownBuf.data();
    }
    if (pFile)
        m_strFileName = pFile->GetFilePath();
    // With the null object at index 0, m_loadArray.size() is the index of the next class or
    // object, in step with m_nMapCount, which starts at 1 when storing.
    m_loadArray.push_back({ false, nullptr, 0 });
}

// After Close or Abort the file pointer is null and nothing is left to do. A CException from the
// flush is caught here because it must not leave a destructor.
CArchive::~CArchive()
{
    if (!m_pFile)
        return;
    if (m_nMode & bNoFlushOnDelete) {
        Abort();
        return;
    }
    try {
        Close();
    } catch (CException* e) {
        e->Delete();
        Abort();
    }
}

// Does nothing once the archive is detached, so calling Close a second time is harmless.
void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring()) {
        if (m_nCur > 0) {
            const UINT n = m_nCur;
            // The count is cleared before the write. If Write throws, the destructor's own Close
            // finds an empty buffer and does not try the same bytes again.
            m_nCur = 0;
            m_pFile->Write(m_lpBuf, n);
        }
        return;
    }
    if (m_nMax > m_nCur) {
        // The difference is widened to a signed type before it is negated; as a UINT it would turn
        // into a large forward seek. With 4096 bytes buffered and 100 consumed, the file moves
        // back 3996.
        const LONGLONG unread = m_nMax - m_nCur;
        m_nCur = m_nMax = 0;
        m_pFile->Seek(-unread, CFile::current);
        // Bytes lie ahead of the file position again, so a later Read has to ask the file once
        // more.
        m_bEof = false;
    }
}

void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}

// Unlike Close, this leaves the file position where it is: when loading, it may be beyond what was
// consumed.
void CArchive::Abort()
{
    m_nCur = m_nMax = 0;
    m_pFile = nullptr;
}

// Throws when the archive was opened for storing, or when Close or Abort has already detached it.
void CArchive::CheckLoading()
{
    if (!IsLoading())
        AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
}

void CArchive::CheckStoring()
{
    if (!IsStoring())
        AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
    if (!m_pFile)
        AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
}

// ---- raw bytes --------------------------------------------------------------------------------

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    CheckLoading();
    BYTE* out = static_cast<BYTE*>(lpBuf);
    UINT total = 0;
    // Each pass drains the buffer first, then reads directly or refills. With 10 bytes buffered
    // and 5000 wanted from a 4096-byte buffer, 10 are copied and the remaining 4990 are requested
    // straight from the file. A short read does not end the loop; only a read of 0 bytes marks the
    // end.
    while (total < nMax) {
        if (m_nCur < m_nMax) {
            const UINT take = std::min(nMax - total, m_nMax - m_nCur);
            std::memcpy(out + total, m_lpBuf + m_nCur, take);
            m_nCur += take;
            total += take;
            continue;
        }
        if (m_bEof)
            break;
        const UINT want = nMax - total;
        if (want >= m_nBufSize) {
            // Large reads go straight to the caller's memory.
            const UINT got = m_pFile->Read(out + total, want);
            if (got == 0)
                m_bEof = true;
            total += got;
            continue;
        }
        m_nCur = 0;
        m_nMax = m_pFile->Read(m_lpBuf, m_nBufSize);
        if (m_nMax == 0)
            m_bEof = true;
    }
    return total;
}

// The bytes that were available are consumed even when this throws, so the caller can't retry the
// value from the same place.
void CArchive::ReadExact(void* p, UINT n)
{
    if (Read(p, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

void CArchive::WriteBytes(const void* p, UINT n)
{
    CheckStoring();
    const BYTE* in = static_cast<const BYTE*>(p);
    // With 4000 of 4096 bytes used, 100 more do not fit in the 96 left, so the buffer is flushed
    // and they start at offset 0. The flush must also come before a direct write, or the large
    // block would land in the file ahead of older bytes.
    if (n > m_nBufSize - m_nCur) {
        Flush();
        if (n >= m_nBufSize) {
            m_pFile->Write(in, n);
            return;
        }
    }
    std::memcpy(m_lpBuf + m_nCur, in, n);
    m_nCur += n;
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    // A zero length returns before any check, so lpBuf may then be null.
    if (nMax)
        WriteBytes(lpBuf, nMax);
}

// ---- values
// ---------------------------------------------------------------------------------------

// A value read while the buffer holds it whole is taken from there: a record of some fifty
// numbers is read value by value, and an album opens 100,000 of them.

#define GLIMMORA_ARCHIVE_VALUE(T, Wire)                                                            \
    CArchive& CArchive::operator<<(T v)                                                            \
    {                                                                                              \
        BYTE b[sizeof(Wire)];                                                                      \
        PutLE<Wire>(b, static_cast<Wire>(v));                                                      \
        WriteBytes(b, sizeof b);                                                                   \
        return *this;                                                                              \
    }                                                                                              \
    CArchive& CArchive::operator>>(T& v)                                                           \
    {                                                                                              \
        if (IsLoading() && m_pFile && m_nCur <= m_nMax && m_nMax - m_nCur >= sizeof(Wire)) {       \
            v = static_cast<T>(GetLE<Wire>(m_lpBuf + m_nCur));                                     \
            m_nCur += sizeof(Wire);                                                                \
            return *this;                                                                          \
        }                                                                                          \
        BYTE b[sizeof(Wire)];                                                                      \
        CheckLoading();                                                                            \
        ReadExact(b, sizeof b);                                                                    \
        v = static_cast<T>(GetLE<Wire>(b));                                                        \
        return *this;                                                                              \
    }

// The first argument is the program's type, the second the unsigned type that fixes the width in
// the file. A short of -2 is cast to WORD 0xFFFE, stored as FE FF, and cast back on loading. The
// shortcut in operator>> repeats the tests of CheckLoading; a value that straddles the end of the
// buffer goes through ReadExact.
GLIMMORA_ARCHIVE_VALUE(BYTE, BYTE)
GLIMMORA_ARCHIVE_VALUE(char, BYTE)
GLIMMORA_ARCHIVE_VALUE(WORD, WORD)
GLIMMORA_ARCHIVE_VALUE(short, WORD)
GLIMMORA_ARCHIVE_VALUE(int, DWORD)
GLIMMORA_ARCHIVE_VALUE(UINT, DWORD)
GLIMMORA_ARCHIVE_VALUE(LONGLONG, ULONGLONG)
GLIMMORA_ARCHIVE_VALUE(ULONGLONG, ULONGLONG)
#undef GLIMMORA_ARCHIVE_VALUE

CArchive& CArchive::operator<<(float f)
{
    // The bit pattern is copied rather than the number converted, so 1.0f travels as 0x3F800000
    // and takes the UINT path for its byte order.
    DWORD bits;
    std::memcpy(&bits, &f, sizeof bits);
    return *this << static_cast<UINT>(bits);
}

CArchive& CArchive::operator>>(float& f)
{
    UINT bits;
    *this >> bits;
    std::memcpy(&f, &bits, sizeof f);
    return *this;
}

CArchive& CArchive::operator<<(double d)
{
    // Same method as for float, with 64 bits.
    ULONGLONG bits;
    std::memcpy(&bits, &d, sizeof bits);
    return *this << bits;
}

CArchive& CArchive::operator>>(double& d)
{
    ULONGLONG bits;
    *this >> bits;
    std::memcpy(&d, &bits, sizeof d);
    return *this;
}

// ---- counts and strings ------------------------------------------------------------------------

DWORD_PTR CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    // 0xFFFF is never a count by itself; it announces the DWORD that holds the real one.
    if (w != 0xFFFF)
        return w;
    UINT dw;
    *this >> dw;
    return dw;
}

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    // 65534 takes 2 bytes. 65535 equals the marker, so it must use the long form of 6 bytes.
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
    } else {
        *this << static_cast<WORD>(0xFFFF);
        *this << static_cast<UINT>(dwCount);
    }
}

CArchive& CArchive::operator<<(const CString& s)
{
    const auto n = static_cast<DWORD>(s.GetLength());
    // Each limit keeps a length from looking like a marker: 0xFFFE is left out of the WORD form
    // because loading takes it for UTF-16. A length of 254 is written as FE, 255 as FF FF 00, and
    // 65534 as FF FF FF FE FF 00 00.
    if (n < 0xFF) {
        *this << static_cast<BYTE>(n);
    } else if (n < 0xFFFE) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<UINT>(n);
    }
    Write(s.GetString(), n);
    return *this;
}

// Returns a count of characters, not bytes; nCharSize says how many bytes each one takes. FF FE FF
// 05 means 5 UTF-16 units, so 10 bytes follow.
ULONGLONG CArchive::ReadStringLength(UINT& nCharSize)
{
    nCharSize = 1;
    BYTE b;
    *this >> b;
    if (b < 0xFF)
        return b;
    WORD w;
    *this >> w;
    if (w == 0xFFFE) {
        // UTF-16 text follows; its length comes again in the same form.
        nCharSize = 2;
        *this >> b;
        if (b < 0xFF)
            return b;
        *this >> w;
    }
    // Both text kinds meet here. After the UTF-16 marker, a second 0xFFFE is an ordinary length.
    if (w < 0xFFFF)
        return w;
    UINT dw;
    *this >> dw;
    // An all-ones DWORD leads to a 64-bit length. Only loading knows this form; operator<< stops
    // at the DWORD.
    if (dw < 0xFFFFFFFFu)
        return dw;
    ULONGLONG qw;
    *this >> qw;
    return qw;
}

CString CArchive::ReadStringBody(ULONGLONG nChars, UINT nCharSize)
{
    // Dividing the limit avoids the overflow that multiplying an unchecked 64-bit count could
    // cause. For UTF-16 the limit is 0x3FFFFFFF units.
    if (nChars > kMaxStringBytes / nCharSize)
        AfxThrowArchiveException(CArchiveException::genericException, m_strFileName);
    const ULONGLONG nBytes = nChars * nCharSize;
    // Read in pieces: a damaged length fails at the end of the data, having allocated no
    // more than the data actually holds.
    std::string bytes;
    // A text of 150,000 bytes arrives in pieces of 65,536, 65,536 and 18,928.
    while (bytes.size() < nBytes) {
        const UINT piece
            = static_cast<UINT>(std::min<ULONGLONG>(kStringChunk, nBytes - bytes.size()));
        const size_t at = bytes.size();
        bytes.resize(at + piece);
        ReadExact(bytes.data() + at, piece);
    }
    if (nCharSize == 2)
        return CString(Utf16ToUtf8(bytes));
    return CString(std::move(bytes));
}

CArchive& CArchive::operator>>(CString& s)
{
    CheckLoading();
    UINT charSize;
    const ULONGLONG n = ReadStringLength(charSize);
    // The string is assigned last, so it keeps its old value if the length or the body throws.
    s = ReadStringBody(n, charSize);
    return *this;
}

BOOL CArchive::ReadString(CString& rString)
{
    CheckLoading();
    std::string line;
    bool any = false;
    for (;;) {
        char c;
        if (Read(&c, 1) != 1)
            break;
        // Tells an empty line from the end of the data: a lone newline gives an empty string and
        // TRUE. A last line without a newline also counts.
        any = true;
        if (c == '\n')
            break;
        line += c;
    }
    // Only one '\r' is dropped, and this also happens when the data ended without a newline.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    rString = CString(std::move(line));
    return any ? TRUE : FALSE;
}

void CArchive::WriteString(LPCTSTR lpsz)
{
    if (lpsz)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

// ---- objects ------------------------------------------------------------------------------------

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    // Classes are found by the address of their CRuntimeClass, in the same map and numbering as
    // the objects.
    auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end()) {
        const DWORD idx = it->second;
        // Index 3 gives 0x8003. Index 0x7FFF must take the long form, since 0x8000 | 0x7FFF would
        // be 0xFFFF, the tag of a new class; it is written as 0x7FFF and DWORD 0x80007FFF.
        if (idx < wBigObjectTag) {
            *this << static_cast<WORD>(wClassTag | idx);
        } else {
            *this << wBigObjectTag << static_cast<UINT>(dwBigClassTag | idx);
        }
        return;
    }
    const size_t len = std::strlen(pClassRef->m_lpszClassName);
    *this << wNewClassTag << static_cast<WORD>(pClassRef->m_wSchema) << static_cast<WORD>(len);
    Write(pClassRef->m_lpszClassName, static_cast<UINT>(len));
    // The class takes its index before WriteObject numbers the object: in a fresh archive the
    // class is 1 and its first object 2. Loading relies on the same order.
    m_storeMap[pClassRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* pOb)
{
    CheckStoring();
    if (!pOb) {
        *this << wNullTag;
        return;
    }
    // Objects are recognised by address alone. Each must stay alive until storing is done, or
    // another object placed at the same address would be written as a reference to the first.
    auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end()) {
        const DWORD idx = it->second;
        if (idx < wBigObjectTag)
            *this << static_cast<WORD>(idx);
        else
            *this << wBigObjectTag << static_cast<UINT>(idx);
        return;
    }
    if (!pOb->IsSerializable())
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    // One call can use two indexes, for the class and the object; the limit leaves ample room for
    // both.
    if (m_nMapCount >= nMaxMapCount)
        AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    WriteClass(pOb->GetRuntimeClass());
    // Registered before Serialize, so an object that refers back to itself, directly or through
    // others, is written as an index instead of recursing without end.
    m_storeMap[pOb] = m_nMapCount++;
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(
    const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    WORD wTag;
    *this >> wTag;
    DWORD tag;
    if (wTag == wBigObjectTag) {
        UINT dw;
        *this >> dw;
        tag = dw;
    } else {
        // Moves the class flag from bit 15 to bit 31: 0x8003 becomes 0x80000003, while 0x0005
        // stays 5.
        tag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);
    }
    // No class bit means null or an object already loaded. The null result tells ReadObject to
    // look up the index left in *pObTag.
    if (!(tag & dwBigClassTag)) {
        *pObTag = tag;
        return nullptr;
    }

    CRuntimeClass* pClass;
    UINT schema;
    // The test uses the original WORD because 0xFFFF widens to 0x80007FFF, which is also the long
    // form of class index 0x7FFF.
    if (wTag == wNewClassTag) {
        WORD wSchema, wLen;
        *this >> wSchema >> wLen;
        if (wLen == 0 || wLen >= kMaxClassName)
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        char name[kMaxClassName];
        ReadExact(name, wLen);
        name[wLen] = '\0';
        pClass = CRuntimeClass::FromName(name);
        if (!pClass)
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        schema = wSchema;
        // The flag is masked out before comparing. A class without it accepts only its own schema;
        // one with it accepts any, and its Serialize can ask GetObjectSchema which one was stored.
        if ((pClass->m_wSchema & ~VERSIONABLE_SCHEMA) != schema
            && !(pClass->m_wSchema & VERSIONABLE_SCHEMA))
            AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
        if (m_loadArray.size() >= nMaxMapCount)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        m_loadArray.push_back({ true, pClass, schema });
    } else {
        const DWORD idx = tag & ~dwBigClassTag;
        // The isClass test matters as much as the range: the entry's pointer is untyped, and an
        // object must not be cast to a class.
        if (idx == 0 || idx >= m_loadArray.size() || !m_loadArray[idx].isClass)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        pClass = static_cast<CRuntimeClass*>(m_loadArray[idx].p);
        schema = m_loadArray[idx].schema;
    }
    // Checked before ReadObject creates anything, so a wrong type leaves no object to free.
    if (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested))
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    *pSchema = schema;
    return pClass;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    CheckLoading();
    UINT schema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClass = ReadClass(pClassRefRequested, &schema, &obTag);
    if (!pClass) {
        // Tag 0 passes this test through entry 0 and comes back as null, which the type check
        // below skips.
        if (obTag >= m_loadArray.size() || m_loadArray[obTag].isClass)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        auto* pOb = static_cast<CObject*>(m_loadArray[obTag].p);
        if (pOb && pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        return pOb;
    }
    CObject* pOb = pClass->CreateObject();
    if (!pOb)
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    // The position is kept rather than a reference, because nested objects append to the vector
    // and may move its storage.
    const size_t idx = m_loadArray.size();
    // Added before Serialize so that references back to this object resolve while it is still
    // being read. They receive a pointer to a partly filled object.
    m_loadArray.push_back({ false, pOb, schema });
    m_nObjectSchema = schema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // The half-read object is nobody's yet: free it and forget its index.
        m_loadArray[idx].p = nullptr;
        delete pOb;
        throw;
    }
    // A nested ReadObject also ends here, so an outer Serialize has to ask for its schema before
    // it loads any member objects.
    m_nObjectSchema = static_cast<UINT>(-1);
    return pOb;
}

UINT CArchive::GetObjectSchema()
{
    const UINT schema = m_nObjectSchema;
    // Reading the schema uses it up: a second call returns -1, so Serialize should keep the value
    // in a local variable.
    m_nObjectSchema = static_cast<UINT>(-1);
    return schema;
}

std::vector<BYTE> StoreToBytes(const std::function<void(CArchive&)>& body)
{
    // Declared outside the try block so that it outlives the archive, whose destructor may still
    // write to it while an exception unwinds.
    CMemFile file;
    try {
        CArchive ar(&file, CArchive::store);
        body(ar);
        // Closing explicitly lets a failed flush reach the handlers below; the destructor would
        // swallow it and a truncated result would look complete.
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        return {};
    } catch (const std::bad_alloc&) {
        return {};
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    // Storing leaves the position at the end, so without this the read would return nothing.
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

BOOL LoadFromBytes(const BYTE* data, size_t size, const std::function<void(CArchive&)>& body)
{
    // The memory file takes its size as a UINT; a larger size would be cut by the cast below.
    if (size > 0xFFFFFFFFu)
        return FALSE;
    // The memory file only reads here; the cast lets read-only bytes stand behind it.
    CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size), 0);
    try {
        CArchive ar(&file, CArchive::load);
        body(ar);
        // Bytes that body left unread are not an error. On FALSE, whatever body had already filled
        // in stays as it is, so the caller should discard it.
        ar.Close();
        return TRUE;
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}
