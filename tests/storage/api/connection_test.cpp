// tests/storage/api/connection_test.cpp
//
// kdStgOpenDBConnection: inner paths to nested storages, tables made and found through a
// connection, read-only connections that refuse changes, and a package appended after
// arbitrary bytes and read back at its base offset, here and in another process.
#include "tests/storage/api/api_helpers.h"
#include "tests/storage/api/raw_file.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using namespace glimmora::test;

namespace {

const FieldDefinition kShowFields[] = {
    { "F_NAME", STGFT_LONGTEXT, 0, 0, 4, 1 },
    { "F_STREAM", STGFT_STREAM, 0, 0, 0, 0 },
};

// Opens a connection and asks it for IDbConnection. The plain object is released on return, so the
// result holds its own reference. A null result means the open or the query failed, and detail, if
// asked for, has the library's code.
ComPtr<IDbConnection> Connect(const std::string& path, const char* inner, DWORD access,
    DWORD base = 0, DWORD* detail = nullptr)
{
    ComPtr<IUnknown> object;
    const DWORD d
        = kdStgOpenDBConnection(path.c_str(), inner, access, base, object.ReleaseAndGetAddressOf());
    if (detail)
        *detail = d;
    return object.As<IDbConnection>(IID_IDbConnection);
}

// A package like the slideshow export writes: a table of named streams in the root.
void WritePackage(const std::string& path, const std::string& payload)
{
    ComPtr<IStgElement> root = CreateStorageFile(path);
    ASSERT_TRUE(root);
    // The creator lets go of the file before the connection opens the same path for writing.
    root.Reset();
    ComPtr<IDbConnection> connection = Connect(path, "", kReadWrite);
    ASSERT_TRUE(connection);
    ComPtr<IDbTableSource> table;
    ULONGLONG id = 0;
    DWORD detail = 1;
    // A failed ASSERT leaves just this function, not the test that called it. The caller then goes
    // on with an incomplete package and fails at its own comparison.
    ASSERT_EQ(connection->CreateTable(
                  "T_STREAMS", 1, kShowFields, table.ReleaseAndGetAddressOf(), &id, &detail),
        S_OK);
    EXPECT_EQ(detail, 0u);
    ComPtr<IDbRecord> record;
    ASSERT_EQ(table->CreateRecord(record.ReleaseAndGetAddressOf()), S_OK);
    const TypedValue name = TextValue(u"S_GENERAL");
    ASSERT_EQ(record->SetValue("F_NAME", &name), S_OK);
    ComPtr<IPageStream> stream;
    // The order matters: the record makes the stream, the payload is written into it, the stream
    // is set as the value of F_STREAM, and Save comes last. StreamValue adds no reference, so the
    // local pointer keeps the stream alive until then.
    ASSERT_EQ(record->CreateStream(stream.ReleaseAndGetAddressOf()), S_OK);
    DWORD written = 0;
    ASSERT_EQ(stream->Write(payload.data(), static_cast<DWORD>(payload.size()), &written), S_OK);
    const TypedValue value = StreamValue(stream.Get());
    ASSERT_EQ(record->SetValue("F_STREAM", &value), S_OK);
    ASSERT_EQ(record->Save(), S_OK);
}

// Reads the package's one record through a connection; "" when anything is missing.
std::string ReadPackage(const std::string& path, DWORD base)
{
    // Failures come back as short texts such as "no table" instead of test failures, because this
    // also runs at wrong offsets, where failing is the expected result, and in a child process.
    // Callers compare the result with the payload.
    DWORD detail = 1;
    ComPtr<IDbConnection> connection = Connect(path, nullptr, kReadOnly, base, &detail);
    if (!connection || detail != 0)
        return "no connection";
    ComPtr<IDbTableSource> table;
    if (connection->OpenTable("T_STREAMS", table.ReleaseAndGetAddressOf()) != S_OK || !table)
        return "no table";
    ComPtr<IDbTable> cursor;
    if (table->OpenCursor(cursor.ReleaseAndGetAddressOf()) != S_OK || !cursor)
        return "no cursor";
    // Declared after the cursor, so the values are freed before the cursor, the table and the
    // connection go.
    ReadValue name, stream;
    // The text is looked at only after a successful read, since Text() on an unfilled value would
    // add a test failure.
    if (cursor->GetValue("F_NAME", name.out()) != S_OK || name.Text() != u"S_GENERAL")
        return "no name";
    if (cursor->GetValue("F_STREAM", stream.out()) != S_OK)
        return "no stream";
    return stream.StreamBytes();
}

TEST(StorageConnection, InnerPathsNameNestedStorages)
{
    const std::string path = HomePath("inner.kds");
    const FieldDefinition fields[] = { { "N", STGFT_INT32, 0, 0, 0, 0 } };
    {
        // The block closes the storages and tables before the connections below open the file by
        // its path.
        ComPtr<IStgElement> root = CreateStorageFile(path);
        ASSERT_TRUE(root);
        // Shows lies in Album, which lies in the root. The root holds the table outer and Shows
        // the table inner, so the table a connection finds tells which storage it stands on.
        ComPtr<IStgElement> a = NewStorage(root.Get(), "Album", 1);
        ComPtr<IStgElement> b = NewStorage(a.Get(), "Shows", 3);
        ComPtr<IDbTableSource> table;
        ULONGLONG id = 0;
        ASSERT_EQ(
            b->CreateTable("inner", 1, fields, table.ReleaseAndGetAddressOf(), &id, nullptr), S_OK);
        ASSERT_EQ(
            root->CreateTable("outer", 1, fields, table.ReleaseAndGetAddressOf(), &id, nullptr),
            S_OK);
    }
    struct PathCase {
        const char* inner;
        const char* finds; // the table the connection sees
        const char* misses;
    };
    // Null and the empty path both mean the root. Parts are split at the backslash and matched
    // without regard to case.
    const PathCase cases[] = {
        { nullptr, "outer", "inner" },
        { "", "outer", "inner" },
        { "Album\\Shows", "inner", "outer" },
        { "album\\SHOWS", "inner", "outer" },
    };
    for (const auto& c : cases) {
        const char* label = c.inner ? c.inner : "(null)";
        for (DWORD access : { kReadOnly, kReadWrite }) {
            DWORD detail = 1;
            ComPtr<IDbConnection> connection = Connect(path, c.inner, access, 0, &detail);
            ASSERT_TRUE(connection) << label;
            EXPECT_EQ(detail, 0u);
            ComPtr<IDbTableSource> table;
            EXPECT_EQ(connection->OpenTable(c.finds, table.ReleaseAndGetAddressOf()), S_OK)
                << label;
            EXPECT_TRUE(table) << label;
            ComPtr<IDbTableSource> missing;
            // A table that exists elsewhere in the file must not be found: the call gives E_FAIL
            // and leaves the pointer null.
            EXPECT_EQ(connection->OpenTable(c.misses, missing.ReleaseAndGetAddressOf()), E_FAIL)
                << label;
            EXPECT_FALSE(missing);
        }
    }

    // A path part that names no child storage fails the connection; nothing is handed out.
    for (const char* inner : { "Nowhere", "Album\\Nowhere", "Album\\Shows\\Deeper", "inner" }) {
        // The check is that no object comes out; the detail is just printed. The last path, inner,
        // is the name of a table and not of a storage, and Album\Shows\Deeper is right up to its
        // last part.
        ComPtr<IUnknown> connection;
        const DWORD detail
            = kdStgOpenDBConnection(path.c_str(), inner, kReadOnly, 0, connection.GetAddressOf());
        if (connection)
            ADD_FAILURE() << inner << ": a connection without its storage, detail " << detail;
    }
}

TEST(StorageConnection, TheConnectionObject)
{
    const std::string path = HomePath("object.kds");
    // The returned root is released at once, which leaves a closed, empty container to connect to.
    CreateStorageFile(path).Reset();
    ComPtr<IUnknown> object;
    ASSERT_EQ(
        kdStgOpenDBConnection(path.c_str(), "", kReadWrite, 0, object.ReleaseAndGetAddressOf()),
        0u);
    ASSERT_TRUE(object);
    // The query asks for IUnknown but uses the answer as IDbConnectionInit. The test thus expects
    // the object's identity pointer to be that interface, and calls SetOption through it.
    ComPtr<IDbConnectionInit> init = object.As<IDbConnectionInit>(IID_IUnknown);
    ASSERT_TRUE(init);
    EXPECT_EQ(init->SetOption(5), S_OK);
    // A connection is not a storage element, so the query for that interface must come back empty.
    ComPtr<IStgElement> notAnElement = object.As<IStgElement>(IID_IStgElementControl);
    EXPECT_FALSE(notAnElement);

    // A missing file: a non-zero detail and no object.
    IUnknown* none = nullptr;
    EXPECT_NE(kdStgOpenDBConnection(HomePath("missing.kds").c_str(), "", kReadOnly, 0, &none), 0u);
    EXPECT_EQ(none, nullptr);
}

TEST(StorageConnection, ReadOnlyConnectionsRefuseChanges)
{
    const std::string path = HomePath("readonly.kds");
    WritePackage(path, "payload");
    // Taken once the package is closed and compared after the block below has released the
    // connection, so a write made as late as the closing would show too.
    const std::string before = ReadFileBytes(path);
    {
        ComPtr<IDbConnection> connection = Connect(path, "", kReadOnly);
        ASSERT_TRUE(connection);
        ComPtr<IDbTableSource> table;
        ULONGLONG id = 0;
        // Any code but S_OK will do: what counts is that the call is refused and no table comes
        // out.
        EXPECT_NE(connection->CreateTable(
                      "T_NEW", 1, kShowFields, table.ReleaseAndGetAddressOf(), &id, nullptr),
            S_OK);
        EXPECT_FALSE(table);
        ASSERT_EQ(connection->OpenTable("T_STREAMS", table.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IDbTable> cursor;
        ASSERT_EQ(table->OpenCursor(cursor.ReleaseAndGetAddressOf()), S_OK);
        const TypedValue name = TextValue(u"changed");
        // The result is left unchecked because a read-only cursor may accept the value in memory.
        // The refusal is required at Update, where it would reach the file.
        cursor->SetValue("F_NAME", &name);
        EXPECT_NE(cursor->Update(), S_OK);
        ComPtr<IDbRecord> record;
        // A record may be refused straight away or handed out; if there is one, its Save has to
        // fail.
        if (table->CreateRecord(record.ReleaseAndGetAddressOf()) == S_OK && record) {
            EXPECT_NE(record->Save(), S_OK);
        }
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(ReadPackage(path, 0), "payload");
}

TEST(StorageConnection, APackageAfterArbitraryBytes)
{
    const std::string package = HomePath("package.kds");
    // 70000 bytes do not fit in 17 pages of 4096 (69632), so the stream must be followed across
    // many pages at the shifted offset as well.
    const std::string payload = RandomBytes(70000, 41);
    WritePackage(package, payload);
    EXPECT_EQ(ReadPackage(package, 0), payload);

    // A player program's bytes, then the package.
    const std::string player = HomePath("player.bin");
    // Not a multiple of the page size: 3 * 4096 = 12288, and 57 bytes remain. The pages of the
    // package therefore lie at unaligned places in the file.
    const DWORD base = 12345;
    WriteFileBytes(player, RandomBytes(base, 42) + ReadFileBytes(package));
    EXPECT_EQ(ReadPackage(player, base), payload);

    // The raw layout is the package's, shifted by the base offset.
    RawStorageFile raw = RawStorageFile::Load(player, base);
    EXPECT_EQ(raw.PageSize(), 4096u);
    EXPECT_EQ(raw.Page(1).substr(0, 8), "CORVANST");

    // The same through kdStgOpenFile, and in another process.
    ComPtr<IStgElement> root = OpenStorageFile(player, kReadOnly, base);
    ASSERT_TRUE(root);
    EXPECT_EQ(StorageName(root.Get()), "Root");
    root.Reset();
    // The child hands back just a number, so the payload is compared there and 0 means that it
    // matched.
    EXPECT_EQ(RunInChild([&] { return ReadPackage(player, base) == payload ? 0 : 1; }), 0);

    // At a wrong offset the container is not found: a failure, never a crash.
    for (DWORD wrong : { base - 1, base + 1, base + 4096, DWORD(0) }) {
        // One byte to either side, one whole page too far, and 0, which points into the random
        // bytes in front. Which of its texts ReadPackage gives is left open, as long as it is not
        // the payload.
        const std::string got = ReadPackage(player, wrong);
        EXPECT_NE(got, payload) << wrong;
    }
    EXPECT_EQ(ReadFileBytes(player).substr(base), ReadFileBytes(package)); // untouched
}

} // namespace
