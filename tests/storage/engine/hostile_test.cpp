// tests/storage/engine/hostile_test.cpp
//
// Damaged files: a good file made by the engine, one damage per case, then everything a
// player reads is read. Each case must end in a failure code (or, where the damage is only
// in a record's values, a quietly shortened record), never in a crash, a read outside the
// file, an endless loop or an allocation beyond the file's size (the sanitizers watch).
#include "tests/storage/engine/engine_fixture.h"

#include "tests/support/temp_home.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace glimmora::test;
using namespace glimmora::test::storage;

namespace {

// Positions of one record's values: the type code of each, in stored order.
struct RawValue {
    uint64_t fieldId;
    uint32_t type;
    size_t typePos; // file position of the type code
};

// Steps over the values by their stored lengths and follows no page link, so it suits an undamaged
// record that lies on one page. The value count is in the second four bytes and the values start
// at 8; each has an 8-byte field id, a 4-byte type code and a body.
std::vector<RawValue> RecordValues(const RawFile& raw, uint64_t recordPage)
{
    std::vector<RawValue> out;
    size_t pos = raw.PagePos(recordPage);
    const uint32_t count = raw.U32(pos + 4);
    pos += 8;
    for (uint32_t i = 0; i < count; ++i) {
        RawValue v { raw.U64(pos), raw.U32(pos + 8), pos + 8 };
        out.push_back(v);
        pos += 12;
        switch (v.type) {
        case 8: {
            const uint32_t n = raw.U32(pos);
            // The count is in two-byte units, and an empty value still occupies 2 bytes: n = 5
            // takes 4 + 10 bytes, n = 0 takes 4 + 2.
            pos += 4 + (n ? 2 * n : 2);
            break;
        }
        case 9:
            pos += 12;
            break;
        case 10:
            pos += 4 + raw.U32(pos);
            break;
        default:
            pos += 4 + raw.U32(pos);
        }
    }
    return out;
}

// Holds the file's bytes and page numbers by value, so a copy can be damaged without touching the
// original.
struct Sample {
    RawFile raw;
    ChildEntry storage, stream, table;
    uint64_t streamData = 0; // first page of "st"'s data chain
    RawHeader tableHeader;
    std::vector<uint64_t> recordPages; // in the order found
    size_t lastMorePos = 0; // the catalogue's last "more" field
};

// Looks up the fixed names that MakeSampleFile writes and checks nothing itself, so it needs an
// undamaged sample file.
Sample LoadSample(const std::string& path)
{
    Sample s;
    s.raw = RawFile::Load(path);
    s.storage = FindRootChild(s.raw, "S");
    s.stream = FindRootChild(s.raw, "st");
    s.table = FindRootChild(s.raw, "T");
    const size_t header = s.raw.PagePos(s.stream.firstPage);
    // A stream's header is a 4-byte name length, the name, then the number of the first data page.
    // For "st" that number lies at header + 6.
    s.streamData = s.raw.U64(header + 4 + s.raw.U32(header));
    s.tableHeader = ReadHeader(s.raw, s.table.firstPage, true);
    std::map<uint64_t, uint64_t> records; // by id, as a cursor meets them
    // Records can lie in different buckets, so the order met here need not be the cursor's.
    // Sorting by id makes recordPages[0] the record with the lowest id.
    for (uint64_t bucket : s.tableHeader.bucketPages)
        for (const ChildEntry& e : BucketEntries(s.raw, bucket))
            if (e.kind == STGKIND_RECORD && !e.deleted)
                records[e.id] = e.firstPage;
    for (const auto& [id, page] : records)
        s.recordPages.push_back(page);
    size_t pos = s.raw.PagePos(s.tableHeader.catalogPage);
    // Each turn passes one field: 12 bytes, a length and that many bytes, 12 more bytes and the
    // "more" word. With a length of 6 that makes 38 bytes. lastMorePos is overwritten every turn
    // and so ends at the word that is 0.
    for (;;) {
        pos += 12;
        pos += 4 + s.raw.U32(pos);
        pos += 12;
        const uint32_t more = s.raw.U32(pos);
        s.lastMorePos = pos;
        pos += 4;
        if (more == 0)
            break;
    }
    return s;
}

// OpenFails means no root comes back, WalkFails that the file opens but the walk reports a
// failure. ReadsWhatIsLeft requires both records to be counted and leaves hr unchecked, because a
// lost stream value may still turn it into E_FAIL.
enum class HostileOutcome { OpenFails, WalkFails, ReadsWhatIsLeft };

struct Damage {
    const char* what;
    std::function<void(Sample&)> apply;
    HostileOutcome outcome;
};

// The fixed numbers follow the sample's layout: 12, 16 and 24 are the file positions of the page
// size, bitmap page and root page, page 6 is the root's header and page 7 its bucket. Offset 20 in
// the root's header is its first bucket page number, 16 plus a name of 4 bytes. If the engine
// places pages differently, these numbers must change with it. The other cases take their
// positions from Sample.
const Damage kDamages[] = {
    { "page size 0", [](Sample& s) { s.raw.PutU32(12, 0); }, HostileOutcome::OpenFails },
    { "page size below the smallest", [](Sample& s) { s.raw.PutU32(12, 123); },
        HostileOutcome::OpenFails },
    { "page size of a gigabyte", [](Sample& s) { s.raw.PutU32(12, 1u << 30); },
        HostileOutcome::OpenFails },
    { "bitmap page 0", [](Sample& s) { s.raw.PutU64(16, 0); }, HostileOutcome::OpenFails },
    { "bitmap page beyond the file", [](Sample& s) { s.raw.PutU64(16, 5000); },
        HostileOutcome::OpenFails },
    { "bitmap chain in a circle", [](Sample& s) { s.raw.SetNext(5, 2); },
        HostileOutcome::OpenFails },
    { "root page 0", [](Sample& s) { s.raw.PutU64(24, 0); }, HostileOutcome::OpenFails },
    { "root page beyond the file", [](Sample& s) { s.raw.PutU64(24, 1ull << 50); },
        HostileOutcome::OpenFails },
    { "root with 0 buckets", [](Sample& s) { s.raw.PutU32(s.raw.PagePos(6), 0); },
        HostileOutcome::OpenFails },
    { "root with more buckets than bytes",
        [](Sample& s) { s.raw.PutU32(s.raw.PagePos(6), 0xFFFFFFFFu); }, HostileOutcome::OpenFails },
    { "root name longer than its chain",
        [](Sample& s) { s.raw.PutU32(s.raw.PagePos(6) + 12, 0xFFFFFFF0u); },
        HostileOutcome::OpenFails },
    { "root bucket page beyond the file",
        [](Sample& s) { s.raw.PutU64(s.raw.PagePos(6) + 20, 99999); }, HostileOutcome::OpenFails },
    { "root bucket in a circle", [](Sample& s) { s.raw.SetNext(7, 7); },
        HostileOutcome::OpenFails },
    { "child storage beyond the file",
        [](Sample& s) {
            // The entry of "S" in the root bucket: its first-page field.
            for (uint32_t at = 0; at + 24 <= s.raw.Used(7); at += 24)
                if (s.raw.U64(s.raw.PagePos(7) + at + 12) == s.storage.firstPage)
                    s.raw.PutU64(s.raw.PagePos(7) + at + 12, 99999);
        },
        HostileOutcome::WalkFails },
    { "child storage with 0 buckets",
        [](Sample& s) { s.raw.PutU32(s.raw.PagePos(s.storage.firstPage), 0); },
        HostileOutcome::WalkFails },
    { "stream name longer than its chain",
        [](Sample& s) { s.raw.PutU32(s.raw.PagePos(s.stream.firstPage), 0x7FFFFFFFu); },
        HostileOutcome::WalkFails },
    { "stream data page beyond the file",
        [](Sample& s) {
            const size_t h = s.raw.PagePos(s.stream.firstPage);
            s.raw.PutU64(h + 4 + s.raw.U32(h), 77777);
        },
        HostileOutcome::WalkFails },
    { "stream data chain in a circle",
        [](Sample& s) { s.raw.SetNext(s.raw.Next(s.streamData), s.streamData); },
        HostileOutcome::WalkFails },
    { "table catalogue whose more never ends", [](Sample& s) { s.raw.PutU32(s.lastMorePos, 1); },
        HostileOutcome::WalkFails },
    { "bytes after the catalogue's last field",
        [](Sample& s) {
            // Readers stop at the field whose more is 0, whatever follows it in the chain.
            const uint64_t page = s.tableHeader.catalogPage;
            const uint32_t used = s.raw.Used(page);
            // The filler starts right behind the used bytes, so used is read before it is raised.
            // Raising it by 40 is what makes the filler part of the chain's data.
            for (uint32_t i = 0; i < 40; ++i)
                s.raw.bytes[s.raw.PagePos(page) + used + i] = static_cast<char>(0xA5);
            s.raw.SetUsed(page, used + 40);
        },
        HostileOutcome::ReadsWhatIsLeft },
    { "table with 0 buckets", [](Sample& s) { s.raw.PutU32(s.tableHeader.bucketCountPos, 0); },
        HostileOutcome::WalkFails },
    { "table catalogue page 0", [](Sample& s) { s.raw.PutU64(s.tableHeader.catalogPos, 0); },
        HostileOutcome::WalkFails },
    { "record with more values than bytes",
        [](Sample& s) { s.raw.PutU32(s.raw.PagePos(s.recordPages[0]) + 4, 0xFFFFFFFFu); },
        HostileOutcome::ReadsWhatIsLeft },
    { "numeric body wider than its value",
        [](Sample& s) {
            // The range is evaluated once, before the loop body runs, so changing a length here
            // cannot disturb the positions already collected. The length follows the 4-byte type
            // code, at typePos + 4.
            for (const RawValue& v : RecordValues(s.raw, s.recordPages[0]))
                if (v.type == STGFT_INT32)
                    s.raw.PutU32(v.typePos + 4, 4096);
        },
        HostileOutcome::ReadsWhatIsLeft },
    { "text longer than the record",
        [](Sample& s) {
            for (const RawValue& v : RecordValues(s.raw, s.recordPages[0]))
                if (v.type == STGFT_LONGTEXT)
                    s.raw.PutU32(v.typePos + 4, 0x7FFFFFFFu);
        },
        HostileOutcome::ReadsWhatIsLeft },
    { "stream value beyond the file",
        [](Sample& s) {
            // The page number lies 4 bytes into the body, hence typePos + 8.
            for (const RawValue& v : RecordValues(s.raw, s.recordPages[1]))
                if (v.type == STGFT_STREAM)
                    s.raw.PutU64(v.typePos + 8, 88888);
        },
        HostileOutcome::ReadsWhatIsLeft },
    { "unknown type code",
        [](Sample& s) { s.raw.PutU32(RecordValues(s.raw, s.recordPages[0])[0].typePos, 77); },
        HostileOutcome::ReadsWhatIsLeft },
    { "used beyond the data area", [](Sample& s) { s.raw.SetUsed(s.streamData, 0xFFFFFFF0u); },
        HostileOutcome::ReadsWhatIsLeft },
    { "file cut before the root bucket", [](Sample& s) { s.raw.bytes.resize(s.raw.PagePos(7)); },
        HostileOutcome::OpenFails },
};

} // namespace

