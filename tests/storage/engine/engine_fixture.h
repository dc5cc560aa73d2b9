// tests/storage/engine/engine_fixture.h
//
// Small fixtures for the engine's internal tests: storage files made by the engine itself,
// raw access to their bytes (pages, trailers, bitmap words) for checking and for damaging
// them, and a reader that walks everything a player would read and reports the first
// failure instead of crashing.
#pragma once

#include "storage/internal/db_table.h"
#include "storage/internal/file_factory.h"
#include "storage/internal/stg_element.h"
#include "storage/internal/stream_element.h"
#include "storage/internal/table_storage.h"
#include "storage/kdstg.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace glimmora::test::storage {

// --- Engine objects --------------------------------------------------------------------------
ComPtr<IStgElement> MakeFile(const std::string& path, DWORD pageSize = 4096);
ComPtr<IStgElement> OpenStgFile(const std::string& path, DWORD access, DWORD baseOffset = 0);
inline CStgElement* Impl(IStgElement* e)
{
    return static_cast<CStgElement*>(e);
}
inline CPageManager& Pages(IStgElement* e)
{
    return Impl(e)->Directory().Registry()->Pages();
}
inline std::unique_lock<std::recursive_mutex> Lock(IStgElement* e)
{
    return Impl(e)->Directory().Registry()->Lock();
}
ComPtr<IStgElement> NewStorage(IStgElement* parent, const char* name, DWORD buckets = 1);
// A new stream holding bytes (written and committed).
void NewStream(IStgElement* parent, const char* name, const std::string& bytes);
std::string ReadStream(IStgElement* parent, const char* name); // throws on failure
std::string ReadView(IPageStream* view);
TypedValue Int32(LONG v);
TypedValue Text(const char16_t* text);

// The show-like fixture: root { storage "S" { stream "inner" }, stream "st" (5000 bytes),
// table "T" (F_NAME text, F_NUM int32, F_STREAM stream, 3 buckets) with two records }.
void MakeSampleFile(const std::string& path, DWORD pageSize = 4096);

// Everything a reader can reach: the storage tree, every stream's bytes, every table's
// records with every field value and stream value. S_OK when all of it read.
struct WalkResult {
    DWORD detail = 0; // of the open
    HRESULT hr = S_OK; // first failure, or S_OK
    int records = 0;
    int streams = 0;
};
WalkResult WalkFile(const std::string& path, DWORD access, DWORD baseOffset = 0);

// --- Raw bytes -------------------------------------------------------------------------------
struct RawFile {
    std::string bytes;
    DWORD pageSize = 0;
    size_t base = 0;

    static RawFile Load(const std::string& path, size_t base = 0);
    void Save(const std::string& path) const;

    size_t PagePos(uint64_t page) const { return base + (page - 1) * pageSize; }
    uint32_t U32(size_t pos) const;
    uint64_t U64(size_t pos) const;
    void PutU32(size_t pos, uint32_t v);
    void PutU64(size_t pos, uint64_t v);
    uint64_t Previous(uint64_t page) const { return U64(PagePos(page) + pageSize - 24); }
    uint64_t Next(uint64_t page) const { return U64(PagePos(page) + pageSize - 16); }
    uint32_t Used(uint64_t page) const { return U32(PagePos(page) + pageSize - 8); }
    uint32_t Flags(uint64_t page) const { return U32(PagePos(page) + pageSize - 4); }
    void SetNext(uint64_t page, uint64_t next) { PutU64(PagePos(page) + pageSize - 16, next); }
    void SetUsed(uint64_t page, uint32_t used) { PutU32(PagePos(page) + pageSize - 8, used); }
    // Bit of page n in the bitmap as the file holds it (the chain from page 1's block).
    bool MarkedUsed(uint64_t n) const;
    uint64_t PageCount() const { return (bytes.size() - base) / pageSize; }
};

// Child entries of a one-page bucket.
std::vector<ChildEntry> BucketEntries(const RawFile& raw, uint64_t bucketPage);
// Header page and bucket pages of a storage or table whose header fits one page.
struct RawHeader {
    uint32_t buckets = 0;
    uint64_t id = 0;
    std::string name;
    std::vector<uint64_t> bucketPages;
    uint64_t catalogPage = 0;
    size_t bucketCountPos = 0, nameLengthPos = 0, catalogPos = 0; // file positions
};
RawHeader ReadHeader(const RawFile& raw, uint64_t headerPage, bool table);
// The live child of that name below the root (kind and first page), found by raw bytes.
ChildEntry FindRootChild(const RawFile& raw, const char* name);

} // namespace glimmora::test::storage
