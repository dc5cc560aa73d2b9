// platform/afx/collections.cpp
//
// Run-time classes and stored forms of the named collections. Loading never sizes a
// collection from its count up front: elements are added as they are read, so a damaged
// count fails at the end of the data (CArchiveException endOfFile) rather than allocating
// what the count claims.
#include "platform/afx/collections.h"

#include "platform/afx/archive.h"
#include "platform/afx/file.h"

#include <algorithm>
#include <cstdio>

IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapStringToOb, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapWordToOb, CObject)

namespace {

// Room reserved ahead of a load: enough for ordinary data, never what a damaged count says.
constexpr size_t kReserveCap = 4096;

// A list as its count and its elements from head to tail; a load appends to what the list
// holds.
template <class List, class Element> void SerializeList(List& list, CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(list.GetCount()));
        for (POSITION pos = list.GetHeadPosition(); pos;)
            ar << list.GetNext(pos);
        return;
    }
    const DWORD_PTR n = ar.ReadCount();
    for (DWORD_PTR i = 0; i < n; ++i) {
        Element e;
        ar >> e;
        list.AddTail(e);
    }
}

// The values go through the archive a block at a time: an id list of an album holds one per
// item, and a call per value made storing a large album's list cost more than writing it.
// The length of the archive's file, or 0 when it cannot tell.
ULONGLONG FileLength(CArchive& ar)
{
    CFile* file = ar.GetFile();
    if (!file)
        return 0;
    try {
        return file->GetLength();
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}

template <class Array, class Wire> void SerializeValues(Array& a, CArchive& ar)
{
    constexpr size_t kBlock = 2048;
    BYTE bytes[kBlock * sizeof(Wire)];
    if (ar.IsStoring()) {
        const size_t n = static_cast<size_t>(a.GetSize());
        ar.WriteCount(static_cast<DWORD_PTR>(n));
        for (size_t i = 0; i < n;) {
            const size_t m = std::min(kBlock, n - i);
            for (size_t k = 0; k < m; ++k) {
                const auto v = static_cast<Wire>(a[static_cast<INT_PTR>(i + k)]);
                for (size_t b = 0; b < sizeof(Wire); ++b)
                    bytes[k * sizeof(Wire) + b] = static_cast<BYTE>(v >> (8 * b));
            }
            ar.Write(bytes, static_cast<UINT>(m * sizeof(Wire)));
            i += m;
        }
        return;
    }
    a.RemoveAll();
    const DWORD_PTR n = ar.ReadCount();
    // Made whole at once when the file can hold that many values: grown as read, a list of
    // 100,000 ids (400 KB) was moved into new memory again and again, and memory new to a
    // process costs a fault a page. A count the file cannot hold (a damaged stream) grows the
    // array as the values come, so that only what is there is ever allocated.
    // Arrays of one piece are left alone: they never grow more than once, and asking the
    // file its length costs more than that for the many small arrays of item records.
    const BOOL whole = n > kBlock && n <= FileLength(ar) / sizeof(Wire);
    if (whole)
        a.SetSize(static_cast<INT_PTR>(n));
    for (DWORD_PTR done = 0; done < n;) {
        const size_t m = static_cast<size_t>(std::min<DWORD_PTR>(kBlock, n - done));
        const UINT want = static_cast<UINT>(m * sizeof(Wire));
        if (ar.Read(bytes, want) != want) {
            if (whole)
                a.SetSize(static_cast<INT_PTR>(done)); // what was read, as when grown
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        }
        for (size_t k = 0; k < m; ++k) {
            Wire v = 0;
            for (size_t b = 0; b < sizeof(Wire); ++b)
                v = static_cast<Wire>(
                    v | static_cast<Wire>(bytes[k * sizeof(Wire) + b]) << (8 * b));
            if (whole)
                a[static_cast<INT_PTR>(done + k)] = v;
            else
                a.Add(v);
        }
        done += m;
    }
}

} // namespace

BOOL CInvalidArgException::GetErrorMessage(
    LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    std::snprintf(lpszError, nMaxError, "%s", "an argument is out of range");
    return TRUE;
}

void AfxThrowInvalidArgException()
{
    throw new CInvalidArgException();
}

void CStringArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
        for (const CString& s : m_data)
            ar << s;
        return;
    }
    RemoveAll();
    const DWORD_PTR n = ar.ReadCount();
    m_data.reserve(std::min<size_t>(n, kReserveCap));
    for (DWORD_PTR i = 0; i < n; ++i) {
        CString s;
        ar >> s;
        m_data.push_back(std::move(s));
    }
}

void CDWordArray::Serialize(CArchive& ar)
{
    SerializeValues<CDWordArray, UINT>(*this, ar);
}

void CWordArray::Serialize(CArchive& ar)
{
    SerializeValues<CWordArray, WORD>(*this, ar);
}

void CByteArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
        ar.Write(m_data.data(), static_cast<UINT>(m_data.size()));
        return;
    }
    RemoveAll();
    const DWORD_PTR n = ar.ReadCount();
    // In pieces, for the same reason as strings.
    while (m_data.size() < n) {
        const size_t piece = std::min<size_t>(64 * 1024, n - m_data.size());
        const size_t at = m_data.size();
        m_data.resize(at + piece);
        if (ar.Read(m_data.data() + at, static_cast<UINT>(piece)) != piece) {
            m_data.clear();
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        }
    }
}

void CObArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
        for (CObject* p : m_data)
            ar << p;
        return;
    }
    RemoveAll();
    const DWORD_PTR n = ar.ReadCount();
    for (DWORD_PTR i = 0; i < n; ++i) {
        CObject* p;
        ar >> p;
        m_data.push_back(p);
    }
}

void CObList::Serialize(CArchive& ar)
{
    SerializeList<CObList, CObject*>(*this, ar);
}

void CStringList::Serialize(CArchive& ar)
{
    SerializeList<CStringList, CString>(*this, ar);
}

void CMapStringToString::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
        CString key, value;
        for (POSITION pos = GetStartPosition(); pos;) {
            GetNextAssoc(pos, key, value);
            ar << key << value;
        }
        return;
    }
    const DWORD_PTR n = ar.ReadCount();
    for (DWORD_PTR i = 0; i < n; ++i) {
        CString key, value;
        ar >> key >> value;
        SetAt(key, value);
    }
}
