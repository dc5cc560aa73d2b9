// explorer/field_value_table.cpp
//
// The field-value table and its clipboard block.
#include "explorer/field_value_table.h"

#include "core/archive_values.h"
#include "platform/afx/archive.h"
#include "platform/afx/exceptions.h"
#include "platform/afx/file.h"

// Keeps one text per field id in 17 buckets and carries the table through an archive or a
// clipboard block. New entries come in through SetAt, which stores null as empty text and replaces
// a present id. GetEntries sets the order Serialize writes, and FromClipboardBytes fills a second
// table first, so a bad block leaves this one alone.
void CFieldValueTable::SetAt(DWORD id, LPCTSTR text)
{
    auto& bucket = m_buckets[id % kBuckets];
    for (auto& entry : bucket) {
        if (entry.first == id) {
            entry.second = text ? text : "";
            return;
        }
    }
    bucket.emplace_back(id, text ? text : "");
}

BOOL CFieldValueTable::Lookup(DWORD id, CString& text) const
{
    // Ids 5 and 22 share bucket 5, so the id itself is compared. When it is not found, text keeps
    // its value.
    for (const auto& entry : m_buckets[id % kBuckets]) {
        if (entry.first == id) {
            text = entry.second;
            return TRUE;
        }
    }
    return FALSE;
}

INT_PTR CFieldValueTable::GetCount() const
{
    INT_PTR n = 0;
    for (const auto& bucket : m_buckets)
        n += static_cast<INT_PTR>(bucket.size());
    return n;
}

void CFieldValueTable::RemoveAll()
{
    for (auto& bucket : m_buckets)
        bucket.clear();
}

std::vector<std::pair<DWORD, CString>> CFieldValueTable::GetEntries() const
{
    std::vector<std::pair<DWORD, CString>> out;
    // New entries are appended, so walking each bucket backwards lists the newest first.
    for (const auto& bucket : m_buckets)
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
            out.push_back(*it);
    return out;
}

void CFieldValueTable::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const auto entries = GetEntries();
        ar.WriteCount(entries.size());
        for (const auto& entry : entries)
            ar << entry.first << entry.second;
        return;
    }
    // Loading replaces the old content. If an id occurs twice in the archive, the later text
    // stays.
    RemoveAll();
    const DWORD_PTR count = ar.ReadCount();
    for (DWORD_PTR i = 0; i < count; ++i) {
        DWORD id = glimmora::ReadDword(ar);
        CString text;
        ar >> text;
        SetAt(id, text);
    }
}

std::vector<BYTE> CFieldValueTable::ToClipboardBytes() const
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << kFieldTableVersion;
        // Storing only reads the table, so the const_cast changes nothing.
        const_cast<CFieldValueTable*>(this)->Serialize(ar);
        // Closing flushes the archive's buffer into the file; the length taken below would
        // otherwise miss data.
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

BOOL CFieldValueTable::FromClipboardBytes(const BYTE* data, size_t size)
{
    if (!data || size < 4 || size > 0x7FFFFFFF)
        return FALSE;
    // CMemFile wants a writable buffer, so it works on a copy of the caller's data.
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CFieldValueTable read;
    try {
        CArchive ar(&file, CArchive::load);
        if (glimmora::ReadDword(ar) != kFieldTableVersion)
            return FALSE;
        // Each entry takes at least five bytes: a count beyond what the block holds is damage.
        const DWORD_PTR count = ar.ReadCount();
        if (count > size / 5)
            return FALSE;
        for (DWORD_PTR i = 0; i < count; ++i) {
            const DWORD id = glimmora::ReadDword(ar);
            CString text;
            ar >> text;
            read.SetAt(id, text);
        }
    } catch (CException* e) {
        // Reading past the end of the block throws; a block of just the four version bytes ends
        // here.
        e->Delete();
        return FALSE;
    }
    // The whole block has been read, so the old buckets can now be replaced.
    for (int b = 0; b < static_cast<int>(kBuckets); ++b)
        m_buckets[b] = std::move(read.m_buckets[b]);
    return TRUE;
}
