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

const FieldDefinition kFields[] = {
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

    Ref<IStgElement> root = OpenStorageFile(path);
    ASSERT_TRUE(root);
    ULONGLONG storageId = 0, tableId = 0;
    NewStorage(root.get(), "s", 1, &storageId);
    const ULONGLONG streamId = NewStream(root.get(), "t", "data");
    Ref<IDbTableSource> table;
    ASSERT_EQ(root->CreateTable("table", 1, kFields, table.put(), &tableId, nullptr), S_OK);
    {
        Ref<IDbRecord> r;
        ASSERT_EQ(table->CreateRecord(r.put()), S_OK);
        ASSERT_EQ(r->Save(), S_OK);
    }

    EXPECT_EQ(root->OpenStorageById(storageId, nullptr), E_POINTER);
    EXPECT_EQ(root->OpenStreamById(streamId, nullptr), E_POINTER);
    EXPECT_EQ(root->OpenTable("table", nullptr), E_POINTER);
    EXPECT_EQ(table->OpenCursor(nullptr), E_POINTER);
    EXPECT_EQ(table->CreateRecord(nullptr), E_POINTER);
    Ref<IDbTable> cursor;
    ASSERT_EQ(table->OpenCursor(cursor.put()), S_OK);
    EXPECT_EQ(cursor->Clone(nullptr), E_POINTER);
    Ref<IDbRecord> record;
    ASSERT_EQ(table->CreateRecord(record.put()), S_OK);
    EXPECT_EQ(record->CreateStream(nullptr), E_POINTER);
    EXPECT_EQ(root->GetName(nullptr), E_POINTER);
    cursor.Reset();
    record.Reset();
    table.Reset();
    root.Reset();
    // Whatever was made for a null pointer was released again: the file is sound.
    std::vector<std::string> problems;
    RawStorageFile::Load(path).ReachablePages(problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// Overwrites the 4 bytes at a position of a record's data chain (within its first page).
void PatchRecord(const std::string& path, uint64_t page, size_t position, uint32_t value)
{
    std::string bytes = ReadFileBytes(path);
    const size_t at = (page - 1) * 4096 + position;
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    WriteFileBytes(path, bytes);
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
            Ref<IStgElement> root = CreateStorageFile(path);
            ASSERT_TRUE(root);
            Ref<IDbTableSource> table;
            ULONGLONG id = 0;
            ASSERT_EQ(root->CreateTable("t", 1, kFields, table.put(), &id, nullptr), S_OK);
            Ref<IDbRecord> r;
            ASSERT_EQ(table->CreateRecord(r.put()), S_OK);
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
            Ref<IStgElement> root = OpenStorageFile(path, access);
            ASSERT_TRUE(root);
            Ref<IDbTableSource> table;
            ASSERT_EQ(root->OpenTable("t", table.put()), S_OK);
            Ref<IDbTable> cursor;
            if (table->OpenCursor(cursor.put()) != S_OK || !cursor)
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
    Ref<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    NewStream(root.get(), "s", "first");
    root.Reset();
    // In a child process with an alarm, so that a writer left waiting for readers that
    // are gone fails the test instead of hanging it.
    const int status = RunInChild([&] {
        alarm(60);
        Ref<IStgElement> root = OpenStorageFile(path);
        Ref<IStgStream> s = OpenStreamByName(root.get(), "s");
        if (!s)
            return 1;
        for (int round = 0; round < 3; ++round) {
            const std::string text = "round " + std::to_string(round);
            {
                Ref<IPageStream> a, b;
                s->OpenStream(a.put(), TRUE);
                s->OpenStream(b.put(), TRUE);
                if (!a || !b)
                    return 2;
                ReadAll(a.get());
                ReadAll(b.get());
            }
            RewriteStream(s.get(), text);
            if (ReadStream(s.get()) != text)
                return 3;
            // The same through a second object over the same stream.
            Ref<IStgStream> other = OpenStreamByName(root.get(), "s");
            if (!other || ReadStream(other.get()) != text)
                return 4;
        }
        return ::testing::Test::HasFailure() ? 5 : 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(StorageRobustness, DeletingANeverOpenedStreamIsConsistent)
{
    const std::string path = HomePath("never.kds");
    Ref<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    Ref<IStgStream> s;
    ULONGLONG id = 0;
    ASSERT_EQ(root->CreateStream("never", s.put(), &id, nullptr), S_OK);
    s.Reset();
    const HRESULT hr = root->DestroyElement(id, nullptr);
    const auto children = Children(root.get());
    if (hr == S_OK)
        EXPECT_TRUE(children.empty()); // gone
    else
        EXPECT_EQ(children.size(), 1u); // refused: still there and usable
    root.Reset();
    std::vector<std::string> problems;
    RawStorageFile::Load(path).ReachablePages(problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

} // namespace
