// tests/storage/api/robustness_test.cpp
//
// The library's edges: null out-pointers, damaged records in a file, a stream read and then
// rewritten (readers must leave so the writer can enter), and deleting a stream that was
// never opened.
#include "tests/storage/api/api_helpers.h"
#include "tests/storage/api/raw_file.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace glimmora::test;

namespace {

const FieldDefinition kRobustnessFields[] = {
    { "N", STGFT_INT32, 0, 0, 0, 1 },
    { "T", STGFT_LONGTEXT, 0, 0, 0, 1 },
    { "B", STGFT_BLOB, 0, 0, 0, 0 },
};

TEST(StorageRobustness, NullOutPointers)
{
    const std::string path = HomePath("null.kds");
    // Without a root pointer the file is made and closed again.
    EXPECT_EQ(kdStgCreateFile(path.c_str(), 4096, nullptr), 0u);
    EXPECT_EQ(RawStorageFile::Load(path).ClosedCleanly(), 1u);
    EXPECT_EQ(kdStgOpenFile(path.c_str(), kReadOnly, 0, nullptr), 0u);
    EXPECT_EQ(kdStgOpenDBConnection(path.c_str(), "", kReadOnly, 0, nullptr), 0u);

    ComPtr<IStgElement> root = OpenStorageFile(path);
    ASSERT_TRUE(root);
    ULONGLONG storageId = 0, tableId = 0;
    NewStorage(root.Get(), "s", 1, &storageId);
    const ULONGLONG streamId = NewStream(root.Get(), "t", "data");
    ComPtr<IDbTableSource> table;
    ASSERT_EQ(root->CreateTable(
                  "table", 1, kRobustnessFields, table.ReleaseAndGetAddressOf(), &tableId, nullptr),
        S_OK);
    {
        ComPtr<IDbRecord> r;
        ASSERT_EQ(table->CreateRecord(r.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(r->Save(), S_OK);
    }

    EXPECT_EQ(root->OpenStorageById(storageId, nullptr), E_POINTER);
    EXPECT_EQ(root->OpenStreamById(streamId, nullptr), E_POINTER);
    EXPECT_EQ(root->OpenTable("table", nullptr), E_POINTER);
    EXPECT_EQ(table->OpenCursor(nullptr), E_POINTER);
    EXPECT_EQ(table->CreateRecord(nullptr), E_POINTER);
    ComPtr<IDbTable> cursor;
    ASSERT_EQ(table->OpenCursor(cursor.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(cursor->Clone(nullptr), E_POINTER);
    ComPtr<IDbRecord> record;
    ASSERT_EQ(table->CreateRecord(record.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(record->CreateStream(nullptr), E_POINTER);
    EXPECT_EQ(root->GetName(nullptr), E_POINTER);
    cursor.Reset();
    record.Reset();
    table.Reset();
    root.Reset();
    // Whatever was made for a null pointer was released again: the file is sound.
    ExpectSound(path);
}

// Overwrites the 4 bytes at a position of a record's data chain (within its first page).
void PatchRecord(const std::string& path, uint64_t page, size_t position, uint32_t value)
{
    PatchU32(path, (page - 1) * 4096 + position, value);
}

TEST(StorageRobustness, DamagedRecordsAreRefusedNotOverread)
{
    // Record layout: u32 format, u32 count, then per field u64 id, u32 type code and the body.
    // N's code is at 16 and its u32 size at 20; T's code at 36 and its u32 count at 40.
    struct DamageCase {
        const char* what;
        size_t position;
        uint32_t value;
    };
    const DamageCase cases[] = {
        { "a number wider than its field", 20, 8 },
        { "a number of huge size", 20, 0x7FFFFFF0 },
        { "a value count beyond the data", 4, 0x00FFFFFF },
        { "an unknown type code", 16, 77 },
        { "text longer than the chain", 40, 0x10000000 },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = HomePath("damaged" + std::to_string(n++) + ".kds");
        uint64_t recordPage = 0;
        {
            ComPtr<IStgElement> root = CreateStorageFile(path);
            ASSERT_TRUE(root);
            ComPtr<IDbTableSource> table;
            ULONGLONG id = 0;
            ASSERT_EQ(root->CreateTable(
                          "t", 1, kRobustnessFields, table.ReleaseAndGetAddressOf(), &id, nullptr),
                S_OK);
            ComPtr<IDbRecord> r;
            ASSERT_EQ(table->CreateRecord(r.ReleaseAndGetAddressOf()), S_OK);
            const TypedValue v = IntValue(STGVT_INT32, 5);
            r->SetValue("N", &v);
            const TypedValue t = TextValue(u"text");
            r->SetValue("T", &t);
            ASSERT_EQ(r->Save(), S_OK);
            RawStorageFile raw = RawStorageFile::Load(path);
            for (const auto& e : raw.ReadChildren(raw.ReadStorageHeader(raw.RootPage()))) {
                if (e.kind == STGKIND_TABLE) {
                    const auto h = raw.ReadStorageHeader(e.firstPage, true);
                    recordPage = raw.ReadChildren(h).at(0).firstPage;
                }
            }
        }
        ASSERT_NE(recordPage, 0u);
        PatchRecord(path, recordPage, c.position, c.value);
        for (DWORD access : { kReadOnly, kReadWrite }) {
            ComPtr<IStgElement> root = OpenStorageFile(path, access);
            ASSERT_TRUE(root);
            ComPtr<IDbTableSource> table;
            ASSERT_EQ(root->OpenTable("t", table.ReleaseAndGetAddressOf()), S_OK);
            ComPtr<IDbTable> cursor;
            if (table->OpenCursor(cursor.ReleaseAndGetAddressOf()) != S_OK || !cursor)
                continue;
            for (const char* field : { "N", "T", "B", "F_RECORD_ID" }) {
                ReadValue v;
                if (cursor->GetValue(field, v.out()) != S_OK)
                    continue;
                // What is answered stays within the field's own width.
                if (std::string(field) == "N")
                    EXPECT_TRUE(v->i32 == 5 || v->i32 == 0) << v->i32;
                if (std::string(field) == "T")
                    EXPECT_LE(v.Text().size(), 4u);
            }
        }
    }
}

TEST(StorageRobustness, ReadersLeaveSoAWriterCanEnter)
{
    const std::string path = HomePath("readers.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    NewStream(root.Get(), "s", "first");
    root.Reset();
    // In a child process with an alarm, so that a writer left waiting for readers that
    // are gone fails the test instead of hanging it.
    const int status = RunInChild([&] {
        alarm(60);
        ComPtr<IStgElement> root = OpenStorageFile(path);
        ComPtr<IStgStream> s = OpenStreamByName(root.Get(), "s");
        if (!s)
            return 1;
        for (int round = 0; round < 3; ++round) {
            const std::string text = "round " + std::to_string(round);
            {
                ComPtr<IPageStream> a, b;
                s->OpenStream(a.ReleaseAndGetAddressOf(), TRUE);
                s->OpenStream(b.ReleaseAndGetAddressOf(), TRUE);
                if (!a || !b)
                    return 2;
                ReadAll(a.Get());
                ReadAll(b.Get());
            }
            RewriteStream(s.Get(), text);
            if (ReadStream(s.Get()) != text)
                return 3;
            // The same through a second object over the same stream.
            ComPtr<IStgStream> other = OpenStreamByName(root.Get(), "s");
            if (!other || ReadStream(other.Get()) != text)
                return 4;
        }
        return ::testing::Test::HasFailure() ? 5 : 0;
    });
    EXPECT_EQ(status, 0);
}

// Opens a file both ways and reads every storage and stream it can reach; returns how many
// stream bytes came back. Damaged files must give errors or short data, never a crash.
size_t WalkFile(const std::string& path)
{
    size_t bytes = 0;
    for (DWORD access : { kReadOnly, kReadWrite }) {
        ComPtr<IStgElement> root;
        if (kdStgOpenFile(path.c_str(), access, 0, root.GetAddressOf()) != 0 || !root)
            continue;
        std::vector<ComPtr<IStgElement>> pending { std::move(root) };
        for (int visited = 0; !pending.empty() && visited < 100; ++visited) {
            ComPtr<IStgElement> element = std::move(pending.back());
            pending.pop_back();
            StgEnumEntry e {};
            if (element->BeginEnum(&e) == S_OK) {
                for (int i = 0; i < 100 && e.kind != STGKIND_NONE; ++i) {
                    if (e.kind == STGKIND_STORAGE) {
                        ComPtr<IStgElement> child;
                        if (element->OpenStorageById(e.id, child.GetAddressOf()) == S_OK && child)
                            pending.push_back(std::move(child));
                    } else if (e.kind == STGKIND_STREAM) {
                        ComPtr<IStgStream> stream;
                        ComPtr<IPageStream> view;
                        if (element->OpenStreamById(e.id, stream.GetAddressOf()) == S_OK && stream
                            && stream->OpenStream(view.GetAddressOf(), TRUE) == S_OK && view) {
                            char buf[4096];
                            DWORD read = 0;
                            while (bytes < (1u << 24) && view->Read(buf, sizeof buf, &read) == S_OK
                                && read > 0)
                                bytes += read;
                        }
                    }
                    if (element->NextEnum(&e) != S_OK)
                        break;
                }
                element->EndEnum(&e);
            }
        }
    }
    return bytes;
}

TEST(StorageRobustness, DamagedFiles)
{
    // A root with a nested storage and a stream of three pages: pages 1 to 7 as in every new
    // file, the storage on 8 and 9, the stream's header on 10 and its data on 11 to 13.
    const std::string path = HomePath("good.kds");
    {
        ComPtr<IStgElement> root = CreateStorageFile(path);
        ASSERT_TRUE(root);
        NewStorage(root.Get(), "inner", 1);
        NewStream(root.Get(), "data", RandomBytes(10000, 8));
    }
    const std::string good = ReadFileBytes(path);
    ASSERT_EQ(good.size(), 13u * 4096);
    EXPECT_EQ(WalkFile(path), 2u * 10000);
    auto trailer = [](uint64_t page, size_t field) { return page * 4096 - 24 + field; };
    struct DamageCase {
        const char* what;
        size_t keep; // bytes kept of the good file
        size_t at; // where patch goes (when not empty)
        std::string patch;
    };
    const DamageCase cases[] = {
        { "header only", 108, 0, {} },
        { "no bitmap", 4096, 0, {} },
        { "no root", 5 * 4096, 0, {} },
        { "half a root bucket", 6 * 4096 + 2048, 0, {} },
        { "no stream data", 10 * 4096, 0, {} },
        { "last data page cut", 12 * 4096 + 100, 0, {} },
        { "stream chain in a circle", good.size(), trailer(13, 8), LeBytes(11, 8) },
        { "stream chain to itself", good.size(), trailer(11, 8), LeBytes(11, 8) },
        { "stream chain beyond the file", good.size(), trailer(11, 8), LeBytes(1000000, 8) },
        { "used beyond the data area", good.size(), trailer(11, 16), LeBytes(60000, 4) },
        { "root page beyond the file", good.size(), 24, LeBytes(999999, 8) },
        { "root page 0", good.size(), 24, LeBytes(0, 8) },
        { "bitmap page 0", good.size(), 16, LeBytes(0, 8) },
        { "page size 0", good.size(), 12, LeBytes(0, 4) },
        { "page size huge", good.size(), 12, LeBytes(0x7FFFFFFF, 4) },
        { "root with a billion buckets", good.size(), 5 * 4096, LeBytes(1000000000, 4) },
        { "root name longer than the file", good.size(), 5 * 4096 + 12, LeBytes(0x7FFFFFFF, 4) },
        { "a child entry of an unknown kind", good.size(), 6 * 4096, LeBytes(9, 4) },
        { "a child's first page beyond the file", good.size(), 6 * 4096 + 12, LeBytes(77777, 8) },
        { "stream name longer than its chain", good.size(), 9 * 4096, LeBytes(0x10000000, 4) },
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string damaged = HomePath("damaged" + std::to_string(n++) + ".kds");
        std::string bytes = good.substr(0, c.keep);
        if (!c.patch.empty())
            bytes.replace(c.at, c.patch.size(), c.patch);
        WriteFileBytes(damaged, bytes);
        // In a child process with an alarm: a walk that never ends fails instead of hanging.
        const int status = RunInChild([&] {
            alarm(60);
            WalkFile(damaged);
            return 0;
        });
        EXPECT_EQ(status, 0) << c.what;
    }
}

TEST(StorageRobustness, DeletingANeverOpenedStreamIsConsistent)
{
    const std::string path = HomePath("never.kds");
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    ComPtr<IStgStream> s;
    ULONGLONG id = 0;
    ASSERT_EQ(root->CreateStream("never", s.ReleaseAndGetAddressOf(), &id, nullptr), S_OK);
    s.Reset();
    const HRESULT hr = root->DestroyElement(id, nullptr);
    const auto children = Children(root.Get());
    if (hr == S_OK)
        EXPECT_TRUE(children.empty()); // gone
    else
        EXPECT_EQ(children.size(), 1u); // refused: still there and usable
    root.Reset();
    ExpectSound(path);
}

} // namespace
