// tests/storage/api/raw_file.h
//
// Reads a storage file's bytes directly, without the engine, so that the tests can check what
// the engine wrote against the file layout: pages and their 24-byte trailers, chains read as
// byte sequences, the allocation bitmap, storage and stream headers, child entries, field
// catalogues and records. Every read is bounds-checked; a malformed file makes the reader
// report an error (ADD_FAILURE) and return empty results, never read outside the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glimmora::test {

// Little-endian fields at a byte offset; 0 when the field does not fit.
uint32_t U32At(const std::string& bytes, size_t offset);
uint64_t U64At(const std::string& bytes, size_t offset);
// The low count bytes of v, little-endian.
std::string LeBytes(uint64_t v, int count);
// Overwrites the little-endian u32 at a byte offset of a file.
void PatchU32(const std::string& path, size_t offset, uint32_t v);

struct PageTrailer {
    uint64_t previous = 0;
    uint64_t next = 0;
    uint32_t used = 0;
    uint32_t flags = 0;
};

// One child entry of a bucket chain (24 bytes).
struct ChildEntry {
    uint32_t kind = 0;
    uint64_t id = 0;
    uint64_t firstPage = 0;
    uint32_t deleted = 0;
};

// The header chain of a storage or table.
struct StorageHeader {
    uint32_t buckets = 0;
    uint64_t id = 0;
    std::string name;
    std::vector<uint64_t> bucketPages;
    uint64_t catalogPage = 0; // tables only
};

struct FieldRecord {
    uint64_t id = 0;
    uint32_t type = 0;
    std::string name;
    uint32_t param1 = 0, param2 = 0, param3 = 0, more = 0;
};

// One encoded value of a record: its stored type code and the bytes that follow it.
struct StoredValue {
    uint64_t fieldId = 0;
    uint32_t typeCode = 0;
    std::string body; // the bytes after the type code, as stored
};

struct StoredRecord {
    uint32_t format = 0;
    std::vector<StoredValue> values;
};

class RawStorageFile {
public:
    // The container starts at baseOffset inside the file's bytes.
    static RawStorageFile Load(const std::string& path, uint64_t baseOffset = 0);
    RawStorageFile(std::string bytes, uint64_t baseOffset);

    uint32_t PageSize() const { return m_pageSize; }
    uint64_t PageCount() const; // whole pages in the container
    // The P bytes of page n (1-based); empty when there is no such page.
    std::string Page(uint64_t n) const;
    PageTrailer Trailer(uint64_t n) const;

    // The pages of the chain starting at first, in order (stops at a repeated page).
    std::vector<uint64_t> ChainPages(uint64_t first) const;
    // The chain read as one byte sequence: the used bytes of each page in turn.
    std::string ReadChain(uint64_t first) const;

    // The allocation bitmap: pages it describes and the state of one page's bit.
    uint64_t DescribedPages() const;
    bool IsMarkedUsed(uint64_t page) const;
    uint64_t CountMarkedUsed() const;

    uint64_t RootPage() const { return U64At(m_bytes, m_base + 24); }
    uint64_t BitmapPage() const { return U64At(m_bytes, m_base + 16); }
    uint64_t IdCounter() const { return U64At(m_bytes, m_base + 32); }
    uint32_t ClosedCleanly() const { return U32At(m_bytes, m_base + 40); }

    StorageHeader ReadStorageHeader(uint64_t firstPage, bool isTable = false) const;
    std::vector<ChildEntry> ReadBucket(uint64_t firstPage) const;
    // Every entry of every bucket of a storage or table, bucket by bucket.
    std::vector<ChildEntry> ReadChildren(const StorageHeader& header) const;
    // Stream header: name and data chain's first page.
    std::string ReadStreamName(uint64_t headerPage) const;
    uint64_t ReadStreamDataPage(uint64_t headerPage) const;
    std::vector<FieldRecord> ReadCatalog(uint64_t catalogPage) const;
    StoredRecord ReadRecord(uint64_t dataPage) const;

    // Every page reachable from page 1 through the bitmap and the element tree (live
    // entries only). Problems found on the way (a reachable page not marked in use, a page
    // reached twice) are appended to problems.
    std::vector<uint64_t> ReachablePages(std::vector<std::string>& problems) const;

    const std::string& Bytes() const { return m_bytes; }

private:
    void Reach(uint64_t page, const char* what, std::vector<uint64_t>& pages,
        std::vector<std::string>& problems) const;
    void ReachChain(uint64_t first, const char* what, std::vector<uint64_t>& pages,
        std::vector<std::string>& problems) const;
    void ReachElement(uint32_t kind, uint64_t first, int depth, std::vector<uint64_t>& pages,
        std::vector<std::string>& problems) const;

    std::string m_bytes;
    uint64_t m_base = 0;
    uint32_t m_pageSize = 0;
};

// Fails the test for every page of the file at path that its structure does not reach
// soundly.
void ExpectSound(const std::string& path);

} // namespace glimmora::test
