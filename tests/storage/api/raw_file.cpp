// tests/storage/api/raw_file.cpp
//
// The byte-level reader of storage files used by the tests; see raw_file.h.
#include "tests/storage/api/raw_file.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace glimmora::test {

namespace {
// Decodes a storage file held wholly in memory, for tests that compare it with the expected
// layout. The constructor takes the page size from the header, Page and Trailer cut single pages
// out of the bytes, ChainPages follows the next links, and ReadChain joins the used bytes into one
// sequence that the Read methods decode with a Reader. ReachablePages starts from page 1 and walks
// the bitmap and the element tree over those same methods. Malformed input is reported in two
// ways: decoding errors fail the running test directly, while the walk collects its findings in a
// problems list.
constexpr uint32_t kTrailer = 24;

// A cursor over a byte sequence that reports reads past its end.
class Reader {
public:
    explicit Reader(const std::string& bytes)
        : m_bytes(bytes)
    {
    }
    bool Ok() const { return m_ok; }
    size_t Position() const { return m_pos; }
    size_t Left() const { return m_pos <= m_bytes.size() ? m_bytes.size() - m_pos : 0; }
    uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
    uint64_t U64() { return Take(8); }
    std::string Bytes(size_t n)
    {
        if (n > Left()) {
            m_ok = false;
            // Jumping to the end makes later U32 and U64 calls fail too, and m_ok is never set
            // back to true. Callers can therefore decode a whole structure and test Ok() once at
            // the end.
            m_pos = m_bytes.size();
            return {};
        }
        std::string s = m_bytes.substr(m_pos, n);
        m_pos += n;
        return s;
    }

private:
    uint64_t Take(size_t n)
    {
        if (n > Left()) {
            m_ok = false;
            m_pos = m_bytes.size();
            return 0;
        }
        uint64_t v = 0;
        // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
        // higher bytes.
        for (size_t i = 0; i < n; ++i)
            v |= uint64_t(static_cast<unsigned char>(m_bytes[m_pos + i])) << (8 * i);
        m_pos += n;
        return v;
    }

    // Held by reference, so the string must outlive the Reader. That is why callers store the
    // result of ReadChain in a local first.
    const std::string& m_bytes;
    size_t m_pos = 0;
    bool m_ok = true;
};
} // namespace

uint32_t U32At(const std::string& bytes, size_t offset)
{
    // Compares by subtraction because offset + 4 could wrap around for a huge offset.
    if (offset > bytes.size() || bytes.size() - offset < 4)
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return v;
}

uint64_t U64At(const std::string& bytes, size_t offset)
{
    // Checks all 8 bytes here; otherwise a field with only 4 to 7 bytes left would come back as
    // its low half instead of 0.
    if (offset > bytes.size() || bytes.size() - offset < 8)
        return 0;
    return uint64_t(U32At(bytes, offset)) | (uint64_t(U32At(bytes, offset + 4)) << 32);
}

