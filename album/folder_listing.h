// album/folder_listing.h
//
// CFolderListing: a snapshot of the image files, movies and albums of one folder, taken once,
// that the rescans of a folder mosaic compare with the document's items. It keeps a copy of
// each file's WIN32_FIND_DATA, finds a file by its name and hands the files out in the order
// the directory search returned them.
//
// Names are compared as the file system compares them (case kept): on a file system where
// "IMG_1.JPG" and "img_1.jpg" are two files, each keeps its own entry. Names are bytes: a name
// that is not valid UTF-8 is listed and found like any other.
#pragma once

#include "platform/afx/collections.h"
#include "platform/afx/cstring.h"
#include "platform/win32/kernel/kernel.h"

class CFolderListing {
public:
    CFolderListing();
    ~CFolderListing();
    CFolderListing(const CFolderListing&) = delete;
    CFolderListing& operator=(const CFolderListing&) = delete;

    // Fills the listing (after emptying it). FALSE when the folder cannot be listed (it does
    // not exist, or may not be read); the listing is then empty and GetReadError() tells why.
    // A caller must not take an unlistable folder for an empty one: its files may all still
    // be there.
    BOOL Read(LPCTSTR folder);
    DWORD GetReadError() const { return m_readError; }

    // The entry of that file name, or NULL. The pointer lives as long as the listing.
    const WIN32_FIND_DATA* Find(LPCTSTR name) const;
    // Resets the iteration and returns GetNext().
    const WIN32_FIND_DATA* GetFirst();
    // The entry at the iteration index, which then advances; NULL after the last entry.
    const WIN32_FIND_DATA* GetNext();
    INT_PTR GetCount() const { return m_files.GetSize(); }

private:
    void Clear();

    CMapStringToPtr m_names; // file name -> entry of m_files (the last one of that name)
    CPtrArray m_files; // owned WIN32_FIND_DATA copies, directory order
    INT_PTR m_next = 0; // iteration index
    DWORD m_readError = ERROR_SUCCESS; // why the last Read failed
};