TEST(StorageHostileFiles, EveryDamageEndsInAFailureCode)
{
    const std::string good = HomePath("good.kds");
    MakeSampleFile(good);
    // The intact file has to read in full first; otherwise a failure below could not be put down
    // to the damage.
    const WalkResult clean = WalkFile(good, GENERIC_READ);
    ASSERT_EQ(clean.hr, S_OK);
    ASSERT_EQ(clean.records, 2);
    ASSERT_EQ(clean.streams, 2);
    const Sample sample = LoadSample(good);
    ASSERT_EQ(sample.recordPages.size(), 2u);

    const std::string bad = HomePath("bad.kds");
    for (const Damage& d : kDamages) {
        // Read-only files go through the mapping and writable ones through the plain file, so each
        // damage has to be met on both paths.
        for (DWORD access : { GENERIC_READ, GENERIC_READ | GENERIC_WRITE }) {
            SCOPED_TRACE(
                std::string(d.what) + (access == GENERIC_READ ? " (read-only)" : " (read-write)"));
            // A fresh copy keeps damages from adding up, and saving it before each walk replaces
            // whatever the previous open left in the file.
            Sample s = sample;
            d.apply(s);
            s.raw.Save(bad);
            const WalkResult r = WalkFile(bad, access);
            switch (d.outcome) {
            case HostileOutcome::OpenFails:
                EXPECT_NE(r.detail, 0u);
                EXPECT_EQ(r.hr, E_FAIL);
                break;
            case HostileOutcome::WalkFails:
                EXPECT_EQ(r.detail, 0u);
                EXPECT_TRUE(FAILED(r.hr));
                break;
            case HostileOutcome::ReadsWhatIsLeft:
                EXPECT_EQ(r.detail, 0u);
                EXPECT_EQ(r.records, 2);
                break;
            }
        }
    }
}