// The count may be at most 8, since a shift by 64 bits is undefined. LeBytes(0x0102, 2) gives the
// bytes 02 01.
std::string LeBytes(uint64_t v, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

void PatchU32(const std::string& path, size_t offset, uint32_t v)
{
    std::string bytes = ReadFileBytes(path);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(v >> (8 * i));
    WriteFileBytes(path, bytes);
}

RawStorageFile RawStorageFile::Load(const std::string& path, uint64_t baseOffset)
{
    return RawStorageFile(ReadFileBytes(path), baseOffset);
}

RawStorageFile::RawStorageFile(std::string bytes, uint64_t baseOffset)
    : m_bytes(std::move(bytes))
    , m_base(baseOffset)
{
    // U32At gives 0 when the bytes end before this field, so a truncated header also ends up in
    // the check below.
    m_pageSize = U32At(m_bytes, m_base + 12);
    if (m_pageSize < 124) {
        ADD_FAILURE() << "storage file: page size " << m_pageSize << " below 124";
        // With page size 0, PageCount is 0 and Page returns nothing, so later calls neither divide
        // by zero nor compute offsets from a bad size.
        m_pageSize = 0;
    }
}

uint64_t RawStorageFile::PageCount() const
{
    if (m_pageSize == 0 || m_bytes.size() <= m_base)
        return 0;
    // The division drops a partial page at the end: 28672 bytes with 4096-byte pages give 7, and
    // one byte less gives 6.
    return (m_bytes.size() - m_base) / m_pageSize;
}

std::string RawStorageFile::Page(uint64_t n) const
{
    if (n == 0 || n > PageCount())
        return {};
    return m_bytes.substr(m_base + (n - 1) * m_pageSize, m_pageSize);
}

PageTrailer RawStorageFile::Trailer(uint64_t n) const
{
    const std::string page = Page(n);
    if (page.empty()) {
        ADD_FAILURE() << "storage file: no page " << n;
        return {};
    }
    // The trailer is the last 24 bytes of the page, at offset 4072 when pages are 4096 bytes. The
    // zeroed trailer returned above for a missing page has next 0, which reads as the end of a
    // chain.
    const size_t t = m_pageSize - kTrailer;
    return { U64At(page, t), U64At(page, t + 8), U32At(page, t + 16), U32At(page, t + 20) };
}

std::vector<uint64_t> RawStorageFile::ChainPages(uint64_t first) const
{
    std::vector<uint64_t> pages;
    std::set<uint64_t> seen;
    for (uint64_t n = first; n != 0; n = Trailer(n).next) {
        // The range test comes before Trailer is asked for the page, and the set stops a chain
        // that loops back on itself. The pages gathered so far are still returned. A first page of
        // 0 is an empty chain, not an error.
        if (n > PageCount() || !seen.insert(n).second) {
            ADD_FAILURE() << "storage file: chain from page " << first << " is broken at " << n;
            break;
        }
        pages.push_back(n);
    }
    return pages;
}

std::string RawStorageFile::ReadChain(uint64_t first) const
{
    std::string out;
    for (uint64_t n : ChainPages(first)) {
        const PageTrailer t = Trailer(n);
        // Without this test a used count that is too large would pull trailer bytes into the data.
        // The subtraction cannot wrap, because ChainPages returns no pages when the page size is
        // 0.
        if (t.used > m_pageSize - kTrailer) {
            ADD_FAILURE() << "storage file: page " << n << " claims " << t.used << " used bytes";
            break;
        }
        out += Page(n).substr(0, t.used);
    }
    return out;
}

uint64_t RawStorageFile::DescribedPages() const
{
    if (m_pageSize == 0)
        return 0;
    // Each data byte describes 8 pages: four bitmap pages with 4072 data bytes each cover 4 * 4072
    // * 8 = 130304 pages.
    return ChainPages(BitmapPage()).size() * uint64_t(m_pageSize - kTrailer) * 8;
}

bool RawStorageFile::IsMarkedUsed(uint64_t page) const
{
    if (page == 0 || m_pageSize == 0)
        return false;
    // Bit 0 of word 0 stands for page 1, so page 33 is bit 0 of word 1. With 4096-byte pages a
    // bitmap page holds 1018 words, and page 32577 falls in word 1018, the first word of the
    // second bitmap page.
    const uint64_t word = (page - 1) / 32;
    const uint64_t bit = (page - 1) % 32;
    const uint64_t wordsPerPage = (m_pageSize - kTrailer) / 4;
    const std::vector<uint64_t> chain = ChainPages(BitmapPage());
    const uint64_t place = word / wordsPerPage;
    if (place >= chain.size())
        return false;
    const uint32_t w = U32At(Page(chain[place]), (word % wordsPerPage) * 4);
    return (w >> bit) & 1;
}

uint64_t RawStorageFile::CountMarkedUsed() const
{
    uint64_t count = 0;
    // The test for 0 keeps the unsigned subtraction from wrapping to a huge word count.
    const uint64_t wordsPerPage = m_pageSize ? (m_pageSize - kTrailer) / 4 : 0;
    for (uint64_t n : ChainPages(BitmapPage())) {
        const std::string page = Page(n);
        for (uint64_t w = 0; w < wordsPerPage; ++w)
            count += __builtin_popcount(U32At(page, w * 4));
    }
    return count;
}

StorageHeader RawStorageFile::ReadStorageHeader(uint64_t firstPage, bool isTable) const
{
    const std::string chain = ReadChain(firstPage);
    Reader r(chain);
    StorageHeader h;
    h.buckets = r.U32();
    h.id = r.U64();
    // The name is stored as a u32 length followed by its bytes; the inner call consumes the length
    // first.
    h.name = r.Bytes(r.U32());
    // Testing Ok() ends the loop at the end of the chain, however large a bucket count the header
    // claims.
    for (uint32_t k = 0; k < h.buckets && r.Ok(); ++k)
        h.bucketPages.push_back(r.U64());
    // A table's header is a storage header with one more page number after the bucket pages, so
    // isTable must match the element's kind.
    if (isTable)
        h.catalogPage = r.U64();
    if (!r.Ok())
        ADD_FAILURE() << "storage file: header at page " << firstPage << " is short";
    return h;
}

std::vector<ChildEntry> RawStorageFile::ReadBucket(uint64_t firstPage) const
{
    const std::string chain = ReadChain(firstPage);
    EXPECT_EQ(chain.size() % 24, 0u) << "bucket at page " << firstPage;
    std::vector<ChildEntry> entries;
    Reader r(chain);
    // An entry takes 4 + 8 + 8 + 4 = 24 bytes. A shorter remainder fails the check above and is
    // left undecoded.
    while (r.Left() >= 24) {
        ChildEntry e;
        e.kind = r.U32();
        e.id = r.U64();
        e.firstPage = r.U64();
        e.deleted = r.U32();
        entries.push_back(e);
    }
    return entries;
}

std::vector<ChildEntry> RawStorageFile::ReadChildren(const StorageHeader& header) const
{
    std::vector<ChildEntry> all;
    for (uint64_t page : header.bucketPages) {
        const auto bucket = ReadBucket(page);
        all.insert(all.end(), bucket.begin(), bucket.end());
    }
    return all;
}

std::string RawStorageFile::ReadStreamName(uint64_t headerPage) const
{
    const std::string chain = ReadChain(headerPage);
    Reader r(chain);
    std::string name = r.Bytes(r.U32());
    EXPECT_TRUE(r.Ok()) << "stream header at page " << headerPage;
    return name;
}

uint64_t RawStorageFile::ReadStreamDataPage(uint64_t headerPage) const
{
    const std::string chain = ReadChain(headerPage);
    Reader r(chain);
    // Read only to move past the name; the data page number follows it.
    r.Bytes(r.U32());
    const uint64_t page = r.U64();
    EXPECT_TRUE(r.Ok()) << "stream header at page " << headerPage;
    return page;
}

std::vector<FieldRecord> RawStorageFile::ReadCatalog(uint64_t catalogPage) const
{
    const std::string chain = ReadChain(catalogPage);
    Reader r(chain);
    std::vector<FieldRecord> fields;
    // The catalogue stores no count: each record's more word tells whether another follows. A
    // chain that ends early sets the reader's failure flag, so the loop still terminates.
    for (;;) {
        FieldRecord f;
        f.id = r.U64();
        f.type = r.U32();
        f.name = r.Bytes(r.U32());
        f.param1 = r.U32();
        f.param2 = r.U32();
        f.param3 = r.U32();
        f.more = r.U32();
        if (!r.Ok()) {
            ADD_FAILURE() << "storage file: catalogue at page " << catalogPage << " is short";
            break;
        }
        fields.push_back(f);
        if (f.more == 0)
            break;
    }
    return fields;
}

StoredRecord RawStorageFile::ReadRecord(uint64_t dataPage) const
{
    const std::string chain = ReadChain(dataPage);
    Reader r(chain);
    StoredRecord rec;
    rec.format = r.U32();
    const uint32_t count = r.U32();
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        StoredValue v;
        v.fieldId = r.U64();
        v.typeCode = r.U32();
        // Marks where the body begins, so that it keeps any length prefix along with the payload.
        const size_t start = r.Position();
        switch (v.typeCode) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 10:
            r.Bytes(r.U32());
            break;
        case 8: {
            const uint32_t n = r.U32();
            // The length counts 2-byte units, and a length of 0 is still followed by 2 bytes.
            // Widening to size_t first keeps a length such as 0x80000000 from wrapping to 0 when
            // doubled.
            r.Bytes(n == 0 ? 2 : size_t(n) * 2);
            break;
        }
        case 9:
            r.U32();
            r.U64();
            break;
        default:
            ADD_FAILURE() << "storage file: record at page " << dataPage << " has type code "
                          << v.typeCode;
            // The size of an unknown type's body cannot be told, so decoding cannot go on; the
            // values before it are returned.
            return rec;
        }
        v.body = chain.substr(start, r.Position() - start);
        rec.values.push_back(v);
    }
    if (!r.Ok())
        ADD_FAILURE() << "storage file: record at page " << dataPage << " is short";
    return rec;
}

