// slideshow/model/stored_forms.cpp
//
// The shared stored forms of stored_forms.h.
#include "slideshow/model/stored_forms.h"

#include "core/log_font.h"
#include "platform/afx/exceptions.h"

#include <cstring>
#include <new>

namespace slideshow_forms {

// Writes and reads the pieces that records are built of, each load taking its fields back in the
// order its store wrote them. Reads of fixed blocks go through ReadExact, which turns a short read
// into an archive exception, so callers get no error result to test. The list and map loads empty
// their target first and may leave it partly filled when an exception ends them, while the font
// and rectangle loads change theirs only after a complete read.
void ReadExact(CArchive& ar, void* p, UINT n)
{
    if (ar.Read(p, n) != n)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
}

void Skip(CArchive& ar, UINT n)
{
    BYTE buffer[64];
    // Reads the bytes instead of seeking, so a stream that ends early raises the error here: 150
    // bytes go as 64, 64 and 22.
    while (n > 0) {
        const UINT step = n < sizeof buffer ? n : static_cast<UINT>(sizeof buffer);
        ReadExact(ar, buffer, step);
        n -= step;
    }
}

DWORD ReadDword(CArchive& ar)
{
    DWORD v = 0;
    ar >> v;
    return v;
}

WORD ReadWord(CArchive& ar)
{
    WORD v = 0;
    ar >> v;
    return v;
}

LONG ReadLong(CArchive& ar)
{
    return static_cast<LONG>(ReadDword(ar));
}

void StoreSelectionMap(CArchive& ar, const SelectionMap& map)
{
    ar << static_cast<DWORD>(map.size());
    for (const auto& [id, value] : map)
        ar << id << value;
}

void LoadSelectionMap(CArchive& ar, SelectionMap& map)
{
    map.clear();
    const DWORD count = ReadDword(ar);
    for (DWORD i = 0; i < count; ++i) {
        // The id is read in a statement of its own because an assignment evaluates its right side
        // first, which would take the value for the id. A repeated id keeps its last value.
        const DWORD id = ReadDword(ar);
        map[id] = ReadDword(ar);
    }
}

void StoreDwordList(CArchive& ar, const DwordList& list)
{
    ar.WriteCount(list.size());
    for (DWORD v : list)
        ar << v;
}

void LoadDwordList(CArchive& ar, DwordList& list)
{
    list.clear();
    const DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i)
        list.push_back(ReadDword(ar));
}

void StoreStringList(CArchive& ar, const StringList& list)
{
    ar.WriteCount(list.size());
    for (const CString& s : list)
        ar << s;
}

void LoadStringList(CArchive& ar, StringList& list)
{
    list.clear();
    const DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
        CString s;
        ar >> s;
        list.push_back(s);
    }
}

void StoreLogFont(CArchive& ar, const LOGFONT& lf)
{
    ar.Write(&lf, sizeof lf);
}

void LoadLogFont(CArchive& ar, LOGFONT& lf)
{
    LOGFONT read;
    ReadExact(ar, &read, sizeof read);
    // Stored bytes need not end the face name; every later use takes it as a C string.
    read.lfFaceName[sizeof read.lfFaceName - 1] = 0;
    lf = read;
}

void StoreRect(CArchive& ar, const RECT& rc)
{
    ar << static_cast<DWORD>(rc.left) << static_cast<DWORD>(rc.top) << static_cast<DWORD>(rc.right)
       << static_cast<DWORD>(rc.bottom);
}

void LoadRect(CArchive& ar, RECT& rc)
{
    RECT read;
    read.left = ReadLong(ar);
    read.top = ReadLong(ar);
    read.right = ReadLong(ar);
    read.bottom = ReadLong(ar);
    rc = read;
}

} // namespace slideshow_forms