// i32 holds 4 bytes, so copying the claimed 8 would write past it. The sample stores 100 and 101:
// reading 0 for the first shows that the number was dropped, and 101 for the second that the
// damage stays within its record.
TEST(StorageHostileFiles, ADamagedNumberIsRefusedNotReadIntoTheValue)
{
    const std::string path = HomePath("wide.kds");
    MakeSampleFile(path);
    Sample s = LoadSample(path);
    // Claim 8 bytes for the 4-byte F_NUM of the first record.
    for (const RawValue& v : RecordValues(s.raw, s.recordPages[0]))
        if (v.type == STGFT_INT32)
            s.raw.PutU32(v.typePos + 4, 8);
    s.raw.Save(path);
    ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ);
    ASSERT_TRUE(root);
    ComPtr<IDbTableSource> table;
    ASSERT_EQ(root->OpenTable("T", table.GetAddressOf()), S_OK);
    ComPtr<IDbTable> cursor;
    ASSERT_EQ(table->OpenCursor(cursor.GetAddressOf()), S_OK);
    TypedValue v {};
    ASSERT_EQ(cursor->GetValue("F_NUM", &v), S_OK);
    EXPECT_EQ(v.type, STGVT_INT32);
    EXPECT_EQ(v.i32, 0); // the load stopped there; the value stays empty
    DWORD status = 0, moved = 0;
    cursor->MoveNext(&status, 1, &moved);
    ASSERT_EQ(cursor->GetValue("F_NUM", &v), S_OK);
    EXPECT_EQ(v.i32, 101); // the other record is whole
}

