// explorer/field_value_table.h
//
// The field-value table of the entry form's clipboard: field id to text, 17 buckets (the
// bucket of an id is the id as an unsigned number modulo 17), each bucket listing its newest
// entry first; setting an id that is present replaces its text. The archive form lists the
// entries in that order: the count (WORD, or 0xFFFF and a DWORD), then per entry the DWORD
// id and the text.
//
// "GlimmoraTextFormat" clipboard data is DWORD 0x10009 followed by the table. Data under
// that name may come from any program: it is read against its size, a wrong version or a
// damaged table is refused whole.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

#include <utility>
#include <vector>

class CArchive;

inline constexpr const char* kGlimmoraTextFormat = "GlimmoraTextFormat";
inline constexpr DWORD kFieldTableVersion = 0x10009;

class CFieldValueTable {
public:
    static constexpr UINT kBuckets = 17;

    void SetAt(DWORD id, LPCTSTR text);
    BOOL Lookup(DWORD id, CString& text) const;
    INT_PTR GetCount() const;
    void RemoveAll();
    // The entries in enumeration order.
    std::vector<std::pair<DWORD, CString>> GetEntries() const;
    void Serialize(CArchive& ar);

    // The clipboard block: version and table.
    std::vector<BYTE> ToClipboardBytes() const;
    // FALSE (table unchanged) for data that is not a whole table of this version.
    BOOL FromClipboardBytes(const BYTE* data, size_t size);

private:
    std::vector<std::pair<DWORD, CString>> m_buckets[kBuckets]; // newest last
};
