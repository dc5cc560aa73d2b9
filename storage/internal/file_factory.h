// storage/internal/file_factory.h
//
// Creates and opens storage files: writes or reads page 1 (file header and allocation
// block), owns the page manager, makes the element registry and hands out element ids.
//
// Page 1:  0 "CORVANST" | 8 u32 version 0x00010000 | 12 u32 page size
//         16 u64 bitmap page | 24 u64 root page | 32 u64 id counter | 40 u32 closed cleanly
//         44 64 reserved bytes                   (bytes 16..107 are the allocation block)
//
// The factory lives as long as the registry, which every element holds: the file stays open
// until the last object of it goes, and then the factory flushes and closes it.
#pragma once

#include "storage/internal/paged_file.h"

#define KDSTG_MAGIC "CORVANST"
#define KDSTG_VERSION 0x00010000u
#define KDSTG_HEADER_USED 108u
#define KDSTG_FIRST_BITMAP_PAGE 2u
#define KDSTG_NEW_BITMAP_PAGES 4u
#define KDSTG_ROOT_PAGE 6u
#define KDSTG_ROOT_NAME "Root"

class CStgFileFactory final : public std::enable_shared_from_this<CStgFileFactory> {
public:
    CStgFileFactory() = default;
    ~CStgFileFactory();

    HRESULT Create(const char* path, DWORD pageSize, IStgElement** root, DWORD* detail);
    HRESULT Open(
        const char* path, DWORD access, DWORD baseOffset, IStgElement** root, DWORD* detail);
    HRESULT Flush(DWORD* detail);
    ULONGLONG NewElementId(); // throws when the counter cannot be stored

    CPageManager& Pages() { return m_pages; }

private:
    void MakePage1(const BYTE bytes[KDSTG_HEADER_USED]);

    CPageManager m_pages;
    PagePtr m_page1; // header and block, written back on every id and at close
    ULONGLONG m_idCounter = 0;
    bool m_readOnly = false;
    bool m_open = false;
};