// S gets an entry that points to the root's header, so going down runs root, S, root, S without
// end. The walk stops at its depth limit, and DestroyElement is expected to give up by itself.
TEST(StorageHostileFiles, AStorageThatHoldsItsOwnAncestorEndsInFailure)
{
    const std::string path = HomePath("cycle.kds");
    MakeSampleFile(path);
    RawFile raw = RawFile::Load(path);
    const ChildEntry s = FindRootChild(raw, "S");
    ASSERT_EQ(s.kind, STGKIND_STORAGE);
    // One more entry in S's only bucket: a storage whose header is the root's own.
    const RawHeader header = ReadHeader(raw, s.firstPage, false);
    const uint64_t bucket = header.bucketPages[0];
    // With one entry in the bucket, used is 24: the new entry goes to offset 24 and used becomes
    // 48. Its fields are written in the order BucketEntries reads them.
    const uint32_t used = raw.Used(bucket);
    const size_t at = raw.PagePos(bucket) + used;
    raw.PutU32(at, STGKIND_STORAGE);
    raw.PutU64(at + 4, 999);
    // File position 24 holds the page number of the root's header; the container starts at byte 0
    // here, so no base is added.
    raw.PutU64(at + 12, raw.U64(24));
    raw.PutU32(at + 20, 0);
    // Only bytes below used count as entries, so without this step the new one would be ignored.
    raw.SetUsed(bucket, used + 24);
    raw.Save(path);

    const WalkResult walk = WalkFile(path, GENERIC_READ); // the walker stops at its own depth
    EXPECT_EQ(walk.detail, 0u);
    ComPtr<IStgElement> root = OpenStgFile(path, GENERIC_READ | GENERIC_WRITE);
    ASSERT_TRUE(root);
    DWORD detail = 0;
    // Destroying S has to deal with its children and so leads back to the root; the expected end
    // is E_FAIL, not endless recursion.
    EXPECT_EQ(root->DestroyElement(s.id, &detail), E_FAIL);
}
