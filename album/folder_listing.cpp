// album/folder_listing.cpp
//
// The listing is one directory search of "<folder>/*.*": subfolders are skipped, and a file
// is kept when the format table knows its type or it is an album.
#include "album/folder_listing.h"

#include "core/path_functions.h"

CFolderListing::CFolderListing()
    : m_names(10)
{
}

CFolderListing::~CFolderListing()
{
    Clear();
}

void CFolderListing::Clear()
{
    for (INT_PTR i = 0; i < m_files.GetSize(); ++i)
        delete static_cast<WIN32_FIND_DATA*>(m_files[i]);
    m_files.RemoveAll();
    m_names.RemoveAll();
    m_next = 0;
}

BOOL CFolderListing::Read(LPCTSTR folder)
{
    Clear();
    m_readError = ERROR_SUCCESS;
    if (!folder || !*folder) {
        m_readError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    WIN32_FIND_DATA data;
    const CString pattern = CombinePath(folder, "*.*");
    HANDLE find = FindFirstFile(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) {
        // A folder that can be read always lists "." itself; so any failure here, even
        // "nothing found", means its contents are unknown, not that it is empty.
        m_readError = GetLastError();
        if (m_readError == ERROR_SUCCESS || m_readError == ERROR_FILE_NOT_FOUND)
            m_readError = ERROR_ACCESS_DENIED;
        return FALSE;
    }
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (GetFileTypeName(data.cFileName, nullptr) < 0 && !IsAlbumFile(data.cFileName))
            continue;
        auto* copy = new WIN32_FIND_DATA(data);
        m_files.Add(copy);
        m_names.SetAt(copy->cFileName, copy);
        // The map starts small, as most folders are; a folder of many thousand files
        // would otherwise search long bucket chains on every lookup.
        if (m_names.GetCount() > 2 * static_cast<INT_PTR>(m_names.GetHashTableSize()))
            m_names.InitHashTable(m_names.GetHashTableSize() * 4 + 1);
    } while (FindNextFile(find, &data));
    FindClose(find);
    return TRUE;
}

const WIN32_FIND_DATA* CFolderListing::Find(LPCTSTR name) const
{
    void* entry = nullptr;
    if (!name || !m_names.Lookup(name, entry))
        return nullptr;
    return static_cast<const WIN32_FIND_DATA*>(entry);
}

const WIN32_FIND_DATA* CFolderListing::GetFirst()
{
    m_next = 0;
    return GetNext();
}

const WIN32_FIND_DATA* CFolderListing::GetNext()
{
    if (m_next >= m_files.GetSize())
        return nullptr;
    return static_cast<const WIN32_FIND_DATA*>(m_files[m_next++]);
}