void RawStorageFile::Reach(uint64_t page, const char* what, std::vector<uint64_t>& pages,
    std::vector<std::string>& problems) const
{
    // A repeated page is reported but not added again, so the list stays free of duplicates and
    // keeps the order of the walk.
    if (std::find(pages.begin(), pages.end(), page) != pages.end()) {
        problems.push_back("page " + std::to_string(page) + " (" + what + ") reached twice");
        return;
    }
    pages.push_back(page);
    if (!IsMarkedUsed(page))
        problems.push_back("page " + std::to_string(page) + " (" + what + ") is not marked used");
    if ((Trailer(page).flags & 1) == 0)
        problems.push_back("page " + std::to_string(page) + " (" + what + ") has flag bit 0 clear");
}

void RawStorageFile::ReachChain(uint64_t first, const char* what, std::vector<uint64_t>& pages,
    std::vector<std::string>& problems) const
{
    // ChainPages reports a broken link as a test failure, so that error does not appear in
    // problems.
    for (uint64_t n : ChainPages(first))
        Reach(n, what, pages, problems);
}

void RawStorageFile::ReachElement(uint32_t kind, uint64_t first, int depth,
    std::vector<uint64_t>& pages, std::vector<std::string>& problems) const
{
    // The root is at depth 0. The limit ends the recursion when a child entry leads back to one of
    // its ancestors.
    if (depth > 64) {
        problems.push_back("element tree deeper than 64");
        return;
    }
    switch (kind) {
    case 1:
    case 3: {
        ReachChain(first, kind == 1 ? "storage header" : "table header", pages, problems);
        const StorageHeader h = ReadStorageHeader(first, kind == 3);
        for (uint64_t b : h.bucketPages)
            ReachChain(b, "bucket", pages, problems);
        if (kind == 3)
            ReachChain(h.catalogPage, "catalogue", pages, problems);
        for (const ChildEntry& e : ReadChildren(h)) {
            // A deleted entry is skipped with everything below it, so its pages are neither listed
            // nor checked.
            if (e.deleted == 0)
                ReachElement(e.kind, e.firstPage, depth + 1, pages, problems);
        }
        break;
    }
    case 2: {
        ReachChain(first, "stream header", pages, problems);
        const uint64_t data = ReadStreamDataPage(first);
        // Page 0 means that the stream has no data chain.
        if (data != 0)
            ReachChain(data, "stream data", pages, problems);
        break;
    }
    case 4: {
        ReachChain(first, "record", pages, problems);
        for (const StoredValue& v : ReadRecord(first).values) {
            // A value of type 9 has a u32 and then a u64 page number as its body, hence offset 4.
            // For other types the number read here is ignored.
            const uint64_t streamPage = U64At(v.body, 4);
            if (v.typeCode == 9 && streamPage != 0)
                ReachChain(streamPage, "stream value", pages, problems);
        }
        break;
    }
    default:
        problems.push_back("entry of kind " + std::to_string(kind));
    }
}

// In a new file with 4096-byte pages this gives page 1, bitmap pages 2 to 5, root header 6 and
// bucket 7. The check runs one way: a page that is marked used but not reached adds no problem.
std::vector<uint64_t> RawStorageFile::ReachablePages(std::vector<std::string>& problems) const
{
    std::vector<uint64_t> pages;
    Reach(1, "file header", pages, problems);
    ReachChain(BitmapPage(), "bitmap", pages, problems);
    ReachElement(1, RootPage(), 0, pages, problems);
    return pages;
}

// Loads with base offset 0, so the container must start at the file's first byte. Each problem
// becomes a separate non-fatal failure, so one run shows them all.
void ExpectSound(const std::string& path)
{
    RawStorageFile raw = RawStorageFile::Load(path);
    std::vector<std::string> problems;
    raw.ReachablePages(problems);
    for (const auto& p : problems)
        ADD_FAILURE() << path << ": " << p;
}

} // namespace glimmora::test
